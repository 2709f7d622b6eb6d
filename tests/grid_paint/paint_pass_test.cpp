// The paint pass: what an update region that misses the detail band leaves out, the rows and the
// summary after the last row, row backgrounds on the screen only, and the cell rectangle cut by
// a foreground object.
#include <gtest/gtest.h>

#include <windows.h>

#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// The band areas, pages and visible rows of a window size, as the size handler makes them.
void Lay(RF_INSTANCE* grid, int width, int height)
{
    rfSetScrollSteps(grid, width, height);
    rfLayoutPages(grid, nullptr);
    rfUpdateRowPositions(grid);
}

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);    // stored 255
constexpr COLORREF kBlue = RGB(0, 0, 255);   // stored 16711680
constexpr COLORREF kGreen = RGB(0, 255, 0);  // stored 65280, the detail band's colour

#define SQUARE(band, colour, x)                                                                            \
    "rectangle(band=" band " x='" x "' y='2' height='10' width='10' brush.hatch='6' brush.color='" colour \
    "' pen.style='5' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"

constexpr char kRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\nheader(height=20)\ndetail(height=20 color=\"65280\")\n"
    "summary(height=20)\ntable(column=(type=long name=a))\n" SQUARE("header", "255", "0")
        SQUARE("detail", "255", "20") SQUARE("summary", "16711680", "40") "data(1 2 3)\n";

class PaintPass : public ::testing::Test {
protected:
    PaintPass() : grid_(host_, kRows, WS_CHILD | WS_VISIBLE, 200, 200) { Lay(g(), 200, 200); }
    RF_INSTANCE* g() const { return grid_.instance(); }
    // Paints the grid with the update rectangle into the canvas, as the paint frame does.
    void Paint(qwt::RenderCanvas& canvas, RECT update)
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        HRGN region = CreateRectRgnIndirect(&update);
        c.update_region = region;
        rfPaint(g(), &c);
        rfPaintContextEnd(&c);
        SelectClipRgn(canvas.dc(), nullptr);
        DeleteObject(region);
    }
    LONG DetailTop() const { return g()->detail_band->rect.top; }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(PaintPass, RowsAndTheSummaryFollowEachOtherBelowTheHeader)
{
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Paint(canvas, {0, 0, 200, 200});
    EXPECT_EQ(canvas.Pixel(5, 7), kRed) << "header" << canvas.SaveOnFailure("rows");
    for (int r = 0; r < 3; ++r) {
        const LONG top = DetailTop() + 20 * r;
        EXPECT_EQ(canvas.Pixel(25, top + 7), kRed) << "row " << r;
        EXPECT_EQ(canvas.Pixel(5, top + 7), kGreen) << "row background " << r;
    }
    EXPECT_EQ(canvas.Pixel(45, DetailTop() + 60 + 7), kBlue) << "summary at the last row's bottom";
    EXPECT_EQ(canvas.Pixel(25, DetailTop() + 60 + 7), kPaper) << "no fourth row";
}

TEST_F(PaintPass, AnUpdateRegionMissingTheDetailBandPaintsNoRows)
{
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Paint(canvas, {0, 0, 200, DetailTop() - 1});
    EXPECT_EQ(canvas.Pixel(5, 7), kRed);
    EXPECT_FALSE(canvas.HasInk({0, DetailTop(), 200, 200})) << canvas.SaveOnFailure("no-rows");
}

TEST_F(PaintPass, PrintPreviewFillsNoRowBackground)
{
    g()->view_flags |= RF_VIEW_PRINT_PREVIEW;
    qwt::RenderCanvas canvas(200, 200, kPaper);
    Paint(canvas, {0, 0, 200, 200});
    g()->view_flags &= ~RF_VIEW_PRINT_PREVIEW;
    EXPECT_EQ(canvas.BoundsOf(kGreen).right, 0) << canvas.SaveOnFailure("preview");
}

// A group whose header repeats on each screen page: scrolled so that a page change falls inside
// the window, the new page's header is drawn (moved up by 2 over the row above) below the
// two-line separator.
TEST(PageSeparators, ANewScreenPageDrawsTheSeparatorAndItsHeaders)
{
    static const char kGrouped[] =
        "release 9;\nrowframe(units=1 color=\"16777215\")\ndetail(height=20)\n"
        "table(column=(type=long name=a) column=(type=long name=b))\n"
        "group(level=1 header.height=10 header.color=\"255\" trailer.height=0 by=(\"b\"))\n"
        "data(1 1 2 1 3 1 4 1 5 1 6 1 7 1 8 1)\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, kGrouped, WS_CHILD | WS_VISIBLE, 200, 100);
    RF_INSTANCE* g = window.instance();
    Lay(g, 200, 100);
    // the first row of the second screen page
    int32_t next = -1;
    for (int32_t r = 1; r < 8 && next < 0; ++r)
        if (rfLayoutLine(g, r)->page != rfLayoutLine(g, r - 1)->page)
            next = r;
    ASSERT_GT(next, 1) << "a second screen page";
    g->vscroll_y = rfLayoutLine(g, next - 1)->y - 10;
    rfUpdateRowPositions(g);
    ASSERT_LT(g->definition->first_visible_row, next);
    ASSERT_GE(g->definition->last_visible_row, next);
    // the new page's header is moved up by 2 over the row above; the separator lies above it
    const LONG top = rfObjYToWindow(g, g->detail_band, rfLayoutLine(g, next)->y - 10, 1) - 2;
    for (bool separators : {true, false}) {
        if (!separators)
            g->view_flags3 |= 0x00200000u;
        qwt::RenderCanvas canvas(200, 100, kPaper);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        HRGN region = CreateRectRgn(0, 0, 200, 100);
        c.update_region = region;
        rfPaint(g, &c);
        rfPaintContextEnd(&c);
        DeleteObject(region);
        EXPECT_EQ(canvas.Pixel(50, top + 5), kRed) << "the header of the new page";
        if (separators) {
            EXPECT_EQ(canvas.Pixel(50, top - 2), GetSysColor(COLOR_3DLIGHT)) << canvas.SaveOnFailure("separator");
            EXPECT_EQ(canvas.Pixel(50, top - 1), GetSysColor(COLOR_BTNSHADOW));
        } else {
            EXPECT_NE(canvas.Pixel(50, top - 2), GetSysColor(COLOR_3DLIGHT)) << canvas.SaveOnFailure("no-separator");
            EXPECT_NE(canvas.Pixel(50, top - 1), GetSysColor(COLOR_BTNSHADOW));
        }
    }
    g->view_flags3 &= ~0x00200000u;
}

TEST(CellRect, AForegroundObjectCutsTheCell)
{
    static const char kCovered[] =
        "release 9;\nrowframe(units=1)\ndetail(height=30)\ntable(column=(type=long name=a))\n"
        "column(band=detail id=1 name=a x=\"10\" y=\"2\" width=\"100\" height=\"20\" tabsequence=10)\n"
        "rectangle(band=foreground name=f x='0' y='0' height='300' width='60' brush.hatch='6' brush.color='0' "
        "pen.style='5' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
        "data(1 2)\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, kCovered, WS_CHILD | WS_VISIBLE, 200, 200);
    RF_INSTANCE* grid = window.instance();
    Lay(grid, 200, 200);
    RF_DEFINITION* d = grid->definition;
    RF_GOB* column = grid->detail_band->first_object;
    RF_GOB** saved = d->tab_columns;
    const int16_t saved_count = d->column_object_count;
    d->tab_columns = &column;
    d->column_object_count = 1;
    RECT cell{};
    EXPECT_EQ(rfCellRect(grid, &cell, 0, 0, 1), 1);
    EXPECT_EQ(cell.left, 60) << "the uncovered right part";
    EXPECT_EQ(cell.right, 110);
    RF_GOB* cover = grid->foreground_band->first_object;
    RF_ATTR_VALUE* width = cover->width;
    RF_ATTR_VALUE wide = *width;
    wide.value = 300;
    wide.dynamic = 0;
    cover->width = &wide;
    EXPECT_EQ(rfCellRect(grid, &cell, 0, 0, 1), 0);
    EXPECT_EQ(cell.left, cell.right);
    cover->width = width;
    d->tab_columns = saved;
    d->column_object_count = saved_count;
}

} // namespace

namespace {

// While a foreground graph the size of the display is being drawn it covers the grid: the pass
// paints nothing (the header's square included); once it is drawn the grid paints again.
TEST(SizeToDisplay, AForegroundGraphBeingDrawnCoversTheGrid)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host,
                         "release 9;\nrowframe(units=1 color=16777215)\nheader(height=20)\ndetail(height=20)\n"
                         "table(column=(type=long name=a))\n" SQUARE("header", "255", "0")
                         "graph(band=foreground name=whole x='150' y='150' width='20' height='20' sizetodisplay=1 "
                         "graphtype='1' category=\"a\" values=\"a\")\ndata(1 2 3)\n",
                         WS_CHILD | WS_VISIBLE, 200, 200);
    RF_INSTANCE* g = grid.instance();
    Lay(g, 200, 200);
    RF_GOB* whole = nullptr;
    for (RF_GOB* o = g->foreground_band->first_object; o; o = o->next)
        whole = o->kind == RF_KIND_GRAPH ? o : whole;
    ASSERT_TRUE(whole);
    auto* part = static_cast<RF_GOB_GRAPH*>(whole->part);
    auto paint = [&](qwt::RenderCanvas& canvas) {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        RECT update{0, 0, 200, 200};
        HRGN region = CreateRectRgnIndirect(&update);
        c.update_region = region;
        rfPaint(g, &c);
        rfPaintContextEnd(&c);
        SelectClipRgn(canvas.dc(), nullptr);
        DeleteObject(region);
    };
    EXPECT_EQ(rfObjectCoversGrid(g, whole), 0);
    part->graph_flags |= RF_GRAPHF_DRAWING;
    EXPECT_EQ(rfObjectCoversGrid(g, whole), 1);
    qwt::RenderCanvas covered(200, 200, kPaper);
    paint(covered);
    EXPECT_FALSE(covered.HasInk({0, 0, 200, 200})) << covered.SaveOnFailure("covered");
    part->graph_flags &= ~RF_GRAPHF_DRAWING;
    qwt::RenderCanvas painted(200, 200, kPaper);
    paint(painted);
    EXPECT_TRUE(painted.HasInk({0, 0, 200, 200})) << painted.SaveOnFailure("painted");
}

} // namespace
