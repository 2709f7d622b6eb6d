// Retrieve of 100,000 rows beside a raw ODBC fetch loop over the same query, the same SQLite file
// and the same connection string: the file is made once through ODBC with a table t of (long,
// char(20), number, datetime) rows. The reference connects before the clock, then runs
// SQLExecDirect, binds the four columns into buffers of the grid's types and fetches until
// SQL_NO_DATA; the grid retrieves without yielding over a session connected through qwODB90.dll
// before the clock. Each side runs once before the clock, so that both are timed in the same
// steady state (the grid reusing the row memory of its last retrieve, the raw loop the
// connection's page cache), and every run checks the row count and the last row's values.
#include "benchmarks/support/pairs.h"
#include "benchmarks/support/odbc_connection.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/database.h"

namespace {

constexpr int kRows = 100000;
constexpr char kSelect[] = "SELECT id, name, amount, created FROM t";

const std::string& ConnectString()
{
    static const std::string text = [] {
        char name[80];
        snprintf(name, sizeof name, "/tmp/qw_bench_retrieve_%lu.db", GetCurrentProcessId());
        return std::string("DRIVER=SQLite3;Database=") + name + ";Timeout=2000";
    }();
    return text;
}

using qw::benchmarks::Odbc;

/* The file, made once per process. */
bool MakeFile()
{
    static const bool made = [] {
        Odbc odbc;
        if (!odbc.open(ConnectString()))
            return false;
        odbc.run("DROP TABLE IF EXISTS t");
        odbc.run("CREATE TABLE t (id integer, name varchar(20), amount double precision, created timestamp)");
        odbc.run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                 "INSERT INTO t SELECT x, 'name ' || x, x * 0.25, '2024-01-15 10:20:30' FROM c");
        return true;
    }();
    return made;
}

/* One pass of the raw loop; false when it fetched other rows than the file holds. */
bool RawPass(SQLHDBC dbc)
{
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLExecDirect(stmt, (SQLCHAR*)kSelect, SQL_NTS);
    SQLINTEGER id = 0;
    char name[21] = "";
    double amount = 0;
    SQL_TIMESTAMP_STRUCT created{};
    SQLLEN ind[4];
    SQLBindCol(stmt, 1, SQL_C_SLONG, &id, sizeof id, &ind[0]);
    SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &ind[1]);
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, &amount, sizeof amount, &ind[2]);
    SQLBindCol(stmt, 4, SQL_C_TYPE_TIMESTAMP, &created, sizeof created, &ind[3]);
    int rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        rows++;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows == kRows && id == kRows && strcmp(name, "name 100000") == 0 && amount == 25000.0 &&
           created.month == 1 && created.day == 15 && created.hour == 10 && created.minute == 20 &&
           created.second == 30;
}

void RawFetch(benchmark::State& state)
{
    if (!MakeFile()) {
        state.SkipWithError("no SQLite ODBC driver");
        return;
    }
    Odbc odbc;
    if (!odbc.open(ConnectString())) {
        state.SkipWithError("cannot connect");
        return;
    }
    /* once before the clock, as the grid retrieves once before it */
    if (!RawPass(odbc.dbc)) {
        state.SkipWithError("the raw loop fetched wrong rows");
        return;
    }
    for (auto _ : state) {
        if (!RawPass(odbc.dbc))
            state.SkipWithError("the raw loop fetched wrong rows");
    }
}

/* Whether the grid holds the file's rows, the last one's values checked. */
bool RetrievedRight(RF_INSTANCE* grid, long rows)
{
    char name[32] = "";
    double id = 0, amount = 0;
    PSH_TIME created{};
    rfGetItemDoubleWorker(grid, kRows, 1, &id, RF_PRIMARY, 0);
    rfGetItemTextWorker(grid, kRows, 2, name, sizeof name - 1, RF_PRIMARY, 0);
    rfGetItemDoubleWorker(grid, kRows, 3, &amount, RF_PRIMARY, 0);
    rfGetItemDateTimeWorker(grid, kRows, 4, &created, RF_PRIMARY, 0);
    return rows == kRows && id == kRows && strcmp(name, "name 100000") == 0 && amount == 25000.0 &&
           created.month == 0 && created.day == 15 && created.hour == 10 && created.minute == 20 &&
           created.second == 30;
}

void GridRetrieve(benchmark::State& state)
{
    qw::qwrfeng::install_wiring();
    if (!MakeFile()) {
        state.SkipWithError("no SQLite ODBC driver");
        return;
    }
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* s = nullptr;
    std::string parm = "ConnectString='" + ConnectString() + "'";
    DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &s);
    if (s && s->status == 0)
        DBI_Connect(s, "", "", "", "");
    const char syntax[] =
        "release 9;\ndetail(height=20)\ntable(column=(type=long name=id) column=(type=char(20) name=name)"
        " column=(type=number name=amount) column=(type=datetime name=created)"
        " retrieve=\"SELECT id, name, amount, created FROM t\")\n";
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(syntax, error, nullptr, 0);
    if (!s || s->status != 0 || !grid) {
        state.SkipWithError("no grid or no connection");
        return;
    }
    rfSetupInstance(grid);
    rfSetTransWorker(grid, s);
    /* Once before the clock: Google Benchmark calls this function anew for its estimate and for
       every repetition, so without it the iteration count it picks would decide how many timed
       retrieves are a new grid's first, which touches its row memory for the first time. */
    if (!RetrievedRight(grid, rfOpRetrieve(grid, 0, nullptr))) {
        state.SkipWithError("the grid retrieved wrong rows");
        return;
    }
    for (auto _ : state) {
        long rows = rfOpRetrieve(grid, 0, nullptr);
        state.PauseTiming();
        if (!RetrievedRight(grid, rows))
            state.SkipWithError("the grid retrieved wrong rows");
        state.ResumeTiming();
    }
    DS_Destroy(grid);
    DBI_Disconnect(s);
    qwstg_end(storage);
}

}  // namespace

QW_BENCHMARK_PAIR(rfRetrieve, GridRetrieve, RawFetch,
                  "SQLExecDirect, SQLBindCol and SQLFetch of the same query over the same connection string")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
