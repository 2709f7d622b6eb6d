// The XML service provider without its companion library (a runtime folder that lacks it) and with
// the tests' fixture of it: what each operation forwards, the object factory the library is given,
// and the library freed only when it agrees; the Java entry without its library.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/companions.h"
#include "sessions/sessions.h"

namespace {

using Factory = void*(__stdcall*)();

TEST(XmlProvider, WithoutTheLibraryEveryOperationAnswersZero)
{
    // The program's folder holds the shipped libraries: a folder without them stands for a runtime.
    qw::foundation::set_companion_folder("C:\\without_the_companions");
    ASSERT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr);
    QwXMLServiceProvider* p = nullptr;
    ASSERT_EQ(QW_CreateXMLServiceProvider(&p), 0);
    ASSERT_NE(p, nullptr);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(p->CreateXMLDOMDocument(&out), 0);
    EXPECT_EQ(out, reinterpret_cast<void*>(1));
    EXPECT_EQ(p->ConvertNodeToText(nullptr, &out), 0);
    EXPECT_EQ(p->StringToFileEncoded(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(p->GetLocale(nullptr, nullptr), 0);
    IUnknown* same = nullptr;
    EXPECT_EQ(p->QueryInterface(IID_QwXMLServiceProvider, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, p);
    same->Release();
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(QW_CreateJavaVM(nullptr, nullptr), E_FAIL);
    qw::foundation::set_companion_folder(nullptr);
}

class WithLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wrapper's stand-in lies in a folder of its own, which stands for the runtime's.
        char folder[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("xmlfixture", MAX_PATH, folder, nullptr), 0u);
        qw::foundation::set_companion_folder(folder);
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("QW_XML_FIXTURE_BUSY", nullptr);
        for (const char* library : {"qwxerces90.dll", "qwjvm90.dll"})
            while (HMODULE m = GetModuleHandleA(library))
                FreeLibrary(m);
        qw::foundation::set_companion_folder(nullptr);
    }
    static QwXMLServiceProvider* make()
    {
        QwXMLServiceProvider* p = nullptr;
        EXPECT_EQ(QW_CreateXMLServiceProvider(&p), 0);
        return p;
    }
};

// The Java entry loads its library and answers what the library's entry answers for the two
// arguments it was given.
TEST_F(WithLibrary, TheJavaEntryForwardsBothArguments)
{
    ASSERT_EQ(GetModuleHandleA("qwjvm90.dll"), nullptr);
    EXPECT_EQ(QW_CreateJavaVM(reinterpret_cast<void*>(0x7000), reinterpret_cast<void*>(0x0123)), 0x6EDD);
    EXPECT_NE(GetModuleHandleA("qwjvm90.dll"), nullptr) << "loaded, and used again while it is";
    EXPECT_EQ(QW_CreateJavaVM(reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x30)), -0x20);
}

TEST_F(WithLibrary, OperationsForwardTheirArguments)
{
    QwXMLServiceProvider* p = make();
    HMODULE library = GetModuleHandleA("qwxerces90.dll");
    ASSERT_NE(library, nullptr);
    // The library got an object factory of the runtime's value objects.
    auto* factory = static_cast<IUnknown*>(reinterpret_cast<Factory>(reinterpret_cast<void*>(GetProcAddress(library, "fixture_factory")))());
    ASSERT_NE(factory, nullptr);
    IUnknown* face = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_QwObjectFactory, reinterpret_cast<void**>(&face)), S_OK);
    if (face)
        face->Release();
    void* out = nullptr;
    EXPECT_EQ(p->CreateXMLDOMDocument(&out), 11);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(p->ConvertNodeToText(reinterpret_cast<void*>(5), &out), 105);
    EXPECT_EQ(out, reinterpret_cast<void*>(5));
    EXPECT_EQ(p->StringToFileEncoded(reinterpret_cast<void*>(1), reinterpret_cast<void*>(2), reinterpret_cast<void*>(3)),
              6);
    EXPECT_EQ(p->GetLocale(reinterpret_cast<void*>(6), reinterpret_cast<void*>(7)), 42);
    EXPECT_EQ(p->ConvertNodeToDocument(nullptr, &out), 0);  // an entry the library lacks
    p->Release();
}

TEST_F(WithLibrary, TheLibraryGoesOnlyWhenItAgrees)
{
    QwXMLServiceProvider* a = make();
    QwXMLServiceProvider* b = make();  // binds the library a second time
    a->Release();
    EXPECT_NE(GetModuleHandleA("qwxerces90.dll"), nullptr);
    b->Release();
    EXPECT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr);

    SetEnvironmentVariableA("QW_XML_FIXTURE_BUSY", "1");
    make()->Release();
    EXPECT_NE(GetModuleHandleA("qwxerces90.dll"), nullptr);
}

}  // namespace
