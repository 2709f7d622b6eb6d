/* The records of groups as the session sees them: the group record OB_GROUP (one compiled
 * library entry in memory, shared by the sessions of a loader), the session group-table entry
 * OB_GROUP_ENTRY (what stays per session) and the library-list record LibraryListEntry.
 * Only the records live here; the operations on them belong to the group layer.
 *
 * Relies on the foundation's growable blocks and lists. */
#ifndef QW_OBJECTS_GROUPS_GROUP_RECORDS_H
#define QW_OBJECTS_GROUPS_GROUP_RECORDS_H

#include "foundation/foundation.h"

#include <stddef.h>

struct OB_SYMBLOCK;
struct OB_TYPEDEF;
struct OB_CONPOOL;
struct OB_GLBSYM_TABLE;
struct GroupSlot;

#define OB_GROUP_KIND_MASK 0x001Cu /* bits 2 to 4 of the group flags */
#define OB_GROUP_KIND_SHIFT 2
#define OB_GROUP_KIND_NATIVE 1 /* readable only in modes 3 and 7 */

/* A symbol block: the three pieces that hold a named set of values (a lookup table of value
 * entries, the constant pool of their names, the symbol hash built on first lookup). The group
 * layer holds and copies blocks (shared variables); their operations belong to the types layer. */
struct OB_LOOKUP;
struct OB_SYMTAB;
struct OB_SYMBLOCK {
    unsigned short lookup_step; /* entries added when the lookup table grows */
    unsigned short pool_size;   /* size argument of the block's constant pool */
    unsigned short hash_size;   /* buckets of the symbol table */
    unsigned short reserved;
    OB_LOOKUP* lookup;
    OB_CONPOOL* conpool;
    OB_SYMTAB* symtab; /* null while not built */
};
static_assert(sizeof(OB_SYMBLOCK) == 20 && offsetof(OB_SYMBLOCK, lookup) == 8,
              "OB_SYMBLOCK is the 20-byte block header");

/* A group: the first four fields are the stored group header. */
struct OB_GROUP {
    unsigned long name;     /* offset of the name in conpool; bit 31 ignored */
    unsigned long modified; /* seconds since 1970 */
    unsigned long built;
    unsigned short flags;        /* group kind in bits 2 to 4 */
    unsigned short reserved;     /* carried unchanged */
    unsigned short id;           /* 0xFFFF until registered with a loader */
    OB_SYMBLOCK* shared_symbols; /* declarations of the shared variables */
    OB_CONPOOL* conpool;         /* group name and the names its tables refer to */
    OB_TYPEDEF* typedefs;
    OB_GLBSYM_TABLE* glbsym;
    qwstg_subpool* pool; /* everything the group owns */
    unsigned long version;
    long complete;
    long is_new;
    unsigned short prefix_word;
    void* property_object;  /* null or all ones: none */
    void* extension;        /* owned by the extension-library registry */
    const char* entry_name; /* held by the group's slot */
};
static_assert(offsetof(OB_GROUP, name) == 0 && offsetof(OB_GROUP, modified) == 4 &&
                  offsetof(OB_GROUP, built) == 8 && offsetof(OB_GROUP, flags) == 12 &&
                  offsetof(OB_GROUP, reserved) == 14,
              "OB_GROUP begins with the stored group header");

/* Lock states of a session group-table entry. */
enum {
    OB_LOCK_READ = 0,   /* read-locked, lock_count read locks */
    OB_LOCK_SYSTEM = 1, /* the system type group: never locked or unlocked */
    OB_LOCK_NONE = 2,   /* unlocked; every entry starts here */
    OB_LOCK_WRITE = 3
};

/* One entry of the session group table, indexed by group id (80 bytes). */
struct OB_GROUP_ENTRY {
    char* entry_name; /* null: a free entry */
    GroupSlot* slot;
    struct LibraryListEntry* library;
    unsigned long modified;
    long link_mark;
    long lock_state;
    long source_loaded;
    long lock_count;
    long shared_initialised;
    long link_state;
    long reserved;
    OB_SYMBLOCK* shared_symbols; /* the session's copy with this session's values */
    sh_grwblk instances;         /* the session's live instances of the group's classes */
    long free_chain;
    long live_instances;
    long used_mark;
};
static_assert(sizeof(OB_GROUP_ENTRY) == 80, "OB_GROUP_ENTRY is 80 bytes");

/* Kinds of library-list records. */
enum {
    OB_LIB_APPLICATION = 0,
    OB_LIB_RUNTIME = 1,
    OB_LIB_OUTSIDE = 2 /* in the list only for a group loaded from outside it */
};

/* One library of a session's library list. */
struct LibraryListEntry {
    long kind;
    char* name;
    shlist* group_ids;    /* ids plus 1 of the session groups of this library */
    shlist* object_names; /* cached object-name list */
    long still_listed;
};

/* The compiled code of one routine in memory. Stored form: a 6-byte header of code length,
 * line count and stack depth, the code as 16-bit words, the line table as pairs of 16-bit words
 * (ob_pcode_read / ob_pcode_write). The engine runs to work_code_length. */
struct OB_LINE_ENTRY {
    unsigned short line;
    unsigned short offset; /* byte offset of the line's first instruction */
};
struct OB_PCODE_BLK {
    unsigned short code_length; /* bytes, as stored */
    unsigned short line_count;  /* as stored */
    unsigned short stack_depth; /* value-stack entries the routine needs at most */
    unsigned short reserved;
    unsigned short* code; /* opcodes and their operand words */
    OB_LINE_ENTRY* lines;
    unsigned long code_step; /* growth steps given at creation, for the code generator */
    unsigned long line_step;
    unsigned long work_code_length; /* bytes: the engine runs to here */
    unsigned long work_line_count;
    void* generator_ptr;    /* the code generator's; freed with the block */
    void* decoded;          /* the engine's decoded form of the code, made in the block's own
                             * storage when the routine first runs hot and shared by every call
                             * after; freed with the block */
    unsigned long generator_word[2];
};
static_assert(sizeof(OB_LINE_ENTRY) == 4, "line-table entries are two 16-bit words");
static_assert(offsetof(OB_PCODE_BLK, stack_depth) == 4 && offsetof(OB_PCODE_BLK, code) == 8 &&
                  offsetof(OB_PCODE_BLK, lines) == 12 && offsetof(OB_PCODE_BLK, work_code_length) == 24 &&
                  sizeof(OB_PCODE_BLK) == 48,
              "OB_PCODE_BLK field order");

#endif
