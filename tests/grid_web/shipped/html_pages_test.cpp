// Pages of the shipped engine read as text: the width of an HTML 3.2 table, 11 to an eighth of an
// inch in every unit of the grid, pixels included; the form of a grid in query mode, whose sort row
// shows no "(not sorted)" in its fields; and a password column, whose value no page holds (a typed
// one travels hidden in the page's context).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "grid/web/web.h"
#include "tests/support/page_context.h"
#include "tests/support/shipped_grid.h"

extern "C" long QWAPI rfGetItemString(HWND w, long row, short column, char* out, short length, long buffer,
                                      long original);

namespace {

constexpr char kPage[] = "rowframe.data.html";

class Pages : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (grid_)
            DestroyWindow(grid_);
    }
    HWND Grid(const std::string& syntax)
    {
        if (grid_)
            DestroyWindow(grid_);
        grid_ = shipped::GridWindow(host_.window, syntax, 300, 200);
        return grid_;
    }
    shipped::Host host_;
    HWND grid_ = nullptr;
};

// A text from the left edge over the grid's whole width: the table is as wide as its one column.
// 712 pixels at 96 dots per inch are 59.33 eighths of an inch, 652.67 in the table's scale; 7417
// thousandths of an inch are collected as 59 eighths, 649.
TEST_F(Pages, AnHtml32TableIsElevenAnEighthOfAnInchInEveryUnit)
{
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    ReleaseDC(nullptr, screen);
    const struct {
        const char* units;
        const char* width;
        const char* table;
    } cases[] = {{"1", "712", "WIDTH=653>"}, {"2", "7417", "WIDTH=649>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("units=") + c.units);
        ASSERT_NE(Grid(std::string("release 9;\nrowframe(units=") + c.units +
                       ")\nheader(height=0)\ndetail(height=20)\ntable(column=(type=char(10) name=a))\n"
                       "text(band=detail text=\"wide\" x=\"0\" y=\"0\" width=\"" +
                       c.width + "\" height=\"16\" name=t)\ndata(\"x\")\n"),
                  nullptr);
        const std::string page = shipped::Describe(grid_, kPage);
        const size_t table = page.find("<TABLE");
        ASSERT_NE(table, std::string::npos) << page;
        const std::string tag = page.substr(table, page.find('>', table) + 1 - table);
        EXPECT_NE(tag.find(c.table), std::string::npos) << tag;
    }
}

// With query sort on, the criteria's first row is the sort row, whose items hold "(not sorted)";
// the form shows its fields empty.
TEST_F(Pages, TheSortRowOfAQueryModeFormShowsNoSortText)
{
    ASSERT_NE(Grid("release 9;\nrowframe(units=1)\nheader(height=0)\ndetail(height=20)\n"
                   "table(column=(type=char(10) name=a dbname=\"t.a\") retrieve=\"SELECT a FROM t\")\n"
                   "column(band=detail id=1 name=a x=\"0\" y=\"0\" width=\"80\" height=\"16\" tabsequence=10)\n"
                   "data(\"x\")\n"),
              nullptr);
    char* error = rfModify(grid_, "rowframe.querymode=yes rowframe.querysort=yes");
    ASSERT_EQ(error, nullptr) << error;
    char* html = nullptr;
    char* style = nullptr;
    ASSERT_EQ(rfGenerateHTMLForm(grid_, &html, &style, "", 0, 0, 0, 0, 0), 0);
    const std::string form = html ? html : "";
    rfStgFree(grid_, html);
    rfStgFree(grid_, style);
    EXPECT_NE(form.find("NAME=\"a_0\""), std::string::npos) << "the sort row's field\n" << form;
    EXPECT_NE(form.find("NAME=\"a_1\""), std::string::npos) << "a criteria row's field\n" << form;
    EXPECT_EQ(form.find("(not sorted)"), std::string::npos) << form;
}

// A web grid of a key and a password column: one row, whose password is "hush-9".
constexpr char kPasswordGrid[] =
    "release 9;\nrowframe(units=1 htmlrf=yes)\nheader(height=0)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=a key=yes dbname=\"t.a\") column=(type=char(10) name=pw "
    "dbname=\"t.pw\") retrieve=\"SELECT a, pw FROM t\" update=\"t\")\n"
    "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)\" selflink=\"post\" "
    "clientscriptable=1)\n"
    "column(band=detail id=1 name=a x=\"0\" y=\"0\" width=\"80\" height=\"16\" tabsequence=10)\n"
    "column(band=detail id=2 name=pw x=\"90\" y=\"0\" width=\"80\" height=\"16\" tabsequence=20 "
    "edit.password=yes)\n"
    "data(\"key\" \"hush-9\")\n";

// A password edit's field starts empty and its row record holds an empty text; outside a form (the
// page of print preview) the column shows a mark a character.
TEST_F(Pages, APasswordNeverReachesThePage)
{
    ASSERT_NE(Grid(kPasswordGrid), nullptr);
    const std::string form = shipped::Describe(grid_, kPage);
    EXPECT_EQ(form.find("hush"), std::string::npos) << form;
    EXPECT_NE(form.find("TYPE=\"password\" NAME=\"pw_0\""), std::string::npos) << form;
    EXPECT_NE(form.find("\"key\",\"\")"), std::string::npos) << "the row record\n" << form;
    char* error = rfModify(grid_, "rowframe.print.preview=yes");
    ASSERT_EQ(error, nullptr) << error;
    const std::string preview = shipped::Describe(grid_, kPage);
    EXPECT_EQ(preview.find("hush"), std::string::npos) << preview;
    EXPECT_NE(preview.find(">******<"), std::string::npos) << preview;
}

// A password the visitor typed is a change the next page's context carries without showing it;
// posted back to another grid of the syntax (as after a restart of the page's grid), the change
// comes back whole. The hidden form is as sealed as the rest: a changed digit is refused.
TEST_F(Pages, ATypedPasswordTravelsHiddenInTheContext)
{
    ASSERT_NE(Grid(kPasswordGrid), nullptr);
    const std::string first = qwt::PageContext(shipped::Describe(grid_, kPage));
    ASSERT_NE(first.find("(htmlrf 0)("), std::string::npos) << first;
    EXPECT_EQ(rfSetHTMLAction(grid_, "PAGENEXT", (first + "((ModifyRow 0 () ((2 0 'typed~'hush'))))").c_str()), 0);
    const std::string page = shipped::Describe(grid_, kPage);
    EXPECT_EQ(page.find("hush"), std::string::npos) << page;
    const std::string second = qwt::PageContext(page);
    ASSERT_NE(second.find("(ModifyRow 0 "), std::string::npos) << "the change the page carries\n" << second;

    shipped::Host other_host;
    HWND other = shipped::GridWindow(other_host.window, kPasswordGrid, 300, 200);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(rfSetHTMLAction(other, "PAGENEXT", (second + "()").c_str()), 0);
    char text[32] = {};
    rfGetItemString(other, 1, 2, text, sizeof text, 0, 0);
    EXPECT_STREQ(text, "typed'hush");

    std::string forged = second;
    const size_t digit = forged.find("(2 0 '") + 6;
    forged[digit] = forged[digit] == '0' ? '1' : '0';
    EXPECT_EQ(rfSetHTMLAction(other, "PAGENEXT", (forged + "()").c_str()), -5);
    DestroyWindow(other);
}

// Under a double-byte code page a password's pair whose trail byte is the escape character ('~')
// comes back whole, not read as an escape with the byte after it.
TEST_F(Pages, ADoubleBytePasswordTravelsWholeInTheContext)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "runs as grid_web_shipped_cp932";
    ASSERT_NE(Grid(kPasswordGrid), nullptr);
    const std::string first = qwt::PageContext(shipped::Describe(grid_, kPage));
    const std::string typed = "\x81\x7en";
    EXPECT_EQ(rfSetHTMLAction(grid_, "PAGENEXT", (first + "((ModifyRow 0 () ((2 0 '" + typed + "'))))").c_str()), 0);
    const std::string second = qwt::PageContext(shipped::Describe(grid_, kPage));
    ASSERT_NE(second.find("(ModifyRow 0 "), std::string::npos) << second;

    shipped::Host other_host;
    HWND other = shipped::GridWindow(other_host.window, kPasswordGrid, 300, 200);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(rfSetHTMLAction(other, "PAGENEXT", (second + "()").c_str()), 0);
    char text[32] = {};
    rfGetItemString(other, 1, 2, text, sizeof text, 0, 0);
    EXPECT_EQ(std::string(text), typed);
    DestroyWindow(other);
}

} // namespace
