/* Inside the interpreter: the current-instance switch of a call, inline for the call road. A
 * record of the current-instance stack holds the call's return-value slot and what the caller had
 * current; the push reuses the record above the top, which every call after the first at its
 * depth finds there, and leaves the making of a new one to ob_set_curr_rtinst_and_return. */
#ifndef QW_INTERPRETER_CALLS_INSTANCE_SWITCH_H
#define QW_INTERPRETER_CALLS_INSTANCE_SWITCH_H

#include "interpreter/interpreter.h"

#include <cstring>

struct OB_RTINST_FRAME {
    OT_RETURN_VAL slot;       // first, so the slot's address is the record's
    OB_RTINST* previous;      // the instance that was current before the call
    OT_ARGLIST args;          // the caller's argument list
    unsigned long arg_count;
    long args_counted;
};

namespace qw::calls {

constexpr unsigned short kNullAnyFlags = OT_FLAGS_INLINE32 | OT_FLAG_NULL;  // 0x1D01

inline OB_RTINST_FRAME* rtinst_record(const shlist_node* n)
{
    return n ? static_cast<OB_RTINST_FRAME*>(n->data) : nullptr;
}

/* The record made the top's for a call of the instance: a fresh slot holding a null any, the
 * caller's instance and arguments kept. Every field written, where a memset of the record first
 * was a string store of 13 words that took longer than the rest of the call's bookkeeping. */
[[gnu::always_inline]] inline OT_RETURN_VAL* enter_rtinst_record(obthis* s, OB_RTINST_FRAME* f, OB_RTINST* instance)
{
    f->slot.node = {0, kNullAnyFlags, OT_TYPE_ANY};
    memset(f->slot.buffer, 0, sizeof f->slot.buffer);
    f->slot.group_id = OB_NO_GROUP;
    f->slot.reserved = 0;
    f->previous = s->instance;
    f->args = s->args;
    f->arg_count = s->arg_count;
    f->args_counted = s->args_counted;
    memset(&s->args, 0, sizeof s->args);
    s->arg_count = 0;
    s->args_counted = 0;
    s->returned_slot = nullptr;
    s->instance = instance;
    s->return_slot = &f->slot;
    return &f->slot;
}

/* The node of the record above the top, which the next push reuses; null when there is none yet. */
[[gnu::always_inline]] inline shlist_node* node_above(const obthis* s)
{
    const shlist* list = s->instance_stack;
    return list ? (list->current ? list->current->next : list->first) : nullptr;
}

/* ob_set_curr_rtinst_and_return, with the node above the top as node_above found it (a caller may
 * look it up early, while nothing pushes or pops meanwhile). */
[[gnu::always_inline]] inline OT_RETURN_VAL* enter_rtinst(obthis* s, OB_RTINST* instance, shlist_node* above)
{
    if (!above)
        return ob_set_curr_rtinst_and_return(s, instance);
    s->instance_stack->current = above;
    return enter_rtinst_record(s, rtinst_record(above), instance);
}

/* ob_set_curr_rtinst_and_return. */
[[gnu::always_inline]] inline OT_RETURN_VAL* enter_rtinst(obthis* s, OB_RTINST* instance)
{
    return enter_rtinst(s, instance, node_above(s));
}

/* ob_unset_curr_rtinst_and_return. */
[[gnu::always_inline]] inline void leave_rtinst(obthis* s)
{
    s->returned_slot = s->return_slot;
    shlist* list = s->instance_stack;
    OB_RTINST_FRAME* top = list ? rtinst_record(list->current) : nullptr;
    if (!top) {
        s->instance = nullptr;
        s->return_slot = nullptr;
        memset(&s->args, 0, sizeof s->args);
        s->arg_count = 0;
        s->args_counted = 0;
        return;
    }
    s->instance = top->previous;
    s->args = top->args;
    s->arg_count = top->arg_count;
    s->args_counted = top->args_counted;
    list->current = list->current->prev;
    OB_RTINST_FRAME* below = rtinst_record(list->current);
    s->return_slot = below ? &below->slot : nullptr;
}

}  // namespace qw::calls

#endif
