// Proxies: an instance of the imported class n_counter made by native code, whose routines the
// tests' extension serves through the native object it binds (by routine name); a routine of the
// system class runs there; objects that are not nonvisual and by-reference arguments of a call
// without result are refused; a clone shares the binding, and the native object and the library
// reference go once, with the last proxy.
#include "tests/extensions/import_fixture.h"

#include "sessions/extensions/libraries.h"
#include "sessions/extensions/proxies.h"
#include "tests/foundation/child_run.h"

using namespace qwxt;

namespace {

constexpr char kNotNonvisual[] = "Object passed to shared/remote object method is not a nonvisual user object";
constexpr char kAsyncReference[] = "Reference parameters cannot be passed to an asynchronous shared/remote object method";
constexpr char kCallError[] = "Error calling method of a QWNI object";

class Proxies : public Import {
protected:
    void SetUp() override
    {
        Import::SetUp();
        // The test holds its objects where no collection looks (no script variable): collections
        // run only where a test asks for one.
        s()->gc_time_limit = 0x7FFFFFFF;
        ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
        group = open("n_counter.udo");
        ASSERT_NE(group, nullptr);
        id = ob_type_reference(s(), group, "n_counter");
        // An instance of the class binds the library to the session's registry.
        OB_RTINST* o = nullptr;
        ASSERT_EQ(ob_create_local_object(s(), group, id, nullptr, &o), 0);
        made.push_back(o);
        module = GetModuleHandleA("qwxtest.dll");
        bind = reinterpret_cast<long(QWAPI*)(IQW_ExtSession*, QWX_OBJECT*)>(
            reinterpret_cast<void*>(GetProcAddress(module, "qwxtest_bind_proxy")));
        proxy_counts = reinterpret_cast<void(QWAPI*)(long*)>(
            reinterpret_cast<void*>(GetProcAddress(module, "qwxtest_proxy_counts")));
        ASSERT_TRUE(bind && proxy_counts);
        x = ob_get_ext_session(s());
        cls = x->FindClass(x->FindGroup("n_counter", 6), "n_counter");
        ASSERT_NE(cls, nullptr);
        add = method(group, id, "add", "LLL");
        ASSERT_GE(add, 0);
    }
    long calls() { return counts()[0]; }
    long releases() { return counts()[1]; }
    std::vector<long> counts()
    {
        std::vector<long> out(2);
        proxy_counts(out.data());
        return out;
    }
    long live() { return s()->group_table[group->id].live_instances; }
    long library_refs()
    {
        qw::ext::Library* l = qw::ext::registry_of(s())->find_by_module(module);
        return l ? l->refs : -1;
    }
    // A static invoke as the interpreter makes it: the result's data word, -12345 for a null one.
    long invoke(OB_RTINST* o, long vtable_id, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* result = nullptr)
    {
        OT_DATA_NODE out = {};
        s()->call_depth = 1;
        last = o->invokeStatic(nullptr, static_cast<unsigned long>(vtable_id), static_cast<unsigned long>(args.size()),
                               args.empty() ? nullptr : args.data(), &out);
        s()->call_depth = 0;
        if (result)
            *result = out;
        return ot_node_is_null(&out) ? -12345 : static_cast<long>(out.data);
    }
    std::vector<std::string> raised()
    {
        std::vector<std::string> texts;
        // Without the location a runtime error's text ends with.
        for (const RaisedError& r : g_raised)
            texts.push_back(r.text.substr(0, r.text.find(" at line ")));
        g_raised.clear();
        return texts;
    }

    OB_GROUP* group = nullptr;
    unsigned short id = OB_NO_CLASS;
    HMODULE module = nullptr;
    long(QWAPI* bind)(IQW_ExtSession*, QWX_OBJECT*) = nullptr;
    void(QWAPI* proxy_counts)(long*) = nullptr;
    IQW_ExtSession* x = nullptr;
    QWX_CLASS* cls = nullptr;
    long add = -1;
    long last = 0;
};

TEST_F(Proxies, TheBoundNativeObjectServesTheClassRoutinesAndTheSystemClassItsOwn)
{
    const long before = live(), refs = library_refs(), called = calls();
    x->PushLocalFrame();
    QWX_OBJECT* proxy = x->NewProxyObject(cls);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(live(), before + 1) << "listed in its group";
    EXPECT_EQ(x->GetNativeObject(proxy), nullptr);
    EXPECT_EQ(invoke(proxy, add, {number(5), number(7)}), -12345) << "nothing bound: no result";
    EXPECT_EQ(raised(), std::vector<std::string>{kCallError});

    EXPECT_EQ(bind(x, proxy), 1);
    EXPECT_NE(x->GetNativeObject(proxy), nullptr);
    EXPECT_EQ(library_refs(), refs + 1) << "one library reference per binding";
    EXPECT_EQ(x->GetNativeObject(x->NewObject(cls)), nullptr) << "not a proxy";

    EXPECT_EQ(invoke(proxy, add, {number(5), number(7)}), 12);
    EXPECT_EQ(calls(), called + 1);
    // A routine the class does not serve: 20599, named without a library.
    const long fault = method(group, id, "fault_null", "L");
    ASSERT_GE(fault, 0);
    EXPECT_EQ(invoke(proxy, fault, {}), -12345);
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].text, kCallError);
    EXPECT_EQ(g_raised[0].routine, "fault_null");
    g_raised.clear();
    EXPECT_EQ(calls(), called + 2);

    // ClassName() of the system class powerobject runs there, not in the native object.
    OT_DATA_NODE name = {};
    invoke(proxy, 2, {}, &name);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(name.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&name)), "n_counter");
    EXPECT_EQ(calls(), called + 2);

    // Fields are the class's; an index at or past their count answers E_FAIL, the address too.
    unsigned long count = 0;
    EXPECT_EQ(proxy->getFieldCount(&count), 0);
    OT_DATA_NODE* address = reinterpret_cast<OT_DATA_NODE*>(1);
    EXPECT_EQ(proxy->getFieldAddress(count, &address), OB_E_FAIL);
    EXPECT_EQ(address, nullptr);
    OT_DATA_NODE value = {};
    EXPECT_EQ(proxy->getField(count, &value), OB_E_FAIL);
    EXPECT_EQ(proxy->reserved20(), 1) << "a proxy says so";
    EXPECT_TRUE(raised().empty());

    x->PopLocalFrame();
    EXPECT_EQ(live(), before) << "unlisted with its frame";
    EXPECT_EQ(library_refs(), refs);
    EXPECT_EQ(releases(), 1);
}

TEST_F(Proxies, ArgumentsAreCheckedBeforeTheNativeObjectSeesThem)
{
    x->PushLocalFrame();
    QWX_OBJECT* proxy = x->NewProxyObject(cls);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(bind(x, proxy), 1);
    const long called = calls();

    // A window is no nonvisual object; a nonvisual object of the imported class is.
    OB_RTINST* window = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(s(), 16491, &window), 0);
    ASSERT_NE(window, nullptr);
    made.push_back(window);
    const OT_DATA_NODE visual = {reinterpret_cast<unsigned long>(window), OT_FLAGS_APART, 16491};
    EXPECT_EQ(invoke(proxy, add, {visual, number(1)}), -12345);
    EXPECT_EQ(last, OB_E_FAIL);
    EXPECT_EQ(raised(), std::vector<std::string>{kNotNonvisual});
    const OT_DATA_NODE nonvisual = {reinterpret_cast<unsigned long>(made[0]), OT_FLAGS_APART, id};
    invoke(proxy, add, {nonvisual, number(1)});
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(raised().empty());
    EXPECT_EQ(calls(), called + 1);

    // The call without result: by value it reaches the native object, by reference it does not.
    OT_DATA_NODE args[] = {number(2), number(3)};
    EXPECT_EQ(proxy->invokeStaticAsync(nullptr, static_cast<unsigned long>(add), reinterpret_cast<unsigned long>(args), 2),
              0);
    EXPECT_EQ(calls(), called + 2);
    OT_DATA_NODE variable = number(4);
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &variable, OB_NO_GROUP);
    OT_DATA_NODE by_ref[] = {{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_LONG}, number(3)};
    EXPECT_EQ(proxy->invokeStaticAsync(nullptr, static_cast<unsigned long>(add), reinterpret_cast<unsigned long>(by_ref), 2),
              OB_E_FAIL);
    EXPECT_EQ(raised(), std::vector<std::string>{kAsyncReference});
    EXPECT_EQ(calls(), called + 2);
    qwstg_fee(s()->storage, pack);

    // The other invoke forms are not a proxy's.
    EXPECT_EQ(proxy->invokeDynamic(nullptr, 0, "add", 0, nullptr, nullptr), OB_E_FAIL);
    EXPECT_EQ(raised().size(), 1u);
    x->PopLocalFrame();
}

// An object passed by value reaches the native object as the call's own copy, which holds no
// reference of its own: the object outlives the call, though nothing but the test holds it.
TEST_F(Proxies, AnObjectPassedByValueOutlivesTheCall)
{
    x->PushLocalFrame();
    QWX_OBJECT* proxy = x->NewProxyObject(cls);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(bind(x, proxy), 1);
    const long before = live();
    const OT_DATA_NODE nonvisual = {reinterpret_cast<unsigned long>(made[0]), OT_FLAGS_APART, id};
    invoke(proxy, add, {nonvisual, number(1)});
    EXPECT_EQ(last, 0);
    EXPECT_EQ(live(), before) << "the object passed is still listed";
    x->PopLocalFrame();
}

// Native code that stores another value into an object argument passed by value replaces the
// call's copy, which held the caller's object without a reference record: the caller's object
// stays (it is listed, and the test destroys it once at the end), and no record of the copy is
// left behind on it. The new object goes with the frame the native code made it in.
TEST_F(Proxies, AnObjectArgumentReplacedByTheNativeObjectStaysTheCallers)
{
    auto bind_replacing = reinterpret_cast<long(QWAPI*)(IQW_ExtSession*, QWX_OBJECT*, long)>(
        reinterpret_cast<void*>(GetProcAddress(module, "qwxtest_bind_replacing_proxy")));
    ASSERT_NE(bind_replacing, nullptr);
    OB_RTINST* passed = made[0];
    const unsigned long records = passed->ref_count;
    const struct {
        long how;
        const char* what;
    } cases[] = {{1, "set to null"}, {2, "set to a new object"}, {3, "set to a new object, then to the one passed"}};
    for (const auto& c : cases) {
        const long before = live();
        x->PushLocalFrame();
        QWX_OBJECT* proxy = x->NewProxyObject(cls);
        ASSERT_NE(proxy, nullptr);
        ASSERT_EQ(bind_replacing(x, proxy, c.how), 1);
        const OT_DATA_NODE nonvisual = {reinterpret_cast<unsigned long>(passed), OT_FLAGS_APART, id};
        invoke(proxy, add, {nonvisual, number(1)});
        EXPECT_EQ(last, 0) << c.what;
        EXPECT_TRUE(raised().empty()) << c.what;
        x->PopLocalFrame();
        EXPECT_EQ(live(), before) << c.what << ": the object passed is still listed, the new one went";
        EXPECT_EQ(passed->ref_count, records) << c.what << ": no record of the call's copy is left";
    }
}

TEST(ProxiesUnderTheHeapFill, AnObjectArgumentReplacedByTheNativeObjectStaysTheCallers)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "Proxies.AnObjectArgumentReplaced*"), 0u);
}

// The checks with freed storage filled at once: an object destroyed by the call is destroyed again
// when the test ends, and reads the fill.
TEST(ProxiesUnderTheHeapFill, ArgumentsAreCheckedBeforeTheNativeObjectSeesThem)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "Proxies.ArgumentsAreChecked*:Proxies.AnObjectPassed*"), 0u);
}

TEST_F(Proxies, AClonesFieldsAndListEntryAreItsOwnAndTheBindingGoesOnce)
{
    const long before = live(), refs = library_refs(), released = releases();
    x->PushLocalFrame();
    QWX_OBJECT* proxy = x->NewProxyObject(cls);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(bind(x, proxy), 1);
    ASSERT_EQ(bind(x, proxy), 1) << "a second binding replaces the first";
    EXPECT_EQ(releases(), released + 1) << "the replaced native object was given back";
    EXPECT_EQ(library_refs(), refs + 1);

    OB_RTINST* copy = nullptr;
    ASSERT_EQ(proxy->clone(&copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(live(), before + 2) << "the clone has its own entry in the group's list";
    EXPECT_EQ(x->GetNativeObject(proxy), qw::ext::proxy_native(copy));
    EXPECT_EQ(invoke(copy, add, {number(1), number(2)}), 3);
    unsigned long count = 0;
    copy->getFieldCount(&count);
    if (count) {
        OT_DATA_NODE *mine = nullptr, *theirs = nullptr;
        ASSERT_EQ(copy->getFieldAddress(0, &mine), 0);
        ASSERT_EQ(proxy->getFieldAddress(0, &theirs), 0);
        EXPECT_NE(mine, theirs);
    }
    copy->destroy(0, 1);
    EXPECT_EQ(live(), before + 1);
    EXPECT_EQ(releases(), released + 1) << "the proxy still uses the native object";
    EXPECT_EQ(library_refs(), refs + 1);
    x->PopLocalFrame();
    EXPECT_EQ(live(), before);
    EXPECT_EQ(releases(), released + 2);
    EXPECT_EQ(library_refs(), refs);
}

// Releasing a frame runs its objects' destroy events, and each outermost call may end with a
// collection, which walks the frames the session lists: the frame being released must not be one
// of them (its values and nodes are gone, its next object's reference already cleared).
TEST_F(Proxies, ACollectionInADestroyEventOfAFramesObjectLeavesTheFrameAlone)
{
    const long before = live();
    OB_RTINST* held = made[0];  // a counted reference keeps the fixture's instance through collections
    ob_insert_instance_ref(s(), held, &held);
    x->PushLocalFrame();
    QWX_OBJECT* proxy = x->NewProxyObject(cls);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(bind(x, proxy), 1);
    ASSERT_NE(x->NewObject(cls), nullptr);
    ASSERT_NE(x->NewProxyObject(cls), nullptr);
    ASSERT_NE(x->NewString("frame text"), nullptr);
    EXPECT_EQ(live(), before + 3);
    EXPECT_EQ(invoke(proxy, add, {number(2), number(3)}), 5) << "an outermost call: the depth is back at 0";
    s()->gc_time_limit = 0;
    s()->gc_last_time = 0;
    x->PopLocalFrame();
    s()->gc_time_limit = 0x7FFFFFFF;
    EXPECT_EQ(live(), before) << "the frame's three objects went, the held one stayed";
    ob_clear_instance_ref_no_del(s(), &held);
}

// With activity tracing on, making a proxy writes the records of an object's creation and
// destroying it those of its destruction, each begun and ended, with the class handle and the
// proxy; a kind the session does not ask for is not written.
std::vector<std::vector<unsigned long>> g_activity;

void record_activity(obthis*, long kind, long sub_kind, unsigned long a, unsigned long b, unsigned long)
{
    g_activity.push_back({static_cast<unsigned long>(kind), static_cast<unsigned long>(sub_kind), a, b});
}

TEST_F(Proxies, MakingAndDestroyingWriteTheActivityRecords)
{
    RT_HOOKS h = rt_hooks();
    h.trace_event = record_activity;
    const RT_HOOKS saved = rt_exchange_hooks(h);
    const long saved_switch = s()->trace_event_switch;
    void* const saved_options = s()->trace_event_options;
    unsigned long wanted = RT_TRACE_CREATE | RT_TRACE_DESTROY;
    s()->trace_event_switch = 1;
    s()->trace_event_options = &wanted;
    const unsigned long handle = (static_cast<unsigned long>(id) << 16) | group->id;
    for (bool destruction : {true, false}) {
        wanted = RT_TRACE_CREATE | (destruction ? RT_TRACE_DESTROY : 0);
        g_activity.clear();
        x->PushLocalFrame();
        QWX_OBJECT* proxy = x->NewProxyObject(cls);
        ASSERT_NE(proxy, nullptr);
        x->PopLocalFrame();
        const auto p = reinterpret_cast<unsigned long>(proxy);
        std::vector<std::vector<unsigned long>> expected = {{5, 1, handle, p}, {5, 2, handle, p}};
        if (destruction) {
            expected.push_back({6, 1, handle, p});
            expected.push_back({6, 2, handle, p});
        }
        EXPECT_EQ(g_activity, expected) << destruction;
    }
    s()->trace_event_switch = saved_switch;
    s()->trace_event_options = saved_options;
    rt_exchange_hooks(saved);
}

}  // namespace
