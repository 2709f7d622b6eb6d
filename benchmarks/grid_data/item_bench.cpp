// Item access of a grid in memory storage beside plain C++ storage doing the least the same answer
// needs: 100,000 rows of (long, char(20)), made with a fixed seed, 1% nulls in each column.
// GetItemNumber of the long column at every row beside a bounds-checked read of a vector of
// optional longs; SetItem of the long column at every row beside a bounds-checked store that marks
// the row modified; GetItemString of the text column named at every row beside an unordered_map
// lookup of the name and a copy of the text. Each side checks its sum or its texts after the runs.
// The rows are stored item by item, each value a block of its own (the slowest form a grid's rows
// take); the WholeRows pairs read and write the same rows stored whole, as a retrieve or an import
// stores them. SetItemDouble writes a number column of the same rows stored whole beside the same
// store of optional doubles. The Million pairs set the long of 1,000,000 rows stored whole (a long
// and an eight-character text each), beside the same store of optional longs and modified marks,
// and beside a store of each row's long into a record of its own that holds its null and
// modified marks beside it; the First and Second pairs time a pass of the first changes of rows
// just made unmodified and the pass after it, beside records that keep the original beside the
// long.
#include "benchmarks/support/pairs.h"

#include <string.h>

#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"

namespace {

constexpr int32_t kRows = 100000;

struct Row {
    std::optional<int32_t> x;
    std::optional<std::string> name;
};

const std::vector<Row>& Rows()
{
    static std::vector<Row> rows = [] {
        std::mt19937 random(20261230);
        std::vector<Row> r(kRows);
        for (Row& row : r) {
            if (random() % 100)
                row.x = static_cast<int32_t>(random() % 1000000);
            if (random() % 100) {
                std::string name(1 + random() % 20, ' ');
                for (char& c : name)
                    c = static_cast<char>('a' + random() % 26);
                row.name = name;
            }
        }
        return r;
    }();
    return rows;
}

/* A grid holding the rows, made once: the readers' (0) and SetItem's (1), whose longs it writes;
 * item by item, each value a block of its own (2 and 3: whole rows, as a retrieve stores them). */
RF_INSTANCE* MakeGrid(bool whole_rows = false)
{
    {
        qw::qwrfeng::install_wiring();
        char error[RF_COMPILE_ERROR_SIZE];
        RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=long name=x) column=(type=char(20) name=name))\n",
                                   error, nullptr, 0);
        if (whole_rows) {
            for (const Row& row : Rows()) {
                RF_ROW_VALUE values[2] = {
                    {1, row.x ? &*row.x : nullptr, sizeof(int32_t), false},
                    {2, row.name ? row.name->c_str() : nullptr, row.name ? static_cast<uint32_t>(row.name->size()) : 0,
                     true}};
                rfBufferAppendRow(g, RF_PRIMARY, values, 2);
            }
            return g;
        }
        int32_t r = 0;
        for (const Row& row : Rows()) {
            int32_t* x = nullptr;
            if (row.x) {
                x = static_cast<int32_t*>(qwstg_alc(g->stg, sizeof(int32_t), g->stg_pool));
                *x = *row.x;
            }
            rfRowStoreItem(g, r, 1, x);
            rfRowStoreItem(g, r, 2, row.name ? qwstg_strdup(g->stg, row.name->c_str(), g->stg_pool) : nullptr);
            ++r;
        }
        return g;
    }
}

RF_INSTANCE* Grid(int which)
{
    static RF_INSTANCE* grids[4] = {MakeGrid(), MakeGrid(), MakeGrid(true), MakeGrid(true)};
    return grids[which];
}

/* The rows stored whole with the long as a number: SetItemDouble's grid, made once. */
RF_INSTANCE* NumberGrid()
{
    static RF_INSTANCE* grid = [] {
        qw::qwrfeng::install_wiring();
        char error[RF_COMPILE_ERROR_SIZE];
        RF_INSTANCE* g = rfCompile(
            "release 9;\ntable(column=(type=number name=y) column=(type=char(20) name=name))\n", error, nullptr,
            0);
        for (const Row& row : Rows()) {
            const double y = row.x ? *row.x : 0;
            RF_ROW_VALUE values[2] = {{1, row.x ? &y : nullptr, sizeof(double), false},
                                      {2, row.name ? row.name->c_str() : nullptr,
                                       row.name ? static_cast<uint32_t>(row.name->size()) : 0, true}};
            rfBufferAppendRow(g, RF_PRIMARY, values, 2);
        }
        return g;
    }();
    return grid;
}

/* The sum of the longs that are not null, as both sides must answer it. */
double ExpectedSum()
{
    double sum = 0;
    for (const Row& row : Rows())
        if (row.x)
            sum += *row.x;
    return sum;
}

void GetItemNumberOf(benchmark::State& state, RF_INSTANCE* g)
{
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (long r = 1; r <= kRows; ++r) {
            double d = 0;
            if (rfGetItemDoubleWorker(g, r, 1, &d, RF_PRIMARY, 0) == RF_OK && !rfIsNullNumber(d))
                sum += d;
        }
    }
    if (sum != ExpectedSum())
        state.SkipWithError("the grid's longs do not add up to the rows'");
}
void GetItemNumber(benchmark::State& state) { GetItemNumberOf(state, Grid(0)); }
void GetItemNumberWholeRows(benchmark::State& state) { GetItemNumberOf(state, Grid(2)); }

/* Plain storage: a vector of optional longs read through a bounds check into a double. */
std::vector<std::optional<int32_t>>& PlainLongs()
{
    static std::vector<std::optional<int32_t>> longs = [] {
        std::vector<std::optional<int32_t>> v;
        for (const Row& row : Rows())
            v.push_back(row.x);
        return v;
    }();
    return longs;
}

void PlainGetNumber(benchmark::State& state)
{
    auto& longs = PlainLongs();
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (long r = 1; r <= kRows; ++r) {
            if (r < 1 || r > static_cast<long>(longs.size()))
                continue;
            const std::optional<int32_t>& v = longs[static_cast<size_t>(r - 1)];
            double d = v ? static_cast<double>(*v) : 0;
            benchmark::DoNotOptimize(d);
            if (v)
                sum += d;
        }
    }
    if (sum != ExpectedSum())
        state.SkipWithError("the plain longs do not add up to the rows'");
}

void SetItemLongOf(benchmark::State& state, RF_INSTANCE* g)
{
    long failed = 0;
    for (auto _ : state)
        for (long r = 1; r <= kRows; ++r) {
            long v = r;
            failed += rfSetItemLongWorker(g, r, 1, &v) != RF_OK;
        }
    double sum = 0;
    for (long r = 1; r <= kRows; ++r) {
        double d = 0;
        rfGetItemDoubleWorker(g, r, 1, &d, RF_PRIMARY, 0);
        sum += d;
    }
    if (failed || sum != static_cast<double>(kRows) * (kRows + 1) / 2)
        state.SkipWithError("SetItem did not store every row's long");
}
void SetItemLong(benchmark::State& state) { SetItemLongOf(state, Grid(1)); }
void SetItemLongWholeRows(benchmark::State& state) { SetItemLongOf(state, Grid(3)); }

/* The floor of a set: rows 1 to rows of a store of optional longs take their row number, each
 * checked against the store's size and marked modified, as the grid's checked set does. */
void PlainStoreLongs(benchmark::State& state, std::vector<std::optional<int32_t>> longs, long rows)
{
    std::vector<uint8_t> modified(longs.size());
    for (auto _ : state) {
        for (long r = 1; r <= rows; ++r) {
            if (r < 1 || r > static_cast<long>(longs.size()))
                continue;
            longs[static_cast<size_t>(r - 1)] = static_cast<int32_t>(r);
            modified[static_cast<size_t>(r - 1)] = 1;
        }
        benchmark::ClobberMemory();
    }
    double sum = 0;
    for (const auto& v : longs)
        sum += *v;
    if (sum != static_cast<double>(rows) * (rows + 1) / 2)
        state.SkipWithError("the plain store did not store every row's long");
}

void PlainSetLong(benchmark::State& state) { PlainStoreLongs(state, PlainLongs(), kRows); }

void SetItemDouble(benchmark::State& state)
{
    RF_INSTANCE* g = NumberGrid();
    long failed = 0;
    for (auto _ : state)
        for (long r = 1; r <= kRows; ++r) {
            const double v = static_cast<double>(r) + 0.5;
            failed += rfSetItemDoubleWorker(g, r, 1, &v) != RF_OK;
        }
    double sum = 0;
    for (long r = 1; r <= kRows; ++r) {
        double d = 0;
        rfGetItemDoubleWorker(g, r, 1, &d, RF_PRIMARY, 0);
        sum += d;
    }
    if (failed || sum != static_cast<double>(kRows) * (kRows + 1) / 2 + kRows * 0.5)
        state.SkipWithError("SetItem did not store every row's double");
}

void PlainSetDouble(benchmark::State& state)
{
    std::vector<std::optional<double>> numbers;
    for (const Row& row : Rows())
        numbers.push_back(row.x ? std::optional<double>(*row.x) : std::nullopt);
    std::vector<uint8_t> modified(numbers.size());
    for (auto _ : state) {
        for (long r = 1; r <= kRows; ++r) {
            if (r < 1 || r > static_cast<long>(numbers.size()))
                continue;
            numbers[static_cast<size_t>(r - 1)] = static_cast<double>(r) + 0.5;
            modified[static_cast<size_t>(r - 1)] = 1;
        }
        benchmark::ClobberMemory();
    }
    double sum = 0;
    for (const auto& v : numbers)
        sum += *v;
    if (sum != static_cast<double>(kRows) * (kRows + 1) / 2 + kRows * 0.5)
        state.SkipWithError("the plain store did not store every row's double");
}

/* 1,000,000 rows stored whole: row r holds the long r * 7 mod 1,000,003 (every 100th null) and
 * the text "abcdefgh". Made once. */
constexpr int32_t kMillion = 1000000;

RF_INSTANCE* MakeMillionGrid()
{
    {
        qw::qwrfeng::install_wiring();
        char error[RF_COMPILE_ERROR_SIZE];
        RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=long name=x) column=(type=char(20) name=name))\n",
                                   error, nullptr, 0);
        for (int32_t r = 1; r <= kMillion; ++r) {
            const int32_t x = static_cast<int32_t>(static_cast<int64_t>(r) * 7 % 1000003);
            RF_ROW_VALUE values[2] = {{1, r % 100 ? &x : nullptr, sizeof(int32_t), false}, {2, "abcdefgh", 8, true}};
            rfBufferAppendRow(g, RF_PRIMARY, values, 2);
        }
        return g;
    }
}

/* The grid of the Million pairs, made once; the first-change pairs have one of their own, whose
 * resets leave this one's rows as its sets made them. */
RF_INSTANCE* MillionGrid()
{
    static RF_INSTANCE* grid = MakeMillionGrid();
    return grid;
}
RF_INSTANCE* FirstChangeGrid()
{
    static RF_INSTANCE* grid = MakeMillionGrid();
    return grid;
}

constexpr double kMillionSum = static_cast<double>(kMillion) * (kMillion + 1) / 2;

void SetItemLongMillion(benchmark::State& state)
{
    RF_INSTANCE* g = MillionGrid();
    long failed = 0;
    for (auto _ : state)
        for (long r = 1; r <= kMillion; ++r)
            failed += rfSetItemLongWorker(g, r, 1, &r) != RF_OK;
    double sum = 0;
    for (long r = 1; r <= kMillion; ++r) {
        double d = 0;
        rfGetItemDoubleWorker(g, r, 1, &d, RF_PRIMARY, 0);
        sum += d;
    }
    if (failed || sum != kMillionSum || rfGetItemStatusWorker(g, kMillion, 1, RF_PRIMARY) != 1)
        state.SkipWithError("SetItem did not store every row's long and mark it modified");
}

void PlainSetLongMillion(benchmark::State& state)
{
    std::vector<std::optional<int32_t>> longs(kMillion);
    for (int32_t r = 1; r <= kMillion; ++r)
        if (r % 100)
            longs[static_cast<size_t>(r - 1)] = static_cast<int32_t>(static_cast<int64_t>(r) * 7 % 1000003);
    PlainStoreLongs(state, std::move(longs), kMillion);
}

/* A row's record of the floor below: its long, whether it is null and whether it was modified. */
struct MarkedLong {
    int32_t value;
    uint8_t null;
    uint8_t modified;
};

void PlainSetMarkedMillion(benchmark::State& state)
{
    std::vector<MarkedLong> rows(kMillion);
    for (int32_t r = 1; r <= kMillion; ++r)
        rows[static_cast<size_t>(r - 1)] = {static_cast<int32_t>(static_cast<int64_t>(r) * 7 % 1000003),
                                            static_cast<uint8_t>(r % 100 == 0), 0};
    for (auto _ : state) {
        for (long r = 1; r <= kMillion; ++r) {
            if (r < 1 || r > static_cast<long>(rows.size()))
                continue;
            MarkedLong& row = rows[static_cast<size_t>(r - 1)];
            row.value = static_cast<int32_t>(r);
            row.null = 0;
            row.modified = 1;
        }
        benchmark::ClobberMemory();
    }
    double sum = 0;
    for (const MarkedLong& row : rows)
        sum += row.null ? 0 : row.value;
    if (sum != kMillionSum || !rows.back().modified)
        state.SkipWithError("the plain store did not store every row's long");
}

/* A user's pass over rows just retrieved: every set of the Million grid's long is the first change
 * of its row, which keeps the original. Before each timed pass the grid's changes are reset
 * (rfResetUpdateFlags: the rows unmodified, their originals dropped), untimed; Second times the
 * pass after such a first one, the sets that meet the originals kept. */
void SetItemLongMillionPasses(benchmark::State& state, int timed)
{
    RF_INSTANCE* g = FirstChangeGrid();
    long failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rfResetUpdateFlags(g);
        for (int pass = 0; pass <= timed; ++pass) {
            if (pass == timed)
                state.ResumeTiming();
            for (long r = 1; r <= kMillion; ++r) {
                const long v = r + timed - pass;
                failed += rfSetItemLongWorker(g, r, 1, &v) != RF_OK;
            }
        }
    }
    double sum = 0;
    for (long r = 1; r <= kMillion; ++r) {
        double d = 0;
        rfGetItemDoubleWorker(g, r, 1, &d, RF_PRIMARY, 0);
        sum += d;
    }
    /* the last row's original kept, the row modified */
    if (failed || sum != kMillionSum || rfGetItemStatusWorker(g, kMillion, 1, RF_PRIMARY) != 1 ||
        rfGetItemStatusWorker(g, kMillion, 0, RF_PRIMARY) != RF_DATA_MODIFIED)
        state.SkipWithError("SetItem did not store every row's long and keep its original");
}
void SetItemLongMillionFirst(benchmark::State& state) { SetItemLongMillionPasses(state, 0); }
void SetItemLongMillionSecond(benchmark::State& state) { SetItemLongMillionPasses(state, 1); }

/* The floor of a first change: a row's record holds its long and the original kept beside it, with
 * their null marks and the marks of a change and of a kept original; the first store of a pass
 * over records not changed copies the long into the original. Reset before each pass, untimed. */
struct KeptLong {
    int32_t value;
    int32_t original;
    uint8_t null;
    uint8_t original_null;
    uint8_t modified;
    uint8_t kept;
};

void PlainSetKeepingMillion(benchmark::State& state)
{
    std::vector<KeptLong> rows(kMillion);
    for (int32_t r = 1; r <= kMillion; ++r)
        rows[static_cast<size_t>(r - 1)] = {static_cast<int32_t>(static_cast<int64_t>(r) * 7 % 1000003), 0,
                                            static_cast<uint8_t>(r % 100 == 0), 0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        for (KeptLong& row : rows)
            row.modified = row.kept = 0;
        benchmark::ClobberMemory();
        state.ResumeTiming();
        for (long r = 1; r <= kMillion; ++r) {
            if (r < 1 || r > static_cast<long>(rows.size()))
                continue;
            KeptLong& row = rows[static_cast<size_t>(r - 1)];
            if (!row.kept) {
                row.original = row.value;
                row.original_null = row.null;
                row.kept = 1;
            }
            row.value = static_cast<int32_t>(r);
            row.null = 0;
            row.modified = 1;
        }
        benchmark::ClobberMemory();
    }
    double sum = 0;
    for (const KeptLong& row : rows)
        sum += row.null ? 0 : row.value;
    if (sum != kMillionSum || !rows.back().kept)
        state.SkipWithError("the plain store did not store every row's long");
}

/* Both sides' texts of every row joined, to be compared with the rows'. */
std::string ExpectedTexts()
{
    std::string all;
    for (const Row& row : Rows()) {
        all += row.name ? *row.name : "";
        all += '|';
    }
    return all;
}

void GetItemStringByName(benchmark::State& state)
{
    RF_INSTANCE* g = Grid(0);
    std::string all;
    char text[64];
    for (auto _ : state) {
        all.clear();
        for (long r = 1; r <= kRows; ++r) {
            text[0] = 0;
            int column = rfColumnNumberByName(g, "name");
            if (rfGetItemTextWorker(g, r, column, text, sizeof text, RF_PRIMARY, 0) < 0)
                text[0] = 0;
            all += text;
            all += '|';
        }
    }
    if (all != ExpectedTexts())
        state.SkipWithError("the grid's texts differ from the rows'");
}

void PlainGetStringByName(benchmark::State& state)
{
    std::unordered_map<std::string, int> columns{{"x", 1}, {"name", 2}};
    std::vector<std::optional<std::string>> names;
    for (const Row& row : Rows())
        names.push_back(row.name);
    std::string all;
    char text[64];
    for (auto _ : state) {
        all.clear();
        for (long r = 1; r <= kRows; ++r) {
            auto it = columns.find("name");
            text[0] = 0;
            if (it != columns.end() && it->second == 2 && r >= 1 && r <= static_cast<long>(names.size())) {
                const auto& v = names[static_cast<size_t>(r - 1)];
                if (v)
                    memcpy(text, v->c_str(), v->size() + 1); /* at most 21 bytes */
            }
            all += text;
            all += '|';
        }
    }
    if (all != ExpectedTexts())
        state.SkipWithError("the plain texts differ from the rows'");
}

}  // namespace

QW_BENCHMARK_PAIR(GetItemNumber, GetItemNumber, PlainGetNumber,
                  "a bounds-checked read of a vector of optional longs into a double (100,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(SetItemLong, SetItemLong, PlainSetLong,
                  "a bounds-checked store into a vector of optional longs marking the row modified (100,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(GetItemNumberWholeRows, GetItemNumberWholeRows, PlainGetNumber,
                  "a bounds-checked read of a vector of optional longs into a double (100,000 rows stored whole)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(SetItemLongWholeRows, SetItemLongWholeRows, PlainSetLong,
                  "a bounds-checked store into a vector of optional longs marking the row modified (100,000 rows "
                  "stored whole)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(
    SetItemDouble, SetItemDouble, PlainSetDouble,
    "a bounds-checked store into a vector of optional doubles marking the row modified (100,000 rows "
    "stored whole)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(SetItemLongMillion, SetItemLongMillion, PlainSetLongMillion,
                  "a bounds-checked store into a vector of optional longs marking the row modified (1,000,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(SetItemLongMillionMarked, SetItemLongMillion, PlainSetMarkedMillion,
                  "a bounds-checked store of the long into the row's record, its null and modified marks beside "
                  "it (1,000,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(SetItemLongMillionFirst, SetItemLongMillionFirst, PlainSetKeepingMillion,
                  "a bounds-checked store of the long into the row's record, keeping the original beside it at "
                  "the first store (1,000,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(SetItemLongMillionSecond, SetItemLongMillionSecond, PlainSetMarkedMillion,
                  "a bounds-checked store of the long into the row's record, its null and modified marks beside "
                  "it (1,000,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
QW_BENCHMARK_PAIR(GetItemStringByName, GetItemStringByName, PlainGetStringByName,
                  "an unordered_map lookup of the column name and a copy of the text (100,000 rows)")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

