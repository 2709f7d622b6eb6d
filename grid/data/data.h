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
#include "grid/model/hooks.h"
#include "grid/model/model.h"

/* An item slot or kept original: a value pointer in memory mode, a file offset of the disk
 * storage for the non-blob kinds in disk mode; 0 is null either way. */
typedef uintptr_t RF_ITEM_SLOT;
static_assert(sizeof(RF_ITEM_SLOT) == 4, "item slots are 32-bit");
/* A kept-originals entry that holds no original. */
constexpr RF_ITEM_SLOT RF_NO_ORIGINAL = 0xFFFFFFFFu;

/* Row status bits (RF_ROW_HEADER.status). */
#define RF_ROWF_NEW 0x8000u
#define RF_ROWF_MODIFIED 0x4000u
#define RF_ROWF_DELETED 0x2000u
#define RF_ROWF_KEY_CHANGED 0x1000u
#define RF_ROWF_WRITTEN 0x0800u

/* Row and item status. */
enum RF_ROW_STATUS { RF_NOT_MODIFIED = 0, RF_DATA_MODIFIED = 1, RF_NEW = 2, RF_NEW_MODIFIED = 3 };

/* Line-record flags. */
#define RF_LINEF_SELECTED 0x8000u
#define RF_LINEF_OWN_HEIGHT 0x4000u

/* The layout, selection and group data of a row in one grid that shows it. */
struct RF_LINE_RECORD {
    int32_t y;             /* position in the grid's layout, device units */
    int32_t height;        /* device units */
    int32_t own_height;    /* grid units, valid with RF_LINEF_OWN_HEIGHT */
    int32_t page;
    int32_t absolute_page;
    void* group_break;
    RF_INSTANCE* owner;    /* the grid whose record this is */
    void* nest;            /* nested-report data of the row */
    uint16_t flags;        /* RF_LINEF_* */
    uint16_t spare;
    void* aggregates[1];   /* one per group level of the owner */
};
static_assert(offsetof(RF_LINE_RECORD, owner) == 24 && offsetof(RF_LINE_RECORD, flags) == 32 &&
                  offsetof(RF_LINE_RECORD, aggregates) == 36,
              "RF_LINE_RECORD layout");

struct RF_ROW_HEADER {
    RF_ITEM_SLOT* originals; /* one entry per item slot, RF_NO_ORIGINAL where none is kept */
    RF_LINE_RECORD** lines;  /* line_record_count entries */
    uint16_t status;         /* RF_ROWF_* */
    uint16_t spare;
    uint32_t row_id;
    uint32_t origin_row_id;  /* the id in the grid a change blob brought the row from */
    int32_t change_count;
    int32_t state_slot;
};
static_assert(sizeof(RF_ROW_HEADER) == 28 && offsetof(RF_ROW_HEADER, status) == 8 &&
                  offsetof(RF_ROW_HEADER, row_id) == 12,
              "RF_ROW_HEADER layout");

/* One allocation: column_limit item slots (slot 0 points at the header), then the header. */
struct RF_ROW {
    RF_ITEM_SLOT items[1];
};

/* The temporary file of a definition's disk storage. */
struct RF_DISK_STORAGE {
    HANDLE file;
    uint32_t write_position; /* where the next value record goes */
    char* name;
};

/* ---- Rows of the buffers. */
RF_ROW_HEADER* rfRowHeader(const RF_ROW* row);
/* The definition's buffer (0 primary, 1 delete, 2 filter); null for another code. */
RF_BUFFER* rfBuffer(RF_INSTANCE* instance, int buffer);
/* The grid that holds the rows: the shared-data owner, or the grid itself. */
RF_INSTANCE* rfDataOwner(RF_INSTANCE* instance);
RF_ROW** rfPrimaryRowArray(RF_DEFINITION* definition);

/* Stores value (ownership passes) into column of primary row index; an index equal to the count
 * appends a row first. 1, or 0 for an index beyond the count or a bad column. */
int rfRowStoreItem(RF_INSTANCE* instance, int32_t index, int column, void* value);
/* Allocates a zeroed row with its line records and the next row id into rows[index]. */
int32_t rfRowAlloc(RF_INSTANCE* instance, RF_ROW** rows, int32_t index);
/* Sets an item of a primary row, keeping its first original. 1, or 0 for a bad row or column. */
int rfRowSetItem(RF_INSTANCE* instance, int32_t index, int column, void* value);
/* Sets an item of a row of any buffer with the original the caller gives (may be null). */
int rfBufferSetItem(RF_INSTANCE* instance, int buffer, int32_t index, int column, void* value,
                    void* original);
/* Deletes primary row index: into the delete buffer when the row is not new and the grid can
 * update, else freed. Answers the new primary count, or keep_slot when it is non-zero (the slot
 * then stays). -1 for a bad index. */
int32_t rfRowDelete(RF_INSTANCE* instance, int32_t index, int keep_slot);
/* Copies every item of a row of another grid into rows[index] (blob items become null). */
int rfRowCopyValues(RF_INSTANCE* instance, RF_ROW** rows, int32_t index, RF_INSTANCE* source,
                    RF_ROW** source_rows, int32_t source_index);
/* Frees the line records, the kept originals and the line-record array of rows[index]. */
void rfRowHeaderFree(RF_INSTANCE* instance, RF_ROW** rows, int32_t index);
/* Frees all rows of the three buffers; the next row made gets id 1. */
void rfDiscardAllRows(RF_INSTANCE* instance, int repaint);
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
/* Stores value (ownership passes) into rows[index] item column in the form of the mode. */
int rfItemValueStore(RF_INSTANCE* instance, int mode, RF_ROW** rows, int32_t index, int column,
                     void* value);
/* Frees a slot's content when it is held in memory. */
void rfItemValueFreeStored(RF_INSTANCE* instance, int column, int mode, RF_ITEM_SLOT slot);
/* The bytes a value of the column's type takes (text: its length + 1); 0 for blobs and nulls. */
size_t rfItemValueSize(RF_INSTANCE* instance, int column, const void* value);
/* A copy of a value of the column's type in the grid's storage; null for null. */
void* rfItemValueCopy(RF_INSTANCE* instance, int column, const void* value);

/* ---- Disk storage of item values. */
int rfDiskStorageOpen(RF_INSTANCE* instance);
void rfDiskStorageClose(RF_INSTANCE* instance);
void rfDiskStorageTruncate(RF_INSTANCE* instance);
/* Switches to "memory" (0) or "disk" (1) storage, moving every value; 1, or 0 when the file
 * cannot be made (everything stays in memory). */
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

/* The grid's rows go when the grid goes (the model's release row). */
void rfDataModelRows(RF_MODEL_HOOKS* rows);

#endif
