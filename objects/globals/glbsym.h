/* Global symbol tables (OB_GLBSYM) of groups: the global variables, classes and functions a
 * group declares, and its references to those of other groups. A record is 12 bytes, the
 * same in memory and stored; its name is an offset into the group's constant pool.
 *
 * Stored form: u16 count, then count records. Entries of versions 0x00010000 to 0x00030002
 * carry 10-byte records of five u16 (16-bit name offset), widened when read.
 *
 * Relies on the constant pools and the session's entry I/O. */
#ifndef QW_OBJECTS_GLOBALS_GLBSYM_H
#define QW_OBJECTS_GLOBALS_GLBSYM_H

#include "objects/constants/conpool.h"

/* Declaration kinds (bits 0 to 2 of the flags). */
enum {
    OB_GLBSYM_VARIABLE = 0,
    OB_GLBSYM_CLASS = 1,
    OB_GLBSYM_FUNCTION = 2
};

/* Reference marks (bits 3 and 4). */
enum {
    OB_GLBSYM_REFERENCE = 0,   /* a reference to another group's declaration */
    OB_GLBSYM_DECLARATION = 1  /* a declaration of this group */
};

#define OB_GLBSYM_KIND_MASK 0x0007u
#define OB_GLBSYM_MARK_SHIFT 3
#define OB_GLBSYM_MARK_MASK 0x0018u
#define OB_GLBSYM_RESOLVED 0x0020u      /* bit 5 set and bit 6 clear: resolved */
#define OB_GLBSYM_RESOLUTION_MASK 0x0060u
#define OB_GLBSYM_LEVEL_SHIFT 7
#define OB_GLBSYM_LEVEL_MASK 0x0380u    /* strength of a class reference, 0 the strongest */
#define OB_GLBSYM_ANCESTOR 0x0400u      /* the class symbol naming the group's ancestor */
#define OB_GLBSYM_IN_REPORTS 0x0800u
#define OB_GLBSYM_UNUSED_BITS 0xF000u
#define OB_GLBSYM_MAX_COUNT 0xFFFEul    /* 0xFFFF is "none" as an index */

struct OB_GLBSYM {
    unsigned long name;         /* offset in the group's constant pool; bit 31 ignored */
    unsigned short group_id;    /* declaring or referenced group; 0xFFFF unresolved */
    unsigned short word_a;      /* variable: class id of its type; function: its class id */
    unsigned short word_b;      /* class: class id; variable, function: declaration index */
    unsigned short flags;
};
static_assert(sizeof(OB_GLBSYM) == 12, "OB_GLBSYM is 12 bytes");
static_assert(offsetof(OB_GLBSYM, group_id) == 4 && offsetof(OB_GLBSYM, word_a) == 6 &&
                  offsetof(OB_GLBSYM, word_b) == 8 && offsetof(OB_GLBSYM, flags) == 10,
              "OB_GLBSYM layout");

inline unsigned ob_glbsym_kind(const OB_GLBSYM& g) { return g.flags & OB_GLBSYM_KIND_MASK; }
inline unsigned ob_glbsym_mark(const OB_GLBSYM& g)
{
    return (g.flags & OB_GLBSYM_MARK_MASK) >> OB_GLBSYM_MARK_SHIFT;
}
inline unsigned ob_glbsym_level(const OB_GLBSYM& g)
{
    return (g.flags & OB_GLBSYM_LEVEL_MASK) >> OB_GLBSYM_LEVEL_SHIFT;
}
inline bool ob_glbsym_resolved(const OB_GLBSYM& g)
{
    return (g.flags & OB_GLBSYM_RESOLUTION_MASK) == OB_GLBSYM_RESOLVED;
}

/* A table in memory: {count, capacity, records}, growing by `step` records. */
struct OB_GLBSYM_TABLE {
    unsigned long count;
    unsigned long capacity;
    OB_GLBSYM* records;
    unsigned long step;
    qwstg_subpool* pool;
};

/* One global variable of a class, as ob_glbvars_of_class lists it. */
struct OB_GLBVAR_ROW {
    const char* name;           /* in the group's constant pool */
    unsigned short group_id;    /* the declaring group */
    unsigned short index;       /* its entry in the group's shared block (word B) */
    unsigned short type;        /* the class id of its type (word A) */
};

/* The global variables that the group declares (kind 0, mark 1, declaration index set) whose
 * type is the class: rows in the session's temporary sub-pool, freed with ob_free_memory;
 * null with *count 0 when there is none. */
OB_GLBVAR_ROW* ob_glbvars_of_class(obthis* s, OB_GROUP* group, unsigned short class_id,
                                   unsigned long* count);

/* Checks a table read from a file against the pool read with it: every name offset lies in
 * the pool and is terminated there, every kind is 0 to 2. 1 when sound, else 0 (the group
 * read fails with status 2). */
int ob_glbsym_check(const OB_GLBSYM_TABLE* table, const OB_CONPOOL* pool);

QW_EXTERN_C_BEGIN

OB_GLBSYM_TABLE* QWAPI ob_init_glbsym(obthis* s, unsigned long entries, qwstg_subpool* pool);
void QWAPI ob_del_glbsym(obthis* s, OB_GLBSYM_TABLE* table);
OB_GLBSYM* QWAPI ob_glbsym_decl_search(obthis* s, OB_GROUP* group, const char* name,
                                       unsigned long kind);
unsigned short QWAPI ob_add_glbsym_class(obthis* s, OB_GROUP* group, const char* name,
                                         unsigned long mark, unsigned long level,
                                         unsigned short group_id, unsigned short word_a,
                                         unsigned long class_handle);
long QWAPI ob_add_glbsym_var(obthis* s, OB_GROUP* group, const char* name, unsigned long mark,
                             unsigned long level, unsigned short group_id,
                             unsigned short word_a, unsigned short word_b);
long QWAPI ob_add_glbsym_func(obthis* s, OB_GROUP* group, const char* name, unsigned long mark,
                              unsigned long level, unsigned short group_id,
                              unsigned short word_a, unsigned short word_b);
OB_GLBSYM* QWAPI ob_next_glbsym_ref(obthis* s, OB_GLBSYM_TABLE* table, unsigned long* cursor);
OB_GLBSYM_TABLE* QWAPI ob_dup_glbsym_table(obthis* s, const OB_GLBSYM_TABLE* table,
                                           qwstg_subpool* pool);
/* Stored form: 0 or the first ob_write status. */
long QWAPI ob_glbsym_write(obthis* s, const OB_GLBSYM_TABLE* table);
/* Reads a table of an entry of the given format version from the session's read buffer;
 * null when it is damaged or short, or the version is older than 0x00010000. */
OB_GLBSYM_TABLE* QWAPI ob_glbsym_read(obthis* s, unsigned long version, qwstg_subpool* pool);

QW_EXTERN_C_END

#endif
