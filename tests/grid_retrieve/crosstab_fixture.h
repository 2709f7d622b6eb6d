// The crosstab tests' fixture: a SQLite table of sales through our ODBC driver, a crosstab grid
// over it (one host at a time), and readers of its columns, rows, Describe and Modify.
#ifndef QW_TESTS_GRID_RETRIEVE_CROSSTAB_FIXTURE_H
#define QW_TESTS_GRID_RETRIEVE_CROSSTAB_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/host_temp_file.h"

namespace xttest {

using grtest::GridHost;


// SetUp hands this path to the driver and TearDownTestSuite deletes it with "Z:" put in front, so
// both calls must yield the same drive-less host path.
inline std::string sqliteFile()
{
    return qwt::HostTempFile("grid_crosstab", "db");
}

// Source rows (region, dept, amount, qty); by hand, per dept and region, sum(amount) / count:
//   A: East 15 / 2, North 1 / 1, West -
//   B: East 7 / 1,  North -,     West 5 / 2
//   C: East -,      North -,     West 4 / 1
inline const char* const kRows[] = {
    "('West', 'B', 2, 1)", "('East', 'A', 10, 1)", "('North', 'A', 1, 4)", "('East', 'B', 7, 1)",
    "('West', 'C', 4, 2)", "('East', 'A', 5, 2)",  "('West', 'B', 3, 1)",
};

// The tests edit this text with find and replace, for instance on " crosstab.dynamic=yes" or
// columns="region" rows="dept", so a change of spelling or spacing here breaks them. The values
// list goes in verbatim between double quotes and must not hold a bare one.
inline std::string crosstabSyntax(const char* values = "sum(amount for crosstab), count(qty for crosstab)")
{
    return std::string(
               "release 9;\nrowframe(units=1 processing=4 "
               "crosstab.dynamic=yes)\nheader(height=40)\ndetail(height=20)\n"
               "table(column=(type=char(10) name=dept dbname=\"dept\") column=(type=number name=val "
               "dbname=\"val\") "
               "column=(type=number name=cnt dbname=\"cnt\") "
               "retrieve=\"SELECT region, dept, amount, qty FROM xt_sales\")\n"
               "text(band=header text=\"@region\" x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val_t)\n"
               "text(band=header text=\"Dept\" x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=dept_t)\n"
               "column(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"90\" name=dept)\n"
               "column(band=detail id=2 x=\"100\" y=\"2\" height=\"16\" width=\"50\" name=val)\n"
               "column(band=detail id=3 x=\"160\" y=\"2\" height=\"16\" width=\"50\" name=cnt)\n"
               "compute(band=detail expression=\"crosstabsum(1)\" x=\"220\" y=\"2\" height=\"16\" width=\"50\" "
               "name=total)\n"
               "crosstab(band=foreground columns=\"region\" rows=\"dept\" values=\"") +
           values + "\" sourcenames=\"region, dept, amount, qty\")\n";
}

class Crosstab : public ::testing::Test {
protected:
    // Runs once, after the last test of a suite; until then its tests share the one database file.
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        storage = qwstg_begin(0);
        std::string parm = dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + sqliteFile() +
                                                       ";Timeout=2000");
        DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &s);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        // The file outlives each test, so a table left by one that stopped early would make the
        // CREATE fail.
        step("DROP TABLE IF EXISTS xt_sales");
        step("CREATE TABLE xt_sales (region varchar(10), dept varchar(10), amount double precision, qty integer)");
        for (const char* row : kRows)
            step(std::string("INSERT INTO xt_sales VALUES ") + row);
        DBI_Commit(s);
    }
    // The host goes first because its grid holds the session, and the storage last because the
    // session was opened on it. A test that has already reset the host loses nothing here.
    void TearDown() override
    {
        host.reset();
        step("DROP TABLE IF EXISTS xt_sales");
        DBI_Commit(s);
        DBI_Disconnect(s);
        qwstg_end(storage);
    }
    // A failed ASSERT leaves only this function: the test is marked as failed, but the caller
    // carries on with its next statement.
    void step(const std::string& sql)
    {
        DBI_Step(s, sql.c_str());
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    // Each call destroys the previous host, so a reference returned earlier dangles from then on.
    // Syntax that yields no grid still returns a host, with a null grid for the test to check.
    GridHost& grid(const std::string& syntax)
    {
        host.reset(); /* one host at a time: the message-box hook is the newest host's */
        host = std::make_unique<GridHost>(syntax);
        if (host->grid)
            rfSetTransWorker(host->grid, s);
        return *host;
    }
    std::string describe(const char* request)
    {
        char* text = rfDescribeCore(host->grid, request);
        std::string out = text ? text : "<none>";
        rfPoolFree(host->grid, text);
        return out;
    }
    // An empty result means the statements were accepted; otherwise it is the error text.
    std::string modify(const char* statements)
    {
        char* text = rfModifyCore(host->grid, statements);
        std::string out = text ? text : "";
        rfPoolFree(host->grid, text);
        return out;
    }
    // atol turns an answer that is no number, such as the "?" for an unknown object, into 0
    // without failing.
    long x(const char* name) { return atol(describe((std::string(name) + ".x").c_str()).c_str()); }
    std::vector<std::string> columnNames()
    {
        // Columns count from 1 and column_limit is one past the last: a limit of 4 gives three
        // names.
        std::vector<std::string> names;
        RF_DEFINITION* def = host->grid->definition;
        for (int c = 1; c < def->column_limit; ++c)
            names.push_back(def->columns[c].name ? def->columns[c].name : "");
        return names;
    }
    // The rows as "dept: cell cell ..." with <null> for a null cell.
    std::vector<std::string> table()
    {
        std::vector<std::string> rows;
        RF_DEFINITION* def = host->grid->definition;
        for (long r = 1; r <= host->rows(); ++r) {
            std::string line = host->text(r, 1) + ":";
            for (int c = 2; c < def->column_limit; ++c)
                line += " " + host->text(r, c);
            rows.push_back(line);
        }
        return rows;
    }
    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
    // Null until a test calls grid(); describe, modify, x, columnNames and table all need it set.
    std::unique_ptr<GridHost> host;
};

// Tests take this count before and after a grid's life and expect equal numbers, running one grid
// beforehand so that process-wide caches are already filled.
inline long heapBlocks()
{
    qwstg_statistics stats{};
    qwstg_stat(nullptr, &stats);
    return stats.used_blocks;
}

}  // namespace xttest

#endif
