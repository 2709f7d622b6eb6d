/* Row and page layout: every row of the primary buffer gets the y of its detail line in one
 * continuous report coordinate, its height, its page and its page within a page-count group; room
 * is kept for group headers before a row and trailers and the summary after it, pages break where a
 * row does not fit or a group asks for a new page, group headers repeat at every page top, and the
 * page table that printing, preview and metafile output walk is built. The same pass serves the
 * screen (pages are the window's detail area), print preview (measured on the printer and scaled
 * back) and printing. A page table that cannot grow marks the layout failed instead of leaving a
 * table that disagrees with the rows. Relies on units, geometry, sliding, the rows' line records
 * and group breaks, and print setup. */
#include <string.h>

#include <algorithm>

#include "grid/data/data.h"
#include "grid/view/handlers.h"
#include "grid/view/print/print_setup.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr int32_t kEndlessPage = 0x7FFFFFFF;
constexpr uint32_t kViewBit40 = 0x40u;


bool nestedInParent(const RF_INSTANCE* g)
{
    auto* p = static_cast<const RF_NEST_PLACEMENT*>(g->nest_placement);
    return (g->view_flags2 & RF_VIEW2_NESTED_CHILD) && p && p->parent;
}


void freeTable(RF_INSTANCE* g)
{
    qwstg_fee(g->stg, g->page_table);
    g->page_table = nullptr;
    g->page_table_last = 0;
    g->last_page_index = 0;
}

/* Preview stores every y and height scaled back to the screen: S = screen / device resolution
 * times the print zoom, held in single precision (a printer y of 1000 at 600 dpi and print zoom 50
 * is 79, not 80). */
class PreviewScale {
public:
    PreviewScale(RF_INSTANCE* g, bool preview) : on_(preview)
    {
        if (!preview)
            return;
        double s = static_cast<double>(g->screen_dpi_y > 0 ? g->screen_dpi_y : 96) /
                   (g->device_dpi_y > 0 ? g->device_dpi_y : 96);
        if (g->print_zoom_percent != 0 && g->print_zoom_percent != 100)
            s = s * g->print_zoom_percent / 100;
        scale_ = static_cast<float>(s);
    }
    int32_t operator()(int32_t v) const
    {
        if (!on_)
            return v;
        const float s = scale_;
        volatile double product = static_cast<double>(v) * static_cast<double>(s);
        return static_cast<int32_t>(product);
    }

private:
    bool on_;
    volatile float scale_ = 1.0f;
};

/* The page table being built: the array, its byte length and whether it could not grow. */
struct Table {
    RF_PAGE* pages = nullptr;
    int32_t bytes = 0;
    int count() const { return bytes / static_cast<int32_t>(sizeof(RF_PAGE)); }
    RF_PAGE* last() { return count() ? &pages[count() - 1] : nullptr; }
};

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

int rfPageTableKept(RF_INSTANCE* grid)
{
    return (grid->view_flags & (RF_VIEW_DEVICE_SCALING | RF_VIEW_PRINT_PREVIEW)) ||
           (grid->view_flags2 & RF_VIEW2_METAFILE);
}

RF_PAGE* rfPageTableAppend(RF_INSTANCE* grid, RF_PAGE** array, int32_t* bytes, int32_t first_row, int32_t counter,
                           int32_t top_y)
{
    if (!rfPageTableKept(grid) || (grid->view_flags3 & RF_VIEW3_LAYOUT_FAILED))
        return nullptr;
    const int count = *bytes / static_cast<int32_t>(sizeof(RF_PAGE));
    RF_PAGE next{};
    if (count > 0) {
        RF_PAGE& p = (*array)[count - 1];
        p.page_span = counter - p.start_value + 1;
        if (p.restart_count)
            p.pages_before_in_group = 0;
        next.pages_before_in_group = p.pages_before_in_group + p.page_span;
        next.pages_before = p.pages_before + p.page_span;
        next.start_value = counter + 1;
    } else {
        next.restart_count = 1;
    }
    auto* grown = static_cast<RF_PAGE*>(
        qwstg_realc(grid->stg, *array, static_cast<size_t>(*bytes) + sizeof(RF_PAGE), grid->stg_pool));
    if (!grown) {
        /* the pass uses no record it could not get: the table stays as made, the layout failed */
        grid->view_flags3 |= RF_VIEW3_LAYOUT_FAILED;
        return nullptr;
    }
    *array = grown;
    *bytes += static_cast<int32_t>(sizeof(RF_PAGE));
    RF_PAGE& r = grown[count];
    r = next;
    if (count > 0)
        r.restart_count = 0;
    r.first_row = r.last_row = first_row;
    r.top_y = top_y;
    r.index = count;
    r.starts_with_break = 0;
    return &r;
}

int32_t rfGroupChainHeight(RF_INSTANCE* grid, RF_GROUP* first, int headers)
{
    if (!first)
        return rfUnitsToDeviceY(grid, 0);
    int32_t sum = 0;
    for (RF_GROUP* g = first; g; g = g->next)
        sum += rfBandDeviceHeight(grid, headers ? g->header_band : g->trailer_band);
    return sum;
}

void rfPageFitCheck(RF_INSTANCE* grid, int32_t page_height, int32_t row_height)
{
    int32_t detail = rfBandDeviceHeight(grid, grid->detail_band);
    int32_t footer = rfBandDeviceHeight(grid, grid->footer_band);
    int32_t need = (detail > row_height ? detail : row_height) + rfUnitsToDeviceY(grid, grid->group_headers_height) +
                   footer + rfBandDeviceHeight(grid, grid->header_bands) + rfBandDeviceHeight(grid, grid->summary_band);
    if (need > page_height + rfBandListHeight(grid, grid->header_bands) + footer)
        grid->view_flags2 |= RF_VIEW2_ROW_TOO_TALL;
}

int32_t rfLayoutPages(RF_INSTANCE* grid, HDC given)
{
    if (!grid || !grid->definition || !grid->detail_band)
        return 0;
    const bool preview = (grid->view_flags & RF_VIEW_PRINT_PREVIEW) &&
                         !((grid->view_flags2 & RF_VIEW2_METAFILE) && (grid->view_flags & RF_VIEW_DEVICE_SCALING));
    const bool printing = (grid->view_flags & RF_VIEW_DEVICE_SCALING) != 0;
    const bool nested = nestedInParent(grid);
    grid->report_height = 0;
    if (!printing) {
        if (grid->view_flags & RF_VIEW_LAYOUT_DEFERRED) {
            grid->view_flags |= RF_VIEW_LAYOUT_OWED;
            return 0;
        }
        grid->view_flags &= ~RF_VIEW_LAYOUT_OWED;
    }
    grid->view_flags2 &= ~RF_VIEW2_ROW_TOO_TALL;
    grid->view_flags3 &= ~RF_VIEW3_LAYOUT_FAILED;
    const int32_t rows = rfPrimaryRowCount(grid);
    int32_t Y = 0;
    bool rescroll = false;
    /* one child grid serves every row of its parent: nothing of the last row's layout is told
     * for this one unless its rows go on in the columns again */
    if (auto* own = static_cast<RF_NEST_PLACEMENT*>(grid->nest_placement))
        own->end_column = own->end_page_y = own->end_pages = 0;

    if (rows > 0) {
        /* 3. the device context to measure with */
        RF_BAND* detail = grid->detail_band;
        const bool autosize = detail->height_autosize != 0;
        HDC dc = given, window_dc = nullptr, printer_dc = nullptr;
        if (autosize && !dc) {
            if (preview) {
                rfFreePictureCache(grid);
                dc = printer_dc = rfPrintSetupPrinterDC(grid);
            } else if (grid->hwnd) {
                dc = window_dc = GetDC(grid->hwnd);
            }
        }
        auto* placement = static_cast<RF_NEST_PLACEMENT*>(grid->nest_placement);
        if (placement && dc) {
            placement->measure_dc = dc;
            placement->flags |= RF_NESTPL_HAS_DC;
        }
        const int32_t saved_area = grid->detail_area_height;
        if (preview) {
            grid->view_flags = (grid->view_flags | RF_VIEW_DEVICE_SCALING) & ~RF_VIEW_PRINT_PREVIEW;
            if (!nested)
                rfPrintSetupPage(grid, printer_dc ? printer_dc : given);
        }
        const PreviewScale scaled(grid, preview);

        /* 4. quantities */
        int32_t R = rfBandDeviceHeight(grid, detail);
        const int32_t G = rfUnitsToDeviceY(grid, static_cast<int32_t>(grid->group_headers_height));
        int32_t H;
        if (preview) {
            HDC printer = printer_dc ? printer_dc : given;
            if (grid->page_detail_height == 0 && printer) {
                grid->page_width = rfDeviceCaps(printer, HORZRES) * grid->screen_dpi_x /
                                   (grid->device_dpi_x > 0 ? grid->device_dpi_x : 96);
                grid->page_detail_height = static_cast<int16_t>(rfDeviceCaps(printer, VERTRES));
            }
            H = grid->page_detail_height;
            grid->detail_area_height = H;
        } else {
            H = grid->detail_area_height;
            if (!printing && (grid->view_flags & RF_VIEW_PIXEL_SCROLL) && H < R)
                H = R;
        }
        /* a nested child on paper continues its parent's pages: their height, its rows starting
         * where the report lies on its page, its headers' room kept at the top of each further
         * page */
        const bool on_paper = nested && (printing || preview) && !(grid->view_flags2 & RF_VIEW2_METAFILE);
        /* a child whose report keeps it in a room of its own (a fixed height, a band other than
         * the detail) is laid out in that room as on one page of its own: only whole rows show */
        const int32_t room = on_paper ? rfNestedAvailableHeight(grid) : 0;
        const bool in_room = room > 0;
        if (in_room) {
            placement->page_height = room;
            placement->parent_page_y = 0;
        }
        const bool on_pages = on_paper && placement->page_height > 0;
        /* on a further page the rows begin below the headers of every nested grid around the
         * child, shown again there, and its own */
        const int32_t own_headers = on_pages ? rfNestedHeadersHeight(grid) : 0;
        if (in_room) {
            placement->enclosing_headers = placement->enclosing_footers = 0;
            H = room;
        } else if (on_pages) {
            rfNestedEnclosingRoom(grid, &placement->enclosing_headers, &placement->enclosing_footers);
            H = placement->page_height;
        }
        const int32_t top_offset = on_pages ? own_headers + placement->enclosing_headers : 0;
        /* and a row leaves room below it for its footer and theirs, and for the summaries that
         * follow it, so that none is cut by the page's bottom */
        int32_t footer_room = 0;
        if (on_pages)
            footer_room = rfBandDeviceHeight(grid, grid->footer_band) + placement->enclosing_footers +
                          (in_room ? 0 : rfNestedSummaryRoom(grid));
        const bool paginate = (grid->groups || printing || preview) && H >= 1;
        if (grid->view_flags2 & RF_VIEW2_METAFILE)
            H = kEndlessPage;
        /* a grid's children continue its pages when it is laid out on paper as a top grid, or
         * as a child that continues its own parent's pages */
        const bool publishes = placement && (grid->view_flags2 & RF_VIEW2_COMPOSITE);
        int32_t children_page = 0;
        if ((!nested || on_pages) && paginate && (printing || preview) && H != kEndlessPage)
            children_page = H;
        if (grid->presentation_style == RF_STYLE_LABEL && H >= 1 && R > H)
            R = H;
        const int rows_per_detail = grid->rows_per_detail >= 2 ? grid->rows_per_detail : 1;

        /* 5. start */
        int32_t Q = 0, T = 0, N = 0, C = 1;
        if (on_pages) {
            Q = placement->parent_page_y % H + own_headers;
            T = top_offset;
            placement->page_phase = Q;
            placement->first_page_y = 0;
        }
        Table table;
        RF_PAGE* page = rfPageTableAppend(grid, &table.pages, &table.bytes, 0, N, Y);
        detail->slide_state = 0;
        /* a nested composite printed in newspaper columns of its own: a row that does not fit
         * goes on at the top of the next column, beside the rows of this page, and only after
         * the last column on the next page */
        int columns = on_pages && !in_room && grid->presentation_style == RF_STYLE_COMPOSITE &&
                              grid->pages_across >= 2 && H != kEndlessPage
                          ? grid->pages_across
                          : 1;
        int column = 1;
        int32_t column_top_y = Y, column_top_q = Q, highest_column = 0;
        RF_INSTANCE* column_owner = columns > 1 ? grid : nullptr;
        /* a child inside such a composite goes on in the composite's next column as well: from
         * the column its report lies in, the rows of a further column beginning where the
         * composite's do on that page (below this child's headers shown again there); on a page
         * below the report's own they begin below the headers */
        const bool inherits_columns = columns == 1 && on_pages && !in_room && H != kEndlessPage &&
                                      placement->snake_owner && placement->snake_columns >= 2 &&
                                      placement->snake_column >= 1 &&
                                      placement->snake_column <= placement->snake_columns;
        if (inherits_columns) {
            columns = placement->snake_columns;
            column = placement->snake_column;
            column_owner = placement->snake_owner;
            column_top_q = placement->parent_page_y < H ? std::min(Q, placement->snake_top + own_headers) : T;
            column_top_y = Y - Q + column_top_q;
        }
        /* what the grid's children are told of the columns at the row being laid out */
        auto publishColumns = [&] {
            placement->layout_column_owner = columns > 1 ? column_owner : nullptr;
            placement->layout_column = columns > 1 ? column : 0;
            placement->layout_columns = columns > 1 ? columns : 0;
            placement->layout_column_top = column_top_q;
        };
        /* the pages this grid moved down from where its report lies, for its parent */
        int32_t pages_down = on_pages && H > 0 ? placement->parent_page_y / H : 0;

        /* 6. the rows */
        const int32_t kept_eval_row = grid->eval_row;
        const bool walks_reports =
            (grid->view_flags2 & RF_VIEW2_COMPOSITE) && grid->definition->nested_report_count > 0;
        for (int32_t i = 0; i < rows; ++i) {
            const bool last = i == rows - 1;
            if (last)
                grid->view_flags |= RF_VIEW_PLACING_LAST_ROW;
            /* the rows as they are now: a report laid out for a row may have changed them */
            const RF_BUFFER& laid_out = rfDataOwner(grid)->definition->buffers[RF_PRIMARY];
            if (i + kRowPassPrefetchDistance < laid_out.count)
                rfRowPrefetch(laid_out.rows[i + kRowPassPrefetchDistance]);
            rfLinePrefetch(grid, i + kRowPassPrefetchDistance / 2);
            RF_LINE_RECORD* L = rfLayoutLine(grid, i);
            if (!L)
                continue;
            auto* B = static_cast<RF_GROUP_BREAK*>(L->group_break);
            int32_t h = Q <= T ? G : 0;
            L->y = scaled(Y);
            if (publishes) {
                placement->layout_y = Y + h;
                placement->layout_page_y = Q + h;
                placement->layout_page_height = children_page;
                placement->flags |= RF_NESTPL_LAYING_OUT | (preview ? RF_NESTPL_PARENT_PREVIEW : 0);
                publishColumns();
            }
            if (autosize) {
                R = rfDetailRowHeight(grid, i, dc);
                if (!printing && !(grid->view_flags & RF_VIEW_PIXEL_SCROLL) && R > grid->detail_area_height)
                    rescroll = true;
            } else if (grid->view_flags2 & RF_VIEW2_OWN_HEIGHTS) {
                R = rfUnitsToDeviceY(grid, (L->flags & RF_LINEF_OWN_HEIGHT) ? L->own_height : detail->height);
            }
            if (printing && !(grid->view_flags2 & RF_VIEW2_COMPOSITE) && !nested)
                rfPageFitCheck(grid, H, R);
            int32_t t = last && grid->summary_band && grid->summary_band->first_object
                            ? rfBandDeviceHeight(grid, grid->summary_band)
                            : 0;
            bool opened = false;
            auto pageBreak = [&](RF_GROUP* outer) {
                if (on_pages && i == 0 && !in_room && inherits_columns && column < columns) {
                    /* the child's first row does not fit under the report's top in a column
                     * of the composite around it: the child's headers and rows begin at the
                     * top of the composite's next column (the report stays where it lies) */
                    ++column;
                    Y = column_top_y;
                    Q = column_top_q;
                    T = top_offset;
                    if (page)
                        page->top_y = Y;
                    h = G;
                    return;
                }
                if (on_pages && i == 0 && !in_room) {
                    /* the child's first row does not fit under the report's top: the whole
                     * report begins on the next page (in a composite's columns: from the
                     * last of them) */
                    placement->first_page_y = H - Q + top_offset;
                    placement->page_phase = Q = T = top_offset;
                    column_top_q = Q;
                    column_top_y = Y;
                    ++pages_down;
                    h = G;
                    return;
                }
                if (i != 0 && column < columns) {
                    highest_column = std::max(highest_column, Y);
                    ++column;
                    Y = column_top_y;
                    Q = column_top_q;
                    T = top_offset;
                    if (RF_PAGE* made = rfPageTableAppend(grid, &table.pages, &table.bytes, i, N, Y)) {
                        made->starts_with_break = 1;
                        page = made;
                    }
                    opened = true;
                    h = G;
                    return;
                }
                Y = Y + H - Q;
                ++pages_down;
                if (i != 0) {
                    RF_PAGE* made = rfPageTableAppend(grid, &table.pages, &table.bytes, i, N, Y);
                    ++N;
                    if (made) {
                        made->starts_with_break = 1;
                        page = made;
                    }
                    opened = true;
                } else {
                    if (page)
                        page->top_y = Y;
                    ++N;
                }
                if (outer && outer->resetpagecount) {
                    if (opened && page)
                        page->restart_count = 1;
                    C = 1;
                } else {
                    ++C;
                }
                Q = T = top_offset;
                Y += top_offset;
                h = G;
                column = 1;
                column_top_y = Y;
                column_top_q = Q;
            };
            if (B) {
                for (RF_GROUP* g = B->starts; g; g = g->next)
                    if (g->header_band)
                        rfSlideArm(grid, g->header_band, 0);
                for (RF_GROUP* g = B->ends; g; g = g->next)
                    if (g->trailer_band)
                        rfSlideArm(grid, g->trailer_band, 0);
                if (h == 0)
                    h = rfGroupChainHeight(grid, B->starts, 1);
                if (B->ends)
                    t += rfGroupChainHeight(grid, B->ends, 0);
                const int32_t need = t + h + Q + R + footer_room;
                RF_GROUP* outer = B->starts;
                /* on its first row a child breaks for a newpage group (its report begins on
                 * the next page) unless the report above it was padded to its page's end */
                const bool newpage = outer && outer->newpage &&
                                     !(on_pages && i == 0 && rfNestedPaddedBefore(grid));
                if (Q > T && paginate && (newpage || H < need)) {
                    pageBreak(outer);
                } else if (Q == 0 && paginate && outer && outer->resetpagecount) {
                    if (page)
                        page->restart_count = 1;
                    C = 1;
                }
                B->headers_y = scaled(Y);
            } else if (Q > T && H >= 1 && H < t + Q + R + footer_room) {
                if (paginate) {
                    pageBreak(nullptr);
                } else {
                    Q = T = 0;
                    ++C;
                    h = G;
                }
            }
            Y += h;
            Q += h;
            if (!opened && page)
                page->last_row = i;
            L->y = scaled(Y);
            if (publishes)
                publishColumns();
            /* a row moved to another place on its page by a break or its group headers is
             * measured again there: its children run on from where it begins now */
            if (publishes && children_page > 0 && autosize &&
                (placement->layout_y != Y || placement->layout_page_y != Q)) {
                placement->layout_y = Y;
                placement->layout_page_y = Q;
                R = rfDetailRowHeight(grid, i, dc);
            }
            L->height = scaled(R);
            /* a grid with report objects has every row's children made and laid out */
            if (walks_reports) {
                grid->eval_row = i;
                detail->slide_state = 0;
                const int armed = rfSlideArm(grid, detail, 1);
                rfForEachObject(grid, reinterpret_cast<void*>(static_cast<intptr_t>(i)), rfNestLayoutReport,
                                RF_KIND_REPORT);
                if (armed)
                    rfSlideArm(grid, detail, 0);
                if (!rfIsInstance(grid))
                    return 0;
            }
            L->page = C;
            L->absolute_page = N + 1;
            L->column = static_cast<uint16_t>(columns > 1 ? column : 0);
            /* a child of the row that went on in a later one of these columns, or on a later
             * page: the rows after it go on below where it ended */
            int32_t end_pages = 0, end_column = 0, end_q = 0;
            if (walks_reports && columns > 1 && (printing || preview) && H >= 1 && H != kEndlessPage) {
                for (RF_GOB* o = detail->first_object; o; o = o->next) {
                    const int32_t* w = o->kind == RF_KIND_REPORT ? rfNestLayoutWords(grid, i, o) : nullptr;
                    if (!w || w[RF_NESTW_END_COLUMN] <= 0)
                        continue;
                    const int32_t wp = w[RF_NESTW_END_PAGES], wc = w[RF_NESTW_END_COLUMN],
                                  wq = w[RF_NESTW_END_PAGE_Y];
                    if (wp > end_pages ||
                        (wp == end_pages && (wc > end_column || (wc == end_column && wq > end_q)))) {
                        end_pages = wp;
                        end_column = wc;
                        end_q = wq;
                    }
                }
            }
            if (end_column > 0 && (end_pages > 0 || end_column > column)) {
                highest_column = std::max(highest_column, Y + R);
                const int32_t page_top = Y - Q + end_pages * H;
                if (end_pages > 0) {
                    N += end_pages;
                    pages_down += end_pages;
                    C += end_pages;
                    column_top_q = T = top_offset;
                    column_top_y = page_top + top_offset;
                }
                column = end_column;
                Y = page_top + end_q;
                Q = end_q;
            } else {
                if (rows_per_detail < 2 || (i + 1) % rows_per_detail == 0 || B || last) {
                    Y += R;
                    Q += R;
                }
                /* a row taller than the page runs on over further pages, in preview as on the
                 * printer */
                if ((printing || preview) && H >= 1 && Q > H) {
                    N += Q / H;
                    pages_down += Q / H;
                    Q %= H;
                    if (Q == 0) {
                        --N;
                        --pages_down;
                        Q = H;
                    }
                }
            }
            if (B) {
                B->trailers_y = scaled(Y);
                Y += t;
                Q += t;
            }
            if (nested && grid->presentation_style == RF_STYLE_GRAPH)
                break;
        }

        /* where the rows of a child in the columns of a grid further out ended, for its parent
         * to go on below them */
        if (inherits_columns) {
            placement->end_column = column;
            placement->end_page_y = Q + rfBandDeviceHeight(grid, grid->footer_band);
            placement->end_pages = pages_down;
        }
        /* the child reaches down to its longest column */
        if (columns > 1 && Y < highest_column)
            Y = highest_column;
        /* a child of a composite whose footer does not trail its rows ends at the page's
         * bottom: its footer there */
        if (on_pages) {
            const int32_t summary = !grid->groups && grid->summary_band && grid->summary_band->first_object
                                        ? rfBandDeviceHeight(grid, grid->summary_band)
                                        : 0;
            Y += rfNestedPadToPageEnd(grid, Q, H, summary);
        }

        /* 7. end of rows */
        grid->eval_row = kept_eval_row;
        grid->view_flags &= ~RF_VIEW_PLACING_LAST_ROW;
        if (publishes)
            placement->flags &= ~(RF_NESTPL_LAYING_OUT | RF_NESTPL_PARENT_PREVIEW);
        if (window_dc)
            ReleaseDC(grid->hwnd, window_dc);
        if (printer_dc) {
            rfFreeBrushCache(grid, 1);
            rfFreePictureCache(grid);
            rfPrintSetupReleaseDC(printer_dc);
        }
        if (placement && dc) {
            placement->measure_dc = nullptr;
            placement->flags &= ~RF_NESTPL_HAS_DC;
        }
        if (preview) {
            grid->view_flags = (grid->view_flags | RF_VIEW_PRINT_PREVIEW) & ~(RF_VIEW_DEVICE_SCALING | kViewBit40);
            grid->detail_area_height = saved_area;
            /* the reports' positions were evaluated on the printer for their children */
            if (walks_reports && !printer_dc)
                rfFreePictureCache(grid);
        }

        /* 8. the page table */
        if (RF_PAGE* l = table.last()) {
            l->page_span = N - l->start_value + 1;
            if (l->restart_count)
                l->pages_before_in_group = 0;
        }
        if (!nested) {
            qwstg_fee(grid->stg, grid->page_table);
            grid->page_table = table.pages;
            grid->page_table_last = table.count() > 0 ? table.count() - 1 : 0;
            grid->last_page_index = N;
        } else {
            qwstg_fee(grid->stg, table.pages);
        }
        Y = scaled(Y);
    } else if (!nested) {
        freeTable(grid);
    }

    /* 9. the graph presentation's width */
    if (grid->presentation_style == RF_STYLE_GRAPH) {
        if (printing)
            grid->content_width = rfUnitsToGridX(grid, grid->client_width - grid->page_origin_x);
        else if (preview)
            grid->content_width = rfUnitsToGridX(grid, grid->page_width - grid->page_origin_x - grid->page_margin_right);
        else if (grid->client_width >= 1)
            grid->content_width = rfUnitsToGridX(grid, grid->client_width);
    }

    /* 10. results */
    if (!nested) {
        grid->report_height = Y;
        if (grid->view_flags2 & RF_VIEW2_COMPOSITE)
            grid->view_flags2 |= RF_VIEW2_COMPOSITE_LAID_OUT;
    }
    if (rescroll && rfViewHandlers().update_scroll_bars)
        rfViewHandlers().update_scroll_bars(grid);
    if (preview && !grid->hwnd)
        rfFreeBandGdi(grid);
    grid->laid_out_for_printer = printing && !preview ? 1 : 0;
    grid->layout_zoom_percent = grid->zoom_percent ? grid->zoom_percent : 100;
    return Y;
}

int rfRowWindowPosition(RF_INSTANCE* grid, RECT* rect, int32_t* row)
{
    const int32_t rows = rfPrimaryRowCount(grid);
    RF_DEFINITION* def = grid->definition;
    if (rows <= 0 || !row || *row < 0 || *row >= rows || !grid->detail_band)
        return 0;
    int32_t first = *row;
    if (grid->rows_per_detail >= 2)
        first -= first % grid->rows_per_detail;
    if (first < def->first_visible_row || first > def->last_visible_row + 1)
        return 0;
    RF_LINE_RECORD* L = rfLayoutLine(grid, *row);
    if (!L)
        return 0;
    const int32_t top = rfObjYToWindow(grid, grid->detail_band, L->y, 0);
    int32_t height = rfBandDeviceHeight(grid, grid->detail_band);
    if (grid->detail_band->height_autosize || (grid->view_flags2 & RF_VIEW2_OWN_HEIGHTS)) {
        height = L->height;
        /* rows that share a detail line: the last of them */
        while (*row + 1 < rows) {
            RF_LINE_RECORD* next = rfLayoutLine(grid, *row + 1);
            if (!next || next->y != L->y)
                break;
            ++*row;
            L = next;
        }
        if (RF_LINE_RECORD* next = rfLayoutLine(grid, *row + 1)) {
            int32_t gap = next->y - L->y;
            if (next->column != L->column)
            ;
        else if (next->absolute_page == L->absolute_page ? gap < height : gap >= 0 && gap < height)
                height = gap;
        }
    }
    auto clamp = [](int32_t v) { return v > 32767 ? 32767 : v < -32767 ? -32767 : v; };
    rect->left = 0;
    rect->right = grid->client_width;
    rect->top = clamp(top);
    rect->bottom = clamp(top + height);
    return 1;
}
