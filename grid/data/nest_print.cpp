/* The print job's walks over the nested children of a composite grid: before the printer layout
 * each child takes over the parent's print state, after it each learns that it was laid out for
 * the printer, and after the job each gets the parent's preview state back. The children are
 * those of every row of the report object, and of a composite child's own report objects in turn.
 * Relies on the nest records of nest.cpp. */
#include "grid/data/data.h"

#include "grid/data/hooks.h"

namespace qw::grid::data {
namespace {

/* view_flags of the presentation that a child takes over: printing (output to another device)
 * and print preview; view_flags2: metafile output. */
constexpr uint32_t kViewPrinting = 0x04000000u;
constexpr uint32_t kViewPreview = 0x00001000u;
constexpr uint32_t kView2Metafile = 0x00040000u;

using Walk = int32_t (*)(RF_INSTANCE*, RF_GOB*, void*);

void freePictures(RF_INSTANCE* child)
{
    if (rfDataHooks().free_picture_cache)
        rfDataHooks().free_picture_cache(child);
}

/* Calls step for each child of the report object's rows, then walks a composite child's reports
 * with walk. */
template <class Step>
void eachChild(RF_INSTANCE* parent, RF_GOB* report, void* data, Walk walk, Step step)
{
    if (!parent || !report || report->kind != RF_KIND_REPORT)
        return;
    const int32_t rows = rfBufferRowCount(rfDataOwner(parent)->definition, RF_PRIMARY);
    for (int32_t row = 0; row < rows; ++row) {
        RF_INSTANCE* child = rfNestResolve(parent, row, report);
        if (!child)
            continue;
        step(child);
        freePictures(child);
        if (child->view_flags2 & RF_VIEW2_COMPOSITE)
            for (int i = 0; i < child->object_count; ++i)
                if (child->object_order[i] && child->object_order[i]->kind == RF_KIND_REPORT)
                    walk(child, child->object_order[i], data);
        rfNestRelease(child);
    }
}

void paper(RF_INSTANCE* child, const RF_INSTANCE* parent)
{
    child->device_dpi_x = parent->device_dpi_x;
    child->device_dpi_y = parent->device_dpi_y;
    child->print_paper_size = parent->print_paper_size;
    child->print_paper_source = parent->print_paper_source;
    child->print_orientation = parent->print_orientation;
}

}  // namespace
}  // namespace qw::grid::data

using namespace qw::grid::data;

int32_t rfNestedPrintPrepare(RF_INSTANCE* parent, RF_GOB* report, void* data)
{
    eachChild(parent, report, data, rfNestedPrintPrepare, [parent](RF_INSTANCE* child) {
        const uint32_t bits = kViewPrinting | kViewPreview;
        child->view_flags = (child->view_flags & ~bits) | (parent->view_flags & bits);
        paper(child, parent);
        child->page_origin_x = parent->page_origin_x;
        child->page_origin_y = parent->page_origin_y;
        child->page_margin_right = parent->page_margin_right;
        child->page_margin_bottom = parent->page_margin_bottom;
        child->page_height = parent->page_height;
        child->zoom_percent = parent->zoom_percent;
        child->print_zoom_percent = parent->print_zoom_percent;
        child->vscroll_y = child->vscroll_y2 = child->hscroll_x = child->hscroll_x_right = 0;
        child->preview_scroll_x = child->preview_scroll_y = child->page_offset_y = 0;
    });
    return 0;
}

int32_t rfNestedPrintPlace(RF_INSTANCE* parent, RF_GOB* report, void* data)
{
    const int32_t value = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    eachChild(parent, report, data, rfNestedPrintPlace,
              [value](RF_INSTANCE* child) { child->laid_out_for_printer = value; });
    return 0;
}

int32_t rfNestedSetPreview(RF_INSTANCE* parent, RF_GOB* report, void* data)
{
    eachChild(parent, report, data, rfNestedSetPreview, [parent, data](RF_INSTANCE* child) {
        child->view_flags = data ? (child->view_flags | kViewPreview) : (child->view_flags & ~kViewPreview);
        paper(child, parent);
        child->page_width = parent->page_width;
        child->page_height = parent->page_height;
        child->page_detail_height = parent->page_detail_height;
        child->preview_page_width = parent->preview_page_width;
        child->preview_page_height = parent->preview_page_height;
        child->page_origin_x = parent->page_origin_x;
        child->page_origin_y = parent->page_origin_y;
        child->page_margin_right = parent->page_margin_right;
        child->page_margin_bottom = parent->page_margin_bottom;
        child->preview_scroll_x = parent->preview_scroll_x;
        child->preview_scroll_y = parent->preview_scroll_y;
        child->view_flags2 &= ~kView2Metafile;
    });
    return 0;
}
