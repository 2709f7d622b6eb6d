// The table renderers: a page as one HTML table whose columns are the distinct left and right
// edges of the band objects (in eighths of an inch) and whose rows are the band rows, each object
// in one cell spanning the columns and rows it covers; header, summary and footer cells are TH,
// detail and group cells TD. Also the plain data table (column headings and item texts) of the
// page text for grids that have no page of their own.
// Relies on the table layout of the presentation (edges, band rows, cell matrix), the HTML
// renderer, the cell builders and the tag writers.
#include "grid/web/web.h"

#include <string.h>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr uint32_t kTransparent = 0x20000000u;
constexpr uint32_t kNoColor = 0x40000000u;

// Either value means that no object lies at this place. Test this and coveredSlot before casting a
// slot to a cell pointer, as the markers are not addresses.
bool emptySlot(uintptr_t slot) { return slot == 0 || slot == RF_TABLE_EMPTY_ROW; }

// The place belongs to an object whose cell starts further left or above. Its colspan or rowspan
// already fills it, so writing a cell here would push the rest of the row to the right.
bool coveredSlot(uintptr_t slot) { return slot == RF_TABLE_LEFT_COVERED || slot == RF_TABLE_ABOVE_COVERED; }

// Copies the owner's column count and range when built, so it must be created after BuildTableGrid
// has fixed the columns and dropped when they are built anew.
class CrfHTMLTableRegion : public CrfSGMLTableRegion {
public:
    CrfHTMLTableRegion(RF_INSTANCE* grid, CrfHTMLTableRenderer* owner, RF_BAND* band)
        : CrfSGMLTableRegion(owner, grid, band, owner->column_count, owner->first_column, owner->last_column, 0),
          owner_(owner)
    {
    }
    int32_t WriteRows(int32_t row, int bandPass, int32_t lastRow) override;

private:
    CrfHTMLTableRenderer* owner_;
};

// Writes the band's cell matrix once for the given row, one TR per matrix row. The last parameter
// is ignored and the result is always 0. An empty band, row -1 or a missing tag writer or text
// buffer writes nothing.
int32_t CrfHTMLTableRegion::WriteRows(int32_t row, int bandPass, int32_t)
{
    CrfHTMLTableRenderer* r = owner_;
    CrfHTML32* t = r->context ? r->context->tagWriter : nullptr;
    if (!row_count || row == -1 || !t || !text_buffer)
        return 0;
    RF_INSTANCE* g = grid_;
    RF_ATTR_VALUE* colorAttr = band_->color;
    // A constant colour is read straight from the attribute; a dynamic one or an expression is
    // evaluated on each call, as it may differ between rows. A band without the attribute gets 0.
    const unsigned long color = colorAttr ? static_cast<unsigned long>(colorAttr->dynamic || colorAttr->expr
                                                                           ? rfEvalNumericAttr(g, colorAttr)
                                                                           : colorAttr->raw_value)
                                          : 0;
    RF_HTML_STYLE rowStyle;
    rfHtmlStyleInit(&rowStyle);
    rowStyle.backColor = color;
    rowStyle.transparent = band_->height == 0 || (color & kTransparent) ? 1 : 0;
    const int noWrap = static_cast<int>(r->context->noWrap);
    for (int32_t rr = 0; rr < matrix_rows; ++rr) {
        t->Row(nullptr, &rowStyle);
        t->NewLine();
        for (int32_t c = 0; c < matrix_columns; ++c) {
            const uintptr_t s = slot(rr, c);
            // An empty place still needs a cell, otherwise the objects after it would slide into
            // the wrong columns.
            if (emptySlot(s)) {
                t->Write("    ");
                t->Cell(nullptr, nullptr, 0, 0, 0, 0);
                r->RenderCell(nullptr, nullptr, nullptr);
                t->CellEnd();
            } else if (!coveredSlot(s)) {
                auto* cell = reinterpret_cast<RF_TABLE_CELL*>(s);
                RF_GOB* o = cell->object;
                RF_HTML_STYLE style;
                rfHtmlStyleInit(&style);
                style.bandPass = bandPass;
                // Fills both the style and the shared text buffer. The next object overwrites that
                // buffer, so RenderCell below must use the text within this pass of the loop.
                rfHtmlRenderObject(r, o, &style, text_buffer, row, color);
                // The end column and row are exclusive: an object from column 2 to end column 5
                // spans 3 columns.
                const int colSpan = cell->end_column - cell->first_column;
                const int rowSpan = cell->end_row - cell->first_row;
                t->Write("    ");
                RF_HTML_BUFFER attributes{};
                const int has = r->CellAttributes(&attributes, o, &style);
                const char* text = has ? attributes.text : nullptr;
                // A button's cell gets no style of its own; the style still reaches the button
                // through RenderCell.
                RF_HTML_STYLE* cellStyle = o->kind == RF_KIND_BUTTON ? nullptr : &style;
                if (bandPass)
                    t->HeaderCell(text, cellStyle, colSpan, rowSpan, 0);
                else
                    t->Cell(text, cellStyle, colSpan, rowSpan, 0, noWrap);
                r->RenderCell(o, &style, text_buffer);
                if (bandPass)
                    t->HeaderCellEnd();
                else
                    t->CellEnd();
                rfHtmlBufFree(&attributes);
            }
            t->NewLine();
        }
        t->RowEnd();
        t->NewLine();
    }
    return 0;
}

}  // namespace

CrfHTMLTableRenderer::CrfHTMLTableRenderer(CrfHTMLGenContext* c, int32_t tabFirst, int32_t tabLast, int16_t rx,
                                           int16_t ry, int32_t resolveOverlaps)
    : CrfSGMLTableRenderer(tabFirst, tabLast, rx, ry, resolveOverlaps), CrfHTMLRenderer(c)
{
    if (context)
        context->wrapInSpan = 0;
}

// The base Begin may have just built the context, so wrapInSpan is cleared again here; the
// constructor could do it only for a context it was given. The table base keeps its own grid
// pointer, which is set here too.
void CrfHTMLTableRenderer::Begin(RF_INSTANCE* g)
{
    CrfHTMLRenderer::Begin(g);
    grid = g;
    if (context)
        context->wrapInSpan = 0;
}

// Prepares the table for a new document. Regions of an earlier document go first because they hold
// its columns; then the objects' edges are collected and the columns built from them, which the
// width row at the end reads.
void CrfHTMLTableRenderer::BeginDocument()
{
    for (const auto& known : regions_)
        delete known.second;
    regions_.clear();
    CrfHTMLRenderer::BeginDocument();
    rfTableCellsCollect(this);
    BuildTableGrid();
    CrfHTML32* t = tags();
    if (!t)
        return;
    // A page of many rows grows its body in one step: room for a cell of 32 bytes an object of
    // the detail band and row, and the table around them.
    long objects = 0;
    for (RF_GOB* o = instance->detail_band ? instance->detail_band->first_object : nullptr; o; o = o->next)
        ++objects;
    const long rows = lastRow > firstRow ? lastRow - firstRow : 0;
    // The limit keeps the size below within 31 bits: 64 * (objects + 1) is more than the 32 *
    // objects + 16 bytes reserved per row. With 10 objects and 1000 rows it reserves 336000 bytes
    // plus 4096 beyond the present length. A page over the limit is written without the reserve.
    if (rows > 0 && objects > 0 && rows < 0x7FFFFFFF / 64 / (objects + 1))
        rfHtmlBufReservePage(&t->body, t->body.length + static_cast<unsigned long>(rows * (objects * 32 + 16)) + 4096);
    RF_HTML_STYLE style;
    rfHtmlStyleInit(&style);
    style.backColor = instance->background_color;
    style.transparent = (instance->background_color & (kTransparent | kNoColor)) ? 1 : 0;
    t->Table(context->gridStyle ? 1 : 0, &style, context->border, context->noWrap, context->cellSpacing,
             context->cellPadding, total_width);
    t->NewLine();
    t->Row(nullptr, nullptr);
    // One empty cell per column sets the column widths. The object cells of the later rows pass a
    // width of 0 and rely on this row.
    for (int32_t c = 0; c < column_count; ++c)
        t->Cell(nullptr, nullptr, 0, 0, edge(c)->scaled_width, static_cast<int>(context->noWrap));
    t->RowEnd();
    t->NewLine();
}

// Finds the band's region or creates it on first use, then writes it for the row. The region is
// kept in regions_, which owns it until the next BeginDocument or the destructor. When memory runs
// out the band is left out of the page.
void CrfHTMLTableRenderer::RenderBand(RF_BAND* band, int32_t row, int pass)
{
    CrfTextRegion* region = nullptr;
    for (const auto& known : regions_)
        if (known.first == band)
            region = known.second;
    if (!region) {
        region = CreateRegion(band);
        if (!region)
            return;
        regions_.emplace_back(band, region);
    }
    region->WriteRows(row, pass, 0x7FFFFFFF);
}

CrfHTMLTableRenderer::~CrfHTMLTableRenderer()
{
    for (const auto& known : regions_)
        delete known.second;
}

// The caller owns the result. The layout step has to run before WriteRows, which walks the cell
// matrix.
CrfTextRegion* CrfHTMLTableRenderer::CreateRegion(RF_BAND* band)
{
    auto* region = new (std::nothrow) CrfHTMLTableRegion(instance, this, band);
    if (region)
        rfRegionLayout(region);
    return region;
}

// The table must be closed before the base class finishes the page and hands it to out.
void CrfHTMLTableRenderer::EndDocument(RF_HTML_BUFFER* out)
{
    if (tags())
        tags()->TableEnd();
    CrfHTMLRenderer::EndDocument(out);
}

// Uses just the base Begin and the tag writer, so no edges, regions or bands are involved. Without
// a tag writer, a definition or memory for the value buffer it returns with out untouched.
void CrfHTMLTableRenderer::WriteDataTable(RF_INSTANCE* g, RF_HTML_BUFFER* out)
{
    CrfHTMLRenderer::Begin(g);
    grid = g;
    CrfHTML32* t = tags();
    RF_DEFINITION* d = g->definition;
    if (!t || !d)
        return;
    const long size = d->text_limit > 1 ? d->text_limit : 256;
    char* value = static_cast<char*>(QwHeap_malloc(static_cast<size_t>(size)));
    if (!value)
        return;
    t->Table(1, nullptr, -1, -1, -1, -1, -1);
    t->Row(nullptr, nullptr);
    // Columns count from 1 and the limit is exclusive: a column_limit of 4 gives columns 1 to 3.
    // The data rows below use the same bounds, which keeps headings and values aligned.
    for (int c = 1; c < d->column_limit; ++c) {
        const RF_COLUMN& column = d->columns[c];
        const char* heading = column.name;
        // A column without a name is headed by the part of its database name after the last dot,
        // so "dept.city" gives "city". With neither name the heading cell stays empty but is still
        // written.
        if (!heading && column.db_name) {
            const char* dot = strrchr(column.db_name, '.');
            heading = dot ? dot + 1 : column.db_name;
        }
        t->HeaderCell(nullptr, nullptr, 0, 0, 0);
        if (heading)
            t->Escaped(heading, 0);
        t->HeaderCellEnd();
    }
    t->RowEnd();
    const int32_t rows = rfPrimaryRowCount(g);
    for (int32_t r = 1; r <= rows; ++r) {
        t->Row(nullptr, nullptr);
        for (int c = 1; c < d->column_limit; ++c) {
            t->Cell(nullptr, nullptr, 0, 0, 0, 0);
            value[0] = 0;
            // A failed read leaves an empty cell; clearing the buffer again discards anything the
            // call wrote before it failed.
            if (rfGetItemTextWorker(g, r, c, value, size - 1, RF_PRIMARY, 0) < 0)
                value[0] = 0;
            t->EscapedValue(value, 0);
            t->CellEnd();
        }
        t->RowEnd();
    }
    t->TableEnd();
    t->CopyTo(out);
    QwHeap_free(value);
}

}  // namespace qw::grid::web
