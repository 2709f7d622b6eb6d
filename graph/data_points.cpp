/* The data points of a series: inserted from value nodes (category and value, or a scatter graph's
 * x and y) after the axes' data types were checked, changed, deleted and read back; and the check
 * and adoption of an axis data type, which empties what no longer fits the new type. */
#include "graph/graph_record.h"

#include <cstring>

namespace qw::graph {
namespace {

constexpr long kKindPie = 12;
constexpr long kKindScatter = 13;
constexpr long kMaxExplode = 500;

char g_text[128];  // the formatted text of a number or date-time point value, overwritten by the next

/* A value node read as a value; a text that reads as a number becomes the number, since the value
 * axis holds numbers. False for a null node. */
bool readValue(const BGR_VALUE_NODE& node, Value* out)
{
    if (!nodeValue(node, out))
        return false;
    double d;
    if (out->type == kTypeString && valueNumber(*out, &d)) {
        out->type = kTypeNumber;
        out->number = d;
        out->text.clear();
    }
    return true;
}

struct Point {
    bool has_x = false;
    Value x;
    bool null = true;
    Value y;
};

/* The nodes as a point, with the axes' data types adopted: false when a type is refused. */
bool readPoint(Graph* g, const BGR_VALUE_NODE* nodes, long count, Point* p)
{
    if (!nodes || count < 1 || count > 2)
        return false;
    if (count == 2)
        p->has_x = nodeValue(nodes[0], &p->x);
    p->null = !readValue(nodes[count - 1], &p->y);
    if (p->has_x && !adoptDataType(g, 1, p->x.type))
        return false;
    if (!p->null && !adoptDataType(g, 2, p->y.type))
        return false;
    if (p->null) {
        p->y = Value{};
        p->y.type = g->settings[kSetValueType];
    }
    return true;
}

void store(Graph* g, Item* item, Point& p, long number)
{
    if (p.has_x) {
        if (drawKind(g->settings[kSetType]) != kKindScatter)
            categoryFor(g, p.x);
        item->x = std::move(p.x);
    } else {
        item->x = Value{};
        item->x.type = kTypeNumber;
        item->x.number = number;
    }
    item->y = std::move(p.y);
    item->null = p.null;
    g->needs_redraw = true;
}

const char* textOf(const Value& v)
{
    if (v.type == kTypeString)
        return v.text.c_str();
    const std::string text = valueText(v);
    std::strncpy(g_text, text.c_str(), sizeof g_text - 1);
    g_text[sizeof g_text - 1] = '\0';
    return g_text;
}

}  // namespace

namespace {

/* The round-to unit an axis takes with a new data type: "Default" of texts (9), "Units" of numbers
 * (8), none for date-times. */
long defaultRoundToUnit(long type) { return type == kTypeString ? 9 : type == kTypeNumber ? 8 : 0; }

}  // namespace

long adoptDataType(Graph* g, long axis, long type)
{
    const long kind = drawKind(g->settings[kSetType]);
    if (type == 4 || type == 5)  // a date or a time: values of the date-time kind
        type = kTypeDateTime;
    switch (axis) {
    case 0:
        return type == kTypeString ? 1 : 0;
    case 1:
        if (kind == kKindScatter && type == kTypeString)
            return 0;
        if (type != kTypeString && type != kTypeNumber && type != kTypeDateTime)
            return 0;
        if (type != g->settings[kSetCategoryType]) {
            resetGraph(g, 2);
            g->settings[kSetCategoryType] = type;
            g->axes[1].settings[kAxisRoundToUnit] = defaultRoundToUnit(type);
        }
        return 1;
    case 2:
        if (type != kTypeNumber && type != kTypeDateTime)
            return 0;
        if ((kind == kKindPie || g->stacked) && type != kTypeNumber)
            return 0;
        if (type != g->settings[kSetValueType]) {
            resetGraph(g, 3);
            g->settings[kSetValueType] = type;
            g->axes[2].settings[kAxisRoundToUnit] = defaultRoundToUnit(type);
        }
        return 1;
    default:
        return 0;
    }
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_GetItemCount(void* graph, long series)
{
    Series* s = seriesAt(asGraph(graph), series);
    return s ? static_cast<long>(s->items.size()) : -1;
}

long QWAPI BGR_InsertItemObData(void* graph, long series, long position, void* nodes, long count)
{
    Graph* g = asGraph(graph);
    if (!seriesAt(g, series))
        return -1;
    Point p;
    if (!readPoint(g, static_cast<const BGR_VALUE_NODE*>(nodes), count, &p))
        return -1;
    // adopting a type may have emptied the series: look it up again
    Series* s = seriesAt(g, series);
    const long n = static_cast<long>(s->items.size());
    if (p.has_x && drawKind(g->settings[kSetType]) != kKindScatter) {
        // the point of a category is the series' point at the category's number; the places
        // between its last point and it are held by empty points
        const long c = categoryFor(g, p.x);
        if (c < 1)
            return -1;
        s = seriesAt(g, series);
        while (static_cast<long>(s->items.size()) < c)
            s->items.push_back(gapItem(g->categories[s->items.size()].value));
        store(g, &s->items[c - 1], p, c);
        return c;
    }
    const long at = position <= 0 || position > n ? n + 1 : position;
    s->items.insert(s->items.begin() + (at - 1), Item{});
    store(g, &s->items[at - 1], p, at);
    return at;
}

long QWAPI BGR_InsertItemDouble(void* graph, long series, long position, double* values, long type)
{
    Graph* g = asGraph(graph);
    Series* s = seriesAt(g, series);
    if (!s)
        return -1;
    if (type == kTypeDateTime)
        return -3;
    if (type != kTypeNumber || !values)
        return -2;
    if (!adoptDataType(g, 2, kTypeNumber))
        return -1;
    s = seriesAt(g, series);
    const long n = static_cast<long>(s->items.size());
    const long at = position <= 0 || position > n ? n + 1 : position;
    Item item;
    item.x.type = kTypeNumber;
    item.x.number = values[0];
    item.y.type = kTypeNumber;
    item.y.number = values[1];
    s->items.insert(s->items.begin() + (at - 1), std::move(item));
    g->needs_redraw = true;
    return at;
}

long QWAPI BGR_SetItemObData(void* graph, long series, long item, void* nodes, long count)
{
    Graph* g = asGraph(graph);
    if (!itemAt(g, series, item))
        return -1;
    Point p;
    if (!readPoint(g, static_cast<const BGR_VALUE_NODE*>(nodes), count, &p))
        return -1;
    Item* it = itemAt(g, series, item);  // the adopted type may have emptied the series
    if (!it)
        return -1;
    if (p.has_x && drawKind(g->settings[kSetType]) != kKindScatter) {
        // a category value selects the point of its category, or takes the place of the
        // point's own category when the graph has none equal to it
        const long c = categoryPlace(g, item, p.x);
        if (c < 1)
            return -1;
        Series* s = seriesAt(g, series);
        while (static_cast<long>(s->items.size()) < c)
            s->items.push_back(gapItem(g->categories[s->items.size()].value));
        store(g, &s->items[c - 1], p, c);
        return 0;
    }
    if (!p.has_x) {
        p.has_x = true;
        p.x = it->x;
    }
    store(g, it, p, item);
    return 0;
}

void QWAPI BGR_SetItemNull(void* graph, long series, long item)
{
    Graph* g = asGraph(graph);
    if (Item* it = itemAt(g, series, item)) {
        it->null = true;
        g->needs_redraw = true;
    }
}

long QWAPI BGR_ItemIsNull(void* graph, long series, long item)
{
    Item* it = itemAt(asGraph(graph), series, item);
    return it ? (it->null ? 1 : 0) : 1;
}

long QWAPI BGR_DeleteItem(void* graph, long series, long item)
{
    Graph* g = asGraph(graph);
    if (!itemAt(g, series, item))
        return -1;
    Series* s = seriesAt(g, series);
    s->items.erase(s->items.begin() + (item - 1));
    g->needs_redraw = true;
    return 0;
}

double QWAPI BGR_GetItemNumber(void* graph, long series, long item, long selector)
{
    Item* it = itemAt(asGraph(graph), series, item);
    if (!it)
        return 0.0;
    if (selector == 2)
        return series;
    if (selector != 0 && selector != 1)
        return 0.0;
    if (selector == 1 && it->null)
        return 0.0;
    double d;
    return valueNumber(selector == 0 ? it->x : it->y, &d) ? d : static_cast<double>(item);
}

const char* QWAPI BGR_GetItemString(void* graph, long series, long item, long selector)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return nullptr;
    switch (selector) {
    case 0:
        for (size_t i = 0; i < g->categories.size(); ++i)
            if (valueCompare(g->categories[i].value, it->x) == 0)
                return BGR_GetCategoryLabel(graph, static_cast<long>(i) + 1);
        return textOf(it->x);
    case 1:
        return it->null ? nullptr : textOf(it->y);
    case 2:
        return BGR_GetSeriesName(graph, series);
    default:
        return nullptr;
    }
}

long QWAPI BGR_GetItemPieExplodePercent(void* graph, long series, long item, long* out)
{
    Graph* g = asGraph(graph);
    if (!seriesAt(g, series))
        return -2;
    Item* it = itemAt(g, series, item);
    if (!out || !it)
        return -1;
    *out = it->explode;
    return 0;
}

long QWAPI BGR_SetItemPieExplodePercent(void* graph, long series, long item, long percent)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it || percent < 0 || percent > kMaxExplode)
        return -1;
    it->explode = percent;
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_ResetItemColors(void* graph, long series, long item)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    it->style.reset();
    it->own_line = false;
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetItemColor(void* graph, long series, long item, uint32_t* out)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it || !out)
        return -1;
    if (it->style) {
        *out = resolveColor(it->style->fore);
        return 0;
    }
    // a pie slice that was never coloured takes the default colour of its number
    *out = drawKind(g->settings[kSetType]) == kKindPie ? defaultColor(item)
                                                       : resolveColor(seriesAt(g, series)->style.fore);
    return 0;
}

long QWAPI BGR_SetItemColor(void* graph, long series, long item, uint32_t color)
{
    Graph* g = asGraph(graph);
    Item* it = itemAt(g, series, item);
    if (!it)
        return -1;
    g->needs_redraw = true;
    if (!it->style)
        it->style = std::make_unique<Style>(seriesAt(g, series)->style);
    const uint32_t value = resolveColor(color);
    if (it->style->fore == value)
        return 1;
    it->style->fore = value;
    return 0;
}

long QWAPI BGR_ValidItemDataType(void* graph, long axis, long type)
{
    Graph* g = asGraph(graph);
    return g ? adoptDataType(g, axis, type) : -1;
}

}  // extern "C"
