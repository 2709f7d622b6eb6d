// Sorting and filtering a grid's primary buffer beside SQLite doing the same work on the same data:
// 1,000,000 rows of (long, char(20), decimal(2), date) made with a fixed seed, 1% nulls in each
// column, held by the grid in memory storage and by SQLite in an in-memory table without an index.
// Sort: SetSort + Sort beside prepare + step to the last row of SELECT rowid ... ORDER BY, for the
// key lists of kSorts; after the runs the keys of every row position are checked against SQLite's
// order (nulls first both ways; rows equal in all keys may stand in either order).
// Filter: SetFilter "x > 500000" + Filter beside SELECT rowid ... WHERE x > 500000, with the counts
// compared; and through a computed field (a grid of the long column alone with the compute
// "twice" = x * 2, the first 10,000 rows): SetFilter "twice > 1000000" beside WHERE x * 2 > 1000000.
// A date parsed from a text: SetFilter "day > date('2024-01-01')" beside the same filter with the
// date literal, over the first 100,000 rows, with the counts compared with SQLite's.
#include "benchmarks/support/pairs.h"

#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "values/datetime.h"
#include "values/decimal.h"

namespace {

constexpr int32_t kRows = 1000000;

struct Row {
    bool x_null, name_null, d_null, day_null;
    int32_t x;
    std::string name;
    int32_t cents;
    int year, month, day; /* month and day from 1 */
};

const std::vector<Row>& Rows() {
    static std::vector<Row> rows = [] {
        std::mt19937 random(20261228);
        std::vector<Row> r(kRows);
        for (Row& row : r) {
            row.x_null = random() % 100 == 0;
            row.name_null = random() % 100 == 0;
            row.d_null = random() % 100 == 0;
            row.x = static_cast<int32_t>(random() % 1000000);
            /* lower-case letters: the grid's comparison and SQLite's byte order agree on them */
            row.name.resize(1 + random() % 20);
            for (char& c : row.name)
                c = static_cast<char>('a' + random() % 26);
            row.cents = static_cast<int32_t>(random() % 10000000);
            row.day_null = random() % 100 == 0;
            row.year = 1990 + static_cast<int>(random() % 40);
            row.month = 1 + static_cast<int>(random() % 12);
            row.day = 1 + static_cast<int>(random() % 28);
        }
        return r;
    }();
    return rows;
}

/* The grid and its unsorted row array, made once. */
struct GridData {
    RF_INSTANCE* grid = nullptr;
    std::vector<RF_ROW*> unsorted;
};

GridData& Grid() {
    static GridData data = [] {
        qw::qwrfeng::install_wiring();
        GridData d;
        char error[RF_COMPILE_ERROR_SIZE];
        d.grid = rfCompile("release 9;\ntable(column=(type=long name=x) column=(type=char(20) name=name)"
                           " column=(type=decimal(2) name=d) column=(type=date name=day))\n",
                           error, nullptr, 0);
        RF_INSTANCE* g = d.grid;
        PSH_DEC hundred;
        ConvLongToDecimal(&hundred, 100);
        int32_t r = 0;
        for (const Row& row : Rows()) {
            auto* x = row.x_null ? nullptr : static_cast<int32_t*>(qwstg_alc(g->stg, sizeof(int32_t), g->stg_pool));
            if (x)
                *x = row.x;
            rfRowStoreItem(g, r, 1, x);
            rfRowStoreItem(g, r, 2, row.name_null ? nullptr : qwstg_strdup(g->stg, row.name.c_str(), g->stg_pool));
            PSH_DEC* dec = nullptr;
            if (!row.d_null) {
                dec = static_cast<PSH_DEC*>(qwstg_alc(g->stg, sizeof(PSH_DEC), g->stg_pool));
                PSH_DEC cents;
                ConvLongToDecimal(&cents, row.cents);
                DivideDecimal(dec, &cents, &hundred);
            }
            rfRowStoreItem(g, r, 3, dec);
            PSH_TIME* day = nullptr;
            if (!row.day_null) {
                day = static_cast<PSH_TIME*>(qwstg_alc(g->stg, sizeof(PSH_TIME), g->stg_pool));
                shdtBuildTime(day, row.year, row.month, row.day, 0, 0, 0, 0);
            }
            rfRowStoreItem(g, r, 4, day);
            ++r;
        }
        RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
        d.unsorted.assign(primary.rows, primary.rows + primary.count);
        return d;
    }();
    return data;
}

/* The grid's rows back in their first order, none filtered out. */
void RestoreRows(GridData& d) {
    RF_DEFINITION* def = d.grid->definition;
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    memcpy(primary.rows, d.unsorted.data(), d.unsorted.size() * sizeof(RF_ROW*));
    primary.count = static_cast<int32_t>(d.unsorted.size());
    RF_BUFFER& filtered = def->buffers[RF_FILTER];
    memset(filtered.rows, 0, sizeof(RF_ROW*) * static_cast<size_t>(filtered.count));
    filtered.count = 0;
}

sqlite3* Database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        /* the date as the number yyyymmdd, which orders as the date does */
        sqlite3_exec(d, "CREATE TABLE t(x INTEGER, name TEXT, d REAL, day INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (const Row& row : Rows()) {
            row.x_null ? sqlite3_bind_null(insert, 1) : sqlite3_bind_int(insert, 1, row.x);
            row.name_null ? sqlite3_bind_null(insert, 2)
                          : sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
            row.d_null ? sqlite3_bind_null(insert, 3) : sqlite3_bind_double(insert, 3, row.cents / 100.0);
            row.day_null ? sqlite3_bind_null(insert, 4)
                         : sqlite3_bind_int(insert, 4, row.year * 10000 + row.month * 100 + row.day);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

/* The order SQLite gives, by the rowids (1-based positions in Rows()). */
std::vector<int64_t> SqliteRun(const char* select) {
    std::vector<int64_t> ids;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Database(), select, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return ids;
}

/* One key of a row as text (nulls as "-"), from the grid's row or from the data. */
std::string GridKey(RF_ROW* row, int c)
{
    RF_INSTANCE* g = Grid().grid;
    void* v = rfItemValueFetch(g, c, 0, row->items[c]);
    char buffer[64] = "-";
    if (v && c == 1)
        snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(*static_cast<int32_t*>(v)));
    else if (v && c == 2)
        snprintf(buffer, sizeof buffer, "%s", static_cast<const char*>(v));
    else if (v && c == 3) {
        double value = 0;
        ConvDecToDouble(&value, static_cast<PSH_DEC*>(v));
        snprintf(buffer, sizeof buffer, "%.2f", value);
    } else if (v && c == 4) {
        auto* t = static_cast<const PSH_TIME*>(v);
        snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t->year + 1900, t->month + 1, t->day);
    }
    rfItemValueRelease(g, c, 0, v);
    return buffer;
}

std::string DataKey(int64_t id, int c)
{
    const Row& row = Rows()[static_cast<size_t>(id - 1)];
    char buffer[64] = "-";
    if (c == 1 && !row.x_null)
        snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(row.x));
    else if (c == 2 && !row.name_null)
        snprintf(buffer, sizeof buffer, "%s", row.name.c_str());
    else if (c == 3 && !row.d_null)
        snprintf(buffer, sizeof buffer, "%.2f", row.cents / 100.0);
    else if (c == 4 && !row.day_null)
        snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", row.year, row.month, row.day);
    return buffer;
}

/* A sort of the grid, the same order in SQL, and the columns of its keys. */
struct SortCase {
    const char* sort;
    const char* order_by;
    std::vector<int> columns;
};
const SortCase kSorts[] = {
    {"x A", "SELECT rowid FROM t ORDER BY x", {1}},
    {"name A, x D, d A", "SELECT rowid FROM t ORDER BY name, x DESC NULLS FIRST, d", {2, 1, 3}},
    {"name A", "SELECT rowid FROM t ORDER BY name", {2}},
    {"name A, x A, day A", "SELECT rowid FROM t ORDER BY name, x, day", {2, 1, 4}},
    {"day A, x D", "SELECT rowid FROM t ORDER BY day, x DESC NULLS FIRST", {4, 1}},
};

/* The grid's keys at every row position against SQLite's: rows equal in the sort's keys may stand
 * in either order, the keys themselves may not. */
void CheckOrder(benchmark::State& state, const std::vector<int64_t>& reference, const SortCase& sort)
{
    RF_BUFFER& primary = Grid().grid->definition->buffers[RF_PRIMARY];
    if (reference.size() != static_cast<size_t>(primary.count)) {
        state.SkipWithError("the grid and SQLite hold different row counts");
        return;
    }
    for (int32_t at = 0; at < primary.count; ++at)
        for (int c : sort.columns) {
            std::string grid = GridKey(primary.rows[at], c);
            std::string sqlite = DataKey(reference[static_cast<size_t>(at)], c);
            if (grid != sqlite) {
                state.SkipWithError(("order differs from SQLite at row " + std::to_string(at) + ", column " +
                                     std::to_string(c) + ": " + grid + " against " + sqlite)
                                        .c_str());
                return;
            }
        }
}

void GridSort(benchmark::State& state) {
    GridData& d = Grid();
    const SortCase& sort = kSorts[state.range(0) - 1];
    for (auto _ : state) {
        state.PauseTiming();
        RestoreRows(Grid());
        state.ResumeTiming();
        rfOpSetSort(d.grid, sort.sort);
        rfOpSort(d.grid);
    }
    CheckOrder(state, SqliteRun(sort.order_by), sort);
}

void SqliteSort(benchmark::State& state) {
    Database();
    const SortCase& sort = kSorts[state.range(0) - 1];
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteRun(sort.order_by).size());
}

/* SetFilter and Filter over the grid's rows (put back in their first order before every run), the
 * rows kept compared with SQLite's answer to select. */
void FilterRows(benchmark::State& state, GridData& d, const char* filter, const char* select) {
    int32_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestoreRows(d);
        state.ResumeTiming();
        rfOpSetFilter(d.grid, filter);
        rfOpFilter(d.grid);
        kept = d.grid->definition->buffers[RF_PRIMARY].count;
    }
    size_t expected = SqliteRun(select).size();
    if (static_cast<size_t>(kept) != expected)
        state.SkipWithError(("the grid kept " + std::to_string(kept) + " rows, SQLite " + std::to_string(expected)).c_str());
}

void GridFilter(benchmark::State& state) {
    FilterRows(state, Grid(), "x > 500000", "SELECT rowid FROM t WHERE x > 500000");
}

void SqliteFilter(benchmark::State& state) {
    Database();
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteRun("SELECT rowid FROM t WHERE x > 500000").size());
}

/* The first kComputedRows rows: a filter through a computed field costs far more per row. */
constexpr int32_t kComputedRows = 10000;
constexpr const char* kComputedSelect = "SELECT rowid FROM t WHERE rowid <= 10000 AND x * 2 > 1000000";

/* A grid of the syntax whose one column holds, for each of the first `rows` rows, the value that
 * value(grid, row) allocates in the grid's storage (null for a null), made once by the caller. */
template <class Value>
GridData OneColumnGrid(const char* syntax, int32_t rows, Value value) {
    qw::qwrfeng::install_wiring();
    GridData d;
    char error[RF_COMPILE_ERROR_SIZE];
    d.grid = rfCompile(syntax, error, nullptr, 0);
    RF_INSTANCE* g = d.grid;
    for (int32_t r = 0; r < rows; ++r)
        rfRowStoreItem(g, r, 1, value(g, Rows()[r]));
    RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
    d.unsorted.assign(primary.rows, primary.rows + primary.count);
    return d;
}

/* A grid of the long column alone and a computed field over it, made once. */
GridData& GridWithCompute() {
    static GridData data = OneColumnGrid(
        "release 9;\ntable(column=(type=long name=x))\n"
        "compute(band=detail expression=\"x * 2\" name=twice x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n",
        kComputedRows, [](RF_INSTANCE* g, const Row& row) -> void* {
            auto* x = row.x_null ? nullptr : static_cast<int32_t*>(qwstg_alc(g->stg, sizeof(int32_t), g->stg_pool));
            if (x)
                *x = row.x;
            return x;
        });
    return data;
}

void GridFilterComputed(benchmark::State& state) {
    FilterRows(state, GridWithCompute(), "twice > 1000000", kComputedSelect);
}

void SqliteFilterComputed(benchmark::State& state) {
    Database();
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteRun(kComputedSelect).size());
}

/* The first kDateRows rows of the date column. */
constexpr int32_t kDateRows = 100000;
constexpr const char* kDateSelect = "SELECT rowid FROM t WHERE rowid <= 100000 AND day > 20240101";

GridData& GridOfDates() {
    static GridData data = OneColumnGrid("release 9;\ntable(column=(type=date name=day))\n", kDateRows,
                                         [](RF_INSTANCE* g, const Row& row) -> void* {
                                             if (row.day_null)
                                                 return nullptr;
                                             auto* day = static_cast<PSH_TIME*>(qwstg_alc(g->stg, sizeof(PSH_TIME), g->stg_pool));
                                             shdtBuildTime(day, row.year, row.month, row.day, 0, 0, 0, 0);
                                             return day;
                                         });
    return data;
}

void GridFilterDateText(benchmark::State& state) {
    FilterRows(state, GridOfDates(), "day > date('2024-01-01')", kDateSelect);
}
void GridFilterDateLiteral(benchmark::State& state) { FilterRows(state, GridOfDates(), "day > 2024-01-01", kDateSelect); }

}  // namespace

QW_BENCHMARK_PAIR(gridSort, GridSort, SqliteSort,
                  "SQLite's ORDER BY over the same rows in memory (1: the long; 2: text A, long D, decimal A; "
                  "3: the text; 4: text, long, date; 5: date A, long D)")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(gridFilter, GridFilter, SqliteFilter, "SQLite's WHERE x > 500000 over the same rows in memory")
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(gridFilterComputed, GridFilterComputed, SqliteFilterComputed,
                  "SQLite's WHERE x * 2 > 1000000 over the same 10,000 rows in memory")
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(gridFilterDateText, GridFilterDateText, GridFilterDateLiteral,
                  "the same filter over the first 100,000 rows with the date literal 2024-01-01 (target 3.0)")
    ->Unit(benchmark::kMillisecond);
