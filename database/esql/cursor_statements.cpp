// Declared cursors and procedures: OPEN, EXECUTE, FETCH (also into a description area) and
// CLOSE, and the opening shared with dynamic SQL.
// Relies on the statement machinery (statements.h) and the cursor entries (cursors.h).
#include <string.h>

#include "database/esql/cursor_statements.h"

namespace qw::esql {

namespace {

// Runs declared cursors and procedures through one life cycle: open_entry adds an entry to the
// connection, runs the text and describes the result, fetch_into binds the described columns and
// copies rows into variables, and rtdb_close removes the entry. The bind records kept in the entry
// link these steps; when they are null, FETCH either makes them from its own variables or reports
// that nothing was found. Statements mostly answer 1 whether or not they succeed, and the outcome
// is written to the transaction object.
constexpr unsigned short kFirst = 2, kPrior = 3, kLast = 4;
constexpr int32_t kDeferredBuffer = 40;

}  // namespace

bool open_entry(obthis* s, RTDB_CONNECTION* c, OB_RTINST* transaction, const Descriptor& cursor_d, long kind,
                const std::string& text, const Descriptor* positions, const std::vector<HostVar>& inputs,
                const std::vector<OT_DATA_NODE>* marker_values, bool describe)
{
    const std::string name = cursor_d.name();
    // The kind is part of the search, so a cursor and a procedure of the same name and scope do
    // not block each other, while opening the same one twice is an error.
    if (find_cursor(c, name.c_str(), cursor_d.scope(), kind)) {
        fail(s, transaction, kind == RTDB_KIND_PROCEDURE ? RTDB_MSG_PROCEDURE_EXECUTED : RTDB_MSG_CURSOR_OPEN);
        return false;
    }
    // The entry is made before anything runs, so that every later failure can be undone by the one
    // close_cursor call below.
    RTDB_CURSOR* entry = add_cursor(s, c, name.c_str(), cursor_d.scope(), kind);
    if (!entry) {
        fail(s, transaction, RTDB_MSG_CURSOR_NOT_OPEN);
        return false;
    }
    DBI_CursorConnect(c->session, &entry->session);
    c->session->status = 0;
    // When the entry has no cursor session of its own, this yields the connection's session and
    // the text runs there.
    DBI_SESSION* session = cursor_session(c, entry);
    long style = c->bind_style;
    // A driver may bind procedures differently from other statements, so it is asked again; a
    // style of 0 stays 0 for both.
    if (kind == RTDB_KIND_PROCEDURE && style != 0)
        style = static_cast<long>(ask(c->session, DBIREQ_PROC_BIND_STYLE));
    Substitution sub;
    // Marker values take precedence over the position table; with neither, the text runs
    // unchanged.
    if (marker_values)
        sub = substitute_markers(s, c, text, *marker_values, style);
    else if (positions)
        sub = substitute(s, c, text, *positions, inputs, style);
    else
        sub.text = text;
    bool ok = sub.ok && run_text(s, c, session, transaction, sub.text, false, name.c_str(), kind == RTDB_KIND_PROCEDURE);
    if (!sub.ok)
        fail(s, transaction, RTDB_MSG_MARKER_MISMATCH);
    // On a connection that defers describing, a cursor stays without bind records until its first
    // FETCH, but a procedure is described at once in either case.
    if (ok && describe && (!c->defer_describe || kind == RTDB_KIND_PROCEDURE)) {
        long count = 0;
        bool failed = false;
        entry->binds = describe_binds(s, c, session, transaction, &count, &failed);
        entry->bind_count = count;
        ok = !failed;
        // A procedure without result columns has nothing to fetch, so on drivers that need it this
        // request is made now and its status decides the outcome.
        if (ok && !entry->binds && kind == RTDB_KIND_PROCEDURE && c->needs_execute) {
            ask(session, DBIREQ_BOUND);
            ok = !rtdb_check_status(s, session, transaction, 1);
        }
    }
    if (!ok) {
        // Read before close_cursor, which disconnects the entry's own session and leaves the
        // pointer unusable.
        const bool driver_status = session->status != 0;
        close_cursor(s, c, entry);
        // A procedure that fails with no driver error and with its text substituted properly is
        // reported as not found instead of as an error.
        if (kind == RTDB_KIND_PROCEDURE && !driver_status && sub.ok)
            succeed(s, transaction, DBI_RC_NOT_FOUND);
        return false;
    }
    return true;
}

// The cursor's descriptor serves twice, for its name and text and as the position table for the
// input variables.
long open_statement(obthis* s, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction, void* cursor, long kind)
{
    if (!transaction || !cursor)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const Descriptor d = Descriptor::at_record(s, cursor);
    open_entry(s, c, transaction, d, kind, d.text(), &d, host_vars(d, n, vars), nullptr, true);
    return 1;
}

long fetch_into(obthis* s, RTDB_CONNECTION* c, OB_RTINST* transaction, const Descriptor& cursor_d,
                const std::vector<HostVar>& outputs, bool from_descriptor)
{
    const unsigned short direction = cursor_d.direction();
    // Any other direction means the next row, which needs no question to the driver.
    if (direction == kFirst || direction == kPrior || direction == kLast) {
        const long asked = direction == kFirst ? DBIREQ_CAN_FETCH_FIRST
                           : direction == kPrior ? DBIREQ_CAN_FETCH_PRIOR
                                                 : DBIREQ_CAN_FETCH_LAST;
        if (!ask(c->session, asked)) {
            c->session->status = 0;
            fail(s, transaction, RTDB_MSG_NO_SCROLL);
            return 1;
        }
    }
    const std::string name = cursor_d.name();
    // Kind 0 accepts a cursor or an executed procedure, so both are fetched by the same path.
    RTDB_CURSOR* entry = find_cursor(c, name.c_str(), cursor_d.scope(), 0);
    if (!entry) {
        fail(s, transaction, RTDB_MSG_CURSOR_NOT_OPEN);
        return 1;
    }
    DBI_SESSION* session = cursor_session(c, entry);
    if (!entry->binds && !from_descriptor && c->defer_describe && !outputs.empty()) {
        // The deferred describe: bind records made for the FETCH's own variables.
        const long count = static_cast<long>(outputs.size());
        auto* binds = static_cast<DBI_BIND*>(qwstg_alc(s->storage, sizeof(DBI_BIND) * count, s->statement_pool));
        if (binds) {
            memset(binds, 0, sizeof(DBI_BIND) * count);
            const long longest = static_cast<long>(ask(session, DBIREQ_MAX_STRING));
            session->status = 0;
            for (long i = 0; i < count; ++i) {
                const unsigned short t = outputs[i].node->type;
                // Text columns get room for the longest string: a limit of 255 gives a length of
                // 256 and a buffer of 257 bytes. Other types get 40 and a buffer of 41.
                binds[i].length = (t == OT_TYPE_STRING || t == OT_TYPE_CHAR) ? static_cast<int32_t>(longest + 1)
                                                                            : kDeferredBuffer;
                binds[i].data = qwstg_alc(s->storage, static_cast<size_t>(binds[i].length) + 1, s->statement_pool);
                binds[i].indicator = static_cast<int32_t*>(qwstg_alc(s->storage, sizeof(int32_t), s->statement_pool));
                if (binds[i].data)
                    memset(binds[i].data, 0, static_cast<size_t>(binds[i].length) + 1);
            }
            // Kept in the entry, so the next FETCH reuses these records and must bring the same
            // number of variables.
            entry->binds = binds;
            entry->bind_count = count;
        }
    }
    // Reached, for example, by a procedure without result columns, or after its last result set
    // has been read.
    if (!entry->binds) {
        succeed(s, transaction, DBI_RC_NOT_FOUND);
        return 1;
    }
    // The loops below index the variables by bind record, so the counts must agree: three columns
    // fetched into two variables stop here.
    if (entry->bind_count != static_cast<long>(outputs.size())) {
        fail(s, transaction, RTDB_MSG_COLUMN_MISMATCH);
        session->return_code = DBI_RC_ERROR;
        return 1;
    }
    // The types are set again on every FETCH, since each one may name variables of other types.
    for (long i = 0; i < entry->bind_count; ++i)
        entry->binds[i].type = bind_type_of(outputs[i].node->type);
    DBI_BindSelectBuffer(session, entry->binds, entry->bind_count);
    if (direction == kFirst)
        DBI_FetchFirst(session);
    else if (direction == kPrior)
        DBI_FetchPrev(session);
    else if (direction == kLast)
        DBI_FetchLast(session);
    else
        DBI_RuntimeFetchNext(session);
    if (!rtdb_check_status(s, session, transaction, 1))
        assign_row(s, entry->binds, entry->bind_count, outputs);
    else if (entry->kind == RTDB_KIND_PROCEDURE && session->return_code == DBI_RC_NOT_FOUND) {
        // The next result set of the procedure gets bind records of its own.
        const int32_t status = session->status, code = session->return_code;
        free_binds(s, entry->binds, entry->bind_count);
        entry->binds = nullptr;
        entry->bind_count = 0;
        DBI_GetNextResultSet(session);
        if (session->status == 0) {
            long count = 0;
            bool failed = false;
            entry->binds = describe_binds(s, c, session, transaction, &count, &failed);
            entry->bind_count = count;
        }
        session->status = status;
        session->return_code = code;
        rtdb_check_status(s, session, transaction, 0);
    }
    return 1;
}

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

long QWAPI rtdb_open(obthis* s, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction, void* cursor)
{
    return s ? open_statement(s, n, vars, transaction, cursor, RTDB_KIND_CURSOR) : 0;
}

long QWAPI rtdb_execute(obthis* s, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction, void* procedure)
{
    return s ? open_statement(s, n, vars, transaction, procedure, RTDB_KIND_PROCEDURE) : 0;
}

long QWAPI rtdb_fetch(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* operand,
                      void* cursor)
{
    if (!s)
        return 0;
    const Descriptor d = Descriptor::at_reference(s, stmt);
    // Set up before the connection lookup, so that it also covers the early return below.
    ReleaseVars release(s, d, n, vars);
    OB_RTINST* transaction = nullptr;
    long answer = 1;
    // A null connection means the statement ends here with the answer the lookup filled in.
    RTDB_CONNECTION* c = cursor_connection(s, operand, cursor, &transaction, &answer);
    if (!c)
        return answer;
    return fetch_into(s, c, transaction, Descriptor::at_record(s, cursor), host_vars(d, n, vars), false);
}

long QWAPI rtdb_close(obthis* s, OB_RTINST* operand, OB_RTINST* cursor)
{
    if (!s)
        return 0;
    OB_RTINST* transaction = nullptr;
    long answer = 1;
    RTDB_CONNECTION* c = cursor_connection(s, operand, cursor, &transaction, &answer);
    if (!c)
        return answer;
    const Descriptor cursor_d = Descriptor::at_record(s, cursor);
    const std::string name = cursor_d.name();
    // Kind 0 lets CLOSE end an executed procedure as well as a cursor.
    RTDB_CURSOR* entry = find_cursor(c, name.c_str(), cursor_d.scope(), 0);
    if (!entry) {
        fail(s, transaction, RTDB_MSG_NO_RESULTS);
        return 1;
    }
    close_cursor(s, c, entry);
    succeed(s, transaction);
    return 1;
}

QW_EXTERN_C_END
