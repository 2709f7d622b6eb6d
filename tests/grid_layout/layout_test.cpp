// Row and page layout and the band areas: rows on the screen with and without groups, newpage and
// resetpagecount, rows across, a row taller than a printed page, the print-preview scale in single
// precision, metafile output, the deferred layout, row window positions; the band rectangles, clip
// regions, row placements and the visible row range.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/grid_host.h"

namespace {

// A pixel-unit grid of rows of one long column b, with a group on b when asked.
std::string Syntax(int rows, int detail_height, const char* group = nullptr, const int* values = nullptr)
{
    // A builder for the layout tests: with units=1 a height of 20 is 20 pixels, so the expected
    // positions can be summed by hand.
    std::string s = "release 9;\nrowframe(units=1)\ndetail(height=" + std::to_string(detail_height) +
                    ")\ntable(column=(type=long name=b))\n";
    if (group)
        s += group;
    s += "column(band=detail id=1 name=b x=\"0\" y=\"0\" width=\"50\" height=\"10\")\n";
    // With no rows the data clause is left out altogether, which gives the empty grid used further
    // down.
    if (rows > 0) {
        s += "data(";
        // Without a values array each row gets 1, so a group on b then has a single break, at row
        // 0.
        for (int i = 0; i < rows; ++i)
            s += std::to_string(values ? values[i] : 1) + " ";
        s += ")\n";
    }
    return s;
}

// The overload takes the built string and hides the fixture's own Grid, hence the qualified call.
// Line gives the stored layout record itself, counted from row 0, so a test can also write into
// it.
class Layout : public gl::GridFixture {
protected:
    RF_INSTANCE* Grid(const std::string& syntax) { return GridFixture::Grid(syntax.c_str()); }
    RF_LINE_RECORD* Line(int32_t row) { return rfLayoutLine(grid_, row); }
};

// Five rows fill the area of 100, yet without groups the rows run on without a gap at its end: row
// i lies at 20 * i, and the return value is the full height, 100 * 20.
TEST_F(Layout, ScreenRowsWithoutGroups)
{
    ASSERT_NE(Grid(Syntax(100, 20)), nullptr);
    grid_->detail_area_height = 100;
    EXPECT_EQ(rfLayoutPages(grid_, nullptr), 2000);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Line(i)->y, 20 * i) << i;
        ASSERT_EQ(Line(i)->height, 20) << i;
    }
    EXPECT_EQ(grid_->page_table, nullptr) << "the screen keeps no page table";
    EXPECT_EQ(grid_->report_height, 2000);
    EXPECT_EQ(grid_->laid_out_for_printer, 0);
}

TEST_F(Layout, GroupHeadersRepeatAtEveryWindowPage)
{
    ASSERT_NE(Grid(Syntax(6, 20, "group(level=1 header.height=15 trailer.height=0 by=(\"b\"))\n")), nullptr);
    grid_->detail_area_height = 100;
    rfLayoutPages(grid_, nullptr);
    // The header takes 15, so rows 0 to 3 end at 95. Row 4 would end at 115, past the window page
    // of 100; it moves to the page starting at 100 and the header comes again above it: 100 + 15 =
    // 115.
    const int32_t expected[] = {15, 35, 55, 75, 115, 135};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Line(i)->y, expected[i]) << i;
    auto* b = static_cast<RF_GROUP_BREAK*>(Line(0)->group_break);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->headers_y, 0);
}

TEST_F(Layout, NewPageAndResetPageCount)
{
    // Five equal values and then two others: the group changes at row 5, in the middle of the
    // second window page, so the page break there comes from newpage and not from lack of room.
    const int values[] = {1, 1, 1, 1, 1, 2, 2};
    ASSERT_NE(Grid(Syntax(7, 20, "group(level=1 header.height=15 trailer.height=0 by=(\"b\") newpage=yes "
                                 "resetpagecount=yes)\n",
                          values)),
              nullptr);
    grid_->detail_area_height = 100;
    rfLayoutPages(grid_, nullptr);
    // rows 0-3 fill the first window page, row 4 starts the second, the new value starts the third
    const int32_t y[] = {15, 35, 55, 75, 115, 215, 235};
    // The page in the group starts again at 1 with the new value, while the absolute page runs on:
    // row 5 is page 1 of its group and page 3 of the report.
    const int32_t in_group[] = {1, 1, 1, 1, 2, 1, 1};
    const int32_t page[] = {1, 1, 1, 1, 2, 3, 3};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Line(i)->y, y[i]) << i;
        EXPECT_EQ(Line(i)->page, in_group[i]) << i;
        EXPECT_EQ(Line(i)->absolute_page, page[i]) << i;
    }
}

// Seven rows at three to a line make three lines, the last holding row 6 alone, so the height is 3
// * 20 = 60. The position moves on only after rows 2 and 5.
TEST_F(Layout, RowsAcrossAdvanceAfterEachLine)
{
    ASSERT_NE(Grid(Syntax(7, 20)), nullptr);
    grid_->rows_per_detail = 3;
    EXPECT_EQ(rfLayoutPages(grid_, nullptr), 60);
    const int32_t y[] = {0, 0, 0, 20, 20, 20, 40};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Line(i)->y, y[i]) << i;
}

TEST_F(Layout, ARowTallerThanAPrintedPage)
{
    ASSERT_NE(Grid(Syntax(1, 50)), nullptr);
    // Device scaling is switched on by hand, so the layout runs in printer pixels without a
    // printer.
    grid_->view_flags |= RF_VIEW_DEVICE_SCALING;
    grid_->device_dpi_x = grid_->device_dpi_y = 600;
    grid_->detail_area_height = 100; // the printed page's detail height
    rfLayoutPages(grid_, nullptr);
    ASSERT_NE(grid_->page_table, nullptr);
    // The tall row has a single page record, index 0, which spans four printed pages. The last
    // printed page is therefore 3 while the last record is 0; the two must not be mixed up.
    EXPECT_EQ(grid_->page_table_last, 0);
    auto* pages = static_cast<RF_PAGE*>(grid_->page_table);
    // 50 pixels at 600/96 are 312 printer pixels: four pages of 100
    EXPECT_EQ(pages[0].page_span, 4);
    EXPECT_EQ(grid_->last_page_index, 3);
    EXPECT_EQ(grid_->laid_out_for_printer, 1);
}

TEST_F(Layout, PreviewStoresPrinterPositionsInSinglePrecision)
{
    ASSERT_NE(Grid(Syntax(12, 16)), nullptr); // 16 pixels are 100 printer pixels at 600/96
    grid_->view_flags |= RF_VIEW_PRINT_PREVIEW;
    grid_->screen_dpi_y = 96;
    grid_->device_dpi_y = 600;
    // Twelve rows of 100 printer pixels need 1200, so a page of 30000 holds them all and no page
    // break shifts row 10.
    grid_->page_detail_height = 30000;
    // The area holds an arbitrary value during the preview layout so that the check below shows it
    // is put back.
    grid_->detail_area_height = 77;
    grid_->print_zoom_percent = 50;
    rfLayoutPages(grid_, nullptr);
    // Row 10 lies at 1000 printer pixels and the scale is 96 / 600 * 50 / 100 = 0.08. As a float
    // that is slightly below 0.08, so the product is just under 80 and is cut to 79; in the same
    // way the height of 100 becomes 7, not 8. Computing in double or rounding would move the
    // stored rows.
    EXPECT_EQ(Line(10)->y, 79) << "S is the single-precision 0.08";
    EXPECT_EQ(Line(10)->height, 7);
    EXPECT_EQ(grid_->detail_area_height, 77) << "restored";
    EXPECT_TRUE(grid_->view_flags & RF_VIEW_PRINT_PREVIEW);
    EXPECT_FALSE(grid_->view_flags & RF_VIEW_DEVICE_SCALING);
    // A print zoom of 0 counts as 100 percent, which doubles the scale: just under 160 is cut to
    // 159.
    grid_->print_zoom_percent = 0;
    rfLayoutPages(grid_, nullptr);
    EXPECT_EQ(Line(10)->y, 159) << "S is the single-precision 0.16";
    EXPECT_NE(grid_->page_table, nullptr);
}

// The area of 100 would break the thirty rows into many pages on the screen, with the header
// repeated. Here the header comes once, so row 29 lies at 15 + 29 * 20 = 595.
TEST_F(Layout, MetafileOutputIsOneEndlessPage)
{
    ASSERT_NE(Grid(Syntax(30, 20, "group(level=1 header.height=15 trailer.height=0 by=(\"b\"))\n")), nullptr);
    grid_->view_flags2 |= RF_VIEW2_METAFILE;
    grid_->detail_area_height = 100;
    rfLayoutPages(grid_, nullptr);
    ASSERT_NE(grid_->page_table, nullptr);
    EXPECT_EQ(grid_->page_table_last, 0) << "no page break";
    auto* pages = static_cast<RF_PAGE*>(grid_->page_table);
    EXPECT_EQ(pages[0].first_row, 0);
    EXPECT_EQ(pages[0].last_row, 29);
    EXPECT_EQ(Line(29)->y, 15 + 29 * 20);
}

TEST_F(Layout, ADeferredLayoutIsOnlyOwed)
{
    ASSERT_NE(Grid(Syntax(3, 20)), nullptr);
    // A position that no layout gives, so that an untouched record can be told from one placed
    // again.
    Line(2)->y = -5;
    grid_->view_flags |= RF_VIEW_LAYOUT_DEFERRED;
    EXPECT_EQ(rfLayoutPages(grid_, nullptr), 0);
    EXPECT_TRUE(grid_->view_flags & RF_VIEW_LAYOUT_OWED);
    EXPECT_EQ(Line(2)->y, -5) << "nothing placed";
    // Clearing the deferral does not lay anything out by itself; the next rfLayoutPages does the
    // work and takes back the owed mark.
    grid_->view_flags &= ~RF_VIEW_LAYOUT_DEFERRED;
    rfLayoutPages(grid_, nullptr);
    EXPECT_FALSE(grid_->view_flags & RF_VIEW_LAYOUT_OWED);
    EXPECT_EQ(Line(2)->y, 40);
}

TEST_F(Layout, RowWindowPositionsOfTheVisibleRange)
{
    ASSERT_NE(Grid(Syntax(10, 20)), nullptr);
    // This sets the detail area height, so it has to come before the layout, and the row positions
    // need the finished layout in turn. A height of 60 shows rows 0 to 2.
    rfSetScrollSteps(grid_, 200, 60);
    rfLayoutPages(grid_, nullptr);
    rfUpdateRowPositions(grid_);
    ASSERT_EQ(grid_->definition->first_visible_row, 0);
    const int32_t last = grid_->definition->last_visible_row;
    ASSERT_EQ(last, 2);
    RECT r;
    // The row just below the visible range still gets a rectangle, 60 to 80, as wide as the client
    // area; the one after it is refused with 0.
    int32_t row = last + 1;
    EXPECT_EQ(rfRowWindowPosition(grid_, &r, &row), 1);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.bottom, 80);
    EXPECT_EQ(r.right, 200);
    row = last + 2;
    EXPECT_EQ(rfRowWindowPosition(grid_, &r, &row), 0);
    row = 10;
    EXPECT_EQ(rfRowWindowPosition(grid_, &r, &row), 0) << "past the last row";
}

TEST_F(Layout, BandAreasFollowTheClientSize)
{
    std::string s = "release 9;\nrowframe(units=1)\nheader(height=60)\nfooter(height=50)\ndetail(height=20)\n"
                    "table(column=(type=long name=b))\ndata(1 2)\n";
    ASSERT_NE(Grid(s), nullptr);
    // Header and footer need 60 + 50 = 110 of the 100 available. The footer gives way: the detail
    // area gets 100 - 60 = 40, and the footer's top is held at 60 instead of 100 - 50 = 50.
    rfSetScrollSteps(grid_, 79, 100);
    EXPECT_EQ(grid_->hline_step, 10);
    EXPECT_EQ(grid_->detail_area_height, 40) << "only the header fits";
    EXPECT_EQ(grid_->footer_band->rect.top, 60) << "not above the headers";
    rfSetScrollSteps(grid_, 800, 245);
    EXPECT_EQ(grid_->hline_step, 100);
    EXPECT_EQ(grid_->header_bands->rect.bottom, 60);
    // With room for both, the footer sits at the bottom, 245 - 50 = 195, which leaves 195 - 60 =
    // 135 for the rows.
    EXPECT_EQ(grid_->footer_band->rect.top, 195);
    EXPECT_EQ(grid_->detail_area_height, 120) << "135 cut to whole rows of 20";
    EXPECT_EQ(grid_->detail_band->rect.top, 60);
    grid_->detail_band->height_autosize = 1;
    rfSetScrollSteps(grid_, 800, 245);
    EXPECT_EQ(grid_->detail_area_height, 135) << "autosized rows are not cut";

    // The regions do not follow a change of split_x on their own; they are rebuilt here. The left
    // one ends at the split, the right one begins past the split bar.
    grid_->split_x = 300;
    rfRebuildBandRegions(grid_);
    ASSERT_NE(grid_->detail_band->clip_region_right, nullptr);
    RECT box;
    GetRgnBox(grid_->detail_band->clip_region_right, &box);
    EXPECT_EQ(box.left, 300 + 5 * GetSystemMetrics(SM_CXFRAME) / 4 - 1);
    EXPECT_EQ(box.top, 59);
    GetRgnBox(grid_->detail_band->clip_region, &box);
    EXPECT_EQ(box.right, 300);
    rfFreeBandGdi(grid_);
    EXPECT_EQ(grid_->detail_band->clip_region, nullptr);
    EXPECT_EQ(grid_->detail_band->clip_region_right, nullptr);
}

TEST_F(Layout, RowPlacementsAndTheVisibleRange)
{
    ASSERT_NE(Grid(Syntax(6, 20, "group(level=1 header.height=15 trailer.height=0 by=(\"b\"))\n")), nullptr);
    grid_->detail_area_height = 100;
    rfLayoutPages(grid_, nullptr);
    RF_ROW_PLACEMENT p;
    EXPECT_EQ(rfRowPlacement(grid_, 0, &p), 0) << "the group's headers start at 0";
    EXPECT_EQ(p.group_start, 1);
    EXPECT_EQ(p.line_y, 15);
    EXPECT_EQ(p.above_line, 1);
    // The return value is where the row's block begins, including headers repeated above it: 115
    // less the header of 15. For row 2, with nothing above it, it is the row's own 55.
    EXPECT_EQ(rfRowPlacement(grid_, 4, &p), 115 - 15) << "a new page without a group start";
    EXPECT_EQ(p.new_page, 1);
    EXPECT_EQ(rfRowPlacement(grid_, 2, &p), 55);
    // There are six rows, so row 6 is refused with -1.
    EXPECT_EQ(rfRowPlacement(grid_, 6, nullptr), -1);
    // Grid overwrites the pointer without freeing the old grid, so each one is freed before the
    // next is compiled; TearDown frees the last.
    rfFree(grid_);

    ASSERT_NE(Grid(Syntax(7, 20)), nullptr);
    grid_->rows_per_detail = 3;
    rfLayoutPages(grid_, nullptr);
    for (int32_t row = 3; row < 6; ++row) {
        rfRowPlacement(grid_, row, &p);
        EXPECT_EQ(p.line_first, 3) << row;
        EXPECT_EQ(p.line_last, 5) << row;
    }
    rfSetScrollSteps(grid_, 200, 40);
    // Far below the report's 60 pixels: the visible range then stays on the last row instead of
    // becoming empty.
    grid_->vscroll_y = 5000;
    rfUpdateRowPositions(grid_);
    EXPECT_EQ(grid_->definition->first_visible_row, 6);
    EXPECT_EQ(grid_->definition->last_visible_row, 6);
    rfFree(grid_);

    ASSERT_NE(Grid(Syntax(0, 20)), nullptr);
    rfUpdateRowPositions(grid_);
    EXPECT_EQ(grid_->definition->first_visible_row, -1);
    EXPECT_EQ(grid_->definition->last_visible_row, -1);
}

TEST_F(Layout, LinesWithHiddenRows)
{
    // three rows to a line; rows 5 and 7 hidden: row 5 ends its line without height, so rows 6
    // and 7 stay on it (heights 20 20 20 | 20 20 0 20 0, y 0 0 0 | 20 20 20 20 20)
    ASSERT_NE(Grid(Syntax(8, 20)), nullptr);
    grid_->style_flags &= ~RF_WSF_WINDOWLESS;
    grid_->rows_per_detail = 3;
    // This call counts rows from 1, so 6 and 8 are rows 5 and 7 here. A height of 0 is what hides
    // them.
    ASSERT_EQ(rfSetDetailHeightWorker(grid_, 6, 6, 0), 0);
    ASSERT_EQ(rfSetDetailHeightWorker(grid_, 8, 8, 0), 0);
    rfLayoutPages(grid_, nullptr);
    for (int32_t row = 0; row < 8; ++row)
        ASSERT_EQ(Line(row)->y, row < 3 ? 0 : 20) << row;
    RF_ROW_PLACEMENT p;
    rfRowPlacement(grid_, 3, &p);
    EXPECT_EQ(p.line_first, 3);
    EXPECT_EQ(p.line_first_shown, 3);
    EXPECT_EQ(p.line_last, 7);
    EXPECT_EQ(p.line_last_shown, 6) << "the last row of the line with a height";
    rfRowPlacement(grid_, 7, &p);
    EXPECT_EQ(p.line_first, 3);
    EXPECT_EQ(p.line_first_shown, 3);
    EXPECT_EQ(p.line_last, 7);
    // Asked from the hidden row 7 there is no last shown row, although row 6 of the same line has
    // a height. The last shown row thus depends on the row asked for, while line_first_shown is 3
    // from either.
    EXPECT_EQ(p.line_last_shown, -1);
    EXPECT_EQ(rfFirstRowAt(grid_, 20), 3);
    EXPECT_EQ(rfFirstRowAt(grid_, 0), 0);
    // a windowless grid ends the line before a last row without height
    grid_->style_flags |= RF_WSF_WINDOWLESS;
    // The layout is not run again after the flag changes, so the different line end comes from
    // rfRowPlacement, which tests the flag itself.
    rfRowPlacement(grid_, 3, &p);
    EXPECT_EQ(p.line_last, 3);
    EXPECT_EQ(p.line_last_shown, 3);
    rfFree(grid_);

    // a detail band without height: every row on the one line at 0, none shown, all visible
    ASSERT_NE(Grid(Syntax(5, 0)), nullptr);
    grid_->style_flags &= ~RF_WSF_WINDOWLESS;
    rfLayoutPages(grid_, nullptr);
    rfRowPlacement(grid_, 2, &p);
    EXPECT_EQ(p.line_first, 0);
    EXPECT_EQ(p.line_first_shown, -1);
    EXPECT_EQ(p.line_last, 4);
    EXPECT_EQ(p.line_last_shown, -1);
    EXPECT_EQ(rfFirstRowAt(grid_, 0), 0);
    rfUpdateRowPositions(grid_);
    EXPECT_EQ(grid_->definition->first_visible_row, 0);
    EXPECT_EQ(grid_->definition->last_visible_row, 4);
}

} // namespace
