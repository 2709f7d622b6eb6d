// Result columns and parameters of our ODBC driver: column records from SQLDescribeCol, values
// delivered in the form each record's type code names, parameter records bound with markers.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "standins/db/odbc_driver.h"
#include "values/values.h"

namespace qw::odbc {

namespace {

/* The driver type code and value buffer length of an ODBC column. */
void type_of(SQLSMALLINT sql_type, SQLULEN size, int32_t& type, int32_t& length)
{
    // BIGINT shares the decimal type with DECIMAL and NUMERIC, so it is fetched as text and
    // converted like them. For blobs and text the length depends on the column size: a binary
    // column of 100 gives 104, the extra 4 for the byte count in front; a VARCHAR(40) gives 41,
    // the extra 1 for the closing NUL. A size of zero, or one at or above the limit, gives the
    // fixed maximum, 65540 or 32768.
    switch (sql_type) {
    case SQL_INTEGER: type = DBI_TYPE_LONG2; length = 44; return;
    case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIT: type = DBI_TYPE_INTEGER; length = 44; return;
    case SQL_BIGINT: case SQL_DECIMAL: case SQL_NUMERIC: type = DBI_TYPE_DECIMAL; length = 88; return;
    case SQL_DOUBLE: case SQL_FLOAT: type = DBI_TYPE_DOUBLE; length = 44; return;
    case SQL_REAL: type = DBI_TYPE_REAL; length = 44; return;
    case SQL_TYPE_DATE: case SQL_DATE: type = DBI_TYPE_DATE; length = 30; return;
    case SQL_TYPE_TIME: case SQL_TIME: type = DBI_TYPE_TIME; length = 30; return;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: type = DBI_TYPE_DATETIME; length = 30; return;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        type = DBI_TYPE_BLOB;
        length = static_cast<int32_t>(size > 0 && size < 65536 ? size + 4 : 65536 + 4);
        return;
    default:
        type = DBI_TYPE_STRING;
        length = static_cast<int32_t>(size > 0 && size < 32767 ? size + 1 : 32767 + 1);
        return;
    }
}

// Wide types count as text too, because the default branch of type_of maps them to the string type
// and their values are fetched as SQL_C_CHAR.
bool character_type(SQLSMALLINT sql_type)
{
    return sql_type == SQL_CHAR || sql_type == SQL_VARCHAR || sql_type == SQL_LONGVARCHAR || sql_type == SQL_WCHAR ||
           sql_type == SQL_WVARCHAR || sql_type == SQL_WLONGVARCHAR;
}

/* A result column some drivers describe as text although the table declares it DECIMAL or NUMERIC
 * (SQLite's keeps the declared name): described as a decimal with the declared precision and scale,
 * else the driver's, and fetched as text into the decimal conversion of SQL_DECIMAL. */
bool declared_decimal(SQLHSTMT stmt, SQLUSMALLINT number, int32_t& precision, int32_t& scale)
{
    char name[129] = {};
    // One byte less than the array is offered, so its last byte stays zero and the scans below
    // meet an end.
    if (!succeeded(SQLColAttribute(stmt, number, SQL_DESC_TYPE_NAME, name, sizeof name - 1, nullptr, nullptr)))
        return false;
    const char* p = name;
    while (*p == ' ')
        ++p;
    if (_strnicmp(p, "DECIMAL", 7) != 0 && _strnicmp(p, "NUMERIC", 7) != 0)
        return false;
    p += 7;
    while (*p == ' ')
        ++p;
    // The word must end here or go on with its arguments. "DECIMAL" and "NUMERIC (10,2)" pass;
    // "DECIMALS" or "NUMERIC UNSIGNED" fail and the column stays text.
    if (*p != '\0' && *p != '(')
        return false;
    SQLLEN value = 0;
    // The driver's own figures are taken first, as the fallback for a type name without usable
    // arguments; a query that fails counts as 0.
    precision = succeeded(SQLColAttribute(stmt, number, SQL_DESC_PRECISION, nullptr, 0, nullptr, &value))
                    ? static_cast<int32_t>(value)
                    : 0;
    value = 0;
    scale = succeeded(SQLColAttribute(stmt, number, SQL_DESC_SCALE, nullptr, 0, nullptr, &value))
                ? static_cast<int32_t>(value)
                : 0;
    unsigned p_declared = 0, s_declared = 0;
    if (*p == '(') {
        // The spaces in the format let blanks stand anywhere between the parts. "(10,2)" reads two
        // numbers and gives precision 10, scale 2; "(12)" reads one and gives 12 and 0, whatever
        // scale the driver reported; "(50,2)" is over 38 digits and leaves the driver's figures in
        // place.
        const int n = sscanf(p, "( %u , %u )", &p_declared, &s_declared);
        if (n >= 1 && p_declared > 0 && p_declared <= 38 && s_declared <= p_declared) {
            precision = static_cast<int32_t>(p_declared);
            scale = n == 2 ? static_cast<int32_t>(s_declared) : 0;
        }
    }
    return true;
}

// Buffers made here are owned by the state's list and released together by free_columns, not
// through the record that points at them. That matters because bind_select later aims the records
// at the caller's own buffers. Null is returned when the storage gives none, and a record with a
// null buffer is passed over by get_value and not bound by bind_columns.
void* alloc_zero(DBI_SESSION* s, State& st, size_t size)
{
    void* p = qwstg_alc(s->storage, size, nullptr);
    if (p != nullptr) {
        memset(p, 0, size);
        st.buffers.push_back(p);
    }
    return p;
}

// ODBC counts years from 0, months from 1 and fractions in nanoseconds; the record counts years
// from PSH_TIME_YEAR_BASE, months from 0 and microseconds. March arrives as 3 and is stored as 2,
// and a fraction of 123456000 becomes 123456. bind_params does the reverse, so the two must change
// together.
void to_time(const SQL_TIMESTAMP_STRUCT& t, PSH_TIME* out)
{
    memset(out, 0, sizeof *out);
    out->year = static_cast<int16_t>(t.year - PSH_TIME_YEAR_BASE);
    out->month = static_cast<uint8_t>(t.month - 1);
    out->day = static_cast<uint8_t>(t.day);
    out->hour = static_cast<uint8_t>(t.hour);
    out->minute = static_cast<uint8_t>(t.minute);
    out->second = static_cast<uint8_t>(t.second);
    out->usec = static_cast<int32_t>(t.fraction / 1000);
}

/* One value of the current row into the column's buffer; false on an ODBC failure. */
bool get_value(DBI_SESSION* s, SQLHSTMT stmt, SQLUSMALLINT number, DBI_COLUMN* c)
{
    // A record without a buffer or an indicator is skipped, not an error; fetch still counts its
    // column number.
    if (c->data == nullptr || c->indicator == nullptr)
        return true;
    // The type the caller asked for wins over the described one; zero means none was asked for.
    // kind_of applies the same rule for bound columns.
    const int32_t kind = c->bind_type != 0 ? c->bind_type : c->type;
    SQLLEN ind = 0;
    SQLRETURN rc;
    switch (kind) {
    case DBI_TYPE_DOUBLE: case DBI_TYPE_DOUBLE2:
        rc = SQLGetData(stmt, number, SQL_C_DOUBLE, c->data, sizeof(double), &ind);
        break;
    case DBI_TYPE_REAL:
        rc = SQLGetData(stmt, number, SQL_C_FLOAT, c->data, sizeof(float), &ind);
        break;
    case DBI_TYPE_LONG: case DBI_TYPE_LONG2: case DBI_TYPE_INTEGER: case DBI_TYPE_INTEGER2: case DBI_TYPE_BOOLEAN:
        rc = SQLGetData(stmt, number, SQL_C_SLONG, c->data, sizeof(int32_t), &ind);
        break;
    case DBI_TYPE_UINT: case DBI_TYPE_ULONG:
        rc = SQLGetData(stmt, number, SQL_C_ULONG, c->data, sizeof(uint32_t), &ind);
        break;
    case DBI_TYPE_LONGLONG:
        rc = SQLGetData(stmt, number, SQL_C_SBIGINT, c->data, sizeof(int64_t), &ind);
        break;
    case DBI_TYPE_DECIMAL: {
        char text[96];
        rc = SQLGetData(stmt, number, SQL_C_CHAR, text, sizeof text, &ind);
        if (succeeded(rc) && ind != SQL_NULL_DATA && !ConvAsciiToDecimal(static_cast<PSH_DEC*>(c->data), text)) {
            // a text that reads as no number (a column declared DECIMAL may hold any text): null
            memset(c->data, 0, sizeof(PSH_DEC));
            ind = SQL_NULL_DATA;
        }
        // For a value that converted, the indicator stays the length of the text that was read,
        // not the size of the decimal.
        break;
    }
    case DBI_TYPE_DATE: {
        SQL_DATE_STRUCT d{};
        rc = SQLGetData(stmt, number, SQL_C_TYPE_DATE, &d, sizeof d, &ind);
        SQL_TIMESTAMP_STRUCT t{};
        t.year = d.year;
        t.month = d.month;
        t.day = d.day;
        to_time(t, static_cast<PSH_TIME*>(c->data));
        // A date without a time of day is marked in the hour field. to_time has just written hour
        // 0 there, so the mark must come after it.
        static_cast<PSH_TIME*>(c->data)->hour = PSH_TIME_NO_TIME;
        break;
    }
    case DBI_TYPE_TIME: {
        SQL_TIME_STRUCT tm{};
        rc = SQLGetData(stmt, number, SQL_C_TYPE_TIME, &tm, sizeof tm, &ind);
        auto* out = static_cast<PSH_TIME*>(c->data);
        memset(out, 0, sizeof *out);
        // The counterpart for a time without a date: the year field carries the mark, and month
        // and day stay zero.
        out->year = PSH_TIME_NO_DATE;
        out->hour = static_cast<uint8_t>(tm.hour);
        out->minute = static_cast<uint8_t>(tm.minute);
        out->second = static_cast<uint8_t>(tm.second);
        break;
    }
    case DBI_TYPE_DATETIME: case DBI_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT t{};
        rc = SQLGetData(stmt, number, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind);
        to_time(t, static_cast<PSH_TIME*>(c->data));
        break;
    }
    case DBI_TYPE_BLOB: {
        // Length, then the bytes, read in pieces up to the buffer.
        uint32_t total = 0;
        char* bytes = static_cast<char*>(c->data) + 4;
        // The first 4 bytes of the buffer are kept for the count, so a record of length 104 takes
        // at most 100 bytes and a longer blob is cut there.
        const SQLLEN room = c->length > 4 ? c->length - 4 : 0;
        rc = SQL_SUCCESS;
        while (static_cast<SQLLEN>(total) < room) {
            rc = SQLGetData(stmt, number, SQL_C_BINARY, bytes + total, room - total, &ind);
            if (rc == SQL_NO_DATA || !succeeded(rc) || ind == SQL_NULL_DATA)
                break;
            // When a piece is cut, ODBC reports either the length still to come or SQL_NO_TOTAL,
            // not the bytes it delivered. Both cases mean the space offered was filled, so that
            // space is what counts.
            SQLLEN got = (ind == SQL_NO_TOTAL || ind > room - static_cast<SQLLEN>(total)) ? room - total : ind;
            total += static_cast<uint32_t>(got);
            if (rc == SQL_SUCCESS)
                break;
        }
        // SQL_NO_DATA after an earlier piece just says that the value was already read to its end,
        // so it must not reach the failure check below.
        if (rc == SQL_NO_DATA)
            rc = SQL_SUCCESS;
        // The count is written for a null as well, as 0; the indicator is what tells a null from
        // an empty blob.
        memcpy(c->data, &total, 4);
        if (ind != SQL_NULL_DATA)
            ind = total;
        break;
    }
    default: {
        rc = SQLGetData(stmt, number, SQL_C_CHAR, c->data, c->length, &ind);
        // ODBC reports the full length of a text even when it cut it to fit. With a length of 11
        // and a text of 20 characters, 10 characters and a NUL are delivered and the indicator is
        // brought down from 20 to 10, so that it matches what the buffer holds.
        if (succeeded(rc) && ind != SQL_NULL_DATA && (ind == SQL_NO_TOTAL || ind >= c->length))
            ind = c->length - 1;
        break;
    }
    }
    if (!succeeded(rc)) {
        fail_odbc(s, SQL_HANDLE_STMT, stmt);
        return false;
    }
    *c->indicator = ind == SQL_NULL_DATA ? -1 : static_cast<int32_t>(ind);
    return true;
}

} // namespace

// Releases the current column or parameter records and their buffers. The records are freed when
// the session still points at the list this state made; if the session shows another list, the
// state just forgets its own. The buffers go in either case, since the state holds them
// separately. A second call finds nothing left to free.
void free_columns(DBI_SESSION* s, State& st)
{
    if (st.columns != nullptr && s->columns == st.columns) {
        for (shlist_node* n = st.columns->first; n != nullptr; n = n->next) {
            auto* c = static_cast<DBI_COLUMN*>(n->data);
            if (c->name) qwstg_fee(s->storage, c->name);
            free_attribute_texts(s, c);
            qwstg_fee(s->storage, c);
        }
        shlist_delete(st.columns);
        s->columns = nullptr;
    }
    st.columns = nullptr;
    for (void* p : st.buffers)
        qwstg_fee(s->storage, p);
    st.buffers.clear();
}

// Builds one column record for each result column of the current statement and publishes the list
// in both the state and the session. The previous list is released first, so pointers into it are
// dead after this call, even when it fails. describe_params uses the same slot, so the two replace
// each other's records.
void describe(DBI_SESSION* s, State& st)
{
    free_columns(s, st);
    SQLHSTMT stmt = st.current.stmt;
    SQLSMALLINT count = 0;
    if (stmt == SQL_NULL_HSTMT) {
        fail_text(s, msg::kNotPrepared);
        return;
    }
    if (!succeeded(SQLNumResultCols(stmt, &count))) {
        // Some drivers describe a prepared statement only once it ran: run it now, and let the
        // execute that follows use this run.
        SQLRETURN rc = run(s, st.current);
        // Just these two outcomes stop the describe; another one, such as SQL_NO_DATA from a
        // statement that touched no rows, goes on to the column count.
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
            return;
        st.current.ran_for_describe = true;
        if (!succeeded(SQLNumResultCols(stmt, &count))) {
            fail_odbc(s, SQL_HANDLE_STMT, stmt);
            return;
        }
    }
    // A statement without result columns, such as an UPDATE, has a count of 0 and ends with an
    // empty list, not an error.
    shlist* list = shlist_new(s->storage, nullptr);
    for (SQLUSMALLINT i = 1; list != nullptr && i <= count; ++i) {
        SQLCHAR name[256] = {};
        SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!succeeded(SQLDescribeCol(stmt, i, name, sizeof name, &name_length, &sql_type, &size, &digits,
                                      &nullable))) {
            fail_odbc(s, SQL_HANDLE_STMT, stmt);
            break;
        }
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
        if (c == nullptr)
            break;
        memset(c, 0, sizeof *c);
        c->name = qwstg_strdup(s->storage, reinterpret_cast<char*>(name), nullptr);
        type_of(sql_type, size, c->type, c->length);
        c->native_type = sql_type;
        c->scale = digits;
        c->precision = static_cast<int32_t>(size);
        int32_t precision = 0, scale = 0;
        // The type name is asked for text columns alone; a column the driver already reports as a
        // decimal has been handled by type_of.
        if (character_type(sql_type) && declared_decimal(stmt, i, precision, scale)) {
            type_of(SQL_DECIMAL, size, c->type, c->length);
            c->native_type = SQL_DECIMAL;
            c->precision = precision;
            c->scale = scale;
            // The size still describes the text the driver reported. Cleared, it can't mark the
            // decimal as a large value further down.
            size = 0;
        }
        c->bind_type = c->type;
        // A column whose nullability the driver doesn't know is treated like a nullable one: just
        // SQL_NO_NULLS gives 21.
        c->nulls = nullable == SQL_NO_NULLS ? 21 : 20;
        c->has_length = c->type == DBI_TYPE_STRING ? 1 : 0;
        c->large_value = (c->type == DBI_TYPE_BLOB || size >= 32767) ? 1 : 0;
        SQLCHAR table[129] = {};
        SQLColAttribute(stmt, i, SQL_DESC_TABLE_NAME, table, sizeof table, nullptr, nullptr);
        // The last byte of the record's field is left as the memset above made it, so a name that
        // fills the field is still terminated. When the attribute can't be read, the local array
        // is still zero and the name is empty.
        memcpy(c->table, table, sizeof c->table - 1);
        // a value the database generates (an integer primary key, an identity or serial column)
        SQLLEN generated = SQL_FALSE;
        if (succeeded(SQLColAttribute(stmt, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &generated)))
            c->identity = generated == SQL_TRUE ? 1 : 0;
        // The buffer belongs to the driver until bind_select replaces the pointer. It is somewhat
        // larger than the length given to ODBC, which is the limit the fetch keeps to.
        c->data = alloc_zero(s, st, static_cast<size_t>(c->length) + 8);
        c->indicator = static_cast<int32_t*>(alloc_zero(s, st, sizeof(int32_t)));
        c->indicator_size = 4;
        shlist_insert(list, c);
    }
    // Both pointers must name the same list, because free_columns compares them before it frees
    // the records. The list is published after a failed column too, so the records made up to that
    // point are released by the next call.
    st.columns = list;
    s->columns = list;
    if (s->status == 0)
        ok(s);
}

// Makes the records for the markers of the current statement, in marker order, in the same shape
// describe gives result columns, and answers their number. They take the place of any column
// records, so a result described earlier must be described again before it is fetched through
// them.
void describe_params(DBI_SESSION* s, State& st)
{
    free_columns(s, st);
    SQLHSTMT stmt = st.current.stmt;
    SQLSMALLINT count = 0;
    if (stmt == SQL_NULL_HSTMT) {
        fail_text(s, msg::kNotPrepared);
        return;
    }
    if (!succeeded(SQLNumParams(stmt, &count))) {
        fail_odbc(s, SQL_HANDLE_STMT, stmt);
        return;
    }
    shlist* list = shlist_new(s->storage, nullptr);
    for (SQLUSMALLINT i = 1; list != nullptr && i <= count; ++i) {
        SQLSMALLINT sql_type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!succeeded(SQLDescribeParam(stmt, i, &sql_type, &size, &digits, &nullable))) {
            fail_odbc(s, SQL_HANDLE_STMT, stmt);
            break;
        }
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
        if (c == nullptr)
            break;
        memset(c, 0, sizeof *c);
        // A parameter is named by its marker's number.
        char name[8];
        snprintf(name, sizeof name, "%u", static_cast<unsigned>(i));
        c->name = qwstg_strdup(s->storage, name, nullptr);
        type_of(sql_type, size, c->type, c->length);
        c->native_type = sql_type;
        c->bind_type = c->type;
        c->scale = digits;
        c->precision = static_cast<int32_t>(size);
        c->nulls = nullable == SQL_NO_NULLS ? 21 : 20;
        c->has_length = c->type == DBI_TYPE_STRING ? 1 : 0;
        c->data = alloc_zero(s, st, static_cast<size_t>(c->length) + 8);
        c->indicator = static_cast<int32_t*>(alloc_zero(s, st, sizeof(int32_t)));
        c->indicator_size = 4;
        shlist_insert(list, c);
    }
    st.columns = list;
    s->columns = list;
    // The count is answered when no marker failed; after a failure the status stands and the
    // answer is left as it was.
    if (s->status == 0) {
        ok(s);
        s->answer = static_cast<uintptr_t>(count);
    }
}

namespace {

/* The ODBC form a value of `kind` is bound in, and whether it goes straight into the record's
 * buffer (otherwise into the binding's scratch, converted after the fetch). Blobs are read in
 * pieces and are never bound. */
bool bind_form(int32_t kind, const DBI_COLUMN* c, SQLSMALLINT& c_type, SQLLEN& size, bool& direct)
{
    // The outputs are meaningful when the result is true; the blob case leaves type and size
    // unset. Kinds whose ODBC form equals the record's form go directly into the caller's buffer,
    // the others need a conversion in take_bound. Text is direct as well, but a record of length 0
    // can't be bound and ends the bound run.
    direct = true;
    switch (kind) {
    case DBI_TYPE_DOUBLE: case DBI_TYPE_DOUBLE2: c_type = SQL_C_DOUBLE; size = sizeof(double); return true;
    case DBI_TYPE_REAL: c_type = SQL_C_FLOAT; size = sizeof(float); return true;
    case DBI_TYPE_LONG: case DBI_TYPE_LONG2: case DBI_TYPE_INTEGER: case DBI_TYPE_INTEGER2: case DBI_TYPE_BOOLEAN:
        c_type = SQL_C_SLONG; size = sizeof(int32_t); return true;
    case DBI_TYPE_UINT: case DBI_TYPE_ULONG: c_type = SQL_C_ULONG; size = sizeof(uint32_t); return true;
    case DBI_TYPE_LONGLONG: c_type = SQL_C_SBIGINT; size = sizeof(int64_t); return true;
    case DBI_TYPE_DECIMAL: direct = false; c_type = SQL_C_CHAR; size = 96; return true;
    case DBI_TYPE_DATE: direct = false; c_type = SQL_C_TYPE_DATE; size = sizeof(SQL_DATE_STRUCT); return true;
    case DBI_TYPE_TIME: direct = false; c_type = SQL_C_TYPE_TIME; size = sizeof(SQL_TIME_STRUCT); return true;
    case DBI_TYPE_DATETIME: case DBI_TYPE_TIMESTAMP:
        direct = false; c_type = SQL_C_TYPE_TIMESTAMP; size = sizeof(SQL_TIMESTAMP_STRUCT); return true;
    case DBI_TYPE_BLOB: return false;
    default: c_type = SQL_C_CHAR; size = c->length; return c->length > 0;
    }
}

int32_t kind_of(const DBI_COLUMN* c) { return c->bind_type != 0 ? c->bind_type : c->type; }

/* Whether the bindings still match the records: the caller may point a record at another buffer
 * or ask for another type between fetches. When they do, *rest is the first column after the
 * bound ones (null when every column is bound). */
bool bindings_current(const Statement& statement, const shlist* columns, shlist_node** rest)
{
    // Nothing was bound on this statement yet. The flag is separate from the list of bindings
    // because that list may rightly be empty, when the first column is a blob or a binding failed;
    // an empty list then counts as current and is not tried again on each row.
    if (!statement.bound_once)
        return false;
    size_t i = 0;
    shlist_node* n = columns ? columns->first : nullptr;
    for (; n != nullptr && i < statement.bound.size(); n = n->next, ++i) {
        auto* c = static_cast<const DBI_COLUMN*>(n->data);
        const BoundColumn& b = statement.bound[i];
        // The caller's indicator address is not compared: ODBC writes to the binding's own
        // indicator, and take_bound reads the record's pointer afresh on each row. Columns after
        // the bound ones need no check either, as get_value reads their records as they stand.
        if (b.column != c || b.data != c->data || b.kind != kind_of(c) || b.length != c->length)
            return false;
    }
    *rest = n;
    // A list that has become shorter than the bindings runs out first and forces a new binding.
    return i == statement.bound.size();
}

/* The first column after the bound ones. */
shlist_node* after_bound(const Statement& statement, const shlist* columns)
{
    shlist_node* n = columns ? columns->first : nullptr;
    for (size_t i = 0; n != nullptr && i < statement.bound.size(); ++i)
        n = n->next;
    return n;
}

/* Binds the leading columns that can be bound, so that one SQLFetch fills them; the columns from
 * the first that cannot (a blob) on are read with SQLGetData after the fetch, which ODBC allows
 * for columns after the last bound one. A failed binding leaves every column to SQLGetData. */
void bind_columns(Statement& statement, const shlist* columns)
{
    // The old bindings must go before the vectors are cleared, because ODBC still holds addresses
    // inside them.
    if (statement.bound_once)
        SQLFreeStmt(statement.stmt, SQL_UNBIND);
    statement.bound.clear();
    statement.scratch.clear();
    statement.bound_once = true;
    // The first pass just counts how many leading columns can be bound, so that the vectors get
    // their final size before an address is handed out. With columns integer, text, blob, integer
    // the count is 2: the last integer could be bound but stands after the blob, so it is left to
    // SQLGetData.
    size_t count = 0;
    for (shlist_node* n = columns ? columns->first : nullptr; n != nullptr; n = n->next) {
        auto* c = static_cast<const DBI_COLUMN*>(n->data);
        SQLSMALLINT c_type;
        SQLLEN size;
        bool direct;
        if (c->data == nullptr || c->indicator == nullptr || !bind_form(kind_of(c), c, c_type, size, direct))
            break;
        ++count;
    }
    // never resized again while bound: ODBC holds these addresses
    statement.bound.resize(count);
    statement.scratch.resize(count);
    SQLUSMALLINT number = 1;
    shlist_node* n = columns ? columns->first : nullptr;
    for (size_t i = 0; i < count; ++i, n = n->next, ++number) {
        auto* c = static_cast<const DBI_COLUMN*>(n->data);
        BoundColumn& b = statement.bound[i];
        b.column = c;
        b.data = c->data;
        b.kind = kind_of(c);
        b.length = c->length;
        SQLSMALLINT c_type;
        SQLLEN size;
        bool direct;
        bind_form(b.kind, c, c_type, size, direct);
        SQLPOINTER target = direct ? c->data : static_cast<SQLPOINTER>(&statement.scratch[i]);
        // The indicator lives in the binding, not in the record, so that take_bound can correct it
        // for cut or unreadable text before the caller sees it.
        if (!succeeded(SQLBindCol(statement.stmt, number, c_type, target, size, &b.indicator))) {
            // Columns bound before the failure are released too; otherwise SQLGetData would be
            // asked for columns in front of a bound one. bound_once stays set, so the following
            // rows go the SQLGetData way without another attempt.
            SQLFreeStmt(statement.stmt, SQL_UNBIND);
            statement.bound.clear();
            statement.scratch.clear();
            return;
        }
    }
}

/* A bound value into its record, as get_value would have read it. */
void take_bound(const BoundColumn& b, const BoundScratch& scratch, const DBI_COLUMN* c)
{
    SQLLEN ind = b.indicator;
    switch (b.kind) {
    case DBI_TYPE_DECIMAL:
        if (ind != SQL_NULL_DATA && !ConvAsciiToDecimal(static_cast<PSH_DEC*>(c->data), scratch.text)) {
            memset(c->data, 0, sizeof(PSH_DEC));
            ind = SQL_NULL_DATA; /* a text that reads as no number */
        }
        break;
    case DBI_TYPE_DATE: {
        SQL_TIMESTAMP_STRUCT t{};
        // On a null ODBC leaves the scratch as it was, so it may still hold the previous row's
        // value. The zeroed structure is converted in that case, as in get_value.
        if (ind != SQL_NULL_DATA) {
            t.year = scratch.date.year;
            t.month = scratch.date.month;
            t.day = scratch.date.day;
        }
        to_time(t, static_cast<PSH_TIME*>(c->data));
        static_cast<PSH_TIME*>(c->data)->hour = PSH_TIME_NO_TIME;
        break;
    }
    case DBI_TYPE_TIME: {
        auto* out = static_cast<PSH_TIME*>(c->data);
        memset(out, 0, sizeof *out);
        out->year = PSH_TIME_NO_DATE;
        if (ind != SQL_NULL_DATA) {
            out->hour = static_cast<uint8_t>(scratch.time.hour);
            out->minute = static_cast<uint8_t>(scratch.time.minute);
            out->second = static_cast<uint8_t>(scratch.time.second);
        }
        break;
    }
    case DBI_TYPE_DATETIME: case DBI_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT t{};
        if (ind != SQL_NULL_DATA)
            t = scratch.timestamp;
        to_time(t, static_cast<PSH_TIME*>(c->data));
        break;
    }
    case DBI_TYPE_DOUBLE: case DBI_TYPE_DOUBLE2: case DBI_TYPE_REAL: case DBI_TYPE_LONG: case DBI_TYPE_LONG2:
    case DBI_TYPE_INTEGER: case DBI_TYPE_INTEGER2: case DBI_TYPE_BOOLEAN: case DBI_TYPE_UINT: case DBI_TYPE_ULONG:
    case DBI_TYPE_LONGLONG:
        // These were written by ODBC straight into the record's buffer in their final form; just
        // the indicator is left to pass on.
        break;
    default:
        // The same correction for cut text as in get_value.
        if (ind != SQL_NULL_DATA && (ind == SQL_NO_TOTAL || ind >= c->length))
            ind = c->length - 1;
        break;
    }
    *c->indicator = ind == SQL_NULL_DATA ? -1 : static_cast<int32_t>(ind);
}

}  // namespace

// Moves the cursor and fills the buffers of the session's column records. The bindings are checked
// before the move, since SQLFetch writes through them; afterwards bound values are converted and
// the remaining columns are read one by one. When there is no further row, status 1 and
// DBI_RC_NOT_FOUND are set, the message is emptied and the indicators keep their earlier values.
void fetch(DBI_SESSION* s, State& st, SQLSMALLINT orientation, SQLLEN offset)
{
    SQLHSTMT stmt = st.current.stmt;
    if (stmt == SQL_NULL_HSTMT) {
        fail_text(s, msg::kNotOpen);
        return;
    }
    shlist_node* rest = nullptr;
    if (!bindings_current(st.current, s->columns, &rest)) {
        bind_columns(st.current, s->columns);
        rest = after_bound(st.current, s->columns);
    }
    // SQLFetch is used for plain forward reading because SQLFetchScroll may need a cursor or
    // driver that can do more; the offset plays no part there.
    SQLRETURN rc = orientation == SQL_FETCH_NEXT ? SQLFetch(stmt) : SQLFetchScroll(stmt, orientation, offset);
    if (rc == SQL_NO_DATA) {
        s->status = 1;
        s->return_code = DBI_RC_NOT_FOUND;
        s->message[0] = 0;
        return;
    }
    if (!succeeded(rc)) {
        fail_odbc(s, SQL_HANDLE_STMT, stmt);
        return;
    }
    // Success is set before the values are taken, so that an error from get_value below has the
    // last word. Columns after the one that failed are not filled for this row.
    ok(s);
    /* the bound columns are the list's first ones, as the check above found them */
    const Statement& current = st.current;
    const size_t bound = current.bound.size();
    for (size_t i = 0; i < bound; ++i)
        take_bound(current.bound[i], current.scratch[i], current.bound[i].column);
    // ODBC numbers columns from 1: with three bound, the first one left to read is 4. The numbers
    // rise through the loop, as many drivers require of SQLGetData.
    SQLUSMALLINT number = static_cast<SQLUSMALLINT>(bound + 1);
    for (shlist_node* n = rest; n != nullptr; n = n->next, ++number)
        if (!get_value(s, stmt, number, static_cast<DBI_COLUMN*>(n->data)))
            return;
}

// Binds the statement's parameter records to its markers in list order. ODBC reads the values when
// the statement is executed, not here, so the converted values and the indicators are kept in
// statement.values, and the caller's buffers for numbers, text and blobs must stay valid until
// then. False means that a binding failed and the error is set; a statement without parameter
// records succeeds.
bool bind_params(DBI_SESSION* s, Statement& statement)
{
    statement.values.clear();
    if (statement.params == nullptr)
        return true;
    // Sized once before the loop: SQLBindParameter keeps the addresses of elements, and a vector
    // that grew would move them.
    statement.values.resize(static_cast<size_t>(statement.params->count));
    SQLUSMALLINT number = 0;
    for (shlist_node* n = statement.params->first; n != nullptr; n = n->next) {
        auto* p = static_cast<DBI_PARAM*>(n->data);
        ParamValue& v = statement.values[number];
        ++number;
        const bool null = p->indicator == -1 || p->value == nullptr;
        SQLSMALLINT c_type, sql_type;
        SQLULEN size = 0;
        SQLPOINTER value = p->value;
        SQLLEN buffer_length = 0;
        // For numbers and date or time structures ODBC ignores this length unless it says null;
        // text, decimals and blobs set their own below.
        v.indicator = 0;
        switch (p->type) {
        case DBI_TYPE_DOUBLE: case DBI_TYPE_DOUBLE2:
            c_type = SQL_C_DOUBLE; sql_type = SQL_DOUBLE; size = 15; break;
        case DBI_TYPE_REAL:
            c_type = SQL_C_FLOAT; sql_type = SQL_REAL; size = 7; break;
        case DBI_TYPE_LONG: case DBI_TYPE_LONG2: case DBI_TYPE_INTEGER: case DBI_TYPE_INTEGER2:
            c_type = SQL_C_SLONG; sql_type = SQL_INTEGER; size = 10; break;
        case DBI_TYPE_UINT: case DBI_TYPE_ULONG:
            // An unsigned 32-bit value can reach 4294967295, beyond the 2147483647 of SQL_INTEGER,
            // so it is declared as the wider BIGINT.
            c_type = SQL_C_ULONG; sql_type = SQL_BIGINT; size = 19; break;
        case DBI_TYPE_LONGLONG:
            c_type = SQL_C_SBIGINT; sql_type = SQL_BIGINT; size = 19; break;
        case DBI_TYPE_DECIMAL: {
            char text[64] = "0";
            if (!null)
                ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(p->value));
            // The text is copied into the parameter's value because the local array is gone long
            // before the statement is executed.
            v.text = text;
            c_type = SQL_C_CHAR; sql_type = SQL_DECIMAL; size = 38;
            value = const_cast<char*>(v.text.c_str());
            buffer_length = static_cast<SQLLEN>(v.text.size());
            v.indicator = SQL_NTS;
            break;
        }
        case DBI_TYPE_DATE: case DBI_TYPE_TIME: case DBI_TYPE_DATETIME: case DBI_TYPE_TIMESTAMP: {
            const PSH_TIME* t = static_cast<const PSH_TIME*>(p->value);
            if (p->type == DBI_TYPE_DATE) {
                if (!null) v.date = {static_cast<SQLSMALLINT>(t->year + PSH_TIME_YEAR_BASE),
                                     static_cast<SQLUSMALLINT>(t->month + 1), t->day};
                c_type = SQL_C_TYPE_DATE; sql_type = SQL_TYPE_DATE; size = 10; value = &v.date;
            } else if (p->type == DBI_TYPE_TIME) {
                if (!null) v.time = {t->hour, t->minute, t->second};
                c_type = SQL_C_TYPE_TIME; sql_type = SQL_TYPE_TIME; size = 8; value = &v.time;
            } else {
                if (!null) {
                    v.timestamp.year = static_cast<SQLSMALLINT>(t->year + PSH_TIME_YEAR_BASE);
                    v.timestamp.month = static_cast<SQLUSMALLINT>(t->month + 1);
                    v.timestamp.day = t->day;
                    // A value that is a date without a time of day is sent as midnight, since the
                    // mark in its hour field is no hour ODBC would take.
                    v.timestamp.hour = t->hour == PSH_TIME_NO_TIME ? 0 : t->hour;
                    v.timestamp.minute = t->minute;
                    v.timestamp.second = t->second;
                    v.timestamp.fraction = static_cast<SQLUINTEGER>(t->usec) * 1000;
                }
                c_type = SQL_C_TYPE_TIMESTAMP; sql_type = SQL_TYPE_TIMESTAMP; size = 26;
                value = &v.timestamp;
            }
            break;
        }
        case DBI_TYPE_BLOB:
            c_type = SQL_C_BINARY; sql_type = SQL_LONGVARBINARY;
            // The size is at least 1, as drivers may refuse a column size of zero; the indicator
            // still carries the true length, so an empty blob is sent as empty. The bytes here
            // have no count in front, unlike a fetched blob column.
            size = static_cast<SQLULEN>(p->length > 0 ? p->length : 1);
            buffer_length = p->length;
            v.indicator = p->length;
            break;
        default:  // text
            c_type = SQL_C_CHAR; sql_type = SQL_VARCHAR;
            // A positive length is taken as given, so the text need not end in a NUL; otherwise
            // the length is counted up to the NUL.
            v.indicator = p->length > 0 ? p->length : (p->value ? static_cast<SQLLEN>(strlen(static_cast<char*>(p->value))) : 0);
            size = static_cast<SQLULEN>(v.indicator > 0 ? v.indicator : 1);
            buffer_length = v.indicator;
            break;
        }
        // Set after the switch, because several cases have written a length there.
        if (null)
            v.indicator = SQL_NULL_DATA;
        SQLRETURN rc = SQLBindParameter(statement.stmt, number, SQL_PARAM_INPUT, c_type, sql_type, size, 0,
                                        null ? nullptr : value, buffer_length, &v.indicator);
        if (!succeeded(rc)) {
            fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
            return false;
        }
    }
    return true;
}

// Tells the caller the length and type of the described columns, so that it can prepare its bind
// records before bind_select. Copying ends with the shorter of the two lists; bind records beyond
// the columns are left as they were.
void select_info(DBI_SESSION* s, State& st)
{
    auto* binds = static_cast<DBI_BIND*>(s->select_buffer);
    long i = 0;
    for (shlist_node* n = st.columns ? st.columns->first : nullptr; n && binds && i < s->select_count; n = n->next, ++i) {
        const auto* c = static_cast<DBI_COLUMN*>(n->data);
        binds[i].length = c->length;
        binds[i].type = c->type;
    }
}

namespace {

/* A cursor whose describe was deferred (DBParm DeferDescribe) gets its column records from the
 * FETCH's bind records, one a variable, typed as the variables are. Its statement was only
 * prepared (the execute comes after the describe, which did not happen): it runs now, and its
 * result columns must be as many as the variables. */
bool columns_from_binds(DBI_SESSION* s, State& st)
{
    SQLSMALLINT count = 0;
    if (st.current.stmt == SQL_NULL_HSTMT) {
        fail_text(s, msg::kNotOpen);
        return false;
    }
    // A statement that has already run is not executed a second time, which would repeat its
    // effects.
    if (!st.current.ran) {
        const SQLRETURN rc = run(s, st.current);
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
            return false;
    }
    if (!succeeded(SQLNumResultCols(st.current.stmt, &count))) {
        fail_odbc(s, SQL_HANDLE_STMT, st.current.stmt);
        return false;
    }
    if (count != st.bind_count) {
        char text[sizeof msg::kFetchColumns + 24];
        snprintf(text, sizeof text, msg::kFetchColumns, st.bind_count, static_cast<int>(count));
        fail_text(s, text);
        return false;
    }
    shlist* list = shlist_new(s->storage, nullptr);
    for (long i = 0; list != nullptr && i < st.bind_count; ++i) {
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
        if (c == nullptr)
            break;
        memset(c, 0, sizeof *c);
        char name[12];
        snprintf(name, sizeof name, "%ld", i + 1);
        c->name = qwstg_strdup(s->storage, name, nullptr);
        // Just the type is known here. Buffer, indicator, length and requested type are filled in
        // by bind_select right after this returns, which is why no buffers are allocated.
        c->type = st.binds[i].type;
        c->nulls = 20;
        c->has_length = c->type == DBI_TYPE_STRING ? 1 : 0;
        c->indicator_size = 4;
        shlist_insert(list, c);
    }
    // A list cut short by a failed allocation would leave variables without a column. It is
    // published first because free_columns releases the records just when state and session name
    // the same list.
    if (list == nullptr || list->count != st.bind_count) {
        st.columns = list;
        s->columns = list;
        free_columns(s, st);
        fail_text(s, msg::kDriverFailed);
        return false;
    }
    st.columns = list;
    s->columns = list;
    return true;
}

}  // namespace

// Points the column records at the caller's variables, pairing them by position. It must come
// before runtime_fetch. The driver's own buffers stay in the state's list until free_columns, and
// the changed addresses make the next fetch bind the columns again. Columns beyond the number of
// bind records keep the buffers they had.
void bind_select(DBI_SESSION* s, State& st)
{
    st.binds = static_cast<DBI_BIND*>(s->select_buffer);
    st.bind_count = s->select_count;
    st.bind_failure.clear();
    if (st.columns == nullptr && st.binds != nullptr && st.bind_count > 0 && !columns_from_binds(s, st)) {
        // The message is kept because this failure belongs to the fetch that follows:
        // runtime_fetch reports it again when it finds no columns. It is cleared on each call, so
        // an old reason can't outlive a later success.
        st.bind_failure = s->message;
        return;
    }
    long i = 0;
    for (shlist_node* n = st.columns ? st.columns->first : nullptr; n && st.binds && i < st.bind_count; n = n->next, ++i) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        c->data = st.binds[i].data;
        c->indicator = st.binds[i].indicator;
        c->length = st.binds[i].length;
        c->bind_type = st.binds[i].type;
    }
}

// Fetches into the variables set by bind_select. Without bind records or columns no row is read,
// and the error is the reason bind_select kept, or the plain not-open message when there is none.
void runtime_fetch(DBI_SESSION* s, State& st, SQLSMALLINT orientation, SQLLEN offset)
{
    if (st.binds == nullptr || st.columns == nullptr) {
        fail_text(s, st.bind_failure.empty() ? msg::kNotOpen : st.bind_failure.c_str());
        return;
    }
    fetch(s, st, orientation, offset);
}

namespace {

/* The WHERE part of a blob statement's FROM text ("" when it has none). */
std::string where_part(const char* text)
{
    std::string t = text ? text : "";
    std::string lower = t;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // The search runs in a lowercase copy, which has the same length, so the position also holds
    // in the original and literals keep their case. "FROM docs WHERE id = 4" gives " WHERE id =
    // 4"; the leading blank lets write_blob append it directly.
    const size_t at = lower.find(" where ");
    return at == std::string::npos ? "" : t.substr(at);
}

}  // namespace

// Reads one blob from the first row of a SELECT made of the column name and the caller's FROM
// text. It runs on a statement of its own, so the current cursor keeps its place. The block is
// allocated in the storage and subpool the caller names, not in the session's. The answer is 0 for
// a null, a missing row or an error; the status tells these apart.
void read_blob(DBI_SESSION* s, State& st)
{
    const char* column = reinterpret_cast<const char*>(s->arg_4);
    auto* storage = reinterpret_cast<qwstg_context*>(s->arg_6);
    auto* subpool = reinterpret_cast<qwstg_subpool*>(s->arg_8);
    s->answer = 0;
    if (column == nullptr || storage == nullptr) {
        fail_text(s, msg::kNoValue);
        return;
    }
    const std::string text = std::string("SELECT ") + column + " " + (s->arg_text ? s->arg_text : "");
    Statement statement;
    if (!new_statement(s, st, statement))
        return;
    SQLRETURN rc = SQLExecDirect(statement.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    if (succeeded(rc))
        rc = SQLFetch(statement.stmt);
    if (rc == SQL_NO_DATA) {
        s->status = 1;
        s->return_code = DBI_RC_NOT_FOUND;
        s->message[0] = 0;
    } else if (!succeeded(rc)) {
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
    } else {
        // The bytes in pieces, then one counted block: a 4-byte length, the bytes and a NUL.
        std::string bytes;
        char piece[65536];
        SQLLEN ind = 0;
        bool null = false;
        for (;;) {
            rc = SQLGetData(statement.stmt, 1, SQL_C_BINARY, piece, sizeof piece, &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!succeeded(rc)) {
                fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
                break;
            }
            if (ind == SQL_NULL_DATA) {
                null = true;
                break;
            }
            // A blob of 70000 bytes takes two calls: the first reports 70000 and fills the piece,
            // so 65536 are counted; the second reports the remaining 4464 and returns SQL_SUCCESS,
            // which ends the loop.
            const SQLLEN got = (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(sizeof piece)) ? sizeof piece : ind;
            bytes.append(piece, static_cast<size_t>(got));
            if (rc == SQL_SUCCESS)
                break;
        }
        // A read that failed midway has set the status, and the pieces collected so far are
        // dropped.
        if (s->status == 0) {
            ok(s);
            // An empty blob still gets a block, with length 0 and the NUL, so it differs from a
            // null, whose answer stays 0.
            if (!null) {
                auto* block = static_cast<unsigned char*>(qwstg_alc(storage, bytes.size() + 5, subpool));
                if (block != nullptr) {
                    const uint32_t length = static_cast<uint32_t>(bytes.size());
                    memcpy(block, &length, 4);
                    memcpy(block + 4, bytes.data(), bytes.size());
                    block[4 + bytes.size()] = 0;
                }
                s->answer = reinterpret_cast<uintptr_t>(block);
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
}

// Stores a blob with an UPDATE whose single marker carries the bytes. The input has the layout
// read_blob answers, a 4-byte length and then the bytes, so a block from there can be passed on as
// it is. Of the caller's FROM text just the WHERE part is used, as the table is given separately.
void write_blob(DBI_SESSION* s, State& st)
{
    const char* column = reinterpret_cast<const char*>(s->arg_4);
    const char* table = reinterpret_cast<const char*>(s->arg_5);
    const auto* blob = reinterpret_cast<const unsigned char*>(s->arg_ptr);
    if (column == nullptr || table == nullptr || blob == nullptr) {
        fail_text(s, msg::kNoValue);
        return;
    }
    uint32_t length = 0;
    memcpy(&length, blob, 4);
    const std::string text = std::string("UPDATE ") + table + " SET " + column + " = ?" + where_part(s->arg_text);
    Statement statement;
    if (!new_statement(s, st, statement))
        return;
    // ODBC reads this length and the bytes when the statement is executed; both live until
    // SQLExecDirect below has returned.
    SQLLEN ind = static_cast<SQLLEN>(length);
    SQLRETURN rc = SQLBindParameter(statement.stmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                    length > 0 ? length : 1, 0, const_cast<unsigned char*>(blob + 4),
                                    static_cast<SQLLEN>(length), &ind);
    if (succeeded(rc))
        rc = SQLExecDirect(statement.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    // A failed binding skips the execution and its code arrives here as well, so both outcomes are
    // reported in one place.
    finish_direct(s, statement, rc);
}

}  // namespace qw::odbc
