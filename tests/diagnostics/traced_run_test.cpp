// A real run traced and read back: a routine of two lines run three times by the engine and a
// collection, recorded with the clock timer, then profiled and rebuilt as a call tree, with the
// counts of calls and lines the routine gives.
#include "tests/diagnostics/trace_classes.h"

namespace traceclasses {
namespace {

class TracedRun : public TraceClassTest {};

TEST_F(TracedRun, ProfiledAndRebuiltAsATree)
{
    OB_RTINST* user = create(kUser);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(ob_open_trace(s(), file.c_str(), OB_TIMER_CLOCK), OB_TRACE_OK);
    ASSERT_EQ(ob_enable_event_trace(s(), OB_ACT_LINE), OB_TRACE_OK);
    ASSERT_EQ(ob_enable_event_trace(s(), OB_ACT_GARBAGE_COLLECT), OB_TRACE_OK);
    ASSERT_EQ(ob_begin_trace(s(), "three calls"), OB_TRACE_OK);
    // The session fixture's own group is current under the id the loader also gave "app": the
    // engine's calls look groups up by id through the current group first.
    ob_push_current_group(s(), group);
    // Only the collection asked for below runs: none falls due at the end of a call.
    s()->gc_time_limit = 0xFFFFFFFFul;
    s()->gc_last_time = GetTickCount();
    OT_DATA_NODE args[2] = {long_arg(1), long_arg(2)};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rtRoutineExec(s(), handle(kUser), user, RT_BY_INSTANCE, 0, args, 2, vtables["of_steps"], 0, 0),
                  RT_RAN);
    ob_run_garbage_collection(s(), 1);
    ob_pop_current_group(s(), 1);
    ASSERT_EQ(ob_end_trace(s()), OB_TRACE_OK);
    ASSERT_EQ(ob_close_trace(s()), OB_TRACE_OK);

    // Begin, three times a routine entry, lines 5 and 6 and its exit, the collection's entry and
    // exit, the end of the run.
    OB_RTINST* p = make("Profiling");
    ASSERT_EQ(result(call(prof_SetTraceFileName, p, {text_arg(file.c_str())})), OB_TRACE_OK);
    EXPECT_EQ(static_cast<long>(call(prof_GetNumberOfActivities, p).node.data), 1 + 3 * 4 + 2 + 1);
    ASSERT_EQ(result(call(prof_BuildModel, p)), OB_TRACE_OK);
    std::vector<std::string> names;
    OB_RTINST* steps = nullptr;
    OB_RTINST* collection = nullptr;
    for (OB_RTINST* r : list(prof_RoutineList, p)) {
        names.push_back(text(call(profRoutine_GetName, r)));
        if (names.back() == "of_steps(long, long) boolean")
            steps = r;
        if (names.back() == "<Garbage Collect>")
            collection = r;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"<System>", "of_steps(long, long) boolean", "<Garbage Collect>"}));
    ASSERT_TRUE(steps && collection);
    EXPECT_EQ(call(profRoutine_GetHitCount, steps).node.data, 3u);
    EXPECT_EQ(call(profRoutine_GetHitCount, collection).node.data, 1u);
    EXPECT_EQ(static_cast<long>(call(profRoutine_GetKind, collection).node.data), 5);
    std::vector<std::pair<unsigned long, unsigned long>> lines;
    for (OB_RTINST* l : list(profRoutine_LineList, steps))
        lines.emplace_back(call(profLine_GetLineNumber, l).node.data, call(profLine_GetHitCount, l).node.data);
    EXPECT_EQ(lines, (std::vector<std::pair<unsigned long, unsigned long>>{{0, 3}, {5, 3}, {6, 3}}));
    const std::vector<OB_RTINST*> in = list(profRoutine_IncomingCallList, steps, nullptr, {int_arg(0)});
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(call(profCall_GetHitCount, in[0]).node.data, 3u);
    EXPECT_EQ(text(call(profRoutine_GetName, object(call(profCall_GetCallingRoutine, in[0])))), "<System>");
    call(prof_DeleteModel, p);

    OB_RTINST* t = make("TraceTree");
    ASSERT_EQ(result(call(trTree_SetTraceFileName, t, {text_arg(file.c_str())})), OB_TRACE_OK);
    ASSERT_EQ(result(call(trTree_BuildModel, t)), OB_TRACE_OK);
    const std::vector<OB_RTINST*> top = list(treeComposite_EntryList, t);
    ASSERT_EQ(top.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(class_of(top[i]), "tracetreeroutine");
        EXPECT_EQ(ob_get_ulong_field(s(), top[i], 0) != 0, true);
        EXPECT_EQ(static_cast<unsigned long>(call(treeRoutine_GetObjectId, top[i]).node.data),
                  reinterpret_cast<unsigned long>(user));
        const std::vector<OB_RTINST*> inside = list(treeComposite_EntryList, top[i]);
        ASSERT_EQ(inside.size(), 2u);
        EXPECT_EQ(call(treeLine_GetLineNumber, inside[0]).node.data, 5u);
        EXPECT_EQ(call(treeLine_GetLineNumber, inside[1]).node.data, 6u);
    }
    EXPECT_EQ(class_of(top[3]), "tracetreegarbagecollect");
    ob_destroy_rtinst(s(), t);  // its destroy event ends the tree with its nodes' objects
}

}  // namespace
}  // namespace traceclasses
