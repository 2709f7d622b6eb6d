// The post-back's Update and Retrieve on real databases through our ODBC driver: SQLite (a file of
// the run) and, when the test run started one, PostgreSQL (QW_TEST_PG). The context is the one a
// page of the grid wrote, with the browser's change appended as the client library writes it;
// what the table holds afterwards is read back through the test's own session.
#include "grid/web/web.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/db_targets.h"

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace qw::grid::web;

namespace {

using Target = qwt::DbTarget;

std::string sqliteFile() { return qwt::SqliteTestFile("grid_web"); }

std::string gridSyntax(const char* update = " update=\"gw_t\"")
{
    return std::string("release 9;\nrowframe(units=1 htmlrf=yes)\nheader(height=20)\ndetail(height=20)\n"
                       "table(column=(type=long name=id dbname=\"gw_t.id\" key=yes update=yes) "
                       "column=(type=char(20) name=name dbname=\"gw_t.name\" update=yes) "
                       "column=(type=number name=amount dbname=\"gw_t.amount\" update=yes) "
                       "retrieve=\"SELECT id, name, amount FROM gw_t ORDER BY id\"") +
           update + ")\n"
                    "column(band=detail id=2 name=name x=0 y=0 width=60 height=16 tabsequence=10)\n"
                    "column(band=detail id=3 name=amount x=70 y=0 width=60 height=16 tabsequence=20)\n"
                    "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\" pagesize=2)\n";
}

class PostBackDatabase : public ::testing::TestWithParam<Target> {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        storage = qwstg_begin(0);
        DBI_LogIn(storage, "ODBC", "", "", "", dbtest::connect_string_parm(GetParam().connect).c_str(), 0, &s);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        step("DROP TABLE IF EXISTS gw_t");
        step("CREATE TABLE gw_t (id integer primary key, name varchar(20) not null, amount double precision)");
        step("INSERT INTO gw_t VALUES (1, 'a', 1.5)");
        step("INSERT INTO gw_t VALUES (2, 'b', 2.5)");
        step("INSERT INTO gw_t VALUES (3, 'c', 3.5)");
    }
    void TearDown() override
    {
        host.reset();
        if (s) {
            step("DROP TABLE IF EXISTS gw_t");
            DBI_Disconnect(s);
        }
        qwstg_end(storage);
    }
    void step(const char* sql)
    {
        DBI_Step(s, sql);
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
        DBI_Commit(s);
    }
    // A grid on its own connection, retrieved.
    grtest::GridHost& grid(const char* update = " update=\"gw_t\"")
    {
        host = std::make_unique<grtest::GridHost>(gridSyntax(update));
        RF_INSTANCE* g = host->grid;
        const std::string settings[RF_DB_SETTING_COUNT] = {
            "ODBC", "", "", "", "", "", "", dbtest::connect_string_parm(GetParam().connect)};
        for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
            rfSetDBSettingWorker(g, i, settings[i].c_str());
        EXPECT_EQ(rfOpRetrieve(g, 0, nullptr), 3) << (g->definition->db_error_text ? g->definition->db_error_text : "");
        return *host;
    }
    // The context text of the page the grid writes, with the browser's changes appended.
    std::string pageContext(const std::string& changes)
    {
        RF_INSTANCE* g = host->grid;
        RF_SYNTAX_WRITER h{g->stg, g->stg_pool, nullptr, 0, 0, 0};
        RF_SYNTAX_WRITER b{g->stg, g->stg_pool, nullptr, 0, 0, 0};
        rfHtmlPageText(g, 0, 0, b.stg, b.pool, &h.text, &h.capacity, &h.length, &b.text, &b.capacity, &b.length);
        const std::string page = b.text ? b.text : "";
        qwstg_fee(g->stg, h.text);
        qwstg_fee(g->stg, b.text);
        const std::string head = "htmlrf.context = \"";
        const size_t at = page.find(head);
        EXPECT_NE(at, std::string::npos) << page;
        if (at == std::string::npos)
            return "";
        const size_t start = at + head.size();
        return page.substr(start, page.find('"', start) - start) + "(" + changes + ")";
    }
    // What the table holds, "id:name:amount" by id, read through the test's own session.
    std::string table()
    {
        grtest::GridHost reader(gridSyntax());
        rfSetTransWorker(reader.grid, s);
        EXPECT_GT(rfOpRetrieve(reader.grid, 0, nullptr), 0);
        return rows(reader);
    }
    static std::string rows(const grtest::GridHost& h)
    {
        std::string out;
        for (int32_t r = 1; r <= h.rows(); r++)
            out += (r > 1 ? " " : "") + h.text(r, 1) + ":" + h.text(r, 2) + ":" + h.text(r, 3);
        return out;
    }
    int32_t firstOnPage() const { return host->grid->htmlgen->page_first_row; }

    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
    std::unique_ptr<grtest::GridHost> host;
};

TEST_P(PostBackDatabase, UpdateWritesTheBrowsersChangeAndCommits)
{
    grtest::GridHost& h = grid();
    const std::string context = pageContext("(ModifyRow 1 () ((3 0 '7.5')))");
    h.grid->htmlgen->page_first_row = 1;
    EXPECT_EQ(rfHtmlActionApply(h.grid, "UPDATE", context.c_str()), 1);
    EXPECT_EQ(table(), "1:a:1.5 2:b:7.5 3:c:3.5");
    EXPECT_EQ(rows(h), "1:a:1.5 2:b:7.5 3:c:3.5");
    EXPECT_EQ(firstOnPage(), 0) << "the first row on page is the posted one";
}

TEST_P(PostBackDatabase, AFailingUpdateRollsBackAndRetrievesAgain)
{
    grtest::GridHost& h = grid();
    // A null for the NOT NULL name, beside a change of another row that must not stay either.
    const std::string context = pageContext("(ModifyRow 0 () ((3 0 '9')))(ModifyRow 1 () ((2 1)))");
    EXPECT_LT(rfHtmlActionApply(h.grid, "UPDATE", context.c_str()), 0);
    EXPECT_EQ(table(), "1:a:1.5 2:b:2.5 3:c:3.5");
    EXPECT_EQ(rows(h), "1:a:1.5 2:b:2.5 3:c:3.5");
    EXPECT_EQ(firstOnPage(), 0);
}

TEST_P(PostBackDatabase, RetrieveSkipsTheContextAndRefusalsWriteNothing)
{
    grtest::GridHost& h = grid();
    EXPECT_EQ(rfHtmlActionApply(h.grid, "RETRIEVE", pageContext("(ModifyRow 1 () ((2 0 'z')))").c_str()), 3);
    EXPECT_EQ(rows(h), "1:a:1.5 2:b:2.5 3:c:3.5");
    // A context that does not parse, and a row the key finds in no row.
    EXPECT_EQ(rfHtmlActionApply(h.grid, "UPDATE", "(htmlrf 0)((ModifyRow 1"), -5);
    EXPECT_EQ(rfHtmlActionApply(h.grid, "UPDATE", pageContext("(ModifyRow 0 ((1 0 '99')) ((2 0 'x')))").c_str()),
              -5);
    EXPECT_EQ(table(), "1:a:1.5 2:b:2.5 3:c:3.5");
    // A grid without an update table.
    grtest::GridHost& plain = grid("");
    EXPECT_EQ(rfHtmlActionApply(plain.grid, "UPDATE", pageContext("(ModifyRow 1 () ((3 0 '8')))").c_str()), -2);
    EXPECT_EQ(table(), "1:a:1.5 2:b:2.5 3:c:3.5");
}

TEST_P(PostBackDatabase, QueryModeNeitherUpdatesNorRetrieves)
{
    grtest::GridHost& h = grid();
    const std::string context = pageContext("(ModifyRow 1 () ((3 0 '7.5')))");
    char* answer = rfModifyCore(h.grid, "rowframe.querymode=yes");
    ASSERT_TRUE(answer == nullptr || answer[0] == 0) << answer;
    qwstg_fee(h.grid->stg, answer);
    ASSERT_NE(h.grid->state_flags & RF_STATE_QUERY_MODE, 0u);
    // A row the table gained meanwhile: a Retrieve would bring it and answer 4.
    step("INSERT INTO gw_t VALUES (4, 'd', 4.5)");
    EXPECT_EQ(rfHtmlActionApply(h.grid, "UPDATE", context.c_str()), 0);
    EXPECT_EQ(rfHtmlActionApply(h.grid, "RETRIEVE", context.c_str()), 0);
    EXPECT_EQ(table(), "1:a:1.5 2:b:2.5 3:c:3.5 4:d:4.5");
    answer = rfModifyCore(h.grid, "rowframe.querymode=no");
    qwstg_fee(h.grid->stg, answer);
    EXPECT_EQ(h.rows(), 3) << "no Retrieve brought the fourth row: " << rows(h);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PostBackDatabase, ::testing::ValuesIn(qwt::DbTargets("grid_web")),
                         [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });

}  // namespace
