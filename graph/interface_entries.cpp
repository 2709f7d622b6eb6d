/* Entries of the graph's handle interface over its records: the drawing flags (depth, 3D objects,
 * stacked), the x-is-string flag, the graph's fill pattern, the axes' data types and whether the
 * data-type setters may change them, an axis's bounds as texts, a series by number and its label,
 * data points set from a category text and a number or from an x and y pair, the names of the
 * clicked-object types, and the storage debug dump. */
#include "graph/graph_record.h"

#include <cstring>

namespace qw::graph {
namespace {

constexpr long kKindScatter = 13;

Axis* axisOf(Graph* g, long axis) { return g && axis >= 0 && axis <= 2 ? &g->axes[axis] : nullptr; }

long axisType(const Graph* g, long axis) { return g->settings[kSetSeriesType + axis]; }

long flagOf(void* graph, long Graph::*field)
{
    const Graph* g = asGraph(graph);
    return g ? g->*field : 0;
}

long storeFlag(void* graph, long Graph::*field, long value)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    g->*field = value;
    g->needs_redraw = true;
    return 0;
}

long dataTypeOf(void* graph, long axis, long* out)
{
    const Graph* g = asGraph(graph);
    if (!g || !out)
        return -1;
    *out = axisType(g, axis);
    return 0;
}

/* The minimum or maximum of an axis as text into the buffer: a number through "[General]", a
 * date-time bound as its text ("" when none is set); null for a text axis. */
const char* boundText(void* graph, long axis, char* buffer, long size, bool maximum)
{
    Graph* g = asGraph(graph);
    const Axis* a = axisOf(g, axis);
    if (!a || !buffer || size < 1)
        return nullptr;
    buffer[0] = '\0';
    std::string text;
    switch (axisType(g, axis)) {
    case kTypeNumber: {
        Value v;
        v.type = kTypeNumber;
        v.number = maximum ? a->maximum : a->minimum;
        auto record = std::make_shared<FormatRecord>();
        formatSet(record.get(), "[General]", kTypeNumber);
        valueShareFormat(&v, record);
        text = valueDisplay(&v);
        break;
    }
    case kTypeDateTime:
        if (maximum ? a->has_max_time : a->has_min_time) {
            Value v;
            v.type = kTypeDateTime;
            v.time = maximum ? a->max_time : a->min_time;
            v.has_date = v.time.year != PSH_TIME_NO_DATE;
            v.has_time = v.time.hour != PSH_TIME_NO_TIME;
            text = valueText(v);
        }
        break;
    default:
        return nullptr;
    }
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
    return buffer;
}

/* The number value of a data point, shown with the value axis texts' format. */
Value numberValue(Graph* g, double d)
{
    Value v;
    v.type = kTypeNumber;
    v.number = d;
    valueShareFormat(&v, g->text_records[7]);
    return v;
}

/* Makes the series hold a point at position p (1-based), empty points keeping the places before. */
Item& pointAt(Graph* g, Series* s, long p)
{
    while (static_cast<long>(s->items.size()) < p) {
        const size_t k = s->items.size();
        if (k < g->categories.size()) {
            s->items.push_back(gapItem(g->categories[k].value));
        } else {
            Item gap;
            gap.null = true;
            gap.x.type = kTypeNumber;
            gap.x.number = static_cast<double>(k + 1);
            s->items.push_back(std::move(gap));
        }
    }
    return s->items[p - 1];
}

/* The category of a text for setting a point: added (an equal one reused) for p 0; else the
 * category of that text, or the category at p replaced by the text (appended beyond the end).
 * Its number, or -1. */
long categoryOfText(Graph* g, long p, const char* text)
{
    if (p == 0)
        return BGR_InsertCategory(g, 0, text);
    Value v;
    v.text = text;
    const long c = categoryPlace(g, p, std::move(v));
    return c > 0 ? c : -1;
}

/* Sets point p of series s to the number, by category when one is given: p, or -1. */
long setByCategory(Graph* g, long s, long p, double value, const char* category)
{
    if (drawKind(g->settings[kSetType]) == kKindScatter || !adoptDataType(g, 2, kTypeNumber))
        return -1;
    const bool has_category = category && *category;
    if (has_category) {
        p = categoryOfText(g, p, category);
        if (p < 1)
            return -1;
    } else if (p < 1) {
        return -1; /* no place for the point */
    }
    Series* series = seriesAt(g, s);
    if (!series)
        return -1;
    Item& item = pointAt(g, series, p);
    if (has_category)
        item.x = g->categories[p - 1].value;
    item.y = numberValue(g, value);
    item.null = false;
    g->needs_redraw = true;
    return p;
}

long insertByCategory(Graph* g, long s, long p, double value, const char* category)
{
    if (p < 0)
        return -1;
    if (category && *category) {
        if (p > 0 && BGR_InsertCategory(g, p, category) < 1)
            return -1;
        return setByCategory(g, s, 0, value, category);
    }
    Series* series = seriesAt(g, s);
    const long count = static_cast<long>(series->items.size());
    if (p == 0 || p > count)
        return setByCategory(g, s, p == 0 ? count + 1 : p, value, nullptr);
    if (drawKind(g->settings[kSetType]) == kKindScatter || !adoptDataType(g, 2, kTypeNumber))
        return -1;
    series = seriesAt(g, s);
    Item item;
    item.x.type = kTypeNumber;
    item.x.number = static_cast<double>(p);
    item.y = numberValue(g, value);
    series->items.insert(series->items.begin() + (p - 1), std::move(item));
    g->needs_redraw = true;
    return p;
}

/* The result of the setting entries: 0 when the point was set, else the failure. */
long setResult(long r) { return r >= 1 ? 0 : r; }

}  // namespace
}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_Get3D(void* graph) { return flagOf(graph, &Graph::three_d); }
long QWAPI BGR_Get3DObjects(void* graph) { return flagOf(graph, &Graph::objects_3d); }
long QWAPI BGR_GetStacked(void* graph) { return flagOf(graph, &Graph::stacked); }
long QWAPI BGR_GetXisString(void* graph) { return flagOf(graph, &Graph::x_is_string); }

long QWAPI BGR_Set3D(void* graph, long flag)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    if (flag) {
        switch (g->settings[kSetType]) {
        case 2:
        case 7:
        case 14:
        case 15:
        case 16:
            break;
        default:
            return -1; /* a type drawn without depth */
        }
    }
    return storeFlag(graph, &Graph::three_d, flag);
}

long QWAPI BGR_Set3DObjects(void* graph, long flag) { return storeFlag(graph, &Graph::objects_3d, flag); }
long QWAPI BGR_SetStacked(void* graph, long flag) { return storeFlag(graph, &Graph::stacked, flag); }
long QWAPI BGR_SetXisString(void* graph, long flag) { return storeFlag(graph, &Graph::x_is_string, flag); }

long QWAPI BGR_GetFill(void* graph)
{
    const Graph* g = asGraph(graph);
    return g ? g->style.fill : 0;
}

long QWAPI BGR_SetFill(void* graph, long pattern)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    if (g->style.fill == pattern)
        return 1;
    g->style.fill = pattern;
    g->needs_redraw = true; /* the kept picture shows the old pattern */
    return 0;
}

long QWAPI BGR_GetSeriesDataType(void* graph, long* out) { return dataTypeOf(graph, 0, out); }
long QWAPI BGR_GetCategoryDataType(void* graph, long* out) { return dataTypeOf(graph, 1, out); }
long QWAPI BGR_GetValueDataType(void* graph, long* out) { return dataTypeOf(graph, 2, out); }

long QWAPI BGR_SetAllowDataTypeChange(void* graph, long flag)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    g->allow_type_change = flag != 0;
    return 0;
}

long QWAPI BGR_DumpStorage(void* graph, const char* file_name)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    return static_cast<int16_t>(qwstg_write_debug(g->storage, g->pool, file_name));
}

long QWAPI BGR_ForceNoCoprocessor(long) { return 0; }

const char* QWAPI BGR_GetAxisMinValString(void* graph, long axis, char* buffer, long size)
{
    return boundText(graph, axis, buffer, size, false);
}

const char* QWAPI BGR_GetAxisMaxValString(void* graph, long axis, char* buffer, long size)
{
    return boundText(graph, axis, buffer, size, true);
}

long QWAPI BGR_SetAxisMinMaxValString(void* graph, long axis, const char* minimum, const char* maximum)
{
    Graph* g = asGraph(graph);
    Axis* a = axisOf(g, axis);
    if (!a)
        return -1;
    g->needs_redraw = true;
    const long type = axisType(g, axis);
    if (type != kTypeNumber && type != kTypeDateTime)
        return -1;
    Value low, high;
    if (!minimum || valueFromText(minimum, type, &low) != 0 || low.type != type)
        return -1;
    if (!maximum || valueFromText(maximum, type, &high) != 0 || high.type != type)
        return -2;
    if (valueCompare(high, low) <= 0)
        return -3;
    if (type == kTypeNumber) {
        a->minimum = low.number;
        a->maximum = high.number;
    } else {
        a->min_time = low.time;
        a->max_time = high.time;
        a->has_min_time = a->has_max_time = true;
    }
    return 0;
}

void* QWAPI BGR_GetSeriesBySequence(void* graph, long series) { return seriesAt(asGraph(graph), series); }

long QWAPI BGR_SetSeriesLabel(void* graph, long series, const char* text)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, series);
    if (!s)
        return -1;
    s->label = text ? text : "";
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_InsertItem(void* graph, long series, long position, double value, int16_t*, const char* category)
{
    Graph* g = asGraph(graph);
    if (!seriesAt(g, series))
        return -1;
    try {
        return insertByCategory(g, series, position, value, category);
    } catch (...) {
        return -1;
    }
}

long QWAPI BGR_SetItem(void* graph, long series, long item, double value, int16_t*, const char* category)
{
    Graph* g = asGraph(graph);
    if (!seriesAt(g, series))
        return -1;
    try {
        return setResult(setByCategory(g, series, item, value, category));
    } catch (...) {
        return -1;
    }
}

long QWAPI BGR_SetItemDouble(void* graph, long series, long item, void* values, long type)
{
    Graph* g = asGraph(graph);
    if (!seriesAt(g, series))
        return -1;
    if (type != kTypeNumber && type != kTypeDateTime)
        return -2;
    if (!values || item < 1 || !adoptDataType(g, 2, type))
        return -1;
    try {
        Value x, y;
        x.type = y.type = type;
        if (type == kTypeNumber) {
            const double* d = static_cast<const double*>(values);
            x.number = d[0];
            y.number = d[1];
        } else {
            const PSH_TIME* t = static_cast<const PSH_TIME*>(values);
            x.time = t[0];
            y.time = t[1];
            for (Value* v : {&x, &y}) {
                v->has_date = v->time.year != PSH_TIME_NO_DATE;
                v->has_time = v->time.hour != PSH_TIME_NO_TIME;
            }
        }
        valueShareFormat(&y, g->text_records[7]);
        dateTimeSetKind(&y);
        Item& point = pointAt(g, seriesAt(g, series), item);
        point.x = std::move(x);
        point.y = std::move(y);
        point.null = false;
        g->needs_redraw = true;
        return setResult(item);
    } catch (...) {
        return -1;
    }
}

const char* QWAPI BGR_GetClickedObjectTypeName(long type)
{
    constexpr UINT kFirstTypeName = 1600; /* "Graph" ... "Value Axis", then "Display Definition" ... */
    static char buffer[20];
    const long index = type >= 0 && type < 12 ? type : type >= 50 && type <= 53 ? type - 38 : -1;
    if (index < 0 || LoadStringA(bgrModule(), kFirstTypeName + static_cast<UINT>(index), buffer, sizeof buffer) <= 0)
        buffer[0] = '\0';
    return buffer;
}

}  // extern "C"
