// The service objects: contexts with their parents, the Windows registry object (keys, trees,
// integers as texts, mapped errors), the overlay of two registries, the static registry with its
// folder expansion, property sets with notes, and the object factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sessions/sessions.h"

namespace {

constexpr GUID kServiceA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kServiceB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

// A string value object that releases itself.
struct Text {
    explicit Text(const char* text) { CreateString(text, &value); }
    ~Text()
    {
        if (value)
            value->Release();
    }
    operator StringValue*() const { return value; }
    StringValue* value = nullptr;
};

std::string text_of(StringValue* value)
{
    const char* t = nullptr;
    if (!value || FAILED(value->GetText(&t)))
        return "<none>";
    std::string out = t;
    value->Release();
    return out;
}

// A counted object that records the context's Clear.
struct Attached final : QwContextAttachment {
    HRESULT __stdcall QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG __stdcall AddRef() override { return ++refs; }
    ULONG __stdcall Release() override { return --refs; }
    HRESULT __stdcall ContextCleared() override
    {
        ++cleared;
        return S_OK;
    }
    ULONG refs = 1;
    int cleared = 0;
};

TEST(ServiceObjects, NestedContextsFallBackToTheirParents)
{
    QwServiceContext* parent = nullptr;
    ASSERT_EQ(QW_CreateContext(reinterpret_cast<void**>(&parent)), S_OK);
    QwServiceContext* child = nullptr;
    ASSERT_EQ(QW_CreateNestedContext(parent, &child), S_OK);
    Attached in_parent, in_child, attached;
    ASSERT_EQ(parent->SetService(kServiceA, &in_parent), S_OK);
    EXPECT_EQ(in_parent.refs, 2u);

    IUnknown* found = nullptr;
    ASSERT_EQ(child->GetService(kServiceA, &found), S_OK);
    EXPECT_EQ(found, &in_parent);
    found->Release();
    EXPECT_EQ(child->GetService(kServiceB, &found), E_FAIL);
    ASSERT_EQ(child->SetService(kServiceA, &in_child), S_OK);
    ASSERT_EQ(child->GetService(kServiceA, &found), S_OK);
    EXPECT_EQ(found, &in_child);
    found->Release();

    QwServiceContext* up = nullptr;
    ASSERT_EQ(child->GetParent(&up), S_OK);
    EXPECT_EQ(up, parent);
    up->Release();
    EXPECT_EQ(parent->GetParent(&up), E_FAIL);

    // Removing twice fails the second time; Clear tells the attached objects and drops services.
    EXPECT_EQ(child->RemoveService(kServiceA), S_OK);
    EXPECT_EQ(in_child.refs, 1u);
    EXPECT_EQ(child->RemoveService(kServiceA), E_FAIL);
    ASSERT_EQ(parent->Attach(&attached), S_OK);
    EXPECT_EQ(parent->Clear(), S_OK);
    EXPECT_EQ(attached.cleared, 1);
    EXPECT_EQ(in_parent.refs, 1u);
    EXPECT_EQ(parent->Detach(&attached), S_OK);
    EXPECT_EQ(attached.refs, 1u);
    EXPECT_EQ(parent->Lock(), S_OK);
    EXPECT_EQ(parent->Unlock(), S_OK);

    // The child keeps its parent alive.
    EXPECT_EQ(parent->Release(), 1u);
    EXPECT_EQ(child->Release(), 0u);
}

// The test key's whole tree removed, through the wrapped root key.
void remove_test_tree(const char* path)
{
    QwRegistry* user = nullptr;
    if (QW_CreateNTRegistry(HKEY_CURRENT_USER, Text(""), KEY_ALL_ACCESS, &user) == S_OK) {
        user->DeleteKey(Text(path));
        user->Release();
    }
}

class NtRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_test_tree(kRoot);
        ASSERT_EQ(QW_CreateNTRegistry(HKEY_CURRENT_USER, Text(kRoot), KEY_ALL_ACCESS, &root), S_OK);
    }
    void TearDown() override
    {
        if (root)
            root->Release();
        remove_test_tree(kRoot);
    }
    static constexpr const char* kRoot = "Software\\QwServiceObjectsTest";
    QwRegistry* root = nullptr;
};

TEST_F(NtRegistryTest, ValuesKeysAndWholeTrees)
{
    QwRegistry* key = nullptr;
    ASSERT_EQ(root->CreateKey(Text("a"), KEY_ALL_ACCESS, &key), S_OK);
    EXPECT_EQ(key->SetInteger(Text("n"), -12), S_OK);
    EXPECT_EQ(key->SetString(Text("s"), Text("12x")), S_OK);
    long n = 0;
    EXPECT_EQ(key->GetInteger(Text("n"), &n), S_OK);
    EXPECT_EQ(n, -12);
    StringValue* text = nullptr;
    ASSERT_EQ(key->GetString(Text("n"), &text), S_OK);
    EXPECT_EQ(text_of(text), "-12");  // stored as its decimal text
    EXPECT_EQ(key->GetInteger(Text("s"), &n), QWREG_E_NOTINTEGER);
    EXPECT_EQ(key->GetString(Text("missing"), &text), QWREG_E_NOTFOUND);
    const DWORD four = 4;
    EXPECT_EQ(key->SetValue(Text("d"), REG_DWORD, reinterpret_cast<const BYTE*>(&four), sizeof four), S_OK);
    EXPECT_EQ(key->GetString(Text("d"), &text), QWREG_E_NOTSTRING);
    StringValue* name = nullptr;
    // Of the three values, the integer is no string; past them the enumeration ends.
    int strings = 0, others = 0;
    for (DWORD i = 0; i < 3; ++i) {
        const HRESULT r = key->EnumStringValue(i, &name, &text);
        if (r == S_OK) {
            ++strings;
            name->Release();
            text->Release();
        } else if (r == QWREG_E_NOTSTRING) {
            ++others;
        }
    }
    EXPECT_EQ(strings, 2);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(key->EnumStringValue(3, &name, &text), QWREG_E_NOMORE);
    EXPECT_EQ(key->DeleteValue(Text("d")), S_OK);
    EXPECT_EQ(key->DeleteValue(Text("d")), QWREG_E_NOTFOUND);

    // A key with subkeys goes with all of them.
    QwRegistry* deep = nullptr;
    ASSERT_EQ(key->CreateKey(Text("b\\c"), KEY_ALL_ACCESS, &deep), S_OK);
    deep->Release();
    key->Release();
    ASSERT_EQ(root->EnumKey(0, &name), S_OK);
    EXPECT_EQ(text_of(name), "a");
    EXPECT_EQ(root->EnumKey(1, &name), QWREG_E_NOMORE);
    EXPECT_EQ(root->DeleteKey(Text("a")), S_OK);
    EXPECT_EQ(root->OpenKey(Text("a"), KEY_READ, &key), QWREG_E_NOTFOUND);

    // Opening a missing key without the create right fails; with it the key is made.
    QwRegistry* other = nullptr;
    EXPECT_EQ(QW_CreateNTRegistry(HKEY_CURRENT_USER, Text("Software\\QwServiceObjectsTest\\none"), KEY_READ, &other), E_FAIL);
    EXPECT_EQ(other, nullptr);
}

TEST_F(NtRegistryTest, DualRegistryListsTheFirstsItemsThenTheSeconds)
{
    QwRegistry* first = nullptr;
    QwRegistry* second = nullptr;
    ASSERT_EQ(root->CreateKey(Text("one"), KEY_ALL_ACCESS, &first), S_OK);
    ASSERT_EQ(root->CreateKey(Text("two"), KEY_ALL_ACCESS, &second), S_OK);
    for (const char* k : {"a", "b"}) {
        QwRegistry* sub = nullptr;
        first->CreateKey(Text(k), KEY_ALL_ACCESS, &sub);
        sub->Release();
    }
    for (const char* k : {"c", "d", "e"}) {
        QwRegistry* sub = nullptr;
        second->CreateKey(Text(k), KEY_ALL_ACCESS, &sub);
        sub->Release();
    }
    first->SetString(Text("v"), Text("from one"));
    second->SetString(Text("v"), Text("from two"));
    second->SetString(Text("w"), Text("only two"));
    QwRegistry* dual = nullptr;
    ASSERT_EQ(QW_CreateDualRegistry(first, second, &dual), S_OK);
    std::vector<std::string> names;
    StringValue* name = nullptr;
    for (DWORD i = 0; i < 5; ++i) {
        ASSERT_EQ(dual->EnumKey(i, &name), S_OK) << i;
        names.push_back(text_of(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(dual->EnumKey(5, &name), QWREG_E_NOMORE);
    StringValue* text = nullptr;
    ASSERT_EQ(dual->GetString(Text("v"), &text), S_OK);
    EXPECT_EQ(text_of(text), "from one");
    ASSERT_EQ(dual->GetString(Text("w"), &text), S_OK);
    EXPECT_EQ(text_of(text), "only two");
    EXPECT_EQ(dual->SetString(Text("v"), Text("x")), E_NOTIMPL);
    QwRegistry* sub = nullptr;
    ASSERT_EQ(dual->OpenKey(Text("c"), KEY_READ, &sub), S_OK);  // in the second only
    ASSERT_EQ(sub->EnumKey(0, &name), QWREG_E_NOMORE);
    sub->Release();
    dual->Release();
    first->Release();
    second->Release();
}

TEST(ServiceObjects, StaticRegistryFindsKeysAndExpandsFolders)
{
    QWREG_STATIC_ROW table[] = {
        {QWREG_ROW_KEY, "root", nullptr, nullptr, nullptr},
        {QWREG_ROW_KEY, "Paths", nullptr, nullptr, nullptr},
        {QWREG_ROW_VALUE, "lib", "%2\\lib", nullptr, nullptr},
        {QWREG_ROW_VALUE, "pct", "50%%", nullptr, nullptr},
        {QWREG_ROW_VALUE, "other", "%3x", nullptr, nullptr},
        {QWREG_ROW_VALUE, "n", "42", nullptr, nullptr},
        {QWREG_ROW_KEY, "Inner", nullptr, nullptr, nullptr},
        {QWREG_ROW_VALUE, "deep", "yes", nullptr, nullptr},
        {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
        {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
        {QWREG_ROW_KEY, "Second", nullptr, nullptr, nullptr},
        {QWREG_ROW_END_KEY, nullptr, nullptr, nullptr, nullptr},
        {QWREG_ROW_END_TABLE, nullptr, nullptr, nullptr, nullptr},
    };
    QwRegistry* reg = nullptr;
    ASSERT_EQ(QW_CreateStaticRegistry(table, &reg), S_OK);
    StringValue* name = nullptr;
    ASSERT_EQ(reg->EnumKey(1, &name), S_OK);
    EXPECT_EQ(text_of(name), "Second");
    EXPECT_EQ(reg->EnumKey(2, &name), QWREG_E_NOMORE);

    QwRegistry* paths = nullptr;
    ASSERT_EQ(reg->OpenKey(Text("paths"), KEY_READ, &paths), S_OK);
    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, sizeof module);  // the runtime is linked into this program
    std::string folder = module;
    folder.erase(folder.rfind('\\'));
    StringValue* text = nullptr;
    ASSERT_EQ(paths->GetString(Text("LIB"), &text), S_OK);
    EXPECT_EQ(text_of(text), folder + "\\lib");
    ASSERT_EQ(paths->GetString(Text("pct"), &text), S_OK);
    EXPECT_EQ(text_of(text), "50%");
    ASSERT_EQ(paths->GetString(Text("other"), &text), S_OK);
    EXPECT_EQ(text_of(text), "%3x");
    long n = 0;
    EXPECT_EQ(paths->GetInteger(Text("n"), &n), S_OK);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(paths->GetInteger(Text("pct"), &n), QWREG_E_NOTINTEGER);
    // The raw text through EnumValue; a short buffer gives the length needed.
    DWORD type = 0, length = 3;
    char buffer[64];
    EXPECT_EQ(paths->EnumValue(0, &name, &type, reinterpret_cast<BYTE*>(buffer), &length), QWREG_E_BUFFER);
    EXPECT_EQ(length, 7u);  // "%2\lib" and its zero
    length = sizeof buffer;
    ASSERT_EQ(paths->EnumValue(0, &name, &type, reinterpret_cast<BYTE*>(buffer), &length), S_OK);
    EXPECT_EQ(text_of(name), "lib");
    EXPECT_STREQ(buffer, "%2\\lib");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(paths->SetString(Text("n"), Text("1")), E_NOTIMPL);

    QwRegistry* inner = nullptr;
    ASSERT_EQ(reg->OpenKey(Text("Paths\\Inner"), KEY_READ, &inner), S_OK);
    ASSERT_EQ(inner->GetString(Text("deep"), &text), S_OK);
    EXPECT_EQ(text_of(text), "yes");
    EXPECT_EQ(reg->OpenKey(Text("Paths\\None"), KEY_READ, &paths), QWREG_E_NOTFOUND);
    inner->Release();
    reg->Release();
}

TEST(ServiceObjects, PropertySetsWithNotes)
{
    QwPropertySet* set = nullptr;
    ASSERT_EQ(QW_CreatePropertySet(&set), S_OK);
    EXPECT_EQ(set->SetInteger(Text("width"), -7), S_OK);
    long n = 0;
    EXPECT_EQ(set->GetInteger(Text("width"), &n), S_OK);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(set->Set(Text("name"), Text("12 monkeys")), S_OK);
    EXPECT_EQ(set->GetInteger(Text("name"), &n), E_FAIL);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(FAILED(set->GetInteger(Text("missing"), &n)));
    StringValue* note = nullptr;
    ASSERT_EQ(set->GetNote(Text("name"), &note), S_OK);
    EXPECT_EQ(text_of(note), "");
    EXPECT_TRUE(FAILED(set->SetNote(Text("missing"), Text("x"))));
    EXPECT_EQ(set->SetNote(Text("name"), Text("a film")), S_OK);
    ASSERT_EQ(set->GetNote(Text("name"), &note), S_OK);
    EXPECT_EQ(text_of(note), "a film");
    EXPECT_EQ(set->Remove(Text("name")), S_OK);
    EXPECT_TRUE(FAILED(set->GetNote(Text("name"), &note)));
    EXPECT_EQ(set->Set(Text("name"), Text("again")), S_OK);
    ASSERT_EQ(set->GetNote(Text("name"), &note), S_OK);
    EXPECT_EQ(text_of(note), "");  // the note went with the property
    set->Release();

    QwObjectFactory* factory = nullptr;
    ASSERT_EQ(QW_CreateQWObjectFactory(&factory), S_OK);
    StringValue* made = nullptr;
    ASSERT_EQ(factory->CreateString("made", &made), S_OK);
    EXPECT_EQ(text_of(made), "made");
    void* same = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_QwObjectFactory, &same), S_OK);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->QueryInterface(IID_QwRegistry, &same), E_NOINTERFACE);
    EXPECT_EQ(factory->Release(), 0u);
}

}  // namespace
