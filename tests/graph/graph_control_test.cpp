// A graph control of a window: its graph made by the graph engine from the control's fields and
// part objects when the control is created, its properties assigned afterwards reaching the graph
// (read back through the engine's getters) with a repaint drawn through BGR_ShowGraph, its parts
// changed, the dotted frame without graph entries, and the graph destroyed with the control. The
// engine's entries are bound by name from the built engine library; the tests then put this
// program's own copies of the entries into the slots, so that the graph is one they can read.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "tests/windows/field_object.h"
#include "tests/windows/fixture.h"
#include "windows/grid/engine.h"

namespace {

using qw::windows::grid::EngineEntry;
using qw::windows::grid::exchange_engine_slot;
using windowstest::FieldObject;
namespace grid = qw::windows::grid;

// Drives a graph control from its field object to the engine's graph and back. create() builds the
// object with its parts, turns it into a control record and window, and the tests read the
// resulting graph with the engine's getters. The engine slots are exchanged for this program's
// functions during each test; two of them are recorders that log show and destroy calls in
// globals. Assignments follow a fixed path: change the object's field, then call the update
// function that carries it to the graph. The slots must stay exchanged until the controls are
// freed.
struct ShowCall {
    void* graph;
    long x, y, width, height;
};
std::vector<ShowCall> g_shown;
std::vector<void*> g_destroyed;

// Draws nothing and reports success, so a test can see that a repaint was asked for, and with
// which graph and size.
long QWAPI recordShow(void* graph, HDC, long x, long y, long width, long height)
{
    g_shown.push_back({graph, x, y, width, height});
    return 0;
}

// Logs the call and still destroys the graph, so that freeing a control releases what it made.
void QWAPI recordDestroy(void* graph)
{
    g_destroyed.push_back(graph);
    BGR_DestroyGraph(graph);
}

// Goes through void* so that one template takes entries of differing signatures into the table's
// common pointer type.
template <typename Fn>
FARPROC proc(Fn* fn)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(fn));
}

struct Slot {
    EngineEntry entry;
    FARPROC mine;
};
// Show and destroy go to the recorders, the other entries straight to the engine's functions. The
// order matters only in that the fixture saves and restores the old pointers by index.
const Slot kSlots[] = {
    {grid::entry_BGR_DestroyGraph, proc(recordDestroy)},
    {grid::entry_BGR_ReCreateGraph, proc(BGR_ReCreateGraph)},
    {grid::entry_BGR_SetAxisValues, proc(BGR_SetAxisValues)},
    {grid::entry_BGR_SetBkColor, proc(BGR_SetBkColor)},
    {grid::entry_BGR_SetCategorySort, proc(BGR_SetCategorySort)},
    {grid::entry_BGR_SetColor, proc(BGR_SetColor)},
    {grid::entry_BGR_SetDepth, proc(BGR_SetDepth)},
    {grid::entry_BGR_SetDisplayAttributes, proc(BGR_SetDisplayAttributes)},
    {grid::entry_BGR_SetElevation, proc(BGR_SetElevation)},
    {grid::entry_BGR_SetGap, proc(BGR_SetGap)},
    {grid::entry_BGR_SetGraphType, proc(BGR_SetGraphType)},
    {grid::entry_BGR_SetLegend, proc(BGR_SetLegend)},
    {grid::entry_BGR_SetOverlap, proc(BGR_SetOverlap)},
    {grid::entry_BGR_SetPerspective, proc(BGR_SetPerspective)},
    {grid::entry_BGR_SetRotation, proc(BGR_SetRotation)},
    {grid::entry_BGR_SetSeriesSort, proc(BGR_SetSeriesSort)},
    {grid::entry_BGR_SetShadeColor, proc(BGR_SetShadeColor)},
    {grid::entry_BGR_SetTitle, proc(BGR_SetTitle)},
    {grid::entry_BGR_ShowGraph, proc(recordShow)},
};

// The parent: hands WM_DRAWITEM of its controls to the window layer, as the layer's windows do.
LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DRAWITEM) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        // The control's record is looked up from its window; a window without a record is answered
        // with 0, meaning not handled.
        CTLDATA* r = FN_CtlFromHwnd(item->hwndItem);
        return r ? FN_OwnerDraw(r->session, r, item) : 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class GraphControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt = std::make_unique<windowstest::RuntimeSession>();
        s = rt->s;
        // Assigned properties reach the graph only while an application is running; with 0 here
        // FN_FieldUpdate would change no graph.
        rt->rec->running = 1;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwGraphControlParent";
        // The result is not checked: when several tests run in one process, the class is already
        // registered from the second on, and the window creation below shows whether it is usable.
        RegisterClassA(&wc);
        // The parent has to be visible, as Windows sends no paint messages to children of a hidden
        // window.
        parent = CreateWindowA(wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        // The library must be loaded before the exchange, because the old slot values are expected
        // to be its exported entries, not null.
        FN_RFEngineLoad();
        for (const Slot& slot : kSlots) {
            saved.push_back(exchange_engine_slot(slot.entry, slot.mine));
            EXPECT_NE(saved.back(), nullptr) << "the engine library exports entry " << slot.entry;
        }
        g_shown.clear();
        g_destroyed.clear();
    }
    void TearDown() override
    {
        // Controls are freed while the slots still hold this program's functions, since the graphs
        // were made by them and must be destroyed by them. The window goes before its record.
        for (CTLDATA* r : records) {
            if (r->hwnd && IsWindow(r->hwnd))
                DestroyWindow(r->hwnd);
            FN_CtlFree(s, r);
        }
        DestroyWindow(parent);
        // Counts what was saved, not the table, so a SetUp that stopped early restores only the
        // slots it had changed.
        for (size_t k = 0; k < saved.size(); ++k)
            exchange_engine_slot(kSlots[k].entry, saved[k]);
        rt.reset();
    }

    // The objects are held by pointer, so the references handed out stay valid while the vector
    // grows.
    FieldObject& object()
    {
        objects.push_back(std::make_unique<FieldObject>(s));
        objects.back()->clear();
        return *objects.back();
    }
    // A display-attribute part: text colour, alignment, font height and escapement.
    FieldObject& attributes(long colour, long alignment = 1, long height = 0, long escapement = 0)
    {
        FieldObject& a = object();
        a.set_int(0, height);
        a.set_long(8, colour);
        a.set_int(11, alignment);
        a.set_int(14, escapement);
        return a;
    }
    // Field 1 set to 1 gives an axis that scales itself; the value axis sets it back to 0 to use
    // its own limits.
    FieldObject& axis(const char* label)
    {
        FieldObject& a = object();
        a.set_str(0, label);
        a.set_int(1, 1);
        return a;
    }
    // The control of the tests: a line graph with its title, colours, 3D view and sorts, a title
    // attribute part, three axes (the value axis scaled by hand from 10 to 90, its value texts
    // green), legend attributes and no label attributes of its own.
    CTLDATA* create()
    {
        // Some values are out of range on purpose: the title's alignment 7 and the series sort 3
        // both reach the graph as 0.
        FieldObject& g = object();
        graph_object = &g;
        g.set_int(2, 1);
        g.set_int(6, 200);
        g.set_int(7, 120);
        g.set_int(13, 1);
        g.set_int(15, 11);
        g.set_long(16, RGB(1, 2, 3));
        g.set_long(17, RGB(250, 250, 240));
        g.set_long(18, RGB(90, 90, 90));
        g.set_int(19, 25);
        g.set_int(20, 60);
        g.set_str(21, "Quarterly sales");
        title = &attributes(RGB(0, 0, 255), 7, 14, 900);
        g.set_object(22, title);
        g.set_int(23, 30);
        g.set_int(24, -15);
        g.set_int(25, 4);
        g.set_int(26, 120);
        g.set_object(27, &axis("Quarter"));
        values = &axis("Amount");
        values->set_int(1, 0);
        // The field keeps the address of the member, not its value. A later change to minimum or
        // maximum is therefore seen by the next part update without setting the field again.
        values->set_double(2, &minimum);
        values->set_double(3, &maximum);
        values->set_long(21, 2);
        // An axis part carries two sets of attributes: field 19 styles its value texts, field 20
        // the axis label.
        values->set_object(19, &attributes(RGB(0, 255, 0)));
        g.set_object(28, values);
        series = &axis("Region");
        series_label = &attributes(RGB(9, 9, 9));
        series->set_object(20, series_label);
        g.set_object(29, series);
        g.set_int(30, 2);
        g.set_object(31, &attributes(RGB(0x56, 0x34, 0x12)));
        g.set_int(34, 3);
        g.set_int(35, 2);
        auto r = std::make_unique<CTLDATA>();
        // The record is filled from the object first, because the control is created from the
        // record; only then is it added to the session.
        EXPECT_EQ(FN_FieldGetByClass(s, &g, FN_CLASS_GRAPH, r.get()), 1);
        EXPECT_EQ(FN_CtlCreate(s, r.get(), parent), 1);
        EXPECT_NE(FN_ActObjAdd(s, r.get(), parent), nullptr);
        // records lists what TearDown has to free through the window layer, while owned holds the
        // memory itself. A test that frees its control clears only records.
        records.push_back(r.get());
        owned.push_back(std::move(r));
        return records.back();
    }
    // The graph is the first pointer in the control's runtime data, and null when none was made.
    static void* graph_of(const CTLDATA* r) { return static_cast<void* const*>(r->runtime_data)[0]; }
    // Setting the field alone changes only the object; FN_FieldUpdate passes it on. It returns 1
    // even when no application runs and the graph is left alone.
    void assign(unsigned long field, long value)
    {
        graph_object->set_int(field, value);
        EXPECT_EQ(FN_FieldUpdate(s, graph_object, field, 0), 1);
    }
    void assign_long(unsigned long field, long value)
    {
        graph_object->set_long(field, value);
        EXPECT_EQ(FN_FieldUpdate(s, graph_object, field, 0), 1);
    }

    // The objects and records outlive the session, which holds references to them.
    std::vector<std::unique_ptr<FieldObject>> objects;
    std::vector<std::unique_ptr<CTLDATA>> owned;
    // Members are destroyed in reverse order of declaration, so the session goes before the
    // objects and records above it.
    std::unique_ptr<windowstest::RuntimeSession> rt;
    obthis* s = nullptr;
    HWND parent = nullptr;
    std::vector<FARPROC> saved;
    std::vector<CTLDATA*> records;
    FieldObject* graph_object = nullptr;
    FieldObject* title = nullptr;
    FieldObject* values = nullptr;
    FieldObject* series = nullptr;
    FieldObject* series_label = nullptr;
    double minimum = 10.0, maximum = 90.0;
};

TEST_F(GraphControl, TheGraphIsMadeFromTheControlAndItsParts)
{
    CTLDATA* r = create();
    void* g = graph_of(r);
    ASSERT_NE(g, nullptr);
    // The last graph known to this program's engine is the control's, which shows that the
    // exchanged entry made it and the getters may read it.
    EXPECT_EQ(g, BGR_GetLastGraph());
    EXPECT_EQ(BGR_GetGraphType(g), 11);
    EXPECT_STREQ(BGR_GetTitle(g), "Quarterly sales");
    EXPECT_EQ(BGR_GetColor(g), RGB(1, 2, 3));
    EXPECT_EQ(BGR_GetBkColor(g), RGB(250, 250, 240));
    EXPECT_EQ(BGR_GetShadeColor(g), RGB(90, 90, 90));
    EXPECT_EQ(BGR_GetOverlap(g), 25);
    EXPECT_EQ(BGR_GetGap(g), 60);
    EXPECT_EQ(BGR_GetElevation(g), 30);
    EXPECT_EQ(BGR_GetRotation(g), -15);
    EXPECT_EQ(BGR_GetPerspective(g), 4);
    EXPECT_EQ(BGR_GetDepth(g), 120);
    EXPECT_EQ(BGR_GetLegend(g), 2);
    long sort = -1;
    EXPECT_EQ(BGR_GetSeriesSort(g, &sort), 0);
    EXPECT_EQ(sort, 0) << "sort 3 is sent as 0";
    EXPECT_EQ(BGR_GetCategorySort(g, &sort), 0);
    EXPECT_EQ(sort, 2);

    // Field 27 is the category axis, 28 the value axis and 29 the series axis.
    BGR_AXIS_DEF a;
    // The engine numbers the axes 0 for series, 1 for category and 2 for value, which is not the
    // order of the fields.
    ASSERT_EQ(BGR_GetAxisValues(g, 1, &a), 0);
    EXPECT_STREQ(a.label, "Quarter");
    EXPECT_EQ(a.auto_scale, 1);
    ASSERT_EQ(BGR_GetAxisValues(g, 2, &a), 0);
    EXPECT_STREQ(a.label, "Amount");
    EXPECT_EQ(a.auto_scale, 0);
    EXPECT_EQ(a.data_type, 2);
    EXPECT_DOUBLE_EQ(a.minimum, 10.0);
    EXPECT_DOUBLE_EQ(a.maximum, 90.0);
    EXPECT_EQ(a.text.text_colour, RGB(0, 255, 0)) << "the value axis's value texts";
    ASSERT_EQ(BGR_GetAxisValues(g, 0, &a), 0);
    EXPECT_STREQ(a.label, "Region");
    EXPECT_EQ(a.label_display.text_colour, RGB(9, 9, 9));

    BGR_DISPLAY_DEF d;
    ASSERT_EQ(BGR_GetDisplayAttributes(g, 1, &d), 0);  // the title
    EXPECT_EQ(d.text_colour, RGB(0, 0, 255));
    EXPECT_EQ(d.alignment, 0);
    EXPECT_EQ(d.font.lfHeight, 14);
    EXPECT_EQ(d.font.lfEscapement, 900);
    EXPECT_EQ(title->get_int(11), 0) << "an alignment outside 0 to 2 is written back as 0";
    ASSERT_EQ(BGR_GetDisplayAttributes(g, 9, &d), 0);
    EXPECT_EQ(d.text_colour, RGB(0x56, 0x34, 0x12)) << "without label attributes the legend's";
}

TEST_F(GraphControl, AssignedPropertiesReachTheGraphAndRepaintIt)
{
    CTLDATA* r = create();
    void* g = graph_of(r);
    ASSERT_NE(g, nullptr);
    struct Case {
        unsigned long field;
        long value;
        long(QWAPI* read)(void*);
        long expected;
    };
    // The order of the first two cases counts: type 40 is not accepted and reads back as 0, then 6
    // is set and stays for the check at the end of the test.
    const Case cases[] = {
        {15, 40, BGR_GetGraphType, 0},    {15, 6, BGR_GetGraphType, 6},    {19, 70, BGR_GetOverlap, 70},
        {20, 200, BGR_GetGap, 200},       {23, -45, BGR_GetElevation, -45}, {24, 10, BGR_GetRotation, 10},
        {25, 9, BGR_GetPerspective, 9},   {26, 300, BGR_GetDepth, 300},     {30, 4, BGR_GetLegend, 4},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the recorded call belongs to this assignment. No messages
        // are pumped here, so the repaint has to happen before FN_FieldUpdate returns.
        g_shown.clear();
        assign(c.field, c.value);
        EXPECT_EQ(c.read(g), c.expected) << c.field;
        ASSERT_FALSE(g_shown.empty()) << "field " << c.field << " repaints the graph";
        EXPECT_EQ(g_shown.back().graph, g);
        EXPECT_EQ(g_shown.back().width, r->width);
        EXPECT_EQ(g_shown.back().height, r->height);
    }
    assign_long(16, RGB(200, 0, 0));
    EXPECT_EQ(BGR_GetColor(g), RGB(200, 0, 0));
    assign_long(17, RGB(0, 0, 10));
    EXPECT_EQ(BGR_GetBkColor(g), RGB(0, 0, 10));
    assign_long(18, RGB(7, 7, 7));
    EXPECT_EQ(BGR_GetShadeColor(g), RGB(7, 7, 7));
    char* text = static_cast<char*>(qwstg_alc(s->storage, 16, nullptr));
    lstrcpyA(text, "Costs");
    graph_object->set_str(21, text);
    EXPECT_EQ(FN_FieldUpdate(s, graph_object, 21, 0), 1);
    EXPECT_STREQ(BGR_GetTitle(g), "Costs");
    // The reverse of the values in create(): series sort 2 is passed on as it is, and category
    // sort 3 arrives as 0.
    assign(34, 2);
    assign(35, 3);
    long sort = -1;
    BGR_GetSeriesSort(g, &sort);
    EXPECT_EQ(sort, 2);
    BGR_GetCategorySort(g, &sort);
    EXPECT_EQ(sort, 0);

    // Without an application running only the object changes.
    rt->rec->running = 0;
    // The type stays 6, as the second case left it, although the object now says 12.
    assign(15, 12);
    EXPECT_EQ(BGR_GetGraphType(g), 6);
}

TEST_F(GraphControl, ChangedPartsReachTheGraph)
{
    CTLDATA* r = create();
    void* g = graph_of(r);
    ASSERT_NE(g, nullptr);
    struct Case {
        FieldObject* part;
        long index;
    };
    // The index says which part of the graph the object is. The same numbers are handed to
    // graph_part_update below, so that it knows what to send.
    const Case cases[] = {{title, 0}, {values, 5}, {series, 8}, {series_label, 10}};
    for (const Case& c : cases) {
        long index = -1;
        EXPECT_EQ(FN_GraphFromSubObject(s, c.part, &index), r);
        EXPECT_EQ(index, c.index);
    }
    FieldObject stranger(s);
    // Starts at 0, which is the title's valid index, so that the -1 for an unknown object is seen
    // to be written.
    long index = 0;
    EXPECT_EQ(FN_GraphFromSubObject(s, &stranger, &index), nullptr);
    EXPECT_EQ(index, -1);

    title->set_long(8, RGB(1, 1, 1));
    grid::graph_part_update(s, r, title, 0);
    BGR_DISPLAY_DEF d;
    BGR_GetDisplayAttributes(g, 1, &d);
    EXPECT_EQ(d.text_colour, RGB(1, 1, 1));

    values->set_str(0, "Euro");
    // Only the member changes; the axis object still points at it, and the update sends 50 as the
    // new maximum.
    maximum = 50.0;
    grid::graph_part_update(s, r, values, 5);
    BGR_AXIS_DEF a;
    BGR_GetAxisValues(g, 2, &a);
    EXPECT_STREQ(a.label, "Euro");
    EXPECT_DOUBLE_EQ(a.maximum, 50.0);

    series_label->set_long(8, RGB(2, 2, 2));
    grid::graph_part_update(s, r, series_label, 10);
    BGR_GetDisplayAttributes(g, 2, &d);  // the series axis's label
    EXPECT_EQ(d.text_colour, RGB(2, 2, 2));
}

TEST_F(GraphControl, TheGraphGoesWithTheControl)
{
    CTLDATA* r = create();
    void* g = graph_of(r);
    ASSERT_NE(g, nullptr);
    DestroyWindow(r->hwnd);
    FN_CtlFree(s, r);
    // Destroying the window and freeing the record together must destroy the graph exactly once.
    ASSERT_EQ(g_destroyed.size(), 1u);
    EXPECT_EQ(g_destroyed[0], g);
    // The control is already freed, so TearDown must not find it again.
    records.clear();
}

TEST_F(GraphControl, WithoutTheEnginesGraphEntriesTheControlShowsTheDottedFrame)
{
    // The entry is missing only while the control is created. It is put back at once so that
    // FN_GraphInit can then make the graph in the same record.
    const FARPROC make = exchange_engine_slot(grid::entry_BGR_ReCreateGraph, nullptr);
    CTLDATA* r = create();
    exchange_engine_slot(grid::entry_BGR_ReCreateGraph, make);
    EXPECT_EQ(graph_of(r), nullptr);
    EXPECT_EQ(FN_GraphInit(s, r), 1) << "made once the entry is there";
    ASSERT_NE(graph_of(r), nullptr);
    BGR_DestroyGraph(graph_of(r));
    // The graph was destroyed directly, so the pointer is cleared; otherwise drawing and freeing
    // the control would use a graph that is gone. It also brings back the state in which the frame
    // is drawn.
    static_cast<void**>(r->runtime_data)[0] = nullptr;

    // Drawn into a white bitmap: the dotted frame's first dot, and no graph shown.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    // The negative height makes the bitmap top-down, 20 by 10 pixels at 32 bits, the same size as
    // the item's rectangle.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, -10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 20, 10, WHITENESS);
    g_shown.clear();
    DRAWITEMSTRUCT item = {ODT_BUTTON, 0, 0, ODA_DRAWENTIRE, 0, r->hwnd, dc, {0, 0, 20, 10}, 0};
    EXPECT_EQ(FN_OwnerDraw(s, r, &item), 1);
    // Completes GDI's batched drawing before the pixel is read.
    GdiFlush();
    EXPECT_NE(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_TRUE(g_shown.empty());
    item.itemAction = ODA_SELECT;
    EXPECT_EQ(FN_OwnerDraw(s, r, &item), 0) << "a selection alone is left to Windows";
    // The bitmap has to be selected out first, as GDI doesn't delete one that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
