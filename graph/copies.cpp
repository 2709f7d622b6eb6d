/* Copies of a whole graph, in a new pool of the source's storage context or of another one: every
 * setting, the axes, the text elements with their formats, the categories and the series with
 * their points. A copy starts undrawn, without an expression anchor, with its x-is-string flag and
 * null-data plotting cleared. Also the groups of settings the property dialogs copy from their
 * working graph back to the real one, each through its setter, and one axis as a whole. */
#include "graph/graph_record.h"

#include <cstring>
#include <new>

namespace qw::graph {
namespace {

/* The copy's format record for one of the source's: the copy's own text element record when the
 * value shared the source's, else a record of its own. */
void copyFormat(const Graph* from, Graph* to, Value* v)
{
    if (!v->format)
        return;
    for (int e = 0; e < kTextElements; ++e)
        if (v->format == from->text_records[e]) {
            valueShareFormat(v, to->text_records[e]);
            return;
        }
    v->format = std::make_shared<FormatRecord>(*v->format);
    v->owns_format = true;
}

Value copyValue(const Graph* from, Graph* to, const Value& source)
{
    Value v = source;
    copyFormat(from, to, &v);
    return v;
}

Item copyItem(const Graph* from, Graph* to, const Item& source)
{
    Item item;
    item.null = source.null;
    item.x = copyValue(from, to, source.x);
    item.y = copyValue(from, to, source.y);
    item.explode = source.explode;
    if (source.style)
        item.style = std::make_unique<Style>(*source.style);
    item.line_type = source.line_type;
    item.symbol = source.symbol;
    item.own_line = source.own_line;
    item.line_colour = source.line_colour;
    return item;
}

Series copySeries(const Graph* from, Graph* to, const Series& source)
{
    Series s;
    s.name = source.name;
    s.label = source.label;
    s.style = source.style;
    s.own_style = source.own_style;
    s.line_type = source.line_type;
    s.symbol = source.symbol;
    s.overlay = source.overlay;
    s.own_line = source.own_line;
    s.line_colour = source.line_colour;
    s.items.reserve(source.items.size());
    for (const Item& item : source.items)
        s.items.push_back(copyItem(from, to, item));
    return s;
}

void copyContents(const Graph* from, Graph* to)
{
    to->window = from->window;
    to->width = from->width;
    to->height = from->height;
    to->margin_x = from->margin_x;
    to->margin_y = from->margin_y;
    std::memcpy(to->settings, from->settings, sizeof to->settings);
    to->settings[kSetNullPlot] = 0;
    to->style = from->style;
    to->style.fore = resolveColor(to->style.fore);
    to->style.back = resolveColor(to->style.back);
    to->style.shade = resolveColor(to->style.shade);
    to->title = from->title;
    for (int a = 0; a < 3; ++a)
        to->axes[a] = from->axes[a];
    std::memcpy(to->text, from->text, sizeof to->text);
    std::memcpy(to->font_height, from->font_height, sizeof to->font_height);
    for (int e = 0; e < kTextElements; ++e) {
        to->text_format[e] = from->text_format[e];
        to->text_expression[e] = from->text_expression[e];
        to->text_records[e] = std::make_shared<FormatRecord>(*from->text_records[e]);
    }
    to->categories.reserve(from->categories.size());
    for (const Category& c : from->categories)
        to->categories.push_back(Category{copyValue(from, to, c.value), c.label});
    to->series.reserve(from->series.size());
    for (const Series& s : from->series)
        to->series.push_back(copySeries(from, to, s));
    to->three_d = from->three_d;
    to->objects_3d = from->objects_3d;
    to->stacked = from->stacked;
    to->allow_type_change = from->allow_type_change;
    to->data_mode = from->data_mode;
    /* a sorted source is sorted already; the copy keeps its order */
    sortCategories(to);
    sortSeries(to);
    to->needs_redraw = true;
}

/* A copy of the graph in a new pool of the storage context: its handle, 0 on failure (the last
 * graph made then 0 too, unless even the pool could not be made). */
Graph* copyGraph(const Graph* from, qwstg_context* storage, void* owner)
{
    qwstg_subpool* pool = storage ? qwstg_new_pool(storage) : nullptr;
    if (!pool)
        return nullptr;
    void* block = qwstg_alc(storage, sizeof(Graph), pool);
    if (!block) {
        qwstg_free_pool(storage, pool);
        rememberLastGraph(nullptr);
        return nullptr;
    }
    Graph* g = new (block) Graph;
    g->storage = storage;
    g->pool = pool;
    g->owner = owner ? owner : from->owner;
    try {
        copyContents(from, g);
    } catch (...) {
        g->~Graph();
        qwstg_free_pool(storage, pool);
        rememberLastGraph(nullptr);
        return nullptr;
    }
    rememberLastGraph(g);
    return g;
}

/* One text element's display settings of the source set on the target. */
void copyDisplay(Graph* to, Graph* from, long element)
{
    BGR_DISPLAY_DEF d{};
    if (BGR_GetDisplayAttributes(from, element, &d) == 0)
        BGR_SetDisplayAttributes(to, element, &d);
}

}  // namespace

long bgrGraphCopyGeneral(Graph* to, Graph* from)
{
    BGR_SetGraphType(to, from->settings[kSetType]);
    BGR_SetGap(to, from->settings[kSetGap]);
    BGR_SetOverlap(to, from->settings[kSetOverlap]);
    copyDisplay(to, from, 0);
    copyDisplay(to, from, 9);
    BGR_SetLegend(to, from->settings[kSetLegend]);
    copyDisplay(to, from, 8);
    BGR_SetTitle(to, from->title.c_str());
    copyDisplay(to, from, 1);
    BGR_SetSeriesSort(to, from->settings[kSetSeriesSort]);
    BGR_SetCategorySort(to, from->settings[kSetCategorySort]);
    to->needs_redraw = true;
    return 0;
}

long bgrGraphCopy3D(Graph* to, Graph* from)
{
    BGR_SetElevation(to, from->settings[kSetElevation]);
    BGR_SetRotation(to, from->settings[kSetRotation]);
    BGR_SetPerspective(to, from->settings[kSetPerspective]);
    BGR_SetDepth(to, from->settings[kSetDepth]);
    to->needs_redraw = true;
    return 0;
}

long bgrAxisCopy(Graph* to, Graph* from, long axis)
{
    if (!to || !from || axis < 0 || axis > 2)
        return -1;
    BGR_AXIS_DEF def{};
    if (BGR_GetAxisValues(from, axis, &def) != 0)
        return -1;
    BGR_SetAxisValues(to, axis, &def);
    to->needs_redraw = true;
    return 0;
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

void* QWAPI BGR_CopyGraph(void* graph)
{
    const Graph* g = asGraph(graph);
    return g ? copyGraph(g, g->storage, nullptr) : nullptr;
}

void* QWAPI BGR_CopyGraphAcrossStorage(void* graph, void* owner, qwstg_context* storage)
{
    const Graph* g = asGraph(graph);
    return g ? copyGraph(g, storage, owner) : nullptr;
}

}  // extern "C"
