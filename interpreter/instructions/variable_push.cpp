// Push instructions of variables: locals and arguments of the running routine, shared variables of
// the current group, globals through the group's global references, and by-reference arguments
// followed through their packs; each as its value (the node copied, designating the variable's own
// string or object), as a typed value (double, longlong and decimal copied into the entry's inline
// area), as an any value (the stack's own copy), as an lvalue (the node's address) or as a new
// reference pack. In mode 3 (saving a native library) the nodes come from the object manager's
// lookups of variables that may not be up to date. A variable that is not found ends the routine.
// Relies on the locals' lookup table of the running routine instance, the session group table's
// shared variables, the global references and mode-3 lookups of the types layer, and the packs of
// the operators.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <cstring>

using namespace qw::instructions;

namespace {

enum class Site { Local, Shared, LocalGlobal, SharedGlobal, Argument };
enum class Kind { Value, Double, Longlong, Decimal, Any, Lvalue, Pack };

constexpr unsigned short kNullApart = OT_FLAGS_APART | OT_FLAG_NULL;

// The argument's own local slot (its data word is the argument's reference pack).
OT_DATA_NODE* argument_slot(obthis* s, unsigned short index)
{
    return s->routine_inst ? entry_node(&s->routine_inst->locals, index) : nullptr;
}

// The variable's node and the group its entry names; null when it is not found.
OT_DATA_NODE* find(obthis* s, Site site, Kind kind, unsigned short index, unsigned short& group_id)
{
    if (s->mode == OB_MODE_SAVE_NATIVE) {
        OB_GROUP* group = s->current_group;
        OT_DATA_NODE* n;
        if (site == Site::Shared)
            n = ob_get_unupdated_shared_var(s, &group, index);
        else if (site == Site::SharedGlobal || (site == Site::LocalGlobal && kind == Kind::Value))
            n = ob_get_unupdated_global_var(s, &group, index);
        else
            n = ob_get_unupdated_routine_var(s, &group, index);
        group_id = rt_group_id(group);
        return n;
    }
    switch (site) {
    case Site::Local:
        group_id = kind == Kind::Pack ? rt_current_group_id(s) : routine_group_id(s);
        return s->routine_inst ? entry_node(&s->routine_inst->locals, index) : nullptr;
    case Site::Shared: {
        group_id = rt_current_group_id(s);
        OB_GROUP_ENTRY* e = group_id == OB_NO_GROUP ? nullptr : ob_group_entry(s, group_id);
        return e ? entry_node(e->shared_symbols, index) : nullptr;
    }
    case Site::LocalGlobal:
    case Site::SharedGlobal: {
        OB_GROUP* group = s->current_group;
        unsigned short i = index;
        OT_DATA_NODE* n = ob_global_indirect(s, &group, &i);
        group_id = rt_group_id(group);
        return n;
    }
    case Site::Argument:
    default: return ob_get_local_var_lv(s, &group_id, index);
    }
}

OT_STACK_ENTRY* push_node(obthis* s, const OT_DATA_NODE* n, unsigned short group_id)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    e->node = *n;
    e->group_id = group_id;
    e->lvalue = 0;
    return e;
}

// A double, longlong or decimal copied into the entry's inline area; a null one reads zero.
void push_typed(obthis* s, OT_DATA_NODE* n, unsigned short type)
{
    const size_t bytes = type == OT_TYPE_DEC ? sizeof(PSH_DEC) : 8;
    OT_STACK_ENTRY* e = ot_stack_push(s);
    const void* value = ot_node_is_null(n) ? nullptr : ot_get_valptr(s, n);
    if (value) {
        memcpy(e->inline_area, value, bytes);
        e->node.flags = OT_FLAGS_APART;
    } else {
        memset(e->inline_area, 0, sizeof e->inline_area);
        if (type == OT_TYPE_DEC)
            ZeroDecimal(reinterpret_cast<PSH_DEC*>(e->inline_area));
        e->node.flags = kNullApart;
    }
    ot_node_set_ptr(&e->node, e->inline_area);
    e->node.type = type;
    e->lvalue = 0;
}

void push_pack(obthis* s, OT_REFPAK* pack)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    ot_node_set_ptr(&e->node, pack);
    e->node.type = pack->type;
    e->node.flags = static_cast<unsigned short>((pack->flags & 0xFF3F) | 0x0080);
    e->group_id = pack->group_id;
    e->lvalue = 1;
}

template <Site site, Kind kind>
long push_variable(obthis* s, const unsigned short* ins)
{
    const unsigned short index = rt_operand(ins, 1);
    const bool saving = s->mode == OB_MODE_SAVE_NATIVE;
    if constexpr (site == Site::Argument && (kind == Kind::Lvalue || kind == Kind::Pack)) {
        // The argument's own slot and pack, not the variable behind them.
        if (!saving) {
            OT_DATA_NODE* slot = argument_slot(s, index);
            if (!slot)
                return 0;
            if constexpr (kind == Kind::Lvalue) {
                push_node(s, slot, rt_current_group_id(s));
            } else {
                auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(slot));
                if (!pack)
                    return 0;
                push_pack(s, pack);
            }
            return 1;
        }
    }
    // A local's plain push marks its copy borrowed as every plain push does: a built-in releases
    // its arguments, and a call's parameter or a return takes a value over.
    if constexpr (site == Site::Local && (kind == Kind::Value || kind == Kind::Lvalue)) {
        if (!saving)
            return push_local(locals_of(s), s->stack_top, index, kind == Kind::Lvalue);
    }
    unsigned short group_id = OB_NO_GROUP;
    OT_DATA_NODE* n = find(s, site, kind, index, group_id);
    if (!n)
        return 0;
    switch (kind) {
    case Kind::Value: ot_mark_borrowed_copy(&push_node(s, n, group_id)->node); break;
    case Kind::Double: push_typed(s, n, OT_TYPE_DOUBLE); break;
    case Kind::Longlong: push_typed(s, n, OT_TYPE_LONGLONG); break;
    case Kind::Decimal: push_typed(s, n, OT_TYPE_DEC); break;
    case Kind::Any:
        if (!ot_node_is_array(n) && ot_type_is_inline_held(n)) {
            push_typed(s, n, n->type);
        } else {
            push_node(s, n, group_id);
            ot_copy_stack_value(s, 1);
        }
        break;
    case Kind::Lvalue: {
        OT_STACK_ENTRY* e = push_node(s, n, group_id);
        ot_node_set_ptr(&e->node, n);
        e->lvalue = 1;
        break;
    }
    case Kind::Pack: {
        OT_REFPAK* pack = ot_build_simple_refpak(s, n, group_id);
        if (!pack)
            return 0;
        push_pack(s, pack);
        break;
    }
    }
    return 1;
}

}  // namespace

#define QW_PUSH(name, site, kind)                                                                      \
    long QWAPI name(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long) \
    {                                                                                                  \
        return push_variable<Site::site, Kind::kind>(s, ins);                                          \
    }
#define QW_PUSH_FAMILY(prefix, site)                           \
    QW_PUSH(sm_push_##prefix, site, Value)                     \
    QW_PUSH(sm_push_##prefix##_double, site, Double)           \
    QW_PUSH(sm_push_##prefix##_longlong, site, Longlong)       \
    QW_PUSH(sm_push_##prefix##_dec, site, Decimal)             \
    QW_PUSH(sm_push_##prefix##_any, site, Any)                 \
    QW_PUSH(sm_push_##prefix##_lv, site, Lvalue)               \
    QW_PUSH(sm_push_##prefix##_rp, site, Pack)

QW_PUSH_FAMILY(local_var, Local)
QW_PUSH_FAMILY(shared_var, Shared)
QW_PUSH_FAMILY(local_globref, LocalGlobal)
QW_PUSH_FAMILY(shared_globref, SharedGlobal)
QW_PUSH_FAMILY(local_argref, Argument)
