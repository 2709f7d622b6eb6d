/* The compiled grid object's life without a window: a new tagged instance in a storage context of
 * its own (with its definition), its release, and the release of texts the engine handed out. */
#include <stddef.h>
#include <string.h>
#include <atomic>
#include <mutex>
#include <new>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace {
/* The storage context's name is not copied: it must live as long as the context. */
const char kStorageName[] = "Rowframe";
const char kPoolName[] = "rfGrid";
constexpr uint32_t kDefaultColor = 0x40000000u; /* the window colour */
} // namespace

namespace {
/* Instance records: taken from a list of the process's and given back to it, never to the system,
 * so that a record a thread found live once stays readable after its grid is freed (the setters'
 * quiet case reads quiet_road of the grid the thread found last, which a free leaves closed).
 * A freed record waits until kRecordsWaiting more were freed before a new grid may take it (the
 * one freed longest ago of those that waited first), so that the handle of a grid freed just now
 * does not name the next grid made. A record on the list is zero but for its link and its closed
 * quiet_road and quiet_hot; the records live in a heap of their own. */
constexpr uint32_t kRecordsWaiting = 4;
HANDLE volatile g_record_heap = nullptr; /* the records' heap, once made (for the keeper below) */
volatile LONG g_unloading = 0;
struct FreeRecords {
    std::mutex lock;
    RF_INSTANCE* waiting[kRecordsWaiting] = {};
    uint32_t next = 0;          /* the waiting record freed longest ago, replaced by the next freed */
    RF_INSTANCE* free = nullptr; /* the records that waited, the last of them first */
};
FreeRecords& freeRecords()
{
    static FreeRecords* records = new FreeRecords; /* outlives every grid freed at exit */
    return *records;
}
/* The link of a record on the list: the word after the tag, the tag's first byte staying 0. */
RF_INSTANCE*& recordLink(RF_INSTANCE* record)
{
    static_assert(sizeof(RF_INSTANCE) >= 2 * sizeof(RF_INSTANCE*), "a record holds its link");
    return *reinterpret_cast<RF_INSTANCE**>(reinterpret_cast<char*>(record) + sizeof(RF_INSTANCE*));
}
RF_INSTANCE* takeRecord()
{
    FreeRecords& f = freeRecords();
    {
        std::lock_guard<std::mutex> guard(f.lock);
        if (RF_INSTANCE* record = f.free) {
            f.free = recordLink(record);
            recordLink(record) = nullptr;
            return record;
        }
    }
    static const HANDLE heap = [] {
        HANDLE made = HeapCreate(0, 0, 0);
        g_record_heap = made;
        return made;
    }();
    return heap ? static_cast<RF_INSTANCE*>(HeapAlloc(heap, 0, sizeof(RF_INSTANCE))) : nullptr;
}

/* Made before every other static object of the module, and so destroyed after all of them (a
 * static grid's release still writes its record): when the module is being freed, the records'
 * heap and their list go with it. A host loading and freeing the engine again and again would
 * otherwise keep a heap for each load. At the process's end they are left to the system. */
struct RecordKeeper {
    ~RecordKeeper()
    {
        if (!g_unloading)
            return;
        if (g_record_heap)
            HeapDestroy(g_record_heap);
        g_record_heap = nullptr;
        delete &freeRecords();
    }
};
RecordKeeper keeper __attribute__((init_priority(101)));
} // namespace

void rfReleaseRecordsAtUnload()
{
    InterlockedExchange(&g_unloading, 1);
}

/* Zeroes a record but for the road of the setters' quiet case and its rows, which a thread that
 * found the grid live last may be reading meanwhile: the closed ones, before and after. */
void rfmodel::instanceZero(RF_INSTANCE* record)
{
    record->quiet_road = &rfQuietRoadClosed;
    record->quiet_hot = &rfHotRowsClosed;
    char* const at = reinterpret_cast<char*>(record);
    constexpr size_t road = offsetof(RF_INSTANCE, quiet_road);
    static_assert(offsetof(RF_INSTANCE, quiet_hot) == road + sizeof(RF_INSTANCE::quiet_road),
                  "the quiet case's road and rows lie together");
    constexpr size_t after = offsetof(RF_INSTANCE, quiet_hot) + sizeof(RF_INSTANCE::quiet_hot);
    memset(at, 0, road);
    memset(at + after, 0, sizeof *record - after);
}

void rfInstanceRecordFree(RF_INSTANCE* record)
{
    if (!record)
        return;
    rfmodel::instanceZero(record);
    FreeRecords& f = freeRecords();
    std::lock_guard<std::mutex> guard(f.lock);
    RF_INSTANCE* waited = f.waiting[f.next];
    f.waiting[f.next] = record;
    f.next = (f.next + 1) % kRecordsWaiting;
    if (waited) {
        recordLink(waited) = f.free;
        f.free = waited;
    }
}

/* A windowless instance with an empty definition; null when memory runs out. */
RF_INSTANCE* rfNewInstance(void* session)
{
    qwstg_context* stg = qwstg_begin(0);
    if (!stg)
        return nullptr;
    stg->name = kStorageName;
    qwstg_subpool* pool = qwstg_new_pool(stg);
    /* the record in the list of records, the contents in their own pool (rfDestroyContents frees
     * that) */
    RF_INSTANCE* inst = takeRecord();
    auto* def = static_cast<RF_DEFINITION*>(qwstg_alc(stg, sizeof(RF_DEFINITION), pool));
    if (!pool || !inst || !def) {
        rfInstanceRecordFree(inst);
        qwstg_end(stg);
        return nullptr;
    }
    qwstg_set_pool_name(stg, pool, kPoolName);
    rfmodel::instanceDefaults(inst, def);
    memcpy(inst->tag, RF_INSTANCE_TAG, RF_INSTANCE_TAG_SIZE);
    inst->stg = stg;
    inst->stg_pool = pool;
    inst->definition = def;
    inst->session = static_cast<obthis*>(session);
    if (!rfRegisterInstance(inst)) {
        rfInstanceRecordFree(inst);
        qwstg_end(stg);
        return nullptr;
    }
    return inst;
}

void rfmodel::instanceDefaults(RF_INSTANCE* inst, RF_DEFINITION* def)
{
    rfmodel::instanceZero(inst);
    memset(static_cast<void*>(def), 0, sizeof *def);
    inst->background_color = kDefaultColor;
    inst->rows_per_detail = 1;
    inst->edit_style_index = -1;
    def->current_row = -1;
    def->current_column = -1;
    def->first_visible_row = -1;
    def->last_visible_row = -1;
    def->source_kind = RF_SOURCE_NONE;
    def->line_record_count = 1;
}

/* Every live instance of the process, in an open-addressed table of pointers. A handle is tested
 * against the table rather than by its tag, which would read the memory of a grid already freed.
 * Testing takes no lock: a reader loads the current table and probes its slots, and never reads
 * the grid itself. Making and freeing a grid change the table under the writers' lock. A freed
 * grid's slot becomes a tombstone that a later grid may take. A table half full of live grids is
 * replaced by one twice its size; the old one is kept, and every later removal is marked in it
 * too, so that a reader still probing it never finds a grid freed after the move. The current
 * table is a plain global made before any code runs, so that a test reaches it without the guard
 * of a function's static. */
constinit std::atomic<RF_LIVE_TABLE*> rfLiveTable{nullptr};
constinit std::atomic<uint32_t> rfGridFrees{1};
constinit const RF_DEFINITION rfQuietRoadClosed{};
constinit const RF_HOT_ROWS rfHotRowsClosed{};
constinit const RF_INSTANCE rfNoGridFound = [] {
    RF_INSTANCE none{};
    none.quiet_road = &rfQuietRoadClosed;
    none.quiet_hot = &rfHotRowsClosed;
    return none;
}();
constinit RF_GRID_FOUND_LAST rfGridFoundLast{&rfNoGridFound};

namespace {
/* NT_TIB.Self and the thread-local slots of a 32-bit thread's block. */
constexpr uint32_t kThreadBlockSelf = RF_THREAD_BLOCK_SELF;
constexpr uint32_t kThreadSlots = 0xE10;
constexpr DWORD kThreadSlotCount = 64;
} // namespace
constinit std::atomic<uint32_t> rfCheckedGridSlot{kThreadBlockSelf};
constinit std::atomic<uint32_t> rfCheckedFreesSlot{kThreadBlockSelf};

uint32_t rfTakeThreadWord()
{
    const DWORD index = TlsAlloc();
    /* the slot the system's own call writes is the word read (the block's layout as the system
     * has it) */
    if (index < kThreadSlotCount && TlsSetValue(index, reinterpret_cast<void*>(kThreadBlockSelf)) &&
        rfThreadWord(kThreadSlots + 4 * index) == kThreadBlockSelf && TlsSetValue(index, nullptr))
        return kThreadSlots + 4 * index;
    if (index != TLS_OUT_OF_INDEXES)
        TlsFree(index);
    return 0;
}

namespace {
constexpr uintptr_t kEmpty = 0;
constexpr uintptr_t kTombstone = 1; /* no grid is at address 1 */

struct LiveInstances {
    std::mutex writers;
    uint32_t live = 0;
};
LiveInstances& live()
{
    static LiveInstances* instances = new LiveInstances; /* outlives every grid freed at exit */
    return *instances;
}

uint32_t slotCount(const RF_LIVE_TABLE* t) { return t->mask + 1; }

/* Takes the two thread-local slots of the handle test's record (under the writers' lock, before
 * the first grid is live). Slots beyond the thread block's own are left: the test then probes the
 * table every time. */
void takeRecordSlots()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    const uint32_t grid = rfTakeThreadWord();
    const uint32_t frees = grid ? rfTakeThreadWord() : 0;
    if (!frees)
        return; /* the one taken stays unused */
    rfCheckedFreesSlot.store(frees, std::memory_order_relaxed);
    rfCheckedGridSlot.store(grid, std::memory_order_release);
}

void setThreadWord(uint32_t offset, uint32_t word) { rfSetThreadWord(offset, word); }

/* A table of 2^bits empty slots, in one block with its slots. */
RF_LIVE_TABLE* newTable(uint32_t bits, RF_LIVE_TABLE* older)
{
    const size_t slots = size_t{1} << bits;
    void* block = ::operator new(offsetof(RF_LIVE_TABLE, slots) + sizeof(std::atomic<uintptr_t>) * slots);
    auto* t = static_cast<RF_LIVE_TABLE*>(block);
    t->shift = 32 - bits;
    t->mask = static_cast<uint32_t>(slots - 1);
    t->older = older;
    for (size_t i = 0; i < slots; ++i)
        new (&t->slots[i]) std::atomic<uintptr_t>(kEmpty);
    return t;
}

/* The slot holding p, or -1. At most one pass over the table: tombstones can leave it without an
 * empty slot to stop at. */
int64_t findSlot(const RF_LIVE_TABLE* t, uintptr_t p)
{
    const uint32_t mask = t->mask;
    for (uint32_t i = rfLiveHome(t, p), n = 0; n <= mask; i = (i + 1) & mask, ++n) {
        uintptr_t s = t->slots[i].load(std::memory_order_acquire);
        if (s == p)
            return i;
        if (s == kEmpty)
            return -1;
    }
    return -1;
}

/* Puts p into the first tombstone or empty slot of its probe (under the writers' lock, p absent). */
void putSlot(RF_LIVE_TABLE* t, uintptr_t p)
{
    const uint32_t mask = t->mask;
    for (uint32_t i = rfLiveHome(t, p);; i = (i + 1) & mask) {
        uintptr_t s = t->slots[i].load(std::memory_order_relaxed);
        if (s == kEmpty || s == kTombstone) {
            t->slots[i].store(p, std::memory_order_release);
            return;
        }
    }
}
} // namespace

int rfRegisterInstance(const RF_INSTANCE* instance)
{
    try {
        LiveInstances& l = live();
        std::lock_guard<std::mutex> guard(l.writers);
        const auto p = reinterpret_cast<uintptr_t>(instance);
        RF_LIVE_TABLE* t = rfLiveTable.load(std::memory_order_relaxed);
        if (t && findSlot(t, p) >= 0)
            return 1;
        takeRecordSlots();
        if (!t || (l.live + 1) * 2 > slotCount(t)) {
            /* the new table is whole before readers see it */
            RF_LIVE_TABLE* bigger = newTable(t ? 32 - t->shift + 1 : 6, t);
            for (uint32_t i = 0; t && i < slotCount(t); ++i) {
                uintptr_t s = t->slots[i].load(std::memory_order_relaxed);
                if (s != kEmpty && s != kTombstone)
                    putSlot(bigger, s);
            }
            rfLiveTable.store(bigger, std::memory_order_release);
            t = bigger;
        }
        putSlot(t, p);
        ++l.live;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void rfUnregisterInstance(const RF_INSTANCE* instance)
{
    LiveInstances& l = live();
    std::lock_guard<std::mutex> guard(l.writers);
    const auto p = reinterpret_cast<uintptr_t>(instance);
    bool found = false;
    for (RF_LIVE_TABLE* t = rfLiveTable.load(std::memory_order_relaxed); t; t = t->older) {
        int64_t i = findSlot(t, p);
        if (i >= 0) {
            t->slots[i].store(kTombstone, std::memory_order_release);
            found = true;
        }
    }
    if (found && l.live)
        --l.live;
    /* every thread's record made before now is stale (also when p was no live grid: cheaper than
     * asking) */
    rfGridFrees.fetch_add(2, std::memory_order_release);
}

int rfLiveProbe(const RF_LIVE_TABLE* t, uintptr_t p) { return findSlot(t, p) >= 0; }

int rfIsInstanceProbed(const RF_INSTANCE* instance)
{
    /* the count before the probe: a grid freed after it was read leaves a stale record */
    const uint32_t frees = rfGridFrees.load(std::memory_order_acquire);
    const auto p = reinterpret_cast<uintptr_t>(instance);
    const RF_LIVE_TABLE* t = rfLiveTable.load(std::memory_order_acquire);
    if (!p || !t)
        return 0;
    const uintptr_t first = t->slots[rfLiveHome(t, p)].load(std::memory_order_acquire);
    if (first != p && !(first && rfLiveProbe(t, p)))
        return 0;
    /* written only when it changes: threads each setting a grid of their own share no written line */
    if (rfGridFoundLast.grid.load(std::memory_order_relaxed) != instance)
        rfGridFoundLast.grid.store(instance, std::memory_order_release);
    const uint32_t grid_slot = rfCheckedGridSlot.load(std::memory_order_acquire);
    if (grid_slot != kThreadBlockSelf) {
        setThreadWord(grid_slot, static_cast<uint32_t>(p));
        setThreadWord(rfCheckedFreesSlot.load(std::memory_order_relaxed), frees);
    }
    return 1;
}

void rfPoolFree(RF_INSTANCE* instance, void* text)
{
    if (instance && text)
        qwstg_fee(instance->stg, text);
}

/* A pass reads the grid's rows from an array of its own (a graph loading its data, the OLE send:
 * lent by the rows' owner) or a comparison stands one row in their place: a host callback of that
 * pass may destroy the grid, and the pass still reads it and puts the rows back after. */
bool rfRowsHeld(const RF_INSTANCE* instance)
{
    const RF_INSTANCE* owner = instance->definition && instance->definition->share_owner
                                   ? instance->definition->share_owner
                                   : instance;
    return owner->rows_lent || instance->row_stand_in;
}

int rfReleaseIfDeferred(RF_INSTANCE* instance)
{
    if (!rfIsInstance(instance) || !instance->release_deferred || instance->script_calls > 0 ||
        instance->error_frame || rfRowsHeld(instance))
        return 0;
    instance->release_deferred = 0;
    rfInstanceRelease(instance);
    return 1;
}

QW_EXTERN_C int QWAPI rfFree(RF_INSTANCE* instance)
{
    try {
        /* an instance with a window is released by the window's destruction */
        if (!rfIsInstance(instance) || instance->hwnd)
            return 0;
        rfInstanceRelease(instance);
        return 1;
    } catch (...) {
        return 0;
    }
}

void rfInstanceRelease(RF_INSTANCE* instance)
{
    /* destroyed by a script function its own expression called, or by a host callback while its
     * rows are lent: the evaluation or the pass still reads the grid, whose entry releases it once
     * they are over */
    if (instance->script_calls > 0 || rfRowsHeld(instance)) {
        instance->release_deferred = 1;
        return;
    }
    rfQuietSetsOff(instance);
    rfReleaseKeptScriptObjects(instance, nullptr);
    if (instance->resize_cursor)
        DestroyCursor(instance->resize_cursor);
    /* a windowed grid lets these go with its window; a windowless one here */
    if (instance->row_indicator_mode == RF_ROW_INDICATOR_BUILT_IN && instance->row_indicator_bitmap)
        DeleteObject(instance->row_indicator_bitmap);
    instance->row_indicator_bitmap = nullptr;
    if (rfModelHooks().release_cursors)
        rfModelHooks().release_cursors(instance);
    if (instance->edit_styles && rfModelHooks().release_edit_styles)
        rfModelHooks().release_edit_styles(instance);
    if (instance->screen_renderer && rfModelHooks().release_renderer)
        rfModelHooks().release_renderer(instance);
    if (instance->definition && rfModelHooks().release_rows)
        rfModelHooks().release_rows(instance);
    if (instance->definition && rfModelHooks().release_chains)
        rfModelHooks().release_chains(instance->definition);
    if ((instance->crosstab_storage || instance->previous_grid) && rfModelHooks().release_crosstab)
        rfModelHooks().release_crosstab(instance);
    if (instance->report_file && rfModelHooks().release_report_file)
        rfModelHooks().release_report_file(instance);
    rfReleaseWebPagingText(instance);
    rfRefreshListFree(instance);
    qwstg_context* stg = instance->stg;
    qwstg_context* contents = instance->contents_stg;
    rfUnregisterInstance(instance);
    instance->tag[0] = 0; /* no longer a live instance */
    qwstg_end(contents);
    qwstg_end(stg);
    rfInstanceRecordFree(instance);
}

QW_EXTERN_C void QWAPI rfSyntaxFree(qwstg_context* stg, char* syntax)
{
    try {
        if (stg && syntax)
            qwstg_fee(stg, syntax);
    } catch (...) {
    }
}
