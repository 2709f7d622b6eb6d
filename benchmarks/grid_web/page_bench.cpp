// A web page of a tabular grid beside a plain loop that writes the same table: 5,000 rows of six
// columns (long, char(20) holding "<&\"" in one value in ten, number, date, decimal, char(40)) in
// data(...) made with a fixed seed, the detail band's columns side by side without gaps. Grid side,
// per iteration: rfHtmlPageText in the table renderer (no input form, web mode ignored). Plain side:
// one TR a row and one TD a cell, each cell text (taken from rfGetItemTextWorker before the clock
// starts) through the same HTML escape, appended to one growing std::string. Each run checks that
// the page is as long as the first run's, and that it holds the last row's texts.
#include "benchmarks/support/pairs.h"

#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "grid/web/web.h"

namespace {

constexpr int kRows = 5000;
constexpr int kColumns = 6;

int QWAPI answerBox(const char*, const char*, unsigned int) { return IDOK; }

std::string Syntax()
{
    std::string s =
        "release 9;\nrowframe(units=1 color=\"16777215\")\nheader(height=0)\nsummary(height=0)\nfooter(height=0)\n"
        "detail(height=20)\n"
        "table(column=(type=long name=id) column=(type=char(20) name=name) column=(type=number name=amount) "
        "column=(type=date name=day) column=(type=decimal(2) name=price) column=(type=char(40) name=note))\n";
    for (int c = 1; c <= kColumns; ++c)
        s += "column(band=detail id=" + std::to_string(c) + " x=\"" + std::to_string(100 * (c - 1)) +
             "\" y=\"0\" width=\"100\" height=\"16\" font.face=\"Arial\" font.height=\"-10\")\n";
    std::mt19937 random(20261230);
    s += "data(";
    for (int r = 0; r < kRows; ++r) {
        std::string name(1 + random() % 19, 'a');
        for (char& ch : name)
            ch = static_cast<char>('a' + random() % 26);
        if (r % 10 == 0)
            name = "a<b&c~\"d";
        std::string note(10 + random() % 30, 'n');
        char row[256];
        snprintf(row, sizeof row, "%d \"%s\" %u.%02u 20%02u-%02u-%02u %u.%02u \"%s\" ", r + 1, name.c_str(),
                 static_cast<unsigned>(random() % 100000), static_cast<unsigned>(random() % 100),
                 static_cast<unsigned>(random() % 30), static_cast<unsigned>(1 + random() % 12),
                 static_cast<unsigned>(1 + random() % 28), static_cast<unsigned>(random() % 1000),
                 static_cast<unsigned>(random() % 100), note.c_str());
        s += row;
    }
    s += ")\n";
    return s;
}

struct Fixture {
    Fixture()
    {
        osSetMessageBoxHook(answerBox);
        qw::qwrfeng::install_wiring();
        rfEngineInit(GetModuleHandleA(nullptr));
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(Syntax().c_str(), error, nullptr, 0);
        if (!grid) {
            fprintf(stderr, "%s\n", error);
            return;
        }
        rfSetupInstance(grid);
        for (long r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) {
                char text[128] = {};
                rfGetItemTextWorker(grid, r, c, text, sizeof text - 1, RF_PRIMARY, 0);
                cells.push_back(text);
            }
    }
    RF_INSTANCE* grid = nullptr;
    std::vector<std::string> cells;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

size_t PageOnce(RF_INSTANCE* grid, std::string* last)
{
    RF_SYNTAX_WRITER h{grid->stg, grid->stg_pool, nullptr, 0, 0, 0};
    RF_SYNTAX_WRITER b{grid->stg, grid->stg_pool, nullptr, 0, 0, 0};
    qw::grid::web::rfHtmlPageText(grid, 1, 1, b.stg, b.pool, &h.text, &h.capacity, &h.length, &b.text, &b.capacity, &b.length);
    const size_t length = b.length;
    if (last && b.text)
        *last = std::string(b.text).substr(length > 2000 ? length - 2000 : 0);
    qwstg_fee(grid->stg, h.text);
    qwstg_fee(grid->stg, b.text);
    return length;
}

void PageGrid(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.grid) {
        state.SkipWithError("the grid did not compile");
        return;
    }
    std::string tail;
    const size_t first = PageOnce(f.grid, &tail);
    if (tail.find(f.cells[(kRows - 1) * kColumns + kColumns - 1]) == std::string::npos) {
        state.SkipWithError("the page does not hold the last row");
        return;
    }
    for (auto _ : state) {
        const size_t length = PageOnce(f.grid, nullptr);
        if (length != first) {
            state.SkipWithError("a run wrote a page of another length");
            return;
        }
        benchmark::DoNotOptimize(length);
    }
}

void PagePlain(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.grid) {
        state.SkipWithError("the grid did not compile");
        return;
    }
    size_t first = 0;
    for (auto _ : state) {
        std::string page = "<TABLE>\r\n";
        RF_HTML_BUFFER escaped{};
        for (int r = 0; r < kRows; ++r) {
            page += "<TR>\r\n";
            for (int c = 0; c < kColumns; ++c) {
                escaped.length = 0;
                qw::grid::web::rfHtmlEscape(&escaped, f.cells[r * kColumns + c].c_str(), 0);
                page += "    <TD>";
                page.append(escaped.text ? escaped.text : "", escaped.length);
                page += "</TD>\r\n";
            }
            page += "</TR>\r\n";
        }
        page += "</TABLE>\r\n";
        qw::grid::web::rfHtmlBufFree(&escaped);
        if (first == 0)
            first = page.size();
        else if (page.size() != first) {
            state.SkipWithError("a run wrote a table of another length");
            return;
        }
        benchmark::DoNotOptimize(page.data());
    }
}

QW_BENCHMARK_PAIR(rfHtmlPageText, PageGrid, PagePlain,
                  "a plain loop writing the same cells through the same escape into one std::string");

}  // namespace
