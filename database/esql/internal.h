/* Shared inside the embedded-SQL runtime: field access of the transaction, staging and
 * description objects, driver questions, the connection list, the statement descriptors of the
 * routine's data and the cursor entries. Relies on the front door (esql.h). */
#ifndef QW_DATABASE_ESQL_INTERNAL_H
#define QW_DATABASE_ESQL_INTERNAL_H

#include <string>

#include "database/esql/esql.h"
#include "objects/instances/local/local.h"

namespace qw::esql {

constexpr long kNullObject = 20502;
constexpr long kNotPrepared = 20520;

/* ---- fields */
/* The text of a string field, "" for a null (the field keeps it). */
const char* text_field(obthis* s, OB_RTINST* object, unsigned long index);
/* A copy of text stored in a string field (null stores a null string). */
void set_text_field(obthis* s, OB_RTINST* object, unsigned long index, const char* text);
long long_field(obthis* s, OB_RTINST* object, unsigned long index);
void set_long_field(obthis* s, OB_RTINST* object, unsigned long index, long value);
/* The object held in a field (null when none). */
OB_RTINST* object_field(obthis* s, OB_RTINST* object, unsigned long index);

/* ---- the driver */
/* Asks an attribute request and answers the driver's answer word. */
uintptr_t ask(DBI_SESSION* session, long request);
/* Field 15 = a copy of the driver's return data. */
void copy_return_data(obthis* s, OB_RTINST* transaction, DBI_SESSION* session);
/* Status -1 with a text of the string table, no native code and no rows. */
void fail(obthis* s, OB_RTINST* transaction, long string_id);
/* Status 0 (or code) with an empty text. */
void succeed(obthis* s, OB_RTINST* transaction, long code = 0);

/* ---- connections */
/* The connection record that holds this driver session, or null. */
RTDB_CONNECTION* connection_of_session(obthis* s, DBI_SESSION* session);
/* Removes the record from the session's list and frees it (the list goes with the last one). */
void remove_connection(obthis* s, RTDB_CONNECTION* connection);
/* Commit (1) or roll back as the DBParm says, unless a server controls the session. */
void end_for_disconnect(DBI_SESSION* session);
/* Tells the session's grids and data stores that the driver session goes. */
void broadcast_gone(obthis* s, DBI_SESSION* session);

/* ---- the transaction pool (pool.cpp) */
struct Pool;
Pool* pool_of(obthis* s);
/* A driver session from the pool for CONNECT; *fresh tells that it still needs DBI_Connect. A
 * failure session (status 999, *exhausted set; the caller frees it) when the pool is exhausted or
 * the wait timed out. */
DBI_SESSION* pool_connect(obthis* s, Pool* pool, const char* const values[9], unsigned long flags, bool* fresh,
                          bool* exhausted);
/* The end of a pooled log-in that CONNECT made: success keeps the session in its entry. */
void pool_connected(obthis* s, Pool* pool, DBI_SESSION* session, bool ok);
/* DISCONNECT: the session goes back to the pool; false when no entry of the pool holds it. */
bool pool_return(obthis* s, Pool* pool, DBI_SESSION* session);
bool pool_holds(obthis* s, Pool* pool, DBI_SESSION* session);
bool pool_full(obthis* s);
/* The run end of a root session: every pooled session disconnected, the slot set to -1. */
void pool_shutdown(obthis* s);
/* A zeroed failure block of the pool (status 999, return code -1) in the session's storage. */
DBI_SESSION* failure_session(obthis* s);

/* ---- cursors (cursors.cpp) */
/* Closes every open cursor and procedure of the connection. */
void close_all_cursors(obthis* s, RTDB_CONNECTION* connection);

}  // namespace qw::esql

#endif
