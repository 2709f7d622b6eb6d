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

long QWAPI DBI_CleanUpColumnList(DBI_SESSION* s)
{
    if (s == nullptr || s->columns == nullptr)
        return 0;
    // The owned texts of a column record, by offset.
    static constexpr size_t kOwnedTexts[] = {0, 8, 12, 44, 52, 64, 80, 84, 259, 271, 275, 279, 303};
    shlist* tables = shlist_new(s->storage, nullptr);
    for (shlist_node* n = s->columns->first; n; n = n->next) {
        auto* column = static_cast<DBI_COLUMN*>(n->data);
        if (column == nullptr)
            continue;
        for (size_t offset : kOwnedTexts) {
            char* text;
            memcpy(&text, reinterpret_cast<char*>(column) + offset, sizeof text);
            if (text != nullptr)
                qwstg_fee(s->storage, text);
        }
        if (DBI_TABLE* table = column->table_record) {
            bool seen = false;
            for (shlist_node* t = tables ? tables->first : nullptr; t; t = t->next)
                seen = seen || t->data == table;
            if (!seen && tables)
                shlist_insert(tables, table);
        }
        memset(column, 0, sizeof *column);
        qwstg_fee(s->storage, column);
    }
    for (shlist_node* t = tables ? tables->first : nullptr; t; t = t->next) {
        auto* table = static_cast<DBI_TABLE*>(t->data);
        if (table->owner) qwstg_fee(s->storage, table->owner);
        if (table->text_141) qwstg_fee(s->storage, table->text_141);
        memset(table, 0, sizeof *table);
        qwstg_fee(s->storage, table);
    }
    if (tables) shlist_delete(tables);
    shlist_delete(s->columns);
    s->columns = nullptr;
    return 0;
}
