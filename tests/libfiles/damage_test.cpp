// Damaged libraries: every block number, chain, count and length of the file is checked. A
// damaged directory refuses the open; a damaged data chain fails the read of that entry with
// LMI_ERR_DAMAGED while the rest of the library stays readable; a read-write open, which checks
// every chain, refuses any of them.
#include "tests/libfiles/fixture.h"

#include <functional>

namespace {

using libtest::Bytes;
using libtest::set_u32;
using libtest::u32_at;
using Damage = libtest::LibraryTest;

// Where the blocks of the fixture library lie: "a.udo" has three data blocks, "b.udo" one.
struct Layout {
    uint32_t count;
    uint32_t node;
    uint32_t ent_a;
    uint32_t ent_b;
    uint32_t dat_a[3];
};

// Follows block numbers out of the raw bytes without checking them, so it must be given an
// undamaged image. The offsets it relies on: the header holds the block count at 24 and the
// directory head at 32, a directory block has its slots from 12 on, an entry record names its
// first data block at 400, and a data block names its successor at 4. Slots follow name order, so
// "a.udo" is in the first and "b.udo" in the second.
Layout layout_of(const Bytes& b)
{
    Layout l = {};
    l.count = u32_at(b, 24);
    l.node = u32_at(b, 32);
    l.ent_a = u32_at(b, l.node * 512 + 12);
    l.ent_b = u32_at(b, l.node * 512 + 16);
    l.dat_a[0] = u32_at(b, l.ent_a * 512 + 400);
    l.dat_a[1] = u32_at(b, l.dat_a[0] * 512 + 4);
    l.dat_a[2] = u32_at(b, l.dat_a[1] * 512 + 4);
    return l;
}

// Turns a block number into a file offset: block 3, offset 400 is byte 3 * 512 + 400 = 1936.
size_t at(uint32_t block, size_t offset = 0) { return static_cast<size_t>(block) * 512 + offset; }

struct Case {
    const char* what;
    // Changes the image in place. The Layout describes the blocks as they were before the change.
    std::function<void(Bytes&, const Layout&)> damage;
    bool opens_for_reading;
    // Looked at only if the open for reading succeeds; the rows that refuse it hold 0 as filler.
    long reading_a;             // LMI_OK: "a.udo" reads whole
    // False in every row, since a writer must trust the whole block map before it hands out
    // blocks.
    bool opens_for_writing;
};

TEST_F(Damage, EveryDamageIsCaught)
{
    // 1200 bytes fill blocks of 500, 500 and 200, so the chain has a first, a middle and a last
    // block to damage.
    const std::string a = libtest::pattern(1200);
    // The first six rows damage data chains, which opening for reading does not walk; the others
    // damage the header, the directory, an entry record or the file size, and no open succeeds. In
    // the shared-block row "a.udo" still reads whole, because its own chain is intact. 5000 bytes
    // would need ten blocks where the chain has three, and 126 slots would need 12 + 126 * 4 = 516
    // bytes of a 512-byte block.
    const Case cases[] = {
        {"a data block that loops back to itself",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.dat_a[1], 4), l.dat_a[1]); }, true, LMI_ERR_DAMAGED, false},
        {"the last data block chained on to the first",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.dat_a[2], 4), l.dat_a[0]); }, true, LMI_ERR_DAMAGED, false},
        {"a chain step past the end",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.dat_a[0], 4), 999); }, true, LMI_ERR_DAMAGED, false},
        {"a data block that is not DAT*",
         [](Bytes& b, const Layout& l) { memcpy(b.data() + at(l.dat_a[1]), "FRE*", 4); }, true, LMI_ERR_DAMAGED, false},
        {"a short block inside the chain",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.dat_a[0], 8), 400); }, true, LMI_ERR_DAMAGED, false},
        {"the two entries share a data block",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.ent_b, 400), l.dat_a[2]); }, true, LMI_OK, false},
        {"an entry's first data block past the end",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.ent_a, 400), 999); }, false, 0, false},
        {"an entry longer than its blocks",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.ent_a, 396), 5000); }, false, 0, false},
        {"a directory slot past the end",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.node, 16), 999); }, false, 0, false},
        {"a directory slot naming the header",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.node, 16), 0); }, false, 0, false},
        {"two slots naming one entry",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.node, 16), l.ent_a); }, false, 0, false},
        {"a directory chain that loops",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.node, 4), l.node); }, false, 0, false},
        {"more slots than a block holds",
         [](Bytes& b, const Layout& l) { set_u32(b, at(l.node, 8), 126); }, false, 0, false},
        {"an entry count that disagrees",
         [](Bytes& b, const Layout&) { set_u32(b, 36, 3); }, false, 0, false},
        {"a directory head past the end",
         [](Bytes& b, const Layout&) { set_u32(b, 32, 999); }, false, 0, false},
        {"a truncated file",
         [](Bytes& b, const Layout&) { b.resize(b.size() - 512); }, false, 0, false},
        {"a file cut inside a block",
         [](Bytes& b, const Layout&) { b.resize(b.size() - 100); }, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = make_library("damaged.qwl", {{"a.udo", a}, {"b.udo", "bbbbbbbbbb"}});
        Bytes b = libtest::file_bytes(p);
        // layout_of runs before the damage is done, so the offsets come from the intact chain.
        c.damage(b, layout_of(b));
        libtest::put_file(p, b);

        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
        EXPECT_EQ(lib != nullptr, c.opens_for_reading);
        if (lib) {
            // read_entry reports a failure as text, so one string comparison covers both the
            // content and the error code.
            std::string expected_a = c.reading_a == LMI_OK ? a : "<error " + std::to_string(c.reading_a) + ">";
            EXPECT_EQ(read_entry(lib, "a.udo"), expected_a);
            EXPECT_EQ(read_entry(lib, "a.udo", 1), expected_a) << "again, byte by byte";
            LMI_CloseLibrary(lib);
        } else {
            // A library that is there but refuses to open gives the same code here as a missing
            // file.
            EXPECT_EQ(LMI_FindEntry(storage, "a.udo", p.c_str()), LMI_ERR_NO_LIBRARY);
        }
        lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
        EXPECT_EQ(lib != nullptr, c.opens_for_writing);
        // No row expects this open to succeed, but if one does, the handle must not stay open
        // across the steps below.
        if (lib) LMI_CloseLibrary(lib);
        // b is the damaged image, so this shows that the refused open neither repaired nor
        // shortened the file.
        EXPECT_EQ(libtest::file_bytes(p), b) << "a damaged file is left as it is";
        // The next case makes a library under the same name. DeleteFileA also fails while the file
        // is held open without delete sharing, which would reveal a handle left over from a
        // refused open.
        ASSERT_TRUE(DeleteFileA(p.c_str()));
    }
}

TEST_F(Damage, OtherEntriesStayReadable)
{
    std::string p = make_library("partly.qwl", {{"a.udo", libtest::pattern(1200)}, {"b.udo", "bbbbbbbbbb"}});
    Bytes b = libtest::file_bytes(p);
    Layout l = layout_of(b);
    set_u32(b, at(l.dat_a[1], 4), l.dat_a[1]);
    libtest::put_file(p, b);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(LMI_OpenEntry(lib, "a.udo", LMI_MODE_READ, nullptr), LMI_OK);
    char buffer[2000];
    // The buffer is larger than the entry, so a single call has to walk the whole chain. It
    // answers the error, not a count of the bytes that came before the loop.
    EXPECT_EQ(LMI_ReadEntry(lib, buffer, 2000), LMI_ERR_DAMAGED);
    EXPECT_EQ(LMI_ReadEntry(lib, buffer, 2000), LMI_ERR_DAMAGED) << "the failure stays";
    // Opening another entry leaves the failed one behind; the failure belongs to the entry and not
    // to the library handle.
    EXPECT_EQ(read_entry(lib, "b.udo"), "bbbbbbbbbb");
    EXPECT_EQ(LMI_GetHexAsciiForEntry(storage, lib, "a.udo"), nullptr);
    LMI_CloseLibrary(lib);
}

TEST_F(Damage, UnterminatedNamesAreCut)
{
    std::string p = make_library("names.qwl", {{"a.udo", "a"}});
    Bytes b = libtest::file_bytes(p);
    uint32_t ent = u32_at(b, u32_at(b, 32) * 512 + 12);
    // The name field is bytes 4 to 131 of the record and the comment field bytes 132 to 387. Both
    // are filled to the last byte, so neither holds a terminating zero.
    memset(b.data() + at(ent, 4), 'x', 128);
    memset(b.data() + at(ent, 132), 'c', 256);
    libtest::put_file(p, b);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    // One byte of the 128 goes to the terminator, which leaves 127 characters; the comment below
    // keeps 255 of its 256 likewise.
    EXPECT_EQ(names(lib), (std::vector<std::string>{std::string(127, 'x')}));
    char name[128];
    memset(name, 'x', 127);
    name[127] = '\0';
    LMI_ENTRY_INFO info;
    ASSERT_EQ(LMI_EntryInformation(lib, name, &info), LMI_OK);
    EXPECT_EQ(strlen(info.comment), 255u);
    LMI_CloseLibrary(lib);
}

TEST_F(Damage, FilesThatAreNoLibrary)
{
    struct Case {
        const char* what;
        Bytes content;
    };
    // One block whose count of 1 at offset 24 agrees with its size of 512 bytes.
    Bytes wrong_product(512, 0);
    memcpy(wrong_product.data(), "HDR*Quillenwork", 15);
    memcpy(wrong_product.data() + 20, "0600", 4);
    wrong_product[24] = 1;
    // A real library in which just the format mark is changed, so nothing else can be the reason
    // for the refusal.
    Bytes wrong_format = libtest::file_bytes(make_library("good.qwl"));
    memcpy(wrong_format.data() + 20, "0500", 4);
    // Four blocks with a trailer in the last one, at 1536. Its base field at 1540 says 100000, far
    // beyond the 2048 bytes there are.
    Bytes bad_trailer(2048, 'M');
    memcpy(bad_trailer.data() + 1536, "TRL*", 4);
    libtest::set_u32(bad_trailer, 1540, 100000);
    const Case cases[] = {
        {"empty", {}},
        {"text", Bytes(700, 'x')},
        {"another product", wrong_product},
        {"another format", wrong_format},
        {"a trailer pointing beyond the file", bad_trailer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = path("nolib.qwl");
        libtest::put_file(p, c.content);
        EXPECT_EQ(LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0), nullptr);
        // Deleting depends on the file being recognised as a library, so a wrong path cannot
        // remove some other file.
        EXPECT_EQ(LMI_DeleteLibrary(storage, p.c_str()), LMI_ERR_NOT_LIBRARY);
        EXPECT_NE(GetFileAttributesA(p.c_str()), INVALID_FILE_ATTRIBUTES) << "not deleted";
    }
}

}  // namespace
