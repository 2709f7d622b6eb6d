/* The graph's property pages: the five pages ("Graph", the three axis pages and "Text") that edit
 * one working copy of a graph, handed to a host's own property sheet or run in the platform's
 * modal sheet; the records exchanged with the host and the state every page window keeps. */
#ifndef QW_GRAPH_DIALOGS_DIALOGS_H
#define QW_GRAPH_DIALOGS_DIALOGS_H

#include <windows.h>

#include <stdint.h>

#include <string>

#include "controls/controls.h"
#include "foundation/qwapi.h"
#include "foundation/foundation.h"
#include "graph/graph.h"

/* The host's request for the five pages; it crosses the library boundary, twelve 32-bit fields. */
struct BGR_PAGES_REQUEST {
    void* graph;              /* in: the graph whose settings are edited */
    uint32_t host_context;    /* in: passed unchanged to the help and format-list libraries */
    int32_t start_kind;       /* in: 1 graph page, 2 axis page, 3 text page */
    int32_t start_detail;     /* in: kind 2 the axis number 0 to 2, kind 3 the text element 1 to 9 */
    int32_t page_count;       /* out: 5 */
    int32_t start_page;       /* out: 0 to 4, -1 for an unknown start kind */
    QWPROPSHEETPAGE* pages;   /* out: the five page descriptions */
    void* working_copy;       /* out: the graph copy the pages edit (0 after the release) */
    int32_t applied;          /* out: 1 after any page applied */
    void* page_block;         /* out: the block to release (0 after the release) */
    void(QWAPI* apply_callback)(uint32_t argument); /* in: called after every apply; may be 0 */
    uint32_t callback_argument;                    /* in */
};
static_assert(sizeof(BGR_PAGES_REQUEST) == 48, "pages request");

/* What a page finds through its description: the request, the page number 0 to 4 (for the text
 * page its start item code 4 to 12) and the working copy. */
struct BGR_PAGE_PARAM {
    BGR_PAGES_REQUEST* request;
    int32_t page;
    void* working_copy;
};
static_assert(sizeof(BGR_PAGE_PARAM) == 12, "page parameter");

/* A caption text of a page, made in the graph's storage. */
struct BGR_CAPTION {
    char* text;
};

/* The block the pages live in while a host runs them. */
struct BGR_PAGE_BLOCK {
    void* working_copy;
    QWPROPSHEETPAGE pages[5];
    BGR_CAPTION* captions[5];
    BGR_PAGE_PARAM params[5];
};
static_assert(sizeof(BGR_PAGE_BLOCK) == 284, "page block");

/* The state of one page window, in its user word from WM_INITDIALOG to WM_DESTROY. */
struct BGR_PAGE_STATE {
    BGR_PAGES_REQUEST* request;
    int32_t page;
    void* working_copy;
    WNDPROC preview_proc;
    uint16_t preview_id;
    int32_t pending_message;
    /* the graph page's own fields */
    HFONT page_font;
    HFONT gallery_font;
    QWImageList gallery_images;
    HICON icons[17];
    /* an axis page's own fields: its axis (0 series, 1 category, 2 value), the minimum and maximum
     * texts kept while autoscale empties their edits, whether the copy lets data types change, and
     * the data type the page shows (1 String, 2 Number, 3 DateTime, 4 Date, 5 Time) */
    int32_t axis;
    char saved_minimum[65];
    char saved_maximum[65];
    int32_t allow_type_change;
    int32_t data_type;
    /* the text page's own fields: the current element's display settings with the page's copies of
     * its format and expression (in the working copy's storage), the value type of its
     * expression (-1 not yet known), the element (1 to 9), the font list, the page font's average
     * character width and height, and whether the page is reloading itself */
    BGR_DISPLAY_DEF display;
    char* format_copy;
    char* expression_copy;
    int16_t value_type;
    int32_t element;
    shFont* fonts;
    int32_t char_width;
    int32_t char_height;
    int32_t refreshing;
};

/* The request of the data file prompt, owned by the caller. */
struct BGR_DATAFILE_REQUEST {
    qwstg_context* storage; /* where the prompt allocates */
    qwstg_subpool* pool;
    char file_name[128];    /* in: the initial name (may be empty); out: the chosen path */
    int32_t file_type;      /* out: the 1-based index of the filter chosen */
    int32_t headers;        /* in and out: 1 when the "Header&s" box is on */
};
static_assert(sizeof(BGR_DATAFILE_REQUEST) == 144, "data file request");

/* Pages, templates and string resources. */
enum : int {
    kPageGraph = 0, kPageSeriesAxis = 1, kPageValueAxis = 3, kPageText = 4, kPageCount = 5,
    kTemplateGraphPage = 1500, kTemplateAxisPage = 1700, kTemplateTextPage = 1900,
    kStrFirstCaption = 4000, kStrInvalidEntry = 3606, kStrGraphCaption = 3607,
    kCmdInvalidEntry = 1550,
    kHelpGraphPage = 171, kHelpAxisPage = 174, kHelpTextPage = 312,
};
/* Messages of the property sheet that the pages send to it. */
enum : UINT { kSheetChanged = 1128, kSheetUnchanged = 1133, kSheetEnablePage = 1224, kSheetDisablePage = 1225 };

QW_EXTERN_C_BEGIN
/* Fills the request's out fields with five pages over a new working copy of its graph (test data
 * filled in when the graph has none): 0; -1 null request or a text element outside 1 to 9 (the
 * block is then recorded), -2 null graph, -3 no block, -4 the copy failed, -5 a caption failed. */
long QWAPI BGR_GetPropertyPages(BGR_PAGES_REQUEST* request);
/* Destroys the working copy and the captions and frees the request's page block (which must be
 * there): 0. */
long QWAPI BGR_FreePropertyPages(BGR_PAGES_REQUEST* request);
/* Child enumeration callback: enables (or disables) every window but a static control; 1. */
BOOL QWAPI BGR_EnableChildWindowProc(HWND window, LPARAM enable);
/* The modal sheet over a copy of the host record's graph (at offset 146), opened on the graph page,
 * on the axis page of the axis number at offset 154 (0 to 2), or on the text page with the text
 * element at offset 174 (1 to 9): the sheet's result; -1 the copy failed or a bad axis or element,
 * -11 the pages were not built. Apply copies into the graph; cancel leaves it untouched. */
long QWAPI BGR_Graph3DDlg(HWND parent, const void* host);
long QWAPI BGR_GraphDefDlg(HWND parent, const void* host);
long QWAPI BGR_GraphGalleryDlg(HWND parent, const void* host);
long QWAPI BGR_GraphAXDlg(HWND parent, const void* host);
long QWAPI BGR_GraphTextDlg(HWND parent, const void* host);
/* The text page's sample control: draws the current element's text as the page's settings say,
 * then the control's own procedure; 0 without a page state or working copy. */
LRESULT QWAPI BGR_TextSampleWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The pages' dialog procedures. */
INT_PTR QWAPI QWBGraphDefDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR QWAPI QWBGraphAXDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR QWAPI QWBGraphTextDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
/* The data file prompt's hook: keeps the request and the "Header&s" box in step with each other. */
UINT_PTR QWAPI bgrDataFileHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* The graph page's preview control: draws the working copy, then the control's own procedure. */
LRESULT QWAPI GraphWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

namespace qw::graph {

/* The graph page's gallery entry of a graph type (-1 for none) and back (88 for none). */
long galleryEntryOfType(long type);
long graphTypeOfGalleryEntry(long entry);

/* The text page's start item code of the host's text element 1 to 9, and back (0 outside). */
long startItemOfElement(long element);
long elementOfStartItem(long code);
/* Fills the five page parameters, descriptions and captions: 0, or -1 when a caption was not
 * made (the captions made so far are destroyed again). */
long buildPages(void* working_copy, BGR_PAGES_REQUEST* request, long start_item, BGR_PAGE_PARAM* params,
                QWPROPSHEETPAGE* pages, BGR_CAPTION** captions);
void destroyCaptions(void* graph, BGR_CAPTION** captions);

/* The page state of a page window: made in the graph's storage and kept in the user word, found,
 * freed. */
BGR_PAGE_STATE* pageStateNew(HWND page, const BGR_PAGE_PARAM* param);
BGR_PAGE_STATE* pageState(HWND page);
void pageStateFree(HWND page);
/* The invalid-entry message: posted once (command 1550 with the control id in the high half)
 * until shown; shown as a box owned by the page, then the focus goes to the control. */
void postInvalidEntry(HWND page, BGR_PAGE_STATE* state, int control);
void showInvalidEntry(HWND page, int control);
/* Help for a page through the system library's dialog help. */
void showDialogHelp(const BGR_PAGE_STATE* state, long help_id);
/* The end of a successful validation on apply: the applied flag, the callback, "unchanged". */
void finishApply(HWND page, BGR_PAGE_STATE* state);
/* The data file prompt (title and filter string ids, 0 for none): 0 confirmed, the request
 * filled; -1 cancelled or failed (the request unchanged), -3 no dialog record, -4 no title
 * resource, -5 no filter resource. */
long promptDataFile(HWND owner, BGR_DATAFILE_REQUEST* request, UINT title_id, UINT filter_id);
/* Moves a window to the middle of the screen without repainting. */
void centerWindow(HWND window);
/* A string resource of the engine's module ("" when missing). */
std::string loadText(UINT id);

/* Controls of a page: a control's text; an edit's text as an unsigned whole number (false when it
 * is none); a number shown in an edit; a control enabled or disabled. */
std::string itemText(HWND page, int id);
bool readUnsigned(HWND page, int id, long* out);
void showNumber(HWND page, int id, long value);
void enable(HWND page, int id, bool on);
/* A list whose items carry codes: the list emptied; an item of the string resource's text added
 * with its code; codes given to a list's items by their texts; the item of a code selected (false
 * when none has it); the selected item's code (fallback without a selection); its text. */
void listReset(HWND page, int id);
void listAdd(HWND page, int id, UINT text_id, long code);
/* Gives every item of a filled combo box or list box the code of its text. */
void listTakeCodes(HWND page, int id, long (*code_of)(const char* name));
bool listSelectCode(HWND page, int id, long code);
long listSelectedCode(HWND page, int id, long fallback);
std::string listSelectedText(HWND page, int id);
/* Answers a notification with the result in the dialog's message result. */
INT_PTR notifyAnswer(HWND page, LRESULT result);

/* Where the text page's sample writes its text, for an alignment (0 left, 1 centre, 2 right), a
 * rotation (0, 450, 900, 3150, 2700), the font's height h and the sample's size: the start point
 * and the text alignment flags. */
struct SampleOrigin {
    long x = 0;
    long y = 0;
    UINT align = TA_LEFT;
};
SampleOrigin sampleOrigin(long alignment, long rotation, long h, long width, long height);
/* The text page's sample drawn width by height into the context: the current element's text from
 * the expression anchor with the page's font, colours, alignment and rotation on its background
 * (light grey for a transparent one). 0; -1 when the anchor gives no text (nothing drawn). */
long textSampleDraw(HWND page, HDC dc, long width, long height, BGR_PAGE_STATE* state);

/* The line-style lists: item data 0 no line (when offered), 1 to 5 the line styles 0 to 4 (solid,
 * dash, dot, dash-dot, dash-dot-dot), named by string resources 1705 and 1700 to 1704. The list is
 * filled (the no-line item first when asked) and the item of the data selected: the selection's
 * index, -1 when no item has the data. */
long initLineList(HWND list, long selected_data, bool with_none);
/* Draws one item of a line-style list (WM_DRAWITEM): a sample of its line, or its name for the
 * no-line item. */
void drawLineList(const DRAWITEMSTRUCT* item);
/* A line style's item data (0 to 4 to 1 to 5, anything else 0) and back (1 to 5 to 0 to 4, anything
 * else 5, no line). A style's width bits are not part of its item. */
long lineItemOfStyle(long style);
long lineStyleOfItem(long item);

} // namespace qw::graph

#endif
