// qwcore.dll as an automation server under real COM: the automation application's session object
// and generated servers created with CoCreateInstance, script objects of the component tests'
// class "comp" served through IDispatch (plain and accessor properties, methods with values and
// by-reference arguments, a runtime error), the class objects and DllCanUnloadNow.
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>
#include <comsvcs.h>
#include <ocidl.h>
#undef GetObjectContext

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "ole/automation_server.h"
#include "tests/component/fixture_library.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"

namespace {

using qw::ole::IQWAutomationSession;

// The server's identifiers, as its clients know them.
const CLSID kSessionClass = {0x99990001, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
// Differs from the class id only in its first field, 0x99990004 against 0x99990001, so the two are
// easily confused.
const IID kSessionInterface = {0x99990004, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
const IID kObjectControl = {0x51372aec, 0xcae7, 0x11cf, {0xbe, 0x81, 0x00, 0xaa, 0x00, 0xa2, 0xfa, 0x25}};
// The registry form of kSessionClass: the bytes 0x80, 0x00 make the group 8000 and the other six
// make 080009AC61A9. Text and structure must be changed together, or COM looks up a key that was
// not written.
constexpr char kSessionText[] = "{99990001-9999-1000-8000-080009AC61A9}";
// Generated servers of the test: "comp" in p-code, and one whose binary type is not known.
const CLSID kCompClass = {0x7a5e0001, 0x2222, 0x4b4b, {0x90, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr char kCompText[] = "{7A5E0001-2222-4B4B-9000-000000000001}";
const CLSID kNativeClass = {0x7a5e0002, 0x2222, 0x4b4b, {0x90, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr char kNativeText[] = "{7A5E0002-2222-4B4B-9000-000000000001}";
// Has no text form here because no test registers it; the class object test asks for it to see the
// refusal.
const CLSID kUnknownClass = {0x7a5e0003, 0x2222, 0x4b4b, {0x90, 0, 0, 0, 0, 0, 0, 0x01}};

// The process id keeps test programs running at the same time apart. The name is the same on each
// call within one process, so callers ask for it again instead of storing it.
std::string LibraryPath()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qwoleauto_" + std::to_string(GetCurrentProcessId()) + ".qwl";
}

// The name is resolved against the current directory without a check that the file exists, so the
// program has to run from the folder that holds qwcore.dll.
std::string CorePath()
{
    char full[MAX_PATH];
    GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr);
    return full;
}

// Creates the keys missing along the path as well. A null name writes the key's default value. A
// failed assertion leaves only this helper, and the caller carries on.
void SetKey(const std::string& path, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The stored size of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// RegDeleteKeyA refuses a key that still has subkeys, so the children go first. A key that does
// not exist is passed over, which lets the tests clean up without asking what was created.
void DeleteTree(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    char child[256];
    DWORD size = sizeof child;
    // The index stays 0 because each deletion moves the next child into that place; counting up
    // would skip every second one.
    while (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        DeleteTree(key, child);
        // RegEnumKeyExA has replaced size with the length of the name it returned. Left at 5 after
        // a child called CLSID, it would be too small for a longer name.
        size = sizeof child;
    }
    RegCloseKey(key);
    RegDeleteKeyA(parent, path.c_str());
}

void RegisterInproc(const char* clsid)
{
    const std::string k = std::string("CLSID\\") + clsid + "\\InprocServer32";
    SetKey(k, nullptr, CorePath());
    SetKey(k, "ThreadingModel", "Apartment");
}

// Both generated servers name the same class and library, so the binary type is the only
// difference in what is stored for them. The library file has to exist by the time such a server
// is created, not when its keys are written.
void RegisterGenerated(const char* clsid, const char* binary_type)
{
    RegisterInproc(clsid);
    const std::string k = std::string("CLSID\\") + clsid + "\\Quillenworks";
    SetKey(k + "\\ClassName", nullptr, comptest::kFixtureClass);
    SetKey(k + "\\LibraryList", nullptr, LibraryPath());
    SetKey(k + "\\BinaryType", nullptr, binary_type);
}

// Owns one BSTR for the length of a scope. Callers pass on the member b and do not copy the
// holder, since each copy would free the same text.
struct Bstr {
    explicit Bstr(const wchar_t* text) : b(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(b); }
    BSTR b;
};

// Widens char by char without a code page conversion, so it expects ASCII text.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The registry keys and the library file are made once for the suite, while every test gets its
// own COM initialisation and session. A test puts its script object in object_, and TearDown
// releases that before it checks that the session's last reference is gone.
class AutomationServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(comptest::write_fixture_library(LibraryPath()));
        RegisterInproc(kSessionText);
        RegisterGenerated(kCompText, "pcode");
        RegisterGenerated(kNativeText, "native");
    }
    static void TearDownTestSuite()
    {
        for (const char* c : {kSessionText, kCompText, kNativeText})
            DeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c);
        DeleteFileA(LibraryPath().c_str());
    }
    void SetUp() override
    {
        // CoInitialize answers S_FALSE when the thread is already initialised. That counts as
        // success and needs its CoUninitialize too, so the test is for SUCCEEDED and not for S_OK.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(kSessionClass, nullptr, CLSCTX_INPROC_SERVER, kSessionInterface,
                                   reinterpret_cast<void**>(&session_)),
                  S_OK);
        // A session finds script classes through its library list, so this has to come before any
        // Create of "comp".
        Bstr list(Wide(LibraryPath()).c_str());
        ASSERT_EQ(session_->SetLibraries(list.b), S_OK);
    }
    // The order matters: the script object first, then the session, then COM. A reference that a
    // test forgets to give back shows up here as a count above zero.
    void TearDown() override
    {
        if (object_)
            object_->Release();
        if (session_) {
            EXPECT_EQ(session_->Release(), 0u) << "nothing else holds the session";
        }
        CoUninitialize();
    }
    // The caller owns the returned reference. An unknown class still answers S_OK and leaves the
    // pointer null, so tests check the pointer rather than rely on the expectation in here.
    IDispatch* Create(const wchar_t* name)
    {
        Bstr b(name);
        IDispatch* made = nullptr;
        EXPECT_EQ(session_->CreateScriptObject(b.b, &made), S_OK);
        return made;
    }
    // A failed lookup is reported but does not stop the test. The id starts at -99 so that it
    // can't be mistaken for a member's id, which count from 0.
    DISPID Id(IDispatch* d, const wchar_t* name)
    {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = -99;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
        return id;
    }
    HRESULT Get(IDispatch* d, const wchar_t* name, VARIANT* out)
    {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        // VariantInit drops what the variant held without freeing it. A caller that reuses one
        // holding a BSTR or an object has to call VariantClear first.
        VariantInit(out);
        return d->Invoke(Id(d, name), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
    }
    HRESULT Put(IDispatch* d, const wchar_t* name, VARIANT value, EXCEPINFO* exception = nullptr)
    {
        // Automation passes the new value of a property as a named argument with the id
        // DISPID_PROPERTYPUT, so there is one argument and one name.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p = {&value, &named, 1, 1};
        return d->Invoke(Id(d, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, exception, nullptr);
    }
    // A method call; args in the caller's order (the DISPPARAMS hold them last first).
    HRESULT Call(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args, VARIANT* out,
                 EXCEPINFO* exception = nullptr)
    {
        // of_fail called with {1.0, 0.0} is sent as {0.0, 1.0}. The copies are shallow: a BSTR
        // still belongs to the caller, who clears it after the call.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS p = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VariantInit(out);
        return d->Invoke(Id(d, name), IID_NULL, 0, DISPATCH_METHOD, &p, out, exception, nullptr);
    }
    static VARIANT Long(long v)
    {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    }
    static VARIANT Double(double v)
    {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_R8;
        x.dblVal = v;
        return x;
    }

    IQWAutomationSession* session_ = nullptr;
    // Set by the tests that need a script object; null otherwise, and released by TearDown, so a
    // test must not release it itself.
    IDispatch* object_ = nullptr;
};

// A public variable that may be read and written has two entries, and names are found in any case;
// named arguments take the ids from 3 on.
TEST_F(AutomationServer, MemberIdsByName)
{
    object_ = Create(L"comp");
    ASSERT_NE(object_, nullptr);
    // The name gives the first of the two entries, 0; the second takes 1, which leaves 2 for the
    // next property.
    EXPECT_EQ(Id(object_, L"il_plain"), 0);
    EXPECT_EQ(Id(object_, L"IL_TWICE"), 2) << "after the two entries of il_plain";
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"of_long"), const_cast<LPOLESTR>(L"a"), const_cast<LPOLESTR>(L"b")};
    DISPID ids[3] = {};
    ASSERT_EQ(object_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], 4);
    LPOLESTR missing[] = {const_cast<LPOLESTR>(L"nothing_here")};
    // The server answers with the code for a missing member here, not with DISP_E_UNKNOWNNAME,
    // which is what IDispatch clients usually see for an unknown name.
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, missing, 1, 0, ids), DISP_E_MEMBERNOTFOUND);
    // The interface argument is reserved and has to be IID_NULL, so even a valid interface id is
    // refused.
    EXPECT_EQ(object_->GetIDsOfNames(IID_IDispatch, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

// Plain and accessor properties: a put then a get; the accessor's routines double and store.
TEST_F(AutomationServer, PropertiesReadAndWrite)
{
    object_ = Create(L"comp");
    ASSERT_NE(object_, nullptr);
    VARIANT v;
    ASSERT_EQ(Get(object_, L"il_start", &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, comptest::kStartValue);
    ASSERT_EQ(Put(object_, L"il_plain", Long(21)), S_OK);
    ASSERT_EQ(Get(object_, L"il_plain", &v), S_OK);
    EXPECT_EQ(v.lVal, 21);
    // il_twice stores nothing of its own in this sequence: reading it gives 2 * 21 from il_plain,
    // and putting 5 stores 5 there unhalved.
    ASSERT_EQ(Get(object_, L"il_twice", &v), S_OK);
    EXPECT_EQ(v.lVal, 42) << "through of_get_twice";
    ASSERT_EQ(Put(object_, L"il_twice", Long(5)), S_OK);
    ASSERT_EQ(Get(object_, L"il_plain", &v), S_OK);
    EXPECT_EQ(v.lVal, 5) << "through of_set_twice";
    ASSERT_EQ(Put(object_, L"il_readonly", Long(9)), S_OK) << "without a set routine the put is ignored";
    // S_OK alone would not show that the put was dropped, so the variable is read again and must
    // still hold the 5 from before.
    ASSERT_EQ(Get(object_, L"il_plain", &v), S_OK);
    EXPECT_EQ(v.lVal, 5);

    VARIANT odd;
    VariantInit(&odd);
    // The type promises an array and the pointer is null, a value with no script counterpart. That
    // drives the conversion into its error path and not into a type mismatch code.
    odd.vt = VT_ARRAY | VT_I4;  // an array without its SAFEARRAY
    odd.parray = nullptr;
    EXCEPINFO e = {};
    EXPECT_EQ(Put(object_, L"il_plain", odd, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.wCode, 1008);
    EXPECT_STREQ(e.bstrDescription, L"Unable to convert variant type to a valid Quillenworks type.");
    // The texts in an EXCEPINFO belong to the caller once Invoke returns. SysFreeString accepts
    // null, so fields that were not filled need no test.
    SysFreeString(e.bstrDescription);
    SysFreeString(e.bstrSource);
    SysFreeString(e.bstrHelpFile);

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantInit(&v);
    // A put by reference is neither the get, the put nor the method case. The call succeeds and
    // the result stays empty.
    EXPECT_EQ(object_->Invoke(Id(object_, L"il_plain"), IID_NULL, 0, DISPATCH_PROPERTYPUTREF, &none, &v, nullptr,
                              nullptr),
              S_OK)
        << "matches no path";
    EXPECT_EQ(v.vt, VT_EMPTY);
    // 1000 lies beyond the members of the class; unlike the unmatched flag above, an unknown id is
    // an error.
    EXPECT_EQ(object_->Invoke(1000, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

// Methods: values in and out, a by-reference argument written back, and a runtime error of the
// script, which arrives as 0x80040000 | (number + 512) with the server's error information.
TEST_F(AutomationServer, MethodsAndScriptErrors)
{
    object_ = Create(L"comp");
    ASSERT_NE(object_, nullptr);
    VARIANT r;
    ASSERT_EQ(Call(object_, L"of_long", {Long(41)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, 42);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"abc");
    ASSERT_EQ(Call(object_, L"of_string", {text}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_STREQ(r.bstrVal, L"abc");
    // Call only initialises the result variant, so the returned text has to be freed before r is
    // used again.
    VariantClear(&r);
    VariantClear(&text);

    long stored = 0;
    VARIANT by_reference;
    VariantInit(&by_reference);
    // The variant carries the address of stored, so the script's new value lands in the local
    // variable and the variant itself needs no reading afterwards.
    by_reference.vt = VT_BYREF | VT_I4;
    by_reference.plVal = &stored;
    ASSERT_EQ(Call(object_, L"of_setref", {by_reference}, &r), S_OK);
    EXPECT_EQ(stored, comptest::kStoredByReference);

    // Clears the thread's error object, so that the one fetched after the call can only come from
    // the failing method.
    SetErrorInfo(0, nullptr);
    const HRESULT failed = Call(object_, L"of_fail", {Double(1.0), Double(0.0)}, &r);
    // The script error number is shifted by 512 before it is combined with the failure bits; a
    // client gets it back by taking the low word less 512.
    EXPECT_EQ(failed, static_cast<HRESULT>(0x80040000 | (comptest::kDivideByZero + 512)));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    BSTR source = nullptr;
    info->GetSource(&source);
    EXPECT_STREQ(source, L"Quillenworks.Automation");
    SysFreeString(source);
    info->Release();
    ASSERT_EQ(Call(object_, L"of_long", {Long(1)}, &r), S_OK) << "the next call runs normally";
    EXPECT_EQ(r.lVal, 2);
}

// The session's own operations: the session itself by its class id text, an unknown class,
// libraries, binary kind, GUID texts and the version parts.
TEST_F(AutomationServer, SessionOperations)
{
    IDispatch* self = Create(Wide(kSessionText).c_str());
    ASSERT_NE(self, nullptr);
    // Both sides are brought to IDispatch before they are compared, since pointers to different
    // interfaces of one object may differ.
    EXPECT_EQ(static_cast<void*>(self), static_cast<void*>(static_cast<IDispatch*>(session_)));
    // The session handed out a counted reference to itself; kept, it would make the zero count in
    // TearDown fail.
    self->Release();
    // The S_OK expected inside Create holds here as well: an unknown class shows only as a null
    // object.
    EXPECT_EQ(Create(L"no_such_class"), nullptr);

    BSTR list = nullptr;
    ASSERT_EQ(session_->GetLibraries(&list), S_OK);
    EXPECT_EQ(std::wstring(list), Wide(LibraryPath()));
    SysFreeString(list);
    long kind = -1;
    session_->SetBinaryKind(7);
    session_->GetBinaryKind(&kind);
    // The 7 comes back as 1, so the number given is normalised and not stored as it is.
    EXPECT_EQ(kind, 1);
    session_->SetBinaryKind(0);

    BSTR guid = nullptr;
    long result = -1;
    ASSERT_EQ(session_->NewGuidText(&guid, &result), S_OK);
    EXPECT_EQ(result, 0);
    ASSERT_NE(guid, nullptr);
    const std::wstring g = guid;
    SysFreeString(guid);
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    ASSERT_EQ(g.size(), 38u);
    EXPECT_EQ(g.front(), L'{');
    EXPECT_EQ(g.back(), L'}');
    for (wchar_t c : g)
        EXPECT_FALSE(c >= L'a' && c <= L'z') << "upper case";
    GUID parsed;
    // Checks the inner layout too, which length and braces alone do not show.
    EXPECT_EQ(CLSIDFromString(const_cast<LPOLESTR>(g.c_str()), &parsed), S_OK);

    long parts[5] = {};
    // The null in fourth place shows that a caller may leave out a part it does not want.
    session_->RuntimeVersionParts(&parts[0], &parts[1], &parts[2], nullptr, &parts[4]);
    EXPECT_EQ(parts[0], 9);
    EXPECT_EQ(parts[1], 0);
    EXPECT_EQ(parts[2], 1);
    EXPECT_EQ(parts[4], 0x20010);
    float version = 0;
    session_->RuntimeVersion(&version);
    // 9 is exact in a float, so plain equality is enough.
    EXPECT_EQ(version, 9.0f);
}

// A transaction server's IObjectControl: a class without the component events answers 0.
TEST_F(AutomationServer, ObjectControlWithoutEvents)
{
    object_ = Create(L"comp");
    ASSERT_NE(object_, nullptr);
    IObjectControl* control = nullptr;
    // The interface is asked of the script object and not of the session. Its reference is
    // separate from object_ and is released here, before TearDown drops the object.
    ASSERT_EQ(object_->QueryInterface(kObjectControl, reinterpret_cast<void**>(&control)), S_OK);
    EXPECT_EQ(control->Activate(), S_OK);
    EXPECT_FALSE(control->CanBePooled());
    control->Deactivate();
    control->Release();
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    // Clients ask this before they trust the thread's error object, so the error information
    // checked in MethodsAndScriptErrors depends on the S_OK.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_OK);
    support->Release();
}

// Generated servers: created by their class id from their registry keys; an unknown binary
// type fails the creation.
TEST(GeneratedServers, CreatedFromTheirRegistryKeys)
{
    // Not a test of the fixture above, whose library and keys exist only while its suite runs, so
    // this one makes and removes its own.
    ASSERT_TRUE(comptest::write_fixture_library(LibraryPath()));
    // Upper case as in the generated registry script; the suite above registers the same type in
    // lower case.
    RegisterGenerated(kCompText, "PCODE");
    RegisterGenerated(kNativeText, "native");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IDispatch* comp = nullptr;
    // No session takes part: class name, library list and binary type all come from the keys under
    // the class id.
    ASSERT_EQ(CoCreateInstance(kCompClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&comp)),
              S_OK);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"of_long")};
    DISPID id = -1;
    EXPECT_EQ(comp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(comp->GetTypeInfo(0, 0, &info), E_NOTIMPL) << "no type library registered for it";
    comp->Release();
    IDispatch* native = nullptr;
    // Any failure code will do, as long as no object comes back with it.
    EXPECT_NE(CoCreateInstance(kNativeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&native)),
              S_OK);
    EXPECT_EQ(native, nullptr);

    // The class objects: one factory per class id, unknown ids E_FAIL; the process keeps its
    // master runtime, so qwcore cannot be unloaded.
    HMODULE core = GetModuleHandleA("qwcore.dll");
    // GetModuleHandleA finds the DLL because the creation above has loaded it. It adds no
    // reference, so the handle isn't freed.
    ASSERT_NE(core, nullptr);
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    using CanUnload = HRESULT(WINAPI*)();
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(core, "DllGetClassObject")));
    auto can_unload = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(core, "DllCanUnloadNow")));
    ASSERT_TRUE(get && can_unload);
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    ASSERT_EQ(get(kCompClass, IID_IClassFactory, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(get(kCompClass, IID_IClassFactory, reinterpret_cast<void**>(&second)), S_OK);
    // Both requests share one factory and one count: two references, then 1 after the first
    // release and 0 after the second, so the DLL holds none of its own.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    // Starts as a non-null value so that the null check below proves the function cleared it on
    // failure.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(get(kUnknownClass, IID_IClassFactory, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    // The class is known this time, so the failure is about the interface: E_NOINTERFACE as
    // against E_FAIL for an unknown class.
    EXPECT_EQ(get(kCompClass, IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(can_unload(), S_FALSE);
    CoUninitialize();
    for (const char* c : {kCompText, kNativeText})
        DeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c);
    DeleteFileA(LibraryPath().c_str());
}

} // namespace

namespace {

std::string FileText(const std::string& path)
{
    std::string text;
    // The share mode 0 also makes the open fail while another handle is writing to the file, so a
    // script is readable here only once its writer has closed it.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return "<none>";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(f);
    return text;
}

// The registry script of a generated server, byte for byte: version 1.0 reads ".1", the library
// list's backslashes are doubled; then the type library of "comp" and its registration appended
// (the locale 1033 as 409, the version with its minor part).
// A description holding a quote and a backslash is written escaped, so that the platform's own
// regedit imports it as it was given; a text with a line break, or a ProgID that would name
// another key, is refused before anything is written.
TEST_F(AutomationServer, RegistryScriptTextsAreEscapedOrRefused)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string script = std::string(dir) + "qwoleodd.reg";
    // Removes what an earlier run may have left behind, so that the text read below comes from
    // this call.
    DeleteFileA(script.c_str());
    const std::string odd = "Probe \"big\" server \\ one";
    Bstr clsid(Wide(kCompText).c_str()), name(L"comp"), prog(L"Probe.Odd"), description(Wide(odd).c_str()),
        file(Wide(script).c_str());
    long result = -99;
    ASSERT_EQ(session_->WriteRegistryScript(clsid.b, name.b, prog.b, 1, 0, description.b, file.b, &result), S_OK);
    ASSERT_EQ(result, 0);
    // In the script a quote reads \" and a backslash reads \\, and every line ends in \r\n.
    EXPECT_NE(FileText(script).find("[HKEY_CLASSES_ROOT\\Probe.Odd]\r\n@=\"Probe \\\"big\\\" server \\\\ one\"\r\n"),
              std::string::npos)
        << FileText(script);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The path is quoted because a temporary folder may contain spaces, and /s imports without
    // asking. CreateProcessA takes a writable buffer, hence data() on a named string.
    std::string command = "regedit.exe /s \"" + script + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    // The values can be read only after regedit has finished; the limit of a minute keeps a
    // hanging import from blocking the run.
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    char value[256] = "";
    LONG size = sizeof value;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Probe.Odd", value, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(value), odd) << "imported as it was given";
    // These are the four roots the script creates. The class id key was also written by
    // SetUpTestSuite, so from here on the fixture's tests can't count on the registration of
    // kCompText; they create objects through the session and do not need it.
    DeleteTree(HKEY_CLASSES_ROOT, "Probe.Odd");
    DeleteTree(HKEY_CLASSES_ROOT, "Probe.Odd.1");
    DeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kCompText);
    DeleteTree(HKEY_CLASSES_ROOT, std::string("AppID\\") + kCompText);
    DeleteFileA(script.c_str());

    // A backslash in a ProgID would step into a subkey, and the bracket would end the key's line
    // early.
    Bstr broken(L"two\r\nlines"), nested(L"Probe\\Other]");
    session_->WriteRegistryScript(clsid.b, name.b, prog.b, 1, 0, broken.b, file.b, &result);
    EXPECT_EQ(result, -2) << "a line break";
    session_->WriteRegistryScript(clsid.b, name.b, nested.b, 1, 0, description.b, file.b, &result);
    EXPECT_EQ(result, -2) << "a ProgID naming another key";
    EXPECT_EQ(FileText(script), "<none>") << "nothing written";
}

TEST_F(AutomationServer, RegistryScriptAndTypeLibrary)
{
    // A fixed path makes the expected script the same on every machine. It need not exist, because
    // the script only records the list.
    Bstr list(L"c:\\app\\lib1");
    ASSERT_EQ(session_->SetLibraries(list.b), S_OK);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string script = std::string(dir) + "qwoleauto.reg";
    Bstr clsid(Wide(kCompText).c_str()), name(L"comp"), prog(L"Probe.Comp"), description(L"Probe server"),
        file(Wide(script).c_str());
    // A value the calls are not expected to give, so that a result left unwritten fails the
    // comparison.
    long result = -99;
    ASSERT_EQ(session_->WriteRegistryScript(clsid.b, name.b, prog.b, 1, 0, description.b, file.b, &result), S_OK);
    EXPECT_EQ(result, 0);
    const std::string c = kCompText;
    // Kept for a second comparison below: the type library call must leave these lines untouched
    // and add its own after them.
    const std::string expected =
        "REGEDIT4\r\n;;;;;;;;;;;;;;;;\r\n;\r\n; Registry entries for Probe.Comp\r\n;\r\n; CLSID = " + c +
        "\r\n;\r\n; Quillenworks Generated Registry File\r\n;;;;;;;;;;;;;;;;\r\n\r\n; Version independent entries:\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp]\r\n@=\"Probe server\"\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp\\CLSID]\r\n@=\"" + c + "\"\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp\\CurVer]\r\n@=\"Probe.Comp.1\"\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp\\NotInsertable]\r\n@=\"\"\r\n"
        "\r\n; Version specific entries:\r\n"
        "[HKEY_CLASSES_ROOT\\AppID\\" + c + "]\r\n@=\"Probe server\"\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp.1]\r\n@=\"Probe server\"\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp.1\\CLSID]\r\n@=\"" + c + "\"\r\n"
        "[HKEY_CLASSES_ROOT\\Probe.Comp.1\\NotInsertable]\r\n@=\"\"\r\n"
        "\r\n; CLSID entries:\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "]\r\n@=\"Probe server\"\r\n\"AppID\"=\"" + c + "\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\ProgID]\r\n@=\"Probe.Comp.1\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\VersionIndependentProgID]\r\n@=\"Probe.Comp\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\InProcServer32]\r\n@=\"qwcore.dll\"\r\n\"ThreadingModel\"=\"Apartment\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\NotInsertable]\r\n@=\"\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\Programmable]\r\n@=\"\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\Quillenworks\\ClassName]\r\n@=\"comp\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\Quillenworks\\LibraryList]\r\n@=\"c:\\\\app\\\\lib1\"\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\Quillenworks\\BinaryType]\r\n@=\"PCODE\"\r\n";
    EXPECT_EQ(FileText(script), expected);
    // The folder does not exist, so the file can't be created at all; that is -3, while a file
    // that opens and then fails to take data is -4.
    Bstr nowhere(L"c:\\no\\such\\folder\\x.reg");
    session_->WriteRegistryScript(clsid.b, name.b, prog.b, 1, 0, description.b, nowhere.b, &result);
    EXPECT_EQ(result, -3);
    // A script whose writes fail (bin/full_disk.reg, a link the test fixture makes to the system's
    // always-full device, where every write fails for want of space): -4. The script then deletes
    // what it wrote, which Wine refuses for a device, so the link stays for the fixture to remove.
    char bin[MAX_PATH];
    // The link is looked for beside the test program: the full path is cut at its last backslash,
    // which leaves the folder.
    GetModuleFileNameA(nullptr, bin, sizeof bin);
    *strrchr(bin, '\\') = 0;
    const std::string full = std::string(bin) + "\\full_disk.reg";
    Bstr refusing(Wide(full).c_str());
    session_->WriteRegistryScript(clsid.b, name.b, prog.b, 1, 0, description.b, refusing.b, &result);
    EXPECT_EQ(result, -4);

    // The type library needs an instance of the class: the session's own list again.
    Bstr real(Wide(LibraryPath()).c_str());
    // The list set at the start names no real library, and with it the class could not be created
    // to read its members.
    ASSERT_EQ(session_->SetLibraries(real.b), S_OK);
    const std::string library = std::string(dir) + "qwoleauto.tlb";
    constexpr char kLibraryId[] = "{7A5E00FF-2222-4B4B-9000-000000000001}";
    Bstr help(L""), library_id(Wide(kLibraryId).c_str()), library_file(Wide(library).c_str());
    ASSERT_EQ(session_->WriteTypeLibrary(clsid.b, name.b, 0, 1033, 1, 0, description.b, 0, help.b, library_id.b,
                                         library_file.b, file.b, &result),
              S_OK);
    ASSERT_EQ(result, 0);
    // Registry scripts double each backslash inside a value, so c:\a.tlb has to read c:\\a.tlb.
    const std::string doubled = [&] {
        std::string d;
        for (char ch : library) {
            d += ch;
            if (ch == '\\')
                d += '\\';
        }
        return d;
    }();
    // The language 1033 is 0x409 and appears in the key as 409 without a prefix; the version 1 and
    // 0 appears as 1.0, unlike the ProgID, which ends in .1 alone.
    EXPECT_EQ(FileText(script), expected + "\r\n; Type Library Registration entries:\r\n"
                                           "[HKEY_CLASSES_ROOT\\CLSID\\" + c + "\\TypeLib]\r\n@=\"" + kLibraryId +
                                           "\"\r\n[HKEY_CLASSES_ROOT\\TypeLib\\" + kLibraryId +
                                           "\\1.0]\r\n@=\"Type Library for Probe server\"\r\n"
                                           "[HKEY_CLASSES_ROOT\\TypeLib\\" + kLibraryId + "\\1.0\\409\\Win32]\r\n@=\"" +
                                           doubled + "\"\r\n");
    // Only the registry file differs from the call that succeeded, so the -4 comes from the script
    // lines and not from the library.
    session_->WriteTypeLibrary(clsid.b, name.b, 0, 1033, 1, 0, description.b, 0, help.b, library_id.b, library_file.b,
                               refusing.b, &result);
    EXPECT_EQ(result, -4) << "the registration lines cannot be written";

    ITypeLib* made = nullptr;
    // REGKIND_NONE loads the library without registering it, so this check leaves nothing in the
    // registry.
    ASSERT_EQ(LoadTypeLibEx(Wide(library).c_str(), REGKIND_NONE, &made), S_OK);
    ITypeInfo* coclass = nullptr;
    // Finding the type by kCompClass shows that the class id text was stored as the identifier of
    // the coclass.
    ASSERT_EQ(made->GetTypeInfoOfGuid(kCompClass, &coclass), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_EQ(attributes->cImplTypes, 2);
    coclass->ReleaseTypeAttr(attributes);
    coclass->Release();
    // The "I" interface carries the members: il_plain's get and put, of_long with its parameter.
    ITypeInfo* members = nullptr;
    // Position 0 is part of what is checked: the interface with the members has to come first in
    // the library.
    ASSERT_EQ(made->GetTypeInfo(0, &members), S_OK);
    BSTR interface_name = nullptr;
    // MEMBERID_NIL asks for the name of the type itself and not of one of its members.
    members->GetDocumentation(MEMBERID_NIL, &interface_name, nullptr, nullptr, nullptr);
    EXPECT_STREQ(interface_name, L"Icomp");
    SysFreeString(interface_name);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"of_long")};
    MEMBERID id = MEMBERID_NIL;
    EXPECT_EQ(members->GetIDsOfNames(names, 1, &id), S_OK);
    members->Release();
    // The type information and the library are released before the file they came from is deleted.
    made->Release();
    DeleteFileA(script.c_str());
    DeleteFileA(library.c_str());
}

// A library of its own for the array field: the class "arrcomp" with il_items[1 to 3] and
// of_blocks, which answers the number of live blocks in the runtime's storage (arr_storage_blocks
// of this program).
std::string ArrayLibraryPath()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qwolearray_" + std::to_string(GetCurrentProcessId()) + ".qwl";
}

// Writes a library with one class and an application. The class has the array field under test and
// an external function that leads back into this program, so a script call can report on the
// runtime's storage.
bool WriteArrayLibrary()
{
    using namespace qwlib;
    char module[MAX_PATH];
    // The path of this program stands as the DLL of of_blocks, so the script calls the function
    // exported at the end and no extra DLL is needed.
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    Typedef t;
    // 0x8000 is the type number of the class and has to match its entry in glbsyms below. In the
    // function's entry name, @8 is the stdcall decoration for 8 bytes of arguments: a pointer and
    // an unsigned long of 4 bytes each.
    t.cls("arrcomp", 0x8000)
        .super(kSysNonVisual)
        .array_field("il_items", T_LONG, array_definition(array_item_flags(T_LONG), {{1, 3}}))
        .function("of_blocks", T_LONG)
        .sysdll(module, "arr_storage_blocks@8");
    // Comes after all members are declared, since it works on the finished type definition.
    assign_vtables(t, &system_typedef());
    Group g("arrcomp");
    g.glbsyms.push_back({"arrcomp", 0xFFFF, 0, 0x8000, kDeclClass});
    g.tail = tables(SymBlock(), t);
    Library lib;
    lib.add("arrcomp.udo", g.serialize());
    lib.add("arrapp.apl", application_group("arrapp").serialize());
    return lib.write_file(ArrayLibraryPath());
}

// An array field is declared with its bounds, and each type library written gives back the
// bounds block it read: the runtime's storage holds as many blocks after five more writes.
TEST_F(AutomationServer, TypeLibraryOfAnArrayFieldKeepsTheStorage)
{
    ASSERT_TRUE(WriteArrayLibrary());
    Bstr list(Wide(ArrayLibraryPath()).c_str());
    ASSERT_EQ(session_->SetLibraries(list.b), S_OK);
    object_ = Create(L"arrcomp");
    ASSERT_NE(object_, nullptr);
    auto blocks = [&] {
        VARIANT out;
        EXPECT_EQ(Call(object_, L"of_blocks", {}, &out), S_OK);
        // A result of another type becomes -1, which the check for more than 0 below then rejects.
        return out.vt == VT_I4 ? out.lVal : -1;
    };
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string script = std::string(dir) + "qwolearray.reg", library = std::string(dir) + "qwolearray.tlb";
    Bstr clsid(L"{7A5E0004-2222-4B4B-9000-000000000001}"), name(L"arrcomp"), description(L"Array server"),
        help(L""), library_id(L"{7A5E00FE-2222-4B4B-9000-000000000001}"), library_file(Wide(library).c_str()),
        registry_file(Wide(script).c_str());
    auto write = [&] {
        // Every write starts from an empty script file. The registration lines are appended, so
        // without this the file would grow with each round; the handle is closed at once so that
        // the session can open the file.
        CloseHandle(CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        long result = -99;
        EXPECT_EQ(session_->WriteTypeLibrary(clsid.b, name.b, 0, 1033, 1, 0, description.b, 0, help.b, library_id.b,
                                             library_file.b, registry_file.b, &result),
                  S_OK);
        return result;
    };
    // The first write comes before the count, so anything set up once and kept is already in the
    // figure. A block lost per write would then show as 5 more at the end.
    ASSERT_EQ(write(), 0);
    const long before = blocks();
    ASSERT_GT(before, 0);
    for (int n = 0; n < 5; ++n)
        ASSERT_EQ(write(), 0);
    EXPECT_EQ(blocks(), before);

    ITypeLib* made = nullptr;
    ASSERT_EQ(LoadTypeLibEx(Wide(library).c_str(), REGKIND_NONE, &made), S_OK);
    ITypeInfo* members = nullptr;
    ASSERT_EQ(made->GetTypeInfo(0, &members), S_OK);
    FUNCDESC* get = nullptr;
    // il_items is the only field of the class, so its get is function 0.
    ASSERT_EQ(members->GetFuncDesc(0, &get), S_OK);
    EXPECT_EQ(get->invkind, INVOKE_PROPERTYGET);
    // Refers into the description, so that must not be released before the last check on the type.
    const TYPEDESC& type = get->elemdescFunc.tdesc;
    ASSERT_EQ(type.vt, VT_CARRAY);
    EXPECT_EQ(type.lpadesc->tdescElem.vt, VT_I4);
    ASSERT_EQ(type.lpadesc->cDims, 1);
    // The bounds 1 to 3 become a lower bound of 1 and 3 - 1 + 1 = 3 elements.
    EXPECT_EQ(type.lpadesc->rgbounds[0].lLbound, 1);
    EXPECT_EQ(type.lpadesc->rgbounds[0].cElements, 3u);
    members->ReleaseFuncDesc(get);
    members->Release();
    made->Release();
    DeleteFileA(script.c_str());
    DeleteFileA(library.c_str());
    DeleteFileA(ArrayLibraryPath().c_str());
}

} // namespace

namespace {

std::string KeyText(HKEY root, const std::string& path, const char* name = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    // Zeroed so that the text ends properly even if the stored data has no terminating zero.
    char buffer[1024] = {};
    DWORD size = sizeof buffer;
    const LONG r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? buffer : "<none>";
}

// Gives null both when the DLL can't be loaded and when it has no such entry, so callers check the
// pointer before using it.
template <typename F>
F CoreEntry(const char* name)
{
    // The reference taken here is not given back, which keeps the DLL loaded and the returned
    // address valid for the rest of the run.
    HMODULE core = LoadLibraryA("qwcore.dll");
    return core ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(core, name))) : nullptr;
}

// qwcore's own registration: the automation application's entries with qwcore.dll's folder and
// the session's type library, through which a late-bound client creates and calls a script
// object; the report-file association with "%%1" written as "%1", and nothing without a folder.
TEST(Registration, AutomationApplicationAndReportFiles)
{
    using Update = long(WINAPI*)(const char*, const char*, HMODULE, HMODULE, long);
    using Register = HRESULT(WINAPI*)();
    auto update = CoreEntry<Update>("QWROI_OLEUpdateRegistry");
    auto do_register = CoreEntry<Register>("DllRegisterServer");
    auto unregister = CoreEntry<Register>("DllUnregisterServer");
    ASSERT_TRUE(update && do_register && unregister);
    // Both folders are null, and the module handle in the fourth place does not make up for them.
    EXPECT_EQ(update(nullptr, nullptr, nullptr, GetModuleHandleA("qwcore.dll"), 1), -1);
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, ".mtr"), "<none>") << "nothing written";

    ASSERT_EQ(update("C:\\one", "C:\\two", nullptr, nullptr, 1), 0);
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, ".mtr"), "Merrowtide.Report.9");
    // The program path is in quotes, so a folder with spaces would still work; the file name
    // placeholder follows without quotes.
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, "Merrowtide.Report.9\\Shell\\Open\\command"), "\"C:\\one\\TS90.EXE\" %1");
    EXPECT_EQ(KeyText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TS90.EXE"),
              "C:\\one\\TS90.EXE");
    // The DLL's unregistration is not relied on for these entries, so they are removed one by one,
    // the version-independent key included.
    for (const char* k : {".mtr", "Merrowtide.Report", "Merrowtide.Report.9"})
        DeleteTree(HKEY_CLASSES_ROOT, k);
    DeleteTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TS90.EXE");

    ASSERT_EQ(do_register(), S_OK);
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, "Quillenworks.Application\\CLSID"), kSessionText);
    std::string folder = CorePath();
    folder.resize(folder.rfind('\\'));
    // Registry key names are compared without regard to case, so this finds the same key as the
    // InprocServer32 spelling in RegisterInproc.
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kSessionText + "\\InProcServer32"),
              folder + "\\qwcore.dll");
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kSessionText + "\\InProcServer32", "ThreadingModel"),
              "Apartment");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    CLSID by_name;
    // From here the client knows only the ProgID; the class id comes out of the entries just
    // registered.
    ASSERT_EQ(CLSIDFromProgID(L"Quillenworks.Application", &by_name), S_OK);
    IQWAutomationSession* session = nullptr;
    ASSERT_EQ(CoCreateInstance(by_name, nullptr, CLSCTX_INPROC_SERVER, kSessionInterface,
                               reinterpret_cast<void**>(&session)),
              S_OK);
    session->Release();

    // The registered type library lets a late-bound client drive the session by name.
    ASSERT_TRUE(comptest::write_fixture_library(LibraryPath()));
    // Asks for IDispatch alone, so everything below goes through names and ids and not through the
    // session's own interface.
    IDispatch* late = nullptr;
    ASSERT_EQ(CoCreateInstance(by_name, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&late)),
              S_OK);
    // One positional argument needs no reversing. The variant is passed by value but its text is
    // not duplicated, so the caller still clears it.
    auto call = [](IDispatch* d, const wchar_t* name, VARIANT arg, VARIANT* out) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
        DISPPARAMS p = {&arg, nullptr, 1, 0};
        VariantInit(out);
        return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, out, nullptr, nullptr);
    };
    VARIANT text, out;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(Wide(LibraryPath()).c_str());
    EXPECT_EQ(call(late, L"SetLibraries", text, &out), S_OK);
    // VariantClear frees the text and resets the type to empty, so vt has to be set again before
    // the variant is reused.
    VariantClear(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"comp");
    ASSERT_EQ(call(late, L"CreateScriptObject", text, &out), S_OK);
    VariantClear(&text);
    ASSERT_EQ(out.vt, VT_DISPATCH);
    ASSERT_NE(out.pdispVal, nullptr);
    VARIANT forty_one, answer;
    VariantInit(&forty_one);
    forty_one.vt = VT_I4;
    forty_one.lVal = 41;
    EXPECT_EQ(call(out.pdispVal, L"of_long", forty_one, &answer), S_OK);
    EXPECT_EQ(answer.lVal, 42);
    // Gives back the script object held in the result, so that it is gone before the session's
    // count is expected to reach 0.
    VariantClear(&out);
    EXPECT_EQ(late->Release(), 0u);
    DeleteFileA(LibraryPath().c_str());
    CoUninitialize();
    // Removes the session's keys as well as testing the call, so this has to stay after the last
    // creation by ProgID.
    EXPECT_EQ(unregister(), S_OK);
    EXPECT_EQ(KeyText(HKEY_CLASSES_ROOT, "Quillenworks.Application\\CLSID"), "<none>");
}

// The painter property page: its title and size, one page window at a time, nothing to apply.
TEST(PainterPropertyPage, ShowsItsDialogAndAppliesNothing)
{
    const CLSID page_class = {0x99990010, 0x9999, 0x1000, {0x80, 0x00, 0x08, 0x00, 0x09, 0xac, 0x61, 0xa9}};
    // The braces text must name the same id as page_class. A page needs no Quillenworks keys, only
    // the DLL and its threading model.
    RegisterInproc("{99990010-9999-1000-8000-080009AC61A9}");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IPropertyPage* page = nullptr;
    ASSERT_EQ(CoCreateInstance(page_class, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    PROPPAGEINFO info = {};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"Quillenworks");
    EXPECT_EQ(info.size.cx, 300);
    EXPECT_EQ(info.size.cy, 100);
    // The title was allocated for the caller with the COM task allocator and is freed with the
    // matching call.
    CoTaskMemFree(info.pszTitle);
    // Deactivate needs a window to remove, so it fails before the first Activate and succeeds once
    // after it.
    EXPECT_EQ(page->Deactivate(), E_UNEXPECTED) << "no page window yet";
    // A hidden window that serves only as parent for the page; it is not shown and needs no
    // message loop.
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    RECT where = {10, 10, 210, 110};
    ASSERT_EQ(page->Activate(parent, &where, FALSE), S_OK);
    HWND window = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetDlgItem(window, 1040), nullptr) << "the read-only check box of dialog 1000";
    // The page already has its window, and a second request is refused instead of creating another
    // or moving the first.
    EXPECT_EQ(page->Activate(parent, &where, FALSE), E_UNEXPECTED);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->Help(nullptr), S_FALSE);
    EXPECT_EQ(page->TranslateAccelerator(nullptr), E_NOTIMPL);
    EXPECT_EQ(page->Deactivate(), S_OK);
    // With no child left under the parent, Deactivate has destroyed the page's window and not just
    // hidden it.
    EXPECT_EQ(FindWindowExA(parent, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(page->Release(), 0u);
    DestroyWindow(parent);
    CoUninitialize();
    DeleteTree(HKEY_CLASSES_ROOT, "CLSID\\{99990010-9999-1000-8000-080009AC61A9}");

    using Fill = long(WINAPI*)(const void*, void*);
    auto fill = CoreEntry<Fill>("QWROI_FillInInitInfo");
    ASSERT_NE(fill, nullptr);
    // The record is filled with 9, which is neither expected result, so a field that was not
    // written would be noticed.
    unsigned long object[16] = {}, record[4] = {9, 9, 9, 9};
    EXPECT_EQ(fill(object, record), 0);
    EXPECT_EQ(record[3], 1u);
    // Element 14 of the object decides the last field of the record: 0 gives 1, and 5 gives 0.
    object[14] = 5;
    fill(object, record);
    EXPECT_EQ(record[3], 0u);
    EXPECT_EQ(fill(nullptr, record), -1);
}

} // namespace

// of_blocks of the array library's class: the live blocks of the calling runtime's storage.
extern "C" __declspec(dllexport) long __stdcall arr_storage_blocks(obthis* s, unsigned long)
{
    // Reads the storage of the runtime behind the calling object, so the count belongs to the
    // runtime whose script made the call.
    qwstg_statistics stats{};
    qwstg_stat(s->storage, &stats);
    // The count goes back as a long, matching the T_LONG that WriteArrayLibrary declares for
    // of_blocks; the test reads it as VT_I4.
    OT_DATA_NODE result = {static_cast<unsigned long>(stats.used_blocks), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}
