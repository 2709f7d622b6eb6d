/* The data section (rows stored with the definition: for each row one value per column that is
 * neither a blob nor computed) and the htmltable and htmlgen sections. Relies on the values core
 * for decimal texts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"
#include "values/values.h"

namespace rfmodel {
namespace {

// Counting the values per row and handing them out to the columns in buildData both rest on this
// test. The two must agree, or the item index there would drift from the columns or run past the
// list.
bool stored(const RF_COLUMN& col)
{
    return col.coltype != RF_COLTYPE_BLOB && col.coltype != RF_COLTYPE_BLOB_UNTYPED && !col.compute;
}

bool misfit(Compile& c, int row, int column, const RawValue& v)
{
    // valueText answers null for lists, calls and date or time literals. A literal's own text is
    // tried next, so that the message can still show it, and an empty text stands in for the rest.
    const char* text = valueText(v) ? valueText(v) : v.text ? v.text : "";
    return rfSyntaxError(&c.ctx, msg::kDataValueDoesNotFit, row, text, column);
}

// Takes quoted numbers as well as plain ones, but the whole text has to be the number: "12.5"
// gives 12.5, while "12x" leaves strtod short of the end and an empty text leaves it at the start,
// and both are refused.
bool numberOf(const RawValue& v, double* out)
{
    if (v.kind != RV_NUMBER && v.kind != RV_STRING)
        return false;
    char* end = nullptr;
    *out = strtod(v.text, &end);
    return end != v.text && *end == 0;
}

bool convert(Compile& c, RF_STORED_VALUE& out, const RF_COLUMN& col, const RawValue& v, int row, int column)
{
    // Set before the null test, so that a null value carries its column's type too.
    out.coltype = col.coltype;
    // Only the bare word means null. A quoted "null" is an RV_STRING: it is kept as text in a char
    // column and refused in a number column.
    if (v.kind == RV_WORD && _stricmp(v.text, "null") == 0) {
        out.is_null = 1;
        return true;
    }
    double d = 0;
    switch (col.coltype) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        if (v.kind != RV_STRING)
            return misfit(c, row, column, v);
        return (out.text = copy(c, v.text)) != nullptr;
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_REAL:
        if (!numberOf(v, &d))
            return misfit(c, row, column, v);
        out.number = d;
        return true;
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        // The trip through long long and back refuses fractions: 2.5 comes back as 2 and differs,
        // 3.0 passes. The bounds are those of the 32-bit field written below, and a double holds
        // each integer in that range exactly.
        if (!numberOf(v, &d) || d != static_cast<double>(static_cast<long long>(d)) ||
            (col.coltype == RF_COLTYPE_LONG ? (d < -2147483648.0 || d > 2147483647.0) : (d < 0 || d > 4294967295.0)))
            return misfit(c, row, column, v);
        if (col.coltype == RF_COLTYPE_LONG)
            out.integer = static_cast<int32_t>(d);
        else
            out.uinteger = static_cast<uint32_t>(d);
        return true;
    case RF_COLTYPE_DECIMAL:
        if (v.kind != RV_NUMBER && v.kind != RV_STRING)
            return misfit(c, row, column, v);
        out.decimal = static_cast<PSH_DEC*>(alloc(c, sizeof(PSH_DEC)));
        if (!out.decimal)
            return false;
        // Converted from the text itself rather than through numberOf, so the digits do not pass
        // through a binary double.
        return ConvAsciiToDecimal(out.decimal, v.text) ? true : misfit(c, row, column, v);
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        int want = col.coltype == RF_COLTYPE_DATETIME ? SHTOKEN_DATETIME
                   : col.coltype == RF_COLTYPE_DATE ? SHTOKEN_DATE
                                                    : SHTOKEN_TIME;
        // The literal's kind must match the column's exactly: a date literal does not fit a
        // datetime column, nor does a quoted text.
        if (v.kind != RV_DATETIME || v.token_kind != want)
            return misfit(c, row, column, v);
        out.time = static_cast<PSH_TIME*>(alloc(c, sizeof(PSH_TIME)));
        if (!out.time)
            return false;
        rfExprDateTimeValue(v.text, v.token_kind, out.time);
        return true;
    }
    default:
        return misfit(c, row, column, v);
    }
}

} // namespace

// Needs the columns in place, as their types decide how the flat list of values is cut into rows.
// With a char, a blob and a long column, each row takes two values: six items make three rows, and
// the second row starts at items[2].
bool buildData(Compile& c, const RawSection& s)
{
    RF_DEFINITION* def = c.ctx.instance->definition;
    // An empty data section leaves stored_rows null, so it does not count as the first one here.
    if (def->stored_rows)
        return rfSyntaxError(&c.ctx, msg::kDataTwice);
    int per_row = 0;
    for (int i = 1; i < def->column_limit; i++)
        per_row += stored(def->columns[i]);
    if (s.count == 0)
        return true;
    if (per_row == 0)
        return rfSyntaxError(&c.ctx, msg::kDataWithoutColumns);
    if (s.count % per_row != 0)
        return rfSyntaxError(&c.ctx, msg::kDataIncompleteRow, s.count, per_row);
    int rows = s.count / per_row;
    def->stored_rows = static_cast<RF_STORED_VALUE**>(alloc(c, sizeof(RF_STORED_VALUE*) * rows));
    if (!def->stored_rows)
        return false;
    int k = 0;
    for (int r = 0; r < rows; r++) {
        // Indexed by column number like def->columns, so slot 0 stays unused and columns without a
        // stored value have a slot as well.
        RF_STORED_VALUE* row = static_cast<RF_STORED_VALUE*>(alloc(c, sizeof(RF_STORED_VALUE) * def->column_limit));
        if (!row)
            return false;
        def->stored_rows[r] = row;
        for (int col = 1; col < def->column_limit; col++) {
            // Such a column gets a typed null and takes no item from the list; k stays where it
            // is.
            if (!stored(def->columns[col])) {
                row[col].is_null = 1;
                row[col].coltype = def->columns[col].coltype;
                continue;
            }
            // k stays below s.count, which is exactly rows * per_row after the remainder check.
            const RawItem& item = s.items[k++];
            if (item.name)
                return rfSyntaxError(&c.ctx, msg::kDataValuesOnly, item.name);
            // The row is passed counting from 1 for the message; col already does.
            if (!convert(c, row[col], def->columns[col], item.value, r + 1, col))
                return false;
        }
    }
    // Set only once every row is filled, so a section that fails midway leaves the count
    // untouched.
    def->stored_row_count = rows;
    return true;
}

bool buildHtml(Compile& c, const RawSection& s, bool gen)
{
    RF_INSTANCE* inst = c.ctx.instance;
    // Handled as plain bytes so that one loop serves both record types; the attribute block chosen
    // below must match the record. An existing record is reused, so a further section of the same
    // kind adds to it or overwrites it.
    char* record = gen ? reinterpret_cast<char*>(inst->htmlgen) : reinterpret_cast<char*>(inst->htmltable);
    if (!record) {
        record = static_cast<char*>(alloc(c, gen ? sizeof(RF_HTMLGEN) : sizeof(RF_HTMLTABLE)));
        if (!record)
            return false;
        if (gen) {
            inst->htmlgen = reinterpret_cast<RF_HTMLGEN*>(record);
            // The web paging state starts unset: no first row on page, page size not yet read.
            inst->htmlgen->page_first_row = -1;
            inst->htmlgen->page_size_value = -1;
            inst->htmlgen->page_shown_first = -1;
        } else
            inst->htmltable = reinterpret_cast<RF_HTMLTABLE*>(record);
    }
    const AttrBlock& block = gen ? kHtmlGenBlock : kHtmlTableBlock;
    for (int i = 0; i < s.count; i++) {
        const RawItem& item = s.items[i];
        Found f;
        if (!item.name || !findAttr(c, block, record, item.name, &f))
            return c.ctx.error ? false
                               : rfSyntaxError(&c.ctx, msg::kUnknownKeyword,
                                               item.name ? item.name : valueText(item.value) ? valueText(item.value) : "",
                                               s.name);
        char what[RF_NAME_MAX + 16];
        joinWhat(what, sizeof what, s.name, item.name);
        if (!applyAttr(c, f, item, what))
            return false;
    }
    return true;
}

} // namespace rfmodel
