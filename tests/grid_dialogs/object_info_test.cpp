/* The object information for design tools: the function templates with their aggregation range,
 * and the checks of an expression, a filter and an expression list against a list of columns
 * without a grid, each with the message that refuses it. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"

namespace {

// The function templates are read through a real list box and through a plain pointer array, which
// shows where the aggregation range is put in. The expression checks run without a grid: a Check
// holds the storage context, the pool and the column table, and hands out one RF_INFO_CHECK that
// is filled again for the next text. A check returns its answer and leaves its message in that
// same structure, so the message must be read before the next text goes in. Only the last test
// compiles a grid.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

TEST(InfoFunctions, TheTemplatesTakeTheAggregationRange)
{
    HWND box = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(box);
    const struct {
        // Zero and -1 mean all, -2 page, -3 crosstab and a positive number that group; the unknown
        // code -7 falls back to all.
        int16_t range;
        const char* avg;   /* row 6 of the list */
        const char* count; /* row 12 */
    } cases[] = {
        {-1, "avg( #x for all )", "count( #x for all )"},
        {0, "avg( #x for all )", "count( #x for all )"},
        {-2, "avg( #x for page )", "count( #x for page )"},
        {-3, "avg( #x for crosstab )", "count( #x for crosstab )"},
        {2, "avg( #x for group 2 )", "count( #x for group 2 )"},
        {-7, "avg( #x for all )", "count( #x for all )"},
    };
    for (const auto& c : cases) {
        // Emptied for each range, so that the 108 rows counted below come from this call alone.
        SendMessageA(box, LB_RESETCONTENT, 0, 0);
        long count = 0;
        EXPECT_EQ(rfInfoFunctions(nullptr, box, c.range, &count, nullptr), 108);
        EXPECT_EQ(count, 108);
        ASSERT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 108);
        char text[128];
        // LB_GETTEXT counts from 0, so index 5 is row 6. It takes no buffer size, so text must be
        // large enough for the longest template read.
        SendMessageA(box, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, c.avg) << c.range;
        SendMessageA(box, LB_GETTEXT, 11, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, c.count) << c.range;
        SendMessageA(box, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, "abs( x )");
    }
    DestroyWindow(box);

    // The caller provides the array with room for the full count; index 107 is the last template.
    std::vector<const char*> raw(RF_INFO_FUNCTION_COUNT, nullptr);
    long count = 0;
    EXPECT_EQ(rfInfoFunctions(nullptr, nullptr, 2, &count, raw.data()), 108);
    EXPECT_STREQ(raw[0], "abs( x )");
    EXPECT_STREQ(raw[5], "avg( #x for %s )") << "the raw template, no range put in";
    EXPECT_STREQ(raw[12], "crosstabavg( 1 )");
    EXPECT_STREQ(raw[107], "year( d )");
    count = 0;
    EXPECT_EQ(rfInfoFunctions(nullptr, nullptr, 0, &count, nullptr), 108) << "neither: only the count";
    EXPECT_EQ(count, 108);
}

/* A check over the columns name (char), price (number) and day (date), made the way a design
 * tool makes it: its own storage context and pool. */
struct Check {
    // The structure is zeroed before its fields are set, so what the constructor does not name
    // starts as null or 0. The count of 4 includes the unused entry 0: the three columns sit at 1
    // to 3.
    Check()
    {
        stg = qwstg_begin(0);
        pool = qwstg_new_pool(stg);
        memset(&check, 0, sizeof check);
        check.expr.stg = stg;
        check.expr.pool = pool;
        check.expr.column_count = 4;
        columns[1] = {RF_COLTYPE_CHAR, 0, const_cast<char*>("name"), 0, 10};
        columns[2] = {RF_COLTYPE_NUMBER, 0, const_cast<char*>("price"), 0, 8};
        columns[3] = {RF_COLTYPE_DATE, 0, const_cast<char*>("day"), 0, 10};
        check.expr.columns = columns;
    }
    // The pool was made from this context and is not released separately.
    ~Check() { qwstg_end(stg); }
    // Puts a text into the shared structure and marks the error as stale, so a passing check has
    // to clear the message and a failing one has to write its own. The text is kept as a pointer
    // and must outlive the check.
    RF_INFO_CHECK* operator()(const char* text)
    {
        check.expr.text = text;
        strcpy(check.error, "stale");
        return &check;
    }
    qwstg_context* stg;
    qwstg_subpool* pool;
    // check.expr.columns points into this member, so a copied Check would still use the columns of
    // the first one.
    RF_EXPR_COLUMN_ENTRY columns[4] = {};
    RF_INFO_CHECK check;
};

TEST(InfoChecks, ExpressionsAndFiltersAreCheckedAgainstTheColumns)
{
    Check c;
    const struct {
        // Both verify functions have this signature, so one table can drive them.
        long(QWAPI* check)(RF_INFO_CHECK*);
        const char* text;
        long answer;
        const char* error; /* null: any parser message */
    } cases[] = {
        {rfInfoVerifyCompute, "price * 2 + len(name)", 1, ""},
        {rfInfoVerifyCompute, "name", 1, ""},
        {rfInfoVerifyCompute, "sum(price for all)", 1, ""},
        {rfInfoVerifyCompute, "price +", 0, nullptr},
        {rfInfoVerifyCompute, "nosuch * 2", 0, nullptr},
        {rfInfoVerifyFilter, "price > 2 and name = 'a'", 1, ""},
        {rfInfoVerifyFilter, "price + 1", 0, "Expression does not evaluate to true/false."},
        {rfInfoVerifyFilter, "sum(price for all) > 0", 0, "Expression cannot contain an aggregate function."},
        {rfInfoVerifyFilter, "price >", 0, nullptr},
    };
    for (const auto& k : cases) {
        // One Check serves the whole table, so a call that left its own pool or hash behind would
        // disturb the next case.
        RF_INFO_CHECK* check = c(k.text);
        EXPECT_EQ(k.check(check), k.answer) << k.text;
        if (k.error)
            EXPECT_STREQ(check->error, k.error) << k.text;
        else
            EXPECT_TRUE(check->error[0] && strcmp(check->error, "stale") != 0) << k.text << ": " << check->error;
        EXPECT_EQ(check->error_position, 0);
        EXPECT_EQ(check->expr.pool, c.pool) << "the caller's pool is back";
        EXPECT_EQ(check->expr.column_hash, nullptr) << "the hash went with the check";
    }
    EXPECT_EQ(c.columns[3].column, 3) << "entries numbered from 1";
    EXPECT_EQ(rfInfoVerifyCompute(nullptr), 0);
}

TEST(InfoChecks, AnExpressionListGivesItsItemsOrItsTree)
{
    Check c;
    // On success the result is a list of the item texts, which the caller frees; one unknown
    // column refuses the whole list with null and a message.
    shlist* items = rfInfoVerifyStmt(c("price, name, day"));
    ASSERT_TRUE(items) << c.check.error;
    std::vector<std::string> texts;
    for (auto* t = static_cast<char*>(shlist_get_first(items)); t; t = static_cast<char*>(shlist_get_next(items)))
        texts.push_back(t);
    EXPECT_EQ(texts, (std::vector<std::string>{"price", "name", "day"}));
    shlist_deleteFree(items);
    EXPECT_EQ(rfInfoVerifyStmt(c("price, nosuch")), nullptr);
    EXPECT_TRUE(c.check.error[0] && strcmp(c.check.error, "stale") != 0);

    RF_EXPR_NODE* tree = rfInfoParseStmt(c("price, name"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->code, RF_EXPR_LIST);
    // The node may be read as a list node only because its code is RF_EXPR_LIST; the count is that
    // of the two items.
    EXPECT_EQ(reinterpret_cast<RF_EXPR_LISTNODE*>(tree)->count, 2);
    // The tree belongs to the caller and is freed with the context it was parsed in.
    rfExprFree(c.stg, tree);
    EXPECT_EQ(rfInfoParseStmt(c("price, 1 +")), nullptr);
}

TEST(InfoChecks, TheProcessingCodeOfAGrid)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile("release 9;\nrowframe(units=1 processing=2)\ndetail(height=20)\n"
                                  "table(column=(type=long name=x))\n",
                                  error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    EXPECT_EQ(rfInfoProcessType(grid), 2);
    rfFree(grid);
    EXPECT_EQ(rfInfoProcessType(nullptr), 0);
}

} // namespace
