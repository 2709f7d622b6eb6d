/* The grid presentation style over the column regions: grid lines, the column-edge and heading
 * hit test, the cell under a point, the column drags, scroll snapping and the columns under a
 * selection rectangle. Reached through grid/view/view.h. */
#ifndef QW_GRID_VIEW_STYLES_GRID_STYLE_H
#define QW_GRID_VIEW_STYLES_GRID_STYLE_H

#include <windows.h>
#include <stdint.h>

#include "grid/model/model.h"

struct RF_PAINT_CONTEXT;

/* A strip column's x and width in device units (evaluated when dynamic). */
int32_t rfGridObjectX(RF_INSTANCE* grid, RF_GOB* object);
int32_t rfGridObjectWidth(RF_INSTANCE* grid, RF_GOB* object);
/* 1 when grid lines (and column drags) are in force: grid.lines 0 always, 1 never, 2 on the screen
 * only, 3 in print preview and printing only; 0 without a region list. */
int rfGridLinesShown(RF_INSTANCE* grid);
/* How far a horizontal line piece starts left of a column: 1 in preview, 5 printing, else 2. */
int rfGridLineInset(RF_INSTANCE* grid);
/* The mouse-over hit test of the heading area: the resize cursor over a column edge (the hot
 * region set), 0 otherwise (a heading hit with moving allowed makes it hot and anchored). */
HCURSOR rfGridHitColumnEdge(RF_INSTANCE* grid, int x, int y);
/* The strip column under a point of a row's cells, or null. */
RF_GOB* rfGridColumnAtPoint(RF_INSTANCE* grid, int32_t row, int x, int y);
/* The insertion index of a move at window x (testing 0 also stores the pane). */
int16_t rfGridInsertIndex(RF_INSTANCE* grid, int x, int testing);
/* The window x of the right edge in front of insertion index (0 for index < 1). */
int16_t rfGridEdgeX(RF_INSTANCE* grid, int index);
/* The drag feedback at window x (erase_only: the drawn line is only erased). */
void rfGridDragFeedback(RF_INSTANCE* grid, int x, int erase_only);
/* Applies a finished column move or resize. */
void rfGridDragEnd(RF_INSTANCE* grid);
/* Adds delta (device units) to the x of every object of the regions first to end - 1. */
void rfRegionShiftObjects(RF_INSTANCE* grid, int32_t delta, int first, int end);
/* The horizontal scroll delta of an action (0 line left, 1 line right, 2 page left, 3 page right,
 * 6 home, 7 end) snapped to column edges; the fallback when snapping would jump too far. */
int32_t rfGridScrollSnap(RF_INSTANCE* grid, int action, int right_pane, int32_t fallback);
/* Appends to *list (made on first use) every strip column whose cell meets the rectangle (layout
 * coordinates) in a row of first..last. */
void rfGridColumnsInRect(RF_INSTANCE* grid, const RECT* rect, shlist** list, int32_t first, int32_t last);
/* Draws the grid lines after the rows' objects. */
void rfGridPaintLines(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* Lays out the grid-style (or crosstab) child of a report object for eval_row
 * (styles/nested_columns.cpp): its x in the grid (device units, never left of start_x, moved to
 * the next page when its first column does not fit on paper), its strips on the top grid's page
 * width, its content_width with the room of the report's border, and every composite grid it is
 * nested in at least as wide. The child's x, or 0 without a child. */
int32_t rfNestedGridColumnsLayout(RF_INSTANCE* grid, RF_GOB* report, int32_t start_x);

#endif
