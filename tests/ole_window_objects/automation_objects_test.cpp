// The window layer's automation objects as a COM client in the application's own process reaches
// them: the class objects registered when the session's window layer starts (and gone when it
// ends), the type library written by the installation step, the objects made with
// CoCreateInstance and called late-bound by name. The window holds a grid control with two rows
// and a rich-text edit whose library messages a probe answers and records.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ole/ole.h"
#include "ole/window_automation.h"
#include "tests/ole_window_objects/rte_probe.h"
#include "tests/windows/fixture.h"
#include "tests/windows/window_fixture.h"

// The installation entries of qwcore (linked in here).
extern "C" HRESULT WINAPI DllRegisterServer(void);
extern "C" HRESULT WINAPI DllUnregisterServer(void);

namespace {

using namespace rteprobe;
using qw::ole::kWindowRootClass;
using qw::ole::kWindowRowframeClass;
using qw::ole::kWindowRteClass;

constexpr unsigned short kGridControl = 16498, kRichText = 16547;
constexpr unsigned long kEnabledField = 12, kDefinitionField = 15, kRichEnabledField = 38;
// These are the class texts handed to GetObject. They differ only in the last digit of the first
// group, 3 for the grid and 4 for the rich text, so a mix-up makes an object of the other kind
// fail rather than a parse error.
constexpr wchar_t kRowframeText[] = L"{99991203-9999-1000-8000-080009AC61A9}";
constexpr wchar_t kRteText[] = L"{99991204-9999-1000-8000-080009AC61A9}";

// The table order gives the column numbers the tests use: 1 id, 2 name, 3 amount, 4 stamp. Only id
// and name are placed in the detail band; the other two are read by number. The data fills row
// after row, four values to a row, with a date and its time making one value.
const char kRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30)\n"
    "table(column=(type=long name=id) column=(type=char(20) name=name) column=(type=number name=amount)"
    " column=(type=datetime name=stamp))\n"
    "column(band=detail id=1 name=id x=2 y=2 width=60 height=24 tabsequence=10)\n"
    "column(band=detail id=2 name=name x=70 y=2 width=150 height=24 tabsequence=20)\n"
    "data(1 \"one\" 1.5 2004-03-05 10:20:30 2 \"two\" 2.25 2001-01-01 00:00:00)\n";

// A VARIANT argument of a late-bound call: by value, or by reference to the caller's variable.
VARIANT Long(long value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
// A window handle has 32 significant bits even in a 64-bit process, so it passes through a long
// without loss.
VARIANT Window(HWND window) { return Long(static_cast<long>(reinterpret_cast<LONG_PTR>(window))); }
// The argument owns the string allocated here, and Call frees it after the invocation. A caller
// must therefore not use the same VARIANT for a second call.
VARIANT Text(const wchar_t* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
// The VARIANT only points at the caller's variable, which has to outlive the call. Nothing is
// owned, so the same argument can be passed again.
VARIANT RefLong(long* value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_I4;
    v.plVal = value;
    return v;
}
// The method stores its string in the caller's variable, and the caller releases it with
// SysFreeString. Call leaves it alone, because its type is not plain VT_BSTR.
VARIANT RefText(BSTR* value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BSTR;
    v.pbstrVal = value;
    return v;
}
// The object stored through this pointer carries a reference that the caller must release.
VARIANT RefObject(IDispatch** value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_DISPATCH;
    v.ppdispVal = value;
    return v;
}

// Calls the method by name with the arguments in their written order; the call's value in out.
HRESULT Call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> arguments, VARIANT* out)
{
    // GetIDsOfNames takes non-const strings but does not write to them, so the cast is only for
    // the signature.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
        // DISPPARAMS holds the arguments last first. GetObject's (window, text, object) is passed
        // as object, text, window; without the reversal the method would see them in the wrong
        // places.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VariantInit(out);
        hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, out, nullptr, nullptr);
    }
    // Runs after a failed name lookup too, so a text argument is released on both paths. The
    // reversed vector holds plain copies of the same pointers, so only this one may be cleared;
    // clearing both would free a string twice. By-reference texts have another type and stay with
    // the caller.
    for (VARIANT& v : arguments)
        if (v.vt == VT_BSTR)
            VariantClear(&v);
    return hr;
}
// The call's boolean, long and text values (a failed call gives a marker).
bool Bool(IDispatch* object, const wchar_t* name, std::vector<VARIANT> arguments)
{
    // The type is checked as well as the value, so a method that answers a long shows up as an
    // error. True means exactly VARIANT_TRUE, which is -1; a boolean holding 1 would read as
    // false.
    VARIANT out;
    EXPECT_EQ(Call(object, name, std::move(arguments), &out), S_OK) << name;
    EXPECT_EQ(out.vt, VT_BOOL) << name;
    return out.vt == VT_BOOL && out.boolVal == VARIANT_TRUE;
}
long LongOf(IDispatch* object, const wchar_t* name, std::vector<VARIANT> arguments = {})
{
    VARIANT out;
    EXPECT_EQ(Call(object, name, std::move(arguments), &out), S_OK) << name;
    // The marker is a value none of the tests expects, so a wrong result type cannot pass for a
    // real count or row.
    return out.vt == VT_I4 ? out.lVal : -999;
}
std::wstring TextOf(IDispatch* object, const wchar_t* name, std::vector<VARIANT> arguments = {})
{
    VARIANT out;
    EXPECT_EQ(Call(object, name, std::move(arguments), &out), S_OK) << name;
    // A null string and an empty one mean the same to COM, so the null is spelled out to keep them
    // apart in a failure message. The text is copied before VariantClear frees the returned
    // string.
    std::wstring text = out.vt == VT_BSTR ? (out.bstrVal ? out.bstrVal : L"<null>") : L"<not a text>";
    VariantClear(&out);
    return text;
}

// Asks for IDispatch directly, as a late-bound client does. The caller owns the one reference
// returned; a failure is recorded and gives null, which the tests check before they go on.
IDispatch* Create(const GUID& id)
{
    IDispatch* object = nullptr;
    EXPECT_EQ(
        CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
        S_OK);
    return object;
}

// The installation step writes and registers the type library; it is taken away at the end.
class TypeLibrary : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(DllRegisterServer(), S_OK); }
    void TearDown() override { DllUnregisterServer(); }
};
// The variable exists to run the call during static initialisation, before the tests start.
// GoogleTest takes ownership of the environment and deletes it. Its set-up and tear-down run
// around the whole program's tests, not around each test.
const auto* const kTypeLibrary = ::testing::AddGlobalTestEnvironment(new TypeLibrary);

class AutomationObjects : public windowstest::WindowTest {
protected:
    void SetUp() override
    {
        // COM is initialised on this thread before the base set-up, and TearDown leaves it after
        // the base tear-down, so class objects are registered and revoked while COM is up.
        // SUCCEEDED also accepts S_FALSE, the answer when the thread was already initialised.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        WindowTest::SetUp();
        rec->running = 1;
        OB_RTINST* w = window_with(
            0, {{0, kGridControl, 10, 10, 300, 120, 10, kEnabledField, kDefinitionField, kRows, {}},
                {0, kRichText, 10, 140, 200, 80, 20, kRichEnabledField, 0, nullptr, {}}});
        ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
        hwnd = window_of(w);
        // The window's child records follow the order of the control list above: the grid comes
        // first and the rich text is its next sibling.
        CTLDATA* grid_record = FN_CtlFromHwnd(hwnd)->first_child;
        ASSERT_TRUE(grid_record && grid_record->next_sibling);
        grid = grid_record->hwnd;
        rich = grid_record->next_sibling;
        ASSERT_TRUE(IsWindow(grid) && rich->hwnd) << "the rich-text library's class is there";
        // The library's messages reach the probe behind the layer's procedure.
        rich->previous_proc = probe_proc;
        // The probe's record and answers are globals that outlive a test, and some tests change
        // them, so they are put back here: a caret that is accepted and band number 0.
        g_sent.clear();
        g_caret_answer = 1;
        g_band_answer = 0;
    }
    void TearDown() override
    {
        // The test that ends the session itself sets s to null, and the session's record must not
        // be touched after that.
        if (s)
            rec->running = 0;
        WindowTest::TearDown();
        CoUninitialize();
    }

    HWND hwnd = nullptr;
    HWND grid = nullptr;
    // The record is kept, not just the handle, because SetUp replaces its previous_proc with the
    // probe.
    CTLDATA* rich = nullptr;
};

TEST_F(AutomationObjects, RootReportsItsVersionAndTellsObjectsBehindWindows)
{
    IDispatch* root = Create(kWindowRootClass);
    ASSERT_NE(root, nullptr);
    UINT count = 0;
    EXPECT_EQ(root->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u) << "from the registered type library";

    VARIANT version;
    ASSERT_EQ(Call(root, L"Version", {}, &version), S_OK);
    ASSERT_EQ(version.vt, VT_R8);
    EXPECT_EQ(version.dblVal, 9.0);
    // Five distinct values come back through five references, so arguments passed in the wrong
    // order would show up as swapped parts.
    long parts[5] = {};
    EXPECT_TRUE(Bool(
        root, L"GetVersion",
        {RefLong(&parts[0]), RefLong(&parts[1]), RefLong(&parts[2]), RefLong(&parts[3]), RefLong(&parts[4])}));
    EXPECT_EQ((std::vector<long>(parts, parts + 5)), (std::vector<long>{9, 0, 1, 7204, 0x20010}));

    EXPECT_TRUE(Bool(root, L"IsQuillObject", {Window(grid)}));
    EXPECT_TRUE(Bool(root, L"IsQuillObject", {Window(hwnd)}));
    EXPECT_FALSE(Bool(root, L"IsQuillObject", {Window(GetDesktopWindow())})) << "no language object";
    EXPECT_FALSE(Bool(root, L"IsQuillObject", {Long(0)})) << "no window";
    EXPECT_EQ(TextOf(root, L"GetClassName", {Window(grid)}), L"rowframe");
    // The class id also serves as the interface id of the object's own methods, which are then
    // called directly without the type library.
    qw::ole::IFnComRoot* early = nullptr;
    ASSERT_EQ(root->QueryInterface(kWindowRootClass, reinterpret_cast<void**>(&early)), S_OK);
    // Preset so that the null afterwards proves the method wrote its out parameter and did not
    // just leave it.
    BSTR name = SysAllocString(L"stale");
    EXPECT_EQ(early->ClassNameOf(static_cast<long>(reinterpret_cast<LONG_PTR>(GetDesktopWindow())), &name), S_OK);
    EXPECT_EQ(name, nullptr) << "no text without a language object";
    early->Release();
    VARIANT unknown;
    // The call succeeds with a VT_UNKNOWN result whose pointer is null, so there is nothing to
    // release here.
    ASSERT_EQ(Call(root, L"GetIUnknown", {Window(grid)}, &unknown), S_OK);
    EXPECT_EQ(unknown.vt, VT_UNKNOWN);
    EXPECT_EQ(unknown.punkVal, nullptr) << "a grid is no OLE control";
    // A count of 0 shows that the early-bound interface and the calls before it left no reference
    // behind.
    EXPECT_EQ(root->Release(), 0u);
}

// GetObject makes an object of the requested kind attached to the window, and nothing for a
// window of the other kind, an unknown class or a window without a language object.
TEST_F(AutomationObjects, GetObjectAttachesOnlyTheFittingKind)
{
    IDispatch* root = Create(kWindowRootClass);
    ASSERT_NE(root, nullptr);
    struct Case {
        HWND window;
        const wchar_t* class_text;
        bool made;
    };
    const Case cases[] = {
        {grid, kRowframeText, true},
        {rich->hwnd, kRteText, true},
        {rich->hwnd, kRowframeText, false},
        {grid, kRteText, false},
        {grid, L"{00000000-0000-0000-0000-000000000001}", false},
        {grid, L"No.Such.ProgId", false},
        {GetDesktopWindow(), kRowframeText, false},
    };
    for (const Case& c : cases) {
        // The invalid marker makes the refusing cases prove that GetObject sets the caller's
        // pointer to null; a pointer left alone would count as made.
        IDispatch* object = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(Bool(root, L"GetObject", {Window(c.window), Text(c.class_text), RefObject(&object)}), c.made)
            << static_cast<const void*>(c.window) << " " << c.class_text;
        EXPECT_EQ(object != nullptr, c.made);
        // An object that is not attached answers 0 rows, so 2 shows that GetObject both made the
        // object and tied it to this grid.
        if (object && c.window == grid) {
            EXPECT_EQ(LongOf(object, L"GetRowCount"), 2) << "attached to the grid";
        }
        if (object)
            object->Release();
    }
    root->Release();
}

// Without the registered type library an object answers no type information and cannot be called
// by name, with the failure of the library's load; its own methods still answer.
TEST_F(AutomationObjects, WithoutTheTypeLibraryNamesFailWithTheLoadsResult)
{
    // Takes away what the test environment registered. The object can still be created, because
    // its class object comes from the running session and not from this registration.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    IDispatch* root = Create(kWindowRootClass);
    ASSERT_NE(root, nullptr);
    // The 7 and the marker pointer below are there to be overwritten: a failing call still has to
    // clear its out parameters.
    UINT count = 7;
    EXPECT_TRUE(FAILED(root->GetTypeInfoCount(&count)));
    EXPECT_EQ(count, 0u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_TRUE(FAILED(root->GetTypeInfo(0, 0, &info)));
    EXPECT_EQ(info, nullptr);
    VARIANT out;
    EXPECT_TRUE(FAILED(Call(root, L"Version", {}, &out)));
    qw::ole::IFnComRoot* early = nullptr;
    ASSERT_EQ(root->QueryInterface(kWindowRootClass, reinterpret_cast<void**>(&early)), S_OK);
    double version = 0;
    EXPECT_EQ(early->Version(&version), S_OK);
    EXPECT_EQ(version, 9.0);
    early->Release();
    root->Release();
    // The environment registers the library only once, before the first test, so it has to be put
    // back here for the tests that follow.
    ASSERT_EQ(DllRegisterServer(), S_OK);
}

// A grid object made by the factory answers zero values until Attach is given a grid window.
TEST_F(AutomationObjects, GridObjectReadsTheGridOnceAttached)
{
    IDispatch* object = Create(kWindowRowframeClass);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(LongOf(object, L"GetRowCount"), 0);
    EXPECT_FALSE(Bool(object, L"SetAllEvents", {}));
    // A refused Attach leaves the object as it was: the row count below is still 0.
    EXPECT_FALSE(Bool(object, L"Attach", {Window(rich->hwnd)})) << "a rich-text window";
    EXPECT_FALSE(Bool(object, L"Attach", {Long(0)}));
    EXPECT_EQ(LongOf(object, L"GetRowCount"), 0);
    ASSERT_TRUE(Bool(object, L"Attach", {Window(grid)}));
    EXPECT_EQ(LongOf(object, L"GetRowCount"), 2);

    long t[7] = {};
    std::vector<VARIANT> out;
    for (long& v : t)
        out.push_back(RefLong(&v));
    // The arguments are row 1, column 4, then the seven references. Call works on a copy and frees
    // only plain texts, so the same vector serves the second call with just the column changed.
    std::vector<VARIANT> arguments = {Long(1), Long(4)};
    arguments.insert(arguments.end(), out.begin(), out.end());
    EXPECT_TRUE(Bool(object, L"GetItemDateTime", arguments));
    // The month counts from 0, so March is 2, while the year is the full 2004. The native accessor
    // gives the year as 104 for the same item.
    EXPECT_EQ((std::vector<long>(t, t + 7)), (std::vector<long>{2004, 2, 5, 10, 20, 30, 0}));
    arguments[1] = Long(3);
    EXPECT_FALSE(Bool(object, L"GetItemDateTime", arguments)) << "a number column";
    // The failed read overwrites the values of the call before with zeros, so a caller cannot
    // mistake them for this item's.
    EXPECT_EQ((std::vector<long>(t, t + 7)), (std::vector<long>(7, 0)));

    EXPECT_EQ(TextOf(object, L"Describe", {Text(L"#2.coltype")}), L"char(20)");
    VARIANT none;
    ASSERT_EQ(Call(object, L"SetCurrentRow", {Long(2)}, &none), S_OK);
    ASSERT_EQ(Call(object, L"SetCurrentColumn", {Long(2)}, &none), S_OK);
    EXPECT_EQ(LongOf(object, L"GetCurrentRow"), 2);
    // Without arguments the item getters read the current row and column, here row 2 and the name
    // column.
    EXPECT_EQ(TextOf(object, L"GetItemString"), L"two");
    VARIANT number;
    ASSERT_EQ(Call(object, L"GetItemNumber", {}, &number), S_OK);
    EXPECT_EQ(number.dblVal, 0.0) << "the current column holds text";
    ASSERT_EQ(Call(object, L"SetCurrentColumn", {Long(1)}, &none), S_OK);
    ASSERT_EQ(Call(object, L"GetItemNumber", {}, &number), S_OK);
    // Column 1 is declared long, yet it is read as a double: row 2 holds id 2. A text column gives
    // 0.0 with a successful call, so 0 alone does not tell a missing number from a real one.
    EXPECT_EQ(number.dblVal, 2.0);

    // Starts at -1 so that the 0 below is seen to come from the call.
    long row = -1;
    EXPECT_FALSE(Bool(object, L"GetSelectedRow", {RefLong(&row)})) << "nothing selected";
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(Bool(object, L"SelectRow", {Long(2), Long(5)})) << "any non-zero flag selects";
    EXPECT_TRUE(Bool(object, L"GetSelectedRow", {RefLong(&row)}));
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(Bool(object, L"IsSelected", {Long(2)}));
    EXPECT_FALSE(Bool(object, L"IsSelected", {Long(1)}));
    EXPECT_FALSE(Bool(object, L"IsSelected", {Long(0)})) << "no row 0";
    EXPECT_TRUE(Bool(object, L"SetAllEvents", {}));

    // QueryInterface must null the pointer when it refuses an interface. The object's own class id
    // is accepted as an interface id, the root's is not.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(kWindowRootClass, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(object->QueryInterface(kWindowRowframeClass, &other), S_OK);
    static_cast<IUnknown*>(other)->Release();
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(AutomationObjects, RichTextObjectSendsTheLibrarysMessages)
{
    IDispatch* object = Create(kWindowRteClass);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(Bool(object, L"Attach", {Window(grid)}));
    ASSERT_TRUE(Bool(object, L"Attach", {Window(rich->hwnd)}));
    g_sent.clear();
    EXPECT_TRUE(Bool(object, L"SetSelection", {Long(4), Long(6), Long(2), Long(3)}));
    // A second line of 0 with a column of 5 is neither a full point nor the 0, 0 that places the
    // caret alone, so it is refused before anything is sent.
    EXPECT_FALSE(Bool(object, L"SetSelection", {Long(2), Long(1), Long(0), Long(5)}));
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xBF0, 3, 2}, {0xBCE, 6, 2}})) << "the refused selection sends nothing";

    long band = 0;
    EXPECT_TRUE(Bool(object, L"GetCurrentBand", {RefLong(&band)}));
    EXPECT_EQ(band, 3) << "the library's 0";
    // The library's numbers 0, 1 and 2 stand for bands; 9 is none of them, so the method answers
    // false.
    g_band_answer = 9;
    EXPECT_FALSE(Bool(object, L"GetCurrentBand", {RefLong(&band)}));
    g_sent.clear();
    EXPECT_TRUE(Bool(object, L"SetCurrentBand", {Long(2)}));
    EXPECT_FALSE(Bool(object, L"SetCurrentBand", {Long(4)}));
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xBF2, 0, 0}}));

    g_sent.clear();
    EXPECT_FALSE(Bool(object, L"SetCaret", {Long(0), Long(3)}));
    EXPECT_TRUE(Bool(object, L"SetCaret", {Long(2), Long(3)}));
    g_caret_answer = 0;
    EXPECT_FALSE(Bool(object, L"SetCaret", {Long(2), Long(3)})) << "a caret the control refused";
    EXPECT_EQ(g_sent, (std::vector<Sent>{{0xBF0, 3, 2}, {0xBF0, 3, 2}}));
    long line = 0, column = 0;
    EXPECT_TRUE(Bool(object, L"GetCaret", {RefLong(&line), RefLong(&column)}));
    EXPECT_EQ(line, 10);
    EXPECT_EQ(column, 20);

    long length = 0;
    EXPECT_TRUE(Bool(object, L"LineLength", {Long(3), RefLong(&length)}));
    EXPECT_EQ(length, 30);
    // The line count is the method's own value; the length above and the text below come through
    // references, with a boolean telling success.
    EXPECT_EQ(LongOf(object, L"LineCount"), kLineCount);
    BSTR text = nullptr;
    EXPECT_TRUE(Bool(object, L"GetLine", {Long(3), RefText(&text)}));
    EXPECT_STREQ(text, L"third");
    SysFreeString(text);

    // The first number receives the library's own answer, the other six the format's values, and
    // the face name is the eighth and last argument.
    long format[7] = {};
    BSTR face = nullptr;
    std::vector<VARIANT> arguments;
    for (long& v : format)
        arguments.push_back(RefLong(&v));
    arguments.push_back(RefText(&face));
    EXPECT_TRUE(Bool(object, L"GetCharFormat", arguments));
    EXPECT_EQ((std::vector<long>(format, format + 7)), (std::vector<long>{kFormatAnswer, 11, 12, 13, 14, 1, 2}));
    EXPECT_STREQ(face, L"Quill Serif");
    SysFreeString(face);
    object->Release();
}

TEST_F(AutomationObjects, FactoryRefusesAggregation)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(kWindowRowframeClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IUnknown* made = reinterpret_cast<IUnknown*>(1);
    // Any non-null outer object asks for aggregation; the factory is simply one at hand. The
    // pointer has to be cleared along with the refusal.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                      reinterpret_cast<void**>(&made)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(made, nullptr);
    // Without an outer object the refusal has another cause: the object does not offer the
    // requested interface.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&made)), E_NOINTERFACE);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
}

// The class objects live from the window layer's start of the session to its end.
TEST_F(AutomationObjects, ClassObjectsAreRevokedWhenTheSessionEnds)
{
    ASSERT_NE(rec->com_class_objects, nullptr);
    IDispatch* object = Create(kWindowRootClass);
    ASSERT_NE(object, nullptr);
    object->Release();
    // The window goes first, while the session and its window layer are still there to handle its
    // destruction.
    DestroyWindow(hwnd);
    session.stop();
    s = nullptr;
    for (const GUID* id : {&kWindowRootClass, &kWindowRowframeClass, &kWindowRteClass}) {
        object = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(
            CoCreateInstance(*id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
    }
}

// A runtime made for embedding registers no class objects; one of a launched application does
// while its window layer lives.
TEST(ClassObjectRegistration, OnlyForSessionsNotMadeForEmbedding)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Returns the result instead of checking it as Create does, because failure is the expected
    // answer in two of the three places it is called.
    auto created = [] {
        IDispatch* object = nullptr;
        const HRESULT hr = CoCreateInstance(kWindowRootClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                            reinterpret_cast<void**>(&object));
        if (object)
            object->Release();
        return hr;
    };
    {
        // The block ends the embedded session before the launched one starts, so the second check
        // cannot be affected by the first session.
        windowstest::RuntimeSession embedded(1);
        ASSERT_NE(embedded.rec, nullptr);
        EXPECT_EQ(embedded.rec->com_class_objects, nullptr);
        EXPECT_EQ(created(), REGDB_E_CLASSNOTREG);
    }
    {
        windowstest::RuntimeSession launched(0);
        ASSERT_NE(launched.rec, nullptr);
        EXPECT_NE(launched.rec->com_class_objects, nullptr);
        EXPECT_EQ(created(), S_OK);
    }
    EXPECT_EQ(created(), REGDB_E_CLASSNOTREG) << "revoked with the window layer's end";
    // Comes after both sessions have ended, so their class objects are revoked while COM is still
    // initialised.
    CoUninitialize();
}

}  // namespace
