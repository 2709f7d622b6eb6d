// The p-code engine's fast loop on two hand-assembled routines with their locals in a routine
// instance: the integer loop s = s + i mod 7 for i = 1 to n (13 instructions per iteration), and
// the string loop s = s + "x", emptied whenever len(s) reaches 100. Each is timed alone (assembly
// and the session outside the timing) beside the same loop written in C++, and checks its result.
// scripts/bench also runs the loops in Lua 5.4 natively (benchmarks/interpreter/loops.lua) and
// prints the ratios against it, the figure the engine is measured by.
#include "benchmarks/support/pairs.h"

#include <cstdlib>
#include <string>

#include "tests/support/pcode_asm.h"

namespace {

void fail(benchmark::State& state, const char* what)
{
    state.SkipWithError(what);
}

void IntegerLoop(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    qwt::TestSession s;
    qwt::Locals locals(s, {qwt::kNullLongLocal, qwt::kNullLongLocal});
    auto routine = qwt::assemble(s, qwt::integer_loop_listing(n));
    long expected = 0;
    for (long i = 1; i <= n; ++i)
        expected += i % 7;
    for (auto _ : state) {
        qwt::RunResult r = qwt::run(s, routine->block());
        if (r.code != RT_EXEC_OK || r.as_long() != expected)
            return fail(state, "wrong sum");
    }
}

void IntegerLoopInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        long sum = 0;
        for (long i = 1; i <= n; ++i) {
            benchmark::DoNotOptimize(i);
            sum += i % 7;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void StringLoop(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    qwt::TestSession s;
    qwt::Locals locals(s, {{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING}, qwt::kNullLongLocal});
    auto routine = qwt::assemble(s, qwt::string_loop_listing(n));
    for (auto _ : state) {
        qwt::RunResult r = qwt::run(s, routine->block());
        if (r.code != RT_EXEC_OK || r.as_long() != n % 100)
            return fail(state, "wrong length");
    }
}

void StringLoopInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        std::string x;
        for (long i = 1; i <= n; ++i) {
            x = x + "x";
            if (x.size() == 100)
                x.clear();
        }
        benchmark::DoNotOptimize(x);
    }
}

}  // namespace

QW_BENCHMARK_PAIR(pcodeIntegerLoop, IntegerLoop, IntegerLoopInCpp, "the same loop compiled from C++")
    ->Arg(50000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeStringLoop, StringLoop, StringLoopInCpp, "the same loop over std::string")
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
