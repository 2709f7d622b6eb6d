/* Front door of the grid presentation. So far: the engine's start-up (window classes, process
 * settings), the grid window's creation, window procedure and teardown, the rendering engines,
 * the name index that finds a grid's objects by their lower-cased names (what Describe, Modify
 * and the expression parser search), the list of objects whose repeating values are suppressed,
 * and the rows this folder fills in the tables of upward calls. Relies on the object model
 * (grid/model/model.h) and the rows (grid/data/data.h). */
#ifndef QW_GRID_VIEW_VIEW_H
#define QW_GRID_VIEW_VIEW_H

#include "grid/expr/eval/eval.h"
#include "grid/model/hooks.h"
#include "grid/data/hooks.h"
#include "grid/view/paint/paint.h"
#include "grid/view/scroll/tracking.h"
#include "grid/view/styles/grid_style.h"
#include "grid/view/styles/regions.h"
#include "grid/view/styles/richtext.h"
#include "grid/view/scroll/scroll.h"
#include "grid/view/edit/edit.h"
#include "grid/view/print/print.h"
#include "grid/view/ole/ole_objects.h"

struct RF_VIEW_HANDLERS;

/* ---- Engine start-up (process attach and detach of qwrfeng). */
/* Adds the property atom, registers the four window classes in module, reads the process
 * settings and starts the graph engine; 1, or 0 when a class could not be registered. */
int rfEngineInit(HINSTANCE module);
/* Unregisters the classes and deletes the corner brush. */
void rfEngineTerm();
/* The engine's module (the one given to rfEngineInit). */
HINSTANCE rfEngineModule();
/* The decimal separator read at start-up and the web-output-on-key-press flag. */
char rfEngineDecimalChar();
int rfEngineHtmlOnKeyPress();
/* The brush of the corner between the scroll bars (COLOR_SCROLLBAR), made on first use. */
HBRUSH rfCornerBrush();
void rfDeleteCornerBrush();
/* Whether a store (style 0x400) gets a window (1 after start-up). */
long rfStoresGetWindow();

/* ---- The grid window. */
/* WM_CREATE of a grid window: ties the instance (the creation parameter, or the one the window
 * text names) to the window and builds its presentation state. Always 0. */
LRESULT rfOnCreate(HWND window, CREATESTRUCTA* create);
/* Tears the grid down and ends its storage: the instance is gone afterwards. */
void rfOnDestroy(RF_INSTANCE* instance);
/* Makes or destroys the split-scrolling children as the grid's style asks. */
void rfCreateChildBars(RF_INSTANCE* instance);
/* The window of a rich-text grid (class QWRTC80RF, through the rich-text library beside the engine):
 * the window, or 0 for a store or without the library. */
HWND rfCreateRichTextWindow(DWORD ex_style, const char* text, DWORD style, int x, int y, int width, int height,
                            HWND parent, HMENU menu, RF_INSTANCE* instance);
/* 1 when the top-level window of the window belongs to the dialog editor ("dlgedit.exe"). */
int rfIsDialogEditorHost(HWND window);
/* Whether themed drawing is in force: the visual-styles library loaded by a live theme helper,
 * the system's style active and the program themed with a manifest (paint/draw_service.cpp). */
int rfThemeActive();

/* ---- The paint frame and the window-state handlers behind the window procedure. */
/* Paints the grid into the device context (null: the window's own paint request), restricted to
 * the rectangle when given, through a double buffer; a caller's DC validates the whole window. 0. */
LRESULT rfOnPaint(RF_INSTANCE* instance, HDC dc, const RECT* rect);
/* PatBlt of the grid's background (COLOR_BTNFACE in print preview, nothing when transparent). 1. */
int rfFillBackground(RF_INSTANCE* instance, HDC dc, const RECT* rect);
void rfOnSize(RF_INSTANCE* instance, LPARAM lparam, WPARAM wparam);
/* The host's answer to notification 0x911. */
LRESULT rfOnMove(RF_INSTANCE* instance);
/* After default processing of WM_SETREDRAW: off defers layouts, on makes the one owed. */
void rfOnSetRedraw(RF_INSTANCE* instance, WPARAM on);
void rfOnSetFocus(RF_INSTANCE* instance, HWND previous);
void rfOnKillFocus(RF_INSTANCE* instance, HWND next);
void rfRepaintFocus(RF_INSTANCE* instance);
void rfHideDropDown(RF_INSTANCE* instance);
/* The brush of a child's colours (kind 1 edit, 2 list box, 6 static); null for default colours. */
HBRUSH rfOnCtlColor(RF_INSTANCE* instance, HWND child, HDC dc, int kind);
LRESULT rfOnCommand(RF_INSTANCE* instance, HWND child, int id, int code);
/* 1 when a picture's palette changed the system palette (the window is then invalidated). */
LRESULT rfOnPaletteMessage(RF_INSTANCE* instance, UINT message);
int32_t rfRealizeObjectPalette(RF_INSTANCE* instance, RF_GOB* object, void* data);
/* The palette of the object's picture, or null. */
HPALETTE rfObjectPalette(RF_GOB* object);
/* The current column's edit-style entry (null for none) and its edit-style flags (query mode
 * changes them). */
struct RF_EDIT_STYLE;
RF_EDIT_STYLE* rfCurrentEditStyle(RF_INSTANCE* instance);
uint32_t rfCurrentEditFlags(RF_INSTANCE* instance);
/* The drop-down list put back beside the edit control (edit/dropdowns.cpp). The edit style's brush, the focus frame and the drop-down grid's row lookups
 * are edit/'s (edit.h). */
void rfRepositionDropDown(RF_INSTANCE* instance);

/* ---- Names, lookups and error reports. */
/* The first ch of the text, stepping over double-byte characters (whose trail byte may equal ch);
 * null when there is none. */
const char* rfFindCharMb(const char* text, char ch);
/* A new name "obj_<n>" that no object or column has, n from the counter (then the number after the
 * one used) or the tick count; the entry, when given, takes it and joins the name index. */
char* rfUniqueObjectName(RF_INSTANCE* instance, RF_NAME_ENTRY* entry, unsigned long* counter);
/* A lower-case "<base>_<n>" (tail: "<base>_<n>_t") not in names, base cut to 261 characters; null
 * when none can be made. */
char* rfMakeUniqueName(qwstg_context* stg, shhash* names, qwstg_subpool* pool, const char* base, int tail);
/* The id of the name in a sorted name table (case-insensitive), -1 when absent. */
int rfNameTableSearch(const char* name, const RF_KEYWORD* table, int count);
/* 1 and the number between "[" and "]" of the name (which stays as it is), else 0 and 0. */
int rfParseBracketIndex(const char* name, int16_t* number);
/* The header band of the number (from 1), or null. */
RF_BAND* rfFindHeaderBand(RF_BAND* bands, int number);
/* The crosstab object of a crosstab grid, or null. */
RF_GOB* rfCurrentCrosstab(RF_INSTANCE* instance);
/* The top-most ancestor of the window, or with the flag the first pop-up window on the way up. */
HWND rfTopLevelParent(HWND window, int stop_at_popup);
/* Invalidates the grid's window (a nested child's host window) through its renderer; a windowless
 * store does nothing. rfUpdateGridWindow updates it. */
void rfInvalidate(RF_INSTANCE* instance, const RECT* rect, int erase);
void rfUpdateGridWindow(RF_INSTANCE* instance);
/* Raises the message-text notification (RFN_MESSAGETEXT) with the engine's text of the id when the host wants error texts. */
void rfRaiseErrorString(RF_INSTANCE* instance, unsigned id);

/* The scripted dump of grid message 1362 (command 1 Describe, 2 an item's text, 3 a save-as, as the
 * settings file "mtqarfi.ini" says): 0, or a negative code; 0 and nothing read while the switch is
 * off. */
long rfScriptedDump(RF_INSTANCE* instance, long command);
/* A cursor made from the engine's cursor image of the id; null when it is missing. */
HCURSOR rfLoadEngineCursor(WORD id);
/* Shows the grid's error dialog with the text modally; nothing for a store without dialogs. */
void rfShowErrorDialog(RF_INSTANCE* instance, const char* text);

/* ---- Engine utilities. */
/* A new empty file "QWRF..." in the temporary folder: its name in the grid's storage ("" when
 * Windows gives no usable folder). */
char* rfTempFileName(RF_INSTANCE* instance);
/* Deletes the file of a wide path (qwstg_remove_imp's answer). */
int rfRemoveFileW(RF_INSTANCE* instance, const wchar_t* path);
/* The whole file as {32-bit size, the bytes} in the grid's storage; null when it cannot be opened,
 * is empty or reads short. rfWriteWholeFile: 1 when every byte was written, else 0. */
void* rfReadWholeFile(RF_INSTANCE* instance, const char* path);
int16_t rfWriteWholeFile(RF_INSTANCE* instance, const char* path, const void* data, unsigned long count);
/* Opens the grid's help file on the topic (null: the grid's own) as help_command says; 0 without
 * a help file. */
long rfDialogHelp(RF_INSTANCE* instance, const char* topic);
/* Rewrites the variable-width fields of a compiled date/time mask to their fixed-width forms (the
 * AM/PM markers to a blank, a fraction to 6 digits, colour sections kept); 1 when any changed. */
int rfDateMaskEditForm(char* mask);
/* Copies the crosstab's source names into the columns' names (column 1 the first name, and so
 * on) when the list holds exactly one name fewer than the definition's column count + 1 holds;
 * each a copy in the grid's storage replacing the old name. 1 when the names were handed over,
 * 0 when the columns stay as they were (no list, the counts differ, no authoring rows, memory). */
int rfSetCrosstabSourceNames(RF_INSTANCE* instance);
/* Gives the slot a private constant copy of its shared attribute value, with the axis. */
void rfDetachAttrValue(RF_INSTANCE* instance, RF_ATTR_VALUE** slot, uint16_t axis);
/* Fills the LOGFONT from the font attributes for the current row; non-zero when any attribute but
 * the character set is dynamic (the font cannot be shared across rows). */
int rfFontAttrToLogFont(RF_INSTANCE* instance, RF_FONT_ATTRS* font, LOGFONTA* out, HDC dc);
/* The edit-style flags of a cell drawn or exported, of the current cell, and whether the column
 * uses the query windows: query mode changes them. */
uint32_t rfControlEditFlags(RF_INSTANCE* instance, int32_t row, int column, RF_GOB* object);
uint32_t rfColumnEditFlags(RF_INSTANCE* instance, RF_GOB* object);
int rfUsesQueryWindow(RF_INSTANCE* instance, RF_GOB* object);
/* Non-zero when the column object's cells cannot be edited in the grid's mode: in query mode a
 * column that takes no criterion (nothing of the select behind it: no database name, or a blob),
 * otherwise a display-only edit or a column protected on the current row. */
int rfColumnReadOnly(RF_INSTANCE* instance, RF_GOB* object);
/* A holder of one of the runtime's reference-counted string values (values/value_objects.h), or
 * of none. rfCreateStringObject: the holder holds a new string of the text (empty when it cannot be
 * made); rfStringObjectText: the held text, or null; rfStringObjectAppend: the holder's string
 * becomes its text followed by the other's (emptied when that cannot be made; an empty holder takes
 * the other's string), and the result holder then holds the holder's string too. Every holder keeps
 * one reference of its string; each answers the holder it was asked for (the result for append). */
struct StringValue;
struct RF_STRING_HOLDER {
    StringValue* string;
};
RF_STRING_HOLDER* rfCreateStringObject(RF_STRING_HOLDER* holder, const char* text);
RF_STRING_HOLDER* rfStringObjectAppend(RF_STRING_HOLDER* holder, RF_STRING_HOLDER* result, RF_STRING_HOLDER* other);
const char* rfStringObjectText(const RF_STRING_HOLDER* holder);

/* ---- The print device: everything that talks to a printer, and the capabilities of any output
 *      DC (rfDeviceCaps, used instead of GetDeviceCaps on an output DC). The base class calls
 *      Windows; tests put a device of their own in place with rfSetPrintDevice (null: Windows). */
class RF_PRINT_DEVICE {
public:
    virtual ~RF_PRINT_DEVICE() = default;
    virtual HDC openPrinterDC(const char* device, const char* driver, const char* port, const DEVMODEA* mode);
    virtual LONG documentProperties(HWND owner, HANDLE printer, char* device, DEVMODEA* out, DEVMODEA* in, DWORD mode);
    virtual int startDoc(HDC dc, const DOCINFOA* info);
    virtual int startPage(HDC dc);
    virtual int endPage(HDC dc);
    virtual int endDoc(HDC dc);
    virtual int abortDoc(HDC dc);
    /* QUERYESCSUPPORT, DRAWPATTERNRECT and the other escapes of a printer DC */
    virtual int escape(HDC dc, int code, int in_size, const char* in, void* out);
    virtual int deviceCaps(HDC dc, int index);
    virtual BOOL closeDC(HDC dc);
    /* the "devices" entry of WIN.INI for a printer ("driver,port"): its length, 0 when none */
    virtual DWORD profileDevice(const char* device, char* entry, DWORD size);
    virtual BOOL openPrinter(const char* device, HANDLE* printer);
    virtual BOOL closePrinter(HANDLE printer);
    /* DeviceCapabilitiesA without an output block (DC_COPIES and the other counts) */
    virtual int deviceCapabilities(const char* device, const char* port, WORD capability);
    virtual int setAbortProc(HDC dc, ABORTPROC procedure);
    virtual HDC resetDC(HDC dc, const DEVMODEA* mode);
    /* The application's current printer (qwcore's PRP_GetPrinterInfoEx: out driver, device, port
     * into buffer), its device mode (null: none) and its setup dialog. */
    virtual long appPrinter(char** driver, char** device, char** port, char* buffer, long length);
    virtual const DEVMODEA* appDevMode();
    virtual long appPrinterSetup(HWND owner);
};
RF_PRINT_DEVICE* rfPrintDevice();
RF_PRINT_DEVICE* rfSetPrintDevice(RF_PRINT_DEVICE* device);
int rfDeviceCaps(HDC dc, int index);

/* The presentation's calls up into grid/export: the load entry that gives the compiled instance of
 * an object of a library list (null when it is not found; without the row nothing is found). */
#define RF_VIEW_HOOKS_TABLE(X)                                                                    \
    X(optional, RF_INSTANCE*, load_library, (const char* const* libraries, long count, const char* object, obthis* session)) \
    /* grid/export/saved: where a grid loaded from a report file can load a child definition (0 it \
     * came from none, 1 only the file's name is kept, 2 its open storage is kept), and the child \
     * definition of a name from that file (null when it is not there); without the rows a grid \
     * loads its drop-down children from its library list. */                                  \
    X(optional, int, report_file_source, (RF_INSTANCE * grid))                                     \
    X(optional, RF_INSTANCE*, load_report_child, (RF_INSTANCE * grid, const char* name))           \
    /* Windows help (WinHelpA), a row so that no test ever starts help; without it no help. */      \
    X(optional, BOOL, win_help, (HWND owner, const char* file, UINT command, ULONG_PTR data))       \
    /* The switch of the scripted dump (grid message 1362): off without the row; only tests turn  \
     * it on. */                                                                                  \
    X(optional, int, scripted_dump_enabled, ())                                                   \
    /* grid/authoring's rfStrReplaceChar: the tabs of a column text measured as four blanks; \
     * without the row the text is measured as it stands. */                                     \
    X(optional, char*, str_replace_char, (qwstg_context * context, qwstg_subpool * pool, const char* text, \
                                          char character, const char* replacement)) \
    /* grid/authoring: the crosstab's source-name list (null: none) and its release; without them \
     * rfSetCrosstabSourceNames leaves the columns' names as they are and answers 0. */          \
    X(optional, shlist*, crosstab_source_list, (RF_INSTANCE * grid))                               \
    X(optional, void, delete_crosstab_source_list, (RF_INSTANCE * grid, shlist * list))           \
    /* grid/export/storage's QWStgCreateDocfile: the compound files of nested data stores; without \
     * the row none is made. */                                                                   \
    X(optional, HRESULT, create_docfile, (const WCHAR* name, DWORD mode, DWORD reserved, IStorage** out))
QW_HOOK_ROWS(RF_VIEW_HOOKS, RF_VIEW_HOOKS_TABLE)
void rfViewInstallHooks(const RF_VIEW_HOOKS& rows);
RF_VIEW_HOOKS rfViewExchangeHooks(const RF_VIEW_HOOKS& rows);
const RF_VIEW_HOOKS& rfViewHooks();

/* The record of one text element's display attributes handed to the graph engine, zeroed before
 * it is filled. */
#pragma pack(push, 2)
struct BGR_DISPATTR {
    uint32_t reserved[2];
    COLORREF text_color;
    uint32_t back_color; /* RGB, or the stored value with bit 29 (transparent) */
    uint16_t reserved2;
    int32_t autosize;
    int32_t alignment;
    LOGFONTA font;
    const char* format;
    const char* display_expression;
};
#pragma pack(pop)
static_assert(sizeof(BGR_DISPATTR) == 26 + sizeof(LOGFONTA) + 8, "display-attribute record");

/* One value of a data item as the graph engine takes it: data word, flag word, type word. */
struct RF_GRAPH_VALUE_NODE {
    void* data;
    uint16_t flags; /* 0x0D00, bit 0 null */
    uint16_t type;  /* 4 number, 6 text, 13 time, 14 date */
};
static_assert(sizeof(RF_GRAPH_VALUE_NODE) == 8, "value node");

/* The graph engine's setters taking (graph, value) and (graph, axis, value): ROW(X, row, engine
 * name) for each. */
#define RF_GRAPH_VALUE_SETTERS(X, ROW)                                                                 \
    ROW(X, set_graph_type, SetGraphType) ROW(X, set_border, SetBorder) ROW(X, set_all_colors, SetAllColors)         \
    ROW(X, set_all_bk_colors, SetAllBkColors) ROW(X, set_shade_color, SetShadeColor)                          \
    ROW(X, set_perspective, SetPerspective) ROW(X, set_rotation, SetRotation) ROW(X, set_depth, SetDepth)           \
    ROW(X, set_elevation, SetElevation) ROW(X, set_gap, SetGap) ROW(X, set_overlap, SetOverlap)                    \
    ROW(X, set_null_data_plot_option, SetNullDataPlotOption) ROW(X, set_legend, SetLegend)                    \
    ROW(X, set_series_data_type, SetSeriesDataType) ROW(X, set_category_data_type, SetCategoryDataType)       \
    ROW(X, set_value_data_type, SetValueDataType) ROW(X, set_series_sort, SetSeriesSort)                      \
    ROW(X, set_category_sort, SetCategorySort)
#define RF_GRAPH_AXIS_SETTERS(X, ROW)                                                                  \
    ROW(X, axis_auto_scale, SetAxisAutoScale) ROW(X, axis_drop_lines, SetAxisDropLines)                       \
    ROW(X, axis_frame, SetAxisFrame) ROW(X, axis_major_divs, SetAxisMajorDivs)                                \
    ROW(X, axis_major_grid_line, SetAxisMajorGridLine) ROW(X, axis_major_tic, SetAxisMajorTic)                \
    ROW(X, axis_minor_divs, SetAxisMinorDivs) ROW(X, axis_minor_grid_line, SetAxisMinorGridLine)              \
    ROW(X, axis_minor_tic, SetAxisMinorTic) ROW(X, axis_origin_line, SetAxisOriginLine)                       \
    ROW(X, axis_primary_line, SetAxisPrimaryLine) ROW(X, axis_secondary_line, SetAxisSecondaryLine)           \
    ROW(X, axis_shade_back_edge, SetAxisShadeBackEdge) ROW(X, axis_label_every_n, SetAxisLabelEveryN)         \
    ROW(X, axis_round_to_unit, SetAxisRoundToUnit) ROW(X, axis_scale_type, SetAxisScaleType)                  \
    ROW(X, axis_value_type, SetAxisValueType)

/* The presentation's calls up to the graph engine (graph/), filled by qwrfeng's wiring with the
 * engine's entries. Without create_graph no graph is made (a graph object draws its border);
 * without the others nothing is set, destroyed or shown. */
#define RF_GRAPH_VALUE_ROW(X, row, name) X(optional, void, row, (void* graph, long value))
#define RF_GRAPH_AXIS_ROW(X, row, name) X(optional, void, row, (void* graph, long axis, long value))
#define RF_GRAPH_ENGINE_TABLE(X)                                                                  \
    X(optional, void*, create_graph, (void* session, qwstg_context* storage, HWND window, long height, long width)) \
    X(optional, void, destroy_graph, (void* graph))                                               \
    X(optional, long, show_graph, (void* graph, HDC dc, long x, long y, long width, long height)) \
    X(optional, long, show_graph_direct, (void* graph, HDC measure, HDC dc, long x, long y, long width, long height)) \
    RF_GRAPH_VALUE_SETTERS(X, RF_GRAPH_VALUE_ROW)                                                    \
    RF_GRAPH_AXIS_SETTERS(X, RF_GRAPH_AXIS_ROW)                                                      \
    X(optional, void, set_title, (void* graph, const char* text))                                 \
    X(optional, void, set_display_attributes, (void* graph, long element, BGR_DISPATTR* attributes)) \
    X(optional, void, set_font_height, (void* graph, long element, long height))                  \
    X(optional, long, create_series, (void* graph, const char* name, long flags))                 \
    X(optional, long, insert_item, (void* graph, long series, long flags, RF_GRAPH_VALUE_NODE* nodes, long count)) \
    X(optional, void, set_item_null, (void* graph, long series, long item))                       \
    X(optional, void, axis_label, (void* graph, long axis, const char* text))                     \
    X(optional, void, axis_round_to, (void* graph, long axis, double value))                      \
    X(optional, void, axis_min_max_val, (void* graph, long axis, double* minimum, double* maximum)) \
    X(optional, void, axis_max_val, (void* graph, long axis, double* value))                      \
    X(optional, void, axis_min_val, (void* graph, long axis, double* value))                      \
    X(optional, void, axis_min_max_datetime, (void* graph, long axis, PSH_TIME* minimum, PSH_TIME* maximum)) \
    X(optional, void, axis_max_datetime, (void* graph, long axis, PSH_TIME* value))               \
    X(optional, void, axis_min_datetime, (void* graph, long axis, PSH_TIME* value))
QW_HOOK_ROWS(RF_GRAPH_ENGINE, RF_GRAPH_ENGINE_TABLE)
void rfGraphInstallEngine(const RF_GRAPH_ENGINE& rows);
RF_GRAPH_ENGINE rfGraphExchangeEngine(const RF_GRAPH_ENGINE& rows);
const RF_GRAPH_ENGINE& rfGraphEngine();
/* The graphs of a graph object destroyed and their table freed (nothing while it is being
 * drawn); every graph object's graphs destroyed (the rows changed, the grid goes away). */
void rfGraphControlFree(RF_INSTANCE* grid, RF_GOB* object, int flag);
void rfDestroyGraphObjects(RF_INSTANCE* grid);
/* The graph of a graph object for the row and size, built from the rows or kept from the last
 * draw; null for none. */
void* rfGraphObjectBuild(RF_INSTANCE* grid, RF_GOB* object, int32_t row, long width, long height, HDC dc);
/* The engine's codes of a grid graph type, line style and tick style. */
int rfGraphTypeCode(int code);
int rfGraphLineCode(int code);
int rfGraphTicCode(int code);
/* The height of a graph text element in the device's pixels for a font.height attribute value
 * (negative: points), with the grid's zoom and the print preview's zoom. */
int16_t rfGraphFontHeight(RF_INSTANCE* grid, HDC dc, int value);
/* The context of the row sort and grouping of one series of a graph object. */
struct RF_GRAPH_SORT_CTX {
    RF_GOB* object;
    RF_EVAL_CONTEXT eval;
    int32_t zero;
    int32_t series_changed; /* 1 when the series key decided the last comparison */
    int16_t series_index;
    int32_t every_row;
};
QW_EXTERN_C_BEGIN
/* Rows a and b of a graph's series (the context an RF_GRAPH_SORT_CTX): by the series key, then
 * the category key; never 0 for a scatter graph, so that its rows are not merged. */
int QWAPI rfGraphSortCmp(void* context, void* a, void* b);
QW_EXTERN_C_END

QW_EXTERN_C_BEGIN
/* A window of class qwrf90 for the instance (11 and 12 arguments): the window, or 0 when it could
 * not be made and for a windowless store (prepared instead). Class name and module are not used. */
HWND QWAPI rfCreateWindow(const char* class_name, const char* text, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE module, RF_INSTANCE* instance);
HWND QWAPI rfCreateWindowEx(DWORD ex_style, const char* class_name, const char* text, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE module, RF_INSTANCE* instance);
/* Sets whether stores get a window; answers the previous flag. */
long QWAPI rfSetDataStoreHWndBehavior(long flag);
long QWAPI WEP(long value);
/* The window procedure of class qwrf90. */
LRESULT QWAPI rfWinProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The window procedures of the grid's drop-down list (qwrflb90) and value display (qwrfst90), the
 * list's sort comparator, and the rich-text window's procedure. */
LRESULT QWAPI rfWinProcListbox(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int QWAPI rfLBSortCmp(void* a, void* b);
LRESULT QWAPI rfWinProcStatic(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT QWAPI rfrte_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Paints the grid of the window into the device context (restricted to the rectangle when given)
 * and validates the window; nothing for another window. */
void QWAPI rfPaintDC(HWND window, HDC dc, const RECT* rect);
/* The procedure of the error dialog; its creation parameter is {grid, text}. */
INT_PTR QWAPI rfMessageBoxDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* Tab order of two column objects: null slots last, else the difference of their sequences. */
int QWAPI rfTabSortCmp(void* a, void* b);
QW_EXTERN_C_END

/* Rebuilds RF_INSTANCE.name_index (one RF_NAME_ENTRY per named object, a computed field with its
 * expression), lower-casing the names in place, rebuilds the sparse list, clears the current
 * cell, makes the tab list anew (sorted by tab sequence) and clears the visible-row range. 1, or 0
 * when memory ran out. */
int rfRebuildNameIndex(RF_INSTANCE* instance);
/* Sorts the first column_object_count + 1 slots of the tab list by tab sequence, null slots last. */
void rfSortTabOrder(RF_INSTANCE* instance);
/* Rebuilds sparse_objects and sparse_count from sparse_text: tab-separated column numbers
 * (their display objects) and object names; entries that find nothing are skipped. */
void rfParseSparseList(RF_INSTANCE* instance);
/* ---- The display texts of items (edit/display_values.cpp), and the evaluator's and the object
 *      model's rows of this folder (eval_rows.cpp, name_index.cpp). */
/* A primary row's item as display text: through the column's code table, or in the default
 * display masks ("" for null). */
void rfDisplayValueOfItem(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column);
void rfFormatItemForDisplay(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column);
/* Fills this folder's rows of the evaluator's upward calls. */
void rfViewEvalRows(RF_EVAL_HOOKS* rows);

/* Fills this folder's rows of the object model's upward calls. */
void rfViewModelRows(RF_MODEL_HOOKS* rows);

/* ---- Drawing entries of graph, OLE and table-blob objects, the preview sheet and the labels. */
/* 1 while the graph or OLE object (one shown the size of the display) is being drawn: the grid
 * then paints nothing else. */
int rfObjectCoversGrid(RF_INSTANCE* grid, RF_GOB* object);
void rfOleControlsDestroy(RF_INSTANCE* grid, RF_GOB* object, int all);
void rfOleBlobSetDisplayName(RF_INSTANCE* grid, RF_GOB* object);
/* The OLE control an OLE object draws for the row in the rectangle (null: none), and the paint of
 * a table blob's item of the row. */
void* rfOleObjectControl(RF_INSTANCE* grid, RF_GOB* object, int32_t row, const RECT* rect);
void rfOleBlobPaint(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int32_t row, RF_GOB* object);
/* The window rectangle of a graph or OLE object shown the size of the display (ole: an OLE
 * object, whose right pane reaches R + client_width). */
void rfSizeToDisplayRect(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int ole, RECT* rect);
/* Repaints a graph object for the row: its kept graphs go, so the next draw builds them anew. */
void rfGraphObjectRefresh(RF_INSTANCE* grid, RF_GOB* object, int32_t row);
void rfDrawPreviewSheet(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
void rfDrawLabelExtras(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int32_t row);
/* ---- The label presentation (styles/labels.cpp): the detail band made n-up, one copy of every
 *      designer object per label cell (bit RF_GOBF_INTERNAL, its cell + 1 in its size cache); the
 *      copies removed again, the designers given back their own visibility; the cells' outlines
 *      (what rfDrawLabelExtras draws). */
void rfLabelStyleSetup(RF_INSTANCE* grid);
void rfLabelStyleRemove(RF_INSTANCE* grid);
/* 1, with the object's own visibility in *own, while the style hides the designer's object behind
 * its copies; else 0. */
int rfLabelOwnVisibility(RF_INSTANCE* grid, const RF_GOB* object, RF_ATTR_VALUE** own);
void rfLabelOutlines(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* The engine's text of a label sheet with more cells than a detail line holds. */
#define RF_IDS_TOO_MANY_LABELS 1001
void rfDrawCellFocusFrame(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* The cells of the edit styles (check boxes, radio buttons, drop-down cells in the rectangle for
 * the row) and a column's value list rebuilt from its values text (grid/view/edit/check_radio.cpp,
 * dropdowns.cpp, value_lists.cpp), the edit control of a column object (edit.h), and the mark of
 * a mouse selection over an object (grid/view/scroll/selection.cpp). The current cell's focus frame
 * (rfDrawCellFocusFrame) is edit/current_cell.cpp's. */
void rfDrawCheckBoxCell(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RECT* rect, int32_t row);
void rfDrawRadioButtonCell(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RECT* rect,
                           int32_t row);
void rfDrawDropDownCell(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, RECT* rect, int32_t row,
                        int themed);
void rfCreateEditControl(RF_INSTANCE* grid, RF_GOB* object);
void rfBuildCodeTable(RF_INSTANCE* grid, int column);

#endif
