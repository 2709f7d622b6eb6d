// Rows under a point, page records by row and by print position, the pages across and the
// report's width, the cursor over object borders, a row border and a drag in progress, and
// ROWHEIGHT of fixed and grown rows at two zooms.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

constexpr char kRows[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=80)\nfooter(height=20)\n"
    "table(column=(type=long name=a))\n"
    "column(band=detail id=1 name=a x=0 y=0 width=40 height=18)\n"
    "rectangle(band=detail name=box x='60' y='2' width='100' height='60' resizeable=1 moveable=1 brush.hatch='6' "
    "brush.color='255' pen.style='0' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "line(band=header name=rule x1='50' y1='5' x2='300' y2='5' pen.style='0' pen.width='1' pen.color='0' "
    "background.mode='2' background.color='0')\n"
    "text(band=header name=gone text=\"x\" x=\"0\" y=\"0\" width=\"900\" height=\"10\" visible=\"0\")\n"
    "data(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20)\n";

class RowsAndPages : public ::testing::Test {
protected:
    RowsAndPages() : grid_(host_, kRows, WS_CHILD | WS_VISIBLE, 300, 200) {}
    RF_INSTANCE* g() const { return grid_.instance(); }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(RowsAndPages, RowsUnderAPoint)
{
    RF_DEFINITION* d = g()->definition;
    ASSERT_EQ(d->first_visible_row, 0);
    const int detail_top = g()->detail_band->rect.top;
    EXPECT_EQ(rfRowAtY(g(), 0, -5), 0);
    EXPECT_EQ(rfRowAtY(g(), 0, 5), 0) << "in the header";
    EXPECT_EQ(rfRowAtY(g(), 0, g()->footer_band->rect.top + 2), d->last_visible_row);
    EXPECT_EQ(rfRowAtY(g(), 0, detail_top + 85), 1);
    EXPECT_EQ(rfRowAtY(g(), 0, g()->client_height + 10), d->last_visible_row);
}

/* Between two rows lie only the trailers of the groups that end with the first (innermost first)
 * and the headers of the groups that start with the second; each band's height is its own. */
TEST(RowsUnderAPoint, BetweenRowsOnlyTheGroupsThatBreakThereCount)
{
    constexpr char kGroups[] =
        "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\nfooter(height=0)\n"
        "table(column=(type=long name=a) column=(type=long name=b))\n"
        "group(level=1 header.height=10 trailer.height=40 by=(\"a\"))\n"
        "group(level=2 header.height=30 trailer.height=10 by=(\"b\"))\n"
        "column(band=detail id=1 name=a x=0 y=0 width=40 height=18)\n"
        "data(1 1 1 2 2 1)\n";
    qwt::GridHost host;
    qwt::GridWindow grid(host, kGroups, WS_CHILD | WS_VISIBLE, 300, 400);
    RF_INSTANCE* g = grid.instance();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->definition->last_visible_row, 2);
    auto top = [&](int32_t row) { return rfObjYToWindow(g, g->detail_band, rfLayoutLine(g, row)->y, 0); };
    const int bottom0 = top(0) + 20, bottom1 = top(1) + 20;
    // row 0 ends only the inner group: its trailer (10), then the inner header of row 1 (30)
    ASSERT_EQ(top(1), bottom0 + 40);
    struct Case {
        int y;
        int32_t row;
    } cases[] = {
        {bottom0 + 5, 0},  // the inner trailer
        {bottom0 + 15, 1}, // the inner header before row 1, not the outer trailer
        {bottom1 + 5, 1},  // row 1 ends both: the inner trailer
        {bottom1 + 45, 1}, // then the outer trailer (40)
        {bottom1 + 55, 2}, // then the outer header of row 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(rfRowAtY(g, 0, c.y), c.row) << "y " << c.y;
}

TEST_F(RowsAndPages, PageRecordsByRowAndByPrintPosition)
{
    EXPECT_EQ(rfPrintPageOfRow(g(), 3), nullptr) << "no page table";
    RF_PAGE table[3]{};
    const int32_t spans[3][2] = {{0, 9}, {10, 19}, {20, 24}};
    for (int i = 0; i < 3; ++i) {
        table[i].first_row = spans[i][0];
        table[i].last_row = spans[i][1];
        table[i].page_span = 1;
        table[i].index = i;
    }
    void* saved = g()->page_table;
    const int32_t saved_last = g()->page_table_last;
    g()->page_table = table;
    g()->page_table_last = 2;
    EXPECT_EQ(rfPrintPageOfRow(g(), 15), &table[1]);
    EXPECT_EQ(rfPrintPageOfRow(g(), 0), &table[0]);
    EXPECT_EQ(rfPrintPageOfRow(g(), 24), &table[2]);
    EXPECT_EQ(rfPrintPageOfRow(g(), 30), nullptr);
    EXPECT_EQ(rfPrintPageOfRow(g(), -1), nullptr);

    const uint32_t flags = g()->view_flags;
    const int32_t height = g()->page_height;
    g()->view_flags = (flags & ~RF_VIEW_LAYOUT_OWED) | RF_VIEW_PRINTING;
    g()->page_height = 0;
    EXPECT_EQ(rfFindPageRecord(g()), nullptr) << "no page height: no page can be told";
    g()->page_height = height;
    g()->view_flags = flags;
    g()->page_table = saved;
    g()->page_table_last = saved_last;
}

TEST_F(RowsAndPages, PagesAcrossAndTheReportWidth)
{
    rfComputeReportWidth(g());
    EXPECT_EQ(g()->content_width, 300) << "the line's larger x; the hidden text does not count";

    const int32_t saved_width = g()->content_width;
    g()->content_width = g()->client_width * 5 / 2;
    int32_t total = 0, page = 0;
    int16_t count = 0;
    rfHorzPageMetrics(g(), &total, &page, &count);
    EXPECT_EQ(page, g()->client_width);
    EXPECT_EQ(count, 3);
    g()->pages_across = 2;
    rfHorzPageMetrics(g(), nullptr, nullptr, &count);
    EXPECT_EQ(count, 1) << "newspaper columns";
    g()->pages_across = 0;
    const int16_t style = g()->presentation_style;
    g()->presentation_style = RF_STYLE_LABEL;
    rfHorzPageMetrics(g(), nullptr, nullptr, &count);
    EXPECT_EQ(count, 1) << "labels";
    g()->presentation_style = style;
    g()->content_width = saved_width;
}

TEST_F(RowsAndPages, CursorsOfObjectBordersRowBordersAndDrags)
{
    g()->view_flags |= RF_VIEW_OBJECTS_MOVEABLE;
    const int top = g()->detail_band->rect.top; // row 0; the box spans x 60..160, y top+2..top+62
    const struct {
        int x, y;
        LPCSTR cursor;
        uint16_t handle;
    } cases[] = {
        {58, top + 32, IDC_SIZEWE, 4},    // left border halfway down
        {58, top + 5, IDC_SIZENWSE, 2},   // left, within the corner size of the top
        {161, top + 55, IDC_SIZENWSE, 8}, // right, near the bottom
        {100, top + 1, IDC_SIZENS, 1},    // above the top edge
        {61, top + 63, IDC_SIZENESW, 7},  // below, near the left end
    };
    for (const auto& k : cases) {
        rfSetGridCursor(g(), k.x, k.y);
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, k.cursor)) << k.x << "," << k.y;
        EXPECT_EQ(g()->track_handle, k.handle) << k.x << "," << k.y;
        EXPECT_STREQ(g()->track_object ? g()->track_object->name : "", "box");
    }
    rfSetGridCursor(g(), 100, top + 30);
    EXPECT_EQ(g()->track_handle, 9) << "inside a moveable object: a move";

    // a drag keeps the handle's cursor wherever the mouse goes
    rfSetGridCursor(g(), 58, top + 32);
    g()->view_flags |= RF_VIEW_MOUSE_CAPTURE;
    rfSetGridCursor(g(), 250, top + 60);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_EQ(g()->track_handle, 4);
    g()->view_flags &= ~(RF_VIEW_MOUSE_CAPTURE | RF_VIEW_OBJECTS_MOVEABLE);

    g()->row_resize = 1;
    rfSetGridCursor(g(), 250, top + 79);
    EXPECT_EQ(g()->track_handle, 10) << "the bottom border of row 0";
    ASSERT_NE(g()->row_resize_cursor, nullptr);
    EXPECT_EQ(GetCursor(), g()->row_resize_cursor);
    g()->row_resize = 0;
}

// A detail band of 20 pixels with an 80-pixel text: a row grown to 80 when the band sizes itself.
std::string RowHeightSyntax(bool autosize)
{
    return std::string("release 9;\nrowframe(units=1)\ndetail(height=20") + (autosize ? " height.autosize=yes" : "") +
           ")\ntable(column=(type=char(20) name=a))\n"
           "text(band=detail name=t text=\"a\" x=\"0\" y=\"0\" height=\"80\" width=\"50\")\ndata(\"a\")\n";
}

std::string Ask(HWND w, const char* request)
{
    char* text = rfDescribe(w, request);
    std::string answer = text ? text : "(null)";
    rfStgFree(w, text);
    return answer;
}

TEST(RowHeight, TheFixedBandOrTheGrownRowInTheGridsUnits)
{
    const char* kRowHeights = "evaluate('rowheight()', 1) evaluate('rowheight()', 2)";
    qwt::GridHost host;
    {
        qwt::GridWindow fixed(host, RowHeightSyntax(false).c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
        EXPECT_EQ(Ask(fixed.window(), kRowHeights), "20\n") << "the fixed band's; outside the buffer null";
    }
    qwt::GridWindow grown(host, RowHeightSyntax(true).c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grown.instance();
    ASSERT_EQ(rfLayoutLine(g, 0)->height, 80);
    EXPECT_EQ(Ask(grown.window(), kRowHeights), "80\n");
    // At 150 percent, the line still as measured at 100: 80 * 150 / 100 = 120 pixels at the zoom
    // in force, 120 / 1.5 = 80 in the grid's units (read as measured, 80 / 1.5 would be 53).
    char* error = rfModify(grown.window(), "rowframe.zoom=150");
    ASSERT_EQ(error, nullptr) << error;
    ASSERT_EQ(rfLayoutLine(g, 0)->height, 80);
    EXPECT_EQ(Ask(grown.window(), kRowHeights), "80\n");
}

} // namespace
