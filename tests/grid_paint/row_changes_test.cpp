// A grid window whose rows a script changes: a row InsertRow puts into a grouped grid is painted
// among the bands of the groups as they were last computed (never under a group's header or
// trailer, nor under the summary), and GroupCalc makes the groups anew from the rows; a graph of
// all rows, kept from its last draw, is built again from the rows after GroupCalc.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/support/graph_recorder.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

// A mark of the colour over the band's height but its first and last pixel, right of the column.
std::string Mark(const char* band, const char* colour, int height)
{
    return std::string("rectangle(band=") + band + " x='140' y='1' height='" + std::to_string(height) +
           "' width='20' brush.hatch='6' brush.color='" + colour +
           "' pen.style='5' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";
}

// Rows of b 1, 1, 2, each with a green mark, under a red header and above a blue trailer per
// group, the yellow summary below them all.
const std::string kGrouped = std::string(
                                 "release 9;\nrowframe(units=1 color=\"16777215\")\ndetail(height=20)\n"
                                 "summary(height=12)\ntable(column=(type=long name=b))\n"
                                 "group(level=1 header.height=15 trailer.height=10 by=(\"b\"))\n"
                                 "column(band=detail id=1 name=b x=\"0\" y=\"0\" width=\"50\" height=\"10\")\n") +
                             Mark("header.1", "255", 13) + Mark("detail", "65280", 18) +
                             Mark("trailer.1", "16711680", 8) + Mark("summary", "65535", 10) + "data(1 1 2)\n";

// What the window shows down its right side: the bands' marks as runs of their letters (H header,
// D detail, T trailer, S summary) and lengths, e.g. "H12 D17".
std::string Bands(qwt::GridWindow& window)
{
    constexpr int kSize = 300, kColumn = 150;
    qwt::RenderCanvas canvas(kSize, kSize, kPaper);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, canvas.dc());
    HRGN region = CreateRectRgn(0, 0, kSize, kSize);
    c.update_region = region;
    rfPaint(window.instance(), &c);
    rfPaintContextEnd(&c);
    DeleteObject(region);
    const auto letter = [](COLORREF p) {
        const struct {
            COLORREF colour;
            char letter;
        } kLetters[] = {{RGB(255, 0, 0), 'H'},
                        {RGB(0, 255, 0), 'D'},
                        {RGB(0, 0, 255), 'T'},
                        {RGB(255, 255, 0), 'S'},
                        {kPaper, ' '}};
        for (const auto& l : kLetters)
            if (l.colour == p)
                return l.letter;
        return '?';
    };
    std::string runs;
    char last = 0;
    int length = 0;
    const auto close = [&] {
        if (last && last != ' ')
            runs += (runs.empty() ? "" : " ") + std::string(1, last) + std::to_string(length);
    };
    for (int y = 0; y < kSize; ++y) {
        const char now = letter(canvas.Pixel(kColumn, y));
        if (now != last) {
            close();
            last = now;
            length = 0;
        }
        ++length;
    }
    close();
    return runs;
}

TEST(RowChanges, AnInsertedRowLiesAmongTheBandsOfTheGroupsLastComputed)
{
    const struct {
        const char* what;
        int32_t before;  // InsertRow's argument
        const char* shown;
    } cases[] = {
        {"appended", 0, "H12 D17 D17 T7 H12 D17 T7 D17 S9"},
        {"inside the first group", 2, "H12 D17 D17 D17 T7 H12 D17 T7 S9"},
        {"before the second group's first row", 3, "H12 D17 D17 T7 D17 H12 D17 T7 S9"},
    };
    qwt::GridHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qwt::GridWindow window(host, kGrouped.c_str(), WS_CHILD | WS_VISIBLE, 300, 300);
        ASSERT_NE(window.instance(), nullptr);
        ASSERT_EQ(Bands(window), "H12 D17 D17 T7 H12 D17 T7 S9");
        ASSERT_GT(rfOpInsertRow(window.instance(), c.before), 0);
        EXPECT_EQ(Bands(window), c.shown);
    }
}

// GroupCalc after the insert: the new row (b still null) is a group of its own; once its b is 1,
// GroupCalc takes it into the first group.
TEST(RowChanges, GroupCalcMakesTheGroupsOfTheRowsAsTheyAreNow)
{
    qwt::GridHost host;
    qwt::GridWindow window(host, kGrouped.c_str(), WS_CHILD | WS_VISIBLE, 300, 300);
    RF_INSTANCE* g = window.instance();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(rfOpInsertRow(g, 3), 3);
    ASSERT_EQ(rfOpGroupCalc(g), 0);
    EXPECT_EQ(Bands(window), "H12 D17 D17 T7 H12 D17 T7 H12 D17 T7 S9");
    ASSERT_EQ(rfSetItemLongValue(g, 3, 1, 1), 0);
    ASSERT_EQ(rfOpGroupCalc(g), 0);
    EXPECT_EQ(Bands(window), "H12 D17 D17 D17 T7 H12 D17 T7 S9");
}

// A graph of all rows is built once and kept; GroupCalc has it built again from the rows as they
// are now at its next draw (the recording graph engine).
TEST(RowChanges, GroupCalcBuildsAKeptGraphAgainFromTheRows)
{
    const char syntax[] = "release 9;\nrowframe(units=1)\nheader(height=50)\ndetail(height=20)\n"
                          "table(column=(type=char(10) name=c) column=(type=long name=x))\n"
                          "graph(band=header name=chart x='10' y='5' width='50' height='40' graphtype='1' "
                          "category=\"c\" values=\"sum(x for graph)\")\n"
                          "data(\"A\" 5 \"B\" 10)\n";
    qwt::GraphRecorder engine;
    qwt::GridHost host;
    qwt::GridWindow window(host, syntax, WS_CHILD | WS_VISIBLE, 200, 200);
    RF_INSTANCE* g = window.instance();
    ASSERT_NE(g, nullptr);
    const auto paint = [&] {
        const RECT all{0, 0, 200, 200};
        qwt::RenderCanvas canvas(200, 200, kPaper);
        rfPaintDC(window.window(), canvas.dc(), &all);
    };
    const auto items = [&] {
        std::vector<std::string> out;
        for (const std::string& call : engine.starting("InsertItemObData "))
            out.push_back(call.substr(call.find('[')));
        return out;
    };
    paint();
    ASSERT_EQ(items(), (std::vector<std::string>{"[t:A] [n:5]", "[t:B] [n:10]"}));
    const long row = rfOpInsertRow(g, 0);
    ASSERT_EQ(row, 3);
    ASSERT_EQ(rfSetItemStringWorker(g, row, 1, "A"), 0);
    ASSERT_EQ(rfSetItemLongValue(g, row, 2, 20), 0);
    engine.clear();
    paint();
    EXPECT_TRUE(engine.starting("CreateGraph ").empty()) << "kept until the rows are computed again";
    ASSERT_EQ(rfOpGroupCalc(g), 0);
    paint();
    EXPECT_EQ(engine.starting("CreateGraph ").size(), 1u);
    EXPECT_EQ(items(), (std::vector<std::string>{"[t:A] [n:5]", "[t:B] [n:10]", "[t:A] [n:20]"}));
}

}  // namespace
