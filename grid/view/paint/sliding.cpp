/* Sliding objects: slideleft objects move left by what their left neighbours on the line give up
 * (hidden, or narrower than designed), slideup objects move up by what autosized objects above
 * them give up. Each object keeps the list of neighbours it slides against; while a band is armed
 * for a row the slid positions are cached, so the recursive computation (a neighbour may slide
 * itself) runs once per object and row. An object met again inside its own computation counts with
 * its unslid position, so no crafted syntax can recurse without end. Relies on the geometry. */
#include <limits.h>
#include <string.h>

#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// Both bits live in the band's slide_state. kHasSlideUp is worked out afresh at each arming, so it
// is only meaningful after one.
constexpr uint32_t kArmed = 0x80000000u;
constexpr uint32_t kHasSlideUp = 0x40000000u;
// One bit per kind of computation, so an object whose x is being computed can still have its y or
// stack top computed.
constexpr uint16_t kBusyX = 1, kBusyY = 2, kBusyStack = 4;

bool slidesUp(const RF_GOB* o) { return (o->flags & (RF_GOBF_SLIDEUP_DIRECT | RF_GOBF_SLIDEUP_ALL)) != 0; }

// rfSlideListGet returns null on the very call that creates the cache, so the field is read again
// here. A null result means the allocation failed, and callers then fall back to the unslid value.
RF_OBJECT_CACHE* ensure(RF_INSTANCE* g, RF_GOB* o)
{
    if (!o->size_cache)
        rfSlideListGet(g, o);
    return static_cast<RF_OBJECT_CACHE*>(o->size_cache);
}

// Takes the pointer by reference so that the cache field itself becomes null: the position
// functions read a null list as "not built yet" and build it again.
void dropList(shlist*& list)
{
    if (list)
        shlist_delete(list);
    list = nullptr;
}

// A detail band can show several rows, and a column's row_in_detail is its offset within them.
// With 10 rows, row 9 and an offset of 1 give 10 >= 10, so the column has no data there. Other
// kinds never count as past the end.
bool pastLastRow(RF_INSTANCE* g, RF_GOB* o, int32_t row)
{
    if (o->kind != RF_KIND_COLUMN || !o->part)
        return false;
    return row + static_cast<RF_GOB_COLUMN*>(o->part)->row_in_detail >= rfPrimaryRowCount(g);
}

/* The object's rectangle for eval_row relative to the current row of the detail band. */
RECT rowRect(RF_INSTANCE* g, RF_GOB* o)
{
    RECT r;
    rfObjectRect(g, o, &r, 0);
    // Only detail band objects are shifted. eval_row must already be the wanted row, and without a
    // line record for it the rectangle stays unshifted.
    if (o->band && o->band == g->detail_band)
        if (RF_LINE_RECORD* line = rfLayoutLine(g, g->eval_row))
            OffsetRect(&r, 0, -line->y);
    return r;
}

// An object without a cache counts as group 0, the same as one whose cache was just zeroed, so
// ungrouped objects slide against each other.
bool sameGroup(RF_GOB* a, RF_GOB* b)
{
    auto* ca = static_cast<RF_OBJECT_CACHE*>(a->size_cache);
    auto* cb = static_cast<RF_OBJECT_CACHE*>(b->size_cache);
    return (ca ? ca->slide_group : 0) == (cb ? cb->slide_group : 0);
}

// Creates the list on the first neighbour. The result is nonzero only if this call armed the band;
// that duty to release it is passed up through the list builders to the position functions.
int addNeighbour(RF_INSTANCE* g, RF_GOB* o, shlist*& list, RF_GOB* neighbour)
{
    if (!list && !(list = shlist_new(g->stg, g->stg_pool)))
        return 0;
    int armed = rfSlideArm(g, o->band, 1);
    shlist_insert(list, neighbour);
    // Arming may have happened before this neighbour had a cache, or may have left the flags
    // untouched in a band without slideup objects, so caching is turned on for it here.
    if (RF_OBJECT_CACHE* c = ensure(g, neighbour))
        c->flags |= RF_OCACHE_ON;
    return armed;
}

bool listed(shlist* list, RF_GOB* o)
{
    for (void* p = list ? shlist_get_first(list) : nullptr; p; p = shlist_get_next(list))
        if (p == o)
            return true;
    return false;
}

void unlist(shlist* list, RF_GOB* o)
{
    // After a removal the walk goes on from the list's current element instead of stepping on, so
    // the element that moved up is not skipped.
    for (void* p = list ? shlist_get_first(list) : nullptr; p;) {
        if (p == o) {
            shlist_remove(list);
            p = shlist_get_curr(list);
        } else {
            p = shlist_get_next(list);
        }
    }
}

/* The objects of a list, copied so that the walk may recurse into other lists. */
int listObjects(shlist* list, RF_GOB** out, int capacity)
{
    int n = 0;
    for (void* p = list ? shlist_get_first(list) : nullptr; p && n < capacity; p = shlist_get_next(list))
        out[n++] = static_cast<RF_GOB*>(p);
    return n;
}
// Each level of the recursion holds an array of this many pointers on the stack, so a larger value
// costs stack space for every neighbour that slides itself.
constexpr int kMaxNeighbours = 256;

/* Ends a computation: releases a band this call armed (no caching), else caches when on. */
int32_t finish(RF_INSTANCE* g, RF_GOB* o, int armed, uint16_t valid, int32_t RF_OBJECT_CACHE::*field, int32_t value)
{
    RF_OBJECT_CACHE* c = static_cast<RF_OBJECT_CACHE*>(o->size_cache);
    // Releasing the band clears the flags of its caches, so a value stored here would be lost at
    // once. Nested calls find the band armed, get armed == 0 and do store theirs, which is what
    // saves the repeated work within one row.
    if (armed) {
        rfSlideArm(g, o->band, 0);
    } else if (c && (c->flags & RF_OCACHE_ON)) {
        c->*field = value;
        c->flags |= valid;
    }
    return value;
}

// Marks a computation as running for the length of a scope. The destructor clears only its own
// bit, so other computations on the same object stay marked; the cache pointer must not be null.
class Busy {
public:
    Busy(RF_OBJECT_CACHE* c, uint16_t bit) : c_(c), bit_(bit) { c_->busy |= bit; }
    ~Busy() { c_->busy &= static_cast<uint16_t>(~bit_); }

private:
    RF_OBJECT_CACHE* c_;
    uint16_t bit_;
};

// bottom starts at INT_MIN so that any real position, even a negative one, beats it. A null object
// means that no visible neighbour was found.
struct Winner {
    RF_GOB* object = nullptr;
    int32_t bottom = INT_MIN;
    int32_t height = 0;
};

/* The lowest bottom among the visible listed objects above o for the row. */
Winner lowestAbove(RF_INSTANCE* g, RF_GOB* o, RF_PAINT_CONTEXT* c, int32_t row)
{
    // The caller must have made the object's cache already, as it is read here without a test. The
    // neighbours are copied first because the position calls below can walk other lists.
    RF_GOB* objects[kMaxNeighbours];
    int n = listObjects(static_cast<RF_OBJECT_CACHE*>(o->size_cache)->slide_up_list, objects, kMaxNeighbours);
    Winner w;
    for (int i = 0; i < n; ++i) {
        RF_GOB* p = objects[i];
        if (pastLastRow(g, p, row))
            break;
        if (!rfObjectVisible(g, p))
            continue;
        int32_t height = rfObjectHeight(g, p, c, row, 1);
        // rfObjectY gives the neighbour's own slid position, so a chain of slideup objects
        // resolves from the top down. The last argument 1 above asks for the autosized height,
        // while the callers use 0 for the designed one.
        int32_t bottom = rfObjectY(g, p, c, row) + height;
        // With equal bottoms the first object in list order stays the winner.
        if (bottom > w.bottom)
            w = Winner{p, bottom, height};
    }
    return w;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// Returns the cache only if it existed before the call. On creation the result is null too, so a
// caller that needs the new cache must read size_cache afterwards, as ensure does.
RF_OBJECT_CACHE* rfSlideListGet(RF_INSTANCE* grid, RF_GOB* object)
{
    if (object->size_cache)
        return static_cast<RF_OBJECT_CACHE*>(object->size_cache);
    auto* c = static_cast<RF_OBJECT_CACHE*>(qwstg_alc(grid->stg, sizeof(RF_OBJECT_CACHE), grid->stg_pool));
    if (c) {
        // Zeroing gives null lists, no valid positions, no busy bits and slide group 0, which the
        // rest of the code takes as the starting state.
        memset(c, 0, sizeof *c);
        object->size_cache = c;
    }
    return nullptr;
}

// Returns 1 only when this call takes the band from unarmed to armed, so exactly one caller in a
// nest has to release it. A null band, an already armed band and a release all return 0.
int rfSlideArm(RF_INSTANCE* grid, RF_BAND* band, int on)
{
    if (!band)
        return 0;
    if (on) {
        if (band->slide_state & kArmed)
            return 0;
        band->slide_state &= ~kHasSlideUp;
        for (RF_GOB* o = band->first_object; o; o = o->next)
            if (slidesUp(o)) {
                band->slide_state |= kHasSlideUp;
                ensure(grid, o);
            }
        band->slide_state |= kArmed;
        // Without slideup objects the caches are left as they are, and addNeighbour turns caching
        // on for the neighbours it lists.
        if (!(band->slide_state & kHasSlideUp))
            return 1;
        for (RF_GOB* o = band->first_object; o; o = o->next)
            if (auto* c = static_cast<RF_OBJECT_CACHE*>(o->size_cache))
                c->flags = RF_OCACHE_ON;
        return 1;
    }
    // Releasing forgets all cached positions of the band but keeps the neighbour lists, which
    // serve later rows as well.
    band->slide_state &= ~kArmed;
    for (RF_GOB* o = band->first_object; o; o = o->next)
        if (auto* c = static_cast<RF_OBJECT_CACHE*>(o->size_cache))
            c->flags = 0;
    return 0;
}

// Rebuilds the list from scratch and returns nonzero if the band was armed on the way, in which
// case the caller must release it. An object without the slideleft flag or without a band ends
// with a null list.
int rfSlideLeftList(RF_INSTANCE* grid, RF_GOB* object, int32_t limit_x)
{
    RF_OBJECT_CACHE* c = ensure(grid, object);
    if (!c)
        return 0;
    dropList(c->slide_left_list);
    if (!(object->flags & RF_GOBF_SLIDELEFT) || !object->band)
        return 0;
    RECT me = rowRect(grid, object);
    // Stretching the rectangle to the band's left edge lets neighbours at any distance to the left
    // pass the horizontal test.
    me.left = 0;
    int armed = 0;
    for (RF_GOB* p = object->band->first_object; p; p = p->next) {
        if (p == object || !rfHasGeometry(p) || !sameGroup(p, object))
            continue;
        /* visibility is decided per row when positions are computed: the list is kept across rows */
        RECT r = rowRect(grid, p);
        // The right edge must lie strictly left of limit_x: at 300, an edge of 299 counts and 300
        // does not. Vertically, touching is enough, so a neighbour from 60 to 100 counts for an
        // object from 10 to 60.
        if (r.right >= 0 && r.right < limit_x && r.left <= me.right && r.bottom >= me.top && r.top <= me.bottom)
            armed |= addNeighbour(grid, object, c->slide_left_list, p);
    }
    return armed;
}

int rfSlideUpList(RF_INSTANCE* grid, RF_GOB* object, int32_t limit_y)
{
    RF_OBJECT_CACHE* c = ensure(grid, object);
    if (!c)
        return 0;
    dropList(c->slide_up_list);
    if (!slidesUp(object) || !object->band)
        return 0;
    RECT me = rowRect(grid, object);
    me.top = 0;
    // If both slideup flags are set, the "all" form wins and the horizontal overlap test is
    // skipped.
    const bool directly = !(object->flags & RF_GOBF_SLIDEUP_ALL);
    int armed = 0;
    bool autosizing = false;
    for (RF_GOB* p = object->band->first_object; p; p = p->next) {
        if (p == object || !rfHasGeometry(p) || !sameGroup(p, object))
            continue;
        RECT r = rowRect(grid, p);
        // A bottom equal to limit_y still counts as above, unlike the strict test for slideleft.
        if (r.bottom > limit_y)
            continue;
        if (directly && !(r.right >= me.left && me.right >= r.left && r.bottom >= 0 && me.bottom >= r.top))
            continue;
        armed |= addNeighbour(grid, object, c->slide_up_list, p);
        /* two objects never slide against each other */
        if (auto* pc = static_cast<RF_OBJECT_CACHE*>(p->size_cache); pc && listed(pc->slide_up_list, object))
            unlist(pc->slide_up_list, object);
        autosizing |= (p->flags & RF_GOBF_HEIGHT_AUTOSIZE) != 0;
    }
    // One autosized neighbour keeps the whole list, fixed objects included, since the lowest of
    // them decides the position. With none, the list goes, and the object keeps its unslid y.
    if (!autosizing)
        dropList(c->slide_up_list);
    return armed;
}

int32_t rfSlideLeftX(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, RF_ATTR_VALUE* x, int32_t row)
{
    RF_OBJECT_CACHE* c = ensure(grid, object);
    if (!c)
        return rfAttrForRow(grid, x);
    // The cache does not record its row, so it holds only while the band is armed for a single
    // row.
    if ((c->flags & RF_OCACHE_ON) && (c->flags & RF_OCACHE_SLID_X))
        return c->slid_x;
    // Attributes and rectangles are evaluated for eval_row, so it is switched to the wanted row
    // and must be put back on every way out.
    const int32_t saved = grid->eval_row;
    grid->eval_row = row;
    int32_t result;
    if (c->busy & kBusyX) {
        result = rfAttrForRow(grid, x); /* met again inside its own computation: unslid */
        grid->eval_row = saved;
        return result;
    }
    const int32_t x0 = rfAttrDesign(grid, x);
    int armed = 0;
    if (!c->slide_left_list)
        armed |= rfSlideLeftList(grid, object, x0);
    if (!c->slide_left_list || shlist_get_count(c->slide_left_list) == 0) {
        result = rfAttrForRow(grid, x);
        if (armed)
            rfSlideArm(grid, object->band, 0);
        grid->eval_row = saved;
        return result;
    }
    // A list kept from an earlier row skips the build and its arming, so the band is armed here.
    // The band cannot be null, because only objects with a band get a list.
    if (!(object->band->slide_state & kArmed))
        armed |= rfSlideArm(grid, object->band, 1);
    {
        Busy busy(c, kBusyX);
        RF_GOB* objects[kMaxNeighbours];
        int n = listObjects(c->slide_left_list, objects, kMaxNeighbours);
        RF_GOB* winner = nullptr;
        int32_t best = INT_MIN;
        for (int i = 0; i < n; ++i) {
            RF_GOB* p = objects[i];
            if (pastLastRow(grid, p, row))
                break;
            int32_t width = 0;
            /* a hidden neighbour gives up its whole width */
            if (rfObjectVisible(grid, p)) {
                width = rfObjectContentWidth(grid, p, context, row, 0);
                // Columns and computes can only give width up: content wider than the design is
                // cut to the design width and does not push the object right.
                if (p->kind == RF_KIND_COLUMN || p->kind == RF_KIND_COMPUTE) {
                    int32_t design = rfObjectDesignWidth(grid, p);
                    width = width < design ? width : design;
                }
            }
            int32_t right = rfObjectX(grid, p, context, row) + width;
            if (right > best) {
                best = right;
                winner = p;
            }
        }
        // The object moves by the shift of the winner's right edge. With x0 300 and a winner
        // designed at 100, 150 wide, now 90 wide, that is 300 + (190 - 250) = 240; hidden, its
        // right edge is 100 and the result 150.
        result = winner ? x0 + (best - (rfObjectDesignX(grid, winner) + rfObjectDesignWidth(grid, winner)))
                        : rfAttrForRow(grid, x);
        // Beside a nested report the object sits flush against the report's right edge, without
        // the designed gap.
        if (winner && winner->kind == RF_KIND_REPORT)
            result = best;
    }
    grid->eval_row = saved;
    return finish(grid, object, armed, RF_OCACHE_SLID_X, &RF_OBJECT_CACHE::slid_x, result);
}

int32_t rfSlideUpY(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, RF_ATTR_VALUE* y, int32_t row)
{
    RF_OBJECT_CACHE* c = ensure(grid, object);
    if (!c)
        return rfAttrForRow(grid, y);
    if ((c->flags & RF_OCACHE_ON) && (c->flags & RF_OCACHE_SLID_Y))
        return c->slid_y;
    const int32_t saved = grid->eval_row;
    grid->eval_row = row;
    const int32_t y0 = rfAttrForRow(grid, y);
    if (c->busy & kBusyY) {
        grid->eval_row = saved;
        return y0; /* met again inside its own computation: unslid */
    }
    int armed = 0;
    if (!c->slide_up_list)
        armed |= rfSlideUpList(grid, object, y0);
    if (!c->slide_up_list) {
        if (armed)
            rfSlideArm(grid, object->band, 0);
        grid->eval_row = saved;
        return y0;
    }
    if (!(object->band->slide_state & kArmed))
        armed |= rfSlideArm(grid, object->band, 1);
    int32_t result = y0;
    {
        Busy busy(c, kBusyY);
        Winner w = lowestAbove(grid, object, context, row);
        if (w.object) {
            // A neighbour of height 0 gives up its gap as well, so the object takes its place.
            // Otherwise the gap stays: y0 120, a neighbour designed from 20 to 100 and now ending
            // at 50 give 120 + 50 - 100 = 70.
            if (w.height == 0)
                result = w.bottom;
            else
                result = y0 + w.bottom - (rfObjectBaseY(grid, w.object) + rfObjectHeight(grid, w.object, context, row, 0));
        }
    }
    grid->eval_row = saved;
    return finish(grid, object, armed, RF_OCACHE_SLID_Y, &RF_OBJECT_CACHE::slid_y, result);
}

int32_t rfSlideStackTop(RF_INSTANCE* grid, RF_GOB* report, RF_PAINT_CONTEXT* context, int32_t row)
{
    RF_OBJECT_CACHE* c = ensure(grid, report);
    if (!c)
        return 0;
    if ((c->flags & RF_OCACHE_ON) && (c->flags & RF_OCACHE_STACK_TOP))
        return c->stack_top;
    const int32_t saved = grid->eval_row;
    grid->eval_row = row;
    const int32_t y0 = rfAttrForRow(grid, report->y);
    int armed = 0;
    if (!c->slide_up_list)
        armed |= rfSlideUpList(grid, report, y0);
    // Two cases share this exit: with no list the result is 0, and when met again inside its own
    // computation it is the unslid y0.
    if (!c->slide_up_list || (c->busy & kBusyStack)) {
        if (armed)
            rfSlideArm(grid, report->band, 0);
        grid->eval_row = saved;
        return c->slide_up_list ? y0 : 0;
    }
    if (!(report->band->slide_state & kArmed))
        armed |= rfSlideArm(grid, report->band, 1);
    int32_t result = y0;
    {
        Busy busy(c, kBusyStack);
        Winner w = lowestAbove(grid, report, context, row);
        if (w.object && w.object->kind == RF_KIND_REPORT) {
            result = w.bottom;
        } else if (w.object) {
            /* below an object of another kind the report keeps its design gap to it */
            int32_t design_bottom = rfObjectBaseY(grid, w.object) + rfObjectHeight(grid, w.object, context, row, 0);
            // With y0 200, a designed bottom of 180 and an actual one of 150, the gap of 20 is
            // kept and the report starts at 170. Below another report, the branch above leaves no
            // gap.
            result = w.bottom + (y0 - design_bottom);
        }
    }
    grid->eval_row = saved;
    return finish(grid, report, armed, RF_OCACHE_STACK_TOP, &RF_OBJECT_CACHE::stack_top, result);
}
