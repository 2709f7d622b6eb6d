// The static statements: INSERT, UPDATE and DELETE, their positioned forms (WHERE CURRENT OF a
// cursor), the singleton SELECT ... INTO and EXECUTE IMMEDIATE.
// Relies on the statement machinery (statements.h) and the connections.
#include "database/esql/statements.h"

namespace qw::esql {

namespace {

// INSERT, UPDATE, DELETE: the descriptor's text with its inputs, run as an immediate statement.
long rows_statement(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction)
{
    if (!transaction)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const Descriptor d = Descriptor::at_reference(s, stmt);
    const std::vector<HostVar> inputs = host_vars(d, n, vars);
    const Substitution text = substitute(s, c, d.text(), d, inputs, c->bind_style);
    if (!text.ok) {
        clear_pending(s, c);
        fail(s, transaction, RTDB_MSG_MARKER_MISMATCH);
        return 1;
    }
    // The result is dropped on purpose: run_text has already passed the session's status to the
    // transaction, and the answer is 1 either way.
    run_text(s, c, c->session, transaction, text.text, true, nullptr);
    // run_text drops the list when it has bound it; clearing again here covers its other route, so
    // no values are left for the next statement.
    clear_pending(s, c);
    return 1;
}

// Two descriptors are at work: the cursor's gives the name and scope that find the open cursor,
// and the statement's gives the text and its variables. The cursor name then goes along to
// run_text, which hands it to the driver with the statement.
long positioned(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* operand, void* cursor)
{
    OB_RTINST* transaction = nullptr;
    long answer = 1;
    RTDB_CONNECTION* c = cursor_connection(s, operand, cursor, &transaction, &answer);
    if (!c)
        return answer;
    const Descriptor cursor_d = Descriptor::at_record(s, cursor);
    if (!c->positioned) {
        fail(s, transaction, RTDB_MSG_NO_POSITIONED);
        return 1;
    }
    const std::string name = cursor_d.name();
    // Name and scope are looked up together, so the name alone does not identify a cursor.
    RTDB_CURSOR* entry = find_cursor(c, name.c_str(), cursor_d.scope(), RTDB_KIND_CURSOR);
    if (!entry) {
        fail(s, transaction, RTDB_MSG_CURSOR_NOT_OPEN);
        return 1;
    }
    DBI_SESSION* session = nullptr;
    DBI_SESSION* made = nullptr;
    // With shared cursors the statement runs on the cursor's own session. Otherwise a session is
    // made from the main one, falling back to the main one when none comes back.
    if (c->cursors_share) {
        session = cursor_session(c, entry);
    } else {
        DBI_CursorConnect(c->session, &made);
        session = made ? made : c->session;
    }
    const Descriptor d = Descriptor::at_reference(s, stmt);
    const Substitution text = substitute(s, c, d.text(), d, host_vars(d, n, vars), c->bind_style);
    if (text.ok)
        run_text(s, c, session, transaction, text.text, true, name.c_str());
    else
        fail(s, transaction, RTDB_MSG_MARKER_MISMATCH);
    clear_pending(s, c);
    // made is kept apart from session so that a session opened above is closed here, while the
    // cursor's or the connection's own session stays connected.
    if (made)
        DBI_Disconnect(made);
    return 1;
}

}  // namespace

// The outer descriptor describes the output variables, while the statement proper inside it holds
// the text and the input positions. The row is fetched into temporary bind records and copied to
// the outputs from there.
long select_into(obthis* s, unsigned long stmt, unsigned long c_count, unsigned long d_count, OT_DATA_NODE* inputs,
                 OT_DATA_NODE* outputs, OB_RTINST* transaction)
{
    const Descriptor d = Descriptor::at_reference(s, stmt);
    const Descriptor proper = d.proper();
    // Declared before the first return, so the outputs are released even when the transaction is
    // null or not connected. It keeps a reference to d, which therefore has to be declared earlier
    // and so outlive it.
    ReleaseVars release(s, d, d_count, outputs);
    if (!transaction)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    DBI_SESSION* session = c->session;
    const Substitution text = substitute(s, c, proper.text(), proper, host_vars(proper, c_count, inputs),
                                         c->bind_style);
    if (!text.ok) {
        clear_pending(s, c);
        fail(s, transaction, RTDB_MSG_MARKER_MISMATCH);
        return 1;
    }
    if (!run_text(s, c, session, transaction, text.text, false, nullptr))
        return 1;
    long count = 0;
    bool failed = false;
    DBI_BIND* binds = describe_binds(s, c, session, transaction, &count, &failed);
    // Null means either a failure or a statement without columns; both end here, with the session
    // cancelled so that nothing stays open on it.
    if (!binds) {
        DBI_Cancel(session);
        return 1;
    }
    // proper is const, hence the copy; it carries the same data pointer as proper.
    Descriptor(proper).set_columns(static_cast<unsigned short>(count));
    const std::vector<HostVar> into = host_vars(d, d_count, outputs);
    // The sizes are compared after indicators are joined to their variables: three nodes for a
    // variable, its indicator and a second variable make two entries, which match two columns.
    if (static_cast<long>(into.size()) != count) {
        fail(s, transaction, RTDB_MSG_COLUMN_MISMATCH);
        // The driver itself saw no error here, so the session's return code is set by hand.
        session->return_code = DBI_RC_ERROR;
    } else {
        // The types come from the output variables and must be in place before the records are
        // bound, because the driver reads them from there.
        for (long i = 0; i < count; ++i)
            binds[i].type = bind_type_of(into[i].node->type);
        DBI_BindSelectBuffer(session, binds, count);
        DBI_RuntimeFetchNext(session);
        if (!rtdb_check_status(s, session, transaction, 1)) {
            assign_row(s, binds, count, into);
            // A second fetch probes for another row. The first row is already assigned by then, so
            // the outputs keep its values even when the error is raised.
            DBI_RuntimeFetchNext(session);
            if (session->status == 0 && session->return_code == DBI_RC_OK)
                fail(s, transaction, RTDB_MSG_MORE_THAN_ONE_ROW);
        }
    }
    free_binds(s, binds, count);
    DBI_Cancel(session);
    return 1;
}

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

long QWAPI rtdb_insert(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction)
{
    // A null s answers 0 before anything else is touched; the entry points below keep the same
    // rule.
    return s ? rows_statement(s, stmt, n, vars, transaction) : 0;
}

long QWAPI rtdb_update(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction)
{
    return s ? rows_statement(s, stmt, n, vars, transaction) : 0;
}

long QWAPI rtdb_delete(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction)
{
    return s ? rows_statement(s, stmt, n, vars, transaction) : 0;
}

long QWAPI rtdb_updatewithcurs(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars,
                               OB_RTINST* transaction, void* cursor)
{
    // The transaction argument may also be a staging area; the cursor's descriptor decides which
    // it is, in cursor_connection.
    return s ? positioned(s, stmt, n, vars, transaction, cursor) : 0;
}

long QWAPI rtdb_deletewithcurs(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars,
                               OB_RTINST* transaction, void* cursor)
{
    return s ? positioned(s, stmt, n, vars, transaction, cursor) : 0;
}

long QWAPI rtdb_select(obthis* s, unsigned long stmt, unsigned long c, unsigned long d, OT_DATA_NODE* inputs,
                       OT_DATA_NODE* outputs, OB_RTINST* transaction)
{
    return s ? select_into(s, stmt, c, d, inputs, outputs, transaction) : 0;
}

long QWAPI rtdb_executeimmed(obthis* s, const char* text, OB_RTINST* transaction)
{
    if (!s)
        return 0;
    if (!transaction)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    // There is no descriptor here, so the text is sent without substitution, and a null text runs
    // as an empty one.
    run_text(s, c, c->session, transaction, text ? text : "", true, nullptr);
    // The text may be any kind of statement, so whatever result it left is cancelled before the
    // session is used again.
    DBI_Cancel(c->session);
    return 1;
}

QW_EXTERN_C_END
