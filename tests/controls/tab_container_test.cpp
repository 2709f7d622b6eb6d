// The tab container "QWTabCtrl90": tab widths and hit areas, the answers of its messages, selection
// with the parent's veto and the page windows, the broadcasts through nested containers, resizing
// and the chamfered painting.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "tests/support/message_recorder.h"

namespace {

constexpr LONG kRowHeight = 24;  // tabs run from y = 3 to y = 21
constexpr UINT kPageMessage = WM_USER + 5;

// The container's parent: answers QWTABN_SELECTING with `veto`.
LRESULT veto = 0;
LRESULT CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == QWTABN_SELECTING)
        return veto;
    return DefWindowProcA(w, m, wp, lp);
}

// One visible parent for the suite (a top-level window costs the display a round trip to make and
// take down); each test's container goes with the test.
class TabContainer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "QwTabContainerTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(parent);
        parent = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        veto = 0;
        tabs = make(parent);
        ASSERT_NE(tabs, nullptr);
        qwt::MessageRecorder::Pump();  // the broadcast that creation's size posted
    }
    void TearDown() override
    {
        while (HWND c = GetWindow(parent, GW_CHILD))
            DestroyWindow(c);
        QWC_UnregisterAllClasses();
    }
    HWND make(HWND owner)
    {
        LONG words[5] = {1, 2, kRowHeight, 4, 5};
        return CreateWindowExA(0, QW_TAB_CONTAINER_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 150, owner,
                               nullptr, GetModuleHandleA(nullptr), words);
    }
    static HWND child(HWND owner, DWORD visible = 0)
    {
        return CreateWindowExA(0, "static", "", WS_CHILD | visible, 0, 30, 50, 50, owner, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    static LRESULT add(HWND container, LONG id, const char* text = "")
    {
        QWTABITEM item{};
        item.text = const_cast<char*>(text);
        return SendMessageA(container, QWTABM_ADDTAB, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
    }
    void click(int x, int y = 5) const { SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    static COLORREF pixel(HWND window, int x, int y)
    {
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }

    static inline HWND parent = nullptr;
    HWND tabs = nullptr;
};

// The width every tab gets from the longest text, measured as the container does.
LONG bold_extent(const char* text)
{
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH,
                             "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

TEST_F(TabContainer, TabsAreEquallyWideFromTheLongestTextInBold)
{
    struct Case {
        std::vector<const char*> texts;
        LONG width;
    };
    const Case cases[] = {
        {{"", ""}, 18},  // no text: 10 + 8
        {{"A", "Longest", "Mid"}, bold_extent("Longest") + 8},
    };
    for (const Case& c : cases) {
        HWND t = make(parent);
        for (size_t i = 0; i < c.texts.size(); ++i)
            add(t, static_cast<LONG>(10 + i), c.texts[i]);
        qwt::MessageRecorder rec;
        rec.Watch(parent, "parent");
        for (POINT p : {POINT{c.width - 1, 5}, POINT{c.width + 1, 5}, POINT{5, 2}, POINT{5, kRowHeight - 3}})
            SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        // Inside tab 0, inside tab 1; above the tabs and on their bottom edge nothing is hit.
        EXPECT_TRUE(rec.Matches({{"parent", QWTABN_SELECTING, 10}, {"parent", QWTABN_SELECTING, 11}}))
            << c.texts[1];
        DestroyWindow(t);
    }
}

TEST_F(TabContainer, AddRemoveAndSetPageAnswer)
{
    EXPECT_EQ(add(tabs, 40), 40);
    EXPECT_EQ(add(tabs, 41), 41);
    EXPECT_EQ(add(tabs, 42), 42);
    EXPECT_EQ(SendMessageA(tabs, QWTABM_SETPAGE, 41, 0), 1);  // a null window
    EXPECT_EQ(SendMessageA(tabs, QWTABM_SETPAGE, 99, reinterpret_cast<LPARAM>(child(tabs))), 1);
    EXPECT_EQ(SendMessageA(tabs, QWTABM_SETPAGE, 41, reinterpret_cast<LPARAM>(child(tabs))), 0);
    EXPECT_EQ(SendMessageA(tabs, QWTABM_REMOVETAB, 99, 0), 1);
    EXPECT_EQ(SendMessageA(tabs, QWTABM_REMOVETAB, 40, 0), 0);
    EXPECT_EQ(SendMessageA(tabs, QWTABM_REMOVETAB, 40, 0), 1);

    // The remaining tabs keep their places until the next tab is added: [18, 36) is still 41's.
    qwt::MessageRecorder rec;
    rec.Watch(parent, "parent");
    veto = 1;
    click(20);
    click(5);  // where the removed tab was
    EXPECT_TRUE(rec.Matches({{"parent", QWTABN_SELECTING, 41}}));
    EXPECT_EQ(SendMessageA(tabs, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5)), 1);
}

TEST_F(TabContainer, SelectingATabWithAPageSwitchesPagesAndHonoursTheVeto)
{
    HWND page1 = child(tabs);
    HWND page2 = child(tabs, WS_VISIBLE);
    HWND inner = child(page1);  // shown with its page
    add(tabs, 1, "One");
    add(tabs, 2, "Two");
    SendMessageA(tabs, QWTABM_SETPAGE, 1, reinterpret_cast<LPARAM>(page1));
    SendMessageA(tabs, QWTABM_SETPAGE, 2, reinterpret_cast<LPARAM>(page2));
    EXPECT_EQ(SendMessageA(tabs, QWTABM_GETSELPAGE, 0, 0), 0);

    qwt::MessageRecorder rec;
    rec.Watch(parent, "parent");
    rec.Watch(page1, "page1");
    rec.Watch(page2, "page2");
    rec.Also({QWTABN_SELECTED, QWTABN_PAGECHANGED});
    EXPECT_EQ(SendMessageA(tabs, QWTABM_SELECTTAB, 1, 0), 0);
    SendMessageA(tabs, QWTABM_SELECTTAB, 1, 0);  // already selected: nothing
    qwt::MessageRecorder::Pump();
    EXPECT_TRUE(rec.Matches({{"parent", QWTABN_SELECTING, 1}}));
    EXPECT_TRUE(IsWindowVisible(page1));
    EXPECT_TRUE(IsWindowVisible(inner));
    EXPECT_FALSE(IsWindowVisible(page2));
    EXPECT_EQ(SendMessageA(tabs, QWTABM_GETSELPAGE, 0, 0), 1);

    veto = 1;
    SendMessageA(tabs, QWTABM_SELECTTAB, 2, 0);
    EXPECT_EQ(SendMessageA(tabs, QWTABM_GETSELPAGE, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(page1));
    EXPECT_FALSE(IsWindowVisible(page2));

    rec.Clear();
    SendMessageA(tabs, QWTABM_SENDTOPAGES, 0, kPageMessage);
    EXPECT_TRUE(rec.Matches({{"page1", kPageMessage}}));  // not to the unselected tab's page

    // The container takes its descendants with it.
    DestroyWindow(tabs);
    EXPECT_FALSE(IsWindow(page1));
    EXPECT_FALSE(IsWindow(inner));
}

TEST_F(TabContainer, ATabWithoutAPageIsAnnouncedAndBroadcast)
{
    HWND listener = child(tabs);
    add(tabs, 7, "Seven");
    qwt::MessageRecorder rec;
    rec.Watch(parent, "parent");
    rec.Watch(listener, "listener");
    click(3);
    EXPECT_TRUE(rec.Matches(
        {{"parent", QWTABN_SELECTING, 7}, {"parent", QWTABN_SELECTED, 7}, {"listener", QWTABN_PAGECHANGED, 0}}));
    EXPECT_EQ(SendMessageA(tabs, QWTABM_GETSELPAGE, 0, 0), 0);  // selected, but without a page
}

TEST_F(TabContainer, ResizingRepaintsAndBroadcastsUnlessBothSidesAreZero)
{
    HWND listener = child(tabs);
    UpdateWindow(tabs);
    qwt::MessageRecorder rec;
    rec.Watch(listener, "listener");
    rec.Also({QWTABN_PAGECHANGED});
    struct Case {
        int width, height;
        bool acts;
    };
    for (const Case& c : {Case{0, 0, false}, Case{120, 0, true}, Case{0, 80, true}}) {
        ValidateRect(tabs, nullptr);
        rec.Clear();
        SendMessageA(tabs, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height));
        EXPECT_EQ(GetUpdateRect(tabs, nullptr, FALSE) != 0, c.acts) << c.width << "x" << c.height;
        qwt::MessageRecorder::Pump();  // the broadcast is posted
        std::vector<qwt::Step> expected;
        if (c.acts)
            expected.push_back({"listener", QWTABN_PAGECHANGED});
        EXPECT_TRUE(rec.Matches(expected)) << c.width << "x" << c.height;
    }
}

TEST_F(TabContainer, PropagateReachesNestedContainersOnly)
{
    HWND nested = make(tabs);
    HWND leaf = child(nested);
    HWND deep = child(leaf);  // its parent is no container
    qwt::MessageRecorder rec;
    rec.Watch(nested, "nested");
    rec.Watch(leaf, "leaf");
    rec.Watch(deep, "deep");
    rec.Also({QWTABM_PROPAGATE});
    EXPECT_EQ(SendMessageA(tabs, QWTABM_PROPAGATE, 0, 0), 0);
    // The nested container passes it on to the leaf, and the outer walk reaches the leaf itself.
    EXPECT_TRUE(
        rec.Matches({{"nested", QWTABM_PROPAGATE}, {"leaf", QWTABM_PROPAGATE}, {"leaf", QWTABM_PROPAGATE}}));
}

TEST_F(TabContainer, PaintsChamferedTabsOverTheBodyEdge)
{
    // Two 18-pixel tabs from y = 3 to 21; the body's top edge is white at y = 22 and 23 up to the
    // last tab's right edge (36), in the shadow colour beyond, and opened under the selected tab.
    add(tabs, 1);
    add(tabs, 2);
    SendMessageA(tabs, QWTABM_SELECTTAB, 1, 0);
    UpdateWindow(tabs);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        int x, y;
        COLORREF colour;
        const char* what;
    };
    const Case cases[] = {
        {9, 3, black, "top of the selected tab"},
        {27, 3, black, "top of the other tab"},
        {0, 10, black, "left side below the chamfer"},
        {1, 3, face, "cut corner"},
        {1, 10, white, "selected tab's left bevel"},
        {2, 10, white, "selected tab's second bevel"},
        {19, 10, white, "other tab's bevel"},
        {20, 10, face, "other tab has one bevel"},
        {27, 21, black, "other tab's bottom"},
        {9, 22, face, "body edge opened under the selected tab"},
        {9, 23, face, "body edge opened under the selected tab"},
        {27, 22, white, "body edge under the other tab"},
        {100, 22, shadow, "body edge beyond the tabs"},
        {100, 23, shadow, "body edge beyond the tabs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(tabs, c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y;
}

TEST_F(TabContainer, WithoutTabsOnlyTheBodyEdgeIsPainted)
{
    InvalidateRect(tabs, nullptr, TRUE);
    UpdateWindow(tabs);
    EXPECT_EQ(pixel(tabs, 50, 1), RGB(255, 255, 255));
    EXPECT_EQ(pixel(tabs, 50, 2), RGB(255, 255, 255));
    EXPECT_EQ(pixel(tabs, 50, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(qwTabHardLink(), 0);
}

}  // namespace
