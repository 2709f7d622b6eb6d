// The session's current-instance stack: one record per nested invocation, holding the instance
// that was current, the return-value slot of the call and the caller's argument list.
// Records are allocated one by one in the session sub-pool and kept in the session's list for
// reuse; the list's current node is the top of the stack. Records never move, so a slot address
// handed out stays valid while its call runs, and the slot of the record popped last stays
// readable until the next push.
// Relies on the session record, the foundation's lists and the interpreter's return slot.
#include "interpreter/calls/instance_switch.h"

#include <cstring>

namespace {

using qw::calls::rtinst_record;

// The record above the top, reused or newly made; it becomes the top.
OB_RTINST_FRAME* push_record(obthis* s)
{
    // The list is made at the session's first push (a call of its own there, not at every push).
    if (!s->instance_stack) [[unlikely]] {
        ob_init_obinst_ref_list(s);
        if (!s->instance_stack)
            return nullptr;
    }
    shlist* list = s->instance_stack;
    shlist_node* above = list->current ? list->current->next : list->first;
    if (above) {
        list->current = above;
        return rtinst_record(above);
    }
    auto* f = static_cast<OB_RTINST_FRAME*>(qwstg_alc(s->storage, sizeof(OB_RTINST_FRAME), s->session_pool));
    if (!f)
        return nullptr;
    if (!shlist_insert(list, f)) {  // appends and makes the new node current
        qwstg_fee(s->storage, f);
        return nullptr;
    }
    return f;
}

}  // namespace

unsigned long ob_rtinst_stack_depth(const obthis* s)
{
    if (!s || !s->instance_stack)
        return 0;
    unsigned long depth = 0;
    for (const shlist_node* n = s->instance_stack->current; n; n = n->prev)
        ++depth;
    return depth;
}

shlist_node* ob_rtinst_stack_lower(obthis* s)
{
    shlist* list = s ? s->instance_stack : nullptr;
    shlist_node* top = list ? list->current : nullptr;
    if (!s)
        return nullptr;
    s->instance = top ? rtinst_record(top)->previous : nullptr;
    if (top)
        list->current = top->prev;
    return top;
}

void ob_rtinst_stack_raise(obthis* s, shlist_node* top)
{
    if (s && s->instance_stack && top)
        s->instance_stack->current = top;
}

extern "C" {

OT_RETURN_VAL* QWAPI ob_set_curr_rtinst_and_return(obthis* s, OB_RTINST* instance)
{
    if (!s)
        return nullptr;
    OB_RTINST_FRAME* f = push_record(s);
    return f ? qw::calls::enter_rtinst_record(s, f, instance) : nullptr;
}

void QWAPI ob_unset_curr_rtinst_and_return(obthis* s)
{
    if (s)
        qw::calls::leave_rtinst(s);
}

}  // extern "C"

namespace {

// A node whose storage style keeps its value inline or as a pool index holds no object, even when
// its number happens to equal an object's address; a by-reference node points at another node.
bool node_holds(const OT_DATA_NODE* n, const OB_RTINST* instance)
{
    switch (ot_node_style(n)) {
    case OT_STYLE_INLINE16_INIT:
    case OT_STYLE_INLINE16:
    case OT_STYLE_REAL:
    case OT_STYLE_CONST:
    case OT_STYLE_INLINE16_INIT5:
    case OT_STYLE_INLINE32:
        return false;
    default:
        return !ot_node_is_byref(n) && ot_node_ptr(n) == instance;
    }
}

// Calls visit(previous instance word or null, result slot node or null, saved nodes, count) for the
// records in use (the list's first node up to its current node), then for the returned slot,
// which stays readable until the next push, then for the running call's own arguments. Records
// above the top are free: their saved argument lists may be gone.
template <typename Visit>
bool for_each_hold(obthis* s, Visit visit)
{
    if (visit(nullptr, nullptr, s->args.args, s->arg_count))
        return true;
    if (s->returned_slot && visit(nullptr, &s->returned_slot->node, nullptr, 0))
        return true;
    shlist* list = s->instance_stack;
    if (!list || !list->current)
        return false;
    for (shlist_node* n = list->first; n; n = n->next) {
        OB_RTINST_FRAME* f = rtinst_record(n);
        if (visit(&f->previous, &f->slot.node, f->args.args, f->arg_count))
            return true;
        if (n == list->current)
            break;
    }
    return false;
}

}  // namespace

extern "C" void QWAPI ob_init_obinst_ref_list(obthis* s)
{
    if (s && !s->instance_stack)
        s->instance_stack = shlist_new(s->storage, s->session_pool);
}

extern "C" void QWAPI ob_clear_obinst_refs(obthis* s, OB_RTINST* instance)
{
    if (!s || !instance)
        return;
    const auto clear = [instance](OT_DATA_NODE* n) {
        if (node_holds(n, instance)) {
            n->data = 0;
            n->flags |= OT_FLAG_NULL;
        }
    };
    if (s->instance == instance)
        s->instance = nullptr;
    if (s->last_dot_object == instance)
        s->last_dot_object = nullptr;
    for_each_hold(s, [&](OB_RTINST** previous, OT_DATA_NODE* slot, OT_DATA_NODE* args, unsigned long count) {
        if (previous && *previous == instance)
            *previous = nullptr;
        if (slot)
            clear(slot);
        for (unsigned long i = 0; args && i < count; ++i)
            clear(&args[i]);  // a node of type 0 too: it must not keep a dangling address
        return false;
    });
}

extern "C" long QWAPI ob_obinst_is_referenced(obthis* s, OB_RTINST* instance)
{
    if (!s || !instance)
        return 0;
    if (s->instance == instance)
        return 1;
    const bool held =
        for_each_hold(s, [&](OB_RTINST** previous, OT_DATA_NODE* slot, OT_DATA_NODE* args, unsigned long count) {
            if ((previous && *previous == instance) || (slot && node_holds(slot, instance)))
                return true;
            for (unsigned long i = 0; args && i < count; ++i)
                if (args[i].type != 0 && node_holds(&args[i], instance))
                    return true;
            return false;
        });
    return held ? 1 : 0;
}

extern "C" void QWAPI ob_mark_references_in_rtinst_stack(obthis* s)
{
    if (!s)
        return;
    ObTraceScope scope(s, 110, "ob_mark_references_in_rtinst_stack");
    if (s->instance)
        s->instance->markUsed();
    if (!s->instance_stack)
        return;
    // Every pushed record up to the top (records above it are kept for reuse only).
    for (shlist_node* n = s->instance_stack->first; n && s->instance_stack->current; n = n->next) {
        OB_RTINST_FRAME* f = rtinst_record(n);
        if (f->previous)
            f->previous->markUsed();
        ob_mark_value_references(s, &f->slot.node);
        for (unsigned long i = 0; f->args.args && i < f->arg_count; ++i)
            if (f->args.args[i].type != 0)
                ob_mark_value_references(s, &f->args.args[i]);
        if (n == s->instance_stack->current)
            break;
    }
}
