// The script's printer built-ins: SetPrinter, GetPrinter, GetPrinters, PrintSetup and
// SetupPrinter, over the current printer's entries. The dialogs are owned by the session's frame
// window, and refused (-1) while it is not one of the session's active objects.
// Relies on the built-in frame and the window layer's record and active objects.
#include <string>

#include "builtins/print/print_builtins.h"
#include "builtins/values/builtins.h"
#include "windows/windowlayer.h"

using namespace qw::builtins;

namespace {

// The session's frame window while it is an active object; null otherwise.
HWND active_frame(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    HWND frame = rec ? rec->frame_window : nullptr;
    return frame && FN_ActObjFindByHwnd(s, frame) ? frame : nullptr;
}

}  // namespace

QW_EXTERN_C long QWAPI fnSetPrinter(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "SetPrinter"))
        return 0;
    NodeArg text(s);
    if (text.null())
        return return_int(s, -1, false);
    return return_int(s, PRP_SetPrinter(text.text()) == 0 ? 1 : -1, false);
}

QW_EXTERN_C long QWAPI fnGetPrinter(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "GetPrinter"))
        return 0;
    char text[PRP_PRINTER_TEXT] = "";
    PRP_GetPrinter(text);
    return return_string(s, text, false);
}

QW_EXTERN_C long QWAPI fnGetPrinters(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "GetPrinters"))
        return 0;
    const long length = PRP_GetPrintersLen();
    if (length <= 0)
        return return_string(s, "", false);
    char* text = new_result_text(s, static_cast<size_t>(length) + 1);
    if (!text)
        return return_string(s, "", false);
    PRP_GetPrinters(text, length + 1);
    return return_owned_string(s, text, false);
}

QW_EXTERN_C long QWAPI fnPrintSetup(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "PrintSetup"))
        return 0;
    HWND frame = active_frame(s);
    if (!frame)
        return return_int(s, -1, false);
    PRP_PrinterSetup(frame);
    return return_int(s, 1, false);
}

QW_EXTERN_C long QWAPI fnSetupPrinter(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "SetupPrint"))
        return 0;
    HWND frame = active_frame(s);
    if (!frame)
        return return_int(s, -1, false);
    return return_int(s, PRP_SetupPrinter(frame), false);
}
