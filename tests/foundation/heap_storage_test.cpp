// The process heap and the storage contexts: parent/child cascades, arena lifetime of contexts
// and sub-pools (watched through qwstg_stat), the edge sizes, and concurrent use of one context.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <set>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/heap_internal.h"
#include "foundation/storage_fail.h"
#include "tests/foundation/child_run.h"

namespace {

// Under QW_HEAP_CHECK or QW_HEAP_FILL every block is a heap block of its own, so that the heap's
// checks see each use: the small blocks' places (cut side by side, a freed one's place reused)
// are the heap's then, and only the plain storage is checked for them.
bool small_blocks_pooled() { return !qw::heap::switches().check && !qw::heap::switches().fill; }

long heap_blocks() {
    qwstg_statistics s;
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

long context_blocks(qwstg_context* c) {
    qwstg_statistics s;
    qwstg_stat(c, &s);
    return s.used_blocks;
}

TEST(Heap, ReallocKeepsContentsAndNullAllocates) {
    char* p = static_cast<char*>(QwHeap_realloc(nullptr, 4));
    ASSERT_NE(p, nullptr);
    memcpy(p, "abc", 4);
    p = static_cast<char*>(QwHeap_realloc(p, 100000));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(QwHeap_size(p), 100000u);
    p = static_cast<char*>(QwHeap_realloc(p, 2));
    EXPECT_EQ(memcmp(p, "ab", 2), 0);
    QwHeap_free(p);
    QwHeap_free(nullptr);
}

TEST(Heap, CallocZeroFillsAndRefusesOverflow) {
    unsigned char* p = static_cast<unsigned char*>(QwHeap_calloc(10, 7));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(p[i], 0);
    QwHeap_free(p);
    EXPECT_EQ(QwHeap_calloc(0x10000, 0x10001), nullptr);
    EXPECT_EQ(QwHeap_malloc(0xFFFFFFF0u), nullptr);
}

TEST(Heap, FreeingAParentFreesItsChildren) {
    long before = heap_blocks();
    void* parent = QwHeap_malloc(16);
    void* child = QwHeap_malloc_child(parent, 16);
    QwHeap_malloc_child(child, 16);  // a grandchild
    QwHeap_malloc_child(parent, 16);
    EXPECT_EQ(heap_blocks(), before + 4);
    // Moving the parent keeps the links: the cascade still reaches every child.
    parent = QwHeap_realloc(parent, 1 << 20);
    ASSERT_NE(parent, nullptr);
    QwHeap_free(parent);
    EXPECT_EQ(heap_blocks(), before);
}

TEST(Heap, FreeingAChildDetachesItFromItsParent) {
    long before = heap_blocks();
    void* parent = QwHeap_malloc(8);
    void* a = QwHeap_malloc_child(parent, 8);
    QwHeap_malloc_child(parent, 8);
    QwHeap_free(a);
    EXPECT_EQ(heap_blocks(), before + 2);
    QwHeap_free(parent);
    EXPECT_EQ(heap_blocks(), before);
}

TEST(Heap, DeepChainFreesWithoutRecursion) {
    long before = heap_blocks();
    void* root = QwHeap_malloc(4);
    void* p = root;
    for (int i = 0; i < 100000; ++i)
        p = QwHeap_malloc_child(p, 4);
    QwHeap_free(root);
    EXPECT_EQ(heap_blocks(), before);
}

TEST(Storage, AllocationEdges) {
    qwstg_context* c = qwstg_begin(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(qwstg_alc(c, 0, nullptr), nullptr);
    EXPECT_EQ(qwstg_alc(nullptr, 8, nullptr), nullptr);
    EXPECT_EQ(qwstg_alc(c, 0xFFFFFFF0u, nullptr), nullptr);
    char* p = static_cast<char*>(qwstg_realc(c, nullptr, 5, nullptr));  // null block allocates
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qwstg_sz(c, p), 5u);
    memcpy(p, "hello", 5);
    p = static_cast<char*>(qwstg_realc(c, p, 50000, nullptr));
    EXPECT_EQ(memcmp(p, "hello", 5), 0);
    EXPECT_EQ(qwstg_sz(c, p), 50000u);
    EXPECT_EQ(qwstg_realc(c, p, 0, nullptr), nullptr);  // size 0 frees
    EXPECT_EQ(context_blocks(c), 0);
    qwstg_fee(c, nullptr);
    EXPECT_EQ(qwstg_strdup(c, nullptr, nullptr), nullptr);
    char* s = qwstg_strdup(c, "text", nullptr);
    EXPECT_STREQ(s, "text");
    qwstg_end(c);
    qwstg_end(nullptr);
}

TEST(Storage, NameIsTheFirstMemberAndNotCopied) {
    static const char kName[] = "Executable RTE/RTF";
    qwstg_context* c = qwstg_begin_allocflags(0, 0x1234);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, nullptr);
    c->name = kName;
    EXPECT_EQ(*reinterpret_cast<const char* const*>(c), kName);
    qwstg_end(c);
}

TEST(Storage, SubPoolsAreArenas) {
    qwstg_context* c = qwstg_begin_nofast(8192);
    qwstg_subpool* pool = qwstg_new_pool(c);
    qwstg_subpool* group = qwstg_new_pool_sized_nofast(c, 65535);
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 1000; ++i) {
        qwstg_alc(c, 100, pool);
        qwstg_alc(c, 10, group);
    }
    void* kept = qwstg_alc(c, 10, nullptr);
    void* freed_one_by_one = qwstg_alc(c, 10, pool);
    qwstg_fee(c, freed_one_by_one);  // the block knows its sub-pool
    EXPECT_EQ(context_blocks(c), 2001);
    EXPECT_EQ(qwstg_free_pool(c, pool), 1);
    EXPECT_EQ(context_blocks(c), 1001);
    EXPECT_EQ(qwstg_free_pool(c, pool), 0);  // already gone
    qwstg_context* other = qwstg_begin(0);
    EXPECT_EQ(qwstg_free_pool(other, group), 0);  // not a sub-pool of that context
    qwstg_end(other);
    qwstg_fee(c, kept);
    long heap_before_end = heap_blocks();
    qwstg_end(c);  // frees the remaining sub-pool with its 1000 blocks
    EXPECT_LT(heap_blocks(), heap_before_end);
}

// The bytes of every heap of the process in use, as the system counts them.
size_t busy_bytes() {
    HANDLE heaps[256];
    DWORD n = GetProcessHeaps(256, heaps);
    size_t bytes = 0;
    for (DWORD h = 0; h < n && h < 256; ++h) {
        PROCESS_HEAP_ENTRY e{};
        HeapLock(heaps[h]);
        while (HeapWalk(heaps[h], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += e.cbData;
        HeapUnlock(heaps[h]);
    }
    return bytes;
}

// Emptying a pool frees all its blocks (small ones cut from chunks, larger ones, blocks already
// freed one by one) and keeps it for more; another pool's blocks stay as they were, and a pool
// emptied over and over holds no more of the system's memory than after its first round.
TEST(Storage, AnEmptiedPoolIsUsedAgain) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* work = qwstg_new_pool(c);
    qwstg_subpool* kept = qwstg_new_pool(c);
    ASSERT_NE(work, nullptr);
    char* survivor = qwstg_strdup(c, "kept across the emptying", kept);
    const size_t before = busy_bytes();
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 400; ++i) {
            char* b = static_cast<char*>(qwstg_alc(c, static_cast<size_t>(1 + (i * 37) % 5000), work));
            ASSERT_NE(b, nullptr);
            b[0] = 'x';
            if (i % 7 == 0)
                qwstg_fee(c, b);
        }
        EXPECT_GT(context_blocks(c), 300);
        if (round == 0) {
            EXPECT_GT(busy_bytes(), before + 500000) << "the measure sees the pool's blocks";
        }
        EXPECT_EQ(qwstg_empty_pool(c, work), 1);
        EXPECT_EQ(context_blocks(c), 1) << "only the kept pool's text";
        EXPECT_LT(busy_bytes(), before + 4096) << "round " << round;
    }
    EXPECT_STREQ(survivor, "kept across the emptying");
    void* again = qwstg_alc(c, 40, work);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(qwstg_sz(c, again), 40u);
    qwstg_context* other = qwstg_begin(0);
    EXPECT_EQ(qwstg_empty_pool(other, work), 0);  // not a pool of that context
    EXPECT_EQ(qwstg_empty_pool(c, nullptr), 0);
    qwstg_end(other);
    EXPECT_EQ(context_blocks(c), 2);
    qwstg_end(c);
}

// A pool emptied after a little work holds one chunk of small blocks, one larger block, or a
// large block freed beside small ones: each emptied over and over gives all its memory back.
TEST(Storage, APoolEmptiedAfterALittleWorkGivesItsMemoryBack) {
    const struct {
        const char* what;
        std::vector<size_t> sizes;  // made in each round
        bool free_first;            // the first block freed before the emptying
    } kRounds[] = {
        {"small blocks", {16, 40, 100, 8}, false},
        {"one larger block", {20000}, false},
        {"a larger block freed, small ones kept", {20000, 24, 64}, true},
        {"nothing", {}, false},
    };
    for (const auto& r : kRounds) {
        qwstg_context* c = qwstg_begin(0);
        qwstg_subpool* work = qwstg_new_pool(c);
        ASSERT_NE(work, nullptr);
        size_t before = 0;
        for (int round = 0; round < 200; ++round) {
            std::vector<char*> blocks;
            for (size_t size : r.sizes) {
                blocks.push_back(static_cast<char*>(qwstg_alc(c, size, work)));
                ASSERT_NE(blocks.back(), nullptr) << r.what;
                memset(blocks.back(), 'x', size);
            }
            if (r.free_first && !blocks.empty())
                qwstg_fee(c, blocks[0]);
            EXPECT_EQ(qwstg_empty_pool(c, work), 1) << r.what;
            if (round == 0)
                before = busy_bytes();
        }
        EXPECT_LT(busy_bytes(), before + 4096) << r.what;
        qwstg_statistics stats{};
        qwstg_stat(c, &stats);
        EXPECT_EQ(stats.used_blocks, 0) << r.what;
        char* again = static_cast<char*>(qwstg_alc(c, 40, work));
        ASSERT_NE(again, nullptr) << r.what;
        EXPECT_EQ(qwstg_sz(c, again), 40u);
        qwstg_end(c);
    }
}

// Small blocks are made in a few fixed sizes and reused after a free: what a caller sees (its
// size, its contents through a realloc, the counts, the sub-pool it belongs to) stays exact.
TEST(Storage, SmallBlocksReusedStayExact) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    char* a = static_cast<char*>(qwstg_alc(c, 20, nullptr));
    memcpy(a, "0123456789abcdefghi", 20);
    a = static_cast<char*>(qwstg_realc(c, a, 30, nullptr));  // grows within its made size
    EXPECT_EQ(qwstg_sz(c, a), 30u);
    EXPECT_STREQ(a, "0123456789abcdefghi");
    a = static_cast<char*>(qwstg_realc(c, a, 100, pool));  // to a larger small size (it stays in its pool)
    EXPECT_EQ(qwstg_sz(c, a), 100u);
    EXPECT_STREQ(a, "0123456789abcdefghi");
    a = static_cast<char*>(qwstg_realc(c, a, 300, nullptr));  // past every small size
    EXPECT_EQ(qwstg_sz(c, a), 300u);
    EXPECT_STREQ(a, "0123456789abcdefghi");
    a = static_cast<char*>(qwstg_realc(c, a, 12, nullptr));
    EXPECT_EQ(memcmp(a, "0123456789ab", 12), 0);
    qwstg_statistics s;
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 1);
    EXPECT_EQ(s.bytes_in_use, 12);

    std::vector<void*> blocks;
    for (size_t size = 1; size <= 260; ++size)
        blocks.push_back(qwstg_alc(c, size, (size & 1) ? pool : nullptr));
    for (void* b : blocks)
        qwstg_fee(c, b);
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 1);
    EXPECT_EQ(s.bytes_in_use, 12);
    void* again = qwstg_alc(c, 7, pool);  // possibly a freed one: it reports the new size
    EXPECT_EQ(qwstg_sz(c, again), 7u);
    EXPECT_EQ(qwstg_free_pool(c, pool), 1);  // its freed blocks go with it
    void* after = qwstg_alc(c, 7, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(qwstg_sz(c, after), 7u);
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 2);
    EXPECT_EQ(s.bytes_in_use, 19);
    qwstg_end(c);
}

// A pool keeps every small block freed, however many, and serves the next requests of that size
// from them (a grid retrieving again reuses the blocks of the rows it let go); they go with it.
TEST(Storage, EveryFreedSmallBlockIsReused) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    constexpr int kBlocks = 5000;
    std::vector<void*> first;
    for (int i = 0; i < kBlocks; ++i)
        first.push_back(qwstg_alc(c, 40, pool));
    for (void* b : first)
        qwstg_fee(c, b);
    std::sort(first.begin(), first.end());
    for (int i = 0; i < kBlocks; ++i)  // blocks of another size take none of them
        qwstg_alc(c, 100, pool);
    int reused = 0;
    for (int i = 0; i < kBlocks; ++i) {
        void* b = qwstg_alc(c, 33 + i % 16, pool);  // any size made in the same size
        reused += std::binary_search(first.begin(), first.end(), b) ? 1 : 0;
    }
    if (small_blocks_pooled()) {
        EXPECT_EQ(reused, kBlocks);
    }
    qwstg_statistics s;
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 2 * kBlocks);
    EXPECT_EQ(qwstg_free_pool(c, pool), 1);
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 0);
    qwstg_end(c);
}

// A run of blocks is made as as many single requests would be: distinct blocks of the size, in
// the pool asked for, counted in the statistics; freed, small ones are taken again by the next
// run of their size. Bad requests make none.
TEST(Storage, ARunOfBlocksIsMadeAsSingleRequestsWouldBe) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    for (size_t size : {size_t{24}, size_t{116}, size_t{5000}}) {
        SCOPED_TRACE(size);
        void* blocks[6] = {};
        ASSERT_EQ(qwstg_alc_run(c, size, 5, pool, blocks), 5u);
        EXPECT_EQ(blocks[5], nullptr);  // only count entries are written
        std::set<void*> distinct(blocks, blocks + 5);
        EXPECT_EQ(distinct.size(), 5u);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(qwstg_sz(c, blocks[i]), size);
            memset(blocks[i], 0x5A, size);  // the whole size is usable
        }
        qwstg_statistics st;
        qwstg_stat(c, &st);
        EXPECT_EQ(st.used_blocks, 5);
        EXPECT_EQ(st.bytes_in_use, static_cast<long>(5 * size));
        qwstg_fee_list(c, blocks, 5);
        EXPECT_EQ(context_blocks(c), 0);
        void* again[5] = {};
        ASSERT_EQ(qwstg_alc_run(c, size, 5, pool, again), 5u);
        if (size <= 256) {
            for (void* b : again)
                EXPECT_TRUE(distinct.count(b)) << b;
        }
        qwstg_fee_list(c, again, 5);
    }
    // freeing the pool frees what a run made in it
    void* kept[3] = {};
    ASSERT_EQ(qwstg_alc_run(c, 40, 3, pool, kept), 3u);
    EXPECT_EQ(qwstg_free_pool(c, pool), 1);
    EXPECT_EQ(context_blocks(c), 0);
    void* none[2] = {};
    EXPECT_EQ(qwstg_alc_run(nullptr, 16, 2, nullptr, none), 0u);
    EXPECT_EQ(qwstg_alc_run(c, 0, 2, nullptr, none), 0u);
    EXPECT_EQ(qwstg_alc_run(c, 16, 2, nullptr, nullptr), 0u);
    EXPECT_EQ(qwstg_alc_run(c, 16, 0, nullptr, none), 0u);
    EXPECT_EQ(none[0], nullptr);
    qwstg_end(c);
}

// The tests' fail switch counts each block of a run as one request, as qwstg_alc counts its own:
// the run of the failing one ends there, and the switch is off after it.
TEST(Storage, TheFailSwitchCountsEachBlockOfARun)
{
    qwstg_context* c = qwstg_begin(0);
    void* blocks[8] = {};
    qwstg_fail_switch(c, 6, 0);
    ASSERT_NE(qwstg_alc(c, 16, nullptr), nullptr);                // request 1
    EXPECT_EQ(qwstg_alc_run(c, 24, 3, nullptr, blocks), 3u);      // 2 to 4
    EXPECT_EQ(qwstg_alc_run(c, 24, 3, nullptr, blocks + 3), 1u);  // 5 made, 6 fails
    EXPECT_EQ(context_blocks(c), 5);
    EXPECT_EQ(qwstg_alc_run(c, 24, 3, nullptr, blocks + 4), 3u);  // off
    EXPECT_EQ(context_blocks(c), 8);
    qwstg_end(c);
}

// A list of blocks frees as the blocks would one by one: small ones of two pools (kept for reuse),
// heap blocks, blocks of another context, nulls skipped; the array itself stays.
TEST(Storage, AListOfBlocksFreesAsEachWould) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_context* other = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    void* kept = qwstg_alc(c, 24, nullptr);
    std::vector<void*> list = {qwstg_alc(c, 40, nullptr), nullptr,
                               qwstg_alc(c, 40, pool),    qwstg_alc(other, 100, nullptr),
                               qwstg_alc(c, 5000, pool),  qwstg_alc(c, 120, nullptr)};
    std::vector<void*> small = {list[0], list[2], list[5]};
    std::sort(small.begin(), small.end());
    qwstg_fee_list(c, list.data(), static_cast<unsigned long>(list.size()));
    EXPECT_EQ(list[1], nullptr);
    EXPECT_NE(list[3], nullptr);  // the entries are left as they were
    qwstg_statistics s;
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 1);
    EXPECT_EQ(s.bytes_in_use, 24);
    EXPECT_EQ(context_blocks(other), 0);
    void* again[] = {qwstg_alc(c, 40, nullptr), qwstg_alc(c, 40, pool), qwstg_alc(c, 120, nullptr)};
    for (void* b : again)
        EXPECT_TRUE(std::binary_search(small.begin(), small.end(), b));
    qwstg_fee_list(c, nullptr, 3);  // no array: nothing
    qwstg_fee(c, kept);
    qwstg_end(other);
    qwstg_end(c);
}

// Small blocks are cut side by side from larger chunks: one grown past the small sizes moves out
// whole and its neighbours, written before and after, keep their contents.
TEST(Storage, AGrownSmallBlockLeavesItsNeighboursAlone) {
    qwstg_context* c = qwstg_begin(0);
    char* blocks[3];
    for (int i = 0; i < 3; ++i) {
        blocks[i] = static_cast<char*>(qwstg_alc(c, 200, nullptr));
        memset(blocks[i], 'a' + i, 200);
    }
    char* grown = static_cast<char*>(qwstg_realc(c, blocks[1], 5000, nullptr));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(qwstg_sz(c, grown), 5000u);
    EXPECT_EQ(std::count(grown, grown + 200, 'b'), 200);
    memset(grown + 200, 'x', 4800);
    grown = static_cast<char*>(qwstg_realc(c, grown, 9000, nullptr));  // now a heap block of its own
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::count(grown, grown + 200, 'b') + std::count(grown + 200, grown + 5000, 'x'), 5000);
    EXPECT_EQ(std::count(blocks[0], blocks[0] + 200, 'a'), 200);
    EXPECT_EQ(std::count(blocks[2], blocks[2] + 200, 'c'), 200);
    char* reused = static_cast<char*>(qwstg_alc(c, 250, nullptr));  // the place the grown one left
    if (small_blocks_pooled()) {
        EXPECT_EQ(reused, blocks[1]);
    }
    qwstg_statistics s;
    qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 4);
    EXPECT_EQ(s.bytes_in_use, 200 + 9000 + 200 + 250);
    qwstg_end(c);
}

// Blocks of one size made one after another lie side by side, whatever blocks of other sizes are
// made between them (the rows of a grid between their values): a constant step a little larger
// than the size, broken only where a new chunk begins, and none overlaps another; those of 97 to
// 120 bytes begin cache lines. A pool that makes one block of each size holds no more than one
// large chunk would.
TEST(Storage, BlocksOfOneSizeLieSideBySide) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    constexpr int kRows = 2000;
    struct Made {
        char* at;
        size_t size;
    };
    std::vector<Made> made;
    std::vector<char*> rows;
    for (int i = 0; i < kRows; ++i)
        for (size_t size : {size_t{92}, size_t{5}, static_cast<size_t>(21 - i % 20), size_t{300}}) {
            char* b = static_cast<char*>(qwstg_alc(c, size, pool));
            ASSERT_NE(b, nullptr);
            memset(b, static_cast<char>(made.size()), size);
            made.push_back({b, size});
            if (size == 92)
                rows.push_back(b);
        }
    std::map<ptrdiff_t, int> steps;
    for (int i = 1; i < kRows; ++i)
        ++steps[rows[i] - rows[i - 1]];
    auto most = std::max_element(steps.begin(), steps.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    if (small_blocks_pooled()) {
        EXPECT_GE(most->second, kRows - 10) << "the rows lie at one step but where a chunk begins";
        EXPECT_GE(most->first, 92);
        EXPECT_LE(most->first, 96 + 16) << "a small block's record is a few words";
    }
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(std::count(made[i].at, made[i].at + made[i].size, static_cast<char>(i)),
                  static_cast<long>(made[i].size))
            << "block " << i << " overlaps another";
    qwstg_end(c);

    // blocks of 120 bytes fill two cache lines each with their record and begin a line
    c = qwstg_begin(0);
    for (int i = 0; i < 100; ++i) {
        auto at = reinterpret_cast<uintptr_t>(qwstg_alc(c, 97 + i % 24, nullptr));
        if (small_blocks_pooled()) {
            ASSERT_EQ(at % 64, 0u) << "block " << i;
        }
        qwstg_alc(c, 30, nullptr);
    }
    qwstg_end(c);

    c = qwstg_begin(0);
    const size_t before = busy_bytes();
    for (size_t size : {16, 32, 48, 64, 96, 128, 192, 256})
        ASSERT_NE(qwstg_alc(c, size, nullptr), nullptr);
    EXPECT_LE(busy_bytes(), before + 64 * 1024);
    qwstg_end(c);
}

TEST(Storage, StatisticsSumOverSubPools) {
    qwstg_context* c = qwstg_begin(4096);
    qwstg_subpool* pool = qwstg_new_pool(c);
    qwstg_alc(c, 1000, nullptr);
    qwstg_alc(c, 3000, pool);
    qwstg_statistics s;
    memset(&s, 0x55, sizeof s);
    long total = qwstg_stat(c, &s);
    EXPECT_EQ(s.used_blocks, 2);
    EXPECT_EQ(s.bytes_in_use, 4000);
    EXPECT_EQ(total, s.total_size);
    EXPECT_GE(s.total_size, 2 * 4096);
    EXPECT_EQ(s.bytes_free, s.total_size - s.bytes_in_use);
    EXPECT_EQ(qwstg_stat(c, nullptr), 0);
    qwstg_end(c);
}

TEST(Storage, PoolNameIsCutAt60AndDumped) {
    qwstg_context* c = qwstg_begin(0);
    c->name = "NewStorage";
    qwstg_subpool* pool = qwstg_new_pool(c);
    std::string longname(70, 'x');
    qwstg_set_pool_name(c, pool, longname.c_str());
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    strcat(path, "qw_stgdump.txt");
    DeleteFileA(path);
    EXPECT_EQ(qwstg_write_debug(c, nullptr, path), 1);
    EXPECT_EQ(qwstg_write_debug(c, nullptr, nullptr), 1);
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    f.close();
    DeleteFileA(path);
    EXPECT_NE(text.str().find("NewStorage"), std::string::npos);
    EXPECT_NE(text.str().find("pool " + std::string(60, 'x') + ":"), std::string::npos);
    qwstg_end(c);
}

TEST(Storage, GenerationCounterAnswersThenIncrements) {
    long g = qwstg_nextGeneration();
    EXPECT_EQ(qwstg_nextGeneration(), g + 1);
    qwstg_dumpLeaks(g);
    qwstg_dumpHeap();
}

TEST(Storage, OneContextFromManyThreads) {
    qwstg_context* c = qwstg_begin(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([c] {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; ++i) {
                blocks.push_back(qwstg_alc(c, 16 + i % 64, nullptr));
                if (i % 3 == 0) {
                    qwstg_fee(c, blocks.back());
                    blocks.pop_back();
                }
            }
            for (void* b : blocks)
                qwstg_fee(c, b);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(context_blocks(c), 0);
    qwstg_end(c);
}

// Threads that share a context, racing for its lock: every block one of them holds is its own
// (its bytes as it wrote them, through growths that move it), small and heap blocks alike, and the
// context holds none once all are freed.
TEST(Storage, ThreadsSharingAContextKeepTheirBlocksApart) {
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([c, pool, t, &damaged] {
            struct Held {
                unsigned char* at;
                size_t size;
            };
            std::vector<Held> held;
            const auto mark = static_cast<unsigned char>(0x11 * (t + 1));
            auto intact = [&](const Held& h) {
                for (size_t i = 0; i < h.size; ++i)
                    if (h.at[i] != mark)
                        return false;
                return true;
            };
            for (int i = 0; i < 6000; ++i) {
                const size_t size = i % 7 == 0 ? 300 + i % 500 : 1 + i % 256;
                auto* at = static_cast<unsigned char*>(qwstg_alc(c, size, i % 2 ? pool : nullptr));
                if (!at)
                    continue;
                memset(at, mark, size);
                held.push_back({at, size});
                if (i % 5 == 0) {  // one grown, the one before freed
                    Held& h = held.back();
                    const size_t grown = h.size + 200;
                    if (auto* moved = static_cast<unsigned char*>(qwstg_realc(c, h.at, grown, nullptr))) {
                        damaged[t] += !intact(Held{moved, h.size});
                        memset(moved, mark, grown);
                        h = {moved, grown};
                    }
                    if (held.size() > 1) {
                        damaged[t] += !intact(held[held.size() - 2]);
                        qwstg_fee(c, held[held.size() - 2].at);
                        held.erase(held.end() - 2);
                    }
                }
            }
            std::vector<void*> list;
            for (const Held& h : held) {
                damaged[t] += !intact(h);
                list.push_back(h.at);
            }
            qwstg_fee_list(c, list.data(), static_cast<unsigned long>(list.size()));
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(damaged[t], 0) << "thread " << t << ": blocks written by another";
    EXPECT_EQ(context_blocks(c), 0);
    qwstg_end(c);
}

TEST(Storage, HeapCopyOfText) {
    char* s = qwstg_strdup_malloc("abc");
    EXPECT_STREQ(s, "abc");
    QwHeap_free(s);
    EXPECT_EQ(qwstg_strdup_malloc(nullptr), nullptr);
}

}  // namespace

// ---- The heap switches are read once per process, so each is checked in a child run of this
//      program with the switch set; the child tests skip in a plain run.
namespace {

using qw_test::run_child;
using qw_test::switch_set;

std::string g_box_text;
int QWAPI ignore_box(const char* text, const char*, unsigned) {
    g_box_text += text;
    return IDIGNORE;
}

TEST(HeapSwitches, FillCheckAndPoolThreshold) {
    EXPECT_EQ(run_child("QW_HEAP_FILL", "1", "HeapSwitchChild.Fill"), 0u);
    EXPECT_EQ(run_child("QW_HEAP_CHECK", "1", "HeapSwitchChild.Check"), 0u);
    EXPECT_EQ(run_child("QW_POOL_THRESHOLD", "100", "HeapSwitchChild.PoolThreshold"), 0u);
}

TEST(HeapSwitchChild, Fill) {
    if (!switch_set("QW_HEAP_FILL"))
        GTEST_SKIP();
    unsigned char* p = static_cast<unsigned char*>(QwHeap_malloc(32));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(p[i], 0xCD);
    p = static_cast<unsigned char*>(QwHeap_realloc(p, 64));
    EXPECT_EQ(p[40], 0xCD);
    QwHeap_free(p);
    qwstg_context* c = qwstg_begin(0);
    unsigned char* s = static_cast<unsigned char*>(qwstg_alc(c, 16, nullptr));
    EXPECT_EQ(s[15], 0xCD);
    qwstg_end(c);

    // A block that must move to grow leaves its old place filled as a free does, so that a read
    // through a pointer kept from before the move is seen (the heap's own records of the free
    // space sit at the start and the end of the old place; its middle is ours).
    unsigned char* old = static_cast<unsigned char*>(QwHeap_malloc(256));
    memset(old, 'a', 256);
    void* neighbour = QwHeap_malloc(256);  // behind it, so that it cannot grow in place
    void* moved = QwHeap_realloc(old, 8192);
    ASSERT_NE(moved, nullptr);
    if (moved != old) {
        EXPECT_EQ(static_cast<unsigned char*>(moved)[200], 'a') << "the contents moved with it";
        EXPECT_EQ(old[128], 0xDD);
        EXPECT_EQ(old[200], 0xDD);
    } else {
        ADD_FAILURE() << "the block grew in place behind its neighbour";
    }
    QwHeap_free(moved);
    QwHeap_free(neighbour);
}

TEST(HeapSwitchChild, Check) {
    if (!switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    OS_MESSAGEBOX_HOOK old = osSetMessageBoxHook(ignore_box);
    char* p = static_cast<char*>(QwHeap_malloc(10));
    QwHeap_free(p);
    EXPECT_EQ(g_box_text, "");  // an intact block frees quietly
    p = static_cast<char*>(QwHeap_malloc(10));
    p[10] = 'x';  // one byte behind the end
    QwHeap_free(p);
    EXPECT_NE(g_box_text.find("heap block damaged"), std::string::npos);
    g_box_text.clear();
    EXPECT_EQ(QwHeap_malloc(0x7FFFFFF0u), nullptr);
    EXPECT_NE(g_box_text.find("exhausted"), std::string::npos);
    g_box_text.clear();
    qwstg_context* c = qwstg_begin(0);
    char stranger[32] = {};
    void* list[] = {qwstg_alc(c, 10, nullptr), stranger + 24};
    qwstg_fee_list(c, list, 2);  // the first is freed, the second is no storage block
    EXPECT_NE(g_box_text.find("not a live storage block"), std::string::npos);
    EXPECT_EQ(context_blocks(c), 0);
    qwstg_end(c);
    osSetMessageBoxHook(old);
}

// Under the check a storage block has guard bytes behind its end, as a heap block has: a write
// past it is seen when it is freed, resized or goes with its pool or context. A block knows its
// context: freed through another, it goes quietly.
TEST(HeapSwitches, StorageBlocksUnderTheCheck) {
    EXPECT_EQ(run_child("QW_HEAP_CHECK", "1", "StorageCheckChild.*"), 0u);
}

TEST(StorageCheckChild, AWritePastTheEndIsSeen) {
    if (!switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    OS_MESSAGEBOX_HOOK old = osSetMessageBoxHook(ignore_box);
    const struct {
        const char* what;
        void (*run)(qwstg_context* c, qwstg_context* other);
        const char* box;  // null: no box
    } cases[] = {
        {"an intact block", [](qwstg_context* c, qwstg_context*) {
             char* p = static_cast<char*>(qwstg_alc(c, 10, nullptr));
             memset(p, 'a', 10);
             p = static_cast<char*>(qwstg_realc(c, p, 500, nullptr));
             memset(p, 'b', 500);
             qwstg_fee(c, p);
         }, nullptr},
        {"one byte past, freed", [](qwstg_context* c, qwstg_context*) {
             char* p = static_cast<char*>(qwstg_alc(c, 10, nullptr));
             p[10] = 'x';
             qwstg_fee(c, p);
         }, "storage block damaged behind its end"},
        {"one byte past, in a list freed", [](qwstg_context* c, qwstg_context*) {
             void* list[] = {qwstg_alc(c, 24, nullptr), qwstg_alc(c, 3, nullptr)};
             static_cast<char*>(list[1])[3] = 'x';
             qwstg_fee_list(c, list, 2);
         }, "storage block damaged behind its end"},
        {"one byte past, grown", [](qwstg_context* c, qwstg_context*) {
             char* p = static_cast<char*>(qwstg_alc(c, 10, nullptr));
             p[10] = 'x';
             qwstg_fee(c, qwstg_realc(c, p, 5000, nullptr));
         }, "storage block damaged behind its end"},
        {"past the new end of a grown block", [](qwstg_context* c, qwstg_context*) {
             char* p = static_cast<char*>(qwstg_realc(c, qwstg_alc(c, 10, nullptr), 40, nullptr));
             p[40] = 'x';
             qwstg_fee(c, p);
         }, "storage block damaged behind its end"},
        {"past the end, gone with its pool", [](qwstg_context* c, qwstg_context*) {
             qwstg_subpool* pool = qwstg_new_pool(c);
             static_cast<char*>(qwstg_alc(c, 7, pool))[7] = 'x';
             qwstg_free_pool(c, pool);
         }, "storage block damaged behind its end"},
        {"past the end, its pool emptied", [](qwstg_context* c, qwstg_context*) {
             qwstg_subpool* pool = qwstg_new_pool(c);
             static_cast<char*>(qwstg_alc(c, 7, pool))[8] = 'x';
             qwstg_empty_pool(c, pool);
         }, "storage block damaged behind its end"},
        {"intact blocks of two contexts freed through one", [](qwstg_context* c, qwstg_context* other) {
             void* list[] = {qwstg_alc(other, 10, nullptr), qwstg_alc(c, 10, nullptr)};
             qwstg_fee_list(other, list, 2);
             qwstg_fee(other, qwstg_alc(c, 10, nullptr));
         }, nullptr},
    };
    for (const auto& k : cases) {
        g_box_text.clear();
        qwstg_context* c = qwstg_begin(0);
        qwstg_context* other = qwstg_begin(0);
        k.run(c, other);
        if (k.box)
            EXPECT_NE(g_box_text.find(k.box), std::string::npos) << k.what << ": " << g_box_text;
        else
            EXPECT_EQ(g_box_text, "") << k.what;
        EXPECT_EQ(context_blocks(c) + context_blocks(other), 0) << k.what << ": the block was freed still";
        qwstg_end(other);
        qwstg_end(c);
    }
    g_box_text.clear();
    qwstg_context* c = qwstg_begin(0);
    static_cast<char*>(qwstg_alc(c, 9, nullptr))[9] = 'x';
    qwstg_end(c);
    EXPECT_NE(g_box_text.find("storage block damaged behind its end"), std::string::npos) << "gone with its context";
    osSetMessageBoxHook(old);
}

// The assertion of a damaged block is shown while the context's lock is held: a box whose
// handlers make and free blocks of the same context (a message loop's) runs on, and the context
// is the one it was.
qwstg_context* g_box_context;
int QWAPI allocating_box(const char* text, const char*, unsigned) {
    g_box_text += text;
    void* made = qwstg_alc(g_box_context, 40, nullptr);
    qwstg_fee(g_box_context, qwstg_alc(g_box_context, 4000, nullptr));
    qwstg_fee(g_box_context, made);
    return IDIGNORE;
}

TEST(StorageCheckChild, AnAssertionsBoxMakesBlocksOfTheContextItIsShownFrom) {
    if (!switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    OS_MESSAGEBOX_HOOK old = osSetMessageBoxHook(allocating_box);
    g_box_text.clear();
    g_box_context = qwstg_begin(0);
    char* p = static_cast<char*>(qwstg_alc(g_box_context, 10, nullptr));
    p[10] = 'x';
    qwstg_fee(g_box_context, p);
    EXPECT_NE(g_box_text.find("storage block damaged behind its end"), std::string::npos);
    EXPECT_EQ(context_blocks(g_box_context), 0);
    void* after = qwstg_alc(g_box_context, 10, nullptr);
    EXPECT_NE(after, nullptr);
    qwstg_fee(g_box_context, after);
    qwstg_end(g_box_context);
    osSetMessageBoxHook(old);
}

TEST(HeapSwitchChild, PoolThreshold) {
    if (!switch_set("QW_POOL_THRESHOLD"))
        GTEST_SKIP();
    qwstg_context* c = qwstg_begin(0);
    qwstg_subpool* pool = qwstg_new_pool(c);
    long heap_before = heap_blocks();
    char* big = static_cast<char*>(qwstg_alc(c, 5000, pool));  // a block of its own
    char* small = static_cast<char*>(qwstg_alc(c, 50, pool));
    ASSERT_NE(big, nullptr);
    memset(big, 1, 5000);
    big = static_cast<char*>(qwstg_realc(c, big, 9000, pool));
    EXPECT_EQ(big[4999], 1);
    EXPECT_EQ(qwstg_sz(c, big), 9000u);
    qwstg_alc(c, 300, pool);
    EXPECT_EQ(context_blocks(c), 3);
    qwstg_fee(c, small);
    EXPECT_EQ(qwstg_free_pool(c, pool), 1);  // frees the blocks of their own too
    EXPECT_EQ(context_blocks(c), 0);
    EXPECT_EQ(heap_blocks(), heap_before - 1);  // the sub-pool record went with it
    qwstg_end(c);
}

}  // namespace
