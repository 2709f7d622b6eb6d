/* Sorting (the fast way and the expression parser's sort list, nulls first both ways, the
 * direct-comparison codes turned back, the sort dialog's stand-in and its answer text), the filter
 * (rows out to the filter buffer in reverse order and back after a new filter), and find (by
 * expression, by group change, by a required item left null). */
#include <windows.h>
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/model/model.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* Columns: name char(10), x long, salary number, u ulong, t time. */
const char kSyntax[] =
    "release 9;\ntable(column=(type=char(10) name=name) column=(type=long name=x) column=(type=number name=salary)"
    " column=(type=ulong name=u) column=(type=time name=t))\n";

std::vector<std::string> g_boxes;
void recordBox(const char* text, const char*) { g_boxes.push_back(text); }

struct Grid {
    explicit Grid(const std::string& tail = "") : inst(rfCompile((kSyntax + tail).c_str(), error, nullptr, 0))
    {
        rfExprSetMessageBox(recordBox);
        g_boxes.clear();
    }
    ~Grid()
    {
        rfFree(inst);
        rfExprSetMessageBox(nullptr);
    }
    RF_DEFINITION* def() const { return inst->definition; }
    RF_BUFFER& buf(int b) const { return def()->buffers[b]; }
    template <class T>
    T* val(T v) const
    {
        T* p = static_cast<T*>(qwstg_alc(inst->stg, sizeof(T), inst->stg_pool));
        *p = v;
        return p;
    }
    /* Appends a row; a null name or a missing number leaves the item null. */
    void add(const char* name, const int32_t* x, const double* salary = nullptr) const
    {
        int32_t r = buf(RF_PRIMARY).count;
        rfRowStoreItem(inst, r, 1, name ? qwstg_strdup(inst->stg, name, inst->stg_pool) : nullptr);
        rfRowStoreItem(inst, r, 2, x ? val<int32_t>(*x) : nullptr);
        if (salary)
            rfRowStoreItem(inst, r, 3, val<double>(*salary));
    }
    void add(const char* name, int32_t x, double salary) const { add(name, &x, &salary); }
    void add(int32_t x) const { add(nullptr, &x); }
    /* The column's items of a buffer in order, as text ("-" for null). */
    std::string column(int c, int b = RF_PRIMARY) const
    {
        std::string s;
        for (int32_t r = 0; r < buf(b).count; ++r) {
            void* v = rfItemValueFetch(inst, c, def()->storage_mode, buf(b).rows[r]->items[c]);
            if (!s.empty())
                s += ' ';
            if (!v)
                s += '-';
            else if (c == 1)
                s += static_cast<const char*>(v);
            else if (c == 2)
                s += std::to_string(*static_cast<int32_t*>(v));
            else if (c == 3)
                s += std::to_string(static_cast<int>(*static_cast<double*>(v)));
            else if (c == 4)
                s += std::to_string(*static_cast<uint32_t*>(v));
            else
                s += std::to_string(static_cast<PSH_TIME*>(v)->hour);
            rfItemValueRelease(inst, c, def()->storage_mode, v);
        }
        return s;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

TEST(Sorting, FastAndParsedSortTextsOrderTheRows)
{
    const struct {
        const char* text;
        const char* names;
    } kCases[] = {
        {"name A, salary D", "- ann ann bob bob"}, /* the fast way with a comma */
        {"name a salary d", "- ann ann bob bob"},  /* without, in lower case */
        {"#1 A, #3 D", "- ann ann bob bob"},       /* column numbers after "#" go to the parser */
        {"1A3D", "- ann ann bob bob"},             /* numbers with their letters at once */
        {"name D, salary A", "- bob bob ann ann"}, /* a null name is first either way */
        {"#2 A", "- bob ann bob ann"},             /* by x: null, 1, 2, 3, 4 */
        {"0 - x A", "- ann bob ann bob"},          /* an expression key, evaluated per row */
    };
    for (const auto& k : kCases) {
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        g.add("bob", 3, 10);
        g.add("ann", 4, 20);
        g.add("bob", 1, 30);
        g.add("ann", 2, 5);
        g.add(nullptr, nullptr);
        ASSERT_EQ(rfOpSetSort(g.inst, k.text), 1) << k.text;
        ASSERT_EQ(rfOpSort(g.inst), 1) << k.text;
        EXPECT_EQ(g.column(1), k.names) << k.text;
        if (strncmp(k.text, "name A", 6) == 0 || strncmp(k.text, "name a", 6) == 0) {
            EXPECT_EQ(g.column(3), "- 20 5 30 10") << "salary descending within a name; the null row has none";
        }
        EXPECT_STREQ(g.def()->sort_text, k.text) << "Describe answers the text set";
        for (unsigned i = 0; i < g.def()->sort->count; ++i) {
            unsigned code = g.def()->sort->keys[i].root->code;
            EXPECT_TRUE(code == RF_ROOT_STRING || code == RF_ROOT_NUMBER) << "direct codes turned back: " << code;
        }
    }
}

TEST(Sorting, NullsFirstUnsignedAndTimeColumnsAndBadTexts)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (uint32_t u : {4294967295u, 1u, 7u}) {
        int32_t r = g.buf(RF_PRIMARY).count;
        rfRowStoreItem(g.inst, r, 4, g.val<uint32_t>(u));
        PSH_TIME t{};
        t.year = PSH_TIME_NO_DATE;
        t.hour = static_cast<uint8_t>(u % 24);
        rfRowStoreItem(g.inst, r, 5, g.val<PSH_TIME>(t));
    }
    rfRowStoreItem(g.inst, 3, 2, g.val<int32_t>(1)); /* a fourth row, u and t null */
    ASSERT_EQ(rfOpSetSort(g.inst, "u A"), 1);
    ASSERT_EQ(rfOpSort(g.inst), 1);
    EXPECT_EQ(g.column(4), "- 1 7 4294967295") << "unsigned order, null first";
    ASSERT_EQ(rfOpSetSort(g.inst, "u D"), 1);
    rfOpSort(g.inst);
    EXPECT_EQ(g.column(4), "- 4294967295 7 1") << "null first descending too";
    ASSERT_EQ(rfOpSetSort(g.inst, "t D"), 1);
    rfOpSort(g.inst);
    EXPECT_EQ(g.column(5), "- 15 7 1") << "times by their time (hours 15, 1, 7)";

    /* a text that parses neither way keeps the keys; so does an unknown name */
    RF_SORT_KEYS* kept = g.def()->sort;
    EXPECT_EQ(rfOpSetSort(g.inst, "nosuch A"), -1);
    EXPECT_EQ(g.def()->sort, kept);
    EXPECT_EQ(rfOpSetSort(g.inst, "+ A"), -1);
    EXPECT_EQ(g.def()->sort, kept);
    /* an empty text clears the keys; sorting without keys does nothing */
    EXPECT_EQ(rfOpSetSort(g.inst, ""), 1);
    EXPECT_EQ(g.def()->sort, nullptr);
    EXPECT_EQ(rfSortAll(g.inst), 0);
}

struct DialogAnswer {
    int ok;
    std::vector<const char*> texts;
    const char* letters;
    std::vector<std::string> seen;
};
DialogAnswer g_answer;

int sortDialog(RF_SORT_DIALOG* record)
{
    g_answer.seen.clear();
    for (int k = 0; k < record->count; ++k)
        g_answer.seen.push_back(std::string(record->texts[k]) + record->letters[k]);
    record->texts = g_answer.texts.data();
    record->letters = g_answer.letters;
    record->count = static_cast<int>(g_answer.texts.size());
    return g_answer.ok;
}

TEST(Sorting, TheDialogStandInGivesTheAnswerText)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_DIALOG_STANDINS old = rfExchangeDialogStandIns({sortDialog, nullptr});
    ASSERT_EQ(rfOpSetSort(g.inst, "name D"), 1);

    g_answer = {1, {"salary", "name"}, "da", {}};
    char* text = rfSortDialogRun(g.inst);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "salary d name a ");
    EXPECT_EQ(g_answer.seen, std::vector<std::string>{"named"}) << "the dialog starts from the keys";
    rfPoolFree(g.inst, text);

    g_answer = {1, {}, "", {}};
    text = rfSortDialogRun(g.inst);
    EXPECT_STREQ(text, " ") << "OK without keys";
    rfPoolFree(g.inst, text);
    ASSERT_EQ(rfOpSetSort(g.inst, nullptr), 1) << "a null text opens the dialog";
    EXPECT_EQ(g.def()->sort, nullptr) << "and OK without keys clears the sort";

    g_answer = {0, {"salary"}, "a", {}};
    EXPECT_EQ(rfOpSetSort(g.inst, nullptr), -1) << "cancelled";
    g.inst->model_flags |= RF_MODEL_NOUSERPROMPT;
    g_answer = {1, {"salary"}, "a", {}};
    EXPECT_EQ(rfSortDialogRun(g.inst), nullptr) << "no prompts";
    rfExchangeDialogStandIns(old);
}

TEST(Sorting, TypedTextsMayNotCallScriptFunctions)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_DIALOG_STANDINS old = rfExchangeDialogStandIns({sortDialog, nullptr});
    g_answer = {1, {"profilestring('win.ini', 'a', 'b', '')"}, "a", {}};
    EXPECT_EQ(rfOpSetSort(g.inst, nullptr), -1) << "a profile read typed into the dialog";
    g_answer = {
        1, {"describe(\"evaluate('profilestring(~\"win.ini~\", ~\"a~\", ~\"b~\", ~\"~\")', 1)\")"}, "a", {}};
    EXPECT_EQ(rfOpSetSort(g.inst, nullptr), -1) << "the same through Describe's Evaluate";
    g_answer = {1, {"0 - x"}, "a", {}};
    EXPECT_EQ(rfOpSetSort(g.inst, nullptr), 1) << "an expression of columns";
    EXPECT_EQ(rfOpSetSort(g.inst, "profilestring('win.ini', 'a', 'b', '') A"), 1)
        << "the application's own text may";
    rfExchangeDialogStandIns(old);
}

TEST(Filter, RowsMoveOutInReverseAndComeBackAfterANewFilter)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (int32_t x = 1; x <= 5; ++x)
        g.add(x);
    g.add(nullptr, nullptr); /* x null */
    ASSERT_EQ(rfOpSetFilter(g.inst, "x > 2"), 0);
    EXPECT_EQ(g.buf(RF_FILTER).count, 0) << "rows move only when the filter is applied";
    EXPECT_EQ(rfOpFilter(g.inst), 3);
    EXPECT_EQ(g.column(2), "3 4 5");
    EXPECT_EQ(g.column(2, RF_FILTER), "- 2 1") << "reverse order; a null value is filtered out";
    EXPECT_EQ(rfOpFilteredCount(g.inst), 3);

    /* a changed item and a second Filter: newly failing rows go, filtered rows stay */
    rfRowSetItem(g.inst, 0, 2, g.val<int32_t>(0));
    EXPECT_EQ(rfOpFilter(g.inst), 4);
    EXPECT_EQ(g.column(2), "4 5");
    EXPECT_EQ(g.column(2, RF_FILTER), "- 2 1 0");

    /* no filter: every row comes back behind the primary rows in filter-buffer order */
    ASSERT_EQ(rfOpSetFilter(g.inst, ""), 0);
    EXPECT_EQ(rfOpFilter(g.inst), 0);
    EXPECT_EQ(g.column(2), "4 5 - 2 1 0");
    EXPECT_EQ(g.buf(RF_FILTER).capacity, 0) << "an empty filter buffer gives its array back";

    /* with sort keys the rows that came back are sorted again */
    ASSERT_EQ(rfOpSetFilter(g.inst, "x < 3"), 0);
    rfOpFilter(g.inst);
    ASSERT_EQ(rfOpSetSort(g.inst, "x D"), 1);
    ASSERT_EQ(rfOpSetFilter(g.inst, ""), 0);
    rfOpFilter(g.inst);
    EXPECT_EQ(g.column(2), "- 5 4 2 1 0");

    /* a filter false for every row empties the primary buffer */
    ASSERT_EQ(rfOpSetFilter(g.inst, "x > 100"), 0);
    EXPECT_EQ(rfOpFilter(g.inst), 6);
    EXPECT_EQ(g.buf(RF_PRIMARY).count, 0);

    /* a text that does not compile keeps the filter */
    RF_EXPR_NODE* kept = g.def()->filter;
    EXPECT_EQ(rfOpSetFilter(g.inst, "x >"), -1);
    EXPECT_EQ(g.def()->filter, kept);
    EXPECT_EQ(g_boxes.size(), 1u) << "the compiler reports the error";
}

/* A filter text, the x of the rows it keeps and of the rows it filters out (the filter buffer's
 * order). */
struct FilterCase {
    const char* text;
    const char* kept;
    const char* out;
};

TEST(Filter, AColumnAgainstANumberEitherWayRound)
{
    const FilterCase kCases[] = {
        /* x 1..5 and null; salary x - 0.5; u 3999999998 + x - 1 */
        {"x >= 3", "3 4 5", "- 2 1"},
        {"x > 3", "4 5", "- 3 2 1"},
        {"x <= 3", "1 2 3", "- 5 4"},
        {"x < 3", "1 2", "- 5 4 3"},
        {"x = 3", "3", "- 5 4 2 1"},
        {"x <> 3", "1 2 4 5", "- 3"},
        {"3 >= x", "1 2 3", "- 5 4"}, /* the number first */
        {"3 < x", "4 5", "- 3 2 1"},
        {"x > -1", "1 2 3 4 5", "-"},
        {"salary > 2", "3 4 5", "- 2 1"},
        {"2.5 = salary", "3", "- 5 4 2 1"},
        {"u > 4000000000", "4 5", "- 3 2 1"}, /* beyond a long */
        {"x > 2 and x < 5", "3 4", "- 5 2 1"}, /* not one comparison: the evaluator judges it */
    };
    for (const auto& k : kCases) {
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        for (int32_t x = 1; x <= 5; ++x) {
            g.add("a", x, x - 0.5);
            rfRowStoreItem(g.inst, x - 1, 4, g.val<uint32_t>(3999999998u + static_cast<uint32_t>(x) - 1));
        }
        g.add(nullptr, nullptr);
        ASSERT_EQ(rfOpSetFilter(g.inst, k.text), 0) << k.text;
        rfOpFilter(g.inst);
        EXPECT_EQ(g.column(2), k.kept) << k.text;
        EXPECT_EQ(g.column(2, RF_FILTER), k.out) << k.text;
    }
}

const char* g_typed_filter = "x = 2";
char* filterDialog(RF_INSTANCE* grid, const char*)
{
    return qwstg_strdup(grid->stg, g_typed_filter, grid->stg_pool);
}

TEST(Filter, TheDialogStandInSetsTheFilter)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (int32_t x = 1; x <= 3; ++x)
        g.add(x);
    RF_DIALOG_STANDINS old = rfExchangeDialogStandIns({nullptr, nullptr});
    EXPECT_EQ(rfOpSetFilter(g.inst, nullptr), -1) << "no dialog: cancelled";
    rfExchangeDialogStandIns({nullptr, filterDialog});
    EXPECT_EQ(rfOpSetFilter(g.inst, nullptr), 0);
    EXPECT_EQ(rfOpFilter(g.inst), 2);
    EXPECT_EQ(g.column(2), "2");
    // Typed text reads no file and runs no Describe, whose Evaluate would parse a text of its own.
    for (const char* typed :
         {"profileint('win.ini', 'a', 'b', 0) = 0", "len(describe('rowframe.data.html')) > x"}) {
        g_typed_filter = typed;
        EXPECT_EQ(rfOpSetFilter(g.inst, nullptr), -1) << typed;
    }
    g_typed_filter = "x = 2";
    g.inst->model_flags |= RF_MODEL_NOUSERPROMPT;
    EXPECT_EQ(rfOpSetFilter(g.inst, nullptr), -1) << "no prompts";
    rfExchangeDialogStandIns(old);
}

/* Computed fields over x: twice = x * 2, and plus = twice + 1, which names the other. */
const char kComputes[] =
    "compute(band=detail expression=\"x * 2\" name=twice x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
    "compute(band=detail expression=\"twice + 1\" name=plus x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";

TEST(Filter, ThroughComputedFields)
{
    const FilterCase kCases[] = {
        /* x 1..5 and null: twice 2 4 6 8 10 -, plus 3 5 7 9 11 - */
        {"twice > 5", "3 4 5", "- 2 1"},
        {"plus > 5", "3 4 5", "- 2 1"},    /* through a field that names another */
        {"plus = 5", "2", "- 5 4 3 1"},
        {"isnull(plus)", "-", "5 4 3 2 1"}, /* a null x makes both fields null */
        {"twice < 100", "1 2 3 4 5", "-"},  /* a null value is not true */
    };
    for (const auto& k : kCases) {
        Grid g(kComputes);
        ASSERT_NE(g.inst, nullptr) << g.error;
        for (int32_t x = 1; x <= 5; ++x)
            g.add(x);
        g.add(nullptr, nullptr);
        ASSERT_EQ(rfOpSetFilter(g.inst, k.text), 0) << k.text;
        rfOpFilter(g.inst);
        EXPECT_EQ(g.column(2), k.kept) << k.text;
        EXPECT_EQ(g.column(2, RF_FILTER), k.out) << k.text;
    }
}

TEST(Filter, AComputedFieldChangedBetweenTwoFiltersIsEvaluatedAnew)
{
    Grid g(kComputes);
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (int32_t x = 1; x <= 5; ++x)
        g.add(x);
    ASSERT_EQ(rfOpSetFilter(g.inst, "plus > 8"), 0);
    rfOpFilter(g.inst);
    EXPECT_EQ(g.column(2), "4 5") << "plus 9 and 11";
    char* error = rfModifyCore(g.inst, "twice.expression='x * 10'");
    EXPECT_EQ(error, nullptr) << (error ? error : "");
    /* the same text again: the filtered rows come back and every row is judged by plus = x * 10 + 1 */
    ASSERT_EQ(rfOpSetFilter(g.inst, "plus > 8"), 0);
    EXPECT_EQ(rfOpFilter(g.inst), 0);
    EXPECT_EQ(g.column(2), "4 5 3 2 1");
    ASSERT_EQ(rfOpSetFilter(g.inst, "plus > 35"), 0);
    EXPECT_EQ(rfOpFilter(g.inst), 3);
    EXPECT_EQ(g.column(2), "4 5");
    EXPECT_EQ(g.column(2, RF_FILTER), "1 2 3");
}

LRESULT CALLBACK plainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(Filter, AGridWithoutAWindowRepaintsNoOtherWindow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = plainWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SortFilterTestPlain";
    RegisterClassA(&wc);
    /* topmost in a corner: no window of another program uncovers it while the grid filters */
    HWND other = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "other", WS_POPUP | WS_VISIBLE,
                                 1150, 920, 100, 80, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(other, nullptr);
    UpdateWindow(other);
    ValidateRect(other, nullptr);
    ASSERT_FALSE(GetUpdateRect(other, nullptr, FALSE));
    {
        Grid g(kComputes);
        ASSERT_NE(g.inst, nullptr) << g.error;
        for (int32_t x = 1; x <= 5; ++x)
            g.add(x);
        ASSERT_EQ(rfOpSetFilter(g.inst, "twice > 5"), 0);
        rfOpFilter(g.inst);
        ASSERT_EQ(rfOpSetSort(g.inst, "twice D"), 1);
        rfOpSort(g.inst);
        EXPECT_EQ(g.column(2), "5 4 3");
    }
    EXPECT_FALSE(GetUpdateRect(other, nullptr, FALSE)) << "the computed fields' repaint reached another window";
    DestroyWindow(other);
}

TEST(Find, ByExpressionWalkingEitherWayWithTheCompiledTextKept)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (int32_t x : {5, 7, 5, 9})
        g.add(x);
    const struct {
        const char* text;
        long start, end, found;
    } kCases[] = {
        {"x = 5", 1, 4, 1}, {"x = 5", 2, 4, 3},   {"x = 5", 4, 1, 3},
        {"x = 9", 1, 3, 0}, {"x = 9", 9, 1, 4}, /* a start beyond the rows starts at the last */
        {"x = 7", 0, 0, 0},                     /* 0 and 0: only the first row */
        {"x = 5", 0, 0, 1}, {"x > 100", 1, 4, 0},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(rfFindRow(g.inst, k.text, k.start, k.end), k.found) << k.text << " " << k.start << ".." << k.end;
    RF_EXPR_NODE* cached = g.def()->find_expression;
    EXPECT_EQ(rfFindRow(g.inst, "x > 100", 1, 4), 0);
    EXPECT_EQ(g.def()->find_expression, cached) << "the same text compiles once";
    EXPECT_EQ(rfFindRow(g.inst, "x >", 1, 4), RF_E_NO_GRID);
    EXPECT_EQ(g.def()->find_expression, cached) << "a bad text keeps the cache";
    EXPECT_EQ(rfFindRow(g.inst, nullptr, 1, 4), RF_E_NO_GRID);
    EXPECT_EQ(rfFindRow(nullptr, "x = 5", 1, 4), RF_E_NO_GRID);
}

TEST(Find, RequiredItemsLeftNull)
{
    /* x is required (an edit style with the required bit), salary is not */
    Grid g("column(band=detail id=2 name=x x=\"1\" y=\"1\" height=\"1\" width=\"1\" edit.required=yes)\n"
           "column(band=detail id=3 name=salary x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.add("a", 1, 1);
    g.add("b", nullptr);
    g.add("c", nullptr);
    long row = 1;
    short column = 1;
    char name[64] = "junk";
    EXPECT_EQ(rfFindRequiredWorker(g.inst, RF_PRIMARY, &row, &column, name, 0), 0);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    EXPECT_STREQ(name, "x");
    /* from the last column of a row the search goes on at column 1 of the next */
    row = 2;
    column = 5;
    EXPECT_EQ(rfFindRequiredWorker(g.inst, RF_PRIMARY, &row, &column, name, 0), 0);
    EXPECT_EQ(row, 3);
    /* updated only: rows never modified are skipped */
    row = 1;
    column = 1;
    EXPECT_EQ(rfFindRequiredWorker(g.inst, RF_PRIMARY, &row, &column, name, 1), 0);
    EXPECT_EQ(row, 0) << "no modified row";
    EXPECT_STREQ(name, "");
    EXPECT_EQ(rfFindRequiredWorker(g.inst, RF_PRIMARY, nullptr, &column, name, 0), RF_E_NO_GRID);
}

}  // namespace
