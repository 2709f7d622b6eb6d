/* ReselectRow: one primary row read again from its update table after an update, by a SELECT of
 * its timestamp and updatable columns keyed by the key columns' kept originals, written as the
 * database's literals (text quoted, numbers in the database's form whatever the locale, dates
 * through the driver); the fresh values replace the row's, whose modified state and originals
 * go. A timestamp key has no literal form and is left out of the key terms. */
#include <stdio.h>
#include <string.h>
#include <string>
#include "grid/data/database.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "values/values.h"

// Drives one row through a session: rfReselectRow builds the SELECT, lets a notification handler
// see it, then prepares, describes, binds, executes and fetches, and hands the fetched buffers to
// storeRow. The select list, the binding and the storing each walk the definition's columns with
// the same test, reselected, and pair them with the session's columns by position alone, so the
// three walks must agree. Errors after the connection is ready go through reselectDbError, while a
// scope object frees the buffers and releases the transaction on each way out.
std::string rfNumberLiteral(RF_INSTANCE* g, DBI_SESSION* s, double value, char separator, long numeric_literals);
std::string rfDateLiteral(DBI_SESSION* s, PSH_TIME value, int type);
std::string rfQuotedLiteral(const char* text);

namespace {

// One buffer size serves every numeric bind type below, so a type added there must fit in it.
constexpr int kNumericBuffer = 44;

// The one test that decides a column's place in the result. Its answer must not change between
// building the statement and storing the row, or values would land in the wrong columns. A
// timestamp column passes whatever its update flag.
bool reselected(const RF_COLUMN& c)
{
    return c.coltype == RF_COLTYPE_TIMESTAMP || ((c.flags & RF_COLF_UPDATE) && rfColumnFetched(c));
}

/* The part of a database name after its last ".". */
const char* unqualified(const char* name)
{
    // "dbo.orders.id" gives "id", a name without a dot comes back whole, and a null name gives "".
    // The result points into the caller's string and owns nothing.
    const char* dot = name ? strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : name ? name : "";
}

// The decimal separator of the user's locale when it is not a point, else 0: "," gives ',', while
// "." or an empty setting gives 0. Only the first character of the setting counts.
char localeSeparator()
{
    char decimal[8] = "";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    return decimal[0] && decimal[0] != '.' ? decimal[0] : 0;
}

/* The literal of a key value (null: the comparison is " IS NULL"); false for a type without one. */
bool keyTerm(RF_INSTANCE* g, DBI_SESSION* s, int type, const void* value, std::string& out)
{
    if (!value) {
        out += " IS NULL";
        return true;
    }
    // Written before the type is known, so out already ends in " = " when the default case answers
    // false; the caller must then drop the whole term, as buildReselect does.
    out += " = ";
    char separator = localeSeparator();
    long numeric = rfDriverAttribute(s, DBIREQ_NUMERIC_LITERALS);
    switch (type) {
    case RF_COLTYPE_CHAR:
        out += rfQuotedLiteral(static_cast<const char*>(value));
        return true;
    case RF_COLTYPE_NUMBER:
        out += rfNumberLiteral(g, s, *static_cast<const double*>(value), separator, numeric);
        return true;
    case RF_COLTYPE_LONG:
        // The number writer takes a double, which holds every 32-bit signed or unsigned integer
        // exactly, so long and ulong keys lose nothing on the way.
        out += rfNumberLiteral(g, s, *static_cast<const int32_t*>(value), separator, numeric);
        return true;
    case RF_COLTYPE_ULONG:
        out += rfNumberLiteral(g, s, *static_cast<const uint32_t*>(value), separator, numeric);
        return true;
    case RF_COLTYPE_REAL:
        out += rfNumberLiteral(g, s, *static_cast<const float*>(value), separator, numeric);
        return true;
    case RF_COLTYPE_DECIMAL: {
        char text[64] = "";
        ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(value));
        out += text;
        return true;
    }
    case RF_COLTYPE_DATETIME:
        out += rfDateLiteral(s, *static_cast<const PSH_TIME*>(value), RF_ARG_TYPE_DATETIME);
        return true;
    case RF_COLTYPE_DATE:
        out += rfDateLiteral(s, *static_cast<const PSH_TIME*>(value), RF_ARG_TYPE_DATE);
        return true;
    case RF_COLTYPE_TIME:
        out += rfDateLiteral(s, *static_cast<const PSH_TIME*>(value), RF_ARG_TYPE_TIME);
        return true;
    default:
        return false;
    }
}

// With updatable, fetched columns id and name, and id the key with a kept original of 7, the text
// is SELECT id, name FROM the table WHERE id = 7, the names in their delimited form. Index counts
// from 0, columns from 1.
std::string buildReselect(RF_INSTANCE* g, DBI_SESSION* s, int32_t index)
{
    RF_DEFINITION* def = g->definition;
    std::string out = "SELECT ";
    bool first = true;
    for (int c = 1; c < def->column_limit; c++) {
        if (!reselected(def->columns[c]))
            continue;
        if (!first)
            out += ", ";
        first = false;
        // The database name is preferred and the column's own name stands in when there is none;
        // either loses its qualifier before it is delimited, whereas the update table's name below
        // is delimited as it stands.
        out += rfDelimitedName(s,
                          unqualified(def->columns[c].db_name ? def->columns[c].db_name : def->columns[c].name));
    }
    out += " FROM ";
    out += rfDelimitedName(s, def->update_table);
    out += " WHERE ";
    RF_ROW* row = def->buffers[RF_PRIMARY].rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    bool any = false;
    for (uint16_t k = 0; def->keys && k < def->keys->count; k++) {
        int c = def->keys->columns[k];
        if (c < 1 || c >= def->column_limit || def->columns[c].coltype == RF_COLTYPE_TIMESTAMP)
            continue;
        // Starts from the current value and gives way to the original where one is kept: a key
        // changed from 7 to 9 is looked up as 7. The originals array may be missing, or hold no
        // original for this column.
        RF_ITEM_SLOT slot = row->items[c];
        if (h->originals && h->originals[c] != RF_NO_ORIGINAL)
            slot = h->originals[c];
        void* value = rfItemValueFetch(g, c, def->storage_mode, slot);
        // Each term is built apart from out, so that one without a literal can be dropped without
        // leaving a stray name or AND behind.
        std::string term = rfDelimitedName(
            s, unqualified(def->columns[c].db_name ? def->columns[c].db_name : def->columns[c].name));
        bool written = keyTerm(g, s, def->columns[c].coltype, value, term);
        // The fetched value must stay held until keyTerm has turned it into text, and is released
        // whether or not a term came of it.
        rfItemValueRelease(g, c, def->storage_mode, value);
        if (!written)
            continue;
        if (any)
            out += " AND ";
        any = true;
        out += term;
    }
    return out;
}

/* Reports a reselect error (message 48 with the session's text, else the message alone): -1. */
long reselectDbError(RF_TRANSACTION* t, uint16_t message, const char* sql)
{
    RF_INSTANCE* g = t->grid;
    DBI_SESSION* s = t->session;
    char* text;
    if (message == RF_MSG_SELECT_ERROR) {
        // One byte longer than the session's message and zeroed, so the copy ends in a null even
        // when the message fills its whole field.
        char kept[DBI_MESSAGE_SIZE + 1] = "";
        memcpy(kept, s->message, DBI_MESSAGE_SIZE);
        text = rfLoadMessageText(g->stg, g->stg_pool, message, nullptr, kept);
    } else {
        text = rfLoadMessageText(g->stg, g->stg_pool, message, nullptr);
    }
    rfSetDbError(g, s->status, text);
    long answer = 0;
    if (rfNotifyWanted(g, RFN_DBERROR)) {
        rfSetPreviewText(g, sql);
        rfSetNotifyWords(g, static_cast<uint32_t>(s->status),
                         reinterpret_cast<uint32_t>(g->definition->db_error_text),
                         reinterpret_cast<uint32_t>(g->sql_preview), 0, 0);
        answer = rfNotifyAfterEvent(g, RFN_DBERROR);
    }
    // A handler that answers other than 0 suppresses the message box; with no handler wanted the
    // answer stays 0 and the box is shown.
    if (answer == 0)
        rfShowGridMessage(g, text, RF_MSG_DB_CAPTION);
    rfSetPreviewText(g, nullptr);
    if (text)
        qwstg_fee(g->stg, text);
    DBI_Cancel(s);
    return -1;
}

// Pairs each described column with the next reselected one and attaches a buffer of a fitting
// type. With a limit of 5 and columns 1, 3 and 4 reselected, the session's first three columns
// pair with 1, 3 and 4, and a fourth reaches 5 and fails. A type that does not fit the grid's
// column, or a size of 0 or less, fails too.
bool reselectBind(RF_INSTANCE* g, DBI_SESSION* s)
{
    RF_DEFINITION* def = g->definition;
    int column = 0;
    for (shlist_node* n = s->columns ? s->columns->first : nullptr; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        do
            column++;
        while (column < def->column_limit && !reselected(def->columns[column]));
        if (column >= def->column_limit)
            return false;
        int type = def->columns[column].coltype;
        int32_t bind = 0, size = 0;
        int32_t t = c->type;
        bool fits;
        if (t == 1 || t == 2 || t == 14) {
            fits = type == RF_COLTYPE_CHAR;
            bind = DBI_TYPE_STRING;
            size = c->length;
            // This mark goes on the definition's column, not on the row, so it outlasts the
            // reselect.
            if (fits && t == 14)
                def->columns[column].flags |= RF_COLF_NOT_IN_WHERE;
        } else if (rfNumericDriverType(t)) {
            size = kNumericBuffer;
            fits = true;
            switch (type) {
            case RF_COLTYPE_NUMBER:
                bind = DBI_TYPE_DOUBLE;
                break;
            case RF_COLTYPE_DECIMAL:
                bind = DBI_TYPE_DECIMAL;
                // The scale comes from the grid's column and is set before the buffer is attached
                // below.
                c->scale = def->columns[column].scale;
                break;
            case RF_COLTYPE_REAL:
                bind = DBI_TYPE_REAL;
                break;
            case RF_COLTYPE_LONG:
                bind = DBI_TYPE_LONG2;
                break;
            case RF_COLTYPE_ULONG:
                bind = DBI_TYPE_ULONG;
                break;
            default:
                fits = false;
                break;
            }
        } else if (t == DBI_TYPE_DATE || t == DBI_TYPE_TIME || t == DBI_TYPE_DATETIME) {
            bind = t;
            // At least 12 bytes: a described length of 8 gives 12, one of 23 stays 23.
            size = c->length > 12 ? c->length : 12;
            // A datetime column takes any of the three driver types, and a datetime value fits all
            // three column types, but a date never fits a time column nor a time a date column.
            fits = t == DBI_TYPE_DATE ? (type == RF_COLTYPE_DATE || type == RF_COLTYPE_DATETIME)
                   : t == DBI_TYPE_TIME
                       ? (type == RF_COLTYPE_TIME || type == RF_COLTYPE_DATETIME)
                       : (type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_TIME || type == RF_COLTYPE_DATE);
        } else {
            bind = DBI_TYPE_TIMESTAMP;
            size = 32;
            fits = t == DBI_TYPE_TIMESTAMP && type == RF_COLTYPE_TIMESTAMP;
        }
        if (!fits || size <= 0)
            return false;
        if (!rfBindBufferAttach(g, c, bind, size))
            return false;
    }
    return true;
}

/* The reselected values into the row, which is then unmodified; false when the disk storage could
 * not take a value (the row keeps its marks and originals, the values not yet stored their old
 * ones). */
bool storeRow(RF_INSTANCE* g, DBI_SESSION* s, int32_t index)
{
    RF_DEFINITION* def = g->definition;
    RF_ROW** rows = def->buffers[RF_PRIMARY].rows;
    RF_ROW* row = rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    int column = 0;
    for (shlist_node* n = s->columns ? s->columns->first : nullptr; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        do
            column++;
        while (column < def->column_limit && !reselected(def->columns[column]));
        if (column >= def->column_limit)
            break;
        // Stays null, and is stored as a null, when the column has no indicator or a negative one.
        void* value = nullptr;
        if (c->indicator && *c->indicator >= 0) {
            if (c->bind_type == DBI_TYPE_STRING || c->bind_type == DBI_TYPE_TIMESTAMP)
                value = qwstg_strdup(g->stg, static_cast<const char*>(c->data), g->stg_pool);
            else
                value = rfItemValueCopy(g, column, c->data);
        }
        // Read before the store replaces the slot, and freed only after the store succeeds, so a
        // failed store leaves the old value intact.
        const RF_ITEM_SLOT old = row->items[column];
        if (!rfItemValueStore(g, def->storage_mode, rows, index, column, value))
            return false; /* the item keeps the old value */
        rfItemValueFreeStored(g, h, column, def->storage_mode, old);
        h->change_count()++;
    }
    // Clears these two marks alone; a row's other status bits stay. This and the freeing of the
    // originals wait until every column is stored, since a failure midway must leave both.
    h->status() &= static_cast<uint16_t>(~(RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED));
    rfRowOriginalsFree(g, h);
    rfAggrRecalcTable(g);
    return true;
}

}  // namespace

// Answers 1 when the row was refreshed, 0 when the described columns do not match the grid's, and
// -1 for a refused call or a database error. Row counts from 1.
long rfReselectRow(RF_INSTANCE* g, int32_t row)
{
    RF_WAIT_CURSOR wait;
    RF_DEFINITION* def = g->definition;
    if (def->source_kind != RF_SOURCE_RETRIEVE || !def->update_table || !*def->update_table || row < 1 ||
        row > def->buffers[RF_PRIMARY].count)
        return -1;
    RF_TRANSACTION t;
    if (!rfTransReady(g, &t))
        return -1;
    DBI_SESSION* s = t.session;
    // Declared only once the transaction is ready, so an earlier return has nothing to undo. It
    // holds t by reference and is destroyed before it.
    struct Close {
        RF_INSTANCE* g;
        RF_TRANSACTION& t;
        ~Close()
        {
            // The notifications sent on the way may end the grid's life, so its buffers are freed
            // only if it is still an instance; the disconnect happens either way.
            if (rfIsInstance(g))
                rfBindBuffersFree(g, t.session);
            t.session->arg_text = nullptr; /* the text goes now */
            rfTransCancelDisconnect(&t);
        }
    } close{g, t};
    int32_t index = row - 1;
    rfSetPreviewText(g, buildReselect(g, s, index).c_str());
    if (rfNotifyWanted(g, RFN_SQL)) {
        rfSetNotifyWords(g, 2, 1, reinterpret_cast<uint32_t>(g->sql_preview), 0, static_cast<uint32_t>(row));
        rfNotifyAfterEvent(g, RFN_SQL);
    }
    // Taken from the preview after the event, so text a handler put there is what gets prepared,
    // and copied because the preview is cleared next.
    std::string sql = g->sql_preview ? g->sql_preview : "";
    rfSetPreviewText(g, nullptr);
    s->status = 0;
    DBI_Prepare(s, sql.c_str(), 1);
    if (s->status != 0)
        return reselectDbError(&t, RF_MSG_SELECT_ERROR, sql.c_str());
    rfTransDescribeColumns(g, s, 1, def->column_limit, 1);
    if (s->status != 0)
        return reselectDbError(&t, RF_MSG_SELECT_ERROR, sql.c_str());
    if (!reselectBind(g, s)) {
        reselectDbError(&t, RF_MSG_COLUMNS_MISMATCH, sql.c_str());
        return 0;
    }
    DBI_Execute(s, 1, sql.c_str());
    if (s->status != 0)
        return reselectDbError(&t, RF_MSG_SELECT_ERROR, sql.c_str());
    // A local copy goes to the fetch by address, so the session's own pointer stays in place for
    // storeRow to walk.
    shlist* columns = s->columns;
    DBI_FetchNext(s, &columns);
    if (s->status == 1) {
        /* the row was changed or deleted since it was read */
        char* changed = rfLoadMessageText(g->stg, g->stg_pool, RF_MSG_ROW_CHANGED, nullptr);
        // The text goes into the session's message because the select error reports from there;
        // the status is replaced as well, since 1 only meant that no row came.
        snprintf(s->message, sizeof s->message, "%s", changed ? changed : "");
        if (changed)
            qwstg_fee(g->stg, changed);
        s->status = -3;
        return reselectDbError(&t, RF_MSG_SELECT_ERROR, sql.c_str());
    }
    if (s->status != 0)
        return reselectDbError(&t, RF_MSG_SELECT_ERROR, sql.c_str());
    if (!storeRow(g, s, index)) {
        DBI_Cancel(s);
        rfSessionValueNotKept(s);
        // Columns stored before the failure already hold new values, and storeRow recalculates
        // only on success.
        rfAggrRecalcTable(g);
        return reselectDbError(&t, RF_MSG_SELECT_ERROR, sql.c_str());
    }
    DBI_Cancel(s);
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    RECT rect;
    // The rectangle is used only when row_rect exists and answers true; without either hook
    // nothing is redrawn.
    if (hooks.row_rect && hooks.row_rect(g, index, &rect) && hooks.screen_invalidate)
        hooks.screen_invalidate(g, &rect, 1);
    return 1;
}

long rfOpReselectRow(RF_INSTANCE* inst, int32_t row)
{
    return rfDatabaseOperation(inst, RF_E_NO_GRID, [&](RF_INSTANCE* g) { return rfReselectRow(g, row); });
}
