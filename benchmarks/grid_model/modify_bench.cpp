// Modify of one attribute of one object ("x.width=120") of a small grid, 10,000 statements a run,
// beside what such a statement needs at the least: the text split at its dot and its equals sign,
// the object looked up by name in an unordered_map and the number assigned. After the runs the
// grid's Describe must answer the width set, and the plain side's object must hold it.
#include "benchmarks/support/pairs.h"
#include "benchmarks/grid_model/grid_bench.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "grid/model/model.h"

namespace {

constexpr int kStatements = 10000;

const char kGrid[] =
    "release 9;\ndetail(height=80)\ntable(column=(type=long name=a) column=(type=char(20) name=b))\n"
    "text(band=detail text=\"A\" x=10 y=4 width=200 height=60 name=a_t)\n"
    "column(band=detail id=1 x=220 y=4 width=300 height=60 name=x)\n"
    "column(band=detail id=2 x=530 y=4 width=300 height=60 name=y)\n";

void ModifyWidth(benchmark::State& state)
{
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* g = rfCompile(kGrid, error, nullptr, 0);
    if (!g) {
        state.SkipWithError(error);
        return;
    }
    long failed = 0;
    for (auto _ : state)
        for (int i = 0; i < kStatements; ++i)
            if (char* answer = rfModifyCore(g, "x.width=120")) {
                ++failed;
                qwstg_fee(g->stg, answer);
            }
    char* width = rfDescribeCore(g, "x.width");
    if (failed || !width || strcmp(width, "120") != 0)
        state.SkipWithError("Modify did not set the width");
    if (width)
        qwstg_fee(g->stg, width);
    rfFree(g);
}

struct PlainObject {
    long x = 220, width = 300;
};

void PlainAssign(benchmark::State& state)
{
    std::unordered_map<std::string, PlainObject> objects{{"a_t", {}}, {"x", {}}, {"y", {}}};
    const char* statement = "x.width=120";
    for (auto _ : state)
        for (int i = 0; i < kStatements; ++i) {
            benchmark::DoNotOptimize(statement);
            const char* dot = strchr(statement, '.');
            const char* equals = dot ? strchr(dot, '=') : nullptr;
            if (!equals)
                continue;
            auto it = objects.find(std::string(statement, dot));
            if (it == objects.end())
                continue;
            std::string attribute(dot + 1, equals);
            if (attribute == "width")
                it->second.width = strtol(equals + 1, nullptr, 10);
            else if (attribute == "x")
                it->second.x = strtol(equals + 1, nullptr, 10);
            benchmark::ClobberMemory();
        }
    if (objects["x"].width != 120)
        state.SkipWithError("the plain object's width is not set");
}

}  // namespace

QW_BENCHMARK_PAIR(rfModify, ModifyWidth, PlainAssign,
                  "a split at the dot and the equals sign, an unordered_map lookup and the assignment (10,000 "
                  "statements)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
