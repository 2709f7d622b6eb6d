/* Settings of a grid's columns at run time: display format, validation rule and value list (read
 * and changed, the list through the value-list record's one entry writer), the border style of a
 * column's control object and the repaint of a column. Relies on the object model's expression
 * compiler and value lists. */
#include <stdio.h>
#include <string.h>
#include <string>
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"

using namespace qw::grid::data;

namespace {

/* The rich-text control's message of a changed column format. */
constexpr UINT kRichFormatChanged = 0xC22;
// The setter accepts styles 0 through 6; -1 or 7 is refused before the grid is even looked up.
constexpr int kBorderStyleMax = 6;

// Columns are numbered from 1 and column_limit is exclusive: a limit of 4 admits 1, 2 and 3. A
// null grid or missing definition also gives null, so callers that must tell these cases apart
// test the grid themselves.
RF_COLUMN* columnOf(RF_INSTANCE* g, int column)
{
    RF_DEFINITION* def = g ? g->definition : nullptr;
    return def && column >= 1 && column < def->column_limit ? &def->columns[column] : nullptr;
}

// Gives "" for a missing expression or text, so callers can measure and copy without a null test.
// The pointer belongs to the expression and must not be used after that is released.
const char* rootSource(const RF_EXPR_NODE* node)
{
    const auto* root = reinterpret_cast<const RF_EXPR_ROOT*>(node);
    return root && root->text ? root->text : "";
}

/* Copies a text into the caller's buffer (terminated within length): 0. */
long copyOut(const char* text, char* out, long length)
{
    // A longer text is cut to length - 1 characters plus the terminator, without an error. With no
    // buffer nothing is written and the answer is still RF_OK, which the length queries below rely
    // on.
    if (out && length > 0)
        snprintf(out, static_cast<size_t>(length), "%s", text);
    return RF_OK;
}

/* Entry i (0-based) of a value list composed as "display<TAB>data" (display alone without data). */
std::string composedValue(const RF_CODE_TABLE* t, int i)
{
    if (!t || i < 0 || i >= t->count)
        return std::string();
    const RF_CODE_ENTRY& e = t->entries[i];
    std::string text = e.display ? e.display : "";
    // The TAB appears only when the entry has data: display "Open" with data "O" gives six
    // characters, display alone gives four.
    if (e.data)
        text += std::string("\t") + e.data;
    return text;
}

/* A drop-down list column's list window shows the value list again. */
void refillList(RF_INSTANCE* g, RF_COLUMN* col)
{
    RF_GOB_COLUMN* part = rfColumnPart(col->object);
    // The kind is a masked field within edit_flags, so it has to be compared after masking, not
    // tested as a single bit.
    if (part && (part->edit_flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDLB && rfDataHooks().fill_dropdown_list)
        rfDataHooks().fill_dropdown_list(g, col->object, 0);
}

/* The length a text worker gives through its length output, or its code. */
template <class Worker>
long lengthOf(Worker&& worker)
{
    long length = 0;
    long answer = worker(&length);
    return answer == RF_OK ? length : answer;
}

} // namespace

void rfRepaintColumn(RF_INSTANCE* g, int column, int update)
{
    RF_COLUMN* col = columnOf(g, column);
    RF_DEFINITION* def = g->definition;
    // Without a window, a first visible row or enabled redraw there is nothing to show, so even a
    // requested screen update is skipped.
    if (!col || !g->hwnd || def->first_visible_row == -1 || (g->state_flags & RF_STATE_NO_REDRAW))
        return;
    if (col->object && rfEvalHooks().invalidate_object)
        rfEvalHooks().invalidate_object(g, col->object, -1);
    // With update 0 the area is only invalidated, which lets a caller invalidate twice and update
    // the screen once.
    if (update && rfDataHooks().screen_update)
        rfDataHooks().screen_update(g);
}

/* ---- format and validation */

long rfColumnFormatWorker(RF_INSTANCE* g, int column, char* out, long length, long* text_length)
{
    RF_GRID_SCOPE scope(g, false);
    RF_COLUMN* col = columnOf(scope.instance, column);
    if (!scope.instance)
        return RF_E_NO_GRID;
    if (!col || !col->object)
        return RF_E_COLUMN;
    const char* text = rootSource(reinterpret_cast<RF_EXPR_NODE*>(col->object->format));
    if (text_length)
        *text_length = static_cast<long>(strlen(text));
    // A null buffer is accepted only when the caller asks for the length; a call that asks for
    // neither is an error.
    if (!text_length && (!out || length <= 0))
        return RF_E_NO_GRID;
    return copyOut(text, out, length);
}

long rfSetColumnFormatWorker(RF_INSTANCE* g, int column, const char* text)
{
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* inst = scope.instance;
    if (!inst)
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(inst, column);
    if (!col || !col->object)
        return RF_E_COLUMN;
    if (!text)
        return RF_E_NO_GRID;
    // Compiled before the old format is touched, so a text that does not compile leaves the column
    // as it was.
    RF_EXPR_NODE* root = rfExprCompile(inst, text, RF_ROOT_STRING_CONST);
    if (!root)
        return RF_E_COMPILE;
    {
        LabelCopiesAside aside(inst);
        rfAttrRelease(inst, reinterpret_cast<RF_EXPR_NODE*>(col->object->format));
        // The compiler gets only the text and the kind of root, so the column's type is put on the
        // root here, before the object takes it over.
        reinterpret_cast<RF_EXPR_ROOT*>(root)->axis = col->coltype;
        col->object->format = reinterpret_cast<RF_ATTR_VALUE*>(root);
    }
    // A rich-text grid is told by message instead of being repainted here; without a window it
    // takes the other branch, which then does nothing.
    if (inst->presentation_style == RF_STYLE_RICHTEXT && inst->hwnd)
        SendMessageA(inst->hwnd, kRichFormatChanged, static_cast<WPARAM>(column), 0);
    else
        rfRepaintColumn(inst, column, 1);
    return RF_OK;
}

long rfColumnValidationWorker(RF_INSTANCE* g, int column, char* out, long length, long* text_length)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance)
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(scope.instance, column);
    // Unlike the format, the rule hangs on the column itself, so a column without a control object
    // can still be read.
    if (!col)
        return RF_E_COLUMN;
    const char* text = rootSource(col->validation);
    if (text_length)
        *text_length = static_cast<long>(strlen(text));
    return copyOut(text, out, length);
}

long rfSetColumnValidationWorker(RF_INSTANCE* g, int column, const char* text)
{
    if (g && g->presentation_style == RF_STYLE_CROSSTAB)
        return RF_E_COLUMN;
    if (rfIsNestedChild(g))
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(g, column);
    if (!g || !g->definition)
        return RF_E_NO_GRID;
    if (!col)
        return RF_E_COLUMN;
    // A null or empty text leaves this null and so removes the rule; the getter then reads "".
    RF_EXPR_NODE* rule = nullptr;
    if (text && *text) {
        rule = rfExprCompile(g, text, RF_ROOT_BOOLEAN);
        if (!rule)
            return RF_E_COMPILE;
    }
    // Reached only once the new rule has compiled or none is wanted, so a failed compile keeps the
    // old rule.
    rfAttrRelease(g, col->validation);
    col->validation = rule;
    return RF_OK;
}

/* ---- value lists */

long rfColumnValueWorker(RF_INSTANCE* g, int column, int index, char* out, long length, long* text_length)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance)
        return RF_E_NO_GRID;
    if (scope.instance->presentation_style == RF_STYLE_RICHTEXT)
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(scope.instance, column);
    if (!col)
        return RF_E_COLUMN;
    // Callers count entries from 1, the list from 0. Index 0 or one past the end gives an empty
    // text with RF_OK, not an error.
    std::string text = composedValue(col->code_table, index - 1);
    if (text_length)
        *text_length = static_cast<long>(text.size());
    return copyOut(text.c_str(), out, length);
}

long rfSetColumnValueWorker(RF_INSTANCE* g, int column, const char* text, int index)
{
    if (!g || !g->definition || g->presentation_style == RF_STYLE_RICHTEXT || rfIsNestedChild(g))
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(g, column);
    if (g->presentation_style == RF_STYLE_CROSSTAB || !col)
        return RF_E_COLUMN;
    if (!text || index < 1)
        return RF_E_NO_GRID;
    // The address of the list pointer is passed, so the list must be read from the column again
    // afterwards; the refill and repaint follow only a successful write.
    if (!rfCodeTableSetEntry(g->stg, g->stg_pool, &col->code_table, index - 1, text))
        return RF_E_NO_GRID;
    refillList(g, col);
    rfRepaintColumn(g, column, 1);
    return RF_OK;
}

long rfResetColumnValuesWorker(RF_INSTANCE* g, int column)
{
    if (!g || g->presentation_style == RF_STYLE_RICHTEXT)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* inst = scope.instance;
    if (!inst || !inst->definition || inst->presentation_style == RF_STYLE_CROSSTAB)
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(inst, column);
    // A column without a list is an error here: resetting the same column twice gives RF_OK, then
    // RF_E_COLUMN.
    if (!col || !col->code_table)
        return RF_E_COLUMN;
    return withErrorFrame(inst, [&]() -> long {
        rfCodeTableFree(inst->stg, col->code_table);
        // Cleared before the refill and repaint, so that neither can reach the freed list through
        // the column.
        col->code_table = nullptr;
        refillList(inst, col);
        rfRepaintColumn(inst, column, 1);
        return RF_OK;
    });
}

/* ---- border styles */

long rfGetBorderStyleWorker(RF_INSTANCE* g, int column)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance)
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(scope.instance, column);
    if (!col || !col->object)
        return RF_E_COLUMN;
    RF_ATTR_VALUE* border = col->object->border;
    // The border is an expression and is evaluated at each call; a column object without one reads
    // as style 0.
    return border ? static_cast<int16_t>(rfEvalNumericAttr(scope.instance, border)) : 0;
}

long rfSetBorderStyleWorker(RF_INSTANCE* g, int column, int style)
{
    if (style < 0 || style > kBorderStyleMax)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* inst = scope.instance;
    if (!inst)
        return RF_E_NO_GRID;
    RF_COLUMN* col = columnOf(inst, column);
    if (!col || !col->object)
        return RF_E_COLUMN;
    // The attribute holds a compiled expression, not a number, so style 5 is written as "5" and
    // compiled.
    char text[16];
    snprintf(text, sizeof text, "%d", style);
    RF_EXPR_NODE* root = rfExprCompile(inst, text, RF_ROOT_INTEGER);
    if (!root)
        return RF_E_COMPILE;
    // Invalidates the column while the old border is still in place; the call after the change
    // does so again with the new one and updates the screen.
    rfRepaintColumn(inst, column, 0);
    {
        LabelCopiesAside aside(inst);
        rfAttrRelease(inst, reinterpret_cast<RF_EXPR_NODE*>(col->object->border));
        col->object->border = reinterpret_cast<RF_ATTR_VALUE*>(root);
    }
    rfRepaintColumn(inst, column, 1);
    return RF_OK;
}

long rfColumnFormatLength(RF_INSTANCE* g, int column)
{
    // No buffer is given, so only the length comes back, without the terminator; textOf in
    // column_routines.cpp adds one byte for it.
    return lengthOf([&](long* n) { return rfColumnFormatWorker(g, column, nullptr, 0, n); });
}

long rfColumnValidationLength(RF_INSTANCE* g, int column)
{
    return lengthOf([&](long* n) { return rfColumnValidationWorker(g, column, nullptr, 0, n); });
}

long rfColumnValueLength(RF_INSTANCE* g, int column, int index)
{
    // The TAB and data count towards the length. An entry outside the list gives 0, which a script
    // receives as "", while textOf turns a negative code into 0 instead of a text.
    return lengthOf([&](long* n) { return rfColumnValueWorker(g, column, index, nullptr, 0, n); });
}
