/* The graph's settings read back: the title, the colours resolved again at every read (a system
 * colour follows the system), and the one-value settings as they were set. */
#include "graph/graph_record.h"

using namespace qw::graph;

namespace {

long settingOf(void* graph, int index)
{
    const Graph* g = asGraph(graph);
    return g ? g->settings[index] : 0;
}

}  // namespace

extern "C" {

const char* QWAPI BGR_GetTitle(void* graph)
{
    const Graph* g = asGraph(graph);
    return g ? g->title.c_str() : nullptr;
}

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
