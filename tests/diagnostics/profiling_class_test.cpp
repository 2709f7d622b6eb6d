// The profiling model through its script classes, over hand-made traces whose times are whole
// milliseconds (1000 ticks a second) so that every statistic can be worked out by hand: routines,
// lines and calls with hits, self and total times, recursion, merged call lists, percentages, the
// lists and the refusals.
#include "tests/diagnostics/trace_classes.h"
#include "tests/foundation/child_run.h"

#include "diagnostics/profiling/progress.h"

namespace traceclasses {
namespace {

class ProfilingClass : public TraceClassTest {
protected:
    // The run of the main test, times in milliseconds:
    //   A (of_compute) entered at 0; line 10 at 10; line 11 at 20, where A calls B (of_none)
    //   from 30 to 50, then from 60 to 90 with B calling itself from 65 to 75; line 12 at 95,
    //   where A calls B from 96 to 98; A returns at 100. Then a DB Select from 110 to 130.
    Bytes main_run()
    {
        const uint32_t a = vtables["of_compute"], b = vtables["of_none"], w = app_class(kUser);
        Bytes r;
        r.u8(9).u8(1).u64(0).text("run");
        r.u8(1).u8(1).u64(0).u32(w).u32(a).u32(1);
        r.u8(2).u8(3).u64(10).u32(10);
        r.u8(2).u8(3).u64(20).u32(11);
        r.u8(1).u8(1).u64(30).u32(w).u32(b).u32(1);
        r.u8(1).u8(2).u64(50).u32(w).u32(b).u32(1);
        r.u8(1).u8(1).u64(60).u32(w).u32(b).u32(1);
        r.u8(1).u8(1).u64(65).u32(w).u32(b).u32(1);
        r.u8(1).u8(2).u64(75).u32(w).u32(b).u32(1);
        r.u8(1).u8(2).u64(90).u32(w).u32(b).u32(1);
        r.u8(2).u8(3).u64(95).u32(12);
        r.u8(1).u8(1).u64(96).u32(w).u32(b).u32(1);
        r.u8(1).u8(2).u64(98).u32(w).u32(b).u32(1);
        r.u8(1).u8(2).u64(100).u32(w).u32(a).u32(1);
        r.u8(4).u8(1).u64(110).u32(15);
        r.u8(7).u8(3).u64(120).u32(1).text("inside");  // not profiled
        r.u8(4).u8(2).u64(130).u32(15);
        r.u8(9).u8(2).u64(140);
        return r;
    }
    OB_RTINST* built_model(const Bytes& records, uint32_t activities)
    {
        write(closed_file(records, activities, 1000, 7));
        OB_RTINST* p = make("Profiling");
        EXPECT_EQ(result(call(prof_SetTraceFileName, p, {text_arg(file.c_str())})), OB_TRACE_OK);
        EXPECT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_OK);
        return p;
    }
    std::string name(OB_RTINST* routine) { return text(call(profRoutine_GetName, routine)); }
    OB_RTINST* routine_named(OB_RTINST* model, const std::string& n)
    {
        for (OB_RTINST* r : list(prof_RoutineList, model))
            if (name(r) == n)
                return r;
        return nullptr;
    }
    long count(Routine routine, OB_RTINST* on) { return static_cast<long>(call(routine, on).node.data); }
    std::string time(Routine routine, OB_RTINST* on) { return seconds(call(routine, on)); }
};

TEST_F(ProfilingClass, RoutinesLinesAndCallsOfARunWithRecursionAndAStatement)
{
    OB_RTINST* p = built_model(main_run(), 18);
    EXPECT_EQ(count(prof_GetNumberOfActivities, p), 18);
    EXPECT_EQ(time(prof_GetCollectionTime, p), "0.007");
    EXPECT_EQ(text(call(prof_GetTraceFileName, p)), file);
    EXPECT_EQ(text(call(prof_GetTraceApplicationName, p)), "payroll");

    // Every routine in order of creation, the root first; the system pseudo-routine is in none.
    std::vector<std::string> names;
    for (OB_RTINST* r : list(prof_RoutineList, p))
        names.push_back(name(r));
    EXPECT_EQ(names, (std::vector<std::string>{"<System>", "of_compute(long, Ref string) long", "of_none()",
                                               "DB Select"}));
    OB_RTINST* a = routine_named(p, "of_compute(long, Ref string) long");
    OB_RTINST* b = routine_named(p, "of_none()");
    OB_RTINST* select = routine_named(p, "DB Select");
    ASSERT_TRUE(a && b && select);

    // Hits, self, minimum and maximum self, total, minimum and maximum total (ms), percent of
    // the root total 120 ms (self and total), kind.
    const struct {
        OB_RTINST* routine;
        long hits;
        const char *self, *min_self, *max_self, *total, *min_total, *max_total;
        double percent_self, percent_total;
        long kind;
    } rows[] = {
        {a, 1, "0.048", "0.048", "0.048", "0.1", "0.1", "0.1", 40.0, 83.333, 1},
        {b, 4, "0.052", "0.002", "0.02", "0.052", "0.002", "0.03", 43.333, 43.333, 1},
        {select, 1, "0.02", "0.02", "0.02", "0.02", "0.02", "0.02", 16.666, 16.666, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(name(row.routine));
        EXPECT_EQ(count(profRoutine_GetHitCount, row.routine), row.hits);
        EXPECT_EQ(time(profRoutine_GetAbsoluteSelfTime, row.routine), row.self);
        EXPECT_EQ(time(profRoutine_GetMinSelfTime, row.routine), row.min_self);
        EXPECT_EQ(time(profRoutine_GetMaxSelfTime, row.routine), row.max_self);
        EXPECT_EQ(time(profRoutine_GetAbsoluteTotalTime, row.routine), row.total);
        EXPECT_EQ(time(profRoutine_GetMinTotalTime, row.routine), row.min_total);
        EXPECT_EQ(time(profRoutine_GetMaxTotalTime, row.routine), row.max_total);
        EXPECT_DOUBLE_EQ(real(call(profRoutine_GetPercentSelfTime, row.routine)), row.percent_self);
        EXPECT_DOUBLE_EQ(real(call(profRoutine_GetPercentTotalTime, row.routine)), row.percent_total);
        const OT_RETURN_VAL kind = call(profRoutine_GetKind, row.routine);
        EXPECT_EQ(kind.node.type, 16578);
        EXPECT_EQ(static_cast<long>(kind.node.data), row.kind);
    }
    OB_RTINST* root = nullptr;
    {
        OT_DATA_NODE variable = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), 16577};
        OT_REFPAK* pack = ot_build_simple_refpak(s(), &variable, OB_NO_GROUP);
        EXPECT_EQ(
            result(call(prof_SystemRoutine, p, {{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, 16577}})),
            OB_TRACE_OK);
        root = static_cast<OB_RTINST*>(ot_node_ptr(&variable));
        qwstg_fee(s()->storage, pack);
    }
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(name(root), "<System>");
    EXPECT_EQ(count(profRoutine_GetHitCount, root), 1);
    EXPECT_EQ(time(profRoutine_GetAbsoluteTotalTime, root), "0.12");
    EXPECT_EQ(time(profRoutine_GetAbsoluteSelfTime, root), "0");
    EXPECT_DOUBLE_EQ(real(call(profRoutine_GetPercentTotalTime, root)), 100.0);

    // A's lines: line 0 from 0 to 10, 10 from 10 to 20, 11 from 20 to 95 less 50 in B, 12 from 95
    // to 100 less 2 in B.
    const std::vector<OB_RTINST*> lines = list(profRoutine_LineList, a);
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        long number;
        const char *self, *total;
        double percent_self, percent_total;
        size_t calls;
    } line_rows[] = {{0, "0.01", "0.01", 20.833, 10.0, 0},
                     {10, "0.01", "0.01", 20.833, 10.0, 0},
                     {11, "0.025", "0.075", 52.083, 75.0, 1},
                     {12, "0.003", "0.005", 6.25, 5.0, 1}};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(line_rows[i].number);
        EXPECT_EQ(count(profLine_GetLineNumber, lines[i]), line_rows[i].number);
        EXPECT_EQ(count(profLine_GetHitCount, lines[i]), 1);
        EXPECT_EQ(time(profLine_GetAbsoluteSelfTime, lines[i]), line_rows[i].self);
        EXPECT_EQ(time(profLine_GetAbsoluteTotalTime, lines[i]), line_rows[i].total);
        EXPECT_DOUBLE_EQ(real(call(profLine_GetPercentSelfTime, lines[i])), line_rows[i].percent_self);
        EXPECT_DOUBLE_EQ(real(call(profLine_GetPercentTotalTime, lines[i])), line_rows[i].percent_total);
        EXPECT_EQ(list(profLine_OutgoingCallList, lines[i]).size(), line_rows[i].calls);
        EXPECT_EQ(object(call(profLine_GetRoutine, lines[i])), a);
    }
    // B's only line: four invocations, the recursive one inside the second.
    const std::vector<OB_RTINST*> b_lines = list(profRoutine_LineList, b);
    ASSERT_EQ(b_lines.size(), 1u);
    EXPECT_EQ(count(profLine_GetHitCount, b_lines[0]), 4);
    EXPECT_EQ(time(profLine_GetAbsoluteSelfTime, b_lines[0]), "0.052");
    EXPECT_EQ(time(profLine_GetAbsoluteTotalTime, b_lines[0]), "0.062");
    // Its four closings: 30-50 (self 20, total 20), 65-75 (10, 10), 60-90 less the 10 inside
    // (20, 30), 96-98 (2, 2).
    EXPECT_EQ(time(profLine_GetMinSelfTime, b_lines[0]), "0.002");
    EXPECT_EQ(time(profLine_GetMaxSelfTime, b_lines[0]), "0.02");
    EXPECT_EQ(time(profLine_GetMinTotalTime, b_lines[0]), "0.002");
    EXPECT_EQ(time(profLine_GetMaxTotalTime, b_lines[0]), "0.03");
    // A line that closed once has its one time as minimum and maximum.
    EXPECT_EQ(time(profLine_GetMinSelfTime, lines[2]), "0.025");
    EXPECT_EQ(time(profLine_GetMaxSelfTime, lines[2]), "0.025");
    EXPECT_EQ(time(profLine_GetMinTotalTime, lines[2]), "0.075");
    EXPECT_EQ(time(profLine_GetMaxTotalTime, lines[2]), "0.075");

    // B's incoming calls, one per calling line: A's line 11 (two calls, the outer total only
    // counted once), B's own line 0 (the recursion, no non-recursive total), A's line 12.
    const std::vector<OB_RTINST*> in = list(profRoutine_IncomingCallList, b, nullptr, {int_arg(0)});
    ASSERT_EQ(in.size(), 3u);
    const struct {
        OB_RTINST* caller;
        long line, hits;
        const char *self, *total;
        double caller_total, callee_self, callee_total;
    } calls[] = {{a, 11, 2, "0.04", "0.05", 50.0, 76.923, 96.153},
                 {b, 0, 1, "0.01", "0.01", 19.23, 19.23, 19.23},
                 {a, 12, 1, "0.002", "0.002", 2.0, 3.846, 3.846}};
    for (size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(object(call(profCall_GetCallingRoutine, in[i])), calls[i].caller);
        EXPECT_EQ(count(profLine_GetLineNumber, object(call(profCall_GetCallingLine, in[i]))), calls[i].line);
        EXPECT_EQ(object(call(profCall_GetCalledRoutine, in[i])), b);
        EXPECT_EQ(count(profCall_GetHitCount, in[i]), calls[i].hits);
        EXPECT_EQ(time(profCall_GetAbsoluteSelfTime, in[i]), calls[i].self);
        EXPECT_EQ(time(profCall_GetAbsoluteTotalTime, in[i]), calls[i].total);
        EXPECT_DOUBLE_EQ(real(call(profCall_GetPercentCallerTotalTime, in[i])), calls[i].caller_total);
        EXPECT_DOUBLE_EQ(real(call(profCall_GetPercentCalleeSelfTime, in[i])), calls[i].callee_self);
        EXPECT_DOUBLE_EQ(real(call(profCall_GetPercentCalleeTotalTime, in[i])), calls[i].callee_total);
    }
    // Merged by calling routine: A's two calls become one without a calling line.
    const std::vector<OB_RTINST*> merged_in = list(profRoutine_IncomingCallList, b, nullptr, {int_arg(1)});
    ASSERT_EQ(merged_in.size(), 2u);
    OB_RTINST* from_a = merged_in[0];
    EXPECT_EQ(object(call(profCall_GetCallingRoutine, from_a)), a);
    EXPECT_TRUE(is_null(call(profCall_GetCallingLine, from_a)));
    EXPECT_EQ(count(profCall_GetHitCount, from_a), 3);
    EXPECT_EQ(time(profCall_GetAbsoluteSelfTime, from_a), "0.042");
    EXPECT_EQ(time(profCall_GetAbsoluteTotalTime, from_a), "0.052");
    EXPECT_DOUBLE_EQ(real(call(profCall_GetPercentCallerTotalTime, from_a)), 52.0);
    EXPECT_DOUBLE_EQ(real(call(profCall_GetPercentCalleeSelfTime, from_a)), 80.769);
    EXPECT_EQ(merged_in[1], in[1]) << "the recursion is B's own, unmerged";
    // A's outgoing calls: per line, and merged by called routine (A has lines other than 0).
    EXPECT_EQ(list(profRoutine_OutgoingCallList, a, nullptr, {int_arg(0)}).size(), 2u);
    EXPECT_EQ(list(profRoutine_OutgoingCallList, a, nullptr, {int_arg(1)}), (std::vector<OB_RTINST*>{from_a}));
    // B has no lines but 0: its outgoing list is never merged.
    EXPECT_EQ(list(profRoutine_OutgoingCallList, b, nullptr, {int_arg(1)}), (std::vector<OB_RTINST*>{in[1]}));

    // Classes: "<ESQL>" first, then the group's class; a routine's class, and the class's routines.
    const std::vector<OB_RTINST*> classes = list(prof_ClassList, p);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(text(call(profClass_GetName, classes[0])), "<ESQL>");
    EXPECT_EQ(text(call(profClass_GetLibraryName, classes[0])), "");
    EXPECT_EQ(text(call(profClass_GetName, classes[1])), "app`n_user");
    EXPECT_EQ(text(call(profClass_GetLibraryName, classes[1])), path);
    EXPECT_EQ(object(call(profRoutine_GetClass, a)), classes[1]);
    EXPECT_EQ(object(call(profRoutine_GetClass, root)), nullptr);
    const std::vector<OB_RTINST*> own = list(profClass_RoutineList, classes[1]);
    EXPECT_EQ(own.size(), 2u);

    // The end of a Profiling object ends its model (its destroy event destroys and deletes it).
    {
        OB_RTINST* other = built_model(main_run(), 18);
        ASSERT_EQ(list(prof_RoutineList, other).size(), 4u);
        ob_destroy_rtinst(s(), other);
    }

    // Destroying the model: the script objects of its natives go with it, the model's own object
    // has no native afterwards.
    EXPECT_EQ(result(call(prof_DestroyModel, p)), OB_TRACE_OK);
    EXPECT_EQ(result(call(prof_DestroyModel, p)), OB_TRACE_NO_MODEL);
    EXPECT_EQ(text(call(prof_GetTraceFileName, p)), "");
    EXPECT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_NO_FILE_NAMED);
}

TEST_F(ProfilingClass, TracesWithoutTimeOrWithoutRoutines)
{
    // No timer: every time 0 and every percentage 0, the counts still right.
    const uint32_t a = vtables["of_compute"], w = app_class(kUser);
    Bytes none;
    none.u8(1).u8(1).u32(w).u32(a).u32(1);
    none.u8(2).u8(3).u32(4);
    none.u8(1).u8(2).u32(w).u32(a).u32(1);
    none.u8(1).u8(1).u32(w).u32(a).u32(1);
    none.u8(1).u8(2).u32(w).u32(a).u32(1);
    write(closed_file(none, 5, 0, 0, OB_TIMER_NONE));
    OB_RTINST* p = make("Profiling");
    ASSERT_EQ(result(call(prof_SetTraceFileName, p, {text_arg(file.c_str())})), OB_TRACE_OK);
    ASSERT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_OK);
    OB_RTINST* r = routine_named(p, "of_compute(long, Ref string) long");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(count(profRoutine_GetHitCount, r), 2);
    EXPECT_EQ(time(profRoutine_GetAbsoluteTotalTime, r), "0");
    EXPECT_DOUBLE_EQ(real(call(profRoutine_GetPercentTotalTime, r)), 0.0);
    const std::vector<OB_RTINST*> lines = list(profRoutine_LineList, r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(count(profLine_GetHitCount, lines[1]), 1) << "line 4, closed at the first exit";
    EXPECT_EQ(count(profLine_GetHitCount, lines[0]), 2);
    call(prof_DeleteModel, p);

    // Only a run's bracket and a user event: the root alone, total 0.
    Bytes bracket;
    bracket.u8(9).u8(1).u64(1).text("empty");
    bracket.u8(7).u8(3).u64(2).u32(0).text("note");
    bracket.u8(9).u8(2).u64(3);
    OB_RTINST* q = built_model(bracket, 3);
    const std::vector<OB_RTINST*> routines = list(prof_RoutineList, q);
    ASSERT_EQ(routines.size(), 1u);
    EXPECT_EQ(name(routines[0]), "<System>");
    EXPECT_EQ(time(profRoutine_GetAbsoluteTotalTime, routines[0]), "0");
    EXPECT_TRUE(list(prof_ClassList, q).empty());
}

TEST_F(ProfilingClass, ABrokenTraceStillBuilds)
{
    // A routine begun before the run (its exit comes first), a mismatched exit, and a routine
    // whose exit never comes: each abandons what is open; the rest is accumulated.
    const uint32_t a = vtables["of_compute"], b = vtables["of_none"], w = app_class(kUser);
    Bytes r;
    r.u8(1).u8(2).u64(5).u32(w).u32(b).u32(1);  // top-level exit: skipped
    r.u8(1).u8(1).u64(10).u32(w).u32(a).u32(1);
    r.u8(1).u8(2).u64(20).u32(w).u32(a).u32(1);  // a: 10 ms
    r.u8(1).u8(1).u64(30).u32(w).u32(a).u32(1);
    r.u8(10).u8(2).u64(35);  // not a's exit: consistency error
    r.u8(1).u8(1).u64(40).u32(w).u32(b).u32(1);
    r.u8(1).u8(2).u64(44).u32(w).u32(b).u32(1);  // b: 4 ms
    r.u8(1).u8(1).u64(50).u32(w).u32(a).u32(1);  // never left
    OB_RTINST* p = built_model(r, 8);
    OB_RTINST* ra = routine_named(p, "of_compute(long, Ref string) long");
    OB_RTINST* rb = routine_named(p, "of_none()");
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(count(profRoutine_GetHitCount, ra), 1);
    EXPECT_EQ(time(profRoutine_GetAbsoluteTotalTime, ra), "0.01");
    EXPECT_EQ(count(profRoutine_GetHitCount, rb), 1);
    EXPECT_EQ(time(profRoutine_GetAbsoluteTotalTime, rb), "0.004");
}

TEST_F(ProfilingClass, TheProgressFunctionFiresAtEachStepAndFalseSkipsTheActivity)
{
    // Six calls of B, twelve activities. A step of 25 percent fires at 3, 6, 9 and 12; answering
    // false skips those four: the entry of the second call, the exits of the third and sixth.
    // What is left: call 1; call 3 holding call 4, closed by the exit of call 5; call 6 never left.
    const uint32_t b = vtables["of_none"], w = app_class(kUser);
    Bytes r;
    for (uint64_t i = 0; i < 6; ++i) {
        r.u8(1).u8(1).u64(10 * i).u32(w).u32(b).u32(1);
        r.u8(1).u8(2).u64(10 * i + 5).u32(w).u32(b).u32(1);
    }
    write(closed_file(r, 12));
    OB_RTINST* user = create(kUser);
    const OT_DATA_NODE object = {reinterpret_cast<unsigned long>(user), OT_FLAGS_APART, kUser};
    // The session fixture's own group is current under the id the loader also gave "app": the
    // interpreter's calls look groups up by id through the current group first.
    ob_push_current_group(s(), group);
    const struct {
        const char* function;
        long percent, hits;
    } rows[] = {{"of_go_on", 25, 6}, {"of_skip", 25, 3}, {"of_skip", 500, 6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        OB_RTINST* p = make("Profiling");
        ASSERT_EQ(result(call(prof_SetTraceFileName, p, {text_arg(file.c_str())})), OB_TRACE_OK);
        ASSERT_EQ(result(call(prof_BuildModel, p, {object, text_arg(row.function), long_arg(row.percent)})),
                  OB_TRACE_OK);
        OB_RTINST* called = routine_named(p, "of_none()");
        ASSERT_NE(called, nullptr);
        EXPECT_EQ(count(profRoutine_GetHitCount, called), row.hits) << "percent " << row.percent;
        call(prof_DeleteModel, p);
    }
    ob_pop_current_group(s(), 1);
}

// With new storage filled at once, the word of the function's boolean answer beyond its 16 bits
// is not zero.
TEST(ProfilingClassUnderTheHeapFill, TheProgressFunctionsFalseIsRead)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1",
                                 "ProfilingClass.TheProgressFunctionFires*:ProfilingClass.AStepOfTenPercent*"),
              0u);
}

TEST_F(ProfilingClass, AStepOfTenPercentOn95ActivitiesFiresAtEveryNinthAndAtTheEnd)
{
    // The function answers false, so the steps at which it fires are the ones answering false.
    OB_RTINST* user = create(kUser);
    ob_push_current_group(s(), group);
    TraceProgress progress;
    ASSERT_EQ(progress.set_up(s(), 95, user, "of_skip", 10), OB_TRACE_OK);
    std::vector<unsigned long> fired;
    for (unsigned long i = 1; i <= 100; ++i)
        if (!progress.step(1))
            fired.push_back(i);
    EXPECT_EQ(fired, (std::vector<unsigned long>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 95, 96, 97, 98, 99, 100}))
        << "past the total every step stays at the total";
    progress.reset();
    EXPECT_TRUE(progress.step(1)) << "reset: nothing fires";
    ob_pop_current_group(s(), 1);
}

TEST_F(ProfilingClass, RefusalsAndAnswersWithoutAModel)
{
    OB_RTINST* p = make("Profiling");
    EXPECT_TRUE(is_null(call(prof_GetCollectionTime, p)));
    EXPECT_EQ(count(prof_GetNumberOfActivities, p), 0);
    EXPECT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_NO_FILE_NAMED);
    EXPECT_EQ(result(call(prof_DestroyModel, p)), OB_TRACE_NO_MODEL);
    long answer = 0;
    EXPECT_TRUE(list(prof_RoutineList, p, &answer).empty());
    EXPECT_EQ(answer, OB_TRACE_NO_MODEL);
    EXPECT_EQ(result(call(prof_SetTraceFileName, p, {null_text_arg()})), -1);
    EXPECT_EQ(result(call(prof_SetTraceFileName, p, {text_arg((folder + "none.trc").c_str())})),
              OB_TRACE_OPEN_ERROR);

    write(closed_file(main_run(), 18));
    ASSERT_EQ(result(call(prof_SetTraceFileName, p, {text_arg(file.c_str())})), OB_TRACE_OK);
    // Progress arguments: a null object, an object without the event, an event of another shape.
    OB_RTINST* user = create(kUser);
    const OT_DATA_NODE null_object = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), kUser};
    const OT_DATA_NODE some = {reinterpret_cast<unsigned long>(user), OT_FLAGS_APART, kUser};
    EXPECT_EQ(result(call(prof_BuildModel, p, {null_object, text_arg("ue_go"), long_arg(10)})), -1);
    EXPECT_EQ(result(call(prof_BuildModel, p, {some, text_arg("ue_none"), long_arg(10)})), OB_TRACE_BAD_PROGRESS);
    EXPECT_EQ(result(call(prof_BuildModel, p, {some, text_arg("ue_go"), long_arg(10)})),
              OB_TRACE_BAD_PROGRESS_EVENT);
    EXPECT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_OK);
    EXPECT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_MODEL_BUILT);
    EXPECT_EQ(result(call(prof_SetTraceFileName, p, {text_arg(file.c_str())})), OB_TRACE_MODEL_BUILT);

    // A trace whose library is gone cannot be built.
    OB_RTINST* q = make("Profiling");
    write(closed_file(main_run(), 18, 1000, 0, OB_TIMER_CLOCK, {folder + "gone.qwd"}), folder + "gone.trc");
    ASSERT_EQ(result(call(prof_SetTraceFileName, q, {text_arg((folder + "gone.trc").c_str())})), OB_TRACE_OK);
    EXPECT_EQ(result(call(prof_BuildModel, q)), OB_TRACE_NO_LIBRARIES);

    s()->security = 1;
    EXPECT_EQ(result(call(prof_BuildModel, q)), OB_TRACE_SECURED);
    EXPECT_EQ(result(call(prof_SetTraceFileName, q, {text_arg(file.c_str())})), OB_TRACE_SECURED);
    s()->security = 0;
    EXPECT_EQ(result(call(prof_DeleteModel, q)), OB_TRACE_OK);
    EXPECT_EQ(result(call(prof_DeleteModel, q)), OB_TRACE_OK);
}

}  // namespace
}  // namespace traceclasses
