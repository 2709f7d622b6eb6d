// The compiler of grid expressions into client script, over the computed fields and validation
// rules of a compiled grid: the function bodies with their null guards and temporaries, the forms
// of operators and functions, the sections the code calls, the forms that have no client form,
// and the expression functions a page gets for its column definitions.
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/web/web.h"
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qw::grid::web;

namespace {

// Columns: 1 name (char), 2 n (long), 3 d (date).
std::string Grid(const std::string& expression, const std::string& more = "")
{
    // The expression lands between double quotes in the syntax, so test expressions put their own
    // strings in single quotes. The compute sits in the detail band, where Compile looks for it,
    // and the rule on n is what PageFunctions expects back as a validate function.
    return "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\n"
           "table(column=(type=char(20) name=name) column=(type=long name=n validation=\"n > 0\") "
           "column=(type=date name=d))\n"
           "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
           "compute(band=detail expression=\"" +
           expression + "\" name=c x=\"70\" y=\"0\" width=\"60\" height=\"16\")\n" + more;
}

// Copies of what one compilation gave, so a test can read them after the script context they came
// from is freed.
struct Compiled {
    // False when the compiler gave no body, and also when the grid syntax itself did not compile.
    bool ok;
    std::string body;
    // Script sections in the order the compiler listed them, repeats kept.
    std::vector<std::string> sections;
};

class ExprScript : public ::testing::Test {
protected:
    // Frees the grid of the call before and compiles a new one, so a test may call this in a loop.
    // The new grid stays in grid_ because Run reads the expression tree that hangs on it.
    Compiled Compile(const std::string& expression, int mode, int js40 = 1)
    {
        if (grid_)
            rfFree(grid_);
        // Assigned even when compilation fails: grid_ is then null and TearDown does not free the
        // old grid a second time.
        grid_ = qwt::CompileGrid(Grid(expression).c_str());
        if (!grid_)
            return {false, "(no grid)", {}};
        RF_GOB* compute = nullptr;
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            if (o->kind == RF_KIND_COMPUTE)
                compute = o;
        return Run(static_cast<RF_GOB_COMPUTE*>(compute->part)->expression, mode, js40);
    }
    Compiled Run(const RF_EXPR_NODE* root, int mode, int js40)
    {
        RF_EXPR_SCRIPT_CTX c;
        rfExprScriptInit(&c, js40);
        std::vector<const char*> sections;
        const char* body = rfExprScriptCompile(&c, mode, root, "result", &sections);
        // A null body means the expression has no client form. The body here and the section names
        // in the loop are copied before rfExprScriptFree gives up the context that produced them.
        Compiled out{body != nullptr, body ? body : "", {}};
        for (const char* s : sections)
            out.sections.push_back(s);
        rfExprScriptFree(&c);
        return out;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(ExprScript, Bodies)
{
    struct Case {
        const char* expression;
        int mode;
        const char* body;
    };
    // Fields are read by column number, so n is index 2, and n[1] reads the row after the current
    // one. A null operand makes a number or string result null but a comparison false. isnull
    // tests the temporary itself and needs no guard; on a literal it is plain false. 0.1 is
    // written with twenty significant digits, 1e21 with an exponent. The slash of an end tag is
    // escaped in the leading comment as well as in the literal, since an end tag in either could
    // close the script element.
    const Case cases[] = {
        {"1", RFXS_NUMBER, "    /* 1 */\r\n    result = 1;\r\n"},
        {"n + 1", RFXS_NUMBER,
         "    /* n + 1 */\r\n    var temp0 = exprCtx.rf.rows[exprCtx.row][2];\r\n    if (temp0 == null)\r\n"
         "        result = null;\r\n    else\r\n        result = (temp0 + 1);\r\n"},
        {"n > 0", RFXS_BOOLEAN,
         "    /* n > 0 */\r\n    var temp0 = exprCtx.rf.rows[exprCtx.row][2];\r\n    var bool_temp1;\r\n"
         "    if (temp0 == null)\r\n        bool_temp1 = false;\r\n    else\r\n        bool_temp1 = (temp0 > "
         "0);\r\n"
         "    result = bool_temp1;\r\n"},
        {"n[1]", RFXS_NUMBER,
         "    /* n[1] */\r\n    var temp0 = exprCtx.rf.rows[exprCtx.row+1][2];\r\n    if (temp0 == null)\r\n"
         "        result = null;\r\n    else\r\n        result = temp0;\r\n"},
        {"0.1 + 123.5 + 1e21", RFXS_NUMBER,
         "    /* 0.1 + 123.5 + 1e21 */\r\n    result = ((0.10000000000000000555 + 123.5) + 1e+21);\r\n"},
        {"isnull(n)", RFXS_BOOLEAN,
         "    /* isnull(n) */\r\n    var temp0 = exprCtx.rf.rows[exprCtx.row][2];\r\n    result = (temp0 == "
         "null);\r\n"},
        {"isnull(1)", RFXS_BOOLEAN, "    /* isnull(1) */\r\n    result = false;\r\n"},
        {"upper(name) + '</x>'", RFXS_STRING,
         "    /* upper(name) + '<\\/x>' */\r\n    var temp0 = exprCtx.rf.rows[exprCtx.row][1];\r\n"
         "    if (temp0 == null)\r\n        result = null;\r\n    else\r\n"
         "        result = (temp0.toUpperCase() + \"<\\/x>\");\r\n"},
    };
    for (const Case& c : cases) {
        const Compiled r = Compile(c.expression, c.mode);
        EXPECT_TRUE(r.ok) << c.expression;
        EXPECT_EQ(r.body, c.body) << c.expression;
    }
}

TEST_F(ExprScript, ConditionalTakesItsTemporaryFirst)
{
    // The if takes number 0 before its condition is compiled, though cond_temp0 is declared after
    // temp1 and bool_temp2: one counter serves all three kinds of name. Each branch is a block
    // with its own reads, so n is fetched again as temp3 only when that branch runs. A null from
    // the branch passes into cond_temp0 and is caught by the last test.
    const Compiled r = Compile("if(n > 0, n, 0)", RFXS_NUMBER);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(
        r.body,
        "    /* if(n > 0, n, 0) */\r\n"
        "    var temp1 = exprCtx.rf.rows[exprCtx.row][2];\r\n"
        "    var bool_temp2;\r\n"
        "    if (temp1 == null)\r\n        bool_temp2 = false;\r\n    else\r\n        bool_temp2 = (temp1 > "
        "0);\r\n"
        "    var cond_temp0;\r\n"
        "    if (bool_temp2)\r\n"
        "        {\r\n"
        "        var temp3 = exprCtx.rf.rows[exprCtx.row][2];\r\n"
        "        cond_temp0 = temp3;\r\n"
        "        }\r\n"
        "    else\r\n"
        "        {\r\n"
        "        cond_temp0 = 0;\r\n"
        "        }\r\n"
        "    if (cond_temp0 == null)\r\n        result = null;\r\n    else\r\n        result = cond_temp0;\r\n");
}

TEST_F(ExprScript, SectionsAndLists)
{
    Compiled r = Compile("n in (1, 2)", RFXS_BOOLEAN);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.body.find("bool_temp1 = RF_In(temp0,1,2);"), std::string::npos) << r.body;
    EXPECT_EQ(r.sections, std::vector<std::string>{"RF_In"});

    r = Compile("string(d, 'yyyy')", RFXS_STRING);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.body.find("RF_FormatDate(\"yyyy\", temp0)"), std::string::npos) << r.body;
    EXPECT_EQ(r.sections, (std::vector<std::string>{"DatetimeManagement", "RF_FormatDate"}));

    r = Compile("daysafter(d, today())", RFXS_NUMBER);
    ASSERT_TRUE(r.ok);
    // DatetimeManagement stands twice: repeats are not removed, so a reader of the list must cope
    // with a name it has already met.
    EXPECT_EQ(r.sections, (std::vector<std::string>{"DatetimeManagement", "RF_DaysAfter", "DatetimeManagement"}));
}

TEST_F(ExprScript, FormsWithoutClientScript)
{
    struct Case {
        const char* expression;
        int mode;
        int js40;
        bool ok;
    };
    // The aggregate has no form even with js40 set. match fails with js40 at 0 and compiles with
    // 1, while pageacross() compiles without it.
    const Case cases[] = {
        {"sum(n for all)", RFXS_NUMBER, 1, false},   {"match(name, 'a')", RFXS_BOOLEAN, 0, false},
        {"match(name, 'a')", RFXS_BOOLEAN, 1, true}, {"asc(name)", RFXS_NUMBER, 0, false},
        {"pageacross() + 1", RFXS_NUMBER, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compile(c.expression, c.mode, c.js40).ok, c.ok) << c.expression << " js40 " << c.js40;
    // A temporary's number is hexadecimal: the eleventh is tempA.
    const Compiled r = Compile("n + n + n + n + n + n + n + n + n + n + n", RFXS_NUMBER);
    // Each of the eleven reads of n takes a temporary of its own, numbered 0 to 10; equal reads
    // are not shared.
    EXPECT_NE(r.body.find("var tempA = "), std::string::npos) << r.body;
}

TEST_F(ExprScript, PageFunctions)
{
    // An input form's column definitions carry the validation rule as a named function; an
    // expression without a client form leaves a comment and no function.
    if (grid_)
        rfFree(grid_);
    grid_ = qwt::CompileGrid(Grid("n * 2",
                                  "column(band=detail id=2 name=n x=\"140\" y=\"0\" width=\"60\" height=\"16\" "
                                  "tabsequence=20)\n"
                                  "htmlgen(browser=\"Mozilla/4.0 (compatible; MSIE 5.5; Windows)\")\ndata(\"a\" 1 "
                                  "2001-01-01)\n")
                                 .c_str());
    ASSERT_NE(grid_, nullptr);
    // Grid has no argument for the rowframe line, so the flag is set straight on the instance,
    // before setup runs.
    grid_->state_flags |= RF_STATE_HTMLRF;
    rfSetupInstance(grid_);
    // Both writers start with no text and no capacity. What the generator leaves in them belongs
    // to the grid's storage and is given back to it below, while the grid still lives.
    RF_SYNTAX_WRITER h{grid_->stg, grid_->stg_pool, nullptr, 0, 0, 0};
    RF_SYNTAX_WRITER b{grid_->stg, grid_->stg_pool, nullptr, 0, 0, 0};
    rfHtmlPageText(grid_, 0, 0, b.stg, b.pool, &h.text, &h.capacity, &h.length, &b.text, &b.capacity, &b.length);
    const std::string page = b.text ? b.text : "";
    qwstg_fee(grid_->stg, h.text);
    qwstg_fee(grid_->stg, b.text);
    EXPECT_NE(page.find("function htmlrf_n_validate(exprCtx)"), std::string::npos) << page;
    // The fifth constructor argument names the rule's function, which ties the column to the
    // definition checked above.
    EXPECT_NE(
        page.find("htmlrf.cols[2] = new HTRF_ColumnClass(2,'n',RF_IntParse,RF_IsNumber,htmlrf_n_validate,null,"),
        std::string::npos)
        << page;
    EXPECT_NE(page.find("function htmlrf_c_compute(exprCtx)"), std::string::npos) << page;
}

}  // namespace
