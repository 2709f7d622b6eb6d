// Posted calls: a routine of a class queued as a request of the session by the posted invoke and
// run only when the queue hands the request over, with the request's own copies of the arguments
// (a by-reference argument writes into the request's copy, never into a variable that may be gone).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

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

// Another: reads field 1 of each object of its array argument.
std::vector<long> g_fields;
extern "C" __declspec(dllexport) long __stdcall rt_test_posted_objects(obthis* s, unsigned long count)
{
    g_fields.clear();
    const OT_DATA_NODE* arg = count == 1 ? ot_get_next_evaled_arg_no_convert(s) : nullptr;
    auto* array = arg && ot_node_is_array(arg) ? static_cast<OB_NARRAY*>(ot_node_ptr(arg)) : nullptr;
    for (unsigned long i = 1; array && i <= ot_array_num_items(s, array); ++i) {
        const OT_DATA_NODE* item = ob_array_item(s, array, i);
        auto* object = item ? static_cast<OB_RTINST*>(ot_node_ptr(item)) : nullptr;
        g_fields.push_back(object ? ob_get_long_field(s, object, 0) : -1);
    }
    return 1;
}

namespace {

class PostedCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_taken = Taken();
        object_class = declare_object_class();
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), session.group(), "n_poster", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS,
                                    0, &st);
        ASSERT_EQ(st, 0u);
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        give_protos(
            s(), session.group(), cls,
            {{"take", {{L}, {S}, {L, 1}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, exe, "rt_test_posted_take@8"},
             {"objects", {{object_class, 0, true}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, exe,
              "rt_test_posted_objects@8"}});
        runtime_class = ob_get_runtime_class(s(), session.group(), cls);
        ASSERT_NE(runtime_class, nullptr);
    }
    obthis* s() { return session.get(); }
    // A class of one long field, and its objects.
    unsigned short declare_object_class()
    {
        unsigned long st = 0;
        const unsigned short id =
            ob_type_declare_class(s(), session.group(), "n_obj", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        EXPECT_EQ(st, 0u);
        OB_GROUP* group = session.group();
        unsigned short class_id = id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &group, &class_id);
        if (e && e->record) {
            e->image = reinterpret_cast<OB_IMAGE_NODE*>(image_);
            e->record->image_items = 1;
        }
        give_protos(s(), session.group(), id, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
        return id;
    }
    OB_RTINST* object(unsigned short id, long value)
    {
        OB_RTINST* instance = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), session.group(), id, nullptr, &instance), 0);
        if (instance)
            ob_set_long_field(s(), instance, 0, value);
        return instance;
    }
    long live() { return s()->group_table[kTestGroupId].live_instances; }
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

    unsigned short object_class = OB_NO_CLASS;
    OT_DATA_NODE image_[1] = {{0, OT_FLAGS_INLINE32, L}};  // outlives the session, which holds the entry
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

// The objects of an array argument live until the call has run: the request's copy of the array
// holds them, and a collection marks what the queued request holds.
TEST_F(PostedCalls, ObjectsOfAnArrayArgumentLiveUntilTheCallRuns)
{
    const unsigned short id = object_class;
    const long before = live();
    OB_NARRAY* array = ot_array_create_unbounded(s(), static_cast<unsigned long>(id) << 16 | kTestGroupId,
                                                 OT_FLAGS_NULL_APART);
    ASSERT_NE(array, nullptr);
    for (long value : {11L, 22L}) {
        OT_DATA_NODE* item = ob_array_index(s(), array, ot_array_num_items(s(), array) + 1, nullptr);
        ASSERT_NE(item, nullptr);
        item->data = word_of(object(id, value));
        item->flags = OT_FLAGS_APART;
        item->type = id;
    }
    OT_DATA_NODE arg = {reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, id};
    ASSERT_EQ(ob_rtclass_invoke_async(s(), runtime_class, nullptr, 1, nullptr, &arg, 1, 0), 0);
    ot_free_array(s(), &arg);  // the poster's array goes: the request's copy alone refers to them
    EXPECT_EQ(live(), before + 2);

    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(live(), before + 2) << "the queued call's array keeps its objects";
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(g_fields, (std::vector<long>{11, 22}));

    // An empty array marks nothing and runs as well.
    OB_NARRAY* empty = ot_array_create_unbounded(s(), static_cast<unsigned long>(id) << 16 | kTestGroupId,
                                                 OT_FLAGS_NULL_APART);
    OT_DATA_NODE none = {reinterpret_cast<unsigned long>(empty), OT_FLAGS_ARRAY, id};
    ASSERT_EQ(ob_rtclass_invoke_async(s(), runtime_class, nullptr, 1, nullptr, &none, 1, 0), 0);
    ot_free_array(s(), &none);
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(drain(), 1);
    EXPECT_TRUE(g_fields.empty());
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
