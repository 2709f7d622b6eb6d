/* Front door of the embedded-SQL runtime: the transaction objects' connections to their driver
 * sessions, the transaction pool of a root session, the statements and cursors behind the SQL
 * instructions of scripts, dynamic SQL through the staging and description areas, the blob
 * statements, and the description area's built-ins.
 *
 * Every statement function answers 1 (the script goes on), or what raising a runtime error
 * answered: 20502 for a null object, 20520 for a staging area without a transaction. Every other
 * outcome reaches the script through the transaction object's status fields (8 code, 9 rows, 10
 * native code, 11 text, 15 return data).
 *
 * Relies on the database interface (database/dbi), the local objects' field interface, the
 * interpreter's value nodes, reference packs and runtime errors, the root lock of the session and
 * the window layer's broadcast. */
#ifndef QW_DATABASE_ESQL_ESQL_H
#define QW_DATABASE_ESQL_ESQL_H

#include <stddef.h>
#include <stdint.h>

#include "database/dbi/dbi.h"
#include "interpreter/interpreter.h"

/* Fields of a transaction object, by index. */
enum {
    RTDB_TR_DBMS = 1,
    RTDB_TR_CONNECT_A = 2,
    RTDB_TR_CONNECT_B = 3,
    RTDB_TR_CONNECT_C = 4,
    RTDB_TR_LOGIN_B = 5,
    RTDB_TR_LOGIN_C = 6,
    RTDB_TR_LOGIN_A = 7,
    RTDB_TR_CODE = 8,
    RTDB_TR_ROWS = 9,
    RTDB_TR_NATIVE = 10,
    RTDB_TR_TEXT = 11,
    RTDB_TR_CONNECT_D = 12,
    RTDB_TR_AUTOCOMMIT = 13,
    RTDB_TR_DBPARM = 14,
    RTDB_TR_RETURN_DATA = 15
};

/* Fields of the dynamic staging area and of the dynamic description area. */
enum { RTDB_SA_TEXT = 1, RTDB_SA_MARKERS = 2, RTDB_SA_TRANSACTION = 3 };
#define RTDB_DA_INPUTS 1
#define RTDB_DA_INPUT_TYPES 2
#define RTDB_DA_INPUT_BASE 2 /* input values of parameter type t: field t + 2 */
#define RTDB_DA_OUTPUTS 15
#define RTDB_DA_OUTPUT_TYPES 16
#define RTDB_DA_OUTPUT_BASE 16 /* output values of parameter type t: field t + 16 */
/* The parameter-type enumeration of the description area (type word 16453). */
enum {
    RTDB_PT_INTEGER = 1, RTDB_PT_LONG, RTDB_PT_REAL, RTDB_PT_DOUBLE, RTDB_PT_DECIMAL, RTDB_PT_STRING,
    RTDB_PT_BOOLEAN, RTDB_PT_UINT, RTDB_PT_ULONG, RTDB_PT_DATE, RTDB_PT_TIME, RTDB_PT_DATETIME,
    RTDB_PT_COUNT = RTDB_PT_DATETIME
};
#define RTDB_PARAMETER_TYPE_ENUM 16453u

/* Status texts of the runtime (string ids of qwcore's table). */
enum {
    RTDB_MSG_NONE = 25011, /* no text: success statuses clear the error text */
    RTDB_MSG_CURSOR_NOT_OPEN = 25012,
    RTDB_MSG_NO_RESULTS = 25013,
    RTDB_MSG_CURSOR_OPEN = 25703,
    RTDB_MSG_PROCEDURE_EXECUTED = 25704,
    RTDB_MSG_COLUMN_MISMATCH = 25705,
    RTDB_MSG_MORE_THAN_ONE_ROW = 25706,
    RTDB_MSG_NOT_CONNECTED = 25708,
    RTDB_MSG_ALREADY_CONNECTED = 25709,
    RTDB_MSG_NO_POSITIONED = 25712,
    RTDB_MSG_MARKER_MISMATCH = 25713,
    RTDB_MSG_NO_SCROLL = 25714,
    RTDB_MSG_NEEDS_DESCRIPTOR = 25715,
    RTDB_MSG_NOT_A_BLOB = 25716,
    RTDB_MSG_EMPTY_BLOB = 25717,
    RTDB_MSG_POOL_EXHAUSTED = 25718
};

#pragma pack(push, 1)

/* The record that ties a connected transaction object to its driver session: 54 bytes, one per
 * connected object in the session's connection list. */
typedef struct RTDB_CONNECTION {
    int32_t autocommit;        /*  0 */
    int32_t positioned;        /*  4: request 95, WHERE CURRENT OF supported */
    int32_t attr_86;           /*  8: request 86 */
    int32_t cursors_share;     /* 12: request 112, cursors share the connection */
    char blank_text[2];        /* 16: " ", the text of a PREPARE that gives none */
    OB_RTINST* transaction;    /* 18 */
    DBI_SESSION* session;      /* 22 */
    shlist* cursors;           /* 26: RTDB_CURSOR entries, null when none */
    int32_t defer_describe;    /* 30: request 157 */
    int32_t needs_execute;     /* 34: request 175 */
    int32_t outside;           /* 38: registered by rtdb_set_transaction, never disconnected here */
    int32_t bind_style;        /* 42: request 223: 0 literals, 1 ":n", other "?" */
    shlist* pending;           /* 46: DBI_PARAM entries for the next prepare */
    int32_t dq_literals;       /* 50: string literals in double quotes */
} RTDB_CONNECTION;

/* An open cursor or executed procedure of a connection: 24 bytes. */
typedef struct RTDB_CURSOR {
    DBI_BIND* binds;           /*  0 */
    DBI_SESSION* session;      /*  4: its own cursor session, or null */
    int32_t bind_count;        /*  8 */
    int32_t kind;              /* 12: RTDB_KIND_CURSOR or RTDB_KIND_PROCEDURE */
    char* name;                /* 16 */
    uint32_t scope;            /* 20 */
} RTDB_CURSOR;

#pragma pack(pop)

enum { RTDB_KIND_CURSOR = 1, RTDB_KIND_PROCEDURE = 3 };

#ifdef __cplusplus
static_assert(sizeof(RTDB_CONNECTION) == 54, "connection record");
static_assert(offsetof(RTDB_CONNECTION, blank_text) == 16 && offsetof(RTDB_CONNECTION, transaction) == 18 &&
                  offsetof(RTDB_CONNECTION, session) == 22 && offsetof(RTDB_CONNECTION, cursors) == 26 &&
                  offsetof(RTDB_CONNECTION, defer_describe) == 30 && offsetof(RTDB_CONNECTION, needs_execute) == 34 &&
                  offsetof(RTDB_CONNECTION, outside) == 38 && offsetof(RTDB_CONNECTION, bind_style) == 42 &&
                  offsetof(RTDB_CONNECTION, pending) == 46 && offsetof(RTDB_CONNECTION, dq_literals) == 50,
              "connection record fields");
static_assert(sizeof(RTDB_CURSOR) == 24 && offsetof(RTDB_CURSOR, kind) == 12 && offsetof(RTDB_CURSOR, scope) == 20,
              "open cursor entry");
#endif

QW_EXTERN_C_BEGIN

/* ---- transaction objects and connections */
long QWAPI rtdb_start(obthis* s, OB_RTINST* transaction);
long QWAPI rtdb_stop(obthis* s, OB_RTINST* transaction);
long QWAPI rtdb_commit(obthis* s, OB_RTINST* transaction);
long QWAPI rtdb_rollback(obthis* s, OB_RTINST* transaction);
/* The connection record of the transaction object, or null. With required set a missing record
 * sets the status "not connected"; with required 0 a found one sets "already connected". */
RTDB_CONNECTION* QWAPI rtdb_transaction_resolve(obthis* s, OB_RTINST* transaction, long required);
/* Fields 8 (code), 10 (native), 9 (rows) and 11: the text of string id when it is non-zero (25011
 * has none), else a copy of text. */
void QWAPI rtdb_set_status(obthis* s, OB_RTINST* transaction, long code, long native, long rows, long string_id,
                           const char* text);
/* After a driver request: 1 when the driver reported a failure (copied to the status fields),
 * else 0 with code 0 and the rows when want_rows is set. */
long QWAPI rtdb_check_status(obthis* s, DBI_SESSION* session, OB_RTINST* transaction, long want_rows);
void QWAPI rtdb_reset_autocommit(obthis* s, RTDB_CONNECTION* connection, long value);
/* With a driver session, registers it as the object's connection (never disconnected here);
 * without one, forgets the object's record. */
void QWAPI rtdb_set_transaction(obthis* s, OB_RTINST* transaction, DBI_SESSION* session, long autocommit);
/* The field-update rule of a connected transaction object: field 13 (autocommit) or 14 (DBParm)
 * was written. Other fields and unconnected objects are left alone. */
void QWAPI rtdb_transaction_field_update(obthis* s, OB_RTINST* transaction, unsigned long field);
/* The built-in SetTransPool(minimum, maximum, wait seconds): the integer 1 created, -1 not. */
long QWAPI rtdb_set_trans_pool(obthis* s, unsigned long argument_count);
/* The end of a run: commit or roll back and disconnect every connected object, end the pool. */
void QWAPI rtdb_disconnect_all(obthis* s);

/* ---- statements (the SQL instructions' entries) */
long QWAPI rtdb_close(obthis* s, OB_RTINST* transaction, OB_RTINST* cursor);
long QWAPI rtdb_open(obthis* s, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction, void* cursor);
long QWAPI rtdb_execute(obthis* s, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction, void* procedure);
long QWAPI rtdb_delete(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction);
long QWAPI rtdb_update(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction);
long QWAPI rtdb_insert(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction);
long QWAPI rtdb_fetch(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* transaction,
                      void* cursor);
long QWAPI rtdb_deletewithcurs(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars,
                               OB_RTINST* transaction, void* cursor);
long QWAPI rtdb_updatewithcurs(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars,
                               OB_RTINST* transaction, void* cursor);
long QWAPI rtdb_select(obthis* s, unsigned long stmt, unsigned long c, unsigned long d, OT_DATA_NODE* inputs,
                       OT_DATA_NODE* outputs, OB_RTINST* transaction);
long QWAPI rtdb_selectblob(obthis* s, unsigned long stmt, unsigned long c, unsigned long d, OT_DATA_NODE* inputs,
                           OT_DATA_NODE* outputs, OB_RTINST* transaction);
long QWAPI rtdb_updateblob(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars,
                           OB_RTINST* transaction, OT_DATA_NODE* blob);
long QWAPI rtdb_executedyn(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* dynamic);
long QWAPI rtdb_opendyn(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* dynamic,
                        void* cursor);
long QWAPI rtdb_execdynproc(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* dynamic,
                            void* procedure);
long QWAPI rtdb_prepare(obthis* s, OB_RTINST* dynamic, const char* text, OB_RTINST* transaction);
long QWAPI rtdb_describe(obthis* s, OB_RTINST* dynamic, OB_RTINST* descriptor);
long QWAPI rtdb_executeimmed(obthis* s, const char* text, OB_RTINST* transaction);
long QWAPI rtdb_execdynwithdesc(obthis* s, unsigned long stmt, void* a, void* b, void* c);
long QWAPI rtdb_fetchwithdesc(obthis* s, unsigned long stmt, void* a, void* b, void* c);
long QWAPI rtdb_opendynwithdesc(obthis* s, unsigned long stmt, void* a, void* b, void* c);
/* n value-stack entries as a new array in stack order, the deepest first (the caller frees it
 * with qwstg_fee); null for n = 0. */
OT_DATA_NODE* QWAPI rtdb_pop_hostvars(obthis* s, unsigned long n);
/* The text of the popped entry (a string value or a constant-pool string); "" for a null. */
char* QWAPI rtdb_pop_string(obthis* s);

/* ---- the description area's built-ins */
long QWAPI fnGetDynamicNumber(obthis* s, unsigned long argument_count);
long QWAPI fnGetDynamicString(obthis* s, unsigned long argument_count);
long QWAPI fnGetDynamicDate(obthis* s, unsigned long argument_count);
long QWAPI fnGetDynamicTime(obthis* s, unsigned long argument_count);
long QWAPI fnGetDynamicDateTime(obthis* s, unsigned long argument_count);
long QWAPI fnSetDynamicParm(obthis* s, unsigned long argument_count);
long QWAPI FN_GetDynamicDateValue(obthis* s, unsigned long argument_count, long result_type);

QW_EXTERN_C_END

#endif
