// The graph functions of scripts called as the interpreter calls them, on a graph control whose
// record holds a graph, and on a grid control that names its graph object.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/storage.h"
#include "graph/elements.h"
#include "graph/graph.h"
#include "graph/layout.h"
#include "graph/hooks.h"
#include "grid/data/hooks.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/test_instance.h"
#include "windows/windowlayer.h"

namespace qwt {
namespace {

// Fixture that calls the script functions on a control whose record leads to a real graph. A test
// adds or changes data through on(), then reads it back through other script functions or straight
// from the graph with the BGR_ calls. The link runs from graph_object to its CTLDATA record, and
// from the record's runtime_data to run[0], the graph.
class ScriptFunctions : public BuiltinTest {
protected:
    // FN_Init comes first because the graph is created on the session's storage and control()
    // registers its record with that session. The record's fields are then set through the pointer
    // that registration returned.
    void SetUp() override
    {
        ASSERT_NE(FN_Init(s(), s()->storage, GetModuleHandleA(nullptr), 1), nullptr);
        graph = BGR_CreateGraph(nullptr, s()->storage, nullptr, 100, 100);
        ASSERT_NE(graph, nullptr);
        run[0] = graph;
        CTLDATA* r = control(FN_CLASS_GRAPH, &graph_object);
        r->runtime_data = run;
        r->class_data = words;
    }
    // The graph goes before FN_Uninit, and through the graph member instead of run[0], so a test
    // that sets run[0] to null still has its graph destroyed.
    void TearDown() override
    {
        BGR_DestroyGraph(graph);
        FN_Uninit(s());
    }
    // Registers a zeroed record of the given class for the object and returns the pointer
    // FN_ActObjAdd gives. Callers fill in the remaining fields, such as runtime_data or hwnd,
    // through that pointer.
    CTLDATA* control(unsigned short class_code, OB_RTINST* object)
    {
        // Each record is its own heap allocation, so a record's address stays the same when the
        // vector grows for a second control.
        records.push_back(std::make_unique<CTLDATA>());
        CTLDATA* r = records.back().get();
        *r = CTLDATA{};
        r->class_code = class_code;
        r->object = object;
        return FN_ActObjAdd(s(), r, nullptr);
    }
    // Calls one script function on a control. Without an object the call goes to graph_object; the
    // grid tests pass their own object, and then the arguments start with the graph's name.
    OT_RETURN_VAL on(Builtin entry, std::vector<OT_DATA_NODE> args, OB_RTINST* object = nullptr)
    {
        return call_builtin(s(), entry, std::move(args), object ? object : &graph_object);
    }
    void* graph = nullptr;
    // One slot holding the graph, which is what runtime_data points at. Setting the slot to null
    // gives a control without a graph.
    void* run[1] = {};
    long words[1] = {6};  // the control's graph type
    TestInstance graph_object;
    // Owns the records for the whole test. Members are destroyed after TearDown, so the records
    // outlive FN_Uninit.
    std::vector<std::unique_ptr<CTLDATA>> records;
};

// Walks one graph from empty through adding, finding, changing and deleting, then back to empty.
// Series, category and point numbers are positions starting at 1 that shift on sorted insertion
// and on deletion, so each step depends on the ones before it.
TEST_F(ScriptFunctions, SeriesCategoriesAndDataOfAGraphControl)
{
    EXPECT_EQ(as_int(on(fngrAddSeries, {string_("Sales")})), 1);
    EXPECT_EQ(as_int(on(fngrAddSeries, {string_("Costs")})), 1);  // sorted before Sales
    EXPECT_EQ(as_int(on(fngrSeriesCount, {})), 2);
    EXPECT_EQ(text(on(fngrSeriesName, {int_(2)})), "Sales");
    // A number past the last series gives an empty text, whereas a failed search by name gives -1.
    EXPECT_EQ(text(on(fngrSeriesName, {int_(3)})), "");
    EXPECT_EQ(as_int(on(fngrFindSeries, {string_("Sales")})), 2);
    EXPECT_EQ(as_int(on(fngrFindSeries, {string_("Profit")})), -1);

    // AddData(series, value, category): the graph gets (category, value); a point's number is its
    // category's, and Q1 sorts before Q2, whose point moves to 2
    EXPECT_EQ(as_long(on(fngrAddData, {int_(2), double_(10), string_("Q2")})), 1);
    EXPECT_EQ(as_long(on(fngrAddData, {int_(2), long_(25), string_("Q1")})), 1);
    // There are two series, so series 9 is refused and the counts checked below stay as they were.
    EXPECT_EQ(as_long(on(fngrAddData, {int_(9), long_(1), string_("Q1")})), -1);
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(2)})), 10.0);
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1)})), 25.0);
    // The optional third argument picks what is read: without it the value, with 0 the category,
    // with 2 the series. Q1 is a text, so its category number 1 comes back as 1.0.
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1), int_(0)})), 1.0);  // a text category
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1), int_(2)})), 2.0);  // the series
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("Sales")})), 2);
    // A series without points counts 0, which is different from the -1 for a name the graph does
    // not have.
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("Costs")})), 0);
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("None")})), -1);

    EXPECT_EQ(as_int(on(fngrCategoryCount, {})), 2);
    EXPECT_EQ(text(on(fngrCategoryName, {int_(1)})), "Q1");
    EXPECT_EQ(text(on(fngrCategoryName, {int_(3)})), "");
    // Q0 sorts before Q1, so the categories become Q0, Q1, Q2 and Q2 is found at 3. Deleting Q0
    // moves them back, which the point numbers used from here on rely on.
    EXPECT_EQ(as_int(on(fngrAddCategory, {string_("Q0")})), 1);
    EXPECT_EQ(as_int(on(fngrFindCategory, {string_("Q2")})), 3);
    EXPECT_EQ(as_int(on(fngrDeleteCategory, {string_("Q0")})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteCategory, {string_("Q0")})), -1);

    // Point 1 is the one at Q1: its 25 becomes 11. The new value is passed as a long and read back
    // as a double.
    EXPECT_EQ(as_int(on(fngrModifyData, {int_(2), int_(1), long_(11)})), 1);
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1)})), 11.0);
    // 501 is refused and 50 is accepted for the same existing point, so the -1 comes from the
    // percentage and not from the point number.
    EXPECT_EQ(as_int(on(fngrSetDataPieExplode, {int_(2), int_(1), int_(501)})), -1);
    EXPECT_EQ(as_int(on(fngrSetDataPieExplode, {int_(2), int_(1), int_(50)})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteData, {int_(2), int_(1)})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteData, {int_(2), int_(5)})), -1);
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("Sales")})), 1);

    // Sales becomes series 1 once Costs is gone, and the second deletion finds no such name. One
    // series is left for the reset checks.
    EXPECT_EQ(as_int(on(fngrDeleteSeries, {string_("Costs")})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteSeries, {string_("Costs")})), -1);
    EXPECT_EQ(as_int(on(fngrReset, {int_(5)})), -1);
    EXPECT_EQ(as_int(on(fngrSeriesCount, {})), 1) << "a refused reset changes nothing";
    EXPECT_EQ(as_int(on(fngrReset, {int_(0)})), 1);
    EXPECT_EQ(as_int(on(fngrSeriesCount, {})), 0);
    EXPECT_TRUE(take_errors().empty()) << "no entry raises a runtime error";
}

// In a graph of type 13 the first value given to AddData is x and the second y, and they are
// stored in that order. The category graph above takes the value first and the category after it.
TEST_F(ScriptFunctions, AScatterGraphKeepsXAndYInOrder)
{
    // The type is set in two places, the word that the control's class_data points at and the
    // graph itself, so that both agree on 13.
    words[0] = 13;
    BGR_SetGraphType(graph, 13);
    ASSERT_EQ(as_int(on(fngrAddSeries, {string_("s")})), 1);
    EXPECT_EQ(as_long(on(fngrAddData, {int_(1), double_(3.5), long_(7)})), 1);
    // The last argument selects the half of the point: 0 reads x, 3.5, and 1 reads y, 7.
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 0), 3.5);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 7.0);
}

// Tells two kinds of failure apart. A null argument gives a result flagged null that still holds
// -1, while a control without a graph gives the plain failure value, -1 or an empty text, not
// flagged null.
TEST_F(ScriptFunctions, NullArgumentsAndMissingGraphs)
{
    OT_RETURN_VAL r = on(fngrAddSeries, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
    // The null name was turned down before anything was added to the graph.
    EXPECT_EQ(BGR_GetSeriesCount(graph), 0);
    EXPECT_TRUE(is_null(on(fngrGetData, {int_(1), null_of(OT_TYPE_INT)})));

    run[0] = nullptr;  // a control without a graph: the failure value, not null
    r = on(fngrSeriesCount, {});
    EXPECT_FALSE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
    r = on(fngrCategoryName, {int_(1)});
    EXPECT_FALSE(is_null(r));
    EXPECT_EQ(text(r), "");

    // a grid control: the first argument names its graph object; a window that names none
    TestInstance grid_object;
    // A plain static control is enough here: the lookup of gr_1 through this window finds no
    // graph, so the call fails with -1.
    HWND window = CreateWindowA("static", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    control(FN_CLASS_GRID_CONTROL, &grid_object)->hwnd = window;
    r = on(fngrSeriesCount, {string_("gr_1")}, &grid_object);
    EXPECT_FALSE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
    // The null graph name makes the result null even though the series name is given. With a name
    // that merely is not found, as just above, the result is not null.
    r = on(fngrFindSeries, {null_of(OT_TYPE_STRING), string_("s")}, &grid_object);
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
    DestroyWindow(window);
    EXPECT_TRUE(take_errors().empty());
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// Getters return 1 or -1 and hand their answer back through by-reference arguments. The test
// checks the stored values, and that a failed call leaves the variable alone.
TEST_F(ScriptFunctions, GettersAssignTheirReferences)
{
    ASSERT_EQ(as_int(on(fngrAddSeries, {string_("s")})), 1);
    ASSERT_EQ(as_long(on(fngrAddData, {int_(1), long_(4), string_("a")})), 1);
    ASSERT_EQ(BGR_SetItemPieExplodePercent(graph, 1, 1, 30), 0);
    // Starting values that the graph would not answer, so a getter that stored nothing shows up.
    // The packs refer to these variables, which therefore have to live until the packs are freed.
    OT_DATA_NODE percent = int_(-7), colour = long_(-7);
    OT_REFPAK* percent_pack = ot_build_simple_refpak(s(), &percent, OB_NO_GROUP);
    OT_REFPAK* colour_pack = ot_build_simple_refpak(s(), &colour, OB_NO_GROUP);
    // Builds the argument for a by-reference variable: the pack's address as the data, the
    // by-reference flag, and the type of the variable behind it, from which the function can tell
    // what it is asked to fill.
    auto ref = [](OT_REFPAK* pack, const OT_DATA_NODE& v) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                            v.type};
    };
    EXPECT_EQ(as_int(on(fngrGetDataPieExplode, {int_(1), int_(1), ref(percent_pack, percent)})), 1);
    // An int of the script language is 16 bits wide, so the cast looks at the low half of the
    // node's data only.
    EXPECT_EQ(static_cast<short>(percent.data), 30);
    percent.data = 5;
    // The series has one point, so point 2 fails, and the 5 put in just before has to survive.
    EXPECT_EQ(as_int(on(fngrGetDataPieExplode, {int_(1), int_(2), ref(percent_pack, percent)})), -1);
    EXPECT_EQ(static_cast<short>(percent.data), 5) << "nothing stored";

    // colour types: 0 colour (default colour 1), 1 background (the graph's foreground), 2 shade
    const struct {
        // The colour type passed to the getter, with the answer expected for it. Colours are
        // COLORREF values with red in the low byte: 0x0000FF is full red and 0x00007F the
        // half-bright red of the shade. Type 7 answers the same red as type 0 here.
        long type;
        unsigned long colour;
    } cases[] = {{0, 0x0000FF}, {1, 0}, {2, 0x00007F}, {7, 0x0000FF}};
    for (const auto& c : cases) {
        // Reset before each call so that an answer left by the previous row cannot pass for a new
        // one. The expected 0 of type 1 in particular has to have been written.
        colour.data = 0xDEAD;
        EXPECT_EQ(as_int(on(fngrSeriesStyleColor, {string_("s"), int_(c.type), ref(colour_pack, colour)})), 1) << c.type;
        EXPECT_EQ(colour.data, c.colour) << c.type;
        colour.data = 0xDEAD;
        EXPECT_EQ(as_int(on(fngrDataStyleColor, {int_(1), int_(1), int_(c.type), ref(colour_pack, colour)})), 1) << c.type;
        EXPECT_EQ(colour.data, c.colour) << c.type;
    }
    EXPECT_EQ(as_int(on(fngrSeriesStyleColor, {string_("t"), int_(0), ref(colour_pack, colour)})), -1);
    EXPECT_EQ(as_int(on(fngrDataStyleColor, {int_(1), int_(2), int_(0), ref(colour_pack, colour)})), -1);

    // the series' overlay, fill, symbol and line, each as its variable's kind
    ASSERT_EQ(BGR_SetSeriesFill(graph, 1, 4), 0);
    // The line type 2 with width 3 is set before the overlay on purpose: turning the overlay on
    // clears both, which is why style and width read 0 further down.
    ASSERT_EQ(BGR_SetSeriesLineTypeEx(graph, 1, 2, 3), 0);
    ASSERT_EQ(BGR_SetSeriesOverlay(graph, 1, 1), 0);  // takes symbol 1
    OT_DATA_NODE flag = bool_(false), fill = int_(0), symbol = int_(0), style = int_(0), width = int_(0);
    // The type codes have to be in place before ref() is called, since it copies them into the
    // argument. They mark the variables as a fill pattern, a symbol and a line style; width stays
    // a plain int.
    fill.type = 0x4016, symbol.type = 0x4026, style.type = 0x4031;
    OT_REFPAK* packs[] = {ot_build_simple_refpak(s(), &flag, OB_NO_GROUP), ot_build_simple_refpak(s(), &fill, OB_NO_GROUP),
                          ot_build_simple_refpak(s(), &symbol, OB_NO_GROUP), ot_build_simple_refpak(s(), &style, OB_NO_GROUP),
                          ot_build_simple_refpak(s(), &width, OB_NO_GROUP)};
    EXPECT_EQ(as_int(on(fngrSeriesStyleBool, {string_("s"), ref(packs[0], flag)})), 1);
    EXPECT_EQ(as_int(on(fngrSeriesStyleFillPat, {string_("s"), ref(packs[1], fill)})), 1);
    EXPECT_EQ(as_int(on(fngrSeriesStyleSymType, {string_("s"), ref(packs[2], symbol)})), 1);
    EXPECT_EQ(as_int(on(fngrSeriesStyleLine, {string_("s"), ref(packs[3], style), ref(packs[4], width)})), 1);
    EXPECT_EQ(flag.data & 0xFFFF, 1u);
    EXPECT_EQ(fill.data & 0xFFFF, 4u);
    EXPECT_EQ(symbol.data & 0xFFFF, 1u);
    EXPECT_EQ(style.data & 0xFFFF, 0u) << "an overlay drops its line type";
    EXPECT_EQ(width.data & 0xFFFF, 0u);
    EXPECT_EQ(as_int(on(fngrSeriesStyleBool, {string_("none"), ref(packs[0], flag)})), -1);
    for (OT_REFPAK* p : packs)
        ot_free_refpak(s(), p);
    ot_free_refpak(s(), percent_pack);
    ot_free_refpak(s(), colour_pack);
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// SetDataStyle and SetSeriesStyle serve several styles with one entry each. The setters are
// checked through the BGR_ getters first, then the script getters are checked against the same
// points.
TEST_F(ScriptFunctions, StyleSettersFollowTheStylesEnumerationAndTheGettersReadThePoints)
{
    ASSERT_EQ(as_int(on(fngrAddSeries, {string_("s")})), 1);
    ASSERT_EQ(as_long(on(fngrAddData, {int_(1), long_(4), string_("a")})), 1);
    ASSERT_EQ(as_long(on(fngrAddData, {int_(1), long_(6), string_("b")})), 2);
    // Makes an int node and replaces its type code. That code decides which style a setter
    // changes: 3 as kFill is a fill pattern, while 3 as kColourType names one of the colours.
    auto enum_ = [&](unsigned short type, long v) {
        OT_DATA_NODE n = int_(v);
        n.type = type;
        return n;
    };
    const unsigned short kFill = 0x4016, kColourType = 0x401C, kSymbol = 0x4026, kLine = 0x4031;
    EXPECT_EQ(as_int(on(fngrSetDataStyle, {int_(1), int_(1), enum_(kFill, 3)})), 1);
    // Colour type 1 sets the background and 7 the line colour, as the reads of point 1 below show.
    // The colour itself follows as an extra argument.
    EXPECT_EQ(as_int(on(fngrSetDataStyle, {int_(1), int_(1), enum_(kColourType, 1), long_(RGB(1, 2, 3))})), 1);
    EXPECT_EQ(as_int(on(fngrSetDataStyle, {int_(1), int_(1), enum_(kColourType, 7), long_(RGB(4, 5, 6))})), 1);
    EXPECT_EQ(as_int(on(fngrSetDataStyle, {int_(1), int_(2), enum_(kSymbol, 5)})), 1);
    EXPECT_EQ(as_int(on(fngrSetDataStyle, {int_(1), int_(2), enum_(kLine, 2), int_(4)})), 1);
    EXPECT_EQ(as_int(on(fngrSetDataStyle, {int_(1), int_(9), enum_(kFill, 3)})), -1) << "no such point";
    EXPECT_TRUE(is_null(on(fngrSetDataStyle, {int_(1), int_(1), null_of(kFill)})));

    int16_t fill = -1, style = -1, width = -1;
    uint32_t colour = 0;
    long symbol = -1;
    EXPECT_EQ(BGR_GetItemFill(graph, 1, 1, &fill), 0);
    EXPECT_EQ(fill, 3);
    // Point 2 was given a symbol and a line but no fill, so it reads the 0 of its series and not
    // the 3 of point 1.
    EXPECT_EQ(BGR_GetItemFill(graph, 1, 2, &fill), 0);
    EXPECT_EQ(fill, 0) << "the series' fill";
    EXPECT_EQ(BGR_GetItemBkColor(graph, 1, 1, &colour), 0);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(BGR_GetItemLineColor(graph, 1, 1, &colour), 0);
    EXPECT_EQ(colour, RGB(4, 5, 6));
    EXPECT_EQ(BGR_GetItemBitmapEnum(graph, 1, 2, &symbol), 0);
    EXPECT_EQ(symbol, 5);
    EXPECT_EQ(BGR_GetItemLineTypeEx(graph, 1, 2, &style, &width), 0);
    EXPECT_EQ(style, 2);
    EXPECT_EQ(width, 4);
    // A missing point in an existing series still returns success and reports through the value
    // 99. A missing series returns -2, so callers have to check both.
    EXPECT_EQ(BGR_GetItemLineType(graph, 1, 7, &style), 0);
    EXPECT_EQ(style, 99) << "a missing point reads 99";
    EXPECT_EQ(BGR_GetItemLineType(graph, 4, 1, &style), -2);

    // the series: line colour, symbol (77 refused), overlay by a boolean
    EXPECT_EQ(as_int(on(fngrSetSeriesStyle, {string_("s"), enum_(kColourType, 3), long_(RGB(7, 8, 9))})), 1);
    // Type 3 reached the series' line colour here, where type 7 was used for the point's.
    EXPECT_EQ(BGR_GetSeriesLineColor(graph, 1, &colour), 0);
    EXPECT_EQ(colour, RGB(7, 8, 9));
    EXPECT_EQ(BGR_GetItemLineColor(graph, 1, 2, &colour), 0);
    EXPECT_EQ(colour, RGB(7, 8, 9)) << "a point without colours of its own takes the series' line colour";
    // The refused 77 is followed by a valid 9, which point 1 then shows because it has no symbol
    // of its own. Point 2 keeps its 5, as the script getter confirms further down.
    EXPECT_EQ(as_int(on(fngrSetSeriesStyle, {string_("s"), enum_(kSymbol, 77)})), -1);
    EXPECT_EQ(as_int(on(fngrSetSeriesStyle, {string_("s"), enum_(kSymbol, 9)})), 1);
    EXPECT_EQ(BGR_GetItemBitmapEnum(graph, 1, 1, &symbol), 0);
    EXPECT_EQ(symbol, 9) << "a point's symbol 88 reads the series'";
    // A boolean argument carries no style enumeration and switches the overlay.
    EXPECT_EQ(as_int(on(fngrSetSeriesStyle, {string_("s"), bool_(true)})), 1);
    long overlay = 0;
    EXPECT_EQ(BGR_GetSeriesOverlay(graph, 1, &overlay), 0);
    EXPECT_EQ(overlay, 1);
    EXPECT_EQ(as_int(on(fngrSetSeriesStyle, {string_("t"), enum_(kFill, 1)})), -1) << "no such series";

    // the getters into by-reference variables
    auto ref = [](OT_REFPAK* pack, const OT_DATA_NODE& v) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                            v.type};
    };
    OT_DATA_NODE fill_var = enum_(kFill, 0), line_var = enum_(kLine, 0), width_var = int_(0), symbol_var = enum_(kSymbol, 0);
    OT_REFPAK* packs[] = {ot_build_simple_refpak(s(), &fill_var, OB_NO_GROUP),
                          ot_build_simple_refpak(s(), &line_var, OB_NO_GROUP),
                          ot_build_simple_refpak(s(), &width_var, OB_NO_GROUP),
                          ot_build_simple_refpak(s(), &symbol_var, OB_NO_GROUP)};
    EXPECT_EQ(as_int(on(fngrDataStyleFillPat, {int_(1), int_(1), ref(packs[0], fill_var)})), 1);
    EXPECT_EQ(fill_var.data & 0xFFFF, 3u);
    EXPECT_EQ(as_int(on(fngrDataStyleLine, {int_(1), int_(2), ref(packs[1], line_var), ref(packs[2], width_var)})), 1);
    EXPECT_EQ(line_var.data & 0xFFFF, 2u);
    EXPECT_EQ(width_var.data & 0xFFFF, 4u);
    EXPECT_EQ(as_int(on(fngrDataStyleSymType, {int_(1), int_(2), ref(packs[3], symbol_var)})), 1);
    EXPECT_EQ(symbol_var.data & 0xFFFF, 5u);
    EXPECT_EQ(as_int(on(fngrDataStyleFillPat, {int_(1), int_(3), ref(packs[0], fill_var)})), -1);

    // GetDataValue by the variable's type: a double, a text (the category with data type 0), no int
    OT_DATA_NODE number = double_(0), label = string_("x"), whole = int_(-3);
    OT_REFPAK* value_packs[] = {ot_build_simple_refpak(s(), &number, OB_NO_GROUP),
                                ot_build_simple_refpak(s(), &label, OB_NO_GROUP),
                                ot_build_simple_refpak(s(), &whole, OB_NO_GROUP)};
    // Without a data type the getter gives the point's value, here the 6 added at category b.
    EXPECT_EQ(as_int(on(fngrGetDataValue, {int_(1), int_(2), ref(value_packs[0], number)})), 1);
    EXPECT_DOUBLE_EQ(ot_get_double_value(s(), &number), 6.0);
    EXPECT_EQ(as_int(on(fngrGetDataValue, {int_(1), int_(2), ref(value_packs[1], label), int_(0)})), 1);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&label)), "b");
    // An int variable is refused and not given a converted 6. The -3 it started with shows that
    // nothing was stored.
    EXPECT_EQ(as_int(on(fngrGetDataValue, {int_(1), int_(2), ref(value_packs[2], whole)})), -1);
    EXPECT_EQ(static_cast<short>(whole.data), -3) << "an int variable is left as it was";
    for (OT_REFPAK* p : packs)
        ot_free_refpak(s(), p);
    for (OT_REFPAK* p : value_packs)
        ot_free_refpak(s(), p);
    EXPECT_TRUE(take_errors().empty());
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// Imports text into the fixture's graph, saves it as CSV, then sends a grid's graph to PDF through
// hooks, and ends with the session's security on. The saved file holds what the earlier imports
// left, so changing an import changes the expected bytes.
TEST_F(ScriptFunctions, ImportAndSaveAsFromScripts)
{
    OT_DATA_NODE csv = int_(2);
    csv.type = 0x404A;  // the save-as enumeration: CSV
    // Each row is series, category, value, and the result is the number of points taken, 2 here.
    EXPECT_EQ(as_long(on(fngrImportString, {csv, string_("s,Q1,4\ns,Q2,5\n")})), 2);
    EXPECT_EQ(as_long(on(fngrImportString, {string_("t\tQ1\t6")})), 1) << "tab-separated without a type";
    EXPECT_EQ(BGR_GetSeriesCount(graph), 2);
    OT_RETURN_VAL r = on(fngrImportString, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_long(r), -1);
    // rows 2 to 2 of the text
    EXPECT_EQ(as_long(on(fngrImportString, {string_("u\tQ1\t1\nv\tQ1\t2\nw\tQ1\t3"), long_(2), long_(2)})), 1);
    // Only the middle row was read: v joins s and t as the third series, and u was never created.
    EXPECT_EQ(BGR_GetSeriesByName(graph, "v"), 3);
    EXPECT_EQ(BGR_GetSeriesByName(graph, "u"), -1);

    char folder[MAX_PATH];
    // The path from GetTempPathA ends in a backslash, so the file name can be appended directly.
    GetTempPathA(sizeof folder, folder);
    const std::string out = std::string(folder) + "graph script save.csv";
    EXPECT_EQ(as_int(on(fngrSaveAs, {string_(out), int_(2), int_(0)})), 1);
    // Binary mode keeps the line ends as they were written, so the comparison can see the carriage
    // returns.
    FILE* f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Zero-filled and read one byte short of its size, so the content is terminated for the string
    // comparison.
    char bytes[128] = {};
    fread(bytes, 1, sizeof bytes - 1, f);
    fclose(f);
    DeleteFileA(out.c_str());
    EXPECT_STREQ(bytes, "s,Q1,4\r\ns,Q2,5\r\nt,Q1,6\r\nv,Q1,2\r\n");
    EXPECT_EQ(as_int(on(fngrSaveAs, {string_(out), int_(17), int_(0)})), -1) << "no PDF of a graph control";
    EXPECT_TRUE(take_errors().empty());

    // A grid's graph goes out as PDF through the graph engine's row, given the grid, the graph's
    // name and the file; without the row, nothing and -1.
    static void* named_graph;
    // Kept in a static because the hook below is a plain function pointer: its lambda cannot
    // capture, but it can use a static variable.
    named_graph = graph;
    RF_DATA_HOOKS data{};
    // Answers message 0x54A with the graph when the name sent is chart, and with 0 otherwise. This
    // is how the grid's window gives out a graph by name in this test.
    data.window_proc = [](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
        return message == 0x54A && strcmp(reinterpret_cast<const char*>(lparam), "chart") == 0
                   ? reinterpret_cast<LRESULT>(named_graph)
                   : 0;
    };
    // Installing hooks returns the previous set, which is kept to be put back at the end of the
    // grid part.
    const RF_DATA_HOOKS saved_data = rfDataExchangeHooks(data);
    static std::string asked;
    static long export_answer;
    export_answer = 0;
    GRAPH_HOOKS rows{};
    // Writes down the grid, graph name and file it was given and returns export_answer, so the
    // test can check the arguments and choose the outcome.
    rows.grid_graph_pdf = [](RF_INSTANCE* grid, const char* graph_name, const char* file) -> long {
        asked = std::to_string(reinterpret_cast<uintptr_t>(grid)) + " " + graph_name + " " + file;
        return export_answer;
    };
    const GRAPH_HOOKS saved_rows = graph_hooks().exchange(rows);
    TestInstance grid_object;
    int native_grid = 0;
    // The row receives this underlying pointer, not the address of the script object, which the
    // comparison with asked verifies.
    grid_object.underlying = &native_grid;
    HWND window = CreateWindowA("static", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    control(FN_CLASS_GRID_CONTROL, &grid_object)->hwnd = window;
    // On a grid the graph's name comes before the file. An answer of 0 from the row becomes 1 for
    // the script, and -1 stays -1.
    EXPECT_EQ(as_int(on(fngrSaveAs, {string_("chart"), string_("g.pdf"), int_(17), int_(1)}, &grid_object)), 1);
    EXPECT_EQ(asked, std::to_string(reinterpret_cast<uintptr_t>(&native_grid)) + " chart g.pdf");
    export_answer = -1;
    EXPECT_EQ(as_int(on(fngrSaveAs, {string_("chart"), string_("g.pdf"), int_(17), int_(1)}, &grid_object)), -1)
        << "an export that wrote nothing";
    EXPECT_EQ(as_int(on(fngrSaveAs, {string_("other"), string_("g.pdf"), int_(17), int_(1)}, &grid_object)), -1)
        << "no graph of that name";
    graph_hooks().reset();
    // Emptied first, so that an empty text after the call proves that the row was not reached.
    asked.clear();
    EXPECT_EQ(as_int(on(fngrSaveAs, {string_("chart"), string_("g.pdf"), int_(17), int_(1)}, &grid_object)), -1)
        << "without the row";
    EXPECT_TRUE(asked.empty());
    // Both sets of hooks go back before the test ends. Otherwise a later test could be handed
    // named_graph, which points at a graph that TearDown destroys.
    graph_hooks().exchange(saved_rows);
    rfDataExchangeHooks(saved_data);
    DestroyWindow(window);

    // a secured session refuses the file functions with 20569 and no result
    s()->security = 1;
    // Starts at -1 so that the expected 0 has to come from the calls. They use call_builtin
    // directly because on() does not pass the extra answer argument.
    long answers[2] = {-1, -1};
    call_builtin(s(), fngrImportFile, {string_("x.txt")}, &graph_object, &answers[0]);
    call_builtin(s(), fngrSaveAs, {string_(out), int_(2), int_(0)}, &graph_object, &answers[1]);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(take_errors(), (std::vector<long>{69, 69})) << "20569 as scripts see it";
    s()->security = 0;
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// Inserting series, categories and data at a position, and the point colours reset.
TEST_F(ScriptFunctions, InsertionsAtAPositionAndColoursReset)
{
    BGR_SetSeriesSort(graph, 0);  // unsorted: the positions given stay
    BGR_SetCategorySort(graph, 0);
    ASSERT_EQ(as_int(on(fngrAddSeries, {string_("a")})), 1);
    // b takes position 1 and pushes a to 2. The colours checked below belong to the position, so a
    // changes colour as it moves.
    EXPECT_EQ(as_int(on(fngrInsertSeries, {string_("b"), int_(1)})), 1);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "b");
    EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "a");
    uint32_t colour = 0;
    BGR_GetSeriesColor(graph, 1, &colour);
    EXPECT_EQ(colour, qw::graph::defaultColor(1)) << "the colours of their new places";
    BGR_GetSeriesColor(graph, 2, &colour);
    EXPECT_EQ(colour, qw::graph::defaultColor(2));

    // Both categories exist before the point is added, so Q1 is number 1 and the point starts as
    // point 1. Inserting Q0 in front then makes it point 2.
    for (const char* category : {"Q1", "Q2"})
        on(fngrAddCategory, {string_(category)});
    EXPECT_EQ(as_long(on(fngrAddData, {int_(1), double_(4), string_("Q1")})), 1);
    EXPECT_EQ(as_int(on(fngrInsertCategory, {string_("Q0"), int_(1)})), 1);
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 1), "Q0");
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 2), "Q1");
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 4.0) << "the point moved with its category";

    // A category the graph does not have yet joins the three after them: the point's place.
    EXPECT_EQ(as_long(on(fngrInsertData, {int_(1), int_(2), double_(7), string_("Q9")})), 4);
    // Position 2 was asked for, but a point's number is its category's: Q9 comes after Q0, Q1 and
    // Q2, which makes it 4.
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 4), "Q9");
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 4, 1), 7.0);

    // Gives the point a colour unlike its series' and reads it back, so the reset has something to
    // undo.
    ASSERT_EQ(BGR_SetItemColor(graph, 1, 4, RGB(9, 9, 9)) >= 0, true);
    BGR_GetItemColor(graph, 1, 4, &colour);
    ASSERT_EQ(colour, static_cast<uint32_t>(RGB(9, 9, 9)));
    EXPECT_EQ(as_int(on(fngrResetDataColors, {int_(1), int_(4)})), 1);
    uint32_t series_colour = 0;
    BGR_GetSeriesColor(graph, 1, &series_colour);
    BGR_GetItemColor(graph, 1, 4, &colour);
    EXPECT_EQ(colour, series_colour) << "the point takes the series' colour again";
    EXPECT_EQ(as_int(on(fngrResetDataColors, {int_(5), int_(1)})), -1) << "no such series";
}

// The graph as a bitmap on the clipboard, and points imported from the clipboard's text.
TEST_F(ScriptFunctions, TheClipboardTakesThePictureAndGivesTheData)
{
    // The size is given as height, then width: 100 and 200 make a picture 200 wide and 100 high,
    // as the bitmap's dimensions confirm.
    void* wide = BGR_CreateGraph(nullptr, s()->storage, nullptr, 100, 200);
    ASSERT_NE(wide, nullptr);
    BGR_SetGraphType(wide, 6);
    ASSERT_EQ(BGR_CreateSeries(wide, "s", 0), 1);
    BGR_SetSeriesColor(wide, 1, 0x0000FF);
    BGR_VALUE_NODE nodes[2];
    double value = 10;
    // A point is passed as two nodes, the category and then the value. The last field tells how to
    // read the pointer: 6 for the text and 4 for the double.
    nodes[0] = {const_cast<char*>("Q1"), 0x0D00, 6};
    nodes[1] = {&value, 0x0D00, 4};
    ASSERT_GT(BGR_InsertItemObData(wide, 1, 0, nodes, 2), 0);
    ASSERT_EQ(BGR_Clipboard(wide), 0);
    const qw::graph::Scene* drawn = qw::graph::graphScene(wide);
    ASSERT_NE(drawn, nullptr);
    // Stays negative when no bar of series 1, point 1 is found, which the assertion after the loop
    // catches before the pixel is read.
    POINT centre{-1, -1};
    // Takes the bar's position from the scene drawn for the clipboard, so the pixel check follows
    // the layout and needs no fixed coordinates.
    for (const auto& e : drawn->elements())
        if (auto* bar = dynamic_cast<const qw::graph::BarElement*>(e.get()); bar && bar->series == 1 && bar->point == 1)
            centre = {bar->x + bar->width / 2, bar->y + bar->height / 2};
    ASSERT_GE(centre.x, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard owns this bitmap, so the test reads it but does not delete it.
    auto* picture = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(picture, nullptr);
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    EXPECT_EQ(std::make_pair(info.bmWidth, info.bmHeight), std::make_pair(200L, 100L));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    EXPECT_EQ(GetPixel(dc, centre.x, centre.y), RGB(255, 0, 0)) << "the first column in the series colour";
    // The bitmap is taken out of the device context before the context is deleted, leaving the
    // clipboard's handle free for others to use.
    SelectObject(dc, old);
    DeleteDC(dc);
    CloseClipboard();

    void* empty = BGR_CreateGraph(nullptr, s()->storage, nullptr, 0, 0);
    EXPECT_EQ(BGR_Clipboard(empty), -1) << "a graph of no size";
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The same handle as before shows that the failed copy did not empty the clipboard.
    EXPECT_EQ(GetClipboardData(CF_BITMAP), picture) << "the clipboard as it was";
    CloseClipboard();
    BGR_DestroyGraph(empty);
    BGR_DestroyGraph(wide);
    EXPECT_EQ(as_int(on(fngrClipboard, {})), 1);

    const auto put_text = [](const char* text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // The clipboard needs movable global memory with the terminating zero included. After
        // SetClipboardData the system owns the block, so it is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        memcpy(GlobalLock(block), text, strlen(text) + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    };
    OT_DATA_NODE csv = int_(2), other = int_(7);
    csv.type = other.type = 0x404A;  // the save-as enumeration
    // The last row has no line end and still counts, giving 2.
    put_text("s1\tQ1\t4\r\ns1\tQ2\t5");
    EXPECT_EQ(as_long(on(fngrImportClipboard, {})), 2);
    EXPECT_EQ(BGR_GetItemCount(graph, BGR_GetSeriesByName(graph, "s1")), 2);
    put_text("s2,Q1,6\r\ns2,Q2,7");
    EXPECT_EQ(as_long(on(fngrImportClipboard, {csv})), 2);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, BGR_GetSeriesByName(graph, "s2"), 2, 1), 7.0);
    EXPECT_EQ(as_long(on(fngrImportClipboard, {other})), -1) << "not a type the clipboard gives";
    EXPECT_TRUE(take_errors().empty());
}

TEST_F(ScriptFunctions, ObjectAtPointerAsksTheGraphAtTheCursor)
{
    auto ref = [](OT_REFPAK* pack, const OT_DATA_NODE& v) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                            v.type};
    };
    // Both start at -1, so the first call, made without a window, can be seen to leave series
    // untouched.
    OT_DATA_NODE series = int_(-1), point = int_(-1);
    OT_REFPAK* packs[] = {ot_build_simple_refpak(s(), &series, OB_NO_GROUP), ot_build_simple_refpak(s(), &point, OB_NO_GROUP)};
    // without a window there is nothing under the pointer: 0, the variables as they were
    OT_RETURN_VAL r = on(fngrObjectAtPointer, {ref(packs[0], series), ref(packs[1], point)});
    // The result keeps its enumeration type 0x4020 even when nothing is hit, with 0 as its value.
    EXPECT_EQ(r.node.type, 0x4020);
    EXPECT_EQ(as_int(r), 0);
    EXPECT_EQ(static_cast<short>(series.data), -1);

    // a drawn graph in a window: the object at the cursor's place in the window
    HWND window = CreateWindowA("static", "", WS_POPUP | WS_VISIBLE, 40, 40, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // The function finds the window through the control's record, so it is set there and not on
    // the graph.
    FN_CtlFromObInst(s(), &graph_object)->hwnd = window;
    ASSERT_EQ(as_int(on(fngrAddSeries, {string_("s")})), 1);
    ASSERT_EQ(as_long(on(fngrAddData, {int_(1), long_(4), string_("a")})), 1);
    HDC dc = GetDC(window);
    // The graph has to be drawn before it can be asked what lies at a point. It fills the window
    // from its origin, so window and graph coordinates agree.
    BGR_ShowGraph(graph, dc, 0, 0, 100, 100);
    ReleaseDC(window, dc);
    // The popup has no border, so its client area starts at screen position 40, 40. Screen point
    // 90, 130 is therefore 50, 90 in the graph.
    ASSERT_TRUE(SetCursorPos(40 + 50, 40 + 90));
    long type = 0, s_at = 0, p_at = 0;
    // The graph is asked directly at the same place, and the script function has to give the same
    // type, series and point, whatever the layout puts there.
    BGR_GetClickedObject(graph, 50, 90, &type, &s_at, &p_at);
    r = on(fngrObjectAtPointer, {ref(packs[0], series), ref(packs[1], point)});
    EXPECT_EQ(as_int(r), type);
    EXPECT_FALSE(is_null(r));
    EXPECT_EQ(static_cast<short>(series.data), s_at);
    EXPECT_EQ(static_cast<short>(point.data), p_at);
    // The record lets go of the window before it is destroyed, so TearDown does not meet a stale
    // handle.
    FN_CtlFromObInst(s(), &graph_object)->hwnd = nullptr;
    DestroyWindow(window);
    for (OT_REFPAK* p : packs)
        ot_free_refpak(s(), p);
    EXPECT_TRUE(take_errors().empty());
}

}  // namespace
}  // namespace qwt
