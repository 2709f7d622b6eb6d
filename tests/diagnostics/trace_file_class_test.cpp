// The script class TraceFile over hand-made trace files that name the fixture's group: the
// activity objects in file order with their fields (names resolved through the group map in a
// private session), the header's values, the end of the activities and Reset, and the refusals.
#include "tests/diagnostics/trace_classes.h"

namespace traceclasses {
namespace {

constexpr uint32_t kUserObjectClass = 16491u << 16 | kTypedefGroup;  // a system class
constexpr uint32_t kGlobalFunctions = 16569u << 16 | kTypedefGroup;  // the built-in global functions

class TraceFileClass : public TraceClassTest {
protected:
    OB_RTINST* open_tracefile()
    {
        OB_RTINST* f = make("TraceFile");
        EXPECT_NE(f, nullptr);
        return f;
    }
    std::vector<OB_RTINST*> all_activities(OB_RTINST* f)
    {
        std::vector<OB_RTINST*> out;
        for (int i = 0; i < 50; ++i) {
            OB_RTINST* a = object(call(traceFile_NextActivity, f));
            if (!a)
                break;
            out.push_back(a);
        }
        return out;
    }
};

TEST_F(TraceFileClass, ActivitiesComeAsObjectsOfTheirKindsClassesWithTheirFields)
{
    Bytes r;
    r.u8(9).u8(1).u64(5).text("run");
    r.u8(1).u8(1).u64(1500).u32(app_class(kUser)).u32(vtables["of_compute"]).u32(0xABCD);
    r.u8(2).u8(3).u64(2000).u32(42);
    r.u8(4).u8(1).u64(2001).u32(451);
    r.u8(5).u8(2).u64(2002).u32(kUserObjectClass).u32(0x1234);
    r.u8(7).u8(3).u64(2003).u32(9).text("note");
    r.u8(8).u8(3).u64(2004).u32(20001).text("bad");
    r.u8(1).u8(2).u64(2005).u32(kGlobalFunctions).u32(5).u32(0);
    r.u8(1).u8(1).u64(2006).u32(app_class(kUser)).u32(vtables["ue_go"]).u32(0x10);
    r.u8(6).u8(1).u64(2007).u32(app_class(0x7777)).u32(0x99);  // a class the group does not have
    r.u8(9).u8(2).u64(3000);
    r.u8(10).u8(1).u64(4001);
    write(closed_file(r, 12, 1000, 1500));

    OB_RTINST* f = open_tracefile();
    ASSERT_EQ(result(call(traceFile_Open, f, {text_arg(file.c_str())})), OB_TRACE_OK);
    EXPECT_EQ(result(call(traceFile_GetLastError, f)), OB_TRACE_OK);
    EXPECT_EQ(call(traceFile_GetNumberOfActivities, f).node.data, 12u);
    EXPECT_EQ(text(call(traceFile_GetFileName, f)), file);
    EXPECT_EQ(text(call(traceFile_GetApplicationName, f)), "payroll");
    EXPECT_EQ(seconds(call(traceFile_GetCollectionTime, f)), "1.5");

    const std::vector<OB_RTINST*> a = all_activities(f);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(result(call(traceFile_GetLastError, f)), OB_TRACE_NO_MORE);
    const char* classes[] = {"tracebeginend", "traceroutine", "traceline",     "traceesql",
                             "traceobject",   "traceuser",    "traceerror",    "traceroutine",
                             "traceroutine",  "traceobject",  "tracebeginend", "tracegarbagecollect"};
    const struct {
        long kind, sub_kind;
        const char* time;
    } common[] = {{9, 1, "0.005"}, {1, 1, "1.5"},   {2, 3, "2"},     {4, 1, "2.001"},
                  {5, 2, "2.002"}, {7, 3, "2.003"}, {8, 3, "2.004"}, {1, 2, "2.005"},
                  {1, 1, "2.006"}, {6, 1, "2.007"}, {9, 2, "3"},     {10, 1, "4.001"}};
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(class_of(a[i]), classes[i]);
        EXPECT_EQ(ob_get_int_field(s(), a[i], 0), common[i].kind);
        EXPECT_EQ(ob_get_int_field(s(), a[i], 1), common[i].sub_kind);
        EXPECT_EQ(seconds_field(a[i], 2), common[i].time);
    }
    EXPECT_EQ(text_field(a[0], 3), "run");
    // A routine of the group: library, qualified class, signature, not an event, object id.
    EXPECT_EQ(text_field(a[1], 3), path);
    EXPECT_EQ(text_field(a[1], 4), "app`n_user");
    EXPECT_EQ(text_field(a[1], 5), "of_compute(long, Ref string) long");
    EXPECT_EQ(ob_get_int_field(s(), a[1], 6), 0);
    EXPECT_EQ(ob_get_ulong_field(s(), a[1], 7), 0xABCDu);
    EXPECT_EQ(ob_get_ulong_field(s(), a[2], 3), 42u);
    EXPECT_EQ(text_field(a[3], 3), "DB Execute Immediate");
    // An object of a system class: no library, no qualifier.
    EXPECT_EQ(text_field(a[4], 3), "");
    EXPECT_EQ(text_field(a[4], 4), "userobject");
    EXPECT_EQ(ob_get_ulong_field(s(), a[4], 5), 0x1234u);
    EXPECT_EQ(text_field(a[5], 3), "note");
    EXPECT_EQ(ob_get_long_field(s(), a[5], 4), 9);
    EXPECT_EQ(text_field(a[6], 3), "bad");
    EXPECT_EQ(ob_get_long_field(s(), a[6], 4), 20001);
    // A built-in global function has neither library nor class name.
    EXPECT_EQ(text_field(a[7], 3), "");
    EXPECT_EQ(text_field(a[7], 4), "");
    // An event: its name without "+", flagged.
    EXPECT_EQ(text_field(a[8], 5), "ue_go()");
    EXPECT_EQ(ob_get_int_field(s(), a[8], 6), 1);
    // A class the group lacks: no names, not a failure.
    EXPECT_EQ(text_field(a[9], 4), "");
    EXPECT_EQ(text_field(a[10], 3), "") << "an end record has no label";

    // Reset brings the first activity back.
    EXPECT_EQ(result(call(traceFile_Reset, f)), OB_TRACE_OK);
    OB_RTINST* first = object(call(traceFile_NextActivity, f));
    EXPECT_EQ(class_of(first), "tracebeginend");
    EXPECT_EQ(result(call(traceFile_Close, f)), OB_TRACE_OK);
    EXPECT_EQ(result(call(traceFile_GetLastError, f)), OB_TRACE_NOT_OPEN) << "no native after close";
}

TEST_F(TraceFileClass, WithoutATimerEveryTimeIsZero)
{
    Bytes r;
    r.u8(2).u8(3).u32(7);
    r.u8(10).u8(1);
    write(closed_file(r, 2, 0, 0, OB_TIMER_NONE));
    OB_RTINST* f = open_tracefile();
    ASSERT_EQ(result(call(traceFile_Open, f, {text_arg(file.c_str())})), OB_TRACE_OK);
    EXPECT_EQ(seconds(call(traceFile_GetCollectionTime, f)), "0");
    const std::vector<OB_RTINST*> a = all_activities(f);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(seconds_field(a[0], 2), "0");
    EXPECT_EQ(ob_get_ulong_field(s(), a[0], 3), 7u);
    EXPECT_EQ(class_of(a[1]), "tracegarbagecollect");
    ob_destroy_rtinst(s(), f);  // its destroy event closes the file
}

TEST_F(TraceFileClass, RefusalsAndAnswersWithoutAFile)
{
    OB_RTINST* f = open_tracefile();
    // No native: the documented defaults.
    EXPECT_EQ(result(call(traceFile_GetLastError, f)), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(call(traceFile_GetNumberOfActivities, f).node.data, 0u);
    EXPECT_EQ(text(call(traceFile_GetFileName, f)), "");
    EXPECT_TRUE(is_null(call(traceFile_GetCollectionTime, f)));
    EXPECT_EQ(object(call(traceFile_NextActivity, f)), nullptr);
    EXPECT_EQ(result(call(traceFile_Reset, f)), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(result(call(traceFile_Close, f)), OB_TRACE_NOT_OPEN);
    EXPECT_EQ(result(call(traceFile_Open, f, {null_text_arg()})), -1) << "a null name: a null result";

    // A file whose writer never closed it: 11, and the native stays bound until Close.
    Bytes never;
    never.field("QWTRACE").field("INTEL 01 193").field("payroll");
    for (int i = 0; i < 6; ++i)
        never.u32(0);
    never.u64(1000).u64(0).u32(OB_TIMER_CLOCK).u32(0);
    for (int i = 0; i < 6; ++i)
        never.u32(0);
    write(never.b);
    EXPECT_EQ(result(call(traceFile_Open, f, {text_arg(file.c_str())})), OB_TRACE_INVALID_FILE);
    EXPECT_EQ(result(call(traceFile_Open, f, {text_arg(file.c_str())})), OB_TRACE_ALREADY_OPEN);
    EXPECT_EQ(result(call(traceFile_Close, f)), OB_TRACE_OK);
    EXPECT_EQ(result(call(traceFile_Open, f, {text_arg((folder + "none.trc").c_str())})), OB_TRACE_OPEN_ERROR);
    EXPECT_EQ(result(call(traceFile_Close, f)), OB_TRACE_OK);

    // A valid file whose library is gone: 25, the header still answered.
    Bytes r;
    r.u8(10).u8(1).u64(1);
    write(closed_file(r, 1, 1000, 0, OB_TIMER_CLOCK, {folder + "deleted.qwd"}));
    EXPECT_EQ(result(call(traceFile_Open, f, {text_arg(file.c_str())})), OB_TRACE_NO_LIBRARIES);
    EXPECT_EQ(text(call(traceFile_GetFileName, f)), file);
    EXPECT_EQ(text(call(traceFile_GetApplicationName, f)), "payroll");
    EXPECT_EQ(result(call(traceFile_Close, f)), OB_TRACE_OK);

    s()->security = 1;
    EXPECT_EQ(result(call(traceFile_Open, f, {text_arg(file.c_str())})), OB_TRACE_SECURED);
    s()->security = 0;
}

}  // namespace
}  // namespace traceclasses
