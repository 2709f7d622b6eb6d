/* The label presentation: the designer's one label in the detail band becomes an n-up detail
 * band of label.columns x label.rows cells, every detail object copied once per cell, shifted into
 * its cell, clipped to it and bound to the cell's row; the copies are removed again before the
 * style is set up anew; the cells' outlines are drawn in preview and metafile output.
 * Relies on the object model's records, the expression copies and row offsets of grid/expr, the
 * unit and window conversions of paint/ and the report width of scroll/. */
#include <string.h>

#include <initializer_list>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr uint16_t kAxisX = 1, kAxisY = 2;
constexpr long kMaxCells = 32767; /* rows_per_detail is 16-bit */
constexpr char kRowExists[] = "1\tif(getrow()>rowcount(),0,1)";

bool isCopy(const RF_GOB* o) { return (o->flags & RF_GOBF_INTERNAL) != 0; }

struct Cell {
    int32_t left, top, right, bottom; /* grid units */
    int column, row;
};

Cell cellOf(const RF_INSTANCE* g, int k)
{
    Cell c{};
    const int rows = g->label_rows > 0 ? g->label_rows : 1;
    const int columns = g->label_columns > 0 ? g->label_columns : 1;
    if (g->label_topdown) {
        c.column = k / rows;
        c.row = k % rows;
    } else {
        c.row = k / columns;
        c.column = k % columns;
    }
    c.left = (g->label_width + g->label_columns_spacing) * c.column;
    c.right = c.left + g->label_width + 1;
    c.top = (g->label_height + g->label_rows_spacing) * c.row;
    c.bottom = c.top + g->label_height + 1;
    return c;
}

void setRaw(RF_INSTANCE* g, RF_ATTR_VALUE* a, int32_t raw)
{
    if (!a)
        return;
    a->raw_value = raw;
    a->value = a->axis == kAxisY ? rfUnitsToDeviceY(g, raw) : rfUnitsToDeviceX(g, raw);
    a->dynamic = 0;
}

/* A copy of a visibility record bound to the cell's row. */
RF_ATTR_VALUE* boundVisibility(RF_INSTANCE* g, RF_ATTR_VALUE* v, int k)
{
    RF_ATTR_VALUE* copy = rfAttrCopy(g, v);
    if (copy && copy->expr) {
        rfExprSetRowOffset(copy->expr, k);
        copy->dynamic = 1;
    }
    return copy;
}

size_t partSize(const RF_GOB* o)
{
    switch (o->kind) {
    case RF_KIND_COLUMN:
        return sizeof(RF_GOB_COLUMN);
    case RF_KIND_COMPUTE:
        return sizeof(RF_GOB_COMPUTE);
    case RF_KIND_TABLEBLOB:
        return sizeof(RF_GOB_TABLEBLOB);
    case RF_KIND_LINE:
        return sizeof(RF_GOB_SHAPE);
    default:
        return 0; /* the part is shared with the designer's object */
    }
}

void append(RF_BAND* band, RF_GOB* o)
{
    o->next = nullptr;
    o->prev = band->last_object;
    if (band->last_object)
        band->last_object->next = o;
    else
        band->first_object = o;
    band->last_object = o;
}

void clampInto(RF_INSTANCE* g, RF_ATTR_VALUE* a, int32_t lo, int32_t hi)
{
    if (a && (a->raw_value < lo || a->raw_value > hi))
        setRaw(g, a, a->raw_value < lo ? lo : hi);
}

/* One copy of a designer's object for cell k; false when storage ran out (nothing is linked). */
bool copyForCell(RF_INSTANCE* g, RF_GOB* o, RF_ATTR_VALUE* visibility, RF_ATTR_VALUE* row_exists,
                 RF_ATTR_VALUE* hidden, int k)
{
    auto* c = static_cast<RF_GOB*>(qwstg_alc(g->stg, sizeof(RF_GOB), g->stg_pool));
    auto* cache = static_cast<RF_OBJECT_CACHE*>(qwstg_alc(g->stg, sizeof(RF_OBJECT_CACHE), g->stg_pool));
    const size_t part_size = partSize(o);
    void* part = part_size && o->part ? qwstg_alc(g->stg, part_size, g->stg_pool) : nullptr;
    if (!c || !cache || (part_size && o->part && !part)) {
        qwstg_fee(g->stg, c);
        qwstg_fee(g->stg, cache);
        qwstg_fee(g->stg, part);
        return false;
    }
    memcpy(c, o, sizeof *c);
    memset(cache, 0, sizeof *cache);
    c->flags |= RF_GOBF_INTERNAL;
    cache->slide_group = static_cast<uint16_t>(k + 1);
    c->size_cache = cache;
    if (part) {
        memcpy(part, o->part, part_size);
        c->part = part;
    }
    c->visible = nullptr;
    if (visibility)
        c->visible = boundVisibility(g, visibility, k);
    else if (o->kind != RF_KIND_COLUMN)
        c->visible = boundVisibility(g, row_exists, k);
    /* the position and size become the copy's own; without storage for one of them the copy would
     * move its designer's record and free it with the copy: no copy then */
    auto* line = o->kind == RF_KIND_LINE ? static_cast<RF_GOB_SHAPE*>(c->part) : nullptr;
    RF_ATTR_VALUE** const slots[4] = {line ? &line->x1 : &c->x, line ? &line->y1 : &c->y,
                                      line ? &line->x2 : &c->width, line ? &line->y2 : &c->height};
    RF_ATTR_VALUE* designers[4];
    bool detached = true;
    for (int i = 0; i < 4; ++i) {
        designers[i] = *slots[i];
        rfDetachAttrValue(g, slots[i], i % 2 ? kAxisY : kAxisX);
        detached = detached && (!designers[i] || *slots[i] != designers[i]);
    }
    if (!detached) {
        for (int i = 0; i < 4; ++i)
            if (*slots[i] != designers[i])
                rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(*slots[i]));
        rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(c->visible)); /* the cell's own copy */
        qwstg_fee(g->stg, part);
        qwstg_fee(g->stg, cache);
        qwstg_fee(g->stg, c);
        return false;
    }
    const int32_t saved_row = g->eval_row;
    g->eval_row = 0;
    const Cell box = cellOf(g, k);
    const int32_t dx = (g->label_width + g->label_columns_spacing) * box.column;
    const int32_t dy = (g->label_height + g->label_rows_spacing) * box.row;
    if (RF_GOB_SHAPE* s = line) {
        for (RF_ATTR_VALUE* a : {s->x1, s->x2})
            if (a)
                setRaw(g, a, a->raw_value + dx);
        for (RF_ATTR_VALUE* a : {s->y1, s->y2})
            if (a)
                setRaw(g, a, a->raw_value + dy);
        clampInto(g, s->x1, box.left, box.right);
        clampInto(g, s->x2, box.left, box.right);
        clampInto(g, s->y1, box.top, box.bottom);
        clampInto(g, s->y2, box.top, box.bottom);
    } else {
        if (c->x)
            setRaw(g, c->x, c->x->raw_value + dx);
        if (c->y)
            setRaw(g, c->y, c->y->raw_value + dy);
        bool empty = false;
        auto clip = [&](RF_ATTR_VALUE* pos, RF_ATTR_VALUE* size, int32_t lo, int32_t hi, bool vertical) {
            if (!pos || !size)
                return;
            if (pos->raw_value < lo)
                setRaw(g, pos, lo);
            if (pos->raw_value + size->raw_value > hi)
                setRaw(g, size, hi - pos->raw_value);
            const int32_t device = vertical ? rfUnitsToDeviceY(g, size->raw_value) : rfUnitsToDeviceX(g, size->raw_value);
            if (device < 1)
                empty = true;
        };
        clip(c->x, c->width, box.left, box.right, false);
        clip(c->y, c->height, box.top, box.bottom, true);
        if (empty) {
            rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(c->visible)); /* the cell's own copy */
            c->visible = hidden;
        }
    }
    switch (o->kind) {
    case RF_KIND_COLUMN:
        static_cast<RF_GOB_COLUMN*>(c->part)->row_in_detail = k;
        break;
    case RF_KIND_TABLEBLOB:
        static_cast<RF_GOB_TABLEBLOB*>(c->part)->label_cell = static_cast<int16_t>(k);
        break;
    case RF_KIND_COMPUTE: {
        auto* p = static_cast<RF_GOB_COMPUTE*>(c->part);
        if (p->expression) {
            RF_EXPR_NODE* e = rfExprCopy(g->stg, g->stg_pool, p->expression, nullptr);
            if (e)
                rfExprSetRowOffset(e, k);
            p->expression = e;
        }
        break;
    }
    default:
        break;
    }
    g->eval_row = saved_row;
    append(g->detail_band, c);
    return true;
}

/* A shared visibility record compiled for the grid, kept from the releases of the slots that hold
 * it (they do not count themselves) until the style lets it go. */
RF_ATTR_VALUE* sharedVisibility(RF_INSTANCE* g, const char* text)
{
    auto* v = reinterpret_cast<RF_ATTR_VALUE*>(rfExprCompile(g, text, RF_ROOT_INTEGER));
    if (v)
        v->shared = RF_ROOT_KEPT;
    return v;
}

void freeShared(RF_INSTANCE* g, RF_ATTR_VALUE* v)
{
    if (!v)
        return;
    v->shared = 0; /* the expression free leaves a shared record alone */
    rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(v));
}

/* The designer's cache record, made when it has none; null when storage ran out. */
RF_OBJECT_CACHE* designerCache(RF_INSTANCE* g, RF_GOB* o)
{
    if (!o->size_cache)
        rfSlideListGet(g, o);
    return static_cast<RF_OBJECT_CACHE*>(o->size_cache);
}

/* The setup hides a designer's object behind its copies; its own visibility waits in its cache
 * record, so that the next setup copies that and not the hiding, and the removal gives it back. */
void hideDesigner(RF_GOB* o, RF_OBJECT_CACHE* cache, RF_ATTR_VALUE* own, RF_ATTR_VALUE* hidden)
{
    cache->label_own_visible = own;
    cache->label_hidden = hidden;
    o->visible = hidden;
}

/* Gives the designer's object its own visibility back; answers the hiding it had, or null. */
RF_ATTR_VALUE* showDesigner(RF_INSTANCE* g, RF_GOB* o)
{
    auto* cache = static_cast<RF_OBJECT_CACHE*>(o->size_cache);
    if (!cache || !cache->label_hidden)
        return nullptr;
    RF_ATTR_VALUE* hidden = cache->label_hidden;
    if (o->visible == cache->label_hidden)
        o->visible = cache->label_own_visible;
    else /* a visibility given since replaced the hiding: no slot holds the own one any more */
        rfAttrRelease(g, reinterpret_cast<RF_EXPR_NODE*>(cache->label_own_visible));
    cache->label_hidden = cache->label_own_visible = nullptr;
    return hidden;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

void rfLabelStyleRemove(RF_INSTANCE* g)
{
    RF_BAND* band = g ? g->detail_band : nullptr;
    while (band && band->last_object && isCopy(band->last_object)) {
        RF_GOB* o = band->last_object;
        band->last_object = o->prev;
        if (o->prev)
            o->prev->next = nullptr;
        else
            band->first_object = nullptr;
        if (o->kind == RF_KIND_LINE && o->part) {
            auto* s = static_cast<RF_GOB_SHAPE*>(o->part);
            for (RF_ATTR_VALUE* a : {s->x1, s->y1, s->x2, s->y2})
                rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(a));
        } else {
            for (RF_ATTR_VALUE* a : {o->x, o->y, o->width, o->height})
                rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(a));
        }
        if (o->visible && !o->visible->shared)
            rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(o->visible));
        if (o->kind == RF_KIND_COMPUTE && o->part)
            rfExprFree(g->stg, static_cast<RF_GOB_COMPUTE*>(o->part)->expression); /* the cell's copy */
        if (o->kind == RF_KIND_BITMAP && o->part)
            if (auto* p = static_cast<RF_GOB_BITMAP*>(o->part); p->image) {
                osImageDestroy(static_cast<osImageRecord*>(p->image));
                p->image = nullptr;
            }
        if (partSize(o))
            qwstg_fee(g->stg, o->part);
        /* the lists of the copies it slides against: all of its cell, which go with it */
        if (auto* cache = static_cast<RF_OBJECT_CACHE*>(o->size_cache))
            for (shlist* list : {cache->slide_left_list, cache->slide_up_list})
                if (list)
                    shlist_delete(list);
        qwstg_fee(g->stg, o->size_cache);
        if (g->track_object == o)
            g->track_object = nullptr;
        qwstg_fee(g->stg, o);
    }
    /* the setup's hiding goes with the last object that held it */
    RF_ATTR_VALUE* hidden = nullptr;
    for (RF_GOB* o = band ? band->first_object : nullptr; o; o = o->next)
        if (RF_ATTR_VALUE* was = showDesigner(g, o))
            hidden = was;
    freeShared(g, hidden);
}

void rfLabelStyleSetup(RF_INSTANCE* g)
{
    if (!g || !g->detail_band)
        return;
    rfLabelStyleRemove(g); /* set up twice: only the designer's objects are copied */
    g->view_flags |= RF_VIEW_PRINT_PREVIEW;
    for (RF_BAND* b : {g->summary_band, g->footer_band})
        if (b)
            b->height = 0;
    for (RF_BAND* b = g->header_bands; b; b = b->next)
        b->height = 0;
    for (RF_GROUP* gr = g->groups; gr; gr = gr->next) {
        if (gr->header_band)
            gr->header_band->height = 0;
        if (gr->trailer_band)
            gr->trailer_band->height = 0;
    }
    const long cells = static_cast<long>(g->label_columns) * static_cast<long>(g->label_rows);
    if (cells > kMaxCells) {
        rfRaiseErrorString(g, RF_IDS_TOO_MANY_LABELS);
        return;
    }
    g->rows_per_detail = static_cast<int16_t>(cells < 1 ? 1 : cells);
    /* the copies take copies of the row-exists record, bound to their cells: it goes after the setup;
     * the hidden record is the one the objects share, until the removal */
    RF_ATTR_VALUE* row_exists = sharedVisibility(g, kRowExists);
    RF_ATTR_VALUE* hidden = sharedVisibility(g, "0");
    if (!row_exists || !hidden) {
        freeShared(g, row_exists);
        freeShared(g, hidden);
        return;
    }
    RF_GOB* last_designer = g->detail_band->last_object;
    for (RF_GOB* o = g->detail_band->first_object; o && !isCopy(o);) {
        RF_GOB* next = o == last_designer ? nullptr : o->next;
        if (o->kind != RF_KIND_OLE && o->kind != RF_KIND_CROSSTAB) {
            RF_OBJECT_CACHE* cache = designerCache(g, o);
            if (!cache)
                break;
            RF_ATTR_VALUE* visibility = o->visible;
            o->visible = nullptr;
            bool ok = true;
            for (int k = 0; k < g->rows_per_detail && ok; ++k)
                ok = copyForCell(g, o, visibility, row_exists, hidden, k);
            hideDesigner(o, cache, visibility, hidden);
            if (!ok)
                break;
        }
        o = next;
    }
    freeShared(g, row_exists);
    g->detail_band->height = (g->label_height + g->label_rows_spacing) * g->label_rows;
    rfComputeReportWidth(g);
}

int rfLabelOwnVisibility(RF_INSTANCE*, const RF_GOB* o, RF_ATTR_VALUE** own)
{
    const auto* cache = o ? static_cast<const RF_OBJECT_CACHE*>(o->size_cache) : nullptr;
    if (!cache || !cache->label_hidden || o->visible != cache->label_hidden)
        return 0;
    *own = cache->label_own_visible;
    return 1;
}

void rfLabelOutlines(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    if (!g || !c || !c->hdc)
        return;
    HDC dc = c->hdc;
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const bool metafile = (g->view_flags2 & RF_VIEW2_METAFILE) != 0;
    const int32_t width = rfUnitsToDeviceX(g, g->label_width);
    const int32_t height = rfUnitsToDeviceY(g, g->label_height);
    const int rows = g->label_rows > 0 ? g->label_rows : 1;
    for (int k = 0; k < g->rows_per_detail; ++k) {
        const Cell cell = cellOf(g, k);
        RECT r;
        r.left = rfObjXToWindow(g, c->pane, rfUnitsToDeviceX(g, cell.left), 0);
        r.right = r.left + width + 1;
        r.top = rfObjYToWindow(g, g->detail_band, rfUnitsToDeviceY(g, cell.top) + c->row_offset, 0);
        r.bottom = r.top + height + (cell.row == rows - 1 ? 0 : 1);
        if (!metafile && c->clip_region && !RectInRegion(c->clip_region, &r))
            continue;
        if (g->label_shape == 3)
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
        else if (g->label_shape == 5)
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
        else
            RoundRect(dc, r.left, r.top, r.right, r.bottom, rfUnitsToDeviceX(g, g->label_ellipse_width),
                      rfUnitsToDeviceY(g, g->label_ellipse_height));
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

void rfDrawLabelExtras(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, int32_t) { rfLabelOutlines(g, c); }
