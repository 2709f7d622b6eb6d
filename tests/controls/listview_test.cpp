// The platform's own list view (forced): items, columns and their messages; notifications and
// callback texts; sorting; layout per view against positions computed from the system metrics
// and the test's image sizes; scrolling; clicks, keys, incremental search and label editing;
// the header's notifications; the callback texts and a report without columns also on the global
// copy of Wine's class. Timers are driven by sending WM_TIMER.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "foundation/foundation.h"
#include "tests/controls/notify_log.h"
#include "tests/support/message_recorder.h"

namespace {

using qw_test::Note;
using qw_test::NotifyLog;

constexpr int kId = 5;
constexpr UINT kFS = LVIS_FOCUSED | LVIS_SELECTED;

class OwnListView : public ::testing::Test {
protected:
    virtual bool own_implementation() const { return true; }
    void SetUp() override
    {
        qw::controls::force_own_implementations(own_implementation());
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        NotifyLog::clear();
        parent = NotifyLog::parent();
        keys(false, false);
    }
    void TearDown() override
    {
        keys(false, false);
        NotifyLog::destroy_children();
        NotifyLog::clear();
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
    }
    HWND make(DWORD style, int w = 300, int h = 200)
    {
        lv = CreateWindowExA(0, QW_LISTVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                             reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr), nullptr);
        return lv;
    }
    // Image lists of 32 by 32 and 16 by 16 images, no state images.
    void images()
    {
        small = QWImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 4, 4);
        normal = QWImageList_Create(32, 32, ILC_COLOR | ILC_MASK, 4, 4);
        SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
        SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
        SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_STATE, 0);
    }
    // Inserts an item; a null text gives a callback label.
    int add(int index, const char* text, LPARAM value = 0)
    {
        LVITEMA item{};
        item.mask = LVIF_PARAM | (text ? LVIF_TEXT : 0);
        item.iItem = index;
        item.pszText = const_cast<char*>(text);
        item.lParam = value;
        return static_cast<int>(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    void add_many(int n)
    {
        for (int i = 0; i < n; ++i) {
            std::string text = "Item " + std::to_string(i);
            add(i, text.c_str(), i);
        }
    }
    int column(int index, int width, const char* title = nullptr)
    {
        LVCOLUMNA c{};
        c.mask = LVCF_WIDTH | (title ? LVCF_TEXT : 0);
        c.cx = width;
        c.pszText = const_cast<char*>(title);
        return static_cast<int>(
            SendMessageA(lv, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
    }
    std::string text(int index, int sub = 0)
    {
        char buffer[64] = "";
        LVITEMA item{};
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(lv, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    void set_text(int index, int sub, const char* t)
    {
        LVITEMA item{};
        item.iSubItem = sub;
        item.pszText = const_cast<char*>(t);
        SendMessageA(lv, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    UINT state(int index)
    {
        return static_cast<UINT>(SendMessageA(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(index), 0xFFFF));
    }
    std::vector<int> selected()
    {
        std::vector<int> out;
        for (int i = 0; i < count(); ++i)
            if (state(i) & LVIS_SELECTED)
                out.push_back(i);
        return out;
    }
    int count() { return static_cast<int>(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0)); }
    RECT item_rect(int index, int code)
    {
        RECT r{code, 0, 0, 0};
        SendMessageA(lv, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    POINT position(int index)
    {
        POINT p{-1, -1};
        SendMessageA(lv, LVM_GETITEMPOSITION, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&p));
        return p;
    }
    POINT label_centre(int index)
    {
        RECT r = item_rect(index, LVIR_LABEL);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void keys(bool ctrl, bool shift)
    {
        BYTE k[256];
        GetKeyboardState(k);
        k[VK_CONTROL] = ctrl ? 0x80 : 0;
        k[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(k);
    }
    void click(POINT p, bool right = false)
    {
        SendMessageA(lv, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                     MAKELPARAM(p.x, p.y));
        SendMessageA(lv, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    void key(WPARAM vk) { SendMessageA(lv, WM_KEYDOWN, vk, 0); }
    static int font_height(const char* t)
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        SIZE s{};
        GetTextExtentPoint32A(dc, t, lstrlenA(t), &s);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return s.cy;
    }
    static int font_width(const char* t)
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        SIZE s{};
        GetTextExtentPoint32A(dc, t, lstrlenA(t), &s);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return s.cx;
    }
    int row_height() const { return std::max(font_height("Sample"), 16 + 1); }
    int header_height() const
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return tm.tmHeight + 4;
    }

    HWND parent = nullptr;
    HWND lv = nullptr;
    QWImageList small = nullptr, normal = nullptr;
};

// The tests that hold for the common controls' interface also run on the global copy of Wine's
// class, which the registration makes on Windows 4 and later; the others assert what only the
// platform's own implementation does.
class ListViewOnBoth : public OwnListView, public ::testing::WithParamInterface<bool> {
protected:
    bool own_implementation() const override { return GetParam(); }
};

TEST_F(OwnListView, ClassDataAndMessagesOfTheDataModel)
{
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_LISTVIEW_CLASS, &wc));
    EXPECT_EQ(wc.lpfnWndProc, QWListViewProc);
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS));
    EXPECT_EQ(wc.cbWndExtra, 4);

    make(LVS_REPORT);
    EXPECT_EQ(SendMessageA(lv, WM_GETDLGCODE, 0, 0), 0x81);
    EXPECT_EQ(add(0, "a"), 0);
    EXPECT_EQ(add(1, "b"), 1);  // at count: appended
    EXPECT_EQ(add(3, "x"), -1);
    EXPECT_EQ(add(-1, "x"), -1);
    EXPECT_EQ(add(0, "c"), 0);
    EXPECT_EQ(text(0) + text(1) + text(2), "cab");

    // The first column only on a list without columns; deleting column 0 promotes column 1.
    EXPECT_EQ(column(0, 50, "One"), 0);
    EXPECT_EQ(column(0, 60, "Zero"), -1);
    EXPECT_EQ(column(1, 70, "Two"), 1);
    EXPECT_EQ(column(3, 70), -1);
    EXPECT_EQ(SendMessageA(lv, LVM_DELETECOLUMN, 0, 0), 1);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 70);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0), 0);

    // The callback mask accepts only the focus and selection bits.
    EXPECT_EQ(SendMessageA(lv, LVM_SETCALLBACKMASK, LVIS_SELECTED, 0), 1);
    EXPECT_EQ(SendMessageA(lv, LVM_SETCALLBACKMASK, LVIS_CUT, 0), 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCALLBACKMASK, 0, 0), LVIS_SELECTED);

    // A sub-item outside the columns, and redraw bounds.
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = 0;
    item.iSubItem = 1;
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
    item.iSubItem = 0;
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(SendMessageA(lv, LVM_REDRAWITEMS, 0, 2), 1);
    EXPECT_EQ(SendMessageA(lv, LVM_REDRAWITEMS, 2, 1), 0);
    EXPECT_EQ(SendMessageA(lv, LVM_REDRAWITEMS, 0, 3), 0);

    // A copy into a buffer of size 0 copies nothing.
    char buffer[4] = "zzz";
    LVITEMA get{};
    get.pszText = buffer;
    get.cchTextMax = 0;
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&get)), 0);
    EXPECT_STREQ(buffer, "zzz");

    // An item count whose size overflows changes nothing; insertions still work.
    EXPECT_EQ(SendMessageA(lv, LVM_SETITEMCOUNT, 0x7FFFFFFF, 0), 0);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(add(3, "d"), 3);
    EXPECT_EQ(text(3), "d");
}

TEST_F(OwnListView, NextItemByStateIndexAndGeometry)
{
    make(LVS_REPORT);
    images();
    column(0, 100);
    add_many(6);
    LVITEMA st{};
    st.state = st.stateMask = LVIS_SELECTED;
    for (int i : {2, 4})
        SendMessageA(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&st));
    const struct {
        int start;
        UINT flags;
        int answer;
    } cases[] = {
        {-1, LVNI_SELECTED, 2},
        {2, LVNI_SELECTED, 4},
        {4, LVNI_SELECTED, -1},
        {3, LVNI_SELECTED | LVNI_ABOVE, 2},
        {3, LVNI_SELECTED | LVNI_BELOW, 4},
        {1, LVNI_BELOW, 2},
        {-2, LVNI_ALL, -1},
        {6, LVNI_ALL, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(c.start), c.flags), c.answer)
            << c.start << " " << c.flags;

    // In the icon view by geometry: items 0 1 2 / 3 4 5 in rows.
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_AUTOARRANGE);
    SendMessageA(lv, LVM_ARRANGE, LVA_DEFAULT, 0);
    int sx = 32 + GetSystemMetrics(SM_CXICONSPACING) - GetSystemMetrics(SM_CXICON);
    int per_row = 0;
    for (int x = 0; x == 0 || 300 - GetSystemMetrics(SM_CXVSCROLL) >= x + sx; x += sx)
        ++per_row;
    ASSERT_GE(per_row, 2);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, 0, LVNI_TORIGHT), 1);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, 0, LVNI_BELOW), per_row < 6 ? per_row : -1);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, 1, LVNI_TOLEFT), 0);
}

TEST_F(OwnListView, DeletionNotificationsAndTheFocus)
{
    make(LVS_REPORT);
    add_many(10);
    NotifyLog::clear();
    // Deleting the focused last item moves the focus to the new last.
    LVITEMA st{};
    st.mask = LVIF_STATE;
    st.iItem = 9;
    st.state = st.stateMask = LVIS_FOCUSED;
    SendMessageA(lv, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(SendMessageA(lv, LVM_DELETEITEM, 9, 0), 1);
    NotifyLog::clear();
    key(VK_SPACE);  // selects the focused item
    EXPECT_EQ(NotifyLog::only({LVN_ITEMCHANGED}),
              (std::vector<Note>{{LVN_ITEMCHANGED, 8, LVIS_SELECTED, 0, LVIF_STATE}}));

    NotifyLog::clear();
    EXPECT_EQ(SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0), 1);
    std::vector<Note> expected;
    for (int i = 8; i >= 0; --i)
        expected.push_back({LVN_DELETEITEM, i, i});
    expected.push_back({LVN_DELETEALLITEMS, -1});
    EXPECT_EQ(NotifyLog::notes, expected);
    EXPECT_EQ(count(), 0);
}

TEST_P(ListViewOnBoth, CallbackLabelsAreAskedWhenPaintedGotAndSearched)
{
    make(LVS_REPORT);
    column(0, 120);
    for (int i = 0; i < 10; ++i)
        add(i, nullptr, i);
    NotifyLog::on_dispinfo = [](NMHDR* hdr) {
        auto* di = reinterpret_cast<NMLVDISPINFOA*>(hdr);
        wsprintfA(di->item.pszText, "Row %d", di->item.iItem);
    };
    NotifyLog::notes.clear();
    UpdateWindow(lv);
    EXPECT_FALSE(NotifyLog::only({LVN_GETDISPINFOA}).empty());
    NotifyLog::notes.clear();
    EXPECT_EQ(text(3), "Row 3");
    EXPECT_EQ(NotifyLog::notes, (std::vector<Note>{{LVN_GETDISPINFOA, 3, 0}}));

    // A wrapping search from item 5 asks 6 to 9, then 0 to 5.
    NotifyLog::notes.clear();
    LVFINDINFOA find{};
    find.flags = LVFI_STRING | LVFI_WRAP;
    find.psz = "nothing";
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, 5, reinterpret_cast<LPARAM>(&find)), -1);
    std::vector<int> asked;
    for (const Note& n : NotifyLog::only({LVN_GETDISPINFOA}))
        asked.push_back(n.item);
    EXPECT_EQ(asked, (std::vector<int>{6, 7, 8, 9, 0, 1, 2, 3, 4, 5}));
    find.psz = "ROW 2";
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, 5, reinterpret_cast<LPARAM>(&find)), 2);
    find.flags = LVFI_STRING;
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, 5, reinterpret_cast<LPARAM>(&find)), -1);
    find.flags = LVFI_PARAM;
    find.lParam = 7;
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)), 7);
}

// Comparisons by lParam, recorded in call order.
std::vector<std::pair<LPARAM, LPARAM>> g_compared;
int CALLBACK by_value_descending(LPARAM a, LPARAM b, LPARAM sort_value)
{
    g_compared.emplace_back(a, b);
    EXPECT_EQ(sort_value, 77);
    return a < b ? 1 : a > b ? -1 : 0;
}

int CALLBACK by_value_ascending(LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : a > b ? 1 : 0; }

TEST_F(OwnListView, SortingMovesRecordsWithTheirSubItemTexts)
{
    make(LVS_REPORT);
    column(0, 80);
    column(1, 80);
    const char* labels[] = {"b", "d", "a", "c"};
    const LPARAM values[] = {2, 4, 1, 3};
    for (int i = 0; i < 4; ++i) {
        add(i, labels[i], values[i]);
        set_text(i, 1, (std::string("sub ") + labels[i]).c_str());
    }
    g_compared.clear();
    EXPECT_EQ(SendMessageA(lv, LVM_SORTITEMS, 77, reinterpret_cast<LPARAM>(by_value_descending)), 1);
    EXPECT_FALSE(g_compared.empty());
    EXPECT_EQ(text(0) + text(1) + text(2) + text(3), "dcba");
    EXPECT_EQ(text(0, 1), "sub d");
    EXPECT_EQ(text(3, 1), "sub a");
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = 1;
    SendMessageA(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.lParam, 3);

    // Through the export, in the icon view: the icons are arranged in the new order.
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_ICON);
    images();
    EXPECT_EQ(QWListView_SortItems(lv, by_value_ascending, 0), 1);
    EXPECT_EQ(text(0) + text(1) + text(2) + text(3), "abcd");
    EXPECT_LT(position(0).x, position(1).x);
    EXPECT_LT(position(1).x, position(2).x);
}

TEST_F(OwnListView, ReportAndListLayoutsFromTheMetrics)
{
    make(LVS_REPORT);
    images();
    column(0, 100, "Name");
    column(1, 60, "Size");
    add(0, "Alpha");
    add(1, "Beta");
    int rh = row_height(), hh = header_height();
    // State image 0 wide, icon 16 by 16 next to it, label next to the icon within column 0.
    POINT p = position(1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, hh + rh);
    RECT icon = item_rect(0, LVIR_ICON);
    EXPECT_EQ(icon.left, -8);
    EXPECT_EQ(icon.top, hh - 2);
    EXPECT_EQ(icon.right - icon.left, 16 + 16);
    EXPECT_EQ(icon.bottom - icon.top, 16 + 4);
    RECT label = item_rect(0, LVIR_LABEL);
    EXPECT_EQ(label.left, 16);
    EXPECT_EQ(label.right, 16 + font_width("Alpha") + 2);
    EXPECT_EQ(label.bottom - label.top, rh);
    HWND header = GetDlgItem(lv, 1003);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
    RECT view{};
    SendMessageA(lv, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view));
    EXPECT_EQ(view.right, 160);

    // List view: cells down a column, the cell width the widest label or 96, plus the image.
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_LIST);
    for (int i = 2; i < 30; ++i)
        add(i, "x");
    int rows = (200 - GetSystemMetrics(SM_CYHSCROLL)) / rh;
    int cell = 96 + 16;
    p = position(rows);
    EXPECT_EQ(p.x, cell);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(position(rows - 1).y, (rows - 1) * rh);
}

TEST_F(OwnListView, IconLayoutsPlaceNewItemsAndKeepIndexOrder)
{
    make(LVS_ICON | LVS_AUTOARRANGE);
    images();
    int sx = 32 + GetSystemMetrics(SM_CXICONSPACING) - GetSystemMetrics(SM_CXICON);
    int sy = 32 + GetSystemMetrics(SM_CYICONSPACING) - GetSystemMetrics(SM_CYICON);
    int room = 300 - GetSystemMetrics(SM_CXVSCROLL);
    add_many(3);
    // Rows from (0, 2): icon left = cell x + (spacing - 32) / 2.
    auto expected = [&](int i) {
        int per_row = 1;
        while (room >= (per_row + 1) * sx)
            ++per_row;
        return POINT{(i % per_row) * sx + (sx - 32) / 2, 2 + (i / per_row) * sy};
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(position(i).x, expected(i).x) << i;
        EXPECT_EQ(position(i).y, expected(i).y) << i;
    }
    // Two items at one position keep their index order when arranged.
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_ICON);
    POINT at{100, 100};
    SendMessageA(lv, LVM_SETITEMPOSITION32, 0, reinterpret_cast<LPARAM>(&at));
    SendMessageA(lv, LVM_SETITEMPOSITION32, 2, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(position(0).x, 100);
    EXPECT_EQ(position(2).y, 100);
    EXPECT_EQ(SendMessageA(lv, LVM_ARRANGE, LVA_ALIGNTOP, 0), 1);
    // Order by position: item 1 (first row), then 0 and 2 at the same place, 0 first.
    EXPECT_EQ(position(1).x, expected(0).x);
    EXPECT_EQ(position(0).x, expected(1).x);
    EXPECT_EQ(position(2).x, expected(2).x);

    // Free layout: an item inserted in the middle leaves the later ones unplaced, and they follow
    // their predecessors.
    add(1, "new");
    POINT p0 = position(0), p1 = position(1), p2 = position(2);
    EXPECT_EQ(p0.x, expected(1).x);
    EXPECT_EQ(p1.x, expected(2).x);  // after item 0's cell
    EXPECT_EQ(p2.x, expected(3).x);
    EXPECT_EQ(p2.y, expected(3).y);
    EXPECT_EQ(SendMessageA(lv, LVM_SETITEMPOSITION32, 9, reinterpret_cast<LPARAM>(&at)), 0);
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_REPORT);
    EXPECT_EQ(SendMessageA(lv, LVM_SETITEMPOSITION32, 0, reinterpret_cast<LPARAM>(&at)), 0);
}

// The pixel at (8, 8) of the list view painted into a memory bitmap (not the screen, which other
// tests' windows may cover).
COLORREF printed_pixel(HWND lv)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
    HGDIOBJ old = SelectObject(mem, bitmap);
    SendMessageA(lv, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
    COLORREF c = GetPixel(mem, 8, 8);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

TEST_P(ListViewOnBoth, AReportWithoutColumnsDrawsNoItem)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER);
    SendMessageA(lv, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    images();
    small = QWImageList_Create(16, 16, ILC_COLOR, 1, 1);
    QWImageList_Destroy(reinterpret_cast<QWImageList>(
        SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small))));
    HBITMAP red = CreateBitmap(16, 16, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, red);
    RECT all{0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, brush);
    SelectObject(mem, old);
    QWImageList_Add(small, red, nullptr);
    add(0, "");
    EXPECT_EQ(printed_pixel(lv), RGB(255, 255, 255));
    column(0, 100);
    EXPECT_EQ(printed_pixel(lv), RGB(255, 0, 0));
    DeleteObject(brush);
    DeleteDC(mem);
    DeleteObject(red);
}

TEST_F(OwnListView, SpacingPageTopAndOriginPerView)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 200, 100);
    images();
    column(0, 150);
    add_many(20);
    int rh = row_height();
    int sx = 32 + GetSystemMetrics(SM_CXICONSPACING) - GetSystemMetrics(SM_CXICON);
    int sy = 32 + GetSystemMetrics(SM_CYICONSPACING) - GetSystemMetrics(SM_CYICON);
    UpdateWindow(lv);
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSPACING, TRUE, 0), MAKELONG(96 + 16, rh));
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSPACING, FALSE, 0), MAKELONG(sx, sy));
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0), 100 / rh);
    SendMessageA(lv, LVM_SCROLL, 0, rh * 2);
    EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 2);
    POINT origin{-1, -1};
    EXPECT_EQ(SendMessageA(lv, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)), 0);
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_ICON);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0), 20);
    EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)), 1);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

TEST_F(OwnListView, ADragImageOfTheItemsRectangles) {
    make(LVS_REPORT | LVS_NOCOLUMNHEADER);
    images();
    column(0, 150);
    add(0, "Alpha");
    POINT at{-1, -1};
    auto list = reinterpret_cast<QWImageList>(SendMessageA(lv, LVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(&at)));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(QWImageList_GetImageCount(list), 1);
    int cx = 0, cy = 0;
    QWImageList_GetIconSize(list, &cx, &cy);
    // The icon [0, 16) and the label [16, 16 + text + 2) of the row's height.
    EXPECT_EQ(cx, 16 + font_width("Alpha") + 2);
    EXPECT_EQ(cy, row_height());
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    QWImageList_Destroy(list);
    EXPECT_EQ(SendMessageA(lv, LVM_CREATEDRAGIMAGE, 1, reinterpret_cast<LPARAM>(&at)), 0);
}

TEST_F(OwnListView, ScrollingByWholeCellsRowsAndWheelNotches)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 200, 100);
    images();
    column(0, 100);
    add_many(40);
    UpdateWindow(lv);
    int rh = row_height();
    // A thumb drag stops at a whole row.
    SendMessageA(lv, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, rh * 3 + rh / 2 - 1), 0);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT), rh * 3);
    SendMessageA(lv, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
    // One notch does not scroll; the second does.
    SendMessageA(lv, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT), 0);
    SendMessageA(lv, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT), rh * shMouseWheelScrollLines());

    // The list view's horizontal thumb stops at whole columns.
    SetWindowLongA(lv, GWL_STYLE, WS_CHILD | WS_VISIBLE | LVS_LIST);
    UpdateWindow(lv);
    int cell = 96 + 16;
    SendMessageA(lv, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, cell + cell / 2 - 1), 0);
    EXPECT_EQ(GetScrollPos(lv, SB_HORZ), cell);
}

TEST_F(OwnListView, EnsureVisibleScrollsByWholeRows)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 200, 100);
    images();
    column(0, 100);
    add_many(20);
    UpdateWindow(lv);
    int rh = row_height();
    EXPECT_EQ(SendMessageA(lv, LVM_ENSUREVISIBLE, 19, FALSE), 1);
    RECT label = item_rect(19, LVIR_LABEL);
    RECT client;
    GetClientRect(lv, &client);
    EXPECT_LE(label.bottom, client.bottom);
    EXPECT_GT(label.bottom, client.bottom - rh);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT) % rh, 0);
    EXPECT_EQ(SendMessageA(lv, LVM_ENSUREVISIBLE, 20, FALSE), 0);
}

// Item 50 of 100, below the last row shown, comes into the last whole row.
TEST_F(OwnListView, EnsureVisibleBringsAnItemFarBelowIntoTheLastWholeRow)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 200, 100);
    images();
    column(0, 100);
    add_many(100);
    UpdateWindow(lv);
    RECT client;
    GetClientRect(lv, &client);
    int rh = row_height(), whole = client.bottom / rh;
    EXPECT_EQ(SendMessageA(lv, LVM_ENSUREVISIBLE, 50, FALSE), 1);
    EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 50 - whole + 1);
    RECT label = item_rect(50, LVIR_LABEL);
    EXPECT_EQ(label.top, (whole - 1) * rh);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT), (50 - whole + 1) * rh);
}

// Page Down goes to the last fully visible item, then a page of whole rows further; Page Up to the
// first fully visible one, then a page up.
TEST_F(OwnListView, PageKeysInTheReportViewMoveByTheRowsOfAPage)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 200, 100);
    images();
    column(0, 150);
    add_many(30);
    SetFocus(lv);
    UpdateWindow(lv);
    RECT client;
    GetClientRect(lv, &client);
    int rh = row_height(), page = client.bottom / rh;
    ASSERT_NE(client.bottom % rh, 0);  // no row ends on the client's bottom edge
    auto focused = [&] {
        return static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    };
    const struct {
        WPARAM key;
        int focus;
    } steps[] = {
        {VK_DOWN, 1},
        {VK_HOME, 0},
        {VK_NEXT, page - 1},
        {VK_NEXT, 2 * page - 1},
        {VK_NEXT, 3 * page - 1},  // shown in the last whole row
        {VK_PRIOR, 2 * page},     // the first whole row
        {VK_PRIOR, page},
        {VK_PRIOR, 0},
        {VK_PRIOR, 0},
    };
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(focused(), s.focus) << s.key;
        EXPECT_EQ(selected(), std::vector<int>{s.focus}) << s.key;
    }
}

// A press on empty space and a drag over items 2 to 4 selects exactly those; moving back leaves
// 2 and 3; the release ends the marquee and keeps the selection.
TEST_F(OwnListView, AMarqueeSelectsTheItemsItMeets)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 300, 200);
    images();
    column(0, 80);
    add_many(6);
    SetFocus(lv);
    UpdateWindow(lv);
    POINT start = label_centre(2), end = label_centre(4), back = label_centre(3);
    start.x = 200;  // right of the only column: no item
    LVHITTESTINFO hit{};
    hit.pt = start;
    ASSERT_EQ(SendMessageA(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    NotifyLog::clear();
    SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    EXPECT_EQ(GetCapture(), lv);
    SendMessageA(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));
    SendMessageA(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(back.x, back.y));
    EXPECT_EQ(selected(), (std::vector<int>{2, 3}));
    SendMessageA(lv, WM_LBUTTONUP, 0, MAKELPARAM(back.x, back.y));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(NotifyLog::only({LVN_BEGINDRAG}).empty());
}

// In the icon view the edit lies over the whole wrapped label: from the label's corner, the text's
// extent measured with word break in the spacing less 4, widened by 4 on each side and 2 above
// and below.
TEST_F(OwnListView, TheIconViewsLabelEditCoversTheWrappedLabel)
{
    make(LVS_ICON | LVS_EDITLABELS, 300, 200);
    images();
    const char* label = "A label long enough to wrap onto lines";
    add(0, label);
    SetFocus(lv);
    UpdateWindow(lv);
    RECT lr = item_rect(0, LVIR_LABEL);
    int spacing = LOWORD(SendMessageA(lv, LVM_GETITEMSPACING, FALSE, 0));
    HDC dc = GetDC(lv);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(lv, WM_GETFONT, 0, 0)));
    RECT text{0, 0, spacing - 4, 0};
    int height = DrawTextA(dc, label, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SIZE one{};
    GetTextExtentPoint32A(dc, "X", 1, &one);
    SelectObject(dc, old);
    ReleaseDC(lv, dc);
    ASSERT_GT(height, one.cy);  // wrapped

    HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE);
    RECT er;
    GetWindowRect(edit, &er);
    MapWindowPoints(nullptr, lv, reinterpret_cast<POINT*>(&er), 2);
    EXPECT_EQ(er.left, lr.left - 4);
    EXPECT_EQ(er.right, lr.left + (text.right - text.left) + 4);
    EXPECT_EQ(er.top, lr.top - 2);
    EXPECT_EQ(er.bottom, lr.top + height + 2);
    SendMessageA(lv, WM_CANCELMODE, 0, 0);
}

TEST_F(OwnListView, ClicksAndTheSelectionRules)
{
    make(LVS_REPORT);
    images();
    column(0, 150);
    add_many(6);
    SetFocus(lv);
    NotifyLog::clear();
    click(label_centre(2));
    EXPECT_EQ(NotifyLog::only({LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}),
              (std::vector<Note>{{LVN_ITEMCHANGING, 0, 0, 0, LVIF_STATE},
                                 {LVN_ITEMCHANGED, 0, 0, 0, LVIF_STATE},
                                 {LVN_ITEMCHANGING, 2, static_cast<int>(kFS), 0, LVIF_STATE},
                                 {LVN_ITEMCHANGED, 2, static_cast<int>(kFS), 0, LVIF_STATE},
                                 {NM_CLICK}}));

    struct Step {
        int item;  // -1: empty space
        bool ctrl, shift, right;
        std::vector<int> after;
    };
    const Step steps[] = {
        {4, false, true, false, {2, 3, 4}},     // Shift: the range from the anchor
        {3, false, false, true, {2, 3, 4}},     // right click on a selected item keeps them
        {1, true, false, false, {1, 2, 3, 4}},  // Ctrl toggles at release
        {1, true, false, false, {2, 3, 4}},    {3, false, false, false, {3}},
        {-1, false, false, false, {}},  // empty space clears (multiple selection)
    };
    for (const Step& s : steps) {
        keys(s.ctrl, s.shift);
        POINT p = s.item >= 0 ? label_centre(s.item) : POINT{250, 150};
        click(p, s.right);
        keys(false, false);
        EXPECT_EQ(selected(), s.after) << "item " << s.item;
    }

    // A Ctrl click toggles the item under the release point.
    keys(true, false);
    POINT press = label_centre(0), release = label_centre(1);
    SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(press.x, press.y));
    SendMessageA(lv, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(release.x, release.y));
    keys(false, false);
    EXPECT_EQ(selected(), (std::vector<int>{1}));

    // Single selection: Ctrl and Shift clicks are plain clicks; empty space changes nothing.
    SetWindowLongA(lv, GWL_STYLE, GetWindowLongA(lv, GWL_STYLE) | LVS_SINGLESEL);
    for (bool ctrl : {true, false}) {
        keys(ctrl, !ctrl);
        click(label_centre(4));
        keys(false, false);
        EXPECT_EQ(selected(), (std::vector<int>{4}));
    }
    click(POINT{250, 150});
    EXPECT_EQ(selected(), (std::vector<int>{4}));
}

TEST_F(OwnListView, ARefusedChangeKeepsTheStateWhileTheFocusMoved)
{
    make(LVS_REPORT);
    images();
    column(0, 150);
    add_many(5);
    SetFocus(lv);
    NotifyLog::answers[LVN_ITEMCHANGING] = 1;
    click(label_centre(3));
    EXPECT_EQ(selected(), std::vector<int>{});
    NotifyLog::clear();
    key(VK_SPACE);  // the focus index is 3 already
    EXPECT_EQ(NotifyLog::only({LVN_ITEMCHANGED}),
              (std::vector<Note>{{LVN_ITEMCHANGED, 3, LVIS_SELECTED, 0, LVIF_STATE}}));
}

TEST_F(OwnListView, KeysMoveTheFocusAndDragsStartBeyondFourPixels)
{
    make(LVS_REPORT | LVS_NOCOLUMNHEADER, 200, 100);
    images();
    column(0, 150);
    add_many(20);
    SetFocus(lv);
    int rh = row_height();
    int whole_rows = 100 / rh;
    auto focused = [&] {
        return static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    };
    const struct {
        WPARAM key;
        int focus;
        std::vector<int> selection;
    } steps[] = {
        {VK_DOWN, 1, {1}},
        {VK_END, 19, {19}},
        {VK_HOME, 0, {0}},
        {VK_NEXT, whole_rows - 1, {whole_rows - 1}},   // the last fully visible item
        {VK_SPACE, whole_rows - 1, {whole_rows - 1}},  // Space never deselects
        {VK_SPACE, whole_rows - 1, {whole_rows - 1}},
    };
    for (const auto& s : steps) {
        NotifyLog::clear();
        key(s.key);
        EXPECT_EQ(focused(), s.focus) << s.key;
        EXPECT_EQ(selected(), s.selection) << s.key;
        EXPECT_EQ(NotifyLog::only({LVN_KEYDOWN}), (std::vector<Note>{{LVN_KEYDOWN, static_cast<int>(s.key)}}));
    }
    key(VK_HOME);

    POINT p = label_centre(0);
    NotifyLog::clear();
    SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 4, p.y));
    EXPECT_TRUE(NotifyLog::only({LVN_BEGINDRAG}).empty());
    SendMessageA(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 5, p.y));
    EXPECT_EQ(NotifyLog::only({LVN_BEGINDRAG}), (std::vector<Note>{{LVN_BEGINDRAG, 0, p.x + 5, p.y}}));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageA(lv, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 5, p.y));
}

TEST_F(OwnListView, IncrementalSearchEndedByItsTimer)
{
    make(LVS_REPORT);
    images();
    column(0, 150);
    const char* labels[] = {"apple", "banana", "berry", "cherry", "blue"};
    for (int i = 0; i < 5; ++i)
        add(i, labels[i]);
    SetFocus(lv);
    auto focused = [&] {
        return static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    };
    char search[16];
    SendMessageA(lv, WM_CHAR, 'b', 0);
    EXPECT_EQ(focused(), 1);
    SendMessageA(lv, WM_CHAR, 'l', 0);  // "bl"
    EXPECT_EQ(focused(), 4);
    EXPECT_EQ(SendMessageA(lv, LVM_GETISEARCHSTRINGA, 0, reinterpret_cast<LPARAM>(search)), 2);
    EXPECT_STREQ(search, "bl");
    SendMessageA(lv, WM_TIMER, 1000, 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETISEARCHSTRINGA, 0, 0), 0);
    // The doubled first letter falls back to the next item with that letter.
    SendMessageA(lv, WM_CHAR, 'b', 0);  // after blue: wraps to banana
    EXPECT_EQ(focused(), 1);
    SendMessageA(lv, WM_CHAR, 'b', 0);  // no "bb": the next b
    EXPECT_EQ(focused(), 2);
    EXPECT_EQ(SendMessageA(lv, LVM_GETISEARCHSTRINGA, 0, reinterpret_cast<LPARAM>(search)), 1);
    SendMessageA(lv, WM_TIMER, 1000, 0);
}

TEST_F(OwnListView, LabelEditingThroughTheClickAndTheTimer)
{
    make(LVS_REPORT | LVS_EDITLABELS);
    images();
    column(0, 150);
    add_many(3);
    SetFocus(lv);
    click(label_centre(1));  // focuses the item: no edit yet
    NotifyLog::clear();
    click(label_centre(1));
    SendMessageA(lv, WM_TIMER, 1001, 0);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetDlgCtrlID(edit), 1002);
    EXPECT_EQ(NotifyLog::only({LVN_BEGINLABELEDITA}), (std::vector<Note>{{LVN_BEGINLABELEDITA, 1}}));
    SetWindowTextA(edit, "Renamed");
    SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(IsWindow(edit));  // Escape leaves it open
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    qwt::MessageRecorder::Pump();
    EXPECT_FALSE(IsWindow(edit));
    ASSERT_EQ(NotifyLog::only({LVN_ENDLABELEDITA}).size(), 1u);
    EXPECT_EQ(NotifyLog::texts.back(), "Renamed");
    EXPECT_EQ(text(1), "Item 1");  // the parent stores the text, not the control

    // A parent answering non-zero gets no edit.
    NotifyLog::answers[LVN_BEGINLABELEDITA] = 1;
    EXPECT_EQ(SendMessageA(lv, LVM_EDITLABELA, 2, 0), 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(lv, LVM_EDITLABELA, 7, 0), 0);
}

TEST_F(OwnListView, TheHeaderNotificationsOfTheReportView)
{
    make(LVS_REPORT);
    images();
    column(0, 50);
    column(1, 60);
    add(0, "A fairly long label");
    UpdateWindow(lv);
    HWND header = GetDlgItem(lv, 1003);
    ASSERT_NE(header, nullptr);
    NotifyLog::clear();
    // A press and release on the second header item: LVN_COLUMNCLICK with iItem -1.
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 3));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(80, 3));
    EXPECT_EQ(NotifyLog::only({LVN_COLUMNCLICK}), (std::vector<Note>{{LVN_COLUMNCLICK, -1, 1}}));

    // A divider double click with the right button does nothing; with the left it fits the
    // column to its widest text + the images + 12.
    SendMessageA(header, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(50, 3));
    SendMessageA(header, WM_RBUTTONUP, 0, MAKELPARAM(50, 3));
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 50);
    SendMessageA(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 3));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(50, 3));
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), font_width("A fairly long label") + 16 + 12);

    // A tracked divider sets the column's width.
    int w0 = static_cast<int>(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0));
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(w0 + 60 - 2, 3));
    SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(w0 + 70, 3));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(w0 + 80, 3));
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0), 80);
}

INSTANTIATE_TEST_SUITE_P(OwnAndCopy, ListViewOnBoth, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Own" : "WinesCopy";
                         });

}  // namespace
