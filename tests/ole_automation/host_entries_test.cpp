// The entries for programs that embed a runtime, on a runtime of qwcore.dll made through the
// component value API over the component tests' class library: a script function called with a
// SAFEARRAY of arguments that come back written, the secure mode, the host error hook, an outside
// IDispatch wrapped in an oleObject.
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>

#include <string>

#include "foundation/foundation.h"
#include "ole/ole.h"
#include "sessions/component/component.h"
#include "tests/component/fixture_library.h"

namespace {

std::string HostLibrary()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qwolehost_" + std::to_string(GetCurrentProcessId()) + ".qwl";
}

int g_boxes = 0;
int QWAPI CountBox(const char*, const char*, unsigned int)
{
    ++g_boxes;
    return IDOK;
}

// A machine-code session over the library (as the component tests make theirs), an instance of
// "comp" in it; message boxes are counted, never shown.
class HostEntries : public ::testing::Test {
protected:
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
        QWIInstanceRuntime* face = nullptr;
        ASSERT_EQ(instance_->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(&face)), QWRESULT_OK);
        face->GetInstance(&object_);
        face->Release();
        list->Release();
        application->Release();
        class_name->Release();
        ASSERT_NE(object_, nullptr);
    }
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
    obthis* vm_ = nullptr;
    OB_RTINST* object_ = nullptr;
};

// of_setref stores into its by-reference argument; of_long answers its argument plus 1 and its
// by-value argument comes back unchanged; a count of 0 ignores the arguments.
TEST_F(HostEntries, InvokeFunctionWritesArgumentsBack)
{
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
    SafeArrayPutElement(args.parray, &index, &element);

    BSTR setref = SysAllocString(L"of_setref");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, setref, 1, &args, &result), 0);
    VARIANT back;
    VariantInit(&back);
    SafeArrayGetElement(args.parray, &index, &back);
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(back.lVal, comptest::kStoredByReference);
    SysFreeString(setref);

    BSTR of_long = SysAllocString(L"of_long");
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, of_long, 1, &args, &result), 0);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, comptest::kStoredByReference + 1);
    VARIANT not_an_array;
    VariantInit(&not_an_array);
    not_an_array.vt = VT_I4;
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, of_long, 1, &not_an_array, &result), DISP_E_EXCEPTION);
    BSTR start = SysAllocString(L"of_get_twice");
    EXPECT_EQ(QWOLE_InvokeQWFunction(vm_, object_, 0, 0, start, 0, &not_an_array, &result), 0)
        << "no arguments: the VARIANT is not looked at";
    SysFreeString(start);
    SysFreeString(of_long);
    SafeArrayDestroy(args.parray);
}

TEST_F(HostEntries, SecureModeErrorHookAndHostObject)
{
    EXPECT_EQ(QWOLE_SetSecureMode(vm_, 1), -97);
    EXPECT_EQ(QWOLE_SetSecureMode(vm_, 0), 0);
    EXPECT_EQ(QWOLE_SetSecureMode(nullptr, 1), 0);
    void* previous = QWOLE_AccessErrCallBack(vm_, nullptr, 0);
    int marker = 0;
    EXPECT_EQ(QWOLE_AccessErrCallBack(vm_, &marker, 1), nullptr);
    EXPECT_EQ(QWOLE_AccessErrCallBack(vm_, nullptr, 0), &marker);
    QWOLE_AccessErrCallBack(vm_, previous, 1);
    EXPECT_EQ(QWOLE_InitContextKeyword(vm_, 0, nullptr, 0), E_FAIL);

    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(QWROI_Init(), 0);
    CLSID dictionary;
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary), S_OK);
    IDispatch* pointer = nullptr;
    ASSERT_EQ(CoCreateInstance(dictionary, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&pointer)),
              S_OK);
    const long active = QWROI_GetActiveObjectCount();
    OB_RTINST* made = reinterpret_cast<OB_RTINST*>(1);
    ASSERT_EQ(QWOLE_CreateHostObject(vm_, &made, pointer), 0);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(QWROI_GetActiveObjectCount(), active + 2) << "the client's count and one of its own";
    EXPECT_EQ(QWOLE_CreateHostObject(nullptr, &made, pointer), E_FAIL);
    EXPECT_EQ(made, nullptr);
    pointer->Release();
    QWROI_Term();
    CoUninitialize();
}

} // namespace
