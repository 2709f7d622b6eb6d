// Registry utilities over a test context: the classes below "CLSID" of a static registry with
// their names and icons, the image service's cache and its system images, class keys and entry
// addresses of loaded servers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "sessions/sessions.h"
#include "sessions/services/registry_utilities.h"

namespace {

template <typename Interface>
class Counted : public Interface {
public:
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != id_) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG __stdcall Release() override { return static_cast<ULONG>(--refs); }
    long refs = 1;

protected:
    explicit Counted(const GUID& id) : id_(id) {}

private:
    GUID id_;
};

class ImageList final : public Counted<QwImageList> {
public:
    ImageList() : Counted(SID_QwImageList) {}
    HRESULT __stdcall Reserved3() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved4() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved5() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved6() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved7() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved8() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved9() override { return E_NOTIMPL; }
    HRESULT __stdcall Reserved10() override { return E_NOTIMPL; }
    HRESULT __stdcall AddIcons(HICON large, HICON, long* index) override
    {
        if (!large || fail)
            return E_FAIL;
        *index = 100 + adds++;
        return S_OK;
    }
    int adds = 0;
    bool fail = false;
};

class SystemImages final : public Counted<QwSystemImages> {
public:
    SystemImages() : Counted(SID_QwSystemImages) {}
    HRESULT __stdcall GetImageIndex(long icon, long* index) override
    {
        ++asks;
        *index = 500 + icon;
        return S_OK;
    }
    int asks = 0;
};

StringValue* text(const char* t)
{
    StringValue* v = nullptr;
    CreateString(t, &v);
    return v;
}

std::string text_of(StringValue* v)
{
    const char* t = nullptr;
    return v && SUCCEEDED(v->GetText(&t)) && t ? t : "";
}

GUID id_of(const char* t)
{
    GUID id = {};
    StringValue* v = text(t);
    EXPECT_EQ(QW_GUIDFromString(v, &id), S_OK) << t;
    v->Release();
    return id;
}

constexpr char kFirst[] = "{11111111-2222-3333-4444-555555555555}";
constexpr char kSecond[] = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
constexpr char kThird[] = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

class RegistryUtilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH];
        GetSystemDirectoryA(folder, MAX_PATH);
        shell_icon_ = std::string(folder) + "\\shell32.dll,3";
        rows_ = {
            {QWREG_ROW_KEY, "", nullptr, nullptr, nullptr},
            {QWREG_ROW_KEY, "CLSID", nullptr, nullptr, nullptr},
            {QWREG_ROW_KEY, kFirst, nullptr, nullptr, nullptr},
            {QWREG_ROW_VALUE, "", "First class", nullptr, nullptr},
            {QWREG_ROW_VALUE, "DefaultIcon", shell_icon_.c_str(), nullptr, nullptr},
            {QWREG_ROW_VALUE, "InProcServer32", "kernel32.dll", nullptr, nullptr},
            {QWREG_ROW_VALUE, "Entry", "GetTickCount", nullptr, nullptr},
            {QWREG_ROW_VALUE, "Missing", "no_such_entry", nullptr, nullptr},
            {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
            {QWREG_ROW_KEY, kSecond, nullptr, nullptr, nullptr},
            {QWREG_ROW_VALUE, "DefaultIcon", "noindex.dll", nullptr, nullptr},
            {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
            {QWREG_ROW_KEY, kThird, nullptr, nullptr, nullptr},
            {QWREG_ROW_VALUE, "", "Third", nullptr, nullptr},
            {QWREG_ROW_VALUE, "DefaultIcon", "system,7", nullptr, nullptr},
            {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
            {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
            {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
            {QWREG_ROW_END_TABLE, nullptr, nullptr, nullptr, nullptr},
        };
        ASSERT_EQ(QW_CreateStaticRegistry(rows_.data(), &registry_), S_OK);
        void* made = nullptr;
        ASSERT_EQ(QW_CreateContext(&made), S_OK);
        context_ = static_cast<QwServiceContext*>(made);
        context_->SetService(SID_QwRegistry, registry_);
        context_->SetService(SID_QwImageList, &images_);
        context_->SetService(SID_QwSystemImages, &system_);
        ASSERT_EQ(QW_CreateRegistryImageService(context_, &image_service_), S_OK);
        context_->SetService(SID_QwRegistryImageService, image_service_);
        ASSERT_EQ(QW_CreateRegistryUtilities(context_, &utilities_), S_OK);
    }
    void TearDown() override
    {
        if (utilities_) {
            EXPECT_EQ(utilities_->Release(), 0u);
        }
        context_->Clear();
        context_->Release();
        if (image_service_) {
            EXPECT_EQ(image_service_->Release(), 0u);
        }
        registry_->Release();
        EXPECT_EQ(images_.refs, 1);
        EXPECT_EQ(system_.refs, 1);
    }

    std::string shell_icon_;
    std::vector<QWREG_STATIC_ROW> rows_;
    QwRegistry* registry_ = nullptr;
    QwServiceContext* context_ = nullptr;
    ImageList images_;
    SystemImages system_;
    QwRegistryImageService* image_service_ = nullptr;
    QwRegistryUtilities* utilities_ = nullptr;
};

TEST_F(RegistryUtilities, ListClassesWithNamesAndIcons)
{
    ValueEnumerator* records = nullptr;
    ASSERT_EQ(utilities_->ListClasses(0, &records), S_OK);
    struct Row {
        std::string id, name;
        long image;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> got;
    IUnknown* item = nullptr;
    while (records->Next(1, &item, nullptr) == S_OK) {
        QwClassRecord* record = nullptr;
        ASSERT_EQ(item->QueryInterface(IID_QwClassRecord, reinterpret_cast<void**>(&record)), S_OK);
        GUID id;
        StringValue* name = nullptr;
        long image = -1;
        record->Get(&id, &name, &image);
        StringValue* id_text = nullptr;
        QW_StringFromGUID(&id, &id_text);
        got.push_back({text_of(id_text), text_of(name), image});
        id_text->Release();
        name->Release();
        record->Release();
        item->Release();
    }
    records->Release();
    const std::vector<Row> want = {{kFirst, "First class", 100}, {kSecond, "", 0}, {kThird, "Third", 507}};
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].image, want[i].image) << got[i].id;
    }
    EXPECT_EQ(images_.adds, 1);
    EXPECT_EQ(system_.asks, 1);
}

TEST_F(RegistryUtilities, TheSameIconIsExtractedOnce)
{
    StringValue* module = text(shell_icon_.substr(0, shell_icon_.size() - 2).c_str());
    long a = -1, b = -1, c = -1;
    EXPECT_EQ(image_service_->GetImageIndex(module, 3, &a), S_OK);
    EXPECT_EQ(image_service_->GetImageIndex(module, 3, &b), S_OK);
    EXPECT_EQ(image_service_->GetImageIndex(module, 4, &c), S_OK);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 100);
    EXPECT_EQ(c, 101);
    EXPECT_EQ(images_.adds, 2);
    // An image list that refuses the icons: E_FAIL, and nothing is kept for the next time.
    images_.fail = true;
    EXPECT_EQ(image_service_->GetImageIndex(module, 5, &a), E_FAIL);
    images_.fail = false;
    EXPECT_EQ(image_service_->GetImageIndex(module, 5, &a), S_OK);
    EXPECT_EQ(a, 102);
    module->Release();
}

TEST_F(RegistryUtilities, ClassKeysAndEntryAddresses)
{
    const GUID first = id_of(kFirst);
    StringValue* entry = text("Entry");
    void* address = nullptr;
    // The server is loaded, and its entry is found without loading anything.
    EXPECT_EQ(utilities_->GetClassEntryAddress(&first, entry, &address), S_OK);
    EXPECT_EQ(address, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount")));
    StringValue* missing = text("Missing");
    EXPECT_EQ(utilities_->GetClassEntryAddress(&first, missing, &address), E_FAIL);
    EXPECT_EQ(address, nullptr);
    const GUID unknown = id_of("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(utilities_->GetClassEntryAddress(&unknown, entry, &address), QWREG_E_NOTFOUND);
    // A string of a class key, and the five-argument operation.
    StringValue* classes = text("CLSID");
    StringValue* key = text(kThird);
    StringValue* unnamed = text("");
    StringValue* value = nullptr;
    EXPECT_EQ(utilities_->GetString(classes, key, unnamed, &value), S_OK);
    EXPECT_EQ(text_of(value), "Third");
    value->Release();
    EXPECT_EQ(utilities_->Reserved9(1, 2, 3, 4, 5), S_OK);
    for (StringValue* v : {entry, missing, classes, key, unnamed})
        v->Release();
}

}  // namespace
