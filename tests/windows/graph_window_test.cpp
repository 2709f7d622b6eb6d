// A window with a graph control, opened through the window layer: the graph comes from the graph
// engine library bound by name, carries the control's settings, follows a script's assignment,
// and is destroyed through the engine when the window closes.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "objects/instances/local/local.h"
#include "tests/windows/window_fixture.h"
#include "windows/grid/engine.h"

namespace {

using windowstest::WindowTest;

std::vector<void*> g_destroyed;
FARPROC g_engine_destroy = nullptr;

void QWAPI recordDestroy(void* graph)
{
    g_destroyed.push_back(graph);
    reinterpret_cast<void(QWAPI*)(void*)>(reinterpret_cast<void*>(g_engine_destroy))(graph);
}

template <typename Fn>
Fn engineEntry(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("qwrfeng.dll"), name)));
}

class GraphWindow : public WindowTest {};

using GraphText = const char*(QWAPI*)(void*);
using GraphValue = long(QWAPI*)(void*);

TEST_F(GraphWindow, TheControlsGraphComesFromTheEngineAndGoesWithTheWindow)
{
    // a line graph (type 11) titled "Sales" with its legend on the right (2)
    OB_RTINST* w = window_with(0, {{0, 16525, 10, 10, 200, 120, 0, 13, 21, "Sales", {{15, 11}, {30, 2}}}});
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    CTLDATA* r = FN_CtlFromHwnd(window_of(w))->first_child;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->class_code & 0xFFFF, 16525u);
    void* graph = static_cast<void**>(r->runtime_data)[0];
    ASSERT_NE(graph, nullptr) << "made by the engine library";
    auto title = engineEntry<GraphText>("BGR_GetTitle");
    auto type = engineEntry<GraphValue>("BGR_GetGraphType");
    auto legend = engineEntry<GraphValue>("BGR_GetLegend");
    ASSERT_TRUE(title && type && legend);
    EXPECT_STREQ(title(graph), "Sales");
    EXPECT_EQ(type(graph), 11);
    EXPECT_EQ(legend(graph), 2);

    rec->running = 1;
    set(r->object, 30, 4);
    EXPECT_EQ(FN_FieldUpdate(s, r->object, 30, 0), 1);
    EXPECT_EQ(legend(graph), 4) << "a script's assignment reaches the graph";

    g_engine_destroy = qw::windows::grid::exchange_engine_slot(qw::windows::grid::entry_BGR_DestroyGraph,
                                                               reinterpret_cast<FARPROC>(reinterpret_cast<void*>(recordDestroy)));
    g_destroyed.clear();
    windowstest::g_closequery_answer = 0;
    SendMessageA(window_of(w), WM_CLOSE, 0, 0);
    qw::windows::grid::exchange_engine_slot(qw::windows::grid::entry_BGR_DestroyGraph, g_engine_destroy);
    EXPECT_EQ(g_destroyed, std::vector<void*>{graph});
}

// The graph's parts are objects of the system classes graphaxis and graphattribute: their fields
// carry what the window layer reads for an axis and a text element, and a script's assignment to a
// part's field reaches the graph.
TEST_F(GraphWindow, TheAxisAndTextAttributeObjectsOfAScriptReachTheGraph)
{
    OB_RTINST* w = window_with(0, {{0, 16525, 10, 10, 200, 120, 0, 13, 21, "Sales", {{15, 6}}}});
    unsigned long count = 0;
    OB_NARRAY* controls = ob_get_array_field(s, w, 22, &count);
    ASSERT_EQ(count, 1u);
    OB_RTINST* control =
        static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, 0, false))));
    OB_RTINST* values = nullptr;
    OB_RTINST* texts = nullptr;
    ASSERT_EQ(ob_instantiate_system_object(s, 16493, &values), 0);
    ASSERT_EQ(ob_instantiate_system_object(s, 16490, &texts), 0);
    ASSERT_TRUE(control && values && texts);
    hold(values);
    hold(texts);
    set_text(values, 0, "Amount");  // label
    ob_set_int_field(s, values, 1, 0);  // autoscale off
    double bound = 90.0;
    OT_DATA_NODE maximum = {reinterpret_cast<unsigned long>(&bound), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    ASSERT_EQ(ob_set_field(s, values, 3, &maximum), 0) << "maximumvalue is a double field";
    set(texts, 8, RGB(0, 128, 0));  // textcolor
    ob_set_obinst_field(s, values, 19, texts);  // dispattr: the value texts
    ob_set_obinst_field(s, control, 28, values);  // the value axis
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    CTLDATA* r = FN_CtlFromHwnd(window_of(w))->first_child;
    ASSERT_NE(r, nullptr);
    void* graph = static_cast<void**>(r->runtime_data)[0];
    ASSERT_NE(graph, nullptr);
    auto axis_values = engineEntry<long(QWAPI*)(void*, long, BGR_AXIS_DEF*)>("BGR_GetAxisValues");
    ASSERT_TRUE(axis_values);
    BGR_AXIS_DEF a = {};
    ASSERT_EQ(axis_values(graph, 2, &a), 0);
    EXPECT_STREQ(a.label, "Amount");
    EXPECT_EQ(a.auto_scale, 0);
    EXPECT_EQ(a.maximum, 90.0);
    EXPECT_EQ(a.text.text_colour, RGB(0, 128, 0));

    rec->running = 1;
    bound = 50.0;
    ASSERT_EQ(ob_set_field(s, values, 3, &maximum), 0);
    EXPECT_EQ(FN_FieldUpdate(s, values, 3, 0), 1);
    a = {};
    ASSERT_EQ(axis_values(graph, 2, &a), 0);
    EXPECT_EQ(a.maximum, 50.0) << "the part's assignment reaches the graph";
}

}  // namespace
