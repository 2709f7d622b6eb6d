// The grid's own drop-down list (qwrflb90) and value display (qwrfst90) windows, owned by a grid
// under the host: the list's messages, its scroll range, its pixels, mouse tracking with the
// report to the grid window, and the static's text, type-ahead into its list and focused look.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Sends messages to real list and static windows and checks their answers, their pixels and the
// WM_COMMANDs that reach the grid. The fixture makes a shown host, then a grid in it, then the
// lists and statics a test asks for, and destroys these before the grid. Reports are caught by
// subclassing the grid window; the log and the previous window procedure are shared statics, so
// one subclass can be in place at a time. The numbers below are messages of the list class; the
// static gives 0x401 a meaning of its own.
enum : UINT {
    kAdd = 0x401,
    kFindExact = 0x402,
    kCount = 0x403,
    kSelection = 0x404,
    kText = 0x405,
    kReset = 0x406,
    kSelect = 0x407,
    kSort = 0x408,
    kFirstChar = 0x409,
    kPrefixSelect = 0x40A,
    kPrefixNext = 0x40C,
};
constexpr int kEntry = 3; /* the list's "rfprop": reports carry 10 + 3 */

// The grid window's WM_COMMANDs as (id, code, from), recorded through a subclass.
struct Commands {
    struct Command {
        int id, code;
        HWND from;
    };
    // Static because a window procedure has no object to work on. The records outlive a Commands
    // object, and the next constructor clears them.
    static std::vector<Command>& log()
    {
        static std::vector<Command> l;
        return l;
    }
    // The procedure that the subclass replaced. DestroyOnReport uses the same slot without a
    // Commands object.
    static WNDPROC& next()
    {
        static WNDPROC p;
        return p;
    }
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        /* what the grid's own edit window says is not the lists' concern */
        char name[16] = "";
        // A WM_COMMAND from a control carries its window in lp; one from a menu or an accelerator
        // has 0 there and is not logged.
        if (m == WM_COMMAND && lp && GetClassNameA(reinterpret_cast<HWND>(lp), name, sizeof name) &&
            lstrcmpiA(name, "edit") != 0)
            log().push_back({LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
        // Recording changes nothing for the grid: every message still goes on. CallWindowProcA is
        // needed because the stored value may be a system handle instead of a plain function
        // address.
        return CallWindowProcA(next(), w, m, wp, lp);
    }
    explicit Commands(HWND grid) : grid_(grid)
    {
        log().clear();
        next() = reinterpret_cast<WNDPROC>(SetWindowLongA(grid, GWL_WNDPROC, reinterpret_cast<LONG>(Proc)));
    }
    // Needs the grid window to be alive still. A Commands object is a local of the test body, so
    // it ends before the fixture's grid does.
    ~Commands() { SetWindowLongA(grid_, GWL_WNDPROC, reinterpret_cast<LONG>(next())); }
    HWND grid_;
};

// Handles what is queued and returns once the queue is empty; it does not wait for later messages.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class Lists : public ::testing::Test {
protected:
    Lists() : grid_(host_, gw::kSyntax, WS_CHILD | WS_VISIBLE, 300, 200) { ShowWindow(host_.window(), SW_SHOWNOACTIVATE); }
    // This body runs before the members are destroyed, so the lists and statics go while the grid
    // still exists. Windows that a test has destroyed already are skipped.
    ~Lists() override
    {
        for (HWND w : made_)
            if (IsWindow(w))
                DestroyWindow(w);
    }
    // The low bits of the style are the list's own: 1 sorts and 2 keeps it shown after a choice.
    // The list starts hidden, and a test that needs pixels or the mouse shows it.
    HWND List(DWORD style, std::initializer_list<const char*> items, int width = 120, int height = 100)
    {
        HWND list = CreateWindowExA(0, "qwrflb90", "", WS_POPUP | style, 400, 300, width, height, grid_.window(),
                                    nullptr, rfEngineModule(), grid_.instance());
        EXPECT_TRUE(list);
        made_.push_back(list);
        // A popup has no control id, so this property tells the list which entry it serves; its
        // reports then carry id 13.
        SetPropA(list, "rfprop", reinterpret_cast<HANDLE>(kEntry));
        for (const char* item : items)
            SendMessageA(list, kAdd, 0, reinterpret_cast<LPARAM>(item));
        return list;
    }
    // A child of the grid with control id 13, the same id that the list's reports carry.
    HWND Static(const char* text)
    {
        HWND s = CreateWindowExA(0, "qwrfst90", text, WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, grid_.window(),
                                 reinterpret_cast<HMENU>(10 + kEntry), rfEngineModule(), grid_.instance());
        EXPECT_TRUE(s);
        made_.push_back(s);
        return s;
    }
    // The text starts as "?", so a message that wrote nothing can be told from an empty answer.
    std::string Selected(HWND list)
    {
        char text[64] = "?";
        SendMessageA(list, kText, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The item height of the list's default font: text height, external leading and 1.
    int ItemHeight(HWND list)
    {
        HDC dc = GetDC(list);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ReleaseDC(list, dc);
        // One item's height, from which the tests work out rows: with a text height of 16 and no
        // leading it is 17, and item 2 begins at y 34.
        return tm.tmHeight + tm.tmExternalLeading + 1;
    }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
    std::vector<HWND> made_;
};

LRESULT Send(HWND w, UINT m, WPARAM wp, const char* text) { return SendMessageA(w, m, wp, reinterpret_cast<LPARAM>(text)); }

TEST_F(Lists, TheMessagesOfTheList)
{
    // Left empty so that the answer of each add can be checked: it is the new item's index, 0 to 3
    // in the order of adding.
    HWND list = List(0, {});
    const char* items[] = {"Bob", "bill", "Carl", "brian"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Send(list, kAdd, 0, items[i]), i);
    struct Case {
        UINT message;
        int select; /* the selection before, -2 to leave it */
        WPARAM wparam;
        const char* text;
        LRESULT answer;
        const char* why;
    } cases[] = {
        {kCount, -2, 0, nullptr, 4, "the count"},
        {kFindExact, -2, static_cast<WPARAM>(-1), "bill", 1, "exact from -1"},
        {kFindExact, -2, static_cast<WPARAM>(-1), "Bill", -1, "exact is case-sensitive"},
        {kFindExact, -2, 2, "bill", -1, "from index 2"},
        {kFindExact, -2, 0, "", -1, "an empty text"},
        {kFirstChar, 3, 'b', nullptr, 0, "from the last b-item wraps to Bob"},
        {kFirstChar, 0, 'B', nullptr, 1, "the next after Bob"},
        {kFirstChar, 1, 'x', nullptr, -1, "no such first letter"},
        {kPrefixNext, 3, 0, "b", 0, "one character wraps"},
        {kPrefixNext, 3, 0, "br", -1, "two characters do not"},
        {kPrefixNext, 0, 0, "BR", 3, "in either case"},
        {kSelect, -2, 9, nullptr, -1, "an index beyond the count"},
    };
    // The cases run in order on one list, and those with -2 keep the selection that earlier ones
    // left. The exact search runs forward without wrapping, so from index 2 it misses "bill" at 1.
    // The first-letter search starts behind the selection, ignores case and wraps: from 3, 'b'
    // leads to 0.
    for (const Case& c : cases) {
        if (c.select != -2)
            SendMessageA(list, kSelect, static_cast<WPARAM>(c.select), 0);
        EXPECT_EQ(Send(list, c.message, c.wparam, c.text), c.answer) << c.why;
    }
    EXPECT_EQ(SendMessageA(list, WM_ACTIVATE, WA_ACTIVE, 0), 3);
    EXPECT_EQ(SendMessageA(list, WM_MOUSEACTIVATE, 0, 0), 3);

    /* 0x40A selects only an exact match */
    EXPECT_EQ(Send(list, kPrefixSelect, 0, "CA"), 2);
    // The search for "CA" answered index 2, yet nothing is selected, so a caller cannot take the
    // answer for a selection.
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), -1);
    EXPECT_EQ(Send(list, kPrefixSelect, 0, "Carl"), 2);
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), 2);
}

TEST_F(Lists, TheTextOfTheSelectionIsCutToTheBuffer)
{
    HWND list = List(0, {"abcdefghijklmnopqrst", "x"});
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Send(list, kText, sizeof buffer, buffer), -1) << "no selection";
    EXPECT_EQ(buffer[0], 0);
    SendMessageA(list, kSelect, 0, 0);
    // Larger than the size of 8 passed below, so the bytes behind it show whether the list writes
    // too far.
    char guarded[12];
    memset(guarded, '#', sizeof guarded);
    // The answer is the full length, 20, although 7 characters and the terminating zero were
    // copied. A caller can tell from it that the text was cut.
    EXPECT_EQ(SendMessageA(list, kText, 8, reinterpret_cast<LPARAM>(guarded)), 20);
    EXPECT_STREQ(guarded, "abcdefg");
    EXPECT_EQ(guarded[8], '#') << "nothing beyond the size";
    EXPECT_EQ(SendMessageA(list, kText, 0, reinterpret_cast<LPARAM>(guarded)), 20) << "a size of 0 copies nothing";
    EXPECT_STREQ(guarded, "abcdefg");
}

TEST_F(Lists, ASortedListSortsAtTheEndOfFilling)
{
    HWND list = List(1, {"Carl", "bill", "Bob", "brian"});
    HWND plain = List(0, {"Carl", "bill"});
    // Sorting happens on this message. Both lists get it, and the one without style 1 must ignore
    // it.
    SendMessageA(list, kSort, 0, 0);
    SendMessageA(plain, kSort, 0, 0);
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        // The text message reads the selected item, so the order is found by selecting each index
        // in turn.
        SendMessageA(list, kSelect, i, 0);
        order.push_back(Selected(list));
    }
    /* lstrcmpA's word order */
    EXPECT_EQ(order, (std::vector<std::string>{"bill", "Bob", "brian", "Carl"}));
    SendMessageA(plain, kSelect, 0, 0);
    EXPECT_EQ(Selected(plain), "Carl") << "an unsorted list keeps its order";
    SendMessageA(list, kReset, 0, 0);
    EXPECT_EQ(SendMessageA(list, kCount, 0, 0), 0);
    // Item 3 was selected by the loop above; the reset has to drop the selection together with the
    // items.
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), -1);
}

TEST_F(Lists, TheScrollRangeIsTheItemsThatDoNotFit)
{
    HWND list = List(WS_VSCROLL, {});
    const int h = ItemHeight(list);
    // Exactly five items high: with 20 items, 20 - 5 = 15 do not fit, which is the highest scroll
    // position.
    SetWindowPos(list, nullptr, 0, 0, 120, 5 * h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    for (int i = 0; i < 20; ++i)
        Send(list, kAdd, 0, ("item " + std::to_string(i)).c_str());
    RECT client;
    GetClientRect(list, &client);
    // The sum holds only if the client area is the full five items, so a border or another height
    // stops the test here.
    ASSERT_EQ(client.bottom, 5 * h) << "item height " << h;
    int low = -1, high = -1;
    GetScrollRange(list, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 15);
    SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
    SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
    // The bottom is 15 and not 19: the last page stays full, showing items 15 to 19.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 15);
    SendMessageA(list, kSelect, 2, 0); /* above the top: scrolled to */
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 2);

    // Three items in room for five leave nothing to scroll, so the range is 0 to 0 and a line down
    // must not move.
    HWND few = List(WS_VSCROLL, {"a", "b", "c"}, 120, 5 * h);
    GetScrollRange(few, SB_VERT, &low, &high);
    EXPECT_EQ(high, 0);
    SendMessageA(few, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(few, SB_VERT), 0);
}

TEST_F(Lists, TheSelectedBandIsHighlighted)
{
    HWND list = List(0, {"one", "two", "three"});
    const int h = ItemHeight(list);
    SendMessageA(list, kSelect, 1, 0);
    ShowWindow(list, SW_SHOWNOACTIVATE);
    // Paints at once, without a message loop, so the pixels read below are there.
    UpdateWindow(list);
    HDC dc = GetDC(list);
    // x 110 lies right of the short texts in a list 120 wide, so this reads background. With an
    // item height of 17, y is 25, the middle of the second item.
    const COLORREF selected = GetPixel(dc, 110, h + h / 2);
    const COLORREF other = GetPixel(dc, 110, h / 2);
    /* the selected item's ink: a pixel of its text in the highlight text colour */
    bool ink = false;
    // Searches the left 40 pixels of the second item's band alone and stops at the first hit;
    // smoothed text may have few pixels in the pure colour.
    for (int x = 0; x < 40 && !ink; ++x)
        for (int y = h; y < 2 * h && !ink; ++y)
            ink = GetPixel(dc, x, y) == GetSysColor(COLOR_HIGHLIGHTTEXT);
    ReleaseDC(list, dc);
    EXPECT_EQ(selected, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(other, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(ink);
}

TEST_F(Lists, TrackingSelectsTheItemUnderTheReleaseAndReportsIt)
{
    // One subclass serves both rounds, so the log is cleared for each list before its press.
    Commands commands(grid_.window());
    for (DWORD style : {DWORD{0}, DWORD{2}}) {
        HWND list = List(style, {"one", "two", "three", "four"});
        const int h = ItemHeight(list);
        ShowWindow(list, SW_SHOWNOACTIVATE);
        Commands::log().clear();
        // With an item height of 17 the press is at y 8 on item 0, and the move and the release
        // are at y 42 on item 2.
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, h / 2));
        // The press captures the mouse, so that the release reaches the list even outside its
        // window; the release has to give the capture back.
        EXPECT_EQ(GetCapture(), list);
        SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 2 * h + h / 2));
        SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 2 * h + h / 2));
        EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), 2) << "style " << style;
        EXPECT_NE(GetCapture(), list);
        // A single report for the whole gesture: passing over items while the button is down sends
        // none.
        ASSERT_EQ(Commands::log().size(), 1u);
        EXPECT_EQ(Commands::log()[0].id, 10 + kEntry);
        EXPECT_EQ(Commands::log()[0].code, LBN_SELCHANGE);
        EXPECT_EQ(Commands::log()[0].from, list);
        EXPECT_EQ(IsWindowVisible(list) != 0, style == 2) << "style 2 stays shown";
    }
}

// The report destroys the grid: nothing of it is touched later. The list, owned by the top-level
// window, outlives it with default processing only (its record went with the grid's storage).
LRESULT CALLBACK DestroyOnReport(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Destroys the grid from inside the list's own report, so the list's release code continues
    // after the grid has gone. The message is not passed on, since its window no longer exists.
    if (m == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE) {
        DestroyWindow(w);
        return 0;
    }
    return CallWindowProcA(Commands::next(), w, m, wp, lp);
}

TEST_F(Lists, AGridDestroyedByTheReportEndsTheRelease)
{
    HWND list = List(0, {"one", "two"});
    ShowWindow(list, SW_SHOWNOACTIVATE);
    // Only the shared slot is used here. A Commands object would try to restore the procedure of a
    // window that has been destroyed by then.
    Commands::next() = reinterpret_cast<WNDPROC>(
        SetWindowLongA(grid_.window(), GWL_WNDPROC, reinterpret_cast<LONG>(DestroyOnReport)));
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
    EXPECT_EQ(SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 2)), 0);
    EXPECT_FALSE(IsWindow(grid_.window()));
    ASSERT_TRUE(IsWindow(list));
    // Two items were added, but the list's record has gone, so default processing answers 0.
    EXPECT_EQ(SendMessageA(list, kCount, 0, 0), 0);
    DestroyWindow(list);
}

TEST_F(Lists, TheStaticsTextIsCutToTheBuffer)
{
    HWND s = Static("abcde");
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    // The size of 4 includes the terminating zero, so 3 characters are copied, and 3 is also the
    // answer. The list's text message differs: it answers the full length.
    EXPECT_EQ(SendMessageA(s, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(SendMessageA(s, WM_GETTEXTLENGTH, 0, 0), 5);
    // A null text empties the static.
    SendMessageA(s, WM_SETTEXT, 0, 0);
    EXPECT_EQ(SendMessageA(s, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), 7);
}

TEST_F(Lists, TypingSelectsInTheAttachedListAndAPauseStartsAnew)
{
    HWND list = List(0, {"Apple", "abacus", "Abby", "crab"});
    HWND s = Static("");
    // For a static, 0x401 attaches the list in which typing searches; sent to a list, the same
    // number adds an item.
    SendMessageA(s, 0x401, reinterpret_cast<WPARAM>(list), 0);
    Commands commands(grid_.window());
    PostMessageA(s, WM_CHAR, 'a', 0);
    Pump();
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), 0);
    PostMessageA(s, WM_CHAR, 'B', 0);
    Pump();
    // The second letter extends the search to "aB". "abacus" at 1 comes before "Abby" at 2, and
    // case does not matter.
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), 1) << "\"aB\": the first after Apple";
    // Long enough to end the running search. Without the pause, 'c' would extend it to "aBc",
    // which no item begins with.
    Sleep(1100);
    PostMessageA(s, WM_CHAR, 'c', 0);
    Pump();
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), 3) << "a new search for \"c\"";
    // One report for each of the three letters that found an item.
    ASSERT_EQ(Commands::log().size(), 3u);
    for (const auto& c : Commands::log()) {
        EXPECT_EQ(c.id, 10 + kEntry);
        EXPECT_EQ(c.code, LBN_SELCHANGE);
    }
    Commands::log().clear();
    // Follows 'c' without a pause, but no item begins with "cz" or with "z", so either way the
    // selection stays on "crab".
    PostMessageA(s, WM_CHAR, 'z', 0);
    Pump();
    EXPECT_TRUE(Commands::log().empty()) << "nothing found: no report";
    EXPECT_EQ(SendMessageA(list, kSelection, 0, 0), 3);
}

TEST_F(Lists, AFocusedStaticLooksSelectedWithADottedFrame)
{
    SetForegroundWindow(host_.window());
    HWND s = Static("abc");
    SetFocus(s);
    // The selected look depends on the focus, so without it the pixels below would say nothing.
    ASSERT_EQ(GetFocus(), s);
    InvalidateRect(s, nullptr, TRUE);
    UpdateWindow(s);
    HDC dc = GetDC(s);
    // Right of the short text and away from the edges, so this reads the background and neither
    // ink nor frame.
    const COLORREF inside = GetPixel(dc, 70, 10);
    int dots[2] = {0, 0}; /* black dots along the top and the bottom edge */
    for (int x = 0; x < 80; ++x) {
        // GetPixel gives 0 for black, and each comparison adds 0 or 1. The static is 20 high, so
        // its edges are rows 0 and 19.
        dots[0] += GetPixel(dc, x, 0) == 0;
        dots[1] += GetPixel(dc, x, 19) == 0;
    }
    ReleaseDC(s, dc);
    EXPECT_EQ(inside, GetSysColor(COLOR_HIGHLIGHT));
    for (int edge : {0, 1}) {
        // Every other pixel of 80 makes about 40 dots. The bounds leave room for the corners but
        // reject a missing frame and a solid line of 80.
        EXPECT_GT(dots[edge], 20) << "a dotted line: every other pixel, edge " << edge;
        EXPECT_LT(dots[edge], 60) << edge;
    }
    // Moves the focus back to the grid, so that the fixture does not destroy a window that holds
    // it.
    SetFocus(grid_.window());
}

} // namespace
