// What the pipeline says to the destination: the INSERT, UPDATE, DELETE and existence SELECT of
// the rows, with literal values or prepared once with parameters and executed per row, and the
// refused rows. Source values never become SQL: a text is written unquoted only into a numeric
// column and only as the plain number it stands for, else in single quotes with each quote doubled.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

// Beyond this bound in either direction format_double switches to the exponent mask, and literal()
// tells numeric() to skip DBI_DecimalString. The bound itself counts as in range: 2147483647 takes
// the general mask, 2147483648 the exponent one.
constexpr double kLargeNumber = 2147483647.0;
// plain_number() refuses a text of this length or more, and numeric() keeps at most 127 characters
// plus the terminator.
constexpr size_t kNumberText = 128;
constexpr size_t kShortText = 261;  // a text longer than this has a growing parameter buffer
constexpr int kMaskSize = 128;

// The destination column's type decides, not the value's: the integer 5 is written '5' into a type
// 1 column and 5 into a type 3 column.
bool quoted_type(int32_t t)
{
    return t == 1 || t == 2 || t == 7 || t == 8 || t == 9 || t == 14;
}

bool is_decimal_type(int32_t t)
{
    return t == 4 || t == 17;
}

// Only the quote is doubled, so O'Brien becomes 'O''Brien' and an empty text becomes ''. Other
// characters, backslashes included, pass unchanged.
std::string quoted_text(const char* text)
{
    std::string out = "'";
    for (const char* p = text; *p; ++p) {
        if (*p == '\'')
            out += '\'';
        out += *p;
    }
    return out + "'";
}

/* The masks of the number formats, compiled once per process. */
struct NumberMasks {
    char general[kMaskSize] = {};
    char large[kMaskSize] = {};
    NumberMasks()
    {
        shformatCmplNumericMask(general, "[GENERAL]", kMaskSize);
        shformatCmplNumericMask(large, "0.0##############e+##0", kMaskSize);
    }
};
const NumberMasks& masks()
{
    // Built on the first call and constant afterwards. The language runs the initialisation of a
    // local static once, even when several threads arrive together.
    static const NumberMasks m;
    return m;
}

std::string format_double(double value)
{
    char text[kNumberText] = {};
    // A NaN fails both comparisons and therefore takes the general mask.
    const bool large = value > kLargeNumber || value < -kLargeNumber;
    shformatDouble(text, 36, large ? masks().large : masks().general, value, 0);
    return text;
}

/* A date, time or datetime as the destination driver's literal, marked for the column's type. */
std::string date_literal(DBI_SESSION* s, PSH_TIME value, int32_t bind_type, int32_t column_type)
{
    // A type 9 column keeps both halves of the value. For other columns the unused half is
    // blanked: a bind type 9 value for a type 7 column loses its time, for a type 8 column its
    // date. The value is a by-value parameter, so the caller's row is not changed.
    if (column_type != 9) {
        if (bind_type == 7 || (bind_type == 9 && column_type == 7))
            value.hour = PSH_TIME_NO_TIME;
        if (bind_type == 8 || (bind_type == 9 && column_type == 8))
            value.year = PSH_TIME_NO_DATE;
    }
    char* literal = nullptr;
    // The open cursor is set aside while the driver builds the literal and put back after, so the
    // session leaves here with the cursor it came with.
    const int32_t cursor = s->open_cursor;
    s->open_cursor = 0;
    DBI_DateString(s, &value, &literal);
    s->open_cursor = cursor;
    return literal != nullptr ? std::string(literal) : std::string("NULL");
}

/* A text that is a number under the locale's separators, in the plain form of a statement's
 * literal (digits, one '.', an exponent; no blanks, no thousands separators): false for any
 * other text, which is then quoted. The form is checked after the conversion, so no separator
 * of the locale reaches the statement as one of its own commas. */
bool plain_number(const char* text, std::string* out)
{
    // The length is tested before the conversion because the normalised text goes into a fixed
    // buffer.
    if (!text || strlen(text) >= kNumberText || !shIsValidReal(text))
        return false;
    char buffer[kNumberText] = {};
    // From here the buffer is read against a strict grammar: optional sign, digits with at most
    // one '.', optional exponent. A buffer of "-.5e3" passes, while "." has no digit and "1e" no
    // exponent digit, so both are refused.
    shNormalizeReal(buffer, text);
    const char* p = buffer;
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string n;
    if (*p == '+' || *p == '-')
        n += *p++;
    size_t digits = 0;
    while (*p >= '0' && *p <= '9')
        n += *p++, ++digits;
    if (*p == '.') {
        n += *p++;
        while (*p >= '0' && *p <= '9')
            n += *p++, ++digits;
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E') {
        n += *p++;
        if (*p == '+' || *p == '-')
            n += *p++;
        size_t exponent = 0;
        while (*p >= '0' && *p <= '9')
            n += *p++, ++exponent;
        if (exponent == 0)
            return false;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Anything left after the trailing blanks makes the text no number. The output is written only
    // on success, so a caller never sees a half-built one.
    if (*p)
        return false;
    *out = n;
    return true;
}

/* Numbers written bare go through the driver's rewriting when a separator or a setting asks. */
std::string numeric(Transfer& x, DBI_SESSION* s, std::string text, bool decimal_column, bool within_range)
{
    const int32_t cursor = s->open_cursor;
    s->open_cursor = 0;
    char buffer[kNumberText] = {};
    strncpy(buffer, text.c_str(), sizeof buffer - 1);
    // With '.' as separator and no request from the driver the digits go out as they came.
    if (x.decimal_separator != 0 || x.numeric_literals != 0)
        DBI_NumericString(s, buffer, static_cast<short>(sizeof buffer), x.decimal_separator, x.numeric_literals, 0);
    // Decimal marking applies only to decimal columns and to values inside the kLargeNumber bound;
    // larger ones may be in exponent form.
    if (decimal_column && within_range && x.decimal_literals != 0)
        DBI_DecimalString(s, buffer);
    // The outcome of the rewriting is dropped. A status left here would be taken by the callers
    // for a failed row.
    s->status = 0;
    s->open_cursor = cursor;
    return buffer;
}

}  // namespace

// Finds the value by address: each row's element is a 4-byte indicator followed by the data, or by
// a pointer to it for an indirect column. With a stride of 12, row 3 starts at byte 36 and its
// data at byte 40. The cell points into the bind array and copies nothing, so it is good only
// while that array holds the row. No array, or a negative indicator, leaves the cell null.
Cell source_cell(const DPcolumn& c, long row)
{
    Cell out;
    out.bind_type = c.bind_type;
    if (c.bind_array == nullptr)
        return out;
    const char* element = static_cast<const char*>(c.bind_array) + row * c.stride;
    int32_t indicator;
    memcpy(&indicator, element, sizeof indicator);
    if (indicator < 0)
        return out;
    out.null = false;
    if (c.indirect) {
        const char* text = nullptr;
        // Copied with memcpy because a pointer at offset 4 need not be aligned.
        memcpy(&text, element + 4, sizeof text);
        out.data = text != nullptr ? text : "";
    } else {
        out.data = element + 4;
    }
    return out;
}

// Picks the value in a fixed order: a non-null source value, then the destination column's
// default, else null. Columns are paired by position, so those past the end of the value table go
// straight to the default. For a default of today the cell points at the caller's "now", which
// must outlive the cell and is overwritten by the next such default.
Cell destination_cell(const DPtable* values, const DPtable& d, int i, long row, PSH_TIME& now)
{
    const DPcolumn& dc = d.columns[i];
    Cell out;
    if (values != nullptr && i < values->column_count) {
        out = source_cell(values->columns[i], row);
        if (!out.null)
            return out;
    } else {
        out.bind_type = dc.bind_type;
    }
    if (dc.default_bind != nullptr) {
        out.null = false;
        out.data = dc.default_bind;
        if (out.bind_type >= 7 && out.bind_type <= 9 && is_today(dc.default_bind)) {
            shdtNow(&now);
            out.data = &now;
        }
    }
    return out;
}

namespace {

/* A value as a literal of the destination column (never null here). */
std::string literal(Transfer& x, const Cell& v, const DPcolumn& dc, DBI_SESSION* session = nullptr)
{
    // move_blobs() passes the source session for its key conditions; other callers get the
    // destination's.
    DBI_SESSION* s = session != nullptr ? session : x.r->destination;
    const int32_t t = dc.type;
    const bool quote = quoted_type(t);
    switch (v.bind_type) {
    // A text goes bare only into an unquoted column and only when plain_number() accepts it. For a
    // type 3 column "1500" is written 1500, but "12abc" is written '12abc' and left for the
    // destination to judge. The strtod value serves the range test alone; the statement gets the
    // characters.
    case 1: case 18: {
        const char* text = static_cast<const char*>(v.data);
        std::string number;
        if (quote || !plain_number(text, &number))
            return quoted_text(text);
        const double value = strtod(number.c_str(), nullptr);
        return numeric(x, s, number, is_decimal_type(t), value <= kLargeNumber && value >= -kLargeNumber);
    }
    case 3: case 21: {
        const double value = v.bind_type == 3 ? *static_cast<const double*>(v.data)
                                               : static_cast<double>(*static_cast<const float*>(v.data));
        std::string text = format_double(value);
        if (quote)
            return quoted_text(text.c_str());
        return numeric(x, s, text, is_decimal_type(t), value <= kLargeNumber && value >= -kLargeNumber);
    }
    // A decimal is passed as within range whatever its size, because ConvDecimalToAscii does not
    // go through the exponent mask.
    case 4: {
        char text[kNumberText] = {};
        ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(v.data));
        if (quote)
            return quoted_text(text);
        return numeric(x, s, text, is_decimal_type(t), true);
    }
    // Integers have no decimal separator, so they skip the rewriting in numeric().
    case 20: case 22: {
        char text[32];
        if (v.bind_type == 20)
            snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(*static_cast<const uint32_t*>(v.data)));
        else
            snprintf(text, sizeof text, "%ld", static_cast<long>(*static_cast<const int32_t*>(v.data)));
        return quote ? quoted_text(text) : std::string(text);
    }
    case 7: case 8: case 9:
        return date_literal(s, *static_cast<const PSH_TIME*>(v.data), v.bind_type, t);
    default: return quoted_text(static_cast<const char*>(v.data));
    }
}

/* Whether a destination column is written at all. */
bool writable(const DPcolumn& c)
{
    // This governs the column lists only. key_conditions() does not ask it, so an excluded key
    // column still takes part in the WHERE.
    return c.type != 18 && !c.exclude;
}

bool has_source(const Transfer& x, int i)
{
    return x.values != nullptr && i < x.values->column_count;
}

/* "name = value" or "name IS NULL" of each key column, joined by " AND ". */
std::string key_conditions(Transfer& x, long row)
{
    const DPtable& d = *x.r->destination_table;
    std::string out;
    PSH_TIME now{};
    for (int i = 0; i < d.column_count; ++i) {
        if (!d.columns[i].key)
            continue;
        if (!out.empty())
            out += " AND ";
        const Cell v = destination_cell(x.values, d, i, row, now);
        // A null key needs IS NULL, since in SQL "= NULL" is never true. Two keys may give: id = 5
        // AND region IS NULL. A key without a source value is compared with its default, the same
        // value an insert of the row would use.
        out += x.column_sql[i] + (v.null ? " IS NULL" : " = " + literal(x, v, d.columns[i]));
    }
    return out;
}

// Puts the session in the state of a failed driver call, so the status tests in update_row() and
// write_block() refuse the row without a separate error path.
void fail_row(DBI_SESSION* s, long message_id)
{
    s->status = DBI_STATUS_INTERFACE;
    s->return_code = DBI_RC_ERROR;
    const std::string text = message(message_id);
    strncpy(s->message, text.c_str(), sizeof s->message - 1);
    s->message[sizeof s->message - 1] = 0;
}

/* Prepares and runs a literal statement; its status is left in the session. */
void run_literal(Transfer& x, const std::string& text)
{
    DBI_SESSION* s = x.r->destination;
    DBI_Prepare(s, text.c_str(), 1);
    if (s->status == 0)
        DBI_Execute(s, 0, text.c_str());
    // A literal statement used the session: the bound ones are prepared again.
    x.insert_prepare = x.update_prepare = true;
}

/* Literal INSERT; answers false when the row failed. */
bool literal_insert(Transfer& x, long row)
{
    const DPtable& d = *x.r->destination_table;
    std::string names, values;
    PSH_TIME now{};
    for (int i = 0; i < d.column_count; ++i) {
        const DPcolumn& c = d.columns[i];
        if (!writable(c))
            continue;
        const Cell v = destination_cell(x.values, d, i, row, now);
        const bool source_null = !has_source(x, i) || source_cell(x.values->columns[i], row).null;
        // A nullable column without a source value is left out of the statement, so the
        // destination applies its own default. The pipeline's default value is therefore reached
        // here only for columns not marked as nullable; the bound INSERT, which lists every
        // writable column, uses it for both.
        if (c.nulls == DP_NULLS_YES && source_null)
            continue;
        names += (names.empty() ? "" : ", ") + x.column_sql[i];
        // A not-null column without a value and without a default gets NULL, so that the value
        // list keeps matching the column list (the destination refuses the row).
        values += (values.empty() ? "" : ", ") + (v.null ? std::string("NULL") : literal(x, v, c));
    }
    run_literal(x, "INSERT INTO " + x.statement_name + " ( " + names + " ) VALUES ( " + values + " )");
    return x.r->destination->status == 0;
}

/* Literal UPDATE: the rows changed (1 when it failed, which the status tells). */
long literal_update(Transfer& x, long row)
{
    const DPtable& d = *x.r->destination_table;
    DBI_SESSION* s = x.r->destination;
    std::string set;
    PSH_TIME now{};
    for (int i = 0; i < d.column_count; ++i) {
        const DPcolumn& c = d.columns[i];
        // Key columns stay out of the SET because they select the row, and columns without a
        // source column keep what the destination holds.
        if (!writable(c) || c.key || !has_source(x, i))
            continue;
        const Cell v = destination_cell(x.values, d, i, row, now);
        set += (set.empty() ? "" : ", ") + x.column_sql[i] + " =" + (v.null ? std::string(" NULL") : " " + literal(x, v, c));
    }
    run_literal(x, "UPDATE " + x.statement_name + " SET " + set + " WHERE " + key_conditions(x, row));
    // Status 100 means that no row matched. It is cleared and reported as 0, which makes
    // update_row() insert the row instead.
    if (s->status == 100) {
        s->status = 0;
        return 0;
    }
    if (s->status != 0)
        return 1;
    long rows = 0;
    DBI_Rows(s, &rows);
    s->status = 0;
    // A negative count tells nothing about the rows, so it is answered as 1: reporting 0 would
    // make the caller insert a row that may already be there.
    return rows < 0 ? 1 : rows;
}

/* Existence SELECT of the row's key: the rows found. */
long exists_select(Transfer& x, long row)
{
    DBI_SESSION* s = x.r->destination;
    const std::string text = "SELECT '1' FROM " + x.statement_name + " WHERE " + key_conditions(x, row);
    // The session's own select state is saved and its column list detached, since the SELECT below
    // describes and cleans up a list of its own. All three fields are put back afterwards, also
    // when the prepare fails.
    const int32_t count = s->select_count;
    void* buffer = s->select_buffer;
    shlist* columns = s->columns;
    s->columns = nullptr;
    long found = 0;
    DBI_Prepare(s, text.c_str(), 1);
    if (s->status == 0) {
        shlist* described = nullptr;
        DBI_Describe(s, 0, &described);
        if (s->status == 0)
            DBI_Execute(s, 0, nullptr);
        // A fetch that brings no row sets a nonzero status, which ends the loop, so the count
        // covers the fetched rows only.
        while (s->status == 0) {
            DBI_FetchNext(s, &described);
            if (s->status == 0)
                ++found;
        }
        DBI_Cancel(s);
        DBI_CleanUpColumnList(s);
    }
    s->columns = columns;
    s->select_count = count;
    s->select_buffer = buffer;
    x.insert_prepare = x.update_prepare = true;
    // Statuses 1 and 100 are ordinary ends of this SELECT. They are cleared, as update_row() reads
    // any nonzero status as a failed row.
    const bool failed = s->status != 0 && s->status != 1 && s->status != 100;
    if (!failed)
        s->status = 0;
    return found;
}

/* ---- the bound statements */

/* A parameter record named like its marker, typed after the value column at its position. */
DBI_PARAM* new_param(Transfer& x, int column, int number)
{
    DBI_SESSION* s = x.r->destination;
    const DPtable& d = *x.r->destination_table;
    const DPcolumn& dc = d.columns[column];
    // The buffer must fit what fill_param() copies, so it follows the value column's bind type and
    // not the destination's, which serves only where there is no source column.
    const DPcolumn& vc = has_source(x, column) ? x.values->columns[column] : dc;
    auto* p = static_cast<DBI_PARAM*>(qwstg_alc(s->storage, sizeof(DBI_PARAM), nullptr));
    if (p == nullptr)
        return nullptr;
    memset(p, 0, sizeof *p);
    const int32_t bind = vc.bind_type;
    p->type = (bind == 1 || bind == 18) ? 2 : bind;
    if (x.native_types)
        p->native_type = dc.native_type;
    snprintf(p->name, sizeof p->name, ":%d", number);
    if (is_decimal_type(dc.type)) {
        p->precision = dc.length;
        p->scale = dc.scale;
    }
    long size;
    switch (bind) {
    // Text starts small and fill_param() enlarges it when needed: a width of 1000 gets 261 bytes,
    // a width of 30 gets 30, an unknown width 44.
    case 1: size = std::min<long>(vc.width > 0 ? vc.width : 44, kShortText); break;
    case 18: size = 32; break;
    case 7: case 8: case 9: size = sizeof(PSH_TIME); break;
    default: size = 44; break;
    }
    p->buffer_size = size;
    p->value = qwstg_alc(s->storage, static_cast<size_t>(size), nullptr);
    if (p->value) memset(p->value, 0, static_cast<size_t>(size));
    // Types 1 and 2 give up one character of the width whatever its size; other types do so only
    // below 32767. A width of 100 gives 99, while 32767 stays 32767 for a type outside those two.
    p->max_length = (dc.type == 1 || dc.type == 2) ? dc.width - 1 : (dc.width < 32767 ? dc.width - 1 : dc.width);
    return p;
}

/* The markers of a statement in order, each with its column. */
struct Marker {
    int column;
    int number;
};

std::string marker_text(const Transfer& x, int number)
{
    // A "?" carries no number, so in that style only the order of the parameters ties a value to
    // its column.
    return x.bind_style == 1 ? ":" + std::to_string(number) : std::string("?");
}

// The parameter list is rebuilt in marker order, the order execute_bound() walks it in. A
// parameter that could not be allocated is left out here, and execute_bound() finds the list too
// short and fails the row.
bool prepare_bound(Transfer& x, const std::string& text, const std::vector<Marker>& markers, shlist*& params,
                   std::string& kept)
{
    DBI_SESSION* s = x.r->destination;
    DBI_ReleaseInputParms(s, &params);
    params = shlist_new(s->storage, nullptr);
    for (const Marker& m : markers)
        if (DBI_PARAM* p = new_param(x, m.column, m.number))
            shlist_insert(params, p);
    kept = text;
    // The session holds a pointer into the kept string, which is why the text is stored in the
    // Transfer and not in a local.
    s->arg_text = const_cast<char*>(kept.c_str());
    s->request = DBIREQ_243;
    DBI_DatabaseInfo(s);
    return s->status == 0;
}

std::vector<Marker> insert_markers(const Transfer& x)
{
    const DPtable& d = *x.r->destination_table;
    std::vector<Marker> out;
    for (int i = 0; i < d.column_count; ++i)
        if (writable(d.columns[i]))
            out.push_back({i, i + 1});
    return out;
}

std::vector<Marker> update_markers(const Transfer& x)
{
    const DPtable& d = *x.r->destination_table;
    std::vector<Marker> out;
    for (int i = 0; i < d.column_count; ++i)
        if (writable(d.columns[i]) && !d.columns[i].key && has_source(x, i))
            out.push_back({i, i + 1});
    // Key markers are numbered after the last column. With four columns and the first one the key,
    // the SET uses 2, 3 and 4 and the WHERE uses 5.
    int number = d.column_count;
    for (int i = 0; i < d.column_count; ++i)
        if (d.columns[i].key)
            out.push_back({i, ++number});
    return out;
}

bool prepare_insert(Transfer& x)
{
    std::string names, marks;
    for (const Marker& m : insert_markers(x)) {
        names += (names.empty() ? "" : ", ") + x.column_sql[m.column];
        marks += (marks.empty() ? "" : ", ") + marker_text(x, m.number);
    }
    return prepare_bound(x, "INSERT INTO " + x.statement_name + " ( " + names + " ) VALUES ( " + marks + " )",
                         insert_markers(x), x.insert_params, x.insert_text);
}

bool prepare_update(Transfer& x)
{
    const DPtable& d = *x.r->destination_table;
    std::string set, where;
    for (const Marker& m : update_markers(x)) {
        // The number tells the two groups apart: above the column count it belongs to the WHERE,
        // otherwise to the SET. Changing the numbering in update_markers() would break this test.
        std::string& part = m.number > d.column_count ? where : set;
        part += (part.empty() ? "" : (&part == &where ? " AND " : ", ")) + x.column_sql[m.column] + " = " +
                marker_text(x, m.number);
    }
    return prepare_bound(x, "UPDATE " + x.statement_name + " SET " + set + " WHERE " + where, update_markers(x),
                         x.update_params, x.update_text);
}

/* Fills a parameter with a value. */
void fill_param(Transfer& x, DBI_PARAM* p, const Cell& v, const DPcolumn& dc)
{
    DBI_SESSION* s = x.r->destination;
    if (v.null) {
        // Other value types keep the indicator 0, while a text later sets it to its length.
        p->indicator = -1;
        p->length = 0;
        return;
    }
    p->indicator = 0;
    switch (v.bind_type) {
    case 1: case 18: {
        const char* text = static_cast<const char*>(v.data);
        size_t length = strlen(text);
        const size_t room = static_cast<size_t>(p->buffer_size);
        if (length + 1 > room) {
            // A long column's buffer grows to the text (at most the column's width).
            size_t want = length + kShortText;
            if (dc.width > 0 && want > static_cast<size_t>(dc.width) + 1)
                want = static_cast<size_t>(dc.width) + 1;
            if (want > room) {
                void* grown = qwstg_realc(s->storage, p->value, want, nullptr);
                if (grown != nullptr) {
                    p->value = grown;
                    p->buffer_size = static_cast<int32_t>(want);
                }
            }
            // What still does not fit, through the width limit or a failed allocation, is cut: 500
            // characters for a column of width 400 are bound as the first 400.
            if (length + 1 > static_cast<size_t>(p->buffer_size))
                length = static_cast<size_t>(p->buffer_size) - 1;
        }
        memcpy(p->value, text, length);
        static_cast<char*>(p->value)[length] = 0;
        p->indicator = static_cast<int32_t>(length);
        p->length = static_cast<int32_t>(length);
        return;
    }
    case 3: memcpy(p->value, v.data, sizeof(double)); return;
    case 4: memcpy(p->value, v.data, sizeof(PSH_DEC)); return;
    case 7: case 8: case 9: memcpy(p->value, v.data, sizeof(PSH_TIME)); return;
    // The 4-byte types: 20, 21 and 22 are the unsigned, float and signed values that literal()
    // reads.
    default: memcpy(p->value, v.data, 4); return;
    }
}

/* Binds the row's values and executes the prepared statement. For an UPDATE answers the rows
 * changed; -1 when the row failed. */
long execute_bound(Transfer& x, shlist* params, const std::vector<Marker>& markers, long row, bool update)
{
    DBI_SESSION* s = x.r->destination;
    const DPtable& d = *x.r->destination_table;
    std::vector<PSH_TIME> nows(markers.size());
    shlist_node* n = params ? params->first : nullptr;
    // List and markers advance together, so both must come from the same statement's marker
    // function. Each marker has its own "now", so one column's default of today cannot overwrite
    // another's.
    for (size_t k = 0; k < markers.size(); ++k, n = n ? n->next : nullptr) {
        if (n == nullptr) {
            fail_row(s, DP_MSG_BIND_MISMATCH);
            x.insert_prepare = x.update_prepare = true;
            return -1;
        }
        const Cell v = destination_cell(x.values, d, markers[k].column, row, nows[k]);
        fill_param(x, static_cast<DBI_PARAM*>(n->data), v, d.columns[markers[k].column]);
    }
    s->arg_ptr = reinterpret_cast<uintptr_t>(params);
    s->request = DBIREQ_244;
    DBI_DatabaseInfo(s);
    // The statement is executed only after the values were bound. After any failure both
    // statements are marked for a new prepare, because the state of the prepared one is no longer
    // known.
    if (s->status != 0) {
        x.insert_prepare = x.update_prepare = true;
        return -1;
    }
    s->request = DBIREQ_245;
    DBI_DatabaseInfo(s);
    if (update && s->status == 100) {
        s->status = 0;
        return 0;
    }
    if (s->status != 0) {
        x.insert_prepare = x.update_prepare = true;
        return -1;
    }
    if (!update)
        return 1;
    long rows = 0;
    DBI_Rows(s, &rows);
    s->status = 0;
    if (rows == 0)
        x.insert_prepare = x.update_prepare = true;
    return rows;
}

bool bound_insert(Transfer& x, long row)
{
    if (x.insert_prepare) {
        // The flag is lowered before the attempt and raised again on failure, so the next row
        // tries the prepare afresh; after a success later rows reuse the statement.
        x.insert_prepare = false;
        if (!prepare_insert(x)) {
            x.insert_prepare = true;
            return false;
        }
    }
    return execute_bound(x, x.insert_params, insert_markers(x), row, false) >= 0;
}

/* Option update of one row; false when the row failed. */
bool update_row(Transfer& x, long row)
{
    const DPtable& d = *x.r->destination_table;
    if (x.bind_style != 0) {
        // The prepared WHERE compares with "=", which never matches a null key. Such a row goes
        // through literal statements, where key_conditions() writes IS NULL. A key with a default
        // is no such case, as the default fills the gap.
        bool literal_key = false;
        PSH_TIME now{};
        for (int i = 0; i < d.column_count; ++i)
            if (d.columns[i].key && d.columns[i].default_bind == nullptr &&
                (!has_source(x, i) || destination_cell(x.values, d, i, row, now).null))
                literal_key = true;
        if (literal_key) {
            const long changed = literal_update(x, row);
            if (x.r->destination->status != 0)
                return false;
            return changed != 0 || literal_insert(x, row);
        }
        if (x.update_prepare) {
            x.update_prepare = false;
            // Only one of the two statements is taken as prepared at a time: preparing the UPDATE
            // marks the INSERT as lost, and the INSERT below does the same to the UPDATE. Rows
            // that alternate between the two therefore prepare each time.
            x.insert_prepare = true;
            if (!prepare_update(x)) {
                x.update_prepare = true;
                return false;
            }
        }
        const long changed = execute_bound(x, x.update_params, update_markers(x), row, true);
        if (changed < 0)
            return false;
        if (changed > 0)
            return true;
        if (x.insert_prepare) {
            x.insert_prepare = false;
            x.update_prepare = true;
            if (!prepare_insert(x)) {
                x.insert_prepare = true;
                return false;
            }
        }
        return execute_bound(x, x.insert_params, insert_markers(x), row, false) >= 0;
    }
    // A table of key columns alone has nothing to SET, so the SELECT only finds out whether the
    // row is there; if it is, nothing is written. begin_transfer() turns binding off for such a
    // table, which brings it to this branch.
    const long found = x.has_non_key ? literal_update(x, row) : exists_select(x, row);
    if (x.r->destination->status != 0)
        return false;
    return found != 0 || literal_insert(x, row);
}

/* Moves the blobs of a row written without failure: each read from the source by the row's key
 * values and written into the destination row of the same key (update without a source blob:
 * the destination's set to NULL). A destination failure refuses the row. */
void move_blobs(Transfer& x, long row)
{
    DPinfo* r = x.r;
    DBI_SESSION* src = r->source;
    DBI_SESSION* dst = r->destination;
    const DPtable& t = *r->source_table;
    for (shlist_node* n = r->blobs ? r->blobs->first : nullptr; n != nullptr && dst->status == 0; n = n->next) {
        auto* b = static_cast<DPBlob*>(n->data);
        if (b->transfer != 1)
            continue;
        std::string conditions;
        for (int k = 0; k < b->key_count; ++k) {
            const int i = b->key_columns[k];
            // The key values come from the source table's own columns and are written as literals
            // for the source session, because this condition is run there. The destination's
            // condition is built separately below.
            const Cell v = source_cell(t.columns[i], row);
            conditions += (k ? " AND " : "") + std::string(t.columns[i].column_name ? t.columns[i].column_name : t.columns[i].name) +
                          (v.null ? " IS NULL" : " = " + literal(x, v, t.columns[i], src));
        }
        const std::string from = std::string(b->select_prefix ? b->select_prefix : "") + conditions;
        const int32_t cursor = src->open_cursor;
        src->open_cursor = 0;
        void* value = nullptr;
        DBI_ReadBlob(src, r->storage, r->pool, b->source_column.name, b->written_source_table, from.c_str(), &value);
        // Statuses 1 and 100 do not count as a failure of the read. Left in place, 100 would make
        // write_block() end the block.
        if (src->status == 1 || src->status == 100)
            src->status = 0;
        src->open_cursor = cursor;
        if (src->status != 0)
            return;  // a source failure ends the block after this row
        const std::string where = key_conditions(x, row);
        if (value != nullptr) {
            const std::string target = " FROM " + x.statement_name + " WHERE " + where;
            DBI_WriteBlob(dst, r->storage, r->pool, b->destination_column.name, x.statement_name.c_str(), target.c_str(),
                          value);
            // The value was read into this storage and goes back to it whether or not the write
            // succeeded.
            qwstg_fee(r->storage, value);
        } else if (r->option == DP_OPTION_UPDATE) {
            run_literal(x, "UPDATE " + x.statement_name + " SET " + std::string(b->destination_column.name) +
                               " = NULL WHERE " + where);
        }
    }
}

/* A refused row: counted, kept in the error grid unless beyond the limit, and the destination's
 * status cleared so the transfer goes on, unless the limit is now reached. */
void refuse_row(Transfer& x, long row)
{
    // With a limit of 3, the first two refusals are recorded and cleared. The third is recorded
    // too but keeps its status, which stops the loop in write_block(). A limit of 0 clears every
    // time and never stops the transfer.
    ++x.error_count;
    if (x.error_limit != 0 && x.error_count > x.error_limit)
        return;
    x.row_failed[row] = true;
    add_error_row(x, row);
    if (x.error_limit == 0 || x.error_count != x.error_limit) {
        DBI_SESSION* s = x.r->destination;
        s->status = 0;
        s->return_code = 0;
        s->message[0] = 0;
    }
}

}  // namespace

// Sets what the other functions read from the Transfer: separator, driver answers, bind style,
// prepare flags and the delimited names. It must run before write_block(), delete_all() and
// end_transfer(), which all use x.r.
void begin_transfer(Transfer& x, DPinfo* r)
{
    x.r = r;
    DBI_SESSION* s = r->destination;
    DPtable& d = *r->destination_table;
    char separator[8] = ".";
    GetProfileStringA("intl", "sDecimal", ".", separator, sizeof separator);
    // Zero stands for the '.' that SQL uses, so numeric() has no separator to rewrite. Only the
    // first character of the setting counts.
    x.decimal_separator = separator[0] == '.' ? 0 : separator[0];
    auto ask = [s](int request) {
        s->request = request;
        // The answer is zeroed first, so a request the driver does not answer reads as "no", and
        // the status is cleared so that it does not fail the transfer.
        s->answer = 0;
        DBI_DatabaseInfo(s);
        const long answer = static_cast<long>(s->answer);
        s->status = 0;
        return answer;
    };
    x.decimal_literals = ask(DBIREQ_DECIMAL_LITERALS) != 0;
    x.numeric_literals = ask(DBIREQ_NUMERIC_LITERALS) != 0;
    x.bind_style = static_cast<int>(ask(DBIREQ_253));
    x.native_types = 1;
    // The second request is made only when the first yields no bind style, and then native types
    // are not used. If both answer 0, the rows are written with literal statements.
    if (x.bind_style == 0) {
        x.bind_style = static_cast<int>(ask(DBIREQ_242));
        x.native_types = 0;
    }
    x.error_count = 0;
    x.error_limit = static_cast<int>(r->errors);
    x.insert_prepare = x.update_prepare = true;
    if (r->option == DP_OPTION_UPDATE) {
        x.has_non_key = false;
        for (int i = 0; i < d.column_count; ++i)
            if (!d.columns[i].key)
                x.has_non_key = true;
        if (!x.has_non_key)
            x.bind_style = 0;
    }
    x.statement_name = statement_name(s, d);
    x.column_sql.clear();
    // column_sql is indexed like the destination's columns, so it must hold one entry for each,
    // excluded ones too.
    for (int i = 0; i < d.column_count; ++i)
        x.column_sql.push_back(delimited(s, d.columns[i].name));
}

void end_transfer(Transfer& x)
{
    DBI_SESSION* s = x.r->destination;
    if (s != nullptr) {
        DBI_ReleaseInputParms(s, &x.insert_params);
        DBI_ReleaseInputParms(s, &x.update_params);
    }
}

// Writes the rows of the current block and answers how many were handled, refused ones included.
// The loop goes on only while the destination's status is 0, so a refused row ends it just when
// refuse_row() leaves the status standing. A nonzero status on entry writes nothing.
long write_block(Transfer& x)
{
    DBI_SESSION* s = x.r->destination;
    long handled = 0;
    for (long row = x.first_row; row < x.first_row + x.rows && s->status == 0; ++row) {
        x.row_failed[row] = false;
        bool ok;
        if (x.r->option == DP_OPTION_UPDATE)
            ok = update_row(x, row);
        else if (x.bind_style != 0)
            ok = bound_insert(x, row);
        else
            ok = literal_insert(x, row);
        ++handled;
        if (ok && s->status == 0 && x.r->blobs != nullptr && !x.repair) {
            move_blobs(x, row);
            // A source failure ends the block here; the row has already been written and counted
            // as handled.
            if (x.r->source->status != 0 && x.r->source->status != 1)
                break;
        }
        if (!ok || s->status != 0)
            refuse_row(x, row);
    }
    if (x.bind_style != 0) {
        // The closing request uses the same status fields, so the block's own result is saved
        // before and restored after it. Otherwise the caller could miss the error that stopped the
        // block. The next block prepares its statement again.
        const int32_t status = s->status;
        const int32_t return_code = s->return_code;
        std::string text = s->message;
        s->request = DBIREQ_246;
        DBI_DatabaseInfo(s);
        s->status = status;
        s->return_code = return_code;
        strncpy(s->message, text.c_str(), sizeof s->message - 1);
        x.insert_prepare = x.update_prepare = true;
    }
    return handled;
}

long delete_all(Transfer& x)
{
    DBI_SESSION* s = x.r->destination;
    // A return code of -1 left by an earlier call would otherwise be read below as a failure of
    // this DELETE.
    s->return_code = 0;
    const std::string text = "DELETE FROM " + x.statement_name;
    DBI_Prepare(s, text.c_str(), 1);
    if (s->status >= 0 && s->return_code != -1)
        DBI_Execute(s, 0, text.c_str());
    // Status 100 means an already empty table, which counts as success.
    const bool ok = (s->status >= 0 && s->return_code != -1) || s->status == 100;
    if (ok) {
        s->status = 0;
        return 0;
    }
    // A failure shown only by the return code has status 0, so -1 is answered to keep it distinct
    // from success.
    return s->status != 0 ? s->status : -1;
}

}  // namespace qw::pipeline
