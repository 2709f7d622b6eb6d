// Nested reports in the drawing: each row's child painted in its report object's rectangle (its
// header above its rows, no lower than itself, cut at the rectangle), the border round where the
// child went, metafile output, the hit test of an autosized report in any row, and the children
// discarded or marked for rebuilding. The children are compiled from a syntax and get their rows
// from the test (the data hooks' child definition and nested rows rows).
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/data/hooks.h"
#include "grid/view/view.h"
#include "tests/support/graph_recorder.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);   // stored 255
constexpr COLORREF kBlue = RGB(0, 0, 255);  // stored 16711680
constexpr COLORREF kBlack = RGB(0, 0, 0);

#define SQUARE(band, colour, x, y, w, h)                                                                  \
    "rectangle(band=" band " x='" x "' y='" y "' height='" h "' width='" w "' brush.hatch='6' brush.color='" \
    colour "' pen.style='5' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"

// Three rows 60 high; the report of each row at (10, 5), 100 x 50, drawn over r2 far right.
constexpr char kParent[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
    "report(band=detail dataobject=\"other\" x=\"200\" y=\"5\" width=\"50\" height=\"50\" name=r2)\n"
    "report(band=detail dataobject=\"kid\" x=\"10\" y=\"5\" width=\"100\" height=\"50\" border=\"%s\" "
    "height.autosize=%s name=r1)\n"
    "data(1 2 3)\n";

// A header of 8 with a blue mark, rows of 12 with a red square 1 below each row's top.
constexpr char kKid[] = "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=12)\n"
                        "table(column=(type=long name=v))\n" SQUARE("header", "16711680", "0", "0", "20", "6")
                            SQUARE("detail", "255", "0", "1", "30", "10");
constexpr char kOther[] = "release 9;\nrowframe(units=1)\ndetail(height=12)\n"
                          "table(column=(type=long name=w) column=(type=long name=x))\n";

// A grid-style child of three columns 100 wide, filled black: the strips at 2, 104 and 206, 306
// wide.
#define GRID_KID_COLUMN(id, name, x)                                                                    \
    "column(band=detail id=" #id " name=" #name " x=\"" #x "\" y=\"0\" width=\"100\" height=\"16\" " \
    "background.mode=\"0\" background.color=\"0\")\n"
constexpr char kGridKid[] =
    "release 9;\nrowframe(units=1 processing=1)\nheader(height=20)\ndetail(height=20)\n"
    "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
    GRID_KID_COLUMN(1, a, 0) GRID_KID_COLUMN(2, b, 102) GRID_KID_COLUMN(3, c, 204);

// A child with a graph of its rows over it, 40 x 20 at its top left.
constexpr char kGraphKid[] =
    "release 9;\nrowframe(units=1)\ndetail(height=12)\ntable(column=(type=long name=x) column=(type=char(10) name=c))\n"
    "graph(band=foreground name=chart x='0' y='0' width='40' height='20' graphtype='1' category=\"c\" "
    "values=\"x\")\n";

// A child whose rows of 30 nest kid again, 60 x 26 at (20, 2) of each row.
constexpr char kMid[] = "release 9;\nrowframe(units=1)\ndetail(height=30)\ntable(column=(type=long name=v))\n"
                        "report(band=detail dataobject=\"kid\" x=\"20\" y=\"2\" width=\"60\" height=\"26\" name=inner)\n";

int g_definitions = 0;
int g_fills = 0;

RF_INSTANCE* LoadChild(RF_INSTANCE*, RF_INSTANCE*, const char* name)
{
    ++g_definitions;
    return qwt::CompileGrid(strcmp(name, "kid") == 0 ? kKid : strcmp(name, "grid") == 0 ? kGridKid
                                     : strcmp(name, "graph") == 0 ? kGraphKid
                                     : strcmp(name, "mid") == 0   ? kMid
                                                                 : kOther);
}

// Parent row 0 gets 2 child rows, row 1 gets 1, row 2 gets 5 (more than its 50 pixels hold).
long FillRows(RF_INSTANCE*, RF_INSTANCE* child, const char*, const char*, int, long row)
{
    ++g_fills;
    const int count = row == 0 ? 2 : row == 1 ? 1 : 5;
    for (int i = 0; i < count; ++i) {
        const long r = rfInsertRow(child, 0);
        const long v = row * 10 + i;
        rfSetItemLongWorker(child, r, 1, &v);
    }
    return 1;
}

class NestedReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        RF_DATA_HOOKS rows = rfDataHooks();
        rows.load_child_definition = LoadChild;
        rows.load_nested_rows = FillRows;
        previous_ = rfDataExchangeHooks(rows);
        g_definitions = g_fills = 0;
    }
    void TearDown() override
    {
        if (g_)
            rfFree(g_);
        rfDataExchangeHooks(previous_);
    }
    void Make(const char* border = "0", const char* autosize = "no")
    {
        char syntax[1024];
        snprintf(syntax, sizeof syntax, kParent, border, autosize);
        MakeFrom(syntax);
    }
    void MakeFrom(const char* syntax)
    {
        g_ = qwt::CompileGrid(syntax);
        ASSERT_NE(g_, nullptr);
        rfSetupInstance(g_);
        rfSetScrollSteps(g_, 300, 300);
        rfLayoutPages(g_, nullptr);
        rfUpdateRowPositions(g_);
    }
    void Paint(qwt::RenderCanvas& canvas, RECT update = {0, 0, 300, 300})
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        HRGN region = CreateRectRgnIndirect(&update);
        c.update_region = region;
        rfPaint(g_, &c);
        rfPaintContextEnd(&c);
        SelectClipRgn(canvas.dc(), nullptr);
        DeleteObject(region);
    }
    RF_GOB* Report(const char* name)
    {
        for (int i = 0; i < g_->object_count; ++i)
            if (RF_GOB* o = g_->object_order[i]; o->name && strcmp(o->name, name) == 0)
                return o;
        return nullptr;
    }
    // The rows of a row's child, -1 without one.
    int ChildRows(int32_t row, const char* report)
    {
        RF_INSTANCE* child = rfNestResolve(g_, row, Report(report));
        if (!child)
            return -1;
        const int rows = rfPrimaryRowCount(child);
        rfNestRelease(child);
        return rows;
    }
    RF_INSTANCE* g_ = nullptr;
    RF_DATA_HOOKS previous_{};
};

// Row r's report starts at y 60r + 5: the child's header takes 8, its row k starts 12k below.
TEST_F(NestedReports, EachRowShowsItsChildInTheReportsRectangle)
{
    Make();
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    EXPECT_EQ(canvas.Pixel(15, 8), kBlue) << "row 0's child header" << canvas.SaveOnFailure("nested");
    EXPECT_EQ(canvas.Pixel(15, 19), kRed) << "its first row at 5 + 8 + 1";
    EXPECT_EQ(canvas.Pixel(15, 31), kRed) << "its second row 12 lower";
    EXPECT_EQ(canvas.Pixel(15, 43), kPaper) << "no third row";
    EXPECT_EQ(canvas.Pixel(9, 19), kPaper) << "x from the report's 10";
    EXPECT_EQ(canvas.Pixel(38, 19), kRed);
    EXPECT_EQ(canvas.Pixel(41, 19), kPaper);
    EXPECT_EQ(canvas.Pixel(15, 68), kBlue) << "row 1";
    EXPECT_EQ(canvas.Pixel(15, 79), kRed);
    EXPECT_EQ(canvas.Pixel(15, 91), kPaper) << "row 1's child has one row";
    // row 2's five rows would reach 125 + 8 + 60; the report ends at 175
    EXPECT_EQ(canvas.Pixel(15, 163), kRed) << "row 2's third";
    EXPECT_EQ(canvas.Pixel(15, 172), kRed) << "its fourth, cut";
    EXPECT_EQ(canvas.Pixel(15, 176), kPaper) << "nothing below the report" << canvas.SaveOnFailure("nested-cut");
    EXPECT_EQ(canvas.Pixel(15, 187), kPaper);

    RF_INSTANCE* child = rfNestResolve(g_, 2, Report("r1"));
    ASSERT_NE(child, nullptr);
    auto* placement = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->placement_rect.top, 125);
    EXPECT_EQ(placement->placement_rect.bottom, 175) << "the report's own height";
    EXPECT_EQ(placement->parent, g_);
    rfNestRelease(child);
}

TEST_F(NestedReports, TheUpdateRegionDecidesWhichChildrenPaintExceptInMetafileOutput)
{
    Make();
    qwt::RenderCanvas screen(300, 300, kPaper);
    Paint(screen, {0, 60, 300, 120});
    EXPECT_EQ(screen.Pixel(15, 19), kPaper) << screen.SaveOnFailure("nested-update");
    EXPECT_EQ(screen.Pixel(15, 79), kRed);

    g_->view_flags2 |= RF_VIEW2_METAFILE;
    qwt::RenderCanvas meta(300, 300, kPaper);
    Paint(meta, {0, 60, 300, 120});
    g_->view_flags2 &= ~RF_VIEW2_METAFILE;
    EXPECT_EQ(meta.Pixel(15, 19), kRed) << meta.SaveOnFailure("nested-meta");
    EXPECT_EQ(meta.Pixel(15, 139), kRed);
}

// Border 2 is a one-pixel frame outside the rectangle: round the child (5 to 5 + 8 + 24 = 37 in
// row 0), not round the report's 50.
TEST_F(NestedReports, TheBorderGoesRoundWhereTheChildWent)
{
    Make("2");
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    EXPECT_EQ(canvas.Pixel(9, 20), kBlack) << canvas.SaveOnFailure("nested-border");
    EXPECT_EQ(canvas.Pixel(110, 20), kBlack);
    EXPECT_EQ(canvas.Pixel(50, 4), kBlack);
    EXPECT_EQ(canvas.Pixel(50, 37), kBlack);
    EXPECT_EQ(canvas.Pixel(50, 55), kPaper);
}

// An autosized report is hit over its child's laid-out height in its own row: row 1's child
// (header 8 + one row 12) covers y 65 to 85.
TEST_F(NestedReports, AnAutosizedReportIsHitOverItsChildInItsRow)
{
    Make("0", "yes");
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);  // makes the children
    struct Case {
        int y;
        bool report;
    } cases[] = {{66, true}, {84, true}, {86, false}, {20, true}, {40, false}};
    for (const Case& k : cases) {
        RF_GOB* object = nullptr;
        int32_t row = -2;
        RF_BAND* band = nullptr;
        int16_t top = 0;
        rfHitTest(g_, 50, k.y, &object, &row, &band, &top);
        EXPECT_EQ(object == Report("r1"), k.report) << "y " << k.y;
        EXPECT_EQ(row, k.y / 60) << "y " << k.y;
    }
    // a child still retrieving hides the list's objects
    RF_INSTANCE* child = rfNestResolve(g_, 1, Report("r1"));
    ASSERT_NE(child, nullptr);
    child->definition->retrieve_flags |= RF_RETRIEVE_FETCHING;
    RF_GOB* object = nullptr;
    rfHitTest(g_, 50, 70, &object, nullptr, nullptr, nullptr);
    child->definition->retrieve_flags &= ~RF_RETRIEVE_FETCHING;
    rfNestRelease(child);
    EXPECT_EQ(object, nullptr);
}

// A second access while the child retrieves gets the child as it is; releasing it leaves the
// first access's rows in place.
TEST_F(NestedReports, AnAccessDuringARetrieveLeavesTheRetrievesRowsLoaded)
{
    Make();
    ASSERT_EQ(rfNestUpdateChild(g_, Report("r1"), 0), 2);
    ASSERT_EQ(rfNestUpdateChild(g_, Report("r1"), 1), 1);
    RF_INSTANCE* child = rfNestResolve(g_, 0, Report("r1"));
    ASSERT_NE(child, nullptr);
    child->definition->retrieve_flags |= RF_RETRIEVE_FETCHING;
    EXPECT_EQ(rfNestResolve(g_, 1, Report("r1")), child);
    rfNestRelease(child);
    child->definition->retrieve_flags &= ~RF_RETRIEVE_FETCHING;
    EXPECT_EQ(rfPrimaryRowCount(child), 2) << "row 0's rows";
    rfNestRelease(child);
    EXPECT_EQ(rfPrimaryRowCount(child), 0) << "stored back at the last release";
    EXPECT_EQ(ChildRows(0, "r1"), 2);
}

// In the right pane of a grid split at 150 the report at x 10 starts at 150 + 10 + 5F/4 (F the
// frame width), and so does its child's square, however far the left pane is scrolled.
TEST_F(NestedReports, TheRightPaneShowsTheChildAtTheReportsPlaceInIt)
{
    Make();
    g_->split_x = 150;
    const int left = 150 + 10 + 5 * GetSystemMetrics(SM_CXFRAME) / 4;
    for (int scrolled : {0, 40}) {
        g_->hscroll_x = scrolled;
        qwt::RenderCanvas canvas(300, 300, kPaper);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        RECT pane{150, 0, 300, 300};
        HRGN region = CreateRectRgnIndirect(&pane);
        SelectClipRgn(canvas.dc(), region);
        c.update_region = region;
        c.pane = 1;
        rfPaint(g_, &c);
        rfPaintContextEnd(&c);
        SelectClipRgn(canvas.dc(), nullptr);
        DeleteObject(region);
        const int x = left;
        EXPECT_EQ(canvas.BoundsOf(kRed).left, x) << scrolled << canvas.SaveOnFailure("nested-right-pane");
        EXPECT_EQ(canvas.Pixel(x + 2, 8), kBlue) << "the child's header, " << scrolled;
        EXPECT_EQ(canvas.Pixel(x + 2, 19), kRed) << "its first row, " << scrolled;
    }
}

// The layout makes and lays out every row's children before anything is painted: two reports on
// three rows; report 1's child, laid out last for row 2, reaches 8 + 5 x 12 down.
TEST_F(NestedReports, TheLayoutMakesEveryRowsChildren)
{
    Make();
    EXPECT_EQ(g_fills, 6);
    EXPECT_EQ(ChildRows(0, "r1"), 2);
    EXPECT_EQ(ChildRows(1, "r1"), 1);
    EXPECT_EQ(ChildRows(2, "r2"), 5);
    RF_INSTANCE* child = rfNestResolve(g_, 2, Report("r1"));
    ASSERT_NE(child, nullptr);
    auto* placement = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->extent, 68);
    rfNestRelease(child);
    EXPECT_EQ(g_->eval_row, 0) << "the layout leaves eval_row as it found it";
}

TEST_F(NestedReports, ResetChildrenDiscardsOneReportsChildrenAndKeepsTheOthers)
{
    Make();
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    ASSERT_EQ(g_definitions, 2) << "one child grid per report object";
    ASSERT_EQ(ChildRows(2, "r1"), 5);
    ASSERT_EQ(ChildRows(2, "r2"), 5);

    // kept empty: the next draw makes the child again and fills every row anew
    rfResetNestedChildren(g_, Report("r1"), 0);
    EXPECT_EQ(ChildRows(0, "r1"), -1);
    EXPECT_EQ(ChildRows(2, "r2"), 5);
    const int fills = g_fills;
    qwt::RenderCanvas again(300, 300, kPaper);
    Paint(again);
    EXPECT_EQ(g_definitions, 3);
    EXPECT_EQ(g_fills, fills + 3);
    EXPECT_EQ(again.Pixel(15, 19), kRed) << again.SaveOnFailure("nested-again");
    EXPECT_EQ(ChildRows(1, "r1"), 1);

    // released: the records go; report 2's keep their place and their rows
    rfResetNestedChildren(g_, Report("r1"), 1);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(ChildRows(row, "r1"), -1) << row;
        EXPECT_EQ(ChildRows(row, "r2"), row == 0 ? 2 : row == 1 ? 1 : 5) << row;
    }
    RF_INSTANCE* other = rfNestResolve(g_, 1, Report("r2"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->definition->column_limit, 3) << "report 2's own child, of two columns";
    rfNestRelease(other);
}

TEST_F(NestedReports, MarkedChildrenAreBroughtUpToDateAtTheirNextMeasure)
{
    Make("0", "yes");
    ASSERT_EQ(rfNestUpdateChild(g_, Report("r1"), 0), 2);
    rfMarkNestedReports(g_);
    EXPECT_EQ(rfNestTakeRebuild(g_, 1, Report("r1")), 1) << "the layout made row 1's child too";
    EXPECT_EQ(rfNestTakeRebuild(g_, 7, Report("r1")), 0) << "no row 7, no child to mark";
    // a row added to row 0's child shows in its height once measured again
    RF_INSTANCE* child = rfNestResolve(g_, 0, Report("r1"));
    ASSERT_NE(child, nullptr);
    rfInsertRow(child, 0);
    rfNestRelease(child);
    g_->eval_row = 0;
    EXPECT_EQ(rfAutosizeHeight(g_, Report("r1"), nullptr, 0), 8 + 3 * 12);
    EXPECT_EQ(rfNestTakeRebuild(g_, 0, Report("r1")), 0) << "the measure took the mark";
}

// A composite's child by its report's name: made (on an empty row when the composite has none)
// and answered; another object or name gives none.
TEST_F(NestedReports, ACompositesChildIsFoundByItsReportsName)
{
    MakeFrom("release 9;\nrowframe(units=1 processing=5)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
             "report(band=detail dataobject=\"grid\" x=\"10\" y=\"0\" width=\"100\" height=\"50\" name=r1)\n"
             "text(band=detail text=\"t\" x=\"120\" y=\"0\" width=\"20\" height=\"20\" name=t1)\n");
    ASSERT_EQ(g_->presentation_style, 5);
    ASSERT_EQ(rfBufferRowCount(g_->definition, RF_PRIMARY), 0);
    RF_INSTANCE* child = rfOpGetChild(g_, "R1");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(rfBufferRowCount(g_->definition, RF_PRIMARY), 1) << "the composite got its one row";
    EXPECT_EQ(g_->definition->current_row, 0);
    RF_INSTANCE* bound = rfNestResolve(g_, 0, Report("r1"));
    EXPECT_EQ(bound, child) << "the row's child";
    rfNestRelease(bound);
    EXPECT_EQ(rfOpGetChild(g_, "r1"), child) << "asked again: the same child";
    EXPECT_EQ(rfOpGetChild(g_, "t1"), nullptr);
    EXPECT_EQ(rfOpGetChild(g_, "nothing"), nullptr);
}

// The child of a composite at x 10 with border 1 (8 of room): its strips laid out, 306 + 8 wide,
// and the composite as wide as the child reaches (10 + 314).
TEST_F(NestedReports, AGridStyleChildLaysOutItsColumnsAndWidensItsComposite)
{
    MakeFrom("release 9;\nrowframe(units=1 processing=5)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
             "report(band=detail dataobject=\"grid\" x=\"10\" y=\"0\" width=\"100\" height=\"50\" border=\"1\" "
             "slideleft=yes name=r1)\n"
             "data(1 2)\n");
    ASSERT_EQ(g_->presentation_style, 5);
    g_->content_width = 0;
    g_->eval_row = 7;
    EXPECT_EQ(rfNestedGridColumnsLayout(g_, Report("r1"), 0), 0) << "no row 7, no child";
    g_->eval_row = 0;
    ASSERT_EQ(rfNestUpdateChild(g_, Report("r1"), 0), 2);
    EXPECT_EQ(rfNestedGridColumnsLayout(g_, Report("r1"), 0), 10);
    RF_INSTANCE* child = rfNestResolve(g_, 0, Report("r1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->content_width, 314);
    auto* placement = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->x_offset, 10);
    rfNestRelease(child);
    EXPECT_EQ(g_->content_width, 324);

    EXPECT_EQ(rfNestedGridColumnsLayout(g_, Report("r1"), 50), 50) << "never left of the start";
    EXPECT_EQ(g_->content_width, 364);
    EXPECT_EQ(rfObjectContentWidth(g_, Report("r1"), nullptr, 0, 0), 314) << "a sliding report is its columns' width";
    // painted, the child's columns beyond its report (100 + 2 wide at 10) are cut: a at 12, b at 114
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    EXPECT_NE(canvas.Pixel(50, 28), kPaper) << "column a of row 0's first child row" << canvas.SaveOnFailure("nested-grid");
    EXPECT_FALSE(canvas.HasInk({120, 0, 300, 300})) << "column b lies beyond the report";
}

// A report in the header band shows the child of the first row shown (two rows, 12 apart below
// its header of 8, from the report's y 2); reset, it loses only that row's child.
TEST_F(NestedReports, AHeaderReportShowsTheFirstRowsChild)
{
    MakeFrom("release 9;\nrowframe(units=1)\nheader(height=50)\ndetail(height=20)\ntable(column=(type=long name=id))\n"
             "report(band=header dataobject=\"kid\" x=\"10\" y=\"2\" width=\"100\" height=\"46\" name=r1)\n"
             "data(1 2 3)\n");
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    EXPECT_EQ(canvas.Pixel(15, 5), kBlue) << canvas.SaveOnFailure("nested-header");
    EXPECT_EQ(canvas.Pixel(15, 16), kRed);
    EXPECT_EQ(canvas.Pixel(15, 28), kRed);
    EXPECT_EQ(canvas.Pixel(15, 40), kPaper) << "row 0's child has two rows";
    EXPECT_FALSE(canvas.HasInk({0, 50, 300, 300})) << "the detail band has no report";
    ASSERT_EQ(ChildRows(0, "r1"), 2);
    EXPECT_EQ(ChildRows(1, "r1"), -1) << "only the row the header shows has one";
    g_->eval_row = 0;
    rfResetNestedChildren(g_, Report("r1"), 1);
    EXPECT_EQ(ChildRows(0, "r1"), -1);
}

// Two levels: row 0's mid child (rows at 5 and 35, cut at the report's 55) shows kid in each of
// its rows at x 30: mid row 0's kid at 7 (header 8, rows at 16 and 28, cut at 7 + 26 = 33), mid
// row 1's at 37 (its one row at 47, cut by the outer report's 55).
TEST_F(NestedReports, AGrandchildIsCutByEveryReportItLiesIn)
{
    MakeFrom("release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
             "report(band=detail dataobject=\"mid\" x=\"10\" y=\"5\" width=\"100\" height=\"50\" name=r1)\n"
             "data(1)\n");
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    EXPECT_EQ(canvas.Pixel(35, 10), kBlue) << canvas.SaveOnFailure("nested-two-levels");
    EXPECT_EQ(canvas.Pixel(35, 20), kRed);
    EXPECT_EQ(canvas.Pixel(35, 30), kRed) << "kid's second row, cut";
    EXPECT_EQ(canvas.Pixel(35, 34), kPaper) << "below the inner report";
    EXPECT_EQ(canvas.Pixel(29, 20), kPaper) << "x from 10 + 20";
    EXPECT_EQ(canvas.Pixel(35, 40), kBlue) << "mid row 1's kid";
    EXPECT_EQ(canvas.Pixel(35, 52), kRed);
    EXPECT_EQ(canvas.Pixel(35, 55), kPaper) << "cut by the outer report";
}

// A graph in a child nested in a plain grid is built anew at every draw of every row (the one
// child grid serves them all) and shown in that row's report.
TEST_F(NestedReports, AChildsGraphIsBuiltForEachRowAndShownInItsReport)
{
    MakeFrom("release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
             "report(band=detail dataobject=\"graph\" x=\"10\" y=\"5\" width=\"100\" height=\"50\" name=r1)\n"
             "data(1 2)\n");
    qwt::GraphRecorder engine;
    qwt::RenderCanvas canvas(300, 300, kPaper);
    Paint(canvas);
    const auto shown = engine.starting("ShowGraph ");
    ASSERT_EQ(shown.size(), 2u);
    auto at = [](const std::string& call) { return call.substr(call.find(' ', call.find(' ') + 1) + 1); };
    EXPECT_EQ(at(shown[0]).substr(at(shown[0]).find(' ') + 1), "10 5 40 20");
    EXPECT_EQ(at(shown[1]).substr(at(shown[1]).find(' ') + 1), "10 65 40 20");
    EXPECT_EQ(engine.starting("CreateGraph ").size(), 2u);
    EXPECT_EQ(canvas.Pixel(20, 10), qwt::GraphRecorder::kGraphInk) << canvas.SaveOnFailure("nested-graph");
    EXPECT_EQ(canvas.Pixel(20, 75), qwt::GraphRecorder::kGraphInk);
    EXPECT_EQ(canvas.Pixel(20, 80), kPaper) << "row 1's child is one row high";
    engine.clear();
    Paint(canvas);
    EXPECT_EQ(engine.starting("CreateGraph ").size(), 2u) << "built again";
    EXPECT_EQ(engine.starting("DestroyGraph ").size(), 2u) << "the last row's graph before each build";
}

} // namespace
