/* The built-in data a graph without data of its own shows: test data for graph controls at design
 * time, sample data for previews. Three series of five points (one series on pies), categories "A"
 * to "E" or numbers or date-times by the category axis's data type, values by the value axis's.
 * The graph remembers which kind it shows and builds it again after a change of type, colour or
 * series order. */
#include "graph/graph_record.h"

namespace qw::graph {
namespace {

constexpr long kKindPie = 12;
constexpr long kKindScatter = 13;
constexpr long kTypeScatter = 13;

constexpr const char* kCategories[5] = {"A", "B", "C", "D", "E"};
constexpr const char* kTestSeries[3] = {"Unix", "Mac", "Windows"};
constexpr const char* kSampleSeries[3] = {"Series 1", "Series 2", "Series 3"};
constexpr double kValues[15] = {250, 150, 200, 130, 100, 500, 450, 300, 200, 175, 689, 721, 823, 893, 949};
constexpr double kXValues[15] = {10, 20, 30, 40, 50, 10, 45, 30, 62, 17, 82, 52, 12, 61, 32};

/* A date-time of the built-in data: 1 (month + 1) (1995 + year), hour o'clock. */
Value dateTimeValue(long year, long month, long hour)
{
    Value v;
    v.type = kTypeDateTime;
    v.time.year = static_cast<int16_t>(95 + year);
    v.time.month = static_cast<uint8_t>(month);
    v.time.day = 1;
    v.time.hour = static_cast<uint8_t>(hour);
    return v;
}

Value numberValue(double d)
{
    Value v;
    v.type = kTypeNumber;
    v.number = d;
    return v;
}

/* Point i of series s: x by the category axis's type, y by the value axis's; each shows itself
 * with its axis texts' format. */
void addPoint(Graph* g, Series* series, long s, long i)
{
    const long t = g->settings[kSetType] == kTypeScatter ? s : 0;
    Value x;
    switch (g->settings[kSetCategoryType]) {
    case kTypeNumber:
        x = numberValue(kXValues[5 * s + i]);
        break;
    case kTypeDateTime:
        x = dateTimeValue(t, i, i + 8 + t);
        break;
    default:
        x.text = kCategories[i];
        break;
    }
    Value y = g->settings[kSetValueType] == kTypeDateTime ? dateTimeValue(s, i, s + i + 8)
                                                          : numberValue(kValues[5 * s + i]);
    valueShareFormat(&x, g->text_records[6]);
    dateTimeSetKind(&x);
    valueShareFormat(&y, g->text_records[7]);
    dateTimeSetKind(&y);
    Item item;
    item.y = std::move(y);
    if (drawKind(g->settings[kSetType]) == kKindScatter) {
        item.x = std::move(x);
        series->items.push_back(std::move(item));
        return;
    }
    /* the point of a category is the series' point at the category's number */
    const long c = categoryFor(g, x);
    if (c < 1)
        return;
    while (static_cast<long>(series->items.size()) < c)
        series->items.push_back(gapItem(g->categories[series->items.size()].value));
    item.x = g->categories[c - 1].value;
    series->items[c - 1] = std::move(item);
}

}  // namespace

long buildData(Graph* g, bool test, long flag)
{
    if (!g->series.empty())
        resetGraph(g, 0);
    const long count = drawKind(g->settings[kSetType]) == kKindPie ? 1 : 3;
    for (long s = 0; s < count; ++s) {
        const long n = BGR_CreateSeries(g, test ? kTestSeries[s] : kSampleSeries[s], 0);
        Series* series = seriesAt(g, n);
        if (!series)
            return -1;
        for (long i = 0; i < 5; ++i)
            addPoint(g, seriesAt(g, n), s, i);
    }
    g->data_mode = test ? 1 : flag ? 3 : 2;
    g->needs_redraw = true;
    return 0;
}

long refreshData(Graph* g)
{
    switch (g->data_mode) {
    case 1:
        buildData(g, true, 0);
        return 0;
    case 2:
        buildData(g, false, 0);
        return 0;
    case 3:
        buildData(g, false, 1);
        return 0;
    default:
        return 1;
    }
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_CreateTestData(void* graph)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    try {
        return buildData(g, true, 0);
    } catch (...) {
        return -1;
    }
}

long QWAPI BGR_CreateSampleData(void* graph, long flag)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    try {
        return buildData(g, false, flag);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
