// The OLE automation object as scripts use it: its built-ins called the way the interpreter
// calls them, on an object whose field 1 holds the automation client, against servers every
// prefix registers (Scripting.Dictionary, Scripting.FileSystemObject). Connects answer their
// small integers; members a server does not have raise the runtime errors of scripts'
// automation calls; the exports pack the same failures for C callers.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ole/dispatcher.h"
#include "objects/instances/local/local.h"
#include "ole/runtime.h"
#include "standins/automation/automation_server.h"
#include "ole/ole.h"
#include "tests/support/test_instance.h"

namespace {

constexpr char kDictionary[] = "Scripting.Dictionary";
constexpr char kDictionaryClsid[] = "clsid:EE09B103-97E0-11CF-978F-00A02463E06F";

class Automation : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        call_on(QWROI_Create_Object, {});
        ASSERT_NE(dispatcher(), nullptr);
    }
    void TearDown() override
    {
        call_on(QWROI_Destroy_Object, {});
        EXPECT_EQ(dispatcher(), nullptr);
        QWROI_Term();
    }
    qw::ole::Dispatcher* dispatcher() { return reinterpret_cast<qw::ole::Dispatcher*>(object.fields[1].data); }
    OT_RETURN_VAL call_on(qwt::Builtin builtin, std::vector<OT_DATA_NODE> args, long* answer = nullptr)
    {
        return qwt::call_builtin(s(), builtin, std::move(args), &object, answer);
    }
    short connect(const char* cls) { return as_int(call_on(QWROI_New_Object, {string_(cls)})); }
    // A method call as a script's dot notation makes it: the name, the count and the arguments.
    OT_RETURN_VAL invoke(const char* name, std::vector<OT_DATA_NODE> args, long* answer = nullptr)
    {
        OB_NARRAY* a = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | 0xFFFF, 0);
        for (size_t i = 0; i < args.size(); ++i)
            *ot_array_index(s(), a, static_cast<unsigned long>(i)) = args[i];
        const OT_DATA_NODE array = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_ANY};
        return call_on(QWROI_Invoke_Method, {string_(name), ulong_(args.size()), array}, answer);
    }
    OT_RETURN_VAL get(const char* name, long* answer = nullptr) { return call_on(QWROI_Get_Property, {string_(name)}, answer); }

    qwt::TestInstance object{nullptr, 4};
};

TEST_F(Automation, DictionaryConnectsStoresAndAnswers)
{
    const long active = QWROI_GetActiveObjectCount();
    ASSERT_EQ(connect(kDictionary), 0);
    EXPECT_EQ(QWROI_GetActiveObjectCount(), active + 1);
    call_on(QWROI_Set_Property, {string_("CompareMode"), long_(1)});
    EXPECT_EQ(as_long(get("CompareMode")), 1);
    invoke("Add", {string_("a"), long_(1)});
    invoke("Add", {string_("b"), string_("two")});
    const OT_RETURN_VAL count = get("Count");
    EXPECT_EQ(count.node.type, OT_TYPE_LONG);
    EXPECT_EQ(as_long(count), 2);
    const OT_RETURN_VAL exists = invoke("Exists", {string_("A")});
    EXPECT_EQ(exists.node.type, OT_TYPE_BOOL);
    EXPECT_EQ(exists.node.data, 1u) << "text compare: A is a";
    EXPECT_EQ(invoke("Exists", {string_("z")}).node.data, 0u);
    // Item is a property: the method call is retried as a property read.
    const OT_RETURN_VAL item = invoke("Item", {string_("b")});
    EXPECT_EQ(item.node.type, OT_TYPE_STRING);
    EXPECT_EQ(text(item), "two");
    // Keys answers a SAFEARRAY of VARIANTs: a script array of the key texts.
    const OT_RETURN_VAL keys = invoke("Keys", {});
    ASSERT_TRUE(ot_node_is_array(&keys.node));
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&keys.node));
    ASSERT_EQ(ot_array_num_items(s(), array), 2u);
    OT_DATA_NODE* first = ot_array_index(s(), array, 0);
    OT_DATA_NODE* second = ot_array_index(s(), array, 1);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(first)), "a");
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(second)), "b");
    EXPECT_TRUE(take_errors().empty());

    EXPECT_EQ(as_int(call_on(QWROI_Clear_Object, {})), 0);
    EXPECT_EQ(QWROI_GetActiveObjectCount(), active);
}

// Scripts see the errors 20532, 20536 and 20535 as 32, 36 and 35.
TEST_F(Automation, UnknownMembersRaiseTheirRuntimeErrors)
{
    ASSERT_EQ(connect(kDictionary), 0);
    long answer = 1;
    invoke("NoSuchMethod", {long_(1)}, &answer);
    EXPECT_EQ(answer, 0) << "the call fails";
    EXPECT_EQ(take_errors(), std::vector<long>{32});
    EXPECT_NE(last_error_text().find("Name not found calling external object function NoSuchMethod"), std::string::npos)
        << last_error_text();
    get("NoSuchProperty", &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(take_errors(), std::vector<long>{36});
    EXPECT_NE(last_error_text().find("Name not found accessing external object property NoSuchProperty"),
              std::string::npos);
    call_on(QWROI_Set_Property, {string_("NoSuchProperty"), long_(1)}, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(take_errors(), std::vector<long>{36});
    // Add of a key that is there already: the server's exception, an error of the call.
    invoke("Add", {string_("k"), long_(1)});
    invoke("Add", {string_("k"), long_(2)}, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(take_errors(), std::vector<long>{35});
}

TEST_F(Automation, ConnectsAnswerTheirTableIntegers)
{
    EXPECT_EQ(connect("No.Such.Class"), -2);
    EXPECT_EQ(connect(""), -2);
    EXPECT_EQ(connect(kDictionaryClsid), 0) << "clsid: and 36 characters";
    EXPECT_EQ(as_int(call_on(QWROI_Open_Object, {string_("c:\\no\\such\\file.xyz")})), -6)
        << "a file name alone that names nothing";
    EXPECT_EQ(as_int(call_on(QWROI_Open_Object, {string_(""), string_(kDictionary)})), -5)
        << "a class without a file: no active object";
    EXPECT_EQ(as_int(call_on(QWROI_Open_Object, {string_(""), string_("No.Such.Class")})), -2);
    EXPECT_EQ(as_int(call_on(QWROI_Open_RemoteObject, {string_(""), string_("file.xyz")})), -11)
        << "a file without a host";
    EXPECT_EQ(as_int(call_on(QWROI_New_RemoteObject, {string_(""), string_(kDictionary)})), -11);
    EXPECT_TRUE(take_errors().empty()) << "connects raise nothing";
}

TEST_F(Automation, NativePointerTimeoutAndLocale)
{
    OT_DATA_NODE pointer = {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG};
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &pointer, 0xFFFF);
    const OT_DATA_NODE by_ref = {reinterpret_cast<unsigned long>(pack),
                                 static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF), OT_TYPE_ULONG};
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysGetNativePointer, {by_ref})), -1) << "not connected";
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysReleaseNativePointer, {by_ref})), 0) << "0 releases nothing";
    ASSERT_EQ(connect(kDictionary), 0);
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysGetNativePointer, {by_ref})), 0);
    ASSERT_NE(pointer.data, 0u);
    EXPECT_EQ(reinterpret_cast<IUnknown*>(pointer.data), dispatcher()->unknown);
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysReleaseNativePointer, {by_ref})), 0);
    EXPECT_EQ(pointer.data, 0u);

    // Only a number this object handed out is released, once; any other is refused and releases
    // nothing, so the process goes on.
    IUnknown* unknown = dispatcher()->unknown;
    const auto count = [&] {
        unknown->AddRef();
        return unknown->Release();
    };
    const ULONG held = count();
    ASSERT_EQ(as_int(call_on(QWROI_DispatchersysGetNativePointer, {by_ref})), 0);
    const unsigned long handed = pointer.data;
    EXPECT_EQ(count(), held + 1);
    for (unsigned long stranger : {12345ul, reinterpret_cast<unsigned long>(&pointer)}) {
        pointer.data = stranger;
        EXPECT_EQ(as_int(call_on(QWROI_DispatchersysReleaseNativePointer, {by_ref})), -1) << stranger;
    }
    EXPECT_EQ(count(), held + 1);
    pointer.data = handed;
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysReleaseNativePointer, {by_ref})), 0);
    EXPECT_EQ(count(), held);
    pointer.data = handed;
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysReleaseNativePointer, {by_ref})), -1) << "given back already";
    EXPECT_EQ(count(), held);
    ot_free_refpak(s(), pack);

    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysSetAutomationTimeOut, {long_(5000)})), 0);
    EXPECT_EQ(qw::ole::CurrentApplicationData()->call_timeout, 5000);
    call_on(QWROI_DispatchersysSetAutomationTimeOut, {long_(-1)});
    EXPECT_EQ(qw::ole::CurrentApplicationData()->call_timeout, 300000);

    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysSetLocale, {long_(0x0409), long_(1)})), 0);
    EXPECT_EQ(dispatcher()->locale, 0x00010409u);
    EXPECT_EQ(get("Count").node.data, 0u) << "an unknown sort id falls back to a locale that works";

    const OT_RETURN_VAL alive = call_on(QWROI_IsAlive, {});
    EXPECT_EQ(alive.node.type, OT_TYPE_BOOL);
    EXPECT_EQ(alive.node.data, 1u);
    call_on(QWROI_Clear_Object, {});
    EXPECT_EQ(call_on(QWROI_IsAlive, {}).node.data, 0u);
    EXPECT_EQ(as_int(call_on(QWROI_DispatchersysSetAutomationPointer, {long_(3)})), -1) << "not an object";
}

TEST_F(Automation, DefaultPropertyIsTheObjectsTextOnlyForAutomationObjects)
{
    ASSERT_EQ(connect(kDictionary), 0);
    char* text = nullptr;
    EXPECT_EQ(QWROI_DispatcherGetValueString(s(), &object, &text), E_FAIL) << "an object of no automation class";
    EXPECT_EQ(text, nullptr);
}

// Arguments passed by reference come back with what the server left in them, in the variable's
// own type; a server's exception without an externalexception event is an error of the call.
TEST_F(Automation, StandInServerWritesBackByReferenceAndRaises)
{
    ASSERT_EQ(connect(QWS_AUTOMATION_PROGID), 0);
    OT_DATA_NODE number = long_(21);
    OT_DATA_NODE small = int_(5);
    OT_DATA_NODE word = string_("abc");
    std::vector<OT_REFPAK*> packs;
    auto by_ref = [&](OT_DATA_NODE& target) {
        packs.push_back(ot_build_simple_refpak(s(), &target, 0xFFFF));
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(packs.back()),
                            static_cast<unsigned short>((target.flags & ~OT_PASS_MASK) | OT_PASS_BYREF), target.type};
    };
    invoke("Twice", {by_ref(number)});
    EXPECT_EQ(number.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(number.data), 42);
    invoke("twice", {by_ref(small)});
    EXPECT_EQ(small.type, OT_TYPE_INT);
    EXPECT_EQ(small.data & 0xFFFF, 10u);
    invoke("Shout", {by_ref(word)});
    EXPECT_EQ(word.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&word)), "abc!");
    for (OT_REFPAK* p : packs)
        ot_free_refpak(s(), p);
    EXPECT_TRUE(take_errors().empty());

    const OT_RETURN_VAL echoed = invoke("Echo", {double_(2.5)});
    EXPECT_EQ(echoed.node.type, OT_TYPE_DOUBLE);
    EXPECT_EQ(as_double(echoed), 2.5);

    // Name is a property only: the method call is retried as a read.
    call_on(QWROI_Set_Property, {string_("Name"), string_("stand-in")});
    EXPECT_EQ(text(get("Name")), "stand-in");
    EXPECT_EQ(text(invoke("Name", {})), "stand-in");

    long answer = 1;
    invoke("Fail", {}, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(take_errors(), std::vector<long>{35});
}

std::vector<std::string> list_entries(HWND list)
{
    std::vector<std::string> out;
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[1100] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& text)
{
    return std::find(v.begin(), v.end(), text) != v.end();
}

// The members of a server's type information by mode, with their parameters' type texts; and
// the registered classes by their programmatic identifiers, each once.
TEST_F(Automation, MemberAndClassListsFillAListBox)
{
    HWND list = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    QWROI_LISTBOX_INFO info = {list, 0, 0};
    EXPECT_EQ(QWROI_DispatcherListBox(dispatcher(), &info), static_cast<long>((static_cast<unsigned long>(-6101) << 16) | 0xFFF7))
        << "not connected";
    ASSERT_EQ(connect(kDictionary), 0);
    ASSERT_EQ(QWROI_DispatcherListBox(dispatcher(), &info), 0);
    const std::vector<std::string> methods = list_entries(list);
    EXPECT_TRUE(contains(methods, "Add(any Key, any Item)")) << ::testing::PrintToString(methods);
    EXPECT_TRUE(contains(methods, "Exists(any Key)"));
    EXPECT_FALSE(contains(methods, "Count")) << "mode 0: methods only";
    info.mode = 2;
    ASSERT_EQ(QWROI_DispatcherListBox(dispatcher(), &info), 0);
    const std::vector<std::string> reads = list_entries(list);
    EXPECT_TRUE(contains(reads, "Count")) << ::testing::PrintToString(reads);
    EXPECT_TRUE(contains(reads, "Item(any Key)"));
    EXPECT_FALSE(contains(reads, "Add(any Key, any Item)")) << "mode 2: property reads only";
    info.window = nullptr;
    EXPECT_EQ(QWROI_DispatcherListBox(dispatcher(), &info), static_cast<long>((static_cast<unsigned long>(-4075) << 16) | 0xFFF7));

    ASSERT_EQ(QWROI_DispatcherClassNameListBox(nullptr, list, 0), 0);
    const std::vector<std::string> classes = list_entries(list);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), std::string(kDictionary)), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "the first entry is selected";
    DestroyWindow(list);
}

// The OLE object as the interpreter reaches it: the system type group that qwcore.dll carries
// binds its routines by entry name to qwcore.dll's exports, the language's OLE object inherits
// them from the automation class, and a call through its routine rows connects and reads.
class ScriptRows : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
    }
    unsigned long ole_object() const { return (16512ul << 16) | s()->system_group_id; }
};

TEST_F(ScriptRows, TheOleObjectsRowsNameTheExports)
{
    const struct {
        unsigned long routine;
        const char* entry;
    } rows[] = {{21, "QWROI_Set_Property"}, {22, "QWROI_Get_Property"}, {25, "QWROI_Invoke_Method"},
                {26, "QWROI_Create_Object"}, {31, "QWROI_Open_Object"}, {32, "QWROI_New_Object"},
                {36, "QWROI_Clear_Object"}, {38, "QWROI_DispatchersysSetAutomationTimeOut"},
                {44, "QWROI_DispatchersysSetLocale"}, {45, "QWROI_IsAlive"}};
    HMODULE core = LoadLibraryExA("qwcore.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(core, nullptr);
    for (const auto& r : rows) {
        RT_ROUTINE_INFO info = {};
        ASSERT_EQ(rtRoutineInfo(s(), ole_object(), nullptr, RT_BY_CLASS, 0, r.routine, &info), 1) << r.routine;
        const std::string entry = info.alias && *info.alias ? info.alias : info.name ? info.name : "";
        EXPECT_EQ(entry, r.entry) << r.routine;
        EXPECT_NE(GetProcAddress(core, r.entry), nullptr) << r.entry;
        rt_free_call_info_values(s(), &info);
    }
    FreeLibrary(core);
}

TEST_F(ScriptRows, ConnectAndReadThroughTheRoutineRows)
{
    OB_RTINST* ole = nullptr;
    ASSERT_GE(ob_instantiate_system_object(s(), 16512, &ole), 0);
    ASSERT_NE(ole, nullptr);
    EXPECT_NE(ob_get_field_data(s(), ole, 1)->data, 0u) << "the create routine made the automation client";
    rtData cls[] = {string_(kDictionary)};
    ASSERT_EQ(rtRoutineExec(s(), 0, ole, RT_BY_INSTANCE, 0, cls, 1, 32, 0, 1), RT_RAN);
    ASSERT_NE(rtReturnValGet(s()), nullptr);
    EXPECT_EQ(static_cast<short>(rtReturnValGet(s())->data), 0);
    rtData count[] = {string_("Count")};
    ASSERT_EQ(rtRoutineExec(s(), 0, ole, RT_BY_INSTANCE, 0, count, 1, 22, 0, 1), RT_RAN);
    ASSERT_NE(rtReturnValGet(s()), nullptr);
    EXPECT_EQ(rtReturnValGet(s())->type, OT_TYPE_LONG);
    EXPECT_EQ(rtReturnValGet(s())->data, 0u);
    ob_destroy_obinst(s(), ole);
}

// An interface that a call answers arrives as a new OLE object of its own, whose text is its
// default property.
TEST_F(ScriptRows, ReturnedInterfaceIsAnOleObjectWithItsDefaultProperty)
{
    OB_RTINST* fso = nullptr;
    ASSERT_GE(ob_instantiate_system_object(s(), 16512, &fso), 0);
    ASSERT_NE(fso, nullptr);
    EXPECT_EQ(static_cast<short>(qwt::call_builtin(s(), QWROI_New_Object, {string_("Scripting.FileSystemObject")}, fso).node.data), 0);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    OB_NARRAY* a = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | 0xFFFF, 0);
    *ot_array_index(s(), a, 0) = string_(windows);
    const OT_DATA_NODE args = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_ANY};
    const OT_RETURN_VAL folder = qwt::call_builtin(s(), QWROI_Invoke_Method, {string_("GetFolder"), ulong_(1), args}, fso);
    ASSERT_EQ(folder.node.type, 16512);
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&folder.node));
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, fso) << "a new OLE object";
    char* text = nullptr;
    ASSERT_EQ(QWROI_DispatcherGetValueString(s(), instance, &text), 0);
    EXPECT_EQ(_stricmp(text, windows), 0) << text;
    ob_destroy_obinst(s(), instance);
    ob_destroy_obinst(s(), fso);
}

// One OLE object takes another's server; a dispatcher of C code becomes a script's OLE object.
TEST_F(ScriptRows, AutomationPointerAndObjectsFromADispatcher)
{
    OB_RTINST* first = nullptr;
    OB_RTINST* second = nullptr;
    ASSERT_GE(ob_instantiate_system_object(s(), 16512, &first), 0);
    ASSERT_GE(ob_instantiate_system_object(s(), 16512, &second), 0);
    const OT_DATA_NODE first_node = {reinterpret_cast<unsigned long>(first), OT_FLAGS_APART, 16512};
    EXPECT_EQ(static_cast<short>(qwt::call_builtin(s(), QWROI_DispatchersysSetAutomationPointer, {first_node}, second).node.data), -1)
        << "the first is not connected";
    qwt::call_builtin(s(), QWROI_New_Object, {string_(kDictionary)}, first);
    EXPECT_EQ(static_cast<short>(qwt::call_builtin(s(), QWROI_DispatchersysSetAutomationPointer, {first_node}, second).node.data), 0);
    auto* a = reinterpret_cast<qw::ole::Dispatcher*>(ob_get_field_data(s(), first, 1)->data);
    auto* b = reinterpret_cast<qw::ole::Dispatcher*>(ob_get_field_data(s(), second, 1)->data);
    ASSERT_NE(a->dispatch, nullptr);
    EXPECT_EQ(b->dispatch, a->dispatch) << "the same server";

    OB_RTINST* made = nullptr;
    ASSERT_EQ(QWROI_DispatcherCreateObInst(a, s(), &made), 0);
    ASSERT_NE(made, nullptr);
    auto* c = reinterpret_cast<qw::ole::Dispatcher*>(ob_get_field_data(s(), made, 1)->data);
    EXPECT_EQ(c->dispatch, a->dispatch);
    for (OB_RTINST* o : {made, second, first})
        ob_destroy_obinst(s(), o);
}

TEST(AutomationExports, FailuresArePackedWithTheEntrysLowHalf)
{
    EXPECT_EQ(QWROI_DispatcherClear(nullptr), static_cast<long>(0xF018FFF7u)) << "-4072 with 0xFFF7";
    EXPECT_EQ(QWROI_DispatcherDestroy(nullptr), 0);
    std::thread([] {
        void* d = nullptr;
        ASSERT_EQ(QWROI_DispatcherCreate(&d), 0);
        ASSERT_NE(d, nullptr);
        QWROI_CONNECT_CALL open = {kDictionary, nullptr};
        EXPECT_EQ(QWROI_DispatcherOpen(d, &open), static_cast<long>((static_cast<unsigned long>(-4122) << 16) | 0xFFFB));
        QWROI_CONNECT_CALL bad = {"No.Such.Class", nullptr};
        EXPECT_EQ(QWROI_DispatcherOpenNew(d, &bad), static_cast<long>((static_cast<unsigned long>(-4116) << 16) | 0xFFFE));
        QWROI_CONNECT_CALL good = {kDictionary, nullptr};
        EXPECT_EQ(QWROI_DispatcherOpenNew(d, &good), 0);
        QWROI_DISPATCH_CALL count = {nullptr, nullptr, nullptr, 0, nullptr, nullptr};
        EXPECT_EQ(QWROI_DispatcherGetProperty(d, &count), static_cast<long>((static_cast<unsigned long>(-4085) << 16) | 0xFFF7))
            << "no member name";
        EXPECT_EQ(QWROI_DispatcherClear(d), 0);
        EXPECT_EQ(QWROI_DispatcherGetProperty(d, &count), static_cast<long>((static_cast<unsigned long>(-4076) << 16) | 0xFFF7))
            << "not connected";
        EXPECT_EQ(QWROI_DispatcherDestroy(d), 0);
        QWROI_Term();
    }).join();

    EXCEPINFO info;
    ASSERT_EQ(QWROI_PopulateOLEException(nullptr, &info, nullptr, 20535), 0);
    EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 21535);
    EXPECT_STREQ(info.bstrSource, L"Quillenworks");
    EXPECT_STREQ(info.bstrHelpFile, L"");
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
}

} // namespace

extern "C" HRESULT QWAPI DllCanUnloadNow(void);

namespace {

// A thread's own OLE record (a window runtime's, made by QWROI_Init) outlives any number of idle
// unload checks: only a record the class factory made for a COM client ends there.
TEST(ClassFactoryRecord, IdleUnloadChecksLeaveTheThreadsOwnRecord)
{
    std::thread([] {
        ASSERT_EQ(QWROI_Init(), 0);
        for (int i = 0; i < 3; ++i)
            DllCanUnloadNow();
        EXPECT_NE(qw::ole::CurrentApplication(), nullptr);
        QWROI_Term();
        EXPECT_EQ(qw::ole::CurrentApplication(), nullptr) << "its owner ends it";
    }).join();
}

}  // namespace
