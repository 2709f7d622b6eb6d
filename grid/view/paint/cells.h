/* What the drawing of the data cells (column objects, computed fields, buttons) shares inside this
 * folder: the eval_row guard, the selected-row highlight test, the one-and-a-half-line rule, the
 * picture of a cell whose value names a file, and the output of a cell's text by the text's kind
 * (rotated, multi-line, renderer, themed). Relies on the paint half of this folder. */
#ifndef QW_GRID_VIEW_PAINT_CELLS_H
#define QW_GRID_VIEW_PAINT_CELLS_H

#include "grid/view/paint/draw_service.h"
#include "grid/view/view.h"

/* view_flags: objects show their names instead of data. view_flags2: query mode sorts. */
#define RF_VIEW_NAMES_MODE 0x00000020u
#define RF_VIEW2_QUERY_SORT 0x40000000u
/* style_flags: the grid is the drop-down child grid of a column. */
#define RF_STYLE_DROPDOWN_CHILD 0x00000010u
/* A column object's tab sequence that is no tab stop. */
#define RF_TAB_NONE 0x7ffe
/* The justify flag that shWinDrawText honours (the fourth alignment). */
#define RF_DT_JUSTIFY 0x1000u

namespace qw::grid::view {

/* Keeps eval_row for the life of the scope and puts it back on every way out; when a grid error
 * unwinds past a grid that is gone, nothing is written. */
class EvalRowScope {
public:
    explicit EvalRowScope(RF_INSTANCE* grid) : grid_(grid), saved_(grid->eval_row) {}
    ~EvalRowScope()
    {
        if (rfIsInstance(grid_))
            grid_->eval_row = saved_;
    }
    EvalRowScope(const EvalRowScope&) = delete;
    EvalRowScope& operator=(const EvalRowScope&) = delete;
    int32_t saved() const { return saved_; }

private:
    RF_INSTANCE* grid_;
    int32_t saved_;
};

/* The themed draw service of the grid's renderer while themed drawing may be used (not printing). */
CRFCTRL_DrawService* cellDrawService(RF_INSTANCE* grid);
/* Whether the primary row is selected (its line record's selected bit). */
bool rowSelected(RF_INSTANCE* grid, int32_t row);
/* The highlight of a selected row on the screen: the object is in the detail band, the row is
 * selected, the grid neither prints nor previews; with single_line_only also rows_per_detail 1. */
bool cellHighlighted(RF_INSTANCE* grid, RF_GOB* object, int32_t row, bool single_line_only);
/* Word breaking becomes one line when the rectangle is lower than one and a half lines of the
 * font (integer halving), vertically centred while printing. */
UINT oneLineRule(RF_INSTANCE* grid, const RECT& rect, int line_height, UINT flags);
/* The escapement of the object's font for eval_row (0 without a font or escapement attribute),
 * and whether the font has an escapement attribute at all. */
int16_t fontEscapement(RF_INSTANCE* grid, RF_GOB* object);
bool hasEscapementAttr(const RF_GOB* object);

/* How a cell's text goes out (the last step of column and computed-field drawing). */
struct CellText {
    const char* text;
    RECT rect;
    UINT flags;
    int16_t escapement;
    bool multi_line;       /* height.autosize or justified, not in names mode */
    bool right_to_left;
    bool themed;           /* a themed edit field: its text through the draw service */
    int themed_state;
    bool tabs_as_blanks;   /* the multi-line copy's tabs become four blanks */
};
void drawCellText(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, RF_FONT_ENTRY* font,
                  const CellText& cell);
/* The rectangle filled with the context's background colour (PatBlt PATCOPY). */
void fillWithBackground(RF_PAINT_CONTEXT* context, const RECT& rect);
/* The renderer's draw-text operation (DrawTextA without a renderer). */
void rendererDrawText(RF_INSTANCE* grid, HDC dc, const char* text, RECT* rect, UINT flags);
/* The picture named by a cell's text at the rectangle: the animation entry of (object, row key)
 * when there is one, else a new image of the rectangle's size; printed, or drawn and advanced one
 * frame when it animates. A still picture is freed after drawing; an entry whose animation stopped
 * releases its picture. */
void drawCellPicture(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, int32_t row_key, const RECT& rect,
                     const char* file);

} // namespace qw::grid::view

#endif
