// The graph functions of scripts called as the interpreter calls them, on a graph control whose
// record holds a graph, and on a grid control that names its graph object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/storage.h"
#include "graph/graph.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/test_instance.h"
#include "windows/windowlayer.h"

namespace qwt {
namespace {

class ScriptFunctions : public BuiltinTest {
protected:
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
    void TearDown() override
    {
        BGR_DestroyGraph(graph);
        FN_Uninit(s());
    }
    CTLDATA* control(unsigned short class_code, OB_RTINST* object)
    {
        records.push_back(std::make_unique<CTLDATA>());
        CTLDATA* r = records.back().get();
        *r = CTLDATA{};
        r->class_code = class_code;
        r->object = object;
        return FN_ActObjAdd(s(), r, nullptr);
    }
    OT_RETURN_VAL on(Builtin entry, std::vector<OT_DATA_NODE> args, OB_RTINST* object = nullptr)
    {
        return call_builtin(s(), entry, std::move(args), object ? object : &graph_object);
    }
    void* graph = nullptr;
    void* run[1] = {};
    long words[1] = {6};  // the control's graph type
    TestInstance graph_object;
    std::vector<std::unique_ptr<CTLDATA>> records;
};

TEST_F(ScriptFunctions, SeriesCategoriesAndDataOfAGraphControl)
{
    EXPECT_EQ(as_int(on(fngrAddSeries, {string_("Sales")})), 1);
    EXPECT_EQ(as_int(on(fngrAddSeries, {string_("Costs")})), 1);  // sorted before Sales
    EXPECT_EQ(as_int(on(fngrSeriesCount, {})), 2);
    EXPECT_EQ(text(on(fngrSeriesName, {int_(2)})), "Sales");
    EXPECT_EQ(text(on(fngrSeriesName, {int_(3)})), "");
    EXPECT_EQ(as_int(on(fngrFindSeries, {string_("Sales")})), 2);
    EXPECT_EQ(as_int(on(fngrFindSeries, {string_("Profit")})), -1);

    // AddData(series, value, category): the graph gets (category, value)
    EXPECT_EQ(as_long(on(fngrAddData, {int_(2), double_(10), string_("Q2")})), 1);
    EXPECT_EQ(as_long(on(fngrAddData, {int_(2), long_(25), string_("Q1")})), 2);
    EXPECT_EQ(as_long(on(fngrAddData, {int_(9), long_(1), string_("Q1")})), -1);
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(2)})), 25.0);
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1), int_(0)})), 1.0);  // a text category
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1), int_(2)})), 2.0);  // the series
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("Sales")})), 2);
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("Costs")})), 0);
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("None")})), -1);

    EXPECT_EQ(as_int(on(fngrCategoryCount, {})), 2);
    EXPECT_EQ(text(on(fngrCategoryName, {int_(1)})), "Q1");
    EXPECT_EQ(text(on(fngrCategoryName, {int_(3)})), "");
    EXPECT_EQ(as_int(on(fngrAddCategory, {string_("Q0")})), 1);
    EXPECT_EQ(as_int(on(fngrFindCategory, {string_("Q2")})), 3);
    EXPECT_EQ(as_int(on(fngrDeleteCategory, {string_("Q0")})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteCategory, {string_("Q0")})), -1);

    EXPECT_EQ(as_int(on(fngrModifyData, {int_(2), int_(1), long_(11)})), 1);
    EXPECT_DOUBLE_EQ(as_double(on(fngrGetData, {int_(2), int_(1)})), 11.0);
    EXPECT_EQ(as_int(on(fngrSetDataPieExplode, {int_(2), int_(1), int_(501)})), -1);
    EXPECT_EQ(as_int(on(fngrSetDataPieExplode, {int_(2), int_(1), int_(50)})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteData, {int_(2), int_(1)})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteData, {int_(2), int_(5)})), -1);
    EXPECT_EQ(as_long(on(fngrDataCount, {string_("Sales")})), 1);

    EXPECT_EQ(as_int(on(fngrDeleteSeries, {string_("Costs")})), 1);
    EXPECT_EQ(as_int(on(fngrDeleteSeries, {string_("Costs")})), -1);
    EXPECT_EQ(as_int(on(fngrReset, {int_(5)})), -1);
    EXPECT_EQ(as_int(on(fngrSeriesCount, {})), 1) << "a refused reset changes nothing";
    EXPECT_EQ(as_int(on(fngrReset, {int_(0)})), 1);
    EXPECT_EQ(as_int(on(fngrSeriesCount, {})), 0);
    EXPECT_TRUE(take_errors().empty()) << "no entry raises a runtime error";
}

TEST_F(ScriptFunctions, AScatterGraphKeepsXAndYInOrder)
{
    words[0] = 13;
    BGR_SetGraphType(graph, 13);
    ASSERT_EQ(as_int(on(fngrAddSeries, {string_("s")})), 1);
    EXPECT_EQ(as_long(on(fngrAddData, {int_(1), double_(3.5), long_(7)})), 1);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 0), 3.5);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 7.0);
}

TEST_F(ScriptFunctions, NullArgumentsAndMissingGraphs)
{
    OT_RETURN_VAL r = on(fngrAddSeries, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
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
    HWND window = CreateWindowA("static", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    control(FN_CLASS_GRID_CONTROL, &grid_object)->hwnd = window;
    r = on(fngrSeriesCount, {string_("gr_1")}, &grid_object);
    EXPECT_FALSE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
    r = on(fngrFindSeries, {null_of(OT_TYPE_STRING), string_("s")}, &grid_object);
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_int(r), -1);
    DestroyWindow(window);
    EXPECT_TRUE(take_errors().empty());
}

}  // namespace
}  // namespace qwt
