// The grid presentation style: grid lines by grid.lines and output, their colour on the canvas,
// the column-edge and heading hit test, scroll snapping, the columns under a rectangle, the
// crosstab's trailer lines under repeated row headings (on the screen and printed), and the
// finished drags (resize, collapse, move) with their notifications on a grid window.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"
#include "tests/support/render_harness.h"

namespace {

// Three columns laid out at 2 (60 wide), 64 (70) and 136 (80) under one header band, three rows.
std::string Syntax(const char* rowframe_extra = "", const char* detail_colour = "16777215")
{
    return std::string("release 9;\nrowframe(units=1 processing=1 color=16777215 ") + rowframe_extra +
           ")\nheader(height=20)\ndetail(height=20 color=\"" + detail_colour +
           "\")\n"
           "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
           "text(band=header text=\"A\" name=a_t x=\"10\" y=\"0\" width=\"60\" height=\"16\")\n"
           "text(band=header text=\"B\" name=b_t x=\"100\" y=\"0\" width=\"70\" height=\"16\")\n"
           "text(band=header text=\"C\" name=c_t x=\"200\" y=\"0\" width=\"80\" height=\"16\")\n"
           "column(band=detail id=1 name=a x=\"10\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
           "column(band=detail id=2 name=b x=\"100\" y=\"0\" width=\"70\" height=\"16\" tabsequence=20)\n"
           "column(band=detail id=3 name=c x=\"200\" y=\"0\" width=\"80\" height=\"16\" tabsequence=30)\n"
           "data(1 2 3 4 5 6 7 8 9)\n";
}

void Lay(RF_INSTANCE* grid, int width, int height)
{
    rfSetScrollSteps(grid, width, height);
    rfLayoutPages(grid, nullptr);
    rfUpdateRowPositions(grid);
}

RF_REGION_LIST* List(RF_INSTANCE* g) { return static_cast<RF_REGION_LIST*>(g->region_list); }
RF_GOB* Object(RF_INSTANCE* g, const char* name)
{
    auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, name));
    return e ? e->object : nullptr;
}
int32_t X(RF_INSTANCE* g, const char* name) { return rfAttrForRow(g, Object(g, name)->x); }
int32_t W(RF_INSTANCE* g, const char* name) { return rfAttrForRow(g, Object(g, name)->width); }

class GridStyle : public ::testing::Test {
protected:
    RF_INSTANCE* Grid(const std::string& syntax)
    {
        grid_ = qwt::CompileGrid(syntax.c_str());
        if (grid_) {
            rfSetupInstance(grid_);
            Lay(grid_, 300, 200);
        }
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(GridStyle, GridLinesByTheirSettingAndTheOutput)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    const uint32_t kScreen = 0, kPreview = RF_VIEW_PRINT_PREVIEW, kPrinting = RF_VIEW_DEVICE_SCALING;
    const struct {
        int16_t lines;
        uint32_t output;
        int shown;
    } cases[] = {
        {0, kScreen, 1}, {0, kPreview, 1}, {0, kPrinting, 1}, {1, kScreen, 0}, {1, kPreview, 0}, {1, kPrinting, 0},
        {2, kScreen, 1}, {2, kPreview, 0}, {2, kPrinting, 0}, {3, kScreen, 0}, {3, kPreview, 1}, {3, kPrinting, 1},
        {7, kScreen, 0},
    };
    const uint32_t saved = grid_->view_flags;
    for (const auto& t : cases) {
        grid_->grid_lines = t.lines;
        grid_->view_flags = (saved & ~(kPreview | kPrinting)) | t.output;
        EXPECT_EQ(rfGridLinesShown(grid_), t.shown) << t.lines << " " << t.output;
    }
    grid_->view_flags = saved;
    RF_INSTANCE* plain = qwt::CompileGrid("release 9;\ndetail(height=20)\ntable(column=(type=long name=a))\n");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(rfGridLinesShown(plain), 0) << "no regions, no lines";
    rfFree(plain);
}

TEST_F(GridStyle, LinesUnderRowsAndRightOfColumnsInTheirColour)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    char face_text[16];
    snprintf(face_text, sizeof face_text, "%lu", static_cast<unsigned long>(face));
    const struct {
        const char* extra;
        std::string detail;
        COLORREF expected;
    } cases[] = {
        {"grid.lines=0", "16777215", face},
        {"grid.lines=0", face_text, shadow},
        {"grid.lines=1", "16777215", RGB(255, 255, 255)},
    };
    for (const auto& t : cases) {
        ASSERT_NE(Grid(Syntax(t.extra, t.detail.c_str())), nullptr);
        qwt::RenderCanvas canvas(300, 200, RGB(255, 255, 255));
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        rfGridPaintLines(grid_, &c);
        rfPaintContextEnd(&c);
        const LONG row0_bottom = rfObjYToWindow(grid_, grid_->detail_band, 20, 0) - 1;
        const LONG row1_mid = rfObjYToWindow(grid_, grid_->detail_band, 30, 0);
        EXPECT_EQ(canvas.Pixel(30, row0_bottom), t.expected) << t.extra << canvas.SaveOnFailure("gridlines");
        EXPECT_EQ(canvas.Pixel(2 + 60, row1_mid), t.expected) << t.extra << " right edge of a";
        EXPECT_EQ(canvas.Pixel(30, row1_mid), RGB(255, 255, 255)) << "inside a cell";
        rfFree(grid_);
        grid_ = nullptr;
    }
}

TEST_F(GridStyle, UnderAValueThatRepeatsInTheNextRowTheRowLineIsLeftOut)
{
    // column a suppresses repeating values: 1, 1, 2
    std::string syntax = Syntax("grid.lines=0 sparse=\"1\"");
    syntax.replace(syntax.find("data(1 2 3 4 5 6 7 8 9)"), 23, "data(1 2 3 1 5 6 2 8 9)");
    ASSERT_NE(Grid(syntax), nullptr);
    ASSERT_EQ(grid_->sparse_count, 1);
    qwt::RenderCanvas canvas(300, 200, RGB(255, 255, 255));
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, canvas.dc());
    rfGridPaintLines(grid_, &c);
    rfPaintContextEnd(&c);
    const COLORREF line = GetSysColor(COLOR_BTNFACE);
    const LONG row0_bottom = rfObjYToWindow(grid_, grid_->detail_band, 20, 0) - 1;
    const LONG row1_bottom = rfObjYToWindow(grid_, grid_->detail_band, 40, 0) - 1;
    EXPECT_EQ(canvas.Pixel(30, row0_bottom), RGB(255, 255, 255)) << "a repeats in row 1" << canvas.SaveOnFailure("sparse");
    EXPECT_EQ(canvas.Pixel(63, row0_bottom), line) << "b's piece begins 2 (the inset) left of b";
    EXPECT_EQ(canvas.Pixel(200, row0_bottom), line) << "under c";
    EXPECT_EQ(canvas.Pixel(30, row1_bottom), line) << "a changes in row 2";
    EXPECT_EQ(canvas.Pixel(100, row1_bottom), line);
}

TEST_F(GridStyle, GroupHeadersAndTrailersGetTheirOwnLines)
{
    // groups of a: 1, 1 | 2; headers 10 and trailers 8 high around rows of 20
    std::string syntax = Syntax("grid.lines=0");
    syntax.replace(syntax.find("data(1 2 3 4 5 6 7 8 9)"), 23,
                   "group(level=1 header.height=10 trailer.height=8 by=(\"a\"))\ndata(1 2 3 1 5 6 2 8 9)");
    ASSERT_NE(Grid(syntax), nullptr);
    rfRegroup(grid_); /* as a retrieve does */
    Lay(grid_, 300, 200);
    qwt::RenderCanvas canvas(300, 200, RGB(255, 255, 255));
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, canvas.dc());
    rfGridPaintLines(grid_, &c);
    rfPaintContextEnd(&c);
    const COLORREF line = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255);
    // the detail area from its top: header 0-10, rows 10-30 and 30-50, trailer 50-58, header
    // 58-68, row 68-88, trailer 88-96; a line on the last pixel of each
    const struct {
        int y;
        COLORREF colour;
    } probes[] = {
        {10, line}, {30, line}, {50, line}, {58, line}, {68, line}, {88, line}, {96, line},
        {5, white}, {54, white}, {63, white},
    };
    for (const auto& k : probes) {
        const LONG y = rfObjYToWindow(grid_, grid_->detail_band, k.y, 0) - 1;
        EXPECT_EQ(canvas.Pixel(30, y), k.colour) << "bottom " << k.y << canvas.SaveOnFailure("groups");
    }
}

// Row heading a suppresses repeating values (1, 1, 2); grouped by b, every row is followed by a
// yellow trailer 8 high: rows 0-20, 28-48, 56-76 and trailers 20-28, 48-56, 76-84 of the detail
// area.
std::string RepeatedHeadings()
{
    std::string syntax = Syntax("grid.lines=0 sparse=\"1\"");
    syntax.replace(syntax.find("data(1 2 3 4 5 6 7 8 9)"), 23,
                   "group(level=1 trailer.height=8 trailer.color=\"65535\" by=(\"b\"))\ndata(1 2 3 1 5 6 2 8 9)");
    return syntax;
}

// A crosstab keeps suppressing a repeated heading across the group break, so the trailer line
// under it is painted out in the trailer's colour and starts again where the value changes; the
// grid style starts every group anew and keeps its lines whole.
TEST_F(GridStyle, ACrosstabsTrailerLineBreaksUnderARepeatedRowHeading)
{
    const COLORREF line = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255), yellow = RGB(255, 255, 0);
    const struct {
        int16_t style;
        COLORREF under_a_after_row0, trailer_under_a_after_row0;
    } cases[] = {
        {RF_STYLE_CROSSTAB, white, yellow},
        {1, line, line},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.style);
        ASSERT_NE(Grid(RepeatedHeadings()), nullptr);
        grid_->presentation_style = k.style;
        rfRegroup(grid_);
        Lay(grid_, 300, 200);
        ASSERT_EQ(grid_->sparse_count, 1);
        qwt::RenderCanvas canvas(300, 200, white);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        rfGridPaintLines(grid_, &c);
        rfPaintContextEnd(&c);
        auto y = [&](int bottom) { return rfObjYToWindow(grid_, grid_->detail_band, bottom, 0) - 1; };
        EXPECT_EQ(canvas.Pixel(30, y(20)), k.under_a_after_row0) << "row 0's line under a" << canvas.SaveOnFailure("trailers");
        EXPECT_EQ(canvas.Pixel(30, y(28)), k.trailer_under_a_after_row0) << "its trailer's line under a";
        EXPECT_EQ(canvas.Pixel(63, y(28)), line) << "b's piece, from the inset left of b";
        EXPECT_EQ(canvas.Pixel(200, y(28)), line) << "under c";
        EXPECT_EQ(canvas.Pixel(30, y(56)), line) << "the heading changes after row 1: the trailer's line is whole";
        EXPECT_EQ(canvas.Pixel(100, y(56)), line);
        rfFree(grid_);
        grid_ = nullptr;
    }
}

// Printed, a job started from the screen draws the grid lines too, and the piece painted out is
// white paper. At 600 dpi a grid pixel is 6.25 device pixels: the detail area starts at D, below
// the header's 125 device rows, where the header's bottom rule lies; down a column under b the
// rules of row 0, its trailer, row 1, its trailer, row 2 and its trailer lie on their last pixel
// rows, D + 124, 174, 299, 349, 474 and 524; under a those of row 0 and its trailer are missing.
TEST(GridStylePrinted, TheCrosstabsTrailerLineIsPaintedOutWhite)
{
    qwt::PrintFake printer;
    qwt::GridHost host;
    const std::string syntax = RepeatedHeadings();
    qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    g->presentation_style = RF_STYLE_CROSSTAB;
    rfRegroup(g);
    ASSERT_EQ(rfPrintJob(g, 0, nullptr), 0);
    ASSERT_FALSE(printer.Pages().empty());
    const qwt::RenderCanvas& page = *printer.Pages()[0];
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    /* the first rows of the black runs down a column of the page */
    auto rules = [&](int x) {
        std::vector<int> ys;
        for (int y = 1; y < qwt::PrintFake::kPageHeight; ++y)
            if (page.Pixel(x, y) == black && page.Pixel(x, y - 1) != black)
                ys.push_back(y);
        return ys;
    };
    const int under_a = 30 * 625 / 100, under_b = 120 * 625 / 100;
    const std::vector<int> b = rules(under_b), a = rules(under_a);
    auto has = [](const std::vector<int>& ys, int y) { return std::find(ys.begin(), ys.end(), y) != ys.end(); };
    int header = -1;
    for (int y : b)
        if (has(b, y + 124) && has(b, y + 174) && has(b, y + 299)) {
            header = y;
            break;
        }
    ASSERT_GE(header, 0) << page.SaveOnFailure("printed-trailers");
    EXPECT_EQ(header, 125);
    for (int d : {299, 349, 474, 524})
        EXPECT_TRUE(has(b, header + d) && has(a, header + d)) << "D + " << d << page.SaveOnFailure("printed-trailers");
    EXPECT_TRUE(has(a, header)) << "the header's bottom rule runs across";
    EXPECT_FALSE(has(a, header + 124)) << "row 0's rule under a";
    EXPECT_FALSE(has(a, header + 174)) << "its trailer's rule under a";
    EXPECT_EQ(page.Pixel(under_a, header + 174), white);
    EXPECT_EQ(page.Pixel(under_b, header + 174), black);
}

// Two heading levels: "Q1" over a and b, "Q2" over c, then a heading per column. A crosstab draws
// no separator between two columns under the same upper heading; the grid style draws one.
TEST_F(GridStyle, ACrosstabDrawsNoSeparatorUnderOneHeading)
{
    std::string syntax = Syntax("grid.lines=0");
    syntax.replace(syntax.find("header(height=20)"), 17, "header[1](height=20)\nheader[2](height=20)");
    for (int i = 0; i < 3; ++i) /* the column headings go to the lower band */
        syntax.replace(syntax.find("band=header text="), 11, "band=header[2]");
    syntax += "text(band=header[1] text=\"Q1\" name=qa x=\"10\" y=\"0\" width=\"60\" height=\"16\")\n"
              "text(band=header[1] text=\"Q1\" name=qb x=\"100\" y=\"0\" width=\"70\" height=\"16\")\n"
              "text(band=header[1] text=\"Q2\" name=qc x=\"200\" y=\"0\" width=\"80\" height=\"16\")\n";
    const struct {
        int16_t style;
        COLORREF between_a_and_b, between_b_and_c;
    } cases[] = {
        {RF_STYLE_CROSSTAB, RGB(255, 255, 255), GetSysColor(COLOR_BTNFACE)},
        {1, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.style);
        ASSERT_NE(Grid(syntax), nullptr);
        grid_->presentation_style = k.style;
        qwt::RenderCanvas canvas(300, 200, RGB(255, 255, 255));
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        rfGridPaintLines(grid_, &c);
        rfPaintContextEnd(&c);
        // the right edges of a and b in the upper header band
        EXPECT_EQ(canvas.Pixel(2 + 60, 10), k.between_a_and_b) << canvas.SaveOnFailure("headings");
        EXPECT_EQ(canvas.Pixel(64 + 70, 10), k.between_b_and_c);
        rfFree(grid_);
        grid_ = nullptr;
    }
}

// Fitting a column of the grid style measures the heading standing over it too, with the column's
// font, as it measures the extra text; other styles have no headings to measure.
TEST(GridStyleFit, TheHeadingOverAColumnCountsInItsFittedWidth)
{
    auto syntax = [](int style) {
        return "release 9;\nrowframe(units=1 processing=" + std::to_string(style) +
               ")\nheader(height=20)\ndetail(height=20)\ntable(column=(type=char(10) name=k))\n"
               "text(band=header text=\"WWWWWW\" name=k_t x=\"1\" y=\"0\" width=\"20\" height=\"16\")\n"
               "column(band=detail id=1 name=k x=\"1\" y=\"0\" width=\"20\" height=\"16\")\n"
               "data(\"W\")\n";
    };
    auto fitted = [](qwt::GridWindow& grid, long rows, const char* extra) {
        EXPECT_EQ(rfFitColumn(grid.window(), 1, rows, 0, extra), 0);
        char* text = rfDescribeGrid(grid.instance(), "#1.width");
        const long w = text ? atol(text) : -1;
        rfPoolFree(grid.instance(), text);
        return w;
    };
    qwt::GridHost host;
    long e = 0;
    {
        qwt::GridWindow free_form(host, syntax(0).c_str(), WS_CHILD, 300, 200);
        e = fitted(free_form, 0, "WWWWWW") - 4; /* the text's width, from the starting 4 */
        ASSERT_GT(e, 4);
        EXPECT_LT(fitted(free_form, 1, nullptr), e) << "no heading measured: the row's text is narrower";
    }
    qwt::GridWindow tabular(host, syntax(1).c_str(), WS_CHILD, 300, 200);
    EXPECT_EQ(fitted(tabular, 1, nullptr), e) << "the heading is the widest text";
    EXPECT_EQ(fitted(tabular, 0, nullptr), e) << "measured without rows too";
    EXPECT_EQ(fitted(tabular, 1, "WWWWWW"), 2 * e) << "the extra text is added to the widest";
}

TEST_F(GridStyle, TheHitTestOfEdgesAndHeadings)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    RF_REGION_LIST* list = List(grid_);
    ASSERT_NE(grid_->resize_cursor, nullptr);
    const int cx = GetSystemMetrics(SM_CXFRAME);
    // the strip of cx pixels right of a's right edge (62)
    EXPECT_EQ(rfGridHitColumnEdge(grid_, 62 + cx - 1, 5), grid_->resize_cursor);
    EXPECT_EQ(list->hot, 0);
    EXPECT_EQ(rfGridHitColumnEdge(grid_, 30, 40), nullptr) << "below the heading area";
    EXPECT_EQ(list->hot, -1);
    // a heading point: hot and anchored only with moving allowed
    EXPECT_EQ(rfGridHitColumnEdge(grid_, 30, 5), nullptr);
    EXPECT_EQ(list->hot, -1);
    grid_->view_flags2 |= RF_VIEW2_COLUMN_MOVE;
    EXPECT_EQ(rfGridHitColumnEdge(grid_, 100, 5), nullptr);
    EXPECT_EQ(list->hot, 1);
    EXPECT_EQ(list->anchor, 1);
    EXPECT_EQ(list->moving, 1);
}

TEST_F(GridStyle, AnEdgeBeforeHiddenColumnsMakesTheLastOneHot)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    char* error = rfModifyCore(grid_, "b.width=0 c.width=0");
    EXPECT_EQ(error ? std::string(error) : "", "");
    rfPoolFree(grid_, error);
    RF_REGION_LIST* list = List(grid_);
    const int cx = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(rfGridHitColumnEdge(grid_, 62 + cx - 1, 5), grid_->resize_cursor);
    EXPECT_EQ(list->hot, 2);
}

TEST_F(GridStyle, LineRightSnapsToTheNextColumnUnlessItIsTooFar)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    const struct {
        int action;
        int32_t pos, hline_step, expected;
    } cases[] = {
        {1, 0, 40, 62},      // b starts at 64: its snapped left 62 is within two line steps
        {1, 0, 10, 33},      // more than two line steps away: the ordinary step
        {0, 0, 10, 0},       // line left at the start
        {0, 70, 40, -8},     // back to b's snapped left 62
        {6, 70, 10, -70},    // home
        {7, 0, 10, 216 + 2 - 100},
        {5, 0, 10, 0},
    };
    for (const auto& t : cases) {
        grid_->hscroll_x = t.pos;
        grid_->pane_width = 100;
        grid_->hline_step = t.hline_step;
        EXPECT_EQ(rfGridScrollSnap(grid_, t.action, 0, 33), t.expected) << t.action << " at " << t.pos;
    }
}

TEST_F(GridStyle, TheColumnsUnderARectangle)
{
    ASSERT_NE(Grid(Syntax()), nullptr);
    RF_LINE_RECORD* row1 = rfLayoutLine(grid_, 1);
    ASSERT_NE(row1, nullptr);
    RECT over_b{80, row1->y + 2, 90, row1->y + 4};
    shlist* found = nullptr;
    rfGridColumnsInRect(grid_, &over_b, &found, 0, 2);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->count, 1);
    EXPECT_STREQ(static_cast<RF_GOB*>(found->first->data)->name, "b");
    shlist_delete(found);
    found = nullptr;
    rfGridColumnsInRect(grid_, &over_b, &found, -1, 2);
    EXPECT_EQ(found, nullptr);
}

// The drags on a grid window under the host: the notifications reach the host.
class GridDrags : public ::testing::Test {
protected:
    GridDrags() : grid_(host_, Syntax().c_str(), WS_CHILD | WS_VISIBLE, 300, 200) {}
    RF_INSTANCE* g() const { return grid_.instance(); }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(GridDrags, AResizeWidensTheColumnAndShiftsTheLaterOnes)
{
    RF_REGION_LIST* list = List(g());
    list->hot = 0;
    list->moving = 0;
    list->last_x = 62 + 30;
    host_.Clear();
    rfGridDragEnd(g());
    EXPECT_EQ(W(g(), "a"), 90);
    EXPECT_EQ(W(g(), "a_t"), 90);
    EXPECT_EQ(X(g(), "b"), 94);
    EXPECT_EQ(X(g(), "c_t"), 166);
    EXPECT_STREQ(Object(g(), "a")->width->text, "90");
    EXPECT_EQ(host_.Codes(), (std::vector<int>{2357, 2358}));
    EXPECT_TRUE(g()->view_flags & 0x2000u);
}

TEST_F(GridDrags, DraggingTheFirstEdgeLeftOfItsLeftEdgeCollapsesIt)
{
    RF_REGION_LIST* list = List(g());
    list->hot = 0;
    list->moving = 0;
    list->last_x = 1;
    rfGridDragEnd(g());
    EXPECT_EQ(W(g(), "a"), 0);
    EXPECT_EQ(X(g(), "b"), 2);
}

TEST_F(GridDrags, MovingTheFirstColumnBehindTheThird)
{
    RF_REGION_LIST* list = List(g());
    list->hot = 0;
    list->anchor = 3;
    list->moving = 1;
    host_.Clear();
    rfGridDragEnd(g());
    EXPECT_STREQ(list->entries[0].column->name, "b");
    EXPECT_STREQ(list->entries[2].column->name, "a");
    EXPECT_EQ(host_.Codes(), (std::vector<int>{2357}));
    // a move onto itself changes nothing and tells nobody
    list->hot = 0;
    list->anchor = 1;
    host_.Clear();
    rfGridDragEnd(g());
    EXPECT_STREQ(list->entries[0].column->name, "b");
    EXPECT_TRUE(host_.Codes().empty());
}

// The move of a column selects it; with Shift held the columns from the first selected one to the
// dragged one, with Ctrl the dragged one beside what was selected.
TEST_F(GridDrags, AMoveSelectsTheDraggedColumnAloneOrWithShiftAndCtrl)
{
    struct Case {
        BYTE key;              // 0 none, else VK_SHIFT or VK_CONTROL held
        const char* selected;  // Describe selected afterwards
    };
    const Case cases[] = {
        {0, "1/3/c"},             // rows 1 to 3 of column c
        {VK_SHIFT, "1/3/a/b/c"},  // from a, the first selected, to c
        {VK_CONTROL, "1/3/a/c"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.selected);
        ASSERT_EQ(rfSetSelection(g(), "1/3/a"), 1);
        BYTE keys[256] = {};
        if (k.key)
            keys[k.key] = 0x80;
        SetKeyboardState(keys);
        RF_REGION_LIST* list = List(g());
        list->hot = 2; /* column c */
        list->moving = 1;
        list->last_x = -1;
        rfGridDragFeedback(g(), 150, 0);
        rfGridDragFeedback(g(), 150, 1);
        memset(keys, 0, sizeof keys);
        SetKeyboardState(keys);
        char* selected = rfDescribeSelection(g());
        EXPECT_STREQ(selected, k.selected);
        qwstg_fee(g()->stg, selected);
        list->last_x = -1;
    }
}

TEST_F(GridDrags, TheResizeLineIsGoneAfterTheDrop)
{
    ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
    UpdateWindow(grid_.window());
    // the window's pixels read back from the screen
    auto column = [&](COLORREF* out) {
        qwt::RenderCanvas canvas(1, 200, RGB(1, 2, 3));
        HDC dc = GetDC(grid_.window());
        BitBlt(canvas.dc(), 0, 0, 1, 200, dc, 100, 0, SRCCOPY);
        ReleaseDC(grid_.window(), dc);
        for (int y = 0; y < 200; ++y)
            out[y] = canvas.Pixel(0, y);
    };
    COLORREF before[200], drawn[200], after[200];
    column(before);
    RF_REGION_LIST* list = List(g());
    list->hot = 0;
    list->moving = 0;
    list->last_x = -1;
    rfGridDragFeedback(g(), 100, 0);
    column(drawn);
    rfGridDragFeedback(g(), 100, 1);
    column(after);
    EXPECT_NE(drawn[50], before[50]) << "the line inverts the pixels";
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(after[y], before[y]) << y;
    EXPECT_EQ(list->last_x, 100) << "the drop's x stays for the resize";
}

} // namespace
