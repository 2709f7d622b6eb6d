// Stand-ins of the types layer's entries that the group layer calls, until that layer is built:
// each answers "not available" and touches nothing, so groups are made and read without typedef
// tables or class tables, and a stored typedef table is refused.
// Replaced in place, entry by entry, by the types layer.
#include "objects/types/types.h"

void QWAPI ob_free_group_type_cache(obthis*, OB_GROUP*) {}
void QWAPI ob_reset_group_proto_cache(obthis*, OB_GROUP*) {}
