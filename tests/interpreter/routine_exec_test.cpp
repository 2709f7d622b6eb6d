// Routine execution: a class declared in the test group with its prototypes, vtable and script
// routines; events and functions run through rtRoutineExec with their trace, the return value,
// the call depth and the timed collection; events and functions without a script; the argument
// matrix checked by a system-library routine of this executable; the close event during a halt;
// the routine information, counts and class description.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <utility>

#include "tests/foundation/child_run.h"
#include "tests/interpreter/test_hooks.h"
#include "objects/instances/local/local.h"
#include "tests/interpreter/scripted_class.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

static qwt::TestInstance g_instance_3000;  // stands where an object of its own is needed

using namespace qwt;

namespace {

enum : unsigned short { I = 1, L = 2, D = 4, S = 6 };

// What the system-library routine of this executable was given.
struct Seen {
    unsigned long count = 0;
    std::vector<OT_DATA_NODE> args;
    std::vector<double> doubles;  // the double arguments' values, read while the call runs: a
                                  // converted one is the call's own copy, freed when it ends
} g_seen;

}  // namespace

// A routine of a system library, reached by alias from this executable's export table.
extern "C" __declspec(dllexport) long __stdcall rt_test_native_take(obthis* s, unsigned long count)
{
    g_seen.count = count;
    g_seen.args.clear();
    g_seen.doubles.clear();
    for (unsigned long i = 0; i < count; ++i)
        if (OT_DATA_NODE* n = ot_get_next_evaled_arg_no_convert(s)) {
            g_seen.args.push_back(*n);
            if (n->type == D && n->data)
                g_seen.doubles.push_back(*static_cast<const double*>(ot_node_ptr(n)));
        }
    OT_DATA_NODE result = {count, OT_FLAGS_INLINE32, L};
    ot_set_return_val(s, &result);
    return 1;
}

// A destructor of machine code that, like a script ending at call depth 0, gives the timed
// collection its turn.
extern "C" __declspec(dllexport) long __stdcall rt_test_native_collect(obthis* s, unsigned long)
{
    ob_run_garbage_collection(s, 0);
    return 1;
}

// Stands at a system-library routine's cached entry as an entry bound for another root session,
// or before the libraries were closed, would: a call that reaches it took that entry unchecked.
int g_stale_calls = 0;
extern "C" long __stdcall rt_test_native_stale(obthis*, unsigned long)
{
    ++g_stale_calls;
    return 1;
}

namespace {

constexpr char kNative[] = "rt_test_native_take@8";

class RoutineExec : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), g(), "w_app", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        module = exe;
    }
    void TearDown() override
    {
        scripts.restore();
        s()->appl_class = (static_cast<unsigned long>(OB_NO_CLASS) << 16) | OB_NO_GROUP;
        s()->appl_object = nullptr;
        s()->halt = s()->halt_in_progress = 0;
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }
    unsigned long handle() const { return (static_cast<unsigned long>(cls) << 16) | kTestGroupId; }
    OB_CLASS_ENTRY* entry()
    {
        OB_GROUP* where = g();
        unsigned short id = cls;
        return ob_get_class_entry(s(), &where, &id);
    }
    // Gives prototype `index` (declared with give_protos) the script of the listing.
    void script(unsigned index, const std::string& listing) { scripts.give(s(), g(), cls, index, listing); }
    // Nineteen functions and then the close event (whose row is the application's close event's),
    // the event's script the listing.
    void give_close_event(const std::string& listing)
    {
        std::vector<ProtoSpec> specs;
        for (int i = 0; i < 19; ++i)
            specs.push_back({"f" + std::to_string(i)});
        specs.push_back({"close", {}, 0, true});
        give_protos(s(), g(), cls, specs);
        ASSERT_EQ(entry()->protos[19].vtable_id, OT_APPL_CLOSE_EVENT);
        script(19, listing);
    }
    long run(unsigned short vid, long event, std::vector<OT_DATA_NODE> args = {}, long match = 1)
    {
        return rtRoutineExec(s(), handle(), nullptr, RT_BY_CLASS, 0, args.empty() ? nullptr : args.data(),
                             static_cast<unsigned long>(args.size()), vid, event, match);
    }

    TestSession session;
    unsigned short cls = OB_NO_CLASS;
    std::string module;
    Scripts scripts;
};

OT_DATA_NODE long_value(long v, unsigned short flags = OT_FLAGS_INLINE32)
{
    return {static_cast<unsigned long>(v), flags, L};
}

TEST_F(RoutineExec, EventsRunTracedAndReturnTheirValue)
{
    give_protos(s(), g(), cls, {{"open", {}, L, true}, {"compute", {}, L}, {"resize", {}, L, true}, {"ping", {}}});
    script(0, "SM_PUSH_CONST_LONG 7 0\n SM_RETURN 1 0");
    script(1, "SM_PUSH_CONST_LONG 9 0\n SM_RETURN 1 0");
    session.trace({30});

    EXPECT_EQ(run(0, 1), RT_RAN);
    ASSERT_NE(rtReturnValGet(s()), nullptr);
    EXPECT_EQ(rtReturnValGet(s())->data, 7u);
    EXPECT_EQ(s()->call_depth, 0);
    EXPECT_EQ(run(1, 0), RT_RAN);
    EXPECT_EQ(rtReturnValGet(s())->data, 9u);
    const std::string trace = session.trace_text();
    EXPECT_THAT(trace, ::testing::HasSubstr("Executing event OPEN for class W_APP, lib entry"));
    EXPECT_THAT(trace, ::testing::HasSubstr("End event OPEN for class W_APP"));
    EXPECT_THAT(trace, ::testing::HasSubstr("Executing function COMPUTE for class W_APP"));
    EXPECT_THAT(trace, ::testing::HasSubstr("End function COMPUTE"));

    // No script: the event leaves a null value of its type, the function none; nothing ran.
    EXPECT_EQ(run(2, 1), RT_NOTHING_RAN);
    ASSERT_NE(rtReturnValGet(s()), nullptr);
    EXPECT_EQ(rtReturnValGet(s())->type, L);
    EXPECT_TRUE(ot_node_is_null(rtReturnValGet(s())));
    EXPECT_EQ(run(3, 0), RT_NOTHING_RAN);
    EXPECT_EQ(run(40, 1), RT_NOTHING_RAN) << "beyond the vtable";
}

// An array argument returned with the plain push of its local is the return value's own after the
// routine's end frees its locals; a read-only one stays the caller's and the value is a copy.
TEST_F(RoutineExec, AnArrayReturnedFromItsLocalOutlivesTheRoutine)
{
    const unsigned long descriptor = array_descriptor(s(), g(), {});
    give_protos(s(), g(), cls,
                {{"echo", {{L, 0, true, descriptor}}, L}, {"echo_ro", {{L, 3, true, descriptor}}, L}});
    script(0, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    script(1, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    constexpr unsigned long kLongs = (static_cast<unsigned long>(L) << 16) | OB_NO_GROUP;
    auto make = [&] {
        OB_NARRAY* a = ot_array_create_unbounded(s(), kLongs, OT_FLAGS_INLINE32);
        for (unsigned long i = 1; i <= 3; ++i)
            *ob_array_index(s(), a, i, nullptr) = {100 * i, OT_FLAGS_INLINE32, L};
        return a;
    };
    auto items = [&](OB_NARRAY* a) {
        std::vector<unsigned long> v;
        for (unsigned long i = 0; a && i < ot_array_num_items(s(), a); ++i)
            v.push_back(ot_array_index(s(), a, i)->data);
        return v;
    };
    const std::vector<unsigned long> expected = {100, 200, 300};
    for (const unsigned short vid : {0, 1}) {
        SCOPED_TRACE(vid);
        OB_NARRAY* mine = make();
        const unsigned short mode = vid == 1 ? OT_PASS_READONLY : 0;
        ASSERT_EQ(
            run(vid, 0,
                {{reinterpret_cast<unsigned long>(mine), static_cast<unsigned short>(OT_FLAGS_ARRAY | mode), L}}),
            RT_RAN);
        const OT_DATA_NODE* back = rtReturnValGet(s());
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(ot_node_is_array(back));
        OT_DATA_NODE returned = *back;
        EXPECT_EQ(items(static_cast<OB_NARRAY*>(ot_node_ptr(&returned))), expected);
        if (vid == 1) {
            EXPECT_NE(ot_node_ptr(&returned), mine) << "a copy of the caller's array";
            EXPECT_EQ(items(mine), expected);
            OT_DATA_NODE own = {reinterpret_cast<unsigned long>(mine), OT_FLAGS_ARRAY, L};
            ot_free_array(s(), &own);
        }
        returned.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
        ot_free_array(s(), &returned);
    }
}

// A string returned with the plain push of a variable the routine does not own (a shared
// variable; an argument that designates the caller's text, read-only or as a plain push hands it)
// comes back as a copy the caller may free: the variable keeps its own text.
TEST_F(RoutineExec, AStringReturnedFromAVariableTheRoutineDoesNotOwnIsACopy)
{
    OB_GROUP_ENTRY& group_entry = s()->group_table[g()->id];
    OB_SYMBLOCK* const saved = group_entry.shared_symbols;
    auto* block = static_cast<OB_SYMBLOCK*>(qwstg_alc(s()->storage, sizeof(OB_SYMBLOCK), s()->session_pool));
    ASSERT_NE(block, nullptr);
    memset(block, 0, sizeof *block);
    ASSERT_EQ(ob_symblock_init(s(), block, 7, 10, 100, g()->pool), 1);
    unsigned long st = 9;
    const unsigned short kept = ob_var_declare(s(), block, "kept", OT_FLAGS_APART, 0, S, &st);
    ASSERT_NE(kept, OB_NO_INDEX);
    auto* var = reinterpret_cast<OT_DATA_NODE*>(&block->lookup->entries[kept].data);
    char* const text = qwstg_strdup(s()->storage, "kept", s()->lvalue_pool);
    *var = {reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, S};
    group_entry.shared_symbols = block;

    give_protos(s(), g(), cls, {{"shared", {}, S}, {"echo_ro", {{S, 3}}, S}, {"echo", {{S, 0}}, S}});
    script(0, "SM_PUSH_SHARED_VAR " + std::to_string(kept) + "\n SM_RETURN 1 0");
    script(1, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    script(2, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    const struct {
        unsigned short vid;
        unsigned short arg_flags;  // 0: no argument
    } cases[] = {{0, 0},
                 {1, OT_FLAGS_APART | OT_PASS_READONLY},
                 {2, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_BORROWED)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vid);
        std::vector<OT_DATA_NODE> args;
        if (c.arg_flags)
            args.push_back({reinterpret_cast<unsigned long>(text), c.arg_flags, S});
        ASSERT_EQ(run(c.vid, 0, args), RT_RAN);
        OT_DATA_NODE back = *rtReturnValGet(s());
        ASSERT_NE(back.data, 0u);
        EXPECT_NE(ot_node_ptr(&back), text) << "the caller's own copy";
        EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&back)), "kept");
        EXPECT_EQ(back.flags & OT_FLAG_BORROWED, 0u);
        back.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
        ot_free_out_node(s(), &back);
        EXPECT_EQ(var->data, reinterpret_cast<unsigned long>(text));
        EXPECT_STREQ(text, "kept");
    }
    group_entry.shared_symbols = saved;
    qwstg_fee(s()->storage, text);
}

// A script routine given plain values, matched or not, as a host calls it (a failing one's error
// is ErrorTextNamesTheLineRoutineClassAndGroup's): the value it returns, the halt of one that
// stops, pending for the caller; a text
// handed over freed by the routine's frame, or by the call where the routine takes fewer values
// than it was given; the session's host and halt flags as they were before the call.
TEST_F(RoutineExec, ScriptRoutinesGivenPlainValues)
{
    RaisedErrors raised;
    give_protos(s(), g(), cls,
                {{"twice", {{L}}, L}, {"stops", {{L}}, L}, {"text", {{S}}, L}, {"changed", {{L}}, L, true}});
    script(0, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 0\n SM_ADD_LONG\n SM_RETURN 1 0");
    script(1, "SM_HALT 1\n SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    script(2, "SM_PUSH_CONST_LONG 7L\n SM_RETURN 1 0");
    script(3, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_SUB_LONG\n SM_RETURN 1 0");
    const auto text = [&] {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(ob_dup_string(s(), "handed over")), OT_FLAGS_APART, S};
    };
    struct Case {
        const char* what;
        unsigned short vid;
        long event, match;
        bool text;
        unsigned args;
        long result;
        unsigned long value;  // returned where the routine ran
        bool halted;
    };
    const Case cases[] = {
        {"twice(21)", 0, 0, 1, false, 1, RT_RAN, 42, false},
        {"twice(21) unmatched", 0, 0, 0, false, 1, RT_RAN, 42, false},
        {"changed(21), an event", 3, 1, 0, false, 1, RT_RAN, 20, false},
        {"stops(21)", 1, 0, 1, false, 1, RT_FAILED, 0, true},
        {"text(t)", 2, 0, 1, true, 1, RT_RAN, 7, false},
        {"text(t) unmatched", 2, 0, 0, true, 1, RT_RAN, 7, false},
        {"text(t, t) unmatched, a value more than it takes", 2, 0, 0, true, 2, RT_NOTHING_RAN, 0, false},
    };
    ASSERT_EQ(run(2, 0, {text()}), RT_RAN);  // sets up what stays
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qwstg_statistics before = {}, after = {};
        qwstg_stat(s()->storage, &before);
        std::vector<OT_DATA_NODE> args;
        for (unsigned i = 0; i < c.args; ++i)
            args.push_back(c.text ? text() : long_value(21));
        s()->host_call = 5;
        EXPECT_EQ(rtRoutineExec(s(), handle(), nullptr, RT_BY_CLASS, 1, args.data(), c.args, c.vid, c.event, c.match),
                  c.result);
        EXPECT_EQ(s()->host_call, 5);
        s()->host_call = 0;
        if (c.result == RT_RAN) {
            ASSERT_NE(rtReturnValGet(s()), nullptr);
            EXPECT_EQ(rtReturnValGet(s())->data, c.value);
        }
        EXPECT_EQ(raised.take_number(), 0);
        EXPECT_EQ(s()->halt != 0, c.halted);
        s()->halt = s()->halt_in_progress = 0;
        rtReturnValFree(s());
        qwstg_stat(s()->storage, &after);
        if (c.text) {
            EXPECT_EQ(after.used_blocks, before.used_blocks) << "a text left behind";
        }
    }
}

TEST_F(RoutineExec, TimedCollectionSkipsTheConstructorAndDestructor)
{
    // Every timed collection runs (no time limit); each one traces its entry at level 110.
    s()->gc_time_limit = 0;
    const auto collections_traced = [this] {
        const std::string text = session.trace_text();
        int n = 0;
        for (size_t at = text.find("Entering ob_run_garbage_collection"); at != std::string::npos;
             at = text.find("Entering ob_run_garbage_collection", at + 1))
            ++n;
        return n;
    };
    session.trace({110});
    give_protos(s(), g(), cls, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}, {"clicked", {}, 0, true}});
    for (unsigned i = 0; i < 3; ++i)
        script(i, "SM_RETURN 0 0");
    // The level-0 work collects once at every return to depth 0; routines other than 0 and 1
    // collect once more before it.
    const struct {
        unsigned short vid;
        int collections;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        const int before = collections_traced();
        EXPECT_EQ(run(c.vid, 1), RT_RAN);
        EXPECT_EQ(collections_traced() - before, c.collections) << c.vid;
    }
}

// Removing a group destroys its instances, whose destructors may give the timed collection its
// turn; that collection would remove the group being emptied (and free it under the removal).
TEST_F(RoutineExec, TheDestructorsOfARemovedGroupsInstancesDoNotCollectTheGroup)
{
    GroupLoader* loader = ob_session_loader(s());
    ASSERT_NE(loader, nullptr);
    OB_GROUP* leaving = ob_create_group_structure(s(), "n_leaving");
    ASSERT_NE(leaving, nullptr);
    const unsigned short id = kTestGroupId + 9;
    ASSERT_EQ(loader->registerGroup(s(), leaving, kTestLibrary, "n_leaving.grp", OB_LOCK_NONE, OB_LOAD_FULL, 1, id), 0u);
    OB_GROUP* const saved = s()->current_group;
    s()->current_group = leaving;
    unsigned long st = 9;
    const unsigned short leaving_class =
        ob_type_declare_class(s(), leaving, "n_leaving", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    ASSERT_EQ(ob_build_instance_image(s(), leaving, leaving_class), 0);
    give_protos(s(), leaving, leaving_class,
                {{"constructor", {}, 0, true},
                 {"destructor", {}, 0, true, OB_IMPL_SYSDLL, 0, 0xFFFF, 0xFFFF, module, "rt_test_native_collect@8"}});
    OB_RTINST* o = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), leaving, leaving_class, nullptr, &o), 0);
    ASSERT_NE(o, nullptr);
    s()->current_group = saved;

    s()->gc_time_limit = 0;
    session.trace({111});
    ob_remove_group(s(), leaving);
    const std::string trace = session.trace_text();
    EXPECT_EQ(trace.find("Collecting unused group: n_leaving"), std::string::npos) << trace;
    EXPECT_EQ(s()->gc_collecting, 0) << "the collector is let in again";
    EXPECT_EQ(ob_get_group(s(), id), nullptr) << "the group is gone";
}

// A routine whose group leaves the session while it runs (a library list changed from a call it
// makes; here from the line event of its first line) runs to its end in the group's code and
// constants: the value it returns is its constant, and the group's pool goes once the call is
// over, at the return to level 0.
OB_GROUP* g_removed_while_running = nullptr;
long g_group_bytes_while_running = -1;

long mgr_pool_bytes()
{
    GroupLoaderMgr* mgr = nullptr;
    qwstg_statistics st{};
    if (ob_get_group_loader_mgr(&mgr) == 0 && mgr)
        qwstg_stat(mgr->storage, &st);
    return st.total_size;
}

void remove_group_at_first_line(obthis* s, long kind, long, unsigned long, unsigned long, unsigned long)
{
    if (kind != RT_ACTIVITY_LINE || !g_removed_while_running)
        return;
    OB_GROUP* group = g_removed_while_running;
    g_removed_while_running = nullptr;
    ob_remove_group(s, group);
    g_group_bytes_while_running = mgr_pool_bytes();
}

TEST_F(RoutineExec, ARoutineWhoseGroupGoesWhileItRunsRunsToItsEnd)
{
    GroupLoader* loader = ob_session_loader(s());
    ASSERT_NE(loader, nullptr);
    OB_GROUP* leaving = ob_create_group_structure(s(), "n_leaving");
    ASSERT_NE(leaving, nullptr);
    const unsigned short id = kTestGroupId + 9;
    ASSERT_EQ(
        loader->registerGroup(s(), leaving, "leaving.qwd", "n_leaving.grp", OB_LOCK_NONE, OB_LOAD_FULL, 1, id), 0u);
    OB_GROUP* const saved = s()->current_group;
    s()->current_group = leaving;
    unsigned long st = 9;
    const unsigned short leaving_class =
        ob_type_declare_class(s(), leaving, "n_leaving", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    give_protos(s(), leaving, leaving_class, {{"run", {}, L}});
    OB_GROUP* where = leaving;
    unsigned short found = leaving_class;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &found);
    ASSERT_NE(e, nullptr);
    unsigned short rid = OB_NO_INDEX;
    const char* name = ob_proto_name(leaving, e->protos[0]);
    const unsigned short module_id =
        ob_rout_declare(s(), leaving, e, name, nullptr, 0, 0, 0, 0, &rid, leaving->pool, 1, &st);
    ASSERT_EQ(st, 0u);
    e->protos[0].routine_id = rid;
    e->protos[0].module_id = module_id;
    e->vtable[e->protos[0].vtable_id].routine = rid;
    // The constant lies in the group's pool; the assembled block stays the test's.
    const auto code = assemble(s(), ".line 1\n SM_PUSH_CONST_LONG 1L\n SM_POP\n"
                                    ".line 2\n SM_PUSH_CONST_LONG 7L\n SM_RETURN 1 0");
    set_code(ob_fetch_routine(e, rid, nullptr), code->block());
    s()->current_group = saved;

    Recorder rec;
    rec.want_events(s(), RT_TRACE_LINES);
    RT_HOOKS h = rt_hooks();
    h.trace_event = remove_group_at_first_line;
    HookScope hooks(h);
    g_removed_while_running = leaving;
    g_group_bytes_while_running = -1;
    const long before = mgr_pool_bytes();
    const unsigned long handle = (static_cast<unsigned long>(leaving_class) << 16) | id;
    EXPECT_EQ(rtRoutineExec(s(), handle, nullptr, RT_BY_CLASS, 0, nullptr, 0, 0, 0, 1), RT_RAN);
    EXPECT_EQ(g_removed_while_running, nullptr) << "no line event came";
    EXPECT_EQ(ob_get_group(s(), id), nullptr) << "the group is still the session's";
    EXPECT_EQ(g_group_bytes_while_running, before) << "the group's pool was freed under the running routine";
    const OT_DATA_NODE* value = rtReturnValGet(s());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, L);
    EXPECT_EQ(value->data, 7u);
    EXPECT_LT(mgr_pool_bytes(), before) << "the group's pool outlived the call";
    EXPECT_EQ(s()->call_depth, 0);
}

TEST_F(RoutineExec, ArgumentMatrix)
{
    Recorder rec;
    RaisedErrors raised;
    // The error of a refused call stays pending for the caller; the next test case starts clean.
    auto pending = [&] {
        const long number = raised.take_number();
        if (s()->pending_error)
            rt_free_error_struct(s(), s()->pending_error);
        s()->pending_error = nullptr;
        s()->pending_exception = nullptr;
        return number;
    };
    give_protos(s(), g(), cls,
                {{"take", {{L}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative},
                 {"byref", {{L, 1}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative},
                 {"vary", {{L}, {0, 2}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative},
                 {"ro", {{D, 3}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative},
                 {"evt", {{L, 1}}, L, true, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative},
                 {"text", {{S}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative}});

    // A long goes to the long parameter as it is; an int converts to it.
    EXPECT_EQ(run(0, 0, {long_value(7)}), RT_RAN);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_EQ(g_seen.args[0].type, L);
    EXPECT_EQ(g_seen.args[0].data, 7u);
    EXPECT_EQ(run(0, 0, {{5, OT_FLAGS_INLINE16, I}}), RT_RAN);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_EQ(g_seen.args[0].type, L);
    EXPECT_EQ(g_seen.args[0].data, 5u);
    EXPECT_EQ(rtReturnValGet(s())->data, 1u);

    // A plain value for a by-reference parameter, a wrong count, a type without a conversion.
    EXPECT_EQ(run(1, 0, {long_value(1)}), RT_BAD_ARGUMENTS);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_THAT(raised.records().back().text, ::testing::HasSubstr("Bad argument list for function/event: byref"));
    EXPECT_EQ(pending(), 51);
    EXPECT_EQ(run(0, 0, {long_value(1), long_value(2)}), RT_BAD_ARGUMENTS);
    EXPECT_EQ(pending(), 51);
    EXPECT_EQ(run(5, 0, {long_value(1)}), RT_BAD_ARGUMENTS);
    EXPECT_EQ(pending(), 51);
    // An array of longs for the long parameter: the type alone does not make it fit.
    OB_NARRAY* longs = ot_array_create_unbounded(s(), static_cast<unsigned long>(L) << 16 | OB_NO_GROUP, OT_FLAGS_INLINE32);
    OT_DATA_NODE array = {reinterpret_cast<unsigned long>(longs), OT_FLAGS_ARRAY, L};
    EXPECT_EQ(run(0, 0, {array}), RT_BAD_ARGUMENTS);
    EXPECT_EQ(pending(), 51);
    // An event's mismatch is silent.
    EXPECT_EQ(run(4, 1, {long_value(1)}), RT_BAD_ARGUMENTS);
    EXPECT_EQ(pending(), 0);

    // A reference to a variable reaches the by-reference parameter as the pack itself.
    OT_DATA_NODE target = long_value(41);
    struct {
        unsigned long kind;
        unsigned short group_id, type, flags, reserved;
        OT_DATA_NODE* target;
        unsigned long field, notify, item;
    } pack = {0, 0xFFFF, L, OT_FLAGS_INLINE32, 0, &target, 0, 0, 0};
    OT_DATA_NODE by_ref = {reinterpret_cast<unsigned long>(&pack), OT_PASS_BYREF, L};
    EXPECT_EQ(run(1, 0, {by_ref}), RT_RAN);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_EQ(g_seen.args[0].data, reinterpret_cast<unsigned long>(&pack));
    // ... and its value to a by-value parameter.
    EXPECT_EQ(run(0, 0, {by_ref}), RT_RAN);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_EQ(g_seen.args[0].data, 41u);

    // Variable arguments: the extra ones pass unchecked; one fewer than declared is refused.
    EXPECT_EQ(run(2, 0, {long_value(1), {0, OT_FLAGS_APART | OT_FLAG_NULL, S}, long_value(3)}), RT_RAN);
    EXPECT_EQ(g_seen.count, 3u);
    EXPECT_EQ(g_seen.args[1].type, S);

    // A read-only long becomes a double marked read-only; the caller's value is left alone.
    OT_DATA_NODE ro = long_value(6, OT_FLAGS_INLINE32 | OT_PASS_READONLY);
    EXPECT_EQ(run(3, 0, {ro}), RT_RAN);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_EQ(g_seen.args[0].type, D);
    EXPECT_EQ(g_seen.args[0].flags & OT_PASS_MASK, OT_PASS_READONLY);
    EXPECT_THAT(g_seen.doubles, ::testing::ElementsAre(6.0));
    EXPECT_EQ(ro.data, 6u);

    // By name and the types passed.
    OT_DATA_NODE one_int[] = {{5, OT_FLAGS_INLINE16, I}};
    unsigned short found = 0;
    EXPECT_EQ(rtRoutineSearch(s(), handle(), nullptr, RT_BY_CLASS, 0, "TAKE", one_int, 1, 0, &found), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(rtRoutineExecByName(s(), "take", handle(), nullptr, RT_BY_CLASS, 1, one_int, 1, 0, 1), RT_RAN);
    EXPECT_EQ(g_seen.args[0].type, L);
    EXPECT_EQ(s()->host_call, 0);
    EXPECT_EQ(rtRoutineExecByName(s(), "absent", handle(), nullptr, RT_BY_CLASS, 0, one_int, 1, 0, 1),
              RT_BAD_ARGUMENTS);
    EXPECT_EQ(pending(), 51);
    EXPECT_EQ(rtRoutineSearch(s(), handle(), nullptr, RT_BY_CLASS, 0, "evt", one_int, 1, 1, &found), 0)
        << "an event without a script";
    EXPECT_EQ(found, 0xFFFF);

    // Without matching the values go as they are.
    EXPECT_EQ(run(0, 0, {{5, OT_FLAGS_INLINE16, I}}, 0), RT_RAN);
    EXPECT_EQ(g_seen.args[0].type, I);
}

// The matrix again with freed storage filled at once: a value read after the call released it
// reads as the fill.
TEST(RoutineExecUnderTheHeapFill, ArgumentMatrix)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "RoutineExec.ArgumentMatrix"), 0u);
}

// A value handed over to a system-library routine is the call's to free: the routine reads it in
// place and owns none of its arguments.
TEST_F(RoutineExec, ValuesHandedToASystemLibraryRoutineAreFreed)
{
    give_protos(s(), g(), cls, {{"text", {{S}}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative}});
    auto text = [&](const char* t) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(ob_dup_string(s(), t)), OT_FLAGS_APART, S};
    };
    ASSERT_EQ(run(0, 0, {text("first")}), RT_RAN);  // binds the routine and sets up what stays
    qwstg_statistics before = {}, after = {};
    qwstg_stat(s()->storage, &before);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(run(0, 0, {text("handed over")}), RT_RAN);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_EQ(g_seen.args[0].type, S);
    qwstg_stat(s()->storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks) << "three strings left behind";
}

// A system-library routine's entry is bound for the root session and the libraries' closing
// count it was bound in (the prototype row is shared by the loader's sessions): a row another root
// bound, or bound before the libraries were closed, is bound again before the call.
TEST_F(RoutineExec, ASystemLibraryRoutineIsBoundAgainForAnotherRootOrAfterTheLibrariesClosed)
{
    give_protos(s(), g(), cls, {{"take", {}, L, false, OB_IMPL_SYSDLL, 0, 0xFFFF, 0, module, kNative}});
    ASSERT_EQ(run(0, 0), RT_RAN);  // binds the routine
    OB_CLASS_ENTRY* e = entry();
    ASSERT_TRUE(e && e->proto_rows);
    OB_PROTO_ROW& row = e->proto_rows[0];
    ASSERT_NE(row.cached, 0u) << "the entry was not kept in the row";
    obthis* const other_root = reinterpret_cast<obthis*>(&g_stale_calls);  // compared, never read
    struct Case {
        const char* what;
        std::function<void()> make_stale;
    };
    const Case cases[] = {
        {"bound by another root session", [&] { row.bound_by = other_root; }},
        {"bound before the libraries were closed", [&] { ot_close_dll_libraries(s()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make_stale();
        row.cached = reinterpret_cast<unsigned long>(&rt_test_native_stale);
        g_stale_calls = 0;
        g_seen.count = 99;
        EXPECT_EQ(run(0, 0), RT_RAN);
        EXPECT_EQ(g_stale_calls, 0) << "the stale entry was called";
        EXPECT_EQ(g_seen.count, 0u) << "the routine was not bound again";
        EXPECT_EQ(row.bound_by, s()) << "the row names the root it was bound for";
    }
}

TEST_F(RoutineExec, SystemFunctionDefinitionIsNeverRun)
{
    Recorder rec;
    give_protos(s(), g(), cls, {{"sysdef", {}, 0, false, OB_IMPL_SYSTEM, 0, 0}, {"remote", {}, 0, false, OB_IMPL_RPC, 0, 0}});
    session.trace({0});
    EXPECT_EQ(run(0, 0), RT_FAILED);
    EXPECT_THAT(session.trace_text(),
                ::testing::HasSubstr("Internal Error: We should never be executing an OB_SYSTEM_FUNC_DEF"));
    ASSERT_EQ(g_recorded.boxes.size(), 1u);
    EXPECT_THAT(g_recorded.boxes[0], ::testing::HasSubstr("We should never be executing an OB_SYSTEM_FUNC_DEF"));
    EXPECT_EQ(run(1, 0), RT_FAILED) << "a remote procedure without an instance";
    EXPECT_EQ(s()->call_depth, 0);
}

// An error names the routine it was raised in: the line of the failing instruction (the last of
// its line here, so the line after it starts where the program counter already stands), the
// event's name without its "+" or the function's, the class and the group; a global function's
// text names no object. The error is unhandled, so it ends in the box that terminates the run.
TEST_F(RoutineExec, ErrorTextNamesTheLineRoutineClassAndGroup)
{
    Recorder rec;
    RaisedErrors raised;
    // The global function's class derives from the system's function object (0x4061).
    OB_GROUP* system = ob_create_group_structure(s(), "_typedef");
    ASSERT_NE(system, nullptr);
    OB_GROUP* const saved_system = s()->system_group;
    s()->system_group = system;
    struct Restore {
        obthis* s;
        OB_GROUP *system, *saved;
        ~Restore()
        {
            s->system_group = saved;
            ob_del_group_structure(s, system);
        }
    } restore{s(), system, saved_system};
    unsigned long st = 0;
    unsigned short function_object = OB_NO_CLASS;
    for (int n = 0; function_object == OB_NO_CLASS || function_object < 0x4061; ++n)
        function_object = ob_type_declare_class(s(), system, ("sys" + std::to_string(n)).c_str(), 1, OB_SLOT_CLASS,
                                                OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(function_object, 0x4061);
    const unsigned short f_sum =
        ob_type_declare_class(s(), g(), "f_sum", 2, OB_SLOT_CLASS, function_object, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    give_protos(s(), g(), cls, {{"open", {}, L, true}, {"compute", {}, L}, {"broken", {}, L}});
    give_protos(s(), g(), f_sum, {{"f_sum", {}, L}});
    const char* divide = ".line 10\n SM_PUSH_CONST_INT 7\n .line 12\n SM_PUSH_CONST_INT 0\n SM_DIV_ANY\n"
                         " .line 14\n SM_RETURN 1 0";
    script(0, divide);
    script(1, std::string(".line 3\n SM_PUSH_CONST_LONG 1 0\n") + divide);
    scripts.give(s(), g(), f_sum, 0, divide);

    struct Case {
        unsigned short class_id, vid;
        long event;
        const char* text;
    } cases[] = {
        {cls, 0, 1, "Divide by zero at line 12 in open event of object w_app of test."},
        {cls, 1, 0, "Divide by zero at line 12 in function compute of object w_app of test."},
        {f_sum, 0, 0, "Divide by zero at line 12 in function f_sum"},
    };
    for (const Case& c : cases) {
        const unsigned long handle = (static_cast<unsigned long>(c.class_id) << 16) | kTestGroupId;
        g_recorded.boxes.clear();
        EXPECT_EQ(rtRoutineExec(s(), handle, nullptr, RT_BY_CLASS, 0, nullptr, 0, c.vid, c.event, 1), RT_RAN);
        ASSERT_EQ(raised.records().size(), 1u) << c.text;
        EXPECT_EQ(raised.records()[0].text, c.text);
        EXPECT_EQ(raised.records()[0].line, 12);
        EXPECT_EQ(raised.take_number(), 1);
        ASSERT_EQ(g_recorded.boxes.size(), 1u) << c.text;
        EXPECT_EQ(g_recorded.boxes[0], std::string("Application terminated.\n\nError: ") + c.text);
        s()->halt = 0;
    }

    // An opcode no row knows, first on line 12: its error is on line 12 too.
    script(2, ".line 10\n SM_PUSH_CONST_INT 7\n .line 12\n SM_RETURN 1 0");
    OB_CLASS_ENTRY* e = entry();
    OB_PCODE_BLK* block = ob_fetch_routine(e, e->protos[2].routine_id, nullptr)->pcode;
    ASSERT_EQ(block->lines[1].offset, 4u);
    block->code[2] = 0xFFFF;
    run(e->protos[2].vtable_id, 0);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_EQ(raised.records()[0].line, 12);
    raised.take_number();
    s()->halt = 0;
}

TEST_F(RoutineExec, CloseEventRunsDuringAHalt)
{
    Recorder rec;
    // Halting again from inside the close event does nothing.
    give_close_event("SM_HALT 0\n SM_RETURN 0 0");
    ASSERT_FALSE(HasFatalFailure());
    s()->appl_class = handle();
    s()->appl_object = static_cast<OB_RTINST*>(&g_instance_3000);
    session.trace({30});

    EXPECT_EQ(ot_halt(s(), 1), 0);
    EXPECT_THAT(session.trace_text(), ::testing::HasSubstr("Executing event CLOSE"));
    EXPECT_TRUE(s()->halt);
    EXPECT_TRUE(s()->halt_in_progress);
    EXPECT_EQ(s()->close_event_nesting, 0);
    ASSERT_EQ(g_recorded.terminate_flags.size(), 1u);

    // Called while the halt is carried out, the close event runs (its halt statement ends it) and
    // the halt stands afterwards.
    EXPECT_EQ(rtRoutineExec(s(), handle(), s()->appl_object, RT_BY_CLASS_AND_INSTANCE, 0, nullptr, 0,
                            OT_APPL_CLOSE_EVENT, 1, 0),
              RT_FAILED);
    EXPECT_EQ(g_recorded.terminate_flags.size(), 1u) << "the halt inside did nothing";
    EXPECT_TRUE(s()->halt);
    EXPECT_FALSE(s()->halt_in_progress);
}

// Whether an event is the application's follows the session's application class as it is at the
// call: the close event ends a halt in progress only while its class is the application's.
TEST_F(RoutineExec, AnEventIsTheApplicationsWhileItsClassIsTheApplicationsOnly)
{
    give_close_event("SM_RETURN 0 0");
    ASSERT_FALSE(HasFatalFailure());
    const unsigned long none = (static_cast<unsigned long>(OB_NO_CLASS) << 16) | OB_NO_GROUP;
    OB_RTINST* object = static_cast<OB_RTINST*>(&g_instance_3000);
    struct Case {
        unsigned long appl_class;
        bool ends_the_halt;
    };
    for (const Case& c : {Case{none, false}, Case{handle(), true}, Case{none, false}, Case{handle(), true}}) {
        s()->appl_class = c.appl_class;
        s()->halt = s()->halt_in_progress = 1;
        EXPECT_EQ(rtRoutineExec(s(), handle(), object, RT_BY_CLASS_AND_INSTANCE, 0, nullptr, 0, OT_APPL_CLOSE_EVENT, 1, 0),
                  RT_RAN);
        EXPECT_EQ(s()->halt_in_progress, c.ends_the_halt ? 0 : 1) << "application class " << std::hex << c.appl_class;
        EXPECT_TRUE(s()->halt);
    }
}

// An event of the window layer (rt_exec_event_of_class) answers as the general entry by instance
// answers it, whether the event takes the road of its own (nothing watches it) or the general one
// (a trace wants it, or routine records), and fired again at once, in the frame its last run gave
// back: the value, the halt of one that stops, a failing one's error and box, a text handed over
// and freed, the traced lines and the trace-event records, the session's depth and host flag as
// before; a text that borrows a variable's data is the routine's own copy, which its frame frees,
// the variable's text left as it was; a script given again between two runs is the one run.
TEST_F(RoutineExec, AnEventOnItsOwnRoadAnswersAsOnTheGeneralEntry)
{
    Recorder rec;
    RaisedErrors raised;
    give_protos(s(), g(), cls,
                {{"changed", {{L}}, L, true}, {"stops", {{L}}, L, true}, {"text", {{S}}, L, true},
                 {"broken", {}, L, true}});
    script(0, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_SUB_LONG\n SM_RETURN 1 0");
    script(1, "SM_HALT 1\n SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    script(2, "SM_PUSH_CONST_LONG 7L\n SM_RETURN 1 0");
    script(3, ".line 10\n SM_PUSH_CONST_INT 7\n .line 12\n SM_PUSH_CONST_INT 0\n SM_DIV_ANY\n .line 14\n SM_RETURN 1 0");
    OB_RTINST* object = static_cast<OB_RTINST*>(&g_instance_3000);
    const auto text = [&] {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(ob_dup_string(s(), "handed over")), OT_FLAGS_APART, S};
    };
    // The variable's text a borrowed value designates (freed by the fixture's storage).
    char* const variables = ob_dup_string(s(), "the variable's");
    const auto borrowed = [&] {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(variables),
                            static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_BORROWED), S};
    };
    enum Arg { kNone, kLong, kText, kBorrowed };
    struct Case {
        const char* what;
        unsigned short vid;
        Arg arg;
        std::initializer_list<int> trace;  // the channel's levels
        unsigned long records;             // the trace-event kinds asked for
        long result;
        unsigned long value;  // returned where the routine ran
        bool halted;
        const char* error;    // the raised error's text, or null for none
        const char* traced;   // a line the trace holds, or null for an empty trace
        std::vector<long> sub_kinds;  // the routine records seen
    };
    const Case cases[] = {
        {"changed(21)", 0, kLong, {}, 0, RT_RAN, 20, false, nullptr, nullptr, {}},
        {"stops(21)", 1, kLong, {}, 0, RT_FAILED, 0, true, nullptr, nullptr, {}},
        {"text(t)", 2, kText, {}, 0, RT_RAN, 7, false, nullptr, nullptr, {}},
        {"text(a variable's)", 2, kBorrowed, {}, 0, RT_RAN, 7, false, nullptr, nullptr, {}},
        // unhandled, the error's box ends the run
        {"broken()", 3, kNone, {}, 0, RT_RAN, 0, true, "Divide by zero at line 12 in broken event of object w_app of test.",
         nullptr, {}},
        {"changed(21), routines traced", 0, kLong, {30}, 0, RT_RAN, 20, false, nullptr,
         "Executing event CHANGED for class W_APP", {}},
        {"changed(21), routine records", 0, kLong, {}, RT_TRACE_ROUTINES, RT_RAN, 20, false, nullptr, nullptr, {1, 2}},
    };
    session.trace({});  // the channel on, no level set
    for (const Case& c : cases)
        for (const auto& [road, own_road] : {std::pair{"the event's road", true}, std::pair{"the event's road again", true},
                                             std::pair{"the general entry", false}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + road);
            const size_t traced_before = session.trace_text().size();
            for (int level : c.trace)
                sh_dbg_set(s()->trace, level);
            rec.want_events(s(), c.records);
            g_recorded.events.clear();
            g_recorded.boxes.clear();
            qwstg_statistics before = {}, after = {};
            qwstg_stat(s()->storage, &before);
            OT_DATA_NODE arg = c.arg == kText ? text() : c.arg == kBorrowed ? borrowed() : long_value(21);
            const unsigned long count = c.arg == kNone ? 0 : 1;
            s()->host_call = 5;
            const long result =
                own_road ? rt_exec_event_of_class(s(), object, handle(), count ? &arg : nullptr, count, c.vid)
                         : rt_exec_by_instance_of_class(s(), object, handle(), 0, count ? &arg : nullptr, count, c.vid,
                                                        1, 0);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(s()->host_call, 5);
            s()->host_call = 0;
            EXPECT_EQ(s()->call_depth, 0);
            if (c.result == RT_RAN && !c.error) {
                ASSERT_NE(rtReturnValGet(s()), nullptr);
                EXPECT_EQ(rtReturnValGet(s())->data, c.value);
            }
            EXPECT_EQ(s()->halt != 0, c.halted);
            if (c.error) {
                ASSERT_EQ(raised.records().size(), 1u);
                EXPECT_EQ(raised.records()[0].text, c.error);
                EXPECT_EQ(g_recorded.boxes.size(), 1u);
            }
            raised.take_number();
            s()->halt = s()->halt_in_progress = 0;
            const std::string trace = session.trace_text().substr(traced_before);
            if (c.traced) {
                EXPECT_THAT(trace, ::testing::HasSubstr(c.traced));
            } else {
                EXPECT_EQ(trace, "");
            }
            std::vector<long> sub_kinds;
            for (const TraceEvent& e : g_recorded.events)
                if (e.kind == RT_ACTIVITY_ROUTINE)
                    sub_kinds.push_back(e.sub_kind);
            EXPECT_EQ(sub_kinds, c.sub_kinds);
            rec.want_events(s(), 0);
            for (int level : c.trace)
                sh_dbg_del(s()->trace, level);
            rtReturnValFree(s());
            qwstg_stat(s()->storage, &after);
            if (c.arg == kText || c.arg == kBorrowed) {
                EXPECT_EQ(after.used_blocks, before.used_blocks) << "a text left behind, or the variable's freed";
            }
            EXPECT_STREQ(variables, "the variable's");
        }

    // The event's script given again: the next event runs the new one.
    script(0, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 5L\n SM_ADD_LONG\n SM_RETURN 1 0");
    OT_DATA_NODE arg = long_value(21);
    ASSERT_EQ(rt_exec_event_of_class(s(), object, handle(), &arg, 1, 0), RT_RAN);
    EXPECT_EQ(rtReturnValGet(s())->data, 26u);
}

// An event whose script is a leaf (locals, constants, their arithmetic and compares, an int made a
// long, forward jumps, the increment of a variable by its constant reference, one value returned)
// runs without its frame where nothing watches. It answers as the general entry answers it and
// leaves the session as that entry leaves it, fired once and again in a row; a script that goes
// beyond a leaf after an increment (an instruction of another kind, or two values left at its
// return) makes the increment once, as the whole road makes it; a trace switched on between two
// runs sees the second, and one switched off again sees none.
TEST_F(RoutineExec, AnEventOfALeafScriptAnswersAndLeavesTheSessionAsTheGeneralEntry)
{
    static OT_DATA_NODE counter = {0, OT_FLAGS_INLINE32, L};
    const std::string counted =
        "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&counter)) + "L\n SM_INCR_LONG 0 0\n";
    give_protos(s(), g(), cls,
                {{"counted", {{L}}, L, true}, {"branches", {{L}}, L, true}, {"leaves", {{L}}, L, true},
                 {"twice", {{L}}, L, true}, {"stays", {{L}}, L, true}});
    script(0, counted + " SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_SUB_LONG\n SM_RETURN 1 0");
    script(1, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 10L\n SM_GT_LONG\n SM_JUMPFALSE small\n"
              " SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0\n small:\n SM_PUSH_CONST_INT 2\n SM_CNV_INT_TO_LONG 1\n"
              " SM_RETURN 1 0");
    // SM_MOD_LONG is none of the leaf's: the event goes its whole way after the increment.
    script(2, counted + " SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 4L\n SM_MOD_LONG\n SM_RETURN 1 0");
    script(3, counted + counted + " SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    // Made of a leaf's instructions, but a value stays below the one returned.
    script(4, counted + " SM_PUSH_CONST_LONG 1L\n SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    OB_RTINST* object = static_cast<OB_RTINST*>(&g_instance_3000);
    // What a run leaves in the session, beside its answer.
    const auto state = [&] {
        obthis* const x = s();
        return std::tuple{x->call_depth,
                          x->stack_top - x->stack_base,
                          x->routine_stack ? x->routine_stack->count : 0ul,
                          static_cast<const void*>(x->top_frame),
                          static_cast<const void*>(x->routine_inst),
                          static_cast<const void*>(x->pcode),
                          x->pc,
                          x->class_handle,
                          static_cast<const void*>(x->current_group),
                          std::tuple{x->line_index, x->debug_line, x->trace_line, x->jump_target, x->return_flag,
                                     x->value_returned, x->host_call, x->halt}};
    };
    struct Case {
        const char* what;
        unsigned short vid;
        long arg;
        unsigned long value;
        unsigned long increments;
    };
    const Case cases[] = {
        {"counted(21)", 0, 21, 20, 1}, {"branches(21)", 1, 21, 1, 0}, {"branches(3)", 1, 3, 2, 0},
        {"leaves(21)", 2, 21, 1, 1},   {"twice(21)", 3, 21, 21, 2},   {"stays(21)", 4, 21, 21, 1},
    };
    for (const Case& c : cases) {
        std::vector<decltype(state())> left;
        for (const auto& [road, own_road] : {std::pair{"the event's road", true}, std::pair{"the event's road again", true},
                                             std::pair{"the general entry", false}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + road);
            OT_DATA_NODE arg = long_value(c.arg);
            const unsigned long before = counter.data;
            const long result = own_road ? rt_exec_event_of_class(s(), object, handle(), &arg, 1, c.vid)
                                         : rt_exec_by_instance_of_class(s(), object, handle(), 0, &arg, 1, c.vid, 1, 0);
            EXPECT_EQ(result, RT_RAN);
            ASSERT_NE(rtReturnValGet(s()), nullptr);
            EXPECT_EQ(rtReturnValGet(s())->data, c.value);
            EXPECT_EQ(rtReturnValGet(s())->type, L);
            EXPECT_EQ(counter.data - before, c.increments);
            left.push_back(state());
            rtReturnValFree(s());
        }
        EXPECT_EQ(left[0], left[2]) << c.what;
        EXPECT_EQ(left[1], left[2]) << c.what;
    }

    const auto fire = [&] {
        OT_DATA_NODE arg = long_value(21);
        const unsigned long before = counter.data;
        EXPECT_EQ(rt_exec_event_of_class(s(), object, handle(), &arg, 1, 0), RT_RAN);
        EXPECT_EQ(rtReturnValGet(s())->data, 20u);
        EXPECT_EQ(counter.data - before, 1u);
        rtReturnValFree(s());
    };
    session.trace({30});
    size_t traced_before = session.trace_text().size();
    fire();
    EXPECT_THAT(session.trace_text().substr(traced_before), ::testing::HasSubstr("Executing event COUNTED"));
    sh_dbg_del(s()->trace, 30);
    traced_before = session.trace_text().size();
    fire();
    EXPECT_EQ(session.trace_text().substr(traced_before), "");
}

// The same on the window layer's road of an event: the application's close event never takes the
// event's own road, and ends a halt in progress while its class is the application's only.
TEST_F(RoutineExec, TheApplicationsEventFiredByTheWindowLayerEndsAHaltInProgress)
{
    give_close_event("SM_RETURN 0 0");
    ASSERT_FALSE(HasFatalFailure());
    const unsigned long none = (static_cast<unsigned long>(OB_NO_CLASS) << 16) | OB_NO_GROUP;
    OB_RTINST* object = static_cast<OB_RTINST*>(&g_instance_3000);
    for (const unsigned long appl_class : {none, handle(), none, handle()}) {
        s()->appl_class = appl_class;
        s()->halt = s()->halt_in_progress = 1;
        EXPECT_EQ(rt_exec_event_of_class(s(), object, handle(), nullptr, 0, OT_APPL_CLOSE_EVENT), RT_RAN);
        EXPECT_EQ(s()->halt_in_progress, appl_class == handle() ? 0 : 1) << "application class " << std::hex << appl_class;
        EXPECT_TRUE(s()->halt);
    }
}

TEST_F(RoutineExec, InformationCountsAndDescription)
{
    give_protos(s(), g(), cls,
                {{"open", {}, 0, true}, {"calc", {{I}, {S, 1}, {L, 0, true}, {0, 2}}, D, false, 0, 2}});
    RT_ROUTINE_INFO info;
    ASSERT_EQ(rtRoutineInfo(s(), handle(), nullptr, RT_BY_CLASS, 0, 1, &info), 1);
    EXPECT_STREQ(info.name, "calc");
    EXPECT_EQ(info.ret_type, D);
    EXPECT_EQ(info.arg_count, 3u) << "the variable-argument marker is not counted";
    EXPECT_EQ(info.varargs, 1u);
    EXPECT_EQ(info.access, 2u);
    EXPECT_EQ(info.is_event, 0u);
    EXPECT_EQ(info.args[1].flags & OT_PASS_MASK, OT_PASS_BYREF);
    EXPECT_EQ(info.args[2].flags & OT_FLAG_ARRAY, OT_FLAG_ARRAY);
    rt_free_call_info_values(s(), &info);
    ASSERT_EQ(rtRoutineInfo(s(), handle(), nullptr, RT_BY_CLASS, 0, 0, &info), 1);
    EXPECT_STREQ(info.name, "open") << "without its +";
    EXPECT_EQ(rtRoutineInfo(s(), handle(), nullptr, RT_BY_CLASS, 0, 5, &info), 0);

    unsigned short rows = 0, functions = 0, events = 0;
    EXPECT_EQ(rtRoutineCount(s(), handle(), nullptr, RT_BY_CLASS, 0, &rows, &functions, &events), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(functions, 1);
    EXPECT_EQ(events, 1);

    RT_CLASS_DESCRIP d = {};
    unsigned short system_class = 0;
    EXPECT_EQ(rtGetClassDescrip(s(), handle(), &d, &system_class), 1);
    EXPECT_STREQ(d.name, "w_app");
    EXPECT_EQ(rtGetClassDescrip(s(), (0x0123ul << 16) | kTestGroupId, &d, &system_class), 0) << "below 0x4000";
}

}  // namespace

namespace {

TEST_F(RoutineExec, RoutineInstancesTakeTheirArgumentsAsLocals)
{
    give_protos(s(), g(), cls, {{"calc", {{L}, {L, 1}}, L}});
    script(0, "SM_RETURN 0 0");
    OB_CLASS_ENTRY* e = entry();
    // The script's two parameters are its only locals.
    OB_ROUTINE_REC* record = ob_fetch_routine(e, e->protos[0].routine_id, nullptr);

    auto outer = assemble(s(), "SM_RETURN 0 0");
    OB_PCODE_BLK* const outer_block = outer->block();
    s()->pcode = outer_block;  // what the caller is running
    const long depth = s()->call_depth;
    s()->pc = 40;
    OT_DATA_NODE args[] = {long_value(12), {0x1234, OT_PASS_BYREF | OT_FLAGS_INLINE32, L}};
    ASSERT_EQ(ob_open_routine_inst(s(), g(), e, e->protos[0].module_id, args, 2, 1), 1);
    EXPECT_EQ(s()->pc, 0u);
    EXPECT_EQ(s()->pcode, record->pcode);
    EXPECT_EQ(s()->call_depth, depth + 1);
    OB_LOOKUP_ENTRY* a = ob_routine_local(s()->routine_inst, 0);
    OB_LOOKUP_ENTRY* b = ob_routine_local(s()->routine_inst, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->data, 12u);
    EXPECT_EQ(b->data, 0x1234u);
    EXPECT_EQ(b->flags, OT_PASS_BYREF) << "a reference pack keeps only its pass mark";
    EXPECT_EQ(record->locals.lookup->entries[0].data, 0u) << "the record's own locals are untouched";
    ob_close_routine_inst(s());
    EXPECT_EQ(s()->pc, 40u);
    EXPECT_EQ(s()->pcode, outer_block);
    EXPECT_EQ(s()->call_depth, depth);
    s()->pc = 0;
    s()->pcode = nullptr;

    EXPECT_EQ(ob_open_routine_inst(s(), g(), e, 7, nullptr, 0, 1), 0) << "no such module";
    EXPECT_EQ(ob_open_routine_inst(s(), g(), e, e->protos[0].module_id, args, 3, 1), 0) << "more arguments than locals";
    EXPECT_EQ(s()->call_depth, depth) << "the frame is popped again";
}

}  // namespace

namespace {

TEST_F(RoutineExec, InvokeThroughAnInstance)
{
    Recorder rec;
    RaisedErrors raised;
    give_protos(s(), g(), cls,
                {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}, {"twice", {{L}}, L}, {"stop", {}}});
    script(0, "SM_RETURN 0 0");
    script(1, "SM_RETURN 0 0");
    script(2, "SM_PUSH_CONST_LONG 14 0\n SM_RETURN 1 0");
    script(3, "SM_HALT 1\n SM_RETURN 0 0");
    OB_CLASS_ENTRY* e = entry();
    unsigned long st = 0;
    ASSERT_NE(ob_var_declare(s(), &ob_fetch_routine(e, e->protos[2].routine_id, nullptr)->locals, "n",
                             OT_FLAGS_INLINE32, 0, L, &st),
              0xFFFF);
    OB_RTINST* object = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), g(), cls, nullptr, &object), 0);
    ASSERT_NE(object, nullptr);
    OB_RUNTIME_CLASS* rc = ob_get_runtime_class(s(), g(), cls);
    ASSERT_NE(rc, nullptr);

    OT_DATA_NODE arg = long_value(7), out = {};
    EXPECT_EQ(ob_invoke_static(object, rc, 2, 1, &arg, &out), 0);
    EXPECT_EQ(out.data, 14u);
    EXPECT_EQ(raised.take_number(), 0);
    // A wrong argument count: the invocation result and exactly one error, 20584.
    EXPECT_EQ(ob_invoke_static(object, rc, 2, 0, nullptr, &out), OB_E_INVOKE_ARG_COUNT);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_EQ(raised.take_number(), 84);
    if (s()->pending_error)
        rt_free_error_struct(s(), s()->pending_error);
    s()->pending_error = nullptr;
    s()->pending_exception = nullptr;
    // By name and the types passed.
    arg = {3, OT_FLAGS_INLINE16, I};
    EXPECT_EQ(ob_invoke_dynamic(object, rc, 0, "Twice", 1, &arg, &out), 0);
    EXPECT_EQ(out.data, 14u);
    EXPECT_EQ(ob_invoke_dynamic(object, rc, 1, "absent", 0, nullptr, &out), OB_S_NOT_RUN);
    EXPECT_EQ(raised.take_number(), 0);
    // A routine that halts: halted, and nothing raised.
    EXPECT_EQ(ob_invoke_static(object, rc, 3, 0, nullptr, &out), OB_E_INVOKE_HALTED);
    EXPECT_EQ(raised.take_number(), 0);
    s()->halt = s()->halt_in_progress = 0;
    ob_destroy_obinst(s(), object);
}

}  // namespace
