// Our ODBC driver through the database interface, against a fresh SQLite file and, when the test
// run started one, a PostgreSQL server on 127.0.0.1 (its connection string in QW_TEST_PG).
#include <stdlib.h>
#include <map>
#include <windows.h>
#include <sql.h>
#include "database/sql/sql.h"
#include "tests/database/fixture.h"
#include "values/values.h"

namespace {

// A database that each OdbcTest case runs against. The name also becomes the suffix of the test's
// name, so it has to consist of letters, digits or underscores.
struct Target {
    const char* name;
    std::string connect;    // ConnectString of the DBParm
    const char* blob_type;  // the column type of a blob
};

// Runs once, when the parameterised tests are registered. QW_TEST_PG must be set by then, and the
// SQLite tests of a run all share one database file.
std::vector<Target> targets()
{
    std::vector<Target> list;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    char file[MAX_PATH];
    GetTempFileNameA(folder, "qdb", 0, file);
    // GetTempFileNameA creates an empty file to reserve the name; deleting it lets SQLite start
    // without one.
    DeleteFileA(file);
    list.push_back({"SQLite", std::string("DRIVER=SQLite3;Database=") + file + ";Timeout=2000", "blob"});
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", pg, "bytea"});
    return list;
}

class OdbcTest : public ::testing::TestWithParam<Target> {
protected:
    // Opens a session and removes table t, because the tests of one target share a database and
    // most of them create that table anew.
    void SetUp() override
    {
        storage = qwstg_begin(0);
        s = open(dbtest::connect_string_parm(GetParam().connect));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        step("DROP TABLE IF EXISTS t");
    }
    // A transaction that a test left open is rolled back first. The storage ends last, since the
    // session was logged in with it.
    void TearDown() override
    {
        if (s) {
            DBI_RollBack(s);
            DBI_Disconnect(s);
        }
        qwstg_end(storage);
    }
    // Logs in and connects only if the login succeeded. A failure of either is left in the
    // returned session's status and message for the caller to check.
    DBI_SESSION* open(const std::string& dbparm, const char* log_id = nullptr)
    {
        DBI_SESSION* session = nullptr;
        DBI_LogIn(storage, "ODBC", "", log_id, nullptr, dbparm.c_str(), 0, &session);
        if (session != nullptr && session->status == 0)
            DBI_Connect(session, "", "", "", "");
        return session;
    }
    // Runs a statement without checking it, so that a test can provoke an error and read it from
    // the session afterwards.
    void step(const std::string& sql)
    {
        DBI_Step(s, sql.c_str());
    }
    /* The rows of a query, each value as text ("null" for a null). */
    std::vector<std::vector<std::string>> rows(const char* sql)
    {
        std::vector<std::vector<std::string>> out;
        DBI_Prepare(s, sql, 0);
        EXPECT_EQ(s->status, 0) << s->message;
        shlist* columns = nullptr;
        // The column records made here carry the buffers that each fetch fills, so they are read
        // again for every row.
        DBI_Describe(s, 0, &columns);
        EXPECT_EQ(s->status, 0) << "describe: " << s->message;
        DBI_Execute(s, 0, nullptr);
        EXPECT_EQ(s->status, 0) << s->message;
        if (columns == nullptr) {
            ADD_FAILURE() << sql << ": no columns";
            return out;
        }
        // The limit ends the loop if a driver never reports the end. The status would then still
        // be 0 and fail the check below, so a query used here must return fewer than 1000 rows.
        for (int guard = 0; guard < 1000; ++guard) {
            DBI_FetchNext(s, &columns);
            if (s->status != 0)
                break;
            std::vector<std::string> row;
            for (shlist_node* n = columns->first; n; n = n->next)
                row.push_back(text_of(static_cast<DBI_COLUMN*>(n->data)));
            out.push_back(row);
        }
        // The end of the rows is status 1 with return code 100, which is ODBC's SQL_NO_DATA; an
        // error would show up as another status.
        EXPECT_EQ(s->status, 1) << s->message;
        EXPECT_EQ(s->return_code, 100);
        DBI_Cancel(s);
        return out;
    }
    static std::string text_of(const DBI_COLUMN* c)
    {
        // The null mark is tested first, because the buffer holds no value of this row then.
        if (*c->indicator == -1)
            return "null";
        char text[128];
        switch (c->bind_type) {
        case DBI_TYPE_DOUBLE: snprintf(text, sizeof text, "%g", *static_cast<double*>(c->data)); return text;
        case DBI_TYPE_LONG2: case DBI_TYPE_INTEGER: snprintf(text, sizeof text, "%ld", static_cast<long>(*static_cast<int32_t*>(c->data))); return text;
        case DBI_TYPE_DECIMAL: ConvDecimalToAscii(text, static_cast<PSH_DEC*>(c->data)); return text;
        case DBI_TYPE_DATE: case DBI_TYPE_TIME: case DBI_TYPE_DATETIME: {
            auto* t = static_cast<PSH_TIME*>(c->data);
            // Prints the raw fields: the year counts from 1900 and the month from 0, so 2024-02-29
            // reads "124-1-29".
            snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", t->year, t->month, t->day, t->hour, t->minute, t->second);
            return text;
        }
        case DBI_TYPE_BLOB: {
            // A blob buffer starts with its length in four bytes. Building the string from that
            // length keeps zero bytes inside the data.
            uint32_t length;
            memcpy(&length, c->data, 4);
            return std::string(static_cast<char*>(c->data) + 4, length);
        }
        default: return static_cast<char*>(c->data);
        }
    }
    // Gives -1 when the query did not return exactly one row, a value no real count can have.
    long count(const char* table = "t")
    {
        auto r = rows((std::string("SELECT COUNT(*) FROM ") + table).c_str());
        return r.size() == 1 ? atol(r[0][0].c_str()) : -1;
    }
    /* A parameter list in the session's storage. */
    struct Param {
        // The interface's type code, which settles what value points to: 22 a long, 2 text, 3 a
        // double, 4 a PSH_DEC, 7, 8 and 9 a PSH_TIME, 15 a blob's bytes.
        int type;
        const void* value;  // null for a null value
        int length;         // text and blob lengths
    };
    // Builds one parameter record per marker, named :1, :2 and so on in marker order. The records
    // point at the caller's values without copying them, so the values have to live until the
    // statement has been executed.
    shlist* params(const std::vector<Param>& list)
    {
        shlist* out = shlist_new(storage, nullptr);
        int number = 0;
        for (const Param& p : list) {
            auto* r = static_cast<DBI_PARAM*>(qwstg_alc(storage, sizeof(DBI_PARAM), nullptr));
            memset(r, 0, sizeof *r);
            r->type = p.type;
            r->value = const_cast<void*>(p.value);
            // -1 marks a null. A text gives its length here as well, while a blob gives its length
            // only in the length field.
            r->indicator = p.value == nullptr ? -1 : (p.type == 2 ? p.length : 0);
            r->length = p.length;
            snprintf(r->name, sizeof r->name, ":%d", ++number);
            shlist_insert(out, r);
        }
        return out;
    }
    // The ASSERT leaves only this helper when the preparation fails, so callers check the
    // session's status again afterwards.
    void insert(const char* sql, const std::vector<Param>& list)
    {
        DBI_PrepareWithParms(s, sql, params(list), nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_Execute(s, 0, nullptr);
        DBI_Cancel(s);
    }
    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
};

TEST_P(OdbcTest, EveryTypeAndItsNullRoundTrip)
{
    step(std::string("CREATE TABLE t (id integer primary key, c varchar(20), d double precision, n decimal(10,2), "
                     "dt date, tm time, ts timestamp, b ") + GetParam().blob_type + ")");
    ASSERT_EQ(s->status, 0) << s->message;
    DBI_StartTran(s);
    long id = 1;
    double d = 2.5;
    PSH_DEC n{};
    ConvAsciiToDecimal(&n, "12.34");
    PSH_TIME dt{0, 124, 1, 29, PSH_TIME_NO_TIME, 0, 0, 0};   // 2024-02-29
    // A value with only a date or only a time marks the other half with a constant. They show up
    // in the expected texts as hour 255 and year -32767.
    PSH_TIME tm{0, PSH_TIME_NO_DATE, 0, 0, 13, 45, 59, 0};
    PSH_TIME ts{0, 99, 11, 31, 23, 59, 58, 0};              // 1999-12-31 23:59:58
    // The zero byte in second place would cut the value short if it were handled as a string
    // anywhere on the way.
    const char blob[] = "\x01\x00\x02zz";
    insert("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           {{22, &id, 0}, {2, "text", 4}, {3, &d, 0}, {4, &n, 0}, {7, &dt, 0}, {8, &tm, 0}, {9, &ts, 0}, {15, blob, 5}});
    ASSERT_EQ(s->status, 0) << s->message;
    long id2 = 2;
    // The second row passes a null for each type but the key, since a null still has to be bound
    // with its column's type.
    insert("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           {{22, &id2, 0}, {2, nullptr, 0}, {3, nullptr, 0}, {4, nullptr, 0}, {7, nullptr, 0}, {8, nullptr, 0},
            {9, nullptr, 0}, {15, nullptr, 0}});
    ASSERT_EQ(s->status, 0) << s->message;
    DBI_Commit(s);
    ASSERT_EQ(s->status, 0) << s->message;
    auto r = rows("SELECT id, c, d, n, dt, tm, ts, b FROM t ORDER BY id");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (std::vector<std::string>{"1", "text", "2.5", "12.34", "124-1-29 255:0:0", "-32767-0-0 13:45:59",
                                              "99-11-31 23:59:58", std::string(blob, 5)}));
    EXPECT_EQ(r[1], (std::vector<std::string>{"2", "null", "null", "null", "null", "null", "null", "null"}));
}

// The driver binds the columns once for a statement's fetches; a caller that points a record at
// another buffer, or asks for another type, between two fetches gets the next row there.
TEST_P(OdbcTest, ARecordChangedBetweenFetchesGetsTheNextRowInItsNewForm)
{
    step("CREATE TABLE t (id integer, c varchar(20))");
    step("INSERT INTO t VALUES (1, 'one')");
    step("INSERT INTO t VALUES (2, 'two')");
    DBI_Prepare(s, "SELECT id, c FROM t ORDER BY id", 0);
    shlist* columns = nullptr;
    DBI_Describe(s, 0, &columns);
    ASSERT_EQ(s->status, 0) << s->message;
    DBI_Execute(s, 0, nullptr);
    ASSERT_NE(columns, nullptr);
    auto* id = static_cast<DBI_COLUMN*>(columns->first->data);
    auto* c = static_cast<DBI_COLUMN*>(columns->first->next->data);
    DBI_FetchNext(s, &columns);
    ASSERT_EQ(s->status, 0) << s->message;
    EXPECT_EQ(*static_cast<int32_t*>(id->data), 1);
    EXPECT_STREQ(static_cast<char*>(c->data), "one");
    char id_text[44] = "";
    // Room for the 20 characters of the column and the terminating zero.
    char c_text[21] = "";
    // The buffers described for the columns are kept and put back at the end, so that the records
    // never outlive the test pointing at its local arrays.
    void* kept[] = {id->data, c->data};
    // The number is now asked for as text in a new buffer; the second column keeps its type and
    // changes only its buffer.
    id->bind_type = DBI_TYPE_STRING;
    id->data = id_text;
    c->data = c_text;
    DBI_FetchNext(s, &columns);
    ASSERT_EQ(s->status, 0) << s->message;
    EXPECT_STREQ(id_text, "2");
    EXPECT_STREQ(c_text, "two");
    // For a text the indicator is its length, and "2" has one character.
    EXPECT_EQ(*id->indicator, 1);
    DBI_FetchNext(s, &columns);
    EXPECT_EQ(s->status, 1);
    DBI_Cancel(s);
    id->data = kept[0];
    c->data = kept[1];
}

// Fetches bind the leading columns up to the first that cannot be bound (a blob) and read that
// one and every later one by itself after each fetch.
TEST_P(OdbcTest, ColumnsFromABlobOnAreReadOneByOne)
{
    step(std::string("CREATE TABLE t (id integer, b ") + GetParam().blob_type + ", c varchar(20))");
    DBI_StartTran(s);
    const char blob[] = "\x01\x00z";
    // The loop variable is a long because type code 22 reads one through the pointer; insert()
    // executes before the variable changes.
    for (long id : {1L, 2L}) {
        insert("INSERT INTO t VALUES (?, ?, ?)", {{22, &id, 0}, {15, blob, 3}, {2, id == 1 ? "one" : "two", 3}});
        ASSERT_EQ(s->status, 0) << s->message;
    }
    DBI_Commit(s);
    const std::vector<std::vector<std::string>> expected{{"1", std::string(blob, 3), "one"},
                                                         {"2", std::string(blob, 3), "two"}};
    // Here id comes before the blob and can be bound, while b and c are read singly. The query
    // below begins with the blob, so none of its columns is bound.
    EXPECT_EQ(rows("SELECT id, b, c FROM t ORDER BY id"), expected);
    EXPECT_EQ(rows("SELECT b, c, id FROM t ORDER BY id"),
              (std::vector<std::vector<std::string>>{{std::string(blob, 3), "one", "1"},
                                                     {std::string(blob, 3), "two", "2"}}));
}

TEST_P(OdbcTest, RollbackRestoresAndAFailedInsertLosesNothing)
{
    step("CREATE TABLE t (id integer primary key, v varchar(10))");
    step("INSERT INTO t VALUES (1, 'a')");
    step("INSERT INTO t VALUES (2, 'b')");
    ASSERT_EQ(count(), 2);
    DBI_StartTran(s);
    step("INSERT INTO t VALUES (3, 'c')");
    step("UPDATE t SET v = 'changed'");
    DBI_RollBack(s);
    // Both the insert and the update are undone: two rows again, with their old values.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(rows("SELECT v FROM t ORDER BY id"), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));

    step("INSERT INTO t VALUES (3, 'c')");
    // The duplicate key fails in the middle of a transaction. PostgreSQL by itself refuses further
    // statements after such an error until a rollback, so the successful insert that follows shows
    // that the driver confines the failure to its own statement.
    step("INSERT INTO t VALUES (3, 'dup')");
    EXPECT_EQ(DBI_ErrorSQL(s), 1);
    step("INSERT INTO t VALUES (4, 'd')");
    EXPECT_EQ(s->status, 0) << s->message;
    DBI_Commit(s);
    EXPECT_EQ(count(), 4);  // the two good rows of the transaction were kept

    DBI_StartTran(s);
    step("UPDATE t SET id = 1 WHERE id = 2");  // duplicate key
    EXPECT_EQ(DBI_ErrorSQL(s), 1);
    // After this rollback the table has to match the state committed above, with row 2 still under
    // its old key.
    DBI_RollBack(s);
    EXPECT_EQ(rows("SELECT id, v FROM t ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}));
}

TEST_P(OdbcTest, MissingTableIsAnErrorWithItsSqlState)
{
    step("SELECT * FROM no_such_table");
    EXPECT_EQ(DBI_ErrorSQL(s), 1);
    EXPECT_EQ(s->return_code, -1);
    // The message opens with the five-character SQLSTATE and a blank. The length is asserted
    // first, so that index 5 lies within the text.
    ASSERT_GE(strlen(s->message), 6u);
    EXPECT_EQ(s->message[5], ' ') << s->message;
}

TEST_P(OdbcTest, HostileValuesStayValues)
{
    step("CREATE TABLE t (id integer primary key, v varchar(60))");
    // Values with quotes, a backslash and SQL text of their own. Each has to come back as it went
    // in, and the table must survive with all its rows.
    const char* hostile[] = {"O'Neil", "\"; DROP TABLE t; --", "a\\b'", "'); DELETE FROM t; --"};
    long id = 0;
    for (const char* value : hostile) {
        ++id;
        // Each value goes in twice: bound to a marker under ids 1 to 4, and as a quoted literal
        // under ids 101 to 104.
        insert("INSERT INTO t VALUES (?, ?)", {{22, &id, 0}, {2, value, static_cast<int>(strlen(value))}});
        ASSERT_EQ(s->status, 0) << s->message;
        char* literal = nullptr;
        // Doubling makes a quote part of the literal and not its end: O'Neil is written as
        // 'O''Neil'. The result belongs to the caller, who frees it with DBI_FreeMem.
        DBI_DoubleTheQuotes(s, value, &literal);
        step("INSERT INTO t VALUES (" + std::to_string(100 + id) + ", '" + literal + "')");
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_FreeMem(s, literal);
    }
    EXPECT_EQ(count(), 8);
    auto r = rows("SELECT v FROM t ORDER BY id");
    ASSERT_EQ(r.size(), 8u);
    // Ordered by id, the four bound rows come first, so rows i and i + 4 hold the same value.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i][0], hostile[i]);
        EXPECT_EQ(r[i + 4][0], hostile[i]);
    }
}

TEST_P(OdbcTest, BindStyleFollowsDisableBind)
{
    // A question to the driver is put as a code in request; DBI_AttrInfo sends it and the reply is
    // found in answer.
    for (long request : {DBIREQ_BIND_STYLE, DBIREQ_253}) {
        s->request = request;
        DBI_AttrInfo(s);
        EXPECT_EQ(s->answer, 2u);
    }
    // A second session on the same database, with DisableBind set in its DBParm. TearDown knows
    // only s, so the test has to disconnect this one itself.
    DBI_SESSION* literal = open("DisableBind=1," + dbtest::connect_string_parm(GetParam().connect));
    ASSERT_EQ(literal->status, 0) << literal->message;
    for (long request : {DBIREQ_BIND_STYLE, DBIREQ_253, DBIREQ_242}) {
        literal->request = request;
        // The 7 shows that the expected 0 was really written and is not left over from before.
        literal->answer = 7;
        DBI_AttrInfo(literal);
        EXPECT_EQ(literal->answer, 0u) << request;
    }
    DBI_Disconnect(literal);
}

// Request 195: a primary key can be added to an existing table on PostgreSQL, not on SQLite.
TEST_P(OdbcTest, APrimaryKeyAfterwardsOnlyWhereTheDatabaseCanAddOne)
{
    s->request = DBIREQ_195;
    s->answer = 7;
    DBI_AttrInfo(s);
    // The name is a char pointer, so one side becomes a std::string to compare the characters and
    // not the addresses.
    EXPECT_EQ(s->answer, GetParam().name == std::string("SQLite") ? 0u : 1u);
}

TEST_P(OdbcTest, StatementCacheServesARepeatedSelect)
{
    step("CREATE TABLE t (id integer)");
    step("INSERT INTO t VALUES (7)");
    // The new text replaces the whole DBParm, so the connection string has to be given again
    // beside SQLCache.
    DBI_NewDBParm(s, ("SQLCache=4," + dbtest::connect_string_parm(GetParam().connect)).c_str());
    EXPECT_EQ(rows("SELECT id FROM t"), (std::vector<std::vector<std::string>>{{"7"}}));
    EXPECT_EQ(rows("SELECT id FROM t"), (std::vector<std::vector<std::string>>{{"7"}}));
    // The first select misses and is put in the cache, the second hits. The CREATE and INSERT ran
    // before the cache was switched on.
    EXPECT_STREQ(DBI_SQLCacheStatistics(s, 0), "1 Cache Hits,1 Cache Misses,1 entries in Cache");
}

TEST_P(OdbcTest, CatalogGivesTableRecordsAndColumns)
{
    step("CREATE TABLE t (id integer, name varchar(10))");
    const char* sql = "select * from t";
    shlist* tables = nullptr;
    DBI_ParseFrom(s, sql, &tables, nullptr);
    shlist* items = nullptr;
    // The star can only be expanded with the table list from DBI_ParseFrom, through which the
    // column names are found in the catalog.
    DBI_ParseColList(s, sql, tables, 0, &items);
    ASSERT_NE(items, nullptr);
    std::vector<std::string> names;
    for (shlist_node* n = items->first; n; n = n->next)
        names.push_back(static_cast<DBI_COLUMNREF*>(n->data)->text);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "name"}));
    DBI_FreeColBlkList(s, &items);
    DBI_FreePrepList(s, &tables);

    DBI_Prepare(s, "select id, name from t", 0);
    shlist* columns = nullptr;
    DBI_Describe(s, 0, &columns);
    ASSERT_NE(columns, nullptr) << s->message;
    DBI_DescribeExtra(s, "select id, name from t", &columns);
    // On success the list handed back is the session's own, completed in place.
    ASSERT_EQ(columns, s->columns) << s->message;
    for (shlist_node* n = columns->first; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        ASSERT_NE(c->table_record, nullptr) << c->name;
        EXPECT_STREQ(c->table_record->name, "t");
    }
    DBI_Cancel(s);
}

TEST_P(OdbcTest, TypeListOfTheDatabase)
{
    s->request = DBIREQ_252;
    DBI_AttrInfo(s);
    ASSERT_EQ(s->status, 0) << s->message;
    auto* list = reinterpret_cast<shlist*>(s->answer);
    ASSERT_NE(list, nullptr);
    bool varchar = false, integer = false;
    for (shlist_node* n = list->first; n; n = n->next) {
        auto* e = static_cast<DBI_TYPE_ENTRY*>(n->data);
        // Each entry maps one of the database's types to the interface's codes, which lie between
        // 1 and 22 here.
        EXPECT_GE(e->type, 1);
        EXPECT_LE(e->type, 22);
        // Two native types are followed closely: a varchar is code 2 and takes a length, an
        // integer is code 5 and takes no scale. Flags note that each was seen, since the checks in
        // the loop would pass on a list without them.
        if (e->native_type == SQL_VARCHAR) {
            varchar = true;
            EXPECT_EQ(e->type, 2);
            EXPECT_EQ(e->takes_length, 1) << e->name;
        }
        if (e->native_type == SQL_INTEGER) {
            integer = true;
            EXPECT_EQ(e->type, 5);
            EXPECT_EQ(e->takes_scale, 0) << e->name;
        }
    }
    EXPECT_TRUE(varchar);
    EXPECT_TRUE(integer);
}

// A cursor session's SELECT scrolls: request 166 goes to the row numbered by arg_int (negative:
// counted from the end), 167 moves by arg_int from the current row; past either end is "no row".
TEST_P(OdbcTest, ARandomAndARelativeFetchLandInTheColumnRecords)
{
    step("CREATE TABLE t (k integer)");
    for (int k = 1; k <= 5; ++k)
        step("INSERT INTO t VALUES (" + std::to_string(k) + ")");
    // The session has to become a cursor session before its SELECT is prepared.
    s->request = DBIREQ_CURSOR_CONNECTED;
    DBI_AttrInfo(s);
    DBI_Prepare(s, "SELECT k FROM t ORDER BY k", 0);
    shlist* columns = nullptr;
    DBI_Describe(s, 0, &columns);
    ASSERT_NE(columns, nullptr) << s->message;
    DBI_Execute(s, 0, nullptr);
    ASSERT_EQ(s->status, 0) << s->message;
    // The steps build on each other: to row 4, two back to 2, one on to 3, to the last row 5, past
    // the end, to row 1, and to a row 9 that does not exist.
    const struct {
        long request;
        int32_t arg;
        const char* row;
    } steps[] = {{DBIREQ_FETCH_RANDOM, 4, "4"},     {DBIREQ_FETCH_RELATIVE, -2, "2"},
                 {DBIREQ_FETCH_RELATIVE, 1, "3"},   {DBIREQ_FETCH_RANDOM, -1, "5"},
                 {DBIREQ_FETCH_RELATIVE, 1, "100"}, {DBIREQ_FETCH_RANDOM, 1, "1"},
                 {DBIREQ_FETCH_RANDOM, 9, "100"}};
    for (const auto& step : steps) {
        s->arg_int = step.arg;
        if (step.request == DBIREQ_FETCH_RANDOM)
            DBI_FetchRandom(s);
        else
            DBI_FetchRelative(s);
        // Without a row the return code takes the place of the value. No k reaches 100, so the two
        // cannot be confused.
        const std::string seen = s->status == 0 ? text_of(static_cast<DBI_COLUMN*>(columns->first->data))
                                                : std::to_string(s->return_code);
        EXPECT_EQ(seen, step.row) << step.request << " " << step.arg << ": " << s->message;
    }
    DBI_Cancel(s);
}

// The markers of a statement are described as column records named by their number: PostgreSQL
// gives the types of the columns they stand for, SQLite knows no types for markers and gives text.
TEST_P(OdbcTest, TheMarkersOfAStatementAreDescribed)
{
    step("CREATE TABLE t (k integer, name varchar(20))");
    // Asks first whether the driver can describe markers at all; the cases below mean nothing
    // otherwise.
    s->request = DBIREQ_CAN_DESCRIBE_INPUT;
    DBI_AttrInfo(s);
    ASSERT_EQ(s->answer, 1u);
    const bool sqlite = GetParam().name == std::string("SQLite");
    const struct {
        const char* sql;
        std::vector<std::string> markers;  // name:type code
    } cases[] = {
        {"INSERT INTO t (k, name) VALUES (?, ?)",
         sqlite ? std::vector<std::string>{"1:1", "2:1"} : std::vector<std::string>{"1:22", "2:1"}},
        {"SELECT name FROM t WHERE k = ? AND name <> '?'", {sqlite ? "1:1" : "1:22"}},
        {"DELETE FROM t", {}},
    };
    // A question mark inside a quoted text is not a marker, so the SELECT has one. A statement
    // without markers gives an empty list and not a null one.
    for (const auto& c : cases) {
        DBI_DescribeInput(s, c.sql);
        ASSERT_EQ(s->status, 0) << c.sql << ": " << s->message;
        EXPECT_EQ(s->answer, c.markers.size()) << c.sql;
        ASSERT_NE(s->columns, nullptr) << c.sql;
        std::vector<std::string> seen;
        for (shlist_node* n = s->columns->first; n; n = n->next) {
            auto* col = static_cast<DBI_COLUMN*>(n->data);
            seen.push_back(std::string(col->name) + ":" + std::to_string(col->type));
        }
        EXPECT_EQ(seen, c.markers) << c.sql;
        DBI_CleanUpColumnList(s);
    }
}

// A table's indexes with their key columns (positions in its column list, in key order), its
// primary key and its foreign keys, as DBI_TableExplode reads them; a table without keys has none.
TEST_P(OdbcTest, TableExplodeReadsIndexesAndKeysFromTheCatalog)
{
    step("DROP TABLE IF EXISTS t_parent");
    step("DROP TABLE IF EXISTS t_plain");
    step("CREATE TABLE t_parent (id integer PRIMARY KEY, code varchar(5))");
    step("DROP TABLE IF EXISTS t");
    step("CREATE TABLE t (a integer NOT NULL, b varchar(10) NOT NULL, pid integer REFERENCES t_parent (id), "
         "note varchar(20), PRIMARY KEY (b, a))");
    step("CREATE UNIQUE INDEX t_note ON t (note)");
    step("CREATE INDEX t_pid ON t (pid)");
    step("CREATE TABLE t_plain (x integer)");
    ASSERT_EQ(s->status, 0) << s->message;
    // Makes a table record that holds nothing but its name; DBI_TableExplode fills in the columns,
    // indexes and keys.
    auto table = [&](const char* name) {
        auto* r = static_cast<DBI_TABLE*>(qwstg_alc(storage, sizeof(DBI_TABLE), nullptr));
        memset(r, 0, sizeof *r);
        strcpy(r->name, name);
        return r;
    };
    // Copies the used part of a fixed position array into a vector, so that whole lists can be
    // compared.
    auto columns = [](const int32_t* positions, int32_t count) {
        return std::vector<int32_t>(positions, positions + count);
    };
    shlist* tables = shlist_new(storage, nullptr);
    DBI_TABLE* t = table("t");
    shlist_insert(tables, t);
    DBI_TableExplode(s, t, 1);
    ASSERT_EQ(s->status, 0) << s->message;
    ASSERT_NE(t->column_list, nullptr);
    EXPECT_EQ(t->column_list->count, 4);
    ASSERT_NE(t->index_list, nullptr);
    // The index behind the primary key counts too, beside the two created above.
    EXPECT_EQ(t->index_count, 3);
    // name or "primary" -> unique, positions
    std::map<std::string, std::pair<int32_t, std::vector<int32_t>>> indexes;
    for (shlist_node* n = t->index_list->first; n; n = n->next) {
        auto* i = static_cast<DBI_INDEX*>(n->data);
        EXPECT_EQ(i->table, t);
        // The databases choose their own names for the primary key's index, so it is filed under a
        // common word and the others under their names.
        indexes[i->primary == 'Y' ? std::string("primary") : std::string(i->name)] = {
            i->unique, columns(i->columns, i->column_count)};
    }
    // Positions count from 1 in the order a, b, pid, note. The key (b, a) is therefore {2, 1},
    // note is {4} and pid is {3}, the only index that is not unique.
    const std::map<std::string, std::pair<int32_t, std::vector<int32_t>>> expected = {
        {"primary", {1, {2, 1}}}, {"t_note", {1, {4}}}, {"t_pid", {0, {3}}}};
    EXPECT_EQ(indexes, expected);
    auto* key = static_cast<DBI_KEY*>(t->primary_key);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(columns(key->columns, key->column_count), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(key->table, t);
    ASSERT_NE(t->foreign_keys, nullptr);
    ASSERT_EQ(t->foreign_keys->count, 1);
    auto* fk = static_cast<DBI_FOREIGN_KEY*>(t->foreign_keys->first->data);
    EXPECT_EQ(columns(fk->key.columns, fk->key.column_count), (std::vector<int32_t>{3}));
    EXPECT_STREQ(fk->referenced_table, "t_parent");
    // The referenced column is given by its position in the parent table, where id is the first.
    EXPECT_EQ(fk->referenced_columns[0], 1);

    // The primary key asked for by itself (request 199) is the same key.
    s->arg_ptr = reinterpret_cast<uintptr_t>(t);
    s->request = DBIREQ_PRIMARY_KEY;
    DBI_AttrInfo(s);
    auto* asked = reinterpret_cast<DBI_KEY*>(s->answer);
    ASSERT_NE(asked, nullptr) << s->message;
    EXPECT_EQ(columns(asked->columns, asked->column_count), (std::vector<int32_t>{2, 1}));
    // The key answered here is a separate record from the one hanging on the table, and the caller
    // frees it.
    qwstg_fee(storage, asked);

    DBI_TABLE* plain = table("t_plain");
    shlist_insert(tables, plain);
    DBI_TableExplode(s, plain, 1);
    ASSERT_EQ(s->status, 0) << s->message;
    EXPECT_EQ(plain->primary_key, nullptr);
    EXPECT_EQ(plain->index_count, 0);
    // A table without foreign keys may have an empty list or none, and both are accepted.
    EXPECT_EQ(plain->foreign_keys ? plain->foreign_keys->count : 0, 0);
    DBI_DeleteDir(storage, &tables);
    // t goes before t_parent, because PostgreSQL refuses to drop a table that a foreign key still
    // refers to.
    step("DROP TABLE t");
    step("DROP TABLE t_plain");
    step("DROP TABLE t_parent");
}

// The primary-key syntax of a table record whose key record names its columns by position: as a
// text, and with no_log as a statement line.
TEST_P(OdbcTest, PrimaryKeySyntaxNamesTheKeyColumnsInKeyOrder)
{
    // The whole record is built by hand from local variables, so the syntax comes from the record
    // alone and needs no such table in the database.
    DBI_TABLE table = {};
    strcpy(table.name, "t");
    DBI_COLUMN a = {}, b = {};
    a.name = const_cast<char*>("a");
    b.name = const_cast<char*>("b");
    table.column_list = shlist_new(storage, nullptr);
    shlist_insert(table.column_list, &a);
    shlist_insert(table.column_list, &b);
    DBI_KEY key = {};
    strcpy(key.name, "pk_t");
    key.column_count = 2;
    // Position 2 is b and position 1 is a, so the statement has to say (b, a) although the columns
    // are listed as a, b.
    key.columns[0] = 2;
    key.columns[1] = 1;
    table.primary_key = &key;
    char* text = nullptr;
    DBI_CreatePrimaryKeySyntax(s, &table, 0, &text);
    ASSERT_NE(text, nullptr) << s->message;
    EXPECT_STREQ(text, "ALTER TABLE t ADD CONSTRAINT pk_t PRIMARY KEY (b, a)");
    qwstg_fee(storage, text);
    // Empties the session's statement lines, so that the single line counted below comes from the
    // next call.
    DBI_DeleteSyntaxList(s);
    DBI_CreateNoLogPKeySyntax(s, &table, nullptr, 0, 60);
    ASSERT_NE(s->syntax_lines, nullptr);
    ASSERT_EQ(s->syntax_lines->count, 1);
    EXPECT_STREQ(static_cast<DBI_SYNTAX_LINE*>(s->syntax_lines->first->data)->text,
                 "ALTER TABLE t ADD CONSTRAINT pk_t PRIMARY KEY (b, a)");
    DBI_DeleteSyntaxList(s);
    // A key column the record does not hold gives no statement.
    key.columns[1] = 3;
    DBI_CreatePrimaryKeySyntax(s, &table, 0, &text);
    // The result is reset to null, so the pointer freed above does not linger in it.
    EXPECT_EQ(text, nullptr);
    shlist_delete(table.column_list);
}

// Edit styles written through the interface land in the database's catalog table (made on
// first use) and come back through the hash; a second update of a style replaces its entries.
TEST_P(OdbcTest, EditStylesAreWrittenToTheCatalogAndReadBack)
{
    step("DROP TABLE IF EXISTS qwcatedt");
    DBI_Commit(s);
    // Builds a style list from rows of name, value and option, where a null option stays null. All
    // entries share type 86 and flags 4, which the expected rows repeat.
    auto styles = [&](std::vector<std::vector<const char*>> entries) {
        shlist* list = shlist_new(storage, nullptr);
        for (const auto& e : entries) {
            auto* entry = static_cast<DBI_CATALOG_ENTRY*>(qwstg_alc(storage, sizeof(DBI_CATALOG_ENTRY), nullptr));
            memset(entry, 0, sizeof *entry);
            entry->name = qwstg_strdup(storage, e[0], nullptr);
            entry->value = qwstg_strdup(storage, e[1], nullptr);
            entry->option = e[2] ? qwstg_strdup(storage, e[2], nullptr) : nullptr;
            entry->type = 86;
            entry->flags = 4;
            shlist_insert(list, entry);
        }
        return list;
    };
    // The quote in the name, and later in "Don't", has to survive being written by SQL statements.
    DBI_EditUpdate(s, styles({{"o'k", "2", nullptr}, {"o'k", "Yes", "Y"}, {"o'k", "No", "N"}}), 0);
    ASSERT_EQ(s->status, 0) << s->message;
    // Two entries follow three, so a row left over from the first update would show up in the
    // query.
    DBI_EditUpdate(s, styles({{"o'k", "1", nullptr}, {"o'k", "Don't", "D"}}), 0);
    ASSERT_EQ(s->status, 0) << s->message;
    // The last column numbers the entries from 1 in list order and is what keeps the parts of a
    // style in sequence.
    const std::vector<std::vector<std::string>> expected = {{"o'k", "1", "null", "86", "4", "1"},
                                                            {"o'k", "Don't", "D", "86", "4", "2"}};
    EXPECT_EQ(rows("SELECT edt_name, edt_edit, edt_valu, edt_type, edt_flags, edt_seqn FROM qwcatedt ORDER BY edt_seqn"),
              expected);
    DBI_EditStyleHash(s);
    ASSERT_EQ(s->status, 0) << s->message;
    std::vector<std::string> read;
    // All parts share one key: the search gives the first and shhash_searchNext the following ones
    // until it returns null.
    for (auto* e = static_cast<DBI_CATALOG_ENTRY*>(shhash_search(s->editstyle_hash, "o'k")); e;
         e = static_cast<DBI_CATALOG_ENTRY*>(shhash_searchNext(s->editstyle_hash)))
        read.push_back(std::string(e->value) + "|" + (e->option ? e->option : "-"));
    EXPECT_EQ(read, (std::vector<std::string>{"1|-", "Don't|D"}));
    // SetUp removes only t, so this table is dropped here and the removal committed.
    step("DROP TABLE qwcatedt");
    DBI_Commit(s);
}

// Runs each TEST_P once per target, with the target's name at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, OdbcTest, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// Without a server targets() simply leaves PostgreSQL out. This test reports that as a skip, so
// the gap is visible in the results.
TEST(OdbcPostgres, ServerOfTheTestRun)
{
    if (getenv("QW_TEST_PG") == nullptr)
        GTEST_SKIP() << "no PostgreSQL server: scripts/test starts one and names it in QW_TEST_PG; "
                        "the PostgreSQL cases of Databases/OdbcTest did not run";
    SUCCEED();
}

TEST(OdbcSqlite, DrivePathOpensTheHostFile)
{
    qwstg_context* storage = qwstg_begin(0);
    char file[MAX_PATH];
    // The process id in the name keeps test runs that overlap from sharing a file.
    snprintf(file, sizeof file, "Z:\\tmp\\qw_dbi_%lu.db", GetCurrentProcessId());
    DeleteFileA(file);
    DBI_SESSION* s = nullptr;
    std::string dbparm = std::string("ConnectString='DRIVER=SQLite3;Database=") + file + ";Timeout=2000'";
    DBI_LogIn(storage, "ODBC", "", nullptr, nullptr, dbparm.c_str(), 0, &s);
    DBI_Connect(s, "", "", "", "");
    ASSERT_EQ(s->status, 0) << s->message;
    // SQLite writes its file only with the first change, so a table is created before the file is
    // looked for.
    DBI_Step(s, "CREATE TABLE z (a integer)");
    EXPECT_EQ(s->status, 0) << s->message;
    DBI_Disconnect(s);
    EXPECT_NE(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << file;  // the file itself, not a file named like it
    DeleteFileA(file);
    qwstg_end(storage);
}

// A semicolon separates the items of a connection string, so a log id containing one could add a
// Database item of its own. The login itself still succeeds and the refusal comes with
// DBI_Connect.
TEST(OdbcLogIn, LogIdWithASeparatorIsRefused)
{
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* s = nullptr;
    DBI_LogIn(storage, "ODBC", "", "qwtest;Database=template1", "secret", "ConnectString='DRIVER=SQLite3;Database=x'", 0, &s);
    ASSERT_EQ(s->status, 0);
    DBI_Connect(s, "", "", "", "");
    EXPECT_EQ(DBI_ErrorSQL(s), 1);
    EXPECT_NE(strstr(s->message, "log id"), nullptr) << s->message;
    // The message names the log id as the cause without repeating its content.
    EXPECT_EQ(strstr(s->message, "template1"), nullptr);
    // The connection was never made, so the session is ended with DBI_TerminateSQL and not with
    // DBI_Disconnect.
    DBI_TerminateSQL(s);
    qwstg_end(storage);
}

}  // namespace
