// CONNECT, DISCONNECT, COMMIT and ROLLBACK of transaction objects, the session's connection list,
// the autocommit and DBParm field updates, connections registered from outside and the run end.
// Relies on the database interface's sessions and transactions, the transaction pool (pool.cpp),
// the cursors (cursors.cpp), the window layer's broadcast and the statement cache's statistics.
#include <string.h>

#include "database/esql/internal.h"
#include "windows/windowlayer.h"

namespace qw::esql {

namespace {

// Keeps one record for each connected transaction object in the session's list, and routes the
// statements and the autocommit and DBParm changes through it. The four statements pass
// transaction_statement, then rtdb_transaction_resolve, which finds the record or writes the error
// into the transaction object. CONNECT takes a session from the pool or logs in afresh, then adds
// the record. DISCONNECT ends the transaction, closes cursors and tells the windows before the
// session is pooled or disconnected, and the record goes last. The list exists only while it holds
// a record, so a null list means no connections.
constexpr unsigned long kPrivateLibraryField = 12;  // of the application object
constexpr UINT kConnectionGone = 1350;
constexpr unsigned short kGridControlClass = 16498, kDataStoreClass = 16499;
constexpr int32_t kStateDisconnecting = -3;

// The record of the transaction object in the session's list, or null.
RTDB_CONNECTION* find_record(obthis* s, OB_RTINST* transaction)
{
    // The list is null until the first connection and again after the last one is removed, so both
    // states answer null here.
    if (s->connections)
        for (shlist_node* n = s->connections->first; n; n = n->next)
            if (static_cast<RTDB_CONNECTION*>(n->data)->transaction == transaction)
                return static_cast<RTDB_CONNECTION*>(n->data);
    return nullptr;
}

// The frame of CONNECT, DISCONNECT, COMMIT and ROLLBACK: 20502 for a null transaction object.
template <class Body>
long transaction_statement(obthis* s, OB_RTINST* transaction, Body body)
{
    if (!s)
        return 0;
    if (!transaction)
        return rt_error(s, kNullObject);
    return body(s, transaction);
}

// The log-in flags: the driver library is freed with the connection when the application asks so.
unsigned long login_flags(obthis* s)
{
    OB_RTINST* application = ob_root_session(s)->appl_object ? ob_root_session(s)->appl_object : s->appl_object;
    if (!application)
        return 0;
    unsigned long count = 0;
    // Reading field 12 needs a count of at least 13: an application object with 12 fields leaves
    // here with no flags.
    if (application->getFieldCount(&count) < 0 || count <= kPrivateLibraryField)
        return 0;
    return ob_get_int_field(s, application, kPrivateLibraryField) == 1 ? DBI_FLAG_PRIVATE_LIBRARY : 0;
}

// Ends a session whose log-in or connect failed: with a native handle it is disconnected, without
// one only DBI_TerminateSQL is called.
void end_session(DBI_SESSION* session)
{
    if (session->native_handle)
        DBI_Disconnect(session);
    else
        DBI_TerminateSQL(session);
}

RTDB_CONNECTION* add_connection(obthis* s, OB_RTINST* transaction, DBI_SESSION* session, long autocommit,
                                long outside)
{
    auto* c = static_cast<RTDB_CONNECTION*>(qwstg_alc(s->storage, sizeof(RTDB_CONNECTION), nullptr));
    if (!c)
        return nullptr;
    memset(c, 0, sizeof *c);
    if (!s->connections)
        s->connections = shlist_new(s->storage, nullptr);
    // The record enters the list before it is filled in. If the list or the insertion fails, the
    // record is freed here and null is returned, while the session stays with the caller.
    if (!s->connections || !shlist_insert(s->connections, c)) {
        qwstg_fee(s->storage, c);
        return nullptr;
    }
    c->transaction = transaction;
    c->session = session;
    c->blank_text[0] = ' ';
    c->autocommit = autocommit;
    c->outside = outside;
    // The driver's answers are asked once and kept in the record, so that opening and fetching
    // cursors can test bind_style or defer_describe without asking again.
    c->positioned = static_cast<int32_t>(ask(session, DBIREQ_CAN_POSITIONED));
    c->attr_86 = static_cast<int32_t>(ask(session, DBIREQ_ATTR_86));
    c->cursors_share = static_cast<int32_t>(ask(session, DBIREQ_CURSOR_SHARES));
    c->defer_describe = static_cast<int32_t>(ask(session, DBIREQ_DEFER_DESCRIBE));
    c->needs_execute = static_cast<int32_t>(ask(session, DBIREQ_NEEDS_EXECUTE));
    c->bind_style = static_cast<int32_t>(ask(session, DBIREQ_BIND_STYLE));
    c->dq_literals = session->dq_literals;
    // The session starts its life in the list with a clean status, whatever the queries above left
    // in it.
    session->status = 0;
    session->return_code = 0;
    return c;
}

// The nine log-in and connect values in the order CONNECT reads them: fields 2, 1, 14, 4, 12, 5,
// 6, 7, 3 (a null string counts as empty).
enum { V_CONNECT_A, V_DBMS, V_DBPARM, V_CONNECT_C, V_CONNECT_D, V_LOGIN_B, V_LOGIN_C, V_LOGIN_A, V_CONNECT_B };
// Entry i fills values[i], so this table and the enumeration above must change together: V_DBPARM
// is 2, and entry 2 is RTDB_TR_DBPARM.
constexpr unsigned long kValueFields[9] = {RTDB_TR_CONNECT_A, RTDB_TR_DBMS,    RTDB_TR_DBPARM,
                                           RTDB_TR_CONNECT_C, RTDB_TR_CONNECT_D, RTDB_TR_LOGIN_B,
                                           RTDB_TR_LOGIN_C,   RTDB_TR_LOGIN_A, RTDB_TR_CONNECT_B};

long connect(obthis* s, OB_RTINST* transaction)
{
    // With required 0 the lookup works the other way round: a record that is found is the error,
    // and resolve has already written it to the transaction object.
    if (rtdb_transaction_resolve(s, transaction, 0))
        return 1;
    // The strings own the text that values points into, so they must outlive the pool, log-in and
    // connect calls below.
    std::string copies[9];
    const char* values[9];
    for (int i = 0; i < 9; ++i) {
        copies[i] = text_field(s, transaction, kValueFields[i]);
        values[i] = copies[i].c_str();
    }
    long autocommit = ob_get_int_field(s, transaction, RTDB_TR_AUTOCOMMIT) ? 1 : 0;
    const unsigned long flags = login_flags(s);

    Pool* pool = pool_of(s);
    bool fresh = true, failure_block = false;
    DBI_SESSION* session = nullptr;
    // The pool may hand back a session that is already connected; it then clears fresh, and the
    // connect step below is skipped. Without a pool the log-in is always fresh.
    if (pool) {
        session = pool_connect(s, pool, values, flags, &fresh, &failure_block);
    } else {
        DBI_LogIn(s->storage, values[V_DBMS], values[V_LOGIN_A], values[V_LOGIN_B], values[V_LOGIN_C],
                  values[V_DBPARM], flags, &session);
    }
    if (!session) {
        rtdb_set_status(s, transaction, -1, DBI_STATUS_INTERFACE, 0, 0, "");
        return 1;
    }
    // On a connection that comes from the server autocommit is forced off before the record is
    // made, so the record holds 0 and a transaction is started below.
    if (autocommit && DBI_IsConnFromServer(session))
        autocommit = 0;
    if (rtdb_check_status(s, session, transaction, 0)) {
        // With failure_block set, the session is given back as plain storage and end_session is
        // not called on it.
        if (failure_block) {
            qwstg_fee(s->storage, session);
            return 1;
        }
        end_session(session);
        if (pool && fresh)
            pool_connected(s, pool, session, false);
        return 1;
    }
    if (fresh) {
        DBI_Connect(session, values[V_CONNECT_A], values[V_CONNECT_B], values[V_CONNECT_C], values[V_CONNECT_D]);
        if (rtdb_check_status(s, session, transaction, 0)) {
            end_session(session);
            if (pool)
                pool_connected(s, pool, session, false);
            return 1;
        }
        ask(session, DBIREQ_CONNECTED);
        session->status = 0;
        // The pool is told how a fresh connect ended, true here and false on the failure paths,
        // but hears nothing for a session it handed out already connected.
        if (pool)
            pool_connected(s, pool, session, true);
    }
    session->owner_session = s;
    add_connection(s, transaction, session, autocommit, 0);
    copy_return_data(s, transaction, session);
    // Without autocommit a transaction must be open from the start; end_transaction opens the next
    // one after each COMMIT or ROLLBACK.
    if (!autocommit)
        DBI_StartTran(session);
    session->status = 0;
    return 1;
}

// Takes the connection down in a fixed order: the transaction first, then the cursors, then the
// notice to the windows, and only then the session itself, because the earlier steps still use it.
long disconnect(obthis* s, OB_RTINST* transaction)
{
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    DBI_SESSION* session = c->session;
    end_for_disconnect(session);
    long reusable = 1;
    // Only a failed commit or rollback raises the question of reuse. The status travels to the
    // driver in arg_6, which is cleared again after the answer.
    if (session->status != 0) {
        session->arg_6 = static_cast<uintptr_t>(session->status);
        reusable = static_cast<long>(ask(session, DBIREQ_REUSABLE_AFTER_FAILURE));
        session->arg_6 = 0;
    }
    close_all_cursors(s, c);
    broadcast_gone(s, session);
    // A session registered through rtdb_set_transaction is left connected; only its record is
    // removed.
    if (!c->outside) {
        if (const char* statistics = DBI_SQLCacheStatistics(session, 0))
            rt_trace(s, 1, "%s\n", statistics);
        copy_return_data(s, transaction, session);
        Pool* pool = pool_of(s);
        // A true answer from pool_return means the pool keeps the session. With no pool, a session
        // that is not reusable or a refusal by the pool, it is disconnected; when reusable is 0
        // the pool is not even asked.
        if (!(pool && reusable && pool_return(s, pool, session)))
            DBI_Disconnect(session);
    }
    remove_connection(s, c);
    succeed(s, transaction);
    return 1;
}

long end_transaction(obthis* s, OB_RTINST* transaction, bool commit)
{
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    if (commit)
        DBI_Commit(c->session);
    else
        DBI_RollBack(c->session);
    // The outcome is the commit's: the cursors and the next transaction do not change it.
    DBI_SESSION outcome;
    // Closing cursors can cancel on this same session and overwrite its status, so the outcome is
    // copied first and its message, status and return code are put back before they are reported.
    memcpy(&outcome, c->session, sizeof outcome);
    close_all_cursors(s, c);
    memcpy(c->session->message, outcome.message, sizeof outcome.message);
    c->session->status = outcome.status;
    c->session->return_code = outcome.return_code;
    rtdb_check_status(s, c->session, transaction, 1);
    // The next transaction starts only after the outcome has been reported, and its own status is
    // cleared so that it is not taken for the commit's.
    if (!c->autocommit) {
        DBI_StartTran(c->session);
        c->session->status = 0;
        c->session->return_code = 0;
    }
    return 1;
}

}  // namespace

RTDB_CONNECTION* connection_of_session(obthis* s, DBI_SESSION* session)
{
    if (!s || !s->connections)
        return nullptr;
    for (shlist_node* n = s->connections->first; n; n = n->next)
        if (static_cast<RTDB_CONNECTION*>(n->data)->session == session)
            return static_cast<RTDB_CONNECTION*>(n->data);
    return nullptr;
}

// Unlinks and frees the record and its pending list. The session is not touched, so a caller that
// wants it ended must do that itself, having read it from the record beforehand.
void remove_connection(obthis* s, RTDB_CONNECTION* connection)
{
    if (!s->connections)
        return;
    for (shlist_node* n = s->connections->first; n; n = n->next) {
        if (n->data != connection)
            continue;
        shlist_set_current(s->connections, n);
        shlist_remove(s->connections);
        break;
    }
    if (connection->pending)
        shlist_deleteFree(connection->pending);
    qwstg_fee(s->storage, connection);
    // Dropping the empty list keeps the rule that a null list means no connections;
    // rtdb_disconnect_all tests for it after each removal.
    if (shlist_get_count(s->connections) == 0) {
        shlist_delete(s->connections);
        s->connections = nullptr;
    }
}

// Only the value 1 commits; any other setting rolls back. A server-controlled session gets
// neither, so its transaction is left as it stands.
void end_for_disconnect(DBI_SESSION* session)
{
    if (session->server_controlled)
        return;
    if (session->commit_on_disconnect == 1)
        DBI_Commit(session);
    else
        DBI_RollBack(session);
}

// Receivers get the session's address as the message parameter to tell which connection is meant,
// so this is sent before the session is disconnected or pooled.
void broadcast_gone(obthis* s, DBI_SESSION* session)
{
    FN_RtBroadcast(s, kGridControlClass, kConnectionGone, 0, reinterpret_cast<LPARAM>(session));
    FN_RtBroadcast(s, kDataStoreClass, kConnectionGone, 0, reinterpret_cast<LPARAM>(session));
}

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

long QWAPI rtdb_start(obthis* s, OB_RTINST* transaction)
{
    return transaction_statement(s, transaction, [](obthis* session, OB_RTINST* t) { return connect(session, t); });
}

long QWAPI rtdb_stop(obthis* s, OB_RTINST* transaction)
{
    return transaction_statement(s, transaction, [](obthis* session, OB_RTINST* t) { return disconnect(session, t); });
}

long QWAPI rtdb_commit(obthis* s, OB_RTINST* transaction)
{
    return transaction_statement(s, transaction, [](obthis* session, OB_RTINST* t) { return end_transaction(session, t, true); });
}

long QWAPI rtdb_rollback(obthis* s, OB_RTINST* transaction)
{
    return transaction_statement(s, transaction, [](obthis* session, OB_RTINST* t) { return end_transaction(session, t, false); });
}

// Finds the record and reports the case the caller cannot accept: a missing one when required is
// set, an existing one when it is 0. In the second case the record is still returned, which is how
// connect learns of the error.
RTDB_CONNECTION* QWAPI rtdb_transaction_resolve(obthis* s, OB_RTINST* transaction, long required)
{
    if (!s || !transaction)
        return nullptr;
    RTDB_CONNECTION* found = find_record(s, transaction);
    if (!found && required)
        fail(s, transaction, pool_full(s) ? RTDB_MSG_POOL_EXHAUSTED : RTDB_MSG_NOT_CONNECTED);
    else if (found && !required)
        fail(s, transaction, RTDB_MSG_ALREADY_CONNECTED);
    return found;
}

void QWAPI rtdb_reset_autocommit(obthis* s, RTDB_CONNECTION* connection, long value)
{
    if (!s || !connection)
        return;
    // Reduced to 0 or 1 to match the stored form: 5 becomes 1, equals a stored 1 and changes
    // nothing, where a plain comparison would commit again.
    value = value ? 1 : 0;
    if (value == connection->autocommit)
        return;
    // Switching on commits the open transaction and closes the cursors; switching off opens a
    // transaction, as later statements need one to run in.
    if (value) {
        DBI_Commit(connection->session);
        close_all_cursors(s, connection);
    } else {
        DBI_StartTran(connection->session);
    }
    connection->autocommit = value;
}

// Registers a session made elsewhere, replacing any record the transaction object had. A null
// session only removes the record. The last argument of add_connection marks it as outside, so
// DISCONNECT will not disconnect it.
void QWAPI rtdb_set_transaction(obthis* s, OB_RTINST* transaction, DBI_SESSION* session, long autocommit)
{
    if (!s || !transaction)
        return;
    if (RTDB_CONNECTION* existing = find_record(s, transaction))
        remove_connection(s, existing);
    if (session)
        add_connection(s, transaction, session, autocommit ? 1 : 0, 1);
}

void QWAPI rtdb_transaction_field_update(obthis* s, OB_RTINST* transaction, unsigned long field)
{
    if (!s || !transaction || (field != RTDB_TR_AUTOCOMMIT && field != RTDB_TR_DBPARM))
        return;
    // Changes made before CONNECT find no record and need no action, as connect reads the fields
    // itself.
    RTDB_CONNECTION* c = find_record(s, transaction);
    if (!c)
        return;
    if (field == RTDB_TR_DBPARM) {
        DBI_NewDBParm(c->session, text_field(s, transaction, RTDB_TR_DBPARM));
        return;
    }
    const long value = ob_get_int_field(s, transaction, RTDB_TR_AUTOCOMMIT) ? 1 : 0;
    // Inside a server transaction on the server's connection autocommit stays off.
    if (value && DBI_IsConnFromServer(c->session) && rt_hooks().transaction_state &&
        rt_hooks().transaction_state(s) != 0) {
        // The field is written back to 0 so that it agrees with the record, which was not changed.
        ob_set_int_field(s, transaction, RTDB_TR_AUTOCOMMIT, 0);
        return;
    }
    rtdb_reset_autocommit(s, c, value);
}

void QWAPI rtdb_disconnect_all(obthis* s)
{
    if (!s)
        return;
    try {
        Pool* pool = pool_of(s);
        // Takes the first record each time, because remove_connection frees it and, after the last
        // one, sets the list itself to null.
        while (s->connections && s->connections->first) {
            auto* c = static_cast<RTDB_CONNECTION*>(s->connections->first->data);
            DBI_SESSION* session = c->session;
            const bool pooled = pool && pool_holds(s, pool, session);
            // Sessions held by the pool have their transaction ended and cursors closed but are
            // not disconnected here; they remain for the pool.
            if (!pool || pooled) {
                end_for_disconnect(session);
                close_all_cursors(s, c);
                broadcast_gone(s, session);
                if (!c->outside && !pooled && !s->keep_connections) {
                    session->state = kStateDisconnecting;
                    DBI_Disconnect(session);
                }
            }
            remove_connection(s, c);
        }
        // Only a session without a root shuts the pool down, and only after the loop, which still
        // asks the pool about its sessions.
        if (!s->root)
            pool_shutdown(s);
    } catch (...) {
    }
}

QW_EXTERN_C_END
