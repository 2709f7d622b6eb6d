// MessageBox: the style from the icon, buttons, default button and the application's
// right-to-left setting, the owner window, one box per thread, a waiting WM_QUIT handed around the
// box, and the script's answer from the button pressed. The box itself is the foundation's
// owner-taking entry, which tests answer through its hook.
// Relies on the built-in frame (FN_FormatData for a text that is not a string), the window
// layer's record and the local objects' field access.
#include "builtins/system/system_builtins.h"

#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "objects/instances/local/local.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr long kTextBuffer = 255;
constexpr unsigned long kRightToLeftField = 11;
constexpr UINT kRightToLeftStyle = MB_RIGHT | MB_RTLREADING;
static_assert(kRightToLeftStyle == 0x180000, "right-to-left box style");

// The mark of a box up on this thread: each thread has its own, so a box closing on another
// thread never lets this one stack a second box.
thread_local bool t_box_up = false;

UINT icon_style(long icon)
{
    switch (icon) {
    case 1: return MB_ICONHAND;
    case 2: return MB_ICONEXCLAMATION;
    case 3: return MB_ICONQUESTION;
    case 4: return 0;
    default: return MB_ICONINFORMATION;
    }
}

UINT button_style(long buttons)
{
    switch (buttons) {
    case 1: return MB_OKCANCEL;
    case 2: return MB_RETRYCANCEL;
    case 3: return MB_ABORTRETRYIGNORE;
    case 4: return MB_YESNO;
    case 5: return MB_YESNOCANCEL;
    default: return MB_OK;
    }
}

long script_answer(int pressed, long buttons)
{
    switch (pressed) {
    case IDOK:
    case IDYES:
    case IDABORT: return 1;
    case IDNO: return 2;
    case IDRETRY: return buttons == 3 ? 2 : 1;
    case IDIGNORE: return 3;
    case IDCANCEL: return buttons == 1 || buttons == 2 ? 2 : 3;
    default: return 1;
    }
}

HWND owner_of(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    HWND top = rec ? rec->frame_window : nullptr;
    return top && IsWindow(top) && IsWindowVisible(top) ? top : nullptr;
}

bool right_to_left(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    return rec && rec->application && ob_get_int_field(s, rec->application, kRightToLeftField) != 0;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" long QWAPI fnMessageBox(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    NodeArg title(s);
    OT_DATA_NODE* value = ot_get_next_evaled_arg(s);
    bool null = title.null() || !value || ot_node_is_null(value);
    long icon = 0, buttons = 0, default_button = 1;
    int is_null = 0;
    if (argc > 2) {
        icon = ot_get_simple_intarg(s, &is_null);
        null = null || is_null;
    }
    if (argc > 3) {
        buttons = ot_get_simple_intarg(s, &is_null);
        null = null || is_null;
    }
    if (argc > 4) {
        default_button = ot_get_intarg(s, &is_null);
        null = null || is_null;
    }
    char text[kTextBuffer] = "";
    if (!null) {
        if (value->type == OT_TYPE_STRING && !ot_node_is_array(value)) {
            const char* t = static_cast<const char*>(ot_get_valptr(s, value));
            lstrcpynA(text, t ? t : "", kTextBuffer);
        } else {
            FN_FormatData(s, value, text, kTextBuffer);
        }
    }
    release(s, value);
    if (null)
        return return_null_with(s, OT_TYPE_INT, 0);

    UINT style = MB_TASKMODAL | icon_style(icon) | button_style(buttons);
    if (default_button == 2)
        style |= MB_DEFBUTTON2;
    else if (default_button == 3)
        style |= MB_DEFBUTTON3;
    if (right_to_left(s))
        style |= kRightToLeftStyle;

    if (HWND focus = GetFocus())
        SendMessageA(focus, WM_CANCELMODE, 0, 0);
    if (HWND capture = GetCapture())
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
    if (t_box_up || GetCapture())
        return return_int(s, -1, false);

    t_box_up = true;
    MSG quit;
    const bool had_quit = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    const int pressed = osMessageBoxOwner(owner_of(s), text, title.text(), style);
    if (had_quit)
        PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, reinterpret_cast<LPARAM>(s));
    t_box_up = false;
    return return_int(s, script_answer(pressed, buttons), false);
}
