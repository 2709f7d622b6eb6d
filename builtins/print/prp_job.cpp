// The exported print job interface for native callers (PRP_StartPrint ... PRP_DrawPolyline): its
// record PRP_JOB_REC in a moveable block whose handle is the job, the first page started with the
// document, and the interface's own text arithmetic (runs of at most 512 characters, 32 tab stops,
// y kept negative, the page tested after line feeds and vertical tabs only).
// Relies on the current printer, the print-device seam, the shared drawing of the built-ins' job
// and the custom controls' fonts.
#include <cstring>
#include <string>

#include "builtins/print/messages.h"
#include "builtins/print/print_builtins.h"
#include "builtins/print/print_device.h"
#include "builtins/print/print_job.h"
#include "controls/controls.h"

namespace qw::print {

namespace {

constexpr long kTabWidth = 300;
constexpr long kStartSpacing = 12;
constexpr long kVerticalTabLines = 4;
constexpr size_t kDocumentNameLimit = 79;
constexpr size_t kDeviceNameCompared = 31;
constexpr size_t kRunLimit = 512;

// A job of the interface, locked while the object lives; null for a handle that cannot be locked.
class Locked {
public:
    explicit Locked(HGLOBAL block) : block_(block)
    {
        job_ = block && GlobalFlags(block) != GMEM_INVALID_HANDLE ? static_cast<PRP_JOB_REC*>(GlobalLock(block))
                                                                   : nullptr;
    }
    ~Locked()
    {
        if (job_)
            GlobalUnlock(block_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    PRP_JOB_REC* operator->() const { return job_; }
    PRP_JOB_REC* get() const { return job_; }
    explicit operator bool() const { return job_ && job_->dc; }

private:
    HGLOBAL block_;
    PRP_JOB_REC* job_;
};

void select_current(PRP_JOB_REC* job)
{
    const long slot = job->current_font;
    HFONT font = slot >= 1 && slot <= 8 && job->fonts[slot] ? job->fonts[slot] : job->fonts[0];
    SelectObject(job->dc, font);
    GetTextMetricsA(job->dc, &job->metrics);
}

void new_page(PRP_JOB_REC* job)
{
    const PrintDevice& dev = print_device();
    dev.end_page(job->dc);
    dev.start_page(job->dc);
    SetMapMode(job->dc, job->map_mode);
    select_current(job);
}

long width_of(PRP_JOB_REC* job, const char* text, size_t length)
{
    SIZE size = {};
    GetTextExtentPoint32A(job->dc, text, static_cast<int>(length), &size);
    return size.cx;
}

// The page is full when the line below the cursor would pass the bottom.
void page_test(PRP_JOB_REC* job)
{
    if (job->y - job->metrics.tmHeight < -job->page_height) {
        new_page(job);
        job->y = 0;
    }
}

void line_down(PRP_JOB_REC* job, long lines)
{
    job->y -= job->spacing * lines * (job->metrics.tmHeight / 10);
    page_test(job);
}

void draw_run(PRP_JOB_REC* job, const char* run, size_t length)
{
    while (length) {
        const size_t n = length < kRunLimit ? length : kRunLimit;
        TextOutA(job->dc, job->x, job->y, run, static_cast<int>(n));
        job->x += width_of(job, run, n);
        run += n;
        length -= n;
    }
}

void print_controls(PRP_JOB_REC* job, const char* text)
{
    const char* run = text;
    for (const char* p = text;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c && (c < 9 || c > 13)) {
            if (IsDBCSLeadByte(c) && p[1])
                ++p;
            continue;
        }
        draw_run(job, run, static_cast<size_t>(p - run));
        run = p + 1;
        switch (c) {
        case 0: return;
        case 9: {
            long stop = 0;
            for (long width : job->tabs) {
                stop += width;
                if (stop > job->x) {
                    job->x = stop;
                    break;
                }
            }
            break;
        }
        case 10: line_down(job, 1); break;
        case 11: line_down(job, job->vertical_tab); break;
        case 12:
            new_page(job);
            job->y = 0;
            break;
        case 13: job->x = 0; break;
        }
    }
}

void end_job(HGLOBAL block, bool cancel)
{
    auto* job = static_cast<PRP_JOB_REC*>(GlobalLock(block));
    const PrintDevice& dev = print_device();
    if (cancel) {
        dev.abort_doc(job->dc);
    } else {
        dev.end_page(job->dc);
        dev.end_doc(job->dc);
    }
    SelectObject(job->dc, job->fonts[0]);
    dev.delete_dc(job->dc);
    for (int slot = 1; slot <= 8; ++slot)
        if (job->fonts[slot])
            DeleteObject(job->fonts[slot]);
    job->abort_procedure = nullptr;
    if (job->window)
        EnableWindow(job->window, TRUE);
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace

}  // namespace qw::print

using namespace qw::print;

QW_EXTERN_C HGLOBAL QWAPI PRP_StartPrint(HWND window, const char* document, long caller_value)
{
    char buffer[PRP_PRINTER_TEXT];
    char *driver = nullptr, *device = nullptr, *port = nullptr;
    if (!PRP_GetPrinterInfo(&driver, &device, &port, buffer))
        return nullptr;
    const DEVMODEA* stored = PRP_GetDevMode();
    const DEVMODEA* mode =
        stored && strncmp(reinterpret_cast<const char*>(stored->dmDeviceName), device, kDeviceNameCompared) == 0
            ? stored
            : nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRP_JOB_REC));
    auto* job = block ? static_cast<PRP_JOB_REC*>(GlobalLock(block)) : nullptr;
    if (!job) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    job->self = block;
    job->window = window;
    job->instance = window ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) : nullptr;
    for (long& tab : job->tabs)
        tab = kTabWidth;
    job->vertical_tab = kVerticalTabLines;
    job->map_mode = MM_HIENGLISH;
    job->caller_value = caller_value;
    job->dc = open_print_document(driver, device, port, mode, window, PRP_AbortProc, document, kDocumentNameLimit);
    if (!job->dc) {
        GlobalUnlock(block);
        GlobalFree(block);
        return nullptr;
    }
    job->abort_procedure = PRP_AbortProc;
    const PrintDevice& dev = print_device();
    job->page_height = static_cast<short>(dev.device_size(job->dc, VERTSIZE) * 10000 / 254);
    job->page_width = static_cast<short>(dev.device_size(job->dc, HORZSIZE) * 10000 / 254);
    dev.start_page(job->dc);
    SetMapMode(job->dc, job->map_mode);
    job->fonts[0] = static_cast<HFONT>(GetStockObject(DEVICE_DEFAULT_FONT));
    select_current(job);
    job->spacing = kStartSpacing;
    GlobalUnlock(block);
    return block;
}

QW_EXTERN_C long QWAPI PRP_EndPrint(HGLOBAL handle)
{
    if (!Locked(handle))
        return -1;
    end_job(handle, false);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_CancelPrint(HGLOBAL handle)
{
    if (!Locked(handle))
        return -1;
    end_job(handle, true);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_NewPage(HGLOBAL handle)
{
    Locked job(handle);
    if (!job)
        return -1;
    new_page(job.get());
    job->x = job->y = 0;
    return 0;
}

QW_EXTERN_C long QWAPI PRP_DefineFont(HGLOBAL handle, long slot, const char* face, long height, long weight,
                                      long pitch, long family, long italic, long underline)
{
    Locked job(handle);
    if (!job || slot < 1 || slot > 8)
        return -1;
    if (job->fonts[slot])
        SelectObject(job->dc, job->fonts[slot]);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(job->dc, &metrics);
    LOGFONTA lf = font_description(job->dc, metrics, job->window, face, height, weight, italic, underline);
    if (height == 0)
        lf.lfHeight = 0;
    if (family != 0)
        lf.lfPitchAndFamily = static_cast<BYTE>(pitch | family);
    HFONT font = shCreateFontIndirect(&lf);
    if (!font) {
        select_current(job.get());
        return -1;
    }
    HFONT old = job->fonts[slot];
    job->fonts[slot] = font;
    select_current(job.get());
    if (old)
        DeleteObject(old);
    return slot;
}

QW_EXTERN_C long QWAPI PRP_SetFont(HGLOBAL handle, long slot)
{
    Locked job(handle);
    if (!job)
        return -1;
    job->current_font = slot >= 1 && slot <= 8 && job->fonts[slot] ? slot : 0;
    select_current(job.get());
    return job->metrics.tmHeight;
}

QW_EXTERN_C long QWAPI PRP_SetLineSpace(HGLOBAL handle, long tenths)
{
    Locked job(handle);
    if (!job)
        return -1;
    if (job->page_height / 2 >= tenths * (job->metrics.tmHeight / 10)) {
        job->spacing = tenths;
        return 0;
    }
    job->spacing = kStartSpacing;
    return -1;
}

QW_EXTERN_C long QWAPI PRP_GetValue(HGLOBAL handle, long selector)
{
    Locked job(handle);
    if (!job)
        return -1;
    switch (selector) {
    case 0: return job->page_width;
    case 1: return job->page_height;
    case 2: return job->spacing;
    case 3: return job->current_font;
    default: return -1;
    }
}

QW_EXTERN_C long QWAPI PRP_GetStringWidth(HGLOBAL handle, const char* text)
{
    Locked job(handle);
    if (!job)
        return -1;
    return text ? width_of(job.get(), text, strlen(text)) : 0;
}

QW_EXTERN_C long QWAPI PRP_GetStringHeight(HGLOBAL handle)
{
    Locked job(handle);
    return job ? job->metrics.tmHeight : -1;
}

QW_EXTERN_C HDC QWAPI PRP_Get_DC(HGLOBAL handle)
{
    Locked job(handle);
    return job ? job->dc : nullptr;
}

QW_EXTERN_C long QWAPI PRP_ConvertQWU(HGLOBAL handle, long value, long direction)
{
    Locked job(handle);
    if (!job || (direction != 1 && direction != 2))
        return -1;
    HDC screen = GetDC(job->window);
    TEXTMETRICA tm = {};
    GetTextMetricsA(screen, &tm);
    const long dpi_x = GetDeviceCaps(screen, LOGPIXELSX), dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(job->window, screen);
    // a platform unit is 1/32 of the system font's average width across and 1/64 of its height down
    const long converted = direction == 1 ? ((tm.tmAveCharWidth * value * 2) >> 6) * 1000 / dpi_x
                                          : ((tm.tmHeight * value * 2) >> 7) * 1000 / dpi_y;
    return static_cast<short>(converted);
}

QW_EXTERN_C long QWAPI PRP_PrintString(HGLOBAL handle, const char* text)
{
    Locked job(handle);
    if (!job)
        return -1;
    print_controls(job.get(), text ? text : "");
    return 0;
}

QW_EXTERN_C long QWAPI PRP_PrintText(HGLOBAL handle, long tab1, const char* text, long tab2)
{
    Locked job(handle);
    if (!job)
        return -1;
    if (tab1 >= 0 && job->x < tab1)
        job->x = tab1;
    draw_run(job.get(), text ? text : "", text ? strlen(text) : 0);
    if (tab2 < 0) {
        job->x = 0;
        line_down(job.get(), 1);
    } else if (job->x < tab2) {
        job->x = tab2;
    }
    return 0;
}

QW_EXTERN_C long QWAPI PRP_DrawText(HGLOBAL handle, const char* text, long x, long y, long slot)
{
    Locked job(handle);
    if (!job)
        return -1;
    if (slot >= 0)
        SelectObject(job->dc, slot >= 1 && slot <= 8 && job->fonts[slot] ? job->fonts[slot] : job->fonts[0]);
    long width = 0;
    if (text && *text) {
        TextOutA(job->dc, x, -y, text, static_cast<int>(strlen(text)));
        width = width_of(job.get(), text, strlen(text));
    }
    job->x = x + width;
    job->y = -y;
    select_current(job.get());
    return job->x;
}

QW_EXTERN_C long QWAPI PRP_SendToPrinter(HGLOBAL handle, const char* text, long null_character)
{
    Locked job(handle);
    const std::string block = pass_through_block(text, null_character);
    if (!job || block.empty())
        return -1;
    print_device().escape(job->dc, PASSTHROUGH, static_cast<int>(block.size()), block.data(), nullptr);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_PrintX(HGLOBAL handle)
{
    Locked job(handle);
    return job ? job->x : -1;
}

QW_EXTERN_C long QWAPI PRP_PrintY(HGLOBAL handle)
{
    Locked job(handle);
    return job ? -job->y : -1;
}

QW_EXTERN_C long QWAPI PRP_Tab(HGLOBAL handle, long position)
{
    Locked job(handle);
    if (!job)
        return -1;
    if (job->x < position)
        job->x = position;
    return job->x - position;
}

QW_EXTERN_C long QWAPI PRP_SetDefaultTab(HGLOBAL handle, long width)
{
    Locked job(handle);
    if (!job || width < 0)
        return -1;
    for (long& tab : job->tabs)
        tab = width;
    return static_cast<long>(sizeof job->tabs / sizeof job->tabs[0]);
}

QW_EXTERN_C long QWAPI PRP_DrawBitmap(qwstg_context* storage, HGLOBAL handle, const char* file, long x, long y,
                                      long width, long height)
{
    Locked job(handle);
    if (!job || !storage)
        return -1;
    return draw_picture(job->dc, job->map_mode, job->window, storage, file, x, y, width, height);
}

QW_EXTERN_C long QWAPI PRP_DrawRect(HGLOBAL handle, const PRP_RECT* r, long pen_width)
{
    Locked job(handle);
    if (!job || !r)
        return -1;
    draw_shape(job->dc, Shape::rectangle, r->x, r->y, r->width, r->height, 0, 0, pen_width);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_DrawRoundRect(HGLOBAL handle, const PRP_RECT* r, long corner_width, long corner_height,
                                         long pen_width)
{
    Locked job(handle);
    if (!job || !r)
        return -1;
    draw_shape(job->dc, Shape::round_rectangle, r->x, r->y, r->width, r->height, corner_width, corner_height,
               pen_width);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_DrawEllipse(HGLOBAL handle, const PRP_RECT* r, long pen_width)
{
    Locked job(handle);
    if (!job || !r)
        return -1;
    draw_shape(job->dc, Shape::oval, r->x, r->y, r->width, r->height, 0, 0, pen_width);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_DrawPolyline(HGLOBAL handle, const POINT* points, long count, long pen_width)
{
    Locked job(handle);
    if (!job || !points || count < 0)
        return -1;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(count) * sizeof(POINT) + 1);
    auto* device = copy ? static_cast<POINT*>(GlobalLock(copy)) : nullptr;
    if (!device) {
        if (copy)
            GlobalFree(copy);
        return -1;
    }
    for (long i = 0; i < count; ++i)
        device[i] = {points[i].x, -points[i].y};
    HPEN pen = pen_width >= 2 ? CreatePen(PS_SOLID, pen_width, RGB(0, 0, 0)) : nullptr;
    HGDIOBJ old = pen ? SelectObject(job->dc, pen) : nullptr;
    Polyline(job->dc, device, static_cast<int>(count));
    if (pen) {
        SelectObject(job->dc, old);
        DeleteObject(pen);
    }
    GlobalUnlock(copy);
    GlobalFree(copy);
    return 0;
}

QW_EXTERN_C long QWAPI PRP_DrawLine(HGLOBAL handle, const POINT* from, const POINT* to, long pen_width)
{
    if (!from || !to)
        return -1;
    const POINT points[2] = {*from, *to};
    return PRP_DrawPolyline(handle, points, 2, pen_width);
}
