// A debug session of the development environment: its start and end, the breakpoint list with its
// stop records, the executable lines of a routine, and the translation of breakpoints to and from
// class and entry names. Relies on the class layer's vtables and routine records and the group
// table; a session that debugs a server component also tells the remote-debugging library.

#include <winerror.h>

#include "interpreter/interpreter.h"
#include "interpreter/engine/debug_internal.h"
#include "interpreter/engine/remote_debug.h"

namespace qw::engine {

namespace {

// Shared by the sessions of the process and changed only through the interlocked increment below,
// so two threads that make stops at once get different ids. It starts at zero, the value new_stop
// takes as the request for a fresh id.
volatile long g_next_stop_id;

// Frees the condition before the record that points to it. The list node that held the record is
// not touched, so a caller that keeps its list must unlink the node itself.
void free_stop(obthis* s, RT_STOP_RECORD* record)
{
    if (!record)
        return;
    if (record->condition)
        qwstg_fee(s->storage, record->condition);
    qwstg_fee(s->storage, record);
}

// Compares lines exactly, so the caller must pass a line already snapped as the stored one was.
// With OT_NO_CLASS in the high half the group half is ignored, and routine and line alone decide.
bool same_place(const RT_STOP_RECORD* b, unsigned long handle, unsigned short routine, long line)
{
    const unsigned short class_id = static_cast<unsigned short>(handle >> 16);
    if (static_cast<unsigned short>(b->class_handle >> 16) != class_id)
        return false;
    if (class_id != OT_NO_CLASS && (b->class_handle & 0xFFFF) != (handle & 0xFFFF))
        return false;
    return b->routine == routine && b->line == line;
}

}  // namespace

long next_stop_id() { return InterlockedIncrement(&g_next_stop_id); }

RT_STOP_RECORD* new_stop(obthis* s, unsigned long handle, unsigned short routine, long line, long id)
{
    // The record is cleared before use because free_stop tests the condition pointer, and a record
    // without a condition must hold null there.
    auto* record = static_cast<RT_STOP_RECORD*>(qwstg_alc(s->storage, sizeof(RT_STOP_RECORD), s->session_pool));
    if (!record)
        return nullptr;
    *record = {};
    record->class_handle = handle;
    record->routine = routine;
    record->line = line;
    record->id = id == 0 ? next_stop_id() : id;
    record->session = s;
    return record;
}

void release_stop(obthis* s, RT_STOP_RECORD* record) { free_stop(s, record); }

// Takes a vtable row, not a routine id: the row names the group, class and routine id that
// implement it, and the code block comes from there. Handle 0x00050002 means class 5 of group 2.
OB_PCODE_BLK* routine_block(obthis* s, unsigned long handle, unsigned short routine)
{
    // Group and class id go into locals because ob_get_class_entry takes both by address and may
    // change them.
    OB_GROUP* group = rt_group_by_id(s, static_cast<unsigned short>(handle & 0xFFFF));
    unsigned short class_id = static_cast<unsigned short>(handle >> 16);
    OB_CLASS_ENTRY* entry = group ? ob_get_class_entry(s, &group, &class_id) : nullptr;
    // The row number is checked against the class's row count before the vtable is indexed with
    // it.
    if (!entry || !entry->record || !entry->vtable || routine >= entry->record->vtable_rows)
        return nullptr;
    const unsigned short routine_id = entry->vtable[routine].routine;
    if (routine_id == OB_NO_INDEX)
        return nullptr;
    // An inherited row names the ancestor that implements it.
    OB_GROUP* owner_group = rt_group_by_id(s, entry->vtable[routine].group_id);
    unsigned short owner_id = entry->vtable[routine].class_id;
    OB_CLASS_ENTRY* owner = owner_group ? ob_get_class_entry(s, &owner_group, &owner_id) : nullptr;
    OB_ROUTINE_REC* record = ob_fetch_routine(owner ? owner : entry, routine_id, nullptr);
    return record ? record->pcode : nullptr;
}

}  // namespace qw::engine

using namespace qw::engine;

extern "C" {

// Lists left from an earlier start are kept with their breakpoints. Their mere existence matters:
// the engine takes its debug loop when either pointer is set, even if the list is empty.
long QWAPI rt_start_debug(obthis* s, const RT_DEBUG_CALLBACKS* callbacks, void* context)
{
    try {
        if (!s)
            return 0;
        if (!s->breakpoints)
            s->breakpoints = shlist_new(s->storage, s->session_pool);
        if (!s->watchpoints)
            s->watchpoints = shlist_new(s->storage, s->session_pool);
        s->debug_event_callback = callbacks ? reinterpret_cast<void*>(callbacks->event) : nullptr;
        s->debug_scope_callback = callbacks ? reinterpret_cast<void*>(callbacks->out_of_scope) : nullptr;
        s->debug_context = context;
        ob_begin_run(s);
        ob_set_mode(s, OB_MODE_DEBUG);
        s->debugger_started = 1;
        // A halt flag left set would make the engine answer the next run with
        // RT_EXEC_HALTED_ON_ENTRY.
        s->halt = 0;
        s->debug_line = RT_NO_LINE;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Answers 0 when neither list exists, so a second stop changes nothing. Both pointers must end
// null, or the engine would go on choosing its debug loop.
long QWAPI rt_stop_debug(obthis* s)
{
    try {
        if (!s || (!s->breakpoints && !s->watchpoints))
            return 0;
        if (shlist* list = s->breakpoints) {
            // Only the records are freed during the walk; the nodes it steps over stay until
            // shlist_delete.
            for (void* b = shlist_get_first(list); b; b = shlist_get_next(list))
                free_stop(s, static_cast<RT_STOP_RECORD*>(b));
            shlist_delete(list);
            s->breakpoints = nullptr;
        }
        // Asks for the first entry again on each turn, so it ends only because
        // rt_delete_watchpoint takes the entry off the list.
        while (s->watchpoints && shlist_get_first(s->watchpoints))
            rt_delete_watchpoint(s, static_cast<RT_WATCHPOINT*>(shlist_get_first(s->watchpoints)));
        if (s->watchpoints)
            shlist_delete(s->watchpoints);
        s->watchpoints = nullptr;
        s->step_mode = RT_STEP_RUN;
        s->debug_event_callback = nullptr;
        s->debug_scope_callback = nullptr;
        // A routine still running is told to end; the engine's loop looks at this flag after an
        // instruction.
        if (s->call_depth > 0 || s->top_frame)
            s->halt = 1;
        ob_set_mode(s, OB_MODE_DEBUG);
        s->debugger_started = 0;
        ob_end_run(s);
        return 1;
    } catch (...) {
        return 0;
    }
}

// Clears the hits counted in an earlier run; pass counts and conditions stay.
void QWAPI rt_InitBreakpointsForRun(obthis* s)
{
    if (!s || !s->breakpoints)
        return;
    for (void* b = shlist_get_first(s->breakpoints); b; b = shlist_get_next(s->breakpoints))
        static_cast<RT_STOP_RECORD*>(b)->hit_count = 0;
}

// Sets or clears one breakpoint. Setting does not look for a record already at the place, and
// clearing takes off the first match only.
long QWAPI rt_breakpoint(obthis* s, long set, unsigned long class_handle, unsigned short routine, long line,
                         long pass_count, const char* condition, long id)
{
    try {
        if (!s || !s->breakpoints)
            return 0;
        line = rt_executable_line(routine_block(s, class_handle, routine), line);
        shlist* list = s->breakpoints;
        if (set) {
            RT_STOP_RECORD* record = new_stop(s, class_handle, routine, line, id);
            if (!record)
                return 0;
            record->pass_count = pass_count;
            if (condition && *condition)
                record->condition = qwstg_strdup(s->storage, condition, s->session_pool);
            // The remote side is asked before the record enters the list; a refusal leaves the
            // list unchanged.
            if (s->remote_debugging && remote_breakpoint(s, record, true) != 0) {
                free_stop(s, record);
                return 0;
            }
            // From here the list owns the record; if the insertion fails it is freed at once.
            return shlist_insert(list, record) ? 1 : (free_stop(s, record), 0);
        }
        for (void* b = shlist_get_first(list); b; b = shlist_get_next(list)) {
            auto* record = static_cast<RT_STOP_RECORD*>(b);
            if (!same_place(record, class_handle, routine, line))
                continue;
            // If the remote side refuses the removal, the local breakpoint stays too.
            if (s->remote_debugging && remote_breakpoint(s, record, false) != 0)
                return 0;
            // Removes the entry the walk stands on, so it must come before any other move in this
            // list.
            shlist_remove(list);
            free_stop(s, record);
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

// Unlike rt_executable_line this does not snap: only a line with its own table entry counts.
long QWAPI rt_is_line_executable(obthis* s, unsigned long class_handle, unsigned short routine, long line)
{
    try {
        const OB_PCODE_BLK* block = s ? routine_block(s, class_handle, routine) : nullptr;
        if (!block || !block->lines)
            return 0;
        unsigned long low = 0, high = block->work_line_count;
        while (low < high) {
            const unsigned long middle = (low + high) / 2;
            if (block->lines[middle].line < line)
                low = middle + 1;
            else
                high = middle;
        }
        // The index test comes first, since a line past the last entry leaves low equal to the
        // count.
        return low < block->work_line_count && block->lines[low].line == line;
    } catch (...) {
        return 0;
    }
}

// Answers 0 for success and E_FAIL otherwise, unlike the 1 and 0 of the breakpoint calls. The
// output is written only once group and class are found; routine and line are copied unchecked and
// unsnapped.
long QWAPI rt_translateStringToBreak(obthis* s, const char* class_name, const char* entry, unsigned short routine,
                                     long line, long id, RT_STOP_RECORD* out)
{
    try {
        if (!s || !class_name || !entry || !out)
            return E_FAIL;
        const char* library = ob_find_lib_of_entry(s, entry);
        OB_GROUP* group = library ? ob_loader_find_group(s, library, entry, OB_LOCK_NONE, 0) : nullptr;
        const unsigned short class_id = group ? ob_type_reference(s, group, class_name) : OB_NO_CLASS;
        if (!group || class_id == OB_NO_CLASS)
            return E_FAIL;
        *out = {};
        // The class id is widened before the shift so that a high id cannot overflow a signed int.
        out->class_handle = group->id | (static_cast<unsigned long>(class_id) << 16);
        out->routine = routine;
        out->line = line;
        out->id = id;
        out->session = s;
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

// Each output pointer may be null to skip that part. The two names are handed out as pointers
// without a copy made here, so the caller must not free them.
long QWAPI rt_translateBreakToString(obthis* s, const RT_STOP_RECORD* stop, const char** class_name,
                                     const char** entry, unsigned short* routine, long* line, long* id)
{
    try {
        if (!s || !stop)
            return E_FAIL;
        if (class_name)
            *class_name = ob_class_name(s, stop->class_handle);
        if (entry) {
            // The entry name comes from the group half of the handle alone, and is null when the
            // group has no entry; the call still succeeds.
            const OB_GROUP_ENTRY* e = ob_group_entry(s, static_cast<unsigned short>(stop->class_handle & 0xFFFF));
            *entry = e ? e->entry_name : nullptr;
        }
        if (routine)
            *routine = stop->routine;
        if (line)
            *line = stop->line;
        if (id)
            *id = stop->id;
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

}  // extern "C"
