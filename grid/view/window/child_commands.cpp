/* What the grid's own child windows tell it (WM_COMMAND): the edit window's text changing, with
 * the drop-down list or grid following it, a drop-down grid's Tab out, a list selection or a
 * drop-down grid's row taken into the edit window; and palette realisation for pictures. Relies on
 * the rows (notifications, item texts, selection), the edit styles and the object walk. */
#include <mbstring.h>
#include <string.h>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"

namespace {

constexpr size_t kScratch = 512;
constexpr uint32_t kViewEditLoading = 0x00080000u;
constexpr uint32_t kViewEditModified = 0x08000000u;
constexpr uint32_t kView2QueryWindows = 0x40000000u;
constexpr uint32_t kEditDropDownList = 0x2u;
constexpr uint32_t kEditDropDownGrid = 0x10u;
constexpr UINT kAcceptText = 0x53A;
/* the drop-down list window's messages */
constexpr UINT kListFindExact = 0x402;
constexpr UINT kListGetSelection = 0x404;
constexpr UINT kListGetText = 0x405;
constexpr UINT kListSetSelection = 0x407;
constexpr UINT kListFindPrefix = 0x40A;
constexpr UINT kListSetTop = 0x40B;
constexpr int kNavigatePriorColumn = 3;
constexpr int kNavigateNextColumn = 4;

bool queryMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_QUERY_MODE) != 0; }

bool editClass(HWND child)
{
    char name[32] = {};
    if (!child || !GetClassNameA(child, name, sizeof name))
        return false;
    auto is = [&](const char* want) {
        return _mbsicmp(reinterpret_cast<const unsigned char*>(name), reinterpret_cast<const unsigned char*>(want)) == 0;
    };
    return is("edit") || is("QWEDIT90");
}

/* The list window of the current drop-down list: the query list of query mode's first row, else
 * the edit-style entry's. */
HWND dropDownList(RF_INSTANCE* g)
{
    if (queryMode(g) && (g->view_flags2 & kView2QueryWindows) && g->definition && g->definition->current_row == 0)
        return g->query_list_hwnd;
    RF_EDIT_STYLE* entry = rfCurrentEditStyle(g);
    return entry ? entry->edit_hwnd : nullptr;
}

/* The edit window's text, new in the grid's storage ("" without window or text). */
char* editText(RF_INSTANCE* g)
{
    const int length = g->edit_hwnd ? GetWindowTextLengthA(g->edit_hwnd) : 0;
    auto* text = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(length) + 1, g->stg_pool));
    if (!text)
        return nullptr;
    text[0] = 0;
    if (length > 0)
        GetWindowTextA(g->edit_hwnd, text, length + 1);
    return text;
}

LRESULT editChanged(RF_INSTANCE* g)
{
    g->view_flags |= kViewEditModified;
    g->state_flags |= RF_STATE_EDIT_CHANGED; /* what the accept step reads */
    RF_GOB* column = rfCurrentColumnObject(g);
    LRESULT answer = 0;
    char* text = editText(g);
    if (column && rfNotifyWanted(g, 0x90C)) {
        g->event_args[0] = static_cast<uint32_t>(g->definition->current_row + 1);
        g->event_args[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rfObjectVmInstance(g, column)));
        g->event_args[2] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text ? text : ""));
        answer = rfNotifyAfterEvent(g, 0x90C);
    }
    if (!rfIsInstance(g))
        return answer;
    const uint32_t flags = rfCurrentEditFlags(g);
    const char* search = text ? text : "";
    if (flags & kEditDropDownList) {
        if (HWND list = dropDownList(g)) {
            LRESULT found = SendMessageA(list, kListFindExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(search));
            if (found < 0) {
                LRESULT top = SendMessageA(list, kListFindPrefix, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(search));
                if (top >= 0)
                    SendMessageA(list, kListSetTop, static_cast<WPARAM>(top), 0);
            } else {
                SendMessageA(list, kListSetSelection, static_cast<WPARAM>(found), 0);
            }
        }
    } else if (flags & kEditDropDownGrid) {
        RF_EDIT_STYLE* entry = rfCurrentEditStyle(g);
        RF_INSTANCE* child = entry ? entry->dropdown_grid : nullptr;
        if (child && rfIsInstance(child)) {
            int32_t row = rfDropDownFindRow(g, search, rfCurrentColumnObject(g), 1);
            if (row < 1) {
                row = rfDropDownMatchRow(g, nullptr, search);
                if (row >= 1)
                    rfOpScrollToRow(child, row);
                rfSelectRowWorker(child, 0, 0, 1);
            } else {
                rfSelectRowWorker(child, 0, 0, 1);
                rfSelectRowWorker(child, row, 1, 1);
                rfOpScrollToRow(child, row);
            }
        }
    }
    if (text)
        qwstg_fee(g->stg, text);
    return answer;
}

LRESULT tabOut(RF_INSTANCE* g, int code)
{
    const int failed = rfNavigate(g, code == 0x903 ? kNavigateNextColumn : kNavigatePriorColumn);
    if (!failed && rfPrimaryRowCount(g) > 0)
        return 0;
    if (!rfNotifyWanted(g, 0x900))
        return 0;
    rfNotifyAfterEvent(g, 0x900);
    return 1;
}

void takeText(RF_INSTANCE* g, const char* text)
{
    g->view_flags |= kViewEditModified;
    g->state_flags |= RF_STATE_EDIT_CHANGED; /* what the accept step reads */
    if (g->edit_hwnd)
        SetWindowTextA(g->edit_hwnd, text);
    PostMessageA(g->hwnd, kAcceptText, 0, 0);
}

/* A palette of a bitmap or button picture selected and realised; 1 in data when a colour moved. */
struct PaletteWalk {
    HDC dc;
    BOOL background;
    int changed;
};

} // namespace

LRESULT rfOnCommand(RF_INSTANCE* g, HWND child, int id, int code)
{
    if (id < 10 && !((id == 7 || id == 9) && queryMode(g)))
        return 0;
    if (code == EN_CHANGE) {
        if (!editClass(child) || (g->view_flags & kViewEditLoading))
            return 0;
        return editChanged(g);
    }
    if (code == 0x903 || code == 0x902)
        return tabOut(g, code);
    if (code == LBN_SELCHANGE) {
        HWND list = child ? child : dropDownList(g);
        if (!list)
            return 0;
        char text[kScratch];
        text[0] = 0;
        const LRESULT selection = SendMessageA(list, kListGetSelection, 0, 0);
        /* the size travels in wParam: the list copies at most size - 1 bytes and a terminator */
        if (selection >= 0)
            SendMessageA(list, kListGetText, sizeof text, reinterpret_cast<LPARAM>(text));
        text[sizeof text - 1] = 0;
        takeText(g, text);
        return 0;
    }
    if (code == 0x801) {
        RF_INSTANCE* dropdown = child ? rfFromWindow(child) : nullptr;
        RF_GOB* column = rfCurrentColumnObject(g);
        if (!dropdown || !column || !(rfCurrentEditFlags(g) & kEditDropDownGrid))
            return 0;
        const int32_t row = rfOpGetRow(dropdown);
        if (row < 1)
            return 0;
        auto* part = static_cast<RF_GOB_COLUMN*>(column->part);
        const int display = part && part->edit.display_column ? rfColumnNumberByName(dropdown, part->edit.display_column) : -1;
        char text[kScratch];
        text[0] = 0;
        if (display > 0)
            rfGetItemTextWorker(dropdown, row, display, text, sizeof text, 0, 0);
        text[sizeof text - 1] = 0;
        takeText(g, text);
        return 0;
    }
    return 0;
}

int32_t rfRealizeObjectPalette(RF_INSTANCE*, RF_GOB* object, void* data)
{
    auto* walk = static_cast<PaletteWalk*>(data);
    HPALETTE palette = rfObjectPalette(object);
    if (!palette)
        return 0;
    HPALETTE old = SelectPalette(walk->dc, palette, walk->background);
    if (RealizePalette(walk->dc) > 0)
        walk->changed = 1;
    SelectPalette(walk->dc, old, TRUE);
    RealizePalette(walk->dc);
    return 0;
}

LRESULT rfOnPaletteMessage(RF_INSTANCE* g, UINT message)
{
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return 0;
    PaletteWalk walk{dc, message == WM_PALETTECHANGED ? TRUE : FALSE, 0};
    rfForEachObject(g, &walk, rfRealizeObjectPalette, 0);
    ReleaseDC(g->hwnd, dc);
    if (walk.changed)
        InvalidateRect(g->hwnd, nullptr, TRUE);
    return walk.changed;
}
