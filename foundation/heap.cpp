// The process heap QwHeap: a private Win32 heap with a header in front of every block that holds
// its size, its parent and its list of children, so that freeing a block frees its children.
// The Win32 heap serialises allocation itself; the parent/child links are guarded by one lock.
// Relies on: kernel32 heaps, osAssert for damaged guard bytes under QW_HEAP_CHECK.
#include "foundation/heap.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/heap_internal.h"
#include "foundation/sync.h"
#include "foundation/trace.h"

namespace qw::heap {
namespace {

constexpr uint32_t kMagic = 0x51574850;      // "QWHP" of a live block
constexpr uint32_t kDeadMagic = 0x44454144;  // written when a block is freed

// Header in front of every block; 8-byte multiple so the data keep the heap's alignment.
struct Block {
    uint32_t magic;
    uint32_t size;   // bytes asked for
    Block* parent;
    Block* first_child;
    Block* next_sibling;
    Block* prev_sibling;
};
static_assert(sizeof(Block) % 8 == 0, "block header keeps 8-byte alignment");

// The Win32 heap of this module's QwHeap, once made (for the keeper below).
HANDLE volatile g_made_heap = nullptr;
volatile LONG g_unloading = 0;

struct Heap {
    HANDLE handle = nullptr;
    Switches sw;
    CriticalSection links;
    volatile LONG blocks = 0;
    volatile LONG bytes = 0;

    Heap() {
        handle = HeapCreate(0, 0, 0);
        if (handle)
            g_made_heap = handle;
        else
            handle = GetProcessHeap();
        sw.fill = env_number("QW_HEAP_FILL") == 1;
        sw.check = env_number("QW_HEAP_CHECK") == 1;
        sw.pool_threshold = env_number("QW_POOL_THRESHOLD");
    }
};

Heap& the_heap() {
    static Heap heap;  // made at the first use; thread-safe construction
    return heap;
}

// Made before every other static object of the module, and so destroyed after all of them: when
// the module is being freed (its entry said so), its Win32 heap goes with it, after the last
// static object let its blocks go. A module loaded and freed again and again would otherwise
// leave a heap behind each time. At the process's end the heap is left to the system.
struct HeapKeeper {
    ~HeapKeeper() {
        if (g_unloading && g_made_heap) {
            HeapDestroy(g_made_heap);
            g_made_heap = nullptr;
        }
    }
};
HeapKeeper keeper __attribute__((init_priority(101)));

inline void* data_of(Block* b) { return b + 1; }
inline Block* block_of(const void* p) { return const_cast<Block*>(static_cast<const Block*>(p)) - 1; }

size_t total_size(size_t size) {
    size_t extra = sizeof(Block) + (the_heap().sw.check ? kGuardSize : 0);
    return size > SIZE_MAX - extra ? 0 : size + extra;
}

void write_guard(Block* b) {
    if (the_heap().sw.check)
        memset(static_cast<char*>(data_of(b)) + b->size, kGuardByte, kGuardSize);
}

void check_guard(Block* b) {
    if (!the_heap().sw.check)
        return;
    const unsigned char* g = static_cast<const unsigned char*>(data_of(b)) + b->size;
    for (size_t i = 0; i < kGuardSize; ++i) {
        if (g[i] != kGuardByte) {
            osAssert("heap block damaged behind its end", __FILE__, __LINE__);
            return;
        }
    }
}

// A header that is not ours (a foreign pointer or a block freed twice) is left alone.
bool valid(const Block* b) { return b->magic == kMagic; }

Block* allocate(size_t size) {
    Heap& h = the_heap();
    size_t total = total_size(size);
    if (total == 0 || size > 0x7FFFFFFF)
        return nullptr;
    Block* b = static_cast<Block*>(HeapAlloc(h.handle, 0, total));
    if (!b) {
        if (h.sw.check)
            osAssert("process heap exhausted", __FILE__, __LINE__);
        return nullptr;
    }
    b->magic = kMagic;
    b->size = static_cast<uint32_t>(size);
    b->parent = b->first_child = b->next_sibling = b->prev_sibling = nullptr;
    if (h.sw.fill)
        memset(data_of(b), kFillNew, size);
    write_guard(b);
    InterlockedIncrement(&h.blocks);
    InterlockedExchangeAdd(&h.bytes, static_cast<LONG>(size));
    return b;
}

void attach(Block* parent, Block* child) {
    child->parent = parent;
    child->prev_sibling = nullptr;
    child->next_sibling = parent->first_child;
    if (parent->first_child)
        parent->first_child->prev_sibling = child;
    parent->first_child = child;
}

void detach(Block* b) {
    if (b->prev_sibling)
        b->prev_sibling->next_sibling = b->next_sibling;
    else if (b->parent)
        b->parent->first_child = b->next_sibling;
    if (b->next_sibling)
        b->next_sibling->prev_sibling = b->prev_sibling;
    b->parent = b->next_sibling = b->prev_sibling = nullptr;
}

void release(Block* b) {
    Heap& h = the_heap();
    check_guard(b);
    InterlockedDecrement(&h.blocks);
    InterlockedExchangeAdd(&h.bytes, -static_cast<LONG>(b->size));
    b->magic = kDeadMagic;
    if (h.sw.fill)
        memset(data_of(b), kFillFreed, b->size);
    HeapFree(h.handle, 0, b);
}

// The move of a block that cannot grow in place, under the fill switch: the Win32 move would free
// the old place as it was, so the block is copied and its old place filled before it is freed.
Block* move_filling(Block* b, size_t total, size_t size) {
    Heap& h = the_heap();
    Block* nb = static_cast<Block*>(HeapAlloc(h.handle, 0, total));
    if (!nb)
        return nullptr;
    memcpy(nb, b, sizeof(Block) + (size < b->size ? size : b->size));
    b->magic = kDeadMagic;
    memset(data_of(b), kFillFreed, b->size);
    HeapFree(h.handle, 0, b);
    return nb;
}

// Frees b and its subtree without recursion (a deep chain of children cannot exhaust the stack):
// the subtree is flattened into a list threaded through next_sibling, then released.
void free_tree(Block* root) {
    Block* pending = root;
    root->next_sibling = nullptr;
    while (pending) {
        Block* b = pending;
        pending = b->next_sibling;
        for (Block* c = b->first_child; c;) {
            Block* next = c->next_sibling;
            c->next_sibling = pending;
            pending = c;
            c = next;
        }
        release(b);
    }
}

}  // namespace

const Switches& switches() { return the_heap().sw; }

Totals totals() {
    Heap& h = the_heap();
    Totals t{h.blocks, h.bytes, 0};
    t.bytes_reserved = t.bytes_in_use + t.blocks * static_cast<long>(sizeof(Block));
    return t;
}

unsigned long env_number(const char* name) {
    char buf[32];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    if (n == 0 || n >= sizeof buf)
        return 0;
    char* end = nullptr;
    unsigned long v = strtoul(buf, &end, 10);
    return end && *end == '\0' ? v : 0;
}

void* win32_heap() { return the_heap().handle; }

void release_at_unload() { InterlockedExchange(&g_unloading, 1); }

}  // namespace qw::heap

using namespace qw::heap;

extern "C" void* QWAPI QwHeap_malloc(size_t size) {
    Block* b = allocate(size);
    return b ? data_of(b) : nullptr;
}

extern "C" void* QWAPI QwHeap_calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    Block* b = allocate(count * size);
    if (!b)
        return nullptr;
    memset(data_of(b), 0, count * size);
    return data_of(b);
}

extern "C" void* QWAPI QwHeap_malloc_child(void* parent, size_t size) {
    Block* b = allocate(size);
    if (!b)
        return nullptr;
    if (parent && valid(block_of(parent))) {
        qw::Lock lock(the_heap().links);
        attach(block_of(parent), b);
    }
    return data_of(b);
}

extern "C" void* QWAPI QwHeap_realloc(void* block, size_t size) {
    if (!block)
        return QwHeap_malloc(size);
    Block* b = block_of(block);
    if (!valid(b))
        return nullptr;
    Heap& h = the_heap();
    size_t total = total_size(size);
    if (total == 0 || size > 0x7FFFFFFF)
        return nullptr;
    check_guard(b);
    uint32_t old_size = b->size;
    // The links of parent, children and siblings name the header by address, so the move and
    // their repair happen under the lock.
    qw::Lock lock(h.links);
    Block* nb = static_cast<Block*>(HeapReAlloc(h.handle, HEAP_REALLOC_IN_PLACE_ONLY, b, total));
    if (!nb) {
        nb = h.sw.fill ? move_filling(b, total, size) : static_cast<Block*>(HeapReAlloc(h.handle, 0, b, total));
        if (!nb) {
            if (h.sw.check)
                osAssert("process heap exhausted", __FILE__, __LINE__);
            return nullptr;
        }
        if (nb != b) {
            if (nb->prev_sibling)
                nb->prev_sibling->next_sibling = nb;
            else if (nb->parent)
                nb->parent->first_child = nb;
            if (nb->next_sibling)
                nb->next_sibling->prev_sibling = nb;
            for (Block* c = nb->first_child; c; c = c->next_sibling)
                c->parent = nb;
        }
    }
    nb->size = static_cast<uint32_t>(size);
    if (h.sw.fill && size > old_size)
        memset(static_cast<char*>(data_of(nb)) + old_size, kFillNew, size - old_size);
    write_guard(nb);
    InterlockedExchangeAdd(&h.bytes, static_cast<LONG>(size) - static_cast<LONG>(old_size));
    return data_of(nb);
}

extern "C" void QWAPI QwHeap_free(void* block) {
    if (!block)
        return;
    Block* b = block_of(block);
    if (!valid(b)) {
        if (switches().check)
            osAssert("QwHeap_free of a block that is not live", __FILE__, __LINE__);
        return;
    }
    qw::Lock lock(the_heap().links);
    detach(b);
    free_tree(b);
}

extern "C" size_t QWAPI QwHeap_size(const void* block) {
    if (!block)
        return 0;
    const Block* b = block_of(block);
    return valid(b) ? b->size : 0;
}
