// Stand-ins of the types layer's entries that the group layer calls, until that layer is built:
// each answers "not available" and touches nothing, so groups are made and read without typedef
// tables or class tables, and a stored typedef table is refused.
// Replaced in place, entry by entry, by the types layer.
#include "objects/types/types.h"

#include <string.h>

long QWAPI ob_group_post_load_classes(obthis*, OB_GROUP*, const char*, const char*, long) { return 1; }
void QWAPI ob_free_group_type_cache(obthis*, OB_GROUP*) {}
void QWAPI ob_reset_group_proto_cache(obthis*, OB_GROUP*) {}
const char* QWAPI ob_group_main_source(obthis*, OB_GROUP*) { return nullptr; }
long QWAPI ob_store_group_main_source(obthis*, OB_GROUP*, const char*) { return 0; }

// A stand-in of the runtime class until the types layer makes it with the class tables: the record
// is made from the class entry on first request, with the instance-image template the entry
// carries, the group's build time as its time word and no native routine table.
OB_RUNTIME_CLASS* QWAPI ob_get_runtime_class(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    if (!s || !group)
        return nullptr;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &group, &class_id);
    if (!entry || !group)
        return nullptr;
    if (entry->runtime_class)
        return static_cast<OB_RUNTIME_CLASS*>(entry->runtime_class);
    auto* rc = static_cast<OB_RUNTIME_CLASS*>(qwstg_alc(s->storage, sizeof(OB_RUNTIME_CLASS), group->pool));
    if (!rc)
        return nullptr;
    memset(rc, 0, sizeof *rc);
    rc->group = group;
    rc->class_id = class_id;
    rc->class_handle = (static_cast<unsigned long>(class_id) << 16) | group->id;
    rc->class_name = ob_type_slot_name(s, group, class_id);
    rc->field_count = entry->record && entry->image ? entry->record->image_items : 0;
    rc->image = entry->image;
    rc->built = group->built;
    rc->entry = entry;
    entry->runtime_class = rc;  // before the ancestor: a Super cycle ends here
    if (entry->record && entry->record->super != OB_NO_CLASS)
        rc->ancestor = ob_get_runtime_class(s, group, entry->record->super);
    return rc;
}

// Global references and the variables of mode 3 come with the global binding: none resolves yet.
OT_DATA_NODE* QWAPI ob_global_indirect(obthis*, OB_GROUP**, unsigned short*) { return nullptr; }
OT_DATA_NODE* QWAPI ob_get_unupdated_global_var(obthis*, OB_GROUP**, unsigned short) { return nullptr; }
OT_DATA_NODE* QWAPI ob_get_unupdated_shared_var(obthis*, OB_GROUP**, unsigned short) { return nullptr; }
OT_DATA_NODE* QWAPI ob_get_unupdated_routine_var(obthis*, OB_GROUP**, unsigned short) { return nullptr; }
