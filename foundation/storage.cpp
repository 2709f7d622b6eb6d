// Storage contexts and sub-pools. Each sub-pool is a growable Win32 heap of its own, so freeing a
// sub-pool (or ending the context) destroys its heap and with it every block at once. Every block
// carries a header naming its sub-pool, which is how qwstg_fee finds the right heap. With
// QW_POOL_THRESHOLD set, larger requests get a block of their own from the process heap, kept on
// the sub-pool's list so that they are freed with it. A context lock guards pool lists and counts
// (a lock of its own, cheaper than a critical section: ContextLock).
// Small blocks (up to 256 bytes) are made in a few fixed sizes, and a freed one waits on its
// sub-pool's list of that size for the next request: most allocations then never reach the heap.
// A small block's record is two words (its tag and its sub-pool), so that rows and values cut one
// after another lie close together; heap blocks carry their links and size before the same two.
// New small blocks are cut from chunks the pool takes from its heap, so a burst of small requests
// (a retrieve storing rows) costs one heap call per chunk rather than one per block. Each size is
// cut from chunks of its own: rows made one after another lie side by side, not between the
// values made with them, and a pass over them reads no other bytes. A size's first chunk is
// small, so that a pool that makes few blocks of many sizes holds little. Every freed
// small block is kept, so a pool never holds more small blocks than at its busiest moment (a
// grid that retrieves again reuses the rows of the last retrieve); chunks and blocks all go with
// the pool's heap.
// Sub-pools made "nofast", and every pool while QW_HEAP_CHECK or QW_HEAP_FILL is set, keep each
// block a heap block of its own, so that the heap's checks see every use. Under QW_HEAP_CHECK a
// heap block also has guard bytes behind its end, checked when it is freed, resized or goes with
// its pool.
// Relies on: kernel32 heaps, the QwHeap switches, osAssert under QW_HEAP_CHECK.
#include "foundation/storage.h"
#include "foundation/storage_fail.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/heap.h"
#include "foundation/heap_internal.h"
#include "foundation/sync.h"
#include "foundation/trace.h"

namespace {

constexpr uint32_t kContextMagic = 0x51575358;  // "QWSX"
constexpr uint32_t kPoolMagic = 0x51575350;     // "QWSP"
constexpr uint32_t kDeadMagic = 0x44454144;
// The tag word of a block: the magic in bits 16-31, flags below.
constexpr uint32_t kTagMagic = 0x51570000;      // "QW"
constexpr uint32_t kMagicMask = 0xFFFF0000;
constexpr uint32_t kDeadTag = 0x44450000;       // "DE": freed
constexpr uint32_t kOwnBlock = 0x1000;          // a block of its own on the process heap
constexpr uint32_t kSizeShift = 8;              // bits 8-11: 1 + the small size it was made in
constexpr uint32_t kSizeMask = 0xF00;
constexpr uint32_t kSmallBytesMask = 0xFF;      // bits 0-7 of a small block: its size - 1

using qw::storage::kLargestSmall;
using qw::storage::kSmallKinds;
using qw::storage::kSmallSizes;
using qw::storage::small_kind;
constexpr size_t kChunkSize = 64 * 1024;  // what small blocks are cut from
constexpr size_t kFirstChunkSize = 4 * 1024;  // a size's first chunk
constexpr uint32_t kCacheLine = 64;

// Asks the processor for the cache line of `at`. The instruction is written out: the compiler's
// prefetch built-in yields nothing for the base 32-bit processor this code is built for; every
// processor the platform runs on has it, and as a hint it never faults.
inline void prefetch(const char* at) { asm volatile("prefetcht0 %0" : : "m"(*at)); }

static_assert(kSmallKinds < 15, "the kind fits its bits of the tag");

struct Context;

// The record just before the bytes of every block.
struct Tag {
    uint32_t word;  // kTagMagic | flags | a small block's size - 1
    qwstg_subpool* pool;
};
static_assert(sizeof(Tag) == qw::storage::kSmallRecordBytes && sizeof(Tag) % 8 == 0,
              "a small block's record is as the header says and keeps 8-byte alignment");

// A heap block (not cut from a chunk) begins with this header; its tag ends it.
struct BlockHeader {
    BlockHeader* prev;  // links of the pool's lists of heap blocks
    BlockHeader* next;
    uint32_t size;
    uint32_t unused;
    Tag tag;
};
static_assert(sizeof(BlockHeader) % 8 == 0 && offsetof(BlockHeader, tag) + sizeof(Tag) == sizeof(BlockHeader),
              "block header keeps 8-byte alignment and ends with the tag");

int kind_of(const Tag* t) { return static_cast<int>((t->word & kSizeMask) >> kSizeShift) - 1; }

BlockHeader* big_of(Tag* t) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(t) - offsetof(BlockHeader, tag));
}

uint32_t size_of(Tag* t) { return kind_of(t) >= 0 ? (t->word & kSmallBytesMask) + 1 : big_of(t)->size; }

// The guard bytes behind a heap block's end under QW_HEAP_CHECK (none otherwise).
size_t guard_size() { return qw::heap::switches().check ? qw::heap::kGuardSize : 0; }

unsigned char* guard_of(BlockHeader* h) { return reinterpret_cast<unsigned char*>(h + 1) + h->size; }

void write_guard(BlockHeader* h) { memset(guard_of(h), qw::heap::kGuardByte, qw::heap::kGuardSize); }

void check_guard(BlockHeader* h) {
    const unsigned char* g = guard_of(h);
    for (size_t i = 0; i < qw::heap::kGuardSize; ++i)
        if (g[i] != qw::heap::kGuardByte) {
            osAssert("storage block damaged behind its end", __FILE__, __LINE__);
            return;
        }
}

// A freed small block waits on its size's list, linked through the pool word of its record: its
// bytes stay as they were until it is made again.
Tag* spare_next(const Tag* t) { return reinterpret_cast<Tag*>(t->pool); }
void set_spare_next(Tag* t, Tag* next) { t->pool = reinterpret_cast<qwstg_subpool*>(next); }

}  // namespace

struct qwstg_subpool {
    uint32_t magic;
    Context* context;
    HANDLE heap;
    qwstg_subpool* next;
    qwstg_subpool* prev;
    unsigned long page_size;
    bool nofast;
    uint32_t small_limit;  // the largest request made in a small size here, 0 for none
    long blocks;
    long bytes;
    BlockHeader* own_blocks;
    Tag* spare[kSmallKinds];  // freed small blocks by size, linked through set_spare_next
    long spare_count[kSmallKinds];
    // by small size: the uncut rest of the chunk its blocks are cut from, the chunk being cut
    // (null for none) and the chunks cut so far
    char* chunk[kSmallKinds];
    size_t chunk_left[kSmallKinds];
    char* chunk_start[kSmallKinds];
    long chunks[kSmallKinds];
    BlockHeader* heap_blocks;  // the blocks made in the pool's heap, linked as own_blocks are
    char name[QWSTG_POOL_NAME_MAX + 1];
};

namespace {

// The lock of a context. A critical section costs two calls into the system and two locked
// instructions for each block made or freed; this one is taken with one locked instruction and
// given back with a plain store (on this processor a store is never seen before the stores and
// loads ahead of it). It is recursive, as a critical section is: an assertion's message box, shown
// with the lock held, may run handlers that make blocks of the same context. A thread that finds
// it held by another spins a little, then gives its time slice away until it is free: the storage
// holds it for a few hundred instructions at most, and waits for nothing while it does.
class ContextLock {
public:
    void enter() {
        const DWORD self = this_thread();
        if (__sync_bool_compare_and_swap(&owner_, 0, self)) {
            depth_ = 1;
            return;
        }
        if (owner_ == self) {  // only this thread writes its own id there
            ++depth_;
            return;
        }
        wait(self);
    }
    void leave() {
        if (--depth_ == 0)
            __atomic_store_n(&owner_, 0, __ATOMIC_RELEASE);
    }

private:
    // The thread's id from its environment block, without a call.
    static DWORD this_thread() {
        DWORD id;
        asm("movl %%fs:0x24, %0" : "=r"(id));
        return id;
    }
    __attribute__((noinline)) void wait(DWORD self) {
        for (unsigned tries = 0;; ++tries) {
            if (owner_ == 0 && __sync_bool_compare_and_swap(&owner_, 0, self)) {
                depth_ = 1;
                return;
            }
            if (tries < 100)
                asm volatile("pause");
            else if (tries < 200)
                SwitchToThread();
            else
                Sleep(1);
        }
    }
    volatile DWORD owner_ = 0;  // the id of the thread that holds it, 0 for none
    DWORD depth_ = 0;           // its entries not left yet
};

struct Context {
    qwstg_context pub;  // first, so that the public head is the context's address
    uint32_t magic;
    ContextLock lock;
    qwstg_subpool* pools;
    qwstg_subpool* main;
    unsigned long page_size;
    bool nofast;
    // the fail switch of tests (qwstg_fail_switch): the requests to go until one fails, 0 off
    long fail_allocation;
    long fail_growth;
};
static_assert(offsetof(Context, pub) == 0, "the public head opens the context");

volatile LONG g_generation = 0;

Context* context_of(qwstg_context* c) {
    Context* ctx = reinterpret_cast<Context*>(c);
    return ctx && ctx->magic == kContextMagic ? ctx : nullptr;
}

bool pool_valid(const qwstg_subpool* p) { return p && p->magic == kPoolMagic; }

Tag* header_of(const void* block) {
    if (!block)
        return nullptr;
    Tag* t = const_cast<Tag*>(static_cast<const Tag*>(block)) - 1;
    return (t->word & kMagicMask) == kTagMagic && pool_valid(t->pool) ? t : nullptr;
}

void link_block(BlockHeader*& list, BlockHeader* h) {
    h->prev = nullptr;
    h->next = list;
    if (list)
        list->prev = h;
    list = h;
}

void unlink_block(BlockHeader*& list, BlockHeader* h) {
    if (h->prev)
        h->prev->next = h->next;
    else
        list = h->next;
    if (h->next)
        h->next->prev = h->prev;
}

// A small block of the kind: a freed one, else one cut from the pool's chunk (under the lock).
Tag* take_small(qwstg_subpool* p, int kind) {
    if (Tag* t = p->spare[kind]) {
        Tag* next = spare_next(t);
        p->spare[kind] = next;
        --p->spare_count[kind];
        // The next request of this size most likely comes after other work (a retrieve fetches
        // a row between two), by which time a spare freed long ago would still be out of the
        // cache: its lines are asked for now, so that taking and filling it need not wait.
        if (next)
            for (uint32_t at = 0; at < kSmallSizes[kind] + sizeof(Tag); at += kCacheLine)
                prefetch(reinterpret_cast<const char*>(next) + at);
        return t;
    }
    size_t made = kSmallSizes[kind] + sizeof(Tag);
    if (p->chunk_left[kind] < made) {
        const size_t bytes = p->chunks[kind] ? kChunkSize : kFirstChunkSize;
        char* chunk = static_cast<char*>(HeapAlloc(p->heap, 0, bytes));
        if (!chunk)
            return nullptr;
        ++p->chunks[kind];
        p->chunk_start[kind] = chunk;
        // blocks of whole lines begin lines
        const size_t skip = made % kCacheLine ? 0
                                              : (kCacheLine - sizeof(Tag) - reinterpret_cast<uintptr_t>(chunk)) % kCacheLine;
        p->chunk[kind] = chunk + skip;
        p->chunk_left[kind] = bytes - skip;
    }
    Tag* t = reinterpret_cast<Tag*>(p->chunk[kind]);
    p->chunk[kind] += made;
    p->chunk_left[kind] -= made;
    return t;
}

void keep_small(qwstg_subpool* p, Tag* t, int kind) {
    t->word = kDeadTag;
    set_spare_next(t, p->spare[kind]);
    p->spare[kind] = t;
    ++p->spare_count[kind];
}

// The tag word of a small block of the kind holding size bytes.
uint32_t small_tag(int kind, size_t size) {
    return kTagMagic | static_cast<uint32_t>(kind + 1) << kSizeShift | static_cast<uint32_t>(size - 1);
}

// Makes a sub-pool and links it into the context (under the context lock).
qwstg_subpool* make_pool(Context* ctx, unsigned long page_size, bool nofast) {
    qwstg_subpool* p = static_cast<qwstg_subpool*>(QwHeap_calloc(1, sizeof(qwstg_subpool)));
    if (!p)
        return nullptr;
    p->heap = HeapCreate(0, page_size ? page_size : QWSTG_DEFAULT_PAGE_SIZE, 0);
    if (!p->heap) {
        QwHeap_free(p);
        return nullptr;
    }
    p->magic = kPoolMagic;
    p->context = ctx;
    p->page_size = page_size ? page_size : ctx->page_size;
    p->nofast = nofast;
    // The switches are read once: whether this pool makes small blocks is known from the start.
    const qw::heap::Switches& sw = qw::heap::switches();
    if (!nofast && !sw.check && !sw.fill)
        p->small_limit = sw.pool_threshold != 0 && sw.pool_threshold < kLargestSmall
                             ? static_cast<uint32_t>(sw.pool_threshold)
                             : kLargestSmall;
    qw::Lock lock(ctx->lock);
    p->next = ctx->pools;
    if (ctx->pools)
        ctx->pools->prev = p;
    ctx->pools = p;
    return p;
}

// Destroys a sub-pool that is already unlinked: its own blocks, then its heap.
// Frees the blocks of a pool that live on the process heap.
void free_own_blocks(qwstg_subpool* p) {
    HANDLE process = GetProcessHeap();
    const bool check = qw::heap::switches().check;
    for (BlockHeader* h = p->own_blocks; h;) {
        if (check)
            check_guard(h);
        BlockHeader* next = h->next;
        h->tag.word = kDeadTag;
        HeapFree(process, 0, h);
        h = next;
    }
    p->own_blocks = nullptr;
}

// Checks the guard bytes of the blocks in the pool's heap, before they go with it.
void check_pool_guards(qwstg_subpool* p) {
    if (qw::heap::switches().check)
        for (BlockHeader* h = p->heap_blocks; h; h = h->next)
            check_guard(h);
}

void destroy_pool(qwstg_subpool* p) {
    check_pool_guards(p);
    free_own_blocks(p);
    HeapDestroy(p->heap);
    p->magic = kDeadMagic;
    QwHeap_free(p);
}

qwstg_context* begin(unsigned long page_size, bool nofast) {
    void* mem = QwHeap_malloc(sizeof(Context));
    if (!mem)
        return nullptr;
    Context* ctx = new (mem) Context{};
    ctx->magic = kContextMagic;
    ctx->page_size = page_size ? page_size : QWSTG_DEFAULT_PAGE_SIZE;
    ctx->nofast = nofast;
    ctx->main = make_pool(ctx, ctx->page_size, nofast);
    if (!ctx->main) {
        ctx->~Context();
        QwHeap_free(mem);
        return nullptr;
    }
    qwstg_set_pool_name(&ctx->pub, ctx->main, "default");
    return &ctx->pub;
}

void exhausted() {
    if (qw::heap::switches().check)
        osAssert("storage context exhausted", __FILE__, __LINE__);
}

// Pool statistics in the units of qwstg_statistics; the pool's pages are estimated from the
// bytes it holds, rounded up to whole pages (at least one).
void add_stats(const qwstg_subpool* p, qwstg_statistics* s) {
    long page = static_cast<long>(p->page_size ? p->page_size : QWSTG_DEFAULT_PAGE_SIZE);
    long held = p->bytes + p->blocks * static_cast<long>(sizeof(Tag));
    long total = ((held + page - 1) / page) * page;
    if (total < page)
        total = page;
    s->used_blocks += p->blocks;
    s->bytes_in_use += p->bytes;
    s->total_size += total;
    s->bytes_free += total - p->bytes > 0 ? total - p->bytes : 0;
}

}  // namespace

namespace qw::storage {

qwstg_subpool* pool_of(const void* block)
{
    const Tag* t = header_of(block);
    return t ? t->pool : nullptr;
}

}  // namespace qw::storage

extern "C" {

qwstg_context* QWAPI qwstg_begin(unsigned long page_size) { return begin(page_size, false); }

qwstg_context* QWAPI qwstg_begin_allocflags(unsigned long page_size, unsigned long) {
    return begin(page_size, false);
}

qwstg_context* QWAPI qwstg_begin_nofast(unsigned long page_size) { return begin(page_size, true); }

void QWAPI qwstg_end(qwstg_context* context) {
    Context* ctx = context_of(context);
    if (!ctx)
        return;
    qwstg_subpool* p;
    {
        qw::Lock lock(ctx->lock);
        p = ctx->pools;
        ctx->pools = nullptr;
        ctx->magic = kDeadMagic;
    }
    while (p) {
        qwstg_subpool* next = p->next;
        destroy_pool(p);
        p = next;
    }
    ctx->~Context();
    QwHeap_free(ctx);
}

}  // extern "C"

namespace {

// How a request of size bytes is made in the pool.
struct Making {
    int kind;   // the small size, -1 for a heap block
    bool fill;  // filled with the new-block pattern
    bool own;   // a block of its own on the process heap
    size_t guard;  // the guard bytes behind a heap block's end
};

Making making(const qwstg_subpool* p, size_t size) {
    Making m{size <= p->small_limit ? small_kind(size) : -1, false, false, 0};
    if (m.kind < 0) {
        const qw::heap::Switches& sw = qw::heap::switches();
        m.fill = sw.fill;
        m.own = sw.pool_threshold != 0 && size > sw.pool_threshold;
        m.guard = sw.check ? qw::heap::kGuardSize : 0;
    }
    return m;
}

// One block (the context's lock held); null when memory ran out.
void* make_block(qwstg_subpool* p, size_t size, const Making& m) {
    Tag* t;
    if (m.kind >= 0) {
        t = take_small(p, m.kind);
        if (!t) {
            exhausted();
            return nullptr;
        }
        t->word = small_tag(m.kind, size);
    } else {
        auto* h = static_cast<BlockHeader*>(
            HeapAlloc(m.own ? GetProcessHeap() : p->heap, 0, size + sizeof(BlockHeader) + m.guard));
        if (!h) {
            exhausted();
            return nullptr;
        }
        h->size = static_cast<uint32_t>(size);
        h->unused = 0;
        if (m.guard)
            write_guard(h);
        link_block(m.own ? p->own_blocks : p->heap_blocks, h);
        t = &h->tag;
        t->word = kTagMagic | (m.own ? kOwnBlock : 0);
    }
    t->pool = p;
    ++p->blocks;
    p->bytes += static_cast<long>(size);
    if (m.fill)
        memset(t + 1, qw::heap::kFillNew, size);
    return t + 1;
}

}  // namespace

extern "C" {

void QWAPI qwstg_fail_switch(qwstg_context* context, long allocation, long growth) {
    if (Context* ctx = context_of(context)) {
        ctx->fail_allocation = allocation > 0 ? allocation : 0;
        ctx->fail_growth = growth > 0 ? growth : 0;
    }
}

void* QWAPI qwstg_alc(qwstg_context* context, size_t size, qwstg_subpool* pool) {
    Context* ctx = context_of(context);
    if (!ctx || size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    if (ctx->fail_allocation && --ctx->fail_allocation == 0)
        return nullptr;
    qwstg_subpool* p = pool_valid(pool) ? pool : ctx->main;
    const Making m = making(p, size);
    qw::Lock lock(p->context->lock);
    return make_block(p, size, m);
}

unsigned long QWAPI qwstg_alc_run(qwstg_context* context, size_t size, unsigned long count, qwstg_subpool* pool,
                                  void** blocks) {
    Context* ctx = context_of(context);
    if (!ctx || !blocks || size == 0 || size > 0x7FFFFFF0u)
        return 0;
    /* the fail switch counts each block as one request, as qwstg_alc's: the one it fails ends the
     * run there, as memory running out would */
    if (ctx->fail_allocation) {
        if (static_cast<unsigned long>(ctx->fail_allocation) <= count) {
            count = static_cast<unsigned long>(ctx->fail_allocation) - 1;
            ctx->fail_allocation = 0;
        } else {
            ctx->fail_allocation -= static_cast<long>(count);
        }
    }
    qwstg_subpool* p = pool_valid(pool) ? pool : ctx->main;
    const Making m = making(p, size);
    qw::Lock lock(p->context->lock);
    unsigned long made = 0;
    for (; made < count; ++made)
        if (!(blocks[made] = make_block(p, size, m)))
            break;
    return made;
}

}  // extern "C"

namespace {

// The record of a block to free, or null (asserted under QW_HEAP_CHECK unless the block is null).
Tag* freed_header(const void* block) {
    Tag* t = header_of(block);
    if (!t && block && qw::heap::switches().check)
        osAssert("qwstg_fee of a block that is not a live storage block", __FILE__, __LINE__);
    return t;
}

// Frees a live block (its context's lock held).
void release(Tag* t) {
    qwstg_subpool* p = t->pool;
    --p->blocks;
    p->bytes -= static_cast<long>(size_of(t));
    // small blocks are made only while the fill is off
    const int kind = kind_of(t);
    if (kind >= 0) {
        keep_small(p, t, kind);
        return;
    }
    BlockHeader* h = big_of(t);
    const qw::heap::Switches& sw = qw::heap::switches();
    if (sw.check)
        check_guard(h);
    if (sw.fill)
        memset(t + 1, qw::heap::kFillFreed, h->size);
    const bool own = (t->word & kOwnBlock) != 0;
    t->word = kDeadTag;
    if (own) {
        unlink_block(p->own_blocks, h);
        HeapFree(GetProcessHeap(), 0, h);
    } else {
        unlink_block(p->heap_blocks, h);
        HeapFree(p->heap, 0, h);
    }
}

}  // namespace

extern "C" {

void QWAPI qwstg_fee(qwstg_context*, void* block) {
    Tag* t = freed_header(block);
    if (!t)
        return;
    qw::Lock lock(t->pool->context->lock);
    release(t);
}

void QWAPI qwstg_fee_list(qwstg_context*, void* const* blocks, unsigned long count) {
    Context* locked = nullptr;
    for (unsigned long i = 0; blocks && i < count; ++i) {
        Tag* t = freed_header(blocks[i]);
        if (!t)
            continue;
        // one lock for a run of blocks of one context, not one per block
        if (t->pool->context != locked) {
            if (locked)
                locked->lock.leave();
            locked = t->pool->context;
            locked->lock.enter();
        }
        release(t);
    }
    if (locked)
        locked->lock.leave();
}

void* QWAPI qwstg_realc(qwstg_context* context, void* block, size_t size, qwstg_subpool* pool) {
    if (Context* ctx = context_of(context); ctx && ctx->fail_growth) {
        Tag* t = header_of(block);
        if ((!block || (t && size > size_of(t))) && --ctx->fail_growth == 0)
            return nullptr;
    }
    if (!block)
        return qwstg_alc(context, size, pool);
    if (size == 0) {
        qwstg_fee(context, block);
        return nullptr;
    }
    Tag* t = header_of(block);
    if (!t || size > 0x7FFFFFF0u)
        return nullptr;
    qwstg_subpool* p = t->pool;
    qw::Lock lock(p->context->lock);
    const uint32_t old_size = size_of(t);
    const int kind = kind_of(t);
    if (kind >= 0 && size <= kSmallSizes[kind]) {  // it still fits the size it was made in
        t->word = small_tag(kind, size);
        p->bytes += static_cast<long>(size) - static_cast<long>(old_size);
        return t + 1;
    }
    // A small block grown past its size but still small moves to a small block of the size it now
    // needs, so that it is still kept for reuse when freed (a string that grows a few bytes at a
    // time passes through every small size).
    if (const int to = kind >= 0 ? small_kind(size) : -1; to >= 0) {
        Tag* nt = take_small(p, to);
        if (!nt) {
            exhausted();
            return nullptr;
        }
        nt->word = small_tag(to, size);
        nt->pool = p;
        memcpy(nt + 1, t + 1, old_size);
        keep_small(p, t, kind);
        p->bytes += static_cast<long>(size) - static_cast<long>(old_size);
        return nt + 1;
    }
    if (kind >= 0) {  // a small block grown past the small sizes: cut blocks are not heap blocks
        auto* nh = static_cast<BlockHeader*>(HeapAlloc(p->heap, 0, size + sizeof(BlockHeader)));
        if (!nh) {
            exhausted();
            return nullptr;
        }
        link_block(p->heap_blocks, nh);
        nh->size = static_cast<uint32_t>(size);
        nh->unused = 0;
        nh->tag.word = kTagMagic;
        nh->tag.pool = p;
        memcpy(&nh->tag + 1, t + 1, old_size);
        keep_small(p, t, kind);
        p->bytes += static_cast<long>(size) - static_cast<long>(old_size);
        return &nh->tag + 1;
    }
    BlockHeader* h = big_of(t);
    const bool own = (t->word & kOwnBlock) != 0;
    const size_t guard = guard_size();
    if (guard)
        check_guard(h);
    auto* nh = static_cast<BlockHeader*>(
        HeapReAlloc(own ? GetProcessHeap() : p->heap, 0, h, size + sizeof(BlockHeader) + guard));
    if (!nh) {
        exhausted();
        return nullptr;
    }
    if (nh != h) {  // the lists of blocks name headers by address
        if (nh->prev)
            nh->prev->next = nh;
        else
            (own ? p->own_blocks : p->heap_blocks) = nh;
        if (nh->next)
            nh->next->prev = nh;
    }
    nh->size = static_cast<uint32_t>(size);
    if (guard)
        write_guard(nh);
    p->bytes += static_cast<long>(size) - static_cast<long>(old_size);
    if (qw::heap::switches().fill && size > old_size)
        memset(reinterpret_cast<char*>(&nh->tag + 1) + old_size, qw::heap::kFillNew, size - old_size);
    return &nh->tag + 1;
}

size_t QWAPI qwstg_sz(qwstg_context*, const void* block) {
    Tag* t = header_of(block);
    return t ? size_of(t) : 0;
}

char* QWAPI qwstg_strdup(qwstg_context* context, const char* text, qwstg_subpool* pool) {
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(qwstg_alc(context, n, pool));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

char* QWAPI qwstg_strdup_malloc(const char* text) {
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

qwstg_subpool* QWAPI qwstg_new_pool(qwstg_context* context) {
    Context* ctx = context_of(context);
    return ctx ? make_pool(ctx, ctx->page_size, ctx->nofast) : nullptr;
}

qwstg_subpool* QWAPI qwstg_new_pool_nofast(qwstg_context* context) {
    Context* ctx = context_of(context);
    return ctx ? make_pool(ctx, ctx->page_size, true) : nullptr;
}

qwstg_subpool* QWAPI qwstg_new_pool_sized_nofast(qwstg_context* context, unsigned long page_size) {
    Context* ctx = context_of(context);
    return ctx ? make_pool(ctx, page_size, true) : nullptr;
}

void QWAPI qwstg_set_pool_name(qwstg_context*, qwstg_subpool* pool, const char* name) {
    if (!pool_valid(pool))
        return;
    qw::Lock lock(pool->context->lock);
    size_t n = name ? strlen(name) : 0;
    if (n > QWSTG_POOL_NAME_MAX)
        n = QWSTG_POOL_NAME_MAX;
    memcpy(pool->name, name ? name : "", n);
    pool->name[n] = '\0';
}

int QWAPI qwstg_free_pool(qwstg_context* context, qwstg_subpool* pool) {
    Context* ctx = context_of(context);
    if (!ctx || !pool_valid(pool) || pool->context != ctx || pool == ctx->main)
        return 0;
    {
        qw::Lock lock(ctx->lock);
        if (pool->prev)
            pool->prev->next = pool->next;
        else
            ctx->pools = pool->next;
        if (pool->next)
            pool->next->prev = pool->prev;
    }
    destroy_pool(pool);
    return 1;
}

int QWAPI qwstg_empty_pool(qwstg_context* context, qwstg_subpool* pool) {
    Context* ctx = context_of(context);
    if (!ctx || !pool_valid(pool) || pool->context != ctx)
        return 0;
    qw::Lock lock(ctx->lock);
    check_pool_guards(pool);
    free_own_blocks(pool);
    // Every busy entry of the pool's heap is a block or a chunk of small ones. A pool emptied after
    // a little work (a statement's work pool) has cut one chunk of each size at most: its blocks
    // and those chunks are freed without a walk of the heap. Otherwise the entries are gathered
    // first (the walk may not run over a heap that changes), a few at a time.
    bool walk_heap = false;
    for (long cut : pool->chunks)
        walk_heap |= cut > 1;
    if (!walk_heap) {
        for (BlockHeader* h = pool->heap_blocks; h;) {
            BlockHeader* next = h->next;
            h->tag.word = kDeadTag;
            HeapFree(pool->heap, 0, h);
            h = next;
        }
        for (char* chunk : pool->chunk_start)
            if (chunk)
                HeapFree(pool->heap, 0, chunk);
    }
    for (bool walk = walk_heap; walk;) {
        void* busy[64];
        int n = 0;
        PROCESS_HEAP_ENTRY entry{};
        HeapLock(pool->heap);
        while (n < 64 && HeapWalk(pool->heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                busy[n++] = entry.lpData;
        HeapUnlock(pool->heap);
        for (int i = 0; i < n; ++i)
            HeapFree(pool->heap, 0, busy[i]);
        walk = n == 64;
    }
    pool->heap_blocks = nullptr;
    memset(pool->chunks, 0, sizeof pool->chunks);
    memset(pool->chunk_start, 0, sizeof pool->chunk_start);
    memset(pool->spare, 0, sizeof pool->spare);
    memset(pool->spare_count, 0, sizeof pool->spare_count);
    memset(pool->chunk, 0, sizeof pool->chunk);
    memset(pool->chunk_left, 0, sizeof pool->chunk_left);
    pool->blocks = 0;
    pool->bytes = 0;
    return 1;
}

long QWAPI qwstg_stat(qwstg_context* context, qwstg_statistics* out) {
    if (!out)
        return 0;
    memset(out, 0, sizeof *out);
    Context* ctx = context_of(context);
    if (ctx) {
        qw::Lock lock(ctx->lock);
        for (qwstg_subpool* p = ctx->pools; p; p = p->next)
            add_stats(p, out);
    } else {
        // The process heap: its live blocks, rounded up to whole 4 KB pages.
        qw::heap::Totals t = qw::heap::totals();
        out->used_blocks = t.blocks;
        out->bytes_in_use = t.bytes_in_use;
        out->total_size = (t.bytes_reserved + 4095) / 4096 * 4096;
        out->bytes_free = out->total_size - out->bytes_in_use;
    }
    return out->total_size;
}

long QWAPI qwstg_nextGeneration(void) { return InterlockedIncrement(&g_generation) - 1; }

void QWAPI qwstg_dumpLeaks(long) {}

void QWAPI qwstg_dumpHeap(void) {}

int QWAPI qwstg_write_debug(qwstg_context* context, qwstg_subpool*, const char* file_name) {
    if (!file_name)
        return 1;
    FILE* f = fopen(file_name, "a");
    if (!f)
        return 1;
    qwstg_statistics s;
    qwstg_stat(context, &s);
    Context* ctx = context_of(context);
    fprintf(f, "Storage %s: count(%ld), total(%ld), alloc(%ld), free(%ld)\n",
            ctx && ctx->pub.name ? ctx->pub.name : "(process heap)", s.used_blocks, s.total_size,
            s.bytes_in_use, s.bytes_free);
    if (ctx) {
        qw::Lock lock(ctx->lock);
        for (qwstg_subpool* p = ctx->pools; p; p = p->next) {
            qwstg_statistics ps{};
            add_stats(p, &ps);
            fprintf(f, "  pool %s: count(%ld), total(%ld), alloc(%ld), free(%ld)\n", p->name,
                    ps.used_blocks, ps.total_size, ps.bytes_in_use, ps.bytes_free);
        }
    }
    fclose(f);
    return 1;
}

}  // extern "C"

namespace qw::storage {

void* alc_beside(const void* block, size_t size)
{
    const Tag* t = header_of(block);
    if (!t || size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    qwstg_subpool* p = t->pool;
    const Making m = making(p, size);
    qw::Lock lock(p->context->lock);
    return make_block(p, size, m);
}

}  // namespace qw::storage
