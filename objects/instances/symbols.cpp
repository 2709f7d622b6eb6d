// Symbol tables, lookup tables and symbol blocks, their stored form, and variable declarations.
// Relies on constant pools (names), the session's entry I/O and the foundation's hash tables.
#include "objects/instances/symbols.h"
#include "objects/session/session.h"
#include "objects/types/arraydef_layout.h"

#include <string.h>

#include <string>

namespace {

// Keeps the names of a block in three linked parts: a constant pool with the name texts, a hash
// table from folded name to index, and a lookup array with one entry per index. A declaration puts
// the text in the pool, makes a hash node with the next index and fills the entry at that index; a
// reference goes from the hash table to the index. The stored form holds the header, pool and
// lookup, and the hash table is rebuilt from the lookup when next needed. Searches leave a
// position in the hash table that stepping and removal use, so their order matters.
constexpr long kTraceSymbols = 42;

// Each pair is an offset and a width. The seven fields cover bytes 0 to 19 without a gap, so a
// change of OB_LOOKUP_ENTRY must be repeated here or the stored entries no longer match the
// structure.
constexpr OB_SWAP_FIELD kEntryFields[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 4}, {16, 2}, {18, 2}};
// The three words are the lookup step, the pool size and the hash size, in the order
// ob_symblock_write fills them and ob_symblock_read takes them.
constexpr OB_SWAP_FIELD kBlockHeaderFields[] = {{0, 2}, {2, 2}, {4, 2}};
constexpr OB_SWAP_FIELD kWordFields[] = {{0, 2}};
const OB_RECORD_LAYOUT kBlockHeaderLayout = {"symbol block header", 6, kBlockHeaderFields, 3};
const OB_RECORD_LAYOUT kWordLayout = {"lookup length", 2, kWordFields, 1};

// The hash key of a name: folded to lower case, so that names compare without regard to case.
std::string fold(const char* name)
{
    // A null name becomes the empty key. Every insert and search has to pass through this folding,
    // or a node is not found again: "Total" and "TOTAL" both give "total".
    std::string key(name ? name : "");
    if (!key.empty()) {
        if (IsDBCS())
            fjstrlwr(key.data());
        else
            CharLowerA(key.data());
    }
    return key;
}

// The hash table reads the key out of the node itself through this callback, so a node's key must
// not be replaced while the node is in the table; ob_sym_rename takes the node out first.
const char* QWAPI node_key(void* entry, void*) { return static_cast<OB_SYM_NODE*>(entry)->key; }

// The node owns a copy of the key, while name is an offset into the constant pool and stays the
// pool's property. A failure at any step frees what was allocated before it, so the caller gets
// either a node that is in the table or null.
OB_SYM_NODE* new_node(obthis* s, OB_SYMTAB* table, const std::string& key, unsigned long name,
                      unsigned short index)
{
    auto* node = static_cast<OB_SYM_NODE*>(qwstg_alc(s->storage, sizeof(OB_SYM_NODE), table->pool));
    if (!node)
        return nullptr;
    node->key = qwstg_strdup(s->storage, key.c_str(), table->pool);
    if (!node->key) {
        qwstg_fee(s->storage, node);
        return nullptr;
    }
    node->index = index;
    node->name = name;
    // Any answer but SHHASH_INSERTED means the table did not take the node, so it still belongs to
    // this function and is freed here.
    if (shhash_insert(table->hash, node) != SHHASH_INSERTED) {
        qwstg_fee(s->storage, node->key);
        qwstg_fee(s->storage, node);
        return nullptr;
    }
    return node;
}

// Null is accepted because callers pass the answer of shhash_remove straight in. The name's text
// stays in the constant pool.
void free_node(obthis* s, OB_SYM_NODE* node)
{
    if (!node)
        return;
    qwstg_fee(s->storage, node->key);
    qwstg_fee(s->storage, node);
}

unsigned long add_name(obthis* s, OB_CONPOOL* pool, const char* name)
{
    // The length includes the closing zero, so "abc" is stored as 4 bytes and can be read back as
    // a C string.
    return ob_add_const_data(s, pool, name, OB_MAP_STRING, 1, static_cast<unsigned long>(strlen(name) + 1));
}

// A new node for `name` with the table's next index; null with status 2 when the pool refuses
// the name or the index space of a lookup is used up.
OB_SYM_NODE* add_declared(obthis* s, OB_SYMTAB* table, const char* name, const std::string& key,
                          unsigned long* status)
{
    // The limit is tested before the pool is touched, so a full table adds no text to the pool.
    if (table->next_index >= OB_LOOKUP_MAX_ENTRIES) {
        *status = OB_SYM_POOL_REFUSED;
        return nullptr;
    }
    unsigned long offset = add_name(s, table->conpool, name);
    if (offset == OB_CONPOOL_REFUSED) {
        *status = OB_SYM_POOL_REFUSED;
        return nullptr;
    }
    OB_SYM_NODE* node = new_node(s, table, key, offset, static_cast<unsigned short>(table->next_index));
    if (!node) {
        *status = OB_SYM_POOL_REFUSED;
        return nullptr;
    }
    // The index moves on only once the node is in the table, so a refused name leaves no gap in
    // the numbering.
    ++table->next_index;
    return node;
}

// Steps through the namesakes of a key until one carries the index. The hash table's position is
// then on that node, which is what lets ob_sym_delete_dup remove it with a plain shhash_remove.
OB_SYM_NODE* find_index(OB_SYMTAB* table, const std::string& key, unsigned short index)
{
    for (auto* node = static_cast<OB_SYM_NODE*>(shhash_search(table->hash, key.c_str())); node;
         node = static_cast<OB_SYM_NODE*>(shhash_searchNext(table->hash)))
        if (node->index == index)
            return node;
    return nullptr;
}

// Grows the entry array to hold `index`; the new entries are not declared.
bool grow_to(obthis* s, OB_LOOKUP* lookup, unsigned long index)
{
    if (index < lookup->capacity)
        return true;
    // A step of zero would keep the loop below from ending, so it counts as 1.
    unsigned long step = lookup->step ? lookup->step : 1;
    unsigned long capacity = lookup->capacity;
    // Capacity grows in whole steps: with a step of 10 and an empty array, index 23 takes it
    // through 10 and 20 to 30. The limit below may then cut it back, and an index beyond the limit
    // is refused before any memory is requested.
    while (capacity <= index)
        capacity += step;
    if (capacity > OB_LOOKUP_MAX_ENTRIES)
        capacity = OB_LOOKUP_MAX_ENTRIES;
    if (index >= capacity)
        return false;
    // The compiler context's back-reference move of object values comes with the compiler
    // interface; a runtime lookup grows only while it is declared, before values exist.
    auto* grown = static_cast<OB_LOOKUP_ENTRY*>(
        qwstg_realc(s->storage, lookup->entries, capacity * OB_LOOKUP_ENTRY_SIZE, lookup->pool));
    if (!grown)
        return false;
    // Entries between the old capacity and the new one get the undeclared state explicitly,
    // because zero is not the mark for missing bounds or a missing class. ob_lookup_enter can
    // later skip over such entries without touching them.
    for (unsigned long i = lookup->capacity; i < capacity; ++i) {
        memset(&grown[i], 0, sizeof grown[i]);
        grown[i].bounds = OB_LOOKUP_NO_BOUNDS;
        grown[i].type = OB_NO_CLASS;
    }
    lookup->entries = grown;
    lookup->capacity = capacity;
    lookup->allocated = static_cast<unsigned short>(capacity * OB_LOOKUP_ENTRY_SIZE);
    // The entries may now lie at another address, so this runs after the new pointer and capacity
    // are both in place.
    ob_routine_words_changed();
    return true;
}

// A block that was read from its stored form has a lookup but no symbol table; the first operation
// that needs names builds it here, from the lookup's own pool. The answer is null when the block
// has no lookup or the build failed.
OB_SYMTAB* block_symtab(obthis* s, OB_SYMBLOCK* block)
{
    if (!block->symtab && block->lookup) {
        block->symtab = ob_build_symtab(s, block->hash_size, block->lookup, block->conpool, block->lookup->pool);
        ob_routine_words_changed();
    }
    return block->symtab;
}

// The answer points into the constant pool, so it stays readable after the entry is cleared and
// its node freed. An index at or past the used count gives null.
const char* entry_name_of(const OB_SYMBLOCK* block, unsigned short index)
{
    if (!block->lookup || index >= block->lookup->used)
        return nullptr;
    return ob_lookup_entry_name(block->lookup, block->lookup->entries[index]);
}

// 16-bit styles whose fresh node holds 0xFFFF, as the interpreter initialises nodes.
unsigned long fresh_data(unsigned short flags)
{
    // The shift brings the style down to a small number: style bits of 0x1400 give 5 and the data
    // starts at 0xFFFF, while 0x0400 gives 1 and the data starts at 0.
    const unsigned style = (flags & OB_STYLE_BITS) >> 10;
    return style == 0 || style == 5 ? 0xFFFFul : 0ul;
}

// The variable declarations report a refused name as 1 and a duplicate as 2.
unsigned long var_status(unsigned long symbol_status)
{
    switch (symbol_status) {
    case OB_SYM_DUPLICATE:
        return OB_VAR_DUPLICATE;
    case OB_SYM_POOL_REFUSED:
        return OB_VAR_POOL_REFUSED;
    default:
        // Other results, such as OB_SYM_NO_TABLE, pass through with their symbol table value.
        return symbol_status;
    }
}

}  // namespace

const OB_RECORD_LAYOUT ob_layout_lookup_entry = {"lookup entry", OB_LOOKUP_ENTRY_SIZE, kEntryFields, 7};

// The name word is masked down to its pool offset before use. ob_symblock_read takes a null answer
// for a declared entry as a sign of a damaged block.
const char* ob_lookup_entry_name(const OB_LOOKUP* lookup, const OB_LOOKUP_ENTRY& entry)
{
    return lookup && lookup->conpool ? ob_conpool_text(lookup->conpool, entry.name & OB_CONST_OFFSET_MASK)
                                     : nullptr;
}

QW_EXTERN_C_BEGIN

// ---- symbol tables ----

OB_SYMTAB* QWAPI ob_init_symtab(obthis* s, unsigned long buckets, OB_CONPOOL* conpool, qwstg_subpool* pool)
{
    // The entry points have C linkage, so an exception, for example from a string that finds no
    // memory, is turned into the failure answer here instead of leaving the function.
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, kTraceSymbols, "ob_init_symtab");
        auto* table = static_cast<OB_SYMTAB*>(qwstg_alc(s->storage, sizeof(OB_SYMTAB), pool));
        if (!table)
            return nullptr;
        table->hash = shhash_new(static_cast<long>(buckets), node_key, 0, SHHASH_MODE_TEXT, s->storage, pool);
        if (!table->hash) {
            qwstg_fee(s->storage, table);
            return nullptr;
        }
        table->buckets = buckets;
        table->next_index = 0;
        // The table borrows the constant pool: ob_del_symtab does not free it, and it must outlive
        // the table as long as names are added or renamed.
        table->conpool = conpool;
        table->pool = pool;
        return table;
    } catch (...) {
        return nullptr;
    }
}

// Frees the nodes with their keys, then the hash table and the record. A null table is accepted,
// which ob_symblock_free relies on when a block was only partly built.
void QWAPI ob_del_symtab(obthis* s, OB_SYMTAB* table)
{
    try {
        if (!s || !table)
            return;
        ObTraceScope scope(s, kTraceSymbols, "ob_del_symtab");
        for (void* node = shhash_get_first(table->hash); node; node = shhash_get_next(table->hash))
            free_node(s, static_cast<OB_SYM_NODE*>(node));
        shhash_delete(table->hash);
        qwstg_fee(s->storage, table);
    } catch (...) {
    }
}

namespace {

/* The two declare entries: a name already declared is answered again (or refused under strict
 * declaration) unless a duplicate is asked for. */
OB_SYM_NODE* declare(obthis* s, OB_SYMTAB* table, const char* name, unsigned long* status,
                     const char* entry, bool duplicate)
{
    unsigned long local = 0;
    // A caller may pass no status; the results then go to a local word, so the code below can
    // write them without testing.
    unsigned long& st = status ? *status : local;
    try {
        st = OB_SYM_OK;
        if (!s || !table || !name) {
            st = OB_SYM_NO_TABLE;
            return nullptr;
        }
        ObTraceScope scope(s, kTraceSymbols, entry);
        std::string key = fold(name);
        if (!duplicate) {
            if (auto* found = static_cast<OB_SYM_NODE*>(shhash_search(table->hash, key.c_str()))) {
                // Strict declaration refuses the second declaration of a name. Otherwise the
                // existing node comes back with its old index, and the caller cannot tell it from
                // a new one by the status.
                if (s->strict_declaration) {
                    st = OB_SYM_DUPLICATE;
                    return nullptr;
                }
                return found;
            }
        }
        // A requested duplicate reaches this line without a search and gets an index of its own:
        // if "x" has index 1 and the next index is 4, the second "x" becomes 4 and both nodes stay
        // in the table.
        return add_declared(s, table, name, key, &st);
    } catch (...) {
        st = OB_SYM_POOL_REFUSED;
        return nullptr;
    }
}

}  // namespace

OB_SYM_NODE* QWAPI ob_sym_declare(obthis* s, OB_SYMTAB* table, const char* name, unsigned long* status)
{
    return declare(s, table, name, status, "ob_sym_declare", false);
}

OB_SYM_NODE* QWAPI ob_dup_sym_declare(obthis* s, OB_SYMTAB* table, const char* name, unsigned long* status)
{
    return declare(s, table, name, status, "ob_dup_sym_declare", true);
}

// Answers the index of the node found, and leaves the hash table's position there for
// ob_sym_next_reference or ob_sym_delete_current to go on from.
unsigned short QWAPI ob_sym_reference(obthis* s, OB_SYMTAB* table, const char* name)
{
    try {
        if (!s || !table || !name)
            return OB_NO_INDEX;
        std::string key = fold(name);
        // Modes 0, 2 and 4 take one node per name; the others step through namesakes after it.
        const bool unique = s->mode == OB_MODE_DEVELOPMENT || s->mode == OB_MODE_RUNTIME || s->mode == OB_MODE_RUN;
        auto* node = static_cast<OB_SYM_NODE*>(unique ? shhash_search_unique(table->hash, key.c_str())
                                                      : shhash_search(table->hash, key.c_str()));
        return node ? node->index : OB_NO_INDEX;
    } catch (...) {
        return OB_NO_INDEX;
    }
}

// The name is not looked at: the step goes on from the last search of this table, so another
// search or declaration in between changes what is found.
unsigned short QWAPI ob_sym_next_reference(obthis* s, OB_SYMTAB* table, const char*)
{
    if (!s || !table)
        return OB_NO_INDEX;
    auto* node = static_cast<OB_SYM_NODE*>(shhash_searchNext(table->hash));
    return node ? node->index : OB_NO_INDEX;
}

void QWAPI ob_sym_delete(obthis* s, OB_SYMTAB* table, const char* name)
{
    try {
        if (!s || !table || !name)
            return;
        std::string key = fold(name);
        // The search places the position that shhash_remove then acts on. When the name has
        // duplicates, just the one found first goes; ob_sym_delete_dup picks one by its index.
        if (shhash_search(table->hash, key.c_str()))
            free_node(s, static_cast<OB_SYM_NODE*>(shhash_remove(table->hash)));
    } catch (...) {
    }
}

void QWAPI ob_sym_delete_dup(obthis* s, OB_SYMTAB* table, const char* name, unsigned short index)
{
    try {
        if (!s || !table || !name)
            return;
        if (find_index(table, fold(name), index))
            free_node(s, static_cast<OB_SYM_NODE*>(shhash_remove(table->hash)));
    } catch (...) {
    }
}

// Removes the node at the hash table's present position, so the caller must have placed it with a
// search or step directly before.
void QWAPI ob_sym_delete_current(obthis* s, OB_SYMTAB* table)
{
    if (s && table)
        free_node(s, static_cast<OB_SYM_NODE*>(shhash_remove(table->hash)));
}

// The node keeps its index, so references by index stay valid. An old name that is not in the
// table is answered with OB_SYM_NO_TABLE, the same status as a missing table.
OB_SYM_NODE* QWAPI ob_sym_rename(obthis* s, OB_SYMTAB* table, const char* old_name, const char* new_name,
                                 unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = OB_SYM_NO_TABLE;
        if (!s || !table || !old_name || !new_name)
            return nullptr;
        ObTraceScope scope(s, kTraceSymbols, "ob_sym_rename");
        auto* node = static_cast<OB_SYM_NODE*>(shhash_search(table->hash, fold(old_name).c_str()));
        if (!node)
            return nullptr;
        // The new text and key are obtained before the node is touched, so a refusal here leaves
        // the old name in force.
        unsigned long offset = add_name(s, table->conpool, new_name);
        std::string key = fold(new_name);
        char* new_key = offset == OB_CONPOOL_REFUSED ? nullptr : qwstg_strdup(s->storage, key.c_str(), table->pool);
        if (!new_key) {
            st = OB_SYM_POOL_REFUSED;
            return nullptr;
        }
        // This removes the node found by the search above, so nothing between the two may search
        // the same table. The node has to leave before its key changes, because the hash table
        // files it under the old key, and is then inserted under the new one.
        shhash_remove(table->hash);
        qwstg_fee(s->storage, node->key);
        node->key = new_key;
        node->name = offset;
        shhash_insert(table->hash, node);
        st = OB_SYM_OK;
        return node;
    } catch (...) {
        st = OB_SYM_POOL_REFUSED;
        return nullptr;
    }
}

// Adds a node for a text already in the pool under an index given by the caller; the table's next
// index does not move. A name offset that gives no text is passed over.
void QWAPI ob_symtab_add_node(obthis* s, OB_SYMTAB* table, unsigned long name, unsigned short index)
{
    try {
        if (!s || !table)
            return;
        const char* text = ob_conpool_text(table->conpool, name & OB_CONST_OFFSET_MASK);
        if (!text)
            return;
        std::string key = fold(text);
        shhash_search(table->hash, key.c_str());
        new_node(s, table, key, name, index);
    } catch (...) {
    }
}

// ---- lookup tables ----

OB_LOOKUP* QWAPI ob_init_lookup(obthis* s, unsigned long step, OB_CONPOOL* conpool, OB_SYMTAB* table,
                                qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, kTraceSymbols, "ob_init_lookup");
        auto* lookup = static_cast<OB_LOOKUP*>(qwstg_alc(s->storage, sizeof(OB_LOOKUP), pool));
        if (!lookup)
            return nullptr;
        // Zeroing gives an empty lookup with no entry array; the first ob_lookup_enter allocates
        // it through grow_to.
        memset(lookup, 0, sizeof *lookup);
        lookup->step = step ? step : 1;
        lookup->growth_bytes = lookup->step * OB_LOOKUP_ENTRY_SIZE;
        lookup->symtab = table;
        lookup->conpool = conpool;
        lookup->pool = pool;
        return lookup;
    } catch (...) {
        return nullptr;
    }
}

// Frees the entry array and the record. The symbol table and constant pool the lookup points at
// are left to their owner, in a block ob_symblock_free.
void QWAPI ob_del_lookup(obthis* s, OB_LOOKUP* lookup)
{
    if (!s || !lookup)
        return;
    qwstg_fee(s->storage, lookup->entries);
    qwstg_fee(s->storage, lookup);
}

unsigned short QWAPI ob_lookup_enter(obthis* s, OB_LOOKUP* lookup, OB_SYM_NODE* node)
{
    try {
        if (!s || !lookup || !node)
            return OB_NO_INDEX;
        // The node's index is also the position of its entry, which is what ties the two tables
        // together.
        const unsigned long i = node->index;
        if (!grow_to(s, lookup, i))
            return OB_NO_INDEX;
        // The used count is the highest entered index plus one: entering index 5 when 3 are used
        // makes it 6, with entries 3 and 4 left undeclared.
        if (lookup->used < i + 1)
            lookup->used = i + 1;
        OB_LOOKUP_ENTRY& e = lookup->entries[i];
        // An entry that is already declared keeps its type, flags and bounds, so declaring the
        // same name again answers its index without losing what was set.
        if (!(e.flags & OB_ENTRY_DECLARED)) {
            e.name = node->name;
            e.bounds = OB_LOOKUP_NO_BOUNDS;
            e.flags = OB_ENTRY_DECLARED;
            e.type = OB_NO_CLASS;
        }
        ob_routine_words_changed();
        return static_cast<unsigned short>(i);
    } catch (...) {
        return OB_NO_INDEX;
    }
}

// The status tells how the symbol table step went, not whether the entry could be made, so callers
// must test the index. With a null lookup the status is not written.
unsigned short QWAPI ob_lookup_declare(obthis* s, OB_LOOKUP* lookup, const char* name, unsigned long* status)
{
    if (!lookup)
        return OB_NO_INDEX;
    OB_SYM_NODE* node = ob_sym_declare(s, lookup->symtab, name, status);
    return node ? ob_lookup_enter(s, lookup, node) : OB_NO_INDEX;
}

unsigned short QWAPI ob_dup_lookup_declare(obthis* s, OB_LOOKUP* lookup, const char* name,
                                           unsigned long* status)
{
    if (!lookup)
        return OB_NO_INDEX;
    OB_SYM_NODE* node = ob_dup_sym_declare(s, lookup->symtab, name, status);
    return node ? ob_lookup_enter(s, lookup, node) : OB_NO_INDEX;
}

// Clears the declared mark and keeps the slot, so the indexes of the other entries do not shift.
// The symbol table's node is not touched here.
void QWAPI ob_lookup_clear_entry(OB_LOOKUP* lookup, unsigned short index)
{
    if (lookup && index < lookup->used) {
        lookup->entries[index].flags = static_cast<unsigned short>(lookup->entries[index].flags & ~OB_ENTRY_DECLARED);
        ob_routine_words_changed();
    }
}

unsigned long QWAPI ob_lookup_rename(obthis* s, OB_LOOKUP* lookup, const char* old_name, const char* new_name)
{
    if (!s || !lookup || !lookup->symtab)
        return OB_SYM_NO_TABLE;
    unsigned long status = OB_SYM_OK;
    OB_SYM_NODE* node = ob_sym_rename(s, lookup->symtab, old_name, new_name, &status);
    if (node && node->index < lookup->used) {
        // The stored form carries names through the entries, so the entry must follow the node to
        // the new offset or a rebuilt symbol table would bring the old name back.
        lookup->entries[node->index].name = node->name;
        ob_routine_words_changed();
    }
    return status;
}

// The copy has its own entry array, cut to the used entries, but shares the symbol table and
// constant pool with the source and depends on them staying alive.
OB_LOOKUP* QWAPI ob_lookup_copy(obthis* s, OB_LOOKUP* lookup, qwstg_subpool* pool)
{
    try {
        if (!s || !lookup)
            return nullptr;
        ObTraceScope scope(s, kTraceSymbols, "ob_lookup_copy");
        auto* copy = static_cast<OB_LOOKUP*>(qwstg_alc(s->storage, sizeof(OB_LOOKUP), pool));
        if (!copy)
            return nullptr;
        *copy = *lookup;
        copy->entries = nullptr;
        copy->capacity = lookup->used;
        copy->allocated = static_cast<unsigned short>(lookup->used * OB_LOOKUP_ENTRY_SIZE);
        if (lookup->used) {
            copy->entries = static_cast<OB_LOOKUP_ENTRY*>(
                qwstg_alc(s->storage, lookup->used * OB_LOOKUP_ENTRY_SIZE, pool));
            if (!copy->entries) {
                qwstg_fee(s->storage, copy);
                return nullptr;
            }
            memcpy(copy->entries, lookup->entries, lookup->used * OB_LOOKUP_ENTRY_SIZE);
        }
        return copy;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_lookup_write(obthis* s, OB_LOOKUP* lookup)
{
    try {
        if (!s || !lookup)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_lookup_write");
        unsigned short length = static_cast<unsigned short>(lookup->used * OB_LOOKUP_ENTRY_SIZE);
        lookup->allocated = length;
        // The capacity drops to the used count together with the recorded length, so the next new
        // index goes through grow_to again.
        lookup->capacity = lookup->used;
        long status = ob_write_record(s, &length, kWordLayout);
        // Undeclared entries are written too, because an entry's position is its index and leaving
        // one out would renumber those after it. Writing stops at the first failure.
        for (unsigned long i = 0; status == OB_IO_OK && i < lookup->used; ++i)
            status = ob_write_record(s, &lookup->entries[i], ob_layout_lookup_entry);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_LOOKUP* QWAPI ob_lookup_read(obthis* s, unsigned long step, qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_lookup_read");
        unsigned short length = 0;
        // The length must be a whole number of entries and fit in what is left to read. Both are
        // checked before memory is requested, so a damaged length fails early and the loop below
        // stays within the data.
        if (!ob_take_record(s, &length, kWordLayout) || length % OB_LOOKUP_ENTRY_SIZE != 0 ||
            length > ob_read_remaining(s))
            return nullptr;
        // The lookup starts without a pool or symbol table: ob_symblock_read sets the pool, and
        // the table is built on first need.
        OB_LOOKUP* lookup = ob_init_lookup(s, step, nullptr, nullptr, pool);
        if (!lookup)
            return nullptr;
        const unsigned long count = length / OB_LOOKUP_ENTRY_SIZE;
        if (count) {
            lookup->entries = static_cast<OB_LOOKUP_ENTRY*>(qwstg_alc(s->storage, length, pool));
            if (!lookup->entries) {
                ob_del_lookup(s, lookup);
                return nullptr;
            }
            for (unsigned long i = 0; i < count; ++i)
                ob_take_record(s, &lookup->entries[i], ob_layout_lookup_entry);
        }
        lookup->allocated = length;
        lookup->used = lookup->capacity = count;
        return lookup;
    } catch (...) {
        return nullptr;
    }
}

OB_SYMTAB* QWAPI ob_build_symtab(obthis* s, unsigned long buckets, OB_LOOKUP* lookup, OB_CONPOOL* conpool,
                                 qwstg_subpool* pool)
{
    try {
        if (!s || !lookup)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_build_symtab");
        lookup->conpool = conpool;
        OB_SYMTAB* table = ob_init_symtab(s, buckets, conpool, pool);
        if (!table)
            return nullptr;
        // New declarations continue after the stored entries: with 4 used, the stored ones hold
        // indexes 0 to 3 and the next name gets 4.
        table->next_index = lookup->used;
        // The former table pointer is overwritten without being freed, so this is meant for a
        // lookup that has none, as block_symtab ensures.
        lookup->symtab = table;
        ob_routine_words_changed();
        for (unsigned long i = 0; i < lookup->used; ++i) {
            const OB_LOOKUP_ENTRY& e = lookup->entries[i];
            // In the native save mode undeclared entries get no node; in the other modes every
            // entry whose name gives a text is entered, declared or not.
            if (s->mode == OB_MODE_SAVE_NATIVE && !(e.flags & OB_ENTRY_DECLARED))
                continue;
            ob_symtab_add_node(s, table, e.name, static_cast<unsigned short>(i));
        }
        return table;
    } catch (...) {
        return nullptr;
    }
}

// ---- symbol blocks ----

long QWAPI ob_symblock_init(obthis* s, OB_SYMBLOCK* block, unsigned long hash_size, unsigned long lookup_step,
                            unsigned long pool_size, qwstg_subpool* pool)
{
    try {
        if (!s || !block)
            return 0;
        // Each part needs the one before it, so a failure carries through as null and the single
        // test of the lookup below catches all three.
        block->conpool = ob_init_conpool(s, pool_size, pool);
        block->symtab = block->conpool ? ob_init_symtab(s, hash_size, block->conpool, pool) : nullptr;
        block->lookup = block->symtab ? ob_init_lookup(s, lookup_step, block->conpool, block->symtab, pool) : nullptr;
        block->hash_size = static_cast<unsigned short>(hash_size);
        block->lookup_step = static_cast<unsigned short>(lookup_step);
        block->pool_size = static_cast<unsigned short>(pool_size);
        ob_routine_words_changed();
        if (!block->lookup) {
            ob_symblock_free(s, block);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Frees the parts but not the block itself. The pointers are cleared and the three sizes stay,
// which ob_symblock_reinit uses to build the block again.
void QWAPI ob_symblock_free(obthis* s, OB_SYMBLOCK* block)
{
    if (!s || !block)
        return;
    ob_del_symtab(s, block->symtab);
    ob_del_lookup(s, block->lookup);
    ob_del_conpool(s, block->conpool);
    block->symtab = nullptr;
    block->lookup = nullptr;
    block->conpool = nullptr;
    ob_routine_words_changed();
}

OB_LOOKUP* QWAPI ob_symblock_reinit(obthis* s, OB_SYMBLOCK* block)
{
    if (!s || !block)
        return nullptr;
    // The storage pool is known through the lookup record, so it must be read before the block is
    // freed.
    qwstg_subpool* pool = block->lookup ? block->lookup->pool : nullptr;
    ob_symblock_free(s, block);
    return ob_symblock_init(s, block, block->hash_size, block->lookup_step, block->pool_size, pool) ? block->lookup
                                                                                                    : nullptr;
}

unsigned short QWAPI ob_looksym_declare(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned long* status)
{
    // The first use after a read builds the symbol table here, so a failed build also ends as
    // OB_SYM_NO_TABLE.
    if (!s || !block || !block_symtab(s, block)) {
        if (status)
            *status = OB_SYM_NO_TABLE;
        return OB_NO_INDEX;
    }
    return ob_lookup_declare(s, block->lookup, name, status);
}

unsigned short QWAPI ob_looksym_dup_declare(obthis* s, OB_SYMBLOCK* block, const char* name,
                                            unsigned long* status)
{
    if (!s || !block || !block_symtab(s, block)) {
        if (status)
            *status = OB_SYM_NO_TABLE;
        return OB_NO_INDEX;
    }
    return ob_dup_lookup_declare(s, block->lookup, name, status);
}

unsigned short QWAPI ob_looksym_reference(obthis* s, OB_SYMBLOCK* block, const char* name)
{
    try {
        if (!s || !block || !block_symtab(s, block))
            return OB_NO_INDEX;
        return ob_sym_reference(s, block->symtab, name);
    } catch (...) {
        return OB_NO_INDEX;
    }
}

// Does not build a missing symbol table: it continues a search, and ob_looksym_reference has to
// come first.
unsigned short QWAPI ob_looksym_next_reference(obthis* s, OB_SYMBLOCK* block, const char* name)
{
    return s && block ? ob_sym_next_reference(s, block->symtab, name) : OB_NO_INDEX;
}

unsigned long QWAPI ob_looksym_rename(obthis* s, OB_SYMBLOCK* block, const char* old_name, const char* new_name)
{
    if (!s || !block || !block_symtab(s, block))
        return OB_SYM_NO_TABLE;
    return ob_lookup_rename(s, block->lookup, old_name, new_name);
}

// Removes the node by name, so among duplicates it is the one the search meets first.
// ob_lookup_delete_entry also matches the index: with "x" at 2 and 5, deleting entry 5 leaves the
// node of 2.
void QWAPI ob_looksym_delete(obthis* s, OB_SYMBLOCK* block, unsigned short index)
{
    try {
        if (!s || !block)
            return;
        const char* name = entry_name_of(block, index);
        ob_lookup_clear_entry(block->lookup, index);
        if (name && block->symtab)
            ob_sym_delete(s, block->symtab, name);
    } catch (...) {
    }
}

void QWAPI ob_lookup_delete_entry(obthis* s, OB_SYMBLOCK* block, unsigned short index)
{
    try {
        if (!s || !block)
            return;
        const char* name = entry_name_of(block, index);
        ob_lookup_clear_entry(block->lookup, index);
        if (name && block->symtab)
            ob_sym_delete_dup(s, block->symtab, name, index);
    } catch (...) {
    }
}

// The index and the hash table's position must belong to the same name, since nothing here
// compares them; call it directly after the reference that gave the index.
void QWAPI ob_looksym_delete_current(obthis* s, OB_SYMBLOCK* block, unsigned short index)
{
    if (!s || !block)
        return;
    ob_lookup_clear_entry(block->lookup, index);
    if (block->symtab)
        ob_sym_delete_current(s, block->symtab);
}

long QWAPI ob_symblock_write(obthis* s, OB_SYMBLOCK* block)
{
    try {
        if (!s || !block || !block->lookup || !block->conpool)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_symblock_write");
        // The symbol table is not stored, but its size is, so that block_symtab can build it again
        // with the same size. The order header, pool, lookup must match ob_symblock_read.
        unsigned short header[3] = {block->lookup_step, block->pool_size, block->hash_size};
        long status = ob_write_record(s, header, kBlockHeaderLayout);
        if (status == OB_IO_OK)
            status = ob_const_write(s, block->conpool);
        if (status == OB_IO_OK)
            status = ob_lookup_write(s, block->lookup);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

// Answers 0 for success and 1 for failure. After a failure the block may already hold a pool and a
// lookup, which remain the caller's to free with ob_symblock_free.
long QWAPI ob_symblock_read(obthis* s, OB_SYMBLOCK* block, qwstg_subpool* pool)
{
    try {
        if (!s || !block)
            return 1;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_symblock_read");
        unsigned short header[3];
        if (!ob_take_record(s, header, kBlockHeaderLayout))
            return 1;
        block->lookup_step = header[0];
        block->pool_size = header[1];
        block->hash_size = header[2];
        // Left null on purpose for block_symtab, which builds the table when a name is first
        // needed.
        block->symtab = nullptr;
        block->conpool = ob_const_read(s, block->pool_size, pool, 1);
        block->lookup = block->conpool ? ob_lookup_read(s, block->lookup_step, pool) : nullptr;
        ob_routine_words_changed();
        if (!block->lookup)
            return 1;
        block->lookup->conpool = block->conpool;
        // Every declared entry's name must lie in the block's pool: later lookups trust it.
        for (unsigned long i = 0; i < block->lookup->used; ++i) {
            const OB_LOOKUP_ENTRY& e = block->lookup->entries[i];
            if ((e.flags & OB_ENTRY_DECLARED) && !ob_lookup_entry_name(block->lookup, e))
                return 1;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

// ---- variables ----

unsigned short QWAPI ob_var_declare(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned short flags,
                                    unsigned short decl, unsigned short type, unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        if (!s || !block)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_var_declare");
        unsigned long sym = OB_SYM_OK;
        unsigned short index = ob_looksym_declare(s, block, name, &sym);
        if (index == OB_NO_INDEX) {
            st = var_status(sym);
            return OB_NO_INDEX;
        }
        st = OB_VAR_OK;
        // Taken only after the declaration, because declaring may move the entry array and an
        // earlier reference would then point at the old one.
        OB_LOOKUP_ENTRY& e = block->lookup->entries[index];
        // The caller's flags replace the whole word, including the declared mark set by
        // ob_lookup_enter, so they must carry that mark if the entry is to count as declared. A
        // name declared before is reset in the same way.
        e.flags = flags;
        e.type = type;
        e.data = fresh_data(flags);
        e.decl = decl;
        ob_routine_words_changed();
        return index;
    } catch (...) {
        st = OB_VAR_POOL_REFUSED;
        return OB_NO_INDEX;
    }
}

// Declares the name like a variable and stores a copy of the bounds in the block's pool; the
// caller's definition is not changed. When the session, block or bounds are null, the status is
// not written.
unsigned short QWAPI ob_array_declare(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned short flags,
                                      unsigned short decl, unsigned short type, const void* bounds,
                                      unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        if (!s || !block || !bounds)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_array_declare");
        unsigned long sym = OB_SYM_OK;
        unsigned short index = ob_looksym_declare(s, block, name, &sym);
        if (index == OB_NO_INDEX) {
            st = var_status(sym);
            return OB_NO_INDEX;
        }
        // The caller's definition with the declared item flags as its varinfo.
        std::string descriptor(static_cast<const char*>(bounds), qw::types::arraydef_size(bounds));
        qw::types::arraydef_write_header(descriptor.data(), qw::types::arraydef_header(bounds),
                                         static_cast<unsigned short>(flags & ~OB_ARRAY_FLAG));
        unsigned long offset = ob_add_const_data(s, block->conpool, descriptor.data(), OB_MAP_ARRAY_DEF, 1,
                                                 static_cast<unsigned long>(descriptor.size()));
        if (offset == OB_CONPOOL_REFUSED) {
            st = OB_VAR_POOL_REFUSED;
            return OB_NO_INDEX;
        }
        st = OB_VAR_OK;
        OB_LOOKUP_ENTRY& e = block->lookup->entries[index];
        e.bounds = offset;
        // Bits 10 to 12 end up the same whatever the item style was: 0x1405 loses 0x1000 to give
        // 0x0405, then gains 0x0C00 to give 0x0C05. The item's own flags remain readable in the
        // stored definition.
        e.flags = static_cast<unsigned short>((flags & ~0x1000u) | 0x0C00u);
        e.data = 0;
        e.type = type;
        e.decl = decl;
        ob_routine_words_changed();
        return index;
    } catch (...) {
        st = OB_VAR_POOL_REFUSED;
        return OB_NO_INDEX;
    }
}

unsigned short QWAPI ob_var_reference(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned short* type,
                                      unsigned short* flags)
{
    unsigned short index = ob_looksym_reference(s, block, name);
    // A null block has already given OB_NO_INDEX, so the lookup is read only for a block that
    // exists. When the name is not found, type and flags keep the caller's values.
    if (index != OB_NO_INDEX && index < block->lookup->used) {
        if (type)
            *type = block->lookup->entries[index].type;
        if (flags)
            *flags = block->lookup->entries[index].flags;
    }
    return index;
}

QW_EXTERN_C_END
