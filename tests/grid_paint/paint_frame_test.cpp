// The paint frame and the window-state handlers, driven by messages: rfPaintDC of a rectangle,
// the layout owed while redraw is off, the resize notification, the focus staying inside the grid,
// the corner static's colours, and what the child windows tell the grid (the edit text changing,
// ids below 10, a list selection longer than the scratch text).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0); // the grid's background, stored 65535

constexpr char kGrid[] =
    "release 9;\nrowframe(units=1 color=\"65535\")\nheader(height=20)\ndetail(height=20)\n"
    "table(column=(type=long name=a))\n"
    "column(band=detail id=1 name=a x=\"100\" y=\"2\" width=\"60\" height=\"16\" tabsequence=10)\n"
    // the column lies right of the rectangle that rfPaintDC paints below, which holds only background
    "data(1 2 3 4)\n";

// Notification flags of the codes the tests ask for (first and second event word).
constexpr uint32_t kWantResize = 0x8;              // 0x910
constexpr uint32_t kWantFocusLost = 0x20000;       // 0x905
constexpr uint32_t kWantEditChanging = 0x40000000; // 0x90C
constexpr uint32_t kWantFocusGained = 0x40000000;  // 0x906, second word
constexpr uint32_t kViewEditModified = 0x08000000;
constexpr uint32_t kViewEditHidden = 0x10000000;

class PaintFrame : public ::testing::Test {
protected:
    PaintFrame() : grid_(host_, kGrid, WS_CHILD | WS_VISIBLE, 200, 150) {}
    RF_INSTANCE* g() const { return grid_.instance(); }
    HWND w() const { return grid_.window(); }
    // A child of the grid of the class, as the grid's own children are.
    HWND Child(const char* cls, int id, const char* text = "")
    {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD, 0, 0, 50, 20, w(), reinterpret_cast<HMENU>(id), nullptr, nullptr);
        children_.push_back(c);
        return c;
    }
    ~PaintFrame() override
    {
        if (grid_.alive()) {
            g()->edit_hwnd = nullptr;
            for (HWND c : children_)
                DestroyWindow(c);
        }
    }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
    std::vector<HWND> children_;
};

// A value set into row 2 repaints its cell there, (100, 42) to (160, 58) below the header and
// row 1, and no other row.
TEST_F(PaintFrame, ASetItemRepaintsItsCell)
{
    ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
    UpdateWindow(w());
    ValidateRect(w(), nullptr);
    const long seven = 7;
    ASSERT_EQ(rfSetItemLongWorker(g(), 2, 1, &seven), 0);
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(w(), &pending, FALSE));
    EXPECT_LE(pending.left, 100);
    EXPECT_GE(pending.right, 160);
    EXPECT_LE(pending.top, 42);
    EXPECT_GE(pending.bottom, 58);
    EXPECT_GE(pending.top, 40) << "not row 1";
    EXPECT_LE(pending.bottom, 60) << "not row 3";
}

TEST_F(PaintFrame, PaintDCOfARectangleChangesOnlyItAndValidatesTheWindow)
{
    qwt::RenderCanvas canvas(200, 150, kPaper);
    InvalidateRect(w(), nullptr, FALSE);
    const RECT part{20, 30, 60, 70};
    rfPaintDC(w(), canvas.dc(), &part);
    EXPECT_EQ(canvas.Pixel(20, 30), kYellow) << canvas.SaveOnFailure("paintdc-rect");
    EXPECT_EQ(canvas.Pixel(59, 69), kYellow);
    EXPECT_FALSE(canvas.HasInk({0, 0, 200, 30}));
    EXPECT_FALSE(canvas.HasInk({0, 70, 200, 150}));
    EXPECT_FALSE(canvas.HasInk({0, 30, 20, 70}));
    EXPECT_FALSE(canvas.HasInk({60, 30, 200, 70}));
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(w(), &pending, FALSE)) << "the whole window is validated";

    rfPaintDC(host_.window(), canvas.dc(), nullptr); // not a grid: nothing
    rfPaintDC(w(), canvas.dc(), nullptr);            // no rectangle and nothing to update
    EXPECT_EQ(canvas.Pixel(100, 10), kPaper);
}

// A split grid: each pane is clipped to its own region, the right one drawn from its own origin.
TEST(PaintFrameSplit, EachPaneIsClippedToItsOwnRegion)
{
    static const char kWide[] =
        "release 9;\nrowframe(units=1 color=\"16777215\")\nheader(height=30)\ndetail(height=20)\n"
        "table(column=(type=long name=a))\n"
        "rectangle(band=header x='0' y='5' height='10' width='150' brush.hatch='6' brush.color='255' "
        "pen.style='5' pen.width='1' pen.color='255' background.mode='2' background.color='0')\ndata(1)\n";
    qwt::GridHost host;
    qwt::GridWindow grid(host, kWide, WS_CHILD | WS_VISIBLE, 200, 100);
    RF_INSTANCE* g = grid.instance();
    g->split_x = 100;
    g->hscroll_x = g->hscroll_x_right = 0;
    qwt::RenderCanvas canvas(200, 100, kPaper);
    const RECT all{0, 0, 200, 100};
    rfPaintDC(grid.window(), canvas.dc(), &all);
    g->split_x = 0;
    const LONG y = g->header_bands->rect.top + 10;
    const LONG right_origin = 100 + 5 * GetSystemMetrics(SM_CXFRAME) / 4;
    EXPECT_EQ(canvas.Pixel(99, y), RGB(255, 0, 0)) << "the left pane" << canvas.SaveOnFailure("split");
    EXPECT_NE(canvas.Pixel(100, y), RGB(255, 0, 0)) << "the left pane's rectangle ends at the split";
    EXPECT_NE(canvas.Pixel(right_origin - 1, y), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(right_origin, y), RGB(255, 0, 0)) << "the right pane from its own origin";
    EXPECT_EQ(canvas.Pixel(199, y), RGB(255, 0, 0));
}

// A crosstab being rebuilt shows its kept last picture and nothing of the grid; the picture goes
// with the window.
TEST_F(PaintFrame, CrosstabBeingRebuiltShowsItsLastPicture)
{
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 200, 150);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, picture);
    const RECT all{0, 0, 200, 150};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, red);
    DeleteObject(red);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    g()->presentation_style = 4;
    g()->crosstab_image = picture;
    qwt::RenderCanvas canvas(200, 150, kPaper);
    InvalidateRect(w(), nullptr, FALSE);
    rfPaintDC(w(), canvas.dc(), nullptr);
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(255, 0, 0)) << canvas.SaveOnFailure("crosstab-image");
    EXPECT_EQ(canvas.Pixel(130, 30), RGB(255, 0, 0)) << "no column drawn over it";
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(w(), &pending, FALSE));

    g()->presentation_style = 0; /* another grid keeps no such picture: it paints itself */
    rfPaintDC(w(), canvas.dc(), &all);
    EXPECT_EQ(canvas.Pixel(5, 5), kYellow);
    DestroyWindow(w());
    EXPECT_EQ(GetObjectType(picture), 0u) << "deleted with the window";
}

// The crosstab's rebuild keeps the window's picture as it was: whatever the grid would paint
// meanwhile (here a red background), the window shows the kept yellow until the picture is
// dropped; a nested child keeps none.
TEST_F(PaintFrame, ACrosstabKeepsItsPictureForTheRebuildAndDropsIt)
{
    g()->presentation_style = 4;
    rfCrosstabKeepImage(g());
    ASSERT_NE(g()->crosstab_image, nullptr);
    HBITMAP kept = g()->crosstab_image;
    rfCrosstabKeepImage(g());
    EXPECT_EQ(g()->crosstab_image, kept) << "one picture per rebuild";
    const uint32_t yellow = g()->background_color;
    g()->background_color = RGB(255, 0, 0);
    qwt::RenderCanvas canvas(200, 150, kPaper);
    InvalidateRect(w(), nullptr, FALSE);
    rfPaintDC(w(), canvas.dc(), nullptr);
    EXPECT_EQ(canvas.Pixel(5, 5), kYellow) << canvas.SaveOnFailure("crosstab-kept");
    rfCrosstabDropImage(g());
    EXPECT_EQ(g()->crosstab_image, nullptr);
    EXPECT_EQ(GetObjectType(kept), 0u) << "deleted";
    const RECT all{0, 0, 200, 150};
    rfPaintDC(w(), canvas.dc(), &all);
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(255, 0, 0));
    g()->background_color = yellow;

    g()->view_flags2 |= RF_VIEW2_NESTED_CHILD;
    rfCrosstabKeepImage(g());
    EXPECT_EQ(g()->crosstab_image, nullptr) << "a nested child is painted by its parent";
    g()->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
    g()->presentation_style = 0;
}

TEST_F(PaintFrame, WmPaintReachesThePaintPass)
{
    InvalidateRect(w(), nullptr, FALSE);
    UpdateWindow(w());
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(w(), &pending, FALSE));
    EXPECT_GT(g()->detail_band->rect.bottom, g()->detail_band->rect.top) << "WM_SIZE gave the band areas";
}

// The size handler is told of sizes inside the real window (300 x 200), painted black beforehand:
// growing fills only the exposed strips (from one pixel inside the old edge) with the grid's
// background, and shrinking paints nothing.
TEST(PaintFrameSize, GrowingFillsOnlyTheNewStripsAndShrinkingPaintsNothing)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kGrid, WS_CHILD | WS_VISIBLE, 300, 200);
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    UpdateWindow(grid.window());
    SendMessageA(grid.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100));
    HDC dc = GetDC(grid.window());
    PatBlt(dc, 0, 0, 300, 200, BLACKNESS);
    ValidateRect(grid.window(), nullptr);
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    auto check = [&](const char* step, std::initializer_list<Probe> probes) {
        for (const Probe& p : probes)
            EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << step << " at " << p.x << "," << p.y;
    };
    SendMessageA(grid.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(260, 140));
    const COLORREF black = RGB(0, 0, 0);
    check("grown", {{100, 50, black}, {198, 50, black}, {199, 50, kYellow}, {259, 139, kYellow}, {100, 98, black},
                    {100, 99, kYellow}, {100, 139, kYellow}, {260, 50, black}, {100, 140, black}});
    PatBlt(dc, 0, 0, 300, 200, BLACKNESS);
    SendMessageA(grid.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(150, 80));
    check("shrunk", {{100, 50, black}, {149, 79, black}, {200, 120, black}});
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(grid.window(), &update, FALSE)) << "nothing to repaint after shrinking";
    ReleaseDC(grid.window(), dc);
}

TEST_F(PaintFrame, RedrawOffOwesTheLayoutAndOnMakesItOnce)
{
    RF_LINE_RECORD* second = rfLayoutLine(g(), 1);
    ASSERT_NE(second, nullptr);
    const int32_t y = second->y;
    SendMessageA(w(), WM_SETREDRAW, FALSE, 0);
    g()->detail_band->height = 30;
    rfLayoutPages(g(), nullptr);
    EXPECT_TRUE(g()->view_flags & RF_VIEW_LAYOUT_OWED);
    EXPECT_EQ(rfLayoutLine(g(), 1)->y, y) << "no layout while redraw is off";

    SendMessageA(w(), WM_SETREDRAW, TRUE, 0);
    EXPECT_FALSE(g()->view_flags & (RF_VIEW_LAYOUT_OWED | RF_VIEW_LAYOUT_DEFERRED));
    EXPECT_EQ(rfLayoutLine(g(), 1)->y, y + 10) << "the owed layout";

    g()->detail_band->height = 40;
    SendMessageA(w(), WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(rfLayoutLine(g(), 1)->y, y + 10) << "nothing owed at the second TRUE";
}

TEST_F(PaintFrame, AResizeTellsTheHostTypeWidthAndHeightAndAMoveIsAnnounced)
{
    g()->event_mask[0] &= ~kWantResize;
    host_.Clear();
    SetWindowPos(w(), nullptr, 0, 0, 240, 120, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(host_.Codes().empty()) << "no resize notification without the wish";
    EXPECT_EQ(g()->client_width, 240);
    EXPECT_EQ(g()->client_height, 120);

    g()->event_mask[0] |= kWantResize;
    host_.Clear();
    SetWindowPos(w(), nullptr, 0, 0, 260, 130, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(host_.Codes(), std::vector<int>{0x910});
    const uint32_t* args = host_.Notifications()[0].args;
    EXPECT_EQ(args[0], static_cast<uint32_t>(SIZE_RESTORED));
    EXPECT_EQ(args[1], 260u);
    EXPECT_EQ(args[2], 130u);

    host_.Clear();
    SetWindowPos(w(), nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(host_.Codes(), std::vector<int>{0x911}) << "a move";
}

TEST_F(PaintFrame, FocusMovingToTheGridsOwnEditWindowStaysInside)
{
    g()->event_mask[0] |= kWantFocusLost;
    g()->event_mask[1] |= kWantFocusGained;
    HWND edit = Child("EDIT", 20);
    g()->edit_hwnd = edit;
    g()->view_flags |= kViewEditHidden; // the focus is not handed on to it
    g()->view_flags &= ~RF_VIEW_HAS_FOCUS;
    host_.Clear();
    auto focus = [&](UINT message, HWND other) { SendMessageA(w(), message, reinterpret_cast<WPARAM>(other), 0); };
    focus(WM_SETFOCUS, host_.window());
    EXPECT_TRUE(g()->view_flags & RF_VIEW_HAS_FOCUS);
    focus(WM_KILLFOCUS, edit);
    EXPECT_TRUE(g()->view_flags & RF_VIEW_HAS_FOCUS) << "the focus stays inside the grid";
    focus(WM_SETFOCUS, edit);
    focus(WM_KILLFOCUS, host_.window());
    EXPECT_FALSE(g()->view_flags & RF_VIEW_HAS_FOCUS);
    focus(WM_KILLFOCUS, host_.window());
    EXPECT_EQ(host_.Codes(), (std::vector<int>{0x906, 0x905})) << "gained once, lost once";
}

TEST_F(PaintFrame, TheCornerStaticTakesTheScrollBarColour)
{
    HWND corner = g()->corner_static ? g()->corner_static : (g()->corner_static = Child("STATIC", 30));
    HDC dc = GetDC(w());
    LRESULT brush = SendMessageA(w(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(corner));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), rfCornerBrush());
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_SCROLLBAR));
    ReleaseDC(w(), dc);
}

TEST_F(PaintFrame, TheEditTextChangingMarksTheTextModifiedAndTellsTheHost)
{
    g()->event_mask[0] |= kWantEditChanging;
    RF_DEFINITION* d = g()->definition;
    RF_GOB* column = g()->detail_band->first_object;
    RF_GOB** saved = d->tab_columns;
    const int16_t saved_count = d->column_object_count;
    const auto saved_tabs = d->tab_column_count;
    d->tab_columns = &column; // the cells' column preparation is not built yet
    d->column_object_count = 1;
    d->tab_column_count = 1;
    d->current_column = 0;
    d->current_row = 2;
    HWND edit = Child("Edit", 20, "abc");
    g()->edit_hwnd = edit;
    std::string seen;
    host_.OnNotify(0x90C, [&](HWND grid) {
        seen = reinterpret_cast<const char*>(static_cast<uintptr_t>(rfFromWindow(grid)->event_args[2]));
    });

    host_.Clear();
    SendMessageA(w(), WM_COMMAND, MAKEWPARAM(5, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    EXPECT_TRUE(host_.Codes().empty()) << "ids below 10 are ignored";
    EXPECT_FALSE(g()->view_flags & kViewEditModified);

    SendMessageA(w(), WM_COMMAND, MAKEWPARAM(20, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    EXPECT_TRUE(g()->view_flags & kViewEditModified);
    ASSERT_EQ(host_.Codes(), std::vector<int>{0x90C});
    const uint32_t* args = host_.Notifications()[0].args;
    EXPECT_EQ(args[0], 3u) << "the current row + 1";
    EXPECT_EQ(args[1], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rfObjectVmInstance(g(), column))));
    EXPECT_EQ(seen, "abc");
    d->current_column = -1;
    d->tab_columns = saved;
    d->column_object_count = saved_count;
    d->tab_column_count = saved_tabs;
}

// A list window whose selected item is 600 characters long; it copies what wParam allows.
WPARAM g_text_size = 0;
LRESULT CALLBACK LongList(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == 0x404)
        return 0;
    if (message == 0x405) {
        g_text_size = wparam;
        const std::string item(600, 'x');
        const size_t n = wparam ? std::min<size_t>(item.size(), wparam - 1) : 0;
        memcpy(reinterpret_cast<char*>(lparam), item.data(), n);
        if (wparam)
            reinterpret_cast<char*>(lparam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(PaintFrame, AListSelectionFillsTheEditWindowWithinTheScratchText)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = LongList;
    cls.lpszClassName = "qwt_long_list";
    RegisterClassA(&cls);
    HWND list = Child("qwt_long_list", 21);
    HWND edit = Child("EDIT", 20);
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    g()->edit_hwnd = edit;
    SendMessageA(w(), WM_COMMAND, MAKEWPARAM(21, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(g_text_size, 512u);
    EXPECT_EQ(GetWindowTextLengthA(edit), 511);
    EXPECT_TRUE(g()->view_flags & kViewEditModified);
    MSG posted{};
    EXPECT_TRUE(PeekMessageA(&posted, w(), 0x53A, 0x53A, PM_REMOVE)) << "accept text posted";
    UnregisterClassA("qwt_long_list", nullptr);
}

} // namespace
