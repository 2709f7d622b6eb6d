// The XSL-FO renderer: the bands of the render run laid out on pages of the writer's flow (the header
// as the static content before the body, the footer after it, every other band stacked in the
// flow with a page break and the enclosing group headers repeated when it would end below the
// page), the document assembled at the end with the final page count in place of its tag, and the
// entries of Describe's DATA.XSLFO and SaveAs type 18.
// Relies on the writer and the object operations of this folder and the render run of grid/web.
#include "grid/export/xslfo/xslfo.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::xslfo {

namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;

char* workBuffer(RF_INSTANCE* g)
{
    const size_t size = g->definition && g->definition->text_limit > 0
                            ? static_cast<size_t>(g->definition->text_limit)
                            : 1;
    auto* text = static_cast<char*>(QwHeap_malloc(size < 256 ? 256 : size));
    if (text)
        text[0] = 0;
    return text;
}

// The body region of a band other than the header and the footer.
class BodyRegion : public CrfTextRegion {
public:
    BodyRegion(RF_INSTANCE* grid, CrfXSLFORenderer* renderer, RF_BAND* band)
        : CrfTextRegion(renderer, grid, band), text_(workBuffer(grid))
    {
    }
    ~BodyRegion() override { QwHeap_free(text_); }
    int32_t WriteRows(int32_t row, int count, int32_t limit) override;
    void Collect() override {}
    void BuildCells() override {}

private:
    char* text_;
    RF_GROUP* recordedGroup_ = nullptr;
};

int32_t BodyRegion::WriteRows(int32_t row, int count, int32_t limit)
{
    auto* r = static_cast<CrfXSLFORenderer*>(renderer_);
    RF_INSTANCE* g = grid_;
    if (!text_ || !r->writer)
        return 0;
    if (row == -1 && count == 0) {
        r->BreakPage();
        return 0;
    }
    const long height = rfUnitsToDeviceY(g, band_->height);
    if (r->paginate && r->pageY + height > r->writer->PageFlowHeight()) {
        r->BreakPage();
        if (recordedGroup_) {
            /* the enclosing group headers again at the top of the new page */
            for (RF_GROUP* gr = g->groups; gr; gr = gr->next) {
                if (gr->header_band && gr->header_band != band_) {
                    BodyRegion again(g, r, gr->header_band);
                    again.WriteRows(row, 0, kNoLimit);
                }
                if (gr == recordedGroup_)
                    break;
            }
        }
    }
    r->bandBottom = 0;
    /* the body begins below the page's header */
    r->WriteObjects(band_, row, limit, r->pageY - r->headerHeight, 0, text_);
    if (const RF_GROUP_BREAK* b = qw::grid::web::rfRowGroupBreaks(g, row); b && b->starts) {
        bool breaking = false;
        for (RF_GROUP* gr = g->groups; gr; gr = gr->next) {
            breaking = breaking || gr == b->starts;
            if (breaking && gr->header_band && gr->header_band->height > 1 && gr->header_band->first_object)
                recordedGroup_ = gr;
        }
    }
    const long advance = std::max(height, r->bandBottom);
    r->contentHeight += advance;
    r->pageY += advance;
    return 0;
}

// The header band, as the static content before the body.
class BeforeRegion : public CrfTextRegion {
public:
    BeforeRegion(RF_INSTANCE* grid, CrfXSLFORenderer* renderer, RF_BAND* band)
        : CrfTextRegion(renderer, grid, band), text_(workBuffer(grid))
    {
    }
    ~BeforeRegion() override { QwHeap_free(text_); }
    int32_t WriteRows(int32_t row, int, int32_t limit) override
    {
        auto* r = static_cast<CrfXSLFORenderer*>(renderer_);
        if (!text_ || !r->writer)
            return 0;
        r->writer->BeginRegionBefore();
        r->bandBottom = 0;
        r->WriteObjects(band_, row, limit, r->pageY, 0, text_);
        const long advance = std::max<long>(rfUnitsToDeviceY(grid_, band_->height), r->bandBottom);
        r->contentHeight += advance;
        r->pageY += advance;
        r->headerHeight = r->pageY;
        r->pictureY = 0; /* the body's pictures stand from its top, below the header */
        r->writer->EndRegionBefore();
        return 0;
    }
    void Collect() override {}
    void BuildCells() override {}

private:
    char* text_;
};

// The footer band, as the static content after the body.
class AfterRegion : public CrfTextRegion {
public:
    AfterRegion(RF_INSTANCE* grid, CrfXSLFORenderer* renderer, RF_BAND* band)
        : CrfTextRegion(renderer, grid, band), text_(workBuffer(grid))
    {
    }
    ~AfterRegion() override { QwHeap_free(text_); }
    int32_t WriteRows(int32_t row, int, int32_t limit) override
    {
        auto* r = static_cast<CrfXSLFORenderer*>(renderer_);
        if (!text_ || !r->writer)
            return 0;
        r->writer->BeginRegionAfter();
        r->bandBottom = 0;
        r->WriteObjects(band_, row, limit, 0, 1, text_);
        r->footerHeight = std::max<long>(rfUnitsToDeviceY(grid_, band_->height), r->bandBottom);
        r->writer->EndRegionAfter();
        return 0;
    }
    void Collect() override {}
    void BuildCells() override {}

private:
    char* text_;
};

}  // namespace

void CrfXSLFORenderer::Begin(RF_INSTANCE* g)
{
    grid = g;
    writer = new (std::nothrow) CrfXSLFO(g);
}

int32_t CrfXSLFORenderer::GetRowRange(int32_t* first, int32_t* end, int32_t* step)
{
    *first = 0;
    *end = rfPrimaryRowCount(grid);
    *step = grid->rows_per_detail > 1 ? grid->rows_per_detail : 1;
    return *end;
}

void CrfXSLFORenderer::BeginDocument()
{
    if (writer)
        writer->OpenFlow();
    maxRight = contentHeight = pageY = pictureY = footerHeight = 0;
}

void CrfXSLFORenderer::BeginRow(int32_t row, int)
{
    currentRow = row == 0 && rfPrimaryRowCount(grid) == 0 ? -1 : row;
}

void CrfXSLFORenderer::BreakPage()
{
    writer->PageBreak();
    ++pageCount;
    pageY = headerHeight;
    pictureY = 0; /* the top of the body, below the header */
}

void CrfXSLFORenderer::WriteObjects(RF_BAND* band, int32_t row, int32_t limit, long yOffset, int skipButtons,
                                    char* text)
{
    const unsigned long colour = qw::grid::web::rfBandColour(grid, band);
    bool columnSeen = false;
    long detailRow = 0;
    for (RF_GOB* o = band->first_object; o; o = o->next) {
        if (skipButtons && o->kind == RF_KIND_BUTTON)
            continue;
        if (o->kind == RF_KIND_COLUMN && o->part) {
            const long n = static_cast<RF_GOB_COLUMN*>(o->part)->row_in_detail;
            if (!columnSeen) {
                columnSeen = true;
                detailRow = n;
            } else if (n > detailRow) {
                if (row + n >= limit)
                    continue;
                BeginRow(static_cast<int32_t>(row + n), 0);
                detailRow = n;
            }
        }
        RF_HTML_STYLE style;
        qw::grid::web::rfHtmlStyleInit(&style);
        style.codePage = 1252;
        rfXslfoRenderObject(this, o, &style, text, row, colour);
        if (style.y != -1)
            style.y += yOffset;
        maxRight = std::max(maxRight, style.x + style.width);
        writer->Write("     ");
        RenderCell(o, &style, text);
        writer->NewLine();
    }
}

void CrfXSLFOAbsPositionRenderer::RenderBand(RF_BAND* band, int32_t row, int pass)
{
    CrfTextRegion* region = nullptr;
    if (band == grid->footer_band)
        region = new (std::nothrow) AfterRegion(grid, this, band);
    else if (grid->header_bands && band == grid->header_bands)
        region = new (std::nothrow) BeforeRegion(grid, this, band);
    else
        region = CreateRegion(band);
    if (!region)
        return;
    region->WriteRows(row, pass, kNoLimit);
    delete region;
}

CrfTextRegion* CrfXSLFOAbsPositionRenderer::CreateRegion(RF_BAND* band)
{
    return new (std::nothrow) BodyRegion(grid, this, band);
}

void CrfXSLFOAbsPositionRenderer::EndDocument(RF_HTML_BUFFER* out)
{
    if (!writer)
        return;
    writer->BeginDocument(out, maxRight, paginate ? writer->PageFlowHeight() : contentHeight, footerHeight,
                          headerHeight);
    writer->AppendStaticContent(out);
    writer->EndDocument(out);
    qw::grid::web::rfHtmlBufAppendStr(out, "\r\n");
    if (!out->text)
        return;
    /* the final page count in place of every page-count tag */
    static const char kTag[] = "<fo:page-count/>";
    const std::string count = std::to_string(pageCount);
    std::string text(out->text, out->length);
    for (size_t at = text.find(kTag); at != std::string::npos; at = text.find(kTag, at + count.size()))
        text.replace(at, sizeof kTag - 1, count);
    memcpy(out->text, text.c_str(), text.size() + 1);
    out->length = text.size();
}

void rfRenderXSLFO(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, char** text, size_t* capacity,
                   size_t* length)
{
    const int16_t style = grid->presentation_style;
    if (grid->object_count == 0 || style == RF_STYLE_GRAPH || style == RF_STYLE_COMPOSITE ||
        style == RF_STYLE_OLE || style == RF_STYLE_RICHTEXT)
        return;
    grid->export_flags |= RF_EXPORTF_XSLFO;
    RF_HTML_BUFFER document{};
    {
        CrfXSLFOAbsPositionRenderer renderer;
        RF_TEXT_RENDER_RUN run;
        rfTextRenderInit(&run, &renderer, grid);
        rfTextRenderRun(&run, &document, 0);
        rfTextRenderDone(&run);
    }
    grid->export_flags &= ~RF_EXPORTF_XSLFO;
    if (document.text)
        rfStrAppend(stg, pool, text, capacity, length, document.text);
    qw::grid::web::rfHtmlBufFree(&document);
}

}  // namespace qw::grid::xslfo
