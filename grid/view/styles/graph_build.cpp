/* Graph objects built from the rows: whether the graph of the last draw is kept, the rows a graph
 * takes by its range, every graph, axis and text setting handed to the graph engine, and the
 * series, categories and values loaded with the rows sorted and grouped in a copy of the row
 * array. Relies on the evaluator (attributes, roots, aggregates, row comparison), the graph table
 * of graph_objects.cpp and the grid's notifications. */
#include <string.h>

#include <cfloat>

#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

// Turns a graph object's attributes and a span of grid rows into a graph held by the engine.
// rfGraphObjectBuild is the way in: it returns the graph it already holds, or picks the span,
// creates a graph, passes on the settings through applyAxis and dispAttr, and runs loadSeries once
// per series over a sortable copy of the row array. Attribute and value reads depend on
// g->eval_row, which the loading code moves from group to group and EvalRowKeep restores at the
// end. Engine entries are optional function pointers, so each one is tested before it is called.
constexpr uint16_t kGraphDrawing = RF_GRAPHF_DRAWING;
// Remembers that the held graph carries heights computed for a printer, so that the next screen
// draw knows it must set them again.
constexpr uint16_t kPrintHeights = 0x8000u; /* graph_flags: font heights of a print job */
constexpr uint32_t kTransparent = 0x20000000u;
constexpr uint32_t kWishGraphCreate = 0x800000u;
constexpr int kGraphCreateNotify = 2328;
constexpr uint16_t kNodeFlags = 0x0D00u;
constexpr int32_t kSimpleSortLimit = 16000;

const RF_GRAPH_ENGINE& E() { return rfGraphEngine(); }

/* An attribute read for eval_row: missing gives 0, a dynamic one is evaluated. */
int32_t attr(RF_INSTANCE* g, RF_ATTR_VALUE* a) { return rfAttrForRow(g, a); }

// A missing attribute gives the null number, not the 0 that attr gives; applyAxis tests results
// for null as DBL_MAX.
double attrDouble(RF_INSTANCE* g, RF_ATTR_VALUE* a)
{
    if (!a)
        return RF_NULL_NUMBER;
    if (!a->dynamic || !a->expr)
        return rfAttrForRow(g, a);
    RF_EVAL_CONTEXT c = rfEvalContext(g, g->eval_row);
    return rfExprEvalNumber(a->expr, &c);
}

// A missing attribute comes back with both the no-date and the no-time mark, so a caller can test
// either half. The dynamic flag is not looked at: whatever expression there is gets evaluated for
// eval_row.
PSH_TIME attrDateTime(RF_INSTANCE* g, RF_ATTR_VALUE* a)
{
    PSH_TIME none{};
    none.year = PSH_TIME_NO_DATE;
    none.hour = PSH_TIME_NO_TIME;
    if (!a || !a->expr)
        return none;
    RF_EVAL_CONTEXT c = rfEvalContext(g, g->eval_row);
    return rfExprEvalDateTime(a->expr, &c);
}

// A value with the transparent bit set must reach the engine as it is; only the others go through
// rfResolveColor.
uint32_t colour(RF_INSTANCE* g, RF_ATTR_VALUE* a)
{
    const auto v = static_cast<uint32_t>(attr(g, a));
    return (v & kTransparent) ? v : rfResolveColor(v);
}

// The cast is unchecked: the node must be an expression list, as the series, category and values
// of a graph are used here.
RF_EXPR_LISTNODE* list(RF_EXPR_NODE* n) { return reinterpret_cast<RF_EXPR_LISTNODE*>(n); }
int16_t listCount(RF_EXPR_NODE* n) { return n ? list(n)->count : 0; }
// An index outside the list, or a null list, gives null instead of reading past the items.
RF_EXPR_NODE* listEntry(RF_EXPR_NODE* n, int i) { return i >= 0 && i < listCount(n) ? list(n)->items[i] : nullptr; }
/* Entry min(i, count - 1): a list shorter than the series reuses its last expression. */
RF_EXPR_NODE* listEntryClamped(RF_EXPR_NODE* n, int i)
{
    // With 2 entries, index 4 gives entry 1. The test for 0 keeps an empty list from asking for
    // entry -1.
    const int count = listCount(n);
    return count ? listEntry(n, i < count ? i : count - 1) : nullptr;
}

// Sends one block of text attributes to the engine under its element number. The same numbers, 1
// to 9, index the blocks in setFontHeights, so the two must stay in step.
void dispAttr(RF_INSTANCE* g, void* graph, RF_GRAPH_DISPATTR* d, long element, HDC dc)
{
    if (!E().set_display_attributes)
        return;
    BGR_DISPATTR r;
    memset(&r, 0, sizeof r);
    r.text_color = rfResolveColor(static_cast<uint32_t>(attr(g, d->textcolor)));
    r.back_color = colour(g, d->backcolor);
    r.autosize = static_cast<int16_t>(attr(g, d->autosize));
    const int32_t align = attr(g, d->alignment);
    // Codes 1 and 2 trade places between the attribute and the engine; anything else becomes 0.
    r.alignment = align == 1 ? 2 : align == 2 ? 1 : 0;
    r.format = d->format ? rfEvalStringAttr(g, d->format) : nullptr;
    rfFontAttrToLogFont(g, &d->font, &r.font, dc);
    r.display_expression = d->displayexpression ? rfEvalStringAttr(g, d->displayexpression) : nullptr;
    E().set_display_attributes(graph, element, &r);
}

int sortCode(int32_t v) { return v == 1 || v == 2 ? v : 0; }

// Ids are 0 for series, 1 for category and 2 for values. An axis whose list has no first
// expression gets no settings at all, not even its display attributes.
void applyAxis(RF_INSTANCE* g, RF_GOB_GRAPH* p, void* graph, RF_GRAPH_AXIS* a, long id, HDC dc)
{
    RF_EXPR_NODE* expressions = id == 0 ? p->series : id == 1 ? p->category : p->values;
    RF_EXPR_NODE* first = listEntry(expressions, 0);
    if (!first)
        return;
    const RF_EXPR_TYPE t = rfExprNodeType(first);
    // The first expression alone decides the data type of the axis, even when the list has more
    // entries. String and boolean share code 1, and a type outside the four cases gives 0.
    const long type = t == RF_TYPE_STRING || t == RF_TYPE_BOOLEAN ? 1 : t == RF_TYPE_NUMBER ? 2
                      : t == RF_TYPE_DATE                         ? 3 : t == RF_TYPE_TIME ? 5 : 0;
    auto data_type = id == 0 ? E().set_series_data_type : id == 1 ? E().set_category_data_type : E().set_value_data_type;
    if (data_type)
        data_type(graph, type);
    // A missing attribute makes no engine call, so the engine keeps its own setting. The value
    // argument is computed before this test runs, which is why the helpers that compute it must
    // accept a null attribute.
    auto set = [&](RF_ATTR_VALUE* v, void (*row)(void*, long, long), long value) {
        if (v && row)
            row(graph, id, value);
    };
    auto line = [&](RF_ATTR_VALUE* v) { return v ? static_cast<long>(rfGraphLineCode(attr(g, v))) : 0L; };
    set(a->autoscale, E().axis_auto_scale, static_cast<int16_t>(attr(g, a->autoscale)));
    set(a->droplines, E().axis_drop_lines, line(a->droplines));
    set(a->frame, E().axis_frame, line(a->frame));
    if (a->label && E().axis_label)
        E().axis_label(graph, id, rfEvalStringAttr(g, a->label));
    set(a->majordivisions, E().axis_major_divs, attr(g, a->majordivisions));
    set(a->majorgridline, E().axis_major_grid_line, line(a->majorgridline));
    set(a->majortic, E().axis_major_tic, a->majortic ? rfGraphTicCode(attr(g, a->majortic)) : 0);
    // With both limits present they go out in one call, a null one replaced by 0: a null minimum
    // with a maximum of 50 gives 0 to 50.
    if (a->maximumvalue && a->minimumvalue) {
        double mn = attrDouble(g, a->minimumvalue), mx = attrDouble(g, a->maximumvalue);
        if (mn == DBL_MAX)
            mn = 0;
        if (mx == DBL_MAX)
            mx = 0;
        if (E().axis_min_max_val)
            E().axis_min_max_val(graph, id, &mn, &mx);
    } else if (a->maximumvalue) {
        double mx = attrDouble(g, a->maximumvalue);
        if (E().axis_max_val)
            E().axis_max_val(graph, id, &mx);
    } else if (a->minimumvalue) {
        double mn = attrDouble(g, a->minimumvalue);
        if (E().axis_min_val)
            E().axis_min_val(graph, id, &mn);
    }
    if (a->minvaldatetime || a->maxvaldatetime) {
        PSH_TIME mn = attrDateTime(g, a->minvaldatetime), mx = attrDateTime(g, a->maxvaldatetime);
        // Presence is judged on the evaluated year, so an expression that yields no date counts as
        // a missing limit. With both present only the combined entry is tried; the single ones
        // need exactly one limit.
        const bool has_min = mn.year != PSH_TIME_NO_DATE, has_max = mx.year != PSH_TIME_NO_DATE;
        if (has_min && has_max && E().axis_min_max_datetime)
            E().axis_min_max_datetime(graph, id, &mn, &mx);
        else if (has_max && !has_min && E().axis_max_datetime)
            E().axis_max_datetime(graph, id, &mx);
        else if (has_min && !has_max && E().axis_min_datetime)
            E().axis_min_datetime(graph, id, &mn);
    }
    set(a->minordivisions, E().axis_minor_divs, attr(g, a->minordivisions));
    set(a->minorgridline, E().axis_minor_grid_line, line(a->minorgridline));
    set(a->minortic, E().axis_minor_tic, a->minortic ? rfGraphTicCode(attr(g, a->minortic)) : 0);
    set(a->originline, E().axis_origin_line, line(a->originline));
    set(a->primaryline, E().axis_primary_line, line(a->primaryline));
    if (a->roundto && E().axis_round_to) {
        const double v = attrDouble(g, a->roundto);
        E().axis_round_to(graph, id, v == DBL_MAX ? 0 : v);
    }
    if (a->roundtounit) {
        // Units 1 to 7 pass unchanged; any other value falls back to 0.
        const int32_t v = attr(g, a->roundtounit);
        set(a->roundtounit, E().axis_round_to_unit, v >= 1 && v <= 7 ? v : 0);
    }
    if (a->scaletype) {
        // Shifted down by one: 1, 2, 3 become 0, 1, 2. An out-of-range code also gives 0, the same
        // as code 1.
        const int32_t v = attr(g, a->scaletype);
        set(a->scaletype, E().axis_scale_type, v >= 1 && v <= 3 ? v - 1 : 0);
    }
    if (a->scalevalue) {
        // Codes 2, 3, 4 become 1, 2, 3, while 1 and everything out of range become 0.
        const int32_t v = attr(g, a->scalevalue);
        set(a->scalevalue, E().axis_value_type, v >= 2 && v <= 4 ? v - 1 : 0);
    }
    set(a->secondaryline, E().axis_secondary_line, line(a->secondaryline));
    set(a->shadebackedge, E().axis_shade_back_edge, static_cast<int16_t>(attr(g, a->shadebackedge)));
    set(a->displayeverynlabels, E().axis_label_every_n, attr(g, a->displayeverynlabels));
    if (id == 1) {
        dispAttr(g, graph, &a->dispattr, 6, dc);
        dispAttr(g, graph, &a->labeldispattr, 3, dc);
        if (E().set_category_sort)
            E().set_category_sort(graph, sortCode(attr(g, p->category_sort)));
    } else if (id == 2) {
        dispAttr(g, graph, &a->dispattr, 7, dc);
        dispAttr(g, graph, &a->labeldispattr, 4, dc);
    } else {
        dispAttr(g, graph, &a->dispattr, 5, dc);
        dispAttr(g, graph, &a->labeldispattr, 2, dc);
        if (E().set_series_sort)
            E().set_series_sort(graph, sortCode(attr(g, p->series_sort)));
    }
}

/* One value of a data item for eval_row; *text is the text to free after the insert. */
struct ItemValue {
    // data may point at number or time in this same struct, so the struct must stay in place for
    // as long as the node, or a copy of the node, is in use.
    RF_GRAPH_VALUE_NODE node{};
    double number = 0;
    PSH_TIME time{};
    char* text = nullptr;
};

// Evaluates the expression for eval_row and sets the node's type code, data pointer and null flag
// to match. Only the text case allocates; the caller releases it with freeText.
void evaluateValue(RF_INSTANCE* g, RF_EXPR_NODE* e, ItemValue* v)
{
    RF_EVAL_CONTEXT c = rfEvalContext(g, g->eval_row);
    v->node.flags = kNodeFlags;
    bool null = false;
    switch (rfExprNodeType(e)) {
    case RF_TYPE_NUMBER:
        v->number = rfExprEvalNumber(e, &c);
        v->node.data = &v->number;
        v->node.type = 4;
        null = v->number == DBL_MAX;
        break;
    case RF_TYPE_TIME:
        v->time = rfExprEvalDateTime(e, &c);
        v->node.data = &v->time;
        v->node.type = 13;
        // A time is null by its hour and a date by its year, because each type leaves the other
        // half of the PSH_TIME without meaning for the test.
        null = v->time.hour == PSH_TIME_NO_TIME;
        break;
    case RF_TYPE_DATE:
        v->time = rfExprEvalDateTime(e, &c);
        v->node.data = &v->time;
        v->node.type = 14;
        null = v->time.year == PSH_TIME_NO_DATE;
        break;
    // Strings, booleans and all remaining types are handed over as text; a null pointer from the
    // conversion counts as a null value.
    default:
        v->text = rfValueToTextAt(g, e, g->eval_row);
        v->node.data = v->text;
        v->node.type = 6;
        null = !v->text;
        break;
    }
    // Bit 1 is what loadSeries looks for after the insert to mark the item null.
    if (null)
        v->node.flags |= 1u;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void freeText(RF_INSTANCE* g, char*& text)
{
    if (text)
        qwstg_fee(g->stg, text);
    text = nullptr;
}

// The name is evaluated at eval_row, so the caller must first move that to a row of the new
// series. Without an expression, or with a null name, the series is created with an empty name.
long createSeries(RF_INSTANCE* g, void* graph, RF_EXPR_NODE* series_expr)
{
    char* name = series_expr ? rfValueToTextAt(g, series_expr, g->eval_row) : nullptr;
    const long id = E().create_series ? E().create_series(graph, name ? name : "", 0) : 0;
    freeText(g, name);
    return id;
}

/* Loads series index from the n rows of the range that starts at row first (rows: where they stand
 * in the copy of the row array, sorted there). */
void loadSeries(RF_INSTANCE* g, void* graph, RF_GOB* o, RF_ROW** rows, int32_t first, int32_t n, int16_t index)
{
    auto* p = static_cast<RF_GOB_GRAPH*>(o->part);
    RF_EXPR_NODE* category = listEntryClamped(p->category, index);
    // Category and value reuse their last entry when the lists are shorter than the series list;
    // the series expression itself is looked up unclamped.
    RF_EXPR_NODE* value = listEntryClamped(p->values, index);
    if (!category || !value)
        return;
    RF_GRAPH_SORT_CTX ctx{};
    ctx.object = o;
    ctx.eval = rfEvalContext(g, 0);
    ctx.series_index = index;
    const bool aggregate = rfExprHasAggregate(value) != 0;
    // Three cases: no aggregate and no series makes every row an item; an aggregate sorts the rows
    // so that equal ones stand together; a series without an aggregate keeps the row order, and
    // neighbours that compare equal still share one item.
    if (!aggregate && !p->series) {
        ctx.every_row = 1;
    } else if (aggregate) {
        void** array = reinterpret_cast<void**>(rows);
        const bool simple = attr(g, p->category_sort) == 0;
        // The smaller sorts take the count as an unsigned short, so the limit must stay below
        // 65536; longer ranges use the huge variants.
        if (n > kSimpleSortLimit)
            (simple ? sh_hugesimplesort_param : sh_hugeheapsort_param)(&ctx, array, n, rfGraphSortCmp);
        else
            (simple ? sh_simplesort_param : sh_heapsort_param)(&ctx, array, static_cast<unsigned short>(n),
                                                                 rfGraphSortCmp);
    }
    RF_EXPR_NODE* series_expr = listEntry(p->series, index);
    g->eval_row = first;
    long series = createSeries(g, graph, series_expr);
    // Inserts the rows from start up to, but not including, end as one item of the current series.
    // Positions are relative to the range, and first turns them into buffer rows. series is
    // captured by reference, so the item lands in whichever series is open at the call.
    auto close = [&](int32_t start, int32_t end) {
        // The aggregates are computed over the group before the value is evaluated, so that the
        // value reads this group's result; the group's first row supplies everything else.
        rfAggrEvaluate(g, o, first + start, first + end);
        g->eval_row = first + start;
        ItemValue nodes[2];
        evaluateValue(g, category, &nodes[0]);
        evaluateValue(g, value, &nodes[1]);
        // The copied nodes still point into nodes and its texts, so the texts are freed only after
        // the engine calls below.
        RF_GRAPH_VALUE_NODE pair[2] = {nodes[0].node, nodes[1].node};
        const long item = E().insert_item ? E().insert_item(graph, series, 0, pair, 2) : 0;
        // One null half, category or value, is enough to mark the whole item null.
        if (((pair[0].flags | pair[1].flags) & 1u) && E().set_item_null)
            E().set_item_null(graph, series, item);
        freeText(g, nodes[0].text);
        freeText(g, nodes[1].text);
    };
    int32_t start = 0;
    // Each pass compares neighbours and closes a group at a break. For categories A, A, B: k = 1
    // is equal, k = 2 closes rows 0 to 1, and the call after the loop closes row 2.
    for (int32_t k = 1; k < n; ++k) {
        if (!ctx.every_row && rfGraphSortCmp(&ctx, rows[k - 1], rows[k]) == 0)
            continue;
        close(start, k);
        // series_changed still holds the result of the comparison above. With every_row set no
        // comparison runs and it stays 0, so one series takes all rows. The old group has to be
        // closed first, since it belongs to the old series and close moves eval_row.
        if (ctx.series_changed) {
            g->eval_row = first + k;
            series = createSeries(g, graph, series_expr);
        }
        start = k;
    }
    if (n > 0)
        close(start, n);
}

void setFontHeights(RF_INSTANCE* g, RF_GOB_GRAPH* p, void* graph, HDC dc)
{
    if (!E().set_font_height)
        return;
    // The position plus one is the element number used with dispAttr, so reordering this table
    // would give heights to the wrong texts.
    RF_GRAPH_DISPATTR* blocks[9] = {&p->title_dispattr,           &p->series_axis.labeldispattr,
                                    &p->category_axis.labeldispattr, &p->values_axis.labeldispattr,
                                    &p->series_axis.dispattr,       &p->category_axis.dispattr,
                                    &p->values_axis.dispattr,       &p->legend_dispattr,
                                    &p->pie_dispattr};
    for (int i = 0; i < 9; ++i)
        E().set_font_height(graph, i + 1, rfGraphFontHeight(g, dc, static_cast<int16_t>(attr(g, blocks[i]->font.height))));
}

/* The object's graphs destroyed as rfGraphControlFree does, but also while it is being drawn. */
void freeGraphsNow(RF_INSTANCE* g, RF_GOB_GRAPH* p)
{
    // rfGraphControlFree returns without freeing while the drawing flag is set, and
    // rfDrawGraphObject sets that flag before it calls the build; hence this version without the
    // test.
    auto** table = static_cast<RF_GRAPH_ENTRY**>(p->graphs);
    for (int32_t i = 0; table && i < p->graph_count; ++i) {
        if (!table[i])
            continue;
        if (E().destroy_graph)
            E().destroy_graph(table[i]->graph);
        qwstg_fee(g->stg, table[i]);
    }
    if (table)
        qwstg_fee(g->stg, table);
    // Table and count are cleared together, so a later free or reuse test finds no graph.
    p->graphs = nullptr;
    p->graph_count = 0;
}

/* Whether a row starts a group of the level or an outer one in this grid's layout. */
bool startsGroup(RF_INSTANCE* g, int32_t row, int level)
{
    // Outer groups have lower levels, so a break at level 0 also ends a group of level 1. A row
    // without a layout line or a break starts nothing.
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    auto* breaks = line ? static_cast<RF_GROUP_BREAK*>(line->group_break) : nullptr;
    return breaks && breaks->starts && breaks->starts->level <= level;
}

/* The copy stands in for the definition's rows while the data loads, lent by their owner (no
 * script function called meanwhile changes them); on every way out the rows are put back and the
 * copy freed. */
struct RowsSwap {
    RF_INSTANCE* g;
    RF_BUFFER* buffer;
    RF_ROW** saved;
    RF_ROW** copy;
    const RF_HOT_ROWS* hot; /* none while the copy stands in */
    int32_t hot_count;
    RF_INSTANCE* owner;
    // The old array, the hot block and its count are taken in the initializer list, before the
    // body replaces the one and cuts the other.
    RowsSwap(RF_INSTANCE* grid, RF_BUFFER* rows, RF_ROW** in_place)
        : g(grid), buffer(rows), saved(rows->rows), copy(in_place), hot(rows->hot.block),
          hot_count(rows->hot.count()), owner(rfDataOwner(grid))
    {
        // The lend begins before the swap and ends after the rows are back, so the owner's rows
        // count as lent for the whole time the copy is in place.
        rfRowsLend(owner);
        buffer->rows = copy;
        rfHotRowsCut(*buffer, 0);
    }
    ~RowsSwap()
    {
        /* the rows put back before they are given back: the end of the lend releases the grids of
         * the rows that went meanwhile, their owner among them */
        if (rfIsInstance(g)) {
            // The buffer belongs to the grid's definition and the copy to its storage, so both are
            // touched only while the grid still exists.
            buffer->rows = saved;
            rfHotRowsPutBack(*buffer, hot, hot_count);
            qwstg_fee(g->stg, copy);
        }
        // Tested apart from g because the rows may be owned by another grid.
        if (rfIsInstance(owner))
            rfRowsGiveBack(owner, g);
    }
    // A second object would put the rows back and free the copy twice.
    RowsSwap(const RowsSwap&) = delete;
    RowsSwap& operator=(const RowsSwap&) = delete;
};

// Restores eval_row on every return and on an exception. The grid is tested first because the
// build can release it before this destructor runs.
struct EvalRowKeep {
    RF_INSTANCE* g;
    int32_t saved;
    ~EvalRowKeep()
    {
        if (rfIsInstance(g))
            g->eval_row = saved;
    }
};

} // namespace

// 1 gives 0, 3 to 14 move down by one, 15 and 16 stay, 17 gives 14, and all others, 2 among them,
// give 1. Other code here tests the results 12, 13 and 14, which come from the attribute values
// 13, 14 and 17.
int rfGraphTypeCode(int code)
{
    if (code == 1)
        return 0;
    if (code >= 3 && code <= 14)
        return code - 1;
    if (code == 15 || code == 16)
        return code;
    return code == 17 ? 14 : 1;
}

// Attribute 0 maps to 5 and 2 to 5 map to 1 to 4; 1 and unknown codes give 0.
int rfGraphLineCode(int code)
{
    switch (code) {
    case 0: return 5;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
    }
}

// 1, 2 and 4 move down by one; 3 and any unknown code give 2.
int rfGraphTicCode(int code) { return code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 3 : 2; }

// A value of 0 or more is in grid units; a negative one is in points and stays negative, as in a
// LOGFONT height. At 96 dpi, -12 becomes -16; a zoom of 150 makes it -24, and a preview zoom of 50
// brings it to -12. A zoom of 0 counts as not set.
int16_t rfGraphFontHeight(RF_INSTANCE* g, HDC dc, int value)
{
    if (value >= 0)
        return static_cast<int16_t>(rfUnitsToDeviceY(g, value));
    int32_t h = -MulDiv(-value, GetDeviceCaps(dc, LOGPIXELSY), 72);
    if (g->zoom_percent)
        h = h * g->zoom_percent / 100;
    if ((g->view_flags & RF_VIEW_PRINT_PREVIEW) && g->print_zoom_percent)
        h = g->print_zoom_percent * h / 100;
    return static_cast<int16_t>(h);
}

// Serves both as the sort order and as the test for a group break in loadSeries. Rows are ordered
// by series, then by category within a series, and series_changed reports which of the two made
// the last pair differ.
int QWAPI rfGraphSortCmp(void* context, void* a, void* b)
{
    auto* ctx = static_cast<RF_GRAPH_SORT_CTX*>(context);
    auto* p = static_cast<RF_GOB_GRAPH*>(ctx->object->part);
    RF_EXPR_NODE* series = listEntry(p->series, ctx->series_index);
    RF_EXPR_NODE* category = listEntryClamped(p->category, ctx->series_index);
    int result = 0;
    ctx->series_changed = 0;
    if (series) {
        result = rfCompareRows(&ctx->eval, series, static_cast<RF_ROW*>(a), static_cast<RF_ROW*>(b), nullptr);
        ctx->series_changed = result != 0;
    }
    if (!result && category)
        result = rfCompareRows(&ctx->eval, category, static_cast<RF_ROW*>(a), static_cast<RF_ROW*>(b), nullptr);
    // For this type rows that tie are reported as different, so loadSeries never merges them and
    // each row becomes its own item.
    if (!result && rfGraphTypeCode(static_cast<int16_t>(rfAttrForRow(ctx->eval.grid, p->graph_type))) == 13)
        result = -1;
    return result;
}

// The returned graph stays owned by the object's table, so callers must not destroy it. Null means
// that the object is no graph, that the graph could not be made, or that the grid was released
// while its data loaded.
void* rfGraphObjectBuild(RF_INSTANCE* g, RF_GOB* o, int32_t row, long width, long height, HDC dc)
{
    if (!o || o->kind != RF_KIND_GRAPH || !o->part)
        return nullptr;
    auto* p = static_cast<RF_GOB_GRAPH*>(o->part);
    EvalRowKeep keep{g, g->eval_row};
    const bool printing = (g->view_flags & RF_VIEW_PRINTING) != 0;
    RF_DEFINITION* def = g->definition;
    RF_BUFFER* primary = &def->buffers[RF_PRIMARY];
    bool keeps = false;
    // Only a graph over all rows can outlive a draw. In a nested grid that also needs a parent of
    // presentation style 5 that is not nested itself; otherwise the graph is built again each
    // time.
    if (p->range == 0) {
        if (!(g->view_flags2 & RF_VIEW2_NESTED_CHILD)) {
            keeps = true;
        } else if (auto* placement = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement)) {
            RF_INSTANCE* parent = placement->parent;
            keeps = parent && parent->presentation_style == 5 && !(parent->view_flags2 & RF_VIEW2_NESTED_CHILD);
        }
    }
    int32_t first = 0, end = 0;
    if (keeps) {
        if (p->graph_count && p->graphs) {
            void* graph = static_cast<RF_GRAPH_ENTRY**>(p->graphs)[0]->graph;
            // A kept graph is reused without reading the rows, but its font heights depend on the
            // device: they are set for every print draw, and once more on the first screen draw
            // after printing.
            if (printing) {
                setFontHeights(g, p, graph, dc);
                p->graph_flags |= kPrintHeights;
            } else if (p->graph_flags & kPrintHeights) {
                setFontHeights(g, p, graph, dc);
                p->graph_flags &= ~kPrintHeights;
            }
            return graph;
        }
        end = primary->count;
    } else {
        freeGraphsNow(g, p);
        // A negative range takes the visible rows. The last visible row is inclusive, so one is
        // added; with no visible row the range is empty.
        if (p->range < 0) {
            first = def->first_visible_row;
            end = first < 0 ? 0 : def->last_visible_row + 1;
            if (first < 0)
                first = 0;
        } else if (primary->count > 0) {
            // A positive range names a group level counted from 1. The scans run back from the row
            // to the group's start and forward to the next one: with starts at 0, 4 and 9, row 6
            // gives rows 4 to 8. Without a break they stop at the ends of the buffer.
            const int level = p->range - 1;
            // The row is clamped into the buffer so that both scans start from an existing row.
            const int32_t r = row < 0 ? 0 : row >= primary->count ? primary->count - 1 : row;
            first = 0;
            for (int32_t k = r; k >= 1; --k)
                if (startsGroup(g, k, level)) {
                    first = k;
                    break;
                }
            end = primary->count;
            for (int32_t k = r + 1; k < primary->count; ++k)
                if (startsGroup(g, k, level)) {
                    end = k;
                    break;
                }
        }
    }
    if (printing)
        p->graph_flags |= kPrintHeights;
    else
        p->graph_flags &= ~kPrintHeights;

    /* A graph that cannot be made or kept leaves the object without one: its border is drawn. */
    if (!E().create_graph)
        return nullptr;
    auto** table = static_cast<RF_GRAPH_ENTRY**>(qwstg_alc(g->stg, sizeof(RF_GRAPH_ENTRY*), g->stg_pool));
    auto* entry = table ? static_cast<RF_GRAPH_ENTRY*>(qwstg_alc(g->stg, sizeof(RF_GRAPH_ENTRY), g->stg_pool)) : nullptr;
    // create_graph takes the height before the width, the reverse of show_graph.
    void* graph = entry ? E().create_graph(g->session, g->stg, g->hwnd, height, width) : nullptr;
    // Nothing is stored in the object yet, so freeing the two blocks is enough to undo the
    // attempt.
    if (!graph) {
        if (entry)
            qwstg_fee(g->stg, entry);
        if (table)
            qwstg_fee(g->stg, table);
        return nullptr;
    }
    entry->zero = 0;
    entry->graph = graph;
    table[0] = entry;
    // From here the object owns the graph, and the freeing functions can find it even if loading
    // the data ends early.
    p->graphs = table;
    p->graph_count = 1;

    const int type = rfGraphTypeCode(static_cast<int16_t>(attr(g, p->graph_type)));
    if (E().set_graph_type)
        E().set_graph_type(graph, type);
    if (E().set_border)
        E().set_border(graph, 0);
    if (E().set_all_colors)
        E().set_all_colors(graph, rfResolveColor(static_cast<uint32_t>(attr(g, o->color))));
    if (E().set_all_bk_colors)
        E().set_all_bk_colors(graph, static_cast<long>(colour(g, p->back_color)));
    if (E().set_shade_color)
        E().set_shade_color(graph, static_cast<long>(colour(g, p->shade_color)));
    auto optional = [&](RF_ATTR_VALUE* v, void (*row)(void*, long), long value) {
        if (v && row)
            row(graph, value);
    };
    optional(p->perspective, E().set_perspective, static_cast<int16_t>(attr(g, p->perspective)));
    optional(p->rotation, E().set_rotation, static_cast<int16_t>(attr(g, p->rotation)));
    optional(p->depth, E().set_depth, static_cast<int16_t>(attr(g, p->depth)));
    optional(p->elevation, E().set_elevation, static_cast<int16_t>(attr(g, p->elevation)));
    optional(p->spacing, E().set_gap, attr(g, p->spacing));
    optional(p->overlap_percent, E().set_overlap, attr(g, p->overlap_percent));
    if (p->title && E().set_title)
        E().set_title(graph, rfEvalStringAttr(g, p->title));
    if (E().set_null_data_plot_option)
        E().set_null_data_plot_option(graph, (p->graph_flags & RF_GRAPHF_PLOTNULLDATA) ? 1 : 0);

    applyAxis(g, p, graph, &p->series_axis, 0, dc);
    applyAxis(g, p, graph, &p->category_axis, 1, dc);
    applyAxis(g, p, graph, &p->values_axis, 2, dc);
    if (p->legend) {
        // Legend codes 0 to 3 pass unchanged; any other gives 4.
        const int32_t legend = attr(g, p->legend);
        optional(p->legend, E().set_legend, legend >= 0 && legend <= 3 ? legend : 4);
    }
    dispAttr(g, graph, &p->title_dispattr, 1, dc);
    dispAttr(g, graph, &p->legend_dispattr, 8, dc);
    // Element 9 takes the pie attributes only for types 12 and 14 with a text or back colour set;
    // otherwise it repeats those of the legend.
    const bool pie = (type == 12 || type == 14) && (p->pie_dispattr.textcolor || p->pie_dispattr.backcolor);
    dispAttr(g, graph, pie ? &p->pie_dispattr : &p->legend_dispattr, 9, dc);

    const int32_t n = end - first;
    // An empty range still gives a graph with all its settings, only without data.
    if (n > 0 && p->category && p->values) {
        /* the whole array, the range sorted in its place: an expression reaching past the range (a
         * row above or below, an aggregate of all rows) reads the grid's row there, and every row
         * the buffer counts is in the copy */
        const int32_t count = primary->count;
        // Only the pointers are copied; the rows themselves are shared with the buffer.
        auto** copy = static_cast<RF_ROW**>(qwstg_alc(g->stg, static_cast<size_t>(count) * sizeof(RF_ROW*), g->stg_pool));
        if (copy) {
            memcpy(copy, primary->rows, static_cast<size_t>(count) * sizeof(RF_ROW*));
            // The inner scope matters: the destructor must put the rows back before the deferred
            // release below is looked at.
            RowsSwap swap(g, primary, copy);
            const int16_t series = listCount(p->series);
            // Without a series list there is still one pass, which loads everything into an
            // unnamed series.
            for (int16_t i = 0; i < (series > 0 ? series : 1); ++i)
                loadSeries(g, graph, o, copy + first, first, n, i);
        }
        /* a grid that a host callback destroyed while its rows were lent goes now, with the graph it
         * keeps, unless a frame or a script function still holds it and releases it as it leaves */
        if (g->release_deferred && rfReleaseIfDeferred(g))
            return nullptr;
    }
    // Reached only for a newly built graph; a kept one has returned earlier and sends no
    // notification.
    if (g->event_mask[0] & kWishGraphCreate)
        rfNotifyAfterEvent(g, kGraphCreateNotify);
    return graph;
}
