/* The column regions of the grid and crosstab presentations: the list's build (the detail band's
 * columns sorted by x, every other object assigned to the strip it stands over, or carried over
 * from the previous list through the headings' names), its layout across the window or the print
 * page strips, the visibility and trim passes, column moves, the tab order and the Modify checks.
 * Relies on the object model's records, the unit conversions and attribute reading of paint/, and
 * the focus-cell row of the handlers' table. */
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/handlers.h"
#include "grid/view/paint/cells.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr WORD kResizeCursor = 3;
constexpr int kGap = 2; /* pixels between two strips, and left of the first */

// Styles other than grid and crosstab have no strips: the build, rebuild, resort, append and
// add-object calls return at once for them.
bool styled(const RF_INSTANCE* inst) { return inst->presentation_style == 1 || inst->presentation_style == RF_STYLE_CROSSTAB; }

/* The kinds whose x and width the layout rewrites; every other kind keeps its place. */
bool laidOut(const RF_GOB* o)
{
    return o->kind == RF_KIND_COLUMN || o->kind == RF_KIND_COMPUTE || o->kind == RF_KIND_TEXT ||
           o->kind == RF_KIND_TABLEBLOB;
}

template <class F>
void eachBand(RF_INSTANCE* inst, F&& f)
{
    for (RF_BAND* b = inst->header_bands; b; b = b->next)
        f(b);
    for (RF_BAND* b : {inst->detail_band, inst->footer_band, inst->summary_band})
        if (b)
            f(b);
    for (RF_GROUP* g = inst->groups; g; g = g->next) {
        if (g->header_band)
            f(g->header_band);
        if (g->trailer_band)
            f(g->trailer_band);
    }
    for (RF_BAND* b : {inst->background_band, inst->foreground_band})
        if (b)
            f(b);
}

// Compares addresses, not names, walking the whole chain; a null list contains nothing.
bool contains(shlist* list, void* data)
{
    if (!list)
        return false;
    for (shlist_node* n = list->first; n; n = n->next)
        if (n->data == data)
            return true;
    return false;
}

/* An object's width slot may hold a record of an upper header band, which keeps its own width. */
bool takesWidth(const RF_GOB* o) { return !o->band || o->band->kind != RF_BAND_HEADER || !o->band->next; }

// Gives one object its strip's width. The record is unshared first, since another strip's object
// may hold the same one and would change with it. Objects of an upper header band are left alone,
// because a heading there may span several strips.
void setWidth(RF_INSTANCE* inst, RF_GOB* o, int32_t w)
{
    RF_ATTR_VALUE** slot = rfRegionWidthSlot(o);
    if (!slot || !*slot || !takesWidth(o))
        return;
    rfAttrUnshare(inst, slot);
    // A detail column gets its device value only. rfAttrSetDevice would print a bare number over
    // the text and lose the expression behind a tab, so the text is synchronized separately.
    if (o->kind == RF_KIND_COLUMN && o->band == inst->detail_band) {
        (*slot)->value = w;
        rfAttrSyncTabbedText(inst, *slot);
    } else {
        rfAttrSetDevice(inst, *slot, w, 0);
    }
}

int regionOfColumn(const RF_REGION_LIST* list, const RF_GOB* column)
{
    for (int i = list->total - 1; i >= 0; --i)
        if (list->entries[i].column == column)
            return i;
    return -1;
}

// True when the object starts before the strip's right edge and its middle lies beyond the strip's
// left edge. The first test adds the borders: an object with half 0 at x 100 meets a strip
// starting at 100 through it alone, as its middle is not beyond 100.
bool overlaps(double left, double half, double ex, double ew)
{
    double mid = left + half;
    double right = ex + ew;
    return (ex <= left && left <= right && ex <= mid && mid <= right) || (left < right && mid > ex);
}

int32_t halfOf(int32_t width)
{
    int32_t half = width / 2; /* truncated towards zero */
    return half < 0 ? 0 : half;
}

/* Every object the grid holds now: what a previous list carries over must still exist. */
std::unordered_set<RF_GOB*> liveObjects(RF_INSTANCE* inst)
{
    std::unordered_set<RF_GOB*> live;
    eachBand(inst, [&](RF_BAND* b) {
        for (RF_GOB* o = b->first_object; o; o = o->next)
            live.insert(o);
    });
    return live;
}

// Copies the members of a previous strip to strip "to". Several headings of one strip can match
// and bring the same members again, so those already there are skipped, as are objects the grid no
// longer holds.
void carry(RF_REGION_LIST* list, int to, shlist* from, const std::unordered_set<RF_GOB*>& live)
{
    if (!from)
        return;
    for (shlist_node* n = from->first; n; n = n->next) {
        auto* o = static_cast<RF_GOB*>(n->data);
        if (live.count(o) && !contains(list->entries[to].objects, o))
            rfRegionAddObject(list, to, o);
    }
}

// For a named object of the band, finds the previous strip, searched from the right, that held an
// object of the same name, and carries that strip's whole membership over. Unnamed or unmatched
// objects are not assigned here.
void assignByName(RF_REGION_LIST* list, RF_BAND* band, RF_REGION_LIST* previous,
                  const std::unordered_set<RF_GOB*>& live)
{
    for (RF_GOB* o = band->first_object; o; o = o->next) {
        if (!o->name)
            continue;
        for (int i = previous->total - 1; i >= 0; --i) {
            shlist* objects = previous->entries[i].objects;
            bool found = false;
            for (shlist_node* n = objects ? objects->first : nullptr; n && !found; n = n->next) {
                auto* p = static_cast<RF_GOB*>(n->data);
                // live.count() comes first: a pointer from the previous list may name an object
                // that is gone, and must not be read until it is known to exist.
                found = live.count(p) && p->name && strcmp(p->name, o->name) == 0;
            }
            if (!found)
                continue;
            // Strips are paired by their column's address. When that column is no longer in the
            // new list the answer is -1 and nothing is carried.
            int to = regionOfColumn(list, previous->entries[i].column);
            if (to >= 0)
                carry(list, to, objects, live);
            break;
        }
    }
}

// Ends and restarts the pages of the renderer, if there is one, because pages begun earlier were
// laid out with the former strip positions.
void renderer_restart(RF_INSTANCE* inst)
{
    if (auto* r = static_cast<rf_rendering_engine*>(inst->renderer)) {
        r->endPages(inst->hwnd, 0, 0);
        r->beginPages(inst->hwnd);
    }
}

/* The visibility of a strip for the entries' flag: a per-row visibility cannot hide a strip. */
int32_t stripVisible(RF_INSTANCE* inst, RF_GOB* column)
{
    RF_ATTR_VALUE* v = column->visible;
    if (!v || v->expr)
        return 1;
    return rfAttrForRow(inst, v) != 0 ? 1 : 0;
}

/* Forces an object's visibility to the constant 0 (its record unshared first). */
void hide(RF_INSTANCE* inst, RF_GOB* o)
{
    // Needs a visibility record in o. Unsharing keeps other holders of the record visible. Just
    // the evaluated value is forced: raw_value, text and expression stay, so
    // rfRegionApplyVisibility can bring the object's own state back by setting dynamic.
    rfAttrUnshare(inst, &o->visible);
    o->visible->dynamic = 0;
    o->visible->value = 0;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

/* ---- Attribute records. */

RF_ATTR_VALUE* rfAttrCopy(RF_INSTANCE* inst, const RF_ATTR_VALUE* attribute)
{
    // The record is copied as an expression node, hence the casts. The copy starts with no sharers
    // and belongs to the slot it is put in; null comes back for a null record or when storage ran
    // out.
    if (!inst || !attribute)
        return nullptr;
    auto* copy = reinterpret_cast<RF_ATTR_VALUE*>(
        rfExprCopy(inst->stg, inst->stg_pool, reinterpret_cast<const RF_EXPR_NODE*>(attribute), nullptr));
    if (!copy)
        return nullptr;
    copy->shared = 0;
    copy->flags |= RF_EXPR_FLAG_UNSHARED;
    return copy;
}

// Makes the record in the slot its own before a write. The slot may point to a new record
// afterwards, so callers must read it again and not use a pointer taken before the call.
void rfAttrUnshare(RF_INSTANCE* inst, RF_ATTR_VALUE** slot)
{
    if (!slot || !*slot)
        return;
    RF_ATTR_VALUE* old = *slot;
    if (!old->shared) {
        rfAttrKeepOwn(inst, old); /* the slot's alone: changed in place, out of the shared roots */
        return;
    }
    RF_ATTR_VALUE* copy = rfAttrCopy(inst, old);
    if (!copy)
        return; /* no memory: the shared record stays */
    *slot = copy;
    /* the old record stays with its other owners, one fewer; the last one's own once they let go */
    rfAttrRelease(inst, reinterpret_cast<RF_EXPR_NODE*>(old));
}

// Sets the device value and derives the grid units and the text from it, so that the three agree.
// A line of text with an expression is replaced by the bare number.
void rfAttrSetDevice(RF_INSTANCE* inst, RF_ATTR_VALUE* a, int32_t value, int vertical)
{
    if (!a)
        return;
    a->value = value;
    a->raw_value = vertical ? rfUnitsToGridY(inst, value) : rfUnitsToGridX(inst, value);
    // A record with an expression keeps its dynamic flag; a constant one must not be evaluated
    // over the value just set.
    if (!a->expr)
        a->dynamic = 0;
    // The longest 32-bit number, -2147483648, takes 11 characters and a terminator. A text of 12
    // or more characters already has that room; a shorter one, or none, is grown to 16 bytes.
    if (!a->text || strlen(a->text) < 12) {
        auto* grown = static_cast<char*>(qwstg_realc(inst->stg, a->text, 16, inst->stg_pool));
        if (!grown)
            return;
        a->text = grown;
    }
    sprintf(a->text, "%ld", static_cast<long>(a->raw_value));
}

// Brings the number in front of the tab in line with the device value and keeps the expression
// behind it. With units that convert one to one, a value of 100 turns "80", tab, expression into
// "100", tab, expression. Text without a tab is left as it is.
void rfAttrSyncTabbedText(RF_INSTANCE* inst, RF_ATTR_VALUE* a)
{
    if (!a || !a->text)
        return;
    const char* tab = strchr(a->text, '\t');
    if (!tab || a->raw_value == a->value)
        return;
    a->raw_value = rfUnitsToGridX(inst, a->value);
    char number[16];
    int n = snprintf(number, sizeof number, "%ld", static_cast<long>(a->raw_value));
    size_t rest = strlen(tab);
    auto* text = static_cast<char*>(qwstg_alc(inst->stg, n + rest + 1, inst->stg_pool));
    if (!text)
        return;
    // The digits go in without a terminator, then the tail with its tab and terminator. The old
    // text is freed after that, because tab points into it.
    memcpy(text, number, n);
    memcpy(text + n, tab, rest + 1);
    qwstg_fee(inst->stg, a->text);
    a->text = text;
}

/* ---- Geometry of objects and entries. */

RF_ATTR_VALUE** rfRegionXSlot(RF_GOB* o)
{
    if (!o || o->kind == RF_KIND_CROSSTAB)
        return nullptr;
    // A line keeps its ends in its shape part, so x1 serves as its x. Callers must accept null,
    // which a crosstab object or a line without a part gives.
    if (o->kind == RF_KIND_LINE)
        return o->part ? &static_cast<RF_GOB_SHAPE*>(o->part)->x1 : nullptr;
    return &o->x;
}

RF_ATTR_VALUE** rfRegionWidthSlot(RF_GOB* o)
{
    if (!o || o->kind == RF_KIND_CROSSTAB)
        return nullptr;
    if (o->kind == RF_KIND_LINE)
        return o->part ? &static_cast<RF_GOB_SHAPE*>(o->part)->x2 : nullptr;
    return &o->width;
}

int32_t rfRegionEntryX(RF_REGION_LIST* list, int i)
{
    // Bounded by total, not count, so trimmed strips can be read too. The x is evaluated for the
    // owner's eval_row; a bad index gives 0.
    return list && i >= 0 && i < list->total ? rfAttrForRow(list->owner, list->entries[i].column->x) : 0;
}

int32_t rfRegionEntryWidth(RF_REGION_LIST* list, int i)
{
    return list && i >= 0 && i < list->total ? rfAttrForRow(list->owner, list->entries[i].column->width) : 0;
}

int32_t rfRegionEntryUnitsX(RF_REGION_LIST* list, int i)
{
    // The stored grid units, without evaluating an expression, unlike rfRegionEntryX.
    RF_ATTR_VALUE* a = list && i >= 0 && i < list->total ? list->entries[i].column->x : nullptr;
    return a ? a->raw_value : 0;
}

int32_t rfRegionEntryUnitsWidth(RF_REGION_LIST* list, int i)
{
    RF_ATTR_VALUE* a = list && i >= 0 && i < list->total ? list->entries[i].column->width : nullptr;
    return a ? a->raw_value : 0;
}

// The same rule as stripVisible with the answer turned round: no record, or one with an
// expression, does not count as hidden.
int rfRegionColumnHidden(RF_INSTANCE* inst, RF_GOB* column)
{
    RF_ATTR_VALUE* v = column ? column->visible : nullptr;
    return v && !v->expr && rfAttrForRow(inst, v) == 0 ? 1 : 0;
}

// Orders visible columns before hidden ones, then by x. A hidden column at x 10 against a visible
// one at x 500 gives 1 - 0 = 1 and goes behind it, which lets rfRegionTrimHidden cut the hidden
// ones off the end.
int QWAPI rfSpreadSheetInitSort(void* instance, void* a, void* b)
{
    auto* inst = static_cast<RF_INSTANCE*>(instance);
    auto* ca = static_cast<RF_GOB*>(a);
    auto* cb = static_cast<RF_GOB*>(b);
    int hidden = rfRegionColumnHidden(inst, ca) - rfRegionColumnHidden(inst, cb);
    if (hidden)
        return hidden;
    int32_t xa = rfAttrForRow(inst, ca->x);
    int32_t xb = rfAttrForRow(inst, cb->x);
    return xa > xb ? 1 : xa < xb ? -1 : 0;
}

// The sorted elements here are pointers to entries, not to columns as in the first build.
int QWAPI rfSpreadSheetModifyXSort(void* instance, void* a, void* b)
{
    return rfSpreadSheetInitSort(instance, static_cast<RF_REGION_ENTRY*>(a)->column,
                                 static_cast<RF_REGION_ENTRY*>(b)->column);
}

/* ---- The list record. */

RF_REGION_LIST* rfRegionListAlloc(size_t record_size, RF_INSTANCE* inst, int n)
{
    // The limit is what the 16-bit count and total can hold.
    if (!inst || n < 0 || n > 32767)
        return nullptr;
    // The record already contains one entry, so 5 strips need 4 more, while 0 and 1 strips both
    // take the bare record.
    size_t size = record_size + (n > 1 ? static_cast<size_t>(n - 1) * sizeof(RF_REGION_ENTRY) : 0);
    auto* list = static_cast<RF_REGION_LIST*>(qwstg_alc(inst->stg, size, inst->stg_pool));
    if (!list)
        return nullptr;
    memset(list, 0, size);
    list->owner = inst;
    return list;
}

// Frees the record alone. The object lists must have been deleted by rfRegionListClear, or handed
// to another list as rfRegionListResort does.
void rfRegionListFree(RF_REGION_LIST* list)
{
    if (list)
        qwstg_fee(list->owner->stg, list);
}

void rfRegionListClear(RF_REGION_LIST* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->total; ++i) {
        shlist_delete(list->entries[i].objects);
        list->entries[i].objects = nullptr;
    }
}

// -1 means no strip is hot, no insertion point is set and no position is stored;
// rfRegionMoveColumn refuses a negative hot or anchor.
void rfRegionIterInit(RF_REGION_LIST* list)
{
    if (!list)
        return;
    list->hot = -1;
    list->anchor = -1;
    list->last_x = -1;
}

// For a list still being filled, where count equals total. The record must have been allocated
// with room for the entry, as nothing is grown here.
void rfRegionAppend(RF_REGION_LIST* list, RF_GOB* column)
{
    if (!list || !styled(list->owner))
        return;
    RF_REGION_ENTRY& e = list->entries[list->count];
    e.column = column;
    e.objects = shlist_new(list->owner->stg, list->owner->stg_pool);
    ++list->count;
    ++list->total;
}

// Does not look for duplicates, which is left to the caller, and reaches just the strips below
// count, so objects must be added before hidden strips are trimmed.
void rfRegionAddObject(RF_REGION_LIST* list, int index, RF_GOB* object)
{
    if (!list || !styled(list->owner) || index < 0 || index >= list->count)
        return;
    shlist_insert(list->entries[index].objects, object);
}

/* ---- Build and assignment. */

void rfRegionListBuild(RF_INSTANCE* inst, RF_REGION_LIST* previous)
{
    // An existing list makes this a no-op, so a rebuild has to detach the old one first.
    if (!inst || !styled(inst) || inst->region_list)
        return;
    if (!inst->resize_cursor && !(inst->view_flags2 & RF_VIEW2_NESTED_CHILD) && !(inst->style_flags & RF_WSF_WINDOWLESS))
        inst->resize_cursor = rfLoadEngineCursor(kResizeCursor);
    std::vector<void*> columns;
    if (inst->detail_band)
        for (RF_GOB* o = inst->detail_band->first_object; o; o = o->next)
            if (o->kind == RF_KIND_COLUMN || o->kind == RF_KIND_COMPUTE)
                columns.push_back(o);
    if (columns.size() > 32767)
        return;
    // Positions and visibility are evaluated for row 0, so the order of the strips does not depend
    // on the row being worked on. The former row is put back on both ways out.
    int32_t saved_row = inst->eval_row;
    inst->eval_row = 0;
    if (columns.size() > 1)
        sh_heapsort_param(inst, columns.data(), static_cast<unsigned short>(columns.size()), rfSpreadSheetInitSort);
    int n = static_cast<int>(columns.size());
    RF_REGION_LIST* list = rfRegionListAlloc(sizeof(RF_REGION_LIST), inst, n);
    if (!list) {
        inst->eval_row = saved_row;
        return;
    }
    rfRegionIterInit(list);
    for (int i = 0; i < n; ++i) {
        list->entries[i].column = static_cast<RF_GOB*>(columns[i]);
        list->entries[i].objects = shlist_new(inst->stg, inst->stg_pool);
    }
    // Both counts must be set before the assignment, since adding an object and the layout are
    // bounded by count.
    list->count = list->total = static_cast<int16_t>(n);
    inst->region_list = list;
    rfRegionAssignAll(list, previous);
    inst->eval_row = saved_row;
}

void rfRegionAssignAll(RF_REGION_LIST* list, RF_REGION_LIST* previous)
{
    if (!list)
        return;
    RF_INSTANCE* inst = list->owner;
    for (RF_BAND* b = inst->header_bands; b; b = b->next)
        rfRegionAssignBand(list, b, previous);
    // With a previous list the headings have already carried whole strips across, their detail and
    // footer objects included, so the other bands are not walked again.
    if (previous && inst->header_bands) {
        /* A strip whose heading carried nothing over (a column without a heading) keeps its own
         * previous objects; a new column at least holds itself, so that the layout places it. */
        std::unordered_set<RF_GOB*> live = liveObjects(inst);
        for (int i = 0; i < list->total; ++i) {
            RF_REGION_ENTRY& e = list->entries[i];
            if (e.objects && e.objects->count)
                continue;
            int from = -1;
            for (int j = previous->total - 1; j >= 0 && from < 0; --j)
                if (previous->entries[j].column == e.column)
                    from = j;
            if (from >= 0)
                carry(list, i, previous->entries[from].objects, live);
            if (!contains(e.objects, e.column))
                rfRegionAddObject(list, i, e.column);
        }
    } else {
        // On a first build, or without header bands, the remaining bands are assigned one by one.
        // Background and foreground bands are left out, so their objects do not follow a strip.
        for (RF_BAND* b : {inst->detail_band, inst->footer_band, inst->summary_band})
            if (b)
                rfRegionAssignBand(list, b, previous);
        for (RF_GROUP* g = inst->groups; g; g = g->next) {
            if (g->header_band)
                rfRegionAssignBand(list, g->header_band, previous);
            if (g->trailer_band)
                rfRegionAssignBand(list, g->trailer_band, previous);
        }
    }
    // The layout runs while count still equals total, so hidden strips get a position too.
    // Trimming comes last, after the visibility pass.
    rfRegionListLayout(list);
    rfRegionApplyVisibility(list);
    rfRegionTrimHidden(list);
}

void rfRegionAssignBand(RF_REGION_LIST* list, RF_BAND* band, RF_REGION_LIST* previous)
{
    if (!list || !band)
        return;
    if (previous)
        assignByName(list, band, previous, liveObjects(list->owner));
    else
        rfRegionAssignByPosition(list, band);
}

void rfRegionAssignByPosition(RF_REGION_LIST* list, RF_BAND* band)
{
    // Without strips there is no entry 0 to fall back on.
    if (!list || !band || list->total == 0)
        return;
    RF_INSTANCE* inst = list->owner;
    const int n = list->total;
    const bool several_headers = inst->header_bands && inst->header_bands->next;
    for (RF_GOB* o = band->first_object; o; o = o->next) {
        RF_ATTR_VALUE** xs = rfRegionXSlot(o);
        RF_ATTR_VALUE** ws = rfRegionWidthSlot(o);
        if (!xs || !ws)
            continue;
        // The layout later writes a different x and width per strip, so objects must not share
        // these records across strips.
        rfAttrUnshare(inst, xs);
        rfAttrUnshare(inst, ws);
        int target = 0;
        // A detail column belongs to its own strip by identity, whatever it overlaps. Strip 0 is
        // the default and needs no test.
        if (band == inst->detail_band && (o->kind == RF_KIND_COLUMN || o->kind == RF_KIND_COMPUTE)) {
            for (int i = n - 1; i >= 1; --i)
                if (list->entries[i].column == o) {
                    target = i;
                    break;
                }
        } else if (band->kind == RF_BAND_HEADER && several_headers) {
            // With several header bands the stored grid units are compared, from the left, and an
            // object that meets no strip goes to the last one.
            double left = *xs ? (*xs)->raw_value : 0;
            double half = halfOf(*ws ? (*ws)->raw_value : 0);
            target = n - 1;
            for (int i = 0; i < n - 1; ++i)
                if (overlaps(left, half, rfRegionEntryUnitsX(list, i), rfRegionEntryUnitsWidth(list, i))) {
                    target = i;
                    break;
                }
        } else {
            // Evaluated device units, searched from the right, with strip 0 as the fallback. Take
            // strips at 2 to 102 and 104 to 204: a text at 60 of width 100 has its middle at 110
            // and goes to the second; at width 80 the middle is 100 and it stays with the first.
            double left = rfAttrForRow(inst, *xs);
            int32_t half = halfOf(rfAttrForRow(inst, *ws));
            for (int i = n - 1; i >= 1; --i) {
                int32_t ew = rfRegionEntryWidth(list, i);
                // A strip of negative width can take an object just when that object has no half
                // width of its own.
                if (ew < 0 && half != 0)
                    continue;
                if (overlaps(left, half, rfRegionEntryX(list, i), ew)) {
                    target = i;
                    break;
                }
            }
        }
        shlist_insert(list->entries[target].objects, o);
    }
}

/* ---- Layout, visibility, trim, tabs. */

void rfRegionListLayout(RF_REGION_LIST* list)
{
    if (!list)
        return;
    RF_INSTANCE* inst = list->owner;
    // Rebuilt below as the maximum over the visible objects, so it must start from 0 or a narrower
    // layout would keep the old width.
    inst->content_width = 0;
    const bool preview = (inst->view_flags & RF_VIEW_PRINT_PREVIEW) != 0;
    const bool printing = (inst->view_flags & RF_VIEW_DEVICE_SCALING) != 0;
    const int32_t page = preview ? inst->page_width - inst->page_margin_right - inst->page_origin_x
                                 : inst->client_width - (printing ? inst->page_origin_x : 0);
    const int32_t margins = inst->page_origin_x + inst->page_margin_right;
    const int32_t margins_units = rfUnitsToGridX(inst, margins);
    // Strips of width 100 and 50 start at 2 and 104, and the next one would start at 156.
    int32_t x = kGap;
    int32_t right = page;
    int32_t pages = 0;
    for (int i = 0; i < list->count; ++i) {
        RF_REGION_ENTRY& e = list->entries[i];
        const int32_t w = rfRegionEntryWidth(list, i);
        bool first = true;
        for (shlist_node* n = e.objects ? e.objects->first : nullptr; n; n = n->next, first = false) {
            auto* o = static_cast<RF_GOB*>(n->data);
            if (!laidOut(o))
                continue;
            // The strip moves as a whole, so this is decided at its first object, before an x is
            // written. Strip 0 stays, as moving it would leave an empty page. In preview with page
            // 300, a strip at 204 of width 120 would reach 324, so it starts at 302 and the right
            // edge becomes 600.
            if (first && (printing || preview) && i > 0 && right < x + w) {
                /* the strip starts the next page */
                if (printing) {
                    // Printed pages lie a pair of margins apart. With margins of 40 the same strip
                    // starts at 342 and the edge becomes 640; pages grows by the pages the strip
                    // covers, here (120 + 299) / 300 = 1.
                    right += margins;
                    if (page > 0)
                        pages += (w + page - 1) / page;
                }
                x = right + kGap;
                right += page;
            }
            if (o->x) {
                rfAttrUnshare(inst, &o->x);
                rfAttrSetDevice(inst, o->x, x, 0);
            }
            setWidth(inst, o, w);
            if (rfObjectVisible(inst, o)) {
                // In grid units, with the page margins skipped so far taken out again, so that
                // content_width measures strips and not paper margins.
                int32_t extent = (o->x ? o->x->raw_value : 0) + (o->width ? o->width->raw_value : 0) -
                                 pages * margins_units;
                inst->content_width = std::max(inst->content_width, extent);
            }
        }
        // Its objects already have their x and width, but x does not advance, so the next strip
        // begins at the same place.
        if (w <= 0 || rfRegionColumnHidden(inst, e.column))
            continue; /* a hidden strip takes no room */
        // A strip wider than a page runs on over the following ones. With w 700 and page 300 the
        // loop takes two pieces and leaves 100: x advances by 600 + 100 + 2, or by 680 + 100 + 2
        // when printing with margins of 40.
        if (page > 0 && w > page) {
            int32_t rest = w;
            int32_t advance = 0;
            while (rest > page) {
                int32_t piece = printing ? page + margins : page;
                advance += piece;
                right += piece;
                rest -= page;
            }
            x += advance + rest + kGap;
        } else {
            x += w + kGap;
        }
    }
    // Trimmed strips keep their x and add nothing to content_width; their objects still follow the
    // column's width.
    for (int i = list->count; i < list->total; ++i) {
        RF_REGION_ENTRY& e = list->entries[i];
        const int32_t w = rfRegionEntryWidth(list, i);
        for (shlist_node* n = e.objects ? e.objects->first : nullptr; n; n = n->next) {
            auto* o = static_cast<RF_GOB*>(n->data);
            if (laidOut(o))
                setWidth(inst, o, w);
        }
    }
    rfRegionRenumberTabs(list);
}

void rfRegionRenumberTabs(RF_REGION_LIST* list)
{
    if (!list)
        return;
    RF_INSTANCE* inst = list->owner;
    // One right-to-left column leaves the whole tab order as it is. The check has its own loop so
    // that no sequence is changed before it is known.
    for (int i = 0; i < list->total; ++i) {
        RF_GOB* c = list->entries[i].column;
        if (c->kind == RF_KIND_COLUMN && (c->flags & RF_GOBF_RIGHTTOLEFT))
            return;
    }
    auto stop = [](RF_GOB* o) {
        auto* p = static_cast<RF_GOB_COLUMN*>(o->part);
        return p && p->tab_sequence != 0 && p->tab_sequence != RF_TAB_NONE;
    };
    std::vector<RF_GOB*> order;
    // Tab stops are numbered 10, 20, 30 in strip order, hidden strips included. Columns that are
    // no stops keep their 0 or RF_TAB_NONE.
    int16_t sequence = 10;
    for (int i = 0; i < list->total; ++i) {
        RF_GOB* c = list->entries[i].column;
        if (c->kind != RF_KIND_COLUMN || !stop(c))
            continue;
        static_cast<RF_GOB_COLUMN*>(c->part)->tab_sequence = sequence;
        sequence = static_cast<int16_t>(sequence + 10);
        order.push_back(c);
    }
    RF_DEFINITION* def = inst->definition;
    if (!def || !def->tab_columns)
        return;
    // tab_columns must hold this many entries. They are copied first, because the current column
    // and the columns outside the strips are looked up in the old order while the new one is made.
    const int slots = def->column_object_count + 1;
    std::vector<RF_GOB*> old(def->tab_columns, def->tab_columns + slots);
    RF_GOB* current = def->current_column >= 0 && def->current_column < slots ? old[def->current_column] : nullptr;
    std::vector<RF_GOB*> written = order;
    // Appends the old columns that pass the test and are not yet written, so the calls below form
    // groups without duplicates: strip stops, other stops, sequence 0, then the rest.
    auto add = [&](auto&& wanted) {
        for (RF_GOB* o : old)
            if (o && wanted(o) && std::find(written.begin(), written.end(), o) == written.end())
                written.push_back(o);
    };
    add(stop); /* tab stops outside the strips */
    add([](RF_GOB* o) { return static_cast<RF_GOB_COLUMN*>(o->part)->tab_sequence == 0; });
    add([](RF_GOB*) { return true; });
    // Empty slots of the old table are gathered as nulls at the end.
    written.resize(slots, nullptr);
    std::copy(written.begin(), written.end(), def->tab_columns);
    def->tab_column_count = static_cast<int16_t>(std::count_if(written.begin(), written.end(),
                                                               [&](RF_GOB* o) { return o && stop(o); }));
    if (!current)
        return;
    // current_column is an index into the table, so after the reorder it would name another
    // column. The same object is looked up at its new index.
    int moved = static_cast<int>(std::find(written.begin(), written.end(), current) - written.begin());
    if (moved == def->current_column)
        return;
    // With a current row the focus goes through the handler; without a row or a handler just the
    // index is corrected.
    if (def->current_row >= 0 && rfViewHandlers().set_focus_cell)
        rfViewHandlers().set_focus_cell(inst, def->current_row, moved, 0, 1);
    else
        def->current_column = static_cast<int16_t>(moved); /* the index keeps naming the same column */
}

void rfRegionApplyVisibility(RF_REGION_LIST* list)
{
    if (!list)
        return;
    RF_INSTANCE* inst = list->owner;
    // These flags record the state the strips are laid out with, and rfRegionCheckObject compares
    // against them to notice a change.
    for (int i = 0; i < list->total; ++i)
        list->entries[i].visible = stripVisible(inst, list->entries[i].column);
    for (int i = 0; i < list->total; ++i) {
        RF_REGION_ENTRY& e = list->entries[i];
        // A strip whose column has no visibility record is passed over, its objects untouched.
        RF_ATTR_VALUE* cv = e.column->visible;
        if (!cv)
            continue;
        const bool hidden = rfRegionColumnHidden(inst, e.column) != 0;
        for (shlist_node* n = e.objects ? e.objects->first : nullptr; n; n = n->next) {
            auto* o = static_cast<RF_GOB*>(n->data);
            // The column's own record is where the strip's state is read from, so it is not
            // forced.
            if (o == e.column)
                continue;
            if (!hidden) {
                if (o->visible)
                    o->visible->dynamic = 1; /* its own value is evaluated again */
                continue;
            }
            if (!o->visible) {
                /* a constant of 1 as its design value, forced to 0 until the strip shows again */
                RF_ATTR_VALUE* copy = rfAttrCopy(inst, cv);
                if (!copy)
                    continue;
                // The copied text is that of the strip's visibility, for example "0". Left in
                // place, it would make the object's own design value hidden.
                char* one = qwstg_strdup(inst->stg, "1", inst->stg_pool);
                if (one) {
                    qwstg_fee(inst->stg, copy->text);
                    copy->text = one;
                }
                copy->raw_value = 1;
                copy->dynamic = 0;
                copy->value = 0;
                o->visible = copy;
            } else {
                hide(inst, o);
            }
        }
    }
}

void rfRegionTrimHidden(RF_REGION_LIST* list)
{
    if (!list)
        return;
    // Starts from total again, so a strip that has reappeared is counted. Just the hidden tail is
    // cut: of 5 strips with 1, 3 and 4 hidden, count becomes 3 and strip 1 stays inside.
    list->count = list->total;
    while (list->count > 0 && rfRegionColumnHidden(list->owner, list->entries[list->count - 1].column))
        --list->count;
}

/* ---- Changes after the build. */

int rfRegionMoveColumn(RF_REGION_LIST* list)
{
    if (!list)
        return 0;
    // hot is the strip to move and anchor the insertion index, which may equal total to mean
    // behind the last strip.
    const int source = list->hot;
    const int target = list->anchor;
    if (source < 0 || source >= list->total || target < 0 || target > list->total)
        return 0;
    // Moves that change nothing: in front of itself, directly behind itself, or the last counted
    // strip to the end.
    if ((target >= list->count && source == list->count - 1) || source == target || source == target - 1)
        return 0;
    RF_REGION_ENTRY saved = list->entries[source];
    // Going right, taking the strip out shifts the others down, so it lands at target - 1: A B C D
    // with source 0 and target 3 becomes B C A D. Going left it lands at target: source 3 and
    // target 1 give A D B C.
    if (source <= target) {
        for (int i = source; i < target - 1; ++i)
            list->entries[i] = list->entries[i + 1];
        list->entries[target - 1] = saved;
    } else {
        for (int i = source; i > target; --i)
            list->entries[i] = list->entries[i - 1];
        list->entries[target] = saved;
    }
    // Places the strips in their new order and renumbers the tab stops; the renderer must restart
    // after it, not before.
    rfRegionListLayout(list);
    renderer_restart(list->owner);
    return 1;
}

int rfRegionCheckObject(RF_REGION_LIST* list, RF_GOB* object)
{
    if (!list || !object)
        return 0;
    RF_INSTANCE* inst = list->owner;
    // Columns are looked for first, because a column is normally also a member of its own strip.
    // The answer 1 tells that its visibility no longer matches the state the strips were laid out
    // with.
    for (int i = 0; i < list->total; ++i) {
        RF_REGION_ENTRY& e = list->entries[i];
        if (e.column == object)
            return stripVisible(inst, object) != e.visible ? 1 : 0;
    }
    for (int i = 0; i < list->total; ++i) {
        RF_REGION_ENTRY& e = list->entries[i];
        if (!rfRegionColumnHidden(inst, e.column) || !contains(e.objects, object))
            continue;
        // A visibility newly given to a member would show it inside a hidden strip, so it is
        // forced to 0 again.
        if (object->visible)
            hide(inst, object);
        return 0;
    }
    return 0;
}

void rfRegionListRebuild(RF_INSTANCE* inst)
{
    if (!inst || !styled(inst))
        return;
    // The old list is detached so that the build does not return early, and is freed after it,
    // because its members are read during the carrying over.
    auto* old = static_cast<RF_REGION_LIST*>(inst->region_list);
    inst->region_list = nullptr;
    rfRegionListBuild(inst, old);
    rfRegionListClear(old);
    rfRegionListFree(old);
    // While a crosstab is being rebuilt the renderer is not restarted from here.
    if (!(inst->view_flags2 & RF_VIEW2_CROSSTAB_REBUILDING))
        renderer_restart(inst);
}

void rfRegionListResort(RF_INSTANCE* inst)
{
    if (!inst || !styled(inst) || !inst->region_list)
        return;
    // The sorted pointers point into the old record, which must live until its entries are copied.
    auto* old = static_cast<RF_REGION_LIST*>(inst->region_list);
    std::vector<void*> entries;
    for (int i = 0; i < old->total; ++i)
        entries.push_back(&old->entries[i]);
    int32_t saved_row = inst->eval_row;
    inst->eval_row = 0;
    if (entries.size() > 1)
        sh_heapsort_param(inst, entries.data(), static_cast<unsigned short>(entries.size()), rfSpreadSheetModifyXSort);
    inst->eval_row = saved_row;
    RF_REGION_LIST* sorted = rfRegionListAlloc(sizeof(RF_REGION_LIST), inst, old->total);
    if (!sorted)
        return; /* the old order stays */
    // Copies what lies before the entries: owner, counts and drag state.
    memcpy(sorted, old, offsetof(RF_REGION_LIST, entries));
    for (size_t i = 0; i < entries.size(); ++i)
        sorted->entries[i] = *static_cast<RF_REGION_ENTRY*>(entries[i]);
    // The object lists now belong to the new entries, so the record goes without
    // rfRegionListClear.
    rfRegionListFree(old);
    inst->region_list = sorted;
    rfRegionListLayout(sorted);
}

void rfRegionModelRows(RF_MODEL_HOOKS* rows)
{
    // A build through the hook has no previous list, so objects are assigned by position; the
    // rebuild hook carries them over by name.
    rows->region_list_build = [](RF_INSTANCE* inst) { rfRegionListBuild(inst, nullptr); };
    rows->region_list_rebuild = rfRegionListRebuild;
    rows->region_list_resort = rfRegionListResort;
    /* After a width or visibility change: a strip that appeared or vanished changes the count
     * before the strips are placed again. */
    rows->region_list_layout = [](RF_INSTANCE* inst) {
        // May be null, which each of the three passes accepts.
        auto* list = static_cast<RF_REGION_LIST*>(inst->region_list);
        rfRegionApplyVisibility(list);
        rfRegionTrimHidden(list);
        rfRegionListLayout(list);
    };
    rows->region_check_object = [](RF_INSTANCE* inst, RF_GOB* object) {
        return rfRegionCheckObject(static_cast<RF_REGION_LIST*>(inst->region_list), object);
    };
}
