// Benchmarks are pairs: the system's path and an honest reference for the same work, run side by
// side in one process, so what is read is a ratio that holds from one machine to the next rather
// than an absolute time. The main of every benchmark executable (support/bench_main.cpp) prints,
// after Google Benchmark's own lines, one table row per argument: both times and their ratio.
//
// Adding one (see the README): write the two functions over benchmark::State, then
//     QW_BENCHMARK_PAIR(rfCompile, CompileGrid, TokenizeGrid,
//                       "one pass of the foundation tokenizer over the same text")->Arg(50)->Arg(500);
// registers "rfCompile" and "rfCompile:reference" with the same arguments.
#ifndef QW_BENCHMARKS_SUPPORT_PAIRS_H
#define QW_BENCHMARKS_SUPPORT_PAIRS_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace qw::benchmarks {

using BenchFn = void (*)(benchmark::State&);

// The two registered benchmarks of a pair; arguments given to it go to both.
class Pair {
public:
    Pair(const char* name, BenchFn system, BenchFn reference, const char* reference_is);
    Pair* Arg(int64_t argument);
    Pair* Unit(benchmark::TimeUnit unit);
    // Runs each side this many times, so that the table's medians are over as many runs.
    Pair* Repetitions(int runs);

private:
    benchmark::internal::Benchmark* system_;
    benchmark::internal::Benchmark* reference_;
};

// The suffix of a reference's name.
constexpr char kReferenceSuffix[] = ":reference";

// What each pair's reference is, by the pair's name, for the table's notes.
struct ReferenceNote {
    std::string name;
    std::string reference_is;
};
const std::vector<ReferenceNote>& ReferenceNotes();

}  // namespace qw::benchmarks

#define QW_BENCHMARK_CONCAT2(a, b) a##b
#define QW_BENCHMARK_CONCAT(a, b) QW_BENCHMARK_CONCAT2(a, b)
#define QW_BENCHMARK_PAIR(name, system, reference, reference_is)                                                  \
    static ::qw::benchmarks::Pair* QW_BENCHMARK_CONCAT(qw_benchmark_pair_, __LINE__)                                         \
        [[maybe_unused]] = (new ::qw::benchmarks::Pair(#name, system, reference, reference_is))

#endif
