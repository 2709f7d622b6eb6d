// The try and gosub stacks of a session and the exception dispatch the engine runs after an
// instruction that left an exception pending. A record belongs to the routine activation whose
// call depth equals its level; the operations that look for the current record consider only
// the top record, and only when its level is the current call depth.
// Relies on the session's try and gosub lists (shlist, created at their first push), its call
// depth, program counter, value stack and exception fields, and the trace channel.
#include "interpreter/interpreter.h"

namespace {

constexpr int kTraceStacks = 20;
constexpr int kTraceRoutines = 30;

// The top record of a list when it belongs to the current call depth.
template <class Record>
Record* current(const obthis* s, shlist* list)
{
    if (!list || !list->last)
        return nullptr;
    auto* r = static_cast<Record*>(list->last->data);
    return r && r->level == s->call_depth ? r : nullptr;
}

// Removes the top record of a list and frees it; answers the new top (null for none).
template <class Record>
Record* pop_top(obthis* s, shlist* list)
{
    if (!list || !list->last)
        return nullptr;
    shlist_get_last(list);
    if (void* data = shlist_remove(list))
        qwstg_fee(s->storage, data);
    return list->last ? static_cast<Record*>(list->last->data) : nullptr;
}

shlist* list_of(obthis* s, shlist*& list)
{
    if (!list)
        list = shlist_new(s->storage, nullptr);
    return list;
}

}  // namespace

extern "C" {

long QWAPI ob_push_exception(obthis* s, unsigned long catch_location, unsigned long finally_location)
{
    if (!s)
        return 0;
    rt_trace(s, kTraceStacks, "Entering ob_push_exception\n");
    auto* r = static_cast<OB_TRY_RECORD*>(qwstg_alc(s->storage, sizeof(OB_TRY_RECORD), nullptr));
    if (!r || !shlist_insert(list_of(s, s->try_stack), r)) {
        if (r)
            qwstg_fee(s->storage, r);
        return 0;
    }
    *r = {catch_location, finally_location, s->call_depth, ot_stack_depth(s), RT_TRY_IN_TRY};
    rt_trace(s, kTraceStacks, "Pushing catchLoc = %x, finallyLoc = %x, routine_level = %d\n",
             static_cast<unsigned>(catch_location), static_cast<unsigned>(finally_location),
             static_cast<int>(s->call_depth));
    rt_trace(s, kTraceStacks, "Leaving ob_push_exception\n");
    return 1;
}

OB_TRY_RECORD* QWAPI ob_pop_exception(obthis* s)
{
    if (!s || !s->try_stack || !s->try_stack->last)
        return nullptr;
    rt_trace(s, kTraceStacks, "Entering ob_pop_exception\n");
    const auto* top = static_cast<const OB_TRY_RECORD*>(s->try_stack->last->data);
    rt_trace(s, kTraceStacks, "Popping catchLoc = %x, finallyLoc = %04x, routine_level = %d\n",
             static_cast<unsigned>(top->catch_location), static_cast<unsigned>(top->finally_location),
             static_cast<int>(top->level));
    OB_TRY_RECORD* next = pop_top<OB_TRY_RECORD>(s, s->try_stack);
    // A caught exception that no clause consumed travels on.
    if (s->caught_exception) {
        ob_set_pending_exception(s, s->caught_exception);
        ob_set_caught_exception(s, nullptr);
    }
    rt_trace(s, kTraceStacks, "Leaving ob_pop_exception\n");
    return next;
}

long QWAPI ob_push_gosub(obthis* s, unsigned long return_location)
{
    if (!s)
        return 0;
    rt_trace(s, kTraceStacks, "Entering ob_push_gosub\n");
    auto* r = static_cast<OB_GOSUB_RECORD*>(qwstg_alc(s->storage, sizeof(OB_GOSUB_RECORD), nullptr));
    if (!r || !shlist_insert(list_of(s, s->gosub_stack), r)) {
        if (r)
            qwstg_fee(s->storage, r);
        return 0;
    }
    *r = {return_location, s->call_depth};
    rt_trace(s, kTraceStacks, "Pushing returnLoc = %x, routine_level = %d\n", static_cast<unsigned>(return_location),
             static_cast<int>(s->call_depth));
    rt_trace(s, kTraceStacks, "Leaving ob_push_gosub\n");
    return 1;
}

OB_GOSUB_RECORD* QWAPI ob_pop_gosub(obthis* s)
{
    if (!s || !s->gosub_stack || !s->gosub_stack->last)
        return nullptr;
    rt_trace(s, kTraceStacks, "Entering ob_pop_gosub\n");
    const auto* top = static_cast<const OB_GOSUB_RECORD*>(s->gosub_stack->last->data);
    rt_trace(s, kTraceStacks, "Popping gosub stack returnLoc = %x, routine_level = %d\n",
             static_cast<unsigned>(top->return_location), static_cast<int>(top->level));
    OB_GOSUB_RECORD* next = pop_top<OB_GOSUB_RECORD>(s, s->gosub_stack);
    rt_trace(s, kTraceStacks, "Leaving ob_pop_gosub\n");
    return next;
}

}  // extern "C"

OB_TRY_RECORD* rt_current_try(obthis* s) { return current<OB_TRY_RECORD>(s, s->try_stack); }

OB_GOSUB_RECORD* rt_current_gosub(obthis* s) { return current<OB_GOSUB_RECORD>(s, s->gosub_stack); }

void rt_pop_level_records(obthis* s)
{
    while (current<OB_TRY_RECORD>(s, s->try_stack))
        pop_top<OB_TRY_RECORD>(s, s->try_stack);
    while (current<OB_GOSUB_RECORD>(s, s->gosub_stack))
        pop_top<OB_GOSUB_RECORD>(s, s->gosub_stack);
}

long rt_exception_dispatch(obthis* s)
{
    OB_TRY_RECORD* r = rt_current_try(s);
    if (!r) {
        // No try block of this routine: it returns a null any and the exception stays pending.
        OB_RTINST* current_instance = s->instance;
        s->instance = nullptr;
        ot_set_null_return_val(s, OT_TYPE_ANY);
        s->instance = current_instance;
        return 0;
    }
    ob_set_caught_exception(s, s->pending_exception);
    ob_set_pending_exception(s, nullptr);
    switch (r->state) {
    case RT_TRY_IN_TRY:
        r->state = RT_TRY_IN_CATCH;
        if (r->depth < ot_stack_depth(s))
            s->stack_top = s->stack_base + r->depth;
        s->pc = r->catch_location;
        rt_trace(s, kTraceRoutines, "Jumping to Catch block.\n");
        break;
    case RT_TRY_IN_CATCH:
        r->state = RT_TRY_IN_FINALLY;
        s->pc = r->finally_location;
        rt_trace(s, kTraceRoutines, "Jumping to Finally block.\n");
        break;
    case RT_TRY_IN_FINALLY:
        r->state = RT_TRY_DONE;
        break;
    default:
        break;
    }
    return 1;
}
