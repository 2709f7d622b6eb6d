// Member-access instructions: a field of an object read as a value (plain, typed into the entry's
// inline area, or of any type), as a reference pack, or an item of an array field as a reference
// pack. Each pops a field reference, the 32-bit constant index of a record in the running group's
// pool: {name index, field index}. The compiled index is trusted only while the object's class
// cannot have changed since the running group was built; otherwise the field is found again by
// name, and in runtime mode the found index is written back and the record marked resolved.
//
// The instruction holds a counted reference on the object while it works. A plain read of a field
// stored apart from an object that nothing else references lets the session's last-dot holder keep
// the object alive until the next plain read, so that the value pushed (a string of a temporary
// object) stays valid.
// Relies on the instances' field slots, the routine lookup's field search, the reference packs of
// the operators and the instance references of the values layer.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

#include <windows.h>

#include <cstring>

namespace {

using namespace qw::instructions;

constexpr long kErrNullObject = 20502;
constexpr long kErrBounds = 20503;
constexpr long kErrUnresolvedField = 20513;
constexpr const char* kSource = "sfexpr";
constexpr unsigned long kResolved = 0xFFFF;
constexpr long kUnresolved = -1;

// Source lines of the instruction's reference and of the last-dot holder's, per instruction.
enum : long {
    kLineDot = 421,
    kLineHolder = 553,
    kLineDotDouble = 679,
    kLineDotLongLong = 932,
    kLineDotDec = 1185,
    kLineDotAny = 1440,
    kLineDotLv = 1735,
    kLineDotItemRp = 1999
};

// The object and the field reference popped from the stack, with the instruction's hold.
struct Access {
    obthis* s;
    OT_STACK_ENTRY* slot;      // where the result goes: the object's entry
    OB_RTINST* object = nullptr;
    unsigned long ref_index = 0;
    bool ref_null = false;
    OB_RTINST* held = nullptr; // the instruction's counted reference
    OB_GROUP* class_group = nullptr;
    unsigned short group_id = OB_NO_GROUP;
    unsigned short class_id = OB_NO_CLASS;

    Access(obthis* session, OT_STACK_ENTRY* ref, OT_STACK_ENTRY* obj) : s(session), slot(obj)
    {
        ref_null = ot_node_is_null(&ref->node);
        ref_index = ref->node.data;
        if (!ot_node_is_null(&obj->node))
            object = static_cast<OB_RTINST*>(ot_node_ptr(&obj->node));
    }
    ~Access() { release(); }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    bool usable() const { return object && !ref_null; }

    void hold(long line)
    {
        held = object;
        ob_insert_inst_ref_dbg(s, object, &held, kSource, line);
        ob_get_rtinst_class_id(s, object, &group_id, &class_id);
        class_group = rt_group_by_id(s, group_id);
    }
    void release()
    {
        if (held)
            ob_clear_instance_ref(s, &held);
        held = nullptr;
    }
};

// Stores the resolved index and then the resolved mark, each as one aligned word where the pool
// allows it: every session that resolves the same reference writes the same values.
void write_back(unsigned char* record, unsigned short index)
{
    if ((reinterpret_cast<uintptr_t>(record) & 3) == 0) {
        *reinterpret_cast<volatile unsigned short*>(record + 4) = index;
        MemoryBarrier();
        InterlockedExchange(reinterpret_cast<volatile LONG*>(record), static_cast<LONG>(kResolved));
    } else {
        memcpy(record + 4, &index, sizeof index);
        const unsigned long mark = kResolved;
        memcpy(record, &mark, sizeof mark);
    }
}

void mark_resolved(unsigned char* record)
{
    if ((reinterpret_cast<uintptr_t>(record) & 3) == 0) {
        InterlockedExchange(reinterpret_cast<volatile LONG*>(record), static_cast<LONG>(kResolved));
    } else {
        const unsigned long mark = kResolved;
        memcpy(record, &mark, sizeof mark);
    }
}

// The field index of the reference for the held object, kUnresolved when the field is gone.
long field_index(Access& a)
{
    obthis* s = a.s;
    OB_GROUP* running = s->current_group;
    auto* record = running ? static_cast<unsigned char*>(ob_get_const(s, running, a.ref_index)) : nullptr;
    if (!record)
        return kUnresolved;
    unsigned long name = 0;
    unsigned short index = 0;
    memcpy(&name, record, sizeof name);
    memcpy(&index, record + 4, sizeof index);
    if (!s->pcode_switch || name == kResolved || !a.class_group)
        return index;
    const bool stale = (a.class_group != running && a.class_group->modified > running->built) ||
                       ob_is_ancestor_group_newer(s, a.class_group, a.class_id) == 1;
    if (!stale) {
        mark_resolved(record);
        return index;
    }
    const char* field_name = static_cast<const char*>(ob_get_const(s, running, name));
    OB_GROUP* g = a.class_group;
    unsigned short id = a.class_id, type = 0, flags = 0;
    const unsigned short found = field_name ? ob_type_field_ref(s, &g, &id, field_name, 0, 0, &type, &flags) : OB_NO_INDEX;
    if (found == OB_NO_INDEX)
        return kUnresolved;
    // Without runtime mode the record stays unresolved: the next run checks again.
    if (s->runtime)
        write_back(record, found);
    return found;
}

// The steps every field access begins with: a usable object and field reference (20502), the
// hold, the field index (20513, the hold released first). False with the error's answer after
// `fallback` wrote the value that keeps the stack's shape, given the group id it is to carry.
template <class Fallback>
bool begin(Access& a, long line, long& index, long& answer, Fallback fallback)
{
    if (!a.usable()) {
        answer = rt_error(a.s, kErrNullObject);
        fallback(static_cast<unsigned short>(OB_NO_GROUP));
        return false;
    }
    a.hold(line);
    index = field_index(a);
    if (index == kUnresolved) {
        a.release();
        answer = rt_error(a.s, kErrUnresolvedField);
        fallback(a.group_id);
        return false;
    }
    return true;
}

OT_DATA_NODE* field_node(Access& a, long index)
{
    OT_DATA_NODE* node = nullptr;
    if (a.object->getFieldAddress(static_cast<unsigned long>(index), &node) < 0 || !node)
        return nullptr;
    return node;
}

// The fallbacks that keep the stack's shape while an error is pending.
void push_null_object(OT_STACK_ENTRY* e, unsigned short group_id, unsigned short lvalue)
{
    e->node.flags = static_cast<unsigned short>((e->node.flags | OT_FLAG_NULL) & ~OT_FLAG_ARRAY);
    e->group_id = group_id;
    e->lvalue = lvalue;
    if (lvalue)
        ot_node_set_ptr(&e->node, e);
}

template <class T>
void push_zero(OT_STACK_ENTRY* e)
{
    const typename T::V zero{};
    memcpy(e->inline_area, &zero, sizeof zero);
    e->node = {0, OT_FLAGS_APART | OT_FLAG_NULL, T::type};
    ot_node_set_ptr(&e->node, e->inline_area);
    e->lvalue = 0;
}

template <>
void push_zero<Decimal>(OT_STACK_ENTRY* e)
{
    const PSH_DEC zero = zero_decimal();
    memcpy(e->inline_area, &zero, sizeof zero);
    e->node = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_DEC};
    ot_node_set_ptr(&e->node, e->inline_area);
    e->lvalue = 0;
}

// The session's last-dot holder: released at every plain read, refilled for a field stored apart
// of an object whose only record is the instruction's own.
void refill_holder(Access& a, const OT_DATA_NODE* field)
{
    obthis* s = a.s;
    if (s->last_dot_object)
        ob_clear_instance_ref(s, &s->last_dot_object);
    if (ot_node_style(field) == OT_STYLE_APART && a.object->ref_count == 1) {
        s->last_dot_object = a.object;
        ob_insert_inst_ref_dbg(s, a.object, &s->last_dot_object, kSource, kLineHolder);
    }
}

long QWAPI dot_plain(obthis* s)
{
    OT_STACK_ENTRY* ref = ot_stack_pop(s);
    OT_STACK_ENTRY* obj = ot_stack_pop(s);
    Access a(s, ref, obj);
    ot_stack_push(s);
    long index = 0, answer = 0;
    if (!begin(a, kLineDot, index, answer, [&](unsigned short group_id) { push_null_object(obj, group_id, 0); }))
        return answer;
    const OT_DATA_NODE* field = field_node(a, index);
    if (!field)
        return 0;
    refill_holder(a, field);
    obj->node = *field;
    ot_mark_borrowed_copy(&obj->node);
    obj->group_id = a.group_id;
    obj->lvalue = 0;
    return 1;
}

// The typed reads: the value (zero when null) into the inline area of the object's entry.
template <class T>
long dot_typed(obthis* s, long line)
{
    OT_STACK_ENTRY* ref = ot_stack_pop(s);
    OT_STACK_ENTRY* obj = ot_stack_pop(s);
    Access a(s, ref, obj);
    ot_stack_push(s);
    long index = 0, answer = 0;
    if (!begin(a, line, index, answer, [&](unsigned short) { push_zero<T>(obj); }))
        return answer;
    OT_DATA_NODE* field = field_node(a, index);
    if (!field)
        return 0;
    if (ot_node_style(field) == OT_STYLE_CONST)
        ot_copy_const_data(s, a.class_group, field);
    const bool null = ot_node_is_null(field);
    const void* value = null ? nullptr : ot_node_ptr(field);
    if (value)
        memcpy(obj->inline_area, value, sizeof(typename T::V));
    else
        push_zero<T>(obj);
    obj->node = {0, static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0)), T::type};
    ot_node_set_ptr(&obj->node, obj->inline_area);
    obj->lvalue = 0;
    return 1;
}

long dot_any(obthis* s)
{
    OT_STACK_ENTRY* ref = ot_stack_pop(s);
    OT_STACK_ENTRY* obj = ot_stack_pop(s);
    Access a(s, ref, obj);
    ot_stack_push(s);
    long index = 0, answer = 0;
    if (!begin(a, kLineDotAny, index, answer, [&](unsigned short group_id) { push_null_object(obj, group_id, 0); }))
        return answer;
    OT_DATA_NODE* field = field_node(a, index);
    if (!field)
        return 0;
    if (ot_node_style(field) == OT_STYLE_CONST)
        ot_copy_const_data(s, a.class_group, field);
    const unsigned short type = field->type;
    if (!ot_node_is_array(field) && (type == OT_TYPE_DOUBLE || type == OT_TYPE_DEC || type == OT_TYPE_LONGLONG)) {
        const bool null = ot_node_is_null(field);
        memset(obj->inline_area, 0, sizeof obj->inline_area);
        if (const void* value = null ? nullptr : ot_node_ptr(field))
            memcpy(obj->inline_area, value, type == OT_TYPE_DEC ? sizeof(PSH_DEC) : 8);
        else if (type == OT_TYPE_DEC)
            push_zero<Decimal>(obj);
        obj->node = {0, static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0)), type};
        ot_node_set_ptr(&obj->node, obj->inline_area);
        obj->lvalue = 0;
        return 1;
    }
    obj->node = *field;
    obj->group_id = a.group_id;
    obj->lvalue = 0;
    ot_copy_stack_value(s, 1);
    return 1;
}

// A reference pack in the entry: the pack's type and group, its flags passed by reference.
void push_pack(OT_STACK_ENTRY* e, OT_REFPAK* pack)
{
    ot_node_set_ptr(&e->node, pack);
    e->node.flags = static_cast<unsigned short>((pack->flags & 0xFF3F) | OT_PASS_BYREF);
    e->node.type = pack->type;
    e->group_id = pack->group_id;
    e->lvalue = 1;
}

// The null object of a failed item access (pushed so that the stack keeps its shape).
void push_absent_object(obthis* s)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    e->node = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_NO_CLASS};
    e->group_id = OB_NO_GROUP;
    e->lvalue = 0;
}

}  // namespace

long QWAPI sm_dot(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return dot_plain(s);
}

long QWAPI sm_dot_double(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return dot_typed<Double>(s, kLineDotDouble);
}

long QWAPI sm_dot_longlong(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return dot_typed<Int64>(s, kLineDotLongLong);
}

long QWAPI sm_dot_dec(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return dot_typed<Decimal>(s, kLineDotDec);
}

long QWAPI sm_dot_any(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return dot_any(s);
}

long QWAPI sm_dot_lv(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* ref = ot_stack_pop(s);
    OT_STACK_ENTRY* obj = ot_stack_pop(s);
    Access a(s, ref, obj);
    const unsigned short mode = rt_operand(ins, 1);
    long index = 0, answer = 0;
    if (!begin(a, kLineDotLv, index, answer, [&](unsigned short group_id) {
            ot_stack_push(s);
            push_null_object(obj, group_id, 1);
        }))
        return answer;
    if (mode == 0)
        return 1;
    OT_REFPAK* pack = ot_build_field_refpak(s, a.group_id, a.object, static_cast<unsigned long>(index), 0,
                                            mode == 2 ? 1 : 0);
    if (!pack)
        return 0;
    push_pack(ot_stack_push(s), pack);
    return 1;
}

long QWAPI sm_dot_fld_update_index_rp(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* item = ot_stack_pop(s);
    OT_STACK_ENTRY* ref = ot_stack_pop(s);
    OT_STACK_ENTRY* obj = ot_stack_pop(s);
    const unsigned long item_index = ot_node_is_null(&item->node) ? 0xFFFFFFFFul : item->node.data;
    Access a(s, ref, obj);
    // Every failure leaves a null object in the result's place, so that the stack keeps its shape.
    if (!a.usable()) {
        const long answer = rt_error(s, kErrNullObject);
        push_absent_object(s);
        return answer;
    }
    if (item_index == 0xFFFFFFFFul) {
        const long answer = rt_error(s, kErrBounds);
        push_absent_object(s);
        return answer;
    }
    long index = 0, answer = 0;
    if (!begin(a, kLineDotItemRp, index, answer, [&](unsigned short) { push_absent_object(s); }))
        return answer;
    OT_DATA_NODE* field = field_node(a, index);
    auto* array = field && ot_node_is_array(field) ? static_cast<OB_NARRAY*>(ot_node_ptr(field)) : nullptr;
    if (!array || !ot_array_index(s, array, item_index))
        return 0;
    OT_REFPAK* pack = ot_build_field_item_refpak(s, 0, ob_narray_group_id(array), a.object,
                                                 static_cast<unsigned long>(index), item_index);
    if (!pack)
        return 0;
    push_pack(ot_stack_push(s), pack);
    return 1;
}
