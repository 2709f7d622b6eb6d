// Services of the window layer for the built-in functions: the argument of the list boxes' and
// drop-down lists' SelectItem (a text or a number), and the active control of the sheets of the
// session's MDI frame carried over to a window that takes another's place.
//
// Relies on the interpreter's argument interface and the window-layer records.
#include "windows/windowlayer.h"

#include "interpreter/interpreter.h"
#include "windows/procedure/window_record.h"

extern "C" {

long QWAPI fnSelectItemArg(obthis* s, void** value, long* is_null)
{
    if (value)
        *value = nullptr;
    if (is_null)
        *is_null = 1;
    OT_DATA_NODE* node = s ? ot_get_next_evaled_arg(s) : nullptr;
    if (!node)
        return 0;
    if (is_null)
        *is_null = ot_node_is_null(node) ? 1 : 0;
    if (node->type == OT_TYPE_STRING) {
        if (value)
            *value = ot_node_is_null(node) ? nullptr : ot_node_ptr(node);
        return 1;
    }
    if (value)
        *value = reinterpret_cast<void*>(ot_node_is_null(node) ? 0 : ot_get_long_value(s, node));
    return 0;
}

void QWAPI FN_SheetsReplaceRef(obthis* s, HWND old_window, HWND new_window)
{
    FN_RUNTIME_REC* rec = s ? s->window_record : nullptr;
    FN_WINDOW_REC* frame = rec ? qw::windows::window_record(rec->frame_window) : nullptr;
    if (!frame || frame->kind != FN_WND_MDI_FRAME)
        return;
    HWND client = GetDlgItem(rec->frame_window, qw::windows::kMdiClientId);
    for (HWND sheet = client ? GetWindow(client, GW_CHILD) : nullptr; sheet;
         sheet = GetWindow(sheet, GW_HWNDNEXT)) {
        if (GetWindow(sheet, GW_OWNER))
            continue;
        FN_WINDOW_REC* wr = qw::windows::window_record(sheet);
        if (wr && wr->active_control == old_window)
            wr->active_control = new_window;
    }
}

}  // extern "C"
