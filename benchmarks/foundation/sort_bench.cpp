// Sorting and binary search of the foundation beside the standard library doing the same work with
// the same stdcall comparator: sh_heapsort_direct (the runtime's own comparators) and sh_heapsort
// (foreign ones, through the checked call stub) beside std::sort of 1M pointers to random keys;
// sh_bin_search_direct and sh_bin_search beside std::lower_bound, 1M lookups in a table of 1M keys.
#include "benchmarks/support/pairs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/foundation.h"

namespace {

int QWAPI by_value(void* a, void* b) {
    uint32_t x = *static_cast<uint32_t*>(a), y = *static_cast<uint32_t*>(b);
    return x < y ? -1 : x > y;
}

int QWAPI key_order(const void* key, const void* entry) {
    uint32_t x = *static_cast<const uint32_t*>(key), y = *static_cast<const uint32_t*>(entry);
    return x < y ? -1 : x > y;
}

// Seeded and fixed: the same keys on every run.
const std::vector<uint32_t>& Keys(size_t n) {
    static std::vector<uint32_t> keys;
    if (keys.size() != n) {
        std::mt19937 random(20261227);
        keys.resize(n);
        for (uint32_t& k : keys)
            k = random();
    }
    return keys;
}

std::vector<void*> Pointers(size_t n) {
    const std::vector<uint32_t>& keys = Keys(n);
    std::vector<void*> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = const_cast<uint32_t*>(&keys[i]);
    return p;
}

// Each iteration copies the unsorted array and sorts the copy (the copy is the same on both sides).
template <class Sort>
void SortLoop(benchmark::State& state, Sort sort) {
    const std::vector<void*> unsorted = Pointers(static_cast<size_t>(state.range(0)));
    std::vector<void*> work(unsorted.size());
    for (auto _ : state) {
        memcpy(work.data(), unsorted.data(), unsorted.size() * sizeof(void*));
        sort(work.data(), static_cast<long>(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
}

void SortDirect(benchmark::State& state) {
    SortLoop(state, [](void** a, long n) { sh_heapsort_direct(a, n, by_value); });
}

void SortThroughStub(benchmark::State& state) {
    SortLoop(state, [](void** a, long n) { sh_heapsort(a, n, by_value); });
}

void StdSort(benchmark::State& state) {
    SortLoop(state, [](void** a, long n) { std::sort(a, a + n, [](void* x, void* y) { return by_value(x, y) < 0; }); });
}

// A sorted table of distinct keys and the keys to look up (every one present, in random order).
struct SearchData {
    std::vector<uint32_t> table;
    std::vector<uint32_t> lookups;
};

const SearchData& Search(size_t n) {
    static SearchData data;
    if (data.table.size() != n) {
        data.table.resize(n);
        for (size_t i = 0; i < n; ++i)
            data.table[i] = static_cast<uint32_t>(3 * i + 1);
        data.lookups = data.table;
        std::shuffle(data.lookups.begin(), data.lookups.end(), std::mt19937(7));
    }
    return data;
}

template <class Find>
void SearchLoop(benchmark::State& state, Find find) {
    const SearchData& d = Search(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        long sum = 0;
        for (uint32_t key : d.lookups)
            sum += find(d.table, key);
        benchmark::DoNotOptimize(sum);
    }
}

void SearchDirect(benchmark::State& state) {
    SearchLoop(state, [](const std::vector<uint32_t>& t, uint32_t key) {
        int found = 0;
        return sh_bin_search_direct(&key, t.data(), sizeof(uint32_t), static_cast<long>(t.size()), key_order, &found);
    });
}

void SearchThroughStub(benchmark::State& state) {
    SearchLoop(state, [](const std::vector<uint32_t>& t, uint32_t key) {
        int found = 0;
        return sh_bin_search(&key, t.data(), sizeof(uint32_t), static_cast<long>(t.size()), key_order, &found);
    });
}

void StdLowerBound(benchmark::State& state) {
    SearchLoop(state, [](const std::vector<uint32_t>& t, uint32_t key) {
        auto at = std::lower_bound(t.begin(), t.end(), key,
                                   [](uint32_t entry, uint32_t k) { return key_order(&entry, &k) < 0; });
        return static_cast<long>(at - t.begin());
    });
}

}  // namespace

QW_BENCHMARK_PAIR(sh_heapsort_direct, SortDirect, StdSort, "std::sort with the same comparator called directly")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(sh_heapsort, SortThroughStub, StdSort, "std::sort with the same comparator called directly")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(sh_bin_search_direct, SearchDirect, StdLowerBound,
                  "std::lower_bound with the same comparator called directly")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(sh_bin_search, SearchThroughStub, StdLowerBound,
                  "std::lower_bound with the same comparator called directly")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
