// Object geometry and text measuring, the text drawer and the text helper: lines, size-to-display
// objects, blank autosized columns, content widths, text extents with line breaks and mnemonic
// markers, band-list sums, hidden rows of an autosized band; shWinDrawText's lines, spacing,
// measuring and the state it puts back; rfStrReplaceChar.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// Pixel units, so that the attribute values are the device values.
constexpr char kObjects[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\n"
    "table(column=(type=char(20) name=a) column=(type=long name=b))\n"
    "line(band=detail name=l x1=\"10\" y1=\"40\" x2=\"50\" y2=\"20\")\n"
    "text(band=detail name=r text=\"right\" x=\"0\" y=\"0\" height=\"20\" width=\"77\" alignment=\"1\")\n"
    "column(band=detail id=1 name=a x=\"100\" y=\"0\" width=\"80\" height=\"20\" height.autosize=yes)\n"
    "data(\"   \" 1 \"x\" 2)\n";

// Both texts are hidden, and t2 would reach 30 + 90 = 120, past the band's 60. If a hidden object
// still counted in the autosized height, the row would come out at 120.
constexpr char kHidden[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60 height.autosize=yes)\n"
    "table(column=(type=char(20) name=a))\n"
    "text(band=detail name=t1 text=\"a\" x=\"0\" y=\"0\" height=\"20\" width=\"50\" visible=\"0\")\n"
    "text(band=detail name=t2 text=\"b\" x=\"0\" y=\"30\" height=\"90\" width=\"50\" visible=\"0\")\n"
    "data(\"a\")\n";

using Geometry = gl::GridFixture;

// The line runs from (10, 40) to (50, 20), so its position is the smaller coordinate of each pair,
// not its first point. Its width and height count both end pixels: 50 - 10 + 1 = 41 and 40 - 20 +
// 1 = 21.
TEST_F(Geometry, LineSizeToDisplayAndContentWidths)
{
    ASSERT_NE(Grid(kObjects), nullptr);
    RF_GOB* line = Object("l");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(rfObjectX(grid_, line, nullptr, 0), 10);
    EXPECT_EQ(rfObjectY(grid_, line, nullptr, 0), 20);
    EXPECT_EQ(rfObjectContentWidth(grid_, line, nullptr, 0, 0), 41);
    EXPECT_EQ(rfObjectHeight(grid_, line, nullptr, 0, 0), 21);
    EXPECT_EQ(rfObjectDesignWidth(grid_, line), 41);
    grid_->eval_row = -1;
    RECT r;
    rfObjectRect(grid_, line, &r, 0);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    // The rectangle ends at the larger coordinate itself, so right - left is 40 while the content
    // width above is 41.
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);

    RF_GOB* right = Object("r");
    EXPECT_EQ(rfObjectContentWidth(grid_, right, nullptr, 0, 0), 77) << "a right-aligned text takes its width";

    // The flag is set straight on the object and the client size is written by hand, since the
    // grid has no window to take it from. From here on the 77 by 20 of the syntax text gives way
    // to 300 by 120.
    right->flags |= RF_GOBF_SIZETODISPLAY;
    grid_->client_width = 300;
    grid_->client_height = 120;
    EXPECT_EQ(rfObjectX(grid_, right, nullptr, 0), 0);
    EXPECT_EQ(rfObjectY(grid_, right, nullptr, 0), 0);
    EXPECT_EQ(rfObjectHeight(grid_, right, nullptr, 0, 1), 120);
    EXPECT_EQ(rfObjectContentWidth(grid_, right, nullptr, 0, 0), 300);
    EXPECT_EQ(rfObjectDesignX(grid_, right), 0);
    // The design width is 0 for such an object although its content width is 300, so the two calls
    // can't stand in for each other.
    EXPECT_EQ(rfObjectDesignWidth(grid_, right), 0);
    rfObjectRect(grid_, right, &r, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 120);
}

// The data gives row 0 three blanks and row 1 the text "x"; rows count from 0, so row 2 doesn't
// exist. The last argument chooses between the measured height (1) and the height attribute of 20
// (0).
TEST_F(Geometry, AutosizedColumnsMeasureTheirText)
{
    ASSERT_NE(Grid(kObjects), nullptr);
    RF_GOB* column = Object("a");
    EXPECT_EQ(rfObjectHeight(grid_, column, nullptr, 0, 1), 0) << "a blank text takes no height";
    // The exact line height depends on the font, so the test only bounds it: above nothing and
    // below 40.
    int32_t one_line = rfObjectHeight(grid_, column, nullptr, 1, 1);
    EXPECT_GT(one_line, 0);
    EXPECT_LT(one_line, 40);
    EXPECT_EQ(rfObjectHeight(grid_, column, nullptr, 2, 1), 0) << "past the last row";
    EXPECT_EQ(rfObjectHeight(grid_, column, nullptr, 1, 0), 20) << "without the flag the attribute";
}

TEST_F(Geometry, HiddenObjectsLeaveTheBandHeight)
{
    ASSERT_NE(Grid(kHidden), nullptr);
    // The margin starts at a value the measuring would not leave behind, so the 0 checked below
    // shows that the call wrote it.
    grid_->autosize_margin = -1;
    EXPECT_EQ(rfDetailRowHeight(grid_, 0, nullptr), 60);
    EXPECT_EQ(grid_->autosize_margin, 0);
    EXPECT_EQ(grid_->last_row_height, 60);
    // The measuring mark must be gone once the height is returned; it may stand only while the row
    // is being measured.
    EXPECT_EQ(grid_->view_flags3 & RF_VIEW3_MEASURING, 0u);
}

// Expected values come from GetTextExtentPoint32A on the same device context, so they hold for
// whatever font is selected in it.
TEST(TextExtent, LineBreaksAndMnemonics)
{
    HDC dc = CreateCompatibleDC(nullptr);
    auto extent = [dc](const char* text, int mnemonic) {
        SIZE s{};
        rfTextExtent(nullptr, dc, text, &s, mnemonic);
        return s;
    };
    auto plain = [dc](const char* text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &s);
        return s;
    };
    // A carriage return alone ends a line, and a line feed after it is not swallowed: the three
    // pieces are "wide line", "b" and "\nc". The width is that of the widest piece, the height
    // three times the tallest one.
    SIZE three = extent("wide line\rb\r\nc", 0);
    SIZE first = plain("wide line"), second = plain("b"), third = plain("\nc");
    LONG tallest = first.cy > second.cy ? first.cy : second.cy;
    tallest = third.cy > tallest ? third.cy : tallest;
    EXPECT_EQ(three.cx, first.cx);
    EXPECT_EQ(three.cy, 3 * tallest) << "the line feed belongs to the third line";

    // With the mnemonic argument set, a doubled marker measures as one "&" and a single one as
    // nothing; with 0 the text is measured as it stands.
    EXPECT_EQ(extent("a&&b", 1).cx, plain("a&b").cx);
    EXPECT_EQ(extent("a&b", 1).cx, plain("ab").cx);
    EXPECT_EQ(extent("a&b", 0).cx, plain("a&b").cx);
    // At 300 characters the trailing "&" still counts in the width, even with the mnemonic
    // argument set, unlike in the short "a&b" above.
    std::string long_text(299, 'x');
    long_text += '&';
    EXPECT_EQ(extent(long_text.c_str(), 1).cx, plain(long_text.c_str()).cx) << "measured whole";
    EXPECT_EQ(extent(nullptr, 1).cx, 0);
    DeleteDC(dc);
}

// Each band adds one pixel to its height, so 10, 20 and 30 sum to 63. The bands live on the stack
// and are linked by hand; the grid is all zero but for its pixel units.
TEST(BandLists, SumsOffsetsAndBlanks)
{
    RF_INSTANCE grid{};
    grid.units = 1;
    RF_BAND third{};
    third.height = 30;
    RF_BAND second{};
    second.height = 20;
    second.next = &third;
    RF_BAND first{};
    first.height = 10;
    first.next = &second;
    RF_BAND stranger{};
    EXPECT_EQ(rfBandListHeight(&grid, &first), 63);
    EXPECT_EQ(rfBandOffset(&grid, &first, &second), 11);
    EXPECT_EQ(rfBandOffset(&grid, &first, &stranger), 63) << "the whole list";
    // The offset after a band is its own offset plus its height without its extra pixel: 11 + 20 =
    // 31. For a band that isn't in the list this call gives 0, where rfBandOffset gives the whole
    // sum.
    EXPECT_EQ(rfBandOffsetAfter(&grid, &first, &second), 31);
    EXPECT_EQ(rfBandOffsetAfter(&grid, &first, &stranger), 0);
    // 10 + 20 + 40000 plus the three extra pixels is 40033, which wraps to -25503 in 16 bits.
    // Callers with very tall bands get a negative height.
    third.height = 40000;
    EXPECT_EQ(rfBandListHeight(&grid, &first), static_cast<int16_t>(40033)) << "a signed 16-bit sum";

    EXPECT_TRUE(rfIsBlank(nullptr));
    EXPECT_TRUE(rfIsBlank(""));
    EXPECT_TRUE(rfIsBlank("   "));
    EXPECT_FALSE(rfIsBlank(" a "));
}

TEST(TextDrawer, WrapsSpacesMeasuresAndPutsTheStateBack)
{
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Narrower than either pair of words (the font's letters need not be as wide as each other).
    SIZE first{}, second{};
    GetTextExtentPoint32A(dc, "aaa bbb", 7, &first);
    GetTextExtentPoint32A(dc, "bbb ccc", 7, &second);
    // One pixel less than the narrower pair, so that no two words fit on a line and the text must
    // break into exactly three.
    RECT narrow{0, 0, (first.cx < second.cx ? first.cx : second.cx) - 1, 100};
    EXPECT_EQ(shWinDrawText(dc, "aaa bbb ccc", -1, &narrow, SH_DT_WORDBREAK | SH_DT_CALCRECT, nullptr), 3 * tm.tmHeight);
    // Without the word-break flag only the line ends in the text break it, and "\r\n" counts as
    // one break, not two.
    EXPECT_EQ(shWinDrawText(dc, "aaa\r\nbbb\nccc", -1, &narrow, SH_DT_CALCRECT, nullptr), 3 * tm.tmHeight);
    EXPECT_EQ(shWinDrawText(dc, "", -1, &narrow, SH_DT_CALCRECT, nullptr), 0);
    DeleteDC(dc);

    int spacing = 0, height = 0;
    qwt::MetafileRecord rec = qwt::RecordMetafile([&](HDC m) {
        TEXTMETRICA mt{};
        GetTextMetricsA(m, &mt);
        // The expected spacing is 1.2 times the height without internal leading, rounded to the
        // nearest pixel. It is worked out inside the recording because the metrics must be those
        // of the metafile's own device context.
        spacing = static_cast<int>(1.2 * (mt.tmHeight - mt.tmInternalLeading) + 0.5);
        RECT r{10, 20, 300, 200};
        height = shWinDrawText(m, "one\ntwo\nthree", -1, &r, SH_DT_LINESPACING, nullptr);
        shWinDrawText(m, "measured only", -1, &r, SH_DT_CALCRECT, nullptr);
        // The returned height is two spacings plus one full line for the last row of text, so
        // taking off tmHeight leaves 2 * spacing.
        height -= mt.tmHeight;
    });
    ASSERT_EQ(rec.texts.size(), 3u) << "the measuring call records no text";
    EXPECT_EQ(rec.texts[0].text, "one");
    EXPECT_EQ(rec.texts[1].reference.y - rec.texts[0].reference.y, spacing);
    EXPECT_EQ(rec.texts[2].reference.y - rec.texts[1].reference.y, spacing);
    EXPECT_EQ(height, 2 * spacing);

    qwt::RenderCanvas canvas(200, 60, RGB(255, 255, 255));
    HDC c = canvas.dc();
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(c, font);
    SetTextColor(c, RGB(0, 0, 255));
    SetBkColor(c, RGB(0, 255, 0));
    HRGN before = CreateRectRgn(0, 0, 150, 50);
    SelectClipRgn(c, before);
    HRGN clip = CreateRectRgn(0, 0, 20, 20);
    RECT r{0, 0, 200, 60};
    // Right alignment in a rectangle 200 wide puts the text near the right edge, far from the
    // 20-pixel clip. Ink beyond x = 20 would mean that the region was ignored.
    shWinDrawText(c, "clipped text", -1, &r, SH_DT_RIGHT, clip);
    EXPECT_FALSE(canvas.HasInk({21, 0, 200, 60})) << "the clip region is honoured" << canvas.SaveOnFailure("clip");
    EXPECT_EQ(GetCurrentObject(c, OBJ_FONT), font);
    EXPECT_EQ(GetTextColor(c), RGB(0, 0, 255));
    EXPECT_EQ(GetBkColor(c), RGB(0, 255, 0));
    HRGN now = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only when a clip region is set, and it needs an existing region to
    // fill. The box must be the caller's 150 by 50 again, not the 20 by 20 passed to the drawer.
    ASSERT_EQ(GetClipRgn(c, now), 1);
    RECT box;
    GetRgnBox(now, &box);
    EXPECT_EQ(box.right, 150);
    EXPECT_EQ(box.bottom, 50);
    SelectClipRgn(c, nullptr);
    // The old font goes back first, because a font still selected in a device context must not be
    // deleted.
    SelectObject(c, old);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(before), static_cast<HGDIOBJ>(clip),
                      static_cast<HGDIOBJ>(now)})
        DeleteObject(o);
}

TEST(TextHelpers, ReplaceCharacterCopies)
{
    // The grid serves only to supply the storage and pool that the copies are allocated from.
    RF_INSTANCE* grid = qwt::CompileGrid("release 9;\ndetail(height=60)\ntable(column=(type=long name=b))\n");
    ASSERT_NE(grid, nullptr);
    char* tabs = rfStrReplaceChar(grid->stg, grid->stg_pool, "a\tb\t", '\t', "    ");
    EXPECT_STREQ(tabs, "a    b    ");
    const char* none = "no tabs";
    // Even with nothing to replace the result is a new string, so a caller frees it in either
    // case; only a null input gives null.
    char* copy = rfStrReplaceChar(grid->stg, grid->stg_pool, none, '\t', "    ");
    EXPECT_STREQ(copy, none);
    EXPECT_NE(copy, none) << "a copy";
    EXPECT_EQ(rfStrReplaceChar(grid->stg, grid->stg_pool, nullptr, '\t', "    "), nullptr);
    // Both strings are released through the grid's storage, so this must come before rfFree.
    qwstg_fee(grid->stg, tabs);
    qwstg_fee(grid->stg, copy);
    rfFree(grid);
}

} // namespace
