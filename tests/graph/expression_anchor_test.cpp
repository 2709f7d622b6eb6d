// The expression anchor of a graph as a real grid window: the context columns of each element's
// anchor, the row filled for the graph, a series, a category and a data point, expressions and
// formats quoted into the anchor's syntax and set through Modify, who owns the window; and the
// texts a draw pass shows through their display expressions.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/storage.h"
#include "graph/elements.h"
#include "graph/expression_anchor.h"
#include "graph/layout.h"
#include "grid/data/data.h"
#include "tests/support/dib_canvas.h"

namespace {

using namespace qw::graph;

// Runs the graph's expression anchor as a real window and reads back what it computes. The fixture
// makes a storage, a graph in it and a hidden popup as host; tests add series and points, fill the
// anchor's row for a graph, series, category or point, then read context columns with item() and
// evaluated display expressions with computed(). The row has one current context, so a fill must
// come before the read that depends on it. DisplayExpressions goes the other way round: it sets
// expressions, draws, and collects the finished texts from the scene with drawn().
class Anchor : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = qwstg_begin(0);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
        ASSERT_NE(graph, nullptr);
        g = asGraph(graph);
        host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The graph goes before the host and the storage: it was made in that storage, and an
        // anchor lent to the host is still a window while the graph lets go of it.
        BGR_DestroyGraph(graph);
        DestroyWindow(host);
        qwstg_end(storage);
    }
    // Adds one point to a series counted from 1. The two nodes are the category text and the
    // number, in that order, and a result above 0 means the point was taken. An ASSERT here ends
    // only this helper, not the calling test.
    void add(long series, const char* category, double value)
    {
        BGR_VALUE_NODE nodes[2] = {{const_cast<char*>(category), 0x0D00, 6}, {&value, 0x0D00, 4}};
        ASSERT_GT(BGR_InsertItemObData(graph, series, 0, nodes, 2), 0);
    }
    // A context column of the anchor's row as its text.
    std::string item(const char* column)
    {
        const long c = rfGetColumnNumber(g->anchor, column);
        // A column the anchor lacks gives "(none)", so a missing column can't pass for an empty
        // one.
        if (c <= 0)
            return "(none)";
        char text[256] = {};
        rfGetItemString(g->anchor, 1, static_cast<short>(c), text, sizeof text - 1, 0, 0);
        return text;
    }
    // Evaluates an element's expression against the row as last filled; "(unread)" marks a failed
    // read, as distinct from an empty result.
    std::string computed(int element)
    {
        std::string text;
        return anchorText(g, element, &text) ? text : "(unread)";
    }
    // The texts of the last draw pass's text elements of one clicked type, in drawing order.
    std::vector<std::string> drawn(long clicked)
    {
        std::vector<std::string> out;
        for (const auto& e : graphScene(graph)->elements())
            if (auto* t = dynamic_cast<const TextElement*>(e.get()); t && t->clicked == clicked)
                out.push_back(t->text);
        return out;
    }
    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    Graph* g = nullptr;
    HWND host = nullptr;
};

TEST_F(Anchor, EachElementsAnchorHasTheContextColumnsItMayName)
{
    // Element numbers are those of the display attributes, and the columns depend on the graph
    // type too: for element 8, the legend, type 6 offers series but not category, while the pie
    // type 12 offers category but not series.
    struct Case {
        long type, element;
        const char* column;
        bool present;
    } cases[] = {
        {6, 1, "title", true},
        {6, 1, "series", false},
        {6, 1, "sumforgraph", true},
        {6, 1, "graphtype", true},
        {6, 5, "series", true},
        {6, 5, "sumforseries", true},
        {6, 5, "seriespercentofgraph", true},
        {6, 5, "seriesnumber", true},
        {6, 5, "category", false},
        {6, 6, "categorynumber", true},
        {6, 6, "value", false},
        {6, 8, "series", true},
        {6, 8, "category", false},
        {12, 8, "category", true},
        {12, 8, "series", false},
        {6, 0, "categorypercentofgraph", true},
        {6, 9, "percentofcategory", true},
        {6, 7, "value", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.element) + " " + c.column);
        BGR_SetGraphType(graph, c.type);
        HWND w = nullptr;
        ASSERT_EQ(BGR_SetExpressionAnchorEx(graph, host, &w, c.element), 0);
        ASSERT_TRUE(IsWindow(w));
        // Only presence is tested here. No row has been filled yet, so the columns have no values
        // worth reading.
        EXPECT_EQ(rfGetColumnNumber(w, c.column) > 0, c.present);
        // every anchor has the nine computed fields, whatever their expressions may name
        for (int e = 1; e <= 9; ++e)
            EXPECT_EQ(BGR_GetExpressionComputeColumnNumber(graph, static_cast<int16_t>(e)), 1000 + e);
        // The anchor was handed to the host, so it has to be released before the graph may destroy
        // it; without the release the destroy call returns 1 and the window stays.
        BGR_ReleaseExpressionAnchor(graph);
        EXPECT_EQ(BGR_DestroyExpressionAnchor(graph), 0);
        EXPECT_FALSE(IsWindow(w));
    }
    // Starting from a valid handle shows that the refused element 10 really writes null into w
    // instead of leaving it untouched.
    HWND w = host;
    EXPECT_EQ(BGR_SetExpressionAnchorEx(graph, host, &w, 10), -1);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(BGR_GetExpressionComputeColumnNumber(graph, 10), 0);
}

TEST_F(Anchor, TheRowHoldsTheGraphSeriesCategoryAndPointContext)
{
    BGR_SetTitle(graph, "Sales");
    BGR_CreateSeries(graph, "s1", 0);
    BGR_CreateSeries(graph, "s2", 0);
    add(1, "A", 1);
    add(1, "B", 3);
    add(2, "A", 4);
    // No anchor exists at this point, so the fill makes one itself. The sum is 1 + 3 + 4 = 8.
    ASSERT_EQ(anchorFillGraph(g), 0);
    EXPECT_EQ(item("title"), "Sales");
    EXPECT_EQ(item("sumforgraph"), "8");
    EXPECT_EQ(item("seriescount"), "2");
    EXPECT_EQ(item("categorycount"), "2");
    EXPECT_EQ(item("graphtype"), "7") << "a column graph (6) is the grid's type 7";

    // series 1, point 2 (category B): s1 sums 4; B sums 3 (s2 has no second point)
    ASSERT_EQ(anchorFillPoint(g, 1, 2), 0);
    EXPECT_EQ(item("series"), "s1");
    EXPECT_EQ(item("seriesnumber"), "1");
    EXPECT_EQ(item("category"), "B");
    EXPECT_EQ(item("categorynumber"), "2");
    EXPECT_EQ(item("value"), "3");
    EXPECT_EQ(item("sumforseries"), "4");
    EXPECT_EQ(item("sumforcategory"), "3");
    // The shares are fractions, not hundredths: the point's 3 of the graph's 8 is 0.375, 3 of the
    // series's 4 is 0.75, and 3 of category B's 3 is 1.
    EXPECT_EQ(item("percentofgraph"), "0.375");
    EXPECT_EQ(item("percentofseries"), "0.75");
    EXPECT_EQ(item("percentofcategory"), "1");
    EXPECT_EQ(item("seriespercentofgraph"), "0.5");
    EXPECT_EQ(item("categorypercentofgraph"), "0.375");

    // Numbers past the end answer -2. Series 2 exists and so does category 2, but s2 holds a
    // single point, so that pair is refused as well.
    EXPECT_EQ(anchorFillSeries(g, 3), -2);
    EXPECT_EQ(anchorFillCategory(g, 3), -2);
    EXPECT_EQ(anchorFillPoint(g, 2, 2), -2);

    BGR_SetGraphType(graph, 14);
    EXPECT_EQ(g->anchor, nullptr) << "a new type drops the anchor";
    ASSERT_EQ(anchorFillGraph(g), 0);
    EXPECT_EQ(item("graphtype"), "17") << "a 3D pie is the grid's type 17";
}

TEST_F(Anchor, QuotesAndTildesOfExpressionsAndFormatsReachTheGridAsWritten)
{
    // In the anchor's syntax a tilde escapes the character after it. The text a"b~c therefore
    // becomes "a~"b~~c" with its outer quotes: the inner quote gains a tilde and the tilde is
    // doubled.
    EXPECT_EQ(syntaxQuoted("a\"b~c"), "\"a~\"b~~c\"");
    EXPECT_NE(anchorSyntax(g, 0).find("string(percentofseries,~\"0.00%~\")"), std::string::npos);

    // the pie labels' default: the share of a single series
    BGR_SetGraphType(graph, 12);
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 1);
    add(1, "b", 3);
    ASSERT_EQ(anchorFillGraph(g), 0);
    ASSERT_EQ(anchorFillPoint(g, 1, 1), 0);
    // Point 1 holds 1 of the series's 4, and the default expression formats 0.25 as a percentage.
    EXPECT_EQ(computed(9), "25.00%");

    // an expression with double quotes and a tilde (the expression language's own "~~") kept whole
    g->text_expression[1] = "'say \"' + title + '\" ~~'";
    BGR_SetTitle(graph, "hi");
    ASSERT_EQ(anchorCreate(g, 0), 0);
    ASSERT_EQ(anchorFillGraph(g), 0);
    EXPECT_EQ(computed(1), "say \"hi\" ~");
    // The quoted x in the format is literal text, so the value 3 of point 2 reads 3.0x.
    EXPECT_EQ(anchorSetFormat(g, 7, "0.0\"x\""), 0);
    ASSERT_EQ(anchorFillPoint(g, 1, 2), 0);
    EXPECT_EQ(computed(7), "3.0x");
}

TEST_F(Anchor, AnExpressionThatDoesNotCompileIsShownAsItsOwnText)
{
    BGR_SetTitle(graph, "hi");
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 2);
    ASSERT_EQ(anchorFillGraph(g), 0);
    EXPECT_EQ(anchorSetExpression(g, 1, "upper(title)"), 0);
    EXPECT_EQ(computed(1), "HI");
    // A result of 1 reports an expression that doesn't compile. The earlier, working upper(title)
    // is not kept: the element now shows the rejected text.
    EXPECT_EQ(anchorSetExpression(g, 1, "title +"), 1);
    EXPECT_EQ(computed(1), "title +");

    // made with a broken expression, the anchor still evaluates every other element
    g->text_expression[1] = "nosuchcolumn * 2";
    // With a value of 2 this gives 20, which shows that the broken expression of element 1 doesn't
    // stop element 7.
    g->text_expression[7] = "value * 10";
    ASSERT_EQ(anchorCreate(g, 0), 0);
    ASSERT_EQ(anchorFillPoint(g, 1, 1), 0);
    EXPECT_EQ(computed(1), "nosuchcolumn * 2");
    EXPECT_EQ(computed(7), "20");
}

TEST_F(Anchor, ABorrowedAnchorStaysWithItsHostUntilItIsReleased)
{
    HWND kept = nullptr;
    ASSERT_EQ(BGR_GetExpressionAnchor(graph, &kept), 0);
    HWND again = nullptr;
    ASSERT_EQ(BGR_GetExpressionAnchor(graph, &again), 0);
    EXPECT_EQ(again, kept) << "an existing anchor is answered";

    HWND w = nullptr;
    ASSERT_EQ(BGR_SetExpressionAnchor(graph, host, &w), 0);
    // Lending doesn't make a second window: the existing anchor becomes a child of the host.
    EXPECT_EQ(w, kept);
    EXPECT_EQ(GetAncestor(w, GA_PARENT), host);
    EXPECT_EQ(BGR_DestroyExpressionAnchor(graph), 1);
    EXPECT_TRUE(IsWindow(w));
    {
        // a draw pass that uses the borrowed anchor leaves it to its host
        BGR_SetGraphType(graph, 12);
        BGR_CreateSeries(graph, "s", 0);
        add(1, "a", 1);
        qw_test::Canvas canvas(100, 100);
        ASSERT_GE(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 100, 100), 0);
        EXPECT_TRUE(IsWindow(w));
        EXPECT_EQ(g->anchor, w);
    }
    BGR_ReleaseExpressionAnchor(graph);
    EXPECT_EQ(BGR_DestroyExpressionAnchor(graph), 0);
    EXPECT_FALSE(IsWindow(w));

    // a graph that goes takes its own anchor along and leaves a borrowed one to its host
    void* other = BGR_CreateGraph(nullptr, storage, nullptr, 100, 100);
    ASSERT_EQ(BGR_GetExpressionAnchor(other, &w), 0);
    BGR_DestroyGraph(other);
    EXPECT_FALSE(IsWindow(w));
    other = BGR_CreateGraph(nullptr, storage, nullptr, 100, 100);
    ASSERT_EQ(BGR_SetExpressionAnchor(other, host, &w), 0);
    BGR_DestroyGraph(other);
    EXPECT_TRUE(IsWindow(w));
    // The graph is gone and has left this window behind, so the test destroys it.
    DestroyWindow(w);
}

TEST_F(Anchor, EveryElementStartsWithItsDefaultExpressionAndAnEmptyOneTakesItAgain)
{
    // Indexed by element number, 0 to 8. Element 9 is checked separately because its default is
    // conditional: the series name with several series, the formatted share with one.
    const char* expected[] = {
        "series",   "title", "seriesaxislabel", "categoryaxislabel", "valuesaxislabel", "series",
        "category", "value", "series"};
    BGR_DISPLAY_DEF d{};
    for (int e = 0; e <= 8; ++e) {
        ASSERT_EQ(BGR_GetDisplayAttributes(graph, e, &d), 0);
        EXPECT_STREQ(d.expression, expected[e]) << e;
    }
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 9, &d), 0);
    EXPECT_STREQ(d.expression, "if(seriescount > 1, series,string(percentofseries,\"0.00%\"))");

    BGR_SetGraphType(graph, 12);
    d.expression = "";
    BGR_SetDisplayAttributes(graph, 8, &d);
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 8, &d), 0);
    EXPECT_STREQ(d.expression, "category") << "a pie's legend names the categories";
}

// Adds the two steps a drawing test needs. expression() reads an element's attributes first and
// replaces only the text, so font, colour and alignment keep their values. draw() may drop its
// canvas on return because drawn() reads the graph's scene, not pixels.
class DisplayExpressions : public Anchor {
protected:
    void expression(int element, const char* text)
    {
        BGR_DISPLAY_DEF d{};
        ASSERT_EQ(BGR_GetDisplayAttributes(graph, element, &d), 0);
        d.expression = text;
        BGR_SetDisplayAttributes(graph, element, &d);
    }
    void draw()
    {
        qw_test::Canvas canvas(300, 200);
        ASSERT_GE(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200), 0);
    }
};

// The sums in the texts come from the three points: north 1 + 4 = 5, south 3, s1 1 + 3 = 4 and s2
// 4. Element 7's expression is the one seen on the value axis labels.
TEST_F(DisplayExpressions, TheDrawnTextsAreTheirElementsExpressionsForEachSeriesCategoryAndValue)
{
    BGR_SetTitle(graph, "Sales");
    BGR_SetLegend(graph, 1);
    BGR_CreateSeries(graph, "s1", 0);
    BGR_CreateSeries(graph, "s2", 0);
    add(1, "north", 1);
    add(1, "south", 3);
    add(2, "north", 4);
    expression(1, "title + ' of ' + string(seriescount)");
    expression(6, "upper(category) + ' ' + string(sumforcategory)");
    expression(8, "series + ' (' + string(sumforseries) + ')'");
    expression(7, "string(value) + '$'");
    draw();
    EXPECT_EQ(drawn(kObjTitle), (std::vector<std::string>{"Sales of 2"}));
    EXPECT_EQ(drawn(kObjCategory), (std::vector<std::string>{"NORTH 5", "SOUTH 3"}));
    EXPECT_EQ(drawn(kObjSeries), (std::vector<std::string>{"s1 (4)", "s2 (4)"}));
    const std::vector<std::string> values = drawn(kObjValueAxis);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), "0$") << "the value axis is labelled from zero up";
    EXPECT_EQ(g->anchor, nullptr) << "the anchor lives for one pass";
}

TEST_F(DisplayExpressions, APieOfOneSeriesIsLabelledWithEachSlicesShare)
{
    BGR_SetGraphType(graph, 12);
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 1);
    add(1, "b", 3);
    draw();
    EXPECT_EQ(drawn(kObjItem), (std::vector<std::string>{"25.00%", "75.00%"}));
    // an element that keeps a default naming its plain text is drawn without an anchor
    EXPECT_EQ(displayText(g, kTextTitle, {}, "plain"), "plain");
    EXPECT_EQ(g->anchor, nullptr);
}

}  // namespace
