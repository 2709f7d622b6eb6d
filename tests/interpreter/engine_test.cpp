// The p-code engine: short listings and the values they return, the result codes of halts and
// failures, stack growth and exit repair, the choice of loop, and halts from outside.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include <windows.h>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

static qwt::TestInstance g_instance_1000;  // stands where an object of its own is needed

using namespace qwt;

namespace {

TEST(Engine, AddsTwoLongConstants)
{
    TestSession s;
    auto r = assemble(s, R"(
        49 2 0          ; SM_PUSH_CONST_LONG 2
        49 3 0          ; SM_PUSH_CONST_LONG 3
        82              ; SM_ADD_LONG
        0 1 0           ; SM_RETURN with a value
    )");
    EXPECT_EQ(r->bytes(), 20u);
    EXPECT_EQ(r->max_depth(), 2);
    RunResult out = run(s, r->block());
    EXPECT_EQ(out.code, RT_EXEC_OK);
    EXPECT_EQ(out.node().type, OT_TYPE_LONG);
    EXPECT_EQ(out.node().flags, 0x1D00);
    EXPECT_EQ(out.as_long(), 5);
    EXPECT_EQ(ot_stack_depth(s), 0u);
}

TEST(Engine, JumpsToByteOffsets)
{
    TestSession s;
    // max(7, 9) with the jump targets written as the byte offsets 22 and 26.
    auto r = assemble(s, "47 7 \n 47 9 \n 195 \n 2 22 \n 47 7 \n 3 26 \n 47 9 \n 0 1 0");
    RunResult out = run(s, r->block());
    EXPECT_EQ(out.code, RT_EXEC_OK);
    EXPECT_EQ(out.node().type, OT_TYPE_INT);
    EXPECT_EQ(out.as_int(), 9);

    const char* max_of = R"(
            SM_PUSH_CONST_INT %d
            SM_PUSH_CONST_INT %d
            SM_GT_INT
            SM_JUMPFALSE second
            SM_PUSH_CONST_INT %d
            SM_JUMP done
        second:
            SM_PUSH_CONST_INT %d
        done:
            SM_RETURN 1 0
    )";
    struct Case { int a, b, max; } cases[] = {{7, 9, 9}, {9, 7, 9}, {-3, -5, -3}, {4, 4, 4}};
    for (const Case& c : cases) {
        char listing[512];
        snprintf(listing, sizeof listing, max_of, c.a, c.b, c.a, c.b);
        EXPECT_EQ(run(s, listing).as_int(), c.max) << c.a << ", " << c.b;
    }
}

TEST(Engine, PoolConstantsComeBackTyped)
{
    TestSession s;
    RunResult d = run(s, "SM_PUSH_CONST_DOUBLE double(2.5)\n SM_RETURN 1 0");
    EXPECT_EQ(d.node().type, OT_TYPE_DOUBLE);
    EXPECT_EQ(d.node().flags, 0x0D00);
    EXPECT_TRUE(d.in_buffer);
    EXPECT_EQ(d.as_double(), 2.5);

    RunResult t = run(s, "SM_PUSH_CONST_STRING string(two words)\n SM_RETURN 1 0");
    EXPECT_EQ(t.node().type, OT_TYPE_STRING);
    EXPECT_STREQ(t.as_text(), "two words");

    RunResult m = run(s, "SM_PUSH_CONST_DEC dec(-12.50)\n SM_RETURN 1 0");
    PSH_DEC expected;
    ConvAsciiToDecimal(&expected, "-12.5");
    PSH_DEC got = m.as_dec();
    EXPECT_EQ(m.node().type, OT_TYPE_DEC);
    EXPECT_EQ(CompareDecimal(&got, &expected), 0);

    RunResult ll = run(s, "SM_PUSH_CONST_LONGLONG longlong(-5000000000)\n SM_RETURN 1 0");
    EXPECT_EQ(ll.as_longlong(), -5000000000LL);

    // The index ob_set_const answers has the top bit set: it names the group's pool.
    double v = 1.25;
    EXPECT_NE(ob_set_const(s, s.group(), &v, OT_CONST_DOUBLE, 1, sizeof v) & OB_CONST_GROUP_BIT, 0u);
}

// A routine whose group has gone finds no pool behind its constants: each push of a pool constant
// ends the routine with the engine's error (25010, shown as R0011), not with a silent failure.
TEST(Engine, APoolConstantOfAGroupThatHasGoneEndsTheRoutineWithTheEnginesError)
{
    TestSession s;
    Recorder rec;
    rec.want_events(s, RT_TRACE_ERRORS);
    for (const char* push : {"SM_PUSH_CONST_DOUBLE double(2.5)", "SM_PUSH_CONST_DEC dec(1.5)",
                             "SM_PUSH_CONST_LONGLONG longlong(5)", "SM_PUSH_CONST_STRING string(abc)",
                             "SM_PUSH_CONST_DATE time(2026-12-31)", "SM_PUSH_CONST_TIME time(23:59:00)"}) {
        auto routine = assemble(s, std::string("SM_PUSH_CONST_INT 1\n ") + push + "\n SM_RETURN 1 0");
        OB_GROUP* const running = s.get()->current_group;
        s.get()->current_group = nullptr;
        g_recorded.events.clear();
        const RunResult r = run(s, routine->block());
        s.get()->current_group = running;
        EXPECT_EQ(r.code, RT_EXEC_FAILED) << push;
        ASSERT_EQ(g_recorded.events.size(), 1u) << push;
        EXPECT_EQ(g_recorded.events[0].kind, RT_ACTIVITY_ERROR) << push;
        EXPECT_EQ(g_recorded.events[0].a, 11u) << push;
    }
}

// The creations read their class's record from the pool the same way: with the group gone they
// end the routine with the engine's error too.
TEST(Engine, ACreationWhoseRecordsGroupHasGoneEndsTheRoutineWithTheEnginesError)
{
    TestSession s;
    Recorder rec;
    rec.want_events(s, RT_TRACE_ERRORS);
    for (const char* create : {"SM_CREATE string(n_record)", "SM_CREATE_EXT_OBJ string(n_record)"}) {
        auto routine = assemble(s, std::string(create) + "\n SM_RETURN 1 0");
        OB_GROUP* const running = s.get()->current_group;
        s.get()->current_group = nullptr;
        g_recorded.events.clear();
        const RunResult r = run(s, routine->block());
        s.get()->current_group = running;
        EXPECT_EQ(r.code, RT_EXEC_FAILED) << create;
        ASSERT_EQ(g_recorded.events.size(), 1u) << create;
        EXPECT_EQ(g_recorded.events[0].kind, RT_ACTIVITY_ERROR) << create;
        EXPECT_EQ(g_recorded.events[0].a, 11u) << create;
    }
}

TEST(Engine, AssemblerRejectsWhatTheTableDoesNot)
{
    TestSession s;
    EXPECT_THROW(assemble(s, "SM_NO_SUCH_OPCODE"), std::invalid_argument);
    EXPECT_THROW(assemble(s, "SM_PUSH_CONST_LONG 1"), std::invalid_argument);  // two words wanted
    EXPECT_THROW(assemble(s, "SM_ADD_LONG 1"), std::invalid_argument);
    EXPECT_THROW(assemble(s, "SM_JUMP nowhere"), std::invalid_argument);
    EXPECT_THROW(assemble(s, "547"), std::invalid_argument);
    auto r = assemble(s, "SM_PUSH_CONST_LONG 65538L\n .line 7\n SM_RETURN 1 0");
    ASSERT_EQ(r->words().size(), 6u);
    EXPECT_EQ(r->words()[1], 2);  // low word first
    EXPECT_EQ(r->words()[2], 1);
    ASSERT_EQ(r->block()->work_line_count, 1u);
    EXPECT_EQ(r->block()->lines[0].line, 7);
    EXPECT_EQ(r->block()->lines[0].offset, 6);
}

TEST(Engine, EmptyRoutineRunsNothing)
{
    TestSession s;
    OB_PCODE_BLK empty = {};
    unsigned short code[1] = {SM_ADD_LONG};
    empty.code = code;
    empty.work_code_length = 0;
    ob_set_curr_rtinst_and_return(s, nullptr);
    EXPECT_EQ(rt_execute_pcode(s, nullptr, &empty), RT_EXEC_OK);
    ob_unset_curr_rtinst_and_return(s);
}

TEST(StackEntries, CopiesRepointTheInlineArea)
{
    struct Case { unsigned short flags, type; bool repointed; } cases[] = {
        {OT_FLAGS_APART, OT_TYPE_DOUBLE, true},     {OT_FLAGS_APART, OT_TYPE_DEC, true},
        {OT_FLAGS_APART, OT_TYPE_LONGLONG, true},   {OT_FLAGS_ARRAY, OT_TYPE_DOUBLE, false},
        {OT_FLAGS_APART, OT_TYPE_STRING, false},    {OT_FLAGS_INLINE32, OT_TYPE_LONG, false},
    };
    for (const Case& c : cases) {
        OT_STACK_ENTRY from = {}, to = {};
        // The value in the source's own inline area, or data elsewhere (an array, a text).
        const unsigned long data = c.repointed ? reinterpret_cast<unsigned long>(from.inline_area) : 0x12340;
        from.node = {data, c.flags, c.type};
        const unsigned long before = from.node.data;
        from.inline_area[3] = 0x5A;
        from.group_id = 7;
        from.lvalue = 1;
        ot_stack_copy(&to, &from);
        EXPECT_EQ(to.node.data, c.repointed ? reinterpret_cast<unsigned long>(to.inline_area) : before) << c.type;
        EXPECT_EQ(to.inline_area[3], 0x5A);
        EXPECT_EQ(to.group_id, 7);
        EXPECT_EQ(to.lvalue, 1);
    }
}

TEST(Engine, HaltFlagOnEntryRunsNothingInEitherLoop)
{
    for (bool debug : {false, true}) {
        TestSession s;
        auto r = assemble(s, "SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");
        run(s, r->block());  // the stack array exists now
        OT_STACK_ENTRY* base = s.get()->stack_base;
        const unsigned long capacity = s.get()->stack_capacity;
        if (debug)
            s.get()->breakpoints = shlist_new(s.get()->storage, s.get()->session_pool);
        s.get()->halt = 1;
        RunResult out = run(s, r->block());
        EXPECT_EQ(out.code, RT_EXEC_HALTED_ON_ENTRY) << "debug " << debug;
        EXPECT_EQ(s.get()->stack_base, base);
        EXPECT_EQ(s.get()->stack_capacity, capacity);
        EXPECT_EQ(ot_stack_depth(s), 0u);
        EXPECT_EQ(s.get()->instruction_count, 0u);
        // A halt already in progress lets routines run (the close event after a halt).
        s.get()->halt_in_progress = 1;
        s.get()->halt = 0;
        EXPECT_EQ(run(s, r->block()).code, RT_EXEC_OK);
        s.get()->breakpoints = nullptr;
    }
}

TEST(Engine, UnsupportedOpcodesFailAfterRaising25010)
{
    TestSession s;
    Recorder rec;
    rec.want_events(s, RT_TRACE_ERRORS);
    for (const char* listing : {"SM_NOOP", "SM_GLOBFUNCCALL 1 2 3", "SM_CONV_TO_REFPAK"}) {
        g_recorded.events.clear();
        EXPECT_EQ(run(s, listing).code, RT_EXEC_FAILED) << listing;
        ASSERT_EQ(g_recorded.events.size(), 1u) << listing;
        EXPECT_EQ(g_recorded.events[0].kind, RT_ACTIVITY_ERROR);
        EXPECT_EQ(g_recorded.events[0].sub_kind, 3);
        EXPECT_EQ(g_recorded.events[0].a, 11u);  // 25010 is shown as R0011
    }
    // An opcode beyond the table, as a damaged library would hold it, ends the routine the same way.
    OB_PCODE_BLK block = {};
    unsigned short code[] = {SM_PUSH_CONST_INT, 1, 600};
    block.code = code;
    block.work_code_length = sizeof code;
    block.stack_depth = 2;
    g_recorded.events.clear();
    EXPECT_EQ(run(s, &block).code, RT_EXEC_FAILED);
    EXPECT_EQ(g_recorded.events.size(), 1u);
}

TEST(Engine, StackGrowsByTheRoutineDepthAtLeastTwenty)
{
    TestSession s;
    auto small = assemble(s, "SM_PUSH_CONST_INT 1\n SM_RETURN 1 0", 0);
    run(s, small->block());
    EXPECT_EQ(s.get()->stack_capacity, 20u);  // max(1, 20)

    // 19 entries already on the stack, the first a double held in its inline area: the routine
    // needs 2 more, so the stack grows by 20 and the double moves with its entry.
    OT_STACK_ENTRY* e = s.get()->stack_base;
    double pi = 3.25;
    memcpy(e->inline_area, &pi, sizeof pi);
    e->node = {reinterpret_cast<unsigned long>(e->inline_area), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    s.get()->stack_top = s.get()->stack_base + 19;
    OT_STACK_ENTRY* before = s.get()->stack_base;
    ob_alloc_string(s, 64);  // behind the array in its sub-pool: growing must move it
    auto two = assemble(s, "SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 2\n SM_POP\n SM_RETURN 1 0", 0);
    run(s, two->block());
    EXPECT_EQ(s.get()->stack_capacity, 40u);
    EXPECT_EQ(ot_stack_depth(s), 19u);
    OT_STACK_ENTRY* moved = s.get()->stack_base;
    EXPECT_NE(moved, before);
    EXPECT_EQ(moved->node.data, reinterpret_cast<unsigned long>(moved->inline_area));
    EXPECT_EQ(ot_get_double_value(s, &moved->node), 3.25);

    s.get()->stack_top = s.get()->stack_base;
    auto deep = assemble(s, "SM_PUSH_CONST_INT 1\n SM_RETURN 1 0", 99);
    run(s, deep->block());
    EXPECT_EQ(s.get()->stack_capacity, 140u);  // grows by m = 100
}

TEST(Engine, DepthChangeIsTracedAndAPendingExceptionCutsItBack)
{
    TestSession s;
    s.trace({30});
    // Returns with one entry left over: traced, the entry stays.
    EXPECT_EQ(run(s, "SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 2\n SM_RETURN 1 0").code, RT_EXEC_OK);
    EXPECT_EQ(ot_stack_depth(s), 1u);
    EXPECT_NE(s.trace_text().find("stack size changed during a routine call\n"), std::string::npos);
    s.get()->stack_top = s.get()->stack_base;

    // SM_RETURN raising 20518 leaves an exception pending that no try block takes: the routine ends
    // with 0, the depth back where it was, and a null any as its value.
    static OB_RTINST* const kException = static_cast<OB_RTINST*>(&g_instance_1000);
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = [](obthis*, RT_ERROR_STRUCT*, const char*) { return kException; };
    HookScope hooks(h);
    RunResult out = run(s, "SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 2\n SM_RETURN 0 1");
    EXPECT_EQ(out.code, RT_EXEC_OK);
    EXPECT_EQ(ot_stack_depth(s), 0u);
    EXPECT_EQ(s.get()->pending_exception, kException);
    EXPECT_EQ(out.node().type, OT_TYPE_ANY);
    EXPECT_TRUE(out.is_null());
    s.get()->pending_exception = nullptr;
}

TEST(Engine, ExceptionTakenByItsOwnTryBlockLeavesTheEntryDepth)
{
    TestSession s;
    s.trace({30});
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = [](obthis*, RT_ERROR_STRUCT*, const char*) {
        return static_cast<OB_RTINST*>(&g_instance_1000);
    };
    HookScope hooks(h);
    // The division raises with two entries above the try statement's depth, which the dispatch
    // cuts; the catch block returns one entry deeper than the routine began, without closing the
    // statement: the engine's repair cuts that entry and pops the statement's record.
    RunResult out = run(s, R"(
            SM_PUSH_CONST_INT 1
            SM_PUSH_TRY catch fin
            SM_PUSH_CONST_DOUBLE double(1)
            SM_PUSH_CONST_DOUBLE double(0)
            SM_DIV_DOUBLE
        catch:
            SM_PUSH_CONST_INT 7
            SM_RETURN 1 0
        fin:
            SM_RETURN_SUB
    )");
    EXPECT_EQ(out.code, RT_EXEC_OK);
    EXPECT_EQ(out.as_int(), 7);
    EXPECT_EQ(ot_stack_depth(s), 0u);
    EXPECT_EQ(rt_current_try(s), nullptr);  // with the try records of the routine
    EXPECT_EQ(s.get()->caught_exception, static_cast<OB_RTINST*>(&g_instance_1000));
    EXPECT_NE(s.trace_text().find("Jumping to Catch block.\n"), std::string::npos);
    EXPECT_EQ(s.trace_text().find("stack size changed"), std::string::npos);
    s.get()->caught_exception = nullptr;
}

// The debugger's event callback of the debug-loop tests: moves the next statement to line 2 at
// the first stop, and keeps stepping (or ends the routine when asked).
int g_stops;
long g_answer;
long QWAPI moving_callback(RT_STOP_RECORD* stop, void*)
{
    if (g_stops++ == 0)
        rt_set_pcode_to_line(stop->session, 2);
    return g_answer;
}

TEST(Engine, DebugLoopCountsInstructionsAndTakesJumpTargetsFirst)
{
    TestSession s;
    auto r = assemble(s, R"(
        .line 1
            SM_PUSH_CONST_INT 1
            SM_RETURN 1 0
        .line 2
        other:
            SM_PUSH_CONST_INT 2
            SM_RETURN 1 0
    )");
    run(s, r->block());
    EXPECT_EQ(s.get()->instruction_count, 0u);  // the fast loop counts nothing

    // Stepping into every line, the session deep enough that no return notice is due.
    s.get()->breakpoints = shlist_new(s.get()->storage, s.get()->session_pool);
    s.get()->debug_event_callback = reinterpret_cast<void*>(moving_callback);
    s.get()->call_depth = 5;
    s.get()->step_mode = RT_STEP_INTO;
    g_stops = 0;
    g_answer = RT_DEBUG_STEP_INTO;
    RunResult out = run(s, r->block());
    EXPECT_EQ(out.as_int(), 2);
    EXPECT_EQ(s.get()->instruction_count, 2u);  // the pass that jumped ran nothing
    EXPECT_EQ(s.get()->jump_target, RT_NO_JUMP);
    EXPECT_EQ(g_stops, 2);  // lines 1 and 2; the return shares line 2

    // The answer "end the routine" ends it before the instruction runs.
    g_stops = 1;
    g_answer = RT_DEBUG_END_ROUTINE;
    s.get()->instruction_count = 0;
    EXPECT_EQ(run(s, r->block()).code, RT_EXEC_FAILED);
    EXPECT_EQ(s.get()->instruction_count, 0u);
    shlist_delete(s.get()->breakpoints);
    s.get()->breakpoints = nullptr;
    s.get()->debug_event_callback = nullptr;
    s.get()->call_depth = 0;
    s.get()->step_mode = RT_STEP_RUN;
}

TEST(Engine, InstructionTracingChoosesTheDebugLoop)
{
    const char* listing = "SM_PUSH_CONST_INT 1\n SM_RETURN 1 0";
    // Level 31 writes a line once per line; level 34 every instruction with its operands.
    struct Case {
        int level;
        const char* trace;
    } cases[] = {
        {31, "Executing instruction at line 0\n"},
        {34, "Executing pcode #0 (SM_PUSH_CONST_INT 1) at\tline 0\n"
             "Executing pcode #4 (SM_RETURN 1\t0)\tat line\t0\n"},
    };
    for (const Case& c : cases) {
        TestSession s;
        s.trace({c.level});
        EXPECT_EQ(run(s, listing).as_int(), 1);
        EXPECT_EQ(s.trace_text(), c.trace) << c.level;
        EXPECT_EQ(s.get()->instruction_count, 2u) << c.level;
    }
    TestSession quiet;
    quiet.trace({30});
    run(quiet, listing);
    EXPECT_EQ(quiet.trace_text(), "");
    EXPECT_EQ(quiet.get()->instruction_count, 0u);
}

// A halt from outside: rt_external_halt is called from the line events of the instruction trace,
// which the debug loop sends for every new line.
struct HaltPlan {
    int halt_at;                 // number of the check (counting from 0) that halts
    OB_PCODE_BLK* nested;        // run once at the first check, when set
    long answer;                 // what rt_external_halt answered, when it returned
    int checks;
};
HaltPlan g_plan;

void halting_event(obthis* s, long, long, unsigned long, unsigned long, unsigned long)
{
    const int n = g_plan.checks++;
    if (n == 0 && g_plan.nested) {
        OB_PCODE_BLK* nested = g_plan.nested;
        g_plan.nested = nullptr;
        rt_execute_pcode(s, nullptr, nested);
    }
    if (n == g_plan.halt_at)
        g_plan.answer = rt_external_halt();
}

// Reached through the system's own frames: the halt must not be thrown through them.
LRESULT CALLBACK halting_window_procedure(HWND, UINT, WPARAM, LPARAM)
{
    g_plan.answer = rt_external_halt();
    return 0;
}

TEST(Engine, ExternalHaltLeavesTheInnermostActivation)
{
    TestSession s;
    Recorder rec;
    rec.want_events(s, RT_TRACE_LINES);
    RT_HOOKS h = rt_hooks();
    h.trace_event = halting_event;
    HookScope hooks(h);
    // One instruction a line, so that each sends its line event.
    auto inner = assemble(s, ".line 1\n SM_PUSH_CONST_INT 5\n .line 2\n SM_RETURN 1 0");
    auto outer = assemble(s, ".line 11\n SM_PUSH_CONST_INT 1\n .line 12\n SM_PUSH_CONST_INT 2\n .line 13\n SM_POP\n"
                             ".line 14\n SM_RETURN 1 0");

    // Events 0, 3 and 4 are the outer routine's, 1 and 2 the nested one's. The halt comes after the
    // nested routine has returned: the outer activation is in task slot 0 again, so the halt
    // reaches it.
    g_plan = {3, inner->block(), 12345, 0};
    RunResult out = run(s, outer->block());
    EXPECT_EQ(out.code, RT_EXEC_FAILED);
    EXPECT_EQ(g_plan.answer, 12345) << "rt_external_halt returned instead of leaving the engine";
    EXPECT_EQ(g_plan.checks, 4);  // nothing ran after the halt
    EXPECT_TRUE(s.get()->halt);
    EXPECT_TRUE(s.get()->halt_in_progress);
    EXPECT_EQ(ot_stack_depth(s), 0u);  // cut back: a halt is in progress
    ASSERT_EQ(g_recorded.terminate_flags.size(), 1u);
    EXPECT_EQ(g_recorded.terminate_flags[0], 0);
    EXPECT_EQ(rt_get_current_task_info(RT_TASK_INFO_JMPBUF), nullptr);

    // A halt inside the nested routine ends that activation; the outer one finishes the
    // instruction it was at and stops there because of the halt flag.
    s.get()->halt = s.get()->halt_in_progress = 0;
    g_plan = {1, inner->block(), 12345, 0};
    EXPECT_EQ(run(s, outer->block()).code, RT_EXEC_FAILED);
    EXPECT_EQ(g_plan.answer, 12345);
    EXPECT_EQ(g_plan.checks, 2);
    EXPECT_EQ(ot_stack_depth(s), 0u);

    // Inside a foreign call the halt only sets the flags; the loop stops after the instruction.
    s.get()->halt = s.get()->halt_in_progress = 0;
    h.trace_event = [](obthis*, long, long, unsigned long, unsigned long, unsigned long) {
        RtForeignCallScope foreign;
        g_plan.answer = rt_external_halt();
    };
    HookScope foreign_hooks(h);
    EXPECT_EQ(run(s, outer->block()).code, RT_EXEC_FAILED);
    EXPECT_EQ(g_plan.answer, RT_HALT_DEFERRED);
    s.get()->halt = s.get()->halt_in_progress = 0;

    // So it does when the system's frames lie between, even without a scope that says so.
    h.trace_event = [](obthis*, long, long, unsigned long, unsigned long, unsigned long) {
        CallWindowProcA(halting_window_procedure, nullptr, WM_NULL, 0, 0);
    };
    HookScope system_hooks(h);
    g_plan.answer = 12345;
    EXPECT_EQ(run(s, outer->block()).code, RT_EXEC_FAILED);
    EXPECT_EQ(g_plan.answer, RT_HALT_DEFERRED);
    EXPECT_TRUE(s.get()->halt);
    EXPECT_EQ(ot_stack_depth(s), 0u);  // what the one instruction pushed is cut back
    s.get()->halt = s.get()->halt_in_progress = 0;

    // After the last activation: nothing to leave.
    EXPECT_EQ(rt_external_halt(), RT_HALT_NO_ENGINE);
    EXPECT_FALSE(s.get()->halt);
    long other_thread = 0;
    std::thread([&] { other_thread = rt_external_halt(); }).join();
    EXPECT_EQ(other_thread, RT_HALT_NO_SESSION);
}

TEST(Engine, HandlerFailureEndsTheRoutine)
{
    TestSession s;
    // Pushing a constant the pool does not hold fails; the entries pushed before stay.
    RunResult out = run(s, "SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_STRING 0x7000L\n SM_RETURN 1 0");
    EXPECT_EQ(out.code, RT_EXEC_FAILED);
    EXPECT_EQ(ot_stack_depth(s), 1u);
}

}  // namespace
