// The tooltip window of a window (made on first use, owned by the window, kept in its window
// record) and the tools of its controls: a control's tip text added, changed or taken away.
//
// Relies on the tooltip class of controls/ and the window records.
#include "windows/windowlayer.h"

#include <commctrl.h>

#include "controls/controls.h"
#include "windows/procedure/window_record.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// The tool record the tooltip window takes: the first 40 bytes of the platform's.
struct ToolRecord {
    UINT size;
    UINT flags;
    HWND window;
    UINT_PTR id;
    RECT rect;
    HINSTANCE instance;
    char* text;
};
static_assert(sizeof(ToolRecord) == 40, "the tool record is 40 bytes");

constexpr UINT kToolFlags = TTF_IDISHWND | TTF_SUBCLASS;
constexpr UINT kGetToolInfo = 0x0408, kAddTool = 0x0404, kDelTool = 0x0405, kUpdateTipText = 0x040C;
constexpr DWORD kTooltipStyle = WS_POPUP | 1;

ToolRecord tool_of(HWND control, const char* text)
{
    ToolRecord tool = {sizeof(ToolRecord), kToolFlags, GetParent(control), reinterpret_cast<UINT_PTR>(control), {}, runtime_module(),
                       const_cast<char*>(text ? text : "")};
    GetClientRect(control, &tool.rect);
    return tool;
}

// The window that owns the control: its record's, else the nearest enclosing window with a window
// record (a control being created is not entered yet).
HWND owner_of(const CTLDATA* r)
{
    if (r->owner_window)
        return r->owner_window;
    for (HWND w = GetParent(r->hwnd); w; w = GetParent(w))
        if (window_record(w))
            return w;
    return nullptr;
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

HWND QWAPI FN_WndTooltipWindow(HWND window)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (!wr)
        return nullptr;
    if (wr->tooltip && IsWindow(wr->tooltip))
        return wr->tooltip;
    QWTooltips_Register();
    wr->tooltip = CreateWindowExA(0, QW_TOOLTIP_CLASS, nullptr, kTooltipStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, runtime_module(), nullptr);
    return wr->tooltip;
}

long QWAPI FN_CtlUpdateTip(CTLDATA* r, const char* text)
{
    if (!r || !r->hwnd)
        return 0;
    HWND tooltip = FN_WndTooltipWindow(owner_of(r));
    if (!tooltip)
        return 0;
    // Looked up without a text buffer: the tooltip copies no text into it.
    ToolRecord tool = tool_of(r->hwnd, nullptr);
    tool.text = nullptr;
    const bool found = SendMessageA(tooltip, kGetToolInfo, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
    const bool has_text = text && *text;
    tool = tool_of(r->hwnd, text);
    if (found)
        SendMessageA(tooltip, has_text ? kUpdateTipText : kDelTool, 0, reinterpret_cast<LPARAM>(&tool));
    else if (has_text)
        SendMessageA(tooltip, kAddTool, 0, reinterpret_cast<LPARAM>(&tool));
    return 1;
}

long QWAPI FN_CtlAddTip(CTLDATA* r, const char* text)
{
    if (!r || !r->hwnd || !text || !*text)
        return 0;
    HWND tooltip = FN_WndTooltipWindow(owner_of(r));
    ToolRecord tool = tool_of(r->hwnd, text);
    return tooltip && SendMessageA(tooltip, kAddTool, 0, reinterpret_cast<LPARAM>(&tool)) ? 1 : 0;
}

}  // extern "C"
