/* Graph objects: the rectangle a graph gets (the display's with sizetodisplay), its border and
 * update tests, the being-drawn guard, the graph built for the draw and shown through the graph
 * engine on the screen, directly into print and metafile output; the graphs of an object freed
 * and every graph object's graphs destroyed when the rows change. Relies on the paint half of the
 * presentation and the graph table that qwrfeng's wiring fills with the engine's entries. */
#include "grid/view/view.h"

namespace {

qw::foundation::HookTable<RF_GRAPH_ENGINE> g_engine;

constexpr uint16_t kGraphDrawing = RF_GRAPHF_DRAWING;

RF_GOB_GRAPH* graphPart(RF_GOB* o) { return o && o->kind == RF_KIND_GRAPH ? static_cast<RF_GOB_GRAPH*>(o->part) : nullptr; }

int32_t freeGraphs(RF_INSTANCE* g, RF_GOB* o, void*)
{
    rfGraphControlFree(g, o, 0);
    return 0;
}

} // namespace

const RF_GRAPH_ENGINE& rfGraphEngine() { return g_engine.rows(); }
void rfGraphInstallEngine(const RF_GRAPH_ENGINE& rows) { g_engine.install(rows); }
RF_GRAPH_ENGINE rfGraphExchangeEngine(const RF_GRAPH_ENGINE& rows) { return g_engine.exchange(rows); }

void rfGraphControlFree(RF_INSTANCE* g, RF_GOB* o, int)
{
    RF_GOB_GRAPH* part = graphPart(o);
    if (!part || (part->graph_flags & kGraphDrawing) || !part->graphs)
        return;
    auto** table = static_cast<RF_GRAPH_ENTRY**>(part->graphs);
    for (int32_t i = 0; i < part->graph_count; ++i) {
        if (!table[i])
            continue;
        if (rfGraphEngine().destroy_graph)
            rfGraphEngine().destroy_graph(table[i]->graph);
        qwstg_fee(g->stg, table[i]);
    }
    qwstg_fee(g->stg, table);
    part->graphs = nullptr;
    part->graph_count = 0;
}

void rfDestroyGraphObjects(RF_INSTANCE* g)
{
    if (g)
        rfForEachObject(g, nullptr, freeGraphs, RF_KIND_GRAPH);
}

void rfDrawGraphObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    RF_GOB_GRAPH* part = graphPart(o);
    if (!part)
        return;
    const bool to_display = (o->flags & RF_GOBF_SIZETODISPLAY) != 0;
    RECT r;
    if (to_display) {
        rfSizeToDisplayRect(g, c, 0, &r);
    } else {
        const int32_t row = g->eval_row;
        r.left = rfObjXToWindow(g, c->pane, rfObjectX(g, o, c, row), 1);
        r.right = r.left + static_cast<int16_t>(rfAttrForRow(g, o->width));
        r.top = rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, o, c, row), 1);
        r.bottom = r.top + static_cast<int16_t>(rfObjectHeight(g, o, c, row, 1));
    }
    const auto border = static_cast<int16_t>(rfAttrForRow(g, o->border));
    RECT outer;
    rfRectWithBorder(g, border, &r, &outer);
    if (!rfRectMeetsUpdate(g, c, &outer))
        return;
    if (!to_display && border)
        rfDrawBorder(g, c, o, &r, border, nullptr);
    if (!rfRectMeetsUpdate(g, c, &r) || (part->graph_flags & kGraphDrawing))
        return;
    if ((g->view_flags2 & RF_VIEW2_NESTED_CHILD) && part->graphs)
        rfGraphControlFree(g, o, 0);
    part->graph_flags |= kGraphDrawing;
    const long width = r.right - r.left, height = r.bottom - r.top;
    void* graph = nullptr;
    try {
        graph = rfGraphObjectBuild(g, o, g->eval_row, width, height, c->hdc);
    } catch (...) {
        if (rfIsInstance(g))
            part->graph_flags &= ~kGraphDrawing;
        throw;
    }
    const RF_GRAPH_ENGINE& engine = rfGraphEngine();
    const bool metafile = (g->view_flags2 & RF_VIEW2_METAFILE) != 0;
    if (graph && !metafile && !(g->view_flags & RF_VIEW_PRINTING)) {
        if (engine.show_graph)
            engine.show_graph(graph, c->hdc, r.left, r.top, width, height);
    } else if (graph && engine.show_graph_direct) {
        engine.show_graph_direct(graph, metafile ? c->ref_hdc : c->hdc, c->hdc, r.left, r.top, width, height);
    }
    part->graph_flags &= ~kGraphDrawing;
}

void rfGraphObjectRefresh(RF_INSTANCE* g, RF_GOB* o, int32_t row)
{
    /* a kept graph is built again from the rows at the next draw */
    rfGraphControlFree(g, o, 0);
    rfObjectInvalidateRect(g, o, row, 0);
}
