// Retrieves through our ODBC driver from a SQLite file and, when the test run started one, a
// PostgreSQL server on 127.0.0.1 (its connection string in QW_TEST_PG): typed rows with nulls,
// the notifications of a yielding retrieve, retrieve as needed, cancel, and query criteria.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/host_temp_file.h"
#include "grid/authoring/authoring.h"
#include "grid/data/item_text.h"
#include "values/values.h"

namespace {

using grtest::GridHost;

// Both fill statements in targets() spell 10000 out in their SQL text, and tests below expect
// values such as "n10000" and criteria such as "> 9997", so a new count has to be carried into
// those places too.
constexpr int kRows = 10000;
// The CASE expressions in targets() spell this row out as 5000; the two must stay equal, or the
// null checks look at an ordinary row.
constexpr int kNullRow = 5000;

// One database to run the suite against. Its name becomes part of the test names and is compared
// by the blob test, which runs for SQLite alone.
struct Target {
    const char* name;
    std::string connect;
    std::string fill;   // fills gr_t with kRows rows
    const char* price;  // the column type of the decimal column
};

// The connection string and the suite's clean-up each ask for the path, so it has to come out the
// same on both calls.
std::string sqliteFile()
{
    return qwt::HostTempFile("grid_retrieve", "db");
}

// The list always has SQLite; PostgreSQL joins it when QW_TEST_PG is set. Both fills insert the
// same values, so the tests can expect the same rows from either database.
std::vector<Target> targets()
{
    // row x: name 'n<x>', amount x / 2, price x + 0.25, fixed date, time and datetime; row 5000
    // holds nulls but for its id
    const char* values =
        "x, CASE WHEN x = 5000 THEN NULL ELSE 'n' || x END, CASE WHEN x = 5000 THEN NULL ELSE x * 0.5 END,"
        " CASE WHEN x = 5000 THEN NULL ELSE x + 0.25 END,"
        " CASE WHEN x = 5000 THEN NULL ELSE DATE '2024-02-29' END,"
        " CASE WHEN x = 5000 THEN NULL ELSE TIME '13:45:59' END,"
        " CASE WHEN x = 5000 THEN NULL ELSE TIMESTAMP '1999-12-31 23:59:58' END";
    // SQLite has no typed literals, so its copy of the values loses the keyword before a quoted
    // text: DATE '2024-02-29' becomes '2024-02-29'. The blank in "TIME " keeps that search from
    // matching inside TIMESTAMP, which has a pass of its own.
    std::vector<Target> list;
    std::string sqlite_values = values;
    for (const char* kind : {"DATE ", "TIME ", "TIMESTAMP "}) {
        size_t at;
        while ((at = sqlite_values.find(kind)) != std::string::npos && sqlite_values[at + strlen(kind)] == '\'')
            sqlite_values.erase(at, strlen(kind));
    }
    // The recursion starts at 1 and adds x + 1 while x is below 10000, so the last row comes from
    // 9999 and the ids run from 1 to 10000 without a gap.
    list.push_back({"SQLite", "DRIVER=SQLite3;Database=" + sqliteFile() + ";Timeout=2000",
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) "
                    "INSERT INTO gr_t SELECT " +
                        sqlite_values + " FROM c",
                    // the SQLite driver describes decimal columns as text
                    "double precision"});
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", pg,
                        std::string("INSERT INTO gr_t SELECT ") + values + " FROM generate_series(1, 10000) x",
                        "decimal(10,2)"});
    return list;
}

// The tests address these columns by position, 1 for id to 7 for ts, and their select lists name
// them in the same order. A column added in the middle would shift the numbers used in the item
// calls.
const char kColumns[] =
    "column=(type=long name=id dbname=\"gr_t.id\" key=yes) column=(type=char(20) name=name dbname=\"gr_t.name\" "
    "update=yes)"
    " column=(type=number name=amount dbname=\"gr_t.amount\") column=(type=decimal(2) name=price dbname=\"gr_t.price\")"
    " column=(type=date name=d dbname=\"gr_t.d\") column=(type=time name=tm dbname=\"gr_t.tm\")"
    " column=(type=datetime name=ts dbname=\"gr_t.ts\")";

// The extra text lands inside the table(...) parentheses, so it can hold table attributes such as
// arguments or retrieve.asneeded. Objects of the grid must be appended to the returned string
// instead. The select sits between double quotes and so may not contain a bare one.
std::string gridSyntax(const char* select, const char* extra = "")
{
    return std::string("release 9;\ndetail(height=20)\ntable(") + kColumns + " retrieve=\"" + select +
           "\" update=\"gr_t\"" + extra + ")\n";
}

// Each test gets a session and a freshly filled gr_t of its own, so a test may change data or
// leave a cursor open without affecting the next one.
class OdbcRetrieve : public ::testing::TestWithParam<Target> {
protected:
    // Runs after the last test of the suite, when every test's TearDown has already disconnected
    // its session from the file.
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    // A failed ASSERT here keeps the test body from running, but TearDown still runs, with s
    // possibly null.
    void SetUp() override
    {
        storage = qwstg_begin(0);
        std::string parm = dbtest::connect_string_parm(GetParam().connect);
        DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &s);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->status, 0) << s->message;
        DBI_Connect(s, "", "", "", "");
        ASSERT_EQ(s->status, 0) << s->message;
        // A run that was broken off can leave the table behind, in the file or on the server, and
        // CREATE TABLE would then fail.
        step("DROP TABLE IF EXISTS gr_t");
        step(std::string(
                 "CREATE TABLE gr_t (id integer primary key, name varchar(20), amount double precision, price ") +
             GetParam().price + ", d date, tm time, ts timestamp)");
        step(GetParam().fill);
        // Once committed, the table and its rows outlast a rollback that follows a failing
        // statement in the test.
        DBI_Commit(s);
    }
    void TearDown() override
    {
        // The grid goes first because it may still hold an open cursor on s, which it closes when
        // it is destroyed. That needs a live session, and has to happen before the table under the
        // cursor is dropped.
        host.reset();
        if (s) {
            step("DROP TABLE IF EXISTS gr_t");
            DBI_Commit(s);
            DBI_Disconnect(s);
        }
        // The session was logged in with this storage, so the storage ends after the disconnect.
        qwstg_end(storage);
    }
    // The ASSERT leaves this helper alone: the test is marked as failed, but the caller carries on
    // with its next statement.
    void step(const std::string& sql)
    {
        DBI_Step(s, sql.c_str());
        ASSERT_EQ(s->status, 0) << sql << ": " << s->message;
    }
    // The assignment builds the new host before it destroys the old one, and a GridHost's
    // destructor clears the current host that notifications go to. A test that makes a second grid
    // and relies on its notifications must therefore reset host first.
    GridHost& grid(const std::string& syntax)
    {
        host = std::make_unique<GridHost>(syntax);
        if (host->grid)
            rfSetTransWorker(host->grid, s);
        return *host;
    }
    qwstg_context* storage = nullptr;
    DBI_SESSION* s = nullptr;
    std::unique_ptr<GridHost> host;
};

TEST_P(OdbcRetrieve, FillsThePrimaryBufferWithTypedValuesAndNulls)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t ORDER BY id"));
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), kRows) << h.grid->definition->db_error_text;
    ASSERT_EQ(h.rows(), kRows);
    EXPECT_TRUE(h.boxes.empty());
    // row 7 by type
    double amount = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(h.grid, 7, 1, &amount, RF_PRIMARY, 0), 0);
    EXPECT_EQ(amount, 7.0);
    EXPECT_EQ(h.text(7, 2), "n7");
    // For row 7 the fill gives the amount 7 * 0.5 = 3.5 and the price 7 + 0.25 = 7.25.
    EXPECT_EQ(rfGetItemDoubleWorker(h.grid, 7, 3, &amount, RF_PRIMARY, 0), 0);
    EXPECT_EQ(amount, 3.5);
    PSH_DEC price{};
    EXPECT_EQ(rfGetItemDecimalWorker(h.grid, 7, 4, &price, RF_PRIMARY, 0), 0);
    char text[64];
    // The decimal is compared as text, which checks its two places exactly, without rounding
    // through a double.
    ConvDecimalToAscii(text, &price);
    EXPECT_STREQ(text, "7.25");
    PSH_TIME t{};
    EXPECT_EQ(rfGetItemDateTimeWorker(h.grid, 7, 5, &t, RF_PRIMARY, 0), 0);
    EXPECT_EQ(t.year + PSH_TIME_YEAR_BASE, 2024);
    // Months count from 0, so February is 1, while days count from 1.
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(rfGetItemDateTimeWorker(h.grid, 7, 6, &t, RF_PRIMARY, 0), 0);
    // Hour, minute and second are folded into one number: 13 * 10000 + 45 * 100 + 59 = 134559.
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 134559);
    EXPECT_EQ(rfGetItemDateTimeWorker(h.grid, 7, 7, &t, RF_PRIMARY, 0), 0);
    EXPECT_EQ(t.year + PSH_TIME_YEAR_BASE, 1999);
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 235958);
    // the null row: a null in every column but its id
    for (int column = 2; column <= 7; column++)
        EXPECT_EQ(h.text(kNullRow, column), "<null>") << "column " << column;
    EXPECT_EQ(h.text(kRows, 2), "n10000");
}

// A retrieve stores its rows into the array the last retrieve left (emptied, not freed): a smaller
// retrieve after a larger one holds its own rows alone, with fresh ids, and a larger one after it
// grows the array again.
TEST_P(OdbcRetrieve, ARetrieveAfterALargerOneHoldsOnlyItsOwnRows)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id <= :n ORDER BY id",
                                  " arguments=((\"n\", number))"));
    // The argument entry points at the parameter n itself, so its value needs to live just as long
    // as this call.
    auto retrieve = [&](double n) {
        RF_RETRIEVE_ARGS args{1, {{RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, &n}}};
        return rfOpRetrieve(h.grid, 0, &args);
    };
    ASSERT_EQ(retrieve(kRows), kRows) << h.grid->definition->db_error_text;
    ASSERT_EQ(retrieve(30), 30) << h.grid->definition->db_error_text;
    const RF_BUFFER& primary = h.grid->definition->buffers[RF_PRIMARY];
    ASSERT_EQ(h.rows(), 30);
    // Slots count from 0, so slot 30 would hold row 31. A pointer left there by the first 10000
    // rows would refer to a row that no longer belongs to the buffer.
    for (int32_t slot = 30; slot < primary.capacity; slot++)
        ASSERT_EQ(primary.rows[slot], nullptr) << "slot " << slot << " of " << primary.capacity;
    EXPECT_EQ(h.text(30, 2), "n30");
    EXPECT_EQ(rfRowIdFromRowInBuffer(h.grid, 1, RF_PRIMARY), 1);
    EXPECT_EQ(rfRowIdFromRowInBuffer(h.grid, 30, RF_PRIMARY), 30);
    // Row 31 has a slot in the array but lies beyond the row count, so it has no id.
    EXPECT_EQ(rfRowIdFromRowInBuffer(h.grid, 31, RF_PRIMARY), -1);
    ASSERT_EQ(retrieve(kRows), kRows) << h.grid->definition->db_error_text;
    EXPECT_EQ(h.text(kRows, 2), "n10000");
    EXPECT_EQ(h.text(31, 2), "n31");
}

// Blocks in use in the grid's storage.
long blocksInUse(RF_INSTANCE* g)
{
    // This counts blocks, not bytes, so one forgotten row or value shows up however small it is.
    qwstg_statistics stats{};
    qwstg_stat(g->stg, &stats);
    return stats.used_blocks;
}

// A retrieve refills the blocks of the last one's rows in place, and however it ends it frees those
// its rows did not take: the grid then holds the rows a new grid holds after the same retrieve, in
// as many blocks (give or take the row array it keeps for the next retrieve). Row :bad raises a
// database error when it is computed (the absolute value of the smallest 64-bit integer), which
// the drivers meet before the first row.
TEST_P(OdbcRetrieve, ARetrieveAfterAnotherHoldsTheBlocksOfItsOwnRowsOnly)
{
    // The term (id - id) makes the failing expression depend on the row. A constant one could be
    // computed while the statement is planned and would then fail even when no row matches :bad.
    const char* select = "SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id <= :n AND CASE WHEN id = :bad "
                         "THEN abs(-9223372036854775807 - 1 + (id - id)) ELSE 1 END > 0 ORDER BY id";
    const char* arguments = " arguments=((\"n\", number), (\"bad\", number))";
    // A bad of 0 matches no row, since ids start at 1, so the retrieve succeeds unless a case asks
    // for the error.
    auto retrieve = [](GridHost& h, double n, double bad = 0, int yield = 0) {
#pragma pack(push, 1)
        // Packing places the first entry directly behind the two-byte count, with no room for
        // alignment padding. The entries follow the order of the declared arguments, n and then
        // bad.
        struct {
            uint16_t count;
            RF_RETRIEVE_ARG entries[2];
        } args{2, {{RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, &n}, {RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, &bad}}};
#pragma pack(pop)
        return rfOpRetrieve(h.grid, yield, &args);
    };
    // Row notifications come in a yielding retrieve, so the case that uses this passes 1 for
    // yield. The row is already counted when its notification arrives, so cancelling at 100 leaves
    // exactly 100 rows.
    auto cancelAt100 = [](GridHost& h) {
        h.want(0x2);
        h.on_code = [&h](int code) {
            if (code == RFN_RETRIEVEROW && h.rows() == 100)
                rfDBCancelWorker(h.grid);
            return 0L;
        };
    };
    // A client area 20 detail bands high makes the first fetch stop at 21 rows, one more than fit.
    auto pageOf20 = [](GridHost& h) { h.grid->client_height = static_cast<int16_t>(20 * h.grid->detail_band->height); };
    // A case runs first to fill the grid, applies set, and then compares what second leaves with a
    // new grid that ran second alone.
    struct Case {
        const char* name;
        const char* extra;                  // the table's further attributes
        std::function<void(GridHost&)> set; // the host's setting for the second retrieve
        std::function<long(GridHost&)> first, second;
        long answer;                        // of the second retrieve
        long rows;                          // -1: as many as a new grid holds
    };
    // The as-needed case fetches the remainder with rfRetrieveMore in its first step, so its
    // second retrieve also starts from 10000 stored rows.
    const Case cases[] = {
        {"fewer rows", "", nullptr, [&](GridHost& h) { return retrieve(h, kRows); },
         [&](GridHost& h) { return retrieve(h, 30); }, 30, 30},
        {"more rows", "", nullptr, [&](GridHost& h) { return retrieve(h, 30); },
         [&](GridHost& h) { return retrieve(h, kRows); }, kRows, kRows},
        {"a database error", "", nullptr, [&](GridHost& h) { return retrieve(h, kRows); },
         [&](GridHost& h) { return retrieve(h, kRows, 5001); }, -1, -1},
        {"cancel", "", cancelAt100, [&](GridHost& h) { return retrieve(h, kRows); },
         [&](GridHost& h) { return retrieve(h, kRows, 0, 1); }, 100, 100},
        {"retrieve as needed", " retrieve.asneeded=yes", pageOf20,
         [&](GridHost& h) { return retrieve(h, kRows) > 0 && rfRetrieveMore(h.grid, 1) == 1 ? h.rows() : -1L; },
         [&](GridHost& h) { return retrieve(h, kRows); }, 21, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string syntax = gridSyntax(select, (std::string(arguments) + c.extra).c_str());
        auto fresh = std::make_unique<GridHost>(syntax);
        rfSetTransWorker(fresh->grid, s);
        if (c.set)
            c.set(*fresh);
        // The new grid retrieves before h is built, because notifications are delivered to the
        // host made last. With both alive, its row notifications would go to h, and the cancel
        // case would not stop at 100.
        long fresh_answer = c.second(*fresh);
        GridHost& h = grid(syntax);
        ASSERT_EQ(c.first(h), c.name == std::string("more rows") ? 30 : kRows) << h.grid->definition->db_error_text;
        // The setting is applied after the first retrieve, which has to run to its end; with the
        // cancel hook already in place it would stop at row 100.
        if (c.set)
            c.set(h);
        EXPECT_EQ(c.second(h), c.answer);
        EXPECT_EQ(fresh_answer, c.answer);
        EXPECT_EQ(h.rows(), c.rows >= 0 ? c.rows : fresh->rows());
        // The number of rows stored before the error depends on the driver, so a bound is checked:
        // the failing row 5001 cannot be among them.
        if (c.rows < 0) {
            EXPECT_LT(h.rows(), 5001);
        }
        EXPECT_EQ(h.text(h.rows(), 2), fresh->text(fresh->rows(), 2));
        if (h.rows() > 0) {
            EXPECT_EQ(rfRowIdFromRowInBuffer(h.grid, h.rows(), RF_PRIMARY), h.rows());
        }
        // Leftover rows would exceed this margin by far: going from 10000 rows to 30 without
        // freeing would leave 9970 row blocks.
        const long blocks = blocksInUse(h.grid) - blocksInUse(fresh->grid);
        EXPECT_GE(blocks, 0);
        EXPECT_LE(blocks, 2);
        const RF_BUFFER& primary = h.grid->definition->buffers[RF_PRIMARY];
        for (int32_t slot = h.rows(); slot < primary.capacity; slot++)
            ASSERT_EQ(primary.rows[slot], nullptr) << "slot " << slot;
        // The host must be gone before the next round. Otherwise grid() would destroy it after
        // building its successor, clearing the current host, and the next case would hear no
        // notifications. It also goes before fresh, so the message box hooks are restored in
        // reverse order.
        host.reset();
    }
}

// A retrieve of as many rows again stores them in the blocks the last one's rows had.
TEST_P(OdbcRetrieve, ARetrieveOfAsManyRowsTakesTheBlocksOfTheLastOnesRows)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t ORDER BY id"));
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), kRows);
    const RF_BUFFER& primary = h.grid->definition->buffers[RF_PRIMARY];
    // This copies the row pointers, not the rows. The array itself may be exchanged by the next
    // retrieve, so the old one could not be compared afterwards.
    std::vector<RF_ROW*> blocks(primary.rows, primary.rows + kRows);
    const long in_use = blocksInUse(h.grid);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), kRows);
    EXPECT_EQ(std::vector<RF_ROW*>(primary.rows, primary.rows + kRows), blocks);
    EXPECT_EQ(blocksInUse(h.grid), in_use + 1);  // and the array kept for the next retrieve
    EXPECT_EQ(h.text(kRows, 2), "n10000");
    EXPECT_EQ(h.text(kNullRow, 2), "<null>");
}

// Rows whose long texts and blobs lie in blocks of their own: a retrieve that refills their blocks
// frees those values and stores its own, as a new grid would; one whose blob cannot be read after
// the first row ends there, the other rows of the last retrieve freed.
TEST_P(OdbcRetrieve, RefilledRowsLeaveNoLongTextOrBlobOfTheLastOnes)
{
    if (std::string(GetParam().name) != "SQLite")
        GTEST_SKIP() << "the blob literals are SQLite's";
    const std::string long_text(32767, 'x');  // the driver's longest text
    step("DROP TABLE IF EXISTS gr_b");
    step("CREATE TABLE gr_b (id integer primary key, note varchar(40000), pic blob)");
    // The blob starts with a zero byte, so code that treated it as text would find it empty.
    for (int id = 1; id <= 40; id++)
        step("INSERT INTO gr_b VALUES (" + std::to_string(id) + ", '" + long_text + "', x'00FF61')");
    DBI_Commit(s);
    // The select leaves pic out; the blob is read by a step of its own. That is why renaming the
    // column later lets the select succeed and makes the blob read fail.
    const std::string syntax =
        "release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"gr_b.id\" key=yes) "
        "column=(type=char(40000) name=note dbname=\"gr_b.note\") column=(type=blob name=pic dbname=\"gr_b.pic\") "
        "retrieve=\"SELECT id, note FROM gr_b WHERE id <= :n ORDER BY id\" update=\"gr_b\" "
        "arguments=((\"n\", number)))\n";
    auto retrieve = [](GridHost& h, double n) {
        RF_RETRIEVE_ARGS args{1, {{RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, &n}}};
        return rfOpRetrieve(h.grid, 0, &args);
    };
    // The buffer has one byte more than the 40000 passed as the limit, for the terminator; the
    // string is then cut at its first zero byte.
    auto note = [](GridHost& h, long row) {
        std::string out(40001, '\0');
        if (rfGetItemTextWorker(h.grid, row, 2, out.data(), 40000, RF_PRIMARY, 0) == RF_E_NULL)
            return std::string("<null>");
        out.resize(strlen(out.c_str()));
        return out;
    };
    // A stored blob is a four-byte length followed by its bytes, and a null one is a null pointer.
    // Rows are indexed from 0 here but items by column number, so pic is item 3.
    auto blob = [](GridHost& h, int32_t row) {
        const auto* item = reinterpret_cast<const char*>(h.grid->definition->buffers[RF_PRIMARY].rows[row - 1]->items[3]);
        if (!item)
            return std::string("<null>");
        uint32_t n = 0;
        memcpy(&n, item, 4);
        return std::string(item + 4, n);
    };
    GridHost& h = grid(syntax);
    ASSERT_EQ(retrieve(h, 40), 40) << h.grid->definition->db_error_text;
    // The literal is split before the a, since a is a hex digit and would otherwise be read as
    // part of the \xFF escape.
    ASSERT_EQ(blob(h, 40), std::string("\0\xFF" "a", 3));
    // Rows 1 to 10 keep their long values and the later ones lose them, so a retrieve of 20 rows
    // refills blocks both with and without separate values.
    step("UPDATE gr_b SET note = 'short ' || id, pic = NULL WHERE id > 10");
    DBI_Commit(s);
    GridHost fresh(syntax);
    rfSetTransWorker(fresh.grid, s);
    ASSERT_EQ(retrieve(fresh, 20), 20);
    ASSERT_EQ(retrieve(h, 20), 20) << h.grid->definition->db_error_text;
    EXPECT_EQ(note(h, 5), long_text);
    EXPECT_EQ(blob(h, 5), std::string("\0\xFF" "a", 3));
    EXPECT_EQ(h.text(15, 2), "short 15");
    EXPECT_EQ(blob(h, 15), "<null>");
    // If rows 11 to 20 kept the long text and blob they had before, that alone would add 20
    // blocks.
    long blocks = blocksInUse(h.grid) - blocksInUse(fresh.grid);
    EXPECT_GE(blocks, 0);
    EXPECT_LE(blocks, 2);
    // the blob column gone: the first row's blob read fails
    step("ALTER TABLE gr_b RENAME COLUMN pic TO gone");
    DBI_Commit(s);
    GridHost failed(syntax);
    rfSetTransWorker(failed.grid, s);
    EXPECT_EQ(retrieve(failed, 20), -1);
    EXPECT_EQ(retrieve(h, 20), -1);
    // The first row is already stored, with its text, when its blob read fails, so it remains as
    // the one row.
    EXPECT_EQ(h.rows(), 1);
    EXPECT_EQ(h.rows(), failed.rows());
    EXPECT_EQ(note(h, 1), long_text);
    blocks = blocksInUse(h.grid) - blocksInUse(failed.grid);
    EXPECT_GE(blocks, 0);
    EXPECT_LE(blocks, 2);
    host.reset();
    // TearDown drops gr_t alone, so this test removes its own table.
    step("DROP TABLE IF EXISTS gr_b");
}

TEST_P(OdbcRetrieve, AYieldingRetrieveNotifiesStartEveryRowAndEnd)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t ORDER BY id"));
    // The three bits ask for the start, row and end notifications.
    h.want(0x1 | 0x2 | 0x4);
    ASSERT_EQ(rfOpRetrieve(h.grid, 1, nullptr), kRows);
    // One start, 10000 rows and one end. With the start at index 0, row x is found at index x,
    // which the checks of notices[1] and notices[kRows] use.
    ASSERT_EQ(h.notices.size(), static_cast<size_t>(kRows + 2));
    EXPECT_EQ(h.notices.front().code, RFN_RETRIEVESTART);
    EXPECT_EQ(h.count(RFN_RETRIEVEROW), kRows);
    EXPECT_EQ(h.notices[1].words[0], 1u);
    EXPECT_EQ(h.notices[kRows].words[0], static_cast<uint32_t>(kRows));
    EXPECT_EQ(h.notices.back().code, RFN_RETRIEVEEND);
    EXPECT_EQ(h.notices.back().words[0], static_cast<uint32_t>(kRows));
    // without yielding no row notifications
    h.notices.clear();
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), kRows);
    EXPECT_EQ(h.codes(), (std::vector<int>{RFN_RETRIEVESTART, RFN_RETRIEVEEND}));
    // answers to the start: 1 stops with no rows touched, 2 appends
    h.on_code = [](int code) { return code == RFN_RETRIEVESTART ? 1L : 0L; };
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), -1);
    EXPECT_EQ(h.rows(), kRows);
    h.on_code = [](int code) { return code == RFN_RETRIEVESTART ? 2L : 0L; };
    // The answer is the buffer's total after appending, 20000, not the number of rows just
    // fetched.
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 2 * kRows);
    // a row notification answered 1 ends the fetch after that row, with no error
    h.on_code = [&h](int code) { return code == RFN_RETRIEVEROW && h.rows() == 5 ? 1L : 0L; };
    EXPECT_EQ(rfOpRetrieve(h.grid, 1, nullptr), 5);
    EXPECT_TRUE(h.boxes.empty());
}

TEST_P(OdbcRetrieve, DBCancelDuringAYieldingRetrieveKeepsTheRowsFetched)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t ORDER BY id"));
    h.want(0x2);
    long cancel = 0;
    h.on_code = [&](int code) {
        if (code == RFN_RETRIEVEROW && h.rows() == 100)
            cancel = rfDBCancelWorker(h.grid);
        return 0L;
    };
    EXPECT_EQ(rfOpRetrieve(h.grid, 1, nullptr), 100);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(h.rows(), 100);
    EXPECT_EQ(h.text(100, 2), "n100");
    // no retrieve running: nothing to cancel
    EXPECT_EQ(rfDBCancelWorker(h.grid), RF_E_NO_CURRENT);
}

TEST_P(OdbcRetrieve, RetrieveAsNeededFetchesAPageAndTheRestOnRequest)
{
    GridHost& h = grid(
        gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t ORDER BY id", " retrieve.asneeded=yes"));
    h.grid->client_height = static_cast<int16_t>(20 * h.grid->detail_band->height);
    h.want(0x4);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 21);
    EXPECT_TRUE(h.grid->definition->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN);
    EXPECT_EQ(h.count(RFN_RETRIEVEEND), 0);
    // With 0 the call fetches one more page of 21 rows, giving 42; with 1 it fetches everything
    // that is left and closes the cursor.
    EXPECT_EQ(rfRetrieveMore(h.grid, 0), 1);
    EXPECT_EQ(h.rows(), 42);
    EXPECT_EQ(rfRetrieveMore(h.grid, 1), 1);
    EXPECT_EQ(h.rows(), kRows);
    EXPECT_EQ(h.text(kRows, 2), "n10000");
    EXPECT_EQ(h.count(RFN_RETRIEVEEND), 1);
    EXPECT_FALSE(h.grid->definition->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN);
    // With the cursor closed there is nothing more to fetch, and the end is not notified a second
    // time.
    EXPECT_EQ(rfRetrieveMore(h.grid, 1), 0);
    EXPECT_EQ(h.count(RFN_RETRIEVEEND), 1);
    // Reset closes a cursor left open, with its end notification; a grid that goes closes its own
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 21);
    EXPECT_EQ(rfOpReset(h.grid), 1);
    EXPECT_FALSE(h.grid->definition->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN);
    EXPECT_EQ(h.count(RFN_RETRIEVEEND), 2);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 21);
    host.reset();
    // The session must accept a new statement after the grid was destroyed with its cursor open.
    DBI_Step(s, "SELECT 1");
    EXPECT_EQ(s->status, 0) << s->message;
}

TEST_P(OdbcRetrieve, QueryCriteriaCannotWidenTheApplicationsCondition)
{
    // The hooks are not tied to one grid, so the previous set is put back at the end. The checks
    // in between are EXPECTs, which let the test reach that line after a failure.
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.query_criteria_text = [](RF_INSTANCE* g) -> char* {
        return qwstg_strdup(g->stg, "amount = 1.5", g->stg_pool);
    };
    RF_DATA_HOOKS previous = rfDataExchangeHooks(rows);
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id < 10 OR id > 9990"));
    // Only id 3 has the amount 1.5. Joined without parentheses, the condition would read id < 10
    // OR (id > 9990 AND amount = 1.5), and rows 1 to 9 would come back instead of one.
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 1);
    EXPECT_EQ(h.text(1, 1), "3");
    rfDataExchangeHooks(previous);
}

TEST_P(OdbcRetrieve, SetSQLSelectChecksTheColumnsAgainstTheDatabase)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t"));
    h.want(0x20000000);
    // One column is missing here, while the next select has all seven but swaps id and name, so a
    // text would land in the long column. Both are refused.
    EXPECT_EQ(rfOpSetSQLSelect(h.grid, "SELECT id, name, amount, price, d, tm FROM gr_t"), -1);
    EXPECT_EQ(h.notices.back().text, "Select error: Column lists do not match.");
    EXPECT_EQ(rfOpSetSQLSelect(h.grid, "SELECT name, id, amount, price, d, tm, ts FROM gr_t"), -1);
    EXPECT_EQ(rfOpSetSQLSelect(h.grid, "SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id = 2"), 1);
    char* text = nullptr;
    EXPECT_EQ(rfOpGetSQLSelect(h.grid, &text), 0);
    EXPECT_STREQ(text, "SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id = 2");
    rfPoolFree(h.grid, text);
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 1);
    EXPECT_STREQ(h.grid->definition->update_table, "gr_t");
}

TEST_P(OdbcRetrieve, ACrosstabsDataSourceIsDescribedByTheDatabase)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id > :low",
                                  " arguments=((\"low\", number))"));
    // No value is given for :low, so describing the select has to work without one.
    RF_INSTANCE* source = rfAnalyzeDataSource(h.grid);
    ASSERT_NE(source, nullptr);
    RF_DEFINITION* def = source->definition;
    // Columns are numbered from 1 and entry 0 is not a column, so seven columns give a limit of 8.
    ASSERT_EQ(def->column_limit, 8);
    const char* names[] = {"id", "name", "amount", "price", "d", "tm", "ts"};
    for (int c = 1; c < 8; ++c)
        EXPECT_STREQ(def->columns[c].name, names[c - 1]);
    EXPECT_EQ(def->columns[2].coltype, RF_COLTYPE_CHAR);
    EXPECT_EQ(def->columns[7].coltype, RF_COLTYPE_DATETIME);
    rfFree(source);
    // the connection is left fit for work
    DBI_Step(s, "SELECT 1");
    EXPECT_EQ(s->status, 0) << s->message;
}

TEST_P(OdbcRetrieve, CriteriaRowsRestrictTheRetrieveWithinTheApplicationsCondition)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id <> 2 ORDER BY id"));
    // The last two arguments are the column, from 1, and the criteria row, from 0. Separate rows
    // are alternatives: ids above 9997 or below 3 give 1, 2, 9998, 9999 and 10000, and the
    // select's own condition then takes out 2, leaving four.
    ASSERT_EQ(rfCriteriaCellSet(h.grid, "> 9997", 1, 0), 0);
    ASSERT_EQ(rfCriteriaCellSet(h.grid, "< 3", 1, 1), 0);
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 4);
    std::vector<std::string> ids;
    for (long r = 1; r <= h.rows(); ++r)
        ids.push_back(h.text(r, 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "9998", "9999", "10000"}));
}

TEST_P(OdbcRetrieve, CriteriaAndTheSortRowTypedInQueryModeSelectAndOrderTheRows)
{
    GridHost& h = grid(gridSyntax("SELECT id, name, amount, price, d, tm, ts FROM gr_t WHERE id <> 9999 ORDER BY id") +
                       "column(band=detail id=1 name=id x=1 y=1 width=50 height=18 tabsequence=10)\n"
                       "column(band=detail id=2 name=name x=60 y=1 width=50 height=18 tabsequence=20)\n");
    auto modify = [&](const char* statement) {
        char* answer = rfModifyCore(h.grid, statement);
        EXPECT_EQ(answer, nullptr) << statement << ": " << answer;
        rfPoolFree(h.grid, answer);
    };
    // This acts as a user would: go to the cell, type into the edit, accept the text. Criteria
    // that were typed but not accepted would not reach the cell.
    auto type = [&](long row, int column, const char* text) {
        ASSERT_EQ(rfSetCurrentRowColWorker(h.grid, row, column), RF_OK);
        ASSERT_EQ(rfSetCurrentTextWorker(h.grid, text), RF_OK);
        ASSERT_EQ(rfAcceptTextCore(h.grid, 0, 0), 1) << text;
    };
    modify("rowframe.querymode=yes rowframe.querysort=yes");
    // With querysort on, row 1 is the sort row, so the criteria begin at row 2.
    type(1, 1, "Descending");
    type(2, 1, "> 9997");
    type(3, 2, "n5");
    modify("rowframe.querymode=no");
    // The criteria rows select 9998, 9999, 10000 and the row named n5; the select's condition
    // removes 9999, and the typed descending order overrides its ORDER BY id.
    EXPECT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3) << h.grid->definition->db_error_text;
    std::vector<std::string> ids;
    for (long r = 1; r <= h.rows(); ++r)
        ids.push_back(h.text(r, 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"10000", "9998", "5"}));
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcRetrieve, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, which limits what a Target may
                             // be called.
                             return std::string(info.param.name);
                         });

}  // namespace
