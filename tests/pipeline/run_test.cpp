// Pipeline runs through our ODBC driver: rows copied from a SQLite source into a SQLite
// destination and, when the test run started one, into PostgreSQL, in each option, with refused
// rows, the error limit, cancel, hostile values and retrieval arguments; the destination's content
// is read back after each run.
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/pipeline/fixture.h"
#include "foundation/foundation.h"
#include "database/pipeline/argument_dialog.h"
#include "database/sql/sql.h"
#include "tests/support/dialog_watchdog.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// An empty connect string marks the SQLite target: SetUp() then makes a file of its own, and
// is_pg() tests for exactly this emptiness. An entry for PostgreSQL therefore needs a non-empty
// string.
struct Target {
    const char* name;
    std::string connect;
};

// Gives a unique path in the temp folder with no file behind it. GetTempFileNameA with 0 as its
// number creates an empty file to reserve the name; deleting it leaves SQLite to create the
// database there itself. Windows uses no more than three characters of the prefix.
std::string temp_file(const char* prefix)
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, prefix, 0, file);
    DeleteFileA(file);
    return file;
}

// GoogleTest finds this overload through the argument's type and uses it wherever it prints the
// parameter, so the output shows the target's name and not its connect string.
void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

// Called when the suites below are instantiated, so QW_TEST_PG has to be in the environment before
// the tests are registered. Without it the list holds SQLite alone.
std::vector<Target> targets()
{
    std::vector<Target> list;
    list.push_back({"SQLite", ""});  // a fresh file per test
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", pg});
    return list;
}

// Doubles the apostrophes for use inside a '...' literal: O'Neil becomes O''Neil. The enclosing
// apostrophes are left to the caller, and a backslash passes unchanged.
std::string quoted(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

// Differs from the destination block in the dbtype of amount, "double precision" against "float".
// Tests that edit the syntax text find the destination's amount column by that difference.
const char kSourceBlock[] =
    "SOURCE(name=\"src\",COLUMN(type=long,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
    " COLUMN(type=char,name=\"name\",dbtype=\"varchar(40)\",nulls_allowed=yes)\r\n"
    " COLUMN(type=double,name=\"amount\",dbtype=\"double precision\",nulls_allowed=yes))\r\n";
// The last parenthesis closes the DESTINATION( that syntax() opens, so this text is not complete
// by itself. The COLUMN of name reads the same as in the source block; a search for it has to run
// from the end to hit this one.
const char kDestinationColumns[] =
    "COLUMN(type=long,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
    " COLUMN(type=char,name=\"name\",dbtype=\"varchar(40)\",nulls_allowed=yes)\r\n"
    " COLUMN(type=double,name=\"amount\",dbtype=\"float\",nulls_allowed=yes))\r\n";

// The source is a fresh SQLite file for every test; the parameter decides the destination alone.
// Both sessions are kept inside an open transaction: open() and commit() each end with
// DBI_StartTran, and a test that rolls back and goes on with the session starts the next one
// itself.
class RunTest : public pipetest::PipelineTest, public ::testing::WithParamInterface<Target> {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // The path is stored before the session is opened, so TearDown() can delete the file even
        // if opening fails.
        source_file = temp_file("qps");
        src = open("DRIVER=SQLite3;Database=" + source_file + ";Timeout=2000");
        // A failed ASSERT leaves SetUp() at once and GoogleTest skips the test body, but
        // TearDown() still runs. That is why TearDown() checks the record, the sessions and the
        // paths before using them.
        ASSERT_NE(src, nullptr);
        if (GetParam().connect.empty()) {
            destination_file = temp_file("qpd");
            dst = open("DRIVER=SQLite3;Database=" + destination_file + ";Timeout=2000");
        } else {
            dst = open(GetParam().connect);
        }
        ASSERT_NE(dst, nullptr);
        // A PostgreSQL database outlives the single test, so tables of an earlier test may still
        // be there. In the new SQLite file both statements do nothing.
        step(dst, "DROP TABLE IF EXISTS dst");
        step(dst, "DROP TABLE IF EXISTS keep");
        commit(dst);
        step(src, "CREATE TABLE src (id integer, name varchar(40), amount double precision)");
        // The three rows cover a null number, a null text and a negative fraction. 1.5 and -3.25
        // are exact in binary, so they read back as the same digits.
        step(src, "INSERT INTO src VALUES (1, 'one', 1.5)");
        step(src, "INSERT INTO src VALUES (2, 'two', NULL)");
        step(src, "INSERT INTO src VALUES (3, NULL, -3.25)");
        // Committed before the run, so that no later rollback on the source session can take the
        // rows away.
        commit(src);
        record->source = src;
        record->destination = dst;
    }
    void TearDown() override
    {
        if (record != nullptr) {
            // The sessions are taken out of the record before it is closed, as this fixture
            // disconnects them itself further down.
            record->source = record->destination = nullptr;
            EXPECT_EQ(DP_RTClosePipe(record), 0);
            record = nullptr;
        }
        // Work a test left uncommitted is rolled back before the disconnect, so it does not stay
        // in a PostgreSQL database for the next test.
        for (DBI_SESSION* s : {src, dst})
            if (s != nullptr) {
                DBI_RollBack(s);
                DBI_Disconnect(s);
            }
        // Comes after the disconnects because Windows does not delete a file SQLite still holds
        // open. destination_file stays empty for PostgreSQL, so nothing is deleted there.
        if (!source_file.empty()) DeleteFileA(source_file.c_str());
        if (!destination_file.empty()) DeleteFileA(destination_file.c_str());
        PipelineTest::TearDown();
    }
    // Logs in, connects and starts a transaction. Null comes back if the login gave no session; a
    // bad status is reported as a test failure but the session is still returned. src and dst are
    // disconnected by TearDown(); a test that opens a further session has to do that itself.
    DBI_SESSION* open(const std::string& connect, const char* extra = "")
    {
        DBI_SESSION* s = nullptr;
        // The connect string goes in as a quoted value, so its own apostrophes are doubled. extra
        // is appended as it is and must bring its comma: ",DisableBind=1" gives
        // ConnectString='...',DisableBind=1.
        const std::string dbparm = "ConnectString='" + quoted(connect) + "'" + extra;
        DBI_LogIn(storage, "ODBC", "", nullptr, nullptr, dbparm.c_str(), 0, &s);
        EXPECT_NE(s, nullptr);
        if (s == nullptr)
            return nullptr;
        EXPECT_EQ(s->status, 0) << s->message;
        DBI_Connect(s, "", "", "", "");
        EXPECT_EQ(s->status, 0) << s->message;
        DBI_StartTran(s);
        return s;
    }
    // The ASSERT ends this helper and not its caller: a failed statement marks the test as failed,
    // yet the calling test goes on with its next line.
    void step(DBI_SESSION* s, const std::string& sql)
    {
        DBI_Step(s, sql.c_str());
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    // Makes the work visible to other connections and opens the next transaction at once, so that
    // the session can be used on as before.
    void commit(DBI_SESSION* s)
    {
        DBI_Commit(s);
        DBI_StartTran(s);
    }
    bool is_pg() const { return !GetParam().connect.empty(); }
    /* A query's rows, each value as text ("null" for a null). */
    Rows rows(DBI_SESSION* s, const std::string& sql)
    {
        Rows out;
        // The order matters: the described columns own the buffers that are read after each fetch,
        // so DBI_Describe has to come before the fetch loop.
        DBI_Prepare(s, sql.c_str(), 0);
        EXPECT_EQ(s->status, 0) << sql << ": " << s->message;
        shlist* columns = nullptr;
        DBI_Describe(s, 0, &columns);
        DBI_Execute(s, 0, nullptr);
        EXPECT_EQ(s->status, 0) << sql << ": " << s->message;
        // The guard ends the loop after 10000 rows, so a fetch that keeps answering 0 cannot hang
        // the test. Without a column list the loop is skipped and the result is empty.
        for (int guard = 0; columns && guard < 10000; ++guard) {
            DBI_FetchNext(s, &columns);
            // A status other than 0 ends the rows, whether it stands for their end or for an
            // error.
            if (s->status != 0)
                break;
            std::vector<std::string> row;
            for (shlist_node* n = columns->first; n; n = n->next) {
                auto* c = static_cast<DBI_COLUMN*>(n->data);
                char text[64];
                // Tested before the type, since the buffer holds no value for a null. A text
                // column with the word null gives the same result, so test data should avoid that
                // word.
                if (*c->indicator == -1) {
                    row.push_back("null");
                } else if (c->bind_type == DBI_TYPE_DOUBLE) {
                    // %g drops trailing zeros and keeps six significant digits: 7.0 reads "7" and
                    // -3.25 reads "-3.25", but 1000000 would read "1e+06".
                    snprintf(text, sizeof text, "%g", *static_cast<double*>(c->data));
                    row.push_back(text);
                } else if (c->bind_type == DBI_TYPE_LONG2 || c->bind_type == DBI_TYPE_INTEGER) {
                    snprintf(text, sizeof text, "%ld", static_cast<long>(*static_cast<int32_t*>(c->data)));
                    row.push_back(text);
                } else if (c->bind_type == DBI_TYPE_DECIMAL) {
                    ConvDecimalToAscii(text, static_cast<PSH_DEC*>(c->data));
                    row.push_back(text);
                } else {
                    // Whatever is not a double, an integer or a decimal is taken as
                    // zero-terminated text. A query for another kind of value has to convert it in
                    // SQL first, as the blob test does with hex.
                    row.push_back(static_cast<char*>(c->data));
                }
            }
            out.push_back(row);
        }
        // The statement is ended and its column list given up here; the rows were copied into
        // strings before, so the result does not depend on either.
        DBI_Cancel(s);
        DBI_CleanUpColumnList(s);
        // The loop normally ends on a non-zero status. It is reset so that the next check on this
        // session does not take the end of these rows for an error.
        s->status = 0;
        return out;
    }
    // ORDER BY id makes the result independent of the order in which rows were written, so
    // expected rows have to be listed by ascending id.
    Rows destination_rows() { return rows(dst, "SELECT id, name, amount FROM dst ORDER BY id"); }
    // Builds the text of a whole pipeline. extra follows the type directly and arguments follows
    // the statement's closing quote, so both start with their own comma: syntax("append",
    // ",errors=0") begins PIPELINE(type=append,errors=0,keyname="dst_x").
    std::string syntax(const char* type, const char* extra = "", const char* statement = "SELECT id, name, amount FROM src",
                       const char* arguments = "")
    {
        return std::string("PIPELINE(type=") + type + extra + ",keyname=\"dst_x\")\r\n" + kSourceBlock +
               "RETRIEVE(statement=\"" + statement + "\"" + arguments + ")\r\nDESTINATION(name=\"dst\"," +
               kDestinationColumns;
    }
    // A result of 0 does not mean that every row arrived: the tests below expect 0 for a run with
    // refused rows and for a cancelled one too. The counts, the notices and the table tell these
    // apart.
    long run(const std::string& text) { return DP_RTRunPipe(record, text.c_str()); }
    // Each entry of inserts is the inside of a VALUES list, such as "7, 'old', 7", and goes into
    // the SQL as it stands. The table is committed, so a run that rolls back returns to exactly
    // these rows.
    void make_destination(const std::vector<std::string>& inserts, bool unique = true)
    {
        step(dst, std::string("CREATE TABLE dst (id integer NOT NULL, name varchar(40), amount ") +
                      (is_pg() ? "double precision" : "float") + ")");
        // This index is what makes the database refuse a second row with the same id; the tests on
        // refused rows and error limits rest on it. Its name is the keyname that syntax() writes.
        if (unique)
            step(dst, "CREATE UNIQUE INDEX dst_x ON dst (id)");
        for (const std::string& values : inserts)
            step(dst, "INSERT INTO dst VALUES (" + values + ")");
        commit(dst);
    }
    std::string source_file, destination_file;
    DBI_SESSION* src = nullptr;
    DBI_SESSION* dst = nullptr;
};

// The rows SetUp() puts into the source, in the text form of rows() and in the order of
// destination_rows().
const Rows kCopied = {{"1", "one", "1.5"}, {"2", "two", "null"}, {"3", "null", "-3.25"}};

TEST_P(RunTest, CreateMakesTheTableWithItsKeyAndCopiesEveryRow)
{
    // The table does not exist at this point, since SetUp() dropped it; create depends on that.
    ASSERT_EQ(run(syntax("create")), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(destination_rows(), kCopied);
    EXPECT_EQ(record->status_record->rows_read, 3);
    EXPECT_EQ(record->status_record->rows_written, 3);
    EXPECT_EQ(record->status_record->rows_in_error, 0);
    // one block: read, written; the source ran out within it
    const std::vector<int> expected = {DP_NOTIFY_START, DP_NOTIFY_METER, DP_NOTIFY_METER, DP_NOTIFY_END};
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(notices.back().phase, DP_PHASE_END);
    // The key became a unique index: a second copy of a row is refused.
    DBI_Step(dst, "INSERT INTO dst (id, name) VALUES (1, 'again')");
    // The insert fails on the repeated id 1 and on nothing else, as amount may be null.
    EXPECT_NE(dst->status, 0);
    // After a failed statement PostgreSQL refuses further ones until the transaction is rolled
    // back, so the reads below need a new one.
    DBI_RollBack(dst);
    DBI_StartTran(dst);
    // create on the table that now exists answers -3 and leaves it alone
    notices.clear();
    EXPECT_EQ(run(syntax("create")), DP_ERR_TABLE_EXISTS);
    EXPECT_EQ(destination_rows(), kCopied);
    // The notices were cleared before the second run, so this shows that the existing table is
    // found before a start event is sent.
    EXPECT_TRUE(notices.empty());
}

TEST_P(RunTest, EachOptionOnAnExistingTable)
{
    // before holds VALUES lists for make_destination(); after holds what both runs of the option
    // have to leave.
    struct Case {
        const char* option;
        std::vector<std::string> before;
        Rows after;
    } cases[] = {
        {"replace", {"7, 'old', 7"}, kCopied},
        {"refresh", {"7, 'old', 7", "8, 'older', 8"}, kCopied},
        {"append", {"7, 'old', 7"}, {{"1", "one", "1.5"}, {"2", "two", "null"}, {"3", "null", "-3.25"}, {"7", "old", "7"}}},
        {"update", {"1, 'stale', 0", "9, 'kept', 9"},
         {{"1", "one", "1.5"}, {"2", "two", "null"}, {"3", "null", "-3.25"}, {"9", "kept", "9"}}},
    };
    // What differs between the options is the old row: replace and refresh lose row 7, append
    // keeps it beside the copies, and update overwrites row 1, adds rows 2 and 3 and leaves row 9
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Dropped and committed for every case, so that no case sees rows of the one before and
        // make_destination() can create the table again.
        step(dst, "DROP TABLE IF EXISTS dst");
        commit(dst);
        make_destination(c.before);
        // The option runs twice on the same table. The second run starts from the result of the
        // first and must leave the same rows, without doubling any.
        for (const char* extra : {"", ""}) {
            ASSERT_EQ(run(syntax(c.option, extra)), 0) << (record->error_text ? record->error_text : "");
            EXPECT_EQ(destination_rows(), c.after);
            if (std::string(c.option) == "append")
                break;  // a second append would refuse every row
        }
    }
}

TEST_P(RunTest, RefusalsOfTheRun)
{
    // These two runs come before make_destination() because they need the table to be missing.
    EXPECT_EQ(run(syntax("append")), DP_ERR_NO_TABLE);
    EXPECT_EQ(run(syntax("refresh")), DP_ERR_NO_TABLE);
    make_destination({});
    // update needs a key
    std::string keyless = syntax("update");
    // Takes the key mark out of both the source and the destination block. 8 is the length of
    // "key=yes,"; the loop ends when no further one is found.
    for (size_t at; (at = keyless.find("key=yes,")) != std::string::npos;)
        keyless.erase(at, 8);
    EXPECT_EQ(run(keyless), DP_ERR_NO_KEY);
    // a source statement with a column more than the SOURCE block
    EXPECT_EQ(run(syntax("append", "", "SELECT id, name, amount, id FROM src")), DP_ERR_COLUMNS_DIFFER);
    // a source that fails: -16 with the driver's message for the source transaction
    EXPECT_EQ(run(syntax("append", "", "SELECT id, name, amount FROM missing_table")), DP_ERR_SOURCE);
    // The database error is the last notice, so no end event follows it.
    EXPECT_EQ(notices.back().kind, DP_NOTIFY_DB_ERROR);
    EXPECT_EQ(notices.back().result, DP_ERR_SOURCE);
    EXPECT_EQ(run("not a pipeline"), DP_ERR_SYNTAX);
    // None of the refused runs above may have left a row in the table.
    EXPECT_EQ(destination_rows(), Rows{});
    // The session is taken out of the record for one run and put back, since the next check needs
    // it again.
    DBI_SESSION* saved = record->destination;
    record->destination = nullptr;
    EXPECT_EQ(run(syntax("append")), DP_ERR_NO_SESSION);
    record->destination = saved;
    // A session whose prompt flag is set is refused as a destination. The flag is reset so the
    // session can be used normally afterwards.
    saved->prompt = 1;
    EXPECT_EQ(run(syntax("append")), DP_ERR_PROMPT);
    saved->prompt = 0;
}

TEST_P(RunTest, RefusedRowsGoToTheErrorGridAndTheRunGoesOn)
{
    // Id 2 is taken, so of the source rows 1, 2 and 3 the middle one is refused. Row 3 arriving
    // shows that the run went on after the refusal.
    make_destination({"2, 'taken', 0"});
    // With errors=0 the refusal does not end the run: it answers 0.
    ASSERT_EQ(run(syntax("append", ",errors=0")), 0);
    EXPECT_EQ(destination_rows(), (Rows{{"1", "one", "1.5"}, {"2", "taken", "0"}, {"3", "null", "-3.25"}}));
    // The refused row is counted here as well: 3 written with 1 of them in error, while two rows
    // reached the table.
    EXPECT_EQ(record->status_record->rows_written, 3);
    EXPECT_EQ(record->status_record->rows_in_error, 1);
    HWND window = record->status_record->error_window;
    ASSERT_NE(window, nullptr);
    // Four columns: the error message and then the three of the destination.
    const pipetest::GridView grid = pipetest::read_grid(window, 4);
    EXPECT_EQ(grid.headings, (std::vector<std::string>{"Error Message", "id", "name", "amount"}));
    ASSERT_EQ(grid.rows.size(), 1u);
    const std::string message = grid.rows[0][0];  // the database's message, on one line
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\t\r\n"), std::string::npos);
    EXPECT_EQ(grid.rows[0][1], "2");
    EXPECT_EQ(grid.rows[0][2], "two");
    // The grid shows a null as <null>, unlike rows(), which gives the word null.
    EXPECT_EQ(grid.rows[0][3], "<null>");
    // the refused row is shown unchanged: nothing for Repair yet
    EXPECT_EQ(SendMessageA(window, 0x52B, 0, 0), 0);
    char* shown = FN_RFDescribe(window, "#1.edit.displayonly #1.width #2.width");
    EXPECT_STREQ(shown, "yes\n2500\n1000");
    // The text belongs to the grid library and goes back through its own free function, after the
    // comparison that reads it.
    FN_RFStgFree(window, shown);
    // A refused row must announce the grid exactly once, so the notices of that kind are counted.
    int grid_notices = 0;
    for (const auto& n : notices)
        grid_notices += n.kind == DP_NOTIFY_ERROR_GRID;
    EXPECT_EQ(grid_notices, 1);
}

TEST_P(RunTest, ARefusedRowWithoutAnErrorGridStopsTheRun)
{
    // without the grid engine's rows no error grid can be made: the refused row is not lost
    // silently, the run ends as when the error window was closed, and commit=0 keeps nothing
    make_destination({"2, 'taken', 0"});
    // Swaps in an empty set of hooks and keeps the former one, which leaves the run without a way
    // to fill a grid.
    const DP_HOOKS saved = dp_exchange_hooks(DP_HOOKS{});
    const long result = run(syntax("append", ",commit=0,errors=0"));
    // Put back directly after the run and before any check, so that nothing below works without
    // the hooks.
    dp_exchange_hooks(saved);
    EXPECT_EQ(result, DP_ERR_ERROR_WINDOW_CLOSED);
    EXPECT_EQ(record->status_record->error_window, nullptr);
    // Row 1 was not in conflict, yet it is missing too: nothing had been committed, so ending the
    // run took it back with the rest.
    EXPECT_EQ(destination_rows(), (Rows{{"2", "taken", "0"}}));
}

TEST_P(RunTest, TheErrorLimitRollsEverythingBack)
{
    // commit=0: one commit at the end, so a run stopped at its limit leaves the table as it was
    make_destination({"1, 'a', 0", "2, 'b', 0", "3, 'c', 0", "7, 'old', 7"});
    // Read before the run, so the comparisons below hold for whatever the table contained.
    const Rows before = destination_rows();
    std::string text = syntax("append", ",commit=0,errors=3");
    // All three source rows collide with ids 1, 2 and 3, so the third refusal reaches errors=3.
    EXPECT_EQ(run(text), DP_ERR_ERROR_LIMIT);
    EXPECT_EQ(destination_rows(), before);
    // refresh: the deleted rows come back
    EXPECT_EQ(run(syntax("refresh", ",commit=0,errors=1", "SELECT id, name, amount FROM src UNION ALL SELECT id, name, amount FROM src")),
              DP_ERR_ERROR_LIMIT);
    // UNION ALL delivers each source row twice. Once refresh has emptied the table, the first
    // repeated id is refused, and with errors=1 that single refusal ends the run. The rollback
    // then has to undo both the new rows and the delete.
    EXPECT_EQ(destination_rows(), before);
}

TEST_P(RunTest, ReplaceWhoseCreateFailsKeepsTheOldTable)
{
    make_destination({"7, 'old', 7"});
    // two destination columns of one name: the CREATE after the DROP fails
    std::string text = syntax("replace", ",commit=0");
    // This text with dbtype "float" occurs in the destination block alone, as the source block
    // says "double precision", so the search cannot hit the source column.
    const std::string amount = "name=\"amount\",dbtype=\"float\"";
    text.replace(text.find(amount), amount.size(), "name=\"name\",dbtype=\"float\"");
    EXPECT_EQ(run(text), DP_ERR_DESTINATION);
    // The old table comes back because SQLite and PostgreSQL both undo a DROP TABLE in a rollback;
    // with commit=0 the DROP and the failed CREATE share one transaction.
    EXPECT_EQ(destination_rows(), (Rows{{"7", "old", "7"}}));
}

TEST_P(RunTest, CancelFromAMeterEventRollsBackSinceTheLastCommit)
{
    make_destination({"7, 'old', 7"});
    // Runs from inside DP_RTRunPipe while the run is under way, which is what allows the calls
    // below to meet a running record.
    on_notice = [](pipetest::PipelineTest* self, DPstatus* st) {
        // Acts after the block was written and before it is committed, so there are rows for the
        // rollback to remove.
        if (st->kind == DP_NOTIFY_METER && st->phase == DP_PHASE_WRITTEN) {
            // a close or a run meanwhile is refused and changes nothing
            EXPECT_EQ(DP_RTClosePipe(self->record), DP_ERR_CLOSE_RUNNING);
            EXPECT_EQ(DP_RTRunPipe(self->record, "x"), DP_ERR_RUNNING);
            DP_RTCancelPipe(self->record);
        }
    };
    // A cancelled run answers 0 as a complete one does; the stopped phase of the end notice is
    // what shows the difference.
    EXPECT_EQ(run(syntax("append", ",commit=0")), 0);
    // Removed before the second run, which would otherwise be cancelled at the same point.
    on_notice = nullptr;
    EXPECT_EQ(notices.back().kind, DP_NOTIFY_END);
    EXPECT_EQ(notices.back().phase, DP_PHASE_STOPPED);
    EXPECT_EQ(destination_rows(), (Rows{{"7", "old", "7"}}));
    EXPECT_EQ(record->running, 0);
    // the record stays usable
    EXPECT_EQ(run(syntax("append", ",commit=0")), 0);
    // The old row 7 and the three copies.
    EXPECT_EQ(destination_rows().size(), 4u);
}

TEST_P(RunTest, HostileValuesArriveUnchangedOnBothPaths)
{
    // Each value attacks a literal in another way: a plain apostrophe, a double quote with a
    // second statement, a backslash before an apostrophe, and an apostrophe that closes the value
    // list.
    const char* hostile[] = {"O'Neil", "\"; DROP TABLE keep; --", "a\\b'", "'); DELETE FROM keep; --"};
    step(src, "DELETE FROM src");
    // The ids run from 1 to 4 and match the order of expected. quoted() is needed because these
    // inserts are built as SQL text themselves.
    for (int i = 0; i < 4; ++i)
        step(src, "INSERT INTO src VALUES (" + std::to_string(i + 1) + ", '" + quoted(hostile[i]) + "', 1)");
    commit(src);
    // The table the values name in their statements. Its single row still being there at the end
    // shows that none of them was executed.
    step(dst, "CREATE TABLE keep (v integer)");
    step(dst, "INSERT INTO keep VALUES (1)");
    commit(dst);
    const Rows expected = {{"1", hostile[0], "1"}, {"2", hostile[1], "1"}, {"3", hostile[2], "1"}, {"4", hostile[3], "1"}};
    // bound path
    ASSERT_EQ(run(syntax("create")), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(destination_rows(), expected);
    // literal path: INSERT, UPDATE
    DBI_SESSION* literal = open(is_pg() ? GetParam().connect : "DRIVER=SQLite3;Database=" + destination_file + ";Timeout=2000",
                                ",DisableBind=1");
    // A second connection to the same database, opened with DisableBind=1, so that the values are
    // written into the statement's text.
    ASSERT_NE(literal, nullptr);
    DBI_SESSION* bound = dst;
    // The first connection has read the table in its open transaction. Ending that releases its
    // locks, which could otherwise hold up the writes of the second one.
    DBI_RollBack(bound);
    record->destination = literal;
    ASSERT_EQ(run(syntax("refresh")), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(rows(literal, "SELECT id, name, amount FROM dst ORDER BY id"), expected);
    // The four ids exist after the refresh, so this run goes through UPDATE where the refresh went
    // through INSERT.
    ASSERT_EQ(run(syntax("update")), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(rows(literal, "SELECT id, name, amount FROM dst ORDER BY id"), expected);
    EXPECT_EQ(rows(literal, "SELECT v FROM keep"), (Rows{{"1"}}));
    // The record gets its former session back before the second one is disconnected, so it does
    // not keep a pointer to a closed session.
    record->destination = bound;
    DBI_RollBack(literal);
    DBI_Disconnect(literal);
    // The rollback above ended the transaction of this session; a new one brings it back to the
    // state the fixture keeps.
    DBI_StartTran(bound);
}

TEST_P(RunTest, RetrievalArgumentsAreValuesNeverSql)
{
    make_destination({});
    const char* statement = "SELECT id, name, amount FROM src WHERE name = :who OR id IN (:ids)";
    const char* arguments = ",arguments((who,String),(ids,Number array))";
    // The values: who = x' OR '1'='1 (matches nothing), ids = 1 and 3.
    const char who[] = "x' OR '1'='1";
    double one = 1, three = 3;
    // An array argument is passed as a list of pointers to its elements, so the two numbers have
    // to live as long as the runs that use them.
    void* items[2] = {&one, &three};
    auto* values = static_cast<DPargs*>(qwstg_alc(storage, 2 + 2 * sizeof(DPvalue), nullptr));
    values->count = 2;
    // -1 marks a single value whose pointer leads to the value itself. For the array below the
    // same member holds the number of elements, 2, and the pointer leads to the list.
    values->values[0] = {DP_VALUE_TEXT, -1, const_cast<char*>(who)};
    values->values[1] = {DP_VALUE_NUMBER, 2, items};
    record->argument_values = values;
    ASSERT_EQ(run(syntax("append", "", statement, arguments)), 0) << (record->error_text ? record->error_text : "");
    // Rows 1 and 3 come from the id list. Had the text of who become part of the SQL, its OR
    // '1'='1' would have matched row 2 as well.
    EXPECT_EQ(destination_rows(), (Rows{{"1", "one", "1.5"}, {"3", "null", "-3.25"}}));
    // Without values the dialog is asked; cancelled, the run answers -6.
    record->argument_values = nullptr;
    {
        // Created before the run because the dialog opens inside it and would wait for an answer;
        // the watchdog closes it with Cancel.
        qwt::DialogWatchdog dog({}, IDCANCEL);
        EXPECT_EQ(run(syntax("append", "", statement, arguments)), DP_ERR_ARGUMENTS);
        EXPECT_TRUE(dog.Wait());
    }
    // A name that is not declared answers -6 too.
    record->argument_values = values;
    EXPECT_EQ(run(syntax("append", "", "SELECT id, name, amount FROM src WHERE id = :other", arguments)), DP_ERR_ARGUMENTS);
    // The record lets go of the values before their memory is freed.
    record->argument_values = nullptr;
    qwstg_fee(storage, values);
}

// Start without values: the dialog lists the declared arguments in the companion library's grid
// (name, type) and the run takes the texts typed into the value column, each by its type: a text
// stays a value however it is quoted, a number array splits at blanks and commas.
TEST_P(RunTest, TheArgumentDialogAsksForTheValues)
{
    make_destination({});
    const char* statement = "SELECT id, name, amount FROM src WHERE name = :who OR id IN (:ids)";
    const char* arguments = ",arguments((who,String),(ids,Number array))";
    record->argument_values = nullptr;
    // Filled by the callback below through references, so both variables are declared before the
    // watchdog and outlive it.
    std::vector<std::vector<std::string>> listed;
    long shown_rows = 0;
    // The callback works on the open dialog; then OK is pressed and the run goes on with what was
    // typed.
    qwt::DialogWatchdog dog({DP_ARGS_GRID}, IDOK, [&](HWND dialog) {
        HWND grid = GetDlgItem(dialog, DP_ARGS_GRID);
        shown_rows = static_cast<long>(SendMessageA(grid, 0x528, 0, 0));
        // The grid's rows and columns count from 1: column 1 holds the name, 2 the type and 3 the
        // value to type in.
        for (long row = 1; row <= shown_rows; ++row)
            listed.push_back({pipetest::grid_item(grid, row, 1), pipetest::grid_item(grid, row, 2)});
        FN_RFSetItemString(grid, 1, 3, "x' OR '1'='1");
        // Splits into the numbers 1 and 3, the same list the test above passes in memory.
        FN_RFSetItemString(grid, 2, 3, "1, 3");
    });
    ASSERT_EQ(run(syntax("append", "", statement, arguments)), 0) << (record->error_text ? record->error_text : "");
    // Waits for the watchdog to finish before its records and the variables of the callback are
    // read.
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Specify Retrieval Arguments");
    EXPECT_EQ(dog.Control(DP_ARGS_GRID).text, DP_ARGS_GRID_TEXT);
    EXPECT_EQ(shown_rows, 2);
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{{"who", "3"}, {"ids", "2"}}));
    EXPECT_EQ(destination_rows(), (Rows{{"1", "one", "1.5"}, {"3", "null", "-3.25"}}));
}

TEST_P(RunTest, RepairWritesTheEditedRowsAndTakesThemFromTheGrid)
{
    // Ids 2 and 3 are taken, so two rows are refused and row 1 is written.
    make_destination({"2, 'taken', 0", "3, 'taken too', 0"});
    ASSERT_EQ(run(syntax("append", ",errors=0")), 0);
    HWND window = record->status_record->error_window;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(pipetest::read_grid(window, 4).rows.size(), 2u);
    // Nothing changed: nothing to write.
    notices.clear();
    // Repair writes changed rows; with none changed it answers 0 and sends no notice.
    EXPECT_EQ(DP_RTRepairPipe(record, dst, 0), 0);
    EXPECT_TRUE(notices.empty());
    // The first refused row gets a new key; the second is changed but still collides.
    ASSERT_EQ(FN_RFSetItemString(window, 1, 2, "20"), 0);
    // FN_RFSetItemString counts rows and columns from 1, with the message as column 1, so 3 is
    // name. In the vectors of read_grid() the same cell is rows[1][2].
    ASSERT_EQ(FN_RFSetItemString(window, 2, 3, "still taken"), 0);  // was null
    // Answers 0 although one of the two rows is refused again; the grid and the counts below show
    // it.
    EXPECT_EQ(DP_RTRepairPipe(record, dst, 0), 0);
    // The repaired row arrives with its new key 20 and its other values as they were in the
    // source, the null included.
    EXPECT_EQ(destination_rows(), (Rows{{"1", "one", "1.5"}, {"2", "taken", "0"}, {"3", "taken too", "0"}, {"20", "two", "null"}}));
    const pipetest::GridView after = pipetest::read_grid(window, 4);
    ASSERT_EQ(after.rows.size(), 1u);  // refused again, back in the grid
    EXPECT_EQ(after.rows[0][1], "3");
    EXPECT_EQ(after.rows[0][2], "still taken");
    EXPECT_EQ(SendMessageA(window, 0x52B, 0, 0), 0);  // and not modified
    // The counts are those of the repair and not of the run before it: two changed rows were read
    // and one of them was refused.
    EXPECT_EQ(record->status_record->rows_read, 2);
    EXPECT_EQ(record->status_record->rows_in_error, 1);
    EXPECT_EQ(record->error_rows_shown, 1);
    // A closed error window ends repairs with -11.
    DestroyWindow(window);
    EXPECT_EQ(DP_RTRepairPipe(record, dst, 0), DP_ERR_ERROR_WINDOW_CLOSED);
}

// Under a comma decimal the error grid shows a refused row's decimal as 1,5; once its key is
// changed there, Repair writes 1.5 through either write path, as under the default separators. A
// number text changed to one that reads as no number is refused again and stays in the grid.
TEST_P(RunTest, RepairWritesTheNumbersTheErrorGridShowsInTheLocalesForm)
{
    // shown is how the grid has to present 1.5 under these separators. The second entry has null
    // pointers, which make WriteProfileStringA remove the settings, so the defaults apply.
    struct Intl {
        const char* decimal;
        const char* thousand;
        const char* shown;
    } locales[] = {{",", ".", "1,5"}, {nullptr, nullptr, "1.5"}};
    // [intl] as it was, whatever stops the test
    struct KeptIntl {
        // The buffers have to be declared before the two flags: members are initialized in this
        // order, and the initializers of the flags fill the buffers.
        char decimal[8] = {}, thousand[8] = {};
        bool had_decimal = GetProfileStringA("intl", "sDecimal", "", decimal, sizeof decimal) > 0;
        bool had_thousand = GetProfileStringA("intl", "sThousand", "", thousand, sizeof thousand) > 0;
        // Runs on every way out of the test, a failed ASSERT included. A setting that was absent
        // is removed again by the null pointer, and qwshr_intl() then takes up the restored
        // values.
        ~KeptIntl()
        {
            WriteProfileStringA("intl", "sDecimal", had_decimal ? decimal : nullptr);
            WriteProfileStringA("intl", "sThousand", had_thousand ? thousand : nullptr);
            qwshr_intl();
        }
    } kept;
    std::string text = syntax("append", ",errors=0");
    const std::string amount = "COLUMN(type=double,name=\"amount\",dbtype=\"float\"";
    // Searches for the destination's column, then declares it as decimal(10,2) so that its values
    // travel as decimals. The source block stays as it is.
    const size_t at = text.rfind(amount);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, amount.size(), "COLUMN(type=decimal,name=\"amount\",dbtype=\"decimal(10,2)\"");
    DBI_SESSION* bound = dst;
    // Four rounds: both sets of separators, each with bound values and with DisableBind=1.
    for (const Intl& intl : locales)
        for (const char* extra : {"", ",DisableBind=1"}) {
            SCOPED_TRACE(std::string(intl.shown) + extra);
            WriteProfileStringA("intl", "sDecimal", intl.decimal);
            WriteProfileStringA("intl", "sThousand", intl.thousand);
            // Has to follow the writes to the profile, so that the new separators are in use
            // before the grid is filled.
            qwshr_intl();
            step(bound, "DROP TABLE IF EXISTS dst");
            // Created here and not by make_destination(), because amount has to be a decimal
            // column.
            step(bound, "CREATE TABLE dst (id integer NOT NULL, name varchar(40), amount decimal(10,2))");
            step(bound, "CREATE UNIQUE INDEX dst_x ON dst (id)");
            // Ids 1 and 3 are taken, so the source rows with 1.5 and -3.25 are the refused ones;
            // row 2, whose amount is null, goes through.
            step(bound, "INSERT INTO dst VALUES (1, 'taken', 0)");
            step(bound, "INSERT INTO dst VALUES (3, 'taken too', 0)");
            // Committed so that the second connection sees the table and is not held up by locks
            // on it.
            commit(bound);
            DBI_SESSION* writer =
                open(is_pg() ? GetParam().connect : "DRIVER=SQLite3;Database=" + destination_file + ";Timeout=2000",
                     extra);
            ASSERT_NE(writer, nullptr);
            record->destination = writer;
            ASSERT_EQ(run(text), 0) << (record->error_text ? record->error_text : "");
            HWND window = record->status_record->error_window;
            ASSERT_NE(window, nullptr);
            const pipetest::GridView refused = pipetest::read_grid(window, 4);
            ASSERT_EQ(refused.rows.size(), 2u);
            EXPECT_EQ(refused.rows[0][1], "1");
            EXPECT_EQ(refused.rows[0][3], intl.shown);
            EXPECT_EQ(refused.rows[1][3], intl.decimal ? "-3,25" : "-3.25");
            // the first gets a free key; the second a free key and a number text that is none
            ASSERT_EQ(FN_RFSetItemString(window, 1, 2, "10"), 0);
            ASSERT_EQ(FN_RFSetItemString(window, 2, 2, "30"), 0);
            // Column 4 is amount. With the free key 30 the row has no conflict left, so the text
            // abc is the sole reason for its refusal.
            ASSERT_EQ(FN_RFSetItemString(window, 2, 4, "abc"), 0);
            EXPECT_EQ(DP_RTRepairPipe(record, writer, 0), 0) << (record->error_text ? record->error_text : "");
            const pipetest::GridView after = pipetest::read_grid(window, 4);
            ASSERT_EQ(after.rows.size(), 1u);
            // The refusal names the value and the column in the same words on both databases and
            // both write paths.
            EXPECT_EQ(after.rows[0][0], "The value 'abc' of column amount is not a number.");
            EXPECT_EQ(after.rows[0][1], "30");
            EXPECT_EQ(after.rows[0][3], "abc");
            EXPECT_EQ(SendMessageA(window, 0x52B, 0, 0), 0) << "refused: no longer modified";
            // Without this commit the other connection would not see the repaired row. Its query
            // also asks for id 30, which would show up if the refused row had been written.
            // PostgreSQL gives both decimal places, 1.50, where SQLite gives 1.5.
            commit(writer);
            // read back through the other connection
            EXPECT_EQ(rows(bound, "SELECT id, amount FROM dst WHERE amount = 1.5 OR id = 30 ORDER BY id"),
                      (Rows{{"10", is_pg() ? "1.50" : "1.5"}}));
            // The record is pointed back before the session of this round is closed; the next
            // round opens its own.
            record->destination = bound;
            DBI_RollBack(writer);
            DBI_Disconnect(writer);
        }
}

TEST_P(RunTest, ATextForANumericColumnIsQuotedUnlessItIsANumber)
{
    // The usual rows are replaced by texts in name, two that are no numbers and three that are.
    // The ids say which of them arrive.
    step(src, "DELETE FROM src");
    step(src, "INSERT INTO src VALUES (1, 'O''Neil', 1)");
    step(src, "INSERT INTO src VALUES (2, '12.5', 2)");
    step(src, "INSERT INTO src VALUES (3, '0); DELETE FROM keep; --', 3)");
    // Numbers with the locale's thousands separator: written as the numbers they stand for, the
    // separator never taken for the statement's comma.
    step(src, "INSERT INTO src VALUES (4, '1,000', 4)");
    // Once blanks and separator are removed this is -12e1, which is -120. The 1,000 above it
    // stands for 1000.
    step(src, "INSERT INTO src VALUES (5, ' -1,2e1 ', 5)");
    commit(src);
    step(dst, "CREATE TABLE keep (v integer)");
    step(dst, "INSERT INTO keep VALUES (1)");
    // No unique index here: a row can be refused for its text but not for its id.
    step(dst, "CREATE TABLE dst (id integer NOT NULL, name double precision, amount double precision)");
    commit(dst);
    DBI_SESSION* literal = open(is_pg() ? GetParam().connect : "DRIVER=SQLite3;Database=" + destination_file + ";Timeout=2000",
                                ",DisableBind=1");
    ASSERT_NE(literal, nullptr);
    DBI_SESSION* bound = dst;
    // The run writes through the connection with DisableBind=1, since the quoting under test takes
    // place when values become part of the SQL text.
    record->destination = literal;
    std::string text = syntax("append", ",errors=0");
    const std::string name = "COLUMN(type=char,name=\"name\",dbtype=\"varchar(40)\",nulls_allowed=yes)\r\n COLUMN(type=double,name=\"amount\"";
    // Both blocks contain this text, so the search runs from the end to reach the destination's.
    // The source keeps name as a char column while the destination declares it as a double.
    const size_t at = text.rfind(name);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, name.size(), "COLUMN(type=double,name=\"name\",dbtype=\"float\",nulls_allowed=yes)\r\n COLUMN(type=double,name=\"amount\"");
    ASSERT_EQ(run(text), 0) << (record->error_text ? record->error_text : "");
    if (is_pg()) {
        // PostgreSQL refuses the texts that are no numbers into the error grid.
        EXPECT_EQ(rows(literal, "SELECT id FROM dst ORDER BY id"), (Rows{{"2"}, {"4"}, {"5"}}));
        ASSERT_NE(record->status_record->error_window, nullptr);
        EXPECT_EQ(pipetest::read_grid(record->status_record->error_window, 4).rows.size(), 2u);
    } else {
        // SQLite keeps each text as a text, and the number as a number.
        EXPECT_EQ(rows(literal, "SELECT id, typeof(name) FROM dst ORDER BY id"),
                  (Rows{{"1", "text"}, {"2", "real"}, {"3", "text"}, {"4", "real"}, {"5", "real"}}));
    }
    // Compares the stored values as numbers: 12.5 is row 2, 1000 is row 4 and -120 is row 5. A
    // comma taken for a separator of values would have broken the insert or shifted its columns.
    EXPECT_EQ(rows(literal, "SELECT id FROM dst WHERE name = 12.5 OR name = 1000 OR name = -120 ORDER BY id"),
              (Rows{{"2"}, {"4"}, {"5"}}));
    EXPECT_EQ(rows(literal, "SELECT v FROM keep"), (Rows{{"1"}}));
    record->destination = bound;
    DBI_RollBack(literal);
    DBI_Disconnect(literal);
}

TEST_P(RunTest, BlobsMoveRowByRowByTheirKeys)
{
    // Added after the rows were inserted, so pic is null until the updates; row 2 keeps its null
    // and covers the case of a missing blob.
    step(src, "ALTER TABLE src ADD COLUMN pic blob");
    step(src, "UPDATE src SET pic = X'000102' WHERE id = 1");
    step(src, "UPDATE src SET pic = X'FF' WHERE id = 3");
    commit(src);
    // Follows the complete text of syntax() as a block of its own. keylist names the column by
    // which the row of each blob is found.
    const std::string blob =
        "BLOB(source_table=\"src\",keylist=\"id\",SOURCE_COLUMN(type=blob,name=\"pic\",dbtype=\"blob\")\r\n"
        " DESTINATION_COLUMN(type=blob,name=\"pic\",dbtype=\"blob\"))\r\n";
    ASSERT_EQ(run(syntax("create") + blob), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(destination_rows(), kCopied);
    // The bytes are turned into hex digits in SQL because rows() reads text, and a zero byte such
    // as the first one of 000102 would end it. Each database has its own function for this.
    Rows pictures = rows(dst, std::string("SELECT id, CASE WHEN pic IS NULL THEN 'none' ELSE ") +
                                  (is_pg() ? "upper(encode(pic, 'hex'))" : "hex(pic)") + " END FROM dst ORDER BY id");
    EXPECT_EQ(pictures, (Rows{{"1", "000102"}, {"2", "none"}, {"3", "FF"}}));
    // a key list naming a column the source does not have answers -19
    std::string wrong = blob;
    // 12 is the length of keylist="id" and 19 further down that of keylist="id/nosuch"; the
    // numbers have to change with the texts. The slash separates the names in the list.
    wrong.replace(wrong.find("keylist=\"id\""), 12, "keylist=\"id/nosuch\"");
    EXPECT_EQ(run(syntax("replace") + wrong), DP_ERR_BLOB_KEYS);
    wrong.replace(wrong.find("keylist=\"id/nosuch\""), 19, "keylist=\"\"");
    // An empty key list gets the same answer as an unknown column, since no row could be found by
    // it.
    EXPECT_EQ(run(syntax("replace") + wrong), DP_ERR_BLOB_KEYS);
}

TEST_P(RunTest, AQuitMessageStopsTheRunAndIsPostedAgain)
{
    make_destination({});
    // Posted before the run, so the message is already waiting when the run first looks at the
    // thread's messages.
    PostQuitMessage(7);
    EXPECT_EQ(run(syntax("append", ",commit=0")), 0);
    EXPECT_EQ(notices.back().phase, DP_PHASE_STOPPED);
    EXPECT_EQ(destination_rows(), Rows{});  // stopped before the block was written, nothing kept
    MSG msg;
    // Shows that the run put the message back, and takes it off the queue so that it does not stop
    // the run of a later test. wParam carries the exit code given to PostQuitMessage.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_P(RunTest, ASourceWithoutAStatementDoesNotRun)
{
    make_destination({});
    std::string text = syntax("append");
    const std::string statement = "statement=\"SELECT id, name, amount FROM src\"";
    // Leaves RETRIEVE(arguments()), a block that still has its parentheses in order but no
    // statement.
    text.replace(text.find(statement), statement.size(), "arguments()");
    EXPECT_EQ(run(text), DP_ERR_SYNTAX);
    // The text is refused before the run begins, so not even a start event is sent.
    EXPECT_TRUE(notices.empty());
}

// The extended attributes: catalog tables of the source's database with a format whose text
// holds quotes, a validation rule with its message, an edit style of two entries and column
// headings, piped into a new table. Only what the new columns name travels.
class AttributesTest : public RunTest {
protected:
    void SetUp() override
    {
        // The sessions and the source table come from the base class and are needed by all that
        // follows.
        RunTest::SetUp();
        // The catalog tables stay in a PostgreSQL database between tests, and several tests check
        // that a run created none of them.
        for (const char* table : {"qwcatfmt", "qwcatvld", "qwcatedt", "qwcatcol", "qwcattbl"})
            step(dst, std::string("DROP TABLE IF EXISTS ") + table);
        commit(dst);
        step(src, "CREATE TABLE qwcatfmt (fmt_name varchar(30), fmt_frmt varchar(254), fmt_type smallint, fmt_flags integer)");
        step(src, "CREATE TABLE qwcatvld (vld_name varchar(30), vld_valid varchar(254), vld_type smallint, vld_flags integer, "
                  "vld_msg varchar(254))");
        step(src, "CREATE TABLE qwcatedt (edt_name varchar(30), edt_edit varchar(254), edt_valu varchar(254), edt_type integer, "
                  "edt_flags integer, edt_seqn smallint)");
        step(src, "CREATE TABLE qwcatcol (col_tnam varchar(129), col_ownr varchar(129), col_cnam varchar(129), col_labl "
                  "varchar(254), col_hdr varchar(254), col_cmnt varchar(254), col_mask varchar(30), col_ptrn varchar(30), "
                  "col_init varchar(254), col_edit varchar(30), col_jtfy integer, col_case integer, col_bmap integer)");
        step(src, "CREATE TABLE qwcattbl (tbl_name varchar(129), tbl_ownr varchar(129), tbl_cmnt varchar(254))");
        step(src, "INSERT INTO qwcattbl VALUES ('src', '', 'Customer''s accounts')");
        step(src, "INSERT INTO qwcatfmt VALUES ('pts', '#,##0 ''pts''', 81, 0)");
        // No column of src names this format, so it must not reach the destination; kFormatRows
        // holds pts alone.
        step(src, "INSERT INTO qwcatfmt VALUES ('unused', '0.00', 81, 0)");
        step(src, "INSERT INTO qwcatvld VALUES ('positive', 'amount > 0', 81, 0, 'Can''t be negative')");
        // An edit style takes one row per entry, ordered by edt_seqn, so both rows of yn have to
        // travel together. The style other is not named by src and stays behind.
        step(src, "INSERT INTO qwcatedt VALUES ('yn', 'Yes', 'Y', 86, 0, 1)");
        step(src, "INSERT INTO qwcatedt VALUES ('yn', 'No', 'N', 86, 0, 2)");
        step(src, "INSERT INTO qwcatedt VALUES ('other', 'x', 'x', 87, 0, 1)");
        // SRC here and NAME in the next row are written in capitals on purpose of the comparison:
        // both rows are expected in the copy, so the names have to match without regard to case.
        step(src, "INSERT INTO qwcatcol VALUES ('SRC', '', 'id', NULL, 'Number', NULL, NULL, NULL, NULL, NULL, 24, 0, 0)");
        step(src, "INSERT INTO qwcatcol VALUES ('src', '', 'NAME', 'Name', 'Customer''s name', NULL, NULL, NULL, NULL, 'yn', 0, "
                  "27, 0)");
        step(src, "INSERT INTO qwcatcol VALUES ('src', '', 'amount', NULL, 'Amount', NULL, 'pts', 'positive', '0', NULL, 0, 0, 0)");
        // Has a column name in common with src but belongs to another table; its heading Elsewhere
        // must not appear in the copy.
        step(src, "INSERT INTO qwcatcol VALUES ('other', '', 'amount', NULL, 'Elsewhere', NULL, 'unused', NULL, NULL, NULL, 0, 0, 0)");
        commit(src);
    }
    /* The destination's catalog tables that exist. */
    std::vector<std::string> catalog_tables()
    {
        std::vector<std::string> out;
        for (const char* table : {"qwcatfmt", "qwcatvld", "qwcatedt", "qwcatcol", "qwcattbl"})
            if (exists_in_destination(table))
                out.push_back(table);
        return out;
    }
    bool exists_in_destination(const char* name)
    {
        // Zeroed so that the table name is the only thing given; a status other than 0 counts as
        // an existing table.
        DPtable t{};
        t.table_name = const_cast<char*>(name);
        return DP_TableStatus(record, dst, &t) != 0;
    }
    // Sorted by column name, which gives amount, id, name. kColumnRows is written in that order.
    Rows column_rows()
    {
        return rows(dst, "SELECT col_tnam, col_cnam, col_labl, col_hdr, col_mask, col_ptrn, col_init, col_edit, col_jtfy, "
                         "col_case FROM qwcatcol ORDER BY col_cnam");
    }
    std::string attributes(const char* type) { return syntax(type, ",attributes=yes"); }
};

// The rows now carry the destination's table name and its column names in lower case. Texts absent
// in the source stay null, and the numbers keep their values.
const Rows kColumnRows = {
    {"dst", "amount", "null", "Amount", "pts", "positive", "0", "null", "0", "0"},
    {"dst", "id", "null", "Number", "null", "null", "null", "null", "24", "0"},
    {"dst", "name", "Name", "Customer's name", "null", "null", "null", "yn", "0", "27"},
};
const Rows kFormatRows = {{"pts", "#,##0 'pts'", "81", "0"}};
const Rows kRuleRows = {{"positive", "amount > 0", "81", "0", "Can't be negative"}};
const Rows kStyleRows = {{"yn", "Yes", "Y", "86", "0", "1"}, {"yn", "No", "N", "86", "0", "2"}};

TEST_P(AttributesTest, CreateAndReplaceCopyTheColumnsAttributesAndWhatTheyName)
{
    // replace after create: the old column rows go with the old table; the named entries are
    // there already and are not added twice
    for (const char* type : {"create", "replace"}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(run(attributes(type)), 0) << dst->message;
        EXPECT_EQ(destination_rows(), kCopied);
        // Still three rows after replace: with the old ones left in place there would be six.
        EXPECT_EQ(column_rows(), kColumnRows);
        // One row after both runs, so the second did not add pts again, and the unused format was
        // left out both times.
        EXPECT_EQ(rows(dst, "SELECT fmt_name, fmt_frmt, fmt_type, fmt_flags FROM qwcatfmt"), kFormatRows);
        EXPECT_EQ(rows(dst, "SELECT vld_name, vld_valid, vld_type, vld_flags, vld_msg FROM qwcatvld"), kRuleRows);
        EXPECT_EQ(rows(dst, "SELECT edt_name, edt_edit, edt_valu, edt_type, edt_flags, edt_seqn FROM qwcatedt ORDER BY edt_seqn"),
                  kStyleRows);
        EXPECT_EQ(rows(dst, "SELECT tbl_name, tbl_cmnt FROM qwcattbl"), (Rows{{"dst", "Customer's accounts"}}));
    }
    // The destination's catalog describes its new table to the interface.
    DBI_Prepare(dst, "SELECT id, name, amount FROM dst", 0);
    shlist* columns = nullptr;
    DBI_Describe(dst, 0, &columns);
    // Adds the catalog's attributes to the columns described just before, so it needs the list
    // that DBI_Describe made.
    DBI_DescribeExtra(dst, "SELECT id, name, amount FROM dst", &columns);
    ASSERT_EQ(dst->status, 0) << dst->message;
    ASSERT_NE(columns, nullptr);
    // An ASSERT, because the next lines walk the list by position: first, second and last are id,
    // name and amount only if there are three.
    ASSERT_EQ(columns->count, 3);
    auto* id = static_cast<DBI_COLUMN*>(columns->first->data);
    auto* name = static_cast<DBI_COLUMN*>(columns->first->next->data);
    auto* amount = static_cast<DBI_COLUMN*>(columns->last->data);
    EXPECT_STREQ(id->text_44, "Number");
    EXPECT_EQ(id->alignment, 24);
    EXPECT_STREQ(name->text_8, "Name");
    EXPECT_STREQ(name->text_271, "yn");
    EXPECT_EQ(name->letter_case, 27);
    EXPECT_STREQ(amount->format, "pts");
    EXPECT_STREQ(amount->text_80, "positive");
    EXPECT_STREQ(amount->text_84, "0");
    ASSERT_NE(id->table_record, nullptr);
    EXPECT_STREQ(id->table_record->text_141, "Customer's accounts");
    // The column carries the name of its rule; the rule itself, with its message, is looked up by
    // that name in the session.
    auto* rule = static_cast<DBI_CATALOG_ENTRY*>(shhash_search(dst->valid_hash, "positive"));
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(rule->option, "Can't be negative");
    // The statement was described but not executed. The list is given up here, so id, name and
    // amount must not be used after this point.
    DBI_Cancel(dst);
    DBI_CleanUpColumnList(dst);
    dst->status = 0;
}

// Display sizes, positions and the table's fonts travel too, from a source catalog that has only
// some of the font columns (the others read as not given).
TEST_P(AttributesTest, SizesPositionsAndFontsOfTheCatalogAreCopied)
{
    for (const char* column : {"col_dhgt", "col_dwid", "col_lpos", "col_hpos"})
        step(src, std::string("ALTER TABLE qwcatcol ADD COLUMN ") + column + " integer");
    // Only the row of id gets sizes and positions; in the other rows the new columns stay null and
    // are expected as 0 in the copy.
    step(src, "UPDATE qwcatcol SET col_dhgt = 128, col_dwid = 320, col_lpos = 24, col_hpos = 25 WHERE col_cnam = 'id'");
    // Three font columns are added and the rest left out, which is the partly filled catalog this
    // test is about.
    step(src, "ALTER TABLE qwcattbl ADD COLUMN tbl_fhgt integer");
    step(src, "ALTER TABLE qwcattbl ADD COLUMN tbl_fwgt integer");
    step(src, "ALTER TABLE qwcattbl ADD COLUMN tbl_ffce varchar(32)");
    step(src, "UPDATE qwcattbl SET tbl_fhgt = -10, tbl_fwgt = 700, tbl_ffce = 'Arial'");
    commit(src);
    ASSERT_EQ(run(attributes("create")), 0) << dst->message;
    EXPECT_EQ(rows(dst, "SELECT col_cnam, col_dhgt, col_dwid, col_lpos, col_hpos FROM qwcatcol ORDER BY col_cnam"),
              (Rows{{"amount", "0", "0", "0", "0"}, {"id", "128", "320", "24", "25"}, {"name", "0", "0", "0", "0"}}));
    // Of the columns the source lacks, tbl_fitl arrives as N and the two heights as null, while
    // the three given values are copied as they are.
    EXPECT_EQ(rows(dst, "SELECT tbl_name, tbl_fhgt, tbl_fwgt, tbl_fitl, tbl_ffce, tbl_hhgt, tbl_lhgt FROM qwcattbl"),
              (Rows{{"dst", "-10", "700", "N", "Arial", "null", "null"}}));
}

TEST_P(AttributesTest, NothingIsCopiedWithoutTheSwitchOrWithoutACatalog)
{
    // The source has a full catalog here, so the missing attributes=yes is the one reason why
    // nothing is copied.
    ASSERT_EQ(run(syntax("create")), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(destination_rows(), kCopied);
    EXPECT_EQ(catalog_tables(), std::vector<std::string>{});
    // Now the switch is given but the destination session is marked as having no catalog. The
    // table exists from the run above, hence replace.
    dst->no_catalog = 1;
    ASSERT_EQ(run(attributes("replace")), 0) << (record->error_text ? record->error_text : "");
    EXPECT_EQ(destination_rows(), kCopied);
    EXPECT_EQ(catalog_tables(), std::vector<std::string>{});
    // a source without a catalog leaves the destination without one
    dst->no_catalog = 0;
    // With no_catalog back at 0 and the switch given, the missing source tables are the remaining
    // reason for an empty result.
    for (const char* table : {"qwcatfmt", "qwcatvld", "qwcatedt", "qwcatcol", "qwcattbl"})
        step(src, std::string("DROP TABLE ") + table);
    commit(src);
    ASSERT_EQ(run(attributes("replace")), 0) << dst->message;
    EXPECT_EQ(destination_rows(), kCopied);
    EXPECT_EQ(catalog_tables(), std::vector<std::string>{});
}

// A derived fixture is a suite of its own and needs its own instantiation. The target's name
// becomes part of the test's name, so it may hold letters and digits but no blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Databases, AttributesTest, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// Runs each RunTest case once for every entry of targets(), under the same naming rule as above.
INSTANTIATE_TEST_SUITE_P(Databases, RunTest, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
