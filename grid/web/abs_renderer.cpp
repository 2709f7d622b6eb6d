// The absolute-position renderer (HTML 4.0): every band instance (the header, each detail row,
// group headers and trailers, the summary and the footer) becomes one positioned SPAN stacked
// below the previous one, with its objects placed inside it by their own coordinates; the page is
// one relative container as high as the bands and as wide as the widest object (a layer for
// Navigator 4, a DIV for Navigator 6, a SPAN for the others).
// Relies on the HTML renderer, the cell builders and the HTML 4.0 tag writer of this folder.
#include "grid/web/web.h"

#include <stdio.h>

#include <algorithm>

#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr uint32_t kTransparent = 0x20000000u;
constexpr uint32_t kNoColor = 0x40000000u;
// A value with a bit set in this top byte is not written as a plain hex colour without further
// handling.
constexpr uint32_t kFlagBits = 0xFF000000u;

// The lowest byte is written first as red, then green, then blue; the top byte is ignored. So
// 0x000080FF gives "#ff8000".
std::string hexColor(unsigned long rgb)
{
    char text[16];
    snprintf(text, sizeof text, "#%02lx%02lx%02lx", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return text;
}

bool navigatorBefore6(const CrfHTMLGenContext* c) { return c && c->isNetscape && c->browserVersion < 6; }

// A size goes through the tag writer's Unit when that writer is a CrfHTML40. Without a context, or
// with another writer, the bare decimal number is returned.
std::string unitText(const CrfHTMLRenderer* r, long value)
{
    if (auto* w = dynamic_cast<CrfHTML40*>(r->context ? r->context->tagWriter : nullptr))
        return w->Unit(value);
    return std::to_string(value);
}

// Lives for one RenderBand call, so what must outlast a band (pageHeight, pageWidth, extraHeight)
// is kept in the renderer. Collect and BuildCells are empty because objects are placed by
// coordinates and need no cell matrix.
class CrfHTMLAbsPositionRegion : public CrfTextRegion {
public:
    CrfHTMLAbsPositionRegion(RF_INSTANCE* grid, CrfHTMLAbsPositionRenderer* renderer, RF_BAND* band)
        : CrfTextRegion(renderer, grid, band),
          text_(static_cast<char*>(QwHeap_malloc(grid->definition && grid->definition->text_limit > 0
                                                     ? static_cast<size_t>(grid->definition->text_limit)
                                                     : 1)))
    {
        if (text_)
            text_[0] = 0;
    }
    ~CrfHTMLAbsPositionRegion() override { QwHeap_free(text_); }
    int32_t WriteRows(int32_t row, int bandPass, int32_t lastRow) override;
    void Collect() override {}
    void BuildCells() override {}

private:
    // Owned scratch buffer, reused for the text of one object after another. It is null when the
    // allocation failed, and WriteRows then writes nothing.
    char* text_;
};

// Walks the band's objects twice. The first pass only measures, because the opening tag needs the
// width before any content is written; the second renders them again and writes the cells. Returns
// 0 in every case.
int32_t CrfHTMLAbsPositionRegion::WriteRows(int32_t row, int bandPass, int32_t lastRow)
{
    auto* r = static_cast<CrfHTMLAbsPositionRenderer*>(renderer_);
    RF_INSTANCE* g = grid_;
    CrfHTML32* t = r->context ? r->context->tagWriter : nullptr;
    if (row == -1 || !t || !text_)
        return 0;
    RF_ATTR_VALUE* colorAttr = band_->color;
    const unsigned long color = colorAttr ? static_cast<unsigned long>(colorAttr->dynamic || colorAttr->expr
                                                                           ? rfEvalNumericAttr(g, colorAttr)
                                                                           : colorAttr->raw_value)
                                          : 0;
    RF_HTML_STYLE bandStyle;
    rfHtmlStyleInit(&bandStyle);
    bandStyle.backColor = color;
    bandStyle.transparent = band_->height == 0 || (color & kTransparent) ? 1 : 0;
    // The top is taken before pageHeight grows, which is what stacks the bands: device heights of
    // 40 and then 20 give tops of 0 and 40 and leave pageHeight at 60.
    bandStyle.y = r->pageHeight;
    bandStyle.height = rfUnitsToDeviceY(g, band_->height);
    r->pageHeight += bandStyle.height;

    RF_HTML_BUFFER attributes{};
    r->RegionAttributes(&attributes, band_);

    // Starting from the page width so far keeps this span at least as wide as the objects already
    // written in earlier bands.
    long width = r->pageWidth;
    for (RF_GOB* o = band_->first_object; o; o = o->next) {
        RF_HTML_STYLE scratch;
        rfHtmlStyleInit(&scratch);
        rfHtmlRenderObject(r, o, &scratch, text_, row, color);
        width = std::max(width, scratch.x + scratch.width);
    }
    bandStyle.width = width;
    t->Span(attributes.text, &bandStyle, nullptr);
    // Cleared after the measuring pass, so that the amount added to pageHeight below is what
    // gathers while the cells are written.
    r->extraHeight = 0;

    bool columnSeen = false;
    long detailRow = 0;
    // The first column sets the starting detail row without a BeginRow; a later column with a
    // higher row_in_detail starts a new one. Values 0, 0, 1 at row 10 give one BeginRow(11),
    // before the third column. A column whose row would reach lastRow is skipped.
    for (RF_GOB* o = band_->first_object; o; o = o->next) {
        if (o->kind == RF_KIND_COLUMN && o->part) {
            const long n = static_cast<RF_GOB_COLUMN*>(o->part)->row_in_detail;
            if (!columnSeen) {
                columnSeen = true;
                detailRow = n;
            } else if (n > detailRow) {
                if (row + n >= lastRow)
                    continue;
                r->BeginRow(static_cast<int32_t>(row + n), 0);
                detailRow = n;
            }
        }
        RF_HTML_STYLE style;
        rfHtmlStyleInit(&style);
        rfHtmlRenderObject(r, o, &style, text_, row, color);
        r->pageWidth = std::max(r->pageWidth, style.x + style.width);
        t->Escaped("     ", 0);
        r->RenderCell(o, &style, text_);
        t->NewLine();
    }
    // This span's height is already written, so the extra height moves down the bands that follow
    // and enlarges the container.
    if (bandPass == 0)
        r->pageHeight += r->extraHeight;
    t->SpanEnd();
    rfHtmlBufFree(&attributes);
    return 0;
}

}  // namespace

void CrfHTMLAbsPositionRenderer::BeginDocument()
{
    if (navigatorBefore6(context)) {
        rfHtmlClearClientMarks(instance);
        const unsigned long color = instance->background_color;
        std::string layer;
        if (!(color & (kTransparent | kNoColor)))
            layer = (color & kFlagBits) ? std::string("silver") : hexColor(color);
        if (tags())
            tags()->Layer(layer.c_str());
        if (Web() && Script()) {
            currentRow = -1;
            WritePageScript();
        }
    } else {
        CrfHTMLRenderer::BeginDocument();
    }
    pageHeight = 0;
    pageWidth = 0;
}

// If the region cannot be allocated, the band is left out and pageHeight stays as it was. The row
// limit passed is the largest int32_t.
void CrfHTMLAbsPositionRenderer::RenderBand(RF_BAND* band, int32_t row, int pass)
{
    CrfTextRegion* region = CreateRegion(band);
    if (!region)
        return;
    region->WriteRows(row, pass, 0x7FFFFFFF);
    delete region;
}

// The caller owns the returned region and must delete it; null means the allocation failed.
CrfTextRegion* CrfHTMLAbsPositionRenderer::CreateRegion(RF_BAND* band)
{
    return new (std::nothrow) CrfHTMLAbsPositionRegion(instance, this, band);
}

// The container's opening tag is composed here, since its height and width are known only after
// the bands have run. The layer branch differs: its tag was issued in BeginDocument, so only the
// collected text and the closing tag remain.
void CrfHTMLAbsPositionRenderer::EndDocument(RF_HTML_BUFFER* out)
{
    rfHtmlBufAppendStr(out, "\r\n");
    const unsigned long color = instance->background_color;
    const bool clear = (color & (kTransparent | kNoColor)) != 0;
    if (navigatorBefore6(context)) {
        if (Web() && Script())
            WriteControlCompletion();
        if (tags())
            tags()->CopyTo(out);
        rfHtmlBufAppendStr(out, "</ILAYER>");
        rfHtmlBufAppendStr(out, "\r\n");
        return;
    }
    const bool navigator = context && context->isNetscape;
    std::string open = navigator ? "<DIV STYLE=\"position:relative; height:"
                                 : "<SPAN STYLE=\"position:relative; height:";
    // A pageWidth of 0, as when no band placed an object, becomes 100% instead of a zero width.
    open += unitText(this, pageHeight) +
            "; width:" + (pageWidth ? unitText(this, pageWidth) : std::string("100%"));
    const bool ie = context && context->isMSIE;
    if (navigator) {
        if (!clear)
            open += ";background-color:" + hexColor(rfResolveColor(static_cast<uint32_t>(color)));
    } else if (clear) {
        if (ie)
            open += ";background-color:transparent";
    } else if (color & kFlagBits) {
        // name can be null only in the MSIE case, where no system colour name was found; the
        // colour is then resolved and written in hex.
        const char* name = ie ? rfHtmlSystemColorName(color) : "silver";
        open += ";background-color:" +
                (name ? std::string(name) : hexColor(rfResolveColor(static_cast<uint32_t>(color))));
    } else {
        open += ";background-color:" + hexColor(color);
    }
    open += "\" >\r\n";
    rfHtmlBufAppendStr(out, open.c_str());
    // Must stay between the opening and closing tags, so that what the base class appends lands
    // inside the container.
    CrfHTMLRenderer::EndDocument(out);
    rfHtmlBufAppendStr(out, navigator ? "</DIV>" : "</SPAN>");
    rfHtmlBufAppendStr(out, "\r\n");
}

}  // namespace qw::grid::web
