// The graph control's side of the graph engine: the engine's graph made from the control's graph
// block (FN_GraphInit), drawn into the owner-drawn button, destroyed with the control, and the
// property updates of the graph and of its parts (title, legend and label attributes, the three
// axes and their text attributes) handed to the graph, each followed by a repaint.
//
// The graph entries are bound by name with the grid engine's (engine_entries.def). Without the
// engine or one of its graph entries the control has no graph and shows the dotted frame of a
// graph that could not be made; a property then changes only the object.
#include "windows/grid/engine.h"

#include "objects/instances/local/local.h"

namespace qw::windows::grid {

namespace {

typedef void*(QWAPI* ReCreateGraphFn)(const BGR_GRAPH_DEF* definition, qwstg_context* storage, void* owner);
typedef void(QWAPI* DestroyGraphFn)(void* graph);
typedef long(QWAPI* ShowGraphFn)(void* graph, HDC dc, long x, long y, long width, long height);
typedef void(QWAPI* GraphValueFn)(void* graph, long value);
typedef void(QWAPI* GraphTextFn)(void* graph, const char* text);
typedef void(QWAPI* AxisValuesFn)(void* graph, long axis, const BGR_AXIS_DEF* record);
typedef void(QWAPI* DisplayFn)(void* graph, long element, const BGR_DISPLAY_DEF* record);

// The axes of the graph block in field order (27 category, 28 values, 29 series): the engine's
// axis number, and the text kinds of the axis's value texts and of its label.
struct AxisSlot {
    long axis;
    long value_kind;
    long label_kind;
};
constexpr AxisSlot kAxisSlots[3] = {{1, 6, 3}, {2, 7, 4}, {0, 5, 2}};
// Text kinds of the graph's own attributes.
enum { kKindTitle = 1, kKindLegend = 8, kKindLabels = 9 };
// Part numbers of the run-time words: title, legend, then per axis the axis, its value-text
// attributes and its label attributes, then the label attributes.
enum { kPartTitle = 0, kPartLegend = 1, kPartFirstAxis = 2, kPartLabels = 11 };
// Fields of the graph control.
enum : unsigned long {
    kFieldType = 15,
    kFieldTextColour = 16,
    kFieldBackColour = 17,
    kFieldShade = 18,
    kFieldOverlap = 19,
    kFieldGap = 20,
    kFieldTitle = 21,
    kFieldElevation = 23,
    kFieldRotation = 24,
    kFieldPerspective = 25,
    kFieldDepth = 26,
    kFieldLegend = 30,
    kFieldFocusRectangle = 33,
    kFieldSeriesSort = 34,
    kFieldCategorySort = 35
};

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

FN_GRAPH_BLOCK* block_of(CTLDATA* r)
{
    return r && code_of(r) == FN_CLASS_GRAPH ? static_cast<FN_GRAPH_BLOCK*>(r->class_data) : nullptr;
}

void** runtime_of(CTLDATA* r)
{
    return r && code_of(r) == FN_CLASS_GRAPH ? static_cast<void**>(r->runtime_data) : nullptr;
}

long engine_type(long type) { return type >= 1 && type <= 16 ? type : 0; }

void repaint(HWND window)
{
    if (!window)
        return;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void fill_definition(const CTLDATA* r, const FN_GRAPH_BLOCK& b, BGR_GRAPH_DEF* d)
{
    *d = BGR_GRAPH_DEF{};
    d->window = r->hwnd;
    d->type = engine_type(b.type);
    d->width = r->width;
    d->height = r->height;
    d->title = r->text ? r->text : "";
    d->fore_colour = FN_ColorResolve(r->text_colour);
    d->back_colour = FN_ColorResolve(r->background_colour);
    d->shade_colour = FN_ColorResolve(static_cast<unsigned long>(b.shade));
    d->border = 0;  // the control's window draws its border
    d->overlap = static_cast<short>(b.overlap);
    d->gap = static_cast<short>(b.gap);
    d->elevation = static_cast<short>(b.elevation);
    d->rotation = static_cast<short>(b.rotation);
    d->perspective = static_cast<short>(b.perspective);
    d->depth = static_cast<short>(b.depth);
    BGR_AXIS_DEF* axes[3] = {&d->series_axis, &d->category_axis, &d->value_axis};
    for (int k = 0; k < 3; ++k)
        *axes[kAxisSlots[k].axis] = b.axes[k];
    d->title_display = b.title;
    d->legend = b.legend;
    d->legend_display = b.legend_display;
    d->series_sort = b.series_sort;
    d->category_sort = b.category_sort;
    d->label_display = b.label_display;
}

void send_value(EngineEntry entry, void* graph, long value)
{
    if (auto set = engine_entry<GraphValueFn>(entry))
        set(graph, value);
}

void send_display(void* graph, long kind, const BGR_DISPLAY_DEF& record)
{
    if (auto set = engine_entry<DisplayFn>(entry_BGR_SetDisplayAttributes))
        set(graph, kind, &record);
}

}  // namespace

void* graph_of(CTLDATA* r)
{
    void** run = runtime_of(r);
    return run ? run[FN_GRAPH_HANDLE] : nullptr;
}

long graph_draw(CTLDATA* r, const DRAWITEMSTRUCT* item)
{
    void* graph = graph_of(r);
    auto show = engine_entry<ShowGraphFn>(entry_BGR_ShowGraph);
    if (!graph || !show)
        return 0;
    const RECT& box = item->rcItem;
    show(graph, item->hDC, box.left, box.top, box.right - box.left, box.bottom - box.top);
    return 1;
}

bool graph_focus_rectangle(CTLDATA* r)
{
    const FN_GRAPH_BLOCK* b = block_of(r);
    return b && b->focus_rectangle;
}

void graph_free(CTLDATA* r)
{
    void** run = runtime_of(r);
    if (!run || !run[FN_GRAPH_HANDLE])
        return;
    if (auto destroy = engine_entry<DestroyGraphFn>(entry_BGR_DestroyGraph))
        destroy(run[FN_GRAPH_HANDLE]);
    run[FN_GRAPH_HANDLE] = nullptr;
}

void graph_update(obthis* s, CTLDATA* r, unsigned long field)
{
    void* graph = graph_of(r);
    if (field == kFieldFocusRectangle) {
        FN_FieldRefill(s, r);
        repaint(r->hwnd);
        return;
    }
    if (!graph)
        return;
    FN_FieldRefill(s, r);
    const FN_GRAPH_BLOCK* b = block_of(r);
    if (!b)
        return;
    switch (field) {
    case kFieldType: send_value(entry_BGR_SetGraphType, graph, engine_type(b->type)); break;
    case kFieldTextColour:
        send_value(entry_BGR_SetColor, graph, static_cast<long>(FN_ColorResolve(r->text_colour)));
        break;
    case kFieldBackColour:
        send_value(entry_BGR_SetBkColor, graph, static_cast<long>(FN_ColorResolve(r->background_colour)));
        break;
    case kFieldShade:
        send_value(entry_BGR_SetShadeColor, graph,
                   static_cast<long>(FN_ColorResolve(static_cast<unsigned long>(b->shade))));
        break;
    case kFieldOverlap: send_value(entry_BGR_SetOverlap, graph, b->overlap); break;
    case kFieldGap: send_value(entry_BGR_SetGap, graph, b->gap); break;
    case kFieldTitle:
        if (auto set = engine_entry<GraphTextFn>(entry_BGR_SetTitle))
            set(graph, r->text ? r->text : "");
        break;
    case kFieldElevation: send_value(entry_BGR_SetElevation, graph, b->elevation); break;
    case kFieldRotation: send_value(entry_BGR_SetRotation, graph, b->rotation); break;
    case kFieldPerspective: send_value(entry_BGR_SetPerspective, graph, b->perspective); break;
    case kFieldDepth: send_value(entry_BGR_SetDepth, graph, b->depth); break;
    case kFieldLegend: send_value(entry_BGR_SetLegend, graph, b->legend); break;
    case kFieldSeriesSort: send_value(entry_BGR_SetSeriesSort, graph, b->series_sort); break;
    case kFieldCategorySort: send_value(entry_BGR_SetCategorySort, graph, b->category_sort); break;
    default: return;
    }
    repaint(r->hwnd);
}

void graph_part_update(obthis* s, CTLDATA* r, OB_RTINST* part, long index)
{
    FN_GRAPH_BLOCK* b = block_of(r);
    void* graph = graph_of(r);
    if (!b || !graph || index < 0 || index >= FN_GRAPH_PART_COUNT)
        return;
    if (index == kPartTitle) {
        graph_display_def(s, part, &b->title);
        send_display(graph, kKindTitle, b->title);
    } else if (index == kPartLegend) {
        graph_display_def(s, part, &b->legend_display);
        send_display(graph, kKindLegend, b->legend_display);
    } else if (index == kPartLabels) {
        graph_display_def(s, part, &b->label_display);
        send_display(graph, kKindLabels, b->label_display);
    } else {
        const int k = (index - kPartFirstAxis) / 3;
        const AxisSlot& slot = kAxisSlots[k];
        BGR_AXIS_DEF& axis = b->axes[k];
        switch ((index - kPartFirstAxis) % 3) {
        case 0:
            graph_axis_def(s, part, &axis);
            if (auto set = engine_entry<AxisValuesFn>(entry_BGR_SetAxisValues))
                set(graph, slot.axis, &axis);
            break;
        case 1:
            graph_display_def(s, part, &axis.text);
            send_display(graph, slot.value_kind, axis.text);
            break;
        default:
            graph_display_def(s, part, &axis.label_display);
            send_display(graph, slot.label_kind, axis.label_display);
            break;
        }
    }
    repaint(r->hwnd);
}

}  // namespace qw::windows::grid

using namespace qw::windows::grid;

extern "C" {

long QWAPI FN_GraphInit(obthis* s, CTLDATA* r)
{
    const FN_GRAPH_BLOCK* b = block_of(r);
    if (!s || !b || !r->runtime_data)
        return 0;
    graph_free(r);
    FN_RFEngineLoad();
    auto make = engine_entry<ReCreateGraphFn>(entry_BGR_ReCreateGraph);
    if (!make)
        return 0;
    BGR_GRAPH_DEF definition;
    fill_definition(r, *b, &definition);
    void* graph = make(&definition, s->storage, s);
    runtime_of(r)[FN_GRAPH_HANDLE] = graph;
    return graph ? 1 : 0;
}

}  // extern "C"
