/* The table layout of the table renderers: the cells of the exported objects, the overlap
 * resolution of a band (a sweep over the x edges with an interval tree of the active cells' tops
 * and a fixed decision table), the shared column edges, and a band region's rows and matrix.
 * Relies on the object walk, the size caches and the picture cache of paint/ and the attribute
 * evaluation of grid/expr. */
#include <string.h>

#include <algorithm>
#include <vector>

#include "grid/view/table_layout.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// Turns the positioned objects of a grid into a table. Collecting makes one cell for each exported
// object, in layout units; building the grid then optionally pushes overlapping cells apart and
// cuts the x axis into columns shared by all bands. Each band region afterwards cuts its own y
// axis into rows and fills a matrix of slots. The steps hand results on through the cells
// themselves, in their edges, included flag and row and column spans, so they have to run in that
// order.
constexpr int32_t kGrowth = 15;
constexpr int32_t kScale = 11;
constexpr int16_t kPixelUnits = 1; /* the grid's units (units=1): pixels */
constexpr int kMaxPasses = 100000; /* a band whose cells keep pushing each other stops here */

/* The tables of the overlap decision: row qy, column qx. */
constexpr char kAbove[] = "DDDRDDRRRRRRRRRR"; /* the new cell starts above the active one */
// Both tables are read at qy * 4 + qx: 'R' moves the new cell right, while 'D' moves the active
// cell down in kAbove and the new cell down in kBelow. Here qy 2 and qx 1 give index 9, a 'D'.
constexpr char kBelow[] = "RRRRDRRRDDRRDDDR"; /* it starts level with it or below */

// One edge of a cell, for the sweeps along x and along y. The position is a copy, so events have
// to be made again once a cell has moved.
struct Event {
    RF_TABLE_CELL* cell;
    int32_t at;
    bool end;
};

// Ends sort before starts at the same x, so that cells which only touch are never active together.
// Among edges of one sort the upper cell comes first, then the lower sequence number.
bool xBefore(const Event& a, const Event& b)
{
    if (a.at != b.at)
        return a.at < b.at;
    if (a.end != b.end)
        return a.end; /* an end before a start */
    int16_t top = static_cast<int16_t>(a.cell->top - b.cell->top);
    if (top)
        return top < 0;
    return a.cell->sequence < b.cell->sequence;
}

bool yBefore(const Event& a, const Event& b)
{
    if (a.at != b.at)
        return a.at < b.at;
    if (a.end != b.end)
        return a.end;
    if (a.cell->left != b.cell->left)
        return a.cell->left < b.cell->left;
    return a.cell->sequence < b.cell->sequence;
}

std::vector<Event> xEvents(const std::vector<RF_TABLE_CELL*>& cells)
{
    std::vector<Event> events;
    events.reserve(cells.size() * 2);
    for (RF_TABLE_CELL* c : cells) {
        events.push_back({c, c->left, false});
        events.push_back({c, c->right, true});
    }
    std::sort(events.begin(), events.end(), xBefore);
    return events;
}

bool exported(const CrfSGMLTableRenderer* r, const RF_GOB* o)
{
    switch (o->kind) {
    case RF_KIND_BITMAP:
    case RF_KIND_COMPUTE:
    case RF_KIND_TEXT:
    case RF_KIND_BUTTON:
        return true;
    case RF_KIND_COLUMN: {
        const int column = o->part ? static_cast<RF_GOB_COLUMN*>(o->part)->column : 0;
        // With first 2 and last 4, columns 2 to 4 are exported. Both bounds negative export every
        // column; a negative first with a last of 0 or more exports none.
        if (r->first_column >= 0)
            return r->last_column >= 1 && column >= r->first_column && column <= r->last_column;
        return r->last_column < 0;
    }
    default:
        return false;
    }
}

bool widthKind(const RF_GOB* o)
{
    return o->kind == RF_KIND_BITMAP || o->kind == RF_KIND_COLUMN || o->kind == RF_KIND_COMPUTE ||
           o->kind == RF_KIND_TEXT || o->kind == RF_KIND_BUTTON;
}

RF_OBJECT_CACHE* cacheOf(RF_INSTANCE* g, RF_GOB* o)
{
    if (RF_OBJECT_CACHE* c = rfSlideListGet(g, o))
        return c;
    return static_cast<RF_OBJECT_CACHE*>(o->size_cache);
}

struct Collecting {
    CrfSGMLTableRenderer* renderer;
    RF_BAND* band;
    int32_t sequence;
    bool failed;
};

int32_t collectOne(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    auto* s = static_cast<Collecting*>(data);
    RF_OBJECT_CACHE* cache = cacheOf(g, o);
    // Cleared for objects that are not exported too, so that no pointer to a cell of an earlier
    // collection stays behind.
    if (cache)
        cache->table_cell = nullptr;
    // Numbers restart at 1 whenever the band changes from one object to the next.
    if (o->band != s->band) {
        s->band = o->band;
        s->sequence = 0;
    }
    if (!exported(s->renderer, o))
        return 0;
    auto* cell = static_cast<RF_TABLE_CELL*>(rfTableArrayAt(&s->renderer->cells, s->renderer->cells.count));
    if (!cell) {
        s->failed = true;
        return 1;
    }
    cell->included = 1;
    cell->object = o;
    cell->sequence = ++s->sequence;
    cell->left = rfEvalNumericAttr(g, o->x);
    cell->top = rfEvalNumericAttr(g, o->y);
    cell->right = cell->left + rfEvalNumericAttr(g, o->width);
    cell->bottom = cell->top + rfEvalNumericAttr(g, o->height);
    // A cell is at least one unit wide and high. With no extent its end would sort before its
    // start, and the sweep would remove it before inserting it.
    if (cell->right <= cell->left)
        cell->right = cell->left + 1;
    if (cell->bottom <= cell->top)
        cell->bottom = cell->top + 1;
    return 0;
}

/* ---- The interval tree of the active cells, keyed by top, with the largest bottom below. */
struct Node {
    Node* parent = nullptr;
    Node* left = nullptr;
    Node* right = nullptr;
    int32_t key;
    int32_t max_bottom;
    RF_TABLE_CELL* cell;
};

class IntervalTree {
public:
    ~IntervalTree() { clear(root_); }
    // Finds one active cell that overlaps b, or null. Active cells already share b's x position,
    // so only tops and bottoms are compared; a cell from 0 to 10 does not overlap one that starts
    // at 10.
    RF_TABLE_CELL* overlapping(const RF_TABLE_CELL* b) const
    {
        for (Node* n = root_; n;) {
            const RF_TABLE_CELL* a = n->cell;
            if (b->top >= a->top) {
                if (b->top < a->bottom)
                    return n->cell;
            } else if (a->top < b->bottom) {
                return n->cell;
            }
            // Follows a single path: left only if something there reaches down to b's top,
            // otherwise right.
            n = n->left && n->left->max_bottom >= b->top ? n->left : n->right;
        }
        return nullptr;
    }
    void insert(RF_TABLE_CELL* cell)
    {
        auto* node = new Node{};
        node->key = cell->top;
        node->max_bottom = cell->bottom;
        node->cell = cell;
        Node** link = &root_;
        Node* parent = nullptr;
        while (*link) {
            parent = *link;
            link = node->key < parent->key ? &parent->left : &parent->right;
        }
        node->parent = parent;
        *link = node;
        update(parent);
    }
    void remove(RF_TABLE_CELL* cell)
    {
        Node* n = find(root_, cell); /* a band holds few objects */
        if (!n)
            return;
        // A node with two children takes over the cell of its successor, the leftmost node on its
        // right, and the successor is unlinked instead. That node has no left child, so one link
        // is enough to close the gap.
        if (n->left && n->right) {
            Node* s = n->right;
            while (s->left)
                s = s->left;
            n->key = s->key;
            n->cell = s->cell;
            n = s;
        }
        Node* child = n->left ? n->left : n->right;
        if (child)
            child->parent = n->parent;
        Node** link = !n->parent ? &root_ : n->parent->left == n ? &n->parent->left : &n->parent->right;
        *link = child;
        Node* up = n->parent;
        delete n;
        update(up);
    }

private:
    static Node* find(Node* n, RF_TABLE_CELL* cell)
    {
        if (!n)
            return nullptr;
        if (n->cell == cell)
            return n;
        if (Node* l = find(n->left, cell))
            return l;
        return find(n->right, cell);
    }
    // Recomputes the largest bottom from the given node up to the root, so it is right after an
    // insert as well as after a removal, when the value may shrink.
    static void update(Node* n)
    {
        for (; n; n = n->parent) {
            n->max_bottom = n->cell->bottom;
            if (n->left)
                n->max_bottom = std::max(n->max_bottom, n->left->max_bottom);
            if (n->right)
                n->max_bottom = std::max(n->max_bottom, n->right->max_bottom);
        }
    }
    static void clear(Node* n)
    {
        if (!n)
            return;
        clear(n->left);
        clear(n->right);
        delete n;
    }
    Node* root_ = nullptr;
};

// The quarter of lo to hi in which v lies: 30 in 0 to 100 gives 120 / 100 = 1, and v equal to hi
// is held at 3. An empty range gives 0.
int32_t quarter(int32_t v, int32_t lo, int32_t hi)
{
    if (hi == lo)
        return 0;
    return std::clamp<int32_t>(4 * (v - lo) / (hi - lo), 0, 3);
}

bool inside(const RF_TABLE_CELL* outer, const RF_TABLE_CELL* inner)
{
    return outer->left <= inner->left && inner->right <= outer->right && outer->top <= inner->top &&
           inner->bottom <= outer->bottom;
}

void moveRight(RF_TABLE_CELL* b, int32_t left)
{
    const int32_t width = b->right - b->left;
    b->left = left;
    b->right = left + width;
}

void moveDown(RF_TABLE_CELL* c, int32_t top)
{
    const int32_t height = c->bottom - c->top;
    c->top = top;
    c->bottom = top + height;
}

// Leaves out cells that overlap resolution dropped. The pointers lead into the cell array and are
// good only until it grows.
std::vector<RF_TABLE_CELL*> bandCells(const CrfSGMLTableRenderer* r, const RF_BAND* band)
{
    std::vector<RF_TABLE_CELL*> cells;
    for (int32_t i = 0; i < r->cells.count; ++i)
        if (r->cell(i)->included && r->cell(i)->object && r->cell(i)->object->band == band)
            cells.push_back(r->cell(i));
    return cells;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// Gives the element at the index, growing the array and its count as needed, so asking for index
// count appends. Growth goes by whole steps: from capacity 0 with step 15, index 15 gives 30. It
// can move the data, which makes element pointers taken earlier invalid.
void* rfTableArrayAt(RF_TABLE_ARRAY* a, int32_t index)
{
    if (!a || index < 0 || a->element_size <= 0)
        return nullptr;
    if (index >= a->capacity) {
        const int32_t step = a->step > 0 ? a->step : kGrowth;
        int32_t capacity = a->capacity;
        while (capacity <= index)
            capacity += step;
        const size_t bytes = static_cast<size_t>(capacity) * a->element_size;
        void* grown;
        if (a->stg)
            grown = qwstg_realc(a->stg, a->data, bytes, nullptr);
        else
            grown = a->data ? HeapReAlloc(GetProcessHeap(), 0, a->data, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!grown)
            return nullptr;
        // Only the added elements are cleared; callers rely on a new element being zero in the
        // fields they do not set.
        memset(static_cast<char*>(grown) + static_cast<size_t>(a->capacity) * a->element_size, 0,
               static_cast<size_t>(capacity - a->capacity) * a->element_size);
        a->data = grown;
        a->capacity = capacity;
    }
    if (index >= a->count)
        a->count = index + 1;
    return static_cast<char*>(a->data) + static_cast<size_t>(index) * a->element_size;
}

void rfTableArrayFree(RF_TABLE_ARRAY* a)
{
    if (!a || !a->data)
        return;
    if (a->stg)
        qwstg_fee(a->stg, a->data);
    else
        HeapFree(GetProcessHeap(), 0, a->data);
    a->data = nullptr;
    a->count = a->capacity = 0;
}

CrfSGMLTableRenderer::CrfSGMLTableRenderer(int32_t first, int32_t last, int16_t rx, int16_t ry, int32_t resolve_overlaps)
    : first_column(first), last_column(last), cells{nullptr, 0, 0, kGrowth, sizeof(RF_TABLE_CELL), nullptr},
      edges{nullptr, 0, 0, kGrowth, sizeof(RF_TABLE_EDGE), nullptr}, resolution_x(rx), resolution_y(ry),
      resolve(resolve_overlaps)
{
}

CrfSGMLTableRenderer::~CrfSGMLTableRenderer()
{
    rfTableArrayFree(&edges);
    rfTableArrayFree(&cells);
}

void rfTableCellsCollect(CrfSGMLTableRenderer* r)
{
    RF_INSTANCE* g = r ? r->grid : nullptr;
    if (!g)
        return;
    // The grid is made to believe it draws at the layout resolution, so that positions come out in
    // layout units. The picture cache is emptied on both sides of the walk, to keep pictures of
    // one resolution from serving the other.
    const int16_t dx = g->device_dpi_x, sx = g->screen_dpi_x, dy = g->device_dpi_y, sy = g->screen_dpi_y;
    g->device_dpi_x = g->screen_dpi_x = r->resolution_x;
    g->device_dpi_y = g->screen_dpi_y = r->resolution_y;
    rfFreePictureCache(g);
    Collecting s{r, nullptr, 0, false};
    rfForEachObject(g, &s, collectOne, 0);
    g->device_dpi_x = dx;
    g->screen_dpi_x = sx;
    g->device_dpi_y = dy;
    g->screen_dpi_y = sy;
    rfFreePictureCache(g);
    // Done only after the walk, because adding cells can move the array and would leave earlier
    // pointers dangling.
    for (int32_t i = 0; i < r->cells.count; ++i)
        if (RF_OBJECT_CACHE* cache = static_cast<RF_OBJECT_CACHE*>(r->cell(i)->object->size_cache))
            cache->table_cell = r->cell(i);
}

void rfTableResolveOverlap(RF_TABLE_CELL* a, RF_TABLE_CELL* b)
{
    // When one cell lies within the other, one is dropped and none is moved. With equal left edges
    // a narrower active cell goes, such as a at 0 to 50 against b at 0 to 80; otherwise b goes.
    if (inside(a, b) || inside(b, a)) {
        if (a->left == b->left && a->right < b->right)
            a->included = 0;
        else
            b->included = 0;
        return;
    }
    // An overlap one unit wide counts as the last quarter, where both tables say 'R'. For a at 0
    // to 2 and b starting at 1 the plain formula would give 2.
    const int32_t qx = a->right - b->left == 1 ? 3 : quarter(b->left, a->left, a->right);
    if (b->top < a->top) {
        if (b->bottom >= a->bottom) {
            moveRight(b, a->right);
            return;
        }
        const int32_t qy = b->bottom - a->top == 1   ? 0
                           : a->bottom - b->bottom == 1 ? 3
                                                        : quarter(b->bottom, a->top, a->bottom);
        // Say a spans 0 to 100 across and 50 to 90 down, and b starts at x 10 and ends at y 60: qy
        // is 1, qx is 0, index 4 is 'D', and a moves down to start at 60.
        if (kAbove[qy * 4 + qx] == 'D')
            moveDown(a, b->bottom);
        else
            moveRight(b, a->right);
        return;
    }
    int32_t qy = b->top - a->top == 1 ? 0 : a->bottom - b->top == 1 ? 3 : quarter(b->top, a->top, a->bottom);
    // Matters for level cells one unit high: the line above gives them 3, and this puts them side
    // by side instead of below each other.
    if (b->top == a->top && b->bottom == a->bottom)
        qy = 0;
    if (kBelow[qy * 4 + qx] == 'D')
        moveDown(b, a->bottom);
    else
        moveRight(b, a->right);
}

// Repeats the sweep until one finds no overlap. Each sweep stops at its first overlap, because the
// move outdates the sorted events and the tree. Answers 1 if a cell was moved or dropped; a null
// band answers 0, so callers need not test for absent bands.
int rfTableResolveBand(CrfSGMLTableRenderer* r, RF_BAND* band)
{
    if (!r || !band)
        return 0;
    std::vector<RF_TABLE_CELL*> cells = bandCells(r, band);
    int32_t sequence = 0;
    for (RF_TABLE_CELL* c : cells)
        c->sequence = ++sequence;
    int changed = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool overlap = false;
        {
            IntervalTree active;
            for (const Event& e : xEvents(cells)) {
                if (!e.cell->included)
                    continue;
                if (e.end) {
                    active.remove(e.cell);
                    continue;
                }
                if (RF_TABLE_CELL* a = active.overlapping(e.cell)) {
                    rfTableResolveOverlap(a, e.cell);
                    overlap = true;
                    break;
                }
                active.insert(e.cell);
            }
        }
        if (!overlap)
            break;
        changed = 1;
    }
    return changed;
}

void CrfSGMLTableRenderer::BuildTableGrid()
{
    std::vector<RF_TABLE_CELL*> all;
    for (int32_t i = 0; i < cells.count; ++i)
        all.push_back(cell(i));
    if (resolve && grid) {
        int changed = 0;
        for (RF_BAND* b = grid->header_bands; b; b = b->next)
            changed |= rfTableResolveBand(this, b);
        for (RF_BAND* b : {grid->detail_band, grid->footer_band, grid->summary_band})
            changed |= rfTableResolveBand(this, b);
        for (RF_GROUP* gr = grid->groups; gr; gr = gr->next) {
            changed |= rfTableResolveBand(this, gr->header_band);
            changed |= rfTableResolveBand(this, gr->trailer_band);
        }
        (void)changed; /* the events below are made from the cells as they stand */
    }
    rfTableArrayFree(&edges);
    auto* first = static_cast<RF_TABLE_EDGE*>(rfTableArrayAt(&edges, 0));
    if (!first)
        return;
    first->start = 0;
    int32_t previous = 0;
    int32_t c = 0;
    for (const Event& e : xEvents(all)) {
        // A start one unit right of the last boundary joins it, an end does not: after a boundary
        // at 100, a cell starting at 101 shares that column edge, while one ending at 101 makes a
        // new one.
        if (!(e.at == previous || (!e.end && e.at == previous + 1))) {
            edge(c)->end = e.at;
            if (widthKind(e.cell->object))
                edge(c)->object_width = rfAttrForRow(grid, e.cell->object->width);
            RF_TABLE_EDGE* next = static_cast<RF_TABLE_EDGE*>(rfTableArrayAt(&edges, c + 1));
            if (!next)
                return;
            ++c;
            next->start = e.at;
            previous = e.at;
        }
        // The end column is exclusive. Cells at 0 to 50 and 50 to 120 get columns 0 to 1 and 1 to
        // 2, with a column count of 2.
        if (e.end)
            e.cell->end_column = c;
        else
            e.cell->first_column = c;
    }
    column_count = static_cast<int16_t>(c);
    /* 11 a layout unit: the cells were collected at the layout resolution, which makes every
     * unit of the grid a layout unit but pixels, which stay pixels of the screen; those are
     * brought to the layout resolution first */
    const bool pixels = grid && grid->units == kPixelUnits && grid->screen_dpi_x > 0 && resolution_x > 0;
    auto scaled = [&](int32_t x) -> int32_t {
        if (!pixels)
            return kScale * x;
        const int64_t dpi = grid->screen_dpi_x;
        // Half the divisor is added to round to the nearest. At 96 pixels an inch and a layout
        // resolution of 1000, x 48 gives 528048 / 96 = 5500.
        return static_cast<int32_t>((static_cast<int64_t>(x) * resolution_x * kScale + dpi / 2) / dpi);
    };
    // Scaling the edges and then subtracting keeps rounding from adding up: the widths sum exactly
    // to total_width.
    for (int32_t i = 0; i < c; ++i)
        edge(i)->scaled_width = scaled(edge(i)->end) - scaled(edge(i)->start);
    total_width = scaled(previous);
}

CrfSGMLTableRegion::CrfSGMLTableRegion(CrfSGMLTableRenderer* renderer, RF_INSTANCE* grid, RF_BAND* band,
                                       int16_t columns, int32_t a, int32_t b, int32_t word)
    : CrfTextRegion(renderer, grid, band), column_count(columns), pass_a(a), pass_b(b), further(word)
{
    const int32_t limit = grid && grid->definition && grid->definition->text_limit > 0 ? grid->definition->text_limit : 1;
    text_buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(limit)));
}

CrfSGMLTableRegion::~CrfSGMLTableRegion()
{
    if (text_buffer)
        HeapFree(GetProcessHeap(), 0, text_buffer);
    if (matrix)
        HeapFree(GetProcessHeap(), 0, matrix);
}

// Cuts the band at each different top and bottom. Row 0 begins at 0, so cells at 10 to 30 and 30
// to 50 get rows 1 to 2 and 2 to 3, and the gap above them is row 0 of 3.
void CrfSGMLTableRegion::CollectRows()
{
    std::vector<Event> events;
    for (RF_TABLE_CELL* c : bandCells(table(), band_)) {
        events.push_back({c, c->top, false});
        events.push_back({c, c->bottom, true});
    }
    std::sort(events.begin(), events.end(), yBefore);
    int32_t r = 0;
    int32_t previous = 0;
    for (const Event& e : events) {
        if (e.at != previous) {
            ++r;
            previous = e.at;
        }
        if (e.end)
            e.cell->end_row = r;
        else
            e.cell->first_row = r;
    }
    row_count = static_cast<int16_t>(r);
}

// A cell's pointer stands in its top-left slot, the rest of its first row is marked as covered
// from the left and all its lower rows as covered from above. Needs the rows of CollectRows and
// the columns of BuildTableGrid. Where cells still collide, the later one displaces the earlier
// one entirely.
void CrfSGMLTableRegion::BuildCells()
{
    if (matrix)
        HeapFree(GetProcessHeap(), 0, matrix);
    matrix = nullptr;
    matrix_rows = row_count;
    matrix_columns = column_count;
    if (matrix_rows <= 0 || matrix_columns <= 0)
        return;
    matrix = static_cast<uintptr_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                               sizeof(uintptr_t) * static_cast<size_t>(matrix_rows) * matrix_columns));
    if (!matrix)
        return;
    auto at = [&](int32_t r, int32_t c) -> uintptr_t& { return matrix[r * matrix_columns + c]; };
    auto clear = [&](const RF_TABLE_CELL* cell) {
        for (int32_t r = std::max(cell->first_row, 0); r < std::min(cell->end_row, matrix_rows); ++r)
            for (int32_t c = std::max(cell->first_column, 0); c < std::min(cell->end_column, matrix_columns); ++c)
                at(r, c) = 0;
    };
    for (RF_TABLE_CELL* cell : bandCells(table(), band_)) {
        const int32_t r0 = std::max(cell->first_row, 0), r1 = std::min(cell->end_row, matrix_rows);
        const int32_t c0 = std::max(cell->first_column, 0), c1 = std::min(cell->end_column, matrix_columns);
        if (r0 >= r1 || c0 >= c1)
            continue;
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = c0; c < c1; ++c) {
                if (!at(r, c))
                    continue;
                /* the cell that holds the slot goes: its top-left slot, up then left */
                int32_t tr = r, tc = c;
                // The walk follows the marks back: for a cell on rows 1 and 2 and columns 0 and 1,
                // slot (2,1) leads up to (1,1) and then left to (1,0), which holds the pointer.
                while (tr > 0 && at(tr, tc) == RF_TABLE_ABOVE_COVERED)
                    --tr;
                while (tc > 0 && at(tr, tc) == RF_TABLE_LEFT_COVERED)
                    --tc;
                uintptr_t holder = at(tr, tc);
                if (holder && holder != RF_TABLE_ABOVE_COVERED && holder != RF_TABLE_LEFT_COVERED &&
                    holder != RF_TABLE_EMPTY_ROW)
                    clear(reinterpret_cast<RF_TABLE_CELL*>(holder));
                else
                    at(r, c) = 0;
            }
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = c0; c < c1; ++c)
                at(r, c) = r == r0 ? (c == c0 ? reinterpret_cast<uintptr_t>(cell) : RF_TABLE_LEFT_COVERED)
                                   : RF_TABLE_ABOVE_COVERED;
    }
    // Comes after all cells are placed, or the mark would take up free slots. It only says that
    // the first slot is free; cells may still stand further right in that row.
    for (int32_t r = 0; r < matrix_rows; ++r)
        if (!at(r, 0))
            at(r, 0) = RF_TABLE_EMPTY_ROW;
}

void rfRegionLayout(CrfSGMLTableRegion* region)
{
    if (!region)
        return;
    RF_BAND* band = region->band();
    // A band without objects, or less than 2 high, gets no rows; its matrix is left as it was.
    if (!band || !band->first_object || band->height < 2) {
        region->row_count = 0;
        return;
    }
    region->CollectRows();
    region->BuildCells();
}
