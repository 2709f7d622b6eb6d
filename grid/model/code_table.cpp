/* Value lists of columns (RF_CODE_TABLE): entries {display text, data value} written one at a time
 * by one entry writer, which the compiler's values text and the run-time value setter both use,
 * with two hash tables (by display text and by data value) that the item conversion searches, and
 * the bucket-count step table of the engine's hash tables. Everything lives in the grid's storage. */
#include <string.h>
#include "grid/model/model.h"

namespace {

/* A record grows to hold the written index and this many entries more. */
constexpr int kGrowth = 51;
/* The buckets of a list's first hash tables. */
constexpr long kFirstBuckets = 17;

size_t recordBytes(int capacity) { return offsetof(RF_CODE_TABLE, entries) + sizeof(RF_CODE_ENTRY) * static_cast<size_t>(capacity); }

const char* QWAPI displayKey(void* entry, void*) { return static_cast<RF_CODE_ENTRY*>(entry)->display; }
const char* QWAPI dataKey(void* entry, void*) { return static_cast<RF_CODE_ENTRY*>(entry)->data; }

void hashEntry(RF_CODE_TABLE* t, RF_CODE_ENTRY* e)
{
    if (e->data)
        shhash_insert(t->by_data, e);
    if (e->display)
        shhash_insert(t->by_display, e);
}

/* Takes an entry out of the table of its key: the entry itself among those with that key. */
void unhash(shhash* table, const char* key, RF_CODE_ENTRY* e)
{
    if (!table || !key)
        return;
    for (void* found = shhash_search(table, key); found; found = shhash_searchNext(table))
        if (found == e) {
            shhash_remove(table);
            return;
        }
}

void dropHashes(RF_CODE_TABLE* t)
{
    shhash_delete(t->by_display);
    shhash_delete(t->by_data);
    t->by_display = t->by_data = nullptr;
}

bool rehash(RF_CODE_TABLE* t, long buckets, qwstg_context* stg, qwstg_subpool* pool)
{
    dropHashes(t);
    t->by_display = shhash_new(buckets, displayKey, 0, SHHASH_MODE_TEXT, stg, pool);
    t->by_data = shhash_new(buckets, dataKey, 0, SHHASH_MODE_TEXT, stg, pool);
    if (!t->by_display || !t->by_data)
        return false;
    for (int i = 0; i < t->count; ++i)
        hashEntry(t, &t->entries[i]);
    return true;
}

char* duplicate(qwstg_context* stg, qwstg_subpool* pool, const char* text, size_t n)
{
    auto* copy = static_cast<char*>(qwstg_alc(stg, n + 1, pool));
    if (copy) {
        memcpy(copy, text, n);
        copy[n] = 0;
    }
    return copy;
}

} // namespace

long rfRoundUpStep(long count)
{
    static const long kSteps[] = {7,    13,   23,   31,   47,   61,   89,    127,   191,   251,  383,
                                  509,  761,  1021, 1531, 2039, 3067, 4093,  6143,  8191,  12281, 16381};
    for (long step : kSteps)
        if (step > count)
            return step;
    return 16381;
}

int rfCodeTableSetEntry(qwstg_context* stg, qwstg_subpool* pool, RF_CODE_TABLE** slot, int index, const char* text)
{
    RF_CODE_TABLE* t = *slot;
    if (index < 0 || !text)
        return 0;
    if (t && index > t->count)
        index = t->count;
    if (t && index < t->count) {
        RF_CODE_ENTRY& old = t->entries[index];
        unhash(t->by_display, old.display, &old);
        unhash(t->by_data, old.data, &old);
        if (old.data != old.display)
            qwstg_fee(stg, old.data);
        qwstg_fee(stg, old.display);
        old = RF_CODE_ENTRY{};
    }
    bool grown = false;
    if (!t || index >= t->capacity) {
        int capacity = index + kGrowth;
        auto* bigger = static_cast<RF_CODE_TABLE*>(t ? qwstg_realc(stg, t, recordBytes(capacity), pool)
                                                     : qwstg_alc(stg, recordBytes(capacity), pool));
        if (!bigger)
            return 0;
        if (!t)
            *bigger = RF_CODE_TABLE{};
        for (int i = bigger->capacity; i < capacity; ++i)
            bigger->entries[i] = RF_CODE_ENTRY{};
        bigger->capacity = static_cast<uint16_t>(capacity);
        *slot = t = bigger;
        grown = true;
    }
    /* "display<TAB>data"; without a TAB the text is both */
    const char* tab = strchr(text, '\t');
    RF_CODE_ENTRY& e = t->entries[index];
    e.display = duplicate(stg, pool, text, tab ? static_cast<size_t>(tab - text) : strlen(text));
    e.data = tab ? duplicate(stg, pool, tab + 1, strlen(tab + 1)) : e.display;
    if (!e.display || !e.data)
        return 0;
    if (index >= t->count)
        t->count = static_cast<uint16_t>(index + 1);
    /* the hash tables hold entry addresses: a moved record hashes again */
    if (!t->by_display)
        return rehash(t, kFirstBuckets, stg, pool) ? 1 : 0;
    if (grown)
        return rehash(t, rfRoundUpStep(t->count < 468 ? t->count + 117 : t->count + t->count / 4), stg, pool) ? 1 : 0;
    hashEntry(t, &e);
    return 1;
}

int rfCodeTableFromValues(qwstg_context* stg, qwstg_subpool* pool, const char* text, RF_CODE_TABLE** out)
{
    *out = nullptr;
    size_t n = strlen(text);
    char* piece = static_cast<char*>(qwstg_alc(stg, n + 1, pool));
    if (!piece)
        return 0;
    size_t len = 0;
    int ok = 1;
    for (size_t i = 0; i <= n && ok; i++) {
        char ch = text[i];
        if (ch == '/' && text[i + 1] == '/') {
            piece[len++] = '/';
            i++;
            continue;
        }
        if (ch != '/' && ch != 0) {
            piece[len++] = ch;
            continue;
        }
        piece[len] = 0;
        if (len > 0)
            ok = rfCodeTableSetEntry(stg, pool, out, *out ? (*out)->count : 0, piece);
        len = 0;
    }
    qwstg_fee(stg, piece);
    return ok;
}

int rfCodeTableRehash(qwstg_context* stg, qwstg_subpool* pool, RF_CODE_TABLE* t)
{
    return t && rehash(t, rfRoundUpStep(t->count + t->count / 4), stg, pool) ? 1 : 0;
}

void rfCodeTableFree(qwstg_context* stg, RF_CODE_TABLE* t)
{
    if (!t)
        return;
    dropHashes(t);
    for (int i = 0; i < t->count; ++i) {
        if (t->entries[i].data != t->entries[i].display)
            qwstg_fee(stg, t->entries[i].data);
        qwstg_fee(stg, t->entries[i].display);
    }
    qwstg_fee(stg, t);
}

const RF_CODE_ENTRY* rfCodeTableFind(const RF_CODE_TABLE* t, const char* text, int by_display)
{
    if (!t || !text)
        return nullptr;
    shhash* table = by_display ? t->by_display : t->by_data;
    return static_cast<const RF_CODE_ENTRY*>(shhash_search(table, text));
}
