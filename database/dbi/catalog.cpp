/* Catalog extras of a session: the three catalog hashes (validation rules, display formats and
 * edit styles) and the table-list cache file. */
#include <string.h>
#include "database/dbi/internal.h"

namespace qw::dbi {

namespace {

#pragma pack(push, 1)
/* Catalog hash entry: 58 bytes, several per name in catalog order. */
struct CatalogEntry {
    char* name;         /*  0 */
    char* value;        /*  4 */
    int32_t type;       /*  8 */
    uint8_t reserved_12[4];
    int32_t flags;      /* 16 */
    uint8_t reserved_20[2];
    char* text;         /* 22 */
    uint8_t reserved_26[32];
};
#pragma pack(pop)
static_assert(sizeof(CatalogEntry) == 58 && offsetof(CatalogEntry, text) == 22, "catalog hash entry");

} // namespace

void free_catalog_hash(DBI_SESSION* s, shhash*& hash)
{
    if (hash == nullptr)
        return;
    for (void* data = shhash_get_first(hash); data != nullptr; data = shhash_get_next(hash)) {
        auto* entry = static_cast<CatalogEntry*>(data);
        if (entry->name) qwstg_fee(s->storage, entry->name);
        if (entry->value) qwstg_fee(s->storage, entry->value);
        if (entry->text) qwstg_fee(s->storage, entry->text);
        memset(entry, 0, sizeof *entry);
        qwstg_fee(s->storage, entry);
    }
    shhash_delete(hash);
    hash = nullptr;
}

void delete_table_cache(DBI_SESSION* s)
{
    if (s->cache_file == nullptr)
        return;
    if (s->cache_file[0] != 0)
        DeleteFileA(s->cache_file);
    qwstg_fee(s->storage, s->cache_file);
    s->cache_file = nullptr;
    s->dblist_cached = 0;
    s->tablelist_cached = 0;
}

} // namespace qw::dbi

using namespace qw::dbi;

long QWAPI DBI_FreeValidHash(DBI_SESSION* session, shhash** hash)
{
    if (session != nullptr && hash != nullptr)
        free_catalog_hash(session, *hash);
    return 0;
}
