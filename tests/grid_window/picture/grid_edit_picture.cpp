// What a person sees while editing: two grids under one host window, the upper one with typed
// text in the plain edit of its current cell (kept when the focus left), the lower one focused on
// a drop-down list column with its list open over the host, beside a check-box and a
// radio-button column. The host window's own pixels (its child windows included) and the open
// list's, over them, are copied into a canvas (never the screen, where other programs' windows may
// lie) and written as artifacts/grid-edit.png under the build folder. The checks probe the open
// list's highlighted band, the arrow's black triangle and ink in the edit.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"
#include "tests/support/screen_pixels.h"

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 300;

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1 color=\"16777215\")\ndetail(height=60 color=\"16777215\")\n"
    "table(column=(type=char(20) name=e) column=(type=char(1) name=cb)"
    " column=(type=char(1) name=rb values=\"Low\tl/Mid\tm/High\th/\")"
    " column=(type=char(10) name=dd values=\"Red\tr/Green\tg/Blue\tb/Cyan\tc/Gold\ty/\"))\n"
    "column(band=detail id=1 name=e x=10 y=4 width=110 height=22 tabsequence=10 font.face=\"Arial\""
    " font.height=\"-12\" background.mode=\"1\" background.color=\"0\")\n"
    "column(band=detail id=2 name=cb x=130 y=4 width=70 height=20 tabsequence=20 font.face=\"Arial\""
    " font.height=\"-12\" background.mode=\"1\" background.color=\"0\" checkbox.text=\"Paid\""
    " checkbox.on=\"Y\" checkbox.off=\"N\")\n"
    "column(band=detail id=3 name=rb x=210 y=2 width=90 height=54 tabsequence=30 font.face=\"Arial\""
    " font.height=\"-12\" background.mode=\"1\" background.color=\"0\" radiobuttons.columns=1)\n"
    "column(band=detail id=4 name=dd x=310 y=4 width=150 height=20 tabsequence=40 font.face=\"Arial\""
    " font.height=\"-12\" background.mode=\"1\" background.color=\"0\" ddlb.vscrollbar=yes)\n"
    "data(\"Ann\" \"Y\" \"m\" \"g\" \"Bo\" \"N\" \"h\" \"b\")\n";

TEST(GridEditPicture, AnEditedCellBesideAnOpenDropDownList)
{
    qwt::GridHost host;
    /* the first grid of the process fills the engine's caches that live for the process: made
     * once, so that the grids' heap counts below compare like with like */
    if (HWND warm = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, 130, host.window(),
                                     reinterpret_cast<HMENU>(9), nullptr, qwt::CompileGrid(kSyntax))) {
        rfSetFocusCell(rfFromWindow(warm), 0, 3, 0, 1);
        UpdateWindow(warm);
        DestroyWindow(warm);
    }
    SetWindowPos(host.window(), nullptr, 40, 40, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(host.window(), SW_SHOW);
    SetForegroundWindow(host.window());
    qwt::GridWindow upper(host, kSyntax, WS_CHILD | WS_VISIBLE, kWidth, 130, 7);
    qwt::GridWindow lower(host, kSyntax, WS_CHILD | WS_VISIBLE, kWidth, 130, 8);
    SetWindowPos(lower.window(), nullptr, 0, 140, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    /* the upper grid: a typed text in the plain edit of row 1 */
    RF_INSTANCE* a = upper.instance();
    SetFocus(upper.window());
    rfSetFocusCell(a, 0, 0, 0, 1);
    UpdateWindow(upper.window());
    ASSERT_TRUE(a->edit_hwnd && IsWindowVisible(a->edit_hwnd));
    SendMessageA(a->edit_hwnd, EM_SETSEL, 0, -1);
    for (char ch : std::string("Typed"))
        SendMessageA(a->edit_hwnd, WM_CHAR, static_cast<WPARAM>(ch), 1);

    /* the lower grid: the drop-down list column current and its list open on Blue */
    RF_INSTANCE* b = lower.instance();
    SetFocus(lower.window());
    rfSetFocusCell(b, 0, 3, 0, 1);
    UpdateWindow(lower.window());
    UpdateWindow(upper.window());
    ASSERT_TRUE(b->view_flags & RF_VIEW_HAS_FOCUS);
    ASSERT_EQ(rfToggleDropDownKey(b, VK_F4), 1);
    RF_EDIT_STYLE* entry = rfCurrentEditStyle(b);
    ASSERT_TRUE(entry && entry->dropdown_hwnd && IsWindowVisible(entry->dropdown_hwnd));
    SendMessageA(entry->dropdown_hwnd, 0x407, 2, 0);
    UpdateWindow(entry->dropdown_hwnd);
    UpdateWindow(lower.window());

    RECT frame{};
    GetWindowRect(host.window(), &frame);
    auto local = [&](HWND w, RECT* out) {
        GetWindowRect(w, out);
        OffsetRect(out, -frame.left, -frame.top);
    };
    RECT list{}, edit{};
    local(entry->dropdown_hwnd, &list);
    local(a->edit_hwnd, &edit);
    ASSERT_LE(list.bottom, kHeight) << "the open list lies over the host window";
    RECT cell{};
    ASSERT_TRUE(rfItemRect(b, &cell, 0, b->definition->tab_columns[3], 0));
    POINT corner{cell.right - 15, cell.top + 2};
    MapWindowPoints(lower.window(), host.window(), &corner, 1);
    POINT origin{0, 0};
    ClientToScreen(host.window(), &origin);
    corner.x += origin.x - frame.left;
    corner.y += origin.y - frame.top;

    /* what the windows hold, read again until it shows the list, the arrow and the text (each
     * UpdateWindow has drawn what was invalid; a bound, generous for a loaded machine, in case a
     * paint is still owed) */
    qwt::RenderCanvas canvas(kWidth, kHeight, RGB(1, 2, 3));
    RECT band{};
    int black = 0;
    bool inked = false;
    const DWORD deadline = GetTickCount() + 30000;
    for (;;) {
        qwt::CopyWindowPixels(host.window(), canvas.dc(), 0, 0);
        qwt::CopyWindowPixels(entry->dropdown_hwnd, canvas.dc(), list.left, list.top);
        band = canvas.BoundsOf(GetSysColor(COLOR_HIGHLIGHT));
        black = 0;
        for (int y = corner.y + 6; y < corner.y + 10; ++y)
            for (int x = corner.x; x < corner.x + 13; ++x)
                black += canvas.Pixel(x, y) == RGB(0, 0, 0);
        inked = canvas.HasInk(RECT{edit.left + 1, edit.top + 1, edit.right - 1, edit.bottom - 1});
        const bool shown = band.left >= list.left && band.bottom <= list.bottom &&
                           band.right - band.left > (list.right - list.left) / 2 && black == 7 + 5 + 3 + 1 && inked;
        if (shown || static_cast<long>(deadline - GetTickCount()) <= 0)
            break;
        /* nothing else is taken from the queue: a message could close the list */
        UpdateWindow(entry->dropdown_hwnd);
        UpdateWindow(lower.window());
        UpdateWindow(upper.window());
        Sleep(50);
    }
    CreateDirectoryA("..\\artifacts", nullptr);
    ASSERT_EQ(canvas.SaveOnFailure("..\\artifacts\\grid-edit"), std::string("the canvas is in ..\\artifacts\\grid-edit.png"));

    EXPECT_GE(band.left, list.left) << "the highlighted band inside the list";
    EXPECT_LE(band.bottom, list.bottom);
    EXPECT_GT(band.right - band.left, (list.right - list.left) / 2);
    EXPECT_EQ(black, 7 + 5 + 3 + 1) << "the arrow's black triangle";
    EXPECT_TRUE(inked) << "the typed text";
    char typed[16] = "";
    GetWindowTextA(a->edit_hwnd, typed, sizeof typed);
    EXPECT_STREQ(typed, "Typed");
}

} // namespace
