// Posted calls: a routine of a class queued as a request of the session by the posted invoke and
// run only when the queue hands the request over, with the request's own copies of the arguments
// (a by-reference argument writes into the request's copy, never into a variable that may be gone).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

#include "sessions/sessions.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"

using namespace qwt;

namespace {

enum : unsigned short { L = 2, S = 6 };

// What the posted routine saw when it ran.
struct Taken {
    int runs = 0;
    long posted_flag = -1;
    unsigned long number = 0;
    std::string text;
} g_taken;

}  // namespace

// A system-library routine of this executable: records its arguments and writes 99 through the
// by-reference third one.
extern "C" __declspec(dllexport) long __stdcall rt_test_posted_take(obthis* s, unsigned long count)
{
    ++g_taken.runs;
    g_taken.posted_flag = s->posted_call;
    if (count != 3)
        return 0;
    g_taken.number = ot_get_next_evaled_arg_no_convert(s)->data;
    const OT_DATA_NODE* text = ot_get_next_evaled_arg_no_convert(s);
    g_taken.text = static_cast<const char*>(ot_node_ptr(text));
    const OT_DATA_NODE* ref = ot_get_next_evaled_arg_no_convert(s);
    ot_assign_ref_long(s, static_cast<OT_REFPAK*>(ot_node_ptr(ref)), 99, 0);
    return 1;
}

namespace {

class PostedCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_taken = Taken();
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), session.group(), "n_poster", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS,
                                    0, &st);
        ASSERT_EQ(st, 0u);
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        give_protos(
            s(), session.group(), cls,
            {{"take", {{L}, {S}, {L, 1}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, exe, "rt_test_posted_take@8"}});
        runtime_class = ob_get_runtime_class(s(), session.group(), cls);
        ASSERT_NE(runtime_class, nullptr);
    }
    obthis* s() { return session.get(); }
    // Runs every queued local request; the count run.
    int drain()
    {
        int ran = 0;
        OB_REQUEST* r = nullptr;
        while (s()->request_queue->next_request(OB_QUEUE_LOCAL, &r) == 0 && r) {
            EXPECT_EQ(r->execute(s()), 0);
            r->Release();
            r = nullptr;
            ++ran;
        }
        return ran;
    }

    Recorder recorder;
    TestSession session;
    unsigned short cls = OB_NO_CLASS;
    OB_RUNTIME_CLASS* runtime_class = nullptr;
};

TEST_F(PostedCalls, RunWhenTheQueueTakesThemWithCopiesOfTheArguments)
{
    session.trace({30});
    char text[] = "posted";
    OT_DATA_NODE variable = {5, OT_FLAGS_INLINE32, L};
    OT_DATA_NODE args[] = {
        {41, OT_FLAGS_INLINE32, L},
        {reinterpret_cast<unsigned long>(text), OT_FLAGS_APART | OT_PASS_READONLY, S},
        {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), &variable, OB_NO_GROUP)), OT_PASS_BYREF, L}};
    ASSERT_EQ(ob_rtclass_invoke_async(s(), runtime_class, nullptr, 0, nullptr, args, 3, 0), 0);
    EXPECT_EQ(g_taken.runs, 0) << "nothing runs before the queue hands the request over";
    const OT_DATA_NODE* at_once = rtReturnValGet(s());
    ASSERT_NE(at_once, nullptr);
    EXPECT_EQ(at_once->type, 8);
    EXPECT_EQ(at_once->flags, 0x1D01);
    EXPECT_THAT(session.trace_text(), ::testing::HasSubstr("Executing POSTED function"));

    text[0] = 'X';  // the poster's text changes before the call runs
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(g_taken.runs, 1);
    EXPECT_EQ(g_taken.posted_flag, 1);
    EXPECT_EQ(s()->posted_call, 0);
    EXPECT_EQ(g_taken.number, 41u);
    EXPECT_EQ(g_taken.text, "posted");
    EXPECT_EQ(variable.data, 5u) << "the by-reference write went into the request's copy";
    EXPECT_THAT(session.trace_text(), ::testing::HasSubstr("Starting posted function or event\n"));

    // By name; a name the class does not have is refused at once.
    ASSERT_EQ(ob_rtclass_invoke_async(s(), runtime_class, nullptr, 0xFFFF, "take", args, 3, 0), 0);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(g_taken.runs, 2);
    EXPECT_EQ(ob_rtclass_invoke_async(s(), runtime_class, nullptr, 0xFFFF, "missing", args, 3, 0),
              OB_E_INVOKE_NO_ROUTINE);
    EXPECT_EQ(drain(), 0);
}

// The posted call without an object of a class's routine: queued through the runtime class's
// posted invoke (1); a post the session cannot queue raises its error and answers 0.
TEST_F(PostedCalls, APostedCallWithoutAnObjectGoesThroughTheRuntimeClass)
{
    OT_DATA_NODE variable = {5, OT_FLAGS_INLINE32, L};
    char text[] = "simple";
    OT_DATA_NODE args[] = {
        {7, OT_FLAGS_INLINE32, L},
        {reinterpret_cast<unsigned long>(text), OT_FLAGS_APART | OT_PASS_READONLY, S},
        {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), &variable, OB_NO_GROUP)), OT_PASS_BYREF, L}};
    EXPECT_EQ(ot_post_call(s(), runtime_class, 0, 3, args), 1);
    EXPECT_EQ(g_taken.runs, 0);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(g_taken.runs, 1);
    EXPECT_EQ(g_taken.number, 7u);
    EXPECT_EQ(g_taken.text, "simple");
    EXPECT_EQ(ot_post_call(s(), nullptr, 0, 3, args), 0) << "no runtime class";

    RaisedErrors errors;
    RT_HOOKS rows = rt_hooks();
    rows.post_call = nullptr;
    HookScope scope(rows);
    EXPECT_EQ(ot_post_call(s(), runtime_class, 0, 3, args), 0);
    EXPECT_EQ(errors.take_number(), rt_normalize_error_id(s(), 20521));
    EXPECT_EQ(drain(), 0);
}

TEST_F(PostedCalls, WithoutTheSessionsRowThePostFails)
{
    RT_HOOKS rows = rt_hooks();
    rows.post_call = nullptr;
    HookScope scope(rows);
    OT_DATA_NODE args[] = {{1, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_NULL_APART, S}, {0, OT_PASS_BYREF, L}};
    const long result = ob_rtclass_invoke_async(s(), runtime_class, nullptr, 0, nullptr, args, 3, 0);
    EXPECT_EQ(result, OB_E_FAIL);
    EXPECT_EQ(ob_invoke_error_for(19, result), 20521);
    EXPECT_EQ(drain(), 0);
}

}  // namespace
