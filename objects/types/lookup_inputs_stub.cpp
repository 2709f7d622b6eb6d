// Stand-ins of the vtable and global-search entries that routine lookup and routine execution
// read, until this layer's vtable build and global searches are built. The vtable readers read
// the records exactly as the built ones will;
// the application and global-function searches answer "none" (no default application, no
// global function along the library list). Replaced in place by their owners.
#include "objects/types/types.h"

QW_EXTERN_C_BEGIN

unsigned short QWAPI ob_type_vtable_module_srch(obthis* s, OB_GROUP** group, unsigned short* class_id,
                                                unsigned short vtable_id)
{
    if (!s || !group || !class_id)
        return OB_NO_INDEX;
    OB_GROUP* g = *group;
    unsigned short id = *class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    if (!e || !e->record)
        return OB_NO_INDEX;
    if (vtable_id >= e->record->vtable_rows || !e->vtable) {
        *class_id = 0xFFFF;
        return OB_NO_INDEX;
    }
    const OB_VTABLE_ROW& row = e->vtable[vtable_id];
    *group = row.proto == OB_NO_INDEX ? nullptr : ob_types_group(s, row.group_id);
    *class_id = row.class_id;
    return row.proto;
}

unsigned short QWAPI ob_find_event_vtable_id(obthis* s, OB_GROUP* group, unsigned short class_id,
                                             unsigned short event_id)
{
    OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &group, &class_id) : nullptr;
    if (!e || !e->record || !e->event_map || !e->record->event_map_rows)
        return OB_NO_INDEX;
    const unsigned rows = e->record->event_map_rows;
    if (event_id < e->event_map[0].event_id || event_id > e->event_map[rows - 1].event_id)
        return OB_NO_INDEX;
    for (unsigned i = 0; i < rows && e->event_map[i].event_id <= event_id; ++i)
        if (e->event_map[i].event_id == event_id)
            return e->event_map[i].vtable_id;
    return OB_NO_INDEX;
}

OB_GROUP* QWAPI ob_get_appl_info(obthis*, unsigned short* class_id)
{
    if (class_id)
        *class_id = OB_NO_CLASS;
    return nullptr;
}

unsigned short QWAPI ob_global_func_decl_search(obthis*, const char*, long* group_id, unsigned short* word)
{
    if (group_id)
        *group_id = -1;
    if (word)
        *word = OB_NO_CLASS;
    return OB_NO_INDEX;
}

QW_EXTERN_C_END
