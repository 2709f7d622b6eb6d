// The return-value slot of built-in functions and script routines: the setters that write the
// current slot (the innermost call's), and the take operations that read the returned slot (the
// call popped last) once a call is over; plus the two helpers of compiled machine code.
// Relies on the current-instance stack of objects/instances, whose records hold the slots, and on
// value storage for releasing handed data.
#include "interpreter/interpreter.h"

#include <cstring>

namespace {

// Both constants are passed to addReference as its last two arguments, so each reference added by
// otcg_add_object_argument_reference carries this same fixed pair and not a script position.
constexpr const char* kCodegenSource = "otcgen";
constexpr long kCodegenRefLine = 153;

// The enum flag is tested first: an enum value gets the system group even while a current group is
// set. Other values get the current group's id, or OB_NO_GROUP when there is none.
unsigned short value_group_id(obthis* s, const OT_DATA_NODE* node)
{
    if (node->flags & OT_FLAG_ENUM)
        return s->system_group_id;
    return s->current_group ? s->current_group_id : OB_NO_GROUP;
}

// Writes a double, longlong or decimal result held in the slot's buffer (bytes = 8 or 16).
void set_buffered(obthis* s, unsigned short type, const void* value, bool is_null, size_t bytes)
{
    OT_RETURN_VAL* slot = s->return_slot;
    // Without a slot the value is dropped, but value_returned is still set below.
    if (slot) {
        ot_clear_return_slot(slot);
        slot->node.type = type;
        slot->node.flags = OT_FLAGS_APART;
        slot->group_id = OB_NO_GROUP;
        if (value && !is_null) {
            memcpy(slot->buffer, value, bytes);
            // The node points into the slot's own buffer, so the result no longer depends on the
            // caller's value. A plain copy of the node would still point here.
            ot_node_set_ptr(&slot->node, slot->buffer);
        } else {
            // A null value pointer yields a null result even when is_null is false; the buffer is
            // then left unwritten.
            slot->node.flags |= OT_FLAG_NULL;
        }
    }
    s->value_returned = 1;
}

OT_RETURN_VAL* take(obthis* s, unsigned short* group_id)
{
    OT_RETURN_VAL* slot = s ? s->returned_slot : nullptr;
    if (!slot) {
        if (group_id)
            *group_id = OB_NO_GROUP;
        return nullptr;
    }
    if (group_id)
        *group_id = slot->group_id;
    // When no value was returned, the type left in the slot is replaced by void, so the caller
    // does not read it as a result.
    if (!s->value_returned)
        slot->node.type = OT_TYPE_VOID;
    return slot;
}

// The 8-byte takes: the buffer's bytes when a value was returned, else 0.
template <typename T>
OT_RETURN_VAL* take_buffered(obthis* s, T* out, unsigned short* group_id)
{
    // Read before the take, which resets value_returned; read afterwards, it would always be false
    // and out would stay 0.
    const bool returned = s && s->value_returned;
    OT_RETURN_VAL* slot = ot_take_return_val(s, group_id);
    if (out) {
        *out = 0;
        // Only the flag and the slot decide the copy. A caller that must tell null from a value
        // has to look at the returned slot's node.
        if (slot && returned)
            memcpy(out, slot->buffer, sizeof *out);
    }
    return slot;
}

}  // namespace

extern "C" {

// Scalar double, longlong and decimal values are copied into the slot's buffer and their source
// released. Class values, arrays and all other types are stored by copying the node itself, with
// its data pointer, and nothing is released here.
void QWAPI ot_set_return_val(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node)
        return;
    OT_RETURN_VAL* slot = s->return_slot;
    if (ot_type_is_class(node->type)) {
        if (slot) {
            slot->node = *node;
            slot->group_id = value_group_id(s, node);
        }
        s->value_returned = 1;
        return;
    }
    const bool null = ot_node_is_null(node);
    if (!ot_node_is_array(node)) {
        switch (node->type) {
        case OT_TYPE_DOUBLE:
        case OT_TYPE_LONGLONG:
            set_buffered(s, node->type, null ? nullptr : ot_get_valptr(s, node), null, 8);
            // Must follow set_buffered, which still reads through the pointer obtained from this
            // node.
            ot_free_val_ptr(s, node);
            return;
        case OT_TYPE_DEC:
            // Copied, then released the safe way: data in the value stack, in an inline buffer
            // or in a constant pool is never freed.
            set_buffered(s, OT_TYPE_DEC, null ? nullptr : ot_get_valptr(s, node), null, sizeof(PSH_DEC));
            ot_free_val_ptr(s, node);
            return;
        default:
            break;
        }
    }
    // Arrays come here whatever their element type, so an array of doubles is not put into the
    // 8-byte buffer.
    if (slot) {
        slot->node = *node;
        slot->group_id = OB_NO_GROUP;
    }
    s->value_returned = 1;
}

void QWAPI ot_set_return_double(obthis* s, const double* value, int is_null)
{
    if (s)
        set_buffered(s, OT_TYPE_DOUBLE, value, is_null != 0, sizeof(double));
}

void QWAPI ot_set_return_longlong(obthis* s, const long long* value, int is_null)
{
    if (s)
        set_buffered(s, OT_TYPE_LONGLONG, value, is_null != 0, sizeof(long long));
}

void QWAPI ot_set_return_dec(obthis* s, PSH_DEC* value, int is_null)
{
    if (!s)
        return;
    set_buffered(s, OT_TYPE_DEC, value, is_null != 0, sizeof(PSH_DEC));
    // The decimal is consumed: it is released after the copy, also when is_null is set or there is
    // no slot, so the caller must not use it again.
    qwstg_fee(s->storage, value);
}

long QWAPI ot_no_return_val(obthis* s)
{
    if (!s)
        return 0;
    if (s->return_slot)
        ot_clear_return_slot(s->return_slot);
    // With the flag at 0, a following take reports type void and the typed takes give zero.
    s->value_returned = 0;
    return 0;
}

void QWAPI ot_set_null_return_val(obthis* s, unsigned short type)
{
    if (!s)
        return;
    if (OT_RETURN_VAL* slot = s->return_slot) {
        slot->node.type = type;
        slot->node.flags |= OT_FLAG_NULL;
        slot->group_id = s->current_group ? s->current_group_id : OB_NO_GROUP;
    }
    s->value_returned = 1;
}

// Unlike ot_set_return_val, this leaves the source node unreleased and takes the group id from the
// caller.
void QWAPI ot_set_return_node(obthis* s, const OT_DATA_NODE* node, unsigned short group_id)
{
    if (!s || !node)
        return;
    if (OT_RETURN_VAL* slot = s->return_slot) {
        slot->node = *node;
        slot->group_id = group_id;
        if (!ot_node_is_array(node) && !ot_node_is_null(node) &&
            (node->type == OT_TYPE_DOUBLE || node->type == OT_TYPE_LONGLONG || node->type == OT_TYPE_DEC)) {
            const size_t bytes = node->type == OT_TYPE_DEC ? sizeof(PSH_DEC) : 8;
            // ot_get_valptr is given a local copy because the caller's node is const.
            OT_DATA_NODE source = *node;
            if (const void* value = ot_get_valptr(s, &source))
                memcpy(slot->buffer, value, bytes);
            // The node assignment above also copied the source's data pointer; without this the
            // slot would go on referring to the source's data.
            ot_node_set_ptr(&slot->node, slot->buffer);
            slot->node.flags = OT_FLAGS_APART;
        }
    }
    s->value_returned = 1;
}

// Leaves value_returned alone, so it can be asked before a take; it reads the type as stored,
// without the change to void that a take makes.
unsigned short QWAPI ot_get_return_type(obthis* s)
{
    return s && s->returned_slot ? s->returned_slot->node.type : 0;
}

OT_RETURN_VAL* QWAPI ot_take_return_val(obthis* s, unsigned short* group_id)
{
    OT_RETURN_VAL* slot = take(s, group_id);
    // A value can be taken once: a second take of the same slot finds the flag at 0 and turns the
    // type into void.
    if (s)
        s->value_returned = 0;
    return slot;
}

OT_RETURN_VAL* QWAPI ot_take_return_double(obthis* s, double* out, unsigned short* group_id)
{
    return take_buffered(s, out, group_id);
}

OT_RETURN_VAL* QWAPI ot_take_return_longlong(obthis* s, long long* out, unsigned short* group_id)
{
    return take_buffered(s, out, group_id);
}

OT_RETURN_VAL* QWAPI ot_take_return_dec(obthis* s, PSH_DEC* out, unsigned short* group_id)
{
    // Saved before the take resets it, as in take_buffered; a separate body is needed because a
    // decimal is zeroed by ZeroDecimal.
    const bool returned = s && s->value_returned;
    OT_RETURN_VAL* slot = ot_take_return_val(s, group_id);
    if (out) {
        if (slot && returned)
            memcpy(out, slot->buffer, sizeof *out);
        else
            ZeroDecimal(out);
    }
    return slot;
}

void QWAPI otcg_add_object_argument_reference(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node || !ot_type_is_class(node->type) || node->type == OT_NO_CLASS)
        return;
    // Arrays, nodes with a pass mode set, other styles and empty data are skipped, since the cast
    // below treats the data as a pointer to one instance.
    if ((node->flags & OT_STYLE_MASK) != OT_STYLE_FLAGS(OT_STYLE_APART) || ot_node_is_array(node) ||
        (node->flags & OT_PASS_MASK) != 0 || !node->data)
        return;
    static_cast<OB_RTINST*>(ot_node_ptr(node))->addReference(&node->data, 1, kCodegenSource, kCodegenRefLine);
}

OB_GROUP* QWAPI otcg_embedded_group(obthis* s, OB_GROUP* group, unsigned long class_handle)
{
    OB_GROUP* g = group;
    // The class id is the handle's upper 16 bits: 0x40210003 gives 0x4021. ob_class_indirect may
    // change both group and id, but only the group is returned.
    auto id = static_cast<unsigned short>(class_handle >> 16);
    if (s)
        ob_class_indirect(s, &g, &id);
    return g;
}

}  // extern "C"
