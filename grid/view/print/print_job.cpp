/* The print job: a grid laid out for the printer and printed page by page through the print
 * device, with copies, page ranges, even and odd pages, pages across and newspaper columns, the
 * modeless abort dialog with its progress text, the host's notifications 2323, 2324 and 2325,
 * cancellation, and the screen layout given back afterwards. One job runs at a time in the
 * process. Relies on the print device, the layout and paint pass, the page records and the
 * rows' notifications and error frame. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/view/print/print_setup.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// Bits of print_state: the first is set by rfPrintCancelRequest, the second by rfBuildDevMode when
// the driver makes the copies.
constexpr uint32_t kCancelRequested = 0x80000000u;
constexpr uint32_t kDriverCopies = 0x10000000u;
constexpr uint32_t kView2NoInterface = 0x00000080u;
constexpr uint32_t kViewCallerRichText = 0x00000040u;
constexpr uint32_t kStyleNoMargins = 0x00000100u;
constexpr int kAbortDialog = 6;
constexpr int kAbortStatic = 134;
constexpr UINT kCaptionText = 135;
constexpr UINT kProgressText = 134;
constexpr UINT kProgressCopyText = 150;
constexpr int kNotifyPageCount = 2323;
constexpr int kNotifyPage = 2324;
constexpr int kNotifyPrinted = 2325;
constexpr size_t kDocumentNameLimit = 31;
constexpr char kDefaultDocumentName[] = "Rowframe";
/* The printer whose pages show the wait cursor while they are made. */
constexpr char kWaitCursorPrinter[] = "Corvane Rowframe PS";

/* The process's job: its cancel flag, its abort dialog and the grid that prints. */
struct ProcessJob {
    bool running = false;
    bool cancel = false;
    HWND abort_dialog = nullptr;
};
// Shared by the loop in runJob, the abort procedure, the abort dialog and rfPrintCancelRequest.
// GDI and the dialog manager call theirs without a job argument, so the state cannot live in Job.
ProcessJob g_job;

std::string loadText(UINT id)
{
    char text[256] = {};
    LoadStringA(rfEngineModule(), id, text, sizeof text);
    return text;
}

/* One of the engine's texts formatted into the buffer, cut to its size less one and always
 * terminated: the printer's texts (a print.filename of any length is the port) cannot overrun it. */
template <size_t N>
void formatText(char (&out)[N], UINT id, ...)
{
    // The format comes from the resource and nothing checks it against the arguments: number,
    // order and type of its placeholders have to fit what the callers pass.
    va_list args;
    va_start(args, id);
    const std::string format = loadText(id);
    if (vsnprintf(out, N, format.c_str(), args) < 0)
        out[0] = 0;
    out[N - 1] = 0;
    va_end(args);
}

/* Removes and dispatches the waiting messages (the abort dialog's through IsDialogMessage); a
 * WM_QUIT cancels the job and is posted again for the thread's own loop. One message only when
 * once. */
void pump(bool once)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Leaving at once matters: the message just posted would be fetched by the next
        // PeekMessage, and the loop would not end.
        if (msg.message == WM_QUIT) {
            g_job.cancel = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!g_job.abort_dialog || !IsDialogMessageA(g_job.abort_dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (once)
            return;
    }
}

/* The layout fields a job changes, saved and given back. */
struct SavedLayout {
    int32_t hscroll_x, vscroll_y, vscroll_y2, preview_scroll_y, preview_scroll_x, page_offset_y;
    uint16_t split_x;
    int32_t pane_width, detail_area_height, vline_step, vscroll_max, print_across_index, page_height;
};

SavedLayout save(RF_INSTANCE* g)
{
    // In the order of SavedLayout's members, as the initialiser goes by position. A field added to
    // the struct also needs its place here and in restore.
    return SavedLayout{g->hscroll_x,        g->vscroll_y,    g->vscroll_y2,         g->preview_scroll_y,
                       g->preview_scroll_x, g->page_offset_y, g->split_x,           g->pane_width,
                       g->detail_area_height, g->vline_step, g->vscroll_max,        g->print_across_index,
                       g->page_height};
}

void restore(RF_INSTANCE* g, const SavedLayout& s)
{
    g->hscroll_x = s.hscroll_x;
    g->vscroll_y = s.vscroll_y;
    g->vscroll_y2 = s.vscroll_y2;
    g->preview_scroll_y = s.preview_scroll_y;
    g->preview_scroll_x = s.preview_scroll_x;
    g->page_offset_y = s.page_offset_y;
    g->split_x = s.split_x;
    g->pane_width = s.pane_width;
    g->detail_area_height = s.detail_area_height;
    g->vline_step = s.vline_step;
    g->vscroll_max = s.vscroll_max;
    g->print_across_index = s.print_across_index;
    g->page_height = s.page_height;
    /* the screen's resolution again */
    g->device_dpi_x = g->screen_dpi_x;
    g->device_dpi_y = g->screen_dpi_y;
}

/* The snapshot the window shows while the job runs. */
HBITMAP snapshot(RF_INSTANCE* g)
{
    HDC window = GetDC(g->hwnd);
    if (!window)
        return nullptr;
    RECT r{};
    GetClientRect(g->hwnd, &r);
    // No larger than the screen, whatever the window's size. An empty client area still gets a
    // bitmap of 1 by 1.
    const int w = r.right > GetSystemMetrics(SM_CXSCREEN) ? GetSystemMetrics(SM_CXSCREEN) : r.right;
    const int h = r.bottom > GetSystemMetrics(SM_CYSCREEN) ? GetSystemMetrics(SM_CYSCREEN) : r.bottom;
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, w > 0 ? w : 1, h > 0 ? h : 1);
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        StretchBlt(memory, 0, 0, w, h, window, 0, 0, w, h, SRCCOPY);
        // The bitmap has to be out of the memory context before that is deleted, since it goes
        // back to the caller. endProcessJob deletes it.
        SelectObject(memory, old);
    }
    if (memory)
        DeleteDC(memory);
    ReleaseDC(g->hwnd, window);
    return bitmap;
}

struct PageRange {
    int32_t first, last;
};

/* The job's state that the finish needs whatever happened. */
struct Job {
    // Filled step by step by rfPrintJob and runJob. The defaults mean "nothing to give back", so
    // endProcessJob can run from any point of the job.
    RF_INSTANCE* grid = nullptr;
    HWND window = nullptr;
    HDC dc = nullptr;
    bool own_dc = false;
    bool caller_dc = false;
    bool document = false;
    int saved_dc = 0;
    DEVMODEA* caller_mode = nullptr; /* the caller's device mode before the grid's replaced it */
    HBITMAP snapshot = nullptr;
};

/* gone: the grid was freed (its storage with it) under the job */
void endProcessJob(Job& job, bool gone = false)
{
    // Set only after startDoc succeeded, and not at all for a caller's device context, whose
    // document belongs to the caller. A cancelled document is aborted, otherwise it is ended.
    if (job.document) {
        if (g_job.cancel)
            rfPrintDevice()->abortDoc(job.dc);
        else
            rfPrintDevice()->endDoc(job.dc);
    }
    if (job.caller_mode) {
        rfPrintDevice()->resetDC(job.dc, job.caller_mode);
        if (!gone)
            qwstg_fee(job.grid->stg, job.caller_mode);
        job.caller_mode = nullptr;
    }
    if (job.caller_dc && job.saved_dc)
        RestoreDC(job.dc, job.saved_dc);
    // The dialog may be gone already, as Windows destroys owned windows together with their owner.
    if (g_job.abort_dialog && IsWindow(g_job.abort_dialog))
        DestroyWindow(g_job.abort_dialog);
    g_job.abort_dialog = nullptr;
    // Closed only when rfCreatePrinterDC made it, and after the document has ended; a caller's
    // context stays open.
    if (job.own_dc && job.dc)
        rfPrintDevice()->closeDC(job.dc);
    job.dc = nullptr;
    if (job.snapshot)
        DeleteObject(job.snapshot);
    // Last, so that rfPrintJob refuses a new job while this one is taken down. From here another
    // grid can print; this one is refused until runJob clears RF_VIEW_PRINTING.
    g_job.running = false;
}

int32_t rowBottom(RF_INSTANCE* g, int32_t row)
{
    // The report position just below the row: its top plus its own height where rows have heights
    // of their own, else the common height of the detail band. A row without a layout line gives
    // 0.
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    if (!line)
        return 0;
    const bool own = (g->detail_band && g->detail_band->height_autosize) || (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS);
    return line->y + (own ? line->height : rfBandDeviceHeight(g, g->detail_band));
}

/* Step 10: the page count and the report bottom. */
int32_t pageCount(RF_INSTANCE* g, int32_t* bottom)
{
    // H is the height of rows on a page, D that of a detail row, P the pages, B the report bottom.
    // Example without groups: H 1000, 60 rows of 40 give B 2400, rounded up to 3000, and P 3.
    const int32_t H = g->detail_area_height;
    const int32_t D = rfBandDeviceHeight(g, g->detail_band);
    const int32_t rows = rfPrimaryRowCount(g);
    int32_t P = 0, B = 0;
    const bool composite = (g->view_flags2 & RF_VIEW2_COMPOSITE) != 0;
    if (rows > 0 && H > 0) {
        B = rowBottom(g, rows - 1);
        if (composite) {
            /* the children's pages were counted by the layout */
            P = g->last_page_index + 1;
            B = P * H - (g->groups ? 0 : D);
        } else if (g->summary_band && g->summary_band->first_object) {
            B += rfBandDeviceHeight(g, g->summary_band);
        }
        if (g->groups) {
            if (!composite)
                B += rfGroupChainHeight(g, g->groups, 0);
            // With groups B ends as the top of the last page. Rows and group bands of 2500 on
            // pages of 1000: (3499 / 1000 - 1) * 1000 = 2000, and P = (2000 + 1000) / 1000 = 3.
            B = ((H + B - 1) / H - 1) * H;
            if (D <= H && !composite)
                P = (B + H) / H;
        } else if (D > 0) {
            B = (H + B - 1) / H * H;
        }
    }
    // Reached without rows, without groups, or with a row taller than the page. In the last case
    // heights do not give the count: labels take it from the page table, others count a page per
    // row or row of labels, plus one for a summary band.
    if (P == 0) {
        if (D > H) {
            if (g->presentation_style == RF_STYLE_LABEL) {
                P = g->page_table_last + 1;
            } else {
                const int per = g->rows_per_detail > 1 ? g->rows_per_detail : 1;
                P = rows / per + (g->summary_band && g->summary_band->height ? 1 : 0);
            }
        } else if (H > 0) {
            P = (H + B - 1) / H;
        }
    }
    *bottom = B;
    // An empty grid still prints one page.
    return P < 1 ? 1 : P;
}

bool pageWanted(RF_INSTANCE* g, const PageRange* ranges, int count, int32_t page)
{
    // Without ranges each page passes this part. The ends belong to the range, and a page needs to
    // lie in just one of them; a pair such as 5-2 holds none.
    if (count > 0) {
        bool held = false;
        for (int i = 0; i < count && !held; ++i)
            held = ranges[i].first <= page && page <= ranges[i].last;
        if (!held)
            return false;
    }
    // 1 leaves the even pages, 2 the odd ones. This comes on top of the ranges: 2-5 with 1 prints
    // pages 2 and 4.
    if (g->page_range_include == 1 && (page & 1))
        return false;
    if (g->page_range_include == 2 && !(page & 1))
        return false;
    return true;
}

void progress(RF_INSTANCE* g, int32_t page, int32_t pages, int copy, bool copies_shown)
{
    // Null without a dialog, and again once the user has cancelled through it.
    if (!g_job.abort_dialog)
        return;
    // Variable arguments are not converted to the format's types, hence the casts to long.
    char text[300];
    if (copies_shown)
        formatText(text, kProgressCopyText, static_cast<long>(page), static_cast<long>(pages), static_cast<long>(copy));
    else
        formatText(text, kProgressText, static_cast<long>(page), static_cast<long>(pages));
    SetDlgItemTextA(g_job.abort_dialog, kAbortStatic, text);
    (void)g;
}

/* Paints the grid at the vertical position onto the printer's page. */
/* The physical sheets of the page record that starts at the report y: more than one for a row
 * taller than the page. */
int32_t sheetsAt(RF_INSTANCE* g, int32_t y)
{
    // rfFindPageRecord gets no position of its own: it is lent through the grid's scroll fields,
    // which go back before the return. A record with a page_span of 3 answers 3, no record 1.
    const int32_t saved_y = g->vscroll_y, saved_offset = g->page_offset_y;
    g->vscroll_y = y;
    g->page_offset_y = 0;
    const RF_PAGE* record = rfFindPageRecord(g);
    g->vscroll_y = saved_y;
    g->page_offset_y = saved_offset;
    return record && record->page_span > 1 ? record->page_span : 1;
}

void paintPage(RF_INSTANCE* g, HDC dc, int32_t y, int32_t x_offset, const RECT& page)
{
    // The page is chosen by scrolling: y is its top in the report, x_offset the part of a wide
    // report that falls on this sheet.
    g->vscroll_y = y;
    g->hscroll_x = x_offset;
    RF_DEFINITION* d = g->definition;
    // The visible rows are compared before and after the move, so the range's aggregates are
    // computed again only when other rows came into view.
    const int32_t first = d ? d->first_visible_row : -1, last = d ? d->last_visible_row : -1;
    rfUpdateRowPositions(g);
    if (d && (d->first_visible_row != first || d->last_visible_row != last))
        rfAggrRecalcRange(g);
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, dc);
    context.caller_dc = 1;
    // The whole printable area is painted, unlike a window's paint with its update rectangle.
    context.paint_rect = page;
    rfPaint(g, &context);
    rfPaintContextEnd(&context);
}

/* The caller's device context prints on the application's printer; with print.overrideprintjob
 * the grid's device mode is put on it, and the one it had is kept for the finish. */
void useCallerDC(Job& job)
{
    RF_INSTANCE* g = job.grid;
    char text[300] = {};
    char *driver = nullptr, *device = nullptr, *port = nullptr;
    if (rfPrintDevice()->appPrinter(&driver, &device, &port, text, sizeof text) && device && *device) {
        // The old text is freed and the new one copied into the grid's storage, since the pointers
        // may lead into the local buffer. A null becomes an empty text.
        auto keep = [g](char** slot, const char* value) {
            if (*slot)
                qwstg_fee(g->stg, *slot);
            *slot = qwstg_strdup(g->stg, value ? value : "", g->stg_pool);
        };
        keep(&g->printer_device, device);
        keep(&g->printer_driver, driver);
        keep(&g->printer_port, port);
    }
    // Without the override the caller's device mode stays in force, and there is nothing to undo
    // at the end.
    if (!(g->print_state & RF_PRINT_OVERRIDEPRINTJOB))
        return;
    DEVMODEA* unchanged = nullptr;
    DEVMODEA* mode = rfBuildDevMode(g, 0, &unchanged);
    if (mode) {
        // The merged mode is needed only for this call and freed right after. The unchanged copy
        // passes to the job, and endProcessJob sets and frees it.
        rfPrintDevice()->resetDC(job.dc, mode);
        qwstg_fee(g->stg, mode);
        job.caller_mode = unchanged;
    } else if (unchanged) {
        // The driver can refuse the merge after it gave the copy, which is then freed here.
        qwstg_fee(g->stg, unchanged);
    }
}

/* Steps 5 to 17 on a device context that the caller or step 2 gave. */
long runJob(Job& job, int show_dialog)
{
    // Saves the screen state, turns the grid to the printer, lays it out, prints and turns it
    // back. There is no early return: a failed startDoc or a cancel only sets g_job.cancel, which
    // skips the pages, so that the restoring steps at the end still run.
    RF_INSTANCE* g = job.grid;
    RF_PRINT_DEVICE* device = rfPrintDevice();
    // These are read before the job changes them: the preview flag is cleared further down, and
    // disabling the window can take the focus away.
    const bool was_preview = (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0;
    const bool was_enabled = g->hwnd && IsWindowEnabled(g->hwnd);
    HWND focus = GetFocus();
    /* 4. the snapshot */
    if (g->hwnd) {
        // The picture is taken while flags, resolution and layout are still those of the screen.
        rfUpdateGridWindow(g);
        job.snapshot = snapshot(g);
        g->print_snapshot = job.snapshot;
    }
    /* 5. */
    g->view_flags |= RF_VIEW_PRINTING;
    g->print_state &= ~kCancelRequested;
    // From here lengths convert at the printer's resolution, so this precedes the margins and the
    // layout. restore puts the screen's back.
    g->device_dpi_x = static_cast<int16_t>(device->deviceCaps(job.dc, LOGPIXELSX));
    g->device_dpi_y = static_cast<int16_t>(device->deviceCaps(job.dc, LOGPIXELSY));
    rfSetMapModeText(g, job.dc);
    // The pumps of the job dispatch waiting messages; a disabled window gets no mouse or keyboard
    // input that could change the grid meanwhile.
    if (was_enabled)
        EnableWindow(g->hwnd, FALSE);
    rfFreeBrushCache(g, (g->view_flags2 & RF_VIEW2_COMPOSITE) ? 0 : 1);
    rfFreePictureCache(g);
    /* 6. the abort dialog */

    if (show_dialog && !(g->view_flags2 & kView2NoInterface) && !job.caller_dc) {
        char caption[300];
        formatText(caption, kCaptionText, g->printer_device ? g->printer_device : "",
                   g->printer_port ? g->printer_port : "");
        // The caption is on the stack, which is enough: WM_INITDIALOG, where it is read, comes
        // before this call returns.
        g_job.abort_dialog = CreateDialogParamA(rfEngineModule(), MAKEINTRESOURCEA(kAbortDialog), g->hwnd,
                                                rfPrtAbortDlg, reinterpret_cast<LPARAM>(caption));
    }
    /* 8. the layout fields */
    const SavedLayout saved = save(g);
    g->vscroll_y = g->vscroll_y2 = g->preview_scroll_y = g->preview_scroll_x = g->page_offset_y = 0;
    g->split_x = 0;
    g->view_flags &= ~RF_VIEW_PRINT_PREVIEW;
    g->vline_step = rfBandDeviceHeight(g, g->detail_band);
    const int width = device->deviceCaps(job.dc, HORZRES), height = device->deviceCaps(job.dc, VERTRES);
    // Sets the margins that the call of rfSetScrollSteps below takes off, so it has to come first.
    rfPrintMargins(g, job.dc, height, width);
    // Kept apart from SavedLayout because they go back through rfSetScrollSteps, not by
    // assignment.
    const int16_t client_width = g->client_width, client_height = g->client_height;
    // The page takes the place of the window. With 4800 by 6400 printable, 300 at the right and
    // 200 at top and bottom, it is 4500 by 6000; the left margin comes off later, in page_width.
    rfSetScrollSteps(g, width - g->page_margin_right, height - g->page_origin_y - g->page_margin_bottom);
    rfRebuildBandRegions(g);
    /* 7. the children of a composite print in its state */
    const bool composite = (g->view_flags2 & RF_VIEW2_COMPOSITE) != 0;
    // The nested reports are prepared before the layout and placed after it, as their places come
    // from the parent's layout.
    if (composite)
        rfForEachObject(g, nullptr, rfNestedPrintPrepare, RF_KIND_REPORT);
    /* 9. the layout for the printer */
    rfLayoutPages(g, job.dc);
    g->laid_out_for_printer = 1;
    if (composite)
        rfForEachObject(g, reinterpret_cast<void*>(intptr_t{1}), rfNestedPrintPlace, RF_KIND_REPORT);
    if (g->region_list)
        rfRegionListLayout(static_cast<RF_REGION_LIST*>(g->region_list));
    /* the pages across reach the widest nested report */
    if (composite && g->nest_placement)
        rfNestedReportsWidth(g, job.dc);
    /* 10. */
    int32_t bottom = 0;
    int32_t pages = pageCount(g, &bottom);
    g->vscroll_max = bottom;
    g->page_height = g->detail_area_height;
    /* 11. the document */
    if (!job.caller_dc) {
        // Set before the document starts, so that GDI can already call it while spooling.
        device->setAbortProc(job.dc, rfPrtAbortProc);
        char name[kDocumentNameLimit + 1] = {};
        lstrcpynA(name, g->print_document_name && *g->print_document_name ? g->print_document_name : kDefaultDocumentName,
                  sizeof name);
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = name;
        // A refused document is treated as a cancel: no page is started, endProcessJob neither
        // ends nor aborts anything, and the job answers -1.
        if (device->startDoc(job.dc, &info) <= 0)
            g_job.cancel = true;
        else
            job.document = true;
    }
    /* 12. pages across and newspaper columns */
    const int columns = g->pages_across > 1 ? g->pages_across : 1;
    // The width one sheet shows of the report, at least 1 because it divides below.
    const int32_t page_width = g->client_width - g->page_origin_x > 0 ? g->client_width - g->page_origin_x : 1;
    int32_t total_width = g->presentation_style == RF_STYLE_LABEL
                              ? 0
                              : rfUnitsToDeviceX(g, columns > 1 ? g->print_columns_width : g->content_width);
    // Rounded up to whole sheets: 2500 on sheets of 1000 becomes 3000, three sheets across. Labels
    // start from 0 and get one.
    total_width = (total_width + page_width - 1) / page_width * page_width;
    if (total_width < page_width)
        total_width = page_width;
    const int32_t column_width = rfUnitsToDeviceX(g, g->print_columns_width);
    // A printed page moves on by all its columns: 3 columns of 1000 make steps of 3000.
    const int32_t page_step = g->detail_area_height * columns;
    /* with newspaper columns a page holds a page height of rows per column */
    g->page_height = page_step;
    // pageCount counted column heights; 5 of them in 2 columns make 3 pages. Below, page numbers
    // mean printed pages, for the ranges and the notifications too.
    if (columns > 1)
        pages = pages / columns + (pages % columns ? 1 : 0);
    if (pages < 1)
        pages = 1;
    /* 13. */
    if (rfNotifyWanted(g, kNotifyPageCount)) {
        g->event_args[0] = static_cast<uint32_t>(pages);
        rfNotifyAfterEvent(g, kNotifyPageCount);
    }
    PageRange* ranges = nullptr;
    int range_count = 0;
    if (g->page_range_text && *g->page_range_text) {
        // Room for a pair per character is enough, as a pair takes at least one digit. PageRange
        // is two int32_t in a row, which lets the parser fill it as plain numbers.
        ranges = static_cast<PageRange*>(
            qwstg_alc(g->stg, (strlen(g->page_range_text) + 1) * sizeof(PageRange), g->stg_pool));
        if (ranges)
            rfParsePageRange(g, reinterpret_cast<int32_t*>(ranges), &range_count);
    }
    /* 14. copies */
    const int copies = g->print_copies > 1 ? g->print_copies : 1;
    // The driver repeats each page, so it serves only copies that are not collated. 3 copies give
    // one pass then, otherwise 3 passes over the pages.
    const bool driver_copies = copies > 1 && !(g->view_flags2 & RF_VIEW2_PRINT_COLLATE) &&
                               (g->print_state & kDriverCopies);
    const int passes = driver_copies ? 1 : copies;
    int32_t printed = 0;
    // The columns below shift page_origin_x; this is the value it returns to after each sheet.
    const int16_t origin_x = g->page_origin_x;
    /* 15. the pages */
    const bool wait_cursor = g->printer_device && strcmp(g->printer_device, kWaitCursorPrinter) == 0 &&
                             !(g->view_flags2 & kView2NoInterface);
    for (int copy = 1; copy <= passes && !g_job.cancel; ++copy) {
        int32_t top = 0;
        for (int32_t page = 1; page <= pages && !g_job.cancel; ++page) {
            // A row taller than the page makes one page of several sheets. Newspaper columns and
            // composites count one.
            const int32_t sheets = columns > 1 || composite ? 1 : sheetsAt(g, top);
            const int32_t page_top = top;
            // Moved on before any test can leave the round, so that a skipped page still moves the
            // position. A page at 1000 with 3 sheets of 1000 leaves the next one at 4000.
            top += page_step * sheets;
            g->print_page = page;
            if (!pageWanted(g, ranges, range_count, page))
                continue;
            progress(g, page, pages, copy, passes > 1);
            if (rfNotifyWanted(g, kNotifyPage)) {
                g->event_args[0] = static_cast<uint32_t>(page);
                g->event_args[1] = static_cast<uint32_t>(copy);
                // An answer other than 0 skips this page; no sheet was started for it yet.
                if (rfNotifyAfterEvent(g, kNotifyPage))
                    continue;
            }
            // Lets the abort dialog's button work and the progress text show; a cancel that
            // arrives here stops before the sheet starts.
            pump(false);
            if (g_job.cancel)
                break;
            HCURSOR cursor_before = wait_cursor ? SetCursor(LoadCursorA(nullptr, IDC_WAIT)) : nullptr;
            // Sheets go across first: for each strip of the width, all sheets of a tall row follow
            // one another.
            for (int32_t x = 0; x < total_width && !g_job.cancel; x += page_width) {
                /* a row taller than the page goes on over the sheets it needs */
                for (int32_t sheet = 0; sheet < sheets && !g_job.cancel; ++sheet) {
                    if (device->startPage(job.dc) <= 0) {
                        g_job.cancel = true;
                        break;
                    }
                    const RECT whole{0, 0, width, height};
                    for (int column = 0; column < columns && !g_job.cancel; ++column) {
                        // With 3 columns of 1000 page 2 starts at 3000, and its columns at 3000,
                        // 4000 and 5000.
                        const int32_t y = page_top + sheet * g->detail_area_height + column * g->detail_area_height;
                        if (column > 0 && y >= bottom)
                            break;
                        // 0 stands for no newspaper columns, so they count from 1.
                        g->snake_column = static_cast<int16_t>(columns > 1 ? column + 1 : 0);
                        g->print_across_index = x / page_width;
                        // The columns stand side by side through a moved origin: with 50 at the
                        // left and a width of 800 they start at 50, 850 and 1650.
                        if (columns > 1)
                            g->page_origin_x = static_cast<int16_t>(origin_x + column * column_width);
                        paintPage(g, job.dc, y, x, whole);
                        // A single message per column, so a full queue does not hold up a sheet
                        // that has been started.
                        if (columns > 1)
                            pump(true);
                    }
                    g->page_origin_x = origin_x;
                    g->snake_column = 0;
                    // Also reached after a cancel between columns, so a started sheet is ended
                    // before the document is aborted.
                    if (device->endPage(job.dc) < 0)
                        g_job.cancel = true;
                }
            }
            if (wait_cursor)
                SetCursor(cursor_before);
            // Counts pages per pass, not sheets: 4 pages in 2 passes give 8, however many sheets
            // each took across.
            ++printed;
        }
    }
    if (ranges)
        qwstg_fee(g->stg, ranges);
    /* 16. */
    if (rfNotifyWanted(g, kNotifyPrinted)) {
        g->event_args[0] = static_cast<uint32_t>(printed);
        rfNotifyAfterEvent(g, kNotifyPrinted);
    }
    // Read after the notification, whose handler may still cancel; endProcessJob then aborts the
    // document by the same flag.
    const bool cancelled = g_job.cancel;
    endProcessJob(job);
    // endProcessJob has deleted the bitmap, so the grid must not keep its handle.
    g->print_snapshot = nullptr;
    rfFreeBrushCache(g, 1);
    rfFreePictureCache(g);
    g->print_page = 0;
    /* 17. the screen layout again */
    restore(g, saved);
    if (was_preview)
        g->view_flags |= RF_VIEW_PRINT_PREVIEW;
    g->page_origin_x = g->page_origin_y = g->page_margin_right = g->page_margin_bottom = 0;
    g->view_flags &= ~(RF_VIEW_PRINTING | kViewCallerRichText);
    g->print_state &= ~kCancelRequested;
    // Needs the preview flag set again and the margins cleared just above: it computes those of
    // the preview and does nothing outside it.
    if (was_preview)
        rfDeviceScale(g);
    if (composite) {
        /* the children take the parent's state back: no printing, the screen's resolution, the
         * preview's page */
        rfForEachObject(g, nullptr, rfNestedPrintPrepare, RF_KIND_REPORT);
        rfForEachObject(g, nullptr, rfNestedPrintPlace, RF_KIND_REPORT);
        rfForEachObject(g, was_preview ? g : nullptr, rfNestedSetPreview, RF_KIND_REPORT);
    }
    // The same order as for the printer: size, band regions, layout, row positions. The window is
    // enabled and redrawn only when all of it is the screen's again.
    rfSetScrollSteps(g, client_width, client_height);
    rfRebuildBandRegions(g);
    rfLayoutPages(g, nullptr);
    g->laid_out_for_printer = 0;
    rfUpdateRowPositions(g);
    if (was_enabled)
        EnableWindow(g->hwnd, TRUE);
    rfInvalidate(g, nullptr, 1);
    // The window that had the focus may have been destroyed by a message during the job.
    if (focus && IsWindow(focus))
        SetFocus(focus);
    return cancelled ? -1 : 0;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

void rfPrintMargins(RF_INSTANCE* g, HDC dc, int height, int width)
{
    // Cleared first, so that the style without margins leaves four zeros.
    g->page_origin_x = g->page_origin_y = g->page_margin_right = g->page_margin_bottom = 0;
    if (g->style_flags & kStyleNoMargins)
        return;
    // Paper lengths do not follow the screen's zoom: it is held at 100 for the conversions and
    // then put back.
    const int16_t zoom = g->zoom_percent;
    g->zoom_percent = 100;
    int32_t left = rfUnitsToDeviceX(g, g->print_margin_left);
    int32_t top = rfUnitsToDeviceY(g, g->print_margin_top);
    // A negative margin gives a length instead: what the width leaves after the left margin and
    // that length is taken. 4800 wide, 300 left and a length of 3000 give 1500, before the border
    // comes off below.
    int32_t right = g->print_margin_right >= 0 ? rfUnitsToDeviceX(g, g->print_margin_right)
                                               : width - left - rfUnitsToDeviceX(g, -g->print_margin_right);
    int32_t bottom = g->print_margin_bottom >= 0 ? rfUnitsToDeviceY(g, g->print_margin_bottom)
                                                 : height - top - rfUnitsToDeviceY(g, -g->print_margin_bottom);
    g->zoom_percent = zoom;
    RF_PRINT_DEVICE* device = rfPrintDevice();
    const int offset_x = device->deviceCaps(dc, PHYSICALOFFSETX), offset_y = device->deviceCaps(dc, PHYSICALOFFSETY);
    const int physical_w = device->deviceCaps(dc, PHYSICALWIDTH), physical_h = device->deviceCaps(dc, PHYSICALHEIGHT);
    // Device positions start at the printable area, margins at the paper's edge. With a border of
    // 150 a left margin of 300 leaves 150.
    left -= offset_x;
    top -= offset_y;
    // The right border is what the paper has beyond the left border and the printable width: 5100
    // - 150 - 4800 = 150. A device that reports no paper size keeps the margin as it is.
    if (physical_w > 0)
        right -= physical_w - offset_x - width;
    if (physical_h > 0)
        bottom -= physical_h - offset_y - height;
    // A margin smaller than the border cannot be printed in anyway and becomes 0.
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    right = right < 0 ? 0 : right;
    bottom = bottom < 0 ? 0 : bottom;
    // Margins that leave no room are dropped as a pair: 3000 and 1900 on a width of 4800 both
    // become 0.
    if (left + right >= width)
        left = right = 0;
    if (top + bottom >= height)
        top = bottom = 0;
    g->page_origin_x = static_cast<int16_t>(left);
    g->page_origin_y = static_cast<int16_t>(top);
    g->page_margin_right = static_cast<int16_t>(right);
    g->page_margin_bottom = static_cast<int16_t>(bottom);
}

int rfParsePageRange(RF_INSTANCE* g, int32_t* pairs, int* count)
{
    *count = 0;
    const char* p = g->page_range_text;
    if (!p)
        return 1;
    auto skip = [&]() {
        while (*p == ' ' || *p == '\t')
            ++p;
    };
    // Reads digits only, so a sign fails. The value is held in 64 bits and checked after each
    // digit, which stops it before it can overflow.
    auto number = [&](int32_t* out) {
        skip();
        if (*p < '0' || *p > '9')
            return false;
        int64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            if (v > 0x7FFFFFFF)
                return false;
        }
        *out = static_cast<int32_t>(v);
        return true;
    };
    skip();
    // "1-3, 7" gives (1,3) and (7,7). A comma at the end is valid; two in a row fail, as a number
    // has to follow.
    while (*p) {
        int32_t first = 0, last = 0;
        if (!number(&first))
            return 0;
        skip();
        if (*p == '-') {
            ++p;
            if (!number(&last))
                return 0;
            skip();
            if (*p && *p != ',')
                return 0;
        } else {
            // A single number is a range of one page. In "5 7" the 5 is kept and the answer is 0,
            // while "3-x" keeps nothing of the faulty part.
            last = first;
            if (*p && *p != ',') {
                pairs[2 * *count] = first;
                pairs[2 * *count + 1] = last;
                ++*count;
                return 0;
            }
        }
        pairs[2 * *count] = first;
        pairs[2 * *count + 1] = last;
        ++*count;
        if (*p == ',')
            ++p;
        skip();
    }
    return 1;
}

int rfPrintJobRunning() { return g_job.running ? 1 : 0; }

long rfPrintCancelRequest(RF_INSTANCE* g)
{
    // The asking grid has to be the one that prints; another grid cannot stop its job.
    if (!g || !(g->view_flags & RF_VIEW_PRINTING) || !g_job.running)
        return -1;
    // Only sets the flag: the loops of runJob test it between pages, sheets and columns, and the
    // abort procedure hands it to GDI.
    g_job.cancel = true;
    g->print_state |= kCancelRequested;
    return 1;
}

long rfPrintJob(RF_INSTANCE* g, int show_dialog, HDC caller)
{
    if (!g)
        return -1;
    /* one job per process: a job started from inside a running one (a notification, a timer, the
     * print message) would overwrite its saved layout and its dialog */
    if (g_job.running || g_job.abort_dialog || (g->view_flags & RF_VIEW_PRINTING))
        return -1;
    Job job;
    job.grid = g;
    job.window = g->hwnd;
    // With the rich-text flag, set further down on an earlier call, the context is used as it is:
    // neither saved nor given the grid's device mode.
    job.caller_dc = caller && !(g->view_flags & kViewCallerRichText);
    if (caller) {
        job.dc = caller;
        if (job.caller_dc) {
            // The state is saved before the grid's settings touch the context; endProcessJob
            // restores it.
            job.saved_dc = SaveDC(caller);
            useCallerDC(job);
        }
    } else {
        job.dc = rfCreatePrinterDC(g, 1);
        job.own_dc = job.dc != nullptr;
    }
    if (!job.dc)
        return -1;
    // No job runs for rich text: the context goes to the caller, who also has to close it if it
    // was created here.
    if (g->presentation_style == RF_STYLE_RICHTEXT) {
        if (job.caller_dc) {
            /* the caller prints the rich text with the grid's device mode in force */
            if (job.caller_mode)
                qwstg_fee(g->stg, job.caller_mode);
            RestoreDC(job.dc, job.saved_dc);
            g->view_flags |= kViewCallerRichText;
        }
        return static_cast<long>(reinterpret_cast<intptr_t>(job.dc));
    }
    // Set after the last refusal, because only endProcessJob clears it: a return in between would
    // block later jobs of the process.
    g_job.running = true;
    g_job.cancel = false;
    auto body = [&]() -> long {
        try {
            return runJob(job, show_dialog);
        } catch (const qw::grid::data::GridGone&) {
            /* the grid went away under a notification or the pump: the document and the job end
             * here, nothing of the grid is touched, and the frame that was armed takes the leave */
            g_job.cancel = true;
            endProcessJob(job, true);
            throw;
        }
    };
    /* without a frame of the caller's the job arms its own */
    if (g->error_frame)
        return body();
    return qw::grid::data::withErrorFrame(g, body);
}

QW_EXTERN_C_BEGIN

long QWAPI rfPrintObject(RF_INSTANCE* g, long show_dialog, HDC dc)
{
    if (!g)
        return 0;
    return rfOpPrint(g, show_dialog, static_cast<long>(reinterpret_cast<intptr_t>(dc)));
}

BOOL QWAPI rfPrtAbortProc(HDC, int)
{
    MSG msg;
    // GDI calls this while it prints, and draining the queue here keeps the abort dialog usable. A
    // cancel made by a dispatched message ends the loop at once.
    while (!g_job.cancel && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            g_job.cancel = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!g_job.abort_dialog || !IsDialogMessageA(g_job.abort_dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // FALSE tells GDI to stop the document.
    return g_job.cancel ? FALSE : TRUE;
}

INT_PTR QWAPI rfPrtAbortDlg(HWND dialog, UINT message, WPARAM, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, reinterpret_cast<const char*>(lparam));
        // The close box is grayed, which leaves the dialog's commands as the way to cancel.
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
        shCenterWindow(dialog);
        return TRUE;
    case WM_COMMAND:
        // Any command cancels, the Esc key included, which IsDialogMessage turns into one. The
        // handle is cleared before the window goes, so that the pumps and progress no longer use
        // it.
        g_job.cancel = true;
        g_job.abort_dialog = nullptr;
        DestroyWindow(dialog);
        return TRUE;
    default: return FALSE;
    }
}

QW_EXTERN_C_END
