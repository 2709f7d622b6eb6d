/* The embedded-SQL runtime as the SQL instructions reach it: the rtdb_* entries of the database
 * layer above the interpreter, one row each, filled in qwcore's wiring file. Every statement row
 * answers 1 for success; on failure the runtime raises its own runtime error and answers what
 * raising answered. rtdb_pop_hostvars pops n value-stack entries into a new array of value nodes
 * (freed by the caller with qwstg_fee); rtdb_pop_string pops a string value or a constant-pool
 * string and answers its text, which the instruction releases after the statement when the entry
 * was a temporary (OT_ENTRY_TEMPORARY); a char value or char array is answered as a new string,
 * which the instruction always releases (null when the conversion failed). An SQL instruction whose rows are missing ends the routine with
 * the internal error 25010 and a trace line naming the opcode: no statement is skipped silently.
 * Part of the interpreter's front door (interpreter/interpreter.h); include that. */
#ifndef QW_INTERPRETER_VALUES_SQL_HOOKS_H
#define QW_INTERPRETER_VALUES_SQL_HOOKS_H

#include "foundation/foundation.h"
#include "objects/objects.h"

struct OT_DATA_NODE;
struct DBI_SESSION;

/* The statement reference (operand words 1 and 2) and the objects of the statements (transaction,
 * cursor, procedure, dynamic statement, descriptor: the data words of their entries). */
typedef unsigned long RTDB_STMT;
typedef void* RTDB_OBJECT;

#define RT_SQL_HOOKS_TABLE(X)                                                                                  \
    X(optional, long, rtdb_start, (obthis * s, RTDB_OBJECT transaction))                                       \
    X(optional, long, rtdb_commit, (obthis * s, RTDB_OBJECT transaction))                                      \
    X(optional, long, rtdb_rollback, (obthis * s, RTDB_OBJECT transaction))                                    \
    X(optional, long, rtdb_stop, (obthis * s, RTDB_OBJECT transaction))                                        \
    X(optional, long, rtdb_close, (obthis * s, RTDB_OBJECT transaction, RTDB_OBJECT cursor))                   \
    X(optional, long, rtdb_open,                                                                               \
      (obthis * s, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction, RTDB_OBJECT cursor))          \
    X(optional, long, rtdb_execute,                                                                            \
      (obthis * s, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction, RTDB_OBJECT procedure))       \
    X(optional, long, rtdb_delete,                                                                             \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction))              \
    X(optional, long, rtdb_update,                                                                             \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction))              \
    X(optional, long, rtdb_insert,                                                                             \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction))              \
    X(optional, long, rtdb_fetch,                                                                              \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction,               \
       RTDB_OBJECT cursor))                                                                                    \
    X(optional, long, rtdb_deletewithcurs,                                                                     \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction,               \
       RTDB_OBJECT cursor))                                                                                    \
    X(optional, long, rtdb_updatewithcurs,                                                                     \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction,               \
       RTDB_OBJECT cursor))                                                                                    \
    X(optional, long, rtdb_select,                                                                             \
      (obthis * s, RTDB_STMT stmt, unsigned long c, unsigned long d, OT_DATA_NODE* first,                      \
       OT_DATA_NODE* second, RTDB_OBJECT transaction))                                                         \
    X(optional, long, rtdb_selectblob,                                                                         \
      (obthis * s, RTDB_STMT stmt, unsigned long c, unsigned long d, OT_DATA_NODE* first,                      \
       OT_DATA_NODE* second, RTDB_OBJECT transaction))                                                         \
    X(optional, long, rtdb_updateblob,                                                                         \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT transaction,               \
       OT_DATA_NODE* blob))                                                                                    \
    X(optional, long, rtdb_executedyn,                                                                         \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT dynamic))                  \
    X(optional, long, rtdb_opendyn,                                                                            \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT dynamic,                   \
       RTDB_OBJECT cursor))                                                                                    \
    X(optional, long, rtdb_execdynproc,                                                                        \
      (obthis * s, RTDB_STMT stmt, unsigned long n, OT_DATA_NODE* vars, RTDB_OBJECT dynamic,                   \
       RTDB_OBJECT procedure))                                                                                 \
    X(optional, long, rtdb_prepare, (obthis * s, RTDB_OBJECT dynamic, const char* text, RTDB_OBJECT transaction)) \
    X(optional, long, rtdb_describe, (obthis * s, RTDB_OBJECT dynamic, RTDB_OBJECT descriptor))                \
    X(optional, long, rtdb_executeimmed, (obthis * s, const char* text, RTDB_OBJECT transaction))              \
    X(optional, long, rtdb_execdynwithdesc, (obthis * s, RTDB_STMT stmt, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c)) \
    X(optional, long, rtdb_fetchwithdesc, (obthis * s, RTDB_STMT stmt, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c)) \
    X(optional, long, rtdb_opendynwithdesc, (obthis * s, RTDB_STMT stmt, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c)) \
    X(optional, OT_DATA_NODE*, rtdb_pop_hostvars, (obthis * s, unsigned long n))                              \
    X(optional, char*, rtdb_pop_string, (obthis * s))                                                          \
    /* the driver session block of a connected transaction object (null when it is not                         \
       connected); without the row a remote procedure call raises 25708 */                                     \
    X(optional, struct DBI_SESSION*, rtdb_transaction_resolve,                                                 \
      (obthis * s, RTDB_OBJECT transaction, long required))                                                    \
    /* the transaction object's status fields from the block after a remote procedure call */                  \
    X(optional, void, rtdb_set_status, (obthis * s, RTDB_OBJECT transaction, struct DBI_SESSION* session))

QW_HOOK_ROWS(RT_SQL_HOOKS, RT_SQL_HOOKS_TABLE)

void rt_install_sql_hooks(const RT_SQL_HOOKS& hooks);
const RT_SQL_HOOKS& rt_sql_hooks();
RT_SQL_HOOKS rt_exchange_sql_hooks(const RT_SQL_HOOKS& hooks);

#endif
