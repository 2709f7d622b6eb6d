/* The tab-separated text renderer (SaveAsAscii): a grid written as delimited text the way it is
 * shown. It is the HTML table renderer with its own column layout, regions and output: the
 * objects of every band are laid out into columns by their horizontal places (a column per left
 * edge, an object joining the column its centre reaches), each band into rows by its objects'
 * vertical edges, and every cell is written as the text the HTML renderer's cell builders give the
 * object, between the caller's quote texts and followed by the separator, with the line-end text
 * after each line. The text render run walks the bands and rows; bands written once (headers,
 * summary, footer) write their empty cells too, the rows' regions only the cells that hold an
 * object.
 * Relies on the table layout of the presentation, the text render run, the table renderer and the
 * cell builders of this folder. */
#include "grid/web/web.h"

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/model/model.h"
#include "grid/view/table_layout.h"
#include "grid/view/view.h"

namespace qw::grid::web {
namespace {

/* The table parameters of the text renderer: every column, objects measured at 8 by 6, overlaps
 * resolved (the HTML table renderer measures at 8 by 8). */
constexpr int16_t kResolutionX = 8;
constexpr int16_t kResolutionY = 6;

bool visibleWithHeight(RF_INSTANCE* g, RF_GOB* o)
{
    return rfObjectVisible(g, o) && rfAttrForRow(g, o->height) != 0;
}

bool emptySlot(uintptr_t v)
{
    return !v || v == RF_TABLE_EMPTY_ROW || v == RF_TABLE_LEFT_COVERED || v == RF_TABLE_ABOVE_COVERED;
}

class CrfASCIIRenderer;

/* One band's region: its rows from the cells' vertical edges, its cells in the renderer's
 * columns, an object pushed into a column of its own where another took its place. */
class CrfASCIIRegion : public CrfSGMLTableRegion {
public:
    CrfASCIIRegion(CrfASCIIRenderer* renderer, RF_INSTANCE* grid, RF_BAND* band);
    void BuildCells() override;
    int32_t WriteRows(int32_t row, int write_empty_cells, int32_t limit) override;

    CrfASCIIRenderer* owner;
    int32_t highest = -1;
};

class CrfASCIIRenderer : public CrfHTMLTableRenderer {
public:
    CrfASCIIRenderer(OS_FILE* file, const char* separator, const char* quote, const char* line_end)
        : CrfHTMLTableRenderer(nullptr, -1, -1, kResolutionX, kResolutionY, 1), file(file), separator(separator),
          quote(quote), line_end(line_end)
    {
    }

    int32_t GetRowRange(int32_t* first, int32_t* end, int32_t* step) override
    {
        *first = 0;
        *end = rfPrimaryRowCount(instance);
        *step = instance->rows_per_detail >= 2 ? instance->rows_per_detail : 1;
        return *end;
    }
    /* The bands laid out before any output; nothing is written for the document itself. */
    void BeginDocument() override
    {
        rfTableCellsCollect(this);
        BuildTableGrid();
    }
    void BeginRow(int32_t, int) override {}
    void RenderBand(RF_BAND* band, int32_t row, int write_empty_cells) override
    {
        /* the page break after a newpage group has no form in text */
        if (row < 0 || write_error)
            return;
        if (CrfTextRegion* region = CreateRegion(band)) {
            region->WriteRows(row, write_empty_cells, 0x7FFFFFFF);
            delete region;
        }
    }
    CrfTextRegion* CreateRegion(RF_BAND* band) override
    {
        auto* region = band ? new (std::nothrow) CrfASCIIRegion(this, instance, band) : nullptr;
        if (region)
            rfRegionLayout(region);
        return region;
    }
    void EndDocument(RF_HTML_BUFFER*) override {}

    /* The columns: every band's cells placed by their left edges (the detail band first). */
    void BuildTableGrid() override;

    /* The band's included cells, in band order. */
    std::vector<RF_TABLE_CELL*> bandCells(const RF_BAND* band) const
    {
        std::vector<RF_TABLE_CELL*> out;
        for (int32_t i = 0; i < cells.count; ++i)
            if (cell(i)->included && cell(i)->object->band == band)
                out.push_back(cell(i));
        return out;
    }

    /* Appends a text to the line; an object's text has its line breaks turned into blanks. */
    void append(const char* text, bool object_text)
    {
        if (!text)
            return;
        for (const char* p = text; *p; ++p) {
            if (object_text && (*p == '\n' || *p == '\r')) {
                if ((p[0] == '\n' && p[1] == '\r') || (p[0] == '\r' && p[1] == '\n'))
                    ++p;
                line += ' ';
            } else {
                line += *p;
            }
        }
    }
    void writeLine()
    {
        append(line_end, false);
        if (!line.empty() && osFileWrite(file, line.data(), static_cast<unsigned long>(line.size())) !=
                                 static_cast<long>(line.size()))
            write_error = true;
        line.clear();
    }

    struct Column {
        int32_t left, right;
        std::vector<RF_TABLE_CELL*> cells;
    };
    std::vector<Column> columns;
    OS_FILE* file;
    const char* separator;
    const char* quote;
    const char* line_end;
    std::string line;
    bool write_error = false;

private:
    void place(RF_TABLE_CELL* cell, bool detail);
};

void CrfASCIIRenderer::place(RF_TABLE_CELL* c, bool detail)
{
    RF_INSTANCE* g = instance;
    if (!visibleWithHeight(g, c->object))
        return;
    const int32_t left = c->left, width = c->right - c->left, centre = left + width / 2;
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& col = columns[i];
        if (left >= col.left) {
            const bool by_right = col.right >= centre;
            if (!by_right && left != col.left)
                continue;
            if (by_right && detail && col.right < left + width)
                col.right = left + width;
            col.cells.push_back(c);
            return;
        }
        if (col.left < centre) {
            col.cells.push_back(c);
            return;
        }
        columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(i), Column{left, col.left, {c}});
        return;
    }
    columns.push_back(Column{left, c->right, {c}});
}

void CrfASCIIRenderer::BuildTableGrid()
{
    RF_INSTANCE* g = instance;
    columns.clear();
    std::vector<RF_BAND*> bands{g->detail_band};
    for (RF_BAND* b = g->header_bands; b; b = b->next)
        bands.push_back(b);
    for (RF_GROUP* group = g->groups; group; group = group->next) {
        bands.push_back(group->header_band);
        bands.push_back(group->trailer_band);
    }
    bands.push_back(g->summary_band);
    bands.push_back(g->footer_band);
    for (size_t b = 0; b < bands.size(); ++b) {
        if (!bands[b])
            continue;
        std::vector<RF_TABLE_CELL*> list = bandCells(bands[b]);
        std::stable_sort(list.begin(), list.end(), [](const RF_TABLE_CELL* x, const RF_TABLE_CELL* y) {
            if (x->left != y->left)
                return x->left < y->left;
            if (x->sequence != y->sequence)
                return x->sequence < y->sequence;
            return x->right < y->right;
        });
        for (RF_TABLE_CELL* c : list)
            place(c, b == 0);
    }
    for (int32_t i = 0; i < cells.count; ++i)
        cell(i)->first_column = cell(i)->end_column = -1;
    for (size_t i = 0; i < columns.size(); ++i)
        for (RF_TABLE_CELL* c : columns[i].cells) {
            c->first_column = static_cast<int32_t>(i);
            c->end_column = static_cast<int32_t>(i) + 1;
        }
    column_count = static_cast<int16_t>(columns.size());
}

CrfASCIIRegion::CrfASCIIRegion(CrfASCIIRenderer* renderer, RF_INSTANCE* grid, RF_BAND* band)
    : CrfSGMLTableRegion(renderer, grid, band, renderer->column_count, 0, 0, 0), owner(renderer)
{
}

void CrfASCIIRegion::BuildCells()
{
    if (grid_->presentation_style == RF_STYLE_LABEL) {
        CrfSGMLTableRegion::BuildCells();
        highest = matrix_columns - 1;
        return;
    }
    std::vector<RF_TABLE_CELL*> list;
    for (RF_TABLE_CELL* c : owner->bandCells(band_))
        if (c->first_column >= 0 && visibleWithHeight(grid_, c->object))
            list.push_back(c);
    if (matrix)
        HeapFree(GetProcessHeap(), 0, matrix);
    matrix = nullptr;
    matrix_rows = row_count;
    matrix_columns = column_count + static_cast<int32_t>(list.size());
    highest = -1;
    if (matrix_rows <= 0 || matrix_columns <= 0)
        return;
    matrix = static_cast<uintptr_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                               sizeof(uintptr_t) * static_cast<size_t>(matrix_rows) * matrix_columns));
    if (!matrix)
        return;
    auto at = [&](int32_t r, int32_t c) -> uintptr_t& { return matrix[r * matrix_columns + c]; };
    auto holder = [&](int32_t r, int32_t c) -> RF_TABLE_CELL* {
        const uintptr_t v = at(r, c);
        return emptySlot(v) ? nullptr : reinterpret_cast<RF_TABLE_CELL*>(v);
    };
    for (size_t k = 0; k < list.size(); ++k) {
        RF_TABLE_CELL* cell = list[k];
        const int32_t r = std::clamp(cell->first_row, 0, matrix_rows - 1);
        int32_t c = std::clamp(cell->first_column, 0, matrix_columns - 1);
        if (at(r, c)) {
            /* step left past the cells that start right of this one, and open a column after */
            while (c >= 0 && holder(r, c) && holder(r, c)->left > cell->left)
                --c;
            const int32_t inserted = c + 1;
            for (int32_t row = 0; row < matrix_rows; ++row)
                for (int32_t col = matrix_columns - 1; col > inserted; --col)
                    at(row, col) = at(row, col - 1);
            for (int32_t row = 0; row < matrix_rows; ++row)
                at(row, inserted) = 0;
            for (size_t later = k + 1; later < list.size(); ++later)
                if (list[later]->first_column >= inserted) {
                    ++list[later]->first_column;
                    ++list[later]->end_column;
                }
            if (highest >= inserted)
                ++highest;
            c = inserted;
        }
        at(r, c) = reinterpret_cast<uintptr_t>(cell);
        highest = std::max(highest, c);
    }
    for (int32_t r = 0; r < matrix_rows; ++r)
        if (!at(r, 0))
            at(r, 0) = RF_TABLE_EMPTY_ROW;
}

int32_t CrfASCIIRegion::WriteRows(int32_t row, int write_empty_cells, int32_t)
{
    if (row_count <= 0 || !matrix || owner->write_error)
        return 0;
    RF_DEFINITION* d = grid_->definition;
    const size_t size = d && d->text_limit > 1 ? static_cast<size_t>(d->text_limit) : 256;
    std::vector<char> text(size + 1, 0);
    for (int32_t r = 0; r < matrix_rows; ++r) {
        for (int32_t c = 0; c <= highest; ++c) {
            const uintptr_t v = slot(r, c);
            const bool empty = emptySlot(v);
            if (empty && !write_empty_cells)
                continue;
            text[0] = 0;
            if (!empty) {
                RF_HTML_STYLE style;
                rfHtmlStyleInit(&style);
                grid_->eval_row = row;
                rfHtmlRenderObject(owner, reinterpret_cast<RF_TABLE_CELL*>(v)->object, &style, text.data(), row, 0);
            }
            owner->append(owner->quote, false);
            owner->append(text.data(), true);
            owner->append(owner->quote, false);
            owner->append(owner->separator, false);
        }
        owner->writeLine();
        if (owner->write_error)
            break;
    }
    return owner->write_error ? -1 : 0;
}

}  // namespace
}  // namespace qw::grid::web

using namespace qw::grid::web;

long rfSaveAsAsciiFile(RF_INSTANCE* g, const char* file, const char* separator, const char* quote,
                       const char* line_end)
{
    if (!g || !g->definition || !file)
        return -1;
    g->export_flags |= RF_EXPORTF_TEXT;
    OS_FILE out{};
    long result = -1;
    if (osFileOpenNew(g->stg, g->stg_pool, &out, file, 0)) {
        bool failed;
        {
            CrfASCIIRenderer renderer(&out, separator, quote, line_end);
            RF_TEXT_RENDER_RUN run{};
            rfTextRenderInit(&run, &renderer, g);
            rfTextRenderRun(&run, nullptr, 1);
            rfTextRenderDone(&run);
            failed = renderer.write_error;
        }
        result = failed ? -1 : 1;
        if (!osFileClose(&out, 1))
            result = -1;
    }
    g->export_flags &= ~RF_EXPORTF_TEXT;
    return result;
}

QW_EXTERN_C long QWAPI rfSaveAsAscii(HWND window, const char* file, const char* separator, const char* quote,
                                     const char* line_end)
{
    try {
        RF_INSTANCE* g = window && IsWindow(window) ? rfFromWindow(window) : nullptr;
        if (!g || !rfIsInstance(g))
            return -1;
        RF_QUERY_ASIDE aside(g); /* the data rows are saved, not the criteria rows */
        return rfSaveAsAsciiFile(g, file, separator, quote, line_end);
    } catch (...) {
        return -1;
    }
}
