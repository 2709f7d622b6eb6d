/* The statements of an update, one row at a time: DELETE, INSERT and UPDATE texts over the row's
 * current and original values, each value written as the database's literal or as a bind marker
 * with its bind record, the SQL preview before each statement, the run (prepared and bound through
 * the driver's direct requests, or prepared and executed as text), the rows-affected check and the
 * read-back of identity and timestamp values. Relies on the database interface and the row store;
 * all run-wide state is in the update context. */
#include <stdio.h>
#include <string.h>
#include "grid/data/item_kinds.h"
#include "grid/data/messages.h"
#include "grid/data/update.h"
#include "values/formats.h"
#include "values/values.h"

std::string rfQuotedLiteral(const char* text);
std::string rfDateLiteral(DBI_SESSION* s, PSH_TIME value, int type);

namespace {

constexpr double kGeneralLimit = 2147483647.0;
constexpr int kNumberText = 36;
constexpr int kLiteralSize = 256;
constexpr int kTimestampBytes = 32;
constexpr size_t kTimestampNameMax = 11;
constexpr char kStoredProcedureTable[] = "Stored Procedure";
/* The driver's type codes of bind records. */
constexpr int32_t kBindText = 2, kBindDouble = 3, kBindDecimal = 4, kBindDate = 7, kBindTime = 8,
                  kBindDateTime = 9, kBindULong = 20, kBindReal = 21, kBindLong = 22;
/* Notification words of the SQL preview: the operation and the statement types. */
constexpr uint32_t kPreviewUpdate = 3;
constexpr uint32_t kSqlSelect = 1, kSqlInsert = 2, kSqlDelete = 3, kSqlUpdate = 4;

RF_COLUMN& columnOf(RF_UPDATE_CONTEXT& u, int c) { return u.definition->columns[c]; }

/* Columns that ever appear in a generated text (blobs are written on their own, after the row). */
bool statementColumn(const RF_COLUMN& c)
{
    return !c.compute && c.coltype != RF_COLTYPE_BLOB && c.coltype != RF_COLTYPE_BLOB_UNTYPED &&
           !(c.flags & RF_COLF_DESTROYED);
}

/* The part of a database name after its last "." (the column's name without one). */
const char* shortName(const RF_COLUMN& c)
{
    const char* name = c.db_name && *c.db_name ? c.db_name : c.name ? c.name : "";
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : name;
}

/* The slot of a value: the kept original when asked for and kept, else the current item. */
RF_ITEM_SLOT valueSlot(RF_ROW* row, int column, bool original)
{
    RF_ROW_HEADER* h = rfRowHeader(row);
    if (original && h->originals && h->originals[column] != RF_NO_ORIGINAL)
        return h->originals[column];
    return row->items[column];
}

/* A value of a row fetched for the time of one use. */
struct ItemValue {
    ItemValue(RF_UPDATE_CONTEXT& u, RF_ROW* row, int column, bool original)
        : grid(u.grid), column(column), mode(u.definition->storage_mode),
          value(rfItemValueFetch(u.grid, column, mode, valueSlot(row, column, original)))
    {
    }
    ~ItemValue() { rfItemValueRelease(grid, column, mode, value); }
    ItemValue(const ItemValue&) = delete;
    ItemValue& operator=(const ItemValue&) = delete;
    RF_INSTANCE* grid;
    int column;
    int mode;
    void* value;
};

/* The update runs of this thread that hold values read back, latest last (an event's script
 * may update another grid while one runs). */
thread_local std::vector<RF_UPDATE_CONTEXT*> t_reading_back;

void readBackBegins(RF_UPDATE_CONTEXT& u)
{
    t_reading_back.push_back(&u);
    __atomic_add_fetch(&rfReadBackRuns, 1, __ATOMIC_RELAXED);
}

void readBackEnds(RF_UPDATE_CONTEXT& u)
{
    for (size_t i = t_reading_back.size(); i-- > 0;)
        if (t_reading_back[i] == &u) {
            t_reading_back.erase(t_reading_back.begin() + static_cast<std::ptrdiff_t>(i));
            __atomic_sub_fetch(&rfReadBackRuns, 1, __ATOMIC_RELAXED);
            return;
        }
}

}  // namespace

long rfReadBackRuns = 0;

void rfUpdateReadBackRowGone(RF_ROW* row)
{
    for (RF_UPDATE_CONTEXT* u : t_reading_back)
        for (RF_UPDATE_CONTEXT::ReadBack& r : u->read_back)
            if (r.row == row) {
                rfItemValueFreeStored(u->grid, rfRowHeader(row), r.column, u->definition->storage_mode, r.old);
                r.row = nullptr;
            }
}

RF_UPDATE_CONTEXT::~RF_UPDATE_CONTEXT()
{
    if (!read_back.empty() && definition)
        rfUpdateReadBackSettle(*this, true);
}

void rfUpdateReadBackSettle(RF_UPDATE_CONTEXT& u, bool succeeded)
{
    RF_DEFINITION* def = u.definition;
    if (u.read_back.empty())
        return;
    if (succeeded) {
        for (const RF_UPDATE_CONTEXT::ReadBack& r : u.read_back)
            if (r.row)
                rfItemValueFreeStored(u.grid, rfRowHeader(r.row), r.column, def->storage_mode, r.old);
    } else {
        /* latest first: an item read back twice gets its first value back */
        for (auto r = u.read_back.rbegin(); r != u.read_back.rend(); ++r) {
            if (!r->row)
                continue; /* the row went while the update ran */
            RF_ROW_HEADER* h = rfRowHeader(r->row);
            /* an original a setter kept meanwhile is a value read back (the database has the old
             * one again): the item had none before */
            if (!r->kept && h->originals && h->originals[r->column] != RF_NO_ORIGINAL) {
                rfItemValueFreeStored(u.grid, h, r->column, def->storage_mode, h->originals[r->column]);
                h->originals[r->column] = RF_NO_ORIGINAL;
                rfRowKeptMarksClear(rfDataOwner(u.grid), h, r->column);
            }
            rfItemValueFreeStored(u.grid, h, r->column, def->storage_mode, r->row->items[r->column]);
            r->row->items[r->column] = r->old;
            rfItemLeavesPlace(h, r->column);
        }
        if (def->share_owner || def->share_list)
            rfShareRowsChanged(rfDataOwner(u.grid), 1);
    }
    u.read_back.clear();
    readBackEnds(u);
}

std::string rfUpdateNumberText(RF_UPDATE_CONTEXT& u, double value)
{
    char text[kLiteralSize] = "";
    double magnitude = value < 0 ? -value : value;
    const void* mask = magnitude <= kGeneralLimit ? static_cast<const void*>(u.grid->mask_general) : u.large_mask;
    if (!mask || shformatDouble(text, 35, mask, value, 0) < 0 || !text[0])
        snprintf(text, sizeof text, "%.15g", value);
    if (u.separator || u.numeric_option) {
        DBI_NumericString(u.session, text, kLiteralSize, u.separator, u.numeric_option, 0);
        u.session->status = 0;
    }
    return text;
}

namespace {

std::string integerText(RF_UPDATE_CONTEXT& u, double value)
{
    char text[kLiteralSize] = "";
    if (!u.grid->mask_general || shformatDouble(text, 35, u.grid->mask_general, value, 0) < 0 || !text[0])
        snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string decimalText(RF_UPDATE_CONTEXT& u, const PSH_DEC* value)
{
    char text[kLiteralSize] = "";
    ConvDecimalToAscii(text, value);
    if (u.numeric_option) {
        DBI_NumericString(u.session, text, kLiteralSize, 0, u.numeric_option, 0);
        u.session->status = 0;
    }
    if (u.decimal_strings) {
        DBI_DecimalString(u.session, text);
        u.session->status = 0;
    }
    return text;
}

/* The literal of a value of the column's type ("NULL" for null; nothing for types without one). */
std::string literal(RF_UPDATE_CONTEXT& u, int type, const void* value)
{
    if (!value)
        return "NULL";
    switch (type) {
    case RF_COLTYPE_CHAR:
        return rfQuotedLiteral(static_cast<const char*>(value));
    case RF_COLTYPE_NUMBER:
        return rfUpdateNumberText(u, *static_cast<const double*>(value));
    case RF_COLTYPE_REAL:
        return rfUpdateNumberText(u, *static_cast<const float*>(value));
    case RF_COLTYPE_LONG:
        return integerText(u, *static_cast<const int32_t*>(value));
    case RF_COLTYPE_ULONG:
        return integerText(u, *static_cast<const uint32_t*>(value));
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
        return rfDateLiteral(u.session, *static_cast<const PSH_TIME*>(value),
                             type); /* the column types are the argument types */
    case RF_COLTYPE_DECIMAL:
        return decimalText(u, static_cast<const PSH_DEC*>(value));
    default:
        return "";
    }
}

/* The bind record at the counter's position: reused, or appended zeroed. */
DBI_PARAM* bindRecord(RF_UPDATE_CONTEXT& u)
{
    DBI_SESSION* s = u.session;
    if (!u.binds && !(u.binds = shlist_new(s->storage, s->subpool)))
        return nullptr;
    if (shlist_get_count(u.binds) < u.bind_counter) {
        auto* p = static_cast<DBI_PARAM*>(qwstg_alc(s->storage, sizeof(DBI_PARAM), s->subpool));
        if (!p)
            return nullptr;
        memset(p, 0, sizeof *p);
        if (!shlist_insert(u.binds, p)) {
            qwstg_fee(s->storage, p);
            return nullptr;
        }
        return p;
    }
    shlist_node* n = u.binds->first;
    for (int i = 1; i < u.bind_counter && n; i++)
        n = n->next;
    return n ? static_cast<DBI_PARAM*>(n->data) : nullptr;
}

/* The record's data buffer for size bytes of a type: kept when the type is the same, the record
 * was not null and the buffer is large enough. */
void* bindData(RF_UPDATE_CONTEXT& u, DBI_PARAM* p, int32_t type, size_t size)
{
    if (p->value && (p->type != type || p->indicator == -1 || static_cast<size_t>(p->buffer_size) < size)) {
        qwstg_fee(u.session->storage, p->value);
        p->value = nullptr;
    }
    if (!p->value) {
        p->value = qwstg_alc(u.session->storage, size, u.session->subpool);
        p->buffer_size = p->value ? static_cast<int32_t>(size) : 0;
    }
    p->type = type;
    return p->value;
}

void bindFixed(RF_UPDATE_CONTEXT& u, DBI_PARAM* p, int32_t type, const void* value, size_t size)
{
    if (void* data = bindData(u, p, type, size)) {
        memcpy(data, value, size);
        p->indicator = 0;
        p->length = static_cast<int32_t>(size);
    }
}

void bindText(RF_UPDATE_CONTEXT& u, DBI_PARAM* p, const char* text, size_t room)
{
    size_t length = strlen(text);
    if (void* data = bindData(u, p, kBindText, room > length ? room : length + 1)) {
        memcpy(data, text, length + 1);
        p->indicator = static_cast<int32_t>(length);
        p->length = static_cast<int32_t>(length);
    }
}

/* Appends one bind marker and fills its record from a value of the column's type. */
void appendBind(RF_UPDATE_CONTEXT& u, const void* value, int type, int32_t length)
{
    char marker[16];
    snprintf(marker, sizeof marker, ":%d", u.bind_counter);
    if (u.bind_style == 1)
        u.sql += marker;
    else if (u.bind_style == 2)
        u.sql += '?';
    else
        return;
    DBI_PARAM* p = bindRecord(u);
    if (p) {
        snprintf(p->name, sizeof p->name, "%s", marker);
        p->max_length = type == RF_COLTYPE_CHAR ? length - 1 : length;
        int32_t code = type == RF_COLTYPE_CHAR       ? kBindText
                       : type == RF_COLTYPE_NUMBER   ? (u.numbers_as_text ? kBindText : kBindDouble)
                       : type == RF_COLTYPE_DATETIME ? kBindDateTime
                       : type == RF_COLTYPE_DATE     ? kBindDate
                       : type == RF_COLTYPE_TIME     ? kBindTime
                       : type == RF_COLTYPE_DECIMAL  ? kBindDecimal
                       : type == RF_COLTYPE_REAL     ? (u.numbers_as_text ? kBindText : kBindReal)
                       : type == RF_COLTYPE_LONG     ? kBindLong
                       : type == RF_COLTYPE_ULONG    ? kBindULong
                                                     : p->type;
        if (!value) {
            p->indicator = -1;
            p->type = code;
        } else {
            switch (type) {
            case RF_COLTYPE_CHAR:
                bindText(u, p, static_cast<const char*>(value), 0);
                break;
            case RF_COLTYPE_NUMBER:
            case RF_COLTYPE_REAL: {
                double number = type == RF_COLTYPE_NUMBER ? *static_cast<const double*>(value)
                                                          : *static_cast<const float*>(value);
                if (u.numbers_as_text)
                    bindText(u, p, rfUpdateNumberText(u, number).c_str(), kNumberText);
                else if (type == RF_COLTYPE_NUMBER)
                    bindFixed(u, p, kBindDouble, value, sizeof(double));
                else
                    bindFixed(u, p, kBindReal, value, sizeof(float));
                break;
            }
            case RF_COLTYPE_DATETIME:
            case RF_COLTYPE_DATE:
            case RF_COLTYPE_TIME:
                bindFixed(u, p, code, value, sizeof(PSH_TIME));
                break;
            case RF_COLTYPE_DECIMAL:
                bindFixed(u, p, kBindDecimal, value, sizeof(PSH_DEC));
                break;
            case RF_COLTYPE_LONG:
            case RF_COLTYPE_ULONG:
                bindFixed(u, p, code, value, sizeof(int32_t));
                break;
            default:
                break;
            }
        }
    }
    u.bind_counter++;
}

/* Appends a value of the row as literal or, when binds are allowed and in use, as marker. */
void appendValue(RF_UPDATE_CONTEXT& u, RF_ROW* row, int column, bool original, bool binds)
{
    const RF_COLUMN& c = columnOf(u, column);
    ItemValue v(u, row, column, original);
    if (binds && u.bind_style != 0)
        appendBind(u, v.value, c.coltype, c.length);
    else
        u.sql += literal(u, c.coltype, v.value);
}

bool itemIsNull(RF_UPDATE_CONTEXT& u, RF_ROW* row, int column, bool original)
{
    ItemValue v(u, row, column, original);
    return v.value == nullptr;
}

/* A timestamp written as a literal: digits, hexadecimal, and the punctuation of a date and time
 * only, so that a value set from outside cannot change the statement. */
bool timestampLiteral(const char* text)
{
    if (!*text)
        return false;
    for (const char* p = text; *p; p++)
        if (!strchr("0123456789abcdefABCDEFxX-:. ", *p))
            return false;
    return true;
}

/* The optimistic-locking term on the current timestamp; false for a value that is no literal. */
bool appendTimestampTerm(RF_UPDATE_CONTEXT& u, RF_ROW* row)
{
    u.sql += " AND tsequal(" + u.timestamp_name + ", ";
    ItemValue v(u, row, u.timestamp_column, false);
    const char* text = static_cast<const char*>(v.value);
    if (!text)
        u.sql += "NULL";
    else if (u.bind_style != 0)
        appendBind(u, text, RF_COLTYPE_CHAR, kTimestampBytes + 1);
    else if (u.quote_timestamp)
        u.sql += rfQuotedLiteral(text);
    else if (timestampLiteral(text))
        u.sql += text;
    else
        return false;
    u.sql += ") ";
    return true;
}

void setStatus(DBI_SESSION* s, int32_t status, const char* text)
{
    s->status = status;
    snprintf(s->message, sizeof s->message, "%s", text ? text : "");
}

/* The stored-procedure guard: a grid updating "Stored Procedure" needs a method for the kind, and
 * a method of kind "SP" writes the row through its procedure. The row's result (1 done, 0 failed),
 * or -1 to go on with the generated statement. */
int procedureGuard(RF_UPDATE_CONTEXT& u, int method, RF_ROW** rows, int32_t index, char kind)
{
    const RF_METHOD& m = u.definition->methods[method];
    bool has = m.procedure != nullptr;
    if (!has && u.definition->update_table && _stricmp(u.definition->update_table, kStoredProcedureTable) == 0) {
        static constexpr uint16_t kMessages[] = {111, 112, 110};
        char* text = rfLoadMessageText(u.grid->stg, u.grid->stg_pool, kMessages[method], nullptr);
        rfUpdateReportGridError(u, RF_E_NO_GRID, text);
        if (text)
            qwstg_fee(u.grid->stg, text);
        setStatus(u.session, RF_E_NO_GRID, "");
        return 0;
    }
    if (!has || m.kind != 1)
        return -1;
    const int called = rfUpdateCallProcedure(u, m, index, rows, kind);
    if (called != 1)
        return called == 2 ? 1 : 0;
    if (kind == RF_UPDATE_INSERT && u.session->status != 0)
        return 0;
    return rfUpdateCheckRows(u);
}

/* Item bookkeeping after a value was read back into a row. */
void afterReadBack(RF_UPDATE_CONTEXT& u, RF_ROW* row, int column)
{
    RF_ROW_HEADER* h = rfRowHeader(row);
    h->change_count()++;
    if (u.buffer == RF_PRIMARY) {
        const RF_DATA_HOOKS& hooks = rfDataHooks();
        RECT rect;
        if (columnOf(u, column).object && hooks.row_rect && hooks.screen_invalidate &&
            hooks.row_rect(u.grid, u.row - 1, &rect))
            hooks.screen_invalidate(u.grid, &rect, 1);
    }
    /* the grids that share the rows show the value read back too */
    RF_DEFINITION* def = u.definition;
    if (def->share_owner || def->share_list)
        rfShareRowsChanged(rfDataOwner(u.grid), 1);
}

}  // namespace

int rfUpdateStoreReadBack(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int column, void* value)
{
    RF_DEFINITION* def = u.definition;
    RF_ROW* row = rows[index];
    RF_ITEM_SLOT old = row->items[column];
    /* an old value that lies in the row block (a fixed-size value's place there) is kept in a
     * block of its own: the place is free for the setters once the item holds the value read
     * back, and a setter run while the update goes on (an event's script) would write over the
     * value put back when the update fails */
    if (old && !qw::grid::data::onDisk(u.grid, column, def->storage_mode) && rfRowHolds(rfRowHeader(row), old))
        if (void* copy = rfItemValueCopy(u.grid, column, reinterpret_cast<void*>(old)))
            old = reinterpret_cast<RF_ITEM_SLOT>(copy);
    if (u.read_back.empty())
        readBackBegins(u);
    RF_ROW_HEADER* h = rfRowHeader(row);
    u.read_back.push_back({row, column, old, h->originals && h->originals[column] != RF_NO_ORIGINAL});
    row->items[column] = 0;
    rfItemLeavesPlace(h, column);
    if (!rfItemValueStore(u.grid, def->storage_mode, rows, index, column, value)) {
        /* only the disk storage refuses: the old value is its offset, in no block of its own */
        row->items[column] = old;
        rfSessionValueNotKept(u.session);
        return 0;
    }
    afterReadBack(u, row, column);
    return 1;
}

namespace {

/* The key columns' terms over the row's current values, always as literals: how a statement that
 * follows the row's own write finds it again. */
std::string keyTerms(RF_UPDATE_CONTEXT& u, RF_ROW* row)
{
    RF_DEFINITION* def = u.definition;
    std::string out;
    for (uint16_t k = 0; def->keys && k < def->keys->count; k++) {
        int c = def->keys->columns[k];
        if (c < 1 || c >= def->column_limit)
            continue;
        if (!out.empty())
            out += "AND ";
        out += u.names[c];
        ItemValue v(u, row, c, false);
        if (!v.value)
            out += " IS NULL ";
        else
            out += " = " + literal(u, columnOf(u, c).coltype, v.value) + " ";
    }
    return out;
}

/* Re-selects the timestamp of the row by its key: 1 read, 0 otherwise. */
int reselectTimestamp(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index)
{
    DBI_SESSION* s = u.session;
    std::string text = "select " + u.timestamp_name + " from " + u.table + " where " + keyTerms(u, rows[index]);
    s->arg_text = nullptr;
    DBI_Prepare(s, text.c_str(), 1);
    if (s->status == 0)
        rfTransDescribeColumns(u.grid, s, u.timestamp_column, u.timestamp_column + 1, 1);
    bool attached = false;
    if (s->status == 0 && s->columns && s->columns->first) {
        auto* c = static_cast<DBI_COLUMN*>(s->columns->first->data);
        attached = rfBindBufferAttach(u.grid, c, DBI_TYPE_TIMESTAMP, kTimestampBytes);
    }
    if (s->status == 0 && attached)
        DBI_Execute(s, 1, text.c_str());
    shlist* columns = s->columns;
    if (s->status == 0 && attached)
        DBI_FetchNext(s, &columns);
    int result = 0;
    if (s->status == 0 && attached) {
        auto* c = static_cast<DBI_COLUMN*>(s->columns->first->data);
        void* value = nullptr;
        if (c->indicator && *c->indicator >= 0) {
            value = qwstg_alc(u.grid->stg, kTimestampBytes, u.grid->stg_pool);
            if (value) {
                memcpy(value, c->data, kTimestampBytes);
                static_cast<char*>(value)[kTimestampBytes - 1] = 0;
            }
        }
        result = rfUpdateStoreReadBack(u, rows, index, u.timestamp_column, value);
    }
    int32_t status = s->status;
    char message[DBI_MESSAGE_SIZE];
    memcpy(message, s->message, sizeof message);
    rfBindBuffersFree(u.grid, s);
    s->arg_text = nullptr;
    DBI_Cancel(s);
    s->status = status;
    memcpy(s->message, message, sizeof message);
    return result && status == 0;
}

/* Reads the identity value of an inserted row whose identity item is null: 1 (also when the
 * driver found nothing), 0 on a database error. */
int fetchIdentity(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index)
{
    int c = u.identity_column;
    if (!itemIsNull(u, rows[index], c, false))
        return 1;
    DBI_SESSION* s = u.session;
    if (u.identity_buffer.empty())
        u.identity_buffer.assign(static_cast<size_t>(u.identity_length), 0);
    void* found = nullptr;
    DBI_GetIdentityValue(s, u.identity_buffer.data(), u.identity_length, u.identity_type, u.table.c_str(),
                         u.names[c].c_str(), u.identity_scale, &found);
    if (s->status != 0)
        return 0;
    if (!found)
        return 1;
    void* value;
    if (u.identity_size == 0) {
        u.identity_buffer.back() = 0;
        value = qwstg_strdup(u.grid->stg, u.identity_buffer.data(), u.grid->stg_pool);
    } else {
        value = qwstg_alc(u.grid->stg, static_cast<size_t>(u.identity_size), u.grid->stg_pool);
        if (value)
            memcpy(value, u.identity_buffer.data(), static_cast<size_t>(u.identity_size));
    }
    return rfUpdateStoreReadBack(u, rows, index, c, value);
}

/* The identity fetch description by the identity column's type; false for a type without one. */
bool identityDescription(RF_UPDATE_CONTEXT& u, const RF_COLUMN& c)
{
    struct Row {
        uint8_t type;
        int32_t code, length, size;
    };
    static constexpr Row kTable[] = {
        {RF_COLTYPE_NUMBER, 3, 44, 8}, {RF_COLTYPE_DATETIME, 9, 30, 12},   {RF_COLTYPE_DATE, 7, 30, 12},
        {RF_COLTYPE_TIME, 8, 30, 12},  {RF_COLTYPE_TIMESTAMP, 18, 32, 18}, {RF_COLTYPE_DECIMAL, 4, 44, 16},
        {RF_COLTYPE_REAL, 21, 44, 4},  {RF_COLTYPE_LONG, 22, 44, 4},       {RF_COLTYPE_ULONG, 20, 44, 4},
    };
    if (c.coltype == RF_COLTYPE_CHAR) {
        u.identity_type = 1;
        u.identity_length = c.length + 1;
        u.identity_size = 0;
        return true;
    }
    for (const Row& r : kTable)
        if (r.type == c.coltype) {
            u.identity_type = r.code;
            u.identity_length = r.length;
            u.identity_size = r.size;
            u.identity_scale = c.coltype == RF_COLTYPE_DECIMAL ? static_cast<int16_t>(c.scale) : 0;
            return true;
        }
    return false;
}

}  // namespace

void rfUpdateDriverRequest(DBI_SESSION* s, long request)
{
    s->request = request;
    if (s->entry)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
}

void rfUpdateColumnsPrepare(RF_UPDATE_CONTEXT& u)
{
    RF_DEFINITION* def = u.definition;
    DBI_SESSION* s = u.session;
    u.names.assign(static_cast<size_t>(def->column_limit), std::string());
    u.timestamp_column = 0;
    u.identity_column = 0;
    for (int c = 1; c < def->column_limit; c++) {
        const RF_COLUMN& col = def->columns[c];
        if (!statementColumn(col))
            continue;
        u.names[c] = rfDelimitedName(s, shortName(col));
        if (col.coltype == RF_COLTYPE_TIMESTAMP) {
            const char* name = col.db_name ? col.db_name : "";
            const char* dot = strchr(name, '.');
            bool own_table = dot && def->update_table &&
                             std::string(name, static_cast<size_t>(dot - name)) == def->update_table;
            if (!u.timestamp_column || own_table)
                u.timestamp_column = c;
        }
        if (col.flags & RF_COLF_IDENTITY)
            u.identity_column = c;
    }
    if (u.timestamp_column) {
        bool delimit = rfDriverAttribute(s, DBIREQ_290) != 0;
        const char* own = shortName(def->columns[u.timestamp_column]);
        std::string name = _stricmp(own, "timestamp") == 0 ? own : "timestamp";
        if (delimit)
            name = rfDelimitedName(s, name.c_str());
        if (name.size() > kTimestampNameMax)
            name.resize(kTimestampNameMax);
        u.timestamp_name = name;
        u.quote_timestamp = rfDriverAttribute(s, DBIREQ_289);
    }
    if (u.identity_column && !identityDescription(u, def->columns[u.identity_column]))
        u.identity_column = 0;
}

bool rfUpdateBlobColumn(const RF_COLUMN& c)
{
    return !c.compute && (c.coltype == RF_COLTYPE_BLOB || c.coltype == RF_COLTYPE_BLOB_UNTYPED) &&
           !(c.flags & RF_COLF_DESTROYED) && (c.flags & RF_COLF_UPDATE);
}

int rfUpdateItemModified(RF_UPDATE_CONTEXT&, RF_ROW** rows, int32_t index, int column)
{
    RF_ROW_HEADER* h = rfRowHeader(rows[index]);
    return h->originals && h->originals[column] != RF_NO_ORIGINAL ? 1 : 0;
}

int rfUpdateWhereClause(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index)
{
    RF_DEFINITION* def = u.definition;
    RF_ROW* row = rows[index];
    u.sql += " WHERE ";
    std::vector<int> columns;
    if ((u.where_option == 1 || u.where_option == 2) && !u.timestamp_column) {
        for (int c = 1; c < def->column_limit; c++) {
            const RF_COLUMN& col = def->columns[c];
            bool key = col.flags & RF_COLF_KEY;
            if (!statementColumn(col) || col.coltype == RF_COLTYPE_TIMESTAMP)
                continue;
            if (!key && (col.flags & RF_COLF_NOT_IN_WHERE))
                continue;
            if (!key && ((col.coltype == RF_COLTYPE_DATETIME && u.no_datetime_compare) ||
                         (col.coltype == RF_COLTYPE_TIME && u.no_time_compare)))
                continue;
            if (key || (u.where_option == 1 && (col.flags & RF_COLF_UPDATE)) ||
                (u.where_option == 2 && rfUpdateItemModified(u, rows, index, c)))
                columns.push_back(c);
        }
    } else {
        for (uint16_t k = 0; def->keys && k < def->keys->count; k++)
            if (def->keys->columns[k] >= 1 && def->keys->columns[k] < def->column_limit)
                columns.push_back(def->keys->columns[k]);
    }
    int nulls = 0;
    for (size_t i = 0; i < columns.size(); i++) {
        int c = columns[i];
        if (i)
            u.sql += "AND ";
        u.sql += u.names[c];
        if (itemIsNull(u, row, c, true)) {
            u.sql += " IS NULL ";
            nulls++;
            continue;
        }
        u.sql += " = ";
        appendValue(u, row, c, true, true);
        u.sql += ' ';
    }
    if (u.timestamp_column && !appendTimestampTerm(u, row))
        return -1;
    return nulls;
}

int rfUpdateExecute(RF_UPDATE_CONTEXT& u, char kind)
{
    RF_INSTANCE* g = u.grid;
    DBI_SESSION* s = u.session;
    rfSetPreviewText(g, u.sql.c_str());
    long answer = 0;
    if (rfNotifyWanted(g, RFN_SQL)) {
        uint32_t type = kind == RF_UPDATE_SELECT   ? kSqlSelect
                        : kind == RF_UPDATE_INSERT ? kSqlInsert
                        : kind == RF_UPDATE_DELETE ? kSqlDelete
                                                   : kSqlUpdate;
        rfSetNotifyWords(g, kPreviewUpdate, type, reinterpret_cast<uint32_t>(g->sql_preview),
                         static_cast<uint32_t>(u.buffer), static_cast<uint32_t>(u.row));
        answer = rfNotifyAfterEvent(g, RFN_SQL);
    }
    u.sql = g->sql_preview ? g->sql_preview : "";
    rfSetPreviewText(g, nullptr);
    if (answer == 1) {
        u.stopped = true;
        setStatus(s, -1, "");
        return 0;
    }
    if (answer != 0) {
        if (u.bind_style != 0)
            u.bind_counter = 1;
        return 2;
    }
    if (u.bind_style != 0 && u.binds && shlist_get_count(u.binds) > 0) {
        s->status = 0;
        /* the records beyond this statement's markers go */
        while (shlist_get_count(u.binds) >= u.bind_counter) {
            auto* p = static_cast<DBI_PARAM*>(shlist_get_last(u.binds));
            shlist_remove(u.binds);
            if (p->value)
                qwstg_fee(s->storage, p->value);
            qwstg_fee(s->storage, p);
        }
        /* a kept statement serves only the text it was prepared from */
        if (u.statement_kept && u.prepared != u.sql)
            u.statement_kept = false;
        if (!u.statement_kept) {
            s->arg_text = const_cast<char*>(u.sql.c_str());
            rfUpdateDriverRequest(s, DBIREQ_243);
            s->arg_text = nullptr;
            u.prepared = s->status == 0 ? u.sql : std::string();
        }
        if (s->status == 0) {
            s->arg_ptr = reinterpret_cast<uintptr_t>(u.binds);
            rfUpdateDriverRequest(s, DBIREQ_244);
        }
        if (s->status == 0)
            rfUpdateDriverRequest(s, DBIREQ_245);
        s->arg_ptr = 0;
        u.bind_counter = 1;
        return s->status == 0 ? 1 : 0;
    }
    u.bind_counter = 1;
    int ok = rfTransExecute(u.transaction, u.sql.c_str());
    s->arg_text = nullptr; /* the text is the context's */
    return ok;
}

bool rfUpdateFindRow(RF_UPDATE_CONTEXT& u, const RF_ROW* row, RF_ROW**& rows, int32_t& index)
{
    const RF_BUFFER& b = u.definition->buffers[u.buffer];
    rows = b.rows;
    if (index >= 0 && index < b.count && rows[index] == row)
        return true;
    for (int32_t i = 0; i < b.count; i++)
        if (rows[i] == row) {
            index = i;
            return true;
        }
    return false;
}

int rfUpdateCheckRows(RF_UPDATE_CONTEXT& u)
{
    DBI_SESSION* s = u.session;
    long rows = 0;
    DBI_Rows(s, &rows);
    if (s->status != 0)
        return 0;
    if (rows >= 1)
        return 1;
    char* text = rfLoadMessageText(u.grid->stg, u.grid->stg_pool, rows == 0 ? 88 : 89, nullptr);
    setStatus(s, -3, text);
    if (text)
        qwstg_fee(u.grid->stg, text);
    return 0;
}

void rfUpdateReleaseStatement(RF_UPDATE_CONTEXT& u)
{
    /* a failure being reported keeps its status and text */
    DBI_SESSION* s = u.session;
    int32_t status = s->status;
    char message[DBI_MESSAGE_SIZE];
    memcpy(message, s->message, sizeof message);
    rfUpdateDriverRequest(s, DBIREQ_246);
    s->status = status;
    memcpy(s->message, message, sizeof message);
    u.statement_kept = false;
    u.prepared.clear();
}

void rfUpdateBindsFree(RF_UPDATE_CONTEXT& u)
{
    if (!u.binds)
        return;
    for (shlist_node* n = u.binds->first; n; n = n->next) {
        auto* p = static_cast<DBI_PARAM*>(n->data);
        if (p->value)
            qwstg_fee(u.session->storage, p->value);
        qwstg_fee(u.session->storage, p);
    }
    shlist_delete(u.binds);
    u.binds = nullptr;
}

namespace {

/* The WHERE clause, the run and the rows-affected check of a DELETE or UPDATE: 1 done, 0 failed,
 * 2 skipped by the host. A statement with an " IS NULL " term or a timestamp is not reused. */
int whereAndRun(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int* reuse, char kind)
{
    *reuse = u.timestamp_column ? 0 : 1;
    int nulls = rfUpdateWhereClause(u, rows, index);
    if (nulls < 0) {
        setStatus(u.session, -1, qw::grid::data::msg::kTimestampNotLiteral);
        return 0;
    }
    if (nulls > 0) {
        *reuse = 0;
        u.statement_kept = false;
    }
    int run = rfUpdateExecute(u, kind);
    if (run != 1)
        return run;
    return rfUpdateCheckRows(u);
}

}  // namespace

int rfUpdateDeleteRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int* reuse)
{
    *reuse = 0;
    int procedure = procedureGuard(u, RF_METHOD_DELETE, rows, index, RF_UPDATE_DELETE);
    if (procedure >= 0)
        return procedure;
    u.sql = "DELETE FROM " + u.table;
    int run = whereAndRun(u, rows, index, reuse, RF_UPDATE_DELETE);
    return run == 2 ? 1 : run;
}

int rfUpdateInsertRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index)
{
    int procedure = procedureGuard(u, RF_METHOD_INSERT, rows, index, RF_UPDATE_INSERT);
    if (procedure >= 0)
        return procedure;
    RF_DEFINITION* def = u.definition;
    std::vector<int> columns;
    for (int c = 1; c < def->column_limit; c++) {
        const RF_COLUMN& col = def->columns[c];
        if (!statementColumn(col) || !(col.flags & RF_COLF_UPDATE) || col.coltype == RF_COLTYPE_TIMESTAMP ||
            (col.flags & RF_COLF_IDENTITY) || c == u.identity_column)
            continue;
        if (u.bind_style == 0 && itemIsNull(u, rows[index], c, false))
            continue;
        columns.push_back(c);
    }
    if (columns.empty())
        return 1;
    u.sql = "INSERT INTO " + u.table + " ( ";
    for (size_t i = 0; i < columns.size(); i++)
        u.sql += (i ? ", " : "") + u.names[columns[i]];
    u.sql += " ) VALUES ( ";
    for (size_t i = 0; i < columns.size(); i++) {
        if (i)
            u.sql += ", ";
        appendValue(u, rows[index], columns[i], false, true);
    }
    u.sql += " )";
    RF_ROW* row = rows[index];
    int run = rfUpdateExecute(u, RF_UPDATE_INSERT);
    if (run == 2)
        return 1;
    if (run == 0)
        return 0;
    if (!rfUpdateFindRow(u, row, rows, index))
        return 1;
    if (u.identity_column && !fetchIdentity(u, rows, index))
        return 0;
    if (u.timestamp_column)
        return reselectTimestamp(u, rows, index);
    return 1;
}

int rfUpdateModifyRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int* reuse)
{
    *reuse = 0;
    int procedure = procedureGuard(u, RF_METHOD_UPDATE, rows, index, RF_UPDATE_MODIFY);
    if (procedure >= 0)
        return procedure;
    RF_DEFINITION* def = u.definition;
    std::vector<int> columns;
    for (int c = 1; c < def->column_limit; c++) {
        const RF_COLUMN& col = def->columns[c];
        if (statementColumn(col) && (col.flags & RF_COLF_UPDATE) && col.coltype != RF_COLTYPE_TIMESTAMP &&
            rfUpdateItemModified(u, rows, index, c))
            columns.push_back(c);
    }
    if (columns.empty())
        return 1;
    u.sql = "UPDATE " + u.table + " SET ";
    for (size_t i = 0; i < columns.size(); i++) {
        if (i)
            u.sql += ", ";
        u.sql += u.names[columns[i]] + " = ";
        appendValue(u, rows[index], columns[i], false, true);
    }
    RF_ROW* row = rows[index];
    int run = whereAndRun(u, rows, index, reuse, RF_UPDATE_MODIFY);
    if (run != 1)
        return run == 2 ? 1 : 0;
    if (!u.timestamp_column || !rfUpdateFindRow(u, row, rows, index))
        return 1;
    DBI_SESSION* s = u.session;
    void* answer = nullptr;
    DBI_GetTimestamp(s, &answer);
    if (s->status != 0)
        return 0;
    if (!answer)
        return reselectTimestamp(u, rows, index);
    auto* value = static_cast<char*>(qwstg_alc(u.grid->stg, kTimestampBytes, u.grid->stg_pool));
    if (value)
        snprintf(value, kTimestampBytes, "%s", static_cast<const char*>(answer));
    return rfUpdateStoreReadBack(u, rows, index, u.timestamp_column, value);
}

int rfBlobWriteRow(RF_UPDATE_CONTEXT& u, RF_ROW** rows, int32_t index, int column)
{
    RF_DEFINITION* def = u.definition;
    DBI_SESSION* s = u.session;
    RF_ROW* row = rows[index];
    const bool is_new = (rfRowHeader(row)->status() & RF_ROWF_NEW) != 0;
    for (int c = column ? column : 1; c < (column ? column + 1 : def->column_limit); c++) {
        const RF_COLUMN& col = def->columns[c];
        /* a table blob's column holds OLE items, which the presentation writes */
        if (!rfUpdateBlobColumn(col) || (col.object && col.object->kind == RF_KIND_TABLEBLOB))
            continue;
        ItemValue v(u, row, c, false);
        /* an inserted row writes the blobs it holds; a retrieved one the blobs that were changed */
        if (is_new ? !v.value : !rfUpdateItemModified(u, rows, index, c))
            continue;
        const std::string keys = keyTerms(u, row);
        if (keys.empty()) {
            u.sql = "UPDATE " + u.table + " SET " + rfDelimitedName(s, shortName(col));
            setStatus(s, -1, qw::grid::data::msg::kBlobWithoutKey);
            return 0;
        }
        const std::string name = rfDelimitedName(s, shortName(col));
        const std::string where = " WHERE " + keys;
        if (!v.value) {
            /* a blob set to null is written as a plain statement */
            u.sql = "UPDATE " + u.table + " SET " + name + " = NULL" + where;
            long saved_style = u.bind_style;
            u.bind_style = 0;
            int run = rfUpdateExecute(u, RF_UPDATE_MODIFY);
            u.bind_style = saved_style;
            if (run == 0 || (run == 1 && !rfUpdateCheckRows(u)))
                return 0;
            /* the next columns are read through the row where it is now */
            if (!rfUpdateFindRow(u, row, rows, index))
                return 1;
            continue;
        }
        /* the statement the failure report shows */
        u.sql = "UPDATE " + u.table + " SET " + name + " = ?" + where;
        const std::string from = "FROM " + u.table + where;
        s->status = 0;
        DBI_WriteBlob(s, u.grid->stg, u.grid->stg_pool, name.c_str(), u.table.c_str(), from.c_str(), v.value);
        if (s->status != 0)
            return 0;
    }
    return 1;
}

int rfBlobReadRow(RF_INSTANCE* g, DBI_SESSION* s, int32_t index)
{
    RF_DEFINITION* def = g->definition;
    if (index < 0 || index >= def->buffers[RF_PRIMARY].count)
        return 1;
    RF_UPDATE_CONTEXT u;
    bool prepared = false;
    RF_ROW* row = def->buffers[RF_PRIMARY].rows[index];
    for (int c = 1; c < def->column_limit; c++) {
        const RF_COLUMN& col = def->columns[c];
        if (col.compute || (col.flags & RF_COLF_DESTROYED) ||
            (col.coltype != RF_COLTYPE_BLOB && col.coltype != RF_COLTYPE_BLOB_UNTYPED) ||
            (col.object && col.object->kind == RF_KIND_TABLEBLOB))
            continue;
        if (!prepared) {
            u.grid = g;
            u.definition = def;
            u.session = s;
            rfUpdateSetUp(u);
            prepared = true;
        }
        /* the table of the column's database name, else the update table */
        const char* db_name = col.db_name ? col.db_name : "";
        const char* dot = strrchr(db_name, '.');
        const std::string table =
            dot ? rfDelimitedName(s, std::string(db_name, static_cast<size_t>(dot - db_name)).c_str()) : u.table;
        const std::string keys = keyTerms(u, row);
        if (table.empty() || keys.empty())
            continue;
        const std::string name = rfDelimitedName(s, shortName(col));
        const std::string from = "FROM " + table + " WHERE " + keys;
        void* blob = nullptr;
        s->status = 0;
        DBI_ReadBlob(s, g->stg, g->stg_pool, name.c_str(), table.c_str(), from.c_str(), &blob);
        if (s->status == 1) {
            /* the row has gone since the fetch: its blob stays null */
            s->status = 0;
            continue;
        }
        if (s->status != 0)
            return 0;
        if (blob)
            rfRowStoreItem(g, index, c, blob);
    }
    return 1;
}
