/* The categories of a graph: the values along its category axis, unique, in display order (sorted
 * by the category sort, else in insertion order), numbered from 1; each keeps an optional label of
 * its own. Outside scatter graphs a series' point n is the point of category n: the points move
 * with their categories when one is added before them, removed or sorted. */
#include "graph/graph_record.h"

#include <cstring>

namespace qw::graph {
namespace {

char g_label[128];  // the formatted label of a number or date-time category, overwritten by the next

long findValue(const Graph* g, const Value& value)
{
    for (size_t i = 0; i < g->categories.size(); ++i)
        if (valueCompare(g->categories[i].value, value) == 0)
            return static_cast<long>(i) + 1;
    return -1;
}

/* A text taken as a value of the category axis: a number axis reads numbers out of it. */
Value probe(const Graph* g, const char* text)
{
    Value v;
    v.text = text ? text : "";
    double d;
    if (g->settings[kSetCategoryType] == kTypeNumber && valueNumber(v, &d)) {
        v.type = kTypeNumber;
        v.number = d;
        v.text.clear();
    }
    return v;
}

constexpr long kScatterKind = 13;

bool positional(const Graph* g) { return drawKind(g->settings[kSetType]) != kScatterKind; }

long insertAt(Graph* g, long position, Value value)
{
    /* a category shows itself with the category axis texts' format, a time of its own */
    valueShareFormat(&value, g->text_records[6]);
    dateTimeSetKind(&value);
    if (long found = findValue(g, value); found > 0)
        return found;
    const long count = static_cast<long>(g->categories.size());
    const long sort = g->settings[kSetCategorySort];
    long at;  // 0-based place
    if (sort == kSortAscending || sort == kSortDescending) {
        at = 0;
        while (at < count) {
            const int c = valueCompare(value, g->categories[at].value);
            if (sort == kSortAscending ? c < 0 : c > 0)
                break;
            ++at;
        }
    } else {
        at = position <= 0 || position > count ? count : position - 1;
    }
    g->categories.insert(g->categories.begin() + at, Category{value, {}});
    if (positional(g))
        for (Series& s : g->series)
            if (static_cast<long>(s.items.size()) > at)
                s.items.insert(s.items.begin() + at, gapItem(value));
    g->needs_redraw = true;
    return at + 1;
}

long deleteValue(Graph* g, const Value& value)
{
    const long found = findValue(g, value);
    if (found < 1)
        return -1;
    g->categories.erase(g->categories.begin() + (found - 1));
    if (positional(g))
        for (Series& s : g->series)
            if (static_cast<long>(s.items.size()) >= found)
                s.items.erase(s.items.begin() + (found - 1));
    g->needs_redraw = true;
    return 0;
}

}  // namespace

Item gapItem(const Value& category)
{
    Item item;
    item.null = true;
    item.x = category;
    return item;
}

void reorderCategories(Graph* g, const std::vector<size_t>& order)
{
    std::vector<Category> categories;
    categories.reserve(order.size());
    for (size_t k : order)
        categories.push_back(std::move(g->categories[k]));
    g->categories = std::move(categories);
    if (!positional(g))
        return;
    for (Series& s : g->series) {
        std::vector<Item> items;
        items.reserve(s.items.size());
        for (size_t k : order)
            items.push_back(k < s.items.size() ? std::move(s.items[k])
                                               : gapItem(g->categories[items.size()].value));
        for (size_t k = order.size(); k < s.items.size(); ++k)
            items.push_back(std::move(s.items[k]));
        while (!items.empty() && items.back().null && items.size() > s.items.size())
            items.pop_back();
        s.items = std::move(items);
    }
}

long categoryPlace(Graph* g, long position, Value value)
{
    if (const long found = findValue(g, value); found > 0)
        return found;
    if (position < 1)
        return 0;
    valueShareFormat(&value, g->text_records[6]);
    dateTimeSetKind(&value);
    const long count = static_cast<long>(g->categories.size());
    if (position > count) {
        g->categories.push_back(Category{std::move(value), {}});
        position = count + 1;
    } else {
        /* the points at its place now stand for the new category */
        if (positional(g))
            for (Series& s : g->series)
                if (static_cast<long>(s.items.size()) >= position)
                    s.items[position - 1].x = value;
        g->categories[position - 1] = Category{std::move(value), {}};
    }
    g->needs_redraw = true;
    return position;
}

long categoryFor(Graph* g, Value value)
{
    const long n = insertAt(g, 0, std::move(value));
    return n > 0 ? n : 0;
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_InsertCategory(void* graph, long position, const char* text)
{
    Graph* g = asGraph(graph);
    return g ? insertAt(g, position, probe(g, text)) : -1;
}

long QWAPI BGR_InsertCategoryObData(void* graph, long position, BGR_VALUE_NODE* value)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    Value v;
    if (!value || !nodeValue(*value, &v))
        return -2;
    return insertAt(g, position, std::move(v));
}

long QWAPI BGR_FindCategory(void* graph, const char* text)
{
    Graph* g = asGraph(graph);
    return g ? findValue(g, probe(g, text)) : -1;
}

long QWAPI BGR_FindCategoryObData(void* graph, BGR_VALUE_NODE* value)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    Value v;
    if (!value || !nodeValue(*value, &v))
        return -2;
    return static_cast<int16_t>(findValue(g, v));
}

long QWAPI BGR_DeleteCategory(void* graph, const char* text)
{
    Graph* g = asGraph(graph);
    return g ? deleteValue(g, probe(g, text)) : -1;
}

long QWAPI BGR_DeleteCategoryObData(void* graph, BGR_VALUE_NODE* value)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    Value v;
    if (!value || !nodeValue(*value, &v))
        return -2;
    return deleteValue(g, v);
}

long QWAPI BGR_SetCategoryLabel(void* graph, long number, const char* text)
{
    Graph* g = asGraph(graph);
    if (!g || number < 1 || number > static_cast<long>(g->categories.size()))
        return -1;
    g->categories[number - 1].label = text ? text : "";
    g->needs_redraw = true;
    return 0;
}

long QWAPI BGR_GetCategoryCount(void* graph)
{
    Graph* g = asGraph(graph);
    return g ? static_cast<long>(g->categories.size()) : -1;
}

const char* QWAPI BGR_GetCategoryLabel(void* graph, long number)
{
    Graph* g = asGraph(graph);
    if (!g || number < 1 || number > static_cast<long>(g->categories.size()))
        return nullptr;
    Category& c = g->categories[number - 1];
    if (!c.label.empty())
        return c.label.c_str();
    /* with a display format the category's text is the one the axis shows */
    const bool formatted = c.value.format && !c.value.format->text.empty();
    if (c.value.type == kTypeString && !formatted)
        return c.value.text.c_str();
    const std::string text = formatted ? valueDisplay(&c.value) : valueText(c.value);
    std::strncpy(g_label, text.c_str(), sizeof g_label - 1);
    g_label[sizeof g_label - 1] = '\0';
    return g_label;
}

}  // extern "C"
