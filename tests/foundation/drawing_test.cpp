// The drawing helpers on 32-bit device-independent bitmaps: the pixels of edges, frames, middles,
// recoloured bitmaps and transparent bitmaps, with the expected colours taken from GetSysColor.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/foundation.h"
#include "tests/support/dib_canvas.h"

namespace {

using qw_test::Canvas;
using qw_test::kSentinel;

// One call and the colours it must leave: tl stands for the left and top lines of a ring, br for
// the right and bottom ones, and middle tells whether the inside is filled.
struct EdgeCase {
    UINT edge;
    UINT sides;
    int outer_tl, outer_br, inner_tl, inner_br;  // system colour indices
    bool middle;
};

TEST(DrawEdge3D, RingsTakeTheirColoursFromTheEdgeAndSoftBits) {
    // Rows that differ only in 0x1000 show what that bit does: the two top-left colours change
    // places between outer and inner ring while the bottom-right ones stay. 0x0800 leaves the
    // rings alone and fills the middle.
    const EdgeCase cases[] = {
        {5, 0x000F, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, false},
        {5, 0x100F, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW, false},
        {10, 0x000F, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, false},
        {10, 0x100F, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DLIGHT, false},
        {10, 0x080F, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, true},
    };
    for (const auto& c : cases) {
        // A new canvas for each case, so that no pixel of the case before can satisfy a check.
        Canvas canvas(10, 10);
        RECT r{0, 0, 10, 10};
        osDrawEdge3D(canvas.dc(), &r, c.edge, c.sides);
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " sides 0x" << std::hex << c.sides);
        // Each ring is one pixel wide: on 10 by 10 the outer one lies at 0 and 9, the inner one at
        // 1 and 8. The probes at 5 stay clear of the corners.
        EXPECT_EQ(canvas.at(0, 5), GetSysColor(c.outer_tl));
        EXPECT_EQ(canvas.at(5, 0), GetSysColor(c.outer_tl));
        EXPECT_EQ(canvas.at(9, 5), GetSysColor(c.outer_br));
        EXPECT_EQ(canvas.at(5, 9), GetSysColor(c.outer_br));
        EXPECT_EQ(canvas.at(9, 0), GetSysColor(c.outer_br));  // far corners: bottom-right colour
        EXPECT_EQ(canvas.at(1, 5), GetSysColor(c.inner_tl));
        EXPECT_EQ(canvas.at(5, 1), GetSysColor(c.inner_tl));
        EXPECT_EQ(canvas.at(8, 5), GetSysColor(c.inner_br));
        EXPECT_EQ(canvas.at(5, 8), GetSysColor(c.inner_br));
        EXPECT_EQ(canvas.at(5, 5), c.middle ? GetSysColor(COLOR_BTNFACE) : kSentinel);
        // The first pixel inside both rings; a line two pixels wide would reach it.
        EXPECT_EQ(canvas.at(2, 2), c.middle ? GetSysColor(COLOR_BTNFACE) : kSentinel);
    }
}

TEST(DrawEdge3D, OnlyTheNamedSidesAreDrawn) {
    Canvas canvas(10, 10);
    RECT r{0, 0, 10, 10};
    // This edge has a single ring, so besides the other sides the row below the top line must stay
    // untouched too.
    osDrawEdge3D(canvas.dc(), &r, OS_EDGE_RAISEDOUTER, OS_SIDE_TOP);
    EXPECT_EQ(canvas.at(5, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.at(0, 5), kSentinel);
    EXPECT_EQ(canvas.at(5, 9), kSentinel);
    EXPECT_EQ(canvas.at(5, 1), kSentinel);
}

TEST(DrawEdge2D, FramesAndSingleSidesWithStockOrSystemPens) {
    struct Case {
        UINT flags;
        COLORREF colour;
        COLORREF expected;
        // The points include both ends of a line. GDI's LineTo leaves out its end point, so a side
        // drawn without allowing for that would miss a corner.
        POINT drawn[3];
        POINT untouched[2];
    };
    // The first row passes a system colour index, the last a plain colour. In the two between, the
    // flags choose black or white and the RGB(9, 9, 9) passed along must not appear.
    const Case cases[] = {
        {0x4F, COLOR_BTNSHADOW, GetSysColor(COLOR_BTNSHADOW), {{0, 0}, {9, 9}, {0, 9}}, {{5, 5}, {1, 1}}},
        {0x12, RGB(9, 9, 9), RGB(0, 0, 0), {{0, 0}, {5, 0}, {9, 0}}, {{0, 5}, {5, 9}}},
        {0x24, RGB(9, 9, 9), RGB(255, 255, 255), {{9, 0}, {9, 5}, {9, 9}}, {{0, 5}, {5, 0}}},
        {0x08, RGB(200, 10, 20), RGB(200, 10, 20), {{0, 9}, {5, 9}, {9, 9}}, {{9, 5}, {5, 8}}},
    };
    for (const auto& c : cases) {
        Canvas canvas(10, 10);
        RECT r{0, 0, 10, 10};
        osDrawEdge2D(canvas.dc(), &r, c.colour, c.flags);
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        for (auto p : c.drawn)
            EXPECT_EQ(canvas.at(p.x, p.y), c.expected) << p.x << "," << p.y;
        for (auto p : c.untouched)
            EXPECT_EQ(canvas.at(p.x, p.y), kSentinel) << p.x << "," << p.y;
    }
}

TEST(DrawMiddle, InsetAppliesOnlyToTheFlaggedSides) {
    Canvas canvas(10, 10);
    RECT r{0, 0, 10, 10};
    // Left and right are flagged, so the inset of 2 narrows the fill to columns 2 to 7, while rows
    // 0 to 9 stay at full height. The colour is given as a system index.
    osDrawMiddle(canvas.dc(), &r, COLOR_BTNFACE, OS_DRAW_SYSCOLOR | OS_SIDE_LEFT | OS_SIDE_RIGHT, 2);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(canvas.at(1, 5), kSentinel);
    EXPECT_EQ(canvas.at(2, 5), face);
    EXPECT_EQ(canvas.at(7, 5), face);
    EXPECT_EQ(canvas.at(8, 5), kSentinel);
    EXPECT_EQ(canvas.at(5, 0), face);
    EXPECT_EQ(canvas.at(5, 9), face);
}

TEST(BitmapColorMap3D, GreysBecomeTheButtonColoursInPixelsAndPalettes) {
    Canvas canvas(4, 1);
    canvas.set(0, 0, RGB(0x80, 0x80, 0x80));
    canvas.set(1, 0, RGB(0xC0, 0xC0, 0xC0));
    canvas.set(2, 0, RGB(0xDF, 0xDF, 0xDF));
    // One step away from the first grey in red alone: the match must be exact, so this pixel keeps
    // its colour.
    canvas.set(3, 0, RGB(0x81, 0x80, 0x80));
    // GDI lets a bitmap be selected into one device context at a time, so the canvas has to let go
    // of it before it is selected below.
    canvas.release();
    shBitmapColorMap3D(nullptr, nullptr, canvas.bitmap());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas.bitmap());
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 1, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(dc, 2, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0x81, 0x80, 0x80));

    // A 4-bit bitmap changes its palette entries, not its pixels.
    struct {
        // BITMAPINFO declares room for one colour, so this struct supplies the header with all 16
        // entries a 4-bit bitmap can have.
        BITMAPINFOHEADER header;
        RGBQUAD colours[16];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = 2;
    info.header.biHeight = 1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 4;
    info.colours[3] = {0xC0, 0xC0, 0xC0, 0};
    // RGBQUAD stores blue first, so this entry is RGB(0x30, 0x20, 0x10). It is no mapped grey and
    // must come back unchanged.
    info.colours[4] = {0x10, 0x20, 0x30, 0};
    HBITMAP four = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
    shBitmapColorMap3D(nullptr, nullptr, four);
    // GetDIBColorTable reads the palette of the bitmap selected into the context, so the section
    // has to be selected first.
    SelectObject(dc, four);
    RGBQUAD table[16];
    ASSERT_EQ(GetDIBColorTable(dc, 0, 16, table), 16u);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(RGB(table[3].rgbRed, table[3].rgbGreen, table[3].rgbBlue), face);
    EXPECT_EQ(RGB(table[4].rgbRed, table[4].rgbGreen, table[4].rgbBlue), RGB(0x30, 0x20, 0x10));
    // A bitmap cannot be deleted while it is selected, so the old one goes back in before
    // DeleteObject.
    SelectObject(dc, old);
    DeleteObject(four);
    DeleteDC(dc);
}

TEST(DrawTransparentBitmap, PixelsOfTheTransparentColourLeaveTheTarget) {
    constexpr COLORREF kTransparent = RGB(128, 0, 0);
    Canvas source(4, 1);
    source.set(0, 0, RGB(255, 0, 0));
    source.set(1, 0, kTransparent);
    source.set(2, 0, RGB(0, 0, 255));
    source.set(3, 0, kTransparent);
    source.release();
    Canvas target(6, 1);
    // Drawn at x = 1, source pixel x lands on target x + 1. Targets 2 and 4 keep their colour
    // because source pixels 1 and 3 are transparent, 0 and 5 because the source does not reach
    // them.
    osDrawTransparentBitmap(target.dc(), source.bitmap(), 1, 0, kTransparent);
    const COLORREF expected[6] = {kSentinel, RGB(255, 0, 0), kSentinel, RGB(0, 0, 255), kSentinel, kSentinel};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(target.at(x, 0), expected[x]) << x;
}

}  // namespace

namespace {

TEST(MouseWheel, LinesComeFromTheSystemWhenItReportsAWheel) {
    UINT lines = 0;
    // Without a wheel, or when the query fails, there is no system value to compare with, so the
    // test is skipped.
    if (!GetSystemMetrics(SM_MOUSEWHEELPRESENT) || !SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        GTEST_SKIP() << "the system reports no wheel";
    // The system reports scrolling by pages as the largest UINT, which the cast turns into -1.
    EXPECT_EQ(shMouseWheelScrollLines(), static_cast<int>(lines));
}

}  // namespace
