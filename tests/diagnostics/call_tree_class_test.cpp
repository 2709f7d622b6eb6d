// The call-tree model through its script classes, over hand-made traces (1000 ticks a second):
// the tree's shape, every node class's values, a run begun inside a routine, activities inside a
// statement, a broken trace, and the refusals.
#include "tests/diagnostics/trace_classes.h"
#include "tests/foundation/child_run.h"

namespace traceclasses {
namespace {

constexpr uint32_t kSystemRoutineWord = 0xFFFFFFFFu;
constexpr uint32_t kUserObjectClass = 16491u << 16 | kTypedefGroup;

class CallTreeClass : public TraceClassTest {
protected:
    OB_RTINST* built_tree(const Bytes& records, uint32_t activities)
    {
        write(closed_file(records, activities, 1000, 3));
        OB_RTINST* t = make("TraceTree");
        EXPECT_EQ(result(call(trTree_SetTraceFileName, t, {text_arg(file.c_str())})), OB_TRACE_OK);
        EXPECT_EQ(result(call(trTree_BuildModel, t)), OB_TRACE_OK);
        return t;
    }
    std::vector<OB_RTINST*> children(OB_RTINST* node) { return list(treeComposite_EntryList, node); }
    long type(OB_RTINST* node) { return static_cast<long>(call(treeNode_GetActivityType, node).node.data); }
    // The shape of a subtree: activity types, children in brackets.
    std::string shape(OB_RTINST* node)
    {
        std::string text = std::to_string(type(node));
        const long t = type(node);
        if (t == 1 || t == 5 || t == 6 || t == 10) {
            std::string inner;
            for (OB_RTINST* c : children(node))
                inner += (inner.empty() ? "" : " ") + shape(c);
            if (!inner.empty())
                text += "[" + inner + "]";
        }
        return text;
    }
    std::string shapes(const std::vector<OB_RTINST*>& nodes)
    {
        std::string text;
        for (OB_RTINST* n : nodes)
            text += (text.empty() ? "" : " ") + shape(n);
        return text;
    }
};

TEST_F(CallTreeClass, TheRunAsATreeWithEveryNodeClass)
{
    const uint32_t w = app_class(kUser);
    Bytes r;
    r.u8(9).u8(1).u64(1).text("run");                                 // no node
    r.u8(1).u8(1).u64(2).u32(kSystemRoutineWord).u32(0xFFFF).u32(0);  // the run's pseudo-routine
    r.u8(2).u8(3).u64(3).u32(7);
    r.u8(1).u8(2).u64(4).u32(w).u32(vtables["of_compute"]).u32(0x44);  // closes it: begun inside of_compute
    r.u8(1).u8(1).u64(10).u32(w).u32(vtables["of_none"]).u32(5);
    r.u8(2).u8(3).u64(11).u32(3);
    r.u8(7).u8(3).u64(12).u32(9).text("note");
    r.u8(5).u8(1).u64(13).u32(kUserObjectClass).u32(0x77);
    r.u8(1).u8(1).u64(14).u32(w).u32(vtables["ue_go"]).u32(0x77);
    r.u8(1).u8(2).u64(15).u32(w).u32(vtables["ue_go"]).u32(0x77);
    r.u8(5).u8(2).u64(16).u32(kUserObjectClass).u32(0x77);
    r.u8(4).u8(1).u64(17).u32(15);
    r.u8(4).u8(2).u64(18).u32(15);
    r.u8(8).u8(3).u64(19).u32(20001).text("bad");
    r.u8(10).u8(1).u64(20);
    r.u8(10).u8(2).u64(21);
    r.u8(1).u8(2).u64(22).u32(w).u32(vtables["of_none"]).u32(5);
    r.u8(9).u8(2).u64(30);                                        // at top level: skipped
    r.u8(1).u8(2).u64(31).u32(w).u32(vtables["of_read"]).u32(0);  // entered before the run
    OB_RTINST* t = built_tree(r, 19);
    EXPECT_EQ(static_cast<long>(call(trTree_GetNumberOfActivities, t).node.data), 19);
    EXPECT_EQ(seconds(call(trTree_GetCollectionTime, t)), "0.003");
    EXPECT_EQ(text(call(trTree_GetTraceFileName, t)), file);
    EXPECT_EQ(text(call(trTree_GetTraceApplicationName, t)), "payroll");

    const std::vector<OB_RTINST*> top = children(t);
    EXPECT_EQ(shapes(top), "1[2] 1[2 7 5[1] 4 8 10]");
    ASSERT_EQ(top.size(), 2u);

    // The pseudo-routine took the identity of the routine whose exit closed it.
    OB_RTINST* begun = top[0];
    EXPECT_EQ(class_of(begun), "tracetreeroutine");
    EXPECT_EQ(text(call(treeRoutine_GetName, begun)), "of_compute(long, Ref string) long");
    EXPECT_EQ(ob_get_ulong_field(s(), begun, 0) != 0, true) << "field 0 holds the native";
    EXPECT_EQ(static_cast<unsigned long>(call(treeRoutine_GetObjectId, begun).node.data), 0x44u);
    EXPECT_EQ(seconds(call(treeRoutine_GetEnterTimerValue, begun)), "0.002");
    EXPECT_EQ(seconds(call(treeRoutine_GetExitTimerValue, begun)), "0.004");
    EXPECT_EQ(object(call(treeNode_GetParentNode, begun)), nullptr);

    OB_RTINST* main = top[1];
    EXPECT_EQ(text(call(treeRoutine_GetName, main)), "of_none()");
    EXPECT_EQ(text(call(treeRoutine_GetClassName, main)), "app`n_user");
    EXPECT_EQ(text(call(treeRoutine_GetLibraryName, main)), path);
    EXPECT_EQ(call(treeRoutine_GetIsEvent, main).node.data, 0u);
    EXPECT_EQ(seconds(call(treeRoutine_GetExitTimerValue, main)), "0.022");
    const std::vector<OB_RTINST*> inside = children(main);
    ASSERT_EQ(inside.size(), 6u);
    const char* classes[] = {"tracetreeline", "tracetreeuser",  "tracetreeobject",
                             "tracetreeesql", "tracetreeerror", "tracetreegarbagecollect"};
    for (size_t i = 0; i < inside.size(); ++i) {
        EXPECT_EQ(class_of(inside[i]), classes[i]);
        EXPECT_EQ(object(call(treeNode_GetParentNode, inside[i])), main);
    }
    EXPECT_EQ(static_cast<unsigned long>(call(treeLine_GetLineNumber, inside[0]).node.data), 3u);
    EXPECT_EQ(seconds(call(treeLine_GetTimerValue, inside[0])), "0.011");
    EXPECT_EQ(text(call(treeUser_GetMessage, inside[1])), "note");
    EXPECT_EQ(static_cast<long>(call(treeUser_GetArgument, inside[1]).node.data), 9);
    EXPECT_EQ(seconds(call(treeUser_GetTimerValue, inside[1])), "0.012");
    EXPECT_TRUE(is_null(call(treeError_GetMessage, inside[1]))) << "a user event is no error";
    OB_RTINST* created = inside[2];
    EXPECT_EQ(text(call(treeObject_GetClassName, created)), "userobject");
    EXPECT_EQ(static_cast<unsigned long>(call(treeObject_GetObjectId, created).node.data), 0x77u);
    EXPECT_EQ(call(treeObject_GetIsCreate, created).node.data, 1u);
    EXPECT_EQ(seconds(call(treeObject_GetEnterTimerValue, created)), "0.013");
    EXPECT_EQ(seconds(call(treeObject_GetExitTimerValue, created)), "0.016");
    const std::vector<OB_RTINST*> constructor = children(created);
    ASSERT_EQ(constructor.size(), 1u);
    EXPECT_EQ(text(call(treeRoutine_GetName, constructor[0])), "ue_go()");
    EXPECT_EQ(call(treeRoutine_GetIsEvent, constructor[0]).node.data, 1u);
    EXPECT_EQ(object(call(treeNode_GetParentNode, constructor[0])), created);
    EXPECT_EQ(text(call(treeESQL_GetName, inside[3])), "DB Select");
    EXPECT_EQ(seconds(call(treeESQL_GetEnterTimerValue, inside[3])), "0.017");
    EXPECT_EQ(seconds(call(treeESQL_GetExitTimerValue, inside[3])), "0.018");
    EXPECT_EQ(text(call(treeError_GetMessage, inside[4])), "bad");
    EXPECT_EQ(static_cast<long>(call(treeError_GetSeverity, inside[4]).node.data), 20001);
    EXPECT_EQ(seconds(call(treeError_GetTimerValue, inside[4])), "0.019");
    EXPECT_EQ(seconds(call(treeGC_GetEnterTimerValue, inside[5])), "0.02");
    EXPECT_EQ(seconds(call(treeGC_GetExitTimerValue, inside[5])), "0.021");
    EXPECT_TRUE(children(inside[5]).empty());

    // Destroying the tree: the native goes, the object answers as one without.
    EXPECT_EQ(result(call(trTree_DestroyModel, t)), OB_TRACE_OK);
    EXPECT_EQ(result(call(trTree_DestroyModel, t)), OB_TRACE_NO_MODEL);
    long answer = 0;
    EXPECT_TRUE(list(treeComposite_EntryList, t, &answer).empty());
    EXPECT_EQ(answer, OB_TRACE_NO_MODEL);
}

// The tree the test made is the current instance of every routine it calls, and nothing refers to
// it: with freed storage filled at once, a collection inside a call that took it would be read.
TEST(CallTreeClassUnderTheHeapFill, TheRunAsATreeWithEveryNodeClass)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "CallTreeClass.TheRunAsATreeWithEveryNodeClass"), 0u);
}

TEST_F(CallTreeClass, StatementsWithActivitiesInsideAndBrokenTraces)
{
    const uint32_t w = app_class(kUser), a = vtables["of_compute"], b = vtables["of_none"];
    Bytes r;
    // A statement during which an event runs: the event follows the statement at its level, and
    // the statement's exit still closes it.
    r.u8(1).u8(1).u64(1).u32(w).u32(a).u32(1);
    r.u8(4).u8(1).u64(2).u32(14);
    r.u8(1).u8(1).u64(3).u32(w).u32(b).u32(1);
    r.u8(1).u8(2).u64(4).u32(w).u32(b).u32(1);
    r.u8(4).u8(2).u64(5).u32(14);
    r.u8(1).u8(2).u64(6).u32(w).u32(a).u32(1);
    // A run's end met while a routine is open: a consistency error; the builder goes on at top level.
    r.u8(1).u8(1).u64(10).u32(w).u32(a).u32(1);
    r.u8(9).u8(2).u64(11);
    r.u8(1).u8(1).u64(12).u32(w).u32(b).u32(1);
    r.u8(1).u8(2).u64(13).u32(w).u32(b).u32(1);
    // A routine whose exit never comes.
    r.u8(1).u8(1).u64(20).u32(w).u32(a).u32(1);
    r.u8(2).u8(3).u64(21).u32(8);
    OB_RTINST* t = built_tree(r, 12);
    const std::vector<OB_RTINST*> top = children(t);
    EXPECT_EQ(shapes(top), "1[4 1] 1 1 1[2]");
    ASSERT_EQ(top.size(), 4u);
    const std::vector<OB_RTINST*> first = children(top[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(text(call(treeESQL_GetName, first[0])), "DB Insert");
    EXPECT_EQ(seconds(call(treeESQL_GetExitTimerValue, first[0])), "0.005");
    EXPECT_EQ(seconds(call(treeRoutine_GetExitTimerValue, top[0])), "0.006");
    EXPECT_EQ(seconds(call(treeRoutine_GetExitTimerValue, top[1])), "0") << "never closed";
    EXPECT_EQ(seconds(call(treeRoutine_GetExitTimerValue, top[3])), "0");
}

TEST_F(CallTreeClass, RefusalsAndAnswersWithoutATree)
{
    OB_RTINST* t = make("TraceTree");
    EXPECT_TRUE(is_null(call(trTree_GetCollectionTime, t)));
    EXPECT_EQ(text(call(trTree_GetTraceFileName, t)), "");
    EXPECT_EQ(result(call(trTree_BuildModel, t)), OB_TRACE_NO_FILE_NAMED);
    EXPECT_EQ(result(call(trTree_DestroyModel, t)), OB_TRACE_NO_MODEL);
    EXPECT_EQ(result(call(trTree_SetTraceFileName, t, {null_text_arg()})), -1);
    Bytes r;
    r.u8(10).u8(1).u64(1);
    r.u8(10).u8(2).u64(2);
    write(closed_file(r, 2));
    ASSERT_EQ(result(call(trTree_SetTraceFileName, t, {text_arg(file.c_str())})), OB_TRACE_OK);
    long answer = 0;
    EXPECT_TRUE(list(treeComposite_EntryList, t, &answer).empty());
    EXPECT_EQ(answer, OB_TRACE_NO_MODEL) << "not built";
    // A null progress argument is refused with 16, never a null result.
    const OT_DATA_NODE null_object = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), kUser};
    EXPECT_EQ(result(call(trTree_BuildModel, t, {null_object, text_arg("of_go_on"), long_arg(10)})),
              OB_TRACE_BAD_PROGRESS);
    // The progress function fires at every activity and answers false: the tree takes every record.
    OB_RTINST* user = create(kUser);
    const OT_DATA_NODE progress = {reinterpret_cast<unsigned long>(user), OT_FLAGS_APART, kUser};
    ob_push_current_group(s(), group);  // the fixture's own group shares the id of "app"
    EXPECT_EQ(result(call(trTree_BuildModel, t, {progress, text_arg("of_skip"), long_arg(0)})), OB_TRACE_OK);
    ob_pop_current_group(s(), 1);
    EXPECT_EQ(result(call(trTree_BuildModel, t)), OB_TRACE_MODEL_BUILT);
    EXPECT_EQ(result(call(trTree_SetTraceFileName, t, {text_arg(file.c_str())})), OB_TRACE_MODEL_BUILT);
    EXPECT_EQ(shapes(children(t)), "10");
    EXPECT_EQ(result(call(trTree_DeleteModel, t)), OB_TRACE_OK);
    EXPECT_EQ(result(call(trTree_DeleteModel, t)), OB_TRACE_OK);

    OB_RTINST* gone = make("TraceTree");
    write(closed_file(r, 2, 1000, 0, OB_TIMER_CLOCK, {folder + "gone.qwd"}));
    ASSERT_EQ(result(call(trTree_SetTraceFileName, gone, {text_arg(file.c_str())})), OB_TRACE_OK);
    EXPECT_EQ(result(call(trTree_BuildModel, gone)), OB_TRACE_NO_LIBRARIES);
    s()->security = 1;
    EXPECT_EQ(result(call(trTree_BuildModel, gone)), OB_TRACE_SECURED);
    s()->security = 0;
    call(trTree_DeleteModel, gone);
}

}  // namespace
}  // namespace traceclasses
