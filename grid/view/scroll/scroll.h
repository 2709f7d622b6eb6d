/* Scrolling, split panes, keyboard navigation, the mouse cursor, rows under a point, page records
 * and the mouse range selection of a grid window. Reached through grid/view/view.h, which
 * includes this header. Relies on the layout half (paint.h) and the rows (grid/data). */
#ifndef QW_GRID_VIEW_SCROLL_SCROLL_H
#define QW_GRID_VIEW_SCROLL_SCROLL_H

#include <windows.h>
#include <stdint.h>

#include "foundation/foundation.h"
#include "grid/view/scroll/page_records.h"

struct RF_INSTANCE;
struct RF_GOB;
struct RF_BAND;
struct RF_PAGE;
struct RF_PAINT_CONTEXT;

/* view_flags, view_flags2 and view_flags3 bits of scrolling. */
#define RF_VIEW_FOCUS_RIGHT_PANE 0x00010000u
#define RF_VIEW_MOUSE_CAPTURE 0x02000000u
#define RF_VIEW2_VTHUMB_DRAG 0x00000002u
#define RF_VIEW2_HRANGE_SET 0x08000000u
#define RF_VIEW2_VBAR_SHOWN 0x80000000u
#define RF_VIEW3_NAVIGATING 0x00080000u
#define RF_VIEW3_UPDATING_BARS 0x00800000u
/* style_flags bits of scrolling (besides WS_HSCROLL and WS_VSCROLL). */
#define RF_WSF_SPLIT_SCROLLING 0x00000001u
#define RF_WSF_LIVE_THUMB 0x00000002u
#define RF_WSF_HOME_END_ROWS 0x00000004u
#define RF_WSF_NO_SCROLLING 0x00000040u
#define RF_WSF_NO_HSCROLL_TO_CELL 0x00000200u
#define RF_WSF_RIGHT_TO_LEFT 0x00000800u
/* The scroll code that scrolls to a given position (device units), besides WM_HSCROLL's codes. */
#define RF_SCROLL_TO_POSITION 1000

/* ---- The scroll-bar value mapping: every bar runs 0 to 10000 (RF_SCROLL_RANGE). The thumb size
 *      of a page over a maximum position, the thumb of a position, and the position a dragged
 *      thumb asks for (before truncation). A maximum of 0 gives a thumb of 0 and no division. */
#define RF_SCROLL_RANGE 10000
int rfScrollThumbSize(int32_t page, int32_t max);
int rfScrollThumbPos(int32_t position, int32_t max, int thumb_size);
double rfScrollThumbTarget(int thumb, int32_t max, int thumb_size);
/* The split bar's width: 5/4 of SM_CXFRAME. */
int rfSplitBarWidth();

/* ---- Scroll bars and scrolling. */
/* Recomputes ranges, positions and the page, lays out again when the client size changed and
 * places the child bars; nothing for a store, with style 0x40 or while it runs. */
void rfUpdateScrollBars(RF_INSTANCE* grid);
/* The horizontal ranges of both panes for a content width (device units); 1 when the client
 * height or the page changed. */
int rfSetHScrollRange(RF_INSTANCE* grid, int32_t content_width);
/* Sets a bar's range when it changed and shows it only when min differs from max. */
void rfSetBarRange(HWND bar, int kind, int min, int max, BOOL redraw);
/* The vertical position in grid units (vscroll_y, or vscroll_y2 in pixel mode). */
int32_t rfVScrollPosition(RF_INSTANCE* grid);
/* WM_HSCROLL and WM_VSCROLL: the bar window (0 for the window's own bar), the position of a
 * thumb code or of RF_SCROLL_TO_POSITION, and the code in the low word of wparam. 0. */
LRESULT rfOnHScroll(RF_INSTANCE* grid, LPARAM bar, int position, WPARAM wparam);
LRESULT rfOnVScroll(RF_INSTANCE* grid, LPARAM bar, int position, WPARAM wparam);
/* Moves the window contents by dx and dy (pane 1 left, 2 right) after the positions changed,
 * invalidating what must be drawn again; first and last are the rows visible before. */
void rfScrollWindowArea(RF_INSTANCE* grid, int32_t x, int32_t y, int dx, int dy, int pane, int32_t first,
                        int32_t last);
/* ScrollDC of one band's area, the fixed layers' objects cut out of the clip. */
void rfScrollBandArea(RF_INSTANCE* grid, HDC dc, RF_BAND* band, int dx, int dy, int pane);

/* ---- The split bar. */
int rfPointOnSplitBar(RF_INSTANCE* grid, int x, int y);
/* The XOR tracker of a split-bar drag: the previous one erased, a new one at x unless erase_only. */
void rfDrawSplitTracker(RF_INSTANCE* grid, int x, int erase_only);
/* Splits the grid at window x (below 1 or beyond the client width: no split). */
void rfSetSplit(RF_INSTANCE* grid, int x);
void rfDrawSplitBar(RF_INSTANCE* grid, HDC dc);

/* ---- Keyboard navigation and the scroll commands. */
/* Navigation actions 1 to 18 (prior/next row, prior/next column, first column, first cell, last
 * column, last cell, prior/next page, go to row, go to column, and 13 to 18: the current cell
 * scrolled into view only). 0 when the move was made or nothing had to be done, 1 when it failed. */
enum RF_NAVIGATION {
    RF_NAV_PRIOR_ROW = 1,
    RF_NAV_NEXT_ROW = 2,
    RF_NAV_PRIOR_COLUMN = 3,
    RF_NAV_NEXT_COLUMN = 4,
    RF_NAV_FIRST_COLUMN = 5,
    RF_NAV_FIRST_CELL = 6,
    RF_NAV_LAST_COLUMN = 7,
    RF_NAV_LAST_CELL = 8,
    RF_NAV_PRIOR_PAGE = 9,
    RF_NAV_NEXT_PAGE = 10,
    RF_NAV_GO_TO_ROW = 11,
    RF_NAV_GO_TO_COLUMN = 12
};
int rfNavigate(RF_INSTANCE* grid, int action, long argument = 0);
/* A navigation key: 0 when it was used, 1 when it was not (the host may move the focus). */
int rfOnNavigationKey(RF_INSTANCE* grid, WPARAM key, LPARAM key_data, int shift, int control, int alt);
/* The grid messages of the scroll family (1315 to 1327, 1348): the first visible row counted
 * from 1 afterwards, 0 when there is none. A nested child's host grid is scrolled. */
long rfScrollCommand(RF_INSTANCE* grid, UINT message, WPARAM parameter);

/* ---- The cursor, rows under a point and page records. */
/* WM_SETCURSOR: the cursor of the drag under way, else of what lies under the point (object
 * handles, the row border, the split bar); the result of SetCursor. */
HCURSOR rfSetGridCursor(RF_INSTANCE* grid, int x, int y);
/* The row under a window y (0-based), -1 without rows. */
int32_t rfRowAtY(RF_INSTANCE* grid, int x, int y);
/* The page record that holds the row (0-based); null without a page table or when none does. */
RF_PAGE* rfPrintPageOfRow(RF_INSTANCE* grid, int32_t row);
/* The physical page being printed or shown in print preview (from 1), counted from the report's
 * start when absolute, else from the last restart of the count (RESETPAGECOUNT); newspaper
 * columns count one page each. 0 outside printing and preview, or without a page table. */
int32_t rfCurrentPrintPage(RF_INSTANCE* grid, int absolute);
/* The print pages up to the end of the page record that holds the row (0-based), counted from the
 * last restart; for a row of -1 the pages of the report; 1 when no record holds the row, 0 without
 * a page table. */
int32_t rfPrintPageCount(RF_INSTANCE* grid, int32_t row);
/* The report's width, the width of one page and the pages across (each output optional). */
void rfHorzPageMetrics(RF_INSTANCE* grid, int32_t* total, int32_t* page_width, int16_t* pages);
/* The horizontal page shown in print preview or printed now (from 1) and the pages across in
 * *count (optional), measured on the parent report for a nested child; both 1 outside preview
 * and the printer's layout. */
int32_t rfCurrentPageAcross(RF_INSTANCE* grid, int32_t* count);
/* content_width from the visible objects (not sizetodisplay, not the crosstab object). */
void rfComputeReportWidth(RF_INSTANCE* grid);
/* n-up detail lines: a display line's tab column to its data row and column number, and back
 * (1 when found or without n-up). A column index of 65535 means none. */
void rfGridCellToRow(RF_INSTANCE* grid, int32_t display_row, int tab_index, int32_t* row, int* column);
int rfRowToGridCell(RF_INSTANCE* grid, int32_t row, int column, int32_t* line_row, int* tab_index);

/* ---- The mouse range selection (selected, selected.data). */
struct RF_SELECTION_RANGE {
    int32_t anchor_x;   /* document x of the button-down point */
    int32_t anchor_y;   /* detail-area y */
    int32_t end_x;
    int32_t end_y;
    int32_t first_row;  /* 0-based row at the anchor */
    int32_t last_row;   /* 0-based row at the end point */
    shlist* objects;    /* column and computed-field objects, or null */
    int16_t right_pane;
};
int rfSelectionBegin(RF_INSTANCE* grid, int x, int y);
void rfSelectionExtend(RF_INSTANCE* grid, int x, int y);
void rfSelectionEnd(RF_INSTANCE* grid);
void rfSelectionClear(RF_INSTANCE* grid);
void rfSelectionNormalize(RF_INSTANCE* grid);
/* The highlight of a selected cell (the row in eval_row): white text on black. */
void rfSelectionHighlight(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RECT* rect);
/* Modify selected: 1, or 0 on a malformed text (the selection stays). Null or "" removes it. */
int rfSetSelection(RF_INSTANCE* grid, const char* text);
/* Describe selected and selected.data, new in the grid's storage (null when memory ran out). */
char* rfDescribeSelection(RF_INSTANCE* grid);
char* rfDescribeSelectedData(RF_INSTANCE* grid);

QW_EXTERN_C_BEGIN
/* The order of two selected objects by their x for eval_row: -1, 0 or 1. */
int QWAPI rfSelectNormalizeComp(RF_INSTANCE* grid, void* a, void* b);
QW_EXTERN_C_END

/* ---- What scrolling calls of its neighbours (print/ and edit/). */
/* Print-preview paging (grid/view/print): the preview's vertical range (1 when the bar was shown
 * or hidden), its WM_VSCROLL, its navigation (the result of rfNavigate) and the margin cursor. */
int rfSetVScrollRangePreview(RF_INSTANCE* grid);
LRESULT rfPreviewVScroll(RF_INSTANCE* grid, int position, int code);
int rfPreviewNavigate(RF_INSTANCE* grid, int action, long argument);
HCURSOR rfPreviewMarginCursor(RF_INSTANCE* grid, int x, int y);
/* The user-driven move of the current cell (grid/view/edit): row 0-based, column an index into
 * tab_columns. */
void rfUserMoveCell(RF_INSTANCE* grid, int32_t row, int column, int select_mode);

#endif
