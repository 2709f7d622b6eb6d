/* The references that read what other parts of the grid keep: retrieval arguments of the last
 * retrieve, aggregate results by scope (recomputed first when marked dirty), the display text of
 * an item, bitmap names and the default masks of value text. */
#include <gtest/gtest.h>
#include "tests/grid_eval/eval_fixture.h"

namespace {

/* Blocks in the grid's storage. */
template <class T>
T* block(RF_INSTANCE* g, size_t bytes = sizeof(T))
{
    // The memory is cleared, so whatever a test leaves unset is zero or null; the null middle
    // element of nums relies on this.
    auto* p = static_cast<T*>(qwstg_alc(g->stg, bytes, g->stg_pool));
    memset(p, 0, bytes);
    return p;
}

TEST(References, RetrievalArgumentsOfTheLastRetrieve)
{
    // The second argument replaces the fixture's own syntax. The order of the declared arguments
    // matters, since the values supplied below are matched to them by position.
    EvalGrid g("", "release 9;\ntable(column=(type=number name=c) retrieve=\"select c from t\""
                   " arguments=((\"a\", number), (\"who\", string), (\"when\", date), (\"names\", stringlist),"
                   " (\"nums\", numberlist)))\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_FALSE(g.number("a").has_value()) << "no retrieve yet";
    RF_INSTANCE* i = g.inst;
    // The entries are a trailing array, so the block is the header up to entries plus room for
    // exactly five.
    auto* args = block<RF_RETRIEVE_ARGS>(i, offsetof(RF_RETRIEVE_ARGS, entries) + 5 * sizeof(RF_RETRIEVE_ARG));
    args->count = 5;
    auto* a = block<double>(i);
    *a = 7.5;
    PSH_TIME* when = block<PSH_TIME>(i);
    // With no time in the hour field the value is a date alone, and timeText shows "-" for its
    // second part.
    shdtBuildTime(when, 2024, 5, 1, PSH_TIME_NO_TIME, 0, 0, 0);
    char** names = block<char*>(i, 2 * sizeof(char*));
    names[0] = qwstg_strdup(i->stg, "ann", i->stg_pool);
    names[1] = qwstg_strdup(i->stg, "bob", i->stg_pool);
    // Three element pointers of which the first and last are filled; the middle one stays null to
    // stand for a null in the list.
    double** nums = block<double*>(i, 3 * sizeof(double*));
    nums[0] = block<double>(i);
    *nums[0] = 1;
    nums[2] = block<double>(i);
    *nums[2] = 2.5;
    // One entry per declared argument, in the same order. The middle field is RF_RETRIEVE_SINGLE
    // for a plain value, or the number of elements when the last field points to an array.
    RF_RETRIEVE_ARG entries[] = {
        {RF_ARG_TYPE_NUMBER, RF_RETRIEVE_SINGLE, a},
        {RF_ARG_TYPE_STRING, RF_RETRIEVE_SINGLE, qwstg_strdup(i->stg, "me", i->stg_pool)},
        {RF_ARG_TYPE_DATE, RF_RETRIEVE_SINGLE, when},
        {RF_ARG_TYPE_STRING, 2, names},
        {RF_ARG_TYPE_NUMBER, 3, nums},
    };
    memcpy(args->entries, entries, sizeof entries);
    i->definition->retrieve_args = args;
    EXPECT_EQ(g.number("a * 2"), 15.0);
    EXPECT_EQ(g.string("who").value_or("<null>"), "me");
    EXPECT_EQ(timeText(g.datetime("when")), "2024-05-01 -");
    EXPECT_EQ(g.string("names").value_or("<null>"), "'ann' 'bob'");
    // Elements are joined with one space and a null adds no characters, so 1, null, 2.5 has two
    // spaces in a row. Texts in a list are quoted, as 'ann' 'bob' above shows.
    EXPECT_EQ(g.string("nums").value_or("<null>"), "1  2.5") << "a null element is formatted as null";
    // Unlinked before the fixture's destructor passes the grid to rfFree, so the hand-made blocks
    // are not met there as a retrieve's arguments.
    i->definition->retrieve_args = nullptr;
}

TEST(References, AggregateResultsByScope)
{
    // These objects are appended to the standard syntax. Their scopes differ on purpose: "for all"
    // reads the table results and "for page" the page results, each from its own slot 0.
    EvalGrid g("compute(band=summary expression=\"sum(n for all)\" name=total x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
               "compute(band=footer expression=\"max(s for page)\" name=top x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    RF_INSTANCE* i = g.inst;
    EXPECT_FALSE(g.number("total").has_value()) << "no results yet";
    auto* all = block<RF_AGGR_RESULTS>(i);
    all->count = 1;
    auto* sum = block<double>(i);
    *sum = 42;
    all->entries[0] = sum;
    auto* page = block<RF_AGGR_RESULTS>(i);
    page->count = 1;
    // The string is counted, and the results hold its one reference. Evaluation has to return
    // whatever it takes, so the count is 1 again afterwards.
    page->entries[0] = rfStringNew(i, "zed");
    i->definition->table_aggregate_results = all;
    i->page_aggregate_results = page;
    EXPECT_EQ(g.number("total + 1"), 43.0);
    EXPECT_EQ(g.string("top + '!'").value_or("<null>"), "zed!");
    EXPECT_EQ(static_cast<RF_EXPR_STRING*>(page->entries[0])->count, 1u) << "the shared result is given back";

    /* a grid marked dirty has its results recomputed before they are read */
    static double s_recomputed;
    // The hook is a lambda without captures, so what it shares with the test must be static. The
    // counter is reset by hand because a static keeps its value if the test runs again in the same
    // process.
    static int s_calls;
    s_calls = 0;
    // Starts from the hooks in force and replaces one, leaving the others working as before.
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.aggregates_recalc = [](RF_INSTANCE* grid) {
        s_calls++;
        *static_cast<double*>(grid->definition->table_aggregate_results->entries[0]) = s_recomputed;
        // Clearing the flag is what ends the recomputation: the second read of total finds the
        // results up to date, and the call count stays at 1.
        grid->state_flags &= ~RF_STATE_AGGR_DIRTY;
    };
    RF_EVAL_HOOKS previous = rfEvalExchangeHooks(rows);
    // Differs from the 42 stored earlier, so a read that skipped the recomputation would show.
    s_recomputed = 99;
    i->state_flags |= RF_STATE_AGGR_DIRTY;
    EXPECT_EQ(g.number("total"), 99.0);
    EXPECT_EQ(g.number("total"), 99.0);
    EXPECT_EQ(s_calls, 1);
    // The hooks outlive this grid, so the earlier set is put back for the tests that follow.
    rfEvalExchangeHooks(previous);
    i->page_aggregate_results = nullptr;
    i->definition->table_aggregate_results = nullptr;
}

TEST(References, DisplayTextsBitmapsAndDefaultMasks)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    g.setText(0, 8, "Y");
    g.setNumber(0, 2, 1234.5);
    RF_INSTANCE* i = g.inst;
    RF_CODE_TABLE* table = nullptr;
    // An entry is the display text, a tab and the stored value: "Y" in the column shows as "Yes".
    // The table pointer starts null and is filled in by the call.
    ASSERT_EQ(rfCodeTableSetEntry(i->stg, i->stg_pool, &table, 0, "Yes\tY"), 1);
    i->definition->columns[8].code_table = table;
    EXPECT_EQ(g.string("lookupdisplay(k)").value_or("<null>"), "Yes");
    // Column n has no code table, so the number's own text is the answer.
    EXPECT_EQ(g.string("lookupdisplay(n)").value_or("<null>"), "1234.5");
    EXPECT_FALSE(g.string("lookupdisplay(n[1])").has_value()) << "a row outside the buffer";
    EXPECT_EQ(g.string("bitmap('pic.bmp')").value_or("<null>"), "pic.bmp");
    EXPECT_EQ(g.string("'at ' + time('10:30:45')").value_or("<null>"), "at 10:30:45");
    /* STRING of a datetime: the date alone at midnight, the date and the time otherwise */
    std::string date = g.string("string(date('2024-05-01'))").value_or("<null>");
    // Compared with the text of the plain date, not a literal, so the check holds whatever the
    // default date mask is. A datetime built without a time counts as midnight.
    EXPECT_EQ(g.string("string(datetime(date('2024-05-01')))").value_or("<null>"), date);
    EXPECT_EQ(g.string("string(datetime(date('2024-05-01'), time('08:09:10')))").value_or("<null>"),
              date + " 08:09:10");
    EXPECT_EQ(g.string("string(time('08:09:10'))").value_or("<null>"), "08:09:10");
    // Detached before it is freed, so the column is not left pointing at released memory when the
    // grid is destroyed.
    i->definition->columns[8].code_table = nullptr;
    rfCodeTableFree(i->stg, table);
}

} // namespace
