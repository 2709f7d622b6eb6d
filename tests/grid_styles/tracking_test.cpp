// Object move and resize and row-height tracking on a shown grid window: the geometry written
// back in grid units and "%ld" texts, refused outlines, moved lines, the empty drag's repaint and
// notification, the XOR outline leaving the screen as it was, and the rows' own heights with the
// cells' row-height expressions.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// The tests drive the tracking calls directly with window points, without sending mouse messages,
// and then read the grid's attribute records. An object drag runs Begin, any number of Moves and
// End, and its state sits in the instance's track fields between those calls. A row drag runs
// Begin, optional Moves and End with window y values. With one unit per pixel here, pointer
// distances equal the expected attribute changes, so t, at x 10 and 100 wide, has its right edge
// at 110.
constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=long name=a))\n"
    "text(band=detail text=\"t\" name=t x=\"10\" y=\"5\" width=\"100\" height=\"20\" moveable=1 resizeable=1)\n"
    "line(band=detail name=l x1=\"120\" y1=\"2\" x2=\"160\" y2=\"12\" pen.width=\"1\")\n"
    "column(band=detail id=1 name=a x=\"170\" y=\"5\" width=\"50\" height=\"20\")\n"
    "compute(band=detail name=k expression=\"a * 2\" x=\"230\" y=\"4\" width=\"40\" height=\"20\")\n"
    "data(1 2 3)\n";

class Tracking : public ::testing::Test {
protected:
    // The window is shown and painted at once, because the outline test reads its pixels back from
    // the screen.
    Tracking() : grid_(host_, kSyntax, WS_CHILD | WS_VISIBLE, 300, 200)
    {
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(grid_.window());
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    RF_GOB* Object(const char* name) const
    {
        auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(g()->name_index, name));
        return e ? e->object : nullptr;
    }
    // A window point on row 0 at layout x.
    POINT At(int x) const { return {x, rfObjYToWindow(g(), g()->detail_band, 10, 0)}; }
    // Puts the object and handle into the instance before Begin, which is not passed them. The
    // drag is left open so a test can inspect the record or clear the host's codes first; the
    // caller has to call rfTrackObjectEnd itself.
    void Drag(const char* name, uint16_t handle, POINT from, std::vector<POINT> path)
    {
        g()->track_object = Object(name);
        g()->track_handle = handle;
        rfTrackObjectBegin(g(), from.x, from.y, 0);
        for (POINT p : path)
            rfTrackObjectMove(g(), p.x, p.y);
    }
    int32_t Value(RF_ATTR_VALUE* a) const { return rfAttrForRow(g(), a); }
    // Declared before grid_, which is constructed from it; members are built in declaration order.
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(Tracking, DraggingTheRightEdgeLeftNarrowsTheObject)
{
    POINT p = At(110);
    Drag("t", RF_TRACK_RIGHT, p, {{p.x - 40, p.y}});
    // Cleared while the drag is still open, so the codes checked below come from rfTrackObjectEnd
    // alone.
    host_.Clear();
    rfTrackObjectEnd(g());
    RF_GOB* t = Object("t");
    // 100 - 40 = 60; the evaluated value, the raw value and the text must all agree.
    EXPECT_EQ(Value(t->width), 60);
    EXPECT_EQ(t->width->raw_value, 60);
    EXPECT_STREQ(t->width->text, "60");
    EXPECT_EQ(Value(t->x), 10);
    EXPECT_EQ(Value(t->height), 20);
    EXPECT_EQ(g()->track_record, nullptr);
    EXPECT_EQ(g()->track_object, nullptr);
    EXPECT_EQ(host_.Codes(), (std::vector<int>{2357}));
}

TEST_F(Tracking, AnOutlineOfNoWidthIsRefused)
{
    POINT p = At(110);
    Drag("t", RF_TRACK_RIGHT, p, {{p.x - 40, p.y}});
    auto* rec = static_cast<RF_TRACK_RECORD*>(g()->track_record);
    // A copy, since rec->last is the live outline that the next move could overwrite. The record
    // itself is gone after End, which nulls track_record.
    const RECT kept = rec->last;
    // 100 to the left would leave a width of 0, so this move is dropped and End applies the
    // earlier one.
    rfTrackObjectMove(g(), p.x - 100, p.y);
    EXPECT_TRUE(EqualRect(&rec->last, &kept)) << "the outline stays where it was";
    // The right edge's delta counts inward: 40 to the left is stored as +40.
    EXPECT_EQ(rec->deltas[2], 40);
    rfTrackObjectEnd(g());
    EXPECT_EQ(Value(Object("t")->width), 60);
}

TEST_F(Tracking, AMoveShiftsPositionsOnlyAndALineMovesAllFourEnds)
{
    POINT p = At(50);
    // Moves are measured from the starting point and do not add up: the result is 10 + 5 = 15 and
    // 5 + 7 = 12, not 17 and 14.
    Drag("t", RF_TRACK_MOVE, p, {{p.x + 2, p.y + 2}, {p.x + 5, p.y + 7}});
    rfTrackObjectEnd(g());
    RF_GOB* t = Object("t");
    EXPECT_EQ(Value(t->x), 15);
    EXPECT_EQ(Value(t->y), 12);
    EXPECT_EQ(Value(t->width), 100);
    EXPECT_EQ(Value(t->height), 20);
    EXPECT_STREQ(t->y->text, "12");

    POINT q = At(130);
    Drag("l", RF_TRACK_MOVE, q, {{q.x + 5, q.y + 7}});
    rfTrackObjectEnd(g());
    auto* line = static_cast<RF_GOB_SHAPE*>(Object("l")->part);
    EXPECT_EQ(Value(line->x1), 125);
    EXPECT_EQ(Value(line->y1), 9);
    EXPECT_EQ(Value(line->x2), 165);
    EXPECT_EQ(Value(line->y2), 19);
}

TEST_F(Tracking, ADragEndingWhereItStartedChangesNothingButRepaintsAndNotifies)
{
    RF_GOB* t = Object("t");
    RF_ATTR_VALUE* width = t->width;
    Drag("t", RF_TRACK_RIGHT, At(110), {});
    host_.Clear();
    rfTrackObjectEnd(g());
    // Compares pointers: the width keeps its very record, not just an equal value.
    EXPECT_EQ(t->width, width);
    EXPECT_EQ(Value(t->width), 100);
    EXPECT_FALSE(g()->view_flags & 0x2000u);
    EXPECT_EQ(host_.Codes(), (std::vector<int>{2357}));
}

TEST_F(Tracking, TheOutlineDrawnTwiceLeavesTheScreenAsItWas)
{
    auto grab = [&](qwt::RenderCanvas& canvas) {
        HDC dc = GetDC(grid_.window());
        BitBlt(canvas.dc(), 0, 0, 300, 200, dc, 0, 0, SRCCOPY);
        ReleaseDC(grid_.window(), dc);
    };
    qwt::RenderCanvas before(300, 200, RGB(1, 2, 3)), drawn(300, 200, RGB(1, 2, 3)), after(300, 200, RGB(1, 2, 3));
    grab(before);
    HDC dc = GetDC(grid_.window());
    // The NOT-XOR mode stays set in this DC for both draws; drawing the same pixels a second time
    // in it restores them.
    SetROP2(dc, R2_NOTXORPEN);
    rfDrawTrackOutline(g(), dc, 20, 20, 120, 60);
    grab(drawn);
    rfDrawTrackOutline(g(), dc, 20, 20, 120, 60);
    ReleaseDC(grid_.window(), dc);
    grab(after);
    const int fx = GetSystemMetrics(SM_CXFRAME);
    // Also proves that the first draw reached the screen; without it, the comparison below would
    // pass even if nothing had been drawn.
    EXPECT_NE(drawn.Pixel(20 - fx, 40), before.Pixel(20 - fx, 40)) << "the outline lies outside the rectangle";
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 3)
            ASSERT_EQ(after.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
}

TEST_F(Tracking, RowsGetTheirOwnHeights)
{
    RF_LINE_RECORD* row0 = rfLayoutLine(g(), 0);
    RF_LINE_RECORD* row1 = rfLayoutLine(g(), 1);
    ASSERT_TRUE(row0 && row1);
    // The bottom edge of row 0, as the detail band is 30 high; ending 10 lower gives 40.
    const int y = rfObjYToWindow(g(), g()->detail_band, 30, 0);
    rfTrackRowBegin(g(), y, 0);
    rfTrackRowMove(g(), y + 10);
    rfTrackRowEnd(g(), y + 10);
    EXPECT_TRUE(row0->flags & RF_LINEF_OWN_HEIGHT);
    EXPECT_EQ(row0->own_height, 40);
    EXPECT_FALSE(row1->flags & RF_LINEF_OWN_HEIGHT);
    // The old height stays before the tab. The number subtracted is y plus the gap below the cell,
    // less y: a ends at 5 + 20 = 25 of 30, leaving 5, and k ends at 24, leaving 6.
    EXPECT_STREQ(Object("a")->height->text, "20\trowheight()-(5)");
    EXPECT_STREQ(Object("k")->height->text, "20\trowheight()-(6)");
    EXPECT_EQ(Object("t")->height->text, std::string("20")) << "a text keeps its height";
    RF_ATTR_VALUE* expression = Object("a")->height;

    // Taken from row 1's record after row 0 has grown, so the point is its present bottom edge. No
    // Move follows: End takes the final y itself, and 30 - 5 = 25.
    const int y1 = rfObjYToWindow(g(), g()->detail_band, row1->y + row1->height, 0);
    rfTrackRowBegin(g(), y1, 1);
    rfTrackRowEnd(g(), y1 - 5);
    EXPECT_EQ(row1->own_height, 25);
    EXPECT_EQ(Object("a")->height, expression) << "only the first resize rewrites the cells";
    EXPECT_EQ(row0->own_height, 40);
}

// The cells' height record that the row-height expressions replace is let go by both: the text
// that still holds it is its only holder, and its release frees it.
TEST_F(Tracking, TheCellsLetGoOfTheHeightTheyShared)
{
    RF_ATTR_VALUE* twenty = Object("t")->height;
    ASSERT_EQ(Object("a")->height, twenty);
    ASSERT_EQ(Object("k")->height, twenty);
    // The count holds the extra holders beyond the first, so three slots read 2 and a sole holder
    // reads 0.
    ASSERT_EQ(twenty->shared, 2) << "three slots hold it";
    const int y = rfObjYToWindow(g(), g()->detail_band, 30, 0);
    rfTrackRowBegin(g(), y, 0);
    rfTrackRowEnd(g(), y + 10);
    ASSERT_NE(Object("a")->height, twenty);
    EXPECT_EQ(twenty->shared, 0) << "the text alone holds it";
}

// The cells' row-height expressions are records as any other: a Modify that gives the cells their
// height again frees them, and the grid holds what it held before the resize (the shared "20" that
// the text kept, the row's own height in its line record).
TEST_F(Tracking, AModifyOfACellsHeightGivesBackItsRowHeightExpression)
{
    auto blocks = [&] {
        qwstg_statistics st;
        qwstg_stat(g()->stg, &st);
        return st.used_blocks;
    };
    // Taken before the resize, as the last check expects exactly this number again.
    const long before = blocks();
    const int y = rfObjYToWindow(g(), g()->detail_band, 30, 0);
    rfTrackRowBegin(g(), y, 0);
    rfTrackRowEnd(g(), y + 10);
    ASSERT_STREQ(Object("a")->height->text, "20\trowheight()-(5)");
    EXPECT_GT(blocks(), before) << "two expressions made";
    ASSERT_EQ(rfModifyCore(g(), "a.height='20' k.height='20'"), nullptr);
    EXPECT_EQ(Object("a")->height, Object("t")->height) << "the shared 20 again";
    EXPECT_EQ(blocks(), before);
}

TEST_F(Tracking, ADragAboveTheRowsTopDrawsNoLine)
{
    const int y = rfObjYToWindow(g(), g()->detail_band, 30, 0);
    rfTrackRowBegin(g(), y, 0);
    // 35 above the bottom of a row 30 high lies past its top, so the last y stays put and the line
    // is marked pending. The next move, 10 above the bottom, is inside the row and clears the
    // mark.
    rfTrackRowMove(g(), y - 35);
    EXPECT_EQ(g()->resize_last_y, y);
    EXPECT_TRUE(g()->view_flags2 & RF_VIEW2_ROW_LINE_PENDING);
    rfTrackRowMove(g(), y - 10);
    EXPECT_EQ(g()->resize_last_y, y - 10);
    EXPECT_FALSE(g()->view_flags2 & RF_VIEW2_ROW_LINE_PENDING);
}

} // namespace
