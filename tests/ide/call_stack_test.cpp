// The debugger's walk along the call stack, checked from inside a stop: outer(a) calls inner(ref b)
// on the same object, and a breakpoint in inner pops and pushes frames while the variable queries,
// the stack location and the watch targets answer for the frame in view. The run then goes on
// from the restored frame.
#include <gtest/gtest.h>

#include <functional>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "tests/ide/fixture.h"
#include "tests/interpreter/scripted_class.h"

using namespace qwt;

namespace {

std::function<void(obthis*)> g_at_stop;
int g_stops = 0;

long QWAPI on_stop(RT_STOP_RECORD* stop, void*)
{
    ++g_stops;
    if (g_at_stop)
        g_at_stop(stop->session);
    return RT_DEBUG_CONTINUE;
}

// Vtable ids: the constructor and destructor events come first.
enum : unsigned short { kOuter = 2, kInner = 3 };

// outer(a): line 10 calls inner(a) by reference, line 11 answers a. inner(ref b): line 20 (the
// stop) adds 1 to b, line 21 returns.
constexpr char kOuterCode[] = R"(
    .line 10
        SM_PUSH_LOCAL_VAR_RP 0
        SM_EVENTCALL 3 1 CLS 0 0
        SM_POP_N_TIMES 1
    .line 11
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0
)";
constexpr char kInnerCode[] = R"(
    .line 20
        SM_PUSH_LOCAL_ARGREF_RP 0
        SM_PUSH_CONST_LONG 1L
        SM_ADDASSIGN_LONG 1 0
    .line 21
        SM_PUSH_CONST_LONG 0L
        SM_RETURN 1 0
)";

// The session words a frame pop changes.
struct Words {
    OB_ROUTINE_INST* routine;
    unsigned long pc, class_handle, line_index;
    OB_PCODE_BLK* pcode;
    long depth;
    OB_RTINST* instance;
    OT_RETURN_VAL* slot;
    OB_GROUP* group;
    void* top_frame;
    void* running;
    bool operator==(const Words&) const = default;
};
Words words(obthis* s)
{
    return {s->routine_inst,
            s->pc,
            s->class_handle,
            s->line_index,
            s->pcode,
            s->call_depth,
            s->instance,
            s->return_slot,
            s->current_group,
            s->top_frame,
            s->running_routine_record};
}

class CallStack : private idetest::BoxHook, public ::testing::Test {
protected:
    void SetUp() override
    {
        g_stops = 0;
        s()->gc_time_limit = 0x7FFFFFFF;
        unsigned long st = 9;
        cls = ob_type_declare_class(s(), g(), "w_app", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        give_protos(s(), g(), cls,
                    {{"constructor", {}, 0, true},
                     {"destructor", {}, 0, true},
                     {"outer", {{OT_TYPE_LONG}}, OT_TYPE_LONG},
                     {"inner", {{OT_TYPE_LONG, 1}}, OT_TYPE_LONG}});
        std::string outer = kOuterCode;
        outer.replace(outer.find("CLS"), 3, std::to_string(cls));
        scripts.give(s(), g(), cls, kOuter, outer);
        scripts.give(s(), g(), cls, kInner, kInnerCode);
        ASSERT_EQ(ob_create_local_object(s(), g(), cls, nullptr, &object), 0);
        // The slot refers to the object until its destroy empties it: a collection (a call that
        // ends at call depth 0) leaves it alone, and the teardown sees whether it is gone.
        held_ = object;
        object->addReference(&held_, 0, __FILE__, __LINE__);
        ob_group_entry(s(), kTestGroupId)->lock_state = OB_LOCK_READ;
        const RT_DEBUG_CALLBACKS callbacks = {on_stop, nullptr};
        ASSERT_EQ(rt_start_debug(s(), &callbacks, nullptr), 1);
        ASSERT_EQ(rt_breakpoint(s(), 1, handle(), kInner, 20, 0, nullptr, 0), 1);
    }
    void TearDown() override
    {
        g_at_stop = nullptr;
        rt_stop_debug(s());
        ob_group_entry(s(), kTestGroupId)->lock_state = OB_LOCK_NONE;
        scripts.restore();
        // The end of the debugged run frees the instances of the group it had locked, the object
        // among them.
        if (held_)
            ob_destroy_obinst(s(), object);
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }
    unsigned long handle() const { return (static_cast<unsigned long>(cls) << 16) | kTestGroupId; }
    // outer(5): its answer.
    long run_outer()
    {
        OT_DATA_NODE arg = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        OT_DATA_NODE out = {};
        EXPECT_EQ(object->invokeStatic(nullptr, kOuter, 1, &arg, &out), 0);
        return static_cast<long>(out.data);
    }
    // The one local of the frame in view (its record freed into `record`).
    bool only_local(OB_VARIABLE_INFO* record)
    {
        unsigned long count = 0;
        OB_VARIABLE_INFO* records = ob_get_local_var_info(s(), &count);
        if (!records || count != 1) {
            ADD_FAILURE() << "locals: " << count;
            if (records)
                ob_free_memory(s(), records);
            return false;
        }
        *record = records[0];
        ob_free_memory(s(), records);
        return true;
    }
    struct Location {
        unsigned long handle;
        unsigned short vtable;
        unsigned long line;
    };
    bool location(Location* out)
    {
        OB_STACK_LOCATION* l = ob_get_current_stack_location(s());
        if (!l)
            return false;
        *out = {l->classHandle, l->vtableId, l->line};
        EXPECT_EQ(l->session, s());
        EXPECT_EQ(l->reserved2, 0u);
        ob_free_memory(s(), l);
        return true;
    }

    TestSession session;
    Scripts scripts;
    unsigned short cls = OB_NO_CLASS;
    OB_RTINST* object = nullptr;

private:
    void* held_ = nullptr;
};

TEST_F(CallStack, PopsShowTheCallersFrameAndPushesRestoreTheInnermost)
{
    g_at_stop = [this](obthis* s) {
        const Words innermost = words(s);
        Location at = {};
        ASSERT_TRUE(location(&at));
        EXPECT_EQ(at.handle, handle());
        EXPECT_EQ(at.vtable, kInner);
        EXPECT_EQ(at.line, 20u);
        OB_VARIABLE_INFO inner = {};
        ASSERT_TRUE(only_local(&inner));
        EXPECT_EQ(inner.data, 5u) << "b is outer's a";

        EXPECT_EQ(ob_dbg_pop_call_stack_ntimes(s, 0), 1);
        EXPECT_EQ(ob_dbg_push_call_stack_ntimes(s, 0), 1);
        EXPECT_TRUE(words(s) == innermost) << "zero frames change nothing";

        ASSERT_EQ(ob_dbg_pop_call_stack_ntimes(s, 1), 1);
        ASSERT_TRUE(location(&at));
        EXPECT_EQ(at.handle, handle());
        EXPECT_EQ(at.vtable, kOuter);
        EXPECT_EQ(at.line, 10u) << "the line of the call";
        OB_VARIABLE_INFO outer = {};
        ASSERT_TRUE(only_local(&outer));
        EXPECT_EQ(outer.data, 5u);
        EXPECT_NE(outer.owner, inner.owner) << "outer's own locals";
        EXPECT_EQ(s->call_depth, innermost.depth - 1);
        // inner's b watches outer's a itself.
        OT_DATA_NODE* a = reinterpret_cast<OT_DATA_NODE*>(&static_cast<OB_LOOKUP*>(outer.owner)->entries[0].data);
        EXPECT_EQ(rt_watchpoint_target(s, &outer), a);
        EXPECT_EQ(rt_watchpoint_target(s, &inner), a);

        // One frame more than there are: outer's goes too, then the pop fails.
        EXPECT_EQ(ob_dbg_pop_call_stack_ntimes(s, 2), 0);
        EXPECT_EQ(ob_get_current_stack_location(s), nullptr);
        unsigned long count = 9;
        EXPECT_EQ(ob_get_local_var_info(s, &count), nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(ob_dbg_push_call_stack_ntimes(s, 3), 0) << "two frames were saved";
        EXPECT_TRUE(words(s) == innermost);
        ASSERT_TRUE(location(&at));
        EXPECT_EQ(at.vtable, kInner);
        EXPECT_EQ(ob_dbg_push_call_stack_ntimes(s, 1), 0) << "nothing left to push";
    };
    EXPECT_EQ(run_outer(), 6) << "inner ran on from its restored frame";
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(ob_get_current_stack_location(s()), nullptr) << "no routine runs";
}

// A run that ends while frames are still popped frees them with the routine stack: the session's
// storage holds no more blocks than before the calls.
TEST_F(CallStack, FramesStillPoppedWhenTheRunEndsGoWithIt)
{
    OB_GROUP* where = g();
    unsigned short id = cls;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s(), &where, &id);
    ASSERT_NE(entry, nullptr);
    unsigned long st = 0;
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module = ob_rout_declare(s(), g(), entry, "of_frame", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    ASSERT_EQ(st, 0u);
    OB_ROUTINE_REC* record = ob_fetch_routine(entry, routine, nullptr);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(ob_open_routine(s(), g(), entry, module), 1);
    ob_local_var_declare(s(), "ls_a", OT_TYPE_STRING, 0x0D00, &st);
    ob_close_routine(s());

    // Three calls, of which the debugger took none or two off the stack, then the run's end: the
    // storage is left as it is after a run whose frames were all on the stack.
    long left[2] = {};
    for (unsigned long popped : {0ul, 2ul}) {
        ob_begin_run(s());
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(ob_push_routine(s(), record, nullptr, kTestGroupId, cls, routine, 0, 0), nullptr);
        ASSERT_EQ(ob_dbg_pop_call_stack_ntimes(s(), popped), 1);
        ob_end_run(s());
        EXPECT_EQ(s()->saved_frames, nullptr) << popped;
        EXPECT_EQ(s()->routine_stack, nullptr) << popped;
        qwstg_statistics now{};
        qwstg_stat(s()->storage, &now);
        left[popped ? 1 : 0] = now.used_blocks;
    }
    EXPECT_EQ(left[1], left[0]);
}

TEST_F(CallStack, RecordsCarryTheWatchpointOnTheirValue)
{
    g_at_stop = [this](obthis* s) {
        OB_VARIABLE_INFO inner = {};
        ASSERT_TRUE(only_local(&inner));
        EXPECT_EQ(inner.watchpoint, nullptr) << "nobody watches b";
        RT_WATCHPOINT* w = rt_create_watchpoint(s, &inner, RT_WATCH_LOCAL, 0, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(only_local(&inner));
        EXPECT_EQ(inner.watchpoint, w);
        EXPECT_EQ(ob_get_info_watchpoint(s, &inner), w);
        // The same node seen from the caller's frame.
        ASSERT_EQ(ob_dbg_pop_call_stack_ntimes(s, 1), 1);
        OB_VARIABLE_INFO outer = {};
        ASSERT_TRUE(only_local(&outer));
        EXPECT_EQ(outer.watchpoint, w);
        ASSERT_EQ(ob_dbg_push_call_stack_ntimes(s, 1), 1);
        rt_delete_watchpoint(s, w);
    };
    EXPECT_EQ(run_outer(), 6);
    EXPECT_EQ(g_stops, 1);
}

}  // namespace
