// The input method built-ins: a window's IME mode read and set, the reading string of the last
// composition, and the IME-mode property of the controls that have one (an integer field of the
// control's object, chosen by its system class).
// Relies on the built-in frame, the foundation's input method helpers, the window layer's control
// records and the local objects' fields.
#include "builtins/system/system_builtins.h"

#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "objects/instances/local/local.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr long kLastMode = 11;
constexpr long kCompositionBuffer = 256;

// The IME field of a system class: one table, the one the window layer applies on focus.
struct ImeField {
    unsigned short class_code;
    unsigned long field;
};
constexpr ImeField kImeFields[] = {
    {16523, 12}, {16524, 12}, {16534, 12}, {16538, 12}, {16549, 12}, {16553, 12}, {16557, 12}, {16547, 37},
};

long ime_field(unsigned long class_code)
{
    for (const ImeField& f : kImeFields) {
        if (f.class_code == static_cast<unsigned short>(class_code & 0xFFFF))
            return static_cast<long>(f.field);
    }
    return -1;
}

HWND window_arg(obthis* s, bool* null)
{
    int is_null = 0;
    const long handle = ot_get_longarg(s, &is_null);
    *null = is_null != 0;
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle));
}

CTLDATA* current_control(obthis* s)
{
    OB_RTINST* object = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &object, &flag);
    return object ? FN_CtlFromObInst(s, object) : nullptr;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_IMEModeStore(obthis* s, OB_RTINST* object, unsigned long class_code, long mode)
{
    const long field = ime_field(class_code);
    if (!s || !object || field < 0)
        return 0;
    ob_set_int_field(s, object, static_cast<unsigned long>(field), mode);
    return 1;
}

long QWAPI FN_IMEModeFetch(obthis* s, OB_RTINST* object, unsigned long class_code)
{
    const long field = ime_field(class_code);
    if (!s || !object || field < 0)
        return 1;
    return ob_get_int_field(s, object, static_cast<unsigned long>(field));
}

long QWAPI fnIMEGetMode(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool null = false;
    HWND window = window_arg(s, &null);
    if (null || !window)
        return return_int(s, -1, false);
    return return_int(s, GetIMEModeFromIMM(window), false);
}

long QWAPI fnIMESetMode(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool null = false;
    HWND window = window_arg(s, &null);
    int mode_null = 0;
    const long mode = ot_get_intarg(s, &mode_null);
    if (null || !window || mode_null)
        return return_int(s, -1, false);
    CTLDATA* control = FN_CtlFromHwnd(window);
    if (!control || !control->object)
        return return_int(s, -1, false);
    const long previous = GetIMEModeFromIMM(window);
    if (mode < 0 || mode > kLastMode)
        return return_int(s, -1, false);
    FN_IMEModeStore(s, control->object, control->class_code, mode);
    if (mode != 0)
        SetIMEModeToIMM(window, mode);
    return return_int(s, previous, false);
}

long QWAPI fnIMEGetCompositionText(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool null = false;
    HWND window = window_arg(s, &null);
    char text[kCompositionBuffer + 1] = "";
    const long got = null || !window ? 0 : GetComposionString(window, text, kCompositionBuffer);
    return return_string_n(s, text, got > 0 ? static_cast<size_t>(got) : 0, false);
}

long QWAPI fnSetIMEModeProp(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    CTLDATA* control = current_control(s);
    int null = 0;
    const long mode = ot_get_intarg(s, &null);
    if (null)
        return 0;  // a null mode fails the call
    if (!control || mode < 0 || mode > kLastMode)
        return return_int(s, 0, false);
    FN_IMEModeStore(s, control->object, control->class_code, mode);
    if (mode == 0)
        return return_int(s, 1, false);
    return return_int(s, control->hwnd ? SetIMEModeToIMM(control->hwnd, mode) : 0, false);
}

long QWAPI fnGetIMEModeProp(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    CTLDATA* control = current_control(s);
    return return_int(s, control ? FN_IMEModeFetch(s, control->object, control->class_code) : 1, false);
}

}  // extern "C"
