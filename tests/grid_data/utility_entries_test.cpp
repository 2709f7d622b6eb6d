/* The utility entries of a grid window: the expression check, the window-style change, the
 * storage dump and the grid behind a window, with their answers for bad arguments. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

const char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=char(10) name=k) column=(type=long name=x))\n"
    "column(band=detail id=1 name=k x=1 y=1 width=50 height=18)\n"
    "data(\"a\" 1 \"b\" 2)\n";

std::vector<std::string> g_boxes;
void recordBox(const char* text, const char*) { g_boxes.push_back(text ? text : ""); }

struct Grid : qwt::CompiledGridWindow {
    Grid() : CompiledGridWindow(kSyntax)
    {
        g_boxes.clear();
        rfExprSetMessageBox(recordBox);
    }
    ~Grid() { rfExprSetMessageBox(nullptr); }
};

TEST(UtilityEntries, ExprValidateCompilesWithoutKeepingTheExpression)
{
    Grid g;
    EXPECT_EQ(rfExprValidate(g.w, "x * 2 + len(k)"), 0);
    EXPECT_EQ(rfExprValidate(g.w, "k"), 0) << "a root of any type";
    EXPECT_EQ(rfExprValidate(g.w, "x +"), -7);
    EXPECT_EQ(rfExprValidate(g.w, "nosuchcolumn + 1"), -7);
    EXPECT_EQ(rfExprValidate(g.w, nullptr), -5);
    EXPECT_EQ(rfExprValidate(GetDesktopWindow(), "1"), -5);
}

TEST(UtilityEntries, StyleChangeStorageDumpAndTheGridOfAWindow)
{
    Grid g;
    g.inst->view_flags2 |= 0x80000000u;
    EXPECT_EQ(rfStyleChange(g.w, WS_HSCROLL), 0);
    EXPECT_EQ(g.inst->style_flags, static_cast<uint32_t>(WS_HSCROLL));
    EXPECT_EQ(g.inst->view_flags2 & 0x80000000u, 0u) << "no vertical bit: the mark goes";
    EXPECT_EQ(rfStyleChange(GetDesktopWindow(), 0), -5);

    char dir[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "qsd", 0, file);
    EXPECT_EQ(rfStorageDump(g.w, file), 0);
    HANDLE h = CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_GT(GetFileSize(h, nullptr), 0u) << "the pool statistics were written";
    CloseHandle(h);
    DeleteFileA(file);
    EXPECT_EQ(rfStorageDump(g.w, nullptr), -5);

    EXPECT_EQ(rfFromWindow(g.w), g.inst);
    EXPECT_EQ(rfFromWindow(GetDesktopWindow()), nullptr);
    EXPECT_EQ(rfFromWindow(reinterpret_cast<HWND>(0x1234)), nullptr) << "not a window";
}

TEST(UtilityEntries, ClientToObjectMakesThePointRelativeToTheObjectOnTheRow)
{
    Grid g;
    if (rfDataHooks().layout_pages)
        rfDataHooks().layout_pages(g.inst, 0);
    if (rfDataHooks().update_row_positions)
        rfDataHooks().update_row_positions(g.inst);
    POINT first{100, 100}, second{100, 100};
    long row = 1, beyond = 99;
    ASSERT_EQ(rfClientToObject(g.w, "K", &first, &row), 0) << "names in any case";
    ASSERT_EQ(rfClientToObject(g.w, "k", &second, &beyond), 0);
    EXPECT_EQ(beyond, 2) << "the row is cut to the rows";
    EXPECT_EQ(first.x, 99) << "the object lies at x 1";
    EXPECT_EQ(first.y - second.y, 20) << "one detail height further down";
    POINT p{5, 5};
    EXPECT_EQ(rfClientToObject(g.w, "nosuch", &p, &row), -6);
    EXPECT_EQ(rfClientToObject(g.w, nullptr, &p, &row), -5);
    EXPECT_EQ(rfClientToObject(g.w, "k", nullptr, &row), -5);
    EXPECT_EQ(p.x, 5);
}

} // namespace
