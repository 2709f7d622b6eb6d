// The text render run: one fixed walk over a grid for the renderers that write it as text (the
// HTML renderers, the XSL-FO and text exports). The header bands once, then for each row of the
// page the group headers breaking there, the detail and the group trailers ending there, then the
// summary and footer once. Rows are made current while they are rendered, so that attributes and
// computed fields are evaluated for them; the grid's current row is put back at the end.
// Also the small helpers the renderers share (group breaks, band colours, texts of the code page).
// Relies on the grid's bands and groups and the group breaks the rows keep per line record.
#include "grid/web/web.h"

#include <string.h>

#include <mbstring.h>

#include <vector>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;

struct CurrentRow {
    int32_t current;
    int32_t eval;
};

void makeCurrent(RF_INSTANCE* grid, int32_t row)
{
    if (grid->definition)
        grid->definition->current_row = row;
    grid->eval_row = row;
}

bool renderable(const RF_BAND* band) { return band && band->first_object && band->height > 1; }

bool hasObjects(const RF_BAND* band) { return band && band->first_object; }

}  // namespace

namespace qw::grid::web {

const RF_GROUP_BREAK* rfRowGroupBreaks(RF_INSTANCE* grid, int32_t row)
{
    RF_DEFINITION* d = rfDataOwner(grid)->definition;
    if (!d || row < 0 || row >= d->buffers[RF_PRIMARY].count)
        return nullptr;
    auto* header = reinterpret_cast<RF_ROW_HEADER*>(d->buffers[RF_PRIMARY].rows[row]->items[0]);
    if (!header || !header->lines)
        return nullptr;
    RF_LINE_RECORD* line = header->lines[grid->definition ? grid->definition->line_record_index : 0];
    return line ? static_cast<const RF_GROUP_BREAK*>(line->group_break) : nullptr;
}

unsigned long rfBandColour(RF_INSTANCE* grid, RF_BAND* band)
{
    RF_ATTR_VALUE* a = band ? band->color : nullptr;
    if (!a)
        return 0;
    return static_cast<unsigned long>(a->dynamic || a->expr ? rfEvalNumericAttr(grid, a) : a->raw_value);
}

bool rfHtmlSameText(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    return rfIsMultibyteCP()
               ? _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0
               : strcmp(a, b) == 0;
}

const char* rfHtmlFindChar(const char* text, char c)
{
    return rfIsMultibyteCP() ? rfFindCharMb(text, c) : strchr(text, c);
}

}  // namespace qw::grid::web

void rfTextRenderInit(RF_TEXT_RENDER_RUN* run, CrfTextRenderer* renderer, RF_INSTANCE* grid)
{
    run->renderer = renderer;
    run->grid = grid;
}

void rfTextRenderDone(RF_TEXT_RENDER_RUN*) {}

void rfTextRenderRun(RF_TEXT_RENDER_RUN* run, RF_HTML_BUFFER* out, int flag)
{
    CrfTextRenderer* r = run ? run->renderer : nullptr;
    RF_INSTANCE* g = run ? run->grid : nullptr;
    if (!r || !g || !g->definition)
        return;
    const CurrentRow saved{g->definition->current_row, g->eval_row};
    r->Begin(g);
    int32_t first = 0, end = 0, step = 1;
    r->GetRowRange(&first, &end, &step);
    if (step < 1)
        step = 1;
    r->BeginDocument();

    makeCurrent(g, first);
    r->BeginRow(first, 1);
    for (RF_BAND* b = g->header_bands; b; b = b->next)
        r->RenderBand(b, first, 1);
    r->EndRow(first, 1);

    struct GroupRegions {
        RF_GROUP* group;
        CrfTextRegion* header;
        CrfTextRegion* trailer;
    };
    CrfTextRegion* detail = g->detail_band ? r->CreateRegion(g->detail_band) : nullptr;
    std::vector<GroupRegions> groups; /* outermost first */
    for (RF_GROUP* gr = g->groups; gr; gr = gr->next)
        groups.push_back({gr, gr->header_band ? r->CreateRegion(gr->header_band) : nullptr,
                          gr->trailer_band ? r->CreateRegion(gr->trailer_band) : nullptr});

    int32_t row = first;
    for (bool firstPass = true; row < end; row += step, firstPass = false) {
        makeCurrent(g, row);
        r->BeginRow(row, 0);
        const RF_GROUP_BREAK* breaks = qw::grid::web::rfRowGroupBreaks(g, row);
        bool breaking = firstPass;
        for (const GroupRegions& gr : groups) {
            if (breaks && breaks->starts == gr.group)
                breaking = true;
            if (breaking && gr.header && renderable(gr.group->header_band))
                gr.header->WriteRows(row, 0, kNoLimit);
        }
        if (detail)
            detail->WriteRows(row, 0, end);
        if (breaks && breaks->ends) {
            /* innermost first, out to the outermost group ending here */
            for (size_t i = groups.size(); i-- > 0;) {
                const GroupRegions& gr = groups[i];
                if (gr.trailer)
                    gr.trailer->WriteRows(row, 0, kNoLimit);
                if (gr.group == breaks->ends) {
                    if (gr.group->newpage && row + step < end && g->detail_band)
                        r->RenderBand(g->detail_band, -1, 0);
                    break;
                }
            }
        }
        r->EndRow(row, 0);
    }

    const int32_t last = row - step;
    makeCurrent(g, last);
    r->BeginRow(last, 1);
    if (row >= rfPrimaryRowCount(g) && hasObjects(g->summary_band))
        r->RenderBand(g->summary_band, last, flag);
    if (hasObjects(g->footer_band))
        r->RenderBand(g->footer_band, last, flag);
    r->EndRow(last, 1);
    r->EndDocument(out);

    g->definition->current_row = saved.current;
    g->eval_row = saved.eval;
    delete detail;
    for (const GroupRegions& gr : groups) {
        delete gr.header;
        delete gr.trailer;
    }
}
