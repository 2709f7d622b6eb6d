// The tab control in a program with a manifest: the tab and arrow theme helpers, the theme part
// and state of each tab, hot tracking with leave tracking, WM_THEMECHANGED and the themed paint
// of every side (the paths and their answers; the pixels follow the system's theme).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "controls/controls.h"
#include "controls/later_classes.h"
#include "controls/testing.h"
#include "controls/theme/theme.h"

namespace {

using qw::controls::tab_theme_part_of;
using qw::controls::tab_theme_view;

HBITMAP solid_bitmap(int w, int h)
{
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    return b;
}

class ThemedTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        QWXPThemeHelp probe;
        if (!probe.IsThemeActive() || !probe.IsAppThemed() || !QWXPThemeHelp::IsThemed())
            GTEST_SKIP() << "no visual style is active on this system";
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwThemedTabsParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 420, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(QWTabControl_Register(), 1);
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        QWTabControl_Unregister();
        for (HBITMAP b : bitmaps)
            DeleteObject(b);
    }
    HWND make(DWORD flags_high, int width, int height)
    {
        tabs = CreateWindowExA(0, QW_TABCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent, nullptr,
                               GetModuleHandleA(nullptr), reinterpret_cast<void*>(static_cast<UINT_PTR>(flags_high)));
        return tabs;
    }
    // A tab showing only a w x h bitmap: its length is w + 12 along a horizontal strip.
    void add(int w, int h, bool disabled = false)
    {
        QWTCITEM item{};
        item.mask = QWTCIF_BITMAP | QWTCIF_VISIBLE | QWTCIF_DISABLED;
        bitmaps.push_back(solid_bitmap(w, h));
        item.bitmap = bitmaps.back();
        item.visible = TRUE;
        item.disabled = disabled;
        const int index = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
        ASSERT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item)), index);
    }
    void move_to(int x, int y) { SendMessageA(tabs, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

    HWND parent = nullptr;
    HWND tabs = nullptr;
    std::vector<HBITMAP> bitmaps;
};

// Three tabs of 90, 100 and 110 in a top strip 304 wide: (2-92), (92-192), (192-302).
TEST_F(ThemedTabs, PartsAndStatesFollowPlaceSelectionHotAndFocus)
{
    ASSERT_NE(make(0, 304, 100), nullptr);
    add(38, 10);
    add(48, 10);
    add(58, 10, true);
    EXPECT_TRUE(tab_theme_view(tabs).tab_theme);
    EXPECT_FALSE(tab_theme_view(tabs).arrow_theme);  // every tab fits: no arrows
    move_to(120, 10);                                 // over tab 1
    ASSERT_EQ(tab_theme_view(tabs).hot_tab, 1);
    struct Case {
        int index;
        bool selected, focused;
        int part, state;
    } cases[] = {
        {0, true, false, 2, 3},   // starts at client left + 2: the left-edge part
        {1, true, false, 4, 3},   // in the middle: both edges
        {2, true, false, 3, 4},   // ends at client right - 2, disabled before selected
        {1, false, true, 4, 2},   // hot before focused
        {0, false, true, 4, 5},
        {0, false, false, 4, 1},
        {2, false, false, 4, 4},
    };
    for (const Case& c : cases) {
        int part = 0, state = 0;
        ASSERT_TRUE(tab_theme_part_of(tabs, c.index, c.selected, c.focused, &part, &state));
        EXPECT_EQ(part, c.part) << "tab " << c.index;
        EXPECT_EQ(state, c.state) << "tab " << c.index;
    }
    // Painting leaves the selected tab's part and state, drawn last.
    SendMessageA(tabs, TCM_SETCURSEL, 2, 0);
    RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(tab_theme_view(tabs).part, 3);
    EXPECT_EQ(tab_theme_view(tabs).state, 4);
}

TEST_F(ThemedTabs, HotTrackingAsksForLeaveAndEndsThere)
{
    ASSERT_NE(make(0, 304, 100), nullptr);
    add(38, 10);
    add(48, 10);
    add(58, 10);
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    move_to(20, 10);  // the selected tab never becomes hot
    EXPECT_EQ(tab_theme_view(tabs).hot_tab, -1);
    EXPECT_FALSE(tab_theme_view(tabs).leave_tracking);
    move_to(250, 10);
    EXPECT_EQ(tab_theme_view(tabs).hot_tab, 2);
    EXPECT_TRUE(tab_theme_view(tabs).leave_tracking);
    move_to(150, 60);  // over the display area: nothing is hot, leave tracking stays requested
    EXPECT_EQ(tab_theme_view(tabs).hot_tab, -1);
    SendMessageA(tabs, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tab_theme_view(tabs).hot_tab, -1);
    EXPECT_FALSE(tab_theme_view(tabs).leave_tracking);
}

TEST_F(ThemedTabs, ArrowsGetTheSpinThemeAndBecomeHot)
{
    ASSERT_NE(make(0, 150, 60), nullptr);  // 90 + 100 + 110 do not fit: arrows
    add(78, 10);
    add(88, 10);
    add(98, 10);
    ASSERT_TRUE(tab_theme_view(tabs).arrow_theme);
    UINT flags = 0;
    RECT client{};
    GetClientRect(tabs, &client);
    // The forward arrow ends the strip: find it by hit testing from the right end.
    TCHITTESTINFO info{{client.right - 3, 5}, 0};
    SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    flags = info.flags;
    ASSERT_TRUE(flags & 0x8000);
    move_to(client.right - 3, 5);
    EXPECT_EQ(tab_theme_view(tabs).hot_arrow, 0x8000u);
    EXPECT_TRUE(tab_theme_view(tabs).leave_tracking);
    RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // spin parts, no fault
    SendMessageA(tabs, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tab_theme_view(tabs).hot_arrow, 0u);
    // A theme change keeps both helpers while themed drawing is in effect.
    SendMessageA(tabs, WM_THEMECHANGED, 0, 0);
    EXPECT_TRUE(tab_theme_view(tabs).tab_theme);
    EXPECT_TRUE(tab_theme_view(tabs).arrow_theme);
}

// Every side paints through the theme (the left, right and bottom tabs turned from top tabs).
TEST_F(ThemedTabs, EverySidePaintsThemed)
{
    const struct {
        DWORD flags;
        SIZE size;
    } sides[] = {{0, {304, 100}},          {QWTCS_LEFT, {100, 304}},         {QWTCS_RIGHT, {100, 304}},
                 {QWTCS_BOTTOM, {304, 100}}, {QWTCS_LEFTANDRIGHT, {200, 304}}, {QWTCS_TOPANDBOTTOM, {304, 200}}};
    for (const auto& side : sides) {
        ASSERT_NE(make(side.flags, side.size.cx, side.size.cy), nullptr);
        add(20, 20);
        add(20, 20);
        add(20, 20);
        SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
        RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // The selected tab's edge part by where it stands along its strip.
        RECT r{};
        SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        const bool vertical = side.size.cy > side.size.cx;
        const int start = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right;
        const int length = vertical ? side.size.cy : side.size.cx;
        const int part = start == 2 ? 2 : end == length - 2 ? 3 : 4;
        EXPECT_EQ(tab_theme_view(tabs).part, part) << side.flags;
        EXPECT_EQ(tab_theme_view(tabs).state, 3) << side.flags;
        DestroyWindow(tabs);
    }
}

}  // namespace
