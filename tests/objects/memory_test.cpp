// Value memory: zeroed typed blocks and their copies, the blob layout (count, bytes, spare
// zero byte) through allocation, copy and resizing, and the string copies.
#include "tests/objects/fixture.h"

namespace {

using ValueMemory = objtest::SessionTest;

// Values are allocated, copied, resized and freed through the session, with their bytes compared
// at each step. Session blocks go back through ob_free_value or ob_free_memory, while a heap copy
// goes back through QwHeap_free. A resize takes over the block it is given, so from then on only
// the returned pointer may be used or freed.
TEST_F(ValueMemory, TypedBlocksAreZeroedAndCopiesEqual)
{
    // Dirty blocks first, so that reused memory would show.
    for (int i = 0; i < 8; ++i) {
        void* dirty = qwstg_alc(storage, 16, s->lvalue_pool);
        memset(dirty, 0xAB, 16);
        ob_free_value(s, dirty);
    }
    const unsigned char value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* what;
        size_t size;
        void* fresh;
        void* copy;
    } cases[] = {
        {"decimal", 16, ob_alloc_dec(s), ob_dup_dec(s, reinterpret_cast<const PSH_DEC*>(value))},
        {"double", 8, ob_alloc_double(s), ob_dup_double(s, reinterpret_cast<const double*>(value))},
        {"longlong", 8, ob_alloc_longlong(s), ob_dup_longlong(s, reinterpret_cast<const long long*>(value))},
        {"date/time", 12, ob_alloc_time(s), ob_dup_time(s, reinterpret_cast<const PSH_TIME*>(value))},
    };
    const unsigned char zero[16] = {};
    for (const Case& c : cases) {
        ASSERT_NE(c.fresh, nullptr) << c.what;
        ASSERT_NE(c.copy, nullptr) << c.what;
        EXPECT_GE(qwstg_sz(storage, c.fresh), c.size) << c.what;
        EXPECT_EQ(memcmp(c.fresh, zero, c.size), 0) << c.what;
        EXPECT_EQ(memcmp(c.copy, value, c.size), 0) << c.what;
        ob_free_value(s, c.fresh);
        ob_free_value(s, c.copy);
    }
    // Copying null gives null, and freeing null is allowed.
    EXPECT_EQ(ob_dup_dec(s, nullptr), nullptr);
    ob_free_value(s, nullptr);
}

TEST_F(ValueMemory, BlobsCarryTheirCountAndASpareZeroByte)
{
    unsigned long counted = s->lvalue_blocks;
    auto* blob = static_cast<unsigned char*>(ob_alloc_blob(s, 3));
    ASSERT_NE(blob, nullptr);
    // The size is 4 bytes of count, 3 of data and 1 spare zero, 8 in all; the data starts at
    // offset 4 and the spare byte is at 4 + 3 = 7.
    EXPECT_GE(qwstg_sz(storage, blob), 8u);
    EXPECT_EQ(ob_blob_length(blob), 3u);
    EXPECT_EQ(blob[7], 0);
    EXPECT_EQ(s->lvalue_blocks, counted + 1) << "blocks of the lvalue sub-pool are counted";
    memcpy(blob + 4, "xyz", 3);

    auto* copy = static_cast<unsigned char*>(ob_dup_blob(s, blob));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, "\3\0\0\0xyz\0", 8), 0);

    // Growing to 6 bytes takes 4 + 6 + 1 = 11, so the spare zero moves to offset 10. Offsets 7 to
    // 9 are new data and are not checked here.
    auto* grown = static_cast<unsigned char*>(ob_realloc_blob(s, copy, 6));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(ob_blob_length(grown), 6u);
    EXPECT_EQ(memcmp(grown + 4, "xyz", 3), 0) << "old bytes kept";
    EXPECT_EQ(grown[10], 0);
    auto* shrunk = static_cast<unsigned char*>(ob_realloc_blob(s, grown, 1));
    // In the literal, \0x is a zero byte followed by the letter x: the count is now 1, one old
    // byte is kept and the zero follows it directly.
    EXPECT_EQ(memcmp(shrunk, "\1\0\0\0x\0", 6), 0);
    // Resizing null allocates a new blob; with length 0 it is still 5 bytes, the count and the
    // spare zero.
    auto* fresh = static_cast<unsigned char*>(ob_realloc_blob(s, nullptr, 0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(memcmp(fresh, "\0\0\0\0\0", 5), 0);

    qwstg_subpool* own = qwstg_new_pool(storage);
    void* elsewhere = ob_alloc_counted_block(s, 2, own);
    ASSERT_NE(elsewhere, nullptr);
    // The two counted blocks are blob and its copy; the blob made by resizing null is not counted
    // either.
    EXPECT_EQ(s->lvalue_blocks, counted + 2) << "resizing and other sub-pools are not counted";
    // With 5 bytes of overhead, 0xFFFFFFFC becomes 0x100000001, which is 1 in 32 bits. The call
    // has to refuse this rather than return a tiny block.
    EXPECT_EQ(ob_alloc_counted_block(s, 0xFFFFFFFCul, nullptr), nullptr) << "size would wrap";
    qwstg_free_pool(storage, own);
    ob_free_value(s, blob);
    ob_free_value(s, shrunk);
    ob_free_value(s, fresh);
}

TEST_F(ValueMemory, StringCopies)
{
    char* fresh = ob_alloc_string(s, 10);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh[0], 0);

    const char* text = "text";
    char* copies[] = {ob_dup_string(s, text), ob_pool_strdup(s, text, nullptr),
                      ob_pool_strdup(s, text, s->temp_pool)};
    for (char* c : copies) {
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, text);
        EXPECT_STREQ(c, text);
    }
    EXPECT_EQ(ob_dup_string(s, nullptr), nullptr);
    EXPECT_EQ(ob_pool_strdup(s, nullptr, nullptr), nullptr);

    char* heap = ob_heap_strdup(s, text);
    ASSERT_NE(heap, nullptr);
    EXPECT_STREQ(heap, text);
    // This copy belongs to the heap, not to the session's storage, so the session's free calls
    // must not be used on it.
    QwHeap_free(heap);

    // Resizing null allocates. The 4 bytes copied in include the terminating zero, so the string
    // is still whole after the block grows to 4000.
    auto* block = static_cast<char*>(ob_realloc_memory_dbg(s, nullptr, 4, nullptr));
    ASSERT_NE(block, nullptr);
    memcpy(block, "abc", 4);
    block = static_cast<char*>(ob_realloc_memory_dbg(s, block, 4000, s->temp_pool));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    ob_free_memory(s, block);
    for (char* c : copies)
        ob_free_memory(s, c);
    ob_free_value(s, fresh);
}

}  // namespace
