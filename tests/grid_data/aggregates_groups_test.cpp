/* Aggregates computed per scope (all rows, page, group) and read through computed fields, with
 * DISTINCT and the sorted-value kinds; groups breaking on their keys with results in every row,
 * the group sort, find by group change and sparse repeats; the page functions in export modes. */
#include <gtest/gtest.h>
#include <math.h>
#include <windows.h>
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"

namespace {

// The comma expression runs install_wiring while statics are initialized, so the wiring is in
// place before a test body compiles its first grid. The constant only gives the call a place to
// run.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// Takes the two texts of the expression message box and drops them, so an expression error cannot
// stop an unattended run at a dialog.
void noBox(const char*, const char*) {}

/* Columns: k char(10), x number. */
struct Grid {
    // Builds the syntax in a fixed order: head goes before the table, objects after it. A failed
    // compile leaves inst null and its reason in error, which is why tests assert on inst before
    // anything else.
    explicit Grid(const std::string& objects, const std::string& head = "")
        : inst(rfCompile(("release 9;\n" + head +
                          "table(column=(type=char(10) name=k) column=(type=number name=x))\n" + objects)
                             .c_str(),
                         error, nullptr, 0))
    {
        rfExprSetMessageBox(noBox);
    }
    ~Grid()
    {
        rfFree(inst);
        // The hook setter takes no instance, so destroying one Grid clears the hook for another
        // that is still alive. The loops below keep to one Grid at a time.
        rfExprSetMessageBox(nullptr);
    }
    RF_BUFFER& primary() const { return inst->definition->buffers[RF_PRIMARY]; }
    // Appends one row by storing items straight into it, past the path a user's or script's change
    // takes. Nothing is regrouped or summed by this helper, so a test must trigger that itself.
    void add(const char* k, double x, bool null_x = false) const
    {
        // The index is read once, before the stores, because storing at the old count is what
        // makes the buffer grow. Both items must land in the same row.
        int32_t r = primary().count;
        rfRowStoreItem(inst, r, 1, qwstg_strdup(inst->stg, k, inst->stg_pool));
        // A null item is a null pointer, not a stored zero. Text and number are both allocated
        // from the instance's own pool, as the row keeps the pointers.
        double* v = null_x ? nullptr : static_cast<double*>(qwstg_alc(inst->stg, sizeof(double), inst->stg_pool));
        if (v)
            *v = x;
        rfRowStoreItem(inst, r, 2, v);
    }
    /* The value of an expression naming computed fields at a row; NAN for null. */
    double number(const char* expression, int32_t row = 0) const
    {
        RF_EXPR_NODE* root = rfExprCompile(inst, expression, RF_ROOT_NUMBER);
        // An expression that does not compile answers -12345, a value no test here expects, so it
        // cannot be mistaken for a null, which comes back as NAN.
        if (!root)
            return -12345;
        RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
        double v = rfExprEvalNumber(root, &c);
        rfAttrRelease(inst, root);
        return rfIsNullNumber(v) ? NAN : v;
    }
    std::string text(const char* expression, int32_t row = 0) const
    {
        RF_EXPR_NODE* root = rfExprCompile(inst, expression, RF_ROOT_STRING);
        RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
        RF_EXPR_STRING* s = root ? rfExprEvalValue(root, &c) : nullptr;
        // The text is copied before the engine's string is released. A failed compile and a null
        // value both read as "<null>".
        std::string t = s ? s->text : "<null>";
        rfStringRelease(inst, s);
        rfAttrRelease(inst, root);
        return t;
    }
    RF_INSTANCE* inst;
    // Declared after inst and left without an initializer on purpose: rfCompile writes here while
    // inst is being initialized, and an initializer would run afterwards and wipe the message.
    char error[RF_COMPILE_ERROR_SIZE];
};

// Makes one compute object. The expression is put between double quotes without escaping, so it
// must not contain a double quote itself; string literals inside it use single quotes.
std::string compute(const char* name, const char* expression, const char* band = "summary")
{
    return std::string("compute(band=") + band + " expression=\"" + expression + "\" name=" + name +
           " x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";
}

TEST(Aggregates, AllRowKindsOverHandComputedValues)
{
    // Worked by hand: 1, 2, 3, 4 has mean 2.5 and squared deviations adding up to 5, so var is 5/3
    // and varp 5/4. Nulls are skipped, so the median of 5, null, 1, 3 is 3. A mode needs a
    // repeated value, and the tie between 2 and 3 goes to 2. With nothing but nulls, sum and count
    // give 0 while avg is null.
    const struct {
        const char* expression;
        std::vector<double> rows; /* NAN: a null x */
        double expected;          /* NAN: null */
    } kCases[] = {
        {"var(x for all)", {1, 2, 3, 4}, 5.0 / 3},
        {"varp(x for all)", {1, 2, 3, 4}, 1.25},
        {"stdev(x for all)", {1, 2, 3, 4}, sqrt(5.0 / 3)},
        {"stdevp(x for all)", {2, 2}, 0},
        {"stdev(x for all)", {7}, 0},
        {"var(x for all)", {}, NAN},
        {"median(x for all)", {1, 2, 3, 4}, 2.5},
        {"median(x for all)", {1, 3, 5, 7}, 4},
        {"median(x for all)", {5, NAN, 1, 3}, 3},
        {"mode(x for all)", {1, 2, 2, 3, 3}, 2},
        {"mode(x for all)", {1, 2, 3}, NAN},
        {"sum(x for all distinct)", {5, 5, 7}, 12},
        {"count(x for all distinct)", {5, 5, 7, NAN}, 2},
        {"sum(x for all)", {NAN, NAN}, 0},
        {"count(x for all)", {NAN, NAN}, 0},
        {"avg(x for all)", {NAN, NAN}, NAN},
        {"avg(x for all)", {1, NAN, 5}, 3},
        {"max(x for all)", {3, 9, NAN, 4}, 9},
        {"min(x for all)", {3, 9, NAN, 4}, 3},
        {"first(x for all)", {NAN, 6, 2}, 6},
        {"last(x for all)", {6, 2, NAN}, 2},
        {"large(x, x, 1 for all)", {3, 9, 4}, 9},
        {"large(x, x, 2 for all)", {3, 9, 4}, 4},
        {"small(x, x, 1 for all)", {3, NAN, 9, 4}, 3},
        {"large(x, x, 5 for all)", {3, 9, 4}, NAN},
    };
    for (const auto& k : kCases) {
        Grid g(compute("v", k.expression));
        ASSERT_NE(g.inst, nullptr) << g.error << " " << k.expression;
        // NAN in the case table is turned into a real null item through null_x; the NAN itself is
        // never stored.
        for (double x : k.rows)
            g.add("a", x, std::isnan(x));
        rfAggrComputeTable(g.inst);
        /* a root gives its constant for null: the null is read from the result itself */
        const RF_AGGR_RESULTS* results = g.inst->definition->table_aggregate_results;
        ASSERT_NE(results, nullptr) << k.expression;
        // The grid has a single compute, so its result is entry 0.
        double v = *static_cast<const double*>(results->entries[0]);
        v = rfIsNullNumber(v) ? NAN : v;
        if (!std::isnan(v)) {
            EXPECT_EQ(g.number("v"), v) << "the computed field reads the result";
        }
        // Null needs its own branch because NAN compares unequal to everything, itself included,
        // and would fail EXPECT_NEAR even when expected.
        if (std::isnan(k.expected))
            EXPECT_TRUE(std::isnan(v)) << k.expression << " gave " << v;
        else
            EXPECT_NEAR(v, k.expected, 1e-12) << k.expression;
    }
}

TEST(Aggregates, StringsCumulativeSumsExcludedRowsAndTheDirtyMark)
{
    Grid g(compute("top", "max(k for all)") + compute("run", "cumulativesum(x for all)", "detail") +
           compute("total", "sum(x for all)"));
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.add("bob", 1);
    g.add("Zed", 2, true);
    g.add("amy", 4);
    // The rows were stored directly, so the mark is set by hand; the first read below then has to
    // compute the results before it answers.
    g.inst->state_flags |= RF_STATE_AGGR_DIRTY;
    EXPECT_EQ(g.text("top"), "bob") << "byte order: lower case after upper; recomputed on a dirty read";
    EXPECT_EQ(g.number("run", 0), 1);
    EXPECT_EQ(g.number("run", 1), 1) << "a null value repeats the total";
    EXPECT_EQ(g.number("run", 2), 5);
    EXPECT_EQ(g.number("total"), 5);
    // Row index 2 is "amy" with 4. With it skipped, only bob's 1 and Zed's null remain, hence a
    // total of 1.
    rfRowHeader(g.primary().rows[2])->status() |= RF_ROWF_DELETED;
    rfAggrRecalcTable(g.inst);
    EXPECT_EQ(g.number("total"), 1) << "rows marked by a row move are skipped";
    /* while redraw is off a recomputation only marks the results */
    rfRowHeader(g.primary().rows[2])->status() &= ~RF_ROWF_DELETED;
    g.inst->state_flags |= RF_STATE_REDRAW_OFF;
    // Item 2 of row 0 has not changed; the call only plays the part of a change. The stored total
    // is still 1 from the step above, so reading 5 at the end proves that the mark led to a
    // recomputation.
    rfAfterItemChange(g.inst, 0, 2);
    EXPECT_NE(g.inst->state_flags & RF_STATE_AGGR_DIRTY, 0u);
    g.inst->state_flags &= ~RF_STATE_REDRAW_OFF;
    EXPECT_EQ(g.number("total"), 5);
}

// One level that breaks when k changes. Tests append computes to it, and their order decides the
// index of each result.
const char kGroups[] = "group(level=1 header.height=10 trailer.height=10 by=(\"k\"))\n";

TEST(Groups, BreaksResultsInEveryRowAndFindGroupChange)
{
    Grid g(std::string(kGroups) + compute("gsum", "sum(x for group 1)", "trailer.1") +
           compute("gcount", "count(x for group 1)", "trailer.1") +
           compute("gavg", "avg(x for group 1)", "trailer.1"));
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.add("a", 1);
    g.add("a", 2);
    g.add("b", 0, true);
    g.add("b", 0, true);
    g.add("c", 5);
    // Regrouping finds the breaks and also fills the group results, so no separate aggregate call
    // follows.
    rfRegroup(g.inst);
    const double kSums[] = {3, 3, 0, 0, 5};
    const double kCounts[] = {2, 2, 0, 0, 1};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(g.number("gsum", r), kSums[r]) << "row " << r;
        EXPECT_EQ(g.number("gcount", r), kCounts[r]) << "row " << r;
    }
    // Row index 2 is the first "b" row, and lines[0] belongs to level 1. The three computes give
    // three entries in the order they were written, which makes entries[2] the average.
    auto* line = rfRowHeader(g.primary().rows[2])->lines[0];
    auto* results = static_cast<const RF_AGGR_RESULTS*>(line->aggregates[0]);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->count, 3);
    EXPECT_TRUE(rfIsNullNumber(*static_cast<const double*>(results->entries[2])))
        << "a group of nulls has no average";
    // Row numbers are 1-based here, unlike the indexes passed to number(). The groups start at
    // rows 1, 3 and 5; a search from row 6, past the last row, answers 0.
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 2, 1), 3);
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 4, 1), 5);
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 6, 1), 0);
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 0, 0), 1) << "every level starts at the first row";
    EXPECT_EQ(rfOpGroupCalc(g.inst), 0);
}

TEST(Groups, AWindowlessGridIsGroupedAndSummedAtItsSetUp)
{
    /* the rows the syntax carries: no regroup or recalculation other than the set-up's own */
    Grid g(std::string(kGroups) + compute("gsum", "sum(x for group 1)", "trailer.1") +
           compute("total", "sum(x for all)") + "data(\"a\" 1 \"a\" 2 \"b\" 5 \"c\" 4 \"c\" 6)\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(rfSetupInstance(g.inst), 1);
    ASSERT_EQ(g.primary().count, 5);
    // The groups are a (1+2), b (5) and c (4+6), and each row reads the sum of its own group.
    // Together they make 18.
    const double kSums[] = {3, 3, 5, 10, 10};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(g.number("gsum", r), kSums[r]) << "row " << r;
    EXPECT_EQ(g.number("total"), 18);
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 2, 1), 3);
    // The search includes the row it starts from: row 4 is the first "c" row, so it is its own
    // answer.
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 4, 1), 4);
}

/* A script setting a column row after row and reading a total between the sets: each read sees
 * every set before it, also the sets that find nothing to do but the store (the third set of a
 * row onwards), after a read recomputed the totals. */
TEST(Aggregates, ATotalReadBetweenSetsSeesEverySet)
{
    Grid g(compute("total", "sum(x for all)") + "data(\"a\" 1 \"b\" 2 \"c\" 4)\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(rfSetupInstance(g.inst), 1);
    // Mirrors the stored column, so that the expected total is always worked out from the values
    // set so far.
    double x[3] = {1, 2, 4};
    EXPECT_EQ(g.number("total"), 7);
    for (int n = 0; n < 4; ++n)
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "set " << n << " of row " << r + 1);
            x[r] += 10;
            ASSERT_EQ(rfSetItemDoubleWorker(g.inst, r + 1, 2, &x[r]), RF_OK);
            // n counts from 0, so n = 2 is the third set of a row, the first one required to take
            // the short path. The check stands before the read, so it sees the state the set left
            // behind. After four passes the total is 7 + 12 * 10 = 127.
            if (n >= 2) {
                ASSERT_NE(g.inst->quiet_definition, nullptr) << "the store was all the set had to do";
            }
            EXPECT_EQ(g.number("total"), x[0] + x[1] + x[2]);
        }
}

TEST(Groups, TwoLevelsAndTheGroupSort)
{
    /* outer by k, inner by x; the outer level sorts its instances by their sum, descending */
    Grid g("group(level=1 header.height=10 trailer.height=10 by=(\"k\") sort=\"sum(x for group 1) D\")\n"
           "group(level=2 header.height=10 trailer.height=10 by=(\"x\"))\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.add("a", 1);
    g.add("a", 1);
    g.add("b", 1);
    g.add("b", 9);
    g.add("c", 4);
    rfRegroup(g.inst);
    // Writes each row as its key followed by its whole-number x. Items are indexed by column
    // number, so k is items[1] and x is items[2].
    std::string order;
    for (int32_t r = 0; r < g.primary().count; ++r) {
        order += reinterpret_cast<const char*>(g.primary().rows[r]->items[1]);
        order += std::to_string(static_cast<int>(*reinterpret_cast<double*>(g.primary().rows[r]->items[2])));
    }
    EXPECT_EQ(order, "b1b9c4a1a1") << "sums 10, 4, 2; rows keep their order inside";
    /* level 2 breaks at every change of x and wherever level 1 breaks */
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 2, 2), 2);
    // The sorted rows are b1, b9, c4, a1, a1. Level 2 already breaks at row 2, where x goes from 1
    // to 9, while level 1 first breaks at row 3, where c begins.
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 2, 1), 3);
    EXPECT_EQ(rfFindGroupChangeWorker(g.inst, 5, 2), 0) << "a1 a1 is one inner instance";
}

/* A group sort by a text (a column key and a string expression) puts the instances in the order
 * of the system's own comparison (lstrcmpA), nulls first both ways, instances with equal keys in
 * their order before: at every position the same row as std::stable_sort with lstrcmpA. The texts
 * mix case, accented letters of the code page, digits, punctuation and spaces, many repeated. */
TEST(Groups, TheGroupSortOrdersTextsAsTheSystemComparesThem)
{
    const char* const kTexts[] = {"a", "A", "b", "B", "ab", "aB", "Ab", "a-b", "ab-", "a'b", "a b", "a,b",
                                  "\xe9", "\xc9", "e", "E", "\xe8", "f", "\xdf", "ss", "s", "\xe4", "ae",
                                  "1", "10", "9", "-1", "!", "~", " a", "co-op", "coop", "\xe6", "\xf1n", "nn"};
    // Adding '' turns the bare column into a string expression, so both kinds of sort key are
    // checked in both directions.
    const struct {
        const char* sort;
        bool descending;
    } kSorts[] = {{"k A", false}, {"k D", true}, {"k + '' A", false}, {"k + '' D", true}};
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<int> texts; /* -1: a null k */
    // About one row in twenty gets a null, and 3000 rows over 35 texts repeat each text some 80
    // times, so the order of ties is really tested.
    for (int i = 0; i < 3000; ++i)
        texts.push_back(random() % 20 == 0 ? -1 : static_cast<int>(random() % std::size(kTexts)));
    for (const auto& s : kSorts) {
        SCOPED_TRACE(s.sort);
        Grid g(std::string("group(level=1 header.height=10 trailer.height=10 by=(\"k\") sort=\"") + s.sort + "\")\n");
        ASSERT_NE(g.inst, nullptr) << g.error;
        for (size_t i = 0; i < texts.size(); ++i) {
            // The row's original index goes into x, which later tells where a sorted row came
            // from. add() cannot store a null k, so such rows get an empty text first and have it
            // replaced.
            g.add(texts[i] < 0 ? "" : kTexts[texts[i]], static_cast<double>(i));
            if (texts[i] < 0)
                rfRowStoreItem(g.inst, static_cast<int32_t>(i), 1, nullptr);
        }
        std::vector<size_t> expected(texts.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        // Nulls are settled before the direction is looked at, so they come first in both. Two
        // nulls compare as equal. Descending flips the comparison instead of reversing the result,
        // which would also turn round rows with equal keys.
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
            if (texts[a] < 0 || texts[b] < 0)
                return texts[a] < 0 && texts[b] >= 0;
            int r = lstrcmpA(kTexts[texts[a]], kTexts[texts[b]]);
            return s.descending ? r > 0 : r < 0;
        });
        rfRegroup(g.inst);
        ASSERT_EQ(g.primary().count, static_cast<int32_t>(texts.size()));
        // Stops after five mismatches, as one misplaced instance can shift a great many rows.
        int wrong = 0;
        for (int32_t r = 0; r < g.primary().count && wrong < 5; ++r) {
            auto got = static_cast<size_t>(*reinterpret_cast<double*>(g.primary().rows[r]->items[2]));
            if (got != expected[static_cast<size_t>(r)]) {
                ++wrong;
                ADD_FAILURE() << "position " << r << ": row " << got << " (" << (texts[got] < 0 ? "null" : kTexts[texts[got]])
                              << "), expected row " << expected[static_cast<size_t>(r)] << " ("
                              << (texts[expected[static_cast<size_t>(r)]] < 0 ? "null" : kTexts[texts[expected[static_cast<size_t>(r)]]])
                              << ")";
            }
        }
    }
}

TEST(Groups, SparseColumnsHideRepeats)
{
    Grid g("column(band=detail id=1 name=k x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
           "column(band=detail id=2 name=x x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n",
           "rowframe(sparse=\"1~t2\")\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(g.inst->sparse_count, 2);
    g.add("a", 1);
    g.add("a", 1);
    g.add("a", 2);
    g.add("b", 2);
    const struct {
        int32_t row;
        bool k, x;
    } kRows[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, false, false}};
    for (const auto& r : kRows) {
        // The suppressed flag sits on the object, not on the row, so the comparison must run for a
        // row before its flags are read.
        rfCompareForPaint(g.inst, r.row);
        EXPECT_EQ((g.inst->sparse_objects[0]->flags & RF_GOBF_SUPPRESSED) != 0, r.k) << "k at row " << r.row;
        EXPECT_EQ((g.inst->sparse_objects[1]->flags & RF_GOBF_SUPPRESSED) != 0, r.x) << "x at row " << r.row;
    }
}

TEST(PageFunctions, ExportModes)
{
    Grid g("htmlgen(pagesize=\"10\")\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // 25 rows at 10 per page make 3 pages. The row argument counts from 0, so index 11 is on page
    // 11 / 10 + 1 = 2 and index 24 on page 3. Text export treats all rows as one page.
    for (int i = 0; i < 25; ++i)
        g.add("a", i);
    g.inst->export_flags = RF_EXPORTF_TEXT;
    EXPECT_EQ(g.number("page()", 12), 1);
    EXPECT_EQ(g.number("pagecount()", 12), 1);
    g.inst->export_flags = RF_EXPORTF_HTML;
    EXPECT_EQ(g.number("pagecount()", 0), 3);
    EXPECT_EQ(g.number("page()", 11), 2) << "row 12";
    EXPECT_EQ(g.number("page()", 24), 3);
    g.inst->export_flags = 0;
    EXPECT_EQ(g.number("page()", 3), 1) << "never below 1 without a layout";
}

}  // namespace
