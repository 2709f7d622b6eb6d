/* The graph record's life: creation in a new sub-pool of the owner's storage context, destruction
 * with the pool, reset, and the last graph made. */
#include "graph/graph_record.h"
#include "graph/expression_anchor.h"

#include <initializer_list>
#include <new>

namespace qw::graph {
namespace {

// BGR_CreateGraph constructs the record in pool memory, but its strings, vectors and smart
// pointers keep their contents elsewhere, so BGR_DestroyGraph has to run the destructor before it
// frees the pool. The entries turn an untyped handle into a record, check it for null and leave
// the detailed work to the functions above them. The last-graph pointer and the default font are
// shared by all graphs.
Graph* g_last = nullptr;
LOGFONTA g_default_font{};  // the engine's default font; its height follows the last graph made

constexpr long kDefaultType = 6;  // column

void initDefaults(Graph* g)
{
    g->settings[kSetType] = kDefaultType;
    g->settings[kSetBorder] = 1;
    g->settings[kSetGap] = 100;
    g->settings[kSetSeriesSort] = kSortAscending;
    g->settings[kSetCategorySort] = kSortAscending;
    g->settings[kSetSeriesType] = kTypeString;
    g->settings[kSetCategoryType] = kTypeString;
    g->settings[kSetValueType] = kTypeNumber;
    g->style.fore = 0;
    g->style.back = 0xFFFFFF;
    g->style.shade = defaultShade(0xFFFFFF);
    static const char kNone[] = "(None)";
    g->title = kNone;
    /* axis lines: the primary line and the frame drawn, the others none (5); outside major ticks;
     * the value axis has its origin line and reaches 100 until data scale it */
    constexpr int kDropLines = 1, kMajorGrid = 4, kMajorTic = 5, kMinorGrid = 7, kOriginLine = 9, kSecondary = 11;
    constexpr long kNoLine = 5, kOutsideTic = 2;
    for (Axis& a : g->axes) {
        a.label = kNone;
        a.settings[kAxisAutoScale] = 1;
        for (int i : {kDropLines, kMajorGrid, kMinorGrid, kOriginLine, kSecondary})
            a.settings[i] = kNoLine;
        a.settings[kMajorTic] = kOutsideTic;
    }
    // Has to follow the loop, which has just set this line to none on all three axes.
    g->axes[2].settings[kOriginLine] = 0;
    g->axes[1].settings[12] = 1; /* the category axis shades its back edge */
    g->axes[2].maximum = 100.0;
    anchorDefaults(g);
    for (auto& record : g->text_records)
        record = std::make_shared<FormatRecord>();
}

}  // namespace

void rememberLastGraph(Graph* g) { g_last = g; }

// Overwrites all three flags, including values set through the BGR_Set entries. Type 5 sets both
// objects_3d and stacked, while type 6 clears all three. BGR_Set3D accepts the same five depth
// types, so the two lists must agree.
void applyTypeFlags(Graph* g)
{
    const long type = g->settings[kSetType];
    auto among = [type](std::initializer_list<long> types) {
        for (long t : types)
            if (t == type)
                return 1L;
        return 0L;
    };
    g->three_d = among({2, 7, 14, 15, 16});
    g->objects_3d = among({3, 5, 8, 10});
    g->stacked = among({4, 5, 9, 10});
}

Series* seriesAt(Graph* g, long n)
{
    // The pointer goes straight into the vector, so adding or removing series can invalidate it.
    // With three series, n = 3 gives index 2 and n = 4 gives null.
    return g && n >= 1 && n <= static_cast<long>(g->series.size()) ? &g->series[n - 1] : nullptr;
}

Item* itemAt(Graph* g, long s, long p)
{
    Series* series = seriesAt(g, s);
    return series && p >= 1 && p <= static_cast<long>(series->items.size()) ? &series->items[p - 1] : nullptr;
}

long drawKind(long type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: return 1;
    case 7: case 8: case 9: case 10: return 6;
    case 14: return 12;
    case 15: return 0;
    case 16: return 11;
    // Basic types draw as themselves: 13 stays 13, which the item setters test for as scatter.
    default: return type;
    }
}

void resetGraph(Graph* g, long what)
{
    if (what == 0 || what == 1)
        g->series.clear();
    else
        for (Series& s : g->series)
            s.items.clear();
    if (what == 0 || what == 2)
        g->categories.clear();
    g->needs_redraw = true;
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

void* QWAPI BGR_CreateGraph(void* session, qwstg_context* storage, HWND window, long height, long width)
{
    qwstg_subpool* pool = storage ? qwstg_new_pool(storage) : nullptr;
    if (!pool)
        return nullptr;
    void* block = qwstg_alc(storage, sizeof(Graph), pool);
    if (!block) {
        qwstg_free_pool(storage, pool);
        // After this failure BGR_GetLastGraph answers null, whereas a failed pool leaves the
        // earlier graph in place.
        g_last = nullptr;
        return nullptr;
    }
    Graph* g = new (block) Graph;
    g->storage = storage;
    g->pool = pool;
    g->owner = session;
    g->window = window;
    g->width = width;
    g->height = height;
    // Margins are 8 percent, multiplied first to limit integer rounding: a width of 640 gives 51.
    g->margin_x = width * 8 / 100;
    g->margin_y = height * 8 / 100;
    g_default_font.lfHeight = static_cast<int16_t>(height) / 20;
    initDefaults(g);
    g_last = g;
    return g;
}

long QWAPI BGR_DestroyGraph(void* graph)
{
    Graph* g = asGraph(graph);
    if (!g)
        return -1;
    // Copied out because the record can't be read once its destructor has run.
    qwstg_context* storage = g->storage;
    qwstg_subpool* pool = g->pool;
    anchorDestroy(g);
    g->~Graph();
    qwstg_free_pool(storage, pool);
    return 0;
}

void* QWAPI BGR_GetLastGraph(void)
{
    return g_last;
}

long QWAPI BGR_Reset(void* graph, long what)
{
    Graph* g = asGraph(graph);
    if (!g || what < 0 || what > 3)
        return -1;
    resetGraph(g, what);
    return 0;
}

}  // extern "C"
