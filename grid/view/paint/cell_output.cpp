/* The parts of cell drawing that column objects, computed fields and buttons share: the selected
 * row's highlight test, the one-and-a-half-line rule, the output of a cell's text by its kind and
 * the picture of a cell whose value names a picture file. Relies on this folder's caches and the
 * renderer, the foundation's text drawing and images. */
#include <string.h>

#include "foundation/foundation.h"
#include "grid/view/paint/cells.h"
#include "grid/view/rendering_engine.h"

namespace qw::grid::view {

namespace {

bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINTING) != 0; }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
bool metafile(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_METAFILE) != 0; }

void multiLine(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, const CellText& cell)
{
    RECT r = cell.rect;
    char* copy = nullptr;
    // Without the hook, or when it returns null, the text is drawn with its tabs. A copy comes
    // from the grid's storage and goes back there.
    if (cell.tabs_as_blanks && rfViewHooks().str_replace_char)
        copy = rfViewHooks().str_replace_char(g->stg, g->stg_pool, cell.text, '\t', "    ");
    shWinDrawText(c->hdc, copy ? copy : cell.text, -1, &r, cell.flags, c->clip_region);
    if (copy)
        qwstg_fee(g->stg, copy);
}

void themedText(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, const CellText& cell)
{
    CRFCTRL_DrawService* service = cellDrawService(g);
    // With a length of -1 the count includes the terminator, so an empty string gives 1 and zero
    // means failure. For "abc" units is 4, the buffer holds 5 and the length passed on is 3.
    const int units = MultiByteToWideChar(CP_ACP, 0, cell.text, -1, nullptr, 0);
    if (!service || units <= 0)
        return;
    auto* wide = static_cast<wchar_t*>(qwstg_alc(g->stg, (units + 1) * sizeof(wchar_t), g->stg_pool));
    if (!wide)
        return; /* no copy, no text */
    MultiByteToWideChar(CP_ACP, 0, cell.text, -1, wide, units + 1);
    service->DrawEditText(c->hdc, cell.themed_state, wide, static_cast<int>(wcslen(wide)), cell.flags, &cell.rect);
    qwstg_fee(g->stg, wide);
}

} // namespace

// PatBlt fills the exact width and height, so the null-pen corrections used for borders do not
// apply here.
void fillWithBackground(RF_PAINT_CONTEXT* c, const RECT& r)
{
    HBRUSH brush = CreateSolidBrush(rfResolveColor(c->bk_color));
    HGDIOBJ old = SelectObject(c->hdc, brush);
    PatBlt(c->hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    SelectObject(c->hdc, old);
    DeleteObject(brush);
}

// Null stands for classic drawing, and callers must test for it: printing gives it, and so does a
// grid without a renderer.
CRFCTRL_DrawService* cellDrawService(RF_INSTANCE* g)
{
    if (printing(g) || !g->renderer)
        return nullptr;
    return static_cast<rf_rendering_engine*>(g->renderer)->drawService();
}

bool rowSelected(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    return line && (line->flags & RF_LINEF_SELECTED);
}

// The highlight exists only in the detail band and only on the screen. With single_line_only set,
// a grid with several rows per detail is left out too.
bool cellHighlighted(RF_INSTANCE* g, RF_GOB* o, int32_t row, bool single_line_only)
{
    if (o->band != g->detail_band || printing(g) || preview(g))
        return false;
    if (single_line_only && g->rows_per_detail != 1)
        return false;
    return rowSelected(g, row);
}

// The limit is one and a half lines in whole numbers. With a line height of 16 it is 24: a height
// of 23 is forced to one line, 24 keeps its word breaks. DT_VCENTER needs DT_SINGLELINE, so it is
// added only here.
UINT oneLineRule(RF_INSTANCE* g, const RECT& rect, int line_height, UINT flags)
{
    if (rect.bottom - rect.top < line_height + line_height / 2) {
        flags = (flags & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE;
        if (printing(g))
            flags |= DT_VCENTER;
    }
    return flags;
}

bool hasEscapementAttr(const RF_GOB* o) { return o->font && o->font->escapement; }

int16_t fontEscapement(RF_INSTANCE* g, RF_GOB* o)
{
    return hasEscapementAttr(o) ? static_cast<int16_t>(rfAttrForRow(g, o->font->escapement)) : 0;
}

void rendererDrawText(RF_INSTANCE* g, HDC dc, const char* text, RECT* rect, UINT flags)
{
    if (auto* renderer = static_cast<rf_rendering_engine*>(g->renderer))
        renderer->drawText(dc, text, -1, rect, flags);
    else
        DrawTextA(dc, text, -1, rect, flags);
}

// Rotation is tested first in both halves, then metafile output, then several lines. The themed
// drawing is reached only in the transparent half, for plain left-to-right text on one line.
void drawCellText(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB*, RF_FONT_ENTRY* font, const CellText& cell)
{
    RECT r = cell.rect;
    LOGFONTA logfont{};
    if (font)
        logfont = font->logfont;
    const UINT rtl = cell.right_to_left ? DT_RTLREADING : 0;
    if (c->transparent == 0) {
        if (cell.escapement > 0) {
            rfDrawRotatedText(g, c, cell.text, &r, &logfont, cell.flags);
            return;
        }
        // The fill comes first and the text is then drawn in transparent mode, so it does not
        // paint boxes of its own over the background.
        fillWithBackground(c, r);
        SetBkMode(c->hdc, TRANSPARENT);
        if (metafile(g))
            rfDrawRotatedText(g, c, cell.text, &r, &logfont, cell.flags);
        else if (cell.multi_line && !cell.right_to_left)
            multiLine(g, c, cell);
        else
            rendererDrawText(g, c->hdc, cell.text, &r, cell.flags | rtl);
        SetBkMode(c->hdc, OPAQUE);
        return;
    }
    if (cell.escapement > 0 || metafile(g))
        rfDrawRotatedText(g, c, cell.text, &r, &logfont, cell.flags);
    else if (cell.multi_line && !cell.right_to_left)
        multiLine(g, c, cell);
    else if (cell.right_to_left)
        rendererDrawText(g, c->hdc, cell.text, &r, cell.flags | rtl);
    else if (cell.themed)
        themedText(g, c, cell);
    else
        rendererDrawText(g, c->hdc, cell.text, &r, cell.flags);
}

void drawCellPicture(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o, int32_t row_key, const RECT& rect, const char* file)
{
    if (!rfRectMeetsUpdate(g, c, &rect) || !file || !*file)
        return;
    // An entry found here owns its picture, so held decides further down who may destroy the
    // image.
    int32_t slot = rfAnimationSlot(g, o, row_key, nullptr, 0);
    auto* entry = slot >= 0 ? &static_cast<RF_ANIMATION_ENTRY*>(g->anim_entries)[slot] : nullptr;
    auto* image = entry ? static_cast<osImageRecord*>(entry->picture) : nullptr;
    const bool held = image != nullptr;
    if (entry && !image)
        return; /* an entry whose animation stopped holds nothing to draw */
    if (!image) {
        osImageRequest request{};
        request.storage = g->stg;
        request.pool = g->stg_pool;
        request.dc = c->hdc;
        request.name = file;
        request.width = rect.right - rect.left;
        request.height = rect.bottom - rect.top;
        image = osImageCreate(&request);
        if (!image)
            return;
    }
    if (printing(g)) {
        osImagePrint(image, c->hdc, rect.left, rect.top);
        // A held picture still belongs to its table entry and must outlive the print.
        if (!held)
            osImageDestroy(image);
        return;
    }
    osImageDraw(image, c->hdc, rect.left, rect.top);
    long delay = 0;
    if (held) {
        // The entry's pointer is cleared before the image is destroyed, so the table does not keep
        // a handle to freed memory. The empty entry stays, and the test near the top then skips
        // this cell.
        if (!osAnimatedPictureTimer(image, &delay)) {
            /* the animation stopped: the entry lets its picture go and is never drawn again */
            entry->picture = nullptr;
            entry->timer_restart = 0;
            osImageDestroy(image);
            return;
        }
    } else {
        /* a new picture: a still one is freed after drawing (the reset only rewinds a new one) */
        if (!osAnimatedPictureReset(image) || !osAnimatedPictureTimer(image, &delay)) {
            osImageDestroy(image);
            return;
        }
        // From here the table owns the image. If no slot is given, ownership stays in this
        // function and the image is freed after its one drawing.
        slot = rfAnimationSlot(g, o, row_key, image, 1);
        if (slot < 0) {
            osImageDestroy(image); /* the table cannot grow: drawn still */
            return;
        }
    }
    // Looked up again by index: entry is null for a new picture, and a table that has just grown
    // may have moved.
    entry = &static_cast<RF_ANIMATION_ENTRY*>(g->anim_entries)[slot];
    entry->picture = image;
    // Moves on before reading the timer, so the delay stored is that of the frame drawn last.
    osAnimatedPictureNext(image);
    osAnimatedPictureTimer(image, &delay);
    entry->delay = delay;
    osAnimatedPictureDraw(image, g->hwnd, rect.left, rect.top);
}

} // namespace qw::grid::view
