// The entries for programs that embed a runtime, on a runtime of qwcore.dll made through the
// component value API over the component tests' class library: a script function called with a
// SAFEARRAY of arguments that come back written, the secure mode, the host error hook, an outside
// IDispatch wrapped in an oleObject.
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "ole/ole.h"
#include "objects/instances/local/local.h"
#include "sessions/component/component.h"
#include "sessions/extensions/ext_session.h"
#include "standins/adorecordset/recordset.h"
#include "values/values.h"
#include "tests/component/fixture_library.h"

namespace {

// Builds the same path on each call within one process, so setup, tests and teardown can ask for
// it again instead of storing it. The process id keeps two runs at the same time from overwriting
// each other's library. GetTempPathA ends its answer with a backslash, so the name is appended
// directly.
std::string HostLibrary()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qwolehost_" + std::to_string(GetCurrentProcessId()) + ".qwl";
}

// Shared between the hook and the fixture. The hook is a plain function with no context argument,
// so the count can't live in the fixture; SetUp sets it back to 0 for each test.
int g_boxes = 0;
// Answers IDOK at once, so code that raises a box goes on as if the button had been pressed and
// the run doesn't wait for a user. The count turns the box into a failure in TearDown.
int QWAPI CountBox(const char*, const char*, unsigned int)
{
    ++g_boxes;
    return IDOK;
}

// A machine-code session over the library (as the component tests make theirs), an instance of
// "comp" in it; message boxes are counted, never shown.
class HostEntries : public ::testing::Test {
protected:
    // Goes from the library file to a session, from the session to an instance, and from the
    // instance to the raw object the entries take. A failed ASSERT leaves SetUp early, but
    // TearDown still runs, so the members start as null and are tested before release.
    void SetUp() override
    {
        previous_box_ = osSetMessageBoxHook(&CountBox);
        g_boxes = 0;
        ASSERT_TRUE(comptest::write_fixture_library(HostLibrary()));
        QWIString* list = nullptr;
        QWIString* application = nullptr;
        QWIString* class_name = nullptr;
        ASSERT_EQ(CreateQWIString(HostLibrary().c_str(), &list), QWRESULT_OK);
        ASSERT_EQ(CreateQWIString(comptest::kFixtureApplication, &application), QWRESULT_OK);
        ASSERT_EQ(CreateQWIString(comptest::kFixtureClass, &class_name), QWRESULT_OK);
        ASSERT_EQ(CreateQWISession(application, list, 1, nullptr, &session_), QWRESULT_OK);
        ASSERT_EQ(session_->GetVMSession(&vm_), QWRESULT_OK);
        ASSERT_EQ(session_->CreateInstanceByName(class_name, &instance_), QWRESULT_OK);
        // This second interface is needed only to reach the OB_RTINST behind the component
        // instance. It is released at once; the fixture keeps instance_ itself until TearDown.
        QWIInstanceRuntime* face = nullptr;
        ASSERT_EQ(instance_->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(&face)), QWRESULT_OK);
        face->GetInstance(&object_);
        face->Release();
        list->Release();
        application->Release();
        class_name->Release();
        ASSERT_NE(object_, nullptr);
    }
    // Undoes SetUp in reverse: the instance goes before its session, and the library file is
    // deleted only after both. The hook stays in place through the releases, so a box raised while
    // shutting down is counted too.
    void TearDown() override
    {
        if (instance_)
            instance_->Release();
        if (session_)
            session_->Release();
        DeleteFileA(HostLibrary().c_str());
        osSetMessageBoxHook(previous_box_);
        EXPECT_EQ(g_boxes, 0);
    }
    OS_MESSAGEBOX_HOOK previous_box_ = nullptr;
    QWISession* session_ = nullptr;
    QWIInstance* instance_ = nullptr;
    // Got from session_ and object_ from instance_. TearDown releases neither of them separately,
    // so both may be used only while the fixture still holds the session and the instance.
    obthis* vm_ = nullptr;
    OB_RTINST* object_ = nullptr;
};

// of_setref stores into its by-reference argument; of_long answers its argument plus 1 and its
// by-value argument comes back unchanged; a count of 0 ignores the arguments.
TEST_F(HostEntries, InvokeFunctionWritesArgumentsBack)
{
    // One element with lower bound 0, so index 0 is the only valid one.
    SAFEARRAYBOUND bound = {1, 0};
    VARIANT args;
    VariantInit(&args);
    args.vt = VT_ARRAY | VT_VARIANT;
    args.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
    long index = 0;
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_I4;
    element.lVal = 5;
    // The array keeps its own copy of the element. What the script function writes is therefore
    // seen by reading the array again, while the local element stays at 5.
    SafeArrayPutElement(args.parray, &index, &element);

    BSTR setref = SysAllocString(L"of_setref");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, setref, 1, &args, &result), 0);
    // SafeArrayGetElement copies the element out, so back has to start as a valid empty VARIANT.
    VARIANT back;
    VariantInit(&back);
    SafeArrayGetElement(args.parray, &index, &back);
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(back.lVal, comptest::kStoredByReference);
    SysFreeString(setref);

    BSTR of_long = SysAllocString(L"of_long");
    // The array is passed on as the first call left it. The argument is now kStoredByReference and
    // not 5, so the answer is expected to be that value plus 1 and not 6.
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, of_long, 1, &args, &result), 0);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, comptest::kStoredByReference + 1);
    // With a count of 1 the VARIANT has to be an array, and a plain VT_I4 fails the call with
    // DISP_E_EXCEPTION. The same VARIANT is accepted further down, where the count is 0.
    VARIANT not_an_array;
    VariantInit(&not_an_array);
    not_an_array.vt = VT_I4;
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, of_long, 1, &not_an_array, &result), DISP_E_EXCEPTION);
    BSTR start = SysAllocString(L"of_get_twice");
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, start, 0, &not_an_array, &result), 0)
        << "no arguments: the VARIANT is not looked at";
    SysFreeString(start);
    SysFreeString(of_long);
    // Frees the elements together with the array, so the stored VARIANT needs no clearing of its
    // own.
    SafeArrayDestroy(args.parray);
}

TEST_F(HostEntries, SecureModeErrorHookAndHostObject)
{
    // The same mode 1 gets two answers: -97 with a session and 0 without one. Mode 0 is accepted
    // on the session.
    EXPECT_EQ(QWOLE_SetSecureMode(vm_, 1), -97);
    EXPECT_EQ(QWOLE_SetSecureMode(vm_, 0), 0);
    EXPECT_EQ(QWOLE_SetSecureMode(nullptr, 1), 0);
    // The calls that install a hook pass 1 as the last argument, and a call answers the hook held
    // before it: null when marker goes in, then &marker on the next call.
    void* previous = QWOLE_AccessErrCallBack(vm_, nullptr, 0);
    // Only the address of marker matters, as a recognizable value; nothing here calls it. It is a
    // local, so the previous hook has to be put back before the test returns.
    int marker = 0;
    EXPECT_EQ(QWOLE_AccessErrCallBack(vm_, &marker, 1), nullptr);
    EXPECT_EQ(QWOLE_AccessErrCallBack(vm_, nullptr, 0), &marker);
    QWOLE_AccessErrCallBack(vm_, previous, 1);
    EXPECT_EQ(QWOLE_InitContextKeyword(vm_, 0, nullptr, 0), E_FAIL);

    // The application object of the library is found there; a plain class and a missing name are not.
    const std::string library = HostLibrary();
    // The missing library comes first, so finding the application shows that a file that can't be
    // opened doesn't end the search. The last argument limits how many entries are tried: with 1,
    // the real library in second place isn't reached.
    const char* libraries[] = {"c:\\no\\such.qwl", library.c_str()};
    EXPECT_EQ(QWOLE_ObGlobalRefInLib(vm_, comptest::kFixtureApplication, libraries, 2), 1);
    EXPECT_EQ(QWOLE_ObGlobalRefInLib(vm_, "no_such_application", libraries, 2), 0);
    EXPECT_EQ(QWOLE_ObGlobalRefInLib(vm_, comptest::kFixtureApplication, libraries, 1), 0) << "only the missing one";

    // COM has to be initialized before the dictionary can be created. The end of the test runs in
    // reverse: the pointer is released, then QWROI_Term, then CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(QWROI_Init(), 0);
    CLSID dictionary;
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary), S_OK);
    IDispatch* pointer = nullptr;
    ASSERT_EQ(CoCreateInstance(dictionary, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&pointer)),
              S_OK);
    // Taken just before the wrapping, so the check is on the difference and doesn't depend on
    // objects that were already counted.
    const long active = QWROI_GetActiveObjectCount();
    OB_RTINST* made = reinterpret_cast<OB_RTINST*>(1);
    ASSERT_EQ(QWOLE_CreateHostObject(vm_, &made, pointer), 0);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(QWROI_GetActiveObjectCount(), active + 2) << "the client's count and one of its own";
    // made still holds the object of the successful call, so finding null afterwards shows that a
    // failed call clears its output.
    EXPECT_EQ(QWOLE_CreateHostObject(nullptr, &made, pointer), E_FAIL);
    EXPECT_EQ(made, nullptr);
    pointer->Release();
    QWROI_Term();
    CoUninitialize();
}

} // namespace

// The result-set interface of the bridge, as its consumers call it. Not in an unnamed namespace:
// there the compiler, seeing no class that implements it, may take every call for unreachable.
namespace adotest {
// Calls go through the virtual table of an object that qwcore.dll made, so the order and
// signatures of these methods are a binary contract: moving, adding or removing one sends calls to
// the wrong slot. As the tests use it, rows and columns count from 1.
struct ResultSet : public IUnknown {
    virtual HRESULT __stdcall GetRowCount(long* count) = 0;
    virtual HRESULT __stdcall GetColumnCount(long* count) = 0;
    // A caller passes null for each output it doesn't want. The tests here pass null for second
    // and third throughout.
    virtual HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type, long* width,
                                                long* third) = 0;
    virtual HRESULT __stdcall GetItemString(long row, long column, StringValue** value) = 0;
    virtual HRESULT __stdcall GetItemDateTime(long row, long column, DateTimeValue** value) = 0;
    virtual HRESULT __stdcall GetItemDate(long row, long column, DateTimeValue** value) = 0;
    virtual HRESULT __stdcall GetItemTime(long row, long column, DateTimeValue** value) = 0;
    // A double has no value that could mean null, so that comes back in is_null. The string getter
    // shows a null item as a null pointer with S_OK.
    virtual HRESULT __stdcall GetItemNumber(long row, long column, double* value, long* is_null) = 0;
    virtual HRESULT __stdcall GetItemDecimal(long row, long column, DecimalValue** value) = 0;
    virtual HRESULT __stdcall LoadFrom(IUnknown* source) = 0;
};

// A result set of the test's own: one row of a named string, a long and an unnamed date-time.
class Source final : public ResultSet {
public:
    // Answers itself for whatever interface is asked for and takes no reference. That works
    // because the counts below are constants, and because single inheritance puts the ResultSet at
    // the same address as the object.
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = this;
        return S_OK;
    }
    // The tests keep a Source on the stack, so references are not counted and Release never
    // deletes. The object has to outlive whatever was given its address.
    ULONG __stdcall AddRef() override { return 2; }
    ULONG __stdcall Release() override { return 1; }
    HRESULT __stdcall GetRowCount(long* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT __stdcall GetColumnCount(long* count) override
    {
        *count = 3;
        return S_OK;
    }
    // Each output used here may be null and is then skipped. Column 1 is named "label"; columns 2
    // and 3 get a null name, which makes the copy invent one.
    HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long*, long* type, long* width, long*) override
    {
        static const long types[] = {6, 2, 14};  // string, long, datetime
        if (name)
            *name = nullptr;
        if (name && column == 1)
            CreateString("label", name);
        // Columns count from 1 and the table from 0: column 3 reads types[2], which is 14. A
        // column outside 1 to 3 would read past the table, so callers must keep to GetColumnCount.
        if (type)
            *type = types[column - 1];
        if (width)
            *width = column == 1 ? 10 : 4;
        return S_OK;
    }
    // Row and column can be ignored, since the only row has a single string column. The number and
    // date-time getters rely on the same thing.
    HRESULT __stdcall GetItemString(long, long, StringValue** value) override { return CreateString("beta", value); }
    HRESULT __stdcall GetItemDateTime(long, long, DateTimeValue** value) override
    {
        PSH_TIME t = {};
        // The year counts from 1900 and the month from 0, so -1 and 11 stand for December 1899.
        t.year = -1;  // 1899-12-29 18:00
        t.month = 11;
        t.day = 29;
        t.hour = 18;
        return CreateDateTimeFromPSH_TIME(&t, value);
    }
    HRESULT __stdcall GetItemDate(long, long, DateTimeValue**) override { return E_INVALIDARG; }
    HRESULT __stdcall GetItemTime(long, long, DateTimeValue**) override { return E_INVALIDARG; }
    HRESULT __stdcall GetItemNumber(long, long, double* value, long* is_null) override
    {
        *value = 123;
        *is_null = 0;
        return S_OK;
    }
    HRESULT __stdcall GetItemDecimal(long, long, DecimalValue**) override { return E_INVALIDARG; }
    HRESULT __stdcall LoadFrom(IUnknown*) override { return E_NOTIMPL; }
};
} // namespace adotest

namespace {

using adotest::ResultSet;
// Has to be the id under which the bridge answers QueryInterface with the method table declared as
// ResultSet, because the result is cast to that type unchecked.
const IID kResultSet = {0xd8b27656, 0x393b, 0x11d2, {0x92, 0xd4, 0x08, 0x00, 0x09, 0xdc, 0x1c, 0x95}};

// Copies the text and leaves the reference with the caller, who still has to release s. A null or
// failing string becomes "<null>", so a comparison fails with a readable message instead of a
// crash.
std::string Text(StringValue* s)
{
    const char* t = nullptr;
    if (!s || FAILED(s->GetText(&t)) || !t)
        return "<null>";
    return t;
}

// The stand-in's data space and data factory registered as RDS.DataSpace while it lives.
class DataSpace {
public:
    // Writes the two links COM follows: from the name RDS.DataSpace to the class id, and from the
    // class id to the DLL that serves it.
    DataSpace()
    {
        char full[MAX_PATH];
        GetFullPathNameA("qwadorecordset.dll", MAX_PATH, full, nullptr);
        Set("RDS.DataSpace\\CLSID", kClass);
        Set(std::string("CLSID\\") + kClass + "\\InprocServer32", full);
    }
    ~DataSpace()
    {
        // RegDeleteKeyA refuses a key that still has subkeys, so the children go first. Both child
        // names are tried under both roots; the one that doesn't exist just fails, and that result
        // is ignored.
        for (const std::string& k : {std::string("RDS.DataSpace"), std::string("CLSID\\") + kClass}) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, (k + "\\InprocServer32").c_str());
            RegDeleteKeyA(HKEY_CLASSES_ROOT, (k + "\\CLSID").c_str());
            RegDeleteKeyA(HKEY_CLASSES_ROOT, k.c_str());
        }
    }

private:
    static constexpr char kClass[] = "{7A5E00F0-2222-4B4B-9000-000000000001}";
    static void Set(const std::string& path, const std::string& value)
    {
        HKEY key = nullptr;
        // Creates missing parent keys on the way and opens the key if it already exists.
        RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        // A null value name means the key's default value, which is where COM looks. The size
        // includes the terminating zero, as REG_SZ requires.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
};

// An ADO recordset (the stand-in's table, standins/adorecordset) read through the bridge an ADO
// result-set instance holds: counts, column descriptions, typed items, the checks of rows and
// types, the recordset handed back.
TEST_F(HostEntries, AdoRecordsetReadsAsAResultSet)
{
    HMODULE stand_in = LoadLibraryA("qwadorecordset.dll");
    ASSERT_NE(stand_in, nullptr);
    auto create = reinterpret_cast<QWS_CREATE_RECORDSET_FN>(
        reinterpret_cast<void*>(GetProcAddress(stand_in, "QWS_CreateRecordset")));
    IDispatch* recordset = nullptr;
    ASSERT_EQ(create(&recordset), S_OK);
    OB_RTINST* instance = QWADO_CreateResultSetFromDISPATCH(vm_, recordset);
    ASSERT_NE(instance, nullptr);
    // Field 1 of the instance holds the bridge's address as a plain number. Reading it takes no
    // reference, so set is usable only while the instance keeps that bridge, and must not be
    // released here.
    auto* set = reinterpret_cast<ResultSet*>(ob_get_field_data(vm_, instance, 1)->data);
    ASSERT_NE(set, nullptr);
    ResultSet* queried = nullptr;
    ASSERT_EQ(set->QueryInterface(kResultSet, reinterpret_cast<void**>(&queried)), S_OK);
    queried->Release();

    long rows = 0, columns = 0;
    set->GetRowCount(&rows);
    set->GetColumnCount(&columns);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 6);
    StringValue* name = nullptr;
    long type = -1, width = -1;
    ASSERT_EQ(set->GetColumnMetaData(1, &name, nullptr, &type, &width, nullptr), S_OK);
    EXPECT_EQ(Text(name), "name");
    EXPECT_EQ(type, 6) << "string";
    EXPECT_EQ(width, 20);
    name->Release();
    // The recordset has six columns, so 7 is the first number past the end.
    EXPECT_EQ(set->GetColumnMetaData(7, &name, nullptr, &type, &width, nullptr), E_INVALIDARG);

    StringValue* text = nullptr;
    ASSERT_EQ(set->GetItemString(1, 1, &text), S_OK);
    EXPECT_EQ(Text(text), "alpha");
    text->Release();
    EXPECT_EQ(set->GetItemString(2, 1, &text), S_OK);
    EXPECT_EQ(text, nullptr) << "a null item";
    EXPECT_EQ(set->GetItemString(3, 1, &text), E_INVALIDARG) << "no third row";
    // The two failures differ: E_INVALIDARG for a bad row or for a getter that doesn't fit the
    // column's type, E_FAIL for a column whose type can't be mapped at all.
    EXPECT_EQ(set->GetItemString(1, 2, &text), E_INVALIDARG) << "an integer field";
    EXPECT_EQ(set->GetItemString(1, 5, &text), E_FAIL) << "a GUID field has no language type";
    EXPECT_EQ(text, nullptr);

    const struct {
        long row, column;
        double value;
    } numbers[] = {{1, 2, 7}, {2, 2, -2}, {1, 3, -1}, {2, 3, 0}};
    for (const auto& n : numbers) {
        // The start values 99 and 9 match no expected result, so an output the bridge forgot to
        // write would show up.
        double value = 99;
        long is_null = 9;
        ASSERT_EQ(set->GetItemNumber(n.row, n.column, &value, &is_null), S_OK);
        EXPECT_EQ(value, n.value) << n.row << "," << n.column;
        EXPECT_EQ(is_null, 0);
    }

    DateTimeValue* stamp = nullptr;
    ASSERT_EQ(set->GetItemDateTime(1, 4, &stamp), S_OK);
    PSH_TIME when = {};
    stamp->GetRecord(&when);
    EXPECT_EQ(when.year, -1) << "1899";
    EXPECT_EQ(when.month, 11);
    EXPECT_EQ(when.day, 29);
    EXPECT_EQ(when.hour, 18);
    EXPECT_EQ(when.minute, 0);
    stamp->Release();
    EXPECT_EQ(set->GetItemDate(1, 4, &stamp), E_INVALIDARG) << "a time stamp is not a date";

    DecimalValue* price = nullptr;
    ASSERT_EQ(set->GetItemDecimal(1, 6, &price), S_OK);
    StringValue* price_text = nullptr;
    price->ToString(&price_text);
    // Only the first four characters are compared, so zeros after "12.5" don't matter.
    EXPECT_EQ(Text(price_text).substr(0, 4), "12.5");
    price_text->Release();
    price->Release();

    IDispatch* back = nullptr;
    // Answers the very pointer the bridge was made from, with a reference added for the caller;
    // hence the release of back.
    ASSERT_EQ(QWADO_GetRecordSetDispatch(vm_, instance, &back), S_OK);
    EXPECT_EQ(back, recordset);
    back->Release();
    // object_ is an instance of the fixture's own class. The call has to notice that and clear
    // back, which still holds the pointer just released.
    EXPECT_EQ(QWADO_GetRecordSetDispatch(vm_, object_, &back), E_FAIL) << "not a result set";
    EXPECT_EQ(back, nullptr);
    // Its destroy routine (the result-set class's) runs on the session's thread binding.
    void* previous = rt_get_current_this();
    rt_move_thread(vm_);
    ob_destroy_obinst(vm_, instance);
    rt_move_thread(previous);
    // After the instance is gone only the reference from create is left, so this release has to
    // reach 0. A higher number would mean the bridge had kept one.
    EXPECT_EQ(recordset->Release(), 0u) << "the bridge gave its reference back";
}

// A result set copied into a new recordset through the data space and its data factory (the
// stand-in's, registered here under RDS.DataSpace): an unnamed column is named "col3", and a
// date-time before 1899-12-30 becomes the OLE DATE -1.75.
TEST_F(HostEntries, ResultSetCopiedIntoANewRecordset)
{
    // Declared first, so it is destroyed last: the registry keys stay until every object of the
    // test is gone.
    DataSpace space;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));

    // Without a recordset the instance still gets a bridge in field 1, an empty one that LoadFrom
    // then fills.
    OB_RTINST* instance = QWADO_CreateResultSetFromDISPATCH(vm_, nullptr);
    ASSERT_NE(instance, nullptr);
    auto* target = reinterpret_cast<ResultSet*>(ob_get_field_data(vm_, instance, 1)->data);
    adotest::Source source;
    // Reads the counts, column descriptions and items from the Source. The copied values are then
    // checked through the bridge's own getters.
    ASSERT_EQ(target->LoadFrom(&source), S_OK);
    long rows = 0, columns = 0;
    target->GetRowCount(&rows);
    target->GetColumnCount(&columns);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 3);
    StringValue* name = nullptr;
    long type = 0;
    target->GetColumnMetaData(3, &name, nullptr, &type, nullptr, nullptr);
    EXPECT_EQ(Text(name), "col3");
    EXPECT_EQ(type, 14) << "adDBTimeStamp reads as datetime";
    name->Release();
    target->GetColumnMetaData(1, &name, nullptr, &type, nullptr, nullptr);
    EXPECT_EQ(Text(name), "label");
    name->Release();
    StringValue* text = nullptr;
    ASSERT_EQ(target->GetItemString(1, 1, &text), S_OK);
    EXPECT_EQ(Text(text), "beta");
    text->Release();
    double number = 0;
    long is_null = 1;
    ASSERT_EQ(target->GetItemNumber(1, 2, &number, &is_null), S_OK);
    EXPECT_EQ(number, 123);
    IDispatch* recordset = nullptr;
    ASSERT_EQ(QWADO_GetRecordSetDispatch(vm_, instance, &recordset), S_OK);
    // The stored value itself: the field's Value of the first row, third column.
    LPOLESTR fields_name[] = {const_cast<LPOLESTR>(L"Fields")};
    // The bridge would convert the value back into a PSH_TIME, so the test goes round it, late
    // bound, along Fields, Item(2) and Value.
    DISPID id = 0;
    ASSERT_EQ(recordset->GetIDsOfNames(IID_NULL, fields_name, 1, 0, &id), S_OK);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT fields;
    VariantInit(&fields);
    ASSERT_EQ(recordset->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &fields, nullptr, nullptr), S_OK);
    LPOLESTR item_name[] = {const_cast<LPOLESTR>(L"Item")};
    fields.pdispVal->GetIDsOfNames(IID_NULL, item_name, 1, 0, &id);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    // Fields count from 0 here, unlike the columns of ResultSet: index 2 is column 3.
    index.lVal = 2;
    DISPPARAMS one = {&index, nullptr, 1, 0};
    VARIANT field;
    VariantInit(&field);
    ASSERT_EQ(fields.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &field, nullptr, nullptr), S_OK);
    LPOLESTR value_name[] = {const_cast<LPOLESTR>(L"Value")};
    field.pdispVal->GetIDsOfNames(IID_NULL, value_name, 1, 0, &id);
    VARIANT stored;
    VariantInit(&stored);
    ASSERT_EQ(field.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &stored, nullptr, nullptr), S_OK);
    EXPECT_EQ(stored.vt, VT_R8);
    // Day 0 of an OLE date is 1899-12-30, so 1899-12-29 has the whole part -1. The fraction is the
    // time of day and counts forward even before day 0: 18/24 is 0.75, written behind the sign as
    // -1.75. Simply adding would give -1 + 0.75 = -0.25, which reads as 06:00 on day 0.
    EXPECT_DOUBLE_EQ(stored.dblVal, -1.75);
    VariantClear(&field);
    VariantClear(&fields);
    recordset->Release();

    void* previous = rt_get_current_this();
    rt_move_thread(vm_);
    // The instance still holds a COM object through its bridge, so it has to be destroyed before
    // CoUninitialize.
    ob_destroy_obinst(vm_, instance);
    rt_move_thread(previous);
    CoUninitialize();
}

// ---- the built-ins of the ADO result-set class and of the automation object, called through
// qwcore.dll as the interpreter calls them: the object made current, the argument list set.

using Builtin = long(QWAPI*)(obthis*, unsigned long);

// Two levels of outcome: answer tells whether the call ran at all, node what the built-in
// returned. A call can run and still return -1.
struct Called {
    long answer;       // 1 ran, 0 failed the call
    OT_DATA_NODE node; // the return slot
};
// Takes args by value because the session is given a bare pointer to the nodes; this copy keeps
// them in place until the built-in has returned.
Called CallOn(obthis* s, OB_RTINST* object, Builtin builtin, std::vector<OT_DATA_NODE> args)
{
    const unsigned long count = static_cast<unsigned long>(args.size());
    // Added after count is taken, so the built-in isn't told about it. It also gives an empty
    // argument list a valid address.
    args.push_back({0, OT_FLAG_NULL, OT_TYPE_VOID});
    void* previous = rt_get_current_this();
    // The thread is bound to the session before its current object and argument list are touched.
    // The old binding comes back only after the return slot has been copied out.
    rt_move_thread(s);
    ob_set_curr_rtinst_and_return(s, object);
    ot_set_arglist(s, args.data(), nullptr);
    Called c{builtin(s, count), {}};
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group;
    c.node = ot_take_return_val(s, &group)->node;
    rt_move_thread(previous);
    return c;
}
OT_DATA_NODE ObjectNode(OB_RTINST* o) { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, OT_TYPE_ANY}; }
// An integer sits in the low 16 bits. The cast to short restores its sign: 0xFFFF becomes -1.
short IntOf(const Called& c) { return static_cast<short>(c.node.data & 0xFFFF); }
// COM has no call that reads a reference count, so one reference is added and the number Release
// answers is used. This needs an object that answers its real count.
ULONG Count(IUnknown* u)
{
    u->AddRef();
    return u->Release();
}
// A late-bound property get of an object, with no arguments.
VARIANT Get(IDispatch* d, const wchar_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    VARIANT out;
    VariantInit(&out);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // An unknown name leaves out as VT_EMPTY, so the vt tells the caller whether there is a value.
    // A returned object or string belongs to the caller, who has to clear it.
    if (SUCCEEDED(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id)))
        d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
    return out;
}

// SetRecordSet puts a bridge over the oleObject's recordset into the instance (1); an object
// without a recordset answers -1 and a null one ends the call (0). SetResultSet copies a result
// set into a new recordset (1), or answers -1 when a column has no type to copy (the stand-in's
// GUID column). GetRecordSet hands the bridge's recordset to an oleObject (1). Destroy_Object
// gives the bridge's references back.
TEST_F(HostEntries, TheAdoBuiltInsMoveARecordsetIntoAResultSetAndBack)
{
    DataSpace space;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(QWROI_Init(), 0);
    HMODULE stand_in = LoadLibraryA("qwadorecordset.dll");
    ASSERT_NE(stand_in, nullptr);
    auto create = reinterpret_cast<QWS_CREATE_RECORDSET_FN>(
        reinterpret_cast<void*>(GetProcAddress(stand_in, "QWS_CreateRecordset")));
    IDispatch* recordset = nullptr;
    ASSERT_EQ(create(&recordset), S_OK);
    OB_RTINST* holder = nullptr;
    ASSERT_EQ(QWOLE_CreateHostObject(vm_, &holder, recordset), 0);
    // Taken after the oleObject has its references, so later checks see only what the bridges add
    // and give back.
    const ULONG held = Count(recordset);

    OB_RTINST* from = nullptr;  // a bridge over the stand-in's recordset
    ASSERT_GE(ob_instantiate_system_object(vm_, 16627, &from), 0);
    Called c = CallOn(vm_, from, QWADO_SetRecordSet, {ObjectNode(holder)});
    EXPECT_EQ(c.answer, 1);
    EXPECT_EQ(IntOf(c), 1);
    auto* bridge = reinterpret_cast<ResultSet*>(ob_get_field_data(vm_, from, 1)->data);
    ASSERT_NE(bridge, nullptr);
    long rows = 0;
    bridge->GetRowCount(&rows);
    EXPECT_EQ(rows, 2);
    StringValue* text = nullptr;
    ASSERT_EQ(bridge->GetItemString(1, 1, &text), S_OK);
    EXPECT_EQ(Text(text), "alpha");
    text->Release();
    EXPECT_EQ(Count(recordset), held + 1) << "the bridge holds the recordset";
    // A null argument fails the call itself, and the bridge set before has to stay in field 1.
    EXPECT_EQ(CallOn(vm_, from, QWADO_SetRecordSet, {{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_ANY}}).answer, 0);
    EXPECT_EQ(ob_get_field_data(vm_, from, 1)->data, reinterpret_cast<unsigned long>(bridge)) << "kept";

    CLSID dictionary;
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary), S_OK);
    IDispatch* words = nullptr;
    ASSERT_EQ(CoCreateInstance(dictionary, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&words)),
              S_OK);
    OB_RTINST* not_a_recordset = nullptr;
    ASSERT_EQ(QWOLE_CreateHostObject(vm_, &not_a_recordset, words), 0);
    // The dictionary is a valid object but no recordset, so this call runs (answer 1) and the
    // refusal is in the returned value.
    c = CallOn(vm_, from, QWADO_SetRecordSet, {ObjectNode(not_a_recordset)});
    EXPECT_EQ(c.answer, 1);
    EXPECT_EQ(IntOf(c), -1);

    // The test's own result set (a named string, a long, an unnamed date-time) into a new recordset.
    OB_RTINST* source = nullptr;
    ASSERT_GE(ob_instantiate_system_object(vm_, 16627, &source), 0);
    adotest::Source rows_of_source;
    // Put in by hand as a bare address, with no reference taken. The cast to ResultSet comes
    // first, so the number stored is the address of the interface.
    ob_get_field_data(vm_, source, 1)->data = reinterpret_cast<unsigned long>(static_cast<ResultSet*>(&rows_of_source));
    OB_RTINST* copy = nullptr;
    ASSERT_GE(ob_instantiate_system_object(vm_, 16627, &copy), 0);
    c = CallOn(vm_, copy, QWADO_SetResultSet, {ObjectNode(source)});
    EXPECT_EQ(c.answer, 1);
    EXPECT_EQ(IntOf(c), 1);
    auto* copied = reinterpret_cast<ResultSet*>(ob_get_field_data(vm_, copy, 1)->data);
    ASSERT_NE(copied, nullptr);
    copied->GetRowCount(&rows);
    EXPECT_EQ(rows, 1);
    ASSERT_EQ(copied->GetItemString(1, 1, &text), S_OK);
    EXPECT_EQ(Text(text), "beta");
    text->Release();
    c = CallOn(vm_, copy, QWADO_SetResultSet, {ObjectNode(from)});
    EXPECT_EQ(IntOf(c), -1) << "a GUID column has no type to copy";
    EXPECT_EQ(ob_get_field_data(vm_, copy, 1)->data, reinterpret_cast<unsigned long>(copied)) << "kept";

    // Each bridge's recordset handed to the dictionary's oleObject, which then reads it: the
    // stand-in's two rows, the copy's one.
    OT_DATA_NODE target = ObjectNode(not_a_recordset);
    // The argument goes by reference: the node passed holds the address of a pack built on target,
    // and target has to live as long as the pack.
    OT_REFPAK* pack = ot_build_simple_refpak(vm_, &target, 0xFFFF);
    const OT_DATA_NODE by_ref = {reinterpret_cast<unsigned long>(pack),
                                 static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF), OT_TYPE_ANY};
    // The built-in writes the native pointer here through pointer_pack, which is why the lambda
    // can read pointer.data after the call.
    OT_DATA_NODE pointer = {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG};
    OT_REFPAK* pointer_pack = ot_build_simple_refpak(vm_, &pointer, 0xFFFF);
    const OT_DATA_NODE pointer_ref = {reinterpret_cast<unsigned long>(pointer_pack),
                                      static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_PASS_BYREF), OT_TYPE_ULONG};
    // Answers -1 when no dispatch pointer was had and -2 when RecordCount isn't a long, so a
    // failure can't pass for a count. The native pointer is released only after its last use, and
    // now is a reference of its own.
    const auto records_held = [&] {
        long records = -1;
        EXPECT_EQ(IntOf(CallOn(vm_, not_a_recordset, QWROI_DispatchersysGetNativePointer, {pointer_ref})), 0);
        IDispatch* now = nullptr;
        if (pointer.data &&
            SUCCEEDED(reinterpret_cast<IUnknown*>(pointer.data)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&now)))) {
            VARIANT count = Get(now, L"RecordCount");
            records = count.vt == VT_I4 ? count.lVal : -2;
            now->Release();
        }
        EXPECT_EQ(IntOf(CallOn(vm_, not_a_recordset, QWROI_DispatchersysReleaseNativePointer, {pointer_ref})), 0);
        return records;
    };
    for (const auto& [bridge_of, records] : {std::pair{from, 2L}, std::pair{copy, 1L}}) {
        c = CallOn(vm_, bridge_of, QWADO_GetRecordSet, {by_ref});
        EXPECT_EQ(c.answer, 1);
        EXPECT_EQ(IntOf(c), 1);
        EXPECT_EQ(records_held(), records);
    }
    ot_free_refpak(vm_, pointer_pack);
    ot_free_refpak(vm_, pack);
    EXPECT_EQ(CallOn(vm_, copy, QWADO_GetRecordSet, {{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_ANY}}).answer, 0);

    // Destroy_Object gives the bridge back, and with it the recordset's reference.
    EXPECT_EQ(CallOn(vm_, from, QWADO_Destroy_Object, {}).answer, 1);
    EXPECT_EQ(Count(recordset), held);
    ob_get_field_data(vm_, source, 1)->data = 0;  // the test's own, not the instance's
    void* previous = rt_get_current_this();
    rt_move_thread(vm_);
    // The recordset's last outside references go with holder, so the release below can reach 0.
    for (OB_RTINST* o : {from, source, copy, holder, not_a_recordset})
        ob_destroy_obinst(vm_, o);
    rt_move_thread(previous);
    EXPECT_EQ(recordset->Release(), 0u);
    words->Release();
    QWROI_Term();
    CoUninitialize();
}

// The indexed property built-ins on Wine's dictionary, whose Item property is indexed by its key:
// Set_Property_Item(name, count, subscripts, value) stores under the key, as the dictionary
// itself answers; Get_Property_Item(name, count, subscripts) reads what the dictionary holds;
// a count above the subscripts given fails the call and touches nothing.
TEST_F(HostEntries, IndexedPropertiesReadAndWriteThroughTheirSubscripts)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(QWROI_Init(), 0);
    CLSID dictionary;
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary), S_OK);
    IDispatch* words = nullptr;
    ASSERT_EQ(CoCreateInstance(dictionary, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&words)),
              S_OK);
    OB_RTINST* ole = nullptr;
    ASSERT_EQ(QWOLE_CreateHostObject(vm_, &ole, words), 0);
    // The type goes into the upper 16 bits and the group into the lower 16.
    constexpr unsigned long kLongs = (static_cast<unsigned long>(OT_TYPE_LONG) << 16) | OB_NO_GROUP;
    const OB_ARRAY_BOUND bound[] = {{1, 1}};
    OB_NARRAY* keys = ot_array_create_bounded(vm_, 1, kLongs, OT_FLAGS_INLINE32, 1, bound);
    ASSERT_NE(keys, nullptr);
    // Passes the array by address, so one node serves all calls: key() rewrites the element and
    // the next call sees the new subscript.
    const OT_DATA_NODE subscripts = {reinterpret_cast<unsigned long>(keys), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    auto name = [&](const char* text) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(ob_dup_string(vm_, text)), OT_FLAGS_APART, OT_TYPE_STRING};
    };
    auto count = [](unsigned long n) { return OT_DATA_NODE{n, OT_FLAGS_INLINE32, OT_TYPE_ULONG}; };
    // The element is reached by its offset from 0, whatever subscript the bound gives it.
    auto key = [&](long k) { *ot_array_index(vm_, keys, 0) = {static_cast<unsigned long>(k), OT_FLAGS_INLINE32, OT_TYPE_LONG}; };
    // Asks the dictionary directly, so a write is checked without relying on the Get built-in. Use
    // it only for keys that exist: reading a missing key's Item adds that key to a dictionary and
    // would spoil the final count.
    auto item = [&](long k) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = k;
        LPOLESTR names[] = {const_cast<LPOLESTR>(L"Item")};
        DISPID id = 0;
        words->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        DISPPARAMS one = {&index, nullptr, 1, 0};
        VARIANT out;
        VariantInit(&out);
        words->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &out, nullptr, nullptr);
        char ansi[64] = {};
        if (out.vt == VT_BSTR)
            WideCharToMultiByte(CP_ACP, 0, out.bstrVal, -1, ansi, sizeof ansi, nullptr, nullptr);
        // A value that isn't a string shows its type instead, such as "<vt 0>" for an empty one.
        std::string text = out.vt == VT_BSTR ? ansi : "<vt " + std::to_string(out.vt) + ">";
        VariantClear(&out);
        return text;
    };

    key(7);
    Called c = CallOn(vm_, ole, QWROI_Set_Property_Item, {name("Item"), count(1), subscripts, name("seven")});
    EXPECT_EQ(c.answer, 1);
    EXPECT_EQ(item(7), "seven");

    // A second entry is written before key 7 is read back, so the get can succeed only by using
    // its subscript and not by answering the last value stored.
    key(3);
    CallOn(vm_, ole, QWROI_Set_Property_Item, {name("Item"), count(1), subscripts, name("three")});
    key(7);
    c = CallOn(vm_, ole, QWROI_Get_Property_Item, {name("Item"), count(1), subscripts});
    EXPECT_EQ(c.answer, 1);
    // Null flag and type are asserted before the data is read as a string pointer.
    ASSERT_FALSE(c.node.flags & OT_FLAG_NULL);
    ASSERT_EQ(c.node.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&c.node)), "seven");

    // The array holds one subscript and the count claims two. Key 9 must not be stored, which the
    // dictionary's own Count shows.
    key(9);
    EXPECT_EQ(CallOn(vm_, ole, QWROI_Set_Property_Item, {name("Item"), count(2), subscripts, name("nine")}).answer, 0);
    EXPECT_EQ(CallOn(vm_, ole, QWROI_Get_Property_Item, {name("Item"), count(2), subscripts}).answer, 0);
    VARIANT held = Get(words, L"Count");
    EXPECT_EQ(held.lVal, 2) << "only the keys 7 and 3";

    void* previous = rt_get_current_this();
    rt_move_thread(vm_);
    // The oleObject goes while the runtime and COM are still up; the test's own reference in words
    // is separate and released after it.
    ob_destroy_obinst(vm_, ole);
    rt_move_thread(previous);
    words->Release();
    QWROI_Term();
    CoUninitialize();
}

} // namespace
