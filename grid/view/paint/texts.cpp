/* Text objects and group boxes: the text attribute for the row in the object's font, colours and
 * background, one line or word-wrapped as the rectangle's height allows, through the renderer,
 * the foundation's text drawer or, for a turned font and metafile output, the rotated-text
 * drawer; the group box's caption geometry and its themed or classic frame. Relies on the
 * dispatch's object box and update test, the caches, borders, the renderer and its draw service. */
#include <mbstring.h>

#include <algorithm>

#include "foundation/foundation.h"
#include "grid/view/paint/draw_service.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr uint32_t kClipText = 0x40000000u; /* print_state: print.cliptext */
// Alignment 3 sets this bit beside the DT_ flags. In the opaque path it sends the text to
// shWinDrawText instead of the renderer.
constexpr UINT kJustify = 0x1000u;
constexpr int kGridPresentation = 1;
constexpr int kCrosstabPresentation = 4;
constexpr int kCaptionIndent = 8;
constexpr int kThemedNormal = 1;

bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINTING) != 0; }
bool metafile(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_METAFILE) != 0; }
// While a metafile is recorded, text is measured on the reference device context if there is one,
// otherwise on the drawing context itself.
HDC measuringDC(const RF_INSTANCE* g, const RF_PAINT_CONTEXT* c) { return metafile(g) && c->ref_hdc ? c->ref_hdc : c->hdc; }

// Never returns null: a missing part or a null evaluation becomes an empty string, so callers can
// test the first character directly.
const char* textOf(RF_INSTANCE* g, RF_GOB* object)
{
    auto* part = static_cast<RF_GOB_TEXT*>(object->part);
    const char* text = part ? rfEvalStringAttr(g, part->text) : nullptr;
    return text ? text : "";
}

/* The selected row's highlight (detail band, one row per detail line, on the screen), else the
 * object's colour. */
void textColour(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object)
{
    // A line record is looked up only for objects in the detail band, so objects in other bands
    // always take their own colour.
    RF_LINE_RECORD* line = object->band == g->detail_band ? rfLayoutLine(g, g->eval_row) : nullptr;
    const bool screen = !(g->view_flags & (RF_VIEW_PRINTING | RF_VIEW_PRINT_PREVIEW));
    if (line && g->rows_per_detail <= 1 && (line->flags & RF_LINEF_SELECTED) && screen) {
        SetTextColor(c->hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        c->text_color = 0xFFFFFFFFu; /* no longer what the cache selected */
        SetBkMode(c->hdc, TRANSPARENT);
        // Both drawing functions call this after rfSetBackground, so this is the value their
        // transparent tests see: they skip the background fill and the row's highlight stays
        // visible behind the text.
        c->transparent = 1;
        return;
    }
    rfSetTextColor(g, static_cast<uint32_t>(rfAttrForRow(g, object->color)), c);
}

void rendererText(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, const char* text, RECT* rect, UINT flags)
{
    if (auto* renderer = static_cast<rf_rendering_engine*>(g->renderer))
        renderer->drawText(c->hdc, text, -1, rect, flags);
    else
        DrawTextA(c->hdc, text, -1, rect, flags);
}

/* PatBlt of the context's background colour. */
void fillBackground(RF_PAINT_CONTEXT* c, const RECT* rect)
{
    // The mask drops the high byte and leaves a plain RGB value. PATCOPY paints with the selected
    // brush, and the old pen and brush are put back afterwards.
    HGDIOBJ old_pen, old_brush;
    rfSelectFillBrush(c->hdc, c->bk_color & 0xFFFFFFu, &old_pen, &old_brush);
    PatBlt(c->hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
    rfRestoreGdi(c->hdc, old_pen, old_brush);
}

// In tenths of a degree, as in LOGFONT, so 900 is a quarter turn. A result above 0 also proves
// that current_font is not null, which the opaque branch of rfDrawTextObject relies on.
LONG escapementOf(const RF_PAINT_CONTEXT* c) { return c->current_font ? c->current_font->logfont.lfEscapement : 0; }

} // namespace

void rfDrawRotatedText(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, const char* text, RECT* rect, const LOGFONTA* font,
                       UINT flags)
{
    // shDrawText takes a non-const font, so it gets a copy and the cached font stays as it was.
    LOGFONTA copy = *font;
    UINT rotation = SH_ROT_TOP | SH_ROT_PIVOT_HCENTER | SH_ROT_PIVOT_TOP;
    // Only the horizontal alignment is read from the flags: right is tested before centre, and
    // anything else, justified text included, is set left. Wrapping, single-line and clipping
    // flags have no effect here.
    if (flags & DT_RIGHT)
        rotation |= SH_ROT_RIGHT;
    else if (flags & DT_CENTER)
        rotation |= SH_ROT_CENTER;
    else
        rotation |= SH_ROT_LEFT;
    shDrawText(c->hdc, text, rect, &copy, rotation, measuringDC(g, c));
}

void rfDrawTextObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object)
{
    /* 1. the box; a turned text is drawn whatever the update region */
    RF_OBJECT_BOX box;
    const bool meets = rfObjectBox(g, c, object, 1, &box) != 0;
    if (!meets && !(object->font && object->font->escapement))
        return;
    /* 2 to 4. font, background, colour, text */
    rfGetControlFont(g, object->font, c, 0);
    rfSetBackground(g, &object->background, c);
    textColour(g, c, object);
    const char* text = textOf(g, object);
    /* 5. the flags */
    UINT flags = 0;
    switch (static_cast<int16_t>(rfAttrForRow(g, object->alignment))) {
    case 1: flags = DT_RIGHT; break;
    case 2: flags = DT_CENTER; break;
    case 3: flags = kJustify; break;
    default: break;
    }
    const int line = c->current_font && c->current_font->line_height > 0 ? c->current_font->line_height
                                                                        : rfTextLineHeight(g, c->hdc);
    // Text wraps only if about one and a half lines fit. With a line height of 16 the limit is 24:
    // a box 23 high gets a single line, one 24 high is wrapped.
    if (box.inner.bottom - box.inner.top < line + line / 2) {
        flags |= DT_SINGLELINE;
        // DT_VCENTER works only together with DT_SINGLELINE, so it is set in this branch alone,
        // and only on paper.
        if (printing(g))
            flags |= DT_VCENTER;
    } else {
        flags |= DT_WORDBREAK;
    }
    // Printed text may run outside its box only if clipping is not asked for, there is no border
    // to cross and the style is neither grid nor crosstab, where it would run into neighbouring
    // cells.
    if (printing(g) && !(g->print_state & kClipText) && box.border == 0 &&
        g->presentation_style != kGridPresentation && g->presentation_style != kCrosstabPresentation)
        flags |= DT_NOCLIP;
    /* 6. the output */
    const LONG escapement = escapementOf(c);
    const bool autosized = (object->flags & RF_GOBF_HEIGHT_AUTOSIZE) != 0;
    // The drawers take a non-const rectangle, so they work on a copy and the border below still
    // gets the original box.
    RECT r = box.inner;
    if (!c->transparent) {
        if (escapement > 0) {
            rfDrawRotatedText(g, c, text, &r, &c->current_font->logfont, flags);
        } else {
            fillBackground(c, &r);
            // The box has just been filled, so the text is drawn without its own background. The
            // mode then returns to OPAQUE to match the context's transparent field, which is 0 in
            // this branch.
            SetBkMode(c->hdc, TRANSPARENT);
            if (metafile(g) && c->current_font)
                rfDrawRotatedText(g, c, text, &r, &c->current_font->logfont, flags);
            else if (autosized || (flags & kJustify))
                shWinDrawText(c->hdc, text, -1, &r, flags, c->clip_region);
            else
                rendererText(g, c, text, &r, flags);
            SetBkMode(c->hdc, OPAQUE);
        }
    } else if ((escapement > 0 || metafile(g)) && c->current_font) {
        rfDrawRotatedText(g, c, text, &r, &c->current_font->logfont, flags);
    } else if (autosized) {
        shWinDrawText(c->hdc, text, -1, &r, flags, c->clip_region);
    } else {
        rendererText(g, c, text, &r, flags);
    }
    /* 7. the border over the text */
    if (box.border)
        rfDrawBorder(g, c, object, &box.inner, box.border, nullptr);
}

// Takes the object's rectangle in R and returns the caption strip T, the gap G in the frame line,
// the outer frame F and the inner border box B. R is overwritten last with the total extent,
// because F and B are computed from its old value. The object's font must be selected before the
// call.
void rfGroupFrameTextExtent(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, RECT* R, RECT* T, RECT* G,
                            RECT* F, RECT* B)
{
    HDC dc = measuringDC(g, c);
    const int style = static_cast<int16_t>(rfAttrForRow(g, object->border));
    int insets[4] = {};
    POINT indent{kCaptionIndent, 0};
    rfBorderInsets(g, style, insets, &indent);
    const int il = insets[0], it = insets[1], ir = insets[2], ib = insets[3];
    // The indent starts at 8 but rfBorderInsets can change it through the pointer. With 8, the
    // padding q is 2.
    const int w = indent.x, q = w / 4;
    const char* text = textOf(g, object);
    // Without a caption the strip has no height, so the frame's line runs along the top of the
    // object instead of half a line lower.
    if (!*text) {
        *T = RECT{R->left, R->top, R->right, R->top};
    } else {
        SIZE size{};
        rfTextExtent(g, dc, text, &size, 0);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        LONG cx = size.cx;
        // DrawText swallows the '&' that marks a shortcut letter, so about one character is taken
        // off. The multibyte search does not mistake the second byte of a double-byte character
        // for it.
        if (_mbschr(reinterpret_cast<const unsigned char*>(text), '&'))
            cx -= tm.tmAveCharWidth;
        if (rfZoomFactor(g) > 1.0)
            cx += tm.tmAveCharWidth / 2;
        T->top = R->top;
        T->bottom = R->top + size.cy;
        // Right-to-left captions mirror the layout. In both directions the caption is cut at the
        // far side of the object, so a long text cannot widen the frame.
        if (object->flags & RF_GOBF_RIGHTTOLEFT) {
            T->right = R->right - w;
            T->left = std::max<LONG>(R->left, T->right - q - cx);
        } else {
            T->left = R->left + w;
            T->right = std::min<LONG>(R->right, T->left + cx + q);
        }
    }
    // With R.left 100, an indent of 8 and a text 40 wide, T runs from 108 to 150 and G from 109 to
    // 149, which leaves 1 unit on each side of the text.
    const int h = q / 2;
    *G = RECT{T->left + q - h, T->top, T->right - q + h, T->bottom};
    // The frame's line runs through the middle of the caption. With a caption 16 high and a top
    // inset of 2, F starts 7 below the object's top and B 9 below it.
    const int m = (T->bottom - T->top) / 2;
    *F = RECT{R->left - il, R->top + m - it + it / 2, R->right + ir, R->bottom + ib};
    *B = RECT{R->left, R->top + m + it / 2, R->right, R->bottom};
    *R = RECT{F->left, T->top, F->right, F->bottom};
}

void rfDrawGroupFrameObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object)
{
    /* 1. the rectangle (no autosize), font, background and the caption geometry */
    const int32_t row = g->eval_row;
    RECT R;
    R.left = rfObjXToWindow(g, c->pane, rfObjectX(g, object, c, row), 1);
    R.right = R.left + static_cast<int16_t>(rfAttrForRow(g, object->width));
    R.top = rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, object, c, row), 1);
    R.bottom = R.top + static_cast<int16_t>(rfObjectHeight(g, object, c, row, 0));
    rfGetControlFont(g, object->font, c, 0);
    rfSetBackground(g, &object->background, c);
    RECT T, G, F, B;
    rfGroupFrameTextExtent(g, c, object, &R, &T, &G, &F, &B);
    // Tested only now because R has grown to include the caption and the border insets, so an
    // update that touches just the outer edge still redraws the object.
    if (!rfRectMeetsUpdate(g, c, &R))
        return;
    /* 2. colour and text */
    textColour(g, c, object);
    const char* text = textOf(g, object);
    /* 3. the frame: themed with the caption gap left out, else the border open at the caption */
    auto* renderer = static_cast<rf_rendering_engine*>(g->renderer);
    // The themed frame is for the screen only; printing always takes the classic border.
    CRFCTRL_DrawService* themed = renderer && !printing(g) ? renderer->drawService() : nullptr;
    if (themed) {
        // Keeps the themed frame line from running through the caption. The gap is added back to
        // the clip region afterwards, since the caption itself is drawn there.
        ExcludeClipRect(c->hdc, G.left, G.top, G.right, G.bottom);
        themed->DrawGroupFrame(c->hdc, kThemedNormal, &B);
        HRGN gap = CreateRectRgnIndirect(&G);
        // The clip region takes a copy of the region's data, so the handle can be deleted straight
        // away.
        ExtSelectClipRgn(c->hdc, gap, RGN_OR);
        DeleteObject(gap);
    } else {
        const int style = static_cast<int16_t>(rfAttrForRow(g, object->border));
        rfDrawBorder(g, c, object, &B, style, &T);
    }
    // Reading order reaches only the renderer, which is why an autosized right-to-left caption is
    // kept away from shWinDrawText below.
    const UINT direction = (object->flags & RF_GOBF_RIGHTTOLEFT) ? DT_RTLREADING : 0;
    if (!c->transparent) {
        /* 4. opaque */
        if (!themed) {
            // Done only for the classic frame: filling B after DrawGroupFrame would paint over the
            // themed frame. The caption strip is filled separately because its upper half lies
            // above B.
            fillBackground(c, &B);
            fillBackground(c, &T);
        }
        SetBkMode(c->hdc, TRANSPARENT);
        if (metafile(g) && c->current_font)
            rfDrawRotatedText(g, c, text, &G, &c->current_font->logfont, DT_SINGLELINE);
        else if ((object->flags & RF_GOBF_HEIGHT_AUTOSIZE) && !direction)
            shWinDrawText(c->hdc, text, -1, &G, DT_SINGLELINE, c->clip_region);
        else
            rendererText(g, c, text, &G, DT_SINGLELINE | direction);
        SetBkMode(c->hdc, OPAQUE);
    } else if (metafile(g) && c->current_font) {
        /* 5. transparent */
        rfDrawRotatedText(g, c, text, &G, &c->current_font->logfont, DT_SINGLELINE);
    } else {
        SetBkMode(c->hdc, TRANSPARENT);
        rendererText(g, c, text, &G, DT_SINGLELINE | direction);
    }
}
