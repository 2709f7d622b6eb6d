// The sheets of an MDI frame: ArrangeSheets (FN_WndArrangeSheets on the frame's client) and the
// sheet queries GetActiveSheet, GetFirstSheet and GetNextSheet. Each is called on the frame or on
// one of its sheets (which stands for its frame). The icon titles of minimised sheets are children
// of the client too, but they have an owner: they are never sheets.
// Relies on the window layer's records and lookups and the built-in frame.
#include "builtins/windows/window_builtins.h"

#include "builtins/windows/called_on.h"

namespace qw::builtins {

namespace {

enum Arrangement : long { kLayer = 1, kCascade = 2, kIcons = 3, kTileHorizontal = 4 };

bool is_sheet(HWND child) { return child && !GetWindow(child, GW_OWNER); }

HWND first_sheet(HWND client)
{
    HWND w = GetWindow(client, GW_CHILD);
    while (w && !is_sheet(w))
        w = GetWindow(w, GW_HWNDNEXT);
    return w;
}

HWND next_sheet(HWND sheet)
{
    HWND w = GetWindow(sheet, GW_HWNDNEXT);
    while (w && !is_sheet(w))
        w = GetWindow(w, GW_HWNDNEXT);
    return w;
}

// Every sheet that is not minimised fills the client (restored first when maximised); the icons
// of the minimised ones are arranged after.
void layer(HWND client)
{
    RECT area;
    GetClientRect(client, &area);
    bool minimised = false;
    for (HWND w = first_sheet(client); w; w = next_sheet(w)) {
        if (IsIconic(w)) {
            minimised = true;
            continue;
        }
        if (IsZoomed(w))
            SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(w), 0);
        MoveWindow(w, 0, 0, area.right, area.bottom, TRUE);
    }
    if (minimised)
        SendMessageA(client, WM_MDIICONARRANGE, 0, 0);
}

// The answer of a sheet query: the window's object typed as a window, no object when none.
long sheet_result(obthis* s, HWND sheet)
{
    CTLDATA* r = sheet ? FN_ActObjFindByHwnd(s, sheet) : nullptr;
    return return_object(s, kWindowType, r ? r->object : nullptr, false);
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_WndArrangeSheets(HWND client, long code)
{
    switch (code) {
    case kLayer: layer(client); break;
    case kCascade: SendMessageA(client, WM_MDICASCADE, MDITILE_SKIPDISABLED, 0); break;
    case kIcons: SendMessageA(client, WM_MDIICONARRANGE, 0, 0); break;
    case kTileHorizontal: SendMessageA(client, WM_MDITILE, MDITILE_HORIZONTAL | MDITILE_SKIPDISABLED, 0); break;
    default: SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL | MDITILE_SKIPDISABLED, 0); break;
    }
    return 1;
}

long QWAPI fnArrangeSheets(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    OT_DATA_NODE* code = ot_get_next_evaled_arg(s);
    long answer;
    if (!code || ot_node_is_null(code)) {
        answer = return_int(s, 0, true);
    } else {
        const MdiFrame mdi = on.record ? mdi_frame_of(on.record) : MdiFrame{};
        answer = return_int(s, mdi.client ? FN_WndArrangeSheets(mdi.client, ot_get_long_value(s, code)) : -1, false);
    }
    release(s, code);
    return answer;
}

long QWAPI fnGetActiveSheet(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    const MdiFrame mdi = on.record ? mdi_frame_of(on.record) : MdiFrame{};
    HWND active = mdi.client ? reinterpret_cast<HWND>(SendMessageA(mdi.client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
    return sheet_result(s, active);
}

long QWAPI fnGetFirstSheet(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    const MdiFrame mdi = on.record ? mdi_frame_of(on.record) : MdiFrame{};
    return sheet_result(s, mdi.client ? first_sheet(mdi.client) : nullptr);
}

long QWAPI fnGetNextSheet(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null = 0;
    OB_RTINST* sheet = nullptr;
    ot_get_obinstarg(s, &sheet, &null);
    if (null)
        return return_object(s, kWindowType, nullptr, true);
    const MdiFrame mdi = on.record ? mdi_frame_of(on.record) : MdiFrame{};
    CTLDATA* given = mdi.client && sheet ? FN_CtlFromObInst(s, sheet) : nullptr;
    HWND next = given && given->hwnd && GetParent(given->hwnd) == mdi.client ? next_sheet(given->hwnd) : nullptr;
    return sheet_result(s, next);
}

}  // extern "C"
