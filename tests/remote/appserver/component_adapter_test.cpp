// The component adapter as the application server drives it: repository properties from the
// stand-in support library (qwzor90.dll), the component and package names, the deployment folder
// of "$" entries, instances in sessions of their own over a small library, the lifecycle events
// and the status words and log lines they leave, the can-reuse answer written to the request.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "foundation/foundation.h"
#include "remote/component_adapter.h"
#include "sessions/sessions.h"
#include "standins/orb/orb_standin.h"
#include "standins/qwzor90/qwzor90.h"
#include "tests/foundation/child_run.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"

using namespace qw::remote;

namespace {

constexpr char kLibrary[] = "appserver_fixture.qwl";
constexpr char kApplication[] = "bankapp";
constexpr uint16_t kActivate = 652, kDeactivate = 653, kPooled = 654;
constexpr uint16_t kLong = 2;
constexpr uint16_t kResultSets = 16622;  // the system class of a list of result sets

// n_teller answers every lifecycle event (activate -1, deactivate 0, can-be-pooled 256 or 1 by
// the class); n_clerk has no lifecycle script.
bool write_library()
{
    using namespace qwlib;
    Library lib;
    auto add_class = [&](const char* name, long activate, long pooled, bool events) {
        Typedef t;
        auto c = t.cls(name, 0x8000);
        c.super(kSysNonVisual);
        c.field("il_count", kLong);
        c.array_field("il_slots", kLong, array_definition(array_item_flags(T_LONG), {{1, 2}}));
        // Kept in by the class: a private field, and a public one with private write access.
        c.field("il_secret", kLong);
        c.slot().body.fields.entries.back().flags |= 1 << 14;
        c.field("il_shown", kLong);
        c.slot().body.fields.entries.back().decl |= 1 << 6;
        c.function("of_ping", kLong).code("SM_PUSH_CONST_LONG 5L\n SM_RETURN 1 0");
        c.function("of_add", kLong).arg("a", kLong).arg("b", kLong)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_ADD_LONG\n SM_RETURN 1 0");
        c.function("of_load", kLong).arg("a", kLong).signature("LL").code("SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
        c.function("of_load", kLong).arg("a", kLong).arg("b", kLong).signature("LLL")
            .code("SM_PUSH_LOCAL_VAR 1\n SM_RETURN 1 0");
        c.function("of_fail", 4).arg("a", 4)
            .code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n SM_RETURN 1 0");
        // Bounded array arguments: long[1 to 3] by value, long[0 to 1, 1 to 2] by reference.
        c.function("of_three", kLong).arg("al", kLong, 0x0001).code("SM_PUSH_CONST_LONG 3L\n SM_RETURN 1 0");
        c.slot().body.protos.back().arg_arrays = {array_definition(array_item_flags(T_LONG), {{1, 3}})};
        c.function("of_keep", kLong).arg("al", kLong, 0x0003).code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
        c.slot().body.protos.back().arg_arrays = {array_definition(array_item_flags(T_LONG), {{0, 1}, {1, 2}})};
        // A list of result sets goes back as it came.
        c.function("of_lists", kResultSets).arg("a", kResultSets).code("SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
        // Kept in by the class: a private routine and a protected one.
        c.function("of_kept", kLong).code("SM_PUSH_CONST_LONG 22L\n SM_RETURN 1 0");
        c.slot().body.protos.back().flags |= 1 << 12;
        c.function("of_guarded", kLong).arg("a", kLong).signature("LL").code("SM_PUSH_CONST_LONG 33L\n SM_RETURN 1 0");
        c.slot().body.protos.back().flags |= 2 << 12;
        c.event("ue_refresh", qwlib::kNoEvent).code("SM_PUSH_CONST_LONG 9L\n SM_RETURN 1 0");
        c.slot().body.protos.back().ret_type = kLong;
        if (events) {
            const struct {
                const char* event;
                uint16_t id;
                long value;
            } rows[] = {{"activate", kActivate, activate}, {"deactivate", kDeactivate, 0}, {"canbepooled", kPooled, pooled}};
            for (const auto& r : rows) {
                c.event(r.event, r.id).code("SM_PUSH_CONST_LONG " + std::to_string(r.value) + "L\n SM_RETURN 1 0");
                c.slot().body.protos.back().ret_type = kLong;
            }
        }
        assign_vtables(t, &system_typedef());
        Group g(name);
        g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, kDeclClass});
        g.tail = tables(SymBlock(), t);
        lib.add(std::string(name) + ".udo", g.serialize());
    };
    add_class("n_teller", -1, 256, true);
    add_class("n_keeper", 0, 1, true);
    add_class("n_clerk", 0, 0, false);
    lib.add(std::string(kApplication) + ".apl", application_group(kApplication).serialize());
    return lib.write_file(kLibrary);
}

std::vector<std::string> g_log;
std::string g_module;

// The stand-in's test entries, bound by name.
void(QWAPI* g_set_allocator)(QWZ_ALLOCATOR) = nullptr;
void(QWAPI* g_set_properties)(const char*, const char*) = nullptr;
const char*(QWAPI* g_log_of_support)() = nullptr;
template <class F>
void bind(HMODULE module, const char* name, F* out)
{
    *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A component's session as the runtime makes one, without the window layer.
obthis* make_runtime(HINSTANCE, const char*, char** libraries, long count, qwstg_context* storage, long, obthis*,
                     long* status)
{
    obthis* s = ob_mgr_init(nullptr, storage);
    *status = s ? 1 : 0;
    if (s) {
        ob_set_liblist(s, const_cast<const char**>(libraries), count);
        if (count > 0)
            ob_set_default_appl(s, libraries[0], kApplication);
        s->mode = OB_MODE_RUNTIME;
        ob_open_typedef_group(s, g_module.c_str(), "_typedef.grp", 0);
    }
    return s;
}

struct Logging final : LoggingContextService {
    long __stdcall server_code() override { return 1; }
    long __stdcall second() override { return 0; }
    void __stdcall destroy(long) override {}
    long __stdcall WriteLog(const char* text) override
    {
        g_log.push_back(text);
        return 1;
    }
};

// A request stream as the server hands it: its status word and the reply's booleans.
std::vector<int> g_booleans;
void write_boolean(ZorStream*, unsigned char value) { g_booleans.push_back(value); }
const ZorStreamOps kOps = [] {
    ZorStreamOps ops = {};
    ops.write_boolean = &write_boolean;
    return ops;
}();

class ComponentAdapter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(write_library()); }
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        g_log.clear();
        g_booleans.clear();
        support_ = LoadLibraryA("qwzor90.dll");
        ASSERT_NE(support_, nullptr);
        bind(support_, "QWZ_SetAllocator", &g_set_allocator);
        bind(support_, "QWZ_SetProperties", &g_set_properties);
        bind(support_, "QWZ_Log", &g_log_of_support);
        ASSERT_TRUE(g_set_allocator && g_set_properties && g_log_of_support);
        g_set_allocator(&QwHeap_malloc);
        saved_log_ = QW_SetContextService(QW_CONTEXT_LOGGING, &log_);
        char full[MAX_PATH];
        GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr);
        g_module = full;
        OB_WINDOW_HOOKS rows = {};
        rows.runtime_create = make_runtime;
        rows.runtime_destroy = [](obthis* s) {
            ob_mgr_terminate(s);
            return 1L;
        };
        saved_hooks_ = ob_exchange_window_hooks(rows);
    }
    void TearDown() override
    {
        QW_SetContextService(QW_CONTEXT_LOGGING, saved_log_);
        g_set_properties("", nullptr);
        g_log_of_support();
        ob_destroy_process_mgr();
        ob_free_process_mgr();
        ob_exchange_window_hooks(saved_hooks_);
        FreeLibrary(support_);
    }
    static std::string properties(const char* cls, const std::string& libraries, const std::string& more = "")
    {
        return std::string("com.corvane.zorvan.component.qw.appname=") + kApplication +
               "\ncom.corvane.zorvan.component.qw.class=" + cls +
               "\ncom.corvane.zorvan.component.qw.librarylist=" + libraries + "\n" + more;
    }
    ZorComponent* component(const char* name, const std::string& lines)
    {
        g_set_properties(name, lines.c_str());
        ZorComponentDescription description = {nullptr, name};
        return new_ZorComponent(&description);
    }
    // Dispatches an operation with the code; the request's status afterwards.
    long dispatch(ZorInstance* instance, const char* operation, long code, long status = 0)
    {
        ZorStream request = {&kOps, status, 0};
        ZorMethodInfo info = {nullptr, operation};
        instance->dispatch(instance, &request, &info, code);
        return request.status;
    }

    HMODULE support_ = nullptr;
    Logging log_;
    ContextService* saved_log_ = nullptr;
    OB_WINDOW_HOOKS saved_hooks_ = {};
};

TEST_F(ComponentAdapter, ComponentAndPackageNames)
{
    const struct {
        const char *name, *package, *component;
    } cases[] = {{"bank/teller", "bank", "teller"}, {"a/b/c", "a/b", "c"}, {"teller", "teller", ""}};
    for (const auto& c : cases) {
        ZorComponent* record = component(c.name, properties("n_teller", kLibrary));
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_STREQ(record->component->package_name, c.package);
        EXPECT_STREQ(record->component->component_name, c.component);
        EXPECT_STREQ(record->component->class_name, "n_teller");
        record->component->release();
        QwHeap_free(record);
    }
    EXPECT_TRUE(g_log.empty());
}

// Without its properties a component cannot be read: no record. With a missing library it is
// still made (the missing piece shows at the first initialization) and the log says why.
TEST_F(ComponentAdapter, RepositoryFailures)
{
    ZorComponentDescription unknown = {nullptr, "bank/nobody"};
    ZorComponent* record = new_ZorComponent(&unknown);
    ASSERT_NE(record, nullptr) << "giving up does not fail the load";
    record->component->release();
    QwHeap_free(record);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "QW Unable to get component information from repository for bank/nobody\n");

    g_log.clear();
    record = component("bank/teller", properties("n_teller", "missing.qwl"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"QW Unable to get component class, application name or librarylist "
                                               "from repository for bank/teller\n"}));
    ZorInstance* instance = record->create_instance(record);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(dispatch(instance, "$activate", kDispatchActivate), kStatusInitFailed);
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), 0);
    record->component->release();
    QwHeap_free(record);
}

// A "$" entry with a deployment number lives in the deployment folder under ZORVAN; without one it
// is tested as it stands and fails.
TEST_F(ComponentAdapter, DeploymentFolder)
{
    char here[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, here);
    const std::string folder = std::string(here) + "\\Repository\\Component\\pkg\\comp\\C3";
    CreateDirectoryA((std::string(here) + "\\Repository").c_str(), nullptr);
    CreateDirectoryA((std::string(here) + "\\Repository\\Component").c_str(), nullptr);
    CreateDirectoryA((std::string(here) + "\\Repository\\Component\\pkg").c_str(), nullptr);
    CreateDirectoryA((std::string(here) + "\\Repository\\Component\\pkg\\comp").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(kLibrary, (folder + "\\app.qwl").c_str(), FALSE));
    SetEnvironmentVariableA("ZORVAN", here);

    ZorComponent* record =
        component("pkg/comp", properties("n_teller", "$app.qwl", "com.corvane.zorvan.component.qw.cookie=3\n"));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->component->library_count, 1u);
    EXPECT_EQ(std::string(record->component->libraries[0]), folder + "\\app.qwl");
    EXPECT_TRUE(g_log.empty());
    record->component->release();
    QwHeap_free(record);

    record = component("pkg/comp", properties("n_teller", "$app.qwl"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->component->libraries[0]), "$app.qwl");
    EXPECT_EQ(g_log.size(), 1u) << "the entry as it stands is missing";
    record->component->release();
    QwHeap_free(record);
    SetEnvironmentVariableA("ZORVAN", nullptr);
}

// Activate returns -1: status 1, handled, so no runtime-error line; deactivate returns 0; the
// can-be-pooled answer 256 reaches the server as false (its low byte), 1 as true; a class without
// the script answers false.
TEST_F(ComponentAdapter, LifecycleEventsAndTheirAnswers)
{
    ZorComponent* record = component("bank/teller", properties("n_teller", kLibrary));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->object->Initialize(), 0);
    EXPECT_NE(instance->object->instance, nullptr);
    EXPECT_EQ(dispatch(instance, "$activate", kDispatchActivate), kStatusHandled);
    EXPECT_EQ(dispatch(instance, "$deactivate", kDispatchDeactivate), kStatusOk);
    EXPECT_EQ(dispatch(instance, "$canreuse", kDispatchCanReuse), kStatusOk);
    EXPECT_EQ(g_booleans, (std::vector<int>{0}));
    EXPECT_TRUE(g_log.empty()) << g_log.front();
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);

    g_booleans.clear();
    for (const char* cls : {"n_keeper", "n_clerk"}) {
        record = component("bank/keeper", properties(cls, kLibrary));
        ASSERT_NE(record, nullptr);
        instance = record->create_instance(record);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(dispatch(instance, "$activate", kDispatchActivate), kStatusOk) << "initialized on demand";
        EXPECT_EQ(dispatch(instance, "$canreuse", kDispatchCanReuse), kStatusOk);
        EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
        record->component->release();
        QwHeap_free(record);
    }
    EXPECT_EQ(g_booleans, (std::vector<int>{1, 0}));
}

// A live-edit component never answers that it can be pooled; a machine-code one is refused.
TEST_F(ComponentAdapter, LiveEditAndMachineCode)
{
    ZorComponent* record =
        component("bank/keeper", properties("n_keeper", kLibrary, "com.corvane.zorvan.component.qw.live_edit=TRUE\n"));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    EXPECT_EQ(dispatch(instance, "$activate", kDispatchActivate), kStatusOk);
    EXPECT_EQ(dispatch(instance, "$canreuse", kDispatchCanReuse), kStatusOk);
    EXPECT_EQ(g_booleans, (std::vector<int>{0}));
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);

    record = component("bank/keeper",
                       properties("n_keeper", kLibrary, "com.corvane.zorvan.component.qw.machinecode=true\n"));
    ASSERT_NE(record, nullptr);
    instance = record->create_instance(record);
    EXPECT_EQ(dispatch(instance, "$activate", kDispatchActivate), kStatusInitFailed);
    EXPECT_EQ(g_log, (std::vector<std::string>{"QW Unable to create machine code session for n_keeper\n",
                                               "Runtime Error Occurs when try to activate QW Component bank/keeper.\n"}));
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);
}

// With the debug flag the support library hears of every activation and of the end.
TEST_F(ComponentAdapter, DebugNotifications)
{
    ZorComponent* record =
        component("bank/keeper", properties("n_keeper", kLibrary, "com.corvane.zorvan.component.qw.debug=true\n"));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    dispatch(instance, "$activate", kDispatchActivate);
    dispatch(instance, "$destroy", kDispatchDestroy);
    EXPECT_STREQ(g_log_of_support(), "notify bank/keeper\nevent 0\nevent 1\n");
    record->component->release();
    QwHeap_free(record);
}

// Calls as the server makes them: a request stream of the stand-in ORB library carrying the
// arguments, dispatched with code 0; the reply's items and the status afterwards.
struct Call {
    long status;
    std::string reply;
};

Call call_with(ZorInstance* instance, const char* operation, const std::vector<long>& arguments, long code = 0)
{
    ZorStream* s = ZorTest_NewLoopbackStream(0);
    for (long a : arguments)
        s->ops->write_long(s, a);
    ZorMethodInfo info = {nullptr, operation};
    instance->dispatch(instance, s, &info, code);
    char text[512] = {};
    ZorTest_Dump(s, 0, text, sizeof text);
    Call c = {s->status, text};
    s->ops->finish(s);
    return c;
}

TEST_F(ComponentAdapter, MethodsEventsAndProperties)
{
    ZorComponent* record = component("bank/keeper", properties("n_keeper", kLibrary));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    ASSERT_NE(instance, nullptr);
    // The reply follows the arguments on the loop-back stream.
    auto replied = [&](const char* operation, const std::vector<long>& arguments, const std::string& tail) {
        const Call c = call_with(instance, operation, arguments);
        EXPECT_EQ(c.status, 0) << operation;
        EXPECT_TRUE(c.reply.size() >= tail.size() && c.reply.compare(c.reply.size() - tail.size(), tail.size(), tail) == 0)
            << operation << ": " << c.reply;
    };
    replied("of_add", {2, 40}, "end-arguments; long 42");
    replied("of_load__LLL", {1, 7}, "end-arguments; long 7");
    replied("QWEVT_ue_refresh", {}, "end-arguments; long 9");
    replied("_set_il_count", {12}, "end-arguments");
    replied("_get_il_count", {}, "end-arguments; long 12");
    EXPECT_EQ(call_with(instance, "of_load", {1}).status, kStatusNotFound) << "two routines of the name";
    EXPECT_EQ(call_with(instance, "of_nothing", {}).status, kStatusNotFound);
    EXPECT_EQ(call_with(instance, "of_nothing", {}, kDispatchActivateAgain).status, kStatusNotFoundInLifecycle);
    EXPECT_EQ(call_with(instance, "_get_il_none", {}).status, kStatusNotFound);
    // A name that finds nothing is the runtime error of the invocation.
    const std::string line = "CORBA Runtime Error Occurs when try to invoke QW method ";
    EXPECT_EQ(g_log, (std::vector<std::string>{line + "of_load in bank/keeper.\n", line + "of_nothing in bank/keeper.\n",
                                               line + "of_nothing in bank/keeper.\n",
                                               line + "_get_il_none in bank/keeper.\n"}));
    // Nor is a routine it keeps in, by name or by name and signature.
    EXPECT_EQ(call_with(instance, "of_kept", {}).status, kStatusNotFound);
    EXPECT_EQ(call_with(instance, "of_guarded__LL", {1}).status, kStatusNotFound);
    // A field the class keeps in is no property of the component.
    EXPECT_EQ(call_with(instance, "_get_il_secret", {}).status, kStatusNotFound);
    EXPECT_EQ(call_with(instance, "_set_il_secret", {3}).status, kStatusNotFound);
    EXPECT_EQ(call_with(instance, "_set_il_shown", {3}).status, kStatusNotFound);
    replied("_get_il_shown", {}, "end-arguments; long 0");

    // A runtime error of the script reaches the caller as the runtime-error user exception.
    ZorStream* s = ZorTest_NewLoopbackStream(0);
    const double one = 1;
    s->ops->write_double(s, &one);
    ZorMethodInfo info = {nullptr, "of_fail"};
    instance->dispatch(instance, s, &info, 0);
    char text[512] = {};
    ZorTest_Dump(s, 0, text, sizeof text);
    EXPECT_EQ(s->status, kStatusHandled);
    EXPECT_NE(std::string(text).find("IDL:ZVK/QWUserException:1.0"), std::string::npos) << text;
    s->ops->finish(s);
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);
}

// A peer writes a bounded array as its items alone, in the declared bounds; the served call reads
// them by the parameter's declaration and a by-reference array goes back in the same shape.
TEST_F(ComponentAdapter, BoundedArrayArgumentsAreReadInTheirDeclaredBounds)
{
    ZorComponent* record = component("bank/keeper", properties("n_keeper", kLibrary));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    ASSERT_NE(instance, nullptr);
    const struct {
        const char* operation;
        std::vector<long> items;
        const char* reply;
    } cases[] = {
        {"of_three", {10, 20, 30}, "long 10; long 20; long 30; end-arguments; long 3"},
        {"of_keep", {11, 12, 21, 22}, "long 11; long 12; long 21; long 22; end-arguments; long 1; long 11; long 12; long 21; long 22"},
    };
    for (const auto& c : cases) {
        const Call call = call_with(instance, c.operation, c.items);
        EXPECT_EQ(call.status, kStatusOk) << c.operation;
        EXPECT_EQ(call.reply, c.reply) << c.operation;
    }
    // Too few items for the bounds: the arguments cannot be read.
    EXPECT_EQ(call_with(instance, "of_three", {10, 20}).status, kStatusCallImpossible);
    // A bounded array property is written and read back in its bounds, without a count.
    Call set = call_with(instance, "_set_il_slots", {5, 6});
    EXPECT_EQ(set.status, kStatusOk);
    EXPECT_EQ(set.reply, "long 5; long 6; end-arguments");
    Call get = call_with(instance, "_get_il_slots", {});
    EXPECT_EQ(get.status, kStatusOk);
    EXPECT_EQ(get.reply, "end-arguments; long 5; long 6");
    EXPECT_NE(call_with(instance, "_set_il_slots", {5}).status, kStatusOk) << "one item short";
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);
}

// The arguments of a served call are handed over to the routine, which frees them: a bounded
// array read for a call that runs, and a double for one that fails with a runtime error, go once
// (a second free would show the heap check's box).
int g_adapter_boxes = 0;
int QWAPI count_adapter_box(const char*, const char*, unsigned int)
{
    ++g_adapter_boxes;
    return IDOK;
}

TEST_F(ComponentAdapter, AServedCallsArgumentsAreFreedOnce)
{
    g_adapter_boxes = 0;
    const OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(count_adapter_box);
    ZorComponent* record = component("bank/keeper", properties("n_keeper", kLibrary));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(call_with(instance, "of_three", {10, 20, 30}).status, kStatusOk);
    ZorStream* s = ZorTest_NewLoopbackStream(0);
    const double one = 1;
    s->ops->write_double(s, &one);
    ZorMethodInfo info = {nullptr, "of_fail"};
    instance->dispatch(instance, s, &info, 0);
    EXPECT_EQ(s->status, kStatusHandled);
    s->ops->finish(s);
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);
    osSetMessageBoxHook(previous);
    EXPECT_EQ(g_adapter_boxes, 0);
}

TEST(ComponentAdapterUnderTheHeapCheck, AServedCallsArgumentsAreFreedOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "ComponentAdapter.AServedCallsArgumentsAreFreedOnce"), 0u);
}

// A list of result sets arrives as its count and each result set, is held by the list's array of
// result-set objects in the served call, and is written back the same way; an empty list is its
// count 0.
TEST_F(ComponentAdapter, AListOfResultSetsIsReadIntoItsItemsAndWrittenBack)
{
    ZorComponent* record = component("bank/keeper", properties("n_keeper", kLibrary));
    ASSERT_NE(record, nullptr);
    ZorInstance* instance = record->create_instance(record);
    ASSERT_NE(instance, nullptr);
    // One result set of a row with the long 7 in its column "n", then one without columns.
    const std::string one = "ulong 1; ulong 1; ulong 0; ulong 10; ulong 0; string 'n'; string ''; long 4; "
                            "ulong 1; long 7; ulong 1; bool 0";
    const std::string empty = "ulong 0; ulong 0";
    const struct {
        unsigned long count;
        std::string items;
    } cases[] = {{2, one + "; " + empty}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ZorStream* s = ZorTest_NewLoopbackStream(1);  // a stream that carries result sets itself
        s->ops->write_ulong(s, c.count);
        if (c.count) {
            s->ops->write_ulong(s, 1);
            s->ops->write_ulong(s, 1);
            s->ops->write_ulong(s, 0);
            s->ops->write_ulong(s, 10);
            s->ops->write_ulong(s, 0);
            s->ops->write_string(s, "n", 0);
            s->ops->write_string(s, "", 0);
            s->ops->write_long(s, 4);
            s->ops->write_ulong(s, 1);
            s->ops->write_long(s, 7);
            s->ops->write_ulong(s, 1);
            s->ops->write_boolean(s, 0);
            s->ops->write_ulong(s, 0);
            s->ops->write_ulong(s, 0);
        }
        ZorMethodInfo info = {nullptr, "of_lists"};
        instance->dispatch(instance, s, &info, 0);
        char text[1024] = {};
        ZorTest_Dump(s, 0, text, sizeof text);
        EXPECT_EQ(s->status, kStatusOk);
        const std::string list = "ulong " + std::to_string(c.count) + (c.items.empty() ? "" : "; " + c.items);
        EXPECT_EQ(std::string(text), list + "; end-arguments; " + list);
        s->ops->finish(s);
    }
    EXPECT_EQ(dispatch(instance, "$destroy", kDispatchDestroy), kStatusOk);
    record->component->release();
    QwHeap_free(record);
}

}  // namespace
