// Stand-in of the global error object until runtime instances are built: no session has one, so
// nothing is filled and nothing is read back. Replaced in place by the runtime instances.
#include "objects/instances/instances.h"

long ob_set_error_object(obthis*, const OB_ERROR_OBJECT_FIELDS*) { return 0; }

long ob_get_error_object(obthis*, OB_ERROR_OBJECT_FIELDS*) { return 0; }
