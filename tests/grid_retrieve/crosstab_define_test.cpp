// Crosstab definitions over the SQLite sales of the crosstab fixture: a dynamic definition's
// template (one column per value, placeholders for the keys, grand totals), static definitions
// whose generated syntax, compiled and retrieved again, fills the key columns and totals worked
// out by hand, the model of a change of the lists, and Modify of the lists defining the crosstab
// anew from the rows it keeps.
#include <string.h>
#include <algorithm>
#include "tests/grid_retrieve/crosstab_fixture.h"
#include "grid/authoring/authoring.h"
#include "grid/view/view.h"

namespace {

using grtest::GridHost;
using xttest::crosstabSyntax;

class CrosstabDefinition : public xttest::Crosstab {
protected:
    void TearDown() override
    {
        for (RF_INSTANCE* g : made)
            rfFree(g);
        xttest::Crosstab::TearDown();
    }
    std::string describeOf(RF_INSTANCE* g, const char* request)
    {
        char* text = rfDescribeCore(g, request);
        std::string out = text ? text : "<none>";
        rfPoolFree(g, text);
        return out;
    }
    static std::vector<std::string> namesOf(RF_INSTANCE* g)
    {
        std::vector<std::string> names;
        for (int c = 1; c < g->definition->column_limit; ++c)
            names.push_back(g->definition->columns[c].name ? g->definition->columns[c].name : "");
        return names;
    }
    /* The definition made, kept until the end of the test. */
    RF_INSTANCE* keep(RF_INSTANCE* g)
    {
        if (g)
            made.push_back(g);
        return g;
    }
    /* A grid of the generated syntax, retrieved. */
    GridHost& again(RF_INSTANCE* g)
    {
        char* syntax = rfSyntaxWrite(g);
        std::string text = syntax ? syntax : "";
        qwstg_fee(g->stg, syntax);
        GridHost& h = grid(text);
        EXPECT_NE(h.grid, nullptr) << text;
        return h;
    }
    std::vector<RF_INSTANCE*> made;
};

// The names and labels of values and the expression test of row and column texts.
TEST(CrosstabTexts, NamesLabelsAndExpressions)
{
    struct Case {
        const char* value;
        const char* name;
        const char* label;
    } cases[] = {
        {"sum(emp_salary for crosstab)", "emp_salary", "Sum Of Emp Salary"},
        {"count(qty for crosstab)", "qty", "Count Of Qty"},
        {"sum(a+b for crosstab)", "val", "Sum Of Val"},
        {"avg(  price   FOR CROSSTAB)", "price", "Avg Of Price"},
        {"max(x)", "val", "Max Of Val"},
        {"amount", "amount", " "},
        {"amount * 2", "val", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(rfCrosstabValueName(c.value), c.name);
        EXPECT_EQ(rfCrosstabValueLabel(nullptr, c.value), c.label);
    }
    EXPECT_EQ(rfCrosstabValueLabel("East", "sum(x for crosstab)"), "East");
    for (const char* text : {"", "1dept", "_dept", "dept + 1", "year(d)", "a:b", "'x'", "a=b"})
        EXPECT_EQ(rfCrosstabIsExpression(text), 1) << text;
    for (const char* text : {"dept", "emp_salary", "d2"})
        EXPECT_EQ(rfCrosstabIsExpression(text), 0) << text;
    EXPECT_EQ(rfCrosstabIsExpression(std::string(262, 'a').c_str()), 1) << "longer than 261 bytes";
}

TEST_F(CrosstabDefinition, ADynamicDefinitionIsATemplateOfOneColumnPerValue)
{
    // the grid's first header text and first column give the template their look
    std::string syntax = crosstabSyntax();
    syntax.replace(syntax.find(" name=val_t)"), 12, " font.face=\"Arial\" color=\"255\" name=val_t)");
    syntax.replace(syntax.find(" name=dept)"), 11, " font.face=\"Courier New\" font.weight=\"700\" name=dept)");
    GridHost& h = grid(syntax);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    RF_INSTANCE* g = nullptr;
    ASSERT_EQ(rfCrosstabDefDynamic(h.grid, &g), 1);
    keep(g);
    EXPECT_EQ(namesOf(g), (std::vector<std::string>{"dept", "amount", "qty"}));
    EXPECT_EQ(describeOf(g, "rowframe.crosstab.dynamic rowframe.table.sort rowframe.crosstab.columns "
                            "rowframe.crosstab.rows rowframe.crosstab.values rowframe.crosstab.sourcenames"),
              "yes\ndept A\nregion\ndept\nsum(amount for crosstab), count(qty for crosstab)\nregion, dept, amount, qty");
    // grand totals of both values (a count is summed), no totals with one column expression
    EXPECT_EQ(describeOf(g, "grand_sum_amount.expression grand_count_qty.expression"), "crosstabsum(1)\ncrosstabsum(2)");
    // two values: each headed by its label, the key's placeholder over both in the band above
    EXPECT_EQ(describeOf(g, "dept_t.text amount_t.text qty_t.text grand_count_qty_t.text crosstab_h1.text"),
              "Dept\nSum Of Amount\nCount Of Qty\nTotal Count Of Qty\n@region");
    EXPECT_EQ(describeOf(g, "crosstab_h1.x amount.x"), describeOf(g, "amount.x amount.x"));
    EXPECT_EQ(describeOf(g, "#2.crosstab.repeat #1.crosstab.repeat"), "yes\nno");
    EXPECT_EQ(describeOf(g, "amount_t.font.face amount_t.color qty.font.face qty.font.weight rowframe.units"),
              "Arial\n255\nCourier New\n700\n1");
    EXPECT_EQ(describeOf(g, "header[1].height header[3].height detail.height"), "40\n40\n20");
    auto* headers = static_cast<RF_CROSSTAB_HEADERS*>(g->definition->columns[3].crosstab);
    ASSERT_NE(headers, nullptr);
    ASSERT_EQ(headers->count, 1);
    EXPECT_STREQ(headers->texts[0], "@region");
    EXPECT_EQ(g->definition->columns[3].model_index, 2);

    // no crosstab object, or no rows for a static one: nothing
    GridHost& plain = grid("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=number name=a "
                           "dbname=\"a\"))\ncolumn(band=detail id=1 x=\"2\" y=\"2\" height=\"16\" width=\"50\" name=a)\n");
    RF_INSTANCE* none = reinterpret_cast<RF_INSTANCE*>(1);
    EXPECT_EQ(rfCrosstabDefDynamic(plain.grid, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(rfCrosstabDef(plain.grid, &none), 0);
    GridHost& empty = grid(crosstabSyntax());
    EXPECT_EQ(rfCrosstabDef(empty.grid, &none), 0) << "no source rows";
}

// One column expression, one value: a column per key headed by it, the header keys in the table's
// crosstab data; the syntax, compiled and retrieved, fills each key's column and the grand total.
TEST_F(CrosstabDefinition, AStaticDefinitionNamesAColumnPerKey)
{
    GridHost& h = grid(crosstabSyntax("sum(amount for crosstab)"));
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    RF_INSTANCE* g = nullptr;
    ASSERT_EQ(rfCrosstabDef(h.grid, &g), 1);
    keep(g);
    EXPECT_EQ(namesOf(g), (std::vector<std::string>{"dept", "amount", "amount_1", "amount_2"}));
    EXPECT_EQ(describeOf(g, "rowframe.crosstab.dynamic rowframe.table.crosstabdata amount_t.text amount_1_t.text "
                            "amount_2_t.text crosstab_value_t.text grand_sum_amount_t.text"),
              "no\nEast\tNorth\tWest\nEast\nNorth\nWest\nSum Of Amount\nGrand Total ");
    GridHost& shown = again(g);
    ASSERT_EQ(rfOpRetrieve(shown.grid, 0, nullptr), 3);
    EXPECT_TRUE(shown.boxes.empty()) << shown.boxes.front();
    EXPECT_EQ(table(), (std::vector<std::string>{"A: 15 1 <null>", "B: 7 <null> 5", "C: <null> <null> 4"}));
    EXPECT_EQ(describe("evaluate('grand_sum_amount', 1) evaluate('grand_sum_amount', 2) "
                       "evaluate('grand_sum_amount', 3)"),
              "16\n12\n4");
}

// More column keys than 300 columns hold: the static definition stops at the limit (one row key,
// one value: 299 keys after column 0 and the row) and warns.
TEST_F(CrosstabDefinition, AStaticDefinitionHoldsThreeHundredColumnsAtMost)
{
    step("DELETE FROM xt_sales");
    step("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
         "INSERT INTO xt_sales SELECT printf('r%03d', x), 'A', x, 1 FROM c");
    DBI_Commit(s);
    GridHost& h = grid(crosstabSyntax("sum(amount for crosstab)"));
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 1);
    h.boxes.clear();
    RF_INSTANCE* g = nullptr;
    ASSERT_EQ(rfCrosstabDef(h.grid, &g), 1);
    keep(g);
    EXPECT_EQ(g->definition->column_limit, 1 + 1 + 299);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0], "Rowframe Error|Warning: Crosstab can only hold up to 300 columns.");
    EXPECT_EQ(describeOf(g, "amount_298_t.text"), "r299");
}

// Two column expressions: after the columns of each outer key its total, whose expression names the
// key; the outer keys with the number of columns they span in crosstabdata(1), and once over them
// in the band above; retrieved again, the totals sum each outer key's cells.
TEST_F(CrosstabDefinition, TwoColumnLevelsTotalEachOuterKey)
{
    std::string syntax = crosstabSyntax("sum(amount for crosstab)");
    syntax.replace(syntax.find("columns=\"region\" rows=\"dept\""), 28, "columns=\"region, dept\" rows=\"qty\"");
    GridHost& h = grid(syntax);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3) << (h.boxes.empty() ? "" : h.boxes.front());
    RF_INSTANCE* g = nullptr;
    ASSERT_EQ(rfCrosstabDef(h.grid, &g), 1);
    keep(g);
    // keys East/A, East/B, North/A, West/B, West/C
    EXPECT_EQ(namesOf(g), (std::vector<std::string>{"qty", "amount", "amount_1", "amount_2", "amount_3", "amount_4"}));
    EXPECT_EQ(describeOf(g, "rowframe.table.crosstabdata rowframe.table.crosstabdata(1) sum_amount.expression "
                            "sum_amount_2.expression sum_amount_1_t.text"),
              "A\tB\tA\tB\tC\nEast 2\tNorth 1\tWest 2\ncrosstabsum(1, 2, \"East\")\ncrosstabsum(1, 2, \"West\")\n"
              "North Sum Of Amount");
    EXPECT_EQ(describeOf(g, "crosstab_h1.text crosstab_h1_2.text crosstab_h1_3.text amount_3_t.text"),
              "East\nNorth\nWest\nB");
    EXPECT_EQ(describeOf(g, "crosstab_h1.x crosstab_h1_3.x"), describeOf(g, "amount.x amount_3.x"));
    GridHost& shown = again(g);
    ASSERT_EQ(rfOpRetrieve(shown.grid, 0, nullptr), 3);
    EXPECT_EQ(table(), (std::vector<std::string>{"1: 10 7 <null> 5 <null>", "2: 5 <null> <null> <null> 4",
                                                 "4: <null> <null> 1 <null> <null>"}));
    EXPECT_EQ(describe("evaluate('sum_amount', 1) evaluate('sum_amount_2', 1) evaluate('sum_amount_1', 3) "
                       "evaluate('sum_amount_2', 2)"),
              "17\n5\n1\n4");
}

// A dynamic crosstab over two column expressions: after the columns of each outer key a copy of
// the template's subtotal, naming its key, and the texts over it; everything behind moves right.
TEST_F(CrosstabDefinition, ADynamicCrosstabTotalsEachOuterKeyAfterItsColumns)
{
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    EXPECT_EQ(modify("rowframe.crosstab.columns='region, dept' rowframe.crosstab.rows='qty' "
                     "rowframe.crosstab.values='sum(amount for crosstab)'"),
              "");
    // keys East/A, East/B, North/A, West/B, West/C; rows by qty 1, 2, 4
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"qty", "val", "val_1", "val_2", "val_3", "val_4"}));
    EXPECT_EQ(table(), (std::vector<std::string>{"1: 10 7 <null> 5 <null>", "2: 5 <null> <null> <null> 4",
                                                 "4: <null> <null> 1 <null> <null>"}));
    EXPECT_EQ(describe("sum_amount.expression sum_amount_1.expression sum_amount_2.expression sum_amount_3.expression"),
              "crosstabsum(1, 2, \"East\")\ncrosstabsum(1, 2, \"North\")\ncrosstabsum(1, 2, \"West\")\n?");
    EXPECT_EQ(describe("evaluate('sum_amount', 1) evaluate('sum_amount_2', 1) evaluate('sum_amount_1', 3) "
                       "evaluate('sum_amount_2', 2)"),
              "17\n5\n1\n4");
    EXPECT_EQ(describe("sum_amount_t.text sum_amount_t_1.text sum_amount_t_2.text"),
              "East Sum Of Amount\nNorth Sum Of Amount\nWest Sum Of Amount");
    std::vector<long> xs;
    for (const char* name : {"qty", "val", "val_1", "sum_amount", "val_2", "sum_amount_1", "val_3", "val_4",
                             "sum_amount_2", "grand_sum_amount"})
        xs.push_back(x(name));
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()) && std::adjacent_find(xs.begin(), xs.end()) == xs.end())
        << ::testing::PrintToString(xs);
    EXPECT_EQ(x("sum_amount_t_1"), x("sum_amount_1"));
}

// A static crosstab made dynamic by Modify is defined anew as a dynamic one and computed.
TEST_F(CrosstabDefinition, ModifyOfTheDynamicFlagMakesAStaticCrosstabDynamic)
{
    std::string syntax = crosstabSyntax("sum(amount for crosstab)");
    syntax.replace(syntax.find(" crosstab.dynamic=yes"), 21, "");
    GridHost& h = grid(syntax);
    rfOpRetrieve(h.grid, 0, nullptr); /* no crosstab data: the static columns do not fit */
    h.boxes.clear();
    EXPECT_EQ(describe("rowframe.crosstab.dynamic"), "no");
    EXPECT_EQ(modify("rowframe.crosstab.dynamic=yes"), "");
    EXPECT_TRUE(h.boxes.empty()) << h.boxes.front();
    EXPECT_EQ(describe("rowframe.crosstab.dynamic"), "yes");
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"dept", "amount", "amount_1", "amount_2"}));
    EXPECT_EQ(table(), (std::vector<std::string>{"A: 15 1 <null>", "B: 7 <null> 5", "C: <null> <null> 4"}));
}

// A key holding a double quote, a tilde and a line break stays one key through the generated
// syntax: in the total's expression, the header texts and the retrieve of the generated grid.
TEST_F(CrosstabDefinition, KeysWithQuotesTildesAndLineBreaksStayWhole)
{
    step("DELETE FROM xt_sales");
    step("INSERT INTO xt_sales VALUES ('x\"y~z' || char(10) || 'w', 'A', 3, 1), ('x\"y~z' || char(10) || 'w', 'B', 4, 1)");
    DBI_Commit(s);
    std::string syntax = crosstabSyntax("sum(amount for crosstab)");
    syntax.replace(syntax.find("columns=\"region\" rows=\"dept\""), 28, "columns=\"region, dept\" rows=\"qty\"");
    GridHost& h = grid(syntax);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 1);
    RF_INSTANCE* g = nullptr;
    ASSERT_EQ(rfCrosstabDef(h.grid, &g), 1);
    keep(g);
    EXPECT_EQ(describeOf(g, "sum_amount.expression crosstab_h1.text"), "crosstabsum(1, 2, \"x~\"y~~z~nw\")\nx\"y~z\nw");
    GridHost& shown = again(g);
    ASSERT_EQ(rfOpRetrieve(shown.grid, 0, nullptr), 1);
    EXPECT_EQ(describe("evaluate('sum_amount', 1)"), "7");
}

// The model of new lists against the template: which old row and value columns become which new
// entries, what changed, and where each new column expression stood.
// A grid that asks for message texts is told the computation's progress: the two passes, then
// filling the rows (and, dynamic, the rebuild around it); one that does not is told nothing.
TEST_F(CrosstabDefinition, TheComputationTellsItsProgress)
{
    auto progress = [](const GridHost& h) {
        std::vector<std::string> texts;
        for (const grtest::Notice& n : h.notices)
            if (n.code == grtest::kMessageText)
                texts.push_back(n.text);
        return texts;
    };
    GridHost& h = grid(crosstabSyntax());
    h.want(0x2000);
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    EXPECT_EQ(progress(h), (std::vector<std::string>{"Calculating crosstab columns.", "Calculating crosstab rows.",
                                                     "Populating crosstab.", "Building crosstab."}));
    GridHost& quiet = grid(crosstabSyntax());
    quiet.want(0);
    ASSERT_EQ(rfOpRetrieve(quiet.grid, 0, nullptr), 3);
    EXPECT_TRUE(progress(quiet).empty());
}

TEST_F(CrosstabDefinition, TheModelMapsTheOldListsOntoTheNew)
{
    GridHost& h = grid(crosstabSyntax());
    ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
    RF_INSTANCE* previous = h.grid->previous_grid;
    RF_INSTANCE* source = rfCrosstabSource(h.grid);
    ASSERT_TRUE(previous && source);
    const char* both = "sum(amount for crosstab), count(qty for crosstab)";
    struct Case {
        const char *columns, *rows, *values;
        int columns_changed, rows_changed, values_changed;
        std::vector<int> indexes; /* the template's columns' model indexes */
        bool map;
    } cases[] = {
        {"region", "dept", both, 0, 0, 0, {1, 2, 3}, true},
        {"region", "dept", "count(qty for crosstab), sum(amount for crosstab)", 0, 0, 0, {1, 3, 2}, true},
        {"dept", "region", both, 1, 1, 0, {0, 2, 3}, true},
        {"region, dept", "qty", "avg(amount for crosstab)", 1, 1, 1, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.columns) + " / " + c.rows + " / " + c.values);
        RF_CROSSTAB_MODEL* m = rfCrosstabBuildModel(previous, c.columns, c.rows, c.values, source);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->previous, previous);
        EXPECT_EQ(m->old_rows * 100 + m->old_columns * 10 + m->old_values, 112);
        EXPECT_EQ(m->columns_changed, c.columns_changed);
        EXPECT_EQ(m->rows_changed, c.rows_changed);
        EXPECT_EQ(m->values_changed, c.values_changed);
        std::vector<int> indexes;
        for (int col = 1; col < previous->definition->column_limit; ++col)
            indexes.push_back(previous->definition->columns[col].model_index);
        EXPECT_EQ(indexes, c.indexes);
        ASSERT_EQ(m->map != nullptr, c.map);
        if (m->map && !c.columns_changed) {
            EXPECT_EQ(m->map[0].matched, 1);
            EXPECT_EQ(m->map[0].old_index, 0);
            EXPECT_EQ(m->map[0].new_index, 0);
        }
        rfCrosstabFreeModel(m);
    }
    // the static variant over the source rows: its lists into the crosstab, a column per key
    RF_CROSSTAB_MODEL* m = rfCrosstabBuildModel(previous, "region", "dept", "sum(amount for crosstab)", source);
    ASSERT_NE(m, nullptr);
    RF_INSTANCE* g = nullptr;
    EXPECT_EQ(rfCrosstabModifyStatic(h.grid, &g, m, source), 1);
    rfCrosstabFreeModel(m);
    keep(g);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(namesOf(g), (std::vector<std::string>{"dept", "amount", "amount_1", "amount_2"}));
    EXPECT_EQ(describeOf(g, "rowframe.table.crosstabdata rowframe.crosstab.dynamic"), "East\tNorth\tWest\nno");
    EXPECT_EQ(describe("rowframe.crosstab.values"), "sum(amount for crosstab)");

    EXPECT_EQ(rfCrosstabBuildModel(previous, "region", "nosuch", both, source), nullptr);
    EXPECT_EQ(rfCrosstabBuildModel(previous, "region", "", both, source), nullptr);
    EXPECT_EQ(rfCrosstabBuildModel(source, "region", "dept", both, source), nullptr) << "no crosstab";
}

// Modify of the lists defines the crosstab anew over its source and computes it from the rows it
// keeps (the table is emptied first), a surviving value keeping its column's name; a list that does not parse leaves everything as it was, an
// empty one is refused; nothing made stays behind when the grid goes.
TEST_F(CrosstabDefinition, ModifyOfTheListsDefinesTheCrosstabAnew)
{
    {
        GridHost warm(crosstabSyntax());
        rfSetTransWorker(warm.grid, s);
        rfOpRetrieve(warm.grid, 0, nullptr);
        char* answer = rfModifyCore(warm.grid, "rowframe.crosstab.rows='region' rowframe.crosstab.columns='dept'");
        rfPoolFree(warm.grid, answer);
    }
    const long before = xttest::heapBlocks();
    {
        GridHost& h = grid(crosstabSyntax());
        ASSERT_EQ(rfOpRetrieve(h.grid, 0, nullptr), 3);
        step("DELETE FROM xt_sales");
        DBI_Commit(s);
        // the value column's look, changed on a copy, goes with it into the new definition
        EXPECT_EQ(modify("val_1.background.color='65535' val_1.format='0.00'"), "");
        char* kept = rfModifyCore(h.grid->previous_grid, "#2.values='seven~t7/fifteen~t15/'");
        EXPECT_EQ(kept, nullptr) << kept;
        EXPECT_EQ(modify("rowframe.crosstab.values='sum(amount for crosstab)' rowframe.crosstab.rows='region' "
                         "rowframe.crosstab.columns='dept'"),
                  "");
        EXPECT_EQ(describe("val.background.color val_2.background.color val_2.format"), "65535\n65535\n0.00");
        EXPECT_EQ(describe("#2.values #4.values"), "seven\t7/fifteen\t15/\nseven\t7/fifteen\t15/");
        // the grand total of the value takes its look, in bold
        EXPECT_EQ(describe("grand_sum_amount.format grand_sum_amount.background.color grand_sum_amount.font.weight"),
                  "0.00\n65535\n700");
        EXPECT_TRUE(h.boxes.empty()) << h.boxes.front();
        // the value survives the change: its column keeps the template's name
        EXPECT_EQ(columnNames(), (std::vector<std::string>{"region", "val", "val_1", "val_2"}));
        EXPECT_EQ(table(), (std::vector<std::string>{"East: 15 7 <null>", "North: 1 <null> <null>",
                                                     "West: <null> 5 4"}));
        EXPECT_EQ(describe("val_t.text val_t_1.text val_t_2.text rowframe.crosstab.rows"), "A\nB\nC\nregion");
        ASSERT_NE(h.grid->previous_grid, nullptr);
        EXPECT_EQ(h.grid->previous_grid->definition->column_limit, 3) << "the template: one row, one value";

        EXPECT_EQ(modify("rowframe.crosstab.values='sum(nosuch for crosstab)'"), "");
        EXPECT_EQ(table(), (std::vector<std::string>{"East: 15 7 <null>", "North: 1 <null> <null>",
                                                     "West: <null> 5 4"}));
        EXPECT_EQ(describe("rowframe.crosstab.values"), "sum(amount for crosstab)");
        EXPECT_EQ(table(), (std::vector<std::string>{"East: 15 7 <null>", "North: 1 <null> <null>",
                                                     "West: <null> 5 4"}));
        EXPECT_NE(modify("rowframe.crosstab.rows=''").find("crosstab.rows needs a list of expressions."),
                  std::string::npos);
        host.reset();
    }
    EXPECT_EQ(xttest::heapBlocks(), before);
}

}  // namespace
