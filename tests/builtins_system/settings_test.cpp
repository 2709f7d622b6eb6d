// The profile and registry built-ins: round trips of every value type through both forms, the
// root texts, the listings and deletions (under a key of the test in HKEY_CURRENT_USER, removed
// afterwards), and profile files found through the system's file search.
#include "tests/builtins_system/system_fixture.h"

#include <cstring>
#include <fstream>

namespace qwt {
namespace {

// Removes a key of HKEY_CURRENT_USER with everything below it.
void delete_tree(const std::string& sub)
{
    // Deletes depth first, because RegDeleteKeyA refuses a key that still has subkeys. The
    // argument must name a key that belongs to the test, since everything below it goes.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char name[260];
        // The names are collected before anything is deleted; deleting during the enumeration
        // would shift the indexes and skip keys.
        std::vector<std::string> children;
        // RegEnumKeyExA overwrites size with the length of the name, so it is set back to the
        // buffer size for each step.
        for (DWORD i = 0, size = sizeof name; RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) ==
                                              ERROR_SUCCESS;
             ++i, size = sizeof name)
            children.push_back(name);
        // The handle is closed before the recursion, so no open handle to this key remains when it
        // is deleted.
        RegCloseKey(key);
        for (const std::string& child : children)
            delete_tree(sub + "\\" + child);
    }
    // Also reached when the key could not be opened. For a key that does not exist the call just
    // fails, and the result is ignored.
    RegDeleteKeyA(HKEY_CURRENT_USER, sub.c_str());
}

// Gives each test a registry key of its own that does not exist at the start and is removed at the
// end. The key is created by the first successful write.
class Settings : public SystemBuiltins {
protected:
    void SetUp() override
    {
        SystemBuiltins::SetUp();
        // The process id keeps test processes that run at the same time apart.
        sub_ = "Software\\QwBuiltinsTest" + std::to_string(GetCurrentProcessId());
        key_ = "HKEY_CURRENT_USER\\" + sub_;
        // Process ids are reused, so a run that was cut short may have left a key of this name.
        delete_tree(sub_);
    }
    void TearDown() override
    {
        delete_tree(sub_);
        SystemBuiltins::TearDown();
    }
    // Builds a script array of strings in the session and wraps it in a node, ready to be put into
    // a variable and passed by reference.
    OT_DATA_NODE string_array(std::vector<std::string> items)
    {
        // The handle has the item type in the upper 16 bits and OB_NO_GROUP in the lower ones.
        const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
        OB_NARRAY* a = ot_array_create_unbounded(s(), handle, ot_get_array_item_style(s(), handle));
        for (unsigned long i = 0; i < items.size(); ++i) {
            OT_DATA_NODE* item = ot_array_index(s(), a, i);
            *item = string_(items[i]);
        }
        return {reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY),
                OT_TYPE_STRING};
    }
    // Reads a script array back into a vector. A variable without an array gives an empty list,
    // and an item without data gives an empty string.
    std::vector<std::string> items_of(const Variable& v)
    {
        std::vector<std::string> items;
        auto* a = reinterpret_cast<OB_NARRAY*>(v.node.data);
        for (unsigned long i = 0, n = a ? ot_array_num_items(s(), a) : 0; i < n; ++i) {
            const OT_DATA_NODE* item = ot_array_index(s(), a, i);
            items.push_back(item->data ? reinterpret_cast<const char*>(item->data) : "");
        }
        return items;
    }
    // Writes one value under the test's key with an explicit type code and returns the built-in's
    // answer.
    long set2(const char* name, long code, OT_DATA_NODE value)
    {
        return as_int(call(fnRegistrySet2, {string_(key_), string_(name), int_(code), value}));
    }
    std::string sub_, key_;
};

TEST_F(Settings, EveryValueTypeRoundTrips)
{
    EXPECT_EQ(as_int(call(fnRegistrySet, {string_(key_), string_("plain"), string_("text")})), 1);
    // Starts with another text, so the read has to replace it.
    auto text = variable(string_("old"));
    EXPECT_EQ(as_int(call(fnRegistryGet, {string_(key_), string_("plain"), by_ref(*text)})), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(text->node.data), "text");

    const struct {
        const char* name;
        long code;
        // The codes are the registry's own type numbers: 1 is REG_SZ, 2 REG_EXPAND_SZ and 6
        // REG_LINK. The %PATH% text has to come back with its percent signs.
        std::string text;
    } texts[] = {{"sz", 1, "one"}, {"expand", 2, "%PATH%"}, {"link", 6, "target"}};
    for (const auto& c : texts) {
        EXPECT_EQ(set2(c.name, c.code, string_(c.text)), 1) << c.name;
        auto out = variable(string_(""));
        EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_(c.name), int_(c.code), by_ref(*out)})), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(out->node.data), c.text.c_str()) << "not expanded";
    }
    // The four-argument read takes the string forms of REG_SZ and REG_EXPAND_SZ alike.
    EXPECT_EQ(as_int(call(fnRegistryGet, {string_(key_), string_("expand"), by_ref(*text)})), 1);

    // The length 3 is given explicitly because of the zero byte in the middle; without it the
    // string would end after one byte. The size check below shows that the zero survives the round
    // trip.
    EXPECT_EQ(set2("bin", 3, blob_(std::string("\x01\x00\x02", 3))), 1);
    auto blob = variable(blob_(""));
    EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_("bin"), int_(3), by_ref(*blob)})), 1);
    EXPECT_EQ(qw::builtins::blob_view(reinterpret_cast<void*>(blob->node.data)).size, 3u);
    EXPECT_EQ(set2("empty_bin", 3, blob_("")), -1) << "an empty blob writes nothing";

    // Code 4 is REG_DWORD and code 5 REG_DWORD_BIG_ENDIAN.
    for (long code : {4L, 5L}) {
        const std::string name = "number" + std::to_string(code);
        EXPECT_EQ(set2(name.c_str(), code, ulong_(0x01020304)), 1);
        BYTE raw[4] = {};
        DWORD size = sizeof raw;
        HKEY key;
        // The stored bytes are read directly through the Windows API, since a swap done on both
        // writing and reading would cancel out in a round trip. On this little-endian machine
        // 0x01020304 lies as 04 03 02 01, so the first byte is 04 for both codes.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, sub_.c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
        RegQueryValueExA(key, name.c_str(), nullptr, nullptr, raw, &size);
        RegCloseKey(key);
        EXPECT_EQ(raw[0], 0x04) << "machine order for code " << code;
        auto number = variable(ulong_(0));
        EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_(name), int_(code), by_ref(*number)})), 1);
        EXPECT_EQ(number->node.data, 0x01020304u);
    }

    // Code 7 is REG_MULTI_SZ, which scripts see as an array of strings.
    auto arr = variable(string_array({"a", "b"}));
    EXPECT_EQ(as_int(call(fnRegistrySet2, {string_(key_), string_("multi"), int_(7), by_ref(*arr)})), 1);
    auto back = variable(string_array({}));
    EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_("multi"), int_(7), by_ref(*back)})), 1);
    EXPECT_EQ(items_of(*back), (std::vector<std::string>{"a", "b"}));
    auto none = variable(string_array({}));
    EXPECT_EQ(as_int(call(fnRegistrySet2, {string_(key_), string_("multi0"), int_(7), by_ref(*none)})), 1);
    // Reads into the array that still holds a and b, so the empty result shows that the old items
    // are removed.
    EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_("multi0"), int_(7), by_ref(*back)})), 1);
    EXPECT_TRUE(items_of(*back).empty());
}

TEST_F(Settings, WrongTypesShortNumbersAndCodes)
{
    // Stores a REG_SZ to be asked for under the wrong type, and creates the key that is opened
    // directly further down.
    call(fnRegistrySet, {string_(key_), string_("sz"), string_("x")});
    // The 77 must survive the failed read, which shows that a refused call leaves the variable
    // alone.
    auto number = variable(ulong_(77));
    EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_("sz"), int_(4), by_ref(*number)})), -1);
    EXPECT_EQ(number->node.data, 77u) << "unchanged";
    EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_("sz"), int_(8), by_ref(*number)})), -1);
    EXPECT_EQ(as_int(call(fnRegistrySet2, {string_(key_), string_("x"), int_(9)}, nullptr, 3)), -1);

    // A REG_DWORD of two bytes: the missing bytes read as zero.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, sub_.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const BYTE two[2] = {0x34, 0x12};
    // Written through the Windows API because a DWORD of two bytes is needed here. The bytes 34 12
    // read as 0x1234.
    RegSetValueExA(key, "short", 0, REG_DWORD, two, 2);
    RegCloseKey(key);
    // All bits are set beforehand, so upper bytes that were skipped rather than zeroed would show
    // up as 0xFFFF1234.
    number->node.data = 0xFFFFFFFF;
    EXPECT_EQ(as_int(call(fnRegistryGet2, {string_(key_), string_("short"), int_(4), by_ref(*number)})), 1);
    EXPECT_EQ(number->node.data, 0x1234u);
}

TEST_F(Settings, KeysValuesDeletionAndRoots)
{
    // Writing a value creates the missing keys on the way, so these calls set up two subkeys and
    // two values of the key itself.
    call(fnRegistrySet, {string_(key_ + "\\k1"), string_("v"), string_("1")});
    call(fnRegistrySet, {string_(key_ + "\\k2"), string_("v"), string_("2")});
    call(fnRegistrySet, {string_(key_), string_("first"), string_("1")});
    call(fnRegistrySet, {string_(key_), string_("second"), string_("2")});
    // One variable takes all the listings in turn, so each check also shows that a listing
    // replaces the items of the one before.
    auto names = variable(string_array({}));
    EXPECT_EQ(as_int(call(fnRegistryKeys, {string_(key_), by_ref(*names)})), 1);
    EXPECT_EQ(items_of(*names), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(as_int(call(fnRegistryValues, {string_(key_), by_ref(*names)})), 1);
    EXPECT_EQ(items_of(*names), (std::vector<std::string>{"first", "second"}));
    // The key k1 has a value but no subkey, so the list of keys comes back empty with the answer 1
    // for success.
    EXPECT_EQ(as_int(call(fnRegistryKeys, {string_(key_ + "\\k1"), by_ref(*names)})), 1);
    EXPECT_TRUE(items_of(*names).empty());

    EXPECT_EQ(as_int(call(fnRegistryDelete, {string_(key_), string_("first")})), 1);
    // The value is already gone, and a second deletion answers -1.
    EXPECT_EQ(as_int(call(fnRegistryDelete, {string_(key_), string_("first")})), -1);
    EXPECT_EQ(as_int(call(fnRegistryDelete, {string_(key_ + "\\k2"), string_("")})), 1) << "the key itself";
    EXPECT_EQ(as_int(call(fnRegistryKeys, {string_(key_), by_ref(*names)})), 1);
    EXPECT_EQ(items_of(*names), std::vector<std::string>{"k1"});

    // Case does not matter and a root may be shortened. HKEY_C fits both HKEY_CLASSES_ROOT and
    // HKEY_CURRENT_USER and yields the first, while HKEY_CURRENT_U is long enough to select the
    // user's root.
    const struct {
        const char* text;
        HKEY root;
        const char* sub;
    } roots[] = {
        {"hkey_local_machine\\Software", HKEY_LOCAL_MACHINE, "Software"},
        {"HKEY_C\\x", HKEY_CLASSES_ROOT, "x"},
        {"\\x", HKEY_CLASSES_ROOT, "x"},
        {"HKEY_CURRENT_U", HKEY_CURRENT_USER, ""},
        {"hkey_users", HKEY_USERS, ""},
    };
    for (const auto& r : roots) {
        // Both outputs start as null, so the comparisons below can pass only on what the parser
        // stored.
        HKEY root = nullptr;
        const char* sub = nullptr;
        ASSERT_EQ(FN_RegistryParseKey(r.text, &root, &sub), 1) << r.text;
        EXPECT_EQ(root, r.root) << r.text;
        EXPECT_STREQ(sub, r.sub);
    }
    HKEY root;
    const char* sub;
    // An unknown root gives 0 from the parser and -1 from the built-in that uses it.
    EXPECT_EQ(FN_RegistryParseKey("HKEY_NOWHERE\\x", &root, &sub), 0);
    EXPECT_EQ(as_int(call(fnRegistrySet, {string_("HKEY_NOWHERE\\x"), string_("v"), string_("1")})), -1);
}

TEST_F(Settings, ProfileFilesAreFoundBySearchAndNeverCreated)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // A folder of this process becomes the current directory, so the bare file names below can be
    // found there and a file created by mistake would show up there.
    const std::string folder = std::string(temp) + "qwprofile" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder.c_str());
    {
        // The stream lives in a block of its own, so the file is flushed and closed before the
        // built-ins read it.
        std::ofstream ini("qwtest.ini");
        ini << "[s]\nnumber=70000\nlong=" << std::string(5000, 'v') << "\n";
    }
    // 70000 does not fit a script integer of 16 bits: 70000 - 65536 leaves 4464.
    EXPECT_EQ(as_int(call(fnProfileInt, {string_("qwtest.ini"), string_("s"), string_("number"), int_(1)})),
              static_cast<short>(70000 & 0xFFFF)) << "kept to 16 bits";
    // A key missing from an existing file answers the default, 7.
    EXPECT_EQ(as_int(call(fnProfileInt, {string_("qwtest.ini"), string_("s"), string_("none"), int_(7)})), 7);
    // The value has 5000 characters, of which the first 4095 come back.
    EXPECT_EQ(text(call(fnProfileString, {string_("qwtest.ini"), string_("s"), string_("long"), string_("")})),
              std::string(4095, 'v'));
    EXPECT_EQ(as_int(call(fnSetProfileString, {string_("qwtest.ini"), string_("s"), string_("k"), string_("w")})), 1);
    EXPECT_EQ(text(call(fnProfileString, {string_("qwtest.ini"), string_("s"), string_("k"), string_("d")})), "w");

    EXPECT_EQ(text(call(fnProfileString, {string_("missing.ini"), string_("s"), string_("k"), string_("dflt")})), "dflt");
    // Writing to a file that the search does not find fails; the attribute check after it confirms
    // that none was created.
    EXPECT_EQ(as_int(call(fnSetProfileString, {string_("missing.ini"), string_("s"), string_("k"), string_("v")})), -1);
    EXPECT_EQ(GetFileAttributesA("missing.ini"), INVALID_FILE_ATTRIBUTES) << "nothing created";
    // With a null section the result is null but still carries the default 5 as its data.
    const OT_RETURN_VAL null = call(fnProfileInt, {string_("qwtest.ini"), null_of(OT_TYPE_STRING), string_("k"), int_(5)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_int(null), 5);

    DeleteFileA("qwtest.ini");
    // The current directory is left before the folder is removed, since Windows does not remove a
    // directory that a process is using. The file has to go first too, because RemoveDirectoryA
    // takes empty folders only.
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(folder.c_str());
}

TEST_F(Settings, ASecuredSessionRefusesEveryProfileAndRegistryBuiltin)
{
    // RegistrySet stands twice because the form with a type code reports its refusal under the
    // same script name.
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"ProfileInt", fnProfileInt},       {"ProfileString", fnProfileString}, {"SetProfileString", fnSetProfileString},
        {"RegistryGet", fnRegistryGet},     {"RegistryGet2", fnRegistryGet2},   {"RegistrySet", fnRegistrySet},
        {"RegistrySet", fnRegistrySet2},    {"RegistryDelete", fnRegistryDelete}, {"RegistryKeys", fnRegistryKeys},
        {"RegistryValues", fnRegistryValues},
    };
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        // Not 0 beforehand, so the 0 expected below has to come from the call.
        long answer = -7;
        const OT_RETURN_VAL r = call(c.builtin, {string_(key_), string_("v"), string_("1")}, &answer);
        EXPECT_EQ(answer, 0) << c.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name;
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot"), 0u) << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name;
    }
    s()->security = 0;
    HKEY key;
    // SetUp removed the key and nothing in this test creates it, so its absence shows that the
    // refused RegistrySet calls stopped before writing.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, sub_.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << "nothing written";
}

}  // namespace
}  // namespace qwt
