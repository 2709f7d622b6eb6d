/* Helpers shared by the files of the database interface: the driver call, the interface's own
 * failures and the owned texts of a block. Not a front door: only database/ includes it. */
#ifndef QW_DATABASE_DBI_INTERNAL_H
#define QW_DATABASE_DBI_INTERNAL_H

#include "database/dbi/dbi.h"

namespace qw::dbi {

/* Stores the request and calls the driver; a block without a bound entry fails with the
 * not-supported text instead. */
void call(DBI_SESSION* s, long request);
/* Status 999, return code -1 and the message text id, formatted with arg when it has "%s". */
void fail(DBI_SESSION* s, long message_id, const char* arg = nullptr);
/* The message text of id: qwcore's string resource, else the built-in text ("" when unknown). */
const char* message_text(long id, char* buffer, size_t size);
inline bool is_error(const DBI_SESSION* s)
{
    return !(s->status == 0 || s->status == 1 || s->status == 2);
}
/* An owned copy in the block's storage (null for null). */
char* dup(DBI_SESSION* s, const char* text);
/* Replaces an owned text of the block (the old copy is freed). */
void set_text(DBI_SESSION* s, char*& field, const char* text);
void free_text(DBI_SESSION* s, char*& field);
/* Copies at most size - 1 bytes and a NUL, never cutting a double-byte character. */
void copy_text(char* dst, size_t size, const char* src);
/* Case-insensitive, code-page aware comparison of two names. */
bool same_name(const char* a, const char* b);

/* The transaction server as the interface sees it (hooks installed by the OLE layer). */
bool txn_server_hosts();
bool txn_server_bound(DBI_SESSION* s);
void txn_disable_commit();
void txn_enable_commit();
void txn_set_complete();
void txn_set_abort();
long txn_owns_connection(const char* dbms, long has_cache_name);

/* The table-list cache file of the session goes away (catalog). */
void delete_table_cache(DBI_SESSION* s);
/* Frees a driver's column record: its owned texts, then the record, wiped (the shared table record
 * stays). */
void free_column_record(qwstg_context* storage, DBI_COLUMN* column);
/* The table-list cache of a dialog connect: its lifetime from the product INI (TableListCache of
 * section "database", 1800 seconds by default, 0 none) and a temporary file. */
void cache_table_lists_start(DBI_SESSION* s);

/* DBParm texts: the entry list (null for an absent or blank text), look-up, release. */
shlist* parse_parm_text(qwstg_context* storage, const char* text);
DBI_PARM* find_parm(shlist* list, const char* name);
void free_parm_list(qwstg_context* storage, shlist*& list);
bool parm_is_yes(const DBI_PARM* parm);

/* Process-wide thread-safe flag (set, never cleared). */
extern volatile long g_thread_safe;

} // namespace qw::dbi

#endif
