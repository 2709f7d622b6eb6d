// Assignment of values into a value node (a variable, a field, an item; reference packs reach
// them through refpak.cpp): decimals rounded to the declared places, doubles and longlongs into
// storage the node owns, stored-apart values taken over or, when borrowed from a constant pool,
// copied first; fixed-length blobs kept at their length; object references registered and
// dropped, checked against the declared class and copied for autoinstantiated classes; arrays;
// and the any assignment that takes the value's type.
// Relies on value storage (ot_free_val_ptr, ot_get_valptr), the decimal operations of the values
// core, the object manager's value allocations, the class queries and hierarchy, and the runtime
// instances' references and copies.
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

// Takes over a value held apart; a borrowed one (constant-pool data, or another variable's) is
// copied first, before the old value goes, which may be the very data it designates.
void take_over(obthis* s, OT_DATA_NODE* n, const OT_DATA_NODE* value, unsigned short type)
{
    void* data = ot_get_valptr(s, const_cast<OT_DATA_NODE*>(value));
    if (data && (value->flags & OT_FLAG_BORROWED)) {
        if (type == OT_TYPE_STRING)
            data = ob_dup_string(s, static_cast<const char*>(data));
        else if (type == OT_TYPE_BLOB)
            data = ob_dup_blob(s, data);
        else
            data = ob_dup_time(s, static_cast<const PSH_TIME*>(data));
    }
    if (ot_node_ptr(n) != data)
        ot_free_val_ptr(s, n);
    ot_node_set_ptr(n, ot_node_is_null(value) ? nullptr : data);
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED)) | OT_STYLE_FLAGS(OT_STYLE_APART));
    set_null_bit(n, ot_node_is_null(value));
}

constexpr const char* kSource = "otassign";
constexpr long kLineObject = 886;
constexpr long kLineAnyHold = 983;
constexpr long kErrCannotAssign = 20523;  // "Cannot assign object of type %s to variable of type %s"

bool is_class_type(unsigned short type) { return (type & 0xC000) != 0; }

// The node holds an object reference: a class-typed value held apart, not an array.
bool holds_object(const OT_DATA_NODE* n)
{
    return is_class_type(n->type) && ot_node_style(n) == OT_STYLE_APART && !ot_node_is_array(n);
}

// True when the data word is an item's of the array (owning its items) or of an array inside it.
bool array_holds(obthis* s, OB_NARRAY* array, unsigned long data, unsigned depth)
{
    constexpr unsigned kMaxNesting = 16;
    if (!array || !array->owns_values || depth > kMaxNesting)
        return false;
    const unsigned long count = ob_narray_item_count(array);
    for (unsigned long i = 0; i < count; ++i) {
        const auto* item = static_cast<const OT_DATA_NODE*>(ob_narray_item(s, array, i, false));
        if (!item || !owns_block(item))
            continue;
        if (item->data == data)
            return true;
        if (ot_node_is_array(item) && array_holds(s, static_cast<OB_NARRAY*>(ot_node_ptr(item)), data, depth + 1))
            return true;
    }
    return false;
}

void drop_reference(obthis* s, OT_DATA_NODE* n)
{
    if (holds_object(n) && n->data)
        ob_clear_instance_ref(s, n);
    n->data = 0;
}

void add_local_reference(obthis*, OB_RTINST* instance, void* slot, long line)
{
    if (instance)
        instance->addReference(slot, 1, kSource, line);
}

// A blob of the given length holding the common leading bytes of the blob, the rest zero.
void* fit_blob(obthis* s, void* blob, unsigned long length)
{
    void* fitted = ob_alloc_blob(s, length);
    if (!fitted)
        return blob;
    const unsigned long have = ob_blob_length(blob);
    memset(ob_blob_bytes(fitted), 0, length);
    memcpy(ob_blob_bytes(fitted), ob_blob_bytes(blob), have < length ? have : length);
    ob_free_value(s, blob);
    return fitted;
}

// The class of a node's type resolved in a group, and whether it is autoinstantiated (no
// enumeration).
bool autoinstantiated_class(obthis* s, unsigned short group_id, unsigned short type)
{
    if (!is_class_type(type))
        return false;
    const unsigned long handle = group_id | (static_cast<unsigned long>(type) << 16);
    return !ob_is_class_enum(s, handle) && obIsClassAutoinstantiate(s, handle);
}

}  // namespace

extern "C" {

void QWAPI ot_assign_lvalue_blob(obthis* s, OT_DATA_NODE* n, void* blob, long is_null)
{
    if (!s || !n)
        return;
    if (!is_null && blob && (n->flags & OT_FLAG_MODIFIER_MASK) == OT_FLAG_FIXED_BLOB && n->data &&
        ot_node_style(n) == OT_STYLE_APART) {
        const unsigned long length = ob_blob_length(ot_node_ptr(n));
        if (ob_blob_length(blob) != length)
            blob = fit_blob(s, blob, length);
    }
    ot_free_val_ptr(s, n);
    ot_node_set_ptr(n, blob);
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED)) | OT_STYLE_FLAGS(OT_STYLE_APART));
    set_null_bit(n, is_null != 0);
}

void QWAPI ot_assign_lvalue_obinst(obthis* s, OT_DATA_NODE* n, OB_RTINST* instance, long is_null)
{
    if (!s || !n)
        return;
    if (ot_node_ptr(n) == instance && ot_node_is_null(n) == (is_null != 0))
        return;
    // The new object keeps a counted hold while the old one goes: its destruction can end at call
    // depth 0, where a collection would sweep an object that nothing refers to yet.
    OB_RTINST* held = is_null ? nullptr : instance;
    void* hold_slot = held;
    if (held)
        held->addReference(&hold_slot, 0, kSource, kLineObject);
    drop_reference(s, n);
    n->flags = static_cast<unsigned short>((n->flags & ~OT_STYLE_MASK) | OT_STYLE_FLAGS(OT_STYLE_APART));
    if (is_null) {
        set_null_bit(n, true);
        return;
    }
    ot_node_set_ptr(n, instance);
    add_local_reference(s, instance, n, kLineObject);
    set_null_bit(n, false);
    if (held)
        ob_clear_instance_ref(s, &hold_slot);
}

long QWAPI ot_check_obinst_assignable(obthis* s, OB_RTINST* instance, unsigned short group_id,
                                      unsigned short target_class)
{
    if (!s || !instance)
        return 1;
    OB_GROUP* target_group = rt_group_by_id(s, group_id);
    unsigned short instance_group = OB_NO_GROUP, instance_class = OB_NO_CLASS;
    const bool known = ob_get_rtinst_class_id(s, instance, &instance_group, &instance_class) != 0;
    if (known &&
        ob_compare_class_lineage(s, target_group, target_class, rt_group_by_id(s, instance_group), instance_class) == 1)
        return 1;
    _rt_formatted_error(s, kErrCannotAssign, ot_get_class_name(s, rt_group_by_id(s, instance_group), instance_class),
                        ot_get_class_name(s, target_group, target_class));
    return 0;
}

long QWAPI ot_assign_lvalue_obinst_checked(obthis* s, OT_DATA_NODE* n, OB_RTINST* instance, long is_null,
                                           unsigned short group_id)
{
    if (!s || !n)
        return 0;
    if (!is_null && instance) {
        const long status = ot_check_obinst_assignable(s, instance, group_id, n->type);
        if (status != 1)
            return status;
        if (autoinstantiated_class(s, group_id, n->type))
            if (OB_RTINST* copy = ob_copy_rtinst(s, instance))
                instance = copy;
    }
    ot_assign_lvalue_obinst(s, n, instance, is_null);
    return 1;
}

void QWAPI ot_assign_lvalue_array(obthis* s, OT_DATA_NODE* n, OB_NARRAY* array, long)
{
    if (!s || !n)
        return;
    if (n->data && ot_node_is_array(n) && ot_node_ptr(n) != array)
        ob_narray_free_values(s, static_cast<OB_NARRAY*>(ot_node_ptr(n)));
    ot_node_set_ptr(n, array);
    n->flags = static_cast<unsigned short>(n->flags | OT_FLAG_ARRAY);
    set_null_bit(n, false);
    const unsigned places = ot_node_modifier(n);
    if (!array || n->type != OT_TYPE_DEC || places == OT_DEC_NO_PLACES)
        return;
    // A decimal array declared with places rounds every item to them.
    const auto modifier = static_cast<unsigned short>(places << OT_MODIFIER_SHIFT);
    array->item_flags = static_cast<unsigned short>((array->item_flags & ~OT_FLAG_MODIFIER_MASK) | modifier);
    const unsigned long count = ob_narray_item_count(array);
    for (unsigned long i = 0; i < count; ++i) {
        auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false));
        if (!item)
            continue;
        item->flags = static_cast<unsigned short>((item->flags & ~OT_FLAG_MODIFIER_MASK) | modifier);
        if (!ot_node_is_null(item))
            if (auto* d = static_cast<PSH_DEC*>(ot_get_valptr(s, item))) {
                const PSH_DEC v = *d;
                ot_assign_lvalue_dec(s, item, &v, 0);
            }
    }
}

void QWAPI ot_assign_lvalue_any(obthis* s, OT_DATA_NODE* n, OT_DATA_NODE* given, unsigned short declared)
{
    if (!s || !n || !given)
        return;
    // The value as given: it may be the target node itself, or designate data the target holds
    // (code that did not copy first), so the target's old value is freed only once the new one is
    // in place, and never when the new one is that very data.
    OT_DATA_NODE taken = *given;
    OT_DATA_NODE* const value = &taken;
    // An object keeps a counted hold while the node's old value is freed, which may be its last
    // other reference.
    OB_RTINST* held = holds_object(value) && value->data ? static_cast<OB_RTINST*>(ot_node_ptr(value)) : nullptr;
    void* hold_slot = held;
    if (held)
        held->addReference(&hold_slot, 0, kSource, kLineAnyHold);
    OT_DATA_NODE old = *n;
    if (holds_object(n)) {
        drop_reference(s, n);
        old = {};
    } else if (owns_block(value) && value->data != old.data && ot_node_is_array(&old) && owns_block(&old) &&
               array_holds(s, static_cast<OB_NARRAY*>(ot_node_ptr(&old)), value->data, 0)) {
        // An item of the array the target holds: the target keeps a copy of its own.
        if (ot_node_is_array(value))
            ot_node_set_ptr(value, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(value))));
        else
            value->flags = static_cast<unsigned short>(value->flags | OT_FLAG_BORROWED);
    }
    const unsigned short type = declared == OT_TYPE_ANY ? value->type : declared;
    n->flags = static_cast<unsigned short>(value->flags & ~OT_FLAG_BORROWED);
    n->type = type;
    if (value->type == OT_TYPE_DEC)
        n->flags = static_cast<unsigned short>((n->flags & ~OT_FLAG_MODIFIER_MASK) | (OT_DEC_NO_PLACES << OT_MODIFIER_SHIFT));
    else if (value->type == OT_TYPE_BLOB)
        n->flags = static_cast<unsigned short>(n->flags & ~OT_FLAG_MODIFIER_MASK);
    const bool null = ot_node_is_null(value);
    n->data = 0;
    if (ot_node_is_array(value)) {
        ot_assign_lvalue_array(s, n, static_cast<OB_NARRAY*>(ot_node_ptr(value)), 0);
    } else {
        switch (value->type) {
        case OT_TYPE_LONG:
        case OT_TYPE_ULONG:
        case OT_TYPE_REAL: n->data = value->data; break;
        case OT_TYPE_DOUBLE: {
            double v = 0;
            if (!null && value->data)
                memcpy(&v, ot_get_valptr(s, value), sizeof v);
            ot_assign_lvalue_double(s, n, v, null);
            break;
        }
        case OT_TYPE_LONGLONG: {
            long long v = 0;
            if (!null && value->data)
                memcpy(&v, ot_get_valptr(s, value), sizeof v);
            ot_assign_lvalue_longlong(s, n, v, null);
            break;
        }
        case OT_TYPE_DEC:
            ot_assign_lvalue_dec(s, n, null ? nullptr : static_cast<const PSH_DEC*>(ot_get_valptr(s, value)), null);
            break;
        case OT_TYPE_STRING:
        case OT_TYPE_DATE:
        case OT_TYPE_TIME:
        case OT_TYPE_DATETIME:
        case OT_TYPE_BLOB: take_over(s, n, value, value->type); break;
        case OT_TYPE_CHAR: n->data = value->data & 0xFF; break;
        case OT_TYPE_CURSOR:
        case OT_TYPE_DBPROC:
        case OT_TYPE_BASICTYPE:
        case OT_TYPE_OBJHANDLE: break;  // only the flags and the type
        default:
            if (holds_object(value))
                ot_assign_lvalue_obinst(s, n, static_cast<OB_RTINST*>(ot_node_ptr(value)), null);
            else
                n->data = value->data & 0xFFFF;  // int, boolean, uint, enumeration values
            break;
        }
    }
    if (!(ot_node_style(n) == OT_STYLE_APART && n->data == old.data))
        ot_free_out_node(s, &old);
    if (held)
        ob_clear_instance_ref(s, &hold_slot);
}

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
