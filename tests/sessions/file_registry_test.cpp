// The registry kept in a text file: the text written for given keys and values, the values read
// back from given texts, round trips of every escape, of byte 200, of 40 binary bytes and of
// integer names with a blank, and the rules of creation by access; class ids and their text.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sessions/sessions.h"

namespace {

// Holds a string value for as long as the object lives. The conversion lends the pointer without
// adding a reference, so a temporary such as `Text("k")` in a call releases its value at the end
// of that full expression. A value left null is passed on as null and not released.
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

std::string taken(StringValue* value)
{
    const char* t = nullptr;
    if (!value || FAILED(value->GetText(&t)))
        return "<none>";
    std::string out = t;
    value->Release();
    return out;
}

class FileRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH], file[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        // With 0 as the unique number, Windows picks a free name and creates an empty file under
        // it, so the path exists before the test body starts.
        GetTempFileNameA(dir, "qwr", 0, file);
        path = file;
    }
    // GoogleTest runs this even when an ASSERT has left the test body early, so the temporary file
    // goes in that case too.
    void TearDown() override { DeleteFileA(path.c_str()); }
    // The file is written in text mode: read back the same way, its lines end in "\n".
    std::string file_text() const
    {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write_file(const std::string& text) const
    {
        // The stream is closed when the function returns, so the registry opened next finds the
        // whole text. Truncation drops what an earlier row wrote to the same path.
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    // The caller owns the returned reference. EXPECT is used because ASSERT can't be used in a
    // function that returns a value; callers check the result for null themselves.
    QwRegistry* open(REGSAM access)
    {
        QwRegistry* r = nullptr;
        Text name(path.c_str());
        EXPECT_EQ(QW_CreateFileRegistry(name, access, &r), S_OK);
        return r;
    }
    // The choice decides what a test starts from: `kRead` loads the text in the file, while
    // `kWrite` begins with an empty registry and replaces that text.
    static constexpr REGSAM kRead = 0x20019, kWrite = 0xF003F;
    std::string path;
};

// For 40 the bytes are 0x00 to 0x27. The first one is zero, so the result must be passed and
// compared with its length, not as a C string.
std::string bytes_0_to(int n)
{
    std::string b;
    for (int i = 0; i < n; ++i)
        b += static_cast<char>(i);
    return b;
}

TEST_F(FileRegistry, TheTextWritten)
{
    QwRegistry* r = open(kWrite);
    ASSERT_NE(r, nullptr);
    QwRegistry* key = nullptr;
    // One call makes the three nested keys, which appear below as three @begin blocks, indented by
    // one more blank per level.
    ASSERT_EQ(r->CreateKey(Text("a\\b\\c"), kWrite, &key), S_OK);
    ASSERT_EQ(key->SetString(Text("Leaf"), Text("x")), S_OK);
    key->Release();
    EXPECT_EQ(r->SetString(Text("Name_1$@"), Text("tab\there \"q\" back\\slash")), S_OK);
    EXPECT_EQ(r->SetString(Text("my name.x"), Text("\xc8")), S_OK);
    EXPECT_EQ(r->SetInteger(Text("count"), -7), S_OK);
    EXPECT_EQ(r->SetInteger(Text("two words"), 3), S_OK);
    const std::string blob = bytes_0_to(40);
    EXPECT_EQ(r->SetValue(Text("blob"), REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()), 40), S_OK);
    // No Save is called in this test: releasing the changed root is what writes the file, so the
    // text can be checked only after this line.
    r->Release();
    // Names of letters, digits, `_`, `$` and `@` stand bare, while a dot or a blank brings quotes.
    // Binary data is cut into lines of 32 bytes, so 40 bytes give 64 hexadecimal digits and then
    // 16.
    EXPECT_EQ(file_text(), "Save Format v3.0(19990112)\n"
                           "@begin a\n"
                           " @begin b\n"
                           "  @begin c\n"
                           "   Leaf \"x\";\n"
                           "  @end;\n"
                           " @end;\n"
                           "@end;\n"
                           "Name_1$@ \"tab\\there \\\"q\\\" back\\\\slash\";\n"
                           "\"my name.x\" \"\\xc8\";\n"
                           "count -7;\n"
                           "\"two words\" 3;\n"
                           "@begin-binary blob;\n"
                           "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
                           "2021222324252627\n"
                           "@end-binary;\n");

    // And read back.
    r = open(kRead);
    ASSERT_NE(r, nullptr);
    StringValue* s = nullptr;
    EXPECT_EQ(r->GetString(Text("Name_1$@"), &s), S_OK);
    EXPECT_EQ(taken(s), "tab\there \"q\" back\\slash");
    EXPECT_EQ(r->GetString(Text("my name.x"), &s), S_OK);
    EXPECT_EQ(taken(s), "\xc8");
    long v = 0;
    EXPECT_EQ(r->GetInteger(Text("count"), &v), S_OK);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(r->GetInteger(Text("two words"), &v), S_OK) << "a name with a blank reads back";
    EXPECT_EQ(v, 3);
    BYTE data[64];
    DWORD type = 0, length = sizeof data;
    EXPECT_EQ(r->GetValue(Text("blob"), &type, data, &length), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), blob);
    // `length` goes in as the size of the buffer and comes back as the size of the data, so it has
    // to be set again before another call. Here 4 is too small for 40 bytes.
    length = 4;
    EXPECT_EQ(r->GetValue(Text("blob"), &type, data, &length), QWREG_E_BUFFER);
    EXPECT_EQ(r->GetString(Text("count"), &s), QWREG_E_NOTSTRING);
    EXPECT_EQ(r->GetInteger(Text("blob"), &v), QWREG_E_NOTINTEGER);
    EXPECT_EQ(r->GetInteger(Text("absent"), &v), QWREG_E_NOTFOUND);
    QwRegistry* leaf = nullptr;
    ASSERT_EQ(r->OpenKey(Text("a\\b\\c"), kRead, &leaf), S_OK);
    EXPECT_EQ(leaf->GetString(Text("Leaf"), &s), S_OK);
    EXPECT_EQ(taken(s), "x");
    leaf->Release();
    QwRegistry* none = nullptr;
    // Key `a` exists but has no `x`. A missing key gives E_FAIL, unlike a missing value, which
    // gives QWREG_E_NOTFOUND.
    EXPECT_EQ(r->OpenKey(Text("a\\x"), kRead, &none), E_FAIL);
    r->Release();
}

TEST_F(FileRegistry, TextsRead)
{
    // The C++ literals are escaped once more than the file: `\\101` reaches it as `\101`, octal
    // for 65 or "A", and `\x41` is the same letter. An unknown escape such as `\q` yields the
    // character after the backslash.
    const struct {
        const char* text;
        const char* name;
        const char* expected;  // the string read, or null for none
    } rows[] = {
        {"Save Format v3.0(1)\nk \"\\101\\102c\";\n", "k", "ABc"},          // octal escapes
        {"Save Format v3.0(1)\nk \"\\x41\\q\";\n", "k", "Aq"},              // hexadecimal, other
        {"Save Format v3.0(1)\n@end;\nk \"v\";\n", "k", "v"},              // @end at the root
        {"Save Format v3.0(1)\n   k    \"v\"   ;\n", "k", "v"},            // blanks
        {"Save Format v3.0(1)\nk \"unclosed\n", "k", "unclosed"},          // ends at the line's end
        {"Save Format v3.0(1)\n;k \"v\";\n", "k", nullptr},                 // a special first: ignored
        {"Save Format v3.0(1)\n@begin-code x\nk \"v\";\n", "k", "v"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        write_file(row.text);
        QwRegistry* r = open(kRead);
        ASSERT_NE(r, nullptr);
        StringValue* s = nullptr;
        const HRESULT got = r->GetString(Text(row.name), &s);
        if (row.expected) {
            EXPECT_EQ(got, S_OK);
            EXPECT_EQ(taken(s), row.expected);
        } else {
            EXPECT_EQ(got, QWREG_E_NOTFOUND);
        }
        r->Release();
    }
    write_file("Save Format v3.0(1)\nn;\nm -;\n");
    QwRegistry* r = open(kRead);
    // Starts at 1 so that the 0 expected for `m`, a minus sign without digits, must have been
    // stored by GetInteger.
    long v = 1;
    EXPECT_EQ(r->GetInteger(Text("n"), &v), QWREG_E_NOTFOUND) << "nothing after the name stores nothing";
    EXPECT_EQ(r->GetInteger(Text("m"), &v), S_OK);
    EXPECT_EQ(v, 0);
    r->Release();
}

TEST_F(FileRegistry, CreationByAccess)
{
    // A pointer that is not null and must not be used: it proves that a failed creation clears the
    // result.
    QwRegistry* r = reinterpret_cast<QwRegistry*>(1);
    write_file("not a registry\n");
    EXPECT_EQ(QW_CreateFileRegistry(Text(path.c_str()), kRead, &r), E_FAIL);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(QW_CreateFileRegistry(Text("c:\\no\\such\\folder\\file.reg"), kRead, &r), E_FAIL);

    // Write access starts empty: released unchanged, the file holds the header alone.
    write_file("Save Format v3.0(1)\nk \"v\";\n");
    r = open(kWrite);
    ASSERT_NE(r, nullptr);
    StringValue* s = nullptr;
    EXPECT_EQ(r->GetString(Text("k"), &s), QWREG_E_NOTFOUND);
    QwRegistryPersist* persist = nullptr;
    ASSERT_EQ(r->QueryInterface(IID_QwRegistryPersist, reinterpret_cast<void**>(&persist)), S_OK);
    // The lambda runs at once and turns the out parameter into a value; `taken` then releases the
    // reference that GetFileName handed over.
    EXPECT_EQ(taken([&] {
                  StringValue* n = nullptr;
                  persist->GetFileName(&n);
                  return n;
              }()),
              path);
    EXPECT_EQ(persist->Save(), S_OK);
    EXPECT_EQ(file_text(), "Save Format v3.0(19990112)\n");
    persist->Release();
    r->Release();
}

TEST_F(FileRegistry, BuildSettingsKeepTheirFolderRelative)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string folder = dir;
    // GetTempPathA ends its path with a backslash. Without this step the value set below would
    // hold two in a row before `out`.
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    QwRegistry* r = open(kWrite);
    ASSERT_NE(r, nullptr);
    r->SetString(Text("Type"), Text("web"));
    QwRegistry* build = nullptr;
    ASSERT_EQ(r->CreateKey(Text("Build"), kWrite, &build), S_OK);
    build->SetString(Text("Order"), Text("Release"));
    QwRegistry* settings = nullptr;
    ASSERT_EQ(build->CreateKey(Text("Release"), kWrite, &settings), S_OK);
    settings->SetString(Text("CopyDir"), Text((folder + "\\out").c_str()));
    settings->Release();
    build->Release();
    r->Release();
    // The registry file lies in the temporary folder itself, so a CopyDir of that folder plus
    // `\out` is stored as `out` alone.
    EXPECT_NE(file_text().find("CopyDir \"out\";"), std::string::npos) << file_text();
    r = open(kRead);
    QwRegistry* release = nullptr;
    ASSERT_EQ(r->OpenKey(Text("Build\\Release"), kRead, &release), S_OK);
    StringValue* s = nullptr;
    EXPECT_EQ(release->GetString(Text("CopyDir"), &s), S_OK);
    EXPECT_EQ(taken(s), folder + "\\out") << "absolute again after the load";
    release->Release();
    r->Release();
}

TEST(ClassIds, TextAndBack)
{
    GUID id = {};
    EXPECT_EQ(QW_GUIDFromString(Text("  {00e541ad-AF00-11D1-BB3E-000086095DDA}"), &id), S_OK);
    const GUID expected = {0x00E541AD, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
    EXPECT_TRUE(IsEqualGUID(id, expected));
    StringValue* text = nullptr;
    EXPECT_EQ(QW_StringFromGUID(&id, &text), S_OK);
    EXPECT_EQ(taken(text), "{00E541AD-AF00-11D1-BB3E-000086095DDA}");
    // In turn: no braces, a wrong closing character, the first hyphen one place late, and one
    // digit short.
    for (const char* bad : {"00E541AD-AF00-11D1-BB3E-000086095DDA", "{00E541AD-AF00-11D1-BB3E-000086095DDA)",
                            "{00E541ADA-F00-11D1-BB3E-000086095DDA}", "{00E541AD-AF00-11D1-BB3E-000086095DD}"})
        EXPECT_EQ(QW_GUIDFromString(Text(bad), &id), E_FAIL) << bad;
    EXPECT_EQ(QW_GUIDFromString(nullptr, &id), E_POINTER);
}

}  // namespace
