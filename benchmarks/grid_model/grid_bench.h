// What the grid syntax benchmarks share: the rows qwrfeng's attach installs (the compile needs
// the name index and the setting blocks), and their reference, one pass of the foundation
// tokenizer over a text: the tokens the compiler reads before it builds anything.
#ifndef QW_BENCHMARKS_GRID_MODEL_GRID_BENCH_H
#define QW_BENCHMARKS_GRID_MODEL_GRID_BENCH_H

#include <benchmark/benchmark.h>

#include <string>

#include "dlls/qwrfeng/wiring.h"
#include "foundation/services.h"

inline const bool kGridWiring = (qw::qwrfeng::install_wiring(), true);

inline void TokenizeText(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        qwstg_context* stg = qwstg_begin(0);
        shtokenizer* tok = shtokenInit(stg, nullptr, text.c_str());
        long tokens = 0;
        while (!shtokenCheck(tok, SHTOKEN_END)) {
            SH_TOKEN* t = shtoken(tok, SHTOKEN_ANY);
            if (!t)
                break;
            shtoken_release(stg, t);
            tokens++;
        }
        benchmark::DoNotOptimize(tokens);
        shtokenEnd(tok);
        qwstg_end(stg);
    }
}

#endif
