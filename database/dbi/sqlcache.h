/* The per-connection statement cache that drivers use from their prepare and close logic; part
 * of the session's life (started at connect, ended first by a disconnect). Included through
 * the front door dbi.h. */
#ifndef QW_DATABASE_DBI_SQLCACHE_H
#define QW_DATABASE_DBI_SQLCACHE_H

#include "database/dbi/driver_protocol.h"

QW_EXTERN_C_BEGIN

typedef struct DBI_SQLCACHE {
    shlist* entries;        /* most recently made available first */
    unsigned long maximum;
    unsigned long hits;
    unsigned long misses;
    unsigned long spare;
} DBI_SQLCACHE;

typedef struct DBI_SQLCACHE_ENTRY {
    char* sql;              /* without leading blanks */
    shlist* columns;        /* column summaries, or null */
    void* spare1;
    void* driver_data;      /* the driver's prepared statement */
    unsigned long uses;
    unsigned long spare2[2];
    unsigned char spare3[2];
} DBI_SQLCACHE_ENTRY;

long QWAPI DBI_SQLCacheBegin(DBI_SESSION* session, unsigned long maximum, DBI_SQLCACHE** cache);
long QWAPI DBI_SQLCacheEnd(DBI_SESSION* session, DBI_SQLCACHE* cache);
long QWAPI DBI_SQLCacheFlushEntries(DBI_SESSION* session, DBI_SQLCACHE* cache);
long QWAPI DBI_SQLCacheDiscardEntry(DBI_SESSION* session, DBI_SQLCACHE_ENTRY* entry, long free_entry);
long QWAPI DBI_SQLCacheRegisterSQLStatement(DBI_SESSION* session, const char* sql, void* driver_data,
                                            DBI_SQLCACHE_ENTRY** entry);
long QWAPI DBI_SQLCacheRegisterDescribe(DBI_SESSION* session, DBI_SQLCACHE_ENTRY* entry, shlist* columns);
long QWAPI DBI_SQLCacheRequestSqlStatement(DBI_SESSION* session, DBI_SQLCACHE* cache, const char* sql,
                                           DBI_SQLCACHE_ENTRY** entry);
shlist* QWAPI DBI_SQLCacheRequestDescribe(DBI_SESSION* session, DBI_SQLCACHE_ENTRY* entry);
long QWAPI DBI_SQLCacheMakeSQLStatementAvailable(DBI_SESSION* session, DBI_SQLCACHE_ENTRY* entry,
                                                 DBI_SQLCACHE* cache);
long QWAPI DBI_SQLCacheSetSelectCacheSize(DBI_SESSION* session);
const char* QWAPI DBI_SQLCacheStatistics(DBI_SESSION* session, long store);

QW_EXTERN_C_END

#ifdef __cplusplus
namespace qw::dbi {
/* At log-in, connect and dialog connect: a cache of maximum 0 when there is none, then SQLCache. */
void cache_start(DBI_SESSION* s);
/* First step of a disconnect: the cache ends and sql_cache is cleared. */
void cache_end(DBI_SESSION* s);
} // namespace qw::dbi
#endif

#endif
