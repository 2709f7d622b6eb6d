/* Save-as of a grid's rows (grid/export/saveas): the one entry behind SaveAs, which prompts for a
 * file name and type when none is given and hands the rows to the writer of the type: the
 * engine's own tab-separated text and worksheet engines, the runtime's file-type writers, the
 * report file. The request record and the column operations are shared by the two engines.
 * Relies on the grid's rows (grid/data), its definition (grid/model), the runtime's save-as
 * writers (database/saveas) and the saved grid (grid/export/saved). */
#ifndef QW_GRID_EXPORT_SAVEAS_SAVEAS_H
#define QW_GRID_EXPORT_SAVEAS_SAVEAS_H

#include <windows.h>
#include <winspool.h>

#include <stddef.h>
#include <stdint.h>

#include "database/saveas/saveas.h"
#include "foundation/foundation.h"
#include "foundation/hook_table.h"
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

/* A hidden copy of a grid with its rows (its full state) in a window of its own, with the grid's
 * notification callback; null when it cannot be made. Destroying the window frees the copy. */
HWND rfSaveAsHiddenCopy(RF_INSTANCE* grid);

/* ---- PDF export (pdf_distill.cpp, pdf_fop.cpp). Method 1 of the grid's PDF settings formats the
 *      grid's XSL-FO with FOP in the Java library; every other method prints PostScript into a
 *      temporary file on the grid's PostScript printer and converts it with Ghostscript's console
 *      program. */
struct IRF_DataTemplateList;
/* The grid's PDF settings link (id 1 of its export chain), or null. */
IRF_DataTemplateList* rfPdfSettings(RF_INSTANCE* grid);
/* Save-as type 19: the distill method 1 when Ghostscript ran to its end (its exit code is not
 * examined), the print's answer when there is no PDF name, -1 on failure; method 1 the answer of
 * rfPdfByXslFo. */
long rfSaveAsPdf(RF_INSTANCE* grid, const char* file);
/* 1 when the grid prints to its own printer (distill.customPostScript), 0 when the printer of the
 * PDF export exists or was installed, else a negative HRESULT. */
long rfPdfEnsurePrinter(RF_INSTANCE* grid);
/* The Ghostscript console program into program (MAX_PATH characters), with GS_LIB set in the
 * environment; negative only when the engine's own directory cannot be found. */
long rfFindGhostscript(RF_INSTANCE* grid, char* program);
/* The command line that converts the PostScript file into the PDF file. */
void rfGhostscriptCommand(const char* program, const char* pdf, const char* postscript, char* command, size_t size);
/* The directory of the library that holds the grid engine (0, or negative when unknown), and
 * whether the platform is Windows NT. */
long rfEngineDirectory(char* buffer, size_t size);
long rfIsWindowsNT(int* nt);
/* A fresh temporary file name with the prefix "rfe" and the extension given (the file the name
 * maker created is deleted); 0 when none could be made. */
int rfPdfTempName(char* name, const char* extension);
/* The XSL-FO method: the primary row count, or -1 with the Java library's error text kept in the
 * grid (rfPdfFailureText) when FOP failed. */
long rfPdfByXslFo(RF_INSTANCE* grid, const char* file);
/* The text of the last failure of the XSL-FO method kept in the grid, or null. */
const char* rfPdfFailureText(RF_INSTANCE* grid);

/* What the PDF export asks of the print spooler, the one place tests stand in for it (Wine has no
 * PostScript printer to install). The base class calls Windows. */
class RF_PDF_SPOOLER {
public:
    virtual ~RF_PDF_SPOOLER() = default;
    virtual BOOL openPrinter(const char* name, HANDLE* printer);
    virtual BOOL closePrinter(HANDLE printer);
    virtual BOOL driverDirectory(char* directory, DWORD size);
    virtual BOOL addPrinterDriver(DRIVER_INFO_2A* info);
    virtual BOOL enumPrintProcessors(BYTE* buffer, DWORD size, DWORD* needed, DWORD* count);
    virtual HANDLE addPrinter(PRINTER_INFO_2A* info);
    virtual UINT ansiCodePage();
};
RF_PDF_SPOOLER* rfPdfSpooler();
/* Puts a spooler in place (null: Windows'); answers the previous one. */
RF_PDF_SPOOLER* rfSetPdfSpooler(RF_PDF_SPOOLER* spooler);

/* The calls of the save-as paths up into the XSL-FO renderer of the web floor, which the wiring
 * fills. Without the rows the XSL-FO type and the PDF method 1 fail with -1. */
#define RF_SAVEAS_HOOKS_TABLE(X)                                                                       \
    /* the grid's XSL-FO document in the storage context (out text, length, capacity); no text on \
     * failure */                                                                                     \
    X(optional, void, render_xslfo,                                                                    \
      (RF_INSTANCE * grid, qwstg_context * stg, qwstg_subpool * pool, char** text, long* length, long* capacity))
QW_HOOK_ROWS(RF_SAVEAS_HOOKS, RF_SAVEAS_HOOKS_TABLE)
void rfSaveAsInstallHooks(const RF_SAVEAS_HOOKS& rows);
RF_SAVEAS_HOOKS rfSaveAsExchangeHooks(const RF_SAVEAS_HOOKS& rows);
const RF_SAVEAS_HOOKS& rfSaveAsHooks();

QW_EXTERN_C long QWAPI rfGraphSaveAsPdf(RF_INSTANCE* grid, const char* graph, const char* file);

/* The save of the grid's rows: the primary row count on success (the report file answers its
 * writer's answer), -1 when writing failed, -2 when no file name was given and none was chosen. */
long rfSaveAsDispatch(RF_INSTANCE* grid, const char* file, long type);

#endif
