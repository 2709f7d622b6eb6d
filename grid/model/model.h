/* Front door of the grid object model: the records of a compiled grid (grid/model/records.h), the
 * syntax compiler rfCompile with its helpers for the block readers of other subsystems, a grid's
 * expression parse context and aggregate scope lists, and the release entries. The exported
 * entries are undecorated __stdcall; everything else is internal to qwrfeng. Relies on the grid
 * expressions (grid/expr/expr.h) for every attribute value. */
#ifndef QW_GRID_MODEL_MODEL_H
#define QW_GRID_MODEL_MODEL_H

#include <stdint.h>
#include <atomic>
#include "foundation/qwapi.h"
#include "grid/model/records.h"

/* The entries of a packed marker list. */
inline RF_ARG_MARKER* rfMarkerEntries(RF_ARG_MARKERS* list) { return list->entries; }

/* Size of the error buffer of rfCompile: a message of at most 255 characters and its terminator. */
#define RF_COMPILE_ERROR_SIZE 256
/* Names of sections, attributes and objects are at most this long. */
#define RF_NAME_MAX 261

QW_EXTERN_C_BEGIN

/* Compiles a grid syntax text into a windowless, tagged instance that owns its definition, bands,
 * groups and objects in a storage context of its own. session is the session (obthis), an owner
 * value, or null; flags are 0. Null when the text does not compile: the error buffer (256 bytes,
 * when given) then holds the message, at most 255 characters, always terminated; nothing of the
 * failed instance remains. */
RF_INSTANCE* QWAPI rfCompile(const char* syntax, char* error, void* session, unsigned long flags);
/* Releases an instance that has no window: 1, or 0 for null (or for a block that is no instance). */
int QWAPI rfFree(RF_INSTANCE* instance);
QW_EXTERN_C_END
/* Ends a live instance whatever holds it (its rows, cursors, setting chains and storage): the
 * last step of rfFree and of a grid window's teardown. */
void rfInstanceRelease(RF_INSTANCE* instance);
/* The release a script function asked for while it ran from the grid's expressions, once no
 * function runs and no entry's frame is armed: 1 when the grid was released now. */
int rfReleaseIfDeferred(RF_INSTANCE* instance);
/* Whether a pass reads the grid's rows now (their owner lends them, or one row stands in): the
 * grid's release waits until it is over, and its sharing stays meanwhile. */
bool rfRowsHeld(const RF_INSTANCE* instance);
QW_EXTERN_C_BEGIN
/* Frees a syntax text that the engine's generators made in the storage context (only the text). */
void QWAPI rfSyntaxFree(qwstg_context* stg, char* syntax);
/* Describe: answers the request's items joined by "\n", as a text in the grid's storage (freed
 * with rfStgFree); null when the window is no grid. */
char* QWAPI rfDescribe(HWND grid, const char* request);
/* Frees a text that a grid window's entries handed out. */
void QWAPI rfStgFree(HWND grid, char* text);
/* Modify: runs the statements on the grid of the window. Null when every statement applied;
 * else the error text naming the failing statement (freed with rfStgFree), the statements before
 * it staying applied. Null also when the window is no grid. */
char* QWAPI rfModify(HWND grid, const char* statements);

QW_EXTERN_C_END

/* The instance of a grid window (window extra word 0), or null when the window is no grid. */
RF_INSTANCE* rfInstanceOfWindow(HWND hwnd);
/* Modify on an instance: null on success, else the error text in the grid's pool. */
char* rfModifyCore(RF_INSTANCE* instance, const char* statements);

/* The grid's "objects can be moved or resized" state (view_flags RF_VIEW_OBJECTS_MOVEABLE), set
 * when any of its objects is moveable or resizeable and cleared otherwise; the compiler and Modify
 * keep it. */
void rfSyncObjectsMoveable(RF_INSTANCE* instance);

/* ---- The setters' direct roads (RF_DEFINITION.roads). */
/* Closes every direct road of the definition until the setters make them again from the
 * definition as it then stands. Whatever changes what the roads rest on calls this: the columns
 * (their array, count, types, key marks and display objects), the places of the rows' values, the
 * storage mode and the sharing of rows. */
inline void rfDirectRoadsClose(RF_DEFINITION* definition)
{
    /* closed already, every word 0: the only writers of the words (rfDirectRoadsMake,
     * rfQuietSetsOn) leave roads_made or quiet_kind set; a Modify closes them at every statement */
    if (!definition->roads_made && !definition->quiet_kind)
        return;
    for (uint32_t& road : definition->roads)
        road = 0;
    for (uint32_t& word : definition->road_words)
        word = 0;
    /* the quiet case open reads the primary buffer's hot records (rfQuietSetsOn) */
    rfHotRoadClose(definition->buffers[RF_PRIMARY].hot.block);
    definition->roads_made = 0;
    definition->quiet_kind = 0;
}

/* ---- Contents of an instance. */
/* Frees the sort text a web post-back left in the paging state (a heap text outside the pools). */
void rfReleaseWebPagingText(RF_INSTANCE* instance);
/* Frees the bands, groups, objects, model indexes, rows, parse context and definition and leaves
 * an empty definition; the record, its tag, storage context, window, session and script object
 * stay. 1, or 0 for no instance (or when memory for the empty definition ran out). */
int rfDestroyContents(RF_INSTANCE* instance);
/* Destroys the instance's contents and moves those of a freshly compiled windowless instance into
 * it; the emptied one is freed. 1, or 0 (nothing changed) when either is no instance, the same,
 * or compiled has a window. What the host set on the grid stays: its notification callback and
 * event masks, its library list, its message title and its no-dialogs switch. */
int rfTakeContents(RF_INSTANCE* instance, RF_INSTANCE* compiled);
/* The event masks and the no-dialogs switch that the host set on a grid, which the set-up of a
 * grid (rfSetupInstance, a grid window's creation) puts back to their defaults: a caller that sets
 * a grid up again after rfTakeContents takes them before and restores them after. */
struct RF_HOST_EVENTS {
    uint32_t event_mask[2];
    uint32_t no_dialogs;
};
RF_HOST_EVENTS rfHostEvents(const RF_INSTANCE* instance);
void rfRestoreHostEvents(RF_INSTANCE* instance, const RF_HOST_EVENTS& events);

/* ---- The dot notation of scripts: the object storage record of a script-side grid sub-object
 *      (class rfobject, pointer field 1). It names the grid by its window (or by the instance when
 *      it has none), so a record outlives a grid without reaching into freed storage. */
enum RF_OBJECT_STORAGE_KIND : uint16_t {
    RF_OSK_GRID = 1,    /* the grid itself ("rowframe") */
    RF_OSK_OBJECTS = 2, /* the collection of its objects ("object") */
    RF_OSK_DATA = 3,    /* its rows ("data") */
    RF_OSK_OBJECT = 4,  /* a graphic object */
    RF_OSK_PATH = 5     /* an attribute prefix of the grid or of an object ("emp_name.font") */
};
struct RF_OBJECT_STORAGE {
    HWND hwnd;             /* the grid's window, or null */
    RF_INSTANCE* instance; /* the grid when it has no window */
    uint16_t kind;         /* RF_OBJECT_STORAGE_KIND */
    uint16_t spare;
    RF_GOB* object;        /* the graphic object of an object or its path, else null */
    char* name;            /* what statements name it by: rowframe, the object's name or #n, a path */
};
struct OB_RTINST;

QW_EXTERN_C_BEGIN
/* A record for the grid of the window (extra word 0), or without a window for the grid
 * underlying the script object; the grid keeps the record and the script object. Null when no
 * grid is found. */
void* QWAPI rfCreateObjectStorage(HWND grid, OB_RTINST* script_object, obthis* session);
/* The routines of class rfobject, called with the session and the argument count; they read
 * their arguments from the session and raise 20536, 20537 or 20539 on failure. */
long QWAPI rfGetProperty(obthis* s, long argc);
long QWAPI rfSetProperty(obthis* s, long argc);
long QWAPI rfGetPropertyItem(obthis* s, long argc);
long QWAPI rfSetPropertyItem(obthis* s, long argc);
long QWAPI rfInvokeMethod(obthis* s, long argc);
/* Frees the running sub-object's record and its name; 1. */
long QWAPI rfDestroyObjectStorage(obthis* s, long argc);
QW_EXTERN_C_END
/* A new record of the kind for the grid (on the process heap: it may outlive the grid), freed by
 * rfDestroyObjectStorage; null when memory ran out. */
RF_OBJECT_STORAGE* rfNewObjectStorage(RF_INSTANCE* instance, unsigned kind, RF_GOB* object, const char* name);
/* The script object of an object of the grid (object null: of the grid), made on first use and
 * kept in RF_GOB.vm_object (RF_INSTANCE.vm_object); null when none can be made. One made for an
 * object is held by the grid, so that it lives from one notification to the next, until
 * rfReleaseKeptScriptObjects lets it go. */
OB_RTINST* rfObjectVmInstance(RF_INSTANCE* instance, RF_GOB* object);
/* Lets go of the script objects the grid holds for the object (null: for every object), before
 * the object or the contents are freed: one that nothing else refers to is destroyed. */
void rfReleaseKeptScriptObjects(RF_INSTANCE* instance, RF_GOB* object);
/* Destroys that script object once nothing refers to it any more. */
void rfObjectVmRelease(RF_INSTANCE* instance, RF_GOB* object);

/* ---- The compiled image of a grid (grid/model/image.cpp). */
/* Record kinds. */
enum RF_IMAGE_KIND : uint16_t {
    RF_IMAGE_ROOT = 1,   /* the definition: its syntax text's reference and the setting records' */
    RF_IMAGE_STRING = 2, /* a NUL-terminated text */
    RF_IMAGE_ATTR = 3,   /* an attribute root */
    RF_IMAGE_OPAQUE = 4  /* a block of another subsystem */
};
/* A block being written: its reference and the place to fill (valid until the next write; later
 * rfImageWriterPayload finds it again by its offset). */
struct RF_IMAGE_BLOCK {
    uint32_t reference;
    void* pointer;
    int error;
    size_t offset; /* of the payload in the writer's bytes */
};
/* The writer: the caller sets stg and pool, rfImageWriteDefinition the rest. */
struct RF_IMAGE_WRITER {
    qwstg_context* stg;
    qwstg_subpool* pool;
    shhash* written; /* "%lu" of an address -> its reference */
    char* bytes;     /* the header and the records written so far */
    size_t length;
    size_t capacity;
    uint32_t count;  /* records */
    uint32_t limit;  /* the pointer table's size, (columns + objects) x 21 and at most 16000;
                      * 16000 also bounds the records of an image */
    uint32_t root;
    int failed;
};
/* An entry of the reader's record table: the payload, its length and, at byte 8, the record's
 * kind with RF_IMAGE_RESOLVED once it was resolved. */
#pragma pack(push, 1)
struct RF_IMAGE_RECORD {
    const char* payload;
    uint32_t length;
    uint16_t mark;
};
#pragma pack(pop)
static_assert(sizeof(RF_IMAGE_RECORD) == 10 && offsetof(RF_IMAGE_RECORD, mark) == 8, "image record table entry");
#define RF_IMAGE_RESOLVED 0x8000u
/* The reader: the caller sets stg, pool and session (of the grids it compiles). */
struct RF_IMAGE_READER {
    qwstg_context* stg;
    qwstg_subpool* pool;
    obthis* session;
    char* bytes;
    size_t size;
    int swap; /* the image has the other byte order */
    uint32_t count;
    uint32_t root;
    RF_IMAGE_RECORD* records;
    void** resolved; /* during rfImageRead: what each attribute record became */
};
/* Writer: a block once per address (null address: always a new one), of the kind; 1, or 0 when
 * memory or the pointer table ran out (out->error set). */
int rfImageWriteBlock(RF_IMAGE_WRITER* writer, RF_IMAGE_BLOCK* out, const void* address, size_t length, unsigned kind);
/* The reference of a text, written once per address; 0 for null or a failed write. */
uint32_t rfImageWriteString(RF_IMAGE_WRITER* writer, const char* text);
/* The reference of a block written before at that address; 0 for null or one never written. */
uint32_t rfImagePointerToOffset(RF_IMAGE_WRITER* writer, const void* pointer);
/* Where a block written by this writer now is (the bytes move as they grow); null after a failure. */
void* rfImageWriterPayload(RF_IMAGE_WRITER* writer, const RF_IMAGE_BLOCK* block);
/* The reference of an attribute root's record (its root code and constant-form text), written once
 * per root; 0 for null or a failed write (the writer then failed). */
uint32_t rfImageWriteAttr(RF_IMAGE_WRITER* writer, const RF_ATTR_VALUE* attr);
/* 32- and 16-bit words into a record being written, in the writer's own byte order. */
void rfImagePut32(void* at, uint32_t value);
void rfImagePut16(void* at, uint16_t value);
/* Writes the image of the grid's definition; 1, or 0 on failure. */
int rfImageWriteDefinition(RF_IMAGE_WRITER* writer, RF_INSTANCE* instance);
/* The image written (in the writer's storage), null before or after a failure. */
const void* rfImageBytes(const RF_IMAGE_WRITER* writer, size_t* size);
/* Writes the image into a file through a 64,000-byte buffer; 1, or 0 on failure. */
int rfImageWriteFile(RF_IMAGE_WRITER* writer, const char* path);
/* Writes the image as an entry of a class library (the caller names it "<name>.rfo"); 1 or 0. */
int16_t rfImageWriteLibraryEntry(RF_IMAGE_WRITER* writer, const char* library, const char* entry);
void rfImageWriterFree(RF_IMAGE_WRITER* writer);
/* Reader: takes a copy of the bytes when they hold a loadable image (every header field, count,
 * length and reference checked); 1, or 0 (nothing kept) when not. */
int rfImageLoadMemory(RF_IMAGE_READER* reader, const void* bytes, size_t size);
/* The size of the image that starts at bytes, of which at most available bytes may be read: its
 * header checked first (magic, byte order, version, header size), then the record count, read in
 * the image's byte order and bounded by what is available, then each record head walked within
 * the available bytes. 0 when the bytes hold no image that fits. */
size_t rfImageMeasure(const void* bytes, size_t available);
/* The same for the entry, from the first library of the list that holds a loadable one. */
int rfImageLoadBytes(RF_IMAGE_READER* reader, const char* const* libraries, int count, const char* entry);
/* The payload of a record (null for 0 or a reference out of range), marked resolved. */
const void* rfImageOffsetToPointer(RF_IMAGE_READER* reader, uint32_t reference);
/* The payload of a record of the kind holding at least length bytes; null for 0, a reference out
 * of range, another kind or a shorter record. */
const char* rfImageRecordOf(RF_IMAGE_READER* reader, uint32_t reference, unsigned kind, size_t length);
/* Words of a record read, in this machine's byte order. */
uint32_t rfImageGet32(const RF_IMAGE_READER* reader, const void* at);
uint16_t rfImageGet16(const RF_IMAGE_READER* reader, const void* at);
/* The text of a string record (null for 0, no string record or one without its terminator). */
const char* rfImageReadString(RF_IMAGE_READER* reader, uint32_t reference);
/* The attribute root of an attribute record, parsed for the grid being read and made once per read
 * (two references to one record give one root); null for reference 0. A record that is damaged or
 * does not parse sets *failed. Only while rfImageRead runs. */
RF_ATTR_VALUE* rfImageReadAttr(RF_IMAGE_READER* reader, RF_INSTANCE* instance, uint32_t reference, int* failed);
/* A new windowless grid from the loaded image; null when there is none or it does not compile. */
RF_INSTANCE* rfImageRead(RF_IMAGE_READER* reader, int flags);
/* Frees what the reader holds. */
void rfImageReaderFree(RF_IMAGE_READER* reader);

/* Every live instance of the process, in an open-addressed table of pointers (instance.cpp keeps
 * it; the handle test below reads it). */
struct RF_LIVE_TABLE {
    uint32_t shift; /* 32 - log2 of the slot count */
    uint32_t mask;  /* the slot count - 1 */
    RF_LIVE_TABLE* older; /* the tables this one replaced, kept for readers still in them */
    std::atomic<uintptr_t> slots[1]; /* mask + 1 of them: a grid's address, 0 empty, 1 a freed grid's */
};
/* The current table; null before the first grid. */
extern std::atomic<RF_LIVE_TABLE*> rfLiveTable;
/* The slot a grid's address is looked for first. */
inline uint32_t rfLiveHome(const RF_LIVE_TABLE* table, uintptr_t p)
{
    return (static_cast<uint32_t>(p >> 3) * 2654435761u) >> table->shift;
}
/* The rest of the probe after the first slot missed: 1 when p is in the table. */
int rfLiveProbe(const RF_LIVE_TABLE* table, uintptr_t p);
/* Twice the count of grids freed so far in the process, plus one (always odd): changed, under the
 * writers' lock, after a freed grid has left the table and before its memory goes. */
extern std::atomic<uint32_t> rfGridFrees;
/* Where each thread keeps the last grid it found live and the count of frees read before it looked
 * (two thread-local slots, as byte offsets into the thread's own block, which the FS segment
 * addresses; a new thread's slots hold 0): a grid found so is live as long as no grid has been
 * freed since. Until the slots exist (or where the process has none to spare) both are the word
 * of the block that holds the block's own address, page-aligned, never the odd count. */
extern std::atomic<uint32_t> rfCheckedGridSlot;
extern std::atomic<uint32_t> rfCheckedFreesSlot;
/* A word of this thread's block. */
inline uint32_t rfThreadWord(uint32_t offset)
{
    uint32_t word;
    asm volatile("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset));
    return word;
}
/* Writes a word of this thread's block. */
inline void rfSetThreadWord(uint32_t offset, uint32_t word)
{
    asm volatile("movl %1, %%fs:(%0)" : : "r"(offset), "r"(word) : "memory");
}
/* Takes a thread-local slot of the system's that lies in the thread's own block, where
 * rfThreadWord reads it and rfSetThreadWord writes it without a call (a variable the compiler
 * makes thread-local takes a lock at every use on this platform): its byte offset, 0 when none
 * is left there. Every thread's word starts as 0. The slot is kept for the process. */
uint32_t rfTakeThreadWord();
/* True when the word of this thread's block holds the value (one compare, which the branch after
 * it takes with it). */
inline bool rfThreadWordIs(uint32_t offset, uint32_t value)
{
    bool equal;
    asm volatile("cmpl %2, %%fs:(%1)" : "=@ccz"(equal) : "r"(offset), "ri"(value));
    return equal;
}
/* The probe of the table, and the record of a grid found live for this thread's next test (and
 * the process's, rfGridFoundLast). */
int rfIsInstanceProbed(const RF_INSTANCE* instance);
/* The word of the offset of the thread slots before they exist: the thread block's own address. */
constexpr uint32_t RF_THREAD_BLOCK_SELF = 0x18;
/* The grid that some thread of the process found live last (rfIsInstanceProbed writes it, only
 * when it changes, so that threads each working with a grid of their own write it once each and
 * then only read it), in a cache line of its own; before the first grid, the record of no grid
 * (rfNoGridFound, which no grid is made at and whose quiet_road is closed). */
struct alignas(64) RF_GRID_FOUND_LAST {
    std::atomic<const RF_INSTANCE*> grid;
};
extern RF_GRID_FOUND_LAST rfGridFoundLast;
extern const RF_INSTANCE rfNoGridFound;
/* True when the pointer is an instance record whose quiet_road the setters' quiet case may read
 * (grid/data/quiet_set.h): the grid some thread found live last, or the one this thread did; one
 * read of memory in the common case, where the grid being set is the process's. Sound because
 * only a pointer some probe found in the table of live instances is ever written to either word
 * (or the record of no grid), and instance records are never given back to the system: a record
 * whose grid was freed since, by any thread and however long ago, is an instance record still,
 * on the list of records or taken by a grid made since, and its quiet_road names either the
 * closed definition (every free closes it before the grid's storage ends, instanceZero keeps it
 * closed) or the definition of the grid that lives there now. Threads making and freeing grids
 * meanwhile change neither that nor the word but through a probe: a word read while another
 * thread writes it holds the pointer before or after, both records found live. (A set racing the
 * free of the very grid it sets is its caller's race, as with every entry.) A pointer the caller
 * makes up (a heap block, an address inside a grid's record, null, the thread's own block) equals
 * neither word: the thread word is compared only once the thread slots exist (before, its word holds the
 * thread block's address) and never for null (a new thread's word is 0). False says nothing of
 * the grid: the whole setter's test of the handle answers. */
inline bool rfIsRecordFoundLast(const RF_INSTANCE* instance)
{
    /* one compare with the word in memory, as the acquire load it stands for on this processor
     * (loads are not reordered with loads); a separate load and compare sends the setters' loops
     * to more of the layouts that slow them */
    bool found;
    asm volatile("cmpl %2, %1" : "=@ccz"(found) : "m"(rfGridFoundLast.grid), "r"(instance));
    if (__builtin_expect(found, 1))
        return true;
    const uint32_t slot = rfCheckedGridSlot.load(std::memory_order_relaxed);
    return instance && slot != RF_THREAD_BLOCK_SELF && rfThreadWordIs(slot, reinterpret_cast<uintptr_t>(instance));
}
/* rfIsInstance's record alone: true when this thread found the grid live last and no grid was
 * freed since; false says nothing (the probe then answers). The count is read first (see below). */
inline bool rfIsInstanceRecorded(const RF_INSTANCE* instance)
{
    const uint32_t frees = rfGridFrees.load(std::memory_order_acquire);
    return rfThreadWord(rfCheckedGridSlot.load(std::memory_order_relaxed)) ==
               reinterpret_cast<uintptr_t>(instance) &&
           rfThreadWord(rfCheckedFreesSlot.load(std::memory_order_relaxed)) == frees;
}
/* 1 when the pointer is a live instance: one registered at its creation and not yet freed. The
 * pointer itself is never read, so a freed grid's handle is safe to test, from any thread and
 * while other threads make and free grids; the test takes no lock. Written here, as every entry
 * and item access tests its grid, which is nearly always the grid this thread tested last: the
 * record answers while no grid was freed since (a grid freed after the record was made changes
 * the count, and the table is probed again, so a grid freed before the test is never taken, also
 * one made again at the same address). The count is read first: a probe that found the grid
 * before its free recorded the count from before that free. */
inline int rfIsInstance(const RF_INSTANCE* instance)
{
    return rfIsInstanceRecorded(instance) ? 1 : rfIsInstanceProbed(instance);
}
/* Gives an instance record back to the list records are taken from (rfNewInstance), zeroed: after
 * its grid left the table of live instances and its storage was ended. */
void rfInstanceRecordFree(RF_INSTANCE* record);
/* Called by the engine DLL's entry when FreeLibrary unloads it (not at the process's end): the
 * records' heap is destroyed once the module's static objects are gone. */
void rfReleaseRecordsAtUnload();
/* Registers an instance as live (0 when memory ran out) and removes it again before it is freed. */
int rfRegisterInstance(const RF_INSTANCE* instance);
void rfUnregisterInstance(const RF_INSTANCE* instance);
/* Frees a text the grid handed out, into the grid's storage context. */
void rfPoolFree(RF_INSTANCE* instance, void* text);

/* ---- Value lists of columns (RF_CODE_TABLE), in a storage context and pool. */
/* The bucket count of a hash table for count entries: the first of the 22 steps 7 ... 16381 above
 * it, 16381 at most. */
long rfRoundUpStep(long count);
/* Writes entry index (0-based; beyond the count it appends) from "display<TAB>data" (without a TAB
 * the text is both), making or growing the record and keeping both hash tables; 1, or 0 when
 * memory ran out. */
int rfCodeTableSetEntry(qwstg_context* stg, qwstg_subpool* pool, RF_CODE_TABLE** table, int index, const char* text);
/* The value list of a values text: entries separated by "/" ("//" is one "/"); *table null for no
 * entries. 1, or 0 when memory ran out. */
int rfCodeTableFromValues(qwstg_context* stg, qwstg_subpool* pool, const char* text, RF_CODE_TABLE** table);
void rfCodeTableFree(qwstg_context* stg, RF_CODE_TABLE* table);
/* Both hash tables made again for the entries in use, sized for a quarter more; 1, or 0 when memory
 * ran out. */
int rfCodeTableRehash(qwstg_context* stg, qwstg_subpool* pool, RF_CODE_TABLE* table);
/* The first entry whose display text (by_display 1) or data value (0) is the text; null for none. */
const RF_CODE_ENTRY* rfCodeTableFind(const RF_CODE_TABLE* table, const char* text, int by_display);

/* ---- The expression parse context of a grid. */
/* The expression of the computed field of that lower-cased name in the grid's name index as it
 * is now (Modify replaces it), or null: the parser's and the evaluator's reading of a compute. */
const RF_EXPR_NODE* rfComputeExpression(shhash* name_index, const char* name);
/* Frees the grid's parse context and builds a new one from its definition; null on exhaustion. */
RF_EXPR_CONTEXT* rfExprContext(RF_INSTANCE* grid);
/* Frees the grid's parse context (its column hash and record). */
void rfExprFreeContext(RF_INSTANCE* grid);
/* Parses text as a root of the wanted kind for the grid (creating its context on first use); a
 * message is shown in a task-modal box unless the grid suppresses them or serves web pages (web-grid
 * mode, or no user prompts). Null on error. */
RF_EXPR_NODE* rfExprCompile(RF_INSTANCE* grid, const char* text, unsigned wanted_kind);
/* The box that rfExprCompile shows (MessageBoxA when unset); tests put their own here. */
typedef void (*RF_EXPR_MESSAGE_BOX)(const char* text, const char* caption);
void rfExprSetMessageBox(RF_EXPR_MESSAGE_BOX box);
/* The display width of an expression of the grid (255 when the grid has no context). */
int32_t rfExprWidthOf(RF_INSTANCE* grid, const RF_EXPR_NODE* node);

/* ---- Aggregate scope lists: the definition's for all rows, the instance's for the page and for
 *      graph, crosstab and object scopes, a group record's for its level. */
/* Moves every aggregate of the tree into its scope's list and puts a result reference in its
 * place. Answers 1, or 0 when memory ran out or a group level has no record. */
int rfExprRegisterAggregates(RF_INSTANCE* grid, RF_EXPR_NODE* root);
/* The aggregate list of a scope holder (null when it has none yet). */
RF_AGGR_LIST* rfExprAggregateList(RF_INSTANCE* grid, int scope);
/* The slice [first, last) of the object-scope list that a graph or OLE object's expressions
 * registered: mark the count before registering them, then record the slice in the object. */
uint16_t rfObjectAggrMark(RF_INSTANCE* grid);
void rfObjectAggrSlice(RF_INSTANCE* grid, RF_GOB* object, uint16_t first);

/* ---- Releasing attribute values. Values marked shared (the definition's shared roots, shared font
 *      blocks) are skipped: they belong to the definition, not to one object. */
/* Frees an attribute's expression root; a shared root counts one slot less and stays with the
 * slots that still hold it. */
void rfAttrRelease(RF_INSTANCE* instance, RF_EXPR_NODE* root);
/* Takes a root that one slot holds (not shared) out of the definition's shared roots and marks
 * it kept out, before its slot changes it in place: the table finds roots by their text, and a
 * root changed there would be found by a later equal value or not found by its release. */
void rfAttrKeepOwn(RF_INSTANCE* instance, RF_ATTR_VALUE* root);
/* Frees an expression list. */
void rfAttrReleaseList(RF_INSTANCE* instance, RF_EXPR_NODE* list);
/* Frees the twelve font attributes and the block. */
void rfAttrReleaseFont(RF_INSTANCE* instance, RF_FONT_ATTRS* font);
/* Frees the attributes of an inline block (the block itself stays). */
void rfAttrReleasePen(RF_INSTANCE* instance, RF_PEN* pen);
void rfAttrReleaseBrush(RF_INSTANCE* instance, RF_BRUSH* brush);
void rfAttrReleaseBackground(RF_INSTANCE* instance, RF_BACKGROUND* background);
/* Frees every attribute value, block, text and the kind part of an object and unlinks it from its
 * band, the object order and its column; the record itself stays with the caller. */
void rfObjectReleaseAttrs(RF_INSTANCE* instance, RF_GOB* object);

/* ---- The compiler context, handed to the block readers of the sections that other subsystems
 *      own ("export.xml", "import.xml", "export.pdf"). A reader is called with the tokenizer just
 *      after the section's "(" and reads its name = value pairs until the next token is not a
 *      name; the compiler then takes the ")". */
struct RF_SYNTAX_CONTEXT {
    shtokenizer* tok;
    qwstg_context* stg;       /* the instance's storage context and sub-pool */
    qwstg_subpool* pool;
    qwstg_subpool* work_pool; /* the compile's own pool, freed when it ends */
    RF_INSTANCE* instance;    /* the instance being built */
    int error;                /* non-zero once the compile has failed */
    char message[RF_COMPILE_ERROR_SIZE];
    const char* section;      /* the section being read */
    const char* text;         /* the whole syntax text */
    size_t base;              /* offset of the tokenizer's text in it */
};

/* Records the first error of the compile (printf form, cut to 255 characters); answers 0. */
int rfSyntaxError(RF_SYNTAX_CONTEXT* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* Records that memory ran out (the compiler's own message); answers 0. */
int rfSyntaxNoMemory(RF_SYNTAX_CONTEXT* ctx);
/* Consumes "=" and answers 1, or sets the error state and answers 0. */
int rfSyntaxExpect(RF_SYNTAX_CONTEXT* ctx);
/* An attribute root (constant form: the constant, optionally a TAB and an expression) of the
 * wanted kind (the expression root codes) from the next quoted string; *failed is set on error. */
RF_ATTR_VALUE* rfSyntaxParseExpr(RF_SYNTAX_CONTEXT* ctx, int* failed, unsigned kind);
/* Enters an attribute root in the definition's shared roots: an equal root entered before is
 * answered instead (counting one slot more) and the new one freed. Roots 36, 37, 38 and 43 only. */
RF_ATTR_VALUE* rfSyntaxRegisterName(RF_SYNTAX_CONTEXT* ctx, RF_ATTR_VALUE* root);
/* A constant (a number with an optional "-", or a keyword) or a quoted attribute text, as a root
 * (36 for numbers, 38 for texts); 1 when one was read. */
int rfSyntaxParseAttrValue(RF_SYNTAX_CONTEXT* ctx, RF_ATTR_VALUE** out);
/* A copy of the next quoted string in the instance's storage, or null (no string there). */
char* rfSyntaxParseString(RF_SYNTAX_CONTEXT* ctx);
/* 1 for YES or TRUE, 0 for NO or FALSE (also 1 and 0, quoted or not); else *failed is set. */
int rfSyntaxParseBoolean(RF_SYNTAX_CONTEXT* ctx, int* failed);

/* ---- Texts built by the writer and Describe: a growing text in a storage context. */
struct RF_SYNTAX_WRITER {
    qwstg_context* stg;
    qwstg_subpool* pool;
    char* text;
    size_t capacity;
    size_t length;
    int failed; /* memory ran out: the text is incomplete */
};
/* Appends text to the growing buffer (*buf of *cap bytes, *len used); grows by max(cap/4, 512)
 * beyond the need. 1, or 0 when memory ran out (the buffer stays as it was). */
int rfStrAppend(qwstg_context* stg, qwstg_subpool* pool, char** buf, size_t* cap, size_t* len, const char* text);
/* The same with the text's length known (n bytes, no zero among them). */
int rfStrAppendN(qwstg_context* stg, qwstg_subpool* pool, char** buf, size_t* cap, size_t* len, const char* text,
                 size_t n);
/* Appends to a writer (a failed writer stays failed). */
void rfWriterAppend(RF_SYNTAX_WRITER* w, const char* text);
void rfWriterAppendN(RF_SYNTAX_WRITER* w, const char* text, size_t n);
void rfWriterPrintf(RF_SYNTAX_WRITER* w, const char* format, ...);
/* The text, now owned by the caller (an empty text for a writer that wrote nothing); null when
 * memory ran out, the partial text then freed. */
char* rfWriterTake(RF_SYNTAX_WRITER* w);
/* Appends text with a tilde before each double quote, single-byte backslash and tilde; a TAB,
 * CR and LF as ~t, ~r and ~n. Null appends nothing (the empty text). */
void rfSyntaxEscapeString(RF_SYNTAX_WRITER* w, const char* text);
/* Writes name="escaped text" and a blank; for null the text is empty. */
void rfSyntaxWriteQuotedAttr(RF_SYNTAX_WRITER* w, const RF_ATTR_VALUE* attr, const char* name);
/* Appends text as a line of an answer: preceded by "\n" unless the answer is still empty. */
void rfSyntaxAppendLine(RF_SYNTAX_WRITER* d, const char* text);

/* ---- The syntax writer. */
/* The canonical syntax of the instance (the text of Describe "rowframe.syntax"), in the grid's
 * storage; null when memory ran out or a service the text needs is not there. */
char* rfSyntaxWrite(RF_INSTANCE* instance);
/* The type text of a column as the table section writes it ("char(10)", "number", ...). */
const char* rfColumnTypeWord(const RF_COLUMN* column, char* buf, size_t size);
/* The same without the setting blocks that end it (export.xml, import.xml, export.pdf): the text
 * the compiled image keeps, the settings travelling as records of their own. */
char* rfSyntaxWriteBody(RF_INSTANCE* instance);
/* The retrieve text as the syntax holds it: argument markers written back as their references.
 * Appended to the writer. */
void rfSyntaxSelectText(const RF_DEFINITION* definition, RF_SYNTAX_WRITER* w);
/* The stored rows as the "data(...)" text (nothing when there are none). */
void rfSyntaxDataText(const RF_DEFINITION* definition, RF_SYNTAX_WRITER* w);

/* Calls visit for every expression root an object holds (its common attributes and those of its
 * kind, through their sub-blocks). */
void rfObjectEachRoot(RF_GOB* object, void (*visit)(void* arg, RF_EXPR_NODE* root), void* arg);

/* ---- The refresh list: objects repainted on the grid window's timer 1 (their expressions call
 * today(), now() or the page counts), every timer_interval milliseconds: 0 means the longest. */
constexpr UINT_PTR RF_REFRESH_TIMER = 1;
constexpr UINT RF_REFRESH_MAX_MS = 60000;
/* Makes the list anew from the grid's objects (null when none is on it) and, for a grid with a
 * window, starts the timer or kills it. */
void rfRefreshListRebuild(RF_INSTANCE* instance);
/* 1 when a change of the object can change the list: it is on it, or an expression of its
 * attributes calls one of those functions now. With set_root, the root slot of the one attribute
 * a statement has just set: the expression there alone is looked at, since the object's other
 * expressions are those the list was last made from (an object off the list calls none). */
int rfRefreshListConcerns(RF_INSTANCE* instance, RF_GOB* object, RF_EXPR_NODE* const* set_root = nullptr);
/* For a grid with a window: starts timer 1 when the grid has a refresh list, kills it otherwise. */
void rfRefreshTimerStart(RF_INSTANCE* instance);
void rfRefreshListFree(RF_INSTANCE* instance);

/* ---- Describe. */
/* The answer to a request for the instance, its nested child first; null for no instance. */
char* rfDescribeGrid(RF_INSTANCE* instance, const char* request);
char* rfDescribeCore(RF_INSTANCE* instance, const char* request);

#endif
