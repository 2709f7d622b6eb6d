// Hash lookups of the foundation beside std::unordered_map: a table of 1M key texts, made with the
// bucket count given as the argument (the runtime makes tables of 31 to a few thousand buckets),
// and 64K lookups of keys that are present, in random order.
#include "benchmarks/support/pairs.h"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/foundation.h"

namespace {

constexpr size_t kKeys = 1 << 20;
constexpr size_t kLookups = 1 << 16;

struct Keys {
    std::vector<std::string> texts;
    std::vector<const char*> lookups;
};

const Keys& TheKeys() {
    static const Keys keys = [] {
        Keys k;
        for (size_t i = 0; i < kKeys; ++i)
            k.texts.push_back("column_" + std::to_string(i * 2654435761u % 100000007u));
        std::mt19937 random(11);
        for (size_t i = 0; i < kLookups; ++i)
            k.lookups.push_back(k.texts[random() % kKeys].c_str());
        return k;
    }();
    return keys;
}

void HashLookup(benchmark::State& state) {
    const Keys& keys = TheKeys();
    qwstg_context* context = qwstg_begin(0);
    shhash* table = shhash_new(static_cast<long>(state.range(0)), nullptr, 0, 0, context, nullptr);
    for (const std::string& t : keys.texts)
        shhash_insert(table, const_cast<char*>(t.c_str()));
    for (auto _ : state) {
        size_t found = 0;
        for (const char* k : keys.lookups)
            found += shhash_search(table, k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    shhash_delete(table);
    qwstg_end(context);
}

void UnorderedMapLookup(benchmark::State& state) {
    const Keys& keys = TheKeys();
    std::unordered_map<std::string_view, const char*> map;
    for (const std::string& t : keys.texts)
        map.emplace(t, t.c_str());
    for (auto _ : state) {
        size_t found = 0;
        for (const char* k : keys.lookups)
            found += map.find(k) != map.end();
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

QW_BENCHMARK_PAIR(shhash_search, HashLookup, UnorderedMapLookup,
                  "std::unordered_map<std::string_view, ...>::find over the same keys")
    ->Arg(31)
    ->Arg(4099)
    ->Unit(benchmark::kMillisecond);
