// The embedded-SQL statement instructions: each pops its operands (the transaction, cursor,
// procedure, dynamic statement and descriptor objects, the SQL text, the host variables), hands
// them with the statement reference of its operand words to the embedded-SQL runtime, frees the
// host-variable arrays and answers the runtime's result. The SQL trace events bracket the call.
// Without the runtime's rows an instruction ends the routine with 25010 and says why.
// Relies on the embedded-SQL rows (values/sql_hooks.h), the value stack and the trace events.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"

namespace {

constexpr long kBefore = 1, kAfter = 2;

const RT_SQL_HOOKS& db() { return rt_sql_hooks(); }

RTDB_OBJECT pop_object(obthis* s) { return ot_node_ptr(&ot_stack_pop(s)->node); }
RTDB_STMT statement_of(const unsigned short* ins) { return rt_operand32(ins, 1); }

// Host variables popped into an array of the runtime's, freed after the statement.
class HostVars {
public:
    HostVars(obthis* s, unsigned long n) : s_(s), vars_(db().rtdb_pop_hostvars(s, n)) {}
    ~HostVars()
    {
        if (vars_)
            qwstg_fee(s_->storage, vars_);
    }
    HostVars(const HostVars&) = delete;
    HostVars& operator=(const HostVars&) = delete;
    operator OT_DATA_NODE*() const { return vars_; }

private:
    obthis* s_;
    OT_DATA_NODE* vars_;
};

// The SQL text of PREPARE and EXECUTE IMMEDIATE, popped from the top of the stack. The
// instructions have no free operand: a text made for the statement (a join, a call's result, a
// conversion) is released after it, a variable's own text is left alone; so is a char array made
// for it (a call's result, a conversion from a string). A char value's text is always a new
// string, converted by the runtime. The runtime copies the text for the statement, so nothing
// refers to it afterwards.
class SqlText {
public:
    explicit SqlText(obthis* s) : s_(s)
    {
        const OT_STACK_ENTRY* e = ot_stack_top(s, 1);
        node_ = e->node;
        const bool array = ot_node_is_array(&node_);
        temporary_ = e->lvalue == OT_ENTRY_TEMPORARY && !ot_node_is_null(&node_) &&
                     (array ? node_.type == OT_TYPE_CHAR : node_.type == OT_TYPE_STRING);
        const bool converted = node_.type == OT_TYPE_CHAR && !ot_node_is_null(&node_);
        char* text = db().rtdb_pop_string(s);
        owned_ = converted ? text : nullptr;
        text_ = text ? text : "";
    }
    ~SqlText()
    {
        if (temporary_ && ot_node_is_array(&node_))
            ot_free_array(s_, &node_);
        else if (temporary_)
            ot_free_val_ptr(s_, &node_);
        if (owned_)
            qwstg_fee(s_->storage, owned_);
    }
    SqlText(const SqlText&) = delete;
    SqlText& operator=(const SqlText&) = delete;
    operator const char*() const { return text_; }

private:
    obthis* s_;
    OT_DATA_NODE node_;
    bool temporary_;
    char* owned_;  // the string a char value was converted into
    const char* text_;
};

long unavailable(obthis* s, const unsigned short* ins)
{
    rt_trace(s, 0, "Embedded SQL is not available to run opcode %u\n", static_cast<unsigned>(*ins));
    rt_error(s, RT_ERR_NOOP);
    return 0;
}

void trace_sql(obthis* s, const unsigned short* ins, long sub_kind)
{
    if (rt_trace_event_wanted(s, RT_TRACE_SQL) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, RT_ACTIVITY_SQL, sub_kind, *ins, 0, 0);
}

// Runs one statement: the row (and the host-variable row when the statement pops variables) must
// be there; `call` pops the operands and calls the row. Some statements succeed on any non-zero
// answer.
template <class Row, class Call>
long statement(obthis* s, const unsigned short* ins, Row row, bool pops_vars, Call call, bool nonzero = false)
{
    if (!row || (pops_vars && !db().rtdb_pop_hostvars))
        return unavailable(s, ins);
    trace_sql(s, ins, kBefore);
    const long answer = call(row);
    trace_sql(s, ins, kAfter);
    return nonzero ? (answer != 0 ? 1 : 0) : answer;
}

// Transaction statements: the popped transaction.
template <class Row>
long on_transaction(obthis* s, const unsigned short* ins, Row row)
{
    return statement(s, ins, row, false, [&](Row r) { return r(s, pop_object(s)); });
}

// DELETE, UPDATE, INSERT: the transaction, then n host variables.
template <class Row>
long on_rows(obthis* s, const unsigned short* ins, Row row)
{
    return statement(s, ins, row, true, [&](Row r) {
        RTDB_OBJECT transaction = pop_object(s);
        const unsigned long n = rt_operand(ins, 3);
        HostVars vars(s, n);
        return r(s, statement_of(ins), n, vars, transaction);
    });
}

// FETCH and the cursor forms of DELETE and UPDATE: the transaction, the cursor, n host variables.
template <class Row>
long on_cursor(obthis* s, const unsigned short* ins, Row row)
{
    return statement(s, ins, row, true, [&](Row r) {
        RTDB_OBJECT transaction = pop_object(s);
        RTDB_OBJECT cursor = pop_object(s);
        const unsigned long n = rt_operand(ins, 3);
        HostVars vars(s, n);
        return r(s, statement_of(ins), n, vars, transaction, cursor);
    });
}

// SELECT and SELECTBLOB: the transaction, c host variables, d host variables.
template <class Row>
long on_select(obthis* s, const unsigned short* ins, Row row)
{
    return statement(
        s, ins, row, true,
        [&](Row r) {
            RTDB_OBJECT transaction = pop_object(s);
            const unsigned long c = rt_operand(ins, 3), d = rt_operand(ins, 4);
            HostVars first(s, c);
            HostVars second(s, d);
            return r(s, statement_of(ins), c, d, first, second, transaction);
        },
        true);
}

// OPENDYN and EXECDYNPROC: the dynamic statement, the cursor or procedure, n host variables.
template <class Row>
long on_dynamic(obthis* s, const unsigned short* ins, Row row)
{
    return statement(s, ins, row, true, [&](Row r) {
        RTDB_OBJECT dynamic = pop_object(s);
        RTDB_OBJECT other = pop_object(s);
        const unsigned long n = rt_operand(ins, 3);
        HostVars vars(s, n);
        return r(s, statement_of(ins), n, vars, dynamic, other);
    });
}

// The three descriptor statements: three objects, handed on as top, third, second.
template <class Row>
long on_descriptor(obthis* s, const unsigned short* ins, Row row)
{
    return statement(s, ins, row, false, [&](Row r) {
        RTDB_OBJECT first = pop_object(s);
        RTDB_OBJECT second = pop_object(s);
        RTDB_OBJECT third = pop_object(s);
        return r(s, statement_of(ins), first, third, second);
    });
}

}  // namespace

#define QW_SQL(name, body)                                                                             \
    long QWAPI name(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long) \
    {                                                                                                  \
        return body;                                                                                   \
    }

QW_SQL(sm_dbstart, on_transaction(s, ins, db().rtdb_start))
QW_SQL(sm_dbcommit, on_transaction(s, ins, db().rtdb_commit))
QW_SQL(sm_dbrollback, on_transaction(s, ins, db().rtdb_rollback))
QW_SQL(sm_dbstop, on_transaction(s, ins, db().rtdb_stop))
QW_SQL(sm_dbdelete, on_rows(s, ins, db().rtdb_delete))
QW_SQL(sm_dbupdate, on_rows(s, ins, db().rtdb_update))
QW_SQL(sm_dbinsert, on_rows(s, ins, db().rtdb_insert))
QW_SQL(sm_dbfetch, on_cursor(s, ins, db().rtdb_fetch))
QW_SQL(sm_dbdeletewithcurs, on_cursor(s, ins, db().rtdb_deletewithcurs))
QW_SQL(sm_dbupdatewithcurs, on_cursor(s, ins, db().rtdb_updatewithcurs))
QW_SQL(sm_dbselect, on_select(s, ins, db().rtdb_select))
QW_SQL(sm_dbselectblob, on_select(s, ins, db().rtdb_selectblob))
QW_SQL(sm_dbopendyn, on_dynamic(s, ins, db().rtdb_opendyn))
QW_SQL(sm_dbexecdynproc, on_dynamic(s, ins, db().rtdb_execdynproc))
QW_SQL(sm_dbexecdynwithdesc, on_descriptor(s, ins, db().rtdb_execdynwithdesc))
QW_SQL(sm_dbfetchwithdesc, on_descriptor(s, ins, db().rtdb_fetchwithdesc))
QW_SQL(sm_dbopendynwithdesc, on_descriptor(s, ins, db().rtdb_opendynwithdesc))

long QWAPI sm_dbclose(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return statement(s, ins, db().rtdb_close, false, [&](auto r) {
        RTDB_OBJECT transaction = pop_object(s);
        RTDB_OBJECT cursor = pop_object(s);
        return r(s, transaction, cursor);
    });
}

// OPEN of a cursor and EXECUTE of a procedure: n host variables, the transaction, the cursor or
// procedure.
template <class Row>
long open_or_execute(obthis* s, const unsigned short* ins, Row row)
{
    return statement(s, ins, row, true, [&](Row r) {
        const unsigned long n = rt_operand(ins, 1);
        HostVars vars(s, n);
        RTDB_OBJECT transaction = pop_object(s);
        RTDB_OBJECT other = pop_object(s);
        return r(s, n, vars, transaction, other);
    });
}

QW_SQL(sm_dbopen, open_or_execute(s, ins, db().rtdb_open))
QW_SQL(sm_dbexecute, open_or_execute(s, ins, db().rtdb_execute))

long QWAPI sm_dbupdateblob(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return statement(
        s, ins, db().rtdb_updateblob, true,
        [&](auto r) {
            RTDB_OBJECT transaction = pop_object(s);
            const unsigned long n = rt_operand(ins, 3);
            HostVars vars(s, n);
            OT_DATA_NODE blob = ot_stack_pop(s)->node;
            return r(s, statement_of(ins), n, vars, transaction, &blob);
        },
        true);
}

long QWAPI sm_dbexecutedyn(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return statement(s, ins, db().rtdb_executedyn, true, [&](auto r) {
        const unsigned long n = rt_operand(ins, 3);
        HostVars vars(s, n);
        RTDB_OBJECT dynamic = pop_object(s);
        return r(s, statement_of(ins), n, vars, dynamic);
    });
}

long QWAPI sm_dbprepare(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (!db().rtdb_pop_string)
        return unavailable(s, ins);
    return statement(s, ins, db().rtdb_prepare, false, [&](auto r) {
        RTDB_OBJECT transaction = pop_object(s);
        SqlText text(s);
        RTDB_OBJECT dynamic = pop_object(s);
        return r(s, dynamic, text, transaction);
    });
}

long QWAPI sm_dbdescribe(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return statement(s, ins, db().rtdb_describe, false, [&](auto r) {
        RTDB_OBJECT descriptor = pop_object(s);
        RTDB_OBJECT dynamic = pop_object(s);
        return r(s, dynamic, descriptor);
    });
}

long QWAPI sm_dbexecuteimmed(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (!db().rtdb_pop_string)
        return unavailable(s, ins);
    return statement(s, ins, db().rtdb_executeimmed, false, [&](auto r) {
        RTDB_OBJECT transaction = pop_object(s);
        SqlText text(s);
        return r(s, text, transaction);
    });
}
