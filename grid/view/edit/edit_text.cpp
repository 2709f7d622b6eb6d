/* The in-place edit control's text back to the item's edit text: the edit window's text (or a
 * windowless grid's buffer), empty texts as null where the style says so, the value list's data
 * text of a display text, and the drop-down child grid's data column of the row whose display
 * column holds the text. The child rows are found through find expressions in which the text is
 * only ever a string literal: typed text never becomes expression code. Relies on the rows' find
 * and item entries and the edit-mask engine. */
#include <ctype.h>
#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"
#include "values/editmask.h"
#include "values/values.h"

namespace {

// These bits mean something only together with the edit kind: 0x00800000 asks for the value list
// on a plain edit, but makes an empty text null on a drop-down. Each test therefore checks the
// kind first.
constexpr uint32_t kEditCodeTable = 0x00800000u;
constexpr uint32_t kEditNilIsNull = 0x00100000u;
constexpr uint32_t kListNilIsNull = 0x00800000u;
constexpr uint32_t kMaskCodeTable = 0x08000000u;
// As a data value in a value list this text stands for null; isNullText compares it without regard
// to case.
constexpr char kNullData[] = "null!";
constexpr long kAllRows = 0x7fffffff;
constexpr int kItemText = 512;

// current_column counts from 0 into tab_columns, unlike column numbers, which start at 1. Null
// means that there is no current column to edit.
RF_GOB* currentObject(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->tab_columns || d->current_column < 0 || d->current_column >= d->column_object_count)
        return nullptr;
    return d->tab_columns[d->current_column];
}

RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

// Looks in the grid that owns the data, so the types are right also while this grid shows another
// grid's rows; ownCodeTable stays with the grid itself.
RF_COLUMN* columnOf(RF_INSTANCE* g, int column)
{
    RF_DEFINITION* d = rfDataOwner(g)->definition;
    if (!d || !d->columns || column < 1 || column >= d->column_limit)
        return nullptr;
    return &d->columns[column];
}

/* A column's value list: the grid's own, also while it shows another grid's rows. */
const RF_CODE_TABLE* ownCodeTable(RF_INSTANCE* g, int column)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->columns || column < 1 || column >= d->column_limit)
        return nullptr;
    return d->columns[column].code_table;
}

bool isNullText(const char* text)
{
    return text && _mbsicmp(reinterpret_cast<const unsigned char*>(text), reinterpret_cast<const unsigned char*>(kNullData)) == 0;
}

char* copy(RF_INSTANCE* g, const char* text) { return text ? qwstg_strdup(g->stg, text, g->stg_pool) : nullptr; }

// The caller frees the result with g->stg. An empty window and a failed allocation both give null,
// so rfGetEditText decides later whether empty becomes "" or null.
char* windowText(RF_INSTANCE* g, HWND window)
{
    const int length = GetWindowTextLengthA(window);
    if (length <= 0)
        return nullptr;
    auto* text = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(length) + 1, g->stg_pool));
    if (text)
        GetWindowTextA(window, text, length + 1);
    return text;
}

/* Whether a date mask's text has a position filled: a digit or a letter beside the literals and
 * the blanks of the empty positions. */
bool anyTyped(const char* text)
{
    // For a date mask "  /  /    " gives false, as slashes and blanks do not count, while "1 /  /
    // " gives true.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (isalnum(*p))
            return true;
    return false;
}

bool isDateKind(uint8_t type)
{
    return type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME;
}

/* Appends the text as the body of a string literal of the expression language: the quotes and the
 * tilde take the tilde escape. */
void appendLiteral(RF_INSTANCE* g, char** out, long* capacity, long* length, const char* text)
{
    // The text say "hi" becomes say ~"hi~", so a quote in it cannot end the literal early. The
    // caller adds the enclosing quotes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // In some code pages a trail byte can have the value of a tilde, so a double-byte
        // character is copied whole and not escaped. The test of p[1] keeps a lone lead byte at
        // the end of the text from carrying the loop past the terminator.
        if (IsDBCSLeadByte(*p) && p[1]) {
            qwstg_str_build_char(g->stg, g->stg_pool, out, capacity, length, *p);
            qwstg_str_build_char(g->stg, g->stg_pool, out, capacity, length, *++p);
            continue;
        }
        if (*p == '"' || *p == '\'' || *p == '~')
            qwstg_str_build_char(g->stg, g->stg_pool, out, capacity, length, '~');
        qwstg_str_build_char(g->stg, g->stg_pool, out, capacity, length, *p);
    }
}

/* The child row (1-based) found by the expression over all rows; 0 for none. */
long findByExpression(RF_INSTANCE* child, const char* expression, long start = 0, long end = kAllRows)
{
    // Negative answers are folded into 0, so callers only have to tell a row from no row.
    const long found = expression ? rfFindRow(child, expression, start, end) : 0;
    return found > 0 ? found : 0;
}

} // namespace

// The text passes through stages: reading it from the window or a stored copy, choosing between ""
// and null, then turning display text into data. The result comes from g->stg and belongs to the
// caller; null stands for a null value, but is also the answer when there is no column or nothing
// to read.
char* rfGetEditText(RF_INSTANCE* g)
{
    if (!g)
        return nullptr;
    RF_GOB* object = currentObject(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!part)
        return nullptr;
    // In query mode the flags come from rfColumnEditFlags instead of the part; the tests below all
    // use this one value.
    const uint32_t flags = (g->view_flags & RF_VIEW_QUERY_MODE) ? rfColumnEditFlags(g, object) : part->edit_flags;
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    RF_COLUMN* column = columnOf(g, part->column);
    const uint8_t type = column ? column->coltype : 0;
    /* 2. a criteria text of the query window */
    const bool first_query_row =
        (g->view_flags2 & RF_VIEW2_QUERY_FIRST_ROW) && g->definition->current_row == 0;
    // Criteria text goes back just as it stands in the window, without mask, null or value list
    // treatment. An empty window gives null from windowText and falls through to the normal path.
    if ((g->view_flags & RF_VIEW_QUERY_MODE) && (part->column_options & RF_COLOPT_CRITERIA_OVERRIDE) &&
        !first_query_row && g->edit_hwnd)
        if (char* text = windowText(g, g->edit_hwnd))
            return text;
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, part->edit_style_index);
    // A handle whose window is gone counts as no edit window at all.
    HWND edit = g->edit_hwnd && IsWindow(g->edit_hwnd) ? g->edit_hwnd : nullptr;
    char* text = nullptr;
    bool from_window = false;
    // A mask column without a live window takes the other branch and is read like any other kind.
    if (kind == RF_EDIT_EDITMASK && edit) {
        /* 3. the edit mask's value */
        void* value = QWE_FmtGetData(edit);
        if (value) {
            // For date kinds the mask hands over a binary value, which has to be turned into text;
            // for the other types it is already a string and is only copied into the grid's
            // storage.
            if (isDateKind(type))
                text = rfValueToDisplayText(g, value, type, object);
            else
                text = copy(g, static_cast<const char*>(value));
            // The value comes from the mask window's storage, so it is freed there and not through
            // g->stg.
            qwstg_fee(QWE_GetStorage(edit), value);
        } else if (isDateKind(type)) {
            /* the mask answers null for an empty mask and for an impossible or incomplete date
             * alike: a typed one goes on as the person typed it, for the type check to refuse */
            text = windowText(g, edit);
            // With nothing but literals and blanks the mask is really empty, and the text becomes
            // null further down the usual way.
            if (text && !anyTyped(text)) {
                qwstg_fee(g->stg, text);
                text = nullptr;
            }
        }
        // The control's modified mark is moved into the grid's flags and then cleared, so that the
        // next read reports only changes made after this one.
        if (SendMessageA(edit, EM_GETMODIFY, 0, 0)) {
            g->view_flags |= RF_VIEW_EDIT_MODIFIED;
            g->state_flags |= RF_STATE_EDIT_CHANGED;
            SendMessageA(edit, EM_SETMODIFY, 0, 0);
        }
        from_window = true;
    } else {
        /* 4. */
        if (edit)
            text = windowText(g, edit);
        if (!text) {
            // Check boxes and radio buttons have no edit window, so their text is taken from the
            // current item, whether or not the grid has a window.
            if (kind == RF_EDIT_CHECKBOX || kind == RF_EDIT_RADIOBUTTONS)
                text = rfCurrentItemEditText(g);
            else if (!g->hwnd)
                /* the text set on a windowless grid, else its entry's buffer, else the item's */
                text = g->pending_edit_text ? copy(g, g->pending_edit_text)
                       : entry && entry->edit_buffer ? copy(g, entry->edit_buffer)
                                                     : rfCurrentItemEditText(g);
            else if (!edit)
                return nullptr;
        }
    }
    (void)from_window;
    /* 5. an empty text is "" unless the style makes it null */
    if (!text) {
        // Dates under an edit mask need no flag to become null, because "" is no date. A plain
        // edit or a drop-down becomes null only with its own flag; without it the column gets "".
        const bool nil_is_null = (kind == RF_EDIT_EDIT && (flags & kEditNilIsNull)) ||
                                 ((kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) && (flags & kListNilIsNull)) ||
                                 (kind == RF_EDIT_EDITMASK && isDateKind(type));
        if (!nil_is_null)
            text = copy(g, "");
    }
    /* 6. back to data */
    if ((kind == RF_EDIT_EDIT && (flags & kEditCodeTable)) || kind == RF_EDIT_DDLB)
        return rfCodeTableDataOfDisplay(g, text, part->column);
    if (kind == RF_EDIT_EDITMASK && (flags & kMaskCodeTable)) {
        if (text && !isNullText(text))
            return text;
        // Reached only with a null text or "null!". If the list has "null!" as a data value the
        // answer is null; otherwise the text goes back unchanged.
        if (column && rfCodeTableFind(ownCodeTable(g, part->column), kNullData, 0)) {
            qwstg_fee(g->stg, text);
            return nullptr;
        }
        return text;
    }
    if (kind == RF_EDIT_DDRF)
        return rfDropDownDataOfDisplay(g, object, text);
    return text;
}

// Counts the display text as it stands in the control, before any value list or drop-down turns it
// into data. A grid without a window measures the current item's edit text instead, and a windowed
// grid without an edit window answers 0.
long rfEditTextLength(RF_INSTANCE* g)
{
    if (g->edit_hwnd && IsWindow(g->edit_hwnd))
        return GetWindowTextLengthA(g->edit_hwnd);
    if (!g->hwnd && currentObject(g)) {
        char* text = rfCurrentItemEditText(g);
        const long length = text ? static_cast<long>(strlen(text)) : 0;
        qwstg_fee(g->stg, text);
        return length;
    }
    return 0;
}

// Takes over the text: the caller must go on with the returned pointer only, as the old one may
// have been freed. With an entry that shows "Blue" for data "3", the text "Blue" comes back as
// "3". A text that is not in the list is returned as it is, so a free entry survives.
char* rfCodeTableDataOfDisplay(RF_INSTANCE* g, char* text, int column)
{
    const RF_CODE_TABLE* table = ownCodeTable(g, column);
    if (!table || !text)
        return text;
    const RF_CODE_ENTRY* entry = rfCodeTableFind(table, text, 1);
    if (!entry || !entry->data)
        return text;
    qwstg_fee(g->stg, text);
    // Null here is a found value and not a failure: the list says that this display text stands
    // for null.
    return isNullText(entry->data) ? nullptr : copy(g, entry->data);
}

// Takes over the text in the same way as rfCodeTableDataOfDisplay. The row is searched by display
// column and the answer read from the data column of that row; when either is missing, the typed
// text itself is returned.
char* rfDropDownDataOfDisplay(RF_INSTANCE* g, RF_GOB* object, char* text)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_EDIT_STYLE* entry = part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
    RF_INSTANCE* child = entry ? entry->dropdown_grid : nullptr;
    if (!child || !rfIsInstance(child) || !text)
        return text;
    const int32_t row = rfDropDownFindRow(g, text, object, 1);
    const int data = part->edit.data_column ? rfColumnNumberByName(child, part->edit.data_column) : 0;
    if (row < 1 || data < 1)
        return text;
    char item[256] = "";
    // One byte of the buffer is held back for the terminator, so at most 255 bytes of data are
    // asked for.
    const long answer = rfGetItemTextWorker(child, row, data, item, sizeof item - 1, RF_PRIMARY, 0);
    // A null data item makes the whole result null, whereas another error keeps the display text.
    if (answer == RF_E_NULL) {
        qwstg_fee(g->stg, text);
        return nullptr;
    }
    if (answer != RF_OK)
        return text;
    qwstg_fee(g->stg, text);
    return copy(g, item);
}

// Compares typed values row by row and needs no expression. The answer has three forms: a 1-based
// row, 0 when no row holds the value, and -1 when the column's type is not compared here.
// rfDropDownFindRow goes on to an expression only for -1, so 0 must not be given for an
// unsupported type.
int32_t rfFindRowByValue(RF_INSTANCE* g, const char* text, int column)
{
    RF_INSTANCE* owner = rfDataOwner(g);
    RF_DEFINITION* d = owner->definition;
    if (!d || !d->columns || column < 1 || column >= d->column_limit)
        return 0;
    const uint8_t type = d->columns[column].coltype;
    const bool numeric = type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_REAL || type == RF_COLTYPE_LONG ||
                         type == RF_COLTYPE_ULONG;
    const int date_mode = type == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME
                          : type == RF_COLTYPE_DATE   ? SHDT_MODE_DATE
                          : type == RF_COLTYPE_TIME   ? SHDT_MODE_TIME
                                                      : 0;
    if (type != RF_COLTYPE_CHAR && !numeric && !date_mode && type != RF_COLTYPE_DECIMAL)
        return -1;
    const RF_BUFFER& rows = d->buffers[RF_PRIMARY];
    // An empty text looks for a null item; an item that is present but holds "" does not match it.
    const bool wants_null = !text || !*text;
    /* the typed text read by the column's type, the locale's decimal separator taken as '.' */
    std::string normal = text ? text : "";
    // With a decimal_char of ',' the text "3,5" is read as "3.5". Character and date columns skip
    // this, since a comma there is part of the value.
    if ((numeric || type == RF_COLTYPE_DECIMAL) && g->decimal_char && g->decimal_char != '.')
        for (char& ch : normal)
            if (ch == g->decimal_char)
                ch = '.';
    const double number = numeric && !wants_null ? atof(normal.c_str()) : 0;
    PSH_TIME when{};
    PSH_DEC decimal{};
    if (!wants_null && date_mode && shdtParse(&when, normal.c_str(), date_mode) != 0)
        return 0; /* no such date or time: no row holds it */
    // The text is converted once before the loop; one that is no decimal number ends the search,
    // as no row can hold it.
    if (!wants_null && type == RF_COLTYPE_DECIMAL) {
        ZeroDecimal(&decimal);
        if (!ConvAsciiToDecimal(&decimal, normal.c_str()))
            return 0;
    }
    for (int32_t r = 0; r < rows.count; ++r) {
        // The fetched value is released in each pass before the match is returned, so a found row
        // leaves nothing behind.
        void* value = rfItemValueFetch(g, column, d->storage_mode, rows.rows[r]->items[column]);
        bool equal;
        if (!value || wants_null) {
            equal = !value && wants_null;
        } else if (type == RF_COLTYPE_CHAR) {
            equal = strcmp(static_cast<const char*>(value), text) == 0;
        } else if (date_mode) {
            const auto* item = static_cast<const PSH_TIME*>(value);
            equal = (date_mode == SHDT_MODE_DATE   ? rfCmpDate(item, &when)
                     : date_mode == SHDT_MODE_TIME ? rfCmpTime(item, &when)
                                                   : rfCmpDateTime(item, &when)) == 0;
        } else if (type == RF_COLTYPE_DECIMAL) {
            equal = CompareDecimal(static_cast<const PSH_DEC*>(value), &decimal) == 0;
        } else {
            const double item = rfItemValueToNumber(value, type);
            switch (type) {
            // Both sides are narrowed to float: a stored 0.1f widened to double is about
            // 0.1000000015 and would not equal the 0.1 read from the text.
            case RF_COLTYPE_REAL: equal = static_cast<float>(item) == static_cast<float>(number); break;
            case RF_COLTYPE_LONG: equal = static_cast<int32_t>(item) == static_cast<int32_t>(number); break;
            case RF_COLTYPE_ULONG: equal = static_cast<uint32_t>(item) == static_cast<uint32_t>(atol(normal.c_str())); break;
            default: equal = item == number; break;
            }
        }
        if (value)
            rfItemValueRelease(g, column, d->storage_mode, value);
        // The loop counts from 0 and rows are numbered from 1, so a match at r = 4 is returned as
        // row 5. With duplicates the first row wins.
        if (equal)
            return r + 1;
    }
    return 0;
}

// A nonzero which searches the display column, zero the data column; each has its own cached
// number in the part.
int32_t rfDropDownFindRow(RF_INSTANCE* g, const char* text, RF_GOB* object, int which)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_EDIT_STYLE* entry = part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
    RF_INSTANCE* child = entry ? entry->dropdown_grid : nullptr;
    const char* name = part ? (which ? part->edit.display_column : part->edit.data_column) : nullptr;
    if (!text || !name || !*name || !child || !rfIsInstance(child))
        return 0;
    /* 1. the child's column, cached */
    int16_t& cached = which ? part->edit.display_column_number : part->edit.data_column_number;
    int number = cached;
    // Only a number that was found is cached, so a name the child does not know is looked up again
    // at the next call.
    if (number < 1) {
        number = rfColumnNumberByName(child, name);
        if (number < 1)
            return 0;
        cached = static_cast<int16_t>(number);
    }
    RF_COLUMN* column = columnOf(child, number);
    if (!column)
        return 0;
    /* 3. row by row for the types compared here */
    const int32_t by_value = rfFindRowByValue(child, text, number);
    // A 0 is final here: the type was compared and no row matched, so the expression below is not
    // tried.
    if (by_value >= 0)
        return by_value;
    /* 2, 4. the expression: the value is only ever the body of a string literal */
    char* expression = nullptr;
    long capacity = 0, length = 0;
    const bool character = column->coltype == RF_COLTYPE_CHAR;
    // For a column named code, an empty text gives isNull(code), and the text a"b in a type
    // compared by its text form gives string(code)="a~"b". The column name goes in unescaped, the
    // typed text only through appendLiteral.
    if (!*text) {
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, "isNull(");
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, name);
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, ")");
    } else if (character) {
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, name);
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, "=\"");
        appendLiteral(child, &expression, &capacity, &length, text);
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, "\"");
    } else {
        /* other types compare through their text form, typed only as a literal */
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, "string(");
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, name);
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, ")=\"");
        appendLiteral(child, &expression, &capacity, &length, text);
        qwstg_str_build(child->stg, child->stg_pool, &expression, &capacity, &length, "\"");
    }
    const long row = findByExpression(child, expression);
    if (expression)
        qwstg_fee(child->stg, expression);
    return static_cast<int32_t>(row);
}

/* The display column's match expression for a typed prefix: the text upper-cased, its pattern
 * characters taken literally, inside a string literal; null for a type that cannot match. */
static char* matchExpression(RF_INSTANCE* child, RF_GOB_COLUMN* part, const char* text)
{
    // For a character column named city the text a.b gives match(upper(city), "^A\.B"); a numeric
    // or date column is wrapped in string() first. The leading ^ ties the match to the start of
    // the item. The result comes from the child's storage, and the caller frees it there.
    const char* name = part->edit.display_column;
    const int number = name ? rfColumnNumberByName(child, name) : 0;
    RF_COLUMN* column = number > 0 ? columnOf(child, number) : nullptr;
    if (!column)
        return nullptr;
    const uint8_t type = column->coltype;
    const bool character = type == RF_COLTYPE_CHAR;
    const bool stringed = type == RF_COLTYPE_NUMBER || isDateKind(type) || type == RF_COLTYPE_DECIMAL ||
                          type == RF_COLTYPE_REAL || type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
    // Types without a known text form are refused before anything is allocated.
    if (!character && !stringed)
        return nullptr;
    char* out = nullptr;
    long capacity = 0, length = 0;
    qwstg_str_build(child->stg, child->stg_pool, &out, &capacity, &length, stringed ? "match(upper(string(" : "match(upper(");
    qwstg_str_build(child->stg, child->stg_pool, &out, &capacity, &length, name);
    qwstg_str_build(child->stg, child->stg_pool, &out, &capacity, &length, stringed ? ")), \"^" : "), \"^");
    /* upper-cased, each pattern character escaped for the matcher, then for the literal */
    char* pattern = nullptr;
    // The pattern is built in a string of its own because the two escapes must follow one another:
    // the backslash for the matcher first, then the tilde for the literal. An empty text builds no
    // pattern and leaves only the ^.
    long pattern_capacity = 0, pattern_length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // A trail byte can equal a backslash or a bracket, so a double-byte character is copied as
        // a pair, neither escaped nor upper-cased.
        if (IsDBCSLeadByte(*p) && p[1]) {
            qwstg_str_build_char(child->stg, child->stg_pool, &pattern, &pattern_capacity, &pattern_length, *p);
            qwstg_str_build_char(child->stg, child->stg_pool, &pattern, &pattern_capacity, &pattern_length, *++p);
            continue;
        }
        if (strchr(".[]*+?^$\\", *p))
            qwstg_str_build_char(child->stg, child->stg_pool, &pattern, &pattern_capacity, &pattern_length, '\\');
        // The column side goes through upper() in the expression, so upper-casing here makes the
        // comparison ignore case.
        qwstg_str_build_char(child->stg, child->stg_pool, &pattern, &pattern_capacity, &pattern_length,
                             qwstg_ansitoupper(*p));
    }
    if (pattern) {
        appendLiteral(child, &out, &capacity, &length, pattern);
        qwstg_fee(child->stg, pattern);
    }
    qwstg_str_build(child->stg, child->stg_pool, &out, &capacity, &length, "\")");
    return out;
}

/* The child grid of the current column's drop-down when window is its window; null otherwise. */
static RF_INSTANCE* currentChild(RF_INSTANCE* g, HWND window, RF_GOB_COLUMN** part)
{
    *part = partOf(currentObject(g));
    RF_EDIT_STYLE* entry = *part ? rfEditStyleAt(g, (*part)->edit_style_index) : nullptr;
    RF_INSTANCE* child = entry ? entry->dropdown_grid : nullptr;
    // A null window accepts whatever drop-down the current column has. A child without rows is
    // turned away as well, so callers can count on at least one row.
    if (!child || !rfIsInstance(child) || (window && entry->dropdown_hwnd != window) || rfPrimaryRowCount(child) == 0)
        return nullptr;
    return child;
}

// Only looks: it gives the first row whose display text starts with the text, ignoring case, or 0,
// and leaves selection, scroll position and edit window as they are.
int32_t rfDropDownMatchRow(RF_INSTANCE* g, HWND window, const char* text)
{
    RF_GOB_COLUMN* part = nullptr;
    RF_INSTANCE* child = text ? currentChild(g, window, &part) : nullptr;
    char* expression = child ? matchExpression(child, part, text) : nullptr;
    if (!expression)
        return 0;
    const long row = findByExpression(child, expression);
    qwstg_fee(child->stg, expression);
    return static_cast<int32_t>(row);
}

// Searches like rfDropDownMatchRow, but from the current row on, and then acts on the match: the
// row is selected and scrolled to, and its display text put into the edit window. Returns 1 for a
// match; with 0 nothing has been changed.
int rfDropDownTypeAhead(RF_INSTANCE* g, HWND window, const char* text)
{
    RF_GOB_COLUMN* part = nullptr;
    RF_INSTANCE* child = text ? currentChild(g, window, &part) : nullptr;
    char* expression = child ? matchExpression(child, part, text) : nullptr;
    if (!expression)
        return 0;
    const long rows = rfPrimaryRowCount(child);
    // current_row counts from 0, the search from 1.
    const long current = child->definition->current_row + 1;
    const bool single = text[0] && !text[1];
    // Typing one letter again moves on: with row 5 current and selected, "b" starts at row 6, so
    // the next item with b is found. If row 5 is current but not selected, it is a candidate
    // itself. A longer text starts after the current row and comes back to it by the second
    // search.
    long start = single && current >= 1 && !rfOpIsSelected(child, current) ? current : current + 1;
    // From the last row the search goes on at the top: with 10 rows and row 10 selected, start
    // would be 11 and becomes 1.
    if (start > rows)
        start = 1;
    long found = findByExpression(child, expression, start, kAllRows);
    // The second search covers the rows from the top up to the starting point, which closes the
    // circle.
    if (!found)
        found = findByExpression(child, expression, 0, start);
    qwstg_fee(child->stg, expression);
    if (!found)
        return 0;
    rfSelectRowWorker(child, 0, 0, 1);
    rfSelectRowWorker(child, static_cast<int32_t>(found), 1, 1);
    rfOpScrollToRow(child, found);
    const int display = part->edit.display_column ? rfColumnNumberByName(child, part->edit.display_column) : 0;
    char item[kItemText] = "";
    if (display > 0)
        rfGetItemTextWorker(child, found, display, item, sizeof item - 1, RF_PRIMARY, 0);
    if (g->edit_hwnd) {
        // The loading flag marks the text change as made by the program while SetWindowTextA runs.
        // If an outer caller had already set the flag, it stays set for that caller to clear.
        const uint32_t had = g->view_flags & RF_VIEW_EDIT_LOADING;
        g->view_flags |= RF_VIEW_EDIT_LOADING;
        SetWindowTextA(g->edit_hwnd, item);
        // SetWindowTextA sends messages, and code run by them could destroy the grid, so g is
        // checked again before its flags are written.
        if (rfIsInstance(g) && !had)
            g->view_flags &= ~RF_VIEW_EDIT_LOADING;
    }
    return 1;
}
