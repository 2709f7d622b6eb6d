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
#define OB_GROUP_KIND_NATIVE 1     /* readable only in modes 3 and 7 */

/* A group: the first four fields are the stored group header. */
struct OB_GROUP {
    unsigned long name;             /* offset of the name in conpool; bit 31 ignored */
    unsigned long modified;         /* seconds since 1970 */
    unsigned long built;
    unsigned short flags;           /* group kind in bits 2 to 4 */
    unsigned short reserved;        /* carried unchanged */
    unsigned short id;              /* 0xFFFF until registered with a loader */
    OB_SYMBLOCK* shared_symbols;    /* declarations of the shared variables */
    OB_CONPOOL* conpool;            /* group name and the names its tables refer to */
    OB_TYPEDEF* typedefs;
    OB_GLBSYM_TABLE* glbsym;
    qwstg_subpool* pool;            /* everything the group owns */
    unsigned long version;
    long complete;
    long is_new;
    unsigned short prefix_word;
    void* property_object;          /* null or all ones: none */
    void* extension;                /* owned by the extension-library registry */
    const char* entry_name;         /* held by the group's slot */
};
static_assert(offsetof(OB_GROUP, name) == 0 && offsetof(OB_GROUP, modified) == 4 &&
                  offsetof(OB_GROUP, built) == 8 && offsetof(OB_GROUP, flags) == 12 &&
                  offsetof(OB_GROUP, reserved) == 14,
              "OB_GROUP begins with the stored group header");

/* Lock states of a session group-table entry. */
enum {
    OB_LOCK_READ = 0,     /* read-locked, lock_count read locks */
    OB_LOCK_SYSTEM = 1,   /* the system type group: never locked or unlocked */
    OB_LOCK_NONE = 2,     /* unlocked; every entry starts here */
    OB_LOCK_WRITE = 3
};

/* One entry of the session group table, indexed by group id (80 bytes). */
struct OB_GROUP_ENTRY {
    char* entry_name;               /* null: a free entry */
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
    OB_SYMBLOCK* shared_symbols;    /* the session's copy with this session's values */
    sh_grwblk instances;            /* the session's live instances of the group's classes */
    long free_chain;
    long live_instances;
    long used_mark;
};
static_assert(sizeof(OB_GROUP_ENTRY) == 80, "OB_GROUP_ENTRY is 80 bytes");

/* Kinds of library-list records. */
enum {
    OB_LIB_APPLICATION = 0,
    OB_LIB_RUNTIME = 1,
    OB_LIB_OUTSIDE = 2    /* in the list only for a group loaded from outside it */
};

/* One library of a session's library list. */
struct LibraryListEntry {
    long kind;
    char* name;
    shlist* group_ids;              /* ids plus 1 of the session groups of this library */
    shlist* object_names;           /* cached object-name list */
    long still_listed;
};

#endif
