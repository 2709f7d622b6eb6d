// Path parts, path lists and path records, and the product INI file found through the registry,
// WIN.INI and the module's folder (a tool name of the test's own keeps other settings untouched).
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "foundation/mbcs_internal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Checks how paths are split, joined and made relative, and how the INI file of a tool is located
// and read. Functions that return heap text go through one helper, which copies the text, shows
// null as "<null>" and frees the original. The INI tests share a fixture that writes a real file
// and points a registry key at its folder; single tests then remove or replace that key to reach
// the next place searched. Code page and tool name are process-wide, so whoever changes them sets
// them back.
std::string heap_text(char* text)
{
    std::string s = text ? text : "<null>";
    QwHeap_free(text);
    return s;
}

TEST(Paths, FileNameAndFolderParts)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "b.txt", "C:\\a"}, {"C:\\b.txt", "b.txt", "C:\\"}, {"\\b.txt", "b.txt", "\\"},
        {"C:b.txt", "b.txt", "C:"},        {"b.txt", "b.txt", ""},         {"C:\\a\\", "", "C:\\a"},
        {"\\\\srv\\share\\f", "f", "\\\\srv\\share"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(osFileGetFileName(c.path, out, sizeof out), (int)strlen(c.name)) << c.path;
        EXPECT_STREQ(out, c.name);
        EXPECT_EQ(osFileGetDirectory(c.path, out, sizeof out), (int)strlen(c.folder)) << c.path;
        EXPECT_STREQ(out, c.folder);
        EXPECT_EQ(heap_text(QW_GetPath(c.path)), c.folder);
    }
    char small[5] = "keep";
    EXPECT_EQ(osFileGetFileName("C:\\a\\b.txt", small, 5), -1);  // needs 6
    // A name that does not fit leaves the buffer as it was.
    EXPECT_STREQ(small, "keep");
    char six[6];
    EXPECT_EQ(osFileGetFileName("C:\\a\\b.txt", six, 6), 5);
    // C:\abc needs 7 bytes with its zero. Unlike the name function above, this one empties the
    // buffer when it fails.
    EXPECT_EQ(osFileGetDirectory("C:\\abc\\b.txt", small, 5), -1);
    EXPECT_STREQ(small, "");
}

TEST(Paths, TrailBytesThatLookLikeABackslashSeparateNothing)
{
    qw::mbcs::set_codepage(932);
    // The code page may not be installed, in which case setting it has no double-byte effect. The
    // reset comes before the skip because GTEST_SKIP leaves the test at once.
    if (!IsDBCS()) {
        qw::mbcs::set_codepage(0);
        GTEST_SKIP() << "code page 932 is not available";
    }
    // 0x83 0x5C is one double-byte character whose trail byte is a backslash.
    char out[64];
    // The three bytes are the letter and both halves of one character. A search by single bytes
    // would split at the last one and find an empty name.
    EXPECT_EQ(osFileGetFileName("C:\\dir\\a\x83\x5C", out, sizeof out), 3);
    EXPECT_STREQ(out, "a\x83\x5C");
    EXPECT_EQ(osFileGetDirectory("C:\\dir\\a\x83\x5C", out, sizeof out), 6);
    EXPECT_STREQ(out, "C:\\dir");
    EXPECT_EQ(heap_text(QW_GetPath("C:\\a\x83\x5C\\f.txt")), "C:\\a\x83\x5C");
    // The base ends in one folder, so a single ".." leads to C:\. Splitting inside the character
    // would leave part of the folder name in the result.
    EXPECT_EQ(heap_text(QW_GetAbsoluteName("..\\y", "C:\\a\x83\x5Cz")), "C:\\y");
    EXPECT_EQ(heap_text(QW_GetRelativeName("C:\\y;C:\\a\x83\x5Cz\\f", "C:\\a\x83\x5Cz")), "..\\y;f");
    // Another share of the same server: no relative form.
    EXPECT_EQ(heap_text(QW_GetRelativeName("\\\\s\x83\x5Cv\\other\\f", "\\\\s\x83\x5Cv\\share")),
              "\\\\s\x83\x5Cv\\other\\f");
    qw::mbcs::set_codepage(0);
}

TEST(Paths, ListsRelativeToAndAbsoluteAgainstABase)
{
    // Seen from C:\proj\app, lib is one step up and OTHER two, keeping its spelling. Another drive
    // stays absolute, an entry that is already relative passes through, and C:\Proj\App matches
    // the base without regard to case, leaving just f.qwl.
    EXPECT_EQ(heap_text(QW_GetRelativeName(
                  "C:\\proj\\lib\\a.qwl;C:\\proj\\b.qwl;D:\\x\\c.qwl;rel\\d.qwl;c:\\OTHER\\e.qwl;C:\\Proj\\App\\f.qwl",
                  "C:\\proj\\app")),
              "..\\lib\\a.qwl;..\\b.qwl;D:\\x\\c.qwl;rel\\d.qwl;..\\..\\OTHER\\e.qwl;f.qwl");
    // The base itself becomes a dot, and a closing backslash on the base makes no difference.
    EXPECT_EQ(heap_text(QW_GetRelativeName("C:\\proj\\app", "C:\\proj\\app\\")), ".");
    // An entry starting with a backslash takes only the drive from the base. Single dots vanish,
    // a/../b shrinks to b, and forward slashes come out as backslashes.
    EXPECT_EQ(heap_text(QW_GetAbsoluteName("..\\lib\\a.qwl;x.qwl;D:\\y\\c.qwl;\\root\\r.qwl;.\\.\\z.qwl;a/../b/c.qwl",
                                           "C:\\proj\\app")),
              "C:\\proj\\lib\\a.qwl;C:\\proj\\app\\x.qwl;D:\\y\\c.qwl;C:\\root\\r.qwl;C:\\proj\\app\\z.qwl;"
              "C:\\proj\\app\\b\\c.qwl");
    // There are more steps up than folders: the climb stops at the share, which is the root of
    // such a path.
    EXPECT_EQ(heap_text(QW_GetAbsoluteName("..\\..\\..\\f", "\\\\srv\\share\\dir")), "\\\\srv\\share\\f");
    EXPECT_EQ(heap_text(QW_GetRelativeName("\\\\srv\\share\\f", "\\\\SRV\\share\\dir")), "..\\f");
    EXPECT_EQ(heap_text(QW_GetRelativeName(nullptr, "C:\\")), "<null>");
}

TEST(Paths, RecordExtensionIsReplacedOrAdded)
{
    qwstg_context* ctx = qwstg_begin(0);
    struct Case {
        const char* text;
        const char* extension;
        const char* result;
    };
    // Only a dot behind the last backslash starts an extension, so my.dir stays whole and app
    // gains one. The new extension may come with or without its dot, and of a.b.c only the last
    // part is replaced.
    const Case cases[] = {
        {"C:\\dir\\app.exe", "dbg", "C:\\dir\\app.dbg"},
        {"C:\\my.dir\\app", "dbg", "C:\\my.dir\\app.dbg"},
        {"C:\\dir\\app.exe", ".log", "C:\\dir\\app.log"},
        {"C:\\dir\\a.b.c", "d", "C:\\dir\\a.b.d"},
    };
    for (const Case& c : cases) {
        OS_PATH* path = osPathCreate(ctx, nullptr, c.text);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path->text, c.text);
        EXPECT_EQ(osPathAddExtension(path, c.extension), 1);
        EXPECT_STREQ(path->text, c.result);
        osPathDestroy(path);
    }
    EXPECT_EQ(osPathCreate(ctx, nullptr, nullptr), nullptr);
    qwstg_end(ctx);
    EXPECT_NE(shGetInstance(), nullptr);
}

class Profile : public ::testing::Test {
protected:
    // The name serves three times: as the INI file's name, as the last but one part of the
    // registry key and as the section in WIN.INI.
    static constexpr const char* kTool = "qwsvctest";
    static constexpr const char* kKey = "Software\\Corvane\\qwsvctest\\9.0";

    void SetUp() override
    {
        OS_UtilSetProfTool(kTool);
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        dir = std::string(temp) + "qwsvc_ini_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        ini = dir + "\\" + kTool + ".ini";
        WritePrivateProfileStringA("DataStore Behavior", "UseHwnd", "NO", ini.c_str());
        WritePrivateProfileStringA("Database", "TableListCache", "900", ini.c_str());
        WritePrivateProfileStringA("Database", "Negative", " -5", ini.c_str());
        WritePrivateProfileStringA("Database", "Word", "abc", ini.c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());  // flush the cache
        set_registry(dir.c_str());
    }
    void TearDown() override
    {
        // The result is ignored, since one test has already deleted the key itself.
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
        // A null key name removes the whole section, whichever entries a test put there.
        WriteProfileStringA(kTool, nullptr, nullptr);
        DeleteFileA(ini.c_str());
        RemoveDirectoryA(dir.c_str());
        OS_UtilSetProfTool(nullptr);
    }
    static void set_registry(const char* folder)
    {
        HKEY h;
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes the closing zero, hence the + 1.
        RegSetValueExA(h, "InitPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), (DWORD)strlen(folder) + 1);
        RegCloseKey(h);
    }
    std::string file()
    {
        char path[MAX_PATH];
        OS_UtilGetProfFile(path, sizeof path);
        return path;
    }

    std::string dir, ini;
};

TEST_F(Profile, KeysOfTheFileNamedByTheRegistry)
{
    EXPECT_EQ(lstrcmpiA(file().c_str(), ini.c_str()), 0) << file();
    char buffer[10];
    EXPECT_EQ(OS_UtilGetProfStr("DataStore Behavior", "UseHwnd", "YES", buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "NO");
    EXPECT_EQ(OS_UtilGetProfStr("DataStore Behavior", "HTMLGenOnKeyPress", "YES", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "YES");
    EXPECT_EQ(OS_UtilGetProfInt("Database", "TableListCache", 1800), 900);
    EXPECT_EQ(OS_UtilGetProfInt("Database", "Missing", 1800), 1800);
    // The value is stored with a blank before the minus sign, which must not stop the number from
    // being read.
    EXPECT_EQ(OS_UtilGetProfInt("Database", "Negative", 0), -5);
    // Text that is no number gives the caller's default, where the Windows function
    // GetPrivateProfileInt would give 0.
    EXPECT_EQ(OS_UtilGetProfInt("Database", "Word", 7), 7);
}

TEST_F(Profile, FallBacksWinIniThenModuleFolder)
{
    // With the key gone, the search moves on to WIN.INI, whose entries are added one at a time
    // below.
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    WriteProfileStringA(kTool, "InitPath", "C:\\old");
    // The path is built from the entry alone, with a backslash put in between. The next entry
    // brings its own backslash, which must not be doubled.
    EXPECT_EQ(file(), std::string("C:\\old\\") + kTool + ".ini");
    WriteProfileStringA(kTool, "InitPath90", (dir + "\\").c_str());  // the 9.0 entry wins
    EXPECT_EQ(lstrcmpiA(file().c_str(), ini.c_str()), 0) << file();
    char buffer[10];
    OS_UtilGetProfStr("DataStore Behavior", "UseHwnd", "YES", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "NO");

    // Both entries go at once, which leaves only the folder of the module.
    WriteProfileStringA(kTool, nullptr, nullptr);
    char module[MAX_PATH];
    GetModuleFileNameA(shGetInstance(), module, sizeof module);
    std::string expected(module);
    expected = expected.substr(0, expected.rfind('\\')) + "\\" + kTool + ".ini";
    EXPECT_EQ(file(), expected);
    // No such file there: every key reads as its default.
    EXPECT_EQ(OS_UtilGetProfStr("DataStore Behavior", "UseHwnd", "YES", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "YES");
}

TEST_F(Profile, OverlongLocationReadsDefaults)
{
    // 3 + 250 characters of folder and 14 of "\qwsvctest.ini" make 267, more than MAX_PATH (260).
    // The file name is then empty and the lookups return defaults.
    set_registry(std::string(250, 'd').insert(0, "C:\\").c_str());
    char buffer[4];
    EXPECT_EQ(file(), "");
    EXPECT_EQ(OS_UtilGetProfStr("DataStore Behavior", "UseHwnd", "YES!", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "YES");  // cut to the buffer
    EXPECT_EQ(OS_UtilGetProfInt("Database", "TableListCache", 1800), 1800);
}

}  // namespace
