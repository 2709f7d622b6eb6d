/* The update driver: writes a grid's changes back row by row in the fixed order (deleted rows,
 * the old keys of rows whose key changed, then inserts and updates of the primary and filter
 * buffers), commits only a connection the grid opened itself, and on any failure rolls back (an
 * application's transaction only has its statement cancelled) and keeps every row's status, so a
 * later update retries everything. Also the reset of the update flags, the failure report, the
 * update position and the update's routines and entries. Relies on the transactions and the
 * statement generation of this folder. */
#include <string.h>
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "grid/data/routines.h"
#include "grid/data/update.h"
#include "values/formats.h"

using namespace qw::grid::data;

namespace {

constexpr char kLargeNumberMask[] = "0.0##############e+##0";
constexpr char kProcedureTable[] = "Procedure";
constexpr uint16_t kMsgTransaction = 94, kMsgNoUpdate = 87, kMsgUpdateFailed = 55;
constexpr size_t kTableMax = 267;

bool hasMethods(const RF_DEFINITION* def)
{
    for (const RF_METHOD& m : def->methods)
        if (m.procedure)
            return true;
    return false;
}

bool hasBlobs(const RF_DEFINITION* def)
{
    for (int c = 1; c < def->column_limit; c++)
        if (rfUpdateBlobColumn(def->columns[c]))
            return true;
    return false;
}

/* Clears the written mark on every row of the three buffers. */
void clearWritten(RF_DEFINITION* def)
{
    for (RF_BUFFER& b : def->buffers)
        for (int32_t r = 0; r < b.count; r++)
            if (RF_ROW_HEADER* h = rfRowHeader(b.rows[r]))
                h->status() &= static_cast<uint16_t>(~RF_ROWF_WRITTEN);
}

void markWritten(RF_ROW* row) { rfRowHeader(row)->status() |= RF_ROWF_WRITTEN; }

/* The session's current message, kept before the next request overwrites it. */
std::string sessionMessage(const DBI_SESSION* s)
{
    return std::string(s->message, strnlen(s->message, DBI_MESSAGE_SIZE));
}

/* A transaction that could not start: message 94 as a database error without SQL text. */
void reportTransactionError(RF_INSTANCE* g, DBI_SESSION* s)
{
    std::string message = sessionMessage(s);
    int32_t code = s->status;
    char* text = rfLoadMessageText(g->stg, g->stg_pool, kMsgTransaction, nullptr, message.c_str());
    rfSetDbError(g, code, text);
    long answer = 0;
    if (rfNotifyWanted(g, RFN_DBERROR)) {
        rfSetNotifyWords(g, static_cast<uint32_t>(code), reinterpret_cast<uint32_t>(g->definition->db_error_text),
                         0, 0, 0);
        answer = rfNotifyAfterEvent(g, RFN_DBERROR);
    }
    rfSetDbError(g, 0, nullptr);
    if (answer == 0)
        rfShowGridMessage(g, text, RF_MSG_CAPTION);
    if (text)
        qwstg_fee(g->stg, text);
}

/* The driver's answers and the names of the run. */
void setUp(RF_UPDATE_CONTEXT& u)
{
    RF_DEFINITION* def = u.definition;
    DBI_SESSION* s = u.session;
    u.key_in_place = (def->flags & RF_DEFF_KEY_IN_PLACE) != 0;
    u.where_option = def->where_option;
    char decimal[8] = "";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    u.separator = decimal[0] && decimal[0] != '.' ? decimal[0] : 0;
    u.no_datetime_compare = rfDriverAttribute(s, DBIREQ_194);
    u.no_time_compare = rfDriverAttribute(s, DBIREQ_232);
    u.decimal_strings = rfDriverAttribute(s, DBIREQ_DECIMAL_LITERALS);
    u.numeric_option = rfDriverAttribute(s, DBIREQ_NUMERIC_LITERALS);
    u.numbers_as_text = rfDriverAttribute(s, DBIREQ_292);
    u.bind_style = rfDriverAttribute(s, DBIREQ_242);
    if (u.bind_style != 1 && u.bind_style != 2)
        u.bind_style = 0;
    s->answer = 0;
    u.bind_counter = 1;
    shformatCmplNumericMask(u.large_mask, kLargeNumberMask, RF_UPDATE_MASK_BYTES - 1);
    if (hasMethods(def) && (!def->update_table || !*def->update_table)) {
        if (def->update_table)
            qwstg_fee(u.grid->stg, def->update_table);
        def->update_table = qwstg_strdup(u.grid->stg, kProcedureTable, u.grid->stg_pool);
    }
    const char* table = def->update_table ? def->update_table : "";
    std::string out(2 * strlen(table) + 3, '\0');
    if (!s->no_delimit)
        DBI_DelimitReservedWord(s, table, &out[0]);
    s->status = 0;
    out.resize(strlen(out.c_str()));
    u.table = out.empty() ? std::string(table).substr(0, kTableMax) : out;
    rfUpdateColumnsPrepare(u);
}

}  // namespace

void rfUpdateSetUp(RF_UPDATE_CONTEXT& u) { setUp(u); }

namespace {

void releaseAfterPass(RF_UPDATE_CONTEXT& u, int processed)
{
    if (processed > 0 && u.bind_style != 0)
        rfUpdateReleaseStatement(u);
}

/* Pass 1 (buffer 1): the deleted rows that were retrieved; with by_key, passes 2 and 3 (buffers
 * 0 and 2): the old keys of retrieved rows whose key changed. */
bool deletePass(RF_UPDATE_CONTEXT& u, int buffer, bool by_key)
{
    RF_BUFFER& b = u.definition->buffers[buffer];
    u.buffer = buffer;
    u.grid->update_buffer = buffer;
    int processed = 0;
    bool ok = true;
    for (int32_t r = 0; ok && r < b.count; r++) {
        RF_ROW_HEADER* h = rfRowHeader(b.rows[r]);
        if ((h->status() & RF_ROWF_NEW) || (by_key && !(h->status() & RF_ROWF_KEY_CHANGED)))
            continue;
        u.row = r + 1;
        u.grid->update_row = r + 1;
        int reuse = 0;
        processed++;
        if (!rfUpdateDeleteRow(u, b.rows, r, &reuse)) {
            ok = false;
            break;
        }
        if (!by_key)
            u.counts[2]++;
        markWritten(b.rows[r]);
        if (u.bind_style != 0 && reuse)
            u.statement_kept = true;
    }
    releaseAfterPass(u, processed);
    return ok;
}

/* Passes 4 and 5: inserts and updates of the modified rows of a buffer. */
bool writePass(RF_UPDATE_CONTEXT& u, int buffer)
{
    RF_BUFFER& b = u.definition->buffers[buffer];
    u.buffer = buffer;
    u.grid->update_buffer = buffer;
    int processed = 0;
    bool previous_insert = false;
    bool ok = true;
    for (int32_t r = 0; r < b.count; r++) {
        RF_ROW_HEADER* h = rfRowHeader(b.rows[r]);
        if (!(h->status() & RF_ROWF_MODIFIED)) {
            /* a row whose only change is an OLE object of a table-blob column (its header's 0x40) */
            if ((h->status() & RF_ROWF_BLOB_CHANGED) && u.definition->has_blob_columns &&
                rfDataHooks().ole_blob_update_row) {
                u.row = r + 1;
                u.grid->update_row = r + 1;
                char* report = nullptr;
                const int written = rfDataHooks().ole_blob_update_row(u.grid, u.session, b.rows, r, &report);
                if (report) {
                    u.sql = report;
                    qwstg_fee(u.grid->stg, report);
                }
                if (!written) {
                    ok = false;
                    break;
                }
            }
            continue;
        }
        u.row = r + 1;
        u.grid->update_row = r + 1;
        processed++;
        RF_ROW* row = b.rows[r];
        RF_ROW** rows = nullptr;
        bool is_new = h->status() & RF_ROWF_NEW;
        bool reinsert = !is_new && (h->status() & RF_ROWF_KEY_CHANGED) && !u.key_in_place;
        int done;
        if (is_new || reinsert) {
            if (previous_insert && u.bind_style != 0 && !u.timestamp_column)
                u.statement_kept = !u.prepared.empty();
            else if (u.statement_kept)
                rfUpdateReleaseStatement(u);
            done = rfUpdateInsertRow(u, b.rows, r);
            previous_insert = true;
            if (done)
                u.counts[is_new ? 0 : 1]++;
        } else {
            if (u.statement_kept)
                rfUpdateReleaseStatement(u);
            int reuse = 0;
            done = rfUpdateModifyRow(u, b.rows, r, &reuse);
            previous_insert = false;
            if (done)
                u.counts[1]++;
        }
        /* the statements' SQL preview may move the row in the buffer or take it out (its script
         * inserts or deletes rows): what follows works on the row where it is now, and the pass
         * goes on after it */
        bool here = rfUpdateFindRow(u, row, rows, r);
        if (here && done && hasBlobs(u.definition)) {
            /* the blobs follow the row's statement; the next insert prepares again */
            if (u.statement_kept || !u.prepared.empty())
                rfUpdateReleaseStatement(u);
            done = rfBlobWriteRow(u, rows, r, 0);
            here = rfUpdateFindRow(u, row, rows, r);
        }
        if (!here) {
            if (!done) {
                ok = false;
                break;
            }
            r--; /* the next row took its place */
            continue;
        }
        if (done && u.definition->has_blob_columns && rfDataHooks().ole_blob_update_row) {
            /* the OLE objects of table-blob columns, written by the presentation */
            char* report = nullptr;
            done = rfDataHooks().ole_blob_update_row(u.grid, u.session, b.rows, r, &report);
            if (report) {
                u.sql = report;
                qwstg_fee(u.grid->stg, report);
            }
        }
        if (!done) {
            ok = false;
            break;
        }
        markWritten(row);
    }
    releaseAfterPass(u, processed);
    return ok;
}

}  // namespace

void rfUpdateReportGridError(RF_UPDATE_CONTEXT& u, int32_t code, const char* text)
{
    RF_INSTANCE* g = u.grid;
    rfSetDbError(g, code, text);
    long answer = 0;
    if (rfNotifyWanted(g, RFN_DBERROR)) {
        rfSetNotifyWords(g, static_cast<uint32_t>(code), reinterpret_cast<uint32_t>(g->definition->db_error_text),
                         reinterpret_cast<uint32_t>(g->sql_preview), static_cast<uint32_t>(u.buffer),
                         static_cast<uint32_t>(u.row));
        answer = rfNotifyAfterEvent(g, RFN_DBERROR);
    }
    rfSetDbError(g, 0, nullptr);
    if (answer == 0)
        rfShowGridMessage(g, text, RF_MSG_CAPTION);
}

void rfUpdateReportSqlError(RF_UPDATE_CONTEXT& u)
{
    RF_INSTANCE* g = u.grid;
    DBI_SESSION* s = u.session;
    std::string message = sessionMessage(s);
    int32_t code = s->status;
    char* text = rfLoadMessageText(g->stg, g->stg_pool, kMsgUpdateFailed, nullptr, message.c_str(), u.sql.c_str());
    if (u.transaction->own)
        rfTransRollBack(u.transaction);
    else
        DBI_Cancel(s);
    /* the host reads the statement from the SQL text while it is told */
    rfSetPreviewText(g, u.sql.c_str());
    rfUpdateReportGridError(u, code, text);
    rfSetPreviewText(g, nullptr);
    if (text)
        qwstg_fee(g->stg, text);
}

long rfUpdate(RF_INSTANCE* g, int no_reset, int no_accept)
{
    RF_DEFINITION* def = g->definition;
    if ((!def->update_table || !*def->update_table) && !hasMethods(def)) {
        char* text = rfLoadMessageText(g->stg, g->stg_pool, kMsgNoUpdate, nullptr);
        rfShowGridMessage(g, text, RF_MSG_CAPTION);
        if (text)
            qwstg_fee(g->stg, text);
        return -1;
    }
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (!no_accept) {
        if (rfAcceptTextCore(g, 0, 0) < 0)
            return -1;
        if (hooks.screen_update)
            hooks.screen_update(g);
        if (!rfShareAcceptTextAll(g))
            return -1;
    }
    if (rfNotifyWanted(g, RFN_UPDATESTART) && rfNotifyAfterEvent(g, RFN_UPDATESTART) != 0)
        return -1;
    RF_WAIT_CURSOR wait;
    RF_TRANSACTION t{};
    if (def->app_session) {
        t.grid = g;
        t.session = def->app_session;
    } else if (!rfTransConnect(g, &t)) {
        return -1;
    } else if (t.own && !rfTransStart(&t)) {
        reportTransactionError(g, t.session);
        rfTransCancelDisconnect(&t);
        return -1;
    }
    def->session_in_use = t.session;

    RF_UPDATE_CONTEXT u;
    u.grid = g;
    u.transaction = &t;
    u.definition = def;
    u.session = t.session;
    int32_t counts[3] = {};
    long result = 0;
    {
        setUp(u);
        bool ok = deletePass(u, RF_DELETE, false);
        if (ok && !u.key_in_place)
            ok = deletePass(u, RF_PRIMARY, true) && deletePass(u, RF_FILTER, true);
        if (ok)
            ok = writePass(u, RF_PRIMARY);
        if (ok && def->buffers[RF_FILTER].count > 0)
            ok = writePass(u, RF_FILTER);
        if (ok && t.own && !rfTransCommit(&t))
            ok = false;
        rfUpdateReadBackSettle(u, ok);
        if (ok) {
            memcpy(counts, u.counts, sizeof counts);
            if (!no_reset)
                rfResetUpdateFlags(g);
        } else {
            rfUpdateReportSqlError(u);
            clearWritten(def);
            result = -1;
        }
    }
    rfUpdateBindsFree(u);
    g->update_row = 0;
    g->update_buffer = 0;
    def->session_in_use = nullptr;
    t.session->arg_text = nullptr;
    t.session->arg_ptr = 0;
    if (t.own)
        rfTransCancelDisconnect(&t);
    if (rfNotifyWanted(g, RFN_UPDATEEND)) {
        rfSetNotifyWords(g, static_cast<uint32_t>(counts[0]), static_cast<uint32_t>(counts[1]),
                         static_cast<uint32_t>(counts[2]), 0, 0);
        rfNotifyAfterEvent(g, RFN_UPDATEEND);
    }
    if (g->presentation_style != RF_STYLE_RICHTEXT && hooks.invalidate_object_list)
        for (int c = 1; c < def->column_limit; c++)
            if (def->columns[c].objects)
                hooks.invalidate_object_list(g, def->columns[c].objects);
    return result;
}

long rfResetUpdateFlags(RF_INSTANCE* grid)
{
    RF_GRID_SCOPE scope(grid, true);
    RF_INSTANCE* g = scope.instance;
    if (!g)
        return 0;
    RF_DEFINITION* def = g->definition;
    /* the delete buffer: rows freed in order; a grid that exchanges changes keeps the rows from
     * the first written one on, and the freed ones leave the array */
    RF_BUFFER& deleted = def->buffers[RF_DELETE];
    bool keeps_state = rfStateTableKept(g) != 0;
    int32_t r = 0;
    for (; r < deleted.count; r++) {
        if (keeps_state && (rfRowHeader(deleted.rows[r])->status() & RF_ROWF_WRITTEN))
            break;
        rfRowFree(g, deleted.rows, r);
    }
    if (r == deleted.count) {
        if (deleted.rows)
            qwstg_fee(g->stg, deleted.rows);
        rfHotRowsFree(g, deleted);
        deleted = RF_BUFFER{};
    } else if (r > 0) {
        rfHotRowsCut(deleted, 0);
        memmove(deleted.rows, deleted.rows + r, sizeof(RF_ROW*) * static_cast<size_t>(deleted.count - r));
        memset(deleted.rows + (deleted.count - r), 0, sizeof(RF_ROW*) * static_cast<size_t>(r));
        deleted.count -= r;
    }
    /* the OLE objects of table-blob columns count as written too, or every later update would
     * write them again */
    auto blob_written = def->has_blob_columns ? rfDataHooks().ole_blob_row_written : nullptr;
    for (int buffer : {RF_PRIMARY, RF_FILTER}) {
        RF_BUFFER& b = def->buffers[buffer];
        for (int32_t i = 0; i < b.count; i++) {
            RF_ROW_HEADER* h = rfRowHeader(b.rows[i]);
            rfRowOriginalsFree(g, h);
            if (h->status() & RF_ROWF_MODIFIED)
                h->status() &= static_cast<uint16_t>(RF_ROWF_DELETED | 0x0FFFu);
            h->status() &= static_cast<uint16_t>(~RF_ROWF_BLOB_CHANGED);
            if (blob_written)
                blob_written(g, b.rows[i]);
        }
    }
    if (def->share_list)
        rfShareRowsChanged(g, 1);
    return 0;
}

long rfOpUpdate(RF_INSTANCE* inst, int skip_accept, int keep_flags)
{
    return rfDatabaseOperation(inst, RF_E_NO_GRID,
                               [&](RF_INSTANCE* g) { return rfUpdate(g, keep_flags, skip_accept); });
}

long rfUpdateSQLGetQWorker(RF_INSTANCE* g)
{
    if (!g || rfIsNestedChild(g) || g->update_row <= 0)
        return RF_E_NO_GRID;
    return g->update_buffer;
}

long rfUpdateSQLGetRowWorker(RF_INSTANCE* g)
{
    if (!g || rfIsNestedChild(g) || g->update_row <= 0)
        return RF_E_NO_GRID;
    return g->update_row;
}

long QWAPI rfClearOriginalValues(HWND window)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g)
        return RF_E_NO_GRID;
    if (rfRowsChangeRefusedAtEntry(g))
        return -1;
    return atEntryEdge(g, RF_E_NO_GRID, [&]() -> long { return rfResetUpdateFlags(g); });
}

namespace qw::grid::data {

long rw_get_next_modified(RF_INSTANCE* g, RoutineCall& c)
{
    return rfGetNextModifiedRowWorker(g, c.arg[0], c.arg[1]);
}

long rw_get_update_status(RF_INSTANCE* g, RoutineCall& c)
{
    long row = rfUpdateSQLGetRowWorker(g);
    long buffer = rfUpdateSQLGetQWorker(g);
    if (row < 0 || buffer < 0)
        return -1;
    auto* row_ref = reinterpret_cast<OT_DATA_NODE*>(c.arg[0]);
    auto* buffer_ref = reinterpret_cast<OT_DATA_NODE*>(c.arg[1]);
    if (row_ref && ot_node_is_byref(row_ref))
        ot_assign_ref_long(c.s, static_cast<OT_REFPAK*>(ot_node_ptr(row_ref)), row, 0);
    if (buffer_ref && ot_node_is_byref(buffer_ref)) {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(buffer_ref));
        ot_assign_ref_enum(c.s, pack, static_cast<unsigned short>(buffer), 0, pack->type);
    }
    return 1;
}

long rw_reset_update(RF_INSTANCE* g, RoutineCall&) { return rfResetUpdateFlags(g); }

}  // namespace qw::grid::data
