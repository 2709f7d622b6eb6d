// Sliding objects: slideleft past hidden and narrow neighbours, slideup directly above and all
// above, the list dropped without an autosizing object above, the pair rule, objects of height 0
// at one y that would recurse without end, and the cache of an armed band.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/grid_host.h"

namespace {

// Pixel units; texts right-aligned so that their content is their width.
constexpr char kLine[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
    "table(column=(type=long name=b) column=(type=char(40) name=a))\n"
    "text(band=detail name=t1 text=\"1\" x=\"0\" y=\"0\" height=\"20\" width=\"50\" alignment=\"1\")\n"
    "text(band=detail name=t2 text=\"2\" x=\"60\" y=\"0\" height=\"20\" width=\"50\" alignment=\"1\" "
    "visible=\"1~tif(b = 1, 0, 1)\")\n"
    "text(band=detail name=t3 text=\"3\" x=\"120\" y=\"0\" height=\"20\" width=\"50\" slideleft=yes)\n"
    "column(band=detail id=2 name=a x=\"0\" y=\"30\" width=\"100\" height=\"20\" font.face=\"Arial\" "
    "font.height=\"-10\")\n"
    "text(band=detail name=t4 text=\"4\" x=\"110\" y=\"30\" height=\"20\" width=\"50\" slideleft=yes)\n"
    "data(1 \"i\" 2 \"a text wider than its hundred pixels of design width\")\n";

// A text that autosizes to one line, an object right of it and one below it.
constexpr char kAbove[] =
    "release 9;\nrowframe(units=1)\ndetail(height=200)\ntable(column=(type=long name=b))\n"
    "text(band=detail name=top text=\"x\" x=\"0\" y=\"0\" height=\"40\" width=\"50\" height.autosize=yes)\n"
    "text(band=detail name=fixed text=\"y\" x=\"0\" y=\"100\" height=\"40\" width=\"50\")\n"
    "text(band=detail name=aside text=\"a\" x=\"100\" y=\"50\" height=\"20\" width=\"50\" slideup=%s)\n"
    "text(band=detail name=below text=\"b\" x=\"0\" y=\"50\" height=\"20\" width=\"50\" slideup=directlyabove)\n"
    "text(band=detail name=under text=\"c\" x=\"0\" y=\"150\" height=\"20\" width=\"50\" slideup=directlyabove)\n"
    "data(1)\n";

// Three autosized objects of height 0 (blank texts) at one y, each sliding up against the others.
constexpr char kCycle[] =
    "release 9;\nrowframe(units=1)\ndetail(height=100)\ntable(column=(type=long name=b))\n"
    "text(band=detail name=p text=\" \" x=\"0\" y=\"10\" height=\"0\" width=\"50\" height.autosize=yes "
    "slideup=allabove)\n"
    "text(band=detail name=q text=\" \" x=\"0\" y=\"10\" height=\"0\" width=\"50\" height.autosize=yes "
    "slideup=allabove)\n"
    "text(band=detail name=r text=\" \" x=\"0\" y=\"10\" height=\"0\" width=\"50\" height.autosize=yes "
    "slideup=allabove)\n"
    "data(1)\n";

using Sliding = gl::GridFixture;

// In row 0 b is 1, which hides t2 through its visible expression; in row 1 b is 2 and t2 shows.
// The second line of objects does the same with a column whose text is short in row 0 and too long
// in row 1.
TEST_F(Sliding, LeftPastHiddenAndNarrowNeighbours)
{
    ASSERT_NE(Grid(kLine), nullptr);
    RF_GOB* t3 = Object("t3");
    // Only the width of 50 is given up; the gaps of 10 on both sides of t2 stay, so t3 lands at 70
    // and not at 60. The visible t1 adds nothing, as its content fills its width.
    EXPECT_EQ(rfObjectX(grid_, t3, nullptr, 0), 120 - 50) << "the hidden middle one gives up its width";
    EXPECT_EQ(rfObjectX(grid_, t3, nullptr, 1), 120) << "with the middle one visible it stays";

    RF_GOB* t4 = Object("t4");
    RF_GOB* column = Object("a");
    // This call comes before the font is read: working out the position measures the column's
    // text, and that leaves the font entry checked below.
    int32_t x = rfObjectX(grid_, t4, nullptr, 0);
    ASSERT_NE(column->font, nullptr);
    auto* entry = static_cast<RF_FONT_ENTRY*>(column->font->entry);
    ASSERT_NE(entry, nullptr) << "the column's font measured its text";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, entry->screen_font);
    SIZE text{};
    GetTextExtentPoint32A(dc, "i", 1, &text);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The slide is the unused part of the column's 100 pixels. Were the "i" 3 pixels wide, t4
    // would move from 110 to 110 + 3 - 100 = 13.
    EXPECT_EQ(x, 110 + (text.cx - 100)) << "the narrow column lets it slide by the difference";
    // Text wider than the column does not push t4 to the right.
    EXPECT_EQ(rfObjectX(grid_, t4, nullptr, 1), 110) << "a wider column counts with its design width";
}

TEST_F(Sliding, UpDirectlyAboveAndAllAbove)
{
    char syntax[sizeof kAbove + 16];
    // kAbove serves as a format with one %s, the slideup value of "aside"; the 16 spare bytes
    // leave room for the longest value used.
    snprintf(syntax, sizeof syntax, kAbove, "directlyabove");
    ASSERT_NE(Grid(syntax), nullptr);
    RF_GOB* top = Object("top");
    // The one-line height depends on the font, so the expected positions are built from it. With a
    // line of 16, "top" shrinks by 40 - 16 = 24 and "below" moves from 50 to 26.
    const int32_t line = rfAutosizeHeight(grid_, top, nullptr, 0);
    ASSERT_GT(line, 0);
    ASSERT_LT(line, 40);
    // "aside" begins at x = 100 while "top" ends at 50, so with directlyabove nothing lies over it
    // and it stays.
    EXPECT_EQ(rfObjectY(grid_, Object("aside"), nullptr, 0), 50) << "no overlap: nothing above";
    EXPECT_EQ(rfObjectY(grid_, Object("below"), nullptr, 0), 50 + line - 40);
    // "fixed" lies right above "under" and does not autosize. The shrinking of "top" higher up in
    // the same column is not passed on.
    EXPECT_EQ(rfObjectY(grid_, Object("under"), nullptr, 0), 150) << "only a fixed object right above";
    rfFree(grid_);

    snprintf(syntax, sizeof syntax, kAbove, "allabove");
    ASSERT_NE(Grid(syntax), nullptr);
    // With allabove the horizontal overlap no longer matters, so "aside" moves by the same amount
    // as "below".
    EXPECT_EQ(rfObjectY(grid_, Object("aside"), nullptr, 0), 50 + line - 40) << "all above takes it";
}

// At one y and with no height, each object ends where the others begin, so each could count as
// above the others. Working out one position would then ask for the next in a circle; that the
// calls return at all is part of the test.
TEST_F(Sliding, ObjectsAtOneHeightNeverSlideAgainstEachOther)
{
    ASSERT_NE(Grid(kCycle), nullptr);
    for (const char* name : {"p", "q", "r"})
        EXPECT_EQ(rfObjectY(grid_, Object(name), nullptr, 0), 10) << name;
    // the pair rule: no two lists name each other
    for (RF_GOB* a = grid_->detail_band->first_object; a; a = a->next)
        for (RF_GOB* b = a->next; b; b = b->next) {
            // An object may have no cache, or a cache without a list; both count as an empty list
            // in the loops below.
            auto* ca = static_cast<RF_OBJECT_CACHE*>(a->size_cache);
            auto* cb = static_cast<RF_OBJECT_CACHE*>(b->size_cache);
            bool ab = false, ba = false;
            // The walk keeps its place inside the list itself, as the next call takes no position.
            // Two walks over one list must therefore not be nested; here each loop finishes its
            // own list.
            for (void* p = ca && ca->slide_up_list ? shlist_get_first(ca->slide_up_list) : nullptr; p;
                 p = shlist_get_next(ca->slide_up_list))
                ab |= p == b;
            for (void* p = cb && cb->slide_up_list ? shlist_get_first(cb->slide_up_list) : nullptr; p;
                 p = shlist_get_next(cb->slide_up_list))
                ba |= p == a;
            // One of a pair may name the other; only both at once would close the circle.
            EXPECT_FALSE(ab && ba) << a->name << " " << b->name;
        }
}

// Arming turns the position cache of a band on, and the objects then keep their computed positions
// until the band is released.
TEST_F(Sliding, AnArmedBandComputesEachPositionOnce)
{
    char syntax[sizeof kAbove + 16];
    snprintf(syntax, sizeof syntax, kAbove, "allabove");
    ASSERT_NE(Grid(syntax), nullptr);
    RF_GOB* aside = Object("aside");
    ASSERT_EQ(rfSlideArm(grid_, grid_->detail_band, 1), 1);
    // The 0 tells a caller that the band was armed already, so a nested user can see that it did
    // not do the arming itself.
    EXPECT_EQ(rfSlideArm(grid_, grid_->detail_band, 1), 0) << "armed once";
    const int32_t first = rfObjectY(grid_, aside, nullptr, 0);
    auto* cache = static_cast<RF_OBJECT_CACHE*>(aside->size_cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->flags & RF_OCACHE_SLID_Y);
    cache->slid_y = 12345; // a second computation would not read this
    EXPECT_EQ(rfObjectY(grid_, aside, nullptr, 0), 12345);
    rfSlideArm(grid_, grid_->detail_band, 0);
    // Release clears the flags of the object's cache. The planted 12345 is still in slid_y but no
    // longer counts, so the next call gives the true position again.
    EXPECT_EQ(cache->flags, 0);
    EXPECT_EQ(rfObjectY(grid_, aside, nullptr, 0), first) << "released: computed again, not cached";
    EXPECT_EQ(cache->flags & RF_OCACHE_SLID_Y, 0);
}

} // namespace
