/* The drawing entries of the graph engine: a graph shown on the screen through a kept picture of
 * its size, redrawn only when the graph changed or its size did; drawn directly into a printer or
 * metafile context; and the clicked-object lookup over the shapes of the last pass, falling back to
 * the axis bands when no shape is hit. */
#include "graph/graph.h"
#include "graph/elements.h"
#include "graph/layout.h"
#include "graph/text_output.h"

namespace qw::graph {

struct Drawing {
    Scene scene;
    Layout layout; /* of the last pass, for the axis bands of the clicked-object lookup */
    long kind = 0;
    HBITMAP picture = nullptr;
    long passes = 0; /* draw passes run, for the tests of the kept picture */
    ~Drawing()
    {
        if (picture)
            DeleteObject(picture);
    }
};

void DrawingDeleter::operator()(Drawing* d) const { delete d; }

namespace {

Drawing& drawingOf(Graph* g)
{
    if (!g->drawing)
        g->drawing.reset(new Drawing);
    return *g->drawing;
}

void resize(Graph* g, long width, long height)
{
    if (g->width == width && g->height == height)
        return;
    g->width = width;
    g->height = height;
    if (g->drawing && g->drawing->picture) {
        DeleteObject(g->drawing->picture);
        g->drawing->picture = nullptr;
    }
    g->needs_redraw = true;
}

void run(Graph* g, HDC ref, HDC dc)
{
    Drawing& d = drawingOf(g);
    drawGraph(g, &d.scene, ref, dc, &d.layout);
    d.kind = drawKind(g->settings[kSetType]);
    ++d.passes;
}

/* Redraws the kept picture: 0, -1 when no picture can be made. */
long update(Graph* g, HDC dc)
{
    Drawing& d = drawingOf(g);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return -1;
    if (!d.picture)
        d.picture = CreateCompatibleBitmap(dc, g->width, g->height);
    if (!d.picture) {
        DeleteDC(memory);
        g->needs_redraw = true;
        return -1;
    }
    HGDIOBJ old = SelectObject(memory, d.picture);
    run(g, dc, memory);
    SelectObject(memory, old);
    DeleteDC(memory);
    g->needs_redraw = false;
    return 0;
}

long direct(Graph* g, HDC ref, HDC dc, long x, long y)
{
    POINT old{};
    OffsetViewportOrgEx(dc, x, y, &old);
    run(g, ref, dc);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    return 0;
}

bool inBox(const Box& b, long x, long y)
{
    return b.width > 0 && b.height > 0 && x >= b.left && x <= b.right() && y >= b.top && y <= b.bottom();
}

/* The axis whose text band holds (x, y) (the bands swap on bar graphs): its object type into
 * *type, which stays as it is elsewhere and on pies. */
void axisAt(const Drawing& d, long x, long y, long* type)
{
    if (!type || d.kind == kKindPie)
        return;
    const bool bar = d.kind == kKindBar;
    if (inBox(d.layout.box[kBoxHorzTexts], x, y))
        *type = bar ? kObjValueAxis : kObjCategoryAxis;
    else if (inBox(d.layout.box[kBoxVertTexts], x, y))
        *type = bar ? kObjCategoryAxis : kObjValueAxis;
}

}  // namespace

long drawPasses(void* graph)
{
    Graph* g = asGraph(graph);
    return g && g->drawing ? g->drawing->passes : 0;
}

const Layout* drawnLayout(void* graph)
{
    Graph* g = asGraph(graph);
    return g && g->drawing ? &g->drawing->layout : nullptr;
}

const Scene* graphScene(void* graph)
{
    Graph* g = asGraph(graph);
    return g && g->drawing ? &g->drawing->scene : nullptr;
}

long redrawTitle(Graph* g, const std::string& text)
{
    Drawing* d = g->drawing.get();
    if (!d || !d->picture || g->needs_redraw)
        return -1;
    TextElement* title = nullptr;
    for (const auto& e : d->scene.elements())
        if (e->kind == kElemText && e->clicked == kObjTitle)
            title = static_cast<TextElement*>(e.get());
    if (!title)
        return -1;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!memory)
        return -1;
    const HGDIOBJ old = SelectObject(memory, d->picture);
    const RECT box = {title->box.left, title->box.top, title->box.left + title->box.right,
                      title->box.top + title->box.bottom};
    const HBRUSH ground = CreateSolidBrush(resolveColor(g->style.back) & 0xFFFFFF);
    FillRect(memory, &box, ground);
    DeleteObject(ground);
    long x = box.left, y = box.top;
    if (textAnchor(title->attrs, memory, text, title->box.right, title->box.bottom, &x, &y) == 0) {
        title->text = text;
        title->x = x;
        title->y = y;
        d->scene.ref = d->scene.dc = memory;
        title->build(d->scene);
        for (const auto& shape : title->shapes) {
            shape->computeExtent(d->scene);
            SavedAttrs saved;
            shape->draw(d->scene, memory, memory, &saved);
        }
        d->scene.buildOrder(); /* hit tests find the new shapes */
        d->scene.ref = d->scene.dc = nullptr;
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    return 0;
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_ShowGraph(void* graph, HDC dc, long x, long y, long width, long height)
{
    Graph* g = asGraph(graph);
    if (!g || !dc || width <= 0 || height <= 0)
        return 0;
    try {
        resize(g, width, height);
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        Drawing& d = drawingOf(g);
        if (!d.picture || g->needs_redraw)
            update(g, dc);
        if (d.picture) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(memory, d.picture);
            BitBlt(dc, x, y, g->width, g->height, memory, 0, 0, SRCCOPY);
            SelectObject(memory, previous);
            DeleteDC(memory);
        } else {
            direct(g, dc, dc, x, y);
        }
        SetCursor(old);
    } catch (...) {
    }
    return 0;
}

long QWAPI BGR_ShowGraphDirect(void* graph, HDC measure, HDC dc, long x, long y, long width, long height)
{
    Graph* g = asGraph(graph);
    if (!g || !dc || width <= 0 || height <= 0)
        return 0;
    try {
        resize(g, width, height);
        direct(g, measure ? measure : dc, dc, x, y);
        g->needs_redraw = true; /* the kept picture did not see this pass */
    } catch (...) {
    }
    return 0;
}

long QWAPI BGR_UpdateGraph(void* graph, HDC dc)
{
    Graph* g = asGraph(graph);
    if (!g || !dc)
        return -1;
    try {
        return update(g, dc);
    } catch (...) {
        return -1;
    }
}

long QWAPI BGR_GetClickedObject(void* graph, long x, long y, long* type, long* series, long* point)
{
    if (series)
        *series = 0;
    if (point)
        *point = 0;
    Graph* g = asGraph(graph);
    if (!g || !g->drawing)
        return 0;
    const Element* e = g->drawing->scene.hitTest(x, y);
    if (!e) {
        axisAt(*g->drawing, x, y, type);
        return 0;
    }
    if (type)
        *type = e->clicked;
    if (series)
        *series = e->series > 0 && e->series <= static_cast<long>(g->series.size()) ? e->series : 0;
    if (point)
        *point = e->point;
    return 0;
}

long QWAPI BGR_GetPainterObject(void* graph, long x, long y, long* out)
{
    Graph* g = asGraph(graph);
    if (!g || !g->drawing)
        return 0;
    if (const Element* e = g->drawing->scene.hitTest(x, y)) {
        if (out)
            *out = e->painter;
    } else {
        axisAt(*g->drawing, x, y, out);
    }
    return 0;
}

}  // extern "C"

namespace {

/* The layout box whose outline shows an element of the clicked-object type on the last drawing
 * (the axes swap on bar graphs): the box, -2 for the graph itself (nothing shown), -1 for a type
 * without one. */
int outlineBox(long type, bool bar)
{
    switch (type) {
    case 4: return kBoxTitle;
    case 8: return kBoxLegend;
    case 5: return kBoxSeriesLabel;
    case 6: return bar ? kBoxVertLabel : kBoxHorzLabel;
    case 7: return bar ? kBoxHorzLabel : kBoxVertLabel;
    case 9: return kBoxSeriesTexts;
    case 10: return bar ? kBoxVertTexts : kBoxHorzTexts;
    case 11: return bar ? kBoxHorzTexts : kBoxVertTexts;
    case 12: return -2;
    default: return -1;
    }
}

}  // namespace

extern "C" {

long QWAPI BGR_InvertPainterObject(void* graph, HWND window, long x, long y, long type)
{
    Graph* g = asGraph(graph);
    if (!g || !g->drawing)
        return -1;
    const int box = outlineBox(type, g->drawing->kind == kKindBar);
    if (box == -2)
        return 0;
    if (box < 0)
        return -1;
    const Box& b = g->drawing->layout.box[box];
    HDC dc = GetDC(window);
    if (!dc)
        return -1;
    /* the outline as the graph was placed at (x, y) */
    const POINT corners[5] = {{x + b.left, y + b.top}, {x + b.right(), y + b.top}, {x + b.right(), y + b.bottom()},
                              {x + b.left, y + b.bottom()}, {x + b.left, y + b.top}};
    HRGN region = CreatePolygonRgn(corners, 5, WINDING);
    long result = -1;
    if (region) {
        InvertRgn(dc, region);
        DeleteObject(region);
        result = 0;
    }
    ReleaseDC(window, dc);
    return result;
}

}  // extern "C"
