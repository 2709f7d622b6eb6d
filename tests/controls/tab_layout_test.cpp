// The tab control's geometry and drawing: rows, justification, the scrolled row with its arrows,
// the two-sided positions, the mapping to the client area and the margins, checked on
// TCM_GETITEMRECT, TCM_GETROWCOUNT and TCM_ADJUSTRECT; then the mouse (selection by click, the
// arrows' repeat timer), hit testing, the tooltip tools and texts, owner drawing, the colours of
// disabled tabs and the classic lines of a tab. Tab lengths come from tab bitmaps of known size
// (length = bitmap length + 2 x 6, depth = bitmap depth + 2 x 4), never from text extents.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "foundation/process.h"

static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }
static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr int kId = 7;

struct Seen {
    UINT message;
    UINT code;    // WM_NOTIFY: the code; WM_MEASUREITEM, WM_DRAWITEM: the control type
    WPARAM wparam;
    UINT state;   // WM_DRAWITEM: the item state; WM_NOTIFY with TCN_SELCHANG*: previous * 100 + next
    UINT item;
};
std::vector<Seen> seen;
LRESULT refuse_changing = 0;

LRESULT CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        UINT state = 0;
        if (hdr->code == TCN_SELCHANGING || hdr->code == TCN_SELCHANGE) {
            auto* s = reinterpret_cast<QWNMTCSELECTION*>(lp);
            state = static_cast<UINT>(s->previous * 100 + s->next);
        }
        seen.push_back({m, hdr->code, wp, state, 0});
        return hdr->code == TCN_SELCHANGING ? refuse_changing : 0;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        seen.push_back({m, mi->CtlType, wp, 0, mi->CtlID});
        return 0;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        seen.push_back({m, di->CtlType, wp, di->itemState, di->itemID});
        return TRUE;
    }
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

// A window standing in for the tooltip: it records the tools it is given.
std::vector<TOOLINFOA> tools_added;
LRESULT CALLBACK tooltip_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == 0x404)  // TTM_ADDTOOLA
        tools_added.push_back(*reinterpret_cast<TOOLINFOA*>(lp));
    return DefWindowProcA(w, m, wp, lp);
}

HBITMAP solid_bitmap(int w, int h, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return b;
}

class TabLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwTabLayoutTestParent";
        RegisterClassA(&wc);
        wc.lpfnWndProc = tooltip_proc;
        wc.lpszClassName = "QwTabLayoutTestTips";
        RegisterClassA(&wc);
        parent = CreateWindowExA(WS_EX_TOPMOST, "QwTabLayoutTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 420,
                                 420, nullptr, nullptr, wc.hInstance, nullptr);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(parent);
        parent = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(parent, nullptr);
        osNewShell = 1;
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        seen.clear();
        tools_added.clear();
        refuse_changing = 0;
    }
    void TearDown() override
    {
        while (HWND c = GetWindow(parent, GW_CHILD))
            DestroyWindow(c);
        QWC_UnregisterAllClasses();
        for (HBITMAP b : bitmaps)
            DeleteObject(b);
    }
    HWND make(DWORD style, DWORD flags_high, int width, int height)
    {
        tabs = CreateWindowExA(0, QW_TABCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, parent,
                               reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr),
                               reinterpret_cast<void*>(static_cast<UINT_PTR>(flags_high)));
        return tabs;
    }
    LRESULT send(UINT m, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageA(tabs, m, wp, lp); }
    // A tab showing a w x h bitmap and nothing else.
    void add(int w, int h, bool visible = true, const char* tip = nullptr, bool disabled = false, COLORREF tab = 0)
    {
        QWTCITEM item{};
        item.mask = QWTCIF_BITMAP | QWTCIF_VISIBLE | QWTCIF_DISABLED | (tip ? QWTCIF_TIPTEXT : 0) |
                    (tab ? QWTCIF_TABCOLOR : 0);
        bitmaps.push_back(solid_bitmap(w, h, RGB(255, 0, 0)));
        item.bitmap = bitmaps.back();
        item.visible = visible;
        item.disabled = disabled;
        item.pszTipText = const_cast<char*>(tip);
        item.tab_colour = tab;
        const int index = static_cast<int>(send(TCM_GETITEMCOUNT));
        ASSERT_EQ(send(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)), index);
    }
    RECT rect(int i) const
    {
        RECT r{};
        send(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    int hit(int x, int y, UINT* flags = nullptr) const
    {
        TCHITTESTINFO info{{x, y}, 0};
        const int index = static_cast<int>(send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (flags)
            *flags = info.flags;
        return index;
    }
    static SIZE arrow_size()
    {
        HBITMAP b = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32764));  // OBM_RGARROW
        BITMAP info{};
        GetObjectA(b, sizeof info, &info);
        DeleteObject(b);
        return {info.bmWidth, info.bmHeight};
    }

    static inline HWND parent = nullptr;
    HWND tabs = nullptr;
    std::vector<HBITMAP> bitmaps;
};

// ---- layout --------------------------------------------------------------------------------------

TEST_F(TabLayout, RowsLengthsPositionsAndMargins)
{
    struct Tab {
        int w, h;
        bool visible = true;
    };
    struct Case {
        const char* name;
        DWORD style, flags;
        SIZE control;
        std::vector<Tab> tabs;
        int selection;
        int rows;
        std::vector<RECT> rects;  // of tabs 0, 1, ...; an empty one is not checked
        RECT display;             // TCM_ADJUSTRECT of the client rectangle
    };
    // Lengths 50, 60, 70 and 100 along, depth 18 across, from these bitmaps.
    const Tab t50{38, 10}, t60{48, 10}, t70{58, 10}, t100{88, 10};
    const Tab v50{10, 38}, v60{10, 48}, v70{10, 58};  // on vertical strips the length is the height
    const Case cases[] = {
        {"justified", 0, 0, {304, 100}, {t50, t60, t70}, -1, 1,
         {{2, 2, 92, 20}, {92, 2, 192, 20}, {192, 2, 302, 20}}, {4, 22, 300, 96}},
        {"fixed width", TCS_FIXEDWIDTH, 0, {304, 100}, {t50, t60, t70}, -1, 1,
         {{2, 2, 102, 20}, {102, 2, 202, 20}, {202, 2, 302, 20}}, {4, 22, 300, 96}},
        {"ragged", TCS_RAGGEDRIGHT, 0, {304, 100}, {t50, t60, t70}, -1, 1,
         {{2, 2, 52, 20}, {52, 2, 112, 20}, {112, 2, 182, 20}}, {4, 22, 300, 96}},
        {"invisible tab", 0, 0, {304, 100}, {t50, {48, 10, false}, t70}, -1, 1,
         {{2, 2, 142, 20}, {}, {142, 2, 302, 20}}, {4, 22, 300, 96}},
        // Seven tabs of 100 in 300: rows of 3, 3 and 1, the row without selection (row 0) innermost.
        {"three rows", TCS_MULTILINE, 0, {304, 100}, {t100, t100, t100, t100, t100, t100, t100}, -1, 3,
         {{2, 38, 102, 56}, {}, {}, {2, 20, 102, 38}, {}, {}, {2, 2, 302, 20}}, {4, 58, 300, 96}},
        // The selection's row (1) next to the display area, the third above it, the first outermost.
        {"selected row", TCS_MULTILINE, 0, {304, 100}, {t100, t100, t100, t100, t100, t100, t100}, 4, 3,
         {{2, 2, 102, 20}, {}, {}, {2, 38, 102, 56}, {}, {}, {2, 20, 302, 38}}, {4, 58, 300, 96}},
        {"five in two rows", TCS_MULTILINE, 0, {304, 100}, {t100, t100, t100, t100, t100}, -1, 2,
         {{2, 20, 102, 38}, {}, {202, 20, 302, 38}, {2, 2, 152, 20}, {152, 2, 302, 20}}, {4, 40, 300, 96}},
        {"too long for a row", TCS_MULTILINE | TCS_RAGGEDRIGHT, 0, {304, 100}, {{388, 10}}, -1, 2,
         {{2, 2, 402, 20}}, {4, 40, 300, 96}},
        // Left and right: up to the selection on the left, the rest on the right.
        {"left and right", 0, QWTCS_LEFTANDRIGHT, {200, 304}, {{20, 38}, {20, 38}, {20, 38}, {20, 38}, {20, 38}}, 2, 1,
         {{2, 2, 30, 62}, {2, 62, 30, 122}, {2, 122, 30, 182}, {170, 182, 198, 242}, {170, 242, 198, 302}},
         {32, 4, 168, 300}},
        {"selected far", 0, QWTCS_LEFTANDRIGHT | QWTCS_SELECTEDFAR, {200, 304},
         {{20, 38}, {20, 38}, {20, 38}, {20, 38}, {20, 38}}, 2, 1,
         {{2, 2, 30, 62}, {2, 62, 30, 122}, {170, 122, 198, 182}, {170, 182, 198, 242}, {170, 242, 198, 302}},
         {32, 4, 168, 300}},
        {"bottom", 0, QWTCS_BOTTOM, {304, 100}, {t50, t60, t70}, -1, 1,
         {{2, 80, 92, 98}, {92, 80, 192, 98}, {192, 80, 302, 98}}, {4, 4, 300, 78}},
        {"left", 0, QWTCS_LEFT, {100, 304}, {v50, v60, v70}, -1, 1,
         {{2, 2, 20, 92}, {2, 92, 20, 192}, {2, 192, 20, 302}}, {22, 4, 96, 300}},
        {"right", 0, QWTCS_RIGHT, {100, 304}, {v50, v60, v70}, -1, 1,
         {{80, 2, 98, 92}, {80, 92, 98, 192}, {80, 192, 98, 302}}, {4, 4, 78, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.style, c.flags, c.control.cx, c.control.cy);
        for (const Tab& t : c.tabs)
            add(t.w, t.h, t.visible);
        if (c.selection >= 0)
            send(TCM_SETCURSEL, static_cast<WPARAM>(c.selection));
        EXPECT_EQ(send(TCM_GETROWCOUNT), c.rows);
        for (size_t i = 0; i < c.rects.size(); ++i) {
            if (!IsRectEmpty(&c.rects[i])) {
                EXPECT_EQ(rect(static_cast<int>(i)), c.rects[i]) << "tab " << i;
            }
        }
        RECT display{0, 0, c.control.cx, c.control.cy};
        send(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
        EXPECT_EQ(display, c.display);
        DestroyWindow(tabs);
    }
}

TEST_F(TabLayout, ARowThatDoesNotFitScrollsBehindItsArrows)
{
    make(0, 0, 304, 100);
    for (int i = 0; i < 5; ++i)
        add(88, 10);
    const SIZE a = arrow_size();
    UINT flags = 0;
    hit(304 - a.cx / 2, a.cy / 2, &flags);
    EXPECT_EQ(flags & 0xC000u, 0x8000u) << "the forward arrow at the strip's end";
    hit(304 - a.cx - a.cx / 2, a.cy / 2, &flags);
    EXPECT_EQ(flags & 0xC000u, 0x4000u);
    EXPECT_EQ(rect(0), (RECT{2, 2, 102, 20})) << "lengths stay with arrows";
    // Tab 4 scrolls into view until it ends before the back arrow; with first visible 2 it would
    // end at 302, with 3 at 202.
    ASSERT_LT(202, 304 - 2 * a.cx);
    ASSERT_GT(302, 304 - 2 * a.cx);
    send(TCM_SETCURSEL, 4);
    EXPECT_EQ(rect(3), (RECT{2, 2, 102, 20}));
    EXPECT_EQ(rect(4), (RECT{102, 2, 202, 20}));
    EXPECT_EQ(hit(50, 10), 3);
    // A tab before the first visible one becomes the first visible.
    send(TCM_SETCURSEL, 1);
    EXPECT_EQ(rect(1), (RECT{2, 2, 102, 20}));
    EXPECT_EQ(hit(50, 10), 1);
}

// ---- the mouse -----------------------------------------------------------------------------------

TEST_F(TabLayout, AClickSelectsWithNotificationsAndAVetoOrADisabledTabKeepsTheSelection)
{
    make(0, 0, 304, 100);
    add(38, 10);
    add(38, 10);
    add(38, 10, true, nullptr, true);
    send(TCM_SETCURSEL, 0);
    const RECT second = rect(1), third = rect(2);
    seen.clear();
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 5, second.top + 5));
    send(WM_LBUTTONUP, 0, MAKELPARAM(second.left + 5, second.top + 5));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].code, static_cast<UINT>(TCN_SELCHANGING));
    EXPECT_EQ(seen[0].state, 1u) << "previous 0, new 1";
    EXPECT_EQ(seen[1].code, static_cast<UINT>(TCN_SELCHANGE));
    EXPECT_EQ(seen[2].code, static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(send(TCM_GETCURSEL), 1);

    refuse_changing = 1;
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect(0).left + 5, 10));
    EXPECT_EQ(send(TCM_GETCURSEL), 1);
    refuse_changing = 0;
    seen.clear();
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(third.left + 5, third.top + 5));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(send(TCM_GETCURSEL), 1);
}

TEST_F(TabLayout, HoldingTheForwardArrowRepeatsAfterTheFirstTickUntilTheLastTabIsFirst)
{
    make(0, 0, 304, 100);
    for (int i = 0; i < 5; ++i)
        add(88, 10);
    const SIZE a = arrow_size();
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(304 - a.cx / 2, a.cy / 2));
    EXPECT_EQ(GetCapture(), tabs);
    const int first_visible[] = {0, 1, 2, 3, 4, 4};  // after each tick: the first skipped, then by one
    for (int expected : first_visible) {
        send(WM_TIMER, 1000);
        EXPECT_EQ(hit(50, 10), expected);
    }
    send(WM_LBUTTONUP, 0, MAKELPARAM(304 - a.cx / 2, a.cy / 2));
    EXPECT_NE(GetCapture(), tabs);
    EXPECT_EQ(hit(50, 10), 4) << "the release on the last tab scrolls no further";
    send(WM_TIMER, 1000);
    EXPECT_EQ(hit(50, 10), 4) << "a released arrow no longer repeats";
}

TEST_F(TabLayout, HitTestsNameTheImageTheTextTheTabAndTheArrows)
{
    make(TCS_RAGGEDRIGHT, 0, 304, 100);
    QWTCITEM item{};
    item.mask = TCIF_TEXT | QWTCIF_BITMAP;
    bitmaps.push_back(solid_bitmap(20, 10, RGB(0, 0, 255)));
    item.bitmap = bitmaps.back();
    item.pszText = const_cast<char*>("Wide text");
    send(TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const RECT r = rect(0);
    const int middle = (r.top + r.bottom) / 2;
    struct Case {
        int x, y;
        int index;
        UINT flags;
    };
    // Ragged: the content starts after the padding of 6: the image, 2 pixels, the text.
    const Case cases[] = {
        {r.left + 6 + 10, middle, 0, TCHT_ONITEMICON},
        {r.right - 6 - 2, middle, 0, TCHT_ONITEMLABEL},
        {r.left + 2, middle, 0, TCHT_ONITEM},
        {r.right + 5, middle, -1, TCHT_NOWHERE},
    };
    for (const Case& c : cases) {
        UINT flags = 0;
        EXPECT_EQ(hit(c.x, c.y, &flags), c.index) << c.x;
        EXPECT_EQ(flags, c.flags) << c.x;
    }
}

// ---- tooltips ------------------------------------------------------------------------------------

TEST_F(TabLayout, EachTabGetsAToolAndItsTipOrTheParentAnswers)
{
    make(TCS_TOOLTIPS, 0, 304, 100);
    HWND tips = CreateWindowExA(0, "QwTabLayoutTestTips", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    send(TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips));
    add(38, 10, true, "first tip");
    add(38, 10);
    ASSERT_GE(tools_added.size(), 2u);
    const TOOLINFOA& last = tools_added.back();
    EXPECT_EQ(last.cbSize, 40u);
    EXPECT_EQ(last.hwnd, tabs);
    EXPECT_EQ(last.uId, 1u);
    EXPECT_EQ(last.lpszText, LPSTR_TEXTCALLBACKA);
    EXPECT_EQ(last.rect, rect(1));

    NMTTDISPINFOA request{};
    request.hdr.hwndFrom = tips;
    request.hdr.idFrom = 0;
    request.hdr.code = TTN_NEEDTEXTA;
    send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.lpszText, nullptr);
    EXPECT_STREQ(request.lpszText, "first tip");
    seen.clear();
    request = {};
    request.hdr.idFrom = 1;
    request.hdr.code = TTN_NEEDTEXTA;
    send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, static_cast<UINT>(TTN_NEEDTEXTA));
    EXPECT_EQ(seen[0].wparam, 1u) << "passed on with the tab's index";
}

// ---- drawing -------------------------------------------------------------------------------------

TEST_F(TabLayout, OwnerDrawingMeasuresAtLayoutAndDrawsEachTabWithItsState)
{
    make(TCS_OWNERDRAWFIXED, 0, 304, 100);
    add(38, 10);
    add(38, 10);
    add(38, 10, true, nullptr, true);
    send(TCM_SETCURSEL, 0);
    send(WM_SETFOCUS);
    bool measured = false;
    for (const Seen& s : seen)
        measured = measured || (s.message == WM_MEASUREITEM && s.code == 101 && s.item == kId);
    EXPECT_TRUE(measured);
    seen.clear();
    InvalidateRect(tabs, nullptr, FALSE);
    UpdateWindow(tabs);
    std::vector<std::pair<UINT, UINT>> drawn;  // (tab, state)
    for (const Seen& s : seen)
        if (s.message == WM_DRAWITEM && s.code == 101)
            drawn.push_back({s.item, s.state});
    // The selected tab comes last; it has the focus.
    EXPECT_EQ(drawn, (std::vector<std::pair<UINT, UINT>>{{1, 0}, {2, ODS_DISABLED}, {0, ODS_SELECTED | ODS_FOCUS}}));
}

TEST_F(TabLayout, TheLightAndDarkColoursOfATabColour)
{
    HDC screen = GetDC(nullptr);
    ASSERT_GE(GetDeviceCaps(screen, BITSPIXEL), 24) << "the nearest colour is the colour itself";
    struct Case {
        COLORREF tab, light, dark;
    } const cases[] = {
        {RGB(100, 150, 200), RGB(164, 214, 255), RGB(36, 86, 136)},
        {RGB(200, 30, 64), RGB(255, 94, 128), RGB(136, 0, 0)},
        {RGB(255, 255, 255), RGB(255, 255, 255), RGB(191, 191, 191)},
        {RGB(0, 0, 0), RGB(64, 64, 64), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qw::controls::tab_light_colour(screen, c.tab), c.light) << std::hex << c.tab;
        EXPECT_EQ(qw::controls::tab_dark_colour(screen, c.tab), c.dark) << std::hex << c.tab;
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(TabLayout, ASelectedAndAnUnselectedTopTabFollowTheClassicLines)
{
    make(0, 0, 304, 100);
    const COLORREF green = RGB(0, 128, 0);
    for (int i = 0; i < 3; ++i)
        add(38, 10, true, nullptr, false, green);
    send(TCM_SETCURSEL, 0);
    InvalidateRect(tabs, nullptr, FALSE);
    UpdateWindow(tabs);
    HDC dc = GetDC(tabs);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        const char* what;
        int x, y;
        COLORREF colour;
    };
    const RECT s = rect(0), u = rect(2);  // tab 2: its neighbour is no selected tab
    const Case cases[] = {
        {"selected, left line", s.left - 2, s.top + 5, highlight},
        {"selected, top line", s.left + 5, s.top - 2, highlight},
        {"selected, right dark", s.right + 1, s.top + 5, dark},
        {"selected, right shadow", s.right, s.top + 5, shadow},
        {"selected, fill", s.left + 1, s.bottom + 1, green},
        {"unselected, left line", u.left, u.top + 5, highlight},
        {"unselected, top line", u.left + 5, u.top, highlight},
        {"unselected, right dark", u.right - 1, u.top + 5, dark},
        {"unselected, right shadow", u.right - 2, u.top + 5, shadow},
        {"unselected, fill", u.left + 3, u.bottom - 1, green},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPixel(dc, c.x, c.y), c.colour) << c.what;
    ReleaseDC(tabs, dc);
}

// ---- themed shapes -------------------------------------------------------------------------------

// The theme draws top tabs only; the other sides are turned from one. For the fill rectangle
// (10, 20, 40, 100), w = 30 and h = 80: the outer edge of the drawn top tab (its first row) must
// land on the tab's outer side, its open edge (last row) towards the display area, each pixel
// taken where the transform puts its centre, on the turned bitmap's edge pixels.
TEST(TabThemedShapes, TopTabsAreTurnedOntoTheirSides)
{
    struct Case {
        int shape;
        SIZE drawn, turned;
        POINT target;
        POINT outer_start, open_start;  // where drawn (0, 0) and (0, drawn height - 1) go
    };
    const Case cases[] = {
        {0, {84, 32}, {32, 84}, {8, 18}, {0, 0}, {31, 0}},    // left: x' = y, y' = x
        {2, {84, 32}, {32, 84}, {10, 18}, {31, 0}, {0, 0}},   // right: x' = 32 - y, y' = x
        {3, {34, 82}, {34, 82}, {8, 20}, {0, 81}, {0, 0}},    // bottom: x' = x, y' = 82 - y
    };
    for (const Case& c : cases) {
        SIZE drawn{}, turned{};
        XFORM turn{};
        POINT target{};
        qw::controls::tab_turned_shape(c.shape, RECT{10, 20, 40, 100}, &drawn, &turn, &turned, &target);
        auto map = [&](int x, int y) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            return POINT{static_cast<LONG>(std::floor(turn.eM11 * cx + turn.eM21 * cy + turn.eDx)),
                         static_cast<LONG>(std::floor(turn.eM12 * cx + turn.eM22 * cy + turn.eDy))};
        };
        EXPECT_EQ(drawn.cx, c.drawn.cx) << c.shape;
        EXPECT_EQ(drawn.cy, c.drawn.cy) << c.shape;
        EXPECT_EQ(turned.cx, c.turned.cx) << c.shape;
        EXPECT_EQ(turned.cy, c.turned.cy) << c.shape;
        EXPECT_EQ(target.x, c.target.x) << c.shape;
        EXPECT_EQ(target.y, c.target.y) << c.shape;
        const POINT outer = map(0, 0), open = map(0, drawn.cy - 1);
        EXPECT_EQ(outer.x, c.outer_start.x) << c.shape;
        EXPECT_EQ(outer.y, c.outer_start.y) << c.shape;
        EXPECT_EQ(open.x, c.open_start.x) << c.shape;
        EXPECT_EQ(open.y, c.open_start.y) << c.shape;
    }
}

// This program has no manifest: no theme helper is kept, not even after a theme change, and the
// mouse makes nothing hot.
TEST_F(TabLayout, WithoutThemedDrawingNoHelperIsKept)
{
    make(0, 0, 150, 60);
    add(78, 10);
    add(88, 10);
    add(98, 10);
    send(WM_THEMECHANGED);
    const auto view = qw::controls::tab_theme_view(tabs);
    EXPECT_FALSE(view.tab_theme);
    EXPECT_FALSE(view.arrow_theme);
    send(WM_MOUSEMOVE, 0, MAKELPARAM(100, 5));
    EXPECT_EQ(qw::controls::tab_theme_view(tabs).hot_tab, -1);
    EXPECT_FALSE(qw::controls::tab_theme_view(tabs).leave_tracking);
}

}  // namespace
