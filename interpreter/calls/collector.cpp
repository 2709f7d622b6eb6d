// The collector of a session: within its time limit and never inside itself, every instance of
// every loaded group is marked unused (an instance without any reference record that the session
// does not hold is destroyed at once), the roots are marked (the stacks, the current instance, the
// exceptions, the returned value, the current-instance stack), the groups still needed and their
// instances are marked, the instances left unmarked are destroyed and the groups left unmarked
// are removed; the value the last call returned is left as it was found.
// Relies on the runtime instances' operations, the group table with its instance lists and used
// marks, the session's value stack, routine stack and current-instance stack.
#include "interpreter/interpreter.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kTraceMarks = 110;
constexpr int kTraceCollection = 111;

const char* entry_label(const OB_GROUP_ENTRY* e) { return e && e->entry_name ? e->entry_name : ""; }

// The loaded group of an entry of the session group table, or null.
OB_GROUP* loaded_group(obthis* s, unsigned long id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, static_cast<unsigned short>(id));
    return e && e->slot ? e->slot->group : nullptr;
}

// Calls `visit` with every live instance of a group; the list is taken again after each call,
// since a visit may destroy the instance (which frees its position).
template <typename Visit>
void for_each_instance(obthis* s, OB_GROUP* group, Visit visit)
{
    const unsigned short id = group->id;
    for (long i = 0;; ++i) {
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e || e->live_instances == 0 || i >= e->instances.count)
            return;
        if (OB_RTINST* instance = ob_group_live_instance(s, id, i))
            visit(instance);
    }
}

void mark_lookup(obthis* s, OB_LOOKUP* lookup, bool declared_values_only)
{
    for (unsigned long i = 0; lookup && lookup->entries && i < lookup->used; ++i) {
        OB_LOOKUP_ENTRY& entry = lookup->entries[i];
        if (declared_values_only && (!(entry.flags & OT_FLAG_BUILT) || (entry.flags & OT_PASS_MASK) != 0))
            continue;
        ob_mark_value_references(s, reinterpret_cast<OT_DATA_NODE*>(&entry.data));
    }
}

// A group's main class (the class named as its entry) is autoinstantiated.
bool main_class_autoinstantiated(obthis* s, OB_GROUP* group, const OB_GROUP_ENTRY* e)
{
    if (!e || !e->entry_name)
        return false;
    char name[256];
    snprintf(name, sizeof name, "%s", e->entry_name);
    if (char* dot = strrchr(name, '.'))
        *dot = '\0';
    OB_GROUP* g = group;
    unsigned short id = ob_type_reference(s, group, name);
    OB_CLASS_ENTRY* entry = id != OB_NO_CLASS ? ob_get_class_entry(s, &g, &id) : nullptr;
    return entry && entry->slot && (entry->slot->flags & OB_SLOT_AUTOINSTANTIATE);
}

void mark_session_holds(obthis* s)
{
    // The running group and the application's group are in use whatever refers to them: removing
    // either would leave the session pointing at a freed group.
    if (s->current_group)
        ob_mark_group_used(s, s->current_group);
    if (OB_GROUP* application = rt_group_by_id(s, static_cast<unsigned short>(s->appl_class & 0xFFFF)))
        ob_mark_group_used(s, application);
    if (s->instance)
        s->instance->markUsed();
    if (s->pending_exception)
        s->pending_exception->markUsed();
    if (s->caught_exception)
        s->caught_exception->markUsed();
    if (s->returned_slot)
        ob_mark_value_references(s, &s->returned_slot->node);
}

// The value the last call returned, as a collection found it. At call depth 0 that call's record is
// the one above the current-instance stack's top, which a destructor the collection runs takes for
// its own call: the value is put back for the host that has yet to read it.
struct ReturnedValueKept {
    explicit ReturnedValueKept(obthis* session)
        : s(session), slot(session->returned_slot), value_returned(session->value_returned)
    {
        if (slot)
            kept = *slot;
    }
    ~ReturnedValueKept()
    {
        s->returned_slot = slot;
        s->value_returned = value_returned;
        if (slot)
            *slot = kept;
    }
    ReturnedValueKept(const ReturnedValueKept&) = delete;
    ReturnedValueKept& operator=(const ReturnedValueKept&) = delete;
    obthis* s;
    OT_RETURN_VAL* slot;
    long value_returned;
    OT_RETURN_VAL kept{};
};

// The trace file's records of one collection run: its entry before the marks, its exit after the
// sweep (or when the run fails), written only while a traced run records collections.
struct CollectionRecords {
    explicit CollectionRecords(obthis* session) : s(session) { write(1); }
    ~CollectionRecords() { write(2); }
    CollectionRecords(const CollectionRecords&) = delete;
    CollectionRecords& operator=(const CollectionRecords&) = delete;
    void write(long sub_kind) const
    {
        if (rt_trace_event_wanted(s, RT_TRACE_GARBAGE_COLLECT) && rt_hooks().trace_event)
            rt_hooks().trace_event(s, RT_ACTIVITY_GARBAGE_COLLECT, sub_kind, 0, 0, 0);
    }
    obthis* s;
};

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI ob_mark_group_instances_as_unused(obthis* s, OB_GROUP* group)
{
    if (!s || !group)
        return;
    ObTraceScope scope(s, kTraceMarks, "ob_mark_group_instances_as_unused");
    rt_trace(s, kTraceMarks, "For Group: %s\n", entry_label(ob_group_entry(s, group->id)));
    for_each_instance(s, group, [s](OB_RTINST* instance) {
        instance->clearUsed();
        // As when its last record goes: what the session still holds (the current instance, the
        // value in the return slot, an object value on the innermost level's stack) stays.
        if (instance->ref_count == 0 && !ob_session_holds_instance(s, instance)) {
            rt_trace(s, kTraceCollection, "Collecting unreferenced instance: %#08lX of class %s\n",
                     reinterpret_cast<unsigned long>(instance), ob_rtinst_class_name(instance));
            instance->destroy(1, 0);
        }
    });
}

void QWAPI ob_mark_used_group_instances(obthis* s, OB_GROUP* group)
{
    if (!s || !group)
        return;
    ObTraceScope scope(s, kTraceMarks, "ob_mark_used_group_instances");
    OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
    rt_trace(s, kTraceMarks, "For Group: %s\n", entry_label(e));
    for_each_instance(s, group, [s](OB_RTINST* instance) {
        rt_trace(s, kTraceMarks, "Checking object for external references: %#08lX of class %s\n",
                 reinterpret_cast<unsigned long>(instance), ob_rtinst_class_name(instance));
        if (!instance->isUsed())
            instance->markIfReferenced();
    });
    rt_trace(s, kTraceMarks, "Marking shared variables\n");
    if ((e = ob_group_entry(s, group->id)) && e->shared_symbols)
        mark_lookup(s, e->shared_symbols->lookup, false);
}

void QWAPI ob_sweep_unused_group_instances(obthis* s, OB_GROUP* group)
{
    if (!s || !group)
        return;
    ObTraceScope scope(s, kTraceMarks, "ob_sweep_unused_group_instances");
    for_each_instance(s, group, [s](OB_RTINST* instance) {
        if (instance->isUsed())
            return;
        rt_trace(s, kTraceCollection, "Collecting unused instance: %#08lX of class %s\n",
                 reinterpret_cast<unsigned long>(instance), ob_rtinst_class_name(instance));
        instance->destroy(1, 0);
    });
}

void QWAPI ob_sweep_allgroup_instances(obthis* s)
{
    if (!s)
        return;
    ObTraceScope scope(s, kTraceMarks, "ob_sweep_allgroup_instances");
    for (unsigned long id = 0; id < s->group_count; ++id)
        if (OB_GROUP* group = loaded_group(s, id))
            ob_sweep_unused_group_instances(s, group);
}

void QWAPI ob_mark_object_references_in_stacks(obthis* s)
{
    if (!s)
        return;
    ObTraceScope scope(s, kTraceMarks, "ob_mark_object_references_in_stacks");
    ob_mark_references_in_rtinst_stack(s);
    if (s->returned_slot)
        ob_mark_value_references(s, &s->returned_slot->node);
    if (s->stack_base && s->stack_top) {
        OT_STACK_ENTRY* e = s->stack_base;
        if (s->level_count > 0)
            e += s->levels[s->level_count - 1].stack_index;
        for (; e < s->stack_top; ++e) {
            OT_DATA_NODE* n = &e->node;
            const bool variable = e->lvalue == 1 && !ot_node_is_byref(n) &&
                                  (ot_node_is_array(n) || (ot_type_is_class(n->type) &&
                                                           ot_node_style(n) == OT_STYLE_APART));
            if (!variable)
                ob_mark_value_references(s, n);
            else if (n->data)
                ob_mark_value_references(s, static_cast<OT_DATA_NODE*>(ot_node_ptr(n)));
        }
    }
    for (shlist_node* n = s->routine_stack ? s->routine_stack->first : nullptr; n; n = n->next) {
        auto* frame = static_cast<OB_ROUTINE_FRAME*>(n->data);
        if (frame && frame->routine)
            mark_lookup(s, frame->routine->locals.lookup, true);
    }
}

void QWAPI ob_mark_function_groups_in_routine_stack(obthis* s, OB_GROUP* group)
{
    if (!s || !group)
        return;
    for (shlist_node* n = s->routine_stack ? s->routine_stack->first : nullptr; n; n = n->next) {
        auto* frame = static_cast<OB_ROUTINE_FRAME*>(n->data);
        if (frame && rt_group_by_id(s, frame->group_id) == group) {
            ob_mark_group_used(s, group);
            return;
        }
    }
}

void QWAPI ob_run_garbage_collection(obthis* s, long forced)
{
    try {
        if (!s)
            return;
        const unsigned long now = GetTickCount();
        if (!forced && now - s->gc_last_time < s->gc_time_limit)
            return;
        s->gc_last_time = now;
        // Destructor scripts that end at depth 0 come back here: one collection at a time.
        if (s->gc_collecting)
            return;
        s->gc_collecting = 1;
        ObTraceScope scope(s, kTraceMarks, "ob_run_garbage_collection");
        ReturnedValueKept returned(s);
        CollectionRecords records(s);

        for (unsigned long id = 0; id < s->group_count; ++id)
            if (OB_GROUP* group = loaded_group(s, id))
                ob_mark_group_instances_as_unused(s, group);
        ob_clear_group_used_marks(s);

        if (s->call_depth != 0)
            ob_mark_object_references_in_stacks(s);
        mark_session_holds(s);
        ob_mark_references_in_rtinst_stack(s);
        if (const auto row = rt_hooks().ext_mark_references)
            row(s);

        for (unsigned long id = 0; id < s->group_count; ++id) {
            OB_GROUP* group = loaded_group(s, id);
            OB_GROUP_ENTRY* e = group ? ob_group_entry(s, static_cast<unsigned short>(id)) : nullptr;
            if (!e)
                continue;
            const char* dot = e->entry_name ? strrchr(e->entry_name, '.') : nullptr;
            if (dot && (dot[1] == 'f' || dot[1] == 'F'))
                ob_mark_function_groups_in_routine_stack(s, group);
            const OB_LOOKUP* shared = e->shared_symbols ? e->shared_symbols->lookup : nullptr;
            if (!e->shared_symbols || e->lock_state != OB_LOCK_NONE || (shared && shared->used != 0) ||
                main_class_autoinstantiated(s, group, e))
                ob_mark_group_used(s, group);
            ob_mark_used_group_instances(s, group);
        }
        ob_sweep_allgroup_instances(s);
        ob_remove_unused_groups(s);
        s->gc_collecting = 0;
    } catch (...) {
        if (s)
            s->gc_collecting = 0;
    }
}

QW_EXTERN_C_END
