/* The expression parser: typed trees of operator, reference, call and aggregate texts, and the
 * first-error messages. Columns of the fixture: #1 emp_name char, #2 salary number, #3 dept long,
 * #4 hired date, #5 start_time time, #6 stamp datetime, #7 photo blob, #8 code char(5);
 * arguments $0 dept_arg number, $1 names string list, $2 when_arg date; two group levels. */
#include <gtest/gtest.h>
#include "expr_fixture.h"

namespace {

// One row of a parse table. A null tree marks a row that must fail, and only then is message
// compared; a row with a tree must leave the message empty.
struct Case {
    const char* text;
    // The kind asked of the parser, which is also the root code in the dump: 34 is true/false and
    // prints R34(...), 35 is a number, 37 a string.
    unsigned wanted;
    const char* tree; /* expected dump, or null when the parse fails */
    const char* message = "";
};

// Uses EXPECT throughout, so one bad row does not hide the rows after it. A parse that fails
// unexpectedly is still reported cleanly, because dump turns a null root into "null".
void check(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        // A new grid for each row keeps the context and message of one parse from reaching the
        // next.
        ExprGrid g;
        RF_EXPR_NODE* root = g.parse(c.text, c.wanted);
        if (c.tree) {
            EXPECT_EQ(dump(root), c.tree) << c.text;
            EXPECT_EQ(g.message, "") << c.text;
        } else {
            EXPECT_EQ(root, nullptr) << c.text;
            EXPECT_EQ(g.message, c.message) << c.text;
        }
    }
}

// The general syntax message; type, parenthesis, column and argument errors have texts of their
// own.
const char* const kInvalid = "Expression is not valid.";

// Nesting in the dump shows how operators bind. Powers group to the left, so 2 ^ 3 ^ 2 is (2 ^ 3)
// ^ 2 = 64 and not 512, and unary minus binds tighter than a power, so -2 ^ 2 is 4. A leading NOT
// covers the whole AND that follows it.
TEST(ExprParser, OperatorsPrecedenceAndTyping)
{
    // Number comparisons use < 0, <> 2, = 3, > 4 and >= 5, and other types add their offset: hired
    // <> stamp is 2 + 18 = 20. NOT before = or < picks the opposite code, 2 or 5, while NOT
    // BETWEEN and NOT IN wrap the test in 46. Equality of a string column with a literal becomes
    // 271 with the column first, whichever side it was written on.
    static const Case cases[] = {
        /* AND and OR share one level, left to right */
        {"salary > 0 or dept = 1 and emp_name = 'x'", 34, "R34((44 (45 (4 #2 0) (3 #3 1)) (271 #1 'x')))"},
        {"2 ^ 3 ^ 2", 35, "R35((159 (159 2 3) 2))"},
        {"-2 ^ 2", 35, "R35((159 (47 2) 2))"},
        {"1 + 2 * 3 - 4 / 2", 35, "R35((50 (49 1 (48 2 3)) (51 4 2)))"},
        {"salary not between 1 and 5", 34, "R34((46 (254 #2 1 5)))"},
        {"salary not = 3", 34, "R34((2 #2 3))"},
        {"salary not < 3", 34, "R34((5 #2 3))"},
        {"salary between 1 and 2 and dept = 3", 34, "R34((44 (254 #2 1 2) (3 #3 3)))"},
        {"not salary = 1 and dept = 2", 34, "R34((46 (44 (3 #2 1) (3 #3 2))))"},
        /* typed comparisons: string +6, time +12, date +18 */
        {"emp_name < code", 34, "R34((6 #1 #8))"},
        {"start_time >= start_time", 34, "R34((17 #5 #5))"},
        {"hired <> stamp", 34, "R34((20 #4 #6))"},
        {"'abc' = emp_name", 34, "R34((271 #1 'abc'))"},
        {"emp_name = 'abc'", 34, "R34((271 #1 'abc'))"},
        {"'abc' + 1", 37, "R37((94 'abc' 1))"},
        {"salary < -1", 34, "R34((0 #2 (47 1)))"},
        {"salary in (1, 2, 3)", 34, "R34((249 #2 (250 1 2 3)))"},
        {"emp_name not in ('a', 'b')", 34, "R34((46 (251 #1 (250 'a' 'b'))))"},
        {"emp_name like 'a%'", 34, "R34((248 #1 'a%' null))"},
        {"emp_name like 'a!%' escape '!'", 34, "R34((248 #1 'a!%' '!'))"},
        {"0.5", 35, "R35(0.5)"},
        {"(salary + 1) * 2", 35, "R35((48 (49 #2 1) 2))"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(ExprParser, OperatorErrors)
{
    // Rows differ in small ways on purpose: "salary < -1" parses in the table above, and only the
    // missing blank makes it fail here. A lone salary is a good column reference, so its rows fail
    // on the wanted kind, not on syntax.
    static const Case cases[] = {
        {"salary not + 3", 34, nullptr, kInvalid},
        /* the pattern of LIKE runs over the whole rest: 'a%' AND (salary = 1) fails first */
        {"emp_name like 'a%' and salary = 1", 34, nullptr, "Expecting TRUE/FALSE expression."},
        {"emp_name like salary", 34, nullptr, "Expecting STRING expression."},
        {"salary<-1", 34, nullptr, kInvalid}, /* "<-" is one operator token */
        {"1 in (1, 'a')", 34, nullptr, kInvalid},
        {"salary in ()", 34, nullptr, kInvalid},
        {"1,5", 35, nullptr, kInvalid},
        {"salary = 'a'", 34, nullptr, "Types of expressions must match."},
        {"salary and dept", 34, nullptr, "Expecting TRUE/FALSE expression."},
        {"emp_name * 2", 35, nullptr, "Expecting NUMBER expression."},
        {"(salary + 1", 35, nullptr, "Missing closing parenthesis."},
        {"salary +", 35, nullptr, kInvalid},
        {"emp_name", 35, nullptr, "Expecting NUMBER expression."},
        {"salary", 37, nullptr, "Expecting STRING expression."},
        {"salary", 34, nullptr, "Expecting TRUE/FALSE expression."},
        {"'open", 37, nullptr, kInvalid},
        {"unknown_name + 1", 35, nullptr, kInvalid},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(ExprParser, ColumnAndArgumentReferences)
{
    // A table prefix such as emp. leaves no trace in the tree, and names match in either case. A
    // column may carry .original, a row offset in brackets, or both in that order.
    static const Case cases[] = {
        {"salary.original[-1]", 35, "R35(#2o[-1])"},
        {"emp.salary.original[-1]", 35, "R35(#2o[-1])"},
        {"emp.salary[2]", 35, "R35(#2[2])"},
        {"SALARY", 35, "R35(#2)"},
        {"#3 + #2.original", 35, "R35((49 #3 #2o))"},
        {"dept_arg + 1", 35, "R35((49 $0 1))"},
        {"names", 37, "R37($1)"},
        {"when_arg", 41, "R41($2)"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
    // A column that exists can still be refused: photo is a blob and gives the same message as #9,
    // which is past the last column. An offset takes a minus sign but no plus.
    static const Case errors[] = {
        {"salary[+1]", 35, nullptr, kInvalid},
        {"salary[1", 35, nullptr, "Column number is not valid."},
        {"#9", 35, nullptr, "Column number is not valid."},
        {"#2.foo", 35, nullptr, "Column number is not valid."},
        {"photo", 37, nullptr, "Column number is not valid."},
    };
    check(errors, sizeof errors / sizeof errors[0]);
}

TEST(ExprParser, DateAndTimeLiterals)
{
    ExprGrid g;
    RF_EXPR_NODE* r = g.parse("stamp > 2024-01-31 10:20:30.5", 34);
    ASSERT_NE(r, nullptr) << g.message;
    auto* cmp = reinterpret_cast<RF_EXPR_BINARY*>(reinterpret_cast<RF_EXPR_ROOT*>(r)->expr);
    // The > operator is 4 for numbers, so the date form is 4 plus the date offset.
    EXPECT_EQ(cmp->code, 4 + RF_CMP_DATE_OFFSET);
    // Must be an ASSERT, since the next line reads the node as a date constant and would misread
    // any other layout.
    ASSERT_EQ(cmp->right->code, RF_CONST_DATETIME);
    const PSH_TIME& t = reinterpret_cast<RF_EXPR_DATETIME*>(cmp->right)->value;
    // Years count from 1900 and months from 0, so 2024-01 is stored as 124 and 0, while days count
    // from 1.
    EXPECT_EQ(t.year, 124);
    EXPECT_EQ(t.month, 0);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.second, 30);
    // The fraction is kept in microseconds: .5 of a second is 500000.
    EXPECT_EQ(t.usec, 500000);
    r = g.parse("start_time = 08:15:00", 34);
    ASSERT_NE(r, nullptr) << g.message;
    cmp = reinterpret_cast<RF_EXPR_BINARY*>(reinterpret_cast<RF_EXPR_ROOT*>(r)->expr);
    ASSERT_EQ(cmp->right->code, RF_CONST_TIME);
    // A literal without a date says so in the year field, which keeps it apart from a full
    // timestamp.
    EXPECT_EQ(reinterpret_cast<RF_EXPR_DATETIME*>(cmp->right)->value.year, PSH_TIME_NO_DATE);
    // The shape is right but February has no day 30, so the literal is checked against the
    // calendar and not just digit by digit.
    EXPECT_EQ(g.parse("hired = 2001-02-30", 34), nullptr);
    EXPECT_EQ(g.message, kInvalid);
}

TEST(ExprParser, FunctionCalls)
{
    // The code often depends on the arguments as well as the name: string() is 139 for a number
    // and 140 for a date, date() is 177 for three numbers and 176 for one value, and if() is 144
    // with string results. An omitted optional argument stays in the tree as null. In CASE, "is >
    // 5" and "10 to 20" become nodes 265 and 262 inside the branch's value list.
    static const Case cases[] = {
        {"left(emp_name, 3)", 37, "R37((96 #1 3))"},
        {"mid(emp_name, 2)", 37, "R37((100 #1 2 null))"},
        {"string(today())", 37, "R37((140 (130) null))"},
        {"string(salary, '#,##0')", 37, "R37((139 #2 '#,##0'))"},
        {"date(2024, 1, 31)", 41, "R41((177 2024 1 31))"},
        {"date(stamp)", 41, "R41((176 #6))"},
        {"datetime(hired, start_time)", 41, "R41((179 #4 #5))"},
        {"hour(stamp)", 35, "R35((132 #6))"},
        {"if(salary > 1, 'x', emp_name)", 37, "R37((144 (4 #2 1) 'x' #1))"},
        {"if(salary > 1, salary > 2, dept > 3)", 35, "R35((143 (4 #2 1) (4 #2 2) (4 #3 3)))"},
        {"isnull(hired)", 34, "R34((153 #4))"},
        {"isselected()", 34, "R34((156 null))"},
        {"Page() + PAGECOUNT()", 35, "R35((49 (168) (169)))"},
        {"'Page ' + page() + ' of ' + pagecount()", 37, "R37((94 (94 (94 'Page ' (168)) ' of ') (169)))"},
        {"case(salary when 1, 2 then 'a' when is > 5 then 'b' when 10 to 20 then 'c' else 'd')", 37,
         "R37((259 #2 [(250 1 2) 'a'] [(250 (265 5)) 'b'] [(250 (262 10 20)) 'c'] else 'd'))"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
    // A known function name must be followed by a parenthesis, as "abs 1" shows, whereas the
    // unknown foo(1) only gets the general message. IF and CASE also need results of one type,
    // each with its own wording.
    static const Case errors[] = {
        {"left('abc')", 37, nullptr, "Comma missing."},
        {"abs(1, 2)", 35, nullptr, "')' expected to close expression after function."},
        {"cumcount(salary)", 35, nullptr, "Invalid argument to function."},
        {"previous(salary)", 35, nullptr, "Invalid argument to function."},
        {"abs 1", 35, nullptr, "'(' expected after function name."},
        {"if(salary > 1, 'x', 2)", 37, nullptr, "Second and third arguments of IF must be same type."},
        {"time(salary)", 41, nullptr, "Invalid argument to function."},
        {"date(start_time)", 41, nullptr, "Invalid argument to function."},
        {"datetime(salary)", 41, nullptr, "Invalid argument to function."},
        {"upper(salary)", 37, nullptr, "Expecting STRING expression."},
        {"hour(salary)", 35, nullptr, "Expecting TIME expression."},
        {"case(salary when 'a' then 1)", 35, nullptr, "Invalid argument to function."},
        {"case(salary when 1 then 'a' when 2 then 3)", 37, nullptr, "Invalid argument to function."},
        {"foo(1)", 35, nullptr, kInvalid}, /* no script session: not a call */
    };
    check(errors, sizeof errors / sizeof errors[0]);
}

TEST(ExprParser, AggregatesAndTheirClauses)
{
    // The number after the colon is the scope: a group level less one, or -1 for all, -2 for page
    // and -3 for graph and object. Without a FOR clause it is -1. The percent functions have no
    // node of their own here: they expand to a division (51) by the sum over the same scope, so
    // cumulativepercent for group 1 is (59:0) over (53:0).
    static const Case cases[] = {
        {"sum(salary for 2)", 35, "R35((53:1 #2))"},
        {"SUM(salary for group 2)", 35, "R35((53:1 #2))"},
        {"sum(salary for all)", 35, "R35((53:-1 #2))"},
        {"sum(salary)", 35, "R35((53:-1 #2))"},
        {"avg(salary for page)", 35, "R35((54:-2 #2))"},
        {"max(emp_name for graph)", 37, "R37((84:-3 #1))"},
        {"count(hired for object)", 35, "R35((57:-3 #4))"},
        {"first(start_time)", 40, "R40((74:-1 #5))"},
        {"sum(salary distinct)", 35, "R35((53:-1 distinct0 #2))"},
        {"sum(salary for group 1 distinct dept, emp_name)", 35, "R35((53:0 distinct2 #2))"},
        {"percent(salary)", 35, "R35((51 #2 (53:-1 #2)))"},
        {"cumulativepercent(salary for group 1)", 35, "R35((51 (59:0 #2) (53:0 #2)))"},
        {"cumsum(salary)", 35, "R35((59:-1 #2))"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
    // The fixture has two group levels, so 0 and 3 lie just outside the range on either side. A
    // stray word gives a different message depending on its place: directly after the argument it
    // is a syntax error, after a finished FOR clause an argument error.
    static const Case errors[] = {
        {"sum(salary for group 0)", 35, nullptr, "Group level specified is not valid."},
        {"sum(salary for group 3)", 35, nullptr, "Group level specified is not valid."},
        {"sum(salary for rows)", 35, nullptr, kInvalid},
        {"sum(salary foo)", 35, nullptr, kInvalid},
        {"sum(salary for all foo)", 35, nullptr, "Invalid argument to function."},
        {"sum(sum(salary))", 35, nullptr, "Aggregate functions cannot be nested with an aggregate function."},
        {"percent(salary for crosstab)", 35, nullptr, "Crosstab is not allowed with the percent function."},
        {"sum(emp_name)", 35, nullptr, "Expecting NUMBER expression."},
    };
    check(errors, sizeof errors / sizeof errors[0]);
}

TEST(ExprParser, ConstantFormRoots)
{
    ExprGrid g;
    // In the constant form the text before the tab is the fixed value and the text after it the
    // expression. The cast keeps a failed parse null, so the ASSERT below still catches it.
    auto* r = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("10\tsalary * 2", RF_ROOT_INTEGER, 1));
    ASSERT_NE(r, nullptr) << g.message;
    EXPECT_EQ(r->raw_value, 10);
    // Dumps the inner expression, as the root's own dump would not show raw_value.
    EXPECT_EQ(dump(r->expr), "(48 #2 2)");
    // The root keeps the full text, including the value and the tab.
    EXPECT_STREQ(r->text, "10\tsalary * 2");
    EXPECT_EQ(r->dynamic, 1);

    r = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("-8", RF_ROOT_INTEGER, 1));
    ASSERT_NE(r, nullptr);
    // With no tab there is only the fixed value, so expr stays null.
    EXPECT_EQ(r->raw_value, -8);
    EXPECT_EQ(r->expr, nullptr);

    r = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("4294967295", RF_ROOT_INTEGER, 1));
    ASSERT_NE(r, nullptr);
    // Compared as unsigned because the value fills all 32 bits; read as a signed 32-bit number it
    // would be -1.
    EXPECT_EQ(static_cast<uint32_t>(r->raw_value), 0xFFFFFFFFu);

    // For a string constant the text is taken as it stands: the blank does not make it a syntax
    // error and no column is looked up.
    r = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("Emp Name", RF_ROOT_STRING_CONST, 1));
    ASSERT_NE(r, nullptr) << g.message;
    EXPECT_STREQ(r->constant_text, "Emp Name");
    EXPECT_EQ(r->expr, nullptr);

    r = reinterpret_cast<RF_EXPR_ROOT*>(g.parse("0\tif(salary > 0, 255, 0)", RF_ROOT_INTEGER, 1));
    ASSERT_NE(r, nullptr) << g.message;
    EXPECT_EQ(dump(r->expr), "(143 (4 #2 0) 255 0)");

    auto* b = reinterpret_cast<RF_EXPR_ROOT_BOOL*>(g.parse("Yes", RF_ROOT_BOOLEAN, 1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->constant, 1);

    // Empty text returns null without a message, so a null root alone does not prove that an error
    // was found; a caller has to look at the message too.
    EXPECT_EQ(g.parse("", RF_ROOT_INTEGER, 1), nullptr);
    EXPECT_EQ(g.message, "");
    EXPECT_EQ(g.parse("", RF_ROOT_NUMBER, 0), nullptr);
    EXPECT_EQ(g.message, "");
    EXPECT_EQ(g.parse("ten", RF_ROOT_INTEGER, 1), nullptr);
    EXPECT_EQ(g.message, "Expecting NUMBER expression.");
    // The fixed value 1 is fine here; it is the part after the tab that has the wrong type.
    EXPECT_EQ(g.parse("1\temp_name", RF_ROOT_INTEGER, 1), nullptr);
    EXPECT_EQ(g.message, "Expecting NUMBER expression.");
}

TEST(ExprParser, AnyRootTakesTheExpressionType)
{
    // With RF_ANY_ROOT the parser chooses the root code and leaves result_kind in the context. The
    // kinds are coarser than the codes: string, true/false and bitmap roots all report 1, so both
    // are checked.
    static const struct {
        const char* text;
        unsigned code;
        uint8_t result_kind;
    } cases[] = {
        {"emp_name", RF_ROOT_STRING, 1}, {"salary * 2", RF_ROOT_NUMBER, 2}, {"salary > 1", RF_ROOT_BOOLEAN, 1},
        {"start_time", RF_ROOT_TIME, 5}, {"today()", RF_ROOT_DATETIME, 3}, {"bitmap('a.bmp')", RF_ROOT_BITMAP, 1},
    };
    for (const auto& c : cases) {
        ExprGrid g;
        RF_EXPR_NODE* r = g.parse(c.text, RF_ANY_ROOT);
        ASSERT_NE(r, nullptr) << c.text << ": " << g.message;
        EXPECT_EQ(r->code, c.code) << c.text;
        EXPECT_EQ(g.grid.expr_context->result_kind, c.result_kind) << c.text;
    }
}

TEST(ExprParser, ExpressionListsKeepElementTexts)
{
    ExprGrid g;
    // The text ends in a comma and has uneven blanks on purpose: the last comma adds no element,
    // and the blanks around an element are not part of its text.
    auto* list = reinterpret_cast<RF_EXPR_LISTNODE*>(g.parse("salary, upper(emp_name) ,  dept * 2,", RF_EXPR_LIST));
    ASSERT_NE(list, nullptr) << g.message;
    ASSERT_EQ(list->count, 3);
    EXPECT_STREQ(list->text, "salary, upper(emp_name) ,  dept * 2,");
    const char* texts[] = {"salary", "upper(emp_name)", "dept * 2"};
    const unsigned codes[] = {RF_ROOT_NUMBER, RF_ROOT_STRING, RF_ROOT_NUMBER};
    for (int i = 0; i < 3; i++) {
        auto* root = reinterpret_cast<RF_EXPR_ROOT*>(list->items[i]);
        EXPECT_EQ(root->code, codes[i]);
        EXPECT_STREQ(root->text, texts[i]);
    }
    // The first element is a plain column, so its root has no fixed number and holds the null
    // marker instead.
    EXPECT_EQ(reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(list->items[0])->constant, RF_NULL_NUMBER);
    EXPECT_EQ(g.grid.expr_context->result_kind, 2);
    EXPECT_EQ(rfExprNodeType(reinterpret_cast<RF_EXPR_NODE*>(list)), RF_TYPE_NUMBER);

    // A gap between two commas is an error, unlike the comma at the end of the first list.
    EXPECT_EQ(g.parse("salary, , dept", RF_EXPR_LIST), nullptr);
    EXPECT_EQ(g.message, kInvalid);
    EXPECT_EQ(g.parse("", RF_EXPR_LIST), nullptr);
    EXPECT_EQ(g.message, "");
}

TEST(ExprParser, SortKeys)
{
    ExprGrid g;
    // Set directly on the context because sort keys do not go through ExprGrid::parse; the second
    // call below reads the same text again. After an A or D the comma may be missing, and a key
    // without a letter sorts ascending.
    g.grid.expr_context->text = "emp_name A salary D, upper(code)";
    RF_SORT_KEYS* keys = rfExprParseSortKeys(g.grid.expr_context, 1);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count, 3);
    const char* texts[] = {"emp_name", "salary", "upper(code)"};
    const uint8_t descending[] = {0, 1, 0};
    for (int i = 0; i < 3; i++) {
        // The key's text leaves out the direction letter, which survives only in the descending
        // flag.
        EXPECT_STREQ(reinterpret_cast<RF_EXPR_ROOT*>(keys->keys[i].root)->text, texts[i]);
        EXPECT_EQ(keys->keys[i].descending, descending[i]);
    }
    /* without the lenient flag the attempt that ends the list discards it */
    EXPECT_EQ(rfExprParseSortKeys(g.grid.expr_context, 0), nullptr);
}

TEST(ExprParser, ColumnNumberAndSpecialRoots)
{
    ExprGrid g;
    // The column's type selects the root: char gives 37 and number or long 35. The time column #5
    // gives 41, though the same column parsed by name for any root yields RF_ROOT_TIME.
    EXPECT_EQ(dump(rfExprParseColumnNumber(g.grid.expr_context, 1)), "R37(#1)");
    EXPECT_EQ(dump(rfExprParseColumnNumber(g.grid.expr_context, 3)), "R35(#3)");
    EXPECT_EQ(dump(rfExprParseColumnNumber(g.grid.expr_context, 5)), "R41(#5)");
    EXPECT_STREQ(reinterpret_cast<RF_EXPR_ROOT*>(rfExprParseColumnNumber(g.grid.expr_context, 2))->text, "salary");
    // Both ways to fail: 7 exists but is a blob, and 9 is past the column limit.
    EXPECT_EQ(rfExprParseColumnNumber(g.grid.expr_context, 7), nullptr);
    EXPECT_EQ(rfExprParseColumnNumber(g.grid.expr_context, 9), nullptr);

    // Empty text gives a usable root here, where the ordinary parse returns null: a true/false
    // root is constant 1 and already marked cached, and any root becomes RF_ROOT_EMPTY.
    g.grid.expr_context->text = "";
    auto* b = reinterpret_cast<RF_EXPR_ROOT_BOOL*>(rfExprParseSpecial(g.grid.expr_context, RF_ROOT_BOOLEAN));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->constant, 1);
    EXPECT_EQ(b->cached, 1);
    EXPECT_EQ(g.grid.expr_context->width, 10);
    RF_EXPR_NODE* any = rfExprParseSpecial(g.grid.expr_context, RF_ANY_ROOT);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->code, RF_ROOT_EMPTY);
    EXPECT_EQ(g.grid.expr_context->width, 8);
}

TEST(ExprParser, DisplayWidths)
{
    // Joined strings add their widths, 20 + 5 = 25, and IF takes the wider result, 20 rather than
    // 5. left() uses a constant length but falls back to 255 when the length is a column, and
    // fill() stops at 32000. A date column reports 12, not the 10 set in the fixture.
    static const struct {
        const char* text;
        int width;
    } cases[] = {
        {"left(emp_name, 3)", 3},   {"left(emp_name, salary)", 255}, {"emp_name + emp_name", 40},
        {"emp_name + code", 25},    {"fill('x', 40000)", 32000},     {"salary > 1", 6},
        {"salary", 8},              {"hired", 12},                   {"dayname(hired)", 10},
        {"upper(code)", 5},         {"'abcd'", 4},                   {"if(salary > 1, emp_name, code)", 20},
    };
    for (const auto& c : cases) {
        ExprGrid g;
        RF_EXPR_NODE* r = g.parse(c.text, RF_ANY_ROOT);
        ASSERT_NE(r, nullptr) << c.text << ": " << g.message;
        EXPECT_EQ(g.grid.expr_context->width, c.width) << c.text;
    }
}

TEST(ExprParser, FunctionTableLookupIgnoresCase)
{
    // Pins the table size, so adding or removing a function means changing this number as well.
    EXPECT_EQ(rfFunctionTableCount, 119u);
    EXPECT_EQ(rfKeywordLookup("sum", rfFunctionTable, rfFunctionTableCount), 53);
    EXPECT_EQ(rfKeywordLookup("CumSum", rfFunctionTable, rfFunctionTableCount), 59);
    // Two names may share a code: cumsum and cumulativesum are both 59.
    EXPECT_EQ(rfKeywordLookup("cumulativesum", rfFunctionTable, rfFunctionTableCount), 59);
    // 0xFFFF is the answer for an unknown name, and a null name gets the same.
    EXPECT_EQ(rfKeywordLookup("nosuch", rfFunctionTable, rfFunctionTableCount), 0xFFFF);
    EXPECT_EQ(rfKeywordLookup(nullptr, rfFunctionTable, rfFunctionTableCount), 0xFFFF);
}

} // namespace

namespace {

std::string g_box_text, g_box_caption;
// Counts calls, since the recorded text and caption keep their last values and cannot show that no
// box came up.
int g_boxes = 0;
void recordBox(const char* text, const char* caption)
{
    g_box_text = text;
    g_box_caption = caption;
    g_boxes++;
}

// recordBox takes the place of the message box first, so the errors provoked below land in the
// globals; the last line takes it out again for later tests.
TEST(ExprCompile, ShowsTheFirstErrorUnlessTheGridSuppressesIt)
{
    rfExprSetMessageBox(recordBox);
    ExprGrid g;
    g_boxes = 0;
    EXPECT_EQ(rfExprCompile(&g.grid, "salary +", RF_ROOT_NUMBER), nullptr);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_box_text, "Expression is not valid.");
    // No title has been set yet, so this is the default caption; message_title replaces it below.
    EXPECT_EQ(g_box_caption, "Rowframe");
    char title[] = "Payroll";
    g.grid.message_title = title;
    rfExprCompile(&g.grid, "salary = 'x'", RF_ROOT_BOOLEAN);
    EXPECT_EQ(g_box_caption, "Payroll");
    EXPECT_EQ(g_box_text, "Types of expressions must match.");
    /* the constant form is on for 36 and 38 */
    auto* r = reinterpret_cast<RF_EXPR_ROOT*>(rfExprCompile(&g.grid, "12\tsalary", RF_ROOT_INTEGER));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->raw_value, 12);
    // Pairs of style_flags and view_flags2. Each row sets a single bit and clears the other field,
    // which shows that any one of the three is enough by itself.
    static const uint32_t suppressing[][2] = {{0x10, 0}, {0, 0x80}, {0, 0x01000000}};
    for (const auto& s : suppressing) {
        g.grid.style_flags = s[0];
        g.grid.view_flags2 = s[1];
        g_boxes = 0;
        // The flags silence only the box: the compile still fails and returns null.
        EXPECT_EQ(rfExprCompile(&g.grid, "salary +", RF_ROOT_NUMBER), nullptr);
        EXPECT_EQ(g_boxes, 0);
    }
    rfExprSetMessageBox(nullptr);
}

} // namespace
