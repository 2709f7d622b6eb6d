// Aggregates of grids retrieved through the shipped engine and our ODBC driver, from a SQLite file
// and from the suite's PostgreSQL server (QW_TEST_PG), against the database's own GROUP BY read
// through the test's own ODBC connection: the sums and counts over all rows, the sums of every
// group and the order of the groups, and the running sum of every row, for groups sorted by an
// aggregate and by their key, after the retrieve and again after a filter and GroupCalc; and a
// running sum read before any other aggregate of its grid. Grid windows hidden (which defer their
// aggregates to the first read) and shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "foundation/storage.h"
#include "grid/data/data.h"
#include "tests/database/fixture.h"
#include "tests/support/db_targets.h"
#include "tests/support/native_odbc.h"
#include "tests/support/shipped_grid.h"

namespace {

constexpr int kRows = 3000;

/* Row x of gn_t: qty (x * 37) % 199 - 99, null every 11th; amount ((x * 7919) % 100000) / 100;
 * category c0 to c6; a date, null every 13th. The fill of each database, by the target's name. */
std::string fill(const std::string& target)
{
    const std::string values = "x, 'r' || x, CASE WHEN x % 11 = 0 THEN NULL ELSE (x * 37) % 199 - 99 END,"
                               " ((x * 7919) % 100000) / 100.0, ";
    if (target == "SQLite")
        return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
               "INSERT INTO gn_t SELECT " + values +
               "CASE WHEN x % 13 = 0 THEN NULL ELSE date('2023-01-01', '+' || (x % 700) || ' days') END, "
               "'c' || (x % 7) FROM c";
    return "INSERT INTO gn_t SELECT " + values +
           "CASE WHEN x % 13 = 0 THEN NULL ELSE DATE '2023-01-01' + (x % 700) END, 'c' || (x % 7) "
           "FROM generate_series(1, 3000) x";
}

std::string gridSyntax(const char* group_sort)
{
    auto compute = [](const char* band, const char* name, const char* expression) {
        return std::string("compute(band=") + band + " name=" + name + " expression=\"" + expression +
               "\" x=\"0\" y=\"0\" width=\"60\" height=\"14\")\n";
    };
    return std::string("release 9;\nrowframe(units=1)\nheader(height=16)\nsummary(height=16)\ndetail(height=16)\n"
                       "table(column=(type=long name=id dbname=\"gn_t.id\" key=yes)"
                       " column=(type=char(4) name=cat dbname=\"gn_t.cat\")"
                       " column=(type=long name=qty dbname=\"gn_t.qty\")"
                       " column=(type=decimal(2) name=amount dbname=\"gn_t.amount\")"
                       " retrieve=\"SELECT id, cat, qty, amount FROM gn_t ORDER BY cat, id\")\n"
                       "group(level=1 header.height=16 trailer.height=16 by=(\"cat\") sort=\"") +
           group_sort + "\")\n" + "column(band=detail id=1 name=id x=\"0\" y=\"0\" width=\"40\" height=\"14\")\n" +
           compute("trailer.1", "group_qty", "sum(qty for group 1)") +
           compute("trailer.1", "group_amount", "sum(amount for group 1)") +
           compute("summary", "all_qty", "sum(qty for all)") + compute("summary", "all_count", "count(id for all)") +
           compute("detail", "running", "cumulativesum(qty for all)");
}

/* A grid window of the shipped engine under the host, shown or hidden (a hidden one defers its
 * aggregates to their first read), connected to the session. */
class GridWindow {
public:
    GridWindow(HWND host, const std::string& syntax, bool shown, DBI_SESSION* session)
        : window_(shipped::GridWindow(host, syntax, 300, 200))
    {
        if (!window_)
            return;
        if (!shown)
            ShowWindow(window_, SW_HIDE);
        rfSetTrans(window_, session);
    }
    ~GridWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    GridWindow(const GridWindow&) = delete;
    GridWindow& operator=(const GridWindow&) = delete;

    HWND window() const { return window_; }
    long retrieve() const { return static_cast<long>(SendMessageA(window_, kRetrieve, 0, 0)); }
    /* SetFilter and Filter: the rows filtered out, -1 for a failure. */
    long filter(const char* expression) const
    {
        long set = static_cast<long>(SendMessageA(window_, kSetFilter, 0, reinterpret_cast<LPARAM>(expression)));
        return set < 0 ? set : static_cast<long>(SendMessageA(window_, kFilter, 0, 0));
    }
    long rows() const { return static_cast<long>(SendMessageA(window_, kRowCount, 0, 0)); }
    /* A computed field's number at a row (1-based). */
    double number(const char* field, long row) const
    {
        double v = 0;
        EXPECT_EQ(rfGetItemDouble(window_, row, static_cast<short>(rfGetColumnNumber(window_, field)), &v, 0, 0), 0)
            << field << " at row " << row;
        return v;
    }
    std::string text(short column, long row) const
    {
        char out[64] = {};
        rfGetItemString(window_, row, column, out, sizeof out - 1, 0, 0);
        return out;
    }

private:
    static constexpr UINT kRetrieve = 0x51A, kFilter = 0x51E, kSetFilter = 0x51F, kRowCount = 0x528;
    HWND window_ = nullptr;
};

struct Case {
    qwt::DbTarget target;
    bool shown;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.target.name) + (info.param.shown ? "Shown" : "Hidden");
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    for (const qwt::DbTarget& t : qwt::DbTargets("grid_numbers"))
        for (bool shown : {false, true})
            list.push_back({t, shown});
    return list;
}

class RetrievedAggregates : public ::testing::TestWithParam<Case> {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + qwt::SqliteTestFile("grid_numbers")).c_str()); }
    void SetUp() override
    {
        native = std::make_unique<qwt::NativeOdbc>(GetParam().target.connect);
        ASSERT_TRUE(native->connected()) << GetParam().target.connect;
        native->run("DROP TABLE IF EXISTS gn_t");
        native->run("CREATE TABLE gn_t (id integer primary key, label varchar(12), qty integer, amount numeric(12,2),"
                    " d date, cat varchar(4))");
        native->run(fill(GetParam().target.name));
        ASSERT_EQ(native->number("SELECT COUNT(*) FROM gn_t"), kRows);

        storage = qwstg_begin(0);
        std::string parm = dbtest::connect_string_parm(GetParam().target.connect);
        DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &session);
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->status, 0) << session->message;
        DBI_Connect(session, "", "", "", "");
        ASSERT_EQ(session->status, 0) << session->message;
    }
    void TearDown() override
    {
        if (session)
            DBI_Disconnect(session);
        if (storage)
            qwstg_end(storage);
        if (native)
            native->run("DROP TABLE IF EXISTS gn_t");
    }
    std::unique_ptr<GridWindow> grid(const std::string& syntax)
    {
        return std::make_unique<GridWindow>(host.window, syntax, GetParam().shown, session);
    }

    /* The grid against the database over the rows `kept` keeps (a condition on gn_t, or none): the
     * totals at every row, the groups in the order `order` (over the groups' cat and total) with
     * their sums, and every row's running sum in the grid's order (the groups', then the ids). */
    void expectAsTheDatabase(const GridWindow& g, const std::string& kept, const char* order)
    {
        const std::string where = kept.empty() ? "" : " WHERE " + kept;
        const double qty = native->number("SELECT SUM(qty) FROM gn_t" + where);
        const double count = native->number("SELECT COUNT(id) FROM gn_t" + where);
        ASSERT_EQ(g.rows(), count);
        const std::string totals = "SELECT cat, SUM(qty) AS qty, SUM(amount) AS total FROM gn_t" + where + " GROUP BY cat";
        const auto groups = native->rows(totals + " ORDER BY " + order);
        const auto running = native->rows(
            "SELECT id, SUM(COALESCE(qty, 0)) OVER (ORDER BY " + std::string(order) + ", id ROWS UNBOUNDED PRECEDING)"
            " FROM (SELECT t.id, t.qty, t.cat, s.total FROM gn_t t JOIN (" + totals + ") s ON s.cat = t.cat" +
            (kept.empty() ? "" : " WHERE t." + kept) + ") r ORDER BY " + order + ", id");
        ASSERT_EQ(running.size(), static_cast<size_t>(count));
        size_t group = 0;
        for (long row = 1; row <= g.rows(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const auto& expected = running[static_cast<size_t>(row - 1)];
            ASSERT_EQ(g.number("all_qty", row), qty);
            ASSERT_EQ(g.number("all_count", row), count);
            ASSERT_EQ(g.text(1, row), expected[0]);
            ASSERT_EQ(g.number("running", row), std::stod(expected[1]));
            const std::string cat = g.text(2, row);
            if (row > 1 && cat != g.text(2, row - 1))
                ++group;
            ASSERT_LT(group, groups.size());
            ASSERT_EQ(cat, groups[group][0]);
            ASSERT_EQ(g.number("group_qty", row), std::stod(groups[group][1]));
            ASSERT_NEAR(g.number("group_amount", row), std::stod(groups[group][2]), 0.005);
        }
        EXPECT_EQ(group + 1, groups.size());
    }

    std::unique_ptr<qwt::NativeOdbc> native;
    shipped::Host host;
    qwstg_context* storage = nullptr;
    DBI_SESSION* session = nullptr;
};

/* The group sorts and the database's order of the same groups. */
const struct GroupSort {
    const char* sort;
    const char* order_by;
} kGroupSorts[] = {
    {"sum(amount for group 1) D", "total DESC"},
    {"cat D", "cat DESC"},
};

TEST_P(RetrievedAggregates, AllRowsGroupsAndRunningSumsAsTheDatabaseAfterRetrieveAndFilter)
{
    for (const GroupSort& s : kGroupSorts) {
        SCOPED_TRACE(s.sort);
        auto g = grid(gridSyntax(s.sort));
        ASSERT_EQ(g->retrieve(), kRows);
        expectAsTheDatabase(*g, "", s.order_by);
        ASSERT_GT(g->filter("qty > 50"), 0);
        ASSERT_EQ(rfGroupCalc(g->window()), 0);
        expectAsTheDatabase(*g, "qty > 50", s.order_by);
    }
}

TEST_P(RetrievedAggregates, ARunningSumReadFirstHasItsFirstRowsValue)
{
    auto g = grid("release 9;\nrowframe(units=1)\ndetail(height=16)\n"
                  "table(column=(type=long name=id dbname=\"gn_t.id\" key=yes)"
                  " column=(type=long name=qty dbname=\"gn_t.qty\")"
                  " retrieve=\"SELECT id, qty FROM gn_t WHERE qty IS NOT NULL ORDER BY id\")\n"
                  "compute(band=detail name=running expression=\"cumulativesum(qty for all)\" x=\"0\" y=\"0\""
                  " width=\"60\" height=\"14\")\n");
    ASSERT_GT(g->retrieve(), 2);
    const auto first = native->rows("SELECT qty FROM gn_t WHERE qty IS NOT NULL ORDER BY id");
    EXPECT_EQ(g->number("running", 1), std::stod(first[0][0]));
    EXPECT_EQ(g->number("running", 2), std::stod(first[0][0]) + std::stod(first[1][0]));
}

INSTANTIATE_TEST_SUITE_P(Databases, RetrievedAggregates, ::testing::ValuesIn(cases()), caseName);

} // namespace
