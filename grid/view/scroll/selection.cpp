/* The mouse range selection (selected.mouse): rectangular blocks of cells, each a span of rows and
 * a list of column and computed-field objects, made by dragging (Ctrl adds a block, Shift extends
 * the last), drawn highlighted, described as "selected" and "selected.data" and set by Modify
 * "selected". The list and its ranges live in the grid's storage. Relies on the rows under a
 * point, the object walk and rectangles, the name index and the rows' item texts. */
#include <string.h>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// Keeps the marked blocks in g->selection, which is null while nothing is marked. A drag runs
// through rfSelectionBegin, which adds a range with a fixed anchor, then rfSelectionExtend, which
// rebuilds the last range's object list for the new end point, then rfSelectionEnd, which clears
// an empty result or has it normalized. rfSetSelection fills the same list from text and
// normalizes it too. Painting and the two describing functions only read that list. Attributes and
// rectangles are worked out for the shared g->eval_row, so code that looks at several rows has to
// set it first.
constexpr int kMaxDigits = 12;
constexpr int kMaxName = 40;

using Range = RF_SELECTION_RANGE;

// first_row is the row where the drag began, so it is the larger one after a drag upwards:
// first_row 7 and last_row 3 give low 3 and high 7.
int32_t low(const Range* r) { return r->first_row < r->last_row ? r->first_row : r->last_row; }
int32_t high(const Range* r) { return r->first_row < r->last_row ? r->last_row : r->first_row; }

bool selectable(const RF_GOB* o) { return o && (o->kind == RF_KIND_COLUMN || o->kind == RF_KIND_COMPUTE); }

int headersHeight(RF_INSTANCE* g) { return g->header_bands ? rfBandListHeight(g, g->header_bands) : 0; }

/* A window point in document x and detail-area y, in the pane of the range. */
POINT documentPoint(RF_INSTANCE* g, int x, int y, bool right_pane)
{
    POINT p{};
    // Each pane scrolls on its own, and the right one starts behind the split bar. With split_x
    // 300, a bar 4 wide and hscroll_x_right 500, window x 310 is 6 into the pane and gives 310 +
    // 500 - 300 - 4 = 506.
    if (g->split_x && right_pane)
        p.x = x + g->hscroll_x_right - g->split_x - rfSplitBarWidth();
    else
        p.x = x + g->hscroll_x;
    p.y = y + g->vscroll_y - headersHeight(g);
    return p;
}

void invalidateObjects(RF_INSTANCE* g, Range* r, int32_t first, int32_t last)
{
    if (!r->objects)
        return;
    for (auto* node = r->objects->first; node; node = node->next)
        for (int32_t row = first; row <= last; ++row)
            rfObjectInvalidate(g, static_cast<RF_GOB*>(node->data), row, 0);
}

void freeRange(RF_INSTANCE* g, Range* r)
{
    if (r->objects)
        shlist_delete(r->objects);
    qwstg_fee(g->stg, r);
}

void freeList(RF_INSTANCE* g, shlist* list)
{
    if (!list)
        return;
    for (auto* node = list->first; node; node = node->next)
        freeRange(g, static_cast<Range*>(node->data));
    shlist_delete(list);
}

bool listHolds(shlist* list, void* data)
{
    if (!list)
        return false;
    for (auto* node = list->first; node; node = node->next)
        if (node->data == data)
            return true;
    return false;
}

bool appendObject(RF_INSTANCE* g, Range* r, RF_GOB* o)
{
    // The list is made with the first object, which keeps a null list as the sign of a range that
    // marks nothing. Duplicates are let in here and taken out by rfSelectionNormalize.
    if (!r->objects)
        r->objects = shlist_new(g->stg, g->stg_pool);
    return r->objects && shlist_insert(r->objects, o);
}

Range* lastRange(RF_INSTANCE* g)
{
    return g->selection && g->selection->last ? static_cast<Range*>(g->selection->last->data) : nullptr;
}

struct Collect {
    Range* range;
    RECT rect;
    int32_t first, last;
};

// Takes an object as soon as its rectangle meets the drag rectangle in one of the rows, and then
// stops, so one visit adds it once however many rows it spans. The rectangle is worked out for
// g->eval_row, which is left changed; rfSelectionExtend puts it back.
int32_t collectObject(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    auto* c = static_cast<Collect*>(data);
    if (!selectable(o) || (o->visible && !rfObjectVisible(g, o)))
        return 0;
    for (int32_t row = c->first; row <= c->last; ++row) {
        g->eval_row = row;
        RECT r{};
        if (rfObjectRect(g, o, &r, 0) && rfRectsIntersect(&r, &c->rect)) {
            appendObject(g, c->range, o);
            break;
        }
    }
    return 0;
}

/* The text of a computed field for a row. */
char* computeText(RF_INSTANCE* g, RF_GOB* o, int32_t row)
{
    auto* part = static_cast<RF_GOB_COMPUTE*>(o->part);
    if (!part || !part->expression)
        return nullptr;
    return rfValueToTextAt(g, part->expression, row);
}

bool nameByte(unsigned char ch) { return isalnum(ch) || ch == '_' || ch == '$' || ch >= 128; }
bool nameStart(unsigned char ch) { return isalpha(ch) || ch >= 128; }

/* Reads up to 12 digits into 64 bits; the row must lie in 1..rows. */
bool readRow(const char*& p, int32_t rows, int32_t* row)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    int64_t value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // The thirteenth digit is refused, so the value stays below 10^12 and cannot overflow 64
        // bits before the range test. Text rows count from 1: with 50 rows "50" gives row 49,
        // while "0" and "51" fail.
        if (++digits > kMaxDigits)
            return false;
        value = value * 10 + (*p++ - '0');
    }
    if (!digits || value < 1 || value > rows)
        return false;
    *row = static_cast<int32_t>(value - 1);
    return true;
}

/* A selection text read into a new list: null with *ok false on an error. */
shlist* parseSelection(RF_INSTANCE* g, const char* text, bool* ok)
{
    *ok = false;
    shlist* list = shlist_new(g->stg, g->stg_pool);
    if (!list)
        return nullptr;
    const int32_t rows = rfPrimaryRowCount(g);
    const char* p = text;
    bool good = true;
    // Each pass reads one block, as in "1/3/name/salary;5/5/name": first row, last row, names. The
    // rows may stand in either order. A failure in here clears good, which ends the loops and has
    // the list freed below.
    while (good && *p) {
        int32_t first = 0, last = 0;
        // The tests run left to right and move p on, so their order is the syntax. At a missing
        // slash p may step past the closing null, but good is then false and p is not read again.
        if (!readRow(p, rows, &first) || *p++ != '/' || !readRow(p, rows, &last) || *p++ != '/' ||
            !nameStart(static_cast<unsigned char>(*p))) {
            good = false;
            break;
        }
        auto* r = static_cast<Range*>(qwstg_alc(g->stg, sizeof(Range), g->stg_pool));
        if (!r) {
            good = false;
            break;
        }
        memset(r, 0, sizeof *r);
        r->first_row = first;
        r->last_row = last;
        // From here the list owns the range, so later failures leave its release to freeList.
        if (!shlist_insert(list, r)) {
            qwstg_fee(g->stg, r);
            good = false;
            break;
        }
        /* names up to ";" or the end */
        for (;;) {
            char name[kMaxName + 1];
            int n = 0;
            while (*p && *p != '/' && *p != ';') {
                const unsigned char ch = static_cast<unsigned char>(*p);
                if (!nameByte(ch) || n >= kMaxName) {
                    good = false;
                    break;
                }
                // A double-byte character is copied whole, because its second byte may not pass
                // nameByte by itself. It needs two free places, so with 39 bytes already read it
                // is refused, and a lead byte right before the closing null is refused as well.
                if (IsDBCSLeadByte(ch)) {
                    if (!p[1] || n + 1 >= kMaxName) {
                        good = false;
                        break;
                    }
                    name[n++] = *p++;
                }
                name[n++] = *p++;
            }
            if (!good)
                break;
            name[n] = 0;
            CharLowerA(name);
            auto* e = g->name_index ? static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, name)) : nullptr;
            if (!e || !e->object || !appendObject(g, r, e->object)) {
                good = false;
                break;
            }
            // A slash promises another name, except at the very end of the text: "1/2/name/" is
            // accepted, "1/2/name/;3/3/name" is not.
            if (*p == '/') {
                ++p;
                if (!*p)
                    break;
                if (!nameStart(static_cast<unsigned char>(*p))) {
                    good = false;
                    break;
                }
                continue;
            }
            if (*p == ';')
                ++p;
            break;
        }
    }
    if (!good) {
        freeList(g, list);
        return nullptr;
    }
    *ok = true;
    return list;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

int QWAPI rfSelectNormalizeComp(RF_INSTANCE* g, void* a, void* b)
{
    auto* oa = static_cast<RF_GOB*>(a);
    auto* ob = static_cast<RF_GOB*>(b);
    if (!g || !selectable(oa) || !selectable(ob))
        return 0;
    const int32_t xa = rfAttrForRow(g, oa->x), xb = rfAttrForRow(g, ob->x);
    return xa < xb ? -1 : (xa > xb ? 1 : 0);
}

int rfSelectionBegin(RF_INSTANCE* g, int x, int y)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    if (g->selection && shift && !control) {
        rfSelectionExtend(g, x, y);
        return 1;
    }
    if (!control)
        rfSelectionClear(g);
    if (!g->selection && !(g->selection = shlist_new(g->stg, g->stg_pool)))
        return 1;
    auto* r = static_cast<Range*>(qwstg_alc(g->stg, sizeof(Range), g->stg_pool));
    if (!r)
        return 1;
    memset(r, 0, sizeof *r);
    // The pane is settled from the press and must be known before documentPoint, which picks the
    // scroll offset by it. Later moves keep this pane even when the pointer crosses the split bar.
    r->right_pane = g->split_x && x >= g->split_x ? 1 : 0;
    const POINT p = documentPoint(g, x, y, r->right_pane != 0);
    r->anchor_x = r->end_x = p.x;
    r->anchor_y = r->end_y = p.y;
    int32_t row = rfRowAtY(g, x, y);
    if (row < 0 || row >= rfPrimaryRowCount(g))
        row = g->definition ? g->definition->first_visible_row : 0;
    r->first_row = r->last_row = row;
    if (!shlist_insert(g->selection, r)) {
        qwstg_fee(g->stg, r);
        return 1;
    }
    for (auto* node = g->selection->first; node; node = node->next)
        static_cast<Range*>(node->data)->right_pane = r->right_pane;
    // Extending to the press point itself collects what lies under it, so a plain click can mark a
    // cell.
    rfSelectionExtend(g, x, y);
    return 1;
}

void rfSelectionExtend(RF_INSTANCE* g, int x, int y)
{
    Range* r = lastRange(g);
    if (!r)
        return;
    // The old marks are repainted and dropped before the range changes, because their rows can
    // only be told from the old last_row. Collecting starts from nothing on each move, which is
    // how a shrinking rectangle loses objects.
    if (r->objects) {
        invalidateObjects(g, r, low(r), high(r));
        shlist_delete(r->objects);
        r->objects = nullptr;
    }
    const POINT p = documentPoint(g, x, y, r->right_pane != 0);
    r->end_x = p.x;
    r->end_y = p.y;
    const int32_t row = rfRowAtY(g, x, y);
    if (row >= 0)
        r->last_row = row;
    g->eval_row = r->first_row;
    // Puts the corners in order, since the pointer may lie left of or above the anchor: anchor
    // (200, 80) and end (50, 30) give left 50, top 30, right 200, bottom 80.
    Collect c{r,
              RECT{r->anchor_x < r->end_x ? r->anchor_x : r->end_x, r->anchor_y < r->end_y ? r->anchor_y : r->end_y,
                   r->anchor_x < r->end_x ? r->end_x : r->anchor_x, r->anchor_y < r->end_y ? r->end_y : r->anchor_y},
              low(r), high(r)};
    const int32_t saved = g->eval_row;
    if (g->region_list)
        rfGridColumnsInRect(g, &c.rect, &r->objects, c.first, c.last);
    else
        rfForEachObject(g, &c, collectObject, 0);
    g->eval_row = saved;
    invalidateObjects(g, r, c.first, c.last);
    rfUpdateGridWindow(g);
}

void rfSelectionEnd(RF_INSTANCE* g)
{
    if (!g->selection)
        return;
    bool any = false;
    for (auto* node = g->selection->first; node && !any; node = node->next)
        any = static_cast<Range*>(node->data)->objects != nullptr;
    if (!any)
        rfSelectionClear(g);
    else
        rfSelectionNormalize(g);
}

void rfSelectionClear(RF_INSTANCE* g)
{
    if (g->selection) {
        for (auto* node = g->selection->first; node; node = node->next) {
            auto* r = static_cast<Range*>(node->data);
            if (r->objects)
                for (auto* o = r->objects->first; o; o = o->next)
                    rfObjectInvalidate(g, static_cast<RF_GOB*>(o->data), -1, 0);
        }
        freeList(g, g->selection);
        g->selection = nullptr;
    }
    RF_DEFINITION* d = g->definition;
    RECT cell{};
    if (d && d->current_row >= 0 && d->current_column >= 0 &&
        rfCellRect(g, &cell, d->current_row, d->current_column, 0)) {
        InflateRect(&cell, 1, 1);
        rfInvalidate(g, &cell, 0);
    }
    rfUpdateGridWindow(g);
}

void rfSelectionNormalize(RF_INSTANCE* g)
{
    shlist* list = g->selection;
    if (!list)
        return;
    /* 1. ranges without objects leave */
    for (Range* r = static_cast<Range*>(shlist_get_first(list)); r;) {
        // Removal acts on the list's current node, so the walk uses the list's own cursor. It
        // relies on the cursor standing on the following node after shlist_remove; asking for the
        // next one there would skip a range.
        if (!r->objects || r->objects->count == 0) {
            shlist_remove(list);
            freeRange(g, r);
            r = static_cast<Range*>(shlist_get_curr(list));
        } else {
            r = static_cast<Range*>(shlist_get_next(list));
        }
    }
    if (list->count == 0) {
        shlist_delete(list);
        g->selection = nullptr;
        return;
    }
    /* 2. ranges of the same rows merge into the earlier one */
    for (auto* a = list->first; a; a = a->next) {
        auto* ra = static_cast<Range*>(a->data);
        for (auto* b = a->next; b;) {
            auto* rb = static_cast<Range*>(b->data);
            auto* next = b->next;
            // Compared by low and high, so a block dragged up from row 5 to 3 merges with one
            // dragged down from 3 to 5. The next node is read beforehand because b leaves the
            // list.
            if (low(ra) == low(rb) && high(ra) == high(rb)) {
                for (auto* o = rb->objects ? rb->objects->first : nullptr; o; o = o->next)
                    appendObject(g, ra, static_cast<RF_GOB*>(o->data));
                shlist_set_current(list, b);
                shlist_remove(list);
                freeRange(g, rb);
            }
            b = next;
        }
    }
    /* 3. each object once, ordered left to right */
    for (auto* a = list->first; a; a = a->next) {
        auto* r = static_cast<Range*>(a->data);
        r->right_pane = 0;
        shlist* objects = r->objects;
        for (auto* o = objects->first; o; o = o->next) {
            for (auto* later = o->next; later;) {
                auto* next = later->next;
                if (later->data == o->data) {
                    shlist_set_current(objects, later);
                    shlist_remove(objects);
                }
                later = next;
            }
        }
        if (objects->count > 1) {
            // The comparison reads x for g->eval_row, so the first row of the range decides the
            // order. The array returned by the sort is not needed and is released at once.
            g->eval_row = r->first_row;
            if (void** sorted = shlist_sort_param(objects, g, reinterpret_cast<SHLIST_COMPARE_PARAM_FN>(rfSelectNormalizeComp)))
                qwstg_fee(objects->context, sorted);
        }
    }
}

void rfSelectionHighlight(RF_INSTANCE* g, RF_PAINT_CONTEXT* context, RF_GOB* object, const RECT*)
{
    if (!g->selection || !context)
        return;
    for (auto* node = g->selection->first; node; node = node->next) {
        auto* r = static_cast<Range*>(node->data);
        if (g->eval_row < low(r) || g->eval_row > high(r) || !listHolds(r->objects, object))
            continue;
        // White on black, set in the paint context and in the DC alike, so that drawing through
        // either agrees.
        rfSetTextColor(g, 0xFFFFFF, context);
        context->bk_color = 0;
        context->transparent = 0;
        SetBkColor(context->hdc, 0);
        SetBkMode(context->hdc, OPAQUE);
        return;
    }
}

char* rfDescribeSelection(RF_INSTANCE* g)
{
    RF_SYNTAX_WRITER w{g->stg, g->stg_pool, nullptr, 0, 0, 0};
    bool first_range = true;
    for (auto* node = g->selection ? g->selection->first : nullptr; node; node = node->next) {
        auto* r = static_cast<Range*>(node->data);
        if (!r->objects)
            continue;
        if (!first_range)
            rfWriterAppend(&w, ";");
        first_range = false;
        // Rows are written from 1 and in drag order, so a drag from row index 4 up to 2 gives
        // "5/3", which rfSetSelection reads back as the same block.
        rfWriterPrintf(&w, "%ld/%ld", static_cast<long>(r->first_row + 1), static_cast<long>(r->last_row + 1));
        for (auto* o = r->objects->first; o; o = o->next) {
            auto* object = static_cast<RF_GOB*>(o->data);
            rfWriterAppend(&w, "/");
            if (object->name)
                rfWriterAppend(&w, object->name);
            else if (object->kind == RF_KIND_COLUMN && object->part)
                rfWriterPrintf(&w, "#%d", static_cast<RF_GOB_COLUMN*>(object->part)->column);
            else
                rfWriterAppend(&w, "no name");
        }
    }
    return rfWriterTake(&w);
}

char* rfDescribeSelectedData(RF_INSTANCE* g)
{
    RF_SYNTAX_WRITER w{g->stg, g->stg_pool, nullptr, 0, 0, 0};
    bool first_line = true;
    for (auto* node = g->selection ? g->selection->first : nullptr; node; node = node->next) {
        auto* r = static_cast<Range*>(node->data);
        if (!r->objects)
            continue;
        for (int32_t row = low(r); row <= high(r); ++row) {
            if (!first_line)
                rfWriterAppend(&w, "\r\n");
            first_line = false;
            bool first_value = true;
            for (auto* o = r->objects->first; o; o = o->next) {
                auto* object = static_cast<RF_GOB*>(o->data);
                // The tab depends on the position and not on the text, so a cell without text
                // leaves an empty field and later values stay in their column.
                if (!first_value)
                    rfWriterAppend(&w, "\t");
                first_value = false;
                char* text = nullptr;
                if (object->kind == RF_KIND_COLUMN)
                    text = rfItemFormattedText(g, row, object);
                else if (object->kind == RF_KIND_COMPUTE)
                    text = computeText(g, object, row);
                if (text) {
                    rfWriterAppend(&w, text);
                    qwstg_fee(g->stg, text);
                }
            }
        }
    }
    return rfWriterTake(&w);
}

int rfSetSelection(RF_INSTANCE* g, const char* text)
{
    if (!text || !*text) {
        rfSelectionClear(g);
        return 1;
    }
    // The text is read completely before the current selection is touched, so a faulty text
    // returns 0 and leaves the old marks standing.
    bool ok = false;
    shlist* list = parseSelection(g, text, &ok);
    if (!ok)
        return 0;
    if (list->count == 0) {
        shlist_delete(list);
        rfSelectionClear(g);
        return 1;
    }
    freeList(g, g->selection);
    g->selection = list;
    rfSelectionNormalize(g);
    rfInvalidate(g, nullptr, 0);
    return 1;
}
