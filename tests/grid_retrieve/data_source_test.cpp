// The data source of a crosstab against the recording driver: the statement prepared with default
// argument values, a procedure's result-set number, the source definition's columns, names and
// types from the description or from the crosstab's source names, and the failures that give no
// definition.
#include <string.h>
#include "grid/authoring/authoring.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"

namespace {

using grtest::GridHost;

/* The described columns the driver answers: a long "emp.id", a char "name" and an expression. */
void QWAPI describeThree(DBI_SESSION* s)
{
    struct Described {
        const char* name;
        int32_t type;
        int32_t length;
    };
    // The three names cover the naming cases: "emp.id" loses its qualifier and becomes "id",
    // "name" stays as it is, and "sum(amount)" is no plain name, so the third column is expected
    // as "compute_0003", numbered by its position.
    static const Described kColumns[] = {{"emp.id", DBI_TYPE_LONG, 4}, {"name", DBI_TYPE_STRING, 20},
                                         {"sum(amount)", DBI_TYPE_DECIMAL, 8}};
    // The list, the columns and their names all come from the session's storage, so the handler
    // frees nothing itself.
    shlist* list = shlist_new(s->storage, nullptr);
    for (const Described& d : kColumns) {
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
        // Fields not assigned below must read as zero rather than as leftover memory.
        memset(c, 0, sizeof *c);
        c->name = qwstg_strdup(s->storage, d.name, nullptr);
        c->type = d.type;
        c->length = d.length;
        c->scale = d.type == DBI_TYPE_DECIMAL ? 2 : 0;
        shlist_insert(list, c);
    }
    s->columns = list;
}

// Builds grid source around one SELECT. A null arguments leaves the clause out; otherwise the text
// gets one more pair of parentheses, so ("low", number) becomes arguments=(("low", number)). The
// extra text follows the closed table clause, which is where a crosstab clause goes.
std::string syntax(const char* select, const char* arguments, const char* extra = "")
{
    return std::string("release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=a dbname=\"t.a\") retrieve=\"") +
           select + "\"" + (arguments ? std::string(" arguments=(") + arguments + ")" : "") + ")\n" + extra;
}

class DataSource : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        // The answer ignores the statement text: any statement that reaches the describe request
        // gets the same three columns.
        tst.handler(DBIREQ_DESCRIBE, &describeThree);
    }
    void TearDown() override
    {
        // The source goes first, while the grid it was analyzed from and the session still exist.
        if (source)
            rfFree(source);
        host.reset();
        ConnectedDbiTest::TearDown();
    }
    // Replaces the host and overwrites source without freeing it, so a test that calls this again
    // after a success must first free source and set it to null. With connected false the grid
    // gets no session.
    RF_INSTANCE* analyze(const std::string& text, bool connected = true)
    {
        host = std::make_unique<GridHost>(text);
        if (!host->grid)
            return nullptr;
        if (connected)
            rfSetTransWorker(host->grid, session);
        source = rfAnalyzeDataSource(host->grid);
        return source;
    }
    /* "name type" of each column of the source definition. */
    std::vector<std::string> columns() const
    {
        std::vector<std::string> out;
        RF_DEFINITION* def = source->definition;
        // Columns count from 1 and column_limit is one past the last, so three columns give a
        // limit of 4.
        for (int c = 1; c < def->column_limit; ++c)
            out.push_back(std::string(def->columns[c].name ? def->columns[c].name : "?") + " " +
                          std::to_string(def->columns[c].coltype));
        return out;
    }
    using Texts = std::vector<std::string>;
    std::unique_ptr<GridHost> host;
    RF_INSTANCE* source = nullptr;
};

TEST_F(DataSource, TheStatementIsDescribedWithDefaultArgumentsAndGivesOneColumnEach)
{
    ASSERT_NE(analyze(syntax("SELECT id, name, sum(amount) FROM emp WHERE id > :low AND name <> ':low' AND dept = :who",
                             "(\"low\", number) (\"who\", string)")),
              nullptr);
    // A number argument becomes 0 and a string argument '0' with its quotes, while the :low inside
    // the quoted literal stays untouched.
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE), Texts{"SELECT id, name, sum(amount) FROM emp WHERE id > 0 AND name <> ':low' "
                                               "AND dept = '0'"});
    EXPECT_EQ(columns(), (Texts{"id " + std::to_string(RF_COLTYPE_LONG), "name " + std::to_string(RF_COLTYPE_CHAR),
                                "compute_0003 " + std::to_string(RF_COLTYPE_DECIMAL)}));
    EXPECT_EQ(source->definition->columns[3].scale, 2);
    // the source keeps the statement with its argument references, and the arguments
    char* text = nullptr;
    EXPECT_EQ(rfOpGetSQLSelect(source, &text), 0);
    EXPECT_STREQ(text, "SELECT id, name, sum(amount) FROM emp WHERE id > :low AND name <> ':low' AND dept = :who");
    // The text belongs to the source's pool, so it is returned there before TearDown frees the
    // source.
    rfPoolFree(source, text);
    ASSERT_NE(source->definition->args, nullptr);
    EXPECT_EQ(source->definition->args->count, 2);
    EXPECT_EQ(tst.times(DBIREQ_EXECUTE), 0) << "described, never run";
}

TEST_F(DataSource, TheCrosstabsSourceNamesNameTheColumnsWhenTheyAreAsMany)
{
    // Used as a snprintf format below: each case's names replace the %s.
    const char* crosstab = "crosstab(band=foreground columns=\"dept\" rows=\"id\" values=\"sum(total for crosstab)\" "
                           "sourcenames=\"%s\")\n";
    // A list is taken whole or not at all. Two names for three columns, or emp_id and Emp_Id,
    // which differ only in case, bring back the names from the description.
    struct Case {
        const char* names;
        Texts expected;
    } cases[] = {
        {"emp_id, dept, total", {"emp_id", "dept", "total"}},
        {"emp_id, dept", {"id", "name", "compute_0003"}},      // not as many
        {"emp_id, Emp_Id, x", {"id", "name", "compute_0003"}}, // a name twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        char extra[256];
        snprintf(extra, sizeof extra, crosstab, c.names);
        if (source)
            rfFree(source);
        source = nullptr;
        ASSERT_NE(analyze(syntax("SELECT id, name, sum(amount) FROM emp", nullptr, extra)), nullptr);
        Texts names;
        for (int i = 1; i < source->definition->column_limit; ++i)
            names.push_back(source->definition->columns[i].name);
        EXPECT_EQ(names, c.expected);
    }
}

TEST_F(DataSource, AProcedureIsPreparedWithItsResultSetNumber)
{
    // A leading number is cut from the text and becomes the result set, so "2 execute p :low"
    // prepares "execute p 0" with 2; without one the result set is 1.
    struct Case {
        const char* text;
        const char* prepared;
        long result_set;
    } cases[] = {
        {"2 execute p :low", "execute p 0", 2},
        {"execute p :low", "execute p 0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each case with fresh recordings, so the last prepare found below is this case's
        // own. The describe handler is then installed again, as the column check depends on it.
        tst.reset();
        tst.handler(DBIREQ_DESCRIBE, &describeThree);
        if (source)
            rfFree(source);
        source = nullptr;
        std::string text = std::string("release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=a) procedure=\"") +
                           c.text + "\" arguments=((\"low\", number)))\n";
        ASSERT_NE(analyze(text), nullptr);
        const TST_RECORD* r = tst.last(DBIREQ_PROC_PREPARE);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->text[TST_ARG_TEXT], c.prepared);
        EXPECT_EQ(r->block.arg_int, c.result_set);
        EXPECT_EQ(source->definition->column_limit, 4);
    }
}

TEST_F(DataSource, NoConnectionAnUnknownArgumentOrAFailedPrepareGiveNothing)
{
    EXPECT_EQ(analyze(syntax("SELECT id FROM emp", nullptr), false), nullptr);
    EXPECT_EQ(tst.times(DBIREQ_PREPARE), 0);
    EXPECT_EQ(analyze(syntax("SELECT id FROM emp WHERE id = :nobody", "(\"low\", number)")), nullptr);
    // The count runs on from the first call, so zero here means neither attempt reached the
    // driver: the unknown argument stops the analysis before the prepare.
    EXPECT_EQ(tst.times(DBIREQ_PREPARE), 0);
    tst.answer(DBIREQ_PREPARE, -1, 0, 0, "no such table");
    EXPECT_EQ(analyze(syntax("SELECT id FROM emp", nullptr)), nullptr);
    // Covers all three attempts: a failed prepare ends the analysis before the columns are asked
    // for.
    EXPECT_EQ(tst.times(DBIREQ_DESCRIBE), 0);
    EXPECT_EQ(session->status, -1) << "the driver's status stays for the caller";
}

}  // namespace
