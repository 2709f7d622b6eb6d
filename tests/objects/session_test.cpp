// The session record: its fixed head and initial values, thread binding, child sessions and
// the shared root lock, modes and the runtime switch, the call-frame bracket, run state over
// the group table, restart, and the order of teardown through the layers' hooks.
#include "tests/objects/fixture.h"

#include <string>
#include <thread>

namespace {

using Session = objtest::SessionTest;

// Sessions are made, switched between modes, run, restarted and torn down, and their fields and
// the order of their hook calls are checked. Making a session binds it to the calling thread and
// terminating it unbinds it, so a test that makes another one on this thread binds the fixture's
// session again. Some tests lend a session local arrays as its value stack or group table and take
// them back before TearDown terminates it. The later tests replace the layers' hooks with ones
// that write to a shared log, so the order of calls can be compared as a list of strings.
unsigned long word_at(const obthis* s, unsigned offset)
{
    unsigned long w;
    memcpy(&w, reinterpret_cast<const unsigned char*>(s) + offset, sizeof w);
    return w;
}

TEST_F(Session, HeadHoldsSelfSelfStorageAndZero)
{
    // The offsets step by 4 because a pointer and an unsigned long both take 4 bytes here. Words 0
    // and 4 both hold the session's own address.
    EXPECT_EQ(word_at(s, 0), reinterpret_cast<unsigned long>(s));
    EXPECT_EQ(word_at(s, 4), reinterpret_cast<unsigned long>(s));
    EXPECT_EQ(word_at(s, 8), reinterpret_cast<unsigned long>(storage));
    EXPECT_EQ(word_at(s, 12), 0u);
    auto* head = reinterpret_cast<const OB_THIS_HEAD*>(s);
    EXPECT_EQ(head->storage, storage);
    EXPECT_EQ(rt_get_current_this(), s) << "bound to the thread that made it";
}

TEST_F(Session, StartsWithTheRuntimeLibraryAndDefaults)
{
    ASSERT_EQ(shlist_get_count(s->liblist), 1);
    auto* rec = static_cast<LibraryListEntry*>(s->liblist->first->data);
    EXPECT_EQ(rec->kind, OB_LIB_RUNTIME);
    EXPECT_STREQ(rec->name, "qwcore.dll");
    EXPECT_EQ(s->runtime_library, nullptr);

    EXPECT_EQ(ob_get_mode(s), OB_MODE_DEVELOPMENT);
    EXPECT_EQ(s->gc_time_limit, 500u);
    EXPECT_EQ(s->owner_thread, -1);
    EXPECT_EQ(s->pcode_switch, 1);
    EXPECT_EQ(s->ancestor_check, 1);
    EXPECT_EQ(s->appl_class >> 16, 0xC000u);
    EXPECT_EQ(s->current_group_id, 0xFFFF);
    EXPECT_EQ(s->system_group_id, 0xFFFF);
    EXPECT_EQ(s->group_table, nullptr);
    EXPECT_EQ(s->group_step, 10u);
    ASSERT_NE(s->module_groups, nullptr);
    EXPECT_EQ(s->module_groups->item_size, 2);
    EXPECT_EQ(s->module_groups->step, 10);
    EXPECT_EQ(s->module_groups->count, 0);
    EXPECT_EQ(s->parent, nullptr);
    EXPECT_EQ(s->root, nullptr);
    // A root session owns a lock even though its root pointer is null; children have none of their
    // own and use this one.
    EXPECT_NE(s->root_lock, nullptr);
    // These are second names for the same sub-pools, not pools of their own.
    EXPECT_EQ(s->string_pool, s->lvalue_pool);
    EXPECT_EQ(s->result_pool, s->temp_pool);
    EXPECT_FALSE(ob_session_is_secured(s));
}

TEST_F(Session, MadeAndDestroyedOnAnyThread)
{
    bool bound = false, unbound = false;
    // The worker only records what it saw, and the checks run after join. It uses its own storage,
    // which it ends only after the session made from it is terminated.
    std::thread worker([&] {
        qwstg_context* own = qwstg_begin(0);
        obthis* other = ob_mgr_init(nullptr, own);
        bound = other && rt_get_current_this() == other && other->self == other;
        ob_mgr_terminate(other);
        unbound = rt_get_current_this() == nullptr;
        qwstg_end(own);
    });
    worker.join();
    EXPECT_TRUE(bound);
    EXPECT_TRUE(unbound) << "a terminated session is not left bound";
    EXPECT_EQ(rt_get_current_this(), s) << "this thread's binding is untouched";
}

TEST_F(Session, ChildSharesChannelFlagsAndNamesAndTheRootLock)
{
    sh_dbg_channel* channel = sh_dbg_init(storage);
    s->trace = channel;
    s->machine_code = 1;
    s->exe_file = qwstg_strdup(storage, "c:\\app\\app.exe", s->session_pool);
    // This entry is a local whose address goes into the session's list, so it has to be taken out
    // again before the test returns.
    LibraryListEntry app = {OB_LIB_APPLICATION, const_cast<char*>("app.qwl"), nullptr, nullptr, 0};
    shlist_insert(s->liblist, &app);

    obthis* child = ob_mgr_init_child(s, storage);
    ASSERT_NE(child, nullptr);
    // Making the child rebinds the thread from the parent to the child.
    EXPECT_EQ(rt_get_current_this(), child);
    EXPECT_EQ(child->parent, s);
    EXPECT_EQ(child->root, s);
    EXPECT_EQ(child->trace, channel);
    EXPECT_EQ(child->machine_code, 1);
    EXPECT_EQ(child->root_lock, nullptr) << "the root's lock serves the child";
    ASSERT_NE(child->exe_file, nullptr);
    EXPECT_NE(child->exe_file, s->exe_file);
    EXPECT_STREQ(child->exe_file, "c:\\app\\app.exe");
    ASSERT_EQ(shlist_get_count(child->liblist), 2);
    auto* first = static_cast<LibraryListEntry*>(child->liblist->first->data);
    auto* second = static_cast<LibraryListEntry*>(child->liblist->first->next->data);
    EXPECT_EQ(first->kind, OB_LIB_RUNTIME);
    EXPECT_EQ(second->kind, OB_LIB_APPLICATION);
    EXPECT_STREQ(second->name, "app.qwl");
    EXPECT_NE(second, &app) << "a copy of the names";

    obthis* grandchild = ob_mgr_init_child(child, storage);
    ASSERT_NE(grandchild, nullptr);
    // The root is the top of the chain, not the direct parent, so every depth reaches the same
    // lock.
    EXPECT_EQ(grandchild->root, s);

    // The lock a child takes is the root's: another thread cannot have it meanwhile.
    ob_enter_critical_section(grandchild);
    EXPECT_EQ(grandchild->in_critical_section, 1);
    bool taken_while_held = true, taken_after = false;
    // The attempt needs another thread, since a critical section lets its owner enter again.
    // Joining in the same statement finishes the attempt before the lock is released.
    std::thread([&] { taken_while_held = TryEnterCriticalSection(s->root_lock); }).join();
    ob_leave_critical_section(grandchild);
    EXPECT_EQ(grandchild->in_critical_section, 0);
    std::thread([&] {
        taken_after = TryEnterCriticalSection(s->root_lock);
        // Only the thread that took the lock may leave it, so the worker releases it before it
        // ends.
        if (taken_after)
            LeaveCriticalSection(s->root_lock);
    }).join();
    EXPECT_FALSE(taken_while_held);
    EXPECT_TRUE(taken_after);

    // Sessions go from the deepest up, because each one points to its parent and root.
    ob_mgr_terminate(grandchild);
    ob_mgr_terminate(child);
    // The thread was bound to the sessions just ended, so the fixture's session is bound again for
    // the rest of the test and for TearDown.
    rt_add_task(s);
    // Moving to the last entry picks the one that remove takes out: the local app record, not the
    // runtime library.
    shlist_get_last(s->liblist);
    shlist_remove(s->liblist);
    // The session drops the channel before it is closed, so it keeps no pointer to a closed one.
    s->trace = nullptr;
    sh_dbg_close(channel);
    EXPECT_EQ(ob_mgr_init_child(nullptr, storage), nullptr);
}

TEST_F(Session, RuntimeSwitchMovesBetweenDevelopmentAndRuntimeModes)
{
    // The switch acts only between development and runtime: a flag of 1 turns development into
    // runtime, and 0 turns it back. Debug and build modes stay as they are, though the flag is
    // still stored. The return value is the mode before the call, for example 5 when starting from
    // debug.
    struct Case {
        long mode, flag, previous, after;
    } cases[] = {
        {OB_MODE_DEVELOPMENT, 1, 0, OB_MODE_RUNTIME},
        {OB_MODE_RUNTIME, 0, 2, OB_MODE_DEVELOPMENT},
        {OB_MODE_RUNTIME, 1, 2, OB_MODE_RUNTIME},
        {OB_MODE_DEVELOPMENT, 0, 0, OB_MODE_DEVELOPMENT},
        {OB_MODE_DEBUG, 1, 5, OB_MODE_DEBUG},
        {OB_MODE_BUILD, 0, 1, OB_MODE_BUILD},
    };
    for (const Case& c : cases) {
        ob_set_mode(s, c.mode);
        EXPECT_EQ(ob_set_runtime(s, c.flag), c.previous) << c.mode << "/" << c.flag;
        EXPECT_EQ(ob_get_mode(s), c.after) << c.mode << "/" << c.flag;
        EXPECT_EQ(s->runtime, c.flag);
    }
    // Setting a mode also returns the previous one, which is the build mode left by the last case
    // above.
    EXPECT_EQ(ob_set_mode(s, OB_MODE_OBJECT_REPORT), OB_MODE_BUILD);
    EXPECT_EQ(ob_get_mode(s), OB_MODE_OBJECT_REPORT);
}

TEST_F(Session, CallFrameBracketPopsEverythingPushedInsideIt)
{
    unsigned char stack[8 * OT_STACK_ENTRY_SIZE] = {};
    s->stack_base = reinterpret_cast<OT_STACK_ENTRY*>(stack);
    // The stack index kept in a level is the distance from base to top in entries, so a top two
    // entries up is saved as 2.
    s->stack_top = reinterpret_cast<OT_STACK_ENTRY*>(stack + 2 * OT_STACK_ENTRY_SIZE);
    s->call_depth = 3;
    ob_push_call_frame(s);
    ASSERT_EQ(s->level_count, 1u);
    EXPECT_EQ(s->levels[0].call_depth, 3);
    EXPECT_EQ(s->levels[0].stack_index, 2u);

    s->call_depth = 5;
    s->stack_top = reinterpret_cast<OT_STACK_ENTRY*>(stack + 3 * OT_STACK_ENTRY_SIZE);
    ob_push_call_frame(s);
    s->levels[s->level_count++] = OB_EXEC_LEVEL{6, 4, 0};  // a level of the interpreter's own
    EXPECT_EQ(s->levels[1].call_depth, 5);
    EXPECT_EQ(s->levels[1].stack_index, 3u);

    // Three levels are open: two pushed frames and the interpreter's own on top. One release goes
    // down through the innermost pushed frame, dropping two levels and leaving the first.
    ob_release_call_frames(s);
    EXPECT_EQ(s->level_count, 1u);
    ob_release_call_frames(s);
    EXPECT_EQ(s->level_count, 0u);
    // Releasing with no level open does nothing, and the count does not go below 0.
    ob_release_call_frames(s);
    EXPECT_EQ(s->level_count, 0u);
    for (int i = 0; i < 20; ++i)
        ob_push_call_frame(s);
    EXPECT_EQ(s->level_count, 20u) << "the level stack grows";
    // The stack is a local array, so the session must let go of it before TearDown.
    s->stack_base = s->stack_top = nullptr;
}

TEST_F(Session, RestartEmptiesTheRestartState)
{
    unsigned char stack[4 * OT_STACK_ENTRY_SIZE] = {};
    s->stack_base = reinterpret_cast<OT_STACK_ENTRY*>(stack);
    s->stack_top = reinterpret_cast<OT_STACK_ENTRY*>(stack + 3 * OT_STACK_ENTRY_SIZE);
    // This is only a non-null address in zeroed memory, not a real instance; it is there so that
    // the clearing can be seen.
    OB_RTINST* fake = reinterpret_cast<OB_RTINST*>(stack);
    s->pending_exception = fake;
    s->caught_exception = fake;
    s->try_stack = shlist_new(storage, nullptr);
    shlist_insert(s->try_stack, qwstg_alc(storage, 20, nullptr));
    s->gosub_stack = shlist_new(storage, nullptr);
    shlist_insert(s->gosub_stack, qwstg_alc(storage, 8, nullptr));
    s->group_stack = shlist_new(storage, s->session_pool);
    shlist_insert(s->group_stack, nullptr);
    // The items are plain values carried in pointers, null and 7, so emptying this list must not
    // treat them as blocks to free.
    shlist_insert(s->group_stack, reinterpret_cast<void*>(7));

    ob_mgr_restart(s);
    EXPECT_EQ(s->stack_top, s->stack_base);
    EXPECT_EQ(s->pending_exception, nullptr);
    EXPECT_EQ(s->caught_exception, nullptr);
    EXPECT_EQ(s->try_stack, nullptr);
    EXPECT_EQ(s->gosub_stack, nullptr);
    // Unlike the try and gosub lists, which are dropped altogether, this list stays in place with
    // no items.
    ASSERT_NE(s->group_stack, nullptr);
    EXPECT_EQ(s->group_stack->count, 0);
    s->stack_base = s->stack_top = nullptr;
}

// ---- the life cycle through the layers' hooks ----

std::vector<std::string> g_log;
// The hook lambdas capture nothing, so the log and these two groups are at file level where the
// lambdas can reach them.
OB_GROUP g_complete = {};
OB_GROUP g_incomplete = {};

void note(const char* what) { g_log.push_back(what); }
void log_id(const char* what, unsigned short id) { g_log.push_back(std::string(what) + ":" + std::to_string(id)); }

// Builds a full set of hooks that log their calls in place of doing the layers' work. The two init
// hooks return 1 for success. Some hooks also change the session, because later steps depend on
// what those changes leave behind.
OB_SESSION_HOOKS recording_hooks()
{
    OB_SESSION_HOOKS h = {};
    h.request_queue_create = [](obthis* s) -> long {
        note("queue_create");
        // Any non-null value will do as a queue here; the session's own address is used and the
        // shutdown hook clears it again.
        s->request_queue = reinterpret_cast<OB_REQUEST_QUEUE*>(s);
        return 1;
    };
    h.group_init = [](obthis*) -> long { note("group_init"); return 1; };
    h.request_queue_flush = [](obthis*) { note("flush"); };
    h.free_run_lists = [](obthis*) { note("run_lists"); };
    h.free_typeinfo_sessions = [](obthis*) { note("typeinfo"); };
    // Only ids 1 and 5 have a group to look at. Just the complete one, 1, can therefore show up as
    // a reset in the logs below.
    h.entry_group = [](obthis*, unsigned short id) -> OB_GROUP* {
        return id == 1 ? &g_complete : id == 5 ? &g_incomplete : nullptr;
    };
    h.remove_group = [](obthis* s, unsigned short id) {
        log_id("remove", id);
        // Clearing the slot marks the group as no longer loaded, so a later pass over loaded
        // groups skips it.
        s->group_table[id].slot = nullptr;
    };
    h.free_group_instances = [](obthis*, unsigned short id) { log_id("instances", id); };
    h.reset_group_shared = [](obthis*, unsigned short id) { log_id("reset", id); };
    h.free_value_stack = [](obthis*) { note("value_stack"); };
    h.request_queue_shutdown = [](obthis* s) {
        note("queue_shutdown");
        s->request_queue = nullptr;
    };
    h.free_liblist = [](obthis*) { note("liblist"); };
    h.release_group_table = [](obthis*) { note("group_table"); };
    h.stop_library_cache = [](obthis*) { note("library_cache"); };
    h.close_external_libraries = [](obthis*) { note("external_libs"); };
    return h;
}

// Installs a set of hooks for one scope and empties the log. The exchange hands back the previous
// set, which the destructor puts back. The guard ends with the test body, so the fixture's
// TearDown runs under the earlier hooks again.
class HookGuard {
public:
    explicit HookGuard(const OB_SESSION_HOOKS& h) : saved_(ob_exchange_session_hooks(h)) { g_log.clear(); }
    ~HookGuard() { ob_exchange_session_hooks(saved_); }
private:
    OB_SESSION_HOOKS saved_;
};

// A session group table: 0 loaded and unlocked, 1 read-locked (complete group), 2 free, 3 the
// system type group, 4 known but not loaded, 5 write-locked (group not complete).
struct Table {
    // This serves only as a non-null mark for a loaded group; it points to an OB_GROUP, not to a
    // real slot.
    GroupSlot* slot = reinterpret_cast<GroupSlot*>(&g_complete);
    OB_GROUP_ENTRY e[6] = {};
    Table()
    {
        g_complete.complete = 1;
        g_incomplete.complete = 0;
        const char* names[] = {"a.win", "b.win", nullptr, "_typedef.grp", "c.win", "d.win"};
        long locks[] = {OB_LOCK_NONE, OB_LOCK_READ, OB_LOCK_NONE, OB_LOCK_SYSTEM, OB_LOCK_NONE, OB_LOCK_WRITE};
        for (int i = 0; i < 6; ++i) {
            e[i].entry_name = const_cast<char*>(names[i]);
            e[i].lock_state = locks[i];
            // Entries 0, 1, 3 and 5 get the mark. Entry 2 has no name and so is free, while entry
            // 4 has a name but nothing loaded.
            e[i].slot = names[i] && i != 4 ? slot : nullptr;
        }
    }
    // The session borrows the array without a copy, so the table has to outlive its use by the
    // session.
    void attach(obthis* s)
    {
        s->group_table = e;
        s->group_count = 6;
    }
};

// Turns a block of 16-bit ids into strings so that it can be compared with a literal list. The
// block must exist, and its items must be unsigned shorts.
std::vector<std::string> ids(const sh_grwblk* block)
{
    std::vector<std::string> out;
    for (long i = 0; i < block->count; ++i)
        out.push_back(std::to_string(static_cast<const unsigned short*>(block->items)[i]));
    return out;
}

TEST_F(Session, RunStateDropsUnlockedGroupsAndResetsLockedOnes)
{
    HookGuard guard(recording_hooks());
    Table table;
    table.attach(s);
    s->request_queue = reinterpret_cast<OB_REQUEST_QUEUE*>(s);
    unsigned char stack[2 * OT_STACK_ENTRY_SIZE] = {};
    s->stack_base = reinterpret_cast<OT_STACK_ENTRY*>(stack);
    s->stack_top = reinterpret_cast<OT_STACK_ENTRY*>(stack + OT_STACK_ENTRY_SIZE);

    ob_begin_run(s);
    EXPECT_EQ(s->stack_top, s->stack_base);
    EXPECT_EQ(s->running, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"remove:0"}));
    // Read and write locks are recorded here, but the system lock of group 3 is not, although that
    // group is kept too.
    EXPECT_EQ(ids(s->run_locked_groups), (std::vector<std::string>{"1", "5"}));

    g_log.clear();
    ob_end_run(s);
    EXPECT_EQ(s->running, 0);
    // The end of the run frees the instances of the loaded groups 1, 3 and 5 in id order. Group 0
    // does not appear because its removal at the start cleared its slot. Only group 1 is reset: 5
    // is not complete, and the lookup hook finds no group for 3.
    EXPECT_EQ(g_log, (std::vector<std::string>{"flush", "instances:1", "reset:1", "instances:3",
                                               "instances:5", "run_lists", "typeinfo"}));

    // A runtime session keeps its unlocked groups when a run begins; the run's end drops them.
    table.e[0].slot = table.slot;
    ob_set_mode(s, OB_MODE_RUNTIME);
    g_log.clear();
    ob_begin_run(s);
    EXPECT_TRUE(g_log.empty());
    ob_end_run(s);
    EXPECT_EQ(g_log.back(), "remove:0");

    // The table, the stack and the made-up queue are taken away before TearDown would end the
    // session with them.
    s->group_table = nullptr;
    s->group_count = 0;
    s->request_queue = nullptr;
    s->stack_base = s->stack_top = nullptr;
}

// The moved table is at file level because the hook that switches to it captures nothing, and it
// has to stay valid after the hook returns.
OB_GROUP_ENTRY g_moved[6];

TEST_F(Session, ResetSurvivesATableMovedByDestructorScripts)
{
    // Destroying the instances of group 1 runs a destructor that loads a group: the table moves
    // and the old one is freed (poisoned here). The locked group is still reset.
    OB_SESSION_HOOKS h = recording_hooks();
    h.free_group_instances = [](obthis* s, unsigned short id) {
        log_id("instances", id);
        if (id == 1) {
            memcpy(g_moved, s->group_table, sizeof g_moved);
            // After the move the old entries hold only 0xFF bytes. A reset loop that kept a
            // pointer to the old entry would misread its lock state, so the loop has to read
            // s->group_table again after each hook call.
            memset(s->group_table, 0xFF, sizeof g_moved);
            s->group_table = g_moved;
        }
    };
    HookGuard guard(h);
    Table table;
    table.attach(s);
    ob_reset_locked_groups(s);
    // Group 0 is loaded but not locked, so its instances are freed without a reset. The entries
    // after the move, 3 and 5, are still visited in order.
    EXPECT_EQ(g_log, (std::vector<std::string>{"instances:0", "instances:1", "reset:1", "instances:3",
                                               "instances:5"}));
    s->group_table = nullptr;
    s->group_count = 0;
}

TEST_F(Session, TeardownRunsEveryLayerInOrder)
{
    HookGuard guard(recording_hooks());
    qwstg_context* own = qwstg_begin(0);
    obthis* t = ob_mgr_init(nullptr, own);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"queue_create", "group_init"}));
    Table table;
    table.attach(t);
    // The flag alone makes terminate end a run first; ob_begin_run is not called, so group 0 is
    // still loaded and shows up in the log.
    t->running = 1;
    // A non-null mark, so that the session has a library cache to stop.
    t->library_cache = t;

    g_log.clear();
    ob_mgr_terminate(t);
    // The two passes over the groups choose differently. Ending the run visits those with a slot:
    // 0, 1, 3 and 5. The final pass also visits 4, which was never loaded, and 0, whose slot was
    // just cleared; it skips only the free entry 2.
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         // the run is ended first
                         "flush", "instances:0", "instances:1", "reset:1", "instances:3", "instances:5",
                         "run_lists", "typeinfo", "remove:0",
                         // then the session
                         "value_stack", "queue_shutdown", "typeinfo", "instances:0", "instances:1",
                         "instances:3", "instances:4", "instances:5", "liblist", "group_table",
                         "library_cache", "external_libs"}));
    qwstg_end(own);
    // Terminating t left this thread without a session, so the fixture's own is bound again before
    // TearDown.
    rt_add_task(s);
}

TEST_F(Session, FailedInitFreesWhatItMade)
{
    OB_SESSION_HOOKS h = recording_hooks();
    // Returning 0 fails the init after the queue has been created, so the queue has to be shut
    // down again.
    h.group_init = [](obthis*) -> long { note("group_init"); return 0; };
    HookGuard guard(h);
    qwstg_context* own = qwstg_begin(0);
    qwstg_statistics before, after;
    // Taken after the storage is opened, so the comparison covers only what the failed init
    // allocated and had to give back.
    qwstg_stat(own, &before);
    EXPECT_EQ(ob_mgr_init(nullptr, own), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"queue_create", "group_init", "queue_shutdown"}));
    qwstg_stat(own, &after);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
    EXPECT_EQ(rt_get_current_this(), s) << "a failed session is never bound";
    // Without a storage context there is nothing to allocate from, and init answers null.
    EXPECT_EQ(ob_mgr_init(nullptr, nullptr), nullptr);
    qwstg_end(own);
}

}  // namespace
