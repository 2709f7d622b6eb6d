/* Retrieve: the retrieval arguments checked and stored, the host asked whether to go on, the
 * buffers emptied, the transaction connected, the SELECT text built and previewed, the cursor
 * prepared, described, bound to buffers of the grid's column types and executed, and row after
 * row fetched into the primary buffer (pumping the thread's messages between rows when the
 * caller yields, so a repaint or a cancel can run); afterwards sort, filter, groups and the
 * host's end notification. Retrieve as needed fetches one page and keeps the cursor open until
 * rfRetrieveMore reaches its end. Relies on the database interface, the row store and the
 * notifications. */
#include <stdio.h>
#include <string.h>
#include <vector>
#include "grid/data/database.h"
#include "grid/data/update.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/item_kinds.h"
#include "grid/data/messages.h"

using namespace qw::grid::data;

namespace {

constexpr int32_t kAllRows = 0x7FFFFFFF;
constexpr int kFetchModeRows = 3;
constexpr int kNumericBuffer = 44;
/* The session status of a failure of our own (the database interface's), not the driver's. */
constexpr int32_t kOwnFailure = 999;

RF_BUFFER& primary(RF_INSTANCE* g) { return g->definition->buffers[RF_PRIMARY]; }

bool isNested(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_NESTED_CHILD) != 0; }
/* A grid whose nested reports retrieve through its session while its rows are laid out: the
 * session stays until then. */
bool holdsNested(const RF_INSTANCE* g) { return !isNested(g) && g->definition->nested_report_count > 0; }

/* A retrieve statement of a grid shown to the user whose columns ask for the prompt for criteria. */
bool wantsCriteriaPrompt(const RF_INSTANCE* g)
{
    const RF_DEFINITION* def = g->definition;
    if (def->source_kind != RF_SOURCE_RETRIEVE || isNested(g) || (g->view_flags2 & RF_VIEW2_NO_DIALOGS) || !g->hwnd ||
        !rfDataHooks().criteria_dialog)
        return false;
    for (int c = 1; c < def->column_limit; c++)
        if (def->columns[c].flags & RF_COLF_CRITERIA_DIALOG)
            return true;
    return false;
}

int32_t atLeast(int32_t value, int32_t minimum) { return value > minimum ? value : minimum; }

/* The bind type and buffer size of a result column fetched into a grid column of type; false
 * for a pair that does not fit. */
bool bindFor(int32_t driver_type, int32_t driver_length, int coltype, int32_t& bind, int32_t& size)
{
    if (driver_type == 1 || driver_type == 2 || driver_type == 14) {
        bind = DBI_TYPE_STRING;
        size = driver_length;
        return coltype == RF_COLTYPE_CHAR;
    }
    if (rfNumericDriverType(driver_type)) {
        switch (coltype) {
        case RF_COLTYPE_NUMBER:
            bind = DBI_TYPE_DOUBLE;
            size = atLeast(kNumericBuffer, driver_length);
            return true;
        case RF_COLTYPE_LONG:
            bind = DBI_TYPE_LONG2;
            size = kNumericBuffer;
            return true;
        case RF_COLTYPE_ULONG:
            bind = DBI_TYPE_ULONG;
            size = kNumericBuffer;
            return true;
        case RF_COLTYPE_REAL:
            bind = DBI_TYPE_REAL;
            size = kNumericBuffer;
            return true;
        case RF_COLTYPE_DECIMAL:
            bind = DBI_TYPE_DECIMAL;
            size = atLeast(kNumericBuffer, driver_length);
            return true;
        default:
            return false;
        }
    }
    switch (driver_type) {
    case DBI_TYPE_DATE:
        bind = DBI_TYPE_DATE;
        size = atLeast(driver_length, 12);
        return coltype == RF_COLTYPE_DATE || coltype == RF_COLTYPE_DATETIME;
    case DBI_TYPE_TIME:
        bind = DBI_TYPE_TIME;
        size = driver_length > 11 ? driver_length : 12;
        return coltype == RF_COLTYPE_TIME || coltype == RF_COLTYPE_DATETIME;
    case DBI_TYPE_DATETIME:
        bind = DBI_TYPE_DATETIME;
        size = atLeast(driver_length, 12);
        return coltype == RF_COLTYPE_DATETIME || coltype == RF_COLTYPE_TIME || coltype == RF_COLTYPE_DATE;
    case DBI_TYPE_TIMESTAMP:
        bind = DBI_TYPE_TIMESTAMP;
        size = 32;
        return coltype == RF_COLTYPE_TIMESTAMP;
    default:
        return false;
    }
}

/* The binding of a result column left over after the grid's columns. */
bool bindLeftOver(int32_t driver_type, int32_t driver_length, int32_t& bind, int32_t& size)
{
    if (driver_type == 1 || driver_type == 2 || driver_type == 14) {
        bind = DBI_TYPE_STRING;
        size = driver_length;
        return true;
    }
    if (rfNumericDriverType(driver_type)) {
        bind = DBI_TYPE_DOUBLE;
        size = kNumericBuffer;
        return true;
    }
    if (driver_type == DBI_TYPE_DATE || driver_type == DBI_TYPE_TIME || driver_type == DBI_TYPE_DATETIME) {
        bind = driver_type;
        size = atLeast(driver_length, 12);
        return true;
    }
    if (driver_type == DBI_TYPE_TIMESTAMP) {
        bind = driver_type;
        size = 32;
        return true;
    }
    return false;
}

/* The next fetched grid column after column (0 starts), or 0 when the columns are used up. */
int nextFetched(const RF_DEFINITION* def, int column)
{
    for (int c = column + 1; c < def->column_limit; c++)
        if (rfColumnFetched(def->columns[c]))
            return c;
    return 0;
}

/* Gives every result column one buffer (indicator, then data) of its grid column's type. False
 * after reporting a pair that does not fit. */
bool bindColumns(RF_INSTANCE* g, RF_TRANSACTION* t, DBI_SESSION* s, const char* sql)
{
    RF_DEFINITION* def = g->definition;
    int next = nextFetched(def, 0);
    for (shlist_node* n = s->columns ? s->columns->first : nullptr; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        int column = next;
        if (next > 0)
            next = nextFetched(def, next);
        int32_t bind = 0, size = 0;
        bool fits = column > 0 ? bindFor(c->type, c->length, def->columns[column].coltype, bind, size)
                               : bindLeftOver(c->type, c->length, bind, size);
        if (!fits || size <= 0) {
            rfReportDbError(t, RF_MSG_COLUMNS_MISMATCH, sql);
            return false;
        }
        if (column > 0 && c->type == 14)
            def->columns[column].flags |= RF_COLF_NOT_IN_WHERE;
        if (column > 0 && bind == DBI_TYPE_DECIMAL)
            c->scale = def->columns[column].scale;
        if (!rfBindBufferAttach(g, c, bind, size)) {
            rfReportDbError(t, RF_MSG_COLUMNS_MISMATCH, sql);
            return false;
        }
    }
    return true;
}

/* A fetched value as the grid stores it, into v (its column set): no data for a null. fixed is
 * the size of the grid column's kind, 0 for a text or blob column. */
void fetchedValue(RF_INSTANCE* g, const DBI_COLUMN* c, size_t fixed, RF_ROW_VALUE& v)
{
    v.data = nullptr;
    v.size = 0;
    v.text = false;
    if (!c->indicator || *c->indicator < 0 || !c->data)
        return;
    if (c->bind_type == DBI_TYPE_STRING || c->bind_type == DBI_TYPE_TIMESTAMP) {
        v.size = static_cast<uint32_t>(strnlen(static_cast<const char*>(c->data), static_cast<size_t>(c->length)));
        v.text = true;
    } else if (!(v.size = static_cast<uint32_t>(fixed ? fixed : rfItemValueSize(g, v.column, c->data)))) {
        return;
    }
    v.data = c->data;
}

/* The result columns of the statement that fill grid columns, in order, with their grid column. */
struct FetchedColumns {
    const shlist* list = nullptr;
    std::vector<const DBI_COLUMN*> results;
    std::vector<size_t> fixed;
    std::vector<RF_ROW_VALUE> values;

    void map(const RF_DEFINITION* def, const shlist* columns)
    {
        list = columns;
        results.clear();
        fixed.clear();
        values.clear();
        int column = 0;
        for (shlist_node* n = columns ? columns->first : nullptr; n; n = n->next) {
            column = nextFetched(def, column);
            if (column == 0)
                break;
            results.push_back(static_cast<const DBI_COLUMN*>(n->data));
            fixed.push_back(rfFixedItemSize(def->columns[column].coltype));
            values.push_back(RF_ROW_VALUE{column, nullptr, 0, false});
        }
    }
};

DBI_SESSION* statementSession(RF_DEFINITION* def)
{
    return def->cursor_session ? def->cursor_session : def->session_in_use;
}

/* The connection the grid opened for the retrieve is closed; the application's stays. */
void closeOwnTransaction(RF_DEFINITION* def)
{
    if (def->own_session) {
        DBI_Cancel(def->own_session);
        DBI_Disconnect(def->own_session);
        def->own_session = nullptr;
    }
    def->session_in_use = nullptr;
}

void notifyEnd(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    if (!isNested(g) && rfNotifyWanted(g, RFN_RETRIEVEEND)) {
        rfSetNotifyWords(g, static_cast<uint32_t>(def->buffers[RF_PRIMARY].count + def->buffers[RF_FILTER].count),
                         0, 0, 0, 0);
        rfNotifyAfterEvent(g, RFN_RETRIEVEEND);
    }
    def->retrieve_flags &= ~RF_RETRIEVE_YIELDING;
}

void rowsArrived(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    if (def->sort)
        rfSortRows(g);
    if (def->filter)
        rfApplyFilter(g, 0, 0);
    rfAggrRecalcTable(g);
    if (def->sort || def->filter || g->group_levels > 0)
        rfRegroup(g);
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (!isNested(g) && hooks.layout_pages)
        hooks.layout_pages(g, 0);
}

int rfRetrievePump(RF_INSTANCE* g);
void rfFetchRows(RF_INSTANCE* g, DBI_SESSION* s, int32_t limit, int paint, int yield, bool continuing);

long rfProcPrepare(DBI_SESSION* s, const char* text)
{
    long number = 0;
    int digits = 0;
    while (digits < 5 && text[digits] >= '0' && text[digits] <= '9')
        number = number * 10 + (text[digits++] - '0');
    const char* rest = text + digits;
    while (digits && *rest == ' ')
        rest++;
    return DBI_ProcPrepare(s, rest, digits ? number : 1);
}

long rfRetrieveExecute(RF_INSTANCE* g, RF_RETRIEVE_ARGS* args, int paint, int yield)
{
    RF_DEFINITION* def = g->definition;
    if (def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN) {
        rfRetrieveCancel(g);
        if (yield)
            def->retrieve_flags |= RF_RETRIEVE_YIELDING;
    }
    def->retrieve_flags &= ~RF_RETRIEVE_CANCEL;
    RF_TRANSACTION t;
    if (!rfTransReady(g, &t))
        return 0;
    def->session_in_use = t.session;
    def->own_session = t.own ? t.session : nullptr;
    long result = 0;
    char* sql = nullptr;
    bool cursor_open = false;
    DBI_SESSION* s = t.session;
    shlist* params = nullptr;
    struct CleanUp {
        RF_INSTANCE* g;
        char*& sql;
        DBI_SESSION*& s;
        bool& open;
        shlist*& params;
        ~CleanUp()
        {
            /* the session keeps no pointer to the texts and parameters, which go now */
            if (s)
                s->arg_text = nullptr;
            if (!rfIsInstance(g))
                return;
            RF_DEFINITION* d = g->definition;
            if (!open) {
                rfBindBuffersFree(g, s);
                if (params) {
                    DBI_Cancel(s);
                    DBI_ReleaseInputParms(s, &params);
                }
                d->retrieve_flags &= ~RF_RETRIEVE_CURSOR_OPEN;
            }
            if (sql)
                qwstg_fee(g->stg, sql);
            d->retrieve_flags &= ~RF_RETRIEVE_CANCEL;
            if (!open && !isNested(g)) {
                if (d->cursor_session) {
                    DBI_Disconnect(d->cursor_session);
                    d->cursor_session = nullptr;
                }
                if (!holdsNested(g))
                    closeOwnTransaction(d);
            }
        }
    } clean{g, sql, s, cursor_open, params};

    if (def->retrieve_flags & RF_RETRIEVE_CANCEL)
        return 0;
    if (yield && (rfRetrievePump(g) || (def->retrieve_flags & RF_RETRIEVE_CANCEL)))
        return 0;
    if (def->source_kind == RF_SOURCE_UNBOUND) {
        /* nothing to execute: a composite grid shows one row of nulls, any other none */
        if (g->presentation_style == RF_STYLE_COMPOSITE) {
            rfRowStoreItem(g, 0, 1, nullptr);
            def->first_visible_row = 0;
            def->last_visible_row = 0;
        }
        return 1;
    }
    /* the prompt for criteria edits the SQL text itself, so its arguments are written into it */
    const bool criteria_prompt = wantsCriteriaPrompt(g);
    long style = 0;
    if (def->source_kind != RF_SOURCE_PROCEDURE && !criteria_prompt) {
        style = rfDriverAttribute(s, DBIREQ_BIND_STYLE);
    }
    char* built = rfBuildSelect(g, def->select, args, s, style, &params);
    if (reinterpret_cast<uintptr_t>(built) == 2)
        return 0;
    if (reinterpret_cast<uintptr_t>(built) < 4) {
        rfReportDbError(&t, RF_MSG_BAD_ARGUMENTS, nullptr);
        return 0;
    }
    if (criteria_prompt && !(built = rfDataHooks().criteria_dialog(g, built)))
        return 0;
    /* the host may read and replace the text before it is prepared */
    rfSetPreviewText(g, built);
    qwstg_fee(g->stg, built);
    if (!isNested(g) && rfNotifyWanted(g, RFN_SQL)) {
        rfSetNotifyWords(g, 1, 1, reinterpret_cast<uint32_t>(g->sql_preview), 0, 0);
        long answer = rfNotifyAfterEvent(g, RFN_SQL);
        if (answer != 0) {
            rfSetPreviewText(g, nullptr);
            return answer;
        }
    }
    sql = g->sql_preview;
    g->sql_preview = nullptr;
    g->sql_preview_size = 0;
    if ((def->retrieve_flags & RF_RETRIEVE_AS_NEEDED) && def->app_session && *sql && !isNested(g)) {
        DBI_SESSION* cursor = nullptr;
        DBI_RFCursorConnect(s, &cursor);
        if (cursor && cursor->status == 0) {
            def->cursor_session = cursor;
            s = cursor;
        }
    }
    s->status = 0;
    void* saved = g->error_frame;
    HWND window = g->hwnd;
    bool prepared = *sql != 0;
    if (prepared) {
        if (def->source_kind == RF_SOURCE_PROCEDURE)
            rfProcPrepare(s, sql);
        else if (!params)
            DBI_Prepare(s, sql, 1);
        else
            DBI_PrepareWithParms(s, sql, params, nullptr);
    }
    rfGridAliveOrJump(g, window, saved, RFN_DBERROR);
    if (s->status != 0) {
        rfReportDbError(&t, RF_MSG_SELECT_ERROR, sql);
        return 0;
    }
    if (def->retrieve_flags & RF_RETRIEVE_CANCEL)
        return 0;
    if (prepared) {
        rfTransDescribeColumns(g, s, 1, def->column_limit, 1);
        if (s->status != 0) {
            rfReportDbError(&t, RF_MSG_SELECT_ERROR, sql);
            return 0;
        }
        if (def->retrieve_flags & RF_RETRIEVE_CANCEL)
            return 0;
    }
    if (!bindColumns(g, &t, s, sql))
        return 0;
    if (prepared)
        DBI_Execute(s, 1, nullptr);
    else
        DBI_DynamicBind(s);
    if (s->status == 0 && !(def->retrieve_flags & RF_RETRIEVE_CANCEL)) {
        if (yield && (rfRetrievePump(g) || (def->retrieve_flags & RF_RETRIEVE_CANCEL)))
            s->status = 1;
        else {
            bool as_needed = (def->retrieve_flags & RF_RETRIEVE_AS_NEEDED) && !isNested(g);
            rfFetchRows(g, s, as_needed ? rfRowsToFillPage(g) : kAllRows, paint, yield, false);
            if (as_needed && s->status == 0) {
                def->retrieve_flags |= RF_RETRIEVE_CURSOR_OPEN;
                cursor_open = true;
                return 1;
            }
        }
    }
    if (s->status != 1 && s->status != 0) {
        rfReportDbError(&t, RF_MSG_SELECT_ERROR, sql);
        return 0;
    }
    DBI_Cancel(s);
    result = 1;
    return result;
}

}  // namespace

bool rfColumnFetched(const RF_COLUMN& column)
{
    return !column.compute && column.coltype != RF_COLTYPE_BLOB && column.coltype != RF_COLTYPE_BLOB_UNTYPED &&
           !(column.flags & RF_COLF_DESTROYED);
}

namespace {

int rfRetrievePump(RF_INSTANCE* g)
{
    void* saved = g->error_frame;
    HWND window = g->hwnd;
    MSG message;
    int quit = 0;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = 1;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (quit)
        PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
    rfGridAliveOrJump(g, window, saved, RFN_DBERROR);
    return quit;
}

/* The run of row blocks of a fetch, named by the definition that holds the rows while the fetch
 * runs; the blocks no row took go back however the fetch ends, unless the definition went. */
struct FetchRun {
    RF_INSTANCE* owner;
    RF_DEFINITION* def;
    RF_ROW_RUN* outer;
    RF_ROW_RUN run{};
    explicit FetchRun(RF_INSTANCE* g) : owner(rfDataOwner(g)), def(owner->definition), outer(def->row_run)
    {
        def->row_run = &run;
    }
    ~FetchRun()
    {
        if (!rfIsInstance(owner) || owner->definition != def)
            return;
        rfRowRunEnd(owner, &run);
        def->row_run = outer;
    }
    FetchRun(const FetchRun&) = delete;
    FetchRun& operator=(const FetchRun&) = delete;
};

void rfFetchRows(RF_INSTANCE* g, DBI_SESSION* s, int32_t limit, int paint, int yield, bool continuing)
{
    RF_DEFINITION* def = g->definition;
    FetchRun run(g);
    def->retrieve_flags |= RF_RETRIEVE_FETCHING;
    s->status = 0;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    bool blob_session_asked = false;
    DBI_SESSION* blob_session = nullptr;
    FetchedColumns fetched;
    bool remap = true;
    while (limit-- > 0) {
        shlist* columns = s->columns;
        DBI_FetchNext(s, &columns);
        if (s->status != 0)
            break;
        int32_t index = primary(g).count;
        /* the pairing holds while the statement's list stays and no event ran in between */
        if (remap || fetched.list != s->columns)
            fetched.map(def, s->columns);
        remap = yield != 0;
        for (size_t i = 0; i < fetched.results.size(); ++i)
            fetchedValue(g, fetched.results[i], fetched.fixed[i], fetched.values[i]);
        if (!fetched.values.empty() &&
            !rfBufferAppendRow(g, RF_PRIMARY, fetched.values.data(), static_cast<int>(fetched.values.size()))) {
            /* a row the grid cannot keep (a full disk storage, no memory) ends the retrieve with an
             * error, as a failed fetch does; the rows kept so far stay */
            DBI_Cancel(s);
            rfSessionValueNotKept(s);
            break;
        }
        if (def->has_blob_columns && index < primary(g).count) {
            /* blobs are read by the row's key, on a connection of their own when the driver
               cannot run a second statement while the cursor is open */
            if (!blob_session_asked) {
                blob_session_asked = true;
                if (rfDriverAttribute(s, DBIREQ_277))
                    DBI_GetBlobConnect(s, &blob_session);
                s->status = 0;
            }
            DBI_SESSION* b = blob_session ? blob_session : s;
            if (!rfBlobReadRow(g, b, index)) {
                if (b != s) {
                    s->status = b->status;
                    s->return_code = b->return_code;
                    memcpy(s->message, b->message, sizeof s->message);
                }
                break;
            }
            /* the OLE objects of table-blob columns, read by the presentation */
            if (hooks.ole_blob_retrieve_row)
                hooks.ole_blob_retrieve_row(g, b, index);
            s->status = 0;
        }
        if (!yield)
            continue;
        if (paint) {
            if (hooks.update_row_positions)
                hooks.update_row_positions(g);
            if (hooks.update_scroll_bars)
                hooks.update_scroll_bars(g);
        }
        if (!continuing && rfRetrievePump(g)) {
            s->status = 1;
            break;
        }
        if (def->retrieve_flags & RF_RETRIEVE_CANCEL) {
            s->status = 1;
            break;
        }
        if (rfNotifyWanted(g, RFN_RETRIEVEROW)) {
            rfSetNotifyWords(g, static_cast<uint32_t>(primary(g).count), 0, 0, 0, 0);
            if (rfNotifyAfterEvent(g, RFN_RETRIEVEROW) != 0) {
                DBI_Cancel(s);
                s->status = 1;
                break;
            }
        }
        if (def->retrieve_flags & RF_RETRIEVE_CANCEL) {
            DBI_Cancel(s);
            s->status = 1;
            break;
        }
    }
    if (blob_session)
        DBI_Disconnect(blob_session);
    if (s->status != 0 && def->source_kind == RF_SOURCE_PROCEDURE && s->status == 1)
        DBI_Cancel(s);
    def->retrieve_flags &= ~RF_RETRIEVE_FETCHING;
}

}  // namespace

int32_t rfRowsToFillPage(RF_INSTANCE* g)
{
    const RF_DEFINITION* def = g->definition;
    bool as_needed = (def->retrieve_flags & RF_RETRIEVE_AS_NEEDED) && !isNested(g) && !def->table_aggregates &&
                     !def->sort && !def->filter && !(g->state_flags & RF_STATE_GRAPH_OBJECTS);
    int32_t detail = g->detail_band ? g->detail_band->height : 0;
    if (!as_needed || detail <= 0)
        return kAllRows;
    int32_t visible = (g->view_flags & RF_VIEW_PRINT_PREVIEW) ? g->preview_page_height : g->client_height;
    int32_t per_line = g->rows_per_detail > 1 ? g->rows_per_detail : 1;
    return (visible / detail) * per_line + 1;
}

void rfSessionValueNotKept(DBI_SESSION* s)
{
    s->status = kOwnFailure;
    s->return_code = -1;
    snprintf(s->message, sizeof s->message, "%s", msg::kReadValueNotKept);
}

int rfReportDbError(RF_TRANSACTION* t, uint16_t message, const char* sql)
{
    RF_INSTANCE* g = t->grid;
    RF_DEFINITION* def = g->definition;
    DBI_SESSION* s = t->session;
    char* text;
    int32_t code;
    if (message == RF_MSG_SELECT_ERROR && s) {
        char kept[DBI_MESSAGE_SIZE + 1] = "";
        memcpy(kept, s->message, DBI_MESSAGE_SIZE);
        text = rfLoadMessageText(g->stg, g->stg_pool, message, nullptr, kept);
        code = s->status;
    } else {
        text = rfLoadMessageText(g->stg, g->stg_pool, message, nullptr);
        code = -1;
    }
    rfSetDbError(g, code, text);
    long answer = 0;
    if (rfNotifyWanted(g, RFN_DBERROR)) {
        rfSetPreviewText(g, sql);
        rfSetNotifyWords(g, static_cast<uint32_t>(code), reinterpret_cast<uint32_t>(def->db_error_text),
                         reinterpret_cast<uint32_t>(g->sql_preview), 0, 0);
        answer = rfNotifyAfterEvent(g, RFN_DBERROR);
        rfSetPreviewText(g, nullptr);
    }
    if (def->cursor_session)
        DBI_Cancel(def->cursor_session);
    if (answer == 0)
        rfShowGridMessage(g, text, RF_MSG_CAPTION);
    if (def->cursor_session) {
        DBI_Disconnect(def->cursor_session);
        def->cursor_session = nullptr;
    }
    if (text)
        qwstg_fee(g->stg, text);
    return 0;
}

void rfRetrieveArgsFree(RF_INSTANCE* g, RF_RETRIEVE_ARGS* list)
{
    if (!list)
        return;
    for (uint16_t i = 0; i < list->count; i++) {
        RF_RETRIEVE_ARG& a = list->entries[i];
        if (a.elements != RF_RETRIEVE_SINGLE && a.value) {
            void** elements = static_cast<void**>(a.value);
            for (uint16_t e = 0; e < a.elements; e++)
                if (elements[e])
                    qwstg_fee(g->stg, elements[e]);
        }
        if (a.value)
            qwstg_fee(g->stg, a.value);
    }
    qwstg_fee(g->stg, list);
}

namespace {

void* copyArgValue(RF_INSTANCE* g, int type, const void* value)
{
    if (!value)
        return nullptr;
    if (type == RF_ARG_TYPE_STRING)
        return qwstg_strdup(g->stg, static_cast<const char*>(value), g->stg_pool);
    size_t size = type == RF_ARG_TYPE_NUMBER ? sizeof(double) : sizeof(PSH_TIME);
    void* copy = qwstg_alc(g->stg, size, g->stg_pool);
    if (copy)
        memcpy(copy, value, size);
    return copy;
}

void argumentMessage(RF_INSTANCE* g, uint16_t number, int first, int second)
{
    char* text = rfLoadMessageText(g->stg, g->stg_pool, number, nullptr, first, second);
    rfShowGridMessage(g, text, RF_MSG_CAPTION);
    if (text)
        qwstg_fee(g->stg, text);
}

}  // namespace

int rfSetRetrieveArgs(RF_INSTANCE* g, const RF_RETRIEVE_ARGS* given)
{
    RF_DEFINITION* def = g->definition;
    if (!def->args || def->args->count == 0)
        return 1;
    uint16_t declared = def->args->count;
    if (!given || given->count < declared) {
        argumentMessage(g, RF_MSG_ARG_COUNT, declared, given ? given->count : 0);
        return 0;
    }
    size_t size = 2 + sizeof(RF_RETRIEVE_ARG) * (declared + 1);
    auto* copy = static_cast<RF_RETRIEVE_ARGS*>(qwstg_alc(g->stg, size, g->stg_pool));
    if (!copy)
        return 0;
    memset(copy, 0, size);
    for (uint16_t i = 0; i < declared; i++) {
        const RF_ARG_DECL& d = rfArgEntries(def->args)[i];
        const RF_RETRIEVE_ARG& a = given->entries[i];
        bool array = a.elements != RF_RETRIEVE_SINGLE;
        if (a.type != d.type || array != (d.array != 0)) {
            rfRetrieveArgsFree(g, copy);
            argumentMessage(g, RF_MSG_ARG_TYPE, i + 1, 0);
            return 0;
        }
        RF_RETRIEVE_ARG& out = copy->entries[i];
        out.type = a.type;
        out.elements = a.elements;
        copy->count = static_cast<uint16_t>(i + 1);
        if (!array) {
            out.value = copyArgValue(g, a.type, a.value);
            continue;
        }
        auto* elements = static_cast<void**>(qwstg_alc(g->stg, sizeof(void*) * (a.elements + 1), g->stg_pool));
        if (!elements) {
            out.elements = 0;
            continue;
        }
        const void* const* source = static_cast<const void* const*>(a.value);
        for (uint16_t e = 0; e < a.elements; e++)
            elements[e] = source ? copyArgValue(g, a.type, source[e]) : nullptr;
        out.value = elements;
    }
    rfRetrieveArgsFree(g, def->retrieve_args);
    def->retrieve_args = copy;
    return 1;
}

void rfRetrieveCancel(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    def->retrieve_flags &= ~RF_RETRIEVE_CURSOR_OPEN;
    DBI_SESSION* s = statementSession(def);
    if (s) {
        rfBindBuffersFree(g, s);
        DBI_Cancel(s);
    }
    if (def->cursor_session) {
        DBI_Disconnect(def->cursor_session);
        def->cursor_session = nullptr;
    }
    closeOwnTransaction(def);
    if (!(def->retrieve_flags & RF_RETRIEVE_FETCHING))
        notifyEnd(g);
}

void rfRetrieveRelease(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    if (!(def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN))
        return;
    def->retrieve_flags &= ~(RF_RETRIEVE_CURSOR_OPEN | RF_RETRIEVE_YIELDING);
    if (DBI_SESSION* s = statementSession(def)) {
        rfBindBuffersFree(g, s);
        DBI_Cancel(s);
        s->arg_text = nullptr;
    }
    if (def->cursor_session) {
        DBI_Disconnect(def->cursor_session);
        def->cursor_session = nullptr;
    }
    closeOwnTransaction(def);
}

long rfRetrieveMore(RF_INSTANCE* g, int all_rows)
{
    RF_DEFINITION* def = g->definition;
    DBI_SESSION* s = statementSession(def);
    if (!(def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN) || !s || (def->retrieve_flags & RF_RETRIEVE_FETCHING))
        return 0;
    /* the rows a page, a key, a scroll or a resize of the window asks for while the rows are lent
     * would be added to the stand-in and lost: they are fetched at the next ask after the pass */
    if (rfRowsChangeRefused(g))
        return 0;
    RF_WAIT_CURSOR wait;
    int yield = (def->retrieve_flags & RF_RETRIEVE_YIELDING) ? 1 : 0;
    rfFetchRows(g, s, all_rows ? kAllRows : rfRowsToFillPage(g), yield, yield, true);
    rowsArrived(g);
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (hooks.update_row_positions)
        hooks.update_row_positions(g);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(g);
    rfGraphObjectsDiscard(g);
    rfShareRowsChanged(g, 1);
    if (s->status == 0)
        return 1;
    def->retrieve_flags &= ~(RF_RETRIEVE_CURSOR_OPEN | RF_RETRIEVE_CANCEL);
    rfBindBuffersFree(g, s);
    long result = 1;
    if (s->status == 1) {
        DBI_Cancel(s);
    } else {
        RF_TRANSACTION t{g, s, nullptr, 0};
        rfReportDbError(&t, RF_MSG_SELECT_ERROR, nullptr);
        result = 0;
    }
    if (def->cursor_session) {
        DBI_Disconnect(def->cursor_session);
        def->cursor_session = nullptr;
    }
    closeOwnTransaction(def);
    notifyEnd(g);
    return result;
}

namespace {

long retrieveRun(RF_INSTANCE* g, RF_RETRIEVE_ARGS* args, int paint, int yield)
{
    RF_WAIT_CURSOR wait;
    /* the last retrieve's rows that no new row took go on every way out, the grid still alive */
    struct EndReuse {
        RF_INSTANCE* g;
        ~EndReuse()
        {
            if (rfIsInstance(g))
                rfEndRowReuse(g);
        }
    } end_reuse{g};
    RF_DEFINITION* def = g->definition;
    long result = -1;
    if (g->presentation_style == RF_STYLE_CROSSTAB && !isNested(g)) {
        /* a crosstab reads its source rows and is rebuilt from them, which replaces the
           definition */
        const RF_DATA_HOOKS& hooks = rfDataHooks();
        result = hooks.crosstab_retrieve ? hooks.crosstab_retrieve(g, args) : 0;
        if (!rfIsInstance(g))
            return 0;
        def = g->definition;
        if (result == 0 && def->app_session && def->app_session->status != 0) {
            /* the source rows could not be read: the grid reports the driver's reason */
            RF_TRANSACTION t{g, def->app_session, nullptr, 0};
            rfReportDbError(&t, RF_MSG_SELECT_ERROR, nullptr);
        }
    }
    if (result < 0)
        result = def->source_kind >= RF_SOURCE_RETRIEVE && def->source_kind <= RF_SOURCE_UNBOUND
                     ? rfRetrieveExecute(g, args, paint, yield)
                     : 0;
    if (rfIsInstance(g))
        rfEndRowReuse(g);
    rowsArrived(g);
    /* the children have retrieved through the session in use while the rows were laid out */
    if (rfIsInstance(g) && holdsNested(g) && !(def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN))
        closeOwnTransaction(def);
    return result;
}

}  // namespace

namespace {

long retrieveDataRows(RF_INSTANCE* g, int yield, RF_RETRIEVE_ARGS* arguments, bool query);

}  // namespace

long rfRetrieveCore(RF_INSTANCE* g, int yield, RF_RETRIEVE_ARGS* arguments)
{
    /* a grid in query mode retrieves its data rows behind the criteria rows, which it shows again
       afterwards; the answer is the count of the data rows */
    const RF_MODEL_HOOKS& model = rfModelHooks();
    if (!(g->state_flags & RF_STATE_QUERY_MODE) || !model.query_mode)
        return retrieveDataRows(g, yield, arguments, false);
    model.query_mode(g, 0, 0);
    if (g->state_flags & RF_STATE_QUERY_MODE)
        return -1;
    long result = retrieveDataRows(g, yield, arguments, true);
    if (rfIsInstance(g) && !(g->state_flags & RF_STATE_QUERY_MODE))
        model.query_mode(g, 1, 0);
    return result;
}

namespace {

long retrieveDataRows(RF_INSTANCE* g, int yield, RF_RETRIEVE_ARGS* arguments, bool query)
{
    RF_DEFINITION* def = g->definition;
    int paint = query ? 0 : yield;
    if (arguments && !rfSetRetrieveArgs(g, arguments))
        return -1;
    g->retrieve_count++;
    long start = 0;
    if (!isNested(g) && rfNotifyWanted(g, RFN_RETRIEVESTART))
        start = rfNotifyAfterEvent(g, RFN_RETRIEVESTART);
    if (start == 1)
        return -1;
    if (!arguments && def->args && def->args->count > 0) {
        RF_RETRIEVE_ARGS* prompted = rfPromptRetrieveArgs(g);
        if (!prompted) {
            notifyEnd(g);
            return -1;
        }
        int stored = rfSetRetrieveArgs(g, prompted);
        rfRetrieveArgsFree(g, prompted);
        if (!stored) {
            notifyEnd(g);
            return -1;
        }
    }
    if (start == 0)
        rfDiscardRowsForRetrieve(g);
    if (yield)
        def->retrieve_flags |= RF_RETRIEVE_YIELDING;
    else
        def->retrieve_flags &= ~RF_RETRIEVE_YIELDING;
    long result = retrieveRun(g, def->retrieve_args, paint, yield);
    if (!rfIsInstance(g))
        return -1;
    def = g->definition;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (!query) {
        if (hooks.update_row_positions)
            hooks.update_row_positions(g);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(g);
        if (g->presentation_style != RF_STYLE_RICHTEXT)
            rfGraphObjectsDiscard(g);
        if (g->presentation_style != RF_STYLE_RICHTEXT) {
            def->current_row = primary(g).count > 0 ? 0 : -1;
            if (hooks.set_focus_cell && primary(g).count > 0)
                hooks.set_focus_cell(g, 0, 0, 0);
            if (g->hwnd)
                SendMessageA(g->hwnd, WM_VSCROLL, SB_TOP, 0);
        }
    }
    rfShareRowsChanged(g, paint);
    /* drop-down children that take the grid's transaction and have no rows retrieve now */
    if (rfModelHooks().share_parent_transaction) {
        rfModelHooks().share_parent_transaction(g, nullptr);
        if (!rfIsInstance(g))
            return -1;
    }
    if (!(def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN))
        notifyEnd(g);
    return result == 0 ? -1 : primary(g).count;
}

}  // namespace

long rfOpRetrieve(RF_INSTANCE* inst, int yield, void* arguments)
{
    return rfDatabaseOperation(inst, RF_E_NO_GRID, [&](RF_INSTANCE* g) {
        return rfRetrieveCore(g, yield, static_cast<RF_RETRIEVE_ARGS*>(arguments));
    });
}

void rfRowsArrived(RF_INSTANCE* g) { rowsArrived(g); }
