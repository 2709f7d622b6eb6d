/* What lies under a point of a grid window: the row (from the row rectangles of the visible rows,
 * both ends included), the column or table-blob object whose cell contains the point (right and
 * bottom edges outside), the editable cell, the band and object under the mouse, and the clicked
 * row and column that a click leaves. Rectangles come from the presentation's rows. */
#include <stdio.h>
#include <initializer_list>
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"


namespace {

// A tab_sequence equal to this value keeps a column out of rfCellAtPoint, just as 0 does.
constexpr int16_t kNotInSequence = 32766;
// The size passed to every snprintf into a caller's text here, so the buffers given to the two
// under-mouse workers must hold at least 256 bytes.
constexpr size_t kPointerText = 256;

// An object without a visibility expression counts as visible. The expression is evaluated for the
// grid's eval_row, so the caller sets that first.
bool isVisible(RF_INSTANCE* g, RF_GOB* o) { return !o->visible || rfEvalNumericAttr(g, o->visible) != 0; }

/* The visible row (0-based) whose rectangle holds y; -1 for none. */
int32_t rowAt(RF_INSTANCE* g, int y)
{
    RF_DEFINITION* def = g->definition;
    const auto& hooks = rfDataHooks();
    int32_t count = rfDataOwner(g)->definition->buffers[RF_PRIMARY].count;
    if (!count || def->first_visible_row < 0 || !hooks.row_rect)
        return -1;
    // last_visible_row may lie past the rows: with 10 rows and a last visible row of 12 the scan
    // ends at row 9.
    int32_t last = def->last_visible_row < count ? def->last_visible_row : count - 1;
    // Since both ends of a rectangle count, a y on an edge shared by two rows goes to the upper
    // one, which is tested first.
    for (int32_t r = def->first_visible_row; r <= last; ++r) {
        RECT rect;
        if (hooks.row_rect(g, r, &rect) && y >= rect.top && y <= rect.bottom)
            return r;
    }
    return -1;
}

/* The first visible column or table-blob object of the detail band whose cell in row holds the point. */
RF_GOB* objectAt(RF_INSTANCE* g, int32_t row, POINT point)
{
    const auto& hooks = rfDataHooks();
    if (!hooks.cell_rect || !g->detail_band)
        return nullptr;
    // Visibility can differ from row to row, so eval_row is moved to the tested row for the loop
    // and put back afterwards. The loop ends through its condition, not a return, so the restore
    // always runs.
    int32_t saved = g->eval_row;
    g->eval_row = row;
    RF_GOB* hit = nullptr;
    for (RF_GOB* o = g->detail_band->first_object; o && !hit; o = o->next) {
        if (o->kind != RF_KIND_COLUMN && o->kind != RF_KIND_TABLEBLOB)
            continue;
        RECT rect;
        if (isVisible(g, o) && hooks.cell_rect(g, o, row, &rect) && PtInRect(&rect, point))
            hit = o;
    }
    g->eval_row = saved;
    return hit;
}

// The 1-based column number behind an object; 0 means no object, or one that is neither a column
// nor a table blob with its part.
int columnOf(RF_GOB* o)
{
    if (RF_GOB_COLUMN* part = rfColumnPart(o))
        return part->column;
    if (o && o->kind == RF_KIND_TABLEBLOB && o->part)
        return static_cast<RF_GOB_TABLEBLOB*>(o->part)->column;
    return 0;
}

/* The band and row under the mouse cursor, from the presentation; false without it. */
bool bandAtCursor(RF_INSTANCE* g, RF_BAND** band, int32_t* row, POINT* point)
{
    const auto& hooks = rfDataHooks();
    GetCursorPos(point);
    // For a nested child with a window the point is converted to the parent window's coordinates,
    // otherwise to the grid's own. With no window at all it stays in screen coordinates.
    HWND window = rfIsNestedChild(g) && g->hwnd ? GetParent(g->hwnd) : g->hwnd;
    if (window)
        ScreenToClient(window, point);
    return hooks.band_at_point && hooks.band_at_point(g, *point, band, row);
}

} // namespace

// Leaves its answer in click_row (1-based, 0 for no row) and click_object (null for none), which
// the callers read and may then reset. Both are cleared first, so an early return reads as a miss.
// A row can be hit without an object.
void rfHitTestRowCol(RF_INSTANCE* g, int x, int y)
{
    g->click_row = 0;
    g->click_object = nullptr;
    RECT client{};
    if (g->hwnd && GetClientRect(g->hwnd, &client) && (x > client.right || y > client.bottom))
        return;
    int32_t row = rowAt(g, y);
    if (row < 0)
        return;
    // Unlike objectAt, this does not restore eval_row: after a hit the grid goes on evaluating for
    // the row found.
    g->eval_row = row;
    g->click_row = row + 1;
    RF_GOB* o = objectAt(g, row, POINT{x, y});
    g->click_object = o;
    // A column may show a data row further down within its detail: on visible row 4 (0-based) with
    // row_in_detail 2, click_row becomes 5 + 2 = 7.
    if (RF_GOB_COLUMN* part = rfColumnPart(o))
        g->click_row += part->row_in_detail;
}

// Answers 1 only for a cell the user may enter, and writes *row and *tab only then. *row is the
// visible row, without row_in_detail, and *tab the 0-based position in tab_columns, so both
// compare directly with current_row and current_column.
int rfCellAtPoint(RF_INSTANCE* g, int x, int y, int32_t* row, int* tab)
{
    int32_t r = rowAt(g, y);
    RF_GOB* o = r >= 0 ? objectAt(g, r, POINT{x, y}) : nullptr;
    RF_GOB_COLUMN* part = rfColumnPart(o);
    RF_DEFINITION* def = g->definition;
    if (!part || part->tab_sequence == kNotInSequence || part->tab_sequence == 0)
        return 0;
    // The last detail may be only partly filled: with 6 rows, visible row 4 and row_in_detail 2
    // point at row 6, which does not exist.
    if (r + part->row_in_detail >= rfDataOwner(g)->definition->buffers[RF_PRIMARY].count)
        return 0;
    int index = -1;
    for (int i = 0; i < def->tab_column_count && index < 0; ++i)
        if (def->tab_columns[i] == o)
            index = i;
    if (index < 0)
        return 0;
    // The current cell stays reachable even if its protect expression now answers non-zero.
    bool current = r == def->current_row && index == def->current_column;
    // The protect expression has to see the data row the cell shows, not the visible row. eval_row
    // keeps this value on return.
    g->eval_row = r + part->row_in_detail;
    if (part->protect && rfEvalNumericAttr(g, part->protect) != 0 && !current)
        return 0;
    *row = r;
    *tab = index;
    return 1;
}

// Answers 1 as soon as a row is hit, even if *column stays 0 because no column lies there. Either
// output pointer may be null.
long rfGetRowColUnderPointWorker(RF_INSTANCE* g, long x, long y, long* row, short* column)
{
    if (row)
        *row = 0;
    if (column)
        *column = 0;
    rfHitTestRowCol(g, static_cast<int>(x), static_cast<int>(y));
    if (row)
        *row = g->click_row;
    if (column)
        *column = static_cast<short>(columnOf(g->click_object));
    long answer = g->click_row > 0 ? 1 : 0;
    // The hit is used up here: a later rfOpGetClickedRow answers -1, distinct from the 0 a missed
    // hit test leaves.
    g->click_row = -1;
    g->click_object = nullptr;
    return answer;
}

// Answers 0 only when the point is in the current cell. Any other place, including a cell that
// cannot be entered, counts as outside.
long rfIsPointOutsideEditColWorker(RF_INSTANCE* g, long x, long y)
{
    int32_t row = -1;
    int tab = -1;
    if (rfCellAtPoint(g, static_cast<int>(x), static_cast<int>(y), &row, &tab) &&
        row == g->definition->current_row && tab == g->definition->current_column)
        return 0;
    return 1;
}

// Writes the band name, a tab and the 1-based row. A group's header with level 0 on row index 4
// gives "header.1", a tab and 5.
long rfGetBandUnderMouseWorker(RF_INSTANCE* g, char* text)
{
    if (!text)
        return RF_E_NO_GRID;
    text[0] = 0;
    RF_BAND* band = nullptr;
    int32_t row = 0;
    POINT point;
    if (!bandAtCursor(g, &band, &row, &point))
        band = nullptr;
    long n = row + 1;
    if (band && band == g->detail_band) {
        snprintf(text, kPointerText, "detail\t%ld", n);
        return 1;
    }
    // The test of band in the loop condition skips the search when no band was found.
    for (RF_GROUP* group = g->groups; band && group; group = group->next)
        if (band == group->header_band || band == group->trailer_band) {
            snprintf(text, kPointerText, band == group->header_band ? "header.%d\t%ld" : "trailer.%d\t%ld",
                     group->level + 1, n);
            return 1;
        }
    for (RF_BAND* b = g->header_bands; band && b; b = b->next)
        if (band == b) {
            // Only a header with an index of 1 or more carries it in brackets, as in "header[2]".
            if (b->header_index < 1)
                snprintf(text, kPointerText, "header\t%ld", n);
            else
                snprintf(text, kPointerText, "header[%d]\t%ld", b->header_index, n);
            return 1;
        }
    // No band at all also ends up as "background".
    const char* name = band && band == g->footer_band    ? "footer"
                       : band && band == g->summary_band ? "summary"
                       : band && band == g->foreground_band ? "foreground"
                                                         : "background";
    snprintf(text, kPointerText, "%s\t%ld", name, n);
    return 1;
}

// Answers 1 with an empty text when the mouse is over no named object, so the caller must look at
// the text and not only at the result.
long rfGetObjectUnderMouseWorker(RF_INSTANCE* g, char* text)
{
    if (!text)
        return RF_E_NO_GRID;
    text[0] = 0;
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance)
        return RF_E_NO_GRID;
    POINT point;
    GetCursorPos(&point);
    if (g->hwnd)
        ScreenToClient(g->hwnd, &point);
    int32_t row = rowAt(g, point.y);
    RF_GOB* o = row >= 0 ? objectAt(g, row, point) : nullptr;
    if (o && o->name)
        snprintf(text, kPointerText, "%s\t%ld", o->name, static_cast<long>(row + 1));
    return 1;
}

// Row and column are 1-based, and the column must belong to a table-blob object. The hook takes a
// 0-based row, so row 3 is passed on as 2.
long rfOleActivateItemWorker(RF_INSTANCE* g, long row, int column, long verb)
{
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* inst = scope.instance;
    if (!inst || !inst->definition)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = inst->definition;
    if (row < 1 || row > rfDataOwner(inst)->definition->buffers[RF_PRIMARY].count)
        return RF_E_ROW;
    if (column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    RF_GOB* o = def->columns[column].object;
    if (!o)
        return RF_E_NO_GRID;
    if (o->kind != RF_KIND_TABLEBLOB)
        return RF_E_COLUMN;
    const auto& hooks = rfDataHooks();
    return hooks.ole_activate ? hooks.ole_activate(inst, o, row - 1, verb) : RF_E_NO_GRID;
}

long rfOpGetClickedRow(RF_INSTANCE* g) { return g->click_row; }
long rfOpGetClickedColumn(RF_INSTANCE* g) { return columnOf(g->click_object); }

/* ---- the current column's facts for the in-place editor */

RF_EDIT_ATTRS* rfCurColumnEditInfo(RF_INSTANCE* g)
{
    // The answer points into the column's own record, not at a copy, so writes through it change
    // the column. Null when there is no current column.
    RF_GOB_COLUMN* part = rfHasDefinitionItems(g) ? rfColumnPart(rfCurrentColumnObject(g)) : nullptr;
    return part ? &part->edit : nullptr;
}

int16_t rfCurColumnWord(RF_INSTANCE* g)
{
    RF_GOB_COLUMN* part = rfHasDefinitionItems(g) ? rfColumnPart(rfCurrentColumnObject(g)) : nullptr;
    return part ? part->edit_limit : 0;
}

int16_t rfCurColumnEditStyle(RF_INSTANCE* g)
{
    RF_GOB_COLUMN* part = rfHasDefinitionItems(g) ? rfColumnPart(rfCurrentColumnObject(g)) : nullptr;
    // No current column answers -1 here, while rfCurColumnWord answers 0.
    return part ? part->edit_style_index : -1;
}

RF_CODE_TABLE* rfCurColumnRecordField(RF_INSTANCE* g)
{
    RF_GOB_COLUMN* part = rfHasDefinitionItems(g) ? rfColumnPart(rfCurrentColumnObject(g)) : nullptr;
    // The column number is checked against column_limit before it indexes the columns table.
    return part && part->column > 0 && part->column < g->definition->column_limit ? g->definition->columns[part->column].code_table
                                                                                  : nullptr;
}

namespace {

/* The object of the grid whose script object that is (null: the grid's own, or none). */
bool objectOfScriptObject(RF_INSTANCE* g, void* script_object, RF_GOB** found)
{
    *found = nullptr;
    // True with *found still null means the grid itself, so callers must test the result and not
    // the pointer.
    if (g->vm_object == script_object)
        return true;
    auto search = [&](RF_BAND* band) {
        for (RF_GOB* o = band ? band->first_object : nullptr; o && !*found; o = o->next)
            if (o->vm_object == script_object)
                *found = o;
    };
    for (RF_BAND* b = g->header_bands; b && !*found; b = b->next)
        search(b);
    // This loop needs no stop of its own, because search does nothing once *found is set.
    for (RF_BAND* b : {g->footer_band, g->detail_band, g->summary_band, g->background_band, g->foreground_band})
        search(b);
    for (RF_GROUP* group = g->groups; group && !*found; group = group->next) {
        search(group->header_band);
        search(group->trailer_band);
    }
    return *found != nullptr;
}

} // namespace

long rfDragObjectCreateWorker(RF_INSTANCE* g, long x, long y, void** object, long* row)
{
    if (!object || !row)
        return RF_E_NO_GRID;
    // The hit is read into the outputs before it is reset below. Over no object, click_object is
    // null and is passed on as such.
    rfHitTestRowCol(g, static_cast<int>(x), static_cast<int>(y));
    *row = g->click_row;
    *object = rfObjectVmInstance(g, g->click_object);
    g->click_row = -1;
    g->click_object = nullptr;
    return 0;
}

long rfDragObjectDestroyWorker(RF_INSTANCE* g, void* object)
{
    RF_GOB* owner = nullptr;
    // Only a script object that belongs to this grid is released; owner stays null when it is the
    // grid's own. An unknown or null object is ignored and the answer is still 0.
    if (object && objectOfScriptObject(g, object, &owner))
        rfObjectVmRelease(g, owner);
    return 0;
}

// The first match in object_order wins where objects overlap, and all four edges count as inside,
// unlike the cell test in objectAt. click_row is cleared even when nothing is found.
RF_GOB* rfOleObjectAtPoint(RF_INSTANCE* g, int x, int y)
{
    g->click_row = 0;
    const auto& hooks = rfDataHooks();
    if (!hooks.object_rect)
        return nullptr;
    /* an OLE object of its own (not one of the rows' OLE columns) that has its control */
    for (int i = 0; i < g->object_count; ++i) {
        RF_GOB* o = g->object_order[i];
        if (o->kind != RF_KIND_OLE || !o->band || o->band->kind == RF_BAND_DETAIL || !o->part)
            continue;
        const auto* ole = static_cast<const RF_GOB_OLE*>(o->part);
        // The object counts only if its first control exists, since the array may be allocated
        // with an empty first slot.
        if (ole->control_count <= 0 || !ole->controls || !ole->controls[0])
            continue;
        RECT rect;
        if (hooks.object_rect(g, o, &rect) && x >= rect.left && x <= rect.right && y >= rect.top &&
            y <= rect.bottom)
            return o;
    }
    return nullptr;
}
