// Running a statement text on the driver, the bind records of a described statement, and the
// transaction object behind a statement's operand.
// Relies on the database interface's statement requests.
#include <string.h>

#include "database/esql/statements.h"

namespace qw::esql {

namespace {

// Sends finished statement text to a driver session and builds the column records through which a
// result row comes back. run_text executes or prepares, depending on its immediate argument and
// the connection's needs_execute; describe_binds comes after it, since it asks the session for the
// select items of the statement held there. statement_transaction and cursor_connection work from
// the other end, going from a statement's operands to the transaction and connection it runs on.
// Driver failures reach the transaction through rtdb_check_status.
constexpr int32_t kMinimumBuffer = 40;

}  // namespace

bool run_text(obthis* s, RTDB_CONNECTION* c, DBI_SESSION* session, OB_RTINST* transaction, const std::string& text,
              bool immediate, const char* name, bool procedure)
{
    // Drivers copy what they keep of the text: it lives for the requests below.
    char* kept = const_cast<char*>(text.c_str());
    session->arg_text = kept;
    // Binding needs both a bind style and a pending list; without either the text goes to the
    // driver as it stands.
    const bool with_params = c->bind_style != 0 && c->pending;
    // A statement that is not immediate, on a connection with needs_execute, is just prepared
    // here; describe_binds sends its DBIREQ_BOUND later.
    if (immediate || !c->needs_execute) {
        if (with_params) {
            DBI_PrepareWithParms(session, kept, c->pending, name);
            if (session->status == 0)
                ask(session, DBIREQ_BOUND);
            clear_pending(s, c);
        } else {
            DBI_RuntimeExecute(session, name, procedure ? 1 : 0, kept);
        }
    } else if (with_params) {
        DBI_PrepareWithParms(session, kept, c->pending, name);
    } else {
        DBI_Prepare(session, kept, 1);
    }
    // The pointer leads into the caller's string, so it must not stay in the session after this
    // call.
    session->arg_text = nullptr;
    copy_return_data(s, transaction, session);
    rtdb_check_status(s, session, transaction, 1);
    return session->status == 0;
}

DBI_BIND* describe_binds(obthis* s, RTDB_CONNECTION* c, DBI_SESSION* session, OB_RTINST* transaction, long* count,
                         bool* failed)
{
    *count = 0;
    *failed = false;
    long items = 0;
    DBI_GetSelectItems(session, &items);
    if (session->status != 0) {
        rtdb_check_status(s, session, transaction, 0);
        *failed = true;
        return nullptr;
    }
    // No columns is not a failure: the null comes back with *failed still false, which is how a
    // caller tells the two apart.
    if (items <= 0)
        return nullptr;
    auto* binds = static_cast<DBI_BIND*>(qwstg_alc(s->storage, sizeof(DBI_BIND) * items, s->statement_pool));
    if (!binds) {
        *failed = true;
        return nullptr;
    }
    memset(binds, 0, sizeof(DBI_BIND) * items);
    DBI_GetSelectInfo(session, binds, items);
    for (long i = 0; i < items; ++i) {
        if (binds[i].length < kMinimumBuffer)
            binds[i].length = kMinimumBuffer;
        // A column of length 10 is raised to 40 and gets 41 zeroed bytes, so a value that fills
        // the whole length still ends in a zero byte.
        binds[i].data = qwstg_alc(s->storage, static_cast<size_t>(binds[i].length) + 1, s->statement_pool);
        binds[i].indicator = static_cast<int32_t*>(qwstg_alc(s->storage, sizeof(int32_t), s->statement_pool));
        if (binds[i].data)
            memset(binds[i].data, 0, static_cast<size_t>(binds[i].length) + 1);
        if (binds[i].indicator)
            *binds[i].indicator = 0;
    }
    // This completes the deferred path of run_text, where the statement was prepared but not yet
    // bound.
    if (c->needs_execute) {
        ask(session, DBIREQ_BOUND);
        if (rtdb_check_status(s, session, transaction, 0)) {
            free_binds(s, binds, items);
            *failed = true;
            return nullptr;
        }
    }
    *count = items;
    return binds;
}

OB_RTINST* statement_transaction(obthis* s, const Descriptor& d, OB_RTINST* operand)
{
    if (operand && d.valid() && d.dynamic_cursor())
        return object_field(s, operand, RTDB_SA_TRANSACTION);
    return operand;
}

RTDB_CONNECTION* cursor_connection(obthis* s, OB_RTINST* operand, void* cursor, OB_RTINST** transaction,
                                   long* answer)
{
    *transaction = nullptr;
    *answer = 1;
    if (!operand || !cursor) {
        *answer = rt_error(s, kNullObject);
        return nullptr;
    }
    *transaction = statement_transaction(s, Descriptor::at_record(s, cursor), operand);
    if (!*transaction) {
        *answer = rt_error(s, kNotPrepared);
        return nullptr;
    }
    // A null from here leaves *answer at 1, so callers can return *answer unchanged.
    return rtdb_transaction_resolve(s, *transaction, 1);
}

}  // namespace qw::esql
