// Print preview on the 600-dpi fake printer, whose small page (2 by 2 2/3 inches, 192 by 256
// screen pixels without rulers and margins) holds 12 rows of 20 pixels: entering and leaving
// preview through Modify, the bands on the page, the vertical range over the pages, scrolling and
// paging with the scroll bar, the page indicator of a thumb drag, the page moves of the grid's
// scroll messages, and the page functions on the pages shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/storage_fail.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/dib_canvas.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"

namespace {

// These are message numbers sent straight to the grid window, so the page moves in the tests pass
// through its window procedure.
constexpr UINT kGoToRow = 1315, kNextPage = 1318, kPriorPage = 1319, kFirstPage = 1324, kLastPage = 1326;

// Builds the grid's source text with data values 1 to rows, so the zero-based row r holds the
// value r + 1. The bands text goes in verbatim ahead of the detail line and has to bring its own
// line ends. With the default height of 20, the 18-pixel column leaves two pixels free in each
// row.
std::string Syntax(int rows, int column_width = 60, int row_height = 20, const char* bands = "")
{
    std::string text = "release 9;\nrowframe(units=1)\n" + std::string(bands) +
                       "detail(height=" + std::to_string(row_height) + ")\ntable(column=(type=long name=a))\n" +
                       "column(band=detail id=1 name=a x=0 y=0 width=" + std::to_string(column_width) +
                       " height=18)\ndata(";
    for (int i = 1; i <= rows; ++i)
        text += std::to_string(i) + " ";
    return text + ")\n";
}

class Preview : public ::testing::Test {
protected:
    // The defaults are chosen to work together: 60 rows at 12 to a page make exactly five pages,
    // and a window 200 pixels high cannot show a whole page of 256, which leaves 56 pixels to
    // scroll within a page.
    explicit Preview(const std::string& syntax = Syntax(60), int width = 300, int height = 200)
        : syntax_(syntax), grid_(host_, syntax_.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, width, height)
    {
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    HWND w() const { return grid_.window(); }
    // A null result from rfModify means the statement was accepted. Otherwise the result is an
    // error text, which is streamed only when the expectation fails and is handed back to the
    // grid's storage afterwards.
    void Modify(const char* statement)
    {
        char* error = rfModify(w(), statement);
        EXPECT_EQ(error, nullptr) << statement << ": " << error;
        rfStgFree(w(), error);
    }
    // Copies the answer before the grid's text is freed, so callers own what they get. A null
    // answer turns into the text "(null)", which makes a comparison fail readably instead of
    // building a string from a null pointer.
    std::string Describe(const char* request)
    {
        char* text = rfDescribe(w(), request);
        std::string answer = text ? text : "(null)";
        rfStgFree(w(), text);
        return answer;
    }
    // The thumb position travels in the high word of wParam as in a real WM_VSCROLL, so it is
    // limited to 16 bits. The bar's range of 10000 fits in that.
    void Scroll(int code, int thumb = 0) { SendMessageA(w(), WM_VSCROLL, MAKEWPARAM(code, thumb), 0); }
    // The row is zero-based: page p of a grid with 12 rows to a page starts at p * 12.
    int32_t FirstRow() const { return g()->definition->first_visible_row; }
    // Members are built in this order and destroyed in reverse, so the fake printer is in place
    // before the grid exists and outlives it. The syntax text also has to stand before grid_,
    // which is constructed from its characters.
    qwt::PrintFake printer_;
    qwt::GridHost host_;
    std::string syntax_;
    qwt::GridWindow grid_;
};

TEST_F(Preview, ModifyEntersThePagesAndLeavesThemForTheScreen)
{
    EXPECT_EQ(Describe("rowframe.print.preview"), "no");
    // Moves off row 0 first; otherwise the later check that preview starts at the first page would
    // pass without anything having been reset.
    Scroll(SB_LINEDOWN);
    ASSERT_EQ(FirstRow(), 1);
    Modify("rowframe.print.preview=yes");
    EXPECT_NE(g()->view_flags & RF_VIEW_PRINT_PREVIEW, 0u);
    EXPECT_EQ(Describe("rowframe.print.preview"), "yes");
    EXPECT_EQ(g()->page_width, 192);
    EXPECT_EQ(g()->page_height, 256);
    EXPECT_EQ(g()->device_dpi_y, 600);
    // A row of 20 pixels at 96 dpi is 20 * 600 / 96 = 125 device pixels. Twelve rows take 1500 of
    // the 1600 on a page and a thirteenth would need 1625, so 60 rows fill five pages and the last
    // index is 4.
    EXPECT_EQ(g()->page_table_last, 4) << "60 rows of 125 device pixels, 12 to a page of 1600";
    EXPECT_EQ(g()->last_page_index, 4);
    EXPECT_EQ(FirstRow(), 0) << "the first page is shown";
    EXPECT_EQ(g()->definition->last_visible_row, 11);

    Modify("rowframe.print.preview=no");
    EXPECT_EQ(g()->view_flags & RF_VIEW_PRINT_PREVIEW, 0u);
    EXPECT_EQ(g()->device_dpi_y, 96);
    EXPECT_EQ(g()->page_origin_x, 0);
    EXPECT_EQ(FirstRow(), 0);
    EXPECT_EQ(g()->definition->last_visible_row, 9) << "ten rows of 20 fill the 200-pixel window";
    // Row 10 is the first one below the window, and its y of 10 * 20 = 200 holds only if the lines
    // were measured again at 96 dpi. Positions left over from the printer layout would fail here.
    RF_LINE_RECORD* line = rfLayoutLine(g(), 10);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->y, 200) << "laid out for the screen again";
}

TEST(PreviewSyntax, AGridCompiledInPreviewIsMeasuredForThePrinter)
{
    qwt::PrintFake printer;
    qwt::GridHost host;
    const std::string syntax = "release 9;\nrowframe(units=1 print.preview=yes)\ndetail(height=20)\n"
                               "table(column=(type=long name=a))\ndata(1 2 3)\n";
    // Preview is switched on by the syntax itself and no Modify follows, so the page measures have
    // to be ready once the window has been created.
    qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
    EXPECT_NE(grid.instance()->view_flags & RF_VIEW_PRINT_PREVIEW, 0u);
    EXPECT_EQ(grid.instance()->page_width, 192);
    EXPECT_EQ(grid.instance()->preview_page_height, 256);
}

class PreviewBands : public Preview {
protected:
    // On the page of 256 the header takes 0 to 20 and the footer the last 10 pixels, from 246,
    // which leaves 20 to 246 for the detail band.
    PreviewBands() : Preview(Syntax(3, 60, 20, "header(height=20)\nfooter(height=10)\n")) {}
    // Returns the region's bounding box, which is all that is needed to compare a rectangular
    // clip.
    static RECT Box(HRGN region)
    {
        RECT r{};
        GetRgnBox(region, &r);
        return r;
    }
};

TEST_F(PreviewBands, EachBandHasItsPlaceAndClipOnThePage)
{
    Modify("rowframe.print.preview=yes");
    ASSERT_EQ(g()->page_height, 256);
    const LONG right = g()->client_width;  // the window less its vertical bar
    // The rectangle and the clip differ on purpose: the rectangle reaches the right edge of the
    // window's client area, while the clip stops at the page width of 192 and starts one pixel
    // above the band. For the detail band that is a top of 20 against 19.
    struct Case {
        RF_BAND* band;
        int kind;
        RECT rect, clip;
    } cases[] = {
        {g()->header_bands, RF_PREVIEW_HEADER, {1, 0, right, 20}, {1, -1, 192, 20}},
        {g()->footer_band, RF_PREVIEW_FOOTER, {0, 246, right, 256}, {0, 245, 192, 256}},
        {g()->detail_band, RF_PREVIEW_DETAIL, {0, 20, right, 246}, {0, 19, 192, 246}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.band, nullptr) << c.kind;
        rfPreviewBandRegion(g(), c.kind, c.band);
        EXPECT_TRUE(EqualRect(&c.band->rect, &c.rect))
            << c.kind << ": " << c.band->rect.top << ".." << c.band->rect.bottom;
        const RECT clip = Box(c.band->clip_region);
        EXPECT_TRUE(EqualRect(&clip, &c.clip))
            << c.kind << ": " << clip.left << "," << clip.top << " " << clip.right << "," << clip.bottom;
    }
    // Scroll positions shift the clip, since it is in window coordinates. With 10 down and 4
    // across, the detail clip 0, 19, 192, 246 becomes -4, 9, 188, 236.
    g()->preview_scroll_y = 10;
    g()->hscroll_x = 4;
    rfPreviewBandRegion(g(), RF_PREVIEW_DETAIL, g()->detail_band);
    const RECT clip = Box(g()->detail_band->clip_region);
    const RECT expected{-4, 9, 188, 236};
    EXPECT_TRUE(EqualRect(&clip, &expected))
        << clip.left << "," << clip.top << " " << clip.right << "," << clip.bottom;
    g()->preview_scroll_y = 0;
    g()->hscroll_x = 0;
}

// Two newspaper columns on a preview page: the second shows the next page record, rows 13 to 24,
// one column width to the right; nothing stands between them, and the positions come back after.
TEST_F(Preview, NewspaperColumnsShowTheNextPageRecordBesideTheFirst)
{
    // A black marker that is visible in row 13 alone, so its place in the picture tells which
    // column that row was drawn in. It starts at x 65, clear of column a, which ends at 60.
    Modify("create rectangle(band=detail x='65' y='2' height='10' width='10' brush.hatch='6' brush.color='0' "
           "pen.style='5' visible=\"0\tif(getrow() = 13, 1, 0)\" name=on13)");
    // Two columns of 90 take 180 of the 192 pixels of page width.
    Modify("rowframe.print.columns=2 rowframe.print.columns.width=90 rowframe.print.preview=yes");
    ASSERT_EQ(g()->pages_across, 2);
    // Drawing the second column has to move the grid on to the next page record for a while. These
    // values are kept to prove that the paint put everything back.
    const int32_t vscroll = g()->vscroll_y, first = FirstRow();
    RECT client{};
    GetClientRect(w(), &client);
    qw_test::Canvas canvas(client.right, client.bottom);
    rfPaintDC(w(), canvas.dc(), &client);
    // True if any pixel in the rectangle is pure black; the right and bottom edges are excluded,
    // as is usual for a RECT.
    auto ink = [&](RECT r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (canvas.at(x, y) == RGB(0, 0, 0))
                    return true;
        return false;
    };
    // The marker's x of 65 plus one column width of 90 gives 155, and its y of 2 puts it in the
    // first row of the second column.
    EXPECT_TRUE(ink(RECT{155, 2, 165, 12})) << "row 13 heads the second column";
    EXPECT_TRUE(ink(RECT{90, 0, 150, 240})) << "the second column's rows";
    // This strip covers x 65 to 75, where the marker would show if row 13 were drawn in the first
    // column as well.
    EXPECT_FALSE(ink(RECT{61, 0, 90, 240})) << "row 13 is not in the first column, nothing between them";
    EXPECT_EQ(g()->vscroll_y, vscroll);
    EXPECT_EQ(FirstRow(), first);
    EXPECT_EQ(g()->snake_column, 0);
    EXPECT_EQ(g()->page_origin_x, 0);
}

TEST_F(Preview, TheBarRunsOverAllPages)
{
    Modify("rowframe.print.preview=yes");
    EXPECT_EQ(g()->vline_step, 40) << "a fifth of the window";
    // The range is the height of all the pages less one window: 1280 - 200 = 1080. At that
    // position the bottom of the last page meets the bottom of the window.
    EXPECT_EQ(g()->vscroll_max, 5 * 256 - 200);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(w(), SB_VERT, &si));
    EXPECT_EQ(si.nMax, 10000);
    // The bar has a fixed range of 10000, so the thumb is scaled: 256 * 10000 / 1336 = 1916 in
    // whole numbers.
    EXPECT_EQ(si.nPage, 256u * 10000 / (256 + 1080));
}

TEST_F(Preview, LinesAndPagesScrollWithinAPageThenStepToTheNext)
{
    Modify("rowframe.print.preview=yes");
    // The steps build on each other, each starting where the one before ended. A line is 40 pixels
    // and the limit within a page is 256 - 200 = 56, so the second step stops at 56 and the last
    // line up goes from 56 to 16.
    struct Step {
        int code;
        int32_t scroll_y;
        int32_t page;
    } steps[] = {
        {SB_LINEDOWN, 40, 0}, {SB_PAGEDOWN, 56, 0},  // the part of the page below the window is the limit
        {SB_PAGEDOWN, 0, 1},                         // already there: the next page from its top
        {SB_LINEUP, 56, 0},                          // above the top: the page before, at its bottom
        {SB_LINEUP, 16, 0},   {SB_BOTTOM, 0, 4},    {SB_TOP, 0, 0},
    };
    for (const Step& s : steps) {
        Scroll(s.code);
        EXPECT_EQ(g()->preview_scroll_y, s.scroll_y) << s.code;
        EXPECT_EQ(g()->preview_page, s.page) << s.code;
        // Scrolling within a page leaves the first row alone; it changes with the page and not
        // with the pixel offset.
        EXPECT_EQ(FirstRow(), s.page * 12) << s.code;
    }
}

TEST_F(Preview, ATrackedThumbShowsThePageItPasses)
{
    Modify("rowframe.print.preview=yes");
    // room 10000 - 1916 for a maximum of 1080: thumb 2245 asks for position 300, 44 into page 2
    Scroll(SB_THUMBTRACK, 2245);
    HWND indicator = g()->page_indicator;
    ASSERT_NE(indicator, nullptr);
    char text[32] = "";
    GetWindowTextA(indicator, text, sizeof text);
    EXPECT_STREQ(text, "Page: 2");
    RECT r{};
    GetWindowRect(indicator, &r);
    // MapWindowPoints takes the rectangle as two points, its corners, and turns screen coordinates
    // into those of the grid window.
    MapWindowPoints(nullptr, w(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, g()->client_width - 100);
    EXPECT_EQ(r.top, g()->client_height / 2);
    EXPECT_EQ(r.right - r.left, 80);
    EXPECT_EQ(r.bottom - r.top, 25);
    const LONG style = WS_CHILD | WS_VISIBLE | ES_READONLY;  // the edit control keeps its border apart
    EXPECT_EQ(GetWindowLongA(indicator, GWL_STYLE) & style, style);
    // The page follows the thumb while it is still being dragged: position 300 less one page of
    // 256 leaves 44. The indicator counts from 1, so the page with index 1 reads "Page: 2".
    EXPECT_EQ(g()->preview_scroll_y, 44);

    // Releasing the thumb at the same place keeps the page but ends the drag, which destroys the
    // indicator window and clears both its handle and the drag flag.
    Scroll(SB_THUMBPOSITION, 2245);
    EXPECT_EQ(g()->page_indicator, nullptr);
    EXPECT_FALSE(IsWindow(indicator));
    EXPECT_EQ(g()->preview_page, 1);
    EXPECT_EQ(FirstRow(), 12);
    EXPECT_EQ(g()->view_flags2 & RF_VIEW2_VTHUMB_DRAG, 0u);
}

TEST_F(Preview, GoToRowShowsItsPageAndTheEndsHold)
{
    Modify("rowframe.print.preview=yes");
    // The moves run in sequence. Row 30 is on page 30 / 12 = 2, row 500 lies beyond the 60 rows
    // and ends on the last page, and a step past either end stays where it is.
    struct Move {
        UINT message;
        WPARAM row;
        int32_t page;
    } moves[] = {
        {kGoToRow, 30, 2},  {kGoToRow, 0, 0},   {kGoToRow, 500, 4}, {kNextPage, 0, 4},
        {kFirstPage, 0, 0}, {kPriorPage, 0, 0}, {kLastPage, 0, 4},  {kPriorPage, 0, 3},
    };
    for (const Move& m : moves) {
        SendMessageA(w(), m.message, 0, m.row);  // the row of 1315 travels in lParam
        EXPECT_EQ(g()->preview_page, m.page) << m.message << " " << m.row;
        EXPECT_EQ(FirstRow(), m.page * 12) << m.message << " " << m.row;
    }
}

class WidePreview : public Preview {
protected:
    // A column 500 pixels wide needs three page widths of 192, which hold 576; two would hold only
    // 384.
    WidePreview() : Preview(Syntax(60, 500)) {}
};

TEST_F(WidePreview, NextPageCrossesTheWidthsBeforeGoingDown)
{
    Modify("rowframe.print.preview=yes");
    int16_t across = 0;
    int32_t width = 0;
    rfHorzPageMetrics(g(), nullptr, &width, &across);
    ASSERT_EQ(across, 3) << "500 pixels over pages of 192";
    ASSERT_EQ(width, 192);
    // Next page first uses up the widths, x 0 to 192 to 384, and only then goes down to the next
    // page record and back to x 0.
    const int32_t expected_x[] = {192, 384, 0};
    const int32_t expected_page[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        SendMessageA(w(), kNextPage, 0, 0);
        EXPECT_EQ(g()->preview_scroll_x, expected_x[i]) << i;
        EXPECT_EQ(g()->preview_page, expected_page[i]) << i;
    }
    SendMessageA(w(), kPriorPage, 0, 0);
    EXPECT_EQ(g()->preview_page, 0);
    EXPECT_EQ(g()->preview_scroll_x, 384) << "the page before is entered at its right end";
}

// 500 pixels over pages of 192: three pages across, the one shown by the preview's position.
TEST_F(WidePreview, PageAcrossIsTheWidthShown)
{
    // One request with two expressions answers both, separated by a line break: first the page
    // across, then the number of pages across.
    const char* kAcross = "evaluate('pageacross()', 1) evaluate('pagecountacross()', 1)";
    EXPECT_EQ(Describe(kAcross), "1\n1") << "on the screen";
    Modify("rowframe.print.preview=yes");
    EXPECT_EQ(Describe(kAcross), "1\n3");
    // The third step leaves the first page record, so the page across starts again at 1 while the
    // count stays at 3.
    for (const char* expected : {"2\n3", "3\n3", "1\n3"}) {
        SendMessageA(w(), kNextPage, 0, 0);
        EXPECT_EQ(Describe(kAcross), expected) << g()->preview_scroll_x;
    }
    // Going back lands on the third width, where the answer in preview is 3 of 3. The 1 of 1
    // expected next can therefore come only from the export flag.
    SendMessageA(w(), kPriorPage, 0, 0);
    ASSERT_EQ(g()->preview_scroll_x, 384);
    g()->export_flags |= RF_EXPORTF_TEXT;
    EXPECT_EQ(Describe(kAcross), "1\n1") << "during a text export";
    g()->export_flags &= ~RF_EXPORTF_TEXT;
    // Newspaper columns, and margins that leave no width: one page across.
    Modify("rowframe.print.columns=2");
    EXPECT_EQ(Describe(kAcross), "1\n1") << "newspaper columns";
    Modify("rowframe.print.columns=1");
    // The position across was kept while the newspaper columns were on, so the third width is
    // shown again.
    EXPECT_EQ(Describe(kAcross), "3\n3");
    // A right margin as wide as the page leaves a width of zero, which must not be used as a
    // divisor.
    g()->page_margin_right = static_cast<int16_t>(g()->page_width);
    EXPECT_EQ(Describe(kAcross), "1\n1") << "margins that leave no page width";
}

class TallRowPreview : public Preview {
protected:
    // A row 300 pixels high is 300 * 600 / 96 = 1875 device pixels, more than the 1600 of one
    // page. Each of the three rows therefore gets its own page record, which spans two sheets.
    TallRowPreview() : Preview(Syntax(3, 60, 300)) {}
};

TEST_F(TallRowPreview, NextPageStepsThroughTheSheetsOfATallRow)
{
    Modify("rowframe.print.preview=yes");
    RF_PAGE* pages = static_cast<RF_PAGE*>(g()->page_table);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages[0].page_span, 2) << "1875 device pixels of row on pages of 1600";
    SendMessageA(w(), kNextPage, 0, 0);
    EXPECT_EQ(g()->preview_page, 0);
    EXPECT_EQ(g()->preview_sub_page, 1);
    EXPECT_EQ(g()->page_offset_y, 256) << "the second sheet starts a page height further down";
    // The tall row has no third sheet, so this step moves to the next page record and starts on
    // its first sheet with no offset.
    SendMessageA(w(), kNextPage, 0, 0);
    EXPECT_EQ(g()->preview_page, 1);
    EXPECT_EQ(g()->preview_sub_page, 0);
    EXPECT_EQ(g()->page_offset_y, 0);
    SendMessageA(w(), kPriorPage, 0, 0);
    EXPECT_EQ(g()->preview_page, 0);
    EXPECT_EQ(g()->preview_sub_page, 1) << "back onto the tall row's last sheet";
}

// Three rows of two sheets each: the pages of the preview are the sheets.
TEST_F(TallRowPreview, PageAndPageCountCountTheSheetsShown)
{
    Modify("rowframe.print.preview=yes");
    const char* kPages = "evaluate('page()', 1) evaluate('pagecount()', 1) evaluate('pageabs()', 1)";
    EXPECT_EQ(Describe(kPages), "1\n6\n1");
    SendMessageA(w(), kNextPage, 0, 0);
    EXPECT_EQ(Describe(kPages), "2\n6\n2") << "the tall row's second sheet";
    SendMessageA(w(), kNextPage, 0, 0);
    EXPECT_EQ(Describe(kPages), "3\n6\n3") << "the second row";
    // Three more steps from sheet 3 lead to sheet 6, the last: three rows of two sheets each.
    for (int i = 0; i < 3; ++i)
        SendMessageA(w(), kNextPage, 0, 0);
    EXPECT_EQ(Describe(kPages), "6\n6\n6") << "the last row's second sheet";
}

class OnePagePreview : public Preview {
protected:
    // The window of 400 pixels is higher than the page of 256, and three rows need just one page,
    // so there is nothing to scroll to.
    OnePagePreview() : Preview(Syntax(3), 300, 400) {}
};

TEST_F(OnePagePreview, APageThatFitsHasNoBar)
{
    Modify("rowframe.print.preview=yes");
    EXPECT_EQ(g()->view_flags2 & RF_VIEW2_VBAR_SHOWN, 0u);
    int low = -1, high = -1;
    GetScrollRange(w(), SB_VERT, &low, &high);
    // Windows hides a standard scroll bar whose minimum and maximum are equal.
    EXPECT_EQ(high, low);
    EXPECT_EQ(g()->vscroll_y, 0);
}

/* 2,400 rows, twelve to a page: 200 pages. When the grid's storage cannot grow the page table for
 * the 51st page (the fail switch of its context), the layout keeps the 50 pages it made and says
 * it failed; the next layout, with room, makes all 200. */
class LongPreview : public Preview {
protected:
    LongPreview() : Preview(Syntax(2400)) {}
};

TEST_F(LongPreview, APageTableThatCannotGrowKeepsThePagesItHas)
{
    // The switch is armed for the layout that entering preview causes and is turned off straight
    // after, so the later layout can get its storage. Modify itself still reports no error; the
    // failure shows in the layout flag.
    qwstg_fail_switch(g()->stg, 0, 51);
    Modify("rowframe.print.preview=yes");
    qwstg_fail_switch(g()->stg, 0, 0);
    EXPECT_NE(g()->view_flags3 & RF_VIEW3_LAYOUT_FAILED, 0u);
    EXPECT_EQ(g()->page_table_last, 49) << "pages 1 to 50";
    SendMessageA(w(), kLastPage, 0, 0);
    // The 50th page has index 49 and ends with the zero-based row 49 * 12 + 11 = 599, although the
    // grid holds 2400 rows.
    EXPECT_LE(FirstRow(), 49 * 12 + 11) << "the last page shown is one the table holds";

    // A new layout starts over: it clears the failure flag and builds all 2400 / 12 = 200 pages,
    // the last with index 199.
    rfLayoutPages(g(), nullptr);
    EXPECT_EQ(g()->view_flags3 & RF_VIEW3_LAYOUT_FAILED, 0u);
    EXPECT_EQ(g()->page_table_last, 199);
}

}  // namespace
