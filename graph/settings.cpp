/* The graph's settings: the one-value settings of the whole graph and of its three axes, the title,
 * the text elements' display attributes and font heights, axis labels and scale limits. Sorting
 * settings re-sort what the graph holds; data-type settings adopt the type as a checked insert
 * would. */
#include "graph/graph_record.h"
#include "graph/datetime_scale.h"
#include "graph/expression_anchor.h"
#include "graph/layout.h"
#include "graph/text_output.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qw::graph {
namespace {

Axis* axisOf(Graph* g, long axis)
{
    return g && axis >= 0 && axis <= 2 ? &g->axes[axis] : nullptr;
}

/* The bounds of the settings kept in a range (percents and degrees); a value outside is stored
 * at the nearer bound. */
struct Range {
    int index;
    long low, high;
};
constexpr Range kRanges[] = {{kSetOverlap, 0, 100},    {kSetGap, 0, 999},       {kSetDepth, 10, 500},
                             {kSetElevation, -90, 90}, {kSetRotation, -90, 90}, {kSetPerspective, 1, 100}};

/* The view a graph type starts with: elevation, rotation, perspective and depth (percent). The
 * flat types share the 3D types' angles, so turning a flat graph into a 3D one shows it tilted. */
struct ViewPreset {
    long elevation, rotation, perspective, depth;
};
constexpr ViewPreset kViewOfTypes = {20, -20, 2, 100};
constexpr ViewPreset kViewOf3DPie = {-60, -20, 1, 50};
constexpr long kType3DPie = 14;
constexpr char kGeneralFormat[] = "[General]";

/* What a new graph type brings with it besides its drawing flags: its view, the legend on the
 * left of a pie and at the bottom of the others (when shown at all), the legend entries naming
 * categories on pies and series elsewhere, no overlay series where the type draws none, and a
 * general format for the category texts when the category axis turns from texts to numbers or
 * back (scatter graphs plot numbers along it). */
void applyTypePresets(Graph* g, long old_type)
{
    const long type = g->settings[kSetType];
    const ViewPreset& v = type == kType3DPie ? kViewOf3DPie : kViewOfTypes;
    g->settings[kSetElevation] = v.elevation;
    g->settings[kSetRotation] = v.rotation;
    g->settings[kSetPerspective] = v.perspective;
    g->settings[kSetDepth] = v.depth;
    applyTypeFlags(g);
    const bool pie = drawKind(type) == kKindPie;
    if (g->settings[kSetLegend] != 0)
        g->settings[kSetLegend] = pie ? 1 : 4;
    g->text_expression[kTextLegend] = pie ? "category" : "series";
    for (long n = 1; n <= static_cast<long>(g->series.size()); ++n)
        seriesStyleDefaults(g, n);
    if ((drawKind(old_type) == kKindScatter) != (drawKind(type) == kKindScatter)) {
        g->text_format[kTextCategoryAxis] = kGeneralFormat;
        formatSet(g->text_records[kTextCategoryAxis].get(), kGeneralFormat, g->settings[kSetCategoryType]);
    }
}

/* 0 stored, 1 stored at a bound (or a graph type already set), -1 for no graph. */
long setValue(Graph* g, int index, long value)
{
    if (!g)
        return -1;
    if (index == kSetType && g->settings[kSetType] == value)
        return 1;
    if (index == kSetType)
        anchorDestroy(g); /* its columns follow the type's kind */
    long result = 0;
    for (const Range& r : kRanges)
        if (r.index == index && (value < r.low || value > r.high)) {
            value = std::clamp(value, r.low, r.high);
            result = 1;
        }
    switch (index) {
    case kSetColor:
        g->style.fore = resolveColor(static_cast<uint32_t>(value));
        break;
    case kSetBkColor:
        g->style.back = resolveColor(static_cast<uint32_t>(value));
        break;
    case kSetShade:
        g->style.shade = resolveColor(static_cast<uint32_t>(value));
        break;
    default:
        break;
    }
    const bool changed = g->settings[index] != value;
    const long old = g->settings[index];
    g->settings[index] = value;
    if (index == kSetType)
        applyTypePresets(g, old);
    /* built-in data follows the type, the colours and the series order; the graph's own data
     * is sorted */
    if (index == kSetType || index == kSetColor || index == kSetBkColor || (index == kSetSeriesSort && changed)) {
        if (refreshData(g) == 1 && index == kSetSeriesSort)
            sortSeries(g);
    } else if (index == kSetCategorySort) {
        sortCategories(g);
    }
    g->needs_redraw = true;
    return result;
}

}  // namespace

long displayApply(Graph* g, int slot, const void* attributes)
{
    std::memcpy(g->text[slot], attributes, kDisplayAttrBytes);
    int32_t alignment;
    std::memcpy(&alignment, g->text[slot] + offsetof(BGR_DISPLAY_DEF, alignment), sizeof alignment);
    if (alignment < 0 || alignment > 2) {
        alignment = 0;
        std::memcpy(g->text[slot] + offsetof(BGR_DISPLAY_DEF, alignment), &alignment, sizeof alignment);
    }
    const char* format = nullptr; /* the record's format pointer follows its fixed part */
    std::memcpy(&format, static_cast<const unsigned char*>(attributes) + kDisplayAttrBytes, sizeof format);
    g->text_format[slot] = format ? format : "";
    /* changed in place: the values that share the element's record follow it */
    const long type = slot == 6 ? g->settings[kSetCategoryType] : slot == 7 ? g->settings[kSetValueType] : 1;
    formatSet(g->text_records[slot].get(), g->text_format[slot], type);
    const char* expression = nullptr;
    std::memcpy(&expression, static_cast<const unsigned char*>(attributes) + kDisplayAttrBytes + sizeof format,
                sizeof expression);
    g->text_expression[slot] = expression ? expression : "";
    anchorDefaultsIfEmpty(g);
    g->needs_redraw = true;
    return 0;
}

void sortSeries(Graph* g)
{
    const long sort = g->settings[kSetSeriesSort];
    if (sort != kSortAscending && sort != kSortDescending)
        return;
    std::stable_sort(g->series.begin(), g->series.end(), [&](const Series& a, const Series& b) {
        const int c = std::strcmp(a.name.c_str(), b.name.c_str());
        return sort == kSortAscending ? c < 0 : c > 0;
    });
}

void sortCategories(Graph* g)
{
    const long sort = g->settings[kSetCategorySort];
    if (sort != kSortAscending && sort != kSortDescending)
        return;
    std::vector<size_t> order(g->categories.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = valueCompare(g->categories[a].value, g->categories[b].value);
        return sort == kSortAscending ? c < 0 : c > 0;
    });
    reorderCategories(g, order);
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

#define QW_GRAPH_SETTING_INDEX(name) kEntry##name,
enum : int { QW_GRAPH_VALUE_ENTRIES(QW_GRAPH_SETTING_INDEX) kEntryValueCount };
enum : int { QW_GRAPH_AXIS_ENTRIES(QW_GRAPH_SETTING_INDEX) kEntryAxisCount };
#undef QW_GRAPH_SETTING_INDEX
static_assert(kEntryValueCount == kGraphSettings && kEntryAxisCount == kAxisSettings, "setting tables");
static_assert(int(kEntrySetCategorySort) == int(kSetCategorySort) && int(kEntrySetAllColors) == int(kSetColor),
              "setting order");

#define QW_GRAPH_VALUE_SETTER(name) \
    long QWAPI BGR_##name(void* graph, long value) { return setValue(asGraph(graph), kEntry##name, value); }
QW_GRAPH_VALUE_SETTER(SetGraphType)
QW_GRAPH_VALUE_SETTER(SetBorder)
QW_GRAPH_VALUE_SETTER(SetAllColors)
QW_GRAPH_VALUE_SETTER(SetAllBkColors)
QW_GRAPH_VALUE_SETTER(SetShadeColor)
QW_GRAPH_VALUE_SETTER(SetPerspective)
QW_GRAPH_VALUE_SETTER(SetRotation)
QW_GRAPH_VALUE_SETTER(SetDepth)
QW_GRAPH_VALUE_SETTER(SetElevation)
QW_GRAPH_VALUE_SETTER(SetGap)
QW_GRAPH_VALUE_SETTER(SetOverlap)
QW_GRAPH_VALUE_SETTER(SetNullDataPlotOption)
QW_GRAPH_VALUE_SETTER(SetLegend)
QW_GRAPH_VALUE_SETTER(SetSeriesSort)
QW_GRAPH_VALUE_SETTER(SetCategorySort)
#undef QW_GRAPH_VALUE_SETTER

}  // extern "C"

namespace {

/* The round-to units an axis of a data type takes besides 0 (the default): 9 for texts, 8 for
 * numbers, 1 (years) to 7 (microseconds) for date-times. */
bool unitFits(long data_type, long unit)
{
    if (unit == 0)
        return true;
    switch (data_type) {
    case kTypeString: return unit == 9;
    case kTypeNumber: return unit == 8;
    case kTypeDateTime: return unit >= 1 && unit <= 7;
    default: return false;
    }
}

/* One setting of an axis: 0, or -1 for no axis or a round-to unit its data type does not take. */
long setAxisValue(Graph* g, long axis, int index, long value)
{
    Axis* a = axisOf(g, axis);
    if (!a)
        return -1;
    if (index == kAxisRoundToUnit) {
        if (!unitFits(g->settings[kSetSeriesType + axis], value))
            return -1;
        a->settings[index] = value;  // changes no drawing until the next scaling
        return 0;
    }
    a->settings[index] = value;
    g->needs_redraw = true;
    return 0;
}

/* A data type set on an axis: 1 already its type, 0 adopted, -1 refused, -2 no graph. */
long setDataType(Graph* g, long axis, long type)
{
    if (!g)
        return -2;
    if (!g->allow_type_change)
        return -1;
    if (g->settings[kSetSeriesType + axis] == type)
        return 1;
    return adoptDataType(g, axis, type) ? 0 : -1;
}

/* Whether two titles measure the same width in the title's font. */
bool sameTitleWidth(const Graph* g, const std::string& a, const std::string& b)
{
    const TextAttrs attrs = textAttrs(g, kTextTitle);
    HDC screen = GetDC(nullptr);
    long wa = 0, wb = 0, h = 0;
    const bool measured = textExtent(attrs, screen, decodeText(a), &wa, &h) == 0 &&
                          textExtent(attrs, screen, decodeText(b), &wb, &h) == 0;
    ReleaseDC(nullptr, screen);
    return measured && wa == wb;
}

}  // namespace

extern "C" {

long QWAPI BGR_SetSeriesDataType(void* graph, long value) { return setDataType(asGraph(graph), 0, value); }
long QWAPI BGR_SetCategoryDataType(void* graph, long value) { return setDataType(asGraph(graph), 1, value); }
long QWAPI BGR_SetValueDataType(void* graph, long value) { return setDataType(asGraph(graph), 2, value); }

long QWAPI BGR_GetGraphType(void* graph)
{
    Graph* g = asGraph(graph);
    return g ? g->settings[kSetType] : -1;
}

#define QW_GRAPH_AXIS_SETTER(name) \
    long QWAPI BGR_##name(void* graph, long axis, long value) { return setAxisValue(asGraph(graph), axis, kEntry##name, value); }
QW_GRAPH_AXIS_ENTRIES(QW_GRAPH_AXIS_SETTER)
#undef QW_GRAPH_AXIS_SETTER

long QWAPI BGR_SetTitle(void* graph, const char* text)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    const std::string title = text ? text : "";
    if (g->title == title)
        return 0; /* the kept picture shows it already */
    const bool in_place = !g->title.empty() && !title.empty() && sameTitleWidth(g, g->title, title);
    g->title = title;
    if (!in_place) {
        g->needs_redraw = true;
        return 0;
    }
    /* a title of the same width takes the same place: only it is written again into the picture */
    const bool had_anchor = g->anchor != nullptr;
    if (redrawTitle(g, displayText(g, kTextTitle, {}, g->title)) != 0)
        g->needs_redraw = true;
    if (!had_anchor)
        anchorDestroy(g); /* one made for the title's expression lives no longer than a pass's */
    return 0;
}

long QWAPI BGR_SetDisplayAttributes(void* graph, long element, void* attributes)
{
    Graph* g = asGraph(graph);
    if (!g || !attributes || element < 0 || element >= kTextElements)
        return -1;
    return displayApply(g, displaySlot(element), attributes);
}

long QWAPI BGR_SetFontHeight(void* graph, long element, long height)
{
    Graph* g = asGraph(graph);
    if (!g || element < 0 || element >= kTextElements)
        return -1;
    g->font_height[displaySlot(element)] = height;
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetFontHeight(void* graph, long element)
{
    const Graph* g = asGraph(graph);
    if (!g || element < 0 || element >= kTextElements)
        return -1;
    return static_cast<int16_t>(textAttrs(g, displaySlot(element)).font.lfHeight);
}

void QWAPI BGR_SetAxisLabel(void* graph, long axis, const char* text)
{
    if (Axis* a = axisOf(asGraph(graph), axis)) {
        a->label = text ? text : "";
        asGraph(graph)->needs_redraw = true;
    }
}

void QWAPI BGR_SetAxisRoundTo(void* graph, long axis, double value)
{
    if (Axis* a = axisOf(asGraph(graph), axis))
        a->round_to = value;
}

long QWAPI BGR_SetAxisMinMaxVal(void* graph, long axis, double* minimum, double* maximum)
{
    Axis* a = axisOf(asGraph(graph), axis);
    if (!a)
        return -1;
    asGraph(graph)->needs_redraw = true;
    if (asGraph(graph)->settings[kSetSeriesType + axis] != kTypeNumber)
        return 1;
    if (!minimum || !maximum || !(*minimum < *maximum))
        return -1;
    a->minimum = *minimum;
    a->maximum = *maximum;
    return 0;
}

/* A single bound is the pair with the other bound kept: the same checks and answers. */
long QWAPI BGR_SetAxisMaxVal(void* graph, long axis, double* value)
{
    Axis* a = axisOf(asGraph(graph), axis);
    return BGR_SetAxisMinMaxVal(graph, axis, a ? &a->minimum : nullptr, value);
}

long QWAPI BGR_SetAxisMinVal(void* graph, long axis, double* value)
{
    Axis* a = axisOf(asGraph(graph), axis);
    return BGR_SetAxisMinMaxVal(graph, axis, value, a ? &a->maximum : nullptr);
}

long QWAPI BGR_SetAxisMinMaxValDateTime(void* graph, long axis, PSH_TIME* minimum, PSH_TIME* maximum)
{
    Axis* a = axisOf(asGraph(graph), axis);
    if (!a || !minimum)
        return -1;
    if (!maximum)
        return -2;
    if (compareDateTime(*maximum, *minimum) <= 0)
        return -3;
    a->min_time = *minimum;
    a->max_time = *maximum;
    a->has_min_time = a->has_max_time = true;
    return 0;
}

long QWAPI BGR_SetAxisMaxValDateTime(void* graph, long axis, PSH_TIME* value)
{
    Axis* a = axisOf(asGraph(graph), axis);
    if (!a || !a->has_min_time)
        return -1;
    if (!value)
        return -3;
    if (compareDateTime(*value, a->min_time) <= 0)
        return -4;
    a->max_time = *value;
    a->has_max_time = true;
    return 0;
}

long QWAPI BGR_SetAxisMinValDateTime(void* graph, long axis, PSH_TIME* value)
{
    Axis* a = axisOf(asGraph(graph), axis);
    if (!a)
        return -1;
    if (!value)
        return -2;
    if (a->has_max_time && compareDateTime(*value, a->max_time) >= 0)
        return -3;
    a->min_time = *value;
    a->has_min_time = true;
    return 0;
}

}  // extern "C"
