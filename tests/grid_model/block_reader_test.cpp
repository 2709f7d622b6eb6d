/* The compiler helpers that the block readers of other subsystems call, over a compiled grid. */
#include <gtest/gtest.h>
#include <string.h>
#include "grid/model/model.h"

namespace {

// The context only borrows the storage, pool and instance of the compiled grid, so the grid must
// stay alive for as long as the helpers are called with ctx.
struct Reader {
    explicit Reader(const char* text)
    {
        inst = rfCompile("release 9;\ntable(column=(type=number name=salary))", nullptr, nullptr, 0);
        // Clearing the context gives the tests a known start: error is 0 until a helper fails.
        memset(&ctx, 0, sizeof ctx);
        ctx.stg = inst->stg;
        ctx.pool = inst->stg_pool;
        ctx.instance = inst;
        ctx.section = "export.xml(...)";
        ctx.tok = shtokenInit(inst->stg, nullptr, text);
    }
    ~Reader()
    {
        // The tokenizer was set up on the grid's storage, so it ends before the grid is freed.
        shtokenEnd(ctx.tok);
        rfFree(inst);
    }
    RF_INSTANCE* inst;
    RF_SYNTAX_CONTEXT ctx;
};

TEST(BlockReaderHelpers, ReadValuesInTurn)
{
    // Each call below consumes the next item of this text, so the calls must keep its order. The
    // final 2 is left over for the failing reads.
    Reader r("= \"1\tsalary > 0\" yes 'abc' -12 keyword \"7\" \"Emp\" NO 2");
    EXPECT_EQ(rfSyntaxExpect(&r.ctx), 1);
    // Starting at -1 makes the later check for 0 prove that the helper wrote the flag.
    int failed = -1;
    auto* b = reinterpret_cast<RF_EXPR_ROOT_BOOL*>(rfSyntaxParseExpr(&r.ctx, &failed, RF_ROOT_BOOLEAN));
    ASSERT_NE(b, nullptr) << r.ctx.message;
    EXPECT_EQ(failed, 0);
    // The tab splits the value: 1 before it is the constant, salary > 0 after it becomes expr.
    EXPECT_EQ(b->constant, 1);
    ASSERT_NE(b->expr, nullptr);
    EXPECT_EQ(rfSyntaxParseBoolean(&r.ctx, &failed), 1);
    EXPECT_EQ(failed, 0);
    char* s = rfSyntaxParseString(&r.ctx);
    EXPECT_STREQ(s, "abc");
    RF_ATTR_VALUE* v = nullptr;
    ASSERT_EQ(rfSyntaxParseAttrValue(&r.ctx, &v), 1);
    EXPECT_EQ(v->code, RF_ROOT_INTEGER);
    EXPECT_EQ(v->raw_value, -12);
    ASSERT_EQ(rfSyntaxParseAttrValue(&r.ctx, &v), 1);
    EXPECT_EQ(v->code, RF_ROOT_STRING_CONST);
    EXPECT_STREQ(v->constant_text, "keyword");
    ASSERT_EQ(rfSyntaxParseAttrValue(&r.ctx, &v), 1);
    // A quoted 7 still yields the number 7, while the quoted Emp below yields text.
    EXPECT_EQ(v->raw_value, 7);
    ASSERT_EQ(rfSyntaxParseAttrValue(&r.ctx, &v), 1);
    EXPECT_STREQ(v->constant_text, "Emp");
    EXPECT_EQ(rfSyntaxParseBoolean(&r.ctx, &failed), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(r.ctx.error, 0);
    /* a value of another kind sets the error state, and the first error stays */
    EXPECT_EQ(rfSyntaxParseString(&r.ctx), nullptr);
    EXPECT_EQ(rfSyntaxExpect(&r.ctx), 0);
    EXPECT_EQ(r.ctx.error, 1);
    EXPECT_NE(strstr(r.ctx.message, "'='"), nullptr) << r.ctx.message;
    rfSyntaxParseBoolean(&r.ctx, &failed);
    EXPECT_EQ(failed, 1);
    EXPECT_NE(strstr(r.ctx.message, "'='"), nullptr);
}

TEST(BlockReaderHelpers, BadExpressionReportsTheParserMessage)
{
    Reader r("\"0\tsalary +\"");
    int failed = 0;
    EXPECT_EQ(rfSyntaxParseExpr(&r.ctx, &failed, RF_ROOT_INTEGER), nullptr);
    EXPECT_EQ(failed, 1);
    EXPECT_NE(strstr(r.ctx.message, "Expression is not valid."), nullptr) << r.ctx.message;
}

TEST(BlockReaderHelpers, RegisteredNamesShareEqualRoots)
{
    // Registering the second 5 answers the first one's pointer and sets its shared mark; 6 equals
    // nothing registered before and stays unshared.
    Reader r("\"5\" \"5\" \"6\"");
    int failed = 0;
    RF_ATTR_VALUE* a = rfSyntaxRegisterName(&r.ctx, rfSyntaxParseExpr(&r.ctx, &failed, RF_ROOT_INTEGER));
    RF_ATTR_VALUE* b = rfSyntaxRegisterName(&r.ctx, rfSyntaxParseExpr(&r.ctx, &failed, RF_ROOT_INTEGER));
    RF_ATTR_VALUE* c = rfSyntaxRegisterName(&r.ctx, rfSyntaxParseExpr(&r.ctx, &failed, RF_ROOT_INTEGER));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->shared, 1);
    EXPECT_NE(a, c);
    EXPECT_EQ(c->shared, 0);
}

} // namespace
