/* Check boxes and radio buttons in cells: their value changes by mouse and keyboard (the toggle
 * through on, off and other; the button under the point or the step back and forward), the label
 * rectangles the focus frame and the edit code need, the repaint of a scrolled box, and the cells
 * drawn with the classic glyph pictures or by hand. Every change goes through the accept step of
 * the current item, which converts, validates and tells the host. Relies on the paint side's
 * rectangles, fonts and colours and on the item texts of the data side. */
#include <mbstring.h>
#include <string.h>

#include "controls/controls.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/paint/cells.h"
#include "grid/view/view.h"

namespace {

// A null item is compared as this text, so a check value or a code table entry with the data
// "null!" matches it.
constexpr char kNullValue[] = "null!";
constexpr uint32_t kTextLeft = 0x80000000u;
constexpr uint32_t kCheckOther = 0x40000000u;
constexpr uint32_t kCheckThreeD = 0x20000000u;
constexpr uint32_t kCheckScale = 0x10000000u;
// The radio bits reuse the values of check bits: 0x40000000 is kCheckOther for a check box and
// kRadioThreeD for radio buttons, 0x20000000 is kCheckThreeD or kRadioScale. Test a flag word only
// with the constants of its own kind; kTextLeft alone serves both.
constexpr uint32_t kRadioThreeD = 0x40000000u;
constexpr uint32_t kRadioScale = 0x20000000u;
constexpr WORD kCheckPicture = 2;
constexpr WORD kRadioPicture = 4;
constexpr COLORREF kPictureTransparent = RGB(128, 0, 0);
constexpr int kPictureSize = 13; /* the runtime's check and radio pictures */
constexpr int kAlignCentre = 2;

enum CheckState { kOn = 0, kOff = 1, kOther = 2 };

/* The visual style's state numbers of the glyphs (the hot state is one more). */
constexpr int kThemedCheckOn = 5;
constexpr int kThemedCheckOff = 1;
constexpr int kThemedCheckOther = 9;
constexpr int kThemedRadioSelected = 5;
constexpr int kThemedRadioClear = 1;

// Answers null for a null object as well as for one that is not a column, so callers can pass the
// result of gate straight in and need a single test.
RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
bool otherDevice(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINTING) != 0; }
bool metafile(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_METAFILE) != 0; }

/* The gate of every value change: rows, a current column, no print preview, keys allowed. */
RF_GOB* gate(RF_INSTANCE* g)
{
    // The tests run before tab_columns is indexed, so a negative current column or a missing table
    // ends here. The entry itself may still be null; both callers send it through partOf, which
    // accepts that.
    RF_DEFINITION* d = g->definition;
    if (!d || rfPrimaryRowCount(g) <= 0 || d->current_column < 0 || !d->column_object_count || preview(g) ||
        (g->view_flags & RF_VIEW_BUSY) || !d->tab_columns)
        return nullptr;
    return d->tab_columns[d->current_column];
}

// A split_x of 0 means no split. A point exactly on split_x belongs to pane 0, and so does a
// negative x from the keyboard codes.
int paneOf(const RF_INSTANCE* g, int x) { return g->split_x && x > g->split_x ? 1 : 0; }

/* The value the states and buttons are compared with: "null!" for a null item. */
char* valueText(RF_INSTANCE* g, int32_t row, RF_GOB* object)
{
    RF_GOB_COLUMN* part = partOf(object);
    // The rows may belong to another instance than the one shown, so the null test reads the
    // owner's buffers, while the formatted text is asked of g. The caller owns the returned string
    // and gives it back with qwstg_fee.
    RF_INSTANCE* owner = rfDataOwner(g);
    RF_DEFINITION* d = owner ? owner->definition : nullptr;
    bool null = true;
    // Rows count from 0 and columns from 1, with column_limit as the exclusive end. Anything
    // outside these ranges is treated as a null item and not as an error.
    if (part && d && row >= 0 && row < d->buffers[RF_PRIMARY].count && part->column >= 1 && part->column < d->column_limit) {
        // The value is fetched for the null test alone and released at once with the same owner,
        // column and storage mode; the text comes from rfItemFormattedText.
        void* value = rfItemValueFetch(owner, part->column, d->storage_mode, d->buffers[RF_PRIMARY].rows[row]->items[part->column]);
        null = value == nullptr;
        rfItemValueRelease(owner, part->column, d->storage_mode, value);
    }
    if (null)
        return qwstg_strdup(g->stg, kNullValue, g->stg_pool);
    return rfItemFormattedText(g, row, object);
}

bool sameText(const char* a, const char* b, bool ignore_case)
{
    // A null text equals nothing, not even another null. An unset check_on, check_off or
    // check_other therefore can't match a value by accident.
    if (!a || !b)
        return false;
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    // On a double-byte system the multibyte compares keep lead and trail bytes together, so a
    // trail byte that looks like a letter is not case-folded by itself.
    if (IsDBCS())
        return (ignore_case ? _mbsicmp(ua, ub) : _mbscmp(ua, ub)) == 0;
    return (ignore_case ? lstrcmpiA(a, b) : strcmp(a, b)) == 0;
}

RF_CODE_TABLE* codeTableOf(RF_INSTANCE* g, RF_GOB* object)
{
    // Null covers both a column number out of range and a column without a code table; callers
    // test the one pointer.
    RF_GOB_COLUMN* part = partOf(object);
    RF_DEFINITION* d = g->definition;
    if (!part || !d || !d->columns || part->column < 1 || part->column >= d->column_limit)
        return nullptr;
    return d->columns[part->column].code_table;
}

uint32_t radioFlags(RF_INSTANCE* g, RF_GOB* object)
{
    // The flags of an edit style take the place of the column's own when the index finds one. The
    // object must be a column, since the part is used here without a test.
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, partOf(object)->edit_style_index);
    return entry ? entry->flags : partOf(object)->edit_flags;
}

/* The index of the entry whose data text is the value (case-sensitive); n for none. */
int chosenEntry(RF_INSTANCE* g, RF_CODE_TABLE* table, int32_t row, RF_GOB* object)
{
    char* value = valueText(g, row, object);
    int k = table->count;
    // The first match wins when two entries hold the same data. If the value text could not be
    // had, no entry matches and the count comes back, which is one past the last valid index, so
    // callers must check before using it.
    for (int i = 0; i < table->count; ++i)
        if (sameText(table->entries[i].data, value, false)) {
            k = i;
            break;
        }
    if (value)
        qwstg_fee(g->stg, value);
    return k;
}

// Entries fill this grid column by column, going down first: entry i sits in column i / rows and
// row i % rows. Hit test, drawing and focus rectangle all rest on that order.
struct RadioGrid {
    int rows, columns, row_height, column_width;
};

bool radioGrid(const RF_GOB_COLUMN* part, int n, const RECT& r, RadioGrid* out)
{
    // For radio buttons edit_limit holds the number of button columns.
    const int c = part->edit_limit;
    if (c <= 0 || n <= 0)
        return false;
    out->columns = c;
    // Rounds up so that the last column may be partly empty. Five entries in two columns give (5 +
    // 2 - 1) / 2 = 3 rows; in a cell 200 wide and 60 high each button then gets 100 by 20.
    out->rows = (n + c - 1) / c;
    out->row_height = (r.bottom - r.top) / out->rows;
    out->column_width = (r.right - r.left) / c;
    // Callers divide by both sizes. A cell with fewer pixels than rows or columns would make one
    // of them 0, so it is refused here.
    return out->row_height > 0 && out->column_width > 0;
}

/* A screen device context of the grid with the column's font selected for measuring. */
class ColumnFontDC {
public:
    ColumnFontDC(RF_INSTANCE* g, RF_GOB* object) : g_(g), dc_(GetDC(g->hwnd))
    {
        // Without a device context the paint context stays uninitialised, so users of the class
        // must test dc() before they measure.
        if (!dc_)
            return;
        rfPaintContextInit(&context_, dc_);
        rfSetMapModeText(g, dc_);
        if (object->font)
            rfGetControlFont(g, object->font, &context_, 0);
    }
    ~ColumnFontDC()
    {
        if (dc_)
            ReleaseDC(g_->hwnd, dc_);
    }
    // A copy would release the same device context a second time.
    ColumnFontDC(const ColumnFontDC&) = delete;
    ColumnFontDC& operator=(const ColumnFontDC&) = delete;
    HDC dc() const { return dc_; }

private:
    RF_INSTANCE* g_;
    HDC dc_;
    RF_PAINT_CONTEXT context_;
};

/* The line height of the column's font on a screen device context of the grid. */
int lineHeight(RF_INSTANCE* g, RF_GOB* object)
{
    ColumnFontDC measure(g, object);
    return measure.dc() ? rfTextLineHeight(g, measure.dc()) : 0;
}

/* The glyph size: the line height for other devices, metafiles and the scale option, else the
 * size of the runtime's pictures. */
int glyphSize(RF_INSTANCE* g, bool scaled, int h)
{
    // Every rectangle and drawing function takes its glyph size from here, which keeps focus
    // frame, repaint area and picture in step. With a line height of 16, a scaled glyph is 16 and
    // a plain one on the screen 13.
    return otherDevice(g) || metafile(g) || scaled ? h : kPictureSize;
}

int textWidth(RF_INSTANCE* g, RF_GOB* object, const char* text)
{
    // Saves getting a device context for an empty label.
    if (!text || !*text)
        return 0;
    ColumnFontDC measure(g, object);
    if (!measure.dc())
        return 0;
    SIZE size{};
    rfTextExtent(g, measure.dc(), text, &size, 0);
    return size.cx;
}

void invalidate(RF_INSTANCE* g, const RECT& r)
{
    if (g->hwnd)
        InvalidateRect(g->hwnd, &r, TRUE);
}

void invalidateStrips(RF_INSTANCE* g, const RECT& r)
{
    // Four strips one pixel thick form a ring just outside the rectangle, so the inside is not
    // invalidated by this call. For 10,20 to 50,36 the top strip is 9,19 to 52,20 and the left one
    // 9,20 to 10,36.
    const RECT strips[] = {
        {r.left - 1, r.top - 1, r.right + 2, r.top},
        {r.left - 1, r.bottom, r.right + 2, r.bottom + 1},
        {r.left - 1, r.top, r.left, r.bottom},
        {r.right, r.top, r.right + 1, r.bottom},
    };
    for (const RECT& s : strips)
        invalidate(g, s);
}

void updateWindow(RF_INSTANCE* g)
{
    if (g->hwnd)
        UpdateWindow(g->hwnd);
}

/* The label rectangle of a check box in the cell rectangle (no right-to-left move). */
void checkLabelRect(RF_INSTANCE* g, RF_GOB* object, RECT* r, int* s_out)
{
    RF_GOB_COLUMN* part = partOf(object);
    const int h = lineHeight(g, object);
    // The label keeps one and a half glyphs free for the box. With s = 13 that is 13 + 6 = 19, so
    // in a cell from 0 to 100 a label 30 wide lies at 19 to 49, or at 0 to 30 when the text is on
    // the left.
    const int s = glyphSize(g, (part->edit_flags & kCheckScale) != 0, h);
    r->bottom = r->top + h;
    if (part->edit_flags & kTextLeft)
        r->right -= s + s / 2;
    else
        r->left += s + s / 2;
    const int width = textWidth(g, object, part->edit.check_text);
    // The width can only shrink the rectangle; a label longer than the cell stays cut at the space
    // that is left.
    if (r->left + width < r->right)
        r->right = r->left + width;
    if (s_out)
        *s_out = s;
}

/* ---- Drawing. */

bool highlighted(RF_INSTANCE* g, RF_GOB* object, int32_t row)
{
    // Rows count from 0 here and from 1 in the selection call, hence the added one. Columns
    // outside the detail band never show as selected.
    return object->band == g->detail_band && !otherDevice(g) && rfOpIsSelected(g, row + 1) > 0;
}

void resetCaches(RF_PAINT_CONTEXT* c)
{
    // The cell code changes mode, colours, pens and brushes directly on the device context, behind
    // the back of these cached values. Setting them to impossible ones keeps the next cell from
    // trusting a state that no longer holds.
    c->transparent = -1;
    c->bk_color = static_cast<uint32_t>(-1);
    c->current_brush = nullptr;
    c->current_pen = nullptr;
}

/* Text colour, background G and the cell's background fill; answers the pen colour. */
COLORREF prepareCell(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, int32_t row, const RECT& r, COLORREF* back)
{
    const bool high = highlighted(g, object, row);
    // Must come before the tests below, which read the transparent flag and the background colour
    // from the paint context.
    rfSetBackground(g, &object->background, c);
    const uint32_t ink = high ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : object->color ? static_cast<uint32_t>(rfEvalNumericAttr(g, object->color)) : 0;
    rfSetTextColor(g, ink, c);
    // A selected cell is made transparent so that the fill below is skipped and does not cover the
    // highlight; the glyph then uses the highlight colour as its background.
    if (high) {
        c->transparent = 1;
        SetBkMode(c->hdc, TRANSPARENT);
    }
    if (c->transparent == 1) {
        *back = high ? GetSysColor(COLOR_HIGHLIGHT) : rfResolveColor(g->background_color);
    } else {
        *back = c->bk_color & 0xFFFFFF;
        // The pen has the colour of the brush, so the outline of the rectangle belongs to the fill
        // and no frame shows.
        HPEN pen = CreatePen(PS_INSIDEFRAME, 1, *back);
        HBRUSH brush = CreateSolidBrush(*back);
        HGDIOBJ old_pen = SelectObject(c->hdc, pen);
        HGDIOBJ old_brush = SelectObject(c->hdc, brush);
        Rectangle(c->hdc, r.left, r.top, r.right, r.bottom);
        SelectObject(c->hdc, old_pen);
        SelectObject(c->hdc, old_brush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    return rfResolveColor(ink);
}

void drawLabel(RF_PAINT_CONTEXT* c, const char* text, RECT t, bool rtl, bool text_left, int s)
{
    const int mode = SetBkMode(c->hdc, TRANSPARENT);
    UINT format = DT_SINGLELINE;
    if (rtl) {
        format = DT_RTLREADING | DT_SINGLELINE | DT_RIGHT;
        // The rectangle is a copy, so this shift stays local. Two glyph widths are kept free at
        // the right, the same distance that rfCheckBoxRect uses for right-to-left text.
        if (text_left)
            t.right -= 2 * s;
    }
    DrawTextA(c->hdc, text ? text : "", -1, &t, format);
    SetBkMode(c->hdc, mode);
}

/* The draw service when the glyph is themed: a service exists, the grid does not draw for
 * another device, and the style does not scale its glyph without the 3-D option. */
CRFCTRL_DrawService* themedService(RF_INSTANCE* g, bool scaled, bool three_d)
{
    if (scaled && !three_d)
        return nullptr;
    return qw::grid::view::cellDrawService(g);
}

bool classicLook(RF_INSTANCE* g, bool scaled, bool three_d)
{
    // The glyph functions try the draw service first, then the runtime's pictures if this answers
    // true, and otherwise draw by hand. A scaled glyph without the 3-D option, a print or a
    // metafile always ends in the hand-drawn form.
    return !themedService(g, scaled, three_d) && !otherDevice(g) && !metafile(g) && !(scaled && !three_d);
}

/* The cell is under the mouse (the draw service's hot object and row), outside print preview,
 * a tab stop and not protected; in a split grid also in the service's hot pane. */
bool hotCell(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, int32_t row)
{
    CRFCTRL_DrawService* service = qw::grid::view::cellDrawService(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!service || !part || preview(g) || otherDevice(g))
        return false;
    const RF_DRAW_TRACKING& t = service->tracking;
    if (t.object != reinterpret_cast<int32_t>(object) || t.row != row || part->tab_sequence == RF_TAB_NONE)
        return false;
    // The protect attribute is evaluated for the row, so the same column can be hot in one row and
    // not in another.
    if (part->protect && rfAttrForRow(g, part->protect) != 0)
        return false;
    return !g->split_x || t.column == static_cast<int16_t>(c->pane);
}

void drawCheckGlyph(RF_INSTANCE* g, HDC dc, uint32_t flags, int state, int s, const RECT& r, COLORREF pen_colour,
                    COLORREF back, RF_GOB* object, bool hot)
{
    auto* part = partOf(object);
    int x = r.left;
    const int y = r.top;
    if (flags & kTextLeft) {
        // In a cell from 0 to 100 a glyph of 13 starts at 87. If the cell is narrower than the
        // glyph, it stays at the left edge and does not start outside the cell.
        if (r.right - s >= r.left)
            x = r.right - s;
    } else if ((!part->edit.check_text || !*part->edit.check_text) && object->alignment &&
               rfEvalNumericAttr(g, object->alignment) == kAlignCentre) {
        // Centring applies only to a box without a label. From 0 to 100 with s = 13 the box starts
        // at 87 / 2 = 43. rfDrawCheckBoxCell repeats this sum for its update test, so change both
        // together.
        const int centre = (r.left + r.right - s) / 2;
        if (centre >= r.left)
            x = centre;
    }
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, back);
    if (CRFCTRL_DrawService* service = themedService(g, (flags & kCheckScale) != 0, (flags & kCheckThreeD) != 0)) {
        const int themed = (state == kOn ? kThemedCheckOn : state == kOther ? kThemedCheckOther : kThemedCheckOff) + (hot ? 1 : 0);
        SIZE size{};
        service->GetCheckBoxSize(dc, themed, &size);
        const RECT box{x, y, x + size.cx, y + size.cy};
        service->DrawCheckBox(dc, themed, &box);
        return;
    }
    if (classicLook(g, (flags & kCheckScale) != 0, (flags & kCheckThreeD) != 0)) {
        // The picture numbers differ from CheckState: off is 0, on is 1 and other is 2, so the
        // state can't be passed on as it is.
        const WORD picture_state = state == kOn ? 1 : state == kOther ? 2 : 0;
        if (HBITMAP bitmap = GetCheckBitmap(dc, kCheckPicture, picture_state, back, (flags & kCheckThreeD) != 0)) {
            osDrawTransparentBitmap(dc, bitmap, x, y, kPictureTransparent);
            DeleteObject(bitmap);
            return;
        }
        /* without the runtime's pictures (no resources bound) the box is drawn by hand */
    }
    HPEN pen = CreatePen(PS_SOLID, 1, pen_colour);
    // The third state is filled with the stock grey brush. A null here records that no brush was
    // created, so the end of the function has none to delete.
    HBRUSH brush = state == kOther ? nullptr : CreateSolidBrush(back);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, x, y, x + s, y + s);
    if (state == kOn) {
        if (g->view_flags2 & RF_VIEW2_NEW_SHELL) {
            LOGFONTA lf{};
            lf.lfHeight = s;
            lf.lfWeight = FW_BOLD;
            lf.lfCharSet = SYMBOL_CHARSET;
            lf.lfQuality = PROOF_QUALITY;
            lf.lfPitchAndFamily = VARIABLE_PITCH;
            lstrcpyA(lf.lfFaceName, "Wingdings");
            /* the grid's cached font, unless the column's font changes from row to row */
            const bool dynamic = object->font && object->font->dynamic;
            // The two fonts differ in ownership: the cached one stays with the grid and must not
            // be deleted, the one created for a dynamic font is deleted after use.
            HFONT font = dynamic ? shCreateFontIndirect(&lf) : rfCachedScreenFont(g, &lf);
            HGDIOBJ old_font = SelectObject(dc, font);
            const int mode = SetBkMode(dc, TRANSPARENT);
            RECT box{x, y, x + s, y + s};
            const char mark[] = "\xFC";
            DrawTextA(dc, mark, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SetBkMode(dc, mode);
            SelectObject(dc, old_font);
            if (dynamic)
                DeleteObject(font);
        } else {
            // LineTo leaves out its end point, so aiming at x + s, y + s makes the first stroke of
            // the cross end on the last pixel inside the box.
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x + s, y + s);
            MoveToEx(dc, x, y + s - 1, nullptr);
            LineTo(dc, x + s - 1, y);
        }
    }
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    if (brush)
        DeleteObject(brush);
}

void drawRadioGlyph(RF_INSTANCE* g, HDC dc, uint32_t flags, bool selected, int s, const RECT& cell_row, COLORREF ink,
                    COLORREF back, bool hot)
{
    int x = cell_row.left;
    if (flags & kTextLeft)
        x = cell_row.right - s >= cell_row.left ? cell_row.right - s : cell_row.left;
    // Centres the glyph in its row: 13 in a row of 20 starts 3 pixels down. A check box, in
    // contrast, sits at the top of its cell.
    const int y = cell_row.top + ((cell_row.bottom - cell_row.top) - s) / 2;
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, back);
    if (CRFCTRL_DrawService* service = themedService(g, (flags & kRadioScale) != 0, (flags & kRadioThreeD) != 0)) {
        const int themed = (selected ? kThemedRadioSelected : kThemedRadioClear) + (hot ? 1 : 0);
        SIZE size{};
        service->GetRadioButtonSize(dc, themed, &size);
        // The themed button has the size the service reports, which may differ from s, so it is
        // centred anew.
        const int top = cell_row.top + ((cell_row.bottom - cell_row.top) - size.cy) / 2;
        const RECT button{x, top, x + size.cx, top + size.cy};
        service->DrawRadioButton(dc, themed, &button);
        return;
    }
    if (classicLook(g, (flags & kRadioScale) != 0, (flags & kRadioThreeD) != 0)) {
        if (HBITMAP bitmap = GetCheckBitmap(dc, kRadioPicture, selected ? 1 : 0, back, (flags & kRadioThreeD) != 0)) {
            osDrawTransparentBitmap(dc, bitmap, x, y, kPictureTransparent);
            DeleteObject(bitmap);
            return;
        }
    }
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HBRUSH brush = CreateSolidBrush(back);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    Ellipse(dc, x, y, x + s, y + s);
    if (selected) {
        HBRUSH dot = CreateSolidBrush(ink);
        SelectObject(dc, dot);
        // The dot is inset by a quarter of the glyph, 3 pixels for a size of 13, and by at least 1
        // so that a tiny glyph keeps its ring.
        const int inset = s / 4 > 0 ? s / 4 : 1;
        Ellipse(dc, x + inset, y + inset, x + s - inset, y + s - inset);
        // Puts the background brush back so that the dot's brush is free to be deleted.
        SelectObject(dc, brush);
        DeleteObject(dot);
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

bool missesUpdate(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, const RECT& r)
{
    // A metafile is always drawn in full, and so is a cell when there is no update region.
    return !metafile(g) && c->update_region && !RectInRegion(c->update_region, &r);
}

} // namespace

void rfCheckBoxToggle(RF_INSTANCE* g, int x, int y)
{
    RF_GOB* object = gate(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!part)
        return;
    const int32_t row = g->definition->current_row + part->row_in_detail;
    // The pair -1, -1 comes without a point and toggles the current cell directly. Any other pair
    // must hit the item's rectangle in its pane, or nothing changes.
    if (x != -1 || y != -1) {
        RECT r{};
        const POINT p{x, y};
        if (!rfItemRect(g, &r, row, object, paneOf(g, x)) || !PtInRect(&r, p))
            return;
    }
    const RF_EDIT_ATTRS& a = part->edit;
    char* value = valueText(g, row, object);
    // The cycle is on, off, other, on. Off goes straight back to on unless the third state is
    // enabled and has a value. A value that matches none of the three, such as a null item,
    // becomes on. Case is ignored in these compares.
    const char* next = a.check_on;
    if (sameText(value, a.check_on, true))
        next = a.check_off;
    else if (sameText(value, a.check_off, true))
        next = (part->edit_flags & kCheckOther) && a.check_other ? a.check_other : a.check_on;
    else if (sameText(value, a.check_other, true))
        next = a.check_on;
    if (value)
        qwstg_fee(g->stg, value);
    // The accept step gets a copy, as it tells the host, whose code may change the column or even
    // close the grid while the text is in use.
    char* text = next ? qwstg_strdup(g->stg, next, g->stg_pool) : nullptr;
    // Read before the accept step, since g may be gone afterwards; the saved handle lets
    // rfGridAlive check that it is still the same grid.
    HWND window = g->hwnd;
    g->view_flags |= RF_VIEW_EDIT_MODIFIED;
    g->state_flags |= RF_STATE_EDIT_CHANGED;
    rfAcceptText(g, text);
    // The string lives in the grid's own storage, so it may be given back only while the instance
    // still exists.
    if (text && rfIsInstance(g))
        qwstg_fee(g->stg, text);
    if (rfIsInstance(g) && (!window || rfGridAlive(g, window)))
        updateWindow(g);
}

void rfRadioButtonSelect(RF_INSTANCE* g, int x, int y)
{
    RF_GOB* object = gate(g);
    RF_GOB_COLUMN* part = partOf(object);
    RF_CODE_TABLE* table = part ? codeTableOf(g, object) : nullptr;
    if (!table || table->count < 2)
        return;
    const int32_t row = g->definition->current_row + part->row_in_detail;
    RECT r{};
    // The negative key codes carry no position, so for them the pane with the focus supplies the
    // rectangle.
    if (!rfItemRect(g, &r, row, object, x >= 0 ? paneOf(g, x) : (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE) != 0))
        return;
    const int n = table->count;
    const int k = chosenEntry(g, table, row, object);
    RadioGrid grid;
    if (!radioGrid(part, n, r, &grid))
        return;
    // -1, -1 steps back and -2, -2 steps forward, both stopping at the ends; with no entry chosen
    // (k == n) either goes to entry 0. An x of -3 passes the index in y. Any other pair is a
    // point: 120, 25 inside a cell 200 by 60 with two columns of three rows gives 1 * 3 + 1 =
    // entry 4.
    int m;
    if (x == -1 && y == -1)
        m = k > 0 && k < n ? k - 1 : 0;
    else if (x == -2 && y == -2)
        m = k < n - 1 ? k + 1 : k == n - 1 ? k : 0;
    else if (x == -3)
        m = y;
    else
        m = ((x - r.left) / grid.column_width) * grid.rows + (y - r.top) / grid.row_height;
    // Choosing the entry that is already set is no change, so neither the accept step nor the host
    // hears of it.
    if (m == k || m >= n || m < 0)
        return;
    char* text = table->entries[m].data ? qwstg_strdup(g->stg, table->entries[m].data, g->stg_pool) : nullptr;
    HWND window = g->hwnd;
    g->view_flags |= RF_VIEW_EDIT_MODIFIED;
    g->state_flags |= RF_STATE_EDIT_CHANGED;
    rfAcceptText(g, text);
    if (!rfIsInstance(g) || (window && !rfGridAlive(g, window)))
        return;
    if (text)
        qwstg_fee(g->stg, text);
    // Repaints the cell rectangle taken before the accept step, reached only if the grid survived
    // it.
    rfInvalidateRadioButtons(g, &r, object, 1);
    updateWindow(g);
}

int rfCheckBoxRect(RF_INSTANCE* g, RF_GOB* object, int32_t row, RECT* rect)
{
    RF_GOB_COLUMN* part = partOf(object);
    if (!part || !g->definition || rfPrimaryRowCount(g) <= 0 || !g->definition->column_object_count ||
        !part->edit.check_text || !*part->edit.check_text)
        return 0;
    RECT r{};
    if (!rfItemRect(g, &r, row, object, (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE) != 0))
        return 0;
    // checkLabelRect narrows r, but the right-to-left placement below needs the right edge of the
    // whole cell.
    const RECT cell = r;
    int s = 0;
    checkLabelRect(g, object, &r, &s);
    if (object->flags & RF_GOBF_RIGHTTOLEFT) {
        const LONG w = r.right - r.left;
        // Keeps the label's width and moves it to the right edge. In a cell from 0 to 100 a label
        // 30 wide goes to 70 to 100, or with the text-left flag and s = 13 to 44 to 74.
        r.right = cell.right - ((part->edit_flags & kTextLeft) ? 2 * s : 0);
        r.left = r.right - w;
    }
    *rect = r;
    return 1;
}

void rfInvalidateCheckBox(RF_INSTANCE* g, const RECT* cell, RF_GOB* object, int with_focus)
{
    RF_GOB_COLUMN* part = partOf(object);
    if (!part || !cell)
        return;
    if (with_focus) {
        if (!part->edit.check_text || !*part->edit.check_text)
            return;
        RECT label = *cell;
        // Works on a copy, because the glyph's own rectangle below starts from the untouched cell.
        checkLabelRect(g, object, &label, nullptr);
        invalidateStrips(g, label);
    }
    const int h = lineHeight(g, object);
    const int s = glyphSize(g, (part->edit_flags & kCheckScale) != 0, h);
    int x = cell->left;
    if (part->edit_flags & kTextLeft)
        x = cell->right - s > cell->left ? cell->right - s : cell->left;
    invalidate(g, RECT{x + 1, cell->top + 1, x + s + 1, cell->top + h + 1});
}

int rfRadioButtonRect(RF_INSTANCE* g, RF_GOB* object, int32_t row, RECT* rect)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_CODE_TABLE* table = part ? codeTableOf(g, object) : nullptr;
    if (!table || table->count < 2 || !g->definition || rfPrimaryRowCount(g) <= 0 ||
        g->definition->column_object_count <= 0)
        return 0;
    // The caller passes the row without the column's offset in the detail, which is added here;
    // rfCheckBoxRect takes its row as it stands.
    const int32_t item_row = row + part->row_in_detail;
    RECT r{};
    if (!rfItemRect(g, &r, item_row, object, (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE) != 0))
        return 0;
    const int n = table->count;
    int k = chosenEntry(g, table, item_row, object);
    // With no entry chosen the rectangle falls on the last one, which also keeps the index valid
    // for the display text below.
    if (k >= n)
        k = n - 1;
    RadioGrid grid;
    if (!radioGrid(part, n, r, &grid))
        return 0;
    const uint32_t flags = radioFlags(g, object);
    const int h = lineHeight(g, object);
    const int s = glyphSize(g, (flags & kRadioScale) != 0, h);
    const int q = k / grid.rows, rr = k % grid.rows;
    RECT out;
    // Centres one text line in the button's row: for the second row, 20 high, and a line of 16
    // this gives 20 + 10 - 8 = 22 below the cell's top. A line taller than its row could rise
    // above the cell, which the next test prevents.
    out.top = r.top + rr * grid.row_height + grid.row_height / 2 - h / 2;
    if (out.top < r.top)
        out.top = r.top;
    out.bottom = out.top + h < r.bottom ? out.top + h : r.bottom;
    out.left = r.left + q * grid.column_width;
    if (out.left < r.left)
        out.left = r.left;
    out.right = out.left + grid.column_width < r.right ? out.left + grid.column_width : r.right;
    if (!(flags & kTextLeft))
        out.left += s + s / 2;
    // The width is that of the display text, which is what the user sees; the data text serves
    // only to find the entry.
    const int width = textWidth(g, object, table->entries[k].display);
    if (out.left + width < out.right)
        out.right = out.left + width;
    if (object->flags & RF_GOBF_RIGHTTOLEFT) {
        const LONG w = out.right - out.left;
        out.left = static_cast<int16_t>(r.right - w - ((flags & kTextLeft) ? 2 * s : 0));
        out.right = out.left + w;
    }
    *rect = out;
    return 1;
}

namespace {

/* The button grid of a radio-button column in a cell rectangle, with its entry count. */
bool radioCell(RF_INSTANCE* g, RF_GOB* object, const RECT* cell, RadioGrid* grid, int* n)
{
    RF_GOB_COLUMN* part = partOf(object);
    // The part is tested first because radioFlags uses it unchecked. The kind test makes both
    // public functions below answer "none" for columns of another edit style.
    if (!part || !cell || (radioFlags(g, object) & RF_EDIT_KIND_MASK) != RF_EDIT_RADIOBUTTONS)
        return false;
    RF_CODE_TABLE* table = codeTableOf(g, object);
    if (!table || table->count < 2 || !radioGrid(part, table->count, *cell, grid))
        return false;
    *n = table->count;
    return true;
}

RECT entryArea(const RECT& cell, const RadioGrid& grid, int index)
{
    // The areas are whole multiples of the button size, so pixels left over by the division at the
    // right and bottom belong to no entry.
    const int q = index / grid.rows, rr = index % grid.rows;
    return RECT{cell.left + q * grid.column_width, cell.top + rr * grid.row_height,
                cell.left + (q + 1) * grid.column_width, cell.top + (rr + 1) * grid.row_height};
}

} // namespace

int rfRadioButtonAt(RF_INSTANCE* g, RF_GOB* object, const RECT* cell, int x, int y, RECT* area)
{
    RadioGrid grid;
    int n = 0;
    const POINT p{x, y};
    if (!radioCell(g, object, cell, &grid, &n) || !PtInRect(cell, p))
        return -1;
    const int q = (x - cell->left) / grid.column_width, rr = (y - cell->top) / grid.row_height;
    const int m = q * grid.rows + rr;
    // Rejects the leftover pixels and the empty places: in a cell 50 high with three rows of 16, a
    // point 49 down gives row 3, which does not exist, and with five entries in two columns the
    // sixth place has none. The area is written only on a hit.
    if (q >= grid.columns || rr >= grid.rows || m >= n)
        return -1;
    if (area)
        *area = entryArea(*cell, grid, m);
    return m;
}

int rfRadioEntryArea(RF_INSTANCE* g, RF_GOB* object, const RECT* cell, int index, RECT* area)
{
    RadioGrid grid;
    int n = 0;
    // The index may be any number and is checked here; the area pointer, optional in
    // rfRadioButtonAt, is required.
    if (!radioCell(g, object, cell, &grid, &n) || index < 0 || index >= n)
        return 0;
    *area = entryArea(*cell, grid, index);
    return 1;
}

void rfInvalidateRadioButtons(RF_INSTANCE* g, const RECT* cell, RF_GOB* object, int with_focus)
{
    if (!cell)
        return;
    // A new choice changes two buttons, the one cleared and the one set, so the whole cell is
    // repainted.
    invalidate(g, *cell);
    if (with_focus)
        invalidateStrips(g, *cell);
    (void)object;
}

void rfDrawCheckBoxCell(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, const RECT* rect, int32_t row)
{
    RF_GOB_COLUMN* part = partOf(object);
    if (!part || !rect || missesUpdate(g, c, *rect))
        return;
    const RF_EDIT_ATTRS& a = part->edit;
    char* value = valueText(g, row, object);
    // A value that matches none of the three shows as off, or as on when the column has no off
    // value. Case counts in these compares.
    int state = a.check_off ? kOff : kOn;
    if (sameText(value, a.check_on, false))
        state = kOn;
    else if (sameText(value, a.check_off, false))
        state = kOff;
    else if (sameText(value, a.check_other, false))
        state = kOther;
    if (value)
        qwstg_fee(g->stg, value);
    if (object->font)
        rfGetControlFont(g, object->font, c, 0);
    // The font must be selected before this measure. For a metafile the reference device context,
    // if there is one, supplies the line height.
    const int h = rfTextLineHeight(g, metafile(g) && c->ref_hdc ? c->ref_hdc : c->hdc);
    const int s = glyphSize(g, (part->edit_flags & kCheckScale) != 0, h);
    const RECT& r = *rect;
    // The box rectangle only decides whether the glyph touches the update region; drawCheckGlyph
    // works out the real position from the full cell.
    RECT label = r, box = r;
    if (part->edit_flags & kTextLeft) {
        box.left = r.right - s - s / 2;
    } else {
        label.left = r.left + s + s / 2;
        if ((!a.check_text || !*a.check_text) && object->alignment &&
            rfEvalNumericAttr(g, object->alignment) == kAlignCentre) {
            const int centre = (r.left + r.right - s) / 2;
            if (centre >= r.left)
                box.left = centre;
        }
        box.right = box.left + s + s / 2;
    }
    COLORREF back = 0;
    // Fills the cell, so it has to run before the label and the glyph are drawn over it.
    const COLORREF ink = prepareCell(g, c, object, row, r, &back);
    drawLabel(c, a.check_text, label, (object->flags & RF_GOBF_RIGHTTOLEFT) != 0, (part->edit_flags & kTextLeft) != 0, s);
    if (!missesUpdate(g, c, box))
        drawCheckGlyph(g, c->hdc, part->edit_flags, state, s, r, ink, back, object, hotCell(g, c, object, row));
    resetCaches(c);
}

void rfDrawRadioButtonCell(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, const RECT* rect, int32_t row)
{
    RF_GOB_COLUMN* part = partOf(object);
    if (!part || !rect || missesUpdate(g, c, *rect))
        return;
    if (object->font)
        rfGetControlFont(g, object->font, c, 0);
    const RECT& r = *rect;
    COLORREF back = 0;
    // Comes before the table test, so a column without usable entries still gets its background.
    const COLORREF ink = prepareCell(g, c, object, row, r, &back);
    RF_CODE_TABLE* table = codeTableOf(g, object);
    RadioGrid grid;
    if (!table || table->count < 2 || !radioGrid(part, table->count, r, &grid)) {
        resetCaches(c);
        return;
    }
    const uint32_t flags = radioFlags(g, object);
    const int h = rfTextLineHeight(g, metafile(g) && c->ref_hdc ? c->ref_hdc : c->hdc);
    const int s = glyphSize(g, (flags & kRadioScale) != 0, h);
    // If no entry matches, k equals the count and every button is drawn clear.
    const int k = chosenEntry(g, table, row, object);
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    const bool hot = hotCell(g, c, object, row);
    // hotCell is true only when a draw service exists, so the service can be used here without a
    // test. The -1 matches no entry index.
    const int hot_part = hot ? qw::grid::view::cellDrawService(g)->tracking.part : -1;
    for (int i = 0; i < table->count; ++i) {
        const int q = i / grid.rows, rr = i % grid.rows;
        RECT cell_row{r.left + q * grid.column_width, r.top + rr * grid.row_height,
                      r.left + (q + 1) * grid.column_width, r.top + (rr + 1) * grid.row_height};
        RECT label = cell_row;
        if (flags & kTextLeft)
            label.right -= s + s / 2;
        else
            label.left += s + s / 2;
        // Needed for each entry, because drawRadioGlyph leaves the device context in opaque mode
        // and the next label would otherwise paint a background box.
        const int mode = SetBkMode(c->hdc, TRANSPARENT);
        DrawTextA(c->hdc, table->entries[i].display ? table->entries[i].display : "", -1, &label,
                  DT_SINGLELINE | DT_VCENTER | (rtl ? DT_RTLREADING | DT_RIGHT : 0));
        SetBkMode(c->hdc, mode);
        drawRadioGlyph(g, c->hdc, flags, i == k, s, cell_row, ink, back, i == hot_part);
    }
    resetCaches(c);
}
