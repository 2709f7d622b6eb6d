// Updates through our ODBC driver on a SQLite file and, when the test run started one, a
// PostgreSQL server on 127.0.0.1 (its connection string in QW_TEST_PG): each grid connects with
// its own settings, so the update commits or rolls back its own transaction; what the database
// holds afterwards is read back through a second session.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_update/blob_items.h"
#include "tests/support/grid_host.h"
#include "tests/support/host_temp_file.h"
#include "values/values.h"

namespace {

using grtest::GridHost;

struct Target {
    const char* name;
    std::string connect;
    const char* blob_type; /* the database's binary column type */
    const char* hex;       /* the expression that shows a binary column as upper-case hex */
};

std::string sqliteFile()
{
    return qwt::HostTempFile("grid_update", "db");
}

std::vector<Target> targets()
{
    std::vector<Target> list{
        {"SQLite", "DRIVER=SQLite3;Database=" + sqliteFile() + ";Timeout=2000", "blob", "hex(pic)"}};
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", pg, "bytea", "coalesce(upper(encode(pic, 'hex')), '')"});
    return list;
}

std::string gridSyntax(const char* where, const char* extra)
{
    return std::string("release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"gu_t.id\" key=yes "
                       "update=yes) column=(type=char(20) name=name dbname=\"gu_t.name\" update=yes) "
                       "retrieve=\"SELECT id, name FROM gu_t") +
           where + " ORDER BY id\" update=\"gu_t\" " + extra + ")\n";
}

class OdbcUpdate : public ::testing::TestWithParam<Target> {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        storage = qwstg_begin(0);
        DBI_LogIn(storage, "ODBC", "", "", "", parm().c_str(), 0, &s);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        fill();
    }
    /* Rows 1 to 4 named a, b, c and x; names are unique. */
    void fill()
    {
        step("DROP TABLE IF EXISTS gu_t");
        step("CREATE TABLE gu_t (id integer primary key, name varchar(20) unique)");
        step("INSERT INTO gu_t VALUES (1, 'a')");
        step("INSERT INTO gu_t VALUES (2, 'b')");
        step("INSERT INTO gu_t VALUES (3, 'c')");
        step("INSERT INTO gu_t VALUES (4, 'x')");
    }
    void TearDown() override
    {
        host.reset();
        if (s) {
            step("DROP TABLE IF EXISTS gu_t");
            DBI_Commit(s);
            DBI_Disconnect(s);
        }
        qwstg_end(storage);
    }
    std::string parm(const char* extra = "") const
    {
        return extra + dbtest::connect_string_parm(GetParam().connect);
    }
    void step(const std::string& sql)
    {
        DBI_Step(s, sql.c_str());
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
        DBI_Commit(s);
    }
    /* A grid on its own connection, retrieved. */
    GridHost& grid(const char* where = "", const char* extra = "updatewhere=0", const char* dbparm = "")
    {
        host.reset();
        host = std::make_unique<GridHost>(gridSyntax(where, extra));
        RF_INSTANCE* g = host->grid;
        const std::string settings[RF_DB_SETTING_COUNT] = {"ODBC", "", "", "", "", "", "", parm(dbparm)};
        for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
            rfSetDBSettingWorker(g, i, settings[i].c_str());
        EXPECT_GE(rfOpRetrieve(g, 0, nullptr), 0)
            << (g->definition->db_error_text ? g->definition->db_error_text : "");
        return *host;
    }
    /* What the table holds, "id:name" by id, read through the test's own session. */
    std::string table()
    {
        GridHost reader(gridSyntax("", ""));
        rfSetTransWorker(reader.grid, s);
        EXPECT_GE(rfOpRetrieve(reader.grid, 0, nullptr), 0);
        std::string out;
        for (int32_t r = 1; r <= reader.rows(); r++)
            out += (r > 1 ? " " : "") + reader.text(r, 1) + ":" + reader.text(r, 2);
        return out;
    }
    std::string failure() const { return host && !host->boxes.empty() ? host->boxes.back() : std::string(); }
    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
    std::unique_ptr<GridHost> host;
};

TEST_P(OdbcUpdate, ChangesReachTheDatabaseBoundOrAsLiterals)
{
    for (const char* dbparm : {"", "DisableBind=1,"}) {
        SCOPED_TRACE(dbparm);
        fill();
        GridHost& h = grid("", "updatewhere=1", dbparm);
        ASSERT_EQ(h.rows(), 4);
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "O'Brien"), 0);
        ASSERT_EQ(rfOpDeleteRow(h.grid, 2), 1);
        long id = 5;
        ASSERT_EQ(rfInsertRow(h.grid, 0), 4);
        ASSERT_EQ(rfSetItemLongWorker(h.grid, 4, 1, &id), 0);
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 4, 2, "new"), 0);
        ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << failure();
        EXPECT_EQ(table(), "1:O'Brien 3:c 4:x 5:new");
        // the grid holds what the database holds, every row unmodified
        EXPECT_EQ(rfOpModifiedCount(h.grid), 0);
        EXPECT_EQ(rfOpDeletedCount(h.grid), 0);
        for (int32_t r = 0; r < h.rows(); r++)
            EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, r), RF_NOT_MODIFIED);
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 4);
        EXPECT_EQ(h.text(1, 2), "O'Brien");
        EXPECT_EQ(h.text(4, 2), "new");
    }
}

TEST_P(OdbcUpdate, ARowChangedByAnotherConnectionFailsTheUpdateAndKeepsTheGridsChange)
{
    GridHost& h = grid("", "updatewhere=1");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "mine"), 0);
    step("UPDATE gu_t SET name = 'other' WHERE id = 1");
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
    EXPECT_NE(failure().find("Row changed between retrieve and update."), std::string::npos) << failure();
    EXPECT_EQ(table(), "1:other 2:b 3:c 4:x");
    EXPECT_EQ(h.text(1, 2), "mine");
    EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
}

TEST_P(OdbcUpdate, AFailedStatementRollsBackTheOthersAndTheRetryWritesEachOnce)
{
    GridHost& h = grid(" WHERE id < 4");
    ASSERT_EQ(h.rows(), 3);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "p"), 0);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 2, 2, "x"), 0);  // taken by row 4: the unique name refuses it
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 3, 2, "q"), 0);
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
    EXPECT_NE(failure().find("No changes made to database."), std::string::npos) << failure();
    EXPECT_EQ(table(), "1:a 2:b 3:c 4:x");
    EXPECT_EQ(rfOpModifiedCount(h.grid), 3);
    step("DELETE FROM gu_t WHERE id = 4");
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << failure();
    EXPECT_EQ(table(), "1:p 2:x 3:q");
    EXPECT_EQ(rfOpModifiedCount(h.grid), 0);
}

TEST_P(OdbcUpdate, ChangedAndInsertedBlobsReachTheDatabase)
{
    step("DROP TABLE IF EXISTS gu_b");
    step(std::string("CREATE TABLE gu_b (id integer primary key, name varchar(20), pic ") + GetParam().blob_type +
         ")");
    step("INSERT INTO gu_b VALUES (1, 'a', NULL)");
    step("INSERT INTO gu_b VALUES (2, 'b', NULL)");
    const char* columns = "column=(type=long name=id dbname=\"gu_b.id\" key=yes update=yes) "
                          "column=(type=char(20) name=name dbname=\"gu_b.name\" update=yes) "
                          "column=(type=blob name=pic dbname=\"gu_b.pic\" update=yes)";
    host = std::make_unique<GridHost>(std::string("release 9;\ndetail(height=20)\ntable(") + columns +
                                      " retrieve=\"SELECT id, name FROM gu_b ORDER BY id\" update=\"gu_b\" "
                                      "updatewhere=0)\n");
    RF_INSTANCE* g = host->grid;
    const std::string settings[RF_DB_SETTING_COUNT] = {"ODBC", "", "", "", "", "", "", parm()};
    for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
        rfSetDBSettingWorker(g, i, settings[i].c_str());
    ASSERT_EQ(rfOpRetrieve(g, 0, nullptr), 2);
    // row 1 changes its blob only, row 2 its name; a new row 3 comes with a blob
    gutest::setBlob(g, 1, 3,
                    std::string("\0\xFF"
                                "a",
                                3));
    ASSERT_EQ(rfSetItemStringWorker(g, 2, 2, "c"), 0);
    long id = 3;
    ASSERT_EQ(rfInsertRow(g, 0), 3);
    ASSERT_EQ(rfSetItemLongWorker(g, 3, 1, &id), 0);
    gutest::setBlob(g, 3, 3, "xyz");
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << failure();
    EXPECT_EQ(rfOpModifiedCount(g), 0);
    // what the table holds, the blobs as hex, through the test's own session
    GridHost reader(std::string("release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"id\") "
                                "column=(type=char(20) name=name dbname=\"name\") column=(type=char(40) name=h "
                                "dbname=\"h\") retrieve=\"SELECT id, name, ") +
                    GetParam().hex + " FROM gu_b ORDER BY id\")\n");
    rfSetTransWorker(reader.grid, s);
    ASSERT_EQ(rfOpRetrieve(reader.grid, 0, nullptr), 3);
    std::string out;
    for (int32_t r = 1; r <= reader.rows(); r++)
        out += (r > 1 ? " " : "") + reader.text(r, 1) + ":" + reader.text(r, 2) + ":" + reader.text(r, 3);
    EXPECT_EQ(out, "1:a:00FF61 2:c: 3:<null>:78797A");
    // a retrieve reads each row's blob by its key: the bytes with their length, null for none
    ASSERT_EQ(rfOpRetrieve(g, 0, nullptr), 3);
    const std::string blobs[] = {std::string("\0\xFF" "a", 3), "<null>", "xyz"};
    for (int32_t r = 0; r < 3; r++) {
        const auto* item = reinterpret_cast<const char*>(g->definition->buffers[RF_PRIMARY].rows[r]->items[3]);
        std::string got = "<null>";
        if (item) {
            uint32_t n = 0;
            memcpy(&n, item, 4);
            got.assign(item + 4, n);
        }
        EXPECT_EQ(got, blobs[r]) << "row " << r + 1;
    }
    // a blob that cannot be read ends the retrieve as a database error, keeping the rows before
    GridHost bad("release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"gu_b.id\" key=yes) "
                 "column=(type=blob name=pic dbname=\"gu_b.nosuch\") retrieve=\"SELECT id FROM gu_b ORDER BY id\")\n");
    for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
        rfSetDBSettingWorker(bad.grid, i, settings[i].c_str());
    EXPECT_EQ(rfOpRetrieve(bad.grid, 0, nullptr), -1);
    EXPECT_EQ(bad.rows(), 1);
    step("DROP TABLE IF EXISTS gu_b");
}

// A column declared DECIMAL(12,2), which SQLite's driver describes as text: decimal and number
// columns take its values exactly, an update writes a decimal back, a character column of the same
// table stays text.
TEST_P(OdbcUpdate, DeclaredDecimalColumnsRetrieveAsNumbersAndUpdate)
{
    const bool sqlite = std::string(GetParam().name) == "SQLite";
    step("DROP TABLE IF EXISTS gu_d");
    step("CREATE TABLE gu_d (id integer primary key, price DECIMAL(12,2), name varchar(20))");
    step("INSERT INTO gu_d VALUES (1, 3.45, 'one')");
    step("INSERT INTO gu_d VALUES (2, -0.5, 'two')");
    step("INSERT INTO gu_d VALUES (3, NULL, 'three')");
    step("INSERT INTO gu_d VALUES (4, 1234567890.12, 'four')");
    if (sqlite) {
        step("INSERT INTO gu_d VALUES (5, 'abc', 'five')"); /* SQLite keeps a text it cannot read as a number */
    }
    const int rows = sqlite ? 5 : 4;
    const std::string settings[RF_DB_SETTING_COUNT] = {"ODBC", "", "", "", "", "", "", parm()};
    auto open = [&](const char* type, DBI_SESSION* own) {
        auto h = std::make_unique<GridHost>(
            std::string("release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"gu_d.id\" key=yes "
                        "update=yes) column=(type=") +
            type +
            " name=price dbname=\"gu_d.price\" update=yes) column=(type=char(20) name=name dbname=\"gu_d.name\") "
            "retrieve=\"SELECT id, price, name FROM gu_d ORDER BY id\" update=\"gu_d\" updatewhere=0)\n");
        if (own)
            rfSetTransWorker(h->grid, own);
        else
            for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
                rfSetDBSettingWorker(h->grid, i, settings[i].c_str());
        EXPECT_EQ(rfOpRetrieve(h->grid, 0, nullptr), rows)
            << type << ": " << (h->grid->definition->db_error_text ? h->grid->definition->db_error_text : "");
        return h;
    };
    const char* exact[] = {"3.45", "-0.5", nullptr, "1234567890.12", nullptr};
    const double numbers[] = {3.45, -0.5, 0, 1234567890.12, 0};
    const char* names[] = {"one", "two", "three", "four", "five"};
    auto decimals = open("decimal(2)", nullptr);
    auto reals = open("number", nullptr);
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_EQ(decimals->text(r + 1, 3), names[r]);
        PSH_DEC got{}, want{};
        double real = 0;
        const long rc = rfGetItemDecimalWorker(decimals->grid, r + 1, 2, &got, RF_PRIMARY, 0);
        const long rc_real = rfGetItemDoubleWorker(reals->grid, r + 1, 2, &real, RF_PRIMARY, 0);
        if (!exact[r]) {
            EXPECT_EQ(rc, RF_E_NULL) << "null, or a text that reads as no number";
            continue;
        }
        ASSERT_EQ(rc, 0);
        ASSERT_NE(ConvAsciiToDecimal(&want, exact[r]), 0);
        EXPECT_EQ(CompareDecimal(&got, &want), 0) << decimals->text(r + 1, 2);
        ASSERT_EQ(rc_real, 0);
        EXPECT_DOUBLE_EQ(real, numbers[r]);
    }
    // 3.45 becomes 7.25, read back through the test's own session as a decimal and as a number
    PSH_DEC seven{};
    ASSERT_NE(ConvAsciiToDecimal(&seven, "7.25"), 0);
    ASSERT_EQ(rfSetItemDecimalWorker(decimals->grid, 1, 2, &seven), 0);
    ASSERT_EQ(rfOpUpdate(decimals->grid, 0, 0), 0) << failure();
    PSH_DEC again{};
    auto reselected = open("decimal(2)", s);
    ASSERT_EQ(rfGetItemDecimalWorker(reselected->grid, 1, 2, &again, RF_PRIMARY, 0), 0);
    EXPECT_EQ(CompareDecimal(&again, &seven), 0);
    double real = 0;
    auto renumbered = open("number", s);
    ASSERT_EQ(rfGetItemDoubleWorker(renumbered->grid, 1, 2, &real, RF_PRIMARY, 0), 0);
    EXPECT_DOUBLE_EQ(real, 7.25);
    step("DROP TABLE IF EXISTS gu_d");
}

/* A grid given the application's transaction and then rebuilt from a result set keeps that
 * transaction; so do the contents of its select compiled in after (as a crosstab's rebuild puts
 * them in place), which retrieve through it (ids 2 to 4 of the table's four). */
TEST_P(OdbcUpdate, AGridRebuiltFromAResultSetKeepsItsTransaction)
{
    GridHost& source = grid();
    ASSERT_EQ(source.rows(), 4);
    RF_RESULT_SET* made = nullptr;
    ASSERT_EQ(rfResultSetCreate(source.grid, RF_PRIMARY, &made), 0);
    RF_INSTANCE* old = qwt::CompileGrid(gridSyntax("", "").c_str());
    ASSERT_NE(old, nullptr);
    rfSetupInstance(old);
    ASSERT_EQ(rfSetTransWorker(old, s), 0);

    RF_INSTANCE* built = nullptr;
    ASSERT_GE(rfGridFromResultSet(old, made, &built), 0);
    ASSERT_EQ(built, old);
    EXPECT_EQ(rfOpRowCount(built), 4) << "the result set's rows";
    EXPECT_EQ(built->definition->app_session, s);
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* compiled = rfCompile(gridSyntax(" WHERE id > 1", "").c_str(), error, nullptr, 0);
    ASSERT_NE(compiled, nullptr) << error;
    ASSERT_EQ(rfTakeContents(built, compiled), 1);
    rfSetupInstance(built);
    EXPECT_GE(rfOpRetrieve(built, 0, nullptr), 0)
        << (built->definition->db_error_text ? built->definition->db_error_text : "");
    EXPECT_EQ(rfOpRowCount(built), 3);
    rfFree(built);
    rfResultSetRelease(made);
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcUpdate, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
