// Entries: contents of every size round the 500-byte data blocks, the result codes, entry names,
// directory order and listings, replacement that commits only at close, and block reuse.
#include "tests/libfiles/fixture.h"

namespace {

using libtest::u32_at;
using Entries = libtest::LibraryTest;

TEST_F(Entries, ContentsRoundTripAtEverySize)
{
    // A data block carries 500 bytes, so these sizes lie on and beside the block borders: 500
    // fills one block, 501 puts a single byte into a second, 5000 fills ten, and 0 has no content
    // at all.
    const size_t sizes[] = {0, 1, 499, 500, 501, 1000, 1001, 5000};
    std::string p = path("sizes.qwl");
    ASSERT_EQ(LMI_CreateLibrary(storage, p.c_str(), nullptr), LMI_OK);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    for (size_t n : sizes) {
        std::string name = "e" + std::to_string(n) + ".bin";
        // Written in pieces that do not line up with the blocks.
        ASSERT_EQ(LMI_OpenEntry(lib, name.c_str(), LMI_MODE_WRITE, nullptr), LMI_OK);
        // The size also serves as the second argument, which gives each entry its own content;
        // entries mixed up with each other would show.
        std::string content = libtest::pattern(n, static_cast<unsigned>(n));
        // The second piece covers bytes 333 to 665 and so crosses the border at 500. 1000 bytes go
        // out as 333, 333, 333 and 1. For size 0 the loop does not run, and the entry is opened
        // and closed without a write.
        for (size_t at = 0; at < n; at += 333) {
            long piece = static_cast<long>(std::min<size_t>(333, n - at));
            ASSERT_EQ(LMI_WriteEntry(lib, content.data() + at, piece), piece);
        }
        ASSERT_EQ(LMI_CloseEntry(lib), LMI_OK);
    }
    // The library is closed and opened again, so that the reads below depend on what reached the
    // file and not on the writer's state.
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);

    lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    for (size_t n : sizes) {
        std::string name = "e" + std::to_string(n) + ".bin";
        std::string content = libtest::pattern(n, static_cast<unsigned>(n));
        // Pieces of 7 do not divide 500, so some of them straddle two blocks; one piece of 4096
        // runs over several blocks at once.
        EXPECT_EQ(read_entry(lib, name.c_str(), 7), content) << name;
        EXPECT_EQ(read_entry(lib, name.c_str(), 4096), content) << name;
        LMI_ENTRY_INFO info;
        // Takes name.data() because the call needs a writable name, which it lower-cases in place.
        EXPECT_EQ(LMI_EntryInformation(lib, name.data(), &info), LMI_OK);
        EXPECT_EQ(info.length, n);
    }
    // A read past the end answers 0; the cursor is not moved by the information call.
    ASSERT_EQ(LMI_OpenEntry(lib, "e501.bin", LMI_MODE_READ, nullptr), LMI_OK);
    char buffer[600];
    EXPECT_EQ(LMI_ReadEntry(lib, buffer, 300), 300);
    LMI_ENTRY_INFO info;
    char name[] = "e0.bin";
    EXPECT_EQ(LMI_EntryInformation(lib, name, &info), LMI_OK);
    // 501 - 300 = 201 bytes are left: 200 in the first block and 1 in the second. A short count is
    // a normal answer at the end of an entry.
    EXPECT_EQ(LMI_ReadEntry(lib, buffer, 600), 201);
    EXPECT_EQ(LMI_ReadEntry(lib, buffer, 600), 0);
    LMI_CloseLibrary(lib);
}

TEST_F(Entries, ResultCodes)
{
    std::string p = make_library("codes.qwl", {{"x.udo", "x"}});
    LMI_LIBRARY* reader = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(reader, nullptr);
    // An array and not a literal, since LMI_EntryInformation may write into the name it is given.
    char missing[] = "missing.udo";
    LMI_ENTRY_INFO info;
    char buffer[4];
    EXPECT_EQ(LMI_OpenEntry(reader, "missing.udo", LMI_MODE_READ, nullptr), LMI_ERR_NO_ENTRY);
    EXPECT_EQ(LMI_EntryInformation(reader, missing, &info), LMI_ERR_NO_ENTRY);
    EXPECT_EQ(LMI_ReadEntry(reader, buffer, 4), LMI_ERR_ENTRY_STATE) << "no entry open";
    EXPECT_EQ(LMI_CloseEntry(reader), LMI_ERR_ENTRY_STATE);
    EXPECT_EQ(LMI_OpenEntry(reader, "y.udo", LMI_MODE_WRITE, nullptr), LMI_ERR_READ_ONLY);
    EXPECT_EQ(LMI_DeleteEntry(reader, "x.udo"), LMI_ERR_READ_ONLY);
    // No entry is open here either, so this fixes the order of the checks: a read-only library is
    // reported before a wrong entry state.
    EXPECT_EQ(LMI_WriteEntry(reader, "a", 1), LMI_ERR_READ_ONLY);
    EXPECT_EQ(LMI_FindEntry(storage, "X.UDO", p.c_str()), LMI_OK);
    // The two codes tell the cases apart: the library opened but lacks the entry, or, as below,
    // there is no library to open.
    EXPECT_EQ(LMI_FindEntry(storage, "y.udo", p.c_str()), LMI_ERR_NOT_LIBRARY) << "entry absent";
    EXPECT_EQ(LMI_FindEntry(storage, "x.udo", path("none.qwl").c_str()), LMI_ERR_NO_LIBRARY);
    LMI_CloseLibrary(reader);

    LMI_LIBRARY* writer = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(LMI_DeleteEntry(writer, "missing.udo"), LMI_ERR_NO_ENTRY);
    ASSERT_EQ(LMI_OpenEntry(writer, "x.udo", LMI_MODE_READ, nullptr), LMI_OK);
    // Names compare without regard to case, so "X.udo" is recognised as the entry that is open.
    EXPECT_EQ(LMI_DeleteEntry(writer, "X.udo"), LMI_ERR_ENTRY_STATE) << "the open entry";
    EXPECT_EQ(LMI_WriteEntry(writer, "a", 1), LMI_ERR_ENTRY_STATE) << "open for reading";
    EXPECT_EQ(LMI_OpenEntry(writer, "x.udo", 2, nullptr), LMI_ERR_IO) << "no such entry mode";
    // No LMI_CloseEntry came in between, yet the delete refused above now works: the failed open
    // with mode 2 has already let go of "x.udo".
    EXPECT_EQ(LMI_DeleteEntry(writer, "x.udo"), LMI_OK);
    // The text is read_entry's form of a failure, here for an entry that no longer exists.
    EXPECT_EQ(read_entry(writer, "x.udo"), "<error -12>");
    LMI_CloseLibrary(writer);

    EXPECT_EQ(LMI_OpenLibrary(storage, p.c_str(), 4, 0), nullptr) << "no such library mode";
    EXPECT_EQ(LMI_OpenLibrary(storage, path("none.qwl").c_str(), LMI_MODE_READ, 0), nullptr);
}

TEST_F(Entries, NamesThatCannotBeWritten)
{
    std::string p = make_library("names.qwl");
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // The empty name, one character more than the 127 that fit, the characters that Windows
    // forbids in file names, and a control character.
    const std::string bad[] = {"",      std::string(128, 'n'), "a\\b", "a/b", "a:b",  "a*b",
                               "a?b",   "a\"b",                "a<b",  "a>b", "a|b",  "a\tb"};
    for (const std::string& name : bad)
        EXPECT_EQ(LMI_OpenEntry(lib, name.c_str(), LMI_MODE_WRITE, nullptr), LMI_ERR_BAD_NAME) << name;
    EXPECT_EQ(LMI_OpenEntry(lib, nullptr, LMI_MODE_WRITE, nullptr), LMI_ERR_BAD_NAME);
    // The longest name allowed: 127 characters and a terminator fill the 128-byte field.
    std::string longest(127, 'n');
    write_entry(lib, longest.c_str(), "ok");
    write_entry(lib, "with blank.sr w", "ok");
    // Only the two good names are listed, so the refused opens left nothing in the directory.
    EXPECT_EQ(names(lib), (std::vector<std::string>{longest, "with blank.sr w"}));
    LMI_CloseLibrary(lib);
}

TEST_F(Entries, NamesAreLowerCased)
{
    std::string p = make_library("case.qwl", {{"W_Main.WIN", "window"}});
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(names(lib), (std::vector<std::string>{"w_main.win"}));
    EXPECT_EQ(read_entry(lib, "W_MAIN.win"), "window");
    // A writable buffer, because the result of the lower-casing is checked in it afterwards.
    char name[] = "W_MAIN.WIN";
    LMI_ENTRY_INFO info;
    ASSERT_EQ(LMI_EntryInformation(lib, name, &info), LMI_OK);
    EXPECT_STREQ(name, "w_main.win") << "lower-cased in place";
    EXPECT_STREQ(info.name, "w_main.win");
    LMI_CloseLibrary(lib);
}

// Holds copies of the strings, so the checks do not depend on the LMI_ENTRY_INFO still being there
// after the callback.
struct Listed {
    std::string name;
    std::string comment;
    unsigned long modified;
    unsigned long length;
};

// Must have the QWAPI calling convention to be accepted as a callback. Returning 1 lets the walk
// go on to the next entry.
int QWAPI collect_listed(LMI_ENTRY_INFO* info, void* data)
{
    static_cast<std::vector<Listed>*>(data)->push_back({info->name, info->comment, info->modified, info->length});
    return 1;
}

TEST_F(Entries, ListingSelectsByPatternInDirectoryOrder)
{
    std::string p = path("list.qwl");
    ASSERT_EQ(LMI_CreateLibrary(storage, p.c_str(), nullptr), LMI_OK);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // "b.udo" goes in before "a.udo", so the listing below can be right only if the directory is
    // ordered by name and not by time of writing.
    write_entry(lib, "b.udo", "bbb", "comment b");
    write_entry(lib, "a.udo", "aaaaa", "comment a");
    write_entry(lib, "c.win", "c", "comment c");
    unsigned long now = static_cast<unsigned long>(time(nullptr));

    // Both spellings must select the same two entries: matching ignores case.
    for (const char* pattern : {".+\\.udo$", ".+\\.UDO$"}) {
        std::vector<Listed> listed;
        ASSERT_EQ(LMI_ListEntriesExtended(lib, pattern, collect_listed, &listed), LMI_OK);
        // An assertion that stops the test, because the lines below index into the vector.
        ASSERT_EQ(listed.size(), 2u) << pattern;
        EXPECT_EQ(listed[0].name, "a.udo");
        EXPECT_EQ(listed[0].comment, "comment a");
        EXPECT_EQ(listed[0].length, 5u);
        // Compared as doubles, as a difference of unsigned times would wrap if the entry's time
        // were the later one.
        EXPECT_NEAR(static_cast<double>(listed[0].modified), static_cast<double>(now), 60.0);
        EXPECT_EQ(listed[1].name, "b.udo");
        EXPECT_EQ(listed[1].comment, "comment b");
        EXPECT_EQ(listed[1].length, 3u);
    }
    EXPECT_EQ(names(lib, "win"), (std::vector<std::string>{"c.win"})) << "an unanchored search";
    EXPECT_EQ(names(lib, "^b"), (std::vector<std::string>{"b.udo"}));
    std::vector<std::string> none;
    // The star has nothing before it to repeat, so the expression is invalid. The error comes
    // before any callback, and the list stays empty.
    EXPECT_EQ(LMI_ListEntriesExtended(lib, "*a", collect, &none), LMI_ERR_BAD_NAME) << "bad pattern";
    EXPECT_TRUE(none.empty());
    LMI_CloseLibrary(lib);
}

// A callback that deletes the entry it is handed: the walk still visits every entry once.
struct Deleter {
    LMI_LIBRARY* lib;
    std::vector<std::string> seen;
};
// Adds the name to the list first and then deletes the entry through the same handle that is being
// listed.
int QWAPI delete_seen(LMI_ENTRY_INFO* info, void* data)
{
    auto* d = static_cast<Deleter*>(data);
    d->seen.push_back(info->name);
    LMI_DeleteEntry(d->lib, info->name);
    return 1;
}

TEST_F(Entries, ListingSurvivesACallbackThatChangesTheLibrary)
{
    std::string p = make_library("walk.qwl", {{"a.x", "1"}, {"b.x", "2"}, {"c.x", "3"}});
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    Deleter d{lib, {}};
    ASSERT_EQ(LMI_ListEntriesExtended(lib, ".*", delete_seen, &d), LMI_OK);
    // If the walk went by position in the live directory, deleting "a.x" would move "b.x" into its
    // place and the next step would skip it.
    EXPECT_EQ(d.seen, (std::vector<std::string>{"a.x", "b.x", "c.x"}));
    EXPECT_TRUE(names(lib).empty());
    LMI_CloseLibrary(lib);
}

TEST_F(Entries, DirectoryOfManyEntriesSpansNodeBlocks)
{
    std::string p = path("many.qwl");
    ASSERT_EQ(LMI_CreateLibrary(storage, p.c_str(), nullptr), LMI_OK);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    std::vector<std::string> expected;
    // 130 entries go in from the highest name to the lowest, so each one lands at the front of the
    // directory and pushes the others on.
    for (int i = 129; i >= 0; --i) {
        char name[16];
        // The zero padding makes the order of the names the same as that of the numbers; without
        // it "e10" would sort before "e9".
        snprintf(name, sizeof name, "e%03d.fun", i);
        write_entry(lib, name, name);
        expected.insert(expected.begin(), name);
    }
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);

    libtest::Bytes b = libtest::file_bytes(p);
    uint32_t node = u32_at(b, 32);
    // A block has 512 - 12 = 500 bytes for slots of 4 bytes, which makes 125. The other 130 - 125
    // = 5 entries go to a second block, whose successor of 0 ends the chain.
    EXPECT_EQ(u32_at(b, node * 512 + 8), 125u) << "a full first directory block";
    uint32_t next = u32_at(b, node * 512 + 4);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(u32_at(b, next * 512 + 8), 5u);
    EXPECT_EQ(u32_at(b, next * 512 + 4), 0u);

    lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(names(lib), expected);
    // Each entry contains its own name, so a slot that led to the wrong record would show in the
    // content.
    EXPECT_EQ(read_entry(lib, "e077.fun"), "e077.fun");
    LMI_CloseLibrary(lib);
}

TEST_F(Entries, ReplacementCommitsOnlyAtClose)
{
    std::string p = make_library("replace.qwl", {{"x.udo", "old content"}});
    // Old times in the entry's record, so that the replacement's own are told apart.
    LMI_LIBRARY* writer = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(writer, nullptr);
    char name[] = "x.udo";
    LMI_ENTRY_INFO before;
    ASSERT_EQ(LMI_EntryInformation(writer, name, &before), LMI_OK);
    LMI_CloseLibrary(writer);
    libtest::Bytes b = libtest::file_bytes(p);
    // Creation time at 388 and modification time at 392 of the entry record. The comment at 132 is
    // copied with 12 bytes, 11 characters and the terminator.
    libtest::set_u32(b, before.ent_block * 512 + 388, 1000);
    libtest::set_u32(b, before.ent_block * 512 + 392, 2000);
    memcpy(b.data() + before.ent_block * 512 + 132, "old comment", 12);
    libtest::put_file(p, b);

    writer = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(LMI_OpenEntry(writer, "x.udo", LMI_MODE_WRITE, nullptr), LMI_OK);
    std::string fresh = libtest::pattern(1200);
    ASSERT_EQ(LMI_WriteEntry(writer, fresh.data(), 1200), 1200);
    // Another reader of the file still sees the old content while the write is open.
    EXPECT_EQ(read_file_entry(p, "x.udo"), "old content");
    ASSERT_EQ(LMI_CloseEntry(writer), LMI_OK);
    // The commit happens when the entry is closed: a second handle sees the new content while the
    // writer still has the library open.
    EXPECT_EQ(read_file_entry(p, "x.udo"), fresh);

    LMI_ENTRY_INFO after;
    ASSERT_EQ(LMI_EntryInformation(writer, name, &after), LMI_OK);
    EXPECT_STREQ(after.comment, "old comment") << "no comment given: the old one stays";
    // A replacement keeps the creation time, while the 2000 planted as modification time gives way
    // to the present.
    EXPECT_EQ(after.created, 1000u);
    EXPECT_NEAR(static_cast<double>(after.modified), static_cast<double>(time(nullptr)), 60.0);
    EXPECT_EQ(after.length, 1200u);
    EXPECT_EQ(after.ent_block, before.ent_block) << "the entry keeps its ENT* block";

    write_entry(writer, "x.udo", "third", "new comment");
    ASSERT_EQ(LMI_EntryInformation(writer, name, &after), LMI_OK);
    EXPECT_STREQ(after.comment, "new comment");
    LMI_CloseLibrary(writer);
}

TEST_F(Entries, FailedWriteKeepsTheOldContent)
{
    std::string p = make_library("fail.qwl", {{"x.udo", "old content"}});
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // The block count from the header, taken before the failed write so that the growth of the
    // file can be measured at the end.
    uint32_t count_before = u32_at(libtest::file_bytes(p), 24);
    ASSERT_EQ(LMI_OpenEntry(lib, "x.udo", LMI_MODE_WRITE, "lost"), LMI_OK);
    // 2000 bytes take exactly four data blocks, and the write is let through in full before the
    // next one fails.
    std::string part = libtest::pattern(2000);
    ASSERT_EQ(LMI_WriteEntry(lib, part.data(), 2000), 2000);
    // The null pointer provokes the failure in the middle of an entry that already has blocks
    // written.
    EXPECT_EQ(LMI_WriteEntry(lib, nullptr, 10), LMI_ERR_IO);
    EXPECT_EQ(LMI_WriteEntry(lib, "more", 4), LMI_ERR_IO) << "the write stays failed";
    // Closing reports the failure and commits nothing, so the directory still leads to the old
    // content.
    EXPECT_EQ(LMI_CloseEntry(lib), LMI_ERR_IO);
    EXPECT_EQ(read_entry(lib, "x.udo"), "old content");
    char name[] = "x.udo";
    LMI_ENTRY_INFO info;
    ASSERT_EQ(LMI_EntryInformation(lib, name, &info), LMI_OK);
    // The comment "lost" was given at the open, but it is stored only with a commit.
    EXPECT_STREQ(info.comment, "");
    // The blocks of the failed write are free again: the next write takes them.
    write_entry(lib, "y.udo", part);
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);
    libtest::Bytes b = libtest::file_bytes(p);
    // "y.udo" has the same 2000 bytes and needs four blocks too. If those of the failed write were
    // not reused, the count would be higher by four.
    EXPECT_EQ(u32_at(b, 24), count_before + 4 + 1 + 1) << "the four data blocks of the failed write, plus the new ENT* and NOD* blocks";
    EXPECT_EQ(read_file_entry(p, "y.udo"), part);
}

// A write left open is committed by the next open of an entry, and by closing the library.
TEST_F(Entries, OpenWritesAreCommittedByTheNextOpenAndByClose)
{
    std::string p = make_library("pending.qwl", {{"a.udo", "old a"}});
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    std::string a = libtest::pattern(800, 3);
    ASSERT_EQ(LMI_OpenEntry(lib, "a.udo", LMI_MODE_WRITE, "new a"), LMI_OK);
    ASSERT_EQ(LMI_WriteEntry(lib, a.data(), 800), 800);
    // There is one open entry for each library handle, so this open has to finish "a.udo" first.
    // Nothing in the test calls LMI_CloseEntry.
    ASSERT_EQ(LMI_OpenEntry(lib, "b.udo", LMI_MODE_WRITE, nullptr), LMI_OK);
    EXPECT_EQ(read_file_entry(p, "a.udo"), a) << "committed when b.udo was opened";
    ASSERT_EQ(LMI_WriteEntry(lib, "bbb", 3), 3);
    ASSERT_EQ(LMI_OpenEntry(lib, "c.udo", LMI_MODE_WRITE, nullptr), LMI_OK);
    ASSERT_EQ(LMI_WriteEntry(lib, "c", 1), 1);
    ASSERT_EQ(LMI_OpenEntry(lib, "b.udo", LMI_MODE_READ, nullptr), LMI_OK) << "a read commits as well";
    // Replaces the entry open for reading, then leaves its own write pending for LMI_CloseLibrary
    // to commit.
    ASSERT_EQ(LMI_OpenEntry(lib, "d.udo", LMI_MODE_WRITE, nullptr), LMI_OK);
    ASSERT_EQ(LMI_WriteEntry(lib, "dd", 2), 2);
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);

    lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(names(lib), (std::vector<std::string>{"a.udo", "b.udo", "c.udo", "d.udo"}));
    const std::pair<const char*, std::string> contents[] = {{"a.udo", a}, {"b.udo", "bbb"}, {"c.udo", "c"}, {"d.udo", "dd"}};
    // Each entry was committed in a different way: "a.udo" and "c.udo" by a later open for writing
    // and for reading, "d.udo" by the close.
    for (const auto& c : contents) EXPECT_EQ(read_entry(lib, c.first), c.second) << c.first;
    char name[] = "a.udo";
    LMI_ENTRY_INFO info;
    ASSERT_EQ(LMI_EntryInformation(lib, name, &info), LMI_OK);
    EXPECT_STREQ(info.comment, "new a");
    LMI_CloseLibrary(lib);
}

TEST_F(Entries, ReplacementsReuseTheirBlocks)
{
    std::string p = make_library("reuse.qwl", {{"x.udo", libtest::pattern(5000)}});
    // Header, directory, entry and ten data blocks.
    EXPECT_EQ(u32_at(libtest::file_bytes(p), 24), 13u);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // A different second argument each round gives each replacement new content, so a block left
    // over from an earlier round would show in the last comparison.
    for (unsigned round = 2; round <= 6; ++round) {
        write_entry(lib, "x.udo", libtest::pattern(5000, round));
        // The first replacement needs ten new blocks; every later one takes the blocks freed before.
        EXPECT_EQ(u32_at(libtest::file_bytes(p), 24), 23u) << "round " << round;
    }
    EXPECT_EQ(read_entry(lib, "x.udo"), libtest::pattern(5000, 6));
    ASSERT_EQ(LMI_DeleteEntry(lib, "x.udo"), LMI_OK);
    // The new entry needs ten data blocks and an entry record, and all of them come out of the
    // free ones.
    write_entry(lib, "y.udo", libtest::pattern(5000, 7));
    LMI_CloseLibrary(lib);
    EXPECT_EQ(u32_at(libtest::file_bytes(p), 24), 23u) << "a deleted entry's blocks are reused";
    EXPECT_EQ(read_file_entry(p, "y.udo"), libtest::pattern(5000, 7));
}

TEST_F(Entries, ReadOnlyCloseWritesNothing)
{
    std::string p = make_library("ro.qwl", {{"a.udo", "a"}});
    // A full image of the file, so even a changed time or counter in the header would be noticed.
    libtest::Bytes before = libtest::file_bytes(p);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(read_entry(lib, "a.udo"), "a");
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);
    lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // Being opened for writing is not enough to make the close write; only a change does.
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK) << "nothing changed: nothing written";
    EXPECT_EQ(libtest::file_bytes(p), before);
}

}  // namespace
