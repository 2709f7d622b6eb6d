// Sorting and filtering a grid's primary buffer beside SQLite doing the same work on the same data:
// 1,000,000 rows of (long, char(20), decimal(2)) made with a fixed seed, 1% nulls in each column,
// held by the grid in memory storage and by SQLite in an in-memory table without an index.
// Sort: SetSort + Sort beside prepare + step to the last row of SELECT rowid ... ORDER BY, for one
// key (the long) and three (the text ascending, the long descending, the decimal ascending); every
// run checks the first, middle and last rows' keys against SQLite's order (nulls first both ways).
// Filter: SetFilter "x > 500000" + Filter beside SELECT rowid ... WHERE x > 500000, with the counts
// compared.
#include "benchmarks/support/pairs.h"

#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "values/decimal.h"

namespace {

constexpr int32_t kRows = 1000000;

struct Row {
    bool x_null, name_null, d_null;
    int32_t x;
    std::string name;
    int32_t cents;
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
                           " column=(type=decimal(2) name=d))\n",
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
            ++r;
        }
        RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
        d.unsorted.assign(primary.rows, primary.rows + primary.count);
        return d;
    }();
    return data;
}

void RestoreRows() {
    GridData& d = Grid();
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
        sqlite3_exec(d, "CREATE TABLE t(x INTEGER, name TEXT, d REAL)", nullptr, nullptr, nullptr);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (const Row& row : Rows()) {
            row.x_null ? sqlite3_bind_null(insert, 1) : sqlite3_bind_int(insert, 1, row.x);
            row.name_null ? sqlite3_bind_null(insert, 2)
                          : sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
            row.d_null ? sqlite3_bind_null(insert, 3) : sqlite3_bind_double(insert, 3, row.cents / 100.0);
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

/* A row's keys as text (x|name|d, nulls as "-"), from the grid's row or from the data; rows equal in
 * their keys compare equal whatever their order, since the sort is not stable. */
std::string GridKeys(RF_ROW* row) {
    RF_INSTANCE* g = Grid().grid;
    std::string s;
    for (int c = 1; c <= 3; ++c) {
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
        }
        rfItemValueRelease(g, c, 0, v);
        s += buffer;
        s += '|';
    }
    return s;
}

std::string DataKeys(int64_t id) {
    const Row& row = Rows()[static_cast<size_t>(id - 1)];
    std::string s = row.x_null ? "-" : std::to_string(row.x);
    s += '|';
    s += row.name_null ? "-" : row.name;
    s += '|';
    char cents[32];
    snprintf(cents, sizeof cents, "%.2f", row.cents / 100.0);
    s += row.d_null ? "-" : cents;
    s += '|';
    return s;
}

/* The grid's keys at the first, middle and last rows against SQLite's. */
void CheckOrder(benchmark::State& state, const std::vector<int64_t>& reference, bool all_keys) {
    RF_BUFFER& primary = Grid().grid->definition->buffers[RF_PRIMARY];
    for (int32_t at : {0, kRows / 2, kRows - 1}) {
        std::string grid = GridKeys(primary.rows[at]);
        std::string sqlite = DataKeys(reference[static_cast<size_t>(at)]);
        if (!all_keys) { /* one key: rows equal in x may stand in either order */
            grid = grid.substr(0, grid.find('|'));
            sqlite = sqlite.substr(0, sqlite.find('|'));
        }
        if (grid != sqlite) {
            state.SkipWithError(("order differs from SQLite at row " + std::to_string(at) + ": " + grid + " against " + sqlite).c_str());
            return;
        }
    }
}

const char* const kSortTexts[] = {"x A", "name A, x D, d A"};
const char* const kOrderBy[] = {"SELECT rowid FROM t ORDER BY x",
                                "SELECT rowid FROM t ORDER BY name, x DESC NULLS FIRST, d"};

void GridSort(benchmark::State& state) {
    GridData& d = Grid();
    int k = static_cast<int>(state.range(0)) - 1;
    for (auto _ : state) {
        state.PauseTiming();
        RestoreRows();
        state.ResumeTiming();
        rfOpSetSort(d.grid, kSortTexts[k]);
        rfOpSort(d.grid);
    }
    CheckOrder(state, SqliteRun(kOrderBy[k]), k == 1);
}

void SqliteSort(benchmark::State& state) {
    Database();
    int k = static_cast<int>(state.range(0)) - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteRun(kOrderBy[k]).size());
}

void GridFilter(benchmark::State& state) {
    GridData& d = Grid();
    int32_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestoreRows();
        state.ResumeTiming();
        rfOpSetFilter(d.grid, "x > 500000");
        rfOpFilter(d.grid);
        kept = d.grid->definition->buffers[RF_PRIMARY].count;
    }
    size_t expected = SqliteRun("SELECT rowid FROM t WHERE x > 500000").size();
    if (static_cast<size_t>(kept) != expected)
        state.SkipWithError(("the grid kept " + std::to_string(kept) + " rows, SQLite " + std::to_string(expected)).c_str());
}

void SqliteFilter(benchmark::State& state) {
    Database();
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteRun("SELECT rowid FROM t WHERE x > 500000").size());
}

}  // namespace

QW_BENCHMARK_PAIR(gridSort, GridSort, SqliteSort,
                  "SQLite's ORDER BY over the same rows in memory (1: the long; 2: text A, long D, decimal A)")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(gridFilter, GridFilter, SqliteFilter, "SQLite's WHERE x > 500000 over the same rows in memory")
    ->Unit(benchmark::kMillisecond);
