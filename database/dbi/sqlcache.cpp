/* The per-connection cache of prepared SELECT statements. Drivers register a statement with its
 * prepared handle and column descriptions, ask for it again by text, and give it back when the
 * cursor closes; the least recently given back entry goes first when the cache is full. */
#include <stdio.h>
#include <string.h>
#include "database/dbi/dbi.h"
#include "database/dbi/sqlcache.h"
#include "foundation/foundation.h"

namespace {

#pragma pack(push, 1)
/* Column summary: 16 words taken from a column record. */
struct ColumnSummary {
    char* name;             /* copy of the column record's text at 0 */
    char* text_12;          /* copy of the text at 12 */
    int32_t words_16[7];    /* the words at 16 to 40 */
    int32_t word_88;
    int32_t word_92;
    int32_t word_112;
    int32_t word_116;
    int32_t word_122;
    int32_t spare[2];
};
#pragma pack(pop)
static_assert(sizeof(ColumnSummary) == 64, "column summary");

char g_statistics[128];

const char* skip_leading_blanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return text;
}

void free_summaries(DBI_SESSION* s, shlist*& list)
{
    if (list == nullptr)
        return;
    for (shlist_node* node = list->first; node != nullptr; node = node->next) {
        auto* summary = static_cast<ColumnSummary*>(node->data);
        if (summary->name) qwstg_fee(s->storage, summary->name);
        if (summary->text_12) qwstg_fee(s->storage, summary->text_12);
        qwstg_fee(s->storage, summary);
    }
    shlist_delete(list);
    list = nullptr;
}

/* Tells the driver of an internal error without disturbing the request in progress. */
void report_internal(DBI_SESSION* s, const char* text)
{
    const int32_t request = s->request;
    const int32_t status = s->status;
    const uintptr_t answer = s->answer;
    const uintptr_t arg_ptr = s->arg_ptr;
    s->arg_ptr = reinterpret_cast<uintptr_t>(text);
    s->request = DBIREQ_241;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    s->request = request;
    s->status = status;
    s->answer = answer;
    s->arg_ptr = arg_ptr;
}

bool same_statement(const char* a, const char* b)
{
    if (IsDBCS())
        return CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, a, -1, b, -1) == CSTR_EQUAL && strcmp(a, b) == 0;
    return strcmp(a, b) == 0;
}

} // namespace

long QWAPI DBI_SQLCacheBegin(DBI_SESSION* s, unsigned long maximum, DBI_SQLCACHE** cache)
{
    if (cache != nullptr)
        *cache = nullptr;
    if (s == nullptr)
        return 0;
    auto* c = static_cast<DBI_SQLCACHE*>(qwstg_alc(s->storage, sizeof(DBI_SQLCACHE), s->subpool));
    if (c == nullptr)
        return 0;
    memset(c, 0, sizeof *c);
    c->maximum = maximum;
    c->entries = shlist_new(s->storage, s->subpool);
    if (c->entries == nullptr) {
        qwstg_fee(s->storage, c);
        return 0;
    }
    if (cache != nullptr)
        *cache = c;
    return 0;
}

long QWAPI DBI_SQLCacheDiscardEntry(DBI_SESSION* s, DBI_SQLCACHE_ENTRY* entry, long free_entry)
{
    if (s == nullptr || entry == nullptr)
        return 0;
    s->arg_ptr = reinterpret_cast<uintptr_t>(entry);
    s->arg_int = 0;
    s->request = DBIREQ_247;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    if (entry->sql) qwstg_fee(s->storage, entry->sql);
    free_summaries(s, entry->columns);
    memset(entry, 0, sizeof *entry);
    if (free_entry)
        qwstg_fee(s->storage, entry);
    return 0;
}

long QWAPI DBI_SQLCacheFlushEntries(DBI_SESSION* s, DBI_SQLCACHE* cache)
{
    if (s == nullptr || cache == nullptr || cache->entries == nullptr)
        return 0;
    shlist_get_first(cache->entries);
    while (void* data = shlist_remove(cache->entries))
        DBI_SQLCacheDiscardEntry(s, static_cast<DBI_SQLCACHE_ENTRY*>(data), 1);
    return 0;
}

long QWAPI DBI_SQLCacheEnd(DBI_SESSION* s, DBI_SQLCACHE* cache)
{
    if (s == nullptr || cache == nullptr)
        return 0;
    DBI_SQLCacheFlushEntries(s, cache);
    if (cache->entries) shlist_delete(cache->entries);
    qwstg_fee(s->storage, cache);
    return 0;
}

long QWAPI DBI_SQLCacheRegisterSQLStatement(DBI_SESSION* s, const char* sql, void* driver_data,
                                            DBI_SQLCACHE_ENTRY** entry)
{
    if (entry != nullptr)
        *entry = nullptr;
    if (s == nullptr || sql == nullptr)
        return 0;
    auto* e = static_cast<DBI_SQLCACHE_ENTRY*>(qwstg_alc(s->storage, sizeof(DBI_SQLCACHE_ENTRY), s->subpool));
    if (e == nullptr)
        return 0;
    memset(e, 0, sizeof *e);
    e->sql = qwstg_strdup(s->storage, skip_leading_blanks(sql), s->subpool);
    e->driver_data = driver_data;
    if (entry != nullptr)
        *entry = e;
    return 0;
}

long QWAPI DBI_SQLCacheRegisterDescribe(DBI_SESSION* s, DBI_SQLCACHE_ENTRY* entry, shlist* columns)
{
    if (s == nullptr || entry == nullptr || columns == nullptr || columns->count == 0)
        return 0;
    free_summaries(s, entry->columns);
    entry->columns = shlist_new(s->storage, s->subpool);
    if (entry->columns == nullptr)
        return 0;
    for (shlist_node* node = columns->first; node != nullptr; node = node->next) {
        auto* column = static_cast<DBI_COLUMN*>(node->data);
        auto* summary = static_cast<ColumnSummary*>(qwstg_alc(s->storage, sizeof(ColumnSummary), s->subpool));
        if (summary == nullptr)
            break;
        memset(summary, 0, sizeof *summary);
        summary->name = column->name ? qwstg_strdup(s->storage, column->name, s->subpool) : nullptr;
        summary->text_12 = column->text_12 ? qwstg_strdup(s->storage, column->text_12, s->subpool) : nullptr;
        memcpy(summary->words_16, reinterpret_cast<const char*>(column) + 16, sizeof summary->words_16);
        summary->word_88 = column->word_88;
        summary->word_92 = column->has_length;
        summary->word_112 = column->word_112;
        summary->word_116 = column->word_116;
        summary->word_122 = column->word_122;
        shlist_insert(entry->columns, summary);
    }
    return 0;
}

long QWAPI DBI_SQLCacheRequestSqlStatement(DBI_SESSION* s, DBI_SQLCACHE* cache, const char* sql,
                                           DBI_SQLCACHE_ENTRY** entry)
{
    if (entry != nullptr)
        *entry = nullptr;
    if (s == nullptr || cache == nullptr || cache->entries == nullptr || sql == nullptr)
        return 0;
    const char* text = skip_leading_blanks(sql);
    for (void* data = shlist_get_first(cache->entries); data != nullptr; data = shlist_get_next(cache->entries)) {
        auto* e = static_cast<DBI_SQLCACHE_ENTRY*>(data);
        if (e->sql != nullptr && same_statement(e->sql, text)) {
            shlist_remove(cache->entries);
            e->uses++;
            cache->hits++;
            if (entry != nullptr)
                *entry = e;
            return 0;
        }
    }
    cache->misses++;
    return 0;
}

shlist* QWAPI DBI_SQLCacheRequestDescribe(DBI_SESSION* s, DBI_SQLCACHE_ENTRY* entry)
{
    if (s == nullptr || entry == nullptr || entry->columns == nullptr)
        return nullptr;
    shlist* list = shlist_new(s->storage, nullptr);
    if (list == nullptr)
        return nullptr;
    for (shlist_node* node = entry->columns->first; node != nullptr; node = node->next) {
        auto* summary = static_cast<ColumnSummary*>(node->data);
        auto* column = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
        if (column == nullptr)
            break;
        memset(column, 0, sizeof *column);
        column->name = summary->name ? qwstg_strdup(s->storage, summary->name, nullptr) : nullptr;
        column->text_12 = summary->text_12 ? qwstg_strdup(s->storage, summary->text_12, nullptr) : nullptr;
        memcpy(reinterpret_cast<char*>(column) + 16, summary->words_16, sizeof summary->words_16);
        column->word_88 = summary->word_88;
        column->has_length = summary->word_92;
        column->word_112 = summary->word_112;
        column->word_116 = summary->word_116;
        column->word_122 = summary->word_122;
        shlist_insert(list, column);
    }
    return list;
}

long QWAPI DBI_SQLCacheMakeSQLStatementAvailable(DBI_SESSION* s, DBI_SQLCACHE_ENTRY* entry, DBI_SQLCACHE* cache)
{
    if (s == nullptr)
        return 0;
    if (entry == nullptr || cache == nullptr || cache->entries == nullptr) {
        report_internal(s, "assertion failed! pEntry && pListqwdbi6");
        return 0;
    }
    while (static_cast<unsigned long>(cache->entries->count) >= cache->maximum && cache->entries->count > 0) {
        shlist_get_last(cache->entries);
        auto* last = static_cast<DBI_SQLCACHE_ENTRY*>(shlist_remove(cache->entries));
        DBI_SQLCacheDiscardEntry(s, last, 1);
    }
    if (cache->entries->count == 0)
        shlist_insert(cache->entries, entry);
    else {
        shlist_get_first(cache->entries);
        shlist_addbefore(cache->entries, entry);
    }
    return 0;
}

long QWAPI DBI_SQLCacheSetSelectCacheSize(DBI_SESSION* s)
{
    if (s == nullptr || s->sql_cache == nullptr)
        return 0;
    const uintptr_t answer = s->answer;
    shlist* list = nullptr;
    DBI_ParseParms(s, &list);
    s->answer = answer;
    DBI_PARM* parm = nullptr;
    if (DBI_GetParm(s, list, "SQLCache", &parm))
        static_cast<DBI_SQLCACHE*>(s->sql_cache)->maximum = static_cast<unsigned long>(parm->number);
    DBI_FreeParmList(s, &list);
    return 0;
}

const char* QWAPI DBI_SQLCacheStatistics(DBI_SESSION* s, long store)
{
    g_statistics[0] = 0;
    auto* cache = s ? static_cast<DBI_SQLCACHE*>(s->sql_cache) : nullptr;
    if (cache != nullptr && (cache->hits != 0 || cache->misses != 0))
        snprintf(g_statistics, sizeof g_statistics, "%lu Cache Hits,%lu Cache Misses,%lu entries in Cache",
                 cache->hits, cache->misses,
                 static_cast<unsigned long>(cache->entries ? cache->entries->count : 0));
    if (store && s != nullptr)
        s->return_data = g_statistics;
    return g_statistics;
}

namespace qw::dbi {

void cache_start(DBI_SESSION* s)
{
    if (s->sql_cache == nullptr) {
        DBI_SQLCACHE* cache = nullptr;
        DBI_SQLCacheBegin(s, 0, &cache);
        s->sql_cache = cache;
    }
    DBI_SQLCacheSetSelectCacheSize(s);
}

void cache_end(DBI_SESSION* s)
{
    if (s->sql_cache == nullptr)
        return;
    DBI_SQLCacheEnd(s, static_cast<DBI_SQLCACHE*>(s->sql_cache));
    s->sql_cache = nullptr;
}

} // namespace qw::dbi
