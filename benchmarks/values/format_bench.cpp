// shformatDouble with the mask "0.00" beside snprintf "%.2f", over the same doubles.
#include "benchmarks/support/pairs.h"

#include <cstdio>

#include "values/formats.h"

namespace {

// Zero, negatives, large magnitudes and values near a rounding boundary: -0.125 is an exact binary
// tie at two decimals, 0.005 is not.
const double kValues[] = {0.0, 1.5, -2.25, 1234.5678, 0.005, 99999.999, -0.125, 3.14159265358979, 1e7, 42.0};

const unsigned char* Mask() {
    static unsigned char mask[512];
    // The static initialiser runs on the first call only, so later calls reuse the compiled mask.
    static const bool compiled = shformatCmplNumericMask(mask, "0.00", sizeof mask) == SHFORMAT_OK;
    return compiled ? mask : nullptr;
}

void FormatDouble(benchmark::State& state) {
    // Fetched ahead of the loop so that compiling the mask stays out of the timed iterations.
    const unsigned char* mask = Mask();
    char out[64];
    for (auto _ : state) {
        for (double v : kValues) {
            shformatDouble(out, sizeof out, mask, v, 0);
            benchmark::DoNotOptimize(out);
        }
    }
    // One iteration formats all ten values, so the reported rate is per double: 1000 iterations
    // count as 10000 items.
    state.SetItemsProcessed(state.iterations() * (sizeof kValues / sizeof kValues[0]));
}

void Snprintf(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        for (double v : kValues) {
            snprintf(out, sizeof out, "%.2f", v);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * (sizeof kValues / sizeof kValues[0]));
}

}  // namespace

QW_BENCHMARK_PAIR(shformatDouble, FormatDouble, Snprintf, "snprintf \"%.2f\" of the same doubles");
