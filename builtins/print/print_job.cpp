// The built-ins' print job: opening on the current printer, pages started by the first drawing
// operation and ended by a page break, a new page or the close, text with tabs and line, page and
// form feeds, the eight font slots, line spacing, shapes, pictures and raw printer data; the abort
// procedure that keeps the application's windows responsive while the spooler works.
//
// The job numbers are the moveable blocks' handles, as scripts know them, but a number is a job
// only while it is in the session's table of open jobs: another block (a device mode, DDE data) is
// never taken for a job, used or freed.
// Relies on the current printer, the print-device seam, the custom controls' fonts and the
// foundation's pictures; grids print through the grid engine the window layer loads.
#include "builtins/print/print_job.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "builtins/print/messages.h"
#include "builtins/print/print_builtins.h"
#include "builtins/print/print_device.h"
#include "controls/controls.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"
#include "windows/windowlayer.h"

namespace qw::print {

namespace {

// Carries a print job from open to close. job_open allocates the record, starts the document and
// registers the block's handle as the job number; later calls reach the record through Locked,
// which accepts only numbers registered for the calling session; job_close unregisters, finishes
// or aborts, and frees. The calls share the record's cursor, page state and selected font, and
// drawing goes through ensure_page so that pages start on demand. Positions are thousandths of an
// inch with y growing downwards, so y is negated on its way to GDI, whose MM_HIENGLISH axis grows
// upwards.
constexpr double kMillimetresToThousandths = 39.37007874015748;
// In thousandths of an inch: each tab starts 0.3 inch wide.
constexpr long kTabWidth = 300;
// Line spacing is kept in tenths of the font height, so 12 means 1.2 lines.
constexpr long kStartSpacing = 12;
constexpr long kVerticalTabLines = 4;
constexpr size_t kDocumentNameLimit = 80;
constexpr int kFaceLength = 32;
// With the two count bytes in front, the largest block is 32766 bytes, which still fits a signed
// 16-bit count.
constexpr long kPassThroughLimit = 32764;
constexpr int kFontInfoPrinter = 2;  // shGetFontInfoByFaceName: the printer's fonts
constexpr UINT kGridPrintMessage = 1303;  // the grid prints itself into the device context in lParam

// The open jobs of each session.
std::mutex g_jobs_lock;
// Callers hold g_jobs_lock for as long as they use the returned map.
std::map<obthis*, std::set<long>>& open_jobs()
{
    static std::map<obthis*, std::set<long>> jobs;
    return jobs;
}

// Uses find rather than indexing, so asking about a session without jobs adds no entry. The
// session pointer is only compared, never followed.
bool registered(obthis* s, long job)
{
    std::lock_guard<std::mutex> lock(g_jobs_lock);
    auto it = open_jobs().find(s);
    return it != open_jobs().end() && it->second.count(job) != 0;
}

void register_job(obthis* s, long job, bool add)
{
    std::lock_guard<std::mutex> lock(g_jobs_lock);
    if (add) {
        open_jobs()[s].insert(job);
        return;
    }
    auto it = open_jobs().find(s);
    if (it == open_jobs().end())
        return;
    it->second.erase(job);
    // A session's entry goes with its last job, so the table keeps no key for a session that has
    // closed all its jobs.
    if (it->second.empty())
        open_jobs().erase(it);
}

// The record of an open job, locked while the object lives.
class Locked {
public:
    Locked(obthis* s, long job)
    {
        // The number is checked against the table before it is turned into a handle, so GlobalLock
        // never sees an unregistered value. A null session, a zero number or a failed lock all
        // leave job_ null, and callers test for that.
        if (s && job && registered(s, job)) {
            block_ = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(job));
            job_ = static_cast<FN_PRINT_JOB*>(GlobalLock(block_));
        }
    }
    ~Locked()
    {
        // Unlocks only what was locked, which keeps the block's lock count balanced when several
        // Locked objects nest on one job.
        if (job_)
            GlobalUnlock(block_);
    }
    // A copy would unlock the same block a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    FN_PRINT_JOB* operator->() const { return job_; }
    explicit operator bool() const { return job_ != nullptr; }
    FN_PRINT_JOB* get() const { return job_; }

private:
    HGLOBAL block_ = nullptr;
    FN_PRINT_JOB* job_ = nullptr;
};

// Slots 1 to 8 map to fonts[0] to fonts[7]; slot 0, an empty slot or a number out of range gives
// the default font.
HFONT font_of(const FN_PRINT_JOB* job, long slot)
{
    return slot >= 1 && slot <= 8 && job->fonts[slot - 1] ? job->fonts[slot - 1] : job->default_font;
}

// The metrics are read again with each selection because line feeds, page breaks and the spacing
// limit all use tmHeight; selecting a font directly would leave them stale.
void select_font(FN_PRINT_JOB* job, HFONT font)
{
    SelectObject(job->dc, font);
    GetTextMetricsA(job->dc, &job->metrics);
}

void select_current(FN_PRINT_JOB* job) { select_font(job, font_of(job, job->current_font)); }

// Drawing starts a page when none is; StartPage resets the mapping mode and the font.
void ensure_page(FN_PRINT_JOB* job)
{
    if (job->page_started)
        return;
    print_device().start_page(job->dc);
    // The mapping mode comes before the font: font heights and the metrics read with them are in
    // logical units, so the other order would measure in the wrong unit.
    SetMapMode(job->dc, job->map_mode);
    select_current(job);
    job->page_started = 1;
}

void end_page(FN_PRINT_JOB* job)
{
    // Lets callers end a page without asking whether one is open; closing a job that drew nothing
    // ends no page.
    if (!job->page_started)
        return;
    print_device().end_page(job->dc);
    job->page_started = 0;
}

long text_width(FN_PRINT_JOB* job, const char* text, size_t length)
{
    SIZE size = {};
    GetTextExtentPoint32A(job->dc, text, static_cast<int>(length), &size);
    return size.cx;
}

void draw_run(FN_PRINT_JOB* job, const char* run, size_t length)
{
    // Returns before ensure_page, so text made only of control characters moves the cursor without
    // starting a page.
    if (!length)
        return;
    ensure_page(job);
    TextOutA(job->dc, job->x, -job->y, run, static_cast<int>(length));
    job->x += text_width(job, run, length);
}

// The text with control characters at the cursor: runs of ordinary characters drawn, tab, line
// feed, vertical tab, form feed and carriage return acting on the cursor; after every character
// a line that would pass the page's bottom breaks the page (x stays, y 0).
void print_controls(FN_PRINT_JOB* job, const char* text)
{
    const char* run = text;
    // The characters from run up to p are those not yet drawn. Flushing draws them at the cursor,
    // and that must happen before a control character moves it.
    auto flush = [&](const char* end) {
        draw_run(job, run, static_cast<size_t>(end - run));
        run = end;
    };
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const long height = job->metrics.tmHeight;
        const bool control = c >= 9 && c <= 13;
        if (control) {
            flush(p);
            run = p + 1;
            switch (c) {
            case 9: {
                long stop = 0;
                // The tabs are widths, not positions, so they are summed to find the first stop
                // beyond x. With widths of 300, x 450 passes 300 and goes to 600; past the last
                // stop x stays put.
                for (long width : job->tabs) {
                    stop += width;
                    if (stop > job->x) {
                        job->x = stop;
                        break;
                    }
                }
                break;
            }
            // Multiplies before dividing to keep the precision: height 167 at spacing 12 gives
            // 2004 / 10 = 200, while dividing first would give 192.
            case 10: job->y += height * job->spacing / 10; break;
            // The same step times the vertical tab's line count: 167 * 12 * 4 / 10 = 801.
            case 11: job->y += height * job->spacing * job->vertical_tab / 10; break;
            // Only moves the cursor to the bottom; the check after the switch then breaks the page
            // and resets y.
            case 12: job->y = job->page_height; break;
            case 13: job->x = 0; break;
            }
        } else if (IsDBCSLeadByte(c) && p[1]) {
            // Steps over the second byte so that a flush cannot split a two-byte character. The
            // test of p[1] keeps a lone lead byte at the end from skipping the terminator.
            ++p;
        }
        // A line that ends exactly at the bottom still fits: with page height 10000 and font
        // height 167, y 9833 stays and 9834 breaks.
        if (job->y + height > job->page_height) {
            flush(p + 1);  // what the line holds so far goes on this page
            // No new page is started here; the next run drawn does that, so a break after the last
            // line leaves no blank page.
            end_page(job);
            job->y = 0;
        }
    }
    flush(run + strlen(run));
}

// The job window's screen resolution (LOGPIXELSX, LOGPIXELSY).
POINT screen_resolution(HWND window)
{
    // A null window gives the whole screen's context.
    HDC screen = GetDC(window);
    POINT dpi = {GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(window, screen);
    return dpi;
}

// The abort procedure: the thread's messages dispatched while the spooler works; a request to end
// the application stays in the queue with its exit code. Printing always goes on.
BOOL CALLBACK abort_procedure(HDC, int)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again because PeekMessage has removed it. The loop must then stop, or it
            // would fetch the same request over and over.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}

// Takes a block with one lock on it, and both block and job are gone afterwards. The fonts must no
// longer be selected in a live device context, since GDI does not delete a selected font.
void free_job(HGLOBAL block, FN_PRINT_JOB* job)
{
    for (HFONT& font : job->fonts)
        if (font) {
            DeleteObject(font);
            font = nullptr;
        }
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace

// Starts from the metrics in m and overrides only what the arguments give: a zero height or weight
// keeps the current one, while italic and underline are always set from theirs. m must describe
// the font selected in dc, because without a face the name is read from there.
LOGFONTA font_description(HDC dc, const TEXTMETRICA& m, HWND window, const char* face, long height, long weight,
                          long italic, long underline)
{
    LOGFONTA lf = {};
    lf.lfHeight = m.tmHeight;
    lf.lfWeight = m.tmWeight;
    lf.lfCharSet = m.tmCharSet;
    lf.lfPitchAndFamily = m.tmPitchAndFamily;
    if (face && *face) {
        // Copies at most 31 characters; the structure was zeroed, so the name stays terminated.
        strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        SH_FONT_FACE info = {};
        // The named face may use another character set than the font measured in m, so the
        // printer's own entry wins when there is one.
        if (shGetFontInfoByFaceName(face, kFontInfoPrinter, &info))
            lf.lfCharSet = info.charset;
    } else {
        GetTextFaceA(dc, kFaceLength, lf.lfFaceName);
    }
    if (height > 0) {
        lf.lfHeight = height;
    } else if (height < 0) {
        const POINT dpi = screen_resolution(window);
        // A negative height is in points and is rounded to whole screen pixels first. At 96 dpi,
        // -12 gives 16 pixels, then -16 * 1000 / 96 = -166 thousandths. The sign stays negative,
        // which asks GDI for character height rather than cell height.
        lf.lfHeight = -MulDiv(-height, dpi.y, 72) * 1000 / dpi.y;
    }
    if (weight > 0)
        lf.lfWeight = weight;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfUnderline = underline ? TRUE : FALSE;
    return lf;
}

BOOL abort_pump(HDC dc, int error) { return abort_procedure(dc, error); }

bool job_valid(obthis* s, long job) { return Locked(s, job).get() != nullptr; }

long job_open(obthis* s, HWND window, const char* document)
{
    if (!s)
        return -1;
    char buffer[PRP_PRINTER_TEXT];
    char *driver = nullptr, *device = nullptr, *port = nullptr;
    if (!PRP_GetPrinterInfo(&driver, &device, &port, buffer))
        return -1;
    const DEVMODEA* stored = PRP_GetDevMode();
    // The stored device mode applies only when it names the current printer; otherwise null leaves
    // the driver its own settings.
    const DEVMODEA* mode =
        stored && strcmp(reinterpret_cast<const char*>(stored->dmDeviceName), device) == 0 ? stored : nullptr;
    // Zeroed memory is the record's starting state: cursor at the origin, no page started, no
    // fonts in the slots and slot 0 current.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FN_PRINT_JOB));
    auto* job = block ? static_cast<FN_PRINT_JOB*>(GlobalLock(block)) : nullptr;
    if (!job) {
        if (block)
            GlobalFree(block);
        return -1;
    }
    job->window = window;
    job->map_mode = MM_HIENGLISH;
    for (long& tab : job->tabs)
        tab = kTabWidth;
    job->vertical_tab = kVerticalTabLines;

    job->dc = open_print_document(driver, device, port, mode, window, abort_procedure, document, kDocumentNameLimit);
    if (!job->dc) {
        free_job(block, job);
        return -1;
    }
    job->abort_procedure = abort_procedure;
    const PrintDevice& dev = print_device();
    // Millimetres become thousandths of an inch, cut to whole units: an A4 sheet's 297 mm would
    // give 11692, its 210 mm width 8267.
    job->page_height = static_cast<long>(dev.device_size(job->dc, VERTSIZE) * kMillimetresToThousandths);
    job->page_width = static_cast<long>(dev.device_size(job->dc, HORZSIZE) * kMillimetresToThousandths);
    SetMapMode(job->dc, job->map_mode);
    job->default_font = static_cast<HFONT>(GetStockObject(DEVICE_DEFAULT_FONT));
    select_font(job, job->default_font);
    job->spacing = kStartSpacing;
    GlobalUnlock(block);
    const long number = static_cast<long>(reinterpret_cast<intptr_t>(block));
    // Registered last, so a failed open never puts a number in the table.
    register_job(s, number, true);
    return number;
}

long job_close(obthis* s, long number, bool cancel)
{
    // Locked by hand instead of through Locked: free_job unlocks and frees the block, and a
    // destructor running after that would touch freed memory.
    HGLOBAL block = nullptr;
    FN_PRINT_JOB* job = nullptr;
    {
        if (!registered(s, number))
            return 0;
        block = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(number));
        job = static_cast<FN_PRINT_JOB*>(GlobalLock(block));
        if (!job)
            return 0;
    }
    // Unregistered before the document ends, because the abort procedure may dispatch messages
    // meanwhile; a handler that uses this number is then refused.
    register_job(s, number, false);
    const PrintDevice& dev = print_device();
    if (cancel) {
        // Aborting drops the document, so an open page is not ended first.
        dev.abort_doc(job->dc);
    } else {
        end_page(job);
        dev.end_doc(job->dc);
    }
    // Takes any slot font out of the device context before free_job deletes the fonts.
    SelectObject(job->dc, job->default_font);
    dev.delete_dc(job->dc);
    job->abort_procedure = nullptr;
    if (job->window)
        EnableWindow(job->window, TRUE);
    free_job(block, job);
    return 1;
}

long job_new_page(obthis* s, long number)
{
    Locked job(s, number);
    if (!job)
        return 0;
    // Starting a page before ending it makes a new page count even when nothing was drawn: two
    // calls in a row give a blank sheet.
    ensure_page(job.get());
    end_page(job.get());
    job->x = job->y = 0;
    return 1;
}

long job_print(obthis* s, long number, long tab1, const char* text, long tab2)
{
    Locked job(s, number);
    if (!job)
        return 0;
    // Only ever moves right: with x 500, a tab1 of 300 changes nothing, and a negative one prints
    // at the cursor.
    if (tab1 >= 0 && job->x < tab1)
        job->x = tab1;
    print_controls(job.get(), text ? text : "");
    // A negative tab2 ends the line, taking x to 0 and y down one line; otherwise the cursor moves
    // on to tab2 unless the text already passed it.
    if (tab2 < 0)
        print_controls(job.get(), "\r\n");
    else if (job->x < tab2)
        job->x = tab2;
    return 1;
}

// Draws the text in one piece at the given place: control characters do not act on the cursor and
// the page's bottom is not checked. The cursor ends behind the text, and its x is the answer.
long job_print_at(obthis* s, long number, const char* text, long x, long y, long slot)
{
    Locked job(s, number);
    if (!job)
        return 0;
    // Must come before the font choice, since starting a page selects the current font again.
    ensure_page(job.get());
    // A negative slot keeps the current font, 0 takes the default and 1 to 8 take a slot; this
    // lasts for the one call.
    if (slot >= 0)
        select_font(job.get(), slot == 0 ? job->default_font : font_of(job.get(), slot));
    long width = 0;
    if (text && *text) {
        TextOutA(job->dc, x, -y, text, static_cast<int>(strlen(text)));
        width = text_width(job.get(), text, strlen(text));
    }
    job->x = x + width;
    job->y = y;
    select_current(job.get());
    return job->x;
}

// Reports validity apart from the width because 0 is a proper width for empty text. It measures
// with the selected font and starts no page.
long job_text_width(obthis* s, long number, const char* text, bool* valid)
{
    Locked job(s, number);
    *valid = static_cast<bool>(job);
    if (!job)
        return 0;
    return text_width(job.get(), text ? text : "", text ? strlen(text) : 0);
}

long job_cursor(obthis* s, long number, bool y)
{
    Locked job(s, number);
    if (!job)
        return 0;
    return y ? job->y : job->x;
}

long job_define_font(obthis* s, long number, long slot, const char* face, long height, long weight, long pitch,
                     long family, long italic, long underline)
{
    Locked job(s, number);
    if (!job || slot < 1 || slot > 8)
        return -1;
    // the slot's font, or the selected one, gives what the arguments leave
    if (job->fonts[slot - 1])
        select_font(job.get(), job->fonts[slot - 1]);
    LOGFONTA lf = font_description(job->dc, job->metrics, job->window, face, height, weight, italic, underline);
    // The family fills the upper four bits and the pitch the lower four, each leaving the other
    // alone: from 0x12, family 3 gives 0x32 and pitch 1 then gives 0x31.
    if (family > 0)
        lf.lfPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0x0F) | (family << 4));
    if (pitch > 0)
        lf.lfPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | (pitch & 0x0F));
    HFONT font = shCreateFontIndirect(&lf);
    if (!font) {
        // The slot's old font may have been selected above as a pattern, so the current one is put
        // back.
        select_current(job.get());
        return -1;
    }
    HFONT old = job->fonts[slot - 1];
    job->fonts[slot - 1] = font;
    // The new font is stored and the current one selected before the old is deleted, as the old
    // may still be in the device context.
    select_current(job.get());
    if (old)
        DeleteObject(old);
    return slot;
}

long job_set_font(obthis* s, long number, long slot)
{
    Locked job(s, number);
    if (!job)
        return 0;
    // Choosing an empty slot stores 0, so a font defined there later is not used until the slot is
    // set again.
    job->current_font = slot >= 1 && slot <= 8 && job->fonts[slot - 1] ? slot : 0;
    select_current(job.get());
    return job->metrics.tmHeight;
}

long job_set_spacing(obthis* s, long number, float factor)
{
    Locked job(s, number);
    if (!job)
        return -1;
    long answer = 0;
    // Written as a negated test so that a NaN is refused as well. A line may take at most half the
    // page: with page height 11692 and font height 167, factors up to about 35 pass. A refused
    // factor sets 1.2 and answers -1.
    if (!(factor > 0) || factor * static_cast<float>(job->metrics.tmHeight) > static_cast<float>(job->page_height / 2)) {
        factor = 1.2f;
        answer = -1;
    }
    // Rounds to the nearest tenth: 1.25 becomes 13.
    job->spacing = static_cast<long>(factor * 10 + 0.5f);
    return answer;
}

// Builds the data for the PASSTHROUGH escape: a 16-bit count, low byte first, then the text. "AB"
// gives 2, 0, A, B, and a length of 300 gives count bytes 44 and 1. Empty, null or overlong text
// gives an empty string, which job_pass_through turns into -1.
std::string pass_through_block(const char* text, long null_character)
{
    const size_t length = text ? strlen(text) : 0;
    if (length < 1 || length > static_cast<size_t>(kPassThroughLimit))
        return std::string();
    std::string block(length + 2, '\0');
    block[0] = static_cast<char>(length & 0xFF);
    block[1] = static_cast<char>((length >> 8) & 0xFF);
    memcpy(&block[2], text, length);
    // A C string cannot carry zero bytes, so the caller names a character to be turned into them:
    // with 126, "A~B" becomes A, 0, B. Starting at 2 keeps the count bytes unchanged.
    if (null_character > 0)
        for (size_t i = 2; i < block.size(); ++i)
            if (static_cast<unsigned char>(block[i]) == static_cast<unsigned char>(null_character))
                block[i] = 0;
    return block;
}

long job_pass_through(obthis* s, long number, const char* text, long null_character)
{
    Locked job(s, number);
    const std::string block = pass_through_block(text, null_character);
    if (!job || block.empty())
        return -1;
    ensure_page(job.get());
    return print_device().escape(job->dc, PASSTHROUGH, static_cast<int>(block.size()), block.data(), nullptr);
}

long draw_shape(HDC dc, Shape shape, long x1, long y1, long x2, long y2, long corner_width, long corner_height,
                long pen_width)
{
    // Widths below 2 draw with the pen already in the device context; from 2 up the width is in
    // logical units, so 10 is a hundredth of an inch in a job.
    HPEN pen = pen_width >= 2 ? CreatePen(PS_SOLID, pen_width, RGB(0, 0, 0)) : nullptr;
    HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
    BOOL drawn = FALSE;
    switch (shape) {
    case Shape::line:
        // For a line, x2 and y2 are the end point, not a size.
        drawn = MoveToEx(dc, x1, -y1, nullptr) && LineTo(dc, x2, -y2);
        break;
    case Shape::rectangle:  // x1, y1 and a width and height
        // With x1 100, y1 200, width 300 and height 400, the corners are (100, -200) and (400,
        // -600).
        drawn = Rectangle(dc, x1, -y1, x1 + x2, -y1 - y2);
        break;
    case Shape::round_rectangle:
        drawn = RoundRect(dc, x1, -y1, x1 + x2, -y1 - y2, corner_width, corner_height);
        break;
    case Shape::oval:
        drawn = Ellipse(dc, x1, -y1, x1 + x2, -y1 - y2);
        break;
    }
    if (pen) {
        // A pen must leave the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    return drawn ? 0 : -1;
}

long job_shape(obthis* s, long number, Shape shape, long x1, long y1, long x2, long y2, long corner_width,
               long corner_height, long pen_width)
{
    Locked job(s, number);
    if (!job)
        return -1;
    ensure_page(job.get());
    return draw_shape(job->dc, shape, x1, y1, x2, y2, corner_width, corner_height, pen_width);
}

// Expects dc to be in map_mode on entry and leaves it so after drawing. The loaded bitmap,
// palette, header and bits belong to this function, which releases them whether or not the drawing
// worked.
long draw_picture(HDC dc, long map_mode, HWND window, qwstg_context* storage, const char* file, long x, long y,
                  long width, long height)
{
    osPictureRecord picture = {};
    if (!file || !osLoadPicture(storage, nullptr, nullptr, file, &picture, nullptr, 0, 0, 0, nullptr))
        return -1;
    // If either size is 0, both are replaced by the picture's size at screen resolution: 96 pixels
    // at 96 dpi become 1000, one inch.
    if (width == 0 || height == 0) {
        const POINT dpi = screen_resolution(window);
        width = picture.width * 1000 / dpi.x;
        height = picture.height * 1000 / dpi.y;
    }
    POINT corners[2] = {{x, -y}, {x + width, -(y + height)}};
    // Converted while the logical mapping is still set; after the switch to MM_TEXT the corners
    // would be taken for pixels already.
    LPtoDP(dc, corners, 2);
    SetMapMode(dc, MM_TEXT);
    SetStretchBltMode(dc, COLORONCOLOR);
    const int drawn = StretchDIBits(dc, corners[0].x, corners[0].y, corners[1].x - corners[0].x,
                                    corners[1].y - corners[0].y, 0, 0, picture.width, picture.height, picture.bits,
                                    picture.info, DIB_RGB_COLORS, SRCCOPY);
    SetMapMode(dc, map_mode);
    if (picture.bitmap)
        DeleteObject(picture.bitmap);
    if (picture.palette)
        DeleteObject(picture.palette);
    if (picture.info)
        qwstg_fee(storage, picture.info);
    if (picture.bits)
        qwstg_fee(storage, picture.bits);
    return drawn == static_cast<int>(GDI_ERROR) || drawn == 0 ? -1 : 0;
}

long job_picture(obthis* s, long number, const char* file, long x, long y, long width, long height)
{
    Locked job(s, number);
    if (!job || !file)
        return -1;
    ensure_page(job.get());
    // s can be followed here because Locked gives no job for a null session.
    return draw_picture(job->dc, job->map_mode, job->window, s->storage, file, x, y, width, height);
}

long job_window_image(obthis* s, long number, HWND window, long x, long y, long width, long height, bool pixels)
{
    Locked job(s, number);
    if (!job)
        return -1;
    // Pixel sizes are converted at the job window's screen resolution: 192 pixels at 96 dpi become
    // 2000.
    if (pixels) {
        const POINT dpi = screen_resolution(job->window);
        width = width * 1000 / dpi.x;
        height = height * 1000 / dpi.y;
    }
    ensure_page(job.get());
    HDC dc = job->dc;
    POINT corners[2] = {{x, -y}, {x + width, -(y + height)}};
    LPtoDP(dc, corners, 2);
    // the windows paint what is pending before their picture is taken
    abort_procedure(dc, 0);
    // The image is asked for in printer pixels, the differences of the converted corners, not in
    // thousandths.
    const osImageWindowRequest request = {s->storage, dc, corners[1].x - corners[0].x, corners[1].y - corners[0].y};
    osImageRecord* image = osImageCreateWindow(&request, window);
    if (!image)
        return -1;
    // Switched only once the image exists, so the early return above leaves the job's mapping mode
    // as it was.
    SetMapMode(dc, MM_TEXT);
    const long printed = osImagePrint(image, dc, corners[0].x, corners[0].y);
    SetMapMode(dc, job->map_mode);
    osImageDestroy(image);
    return printed ? 1 : -1;
}

long job_grid(obthis* s, long number, HWND window, void* object)
{
    HDC dc = job_dc(s, number);
    if (!dc)
        return -1;
    // The grid engine prints into the job's device context as it stands: its page state is the
    // job's, so no page is started or ended here.
    FN_RFEngineLoad();
    // A window takes precedence over an object; the engine's export is looked up only when there
    // is no window.
    if (window)
        return FN_RFSendMessage(window, kGridPrintMessage, 0, reinterpret_cast<LPARAM>(dc)) >= 0 ? 1 : -1;
    HMODULE engine = object ? os_loaded_companion("qwrfeng.dll") : nullptr;
    using PrintObject = long(QWAPI*)(void* grid, long show_dialog, HDC dc);
    auto print = engine ? reinterpret_cast<PrintObject>(reinterpret_cast<void*>(GetProcAddress(engine, "rfPrintObject")))
                        : nullptr;
    // With neither window nor object, or without the export, print is null and the answer is -1.
    return print && print(object, 0, dc) >= 0 ? 1 : -1;
}

// The context stays the job's: callers must not delete it, and it ends with job_close.
HDC job_dc(obthis* s, long number)
{
    Locked job(s, number);
    return job ? job->dc : nullptr;
}

}  // namespace qw::print

QW_EXTERN_C HDC QWAPI PRP_GetDC(long number)
{
    // native callers hold the number alone: the open job of whichever session has it
    obthis* owner = nullptr;
    {
        // The inner scope releases the lock before job_dc, which takes it again through
        // registered; std::mutex is not recursive, so holding it across that call would block the
        // thread on itself.
        std::lock_guard<std::mutex> lock(qw::print::g_jobs_lock);
        for (const auto& [session, jobs] : qw::print::open_jobs())
            if (jobs.count(number))
                owner = session;
    }
    return owner ? qw::print::job_dc(owner, number) : nullptr;
}

QW_EXTERN_C BOOL QWAPI PRP_AbortProc(HDC dc, int error) { return qw::print::abort_procedure(dc, error); }
