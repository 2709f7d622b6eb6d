// Stamping point symbols: a line graph of 4 series x 500 points, each point showing its series'
// symbol, drawn with BGR_ShowGraphDirect into an 800 x 600 32-bpp DIB (the series draw no lines,
// so what is timed is the layout and the stamping), beside a plain loop that stamps one loaded
// 8 x 8 monochrome bitmap at 2,000 places with StretchBlt SRCAND and SRCPAINT into the same DIB.
// Each run checks that one stamped pixel carries its series' colour.
#include "benchmarks/support/pairs.h"

#include <stdio.h>

#include <cstdlib>

#include "foundation/storage.h"
#include "graph/elements.h"
#include "graph/graph.h"
#include "graph/layout.h"
#include "tests/support/dib_canvas.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kSeries = 4, kPoints = 500;
constexpr uint32_t kColours[kSeries] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};

// The 800 x 600 32-bpp DIB both sides draw into.
struct Dib : qw_test::Canvas {
    Dib() : Canvas(kWidth, kHeight) { PatBlt(dc(), 0, 0, kWidth, kHeight, WHITENESS); }
};

void fail(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    fprintf(stderr, "symbols_bench: %s\n", why);
}

void ShowGraphSymbols(benchmark::State& state)
{
    BGR_Init(GetModuleHandleA(nullptr));
    qwstg_context* storage = qwstg_begin(0);
    void* graph = BGR_CreateGraph(nullptr, storage, nullptr, kHeight, kWidth);
    BGR_SetGraphType(graph, 11);
    BGR_SetSeriesSort(graph, 0);
    BGR_SetCategorySort(graph, 0);
    for (long s = 1; s <= kSeries; ++s) {
        char name[8];
        snprintf(name, sizeof name, "s%ld", s);
        BGR_CreateSeries(graph, name, 0);
        BGR_SetSeriesColor(graph, s, kColours[s - 1]);
        BGR_SetSeriesBitmapEnum(graph, s, s == 1 ? 8 : s);  // a solid box first, for the check
        BGR_SetSeriesLineTypeEx(graph, s, 5, 1);             // no lines: the symbols alone
        for (int p = 0; p < kPoints; ++p) {
            char category[8];
            snprintf(category, sizeof category, "c%d", p);
            double value = 10 + (p * 7 + s * 13) % 90;
            BGR_VALUE_NODE nodes[2] = {{category, 0x0D00, 6}, {&value, 0x0D00, 4}};
            BGR_InsertItemObData(graph, s, 0, nodes, 2);
        }
    }
    Dib dib;
    for (auto _ : state)
        BGR_ShowGraphDirect(graph, dib.dc(), dib.dc(), 0, 0, kWidth, kHeight);
    // The first point of series 1 is a solid box in its colour.
    const qw::graph::Scene* drawn = qw::graph::graphScene(graph);
    const qw::graph::MarkerElement* first = nullptr;
    for (const auto& e : drawn ? drawn->elements() : decltype(drawn->elements()){})
        if (auto* m = dynamic_cast<const qw::graph::MarkerElement*>(e.get()); m && m->series == 1 && m->point == 1)
            first = m;
    if (!first || GetPixel(dib.dc(), first->x, first->y) != RGB(255, 0, 0))
        fail(state, "the first point's symbol is not stamped in its series' colour");
    BGR_DestroyGraph(graph);
    qwstg_end(storage);
}

void StretchBltSymbols(benchmark::State& state)
{
    // The engine's solid box: black pixels, drawn in the colour.
    static const WORD rows[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    HBITMAP symbol = CreateBitmap(8, 8, 1, 1, rows);
    Dib dib;
    HDC source = CreateCompatibleDC(dib.dc());
    HGDIOBJ old = SelectObject(source, symbol);
    for (auto _ : state) {
        PatBlt(dib.dc(), 0, 0, kWidth, kHeight, WHITENESS);
        for (int s = 0; s < kSeries; ++s)
            for (int p = 0; p < kPoints; ++p) {
                const int x = 40 + p * (kWidth - 80) / kPoints, y = 40 + (p * 7 + s * 13) % 90 * 5;
                SetTextColor(dib.dc(), RGB(0, 0, 0));
                SetBkColor(dib.dc(), RGB(255, 255, 255));
                StretchBlt(dib.dc(), x - 4, y - 4, 8, 8, source, 0, 0, 8, 8, SRCAND);
                SetTextColor(dib.dc(), kColours[s]);
                SetBkColor(dib.dc(), RGB(0, 0, 0));
                StretchBlt(dib.dc(), x - 4, y - 4, 8, 8, source, 0, 0, 8, 8, SRCPAINT);
            }
    }
    if (GetPixel(dib.dc(), 40, 40) != RGB(255, 0, 0))
        fail(state, "the reference's first stamp is not in its colour");
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(symbol);
}

}  // namespace

QW_BENCHMARK_PAIR(BGR_ShowGraphDirect_symbols, ShowGraphSymbols, StretchBltSymbols,
                  "2,000 StretchBlt SRCAND + SRCPAINT stamps of one 8 x 8 monochrome bitmap")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
