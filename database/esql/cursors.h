/* The cursor entries of a connection (cursors.cpp). Internal to database/esql. */
#ifndef QW_DATABASE_ESQL_CURSORS_H
#define QW_DATABASE_ESQL_CURSORS_H

#include "database/esql/internal.h"

namespace qw::esql {

/* Frees an array of bind records with their data and indicator buffers. */
void free_binds(obthis* s, DBI_BIND* binds, long count);
/* The open entry of that name and scope (kind 0: either kind), or null. */
RTDB_CURSOR* find_cursor(RTDB_CONNECTION* connection, const char* name, uint32_t scope, long kind);
RTDB_CURSOR* add_cursor(obthis* s, RTDB_CONNECTION* connection, const char* name, uint32_t scope, long kind);
/* The entry's own cursor session, else the connection's. */
DBI_SESSION* cursor_session(RTDB_CONNECTION* connection, RTDB_CURSOR* cursor);
/* Removes the entry: its cursor session cancelled and disconnected (else the connection's
 * session cancelled), its bind records, name and entry freed. */
void close_cursor(obthis* s, RTDB_CONNECTION* connection, RTDB_CURSOR* cursor);

}  // namespace qw::esql

#endif
