/* A grid saved in a structured storage (a compound file or one of the own storages): the row-data
 * stream of one buffer and the original-values stream, the top elements of a saved grid
 * ("FSInfo", "source", "object", "RSM", "olestg", "rfstg", "data", "neststg", the delete and
 * filter pairs and the original values), and the load and save entries over files, open
 * storages, memory images and class libraries. Included by grid/export's front door.
 * Every reader checks each length and count it takes from a stream against the bytes that are
 * left before it allocates or reads: damaged or truncated input answers -8 (data) or no
 * definition, never a read past a block. Relies on the rows (grid/data), the model's compiler and
 * image (grid/model) and the own storage objects (grid/export/storage). */
#ifndef QW_GRID_EXPORT_SAVED_SAVED_H
#define QW_GRID_EXPORT_SAVED_SAVED_H

#include <windows.h>
#include <objidl.h>
#include "grid/export/storage/storage.h"
#include "grid/model/hooks.h"
#include "grid/model/model.h"

/* Result codes of the load and save entries. */
#define RF_STG_OK 0
#define RF_STG_E_ARGUMENT (-5) /* a missing argument, or a window that is no grid */
#define RF_STG_E_STORAGE (-8)  /* a storage or stream failure, or damaged input */

/* Element modes. */
#define RF_STGM_CREATE 0x1012u /* create, exclusive, read-write */
#define RF_STGM_UPDATE 0x12u   /* read-write, exclusive */
#define RF_STGM_READ_FILE 0x20u /* read, deny write */
#define RF_STGM_READ 0x10u     /* read, exclusive */

/* The child number of a grid's own elements ("ole_%d" rather than "ole_%d_%d"). */
#define RF_OWN_CHILD 0xFFFFu

/* Bits of RF_INSTANCE.export_flags that the storage code sets around its streams. */
#define RF_EXPORTF_ROW_HEADERS 0x0100u /* row streams carry the 18-byte row headers */
#define RF_EXPORTF_SOURCE_LOAD 0x0200u /* a crosstab's source rows are loaded only to be written */

/* ---- The row-data stream. */
/* Writes rows [0, count) of the buffer (0 primary, 1 delete, 2 filter): the header, the column
 * descriptors (primary only), the rows and, for the primary buffer, the argument values. 0, or -8
 * (no transfer block, a failed write, or a timestamp text that does not fit its 32 bytes). */
long rfDataStreamWrite(IStream* stream, IStorage* nested, RF_INSTANCE* grid, RF_ROW** rows, int32_t count,
                       const char* crosstab_name, int buffer);
/* Reads a stream of rfDataStreamWrite into the buffer, appending rows. 0, or -8: the rows read
 * whole stay; a row that failed midway is removed. */
long rfDataStreamRead(IStream* stream, RF_INSTANCE* grid, IStorage* nested, IStorage* outer, int buffer);
/* The original-values stream of rows [0, count). 0, or -8 when a write failed. */
long rfOriginalsStreamWrite(IStream* stream, RF_INSTANCE* grid, RF_ROW** rows, int32_t count);
/* Reads the originals into the buffer's rows; 0, or -8 (another column count, damaged input, or
 * more rows than the buffer holds: those beyond it are not read). */
long rfOriginalsStreamRead(IStream* stream, RF_INSTANCE* grid, int buffer);
/* The version of a stream header: the digits at offsets 3 to 5 as a decimal number, up to the
 * first non-digit. */
int rfDataStreamVersion(const unsigned char* header);

/* ---- The saved grid. */
/* "olestg", "source", "object" and "RSM" (the state table of grid, when given). Non-zero on
 * success; 0 when "source" or "object" cannot be written; -8 when "olestg" cannot be created. */
long rfSaveStorageStg(IStorage* storage, const char* syntax, RF_INSTANCE* definition, RF_INSTANCE* grid, long unused);
/* The OLE data of the grid's OLE objects into "olestg": 0, -5 without grid, -8. */
long rfSaveOleObjects(IStorage* storage, RF_INSTANCE* grid);
/* "rfstg" with "rflookup" and the child definitions: 1, -5 without grid, -8. */
long rfSaveChildObjects(IStorage* storage, RF_INSTANCE* grid);
/* "data", "neststg", the delete and filter pairs and the original values: 0 or -8. */
long rfSaveAllBuffers(RF_INSTANCE* grid, IStorage* storage, long row_headers);
/* With a grid window, rfSaveAllBuffers; without one the empty-data marker. 0, -8. */
long rfSaveDataByWindow(IStorage* storage, HWND window, long row_headers);
/* "source" (or "source_%d" for a child number below 0xFFFF) compiled for the session; null when
 * it is missing, too large, unreadable or does not compile. */
RF_INSTANCE* rfCompileFromSource(IStorage* storage, obthis* session, unsigned child);

/* The steps of the refresh after a load: each step of rfLoadDataStorage's refresh goes through
 * this table of the real steps (grid_storage.cpp), which tests exchange for recording rows. */
struct RF_LOAD_REFRESH {
    int (*sort_rows)(RF_INSTANCE* grid);
    int (*apply_filter)(RF_INSTANCE* grid);
    long (*group_calc)(RF_INSTANCE* grid);
    void (*aggregates)(RF_INSTANCE* grid);
    void (*regroup)(RF_INSTANCE* grid);
    void (*layout_pages)(RF_INSTANCE* grid);
    void (*scroll_bars)(RF_INSTANCE* grid);
    void (*richtext_refresh)(RF_INSTANCE* grid);
    void (*row_positions)(RF_INSTANCE* grid);
    void (*graph_objects)(RF_INSTANCE* grid);
    void (*share_changed)(RF_INSTANCE* grid);
    void (*repaint)(RF_INSTANCE* grid);
    void (*focus_cell)(RF_INSTANCE* grid);
};
RF_LOAD_REFRESH rfExchangeLoadRefresh(const RF_LOAD_REFRESH& steps);

/* ---- Child grids. */
/* Reads the rows of a nested child of row row_number (0-based) and report object object_number
 * from "datanest_%ld_%d" with the nested-name suffixes (or its older name without the
 * underscores after the first eight characters) in the nested storage: 0, or -8. */
long rfLoadNestedData(IStorage* nested, RF_INSTANCE* child, const char* nested_name, const char* long_name,
                      int object_number, long row_number);
/* Writes a nested child's rows under that name (and "crossnest_..." as its crosstab source name). */
long rfSaveNestedChild(IStorage* nested, RF_INSTANCE* child, const char* nested_name, const char* long_name,
                       int object_number, long row_number);
/* The "neststg" storage a grid loaded from a saved grid keeps for its nested children's rows
 * (not referenced for the caller); null when it keeps none. */
IStorage* rfKeptNestedStorage(RF_INSTANCE* grid);
/* Where a loaded grid's child definitions come from: 0 no report file, 1 the file's name only, 2 its
 * open storage. */
int rfReportFileSource(RF_INSTANCE* grid);
/* Gives the grid its report-file record when it has none and names its file, unless a name is
 * there already (the first name stays). */
void rfReportFileNameOnce(RF_INSTANCE* grid, const wchar_t* name);
/* Frees the nested-storage record a loaded grid keeps, releasing what it holds open. */
void rfReleaseReportFile(RF_INSTANCE* grid);
/* Fills this folder's rows of the object model's upward calls (the record's release). */
void rfSavedModelRows(RF_MODEL_HOOKS* rows);

/* ---- The full state (full_state.cpp): the report-file image of a grid with its rows, in the
 *      grid's storage (freed with rfFreeBlob); its size, or -1 when the storage could not be made
 *      or saved (the save's answer in *row_count). A new grid from an image, loaded whole before
 *      anything else changes: 3 without an old grid, 1 when its presentation style is the old
 *      one's (it takes over the old grid's flag words and notify callback), 2 for another style (3
 *      for a composite), with the storage it keeps and the grid; -1 with both null when the image
 *      does not load. */
long rfGetFullStateBlobWorker(RF_INSTANCE* grid, char** bytes, long* row_count);
long rfSetFullStateBlobWorker(RF_INSTANCE* old, const void* bytes, obthis* session, long count, IStorage** storage,
                              RF_INSTANCE** grid);

/* The script's SetFullState: a new grid from the image (loaded whole first), given a window like
 * the old grid's (the old window's style, extended style, instance, id, parent, place in the
 * z-order and, for a visible grid, its position and size; a zero-sized one, style 0x400 added,
 * for a windowless grid or a data store while stores have windows; none otherwise, the instance
 * only set up), then swapped into the script object by the window layer. The reader's result, 0
 * when the new grid has no window, -1 when the image does not load, no window could be made or
 * the swap did not happen: then the new grid is gone and the old one is as it was. */
long rfScriptSetFullState(RF_INSTANCE* old, obthis* session, OB_RTINST* object, const void* bytes, long count);

/* The print of a windowless grid without a window (print_windowless.cpp): a copy of the grid (its
 * syntax compiled again, its full state applied) in a hidden grid window of its own takes over the
 * printed grid's print events, notify callback, nested-report state and zoom, and runs the print
 * job with the two values (the dialog switch and the caller's device context). The job's result,
 * 0 when no copy could be made; nothing of the copy stays. */
long rfPrintWindowless(RF_INSTANCE* grid, long show_dialog, long dc);

QW_EXTERN_C_BEGIN

/* The window forms: -5 for a window that is no grid (the reader: no old grid). */
long QWAPI rfGetFullStateBlob(HWND window, char** bytes, long* row_count);
long QWAPI rfSetFullStateBlob(HWND window, const void* bytes, obthis* session, long count, IStorage** storage,
                              RF_INSTANCE** grid);

/* ---- Definition loaders: a windowless grid that the caller frees with rfFree, or null. */
/* The entry (name.rfo when the name has no extension) of the first library of the list holding it. */
RF_INSTANCE* QWAPI rfLoadLibrary(const char* const* libraries, long count, const char* entry, obthis* session);
/* A compiled image held in memory. */
RF_INSTANCE* QWAPI rfLoadMemory(const void* image);
/* "object" (or "source") of a saved grid in an open storage. */
RF_INSTANCE* QWAPI rfLoadStorage(IStorage* storage, obthis* session);
/* A report file (a compound file or an own-format file). */
RF_INSTANCE* QWAPI rfLoadFile(const WCHAR* file, obthis* session);
/* A saved grid in an open storage, with its child lookup; the first and third words are not used. */
RF_INSTANCE* QWAPI rfLoadFileBlob(void* unused1, obthis* session, long unused2, IStorage* storage);
/* One child definition from the grid's report file; null when it is not there. */
RF_INSTANCE* QWAPI rfLoadRF(RF_INSTANCE* grid, const char* child);

/* ---- Data loaders: 0, -5 or -8. */
long QWAPI rfLoadData(const WCHAR* file, HWND window);
long QWAPI rfLoadDataProg(const WCHAR* file, RF_INSTANCE* grid);
long QWAPI rfLoadDataStorage(IStorage* storage, RF_INSTANCE* grid, long row_headers);
long QWAPI rfLoadDataByWindow(const WCHAR* file, HWND window, const char* stream);
long QWAPI rfLoadDataFromStream(RF_INSTANCE* grid, const WCHAR* file, const char* stream);
void QWAPI rfLoadDataOle(const WCHAR* file, RF_INSTANCE* grid);

/* ---- Save entries: 0, -5 or -8 unless said otherwise. */
long QWAPI rfSaveData(const WCHAR* file, HWND window);
long QWAPI rfSaveObjects(const WCHAR* file, HWND window);
long QWAPI rfSaveOle(const WCHAR* file, HWND window);
long QWAPI rfSaveDataCopy(const WCHAR* destination, const WCHAR* source, qwstg_context* stg, qwstg_subpool* pool);
long QWAPI rfSaveDataStorage(IStorage* storage, HWND window);
long QWAPI rfSaveDataCopyStorage(IStorage* destination, IStorage* source, qwstg_context* stg, qwstg_subpool* pool);
/* A new compound file with "olestg", "source" and "object": the image writer's result (non-zero
 * on success), 0 or -8. */
long QWAPI rfSaveFile(const WCHAR* file, const char* syntax, RF_INSTANCE* definition, long unused1, long unused2);
long QWAPI rfSaveStorage(IStorage* storage, const char* syntax, RF_INSTANCE* definition, long unused1, long unused2);
/* The grid's compiled image as the entry of a class library: 1, or 0. */
long QWAPI rfSaveLibrary(RF_INSTANCE* grid, const char* library, const char* entry);
/* Every top element of a saved grid, the rows with row headers when row_headers is non-zero; the
 * primary row count, or -1 (no syntax, it does not compile, or a step answered 0 or less). */
long QWAPI rfSaveReportFile(RF_INSTANCE* grid, IStorage* storage, long row_headers);
long QWAPI rfSaveDataToStorage(RF_INSTANCE* grid, const WCHAR* file, const char* stream);

QW_EXTERN_C_END

#endif
