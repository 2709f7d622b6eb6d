/* The graph's settings read back: the title, the colours resolved again at every read (a system
 * colour follows the system), and the one-value settings of the graph and of its axes as they
 * were set. */
#include "graph/graph_record.h"

using namespace qw::graph;

namespace {

// The index is not range-checked here, so callers pass the kSet constants. A refused handle reads
// as 0, which the caller cannot tell from a setting of 0.
long settingOf(void* graph, int index)
{
    const Graph* g = asGraph(graph);
    return g ? g->settings[index] : 0;
}

}  // namespace

extern "C" {

// The pointer leads into the graph's own string: it holds until the title changes or the graph
// goes, and the caller must not free it.
const char* QWAPI BGR_GetTitle(void* graph)
{
    const Graph* g = asGraph(graph);
    return g ? g->title.c_str() : nullptr;
}

// The resolved colour is stored back into the style before it is returned, so this read writes to
// the graph; the next two getters do the same.
uint32_t QWAPI BGR_GetColor(void* graph)
{
    Graph* g = asGraph(graph);
    return g ? (g->style.fore = resolveColor(g->style.fore)) : 0;
}

uint32_t QWAPI BGR_GetBkColor(void* graph)
{
    Graph* g = asGraph(graph);
    return g ? (g->style.back = resolveColor(g->style.back)) : 0;
}

uint32_t QWAPI BGR_GetShadeColor(void* graph)
{
    Graph* g = asGraph(graph);
    return g ? (g->style.shade = resolveColor(g->style.shade)) : 0;
}

long QWAPI BGR_GetOverlap(void* graph) { return settingOf(graph, kSetOverlap); }
long QWAPI BGR_GetGap(void* graph) { return settingOf(graph, kSetGap); }
long QWAPI BGR_GetDepth(void* graph) { return settingOf(graph, kSetDepth); }
long QWAPI BGR_GetElevation(void* graph) { return settingOf(graph, kSetElevation); }
long QWAPI BGR_GetRotation(void* graph) { return settingOf(graph, kSetRotation); }
long QWAPI BGR_GetPerspective(void* graph) { return settingOf(graph, kSetPerspective); }
long QWAPI BGR_GetLegend(void* graph) { return settingOf(graph, kSetLegend); }
long QWAPI BGR_GetBorder(void* graph) { return settingOf(graph, kSetBorder); }

// Value and status travel apart, so a stored 0 differs from a failure. On -1 nothing is written to
// out.
long QWAPI BGR_GetSeriesSort(void* graph, long* out)
{
    if (!asGraph(graph) || !out)
        return -1;
    *out = settingOf(graph, kSetSeriesSort);
    return 0;
}

long QWAPI BGR_GetCategorySort(void* graph, long* out)
{
    if (!asGraph(graph) || !out)
        return -1;
    *out = settingOf(graph, kSetCategorySort);
    return 0;
}

}  // extern "C"

namespace {

/* The axis's settings of the one-value entries, in the order of QW_GRAPH_AXIS_ENTRIES. */
#define QW_GRAPH_AXIS_INDEX(name) kAxis##name,
// The entries number themselves from 0 in list order, so the closing enumerator equals their
// count.
enum : int { QW_GRAPH_AXIS_ENTRIES(QW_GRAPH_AXIS_INDEX) kAxisEntryCount };
#undef QW_GRAPH_AXIS_INDEX
// Compares counts alone: an entry added on one side stops the build, a changed order does not.
static_assert(kAxisEntryCount == kAxisSettings, "axis setting table");

// The one range check of the axis number: 0, 1 and 2 give an axis, while -1 or 3 gives null, as a
// refused graph does.
const Axis* axisOf(void* graph, long axis)
{
    const Graph* g = asGraph(graph);
    return g && axis >= 0 && axis <= 2 ? &g->axes[axis] : nullptr;
}

long axisSetting(void* graph, long axis, int index)
{
    const Axis* a = axisOf(graph, axis);
    return a ? a->settings[index] : 0;
}

}  // namespace

extern "C" {

// The entry names already begin with SetAxis, hence the doubled word: LabelEveryN would read
// kAxisSetAxisLabelEveryN.
#define QW_GRAPH_AXIS_GETTER(name) \
    long QWAPI BGR_GetAxis##name(void* graph, long axis) { return axisSetting(graph, axis, kAxisSetAxis##name); }
QW_GRAPH_AXIS_GETTERS(QW_GRAPH_AXIS_GETTER)
#undef QW_GRAPH_AXIS_GETTER

double QWAPI BGR_GetAxisMinVal(void* graph, long axis)
{
    const Axis* a = axisOf(graph, axis);
    return a ? a->minimum : 0.0;
}

double QWAPI BGR_GetAxisMaxVal(void* graph, long axis)
{
    const Axis* a = axisOf(graph, axis);
    return a ? a->maximum : 0.0;
}

double QWAPI BGR_GetAxisRoundTo(void* graph, long axis)
{
    const Axis* a = axisOf(graph, axis);
    return a ? a->round_to : 0.0;
}

const char* QWAPI BGR_GetAxisLabel(void* graph, long axis)
{
    const Axis* a = axisOf(graph, axis);
    return a ? a->label.c_str() : nullptr;
}

// The axis is checked first because axisSetting answers 0 for a bad one, which would pass for a
// stored value. The setting is narrowed to 16 bits.
long QWAPI BGR_GetAxisLabelEveryN(void* graph, long axis, int16_t* out)
{
    if (!axisOf(graph, axis) || !out)
        return -1;
    *out = static_cast<int16_t>(axisSetting(graph, axis, kAxisSetAxisLabelEveryN));
    return 0;
}

long QWAPI BGR_GetAxisRoundToUnit(void* graph, long axis, long* out)
{
    if (!axisOf(graph, axis) || !out)
        return -1;
    *out = axisSetting(graph, axis, kAxisSetAxisRoundToUnit);
    return 0;
}

// Also fails with -1 when no minimum time is held, leaving out as it was; BGR_GetAxisMinVal reads
// the separate numeric minimum.
long QWAPI BGR_GetAxisMinValDateTime(void* graph, long axis, PSH_TIME* out)
{
    const Axis* a = axisOf(graph, axis);
    if (!a || !out || !a->has_min_time)
        return -1;
    *out = a->min_time;
    return 0;
}

long QWAPI BGR_GetAxisMaxValDateTime(void* graph, long axis, PSH_TIME* out)
{
    const Axis* a = axisOf(graph, axis);
    if (!a || !out || !a->has_max_time)
        return -1;
    *out = a->max_time;
    return 0;
}

}  // extern "C"
