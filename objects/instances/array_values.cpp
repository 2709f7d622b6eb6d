// The value-node side of script arrays: items addressed from 1, the initialiser that gives new
// items their flags, type and default value, freeing the values an array owns, and resetting
// every item.
// Relies on the arrays of this folder and the interpreter's value nodes and value storage.
#include "interpreter/interpreter.h"

extern "C" {

OT_DATA_NODE* QWAPI ob_array_index(obthis* s, OB_NARRAY* array, unsigned long index, unsigned short* type)
{
    if (!array || index == 0)
        return nullptr;
    auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, index - 1, true));
    if (item && type)
        *type = ob_narray_item_type(array);
    return item;
}

OT_DATA_NODE* QWAPI ob_array_item(obthis* s, OB_NARRAY* array, unsigned long index)
{
    return ob_array_index(s, array, index, nullptr);
}

int QWAPI ob_array_item_init_callback(obthis* s, OB_NARRAY* array, void* item)
{
    if (!s || !array || !item)
        return 1;
    auto* node = static_cast<OT_DATA_NODE*>(item);
    ot_init_data_node(s, node, ob_narray_item_type(array),
                      static_cast<unsigned short>(array->item_flags & ~OT_FLAG_BUILT));
    if (ot_type_loc(s, node))
        ot_alloc_default_value(s, node, rt_group_by_id(s, ob_narray_group_id(array)), s->lvalue_pool);
    return 1;
}

long QWAPI ob_narray_free_values(obthis* s, OB_NARRAY* array)
{
    if (!s || !array)
        return 0;
    if (array->owns_values) {
        const unsigned long count = ob_narray_item_count(array);
        for (unsigned long i = 0; i < count; ++i)
            ot_free_out_node(s, static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false)));
    }
    ob_narray_free(s, array);
    return 1;
}

void QWAPI ob_narray_reset_items(obthis* s, OB_NARRAY* array, long clear)
{
    if (!s || !array)
        return;
    const unsigned long count = ob_narray_item_count(array);
    for (unsigned long i = 0; i < count; ++i) {
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false));
        if (!node)
            continue;
        if (array->owns_values)
            ot_free_out_node(s, node);
        if (array->init)
            array->init(s, array, node);
        else
            ot_init_data_node(s, node, ob_narray_item_type(array), array->item_flags);
    }
    if (clear)
        ob_narray_clear(s, array);
}

}  // extern "C"
