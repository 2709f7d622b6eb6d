// shhash: chained hash table over key texts. Chains keep insertion order, so a search answers the
// first entry entered with a key and searchNext the later ones. The table remembers one position,
// shared by search, iteration and remove. Nodes and the bucket array live in the table's storage.
// Relies on: storage contexts and the checked callback call.
#include "foundation/hash.h"

#include <cstdint>
#include <cstring>

#include "foundation/callstub.h"

namespace {

constexpr uint32_t kTableMagic = 0x51574854;  // "QWHT"
constexpr long kMaxBuckets = 1L << 20;

struct Node {
    Node* next;
    void* entry;
    uint32_t hash;
};

}  // namespace

struct shhash {
    uint32_t magic;
    qwstg_context* context;
    qwstg_subpool* pool;
    long buckets;
    Node** chains;
    SHHASH_KEY_FN key;
    void* user;
    int unique;
    long count;
    // The remembered position: the node found last and its chain; after a remove, the node that
    // followed the removed one.
    long at_chain;
    Node* at;
    Node* after_removed;
    bool removed;
};

namespace {

bool valid(const shhash* t) { return t && t->magic == kTableMagic; }

const char* key_of(const shhash* t, void* entry) {
    const char* k = t->key ? reinterpret_cast<const char*>(qw::safe_call(t->key, entry, t->user))
                           : static_cast<const char*>(entry);
    return k ? k : "";
}

// FNV-1a over the key's bytes: exact byte keys, so double-byte text hashes as it compares.
uint32_t hash_text(const char* k) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(k); *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

void remember(shhash* t, long chain, Node* n) {
    t->at_chain = chain;
    t->at = n;
    t->removed = false;
    t->after_removed = nullptr;
}

Node* find_from(shhash* t, Node* n, const char* key, uint32_t h) {
    for (; n; n = n->next)
        if (n->hash == h && strcmp(key_of(t, n->entry), key) == 0)
            return n;
    return nullptr;
}

// The first node at or after chain c.
void* first_from(shhash* t, long c, Node* n) {
    for (;;) {
        if (n) {
            remember(t, c, n);
            return n->entry;
        }
        if (++c >= t->buckets)
            break;
        n = t->chains[c];
    }
    remember(t, t->buckets, nullptr);
    return nullptr;
}

shhash* make(long buckets, SHHASH_KEY_FN key, int unique, qwstg_context* context, qwstg_subpool* pool,
             void* user) {
    if (buckets < 1)
        buckets = 1;
    if (buckets > kMaxBuckets)
        buckets = kMaxBuckets;
    shhash* t = static_cast<shhash*>(qwstg_alc(context, sizeof(shhash), pool));
    if (!t)
        return nullptr;
    t->chains = static_cast<Node**>(qwstg_alc(context, static_cast<size_t>(buckets) * sizeof(Node*), pool));
    if (!t->chains) {
        qwstg_fee(context, t);
        return nullptr;
    }
    memset(t->chains, 0, static_cast<size_t>(buckets) * sizeof(Node*));
    t->magic = kTableMagic;
    t->context = context;
    t->pool = pool;
    t->buckets = buckets;
    t->key = key;
    t->user = user;
    t->unique = unique;
    t->count = 0;
    remember(t, 0, nullptr);
    return t;
}

}  // namespace

extern "C" {

shhash* QWAPI shhash_new(long buckets, SHHASH_KEY_FN key, int unique, int, qwstg_context* context,
                         qwstg_subpool* pool) {
    return make(buckets, key, unique, context, pool, nullptr);
}

shhash* QWAPI shhash_new_arg(long buckets, SHHASH_KEY_FN key, int unique, int, qwstg_context* context,
                             qwstg_subpool* pool, void* user) {
    return make(buckets, key, unique, context, pool, user);
}

int QWAPI shhash_insert(shhash* table, void* entry) {
    if (!valid(table) || !entry)
        return 0;
    const char* key = key_of(table, entry);
    uint32_t h = hash_text(key);
    long c = static_cast<long>(h % static_cast<uint32_t>(table->buckets));
    if (table->unique && find_from(table, table->chains[c], key, h))
        return SHHASH_DUPLICATE;
    Node* n = static_cast<Node*>(qwstg_alc(table->context, sizeof(Node), table->pool));
    if (!n)
        return 0;
    n->next = nullptr;
    n->entry = entry;
    n->hash = h;
    Node** tail = &table->chains[c];
    while (*tail)
        tail = &(*tail)->next;
    *tail = n;
    ++table->count;
    return SHHASH_INSERTED;
}

void* QWAPI shhash_search(shhash* table, const char* key) {
    if (!valid(table) || !key)
        return nullptr;
    uint32_t h = hash_text(key);
    long c = static_cast<long>(h % static_cast<uint32_t>(table->buckets));
    Node* n = find_from(table, table->chains[c], key, h);
    remember(table, c, n);
    return n ? n->entry : nullptr;
}

void* QWAPI shhash_searchNext(shhash* table) {
    if (!valid(table) || !table->at || table->removed)
        return nullptr;
    Node* at = table->at;
    Node* n = find_from(table, at->next, key_of(table, at->entry), at->hash);
    if (!n)
        return nullptr;  // the position stays on the last match
    remember(table, table->at_chain, n);
    return n->entry;
}

void* QWAPI shhash_search_unique(shhash* table, const char* key) { return shhash_search(table, key); }

void* QWAPI shhash_remove(shhash* table) {
    if (!valid(table) || !table->at || table->removed)
        return nullptr;
    Node* n = table->at;
    Node** link = &table->chains[table->at_chain];
    while (*link && *link != n)
        link = &(*link)->next;
    if (!*link)
        return nullptr;
    *link = n->next;
    --table->count;
    table->removed = true;
    table->after_removed = n->next;
    table->at = nullptr;
    void* entry = n->entry;
    qwstg_fee(table->context, n);
    return entry;
}

void* QWAPI shhash_get_first(shhash* table) {
    if (!valid(table))
        return nullptr;
    return first_from(table, 0, table->chains[0]);
}

void* QWAPI shhash_get_next(shhash* table) {
    if (!valid(table))
        return nullptr;
    if (table->removed)
        return first_from(table, table->at_chain, table->after_removed);
    if (!table->at)
        return nullptr;
    return first_from(table, table->at_chain, table->at->next);
}

long QWAPI shhash_get_count(shhash* table) { return valid(table) ? table->count : 0; }

void QWAPI shhash_traversal(shhash* table, void* argument, SHHASH_TRAVERSE_FN callback) {
    if (!valid(table) || !callback)
        return;
    for (long c = 0; c < table->buckets; ++c) {
        for (Node* n = table->chains[c]; n;) {
            Node* next = n->next;
            if (qw::safe_call(callback, n->entry, argument) == 0)
                return;
            n = next;
        }
    }
}

void QWAPI shhash_delete(shhash* table) {
    if (!valid(table))
        return;
    for (long c = 0; c < table->buckets; ++c) {
        for (Node* n = table->chains[c]; n;) {
            Node* next = n->next;
            qwstg_fee(table->context, n);
            n = next;
        }
    }
    table->magic = 0;
    qwstg_fee(table->context, table->chains);
    qwstg_fee(table->context, table);
}

}  // extern "C"
