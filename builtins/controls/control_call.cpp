// The control of a built-in's call, its arguments, item texts and by-reference arguments.
// Relies on the built-in frame, the interpreter's argument interface and the window layer's lookup
// from objects to control records.
#include "builtins/controls/control_call.h"

#include <string.h>

namespace qw::builtins::controls {

Control::Control(obthis* session) : s(session), object(nullptr), record(nullptr)
{
    int flag = 0;
    ot_get_curr_obinst_expr(s, &object, &flag);
    record = object ? FN_CtlFromObInst(s, object) : nullptr;
}

long Args::int_()
{
    int null = 0;
    const long value = ot_get_intarg(s_, &null);
    null_ = null_ || null;
    return value;
}

long Args::long_()
{
    int null = 0;
    const long value = ot_get_longarg(s_, &null);
    null_ = null_ || null;
    return value;
}

unsigned long Args::ulong_()
{
    int null = 0;
    const unsigned long value = ot_get_ulongarg(s_, &null);
    null_ = null_ || null;
    return value;
}

std::string Args::text()
{
    NodeArg arg(s_);
    null_ = null_ || arg.null();
    return arg.text();
}

OB_RTINST* Args::object()
{
    OB_RTINST* object = nullptr;
    int null = 0;
    ot_get_obinstarg(s_, &object, &null);
    null_ = null_ || null;
    return null ? nullptr : object;
}

char* item_text(obthis* s, HWND window, UINT length_message, UINT text_message, WPARAM index)
{
    const LRESULT length = window ? SendMessageA(window, length_message, index, 0) : -1;
    char* text = new_result_text(s, length > 0 ? static_cast<size_t>(length) : 0);
    if (text && length > 0 && SendMessageA(window, text_message, index, reinterpret_cast<LPARAM>(text)) < 0)
        text[0] = 0;
    return text;
}

}  // namespace qw::builtins::controls
