// The tree view class "QWTreeView32_90": a global copy of the common-controls tree view, or the
// platform's own procedure QWTreeProc, which answers the ANSI tree-view messages with the 40-byte
// item description of the interface's first form and sends the tree-view notifications in their
// ANSI forms. Items are 80-byte heap records whose description comes first; a handle is valid when
// it can be read for 80 bytes and its self field points to itself. The four QWTreeView_* exports
// work on any tree-view window through its messages.
// Relies on: the class registry, the image list, the list controls' texts, shCreateFontIndirect,
// QWXPSetSel, the foundation's heap and wheel setting.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/later_classes.h"
#include "controls/list_text.h"
#include "controls/theme/theme.h"
#include "foundation/foundation.h"

namespace {

using qw::controls::kListTextBuffer;

constexpr const char* kSystemTreeClass = "SysTreeView32";
// Glyphs 0 to 3 have a box with a plus, 4 to 7 a box with a minus, 8 to 11 no box, and 12 is the
// bare vertical line. Within each group of four, bit 1 adds the line upwards and bit 2 the line
// downwards.
constexpr int kIndent = 19, kGlyphWidth = 19, kGlyphCount = 13, kBareLine = 12;
// Pixels the pointer may stray on either axis with the button down; the fifth starts a drag.
constexpr int kDragDistance = 4;
constexpr int kHorizontalLine = 20;
constexpr UINT_PTR kSearchTimer = 1000, kEditTimer = 1001;
constexpr UINT kSearchTime = 2000, kEditDelay = 500;
constexpr int kEditId = 1002;
constexpr int kSearchGrowth = 32;
// Becomes transparent in the glyph list, so nothing visible in a glyph may use this colour.
constexpr COLORREF kMask = RGB(255, 0, 255);
char* const kCallbackText = LPSTR_TEXTCALLBACKA;
HTREEITEM const kRoot = TVI_ROOT;

// The first form of the item description.
struct ItemDescription {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
// Descriptions are copied to and from TVITEMA with memcpy, which relies on both having the same
// layout.
static_assert(sizeof(ItemDescription) == 40);

// A node of the tree and, by its address, the handle given to callers. Siblings form a doubly
// linked list whose ends are kept in the parent, or in the Tree for roots. level is 0 for roots
// and one more than the parent's otherwise.
struct Item {
    ItemDescription d;  // d.hItem is the item itself
    Item* parent;
    Item* first_child;
    Item* last_child;
    Item* prev;
    Item* next;
    int level;
    // The label in unscrolled coordinates, set by layout. Items under a collapsed parent are
    // passed over and keep old values.
    RECT rect;
};
static_assert(sizeof(Item) == 80);

// One per window, held in the window's extra bytes. Changes to items or metrics set layout_dirty,
// and ensure_layout recomputes the rectangles, scroll bars and first_visible when they are next
// needed.
struct Tree {
    HWND window;
    DWORD style;
    COLORREF background;
    BOOL redraw, layout_dirty;
    // TRUE when the present click brought the focus or changed the selection; such a click must
    // not open the label editor.
    BOOL click_focus;
    HFONT font, bold_font;
    HWND edit;
    // Nonzero while the delay between a click on the selected label and the start of editing is
    // running.
    UINT_PTR edit_timer;
    BOOL drag_pending;
    POINT press;
    int drag_button;
    int indent, glyph_width;
    // Both this list and state_list belong to the caller. The tree draws from them but destroys
    // only glyphs, which it builds itself.
    QWImageList normal_list;
    int image_width, image_offset;
    QWImageList state_list;
    int state_width, state_offset;
    QWImageList glyphs;
    UINT_PTR search_timer;
    char* search;
    int search_size;
    int item_height;
    Item* first_root;
    Item* last_root;
    Item* selected;
    // The item drawn as drop target. While drag_pending is set it is also the item the button went
    // down on.
    Item* drop;
    // Derived from scroll_y at the end of update_scroll_bars; insert and delete keep it usable in
    // between.
    Item* first_visible;
    BOOL has_focus;
    // In pixels, unlike scroll_y.
    int scroll_x;
    int scroll_y;  // in displayed items
    // Wheel movement not yet turned into scrolling, one sum for each direction.
    int wheel_y, wheel_x;
    int count;
};

// Process-wide: the two alternating callback-text buffers and the saved edit procedure.
char g_callback_text[2][kListTextBuffer];
// With two buffers in turn, two callback texts can be held at once, as the comparison in
// sort_children needs. A third call of item_text overwrites the first.
int g_callback_toggle = 0;
// Shared by all trees, since every label editor is an EDIT control; begin_edit stores it each time
// it hooks one.
WNDPROC g_edit_proc = nullptr;

Tree* record_of(HWND w) { return reinterpret_cast<Tree*>(GetWindowLongPtrA(w, 0)); }

// Turns a handle from a message into an item, or null for null, TVI_ROOT, unreadable memory or a
// record whose self field differs. delete_one clears that field before freeing, so an old handle
// fails here as long as its memory is not in use again.
Item* valid(HTREEITEM handle)
{
    auto* it = reinterpret_cast<Item*>(handle);
    if (!it || handle == kRoot || IsBadReadPtr(it, sizeof(Item)) || it->d.hItem != handle)
        return nullptr;
    return it;
}

HTREEITEM handle_of(const Item* it) { return it ? it->d.hItem : nullptr; }

// ---- notifications ----------------------------------------------------------------------------

LRESULT notify(Tree* t, NMHDR* hdr, UINT code)
{
    // The header is filled in here for every notification. All of them go to the parent as it is
    // now, with the control's own id in WPARAM.
    hdr->hwndFrom = t->window;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->window));
    hdr->code = code;
    return SendMessageA(GetParent(t->window), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT notify_plain(Tree* t, UINT code)
{
    NMHDR hdr{};
    return notify(t, &hdr, code);
}

// For null the target is left untouched, so callers that pass a zeroed structure send an empty
// item.
void describe(const Item* it, TVITEMA* out)
{
    if (it)
        std::memcpy(out, &it->d, sizeof(ItemDescription));
}

// Returns the parent's answer. For the codes sent before a change, callers take nonzero as a
// refusal.
LRESULT notify_tree(Tree* t, UINT code, UINT action, const Item* old_item, const Item* new_item, POINT at = {})
{
    NMTREEVIEWA nm{};
    nm.action = action;
    describe(old_item, &nm.itemOld);
    describe(new_item, &nm.itemNew);
    nm.ptDrag = at;
    return notify(t, &nm.hdr, code);
}

// The result is borrowed: the item's own string, one of the two shared buffers, or memory of the
// parent. Use it before further calls of item_text or changes to the item, and do not free it.
const char* item_text(Tree* t, Item* it)
{
    if (it->d.pszText != kCallbackText)
        return it->d.pszText ? it->d.pszText : "";
    NMTVDISPINFOA di{};
    std::memcpy(&di.item, &it->d, sizeof(ItemDescription));
    di.item.mask = TVIF_TEXT;
    char* buffer = g_callback_text[g_callback_toggle];
    g_callback_toggle ^= 1;
    buffer[0] = '\0';
    di.item.pszText = buffer;
    di.item.cchTextMax = kListTextBuffer;
    notify(t, &di.hdr, TVN_GETDISPINFOA);
    // The parent may have pointed pszText at a string of its own, so the field is returned and not
    // the buffer. Null or the callback marker counts as empty.
    return di.item.pszText && di.item.pszText != kCallbackText ? di.item.pszText : "";
}

// Returns the stored number unless it is the callback value, in which case the parent is asked.
// The answer is not stored, so the question is repeated on each use. The description starts as a
// copy, so without an answer the callback value itself comes back.
int item_value(Tree* t, Item* it, UINT mask, int stored)
{
    if (stored != I_IMAGECALLBACK)
        return stored;
    NMTVDISPINFOA di{};
    std::memcpy(&di.item, &it->d, sizeof(ItemDescription));
    di.item.mask = mask;
    notify(t, &di.hdr, TVN_GETDISPINFOA);
    return mask == TVIF_IMAGE           ? di.item.iImage
           : mask == TVIF_SELECTEDIMAGE ? di.item.iSelectedImage
                                        : di.item.cChildren;
}

// The control tells its parent of a change it made to an item the parent keeps parts of through
// callbacks: the accepted label of a callback text, the expanded state of an item whose child count
// is a callback, and the selected state of an item whose image or selected image is a callback
// (which of the two images shows). Items whose parts the control keeps itself get no notification.
void notify_set(Tree* t, const Item* it, UINT mask, UINT bits, const char* text)
{
    NMTVDISPINFOA di{};
    std::memcpy(&di.item, &it->d, sizeof(ItemDescription));
    // mask tells the parent which part changed; the rest of the description is there to identify
    // the item.
    di.item.mask = mask;
    di.item.stateMask = bits;
    di.item.state = it->d.state & bits;
    di.item.pszText = const_cast<char*>(text);
    di.item.cchTextMax = text ? static_cast<int>(std::strlen(text)) + 1 : 0;
    notify(t, &di.hdr, TVN_SETDISPINFOA);
}

// After the control changed the given state bits of an item (`before` its state until then).
void notify_state(Tree* t, const Item* it, UINT before, UINT bits)
{
    // Compares before with the present state, so it must be called after the change and stays
    // silent when none of the bits moved.
    if (!it || ((before ^ it->d.state) & bits) == 0)
        return;
    bool callback = bits == TVIS_SELECTED
                        ? it->d.iImage == I_IMAGECALLBACK || it->d.iSelectedImage == I_IMAGECALLBACK
                        : it->d.cChildren == I_CHILDRENCALLBACK;
    if (callback)
        notify_set(t, it, TVIF_STATE, bits, nullptr);
}

// Real children settle it; otherwise cChildren decides. That lets a parent promise children and
// insert them on the first expansion. An unanswered callback leaves -1, which counts as none.
bool has_children(Tree* t, Item* it)
{
    if (it->first_child)
        return true;
    int n = it->d.cChildren == I_CHILDRENCALLBACK ? item_value(t, it, TVIF_CHILDREN, I_CHILDRENCALLBACK)
                                                  : it->d.cChildren;
    return n > 0;
}

bool expanded(const Item* it) { return (it->d.state & TVIS_EXPANDED) != 0; }

// ---- display order ----------------------------------------------------------------------------

Item* next_displayed(const Item* it)
{
    // Walks the tree from top to bottom: first child if expanded, else next sibling, else the next
    // sibling of the nearest ancestor that has one. For a root A with child B and a second root C,
    // the order is A, B, C, or A, C once A is collapsed.
    if (it->first_child && expanded(it))
        return it->first_child;
    for (; it; it = it->parent)
        if (it->next)
            return it->next;
    return nullptr;
}

// Follows last children down as long as they are expanded; an item that is collapsed or has no
// children is its own answer.
Item* last_displayed_in(Item* it)
{
    while (it && it->last_child && expanded(it))
        it = it->last_child;
    return it;
}

Item* prev_displayed(const Item* it)
{
    // The row above is the lowest displayed row within the previous sibling, or the parent when
    // there is no such sibling.
    if (it->prev)
        return last_displayed_in(it->prev);
    return it->parent;
}

Item* first_displayed(Tree* t) { return t->first_root; }

// Counts rows from the top, so the cost grows with the length of the tree. An item under a
// collapsed parent gives -1.
int displayed_index(Tree* t, const Item* target)
{
    int i = 0;
    for (Item* it = first_displayed(t); it; it = next_displayed(it), ++i)
        if (it == target)
            return i;
    return -1;
}

int displayed_count(Tree* t)
{
    int n = 0;
    for (Item* it = first_displayed(t); it; it = next_displayed(it))
        ++n;
    return n;
}

// Past the last row the result is null; an index of 0 or less gives the first root.
Item* displayed_at(Tree* t, int index)
{
    Item* it = first_displayed(t);
    for (int i = 0; it && i < index; ++i)
        it = next_displayed(it);
    return it;
}

// Means that every ancestor is expanded. The row may still be scrolled out of the window.
bool is_displayed(const Item* it)
{
    for (const Item* p = it->parent; p; p = p->parent)
        if (!expanded(p))
            return false;
    return true;
}

// The root counts as part of its own subtree.
bool in_subtree(const Item* root, const Item* it)
{
    for (; it; it = it->parent)
        if (it == root)
            return true;
    return false;
}

// ---- metrics and layout -----------------------------------------------------------------------

void build_glyphs(Tree* t);

// Run after any change of font or image list. Row height, image columns and glyphs all follow from
// it, and layout must be marked dirty afterwards because the rectangles are built from these
// numbers.
void measure_height(Tree* t)
{
    HDC dc = GetDC(t->window);
    HGDIOBJ old = SelectObject(dc, t->font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(t->window, dc);
    int h = tm.tmHeight + 2;
    int w = 0, ih = 0;
    if (t->normal_list && QWImageList_GetIconSize(t->normal_list, &w, &ih))
        h = std::max(h, ih);
    if (t->state_list && QWImageList_GetIconSize(t->state_list, &w, &ih))
        h = std::max(h, ih);
    // Rounded up to an even height: 17 becomes 18 and 18 stays.
    t->item_height = (h + 1) & ~1;
    if (t->normal_list && QWImageList_GetIconSize(t->normal_list, &w, &ih)) {
        // Three pixels separate the image from what follows it; a list without a usable size takes
        // up no column.
        t->image_width = w + 3;
        t->image_offset = (t->item_height - ih) / 2;
    } else {
        t->image_width = 0;
    }
    if (t->state_list && QWImageList_GetIconSize(t->state_list, &w, &ih)) {
        t->state_width = w + 3;
        t->state_offset = (t->item_height - ih) / 2;
    } else {
        t->state_width = 0;
    }
    // Has to come last, since the glyphs are drawn at the new row height.
    build_glyphs(t);
}

int client_height(Tree* t)
{
    RECT c;
    GetClientRect(t->window, &c);
    return c.bottom;
}

// A row cut off at the bottom does not count: 100 pixels at 18 a row give 5.
int whole_items(Tree* t) { return t->item_height > 0 ? client_height(t) / t->item_height : 0; }

void update_scroll_bars(Tree* t);

void layout(Tree* t)
{
    // While redrawing is off the layout stays dirty; WM_SETREDRAW marks everything again when it
    // is switched back on.
    if (!t->redraw)
        return;
    HDC dc = GetDC(t->window);
    int index = 0;
    int roots = (t->style & TVS_LINESATROOT) ? t->indent : 0;
    for (Item* it = first_displayed(t); it; it = next_displayed(it), ++index) {
        // The bold font is wider, so each label is measured with the font it will be painted in.
        HGDIOBJ old = SelectObject(dc, (it->d.state & TVIS_BOLD) ? t->bold_font : t->font);
        const char* text = item_text(t, it);
        // A level 2 item with indent 19, lines at the root and 16-pixel images starts its label at
        // 38 + 19 + 19 = 76. paint and hit_test repeat this sum, so all three must change
        // together.
        int left = it->level * t->indent + t->image_width + roots;
        if (t->state_list && (it->d.state & TVIS_STATEIMAGEMASK))
            left += t->state_width;
        SetRect(&it->rect, left, index * t->item_height, left + qw::controls::text_width(dc, text) + 4,
                (index + 1) * t->item_height);
        SelectObject(dc, old);
    }
    ReleaseDC(t->window, dc);
    // Cleared before the scroll bars are touched: showing or hiding one can resize the client
    // area, and the WM_SIZE that follows must be able to mark the layout dirty again.
    t->layout_dirty = FALSE;
    update_scroll_bars(t);
}

void ensure_layout(Tree* t)
{
    if (t->layout_dirty)
        layout(t);
}

void invalidate_all(Tree* t)
{
    // Marked even while redrawing is off, so no change to the items is lost.
    t->layout_dirty = TRUE;
    if (t->redraw)
        InvalidateRect(t->window, nullptr, TRUE);
}

// The row of a displayed item in client coordinates, or false when it is not displayed.
bool row_rect(Tree* t, Item* it, RECT* r)
{
    // Gives the whole width of the client area. The row can lie above or below the window, as
    // scrolling is merely subtracted.
    ensure_layout(t);
    if (!is_displayed(it))
        return false;
    RECT c;
    GetClientRect(t->window, &c);
    int top = it->rect.top - t->scroll_y * t->item_height;
    SetRect(r, 0, top, c.right, top + t->item_height);
    return true;
}

void invalidate_item(Tree* t, Item* it)
{
    RECT r;
    if (it && row_rect(t, it, &r))
        InvalidateRect(t->window, &r, TRUE);
}

// Fits both bars and both scroll positions to the present rows, then picks first_visible. It
// expects the rectangles to be current, because the widest row is read from them.
void update_scroll_bars(Tree* t)
{
    RECT c;
    GetClientRect(t->window, &c);
    int total = displayed_count(t);
    int page = t->item_height > 0 ? c.bottom / t->item_height : 0;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // With 30 rows and a page of 10 the range is 0 to 29 and scroll_y can reach 20. When
    // everything fits, range and page are 0 and the bar disappears.
    si.nMax = total > page ? total - 1 : 0;
    si.nPage = total > page ? static_cast<UINT>(page) : 0;
    // The inner max keeps the upper limit from going below 0, which std::clamp does not allow.
    t->scroll_y = std::clamp(t->scroll_y, 0, std::max(0, total - page));
    si.nPos = t->scroll_y;
    SetScrollInfo(t->window, SB_VERT, &si, TRUE);
    int widest = 0;
    for (Item* it = first_displayed(t); it; it = next_displayed(it))
        widest = std::max<int>(widest, it->rect.right);
    // Read again because the vertical bar may just have changed the width.
    GetClientRect(t->window, &c);
    si.nMax = widest > c.right ? widest - 1 : 0;
    si.nPage = widest > c.right ? static_cast<UINT>(c.right) : 0;
    t->scroll_x = std::clamp(t->scroll_x, 0, std::max(0, widest - static_cast<int>(c.right)));
    si.nPos = t->scroll_x;
    SetScrollInfo(t->window, SB_HORZ, &si, TRUE);
    t->first_visible = displayed_at(t, t->scroll_y);
}

void scroll_to(Tree* t, int index, int x)
{
    int total = displayed_count(t);
    int page = whole_items(t);
    // Callers may pass a row beyond either end; on_scroll relies on this for single steps, pages
    // and SB_BOTTOM. The upper limit of x is applied later, in update_scroll_bars.
    index = std::clamp(index, 0, std::max(0, total - page));
    if (index != t->scroll_y || x != t->scroll_x) {
        t->scroll_y = index;
        t->scroll_x = std::max(0, x);
        InvalidateRect(t->window, nullptr, TRUE);
    }
    update_scroll_bars(t);
}

// Scrolls by the least amount. With a page of 10 at the top, row 25 moves scroll_y to 16, so that
// it becomes the bottom row. An item under a collapsed parent changes nothing.
void ensure_visible(Tree* t, Item* it)
{
    if (!it)
        return;
    ensure_layout(t);
    int index = displayed_index(t, it);
    if (index < 0)
        return;
    // At least one row, so a window lower than a single row still brings the item to its top.
    int page = std::max(1, whole_items(t));
    if (index < t->scroll_y)
        scroll_to(t, index, t->scroll_x);
    else if (index >= t->scroll_y + page)
        scroll_to(t, index - page + 1, t->scroll_x);
}

// ---- glyphs -----------------------------------------------------------------------------------

void dotted(HDC dc, int x0, int y0, int x1, int y1, COLORREF c)
{
    // Sets every second pixel, downwards when both x are equal and to the right otherwise.
    for (int x = x0, y = y0; x <= x1 && y <= y1; x0 == x1 ? y += 2 : x += 2)
        SetPixel(dc, x, y, c);
}

// Draws one cell of the glyph strip with its left top corner at ox, oy. Lines go first, because
// the filled box has to cover the part that runs beneath it.
void draw_glyph(HDC dc, int ox, int oy, int glyph, int w, int h)
{
    COLORREF line = GetSysColor(LOBYTE(LOWORD(GetVersion())) >= 4 ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    int cx = ox + w / 2, cy = oy + h / 2;
    if (glyph == kBareLine) {
        dotted(dc, cx, oy, cx, oy + h - 1, line);
        return;
    }
    int bits = glyph & 3;
    if (bits & 1)
        dotted(dc, cx, oy, cx, cy, line);
    if (bits & 2)
        dotted(dc, cx, cy, cx, oy + h - 1, line);
    dotted(dc, cx, cy, ox + w - 1, cy, line);
    if (glyph < 8) {
        // For a cell of 19 by 16, e is 17, half is 8 * 17 / 33 = 4 and arm is 5 * 17 / 33 = 2: a
        // box of 9 pixels with a sign of 5. Being symmetrical about cx and cy, both sizes come out
        // odd.
        int e = std::min(h + 1, w - 2);
        int half = 8 * e / 33, arm = 5 * e / 33;
        RECT box{cx - half, cy - half, cx + half + 1, cy + half + 1};
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(dc, &box, face);
        DeleteObject(face);
        HBRUSH frame = CreateSolidBrush(line);
        FrameRect(dc, &box, frame);
        DeleteObject(frame);
        for (int x = cx - arm; x <= cx + arm; ++x)
            SetPixel(dc, x, cy, text);
        // The upright stroke turns the minus into a plus, for collapsed items.
        if (glyph < 4)
            for (int y = cy - arm; y <= cy + arm; ++y)
                SetPixel(dc, cx, y, text);
    }
}

void build_glyphs(Tree* t)
{
    if (t->glyphs)
        QWImageList_Destroy(t->glyphs);
    // Cleared before the new list is made, so a failure leaves no handle to the destroyed one;
    // paint then leaves the lines out.
    t->glyphs = nullptr;
    int w = t->glyph_width, h = std::max(1, t->item_height);
    QWImageList list = QWImageList_Create(w, h, ILC_COLOR24 | ILC_MASK, kGlyphCount, 1);
    if (!list)
        return;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, w * kGlyphCount, h);
    HGDIOBJ old = SelectObject(mem, strip);
    RECT all{0, 0, w * kGlyphCount, h};
    HBRUSH magenta = CreateSolidBrush(kMask);
    FillRect(mem, &all, magenta);
    DeleteObject(magenta);
    for (int g = 0; g < kGlyphCount; ++g)
        draw_glyph(mem, g * w, 0, g, w, h);
    // The strip must be out of the memory context before the image list can work with it.
    SelectObject(mem, old);
    QWImageList_AddMasked(list, strip, kMask);
    DeleteObject(strip);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    t->glyphs = list;
}

// ---- painting ---------------------------------------------------------------------------------

void paint(Tree* t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(t->window, &ps);
    ensure_layout(t);
    COLORREF bk = GetSysColor(COLOR_WINDOW), fg = GetSysColor(COLOR_WINDOWTEXT);
    HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(
        GetParent(t->window), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(t->window)));
    // A parent that answers WM_CTLCOLOREDIT sets its colours in the context. They are taken over
    // from there, and the returned brush serves only as the sign that it did.
    if (brush) {
        bk = GetBkColor(dc);
        fg = GetTextColor(dc);
    }
    bool enabled = IsWindowEnabled(t->window) != 0;
    // Comes after the parent's colours, so a disabled tree is grey whatever the parent chose.
    if (!enabled) {
        bk = GetSysColor(COLOR_BTNFACE);
        fg = GetSysColor(COLOR_GRAYTEXT);
    }
    HBRUSH background = CreateSolidBrush(bk);
    RECT c;
    GetClientRect(t->window, &c);
    int roots = (t->style & TVS_LINESATROOT) ? t->indent : 0;
    int y = 0;
    for (Item* it = t->first_visible ? t->first_visible : first_displayed(t); it && y < c.bottom;
         it = next_displayed(it), y += t->item_height) {
        RECT row{0, y, c.right, y + t->item_height};
        FillRect(dc, &row, background);
        int base = it->level * t->indent + roots - t->scroll_x;
        if ((t->style & TVS_HASLINES) && t->glyphs) {
            if (base - t->indent >= -t->indent && (it->level > 0 || roots)) {
                // Bit 1 when something lies above, a sibling or the parent, and bit 2 when a
                // sibling follows. A last child with a plus box is 1, the same child expanded is
                // 5, and without children it is 9.
                int glyph = (it->prev || it->parent ? 1 : 0) | (it->next ? 2 : 0);
                if ((t->style & TVS_HASBUTTONS) && has_children(t, it))
                    glyph += expanded(it) ? 4 : 0;
                else
                    glyph += 8;
                QWImageList_Draw(t->glyphs, glyph, dc, base - t->indent, y, ILD_TRANSPARENT);
            }
            // Each ancestor with a later sibling needs its line carried through this row, in that
            // ancestor's own column. Roots have such a column only with TVS_LINESATROOT.
            int level = it->level - 1;
            for (Item* a = it->parent; a; a = a->parent, --level)
                if (a->next && (level > 0 || roots))
                    QWImageList_Draw(t->glyphs, kBareLine, dc, level * t->indent + roots - t->indent - t->scroll_x,
                                     y, ILD_TRANSPARENT);
        }
        int x = base;
        // The state image number sits in bits 12 to 15, so 0x2000 means image 2. Zero means none,
        // which leaves image 0 of the list unused.
        UINT state_index = (it->d.state & TVIS_STATEIMAGEMASK) >> 12;
        if (t->state_list && state_index) {
            QWImageList_Draw(t->state_list, static_cast<int>(state_index), dc, x, y + t->state_offset, ILD_NORMAL);
            x += t->state_width;
        }
        if (t->normal_list) {
            bool selected = (it->d.state & TVIS_SELECTED) != 0;
            int image = selected ? item_value(t, it, TVIF_SELECTEDIMAGE, it->d.iSelectedImage)
                                 : item_value(t, it, TVIF_IMAGE, it->d.iImage);
            QWImageList_Draw(t->normal_list, image, dc, x, y + t->image_offset, ILD_NORMAL);
        }
        RECT label = it->rect;
        // Keeps the measured width but takes the vertical place from y, the row being painted.
        OffsetRect(&label, -t->scroll_x, y - label.top);
        bool selected = (it->d.state & TVIS_SELECTED) != 0;
        // A selection without focus is highlighted only with TVS_SHOWSELALWAYS; a drop target is
        // highlighted regardless of focus.
        bool highlight = enabled && ((selected && (t->has_focus || (t->style & TVS_SHOWSELALWAYS))) ||
                                     (it->d.state & TVIS_DROPHILITED));
        SetBkColor(dc, highlight ? GetSysColor(COLOR_HIGHLIGHT) : bk);
        SetTextColor(dc, highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
        HGDIOBJ old = SelectObject(dc, (it->d.state & TVIS_BOLD) ? t->bold_font : t->font);
        const char* text = item_text(t, it);
        // The label under the open editor is left out, or it would show wherever the editor is
        // narrower.
        if (!(t->edit && it == t->selected))
            ExtTextOutA(dc, label.left + 2, label.top + 1, ETO_OPAQUE, &label, text,
                        static_cast<UINT>(std::strlen(text)), nullptr);
        SelectObject(dc, old);
        if (selected && t->has_focus)
            DrawFocusRect(dc, &label);
    }
    // WM_ERASEBKGND does nothing, so the space below the last row has to be filled here.
    if (y < c.bottom) {
        RECT rest{0, y, c.right, c.bottom};
        FillRect(dc, &rest, background);
    }
    DeleteObject(background);
    EndPaint(t->window, &ps);
}

// ---- items ------------------------------------------------------------------------------------

void set_fields(Item* it, const ItemDescription* d)
{
    // Only the fields named in mask are touched. A text is copied, so the caller's string may go
    // away; the callback marker is stored as it is.
    if (d->mask & TVIF_TEXT) {
        qw::controls::free_text(it->d.pszText);
        it->d.pszText = d->pszText == kCallbackText ? kCallbackText : qw::controls::copy_text(d->pszText);
    }
    if (d->mask & TVIF_IMAGE)
        it->d.iImage = d->iImage;
    if (d->mask & TVIF_SELECTEDIMAGE)
        it->d.iSelectedImage = d->iSelectedImage;
    if (d->mask & TVIF_CHILDREN)
        it->d.cChildren = d->cChildren;
    if (d->mask & TVIF_PARAM)
        it->d.lParam = d->lParam;
    if (d->mask & TVIF_STATE)
        it->d.state = (it->d.state & ~d->stateMask) | (d->state & d->stateMask);
}

// A null after puts the item at the front. The list ends live in the parent or, for roots, in the
// Tree, and the two pointers let one piece of code serve both.
void link_after(Tree* t, Item* parent, Item* after, Item* it)
{
    Item** first = parent ? &parent->first_child : &t->first_root;
    Item** last = parent ? &parent->last_child : &t->last_root;
    it->parent = parent;
    it->prev = after;
    it->next = after ? after->next : *first;
    if (it->next)
        it->next->prev = it;
    else
        *last = it;
    if (after)
        after->next = it;
    else
        *first = it;
}

// Repairs the neighbours and the list ends; the item keeps its own links, so they must not be
// followed afterwards.
void unlink(Tree* t, Item* it)
{
    Item** first = it->parent ? &it->parent->first_child : &t->first_root;
    Item** last = it->parent ? &it->parent->last_child : &t->last_root;
    if (it->prev)
        it->prev->next = it->next;
    else
        *first = it->next;
    if (it->next)
        it->next->prev = it->prev;
    else
        *last = it->prev;
}

// Finds the parent and the sibling to follow, then builds and links the record. Both handles are
// checked before anything is allocated, so a refused insert leaves the tree unchanged.
HTREEITEM insert_item(Tree* t, const TVINSERTSTRUCTA* ins)
{
    if (!ins)
        return nullptr;
    Item* parent = nullptr;
    if (ins->hParent && ins->hParent != kRoot) {
        parent = valid(ins->hParent);
        if (!parent)
            return nullptr;
    }
    const auto* given = reinterpret_cast<const ItemDescription*>(&ins->item);
    Item* last = parent ? parent->last_child : t->last_root;
    Item* after = nullptr;
    HTREEITEM where = ins->hInsertAfter;
    if (where == TVI_FIRST) {
        after = nullptr;
    } else if (where == TVI_LAST || !where) {
        after = last;
    } else if (where == TVI_SORT) {
        const char* text = (given->mask & TVIF_TEXT) && given->pszText && given->pszText != kCallbackText
                               ? given->pszText
                               : "";
        // Goes back from the end past greater texts, which gives the right place only if the
        // siblings are already sorted. Inserting "c" among "b" and "d" passes "d" and stops after
        // "b"; an equal text goes behind the existing one.
        after = last;
        while (after && lstrcmpiA(item_text(t, after), text) > 0)
            after = after->prev;
    } else {
        after = valid(where);
        // The item to follow must be a child of the same parent, or two sibling lists would become
        // entangled.
        if (!after || after->parent != parent)
            return nullptr;
    }
    auto* it = static_cast<Item*>(QwHeap_calloc(1, sizeof(Item)));
    if (!it)
        return nullptr;
    it->d.hItem = reinterpret_cast<HTREEITEM>(it);
    it->d.mask = given->mask;
    set_fields(it, given);
    // A new item starts unselected and collapsed whatever the caller asks: selection has to agree
    // with t->selected, and expansion goes through expand.
    it->d.state &= ~static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    it->level = parent ? parent->level + 1 : 0;
    link_after(t, parent, after, it);
    // Gives the parent its expand button. A count that is a callback stays one, so the parent
    // window is still asked.
    if (parent && parent->d.cChildren == 0)
        parent->d.cChildren = 1;
    ++t->count;
    if (!t->first_visible)
        t->first_visible = it;
    invalidate_all(t);
    return it->d.hItem;
}

bool select_item(Tree* t, Item* it, UINT cause);

void delete_one(Tree* t, Item* it)
{
    // Children go first, last to first, each with its own TVN_DELETEITEMA, so the parent can
    // release what it keeps for every one of them. Callers mark the layout dirty afterwards; it is
    // not done here.
    while (it->first_child)
        delete_one(t, it->last_child);
    // A replacement has to be found while the links are intact: the next sibling, else the next
    // sibling of an ancestor, else the row above.
    if (t->first_visible == it) {
        Item* next = it->next ? it->next : nullptr;
        if (!next)
            for (Item* p = it->parent; p && !next; p = p->parent)
                next = p->next;
        t->first_visible = next ? next : prev_displayed(it);
    }
    if (t->selected == it) {
        // The selection passes to the next sibling, then the parent, then the first visible item
        // or the previous sibling. The parent window is told but not asked. Deleting a branch can
        // move the selection several times: from an only child to its parent, and on again when
        // that goes too.
        Item* target = it->next ? it->next : it->parent;
        if (!target) {
            Item* fv = t->first_visible;
            target = fv != it ? fv : (it->prev ? it->prev : nullptr);
        }
        t->selected = nullptr;
        if (target) {
            UINT before = target->d.state;
            target->d.state |= TVIS_SELECTED;
            notify_state(t, target, before, TVIS_SELECTED);
            t->selected = target;
            notify_tree(t, TVN_SELCHANGEDA, TVC_UNKNOWN, it, target);
        }
    }
    if (t->drop == it)
        t->drop = nullptr;
    // Sent while the item is still linked and its data whole, because the description includes
    // lParam.
    notify_tree(t, TVN_DELETEITEMA, 0, it, nullptr);
    Item* parent = it->parent;
    unlink(t, it);
    // A parent that lost its last child is collapsed and loses its button, unless its child count
    // is a callback.
    if (parent && !parent->first_child) {
        UINT before = parent->d.state;
        parent->d.state &= ~static_cast<UINT>(TVIS_EXPANDED);
        notify_state(t, parent, before, TVIS_EXPANDED);
        if (parent->d.cChildren != I_CHILDRENCALLBACK)
            parent->d.cChildren = 0;
    }
    qw::controls::free_text(it->d.pszText);
    // Makes valid refuse handles that callers still hold.
    it->d.hItem = nullptr;
    QwHeap_free(it);
    --t->count;
}

BOOL delete_item(Tree* t, HTREEITEM handle)
{
    // Null means the whole tree here, as TVI_ROOT does.
    if (!handle || handle == kRoot) {
        while (t->last_root)
            delete_one(t, t->last_root);
        t->selected = t->drop = t->first_visible = nullptr;
        // Nothing is left to scroll, so both positions start again from 0.
        t->scroll_y = t->scroll_x = 0;
        invalidate_all(t);
        return TRUE;
    }
    Item* it = valid(handle);
    if (!it)
        return FALSE;
    delete_one(t, it);
    invalidate_all(t);
    return TRUE;
}

BOOL get_item(Tree* t, ItemDescription* d)
{
    Item* it = d ? valid(d->hItem) : nullptr;
    if (!it)
        return FALSE;
    // Text is resolved through the parent if need be, whereas images and the child count come back
    // as stored, callback values included.
    if ((d->mask & TVIF_TEXT) && d->pszText && d->cchTextMax > 0)
        qw::controls::copy_to_buffer(d->pszText, d->cchTextMax, item_text(t, it));
    if (d->mask & TVIF_IMAGE)
        d->iImage = it->d.iImage;
    if (d->mask & TVIF_SELECTEDIMAGE)
        d->iSelectedImage = it->d.iSelectedImage;
    if (d->mask & TVIF_CHILDREN)
        d->cChildren = it->d.cChildren;
    if (d->mask & TVIF_PARAM)
        d->lParam = it->d.lParam;
    if (d->mask & TVIF_STATE)
        d->state = it->d.state & d->stateMask;
    return TRUE;
}

BOOL set_item(Tree* t, const ItemDescription* d)
{
    // A null description and a bad handle both end in FALSE.
    Item* it = d ? valid(d->hItem) : nullptr;
    if (!it)
        return FALSE;
    set_fields(it, d);
    invalidate_all(t);
    return TRUE;
}

// ---- selection and expansion ------------------------------------------------------------------

bool select_item(Tree* t, Item* it, UINT cause)
{
    if (it == t->selected)
        return true;
    // Asked before anything changes; a nonzero answer leaves the old selection in place and
    // callers get false.
    if (notify_tree(t, TVN_SELCHANGINGA, cause, t->selected, it))
        return false;
    Item* old = t->selected;
    if (old) {
        old->d.state &= ~static_cast<UINT>(TVIS_SELECTED);
        // The state is already changed, so the earlier one is rebuilt by adding the bit again.
        notify_state(t, old, old->d.state | TVIS_SELECTED, TVIS_SELECTED);
        invalidate_item(t, old);
    }
    t->selected = it;
    if (it) {
        UINT before = it->d.state;
        it->d.state |= TVIS_SELECTED;
        notify_state(t, it, before, TVIS_SELECTED);
        // A selected item must be displayed, so collapsed ancestors are opened directly, without
        // TVN_ITEMEXPANDINGA and hence without a chance for the parent to refuse.
        for (Item* p = it->parent; p; p = p->parent)
            if (!expanded(p)) {
                UINT was = p->d.state;
                p->d.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
                notify_state(t, p, was, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
                invalidate_all(t);
            }
        ensure_visible(t, it);
        invalidate_item(t, it);
    }
    notify_tree(t, TVN_SELCHANGEDA, cause, old, it);
    return true;
}

// Collapses, expands or toggles. by_user is set for mouse and keyboard and makes the notifications
// go out each time; TVM_EXPAND passes false.
BOOL expand(Tree* t, Item* it, UINT code, bool by_user)
{
    if (!it || !has_children(t, it))
        return FALSE;
    // The low two bits are the action; flags such as TVE_COLLAPSERESET lie above them and are
    // tested in code itself.
    UINT action = code & 3;
    if (action == TVE_TOGGLE)
        action = expanded(it) ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == TVE_COLLAPSE) {
        if (!expanded(it) && !(code & TVE_COLLAPSERESET))
            return FALSE;
        // The selection may not stay hidden inside a collapsed branch. It moves to the item first,
        // and if the parent refuses that, the collapse is given up.
        if (t->selected && t->selected != it && in_subtree(it, t->selected)) {
            if (!select_item(t, it, TVC_UNKNOWN) || t->selected != it)
                return FALSE;
        }
    } else if (action == TVE_EXPAND) {
        if (expanded(it))
            return TRUE;
    } else {
        return FALSE;
    }
    // For an expansion by message the parent is told just the first time, until a collapse with
    // TVE_COLLAPSERESET clears TVIS_EXPANDEDONCE.
    bool tell = by_user || !(it->d.state & TVIS_EXPANDEDONCE) || (code & TVE_COLLAPSERESET);
    // The parent may insert the children while answering, so nothing about them is looked at until
    // later.
    if (tell && notify_tree(t, TVN_ITEMEXPANDINGA, action, nullptr, it))
        return FALSE;
    UINT before = it->d.state;
    if (action == TVE_COLLAPSE) {
        it->d.state &= ~static_cast<UINT>(TVIS_EXPANDED);
        if (code & TVE_COLLAPSERESET) {
            it->d.state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
            // The reset form throws the children away, so that the next expansion asks the parent
            // for them again.
            while (it->first_child)
                delete_one(t, it->last_child);
        }
    } else {
        it->d.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    }
    notify_state(t, it, before, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if (tell)
        notify_tree(t, TVN_ITEMEXPANDEDA, action, nullptr, it);
    invalidate_all(t);
    // First the end of the new branch is brought in, then the item itself, which wins if both do
    // not fit. With a page of 10 and 20 children below row 5, the view goes to row 16 and then
    // back to 5.
    if (action == TVE_EXPAND && it->last_child)
        ensure_visible(t, last_displayed_in(it->last_child));
    ensure_visible(t, it);
    return TRUE;
}

HTREEITEM next_item(Tree* t, UINT code, HTREEITEM handle)
{
    Item* it = valid(handle);
    // These codes do not depend on the handle and are answered even when it is null or bad.
    switch (code) {
    case TVGN_ROOT:
        return handle_of(t->first_root);
    case TVGN_CARET:
        return handle_of(t->selected);
    case TVGN_DROPHILITE:
        return handle_of(t->drop);
    case TVGN_FIRSTVISIBLE:
        ensure_layout(t);
        return handle_of(t->first_visible);
    case TVGN_LASTVISIBLE: {
        // The last row of the whole tree as expanded now, even if it lies below the window.
        Item* last = t->last_root ? last_displayed_in(t->last_root) : nullptr;
        return handle_of(last);
    }
    default:
        break;
    }
    if (!it) {
        // Children of null or TVI_ROOT are the roots.
        if (code == TVGN_CHILD && (!handle || handle == kRoot))
            return handle_of(t->first_root);
        return nullptr;
    }
    switch (code) {
    case TVGN_NEXT:
        return handle_of(it->next);
    case TVGN_PREVIOUS:
        return handle_of(it->prev);
    case TVGN_PARENT:
        return handle_of(it->parent);
    case TVGN_CHILD:
        return handle_of(it->first_child);
    case TVGN_NEXTVISIBLE:
        // An item hidden under a collapsed parent has no neighbouring rows, so the answer is null.
        return is_displayed(it) ? handle_of(next_displayed(it)) : nullptr;
    case TVGN_PREVIOUSVISIBLE:
        return is_displayed(it) ? handle_of(prev_displayed(it)) : nullptr;
    default:
        return nullptr;
    }
}

// ---- sorting ----------------------------------------------------------------------------------

BOOL sort_children(Tree* t, HTREEITEM handle, const TVSORTCB* callback)
{
    Item* parent = nullptr;
    if (handle && handle != kRoot) {
        parent = valid(handle);
        if (!parent)
            return FALSE;
    }
    int n = 0;
    for (Item* c = parent ? parent->first_child : t->first_root; c; c = c->next)
        ++n;
    // Nothing to sort, and later code may count on at least one element in order.
    if (n < 2)
        return TRUE;
    auto** order = static_cast<Item**>(QwHeap_malloc(sizeof(Item*) * static_cast<size_t>(n)));
    if (!order)
        return FALSE;
    int k = 0;
    for (Item* c = parent ? parent->first_child : t->first_root; c; c = c->next)
        order[k++] = c;
    // Sorts pointers, leaving the records where they are, so handles stay good. Equal items keep
    // their order. The callback sees just the two lParam values; without it the texts are compared
    // regardless of case, and callback texts of a and b each have their own buffer.
    std::stable_sort(order, order + n, [&](Item* a, Item* b) {
        if (callback)
            return callback->lpfnCompare(a->d.lParam, b->d.lParam, callback->lParam) < 0;
        return lstrcmpiA(item_text(t, a), item_text(t, b)) < 0;
    });
    Item** first = parent ? &parent->first_child : &t->first_root;
    Item** last = parent ? &parent->last_child : &t->last_root;
    // Only the sibling links and the list ends change; parent, level and children go along with
    // each item.
    for (int i = 0; i < n; ++i) {
        order[i]->prev = i ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
    }
    *first = order[0];
    *last = order[n - 1];
    QwHeap_free(order);
    invalidate_all(t);
    return TRUE;
}

// ---- hit testing ------------------------------------------------------------------------------

Item* hit_test(Tree* t, TVHITTESTINFO* info)
{
    ensure_layout(t);
    RECT c;
    GetClientRect(t->window, &c);
    POINT p = info->pt;
    info->flags = 0;
    info->hItem = nullptr;
    if (p.x < 0)
        info->flags |= TVHT_TOLEFT;
    else if (p.x >= c.right)
        info->flags |= TVHT_TORIGHT;
    if (p.y < 0)
        info->flags |= TVHT_ABOVE;
    else if (p.y >= c.bottom)
        info->flags |= TVHT_BELOW;
    if (info->flags)
        return nullptr;
    Item* it = t->item_height > 0 ? displayed_at(t, t->scroll_y + p.y / t->item_height) : nullptr;
    if (!it) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    // The stored rectangles are unscrolled, so the point is moved into their coordinates.
    int x = p.x + t->scroll_x;
    int roots = (t->style & TVS_LINESATROOT) ? t->indent : 0;
    int base = it->level * t->indent + roots;
    int state_w = t->state_list && (it->d.state & TVIS_STATEIMAGEMASK) ? t->state_width : 0;
    // Tested from right to left, so each test needs only a left edge. At level 0 with indent 19,
    // lines at the root and 16-pixel images, 0 to 18 is the button or the indent, 19 to 37 the
    // image, and the label starts at 38.
    if (x >= it->rect.right)
        info->flags = TVHT_ONITEMRIGHT;
    else if (x >= it->rect.left)
        info->flags = TVHT_ONITEMLABEL;
    else if (x >= base + state_w)
        info->flags = TVHT_ONITEMICON;
    else if (x >= base)
        info->flags = TVHT_ONITEMSTATEICON;
    else if (x >= base - t->indent && (t->style & TVS_HASBUTTONS) && has_children(t, it))
        info->flags = TVHT_ONITEMBUTTON;
    else
        info->flags = TVHT_ONITEMINDENT;
    info->hItem = it->d.hItem;
    return it;
}

// ---- label editing ----------------------------------------------------------------------------

void end_edit(Tree* t, bool cancel)
{
    // Also the way to call off an edit that is still waiting for its timer, which is why callers
    // use it with no editor open.
    if (t->edit_timer) {
        KillTimer(t->window, kEditTimer);
        t->edit_timer = 0;
    }
    if (!t->edit)
        return;
    HWND edit = t->edit;
    // Cleared before the notifications and DestroyWindow. Losing the focus makes the editor send
    // EN_KILLFOCUS, and on_command must not take that as a live edit.
    t->edit = nullptr;
    char* text = qw::controls::window_text(edit);
    if (!cancel && text && t->selected && t->selected->d.pszText == kCallbackText)
        notify_set(t, t->selected, TVIF_TEXT, 0, text);
    NMTVDISPINFOA di{};
    describe(t->selected, &di.item);
    di.item.mask = TVIF_TEXT;
    // A null text tells the parent that the edit was cancelled.
    di.item.pszText = cancel ? nullptr : text;
    notify(t, &di.hdr, TVN_ENDLABELEDITA);
    // window_text hands over a heap string, which has to stay until the parent has seen it above.
    QwHeap_free(text);
    DestroyWindow(edit);
    invalidate_item(t, t->selected);
}

// Expects the font to be selected into dc already. The 20 extra pixels leave room for typing, and
// the right side stops at the edge of the client area.
RECT edit_rect(Tree* t, Item* it, HDC dc, const char* text)
{
    RECT r;
    row_rect(t, it, &r);
    int width = qw::controls::text_width(dc, text) + 20;
    RECT c;
    GetClientRect(t->window, &c);
    r.left = it->rect.left - t->scroll_x;
    r.right = std::min<LONG>(r.left + width, c.right);
    return r;
}

// Opens the editor over the label. It is created hidden, so that a refusal by the parent leaves
// nothing on screen. Any earlier edit is finished first, since the tree has just one edit field.
HWND begin_edit(Tree* t, Item* it)
{
    if (!it)
        return nullptr;
    end_edit(t, false);
    select_item(t, it, TVC_UNKNOWN);
    ensure_layout(t);
    const char* text = item_text(t, it);
    HDC dc = GetDC(t->window);
    HGDIOBJ old = SelectObject(dc, t->font);
    RECT r = edit_rect(t, it, dc, text);
    SelectObject(dc, old);
    ReleaseDC(t->window, dc);
    HWND edit = CreateWindowExA(0, "EDIT", text, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, t->window, reinterpret_cast<HMENU>(kEditId),
                                GetModuleHandleA(nullptr), nullptr);
    if (!edit)
        return nullptr;
    // Hooked so that Enter ends the edit; the old procedure receives everything else.
    g_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QWTreeEditProc)));
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>((it->d.state & TVIS_BOLD) ? t->bold_font : t->font),
                 0);
    QWXPSetSel(edit, 0, -1);
    NMTVDISPINFOA di{};
    describe(it, &di.item);
    di.item.mask = TVIF_TEXT;
    // Nonzero refuses the edit. t->edit is not set yet, so destroying the window ends nothing
    // else.
    if (notify(t, &di.hdr, TVN_BEGINLABELEDITA)) {
        DestroyWindow(edit);
        return nullptr;
    }
    t->edit = edit;
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    return edit;
}

LRESULT on_command(Tree* t, WPARAM wparam, LPARAM lparam)
{
    if (LOWORD(wparam) == kEditId && t->edit) {
        if (HIWORD(wparam) == EN_KILLFOCUS) {
            // Posted, not called: the editor is still handling the loss of focus and must not be
            // destroyed in the middle of it.
            PostMessageA(t->window, TVM_ENDEDITLABELNOW, FALSE, 0);
            return 0;
        }
        // The editor grows and shrinks with its text on every change.
        if (HIWORD(wparam) == EN_UPDATE && t->selected) {
            if (char* text = qw::controls::window_text(t->edit)) {
                HDC dc = GetDC(t->edit);
                HGDIOBJ old = SelectObject(dc, t->font);
                RECT r = edit_rect(t, t->selected, dc, text);
                SelectObject(dc, old);
                ReleaseDC(t->edit, dc);
                QwHeap_free(text);
                SetWindowPos(t->edit, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    // Whatever is not answered above, including commands of other child windows, goes on to the
    // parent.
    return SendMessageA(GetParent(t->window), WM_COMMAND, wparam, lparam);
}

// ---- mouse and keyboard -----------------------------------------------------------------------

POINT point_of(LPARAM lparam)
{
    // Signed, because a captured mouse reports negative positions to the left of or above the
    // window.
    return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

// A click on the button toggles at once. On the item itself the selection waits for the release,
// because the press may turn into a drag; until then the item is shown as drop target. With
// TVS_DISABLEDRAGDROP it is selected immediately.
void on_button_down(Tree* t, bool right, POINT p)
{
    // Before the hit test, so that the old edit is over when the new click takes effect.
    end_edit(t, false);
    t->click_focus = FALSE;
    if (GetFocus() != t->window) {
        SetFocus(t->window);
        t->click_focus = TRUE;
    }
    TVHITTESTINFO info{p, 0, nullptr};
    Item* it = hit_test(t, &info);
    if (!it)
        return;
    if (info.flags & TVHT_ONITEMBUTTON) {
        expand(t, it, TVE_TOGGLE, true);
        return;
    }
    if (!(info.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
        return;
    if (t->style & TVS_DISABLEDRAGDROP) {
        if (it != t->selected)
            t->click_focus = TRUE;
        select_item(t, it, TVC_BYMOUSE);
        return;
    }
    SetCapture(t->window);
    t->drag_pending = TRUE;
    t->drag_button = right ? 1 : 0;
    t->press = p;
    t->drop = it;
    it->d.state |= TVIS_DROPHILITED;
    invalidate_item(t, it);
}

// Removes the highlight and forgets the item, so callers that still need t->drop must save it
// first.
void clear_drop(Tree* t)
{
    if (t->drop) {
        t->drop->d.state &= ~static_cast<UINT>(TVIS_DROPHILITED);
        invalidate_item(t, t->drop);
        t->drop = nullptr;
    }
}

void on_button_up(Tree* t, bool right, POINT p)
{
    TVHITTESTINFO info{p, 0, nullptr};
    Item* it = hit_test(t, &info);
    if (t->drag_pending) {
        // Cleared before ReleaseCapture, which brings WM_CAPTURECHANGED back into this window.
        t->drag_pending = FALSE;
        ReleaseCapture();
        Item* pressed = t->drop;
        clear_drop(t);
        // Counts as a click only if the button went up on the item it went down on.
        if (it && it == pressed) {
            bool was_selected = it == t->selected;
            if (!was_selected)
                t->click_focus = TRUE;
            select_item(t, it, TVC_BYMOUSE);
            // Editing starts on a click on the label of an item that was selected already in a
            // tree that had the focus. The delay leaves time for a double click, whose handler
            // stops the timer through end_edit.
            if (was_selected && !t->click_focus && (info.flags & TVHT_ONITEMLABEL) &&
                (t->style & TVS_EDITLABELS)) {
                t->edit_timer = kEditTimer;
                SetTimer(t->window, kEditTimer, kEditDelay, nullptr);
            }
        }
    }
    notify_plain(t, right ? NM_RCLICK : NM_CLICK);
}

void on_mouse_move(Tree* t, POINT p)
{
    if (!t->drag_pending)
        return;
    // Moves of up to 4 pixels on both axes are taken as an unsteady hand and remain a click.
    if (std::abs(p.x - t->press.x) <= kDragDistance && std::abs(p.y - t->press.y) <= kDragDistance)
        return;
    t->drag_pending = FALSE;
    ReleaseCapture();
    Item* it = t->drop;
    clear_drop(t);
    // Reports the point of the press, not the present one, so the parent knows where on the item
    // the drag began.
    if (it)
        notify_tree(t, t->drag_button ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, 0, nullptr, it, t->press);
}

void move_selection(Tree* t, Item* target)
{
    if (target)
        select_item(t, target, TVC_BYKEYBOARD);
}

void on_scroll(Tree* t, bool vertical, UINT code, int thumb);

// With Control the keys scroll and leave the selection alone; otherwise they move it or expand and
// collapse.
void on_key_down(Tree* t, WPARAM key, LPARAM flags)
{
    bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    Item* s = t->selected;
    int page = std::max(1, whole_items(t));
    if (control &&
        (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END || key == VK_UP || key == VK_DOWN)) {
        UINT code = key == VK_PRIOR  ? SB_PAGEUP
                    : key == VK_NEXT ? SB_PAGEDOWN
                    : key == VK_HOME ? SB_TOP
                    : key == VK_END  ? SB_BOTTOM
                    : key == VK_UP   ? SB_LINEUP
                                     : SB_LINEDOWN;
        on_scroll(t, true, code, 0);
    } else if (control && (key == VK_LEFT || key == VK_RIGHT)) {
        on_scroll(t, false, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
    } else {
        switch (key) {
        case VK_RETURN:
            notify_plain(t, NM_RETURN);
            break;
        case VK_HOME:
            move_selection(t, t->first_root);
            break;
        case VK_END:
            move_selection(t, t->last_root ? last_displayed_in(t->last_root) : nullptr);
            break;
        case VK_UP:
            move_selection(t, s ? prev_displayed(s) : t->first_root);
            break;
        case VK_DOWN:
            move_selection(t, s ? next_displayed(s) : t->first_root);
            break;
        case VK_PRIOR:
        case VK_NEXT: {
            Item* target = s ? s : t->first_root;
            // Moves one row less than a page, so a row of the old page stays in view. It stops at
            // the last item it can reach.
            for (int i = 0; target && i < page - 1; ++i) {
                Item* n = key == VK_PRIOR ? prev_displayed(target) : next_displayed(target);
                if (!n)
                    break;
                target = n;
            }
            move_selection(t, target);
            break;
        }
        case VK_LEFT:
            // Left first closes an open branch and only then goes to the parent; Right opens a
            // closed one and then enters it.
            if (s && expanded(s) && s->first_child)
                expand(t, s, TVE_COLLAPSE, true);
            else if (s)
                move_selection(t, s->parent);
            break;
        case VK_RIGHT:
            if (s && !expanded(s) && has_children(t, s))
                expand(t, s, TVE_EXPAND, true);
            else if (s && s->first_child)
                move_selection(t, s->first_child);
            break;
        case VK_BACK:
            if (s)
                move_selection(t, s->parent);
            break;
        default:
            break;
        }
    }
    // Sent after the key has taken effect, for every key, including those the tree does not use.
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(key);
    kd.flags = static_cast<UINT>(flags);
    notify(t, &kd.hdr, TVN_KEYDOWN);
}

// Ignores case and compares just the length of the prefix, so an empty prefix fits any item.
bool starts_with(Tree* t, Item* it, const char* prefix)
{
    return _strnicmp(item_text(t, it), prefix, std::strlen(prefix)) == 0;
}

// The first displayed item from `from` on (wrapping to the first root) that starts with prefix.
Item* search_from(Tree* t, Item* from, const char* prefix)
{
    if (!from)
        from = t->first_root;
    for (Item* it = from; it; it = next_displayed(it))
        if (starts_with(t, it, prefix))
            return it;
    // The second pass covers the rows above the starting point and ends just before it, so no row
    // is tried twice.
    for (Item* it = t->first_root; it && it != from; it = next_displayed(it))
        if (starts_with(t, it, prefix))
            return it;
    return nullptr;
}

// Clearing search_timer makes the next character begin a new string.
void end_search(Tree* t)
{
    KillTimer(t->window, kSearchTimer);
    QwHeap_free(t->search);
    t->search = nullptr;
    t->search_size = 0;
    t->search_timer = 0;
}

// Looks for items by their first letters. Characters typed while the timer runs extend the string;
// after a pause of 2 seconds a new one begins.
void on_char(Tree* t, char c)
{
    // The cast keeps characters from 0x80 up, which are negative in a signed char, from being
    // taken for control characters.
    if (!t->first_root || static_cast<unsigned char>(c) < ' ')
        return;
    if (t->search_timer) {
        int length = static_cast<int>(std::strlen(t->search));
        // Room is needed for the new character and the terminator: at 32 bytes, the 32nd character
        // needs 33 and makes the buffer grow to 64.
        if (length + 2 > t->search_size) {
            auto* grown = static_cast<char*>(
                QwHeap_realloc(t->search, static_cast<size_t>(t->search_size + kSearchGrowth)));
            if (!grown)
                return;
            t->search = grown;
            t->search_size += kSearchGrowth;
        }
        t->search[length] = c;
        t->search[length + 1] = '\0';
    } else {
        if (!t->search) {
            t->search = static_cast<char*>(QwHeap_malloc(kSearchGrowth));
            if (!t->search)
                return;
            t->search_size = kSearchGrowth;
        }
        t->search[0] = c;
        t->search[1] = '\0';
    }
    Item* from = t->selected;
    // A first letter searches from the row after the selection, so typing it again later moves on.
    // A longer string starts at the selection itself, which may still match.
    if (!t->search[1] && from)
        from = next_displayed(from) ? next_displayed(from) : t->first_root;
    Item* found = search_from(t, from, t->search);
    // When the longer string fits nothing, the last character starts a new one. Typing "a" twice
    // where no item begins with "aa" therefore goes to the next item with "a".
    if (!found && t->search[1]) {
        t->search[0] = c;
        t->search[1] = '\0';
        found = search_from(
            t, t->selected && next_displayed(t->selected) ? next_displayed(t->selected) : t->first_root,
            t->search);
    }
    if (found)
        select_item(t, found, TVC_BYKEYBOARD);
    t->search_timer = kSearchTimer;
    // Restarts the full time after each character.
    SetTimer(t->window, kSearchTimer, kSearchTime, nullptr);
}

void on_scroll(Tree* t, bool vertical, UINT code, int thumb)
{
    // The limits below depend on current rows and widths.
    ensure_layout(t);
    if (vertical) {
        int page = std::max(1, whole_items(t));
        int total = displayed_count(t);
        int pos = t->scroll_y;
        switch (code) {
        case SB_LINEUP:
            --pos;
            break;
        case SB_LINEDOWN:
            ++pos;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            // One past the furthest position; scroll_to brings it back into range.
            pos = total;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            pos = thumb;
            break;
        default:
            return;
        }
        scroll_to(t, pos, t->scroll_x);
    } else {
        RECT c;
        GetClientRect(t->window, &c);
        int pos = t->scroll_x;
        switch (code) {
        case SB_LINELEFT:
            pos -= kHorizontalLine;
            break;
        case SB_LINERIGHT:
            pos += kHorizontalLine;
            break;
        case SB_PAGELEFT:
            pos -= c.right;
            break;
        case SB_PAGERIGHT:
            pos += c.right;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            pos = thumb;
            break;
        default:
            return;
        }
        int widest = 0;
        for (Item* it = first_displayed(t); it; it = next_displayed(it))
            widest = std::max<int>(widest, it->rect.right);
        // Limited here already, so that a step at the edge is seen as no change and causes no
        // repaint.
        scroll_to(t, t->scroll_y, std::clamp(pos, 0, std::max(0, widest - static_cast<int>(c.right))));
    }
}

// Turning the wheel with the middle button held scrolls sideways.
void on_wheel(Tree* t, WPARAM wparam)
{
    int delta = static_cast<short>(HIWORD(wparam));
    bool horizontal = (LOWORD(wparam) & MK_MBUTTON) != 0;
    int& sum = horizontal ? t->wheel_x : t->wheel_y;
    sum += delta;
    // A setting below 0 is taken as 0: the notches are used up but nothing moves.
    int lines = std::max(0, shMouseWheelScrollLines());
    // Only whole notches of 120 scroll. A fine wheel that sends 40 at a time scrolls on every
    // third message, and the remainder waits in the sum for the next one.
    while (sum >= WHEEL_DELTA || sum <= -WHEEL_DELTA) {
        bool up = sum > 0;
        sum += up ? -WHEEL_DELTA : WHEEL_DELTA;
        for (int i = 0; i < lines; ++i)
            on_scroll(t, !horizontal,
                      horizontal ? (up ? SB_LINELEFT : SB_LINERIGHT) : (up ? SB_LINEUP : SB_LINEDOWN), 0);
    }
}

QWImageList create_drag_image(Tree* t, Item* it)
{
    if (!it)
        return nullptr;
    ensure_layout(t);
    const char* text = item_text(t, it);
    int w = t->image_width + (it->rect.right - it->rect.left);
    // The drawing function takes a flag for the mask: with it the icon is drawn as its mask,
    // otherwise in colour. The text starts 2 pixels after the image column, as it does in paint.
    return qw::controls::drag_image(t->window, t->font, w, t->item_height, [&](HDC mem, bool mask) {
        if (t->normal_list)
            QWImageList_DrawEx(t->normal_list, it->d.iImage, mem, 0, t->image_offset, 0, 0, CLR_NONE, CLR_NONE,
                               mask ? ILD_MASK : ILD_NORMAL);
        SetTextColor(mem, RGB(0, 0, 0));
        TextOutA(mem, t->image_width + 2, 1, text, static_cast<int>(std::strlen(text)));
    });
}

// ---- the record -------------------------------------------------------------------------------

void make_bold(Tree* t)
{
    if (t->bold_font)
        DeleteObject(t->bold_font);
    LOGFONTA lf{};
    GetObjectA(t->font, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    t->bold_font = shCreateFontIndirect(&lf);
}

void on_style(Tree* t, DWORD style)
{
    // Buttons are part of the line glyphs, so without lines there are none, nor a column for them
    // at the root. Just the tree's own copy of the style is changed.
    if (!(style & TVS_HASLINES))
        style &= ~static_cast<DWORD>(TVS_HASBUTTONS | TVS_LINESATROOT);
    t->style = style;
    invalidate_all(t);
}

Tree* create_record(HWND window)
{
    auto* t = static_cast<Tree*>(QwHeap_calloc(1, sizeof(Tree)));
    if (!t)
        return nullptr;
    t->window = window;
    t->background = GetSysColor(COLOR_WINDOW);
    t->redraw = t->layout_dirty = TRUE;
    t->font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    t->indent = kIndent;
    t->glyph_width = kGlyphWidth;
    // Stored before the steps below, which can cause messages to this window; those then find the
    // record.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(t));
    on_style(t, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)));
    make_bold(t);
    // Last, as it needs the fonts and the glyph width.
    measure_height(t);
    return t;
}

// The items are normally gone by now through WM_DESTROY; the loop deals with any added since. The
// normal font and the two image lists are left to their owners.
void destroy_record(HWND window, Tree* t)
{
    while (t->last_root)
        delete_one(t, t->last_root);
    if (t->bold_font)
        DeleteObject(t->bold_font);
    if (t->glyphs)
        QWImageList_Destroy(t->glyphs);
    QwHeap_free(t->search);
    SetWindowLongPtrA(window, 0, 0);
    QwHeap_free(t);
}

QWImageList set_image_list(Tree* t, WPARAM which, QWImageList list)
{
    // Any kind of list other than these two is refused with null.
    QWImageList* slot = which == TVSIL_NORMAL ? &t->normal_list : which == TVSIL_STATE ? &t->state_list : nullptr;
    if (!slot)
        return nullptr;
    QWImageList old = *slot;
    *slot = list;
    measure_height(t);
    invalidate_all(t);
    // The old list goes back to the caller, who has to destroy it if it is no longer needed.
    return old;
}

// The message table, called with a record that exists. Handles from messages pass through valid,
// here or in the function called, before an item is used.
LRESULT dispatch(Tree* t, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        end_edit(t, true);
        // Done here and not at WM_NCDESTROY so that the parent receives the TVN_DELETEITEMA
        // notifications while the window still works.
        delete_item(t, kRoot);
        return DefWindowProcA(t->window, message, wparam, lparam);
    case WM_SIZE:
        invalidate_all(t);
        return 0;
    case WM_SETFOCUS:
        notify_plain(t, NM_SETFOCUS);
        t->has_focus = TRUE;
        // A tree that gets the focus must have a selection for the arrow keys to start from.
        if (!t->selected) {
            ensure_layout(t);
            select_item(t, t->first_visible ? t->first_visible : t->first_root, TVC_UNKNOWN);
        }
        invalidate_item(t, t->selected);
        return 0;
    case WM_KILLFOCUS:
        notify_plain(t, NM_KILLFOCUS);
        t->has_focus = FALSE;
        invalidate_item(t, t->selected);
        return 0;
    case WM_ENABLE:
        InvalidateRect(t->window, nullptr, TRUE);
        return 0;
    case WM_SETREDRAW:
        t->redraw = static_cast<BOOL>(wparam);
        if (t->redraw)
            invalidate_all(t);
        return 0;
    case WM_PAINT:
        paint(t);
        return 0;
    case WM_ERASEBKGND:
        // paint fills every pixel itself, so erasing beforehand would only add flicker.
        return 1;
    case WM_SYSCOLORCHANGE:
        t->background = GetSysColor(COLOR_WINDOW);
        build_glyphs(t);
        InvalidateRect(t->window, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        t->font = wparam ? reinterpret_cast<HFONT>(wparam) : static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
        // Bold font, metrics and rectangles each depend on the step before, so the order matters.
        make_bold(t);
        measure_height(t);
        invalidate_all(t);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t->font);
    case WM_STYLECHANGED:
        if (wparam == static_cast<WPARAM>(GWL_STYLE))
            on_style(t, reinterpret_cast<const STYLESTRUCT*>(lparam)->styleNew);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        on_key_down(t, wparam, lparam);
        return 0;
    case WM_CHAR:
        on_char(t, static_cast<char>(wparam));
        return 0;
    case WM_COMMAND:
        return on_command(t, wparam, lparam);
    case WM_TIMER:
        if (wparam == kEditTimer) {
            // One shot: the timer would otherwise open the editor again after every delay.
            KillTimer(t->window, kEditTimer);
            t->edit_timer = 0;
            begin_edit(t, t->selected);
        } else if (wparam == kSearchTimer) {
            end_search(t);
        }
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        on_scroll(t, message == WM_VSCROLL, LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        on_button_down(t, message == WM_RBUTTONDOWN, point_of(lparam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        on_button_up(t, message == WM_RBUTTONUP, point_of(lparam));
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        // Also stops the timer that the first click of the pair may have started for editing.
        end_edit(t, false);
        // A parent that returns nonzero has dealt with the double click, and the branch is not
        // toggled.
        if (!notify_plain(t, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK)) {
            TVHITTESTINFO info{point_of(lparam), 0, nullptr};
            if (Item* it = hit_test(t, &info))
                expand(t, it, TVE_TOGGLE, true);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        on_mouse_move(t, point_of(lparam));
        return 0;
    case WM_CAPTURECHANGED:
        t->drag_pending = FALSE;
        return 0;
    case WM_MOUSEWHEEL:
        on_wheel(t, wparam);
        return 0;
    case TVM_INSERTITEMA:
        return reinterpret_cast<LRESULT>(insert_item(t, reinterpret_cast<const TVINSERTSTRUCTA*>(lparam)));
    case TVM_DELETEITEM:
        return delete_item(t, reinterpret_cast<HTREEITEM>(lparam));
    case TVM_EXPAND:
        return expand(t, valid(reinterpret_cast<HTREEITEM>(lparam)), static_cast<UINT>(wparam), false);
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        HTREEITEM asked = nullptr;
        // The caller passes the item's handle in the first bytes of the rectangle that receives
        // the answer, so it has to be read before anything is written.
        if (r)
            std::memcpy(&asked, r, sizeof asked);
        Item* it = valid(asked);
        RECT row;
        if (!it || !row_rect(t, it, &row))
            return FALSE;
        // Nonzero asks for the label alone, zero for the whole row.
        if (wparam) {
            *r = it->rect;
            OffsetRect(r, -t->scroll_x, row.top - r->top);
        } else {
            *r = row;
        }
        return TRUE;
    }
    case TVM_GETCOUNT:
        return t->count;
    case TVM_GETINDENT:
        return t->indent;
    case TVM_SETINDENT:
        t->indent = std::max(static_cast<int>(wparam), 0);
        invalidate_all(t);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wparam == TVSIL_NORMAL  ? t->normal_list
                                         : wparam == TVSIL_STATE ? t->state_list
                                                                 : nullptr);
    case TVM_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(set_image_list(t, wparam, reinterpret_cast<QWImageList>(lparam)));
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            next_item(t, static_cast<UINT>(wparam), reinterpret_cast<HTREEITEM>(lparam)));
    case TVM_SELECTITEM: {
        Item* it = valid(reinterpret_cast<HTREEITEM>(lparam));
        // A null or bad handle arrives here as null and clears the selection.
        if (wparam == TVGN_CARET)
            return select_item(t, it, TVC_UNKNOWN);
        if (wparam == TVGN_DROPHILITE) {
            // At most one item carries the highlight through t->drop, so the old one is cleared
            // first; a null handle just clears.
            clear_drop(t);
            if (it) {
                it->d.state |= TVIS_DROPHILITED;
                t->drop = it;
                invalidate_item(t, it);
            }
            return TRUE;
        }
        if (wparam == TVGN_FIRSTVISIBLE && it) {
            ensure_layout(t);
            int index = displayed_index(t, it);
            if (index < 0)
                return FALSE;
            scroll_to(t, index, t->scroll_x);
            return TRUE;
        }
        return FALSE;
    }
    case TVM_GETITEMA:
        return get_item(t, reinterpret_cast<ItemDescription*>(lparam));
    case TVM_SETITEMA:
        return set_item(t, reinterpret_cast<const ItemDescription*>(lparam));
    case TVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(begin_edit(t, valid(reinterpret_cast<HTREEITEM>(lparam))));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(t->edit);
    case TVM_GETVISIBLECOUNT:
        return whole_items(t);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lparam);
        return info ? reinterpret_cast<LRESULT>(handle_of(hit_test(t, info))) : 0;
    }
    case TVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(create_drag_image(t, valid(reinterpret_cast<HTREEITEM>(lparam))));
    case TVM_SORTCHILDREN:
        // Sorting whole branches in one message is not offered; QWTreeView_SortAllCB walks the
        // levels itself.
        if (wparam)
            return FALSE;
        return sort_children(t, reinterpret_cast<HTREEITEM>(lparam), nullptr);
    case TVM_SORTCHILDRENCB: {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lparam);
        if (wparam || !cb || !cb->lpfnCompare)
            return FALSE;
        return sort_children(t, cb->hParent, cb);
    }
    case TVM_ENSUREVISIBLE: {
        Item* it = valid(reinterpret_cast<HTREEITEM>(lparam));
        if (!it)
            return FALSE;
        // From the innermost parent outwards. The parent window can refuse an expansion, and then
        // ensure_visible finds no row and does not scroll.
        for (Item* p = it->parent; p; p = p->parent)
            if (!expanded(p))
                expand(t, p, TVE_EXPAND, false);
        ensure_layout(t);
        ensure_visible(t, it);
        return TRUE;
    }
    case TVM_ENDEDITLABELNOW:
        end_edit(t, wparam != 0);
        return TRUE;
    case TVM_GETISEARCHSTRINGA:
        if (!t->search_timer || !t->search)
            return 0;
        // The returned length excludes the terminator, so the caller needs one byte more. Asking
        // with a null pointer first gives the length alone.
        if (lparam)
            std::strcpy(reinterpret_cast<char*>(lparam), t->search);
        return static_cast<LRESULT>(std::strlen(t->search));
    default:
        return DefWindowProcA(t->window, message, wparam, lparam);
    }
}

// ---- exports through messages -----------------------------------------------------------------

HTREEITEM tree_next(HWND w, UINT code, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(w, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Asks for the low 16 state bits. The structure starts zeroed, so a bad handle reads as state 0.
UINT tree_state(HWND w, HTREEITEM item)
{
    TVITEMA d{};
    d.mask = TVIF_STATE | TVIF_HANDLE;
    d.hItem = item;
    d.stateMask = 0xFFFF;
    SendMessageA(w, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&d));
    return d.state;
}

void expand_subtree(HWND w, HTREEITEM item)
{
    // The item is expanded before its children are fetched, because a parent may insert them only
    // when asked to expand. Items without children refuse the message, and the loop then finds
    // nothing.
    if (!(tree_state(w, item) & TVIS_EXPANDED))
        SendMessageA(w, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    for (HTREEITEM c = tree_next(w, TVGN_CHILD, item); c; c = tree_next(w, TVGN_NEXT, c))
        expand_subtree(w, c);
}

void sort_subtree(HWND w, HTREEITEM parent, const TVSORTCB* sort)
{
    // Each level needs its own hParent, so a copy is changed and the caller's structure stays as
    // it was.
    TVSORTCB level = *sort;
    level.hParent = parent;
    SendMessageA(w, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&level));
    // Fetched after the sort, which may have put another child in front. Sorting the levels below
    // does not disturb the chain walked here.
    HTREEITEM first = parent == TVI_ROOT ? tree_next(w, TVGN_ROOT, nullptr) : tree_next(w, TVGN_CHILD, parent);
    for (HTREEITEM c = first; c; c = tree_next(w, TVGN_NEXT, c))
        sort_subtree(w, c, sort);
}

}  // namespace

extern "C" {

LRESULT CALLBACK QWTreeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Tree* t = record_of(window);
    // The record begins with WM_CREATE; earlier messages, and all of them if the allocation fails,
    // get the default treatment.
    if (message == WM_CREATE && !t)
        t = create_record(window);
    if (!t)
        return DefWindowProcA(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // Default handling comes first, as the record is gone after the next line. destroy_record
        // also clears the window's slot.
        DefWindowProcA(window, message, wparam, lparam);
        destroy_record(window, t);
        return 0;
    }
    return dispatch(t, message, wparam, lparam);
}

LRESULT CALLBACK QWTreeEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // VK_RETURN and the character of the Enter key are both 13, so one test serves all three
    // messages. Moving the focus away sends EN_KILLFOCUS, on which on_command posts the end of the
    // edit with the text kept.
    if ((message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) && wparam == VK_RETURN) {
        SetFocus(GetParent(window));
        return 0;
    }
    return CallWindowProcA(g_edit_proc, window, message, wparam, lparam);
}

void QWAPI QWTreeView_ExpandAll(HWND window, HTREEITEM item)
{
    if (!window)
        return;
    if (!item || item == TVI_ROOT) {
        HTREEITEM first = tree_next(window, TVGN_ROOT, nullptr);
        for (HTREEITEM r = first; r; r = tree_next(window, TVGN_NEXT, r))
            expand_subtree(window, r);
        // Each expansion may have scrolled the tree, so the view is put back to the first root.
        if (first)
            SendMessageA(window, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(first));
        return;
    }
    expand_subtree(window, item);
}

int QWAPI QWTreeView_GetLevel(HWND window, HTREEITEM item)
{
    if (!window || !item || item == TVI_ROOT)
        return 0;
    // Counts parents, so a root has level 0, the same answer as for a null window or item.
    int level = 0;
    for (HTREEITEM p = tree_next(window, TVGN_PARENT, item); p; p = tree_next(window, TVGN_PARENT, p))
        ++level;
    return level;
}

// Makes the window's height fit whole rows. The row count is rounded down: a client height of 100
// with rows of 18 holds 5, so the client becomes 90 and the frame is added again.
int QWAPI QWTreeView_SetIntegralHeight(HWND window)
{
    if (!window)
        return 0;
    HTREEITEM first = tree_next(window, TVGN_FIRSTVISIBLE, nullptr);
    int visible = static_cast<int>(SendMessageA(window, TVM_GETVISIBLECOUNT, 0, 0));
    if (!first || visible <= 0)
        return 0;
    RECT r{};
    // TVM_GETITEMRECT expects the handle at the start of the rectangle.
    std::memcpy(&r, &first, sizeof first);
    if (!SendMessageA(window, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r)))
        return 0;
    int item_height = r.bottom - r.top;
    RECT window_rect, client;
    GetWindowRect(window, &window_rect);
    GetClientRect(window, &client);
    // Everything in the height that is not client area, such as borders and a horizontal scroll
    // bar.
    int frame = (window_rect.bottom - window_rect.top) - client.bottom;
    SetWindowPos(window, nullptr, 0, 0, window_rect.right - window_rect.left, frame + visible * item_height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

BOOL QWAPI QWTreeView_SortAllCB(HWND window, TVSORTCB* sort)
{
    if (!window || !sort)
        return FALSE;
    // Without a parent the sort starts at the roots; otherwise it covers just the branch below the
    // given item. The results of the single sorts are not passed on.
    sort_subtree(window, sort->hParent && sort->hParent != TVI_ROOT ? sort->hParent : TVI_ROOT, sort);
    return TRUE;
}

int QWAPI QWTreeView_Register(void)
{
    WNDCLASSA own{};
    // CS_DBLCLKS is what makes Windows send the double-click messages that dispatch handles.
    own.style = CS_GLOBALCLASS | CS_DBLCLKS;
    own.lpfnWndProc = QWTreeProc;
    // Holds the record pointer that record_of reads at offset 0.
    own.cbWndExtra = sizeof(void*);
    own.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    return qw::controls::register_copy_or_own(kSystemTreeClass, QW_TREEVIEW_CLASS, own) != 0;
}

void QWAPI QWTreeView_Unregister(void) { qw::controls::unregister_class(QW_TREEVIEW_CLASS); }

}  // extern "C"
