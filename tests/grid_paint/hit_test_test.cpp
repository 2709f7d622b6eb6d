// The hit test: lines within their slack, the topmost of overlapping objects, group boxes only
// where nothing else lies, a point on a row's top edge, the row-resize border, points outside
// the client area, and outputs written in every case.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include "grid/data/hooks.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

#define RECT_OBJ(band, name, x, y, w, h)                                                                     \
    "rectangle(band=" band " name=" name " x='" x "' y='" y "' width='" w "' height='" h "' brush.hatch='6' " \
    "brush.color='255' pen.style='0' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
#define LINE_OBJ(band, name, x1, y1, x2, y2)                                                                 \
    "line(band=" band " name=" name " x1='" x1 "' y1='" y1 "' x2='" x2 "' y2='" y2 "' pen.style='0' "          \
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"

constexpr char kHits[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=40)\ntable(column=(type=long name=a))\n"
    LINE_OBJ("foreground", "flat", "10", "100", "150", "100") LINE_OBJ("foreground", "slope", "0", "0", "100", "100")
    RECT_OBJ("detail", "under", "10", "5", "30", "20") RECT_OBJ("detail", "over", "20", "5", "30", "20")
    "groupbox(band=detail name=frame text=\"f\" x=\"100\" y=\"2\" width=\"80\" height=\"36\" border=\"2\")\n"
    "text(band=detail name=inner text=\"t\" x=\"120\" y=\"10\" width=\"20\" height=\"10\")\n"
    RECT_OBJ("background", "back", "-20", "150", "30", "20")
    "data(1 2 3)\n";

class HitTest : public ::testing::Test {
protected:
    HitTest() : grid_(host_, kHits, WS_CHILD | WS_VISIBLE, 200, 200)
    {
        rfSetScrollSteps(g(), 200, 200);
        rfLayoutPages(g(), nullptr);
        rfUpdateRowPositions(g());
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    LONG RowTop(int row) const { return g()->detail_band->rect.top + 40 * row; }
    struct Hit {
        int result;
        const char* object;
        int32_t row;
        RF_BAND* band;
    };
    Hit At(int x, int y)
    {
        RF_GOB* object = reinterpret_cast<RF_GOB*>(1);
        int32_t row = 77;
        RF_BAND* band = reinterpret_cast<RF_BAND*>(1);
        int16_t top = 77;
        const int result = rfHitTest(g(), x, y, &object, &row, &band, &top);
        return Hit{result, object ? object->name : "", row, band};
    }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(HitTest, LinesAreHitWithinTheirSlack)
{
    const struct {
        int x, y;
        const char* object;
    } cases[] = {
        {50, 95, "flat"}, {50, 104, "flat"}, {60, 96, "flat"}, {50, 58, "slope"}, {20, 12, "slope"},
    };
    for (const auto& k : cases) {
        const Hit h = At(k.x, k.y);
        EXPECT_EQ(h.result, 1) << k.x << "," << k.y;
        EXPECT_STREQ(h.object, k.object) << k.x << "," << k.y;
        EXPECT_EQ(h.band, g()->foreground_band) << k.x << "," << k.y;
    }
    for (POINT miss : {POINT{50, 105}, POINT{50, 60}, POINT{50, 40}}) {
        const Hit h = At(miss.x, miss.y);
        EXPECT_TRUE(h.result != 1 || (strcmp(h.object, "flat") != 0 && strcmp(h.object, "slope") != 0))
            << miss.x << "," << miss.y << " hit " << h.object;
    }
}

TEST_F(HitTest, TheTopmostObjectAndGroupBoxesOnlyWhereNothingElseIs)
{
    const LONG top = RowTop(1);
    const struct {
        int x, y;
        const char* object;
    } cases[] = {
        {25, 10, "over"}, {15, 10, "under"}, {125, 12, "inner"}, {105, 30, "frame"},
    };
    for (const auto& k : cases) {
        const Hit h = At(k.x, top + k.y);
        EXPECT_EQ(h.result, 1) << k.object;
        EXPECT_STREQ(h.object, k.object);
        EXPECT_EQ(h.row, 1) << k.object;
        EXPECT_EQ(h.band, g()->detail_band) << k.object;
    }
}

TEST_F(HitTest, RowEdgesAndTheResizeBorder)
{
    Hit h = At(5, RowTop(1));
    EXPECT_EQ(h.result, 0);
    EXPECT_EQ(h.row, 0) << "a point on a row's top edge belongs to the row above";
    EXPECT_STREQ(h.object, "") << "the outputs are written";
    EXPECT_EQ(h.band, g()->detail_band);
    EXPECT_EQ(g()->eval_row, 0);

    g()->row_resize = 1;
    h = At(5, RowTop(1) - 1);
    EXPECT_EQ(h.result, -1) << "a pixel above the row's bottom, over no object";
    EXPECT_EQ(h.row, 0);
    h = At(5, RowTop(1) - 10);
    EXPECT_EQ(h.result, 0) << "farther up than the frame";
    g()->row_resize = 0;
}

TEST_F(HitTest, OutsideTheClientAreaOnlyTheLayersAreTested)
{
    Hit h = At(-5, 160);
    EXPECT_EQ(h.result, 1);
    EXPECT_STREQ(h.object, "back");
    EXPECT_EQ(h.band, g()->background_band);
    EXPECT_EQ(h.row, -1);
    h = At(-5, RowTop(1) + 10);
    EXPECT_EQ(h.result, 0);
    EXPECT_EQ(h.band, nullptr);
    EXPECT_EQ(h.row, -1);
}

// Groups on b (rows 0 to 2 and rows 3 and 4) with a trailer of 15 pixels and a header of 10: a
// point below a group's last row lies in the trailer stacked under it, the next group's header
// follows the trailer, and a point in the summary after the last row's trailer finds the summary.
TEST(HitTestGroups, TrailersHeadersAndTheSummaryStackUnderTheirRow)
{
    static const char kGroups[] =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\nsummary(height=20)\n"
        "table(column=(type=long name=a) column=(type=long name=b))\n"
        "group(level=1 header.height=10 trailer.height=15 by=(\"b\"))\n"
        "text(band=trailer.1 name=tt text=\"t\" x=\"10\" y=\"2\" width=\"50\" height=\"10\")\n"
        "text(band=header.1 name=ht text=\"h\" x=\"10\" y=\"1\" width=\"50\" height=\"8\")\n"
        "text(band=summary name=st text=\"s\" x=\"10\" y=\"2\" width=\"50\" height=\"10\")\n"
        "data(1 1 2 1 3 1 4 2 5 2)\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, kGroups, WS_CHILD | WS_VISIBLE, 200, 300);
    RF_INSTANCE* g = window.instance();
    rfSetScrollSteps(g, 200, 300);
    rfLayoutPages(g, nullptr);
    rfUpdateRowPositions(g);
    ASSERT_EQ(g->definition->last_visible_row, 4) << "every row on the screen";
    RF_GROUP* group = g->groups;
    ASSERT_TRUE(group);
    auto bottom = [&](int32_t row) {
        return static_cast<int>(rfObjYToWindow(g, g->detail_band, rfLayoutLine(g, row)->y + 20, 1));
    };
    struct Case {
        const char* what;
        int y;
        RF_BAND* band;
        int16_t top;
        const char* object;
    } cases[] = {
        {"the first group's trailer", bottom(2) + 5, group->trailer_band, static_cast<int16_t>(bottom(2)), "tt"},
        {"beside the trailer's text", bottom(2) + 13, group->trailer_band, static_cast<int16_t>(bottom(2)), ""},
        {"the second group's header", bottom(2) + 15 + 4, group->header_band, static_cast<int16_t>(bottom(2) + 15),
         "ht"},
        {"the last trailer", bottom(4) + 5, group->trailer_band, static_cast<int16_t>(bottom(4)), "tt"},
        {"the summary after it", bottom(4) + 15 + 5, g->summary_band, static_cast<int16_t>(bottom(4) + 15), "st"},
    };
    for (const Case& c : cases) {
        RF_GOB* object = nullptr;
        int32_t row = -7;
        RF_BAND* band = nullptr;
        int16_t top = -7;
        const int result = rfHitTest(g, 20, c.y, &object, &row, &band, &top);
        EXPECT_EQ(band, c.band) << c.what;
        EXPECT_EQ(top, c.top) << c.what;
        EXPECT_STREQ(object ? object->name : "", c.object) << c.what;
        EXPECT_EQ(result, *c.object ? 1 : 0) << c.what;
    }
}

// Three rows across each line (rows_per_detail 3, as labels lay them out), columns a, b and c
// standing for the first, second and third row of a line: a hit on a column gives the row of the
// line that the column shows (also beyond the last row), a hit on any other object the row found.
TEST(HitTestNUp, AColumnGivesTheRowOfItsLine)
{
    static const char kAcross[] =
        "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
        "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
        "column(band=detail id=1 name=a x=\"0\" y=\"2\" width=\"50\" height=\"16\")\n"
        "column(band=detail id=2 name=b x=\"60\" y=\"2\" width=\"50\" height=\"16\")\n"
        "column(band=detail id=3 name=c x=\"120\" y=\"2\" width=\"50\" height=\"16\")\n"
        "text(band=detail name=t text=\"t\" x=\"180\" y=\"2\" width=\"15\" height=\"16\")\n"
        "data(1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7)\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, kAcross, WS_CHILD | WS_VISIBLE, 200, 200);
    RF_INSTANCE* g = window.instance();
    g->rows_per_detail = 3;
    for (int column = 1; column <= 3; ++column)
        static_cast<RF_GOB_COLUMN*>(g->definition->columns[column].object->part)->row_in_detail = column - 1;
    rfSetScrollSteps(g, 200, 200);
    rfLayoutPages(g, nullptr);
    rfUpdateRowPositions(g);
    ASSERT_EQ(g->definition->last_visible_row, 6);
    const LONG top = g->detail_band->rect.top;
    struct Case {
        int x, line;
        const char* object;
        int32_t row;
    } cases[] = {
        {10, 0, "a", 0}, {70, 0, "b", 1}, {130, 0, "c", 2}, {130, 1, "c", 5}, {10, 1, "a", 3},
        {70, 2, "b", 7} /* the line of row 6 has no second row */, {185, 1, "t", 5} /* the row found: the line's last */,
    };
    for (const Case& c : cases) {
        RF_GOB* object = nullptr;
        int32_t row = -7;
        RF_BAND* band = nullptr;
        int16_t band_top = -7;
        EXPECT_EQ(rfHitTest(g, c.x, top + 20 * c.line + 10, &object, &row, &band, &band_top), 1) << c.object;
        EXPECT_STREQ(object ? object->name : "", c.object);
        EXPECT_EQ(row, c.row) << c.object << " on line " << c.line;
    }
}

TEST(RectsIntersect, EdgesCount)
{
    const RECT a{0, 0, 10, 10};
    const RECT touching{10, 10, 20, 20}, apart{11, 0, 20, 10}, inside{2, 2, 3, 3};
    EXPECT_EQ(rfRectsIntersect(&a, &touching), 1);
    EXPECT_EQ(rfRectsIntersect(&a, &inside), 1);
    EXPECT_EQ(rfRectsIntersect(&a, &apart), 0);
}

} // namespace

namespace {

// The data side's band under a point is the hit test's: the header, a row of the detail band
// (0-based), and the foreground layer where one of its objects lies.
TEST_F(HitTest, TheDataSidesBandAtAPointIsTheHitTests)
{
    const auto& hooks = rfDataHooks();
    ASSERT_TRUE(hooks.band_at_point);
    RF_BAND* band = nullptr;
    int32_t row = -1;
    EXPECT_EQ(hooks.band_at_point(g(), POINT{180, 5}, &band, &row), 1);
    EXPECT_EQ(band, g()->header_bands);
    EXPECT_EQ(hooks.band_at_point(g(), POINT{5, 5}, &band, &row), 1) << "on the slope";
    EXPECT_EQ(band, g()->foreground_band);
    EXPECT_EQ(hooks.band_at_point(g(), POINT{5, static_cast<LONG>(RowTop(1) + 20)}, &band, &row), 1);
    EXPECT_EQ(band, g()->detail_band);
    EXPECT_EQ(row, 1);
}

} // namespace
