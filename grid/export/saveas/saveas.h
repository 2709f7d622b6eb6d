/* Save-as of a grid's rows (grid/export/saveas): the one entry behind SaveAs, which prompts for a
 * file name and type when none is given and hands the rows to the writer of the type: the
 * engine's own tab-separated text and worksheet engines, the runtime's file-type writers, the
 * report file. The request record and the column operations are shared by the two engines.
 * Relies on the grid's rows (grid/data), its definition (grid/model), the runtime's save-as
 * writers (database/saveas) and the saved grid (grid/export/saved). */
#ifndef QW_GRID_EXPORT_SAVEAS_SAVEAS_H
#define QW_GRID_EXPORT_SAVEAS_SAVEAS_H

#include <windows.h>

#include <stdint.h>

#include "database/saveas/saveas.h"
#include "foundation/qwapi.h"
#include "foundation/records.h"

struct RF_INSTANCE;

/* Bits of the request's option flags. */
#define RF_SAVEAS_HEADINGS 0x1u
#define RF_SAVEAS_CORVANE 0x2u
#define RF_SAVEAS_OWN_FILE 0x4u

/* The kind of a column as the writers see it. */
enum RF_SAVEAS_KIND : int32_t {
    RF_SAVEAS_TEXT = 1,
    RF_SAVEAS_NUMBER = 2,
    RF_SAVEAS_DATETIME = 3,
    RF_SAVEAS_DATE = 4,
    RF_SAVEAS_TIME = 5,
    RF_SAVEAS_DECIMAL = 6,
};

/* One save, from the dispatcher into the engines. */
struct RF_SAVEAS_REQUEST {
    RF_INSTANCE* grid;
    int32_t query_mode;   /* the grid was taken out of query mode for the save */
    char file[260];       /* "" when no name was given */
    int32_t type;         /* 1 to 20 after normalisation */
    uint32_t flags;       /* RF_SAVEAS_* */
    int32_t* column_map;  /* one entry per column: the savable columns' numbers, then -1 */
    /* the current column */
    int32_t column;
    int32_t width;
    int32_t kind;
    const char* heading;
    char heading_buffer[16]; /* "col_%d" */
    /* the current item: value points at the text, the double, the date-time or the decimal, or is
     * null for a null item */
    const void* value;
    char* text; /* a text item's copy in the grid's storage */
    double number;
    PSH_TIME time;
    PSH_DEC decimal;
};

/* Failures the column operations throw and the engines catch. */
namespace qw::grid::saveas {
struct QueryFailure {};   /* query mode cannot be left */
struct EditFailure {};    /* the pending edit was not accepted */
struct ContentFailure {}; /* no savable column */
struct ColumnFailure {};  /* a column index or type that cannot be saved */
struct OpenFailure {};    /* the output could not be opened */
struct WriteFailure {};   /* the output took fewer bytes than asked */
}  // namespace qw::grid::saveas

void rfSaveAsRequestInit(RF_SAVEAS_REQUEST* request, RF_INSTANCE* grid, const char* file, long type);
void rfSaveAsRequestFree(RF_SAVEAS_REQUEST* request);
/* Accepts the pending edit of the current item (the caller has already taken the grid out of query
 * mode); throws EditFailure when the edit is refused. */
void rfSaveAsPrepare(RF_SAVEAS_REQUEST* request);
/* The savable columns into the map; their count. Throws ContentFailure when there is none. */
int32_t rfSaveAsColumnMap(RF_SAVEAS_REQUEST* request);
/* The savable columns without a map (the file-type path counts them). */
int32_t rfSaveAsColumnCount(RF_INSTANCE* grid);
/* Map entry index (0-based) as the current column: number, kind, width and heading. Throws
 * ColumnFailure for an index or a column type that cannot be saved. */
void rfSaveAsDescribeColumn(RF_SAVEAS_REQUEST* request, int32_t index);
/* The current item: map entry index of primary row row (0-based). The value stays valid until the
 * next fetch or rfSaveAsRequestFree. */
void rfSaveAsFetchItem(RF_SAVEAS_REQUEST* request, int32_t row, int32_t index);

/* The engines of types 2 (tab-separated text) and 1 (worksheet): the primary row count, or -1. */
long rfSaveAsTextRender(RF_SAVEAS_REQUEST* request);
long rfSaveAsSheetRender(RF_SAVEAS_REQUEST* request);
/* The fraction of a date-time value appended to text: the decimal separator and the microseconds
 * without trailing zeros, nothing for 0 microseconds. */
void rfSaveAppendFraction(char* text, size_t size, const PSH_TIME* value);

/* ---- Metafile output (metafile.cpp). The drawing of a grid window, every row on one page: an
 *      enhanced metafile, or a Windows metafile as a metafile picture in global memory (mapping
 *      mode anisotropic, extent in hundredths of a millimetre); null for a window that is not a
 *      grid or a drawing of 32768 device units or more. Width and height, both non-zero, replace
 *      the drawing's own extent (device units); the second argument is not used. */
#define RF_PLACEABLE_HEADER_SIZE 22
QW_EXTERN_C HGLOBAL QWAPI rfMetaFile(HWND window, long unused, long width, long height);
QW_EXTERN_C HENHMETAFILE QWAPI rfEnhMetaFile(HWND window, long unused, long width, long height);
/* The 22-byte placeable metafile header for an enhanced metafile's frame rectangle. */
void rfPlaceableHeader(const RECTL* frame, uint8_t header[RF_PLACEABLE_HEADER_SIZE]);
/* Save-as type 13: the grid as a placeable Windows metafile file; the primary row count or -1. */
long rfSaveAsMetafileFile(RF_INSTANCE* grid, const char* file);

/* The save of the grid's rows: the primary row count on success (the report file answers its
 * writer's answer), -1 when writing failed, -2 when no file name was given and none was chosen. */
long rfSaveAsDispatch(RF_INSTANCE* grid, const char* file, long type);

#endif
