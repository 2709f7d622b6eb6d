// Query mode on a windowless grid against the recording driver: Modify switches between the data
// rows and the criteria rows, criteria typed through SetText and AcceptText are kept per cell and
// shown again, the next retrieve sends them (and the sort row's order) in its select, clearing
// forgets them without touching the data's filtered rows, and the criteria rows in use and the
// search for broken equality rules; an import fills the criteria rows.
#include <string.h>
#include "grid/authoring/authoring.h"
#include "grid/data/item_text.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"

namespace {

using grtest::GridHost;

/* Three data rows; n and t take criteria, k is required to be given as equalities. */
std::string syntax(const char* select = "SELECT n, t, k FROM q", const char* rowframe = "")
{
    // The data section gives the grid its three rows without a retrieve, in the column order n, t,
    // k. rowframe is spliced into the rowframe object, which lets a test set the grid's
    // processing. The tabsequence values let type() make a cell current.
    return std::string("release 9;\nrowframe(") + rowframe +
           ")\ndetail(height=20)\ntable(column=(type=number name=n dbname=\"n\") "
           "column=(type=char(10) name=t dbname=\"t\") column=(type=long name=k dbname=\"k\") retrieve=\"" +
           select +
           "\")\ncolumn(band=detail id=1 name=n x=1 y=1 width=50 height=18 tabsequence=10)\n"
           "column(band=detail id=2 name=t x=60 y=1 width=50 height=18 tabsequence=20)\n"
           "column(band=detail id=3 name=k x=120 y=1 width=50 height=18 tabsequence=30 criteria.required=yes)\n"
           "data(1 \"a\" 10 2 \"b\" 20 3 \"c\" 30)\n";
}

class QueryMode : public dbtest::ConnectedDbiTest {
protected:
    void SetUp() override
    {
        ConnectedDbiTest::SetUp();
        // A retrieve meets the end of the result at its first fetch, so it leaves no data rows.
        // Tests that need data rely on the three rows in the syntax.
        tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
    }
    void TearDown() override
    {
        // The grid still holds the session, so it is destroyed before the base class takes the
        // connection down.
        host.reset();
        ConnectedDbiTest::TearDown();
    }
    RF_INSTANCE* grid(const std::string& text = syntax())
    {
        host = std::make_unique<GridHost>(text);
        // The session is set on every new grid, because the previous grid and its setting go away
        // with the old host.
        if (host->grid)
            rfSetTransWorker(host->grid, session);
        return host->grid;
    }
    std::string modify(const char* statements)
    {
        // An empty answer means the statement was accepted, which does not prove that it had an
        // effect. Tests therefore check the mode and the row count as well.
        char* answer = rfModifyCore(host->grid, statements);
        std::string out = answer ? answer : "";
        rfPoolFree(host->grid, answer);
        return out;
    }
    /* What a user types into a cell (row 1-based, column number): 1 accepted. */
    long type(long row, int column, const char* text)
    {
        // The order matters: the cell is made current, then its edit text is set, and AcceptText
        // validates that text and stores it. A refused criterion gives -1. Rows are counted as
        // displayed, so with the sort row on, row 1 is the sort row and the criteria start at row
        // 2.
        EXPECT_EQ(rfSetCurrentRowColWorker(host->grid, row, column), RF_OK);
        EXPECT_EQ(rfSetCurrentTextWorker(host->grid, text), RF_OK);
        return rfAcceptTextCore(host->grid, 0, 0);
    }
    /* The items of a column as the grid shows them (criteria rows hold their texts). */
    std::vector<std::string> column(int c)
    {
        std::vector<std::string> out;
        for (long r = 1; r <= host->rows(); ++r)
            out.push_back(shown(r, c));
        return out;
    }
    std::string shown(long row, int c)
    {
        RF_INSTANCE* g = host->grid;
        // A null item is told apart from an empty text before any formatting. The buffer's rows
        // count from 0 while items and columns are indexed by the column number, hence row - 1
        // beside a plain c.
        if (!g->definition->buffers[RF_PRIMARY].rows[row - 1]->items[c])
            return "<null>";
        char* text = rfItemFormattedText(g, static_cast<int32_t>(row - 1), g->definition->columns[c].object);
        std::string out = text ? text : "";
        rfPoolFree(g, text);
        return out;
    }
    // The flag is read directly because the row count alone can't show the mode.
    bool inQueryMode() const { return host->grid->state_flags & RF_STATE_QUERY_MODE; }
    std::unique_ptr<GridHost> host;
};

std::vector<std::string> nulls(size_t n) { return std::vector<std::string>(n, "<null>"); }

TEST_F(QueryMode, TheCriteriaRowsTakeTheDataRowsPlaceAndKeepWhatWasTyped)
{
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(modify("rowframe.querymode=yes"), "");
    ASSERT_TRUE(inQueryMode());
    // The criteria rows have a fixed number that does not depend on the three data rows they
    // replace.
    EXPECT_EQ(host->rows(), RF_CRITERIA_ROWS);
    EXPECT_EQ(column(1), nulls(RF_CRITERIA_ROWS)) << "criteria rows start empty, without initial values";
    EXPECT_EQ(type(1, 1, "> 1"), 1);
    // This goes into another row than the criterion on n, so the two are joined by "or" in the
    // select below.
    EXPECT_EQ(type(2, 2, "b"), 1);
    EXPECT_EQ(shown(1, 1), "> 1") << "a criterion is kept as the text typed";
    EXPECT_EQ(host->text(3, 2), "c") << "the item getters read the data rows behind the criteria rows";
    EXPECT_TRUE(inQueryMode());
    EXPECT_EQ(rfCriteriaRowsUsed(host->grid), 2);

    EXPECT_EQ(modify("rowframe.querymode=no"), "");
    EXPECT_FALSE(inQueryMode());
    // Leaving the mode brings the data back unchanged, so the criteria were never written into the
    // data rows.
    EXPECT_EQ(column(1), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(modify("rowframe.querymode=yes"), "");
    EXPECT_EQ(host->rows(), RF_CRITERIA_ROWS);
    EXPECT_EQ(shown(1, 1), "> 1");
    EXPECT_EQ(shown(2, 2), "b");
    // a retrieve in query mode fills the data rows behind the criteria rows
    EXPECT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 0);
    // Row 1 gives (n >  1) and row 2 gives (t = 'b'). The select has no WHERE of its own, so the
    // condition is appended after a new "where" without an extra pair of brackets.
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE),
              std::vector<std::string>{"SELECT n, t, k FROM q where (((n >  1)) or ((t = 'b')))"});
    EXPECT_TRUE(inQueryMode());
    EXPECT_EQ(shown(1, 1), "> 1");
    EXPECT_EQ(modify("rowframe.querymode=no"), "");
    EXPECT_EQ(host->rows(), 0) << "the retrieve found no rows";
}

// An import in query mode fills the criteria rows, record n into row n, each field kept as the
// text given; no row is added, and the next retrieve sends the criteria. More records than
// criteria rows stop at the last row; a criterion the cell refuses is reported, and ends the
// import once the box is not answered with Yes.
TEST_F(QueryMode, AnImportFillsTheCriteriaRows)
{
    ASSERT_NE(grid(), nullptr);
    ASSERT_EQ(modify("rowframe.querymode=yes"), "");
    // Two records, with a tab between the fields and a line break between the records. "1" has no
    // operator and is sent as an equality, while "> 2" keeps its own.
    RF_IMPORT_REQUEST two = {"1\ta\r\n> 2\tb", RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    EXPECT_EQ(rfOpImport(host->grid, 0, &two), 2);
    EXPECT_EQ(host->rows(), RF_CRITERIA_ROWS) << "no row is added";
    EXPECT_EQ(column(1)[0], "1");
    EXPECT_EQ(column(2)[0], "a");
    EXPECT_EQ(column(1)[1], "> 2") << "a criterion is kept as the text given";
    EXPECT_EQ(column(2)[1], "b");
    EXPECT_EQ(column(1)[2], "<null>");
    EXPECT_EQ(rfCriteriaRowsUsed(host->grid), 2);
    EXPECT_TRUE(host->boxes.empty());
    EXPECT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 0);
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE),
              std::vector<std::string>{
                  "SELECT n, t, k FROM q where (((n =  1) and (t = 'a')) or ((n >  2) and (t = 'b')))"});

    std::string many;
    // Two records more than there are criteria rows, each holding its own number in n, so the
    // check on the last row shows that the surplus did not overwrite it.
    for (int i = 1; i <= RF_CRITERIA_ROWS + 2; ++i)
        many += std::to_string(i) + "\tx\r\n";
    RF_IMPORT_REQUEST overflow = {many.c_str(), RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    EXPECT_EQ(rfOpImport(host->grid, 0, &overflow), RF_CRITERIA_ROWS) << "one record per criteria row";
    EXPECT_EQ(host->rows(), RF_CRITERIA_ROWS);
    EXPECT_EQ(column(1)[RF_CRITERIA_ROWS - 1], std::to_string(RF_CRITERIA_ROWS));

    // "or" needs an earlier criterion in its row and n is the first column, so the cell refuses
    // it.
    RF_IMPORT_REQUEST refused = {"or 5\tz", RF_IMPORT_TEXT | RF_IMPORT_STRING, 1, 0, 1, 0, 1};
    EXPECT_EQ(rfOpImport(host->grid, 0, &refused), -4);
    // The boxes add up over the whole test, so a count of two also shows that the overflowing
    // import raised none. The cell's own message comes first, then the question whether to go on.
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_NE(host->boxes[0].find("Specified criteria is invalid."), std::string::npos) << host->boxes[0];
    EXPECT_NE(host->boxes[1].find("Item validation error on IMPORT.  Continue IMPORT?"), std::string::npos)
        << host->boxes[1];
    EXPECT_EQ(column(1)[0], "1") << "the refused criterion is not kept";
    EXPECT_TRUE(inQueryMode());
}

TEST_F(QueryMode, ACriterionTheCellRefusesIsReportedAndNotKept)
{
    ASSERT_NE(grid(), nullptr);
    ASSERT_EQ(modify("rowframe.querymode=yes"), "");
    EXPECT_EQ(type(1, 1, "or 5"), -1) << "nothing earlier to join";
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_NE(host->boxes[0].find("Specified criteria is invalid."), std::string::npos) << host->boxes[0];
    EXPECT_EQ(shown(1, 1), "<null>");
    EXPECT_EQ(type(1, 2, "like"), 1) << "an operator word alone is a value";
    // The word is stored as a quoted literal, so reading the cell again can't take it for the
    // operator.
    EXPECT_EQ(shown(1, 2), "'like'");
    EXPECT_EQ(type(1, 1, "like"), -1) << "which a numeric column does not take";
}

TEST_F(QueryMode, TheSortRowOrdersTheNextRetrieve)
{
    ASSERT_NE(grid(), nullptr);
    ASSERT_EQ(modify("rowframe.querymode=yes"), "");
    ASSERT_EQ(type(1, 1, "> 1"), 1);
    EXPECT_EQ(modify("rowframe.querysort=yes"), "");
    // The sort row is added on top of the criteria rows and does not take one of them away.
    ASSERT_EQ(host->rows(), RF_CRITERIA_ROWS + 1);
    EXPECT_EQ(shown(1, 1), "(not sorted)");
    EXPECT_EQ(shown(1, 2), "(not sorted)");
    EXPECT_EQ(shown(2, 1), "> 1") << "the criteria rows move down under the sort row";
    // Row 1 is now the sort row. t is typed before n, yet the select below orders by 1 first: the
    // order follows the column numbers and not the sequence of typing.
    EXPECT_EQ(type(1, 2, "Descending"), 1);
    EXPECT_EQ(type(1, 1, "Ascending"), 1);
    // The sort row counts along with the one criteria row in use.
    EXPECT_EQ(rfCriteriaRowsUsed(host->grid), 2);
    EXPECT_EQ(modify("rowframe.querymode=no"), "");
    // Query mode is off here, and the retrieve still sends both the criteria and the order, so
    // switching back to the data does not discard them.
    EXPECT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 0);
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE),
              std::vector<std::string>{"SELECT n, t, k FROM q where (((n >  1))) order by  1 asc , 2 desc "});

    // The mode was left above, so this statement also switches it on again while it removes the
    // sort row.
    EXPECT_EQ(modify("rowframe.querysort=no"), "");
    EXPECT_TRUE(inQueryMode()) << "the sort row is switched in query mode";
    EXPECT_EQ(host->rows(), RF_CRITERIA_ROWS);
    EXPECT_EQ(shown(1, 1), "> 1");
    // Switching the sort row off forgets the order typed into it, so there is nothing left to
    // send.
    char* order = rfCriteriaToOrder(host->grid);
    EXPECT_EQ(order, nullptr);
}

TEST_F(QueryMode, ClearingForgetsTheCriteriaAndTheSortRowButNotTheFilteredRows)
{
    ASSERT_NE(grid(), nullptr);
    // The filter moves the row with n = 1 to the filter buffer and leaves 2 and 3. That gives
    // clearing something it could wrongly discard.
    ASSERT_GE(rfOpSetFilter(host->grid, "n > 1"), 0);
    ASSERT_GE(rfOpFilter(host->grid), 0);
    ASSERT_EQ(host->rows(), 2);
    ASSERT_EQ(modify("rowframe.querysort=yes"), "") << "the sort row switches query mode on";
    ASSERT_TRUE(inQueryMode());
    ASSERT_EQ(host->rows(), RF_CRITERIA_ROWS + 1);
    // Displayed row 2 is the first criteria row, under the sort row.
    ASSERT_EQ(type(2, 2, "x"), 1);
    ASSERT_EQ(modify("rowframe.querymode=no"), "");

    EXPECT_EQ(modify("rowframe.queryclear=yes"), "");
    EXPECT_FALSE(inQueryMode()) << "clearing leaves the mode as it was";
    EXPECT_EQ(column(1), (std::vector<std::string>{"2", "3"}));
    // The filtered-out row is still in its buffer.
    EXPECT_EQ(host->grid->definition->buffers[RF_FILTER].count, 1);
    EXPECT_EQ(rfCriteriaToWhere(host->grid), nullptr);
    EXPECT_EQ(modify("rowframe.querymode=yes"), "");
    // The count is back to the criteria rows alone, so clearing also switched the sort row off.
    EXPECT_EQ(host->rows(), RF_CRITERIA_ROWS);
    EXPECT_EQ(column(2), nulls(RF_CRITERIA_ROWS));
    // With no criteria at all the answer is 1, not 0.
    EXPECT_EQ(rfCriteriaRowsUsed(host->grid), 1);
}

TEST_F(QueryMode, TheCriteriaOfTheColumnsStillThereSurviveAFreshCompile)
{
    ASSERT_NE(grid(), nullptr);
    ASSERT_EQ(modify("rowframe.querysort=yes"), "");
    // Under the sort row, displayed rows 2, 3 and 4 are the first three criteria rows. Each takes
    // a criterion on a different column, so a mix-up of rows or columns in the transfer would
    // show.
    ASSERT_EQ(type(2, 1, "> 1"), 1);
    ASSERT_EQ(type(3, 2, "b"), 1);
    ASSERT_EQ(type(4, 3, "= 7"), 1);
    ASSERT_EQ(type(1, 2, "Descending"), 1);
    // the new contents: t first, k gone, a new column m, n last
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* compiled = rfCompile(
        "release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=t dbname=\"t\") "
        "column=(type=char(5) name=m dbname=\"m\") column=(type=number name=n dbname=\"n\") "
        "retrieve=\"SELECT t, m, n FROM q\")\n"
        "column(band=detail id=1 name=t x=1 y=1 width=50 height=18 tabsequence=10)\n"
        "column(band=detail id=2 name=m x=60 y=1 width=50 height=18 tabsequence=20)\n"
        "column(band=detail id=3 name=n x=120 y=1 width=50 height=18 tabsequence=30)\n",
        error, nullptr, 0);
    ASSERT_NE(compiled, nullptr) << error;
    // After this the host's grid has the new columns, and the old column numbers no longer hold: t
    // has moved from 2 to 1 and n from 1 to 3.
    ASSERT_EQ(rfTakeContents(host->grid, compiled), 1);
    ASSERT_TRUE(inQueryMode()) << "the grid is in query mode again";
    ASSERT_EQ(host->rows(), RF_CRITERIA_ROWS + 1) << "with the sort row";
    // The sort choice followed t to its new number, so columns are not matched by position.
    EXPECT_EQ(shown(1, 1), "Descending");
    EXPECT_EQ(shown(1, 3), "(not sorted)");
    // A criterion carried over comes back with a blank at its end, "> 1" as "> 1 ". The select it
    // produces is the same as before.
    EXPECT_EQ(shown(2, 3), "> 1 ");
    EXPECT_EQ(shown(3, 1), "b ");
    EXPECT_EQ(shown(4, 2), "<null>") << "k's criterion went with k";
    rfSetTransWorker(host->grid, session); /* the transaction belongs to the definition */
    EXPECT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 0);
    // The order names t by its new position, 1 instead of 2. The criteria keep their row order,
    // n's row before t's, although t is now the first column.
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE),
              std::vector<std::string>{"SELECT t, m, n FROM q where (((n >  1)) or ((t = 'b'))) order by  1 desc "});
}

TEST_F(QueryMode, OnlyAGridThatCanTakeCriteriaSwitches)
{
    struct Case {
        const char* select;
        const char* rowframe;
    } cases[] = {
        {"SELECT n, t, k FROM q UNION SELECT n, t, k FROM r", ""},
        {"SELECT n, t, k FROM q WHERE n IN (SELECT n FROM r)", ""},
        {"SELECT n, t, k FROM q", "processing=2"},
        {"SELECT n, t, k FROM q", "processing=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select) + " " + c.rowframe);
        ASSERT_NE(grid(syntax(c.select, c.rowframe)), nullptr);
        // The refusal is silent: Modify answers with an empty string just as for a switch that
        // works, so the flag and the three data rows are what show it.
        EXPECT_EQ(modify("rowframe.querymode=yes"), "");
        EXPECT_FALSE(inQueryMode());
        EXPECT_EQ(host->rows(), 3);
    }
}

TEST_F(QueryMode, FindRequiredNamesTheFirstCellThatBreaksTheEqualityRule)
{
    struct Case {
        std::vector<std::pair<long, const char*>> k; /* row, criterion of the required column */
        long start;
        // Row 0, column 0 and an empty name together mean that no cell breaks the rule.
        long row;
        short column;
        const char* name;
    } cases[] = {
        {{{1, "= 5"}}, 1, 0, 0, ""},
        {{{1, "> 5"}}, 1, 1, 3, "k"},
        {{{1, "= 5"}, {2, "> 3"}}, 1, 2, 3, "k"},
        {{{1, "= 5"}, {2, "and > 3"}}, 1, 0, 0, ""},
        {{{1, "= 5"}, {3, "> 3"}}, 3, 3, 3, "k"},
        {{}, 1, 1, 3, "k"}, /* no criteria at all in a required column */
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_NE(grid(), nullptr);
        ASSERT_EQ(modify("rowframe.querymode=yes"), "");
        // The result is not checked, because some of these criteria are the very ones the equality
        // rule objects to.
        for (const auto& [row, text] : c.k)
            type(row, 3, text);
        // Row and column are passed by address and carry the answer back: row goes in as the start
        // of the search and comes out as the row found. column and name start at values no case
        // expects, so a call that leaves them untouched fails. With "= 5" in row 1 and "> 3" in
        // row 2, a search from row 1 ends at row 2, column 3. "and > 3" in row 2 passes because of
        // its connector.
        long row = c.start;
        short column = 1;
        char name[64] = "?";
        EXPECT_EQ(rfFindRequiredWorker(host->grid, RF_PRIMARY, &row, &column, name, 0), RF_OK);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_STREQ(name, c.name);
    }
}

}  // namespace
