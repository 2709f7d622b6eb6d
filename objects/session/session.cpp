// The session context's life cycle: making a root or child session, its teardown and restart,
// modes and the runtime switch, run state, the root lock and the call-frame bracket.
// Relies on the foundation (storage contexts, lists, growable blocks, task slots, trace) and on
// the hooks that the layers above install for the steps they own.
#include "objects/session/session.h"
#include "objects/groups/group_records.h"

#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Constant initialisation makes the table usable before any dynamic initialiser runs, so another
// module may install its hooks during start-up.
constinit qw::foundation::HookTable<OB_SESSION_HOOKS> g_table;
// Every hook called through this reference is tested for null first, so a step whose layer
// installed nothing is simply skipped.
constinit const OB_SESSION_HOOKS& g_hooks = g_table.rows();

constexpr unsigned long kLevelStep = 8;

// The exceptions' records go with their fields (the instances' layer owns the records).
void release_exceptions(obthis* s)
{
    // The hook runs while both fields still point at their records. They are cleared even without
    // a hook, so a later release, such as terminate after restart, does not meet the same records
    // again.
    if (g_hooks.release_exceptions)
        g_hooks.release_exceptions(s);
    s->pending_exception = nullptr;
    s->caught_exception = nullptr;
}

// Every record that the session keeps for its library list lives in its session sub-pool.
LibraryListEntry* new_library_record(obthis* s, long kind, const char* name)
{
    auto* rec = static_cast<LibraryListEntry*>(
        qwstg_alc(s->storage, sizeof(LibraryListEntry), s->session_pool));
    if (!rec)
        return nullptr;
    memset(rec, 0, sizeof *rec);
    rec->kind = kind;
    rec->name = qwstg_strdup(s->storage, name, s->session_pool);
    rec->group_ids = shlist_new(s->storage, s->session_pool);
    // The insert comes last, so the list never holds a record without a name or id list. A
    // half-made record is not freed here: it lies in the session sub-pool, and both callers answer
    // a failure by freeing the whole session.
    if (!rec->name || !rec->group_ids || !shlist_insert(s->liblist, rec))
        return nullptr;
    return rec;
}

// Frees what make_session made, in reverse; safe on a partly made record.
void free_session_record(obthis* s)
{
    qwstg_context* storage = s->storage;
    // Normal teardown has already shut the queue down and cleared the field, so this serves
    // sessions whose initialisation failed after the queue was made.
    if (s->request_queue && g_hooks.request_queue_shutdown)
        g_hooks.request_queue_shutdown(s);
    // The lock's memory belongs to the session sub-pool, so it must be deleted before the pools
    // are freed below.
    if (s->root_lock)
        DeleteCriticalSection(s->root_lock);
    // Spare frames come from the C heap, not from a sub-pool, so no pool release would catch them.
    // The first word of each links to the next and has to be read before the frame is freed.
    while (auto** spare = static_cast<void**>(s->spare_frames)) {
        s->spare_frames = spare[0];
        free(spare);
    }
    // The lvalue sub-pool also serves as the string pool, the temporary one as the result
    // pool: each is freed once.
    qwstg_subpool* pools[] = {s->statement_pool, s->lvalue_pool, s->temp_pool, s->session_pool};
    for (qwstg_subpool* pool : pools)
        if (pool)
            qwstg_free_pool(storage, pool);
    s->self = nullptr;
    // The record was allocated outside the four sub-pools, so it survives their release and is
    // freed by itself at the end.
    qwstg_fee(storage, s);
}

// The record with its sub-pools, default values and library list; no hooks run here.
obthis* make_session(sh_dbg_channel* trace, qwstg_context* storage)
{
    auto* s = static_cast<obthis*>(qwstg_alc(storage, sizeof(obthis), nullptr));
    if (!s)
        return nullptr;
    // Zeroing comes before anything that can fail: free_session_record tells from the null fields
    // which parts were never made.
    memset(s, 0, sizeof *s);
    s->self = s;
    s->link = s;
    s->storage = storage;
    s->trace = trace;
    s->trace_dev = QWDevDbgTraceActive();

    s->session_pool = qwstg_new_pool(storage);
    s->temp_pool = qwstg_new_pool(storage);
    s->lvalue_pool = qwstg_new_pool(storage);
    s->statement_pool = qwstg_new_pool(storage);
    if (!s->session_pool || !s->temp_pool || !s->lvalue_pool || !s->statement_pool) {
        free_session_record(s);
        return nullptr;
    }
    qwstg_set_pool_name(storage, s->lvalue_pool, OB_LVALUE_POOL_NAME);
    s->result_pool = s->temp_pool;
    s->string_pool = s->lvalue_pool;

    // From here on come the defaults that differ from the zeros set above.
    s->pcode_switch = 1;
    s->ancestor_check = 1;
    s->current_group_id = OB_NO_GROUP;
    s->last_group_id = OB_NO_GROUP;
    s->system_group_id = OB_NO_GROUP;
    // The class number sits in the high 16 bits; the low word starts as 0.
    s->appl_class = static_cast<unsigned long>(OB_NO_CLASS) << 16;
    s->group_step = OB_GROUP_TABLE_STEP;
    s->owner_thread = OB_NO_OWNER_THREAD;
    s->gc_time_limit = OB_GC_TIME_LIMIT_MS;

    // The library list has to exist before new_library_record is called, since that function
    // inserts into it without a check.
    s->liblist = shlist_new(storage, s->session_pool);
    s->module_groups = sh_new_grwblk(storage, OB_MODULE_GROUPS_STEP, sizeof(unsigned short),
                                     s->session_pool);
    if (!s->liblist || !s->module_groups) {
        free_session_record(s);
        return nullptr;
    }
    return s;
}

// The init steps that other layers own, in the order of the life cycle.
bool run_init_hooks(obthis* s, bool root)
{
    // A missing hook counts as success. On failure nothing is undone here; the caller passes the
    // session to free_session_record, which handles the queue and the lock.
    if (g_hooks.request_queue_create && !g_hooks.request_queue_create(s))
        return false;
    // Only a root gets a lock. Children leave root_lock null and reach the root's lock through
    // ob_root_session.
    if (root) {
        s->root_lock = static_cast<CRITICAL_SECTION*>(
            qwstg_alc(s->storage, sizeof(CRITICAL_SECTION), s->session_pool));
        if (!s->root_lock)
            return false;
        InitializeCriticalSection(s->root_lock);
    }
    if (g_hooks.group_init && !g_hooks.group_init(s))
        return false;
    return true;
}

// Calls f(id, entry) for every named entry of the session group table. The walk goes by id, so
// it stays valid when a hook called from f grows (and moves) the table; f must not read `entry`
// after such a hook.
template <class F>
void each_entry(obthis* s, F f)
{
    // Count and table pointer are read again on each pass, so entries appended by a hook during
    // the walk are visited too, and a table released midway ends it.
    for (unsigned long id = 0; id < s->group_count && s->group_table; ++id)
        if (s->group_table[id].entry_name)
            f(static_cast<unsigned short>(id), s->group_table[id]);
}

bool is_loaded_entry(const OB_GROUP_ENTRY& e) { return e.entry_name && e.slot; }
bool is_locked_entry(const OB_GROUP_ENTRY& e)
{
    return e.lock_state == OB_LOCK_READ || e.lock_state == OB_LOCK_WRITE;
}

// Removes every node; the data are 32-bit cells, not blocks.
void empty_list(shlist* list)
{
    // Only the nodes go; the list itself stays usable, which is why ob_mgr_restart can keep the
    // group_stack pointer.
    if (!list)
        return;
    while (list->count > 0) {
        shlist_get_first(list);
        shlist_remove(list);
    }
}

}  // namespace

void ob_install_session_hooks(const OB_SESSION_HOOKS& hooks) { g_table.install(hooks); }

const OB_SESSION_HOOKS& ob_session_hooks() { return g_table.rows(); }

OB_SESSION_HOOKS ob_exchange_session_hooks(const OB_SESSION_HOOKS& hooks) { return g_table.exchange(hooks); }

const char* ob_missing_session_hook() { return g_table.missing_required(); }

void ObTraceScope::enter() { sh_dbg_enter(channel_, level_, name_); }

void ObTraceScope::leave() { sh_dbg_leave(channel_, level_, name_); }

bool ob_names_equal(const char* a, const char* b)
{
    // A null name equals nothing, not even another null.
    if (!a || !b)
        return false;
    // On double-byte systems a trail byte can have the value of an ASCII letter, so case folding
    // must go character by character. In both branches "Foo" matches "FOO".
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a),
                        reinterpret_cast<const unsigned char*>(b)) == 0;
    return lstrcmpiA(a, b) == 0;
}

obthis* QWAPI ob_mgr_init(sh_dbg_channel* trace, qwstg_context* storage)
{
    try {
        if (!storage)
            return nullptr;
        obthis* s = make_session(trace, storage);
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_mgr_init");
        // The runtime library record comes first, and if it fails no hook runs. `parent` and
        // `root` stay null, which marks this session as a root.
        if (!new_library_record(s, OB_LIB_RUNTIME, OB_RUNTIME_LIBRARY) ||
            !run_init_hooks(s, true)) {
            free_session_record(s);
            return nullptr;
        }
        // The thread is bound only after every step has succeeded, so a failed start does not
        // leave it pointing at a freed record.
        rt_add_task(s);
        return s;
    } catch (...) {
        return nullptr;
    }
}

obthis* QWAPI ob_mgr_init_child(obthis* parent, qwstg_context* storage)
{
    try {
        // A record's `self` must hold its own address; a pointer to something else is turned away
        // before any of its fields are copied.
        if (!storage || !parent || parent->self != parent)
            return nullptr;
        obthis* s = make_session(parent->trace, storage);
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_mgr_init_child");
        s->parent = parent;
        s->root = ob_root_session(parent);
        s->machine_code = parent->machine_code;
        bool ok = true;
        // The strings are duplicated into the child's own sub-pool, so they do not depend on how
        // long the parent lives. A string the parent lacks stays null and is no failure.
        if (parent->runtime_library)
            ok = (s->runtime_library =
                      qwstg_strdup(storage, parent->runtime_library, s->session_pool)) != nullptr;
        if (ok && parent->exe_file)
            ok = (s->exe_file = qwstg_strdup(storage, parent->exe_file, s->session_pool)) != nullptr;
        // The library list: a copy of the names and kinds; the group ids stay with the parent.
        if (ok && parent->liblist) {
            // The child adds no runtime library record of its own: it receives the parent's along
            // with the others, in list order. The first failed copy ends the loop.
            for (shlist_node* n = parent->liblist->first; ok && n; n = n->next) {
                auto* rec = static_cast<LibraryListEntry*>(n->data);
                ok = new_library_record(s, rec->kind, rec->name) != nullptr;
            }
        }
        if (!ok || !run_init_hooks(s, false)) {
            free_session_record(s);
            return nullptr;
        }
        if (g_hooks.adopt_parent_loader)
            g_hooks.adopt_parent_loader(s, parent);
        rt_add_task(s);
        return s;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_mgr_terminate(obthis* s)
{
    try {
        // A null or foreign pointer is ignored. The order below matters: steps that still need
        // groups, instances or the queue come before the steps that release them.
        if (!s || s->self != s)
            return;
        {
            ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_mgr_terminate");
            // The run is ended first because ob_end_run flushes the request queue and walks the
            // group table, both of which are taken down further on.
            if (s->running)
                ob_end_run(s);
            release_exceptions(s);
            if (g_hooks.free_value_stack)
                g_hooks.free_value_stack(s);
            if (s->session_object && g_hooks.close_session_object_requests)
                g_hooks.close_session_object_requests(s->session_object);
            if (s->request_queue && g_hooks.request_queue_shutdown)
                g_hooks.request_queue_shutdown(s);
            // Cleared so that free_session_record does not shut the same queue down a second time.
            s->request_queue = nullptr;
            if (g_hooks.free_typeinfo_sessions)
                g_hooks.free_typeinfo_sessions(s);
            if (s->extension_session && g_hooks.ext_session_destroy)
                g_hooks.ext_session_destroy(s);
            // Instances go while the group table still exists; the walk needs its entries, and
            // release_group_table follows below.
            if (g_hooks.free_group_instances)
                each_entry(s, [s](unsigned short id, const OB_GROUP_ENTRY&) { g_hooks.free_group_instances(s, id); });
            if (g_hooks.free_liblist)
                g_hooks.free_liblist(s);
            if (g_hooks.release_group_table)
                g_hooks.release_group_table(s);
            if (s->library_cache && g_hooks.stop_library_cache)
                g_hooks.stop_library_cache(s);
            // External libraries are closed only with the root; a child has `root` set and leaves
            // them open for the rest of the family.
            if (!s->root && g_hooks.close_external_libraries)
                g_hooks.close_external_libraries(s);
        }
        // A thread left bound to the freed record would hand it out again.
        if (rt_get_current_this() == s)
            rt_add_task(nullptr);
        // Saved now because the record is gone by the time the object is detached.
        OB_SESSION_OBJECT* object = s->session_object;
        free_session_record(s);
        if (object && g_hooks.detach_session_object)
            g_hooks.detach_session_object(object);
    } catch (...) {
    }
}

void QWAPI ob_mgr_restart(obthis* s)
{
    if (!s)
        return;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_mgr_restart");
    // Modes, library list and loaded groups are kept; only execution state is dropped. Setting the
    // top back to the base empties the value stack without releasing its memory.
    s->stack_top = s->stack_base;
    release_exceptions(s);
    if (s->try_stack)
        shlist_deleteFree(s->try_stack);
    if (s->gosub_stack)
        shlist_deleteFree(s->gosub_stack);
    // These two lists were deleted whole, so their pointers must not survive. The group stack, in
    // contrast, is emptied and kept.
    s->try_stack = nullptr;
    s->gosub_stack = nullptr;
    empty_list(s->group_stack);
}

unsigned long ob_declarations_count = 0;

unsigned long ob_routine_words_count = 0;

void ob_routine_words_changed() { __atomic_fetch_add(&ob_routine_words_count, 1, __ATOMIC_ACQ_REL); }

void ob_declarations_changed()
{
    // A declaration change raises both counters, a routine-word change only the second: from 3 and
    // 7, this gives 4 and 8, while ob_routine_words_changed alone gives 3 and 8. The additions are
    // atomic, so changes from several threads are not lost.
    __atomic_fetch_add(&ob_declarations_count, 1, __ATOMIC_ACQ_REL);
    ob_routine_words_changed();
}

long QWAPI ob_get_mode(obthis* s) { return ob_session_mode(s); }

long QWAPI ob_set_mode(obthis* s, long mode)
{
    if (!s)
        return OB_MODE_DEVELOPMENT;
    long previous = s->mode;
    // The mode is stored unchecked and the `runtime` flag is left alone, unlike in ob_set_runtime.
    s->mode = mode;
    return previous;
}

long QWAPI ob_set_runtime(obthis* s, long flag)
{
    if (!s)
        return OB_MODE_DEVELOPMENT;
    long previous = s->mode;
    s->runtime = flag;
    // The mode only moves between development and runtime. Flag 1 in development switches to
    // runtime and answers development; in any other mode the flag is stored and the mode stays.
    if (flag && s->mode == OB_MODE_DEVELOPMENT)
        s->mode = OB_MODE_RUNTIME;
    else if (!flag && s->mode == OB_MODE_RUNTIME)
        s->mode = OB_MODE_DEVELOPMENT;
    return previous;
}

void QWAPI ob_begin_run(obthis* s)
{
    try {
        if (!s)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_begin_run");
        s->stack_top = s->stack_base;
        // Runtime mode keeps its loaded groups from run to run; the other modes start by dropping
        // those that are not locked.
        if (s->mode != OB_MODE_RUNTIME)
            ob_clear_unlocked_groups(s);
        s->running = 1;
        if (!s->run_locked_groups)
            s->run_locked_groups =
                sh_new_grwblk(s->storage, OB_GROUP_TABLE_STEP, sizeof(unsigned short), s->session_pool);
        if (!s->run_locked_groups)
            return;
        // The block is made once and reused by later runs, so the previous run's ids must be
        // discarded before the currently locked groups are noted.
        s->run_locked_groups->count = 0;
        each_entry(s, [s](unsigned short id, const OB_GROUP_ENTRY& e) {
            if (is_locked_entry(e))
                sh_add_to_grwblk(s->storage, s->run_locked_groups, &id, s->session_pool);
        });
    } catch (...) {
    }
}

void QWAPI ob_end_run(obthis* s)
{
    try {
        if (!s)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_end_run");
        // Queued requests are flushed first, while the instances and groups of the run are still
        // there.
        if (s->request_queue && g_hooks.request_queue_flush)
            g_hooks.request_queue_flush(s);
        ob_reset_locked_groups(s);
        if (g_hooks.free_run_lists)
            g_hooks.free_run_lists(s);
        if (g_hooks.free_typeinfo_sessions)
            g_hooks.free_typeinfo_sessions(s);
        // This follows the reset so that the groups have lost their instances before removal, and
        // so that unlocked groups loaded by destructor scripts during the reset are removed too.
        ob_clear_unlocked_groups(s);
        s->running = 0;
        if (s->run_locked_groups)
            s->run_locked_groups->count = 0;
    } catch (...) {
    }
}

void QWAPI ob_clear_unlocked_groups(obthis* s)
{
    try {
        if (!s || !g_hooks.remove_group)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_clear_unlocked_groups");
        each_entry(s, [s](unsigned short id, const OB_GROUP_ENTRY& e) {
            // Both tests are needed: a named entry without a slot has nothing loaded to remove,
            // and any lock state other than none protects the group.
            if (is_loaded_entry(e) && e.lock_state == OB_LOCK_NONE)
                g_hooks.remove_group(s, id);
        });
    } catch (...) {
    }
}

void QWAPI ob_reset_locked_groups(obthis* s)
{
    try {
        if (!s)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_reset_locked_groups");
        each_entry(s, [s](unsigned short id, const OB_GROUP_ENTRY& e) {
            if (!is_loaded_entry(e))
                return;
            // Destructor scripts may load groups and so move the table: `e` is not read after.
            bool locked = is_locked_entry(e);
            // Instances are freed for every loaded group, locked or not; the shared reset below is
            // for locked groups only, since unlocked ones are not kept after a run.
            if (g_hooks.free_group_instances)
                g_hooks.free_group_instances(s, id);
            if (!locked || !g_hooks.reset_group_shared || !g_hooks.entry_group)
                return;
            // The group is fetched by id after the destructors have run, because they may have
            // changed the table. An incomplete group is left as it is.
            OB_GROUP* group = g_hooks.entry_group(s, id);
            if (group && group->complete)
                g_hooks.reset_group_shared(s, id);
        });
    } catch (...) {
    }
}

void QWAPI ob_enter_critical_section(obthis* s)
{
    if (!s)
        return;
    obthis* root = ob_root_session(s);
    if (root->root_lock)
        EnterCriticalSection(root->root_lock);
    // The lock is shared through the root, but the count is per session and rises only once the
    // lock is held.
    ++s->in_critical_section;
}

void QWAPI ob_leave_critical_section(obthis* s)
{
    // A leave without a matching enter on this session does nothing, so it cannot give up a lock
    // that was entered through another session.
    if (!s || s->in_critical_section <= 0)
        return;
    // Lowered before the lock is released, so the count changes only under the lock.
    --s->in_critical_section;
    obthis* root = ob_root_session(s);
    if (root->root_lock)
        LeaveCriticalSection(root->root_lock);
}

void QWAPI ob_check_for_locked_menu(obthis* s)
{
    // Only raises the flag; no menu is examined here.
    if (s)
        s->locked_menu = 1;
}

void QWAPI ob_push_call_frame(obthis* s)
{
    try {
        if (!s)
            return;
        if (s->level_count == s->level_capacity) {
            // Capacity goes 0, 8, 16, so the first and the ninth push allocate. If that fails, the
            // old array and capacity stay in place and no level is added.
            unsigned long capacity = s->level_capacity + kLevelStep;
            void* grown = qwstg_realc(s->storage, s->levels, capacity * sizeof(OB_EXEC_LEVEL),
                                      s->session_pool);
            if (!grown)
                return;
            s->levels = static_cast<OB_EXEC_LEVEL*>(grown);
            s->level_capacity = capacity;
        }
        // The stack position is kept as an entry index, not an address: a top two entries above
        // the base gives 2. Without a value stack it is 0.
        unsigned long index = 0;
        if (s->stack_base && s->stack_top)
            index = static_cast<unsigned long>(reinterpret_cast<const char*>(s->stack_top) -
                                               reinterpret_cast<const char*>(s->stack_base)) /
                    OT_STACK_ENTRY_SIZE;
        s->levels[s->level_count++] = OB_EXEC_LEVEL{s->call_depth, index, 1};
    } catch (...) {
    }
}

void QWAPI ob_release_call_frames(obthis* s)
{
    if (!s)
        return;
    // Levels pushed inside the bracket go with it; without a bracket nothing is popped.
    unsigned long n = s->level_count;
    // With bracket marks 1, 0, 1, 0, 0 the search stops at the third level and leaves a count of
    // 2; the next call leaves 0. The array itself is kept for later pushes.
    while (n > 0 && !s->levels[n - 1].bracket)
        --n;
    if (n > 0)
        s->level_count = n - 1;
}

void QWAPI ob_free_memory(obthis* s, void* block)
{
    if (s && block)
        qwstg_fee(s->storage, block);
}
