// Units and coordinates: the conversions with their rounding, zoom and print zoom, window
// coordinates and stored colours, against values worked out by hand.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "grid/view/view.h"

namespace {

// DEV_X and DEV_Y convert stored units to device pixels, GRID_X and GRID_Y go back.
enum Axis { DEV_X, DEV_Y, GRID_X, GRID_Y };

// The table fills this by position, so the order of the fields matters. The screen resolution is
// not a field: the test sets it to 96 for each case.
struct Conversion {
    const char* what;
    int16_t units;
    int16_t device_dpi;
    int16_t zoom;
    int16_t print_zoom;
    uint32_t view_flags;
    Axis axis;
    int32_t in;
    int32_t out;
};

constexpr uint32_t kScaling = RF_VIEW_DEVICE_SCALING;
constexpr uint32_t kPreview = RF_VIEW_PRINT_PREVIEW;

// Going there and back is not exact: 100 becomes 22 and 22 becomes 101. Printer pixels are cut, as
// 10 * 600 / 96 = 62.5 gives 62 and 62 * 96 / 600 = 9.92 gives 9, while zoom rounds halves up, as
// 7 * 1.5 = 10.5 gives 11. In the preview the zoom is rounded before the print zoom applies: 7
// becomes 11, then 5.5 becomes 6; a single step, 5.25, would give 5.
const Conversion kConversions[] = {
    {"scaled x", 0, 96, 0, 0, 0, DEV_X, 100, 22},
    {"scaled y", 0, 96, 0, 0, 0, DEV_Y, 100, 25},
    {"scaled x back", 0, 96, 0, 0, 0, GRID_X, 22, 101},
    {"scaled y back", 0, 96, 0, 0, 0, GRID_Y, 25, 100},
    {"scaled x negative", 0, 96, 0, 0, 0, DEV_X, -100, -22},
    {"scaled y negative", 0, 96, 0, 0, 0, DEV_Y, -100, -25},
    {"inch", 2, 96, 0, 0, 0, DEV_X, 1000, 96},
    {"inch rounds half down", 2, 96, 0, 0, 0, DEV_Y, 5, 0},
    {"inch back", 2, 96, 0, 0, 0, GRID_X, 96, 1000},
    {"centimetre", 3, 96, 0, 0, 0, DEV_Y, 2540, 96},
    {"pixels scaled to the printer", 1, 600, 0, 0, kScaling, DEV_X, 10, 62},
    {"pixels back from the printer", 1, 600, 0, 0, kScaling, GRID_Y, 62, 9},
    {"scaled units on the printer", 0, 600, 0, 0, kScaling, DEV_Y, 100, 156},
    {"inch on the printer", 2, 600, 0, 0, kScaling, DEV_X, 1000, 600},
    {"unknown kind counts as scaled", 7, 96, 0, 0, 0, DEV_X, 100, 22},
    {"zoom 150", 1, 96, 150, 0, 0, DEV_X, 7, 11},
    {"zoom 50", 1, 96, 50, 0, 0, DEV_Y, 7, 4},
    {"zoom 150 back", 1, 96, 150, 0, 0, GRID_X, 11, 7},
    {"zoom 0", 1, 96, 0, 0, 0, DEV_X, 7, 7},
    {"zoom 100", 1, 96, 100, 0, 0, DEV_X, 7, 7},
    {"print zoom outside preview", 1, 96, 150, 50, 0, DEV_X, 7, 11},
    {"print zoom in preview", 1, 96, 150, 50, kPreview, DEV_X, 7, 6},
    {"print zoom in preview back", 1, 96, 0, 50, kPreview, GRID_Y, 6, 12},
    {"a resolution of 0 counts as 96", 2, 0, 0, 0, kScaling, DEV_X, 1000, 96},
};

// The conversions read only plain fields of the grid, so a zeroed structure serves and nothing is
// compiled or freed.
class UnitsTest : public ::testing::Test {
protected:
    UnitsTest() { memset(&grid_, 0, sizeof grid_); }
    RF_INSTANCE grid_;
};

TEST_F(UnitsTest, ConversionsRoundAsStored)
{
    for (const Conversion& c : kConversions) {
        // Cleared for each case, so that no zoom or flag of the case before carries over.
        memset(&grid_, 0, sizeof grid_);
        grid_.units = c.units;
        grid_.screen_dpi_x = grid_.screen_dpi_y = 96;
        grid_.device_dpi_x = grid_.device_dpi_y = c.device_dpi;
        grid_.zoom_percent = c.zoom;
        grid_.print_zoom_percent = c.print_zoom;
        grid_.view_flags = c.view_flags;
        int32_t got = c.axis == DEV_X   ? rfUnitsToDeviceX(&grid_, c.in)
                      : c.axis == DEV_Y ? rfUnitsToDeviceY(&grid_, c.in)
                      : c.axis == GRID_X ? rfUnitsToGridX(&grid_, c.in)
                                         : rfUnitsToGridY(&grid_, c.in);
        EXPECT_EQ(got, c.out) << c.what;
    }
}

TEST_F(UnitsTest, WindowCoordinates)
{
    grid_.hscroll_x = 30;
    grid_.hscroll_x_right = 100;
    grid_.split_x = 200;
    grid_.page_origin_x = 7;
    grid_.preview_scroll_x = 2;
    // The left pane subtracts its scroll position and adds the page origin less the preview
    // scroll: 50 - 30 + 5 = 25. The right pane uses its own scroll position of 100 instead.
    EXPECT_EQ(rfObjXToWindow(&grid_, 0, 50, 0), 50 - 30 + 7 - 2);
    // the right pane starts 5 * SM_CXFRAME / 4 right of the split bar
    EXPECT_EQ(rfObjXToWindow(&grid_, 1, 150, 0), 200 + 50 + 5 * GetSystemMetrics(SM_CXFRAME) / 4 + 5);
    // The last argument asks for a limit of 32767 either way, the low end being -32767 and not
    // -32768. Without it the full 32-bit sum comes back, 39975.
    EXPECT_EQ(rfObjXToWindow(&grid_, 0, 40000, 1), 32767);
    EXPECT_EQ(rfObjXToWindow(&grid_, 0, -40000, 1), -32767);
    EXPECT_EQ(rfObjXToWindow(&grid_, 0, 40000, 0), 40000 - 30 + 5);

    RF_BAND scrolling{};
    scrolling.rect = {0, 60, 300, 200};
    scrolling.scrolls = 1;
    // A copy at the same place, so that the scrolls field is the only difference between the two
    // bands.
    RF_BAND fixed = scrolling;
    fixed.scrolls = 0;
    grid_.vscroll_y = 100;
    grid_.vscroll_y2 = 20;
    grid_.page_offset_y = 3;
    grid_.page_origin_y = 4;
    grid_.preview_scroll_y = 1;
    // Both vertical scroll values and the page offset are subtracted, 100 + 20 + 3 = 123, but only
    // for a band that scrolls. The 4 - 1 = 3 of the page origin and preview scroll is added for
    // either.
    EXPECT_EQ(rfObjYToWindow(&grid_, &scrolling, 10, 0), 60 + 10 - 123 + 3);
    EXPECT_EQ(rfObjYToWindow(&grid_, &fixed, 10, 0), 60 + 10 + 3);
    EXPECT_EQ(rfObjYToWindow(&grid_, &fixed, 40000, 1), 32767);
    EXPECT_EQ(rfObjYToWindow(&grid_, &fixed, -40000, 1), -32767);

    // a nested child: its x offset, and the detail top of its placement for the detail band
    RF_NEST_PLACEMENT placement{};
    placement.x_offset = 11;
    placement.detail_top = 500;
    grid_.nest_placement = &placement;
    grid_.view_flags2 = RF_VIEW2_NESTED_CHILD;
    // The placement's top of 500 replaces the band's own 60 only for the band that detail_band
    // points to; the fixed band below keeps its 60.
    grid_.detail_band = &scrolling;
    EXPECT_EQ(rfObjXToWindow(&grid_, 0, 50, 0), 50 + 11 - 30 + 5);
    EXPECT_EQ(rfObjYToWindow(&grid_, &scrolling, 10, 0), 500 + 10 - 123 + 3);
    EXPECT_EQ(rfObjYToWindow(&grid_, &fixed, 10, 0), 60 + 10 + 3);
}

TEST(ColoursTest, StoredColoursResolve)
{
    // A COLORREF holds blue in the high byte and red in the low one, so 0xFF0000 is blue. System
    // colours are asked for at run time, which keeps the test independent of the machine's colour
    // settings. The last case shows the top byte being dropped from a plain colour.
    const struct {
        uint32_t stored;
        COLORREF expected;
    } cases[] = {
        {0x48000005u, GetSysColor(COLOR_WINDOW)},
        {0x10000000u, GetSysColor(COLOR_APPWORKSPACE)},
        {0x20000000u, GetSysColor(COLOR_WINDOW)},
        {0x04000000u, GetSysColor(COLOR_BTNFACE)},
        {0x02000000u, GetSysColor(COLOR_WINDOWTEXT)},
        {0x08000005u, GetSysColor(5)},
        {0x08000080u, 0xFF0000},
        {0x08000081u, 0x0000FF},
        {0x08000082u, 0x800080},
        {0x08000083u, 0x800080},
        {0x080000C8u, 0xFFFFFF},
        {0x80123456u, 0x123456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rfResolveColor(c.stored), c.expected) << std::hex << c.stored;
}

// The same font is selected for both measurements, since rfTextLineHeight reads whatever the
// device context holds.
TEST(ColoursTest, LineHeightIsHeightPlusExternalLeading)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(rfTextLineHeight(nullptr, dc), metrics.tmHeight + metrics.tmExternalLeading);
    // The font has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

} // namespace
