// rfCompile of a generated grid of 50, 500 and 5,000 objects, beside one pass of the foundation
// tokenizer over the same text: the compiler reads those same tokens, so the ratio is what
// building the records costs on top of reading the text.
#include "benchmarks/support/pairs.h"
#include "benchmarks/grid_model/grid_bench.h"

#include <cstdio>
#include <string>

#include "foundation/services.h"
#include "grid/model/model.h"

namespace {

constexpr int kColumns = 20;

// A grid of `objects` objects over a table of kColumns columns: column objects in the detail
// band, headings in the header and computed fields in the summary, in turn, each with the
// attributes a painter writes.
std::string GeneratedGrid(int objects)
{
    std::string s =
        "release 9;\r\nrowframe(units=0 timer_interval=0 color=1073741824 processing=0 )\r\n"
        "header(height=72)\r\nsummary(height=80)\r\nfooter(height=0)\r\ndetail(height=84)\r\ntable(\r\n";
    char buf[512];
    for (int c = 1; c <= kColumns; c++) {
        snprintf(buf, sizeof buf, "\tcolumn=(type=%s updatewhereclause=yes name=c%d dbname=\"t.c%d\")\r\n",
                 c % 2 ? "char(20)" : "number", c, c);
        s += buf;
    }
    s += "\tretrieve=\"SELECT * FROM t\")\r\n";
    const char* font =
        "font.face=\"Arial\" font.height=\"-8\" font.weight=\"400\" font.charset=\"0\" "
        "font.pitch=\"2\" font.family=\"2\" font.underline=\"0\" font.italic=\"0\" "
        "font.strikethrough=\"0\" border=\"0\" color=\"0\" background.mode=\"1\" background.color=\"0\"";
    for (int i = 0; i < objects; i++) {
        int id = i % kColumns + 1;
        int x = (i % 10) * 100;
        int pair = (i / 3) % (kColumns / 2);  // a number column (even) and a text column (odd)
        switch (i % 3) {
        case 0:
            snprintf(buf, sizeof buf,
                     "column(band=detail id=%d x=\"%d\" y=\"4\" height=\"76\" width=\"90\" format=\"[general]\" "
                     "alignment=\"0\" %s name=o%d)\r\n",
                     id, x, font, i);
            break;
        case 1:
            snprintf(buf, sizeof buf,
                     "text(band=header text=\"Heading %d\" x=\"%d\" y=\"4\" height=\"64\" width=\"90\" "
                     "alignment=\"2\" %s name=o%d)\r\n",
                     i, x, font, i);
            break;
        default:
            snprintf(buf, sizeof buf,
                     "compute(band=summary x=\"%d\" y=\"4\" height=\"60\" width=\"90\" alignment=\"1\" "
                     "expression=\"c%d * 2 + len(c%d)\" %s name=o%d)\r\n",
                     x, 2 * (pair + 1), 2 * pair + 1, font, i);
            break;
        }
        s += buf;
    }
    return s;
}

void CompileGrid(benchmark::State& state)
{
    const std::string text = GeneratedGrid(static_cast<int>(state.range(0)));
    char error[RF_COMPILE_ERROR_SIZE] = "";
    for (auto _ : state) {
        RF_INSTANCE* grid = rfCompile(text.c_str(), error, nullptr, 0);
        if (!grid) {
            state.SkipWithError(error);
            break;
        }
        if (grid->object_count != state.range(0)) {
            state.SkipWithError("the generated grid has another number of objects");
            rfFree(grid);
            break;
        }
        rfFree(grid);
    }
}

void TokenizeGrid(benchmark::State& state)
{
    TokenizeText(state, GeneratedGrid(static_cast<int>(state.range(0))));
}

QW_BENCHMARK_PAIR(rfCompile, CompileGrid, TokenizeGrid, "one pass of the foundation tokenizer over the same text")
    ->Arg(50)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
