// A composite grid of two report objects printed on the 600-dpi fake: while the job runs each
// row's children print in the parent's state, and afterwards they are back in its preview; each
// row's child printed, and shown in the preview, inside its report object.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"

namespace {

constexpr char kParent[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
    "report(band=detail dataobject=\"c1\" x=\"0\" y=\"0\" width=\"90\" height=\"50\" name=r1)\n"
    "report(band=detail dataobject=\"c2\" x=\"100\" y=\"0\" width=\"90\" height=\"50\" name=r2)\n"
    "data(1 2)\n";
constexpr char kChild[] = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=v))\n";

RF_INSTANCE* LoadChild(RF_INSTANCE*, RF_INSTANCE*, const char*) { return qwt::CompileGrid(kChild); }

/* The state of a child as the parent sees it. */
struct ChildState {
    bool printing, preview;
    int dpi, laid_out, page_width;
};

std::vector<ChildState> Children(RF_INSTANCE* g)
{
    std::vector<ChildState> states;
    for (int i = 0; i < g->object_count; ++i) {
        RF_GOB* report = g->object_order[i];
        if (report->kind != RF_KIND_REPORT)
            continue;
        for (int32_t row = 0; row < rfPrimaryRowCount(g); ++row) {
            RF_INSTANCE* child = rfNestResolve(g, row, report);
            if (!child)
                continue;
            states.push_back(ChildState{(child->view_flags & RF_VIEW_PRINTING) != 0,
                                        (child->view_flags & RF_VIEW_PRINT_PREVIEW) != 0, child->device_dpi_y,
                                        child->laid_out_for_printer, child->page_width});
            rfNestRelease(child);
        }
    }
    return states;
}

TEST(NestedPrint, ChildrenPrintInTheParentsStateAndTakeThePreviewBack)
{
    qwt::PrintFake printer;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadChild;
    const RF_DATA_HOOKS old = rfDataExchangeHooks(rows);
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host, kParent, WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        ASSERT_NE(g->view_flags2 & RF_VIEW2_COMPOSITE, 0u);
        ASSERT_NE(g->view_flags & RF_VIEW_PRINT_PREVIEW, 0u) << "a composite shows its preview";
        rfNestUpdateRows(g);
        ASSERT_EQ(Children(g).size(), 4u) << "two rows of two reports";

        std::vector<ChildState> during;
        rfSetEventFlags(grid.window(), 0x200, 0, nullptr);  // 2324
        host.OnNotify(2324, [&](HWND) {
            if (during.empty())
                during = Children(g);
        });
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
        ASSERT_EQ(during.size(), 4u);
        for (const ChildState& c : during) {
            EXPECT_TRUE(c.printing);
            EXPECT_FALSE(c.preview) << "preview is suspended for the job";
            EXPECT_EQ(c.dpi, 600);
            EXPECT_EQ(c.laid_out, 1);
        }
        for (const ChildState& c : Children(g)) {
            EXPECT_FALSE(c.printing);
            EXPECT_TRUE(c.preview);
            EXPECT_EQ(c.laid_out, 0);
            EXPECT_EQ(c.page_width, g->page_width) << "the parent's preview page";
        }
    }
    rfDataExchangeHooks(old);
}

/* A composite whose rows are taller than the page: the page count is the layout's, physical
 * sheets. Each row is 400 pixels, 2500 device pixels on the fake's 1600-pixel page; the second
 * row does not fit under the first's 900 pixels on the second sheet and starts on the third:
 * rows on sheets 1-2 and 3-4. */
TEST(NestedPrint, ACompositePrintsTheSheetsItsLayoutCounted)
{
    qwt::PrintFake printer;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadChild;
    const RF_DATA_HOOKS old = rfDataExchangeHooks(rows);
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=400)\ntable(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"c1\" x=\"0\" y=\"0\" width=\"90\" height=\"50\" name=r1)\n"
                             "data(1 2)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        ASSERT_NE(g->view_flags2 & RF_VIEW2_COMPOSITE, 0u);
        rfSetEventFlags(grid.window(), 0x100 | 0x200 | 0x800, 0, nullptr);
        host.Clear();
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
        int sheets = 0;
        for (const std::string& call : printer.Calls())
            sheets += call == "startPage";
        EXPECT_EQ(sheets, 4);
        std::vector<uint32_t> count, pages, printed;
        for (const auto& n : host.Notifications()) {
            if (n.code == 2323)
                count.push_back(n.args[0]);
            if (n.code == 2324)
                pages.push_back(n.args[0]);
            if (n.code == 2325)
                printed.push_back(n.args[0]);
        }
        EXPECT_EQ(count, (std::vector<uint32_t>{4}));
        EXPECT_EQ(pages, (std::vector<uint32_t>{1, 2, 3, 4}));
        EXPECT_EQ(printed, (std::vector<uint32_t>{4}));
    }
    rfDataExchangeHooks(old);
}

// A report's child printed in its rows: pixels are 6.25 device pixels at 600 dpi, truncated. The
// report at (10, 5) is at (62, 31) of row 0 and 375 lower in row 1; the child's header of 8 takes
// 50, its rows of 12 are 75 apart, the red square of each 6 below the row's top, 62 high, 187 wide.
constexpr char kPrintedKid[] =
    "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=12)\ntable(column=(type=long name=v))\n"
    "rectangle(band=detail x='0' y='1' height='10' width='30' brush.hatch='6' brush.color='255' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";

RF_INSTANCE* LoadPrintedKid(RF_INSTANCE*, RF_INSTANCE*, const char*) { return qwt::CompileGrid(kPrintedKid); }

/* Parent row 0 gets two child rows, row 1 one. */
long FillPrintedKid(RF_INSTANCE*, RF_INSTANCE* child, const char*, const char*, int, long row)
{
    for (long i = 0; i < 2 - row; ++i)
        rfInsertRow(child, 0);
    return 1;
}

TEST(NestedPrint, EachRowsChildPrintsInItsReport)
{
    qwt::PrintFake printer;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadPrintedKid;
    rows.load_nested_rows = FillPrintedKid;
    const RF_DATA_HOOKS old = rfDataExchangeHooks(rows);
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"kid\" x=\"10\" y=\"5\" width=\"100\" height=\"50\" name=r1)\n"
                             "data(1 2)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
        ASSERT_EQ(printer.Pages().size(), 1u);
        const qwt::RenderCanvas& page = *printer.Pages()[0];
        const COLORREF red = RGB(255, 0, 0);
        EXPECT_EQ(page.Pixel(150, 118), red) << "row 0, child row 0" << page.SaveOnFailure("nested-print");
        EXPECT_EQ(page.Pixel(150, 193), red) << "row 0, child row 1";
        EXPECT_EQ(page.Pixel(150, 268), page.background()) << "row 0's child has two rows";
        EXPECT_EQ(page.Pixel(55, 118), page.background()) << "left of the report";
        EXPECT_EQ(page.Pixel(150, 493), red) << "row 1, child row 0";
        EXPECT_EQ(page.Pixel(150, 568), page.background());
        EXPECT_EQ(page.BoundsOf(red).left, 62);
    }
    rfDataExchangeHooks(old);
}

// The same in print preview, measured on the 600-dpi fake and shown at the screen's 96: the child's
// rows where the screen has them (row 0's at 14 and 26, row 1's at 74), to a pixel of rounding.
TEST(NestedPrint, EachRowsChildShowsInItsReportInThePreview)
{
    qwt::PrintFake printer;
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadPrintedKid;
    rows.load_nested_rows = FillPrintedKid;
    const RF_DATA_HOOKS old = rfDataExchangeHooks(rows);
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"kid\" x=\"10\" y=\"5\" width=\"100\" height=\"50\" name=r1)\n"
                             "data(1 2)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        ASSERT_NE(g->view_flags & RF_VIEW_PRINT_PREVIEW, 0u);
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        rfDeviceScale(g);
        rfLayoutPages(g, nullptr);
        ASSERT_EQ(g->device_dpi_y, 600);
        qwt::RenderCanvas canvas(300, 200, RGB(255, 255, 255));
        RECT all{0, 0, 300, 200};
        rfPaintDC(grid.window(), canvas.dc(), &all);
        const COLORREF red = RGB(255, 0, 0);
        EXPECT_EQ(canvas.Pixel(20, 18), red) << "row 0, child row 0" << canvas.SaveOnFailure("nested-preview");
        EXPECT_EQ(canvas.Pixel(20, 30), red) << "row 0, child row 1";
        EXPECT_FALSE(canvas.HasInk({11, 37, 40, 60})) << "row 0's child has two rows";
        EXPECT_EQ(canvas.Pixel(20, 78), red) << "row 1, child row 0";
        EXPECT_FALSE(canvas.HasInk({11, 86, 40, 200}));
        EXPECT_EQ(canvas.BoundsOf(red).left, 10);
    }
    rfDataExchangeHooks(old);
}

// A child longer than its parent's page, printed at 6.25 device pixels a unit on the fake's
// 1600-pixel page: a header of 8 (50) with a blue mark, rows of 32 (200) with a red square 1
// below each row's top (at 6). From the report at the page's top the rows begin at 50; rows 0 to
// 6 end at 1450, row 7 would cross the page's bottom and begins on the second page below the
// header shown again (rows 7 to 9 at 50, 250 and 450 there). Two pages.
constexpr char kLongKid[] =
    "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=32)\ntable(column=(type=long name=v))\n"
    "rectangle(band=header x='0' y='0' height='6' width='20' brush.hatch='6' brush.color='16711680' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "rectangle(band=detail x='0' y='1' height='30' width='30' brush.hatch='6' brush.color='255' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";

RF_INSTANCE* LoadLongKid(RF_INSTANCE*, RF_INSTANCE*, const char*) { return qwt::CompileGrid(kLongKid); }

int g_long_rows = 10;
long FillLongKid(RF_INSTANCE*, RF_INSTANCE* child, const char*, const char*, int, long)
{
    for (int i = 0; i < g_long_rows; ++i)
        rfInsertRow(child, 0);
    return 1;
}

class NestedPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        RF_DATA_HOOKS rows = rfDataHooks();
        rows.load_child_definition = LoadLongKid;
        rows.load_nested_rows = FillLongKid;
        old_ = rfDataExchangeHooks(rows);
    }
    void TearDown() override { rfDataExchangeHooks(old_); }
    /* Paints a one-row parent whose autosized report at 0 shows the data object, in print
     * preview measured on the 600-dpi fake, into a canvas of 300 x 400. */
    void Preview(const char* dataobject, qwt::RenderCanvas& canvas, int report_width = 100)
    {
        char syntax[512];
        snprintf(syntax, sizeof syntax,
                 "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\n"
                 "table(column=(type=long name=id))\n"
                 "report(band=detail dataobject=\"%s\" x=\"0\" y=\"0\" width=\"%d\" height=\"50\" "
                 "height.autosize=yes name=r1)\ndata(1)\n",
                 dataobject, report_width);
        qwt::GridHost host;
        qwt::GridWindow grid(host, syntax, WS_CHILD | WS_VISIBLE, 300, 400);
        RF_INSTANCE* g = grid.instance();
        ASSERT_NE(g->view_flags & RF_VIEW_PRINT_PREVIEW, 0u);
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        rfDeviceScale(g);
        rfLayoutPages(g, nullptr);
        RECT all{0, 0, 300, 400};
        rfPaintDC(grid.window(), canvas.dc(), &all);
    }
    /* Prints a one-row parent whose autosized report lies at y; the printed pages. */
    void Print(const char* report_y, int rows) { PrintReportOf("kid", report_y, rows); }
    void PrintReportOf(const char* dataobject, const char* report_y, int rows)
    {
        g_long_rows = rows;
        char syntax[512];
        snprintf(syntax, sizeof syntax,
                 "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\n"
                 "table(column=(type=long name=id))\n"
                 "report(band=detail dataobject=\"%s\" x=\"0\" y=\"%s\" width=\"100\" height=\"50\" "
                 "height.autosize=yes name=r1)\ndata(1)\n",
                 dataobject, report_y);
        qwt::GridHost host;
        qwt::GridWindow grid(host, syntax, WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    qwt::PrintFake printer_;
    RF_DATA_HOOKS old_{};
};

TEST_F(NestedPages, ALongChildGoesOnOverThePagesWithItsHeaderAgain)
{
    Print("0", 10);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(first.Pixel(50, 20), blue) << first.SaveOnFailure("nested-long-1");
    EXPECT_EQ(first.Pixel(50, 150), red) << "row 0";
    EXPECT_EQ(first.Pixel(50, 1350), red) << "row 6";
    EXPECT_FALSE(first.HasInk({0, 1450, 300, 1600})) << "row 7 is not cut at the page's bottom";
    EXPECT_EQ(second.Pixel(50, 20), blue) << "the header again" << second.SaveOnFailure("nested-long-2");
    EXPECT_EQ(second.Pixel(50, 150), red) << "row 7";
    EXPECT_EQ(second.Pixel(50, 550), red) << "row 9";
    EXPECT_FALSE(second.HasInk({0, 650, 300, 1600})) << "ten rows";
}

// The long child as a grandchild: the top grid's report shows a child with a header of 8 (50,
// a green mark at x 250) whose one row holds the long child's report. The grandchild's rows
// run on over the top grid's pages: from 100 (both headers above them) rows 0 to 6 end at 1500,
// row 7 would cross the page's bottom and begins on the second page below both headers shown
// again (the green one at 0, the blue one at 50): rows 7 to 9 at 100, 300 and 500.
constexpr char kMidKid[] =
    "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=40 height.autosize=yes)\n"
    "table(column=(type=long name=m) column=(type=long name=n))\n"
    "rectangle(band=header x='40' y='0' height='6' width='20' brush.hatch='6' brush.color='65280' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "report(band=detail dataobject=\"kid\" x=\"0\" y=\"0\" width=\"100\" height=\"40\" height.autosize=yes "
    "name=r2)\n";

RF_INSTANCE* LoadMidOrLongKid(RF_INSTANCE*, RF_INSTANCE*, const char* name)
{
    return qwt::CompileGrid(strcmp(name, "mid") == 0 ? kMidKid : kLongKid);
}

/* The middle child (two columns) gets one row, the long one its rows. */
long FillMidOrLongKid(RF_INSTANCE*, RF_INSTANCE* child, const char*, const char*, int, long)
{
    const int rows = child->definition->column_limit > 2 ? 1 : g_long_rows;
    for (int i = 0; i < rows; ++i)
        rfInsertRow(child, 0);
    return 1;
}

TEST_F(NestedPages, AGrandchildGoesOnOverTheTopGridsPagesBelowBothHeaders)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadMidOrLongKid;
    rows.load_nested_rows = FillMidOrLongKid;
    rfDataExchangeHooks(rows);
    PrintReportOf("mid", "0", 10);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    EXPECT_EQ(first.Pixel(300, 20), green) << first.SaveOnFailure("nested-grand-1");
    EXPECT_EQ(first.Pixel(50, 75), blue);
    EXPECT_EQ(first.Pixel(50, 150), red) << "row 0";
    EXPECT_EQ(first.Pixel(50, 1400), red) << "row 6";
    EXPECT_FALSE(first.HasInk({0, 1500, 1200, 1600})) << "row 7 is not cut at the page's bottom";
    EXPECT_EQ(second.Pixel(300, 20), green)
        << "the child's header again" << second.SaveOnFailure("nested-grand-2");
    EXPECT_EQ(second.Pixel(50, 75), blue) << "the grandchild's header below it";
    EXPECT_FALSE(second.HasInk({0, 0, 200, 50})) << "no grandchild's row under the child's header";
    EXPECT_EQ(second.Pixel(50, 150), red) << "row 7";
    EXPECT_EQ(second.Pixel(50, 600), red) << "row 9";
    EXPECT_FALSE(second.HasInk({0, 700, 1200, 1600})) << "ten rows";
}

// A child whose group asks for a new page, its report at 40 (250) of a row at the page's top:
// its first row begins the group, so the whole report begins on the second page.
constexpr char kGroupKid[] =
    "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=32)\n"
    "table(column=(type=long name=v))\n"
    "group(level=1 header.height=0 trailer.height=0 by=(\"v\") newpage=yes)\n"
    "rectangle(band=header x='0' y='0' height='6' width='20' brush.hatch='6' brush.color='16711680' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "rectangle(band=detail x='0' y='1' height='30' width='30' brush.hatch='6' brush.color='255' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";

RF_INSTANCE* LoadGroupKid(RF_INSTANCE*, RF_INSTANCE*, const char*) { return qwt::CompileGrid(kGroupKid); }

long FillGroupKid(RF_INSTANCE* top, RF_INSTANCE* child, const char* name, const char* long_name, int object,
                  long row)
{
    FillLongKid(top, child, name, long_name, object, row);
    rfRegroup(child);
    return 1;
}

TEST_F(NestedPages, AChildWhoseFirstGroupAsksForANewPageBeginsOnTheNextPage)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadGroupKid;
    rows.load_nested_rows = FillGroupKid;
    rfDataExchangeHooks(rows);
    Print("40", 2);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    EXPECT_FALSE(first.HasInk({0, 0, 1200, 1600})) << first.SaveOnFailure("nested-newpage-group-1");
    EXPECT_EQ(second.Pixel(50, 20), RGB(0, 0, 255))
        << "the header" << second.SaveOnFailure("nested-newpage-group-2");
    EXPECT_EQ(second.Pixel(50, 150), RGB(255, 0, 0)) << "row 0";
    EXPECT_EQ(second.Pixel(50, 350), RGB(255, 0, 0)) << "row 1";
    EXPECT_FALSE(second.HasInk({0, 450, 1200, 1600}));
}

// Reports of a composite printed (one row at the page's top). The long child's header is 50, its
// rows 200; a child with a footer of 8 (50, a green mark) after its two rows ends at 500 when
// its footer trails them, and at the page's bottom (footer at 1550) when trail_footer is off.
constexpr char kFootKid[] =
    "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=32)\nfooter(height=8)\n"
    "table(column=(type=long name=v))\n"
    "rectangle(band=header x='0' y='0' height='6' width='20' brush.hatch='6' brush.color='16711680' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "rectangle(band=detail x='0' y='1' height='30' width='30' brush.hatch='6' brush.color='255' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "rectangle(band=footer x='0' y='0' height='6' width='20' brush.hatch='6' brush.color='65280' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";

RF_INSTANCE* LoadFootOrLongKid(RF_INSTANCE*, RF_INSTANCE*, const char* name)
{
    return qwt::CompileGrid(strcmp(name, "foot") == 0 ? kFootKid : kLongKid);
}

class ReportsOnPages : public NestedPages {
protected:
    void SetUp() override
    {
        NestedPages::SetUp();
        RF_DATA_HOOKS rows = rfDataHooks();
        rows.load_child_definition = LoadFootOrLongKid;
        rfDataExchangeHooks(rows);
        g_long_rows = 2;
    }
    /* Prints a composite of the given report objects over its one row. */
    void PrintComposite(const std::string& reports, const char* rowframe = "")
    {
        const std::string syntax = std::string("release 9;\nrowframe(units=1 processing=5") + rowframe +
                                   ")\ndetail(height=50 height.autosize=yes)\n"
                                   "table(column=(type=long name=id))\n" +
                                   reports + "data(1)\n";
        qwt::GridHost host;
        qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        ASSERT_EQ(g->presentation_style, RF_STYLE_COMPOSITE);
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
};

TEST_F(ReportsOnPages, AFooterThatDoesNotTrailItsRowsEndsTheReportAtThePagesBottom)
{
    const COLORREF green = RGB(0, 255, 0);
    struct Case {
        const char* trail;
        int footer_y;
    } cases[] = {{"yes", 475}, {"no", 1575}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trail);
        const size_t before = printer_.Pages().size();
        PrintComposite(std::string("report(band=detail dataobject=\"foot\" x=\"0\" y=\"0\" width=\"100\" "
                                   "height=\"50\" height.autosize=yes trail_footer=") +
                       c.trail + " name=r1)\n");
        ASSERT_EQ(printer_.Pages().size(), before + 1);
        const qwt::RenderCanvas& page = *printer_.Pages()[before];
        EXPECT_EQ(page.Pixel(50, 350), RGB(255, 0, 0)) << "row 1" << page.SaveOnFailure("composite-footer");
        EXPECT_EQ(page.Pixel(50, c.footer_y), green) << "the footer";
        EXPECT_EQ(page.BoundsOf(green).top, c.footer_y - 25) << "the footer once";
    }
}

// A second report at 80 (500) below the first (header and two rows: 450): with newpage it begins
// at the second page's top, else right where it lies.
TEST_F(ReportsOnPages, AReportWithNewpageBeginsAtTheNextPagesTop)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    for (const char* newpage : {"no", "yes"}) {
        SCOPED_TRACE(newpage);
        const size_t before = printer_.Pages().size();
        PrintComposite(std::string("report(band=detail dataobject=\"kid\" x=\"0\" y=\"0\" width=\"100\" "
                                   "height=\"50\" height.autosize=yes name=r1)\n"
                                   "report(band=detail dataobject=\"kid\" x=\"0\" y=\"80\" width=\"100\" "
                                   "height=\"50\" height.autosize=yes newpage=") +
                       newpage + " name=r2)\n");
        const bool moves = strcmp(newpage, "yes") == 0;
        ASSERT_EQ(printer_.Pages().size(), before + (moves ? 2 : 1));
        const qwt::RenderCanvas& first = *printer_.Pages()[before];
        EXPECT_EQ(first.Pixel(50, 350), red)
            << "the first report's row 1" << first.SaveOnFailure("composite-newpage");
        if (!moves) {
            EXPECT_EQ(first.Pixel(50, 520), blue) << "the second report's header";
            EXPECT_EQ(first.Pixel(50, 850), red) << "its row 1";
            continue;
        }
        EXPECT_FALSE(first.HasInk({0, 450, 1200, 1600}));
        const qwt::RenderCanvas& second = *printer_.Pages()[before + 1];
        EXPECT_EQ(second.Pixel(50, 20), blue)
            << "the second report's header" << second.SaveOnFailure("composite-newpage-2");
        EXPECT_EQ(second.Pixel(50, 150), red) << "its row 0";
        EXPECT_EQ(second.Pixel(50, 350), red) << "its row 1";
        EXPECT_FALSE(second.HasInk({0, 450, 1200, 1600}));
    }
}

// The child with a footer, its report at 20 (125) of a row at the page's top, seven rows: row 6
// would end at 1575 and its footer cross the page's bottom, so row 6 begins the second page
// below the header again (at 50) and the footer follows it (at 250).
TEST_F(ReportsOnPages, ARowLeavesRoomForTheFooterAtThePagesBottom)
{
    PrintReportOf("foot", "20", 7);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    EXPECT_EQ(first.Pixel(50, 145), blue) << first.SaveOnFailure("nested-footer-1");
    EXPECT_EQ(first.Pixel(50, 1250), red) << "row 5";
    EXPECT_FALSE(first.HasInk({0, 1375, 1200, 1600})) << "neither row 6 nor the footer";
    EXPECT_EQ(second.Pixel(50, 20), blue) << "the header again" << second.SaveOnFailure("nested-footer-2");
    EXPECT_EQ(second.Pixel(50, 150), red) << "row 6";
    EXPECT_EQ(second.Pixel(50, 275), green) << "the footer";
    EXPECT_FALSE(second.HasInk({0, 300, 1200, 1600}));
}

// The same with the long child and a top grid whose summary of 8 (50, a green mark) follows
// its one row: row 6 would end at 1575 and the summary cross the page's bottom, so row 6 begins
// the second page and the summary follows it (at 250).
TEST_F(ReportsOnPages, ARowInTheLastRowLeavesRoomForTheSummaryAfterIt)
{
    g_long_rows = 7;
    qwt::GridHost host;
    qwt::GridWindow grid(
        host,
        "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\nsummary(height=8)\n"
        "table(column=(type=long name=id))\n"
        "report(band=detail dataobject=\"kid\" x=\"0\" y=\"20\" width=\"100\" height=\"50\" "
        "height.autosize=yes name=r1)\n"
        "rectangle(band=summary x='0' y='0' height='6' width='20' brush.hatch='6' brush.color='65280' "
        "pen.style='5' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
        "data(1)\n",
        WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
    g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
    EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    EXPECT_EQ(first.Pixel(50, 1250), red) << "row 5" << first.SaveOnFailure("nested-summary-1");
    EXPECT_FALSE(first.HasInk({0, 1375, 1200, 1600})) << "neither row 6 nor the summary";
    EXPECT_EQ(second.Pixel(50, 150), red) << "row 6" << second.SaveOnFailure("nested-summary-2");
    EXPECT_EQ(second.Pixel(50, 275), green) << "the summary";
    EXPECT_FALSE(second.HasInk({0, 300, 1200, 1600}));
}

// A composite printed in two newspaper columns 100 (625) apart: the long child's rows 7 to 9 go
// on in the second column of the same sheet below its header shown again there.
TEST_F(ReportsOnPages, AChildGoesOnInTheNextNewspaperColumn)
{
    g_long_rows = 10;
    PrintComposite("report(band=detail dataobject=\"kid\" x=\"0\" y=\"0\" width=\"100\" height=\"50\" "
                   "height.autosize=yes name=r1)\n",
                   " print.columns=2 print.columns.width=100");
    ASSERT_EQ(printer_.Pages().size(), 1u);
    const qwt::RenderCanvas& sheet = *printer_.Pages()[0];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(sheet.Pixel(50, 20), blue) << sheet.SaveOnFailure("composite-columns");
    EXPECT_EQ(sheet.Pixel(50, 1350), red) << "row 6";
    EXPECT_FALSE(sheet.HasInk({0, 1450, 625, 1600})) << "row 7 is not cut at the column's bottom";
    EXPECT_EQ(sheet.Pixel(675, 20), blue) << "the header again in the second column";
    EXPECT_EQ(sheet.Pixel(675, 150), red) << "row 7";
    EXPECT_EQ(sheet.Pixel(675, 550), red) << "row 9";
    EXPECT_FALSE(sheet.HasInk({625, 650, 1200, 1600})) << "ten rows";
}

// The long child as a composite printing in two newspaper columns of its own, 100 (625) apart,
// in a report 190 (1187) wide of a plain top grid: rows 7 to 9 do not go to a second sheet but
// on in the child's second column, from where its first column's rows began (50), below its
// header shown again there. One sheet.
RF_INSTANCE* LoadColumnsKid(RF_INSTANCE*, RF_INSTANCE*, const char*)
{
    std::string syntax(kLongKid);
    syntax.replace(syntax.find("rowframe(units=1)"), strlen("rowframe(units=1)"),
                   "rowframe(units=1 processing=5 print.columns=2 print.columns.width=100)");
    return qwt::CompileGrid(syntax.c_str());
}

TEST_F(NestedPages, ANestedCompositeGoesOnInItsOwnNextNewspaperColumn)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsKid;
    rfDataExchangeHooks(rows);
    g_long_rows = 10;
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\n"
                             "table(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"ckid\" x=\"0\" y=\"0\" width=\"190\" height=\"50\" "
                             "height.autosize=yes name=r1)\ndata(1)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    ASSERT_EQ(printer_.Pages().size(), 1u);
    const qwt::RenderCanvas& sheet = *printer_.Pages()[0];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(sheet.Pixel(50, 20), blue) << sheet.SaveOnFailure("nested-composite-columns");
    EXPECT_EQ(sheet.Pixel(50, 150), red) << "row 0";
    EXPECT_EQ(sheet.Pixel(50, 1350), red) << "row 6";
    EXPECT_FALSE(sheet.HasInk({0, 1450, 625, 1600})) << "row 7 is not cut at the column's bottom";
    EXPECT_EQ(sheet.Pixel(675, 20), blue) << "the header again in the second column";
    EXPECT_EQ(sheet.Pixel(675, 150), red) << "row 7";
    EXPECT_EQ(sheet.Pixel(675, 550), red) << "row 9";
    EXPECT_FALSE(sheet.HasInk({625, 650, 1200, 1600})) << "ten rows";
}

// The columns child with a footer of 8 (50, green) and 25 rows over two sheets: each column
// keeps the footer's room, so rows 0 to 6 fill the first column (to 1450) and 7 to 13 the second;
// on the second sheet rows 14 to 20 fill the first column and 21 to 24 the second (50 to 850),
// each column below the header shown again, and the footer stands once, below row 24 (850).
RF_INSTANCE* LoadColumnsFootKid(RF_INSTANCE*, RF_INSTANCE*, const char*)
{
    std::string syntax(kFootKid);
    syntax.replace(syntax.find("rowframe(units=1)"), strlen("rowframe(units=1)"),
                   "rowframe(units=1 processing=5 print.columns=2 print.columns.width=100)");
    return qwt::CompileGrid(syntax.c_str());
}

TEST_F(NestedPages, ANestedCompositesColumnsShowTheHeaderAtEachTopAndTheFooterOnce)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsFootKid;
    rfDataExchangeHooks(rows);
    g_long_rows = 25;
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=50 height.autosize=yes)\n"
                             "table(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"cfoot\" x=\"0\" y=\"0\" width=\"190\" height=\"50\" "
                             "height.autosize=yes name=r1)\ndata(1)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    EXPECT_EQ(first.Pixel(675, 20), blue) << first.SaveOnFailure("columns-footer-1");
    EXPECT_EQ(first.Pixel(675, 1350), red) << "row 13";
    EXPECT_TRUE(first.BoundsOf(green).left >= first.BoundsOf(green).right) << "no footer on the first sheet";
    EXPECT_EQ(second.Pixel(50, 20), blue) << "the header again" << second.SaveOnFailure("columns-footer-2");
    EXPECT_EQ(second.Pixel(50, 1350), red) << "row 20";
    EXPECT_EQ(second.Pixel(675, 20), blue) << "the header again in the second column";
    EXPECT_EQ(second.Pixel(675, 150), red) << "row 21";
    EXPECT_EQ(second.Pixel(675, 750), red) << "row 24";
    const RECT footer = second.BoundsOf(green);
    EXPECT_EQ(footer.top, 850) << "the footer below row 24";
    EXPECT_GE(footer.left, 625) << "in the second column only";
}

// The columns child in print preview, in a report 190 wide, measured on the printer and shown
// at 0.16 of it: the header to 8, rows 0 to 6 from 8 + 32k; rows 7 to 9 go on in the second
// column 100 to the right from where the first column's rows began (8, 40 and 72), below the
// header shown again there.
TEST_F(NestedPages, InThePreviewANestedCompositeGoesOnInItsOwnNextColumn)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsKid;
    rfDataExchangeHooks(rows);
    g_long_rows = 10;
    qwt::RenderCanvas canvas(300, 400, RGB(255, 255, 255));
    Preview("ckid", canvas, 190);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(canvas.Pixel(8, 3), blue) << "the header" << canvas.SaveOnFailure("nested-columns-preview");
    EXPECT_EQ(canvas.Pixel(8, 26), red) << "row 0";
    EXPECT_EQ(canvas.Pixel(8, 218), red) << "row 6";
    for (int y = 234; y < 256; y += 4)
        EXPECT_NE(canvas.Pixel(8, y), red) << "row 7 is not in the first column, y " << y;
    EXPECT_EQ(canvas.Pixel(108, 3), blue) << "the header again in the second column";
    EXPECT_EQ(canvas.Pixel(108, 14), red) << "row 7";
    EXPECT_EQ(canvas.Pixel(108, 78), red) << "row 9";
    for (int y = 106; y < 256; y += 8)
        EXPECT_NE(canvas.Pixel(108, y), red) << "ten rows, y " << y;
}

// A grandchild in a nested composite's newspaper columns: the plain top grid's report (as high as
// its row, no room below it) shows a composite of two columns 100 (625) apart with two rows, each
// holding the long child's report at 16 (100). Row 0's child has ten rows: its header at 100,
// rows 0 to 6 from 150 (row 6 ends at 1550); row 7 would cross the page's bottom and goes on in
// the composite's second column, from where the composite's rows begin (0), below the child's
// header shown again: rows 7 to 9 at 50, 250 and 450, ending at 650. The composite's row 1
// follows there: its child's report at 750, its header to 800 and its two rows from 800 to 1200.
// One sheet.
constexpr char kColumnsOwner[] =
    "release 9;\nrowframe(units=1 processing=5 print.columns=2 print.columns.width=100)\n"
    "detail(height=40 height.autosize=yes)\n"
    "table(column=(type=long name=m) column=(type=long name=n))\n"
    "report(band=detail dataobject=\"kid\" x=\"0\" y=\"16\" width=\"100\" height=\"40\" height.autosize=yes "
    "name=r2)\n";

RF_INSTANCE* LoadColumnsOwnerOrLongKid(RF_INSTANCE*, RF_INSTANCE*, const char* name)
{
    return qwt::CompileGrid(strcmp(name, "owner") == 0 ? kColumnsOwner : kLongKid);
}

/* The composite gets two rows; the long child g_first_rows (10) under its row 0 and
 * g_second_rows (2) under its row 1. */
int g_first_rows = 10, g_second_rows = 2;
long FillColumnsOwnerOrLongKid(RF_INSTANCE*, RF_INSTANCE* child, const char*, const char*, int, long row)
{
    const int rows = child->definition->column_limit > 2 ? 2 : row == 0 ? g_first_rows : g_second_rows;
    for (int i = 0; i < rows; ++i)
        rfInsertRow(child, 0);
    return 1;
}

TEST_F(NestedPages, AGrandchildGoesOnInItsCompositesNextNewspaperColumn)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsOwnerOrLongKid;
    rows.load_nested_rows = FillColumnsOwnerOrLongKid;
    rfDataExchangeHooks(rows);
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=50 height.autosize=yes)\n"
                             "table(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"owner\" x=\"0\" y=\"0\" width=\"190\" height=\"50\" "
                             "height.autosize=yes name=r1)\ndata(1)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    ASSERT_EQ(printer_.Pages().size(), 1u);
    const qwt::RenderCanvas& sheet = *printer_.Pages()[0];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_FALSE(sheet.HasInk({0, 0, 625, 100}))
        << "the report at 100" << sheet.SaveOnFailure("grandchild-columns");
    EXPECT_EQ(sheet.Pixel(50, 120), blue) << "the child's header";
    EXPECT_EQ(sheet.Pixel(50, 250), red) << "row 0";
    EXPECT_EQ(sheet.Pixel(50, 1450), red) << "row 6";
    EXPECT_FALSE(sheet.HasInk({0, 1550, 625, 1600})) << "row 7 is not cut at the column's bottom";
    EXPECT_EQ(sheet.Pixel(675, 20), blue) << "the header again in the second column";
    EXPECT_EQ(sheet.Pixel(675, 150), red) << "row 7";
    EXPECT_EQ(sheet.Pixel(675, 550), red) << "row 9";
    EXPECT_FALSE(sheet.HasInk({625, 650, 1200, 750})) << "the composite's row 1 begins at 650, its report at 750";
    EXPECT_EQ(sheet.Pixel(675, 770), blue) << "row 1's child's header";
    EXPECT_EQ(sheet.Pixel(675, 900), red) << "row 1's child, row 0";
    EXPECT_EQ(sheet.Pixel(675, 1100), red) << "row 1's child, row 1";
    EXPECT_FALSE(sheet.HasInk({625, 1200, 1200, 1600})) << "nothing below";
}

// The same with 25 rows under the composite's row 0 and none under its row 1: from the second
// column the child's rows go on at the next page's top in its first column, then in its second:
// rows 14 to 20 from 50 to 1450 and rows 21 to 24 from 50 to 850, below the header again in each
// column. Two sheets.
TEST_F(NestedPages, AGrandchildGoesOnFromItsCompositesLastColumnToTheNextPage)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsOwnerOrLongKid;
    rows.load_nested_rows = FillColumnsOwnerOrLongKid;
    rfDataExchangeHooks(rows);
    g_first_rows = 25;
    g_second_rows = 0;
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=50 height.autosize=yes)\n"
                             "table(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"owner\" x=\"0\" y=\"0\" width=\"190\" height=\"50\" "
                             "height.autosize=yes name=r1)\ndata(1)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    g_first_rows = 10;
    g_second_rows = 2;
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(first.Pixel(675, 1350), red) << "row 13" << first.SaveOnFailure("grandchild-pages-1");
    EXPECT_FALSE(first.HasInk({0, 1550, 1200, 1600})) << "no row cut at the page's bottom";
    struct Probe {
        int x, y;
        COLORREF colour;
        const char* what;
    } probes[] = {
        {50, 20, blue, "the header again"}, {50, 150, red, "row 14"},
        {50, 1350, red, "row 20"},          {675, 20, blue, "the header again in the second column"},
        {675, 150, red, "row 21"},          {675, 750, red, "row 24"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(second.Pixel(p.x, p.y), p.colour) << p.what << second.SaveOnFailure("grandchild-pages-2");
    EXPECT_FALSE(second.HasInk({0, 1450, 625, 1600}));
    EXPECT_FALSE(second.HasInk({625, 850, 1200, 1600})) << "25 rows";
}

// Six rows under the composite's row 0 (150 to 1350) put its row 1 at 1350, which fits the
// column (250 to 1600); row 1's report lies at 1450, where its child's header (to 1500) fits but
// its first row (200) does not. The child goes to the top of the composite's second column, not
// to the next page: its header again at 0 to 50, its two rows at 50 and 250, ending at 450; no
// header is left under the report in the first column. One sheet.
TEST_F(NestedPages, AGrandchildWhoseFirstRowDoesNotFitBeginsInItsCompositesNextColumn)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsOwnerOrLongKid;
    rows.load_nested_rows = FillColumnsOwnerOrLongKid;
    rfDataExchangeHooks(rows);
    g_first_rows = 6;
    g_second_rows = 2;
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1)\ndetail(height=50 height.autosize=yes)\n"
                             "table(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"owner\" x=\"0\" y=\"0\" width=\"190\" height=\"50\" "
                             "height.autosize=yes name=r1)\ndata(1)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    g_first_rows = 10;
    ASSERT_EQ(printer_.Pages().size(), 1u);
    const qwt::RenderCanvas& sheet = *printer_.Pages()[0];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Probe {
        int x, y;
        COLORREF colour;
        const char* what;
    } probes[] = {
        {50, 120, blue, "row 0's child's header"}, {50, 1250, red, "its row 5"},
        {675, 20, blue, "row 1's child's header at the second column's top"},
        {675, 150, red, "its row 0"},              {675, 350, red, "its row 1"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(sheet.Pixel(p.x, p.y), p.colour) << p.what << sheet.SaveOnFailure("grandchild-next-column");
    EXPECT_FALSE(sheet.HasInk({0, 1350, 625, 1600})) << "nothing under row 1's report in the first column";
    EXPECT_FALSE(sheet.HasInk({625, 450, 1250, 1600})) << "two rows";
}

// A top grid printing in two newspaper columns (625 apart) with the long child under its one row:
// the child's rows 0 to 6 fill the first column (its header at 0, rows from 50), rows 7 to 9 go
// on in the second from 50 below the header again. The header's blue mark hides beyond the first
// column as the top grid's own objects do; its green one (at 250) shows in both. The child takes
// the column being printed, not the column count: its rows are laid out in the top grid's columns
// once, not snaked again inside them.
constexpr char kSnakedHeaderKid[] =
    "release 9;\nrowframe(units=1)\nheader(height=8)\ndetail(height=32)\ntable(column=(type=long name=v))\n"
    "rectangle(band=header x='0' y='0' height='6' width='20' hidesnaked=1 brush.hatch='6' brush.color='16711680' "
    "pen.style='5' pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "rectangle(band=header x='40' y='0' height='6' width='20' brush.hatch='6' brush.color='65280' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n"
    "rectangle(band=detail x='0' y='1' height='30' width='30' brush.hatch='6' brush.color='255' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";

TEST_F(NestedPages, AChildInTheTopGridsColumnsHidesItsSnakedObjectsBeyondTheFirst)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = [](RF_INSTANCE*, RF_INSTANCE*, const char*) {
        return qwt::CompileGrid(kSnakedHeaderKid);
    };
    rfDataExchangeHooks(rows);
    g_long_rows = 10;
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host,
                             "release 9;\nrowframe(units=1 print.columns=2 print.columns.width=100)\n"
                             "detail(height=50 height.autosize=yes)\ntable(column=(type=long name=id))\n"
                             "report(band=detail dataobject=\"kid\" x=\"0\" y=\"0\" width=\"100\" height=\"50\" "
                             "height.autosize=yes name=r1)\ndata(1)\n",
                             WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    ASSERT_EQ(printer_.Pages().size(), 1u);
    const qwt::RenderCanvas& sheet = *printer_.Pages()[0];
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    struct Probe {
        int x, y;
        COLORREF colour;
        const char* what;
    } probes[] = {
        {50, 20, blue, "the first column's header"}, {300, 20, green, "its green mark"},
        {50, 1350, red, "row 6"},                    {925, 20, green, "the header again in the second column"},
        {675, 150, red, "row 7"},                    {675, 550, red, "row 9"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(sheet.Pixel(p.x, p.y), p.colour) << p.what << sheet.SaveOnFailure("top-columns-child");
    EXPECT_FALSE(sheet.HasInk({625, 0, 800, 50})) << "no blue mark beyond the first column";
    EXPECT_FALSE(sheet.HasInk({625, 650, 1250, 1600})) << "ten rows";
}

// The grandchild of the composite's columns in print preview, at 0.16 of the printer: its header
// at 16, rows 0 to 6 from 24 + 32k; rows 7 to 9 in the second column, 100 to the right, at 8, 40
// and 72 below the header again; the composite's row 1 there with its child's header at 120 and
// its two rows at 128 and 160.
TEST_F(NestedPages, InThePreviewAGrandchildGoesOnInItsCompositesNextColumn)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsOwnerOrLongKid;
    rows.load_nested_rows = FillColumnsOwnerOrLongKid;
    rfDataExchangeHooks(rows);
    qwt::RenderCanvas canvas(300, 400, RGB(255, 255, 255));
    Preview("owner", canvas, 190);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Probe {
        int x, y;
        COLORREF colour;
        const char* what;
    } probes[] = {
        {8, 20, blue, "the child's header"},
        {8, 30, red, "row 0"},
        {8, 230, red, "row 6"},
        {108, 3, blue, "the header again in the second column"},
        {108, 14, red, "row 7"},
        {108, 78, red, "row 9"},
        {108, 121, blue, "row 1's child's header"},
        {108, 140, red, "row 1's child, row 0"},
        {108, 172, red, "row 1's child, row 1"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.colour)
            << p.what << canvas.SaveOnFailure("grandchild-columns-preview");
    for (int y = 250; y < 256; y += 2)
        EXPECT_NE(canvas.Pixel(8, y), red) << "row 7 is not in the first column, y " << y;
    for (int y = 194; y < 256; y += 8)
        EXPECT_NE(canvas.Pixel(108, y), red) << "nothing below in the second column, y " << y;
}

// The grandchild whose first row does not fit under its report, in print preview at 0.16 of the
// printer: row 0's child's header at 16, its rows from 24 + 32k (row 5 to 216); row 1's child in
// the second column, 100 to the right: its header at 0, its rows at 8 and 40; nothing under row
// 1's report in the first column, nothing below 72 in the second.
TEST_F(NestedPages, InThePreviewAGrandchildWhoseFirstRowDoesNotFitBeginsInTheNextColumn)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadColumnsOwnerOrLongKid;
    rows.load_nested_rows = FillColumnsOwnerOrLongKid;
    rfDataExchangeHooks(rows);
    g_first_rows = 6;
    qwt::RenderCanvas canvas(300, 400, RGB(255, 255, 255));
    Preview("owner", canvas, 190);
    g_first_rows = 10;
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Probe {
        int x, y;
        COLORREF colour;
        const char* what;
    } probes[] = {
        {8, 20, blue, "row 0's child's header"}, {8, 200, red, "its row 5"},
        {108, 3, blue, "row 1's child's header at the second column's top"},
        {108, 20, red, "its row 0"},             {108, 50, red, "its row 1"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.colour) << p.what << canvas.SaveOnFailure("grandchild-next-column-preview");
    for (int y = 218; y < 256; y += 4)
        EXPECT_EQ(canvas.Pixel(8, y), RGB(255, 255, 255)) << "nothing under row 1's report, y " << y;
    for (int y = 76; y < 256; y += 8)
        EXPECT_EQ(canvas.Pixel(108, y), RGB(255, 255, 255)) << "two rows in the second column, y " << y;
}

// The same child in print preview, measured on the printer and shown at 0.16 of it: the header
// to 8, row k from 8 + 32k, row 6 ending at 232; row 7 waits for the second page (it would show
// from 232 to 264 over the first page's bottom at 256).
TEST_F(NestedPages, InThePreviewTheLongChildsRowsStopAtThePagesBottom)
{
    g_long_rows = 10;
    qwt::RenderCanvas canvas(300, 400, RGB(255, 255, 255));
    Preview("kid", canvas);
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_EQ(canvas.Pixel(8, 3), RGB(0, 0, 255)) << "the header" << canvas.SaveOnFailure("nested-long-preview");
    EXPECT_EQ(canvas.Pixel(8, 26), red) << "row 0";
    EXPECT_EQ(canvas.Pixel(8, 218), red) << "row 6";
    for (int y = 234; y < 256; y += 4)
        EXPECT_NE(canvas.Pixel(8, y), red) << "row 7 is not shown over the page's bottom, y " << y;
}

// The long child's header with two marks: at 40 (250) shown when page() is 2, at 80 (500) when
// pagecount() is 2. The child prints on the top grid's two pages, so its header counts them.
RF_INSTANCE* LoadPagedKid(RF_INSTANCE*, RF_INSTANCE*, const char*)
{
    const std::string marks =
        std::string(kLongKid) +
        "rectangle(band=header x='40' y='0' height='6' width='20' brush.hatch='6' brush.color='0' pen.style='5' "
        "pen.width='1' pen.color='0' background.mode='2' background.color='0' visible=\"0\tif(page() = 2, 1, "
        "0)\")\n"
        "rectangle(band=header x='80' y='0' height='6' width='20' brush.hatch='6' brush.color='0' pen.style='5' "
        "pen.width='1' pen.color='0' background.mode='2' background.color='0' "
        "visible=\"0\tif(pagecount() = 2, 1, 0)\")\n";
    return qwt::CompileGrid(marks.c_str());
}

TEST_F(NestedPages, AChildsPageAndPageCountAreTheTopGridsPrintedPages)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadPagedKid;
    rfDataExchangeHooks(rows);
    Print("0", 10);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const qwt::RenderCanvas& page = *printer_.Pages()[i];
        EXPECT_EQ(page.HasInk({250, 0, 375, 50}), i == 1)
            << "page() = 2 on page " << i + 1 << page.SaveOnFailure("nested-page-marks");
        EXPECT_TRUE(page.HasInk({500, 0, 625, 50})) << "pagecount() = 2 on page " << i + 1;
    }
}

// The grandchild in print preview, at 0.16 of the printer: both headers to 16, row k from
// 16 + 32k, row 6 ending at 240; row 7 waits for the second page.
TEST_F(NestedPages, InThePreviewTheGrandchildsRowsStopAtThePagesBottom)
{
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.load_child_definition = LoadMidOrLongKid;
    rows.load_nested_rows = FillMidOrLongKid;
    rfDataExchangeHooks(rows);
    g_long_rows = 10;
    qwt::RenderCanvas canvas(300, 400, RGB(255, 255, 255));
    Preview("mid", canvas);
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_EQ(canvas.Pixel(48, 3), RGB(0, 255, 0))
        << "the child's header" << canvas.SaveOnFailure("nested-grand-preview");
    EXPECT_EQ(canvas.Pixel(8, 11), RGB(0, 0, 255)) << "the grandchild's header";
    EXPECT_EQ(canvas.Pixel(8, 34), red) << "row 0";
    EXPECT_EQ(canvas.Pixel(8, 226), red) << "row 6";
    for (int y = 242; y < 256; y += 4)
        EXPECT_NE(canvas.Pixel(8, y), red) << "row 7 is not shown over the page's bottom, y " << y;
}

// The report at y 232 (1450) of a row at the page's top: its first row would end at 1700, so
// the whole report, header and rows, begins on the second page.
TEST_F(NestedPages, AReportWhoseFirstRowDoesNotFitBeginsOnTheNextPage)
{
    Print("232", 2);
    ASSERT_EQ(printer_.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer_.Pages()[0];
    const qwt::RenderCanvas& second = *printer_.Pages()[1];
    EXPECT_FALSE(first.HasInk({0, 0, 300, 1600})) << first.SaveOnFailure("nested-move-1");
    EXPECT_EQ(second.Pixel(50, 20), RGB(0, 0, 255)) << "the header" << second.SaveOnFailure("nested-move-2");
    EXPECT_EQ(second.Pixel(50, 150), RGB(255, 0, 0)) << "row 0";
    EXPECT_EQ(second.Pixel(50, 350), RGB(255, 0, 0)) << "row 1";
    EXPECT_FALSE(second.HasInk({0, 450, 300, 1600}));
}

// The long child (header 50, rows of 200 on paper) in a row of fixed height 60 (375): a report
// of fixed height 50 (312) keeps it in those 312, an autosized report in what is left of the row
// (375). Either way row 0 ends at 250 and row 1 would cross the bottom: it is not shown at all,
// cut or on a further page; the report stays on the first page.
TEST_F(NestedPages, AReportKeptInARoomShowsOnlyTheChildsWholeRows)
{
    g_long_rows = 10;
    for (const char* height : {"height=\"50\"", "height=\"50\" height.autosize=yes"}) {
        SCOPED_TRACE(height);
        const size_t before = printer_.Pages().size();
        const std::string syntax = std::string("release 9;\nrowframe(units=1)\ndetail(height=60)\n"
                                               "table(column=(type=long name=id))\n"
                                               "report(band=detail dataobject=\"kid\" x=\"0\" y=\"0\" "
                                               "width=\"100\" ") +
                                   height + " name=r1)\ndata(1)\n";
        {
            qwt::GridHost host;
            qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
            RF_INSTANCE* g = grid.instance();
            g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
            g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
            EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
        }
        ASSERT_EQ(printer_.Pages().size(), before + 1);
        const qwt::RenderCanvas& page = *printer_.Pages()[before];
        EXPECT_EQ(page.Pixel(50, 20), RGB(0, 0, 255)) << "the header" << page.SaveOnFailure("nested-room");
        EXPECT_EQ(page.Pixel(50, 150), RGB(255, 0, 0)) << "row 0";
        EXPECT_FALSE(page.HasInk({0, 252, 1200, 1600})) << "no part of row 1";
    }
}

/* Prints the parent on the fake, its reports' children made by the loader with rows rows each. */
void PrintWithChildren(RF_INSTANCE* (*load)(RF_INSTANCE*, RF_INSTANCE*, const char*), int rows, const char* parent)
{
    g_long_rows = rows;
    RF_DATA_HOOKS hooks = rfDataHooks();
    hooks.load_child_definition = load;
    hooks.load_nested_rows = FillLongKid;
    const RF_DATA_HOOKS old = rfDataExchangeHooks(hooks);
    {
        qwt::GridHost host;
        qwt::GridWindow grid(host, parent, WS_CHILD | WS_VISIBLE, 300, 200);
        RF_INSTANCE* g = grid.instance();
        g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
        g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
        EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    }
    rfDataExchangeHooks(old);
}

// A grid-style child of three columns 100 wide (its first strip 102 with the room before it) in
// a report at x 180 (1125 on paper) and 20 wide (125, and 2 for a grid-style child): the strip
// does not fit in the 75 left of the 1200-pixel page, so the report begins on the second page
// across, where it is cut at 127 (the child's columns lie 0, 102 and 204 along it); the pages
// across reach it. The child's cells are filled black, so that they show.
#define GRID_KID_COLUMN(id, name, x)                                                                    \
    "column(band=detail id=" #id " name=" #name " x=\"" #x "\" y=\"0\" width=\"100\" height=\"16\" " \
    "background.mode=\"0\" background.color=\"0\")\n"
constexpr char kGridKid[] =
    "release 9;\nrowframe(units=1 processing=1)\nheader(height=20)\ndetail(height=20)\n"
    "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
    GRID_KID_COLUMN(1, a, 0) GRID_KID_COLUMN(2, b, 102) GRID_KID_COLUMN(3, c, 204);

RF_INSTANCE* LoadGridKid(RF_INSTANCE*, RF_INSTANCE*, const char*) { return qwt::CompileGrid(kGridKid); }

TEST(NestedPrint, AGridStyleChildThatDoesNotFitInThePageStripPrintsOnTheNextPageAcross)
{
    qwt::PrintFake printer;
    PrintWithChildren(LoadGridKid, 2,
                      "release 9;\nrowframe(units=1)\ndetail(height=80)\ntable(column=(type=long name=id))\n"
                      "report(band=detail dataobject=\"grid\" x=\"180\" y=\"0\" width=\"20\" height=\"70\" "
                      "name=r1)\ndata(1)\n");
    ASSERT_GE(printer.Pages().size(), 2u) << "the pages across reach the child";
    const qwt::RenderCanvas& first = *printer.Pages()[0];
    const qwt::RenderCanvas& second = *printer.Pages()[1];
    EXPECT_FALSE(first.HasInk({0, 0, 1200, 1600})) << first.SaveOnFailure("nested-across-1");
    EXPECT_NE(second.Pixel(50, 180), second.background())
        << "column a of the first row" << second.SaveOnFailure("nested-across-2");
    EXPECT_NE(second.Pixel(110, 180), second.background()) << "column b, inside the report";
    EXPECT_FALSE(second.HasInk({128, 0, 1200, 1600})) << "cut at the report's right";
}

// The same child in a report at x 0 wide enough for it (500, 3125): its columns of 625 follow the
// 1200-pixel page strips, one strip each (a second column would end beyond 1200), so it prints
// on three pages across, each column at the left of its page.
TEST(NestedPrint, AGridStyleChildWiderThanThePageGoesOnOverThePagesAcross)
{
    qwt::PrintFake printer;
    PrintWithChildren(LoadGridKid, 2,
                      "release 9;\nrowframe(units=1)\ndetail(height=80)\ntable(column=(type=long name=id))\n"
                      "report(band=detail dataobject=\"grid\" x=\"0\" y=\"0\" width=\"500\" height=\"70\" "
                      "name=r1)\ndata(1)\n");
    ASSERT_EQ(printer.Pages().size(), 3u) << "three pages across";
    for (size_t i = 0; i < 3; ++i) {
        const qwt::RenderCanvas& page = *printer.Pages()[i];
        EXPECT_NE(page.Pixel(50, 180), page.background())
            << "a column's first row on page " << i + 1 << page.SaveOnFailure("nested-wide");
        EXPECT_NE(page.Pixel(600, 180), page.background()) << "the column is whole on page " << i + 1;
        EXPECT_FALSE(page.HasInk({700, 0, 1200, 1600})) << "no second column on page " << i + 1;
    }
}

// The grid-style child with fourteen rows of 20 (125) in an autosized report at the page's top:
// below its header of 125 rows 0 to 10 end at 1500, row 11 would cross the page's bottom and
// begins on the second page below the header's room (rows 11 to 13 from 125, 250 and 375, their
// cells 100 high). The report cuts the child's columns at its width, so no pages across print
// the columns it does not show: two sheets.
TEST(NestedPrint, ALongGridStyleChildGoesOnOverThePages)
{
    qwt::PrintFake printer;
    PrintWithChildren(LoadGridKid, 14,
                      "release 9;\nrowframe(units=1)\ndetail(height=70 height.autosize=yes)\n"
                      "table(column=(type=long name=id))\n"
                      "report(band=detail dataobject=\"grid\" x=\"0\" y=\"0\" width=\"100\" height=\"70\" "
                      "height.autosize=yes name=r1)\ndata(1)\n");
    ASSERT_EQ(printer.Pages().size(), 2u);
    const qwt::RenderCanvas& first = *printer.Pages()[0];
    const qwt::RenderCanvas& second = *printer.Pages()[1];
    struct Probe {
        const qwt::RenderCanvas& page;
        int y;
        bool cell;
        const char* what;
    } probes[] = {
        {first, 175, true, "row 0"},
        {first, 1425, true, "row 10"},
        {first, 1550, false, "row 11 is not cut at the page's bottom"},
        {second, 60, false, "the header's room"},
        {second, 175, true, "row 11"},
        {second, 425, true, "row 13"},
        {second, 550, false, "fourteen rows"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.page.Pixel(50, p.y) != p.page.background(), p.cell)
            << p.what << p.page.SaveOnFailure(&p.page == &first ? "nested-grid-long-1" : "nested-grid-long-2");
}

// A free-form child whose red square lies at 200 (1250), beyond the 1200-pixel page, in a report
// 300 wide: the pages across reach it, and the second one shows it at 50.
constexpr char kWideKid[] =
    "release 9;\nrowframe(units=1)\ndetail(height=32)\ntable(column=(type=long name=v))\n"
    "rectangle(band=detail x='200' y='1' height='30' width='30' brush.hatch='6' brush.color='255' pen.style='5' "
    "pen.width='1' pen.color='0' background.mode='2' background.color='0')\n";

RF_INSTANCE* LoadWideKid(RF_INSTANCE*, RF_INSTANCE*, const char*) { return qwt::CompileGrid(kWideKid); }

TEST(NestedPrint, ThePagesAcrossReachAFreeFormChildWiderThanThePage)
{
    qwt::PrintFake printer;
    PrintWithChildren(LoadWideKid, 1,
                      "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\n"
                      "table(column=(type=long name=id))\n"
                      "report(band=detail dataobject=\"wide\" x=\"0\" y=\"0\" width=\"300\" height=\"50\" "
                      "height.autosize=yes name=r1)\ndata(1)\n");
    ASSERT_EQ(printer.Pages().size(), 2u) << "two pages across";
    const qwt::RenderCanvas& second = *printer.Pages()[1];
    EXPECT_EQ(second.Pixel(100, 100), RGB(255, 0, 0)) << second.SaveOnFailure("nested-wide-free");
}

}  // namespace
