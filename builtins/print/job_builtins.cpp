// The script's print built-ins over the built-ins' job: PrintOpen to PrintSend. Each refuses a
// secured session first, reads its arguments in order (a null one: nothing done, a null result),
// and answers 1 or -1 unless its row says otherwise; an invalid job number is no error but answers
// the neutral value of its row.
// Relies on the built-in frame, the window layer's record, active objects and grid handles, and
// the job.
#include <string>
#include <vector>

#include "builtins/print/print_builtins.h"
#include "builtins/print/print_job.h"
#include "builtins/values/builtins.h"
#include "windows/windowlayer.h"

using namespace qw::builtins;
using namespace qw::print;

namespace {

constexpr UINT kGridStopPrint = 1351;          // tells a grid to stop a print in progress
constexpr unsigned long kGridControlClass = 16498;
constexpr long kWidthLimit = 32767;

// The arguments in order, with the null flag of any one of them.
struct Args {
    explicit Args(obthis* session) : s(session) {}
    long job() { return take(ot_get_longarg(s, &is_null)); }
    long integer() { return take(ot_get_intarg(s, &is_null)); }
    long simple() { return take(ot_get_simple_intarg(s, &is_null)); }
    float real()
    {
        float value = 0;
        ot_get_floatarg(s, &value, &is_null);
        take(0);
        return value;
    }
    std::string text()
    {
        NodeArg a(s);
        if (a.null())
            null = true;
        return a.text();
    }
    long take(long value)
    {
        if (is_null)
            null = true;
        is_null = 0;
        return value;
    }
    obthis* s;
    int is_null = 0;
    bool null = false;
};

long result(obthis* s, long value) { return return_int(s, value, false); }
long null_result(obthis* s) { return return_int(s, 0, true); }

// The session's frame window while it is an active object; null otherwise.
HWND job_window(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    HWND frame = rec ? rec->frame_window : nullptr;
    return frame && FN_ActObjFindByHwnd(s, frame) ? frame : nullptr;
}

// Message 1351 to the window of every active grid control of the session.
void stop_grid_prints(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec || !rec->active_objects)
        return;
    std::vector<HWND> grids;
    for (void* p = shlist_get_first(rec->active_objects); p; p = shlist_get_next(rec->active_objects)) {
        const auto* control = static_cast<const CTLDATA*>(p);
        if ((control->class_code & 0xFFFF) == kGridControlClass && control->hwnd)
            grids.push_back(control->hwnd);
    }
    for (HWND grid : grids)
        SendMessageA(grid, kGridStopPrint, 0, 0);
}

long shape(obthis* s, const char* name, Shape kind, int corners)
{
    if (!s || refused_in_secured_session(s, name))
        return 0;
    Args a(s);
    const long job = a.job();
    const long x1 = a.integer(), y1 = a.integer(), x2 = a.integer(), y2 = a.integer();
    const long cw = corners ? a.integer() : 0;
    const long ch = corners ? a.integer() : 0;
    const long pen = a.integer();
    if (a.null)
        return null_result(s);
    return result(s, job_shape(s, job, kind, x1, y1, x2, y2, cw, ch, pen) == 0 ? 1 : -1);
}

}  // namespace

QW_EXTERN_C long QWAPI fnPrintOpen(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "PrintOpen"))
        return 0;
    std::string name;
    if (argc >= 1) {
        Args a(s);
        name = a.text();
        if (a.null)
            return return_long(s, 0, true);
    }
    return return_long(s, job_open(s, job_window(s), argc >= 1 ? name.c_str() : nullptr), false);
}

QW_EXTERN_C long QWAPI fnPrintClose(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintClose"))
        return 0;
    Args a(s);
    const long job = a.job();
    if (a.null)
        return null_result(s);
    return result(s, job_close(s, job, false) ? 1 : -1);
}

QW_EXTERN_C long QWAPI fnPrintCancel(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "PrintCancel"))
        return 0;
    stop_grid_prints(s);
    if (argc == 0)
        return result(s, -1);
    Args a(s);
    const long job = a.job();
    if (a.null)
        return null_result(s);
    return result(s, job_close(s, job, true) ? 1 : -1);
}

QW_EXTERN_C long QWAPI fnPrintPage(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintPage"))
        return 0;
    Args a(s);
    const long job = a.job();
    if (a.null)
        return null_result(s);
    job_new_page(s, job);
    return result(s, 1);
}

namespace {

// The image forms of Print (a window's or control's picture) and PrintScreen: x, y, then width and
// height in thousandths of an inch when given, else the window's client area or the screen in
// pixels.
long print_image(obthis* s, Args& a, long job, HWND window, long x, long y, unsigned long argc)
{
    long width = 0, height = 0;
    const bool sized = argc >= 5;
    if (sized) {
        width = a.integer();
        height = a.integer();
    }
    if (a.null)
        return null_result(s);
    if (!sized) {
        RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (window)
            GetClientRect(window, &area);
        width = area.right - area.left;
        height = area.bottom - area.top;
    }
    return result(s, job_window_image(s, job, window, x, y, width, height, !sized));
}

}  // namespace

QW_EXTERN_C long QWAPI fnPrint(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "Print"))
        return 0;
    Args a(s);
    const long job = a.job();
    long tab1 = kNoTab, tab2 = kNoTab;
    std::string text;
    if (argc <= 2) {
        text = a.text();
    } else {
        NodeArg second(s), third(s);
        if (second.null() || third.null())
            a.null = true;
        auto number = [s](const NodeArg& arg) {
            return arg.null() ? 0L : static_cast<long>(static_cast<short>(ot_convert_to_long(s, arg.node())));
        };
        if (second.type() != OT_TYPE_STRING && third.type() != OT_TYPE_STRING) {
            // the Print method of windows and controls: the object's window at x, y
            const long x = number(second), y = number(third);
            OB_RTINST* object = current_object(s);
            CTLDATA* control = object ? FN_CtlFromObInst(s, object) : nullptr;
            if (!a.null && (!control || !control->hwnd))
                return result(s, -1);
            return print_image(s, a, job, control ? control->hwnd : nullptr, x, y, argc);
        }
        if (second.type() == OT_TYPE_STRING) {  // job, text, tab2
            text = second.text();
            tab2 = number(third);
        } else {  // job, tab1, text[, tab2]
            tab1 = number(second);
            text = third.text();
            if (argc >= 4)
                tab2 = a.integer();
        }
    }
    if (a.null)
        return null_result(s);
    job_print(s, job, tab1, text.c_str(), tab2);
    return result(s, 1);
}

QW_EXTERN_C long QWAPI fnPrintScreen(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "PrintScreen"))
        return 0;
    Args a(s);
    const long job = a.job();
    const long x = a.integer(), y = a.integer();
    return print_image(s, a, job, nullptr, x, y, argc);
}

QW_EXTERN_C long QWAPI fnPrintText(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "PrintText"))
        return 0;
    Args a(s);
    const long job = a.job();
    const std::string text = a.text();
    const long x = a.integer(), y = a.integer();
    const long slot = argc >= 5 ? a.integer() : -1;
    if (a.null)
        return null_result(s);
    return result(s, job_print_at(s, job, text.c_str(), x, y, slot));
}

QW_EXTERN_C long QWAPI fnPrintWidth(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintWidth"))
        return 0;
    Args a(s);
    const long job = a.job();
    const std::string text = a.text();
    if (a.null)
        return null_result(s);
    bool valid = false;
    const long width = job_text_width(s, job, text.c_str(), &valid);
    if (!valid)
        return result(s, 0);
    return result(s, width < 0 || width > kWidthLimit ? -1 : width);
}

namespace {

long cursor(obthis* s, const char* name, bool y)
{
    if (!s || refused_in_secured_session(s, name))
        return 0;
    Args a(s);
    const long job = a.job();
    if (a.null)
        return null_result(s);
    return result(s, job_cursor(s, job, y));
}

}  // namespace

QW_EXTERN_C long QWAPI fnPrintX(obthis* s, unsigned long) { return cursor(s, "PrintX", false); }
QW_EXTERN_C long QWAPI fnPrintY(obthis* s, unsigned long) { return cursor(s, "PrintY", true); }

QW_EXTERN_C long QWAPI fnPrintDefineFont(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintDefineFont"))
        return 0;
    Args a(s);
    const long job = a.job();
    const long slot = a.integer();
    const std::string face = a.text();
    const long height = a.integer(), weight = a.integer();
    const long pitch = a.simple(), family = a.simple(), italic = a.simple(), underline = a.simple();
    if (a.null)
        return null_result(s);
    const long r = job_define_font(s, job, slot, face.c_str(), height, weight, pitch, family, italic, underline);
    return result(s, r > 0 ? 1 : -1);
}

QW_EXTERN_C long QWAPI fnPrintSetFont(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintSetFont"))
        return 0;
    Args a(s);
    const long job = a.job();
    const long slot = a.integer();
    if (a.null)
        return null_result(s);
    return result(s, job_set_font(s, job, slot));
}

QW_EXTERN_C long QWAPI fnPrintSetSpacing(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintSetSpacing"))
        return 0;
    Args a(s);
    const long job = a.job();
    const float factor = a.real();
    if (a.null)
        return null_result(s);
    return result(s, job_set_spacing(s, job, factor) == 0 ? 1 : -1);
}

QW_EXTERN_C long QWAPI fnPrintLine(obthis* s, unsigned long) { return shape(s, "PrintLine", Shape::line, 0); }
QW_EXTERN_C long QWAPI fnPrintRect(obthis* s, unsigned long) { return shape(s, "PrintRect", Shape::rectangle, 0); }
QW_EXTERN_C long QWAPI fnPrintRoundRect(obthis* s, unsigned long)
{
    return shape(s, "PrintRoundRect", Shape::round_rectangle, 2);
}
QW_EXTERN_C long QWAPI fnPrintOval(obthis* s, unsigned long) { return shape(s, "PrintOval", Shape::oval, 0); }

QW_EXTERN_C long QWAPI fnPrintBitmap(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintBitmap"))
        return 0;
    Args a(s);
    const long job = a.job();
    const std::string file = a.text();
    const long x = a.integer(), y = a.integer(), width = a.integer(), height = a.integer();
    if (a.null)
        return null_result(s);
    return result(s, job_picture(s, job, file.c_str(), x, y, width, height) == 0 ? 1 : -1);
}

QW_EXTERN_C long QWAPI fnPrintRowframe(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintRowframe"))
        return 0;
    Args a(s);
    const long job = a.job();
    OB_RTINST* grid = nullptr;
    ot_get_obinstarg(s, &grid, &a.is_null);
    a.take(0);
    if (a.null)
        return null_result(s);
    HWND window = grid ? FN_RFGetHandle(s, grid) : nullptr;
    void* instance = grid && !window ? ob_get_underlying_object(s, grid) : nullptr;
    return result(s, job_grid(s, job, window, instance));
}

QW_EXTERN_C long QWAPI fnPrintSend(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "PrintSend"))
        return 0;
    Args a(s);
    const long job = a.job();
    const std::string text = a.text();
    const long null_character = argc >= 3 ? a.integer() : 0;
    if (a.null)
        return null_result(s);
    if (!job_valid(s, job))
        return result(s, -1);
    return result(s, job_pass_through(s, job, text.c_str(), null_character) >= 0 ? 1 : -1);
}
