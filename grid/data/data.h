/* The data side of a grid: its rows. The row record RF_ROW (item slots, then the header with the
 * kept originals, line records, status word and row id), the per-grid line record, the item
 * values a row holds per column and the three buffers of the definition (primary, delete,
 * filter), with the elementary operations that append, set, delete and free rows and items, the
 * row and item status, row-id lookups and the optional disk storage of item values.
 * Rows are 0-based here; the script and C interfaces count from 1. Every operation takes the grid
 * and works on the grid that owns the data when the grid shares another's. */
#ifndef QW_GRID_DATA_DATA_H
#define QW_GRID_DATA_DATA_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "grid/model/hooks.h"
#include "grid/model/model.h"
#include "grid/expr/eval/eval.h"

/* The temporary file of a definition's disk storage. */
struct RF_DISK_STORAGE {
    HANDLE file;
    uint32_t write_position; /* where the next value record goes */
    char* name;
};

/* ---- Rows of the buffers. */
inline RF_ROW_HEADER* rfRowHeader(const RF_ROW* row)
{
    return row ? reinterpret_cast<RF_ROW_HEADER*>(row->items[0]) : nullptr;
}
/* Whether p lies in the row block after the header (the row's own line-record array and line
 * record, values stored with the row) or in the row's hot record (the places of its fixed-size
 * values): such parts go with the row, never on their own. */
inline bool rfRowHolds(const RF_ROW_HEADER* header, const void* p)
{
    if (!header)
        return false;
    const char* inner = reinterpret_cast<const char*>(header + 1);
    const char* at = static_cast<const char*>(p);
    return (at >= inner && at < inner + header->inner_bytes) ||
           static_cast<size_t>(at - reinterpret_cast<const char*>(header->hot)) < header->hot_bytes;
}
inline bool rfRowHolds(const RF_ROW_HEADER* header, RF_ITEM_SLOT slot)
{
    return rfRowHolds(header, reinterpret_cast<const void*>(slot));
}
/* The hot record's marks that the column's value lies in its place there (RF_ROW_HOT.in_place):
 * taken where an item slot is set to its place, left wherever it is set to anything else. */
inline void rfItemInPlace(RF_ROW_HEADER* header, int column)
{
    if (column >= 1 && column <= RF_SPOT_COLUMNS)
        header->hot->placeIn(column);
}
inline void rfItemLeavesPlace(RF_ROW_HEADER* header, int column)
{
    if (column >= 1 && column <= RF_SPOT_COLUMNS)
        header->hot->leavePlace(column);
}
/* Keeps the hot records in step where rows[] took the row at index, the rows from there on one
 * further (an insert), or lost the one at index, the rest one nearer (a delete); cut back where
 * the block has no room (rfHotRowsCut, grid/model). */
inline void rfHotRowInserted(RF_BUFFER& buffer, int32_t index, const RF_ROW_HEADER* header)
{
    RF_HOT_ROWS* const hot = buffer.hot.block;
    if (!hot || index > hot->count)
        return;
    if (hot->count >= hot->capacity || !header) {
        rfHotRowsCut(buffer, index);
        return;
    }
    memmove(hot->rows + index + 1, hot->rows + index,
            sizeof(RF_ROW_HOT*) * static_cast<size_t>(hot->count - index));
    hot->rows[index] = header->hot;
    ++hot->count;
}
inline void rfHotRowRemoved(RF_BUFFER& buffer, int32_t index)
{
    RF_HOT_ROWS* const hot = buffer.hot.block;
    if (!hot || index >= hot->count)
        return;
    memmove(hot->rows + index, hot->rows + index + 1,
            sizeof(RF_ROW_HOT*) * static_cast<size_t>(hot->count - index - 1));
    --hot->count;
}
/* Brings the buffer's hot records in step with all its rows (false, none changed, when memory ran
 * out or while other rows stand in the owner's); the data owner's buffer. */
bool rfHotRowsMake(RF_INSTANCE* owner, RF_BUFFER& buffer);
/* Frees the buffer's array of hot records (the records go with their rows). */
void rfHotRowsFree(RF_INSTANCE* owner, RF_BUFFER& buffer);
/* Whether slot lies in the row's originals array, after its entries: a kept original of a value
 * of fixed size that the first change of a value in its place put there (see rfRowSetFixedItem),
 * which goes with the array, never on its own. */
inline bool rfOriginalsHold(const RF_ROW_HEADER* header, RF_ITEM_SLOT slot)
{
    if (!header || !header->originals)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(header->originals);
    return slot > at && slot < at + qwstg_sz(nullptr, header->originals);
}
/* Asks for the cache line at an address. The instruction is written out: the compiler's prefetch
 * built-in yields nothing for the base 32-bit processor this code is built for; every processor
 * the platform runs on has it, and as a hint it never faults, whatever the address. */
inline void rfPrefetch(const void* at)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(at)));
}
/* Asks for the memory of a row's head (its item slots, header, own line-record array and line
 * record, and the storage's record of the block just before it) ahead of a pass over many rows:
 * the rows of a large buffer were last touched a whole pass ago and have left the cache since, so
 * a pass that waits for each row in turn spends most of its time waiting. */
inline void rfRowPrefetch(const RF_ROW* row)
{
    constexpr int kHeadBytes = 96;
    constexpr int kStep = 48; /* less than a cache line: every line of the range is asked for */
    if (!row)
        return;
    const char* at = reinterpret_cast<const char*>(row);
    for (int offset = -1; offset < kHeadBytes; offset += kStep)
        rfPrefetch(at + offset);
    rfPrefetch(at + kHeadBytes - 1);
}
/* How many rows ahead a pass over a buffer asks for rows. */
constexpr int32_t kRowPrefetchDistance = 8;
/* The same for a pass that does little with each row (judges it, lays it out, reads its height):
 * it comes to the next row sooner, so it asks further ahead, and for the row's line record (which
 * may lie past the head) half as far. */
constexpr int32_t kRowPassPrefetchDistance = 32;
/* The definition's buffer (0 primary, 1 delete, 2 filter); null for another code. */
RF_BUFFER* rfBuffer(RF_INSTANCE* instance, int buffer);
/* The grid that holds the rows: the shared-data owner, or the grid itself. */
inline RF_INSTANCE* rfDataOwner(RF_INSTANCE* instance)
{
    /* an owner never shares another grid's data itself, so one step reaches it */
    return instance && instance->definition && instance->definition->share_owner ? instance->definition->share_owner
                                                                                  : instance;
}
RF_ROW** rfPrimaryRowArray(RF_DEFINITION* definition);

/* Stores value (ownership passes) into column of primary row index, freeing the value it replaces
 * (a kept original stays); an index equal to the count appends a row first. 1, or 0 for an index
 * beyond the count or a bad column (the value is freed). */
int rfRowStoreItem(RF_INSTANCE* instance, int32_t index, int column, void* value);
/* The same for a row of any buffer (0 primary, 1 delete, 2 filter): an index equal to the count
 * appends a row (the delete and filter arrays grow by 10 slots). 1, or 0 for a bad buffer, an index
 * beyond the count, a bad column, no memory or a full disk storage (the value is then freed, the
 * item keeps what it held). */
int rfBufferStoreItem(RF_INSTANCE* instance, int buffer, int32_t index, int column, void* value);
/* The stored size of a value of a column type that has one fixed size; 0 for texts and blobs. */
inline unsigned rfFixedItemSize(int type)
{
    switch (type) {
    case RF_COLTYPE_NUMBER: return 8;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: return sizeof(PSH_TIME);
    case RF_COLTYPE_DECIMAL: return sizeof(PSH_DEC);
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: return 4;
    default: return 0;
    }
}
/* A value of a row made whole: size bytes at data (null for a null item); a text gets its
 * terminator added. */
struct RF_ROW_VALUE {
    int column;
    const void* data;
    uint32_t size;
    bool text;
};
/* Appends a row to a buffer with copies of the values, as rfBufferStoreItem of each in turn would
 * (in memory the values go inside the row block). 1, or 0 for a bad buffer or column, a value of a
 * fixed-size column given as a text or in another size, no memory, or a value the disk storage
 * could not take; nothing is appended then. */
int rfBufferAppendRow(RF_INSTANCE* instance, int buffer, const RF_ROW_VALUE* values, int count);
/* Makes the row's line-record array hold count entries (data sharing adds one per grid); the
 * array, or null without memory (the old one stays). */
RF_LINE_RECORD** rfRowLinesGrow(RF_INSTANCE* owner, RF_ROW_HEADER* header, uint16_t count);
/* Frees the last row of a buffer with its items (a row that could not be read whole). */
void rfBufferDropLastRow(RF_INSTANCE* instance, int buffer);
/* Allocates a zeroed row with its line records and the next row id into rows[index]. */
int32_t rfRowAlloc(RF_INSTANCE* instance, RF_ROW** rows, int32_t index);
/* Sets an item of a primary row, keeping its first original. 1, or 0 for a bad row or column or
 * a value that could not be written to the disk storage (the value is freed, the row unchanged). */
int rfRowSetItem(RF_INSTANCE* instance, int32_t index, int column, void* value);
/* The same for a value of a fixed-size column (size bytes copied from bytes): written over the
 * current value's block where that block is not kept as the original, else into a new block. 1,
 * or 0 for a bad row or column or a failed disk write; without memory the item becomes null, as
 * rfRowSetItem's would. */
int rfRowSetFixedItem(RF_INSTANCE* instance, int32_t index, int column, const void* bytes, size_t size);
/* True when the current value of an item of the row (header h) holds size bytes, so that a value
 * of that size can be written over it where it lies: one within the row block was stored there in
 * its column's size (rfBufferAppendRow), one of its own may be a shorter block that a store took as
 * it was (a text, say). */
inline bool rfFixedBlockHolds(RF_INSTANCE* owner, const RF_ROW_HEADER* h, RF_ITEM_SLOT current, size_t size)
{
    return rfRowHolds(h, current) || qwstg_sz(owner->stg, reinterpret_cast<const void*>(current)) >= size;
}
/* Makes the setters' direct roads of the definition (RF_DEFINITION.roads) from what it holds now:
 * the one place they are made. */
void rfDirectRoadsMake(RF_DEFINITION* definition);
/* Opens the setters' quiet case of the grid (RF_INSTANCE.quiet_definition) of the kind
 * (RF_QUIET_WINDOWLESS or RF_QUIET_UNSHOWN), its definition's roads made: marks the road words
 * of the roads the case may take. */
void rfQuietSetsOn(RF_INSTANCE* grid, uint8_t kind);
/* Sets an item of a row of any buffer with the original the caller gives (may be null): 1, or 0
 * for a bad row or column or a value or original the disk storage could not take (both are freed,
 * the row unchanged). */
int rfBufferSetItem(RF_INSTANCE* instance, int buffer, int32_t index, int column, void* value,
                    void* original);
/* Deletes primary row index: into the delete buffer when the row is not new and the grid can
 * update, else freed. Answers the new primary count, or keep_slot when it is non-zero (the slot
 * then stays). -1 for a bad index. */
int32_t rfRowDelete(RF_INSTANCE* instance, int32_t index, int keep_slot);
/* After rows moved in the owner of the grid's rows: the OLE blob items of a grid with blob columns
 * learn their new row and buffer (the filter buffer's too when include_filter). */
void rfRowsMovedForBlobs(RF_INSTANCE* instance, int include_filter);
/* Copies every item of a row of another grid into rows[index] (blob items become null): 1, or 0
 * when a value could not be written to the disk storage (the items copied so far stay). */
int rfRowCopyValues(RF_INSTANCE* instance, RF_ROW** rows, int32_t index, RF_INSTANCE* source,
                    RF_ROW** source_rows, int32_t source_index);
/* Frees the line records, the kept originals and the line-record array of rows[index]. */
void rfRowHeaderFree(RF_INSTANCE* instance, RF_ROW** rows, int32_t index);
/* Moves row index of buffer from to the end of buffer to (its deleted bit follows): its new index,
 * -1 for a bad buffer or row or no memory. */
int32_t rfBufferMoveRow(RF_INSTANCE* instance, int from, int32_t index, int to);
/* Frees a row's kept originals (the row then keeps none). */
void rfRowOriginalsFree(RF_INSTANCE* instance, RF_ROW_HEADER* header);
/* To be called by whatever drops a kept original of a row other than with rfRowOriginalsFree:
 * the row's marks of kept originals forget the column's (0: every column). */
void rfRowKeptMarksClear(RF_INSTANCE* instance, RF_ROW_HEADER* header, int column);
/* Frees rows[index] with its header parts and items; the slot becomes null. */
void rfRowFree(RF_INSTANCE* instance, RF_ROW** rows, int32_t index);
/* Frees all rows of the three buffers; the next row made gets id 1. */
void rfDiscardAllRows(RF_INSTANCE* instance, int repaint);
/* The same before a retrieve stores its rows, but the primary buffer's rows stay aside for the
 * retrieve's new rows to take their blocks in order (the buffer takes an empty array as large);
 * rfEndRowReuse then frees those no new row took. */
void rfDiscardRowsForRetrieve(RF_INSTANCE* instance);
void rfEndRowReuse(RF_INSTANCE* instance);
/* Blocks for the new rows of a fetch, taken from the storage a run at a time (RF_ROW_RUN) once
 * no row of the last retrieve is left to refill. While a fetch runs the definition points at its
 * run; rfRowRunEnd gives back the blocks no row took. */
void rfRowRunEnd(RF_INSTANCE* instance, RF_ROW_RUN* run);
/* After the rows changed: the grid's graph objects destroyed, to be built again from the rows at
 * the next paint (not a nested child's, which builds them at every draw), and with the second
 * its OLE objects reset too, as far as it has them. */
void rfGraphObjectsDiscard(RF_INSTANCE* instance);
void rfDataObjectsRefresh(RF_INSTANCE* instance);
/* A pass that lends the grid's primary rows to an array of its own while it runs (a graph loads
 * its data from a sorted copy and puts the grid's own array back after) marks the rows' owner for
 * its time, so that nothing called meanwhile changes the rows the array put back would undo. */
void rfRowsLend(RF_INSTANCE* instance);
/* The end of the pass of reader (the grid whose pass it was, released by its own frame or the
 * pass's caller): once the last lend of the rows is over, the other grids of the rows that a host
 * destroyed meanwhile (their release put off) go, unless a frame or a script function still holds
 * them. */
void rfRowsGiveBack(RF_INSTANCE* instance, RF_INSTANCE* reader);
/* true when a change of the grid's rows must be refused now: their owner lent them, or a
 * comparison put one row in their place (RF_INSTANCE.row_stand_in). The first refusal while they
 * are lent is told through the grid's message. */
bool rfRowsChangeRefused(RF_INSTANCE* instance);
/* The same for an exported entry that changes the grid's rows, asked before its work, which it
 * leaves with -1 when refused: the question has an error frame of its own, since telling the
 * refusal runs the host's event (a grid that died in it is refused too). */
bool rfRowsChangeRefusedAtEntry(RF_INSTANCE* instance);
/* The same question for a Modify of the grid (the definition the pass reads the rows through):
 * the refusal's text, or null. */
const char* rfRowsChangeRefusedText(RF_INSTANCE* instance);
/* Moves the rows the syntax's data section holds into the primary buffer. 1, or 0 when memory
 * ran out. */
int rfLoadInitialRows(RF_INSTANCE* instance);

/* Status of a row of a buffer (RF_ROW_STATUS); -1 for a bad buffer or row. Item status of column
 * c: 1 changed, 0 not; -1 for a bad buffer, row or column. */
int rfRowStatus(RF_INSTANCE* instance, int buffer, int32_t index);
int rfItemStatus(RF_INSTANCE* instance, int buffer, int32_t index, int column);

/* Row ids. rfRowIdFromRowInBuffer: the id of row (1-based), -5 bad buffer or grid, -1 outside
 * 1 .. count. rfRowFromRowIdInBuffer: the row (1-based) with the id, 0 none, -1 an id below 1 or
 * above the counter, -5 bad buffer or grid. */
long rfRowIdFromRowInBuffer(RF_INSTANCE* instance, long row, int buffer);
long rfRowFromRowIdInBuffer(RF_INSTANCE* instance, unsigned long id, int buffer);

/* ---- Item values. Every reader fetches a slot's value with rfItemValueFetch and gives it back with
 *      rfItemValueRelease, with the same column and storage mode. */
void* rfItemValueFetch(RF_INSTANCE* instance, int column, int mode, RF_ITEM_SLOT slot);
int rfItemValueRelease(RF_INSTANCE* instance, int column, int mode, void* value);
/* Stores value (ownership passes) into rows[index] item column in the form of the mode: 1, or 0
 * when the value could not be written to the disk storage (a full disk): the value is freed and
 * the item keeps what it held. */
int rfItemValueStore(RF_INSTANCE* instance, int mode, RF_ROW** rows, int32_t index, int column,
                     void* value);
/* Frees a slot's content when it is held in memory. */
void rfItemValueFreeStored(RF_INSTANCE* instance, const RF_ROW_HEADER* row_header, int column, int mode,
                           RF_ITEM_SLOT slot);
/* The bytes a value of the column's type takes (text: its length + 1); 0 for blobs and nulls. */
size_t rfItemValueSize(RF_INSTANCE* instance, int column, const void* value);
/* A copy of a value of the column's type in the grid's storage; null for null. */
void* rfItemValueCopy(RF_INSTANCE* instance, int column, const void* value);

/* ---- The state table of the grids that exchange changes (change_blob.cpp). Kinds: 4 a data blob,
 *      5 an IStream (14 and 15 to read them). */
/* Writes the table (into a data blob a grid without one makes its own first; into a stream it
 * writes a one-entry table {a new participant id, 0, 0}); non-zero for a known kind whose write
 * succeeded. */
int rfStateTableWrite(RF_INSTANCE* instance, void* target, int kind);
/* Reads a table written by rfStateTableWrite into the grid (mapping: one slot per entry read, or
 * null); non-zero on success. */
int rfStateTableRead(RF_INSTANCE* instance, void* source, uint32_t* mapping, int kind, int mode, int empty);
/* Sets every entry's exchanged counter to its change counter (after a load of saved rows). */
void rfStateTableSettle(RF_INSTANCE* instance);
/* 1 when the grid keeps a state table of its own (it exchanges changes). */
int rfStateTableKept(RF_INSTANCE* instance);
/* An item store into a row: the change counter of the row's entry grows (owner: the grid that
 * holds the rows). */
void rfStateTableCountStore(RF_INSTANCE* owner, const RF_ROW_HEADER* header);
/* Drops the table (all rows went). */
void rfStateTableFree(RF_INSTANCE* instance);

/* ---- The change blob (change_blob.cpp): the bytes in the grid's storage (freed with rfFreeBlob)
 *      and the number of rows written; their count, -1 when no row has a status, -3 for a grid with
 *      blob columns, -8 when the blob could not be made. The reader takes a block {u32 length in
 *      machine order, bytes} of which the caller holds size bytes (the length word included): 0
 *      applied; -1 not a change blob, damaged, or a length word that runs past the bytes held; -2
 *      a state-table conflict; -3 another column layout; -5 no grid. Nothing is applied unless the
 *      whole blob reads. -8 when a value or an original could not be kept (a full disk storage):
 *      the rows before it stay applied, a new row it belonged to is dropped, the item keeps its
 *      old value, and nothing after it is applied. */
long rfGetChangesBlobWorker(RF_INSTANCE* instance, char** bytes, const char* passed, long* row_count);
long rfSetChangesBlobWorker(RF_INSTANCE* instance, const void* block, size_t size, long mode);
long rfFreeBlobWorker(RF_INSTANCE* instance, void* bytes);
/* ---- Result sets (result_set.cpp): a COM-style object of typed getters over one buffer of a grid
 *      (the shared-data owner's rows), made with one reference; every call checks that the grid
 *      still lives (E_FAIL or E_INVALIDARG when it went). */
struct RF_RESULT_SET;
/* 0, or -5 for no grid or a bad buffer. */
long rfResultSetCreate(RF_INSTANCE* grid, int buffer, RF_RESULT_SET** out);
/* Drops one reference (the last frees the object). */
void rfResultSetRelease(RF_RESULT_SET* set);
/* The grid syntax of the result set's columns in stg and pool; null when no column could be
 * described. */
char* rfResultSetSyntax(qwstg_context* stg, qwstg_subpool* pool, RF_RESULT_SET* set);
/* A windowless grid with the result set's columns and rows (into old, whose contents it replaces,
 * when given): 0 or more, -5 when the syntax could not be made or compiled or a getter failed. */
long rfGridFromResultSet(RF_INSTANCE* old, RF_RESULT_SET* set, RF_INSTANCE** out);
/* ---- Sending rows as an application server's result set (result_send.cpp), through the server's
 *      dispatcher and client libraries, loaded for each call. 0 sent; -10 a library is missing or
 *      the process is not inside the server; -11 an entry is missing; -12 a result call failed; -5
 *      a bad buffer or no grid; a decimal conversion's failure code. */
long rfSendResultSet(RF_INSTANCE* grid, int buffer);
/* The result type code and described length of a column type (its length field for char). */
void rfResultTypeOf(int coltype, int32_t length, long* type, long* described);
/* The server's 8-byte date-time record: the day count from 1900-01-01 (0 without a date) and the
 * time of day in three-hundredths of a second (0 without a time). */
void rfDateTimeToResult(const PSH_TIME* value, unsigned char out[8]);
/* The text form of a blob in a string value (blob_text.cpp): "QWBLOB" and two upper-case hex
 * digits per byte, in stg and pool; 0, or -6 when memory ran out. The reader makes a block {u32
 * count in machine order, bytes} and takes lower-case digits too; 0, -5 for a malformed text (no
 * prefix, no digits, an odd number of digits, a character that is no digit), -6. */
long rfBlobToText(qwstg_context* stg, qwstg_subpool* pool, const void* bytes, uint32_t count, char** text);
long rfTextToBlob(qwstg_context* stg, qwstg_subpool* pool, const char* text, void** blob);
QW_EXTERN_C_BEGIN
long QWAPI rfGetChangesBlob(HWND window, char** bytes, const char* passed, long* row_count);
long QWAPI rfSetChangesBlob(HWND window, const void* block, long mode);
long QWAPI rfFreeBlob(HWND window, void* bytes);
QW_EXTERN_C_END

/* ---- Disk storage of item values. */
int rfDiskStorageOpen(RF_INSTANCE* instance);
void rfDiskStorageClose(RF_INSTANCE* instance);
void rfDiskStorageTruncate(RF_INSTANCE* instance);
/* Switches to "memory" (0) or "disk" (1) storage, moving every value or none: RF_STORAGE_MOVED,
 * or RF_STORAGE_NO_FILE when the file cannot be made and RF_STORAGE_NOT_WRITTEN when a value
 * cannot be written (everything stays in memory), RF_STORAGE_NOT_READ when one cannot be read
 * back (everything stays on disk). */
int rfDiskStorageSetMode(RF_INSTANCE* instance, int mode);
/* Appends a value record; its offset, 0 on failure. */
uint32_t rfDiskValueWrite(RF_INSTANCE* instance, const void* value, int column);
uint32_t rfDiskWrite(RF_DISK_STORAGE* storage, uint32_t length, const void* bytes);
int rfDiskRead(RF_DISK_STORAGE* storage, uint32_t offset, uint32_t length, void* bytes);

/* ---- Message texts. The engine's message of the number, filled with the arguments that follow the
 *      unused fourth, in stg and pool; null for message 1 (out of memory). */
char* rfLoadMessageText(qwstg_context* stg, qwstg_subpool* pool, uint16_t number, void* unused, ...);
/* Fills a message text with its arguments (%d the low 16 bits, %ld, %s; other directives stay). */
char* rfFormatMessageText(qwstg_context* stg, qwstg_subpool* pool, const char* text, va_list args);
QW_EXTERN_C_BEGIN
/* The text of the grid error being raised, else an empty text of the grid's own storage; null
 * for a window that is no grid. */
char* QWAPI rfGetMessageText(HWND window);
/* Message 40 in stg and pool when the layout found a band higher than the page; else null. */
char* QWAPI rfGetExceedPageMessage(HWND window, qwstg_context* stg, qwstg_subpool* pool);
QW_EXTERN_C_END

/* ---- The operation layer. Rows and columns are 1-based at this interface; row 0 is the current row
 *      where an operation takes a row. Results follow the C entries' codes (RF_E_*). */
#define RF_OK 0
/* RF_E_ROW: a row outside the buffer; also the answer after the grid died, and of a setter whose
 * value the disk storage could not take (a failed write: the item stays as it was) */
#define RF_E_ROW (-1)
#define RF_E_COLUMN (-2)    /* column or object not valid */
#define RF_E_NO_CURRENT (-3) /* no current row or column, or a nested child where not allowed */
#define RF_E_TYPE (-4)
#define RF_E_NO_GRID (-5)   /* no grid, bad buffer, bad argument, nested binding failed */
#define RF_E_NULL (-6)
#define RF_E_COMPILE (-7)
#define RF_E_CANCELLED (-9)

/* Window style bits of a grid. */
#define RF_WSF_SHOWS_CURRENT_SELECTED 0x00000004u /* the current row is shown selected */
#define RF_WSF_DROPDOWN_CHILD 0x00000010u
#define RF_WSF_WINDOWLESS 0x00000400u
#define RF_WSF_PROPERTY_TARGET 0x80000000u        /* notifications go to a window kept as a property */
/* Second flags word (view_flags2) bits of the data side. */
#define RF_VIEW2_ROW_CHANGE_GUARD 0x00000010u
#define RF_VIEW2_NEW_SHELL 0x00000020u /* Windows 4 or later: the new shell's drawing (the check
                                          * symbol, printer colours kept) */
/* State word bits. */
#define RF_STATE_NESTED_OWNER 0x00001000u
/* Retrieve flags: some row has been selected. */
#define RF_RETRIEVE_SELECTED 0x20000000u

/* The grid a window holds in its extra word 0; null unless IsWindow accepts the handle and the
 * word holds a live instance. */
RF_INSTANCE* rfInstanceFromWindow(HWND window);
/* An existing grid window takes the grid as at its creation (WM_CREATE with the grid and the style)
 * and is repainted: 1, or 0 when the window did not take it (it holds a grid already). */
int rfWindowTakeGrid(HWND window, RF_INSTANCE* grid, uint32_t style);
/* The parent grid and its row (0-based) whose rows a nested child holds now: 1, or 0 when the
 * grid is no nested child or holds no parent row's rows. */
int rfNestParentRow(RF_INSTANCE* child, RF_INSTANCE** parent, int32_t* row);
/* 1 when the instance is a nested child (its rows live in a row of its parent). */
int rfIsNestedChild(const RF_INSTANCE* instance);
/* 1 while the grid lives: a windowed grid while its window exists, a windowless one while it is
 * a live instance. Null is not alive. */
int rfGridAlive(RF_INSTANCE* instance, HWND window);
/* After letting messages run: when the grid is gone, leaves for the frame that was armed when the
 * caller saved it (saved: RF_INSTANCE.error_frame as it was before the messages; the operation
 * that armed it answers -1); otherwise puts the saved frame back into the grid. */
void rfGridAliveOrJump(RF_INSTANCE* instance, HWND window, void* saved, int value);

/* The scoped grid of the C entries and workers: made from an instance (or a window), it follows
 * the shared-data owner when asked and binds a nested child, which it releases when it ends. */
/* The mark of a grid its caller has just found live with rfIsInstance: the frames below take it
 * without looking it up again. */
enum RF_CHECKED_GRID { RF_CHECKED };

struct RF_GRID_SCOPE {
    RF_GRID_SCOPE(RF_INSTANCE* instance, bool follow_owner);
    RF_GRID_SCOPE(RF_INSTANCE* instance, bool follow_owner, RF_CHECKED_GRID);
    RF_GRID_SCOPE(HWND window, bool follow_owner);
    ~RF_GRID_SCOPE();
    RF_GRID_SCOPE(const RF_GRID_SCOPE&) = delete;
    RF_GRID_SCOPE& operator=(const RF_GRID_SCOPE&) = delete;
    RF_INSTANCE* instance; /* null when there is no grid or the binding failed */
private:
    void resolve(bool follow_owner);
    bool bound_ = false;
};

/* A grid in query mode taken out of it for one operation on its data rows (query mode's switch
 * through the model's row, without a refresh) and put back into it when the operation ends. */
struct RF_QUERY_ASIDE {
    explicit RF_QUERY_ASIDE(RF_INSTANCE* instance);
    RF_QUERY_ASIDE(RF_INSTANCE* instance, RF_CHECKED_GRID);
    ~RF_QUERY_ASIDE();
    RF_QUERY_ASIDE(const RF_QUERY_ASIDE&) = delete;
    RF_QUERY_ASIDE& operator=(const RF_QUERY_ASIDE&) = delete;
    RF_INSTANCE* instance;
    bool active; /* the grid was taken out of query mode */
};

/* Nested children (bound for one operation) and grids sharing rows. */
RF_INSTANCE* rfNestBindSelf(RF_INSTANCE* child);
void rfNestRelease(RF_INSTANCE* child);
void rfNestSyncChild(RF_INSTANCE* child);
/* The nested child of a report object on primary row row (0-based), bound for the caller until
 * rfNestRelease; null when the row has none. */
RF_INSTANCE* rfNestResolve(RF_INSTANCE* grid, int32_t row, RF_GOB* report);
/* The retrieval arguments of a nested child from the report object's argument expressions
 * (an expression list) evaluated on the grid's row (0-based), in the owner's storage: one per
 * declaration, of its kind (strings copied, numbers as doubles, dates, datetimes and times as
 * PSH_TIME, arrays split from their text; null values as null). When the counts differ or a
 * value does not fit its declaration the grid shows message 39 and the answer is null. */
RF_RETRIEVE_ARGS* rfNestArgumentValues(RF_INSTANCE* grid, int32_t row, const RF_ARG_LIST* declared,
                                       const RF_EXPR_NODE* values, RF_INSTANCE* owner);
/* 1 while the grid's retrieve is fetching rows, else 0. */
int rfRetrieveRunning(const RF_INSTANCE* grid);
/* The nesting depth of a grid: 0 for a top grid. */
int rfNestDepth(const RF_INSTANCE* grid);
/* A nested child's names: the parents' names and rows joined with "%s_%u" up the chain, and the
 * long form joined with "%s_%lu"; new in the child's pool (rfPoolFree), null when it has none. */
char* rfNestName(RF_INSTANCE* child);
char* rfNestNameLong(RF_INSTANCE* child);
/* The state flags of a row's child record: refused as a crosstab with retrieval arguments
 * outside a composite or as a rich-text grid, the load of the child definition failed, no
 * retrieve for this child, its rows are copied, criteria could not be applied, to be laid out. */
#define RF_NESTF_CROSSTAB_ARGS 0x0200u
#define RF_NESTF_LOAD_FAILED 0x0400u
#define RF_NESTF_NO_RETRIEVE 0x0800u
#define RF_NESTF_COPIED 0x1000u
#define RF_NESTF_NO_CRITERIA 0x4000u
#define RF_NESTF_RELAYOUT 0x8000u
/* The child is to be rebuilt (laid out and sized again) when it is next measured. */
#define RF_NESTF_REBUILD 0x0080u
/* Flags of a nested context: nesting stopped after a recursion (in the top grid's). */
#define RF_NESTC_STOPPED 0x0200u
/* Creates (or reuses) the child of a report object for a row (0-based) of its parent and, with
 * retrieve, fills it with the rows for that row: retrieved with the retrieval arguments evaluated
 * on the row, or loaded from the nested data the top grid was loaded with. 1, or 0 when refused
 * (recursion, a failed load, a rich-text child, a crosstab child with arguments outside a
 * composite; each reported once, and the report object is not tried again). */
int rfNestCreateChild(RF_INSTANCE* parent, RF_GOB* report, int32_t row, int retrieve);
/* Brings the child of a row up to date (the page layout's call): its row count, 0 without one. */
int32_t rfNestUpdateChild(RF_INSTANCE* parent, RF_GOB* report, int32_t row);
/* The same for the detail report objects of every row of the grid. */
void rfNestUpdateRows(RF_INSTANCE* grid);
/* The object walks of a print job over the report objects of a composite grid (callbacks of the
 * presentation's object walk; other kinds pass). Each child of the object's rows, and the children
 * of a composite child in turn: Prepare gives it the parent's print state (printing and preview
 * bits, device resolution, margins, paper, page height, zoom) with its scroll positions cleared;
 * Place sets its laid_out_for_printer to the value data points at (an intptr_t); SetPreview sets
 * (data non-null) or clears its preview bit with the parent's page geometry. Each frees the
 * child's cached pictures and answers 0. */
int32_t rfNestedPrintPrepare(RF_INSTANCE* parent, RF_GOB* report, void* data);
int32_t rfNestedPrintPlace(RF_INSTANCE* parent, RF_GOB* report, void* data);
int32_t rfNestedSetPreview(RF_INSTANCE* parent, RF_GOB* report, void* data);
/* Marks the child record of the report object on every primary row that has a child grid for
 * rebuilding (RF_NESTF_REBUILD); answers how many were marked. */
int rfNestMarkRebuild(RF_INSTANCE* grid, RF_GOB* report);
/* Takes the rebuild mark of the row's child record of the report object: 1 when it was set (it
 * is cleared), else 0. */
int rfNestTakeRebuild(RF_INSTANCE* grid, int32_t row, RF_GOB* report);
/* The layout words of the row's child record of the report object, which the presentation keeps
 * there between its layout and its draws (where the child went in the parent's row and page);
 * null when the row has no record. Zeroed with the record. */
#define RF_NEST_LAYOUT_WORDS 11
int32_t* rfNestLayoutWords(RF_INSTANCE* grid, int32_t row, RF_GOB* report);
/* Discards the child records of one report object, on every primary row for a detail report,
 * else on eval_row: their rows are freed; with release the records go, else they are kept empty
 * (their row and report object stay, a later access makes the child again). A child grid that no
 * record holds any more is freed, unless an access to it is open. */
void rfNestResetChildren(RF_INSTANCE* grid, RF_GOB* report, int release);
/* Frees the nest record of a row's line record: the child records and their rows. */
void rfNestLineFree(RF_INSTANCE* grid, RF_LINE_RECORD* line);
/* Frees a grid's nested context; a top grid frees its child grids. */
void rfNestFree(RF_INSTANCE* grid);
/* ---- Data sharing (sharing.cpp): the owner holds the rows, each sharing grid its line record in
 *      every row. */
/* Re-points and redisplays every sharing grid after the owner's rows changed. */
void rfShareRowsChanged(RF_INSTANCE* owner, int repaint);
/* After the item (row 0-based, column) changed in source: every other grid of the owner's family
 * (the owner included) reloads its editor when the item is its current cell, recomputes its
 * aggregates and groups and repaints the column's object for the row; rows and positions stay. */
void rfShareItemChanged(RF_INSTANCE* owner, RF_INSTANCE* source, int32_t row, int column);
/* Accepts the pending edit text of every grid sharing the owner's rows: 0 when one refuses, else 1. */
int rfShareAcceptTextAll(RF_INSTANCE* owner);
/* Starts sharing the owner's rows in grid: 0 (also when it already does), -5 when refused (the
 * same grid, an owner chain through a nested child or back to grid, other columns). */
long rfShareDataWorker(RF_INSTANCE* owner, RF_INSTANCE* grid);
/* Ends all sharing the grid takes part in: 0. */
long rfShareDataOffWorker(RF_INSTANCE* grid);

/* ---- The wait cursor of the engine's long operations (transaction.cpp): IDC_WAIT shown (the
 *      display count raised) while it lives, the cursor before and the count put back on every
 *      way out, an exception's too. */
class RF_WAIT_CURSOR {
public:
    explicit RF_WAIT_CURSOR(LPCSTR cursor = IDC_WAIT);
    ~RF_WAIT_CURSOR();
    RF_WAIT_CURSOR(const RF_WAIT_CURSOR&) = delete;
    RF_WAIT_CURSOR& operator=(const RF_WAIT_CURSOR&) = delete;

private:
    HCURSOR previous_;
    bool shown_;
};

/* ---- The grid's transaction (transaction.cpp, update.cpp). */
/* SetTrans with a session (null: none): 0, or -5 when a nested child cannot be bound. */
long rfSetTransWorker(RF_INSTANCE* grid, struct DBI_SESSION* session);
long rfResetTransWorker(RF_INSTANCE* grid);
/* Sets one of the eight settings of the grid's own transaction (a copy; null clears it). */
long rfSetDBSettingWorker(RF_INSTANCE* grid, int setting, const char* text);
/* The connection of one call that needs the database (the SQL save's date literals): the
 * application's session, else the one the grid holds open, else the grid's own settings connected
 * now (*opened 1; a refusal is reported as for a retrieve); null when the grid has no settings.
 * rfCallSessionEnd closes what the call opened. */
struct DBI_SESSION* rfCallSessionBegin(RF_INSTANCE* grid, int* opened);
void rfCallSessionEnd(RF_INSTANCE* grid, struct DBI_SESSION* session, int opened);
/* Frees the written rows of the delete buffer and the kept originals, clears the new, modified and
 * key-changed bits; 0. */
long rfResetUpdateFlags(RF_INSTANCE* grid);
void rfShareDetach(RF_INSTANCE* owner, RF_INSTANCE* grid, int free_lines);
void rfShareSetBuffers(RF_INSTANCE* grid, RF_DEFINITION* owner_definition, int focus, int keep_focus);
/* A zeroed line record of grid (one group results slot per level), owned by grid. */
RF_LINE_RECORD* rfLineRecordNew(RF_INSTANCE* grid);
QW_EXTERN_C_BEGIN
long QWAPI rfShareData(HWND owner, HWND sharing);
long QWAPI rfShareDataOff(HWND window);
QW_EXTERN_C_END

/* ---- Sorting (sort.cpp). The grid given is the one that holds the rows (the shared-data owner). */
/* Parses a sort text into *keys (the old list freed): column names or numbers followed at once by
 * A or D go the fast way, anything else through the expression parser's sort list. A null text
 * runs the sort dialog. 1, or -1 when the text does not parse or the dialog was cancelled (the
 * old keys stay). */
int rfParseSortSpec(RF_INSTANCE* instance, RF_EXPR_CONTEXT* context, const char* text, RF_SORT_KEYS** keys,
                    int parse_flag);
/* The interactive Sort: 1 sorted, 0 nothing to sort, -1 the pending edit text was refused. */
int rfSortAll(RF_INSTANCE* instance);
/* Sorts the primary rows without display handling (the page layout runs with relayout): 1, or 0
 * when there are no keys or rows. */
int rfSortRows(RF_INSTANCE* instance, int relayout = 0);
/* Gives keys that name a column's current value their direct-comparison codes (on 1) or turns
 * them back (on 0). */
void rfSortKeysFast(RF_SORT_KEYS* keys, const RF_DEFINITION* definition, int on);
/* The sort dialog: the new sort text in the grid's pool ("price d name a "; " " for OK without
 * keys), null when cancelled or prompts are off. */
char* rfSortDialogRun(RF_INSTANCE* instance);

/* The dialogs of sort and filter are rows installed from above (grid/authoring's dialogs, which
 * qwrfeng's wiring installs; tests exchange them); without one a dialog counts as cancelled. The
 * sort dialog's record holds the current key texts and direction letters ('a' or 'd'); on OK the
 * row points it at the new ones (kept by the row until the call returns) and answers 1, else 0.
 * The filter row answers the new filter text (in the grid's pool) or null. */
struct RF_SORT_DIALOG {
    RF_INSTANCE* grid;
    const char* const* texts;
    const char* letters;
    int count;
};
typedef int (*RF_SORT_DIALOG_FN)(RF_SORT_DIALOG* record);
typedef char* (*RF_FILTER_DIALOG_FN)(RF_INSTANCE* grid, const char* current);
struct RF_DIALOG_STANDINS {
    RF_SORT_DIALOG_FN sort;
    RF_FILTER_DIALOG_FN filter;
};
/* Installs the dialog rows and answers the previous ones. */
RF_DIALOG_STANDINS rfExchangeDialogStandIns(const RF_DIALOG_STANDINS& standins);
const RF_DIALOG_STANDINS& rfDialogStandIns();
/* Text typed into the sort and filter dialogs may call script functions and read profiles only
 * when the application allows it (off by default). */
void rfAllowDialogScriptCalls(int allow);
int rfDialogScriptCallsAllowed();

/* ---- Filter (filter.cpp). */
/* Sets the filter (null text: the filter dialog; empty text: no filter): 0, or -1 when the text
 * does not compile, the dialog was cancelled or prompts are off. The rows move at the next
 * rfApplyFilter. */
int rfSetFilterExpr(RF_INSTANCE* instance, const char* text);
/* Applies the filter: rows brought back first when the filter changed, then every primary row
 * whose filter value is not true moves to the filter buffer (in reverse order). The filter
 * buffer's count, or -1 when the pending edit text was refused. */
int rfApplyFilter(RF_INSTANCE* instance, int accept, int relayout);
/* The filter dialog's answer, or null when cancelled. */
char* rfFilterDialogRun(RF_INSTANCE* instance);

/* ---- Aggregates (aggregate_results.cpp). Rows are 0-based; end rows are exclusive. */
/* Computes every aggregate of the list over [first, end) of the grid's rows into results (a new
 * array when results is null or of another count; the old one is released). Null when memory
 * ran out. */
RF_AGGR_RESULTS* rfAggrComputeList(RF_INSTANCE* instance, const RF_AGGR_LIST* list, RF_AGGR_RESULTS* results,
                                   int32_t first, int32_t end);
/* Releases a results array (strings and cumulative sums by use count). */
void rfAggrResultsFree(RF_INSTANCE* instance, RF_AGGR_RESULTS* results);
/* A copy of results sharing its strings and cumulative sums, into *target (reused when it has the
 * same count). 1, or 0 when memory ran out. */
int rfAggrResultsCopy(RF_INSTANCE* instance, const RF_AGGR_RESULTS* results, RF_AGGR_RESULTS** target);
void rfAggrComputeTable(RF_INSTANCE* instance);
/* Recomputation of the all-rows and page results; deferred (the dirty mark) while redraw is off or
 * the window hidden, unless an immediate recomputation is asked for. */
void rfAggrRecalcTable(RF_INSTANCE* instance);
void rfAggrRecalcTableNow(RF_INSTANCE* instance);
void rfAggrRecalcRange(RF_INSTANCE* instance);
void rfAggrRecalcTableAndPage(RF_INSTANCE* instance);
void rfAggrRecalcAfterModify(RF_INSTANCE* instance);
void rfAfterItemChange(RF_INSTANCE* instance, int32_t row, int column);
/* The object-scope slice [first, last) of an object (graph, crosstab, OLE) over [first_row,
 * end_row). */
void rfAggrEvaluate(RF_INSTANCE* instance, RF_GOB* object, int32_t first_row, int32_t end_row);
/* State word bits of the aggregates and the sort. */
#define RF_STATE_SORT_SET 0x00010000u /* the sort keys were set at run time */
#define RF_STATE_CRITERIA_CHANGED 0x00020000u
#define RF_STATE_REDRAW_OFF 0x00040000u     /* WM_SETREDRAW false */
#define RF_STATE_AGGR_IMMEDIATE 0x00080000u /* nothing is deferred */

/* ---- Groups (groups.cpp). */
/* The group breaks of a row (its line record's group_break): the outermost group whose instance
 * starts at the row, and the outermost whose instance ends there. */
struct RF_GROUP_BREAK {
    RF_GROUP* starts;
    int32_t headers_y;  /* written by the page layout: where the headers start */
    RF_GROUP* ends;
    int32_t trailers_y; /* written by the page layout: where the trailers start */
};
static_assert(sizeof(RF_GROUP_BREAK) == 16, "group-break record");
/* Finds the instances of every level in the current row order, computes their aggregates into
 * every row, and runs the group sort when a level has sort keys. */
void rfRegroup(RF_INSTANCE* instance);
void rfRegroupWorker(RF_INSTANCE* instance, int allow_group_sort);
void rfGroupSort(RF_INSTANCE* instance);
/* Frees the group data a line record holds (break record, results slots). */
void rfGroupLineFree(RF_INSTANCE* instance, RF_LINE_RECORD* line);
/* Sets (bit 15 of the flags) or clears the suppress mark of every sparse object for a row. */
void rfCompareForPaint(RF_INSTANCE* instance, int32_t row);
#define RF_GOBF_SUPPRESSED 0x8000u

/* ---- Find (find.cpp); rows 1-based. */
long rfFindRow(RF_INSTANCE* instance, const char* text, long start, long end);
long rfFindGroupChangeWorker(RF_INSTANCE* instance, long start, long level);
long rfFindRequiredWorker(RF_INSTANCE* instance, long buffer, long* row, short* column, char* name,
                          long updated_only);
void rfShareListAdd(RF_DEFINITION* definition, RF_INSTANCE* grid);
void rfShareListDelete(RF_DEFINITION* definition);
/* 1 when both definitions have the same item slots with the same types (datetime and date equal). */
int rfColumnsCompatible(const RF_DEFINITION* first, const RF_DEFINITION* second);
/* The row count of a buffer, 0 for other codes; the setter stores nothing for other codes. */
int32_t rfBufferRowCount(const RF_DEFINITION* definition, int buffer);
void rfBufferSetRowCount(RF_DEFINITION* definition, int buffer, int32_t count);
/* 1 when the grid has a definition with a column in its tab sequence. */
int rfHasDefinitionItems(const RF_INSTANCE* instance);

/* The import request of the import routines and the grid message 0x530. */
#pragma pack(push, 2)
struct RF_IMPORT_REQUEST {
    const char* source; /* the text, the file name, or null (the clipboard) */
    uint16_t kind;      /* RF_IMPORT_* source and format bits */
    int32_t first_row;
    int32_t last_row;
    int16_t first_column;
    int16_t last_column;
    int16_t first_target_column;
};
#pragma pack(pop)
static_assert(sizeof(RF_IMPORT_REQUEST) == 20 && offsetof(RF_IMPORT_REQUEST, kind) == 4 &&
                  offsetof(RF_IMPORT_REQUEST, first_row) == 6 && offsetof(RF_IMPORT_REQUEST, first_column) == 14,
              "RF_IMPORT_REQUEST layout");
#define RF_IMPORT_CLIPBOARD 1
#define RF_IMPORT_STRING 2
#define RF_IMPORT_FILE_UNTYPED 4
#define RF_IMPORT_FILE 8
#define RF_IMPORT_UNSUPPORTED 128
#define RF_IMPORT_TEXT 256
#define RF_IMPORT_DBASE 512
#define RF_IMPORT_XML 1024
#define RF_IMPORT_CSV 2048

/* The column a name gives: a column name, "#" and a number, or a column object's name (a part
 * after a TAB is ignored); 0 for none, -5 for no name. */
int rfColumnNumberByName(RF_INSTANCE* instance, const char* name);

/* The four display masks and the three edit forms of the date and time masks, compiled into the
 * grid's storage. */
void rfSetDefaultMasks(RF_INSTANCE* instance);
/* Set-up of a windowless grid after its compile: 1, or 0 for an instance without the tag. */
int rfSetupInstance(RF_INSTANCE* instance);
/* Copies the argument list into the definition after checking it: 1, or 0 after the message. */
int rfSetRetrieveArgs(RF_INSTANCE* grid, const RF_RETRIEVE_ARGS* arguments);

/* Operations. Each takes the grid the caller addressed; the counts answer 0 when a nested child
 * cannot be bound. */
int32_t rfOpRowCount(RF_INSTANCE* instance);
int32_t rfOpDeletedCount(RF_INSTANCE* instance);
int32_t rfOpFilteredCount(RF_INSTANCE* instance);
int32_t rfOpModifiedCount(RF_INSTANCE* instance);
/* DeleteRow (row 0: the current row): 1, -1 for no such row, 0 for a crosstab or a nested child
 * that cannot be bound. */
int rfOpDeleteRow(RF_INSTANCE* instance, int32_t row);
int rfDeleteRowCore(RF_INSTANCE* instance, int32_t row);
/* Reset: empties the three buffers; 1. */
int rfOpReset(RF_INSTANCE* instance);
int rfResetData(RF_INSTANCE* instance);
/* The current row (1-based), 0 for none, a nested child or an empty primary buffer. */
int32_t rfOpGetRow(RF_INSTANCE* instance);
/* Kind 0: the current column's number; other kinds: its object's name (or the column's). 0 for a
 * nested child, an empty buffer or no current column. */
intptr_t rfOpGetColumn(RF_INSTANCE* instance, int kind);
/* 1 selected, 0 not (also for a nested child), -1 outside 1 .. row count. */
int rfOpIsSelected(RF_INSTANCE* instance, int32_t row);
/* The first selected primary row after row, 0 when none. */
int32_t rfOpGetSelectedRow(RF_INSTANCE* instance, int32_t row);

/* Operations that go to the subsystems above the data side (the print job, save-as, import,
 * scrolling): their result, or -1 when the subsystem is not there. */
long rfOpPrint(RF_INSTANCE* instance, long first, long second);
long rfOpPrintCancel(RF_INSTANCE* instance);
long rfOpSaveAs(RF_INSTANCE* instance, long type, const char* file);
long rfOpImport(RF_INSTANCE* instance, long ignored, RF_IMPORT_REQUEST* request);
long rfOpScrollNextRow(RF_INSTANCE* instance);
long rfOpScrollPriorRow(RF_INSTANCE* instance);
long rfOpScrollNextPage(RF_INSTANCE* instance);
long rfOpScrollPriorPage(RF_INSTANCE* instance);
/* Row 99999999 is the last row. */
long rfOpScrollToRow(RF_INSTANCE* instance, long row);
/* -1: the grid message 0x53C. */
long rfOpNotSupported(RF_INSTANCE* instance);
/* Retrieve (the argument list: RF_RETRIEVE_ARGS, or null): the primary count, -1 when it failed or
 * the host refused; -5 for no grid. */
long rfOpRetrieve(RF_INSTANCE* instance, int yield, void* arguments);
long rfOpReselectRow(RF_INSTANCE* instance, int32_t row);
/* The SELECT text in the grid's pool (freed with rfPoolFree); 0, or -1 with no text. */
long rfOpGetSQLSelect(RF_INSTANCE* instance, char** text);
long rfOpSetSQLSelect(RF_INSTANCE* instance, const char* text);
long rfOpAcceptText(RF_INSTANCE* instance, long first, long second);
long rfOpInsertRow(RF_INSTANCE* instance, int32_t row);
long rfOpGetClickedRow(RF_INSTANCE* instance);
long rfOpGetClickedColumn(RF_INSTANCE* instance);
long rfOpSetTabOrder(RF_INSTANCE* instance, int column, int tab);
/* Update (the pending edit text accepted unless skip_accept; the update flags reset unless
 * keep_flags): 0, -1 when it failed or the host refused, -5 for no grid. */
long rfOpUpdate(RF_INSTANCE* instance, int skip_accept, int keep_flags);
/* The row (1-based) and buffer the running update writes: -5 for a nested child or outside an
 * update. */
long rfUpdateSQLGetRowWorker(RF_INSTANCE* instance);
long rfUpdateSQLGetQWorker(RF_INSTANCE* instance);
/* Keeps the web generation's load callback in the grid: 0. */
long rfSetWebLoadCallbackWorker(RF_INSTANCE* instance, void* callback);
long rfOpSort(RF_INSTANCE* instance);
long rfOpSetSort(RF_INSTANCE* instance, const char* text);
/* The same for a sort text from outside the application (a page's post): parsed as text an end
 * user typed, so it calls no script function and reads no profile, whatever the dialogs allow. */
long rfOpSetSortFromUser(RF_INSTANCE* instance, const char* text);
long rfOpFilter(RF_INSTANCE* instance);
long rfOpSetFilter(RF_INSTANCE* instance, const char* text);
long rfOpGroupCalc(RF_INSTANCE* instance);
RF_INSTANCE* rfOpGetChild(RF_INSTANCE* instance, const char* name);
HWND rfOpGetChildHandle(RF_INSTANCE* instance, const char* name);

/* ---- Row moves (row_moves.cpp); rows 1-based, buffers 0 primary, 1 delete, 2 filter. */
/* Moves (mode 1, or 0) or copies (mode 2) rows first .. last of a buffer before row before of a
 * buffer of the target (the same grid or another with the same columns): 0; RF_E_COLUMN for
 * another column count; RF_E_NO_GRID for a bad buffer, range or mode, incompatible column types
 * or a refused edit text; RF_E_ROW when the target's disk storage could not take a copy (the rows
 * copied before it stay, and of a move between grids only those leave the source). Copies arrive
 * new and modified. */
long rfRowsMoveWorker(RF_INSTANCE* source, long first, long last, long buffer, RF_INSTANCE* target, long before,
                      long target_buffer, long mode);
/* Frees rows first .. last of a buffer without keeping them for an update: 0, or RF_E_NO_GRID. */
long rfRowsDiscardWorker(RF_INSTANCE* instance, long first, long last, long buffer);
/* Gives primary rows first .. last a fixed height in the grid's units: 0, or RF_E_NO_GRID (an
 * automatic-height detail band, a bad range). */
long rfSetDetailHeightWorker(RF_INSTANCE* instance, long first, long last, long height);
/* Utility entries (utility_entries.cpp). The expression check: 0 when the text compiles as a root
 * of any type (the expression is not kept), RF_E_COMPILE when not, RF_E_NO_GRID for no text. */
long rfExprValidateWorker(RF_INSTANCE* instance, const char* text);
/* The expression dialog on *text (the text's place: in, the text shown; out after OK, a new text in
 * the grid's storage that the caller frees, the old one staying the caller's), for a validation
 * rule when validation; flags non-zero allow an empty text: 0 after OK, RF_E_CANCELLED after
 * Cancel or when the dialog cannot run, RF_E_NO_GRID for no text place. */
long rfExprDialogWorker(RF_INSTANCE* instance, HWND owner, char** text, long flags, int validation);
/* The new window style, with the child scroll bars rebuilt when a scroll or split bit changes: 0. */
long rfStyleChangeWorker(RF_INSTANCE* instance, unsigned long style);
/* Fits a column's width to its texts (the presentation measures) with a Modify: 0; RF_E_COLUMN for
 * a column below 1001 that is not one or has no object, RF_E_NO_GRID otherwise. */
long rfFitColumnWorker(RF_INSTANCE* instance, int column, long rows, long printer, const char* extra);
/* The storage statistics of the grid appended to the file: 0, or RF_E_NO_GRID for no name. */
long rfStorageDumpWorker(RF_INSTANCE* instance, const char* file_name);
/* The object of a name (at most max characters of it count, in lower case) in the grid's object
 * index; null for none. */
RF_GOB* rfObjectByName(RF_INSTANCE* instance, const char* name, size_t max);
/* The point (in: client coordinates) made relative to the left top of the named object on row
 * (1-based, cut to the primary rows and written back): 0; RF_E_NO_GRID for no name or point,
 * RF_E_NULL for no object of the name. */
long rfClientToObjectWorker(RF_INSTANCE* instance, const char* name, POINT* point, long* row);
/* The drag object of a point: the clicked row (0 for none) and the script object of the clicked
 * object, or of the grid when none was hit; the click is forgotten. 0, or RF_E_NO_GRID for a
 * missing output. */
long rfDragObjectCreateWorker(RF_INSTANCE* instance, long x, long y, void** object, long* row);
/* Releases a drag object's script object once nothing refers to it: 0. */
long rfDragObjectDestroyWorker(RF_INSTANCE* instance, void* object);
QW_EXTERN_C_BEGIN
/* The grid of a window; null when the handle is no window or holds no live grid. */
RF_INSTANCE* QWAPI rfFromWindow(HWND window);
/* rfRowsMoveWorker between two grid windows: -5 when either is no grid. */
long QWAPI rfRowsMove(HWND window, long first, long last, long buffer, HWND target, long before, long target_buffer,
                      long mode);
QW_EXTERN_C_END

/* ---- Current row, selection and notifications. */
/* The notify callback of a windowless grid: (window or 0, WM_COMMAND, MAKEWPARAM(id, code), window,
 * environment); its result is not used. */
typedef void(CALLBACK* RF_NOTIFY_FUNC)(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       void* environment);
/* Notification codes (sent as the high word of WM_COMMAND's wParam). */
enum RF_NOTIFY_CODE {
    RFN_ITEMCHANGE = 256,
    RFN_ITEMVALIDATIONERROR = 512,
    RFN_RETRIEVESTART = 768,
    RFN_RETRIEVEEND = 769,
    RFN_RETRIEVEROW = 770,
    RFN_UPDATESTART = 1024,
    RFN_UPDATEEND = 1025,
    RFN_DBERROR = 1536,
    RFN_ITEMCHANGEFOCUS = 1792,
    RFN_ROWCHANGE = 2048,
    RFN_ROWCHANGING = 2050,
    RFN_SQL = 2319,
    RFN_MESSAGETEXT = 2338,
    RFN_BUTTONCLICKING = 2355,
    RFN_BUTTONCLICKED = 2356
};
/* 1 when the host asked for the code with its event-flag words (codes without a flag always). */
int rfNotifyWanted(const RF_INSTANCE* instance, int code);
/* Sends a notification to the parent window or the callback: the host's return code (read and
 * cleared), 0 when there is nobody to tell, -1 when the grid died and no frame was armed; when a
 * frame was armed, a grid that died leaves for that frame. */
long rfNotifyAfterEvent(RF_INSTANCE* instance, int code);
/* Raises the message-text notification (RFN_MESSAGETEXT) with a copy of the text, which
 * RF_INSTANCE.error_text holds while it runs, when the host wants error texts: 1, else 0 and
 * nothing raised. */
int rfRaiseErrorText(RF_INSTANCE* instance, const char* text);
/* 1 when the row may move from current to next (both 0-based), 0 when the host refused. */
int rfNotifyCellChanging(RF_INSTANCE* instance, int32_t current, int32_t next);
void rfSetCurrentRow(RF_INSTANCE* instance, int32_t next, int32_t old, int notify);
/* Invalidates the row focus indicator's area on a row (0-based) that is shown: the rectangle's four
 * edges for the focus rectangle, the bitmap's place for a bitmap. */
void rfDrawRowFocusIndicator(RF_INSTANCE* instance, int32_t row);
/* Sets the row focus indicator: kind 0 none, 1 focus rectangle, 2 the engine's pointer bitmap, any
 * other value a bitmap of the host (kept, never deleted); position x in the low and y in the high
 * 16 bits, 0xFFFFFFFF for none. 1; RF_E_NO_GRID for a nested child. */
int rfLoadRowPointerBitmap(RF_INSTANCE* instance, uint32_t position, uintptr_t kind);
long rfNotifyItemFocusChanged(RF_INSTANCE* instance);

/* ---- Button actions (button_actions.cpp). */
/* Runs the built-in action of a button object the user clicked (the grid's click_row is its row),
 * between the host's notifications 2355 (a non-zero answer refuses the click) and 2356 unless the
 * button suppresses event processing: the action's result; 0 when the button is not enabled or
 * the host refused. */
long rfButtonAction(RF_INSTANCE* instance, RF_GOB* button);
/* Applies a property assignment through Modify and keeps the syntax-modified flag as it was. */
void rfApplyProperty(RF_INSTANCE* instance, const char* assignment);
int rfSetCurrentRowColWorker(RF_INSTANCE* instance, int32_t row, int column);
int rfGetCurrentRowColWorker(RF_INSTANCE* instance, long* row, long* column);
/* Selects (select 1) or deselects row (0 or below: every primary row). */
int rfSelectRowWorker(RF_INSTANCE* instance, int32_t row, int select, int repaint);

QW_EXTERN_C_BEGIN
/* The six argument words of the notification being sent; null when there is no grid. The
 * instance is used when the window is 0. */
uint32_t* QWAPI rfGetNotifyArgs(HWND window, RF_INSTANCE* instance);
/* The host's answer to the notification being sent: 0, -5 for no grid. */
long QWAPI rfSetRC(HWND window, long code, RF_INSTANCE* instance);
long QWAPI rfSetEventFlags(HWND window, unsigned long first, unsigned long second, RF_INSTANCE* instance);
long QWAPI DS_SetNotifyFunc(RF_INSTANCE* instance, RF_NOTIFY_FUNC callback);
/* Destroys a grid made without a window (its window, when it has one since): 1, 0 for no grid. */
long QWAPI DS_Destroy(RF_INSTANCE* instance);
RF_INSTANCE* QWAPI rfGetProgram(HWND window);
long QWAPI rfSetLibrary(RF_INSTANCE* instance, const char* const* names, long count);
long QWAPI rfGetCurrentRowCol(HWND window, long* row, long* column);
long QWAPI rfSetCurrentRowCol(HWND window, long row, long column);
long QWAPI rfGetCurrentCol(HWND window, long kind);
/* Drops the kept originals and the written deleted rows of a grid window, as after an update: 0,
 * -1 while the rows are lent (rfRowsChangeRefusedAtEntry), -5 for a window that is no grid. */
long QWAPI rfClearOriginalValues(HWND window);
QW_EXTERN_C_END

/* Appends the primary rows as Describe's "rowframe.data" answers them: items separated by TAB,
 * rows by CR LF, null items empty; 1, or 0 when memory ran out. */
int rfDescribeDataText(RF_INSTANCE* instance, RF_SYNTAX_WRITER* writer);

/* The column type the C entries and item routines see: the definition's type, a timestamp as
 * char; -5 for blobs and no grid, -2 for a column that is not there. */
int rfColumnTypeWorker(RF_INSTANCE* instance, int column);

/* ---- Item values by row and column (rows 1-based, columns from 1, computed fields from 1001;
 *      buffers 0 primary, 1 delete, 2 filter). Getters read the kept original when original is
 *      non-zero; setters write the primary buffer, a null pointer giving the null value. Codes
 *      RF_OK, RF_E_ROW, RF_E_COLUMN, RF_E_TYPE, RF_E_NO_GRID (bad buffer or argument), RF_E_NULL. */
long rfGetItemDateTimeWorker(RF_INSTANCE* instance, long row, int column, PSH_TIME* out, long buffer, long original);
long rfGetItemDecimalWorker(RF_INSTANCE* instance, long row, int column, PSH_DEC* out, long buffer, long original);
long rfGetItemDoubleWorker(RF_INSTANCE* instance, long row, int column, double* out, long buffer, long original);
/* The length without terminator (char, timestamp), or the value's size; a computed field's width. */
long rfGetItemLengthWorker(RF_INSTANCE* instance, long row, int column, long buffer, long original);
/* At most length bytes of the item's text (strncpy: not terminated when it fills them); a null
 * item writes "" and answers RF_E_NULL; a negative length answers RF_E_NO_GRID. */
long rfGetItemTextWorker(RF_INSTANCE* instance, long row, int column, char* out, long length, long buffer, long original);
/* The same; with length 0 and a storage context the text is made there (*text; its size with the
 * terminator in *out_length) and a null item sets *text null. */
long rfGetItemTextAllocWorker(RF_INSTANCE* instance, long row, int column, char** text, long length, long buffer,
                              long original, long* out_length, qwstg_context* stg, qwstg_subpool* pool);
/* Column 0: the row status RF_ROW_STATUS; column c: 1 changed, 0 not. */
long rfGetItemStatusWorker(RF_INSTANCE* instance, long row, int column, long buffer);
long rfSetItemStatusWorker(RF_INSTANCE* instance, long row, int column, long buffer, long status);
/* The column's stored type code (timestamp and blob included); a computed field's by its root. */
long rfGetItemTypeWorker(RF_INSTANCE* instance, int column);
/* The first modified row after row start (1-based), 0 for none. */
long rfGetNextModifiedRowWorker(RF_INSTANCE* instance, long start, long buffer);
/* The setters of a long, a ulong, a double and a real (rfSetItem...Worker) are inline
 * (quiet_set.h): the quiet case of a set, which a script setting a column row after row takes,
 * costs its caller no call; every other case calls the whole setter, rfSetItem...Whole. The whole
 * setters of a double and a long take the grid, the row and the column in registers (the
 * convention the compiler gives the grid's own inner functions). */
#define RF_SET_IN_REGISTERS __attribute__((regparm(3)))
RF_SET_IN_REGISTERS long rfSetItemDoubleWhole(RF_INSTANCE* instance, long row, int column, const double* value);
long rfSetItemDecimalWorker(RF_INSTANCE* instance, long row, int column, const PSH_DEC* value);
long rfSetItemRealWhole(RF_INSTANCE* instance, long row, int column, const float* value);
RF_SET_IN_REGISTERS long rfSetItemLongWhole(RF_INSTANCE* instance, long row, int column, const long* value);
long rfSetItemULongWhole(RF_INSTANCE* instance, long row, int column, const unsigned long* value);
/* The whole setters of a long and a ulong given the value itself (not null). */
RF_SET_IN_REGISTERS long rfSetItemLongValue(RF_INSTANCE* instance, long row, int column, long value);
RF_SET_IN_REGISTERS long rfSetItemULongValue(RF_INSTANCE* instance, long row, int column, unsigned long value);
long rfSetItemDateTimeWorker(RF_INSTANCE* instance, long row, int column, const PSH_TIME* value);
long rfSetItemStringWorker(RF_INSTANCE* instance, long row, int column, const char* text);
#include "grid/data/quiet_set.h"
/* Items as script values. ToScriptValue sets the session's return value to the item of a buffer
 * (its original value when original is non-zero) as a value of the column's type (a null item a
 * null of it): 1, 0 for a row below 1 or not
 * there, or a column no script value holds (blobs). FromScriptValue writes the value (null makes
 * the item null): the setter's code, or RF_E_TYPE with *mismatch for a value the column cannot
 * take; it writes the primary buffer. */
int rfItemToScriptValue(RF_INSTANCE* instance, obthis* session, long row, int column, long buffer, long original);
long rfSetItemFromScriptValue(RF_INSTANCE* instance, obthis* session, long row, int column, OT_DATA_NODE* value,
                              bool* mismatch);
/* The repaint, editor and sharing step after a setter changed primary row index's item. */
void rfAfterSetItem(RF_INSTANCE* instance, int32_t index, int column);
/* Every object that shows the column repainted for primary row index: its display object first,
 * then the others of its list. */
void rfInvalidateColumnObjects(RF_INSTANCE* instance, int column, int32_t index);
/* The current cell's text (the pending edit text, else the current item's): 0 with the text in out
 * (length bytes, terminated) and its length; -3 without rows or current column, -6 none. Set puts
 * the text into the cell's editor and marks it changed. */
long rfGetCurrentTextWorker(RF_INSTANCE* instance, char* out, long length, long* text_length);
long rfSetCurrentTextWorker(RF_INSTANCE* instance, const char* text);
long rfCurrentTextLength(RF_INSTANCE* instance);
/* ---- Column settings (columns from 1). Getters copy the text into out (terminated within length)
 *      and give its length through text_length when asked. Codes as the item workers; -7 for a
 *      text that does not compile. */
long rfColumnFormatWorker(RF_INSTANCE* instance, int column, char* out, long length, long* text_length);
long rfSetColumnFormatWorker(RF_INSTANCE* instance, int column, const char* text);
long rfColumnValidationWorker(RF_INSTANCE* instance, int column, char* out, long length, long* text_length);
/* An empty text drops the rule. */
long rfSetColumnValidationWorker(RF_INSTANCE* instance, int column, const char* text);
/* Entry index (1-based) of the value list as "display<TAB>data"; "" beyond the list. */
long rfColumnValueWorker(RF_INSTANCE* instance, int column, int index, char* out, long length, long* text_length);
/* Writes entry index (1-based; beyond the count appends) from "display<TAB>data". */
long rfSetColumnValueWorker(RF_INSTANCE* instance, int column, const char* text, int index);
long rfResetColumnValuesWorker(RF_INSTANCE* instance, int column);
/* The lengths of the texts above (without terminator), or their codes. */
long rfColumnFormatLength(RF_INSTANCE* instance, int column);
long rfColumnValidationLength(RF_INSTANCE* instance, int column);
long rfColumnValueLength(RF_INSTANCE* instance, int column, int index);
/* The border style 0 to 6 of the column's control object (0 without one); set compiles it. */
long rfGetBorderStyleWorker(RF_INSTANCE* instance, int column);
long rfSetBorderStyleWorker(RF_INSTANCE* instance, int column, int style);
/* Repaints the column's control object on every row (then updates the window with update). */
void rfRepaintColumn(RF_INSTANCE* instance, int column, int update);
/* Moves the named object to the band the text names (null: its own), at the end of its list with
 * to_front, else at its start; a missing background or foreground band is made. 0, -5 none. */
long rfPositionWorker(RF_INSTANCE* instance, const char* name, const char* band, long to_front);
/* Puts column's control object (or object) at tab position tab (0: out of the sequence) and moves
 * the focus as needed: its old position, 0 when it was out of the sequence. */
long rfSetTabOrderWorker(RF_INSTANCE* instance, int column, int tab, RF_GOB* object);
/* WM_MOUSEWHEEL of a grid (list 0) or of a drop-down list (grid null, list 1): Ctrl zooms the
 * grid by 10 through Modify, otherwise lines or pages scroll in window; 0. */
long rfWheelZoom(RF_INSTANCE* instance, HWND window, LPARAM lparam, WPARAM wparam, int rows_per_page, int list);
void rfWheelStateReset(RF_INSTANCE* instance);
/* The graph handle of the named graph object's first graph (message 0x54A), 0 for none. */
HWND rfGraphWindowByName(RF_INSTANCE* instance, const char* name);

/* ---- The current cell's edit control and hit tests. */
/* An edit-style entry of the grid's table (RF_INSTANCE.edit_styles, by a column object's
 * edit-style index), shared by the column objects that edit alike: the window styles it was made
 * with, the in-place edit window, the drop-down list window or child grid, the edit window's own
 * procedure, the style's flags, the drop-down width in percent, the background brush and colour,
 * the count of column objects that use it (0: free), and a windowless grid's edit-mask context
 * and edit text. */
struct RF_EDIT_STYLE {
    uint32_t window_style;
    uint32_t ex_style;
    HWND edit_hwnd;
    HWND dropdown_hwnd;
    RF_INSTANCE* dropdown_grid;
    WNDPROC class_proc;
    uint32_t flags;
    int16_t dropdown_percent;
    HBRUSH back_brush;
    COLORREF back_color;
    int16_t use_count;
    void* emc;
    char* edit_buffer;
};
/* The table behind RF_INSTANCE.edit_styles: the entry count, then the entries. */
struct RF_EDIT_STYLE_TABLE {
    int16_t count;
    RF_EDIT_STYLE entries[1];
};
/* The entry of an index of the grid's table; null without a table or for an index outside it. */
RF_EDIT_STYLE* rfEditStyleAt(RF_INSTANCE* instance, int index);
/* The edit window of the current column (edit, edit mask, and editable drop-down lists and grids);
 * 0 for none. */
HWND rfEditWindowOfGrid(RF_INSTANCE* instance);
/* The active area of the current cell for its edit style, one unit larger all round: 1, or 0. */
int rfEditStyleDispatch(RF_INSTANCE* instance, RECT* rect);
/* A click at a window point: the clicked row (1-based, 0 none) and object. */
void rfHitTestRowCol(RF_INSTANCE* instance, int x, int y);
/* The OLE object of a non-detail band under a point (null for none; the clicked row is cleared). */
RF_GOB* rfOleObjectAtPoint(RF_INSTANCE* instance, int x, int y);
/* 1 with the row (0-based) and tab index of the editable cell under the point, else 0. */
int rfCellAtPoint(RF_INSTANCE* instance, int x, int y, int32_t* row, int* tab);
long rfGetRowColUnderPointWorker(RF_INSTANCE* instance, long x, long y, long* row, short* column);
long rfIsPointOutsideEditColWorker(RF_INSTANCE* instance, long x, long y);
/* "band<TAB>row" and "name<TAB>row" of what lies under the mouse (256 bytes); 1, -5 no text. */
long rfGetBandUnderMouseWorker(RF_INSTANCE* instance, char* text);
long rfGetObjectUnderMouseWorker(RF_INSTANCE* instance, char* text);
long rfOleActivateItemWorker(RF_INSTANCE* instance, long row, int column, long verb);
QW_EXTERN_C_BEGIN
/* The hook of the import's open-file dialog (the grid in the request's custom data). */
INT_PTR QWAPI RF_ImportDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* InsertRow before row (1-based; 0 or beyond the count appends): the new row's number, -1 for no
 * definition. rfRowAppendNew appends a new row with the columns' initial values. */
long rfInsertRow(RF_INSTANCE* instance, int32_t before);
void rfRowAppendNew(RF_INSTANCE* instance);

/* ---- The C entries that address a grid by its window (c_entry_table.h). */
#include "grid/data/c_entry_table.h"
#define RF_C_ENTRY_DECL_WORK(name, result, no_grid, params, ...) result QWAPI name params;
QW_EXTERN_C_BEGIN
RF_C_ENTRY_TABLE(RF_C_ENTRY_DECL_WORK, RF_C_ENTRY_DECL_WORK)
QW_EXTERN_C_END
#undef RF_C_ENTRY_DECL_WORK

/* ---- The database entries: the transaction settings (DBMS, log id and password, server,
 *      database, user id and password, DBParm; Get copies at most length bytes like strncpy and
 *      answers 0, Length the text's length), the last error (its code and text), the session of
 *      SetTrans (a connected DBI_SESSION of the application), ResetTrans, DBCancel and the SQL
 *      preview text the host may read and replace while it is told of a statement. A window that
 *      is no grid gets 0 (-5 for DBCancel and ResetTrans, null for the preview). */
QW_EXTERN_C_BEGIN
#define RF_DB_SETTING_DECL(name)                                                                   \
    long QWAPI rfGetDB##name(HWND window, char* buffer, short length);                            \
    long QWAPI rfGetDB##name##Length(HWND window);                                                 \
    long QWAPI rfSetDB##name(HWND window, const char* text);
RF_DB_SETTING_DECL(vendor)
RF_DB_SETTING_DECL(logid)
RF_DB_SETTING_DECL(logpass)
RF_DB_SETTING_DECL(server)
RF_DB_SETTING_DECL(database)
RF_DB_SETTING_DECL(userid)
RF_DB_SETTING_DECL(databasepass)
RF_DB_SETTING_DECL(parm)
#undef RF_DB_SETTING_DECL
long QWAPI rfGetDBError(HWND window, char* buffer, short length);
long QWAPI rfGetDBErrorLength(HWND window);
long QWAPI rfSetTrans(HWND window, void* session);
long QWAPI rfResetTrans(HWND window);
long QWAPI rfDBCancel(HWND window);
char* QWAPI rfSQLGetSyntax(HWND window);
long QWAPI rfSQLSetSyntax(HWND window, const char* text);
QW_EXTERN_C_END
/* Fetches more rows into a grid whose retrieve-as-needed cursor is open (all of them with
 * all_rows): 1 while the cursor stays open or after its normal end, 0 when none is open or a
 * fetch is running, or after a database error. */
long rfRetrieveMore(RF_INSTANCE* instance, int all_rows);

/* ---- The private grid messages 0x517 to 0x556. */
#define RF_GRID_MESSAGE_FIRST 0x517u
#define RF_GRID_MESSAGE_COUNT 64u
/* Runs a grid message on the grid: its result, with handled 0 when it went to default processing
 * (or is not a grid message). */
LRESULT rfGridDispatch(RF_INSTANCE* instance, HWND window, UINT message, WPARAM wparam, LPARAM lparam, int* handled);
/* The name of a grid message (0 for another number). */
int rfGridMessageName(UINT message, const char** name);
QW_EXTERN_C_BEGIN
/* A message to a grid window: a rich-text grid gets it sent, any other handle goes to the grid
 * window procedure at once (default processing for a window that is no grid). */
LRESULT QWAPI rfSendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

/* ---- The grid's script routines (session, argument count): 1, or 0 when refused. */
#include "grid/data/routine_table.h"
#define RF_ROUTINE_ENTRY_DECL(name, ...) long QWAPI RF_##name(obthis* s, unsigned long count);
QW_EXTERN_C_BEGIN
RF_ROUTINE_TABLE(RF_ROUTINE_ENTRY_DECL)
QW_EXTERN_C_END
#undef RF_ROUTINE_ENTRY_DECL

/* The grid's rows go when the grid goes, and Describe reads them (the model's rows). */
void rfDataModelRows(RF_MODEL_HOOKS* rows);
/* The evaluator reads items through this folder (its item rows). */
void rfDataEvalRows(RF_EVAL_HOOKS* rows);

#endif
