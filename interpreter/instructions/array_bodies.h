/* Inside the instruction families: the bodies of the array instructions a loop runs most, written
 * once for their handlers (arrays.cpp) and the engine's fast loop: a subscript of one dimension
 * made a flat index, and the fetch of an item the array already holds as an lvalue or a value.
 * The fast loop runs only the common case inline (a subscript in range, an item held, no trace
 * wanted) and hands every other case to the handler, which raises the errors and grows an
 * unbounded array.
 * Relies on the typed entry views of operands.h and the array records of objects/instances. */
#ifndef QW_INTERPRETER_INSTRUCTIONS_ARRAY_BODIES_H
#define QW_INTERPRETER_INSTRUCTIONS_ARRAY_BODIES_H

#include "interpreter/instructions/operands.h"

namespace qw::instructions {

/* A flat index with no item: a null subscript or one out of bounds. */
constexpr unsigned long kNoItem = 0xFFFFFFFFul;

/* A subscript or bound as a signed number. */
inline long signed_value(const OT_STACK_ENTRY* e)
{
    switch (e->node.type) {
    case OT_TYPE_INT: return static_cast<short>(low16(e));
    case OT_TYPE_UINT: return low16(e);
    default: return static_cast<long>(e->node.data);
    }
}

/* The entry becomes the flat index, a ulong. */
inline void put_index(OT_STACK_ENTRY* e, unsigned long index, bool null)
{
    e->node = {index, static_cast<unsigned short>(OT_FLAGS_INLINE32 | (null ? OT_FLAG_NULL : 0)), OT_TYPE_ULONG};
    e->lvalue = 0;
}

/* The subscript on the top made the flat index of a one-dimensional array, `upper` its bound
 * where it has one; false, with nothing changed, for a null subscript or one out of bounds. */
inline bool subscript_in_bounds(OT_STACK_ENTRY* e, const long* upper)
{
    if (is_null(e))
        return false;
    const long subscript = signed_value(e);
    if (subscript < 1 || (upper && subscript > *upper))
        return false;
    put_index(e, static_cast<unsigned long>(subscript - 1), false);
    return true;
}

/* The item a fetch of the array entry below the index on the top finds among the items the array
 * holds; null for a null index, no array, or an index past its items. */
inline OT_DATA_NODE* item_held(const OT_STACK_ENTRY* index)
{
    if (is_null(index))
        return nullptr;
    const auto* array = static_cast<const OB_NARRAY*>(ot_node_ptr(&(index - 1)->node));
    return static_cast<OT_DATA_NODE*>(ob_narray_item_in_use(array, index->node.data));
}

/* The array entry becomes the item's lvalue (the item's node, lvalue mark 1). */
inline void put_item_lvalue(OT_STACK_ENTRY* e, OT_DATA_NODE* item)
{
    ot_node_set_ptr(&e->node, item);
    e->node.flags = item->flags;
    e->node.type = item->type;
    e->lvalue = 1;
}

/* The array entry becomes the item's value (its node), marked borrowed as a variable's plain push
 * is: it designates the item's own text or record, which stays the array's however the value is
 * consumed (a built-in releases its argument, a call's parameter takes one over). */
inline void put_item_value(OT_STACK_ENTRY* e, const OT_DATA_NODE* item)
{
    e->node = *item;
    ot_mark_borrowed_copy(&e->node);
    e->lvalue = 0;
}

}  // namespace qw::instructions

#endif
