/* Tree operations (copy, free, equality, searches, row offsets, node facts) and the registration
 * of aggregates in their scope lists, on trees parsed against the fixture grid. */
#include <gtest/gtest.h>
#include <string.h>
#include "expr_fixture.h"

namespace {

long usedBlocks(qwstg_context* stg)
{
    qwstg_statistics st;
    qwstg_stat(stg, &st);
    return st.used_blocks;
}

RF_EXPR_NODE* exprOf(RF_EXPR_NODE* root)
{
    return reinterpret_cast<RF_EXPR_ROOT*>(root)->expr;
}

TEST(ExprTree, FreeGivesBackEveryBlockOnceEvenWithSharedPercentArgument)
{
    static const char* const texts[] = {
        "percent(salary * 2 for group 1)", "cumulativepercent(salary + dept)", "'x' + emp_name + string(hired)",
        "case(dept when 1 then 'a' else 'b')", "sum(salary distinct dept, emp_name)", "dept in (1, 2)",
    };
    for (const char* text : texts) {
        ExprGrid g;
        long before = usedBlocks(g.grid.stg);
        RF_EXPR_NODE* root = g.parse(text, RF_ANY_ROOT);
        ASSERT_NE(root, nullptr) << text << ": " << g.message;
        EXPECT_GT(usedBlocks(g.grid.stg), before);
        rfExprFree(g.grid.stg, root);
        /* a DISTINCT list and its expressions stay with the pool by design */
        long distinct = strstr(text, "distinct") ? 3 : 0;
        EXPECT_EQ(usedBlocks(g.grid.stg), before + distinct) << text;
    }
}

TEST(ExprTree, FailedParseLeavesNothingBehind)
{
    ExprGrid g;
    long before = usedBlocks(g.grid.stg);
    EXPECT_EQ(g.parse("if(salary > 1, 'abc' + emp_name, 2)", RF_ANY_ROOT), nullptr);
    EXPECT_EQ(usedBlocks(g.grid.stg), before);
}

TEST(ExprTree, SharedRootIsNotFreed)
{
    ExprGrid g;
    auto* r = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("5\tsalary", RF_ROOT_INTEGER, 1));
    ASSERT_NE(r, nullptr);
    r->shared = 1;
    long before = usedBlocks(g.grid.stg);
    rfExprFree(g.grid.stg, reinterpret_cast<RF_EXPR_NODE*>(r));
    EXPECT_EQ(usedBlocks(g.grid.stg), before);
    EXPECT_EQ(r->raw_value, 5);
}

TEST(ExprTree, CopyIsDeepAndSubstitutesAtSigns)
{
    ExprGrid g;
    RF_EXPR_NODE* percent = g.parse("percent(salary)", RF_ROOT_NUMBER);
    RF_EXPR_NODE* copy = rfExprCopy(g.grid.stg, nullptr, percent, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* div = reinterpret_cast<RF_EXPR_BINARY*>(exprOf(copy));
    auto* sum = reinterpret_cast<RF_EXPR_AGGREGATE*>(div->right);
    EXPECT_NE(div->left, sum->arg); /* two separate copies of the shared argument */
    EXPECT_EQ(rfExprEqual(copy, percent), 1);
    EXPECT_NE(reinterpret_cast<RF_EXPR_ROOT*>(copy)->text, reinterpret_cast<RF_EXPR_ROOT*>(percent)->text);
    rfExprFree(g.grid.stg, copy);

    RF_EXPR_NODE* str = g.parse("'x@y'", RF_ROOT_STRING);
    RF_EXPR_NODE* sub = rfExprCopy(g.grid.stg, nullptr, str, "abc");
    EXPECT_STREQ(reinterpret_cast<RF_EXPR_STRCONST*>(exprOf(sub))->string->text, "xabcy");
    EXPECT_STREQ(reinterpret_cast<RF_EXPR_STRCONST*>(exprOf(str))->string->text, "x@y");

    auto* fixed = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("x@y", RF_ROOT_STRING_CONST, 1));
    auto* fixed_copy = reinterpret_cast<RF_EXPR_ROOT*>(rfExprCopy(g.grid.stg, nullptr, reinterpret_cast<RF_EXPR_NODE*>(fixed), "abc"));
    EXPECT_STREQ(fixed_copy->constant_text, "x@y");
    EXPECT_NE(fixed_copy->constant_text, fixed->constant_text);

    /* nodes without a copy rule copy to null */
    RF_EXPR_AGGREF ref{RF_AGGR_RESULT, 0, 0, 0};
    EXPECT_EQ(rfExprCopy(g.grid.stg, nullptr, reinterpret_cast<RF_EXPR_NODE*>(&ref), nullptr), nullptr);
}

TEST(ExprTree, Equality)
{
    static const struct {
        const char* a;
        const char* b;
        int equal;
    } cases[] = {
        {"sum(salary for group 1)", "sum(salary for group 2)", 0},
        {"sum(salary distinct dept)", "sum(salary distinct dept)", 1},
        {"sum(salary distinct)", "sum(salary)", 0},
        {"salary[-1] + 1", "salary[-1] + 1", 1},
        {"salary[-1] + 1", "salary + 1", 0},
        {"salary.original", "salary", 0},
        {"'abc' + emp_name", "'abc' + emp_name", 1},
        {"'abc' + emp_name", "'abd' + emp_name", 0},
        {"large(salary, dept, 3)", "large(salary, dept, 2)", 0},
        {"hired = 2024-01-31", "hired = 2024-01-31", 1},
        {"case(dept when 1 then 'a')", "case(dept when 1 then 'a')", 1},
        {"case(dept when 1 then 'a')", "case(dept when 2 then 'a')", 0},
    };
    for (const auto& c : cases) {
        ExprGrid g;
        RF_EXPR_NODE* a = g.parse(c.a, RF_ANY_ROOT);
        RF_EXPR_NODE* b = g.parse(c.b, RF_ANY_ROOT);
        ASSERT_TRUE(a && b) << c.a << " / " << c.b << ": " << g.message;
        EXPECT_EQ(rfExprEqual(a, b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_EQ(rfExprEqual(nullptr, nullptr), 1);
}

TEST(ExprTree, SearchesDoNotEnterFormatRoots)
{
    ExprGrid g;
    EXPECT_EQ(rfExprHasAggregate(g.parse("if(salary > 0, sum(salary), 0)", RF_ANY_ROOT)), 1);
    EXPECT_EQ(rfExprHasAggregate(g.parse("\tstring(sum(salary))", RF_ROOT_FORMAT, 1)), 0);
    EXPECT_EQ(rfExprHasAggregate(g.parse("salary * 2", RF_ANY_ROOT)), 0);

    shlist* list = shlist_new(g.grid.stg, nullptr);
    RF_LIST_HOLDER holder{g.grid.stg, nullptr, list};
    rfExprCollectColumnRefs(&holder, g.parse("salary + dept * salary[1]", RF_ANY_ROOT));
    EXPECT_EQ(shlist_get_count(list), 3);
    rfExprCollectCrosstabAggr(&holder, g.parse("crosstabsum(1) + crosstabavg(2, 1, 'k')", RF_ANY_ROOT));
    EXPECT_EQ(shlist_get_count(list), 5);
}

TEST(ExprTree, SetRowOffsetReachesColumnsAndGetRow)
{
    ExprGrid g;
    RF_EXPR_NODE* r = g.parse("salary + getrow() + crosstabsum(1)", RF_ANY_ROOT);
    ASSERT_NE(r, nullptr) << g.message;
    rfExprSetRowOffset(r, -2);
    EXPECT_EQ(dump(r), "R35((49 (49 #2[-2] (148)) (191)))");
    auto* outer = reinterpret_cast<RF_EXPR_BINARY*>(exprOf(r));
    auto* inner = reinterpret_cast<RF_EXPR_BINARY*>(outer->left);
    EXPECT_EQ(reinterpret_cast<RF_EXPR_ROWARG*>(inner->right)->row_offset, -2);
    EXPECT_EQ(reinterpret_cast<RF_EXPR_XTAB_SHORT*>(outer->right)->row_offset, -2);
}

TEST(ExprTree, NodeTypesAndSizes)
{
    EXPECT_EQ(rfExprNodeType(nullptr), RF_TYPE_UNKNOWN);
    RF_EXPR_LISTNODE empty{RF_EXPR_LIST, 0, nullptr, 0, {nullptr}};
    EXPECT_EQ(rfExprNodeType(reinterpret_cast<RF_EXPR_NODE*>(&empty)), RF_TYPE_UNKNOWN);
    RF_EXPR_NODE odd{300, 0};
    EXPECT_EQ(rfExprNodeType(&odd), RF_TYPE_UNKNOWN);
    EXPECT_EQ(rfExprNodeSize(&odd), 40u);

    ExprGrid g;
    auto* in = reinterpret_cast<RF_EXPR_BINARY*>(exprOf(g.parse("emp_name in ('a', 'b')", RF_ROOT_BOOLEAN)));
    EXPECT_EQ(rfExprNodeType(reinterpret_cast<RF_EXPR_NODE*>(in)), RF_TYPE_BOOLEAN);
    EXPECT_EQ(rfExprNodeType(in->right), RF_TYPE_STRING);
    EXPECT_EQ(rfExprNodeSize(in->right), 16u); /* 8 + 4 per element */

    static const struct {
        unsigned code;
        size_t size;
    } sizes[] = {{RF_OP_ADD, 12}, {RF_OP_NOT, 8}, {100, 16}, {102, 20}, {130, 4},
                 {RF_CONST_NUMBER, 12}, {RF_CONST_STRING, 8}, {RF_CONST_DATE, 16}, {RF_COL_NUMBER, 10},
                 {RF_COMPUTE_STRING, 12}, {RF_ARG_NUMBER, 6}, {RF_FN_SUM, 16}, {RF_FN_LARGE, 24},
                 {RF_AGGR_RESULT, 8}, {RF_FN_CROSSTABSUM, 8}, {RF_FN_CROSSTABSUM3, 16}, {220, 40},
                 {34, 20}, {35, 36}, {36, 28}, {37, 24}, {38, 28}, {39, 40}, {42, 16}, {43, 28}, {247, 40}};
    for (const auto& s : sizes) {
        RF_EXPR_NODE n{static_cast<uint16_t>(s.code), 0};
        EXPECT_EQ(rfExprNodeSize(&n), s.size) << s.code;
    }
}

/* ---- Aggregate registration. */

RF_EXPR_NODE* registered(ExprGrid& g, const char* text)
{
    RF_EXPR_NODE* root = g.parse(text, RF_ANY_ROOT);
    EXPECT_NE(root, nullptr) << text << ": " << g.message;
    EXPECT_EQ(rfExprRegisterAggregates(&g.grid, root), 1);
    return root;
}

TEST(ExprAggregates, EqualAggregatesOfOneScopeShareASlot)
{
    ExprGrid g;
    RF_EXPR_NODE* a = registered(g, "sum(salary for group 1)");
    RF_EXPR_NODE* b = registered(g, "sum(salary for group 1) + 1");
    RF_EXPR_NODE* c = registered(g, "sum(salary for group 2)");
    EXPECT_EQ(dump(a), "R35((91 0:0))");
    EXPECT_EQ(dump(b), "R35((49 (91 0:0) 1))");
    EXPECT_EQ(dump(c), "R35((91 1:0))");
    ASSERT_NE(g.grid.groups[0].aggregates, nullptr);
    EXPECT_EQ(g.grid.groups[0].aggregates->count, 1);
    EXPECT_EQ(g.grid.groups[1].aggregates->count, 1);
    EXPECT_EQ(dump(g.grid.groups[0].aggregates->entries[0]), "(53:0 #2)");
    /* a second registration finds only references */
    EXPECT_EQ(rfExprRegisterAggregates(&g.grid, b), 1);
    EXPECT_EQ(g.grid.groups[0].aggregates->count, 1);
}

TEST(ExprAggregates, ScopesGoToTheirHolders)
{
    ExprGrid g;
    registered(g, "sum(salary) + avg(salary for page) + max(dept for graph)");
    ASSERT_NE(g.def.table_aggregates, nullptr);
    EXPECT_EQ(g.def.table_aggregates->count, 1);
    EXPECT_EQ(rfExprAggregateList(&g.grid, RF_SCOPE_PAGE)->count, 1);
    EXPECT_EQ(rfExprAggregateList(&g.grid, RF_SCOPE_OBJECT)->count, 1);
    /* object scope never shares */
    registered(g, "max(dept for graph)");
    EXPECT_EQ(rfExprAggregateList(&g.grid, RF_SCOPE_OBJECT)->count, 2);
}

TEST(ExprAggregates, CumulativeSumMakesTheListNonSharing)
{
    ExprGrid g;
    RF_EXPR_NODE* cum = registered(g, "cumulativesum(salary)");
    registered(g, "sum(salary)");
    registered(g, "sum(salary)");
    EXPECT_EQ(dump(cum), "R35((170 -1:0))");
    EXPECT_EQ(g.def.table_aggregates->no_sharing, 1);
    EXPECT_EQ(g.def.table_aggregates->count, 3);
}

TEST(ExprAggregates, RankedAggregatesAreAlwaysAppended)
{
    ExprGrid g;
    registered(g, "large(salary, dept, 3 for graph)");
    registered(g, "large(salary, dept, 3 for graph)");
    registered(g, "small(emp_name, dept, 1)");
    registered(g, "small(emp_name, dept, 1)");
    EXPECT_EQ(rfExprAggregateList(&g.grid, RF_SCOPE_OBJECT)->count, 2);
    EXPECT_EQ(g.def.table_aggregates->count, 2);
}

TEST(ExprAggregates, PercentDividesByAReferenceAndFreesASharedDuplicateSafely)
{
    ExprGrid g;
    RF_EXPR_NODE* first = registered(g, "percent(salary for group 1)");
    EXPECT_EQ(dump(first), "R35((51 #2 (91 0:0)))");
    registered(g, "sum(salary for group 1)");
    /* an equal SUM found in the list: the duplicate is freed without the argument it shares */
    RF_EXPR_NODE* second = registered(g, "percent(salary for group 1) * 100");
    EXPECT_EQ(dump(second), "R35((48 (51 #2 (91 0:0)) 100))");
    EXPECT_EQ(g.grid.groups[0].aggregates->count, 1);
}

} // namespace
