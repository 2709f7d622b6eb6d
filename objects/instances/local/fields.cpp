// The field interface: reads and plain writes through the field's node (getFieldAddress), copies
// through getField and setField, object fields assigned as a script assignment does, array fields.
// None of these writes notifies the window layer; script assignment through a field reference pack
// does.
// Relies on the runtime instances' operations and the interpreter's value storage and assignment.
#include "objects/instances/local/local.h"

namespace {

OT_DATA_NODE* field_of(OB_RTINST* instance, unsigned long index)
{
    OT_DATA_NODE* node = nullptr;
    if (!instance || instance->getFieldAddress(index, &node) < 0)
        return nullptr;
    return node;
}

void set_word(OT_DATA_NODE* n, unsigned long word)
{
    if (!n)
        return;
    n->data = word;
    n->flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
}

}  // namespace

OT_DATA_NODE* ob_checked_field_data(OB_RTINST* instance, unsigned long index)
{
    unsigned long count = 0;
    if (!instance || instance->getFieldCount(&count) < 0 || index >= count)
        return nullptr;
    return field_of(instance, index);
}

QW_EXTERN_C_BEGIN

long QWAPI ob_get_int_field(obthis*, OB_RTINST* instance, unsigned long index)
{
    const OT_DATA_NODE* n = field_of(instance, index);
    return n && !ot_node_is_null(n) ? static_cast<short>(n->data & 0xFFFF) : 0;
}

long QWAPI ob_get_long_field(obthis*, OB_RTINST* instance, unsigned long index)
{
    const OT_DATA_NODE* n = field_of(instance, index);
    return n ? static_cast<long>(n->data) : 0;
}

unsigned long QWAPI ob_get_ulong_field(obthis*, OB_RTINST* instance, unsigned long index)
{
    const OT_DATA_NODE* n = field_of(instance, index);
    return n ? n->data : 0;
}

void* QWAPI ob_get_ptr_field(obthis*, OB_RTINST* instance, unsigned long index)
{
    const OT_DATA_NODE* n = field_of(instance, index);
    return n && !(n->type == OT_TYPE_STRING && ot_node_is_null(n)) ? ot_node_ptr(n) : nullptr;
}

OB_RTINST* QWAPI ob_get_inst_field(obthis*, OB_RTINST* instance, unsigned long index)
{
    const OT_DATA_NODE* n = field_of(instance, index);
    return n && ot_type_is_class(n->type) && !ot_node_is_null(n) ? static_cast<OB_RTINST*>(ot_node_ptr(n)) : nullptr;
}

void QWAPI ob_set_int_field(obthis*, OB_RTINST* instance, unsigned long index, long value)
{
    set_word(field_of(instance, index), static_cast<unsigned long>(value) & 0xFFFF);
}

void QWAPI ob_set_uint_field(obthis*, OB_RTINST* instance, unsigned long index, unsigned long value)
{
    set_word(field_of(instance, index), value & 0xFFFF);
}

void QWAPI ob_set_long_field(obthis*, OB_RTINST* instance, unsigned long index, long value)
{
    set_word(field_of(instance, index), static_cast<unsigned long>(value));
}

void QWAPI ob_set_ulong_field(obthis*, OB_RTINST* instance, unsigned long index, unsigned long value)
{
    set_word(field_of(instance, index), value);
}

// A text or other data held apart is taken over by the field, which frees it through the session's
// storage when it is replaced or the object ends. A 32-bit integer field (a system class's handle
// to its native object, such as a grid's object storage record) holds the address as its value:
// what it points to is its maker's, made and freed elsewhere, often not in the session's storage.
void QWAPI ob_set_ptr_field(obthis* s, OB_RTINST* instance, unsigned long index, void* pointer)
{
    OT_DATA_NODE* n = field_of(instance, index);
    if (!s || !n)
        return;
    if ((n->type == OT_TYPE_LONG || n->type == OT_TYPE_ULONG) && !ot_node_is_array(n)) {
        n->data = reinterpret_cast<unsigned long>(pointer);
        n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED | OT_FLAG_NULL)) |
                                               OT_STYLE_FLAGS(OT_STYLE_INLINE32));
        return;
    }
    if (ot_node_ptr(n) != pointer && n->data && ot_node_style(n) == OT_STYLE_APART &&
        !(n->flags & OT_FLAG_BORROWED))
        qwstg_fee(s->storage, ot_node_ptr(n));
    ot_node_set_ptr(n, pointer);
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED | OT_FLAG_NULL)) |
                                           OT_STYLE_FLAGS(OT_STYLE_APART) | (pointer ? 0 : OT_FLAG_NULL));
}

void QWAPI ob_set_obinst_field(obthis* s, OB_RTINST* instance, unsigned long index, OB_RTINST* object)
{
    if (OT_DATA_NODE* n = field_of(instance, index); s && n)
        ot_assign_lvalue_obinst(s, n, object, object == nullptr);
}

long QWAPI ob_get_field(obthis*, OB_RTINST* instance, unsigned long index, OT_DATA_NODE* out)
{
    if (!instance || !out)
        return OB_E_FAIL;
    return instance->getField(index, out);
}

long QWAPI ob_set_field(obthis* s, OB_RTINST* instance, unsigned long index, OT_DATA_NODE* value)
{
    try {
        if (!s || !instance || !value)
            return OB_E_FAIL;
        OT_DATA_NODE copy = *value;
        copy.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
        unsigned short group_id = OB_NO_GROUP;
        ob_get_rtinst_class_id(s, instance, &group_id, nullptr);
        ot_copy_node_value(s, group_id, &copy, 1, 0, 0);
        return instance->setField(index, &copy);
    } catch (...) {
        return OB_E_FAIL;
    }
}

OT_DATA_NODE* QWAPI ob_get_field_data(obthis*, OB_RTINST* instance, unsigned long index)
{
    return field_of(instance, index);
}

OB_NARRAY* QWAPI ob_get_array_field(obthis*, OB_RTINST* instance, unsigned long index, unsigned long* count)
{
    const OT_DATA_NODE* n = field_of(instance, index);
    auto* array = n && ot_node_is_array(n) ? static_cast<OB_NARRAY*>(ot_node_ptr(n)) : nullptr;
    if (count)
        *count = array ? ob_narray_item_count(array) : 0;
    return array;
}

void QWAPI ob_set_array_field(obthis* s, OB_RTINST* instance, unsigned long index, OB_NARRAY* array)
{
    if (OT_DATA_NODE* n = field_of(instance, index); s && n && ot_node_is_array(n))
        ot_assign_lvalue_array(s, n, array, 0);
}

unsigned long QWAPI ob_get_first_user_field(obthis*, OB_RTINST* instance)
{
    unsigned long index = 0;
    if (!instance || instance->getFirstUserField(&index) < 0)
        return 0;
    return index;
}

QW_EXTERN_C_END
