// Embedded SQL through our ODBC driver against a fresh SQLite file and, when the test run started
// one, the PostgreSQL server of QW_TEST_PG: host variables of every type bound and as literals,
// nulls and indicators, hostile strings, transactions that lose nothing, cursors, dynamic SQL
// with the description area's getters, and blobs of a megabyte.
#include <stdlib.h>

#include "tests/esql/fixture.h"

using namespace esqltest;

namespace {

// One database the whole suite runs against. The flags tell the tests which behaviour to expect.
struct Target {
    const char* name;
    std::string connect;
    const char* blob_type;
    // Also decides where the data lives: false makes SetUp create a SQLite file, true uses the
    // connection string as given.
    bool postgres;
    bool positioned;  // the driver runs WHERE CURRENT OF
};

// Lists SQLite always, and PostgreSQL only when the environment names a server. Without the
// variable the PostgreSQL tests are not registered at all, so they do not show up as skipped.
std::vector<Target> targets()
{
    std::vector<Target> list;
    // The connection string stays empty because each test gets its own file, whose name is known
    // only in SetUp.
    list.push_back({"SQLite", "", "blob", false, false});
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", std::string(pg) + ";Protocol=7.4-2", "bytea", true, false});
    return list;
}

// Runs each test once per target, over a real driver. The recorder of the base fixture is still
// loaded but is not what these transactions connect to.
class Odbc : public EsqlTest, public ::testing::WithParamInterface<Target> {
protected:
    void SetUp() override
    {
        EsqlTest::SetUp();
        connect_ = GetParam().connect;
        if (!GetParam().postgres) {
            char folder[MAX_PATH], file[MAX_PATH];
            GetTempPathA(MAX_PATH, folder);
            // With 0 as the number, Windows picks a unique name and creates an empty file to
            // reserve it. The file is deleted again so that SQLite makes the database itself.
            GetTempFileNameA(folder, "qes", 0, file);
            DeleteFileA(file);
            file_ = file;
            connect_ = std::string("DRIVER=SQLite3;Database=") + file + ";Timeout=2000";
        }
    }
    void TearDown() override
    {
        // Connections must close before the file is deleted, since Windows may refuse to delete an
        // open file. The base destructor also disconnects, but it runs after this.
        rtdb_disconnect_all(s);
        if (!file_.empty())
            DeleteFileA(file_.c_str());
    }
    /* A connected transaction object of the target; extra DBParm entries after the string. */
    OB_RTINST* connect(const std::string& extra = "", long autocommit = 0)
    {
        // Extra entries are joined with a comma, and only when there are some, so that the plain
        // case has no trailing comma.
        const std::string dbparm = dbtest::connect_string_parm(connect_) + (extra.empty() ? "" : "," + extra);
        OB_RTINST* t = transaction("ODBC", dbparm.c_str(), autocommit);
        // transaction() fills in sample log-in values. They are emptied here, which leaves the
        // connection string to say how to log in.
        set_text(t, RTDB_TR_LOGIN_A, "");
        set_text(t, RTDB_TR_LOGIN_B, "");
        set_text(t, RTDB_TR_LOGIN_C, "");
        statement("SM_DBSTART", t);
        EXPECT_EQ(code(t), 0) << err(t);
        return t;
    }
    // Runs a statement without host variables and reports a failure with its text. The test goes
    // on after a failure.
    void immediate(OB_RTINST* t, const std::string& text)
    {
        rtdb_executeimmed(s, text.c_str(), t);
        EXPECT_EQ(code(t), 0) << text << ": " << err(t);
    }
    // Makes table t anew. The drop matters on PostgreSQL, where the server keeps the table from
    // one test to the next, while a SQLite file starts empty.
    void table(OB_RTINST* t)
    {
        immediate(t, "DROP TABLE IF EXISTS t");
        immediate(t, std::string("CREATE TABLE t (k integer primary key, s varchar(200), d double precision, "
                                 "n decimal(10,2), dt date, ts timestamp, i smallint, b ") +
                         GetParam().blob_type + ")");
        // Committed, so that a rollback in a test cannot take the table away and other connections
        // can see it.
        rtdb_commit(s, t);
    }
    // Counts the rows as transaction t sees them, its own uncommitted ones included. It overwrites
    // t's code and row count, so those must be checked before this call.
    long count(OB_RTINST* t, const char* where = "")
    {
        Sql d("SELECT count(*) INTO :c FROM t");
        // A SELECT needs two texts: the one with INTO names the outputs, and the statement proper
        // is the one without INTO.
        d.proper = std::make_shared<Sql>(std::string("SELECT count(*) FROM t") + where);
        // Starts at -1, so a select that writes nothing cannot pass for a count of 0.
        Out* c = out(OT_TYPE_LONG, lng(-1));
        rtdb_select(s, add(d), 0, 1, nullptr, &c->ref, t);
        EXPECT_EQ(code(t), 0) << err(t);
        return static_cast<long>(c->value.data);
    }
    // Reads s of one row through a bound key. A null comes back as "(null)".
    std::string text_of(OB_RTINST* t, long key)
    {
        Sql d("SELECT s INTO :s FROM t WHERE k = :k");
        d.proper = std::make_shared<Sql>("SELECT s FROM t WHERE k = :k");
        Out* v = out(OT_TYPE_STRING);
        OT_DATA_NODE k = lng(key);
        rtdb_select(s, add(d), 1, 1, &k, &v->ref, t);
        EXPECT_EQ(code(t), 0) << err(t);
        return out_text(v);
    }
    // Does not check the result, because some callers expect the insert to fail. Callers that need
    // the row have to look at code(t) themselves.
    void insert(OB_RTINST* t, long key, OT_DATA_NODE value)
    {
        OT_DATA_NODE vars[2] = {lng(key), value};
        rtdb_insert(s, add({"INSERT INTO t (k, s) VALUES (:k, :s)"}), 2, vars, t);
    }
    /* The cursor of name over text, declared and opened without host variables. */
    void* open_cursor(OB_RTINST* t, const char* text, const char* name)
    {
        Sql c(text);
        c.name = name;
        // A cursor is the descriptor's record in the constant pool. Its address is what open,
        // fetch and close take.
        void* cursor = record(add(c));
        rtdb_open(s, 0, nullptr, t, cursor);
        EXPECT_EQ(code(t), 0) << err(t);
        return cursor;
    }

    std::string connect_;
    // Stays empty for PostgreSQL, which tells TearDown that there is no file to delete.
    std::string file_;
};

TEST_P(Odbc, HostVariablesOfEveryTypeRoundTripBoundAndAsLiterals)
{
    // The same values go once as bound parameters and once, with DisableBind=1, as literals in the
    // text. Both ways must read back alike.
    for (const char* dbparm : {"", "DisableBind=1"}) {
        OB_RTINST* t = connect(dbparm);
        table(t);
        PSH_TIME date = {};
        date.year = 124;
        date.month = 1;
        date.day = 29;
        // Marks a date that has no time part. The copy below replaces the mark with a real hour to
        // become a datetime.
        date.hour = PSH_TIME_NO_TIME;
        PSH_TIME stamp = date;
        stamp.hour = 13;
        stamp.minute = 14;
        stamp.second = 15;
        PSH_DEC dec = {};
        ConvAsciiToDecimal(&dec, "-12.50");
        // The order must follow the host variables of the INSERT text, as values are matched by
        // position.
        OT_DATA_NODE vars[7] = {lng(1),
                                str("O'Neil"),
                                apart(2.5, OT_TYPE_DOUBLE),
                                apart(dec, OT_TYPE_DEC),
                                apart(date, OT_TYPE_DATE),
                                apart(stamp, OT_TYPE_DATETIME),
                                integer(-3)};
        rtdb_insert(s, add({"INSERT INTO t (k, s, d, n, dt, ts, i) VALUES (:k, :s, :d, :n, :dt, :ts, :i)"}), 7, vars, t);
        ASSERT_EQ(code(t), 0) << dbparm << ": " << err(t);
        EXPECT_EQ(rows(t), 1);
        // Row 2 holds a null string and is used further down for the indicator.
        OT_DATA_NODE nulls[2] = {lng(2), null_of(OT_TYPE_STRING)};
        rtdb_insert(s, add({"INSERT INTO t (k, s) VALUES (:k, :s)"}), 2, nulls, t);
        ASSERT_EQ(code(t), 0) << err(t);

        Sql d("SELECT s, d, n, dt, ts, i INTO :s, :d, :n, :dt, :ts, :i FROM t WHERE k = :k");
        d.proper = std::make_shared<Sql>("SELECT s, d, n, dt, ts, i FROM t WHERE k = :k");
        Out* os = out(OT_TYPE_STRING);
        // The double and the decimal start with storage of their own, the string and the dates
        // start null. The fetch has to cope with both.
        Out* od = out(OT_TYPE_DOUBLE, apart(0.0, OT_TYPE_DOUBLE));
        Out* on = out(OT_TYPE_DEC, apart(PSH_DEC{}, OT_TYPE_DEC));
        Out* odt = out(OT_TYPE_DATE);
        Out* ots = out(OT_TYPE_DATETIME);
        Out* oi = out(OT_TYPE_INT, integer(0));
        OT_DATA_NODE outputs[6] = {os->ref, od->ref, on->ref, odt->ref, ots->ref, oi->ref};
        OT_DATA_NODE key = lng(1);
        rtdb_select(s, add(d), 1, 6, &key, outputs, t);
        ASSERT_EQ(code(t), 0) << err(t);
        EXPECT_EQ(out_text(os), "O'Neil");
        EXPECT_EQ(*static_cast<double*>(ot_node_ptr(&od->value)), 2.5);
        double number = 0;
        ConvDecToDouble(&number, static_cast<PSH_DEC*>(ot_node_ptr(&on->value)));
        // Comparing as doubles is exact here, because -12.5 has an exact binary form. It also
        // makes "-12.50" and "-12.5" equal.
        EXPECT_EQ(number, -12.5);
        const auto* got_date = static_cast<PSH_TIME*>(ot_node_ptr(&odt->value));
        EXPECT_EQ(got_date->year, 124);
        EXPECT_EQ(got_date->day, 29);
        const auto* got_stamp = static_cast<PSH_TIME*>(ot_node_ptr(&ots->value));
        EXPECT_EQ(got_stamp->hour, 13);
        EXPECT_EQ(got_stamp->second, 15);
        // An integer sits in the low 16 bits, so -3 is 0xFFFD and needs the cast to short to
        // become negative again.
        EXPECT_EQ(static_cast<short>(oi->value.data), -3);

        // A fetched null sets the indicator that follows the variable to -1.
        Sql dn("SELECT s INTO :s :ind FROM t WHERE k = :k");
        // The flag 1 says that the next variable is an indicator. That is why one column is
        // selected but two outputs are passed.
        dn.flags = {1};
        dn.proper = std::make_shared<Sql>("SELECT s FROM t WHERE k = :k");
        Out* ns = out(OT_TYPE_STRING);
        Out* ind = out(OT_TYPE_INT, integer(0));
        OT_DATA_NODE pair[2] = {ns->ref, ind->ref};
        key = lng(2);
        rtdb_select(s, add(dn), 1, 2, &key, pair, t);
        EXPECT_EQ(code(t), 0) << err(t);
        EXPECT_TRUE(ot_node_is_null(&ns->value));
        EXPECT_EQ(static_cast<short>(ind->value.data), -1);
        // Ends this pass's transaction, so that its locks cannot block the next pass, which drops
        // the table on a new connection.
        statement("SM_DBSTOP", t);
    }
}

TEST_P(Odbc, HostileStringsReadBackUnchanged)
{
    // Each string would end a quoted literal early or add a statement if it were pasted in
    // unescaped. The third has a backslash as well, which must not be taken as an escape.
    const char* hostile[] = {"O'Neil", "\"; DROP TABLE t; --", "a\\b'", "'); DELETE FROM t; --"};
    // The key runs on through all three rounds: 1 to 4 bound, 5 to 8 as literals, 9 to 12 by
    // dynamic EXECUTE.
    long key = 0;
    for (const char* dbparm : {"", "DisableBind=1"}) {
        OB_RTINST* t = connect(dbparm);
        // The table is made in the first pass only, so the second adds to the rows of the first.
        if (key == 0)
            table(t);
        for (const char* h : hostile) {
            insert(t, ++key, str(h));
            ASSERT_EQ(code(t), 0) << h << ": " << err(t);
            EXPECT_EQ(text_of(t, key), h) << dbparm;
        }
        // Rows and keys must agree, 4 after the first pass and 8 after the second. A string that
        // ran as SQL and deleted rows would show here.
        EXPECT_EQ(count(t), key);
        // The rows must be committed, because the next pass reads them over a new connection.
        rtdb_commit(s, t);
        statement("SM_DBSTOP", t);
    }
    // Dynamic EXECUTE always writes literals.
    OB_RTINST* t = connect();
    Object* sa = staging();
    rtdb_prepare(s, sa, "INSERT INTO t (k, s) VALUES (?, ?)", t);
    for (const char* h : hostile) {
        // The values fill the two markers in order, the key first.
        OT_DATA_NODE vars[2] = {lng(++key), str(h)};
        rtdb_executedyn(s, add({"EXECUTE"}), 2, vars, sa);
        ASSERT_EQ(code(t), 0) << h << ": " << err(t);
        EXPECT_EQ(text_of(t, key), h);
    }
    // All 12 rows are there, so the dynamic round has not harmed the earlier ones.
    EXPECT_EQ(count(t), key);
}

TEST_P(Odbc, AFailedStatementLosesNothing)
{
    OB_RTINST* t = connect();
    table(t);
    insert(t, 1, str("one"));
    // The same primary key again, so the database refuses it.
    insert(t, 1, str("again"));
    EXPECT_EQ(code(t), -1);
    EXPECT_NE(native(t), 0);
    const std::string text = err(t);
    // Makes sure that index 5 exists before it is read. An SQLSTATE has five characters, so the
    // blank after it is at index 5.
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text[5], ' ') << text;  // the SQLSTATE first
    // The transaction must still be usable. PostgreSQL by itself refuses further statements after
    // an error until a rollback, so this passes only if the failed statement alone is undone.
    insert(t, 2, str("two"));
    EXPECT_EQ(code(t), 0) << err(t);
    statement("SM_DBCOMMIT", t);
    EXPECT_EQ(code(t), 0) << err(t);
    // Rows 1 and 2 are kept: the insert before the failure and the one after it.
    EXPECT_EQ(count(t), 2);
    EXPECT_EQ(text_of(t, 1), "one");

    // An UPDATE of committed rows rolled back leaves them as they were.
    rtdb_update(s, add({"UPDATE t SET s = 'changed'"}), 0, nullptr, t);
    // Both rows really were changed inside the transaction, so the rollback below has something to
    // undo.
    EXPECT_EQ(rows(t), 2);
    statement("SM_DBROLLBACK", t);
    EXPECT_EQ(text_of(t, 2), "two");
}

TEST_P(Odbc, DisconnectAndTheRunEndCommitOrRollBackAsTheDBParmSays)
{
    struct Case {
        const char* dbparm;
        bool run_end;
        // Rows this case adds to the table: 1 when its insert is committed, 0 when it is rolled
        // back.
        long kept;
    } cases[] = {{"CommitOnDisconnect='No'", false, 0}, {"", false, 1}, {"CommitOnDisconnect='No'", true, 0},
                 {"", true, 1}};
    OB_RTINST* setup = connect();
    table(setup);
    // Commits and closes first, so that the cases start from an empty table without a second
    // connection holding it.
    statement("SM_DBSTOP", setup);
    long key = 0;
    long expected = 0;
    for (const Case& c : cases) {
        // The insert is left uncommitted on purpose. What becomes of it depends only on how the
        // connection ends.
        OB_RTINST* t = connect(c.dbparm);
        insert(t, ++key, str("x"));
        ASSERT_EQ(code(t), 0) << err(t);
        if (c.run_end)
            rt_hooks().disconnect_all(s);  // what the run's end calls
        else
            statement("SM_DBSTOP", t);
        // The table is not cleared between cases, so the expected total runs 0, 1, 1, 2.
        expected += c.kept;
        // A new connection sees committed rows only, which makes it a fair witness of what was
        // kept.
        OB_RTINST* check = connect();
        EXPECT_EQ(count(check), expected) << c.dbparm << (c.run_end ? " at the run end" : "");
        statement("SM_DBSTOP", check);
    }
}

TEST_P(Odbc, ACursorFetchesToTheEnd)
{
    OB_RTINST* t = connect();
    table(t);
    for (long k = 1; k <= 3; ++k)
        insert(t, k, str(("row " + std::to_string(k)).c_str()));
    Sql c("SELECT k, s FROM t WHERE k >= :low ORDER BY k");
    c.name = "c1";
    void* cursor = record(add(c));
    // The value is given at OPEN. With 2, the rows 2 and 3 of the three are in the result.
    OT_DATA_NODE low = lng(2);
    rtdb_open(s, 1, &low, t, cursor);
    ASSERT_EQ(code(t), 0) << err(t);
    const unsigned long fetch = add({"FETCH c1 INTO :k, :s"});
    std::vector<std::string> seen;
    // Five tries for two rows: the loop should end by the status, and the limit keeps a cursor
    // that never reports its end from running forever.
    for (int i = 0; i < 5; ++i) {
        // New variables for each fetch, so a value left from the row before cannot be taken for a
        // new one.
        Out* k = out(OT_TYPE_LONG, lng(0));
        Out* v = out(OT_TYPE_STRING);
        OT_DATA_NODE outputs[2] = {k->ref, v->ref};
        rtdb_fetch(s, fetch, 2, outputs, t, cursor);
        if (code(t) != 0)
            break;
        seen.push_back(std::to_string(k->value.data) + " " + out_text(v));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2 row 2", "3 row 3"}));
    // Status 100 means no more rows. Any other code that ended the loop would fail here.
    EXPECT_EQ(code(t), 100);
    if (!GetParam().postgres) {
        rtdb_updatewithcurs(s, add({"UPDATE t SET s = 'x' WHERE CURRENT OF c1"}), 0, nullptr, t, cursor);
        EXPECT_EQ(err(t), "Database does not support WHERE CURRENT OF <cursor-name>");
    }
    // The cast only fits the parameter's type. What is passed is the cursor's pool record, not an
    // object.
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);
}

// With DeferDescribe in the DBParm the driver defers a cursor's describe to its first FETCH: the
// cursor is bound to the FETCH's own variables, typed as they are (a number column read into a
// string, a text into a long); a FETCH naming fewer variables than the result has columns is the
// driver's error, not a row cut short.
TEST_P(Odbc, ADeferredDescribeFetchesIntoTheFetchsOwnVariables)
{
    OB_RTINST* t = connect("DeferDescribe=1");
    table(t);
    // The text '17' is chosen to be read into a long, and the number k into a string.
    immediate(t, "INSERT INTO t (k, s, d) VALUES (1, '17', 2.5)");
    immediate(t, "INSERT INTO t (k, s, d) VALUES (2, '-4', NULL)");
    rtdb_commit(s, t);
    void* cursor = open_cursor(t, "SELECT k, s, d FROM t ORDER BY k", "c1");
    const unsigned long fetch = add({"FETCH c1 INTO :k, :s, :d"});
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        Out* k = out(OT_TYPE_STRING);
        Out* v = out(OT_TYPE_LONG, lng(0));
        Out* d = out(OT_TYPE_STRING);
        OT_DATA_NODE outputs[3] = {k->ref, v->ref, d->ref};
        rtdb_fetch(s, fetch, 3, outputs, t, cursor);
        if (code(t) != 0)
            break;
        // The data word is unsigned, so without the cast -4 would be printed as 4294967292.
        seen.push_back(out_text(k) + " " + std::to_string(static_cast<long>(v->value.data)) + " " + out_text(d));
    }
    EXPECT_EQ(code(t), 100) << err(t);
    // Row 2 has a null in d, which out_text shows as "(null)" and which must not keep the 2.5 of
    // row 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 17 2.5", "2 -4 (null)"}));
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0) << err(t);

    // A second cursor of its own, since the describe is put off to the first FETCH and that is the
    // moment to be tested again.
    void* short_cursor = open_cursor(t, "SELECT k, s FROM t ORDER BY k", "c2");
    Out* k = out(OT_TYPE_LONG, lng(0));
    OT_DATA_NODE one[1] = {k->ref};
    rtdb_fetch(s, add({"FETCH c2 INTO :k"}), 1, one, t, short_cursor);
    EXPECT_EQ(code(t), -1);
    // The message is looked for inside the error text, as other text may stand before or after it.
    EXPECT_NE(err(t).find("The FETCH names 1 variables for 2 result columns."), std::string::npos) << err(t);
    rtdb_close(s, t, static_cast<OB_RTINST*>(short_cursor));
}

// A function returning a set, declared as a procedure: EXECUTE runs it once, FETCH reads its rows
// to the end, as many as the plain SELECT counts.
TEST_P(Odbc, ASetReturningFunctionRunsAsAProcedureAndFetchesToTheEnd)
{
    if (!GetParam().postgres)
        GTEST_SKIP() << "SQLite has no procedures";
    OB_RTINST* t = connect();
    table(t);
    for (long k = 1; k <= 5; ++k)
        insert(t, k, str(("row " + std::to_string(k)).c_str()));
    // OR REPLACE lets the test run even if an earlier run stopped before dropping the function on
    // the server.
    immediate(t, "CREATE OR REPLACE FUNCTION qw_rows(low integer) RETURNS TABLE(k integer, s varchar) AS "
                 "$$ SELECT k, s FROM t WHERE k >= low ORDER BY k $$ LANGUAGE sql");
    rtdb_commit(s, t);
    // The ODBC escape for a procedure call, with one host variable as its argument.
    Sql p("{call qw_rows(:low)}");
    p.name = "qw_rows";
    // A procedure is used like a cursor from here on: the same record goes to execute, fetch and
    // close.
    void* procedure = record(add(p));
    OT_DATA_NODE low = lng(2);
    rtdb_execute(s, 1, &low, t, procedure);
    ASSERT_EQ(code(t), 0) << err(t);
    const unsigned long fetch = add({"FETCH qw_rows INTO :k, :s"});
    std::vector<std::string> seen;
    // Ten tries for four rows, so the end has to come from the status and not from the limit.
    for (int i = 0; i < 10; ++i) {
        Out* k = out(OT_TYPE_LONG, lng(0));
        Out* v = out(OT_TYPE_STRING);
        OT_DATA_NODE outputs[2] = {k->ref, v->ref};
        rtdb_fetch(s, fetch, 2, outputs, t, procedure);
        if (code(t) != 0)
            break;
        seen.push_back(std::to_string(k->value.data) + " " + out_text(v));
    }
    // Checked before count() below, whose own select would replace the code.
    EXPECT_EQ(code(t), 100) << err(t);
    EXPECT_EQ(seen, (std::vector<std::string>{"2 row 2", "3 row 3", "4 row 4", "5 row 5"}));
    // Ties the number of fetched rows to a plain SELECT with the same condition: keys 2 to 5, so
    // 4.
    EXPECT_EQ(static_cast<long>(seen.size()), count(t, " WHERE k >= 2"));
    rtdb_close(s, t, static_cast<OB_RTINST*>(procedure));
    EXPECT_EQ(code(t), 0) << err(t);
    // The function would otherwise stay on the server after the test, unlike a SQLite file.
    immediate(t, "DROP FUNCTION qw_rows(integer)");
    rtdb_commit(s, t);
}

// FETCH FIRST, PRIOR and LAST (the direction word of the cursor's record) move on the cursor's
// result set in both directions, and NEXT goes on from where they left it.
TEST_P(Odbc, ACursorScrollsToTheFirstPriorAndLastRow)
{
    OB_RTINST* t = connect();
    table(t);
    for (long k = 1; k <= 3; ++k)
        insert(t, k, str(("row " + std::to_string(k)).c_str()));
    void* cursor = open_cursor(t, "SELECT k, s FROM t ORDER BY k", "c2");
    const unsigned long fetch = add({"FETCH c2 INTO :k, :s"});
    const struct {
        uint16_t direction;  // 0 next, 2 first, 3 prior, 4 last
        const char* row;
    } steps[] = {{4, "3 row 3"}, {3, "2 row 2"}, {0, "3 row 3"}, {2, "1 row 1"}, {3, "code 100"}};
    for (const auto& step : steps) {
        // Writes the direction into the open cursor's record at byte 36, where add() puts it. One
        // cursor can so be moved in all directions without being declared again.
        memcpy(static_cast<unsigned char*>(cursor) + 36, &step.direction, 2);
        Out* k = out(OT_TYPE_LONG, lng(0));
        Out* v = out(OT_TYPE_STRING);
        OT_DATA_NODE outputs[2] = {k->ref, v->ref};
        rtdb_fetch(s, fetch, 2, outputs, t, cursor);
        // A row or a status is turned into one text, so that the step off the front can be
        // compared like the others.
        const std::string seen =
            code(t) == 0 ? std::to_string(k->value.data) + " " + out_text(v) : "code " + std::to_string(code(t));
        EXPECT_EQ(seen, step.row) << "direction " << step.direction << ": " << err(t);
    }
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);
}

// DELETE and UPDATE WHERE CURRENT OF change exactly the cursor's current row where the driver
// supports positioned statements (request 95); elsewhere both are refused with 25712 and change
// nothing. A positioned statement on a closed cursor changes no row either.
TEST_P(Odbc, PositionedStatementsChangeOnlyTheCurrentRow)
{
    OB_RTINST* t = connect();
    table(t);
    for (long k = 1; k <= 3; ++k)
        insert(t, k, str(("row " + std::to_string(k)).c_str()));
    const bool supported = rtdb_transaction_resolve(s, t, 1)->positioned != 0;
    // The driver's own answer must match the flag in targets(). If the driver gains or loses the
    // ability, the flag has to change with it.
    EXPECT_EQ(supported, GetParam().positioned);
    void* cursor = open_cursor(t, "SELECT k, s FROM t ORDER BY k", "c3");
    const unsigned long fetch = add({"FETCH c3 INTO :k, :s"});
    // Fetches the next row, which must exist, and returns its key.
    auto fetch_one = [&]() {
        Out* k = out(OT_TYPE_LONG, lng(0));
        Out* v = out(OT_TYPE_STRING);
        OT_DATA_NODE outputs[2] = {k->ref, v->ref};
        rtdb_fetch(s, fetch, 2, outputs, t, cursor);
        EXPECT_EQ(code(t), 0) << err(t);
        return static_cast<long>(k->value.data);
    };
    // Two fetches put the cursor on row 2, between two others, so a statement that hits a
    // neighbour or the whole table is noticed.
    fetch_one();
    ASSERT_EQ(fetch_one(), 2);
    const std::string refused = "Database does not support WHERE CURRENT OF <cursor-name>";
    rtdb_deletewithcurs(s, add({"DELETE FROM t WHERE CURRENT OF c3"}), 0, nullptr, t, cursor);
    if (supported) {
        EXPECT_EQ(code(t), 0) << err(t);
        EXPECT_EQ(count(t), 2);
        // Checks which row went, as the count alone would also fit the loss of row 1 or 3.
        EXPECT_EQ(count(t, " WHERE k = 2"), 0);
    } else {
        EXPECT_EQ(code(t), -1);
        EXPECT_EQ(err(t), refused);
        // The refused DELETE has removed nothing.
        EXPECT_EQ(count(t), 3);
    }
    // The cursor has kept its place, whether row 2 was deleted or the DELETE refused, so row 3
    // comes next.
    ASSERT_EQ(fetch_one(), 3);
    OT_DATA_NODE text = str("changed");
    // This time with a host variable, so the positioned form is tried with a value too.
    rtdb_updatewithcurs(s, add({"UPDATE t SET s = :s WHERE CURRENT OF c3"}), 1, &text, t, cursor);
    if (supported) {
        EXPECT_EQ(code(t), 0) << err(t);
    } else {
        EXPECT_EQ(code(t), -1);
        EXPECT_EQ(err(t), refused);
    }
    EXPECT_EQ(text_of(t, 3), supported ? "changed" : "row 3");
    // Row 1 was passed earlier and must be untouched in both cases.
    EXPECT_EQ(text_of(t, 1), "row 1");
    rtdb_close(s, t, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);

    OT_DATA_NODE again = str("closed");
    rtdb_updatewithcurs(s, add({"UPDATE t SET s = :s WHERE CURRENT OF c3"}), 1, &again, t, cursor);
    EXPECT_EQ(code(t), -1);
    // Which message comes depends on the order of the checks: a driver without positioned
    // statements is refused before the state of the cursor matters.
    EXPECT_EQ(err(t), supported ? "Cursor is not open" : refused);
    EXPECT_EQ(count(t, " WHERE s = 'closed'"), 0);
}

// OPEN DYNAMIC of a prepared SELECT with a marker, USING a host variable: the cursor fetches the
// rows the value selects, then status 100.
TEST_P(Odbc, ADynamicCursorOpensWithHostVariables)
{
    OB_RTINST* t = connect();
    table(t);
    for (long k = 1; k <= 3; ++k)
        insert(t, k, str(("row " + std::to_string(k)).c_str()));
    Object* sa = staging();
    rtdb_prepare(s, sa, "SELECT k FROM t WHERE k > ? ORDER BY k", t);
    ASSERT_EQ(code(t), 0) << err(t);
    Sql c("");
    c.name = "dk";
    // Says that the cursor's transaction operand is a staging area. Its SELECT comes from the
    // prepared text there.
    c.dynamic = true;
    void* cursor = record(add(c));
    OT_DATA_NODE low = lng(1);
    // The descriptor holds just the host variable of USING, and its value fills the marker: k > 1
    // leaves rows 2 and 3.
    rtdb_opendyn(s, add({":low"}), 1, &low, sa, cursor);
    ASSERT_EQ(code(t), 0) << err(t);
    const unsigned long fetch = add({"FETCH dk INTO :k"});
    std::vector<long> seen;
    for (int i = 0; i < 5; ++i) {
        Out* k = out(OT_TYPE_LONG, lng(0));
        // Fetch and close get the staging area in place of the transaction, yet the status still
        // arrives in t, which the area was prepared with.
        rtdb_fetch(s, fetch, 1, &k->ref, sa, cursor);
        if (code(t) != 0)
            break;
        seen.push_back(static_cast<long>(k->value.data));
    }
    EXPECT_EQ(seen, (std::vector<long>{2, 3}));
    EXPECT_EQ(code(t), 100);
    rtdb_close(s, sa, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);
}

TEST_P(Odbc, DynamicSqlThroughTheDescriptionArea)
{
    OB_RTINST* t = connect();
    table(t);
    rtdb_executeimmed(s, "INSERT INTO t (k, s, d, n) VALUES (7, 'seven', 0.5, 3.25)", t);
    ASSERT_EQ(code(t), 0) << err(t);
    Object* sa = staging();
    OB_RTINST* da = area();
    rtdb_prepare(s, sa, "SELECT s, d, n FROM t WHERE k = ?", t);
    // The marker count comes from the prepare alone, before any describe.
    EXPECT_EQ(ob_get_int_field(s, sa, RTDB_SA_MARKERS), 1);
    // Sizes the area's arrays and fills in the output types. It has to come before SetDynamicParm,
    // as a position is valid only once the inputs have their size.
    rtdb_describe(s, sa, da);
    ASSERT_EQ(code(t), 0) << err(t);
    EXPECT_EQ(ob_get_int_field(s, da, RTDB_DA_INPUTS), 1);
    EXPECT_EQ(ob_get_int_field(s, da, RTDB_DA_OUTPUTS), 3);
    // The area's own arrays, as a script reads sqlda.outputparmtype[i]: three types (string,
    // double, and the decimal column, which SQLite's driver describes as text of a declared
    // DECIMAL), one input.
    EXPECT_EQ(array_codes(da, RTDB_DA_OUTPUT_TYPES),
              (std::vector<long>{RTDB_PT_STRING, RTDB_PT_DOUBLE, RTDB_PT_DECIMAL}));
    // Only the number of inputs is checked, not the type reported for the marker.
    EXPECT_EQ(array_codes(da, RTDB_DA_INPUT_TYPES).size(), 1u);

    // SetDynamicParm(1, 7), OPEN ... USING DESCRIPTOR, FETCH ... USING DESCRIPTOR.
    EXPECT_EQ(static_cast<short>(call_builtin(fnSetDynamicParm, da, {integer(1), lng(7)}).node.data), 1);
    Sql c("");
    c.name = "dc";
    c.dynamic = true;
    void* cursor = record(add(c));
    // No host variables are passed: the key 7 is taken from the area, where SetDynamicParm has put
    // it.
    rtdb_opendynwithdesc(s, add({""}), sa, da, cursor);
    ASSERT_EQ(code(t), 0) << err(t);
    rtdb_fetchwithdesc(s, add({""}), sa, da, cursor);
    ASSERT_EQ(code(t), 0) << err(t);

    // The fetched values sit in the value arrays of their types, at the column's position.
    unsigned long count = 0;
    OB_NARRAY* strings = ob_get_array_field(s, da, RTDB_DA_OUTPUT_BASE + RTDB_PT_STRING, &count);
    ASSERT_NE(strings, nullptr);
    // The string array is as long as the number of outputs, though only column 1 is a string. This
    // keeps the column's position valid as an index in each type's array.
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ob_array_index(s, strings, 1, nullptr))), "seven");
    OB_NARRAY* doubles = ob_get_array_field(s, da, RTDB_DA_OUTPUT_BASE + RTDB_PT_DOUBLE, nullptr);
    ASSERT_NE(doubles, nullptr);
    // The double is at item 2, its column's position, and not at item 1 as the first double.
    EXPECT_EQ(ot_get_double_value(s, ob_array_index(s, doubles, 2, nullptr)), 0.5);

    auto call = [&](auto builtin, long position) { return call_builtin(builtin, da, {integer(position)}); };
    OT_RETURN_VAL r = call(fnGetDynamicString, 1);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&r.node)), "seven");
    r = call(fnGetDynamicNumber, 2);
    EXPECT_EQ(*static_cast<double*>(ot_node_ptr(&r.node)), 0.5);
    // Column 3 is a decimal, and the getter turns it into a double. 3.25 has an exact binary form,
    // so it can be compared directly.
    r = call(fnGetDynamicNumber, 3);
    EXPECT_EQ(*static_cast<double*>(ot_node_ptr(&r.node)), 3.25);
    // One past the three outputs: the getters answer with an empty string and with 0, not with
    // null.
    r = call(fnGetDynamicString, 4);
    EXPECT_FALSE(ot_node_is_null(&r.node));
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&r.node)), "");
    r = call(fnGetDynamicNumber, 4);
    EXPECT_FALSE(ot_node_is_null(&r.node));
    EXPECT_EQ(*static_cast<double*>(ot_node_ptr(&r.node)), 0.0);
    rtdb_close(s, sa, static_cast<OB_RTINST*>(cursor));
    EXPECT_EQ(code(t), 0);
}

TEST_P(Odbc, BlobsOfAMegabyteRoundTrip)
{
    OB_RTINST* t = connect();
    table(t);
    insert(t, 1, str("blob row"));
    const unsigned long size = 1u << 20;
    void* blob = ob_alloc_counted_block(s, size, nullptr);
    ASSERT_NE(blob, nullptr);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern so that swapped or repeated
    // pieces show up. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1. Zero bytes occur too,
    // so the data cannot be handled as terminated text.
    for (unsigned long i = 0; i < size; ++i)
        ob_blob_bytes(blob)[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(blob), OT_FLAGS_APART, OT_TYPE_BLOB};
    OT_DATA_NODE key = lng(1);
    // The row must exist already, as UPDATEBLOB fills a column of the row its key finds.
    rtdb_updateblob(s, add({"UPDATEBLOB t SET b = :b WHERE k = :k"}), 1, &key, t, &value);
    ASSERT_EQ(code(t), 0) << err(t);
    EXPECT_EQ(rows(t), 1);
    Out* read = out(OT_TYPE_BLOB);
    rtdb_selectblob(s, add({"SELECTBLOB b FROM t WHERE k = :k"}), 1, 1, &key, &read->ref, t);
    ASSERT_EQ(code(t), 0) << err(t);
    // Stops the test here, because the pointer below can be used only for a value that is not
    // null.
    ASSERT_FALSE(ot_node_is_null(&read->value));
    void* got = ot_node_ptr(&read->value);
    // The lengths must agree first, as memcmp would otherwise read past the end of a shorter
    // block.
    ASSERT_EQ(ob_blob_length(got), size);
    EXPECT_EQ(memcmp(ob_blob_bytes(got), ob_blob_bytes(blob), size), 0);
}

// The target's name becomes part of the test's name, so it must be unique in targets() and made of
// letters and digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Databases, Odbc, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
