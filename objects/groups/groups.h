/* The group layer: the session group table and the one road from a group id to a loaded group
 * (ob_get_group), group locks, creating and removing group structures; the process-wide group
 * loader (one GroupLoader per library list, one GroupSlot per group id, shared by the sessions of
 * that list); the entry I/O of stored groups, p-code blocks and whole-group reading and writing;
 * the session library list; the instance lists of the session entries and the group marks of a
 * collection. Reached through objects/objects.h.
 *
 * Lock order, outermost first: the session's root lock (library-list changes), the manager lock,
 * a LoaderLibrary lock (its slot list, reading its entries, a slot's group and load state), the
 * GroupLoader lock (its slot table only, held briefly). Everything else of a session runs on the
 * session's owner thread without locks.
 *
 * Relies on the session record and its entry I/O, constant pools, global symbol tables, the
 * class-library files (objects/libfiles.h) and the types layer's symbol-block and typedef tables
 * (objects/types/types.h). */
#ifndef QW_OBJECTS_GROUPS_GROUPS_H
#define QW_OBJECTS_GROUPS_GROUPS_H

#include "objects/globals/glbsym.h"
#include "objects/groups/group_records.h"
#include "objects/session/entry_io.h"
#include "objects/groups/properties.h"

struct LMI_LIBRARY;
struct OB_RTINST;

/* COM-style answers of the loader. */
#define OB_LOADER_E_FAIL 0x80004005ul
#define OB_LOADER_E_NOINTERFACE 0x80004002ul
#define OB_LOADER_S_LIBRARY_ADDED 0x00040801ul /* findLibrary: success, the library is new */

/* Load states of a slot (the same for every session of a loader). */
enum {
    OB_LOAD_NONE = 0,
    OB_LOAD_GLBSYM = 1, /* global symbols only (object reports, mode 8) */
    OB_LOAD_NATIVE = 2, /* loaded, group kind 1 */
    OB_LOAD_FULL = 3
};

#define OB_GROUP_SUBPOOL_PAGE_SYSTEM 65535ul /* page size of group 0's sub-pool */
#define OB_GROUP_SUBPOOL_PAGE 8192ul
#define OB_LOADER_STEP 15
#define OB_INSTLIST_STEP 20
#define OB_TYPEDEF_ENTRY "_typedef.grp"
#define OB_PROPERTY_EXT ".prp"

/* Growth steps of the p-code blocks of routine lists. */
#define OB_PCODE_CODE_STEP 100ul
#define OB_PCODE_LINE_STEP 32ul

/* Record layouts of the stored group, for the byte-order routine and the reader (entry_io.h). */
extern const OB_RECORD_LAYOUT ob_layout_group_prefix;    /* 8 bytes */
extern const OB_RECORD_LAYOUT ob_layout_group_header;    /* 16 bytes */
extern const OB_RECORD_LAYOUT ob_layout_group_header_14; /* versions up to 0x00030010 */
extern const OB_RECORD_LAYOUT ob_layout_group_header_12; /* versions up to 0x00030002 */
extern const OB_RECORD_LAYOUT ob_layout_pcode_header;    /* 6 bytes */
extern const OB_RECORD_LAYOUT ob_layout_pcode_word;      /* 2 bytes */
extern const OB_RECORD_LAYOUT ob_layout_line_entry;      /* 4 bytes */

/* The 8-byte entry prefix. */
struct OB_GROUP_PREFIX {
    unsigned long version;
    unsigned short prefix_word;
    unsigned short flags; /* bit 0: the entry holds no loadable group */
};
static_assert(sizeof(OB_GROUP_PREFIX) == 8 && offsetof(OB_GROUP_PREFIX, flags) == 6, "OB_GROUP_PREFIX layout");
#define OB_PREFIX_NO_GROUP 0x0001u

/* What ob_read_group_header answers: the version, then the header widened to 16 bytes. */
struct OB_GROUP_HEADER_INFO {
    unsigned long version;
    unsigned long name;
    unsigned long modified;
    unsigned long built;
    unsigned short flags;
    unsigned short reserved;
};
static_assert(sizeof(OB_GROUP_HEADER_INFO) == 20, "OB_GROUP_HEADER_INFO layout");

/* ---- the loader (C++ inside qwcore; other modules use the ob_ calls) ---- */

struct GroupLoader;
struct LoaderLibrary;

/* The first three virtual slots of the loader objects keep the COM order. */
struct GroupSlot {
    virtual unsigned long QWAPI QueryInterface(const void* iid, void** out);
    virtual unsigned long QWAPI AddRef();
    virtual unsigned long QWAPI Release();

    unsigned short id = OB_NO_GROUP;
    char* entry_name = nullptr; /* heap copy; the group's entry_name points here */
    volatile long refs = 0;
    OB_GROUP* group = nullptr;
    long load_state = OB_LOAD_NONE;
    long reg_lock_state = OB_LOCK_NONE; /* OB_LOCK_SYSTEM makes the slot permanent */
    LoaderLibrary* library = nullptr;
    long source = 0;

    virtual ~GroupSlot();
    void reset(); /* unbound: no id, name, group or library */
    void bind(unsigned short id, const char* name, OB_GROUP* group, long load_state, long reg_lock_state,
              LoaderLibrary* library, long source);
};

struct LoaderLibrary {
    char* name = nullptr; /* heap copy */
    GroupSlot** slots = nullptr;
    unsigned short slot_count = 0;
    unsigned short slot_capacity = 0;
    CRITICAL_SECTION lock;

    unsigned long addSlot(GroupLoader* loader, GroupSlot* slot);
    unsigned long removeSlot(GroupSlot* slot);
    /* The last slot (walking back, stopping below `lowest`) named `entry`; a reference is taken. */
    unsigned long findSlot(obthis* s, unsigned short lowest, const char* entry, GroupSlot** out);
};

struct GroupLoader {
    virtual unsigned long QWAPI QueryInterface(const void* iid, void** out);
    virtual unsigned long QWAPI AddRef();
    virtual unsigned long QWAPI Release();
    virtual ~GroupLoader() = default;

    qwstg_context* storage = nullptr;
    unsigned short lib_count = 0;
    LoaderLibrary** libraries = nullptr;
    GroupSlot** slots = nullptr; /* indexed by group id */
    unsigned long slot_capacity = 0;
    unsigned short next_id = 0;
    volatile long refs = 0;
    CRITICAL_SECTION lock;
    void* extensions = nullptr; /* the registry of extension libraries (sessions), made on first need */

    unsigned long loadByName(obthis* s, const char* library, const char* entry, long lock_state, long create,
                             OB_GROUP** out);
    unsigned long loadGroup(obthis* s, unsigned short id, OB_GROUP** out, long full);
    unsigned long createGroup(obthis* s, const char* library, const char* entry, long lock_state, long load_state,
                              OB_GROUP** out);
    unsigned long registerGroup(obthis* s, OB_GROUP* group, const char* library, const char* entry,
                                long lock_state, long load_state, long source, unsigned short id);
    unsigned long findEntrySlot(obthis* s, unsigned short lowest, const char* library, const char* entry,
                                GroupSlot** out);
    unsigned long findSlotByName(obthis* s, const char* entry, GroupSlot** out);
    unsigned long findLibrary(const char* name, LoaderLibrary** out, long create);
    unsigned short allocateId(const char* entry, long* is_new);
    unsigned long initSessionTable(obthis* s, const char* names, unsigned long count);
    void clearSessionTable(obthis* s, long keep_system, unsigned short keep, long only_unlocked);

    GroupSlot* slotOf(unsigned short id); /* creating it; null on exhaustion */
    /* Finds (creating) the library and the slot of the entry in it, a reference taken on the
     * slot, and leaves the library lock held; false when the library cannot be had. */
    bool lockEntrySlot(obthis* s, const char* library, const char* entry, LoaderLibrary** lib, GroupSlot** slot);
    void destroy();
};

struct GroupLoaderMgr {
    virtual unsigned long QWAPI QueryInterface(const void* iid, void** out);
    virtual unsigned long QWAPI AddRef();
    virtual unsigned long QWAPI Release();
    virtual ~GroupLoaderMgr() = default;

    qwstg_context* storage = nullptr;
    GroupLoader** loaders = nullptr;
    unsigned long loader_capacity = 0;
    unsigned short loader_count = 0;
    CRITICAL_SECTION lock;
    OB_GROUP* system_group = nullptr;
    char* system_library = nullptr;
    char* system_entry = nullptr;

    unsigned long getLoader(obthis* s, const char* const* names, unsigned long count, long force_new,
                            GroupLoader** out);
    unsigned long findLoader(obthis* s, const char* runtime, const char* const* names, unsigned long count,
                             GroupLoader** out);
    unsigned long removeLoader(GroupLoader* loader);
    unsigned long removeIfLast(GroupLoader* loader);
    unsigned long openTypedefGroup(obthis* s, const char* library, const char* entry, long create);
};

/* The session's loader, made for an empty library list on first use; null without memory. */
GroupLoader* ob_session_loader(obthis* s);
/* Frees the process's loader manager when no session (a host's, a plug-in's, a helper's) holds a
 * loader of it any more: true when it was freed or there was none, false while it is in use. */
bool ob_free_unused_group_loader_mgr();
/* The runtime library of the session ("qwcore.dll" unless it names another). */
const char* ob_runtime_library_name(const obthis* s);
/* The post-load work on a group just read into a slot: 1 to keep it, 0 to drop it. */
int ob_group_post_load(obthis* s, OB_GROUP* group, const char* entry, const char* library, long load_state);
/* The session entry of an id, or null when the id lies outside the table. */
inline OB_GROUP_ENTRY* ob_group_entry(obthis* s, unsigned short id)
{
    return s && s->group_table && id < s->group_count ? &s->group_table[id] : nullptr;
}
/* Grows the session table so that it holds `id`: 1, or 0 without memory. */
int ob_grow_group_table(obthis* s, unsigned long id);
/* Makes the entry fresh: name, library, lock state and an empty instance list. */
int ob_prepare_group_entry(obthis* s, OB_GROUP_ENTRY* e, const char* name, LibraryListEntry* lib, long lock_state);

/* The table readers and writers of a stored group behind the constant pool, in stored order
 * (shared-variable symbol block, typedef table); their owner is the types layer. */
struct OB_GROUP_TABLE_IO {
    const char* name;
    int (*read)(obthis* s, OB_GROUP* group);   /* 1 read, 0 failed */
    long (*write)(obthis* s, OB_GROUP* group); /* 0 or a write status */
    bool (*present)(const OB_GROUP* group);    /* the group has the table */
};
const OB_GROUP_TABLE_IO* ob_group_table_io(unsigned long* count);

QW_EXTERN_C_BEGIN

/* ---- the session group table ---- */
OB_GROUP* QWAPI ob_group_data_srch(obthis* s, unsigned short id);
OB_GROUP* QWAPI ob_loader_find_group(obthis* s, const char* library, const char* entry, long lock_state,
                                     long create);
OB_GROUP* QWAPI ob_new_group(obthis* s, const char* library, const char* entry, long lock_state, long load_state);
unsigned short QWAPI ob_group_declare(obthis* s, const char* library, const char* name, unsigned short kind);
unsigned short QWAPI ob_group_reference(obthis* s, const char* library, const char* name, unsigned short kind);
OB_GROUP* QWAPI ob_get_group_by_name(obthis* s, const char* library, const char* entry);
OB_GROUP* QWAPI ob_find_loaded_group(obthis* s, const char* library, const char* entry);
unsigned short QWAPI ob_is_group_in_memory(obthis* s, const char* library, const char* entry);
const char* QWAPI ob_get_group_name(obthis* s, unsigned short id);
const char* QWAPI ob_get_group_lib(obthis* s, unsigned short id);
OB_GROUP* QWAPI ob_create_group_structure(obthis* s, const char* name);
long QWAPI ob_del_group_structure(obthis* s, OB_GROUP* group);
void QWAPI ob_remove_group(obthis* s, OB_GROUP* group);
unsigned long QWAPI ob_touch_group(obthis* s, OB_GROUP* group);
long QWAPI ob_lock_group(obthis* s, unsigned short id, long write);
long QWAPI ob_lock_group_readwrite(obthis* s, unsigned short id);
long QWAPI ob_unlock_group(obthis* s, unsigned short id);
long QWAPI ob_unlock_group_readlock(obthis* s, unsigned short id);
long QWAPI ob_is_group_locked(obthis* s, unsigned short id);
long QWAPI ob_is_group_write_locked(obthis* s, unsigned short id);
long QWAPI ob_is_group_unlocked(obthis* s, unsigned short id);
long QWAPI ob_open_typedef_group(obthis* s, const char* library, const char* entry, long create);
long QWAPI ob_share_typedef_group(obthis* s, obthis* other);
long QWAPI ob_unshare_typedef_group(obthis* s);
void QWAPI ob_close_typedef_group(obthis* s);
long QWAPI ob_load_group_source(obthis* s, unsigned short id);

/* ---- the current group ---- */
/* Makes the group current (null: none), saving the current one on the session's stack; with no
 * group current nothing is saved. */
void QWAPI ob_push_current_group(obthis* s, OB_GROUP* group);
/* Makes the group saved last current again and removes its record, freed when `release` is 1 (a
 * caller that keeps the record passes 0); with nothing saved no group is current. */
void QWAPI ob_pop_current_group(obthis* s, long release);
/* Pushes the group of an id (loaded through the accessor): 1, or 0 when the id names no group
 * (nothing pushed). */
long QWAPI ob_open_group_id(obthis* s, unsigned short id);
/* Pops what ob_open_group_id pushed. */
void QWAPI ob_close_group(obthis* s);
/* The session lets go of a group record (removed, handed back to its loader, freed): when it is
 * the current group no group is current any more. The stack keeps ids and is left alone. */
void QWAPI ob_forget_current_group(obthis* s, const OB_GROUP* group);
unsigned long QWAPI ob_group_get_next_index(obthis* s);
long QWAPI ob_group_init(obthis* s);
unsigned short QWAPI ob_find_group_id(obthis* s, const char* library, const char* entry);
void QWAPI ob_free_group_entry(obthis* s, OB_GROUP_ENTRY* table, unsigned short id);
void QWAPI ob_copy_shared_symbol_table(obthis* s, OB_GROUP* group, long initialise);
/* A locked group between runs: the session's entry gets a fresh copy of the group's shared
 * variables at their initial values, and no prototype keeps an entry address bound in the run. */
void QWAPI ob_reset_group_shared(obthis* s, OB_GROUP* group);
void QWAPI ob_release_group_table(obthis* s);

/* ---- the loader ---- */
unsigned long QWAPI ob_get_group_loader_mgr(GroupLoaderMgr** out);
void QWAPI ob_free_group_loader_mgr(void);
long QWAPI ob_get_group_load_state(GroupSlot* slot);
OB_GROUP* QWAPI ob_get_groupref_group(GroupSlot* slot);
unsigned long QWAPI ob_loader_release_group(GroupSlot* slot, obthis* s);
void QWAPI ob_register_group_in_session(obthis* s, GroupSlot* slot, long lock_state, long attach);
OB_GROUP* QWAPI ob_loader_get_group(obthis* s, const char* entry);
const char* QWAPI ob_find_lib_of_entry(obthis* s, const char* entry);
typedef long(QWAPI* OB_LIB_OBJECT_CALLBACK)(obthis* s, const char* library, const char* object, void* data);
long QWAPI ob_for_each_lib_object(obthis* s, LibraryListEntry* library, OB_LIB_OBJECT_CALLBACK callback,
                                  void* data);
long QWAPI ob_grp_srch_callback(obthis* s, const char* library, const char* object, void* data);
/* A global function in one named library: a library missing from the list is entered into it
 * first (kind 2). The word at offset 8 of the declaration (0xFFFF none), its group id (-1) and
 * class id (0xC000); the status 1 when the function's entry could be looked into, else 0. */
unsigned short QWAPI ob_global_func_search_in_lib(obthis* s, const char* name, const char* library, long* group_id,
                                                  unsigned short* class_id, long* status);

/* ---- entry I/O and p-code blocks ---- */
long QWAPI ob_open_lib_for_read(obthis* s, const char* library);
long QWAPI ob_open_lib_for_write(obthis* s, const char* library);
void QWAPI ob_close_lib(obthis* s);
long QWAPI ob_open_entry_for_read(obthis* s, const char* entry);
long QWAPI ob_open_entry_header_for_read(obthis* s, const char* entry, void* prefix);
long QWAPI ob_open_entry_for_write(obthis* s, const char* entry, const char* comment);
void* QWAPI ob_read_entry(obthis* s, unsigned long length, qwstg_subpool* pool);
unsigned long QWAPI ob_read_entry_into_buff(obthis* s, void* buffer, unsigned long length);
void QWAPI ob_close_entry(obthis* s);
long QWAPI ob_lib_entry_delete(obthis* s, const char* entry);
OB_PCODE_BLK* QWAPI ob_init_pcode_blk(obthis* s, unsigned long code_step, unsigned long line_step,
                                      qwstg_subpool* pool);
long QWAPI ob_clear_pcode_blk(obthis* s, OB_PCODE_BLK* block);
void QWAPI ob_del_pcode_blk(obthis* s, OB_PCODE_BLK* block);
long QWAPI ob_pcode_write(obthis* s, OB_PCODE_BLK* block);
OB_PCODE_BLK* QWAPI ob_pcode_read(obthis* s, unsigned long code_step, unsigned long line_step,
                                  qwstg_subpool* pool);
OB_PCODE_BLK* QWAPI ob_get_curr_pcode_blk(obthis* s);
void QWAPI ob_io_stat_reset(obthis* s);
long QWAPI ob_io_stat_count(obthis* s, unsigned long type, unsigned long bytes);
void QWAPI ob_io_stat_report(obthis* s);

/* ---- whole groups ---- */
OB_GROUP* QWAPI ob_group_read(obthis* s, unsigned long* status, const char* entry, const char* library,
                              unsigned short id);
OB_GROUP* QWAPI ob_group_glbsym_read(obthis* s, unsigned long* status);
long QWAPI ob_group_write(obthis* s, OB_GROUP* group);
OB_GROUP* QWAPI ob_read_group_from_library(obthis* s, const char* library, const char* entry, unsigned short id,
                                           unsigned long* status);
OB_GROUP* QWAPI ob_read_group_glbsym_from_library(obthis* s, const char* library, const char* entry,
                                                  unsigned long* status);
OB_GROUP_HEADER_INFO* QWAPI ob_read_group_header(obthis* s, const char* library, const char* entry, long* error);
long QWAPI ob_save_group_to_library(obthis* s, const char* library, unsigned short id, long with_source,
                                    const char* comment);
long QWAPI ob_read_group_source(obthis* s, const char* library, const char* entry, OB_GROUP* group,
                                unsigned long* status);
void QWAPI ob_free_group_pcode(obthis* s, OB_GROUP* group);
OB_LOOKUP* QWAPI ob_copy_group_shrsym_data(obthis* s, OB_GROUP* group);

/* ---- the session library list ---- */
long QWAPI ob_set_liblist(obthis* s, const char* const* names, unsigned long count);
long QWAPI ob_add_liblist(obthis* s, const char* const* names, unsigned long count);
long QWAPI ob_validate_liblist(obthis* s, const char* const* names, unsigned long count);
char** QWAPI ob_get_liblist(obthis* s, unsigned long* count);
void QWAPI ob_set_default_appl(obthis* s, const char* library, const char* application);
void QWAPI ob_free_liblist_caches(obthis* s);
void QWAPI ob_free_liblist(obthis* s, shlist* list, OB_GROUP_ENTRY* table);
void QWAPI ob_free_liblist_entry(obthis* s, LibraryListEntry* record, OB_GROUP_ENTRY* table);
LibraryListEntry* QWAPI ob_add_liblist_entry(obthis* s, shlist* list, const char* name, long kind);
LibraryListEntry* QWAPI ob_find_liblist_entry(obthis* s, const char* name, shlist* list);
void QWAPI ob_remove_group_from_liblist_entry(obthis* s, LibraryListEntry* record, unsigned short id);

/* ---- instance lists and group marks ---- */
long QWAPI ob_add_group_instance(obthis* s, unsigned short id, OB_RTINST* instance);
void QWAPI ob_remove_group_instance(obthis* s, unsigned short id, unsigned long position);
void QWAPI ob_clear_instance_free_chain(obthis* s, OB_GROUP* group);
void QWAPI ob_free_group_instances(obthis* s, OB_GROUP* group);
shlist* QWAPI ob_get_group_instlist_as_shlist(obthis* s, unsigned short id);
/* The live instance at a position of a group's instance list, or null for a free position or one
 * past the list (scans take the list again after each destruction, which frees a position). */
OB_RTINST* ob_group_live_instance(obthis* s, unsigned short id, long position);
void QWAPI ob_delete_instlist_shlist(obthis* s, shlist* list);
void QWAPI ob_mark_group_used(obthis* s, OB_GROUP* group);
/* The collection's group steps: clear every entry's used mark; remove from the session every
 * loaded group left unmarked (the system type group stays). */
void QWAPI ob_clear_group_used_marks(obthis* s);
void QWAPI ob_remove_unused_groups(obthis* s);

QW_EXTERN_C_END

/* The group accessor: the loaded group of an id, reading it when needed. Status 0 first; null
 * for 0xFFFF. The loaded case is two array lookups and a compare, no lock and no call. */
inline OB_GROUP* ob_get_group(obthis* s, unsigned short id)
{
    s->status = OB_IO_OK;
    if (id == OB_NO_GROUP)
        return nullptr;
    if (id < s->group_count) {
        GroupSlot* slot = s->group_table[id].slot;
        if (slot && slot->group && slot->load_state != OB_LOAD_GLBSYM)
            return slot->group;
    }
    return ob_group_data_srch(s, id);
}

#endif
