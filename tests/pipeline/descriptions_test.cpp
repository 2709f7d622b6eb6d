// Table descriptions for tools, from a SQLite file through our ODBC driver: the source
// description of a query with the keys of its tables, and an existing table's description with
// its unique key.
#include <string.h>

#include <string>

#include "dlls/qwcore/wiring.h"
#include "tests/pipeline/fixture.h"

namespace {

// Checks the descriptions that DP_genSQLData makes from a query and DP_getTblDef from an existing
// table, against a SQLite database built anew for each test. SetUp logs in one ODBC session,
// creates the tables and sets that session as both source and destination of the inherited record.
// The tests ask for descriptions through the record and pass those they receive to keep, so that
// TearDown can destroy them while the record and session still exist.
class DescriptionsTest : public pipetest::PipelineTest {
protected:
    void SetUp() override
    {
        // the grid engine's default retrieval arguments come through the runtime's wiring
        qw::qwcore::install_wiring();
        // Makes the storage and the record, which the login and the last line of this method need.
        PipelineTest::SetUp();
        char folder[MAX_PATH], file[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        GetTempFileNameA(folder, "qpt", 0, file);
        // GetTempFileNameA with 0 creates an empty file to reserve the name. Only the name is
        // wanted, so that the database starts out new.
        DeleteFileA(file);
        path = file;
        const std::string dbparm = "ConnectString='DRIVER=SQLite3;Database=" + path + ";Timeout=2000'";
        DBI_LogIn(storage, "ODBC", "", nullptr, nullptr, dbparm.c_str(), 0, &s);
        ASSERT_NE(s, nullptr);
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        // The tables differ in their keys: a has a key of one column, b one of two, and d has no
        // primary key but a unique index.
        for (const char* sql : {"CREATE TABLE a (id integer PRIMARY KEY, name varchar(20))",
                                "CREATE TABLE b (id integer NOT NULL, w integer NOT NULL, v varchar(10), PRIMARY KEY (id, w))",
                                "CREATE TABLE d (k integer NOT NULL, v varchar(10), amount double precision)",
                                "CREATE UNIQUE INDEX d_k ON d (k)"}) {
            DBI_Step(s, sql);
            ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
        }
        record->source = record->destination = s;
    }
    void TearDown() override
    {
        // Destroying a description takes the record, so this comes before the base TearDown closes
        // it.
        for (DPtable* t : made)
            DP_DestroyDPtable(record, t);
        // Detached first, so that the record does not hold a disconnected session when it is
        // closed.
        record->source = record->destination = nullptr;
        DBI_Disconnect(s);
        DeleteFileA(path.c_str());
        PipelineTest::TearDown();
    }
    // Returns its argument, so it can wrap a call. A null passes through to the caller's check and
    // is not listed for destruction.
    DPtable* keep(DPtable* t)
    {
        if (t) made.push_back(t);
        return t;
    }
    std::string path;
    DBI_SESSION* s = nullptr;
    std::vector<DPtable*> made;
};

TEST_F(DescriptionsTest, AQueryOverTwoTablesNamesBothAndQualifiesItsColumns)
{
    DPtable* t = keep(DP_genSQLData(record, "  SELECT a.id, b.v, a.name FROM a, b WHERE a.id = b.id", nullptr));
    ASSERT_NE(t, nullptr) << (record->error_text ? record->error_text : "");
    EXPECT_STREQ(t->table_name, "a/b");
    ASSERT_EQ(t->column_count, 3);
    EXPECT_STREQ(t->columns[0].name, "id");
    EXPECT_STREQ(t->columns[0].qualifier, "a");
    EXPECT_STREQ(t->columns[1].qualifier, "b");
    EXPECT_EQ(t->columns[1].length, 10);
    // a's key is selected whole, b's is not (w is missing): the key is a's
    EXPECT_EQ(t->columns[0].key, 1);
    EXPECT_EQ(t->columns[0].key_position, 1);
    EXPECT_EQ(t->columns[0].in_unique_key, 1);
    EXPECT_EQ(t->columns[1].key, 0);
    EXPECT_EQ(t->key_count, 1);
    // The key's name is the table's name with "_x" after it.
    EXPECT_STREQ(t->key_name, "a_x");
    EXPECT_EQ(record->keys_found, 1);
}

TEST_F(DescriptionsTest, UnnamedExpressionsAreComputeColumns)
{
    DPtable* t = keep(DP_genSQLData(record, "SELECT id + 1, name, id * 2 FROM a", nullptr));
    ASSERT_NE(t, nullptr) << (record->error_text ? record->error_text : "");
    ASSERT_EQ(t->column_count, 3);
    EXPECT_STREQ(t->columns[0].name, "compute_0001");
    EXPECT_STREQ(t->columns[1].name, "name");
    // The number is the column's place in the select list, not a count of unnamed columns: the
    // second expression is third in the list, hence 0003.
    EXPECT_STREQ(t->columns[2].name, "compute_0003");
}

TEST_F(DescriptionsTest, RefusalsOfAQuery)
{
    DPargList args{};
    args.count = args.count2 = 1;
    strcpy(args.args[0].name, "x");
    args.args[0].type = DP_ARG_NUMBER;
    // a declared argument is described with the grid engine's default; one not declared is not
    DPtable* t = keep(DP_genSQLData(record, "SELECT id FROM a WHERE id = :x", &args));
    ASSERT_NE(t, nullptr) << record->error_text;
    EXPECT_EQ(t->column_count, 1);
    EXPECT_STREQ(t->columns[0].name, "id");
    EXPECT_EQ(DP_genSQLData(record, "SELECT id FROM a WHERE id = :y", &args), nullptr);
    EXPECT_EQ(record->status, DP_ERR_ARGUMENTS);
    // 'P' marks the refusal over arguments; the statement that SQLite itself rejects, at the end
    // of this test, gives 'S'.
    EXPECT_EQ(record->error_side, 'P');
    EXPECT_STREQ(record->error_text, "Invalid retrieval arguments.\r\n\r\n'SELECT id FROM a WHERE id = :y'");
    EXPECT_EQ(DP_genSQLData(record, "SELECT id FROM a WHERE id = :x", nullptr), nullptr);
    EXPECT_EQ(record->status, DP_ERR_ARGUMENTS);
    // without the engine's rows a statement that declares arguments is not described
    const DP_HOOKS saved = dp_exchange_hooks(DP_HOOKS{});
    EXPECT_EQ(DP_genSQLData(record, "SELECT id FROM a WHERE id = :x", &args), nullptr);
    EXPECT_EQ(record->status, DP_ERR_ARGUMENTS);
    EXPECT_NE(keep(DP_genSQLData(record, "SELECT id FROM a", nullptr)), nullptr);
    // The hooks are not tied to a record and PipelineTest wires them once per process, so later
    // tests would run without them if they were not put back.
    dp_exchange_hooks(saved);
    EXPECT_EQ(DP_genSQLData(record, "SELECT nothing FROM nowhere", nullptr), nullptr);
    EXPECT_EQ(record->error_side, 'S');
    EXPECT_NE(record->status, 0);
}

TEST_F(DescriptionsTest, AnExistingTableWithItsUniqueKey)
{
    DPtable* t = keep(DP_getTblDef(record, "d"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->column_count, 3);
    EXPECT_STREQ(t->table_name, "d");
    EXPECT_STREQ(t->columns[0].name, "k");
    EXPECT_EQ(t->columns[0].nulls, DP_NULLS_NO);
    EXPECT_STREQ(t->columns[0].initial_value, "0");
    EXPECT_EQ(t->columns[0].key, 1);
    EXPECT_EQ(t->columns[1].key, 0);
    EXPECT_EQ(t->columns[1].type, 2);
    EXPECT_EQ(t->columns[1].width, 11);
    EXPECT_EQ(t->key_count, 1);
    // The key comes from the unique index d_k, yet the name reported is "d".
    EXPECT_STREQ(t->key_name, "d");
    // An unknown table gives a description without columns, not null as a refused query does, so
    // column_count has to be looked at. It is destroyed like the others.
    DPtable* missing = keep(DP_getTblDef(record, "no_such_table"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->column_count, 0);
}

}  // namespace
