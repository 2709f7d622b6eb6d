// A grid window after rows came in from outside, through ImportString and through a data block
// with its refresh flag: a graph of RANGE 0, built once and kept, is built again from all the rows
// at its next draw (the recording graph engine), and a grouped grid lays the new rows out under a
// header of their own group.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/view/view.h"
#include "tests/support/graph_recorder.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

// A category c and a value x, one row each in the detail, under a graph of the rows.
const char kGraphSyntax[] = "release 9;\nrowframe(units=1)\nheader(height=50)\ndetail(height=20)\n"
                            "table(column=(type=char(10) name=c) column=(type=long name=x))\n"
                            "graph(band=header name=chart x='10' y='5' width='50' height='40' graphtype='1' "
                            "category=\"c\" values=\"x\")\n"
                            "data(\"B\" 5 \"A\" 10)\n";

class ImportRefresh : public ::testing::Test {
protected:
    void Paint(qwt::GridWindow& window)
    {
        const RECT all{0, 0, 200, 200};
        qwt::RenderCanvas canvas(200, 200, kPaper);
        rfPaintDC(window.window(), canvas.dc(), &all);
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        for (const std::string& c : engine_.starting("InsertItemObData "))
            out.push_back(c.substr(c.find('[')));
        return out;
    }
    qwt::GraphRecorder engine_;
    qwt::GridHost host_;
};

TEST_F(ImportRefresh, AKeptGraphIsBuiltAgainWithTheImportedRows)
{
    qwt::GridWindow window(host_, kGraphSyntax, WS_CHILD | WS_VISIBLE, 200, 200);
    ASSERT_NE(window.instance(), nullptr);
    Paint(window);
    ASSERT_EQ(engine_.starting("CreateGraph ").size(), 1u);
    EXPECT_EQ(Items(), (std::vector<std::string>{"[t:B] [n:5]", "[t:A] [n:10]"}));
    engine_.clear();
    Paint(window);
    ASSERT_TRUE(engine_.starting("CreateGraph ").empty()) << "RANGE 0 keeps its graph";

    RF_IMPORT_REQUEST two = {"C\t4\r\nD\t9", RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    ASSERT_EQ(rfOpImport(window.instance(), 0, &two), 2);
    Paint(window);
    EXPECT_EQ(engine_.starting("DestroyGraph ").size(), 1u) << "the kept graph went with the old rows";
    EXPECT_EQ(engine_.starting("CreateGraph ").size(), 1u);
    EXPECT_EQ(Items(), (std::vector<std::string>{"[t:B] [n:5]", "[t:A] [n:10]", "[t:C] [n:4]", "[t:D] [n:9]"}));
}

TEST_F(ImportRefresh, ADataBlockWithItsRefreshFlagBuildsTheGraphAgain)
{
    qwt::GridWindow window(host_, kGraphSyntax, WS_CHILD | WS_VISIBLE, 200, 200);
    ASSERT_NE(window.instance(), nullptr);
    Paint(window);
    ASSERT_EQ(engine_.starting("CreateGraph ").size(), 1u);
    const RF_DATA_BLOCK_COLUMN kinds[] = {{{}, 1, 0}, {{}, 1, 0}};
    void* row[] = {(void*)"E", (void*)"3"};
    void* const* rows[] = {row};
    // without the flag the rows are loaded and the graph stays as it was drawn
    RF_DATA_BLOCK quiet = {2, 1, rows, kinds, 0};
    ASSERT_EQ(SendMessageA(window.window(), 0x54F, 0, reinterpret_cast<LPARAM>(&quiet)), 0);
    engine_.clear();
    Paint(window);
    EXPECT_TRUE(engine_.starting("CreateGraph ").empty());
    RF_DATA_BLOCK refreshing = {2, 1, rows, kinds, RF_BLOCK_REFRESH};
    ASSERT_EQ(SendMessageA(window.window(), 0x54F, 0, reinterpret_cast<LPARAM>(&refreshing)), 0);
    Paint(window);
    EXPECT_EQ(engine_.starting("CreateGraph ").size(), 1u);
    EXPECT_EQ(Items(), (std::vector<std::string>{"[t:B] [n:5]", "[t:A] [n:10]", "[t:E] [n:3]", "[t:E] [n:3]"}));
}

// Rows of b 1 and 1, then 2 and 2 from a data block or an import: the first new row starts a group
// of its own, whose header (15) lies between the last old row and it; the second follows directly.
TEST_F(ImportRefresh, AGroupedGridShowsAHeaderAboveTheFirstRowOfANewGroup)
{
    const char syntax[] = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=b))\n"
                          "group(level=1 header.height=15 trailer.height=0 by=(\"b\"))\n"
                          "column(band=detail id=1 name=b x=\"0\" y=\"0\" width=\"50\" height=\"10\")\n"
                          "data(1 1)\n";
    const RF_DATA_BLOCK_COLUMN kinds[] = {{{}, 1, 0}};
    void* first[] = {(void*)"2"};
    void* second[] = {(void*)"2"};
    void* const* rows[] = {first, second};
    RF_DATA_BLOCK block = {1, 2, rows, kinds, RF_BLOCK_REFRESH};
    RF_IMPORT_REQUEST two = {"2\r\n2", RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    for (bool by_block : {true, false}) {
        SCOPED_TRACE(by_block ? "data block" : "import");
        qwt::GridWindow window(host_, syntax, WS_CHILD | WS_VISIBLE, 200, 200);
        RF_INSTANCE* g = window.instance();
        ASSERT_NE(g, nullptr);
        Paint(window);
        if (by_block)
            ASSERT_EQ(SendMessageA(window.window(), 0x54F, 0, reinterpret_cast<LPARAM>(&block)), 0);
        else
            ASSERT_EQ(rfOpImport(g, 0, &two), 2);
        ASSERT_EQ(g->definition->buffers[RF_PRIMARY].count, 4);
        const int32_t y[] = {15, 35, 70, 90};
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(rfLayoutLine(g, i)->y, y[i]) << "row " << i;
    }
}

}  // namespace
