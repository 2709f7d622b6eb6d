/* The grid's own drop-down list (qwrflb90) and value display (qwrfst90) windows: a light
 * owner-drawn list of strings with one selection, a scroll bar, mouse tracking and type-to-select
 * in the grid's colours, and a one-line text with a focus look and type-ahead into its attached
 * list or drop-down child grid. Their records live in the owning grid's storage (window extra
 * word 0), made from the creation parameter; both report to the owning grid's window through
 * WM_COMMAND. Windows enters them directly, so they arm the grid's error frame themselves: a grid
 * destroyed under a report ends the message with 0 and nothing of it is touched afterwards.
 * Relies on the rows' live-instance test, the paint side's background and dotted lines, the wheel
 * handling and the drop-down entries of grid/view/edit. */
#include <mbstring.h>
#include <stddef.h>
#include <string.h>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/view/view.h"

using qw::grid::data::ArmedFrame;
using qw::grid::data::GridGone;

namespace {

// The property value is a small integer kept in the handle slot, so reportId casts it and never
// dereferences it.
constexpr char kPropName[] = "rfprop";
/* The owning grid, kept beside the record: the record lives in the grid's storage, so it is read
 * only while that grid is alive. */
constexpr char kOwnerProp[] = "rfowner";
// While the button is held, the timer repeats the tracking step, so the list keeps scrolling even
// when the mouse rests still outside the items.
constexpr UINT_PTR kTrackTimer = 2;
constexpr UINT kTrackMs = 100;
constexpr int kFirstId = 10;
constexpr int kQueryListId = 7;
constexpr uint32_t kView2QueryWindows = 0x40000000u;
// DT_VCENTER has effect only together with DT_SINGLELINE, so these two flags belong together.
constexpr UINT kItemFormat = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX;  /* 0x924 */
constexpr UINT kStaticFormat = DT_NOPREFIX | DT_NOCLIP;                              /* 0x900 */
constexpr UINT kRightToLeftFormat = DT_RIGHT | DT_RTLREADING;
constexpr int kItemsGrowth = 20;
constexpr DWORD kTypeAheadPause = 1000;
constexpr int kTypedMax = 18;
constexpr int kShowDropDown = 64;
constexpr int kHideDropDown = 128;
constexpr UINT kReportTypeAhead = 0x801;
constexpr LRESULT kNoGrid = -5;
constexpr LRESULT kNoActivate = 3; /* MA_NOACTIVATE: the list never takes the activation */

/* The list's messages. */
enum : UINT {
    // The numbers lie above WM_USER and have meaning only for this window class. The static reuses
    // some of them: 0x401 adds a string here but attaches a list there, so the target window must
    // be of the right kind.
    kAddString = 0x401,
    kFindExact = 0x402,
    kGetCount = 0x403,
    kGetSelection = 0x404,
    kGetText = 0x405,
    kResetContent = 0x406,
    kSetSelection = 0x407,
    kEndFilling = 0x408,
    kFindFirstChar = 0x409,
    kFindPrefixSelect = 0x40A,
    kScrollIntoView = 0x40B,
    kFindPrefixNext = 0x40C,
};
/* The static's messages. */
enum : UINT {
    kAttachList = 0x401,
    kListShown = 0x402,
    kSetReading = 0x403,
};

} // namespace

#pragma pack(push, 2)
// Allocated from the owner's storage pool and zeroed in onListCreate. The items array and each
// string in it are separate allocations from the same pool, freed in onListDestroy.
struct RF_LIST_BOX {
    RF_INSTANCE* owner;
    qwstg_context* stg;
    qwstg_subpool* stg_pool;
    HWND hwnd;
    HFONT font;
    // Zero means that no timer is running; WM_TIMER and both clean-up paths test for that.
    uint16_t track_timer;
    // Whole rows only: a row cut off by the bottom edge is not counted, painted or treated as
    // visible.
    int32_t visible_count;
    int32_t top_index;
    int32_t width, height;
    int16_t item_height;
    // Index into items, or -1 for no selection.
    int32_t selection;
    int16_t all_fit;
    int16_t has_scrollbar;
    // Sorting does not happen on insertion; the flag is read when kEndFilling arrives.
    int16_t sorted;
    int16_t stays_open;
    int16_t tracking;
    // Set while trackPoint runs, so that a timer tick or mouse move arriving during its nested
    // messages does not start a second step.
    int16_t busy;
    int16_t right_to_left;
    // The first count entries of items are in use; capacity is the number of slots allocated.
    int32_t count, capacity;
    char** items;
};

struct RF_STATIC_TEXT {
    RF_INSTANCE* owner;
    qwstg_context* stg;
    qwstg_subpool* stg_pool;
    char* text;
    HWND hwnd;
    HFONT font;
    int32_t width, height;
    // Only a reference to the attached window; destroying the static leaves that window alone.
    HWND list;
    // Chooses the search route: nonzero sends typed text to the drop-down child grid, zero sends
    // it to the string list.
    int32_t list_is_grid;
    int32_t right_to_left;
    uint32_t last_key_time;
    int16_t typed_count;
    // One byte more than the typing limit, so the terminator fits after the eighteenth character.
    char typed[kTypedMax + 1];
};
#pragma pack(pop)
// Holds for 4-byte pointers and 2-byte packing: twelve 4-byte fields give 48, the count makes 50,
// the 19 typed bytes make 69, and one byte of padding rounds it up to 70.
static_assert(sizeof(RF_STATIC_TEXT) == 70, "static record");

namespace {

/* ---- Shared pieces. */

bool ownerAlive(RF_INSTANCE* g) { return g && rfIsInstance(g); }

// Both the exact search and the sort use this order, so equality and sort position agree. On
// double-byte systems it compares whole characters; otherwise lstrcmpA applies the user's locale
// rules.
int textCompare(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return lstrcmpA(a, b);
}

/* The item begins with the text, compared case-insensitively; a double-byte character of the
 * text must be equal byte for byte. */
bool prefixMatches(const char* text, const char* item)
{
    // Unsigned bytes keep characters above 0x7F positive when they are passed to the lead-byte
    // test and the upper-case conversion.
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* i = reinterpret_cast<const unsigned char*>(item);
    while (*t) {
        // The check on t[1] keeps a lone lead byte at the end of the text from being taken as a
        // pair, which would step past the terminator.
        if (IsDBCSLeadByte(*t) && t[1]) {
            if (t[0] != i[0] || t[1] != i[1])
                return false;
            t += 2;
            i += 2;
            continue;
        }
        // An item that ends before the text is no match. Empty text never enters the loop and so
        // matches every item.
        if (!*i || qwstg_ansitoupper(*t) != qwstg_ansitoupper(*i))
            return false;
        ++t;
        ++i;
    }
    return true;
}

/* The report id of a list: 7 for the query list while the first criteria row is current, else
 * 10 plus the list's edit-style entry. */
int reportId(RF_INSTANCE* g, HWND list)
{
    if ((g->view_flags & RF_VIEW_QUERY_MODE) && (g->view_flags2 & kView2QueryWindows) && g->definition &&
        g->definition->current_row == 0)
        return kQueryListId;
    return kFirstId + static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(list, kPropName)));
}

// SendMessageA returns only after the grid's window has handled the report, and that handling may
// destroy the grid. Callers therefore report last, or test the instance again before touching a
// record.
void report(RF_INSTANCE* g, int id, UINT code, HWND from)
{
    if (g->hwnd)
        SendMessageA(g->hwnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
}

/* Runs a message with the owner's error frame armed: 0 when the owner died under it. */
template <class Handler>
LRESULT withFrame(RF_INSTANCE* g, Handler&& handler)
{
    // Without a live owner there is no place to hang a frame, so the handler runs bare.
    if (!ownerAlive(g))
        return handler();
    // Handlers send messages to their own window, so this function nests. Each level puts back the
    // frame it found, leaving the outer level's frame armed when the inner one returns.
    void* saved = g->error_frame;
    ArmedFrame frame{g};
    g->error_frame = &frame;
    LRESULT answer = 0;
    try {
        answer = handler();
    } catch (const GridGone&) {
        return 0;
    }
    // The handler can also return normally after the grid has gone, and then the field to restore
    // no longer exists.
    if (rfIsInstance(g))
        g->error_frame = saved;
    return answer;
}

/* ---- The list. */

RF_LIST_BOX* listOf(HWND window) { return reinterpret_cast<RF_LIST_BOX*>(GetWindowLongA(window, 0)); }

// With top_index 3, visible_count 5 and 20 items, indexes 3 to 7 are visible. A negative index
// fails the first test because top_index is never below 0.
bool visibleItem(const RF_LIST_BOX* l, int32_t index)
{
    return index >= l->top_index && index < l->top_index + l->visible_count && index < l->count;
}

// Client coordinates relative to the first shown row: with top_index 3 and 14-pixel rows, item 5
// spans 28 to 42.
RECT itemRect(const RF_LIST_BOX* l, int32_t index)
{
    const int top = (index - l->top_index) * l->item_height;
    return RECT{0, top, l->width, top + l->item_height};
}

// Rows out of view and the index -1 are ignored, so callers may pass an old or absent selection
// without testing it.
void invalidateItem(RF_LIST_BOX* l, int32_t index)
{
    if (index >= 0 && visibleItem(l, index)) {
        RECT r = itemRect(l, index);
        InvalidateRect(l->hwnd, &r, TRUE);
    }
}

void measureItems(RF_LIST_BOX* l)
{
    HDC dc = GetDC(l->hwnd);
    if (!dc)
        return;
    // The metrics are those of the font selected in the device context, so the list's font must go
    // in before the measurement and come out before the context is released.
    HGDIOBJ old = l->font ? SelectObject(dc, l->font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(l->hwnd, dc);
    // One extra pixel separates the rows: a text height of 13 without external leading gives rows
    // of 14.
    l->item_height = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading + 1);
}

// Must run after any change of height, row height or count, since painting and hit testing rely on
// visible_count. A height of 100 with 14-pixel rows shows 7; with 20 items the highest top index
// is then 13.
void updateScrollBar(RF_LIST_BOX* l)
{
    l->visible_count = l->item_height ? l->height / l->item_height : 0;
    l->all_fit = l->visible_count >= l->count ? 1 : 0;
    if (!l->all_fit && l->has_scrollbar) {
        const int32_t top_max = l->count - l->visible_count;
        // Drawing is held back here because SetScrollPos below redraws the bar once with both
        // values in place.
        SetScrollRange(l->hwnd, SB_VERT, 0, top_max, FALSE);
        if (l->top_index > top_max)
            l->top_index = top_max;
        SetScrollPos(l->hwnd, SB_VERT, l->top_index, TRUE);
    } else {
        // Reached when everything fits or the window has no scroll bar; the list then starts at
        // item 0. Equal range limits make Windows hide a standard scroll bar.
        l->top_index = 0;
        SetScrollRange(l->hwnd, SB_VERT, 0, 0, TRUE);
    }
}

// All scrolling passes through here as WM_VSCROLL, including the list's own requests, so the
// limits on top_index are applied in one place.
void scrollList(RF_LIST_BOX* l, int code, int position)
{
    if (l->all_fit || l->visible_count <= 0)
        return;
    const int32_t top_max = l->count - l->visible_count;
    int32_t top = l->top_index;
    switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= l->visible_count; break;
    case SB_PAGEDOWN: top += l->visible_count; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = position; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = top_max; break;
    default: break;
    }
    // The upper limit is applied first and zero last, so the result ends within 0 to top_max
    // whatever the requested position.
    if (top > top_max)
        top = top_max;
    if (top < 0)
        top = 0;
    if (top == l->top_index)
        return;
    const int32_t old = l->top_index;
    l->top_index = top;
    SetScrollPos(l->hwnd, SB_VERT, top, TRUE);
    UpdateWindow(l->hwnd);
    // Limits the shift to whole rows, leaving the leftover strip below the last one unmoved.
    RECT area{0, 0, l->width, l->visible_count * l->item_height};
    // Going from top 2 to top 5 with 14-pixel rows shifts the pixels by -42, that is upwards.
    // ScrollWindow invalidates the uncovered rows and the next call paints them at once.
    ScrollWindow(l->hwnd, 0, (old - top) * l->item_height, &area, &area);
    UpdateWindow(l->hwnd);
}

// Scrolls as little as needed: an item above the view becomes the first row, one below becomes the
// last. With 7 visible rows, index 12 gives top 6, showing 6 to 12.
void scrollTo(RF_LIST_BOX* l, int32_t index)
{
    const int32_t top = index < l->top_index ? index : index - l->visible_count + 1;
    SendMessageA(l->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, top), 0);
}

void selectItem(RF_LIST_BOX* l, int32_t index)
{
    // The old row must be marked before selection is overwritten, or it would keep its highlight.
    invalidateItem(l, l->selection);
    l->selection = index;
    // A negative index clears the selection and returns the view to the top.
    if (index < 0) {
        SendMessageA(l->hwnd, WM_VSCROLL, SB_TOP, 0);
    } else if (visibleItem(l, index)) {
        invalidateItem(l, index);
    } else {
        scrollTo(l, index);
        // Marked only after the scroll, because an item outside the view is ignored by
        // invalidateItem.
        invalidateItem(l, index);
    }
}

/* The item under a point while tracking becomes the selection; outside the items the list steps
 * one line towards the point. */
void trackPoint(RF_LIST_BOX* l, int y)
{
    if (l->count <= 0 || l->item_height <= 0)
        return;
    l->busy = 1;
    // Rows that really hold an item, which can be fewer than fit: 3 items in a window for 7 rows
    // give 3, and a point below the third counts as outside.
    const int32_t shown = l->visible_count < l->count - l->top_index ? l->visible_count : l->count - l->top_index;
    int32_t target;
    // With top_index 3 and 14-pixel rows, y = -5 picks item 2 and y = 30 picks 3 + 30 / 14 = 5. At
    // either end of the list the target stays on the first or last item.
    if (y < 0)
        target = l->top_index > 0 ? l->top_index - 1 : 0;
    else if (y >= shown * l->item_height)
        target = l->top_index + shown < l->count ? l->top_index + shown : l->count - 1;
    else
        target = l->top_index + y / l->item_height;
    if (target != l->selection) {
        invalidateItem(l, l->selection);
        l->selection = target;
        // An outside target is the direct neighbour of the shown rows, so a single line step
        // brings it into view.
        if (target < l->top_index)
            SendMessageA(l->hwnd, WM_VSCROLL, SB_LINEUP, 0);
        else if (!visibleItem(l, target))
            SendMessageA(l->hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
        invalidateItem(l, target);
    }
    l->busy = 0;
}

// Asks the grid for colours as a standard list box asks its parent: the handler may set colours in
// the device context and returns a brush. The brush is only borrowed, so callers do not delete it.
HBRUSH ownerBrush(RF_LIST_BOX* l, HDC dc)
{
    if (!ownerAlive(l->owner) || !l->owner->hwnd)
        return nullptr;
    return reinterpret_cast<HBRUSH>(
        SendMessageA(l->owner->hwnd, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(l->hwnd)));
}

void paintList(RF_LIST_BOX* l)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(l->hwnd, &ps);
    if (!dc)
        return;
    HGDIOBJ old_font = l->font ? SelectObject(dc, l->font) : nullptr;
    HBRUSH normal = ownerBrush(l, dc);
    // System colour brushes belong to Windows and must not be deleted, so this fallback needs no
    // clean-up either.
    if (!normal)
        normal = GetSysColorBrush(COLOR_WINDOW);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const UINT format = kItemFormat | (l->right_to_left ? kRightToLeftFormat : 0);
    for (int32_t i = l->top_index; i < l->count && i < l->top_index + l->visible_count; ++i) {
        RECT r = itemRect(l, i);
        RECT meet;
        // Rows outside the invalid rectangle are skipped, so a selection change redraws just the
        // rows marked for it.
        if (!IntersectRect(&meet, &r, &ps.rcPaint))
            continue;
        const bool selected = i == l->selection;
        HGDIOBJ old_brush = SelectObject(dc, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : normal);
        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        SelectObject(dc, old_brush);
        // Set for each row, because the preceding row may have left the highlight colour in the
        // device context.
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextA(dc, l->items[i], -1, &r, format);
    }
    SetBkMode(dc, mode);
    if (old_font)
        SelectObject(dc, old_font);
    EndPaint(l->hwnd, &ps);
}

// Returns the new item's index, or -1 when memory runs out. The index holds only until kEndFilling
// sorts the list.
int32_t addItem(RF_LIST_BOX* l, const char* text)
{
    // Room is added 20 slots at a time: the first string allocates 20, the twenty-first enlarges
    // the array to 40.
    if (l->count >= l->capacity) {
        const size_t size = static_cast<size_t>(l->capacity + kItemsGrowth) * sizeof(char*);
        void* grown = l->items ? qwstg_realc(l->stg, l->items, size, l->stg_pool) : qwstg_alc(l->stg, size, l->stg_pool);
        if (!grown)
            return -1;
        // Assigned only after the null test, so a failed allocation leaves the pointer and
        // capacity as they were.
        l->items = static_cast<char**>(grown);
        l->capacity += kItemsGrowth;
    }
    char* copy = qwstg_strdup(l->stg, text ? text : "", l->stg_pool);
    if (!copy)
        return -1;
    l->items[l->count] = copy;
    const int32_t index = l->count++;
    updateScrollBar(l);
    return index;
}

// Frees the strings but keeps the array and its capacity for refilling. The scroll state is
// untouched, so a list that stays in use needs updateScrollBar afterwards.
void clearItems(RF_LIST_BOX* l)
{
    for (int32_t i = 0; i < l->count; ++i)
        qwstg_fee(l->stg, l->items[i]);
    l->count = 0;
    l->selection = -1;
}

// Searches from start to the end without wrapping and includes start itself; a negative start
// means the beginning. Empty text finds nothing, even if an item is empty.
int32_t findExact(RF_LIST_BOX* l, int32_t start, const char* text)
{
    if (!text || !*text)
        return -1;
    for (int32_t i = start < 0 ? 0 : start; i < l->count; ++i)
        if (textCompare(l->items[i], text) == 0)
            return i;
    return -1;
}

// The range includes from but not end, and end is also capped by count.
int32_t findPrefix(RF_LIST_BOX* l, int32_t from, int32_t end, const char* text)
{
    for (int32_t i = from < 0 ? 0 : from; i < end && i < l->count; ++i)
        if (prefixMatches(text, l->items[i]))
            return i;
    return -1;
}

LRESULT onListCreate(HWND window, const CREATESTRUCTA* cs)
{
    auto* owner = static_cast<RF_INSTANCE*>(cs->lpCreateParams);
    if (!ownerAlive(owner))
        return -1;
    auto* l = static_cast<RF_LIST_BOX*>(qwstg_alc(owner->stg, sizeof(RF_LIST_BOX), owner->stg_pool));
    if (!l)
        return -1;
    // Zeroing gives the empty list its starting state: no items, no capacity, no timer and no
    // tracking.
    memset(l, 0, sizeof *l);
    l->owner = owner;
    l->stg = owner->stg;
    l->stg_pool = owner->stg_pool;
    l->hwnd = window;
    // Zero would name the first item, so the empty selection has to be set explicitly.
    l->selection = -1;
    const DWORD style = static_cast<DWORD>(cs->style);
    l->has_scrollbar = (style & WS_VSCROLL) ? 1 : 0;
    l->sorted = (style & 0x1) ? 1 : 0;
    l->stays_open = (style & 0x2) ? 1 : 0;
    l->right_to_left = (style & 0x4) ? 1 : 0;
    SetWindowLongA(window, 0, reinterpret_cast<LONG>(l));
    SetPropA(window, kOwnerProp, owner);
    // Gives a usable row height before any WM_SETFONT arrives; that message measures again with
    // the new font.
    measureItems(l);
    return 0;
}

void onListDestroy(HWND window, RF_LIST_BOX* l)
{
    if (l->track_timer)
        KillTimer(window, l->track_timer);
    RemovePropA(window, kPropName);
    RemovePropA(window, kOwnerProp);
    // The window gives up its pointer before the record is freed, so a later lookup yields null
    // instead of released memory.
    SetWindowLongA(window, 0, 0);
    clearItems(l);
    // The strings go first, then the array that names them, then the record that names the array.
    qwstg_fee(l->stg, l->items);
    qwstg_fee(l->stg, l);
}

void stopTracking(RF_LIST_BOX* l)
{
    if (l->track_timer) {
        KillTimer(l->hwnd, l->track_timer);
        l->track_timer = 0;
    }
    if (!l->tracking)
        return;
    // Cleared before the capture is released, so mouse moves no longer change the selection while
    // the list is closing.
    l->tracking = 0;
    ReleaseCapture();
    if (!l->stays_open)
        ShowWindow(l->hwnd, SW_HIDE);
    // Comes last because the receiver may destroy the grid and this record with it. It is sent at
    // the end of each tracked press, even when the same item was chosen again.
    if (ownerAlive(l->owner))
        report(l->owner, reportId(l->owner, l->hwnd), LBN_SELCHANGE, l->hwnd);
}

LRESULT listMessage(HWND window, RF_LIST_BOX* l, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        l->width = LOWORD(lparam);
        l->height = HIWORD(lparam);
        updateScrollBar(l);
        return 0;
    case WM_ACTIVATE:
    case WM_MOUSEACTIVATE: return kNoActivate;
    case WM_PAINT: paintList(l); return 0;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        RECT r;
        GetClientRect(window, &r);
        if (HBRUSH brush = ownerBrush(l, dc))
            FillRect(dc, &r, brush);
        else if (ownerAlive(l->owner))
            rfFillBackground(l->owner, dc, &r);
        // Nonzero tells Windows that the background has been erased.
        return 1;
    }
    case WM_SETFONT: {
        l->font = reinterpret_cast<HFONT>(wparam);
        if (lparam)
            InvalidateRect(window, nullptr, TRUE);
        // Only a changed row height alters how many rows fit, so the scroll state is recomputed
        // just then.
        const int16_t before = l->item_height;
        measureItems(l);
        if (l->item_height != before)
            updateScrollBar(l);
        return 0;
    }
    case WM_TIMER:
        // The second test rejects a timer message with id 0 when no timer is running.
        if (wparam == l->track_timer && l->track_timer && !l->busy) {
            POINT p;
            GetCursorPos(&p);
            // The cursor position comes in screen coordinates, while trackPoint expects them
            // relative to the list.
            ScreenToClient(window, &p);
            trackPoint(l, p.y);
        }
        return 0;
    case WM_VSCROLL: scrollList(l, LOWORD(wparam), static_cast<int16_t>(HIWORD(wparam))); return 0;
    case WM_MOUSEMOVE:
        if (l->tracking && !l->busy)
            trackPoint(l, static_cast<int16_t>(HIWORD(lparam)));
        // The cast keeps the sign: with the mouse captured, a point 5 pixels above the list
        // arrives as 0xFFFB and must become -5.
        return 0;
    case WM_LBUTTONDOWN:
        // The press selects at once; capture then keeps moves and the release coming here even
        // when the mouse leaves the window.
        trackPoint(l, static_cast<int16_t>(HIWORD(lparam)));
        l->tracking = 1;
        SetCapture(window);
        l->track_timer = static_cast<uint16_t>(SetTimer(window, kTrackTimer, kTrackMs, nullptr));
        return 0;
    case WM_LBUTTONUP: stopTracking(l); return 0;
    case WM_MOUSEWHEEL: return rfWheelZoom(nullptr, window, lparam, wparam, l->capacity & 0xFFFF, 1);
    case kAddString: return addItem(l, reinterpret_cast<const char*>(lparam));
    case kFindExact: return findExact(l, static_cast<int32_t>(wparam), reinterpret_cast<const char*>(lparam));
    case kGetCount: return l->count;
    case kGetSelection: return l->selection;
    // wparam is the buffer size including the terminator, and the answer is the item's full length
    // even when the copy was cut. "Berlin" with size 5 stores "Berl" and returns 6. Without a
    // selection it stores an empty string and returns -1.
    case kGetText: {
        auto* out = reinterpret_cast<char*>(lparam);
        const size_t size = wparam;
        if (l->selection < 0 || l->selection >= l->count) {
            if (out && size)
                out[0] = 0;
            return -1;
        }
        const char* item = l->items[l->selection];
        const size_t length = strlen(item);
        if (out && size) {
            const size_t n = length < size - 1 ? length : size - 1;
            memcpy(out, item, n);
            out[n] = 0;
        }
        return static_cast<LRESULT>(length);
    }
    case kResetContent:
        clearItems(l);
        // With no items left this also puts top_index back to 0.
        updateScrollBar(l);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case kSetSelection: {
        const auto index = static_cast<int32_t>(wparam);
        // Only the upper end is rejected; a negative index passes on to selectItem and clears the
        // selection.
        if (index >= l->count)
            return -1;
        selectItem(l, index);
        return 0;
    }
    case kEndFilling:
        // Sent once after the last kAddString. The sort moves the string pointers only; selection
        // is an index and is not carried along with its item.
        if (l->sorted && l->count >= 2) {
            sh_heapsort_direct(reinterpret_cast<void**>(l->items), l->count, rfLBSortCmp);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case kFindFirstChar: {
        const int want = qwstg_ansitoupper(static_cast<int>(wparam & 0xFF));
        /* after the selection, then wrapping to the items before it */
        const int32_t steps = l->selection < 0 ? l->count : l->count - 1;
        // With 5 items and item 3 selected the order is 4, 0, 1, 2, so the selected item is
        // skipped. With no selection, -1 + 1 starts at 0 and all items are tried. An empty list
        // makes no steps, which also avoids a remainder by zero.
        for (int32_t step = 1; step <= steps; ++step) {
            const int32_t i = (l->selection + step) % l->count;
            if (qwstg_ansitoupper(static_cast<unsigned char>(l->items[i][0])) == want)
                return i;
        }
        return -1;
    }
    // Returns the first item that begins with the text but selects it only when the whole text is
    // equal. For "Ber" and an item "Bern" the answer is that item's index, while the selection
    // becomes -1.
    case kFindPrefixSelect: {
        const auto* text = reinterpret_cast<const char*>(lparam);
        if (!text)
            return -1;
        const int32_t found = findPrefix(l, static_cast<int32_t>(wparam), l->count, text);
        const int32_t old = l->selection;
        l->selection = found >= 0 && textCompare(l->items[found], text) == 0 ? found : -1;
        invalidateItem(l, old);
        invalidateItem(l, l->selection);
        return found;
    }
    // Brings an item into view without selecting it; a negative index scrolls to the top and drops
    // the selection.
    case kScrollIntoView: {
        const auto index = static_cast<int32_t>(wparam);
        if (index >= l->count)
            return -1;
        if (index < 0) {
            SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
            invalidateItem(l, l->selection);
            l->selection = -1;
        } else if (!visibleItem(l, index)) {
            scrollTo(l, index);
        }
        return 0;
    }
    case kFindPrefixNext: {
        const auto* text = reinterpret_cast<const char*>(lparam);
        if (!text || !*text)
            return -1;
        int32_t found = findPrefix(l, l->selection + 1, l->count, text);
        // Only a single character wraps round, so repeating one key cycles through its items. The
        // wrapped range ends with the selected item itself, which is found again if it is the only
        // match.
        if (found < 0 && strlen(text) == 1)
            found = findPrefix(l, 0, l->selection + 1, text);
        return found;
    }
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

/* ---- The static. */

RF_STATIC_TEXT* staticOf(HWND window) { return reinterpret_cast<RF_STATIC_TEXT*>(GetWindowLongA(window, 0)); }

// As with the list, -1 makes the window creation fail. The record starts zeroed, so there is no
// text, font or attached list until messages supply them.
LRESULT onStaticCreate(HWND window, const CREATESTRUCTA* cs)
{
    auto* owner = static_cast<RF_INSTANCE*>(cs->lpCreateParams);
    if (!ownerAlive(owner))
        return -1;
    auto* s = static_cast<RF_STATIC_TEXT*>(qwstg_alc(owner->stg, sizeof(RF_STATIC_TEXT), owner->stg_pool));
    if (!s)
        return -1;
    memset(s, 0, sizeof *s);
    s->owner = owner;
    s->stg = owner->stg;
    s->stg_pool = owner->stg_pool;
    s->hwnd = window;
    s->last_key_time = 0x7FFFFFFFu;
    SetWindowLongA(window, 0, reinterpret_cast<LONG>(s));
    SetPropA(window, kOwnerProp, owner);
    // A window name can be a resource number in place of a pointer, and such a value must not be
    // read as a string.
    if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
        s->text = qwstg_strdup(s->stg, cs->lpszName, s->stg_pool);
    return 0;
}

bool listShown(const RF_STATIC_TEXT* s) { return s->list && IsWindowVisible(s->list); }

void paintStatic(RF_STATIC_TEXT* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s->hwnd, &ps);
    if (!dc)
        return;
    if (s->text && ownerAlive(s->owner)) {
        // The returned brush is not used; the call matters for the colours the grid sets in the
        // device context, whose background colour is read below.
        if (s->owner->hwnd)
            SendMessageA(s->owner->hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s->hwnd));
        HGDIOBJ old_font = s->font ? SelectObject(dc, s->font) : nullptr;
        const bool focused = GetFocus() == s->hwnd;
        // While the list is open the highlight belongs to its selected item, so the static shows
        // only the dotted focus frame.
        const bool highlighted = focused && !listShown(s);
        RECT r{0, -1, s->width + 1, s->height + 1};
        const COLORREF back = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc);
        HBRUSH brush = CreateSolidBrush(back);
        FillRect(dc, &r, brush);
        // The brush is created anew for each paint, so it has to be deleted here or every repaint
        // would use up a GDI object.
        DeleteObject(brush);
        if (highlighted)
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const int mode = SetBkMode(dc, TRANSPARENT);
        RECT text_rect{1, r.top, r.right, r.bottom};
        DrawTextA(dc, s->text, -1, &text_rect, kStaticFormat | (s->right_to_left ? kRightToLeftFormat : 0));
        SetBkMode(dc, mode);
        if (focused) {
            // The frame lies on the outermost pixels inside the window: a width of 80 puts the
            // right edge at 79.
            const int right = s->width - 1, bottom = s->height - 1;
            rfDrawDottedLine(s->owner, dc, 0, 0, right, 0);
            rfDrawDottedLine(s->owner, dc, right, 0, right, bottom);
            rfDrawDottedLine(s->owner, dc, 0, bottom, right, bottom);
            rfDrawDottedLine(s->owner, dc, 0, 0, 0, bottom);
        }
        if (old_font)
            SelectObject(dc, old_font);
    }
    EndPaint(s->hwnd, &ps);
}

/* One search of the typed text: in the drop-down child grid, or the next matching list item
 * (selected and reported). */
bool searchTyped(RF_STATIC_TEXT* s)
{
    // The child grid's search reports success through a nonzero result, while the list answers
    // with an index and a negative value for no match.
    if (s->list_is_grid)
        return rfDropDownTypeAhead(s->owner, s->list, s->typed) != 0;
    const LRESULT found = SendMessageA(s->list, kFindPrefixNext, 0, reinterpret_cast<LPARAM>(s->typed));
    if (found < 0)
        return false;
    SendMessageA(s->list, kSetSelection, static_cast<WPARAM>(found), 0);
    return true;
}

LRESULT typeAhead(RF_STATIC_TEXT* s, WPARAM character)
{
    const auto now = static_cast<uint32_t>(GetMessageTime());
    // With the last key at 5000, one at 5999 extends the text and one at 6000 starts afresh. The
    // sum is formed in 64 bits so that it cannot overflow for a late message time.
    if (static_cast<uint64_t>(now) >= static_cast<uint64_t>(s->last_key_time) + kTypeAheadPause)
        s->typed_count = 0;
    s->last_key_time = now;
    if (!character || !s->list || !ownerAlive(s->owner))
        return 0;
    // After 18 characters the next one begins a new text, which keeps the write and its terminator
    // inside the buffer.
    if (s->typed_count >= kTypedMax)
        s->typed_count = 0;
    s->typed[s->typed_count++] = static_cast<char>(character);
    s->typed[s->typed_count] = 0;
    // The search sends messages that may destroy this window and its record, so the handles needed
    // to check for that are copied out first.
    HWND self = s->hwnd;
    RF_INSTANCE* owner = s->owner;
    bool found = searchTyped(s);
    // Tests the saved copies before anything in the record is read again.
    if (!IsWindow(self) || !rfIsInstance(owner))
        return 0;
    // When the extended text finds nothing, the latest character is tried alone: "be" followed by
    // "m" without a match for "bem" searches for "m".
    if (!found) {
        s->typed[0] = static_cast<char>(character);
        s->typed[1] = 0;
        s->typed_count = 1;
        found = searchTyped(s);
        if (!IsWindow(self) || !rfIsInstance(owner))
            return 0;
    }
    if (!found) {
        // For a list the failed character is forgotten; for a child grid it stays as the start of
        // the next text.
        if (!s->list_is_grid) {
            s->typed_count = 0;
            s->typed[0] = 0;
        }
        return 0;
    }
    // A child grid is reported under the static's own control id with the type-ahead code, a
    // string list under its list id as an ordinary selection change.
    if (s->list_is_grid)
        report(owner, GetDlgCtrlID(self), kReportTypeAhead, s->list);
    else
        report(owner, reportId(owner, s->list), LBN_SELCHANGE, s->list);
    return 0;
}

LRESULT staticMessage(HWND window, RF_STATIC_TEXT* s, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        s->width = LOWORD(lparam);
        s->height = HIWORD(lparam);
        return 0;
    // Repaints at once and without erasing, because focus and list visibility decide the look and
    // paintStatic fills the whole area itself when there is text.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case kListShown:
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return 0;
    case WM_SETTEXT: {
        // Copied before the old text is freed, so the caller may pass a pointer into the present
        // text. A null pointer sets an empty string.
        char* copy = qwstg_strdup(s->stg, lparam ? reinterpret_cast<const char*>(lparam) : "", s->stg_pool);
        if (s->text)
            qwstg_fee(s->stg, s->text);
        s->text = copy;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    // wparam counts the terminator, and the answer is the number of characters actually copied:
    // "Berlin" with size 4 stores "Ber" and returns 3.
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char*>(lparam);
        if (!out || !wparam)
            return 0;
        const size_t length = s->text ? strlen(s->text) : 0;
        const size_t n = length < wparam - 1 ? length : wparam - 1;
        if (n)
            memcpy(out, s->text, n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return s->text ? static_cast<LRESULT>(strlen(s->text)) : 0;
    case WM_PAINT: paintStatic(s); return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(window, &r);
        return ownerAlive(s->owner) ? rfFillBackground(s->owner, reinterpret_cast<HDC>(wparam), &r) : 1;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wparam);
        if (lparam)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    // Claims arrows, Tab and all other keys, so dialog navigation does not take them before this
    // window sees them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_CHAR: return typeAhead(s, wparam);
    case WM_LBUTTONDOWN: {
        if (!s->list || !ownerAlive(s->owner))
            return 0;
        // A click toggles the list: its visibility before the click decides both the flag and the
        // request. The flag is updated before rfShowDropDown is called.
        const bool hidden = !IsWindowVisible(s->list);
        if (hidden)
            s->owner->view_flags |= RF_VIEW_DROPDOWN_TOGGLED;
        else
            s->owner->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
        rfShowDropDown(s->owner, hidden ? kShowDropDown : kHideDropDown);
        return 0;
    }
    case kAttachList:
        s->list = reinterpret_cast<HWND>(wparam);
        s->list_is_grid = static_cast<int32_t>(lparam);
        return 0;
    // Only stores the setting; it shows at the next repaint.
    case kSetReading: s->right_to_left = static_cast<int32_t>(lparam); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

// The sort passes the array's elements themselves, so a and b are the strings and not pointers to
// slots.
QW_EXTERN_C int QWAPI rfLBSortCmp(void* a, void* b)
{
    return textCompare(static_cast<const char*>(a), static_cast<const char*>(b));
}

QW_EXTERN_C LRESULT QWAPI rfWinProcListbox(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // No C++ exception may travel out through the Windows code that called this procedure, so
    // whatever withFrame does not handle ends here with 0.
    try {
        if (message == WM_CREATE) {
            // Creation is handled before the lookup below, since the owner property and the record
            // do not exist until it succeeds. Messages that precede WM_CREATE find neither and
            // take default processing.
            if (onListCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lparam)) < 0)
                return -1;
            return DefWindowProcA(window, message, wparam, lparam);
        }
        /* a list that outlived its grid only takes default processing: its record went with the
         * grid's storage */
        auto* owner = static_cast<RF_INSTANCE*>(GetPropA(window, kOwnerProp));
        RF_LIST_BOX* l = ownerAlive(owner) ? listOf(window) : nullptr;
        if (message == WM_DESTROY) {
            if (l)
                onListDestroy(window, l);
            // Repeated outside the record's clean-up so that the properties are removed even when
            // the owner is gone and there is no record to free.
            RemovePropA(window, kPropName);
            RemovePropA(window, kOwnerProp);
            SetWindowLongA(window, 0, 0);
            return 0;
        }
        if (!l)
            return DefWindowProcA(window, message, wparam, lparam);
        // The frame is armed on the record's owner, which the lookup above has just found alive.
        return withFrame(l->owner, [&] { return listMessage(window, l, message, wparam, lparam); });
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C LRESULT QWAPI rfWinProcStatic(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_CREATE) {
            if (onStaticCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lparam)) < 0)
                return -1;
            return DefWindowProcA(window, message, wparam, lparam);
        }
        // The property is tested before window word 0 is read, because the word may still hold a
        // pointer into the storage of a destroyed grid.
        auto* owner = static_cast<RF_INSTANCE*>(GetPropA(window, kOwnerProp));
        RF_STATIC_TEXT* s = ownerAlive(owner) ? staticOf(window) : nullptr;
        if (message == WM_DESTROY) {
            RemovePropA(window, kOwnerProp);
            HWND parent = GetParent(window);
            RF_INSTANCE* grid = parent ? rfInstanceFromWindow(parent) : nullptr;
            if (!grid)
                return kNoGrid;
            if (s && grid == owner) {
                if (s->text)
                    qwstg_fee(s->stg, s->text);
                qwstg_fee(s->stg, s);
            }
            SetWindowLongA(window, 0, 0);
            return 0;
        }
        if (!s)
            return DefWindowProcA(window, message, wparam, lparam);
        // Destruction is dealt with above, outside any frame; all other messages for a live record
        // run under one.
        return withFrame(s->owner, [&] { return staticMessage(window, s, message, wparam, lparam); });
    } catch (...) {
        return 0;
    }
}
