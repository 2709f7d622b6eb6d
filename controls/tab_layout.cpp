// The tab control's geometry: measuring the tabs, filling the rows (greedily, then evenly and
// justified) or one scrolled row with its arrows, placing the tabs in strip coordinates with the
// selected row next to the display area, mapping them to the client area, the margins, which
// strips a change invalidates, the tooltip tools and hit testing.
// Relies on: the control records of tabctrl.h, the image list, the font creation.
#include <windows.h>

#include <algorithm>

#include "controls/tabctrl.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

// Border on the sides of the display area without tabs. layout() also takes it off the strip's
// length, 2 pixels before the first tab and 2 after the last, so a client 200 pixels long leaves
// 196 for tabs.
constexpr int kMargin = 4;
constexpr int kStripStart = 2;  // strip coordinates of the first tab along and across
constexpr UINT kTtmAddTool = 0x404;
constexpr UINT kTtmDelTool = 0x405;
constexpr UINT kTooltipInfoSize = 40;  // the first form of TOOLINFO

bool has_text(const TabControl& c, const TabItem& t) { return !(c.flags & QWTCS_NOTEXT) && t.text && *t.text; }

// Calls f(line, length) for each line of a text split at runs of CR and LF.
template <class F>
void each_line(const char* text, F&& f)
{
    const char* p = text;
    while (*p) {
        // A run of breaks counts as one: "A\r\n\r\nB" gives two lines and a trailing break adds
        // none. Only a text that begins with a break yields a line of length 0. draw_lines()
        // splits the same way, and the two must agree or the text no longer fits its measured
        // block.
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n')
            ++end;
        f(p, static_cast<int>(end - p));
        p = end;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

// The image's size as (width, height): the tab bitmap's, else the image list's for an index.
bool image_size(const TabControl& c, const TabItem& t, SIZE* size)
{
    if (c.flags & QWTCS_NOIMAGES)
        return false;
    // A tab bitmap takes precedence. If its size cannot be read the tab counts as having no image,
    // without falling back to the image list.
    if (t.bitmap) {
        BITMAP info{};
        if (!GetObjectA(t.bitmap, sizeof info, &info))
            return false;
        *size = {info.bmWidth, info.bmHeight};
        return true;
    }
    int cx = 0, cy = 0;
    if (t.image < 0 || !c.image_list || !QWImageList_GetIconSize(c.image_list, &cx, &cy))
        return false;
    *size = {cx, cy};
    return true;
}

// Sizes the tab with the font selected in dc. The text and image sizes run along and across the
// reading direction, and content_rects() uses them that way; only the tab's own length and depth
// are turned into strip terms at the end.
void measure(const TabControl& c, HDC dc, TabItem& t)
{
    t.text_length = t.text_depth = t.image_length = t.image_depth = 0;
    const bool text = has_text(c, t);
    if (text)
        each_line(t.text, [&](const char* line, int n) {
            SIZE extent{};
            // An empty line is measured as a space, so that it keeps a line's height while adding
            // nothing to the width.
            GetTextExtentPoint32A(dc, n ? line : " ", n ? n : 1, &extent);
            t.text_length = std::max<int>(t.text_length, n ? extent.cx : 0);
            t.text_depth += extent.cy;
        });
    SIZE size{};
    const bool image = image_size(c, t, &size);
    if (image) {
        // The image is not rotated with the text, so along vertical content it is the height that
        // counts as its length.
        const bool vertical = vertical_content(c);
        t.image_length = vertical ? size.cy : size.cx;
        t.image_depth = vertical ? size.cx : size.cy;
    }
    int length = text && image ? t.text_length + 2 + t.image_length : text ? t.text_length : t.image_length;
    int depth = text && image ? std::max(t.text_depth, t.image_depth) : text ? t.text_depth : t.image_depth;
    length += 2 * c.padding_along;
    depth += 2 * c.padding_across;
    // Perpendicular content reads across the strip. A text of 40 by 13 with paddings 6 and 3 makes
    // 52 by 19, which becomes a tab 19 long and 52 deep.
    if (c.flags & QWTCS_PERPENDICULAR)
        std::swap(length, depth);
    t.tab_length = length;
    t.tab_depth = depth;
}

// Strip coordinates to client coordinates for the position.
RECT to_client(const TabControl& c, const RECT& s)
{
    const RECT& cl = c.client;
    // Position 4 shares the mapping of position 0 because place() already measures its far side
    // from the same origin. Positions 2 and 3 mirror across the strip: in a client 200 wide,
    // position 2 turns the strip rectangle (2, 2, 62, 22) into (178, 2, 198, 62).
    switch (c.position) {
    case 0:
    case 4: return {cl.left + s.top, cl.top + s.left, cl.left + s.bottom, cl.top + s.right};
    case 2: return {cl.right - s.bottom, cl.top + s.left, cl.right - s.top, cl.top + s.right};
    case 3: return {cl.left + s.left, cl.bottom - s.bottom, cl.left + s.right, cl.bottom - s.top};
    default: return s;
    }
}

// Asks the parent for the size of owner-drawn tabs. An answer of zero leaves the earlier fixed
// size as it was.
void owner_measure(TabControl& c)
{
    MEASUREITEMSTRUCT m{};
    m.CtlType = kOwnerDrawTab;
    m.CtlID = static_cast<UINT>(control_id(c));
    if (SendMessageA(GetParent(c.window), WM_MEASUREITEM, static_cast<WPARAM>(control_id(c)),
                     reinterpret_cast<LPARAM>(&m))) {
        c.fixed_width = static_cast<int>(m.itemWidth);
        c.fixed_height = static_cast<int>(m.itemHeight);
        c.fixed_size_set = TRUE;
    }
}

// The first pass only finds how many rows are needed; unless the rows may stay ragged, the second
// deals the tabs out again in equal numbers.
void fill_rows(TabControl& c, int available)
{
    int row = 0, running = 0, visible = 0;
    for (int i = 0; i < c.count; ++i) {
        TabItem& t = *c.items[i];
        if (!t.visible)
            continue;
        ++visible;
        // Also a tab longer than the whole strip opens a row, leaving the first one empty.
        if (running + t.tab_length > available) {
            ++row;
            running = 0;
        }
        t.row = row;
        running += t.tab_length;
    }
    c.rows = row + 1;
    if (c.flags & TCS_RAGGEDRIGHT)
        return;
    // Rounded up, so no tab gets a row beyond the last: 7 tabs in 3 rows give 3 per row, hence 3,
    // 3 and 1. With 4 tabs in 3 rows the last row stays empty. No visible tab means a quotient of
    // 0, but then nothing is divided by it.
    const int per_row = (visible + c.rows - 1) / c.rows;
    int k = 0;
    for (int i = 0; i < c.count; ++i)
        if (c.items[i]->visible)
            c.items[i]->row = k++ / per_row;
}

// Stretches the tabs so that a row fills the available length. layout() skips this while the
// arrows show, since a scrolled row keeps its measured lengths.
void adjust_lengths(TabControl& c, int available)
{
    const bool fixed = (c.flags & TCS_FIXEDWIDTH) != 0, ragged = (c.flags & TCS_RAGGEDRIGHT) != 0;
    if (ragged)
        return;
    // Fixed-width tabs stay equal in all rows: the visible tabs of the first row are counted and
    // their share of the length goes to every tab.
    if (fixed) {
        int first_row = 0, row = -1;
        for (int i = 0; i < c.count; ++i) {
            const TabItem& t = *c.items[i];
            if (!t.visible)
                continue;
            if (row >= 0 && t.row != row)
                break;
            row = t.row;
            ++first_row;
        }
        if (first_row)
            for (int i = 0; i < c.count; ++i)
                c.items[i]->tab_length = available / first_row;
        return;
    }
    for (int row = 0; row < c.rows; ++row) {
        int n = 0, total = 0, last = -1;
        for (int i = 0; i < c.count; ++i)
            if (c.items[i]->visible && c.items[i]->row == row) {
                ++n;
                total += c.items[i]->tab_length;
                last = i;
            }
        if (!n)
            continue;
        // The last tab of the row takes the rounding remainder. Lengths 30, 30 and 33 in 100 leave
        // 7, so the tabs gain 2, 2 and 3 and the row ends exactly at 100.
        const int each = (available - total) / n;
        for (int i = 0; i < c.count; ++i)
            if (c.items[i]->visible && c.items[i]->row == row)
                c.items[i]->tab_length += i == last ? available - total - (n - 1) * each : each;
    }
}

// The strip rectangles of the visible tabs from the first visible one; false when a selected tab
// must scroll into view first.
bool place(TabControl& c, Reason reason, int depth, int cross, int back_start, RECT* strips)
{
    const int s = c.selected_row, rows = c.rows;
    int x = kStripStart, previous_row = -1;
    for (int i = c.first_visible; i < c.count; ++i) {
        TabItem& t = *c.items[i];
        if (!t.visible)
            continue;
        const int r = t.row;
        int y;
        // The rows rotate so that the selected one gets the greatest y, next to the display area.
        // With 3 rows of depth 20 and row 1 selected, rows 0, 1 and 2 start at 42 - 40 = 2, 42 and
        // 22. With tabs on two sides, near_side() decides per tab, so the selected row itself can
        // be split between both strips.
        if (c.position <= 3)
            y = (r < s ? s - r - 1 : s - r + rows - 1) * depth + kStripStart;
        else if (near_side(c, i))
            y = (r - s + rows - 1) * depth + kStripStart;
        else
            y = cross - (s - r + rows) * depth - kStripStart;
        if (r != previous_row) {
            x = kStripStart;
            previous_row = r;
        }
        strips[i] = {x, y, x + t.tab_length, y + depth};
        x += t.tab_length;
    }
    // A selected tab that reaches under the arrows drops one tab from the front, and layout()
    // calls again. Each retry raises first_visible, which ends the loop at the latest when the
    // last tab comes first.
    if (reason == Reason::selection && c.arrows_shown && c.selection >= c.first_visible &&
        c.items[c.selection]->visible && strips[c.selection].right > back_start && c.first_visible < c.count - 1) {
        ++c.first_visible;
        return false;
    }
    return true;
}

// The tooltip tool of tab i: the control's window and the tab's index.
TOOLINFOA tool_of(const TabControl& c, int i)
{
    TOOLINFOA tool{};
    tool.cbSize = kTooltipInfoSize;
    tool.hwnd = c.window;
    tool.uId = static_cast<UINT_PTR>(i);
    return tool;
}

// The tools are keyed by tab index and ask for their text when shown, so they need the final
// rectangles; layout() therefore adds them last.
void add_tools(const TabControl& c)
{
    if (!c.tooltip || !(c.flags & (TCS_TOOLTIPS | QWTCS_TOOLTIPS)))
        return;
    for (int i = 0; i < c.count; ++i) {
        TOOLINFOA tool = tool_of(c, i);
        tool.rect = c.items[i]->rect;
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(c.tooltip, kTtmAddTool, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace

// Tells for positions 4 and 5 which strip a tab belongs to. With tab 2 selected, tabs 0 to 2 are
// near and the rest far; QWTCS_SELECTEDFAR moves tab 2 itself to the far strip.
bool near_side(const TabControl& c, int index)
{
    return (c.flags & QWTCS_SELECTEDFAR) ? index < c.selection : index <= c.selection;
}

// Goes by the current count, so it has to run before the number of tabs changes, or tools with
// higher indexes stay behind.
void remove_tools(const TabControl& c)
{
    if (!c.tooltip)
        return;
    for (int i = 0; i < c.count; ++i) {
        TOOLINFOA tool = tool_of(c, i);
        SendMessageA(c.tooltip, kTtmDelTool, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void invalidate_strips(const TabControl& c, Reason reason)
{
    const RECT& cl = c.client;
    // A focus change repaints the selected tab alone, widened by 2 pixels because its raised lines
    // lie outside its rectangle.
    if (reason == Reason::focus) {
        if (c.selection >= 0 && c.selection < c.count) {
            RECT r = c.items[c.selection]->rect;
            InflateRect(&r, 2, 2);
            InvalidateRect(c.window, &r, FALSE);
        }
        return;
    }
    const bool all = reason == Reason::general;
    const int p = c.position;
    auto strip = [&](bool on, RECT r) {
        if (on)
            InvalidateRect(c.window, &r, FALSE);
    };
    strip(all || p == 0 || p == 4, {0, 0, c.margins.left, cl.bottom});
    strip(all || p == 1 || p == 5, {0, 0, cl.right, c.margins.top});
    strip(all || p == 2 || p == 4, {cl.right - c.margins.right, 0, cl.right, cl.bottom});
    strip(all || p == 3 || p == 5, {0, cl.bottom - c.margins.bottom, cl.right, cl.bottom});
}

void layout(TabControl& c, Reason reason)
{
    // With redraw off nothing is recomputed: rectangles, margins and tools stay those of the last
    // layout.
    if (!c.redraw)
        return;
    if (c.flags & TCS_OWNERDRAWFIXED)
        owner_measure(c);
    remove_tools(c);
    // Invalidated here with the old margins and again at the end with the new ones, so a strip
    // that shrinks or moves is repainted in both places.
    invalidate_strips(c, reason);
    if (!c.count) {
        c.rows = 0;
        c.arrows_shown = FALSE;
        c.margins = {kMargin, kMargin, kMargin, kMargin};
        return;
    }
    HDC dc = GetDC(c.window);
    HFONT font = shCreateFontIndirect(&c.selected_font);
    // Every tab is measured in the selected tab's font, so a change of selection does not change
    // the measured sizes.
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    c.arrows_shown = FALSE;
    c.rows = 1;
    const bool vertical = vertical_strip(c.position);
    const int width = c.client.right - c.client.left, height = c.client.bottom - c.client.top;
    const int available = (vertical ? height : width) - kMargin;
    const int cross = vertical ? width : height;

    int depth = 0, longest = 0, total = 0;
    for (int i = 0; i < c.count; ++i) {
        TabItem& t = *c.items[i];
        measure(c, dc, t);
        t.row = 0;
        if (t.visible) {
            depth = std::max(depth, t.tab_depth);
            longest = std::max(longest, t.tab_length);
        }
    }
    // The common depth and the fixed width need the maxima over the visible tabs, hence a second
    // loop; the total must follow it because it decides whether the arrows are needed.
    for (int i = 0; i < c.count; ++i) {
        c.items[i]->tab_depth = depth;
        if (c.flags & TCS_FIXEDWIDTH)
            c.items[i]->tab_length = longest;
        if (c.items[i]->visible)
            total += c.items[i]->tab_length;
    }
    if (c.flags & TCS_MULTILINE)
        fill_rows(c, available);
    else if (total > available) {
        c.arrows_shown = TRUE;
        ensure_arrow_theme(c);
    }
    if (!c.arrows_shown) {
        c.first_visible = 0;
        adjust_lengths(c, available);
    }
    // Scrolls back to a selected tab before the first visible one; scrolling forward is left to
    // place().
    if (reason == Reason::selection && c.arrows_shown && c.selection >= 0 && c.selection < c.first_visible)
        c.first_visible = c.selection;
    c.selected_row = c.selection >= 0 && c.selection < c.count ? c.items[c.selection]->row : 0;

    int back_start = available + kMargin;
    if (c.arrows_shown) {
        BITMAP info{};
        GetObjectA(c.arrows[0], sizeof info, &info);
        const int d = vertical ? info.bmHeight : info.bmWidth, e = vertical ? info.bmWidth : info.bmHeight;
        const int end = available + kMargin;
        // Both arrows sit at the end of the strip. With an end of 200 and arrows 16 long, back
        // covers 168 to 184 and forward 184 to 200, so a selected tab must end by 168.
        back_start = end - 2 * d;
        c.forward_arrow = to_client(c, {end - d, 0, end, e});
        c.back_arrow = to_client(c, {end - 2 * d, 0, end - d, e});
    } else {
        c.forward_arrow = c.back_arrow = RECT{};
    }

    RECT* strips = static_cast<RECT*>(QwHeap_calloc(static_cast<size_t>(c.count), sizeof(RECT)));
    if (strips) {
        while (!place(c, reason, depth, cross, back_start, strips)) {
        }
        for (int i = c.first_visible; i < c.count; ++i)
            if (c.items[i]->visible)
                c.items[i]->rect = to_client(c, strips[i]);
        QwHeap_free(strips);
    }

    // Two rows of depth 20 give 44. Positions 4 and 5 reserve all rows on both sides, so the
    // display area keeps its size whichever row is selected.
    const int strip_depth = c.rows * depth + kMargin;
    c.margins = {kMargin, kMargin, kMargin, kMargin};
    switch (c.position) {
    case 0: c.margins.left = strip_depth; break;
    case 2: c.margins.right = strip_depth; break;
    case 3: c.margins.bottom = strip_depth; break;
    case 4: c.margins.left = c.margins.right = strip_depth; break;
    case 5: c.margins.top = c.margins.bottom = strip_depth; break;
    default: c.margins.top = strip_depth; break;
    }
    invalidate_strips(c, reason);
    SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    ReleaseDC(c.window, dc);
    add_tools(c);
}

void content_rects(const TabControl& c, int index, RECT* image, RECT* text)
{
    const TabItem& t = *c.items[index];
    *image = *text = RECT{};
    const bool has_image = t.image_length > 0, has_words = has_text(c, t);
    if (!has_image && !has_words)
        return;
    const RECT& r = t.rect;
    // draw_tabs() picks the downward font for the same far tabs of position 4; the two choices
    // have to match.
    const bool vertical = vertical_content(c);
    // Vertical content reads downward on the right shape, upward on the others.
    const bool downward = vertical && (c.position == 2 || (c.position == 4 && !near_side(c, index)));
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    const int e = has_image && has_words ? t.image_length + 2 + t.text_length : has_image ? t.image_length : t.text_length;
    int start;
    if (c.flags & TCS_FORCELABELLEFT)
        start = c.padding_along;
    else if (c.flags & QWTCS_ALIGNEND)
        start = along - c.padding_along - e;
    else
        start = (along - e) / 2;
    // In a tab 80 long, an image of 16 and a text of 30 take 48 with the gap, so centring starts
    // at 16: image at 16, text at 34. With the image after, the text is at 16 and the image at 48.
    int image_at = start, text_at = start + e - t.text_length;
    if (c.flags & QWTCS_IMAGEAFTER) {
        text_at = start;
        image_at = start + e - t.image_length;
    }
    auto place_block = [&](int offset, int length, int depth) -> RECT {
        const int side = (across - depth) / 2;
        if (!vertical)
            return {r.left + offset, r.top + side, r.left + offset + length, r.top + side + depth};
        if (downward)
            return {r.left + side, r.top + offset, r.left + side + depth, r.top + offset + length};
        // Upward content counts its offset from the bottom edge, where reading starts.
        return {r.left + side, r.bottom - offset - length, r.left + side + depth, r.bottom - offset};
    };
    if (has_image)
        *image = place_block(image_at, t.image_length, t.image_depth);
    if (has_words)
        *text = place_block(text_at, t.text_length, t.text_depth);
}

int hit_test(const TabControl& c, POINT point, UINT* flags)
{
    int hit = -1;
    // Tabs scrolled out or hidden are excluded first, because layout() does not update their
    // rectangles.
    auto contains = [&](int i) {
        return i >= c.first_visible && i < c.count && c.items[i]->visible && PtInRect(&c.items[i]->rect, point);
    };
    if (contains(c.selection))
        hit = c.selection;
    for (int i = c.first_visible; hit < 0 && i < c.count; ++i)
        if (contains(i))
            hit = i;
    UINT f = TCHT_NOWHERE;
    if (hit >= 0) {
        RECT image, text;
        content_rects(c, hit, &image, &text);
        f = PtInRect(&image, point) ? TCHT_ONITEMICON : PtInRect(&text, point) ? TCHT_ONITEMLABEL : TCHT_ONITEM;
    }
    // The arrows lie over the strip, so their bit is added to whatever the tab test found, and the
    // index of a tab beneath is still returned.
    if (c.arrows_shown) {
        if (PtInRect(&c.forward_arrow, point))
            f |= kForwardArrowHit;
        else if (PtInRect(&c.back_arrow, point))
            f |= kBackArrowHit;
    }
    if (flags)
        *flags = f;
    return hit;
}

}  // namespace qw::controls
