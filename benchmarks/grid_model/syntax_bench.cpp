// The grid syntax of a generated tabular grid of 250 columns (a heading in the header and a column
// object in the detail for each: 500 objects, about 190 KB with the attributes a painter writes):
// rfCompile and rfFree of the text, Describe "rowframe.syntax" of the compiled grid, and the
// compile of the written text. References: one tokenizer pass over the same text for the
// compiles, and building a text of the same length from the same pieces for the writer.
#include "benchmarks/support/pairs.h"
#include "benchmarks/grid_model/grid_bench.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "foundation/services.h"
#include "grid/model/model.h"

namespace {

constexpr int kColumns = 250;

// Seeded and fixed: the same text on every run.
std::string TabularGrid()
{
    std::mt19937 random(20261227);
    std::string s = "release 9;\r\nrowframe(units=0 timer_interval=0 color=1073741824 processing=1 "
                    "print.margin.bottom=24 print.margin.left=24 print.margin.right=24 print.margin.top=24 "
                    "print.preview.buttons=no )\r\nheader(height=72 color=\"536870912\" )\r\nsummary(height=0 )\r\n"
                    "footer(height=0 )\r\ndetail(height=84 color=\"536870912\" )\r\ntable(\r\n";
    char buf[1024];
    std::string select = "SELECT ";
    for (int c = 1; c <= kColumns; c++) {
        snprintf(buf, sizeof buf, "\tcolumn=(type=%s update=yes updatewhereclause=yes %sname=col_%d dbname=\"emp.col_%d\")\r\n",
                 c % 3 == 0 ? "number" : c % 3 == 1 ? "char(40)" : "long", c == 1 ? "key=yes " : "", c, c);
        s += buf;
        select += (c > 1 ? ", col_" : "col_") + std::to_string(c);
    }
    s += "\tretrieve=\"" + select + " FROM emp WHERE col_1 = :id\" update=\"emp\" updatewhere=1 updatekeyinplace=no "
         "arguments=((\"id\", string)))\r\n";
    const char* font = "font.face=\"MS Sans Serif\" font.height=\"-8\" font.weight=\"400\" font.family=\"2\" "
                       "font.pitch=\"2\" font.charset=\"0\" background.mode=\"1\" background.color=\"536870912\"";
    for (int c = 1; c <= kColumns; c++) {
        int x = 9 + (c - 1) * 339;
        int width = 300 + static_cast<int>(random() % 60);
        snprintf(buf, sizeof buf,
                 "text(band=header alignment=\"2\" text=\"Column %d\" border=\"0\" color=\"33554432\" x=\"%d\" y=\"4\" "
                 "height=\"64\" width=\"%d\" html.valueishtml=\"0\" name=col_%d_t visible=\"1\" %s )\r\n",
                 c, x, width, c, font);
        s += buf;
        snprintf(buf, sizeof buf,
                 "column(band=detail id=%d alignment=\"%d\" tabsequence=%d border=\"0\" color=\"33554432\" x=\"%d\" y=\"4\" "
                 "height=\"76\" width=\"%d\" format=\"[general]\" html.valueishtml=\"0\" name=col_%d visible=\"1\" "
                 "edit.limit=%d edit.case=any edit.focusrectangle=no edit.autoselect=yes edit.autohscroll=yes %s )\r\n",
                 c, c % 3 == 1 ? 0 : 1, c * 10, x, width, c, c % 3 == 1 ? 40 : 0, font);
        s += buf;
    }
    s += "htmltable(border=\"1\" )\r\n";
    return s;
}

const std::string& Text()
{
    static const std::string text = TabularGrid();
    return text;
}

// The written syntax of the compiled grid (what the written-text compile reads).
const std::string& WrittenText()
{
    static const std::string text = [] {
        RF_INSTANCE* grid = rfCompile(Text().c_str(), nullptr, nullptr, 0);
        char* written = grid ? rfDescribeCore(grid, "rowframe.syntax") : nullptr;
        std::string s = written ? written : "";
        rfPoolFree(grid, written);
        rfFree(grid);
        return s;
    }();
    return text;
}

void Compile(benchmark::State& state, const std::string& text)
{
    char error[RF_COMPILE_ERROR_SIZE] = "";
    for (auto _ : state) {
        RF_INSTANCE* grid = rfCompile(text.c_str(), error, nullptr, 0);
        if (!grid || grid->object_count != 2 * kColumns) {
            state.SkipWithError(grid ? "the grid has another number of objects" : error);
            rfFree(grid);
            break;
        }
        rfFree(grid);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void CompileTabular(benchmark::State& state) { Compile(state, Text()); }
void TokenizeTabular(benchmark::State& state) { TokenizeText(state, Text()); }
void CompileWritten(benchmark::State& state) { Compile(state, WrittenText()); }
void TokenizeWritten(benchmark::State& state) { TokenizeText(state, WrittenText()); }

void WriteSyntax(benchmark::State& state)
{
    RF_INSTANCE* grid = rfCompile(Text().c_str(), nullptr, nullptr, 0);
    if (!grid) {
        state.SkipWithError("the grid does not compile");
        return;
    }
    for (auto _ : state) {
        char* written = rfDescribeCore(grid, "rowframe.syntax");
        benchmark::DoNotOptimize(written);
        rfPoolFree(grid, written);
    }
    rfFree(grid);
}

// The same number of bytes appended through the one text builder, in attribute-sized pieces.
void BuildText(benchmark::State& state)
{
    const std::string& text = WrittenText();
    qwstg_context* stg = qwstg_begin(0);
    for (auto _ : state) {
        char* buf = nullptr;
        size_t cap = 0, len = 0;
        char piece[24];
        for (size_t at = 0; at < text.size(); at += sizeof piece - 1) {
            snprintf(piece, sizeof piece, "%.*s", static_cast<int>(sizeof piece - 1), text.c_str() + at);
            rfStrAppend(stg, nullptr, &buf, &cap, &len, piece);
        }
        benchmark::DoNotOptimize(buf);
        qwstg_fee(stg, buf);
    }
    qwstg_end(stg);
}

QW_BENCHMARK_PAIR(rfCompile_tabular500, CompileTabular, TokenizeTabular,
                  "one pass of the foundation tokenizer over the same text")
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(rowframe_syntax_500, WriteSyntax, BuildText,
                  "a text of the same length appended from 23-byte pieces")
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(rfCompile_written500, CompileWritten, TokenizeWritten,
                  "one pass of the foundation tokenizer over the written text")
    ->Unit(benchmark::kMillisecond);

}  // namespace
