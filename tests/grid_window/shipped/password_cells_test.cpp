// A column with the password edit style, in a window of the shipped engine: outside its edit the
// cell shows one mark a character, as its edit would, never the value itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "tests/support/shipped_grid.h"

namespace {

// Three cells side by side, 100 x 20 at y 2: the value in clear, the same value through a password
// edit, and a plain column holding the marks the password edit must show.
const char kSyntax[] =
    "release 9;\nrowframe(units=1 color=16777215)\nheader(height=0)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=char(20) name=plain) column=(type=char(20) name=secret)"
    " column=(type=char(20) name=marks))\n"
    "column(band=detail id=1 name=plain x=10 y=2 width=100 height=20 edit.limit=20)\n"
    "column(band=detail id=2 name=secret x=120 y=2 width=100 height=20 edit.limit=20 edit.password=yes)\n"
    "column(band=detail id=3 name=marks x=230 y=2 width=100 height=20 edit.limit=20)\n"
    "data(\"hunter2\" \"hunter2\" \"*******\")\n";

std::vector<COLORREF> Cell(HWND w, int left)
{
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(w);
    for (int y = 2; y < 22; ++y)
        for (int x = left; x < left + 100; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    return pixels;
}

TEST(PasswordCells, ACellOutsideItsEditShowsMarksNotTheValue)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window, kSyntax, 400, 60);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shipped::Describe(w, "secret.edit.password"), "yes");
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    const std::vector<COLORREF> plain = Cell(w, 10), secret = Cell(w, 120), marks = Cell(w, 230);
    EXPECT_TRUE(plain != marks) << "the value and the marks draw differently";
    EXPECT_TRUE(secret == marks) << "the password cell draws the marks";
    EXPECT_TRUE(secret != plain) << "the password cell does not draw the value";
    DestroyWindow(w);
}

} // namespace
