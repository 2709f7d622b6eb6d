// Assignment of values into a variable's own value node (the direct case of assignment; reference
// packs come with the runtime instances): decimals rounded to the variable's declared places,
// doubles and longlongs into storage the variable owns, and stored-apart values taken over or, when
// the value is borrowed from a constant pool, copied first.
// Relies on value storage (ot_free_val_ptr, ot_get_valptr), the decimal operations of the values
// core and the object manager's value allocations.
#include "interpreter/interpreter.h"

#include <cstring>

namespace {

bool owns_block(const OT_DATA_NODE* n)
{
    return ot_node_style(n) == OT_STYLE_APART && n->data && !(n->flags & OT_FLAG_BORROWED);
}

// The node's own block for an 8- or 16-byte value, allocated when it has none.
void* own_block(obthis* s, OT_DATA_NODE* n, unsigned short type)
{
    if (owns_block(n))
        return ot_node_ptr(n);
    void* block = type == OT_TYPE_DEC      ? static_cast<void*>(ob_alloc_dec(s))
                  : type == OT_TYPE_DOUBLE ? static_cast<void*>(ob_alloc_double(s))
                                           : static_cast<void*>(ob_alloc_longlong(s));
    if (block) {
        ot_node_set_ptr(n, block);
        n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED)) |
                                               OT_STYLE_FLAGS(OT_STYLE_APART));
    }
    return block;
}

void set_null_bit(OT_DATA_NODE* n, bool null)
{
    n->flags = static_cast<unsigned short>(null ? (n->flags | OT_FLAG_NULL) : (n->flags & ~OT_FLAG_NULL));
}

void assign_inline8(obthis* s, OT_DATA_NODE* n, const void* value, bool null, unsigned short type)
{
    if (void* block = own_block(s, n, type)) {
        if (null)
            memset(block, 0, 8);
        else
            memcpy(block, value, 8);
    }
    set_null_bit(n, null);
}

// Takes over a value held apart; a borrowed one (constant-pool data) is copied first.
void take_over(obthis* s, OT_DATA_NODE* n, const OT_DATA_NODE* value, unsigned short type)
{
    ot_free_val_ptr(s, n);
    void* data = ot_get_valptr(s, const_cast<OT_DATA_NODE*>(value));
    if (data && (value->flags & OT_FLAG_BORROWED)) {
        if (type == OT_TYPE_STRING)
            data = ob_dup_string(s, static_cast<const char*>(data));
        else if (type == OT_TYPE_BLOB)
            data = ob_dup_blob(s, data);
        else
            data = ob_dup_time(s, static_cast<const PSH_TIME*>(data));
    }
    ot_node_set_ptr(n, ot_node_is_null(value) ? nullptr : data);
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED)) | OT_STYLE_FLAGS(OT_STYLE_APART));
    set_null_bit(n, ot_node_is_null(value));
}

}  // namespace

extern "C" {

void QWAPI ot_assign_lvalue_dec(obthis* s, OT_DATA_NODE* n, const PSH_DEC* value, long is_null)
{
    if (!s || !n)
        return;
    if (is_null || !value) {
        ot_free_val_ptr(s, n);
        n->data = 0;
        n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED)) |
                                               OT_STYLE_FLAGS(OT_STYLE_APART) | OT_FLAG_NULL);
        return;
    }
    PSH_DEC rounded = *value;
    const unsigned places = ot_node_modifier(n);
    if (places != OT_DEC_NO_PLACES)
        RoundDecimal(&rounded, value, static_cast<int>(places));
    if (void* block = own_block(s, n, OT_TYPE_DEC))
        memcpy(block, &rounded, sizeof rounded);
    set_null_bit(n, false);
}

void QWAPI ot_assign_lvalue_double(obthis* s, OT_DATA_NODE* n, double value, long is_null)
{
    if (s && n)
        assign_inline8(s, n, &value, is_null != 0, OT_TYPE_DOUBLE);
}

void QWAPI ot_assign_lvalue_longlong(obthis* s, OT_DATA_NODE* n, long long value, long is_null)
{
    if (s && n)
        assign_inline8(s, n, &value, is_null != 0, OT_TYPE_LONGLONG);
}

void QWAPI ot_assign_lvalue_apart(obthis* s, OT_DATA_NODE* n, const OT_DATA_NODE* value)
{
    if (s && n && value)
        take_over(s, n, value, value->type);
}

}  // extern "C"
