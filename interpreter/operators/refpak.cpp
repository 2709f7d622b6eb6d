// Reference packs: the records through which code writes back into a caller's variable, an
// object's field or an item of an object's array field. Building them (a pack on a field or an
// item holds a counted reference on the object), resolving the node they designate, writing back
// through them with the typed family ot_assign_ref_*, telling the window layer of a written field,
// and releasing them; the argument arrays of invoked methods, which hold packs; and the variable
// access that follows by-reference arguments (ob_get_local_var_lv, ob_get_var).
// Relies on the assignment operations of this folder, the field lvalues of value storage, and the
// instance and window-layer hook rows (add_reference, clear_instance_ref, field_update,
// field_item_update).
#include "interpreter/interpreter.h"

#include <cstring>

namespace {

// kSource and the two line constants are the source position that object_pack hands to
// addReference, with a different line for field packs and item packs.
constexpr const char* kSource = "otassign";
constexpr long kLineFieldPack = 1903;
constexpr long kLineItemPack = 1958;
// Two bits of a symbol's flags say where its value is. ob_get_var masks with 0x00C0 first and then
// compares, so 0x0080 means the slot holds a pack, 0x0040 means the value is not reachable here,
// and any other combination means the slot is the value itself.
constexpr unsigned short kByRefMask = 0x00C0;
constexpr unsigned short kByRef = 0x0080;
constexpr unsigned short kGlobalElsewhere = 0x0040;
constexpr char kArgByRef = 2;   // kinds text of an invoked method's arguments
constexpr char kArgValue = 3;

void set_null_bit(OT_DATA_NODE* n, bool null)
{
    n->flags = static_cast<unsigned short>(null ? (n->flags | OT_FLAG_NULL) : (n->flags & ~OT_FLAG_NULL));
}

// Replaces the style bits and also drops the borrowed mark, because the node now holds the data as
// its own.
void set_apart(OT_DATA_NODE* n)
{
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED)) | OT_STYLE_FLAGS(OT_STYLE_APART));
}

// The pack copies the type and flags its model has at this moment. The write-back functions work
// on the flags of the resolved node, so later changes to the node do not reach the pack's copy.
OT_REFPAK* new_pack(obthis* s, unsigned long kind, unsigned short group_id, const OT_DATA_NODE* model)
{
    auto* pack = static_cast<OT_REFPAK*>(qwstg_alc(s->storage, sizeof(OT_REFPAK), s->lvalue_pool));
    if (!pack)
        return nullptr;
    memset(pack, 0, sizeof *pack);
    pack->kind = kind;
    pack->type = model ? model->type : OB_NO_CLASS;
    pack->flags = model ? model->flags : 0;
    // Type codes above 0x3FFF have one of the 0xC000 class bits set, and only these keep a group.
    // A pack on a long gets OB_NO_GROUP, which makes ob_get_var leave its caller's group
    // unchanged.
    pack->group_id = pack->type > 0x3FFF ? group_id : OB_NO_GROUP;
    return pack;
}

OT_REFPAK* object_pack(obthis* s, unsigned long kind, unsigned short group_id, OB_RTINST* instance,
                       unsigned long field, unsigned long item, unsigned long notify, long line)
{
    // The node is resolved before anything is allocated, so a field or item that cannot be found
    // leaves nothing to undo. It serves only as the model for type and flags; its address is not
    // kept.
    const OT_DATA_NODE* model = kind == OT_REFPAK_FIELD ? ot_get_field_lv(s, instance, field)
                                                       : ot_get_field_item_lv(s, instance, field, item);
    if (!model)
        return nullptr;
    OT_REFPAK* pack = new_pack(s, kind, group_id, model);
    if (!pack)
        return nullptr;
    pack->target = instance;
    pack->field = field;
    pack->item = item;
    pack->notify = notify;
    // The reference is registered under the address of the pack's own target slot, which must
    // therefore be filled first. ot_free_refpak releases it through the same slot.
    if (instance)
        instance->addReference(&pack->target, 0, kSource, line);
    return pack;
}

// Writes back through a pack with the writer of a node: the designated node is written, then the
// window layer hears of a field or item that changed.
template <class Write>
void write_back(obthis* s, OT_REFPAK* pack, Write write)
{
    if (!s || !pack || pack->kind > OT_REFPAK_FIELD_ITEM)
        return;
    // The node is looked up at each write, since a field or item pack stores only the instance and
    // indexes. The notification comes after the write, so a hook that reads the field sees the new
    // value.
    if (OT_DATA_NODE* n = ot_refpak_target(s, pack))
        write(n);
    ot_refpak_written(s, pack);
}

void write16(OT_DATA_NODE* n, unsigned short v, long null)
{
    // Only the low 16 bits change: data 0x12345678 written with 0x00FF becomes 0x123400FF. Readers
    // of 16-bit values must mask the upper half away.
    n->data = (n->data & 0xFFFF0000ul) | v;
    set_null_bit(n, null != 0);
}

void write32(OT_DATA_NODE* n, unsigned long v, long null)
{
    n->data = v;
    set_null_bit(n, null != 0);
}

// The node takes a value held apart (string, date, time): its old data goes, nothing is copied.
void take_apart(obthis* s, OT_DATA_NODE* n, void* value, long null)
{
    // The old data must be released before the new pointer is stored, or the release would hit the
    // new value. The node keeps the caller's pointer, so the caller must not free it after the
    // call.
    ot_free_val_ptr(s, n);
    ot_node_set_ptr(n, value);
    set_apart(n);
    set_null_bit(n, null != 0);
}

long long join64(unsigned long low, unsigned long high)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. With low 2 and high 1 the result is 0x100000002; the low half is unsigned, so it
    // cannot spread a sign into the upper bits.
    return static_cast<long long>(static_cast<unsigned long long>(high) << 32 | low);
}

}  // namespace

OT_DATA_NODE* ot_refpak_target(obthis* s, OT_REFPAK* pack)
{
    if (!s || !pack)
        return nullptr;
    // The cast is made before the kind is known. For a simple pack the target is really a node, so
    // this pointer may be used only in the two field cases below.
    auto* instance = static_cast<OB_RTINST*>(pack->target);
    switch (pack->kind) {
    case OT_REFPAK_SIMPLE: return static_cast<OT_DATA_NODE*>(pack->target);
    case OT_REFPAK_FIELD: return ot_get_field_lv(s, instance, pack->field);
    case OT_REFPAK_FIELD_ITEM: return ot_get_field_item_lv(s, instance, pack->field, pack->item);
    default: return nullptr;
    }
}

// Expects a session and a pack that the caller has already tested, as write_back does. A
// notification without an installed hook is dropped silently.
void ot_refpak_written(obthis* s, OT_REFPAK* pack)
{
    auto* instance = static_cast<OB_RTINST*>(pack->target);
    if (pack->notify == OT_REFPAK_NOTIFY_FIELD && rt_hooks().field_update)
        rt_hooks().field_update(s, instance, pack->field, pack->item);
    else if (pack->notify == OT_REFPAK_NOTIFY_ITEM && rt_hooks().field_item_update)
        rt_hooks().field_item_update(s, instance, pack->field, pack->item);
}

extern "C" {

// Takes no reference on the node: the pack stores a bare address, so the variable must outlive the
// pack.
OT_REFPAK* QWAPI ot_build_simple_refpak(obthis* s, OT_DATA_NODE* node, unsigned short group_id)
{
    if (!s || !node)
        return nullptr;
    OT_REFPAK* pack = new_pack(s, OT_REFPAK_SIMPLE, group_id, node);
    if (pack)
        pack->target = node;
    return pack;
}

// The unnamed argument is ignored. A nonzero notify makes each write through the pack report the
// field, with item 0.
OT_REFPAK* QWAPI ot_build_field_refpak(obthis* s, unsigned short group_id, OB_RTINST* instance, unsigned long field,
                                       unsigned long, long notify)
{
    if (!s)
        return nullptr;
    return object_pack(s, OT_REFPAK_FIELD, group_id, instance, field, 0,
                       notify ? OT_REFPAK_NOTIFY_FIELD : OT_REFPAK_NOTIFY_NONE, kLineFieldPack);
}

OT_REFPAK* QWAPI ot_build_field_item_refpak(obthis* s, unsigned long, unsigned short group_id, OB_RTINST* instance,
                                            unsigned long field, unsigned long item)
{
    if (!s)
        return nullptr;
    return object_pack(s, OT_REFPAK_FIELD_ITEM, group_id, instance, field, item, OT_REFPAK_NOTIFY_ITEM, kLineItemPack);
}

void QWAPI ot_free_refpak(obthis* s, OT_REFPAK* pack)
{
    if (!s || !pack)
        return;
    // Only field and item packs hold a counted reference; a simple pack's target is a node and
    // must not be released as an instance. The reference goes before the memory, because the slot
    // being cleared lies inside the pack.
    if (pack->target && (pack->kind == OT_REFPAK_FIELD || pack->kind == OT_REFPAK_FIELD_ITEM))
        ob_clear_instance_ref(s, &pack->target);
    qwstg_fee(s->storage, pack);
}

// ---- the write-back family

void QWAPI ot_assign_ref_int(obthis* s, OT_REFPAK* p, unsigned short v, long null)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { write16(n, v, null); });
}
void QWAPI ot_assign_ref_uint(obthis* s, OT_REFPAK* p, unsigned short v, long null) { ot_assign_ref_int(s, p, v, null); }
void QWAPI ot_assign_ref_bool(obthis* s, OT_REFPAK* p, unsigned short v, long null) { ot_assign_ref_int(s, p, v, null); }
// The byte is widened without sign, so 0xE9 is stored as 0x00E9.
void QWAPI ot_assign_ref_char(obthis* s, OT_REFPAK* p, unsigned char v, long null) { ot_assign_ref_int(s, p, v, null); }
void QWAPI ot_assign_ref_enum(obthis* s, OT_REFPAK* p, unsigned short v, long null, unsigned short)
{
    ot_assign_ref_int(s, p, v, null);
}

void QWAPI ot_assign_ref_long(obthis* s, OT_REFPAK* p, long v, long null)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { write32(n, static_cast<unsigned long>(v), null); });
}
void QWAPI ot_assign_ref_ulong(obthis* s, OT_REFPAK* p, unsigned long v, long null)
{
    ot_assign_ref_long(s, p, static_cast<long>(v), null);
}
void QWAPI ot_assign_ref_float(obthis* s, OT_REFPAK* p, float v, long null)
{
    unsigned long bits;
    // The bit pattern is carried over, not the number: 1.0f is stored as 0x3F800000, where a
    // numeric cast would store 1. The copy relies on long being as wide as float.
    memcpy(&bits, &v, sizeof bits);
    ot_assign_ref_long(s, p, static_cast<long>(bits), null);
}

void QWAPI ot_assign_ref_double(obthis* s, OT_REFPAK* p, unsigned long low, unsigned long high, long null)
{
    // The value arrives as two 32-bit halves, so 1.0 comes as low 0 and high 0x3FF00000, and the
    // joined bits are then reread as a double.
    const long long bits = join64(low, high);
    double v;
    memcpy(&v, &bits, sizeof v);
    write_back(s, p, [&](OT_DATA_NODE* n) { ot_assign_lvalue_double(s, n, v, null); });
}
void QWAPI ot_assign_ref_longlong(obthis* s, OT_REFPAK* p, unsigned long low, unsigned long high, long null)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { ot_assign_lvalue_longlong(s, n, join64(low, high), null); });
}
void QWAPI ot_assign_ref_dec(obthis* s, OT_REFPAK* p, const PSH_DEC* v, long null)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { ot_assign_lvalue_dec(s, n, v, null); });
}

void QWAPI ot_assign_ref_string(obthis* s, OT_REFPAK* p, char* v, long null)
{
    // Ownership of the string passes to the node, as it does for dates and times below.
    write_back(s, p, [&](OT_DATA_NODE* n) { take_apart(s, n, v, null); });
}
void QWAPI ot_assign_ref_date(obthis* s, OT_REFPAK* p, PSH_TIME* v, long null)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { take_apart(s, n, v, null); });
}
void QWAPI ot_assign_ref_time(obthis* s, OT_REFPAK* p, PSH_TIME* v, long null) { ot_assign_ref_date(s, p, v, null); }
void QWAPI ot_assign_ref_datetime(obthis* s, OT_REFPAK* p, PSH_TIME* v, long null) { ot_assign_ref_date(s, p, v, null); }
void QWAPI ot_assign_ref_blob(obthis* s, OT_REFPAK* p, void* v, long null)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { ot_assign_lvalue_blob(s, n, v, null); });
}

void QWAPI ot_assign_ref_array(obthis* s, OT_REFPAK* p, OB_NARRAY* v, long, unsigned short)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { ot_assign_lvalue_array(s, n, v, 0); });
}

long QWAPI ot_assign_ref_obinst(obthis* s, OT_REFPAK* p, OB_RTINST* v, long null, unsigned long)
{
    // The answer stays 1 when no node could be written; otherwise it is that of the checked
    // assignment. The pack's group id is read inside the lambda, which runs only after write_back
    // has tested the pack.
    long answer = 1;
    write_back(s, p, [&](OT_DATA_NODE* n) { answer = ot_assign_lvalue_obinst_checked(s, n, v, null, p->group_id); });
    return answer;
}

void QWAPI ot_assign_ref_any(obthis* s, OT_REFPAK* p, OT_DATA_NODE* v, unsigned short declared)
{
    write_back(s, p, [&](OT_DATA_NODE* n) { ot_assign_lvalue_any(s, n, v, declared); });
}

// ---- argument arrays of invoked methods

long QWAPI ot_free_inv_meth_args(obthis* s, OT_STACK_ENTRY* entry, const char* kinds)
{
    if (!s || !entry)
        return 0;
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&entry->node));
    if (!array)
        return rt_error(s, 20502);
    // Without a kinds text no item is released one by one, but the array itself still goes.
    const unsigned long count = kinds ? ob_narray_item_count(array) : 0;
    // The text ends at a zero character, and items beyond it are left alone. With kinds 2, 3, 0
    // and three items, the first is freed as a pack, the second as a value, and the third is not
    // touched.
    for (unsigned long i = 0; i < count && kinds[i]; ++i) {
        auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false));
        if (!item)
            continue;
        if (kinds[i] == kArgByRef)
            ot_free_refpak(s, static_cast<OT_REFPAK*>(ot_node_ptr(item)));
        else if (kinds[i] == kArgValue)
            ot_free_out_node(s, item);
    }
    // What had to be released has been released above, so the array must no longer claim to own
    // its values when it is freed.
    array->item_flags = 0;
    array->owns_values = 0;
    ob_narray_free(s, array);
    // The stack entry would otherwise keep the address of the freed array.
    entry->node.data = 0;
    return 1;
}

// ---- variables behind by-reference arguments

OT_DATA_NODE* QWAPI ob_get_var(obthis* s, OB_GROUP** group, OB_SYMBLOCK* table, unsigned short index)
{
    if (!s || !table || !table->lookup || index >= table->lookup->used)
        return nullptr;
    // A symbol entry is read as a value node from its data member onwards, so data, flags and type
    // must lie there in the order OT_DATA_NODE has them.
    auto* node = reinterpret_cast<OT_DATA_NODE*>(&table->lookup->entries[index].data);
    if ((node->flags & kByRefMask) == kGlobalElsewhere)
        return nullptr;  // a global of another group: reached through the global references only
    if ((node->flags & kByRefMask) == kByRef) {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(node));
        // The group is changed only when the pack carries one, that is for class types. Callers
        // therefore preset it with the group that applies to plain variables.
        if (group && pack && pack->group_id != OB_NO_GROUP)
            *group = rt_group_by_id(s, pack->group_id);
        return ot_refpak_target(s, pack);
    }
    return node;
}

OT_DATA_NODE* QWAPI ob_get_local_var_lv(obthis* s, unsigned short* group_id, unsigned short index)
{
    if (!s || !s->routine_inst)
        return nullptr;
    OB_SYMBLOCK& locals = s->routine_inst->locals;
    if (!locals.lookup || index >= locals.lookup->used)
        return nullptr;
    // Unlike ob_get_var, this takes the slot for a pack without looking at its flags, so the index
    // must be that of a by-reference argument.
    auto* slot = reinterpret_cast<OT_DATA_NODE*>(&locals.lookup->entries[index].data);
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(slot));
    if (!pack)
        return nullptr;
    // The group id is handed out before the target is resolved, so it may be set even when the
    // answer is null. It can be OB_NO_GROUP.
    if (group_id)
        *group_id = pack->group_id;
    return ot_refpak_target(s, pack);
}

}  // extern "C"
