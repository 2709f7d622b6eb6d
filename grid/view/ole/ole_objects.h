/* OLE in grids: the items of OLE database-blob cells, the OLE objects of a definition (kind 12)
 * with their one control, the grid's in-place activation record shared with the host, the two
 * control sites and the data sent to OLE servers. Every OLE step goes through qwcore's control
 * entries (ole/ole.h). Part of the presentation's front door (view.h includes it). */
#ifndef QW_GRID_VIEW_OLE_OLE_OBJECTS_H
#define QW_GRID_VIEW_OLE_OLE_OBJECTS_H

#include <windows.h>
#include <ole2.h>

#include <stdint.h>

#include <string>

#include "foundation/qwapi.h"

struct RF_INSTANCE;
struct RF_GOB;
struct RF_GOB_OLE;
struct RF_ROW;
struct RF_PAINT_CONTEXT;
typedef struct DBI_SESSION DBI_SESSION;
struct obthis;

/* ---- OLE objects (kind 12): run-time flags of RF_GOB_OLE.ole_flags (see also records.h). */
#define RF_OLEF_RESEND 0x1000u /* the rows are sent again at the next draw */
#define RF_OLEF_BINARY 0x4000u /* the object has a BINARYINDEX */

/* The control of an OLE object and the rectangle it was last drawn at (grid-window pixels). */
struct RF_OLE_CONTROL_ENTRY {
    void* control;
    RECT rect;
};

/* The grid's in-place activation record (RF_INSTANCE.ole_inplace); the host writes frame_child,
 * host_menu_count and in_mdi_frame. */
#pragma pack(push, 2)
struct RF_OLE_INPLACE {
    RF_INSTANCE* grid;
    HWND window;
    HWND frame_child;
    RF_GOB* active_object;
    void* active_control;
    int32_t host_menu_count;
    void* menu_table;
    int16_t in_mdi_frame;
};
#pragma pack(pop)
static_assert(sizeof(RF_OLE_INPLACE) == 30, "the in-place record");

/* Host notifications of OLE objects. */
#define RF_NOTIFY_OLE_UI_ACTIVATED 0x926
#define RF_NOTIFY_OLE_UI_DEACTIVATED 0x927
#define RF_NOTIFY_OLE_MENU_COUNT 0x928
#define RF_NOTIFY_OLE_MENU_TABLE 0x929
#define RF_NOTIFY_OLE_OPENING 0x930
/* Grid-window messages: a blob item's object was saved (lParam the item); retry a deactivation. */
#define RF_MSG_OLE_BLOB_CHANGED 0x548
#define RF_MSG_OLE_DEACTIVATE_RETRY 0x550
/* view_flags2: an OLE object is in-place active. */
#define RF_VIEW2_OLE_INPLACE 0x00000200u

/* ---- The item of a blob cell that holds an OLE object. */
#define RF_BLOBF_KEPT 0x08u      /* the object stays loaded in the control */
#define RF_BLOBF_BUSY 0x10u      /* loading or drawing in progress */
#define RF_BLOBF_IN_TEMP 0x20u   /* the temporary file holds the object */
#define RF_BLOBF_CHANGED 0x80u   /* changed since the last write to the database */
struct RF_OLE_BLOB_ITEM {
    RF_INSTANCE* grid;
    void* control;
    int32_t row;        /* 0-based, in its buffer */
    char* temp_file;
    int16_t column;
    int16_t buffer;     /* RF_BUFFER_CODE */
    HWND window;
    RECT rect;          /* as last painted or activated */
    uint16_t flags;     /* RF_BLOBF_* */
};

/* ---- OLE objects (ole/ole_objects.cpp). */
/* A control for the object (its display name, the grid's container name, RF_ole_control_notify)
 * with its site and the object's behaviour settings; null when none could be made. */
void* rfOleCreateControl(RF_INSTANCE* grid, RF_GOB* object, obthis* session);
/* The dot notation's method and property of an OLE object, through its first control (0 without
 * one): the model's hook rows. */
long rfOleInvokeMethod(RF_INSTANCE* grid, RF_GOB* object, obthis* session);
long rfOleGetProperty(RF_INSTANCE* grid, RF_GOB* object, obthis* session, const char* name);
/* Opens the object in its server (host notification 0x930 first). */
void rfOleObjectActivate(RF_INSTANCE* grid, RF_GOB* object);
/* 1 when the point (grid-window pixels) is not over the in-place object's window, else 0. */
int rfOleIPHitOutside(RF_INSTANCE* grid, int x, int y);
/* With all 0 the object is only marked for a resend; else its controls are destroyed. 0. */
void rfOleControlsDestroy(RF_INSTANCE* grid, RF_GOB* object, int all);
/* The wide name of a new temporary compound file in the grid's storage, or null. */
wchar_t* rfCreateTempStorage(RF_INSTANCE* grid);
/* The in-place window: the grid's parent, or its top-level ancestor in an MDI frame. */
HWND rfOleInPlaceWindow(RF_INSTANCE* grid);
/* ---- The data sent to OLE servers (ole/data_transfer.cpp). The context of one transfer. */
struct RF_DEFINITION;
struct RF_OLE_TRANSFER {
    RF_GOB* object;
    RF_INSTANCE* grid;
    RF_DEFINITION* definition;
    int32_t grouped;   /* rows are grouped by GROUPBY */
    int32_t graph;     /* the server is a chart server: an empty first line */
    int32_t no_quotes; /* no value is quoted */
};
/* The text block (GlobalAlloc 0x2042) of the rows from first: one tab-separated line per group, or
 * an RTF table with one row per group; null when memory ran out. */
HGLOBAL rfOleBuildText(RF_OLE_TRANSFER* transfer, RF_ROW** rows, int32_t count, int32_t first);
HGLOBAL rfOleBuildRtf(RF_OLE_TRANSFER* transfer, RF_ROW** rows, int32_t count, int32_t first);
/* Worksheets through automation: the extent's cells set to 99.0, or the cells put row by row. */
HRESULT rfOleExcelMarkExtent(RF_INSTANCE* grid, IOleObject* object, RF_GOB* ole, int32_t count);
void rfOleExcelPutCells(IOleObject* object, RF_OLE_TRANSFER* transfer, RF_ROW** rows, int32_t count, int32_t first);
/* 1 when the object's class has a ProgID beginning with "Excel.Sheet" / "Word.Document". */
int rfOleIsExcelSheet(IOleObject* object);
int rfOleIsWordDocument(IOleObject* object);
/* The text as a wide string into a buffer of 100 characters. */
void rfOleWideCopy(wchar_t* destination, const char* text);
/* The rows of an object's range sent to its server (the data object released): 0, or -8 when a
 * step failed. */
int16_t rfOleSendData(RF_INSTANCE* grid, void* control, RF_GOB* object, RF_ROW** rows, int32_t count,
                      IDataObject* data);

QW_EXTERN_C_BEGIN
/* The control layer's notification callback of an OLE object: 0, or 1 (not handled, refused). */
int QWAPI RF_ole_control_notify(int32_t* record, RF_GOB* object);
/* The grid's in-place record, null when the window is no grid or has none. */
RF_OLE_INPLACE* QWAPI rfOleGetControlInfo(HWND window);
/* 1 deactivated (or nothing to do), 0 not done (a retry is posted unless retried is set). */
int QWAPI rfOleDeactivate(HWND window, int retried, LPARAM value);
void QWAPI rfOleIPactivate(HWND window, int activated);
void QWAPI rfOleIPResize(HWND window);
/* Every OLE object marked for a resend (all 0) or its controls destroyed (all non-zero). */
void QWAPI rfOleReset(HWND window, int all);
/* The GROUPBY comparison of two rows of a transfer: the first non-zero comparison, or 0. */
int QWAPI rfOleSortCmp(RF_OLE_TRANSFER* transfer, RF_ROW* a, RF_ROW* b);
QW_EXTERN_C_END
/* rfOleReset of an instance (windowless grids too). */
void rfOleResetInstance(RF_INSTANCE* grid, int all);
/* rfOleDeactivate of an instance. */
int rfOleDeactivateInstance(RF_INSTANCE* grid, int retried, LPARAM value);

/* ---- The items of blob cells (ole/blob_items.cpp). */
/* The control of an item (its display name, "Rowframe", rfOleBlobSiteCallback) with its site and
 * behaviour settings; the item's control stays null when none could be made. */
void rfOleBlobCreateControl(RF_INSTANCE* grid, RF_OLE_BLOB_ITEM* item, obthis* session, const char* name);
/* A new object in an empty cell, from the TEMPLATE file or of the OLECLASS class. */
void rfOleBlobInsert(RF_INSTANCE* grid, RF_GOB* object, int32_t row, int column);
/* Opens the item's object in its server at the rectangle: 1, or 0. */
int rfOleBlobOpen(RF_INSTANCE* grid, RF_OLE_BLOB_ITEM* item, const RECT* rect);
/* Loads blob data ({32-bit length, bytes}) into a new control of the item: 1, or 0. */
int rfOleBlobLoad(RF_INSTANCE* grid, RF_GOB* object, RF_OLE_BLOB_ITEM* item, const void* blob);
/* Copies the control's object into the item's temporary file; with modified, marks the item and
 * its row changed and repaints the cell. */
void rfOleBlobSaveToTemp(RF_INSTANCE* grid, RF_OLE_BLOB_ITEM* item, int modified);
/* Reads the blobs of a fetched primary row (column 0: every blob column): 1, or 0 with the
 * session status set. */
int rfOleBlobRetrieveRow(RF_INSTANCE* grid, DBI_SESSION* session, int32_t row, int column);
/* Writes the changed blobs of rows[row]: 1, or 0 with status -4 and the builder's text
 * "UPDATEBLOB " and the request that failed. */
int rfOleBlobUpdateRow(RF_INSTANCE* grid, DBI_SESSION* session, RF_ROW** rows, int32_t row, int column,
                       char** text, long* capacity, long* length);
/* The table blob's key clause with its references (":name", ":#n") replaced by the row's values
 * as SQL literals; false when a reference name is too long. */
bool rfOleBlobExpandKeyClause(RF_INSTANCE* grid, DBI_SESSION* session, RF_GOB* object, RF_ROW** rows, int32_t row,
                              std::string* out);
void rfOleBlobAppendKeyValue(RF_INSTANCE* grid, DBI_SESSION* session, RF_ROW** rows, int32_t row, int column,
                             std::string* out);
/* Every item's row and buffer from where it lies now (filter rows with include_filter). */
void rfOleBlobRenumberRows(RF_INSTANCE* grid, int include_filter);
/* The item's control destroyed and its temporary file deleted (the item itself stays). */
void rfOleBlobRelease(RF_INSTANCE* grid, RF_OLE_BLOB_ITEM* item);
/* A blob column's item about to be freed by the rows: released when the column holds OLE items. */
void rfOleBlobItemFreed(RF_INSTANCE* grid, int column, void* item);
/* The row's OLE blob items count as written: their changed marks are cleared. */
void rfOleBlobRowWritten(RF_INSTANCE* grid, RF_ROW* row);
/* The controls of the primary rows' items destroyed, then every row discarded. */
void rfOleBlobDestroyAll(RF_INSTANCE* grid);
/* The grid window's message 0x548: lParam must be an item of this grid's buffers now. */
LRESULT rfOleBlobChanged(RF_INSTANCE* grid, LPARAM item);
QW_EXTERN_C int QWAPI rfOleBlobSiteCallback(int32_t* record, RF_OLE_BLOB_ITEM* item);

/* ---- The control sites (ole/control_sites.cpp): made with their owner and control and handed
 * to the control, which keeps them alive; null when the heap is exhausted. */
IUnknown* rfOleMakeBlobSite(RF_OLE_BLOB_ITEM* item, void* control);
IUnknown* rfOleMakeObjectSite(RF_GOB* object, void* control);

#endif
