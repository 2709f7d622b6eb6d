// The grid window procedure: the fixed answers, the notifications to the host (and to the window
// of the "rfprop" property), the presentation's own grid messages, and the error frame with the
// grid destroyed inside its own notification.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

/* What the recording handlers saw. */
struct Seen {
    int key_downs = 0;
    std::vector<std::pair<UINT, WPARAM>> scroll_commands;
    HWND send_inside = nullptr; /* the key handler sends 0x528 to this window */
    LRESULT inner_answer = 0;
    bool raise = false;         /* the key handler raises the grid error */
};
Seen g_seen;

RF_VIEW_HANDLERS recording()
{
    RF_VIEW_HANDLERS rows = gw::WiredHandlers();
    rows.on_key_down = [](RF_INSTANCE* g, LPARAM, WPARAM) -> LRESULT {
        ++g_seen.key_downs;
        if (g_seen.send_inside)
            g_seen.inner_answer = SendMessageA(g_seen.send_inside, 0x51B, 0, 1);
        if (g_seen.raise)
            throw qw::grid::data::GridGone{g, 1536};
        return 5;
    };
    rows.scroll_command = [](RF_INSTANCE*, UINT code, WPARAM w) -> LRESULT {
        g_seen.scroll_commands.push_back({code, w});
        return 0;
    };
    rows.on_char = [](RF_INSTANCE* g, LPARAM, WPARAM) -> LRESULT {
        if (g_seen.raise)
            throw qw::grid::data::GridGone{g, 1536};
        return 0;
    };
    return rows;
}

class WindowProc : public ::testing::Test {
protected:
    WindowProc() : swap_(recording()) { g_seen = Seen{}; }
    gw::HandlerSwap swap_;
    qwt::GridHost host;
};

TEST_F(WindowProc, FixedAnswers)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    HWND w = grid.window();
    MINMAXINFO info{};
    EXPECT_EQ(SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMaxTrackSize.x, 0x7FFF);
    EXPECT_EQ(info.ptMaxTrackSize.y, 0x7FFF);
    EXPECT_EQ(info.ptMinTrackSize.x, 0);
    EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 7);
    EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageA(w, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(grid.alive()) << "a grid never destroys itself on WM_CLOSE";
    EXPECT_EQ(SendMessageA(w, 0x555, 0, 0), 0) << "not a drop-down child";
    /* the paint stand-in validates the window: no WM_PAINT repeats */
    UpdateWindow(w);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    EXPECT_EQ(rfSendMessage(w, 0x528, 0, 0), 4) << "rfSendMessage reaches the window procedure";
}

TEST_F(WindowProc, InertWindowAnswersOnlyTheTrackingLimits)
{
    HWND w = CreateWindowExA(0, "qwrf90", "nothing", WS_CHILD | 0x80, 0, 0, 50, 50, host.window(), nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetWindowLongA(w, 0), 0);
    MINMAXINFO info{};
    SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 0x7FFF);
    EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 0) << "default processing";
    EXPECT_EQ(rfSendMessage(w, 0x528, 0, 0), 0);
    DestroyWindow(w);
}

TEST_F(WindowProc, KeyDownTellsTheHostKeyAndShiftState)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    host.Clear(); /* the size and move notifications of the creation */
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE saved[256];
    memcpy(saved, keys, sizeof keys);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(SendMessageA(grid.window(), WM_KEYDOWN, 'A', 0), 5) << "the key handler's answer";
    ASSERT_EQ(host.Codes(), (std::vector<int>{0x916}));
    EXPECT_EQ(host.Notifications()[0].args[0], static_cast<uint32_t>('A'));
    EXPECT_EQ(host.Notifications()[0].args[1], 3u);
    EXPECT_EQ(host.Notifications()[0].id, 7);
    EXPECT_EQ(g_seen.key_downs, 1);
    /* a host that takes the key keeps it from the grid */
    host.Answer(0x916, 1);
    EXPECT_EQ(SendMessageA(grid.window(), WM_KEYDOWN, 'B', 0), 1);
    EXPECT_EQ(g_seen.key_downs, 1);
    SetKeyboardState(saved);
}

TEST_F(WindowProc, NonClientMessagesReturnTheHostsAnswer)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    host.Clear();
    host.Answer(0x920, 9);
    EXPECT_EQ(SendMessageA(grid.window(), WM_NCHITTEST, 0, MAKELPARAM(1, 1)), 9);
    EXPECT_EQ(host.Codes(), (std::vector<int>{0x920}));
}

TEST_F(WindowProc, PropertyTargetGetsTheNotificationsWithId10)
{
    qwt::GridHost other;
    qwt::GridWindow grid(host, gw::kSyntax);
    host.Clear();
    grid.instance()->style_flags |= RF_WSF_PROPERTY_TARGET;
    SetPropA(grid.window(), "rfprop", other.window());
    SendMessageA(grid.window(), WM_NCHITTEST, 0, 0);
    EXPECT_TRUE(host.Codes().empty());
    ASSERT_EQ(other.Codes(), (std::vector<int>{0x920}));
    EXPECT_EQ(other.Notifications()[0].id, 10);
    RemovePropA(grid.window(), "rfprop");
}

TEST_F(WindowProc, PresentationGridMessages)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    HWND w = grid.window();
    RF_INSTANCE* g = grid.instance();
    /* the pressed button's name: at most wParam - 1 bytes and a terminator */
    RF_GOB button{};
    char name[] = "abcdefghijklmnopqrst";
    button.name = name;
    g->pressed_object = &button;
    g->pressed_row = 4;
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SendMessageA(w, 0x554, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "abcdefg");
    g->pressed_object = nullptr;
    /* the font's measured height and average width, each plus one */
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(SendMessageA(w, 0x551, 0, reinterpret_cast<LPARAM>(font)), 0);
    EXPECT_EQ(g->char_height, tm.tmHeight + 1);
    EXPECT_EQ(g->char_width, tm.tmAveCharWidth + 1);
    DeleteObject(font);
    /* the edge scroll commands ignore their wParam */
    for (UINT code : {0x52Cu, 0x52Du, 0x52Eu, 0x52Fu})
        SendMessageA(w, code, 77, 0);
    SendMessageA(w, 0x544, 2, 0);
    EXPECT_EQ(g_seen.scroll_commands, (std::vector<std::pair<UINT, WPARAM>>{
                                          {0x52C, 0}, {0x52D, 0}, {0x52E, 0}, {0x52F, 0}, {0x544, 2}}));
}

TEST_F(WindowProc, DropDownChildTakesNoActivation)
{
    qwt::GridWindow grid(host, gw::kSyntax, WS_CHILD | WS_VISIBLE | 0x10);
    HWND before = GetFocus();
    EXPECT_EQ(SendMessageA(grid.window(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host.window()), 0), 3);
    EXPECT_EQ(SendMessageA(grid.window(), WM_ACTIVATE, WA_ACTIVE, 0), 3);
    EXPECT_EQ(GetFocus(), before);
    EXPECT_EQ(SendMessageA(grid.window(), 0x555, 0, 0), 1);
}

std::vector<WPARAM> g_vscrolls;

TEST_F(WindowProc, MouseWheelHandsTheRowsOfTheDetailArea)
{
    RF_VIEW_HANDLERS rows = recording();
    rows.on_vscroll = [](RF_INSTANCE*, LPARAM, int, WPARAM code) -> LRESULT {
        g_vscrolls.push_back(code);
        return 0;
    };
    gw::HandlerSwap swap(rows);
    qwt::GridWindow grid(host, gw::kSyntax);
    RF_INSTANCE* g = grid.instance();
    UINT lines = 0;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    ASSERT_EQ(lines, 3u);
    int32_t band = rfUnitsToDeviceY(g, g->detail_band->height);
    ASSERT_GT(band, 0);
    /* (area / band) x rows per detail + 1 = 11 rows: a notch scrolls three lines */
    g->detail_area_height = band * 5 + band / 2;
    g->rows_per_detail = 2;
    g_vscrolls.clear();
    EXPECT_EQ(SendMessageA(grid.window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0), 0);
    EXPECT_EQ(g_vscrolls, (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}));
    /* (area / band) x 1 + 1 = 2 rows, fewer than three lines: a page */
    g->detail_area_height = band + band / 2;
    g->rows_per_detail = 1;
    g_vscrolls.clear();
    SendMessageA(grid.window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(g_vscrolls, (std::vector<WPARAM>{SB_PAGEDOWN}));
    /* a band of no height: no rows, a page */
    g->detail_band->height = 0;
    g_vscrolls.clear();
    SendMessageA(grid.window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(g_vscrolls, (std::vector<WPARAM>{SB_PAGEDOWN}));
}

/* The error frame: each case is a message and what it must answer; the grid answers the next
 * message as before. */
TEST_F(WindowProc, ErrorFrameEndsTheMessageAndKeepsTheGrid)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    HWND w = grid.window();
    g_seen.raise = true;
    EXPECT_EQ(SendMessageA(w, WM_CHAR, 'a', 0), -1);
    EXPECT_EQ(grid.instance()->error_frame, nullptr) << "the frame before the message is back";
    g_seen.raise = false;
    EXPECT_EQ(SendMessageA(w, 0x528, 0, 0), 4);
    /* a grid message raised inside another handler ends with -1; the outer one keeps its answer */
    qwt::GridWindow other(host, gw::kEmptySyntax, WS_CHILD, 200, 100, 8);
    RF_VIEW_HANDLERS rows = recording();
    rows.on_key_down = [](RF_INSTANCE*, LPARAM, WPARAM) -> LRESULT {
        g_seen.inner_answer = SendMessageA(g_seen.send_inside, WM_CHAR, 'x', 0);
        return 5;
    };
    gw::HandlerSwap swap(rows);
    g_seen.send_inside = other.window();
    g_seen.raise = true;
    host.Answer(0x916, 0);
    EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, 'K', 0), 5);
    EXPECT_EQ(g_seen.inner_answer, -1);
    g_seen.raise = false;
}

TEST_F(WindowProc, GridDestroyedInsideItsOwnNotification)
{
    long before = qwt::HeapBlocks();
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, host.window(), nullptr, nullptr,
                              inst);
    ASSERT_NE(w, nullptr);
    host.OnNotify(0x916, [](HWND grid) { DestroyWindow(grid); });
    EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, 'A', 0), -1);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(g_seen.key_downs, 0);
    EXPECT_FALSE(rfIsInstance(inst));
    EXPECT_EQ(rfSendMessage(w, 0x528, 0, 0), 0);
    EXPECT_EQ(rfGetProgram(w), nullptr);
    EXPECT_EQ(qwt::HeapBlocks(), before);
}

// Whether the update region the window's next WM_PAINT gets is exactly the union of the
// rectangles; the failure names the region's bounding box.
::testing::AssertionResult UpdateRegionIs(HWND window, std::initializer_list<RECT> rects)
{
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    const bool read = GetUpdateRgn(window, update, FALSE) != ERROR;
    for (const RECT& r : rects) {
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(expected, expected, one, RGN_OR);
        DeleteObject(one);
    }
    RECT box{};
    GetRgnBox(update, &box);
    const bool equal = read && EqualRgn(update, expected);
    DeleteObject(expected);
    DeleteObject(update);
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (read ? "" : "no update region read; ") << "update box " << box.left
                                         << "," << box.top << "," << box.right << "," << box.bottom;
}

// A Modify of one object's attribute on a shown grid repaints that object: the update region that
// the next WM_PAINT gets is exactly the object's rectangle (x 20, y 4, 60 by 16 pixels).
TEST(ModifyRepaint, AnObjectsAttributeInvalidatesExactlyItsRectangle)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         "release 9;\nrowframe(units=1 color=16777215)\nheader(height=40)\ndetail(height=20)\n"
                         "table(column=(type=char(10) name=a))\n"
                         "text(band=header text=\"Title\" x=\"20\" y=\"4\" width=\"60\" height=\"16\" name=t1)\n",
                         WS_CHILD | WS_VISIBLE, 300, 120);
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    UpdateWindow(grid.window());
    RECT none{};
    ASSERT_FALSE(GetUpdateRect(grid.window(), &none, FALSE));
    char* answer = rfModify(grid.window(), "t1.color=255");
    EXPECT_EQ(answer, nullptr) << answer;
    EXPECT_TRUE(UpdateRegionIs(grid.window(), {RECT{20, 4, 80, 20}}));
    UpdateWindow(grid.window());
}

// Two display objects show column b and a computed field between them reads it; destroying the first
// leaves the second showing it (not the computed field, which is listed before it): the column's
// attributes are the second object's, and a set of row 1's b, before and after another row's,
// repaints exactly the second object and the computed field on that row (x 100 and 200, y 2 on the
// row, 40 by 16 pixels), and the value stays readable.
TEST(ModifyRepaint, ASetRepaintsTheColumnsOtherObjectOnceTheFirstIsDestroyed)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=20)\n"
                         "table(column=(type=char(10) name=a) column=(type=long name=b))\n"
                         "column(band=detail id=2 name=b1 x=\"10\" y=\"2\" width=\"40\" height=\"16\")\n"
                         "compute(band=detail expression=\"b * 2\" name=twice x=\"200\" y=\"2\" width=\"40\" "
                         "height=\"16\")\n"
                         "column(band=detail id=2 name=b2 x=\"100\" y=\"2\" width=\"40\" height=\"16\")\n"
                         "data(\"x\" 1 \"y\" 2)\n",
                         WS_CHILD | WS_VISIBLE, 300, 120);
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    char* answer = rfModify(grid.window(), "destroy b1");
    EXPECT_EQ(answer, nullptr) << answer;
    char* x = rfDescribe(grid.window(), "#2.x");
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(x, "100");
    rfStgFree(grid.window(), x);
    for (long row : {1L, 2L}) {
        UpdateWindow(grid.window());
        RECT none{};
        ASSERT_FALSE(GetUpdateRect(grid.window(), &none, FALSE));
        const long value = 40 + row;
        const int top = 2 + 20 * static_cast<int>(row - 1);
        EXPECT_EQ(rfSetItemLong(grid.window(), row, 2, &value), 0);
        EXPECT_TRUE(UpdateRegionIs(grid.window(), {RECT{100, top, 140, top + 16}, RECT{200, top, 240, top + 16}}))
            << "row " << row;
        double read = 0;
        EXPECT_EQ(rfGetItemDouble(grid.window(), row, 2, &read, 0, 0), 0);
        EXPECT_EQ(read, value);
    }
    UpdateWindow(grid.window());
}

// Column b is shown by two column objects and read by a computed field: a set of b (through the
// setter, and through an edit accepted into the first object) repaints exactly the three of them on
// that row (x 10, 100 and 200, y 2 on the row, 40 by 16 pixels each), the other object showing the
// new value with the first.
TEST(ModifyRepaint, ASetRepaintsEveryObjectThatShowsTheColumn)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=20)\n"
                         "table(column=(type=char(10) name=a) column=(type=long name=b))\n"
                         "column(band=detail id=2 name=b1 x=\"10\" y=\"2\" width=\"40\" height=\"16\" tabsequence=10)\n"
                         "column(band=detail id=2 name=b2 x=\"100\" y=\"2\" width=\"40\" height=\"16\")\n"
                         "compute(band=detail expression=\"b * 2\" name=twice x=\"200\" y=\"2\" width=\"40\" "
                         "height=\"16\")\n"
                         "data(\"x\" 1 \"y\" 2 \"z\" 3)\n",
                         WS_CHILD | WS_VISIBLE, 300, 120);
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    RF_INSTANCE* g = grid.instance();
    struct Case {
        long row;
        bool accepted; /* typed into b1 and accepted, else set */
        long value;
    };
    for (const Case& c : {Case{1, false, 41}, Case{2, false, 42}, Case{3, true, 43}}) {
        if (c.accepted) {
            ASSERT_EQ(rfSetCurrentRowColWorker(g, c.row, 2), RF_OK);
            ASSERT_EQ(rfSetCurrentTextWorker(g, std::to_string(c.value).c_str()), RF_OK);
        }
        UpdateWindow(grid.window());
        RECT none{};
        ASSERT_FALSE(GetUpdateRect(grid.window(), &none, FALSE));
        if (c.accepted)
            EXPECT_EQ(rfAcceptTextCore(g, 0, 0), 1);
        else
            EXPECT_EQ(rfSetItemLong(grid.window(), c.row, 2, &c.value), 0);
        const int top = 2 + 20 * static_cast<int>(c.row - 1);
        EXPECT_TRUE(UpdateRegionIs(grid.window(), {RECT{10, top, 50, top + 16}, RECT{100, top, 140, top + 16},
                                                   RECT{200, top, 240, top + 16}}))
            << "row " << c.row;
        double read = 0;
        EXPECT_EQ(rfGetItemDouble(grid.window(), c.row, 2, &read, 0, 0), 0);
        EXPECT_EQ(read, c.value);
    }
    UpdateWindow(grid.window());
}

// Column b has no display object but a computed field reads it: every set of b repaints the field
// on its row (x 200, y 2 on the row, 40 by 16 pixels), the first set of a row, the later ones on
// the direct road and those that would take its quiet case alike; a second field that reads b,
// created once the sets have made their roads, is repainted with the first (x 100).
TEST(ModifyRepaint, ASetRepaintsTheComputedFieldThatReadsAColumnNoObjectShows)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=20)\n"
                         "table(column=(type=char(10) name=a) column=(type=long name=b))\n"
                         "column(band=detail id=1 name=a x=\"10\" y=\"2\" width=\"40\" height=\"16\")\n"
                         "compute(band=detail expression=\"b * 2\" name=twice x=\"200\" y=\"2\" width=\"40\" "
                         "height=\"16\")\n"
                         "data(\"x\" 1 \"y\" 2 \"z\" 3)\n",
                         WS_CHILD | WS_VISIBLE, 300, 120);
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    ASSERT_EQ(rfSetCurrentRowColWorker(grid.instance(), 1, 1), RF_OK);
    auto set = [&](long row, long value) {
        UpdateWindow(grid.window());
        RECT none{};
        EXPECT_FALSE(GetUpdateRect(grid.window(), &none, FALSE));
        EXPECT_EQ(rfSetItemLong(grid.window(), row, 2, &value), 0);
        double read = 0;
        EXPECT_EQ(rfGetItemDouble(grid.window(), row, 2, &read, 0, 0), 0);
        EXPECT_EQ(read, value);
    };
    for (long row : {2L, 3L, 1L})
        for (long n = 0; n < 4; ++n) {
            SCOPED_TRACE("row " + std::to_string(row) + ", set " + std::to_string(n + 1));
            const int top = 2 + 20 * static_cast<int>(row - 1);
            set(row, 10 * row + n);
            EXPECT_TRUE(UpdateRegionIs(grid.window(), {RECT{200, top, 240, top + 16}}));
        }
    char* answer = rfModify(grid.window(),
                            "create compute(band=detail expression=\"b + 1\" name=next x=\"100\" y=\"2\" width=\"40\" "
                            "height=\"16\")");
    EXPECT_EQ(answer, nullptr) << answer;
    for (long n = 0; n < 3; ++n) {
        SCOPED_TRACE("after the create, set " + std::to_string(n + 1));
        set(3, 40 + n);
        EXPECT_TRUE(UpdateRegionIs(grid.window(), {RECT{100, 42, 140, 58}, RECT{200, 42, 240, 58}}));
    }
    UpdateWindow(grid.window());
}

} // namespace
