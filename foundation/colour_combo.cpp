// Owner-drawn colour combo boxes: the platform's colour list (the 20 plain colours of the colour
// well, the four colour classes and, on request, "Transparent"), each item's data its stored
// colour value, drawn as a sample and its name.
//
// Relies on USER32 and GDI32, and on the runtime's string table (ids 600 onward) in the module
// that holds this code.
#include "foundation/drawing.h"

namespace {

// The value does three jobs: it is the item data of the combo, the key for finding the name, and
// the source of the drawn colour.
struct Entry {
    unsigned long value;
    UINT name;  // string id
};

// Holds none of the class bits, so resolved() would turn it into plain white, 0xFFFFFF; drawing
// has to test for it first.
constexpr unsigned long kTransparent = 0x20FFFFFFUL;
// The class bits in the order the stored colour value is resolved, with their system colours.
constexpr struct {
    unsigned long bit;
    int system;
} kClasses[] = {
    {0x40000000UL, COLOR_WINDOW},
    {0x02000000UL, COLOR_WINDOWTEXT},
    {0x10000000UL, COLOR_APPWORKSPACE},
    {0x04000000UL, COLOR_BTNFACE},
};

// Plain values are COLORREFs with red in the low byte, so 0x0000FF is red. The ids skip 620 and
// jump to 650, so a name cannot be computed from an item's position.
constexpr Entry kList[] = {
    {0x000000, 600}, {0xFFFFFF, 601}, {0x0000FF, 602}, {0xFF00FF, 603}, {0x00FF00, 604}, {0x00FFFF, 605},
    {0xFF0000, 606}, {0xFFFF00, 607}, {0x000080, 608}, {0x800080, 609}, {0x008000, 610}, {0x008080, 611},
    {0x800000, 612}, {0x808000, 613}, {0x808080, 614}, {0xC0C0C0, 615}, {0xC0DCC0, 616}, {0xF0CAA6, 617},
    {0xF0FBFF, 618}, {0xA4A0A0, 619},
    {0x40000000UL, 621}, {0x02000000UL, 622}, {0x10000000UL, 623}, {0x04000000UL, 624},
    {kTransparent, 650},
};
constexpr int kCount = sizeof kList / sizeof kList[0];

HINSTANCE own_module()
{
    HMODULE module = nullptr;
    // The function's own address picks the module, which also works inside a DLL; the reference
    // count stays unchanged, so the handle must not be freed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&own_module), &module);
    return module;
}

const Entry* entry_of(unsigned long value)
{
    for (const Entry& e : kList)
        if (e.value == value)
            return &e;
    return nullptr;
}

// The first class bit found wins and the low bits are then ignored: 0x040000FF gives the button
// face colour, while 0x000000FF stays red.
COLORREF resolved(unsigned long value)
{
    for (const auto& c : kClasses)
        if (value & c.bit)
            return GetSysColor(c.system);
    return value & 0xFFFFFF;
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI shInitColorCombo(void*, HWND combo, unsigned long colour, int with_transparent)
{
    if (!combo)
        return;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    HINSTANCE module = own_module();
    // Stays -1 when no added entry matches, and CB_SETCURSEL then clears the selection.
    int selected = -1;
    unsigned long wanted = colour;
    for (const auto& c : kClasses)
        if (colour & c.bit) {
            // List entries hold the bare class bit, so 0x40FFFFFF has to be cut down to 0x40000000
            // to match one.
            wanted = c.bit;
            break;
        }
    for (const Entry& e : kList) {
        if (e.value == kTransparent && !with_transparent)
            continue;
        char name[64] = "";
        LoadStringA(module, e.name, name, sizeof name);
        const int index = static_cast<int>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
        if (index < 0)
            continue;
        // This must follow every add: without CBS_HASSTRINGS an owner-drawn combo keeps the passed
        // pointer as item data, here a local buffer.
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(e.value));
        if (e.value == wanted)
            selected = index;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void QWAPI shMeasureColorCombo(HWND dialog, MEASUREITEMSTRUCT* item)
{
    if (!item)
        return;
    // Without a dialog or control the handle is null, and the screen's device context with its
    // default font is measured instead.
    HWND combo = dialog ? GetDlgItem(dialog, static_cast<int>(item->CtlID)) : nullptr;
    HDC dc = GetDC(combo);
    auto font = combo ? reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)) : nullptr;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(combo, dc);
    item->itemHeight = static_cast<UINT>(tm.tmHeight + 2);
}

void QWAPI shDrawColorCombo(const DRAWITEMSTRUCT* item)
{
    // An empty combo box sends item -1, which has no data to draw.
    if (!item || static_cast<int>(item->itemID) < 0)
        return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const auto value = static_cast<unsigned long>(item->itemData);
    // The sample: a square as high as the item less a border, framed in the text colour.
    const int side = (r.bottom - r.top) - 4;
    // Twice as wide as high: an 18-pixel item gives side 14 and a 28 by 14 sample.
    RECT sample{r.left + 2, r.top + 2, r.left + 2 + side * 2, r.top + 2 + side};
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    if (value == kTransparent) {
        FillRect(dc, &sample, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, sample.left, sample.bottom - 1, nullptr);
        // LineTo omits its end point, so the diagonal stops inside the sample.
        LineTo(dc, sample.right, sample.top - 1);
        SelectObject(dc, old);
    } else {
        HBRUSH fill = CreateSolidBrush(resolved(value));
        FillRect(dc, &sample, fill);
        DeleteObject(fill);
    }
    // Drawn after the fill, which would otherwise cover the border.
    FrameRect(dc, &sample, frame);
    DeleteObject(frame);
    char name[64] = "";
    // A value outside the list still gets its sample, with an empty name.
    if (const Entry* e = entry_of(value))
        LoadStringA(own_module(), e->name, name, sizeof name);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{sample.right + 4, r.top, r.right, r.bottom};
    DrawTextA(dc, name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

QW_EXTERN_C_END
