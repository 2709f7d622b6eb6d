// The point symbols of line graphs: the engine's symbol bitmaps stamped at the points in the
// series' or the point's colour on a colour DIB and black on a two-colour bitmap, pixel by pixel
// from the 8 x 8 pixel maps of graph/symbol_bitmaps.txt, and one loaded bitmap per symbol shared by
// the series that show it.
#include <memory>
#include <tuple>

#include "graph/names.h"
#include "tests/graph/graph_fixture.h"

namespace {

using namespace qw::graph;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kBlue = RGB(0, 0, 255);

class Symbols : public qw_test::GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        BGR_Init(GetModuleHandleA(nullptr));  // the symbol bitmaps are the module's resources
        BGR_SetGraphType(graph, 11);
        BGR_SetTitle(graph, "");
        for (long axis = 0; axis < 3; ++axis)
            BGR_SetAxisLabel(graph, axis, "");
    }
    // The marker of series s (point 1) in the last drawing.
    const MarkerElement* marker(long s)
    {
        const Scene* drawn = graphScene(graph);
        for (const auto& e : drawn ? drawn->elements() : decltype(drawn->elements()){})
            if (auto* m = dynamic_cast<const MarkerElement*>(e.get()); m && m->series == s && m->point == 1)
                return m;
        return nullptr;
    }
};

// One point per series, so that no line runs through the symbol; a 500 x 300 graph gives symbols
// of (500 + 300) / 100 = 8 pixels, one pixel of the map each.
TEST_F(Symbols, EachSymbolIsItsBitmapInTheSeriesColour)
{
    const struct {
        long symbol;
        COLORREF centre;          // map pixel (4, 4)
        int ex, ey;               // a pixel of the edge
        COLORREF edge;
    } cases[] = {
        {1, kWhite, 0, 0, kRed},   // hollow box: the outline coloured, the inside white
        {2, kRed, 4, 0, kWhite},   // solid x: the centre coloured, the middle of the top edge white
        {8, kRed, 4, 0, kRed},     // solid box
        {13, kRed, 0, 0, kWhite},  // solid plus: the corner white
        {13, kRed, 3, 0, kRed},    //   the top of its upright bar coloured
    };
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 10);
    BGR_SetSeriesColor(graph, 1, 0x0000FF);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        ASSERT_EQ(BGR_SetSeriesBitmapEnum(graph, 1, c.symbol), 0);
        qw_test::Canvas canvas(500, 300);
        ASSERT_EQ(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 500, 300), 0);
        const MarkerElement* m = marker(1);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->size, 8);
        const long left = m->x - 4, top = m->y - 4;
        EXPECT_EQ(canvas.at(m->x, m->y), c.centre);
        EXPECT_EQ(canvas.at(left + c.ex, top + c.ey), c.edge);
        EXPECT_EQ(canvas.at(left - 1, m->y), kWhite) << "the plot around the symbol shows through";
    }

    // A point of its own colour stamps its symbol in that colour.
    ASSERT_EQ(BGR_SetSeriesBitmapEnum(graph, 1, 8), 0);
    BGR_SetItemColor(graph, 1, 1, 0xFF0000);
    qw_test::Canvas canvas(500, 300);
    BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 500, 300);
    const MarkerElement* m = marker(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(canvas.at(m->x, m->y), kBlue);
    EXPECT_EQ(canvas.at(m->x - 4, m->y - 4), kBlue);
}

// On a two-colour device the symbols come out black on white.
TEST_F(Symbols, ATwoColourDeviceGetsBlackSymbols)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 10);
    BGR_SetSeriesColor(graph, 1, 0x0000FF);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(500, 300, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    ASSERT_TRUE(monochromeDevice(dc)) << "a memory context over a one-bit bitmap";
    for (const auto& [symbol, inside] : {std::make_tuple(1L, kWhite), std::make_tuple(8L, kBlack)}) {
        SCOPED_TRACE(symbol);
        ASSERT_EQ(BGR_SetSeriesBitmapEnum(graph, 1, symbol), 0);
        PatBlt(dc, 0, 0, 500, 300, WHITENESS);
        ASSERT_EQ(BGR_ShowGraphDirect(graph, dc, dc, 0, 0, 500, 300), 0);
        const MarkerElement* m = marker(1);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(GetPixel(dc, m->x - 4, m->y - 4), kBlack);
        EXPECT_EQ(GetPixel(dc, m->x, m->y), inside);
        EXPECT_EQ(GetPixel(dc, m->x - 5, m->y), kWhite);
    }
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteDC(dc);
}

// Two series showing symbol 3 hold one loaded bitmap; it goes with the last of them.
TEST_F(Symbols, SeriesShowingOneSymbolShareItsBitmap)
{
    for (long s : {1L, 2L}) {
        ASSERT_EQ(BGR_CreateSeries(graph, s == 1 ? "a" : "b", 0), s);
        add(s, "x", 10.0 * s);
        ASSERT_EQ(BGR_SetSeriesBitmapEnum(graph, s, 3), 0);
    }
    qw_test::Canvas canvas(500, 300);
    ASSERT_EQ(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 500, 300), 0);
    EXPECT_EQ(loadedSymbolBitmaps(g), 1u);
    ASSERT_NE(g->series[0].symbol_hold.bitmap, nullptr);
    EXPECT_EQ(g->series[0].symbol_hold.bitmap, g->series[1].symbol_hold.bitmap);
    const HBITMAP shared = g->series[0].symbol_hold.bitmap->bitmap;
    EXPECT_EQ(GetObjectType(shared), static_cast<DWORD>(OBJ_BITMAP));

    ASSERT_EQ(BGR_DestroySeries(graph, 1), 0);
    BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 500, 300);
    EXPECT_EQ(GetObjectType(shared), static_cast<DWORD>(OBJ_BITMAP)) << "the second series still shows it";
    ASSERT_EQ(BGR_DestroySeries(graph, 1), 0);
    BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 500, 300);
    EXPECT_EQ(GetObjectType(shared), 0u) << "deleted with its last user";
    EXPECT_EQ(loadedSymbolBitmaps(g), 0u);
}

// A stamp at any size, larger or smaller than the bitmap and one size after another, gives the
// pixels of the bitmap stretched by the system in one step onto the target, its black pixels in
// the colour (SRCAND, then SRCPAINT), what lies around them left as it was.
TEST_F(Symbols, AStampOfAnySizeIsTheBitmapStretchedOntoTheTarget)
{
    constexpr COLORREF kInk = RGB(0, 0, 255), kGround = RGB(10, 200, 30);
    for (long code : {1L, 2L, 13L}) {
        const std::shared_ptr<SymbolBitmap> symbol =
            bgrBitmapLoadShared(GetModuleHandleA(nullptr), &g->symbol_bitmaps, bgrNameOfSymbol(code));
        ASSERT_NE(symbol, nullptr);
        for (long size : {14L, 8L, 9L, 14L, 21L, 6L, 3L}) {
            SCOPED_TRACE(testing::Message() << "symbol " << code << ", size " << size);
            qw_test::Canvas drawn(40, 40), expected(40, 40);
            for (qw_test::Canvas* c : {&drawn, &expected}) {
                HBRUSH ground = CreateSolidBrush(kGround);
                const RECT half{0, 0, 20, 40};
                FillRect(c->dc(), &half, ground);
                DeleteObject(ground);
            }
            SetTextColor(drawn.dc(), RGB(1, 2, 3));
            bgrBitmapDraw(symbol.get(), drawn.dc(), drawn.dc(), 20, 20, size, size, kInk);
            EXPECT_EQ(GetTextColor(drawn.dc()), RGB(1, 2, 3)) << "the target's colours are kept";
            HDC e = expected.dc();
            const int at = 20 - static_cast<int>(size) / 2, n = static_cast<int>(size);
            SetTextColor(e, kBlack);
            SetBkColor(e, kWhite);
            StretchBlt(e, at, at, n, n, symbol->source, 0, 0, 8, 8, SRCAND);
            SetTextColor(e, kInk);
            SetBkColor(e, kBlack);
            StretchBlt(e, at, at, n, n, symbol->source, 0, 0, 8, 8, SRCPAINT);
            int differ = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    differ += drawn.at(x, y) != expected.at(x, y);
            EXPECT_EQ(differ, 0);
        }
    }
}

// Codes without a built-in bitmap draw nothing and load nothing.
TEST_F(Symbols, CodesWithoutABitmapLoadNothing)
{
    Graph probe;
    SymbolHold hold;
    for (long code : {0L, 14L, 77L, 88L, 99L, -1L})
        EXPECT_EQ(symbolBitmap(&probe, &hold, code), nullptr) << code;
    EXPECT_TRUE(probe.symbol_bitmaps.empty());
    EXPECT_EQ(bgrBitmapLoadShared(GetModuleHandleA(nullptr), &probe.symbol_bitmaps, "NOSUCHSYMBOL"), nullptr);
    EXPECT_TRUE(probe.symbol_bitmaps.empty()) << "a bitmap that does not load leaves no link";
    EXPECT_NE(symbolBitmap(&probe, &hold, 12), nullptr);
    EXPECT_EQ(hold.bitmap->info.bmWidth, 8);
    EXPECT_EQ(hold.bitmap->info.bmBitsPixel, 1);
}

// A paint sets the colours and brush of stamps drawn one after another once for them all, and an
// axis's labels' settings once for them all: every stamp keeps its ink, even where two series of
// other colours share one bitmap and a point of the second has a colour of its own; a text after
// them whose background is opaque draws it in the target's own background mode; and the target
// gets its colours, mode, alignment and brush back.
TEST_F(Symbols, StampsAndLabelsOneAfterAnotherKeepTheirColoursAndTheTargetItsState)
{
    constexpr COLORREF kGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0);
    const char* categories[] = {"a", "b", "c"};
    for (long s : {1L, 2L}) {
        ASSERT_EQ(BGR_CreateSeries(graph, s == 1 ? "s1" : "s2", 0), s);
        for (int p = 0; p < 3; ++p)
            add(s, categories[p], 20.0 * s + 10 * p);
        ASSERT_EQ(BGR_SetSeriesBitmapEnum(graph, s, 8), 0);
        BGR_SetSeriesColor(graph, s, s == 1 ? 0x0000FF : 0xFF0000);
    }
    BGR_SetItemColor(graph, 2, 2, 0x00FF00);
    BGR_SetTitle(graph, "Title");
    BGR_DISPLAY_DEF title{};
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 1, &title), 0);
    title.back_colour = kYellow;  // opaque
    ASSERT_EQ(BGR_SetDisplayAttributes(graph, 1, &title), 0);

    qw_test::Canvas canvas(500, 300);
    HDC dc = canvas.dc();
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    SetBkMode(dc, OPAQUE);
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
    ASSERT_EQ(BGR_ShowGraphDirect(graph, dc, dc, 0, 0, 500, 300), 0);

    const Scene* drawn = graphScene(graph);
    ASSERT_NE(drawn, nullptr);
    const COLORREF ink[2][3] = {{kRed, kRed, kRed}, {kBlue, kGreen, kBlue}};
    int markers = 0, labels = 0;
    for (const auto& e : drawn->elements()) {
        if (auto* m = dynamic_cast<const MarkerElement*>(e.get())) {
            ++markers;
            EXPECT_EQ(canvas.at(m->x, m->y), ink[m->series - 1][m->point - 1]) << m->series << " " << m->point;
        }
        labels += e->clicked == kObjCategory;
    }
    EXPECT_EQ(markers, 6);
    EXPECT_EQ(labels, 3);
    const TextElement* heading = nullptr;
    for (const auto& e : drawn->elements())
        if (e->clicked == kObjTitle)
            heading = static_cast<const TextElement*>(e.get());
    ASSERT_NE(heading, nullptr);
    int yellow = 0;
    for (long y = heading->box.top; y < heading->box.top + heading->box.bottom; ++y)
        for (long x = heading->box.left; x < heading->box.left + heading->box.right; ++x)
            yellow += canvas.at(x, y) == kYellow;
    EXPECT_GT(yellow, 20) << "the title's background is drawn";

    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_RIGHT | TA_BOTTOM));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
}

}  // namespace
