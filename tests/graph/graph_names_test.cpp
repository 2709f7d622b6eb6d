// The names of the graph's setting codes from the engine's string resources, the codes of shown
// names, default symbols, alignment and rotation names, and the property pages' list fillers read
// back from real combo and list boxes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/storage.h"
#include "graph/graph.h"
#include "graph/graph_record.h"
#include "graph/names.h"

namespace {

using namespace qw::graph;

// Gives each test its own graph in its own storage, plus a hidden popup that stands in for a
// property page: a combo box and a list box as children, which the list fillers find by control id
// as they would in a dialog.
class GraphNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BGR_Init(GetModuleHandleA(nullptr)); }
    void SetUp() override
    {
        storage = qwstg_begin(0);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
        ASSERT_NE(graph, nullptr);
        // The same graph twice: the BGR_ entries take the void handle, the bgr functions and the
        // needs_redraw check take the typed pointer.
        g = asGraph(graph);
        host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        // For a child window the menu argument is its control id. Neither box has a sort style, so
        // items stay in the order they were added and the tests can check the fillers' order.
        CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, host,
                        reinterpret_cast<HMENU>(kCombo), nullptr, nullptr);
        CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, host, reinterpret_cast<HMENU>(kList), nullptr,
                        nullptr);
    }
    void TearDown() override
    {
        // Destroying the host destroys both boxes with it. The graph goes before the storage it
        // was created in.
        DestroyWindow(host);
        BGR_DestroyGraph(graph);
        qwstg_end(storage);
    }
    // Reads a box back in index order. Neither text message takes a buffer size, so an item must
    // fit in 64 bytes with its terminator.
    std::vector<std::string> items(int id)
    {
        // List boxes and combo boxes use different message numbers for the same questions, so the
        // id decides which set is sent.
        const bool list = id == kList;
        std::vector<std::string> out;
        const LRESULT n = SendDlgItemMessageA(host, id, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[64] = "";
            SendDlgItemMessageA(host, id, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    // Turns a null name into a visible text, so that null and a name compare by content and a
    // failure prints both.
    static std::string str(const char* text) { return text ? text : "<null>"; }
    static constexpr int kCombo = 100, kList = 101;
    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    Graph* g = nullptr;
    HWND host = nullptr;
};

TEST_F(GraphNames, NamesOfCodesAndCodesOfNames)
{
    // Each row is checked from code to name and, where it has a name, back again. A null name
    // marks a code just outside its table: data types run from 1 to 5, so 0 and 6 have none, while
    // the legend starts at 0 and ends at 4.
    struct Case {
        NameTable table;
        long code;
        const char* name;
    } const cases[] = {
        {kNamesDataType, 1, "String"},         {kNamesDataType, 5, "Time"},
        {kNamesDataType, 0, nullptr},          {kNamesDataType, 6, nullptr},
        {kNamesDisplayElement, 0, "Graph"},    {kNamesDisplayElement, 9, "Pie Graph Labels"},
        {kNamesLegend, 0, "(None)"},           {kNamesLegend, 4, "Bottom"},
        {kNamesLegend, 5, nullptr},            {kNamesScaleType, 1, "Log 10"},
        {kNamesSort, 2, "Descending"},         {kNamesTickStyle, 1, "Inside"},
        {kNamesValueType, 3, "Cum Percent"},   {kNamesFontStyle, 3, "Bold Italic"},
        {kNamesSymbol, 1, "BGRHOLBX"},         {kNamesSymbol, 13, "BGRSOLPL"},
        {kNamesSymbol, 0, nullptr},            {kNamesSymbol, 14, nullptr},
        {kNamesRoundToUnit, 8, "Units"},       {kNamesRoundToUnit, 9, "Default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(bgrNameOfCode(c.table, c.code)), str(c.name)) << c.table << " " << c.code;
        if (c.name) {
            // "Default" stands twice in the round-to units, at 0 and at 9, so the way back from 9
            // ends at 0. Every other row returns to the code it came from.
            EXPECT_EQ(bgrCodeOfName(c.table, c.name), c.table == kNamesRoundToUnit && c.code == 9 ? 0 : c.code)
                << c.name << ": the first code of that name";
        }
    }
    EXPECT_EQ(str(bgrNameOfSymbol(12)), "BGRSOLCR");
    // a name no table entry has, the wrong letter case, another table's name
    EXPECT_EQ(bgrCodeOfName(kNamesScaleType, "log 10"), kNoCode);
    EXPECT_EQ(bgrCodeOfName(kNamesSort, "Log 10"), kNoCode);
    // A null name is answered like an unknown one.
    EXPECT_EQ(bgrCodeOfName(kNamesSort, nullptr), kNoCode);
    // a round-to unit outside the table answers its buffer as the last name left it
    const char* last = bgrNameOfCode(kNamesRoundToUnit, 7);
    EXPECT_EQ(str(last), "Microseconds");
    // Both sides are char pointers, so this compares addresses: code 12 must return the very
    // buffer that code 7 filled. The next check shows that its text was not touched either.
    EXPECT_EQ(bgrNameOfCode(kNamesRoundToUnit, 12), last);
    EXPECT_STREQ(last, "Microseconds");
    // each table keeps its own buffer
    const char* sort = bgrNameOfCode(kNamesSort, 1);
    // Called only to fill the legend's buffer. With one buffer for both tables, the pointer taken
    // above would now read "Top" instead of "Ascending".
    bgrNameOfCode(kNamesLegend, 3);
    EXPECT_STREQ(sort, "Ascending");
}

TEST_F(GraphNames, DefaultSymbolsAlignmentsRotationsAndTheLegendByName)
{
    // Series 1 to 13 take the symbol of their own number and later ones start over: 14 gives (14 -
    // 1) % 13 + 1 = 1, 26 gives 13, 27 gives 1 again. Series 0 has symbol 0 and a negative series
    // gets 99.
    const std::pair<long, long> symbols[] = {{0, 0}, {13, 13}, {14, 1}, {26, 13}, {27, 1}, {-1, 99}};
    for (auto [series, symbol] : symbols)
        EXPECT_EQ(bgrDefaultSymbol(series), symbol) << series;

    EXPECT_EQ(bgrAlignmentOfName("Center"), 1);
    // An unknown alignment name answers 99, not the -1 that an unknown rotation or legend name
    // gives, so callers can't share one test for a miss.
    EXPECT_EQ(bgrAlignmentOfName("Middle"), 99);
    EXPECT_EQ(str(bgrAlignmentName(2)), "Right");
    EXPECT_EQ(bgrAlignmentName(3), nullptr);

    // Escapements are in tenths of a degree, and the rows sit on the edges of the ranges: 1 to 450
    // is 45 left, 451 to 1800 is 90 left, 1801 to 3149 is 90 right. A negative angle counts back
    // from a full turn, so -450 reads like 3600 - 450 = 3150.
    const std::pair<long, const char*> rotations[] = {
        {0, "(None)"},           {3600, "(None)"},          {1, "45 Degrees Left"},   {450, "45 Degrees Left"},
        {451, "90 Degrees Left"}, {1800, "90 Degrees Left"}, {1801, "90 Degrees Right"}, {3149, "90 Degrees Right"},
        {3150, "45 Degrees Right"}, {-450, "45 Degrees Right"},
    };
    for (auto [escapement, name] : rotations)
        EXPECT_EQ(str(bgrRotationName(escapement)), name) << escapement;
    // A name leads back to one angle only. An escapement of 2000 is shown as "90 Degrees Right"
    // but comes back from that name as 2700.
    EXPECT_EQ(bgrRotationOfName("90 Degrees Right"), 2700);
    EXPECT_EQ(bgrRotationOfName("45 Degrees Right"), 3150);
    EXPECT_EQ(bgrRotationOfName("Upside down"), -1);

    // Cleared by hand, so that the flag found set below can only come from the setter and not from
    // the graph's creation.
    g->needs_redraw = false;
    EXPECT_EQ(bgrGraphSetLegendByName(g, "Top"), 0);
    EXPECT_EQ(BGR_GetLegend(graph), 3);
    EXPECT_TRUE(g->needs_redraw);
    // An unknown name is refused and leaves the legend set before it in place.
    EXPECT_EQ(bgrGraphSetLegendByName(g, "Middle"), -1);
    EXPECT_EQ(BGR_GetLegend(graph), 3);
}

TEST_F(GraphNames, ListFillersShowTheNamesInTheirPagesOrder)
{
    using Names = std::vector<std::string>;
    // Used for the combo box and again for the list box. "Graph", code 0 of the element names, is
    // not offered, nor are the pie labels for a graph with axes.
    const Names axis_elements = {"Title", "Legend", "Series Axis Label", "Category Axis Label", "Value Axis Label",
                                 "Series Axis Text", "Category Axis Text", "Value Axis Text"};
    struct Case {
        const char* what;
        long graph_type;
        // A std::function, because some fillers need the fixture's graph and capture this while
        // others capture nothing.
        std::function<void(HWND)> fill;
        Names names;
    } const cases[] = {
        {"data types", 6, [](HWND d) { bgrFillDataTypeList(d, kCombo, true); },
         {"String", "Number", "Date", "Time", "DateTime"}},
        {"data types without texts", 6, [](HWND d) { bgrFillDataTypeList(d, kCombo, false); },
         {"Number", "Date", "Time", "DateTime"}},
        {"elements", 6, [this](HWND d) { bgrFillDisplayElementList(d, kCombo, g, false); }, axis_elements},
        {"pie elements", 12, [this](HWND d) { bgrFillDisplayElementList(d, kCombo, g, false); },
         {"Title", "Legend", "Pie Graph Labels"}},
        {"legend", 6, [](HWND d) { bgrFillLegendList(d, kCombo); }, {"(None)", "Bottom", "Top", "Left", "Right"}},
        {"pie scale", 14, [this](HWND d) { EXPECT_EQ(bgrFillScaleTypeList(d, kCombo, g), 0); }, {"Linear"}},
        {"scale", 11, [this](HWND d) { EXPECT_EQ(bgrFillScaleTypeList(d, kCombo, g), 1); },
         {"Linear", "Log 10", "Log e"}},
        {"sorts", 6, [](HWND d) { bgrFillSortList(d, kCombo); }, {"Unsorted", "Ascending", "Descending"}},
        {"font styles", 6, [](HWND d) { bgrFillFontStyleList(d, kCombo); }, {"Normal", "Italic", "Bold", "Bold Italic"}},
        {"ticks", 6, [](HWND d) { bgrFillTickStyleList(d, kCombo); }, {"(None)", "Outside", "Inside", "Straddle"}},
        {"stacked bar values", 4, [this](HWND d) { bgrFillValueTypeList(d, kCombo, g); }, {"Cumulative"}},
        {"solid stacked column values", 10, [this](HWND d) { bgrFillValueTypeList(d, kCombo, g); }, {"Cumulative"}},
        {"3D pie values", 14, [this](HWND d) { bgrFillValueTypeList(d, kCombo, g); }, {"Percentage"}},
        {"column values", 7, [this](HWND d) { bgrFillValueTypeList(d, kCombo, g); }, {"Actual"}},
        {"alignments", 6, [](HWND d) { bgrFillAlignmentList(d, kCombo); }, {"Center", "Left", "Right"}},
        {"rotations", 6, [](HWND d) { bgrFillRotationList(d, kCombo); },
         {"(None)", "45 Degrees Left", "90 Degrees Left", "45 Degrees Right", "90 Degrees Right"}},
    };
    // Planted so that the first filler has to empty the box before filling it. Each later case
    // finds the names of the case before it in the same way.
    SendDlgItemMessageA(host, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("left over"));
    for (const Case& c : cases) {
        // Set before the fill, since the fillers that are given the graph choose their names by
        // its type.
        BGR_SetGraphType(graph, c.graph_type);
        c.fill(host);
        EXPECT_EQ(items(kCombo), c.names) << c.what;
    }
    BGR_SetGraphType(graph, 6);
    // The last argument tells the filler that the control is a list box; the combo cases pass
    // false.
    bgrFillDisplayElementList(host, kList, g, true);
    EXPECT_EQ(items(kList), axis_elements) << "into a list box";
}

TEST_F(GraphNames, RoundToUnitsFollowTheAxisDataType)
{
    // The selected value is an index into the list, not a code. Where there is a choice it is the
    // closing "Default": eight names give index 7, four give 3, five give 4. With a single name
    // the box is disabled.
    struct Case {
        long data_type;
        std::vector<std::string> names;
        long selected;
        bool enabled;
    } const cases[] = {
        {1, {"Default"}, 0, false},
        {2, {"Units"}, 0, false},
        {3, {"Years", "Months", "Days", "Hours", "Minutes", "Seconds", "Microseconds", "Default"}, 7, true},
        {4, {"Years", "Months", "Days", "Default"}, 3, true},
        {5, {"Hours", "Minutes", "Seconds", "Microseconds", "Default"}, 4, true},
    };
    for (const Case& c : cases) {
        // One box serves all the cases, so the third has to enable again what the first two
        // disabled.
        bgrFillRoundToUnitList(host, kCombo, c.data_type);
        EXPECT_EQ(items(kCombo), c.names) << c.data_type;
        EXPECT_EQ(SendDlgItemMessageA(host, kCombo, CB_GETCURSEL, 0, 0), c.selected) << c.data_type;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(host, kCombo)) != 0, c.enabled) << c.data_type;
    }
}

}  // namespace
