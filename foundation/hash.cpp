// shhash: chained hash table over key texts that grows as entries are added. Chains keep insertion
// order, so a search answers the first entry entered with a key and searchNext the later ones;
// iteration and traversal walk every entry in insertion order. The table remembers one position,
// shared by search, iteration and remove. Nodes and the bucket array live in the table's storage.
// Relies on: storage contexts and the checked callback call.
#include "foundation/hash.h"

#include <cstdint>
#include <cstring>

#include "foundation/callstub.h"

namespace {

constexpr uint32_t kTableMagic = 0x51574854;  // "QWHT"
constexpr long kMaxBuckets = 1L << 24;

// A node is on two lists: its bucket's chain (entries with equal keys in the order they were
// entered) and the table's list of every entry in insertion order, which is the order of iteration
// and traversal, so the order a caller sees does not depend on how often the table has grown.
struct Node {
    Node* next;        // in the chain
    Node* order_prev;  // in the insertion order
    Node* order_next;
    void* entry;
    uint32_t hash;
};

}  // namespace

struct shhash {
    uint32_t magic;
    qwstg_context* context;
    qwstg_subpool* pool;
    uint32_t mask;  // buckets - 1: the bucket count is a power of two
    Node** chains;
    Node* first;
    Node* last;
    SHHASH_KEY_FN key;
    void* user;
    int unique;
    long count;
    // The remembered position: the node found last; after a remove, the node that followed the
    // removed one in the insertion order.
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

// FNV-1a over the key's bytes (exact byte keys, so double-byte text hashes as it compares), with
// a final mix so that the low bits that pick the bucket depend on every byte.
uint32_t hash_text(const char* k) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(k); *p; ++p)
        h = (h ^ *p) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t round_up_pow2(long n) {
    uint32_t b = 1;
    while (static_cast<long>(b) < n && static_cast<long>(b) < kMaxBuckets)
        b <<= 1;
    return b;
}

void remember(shhash* t, Node* n) {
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

void* answer(shhash* t, Node* n) {
    remember(t, n);
    return n ? n->entry : nullptr;
}

// When the entries exceed twice the buckets, the chains are rebuilt over twice as many. Walking
// the insertion order backwards and pushing each node on its chain's front leaves every chain in
// insertion order, so namesakes keep their order. Without memory for a larger array the table
// simply stays as it is.
void grow(shhash* t) {
    uint64_t buckets = static_cast<uint64_t>(t->mask) + 1;
    if (static_cast<uint64_t>(t->count) <= 2 * buckets || buckets >= static_cast<uint64_t>(kMaxBuckets))
        return;
    uint32_t wider = static_cast<uint32_t>(buckets * 2);
    Node** chains = static_cast<Node**>(qwstg_alc(t->context, wider * sizeof(Node*), t->pool));
    if (!chains)
        return;
    memset(chains, 0, wider * sizeof(Node*));
    uint32_t mask = wider - 1;
    for (Node* n = t->last; n; n = n->order_prev) {
        Node** head = &chains[n->hash & mask];
        n->next = *head;
        *head = n;
    }
    qwstg_fee(t->context, t->chains);
    t->chains = chains;
    t->mask = mask;
}

shhash* make(long buckets, SHHASH_KEY_FN key, int unique, qwstg_context* context, qwstg_subpool* pool,
             void* user) {
    uint32_t count = round_up_pow2(buckets < 1 ? 1 : buckets);
    shhash* t = static_cast<shhash*>(qwstg_alc(context, sizeof(shhash), pool));
    if (!t)
        return nullptr;
    t->chains = static_cast<Node**>(qwstg_alc(context, count * sizeof(Node*), pool));
    if (!t->chains) {
        qwstg_fee(context, t);
        return nullptr;
    }
    memset(t->chains, 0, count * sizeof(Node*));
    t->magic = kTableMagic;
    t->context = context;
    t->pool = pool;
    t->mask = count - 1;
    t->first = t->last = nullptr;
    t->key = key;
    t->user = user;
    t->unique = unique;
    t->count = 0;
    remember(t, nullptr);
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
    Node** tail = &table->chains[h & table->mask];
    for (Node* n = *tail; n; n = n->next) {
        if (table->unique && n->hash == h && strcmp(key_of(table, n->entry), key) == 0)
            return SHHASH_DUPLICATE;
        tail = &n->next;
    }
    Node* n = static_cast<Node*>(qwstg_alc(table->context, sizeof(Node), table->pool));
    if (!n)
        return 0;
    n->next = nullptr;
    n->entry = entry;
    n->hash = h;
    *tail = n;
    n->order_prev = table->last;
    n->order_next = nullptr;
    (table->last ? table->last->order_next : table->first) = n;
    table->last = n;
    ++table->count;
    grow(table);
    return SHHASH_INSERTED;
}

void* QWAPI shhash_search(shhash* table, const char* key) {
    if (!valid(table) || !key)
        return nullptr;
    uint32_t h = hash_text(key);
    return answer(table, find_from(table, table->chains[h & table->mask], key, h));
}

void* QWAPI shhash_searchNext(shhash* table) {
    if (!valid(table) || !table->at || table->removed)
        return nullptr;
    Node* at = table->at;
    Node* n = find_from(table, at->next, key_of(table, at->entry), at->hash);
    if (!n)
        return nullptr;  // the position stays on the last match
    return answer(table, n);
}

void* QWAPI shhash_search_unique(shhash* table, const char* key) { return shhash_search(table, key); }

void* QWAPI shhash_remove(shhash* table) {
    if (!valid(table) || !table->at || table->removed)
        return nullptr;
    Node* n = table->at;
    Node** link = &table->chains[n->hash & table->mask];
    while (*link && *link != n)
        link = &(*link)->next;
    if (!*link)
        return nullptr;
    *link = n->next;
    (n->order_prev ? n->order_prev->order_next : table->first) = n->order_next;
    (n->order_next ? n->order_next->order_prev : table->last) = n->order_prev;
    --table->count;
    table->removed = true;
    table->after_removed = n->order_next;
    table->at = nullptr;
    void* entry = n->entry;
    qwstg_fee(table->context, n);
    return entry;
}

void* QWAPI shhash_get_first(shhash* table) {
    if (!valid(table))
        return nullptr;
    return answer(table, table->first);
}

void* QWAPI shhash_get_next(shhash* table) {
    if (!valid(table))
        return nullptr;
    if (table->removed)
        return answer(table, table->after_removed);
    if (!table->at)
        return nullptr;
    return answer(table, table->at->order_next);
}

long QWAPI shhash_get_count(shhash* table) { return valid(table) ? table->count : 0; }

void QWAPI shhash_traversal(shhash* table, void* argument, SHHASH_TRAVERSE_FN callback) {
    if (!valid(table) || !callback)
        return;
    for (Node* n = table->first; n;) {
        Node* next = n->order_next;
        if (qw::safe_call(callback, n->entry, argument) == 0)
            return;
        n = next;
    }
}

void QWAPI shhash_delete(shhash* table) {
    if (!valid(table))
        return;
    for (Node* n = table->first; n;) {
        Node* next = n->order_next;
        qwstg_fee(table->context, n);
        n = next;
    }
    table->magic = 0;
    qwstg_fee(table->context, table->chains);
    qwstg_fee(table->context, table);
}

}  // extern "C"
