// Query mode's criteria against the recording driver: what a criteria cell accepts and the search
// condition it makes, criteria joined within and across criteria rows, the equality rule of a
// column whose criteria are required, hidden columns, the painter select's form, which sources
// can take criteria, and the condition merged into the select a retrieve prepares.
#include <string.h>
#include "grid/authoring/authoring.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"

namespace {

using grtest::GridHost;

// Column 1 is the number n and column 2 the char(10) t, and the cases address them by these
// numbers. column_extra lands on n alone. The select sits between double quotes, so a quote inside
// it has to be written ~".
std::string syntax(const char* select = "SELECT n, t FROM q", const char* column_extra = "")
{
    return std::string("release 9;\ndetail(height=20)\ntable(column=(type=number name=n dbname=\"n\") "
                       "column=(type=char(10) name=t dbname=\"t\") retrieve=\"") +
           select + "\")\ncolumn(band=detail id=1 name=n x=1 y=1 width=50 height=18 " + column_extra +
           ")\ncolumn(band=detail id=2 name=t x=60 y=1 width=50 height=18)\n";
}

class QueryCriteria : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        // The first fetch reports no more rows, so a retrieve ends with an empty result and the
        // tests can look at the prepared statement alone.
        tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
    }
    void TearDown() override
    {
        // The grid was handed the fixture's session, so it goes first. Left to the member's
        // destructor, it would outlive the base class's TearDown.
        host.reset();
        ConnectedDbiTest::TearDown();
    }
    RF_INSTANCE* grid(const std::string& text)
    {
        // Assigning here destroys the previous grid, so each call starts without criteria, and a
        // grid pointer taken earlier is dangling afterwards.
        host = std::make_unique<GridHost>(text);
        if (host->grid)
            rfSetTransWorker(host->grid, session);
        return host->grid;
    }
    std::string where()
    {
        char* text = rfCriteriaToWhere(host->grid);
        std::string out = text ? text : "<none>";
        if (text)
            rfPoolFree(host->grid, text);
        return out;
    }
    std::unique_ptr<GridHost> host;
};

TEST_F(QueryCriteria, ACellTakesOperatorsListsPatternsAndPlainValues)
{
    struct Case {
        int column; /* 1 number, 2 text */
        const char* text;
        int rejected;
        // The whole text is compared, brackets and blanks included: one pair around each
        // criterion, one around its row and one around everything, with two blanks before a
        // numeric operand, as in (((n =  5))).
        const char* where;
    } cases[] = {
        {1, "> 5", 0, "(((n >  5)))"},
        {1, "5", 0, "(((n =  5)))"},
        {1, "<> -2", 0, "(((n <>  -2)))"},
        {2, "abc", 0, "(((t = 'abc')))"},
        {2, "'O''Brien'", 0, "(((t = 'O''Brien')))"},
        {1, "in (1,2,3)", 0, "(((n in  (1,2,3))))"},
        {2, "in (a,b)", 0, "(((t in ('a','b'))))"},
        {2, "in (a b)", 1, "<none>"},
        {2, "not like 'sm%'", 0, "(((t not like 'sm%')))"},
        {2, "not smith", 0, "(((t = 'not smith')))"},
        {2, "like x%", 0, "(((t like 'x%')))"},
        {1, "abc", 1, "<none>"},
        {1, "or 5", 1, "<none>"}, /* no earlier criterion to join */
        {2, "! x", 1, "<none>"},
        // nothing typed changes the statement: a numeric column takes numbers only, and quotes
        // inside a list item are doubled like those of a value
        {1, "> 1) or (1=1", 1, "<none>"},
        {1, "= 1 2", 1, "<none>"},
        {2, "in ('x'') or (''1''=''1')", 0, "(((t in ('x'') or (''1''=''1'))))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(grid(syntax()), nullptr);
        // Columns count from 1 here but criteria rows from 0. The call answers 0 for a criterion
        // it takes and 1 for one it refuses.
        EXPECT_EQ(rfCriteriaCellSet(host->grid, c.text, c.column, 0), c.rejected);
        EXPECT_EQ(where(), c.where);
    }
}

TEST_F(QueryCriteria, CriteriaOfARowAreAndedRowsAreOredAndAConnectorReplacesTheAnd)
{
    ASSERT_NE(grid(syntax()), nullptr);
    RF_INSTANCE* g = host->grid;
    EXPECT_EQ(rfCriteriaCellSet(g, "= 1", 1, 0), 0);
    EXPECT_EQ(rfCriteriaCellSet(g, "x", 2, 0), 0);
    EXPECT_EQ(rfCriteriaCellSet(g, "y", 2, 1), 0);
    EXPECT_EQ(where(), "(((n =  1) and (t = 'x')) or ((t = 'y')))");
    // Setting a filled cell replaces its text. The leading "or" is taken off as the connector to
    // n's criterion in the same row, and the value left is x.
    EXPECT_EQ(rfCriteriaCellSet(g, "or x", 2, 0), 0);
    EXPECT_EQ(where(), "(((n =  1) or (t = 'x')) or ((t = 'y')))");
    // emptied cells drop out; a hidden column's criteria count for nothing
    EXPECT_EQ(rfCriteriaCellSet(g, "", 2, 0), 0);
    EXPECT_EQ(rfCriteriaCellSet(g, "", 2, 1), 0);
    EXPECT_EQ(where(), "(((n =  1)))");
    // The hidden column is n. Its cell still accepts the text, and the criterion is left out when
    // the condition is built.
    ASSERT_NE(grid(syntax("SELECT n, t FROM q", "visible=0")), nullptr);
    EXPECT_EQ(rfCriteriaCellSet(host->grid, "= 1", 1, 0), 0);
    EXPECT_EQ(where(), "<none>");
}

TEST_F(QueryCriteria, ARequiredColumnTakesOnlyEqualities)
{
    ASSERT_NE(grid(syntax("SELECT n, t FROM q", "criteria.required=yes")), nullptr);
    RF_INSTANCE* g = host->grid;
    EXPECT_EQ(rfCriteriaCellSet(g, "> 5", 1, 0), 1);
    EXPECT_EQ(rfCriteriaCellSet(g, "= 5", 1, 0), 0);
    EXPECT_EQ(rfCriteriaCellSet(g, "> 3", 1, 1), 1) << "an equality and another operator with no connector";
    // Row 1 holds "> 3" by now, so emptying row 0 would take away the column's one equality. The
    // emptying is not carried out, which is why n = 5 is still in the condition below.
    EXPECT_EQ(rfCriteriaCellSet(g, "", 1, 0), 1) << "the column would be left without an equality";
    EXPECT_EQ(where(), "(((n =  5)) or ((n >  3)))") << "a refused cell keeps what the rule refused";
}

TEST_F(QueryCriteria, ThePainterSelectGetsWhereItems)
{
    ASSERT_NE(grid(syntax("QWSELECT( TABLE(NAME=~\"q~\") COLUMN(NAME=~\"n~\") COLUMN(NAME=~\"t~\"))")), nullptr);
    EXPECT_EQ(rfCriteriaCellSet(host->grid, "= 1", 1, 0), 0);
    // The brackets of the plain form are spread over the items: the opening ones go into the first
    // EXP1 and the closing ones into the last EXP2.
    EXPECT_EQ(where(), " WHERE(EXP1 = \"(((n\"  OP = \"=\"  EXP2 = \"1)))\")");
    EXPECT_EQ(rfCriteriaCellSet(host->grid, "say \"hi\"", 2, 0), 0);
    // With a second criterion the first item closes just its own bracket and carries the LOGIC
    // word. The quotes typed around hi come out as ~", since EXP2 is itself a quoted string.
    EXPECT_EQ(where(), " WHERE(EXP1 = \"(((n\"  OP = \"=\"  EXP2 = \"1)\"  LOGIC = \"and\")  WHERE(EXP1 = \"(t\"  "
                       "OP = \"=\"  EXP2 = \"'say ~\"hi~\"')))\")");
}

TEST_F(QueryCriteria, OnlyAPlainSelectCanTakeCriteria)
{
    struct Case {
        const char* select;
        int can;
    } cases[] = {
        {"SELECT n, t FROM q", 1},
        {"SELECT n, t FROM q UNION SELECT n, t FROM r", 0},
        {"SELECT n, t FROM q WHERE n IN (SELECT n FROM r)", 0},
        {"SELECT n, t FROM q WHERE t = 'reunion'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        ASSERT_NE(grid(syntax(c.select)), nullptr);
        EXPECT_EQ(rfCanChangeQryMode(host->grid), c.can);
    }
    // A missing grid gives an error code of its own, not the 0 of a select that can't take
    // criteria.
    EXPECT_EQ(rfCanChangeQryMode(nullptr), RF_E_NO_GRID);
}

TEST_F(QueryCriteria, TheRetrieveMergesTheConditionIntoTheApplicationsOwn)
{
    ASSERT_NE(grid(syntax("SELECT n, t FROM q WHERE n = 1 OR n = 2")), nullptr);
    EXPECT_EQ(rfCriteriaCellSet(host->grid, "x", 2, 0), 0);
    EXPECT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 0);
    // The application's condition is bracketed before the "and" is added. AND binds tighter than
    // OR, so without the brackets rows with n = 1 would come back whatever t holds.
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE),
              std::vector<std::string>{"SELECT n, t FROM q WHERE (n = 1 OR n = 2) and ((((t = 'x'))))"});
}

}  // namespace
