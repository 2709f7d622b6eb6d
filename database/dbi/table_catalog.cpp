/* The catalog of tables for tools: the database, system and selected table lists (the first two
 * through the session's table-list cache file), a table's columns, indexes and keys, and the
 * release of table lists with everything they hold. */
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "database/dbi/internal.h"
#include "foundation/services.h"

namespace qw::dbi {
namespace {

// Half an hour, used when the profile has no TableListCache entry.
constexpr long kDefaultCacheSeconds = 1800;

// Copies bytes instead of casting the pointer, because records have odd lengths and a later one
// may start at an unaligned offset.
template <class T>
T field(const void* record, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// For lists whose elements are single blocks with nothing nested to free. The caller's pointer is
// nulled along with the list.
void free_plain_list(qwstg_context* storage, shlist*& list)
{
    if (list == nullptr)
        return;
    for (shlist_node* n = list->first; n; n = n->next)
        if (n->data) qwstg_fee(storage, n->data);
    shlist_delete(list);
    list = nullptr;
}

// Columns go through free_column_record, while the index and foreign key records are freed as
// plain blocks. The primary key is also one block, whether DBI_TableExplode built it from an index
// or the driver returned it.
void free_table(qwstg_context* storage, DBI_TABLE* table)
{
    if (table == nullptr)
        return;
    if (table->column_list) {
        for (shlist_node* n = table->column_list->first; n; n = n->next)
            free_column_record(storage, static_cast<DBI_COLUMN*>(n->data));
        shlist_delete(table->column_list);
    }
    free_plain_list(storage, table->index_list);
    free_plain_list(storage, table->foreign_keys);
    for (void* owned : {static_cast<void*>(table->owner), static_cast<void*>(table->text_141),
                        static_cast<void*>(table->text_511), table->owned_341, table->primary_key})
        if (owned) qwstg_fee(storage, owned);
    memset(table, 0, sizeof *table);
    qwstg_fee(storage, table);
}

// The tick count in seconds, to the nearest second.
uint32_t now_seconds()
{
    // 1499 ticks give 1 and 1500 give 2. The tick count starts again from zero after about 49.7
    // days, which cached_load allows for.
    return static_cast<uint32_t>((GetTickCount() + 500) / 1000);
}

// The session has one cache file, so it holds one of these lists at a time; dblist_cached and
// tablelist_cached tell which.
enum class CachedList { database = 1, system = 2 };

bool cache_on(const DBI_SESSION* s)
{
    return s->cache_file != nullptr && s->cache_file[0] != 0 && s->cache_seconds != 0;
}

void cache_off(DBI_SESSION* s)
{
    delete_table_cache(s);
}

// One record per table: its length, nine values, three text sizes, then the texts.
bool write_cache(DBI_SESSION* s, shlist* list)
{
    // CREATE_ALWAYS empties the file, so whatever list it held is gone from here on, even if the
    // writing fails later.
    HANDLE file = CreateFileA(s->cache_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (shlist_node* n = list->first; n && ok; n = n->next) {
        const auto* t = static_cast<const DBI_TABLE*>(n->data);
        // A null owner is stored as an empty text of size 1 and comes back as an empty string. A
        // null text_141 is stored as size 0 and comes back null.
        const char* owner = t->owner ? t->owner : "";
        const uint32_t sizes[3] = {static_cast<uint32_t>(strlen(owner) + 1),
                                   t->text_141 ? static_cast<uint32_t>(strlen(t->text_141) + 1) : 0u,
                                   static_cast<uint32_t>(strnlen(t->name, sizeof t->name - 1) + 1)};
        // This order is the file format: read_cache takes the nine values back from offsets 4 to
        // 36, so both functions must change together.
        const int32_t values[9] = {t->value_129,     t->value_137, t->value_145,        t->index_count, t->columns_only,
                                   t->value_491,     t->unique_by_driver, 0, t->value_503};
        // The first four bytes hold a place for the length, filled in once the record is complete.
        // Owner "dbo", no text_141 and name "t1" give 52 + 4 + 0 + 3 = 59 bytes.
        std::string record(4, '\0');
        record.append(reinterpret_cast<const char*>(values), sizeof values);
        record.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        record.append(owner, sizes[0] - 1).push_back('\0');
        if (sizes[1]) record.append(t->text_141, sizes[1] - 1).push_back('\0');
        record.append(t->name, sizes[2] - 1).push_back('\0');
        const uint32_t total = static_cast<uint32_t>(record.size());
        memcpy(record.data(), &total, sizeof total);
        DWORD written = 0;
        // A short write counts as a failure and ends the loop, so the caller learns that the file
        // is incomplete.
        ok = WriteFile(file, record.data(), total, &written, nullptr) && written == total;
    }
    CloseHandle(file);
    return ok;
}

// The list read back, or null when the file cannot be read whole.
shlist* read_cache(DBI_SESSION* s)
{
    HANDLE file = CreateFileA(s->cache_file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    // Closed before the parsing, so the early exits below have no handle to release.
    CloseHandle(file);
    shlist* list = shlist_new(s->storage, s->subpool);
    if (list == nullptr)
        return nullptr;
    size_t at = 0;
    bool ok = true;
    while (ok && at < bytes.size()) {
        // 52 is the fixed head of a record: 4 bytes of length, 36 of values and 12 of text sizes.
        // A shorter rest cannot be a record.
        if (bytes.size() - at < 52) { ok = false; break; }
        const char* r = bytes.data() + at;
        const uint32_t total = field<uint32_t>(r, 0);
        const uint32_t owner_size = field<uint32_t>(r, 40), text_size = field<uint32_t>(r, 44),
                       name_size = field<uint32_t>(r, 48);
        // The record must fit in the remaining bytes and its parts must add up exactly. The sum is
        // made in 64 bits, so huge sizes cannot wrap round to a matching total. Owner and name
        // need at least their closing zero; only text_141 may have size 0.
        if (total < 52 || total > bytes.size() - at ||
            52ull + owner_size + text_size + name_size != total || owner_size == 0 || name_size == 0) {
            ok = false;
            break;
        }
        auto* t = static_cast<DBI_TABLE*>(qwstg_alc(s->storage, sizeof(DBI_TABLE), s->subpool));
        if (t == nullptr) { ok = false; break; }
        memset(t, 0, sizeof *t);
        t->value_129 = field<int32_t>(r, 4);
        t->value_137 = field<int32_t>(r, 8);
        t->value_145 = field<int32_t>(r, 12);
        t->index_count = field<int32_t>(r, 16);
        t->columns_only = field<int32_t>(r, 20);
        t->value_491 = field<int32_t>(r, 24);
        t->unique_by_driver = field<int32_t>(r, 28);
        t->value_499 = field<int32_t>(r, 32);
        t->value_503 = field<int32_t>(r, 36);
        const char* texts = r + 52;
        // The stored size includes the closing zero, so one is taken off. Copying through a string
        // of known length keeps dup from running into the next text.
        t->owner = dup(s, std::string(texts, owner_size - 1).c_str());
        texts += owner_size;
        if (text_size) {
            t->text_141 = dup(s, std::string(texts, text_size - 1).c_str());
            texts += text_size;
        }
        copy_text(t->name, sizeof t->name, std::string(texts, name_size - 1).c_str());
        shlist_insert(list, t);
        at += total;
    }
    // One bad record rejects the whole file: the tables read so far are freed, and cached_load
    // turns to the driver.
    if (!ok) {
        DBI_DeleteDir(s->storage, &list);
        return nullptr;
    }
    return list;
}

// A list load through the cache: the stored list when it is this one and still fresh, else the
// driver's, stored for the next time.
shlist* cached_load(DBI_SESSION* s, CachedList which, long request, shlist* previous)
{
    if (cache_on(s)) {
        const uint32_t now = now_seconds();
        // The first test protects the unsigned subtraction and makes the list stale when the tick
        // count has started again. With 1800 seconds and a list stored at 100, it is fresh at 1899
        // and stale at 1900.
        const bool fresh = now >= s->cache_time && now - s->cache_time < s->cache_seconds;
        if (!fresh) {
            // Both flags go, because there is only one file and one time stamp behind them.
            s->dblist_cached = 0;
            s->tablelist_cached = 0;
        }
        const bool stored = which == CachedList::database ? s->dblist_cached : s->tablelist_cached;
        if (fresh && stored) {
            if (shlist* list = read_cache(s)) {
                s->status = 0;
                s->message[0] = 0;
                // On a hit the driver is not called, so the previous list is freed here; otherwise
                // it is handed to the driver in arg_ptr.
                if (previous) DBI_DeleteDir(s->storage, &previous);
                // Status, message and answer are set as well, so the session looks as it does
                // after a successful request.
                s->answer = reinterpret_cast<uintptr_t>(list);
                return list;
            }
        }
    }
    s->answer = 0;
    s->arg_ptr = reinterpret_cast<uintptr_t>(previous);
    call(s, request);
    auto* list = is_error(s) ? nullptr : reinterpret_cast<shlist*>(s->answer);
    // An empty list is not stored, so the driver is asked again at the next load.
    if (cache_on(s) && list != nullptr && list->count > 0) {
        // A failed write may leave part of a list in the file, so the cache is dropped rather than
        // read later.
        if (!write_cache(s, list)) {
            cache_off(s);
        } else {
            // The time is taken after the driver has answered, so a slow load does not shorten the
            // list's life. Setting both flags together marks the other list as no longer stored,
            // since this write replaced it.
            s->cache_time = now_seconds();
            s->dblist_cached = which == CachedList::database;
            s->tablelist_cached = which == CachedList::system;
        }
    }
    return list;
}

}  // namespace

void cache_table_lists_start(DBI_SESSION* s)
{
    delete_table_cache(s);
    const int seconds = OS_UtilGetProfInt("database", "TableListCache", kDefaultCacheSeconds);
    // Zero or a negative setting turns the cache off, and each load then goes to the driver.
    s->cache_seconds = seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
    if (s->cache_seconds == 0)
        return;
    char folder[MAX_PATH] = "";
    char name[MAX_PATH] = "";
    // With 0 as its number argument GetTempFileNameA also creates the file, which is why the
    // failure path below has to delete it.
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "dbi", 0, name) == 0) {
        s->cache_seconds = 0;
        return;
    }
    // 512 bytes are more than MAX_PATH, so the name always fits.
    s->cache_file = static_cast<char*>(qwstg_alc(s->storage, 512, s->subpool));
    if (s->cache_file == nullptr) {
        DeleteFileA(name);
        s->cache_seconds = 0;
        return;
    }
    copy_text(s->cache_file, 512, name);
    s->cache_time = 0;
    // The new file is still empty; with both flags off it is not read until a load has filled it.
    s->dblist_cached = s->tablelist_cached = 0;
}

}  // namespace qw::dbi

using namespace qw::dbi;

namespace {

// The result is 0 in every case, so a caller recognises a failed load by the null in *list.
long load_into(DBI_SESSION* s, CachedList which, long request, shlist* previous, shlist** list)
{
    if (list) *list = nullptr;
    if (s == nullptr)
        return 0;
    shlist* loaded = cached_load(s, which, request, previous);
    if (list) *list = loaded;
    return 0;
}

}  // namespace

long QWAPI DBI_DatabaseLoad(DBI_SESSION* s, shlist** list)
{
    return load_into(s, CachedList::database, DBIREQ_DATABASE_LIST, nullptr, list);
}

// The caller gives up the previous list with this call: a cache hit frees it, so it must not be
// used afterwards.
long QWAPI DBI_SystemDatabaseLoad(DBI_SESSION* s, shlist* previous, shlist** list)
{
    return load_into(s, CachedList::system, DBIREQ_SYSTEM_DATABASE_LIST, previous, list);
}

// This list depends on the selection, so it bypasses the cache file and asks the driver each time.
long QWAPI DBI_TableLoad(DBI_SESSION* s, void* selection, shlist** list)
{
    if (list) *list = nullptr;
    if (s == nullptr)
        return 0;
    s->answer = 0;
    s->arg_ptr = reinterpret_cast<uintptr_t>(selection);
    call(s, DBIREQ_TABLE_LIST);
    if (list && !is_error(s)) *list = reinterpret_cast<shlist*>(s->answer);
    return 0;
}

// Fills the table in steps, each building on the one before. An error in the columns or indexes
// ends the work, and what was loaded so far stays in the table for DBI_DeleteDir to release. The
// table should come in without lists, since they are assigned without freeing earlier ones.
long QWAPI DBI_TableExplode(DBI_SESSION* s, DBI_TABLE* table, long full)
{
    if (s == nullptr || table == nullptr)
        return 0;
    // 1. The columns.
    s->answer = 0;
    s->arg_text = reinterpret_cast<char*>(table);
    s->arg_ptr = reinterpret_cast<uintptr_t>(table);
    s->arg_int = 1;
    s->arg_owner = table->owner;
    call(s, DBIREQ_TABLE_COLUMNS);
    if (is_error(s))
        return 0;
    table->column_list = reinterpret_cast<shlist*>(s->answer);
    // Such a table ends with its columns; no index or key request is made for it.
    if (table->columns_only)
        return 0;
    // 2. The indexes, and whether the driver reported a primary key.
    s->answer = 0;
    s->arg_text = reinterpret_cast<char*>(table);
    s->arg_ptr = reinterpret_cast<uintptr_t>(table);
    s->arg_6 = 0;
    call(s, DBIREQ_TABLE_INDEXES);
    if (is_error(s))
        return 0;
    table->index_list = reinterpret_cast<shlist*>(s->answer);
    bool any_unique = false;
    // 3. Each index's columns; the primary key's record.
    for (shlist_node* n = table->index_list ? table->index_list->first : nullptr; n; n = n->next) {
        auto* index = static_cast<DBI_INDEX*>(n->data);
        ++table->index_count;
        // Here the two arguments differ: arg_text stays the table while arg_ptr names the index
        // whose columns are wanted.
        s->arg_text = reinterpret_cast<char*>(table);
        s->arg_ptr = reinterpret_cast<uintptr_t>(index);
        call(s, DBIREQ_INDEX_COLUMNS);
        if (is_error(s))
            return 0;
        // Only the first index marked 'Y' supplies the key. If the allocation fails, primary_key
        // stays null and step 5 may still ask the driver.
        if (index->primary == 'Y' && table->primary_key == nullptr) {
            auto* key = static_cast<DBI_KEY*>(qwstg_alc(s->storage, sizeof(DBI_KEY), s->subpool));
            if (key != nullptr) {
                // Zeroed first, then name and owner are copied one byte short of their size, so
                // both keep a closing zero.
                memset(key, 0, sizeof *key);
                memcpy(key->name, index->name, sizeof key->name - 1);
                key->column_count = index->column_count;
                memcpy(key->columns, index->columns, sizeof key->columns);
                key->table = index->table;
                memcpy(key->owner, index->owner, sizeof key->owner - 1);
                key->byte_394 = index->byte_269;
                table->primary_key = key;
            }
        }
        any_unique = any_unique || index->unique != 0;
    }
    // 4. No unique index: the driver may still know of one.
    if (!any_unique) {
        s->answer = 0;
        s->arg_text = reinterpret_cast<char*>(table);
        s->arg_ptr = reinterpret_cast<uintptr_t>(table);
        call(s, DBIREQ_TABLE_NO_INDEX);
        if (s->answer != 0)
            table->unique_by_driver = 1;
    }
    // 5. The keys.
    if (full && !table->columns_only) {
        // A key taken from an index has precedence; the driver is asked only when there is none.
        if (table->primary_key == nullptr) {
            s->answer = 0;
            s->arg_text = reinterpret_cast<char*>(table);
            s->arg_ptr = reinterpret_cast<uintptr_t>(table);
            s->arg_owner = table->owner;
            s->arg_int = 1;
            s->arg_4 = reinterpret_cast<uintptr_t>(table->column_list);
            call(s, DBIREQ_PRIMARY_KEY);
            if (!is_error(s))
                table->primary_key = reinterpret_cast<void*>(s->answer);
        }
        s->answer = 0;
        s->arg_text = reinterpret_cast<char*>(table);
        s->arg_ptr = reinterpret_cast<uintptr_t>(table);
        s->arg_owner = table->owner;
        s->arg_int = 1;
        s->arg_4 = reinterpret_cast<uintptr_t>(table->column_list);
        call(s, DBIREQ_FOREIGN_KEYS);
        if (!is_error(s))
            table->foreign_keys = reinterpret_cast<shlist*>(s->answer);
    }
    // Errors in steps 4 and 5 do not fail the call: the key or list concerned stays as it was and
    // the status is reset.
    s->status = 0;
    return 0;
}

// Takes the storage instead of a session, and it must be the one the tables were allocated from.
// The caller's pointer is nulled, so a second call does nothing.
long QWAPI DBI_DeleteDir(qwstg_context* storage, shlist** list)
{
    if (storage == nullptr || list == nullptr || *list == nullptr)
        return 0;
    for (shlist_node* n = (*list)->first; n; n = n->next)
        free_table(storage, static_cast<DBI_TABLE*>(n->data));
    shlist_delete(*list);
    *list = nullptr;
    return 0;
}
