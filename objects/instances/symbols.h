/* Symbol blocks: the name-to-value structure of every named set of values (shared variables,
 * instance variables and routine names of a class, enumeration items, locals of a routine). A
 * block binds three pieces: a lookup table of 20-byte entries (each with a value node), the
 * constant pool that holds the names, and the symbol table (a hash from name to entry index)
 * built on the first lookup by name. Names compare without regard to case.
 *
 * Entries are never removed: deleting clears the declared flag, so indexes stay stable. The
 * lookup's byte length is 16 bits, so a lookup holds at most OB_LOOKUP_MAX_ENTRIES; a declaration
 * beyond that is refused (status 2 for the symbol operations, 1 for variable declarations).
 *
 * Stored form of a block: u16 lookup growth step, u16 pool size, u16 symbol-hash size, the pool,
 * then the lookup: u16 byte length (used entries x 20) and the used entries in index order.
 *
 * Relies on the session record, its entry I/O, constant pools and the foundation's hashes. */
#ifndef QW_OBJECTS_INSTANCES_SYMBOLS_H
#define QW_OBJECTS_INSTANCES_SYMBOLS_H

#include <stddef.h>

#include "objects/constants/conpool.h"
#include "objects/groups/group_records.h"
#include "objects/session/entry_io.h"

#define OB_LOOKUP_ENTRY_SIZE 20u
#define OB_LOOKUP_MAX_ENTRIES 3276u   /* 65520 bytes: the most a u16 byte length holds */
#define OB_LOOKUP_NO_BOUNDS 0x0000FFFFul
#define OB_ENTRY_DECLARED 0x0100u     /* value-node flag of an entry in use */
#define OB_ARRAY_FLAG 0x2000u
#define OB_STYLE_BITS 0x1C00u

/* Status values of the symbol and lookup operations. */
enum {
    OB_SYM_OK = 0,
    OB_SYM_DUPLICATE = 1,      /* already declared (strict declaration) */
    OB_SYM_POOL_REFUSED = 2,   /* the pool refused the name, or the lookup is full */
    OB_SYM_NO_TABLE = 3        /* no symbol table, or (rename) the old name is not declared */
};
/* Status values of ob_var_declare and ob_array_declare. */
enum { OB_VAR_OK = 0, OB_VAR_POOL_REFUSED = 1, OB_VAR_DUPLICATE = 2 };

/* One entry of a lookup table, the same in memory and in library entries. The last 8 bytes are
 * the entry's value node (data, flags, type) as the interpreter reads it. */
struct OB_LOOKUP_ENTRY {
    unsigned short decl;      /* declaration word of the declarer */
    unsigned short reserved;  /* kept as stored */
    unsigned long bounds;     /* array-bounds descriptor in the block's pool, OB_LOOKUP_NO_BOUNDS */
    unsigned long name;       /* name in the block's pool; bit 31 ignored */
    unsigned long data;
    unsigned short flags;
    unsigned short type;      /* simple type code or class id, 0xC000 none */
};
static_assert(sizeof(OB_LOOKUP_ENTRY) == OB_LOOKUP_ENTRY_SIZE && offsetof(OB_LOOKUP_ENTRY, data) == 12 &&
                  offsetof(OB_LOOKUP_ENTRY, flags) == 16 && offsetof(OB_LOOKUP_ENTRY, type) == 18,
              "OB_LOOKUP_ENTRY is the 20-byte stored entry");

struct OB_SYMTAB {
    shhash* hash;
    unsigned long buckets;
    unsigned long next_index;    /* the index the next declared name receives */
    OB_CONPOOL* conpool;         /* holds the names */
    qwstg_subpool* pool;         /* the nodes */
};

/* One node of a symbol table; `key` is the name folded to lower case, the hash's key. */
struct OB_SYM_NODE {
    unsigned short index;
    unsigned long name;
    char* key;
};

struct OB_LOOKUP {
    unsigned short allocated;    /* bytes of the entry array */
    OB_LOOKUP_ENTRY* entries;    /* null while empty */
    unsigned long growth_bytes;  /* step x 20 */
    unsigned long capacity;      /* entries */
    unsigned long step;          /* entries added when it grows */
    unsigned long used;          /* one past the highest index ever declared */
    OB_SYMTAB* symtab;
    OB_CONPOOL* conpool;
    qwstg_subpool* pool;         /* of the entry array */
};

/* The name of an entry (null when it lies outside the pool). */
const char* ob_lookup_entry_name(const OB_LOOKUP* lookup, const OB_LOOKUP_ENTRY& entry);

extern const OB_RECORD_LAYOUT ob_layout_lookup_entry;

QW_EXTERN_C_BEGIN

/* Symbol tables. */
OB_SYMTAB* QWAPI ob_init_symtab(obthis* s, unsigned long buckets, OB_CONPOOL* conpool, qwstg_subpool* pool);
void QWAPI ob_del_symtab(obthis* s, OB_SYMTAB* table);
OB_SYM_NODE* QWAPI ob_sym_declare(obthis* s, OB_SYMTAB* table, const char* name, unsigned long* status);
OB_SYM_NODE* QWAPI ob_dup_sym_declare(obthis* s, OB_SYMTAB* table, const char* name, unsigned long* status);
unsigned short QWAPI ob_sym_reference(obthis* s, OB_SYMTAB* table, const char* name);
unsigned short QWAPI ob_sym_next_reference(obthis* s, OB_SYMTAB* table, const char* name);
void QWAPI ob_sym_delete(obthis* s, OB_SYMTAB* table, const char* name);
void QWAPI ob_sym_delete_dup(obthis* s, OB_SYMTAB* table, const char* name, unsigned short index);
void QWAPI ob_sym_delete_current(obthis* s, OB_SYMTAB* table);
OB_SYM_NODE* QWAPI ob_sym_rename(obthis* s, OB_SYMTAB* table, const char* old_name, const char* new_name,
                                 unsigned long* status);
void QWAPI ob_symtab_add_node(obthis* s, OB_SYMTAB* table, unsigned long name, unsigned short index);

/* Lookup tables. */
OB_LOOKUP* QWAPI ob_init_lookup(obthis* s, unsigned long step, OB_CONPOOL* conpool, OB_SYMTAB* table,
                                qwstg_subpool* pool);
void QWAPI ob_del_lookup(obthis* s, OB_LOOKUP* lookup);
unsigned short QWAPI ob_lookup_declare(obthis* s, OB_LOOKUP* lookup, const char* name, unsigned long* status);
unsigned short QWAPI ob_dup_lookup_declare(obthis* s, OB_LOOKUP* lookup, const char* name,
                                           unsigned long* status);
unsigned short QWAPI ob_lookup_enter(obthis* s, OB_LOOKUP* lookup, OB_SYM_NODE* node);
void QWAPI ob_lookup_clear_entry(OB_LOOKUP* lookup, unsigned short index);
unsigned long QWAPI ob_lookup_rename(obthis* s, OB_LOOKUP* lookup, const char* old_name, const char* new_name);
/* A copy in the sub-pool sharing the source's symbol table, pool and sub-pool word; null on
 * failure. */
OB_LOOKUP* QWAPI ob_lookup_copy(obthis* s, OB_LOOKUP* lookup, qwstg_subpool* pool);
long QWAPI ob_lookup_write(obthis* s, OB_LOOKUP* lookup);
OB_LOOKUP* QWAPI ob_lookup_read(obthis* s, unsigned long step, qwstg_subpool* pool);
OB_SYMTAB* QWAPI ob_build_symtab(obthis* s, unsigned long buckets, OB_LOOKUP* lookup, OB_CONPOOL* conpool,
                                 qwstg_subpool* pool);

/* Symbol blocks: make the three pieces (1 done, 0 failed), make them again, free them. */
long QWAPI ob_symblock_init(obthis* s, OB_SYMBLOCK* block, unsigned long hash_size,
                            unsigned long lookup_step, unsigned long pool_size, qwstg_subpool* pool);
OB_LOOKUP* QWAPI ob_symblock_reinit(obthis* s, OB_SYMBLOCK* block);
void QWAPI ob_symblock_free(obthis* s, OB_SYMBLOCK* block);
unsigned short QWAPI ob_looksym_declare(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned long* status);
unsigned short QWAPI ob_looksym_dup_declare(obthis* s, OB_SYMBLOCK* block, const char* name,
                                            unsigned long* status);
unsigned short QWAPI ob_looksym_reference(obthis* s, OB_SYMBLOCK* block, const char* name);
unsigned short QWAPI ob_looksym_next_reference(obthis* s, OB_SYMBLOCK* block, const char* name);
unsigned long QWAPI ob_looksym_rename(obthis* s, OB_SYMBLOCK* block, const char* old_name, const char* new_name);
void QWAPI ob_looksym_delete(obthis* s, OB_SYMBLOCK* block, unsigned short index);
void QWAPI ob_lookup_delete_entry(obthis* s, OB_SYMBLOCK* block, unsigned short index);
void QWAPI ob_looksym_delete_current(obthis* s, OB_SYMBLOCK* block, unsigned short index);
/* Stored form: write answers 0 or the first failure; read 0, or 1 when damaged or short. */
long QWAPI ob_symblock_write(obthis* s, OB_SYMBLOCK* block);
long QWAPI ob_symblock_read(obthis* s, OB_SYMBLOCK* block, qwstg_subpool* pool);

/* Variables of a block. The node is given its type and flags with data 0 (0xFFFF for the 16-bit
 * styles that start so); the values themselves come with ob_init_symblock_vars. */
unsigned short QWAPI ob_var_declare(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned short flags,
                                    unsigned short decl, unsigned short type, unsigned long* status);
/* `bounds`: u16 dimension word, u16 flags, then a lower and upper bound (32-bit) per dimension. */
unsigned short QWAPI ob_array_declare(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned short flags,
                                      unsigned short decl, unsigned short type, const void* bounds,
                                      unsigned long* status);
unsigned short QWAPI ob_var_reference(obthis* s, OB_SYMBLOCK* block, const char* name, unsigned short* type,
                                      unsigned short* flags);

QW_EXTERN_C_END

#endif
