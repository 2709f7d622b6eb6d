// PAGE, PAGEABS and PAGECOUNT of grids on the screen, in windows of the shipped engine: a screen
// page is what the window's detail area shows (rows of 20 pixels, 100 pixels: five rows a page),
// a group that starts a new page and restarts the count numbers its pages from 1 while PAGEABS
// goes on, and rows taller than the window make every screen page one row.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "grid/data/data.h"
#include "tests/support/shipped_grid.h"

namespace {

// Rows of 20 pixels with the keys given (one character each), numbered 1 on; the group text
// goes in front of the objects.
std::string Syntax(const std::string& keys, const std::string& group = "", int detail = 20)
{
    std::string data;
    for (size_t i = 0; i < keys.size(); ++i)
        data += std::string("\"") + keys[i] + "\" " + std::to_string(i + 1) + " ";
    return "release 9;\nrowframe(units=1)\nheader(height=0)\nsummary(height=0)\nfooter(height=0)\ndetail(height=" +
           std::to_string(detail) + ")\ntable(column=(type=char(1) name=k) column=(type=long name=n))\n" + group +
           "column(band=detail id=2 name=n x=0 y=0 width=50 height=18 tabsequence=10)\ndata(" + data + ")\n";
}

struct Ask {
    const char* expression;
    int row;
    const char* answer;
};

void ExpectAnswers(HWND w, const Ask* asks, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(shipped::Describe(w, std::string("evaluate('") + asks[i].expression + "', " +
                                           std::to_string(asks[i].row) + ")"),
                  asks[i].answer)
            << asks[i].expression << " in row " << asks[i].row;
}

TEST(ScreenPages, FiveRowsAPageOfTheWindow)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window, Syntax("aaaaaaaaaaaa"), 300, 100);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shipped::Describe(w, "rowframe.lastrowonpage"), "5");
    const Ask asks[] = {{"page()", 1, "1"},     {"page()", 5, "1"},     {"page()", 6, "2"},
                        {"page()", 12, "3"},    {"pagecount()", 1, "3"}, {"pageabs()", 11, "3"},
                        {"pagecount()", 12, "3"}};
    ExpectAnswers(w, asks, sizeof asks / sizeof asks[0]);
    DestroyWindow(w);
}

// Seven rows of a, three of b; b starts a new page and its count: a fills pages 1 and 2, b is
// page 1 of 1 on the report's third page.
TEST(ScreenPages, AGroupThatRestartsTheCountCountsItsOwnPages)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window,
                                 Syntax("aaaaaaabbb", "group(level=1 header.height=0 trailer.height=0 by=(\"k\") "
                                                      "newpage=yes resetpagecount=yes)\n"),
                                 300, 100);
    ASSERT_NE(w, nullptr);
    const Ask asks[] = {{"page()", 6, "2"},       {"pagecount()", 3, "2"}, {"pagecount()", 7, "2"},
                        {"page()", 8, "1"},       {"pageabs()", 8, "3"},    {"pagecount()", 9, "1"},
                        {"pageabs()", 10, "3"},   {"pageabs()", 6, "2"}};
    ExpectAnswers(w, asks, sizeof asks / sizeof asks[0]);
    DestroyWindow(w);
}

// Rows of 300 pixels in a window of 100 scroll by pixels within a row: the page is the row shown,
// the page count the rows, whatever row the expression is evaluated for.
TEST(ScreenPages, RowsTallerThanTheWindowAreAPageEach)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window, Syntax("aaa", "", 300), 300, 100);
    ASSERT_NE(w, nullptr);
    const Ask first[] = {{"page()", 1, "1"}, {"page()", 3, "1"}, {"pagecount()", 2, "3"}, {"pageabs()", 1, "1"}};
    ExpectAnswers(w, first, sizeof first / sizeof first[0]);
    constexpr UINT kScrollToRow = 0x523;
    SendMessageA(w, kScrollToRow, 0, 2);
    UpdateWindow(w);
    ASSERT_EQ(shipped::Describe(w, "rowframe.firstrowonpage"), "2");
    const Ask second[] = {{"page()", 1, "2"}, {"page()", 2, "2"}, {"pagecount()", 2, "3"}};
    ExpectAnswers(w, second, sizeof second / sizeof second[0]);
    DestroyWindow(w);
}

} // namespace
