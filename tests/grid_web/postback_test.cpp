// The web post-back on windowless grids with rows: paging actions by the posted first row and page
// size, the context's row changes replayed (found by key values or by the page's row number, from
// an earlier page generation or this one, the server's under the seal it wrote), posted text that
// tries to widen a key match, and the context texts that must be refused whole.
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace qw::grid::web;

namespace {

std::string Grid(int rows)
{
    std::string data;
    for (int i = 1; i <= rows; ++i)
        data += " \"r" + std::to_string(i) + "\" " + std::to_string(i) + " 2001-01-01";
    return "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\n"
           "table(column=(type=char(20) name=name) column=(type=long name=n) column=(type=date name=d))\n"
           "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
           "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\" tabsequence=20)\n"
           "column(band=detail id=3 name=d x=\"140\" y=\"0\" width=\"60\" height=\"16\" tabsequence=30)\n"
           "htmlgen(pagesize=10 clientscriptable=1)\n" +
           (rows ? "data(" + data + ")\n" : std::string());
}

class PostBack : public ::testing::Test {
protected:
    RF_INSTANCE* Use(int rows, const char* data = nullptr)
    {
        std::string syntax = Grid(rows);
        if (data)
            syntax += data;
        grid_ = qwt::CompileGrid(syntax.c_str());
        if (grid_)
            rfSetupInstance(grid_);  // the windowless grid takes its stored rows
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    // The rows as "name:n" texts joined by blanks.
    std::string Rows()
    {
        std::string all;
        for (long r = 1; r <= rfOpRowCount(grid_); ++r) {
            char* name = rfDescribeEvaluate(grid_, "if(isnull(name), '(null)', name)", r);
            char* n = rfDescribeEvaluate(grid_, "n", r);
            all += std::string(all.empty() ? "" : " ") + (name ? name : "?") + ":" + (n ? n : "?");
        }
        return all;
    }
    short Act(const char* action, const char* context) { return rfHtmlActionApply(grid_, action, context); }
    short Act(const char* action, const std::string& context) { return Act(action, context.c_str()); }
    // The context with the seal the grid's own page would carry.
    std::string Sealed(const std::string& context) { return rfContextSealed(grid_, context.c_str()); }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(PostBack, PagingActions)
{
    struct Case {
        int rows;
        long first;
        const char* action;
        long expected_first;
        short result;
    };
    const Case cases[] = {
        {30, 20, "PAGENEXT", 20, 0}, {30, 10, "pagenext", 20, 0},  {25, 3, "PAGELAST", 15, 0},
        {5, 0, "PAGELAST", 0, 0},    {25, 5, "PAGEPRIOR", 0, 0},   {25, 17, "PAGEPRIOR", 7, 0},
        {25, 17, "PAGEFIRST", 0, 0}, {25, 0, "APPENDROW", 16, 26},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Use(c.rows), nullptr);
        RF_HTMLGEN* state = rfWebState(grid_);
        state->page_first_row = c.first;
        EXPECT_EQ(Act(c.action, nullptr), c.result) << c.action << " " << c.rows;
        EXPECT_EQ(state->page_size_value, 10) << c.action;
        EXPECT_EQ(state->page_first_row, c.expected_first) << c.action << " " << c.rows;
        rfFree(grid_);
        grid_ = nullptr;
    }
}

TEST_F(PostBack, UnknownActionsAndRefusedContexts)
{
    ASSERT_NE(Use(3), nullptr);
    const std::string before = Rows();
    struct Case {
        const char* action;
        const char* context;
        short result;
    };
    const Case cases[] = {
        {"JUMP", nullptr, -5},
        {"MODIFYROW", nullptr, -5},
        {"SORTSTRING", nullptr, -5},
        {"", "(htmlrf", -5},
        {"", "htmlrf 0)", -5},
        {"", "(htmlrf 0)(1 (ModifyRow 0 () ((1 0 'x')))", -5},               // the earlier block is not closed
        {"PAGENEXT", "(htmlrf 0)(1 (ModifyRow 0 () ((1 0 'x'))) junk", -5},  // entry not closed
        {"", "(htmlrf 0)(1 (ModifyRow 0 () ((1 0 'x') (2 0 'y')))", -5},
        {"", nullptr, 0},
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Act(c.action, c.context), c.result) << c.action << " " << (c.context ? c.context : "(null)");
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(rfSetHTMLAction(nullptr, "PAGENEXT", nullptr), -5);
    EXPECT_EQ(rfSetHTMLAction(GetDesktopWindow(), "PAGENEXT", nullptr), -5);
}

TEST_F(PostBack, ReplayFindsRowsByKeyAndByPageRow)
{
    ASSERT_NE(Use(0, "data(\"a\" 1 2001-01-01 \"it's\" 2 2001-01-01 \"b\" 3 2001-01-01)\n"), nullptr);
    // Key values of a char column with a quote find only that row; a null first key takes the
    // page's row number; a deleted row is found by its key; an inserted row gets its values.
    const std::string context = Sealed("(htmlrf 0)(1 "
                                       "(ModifyRow 5 ((1 0 'it~'s')) ((2 0 '20')))"
                                       "(ModifyRow 0 ((1 1)) ((1 0 'A')))"
                                       "(DeleteRow ((2 0 '3')))"
                                       "(InsertRow 1 ((1 0 'new') (2 0 '7') (3 1)))"
                                       "(row 2)(sortString 'n D'))");
    EXPECT_EQ(Act("", context), 0);
    EXPECT_EQ(Rows(), "A:1 new:7 it's:20");
    RF_HTMLGEN* state = rfWebState(grid_);
    EXPECT_EQ(state->page_current_row, 2);
    EXPECT_EQ(state->page_first_row, 0);

    // The posted sort text and current row drive SORT and DELETEROW.
    EXPECT_EQ(Act("SORT", "(htmlrf 4)(1 )((sortString 'n D'))"), 1);
    EXPECT_EQ(Rows(), "it's:20 new:7 A:1");
    EXPECT_EQ(state->page_sort_text, nullptr);
    EXPECT_EQ(state->page_first_row, 4);
    EXPECT_EQ(Act("DELETEROW", "(htmlrf 0)(1 )((row 1))"), -5) << "no page of this grid offered it";
    EXPECT_EQ(Act("DELETEROW", Sealed("(htmlrf 0)(1 )((row 1))")), 1);
    EXPECT_EQ(Rows(), "it's:20 A:1");
}

TEST_F(PostBack, ASortTextOfAnActionlessPostGoesWithTheGrid)
{
    // The first round makes what the process keeps once; the second must leave the heap as it was.
    for (int round = 0; round < 2; ++round) {
        const long before = qwt::HeapBlocks();
        ASSERT_NE(Use(3), nullptr);
        EXPECT_EQ(Act("", "(htmlrf 0)(1 )((sortString 'n D'))"), 0);
        EXPECT_STREQ(rfWebState(grid_)->page_sort_text, "n D");
        rfFree(grid_);
        grid_ = nullptr;
        if (round == 1) {
            EXPECT_EQ(qwt::HeapBlocks(), before);
        }
    }
}

TEST_F(PostBack, KeyTextCannotWidenTheMatch)
{
    ASSERT_NE(Use(3), nullptr);
    // The value is a literal of the condition, never part of its text.
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ((1 0 'x~' or 1=1 or name=~''))))")), -5);
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ((2 0 '1 or 1=1'))))")), -5);
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ((9 0 '1'))))")), -5);
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ((3 0 '2001-01-01 or 1=1'))))")), -5);
    // An empty key list finds no row; a key that finds nothing changes nothing else.
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ()))")), -5);
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (ModifyRow -1 ((1 0 'zz')) ((2 0 '9'))))")), -5);
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 )((DeleteRow ((1 0 'x~' or 1=1 or name=~''))))")), -5)
        << "the browser's own";
    EXPECT_EQ(Rows(), "r1:1 r2:2 r3:3");
}

// A number key is digits: strtod's names and hexadecimal forms would be read by the condition as
// a column's name or another expression.
TEST_F(PostBack, ANumberKeyIsOnlyDigits)
{
    grid_ = qwt::CompileGrid("release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                             "table(column=(type=number name=x) column=(type=number name=inf))\n"
                             "htmlgen(pagesize=10)\ndata(1 1 2 5)\n");
    ASSERT_NE(grid_, nullptr);
    rfSetupInstance(grid_);
    for (const char* key : {"inf", "INF", "nan", "0x1", "infinity"})
        EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ((1 0 '" + std::string(key) + "'))))")), -5) << key;
    EXPECT_EQ(rfOpRowCount(grid_), 2);
    EXPECT_EQ(Act("", Sealed("(htmlrf 0)(1 (DeleteRow ((1 0 '2'))))")), 0);
    EXPECT_EQ(rfOpRowCount(grid_), 1);
}

TEST_F(PostBack, EarlierChangesOfThisGenerationAreSkipped)
{
    ASSERT_NE(Use(2), nullptr);
    long generation;
    {
        CrfHTMLGenContext ctx(grid_);
        generation = ctx.sequence;
    }
    std::string earlier = Sealed("(htmlrf 0)(" + std::to_string(generation) +
                                 " (InsertRow 0 ((1 0 'srv') (2 0 '5'))))");
    EXPECT_EQ(Act("", earlier + "((ModifyRow 1 ((1 1)) ((2 0 '8'))))"), 0);
    EXPECT_EQ(Rows(), "r1:1 r2:8");
    // An older page's server changes are replayed, and its rows map the page's own changes.
    std::string older = Sealed("(htmlrf 0)(" + std::to_string(generation - 1) +
                               " (InsertRow 0 ((1 0 'srv') (2 0 '5'))))") +
                        "((ModifyRow 0 ((1 0 'x')) ((2 0 '6'))))";
    EXPECT_EQ(Act("", older), 0);
    EXPECT_EQ(Rows(), "srv:6 r1:1 r2:8");
    // The browser's changes come without keys (as the client library writes them): an older page's
    // row 0 is the row its server insert made, this page's row 2 is row 3.
    std::string page = Sealed("(htmlrf 0)(" + std::to_string(generation - 2) +
                              " (InsertRow 0 ((1 0 'srv2') (2 0 '1'))))") +
                       "((ModifyRow 0 () ((2 0 '3')))(ModifyRow 3 () ((2 0 '4'))))";
    EXPECT_EQ(Act("", page), 0);
    EXPECT_EQ(Rows(), "srv2:3 srv:6 r1:1 r2:4");
}

TEST_F(PostBack, ReplayStopsAtABadDateAndRetrieveSkipsTheContext)
{
    ASSERT_NE(Use(2), nullptr);
    EXPECT_EQ(
        Act("", Sealed("(htmlrf 0)(1 (ModifyRow 0 ((1 1)) ((2 0 '4')))(ModifyRow 1 ((1 1)) ((3 0 '2001-13-01')))"
                       "(ModifyRow 1 ((1 1)) ((2 0 '9'))))")),
        -5);
    EXPECT_EQ(Rows(), "r1:4 r2:2");
    // The browser's own records are all checked first: a bad date among them changes nothing.
    EXPECT_EQ(
        Act("", Sealed("(htmlrf 0)(1 )") + "((ModifyRow 0 () ((2 0 '7')))(ModifyRow 1 () ((3 0 '2001-13-01'))))"),
        -5);
    EXPECT_EQ(Rows(), "r1:4 r2:2");
    // RETRIEVE does not apply the context (and without a transaction retrieves nothing here).
    rfWebState(grid_)->page_first_row = -1;
    Act("RETRIEVE", "(htmlrf 0)(1 (ModifyRow 0 ((1 1)) ((2 0 '5'))))");
    EXPECT_EQ(Rows(), "r1:4 r2:2");
}

TEST_F(PostBack, RowActionsNeedDefinitionItems)
{
    grid_ = qwt::CompileGrid("release 9;\ndetail(height=20)\ntable(column=(type=long name=n))\ndata(1 2)\n");
    ASSERT_NE(grid_, nullptr);
    rfSetupInstance(grid_);
    for (const char* action : {"APPENDROW", "INSERTROW", "DELETEROW", "UPDATE"})
        EXPECT_EQ(Act(action, nullptr), -2) << action;
    EXPECT_EQ(rfOpRowCount(grid_), 2);
}

}  // namespace

namespace {

TEST(PostBackHost, TheHostReadsTheActionAndMayCancelIt)
{
    qwt::GridHost host;
    std::string seen;
    host.OnNotify(0xC00, [&](HWND g) {
        const uint32_t* args = rfGetNotifyArgs(g, nullptr);
        seen = args && args[0] ? reinterpret_cast<const char*>(static_cast<uintptr_t>(args[0])) : "(none)";
    });
    {
        qwt::GridWindow grid(host, Grid(25).c_str());
        ASSERT_TRUE(grid.alive());
        // A host that wants the notification (word 2, bit 21) gets it once per post, the action in
        // word 0 for the length of the call.
        rfSetEventFlags(grid.window(), 0, 0x200000, nullptr);
        host.Clear();
        EXPECT_EQ(rfSetHTMLAction(grid.window(), "PAGENEXT", "(htmlrf 0)"), 0);
        EXPECT_EQ(host.Codes(), std::vector<int>{0xC00});
        EXPECT_EQ(seen, "PAGENEXT");
        EXPECT_EQ(rfGetNotifyArgs(grid.window(), nullptr)[0], 0u);
        EXPECT_EQ(grid.instance()->htmlgen->page_first_row, 10);
        // A reply of 1 cancels: nothing is performed.
        host.Clear();
        host.Answer(0xC00, 1);
        EXPECT_EQ(rfSetHTMLAction(grid.window(), "PAGENEXT", "(htmlrf 10)"), -4);
        EXPECT_EQ(host.Codes(), std::vector<int>{0xC00});
        EXPECT_EQ(grid.instance()->htmlgen->page_first_row, 10);
    }
    // A host that destroys the grid in its handler ends the post-back there.
    host.Clear();
    host.Answer(0xC00, 0);
    host.OnNotify(0xC00, [](HWND g) { DestroyWindow(g); });
    qwt::GridWindow gone(host, Grid(25).c_str());
    rfSetEventFlags(gone.window(), 0, 0x200000, nullptr);
    EXPECT_EQ(rfSetHTMLAction(gone.window(), "PAGENEXT", "(htmlrf 0)"), -5);
    EXPECT_FALSE(gone.alive());
}

TEST(PostBackHost, SortWithoutASortTextAnswersItsErrorAndShowsNoDialog)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, Grid(5).c_str());
    qwt::DialogWatchdog dog({}, IDCANCEL, 1500);
    EXPECT_EQ(rfSetHTMLAction(grid.window(), "SORT", "(htmlrf 0)"), -5);
    EXPECT_FALSE(dog.Wait()) << "a dialog opened: " << dog.Caption();
}

}  // namespace
