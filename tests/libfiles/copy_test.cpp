// Copies between libraries: entries with their comment and times, moves, entries as hexadecimal
// text, and the resources of a build (files and grid objects) copied into a library.
#include "tests/libfiles/fixture.h"

#include <algorithm>

namespace {

using Copy = libtest::LibraryTest;

LMI_ENTRY_INFO info_of(LMI_LIBRARY* lib, const char* entry)
{
    // The call gets a writable copy, so the caller's literal cannot be touched. The name and its
    // terminating zero must fit in LMI_NAME_FIELD bytes.
    char name[LMI_NAME_FIELD];
    strcpy(name, entry);
    LMI_ENTRY_INFO info = {};
    // An ASSERT macro returns without a value and cannot stand in a function that returns one.
    // After a failure the caller gets whatever the call left in the zeroed structure.
    EXPECT_EQ(LMI_EntryInformation(lib, name, &info), LMI_OK) << entry;
    return info;
}

TEST_F(Copy, EntryKeepsContentCommentAndTimes)
{
    std::string from = path("from.qwl");
    ASSERT_EQ(LMI_CreateLibrary(storage, from.c_str(), nullptr), LMI_OK);
    LMI_LIBRARY* source = LMI_OpenLibrary(storage, from.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(source, nullptr);
    write_entry(source, "w_main.win", libtest::pattern(1234), "the main window");
    LMI_ENTRY_INFO original = info_of(source, "w_main.win");
    LMI_CloseLibrary(source);
    // Old times, so that a copy that took the time of the copy would show.
    libtest::Bytes b = libtest::file_bytes(from);
    // The times lie in the entry's own block, creation at offset 388 and modification at 392. For
    // block 3 that is byte 3 * 512 + 388 = 1924. The library is closed before its bytes are
    // patched, and the block number was taken while it was open.
    libtest::set_u32(b, original.ent_block * 512 + 388, 111);
    libtest::set_u32(b, original.ent_block * 512 + 392, 222);
    libtest::put_file(from, b);

    std::string to = make_library("to.qwl", {{"w_other.win", "replaced"}});
    source = LMI_OpenLibrary(storage, from.c_str(), LMI_MODE_READ, 0);
    LMI_LIBRARY* target = LMI_OpenLibrary(storage, to.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Names match without regard to case, and a null new name keeps the source's name: the entry
    // arrives as "w_main.win".
    EXPECT_EQ(LMI_CopyEntry(storage, "W_MAIN.WIN", nullptr, source, target), LMI_OK);
    EXPECT_EQ(LMI_CopyEntry(storage, "w_main.win", "W_Other.win", source, target), LMI_OK) << "replaces";
    EXPECT_EQ(LMI_CopyEntry(storage, "absent.win", nullptr, source, target), LMI_ERR_NO_ENTRY);
    EXPECT_EQ(LMI_CopyEntry(storage, "w_main.win", "bad:name", source, target), LMI_ERR_BAD_NAME);
    // Source and target are exchanged here, so the copy would write into the library that was
    // opened for reading.
    EXPECT_EQ(LMI_CopyEntry(storage, "w_main.win", nullptr, target, source), LMI_ERR_READ_ONLY);
    // Two names only: "W_Other.win" replaced the existing entry instead of adding a second one,
    // and the failed copies left nothing behind.
    EXPECT_EQ(names(target), (std::vector<std::string>{"w_main.win", "w_other.win"}));
    for (const char* name : {"w_main.win", "w_other.win"}) {
        EXPECT_EQ(read_entry(target, name), libtest::pattern(1234)) << name;
        LMI_ENTRY_INFO copied = info_of(target, name);
        EXPECT_STREQ(copied.comment, "the main window");
        EXPECT_EQ(copied.created, 111u);
        EXPECT_EQ(copied.modified, 222u);
    }
    // Within one library, under a new name.
    EXPECT_EQ(LMI_CopyEntry(storage, "w_main.win", "w_copy.win", target, target), LMI_OK);
    EXPECT_EQ(read_entry(target, "w_copy.win"), libtest::pattern(1234));
    LMI_CloseLibrary(source);
    LMI_CloseLibrary(target);
}

TEST_F(Copy, MoveDeletesTheSource)
{
    std::string from = make_library("from.qwl", {{"f_calc.fun", "calc"}, {"f_keep.fun", "keep"}});
    std::string to = make_library("to.qwl");
    LMI_LIBRARY* source = LMI_OpenLibrary(storage, from.c_str(), LMI_MODE_WRITE, 0);
    LMI_LIBRARY* target = LMI_OpenLibrary(storage, to.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(LMI_MoveEntry(storage, "f_calc.fun", nullptr, source, target), LMI_OK);
    EXPECT_EQ(names(source), (std::vector<std::string>{"f_keep.fun"}));
    EXPECT_EQ(read_entry(target, "f_calc.fun"), "calc");
    // A move done blindly as copy and then delete would lose the entry here. Moving onto the same
    // name must leave it in place.
    EXPECT_EQ(LMI_MoveEntry(storage, "f_keep.fun", "f_keep.fun", source, source), LMI_OK) << "onto itself";
    EXPECT_EQ(read_entry(source, "f_keep.fun"), "keep");
    EXPECT_EQ(LMI_MoveEntry(storage, "f_keep.fun", "f_renamed.fun", source, source), LMI_OK);
    EXPECT_EQ(names(source), (std::vector<std::string>{"f_renamed.fun"}));
    LMI_CloseLibrary(source);
    LMI_CloseLibrary(target);

    source = LMI_OpenLibrary(storage, from.c_str(), LMI_MODE_READ, 0);
    target = LMI_OpenLibrary(storage, to.c_str(), LMI_MODE_WRITE, 0);
    // The source cannot give up its entry when opened for reading, so the move has to be refused
    // before the copy, or the entry would end up in both libraries.
    EXPECT_EQ(LMI_MoveEntry(storage, "f_renamed.fun", nullptr, source, target), LMI_ERR_READ_ONLY);
    EXPECT_EQ(names(target), (std::vector<std::string>{"f_calc.fun"})) << "nothing copied";
    LMI_CloseLibrary(source);
    LMI_CloseLibrary(target);
}

TEST_F(Copy, EntryAsHexadecimalText)
{
    // The explicit length 4 is needed because the content begins with a zero byte; without it the
    // string would end there and be empty.
    std::string p = make_library("hex.qwl", {{"ole.bin", std::string("\x00\xAB\x10\xFF", 4)}, {"empty.bin", ""}});
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    char* text = LMI_GetHexAsciiForEntry(storage, lib, "OLE.BIN");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "00AB10FF");
    // The text is allocated from the storage context passed in, and the caller has to give it
    // back.
    qwstg_fee(storage, text);
    text = LMI_GetHexAsciiForEntry(storage, lib, "empty.bin");
    // An empty entry yields an empty text, which must also be freed; null is the answer for an
    // entry that is not there.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    qwstg_fee(storage, text);
    EXPECT_EQ(LMI_GetHexAsciiForEntry(storage, lib, "absent.bin"), nullptr);
    LMI_CloseLibrary(lib);
}

TEST_F(Copy, ResourcesFromFilesAndGridObjects)
{
    std::string grids = make_library("grids.qwl", {{"d_emp.rfo", "grid"}, {"d_emp.bin", "companion"}, {"d_dept.rfo", "dept"}});
    libtest::put_file(path("Logo.BMP"), {'B', 'M', 1, 2});
    CreateDirectoryA(path("pics").c_str(), nullptr);
    libtest::put_file(path("pics\\a.ico"), {0, 0, 1, 0});
    std::string to = make_library("app.qwl");

    // Each line names either a plain file or, as "library(object)", a grid object inside a
    // library. The objects are given without the suffix ".rfo".
    std::string text = grids + "(d_emp)\r\n" + path("Logo.BMP") + "\r\n" + grids + "(D_Dept)\r\n";
    // The target is given by path here, with a null handle; the later calls pass an open handle
    // and a null path instead.
    EXPECT_EQ(LMI_CopyResourceFileBuffer(storage, nullptr, nullptr, to.c_str(), text.c_str(),
                                         static_cast<long>(text.size())),
              LMI_OK);

    // A file keeps its name as given, folders included; names are lower-cased.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder.c_str());
    LMI_LIBRARY* target = LMI_OpenLibrary(storage, to.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(target, nullptr);
    std::string relative = "pics\\a.ico\r\n";
    EXPECT_EQ(LMI_CopyResourceFileBuffer(storage, nullptr, target, nullptr, relative.c_str(),
                                         static_cast<long>(relative.size())),
              LMI_OK);
    std::string logo = path("Logo.BMP");
    CharLowerA(logo.data());
    std::vector<std::string> expected = {logo, "d_dept.rfo", "d_emp.bin", "d_emp.rfo", "pics\\a.ico"};
    // The logo's entry name is a full path that depends on the test folder, so its place among the
    // others is not known beforehand.
    std::sort(expected.begin(), expected.end());
    // Three lines made four entries, as "d_emp" brought its ".bin" companion along while "d_dept"
    // has none. The icon is the fifth.
    EXPECT_EQ(names(target), expected);
    EXPECT_EQ(read_entry(target, logo.c_str()), std::string("BM\x01\x02", 4));
    EXPECT_EQ(read_entry(target, "d_emp.rfo"), "grid");
    EXPECT_EQ(read_entry(target, "d_emp.bin"), "companion");
    EXPECT_EQ(read_entry(target, "pics\\a.ico"), std::string("\0\0\1\0", 4));

    // One text for each way to fail: no such file, no such library, a library without the object,
    // and an object with no library named. "grids.qwl" is found through the current folder set
    // above.
    const struct {
        const char* text;
        long expected;
    } failures[] = {
        {"absent.bmp\r\n", LMI_ERR_IO},
        {"nolib.qwl(d_x)\r\n", LMI_ERR_NO_LIBRARY},
        {"grids.qwl(d_absent)\r\n", LMI_ERR_NO_ENTRY},
        {"(d_emp)\r\n", LMI_ERR_BAD_NAME},
    };
    for (const auto& f : failures)
        EXPECT_EQ(LMI_CopyResourceFileBuffer(storage, nullptr, target, nullptr, f.text, static_cast<long>(strlen(f.text))),
                  f.expected)
            << f.text;
    LMI_CloseLibrary(target);
    SetCurrentDirectoryA(previous);
    // The file goes first, because RemoveDirectoryA removes only an empty folder.
    DeleteFileA(path("pics\\a.ico").c_str());
    RemoveDirectoryA(path("pics").c_str());
}

}  // namespace
