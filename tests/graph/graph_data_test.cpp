// The graph record through its handle interface: creation and reset, series, categories and data
// points with their numbering, colours and the data types the axes adopt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/storage.h"
#include "graph/graph.h"

namespace {

// A fresh storage context and a graph record made in it for each test; the tests reach the record
// only through its void* handle, as a host does. Series, categories and points are numbered from
// 1, and a position of 0 in an insert leaves the place to the sort order, or to the end where
// sorting is off.
class GraphData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context comes first because the graph is made in it. A failed assertion here skips
        // the test body, but TearDown still runs, then with a null graph, which BGR_DestroyGraph
        // answers with -1.
        storage = qwstg_begin(0);
        ASSERT_NE(storage, nullptr);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 50, 100);
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override
    {
        // The graph goes before the context it was made in; the other way round the release would
        // work on a record whose storage had already ended.
        BGR_DestroyGraph(graph);
        qwstg_end(storage);
    }
    // Appends (category, value) to the series: the point's number.
    long add(long series, const char* category, double value)
    {
        // The category node comes first and the value node second. The third member follows the
        // data pointed to: 6 with a text, 4 with a double, and 14 with a PSH_TIME in the date
        // test. The value node points at the parameter itself, which lives only until this call
        // returns.
        BGR_VALUE_NODE nodes[2] = {{const_cast<char*>(category), 0x0D00, 6}, {&value, 0x0D00, 4}};
        return BGR_InsertItemObData(graph, series, 0, nodes, 2);
    }
    std::string label(long n)
    {
        // A number past the last category answers null, and a std::string must not be built from
        // null; the marker also keeps such an answer apart from an empty label.
        const char* text = BGR_GetCategoryLabel(graph, n);
        return text ? text : "<null>";
    }
    qwstg_context* storage = nullptr;
    void* graph = nullptr;
};

TEST_F(GraphData, CreationAndTheLastGraph)
{
    EXPECT_EQ(BGR_GetLastGraph(), graph);
    EXPECT_EQ(BGR_GetGraphType(graph), 6);  // column
    // no storage context, no pool: nothing made, and the last graph stays
    EXPECT_EQ(BGR_CreateGraph(nullptr, nullptr, nullptr, 10, 10), nullptr);
    EXPECT_EQ(BGR_GetLastGraph(), graph);
    void* other = BGR_CreateGraph(nullptr, storage, nullptr, 0, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(BGR_GetLastGraph(), other);
    EXPECT_EQ(BGR_GetSeriesCount(other), 0);
    EXPECT_EQ(BGR_GetCategoryCount(other), 0);
    // TearDown releases only the fixture's own graph, so the second one is destroyed here, which
    // also pins the answers: 0 for a graph, -1 for null.
    EXPECT_EQ(BGR_DestroyGraph(other), 0);
    EXPECT_EQ(BGR_DestroyGraph(nullptr), -1);
}

// The answer of BGR_CreateSeries is the series' present number, not a lasting identifier: Beta is
// 1 when alone, becomes 2 once Alpha sorts before it, and asking for Beta again answers 2 without
// adding a third series.
TEST_F(GraphData, SeriesAreUniqueByNameAndKeptSorted)
{
    EXPECT_EQ(BGR_CreateSeries(graph, "Beta", 0), 1);
    EXPECT_EQ(BGR_CreateSeries(graph, "Alpha", 0), 1);  // ascending by default: before Beta
    EXPECT_EQ(BGR_CreateSeries(graph, "Beta", 0), 2);   // the existing one
    EXPECT_EQ(BGR_GetSeriesCount(graph), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "Beta");
    EXPECT_EQ(BGR_GetSeriesName(graph, 3), nullptr);
    EXPECT_EQ(BGR_GetSeriesByName(graph, "Beta"), 2);
    EXPECT_EQ(BGR_GetSeriesByName(graph, "Gamma"), -1);
    EXPECT_EQ(BGR_CreateSeries(graph, "X", -1), -1);

    // Turning sorting off leaves the order as it stands: Alpha, Beta. A0 at position 10 goes to
    // the end as 3, then Z at position 1 pushes the rest down, giving Z, Alpha, Beta, A0.
    BGR_SetSeriesSort(graph, 0);
    EXPECT_EQ(BGR_CreateSeries(graph, "A0", 10), 3);  // past the end: appended
    EXPECT_EQ(BGR_CreateSeries(graph, "Z", 1), 1);    // unsorted: at the position
    EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "Alpha");

    BGR_SetSeriesSort(graph, 2);  // descending re-sorts what is there
    // Only Alpha and Beta change places. A0 ends last because the digit 0 sorts below the letter l
    // of Alpha.
    const char* expected[] = {"Z", "Beta", "Alpha", "A0"};
    for (long n = 1; n <= 4; ++n)
        EXPECT_STREQ(BGR_GetSeriesName(graph, n), expected[n - 1]) << n;

    // Removing number 2, Beta, closes the gap: Z, Alpha, A0. Number 4 is then past the end and
    // Alpha has moved from 3 to 2, so numbers kept from before a removal no longer hold.
    EXPECT_EQ(BGR_DestroySeries(graph, 2), 0);
    EXPECT_EQ(BGR_DestroySeries(graph, 4), -1);
    EXPECT_EQ(BGR_GetSeriesByName(graph, "Alpha"), 2);
}

TEST_F(GraphData, SeriesColoursFollowTheirPositionUntilSet)
{
    uint32_t c = 0;
    ASSERT_EQ(BGR_CreateSeries(graph, "B", 0), 1);
    // Colours come back through the pointer while the return value reports success. They are laid
    // out as in a Windows COLORREF, red in the low byte, so 0x0000FF is red and 0x00FF00 green;
    // the shade halves 0xFF to 0x7F.
    ASSERT_EQ(BGR_GetSeriesColor(graph, 1, &c), 0);
    EXPECT_EQ(c, 0x0000FFu);  // default colour 1, red
    ASSERT_EQ(BGR_GetSeriesShadeColor(graph, 1, &c), 0);
    EXPECT_EQ(c, 0x00007Fu);
    ASSERT_EQ(BGR_GetSeriesBkColor(graph, 1, &c), 0);
    EXPECT_EQ(c, 0u);  // the graph's foreground
    // A sorts before B: B moves to 2 and takes default colour 2
    ASSERT_EQ(BGR_CreateSeries(graph, "A", 0), 1);
    BGR_GetSeriesColor(graph, 2, &c);
    EXPECT_EQ(c, 0x00FF00u);
    // a colour set stays with the series wherever it moves
    EXPECT_EQ(BGR_SetSeriesColor(graph, 2, 0x123456), 0);
    // The setters tell a change from a repeat: 0 when the colour was stored, 1 when the series
    // already had it.
    EXPECT_EQ(BGR_SetSeriesColor(graph, 2, 0x123456), 1);
    // The name "0" sorts before "A" and "B", so the order becomes 0, A, B. B arrives at 3 with the
    // colour set for it, while A, never given one, takes default colour 2 by its new place.
    ASSERT_EQ(BGR_CreateSeries(graph, "0", 0), 1);
    BGR_GetSeriesColor(graph, 3, &c);
    EXPECT_EQ(c, 0x123456u);
    BGR_GetSeriesColor(graph, 2, &c);
    EXPECT_EQ(c, 0x00FF00u);  // A, now second
    EXPECT_EQ(BGR_GetSeriesColor(graph, 4, &c), -1);
    // a system colour is stored as its current value with its flag byte
    EXPECT_EQ(BGR_SetSeriesColor(graph, 1, 0x02000000), 0);
    BGR_GetSeriesColor(graph, 1, &c);
    // The expected value is put together from GetSysColor at run time because the window text
    // colour depends on the user's settings; a fixed number would fail on some desktops.
    EXPECT_EQ(c, 0x02000000u | GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(GraphData, SeriesFillLineAndOverlay)
{
    // With sorting on, "10" would come before "2" as a text and the returned number would no
    // longer equal i. Unsorted, position 0 appends, so the fifteen series keep the numbers of
    // their names.
    BGR_SetSeriesSort(graph, 0);
    for (int i = 1; i <= 15; ++i)
        ASSERT_EQ(BGR_CreateSeries(graph, std::to_string(i).c_str(), 0), i);
    int16_t style = 0, width = 0, fill = -1;
    EXPECT_EQ(BGR_SetSeriesFill(graph, 1, 3), 0);
    EXPECT_EQ(BGR_SetSeriesFill(graph, 1, 3), 1);
    ASSERT_EQ(BGR_GetSeriesFill(graph, 1, &fill), 0);
    EXPECT_EQ(fill, 3);
    EXPECT_EQ(BGR_SetSeriesFill(graph, 16, 3), -1);

    // The width survives with style 2 but is stored as 0 with styles 5 and 88. The setter answers
    // 0 in each case, so only reading the pair back shows what became of the width.
    const struct {
        long style, width, stored_style, stored_width;
    } lines[] = {{2, 3, 2, 3}, {5, 3, 5, 0}, {88, 2, 88, 0}};
    for (const auto& c : lines) {
        ASSERT_EQ(BGR_SetSeriesLineTypeEx(graph, 1, c.style, c.width), 0);
        ASSERT_EQ(BGR_GetSeriesLineTypeEx(graph, 1, &style, &width), 0);
        EXPECT_EQ(style, c.stored_style) << c.style;
        EXPECT_EQ(width, c.stored_width) << c.style;
    }
    // The two failures are told apart: -1 for a null output pointer, -2 for a series number past
    // the last of the fifteen.
    EXPECT_EQ(BGR_GetSeriesLineTypeEx(graph, 1, nullptr, &width), -1);
    EXPECT_EQ(BGR_GetSeriesLineTypeEx(graph, 16, &style, &width), -2);

    long flag = -1, symbol = -1;
    EXPECT_EQ(BGR_SetSeriesOverlay(graph, 15, 1), 0);  // a column graph takes overlays
    BGR_GetSeriesOverlay(graph, 15, &flag);
    BGR_GetSeriesBitmapEnum(graph, 15, &symbol);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(symbol, 2) << "series 15 repeats the symbol of series 2";
    BGR_SetGraphType(graph, 11);
    // Series 1 is used because series 15 already carries its flag from the column graph. The
    // variable flag still holds 1 at this point, so the 0 read next shows both that the setter
    // stored nothing and that the getter wrote its answer.
    EXPECT_EQ(BGR_SetSeriesOverlay(graph, 1, 1), 1);  // a line graph refuses them
    BGR_GetSeriesOverlay(graph, 1, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(BGR_GetSeriesOverlay(graph, 16, &flag), -2);
}

// A name that begins with the overlay prefix (any letter case) makes an overlay series where the
// graph takes overlays; either way the series is kept and found under the name without it.
TEST_F(GraphData, TheOverlayPrefixMakesAnOverlaySeries)
{
    // Both passes work on the same graph, so "profit" is still there when "loss" is added. The
    // number is therefore taken from the call and not assumed.
    for (long type : {6L, 11L}) {
        SCOPED_TRACE(type);
        BGR_SetGraphType(graph, type);
        const long n = BGR_CreateSeries(graph, type == 6 ? "@overlay\tprofit" : "@OVERLAY\tloss", 0);
        ASSERT_GE(n, 1);
        long flag = -1;
        BGR_GetSeriesOverlay(graph, n, &flag);
        EXPECT_EQ(flag, type == 6 ? 1 : 0) << "a line graph takes no overlays";
        const char* name = type == 6 ? "profit" : "loss";
        EXPECT_STREQ(BGR_GetSeriesName(graph, n), name);
        EXPECT_EQ(BGR_GetSeriesByName(graph, name), n);
        // A third spelling of the prefix must lead to the series already made. The lookup thus has
        // to work on the name after the prefix is cut off; comparing the whole text would add a
        // second series.
        EXPECT_EQ(BGR_CreateSeries(graph, (std::string("@Overlay\t") + name).c_str(), 0), n)
            << "the same series, prefix or not";
    }
}

TEST_F(GraphData, CategoriesAreUniqueAndSorted)
{
    // Sorted insertion moves what is there: pears is 1 when alone, and apples then takes 1. Naming
    // pears again answers its new number 2 and leaves the count at 2.
    EXPECT_EQ(BGR_InsertCategory(graph, 0, "pears"), 1);
    EXPECT_EQ(BGR_InsertCategory(graph, 0, "apples"), 1);
    EXPECT_EQ(BGR_InsertCategory(graph, 0, "pears"), 2);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 2);
    EXPECT_EQ(BGR_FindCategory(graph, "pears"), 2);
    EXPECT_EQ(BGR_FindCategory(graph, "plums"), -1);
    EXPECT_EQ(BGR_SetCategoryLabel(graph, 1, "Apples"), 0);
    EXPECT_EQ(label(1), "Apples");
    EXPECT_EQ(label(3), "<null>");
    // The label was changed to "Apples" just above, yet "apples" still finds it, so letter case
    // does not matter to this call. The second try answers -1 because the category is gone, and
    // pears moves up to 1.
    EXPECT_EQ(BGR_DeleteCategory(graph, "apples"), 0);
    EXPECT_EQ(BGR_DeleteCategory(graph, "apples"), -1);
    EXPECT_EQ(label(1), "pears");

    // A null category is neither added nor looked for. Its answer, -2, differs from the -1 for a
    // category that is not there, and the count stays at 1.
    BGR_VALUE_NODE null_node = {nullptr, 0x0D01, 6};
    EXPECT_EQ(BGR_InsertCategoryObData(graph, 0, &null_node), -2);
    EXPECT_EQ(BGR_FindCategoryObData(graph, &null_node), -2);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 1);
    EXPECT_EQ(BGR_GetCategoryCount(nullptr), -1);
}

TEST_F(GraphData, DateCategoriesShareOneLabelBuffer)
{
    // The category axis starts with texts and must take data type 3, date-time, before the date
    // nodes below can go in as dates.
    ASSERT_EQ(BGR_ValidItemDataType(graph, 1, 3), 1);
    // Years count from 1900 and months from 0, while days count from 1: 126, 2, 5 is 5 March 2026.
    // PSH_TIME_NO_TIME marks a date without a time of day, and the label accordingly shows the
    // date alone.
    PSH_TIME first{0, 126, 2, 5, PSH_TIME_NO_TIME, 0, 0, 0};  // 2026-03-05
    PSH_TIME second{0, 99, 11, 31, PSH_TIME_NO_TIME, 0, 0, 0}; // 1999-12-31
    BGR_VALUE_NODE a = {&first, 0x0D00, 14}, b = {&second, 0x0D00, 14};
    EXPECT_EQ(BGR_InsertCategoryObData(graph, 0, &a), 1);
    EXPECT_EQ(BGR_InsertCategoryObData(graph, 0, &b), 1);  // earlier date first
    // The text has to be checked before the next label is asked for, since that call writes over
    // it. Code that needs two date labels at once must copy the first.
    const char* text = BGR_GetCategoryLabel(graph, 2);
    EXPECT_STREQ(text, "2026-03-05");
    EXPECT_EQ(BGR_GetCategoryLabel(graph, 1), text);  // the same buffer, overwritten
    EXPECT_STREQ(text, "1999-12-31");
    // The node a went in as number 1 and was moved to 2 by the earlier date. Looking up by date
    // finds it wherever it has gone.
    EXPECT_EQ(BGR_FindCategoryObData(graph, &a), 2);
}

TEST_F(GraphData, DataPointsByCategory)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "Sales", 0), 1);
    // The answer is the point's number within the series. Naming Q1 a second time answers 1 again
    // and replaces 10 by 12, so three calls leave two points and two categories.
    EXPECT_EQ(add(1, "Q1", 10), 1);
    EXPECT_EQ(add(1, "Q2", 25.5), 2);
    EXPECT_EQ(add(1, "Q1", 12), 1);  // the category's point changes
    EXPECT_EQ(add(2, "Q1", 1), -1);  // no series 2
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 2);
    EXPECT_EQ(BGR_GetItemCount(graph, 2), -1);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 2);
    // The last argument picks the part of the point: 0 its category, 1 its value, 2 its series. A
    // category or series named by a text has no number of its own, so BGR_GetItemNumber answers
    // its place instead.
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 12.0);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 25.5);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 0), 2.0);  // a text category: the point's number
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 2), 1.0);  // the series
    // A point that does not exist reads as 0.0, the same as a real zero. BGR_ItemIsNull tells the
    // two apart, answering 1 for a null point and for one past the end alike.
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 3, 1), 0.0);
    EXPECT_STREQ(BGR_GetItemString(graph, 1, 2, 0), "Q2");
    EXPECT_STREQ(BGR_GetItemString(graph, 1, 2, 1), "25.5");
    EXPECT_STREQ(BGR_GetItemString(graph, 1, 2, 2), "Sales");

    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 1), 0);
    BGR_SetItemNull(graph, 1, 1);
    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 1), 1);
    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 9), 1);
    double v = 7;
    BGR_VALUE_NODE one = {&v, 0x0D00, 4};
    // A single node carries just the value. The null point had kept its place and its category, so
    // the 7 lands under Q1.
    EXPECT_EQ(BGR_SetItemObData(graph, 1, 1, &one, 1), 0);
    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 1), 0);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 7.0);
    EXPECT_STREQ(BGR_GetItemString(graph, 1, 1, 0), "Q1");  // the category kept

    // Point 2 moves into the freed place, which leaves number 2 past the end: the second call
    // fails and Q2 is read as point 1.
    EXPECT_EQ(BGR_DeleteItem(graph, 1, 1), 0);
    EXPECT_EQ(BGR_DeleteItem(graph, 1, 2), -1);
    EXPECT_STREQ(BGR_GetItemString(graph, 1, 1, 0), "Q2");

    double xy[2] = {3, 4};
    // The count must be exactly 2, x and y. Three is refused with -3 and one with -2, and neither
    // call adds a point.
    EXPECT_EQ(BGR_InsertItemDouble(graph, 1, 0, xy, 3), -3);
    EXPECT_EQ(BGR_InsertItemDouble(graph, 1, 0, xy, 1), -2);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 1);
    EXPECT_EQ(BGR_InsertItemDouble(graph, 1, 1, xy, 2), 1);
    // Reading 3.0 here, and not the point's number 1 as with a text category, shows that the
    // category axis now holds numbers.
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 0), 3.0);
}

// A series' point n is category n's: points keep to their categories when categories arrive in
// another order in each series, come in before them, are sorted again or removed.
TEST_F(GraphData, ASeriesPointStaysWithItsCategory)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    ASSERT_EQ(BGR_CreateSeries(graph, "b", 0), 2);
    // Q3 is first in when it is alone. Q1 and Q2 then arrive through series b and sort before it,
    // so the 30 in series a moves from point 1 to point 3 without series a being touched.
    EXPECT_EQ(add(1, "Q3", 30), 1);
    EXPECT_EQ(add(2, "Q1", 1), 1) << "Q1 sorts first";
    EXPECT_EQ(add(2, "Q2", 2), 2);
    // each series' points by category, "-" for a place without a value
    auto points = [&](long series) {
        std::string out;
        for (long p = 1; p <= BGR_GetItemCount(graph, series); ++p) {
            const char* category = BGR_GetItemString(graph, series, p, 0);
            out += std::string(category ? category : "?") + ":";
            out += BGR_ItemIsNull(graph, series, p)
                       ? "-"
                       : std::to_string(static_cast<int>(BGR_GetItemNumber(graph, series, p, 1)));
            out += " ";
        }
        return out;
    };
    // The item counts differ: series a reaches to Q3 and so holds two empty places before it,
    // while series b ends at Q2 and has no place for Q3 yet.
    EXPECT_EQ(points(1), "Q1:- Q2:- Q3:30 ");
    EXPECT_EQ(points(2), "Q1:1 Q2:2 ");
    // Descending order puts Q3 first. Series b, which ended before Q3, now gets an empty place in
    // front of its two points, so its item count grows from 2 to 3 with no value added.
    EXPECT_EQ(BGR_SetCategorySort(graph, 2), 0);
    EXPECT_EQ(label(1), "Q3");
    EXPECT_EQ(points(1), "Q3:30 Q2:- Q1:- ");
    EXPECT_EQ(points(2), "Q3:- Q2:2 Q1:1 ");
    EXPECT_EQ(BGR_DeleteCategory(graph, "Q2"), 0);
    EXPECT_EQ(points(1), "Q3:30 Q1:- ");
    EXPECT_EQ(points(2), "Q3:- Q1:1 ");

    // setting point 1 with a category: the point of that category, or point 1's category replaced
    double five = 5, seven = 7;
    BGR_VALUE_NODE q1[2] = {{const_cast<char*>("Q1"), 0x0D00, 6}, {&five, 0x0D00, 4}};
    // Point 1 of series b lies under Q3, but Q1 exists at place 2, so the 5 replaces the 1 there
    // and place 1 stays empty.
    EXPECT_EQ(BGR_SetItemObData(graph, 2, 1, q1, 2), 0);
    EXPECT_EQ(points(2), "Q3:- Q1:5 ");
    BGR_VALUE_NODE q9[2] = {{const_cast<char*>("Q9"), 0x0D00, 6}, {&seven, 0x0D00, 4}};
    // Q9 is not a category yet, so place 1 is renamed from Q3 for the whole graph. The value 30 in
    // series a is now found under Q9, although only series b was set.
    EXPECT_EQ(BGR_SetItemObData(graph, 2, 1, q9, 2), 0);
    EXPECT_EQ(label(1), "Q9");
    EXPECT_EQ(points(2), "Q9:7 Q1:5 ");
    EXPECT_EQ(points(1), "Q9:30 Q1:- ") << "the other series' point of that place follows";
}

TEST_F(GraphData, ResetEmptiesWhatItNames)
{
    // The rows spell out the argument: 0 empties the graph, 1 takes the series with their points,
    // 2 the points and categories, 3 the points alone. A point count of -1 means that series 1 is
    // gone, 0 that it is there without points.
    struct Case {
        long what;
        long series, points, categories;
    } cases[] = {{0, 0, -1, 0}, {1, 0, -1, 2}, {2, 2, 0, 0}, {3, 2, 0, 2}};
    for (const Case& c : cases) {
        BGR_CreateSeries(graph, "a", 0);
        BGR_CreateSeries(graph, "b", 0);
        add(1, "x", 1);
        add(2, "y", 2);
        ASSERT_EQ(BGR_Reset(graph, c.what), 0);
        EXPECT_EQ(BGR_GetSeriesCount(graph), c.series) << c.what;
        EXPECT_EQ(BGR_GetItemCount(graph, 1), c.points) << c.what;
        EXPECT_EQ(BGR_GetCategoryCount(graph), c.categories) << c.what;
        if (c.series) {
            EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "b");
        }
        // Emptying the graph after each case gives the next one the same two series, two points
        // and two categories to start from.
        BGR_Reset(graph, 0);
    }
    EXPECT_EQ(BGR_Reset(graph, 4), -1);
    EXPECT_EQ(BGR_Reset(nullptr, 0), -1);
}

TEST_F(GraphData, AxesAdoptOrRefuseDataTypes)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "Q1", 5);
    // a number category on a text category axis: the axis takes numbers, the old data goes
    double year = 2024, value = 9;
    BGR_VALUE_NODE nodes[2] = {{&year, 0x0D00, 4}, {&value, 0x0D00, 4}};
    EXPECT_EQ(BGR_InsertItemObData(graph, 1, 0, nodes, 2), 1);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 1);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 1);
    // A number category reads back as its own value, where a text category would give the point's
    // number, 1.
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 0), 2024.0);
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 1), "2024");
    EXPECT_EQ(BGR_FindCategory(graph, "2024"), 1);  // a text read as the axis's number

    // Axis 0 is the series axis, 1 the category axis and 2 the value axis; data type 1 is text, 2
    // number, 3 date-time. The answer is 1 for taken and 0 for refused, and an axis that does not
    // exist, such as 5, counts as refused.
    struct Case {
        long type, axis, data_type, answer;
    } cases[] = {
        {6, 0, 1, 1}, {6, 0, 2, 0},          // the series axis: names only
        {13, 1, 1, 0},                       // scatter x values are no text
        {6, 2, 1, 0},                        // values are no text
        {9, 2, 3, 0}, {12, 2, 3, 0},          // stacked and pie graphs: numbers only
        {9, 2, 2, 1}, {6, 5, 2, 0},
    };
    for (const Case& c : cases) {
        BGR_SetGraphType(graph, c.type);
        EXPECT_EQ(BGR_ValidItemDataType(graph, c.axis, c.data_type), c.answer) << c.type << "/" << c.axis;
        EXPECT_EQ(BGR_GetItemCount(graph, 1), 1) << "refusing or keeping a type keeps the data";
    }
    EXPECT_EQ(BGR_ValidItemDataType(nullptr, 2, 2), -1);
    // a text value is refused unless it reads as a number
    BGR_SetGraphType(graph, 6);
    BGR_VALUE_NODE texts[2] = {{&year, 0x0D00, 4}, {const_cast<char*>("abc"), 0x0D00, 6}};
    EXPECT_EQ(BGR_InsertItemObData(graph, 1, 0, texts, 2), -1);
    // Only the data pointer changes. The year 2024 is already a category, so the readable text
    // replaces the value of point 1, 9 becoming 12.5, and the call answers 1.
    texts[1].data = const_cast<char*>("12.5");
    EXPECT_EQ(BGR_InsertItemObData(graph, 1, 0, texts, 2), 1);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 12.5);
}

TEST_F(GraphData, PointColoursAndPieSlices)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    for (const char* c : {"a", "b", "c"})
        add(1, c, 1);
    uint32_t colour = 0;
    ASSERT_EQ(BGR_GetItemColor(graph, 1, 3, &colour), 0);
    EXPECT_EQ(colour, 0x0000FFu);  // the series'
    // In a column graph a point without a colour of its own shows its series' colour. In a pie
    // each point counts as a slice and takes the default colour of its number, so point 3 turns
    // from red to blue without being set.
    BGR_SetGraphType(graph, 12);
    BGR_GetItemColor(graph, 1, 3, &colour);
    EXPECT_EQ(colour, 0xFF0000u);  // pie slice 3: default colour 3
    EXPECT_EQ(BGR_SetItemColor(graph, 1, 3, 0x010203), 0);
    EXPECT_EQ(BGR_SetItemColor(graph, 1, 3, 0x010203), 1);
    BGR_GetItemColor(graph, 1, 3, &colour);
    EXPECT_EQ(colour, 0x010203u);
    EXPECT_EQ(BGR_ResetItemColors(graph, 1, 3), 0);
    BGR_GetItemColor(graph, 1, 3, &colour);
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_EQ(BGR_GetItemColor(graph, 1, 4, &colour), -1);

    long percent = -1;
    // The limit itself is allowed: 500 is stored, 501 refused. A series that does not exist
    // answers -2; a point past the end and a null output pointer both answer -1.
    EXPECT_EQ(BGR_SetItemPieExplodePercent(graph, 1, 2, 501), -1);
    EXPECT_EQ(BGR_SetItemPieExplodePercent(graph, 1, 2, 500), 0);
    EXPECT_EQ(BGR_GetItemPieExplodePercent(graph, 1, 2, &percent), 0);
    EXPECT_EQ(percent, 500);
    EXPECT_EQ(BGR_GetItemPieExplodePercent(graph, 2, 1, &percent), -2);
    EXPECT_EQ(BGR_GetItemPieExplodePercent(graph, 1, 4, &percent), -1);
    EXPECT_EQ(BGR_GetItemPieExplodePercent(graph, 1, 2, nullptr), -1);
}

}  // namespace

namespace {

TEST_F(GraphData, SettingsKeptInTheirRangesAndWhatTheSettersAnswer)
{
    struct Case {
        long(QWAPI* set)(void*, long);
        long(QWAPI* get)(void*);
        long value, answer, stored;
    };
    // An answer of 1 has two meanings: the value was brought into range, as with an overlap of 150
    // stored as 100, or it was the present one, as with graph type 6. That row must come before
    // the one that sets type 11.
    const Case cases[] = {
        {BGR_SetOverlap, BGR_GetOverlap, 150, 1, 100},      {BGR_SetOverlap, BGR_GetOverlap, -5, 1, 0},
        {BGR_SetOverlap, BGR_GetOverlap, 40, 0, 40},        {BGR_SetGap, BGR_GetGap, 1200, 1, 999},
        {BGR_SetDepth, BGR_GetDepth, 5, 1, 10},             {BGR_SetDepth, BGR_GetDepth, 250, 0, 250},
        {BGR_SetElevation, BGR_GetElevation, 120, 1, 90},   {BGR_SetRotation, BGR_GetRotation, -100, 1, -90},
        {BGR_SetPerspective, BGR_GetPerspective, 0, 1, 1},  {BGR_SetPerspective, BGR_GetPerspective, 50, 0, 50},
        {BGR_SetGraphType, BGR_GetGraphType, 6, 1, 6},      {BGR_SetGraphType, BGR_GetGraphType, 11, 0, 11},
        {BGR_SetLegend, BGR_GetLegend, 3, 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(graph, c.value), c.answer) << c.value;
        EXPECT_EQ(c.get(graph), c.stored) << c.value;
    }
    // The three answers side by side: 1 for the type already held, -1 for one the axis cannot
    // take, 0 for a change made.
    EXPECT_EQ(BGR_SetValueDataType(graph, 2), 1) << "already numbers";
    EXPECT_EQ(BGR_SetValueDataType(graph, 1), -1) << "values are never texts";
    EXPECT_EQ(BGR_SetCategoryDataType(graph, 2), 0);
    EXPECT_EQ(BGR_SetGap(nullptr, 5), -1);
    EXPECT_EQ(BGR_SetTitle(graph, "Sales"), 0);
    EXPECT_STREQ(BGR_GetTitle(graph), "Sales");
    EXPECT_EQ(BGR_SetTitle(graph, nullptr), 0);
    EXPECT_STREQ(BGR_GetTitle(graph), "") << "no text is an empty title";
    EXPECT_EQ(BGR_SetTitle(nullptr, "Sales"), -1);
}

}  // namespace

namespace {

TEST_F(GraphData, ARoundToUnitMustFitTheAxisDataType)
{
    struct Case {
        long axis, unit, answer;
    };
    // axis 0 texts, 2 numbers; 1 texts until it takes dates below
    const Case cases[] = {{0, 9, 0}, {0, 8, -1}, {2, 8, 0}, {2, 9, -1}, {2, 0, 0}, {1, 3, -1}, {5, 0, -1}};
    // Units go with data types: 9 fits the texts of axis 0, 8 the numbers of axis 2, and 3 is
    // refused on axis 1 as long as that axis holds texts. Axis 5 does not exist and answers -1 as
    // well.
    for (const Case& c : cases)
        EXPECT_EQ(BGR_SetAxisRoundToUnit(graph, c.axis, c.unit), c.answer) << c.axis << " " << c.unit;
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 3), 0);
    EXPECT_EQ(BGR_SetAxisRoundToUnit(graph, 1, 3), 0) << "days on a date-time axis";
    EXPECT_EQ(BGR_SetAxisRoundToUnit(graph, 1, 8), -1);
    BGR_AXIS_DEF d;
    ASSERT_EQ(BGR_GetAxisValues(graph, 1, &d), 0);
    EXPECT_EQ(d.round_to_unit, 3) << "a refused unit leaves the old one";
    // Moving the axis from dates to numbers cannot keep unit 3, days, so the change of type
    // replaces it with 8, the unit the value axis accepted above.
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 2), 0);
    ASSERT_EQ(BGR_GetAxisValues(graph, 1, &d), 0);
    EXPECT_EQ(d.round_to_unit, 8) << "a new data type takes its own unit";
}

}  // namespace

namespace {

TEST_F(GraphData, NumberBoundsAreTakenOnlyInOrderAndOnlyOnANumberAxis)
{
    // steps in order on one graph: the value axis starts at 0 to 100; a bound that would meet or
    // cross the other is refused and both stay; the series and category axes hold texts
    enum Call { kMin, kMax, kBoth };
    struct Step {
        Call call;
        long axis;
        double first, second; // the value (or minimum, maximum)
        long result;
        double minimum, maximum; // the axis's bounds afterwards
    };
    // The rows build on each other, so their order matters. After the bounds -40 to 300, the pair
    // 500 to 600 could not be set minimum first, since 500 lies above 300; setting both in one
    // call compares them only with each other.
    const Step steps[] = {
        {kMin, 2, 100.0, 0, -1, 0.0, 100.0},    // equal to the maximum
        {kMin, 2, 150.0, 0, -1, 0.0, 100.0},    // above it
        {kMin, 2, 99.5, 0, 0, 99.5, 100.0},
        {kMax, 2, 99.5, 0, -1, 99.5, 100.0},    // equal to the minimum
        {kMax, 2, 20.0, 0, -1, 99.5, 100.0},    // below it
        {kMax, 2, 300.0, 0, 0, 99.5, 300.0},
        {kMin, 2, -40.0, 0, 0, -40.0, 300.0},
        {kBoth, 2, 500.0, 600.0, 0, 500.0, 600.0}, // both at once: above the old maximum is fine
        {kBoth, 2, 10.0, 10.0, -1, 500.0, 600.0},
        {kBoth, 2, 70.0, 60.0, -1, 500.0, 600.0},
        {kMax, 0, 10.0, 0, 1, 0.0, 0.0},         // the series axis holds texts: nothing stored
        {kMin, 1, -10.0, 0, 1, 0.0, 0.0},
        {kBoth, 1, 1.0, 2.0, 1, 0.0, 0.0},
    };
    for (const Step& s : steps) {
        // The setters take pointers to writable doubles, so the constant row is copied first. Only
        // the call for both bounds uses b.
        double a = s.first, b = s.second;
        const long result = s.call == kMin   ? BGR_SetAxisMinVal(graph, s.axis, &a)
                            : s.call == kMax ? BGR_SetAxisMaxVal(graph, s.axis, &a)
                                             : BGR_SetAxisMinMaxVal(graph, s.axis, &a, &b);
        // The step is a reference into the array, so subtracting the array's start gives its index
        // for the failure message.
        EXPECT_EQ(result, s.result) << "step " << &s - steps;
        EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(graph, s.axis), s.minimum) << "step " << &s - steps;
        EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, s.axis), s.maximum) << "step " << &s - steps;
    }
    double v = 1.0;
    EXPECT_EQ(BGR_SetAxisMinVal(graph, 3, &v), -1) << "no such axis";
    EXPECT_EQ(BGR_SetAxisMaxVal(graph, 2, nullptr), -1);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, 2), 600.0);

    // a category axis that has taken numbers takes number bounds
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    double year = 2024, value = 9;
    BGR_VALUE_NODE nodes[2] = {{&year, 0x0D00, 4}, {&value, 0x0D00, 4}};
    // No data type is set by hand here: inserting a number category is what turns the category
    // axis to numbers, after which it accepts 2000 to 2030.
    ASSERT_EQ(BGR_InsertItemObData(graph, 1, 0, nodes, 2), 1);
    double from = 2000, to = 2030;
    EXPECT_EQ(BGR_SetAxisMinMaxVal(graph, 1, &from, &to), 0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, 1), 2030.0);
}

TEST_F(GraphData, AnAxisDefinitionReadBackSettingBySetting)
{
    BGR_AXIS_DEF d{};
    d.label = "Amount";
    d.auto_scale = 0;
    d.minimum = 5;
    d.maximum = 50;
    d.round_to = 2.5;
    d.major_divisions = 4;
    d.minor_divisions = 2;
    // Each of the twelve styles gets a different value, so a getter that reads a neighbouring slot
    // gives a wrong number and is caught.
    for (long k = 0; k < 12; ++k)
        d.styles[k] = k + 1;  // value type 1, scale type 2, frame 3, primary 4, ... shade back edge 12
    d.data_type = 2;
    // The unit has to suit the data type set beside it: 8 is accepted on a number axis.
    d.round_to_unit = 8;
    d.label_every_n = 3;
    ASSERT_EQ(BGR_SetAxisValues(graph, 2, &d), 0);
    struct Case {
        long(QWAPI* get)(void*, long);
        long expected;
    };
    const Case cases[] = {{BGR_GetAxisValueType, 1},     {BGR_GetAxisScaleType, 2},     {BGR_GetAxisFrame, 3},
                          {BGR_GetAxisPrimaryLine, 4},   {BGR_GetAxisSecondaryLine, 5}, {BGR_GetAxisMajorGridLine, 6},
                          {BGR_GetAxisMinorGridLine, 7}, {BGR_GetAxisDropLines, 8},     {BGR_GetAxisOriginLine, 9},
                          {BGR_GetAxisMajorTic, 10},     {BGR_GetAxisMinorTic, 11},     {BGR_GetAxisShadeBackEdge, 12},
                          {BGR_GetAxisAutoScale, 0},     {BGR_GetAxisMajorDivs, 4},     {BGR_GetAxisMinorDivs, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.get(graph, 2), c.expected) << &c - cases;
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(graph, 2), 5.0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, 2), 50.0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisRoundTo(graph, 2), 2.5);
    EXPECT_STREQ(BGR_GetAxisLabel(graph, 2), "Amount");
    int16_t every = 0;
    long unit = 0;
    EXPECT_EQ(BGR_GetAxisLabelEveryN(graph, 2, &every), 0);
    EXPECT_EQ(every, 3);
    EXPECT_EQ(BGR_GetAxisRoundToUnit(graph, 2, &unit), 0);
    EXPECT_EQ(unit, 8);
    PSH_TIME t{};
    EXPECT_EQ(BGR_GetAxisMinValDateTime(graph, 2, &t), -1) << "no date-time bounds";
    // A style getter answers 0 for an axis that does not exist, which looks the same as a stored
    // 0; the label getter answers null.
    EXPECT_EQ(BGR_GetAxisFrame(graph, 7), 0);
    EXPECT_EQ(BGR_GetAxisLabel(graph, 7), nullptr);
}

}  // namespace
