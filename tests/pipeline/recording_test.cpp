// What the pipeline sends a destination, seen on the recording driver: where it commits for each
// commit setting, the bound statements' markers, and the "today" default of each row. The source
// is a SQLite file through our ODBC driver.
#include <stdio.h>
#include <string.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/database/fixture.h"
#include "tests/pipeline/fixture.h"

namespace {

// Runs whole pipelines from a SQLite table into a recording driver and checks the requests the
// destination received. SetUp fills the source with 550 rows and gives the recorder the answers a
// run asks for: the types, the table list and the marker style. A test builds its pipeline text
// with syntax, runs it with DP_RTRunPipe and then counts or reads the recorded requests. Where a
// test resets the recorder between runs, it gives those answers again before the next one.
std::string temp_file(const char* prefix)
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, prefix, 0, file);
    DeleteFileA(file);
    return file;
}

// Global because the handler that fills it is a plain function that gets only the session, not the
// test.
std::vector<PSH_TIME> g_stamps;

/* Keeps the value of each date literal asked for. */
void QWAPI keep_stamp(DBI_SESSION* s)
{
    g_stamps.push_back(*reinterpret_cast<const PSH_TIME*>(s->arg_ptr));
}

/* The recorded destination has one table, "t". */
void QWAPI answer_table_list(DBI_SESSION* s)
{
    // Allocated in the session's storage because the list is the answer and has to outlive this
    // call.
    shlist* list = shlist_new(s->storage, nullptr);
    auto* t = static_cast<DBI_TABLE*>(qwstg_alc(s->storage, sizeof(DBI_TABLE), nullptr));
    memset(t, 0, sizeof *t);
    strcpy(t->name, "t");
    shlist_insert(list, t);
    s->answer = reinterpret_cast<uintptr_t>(list);
}

// The source is a real database and the destination only a recorder, so the rows read are true
// while "t" exists only in the answer to the table list request.
class RecordingTest : public pipetest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        ASSERT_TRUE(recorder.load());
        recorder.reset();
        source_file = temp_file("qpr");
        const std::string dbparm = "ConnectString='DRIVER=SQLite3;Database=" + source_file + ";Timeout=2000'";
        DBI_LogIn(storage, "ODBC", "", nullptr, nullptr, dbparm.c_str(), 0, &src);
        ASSERT_NE(src, nullptr);
        DBI_Connect(src, "", "", "", "");
        ASSERT_EQ(src->status, 0) << src->message;
        DBI_Step(src, "CREATE TABLE src (a integer, b varchar(10), c double precision)");
        // Row x holds x, 'v' followed by x, and half of x, so the first is 1, 'v1', 0.5. The count
        // of 550 is a multiple of neither 100 nor 250, which leaves rows over for the commit at
        // the end.
        DBI_Step(src, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 550) "
                      "INSERT INTO src SELECT x, 'v' || x, x / 2.0 FROM n");
        // One check serves both statements, since the insert fails if the table was not created.
        ASSERT_EQ(src->status, 0) << src->message;
        DBI_LogIn(storage, "TST", "", nullptr, nullptr, "", 0, &dst);
        ASSERT_NE(dst, nullptr);
        DBI_Connect(dst, "", "", "", "");
        types = shlist_new(storage, nullptr);
        // Each entry gives the name, native type, type and whether a length follows the name; only
        // varchar takes one.
        for (auto [name, native, type, length] : {std::tuple{"integer", 4, 5, 0}, std::tuple{"varchar", 12, 2, 1},
                                                  std::tuple{"double", 8, 3, 0}, std::tuple{"datetime", 93, 9, 0}}) {
            auto* e = static_cast<DBI_TYPE_ENTRY*>(qwstg_alc(storage, sizeof(DBI_TYPE_ENTRY), nullptr));
            memset(e, 0, sizeof *e);
            strcpy(e->name, name);
            e->native_type = native;
            e->type = type;
            e->takes_length = length;
            shlist_insert(types, e);
        }
        recorder.answer(DBIREQ_252, 0, 0, reinterpret_cast<uintptr_t>(types), "");
        recorder.handler(DBIREQ_TABLE_LIST, answer_table_list);
        recorder.answer(DBIREQ_253, 0, 0, 1, "");  // numbered markers
        record->source = src;
        record->destination = dst;
    }
    void TearDown() override
    {
        record->source = record->destination = nullptr;
        EXPECT_EQ(DP_RTClosePipe(record), 0);
        // The record is closed here, while both sessions still exist. Null makes the base TearDown
        // skip its own close and only end the storage.
        record = nullptr;
        // The list was allocated by the test in its own storage, so the session lets go of it
        // before it is disconnected.
        dst->type_list = nullptr;
        DBI_Disconnect(dst);
        DBI_Disconnect(src);
        recorder.reset();
        DeleteFileA(source_file.c_str());
        PipelineTest::TearDown();
    }
    // Only the PIPELINE options and the destination's column b vary. Column a is the key on both
    // sides, and ORDER BY a fixes the order of the rows, so the first recorded statement belongs
    // to row 1.
    std::string syntax(const std::string& pipeline, const std::string& destination_b =
                                                         "COLUMN(type=char,name=\"b\",dbtype=\"varchar(10)\",nulls_allowed=yes)")
    {
        return "PIPELINE(" + pipeline + ")\r\n"
               "SOURCE(name=\"src\",COLUMN(type=long,name=\"a\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
               " COLUMN(type=char,name=\"b\",dbtype=\"varchar(10)\",nulls_allowed=yes)\r\n"
               " COLUMN(type=double,name=\"c\",dbtype=\"double\",nulls_allowed=yes))\r\n"
               "RETRIEVE(statement=\"SELECT a, b, c FROM src ORDER BY a\")\r\n"
               "DESTINATION(name=\"t\",COLUMN(type=long,name=\"a\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
               " " + destination_b + "\r\n"
               " COLUMN(type=double,name=\"c\",dbtype=\"double\",nulls_allowed=yes))\r\n";
    }
    /* Keeps the first rows of the source only. */
    void step_rows(int rows)
    {
        // Column a runs from 1 without gaps, so the rows left are exactly 1 to rows: step_rows(5)
        // keeps five.
        DBI_Step(src, ("DELETE FROM src WHERE a > " + std::to_string(rows)).c_str());
        ASSERT_EQ(src->status, 0) << src->message;
    }
    /* The rows executed (request 245) before each commit of the destination. */
    std::vector<long> commits_after_rows() const
    {
        // The count is never set back at a commit, so the values are running totals: commits after
        // 300, 200 more and 50 more rows give {300, 500, 550}.
        std::vector<long> out;
        long executed = 0;
        for (long i = 0; i < recorder.count(); ++i) {
            const TST_RECORD* r = recorder.record(i);
            if (r->address != dst)
                continue;
            if (r->block.request == DBIREQ_245) ++executed;
            if (r->block.request == DBIREQ_COMMIT) out.push_back(executed);
        }
        return out;
    }
    long times(long request) const
    {
        long n = 0;
        for (long i = 0; i < recorder.count(); ++i)
            n += recorder.record(i)->address == dst && recorder.record(i)->block.request == request;
        return n;
    }
    dbtest::Recorder recorder;
    std::string source_file;
    DBI_SESSION* src = nullptr;
    DBI_SESSION* dst = nullptr;
    // Kept by the fixture so that the same list can be answered again after a reset.
    shlist* types = nullptr;
};

TEST_F(RecordingTest, CommitPoints)
{
    struct Case {
        const char* pipeline;
        long autocommit;
        std::vector<long> commits;
    } cases[] = {
        // blocks of 100: the block that makes the rows written reach 300 crosses 250, then 500, then the end
        {"type=append,commit=250", 0, {300, 500, 550}},
        {"type=append,commit=0", 0, {550}},
        {"type=append,commit=-1", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipeline);
        // Starts each case with an empty recording, or the commits of the case before would be
        // counted too.
        recorder.reset();
        recorder.answer(DBIREQ_252, 0, 0, reinterpret_cast<uintptr_t>(types), "");
        recorder.handler(DBIREQ_TABLE_LIST, answer_table_list);
        recorder.answer(DBIREQ_253, 0, 0, 1, "");
        record->destination_autocommit = static_cast<int16_t>(c.autocommit);
        ASSERT_EQ(DP_RTRunPipe(record, syntax(c.pipeline).c_str()), 0);
        EXPECT_EQ(record->status_record->rows_written, 550);
        EXPECT_EQ(commits_after_rows(), c.commits);
        // With commit=-1 the run is expected to end the transaction neither way, so a rollback
        // must not take the place of the absent commit.
        if (c.commits.empty()) {
            EXPECT_EQ(times(DBIREQ_ROLLBACK), 0);
        }
    }
}

TEST_F(RecordingTest, AutocommitWithCommitOneAsksTheDriverFirst)
{
    step_rows(5);
    record->destination_autocommit = 1;
    // With 1 as the answer to this request the run sends no commits at all, neither per row nor at
    // the end.
    recorder.answer(DBIREQ_240, 0, 0, 1, "");
    ASSERT_EQ(DP_RTRunPipe(record, syntax("type=append,commit=1").c_str()), 0);
    EXPECT_EQ(times(DBIREQ_245), 5);
    EXPECT_EQ(times(DBIREQ_COMMIT), 0);
    EXPECT_EQ(times(DBIREQ_ROLLBACK), 0);
    // when it answers 0 every row is committed
    recorder.answer(DBIREQ_240, 0, 0, 0, "");
    ASSERT_EQ(DP_RTRunPipe(record, syntax("type=append,commit=1").c_str()), 0);
    // The recorder was not reset between the runs, but the first one added no commits, so all six
    // belong to the second: five rows and the end.
    EXPECT_EQ(times(DBIREQ_COMMIT), 6);  // one per row and the end
}

TEST_F(RecordingTest, BoundStatementsNumberTheirMarkersByColumn)
{
    step_rows(2);
    ASSERT_EQ(DP_RTRunPipe(record, syntax("type=append",
                                          "COLUMN(type=char,name=\"b\",dbtype=\"varchar(10)\",nulls_allowed=no,"
                                          "initial_value=\"exclude\")")
                                       .c_str()),
              0);
    const std::vector<std::string> prepared = recorder.texts(DBIREQ_243);
    ASSERT_FALSE(prepared.empty());
    // The excluded column b leaves a gap: c keeps :3, its place among the destination's columns,
    // and is not renumbered to :2.
    EXPECT_EQ(prepared[0], "INSERT INTO t ( a, c ) VALUES ( :1, :3 )");
    recorder.reset();
    recorder.answer(DBIREQ_252, 0, 0, reinterpret_cast<uintptr_t>(types), "");
    recorder.handler(DBIREQ_TABLE_LIST, answer_table_list);
    recorder.answer(DBIREQ_253, 0, 0, 1, "");
    recorder.answer(DBIREQ_ROWS, 0, 0, 1, "");
    ASSERT_EQ(DP_RTRunPipe(record, syntax("type=update").c_str()), 0);
    const std::vector<std::string> updates = recorder.texts(DBIREQ_243);
    ASSERT_FALSE(updates.empty());
    // Here b is back in its default form and takes :2. The key in the WHERE clause is numbered
    // after the three columns, so a is :4 and not :1.
    EXPECT_EQ(updates[0], "UPDATE t SET b = :2, c = :3 WHERE a = :4");
}

TEST_F(RecordingTest, ATodayDefaultStampsEachRowWithItsOwnTime)
{
    step_rows(2);
    recorder.answer(DBIREQ_253, 0, 0, 0, "");  // literal statements
    recorder.answer(DBIREQ_242, 0, 0, 0, "");
    recorder.handler(DBIREQ_DATE_LITERAL, keep_stamp);
    g_stamps.clear();
    std::string text = syntax("type=append");
    // a fourth destination column beyond the source's: not null, initial value "today"
    const std::string last = "COLUMN(type=double,name=\"c\",dbtype=\"double\",nulls_allowed=yes))\r\n";
    // The source's last column has the very same text, so the search runs from the end; a search
    // from the start would add the column to SOURCE. The old text closes the destination, so the
    // new text moves that closing parenthesis behind the added column.
    text.replace(text.rfind(last), last.size(),
                 "COLUMN(type=double,name=\"c\",dbtype=\"double\",nulls_allowed=yes)\r\n"
                 " COLUMN(type=datetime,name=\"stamp\",dbtype=\"datetime\",nulls_allowed=no,initial_value=\"today\"))\r\n");
    ASSERT_EQ(DP_RTRunPipe(record, text.c_str()), 0);
    // each row's INSERT asks the driver for the literal of the time it is written
    ASSERT_EQ(g_stamps.size(), 2u);
    PSH_TIME now;
    shdtNow(&now);
    EXPECT_EQ(g_stamps[0].year, now.year);
    // The stamp has to carry a time of day, not just a date.
    EXPECT_NE(g_stamps[0].hour, PSH_TIME_NO_TIME);
    const std::vector<std::string> inserts = recorder.texts(DBIREQ_PREPARE);
    ASSERT_EQ(inserts.size(), 2u);
    // keep_stamp notes the time but sets no answer, so the statement shows NULL for stamp; the
    // times themselves are checked through g_stamps.
    EXPECT_EQ(inserts[0], "INSERT INTO t ( a, b, c, stamp ) VALUES ( 1, 'v1', 0.5, NULL )");
}

}  // namespace
