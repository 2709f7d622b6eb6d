/* Computed-field objects: the value of an expression for the row, formatted with the display
 * format, or the picture a picture expression names. They share the column objects' rectangle,
 * colour and output rules, without edit styles, right to left or themed text: the themed field
 * is always read-only, the highlight needs one row per detail line, and the border comes after
 * the colours. Relies on the paint half of this folder and the evaluator's formatted values. */
#include <string.h>

#include "foundation/foundation.h"
#include "grid/view/paint/cells.h"

using namespace qw::grid::view;

namespace {

constexpr uint16_t kPictureRoot = 42; /* the root code of a picture expression */
constexpr int kStateReadOnly = 6;
constexpr int kBorderLowered = 5;

/* The expression's source text, kept with its root. */
const char* sourceText(const RF_EXPR_NODE* root) { return reinterpret_cast<const RF_EXPR_ROOT*>(root)->text; }

} // namespace

void rfDrawComputeObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    auto* part = static_cast<RF_GOB_COMPUTE*>(o->part);
    if (!part || !part->expression)
        return;
    const bool names = (g->view_flags & RF_VIEW_NAMES_MODE) != 0;
    const int32_t row = g->eval_row;
    RECT r;
    r.left = rfObjXToWindow(g, c->pane, rfObjectX(g, o, c, row), 1);
    r.right = r.left + static_cast<int16_t>(rfAttrForRow(g, o->width));
    r.top = rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, o, c, row), 1);
    r.bottom = r.top + static_cast<int16_t>(rfObjectHeight(g, o, c, row, names ? 0 : 1));
    const auto border = static_cast<int16_t>(rfAttrForRow(g, o->border));
    RECT outer;
    rfRectWithBorder(g, border, &r, &outer);
    if (!rfRectMeetsUpdate(g, c, &outer) && !hasEscapementAttr(o))
        return;

    long format_colour = 0;
    char* text = nullptr;
    if (names) {
        const char* source = sourceText(part->expression);
        text = qwstg_strdup(g->stg, source ? source : "", g->stg_pool);
    } else {
        /* the evaluator formats for the grid's evaluation row */
        const int32_t saved = g->eval_row;
        g->eval_row = row;
        try {
            text = rfFormatValue(g, o, &format_colour);
        } catch (...) {
            if (rfIsInstance(g))
                g->eval_row = saved;
            throw;
        }
        g->eval_row = saved;
    }
    if (!text)
        return;
    if (part->expression->code == kPictureRoot && !names) {
        drawCellPicture(g, c, o, row, r, text);
        qwstg_fee(g->stg, text);
        return;
    }
    RF_FONT_ENTRY* font = rfGetControlFont(g, o->font, c, 0);
    rfSetBackground(g, &o->background, c);
    const bool highlighted = cellHighlighted(g, o, row, true);
    if (highlighted) {
        rfSetTextColor(g, 0x08000000u | COLOR_HIGHLIGHTTEXT, c);
        SetBkMode(c->hdc, TRANSPARENT);
        c->transparent = 1; /* the band's highlight shows through */
    } else {
        rfSetTextColor(g, format_colour ? static_cast<uint32_t>(format_colour)
                                        : static_cast<uint32_t>(rfAttrForRow(g, o->color)),
                       c);
    }
    if (g->selection)
        rfSelectionHighlight(g, c, o, &r);

    const int alignment = static_cast<int16_t>(rfAttrForRow(g, o->alignment));
    UINT format = alignment == 1 ? 0x812u : alignment == 2 ? 0x811u : alignment == 3 ? 0x1810u : 0x810u;
    format = oneLineRule(g, r, font ? font->line_height : rfTextLineHeight(g, c->hdc), format);
    if (names)
        format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE;

    CRFCTRL_DrawService* service = cellDrawService(g);
    if (service && border == kBorderLowered) {
        RECT field = r;
        service->DrawEditBackground(c->hdc, kStateReadOnly, &field);
        service->GetEditContentRect(c->hdc, kStateReadOnly, &field, &r);
    } else if (border) {
        rfDrawBorder(g, c, o, &r, border, nullptr);
    }
    CellText cell{};
    cell.text = text;
    cell.rect = r;
    cell.flags = format;
    cell.escapement = fontEscapement(g, o);
    cell.multi_line = ((o->flags & RF_GOBF_HEIGHT_AUTOSIZE) || alignment == 3) && !names;
    drawCellText(g, c, o, font, cell);
    qwstg_fee(g->stg, text);
}
