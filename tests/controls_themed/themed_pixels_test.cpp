// Themed pixels against an independent reference: what the part wrappers, the tab control and the
// header draw is compared, pixel for pixel at sampled points, with the same theme part drawn by
// the test itself (OpenThemeData and DrawThemeBackground of the visual-styles library) into a DIB
// of its own. Also the tab control when its window's theme goes off while it runs (the classic
// drawing takes over) and its scroll arrows in a disabled window.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <cstdint>
#include <vector>

#include "controls/controls.h"
#include "controls/later_classes.h"
#include "controls/testing.h"
#include "controls/theme/theme.h"
#include "controls/theme_parts.h"

namespace {

using qw::controls::tab_theme_view;

// A 32-bit top-down DIB selected into a memory DC, filled with one colour.
class Dib {
public:
    Dib(int w, int h, COLORREF fill) : w_(w), h_(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Dib()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const
    {
        GdiFlush();
        uint32_t p = bits_[y * w_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // What the window shows on the screen, copied into the DIB.
    void copy_from(HWND window)
    {
        HDC source = GetDC(window);
        BitBlt(dc_, 0, 0, w_, h_, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    uint32_t* bits_ = nullptr;
    HGDIOBJ old_;
};

// The points of r inset by `inset`, every `step` pixels (and the far edges).
std::vector<POINT> samples(RECT r, int inset, int step = 3)
{
    InflateRect(&r, -inset, -inset);
    std::vector<POINT> out;
    for (int y = r.top; y < r.bottom; y += step)
        for (int x = r.left; x < r.right; x += step)
            out.push_back({x, y});
    out.push_back({r.right - 1, r.bottom - 1});
    return out;
}

// Counts the sampled points at which the two differ (offset: where b's origin lies in a).
int differences(const Dib& a, const Dib& b, const std::vector<POINT>& points, POINT offset = {0, 0})
{
    int n = 0;
    for (POINT p : points)
        n += a.at(p.x, p.y) != b.at(p.x - offset.x, p.y - offset.y);
    return n;
}

// The reference: the part drawn by the test itself, through the library, into the DIB.
void draw_part(HWND window, const wchar_t* theme_class, int part, int state, const RECT& r, const Dib& dib)
{
    HTHEME theme = OpenThemeData(window, theme_class);
    ASSERT_NE(theme, nullptr) << "no theme data";
    EXPECT_EQ(DrawThemeBackground(theme, dib.dc(), part, state, &r, nullptr), S_OK);
    CloseThemeData(theme);
}

class ThemedPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        QWXPThemeHelp probe;
        if (!probe.IsThemeActive() || !probe.IsAppThemed() || !QWXPThemeHelp::IsThemed())
            GTEST_SKIP() << "no visual style is active on this system";
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "QwThemedPixelsParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 420,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        QWTabControl_Unregister();
        for (HBITMAP b : bitmaps)
            DeleteObject(b);
    }
    HWND tab_control(DWORD flags_high, int width, int height)
    {
        if (!tabs_registered) {
            EXPECT_EQ(QWTabControl_Register(), 1);
            tabs_registered = true;
        }
        return CreateWindowExA(0, QW_TABCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent,
                               nullptr, GetModuleHandleA(nullptr),
                               reinterpret_cast<void*>(static_cast<UINT_PTR>(flags_high)));
    }
    // A tab of a w x h bitmap, or without content for w 0.
    void add_tab(HWND tabs, int w, int h)
    {
        QWTCITEM item{};
        item.mask = QWTCIF_VISIBLE | (w ? QWTCIF_BITMAP : 0);
        if (w) {
            HDC screen = GetDC(nullptr);
            bitmaps.push_back(CreateCompatibleBitmap(screen, w, h));
            ReleaseDC(nullptr, screen);
            item.bitmap = bitmaps.back();
        }
        item.visible = TRUE;
        const int index = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
        ASSERT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item)), index);
    }
    // Three tabs of a w x w bitmap (none for 0), the second selected and painted: its rectangle.
    RECT three_tabs_second_selected(HWND tabs, int w)
    {
        for (int i = 0; i < 3; ++i)
            add_tab(tabs, w, w);
        SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
        repaint(tabs);
        RECT r{};
        EXPECT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    static void repaint(HWND w) { RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

    HWND parent = nullptr;
    bool tabs_registered = false;
    std::vector<HBITMAP> bitmaps;
};

// The push button of the button wrapper, in each of its states.
TEST_F(ThemedPixels, TheButtonWrapperDrawsThePushButtonPart)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 26, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const RECT client{0, 0, 80, 26};
    ThemeButton* button = ThemeButton_Construct(nullptr, window);
    ASSERT_NE(button, nullptr);
    for (int state : {PBS_NORMAL, PBS_HOT, PBS_PRESSED, PBS_DISABLED, PBS_DEFAULTED}) {
        Dib drawn(80, 26, RGB(0, 128, 128)), reference(80, 26, RGB(0, 128, 128));
        ASSERT_EQ(button->Draw(drawn.dc(), state, &client), S_OK) << state;
        draw_part(window, L"Button", BP_PUSHBUTTON, state, client, reference);
        // Inside the rounded corners, where the parent's background does not show.
        EXPECT_EQ(differences(drawn, reference, samples(client, 3, 2)), 0) << "state " << state;
    }
    ThemePart_Destroy(button);
}

// The selected top tab: its part over the tab's fill, from 2 pixels outside the tab's rectangle
// (its bottom 2 pixels lower, joining the display area).
TEST_F(ThemedPixels, ASelectedTopTabIsItsThemePart)
{
    HWND tabs = tab_control(0, 304, 100);
    ASSERT_NE(tabs, nullptr);
    const RECT r = three_tabs_second_selected(tabs, 20);
    const int part = tab_theme_view(tabs).part, state = tab_theme_view(tabs).state;
    ASSERT_EQ(state, TIS_SELECTED);
    const RECT fill{r.left, r.top, r.right, r.bottom + 2};
    const RECT drawn_rect{fill.left - 2, fill.top - 2, fill.right + 2, fill.bottom};
    Dib shown(304, 100, RGB(0, 0, 0));
    shown.copy_from(tabs);
    Dib reference(304, 100, RGB(0, 0, 0));
    HBRUSH face = CreateSolidBrush(shown.at((fill.left + fill.right) / 2, fill.top + 3));
    FillRect(reference.dc(), &fill, face);
    DeleteObject(face);
    draw_part(tabs, L"Tab", part, state, drawn_rect, reference);
    // The frame and the fill round the content (the bitmap in the middle is left out).
    std::vector<POINT> points;
    for (POINT p : samples(drawn_rect, 1, 2)) {
        const bool content = p.x >= r.left + 6 && p.x < r.right - 6 && p.y >= r.top + 2 && p.y < r.bottom - 2;
        if (!content)
            points.push_back(p);
    }
    EXPECT_EQ(differences(shown, reference, points), 0);
}

// A left, right or bottom tab is a top tab drawn into a bitmap and turned (x' = y, y' = x; mirrored
// across for the right; upside down for the bottom): what is shown is the reference so turned,
// pixel for pixel (a BitBlt under the world transform would show it unturned on Wine).
TEST_F(ThemedPixels, TurnedTabsAreTheTopTabTurned)
{
    struct Side {
        DWORD flags;
        int shape;
        SIZE size;
        const char* name;
    };
    const Side sides[] = {{QWTCS_LEFT, 0, {100, 304}, "left"},
                          {QWTCS_RIGHT, 2, {100, 304}, "right"},
                          {QWTCS_BOTTOM, 3, {304, 100}, "bottom"}};
    for (const Side& side : sides) {
        HWND tabs = tab_control(side.flags, side.size.cx, side.size.cy);
        ASSERT_NE(tabs, nullptr);
        RECT fill = three_tabs_second_selected(tabs,
                                               0);  // the selected tab reaches 2 pixels into the display area
        if (side.shape == 0)
            fill.right += 2;
        else if (side.shape == 2)
            fill.left -= 2;
        else
            fill.top -= 2;
        SIZE drawn{}, turned{};
        XFORM turn{};
        POINT target{};
        qw::controls::tab_turned_shape(side.shape, fill, &drawn, &turn, &turned, &target);
        const int part = tab_theme_view(tabs).part, state = tab_theme_view(tabs).state;
        Dib reference(drawn.cx, drawn.cy, RGB(0, 0, 0));  // the backdrop of a tab without one: black
        draw_part(tabs, L"Tab", part, state, RECT{0, 0, drawn.cx, drawn.cy}, reference);
        Dib shown(side.size.cx, side.size.cy, RGB(0, 0, 0));
        shown.copy_from(tabs);
        int differ = 0, checked = 0;
        for (int y = 0; y < turned.cy; ++y)
            for (int x = 0; x < turned.cx; ++x) {
                const int sx = target.x + x, sy = target.y + y;
                if (sx < 0 || sy < 0 || sx >= side.size.cx || sy >= side.size.cy)
                    continue;
                ++checked;
                const COLORREF expected = side.shape == 0   ? reference.at(y, x)
                                          : side.shape == 2 ? reference.at(y, turned.cx - 1 - x)
                                                            : reference.at(x, turned.cy - 1 - y);
                differ += shown.at(sx, sy) != expected;
            }
        EXPECT_GT(checked, 0) << side.name;
        EXPECT_EQ(differ, 0) << side.name << ": of " << checked;
        DestroyWindow(tabs);
    }
}

// The header (the global copy of the system's class under common controls 6) draws its item as
// the header-item part.
TEST_F(ThemedPixels, AHeaderItemIsTheHeaderItemPart)
{
    ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
    HWND header = CreateWindowExA(0, QW_HEADER_CLASS, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 300, 24,
                                  parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(header, nullptr);
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_FORMAT;
    item.cxy = 120;
    item.fmt = HDF_LEFT;
    ASSERT_EQ(SendMessageA(header, HDM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
    repaint(header);
    RECT r{};
    ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    Dib shown(300, 24, RGB(0, 0, 0));
    shown.copy_from(header);
    Dib reference(300, 24, RGB(0, 0, 0));
    draw_part(header, L"Header", HP_HEADERITEM, HIS_NORMAL, r, reference);
    EXPECT_EQ(differences(shown, reference, samples(r, 1, 2)), 0);
    DestroyWindow(header);
    QWC_UnregisterAllClasses();
}

// The scroll arrows of a disabled tab control are the spin's arrow parts in their disabled state.
TEST_F(ThemedPixels, TheArrowsOfADisabledTabControlAreDrawnDisabled)
{
    HWND tabs = tab_control(0, 150, 60);
    ASSERT_NE(tabs, nullptr);
    for (int w : {78, 88, 98})
        add_tab(tabs, w, 10);  // 90 + 100 + 110 do not fit: arrows
    ASSERT_TRUE(tab_theme_view(tabs).arrow_theme);
    // The forward arrow's rectangle, by hit testing.
    RECT arrow{1000, 1000, -1, -1};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x) {
            TCHITTESTINFO info{{x, y}, 0};
            SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
            if (info.flags & 0x8000) {
                arrow.left = std::min<LONG>(arrow.left, x);
                arrow.top = std::min<LONG>(arrow.top, y);
                arrow.right = std::max<LONG>(arrow.right, x + 1);
                arrow.bottom = std::max<LONG>(arrow.bottom, y + 1);
            }
        }
    ASSERT_GT(arrow.right, arrow.left);
    Dib normal(150, 60, RGB(0, 0, 0)), disabled(150, 60, RGB(0, 0, 0));
    draw_part(tabs, L"Spin", SPNP_UPHORZ, UPHZS_NORMAL, arrow, normal);
    draw_part(tabs, L"Spin", SPNP_UPHORZ, UPHZS_DISABLED, arrow, disabled);
    const std::vector<POINT> points = samples(arrow, 2, 1);
    ASSERT_GT(differences(normal, disabled, points), 0) << "the theme draws both states alike";

    Dib shown(150, 60, RGB(0, 0, 0));
    repaint(tabs);
    shown.copy_from(tabs);
    EXPECT_EQ(differences(shown, normal, points), 0);
    EnableWindow(tabs, FALSE);
    repaint(tabs);
    shown.copy_from(tabs);
    EXPECT_EQ(differences(shown, disabled, points), 0);
}

// The window's theme going off while the control runs: at WM_THEMECHANGED the helpers go with
// their closed theme data and the tabs are drawn with the classic lines again.
TEST_F(ThemedPixels, WhenTheThemeGoesOffTheClassicDrawingTakesOver)
{
    HWND tabs = tab_control(0, 150, 60);
    ASSERT_NE(tabs, nullptr);
    for (int w : {78, 88, 98})
        add_tab(tabs, w, 10);
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    ASSERT_TRUE(tab_theme_view(tabs).tab_theme);
    ASSERT_TRUE(tab_theme_view(tabs).arrow_theme);
    ASSERT_EQ(SetWindowTheme(tabs, L" ", L" "), S_OK);  // no theme class for this window any more
    SendMessageA(tabs, WM_THEMECHANGED, 0, 0);
    EXPECT_FALSE(tab_theme_view(tabs).tab_theme);
    EXPECT_FALSE(tab_theme_view(tabs).arrow_theme);
    repaint(tabs);
    RECT r{};
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    // The selected top tab's classic highlight runs 2 pixels above its rectangle.
    Dib shown(150, 60, RGB(0, 0, 0));
    shown.copy_from(tabs);
    HDC dc = GetDC(tabs);
    const COLORREF highlight = GetNearestColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    ReleaseDC(tabs, dc);
    EXPECT_EQ(shown.at((r.left + r.right) / 2, r.top - 2), highlight);
    EXPECT_EQ(shown.at(r.left - 2, (r.top + r.bottom) / 2), highlight);
}

}  // namespace
