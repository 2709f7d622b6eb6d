// The toolbar set's doors for the window layer that need no session: the set of a window, the
// frame's activation, the script-frame flag, the space the bars take on a side and the floating
// position in logical units. The window layer's records and the unit conversion are reached
// through the controls' rows.
#include "controls/hooks.h"
#include "controls/toolbar.h"

using namespace qw::controls::toolbar;

namespace {

constexpr long kMdiFrameKind = 4;
// Unit conversion kinds: pixels from units across and down.
constexpr long kPixelsFromUnitsX = 3, kPixelsFromUnitsY = 4;

ToolBar* set_of(HWND window, long* kind)
{
    long own_kind = -1;
    if (!kind)
        kind = &own_kind;
    *kind = -1;
    auto hook = controls_hooks().rows().window_toolbar;
    return hook && window ? static_cast<ToolBar*>(hook(window, kind)) : nullptr;
}

long to_pixels(long value, long kind)
{
    auto hook = controls_hooks().rows().convert_units;
    return hook ? hook(value, kind) : value;
}

}  // namespace

extern "C" {

ToolBar* QWAPI FN_ToolBarOfWindow(HWND window) { return set_of(window, nullptr); }

void QWAPI FN_WindowToolBarActivate(HWND window, int active) { FN_ToolBarActivate(set_of(window, nullptr), active); }

int QWAPI FN_ToolBarFrameFlag(obthis*, HWND window)
{
    long kind;
    ToolBar* set = set_of(window, &kind);
    return set && kind == kMdiFrameKind && (set->flags & QWTB_SCRIPTFRAME) ? 1 : 0;
}

int QWAPI FN_ToolBarWorkSpace(obthis*, HWND frame, int side)
{
    ToolBar* set = set_of(frame, nullptr);
    if (!set || side < QWTB_ALIGN_LEFT || side > QWTB_ALIGN_BOTTOM)
        return 0;
    FN_ToolBarSize(set, 8);
    HWND window = nullptr;
    for (ToolGroup* g : set->groups)
        if (g->shown && g->window && g->slot->visible && g->slot->alignment == side)
            window = g->window;
    if (!window)
        return 0;
    RECT client;
    GetClientRect(window, &client);
    switch (side) {
    case QWTB_ALIGN_LEFT: return set->border_width + client.right;
    case QWTB_ALIGN_TOP: return set->border_width + client.bottom;
    case QWTB_ALIGN_RIGHT: return client.right;
    default: return client.bottom;
    }
}

int QWAPI FN_ToolBarSetFloatPos(ToolBar* set, int group, RECT* rect)
{
    ToolGroup* g = find_group(set, group);
    if (!g || !rect)
        return 0;
    // x, y, width and height in logical units, converted in place.
    rect->left = to_pixels(rect->left, kPixelsFromUnitsX);
    rect->top = to_pixels(rect->top, kPixelsFromUnitsY);
    rect->right = to_pixels(rect->right, kPixelsFromUnitsX);
    rect->bottom = to_pixels(rect->bottom, kPixelsFromUnitsY);
    if (g->window && g->slot->alignment == QWTB_ALIGN_FLOAT && IsWindowVisible(g->window))
        SetWindowPos(g->window, nullptr, rect->left, rect->top, rect->right, rect->bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);  // the window stores its new place itself
    else
        g->slot->floating = *rect;
    return 1;
}

}  // extern "C"
