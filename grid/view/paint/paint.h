/* The layout half of the presentation: units and coordinates, the GDI caches, borders and lines,
 * object geometry, sliding objects, the row and page layout and the band areas. Reached through
 * grid/view/view.h, which includes this header. Relies on the object model's records
 * (grid/model/model.h) and the rows' line records. */
#ifndef QW_GRID_VIEW_PAINT_PAINT_H
#define QW_GRID_VIEW_PAINT_PAINT_H

#include <windows.h>

#include "grid/data/data.h"
#include "grid/model/model.h"

/* view_flags bits the layout reads and writes. */
#define RF_VIEW_LAYOUT_OWED 0x00000200u
#define RF_VIEW_LAYOUT_DEFERRED 0x00000800u
#define RF_VIEW_NO_FOCUS_RECT 0x00000010u
#define RF_VIEW_PLACING_LAST_ROW 0x00800000u
#define RF_VIEW_DEVICE_SCALING 0x04000000u
/* view_flags2 bits of the layout (besides the compiler's in records.h). */
#define RF_VIEW2_ROW_TOO_TALL 0x00001000u
#define RF_VIEW2_COMPOSITE_LAID_OUT 0x00002000u
#define RF_VIEW2_OWN_HEIGHTS 0x00800000u
/* view_flags3 bits of the layout (RF_VIEW3_MEASURING is the model's: the evaluator reads it). */
#define RF_VIEW3_TABS_AS_BLANKS 0x00020000u

/* The placement of a nested child (or a composite grid) in its parent, kept in nest_placement. */
struct RF_NEST_PLACEMENT {
    int32_t x_offset;          /* x of the child in its parent, device units */
    int32_t header_height;     /* the child's header height */
    int32_t report_offset;     /* offset of the report object in the parent's row */
    int32_t parent_y;          /* the parent's current absolute y */
    int32_t parent_page_y;     /* the parent's y within its page */
    RF_INSTANCE* composite;    /* the owning composite instance */
    RF_INSTANCE* parent;
    int32_t detail_top;        /* top of the child's detail band */
    int32_t extent;            /* the child's resulting height */
    RF_GOB* report;            /* the report object in the parent */
    shlist* children;          /* nested children of a composite */
    HDC measure_dc;            /* the device context to measure with (flag 0x800) */
    uint16_t flags;            /* RF_NESTPL_* */
    uint16_t spare;
    RECT placement_rect;       /* where the parent last painted the child */
    /* the child on its parent's pages (device units of the layout): the page height, 0 while
     * the parent is not laid out on pages; the y within its page where the child's detail rows
     * begin at the child's y 0; how far the child moved down to begin on the next page */
    int32_t page_height;
    int32_t page_phase;
    int32_t first_page_y;
    /* a grid as a parent, while its layout measures a row (RF_NESTPL_LAYING_OUT): the row's y,
     * its y within its page and the page height (0 without pages) */
    int32_t layout_y;
    int32_t layout_page_y;
    int32_t layout_page_height;
    /* the child on pages: the room its enclosing nested grids keep above its rows at the top of
     * a further page (their headers shown again there) and below them (their footers); how far
     * a report with newpage moved down to the next page's top */
    int32_t enclosing_headers;
    int32_t enclosing_footers;
    int32_t newpage_move;
    /* a composite as an owner: RF_NESTPL_OWNER_PADDED while the report laid out last was padded
     * to its page's bottom */
    uint32_t owner_flags;
    int32_t parent_row; /* the parent's row the child was last placed for */
    /* newspaper columns of a nested grid further out (a composite printing in columns of its
     * own) that the child's rows go on in: the grid whose columns they are, the column the
     * report lies in (from 1; 0: none), their count, and the y within the page where a column's
     * rows begin on the report's page (layout units) */
    RF_INSTANCE* snake_owner;
    int32_t snake_column;
    int32_t snake_columns;
    int32_t snake_top;
    /* a grid as a parent, while its layout measures a row: the columns its rows go on in, the
     * row's column, the count and the page y where the columns' rows begin on the row's page */
    RF_INSTANCE* layout_column_owner;
    int32_t layout_column;
    int32_t layout_columns;
    int32_t layout_column_top;
    /* the child in those columns after its layout: the column its rows ended in (0: not in
     * such columns), the y within that page where they ended (with its footer) and how many
     * pages below the parent's page of the row that is */
    int32_t end_column;
    int32_t end_page_y;
    int32_t end_pages;
};
#define RF_NESTPL_OWNER_PADDED 0x00010000u
#define RF_NESTPL_LAYING_OUT 0x0100u
/* What the presentation keeps in a row's child record (rfNestLayoutWords of grid/data): which
 * words are set, the x the column layout gave the child, the y within its page where the report
 * begins, the page height of the parent's last layout (0: not on pages) and how far a report
 * with newpage moved down to begin at a page's top. */
#define RF_NESTW_FLAGS 0
#define RF_NESTW_X 1
#define RF_NESTW_PAGE_Y 2
#define RF_NESTW_PAGE_HEIGHT 3
#define RF_NESTW_NEWPAGE_MOVE 4
/* the parent's newspaper columns at the row (rfNestPlaceChild), and where the child's rows
 * ended in them (rfNestLayoutReport): see the placement's snake and end fields */
#define RF_NESTW_COLUMN 5
#define RF_NESTW_COLUMNS 6
#define RF_NESTW_COLUMN_TOP 7
#define RF_NESTW_END_COLUMN 8
#define RF_NESTW_END_PAGE_Y 9
#define RF_NESTW_END_PAGES 10
#define RF_NESTW_HAS_X 0x1
#define RF_NESTW_HAS_PAGE 0x2
#define RF_NESTW_PADDED 0x4 /* the child was padded to its page's bottom */
#define RF_NESTPL_HAS_DC 0x0800u
#define RF_NESTPL_NO_AUTOSIZE 0x1000u
#define RF_NESTPL_MEASURING_ROW 0x4000u
#define RF_NESTPL_PARENT_PREVIEW 0x8000u

/* ---- Units and coordinates. Distances in the grid's units (units 0 scaled, 1 pixels, 2
 *      thousandths of an inch, 3 thousandths of a centimetre) to device pixels and back, with the
 *      zoom and, in print preview, the print zoom. Never fail. */
int32_t rfUnitsToDeviceX(RF_INSTANCE* grid, int32_t value);
int32_t rfUnitsToDeviceY(RF_INSTANCE* grid, int32_t value);
int32_t rfUnitsToGridX(RF_INSTANCE* grid, int32_t value);
int32_t rfUnitsToGridY(RF_INSTANCE* grid, int32_t value);
/* A laid-out x (device units from the grid's left edge) as a window x, in the right pane of a split
 * grid when right_pane; clamped to -32767..32767 when clamp. */
int32_t rfObjXToWindow(RF_INSTANCE* grid, int right_pane, int32_t x, int clamp);
/* A y relative to the band as a window y (scrolled with a scrolling band); clamped likewise. */
int32_t rfObjYToWindow(RF_INSTANCE* grid, const RF_BAND* band, int32_t y, int clamp);
/* A stored colour (whose high bits may name a system colour) as a Windows RGB value. */
COLORREF rfResolveColor(uint32_t colour);
/* The height of one text line of the font selected in the device context. */
int32_t rfTextLineHeight(RF_INSTANCE* grid, HDC dc);

/* ---- The paint context: what a paint pass hands every drawing routine. The cache routines keep
 *      the GDI state it has selected; bk_color, text_color and transparent are -1 while unknown. */
struct RF_FONT_ENTRY;
struct RF_BRUSH_ENTRY;
struct RF_PEN_ENTRY;
struct RF_PAINT_CONTEXT {
    uint32_t bk_color;            /* stored colour form */
    RF_PEN_ENTRY* current_pen;
    RF_BAND* band;
    uint32_t text_color;          /* stored colour form */
    HRGN clip_region;             /* the band's clip; an object that changes the clip restores it */
    HDC hdc;
    int32_t row_offset;           /* y of the row inside the band */
    HRGN update_region;
    int16_t transparent;
    int16_t caller_dc;            /* the paint pass draws into a device context of its caller */
    int32_t pane;                 /* non-zero: the right pane of a split grid */
    HDC ref_hdc;                  /* measuring reference of metafile output */
    RF_FONT_ENTRY* current_font;
    RF_BRUSH_ENTRY* current_brush;
    PAINTSTRUCT* paint_struct;
    RECT paint_rect;
    char* scratch;                /* text buffer of text_limit bytes */
    HDC printer_hdc;              /* print preview: the printer of print setup, made on demand */
};
/* A context with nothing selected yet on the device context. */
void rfPaintContextInit(RF_PAINT_CONTEXT* context, HDC dc);
/* Releases what the context opened on demand (the printer of print setup). */
void rfPaintContextEnd(RF_PAINT_CONTEXT* context);

/* ---- GDI caches: fonts, brushes and pens per grid, shared by reference count. */
struct RF_FONT_ENTRY {
    RF_FONT_ENTRY* next;
    int32_t refs;
    HFONT screen_font;
    HFONT printer_font;
    HFONT measure_font;
    LOGFONTA logfont;             /* the key, compared over all its bytes */
    int16_t line_height;
    int32_t char_extra;
};
struct RF_BRUSH_ENTRY {
    RF_BRUSH_ENTRY* next;
    int32_t refs;
    COLORREF color;
    int16_t hatch;
    HBRUSH brush;                 /* null for the stock null brush */
};
struct RF_PEN_ENTRY {
    RF_PEN_ENTRY* next;
    int32_t refs;
    int16_t style;
    int16_t width;                /* device pixels */
    COLORREF color;
    HPEN pen;
};
/* Selects the block's font into the context's device context (and the reference one of metafile
 * output), made and cached when needed; with measure the font is made as the measuring font and
 * the font selected before is put back (current_font stays). The entry, or null without a block. */
RF_FONT_ENTRY* rfGetControlFont(RF_INSTANCE* grid, RF_FONT_ATTRS* font, RF_PAINT_CONTEXT* context, int measure);
/* The screen font of a LOGFONT from the grid's font cache: the entry equal to it in all its bytes,
 * else one appended; its reference raised and its screen font made when it has none. The font
 * stays the cache's (selected out after drawing, never deleted); null when none can be made. */
HFONT rfCachedScreenFont(RF_INSTANCE* grid, const LOGFONTA* font);
void rfSelectBrush(RF_INSTANCE* grid, RF_BRUSH* brush, RF_PAINT_CONTEXT* context);
void rfSelectPen(RF_INSTANCE* grid, RF_PEN* pen, RF_PAINT_CONTEXT* context);
void rfSetBackground(RF_INSTANCE* grid, RF_BACKGROUND* background, RF_PAINT_CONTEXT* context);
void rfSetTextColor(RF_INSTANCE* grid, uint32_t colour, RF_PAINT_CONTEXT* context);
void rfSetMapModeText(RF_INSTANCE* grid, HDC dc);
/* Deletes the GDI objects of the caches (the entries stay); keep_screen keeps the screen and
 * measuring fonts. */
void rfFreeBrushCache(RF_INSTANCE* grid, int keep_screen);
/* Releases the loaded pictures and marks every object's device values stale, band by band. */
void rfFreePictureCache(RF_INSTANCE* grid);
void rfResetObjectDeviceValues(RF_INSTANCE* grid, RF_GOB* first);
/* Whether a zoomed font was realised larger than asked (no scalable face): then it is made again
 * with the face "Arial". requested and realised are point sizes. */
int rfZoomedFontFallsBack(int requested_points, int realised_points);
/* Deletes the GDI objects and frees the entries of the three caches (the grid goes away). */
void rfFreeGdiCaches(RF_INSTANCE* grid);

/* ---- Borders, lines and focus rectangles. Border styles 1 shadow box, 2 box, 3 resize frame,
 *      4 underline, 5 lowered, 6 raised, 7 raised with the highlight outside, 8 groove; other
 *      values draw nothing and take no room. */
/* The device scales (device over screen resolution under device scaling, else 1), the zoom factor
 * (zoom and, in print preview, print zoom) and S(v, f): v * f truncated, but 1 when not above 1. */
double rfDeviceScaleX(RF_INSTANCE* grid);
double rfDeviceScaleY(RF_INSTANCE* grid);
double rfDeviceScaleMin(RF_INSTANCE* grid);
double rfZoomFactor(RF_INSTANCE* grid);
int rfScaleAtLeastOne(int value, double factor);
/* The style's insets (left, top, right, bottom); the point, when given, is scaled the same way. */
void rfBorderInsets(RF_INSTANCE* grid, int style, int insets[4], POINT* point);
/* The rectangle grown by the style's insets, each coordinate clamped to -32768..32767. */
void rfRectWithBorder(RF_INSTANCE* grid, int style, const RECT* rect, RECT* out);
/* Draws the border round the rectangle (right and bottom exclusive), leaving out the exclusion
 * rectangle (a group box's caption) when given. */
void rfDrawBorder(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RECT* rect, int style,
                  const RECT* except);
/* Colour rings of ring width w between the outer and inner rectangles: top and left from a to b,
 * bottom and right from d to c, outermost first. */
void rfDrawBevel(HDC dc, int w, const RECT* outer, const RECT* inner, const RECT* except, COLORREF a, COLORREF b,
                 COLORREF c, COLORREF d);
void rfDrawFrameRing(HDC dc, const RECT* outer, const RECT* inner, const RECT* except, COLORREF colour);
void rfDrawResizeFrame(HDC dc, int w, const RECT* outer, const RECT* inner, const RECT* except);
/* Rectangle() with the selected pen and brush, leaving out the overlap with the exclusion rectangle. */
void rfRectangleExcept(HDC dc, const RECT* except, LONG left, LONG top, LONG right, LONG bottom);
/* Selects a null pen and a solid brush of the colour; rfRestoreGdi selects the old ones back and
 * deletes the two made. */
void rfSelectFillBrush(HDC dc, COLORREF colour, HGDIOBJ* old_pen, HGDIOBJ* old_brush);
void rfRestoreGdi(HDC dc, HGDIOBJ old_pen, HGDIOBJ old_brush);
/* A line of every other pixel on the screen, solid under device scaling. */
void rfDrawDottedLine(RF_INSTANCE* grid, HDC dc, int x1, int y1, int x2, int y2);
/* The record of the printer's pattern-rectangle escape (a black rule: style and pattern 0). */
struct RF_PATTERN_RECT {
    LONG x, y, width, height;
    WORD style, pattern;
};
static_assert(sizeof(RF_PATTERN_RECT) == 20, "the pattern-rectangle escape takes a 20-byte record");
/* A rule: through the printer's pattern-rectangle escape when asked (a zero extent across a
 * non-zero one becomes 1), else a 1-pixel pen of the colour. The escape's or the pen deletion's
 * result. */
int rfDrawRule(RF_INSTANCE* grid, HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int printer_escape);
/* A focus rectangle on the screen only (not in print preview, under device scaling, with view_flags
 * 0x10 or into a metafile); the DC's state is put back. */
void rfDrawFocusRect(RF_INSTANCE* grid, HDC dc, const RECT* rect);

/* ---- Object geometry and text measuring. Positions and sizes in device units for a row (set in
 *      eval_row while they are read); attributes are read by one rule: the cached value of a
 *      constant, else evaluated for eval_row. */
/* The per-object cache of measured and slid values (RF_GOB.size_cache). */
struct RF_OBJECT_CACHE {
    uint16_t flags;           /* RF_OCACHE_* */
    uint16_t slide_group;     /* copy number of a label's duplicated objects; 0 otherwise */
    uint16_t busy;            /* positions being computed (no computation re-enters itself) */
    uint16_t spare;
    int32_t content_width;
    int32_t autosize_height;
    shlist* slide_left_list;
    shlist* slide_up_list;
    int32_t slid_x;
    int32_t slid_y;
    int32_t stack_top;
    void* table_cell;         /* the table renderers' cell of the object (RF_TABLE_CELL), or null */
    /* A designer's object of the label style while its copies show it: the hidden record the
     * setup gave it (null when it has none) and its own visibility, given back by the removal. */
    RF_ATTR_VALUE* label_hidden;
    RF_ATTR_VALUE* label_own_visible;
};
#define RF_OCACHE_ON 0x8000u
#define RF_OCACHE_SLID_X 0x4000u
#define RF_OCACHE_SLID_Y 0x2000u
#define RF_OCACHE_STACK_TOP 0x1000u
#define RF_OCACHE_WIDTH 0x0800u
#define RF_OCACHE_HEIGHT 0x0400u
/* An attribute for eval_row (0 when absent), and its design value converted without evaluation. */
int32_t rfAttrForRow(RF_INSTANCE* grid, RF_ATTR_VALUE* attribute);
int32_t rfAttrDesign(RF_INSTANCE* grid, RF_ATTR_VALUE* attribute);
/* Whether the object is visible for eval_row (an absent visible attribute counts as visible). */
int rfObjectVisible(RF_INSTANCE* grid, RF_GOB* object);
/* Whether the kind has a position and size (every kind but the crosstab and unknown kinds). */
int rfHasGeometry(const RF_GOB* object);
int32_t rfObjectX(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row);
int32_t rfObjectY(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row);
int32_t rfObjectBaseY(RF_INSTANCE* grid, RF_GOB* object);
int32_t rfObjectHeight(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row, int autosize);
int32_t rfObjectContentWidth(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row, int nested);
int32_t rfObjectDesignX(RF_INSTANCE* grid, RF_GOB* object);
int32_t rfObjectDesignWidth(RF_INSTANCE* grid, RF_GOB* object);
int32_t rfAutosizeHeight(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row);
/* The width (grid units) that shows the column's text of the first `rows` primary rows, and in the
 * grid and crosstab styles its headings, with the column's font on the printer's device context
 * (printer non-zero, when there is one) or the window's, plus the width of the extra text. */
int32_t rfFitColumnWidth(RF_INSTANCE* grid, RF_GOB* column_object, int32_t rows, int printer, const char* extra);
/* The object's rectangle for eval_row (the row's layout y added in the detail band), moved down by
 * y_offset; slid positions are not applied. */
int rfObjectRect(RF_INSTANCE* grid, RF_GOB* object, RECT* rect, int32_t y_offset);
/* Grows the rectangle by the fixed room of the object's border (for invalidation and scrolling). */
void rfInflateRectForBorder(RF_INSTANCE* grid, RF_GOB* object, RECT* rect);
/* Width and height of the text: lines cut at carriage returns, and with mnemonic the markers of a
 * text of at most 255 bytes left out ("&&" counts as "&"). */
int rfTextExtent(RF_INSTANCE* grid, HDC dc, const char* text, SIZE* size, int mnemonic);
/* The height of a row (0-based) in an autosized detail band, or the row's own height. */
int32_t rfDetailRowHeight(RF_INSTANCE* grid, int32_t row, HDC dc);
/* Sums over band lists of (height in device units + 1), as signed 16-bit values: the whole list,
 * the bands before the band (the whole list when it is not there), the bands after it (0 then). */
int16_t rfBandListHeight(RF_INSTANCE* grid, RF_BAND* list);
int16_t rfBandOffset(RF_INSTANCE* grid, RF_BAND* list, RF_BAND* band);
int16_t rfBandOffsetAfter(RF_INSTANCE* grid, RF_BAND* list, RF_BAND* band);
/* 1 for a null, empty or all-blank text. */
int rfIsBlank(const char* text);
/* The rows of the primary buffer (the data owner's), and a band's height in device units (0 for
 * none). */
int32_t rfPrimaryRowCount(RF_INSTANCE* grid);
int32_t rfBandDeviceHeight(RF_INSTANCE* grid, const RF_BAND* band);
/* The grid's line record of a primary row (0-based), or null. Inline: the layout pass asks for
 * every row's. */
inline RF_LINE_RECORD* rfLayoutLine(RF_INSTANCE* grid, int32_t row)
{
    RF_INSTANCE* owner = rfDataOwner(grid);
    RF_DEFINITION* def = owner ? owner->definition : nullptr;
    if (!def || row < 0 || row >= def->buffers[RF_PRIMARY].count)
        return nullptr;
    RF_ROW_HEADER* h = rfRowHeader(def->buffers[RF_PRIMARY].rows[row]);
    uint16_t index = grid->definition ? grid->definition->line_record_index : 0;
    return h && h->lines ? h->lines[index] : nullptr;
}
/* Asks for the memory of a row's line record ahead of a pass over many rows, the row's head
 * having been asked for some rows before (rfRowPrefetch): the record may lie past the head. */
inline void rfLinePrefetch(RF_INSTANCE* grid, int32_t row)
{
    if (const RF_LINE_RECORD* l = rfLayoutLine(grid, row)) {
        rfPrefetch(l);
        rfPrefetch(reinterpret_cast<const char*>(l) + sizeof(RF_LINE_RECORD) - 1);
    }
}
/* The laid-out height of a nested child: the child laid out on the device context, its header
 * bands, rows, summary and footer. */
int32_t rfNestedLaidOutHeight(RF_INSTANCE* child, HDC dc);
/* The placement record of a nested child in its parent (made in the child's storage on first
 * use): the parent, the report object, the child's x offset in the parent's layout for the row
 * (the one the column layout stored for it, else the report's x), where the row lies on the
 * parent's pages; the child takes over the parent's output (device scaling, print preview,
 * metafile, resolutions, zoom) and horizontal scrolling, while its vertical window positions come
 * from the placement. Null when no record can be made. */
RF_NEST_PLACEMENT* rfNestPlaceChild(RF_INSTANCE* parent, RF_GOB* report, RF_INSTANCE* child, int32_t row);
/* The top grid's state a child takes at each placement beyond the parent's output: the newspaper
 * column being printed, so that objects hidden beyond the first column hide in the child as well.
 * Not the column count: the child's rows reach the top grid's later columns through its pages
 * (each column one page of the layout), and a count of its own would snake them a second time; a
 * nested composite's own columns stay its own. */
void rfNestCopyTopState(RF_INSTANCE* child, RF_INSTANCE* parent);
/* How far the row's report moves down to begin on the next page of its parent, whose first
 * row does not fit under the report's top (the child's layout units; 0 off paper). */
int32_t rfNestedReportMove(RF_INSTANCE* parent, RF_GOB* report, int32_t row, HDC dc);
/* On paper, the room a nested child's rows and bands have when its report does not run on over
 * its parent's pages: a report of fixed height holds the child in that height, a report outside
 * the detail band within its band (below the report's top), and one in a detail band of fixed
 * height within the row; laid out in its own room, the child shows only whole rows. The child's
 * layout units; 0 when the report runs on over the pages. */
int32_t rfNestedAvailableHeight(RF_INSTANCE* child);
/* The height of a nested child's header bands, stacked as the report shows them. */
int32_t rfNestedHeadersHeight(RF_INSTANCE* child);
/* The room the nested grids around a child on its pages take at a page's top (their header
 * bands, shown again there) and at its bottom (their footers), summed up the chain of parents
 * that run on over the same pages; 0 for a child of a top grid. */
void rfNestedEnclosingRoom(RF_INSTANCE* child, int32_t* headers, int32_t* footers);
/* The room a nested child's rows leave below them for the summaries that follow them: that of
 * each grid around it, up the chain while the child lies in that grid's last row (its report
 * in the detail, background or foreground band). */
int32_t rfNestedSummaryRoom(RF_INSTANCE* child);
/* A child of a composite whose report object has trail_footer off ends at its page's bottom
 * (less the footers around it), its footer there: the room to add below its rows, which end at
 * y within page_y of a page page_height high (0 when the rule does not apply or nothing is
 * left). Records in the row's words and in the composite's owner flags whether it padded. */
int32_t rfNestedPadToPageEnd(RF_INSTANCE* child, int32_t page_y, int32_t page_height, int32_t below_rows);
/* 1 when the report object above the child's own in its composite parent's row was padded to
 * its page's bottom (a newpage group then does not break before the child's first row). */
int rfNestedPaddedBefore(RF_INSTANCE* child);
/* The row's child of the report object, made when it has none yet, brought up to date when it
 * was marked for rebuilding, and placed (rfNestPlaceChild); bound for the caller until
 * rfNestRelease. Null when the row has no child. */
RF_INSTANCE* rfNestChildPlaced(RF_INSTANCE* parent, RF_GOB* report, int32_t row);
/* Lays the row's child of the report object out and paints it into the context's device context
 * inside the rectangle (no lower than the child itself, except graph and OLE presentations) and
 * the clip the parent draws in; the child's placement_rect is where it went. Afterwards the
 * context's clip_region is selected again (not for metafile output while printing) and its GDI
 * selections count as unknown. 1 when painted, 0 for no child, no rows, or nothing visible. */
int rfNestPaintChild(RF_INSTANCE* parent, RF_GOB* report, int32_t row, const RECT* rect, RF_PAINT_CONTEXT* context);
/* The layout's walk over the report objects of a grid with report objects (an object-walk
 * callback; data is the row as an intptr_t): the row's child of a detail report made or brought
 * up to date and laid out, its extent left in its placement. Answers 0 (the walk goes on). */
int32_t rfNestLayoutReport(RF_INSTANCE* grid, RF_GOB* report, void* data);
/* Takes the widest nested report as the grid's content_width (printing across pages): each row's
 * child of the detail band's report objects, from where it lies in the row (a grid-style child
 * after its column layout) to its content width, and the band's own objects; graph and OLE
 * children do not count. Unchanged when the detail band shows no child. */
void rfNestedReportsWidth(RF_INSTANCE* grid, HDC dc);
/* Marks the children of the detail band's report objects on every row for rebuilding (laid out
 * and measured again at their next measure). */
void rfMarkNestedReports(RF_INSTANCE* grid);
/* Discards the child grids of one report object (a grid with report objects only): their rows
 * freed, with release their records too, else the records kept empty for their rows. */
void rfResetNestedChildren(RF_INSTANCE* grid, RF_GOB* report, int release);

/* ---- Sliding objects. */
/* The object's cache record; when it has none, one is made and attached and the answer is null. */
RF_OBJECT_CACHE* rfSlideListGet(RF_INSTANCE* grid, RF_GOB* object);
/* Begins (1) or ends (0) a row's caching for the band; 1 when this call armed it. */
int rfSlideArm(RF_INSTANCE* grid, RF_BAND* band, int on);
/* Rebuild the neighbour lists; 1 when a neighbour armed the band. */
int rfSlideLeftList(RF_INSTANCE* grid, RF_GOB* object, int32_t limit_x);
int rfSlideUpList(RF_INSTANCE* grid, RF_GOB* object, int32_t limit_y);
/* The slid x and y of the object for the row, from its x or y attribute. */
int32_t rfSlideLeftX(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, RF_ATTR_VALUE* x, int32_t row);
int32_t rfSlideUpY(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, RF_ATTR_VALUE* y, int32_t row);
/* The top of a report object stacked below other objects of a composite. */
int32_t rfSlideStackTop(RF_INSTANCE* grid, RF_GOB* report, RF_PAINT_CONTEXT* context, int32_t row);

/* ---- Row and page layout. */
/* One record of the page table of the last layout (kept under device scaling, in print preview and
 * for metafile output), addressed by index. */
struct RF_PAGE {
    int32_t first_row;
    int32_t last_row;
    int32_t page_span;             /* physical pages of the record (a row taller than a page) */
    int32_t top_y;                 /* report y where the page starts (unscaled) */
    int32_t index;
    int32_t pages_before_in_group; /* physical pages before it since the last count restart */
    int32_t pages_before;
    int16_t restart_count;
    int16_t starts_with_break;
    int32_t start_value;           /* the page counter + 1 when the record was made */
};
/* view_flags3: the last layout could not grow its page table; printing and preview refuse it. */
#define RF_VIEW3_LAYOUT_FAILED 0x00100000u
/* Lays every row out for the screen, print preview or the printer and builds the page table; the
 * total report height in device units. The device context measures autosized rows (null: the
 * window's, or in preview the printer's of print setup). */
int32_t rfLayoutPages(RF_INSTANCE* grid, HDC dc);
/* Whether the output keeps a page table (device scaling, print preview, metafile output). */
int rfPageTableKept(RF_INSTANCE* grid);
/* Closes the last record and appends one; null when no table is kept or it cannot grow (then
 * RF_VIEW3_LAYOUT_FAILED is set). */
RF_PAGE* rfPageTableAppend(RF_INSTANCE* grid, RF_PAGE** array, int32_t* bytes, int32_t first_row, int32_t counter,
                           int32_t top_y);
/* The device height of the header (headers 1) or trailer bands of the group and every inner one. */
int32_t rfGroupChainHeight(RF_INSTANCE* grid, RF_GROUP* first, int headers);
/* Sets view_flags2 RF_VIEW2_ROW_TOO_TALL when a row of the height cannot fit on a printed page. */
void rfPageFitCheck(RF_INSTANCE* grid, int32_t page_height, int32_t row_height);
/* The window rectangle of a row's detail line (the row moved to the last one of its line); 0 when
 * the row is not shown. */
int rfRowWindowPosition(RF_INSTANCE* grid, RECT* rect, int32_t* row);

/* ---- Band areas, clip regions and the visible row range. */
/* Where a row's display starts: ten words. */
struct RF_ROW_PLACEMENT {
    int32_t row;
    int32_t line_y;
    int32_t line_first;
    int32_t line_last;
    int32_t line_first_shown;
    int32_t line_last_shown;
    int32_t new_page;
    int32_t group_start;
    int32_t above_line;
    int32_t top;
};
static_assert(sizeof(RF_ROW_PLACEMENT) == 40, "the row placement is ten words");
/* The band rectangles and the detail area for a client size. */
void rfSetScrollSteps(RF_INSTANCE* grid, int width, int height);
void rfFreeBandGdi(RF_INSTANCE* grid);
void rfRebuildBandRegions(RF_INSTANCE* grid);
void rfMakeBandRegions(RF_INSTANCE* grid, RF_BAND* band);
/* The row's display top (group headers included); -1 without rows or for a row outside them. */
int32_t rfRowPlacement(RF_INSTANCE* grid, int32_t row, RF_ROW_PLACEMENT* record);
/* The run of rows sharing the detail line at y, from the row towards the limit row. */
void rfRowLineRange(RF_INSTANCE* grid, int32_t y, int32_t row, int32_t limit, int32_t* last, int32_t* shown);
/* The first row to show at a vertical position. */
int32_t rfFirstRowAt(RF_INSTANCE* grid, int32_t y);
/* Recomputes first_visible_row and last_visible_row (and the visible range's aggregates). */
void rfUpdateRowPositions(RF_INSTANCE* grid);
int rfHasTableOrPageAggregates(RF_INSTANCE* grid);

/* ---- Drawing objects. Every routine draws one object for eval_row into the paint context. */
/* RF_GOB.flags bit 0x8000 is the sparse-suppress mark (RF_GOBF_SPARSE_SUPPRESS), which the rows set
 * before a row is painted when an object's value repeats the row above. The walk's first skip
 * reads it: a marked object is drawn only in query mode, where every criterion must show. The bit
 * is not among the flags a stored grid keeps, and no other meaning shares it. */
/* view_flags bits of the drawing. */
#define RF_VIEW_QUERY_MODE 0x00000002u
#define RF_VIEW_HAS_FOCUS 0x01000000u
/* a print job runs: output to a device of another resolution (the device-scaling bit) */
#define RF_VIEW_PRINTING RF_VIEW_DEVICE_SCALING
/* One animated picture on the screen; its timer has the id RF_ANIMATION_TIMER_BASE + index. */
struct RF_ANIMATION_ENTRY {
    RF_GOB* object;
    int32_t row_key;              /* row of a column picture; -1 for a bitmap object */
    int32_t delay;                /* milliseconds until the next frame */
    void* picture;                /* a column picture's image (bitmap objects keep theirs) */
    uint32_t frame_due;           /* the timer elapsed: show the next frame */
    uint32_t timer_restart;       /* the paint pass (re)starts the timer */
};
static_assert(sizeof(RF_ANIMATION_ENTRY) == 24, "an animation entry is six words");
#define RF_ANIMATION_TIMER_BASE 100
/* The rectangle of an object for eval_row in window coordinates: inner (its own) and outer (grown
 * by its border), with its border style (0 for kinds without one). */
struct RF_OBJECT_BOX {
    RECT inner;
    RECT outer;
    int16_t border;
};
/* Draws the band's objects from first for the row (eval_row := row), with the band's slide state
 * armed for the row and released at the end, also when a cancelled print job ends the walk. */
void rfDrawBandObjects(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int32_t row, RF_GOB* first);
/* The skips of every walk before the kind's routine: 1 for an object drawn only in query mode
 * outside it, or hidden by its visible attribute for eval_row. */
int rfObjectSkipped(RF_INSTANCE* grid, RF_GOB* object);
/* One object with the skips of the walk (query only, visible, the print yield, hidesnaked beyond
 * the first newspaper column) and its kind's routine: -1 when the print job must stop, 0 when
 * skipped, 1 when drawn. */
int rfDrawOneObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
/* The object's box (slid x and y, window coordinates, the border's outer rectangle when
 * bordered); 0 when the outer rectangle misses the update region (never under metafile output). */
int rfObjectBox(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, int bordered, RF_OBJECT_BOX* box);
/* Draws the box's border; 1 when the inner rectangle meets the update region (the content is
 * drawn then). */
int rfObjectBorderThenContent(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RF_OBJECT_BOX* box);
/* Whether a window rectangle is to be drawn: it meets the update region, or metafile output. */
int rfRectMeetsUpdate(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, const RECT* rect);
void rfDrawBitmapObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
/* Destroys the image a bitmap object keeps between paints (the next paint loads it again). */
void rfFreeObjectImage(RF_GOB* object);
void rfDrawColumnObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawComputeObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawEllipseObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawLineObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawRectangleObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawRoundRectObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawTextObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawTableBlobObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawGraphObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawReportObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawOleObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawButtonObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
void rfDrawGroupFrameObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);
/* A group box's caption geometry: R (the object's rectangle) becomes its outer rectangle; T the
 * caption, G the caption gap, F the frame and B the background rectangle. */
void rfGroupFrameTextExtent(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, RECT* R, RECT* T, RECT* G,
                            RECT* F, RECT* B);
/* The text turned by the font's escapement about the top centre of the rectangle, aligned as
 * DT_RIGHT or DT_CENTER of the flags say (shDrawText, measured on ref_hdc under metafile output). */
void rfDrawRotatedText(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, const char* text, RECT* rect,
                       const LOGFONTA* font, UINT flags);
/* The animation entry of (object, row key), first match in table order; -1 when there is none
 * and create is 0, or when the table cannot grow (it stays as it was). A created entry asks for
 * its timer. The table grows by 256 entries, keeping every index. */
int32_t rfAnimationSlot(RF_INSTANCE* grid, RF_GOB* object, int32_t row_key, void* picture, int create);
/* WM_TIMER of an animation timer: kills it, marks the entry's frame due and its timer to be
 * restarted, and invalidates the entry's object for its row. Other ids are ignored. */
void rfAnimationTimerElapsed(RF_INSTANCE* grid, UINT_PTR id);
/* After a paint: starts the timer of every entry that asks for it. */
void rfAnimationRestartTimers(RF_INSTANCE* grid);
/* While printing, before each object: lets window messages run; 1 when the job must stop (the
 * cancel bit of print_state, or a WM_QUIT, which is posted again for the thread's own loop). A
 * grid destroyed meanwhile leaves through its error frame with 0x600. */
int rfPrintYield(RF_INSTANCE* grid);
/* The current-row indicator: its bitmap, or without one a focus rectangle round the row while
 * the grid has the focus; nothing while printing or in print preview. */
void rfDrawRowIndicator(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* Invalidates the object's rectangle for the row, grown by its border room, through the grid's
 * renderer (an OLE object's controls are destroyed first, a table blob's display name set, a
 * graph refreshed its own way); the list form does it for each object (row -1: eval_row). */
void rfObjectInvalidate(RF_INSTANCE* grid, RF_GOB* object, int32_t row, int erase);
void rfObjectInvalidateRect(RF_INSTANCE* grid, RF_GOB* object, int32_t row, int erase);
void rfInvalidateObjectList(RF_INSTANCE* grid, shlist* list, int32_t row);
/* An edit-mask column's item formatted into buffer (at most text_limit - 1 bytes): through the
 * display format when the style says so (its colour in *colour), else through the style entry's
 * edit-mask control, whose own mask and text are kept; an empty text without a control. 1 when
 * formatted, 0 for the empty text. */
int rfFormatEditMaskValue(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const void* value,
                          long* colour, char* buffer);
/* The picture named by a column object's item text for the row. */
void rfDrawColumnPicture(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int32_t row, RF_GOB* object, const char* file);
/* After a layout: text_limit raised to the longest display length, the value lists rebuilt, the
 * column objects listed in tab_columns from index 1 in walk order with their tab stops fixed, and
 * their edit controls made (rfAddColumnObject is the walk's callback; it answers 0). */
void rfPrepareColumnObjects(RF_INSTANCE* grid);
int32_t rfAddColumnObject(RF_INSTANCE* grid, RF_GOB* object, void* data);
/* The engine's bitmap resource of a button action's default picture (200 for the two retrieve
 * actions, one each for actions 3 to 20), 0 for an action without one. */
int rfDefaultButtonPicture(int action);
/* The kind's routine alone (kind 10 and kinds above 14 draw nothing). */
void rfDrawObjectOfKind(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object);

/* ---- The object walk. The callback gets (grid, object, data) and answers non-zero to stop. */
typedef int32_t (*RF_OBJECT_CALLBACK)(RF_INSTANCE* grid, RF_GOB* object, void* data);
/* Every object in drawing order: the foreground band, each header band, the detail, footer and
 * summary bands, each group's header then trailer band, the background band; each band's objects
 * from first to last. A filter of 0 passes every kind, another only the kind of its low byte. The
 * first object whose callback answered non-zero, or null. */
RF_GOB* rfForEachObject(RF_INSTANCE* grid, void* data, RF_OBJECT_CALLBACK callback, uint16_t filter);
/* The same walk with each band's objects from last to first (the topmost first). */
RF_GOB* rfForEachObjectEx(RF_INSTANCE* grid, void* data, RF_OBJECT_CALLBACK callback, uint16_t filter);

/* ---- The hit test. */
/* What lies under a window point: the topmost object (foreground, the band found, background),
 * the row, the band and, for a band found by stacking group or summary bands after a row, its
 * window top; every output is written. 1 with an object, -1 without one when the point lies on
 * the resizable bottom border of a row, else 0. eval_row becomes the row. */
int rfHitTest(RF_INSTANCE* grid, int x, int y, RF_GOB** object, int32_t* row, RF_BAND** band, int16_t* band_top);
/* The topmost object of the list ending at last under the point (group boxes only where nothing
 * else is), its y taken from y_offset through the band; null for none, and for a list in which a
 * report object has no laid-out child. */
RF_GOB* rfHitObjectInBand(RF_INSTANCE* grid, RF_BAND* band, RF_GOB* last, int x, int y, int pane, int32_t y_offset,
                          int32_t row);
/* 1 when the band is one of the header bands. */
int rfIsHeaderBand(RF_INSTANCE* grid, RF_BAND* band);
/* 1 when the rectangles touch or overlap, edges included. */
int rfRectsIntersect(const RECT* a, const RECT* b);

/* ---- The paint pass. */
/* Everything into the context's device context: background, headers, rows, footer, grid lines,
 * foreground; the animation timers started after. Nothing while the print job is cancelled. */
void rfPaint(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* The detail area: each visible row with its group headers and trailers, then the summary. */
void rfPaintRows(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* A band that does not repeat per row. */
void rfPaintBand(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_BAND* band);
/* The context's clip region painted with the band's colour (selected: the selection colour), on
 * the screen only; transparent colours are left alone. */
void rfFillBandBackground(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_BAND* band, int selected);
void rfFillSummaryBackground(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* The window rectangle of the cell of a row and a tab column, cut by the foreground objects over
 * it; 0 (and an empty rectangle when cut away) when there is none. */
int rfCellRect(RF_INSTANCE* grid, RECT* rect, int32_t row, int tab_index, int check_visible);
/* The window rectangle of a column or table-blob object in a row (null: the row's line). */
int rfItemRect(RF_INSTANCE* grid, RECT* rect, int32_t row, RF_GOB* object, int pane);
/* A column value (null: the null value) formatted by its type with the object's display format for
 * eval_row (the default masks without one); the formatter's result. */
long rfFormatValueWithObject(RF_INSTANCE* grid, RF_GOB* object, int type, const void* value, char* out, int size);
/* Repaints the window below the last row when the summary band has objects. */
void rfInvalidateBelowLastRow(RF_INSTANCE* grid);

#endif
