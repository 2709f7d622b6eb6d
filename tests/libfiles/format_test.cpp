// The stored form: the exact bytes of the header of a new library and of the blocks a small
// library is written as, and the rules of LMI_CreateLibrary.
#include "tests/libfiles/fixture.h"

namespace {

using libtest::Bytes;
using libtest::u32_at;
using Format = libtest::LibraryTest;

// Does no bounds check, so callers first assert the file size or the block number that the offset
// comes from. The explicit length keeps zero bytes in the result, and a comparison therefore
// covers a field's padding too.
std::string field(const Bytes& b, size_t offset, size_t size)
{
    return std::string(reinterpret_cast<const char*>(b.data()) + offset, size);
}

TEST_F(Format, NewLibraryIsOneHeaderBlock)
{
    std::string p = path("new.qwl");
    ASSERT_EQ(LMI_CreateLibrary(storage, p.c_str(), "my comment"), LMI_OK);
    Bytes b = libtest::file_bytes(p);
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(field(b, 0, 4), "HDR*");
    // The name has 12 letters and is padded with four zero bytes. Without the length argument the
    // string would end at the first zero, and the 16 stored bytes would not match.
    EXPECT_EQ(field(b, 4, 16), std::string("Quillenworks\0\0\0\0", 16));
    EXPECT_EQ(field(b, 20, 4), "0600");
    EXPECT_EQ(u32_at(b, 24), 1u) << "block count";
    EXPECT_EQ(u32_at(b, 28), 0u) << "no free block";
    EXPECT_EQ(u32_at(b, 32), 0u) << "no directory";
    EXPECT_EQ(u32_at(b, 36), 0u) << "no entry";
    EXPECT_EQ(u32_at(b, 40), u32_at(b, 44)) << "created = modified";
    // The stamp is a 32-bit count of seconds on the scale of time(). A margin of 60 allows for a
    // slow run between the creation and this check.
    EXPECT_NEAR(static_cast<double>(u32_at(b, 40)), static_cast<double>(time(nullptr)), 60.0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 52), "my comment");
    // The comment starts at 52 and has room for 255 characters and a terminator, which ends it at
    // 52 + 256 = 308. The remaining 512 - 308 = 204 bytes must be zero.
    EXPECT_EQ(Bytes(b.begin() + 308, b.end()), Bytes(204, 0));
}

// The cases share one folder and run in table order: the second "x.qwd" is refused because the
// first one made the file. The others show that case is ignored in the extension and that the last
// extension decides, so "a.qwl.bak" is refused and "b.bak.qwl" accepted.
TEST_F(Format, CreateChecksExtensionAndExistence)
{
    struct Case {
        const char* name;
        long expected;
    } cases[] = {
        {"x.qwd", LMI_OK},          {"x.qwd", LMI_ERR_EXISTS},   {"x.txt", LMI_ERR_BAD_NAME},
        {"Y.TMP", LMI_OK},          {"z.QwL", LMI_OK},           {"noext", LMI_ERR_BAD_NAME},
        {"a.qwl.bak", LMI_ERR_BAD_NAME}, {"b.bak.qwl", LMI_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LMI_CreateLibrary(storage, path(c.name).c_str(), nullptr), c.expected) << c.name;
    EXPECT_EQ(GetFileAttributesA(path("x.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";
}

TEST_F(Format, LongCommentIsCutAt255)
{
    std::string p = path("c.qwl");
    std::string comment(300, 'c');
    ASSERT_EQ(LMI_CreateLibrary(storage, p.c_str(), comment.c_str()), LMI_OK);
    Bytes b = libtest::file_bytes(p);
    // strlen also proves that the terminator is there: the first zero byte must be at 52 + 255 =
    // 307, the last byte before the zero rest of the block.
    EXPECT_EQ(strlen(reinterpret_cast<const char*>(b.data() + 52)), 255u);
}

// Two entries written in reverse order: "b.udo" of 600 bytes (two DAT* blocks) and "a.udo" empty.
TEST_F(Format, BlocksOfASmallLibrary)
{
    std::string content = libtest::pattern(600);
    std::string p = path("small.qwl");
    ASSERT_EQ(LMI_CreateLibrary(storage, p.c_str(), nullptr), LMI_OK);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // The upper-case name is written first on purpose. The checks below then show both the
    // lower-casing and that directory order does not follow the order of writing.
    write_entry(lib, "B.UDO", content, "second");
    write_entry(lib, "a.udo", "", "first\tone");
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);

    Bytes b = libtest::file_bytes(p);
    ASSERT_EQ(b.size() % 512, 0u);
    uint32_t count = u32_at(b, 24);
    ASSERT_EQ(b.size(), count * 512u);
    EXPECT_EQ(u32_at(b, 36), 2u) << "entry count";
    EXPECT_GT(u32_at(b, 48), 0u) << "generation raised by the flushes";

    // Block numbers count from the start of the file, with the header as block 0. No link can
    // sensibly point to the header, which is why 0 serves as "none" and as the end of a chain.
    auto block = [&](uint32_t n) { return static_cast<size_t>(n) * 512; };
    uint32_t node = u32_at(b, 32);
    // These are assertions that stop the test, because the number is turned into an offset for
    // field(), which would read outside the buffer for a block past the end.
    ASSERT_GT(node, 0u);
    ASSERT_LT(node, count);
    EXPECT_EQ(field(b, block(node), 4), "NOD*");
    EXPECT_EQ(u32_at(b, block(node) + 4), 0u) << "one directory block";
    ASSERT_EQ(u32_at(b, block(node) + 8), 2u) << "slots used";

    // Directory order is by name: a.udo first, although it was written last.
    uint32_t first = u32_at(b, block(node) + 12);
    // Slots are four-byte block numbers starting at offset 12 of the directory block, so slot 1 is
    // at 12 + 4 = 16.
    uint32_t second = u32_at(b, block(node) + 16);
    EXPECT_EQ(field(b, block(first), 4), "ENT*");
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + block(first) + 4), "a.udo");
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + block(first) + 132), "first\tone");
    EXPECT_EQ(u32_at(b, block(first) + 396), 0u) << "length";
    EXPECT_EQ(u32_at(b, block(first) + 400), 0u) << "no data block";
    EXPECT_EQ(u32_at(b, block(first) + 404), 0u);

    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + block(second) + 4), "b.udo") << "lower-cased";
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + block(second) + 132), "second");
    EXPECT_EQ(u32_at(b, block(second) + 396), 600u);
    EXPECT_EQ(u32_at(b, block(second) + 404), 2u) << "two data blocks";
    EXPECT_EQ(u32_at(b, block(second) + 388), u32_at(b, block(second) + 392)) << "created = modified";

    uint32_t d1 = u32_at(b, block(second) + 400);
    ASSERT_GT(d1, 0u);
    ASSERT_LT(d1, count);
    EXPECT_EQ(field(b, block(d1), 4), "DAT*");
    uint32_t d2 = u32_at(b, block(d1) + 4);
    // A data block has 12 bytes of head (mark, next block, bytes used) and 500 of content. The 600
    // bytes are thus split into 500 here and 100 in the next block.
    EXPECT_EQ(u32_at(b, block(d1) + 8), 500u) << "a full first block";
    EXPECT_EQ(field(b, block(d1) + 12, 500), content.substr(0, 500));
    ASSERT_GT(d2, 0u);
    ASSERT_LT(d2, count);
    EXPECT_EQ(field(b, block(d2), 4), "DAT*");
    EXPECT_EQ(u32_at(b, block(d2) + 4), 0u) << "end of the chain";
    EXPECT_EQ(u32_at(b, block(d2) + 8), 100u);
    EXPECT_EQ(field(b, block(d2) + 12, 100), content.substr(500));

    // Every other block is free and chained from the header.
    uint32_t in_use = 1 + 1 + 2 + 2;
    uint32_t free_blocks = 0;
    // The bound on free_blocks ends the walk even if the chain runs in a circle. The sum below
    // would then exceed the block count and the test would fail instead of hanging.
    for (uint32_t f = u32_at(b, 28); f != 0 && free_blocks < count; f = u32_at(b, block(f) + 4)) {
        EXPECT_EQ(field(b, block(f), 4), "FRE*");
        ++free_blocks;
    }
    // The six blocks in use are the header, one directory block, two entry blocks and two data
    // blocks. Equality means that no block is missing from both the used set and the free chain.
    EXPECT_EQ(in_use + free_blocks, count);
}

}  // namespace
