/* The records by which a host hands the engine a whole graph, an axis or a text element: a graph
 * built again from a graph definition (a graph control's), an axis definition applied and read
 * back, the display settings of a text element read back, and the graph's foreground and
 * background colour setters the window layer binds. The records' layouts are the window layer's
 * (windows/records/records.h), which fills them. */
#include "graph/graph_record.h"

#include <cstring>

#include "windows/windowlayer.h"

namespace qw::graph {
namespace {

constexpr long kKindScatter = 13;
/* Text kinds of the graph's elements: the title, the legend and the labels; the graph-wide
 * display attributes sit at 0. Per axis (0 series, 1 category, 2 value): its label's kind and the
 * kind of its value texts. */
enum { kTextGraph = 0, kTextTitle = 1, kTextLegend = 8, kTextLabels = 9 };
constexpr long kAxisLabelKind[3] = {2, 3, 4};
constexpr long kAxisValueKind[3] = {5, 6, 7};
/* The twelve style words of an axis record in record order, as indices of the axis settings. */
constexpr int kStyleSettings[12] = {16, 15, 2, 10, 11, 4, 7, 1, 9, 5, 8, 12};

static_assert(kDisplayAttrBytes == offsetof(BGR_DISPLAY_DEF, format), "the stored part of a display record");

Axis* axisOf(Graph* g, long axis) { return g && axis >= 0 && axis <= 2 ? &g->axes[axis] : nullptr; }

/* Slot 0 is the graph-wide record, which only a definition sets (element 0 of the interface is the
 * legend's). */
void storeDisplay(Graph* g, long slot, const BGR_DISPLAY_DEF& record)
{
    displayApply(g, static_cast<int>(slot), &record);
}

/* A data type of 0 in a record: the axis's own default. */
long recordDataType(const Graph* g, long axis, long type)
{
    if (type != 0)
        return type;
    if (axis == 0)
        return kTypeString;
    if (axis == 1)
        return drawKind(g->settings[kSetType]) == kKindScatter ? kTypeNumber : kTypeString;
    return kTypeNumber;
}

bool isNumberAxis(const Graph* g, long axis, long record_type)
{
    if (record_type == kTypeNumber)
        return true;
    return record_type == 0 &&
           (axis == 2 || (axis == 1 && drawKind(g->settings[kSetType]) == kKindScatter));
}

void applyAxis(Graph* g, long axis, const BGR_AXIS_DEF& r)
{
    Axis& a = g->axes[axis];
    a.minimum = a.maximum = 0.0;
    a.min_time = a.max_time = PSH_TIME{};
    a.has_min_time = a.has_max_time = false;
    a.settings[kAxisAutoScale] = r.auto_scale;
    if (!r.auto_scale) {
        if (isNumberAxis(g, axis, r.data_type)) {
            if (r.minimum < r.maximum) {
                a.minimum = r.minimum;
                a.maximum = r.maximum;
            }
        } else if (r.data_type >= 3 && r.data_type <= 5) {
            BGR_SetAxisMinMaxValDateTime(g, axis, const_cast<PSH_TIME*>(&r.min_time), const_cast<PSH_TIME*>(&r.max_time));
        }
    }
    a.round_to = r.round_to;
    a.settings[kAxisLabelEveryN] = r.label_every_n;
    a.settings[kAxisMajorDivs] = r.major_divisions;
    a.settings[kAxisMinorDivs] = r.minor_divisions;
    for (int k = 0; k < 12; ++k)
        a.settings[kStyleSettings[k]] = r.styles[k];
    adoptDataType(g, axis, recordDataType(g, axis, r.data_type));
    BGR_SetAxisRoundToUnit(g, axis, r.round_to_unit);  // refused when it does not fit the type
    a.label = r.label ? r.label : "";
    storeDisplay(g, kAxisValueKind[axis], r.text);
    storeDisplay(g, kAxisLabelKind[axis], r.label_display);
    g->needs_redraw = true;
}

}  // namespace
}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

void* QWAPI BGR_ReCreateGraph(const BGR_GRAPH_DEF* d, qwstg_context* storage, void* owner)
{
    if (!d)
        return nullptr;
    Graph* g = asGraph(BGR_CreateGraph(owner, storage, d->window, d->height, d->width));
    if (!g)
        return nullptr;
    g->style.fore = resolveColor(d->fore_colour);
    g->style.back = resolveColor(d->back_colour);
    g->style.shade = d->use_defaults ? defaultShade(g->style.back) : resolveColor(d->shade_colour);
    g->settings[kSetColor] = static_cast<long>(d->fore_colour);
    g->settings[kSetBkColor] = static_cast<long>(d->back_colour);
    g->settings[kSetShade] = static_cast<long>(d->use_defaults ? g->style.shade : d->shade_colour);
    if (d->use_defaults)
        return g;
    BGR_SetGraphType(g, d->type);
    BGR_SetBorder(g, d->border);
    BGR_SetLegend(g, d->legend);
    BGR_SetOverlap(g, d->overlap);
    BGR_SetGap(g, d->gap);
    BGR_SetElevation(g, d->elevation);
    BGR_SetRotation(g, d->rotation);
    BGR_SetPerspective(g, d->perspective);
    BGR_SetDepth(g, d->depth);
    BGR_SetTitle(g, d->title ? d->title : "");
    storeDisplay(g, kTextGraph, d->legend_display);
    storeDisplay(g, kTextLegend, d->legend_display);
    storeDisplay(g, kTextTitle, d->title_display);
    const BGR_AXIS_DEF* axes[3] = {&d->series_axis, &d->category_axis, &d->value_axis};
    for (long axis = 0; axis < 3; ++axis)
        applyAxis(g, axis, *axes[axis]);
    BGR_SetCategorySort(g, d->category_sort);
    BGR_SetSeriesSort(g, d->series_sort);
    storeDisplay(g, kTextLabels, d->label_display);
    g->needs_redraw = true;
    return g;
}

long QWAPI BGR_SetColor(void* graph, long colour)
{
    return BGR_SetAllColors(graph, colour);
}

long QWAPI BGR_SetBkColor(void* graph, long colour)
{
    return BGR_SetAllBkColors(graph, colour);
}

long QWAPI BGR_SetAxisValues(void* graph, long axis, const BGR_AXIS_DEF* record)
{
    Graph* g = asGraph(graph);
    if (!axisOf(g, axis) || !record)
        return -1;
    applyAxis(g, axis, *record);
    return 0;
}

long QWAPI BGR_GetAxisValues(void* graph, long axis, BGR_AXIS_DEF* out)
{
    Graph* g = asGraph(graph);
    const Axis* a = axisOf(g, axis);
    if (!a || !out)
        return -1;
    *out = BGR_AXIS_DEF{};
    const long type = g->settings[kSetSeriesType + axis];
    out->auto_scale = a->settings[kAxisAutoScale];
    if (!out->auto_scale && type == kTypeNumber) {
        out->minimum = a->minimum;
        out->maximum = a->maximum;
    } else if (!out->auto_scale && type == kTypeDateTime) {
        out->min_time = a->min_time;
        out->max_time = a->max_time;
    }
    out->round_to = a->round_to;
    out->major_divisions = static_cast<short>(a->settings[kAxisMajorDivs]);
    out->minor_divisions = static_cast<short>(a->settings[kAxisMinorDivs]);
    for (int k = 0; k < 12; ++k)
        out->styles[k] = a->settings[kStyleSettings[k]];
    out->data_type = type;
    out->round_to_unit = a->settings[kAxisRoundToUnit];
    out->label_every_n = static_cast<short>(a->settings[kAxisLabelEveryN]);
    out->label = a->label.c_str();
    BGR_GetDisplayAttributes(g, kAxisValueKind[axis], &out->text);
    BGR_GetDisplayAttributes(g, kAxisLabelKind[axis], &out->label_display);
    return 0;
}

long QWAPI BGR_GetDisplayAttributes(void* graph, long element, BGR_DISPLAY_DEF* out)
{
    Graph* g = asGraph(graph);
    if (!g || !out || element < 0 || element >= kTextElements)
        return -1;
    const int slot = displaySlot(element);
    *out = BGR_DISPLAY_DEF{};
    std::memcpy(out, g->text[slot], kDisplayAttrBytes);
    /* the texts stay the graph's: callers copy them before they change the element again */
    out->format = g->text_format[slot].c_str();
    out->expression = g->text_expression[slot].c_str();
    if (out->autosize)
        out->font.lfHeight = 0; /* an automatic size has no height of its own */
    return 0;
}

}  // extern "C"
