// The debugger's support in the interpreter: line tables and executable lines, breakpoints with
// their conditions and pass counts on a script routine run through rtRoutineExec, stepping, the
// stop after a runtime error, and watchpoints that report each change once.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "tests/interpreter/scripted_class.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

// What the event callback saw, and what it answers (continue once the queue is empty).
struct Stop {
    unsigned long handle;
    unsigned short routine;
    long line;
    long id;
    RT_WATCHPOINT* watchpoint;
    std::string message;
    unsigned long argument;  // the value of the stopped routine's first local, as its frame holds it
};
std::vector<Stop> g_stops;
std::deque<long> g_answers;
// What the next stop does before it answers (once), as a window's message handled during a stop.
std::function<void()> g_on_stop;

long QWAPI record_stop(RT_STOP_RECORD* stop, void*)
{
    obthis* s = stop->session;
    const OB_ROUTINE_INST* inst = s && s->top_frame ? s->top_frame->routine : nullptr;
    const OB_LOOKUP_ENTRY* first = inst ? ob_routine_local(const_cast<OB_ROUTINE_INST*>(inst), 0) : nullptr;
    g_stops.push_back({stop->class_handle, stop->routine, stop->line, stop->id, stop->watchpoint,
                       s && s->debug_message ? s->debug_message : "", first ? first->data : 0});
    if (g_on_stop) {
        const std::function<void()> then = std::move(g_on_stop);
        g_on_stop = nullptr;
        then();
    }
    if (g_answers.empty())
        return RT_DEBUG_CONTINUE;
    const long answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

// The compiler library's evaluation as the tests need it: literals true, false and whole numbers;
// "broken" fails with a message of the compiler's, anything else without one.
long evaluate(obthis*, const char* text, OT_DATA_NODE* value, const char** error)
{
    const std::string t = text;
    if (t == "true" || t == "false") {
        *value = {t == "true" ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL};
        return 1;
    }
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) {
        *value = {std::stoul(t), OT_FLAGS_INLINE16, OT_TYPE_INT};
        return 1;
    }
    if (t == "broken")
        *error = "Syntax error near 'broken'";
    return 0;
}

// Lines 10, 14 and 20 at byte offsets 0, 6 and 14.
constexpr char kCompute[] = R"(
    .line 10
        SM_PUSH_CONST_LONG 1 0
    .line 14
        SM_PUSH_CONST_LONG 2 0
        SM_ADD_LONG
    .line 20
        SM_RETURN 1 0
)";

class Debugger : public ::testing::Test {
protected:
    Debugger() : hooks(debug_rows()) {}
    static RT_HOOKS debug_rows()
    {
        RT_HOOKS h = rt_hooks();
        h.evaluate_expression = evaluate;
        h.debug_error_stop = rt_debug_error_stop;
        // The routines run as one response of the window layer, as an event does.
        h.response_count = [](obthis*) -> long { return 1; };
        return h;
    }
    void SetUp() override
    {
        g_stops.clear();
        g_answers.clear();
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), g(), "w_app", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        give_protos(s(), g(), cls, {{"compute", {}, OT_TYPE_LONG}, {"fails", {}, OT_TYPE_LONG}});
        // The run's start and end keep a locked group.
        ob_group_entry(s(), kTestGroupId)->lock_state = OB_LOCK_READ;
        const RT_DEBUG_CALLBACKS callbacks = {record_stop, nullptr};
        ASSERT_EQ(rt_start_debug(s(), &callbacks, nullptr), 1);
    }
    void TearDown() override
    {
        EXPECT_EQ(rt_stop_debug(s()), 1);
        EXPECT_EQ(s()->breakpoints, nullptr);
        EXPECT_EQ(s()->watchpoints, nullptr);
        for (auto& [record, block] : saved)
            set_code(record, block);
        ob_group_entry(s(), kTestGroupId)->lock_state = OB_LOCK_NONE;
        s()->halt = s()->halt_in_progress = 0;
        s()->step_mode = RT_STEP_RUN;
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }
    unsigned long handle() const { return (static_cast<unsigned long>(cls) << 16) | kTestGroupId; }
    void script(unsigned index, const std::string& listing)
    {
        OB_GROUP* where = g();
        unsigned short id = cls;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &id);
        OB_PROTO& p = e->protos[index];
        unsigned short rid = 0xFFFF;
        unsigned long st = 9;
        p.module_id = ob_rout_declare(s(), g(), e, ob_proto_name(g(), p), nullptr, 0, 0,
                                      static_cast<unsigned short>(index), index, &rid, g()->pool, 1, &st);
        ASSERT_EQ(st, 0u);
        p.routine_id = rid;
        e->vtable[p.vtable_id].routine = rid;
        OB_ROUTINE_REC* record = ob_fetch_routine(e, rid, nullptr);
        ASSERT_NE(record, nullptr);
        code.push_back(assemble(s(), listing));
        saved.emplace_back(record, record->pcode);
        set_code(record, code.back()->block());
    }
    long run(unsigned short vid)
    {
        return rtRoutineExec(s(), handle(), nullptr, RT_BY_CLASS, 0, nullptr, 0, vid, 0, 1);
    }
    RT_STOP_RECORD* only_breakpoint()
    {
        EXPECT_EQ(shlist_get_count(s()->breakpoints), 1);
        return static_cast<RT_STOP_RECORD*>(shlist_get_first(s()->breakpoints));
    }

    TestSession session;
    Recorder rec;  // answers the error box
    HookScope hooks;
    unsigned short cls = OB_NO_CLASS;
    std::vector<std::unique_ptr<Routine>> code;
    std::vector<std::pair<OB_ROUTINE_REC*, OB_PCODE_BLK*>> saved;
};

TEST_F(Debugger, BreakpointsSnapToExecutableLines)
{
    script(0, kCompute);
    EXPECT_EQ(rt_is_line_executable(s(), handle(), 0, 14), 1);
    EXPECT_EQ(rt_is_line_executable(s(), handle(), 0, 12), 0);
    EXPECT_EQ(rt_is_line_executable(s(), handle(), 1, 10), 0);  // a row without a routine
    EXPECT_EQ(rt_is_line_executable(s(), handle(), 9, 10), 0);  // beyond the vtable

    struct Case {
        long asked, stored;
    } cases[] = {{12, 10}, {10, 10}, {14, 14}, {3, 10}, {25, 20}};
    for (const Case& c : cases) {
        ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, c.asked, 0, nullptr, 0), 1) << c.asked;
        EXPECT_EQ(only_breakpoint()->line, c.stored) << c.asked;
        // Removal snaps the line the same way.
        EXPECT_EQ(rt_breakpoint(s(), 0, handle(), 0, c.asked, 0, nullptr, 0), 1) << c.asked;
        EXPECT_EQ(shlist_get_count(s()->breakpoints), 0);
    }
    EXPECT_EQ(rt_breakpoint(s(), 0, handle(), 0, 14, 0, nullptr, 0), 0);  // none there

    RT_STOP_RECORD translated;
    EXPECT_EQ(rt_translateStringToBreak(s(), "w_app", "no_such.grp", 0, 14, 3, &translated), E_FAIL);
}

TEST_F(Debugger, BreakpointStopsWithItsRecord)
{
    script(0, kCompute);
    ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 14, 0, nullptr, 0), 1);
    const long id = only_breakpoint()->id;
    EXPECT_GT(id, 0);
    EXPECT_EQ(run(0), RT_RAN);
    EXPECT_EQ(rtReturnValGet(s())->data, 3u);
    ASSERT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(g_stops[0].handle, handle());
    EXPECT_EQ(g_stops[0].routine, 0);
    EXPECT_EQ(g_stops[0].line, 14);
    EXPECT_EQ(g_stops[0].id, id);

    const char* name = nullptr;
    const char* entry = nullptr;
    unsigned short routine = 9;
    long line = 0, back_id = 0;
    EXPECT_EQ(rt_translateBreakToString(s(), only_breakpoint(), &name, &entry, &routine, &line, &back_id), 0);
    EXPECT_STREQ(name, "w_app");
    EXPECT_STREQ(entry, "test.grp");
    EXPECT_EQ(routine, 0);
    EXPECT_EQ(line, 14);
    EXPECT_EQ(back_id, id);
}

// An event run as the window layer runs one (rt_exec_event_of_class), which takes a road of its own
// while nothing traces it: a breakpoint in its script stops it there with its record, the stepping
// goes on to the end, and the answer that ends the routine fails the event.
TEST_F(Debugger, ABreakpointInAnEventStopsItOnTheEventsRoad)
{
    static TestInstance object;
    give_protos(s(), g(), cls, {{"moved", {}, OT_TYPE_LONG, true}});
    script(0, kCompute);
    ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 14, 0, nullptr, 0), 1);
    const long id = only_breakpoint()->id;
    EXPECT_EQ(rt_exec_event_of_class(s(), &object, handle(), nullptr, 0, 0), RT_RAN);
    EXPECT_EQ(rtReturnValGet(s())->data, 3u);
    ASSERT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(g_stops[0].handle, handle());
    EXPECT_EQ(g_stops[0].line, 14);
    EXPECT_EQ(g_stops[0].id, id);

    g_stops.clear();
    g_answers = {RT_DEBUG_STEP_INTO, RT_DEBUG_CONTINUE};
    EXPECT_EQ(rt_exec_event_of_class(s(), &object, handle(), nullptr, 0, 0), RT_RAN);
    ASSERT_EQ(g_stops.size(), 2u);
    EXPECT_EQ(g_stops[0].line, 14);
    EXPECT_EQ(g_stops[1].line, 0) << "the all-zero notice at the end of the debugged code";

    g_stops.clear();
    g_answers = {RT_DEBUG_END_ROUTINE};
    EXPECT_EQ(rt_exec_event_of_class(s(), &object, handle(), nullptr, 0, 0), RT_FAILED);
    EXPECT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(s()->call_depth, 0);
}

// An event fired again while it is stopped at a breakpoint (from the stop, as a window's message
// handled there fires it): the inner run has a frame of its own, the debugger sees each run's own
// argument in its frame, and the outer run goes on with its own; once more in the frames the first
// runs gave back.
TEST_F(Debugger, AnEventFiredAgainWhileItIsStoppedRunsInAFrameOfItsOwn)
{
    static TestInstance object;
    give_protos(s(), g(), cls, {{"moved", {{OT_TYPE_LONG}}, OT_TYPE_LONG, true}});
    Scripts scripts;  // its parameter the routine's first local
    scripts.give(s(), g(), cls, 0, ".line 10\n SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n .line 14\n SM_RETURN 1 0");
    ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 10, 0, nullptr, 0), 1);
    const auto fire = [&](unsigned long x) {
        OT_DATA_NODE arg = {x, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        return rt_exec_event_of_class(s(), &object, handle(), &arg, 1, 0);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        g_stops.clear();
        long inner = -1;
        unsigned long inner_value = 0;
        g_on_stop = [&] {
            inner = fire(6);
            inner_value = rtReturnValGet(s()) ? rtReturnValGet(s())->data : 0;
        };
        EXPECT_EQ(fire(5), RT_RAN);
        EXPECT_EQ(inner, RT_RAN);
        EXPECT_EQ(inner_value, 7u);
        ASSERT_NE(rtReturnValGet(s()), nullptr);
        EXPECT_EQ(rtReturnValGet(s())->data, 6u) << "the outer run's own argument";
        ASSERT_EQ(g_stops.size(), 2u);
        EXPECT_EQ(g_stops[0].argument, 5u);
        EXPECT_EQ(g_stops[1].argument, 6u);
        EXPECT_EQ(s()->call_depth, 0);
    }
}

// The row a caller keeps of an event's routine (rt_find_event) and hands to rt_exec_event may be
// filled again while the event runs (by a window's message handled during a stop): the run goes on
// as the row stood when it began, with the session's group and depth given back as they were, and
// the next run takes the row as it is then: emptied (the routine of the slot found again, which
// stops at its breakpoint again), or made for another routine.
TEST_F(Debugger, AKeptRowFilledAgainWhileItsEventRunsChangesOnlyTheNextRun)
{
    static TestInstance object;
    give_protos(s(), g(), cls, {{"moved", {}, OT_TYPE_LONG, true}, {"other", {}, OT_TYPE_LONG, true}});
    script(0, kCompute);
    script(1, "SM_PUSH_CONST_LONG 9L\n SM_RETURN 1 0");
    ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 14, 0, nullptr, 0), 1);
    OB_GROUP* const group_before = s()->current_group;
    const struct {
        const char* what;
        bool emptied;  // else made for the other routine
        unsigned short next_slot;
        unsigned long next_value;
        size_t stops;  // after both runs
    } cases[] = {{"emptied", true, 0, 3, 2}, {"made for another routine", false, 1, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_stops.clear();
        RT_EVENT_ROUTINE row;
        rt_find_event(s(), handle(), 0, &row);
        g_on_stop = [&] {
            if (c.emptied)
                memset(&row, 0, sizeof row);
            else
                rt_find_event(s(), handle(), 1, &row);
        };
        EXPECT_EQ(rt_exec_event(s(), &object, handle(), nullptr, 0, 0, &row), RT_RAN);
        ASSERT_EQ(g_stops.size(), 1u);
        ASSERT_NE(rtReturnValGet(s()), nullptr);
        EXPECT_EQ(rtReturnValGet(s())->data, 3u);
        EXPECT_EQ(s()->current_group, group_before);
        EXPECT_EQ(s()->call_depth, 0);
        rtReturnValFree(s());
        EXPECT_EQ(rt_exec_event(s(), &object, handle(), nullptr, 0, c.next_slot, &row), RT_RAN);
        ASSERT_NE(rtReturnValGet(s()), nullptr);
        EXPECT_EQ(rtReturnValGet(s())->data, c.next_value);
        EXPECT_EQ(g_stops.size(), c.stops);
        EXPECT_EQ(s()->call_depth, 0);
    }
}

TEST_F(Debugger, PassCountStopsOnEveryThirdPass)
{
    script(0, kCompute);
    ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 14, 3, nullptr, 0), 1);
    std::vector<size_t> stops_after;
    for (int pass = 1; pass <= 7; ++pass) {
        run(0);
        stops_after.push_back(g_stops.size());
    }
    EXPECT_EQ(stops_after, (std::vector<size_t>{0, 0, 1, 1, 1, 2, 2}));
    // A new run starts counting again.
    rt_InitBreakpointsForRun(s());
    EXPECT_EQ(only_breakpoint()->hit_count, 0);
}

TEST_F(Debugger, ConditionsHoldOrStopWithTheirMessage)
{
    script(0, kCompute);
    struct Case {
        const char* condition;
        bool stops;
        const char* message;
    } cases[] = {
        {"true", true, ""},
        {"false", false, ""},
        {"7", true, "Unexpected Non-Boolean Expression"},
        {"no such", true, "Illegal Boolean Expression"},
        {"broken", true, "Syntax error near 'broken'"},
    };
    for (const Case& c : cases) {
        g_stops.clear();
        ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 10, 0, c.condition, 0), 1);
        run(0);
        ASSERT_EQ(g_stops.size(), c.stops ? 1u : 0u) << c.condition;
        if (c.stops) {
            EXPECT_EQ(g_stops[0].message, c.message) << c.condition;
        }
        EXPECT_EQ(rt_breakpoint(s(), 0, handle(), 0, 10, 0, nullptr, 0), 1);
    }
}

TEST_F(Debugger, SteppingStopsAtEachLineThenLeaves)
{
    script(0, kCompute);
    ASSERT_EQ(rt_breakpoint(s(), 1, handle(), 0, 10, 0, nullptr, 0), 1);
    const long id = only_breakpoint()->id;
    // At the breakpoint: step into; at line 14: step into again; the return is the last line of the
    // debugged code (one call deeper than the window layer's response), so the all-zero notice comes
    // instead of a stop at line 20.
    g_answers = {RT_DEBUG_STEP_INTO, RT_DEBUG_STEP_INTO, RT_DEBUG_CONTINUE};
    EXPECT_EQ(run(0), RT_RAN);
    ASSERT_EQ(g_stops.size(), 3u);
    EXPECT_EQ(g_stops[0].line, 10);
    EXPECT_EQ(g_stops[0].id, id);
    EXPECT_EQ(g_stops[1].line, 14);
    EXPECT_EQ(g_stops[1].id, RT_STEP_STOP_ID);
    EXPECT_EQ(g_stops[2].handle, 0u);
    EXPECT_EQ(g_stops[2].line, 0);
    EXPECT_EQ(g_stops[2].id, 0);
    EXPECT_EQ(s()->step_mode, RT_STEP_RUN);

    // The answer "end the routine" ends it at the breakpoint.
    g_stops.clear();
    g_answers = {RT_DEBUG_END_ROUTINE};
    EXPECT_EQ(run(0), RT_FAILED);
    EXPECT_EQ(g_stops.size(), 1u);
}

TEST_F(Debugger, RuntimeErrorStopsInTheDebugger)
{
    script(1, ".line 30\n SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n"
              ".line 31\n SM_RETURN 1 0");
    // The error stop asks to step over; the return then gives the notice.
    g_answers = {RT_DEBUG_STEP_OVER, RT_DEBUG_CONTINUE};
    run(1);
    ASSERT_EQ(g_stops.size(), 2u);
    EXPECT_EQ(g_stops[0].handle, handle());
    EXPECT_EQ(g_stops[0].routine, 1);
    EXPECT_EQ(g_stops[0].line, 30);
    EXPECT_GT(g_stops[0].id, 0);
    EXPECT_EQ(g_stops[1].id, 0);
    EXPECT_EQ(s()->mode, OB_MODE_DEBUG);
}

TEST_F(Debugger, WatchpointReportsEachChangeOnce)
{
    auto r = assemble(s(), kCompute);
    // A variable of a lookup table holding a string.
    OB_LOOKUP_ENTRY variable = {};
    OB_LOOKUP table = {};
    table.entries = &variable;
    table.used = 1;
    auto* node = reinterpret_cast<OT_DATA_NODE*>(&variable.data);
    *node = {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, "abc", s()->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING};
    OB_VARIABLE_INFO descriptor = {};
    descriptor.owner = &table;
    RT_WATCHPOINT* w = rt_create_watchpoint(s(), &descriptor, 1, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rt_find_watchpoint_for_address(s(), node), w);
    EXPECT_EQ(rt_find_watchpoint_for_watchid(s(), w->id), w);
    descriptor.flags = OB_VARINFO_CONSTANT;
    EXPECT_EQ(rt_create_watchpoint(s(), &descriptor, 1, 0, 0), nullptr);

    auto set_text = [&](const char* text) {
        qwstg_fee(s()->storage, ot_node_ptr(node));
        ot_node_set_ptr(node, qwstg_strdup(s()->storage, text, s()->lvalue_pool));
    };
    // The check before the instructions at the offsets of lines 10, 14, 20, then 10 again.
    s()->pcode = r->block();
    auto check_at = [&](unsigned long offset) {
        s()->pc = offset;
        return rt_debug_check(s(), r->block()->code + offset / 2);
    };
    EXPECT_EQ(check_at(0), 1);
    EXPECT_TRUE(g_stops.empty());
    set_text("abd");
    EXPECT_EQ(check_at(6), 1);
    ASSERT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(g_stops[0].line, 14);
    EXPECT_EQ(g_stops[0].id, -w->id);
    EXPECT_EQ(g_stops[0].watchpoint, w);
    set_text("abd");  // the same text again: no change
    EXPECT_EQ(check_at(14), 1);
    EXPECT_EQ(g_stops.size(), 1u);
    set_text("xyz");
    EXPECT_EQ(check_at(0), 1);
    EXPECT_EQ(g_stops.size(), 2u);

    rt_delete_watchpoint(s(), w);
    EXPECT_EQ(rt_find_watchpoint_for_address(s(), node), nullptr);
    s()->pcode = nullptr;
    qwstg_fee(s()->storage, ot_node_ptr(node));
}

TEST_F(Debugger, LinesOfTheRunningBlock)
{
    auto r = assemble(s(), kCompute);
    s()->pcode = r->block();
    s()->jump_target = RT_NO_JUMP;
    s()->pc = 12;  // the add, on line 14
    EXPECT_EQ(rt_get_current_line(s()), 14);
    EXPECT_EQ(rt_get_line_index(s()), 1u);
    EXPECT_EQ(rt_get_next_line(s()), 20);
    s()->pc = 14;
    EXPECT_EQ(rt_get_current_line(s()), 20);
    EXPECT_EQ(rt_get_next_line(s()), -1);

    // Moving the next statement: only to a line of the table.
    s()->pc = 0;
    EXPECT_EQ(rt_set_pcode_to_line(s(), 12), 0);
    EXPECT_EQ(s()->pc, 0u);
    EXPECT_EQ(s()->jump_target, RT_NO_JUMP);
    EXPECT_EQ(rt_set_pcode_to_line(s(), 14), 1);
    EXPECT_EQ(s()->pc, 6u);
    EXPECT_EQ(s()->jump_target, 6);
    EXPECT_EQ(rt_get_line_index(s()), 1u);
    s()->jump_target = RT_NO_JUMP;
    s()->pcode = nullptr;
    s()->pc = 0;
}

// The remote-debugging built-ins through the library's stand-in (qwscr90.dll beside the tests),
// which answers set-up with the number of set-ups since it was loaded.
long remote_call(obthis* s, long(QWAPI* builtin)(obthis*, unsigned long), std::vector<OT_DATA_NODE> args)
{
    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
    const long answer = builtin(s, static_cast<unsigned long>(args.size()));
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    const OT_RETURN_VAL* slot = ot_take_return_val(s, &group);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(slot->node.type, OT_TYPE_INT);
    return static_cast<short>(slot->node.data & 0xFFFF);
}

TEST(RemoteDebugging, ReleaseThenSetupLoadsTheLibraryAgain)
{
    TestSession s;
    auto text = [&](const char* t) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(qwstg_strdup(s.get()->storage, t, s.get()->lvalue_pool)),
                            OT_FLAGS_APART, OT_TYPE_STRING};
    };
    auto setup_args = [&] {
        return std::vector<OT_DATA_NODE>{text("server"), {7, OT_FLAGS_INLINE16, OT_TYPE_UINT}, text("a"), text("b"),
                                         text("c")};
    };
    EXPECT_EQ(remote_call(s, rt_zorvandebugsetup, setup_args()), 1);
    EXPECT_EQ(remote_call(s, rt_zorvandebugsetup, setup_args()), 2);
    EXPECT_EQ(remote_call(s, rt_zorvandebugrelease, {}), 1);
    EXPECT_EQ(remote_call(s, rt_zorvandebugsetup, setup_args()), 1);  // a fresh load
    EXPECT_EQ(remote_call(s, rt_zorvandebugrelease, {}), 1);
}

}  // namespace
