/* What the rest of the engine uses of evaluation: value text and Describe's evaluate(), the row
 * comparator, attributes of the current row (units, formats, pointers), the crosstab value
 * functions, the reference table of rebuilt grids, the functions' help table and the parse option
 * for text typed by an end user. */
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <utility>
#include <vector>
#include <string>
#include "tests/grid_eval/eval_fixture.h"

namespace {

TEST(ValueText, DescribeEvaluateAndTheFractionOfASecond)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    // Year 0 makes this a time without a date; 250000 microseconds are the quarter second that
    // shows up as ":25" in the first answer for t.
    g.setTime(0, 6, 0, 1, 1, 10, 30, 0, 250000);
    g.addRow();
    g.setTime(1, 6, 0, 1, 1, 10, 30, 0);
    g.setText(1, 1, "x");
    // The row given to evaluate counts from 1, so row 2 is index 1, the one whose s is "x". Inside
    // the quoted expression ~' stands for a quote. A fraction follows the seconds after a colon
    // and is left out when zero. A null value answers with an empty text, while an expression that
    // does not parse or a row that is no number answers "!".
    const struct {
        const char* request;
        const char* answer;
    } kCases[] = {
        {"evaluate('1 + 2', 1)", "3"},
        {"evaluate('1 > 2', 1)", "false"},
        {"evaluate('s + ~'!~'', 2)", "x!"},
        {"evaluate('t', 1)", "10:30:00:25"},
        {"evaluate('t', 2)", "10:30:00"},
        {"evaluate('string(t, ~'hh~')', 1)", "10"},
        {"evaluate('n', 1)", ""},
        {"evaluate('s', 1)", ""},
        {"evaluate('describe(~'rowframe.units~')', 1)", "0"},
        {"evaluate('1 +', 1)", "!"},
        {"evaluate('1', x)", "!"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(g.describe(c.request), c.answer) << c.request;
    /* the value text of a root: the current row, or the last row when it lies beyond */
    RF_EXPR_NODE* root = g.parse("s");
    // Only two rows exist, so index 7 falls back to the last one. Its s is "x" while the first
    // row's is null, so the check also shows which row was picked.
    g.inst->definition->current_row = 7;
    char* text = rfValueToText(g.inst, root);
    EXPECT_STREQ(text, "x");
    // The two results go back different ways: the text to the pool, the parsed root to the storage
    // through rfExprFree.
    rfPoolFree(g.inst, text);
    rfExprFree(g.inst->stg, root);
}

TEST(RowComparison, NullsFirstAndTheBothNullFlag)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    for (int i = 0; i < 4; i++)
        g.addRow();
    // Rows 0 and 1 stay null throughout. Row 2 holds 5 and row 3 holds 3, in both n and l, so that
    // the parsed key and the sort column key can be tried on the same rows.
    g.setNumber(2, 2, 5);
    g.setNumber(3, 2, 3);
    g.setLong(2, 3, 5);
    g.setLong(3, 3, 3);
    // Remembered so that the end of the test can check that the comparisons left the buffer with
    // the same array and count.
    RF_ROW** rows = g.inst->definition->buffers[RF_PRIMARY].rows;
    RF_EXPR_NODE* key = g.parse("n");
    // A root carries a constant to use in place of null. Setting it to the null number keeps a
    // null key null, which the expected order depends on.
    reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(key)->constant = RF_NULL_NUMBER; /* as a sort key's root */
    RF_EVAL_CONTEXT c = rfEvalContext(g.inst, 0);
    /* the sort column key of column 3 (long) */
    RF_EXPR_COLREF col{RF_COL_NUMBER, 0, 3, 0, 0};
    RF_EXPR_SORTKEY sort{};
    sort.code = 225;
    // The key points at a local variable, so unlike the parsed key it must not be passed to
    // rfExprFree.
    sort.column = reinterpret_cast<RF_EXPR_NODE*>(&col);
    // Order is negative when row a comes first, and nulls sort before values: row 0 against row 2
    // is -1. Despite its name, both_null is 1 as soon as either side is null, as that same case
    // shows, and 0 when both have values. Row 3 against row 2 compares 3 with 5 and gives -1 and
    // 0.
    const struct {
        const RF_EXPR_NODE* key;
        int a, b;
        int order, both_null;
    } kCases[] = {
        {key, 0, 1, 0, 1}, {key, 0, 2, -1, 1}, {key, 2, 0, 1, 1}, {key, 3, 2, -1, 0}, {key, 2, 2, 0, 0},
        {reinterpret_cast<RF_EXPR_NODE*>(&sort), 0, 1, 0, 1},
        {reinterpret_cast<RF_EXPR_NODE*>(&sort), 1, 2, -1, 1},
        {reinterpret_cast<RF_EXPR_NODE*>(&sort), 2, 3, 1, 0},
    };
    for (const auto& k : kCases) {
        // Preset to a value no case expects, so a comparison that fails to set the flag is caught.
        int both = -1;
        EXPECT_EQ(rfCompareRows(&c, k.key, rows[k.a], rows[k.b], &both), k.order) << k.a << " against " << k.b;
        EXPECT_EQ(both, k.both_null) << k.a << " against " << k.b;
    }
    EXPECT_EQ(g.inst->definition->buffers[RF_PRIMARY].rows, rows) << "the row array is given back";
    EXPECT_EQ(g.inst->definition->buffers[RF_PRIMARY].count, 4);
    rfExprFree(g.inst->stg, key);
}

// Expected widths are worked out from the real screen, because the resolution differs between
// machines.
int screenDpiX()
{
    // A null window asks for the device context of the whole screen. It is a shared resource and
    // has to be returned with ReleaseDC.
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi;
}

TEST(Attributes, NumericFallsBackToItsConstantBeforeTheUnitConversion)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.inst->units = 2; /* thousandths of an inch */
    g.addRow();
    g.addRow();
    // Row 0 keeps a null n and row 1 gets 2000, so the two rows exercise the constant and the
    // expression in turn.
    g.setNumber(1, 2, 2000);
    RF_EXPR_CONTEXT* ctx = g.inst->expr_context ? g.inst->expr_context : rfExprContext(g.inst);
    // The part before the tab is the constant used when the expression after it is null.
    ctx->text = "1000\tn";
    char message[RF_EXPR_MESSAGE_SIZE];
    auto* root = reinterpret_cast<RF_ATTR_VALUE*>(rfExprParse(ctx, RF_ROOT_INTEGER, 1, message));
    ASSERT_NE(root, nullptr) << message;
    // Axis 1 selects horizontal conversion, so results are compared with the horizontal
    // resolution.
    root->axis = 1;
    int dpi = screenDpiX();
    g.inst->eval_row = 0; /* n is null: the constant 1000, one inch */
    // 1000 thousandths are one inch: 96 pixels on a 96 dpi screen. The constant has to be chosen
    // before the conversion; applied after it, the result would be a bare 1000.
    EXPECT_EQ(rfEvalNumericAttr(g.inst, root), dpi);
    EXPECT_EQ(root->value, dpi);
    g.inst->eval_row = 1; /* attributes are read for eval_row, not the current row */
    EXPECT_EQ(rfEvalNumericAttr(g.inst, root), 2 * dpi);
    // Gives one inch although row 1 holds 2000: this call converts the root's constant and does
    // not evaluate n.
    EXPECT_EQ(rfConvertAttrUnits(g.inst, root), dpi);
    root->axis = 0; /* no axis: no conversion */
    EXPECT_EQ(rfEvalNumericAttr(g.inst, root), 2000);
    rfExprFree(g.inst->stg, reinterpret_cast<RF_EXPR_NODE*>(root));
}

TEST(Attributes, FormatsFollowingTheSystemAreCompiledAtEveryUse)
{
    // One format is fixed and the other depends on the system's settings; the test shows that the
    // first is compiled once and kept, while the second is compiled again for each use.
    EvalGrid g("compute(band=detail expression=\"n\" format=\"#,##0\" name=amount x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
               "compute(band=detail expression=\"d\" format=\"[shortdate]\" name=day x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    g.setNumber(0, 2, 1234.5);
    g.setTime(0, 4, 2024, 5, 1, 255, 0, 0);
    g.inst->eval_row = 0;
    // The index maps a name to an entry that holds the object. Both names are declared in the
    // syntax above, so the lookups have something to return.
    RF_GOB* amount = static_cast<RF_NAME_ENTRY*>(shhash_search(g.inst->name_index, "amount"))->object;
    RF_GOB* day = static_cast<RF_NAME_ENTRY*>(shhash_search(g.inst->name_index, "day"))->object;
    long rc = -1;
    char* text = rfFormatValue(g.inst, amount, &rc);
    EXPECT_STREQ(text, "1,235");
    rfPoolFree(g.inst, text);
    /* a constant format is kept compiled: a planted compiled form is used as it stands */
    char* planted = rfCompileDisplayMask(g.inst, "0.0", 2);
    // Overwrites the kept compiled form in place with that of another mask. From here the output
    // tells which form was used: the kept one gives 1234.5, a fresh compile of #,##0 would give
    // 1,235 again.
    memcpy(amount->format->cached_text, planted, strlen(planted) + 1);
    text = rfFormatValue(g.inst, amount, &rc);
    EXPECT_STREQ(text, "1234.5");
    rfPoolFree(g.inst, text);
    // The compiled mask came from the storage, not from the pool, so it is released differently
    // from the formatted texts.
    qwstg_fee(g.inst->stg, planted);
    g.addRow();
    g.inst->eval_row = 1;
    text = rfFormatValue(g.inst, amount, &rc);
    EXPECT_STREQ(text, "") << "a null value, not the root's constant";
    rfPoolFree(g.inst, text);
    // The field day has a date in row 0 alone, so evaluation goes back there.
    g.inst->eval_row = 0;

    text = rfFormatValue(g.inst, day, &rc);
    // The first result serves as the reference, since the short date looks different from one
    // system to the next. It is copied because the text is freed next.
    std::string shortdate = text;
    rfPoolFree(g.inst, text);
    EXPECT_NE(day->format->dynamic, 0) << "[shortdate] follows the system settings";
    // If the kept form were used for this field, the answer would be just "2024".
    planted = rfCompileDisplayMask(g.inst, "yyyy", 3);
    memcpy(day->format->cached_text, planted, strlen(planted) + 1);
    qwstg_fee(g.inst->stg, planted);
    text = rfFormatValue(g.inst, day, &rc);
    EXPECT_EQ(std::string(text), shortdate) << "compiled again, not the planted form";
    // Guards the comparison above: were the system's short date itself "2024", equal texts would
    // prove nothing.
    EXPECT_NE(shortdate, "2024");
    rfPoolFree(g.inst, text);
}

TEST(Attributes, PointersStringsAndTheCursorCache)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_EXPR_CONTEXT* ctx = g.inst->expr_context ? g.inst->expr_context : rfExprContext(g.inst);
    char message[RF_EXPR_MESSAGE_SIZE];
    // All roots share one parse context and one message buffer, so each call replaces the text and
    // the message of the call before. The caller frees the roots.
    auto root = [&](const char* text) {
        ctx->text = text;
        return reinterpret_cast<RF_ATTR_VALUE*>(rfExprParse(ctx, RF_ROOT_STRING, 0, message));
    };
    // The inner quotes make the pointer name a text literal, because the attribute is an
    // expression and not a bare name.
    RF_ATTR_VALUE* wait = root("'HOURGLASS!'");
    RF_ATTR_VALUE* unknown = root("'NOSUCH!'");
    ASSERT_NE(wait, nullptr) << message;
    ASSERT_NE(unknown, nullptr) << message;
    // Stock cursors are shared by the system: loading one again yields the same handle, so handles
    // can be compared directly and nothing is destroyed afterwards.
    HCURSOR wait_cursor = LoadCursorA(nullptr, IDC_WAIT);
    EXPECT_EQ(rfEvalPointerAttr(g.inst, wait), wait_cursor);
    EXPECT_EQ(rfEvalPointerAttr(g.inst, wait), wait_cursor) << "again, from the cache";
    EXPECT_EQ(rfEvalPointerAttr(g.inst, unknown), LoadCursorA(nullptr, IDC_ARROW)) << "the class cursor";
    // An attribute that is absent gets the same arrow as a name that cannot be loaded.
    EXPECT_EQ(rfEvalPointerAttr(g.inst, nullptr), LoadCursorA(nullptr, IDC_ARROW));
    int entries = 0;
    // Each cache entry begins with the pointer to the next, so the list can be walked without
    // knowing the rest of its layout.
    for (auto* e = static_cast<void**>(g.inst->cursor_cache); e; e = static_cast<void**>(*e))
        entries++;
    EXPECT_EQ(entries, 1) << "one entry for the stock name, none for a cursor that did not load";
    rfCursorCacheFree(g.inst);

    g.addRow();
    g.inst->definition->current_row = 0;
    // There is no constant before a tab in this text, so a null s has nothing to fall back on.
    RF_ATTR_VALUE* text = root("s");
    ASSERT_NE(text, nullptr) << message;
    EXPECT_EQ(rfEvalStringAttr(g.inst, text), nullptr) << "null without a constant";
    // The same root is evaluated again after the item changes and must return the new text, not a
    // remembered null.
    g.setText(0, 1, "shown");
    EXPECT_STREQ(rfEvalStringAttr(g.inst, text), "shown");
    for (RF_ATTR_VALUE* r : {wait, unknown, text})
        rfExprFree(g.inst->stg, reinterpret_cast<RF_EXPR_NODE*>(r));
}

TEST(Crosstab, ValuesOfOneGroupInARow)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_COLUMN* cols = g.inst->definition->columns;
    /* value group 1: n (10), l (null), dec (30) and the char column s, which never counts;
     * group 2: r and u, both null */
    for (int c : {1, 2, 3, 7})
        cols[c].model_index = 1;
    // No items are set for these two columns. A group of nulls alone has a sum and a count of 0,
    // but its average, minimum and maximum are null.
    for (int c : {9, 10})
        cols[c].model_index = 2;
    // The header blocks store these pointers and not copies, so the arrays have to last as long as
    // the headers are read.
    char year[] = "2024", q1[] = "Q1", q2[] = "Q2";
    auto headers = [&](char* outer, char* inner) {
        // The texts form a trailing array, so the block is sized as the header plus two pointers.
        auto* h = static_cast<RF_CROSSTAB_HEADERS*>(
            qwstg_alc(g.inst->stg, offsetof(RF_CROSSTAB_HEADERS, texts) + 2 * sizeof(char*), g.inst->stg_pool));
        h->count = 2;
        char* texts[2] = {outer, inner};
        memcpy(h->texts, texts, sizeof texts);
        return h;
    };
    // The outer text comes first, but levels are counted from the inside: level 1 is the quarter
    // and level 2 the year. Hence 'Q1' at level 1 finds n alone, and '2024' at level 2 finds both
    // n and dec.
    cols[2].crosstab = headers(year, q1);
    cols[7].crosstab = headers(year, q2);
    g.addRow();
    // A number in text form on purpose: if the char column counted, the sum of group 1 would be
    // 139 and its count 3.
    g.setText(0, 1, "99");
    g.setNumber(0, 2, 10);
    g.setNumber(0, 7, 30);
    // For group 1 the values are 10 and 30, with l skipped as null: the sum is 40, the count 2 and
    // the average 40 / 2 = 20, not 40 / 3. A header that matches no column gives a count of 0 and
    // not null.
    const struct {
        const char* text;
        std::optional<double> expected;
    } kCases[] = {
        {"crosstabsum(1)", 40},     {"crosstabavg(1)", 20},      {"crosstabcount(1)", 2},
        {"crosstabmin(1)", 10},     {"crosstabmax(1)", 30},      {"crosstabsum(2)", 0},
        {"crosstabcount(2)", 0},    {"crosstabavg(2)", std::nullopt}, {"crosstabmin(2)", std::nullopt},
        {"crosstabmax(2)", std::nullopt}, {"crosstabsum(0)", 0},
        {"crosstabsum(1, 1, 'Q1')", 10}, {"crosstabsum(1, 1, 'Q2')", 30}, {"crosstabsum(1, 2, '2024')", 40},
        {"crosstabcount(1, 1, 'Q3')", 0},
    };
    for (const auto& c : kCases) {
        ASSERT_NE(g.parse(c.text), nullptr) << c.text << ": " << g.message;
        EXPECT_EQ(g.number(c.text), c.expected) << c.text;
    }
    // A missing row is told apart from an empty group: the sum here is null, where group 2 in row
    // 0 gives 0.
    EXPECT_EQ(g.number("crosstabsum(1)", 1), std::nullopt) << "a row outside the buffer";
}

TEST(ReferenceTable, ReferencesFollowTheColumnsOfTheNewGrid)
{
    /* the source grid: columns x, y and a computed field on y; the new grid has y first */
    const char* source_syntax =
        "release 9;\ntable(column=(type=number name=x) column=(type=number name=y))\n"
        "compute(band=detail expression=\"y * 2\" name=twice x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
        "text(band=header text=\"hello\" name=t1 x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";
    // The same two names in the opposite order, so y moves from column 2 to column 1 and a number
    // left over from the source would mean x.
    const char* new_syntax =
        "release 9;\ntable(column=(type=number name=y) column=(type=number name=x))\n"
        "column(band=detail id=1 name=y x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
        "column(band=detail id=2 name=x x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* source = rfCompile(source_syntax, error, nullptr, 0);
    ASSERT_NE(source, nullptr) << error;
    RF_INSTANCE* fresh = rfCompile(new_syntax, error, nullptr, 0);
    ASSERT_NE(fresh, nullptr) << error;
    auto object = [](RF_INSTANCE* g, const char* name) {
        return static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, name))->object;
    };
    RF_GOB* twice = object(source, "twice");
    // Walks down the field's tree: the root holds the product y * 2, whose left side is the
    // reference to y. The pointer leads into the source grid's live expression, so changes the
    // table makes show through it.
    auto* expr = reinterpret_cast<RF_EXPR_ROOT*>(static_cast<RF_GOB_COMPUTE*>(twice->part)->expression)->expr;
    auto* ref = reinterpret_cast<RF_EXPR_COLREF*>(reinterpret_cast<RF_EXPR_BINARY*>(expr)->left);
    ASSERT_EQ(ref->code, RF_COL_NUMBER);
    ASSERT_EQ(ref->column, 2);

    RF_REF_TABLE table;
    rfRefTableInit(&table, fresh, fresh->stg, fresh->stg_pool);
    // The table works with storage of the new grid, but the column numbers in the expressions
    // added first are those of the source grid, so it must know both.
    table.source = source;
    ASSERT_EQ(rfRefTableAdd(&table, object(source, "t1"), nullptr, nullptr), 1);
    EXPECT_EQ(table.count, 0) << "a text naming no column leaves no entry";
    // Takes entry 0 and leaves its reference to y waiting until an object for that column is
    // added.
    ASSERT_EQ(rfRefTableAdd(&table, twice, nullptr, nullptr), 1);
    EXPECT_EQ(ref->column, 2) << "y is not in the table yet";
    ASSERT_EQ(rfRefTableAdd(&table, object(fresh, "x"), nullptr, nullptr), 1);
    EXPECT_EQ(ref->column, 2) << "x names another column";
    // The name decides the match: in the new grid y is column 1, so the waiting reference changes
    // from 2 to 1.
    ASSERT_EQ(rfRefTableAdd(&table, object(fresh, "y"), nullptr, nullptr), 1);
    EXPECT_EQ(ref->column, 1) << "rewritten when the column it names arrives";
    // A reference leaves the waiting list once it is rewritten. Otherwise a later addition could
    // take the new number for an old one and change it again.
    EXPECT_EQ(shlist_get_count(table.entries[0].columns.list), 0) << "and rewritten once";
    // The computed field, x and y have an entry each; the text t1 has none.
    EXPECT_EQ(table.count, 3);
    // Adding the same object again makes another entry. Three plus six is nine, one more than the
    // first eight hold, so the capacity goes to 16.
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(rfRefTableAdd(&table, object(fresh, "x"), nullptr, nullptr), 1);
    EXPECT_EQ(table.capacity, 16) << "grows by 8 entries";
    // The table comes first because its storage belongs to the new grid, which is freed right
    // after.
    rfRefTableFree(&table);
    rfFree(fresh);
    rfFree(source);
}

TEST(HelpTable, DerivedFromTheFunctionRows)
{
    // The check on the last row below uses index 107, so the count is asserted first and a shorter
    // table stops the test here.
    ASSERT_EQ(rfFunctionHelpTableCount, 108u);
    EXPECT_STREQ(rfFunctionHelpTable[0].name, "abs( x )");
    EXPECT_EQ(rfFunctionHelpTable[0].id, 138);
    EXPECT_STREQ(rfFunctionHelpTable[107].name, "year( d )");
    std::set<unsigned> codes;
    for (unsigned i = 0; i < rfFunctionHelpTableCount; i++) {
        // The set refuses a code it already holds, and the false it then returns marks a duplicate
        // row.
        EXPECT_TRUE(codes.insert(rfFunctionHelpTable[i].id).second) << "one row per code: " << rfFunctionHelpTable[i].id;
        bool named = false;
        // Looks for the code among the callable functions, so a help row with no function behind
        // it is reported by name.
        for (unsigned k = 0; k < rfFunctionTableCount; k++)
            named |= rfFunctionTable[k].id == rfFunctionHelpTable[i].id;
        EXPECT_TRUE(named) << rfFunctionHelpTable[i].name;
    }
    // These codes must have no help row, while the shared codes below must still have theirs.
    for (unsigned rejected : {60u, 61u, 63u, 67u, 79u})
        EXPECT_EQ(codes.count(rejected), 0u) << rejected;
    for (unsigned shared : {59u, 62u})
        EXPECT_EQ(codes.count(shared), 1u) << shared;
    unsigned i59 = 0, i62 = 0, i191 = 0, i270 = 0;
    for (unsigned i = 0; i < rfFunctionHelpTableCount; i++) {
        // The chained conditional picks the variable that gets the position. For any other id it
        // falls through to i, which is assigned to itself and stays unchanged.
        unsigned id = rfFunctionHelpTable[i].id;
        (id == 59 ? i59 : id == 62 ? i62 : id == 191 ? i191 : id == 270 ? i270 : i) = i;
    }
    // These are positions in the table, so the rows follow the vocabulary and are not sorted by
    // code: 62 stands before 59.
    EXPECT_TRUE(i191 < i62 && i62 < i59 && i59 < i270) << "the vocabulary's order";
    EXPECT_STREQ(rfFunctionHelpTable[i59].name, "cumulativeSum( #x for %s )");
}

TEST(UserText, RefusesScriptFunctionsAndProfileFiles)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_EXPR_CONTEXT* ctx = g.inst->expr_context ? g.inst->expr_context : rfExprContext(g.inst);
    // The calls are buried in comparisons and in other calls, so the refusal has to cover the
    // whole tree and not just its top.
    const char* kRefused[] = {"profilestring('a.ini', 's', 'k', 'd') = 'x'",
                              "profileint('a.ini', 's', 'k', 1) > 0", "n > myfunction(1)",
                              "describe('evaluate(~'n~', 1)') = '1'", "len(describe('rowframe.data.html')) > n"};
    // Shows that the text is valid in itself, so the refusals that follow come from the flag and
    // not from a syntax error.
    ASSERT_NE(g.parse(kRefused[0]), nullptr) << "allowed in the application's own expressions";
    // The flag belongs to the context that g.parse also uses, and it stays in force for later
    // parses until cleared.
    ctx->user_text = 1;
    for (const char* text : kRefused) {
        EXPECT_EQ(g.parse(text), nullptr) << text;
        // The message is the general one and does not say which function was refused.
        EXPECT_EQ(g.message, "Expression is not valid.") << text;
    }
    // Ordinary functions and columns remain usable while the flag is set.
    EXPECT_NE(g.parse("upper(s) = 'A' and n > 1"), nullptr) << g.message;
    ctx->user_text = 0;
}

} // namespace

namespace {

TEST(Roots, CurrentRowValuesAreCachedWithTheConstantForNull)
{
    EvalGrid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    g.addRow();
    g.addRow();
    // Row 1 gives 8 / 2 = 4 and row 0 has no n, so the constant 3 before the tab applies there.
    g.setNumber(1, 2, 8);
    g.setTime(1, 4, 2024, 5, 1, PSH_TIME_NO_TIME, 0, 0);
    RF_EXPR_CONTEXT* ctx = g.inst->expr_context ? g.inst->expr_context : rfExprContext(g.inst);
    char message[RF_EXPR_MESSAGE_SIZE];
    ctx->text = "3\tn / 2";
    auto* number = reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(rfExprParse(ctx, RF_ROOT_NUMBER, 1, message));
    // The context is reused for the second root; the number root already parsed stays valid and is
    // evaluated below.
    ctx->text = "2000-01-02\td";
    auto* date = reinterpret_cast<RF_EXPR_ROOT_DATE*>(rfExprParse(ctx, RF_ROOT_DATE, 1, message));
    ASSERT_NE(number, nullptr) << message;
    ASSERT_NE(date, nullptr) << message;
    RF_INSTANCE* i = g.inst;
    // No row is passed to the root evaluators: they read the definition's current row, so moving
    // it is what switches between null and value.
    i->definition->current_row = 0;
    EXPECT_EQ(rfEvalNumberRoot(i, reinterpret_cast<RF_EXPR_NODE*>(number)), 3);
    EXPECT_EQ(timeText(rfEvalDateRoot(i, reinterpret_cast<RF_EXPR_NODE*>(date))), "2000-01-02 -");
    i->definition->current_row = 1;
    EXPECT_EQ(rfEvalNumberRoot(i, reinterpret_cast<RF_EXPR_NODE*>(number)), 4);
    // The result is also left in the root, where it can be read without a new evaluation.
    EXPECT_EQ(number->cached, 4);
    EXPECT_EQ(timeText(rfEvalDateRoot(i, reinterpret_cast<RF_EXPR_NODE*>(date))), "2024-05-01 -");
    EXPECT_EQ(timeText(date->cached), "2024-05-01 -");
    // A missing root gives a value with neither date nor time, not a failure.
    EXPECT_EQ(timeText(rfEvalDateRoot(i, nullptr)), "- -");
    rfExprFree(i->stg, reinterpret_cast<RF_EXPR_NODE*>(number));
    rfExprFree(i->stg, reinterpret_cast<RF_EXPR_NODE*>(date));
}

TEST(IntegerArguments, OnlyNonNullIntegerKinds)
{
    int32_t v = 42;
    // Three type codes are read as integers and 142 is refused. A null is recognised in two ways,
    // by the flag or by a missing value pointer, and both answer -1. The second field differs in
    // each case, so a word taken from the wrong place would show.
    const struct {
        RF_INT_ARG in;
        int answer;
    } kCases[] = {
        {{163, 1, &v, 0}, 0}, {{112, 2, &v, 0}, 0}, {{165, 3, &v, 0}, 0},
        {{163, 4, &v, 1}, -1}, {{142, 5, &v, 0}, -1}, {{165, 6, nullptr, 0}, -1},
    };
    for (const auto& c : kCases) {
        // The -7 is a value no input supplies: finding it afterwards proves that a refused
        // argument left the value alone. The type, the word and the null flag are filled in even
        // then.
        RF_INT_ARG_OUT out{0, 0, -1, -7};
        EXPECT_EQ(rfReadIntArg(&out, &c.in), c.answer) << c.in.type;
        EXPECT_EQ(out.type, c.in.type);
        EXPECT_EQ(out.word, c.in.word);
        EXPECT_EQ(out.is_null, c.in.is_null);
        EXPECT_EQ(out.value, c.answer == 0 ? 42 : -7) << "the value is copied only for an integer";
    }
}

} // namespace

namespace {

TEST(Presentation, ComputedFieldsRepaintAndGraphHeights)
{
    EvalGrid g("text(band=header text=\"t\" name=t1 x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n");
    ASSERT_NE(g.inst, nullptr) << g.error;
    // Static because the hook below cannot capture; it is emptied at the start in case the test
    // runs more than once in a process.
    static std::vector<std::pair<std::string, int32_t>> s_invalidated;
    s_invalidated.clear();
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.invalidate_object = [](RF_INSTANCE*, RF_GOB* object, int32_t row) {
        s_invalidated.emplace_back(object->name ? object->name : "", row);
    };
    RF_EVAL_HOOKS previous = rfEvalExchangeHooks(rows);
    rfInvalidateComputes(g.inst);
    // Put back straight after the one call under test, so the later steps run with the earlier
    // hooks.
    rfEvalExchangeHooks(previous);
    // Compared as a whole, so order and number count too: an entry for the text t1 or a repeated
    // field would fail the test. Row -1 stands for all rows.
    const std::vector<std::pair<std::string, int32_t>> kExpected = {{"twice", -1}, {"label", -1}};
    EXPECT_EQ(s_invalidated, kExpected) << "every computed field, on all rows; the text is left alone";

    /* a graph sized to the display answers its height; without the flag the walk goes on */
    RF_EXPR_CONTEXT* ctx = g.inst->expr_context ? g.inst->expr_context : rfExprContext(g.inst);
    ctx->text = "120";
    char message[RF_EXPR_MESSAGE_SIZE];
    auto* height = reinterpret_cast<RF_ATTR_VALUE*>(rfExprParse(ctx, RF_ROOT_INTEGER, 1, message));
    ASSERT_NE(height, nullptr) << message;
    // 77 differs from the 120 in the expression, so the height returned tells whether the kept
    // value was read or the root was evaluated.
    height->value = 77; /* the value kept for a root that is evaluated no more */
    height->dynamic = 0;
    // A bare object on the stack with just the fields this call needs. It borrows the height root,
    // which is freed separately at the end.
    RF_GOB graph{};
    graph.kind = RF_KIND_GRAPH;
    graph.height = height;
    int32_t h = -1;
    // A graph without the flag gives 0; setting the flag is the one change before the next call,
    // which gives 1 and the height.
    EXPECT_EQ(rfGraphSizeToDisplayHeight(g.inst, &graph, &h), 0);
    graph.flags = RF_GOBF_SIZETODISPLAY;
    EXPECT_EQ(rfGraphSizeToDisplayHeight(g.inst, &graph, &h), 1);
    EXPECT_EQ(h, 77);
    height->dynamic = 1;
    // With pixels as the unit, the 120 comes back as it is on any screen.
    g.inst->units = 1; /* pixels */
    EXPECT_EQ(rfGraphSizeToDisplayHeight(g.inst, &graph, &h), 1);
    EXPECT_EQ(h, 120) << "evaluated for the current row";
    rfExprFree(g.inst->stg, reinterpret_cast<RF_EXPR_NODE*>(height));
}

} // namespace
