/* Inside the class-library layer: the open library handle, its in-memory directory, the block
 * store beneath it (reading and writing blocks, allocation, the flush) and the checks that guard
 * every block read from a file. Only objects/libfiles/ includes this header.
 *
 * A handle keeps the header and the whole directory in memory, sorted by entry name. A read-write
 * handle also keeps the free blocks: they are rebuilt at open from the blocks that nothing owns, so
 * a free chain left unfinished by a crash is never followed. Blocks released by a write stay
 * "pending" until the next header is written, so nothing the file on disk still refers to is
 * overwritten before the file stops referring to it.
 *
 * Relies on the foundation (storage contexts, multibyte lower-casing) and Win32 files. */
#ifndef QW_OBJECTS_LIBFILES_LIBRARY_H
#define QW_OBJECTS_LIBFILES_LIBRARY_H

#include "objects/libfiles.h"

#include <string.h>

#define LMI_HANDLE_MAGIC 0x4C4D494Cu /* identity check of a handle */

struct LmiCache;

/* A growable array of plain records in a storage context; nothing here throws. */
template <typename T>
struct LmiVec {
    T* items;
    uint32_t count;
    uint32_t capacity;

    bool reserve(qwstg_context* storage, uint32_t wanted)
    {
        if (wanted <= capacity) return true;
        uint32_t grown = capacity < 16 ? 16 : capacity + capacity / 2;
        if (grown < wanted) grown = wanted;
        if (grown > 0x7FFFFFFFu / sizeof(T)) return false;
        void* block = qwstg_realc(storage, items, grown * sizeof(T), nullptr);
        if (!block) return false;
        items = static_cast<T*>(block);
        capacity = grown;
        return true;
    }
    bool push(qwstg_context* storage, const T& item)
    {
        if (!reserve(storage, count + 1)) return false;
        items[count++] = item;
        return true;
    }
    void release(qwstg_context* storage)
    {
        if (items) qwstg_fee(storage, items);
        items = nullptr;
        count = capacity = 0;
    }
};

/* One entry of the directory: its ENT* block number and where its record (name lower-cased) is
 * kept. Inserting into the directory moves these 8 bytes, never the records. */
struct LmiDirEntry {
    uint32_t ent_block;
    uint32_t record; /* index into the handle's records */
};

enum LmiEntryState { LMI_ENTRY_NONE = 0, LMI_ENTRY_READING = 1, LMI_ENTRY_WRITING = 2 };

/* Blocks of a DAT* chain read in one call at most; a reader's handle reads this many (the file
 * allowing) whatever the chain's length. */
#define LMI_READ_AHEAD_BLOCKS 128u

/* Walks the DAT* chain of one entry, checking every block against the entry's record. */
struct LmiReader {
    uint32_t next;          /* next block to load, 0 when the chain is done */
    uint32_t remaining;     /* bytes of the entry not yet handed out */
    uint32_t blocks_left;   /* blocks the chain may still have */
    uint32_t pos;           /* read position in the loaded block */
    uint32_t used;          /* bytes of the loaded block */
    long error;             /* sticky: once a block failed, every read fails */
    const unsigned char* data; /* the loaded block's bytes, inside `ahead` */
    /* The blocks after `next` are read in one call with it; a chain laid out in adjacent blocks
     * then costs one read. Each block is still checked when the chain reaches it. The blocks are
     * forgotten whenever the handle's directory is read again or its file closed. */
    uint32_t ahead_first;
    uint32_t ahead_count;
    alignas(4) unsigned char ahead[LMI_READ_AHEAD_BLOCKS * LMI_BLOCK_SIZE];
};

/* A new content for one entry, built while the old one stays readable. */
struct LmiWriter {
    char name[LMI_NAME_FIELD];
    char comment[LMI_COMMENT_FIELD];
    bool keep_comment;      /* no comment given: the old one stays */
    bool keep_times;        /* a copy: the source's times */
    uint32_t created;
    uint32_t modified;
    uint32_t length;
    LmiVec<uint32_t> chain; /* DAT* blocks taken, in chain order; the last is being filled */
    long error;             /* the first failure: the write is not committed */
    LMI_DAT_BLOCK block;
};

/* Adjacent blocks written one after the other go to the file in one call of at most this many. */
#define LMI_STAGE_BLOCKS 64u

struct LMI_LIBRARY {
    uint32_t magic;
    qwstg_context* storage;
    HANDLE file;                        /* INVALID_HANDLE_VALUE while closed by a work-unit stop */
    char path[MAX_PATH];                /* full path of the file */
    char key[MAX_PATH];                 /* the path lower-cased: the cache key */
    bool writable;
    bool appended;                      /* the library ends with a TRL* trailer */
    bool dirty;                         /* changed since the last flush */
    bool dir_changed;                   /* the NOD* chain must be written */
    long load_error;                    /* a reload failed: every use answers it until one succeeds */
    uint32_t base;                      /* file offset of block 0 */
    uint32_t disk_block_count;          /* the block count in the header on disk */
    uint32_t trailer_at;                /* appended: the block index of the TRL* trailer on disk */
    LMI_HDR_BLOCK header;               /* in memory; block count grows with allocation */
    LmiVec<LmiDirEntry> dir;            /* sorted by name */
    LmiVec<LMI_ENT_BLOCK> records;      /* the entries' records in no order (a deleted entry's
                                           stays unused until the directory is read again) */
    LmiVec<uint32_t> nodes;             /* the NOD* chain on disk, in order */
    LmiVec<uint32_t> free_blocks;       /* read-write: free blocks, the head last */
    uint32_t free_clean;                /* free_blocks[0 .. free_clean) are FRE* on disk already */
    LmiVec<uint32_t> pending;           /* released, free once the next header is written */
    long entry_state;
    char entry_name[LMI_NAME_FIELD];    /* the open entry */
    LmiReader reader;
    LmiWriter writer;
    LmiCache* cache;                    /* the session cache holding the handle, or null */
    char* exe_target;                   /* an executable being built: its file ... */
    char* exe_temp;                     /* ... and the temporary library behind this handle */
    uint32_t staged_first;              /* a run of adjacent blocks written but not yet sent: */
    uint32_t staged_count;              /* its first block and its length, at most LMI_STAGE_BLOCKS */
    unsigned char staged[LMI_STAGE_BLOCKS * LMI_BLOCK_SIZE];
    LMI_LIBRARY* next_writer;           /* the process's read-write handles, for readers to flush */
    DWORD owner_thread;
    volatile LONG* change_word;         /* the file's change word (changes.cpp), or null */
    bool change_local;                  /* the file is on this machine's own volume */
    bool change_seen_valid;             /* a reader: the header was checked against ... */
    LONG change_seen;                   /* ... the word as it stood before that check */
};

/* The record of directory entry `index`. */
inline LMI_ENT_BLOCK& lmi_ent(LMI_LIBRARY* library, uint32_t index)
{
    return library->records.items[library->dir.items[index].record];
}
inline const LMI_ENT_BLOCK& lmi_ent(const LMI_LIBRARY* library, uint32_t index)
{
    return library->records.items[library->dir.items[index].record];
}

/* Sees every write that reached a library file, in order: `data` and `length` at the absolute
 * file offset `at`, or, with `data` null, the file cut at `at`. Tests record the writes with it to
 * replay a write stopped at every step; null otherwise. */
typedef void (*LMI_WRITE_OBSERVER)(const void* data, uint64_t at, DWORD length);
extern LMI_WRITE_OBSERVER lmi_write_observer;
/* Asked before every write or cut of a library file (the same arguments): true makes it fail as a
 * failing disk would, without touching the file. Tests inject write faults with it; null otherwise. */
typedef bool (*LMI_WRITE_FAULT)(const void* data, uint64_t at, DWORD length);
extern LMI_WRITE_FAULT lmi_write_fault;

/* ---- paths ---- */

/* The full path of a library name (MAX_PATH bytes): "qwcore.dll" without a folder is the runtime
 * module's file; with `search`, a relative name missing from the current folder is looked for in
 * the folder of the process executable, then in that of the runtime module. false when the name
 * is empty or too long. */
bool lmi_resolve_path(const char* name, bool search, char* out);
/* The full path of a name against the current folder only (MAX_PATH bytes). */
bool lmi_full_path(const char* name, char* out);
/* The cache key of a full path (MAX_PATH bytes): lower-cased. */
void lmi_path_key(const char* path, char* key);
/* The runtime module's own file (computed once). */
const char* lmi_runtime_module_path();

/* ---- names ---- */

/* Copies `name` lower-cased into out (LMI_NAME_FIELD bytes): false when it does not fit or is
 * empty. */
bool lmi_lower_name(const char* name, char* out);
/* An entry name that may be written: not empty, at most 127 bytes, no character below 0x20 and,
 * unless `resource` (file names of resources keep their folders), none of \ / : * ? " < > |. */
bool lmi_name_is_valid(const char* name, bool resource);
/* Copies a text of at most `field - 1` bytes, zero-padding the field. */
void lmi_copy_field(char* field, size_t size, const char* text);
uint32_t lmi_now();

/* ---- the block store ---- */

bool lmi_is_handle(const LMI_LIBRARY* library);
/* Reads / writes `length` bytes at a library-relative offset; false on any shortfall. */
bool lmi_read_at(LMI_LIBRARY* library, uint64_t offset, void* data, DWORD length);
bool lmi_write_at(LMI_LIBRARY* library, uint64_t offset, const void* data, DWORD length);
/* Block n of the library, checked to lie inside it (1 to block count - 1). */
bool lmi_block_in_range(const LMI_LIBRARY* library, uint32_t block);
bool lmi_read_block(LMI_LIBRARY* library, uint32_t block, void* data);
/* Block writes are staged: adjacent ones reach the file in one call, made before any other write,
 * any read of a staged block, the file's end or lmi_write_staged. A staged failure is answered by
 * the call that sends the run. */
bool lmi_write_block(LMI_LIBRARY* library, uint32_t block, const void* data);
bool lmi_write_staged(LMI_LIBRARY* library);
/* Takes a free block, else appends one: 0 or a negative code. */
long lmi_alloc_block(LMI_LIBRARY* library, uint32_t* block);
/* Gives back blocks nothing on disk refers to (a write that was not committed). */
void lmi_release_unreferenced(LMI_LIBRARY* library, const uint32_t* blocks, uint32_t count);
/* Releases a committed chain or entry block: free once the next header is written. */
void lmi_release_pending(LMI_LIBRARY* library, uint32_t block);
/* Collects the DAT* blocks of an entry's chain into `out`, checking every step. 0 or -8/-9/-1. */
long lmi_collect_chain(LMI_LIBRARY* library, const LMI_ENT_BLOCK& ent, LmiVec<uint32_t>* out);
/* Writes what changed: a new NOD* chain when the directory changed, the header (generation up),
 * the FRE* chain, and the trailer of an appended library, then cuts the file there. New and
 * deleted entries reach the file's directory here, so it runs once per batch of entries: at
 * LMI_CloseLibrary, at a work-unit stop, when a reader of the same file in this thread needs the
 * directory, and after a delete or a replacement that leaves the directory as it is on disk. */
long lmi_flush(LMI_LIBRARY* library);
/* Read-write handles open in this process: a reader opening or refreshing its directory first
 * flushes this thread's writers of the same file (by cache key). */
void lmi_register_writer(LMI_LIBRARY* library);
void lmi_unregister_writer(LMI_LIBRARY* library);
void lmi_flush_writers_of(const char* key);
/* Writes the header as it stands in memory (before an ENT* block is rewritten in place, so the
 * file's block count covers every block the entry will refer to). */
long lmi_write_header(LMI_LIBRARY* library);

/* ---- change words ---- */

/* Finds the change word of a handle's file (at open: path and key set). */
void lmi_attach_change_word(LMI_LIBRARY* library);
/* A writer raises its file's word, after the header it wrote is on disk. */
void lmi_signal_change(LMI_LIBRARY* library);
/* The word as it stands, read before the header it is to vouch for; false without one. */
bool lmi_change_word_read(const LMI_LIBRARY* library, LONG* word);

/* ---- the directory ---- */

/* Index of the entry (name lower-cased already), or -1. */
long lmi_find(const LMI_LIBRARY* library, const char* name);
/* The index at which a name would be inserted to keep the order. */
uint32_t lmi_lower_bound(const LMI_LIBRARY* library, const char* name);
/* A read-only handle whose file changed since its directory was read reads it again. */
long lmi_refresh_if_changed(LMI_LIBRARY* library);
/* The information of directory entry `index`. */
void lmi_fill_info(const LMI_LIBRARY* library, uint32_t index, LMI_ENTRY_INFO* info);

/* ---- open and close ---- */

/* Opens a resolved path: 0 and *out, or a negative code (-3 not a library, -8 damaged, -1). */
long lmi_open_path(qwstg_context* storage, const char* path, bool writable, LMI_LIBRARY** out);
/* Closes the open entry, flushes when writable, closes the file and frees the handle. */
long lmi_close_for_good(LMI_LIBRARY* library);
/* Closes the file only (a work-unit stop); the next use reopens it. */
void lmi_close_file(LMI_LIBRARY* library);
/* Reopens a file closed by a work-unit stop and reads its directory again when it changed. */
long lmi_ensure_open(LMI_LIBRARY* library);

/* ---- entries ---- */

/* A handle usable by an export: checked, its file open again after a work-unit stop, and with
 * `refresh` a reader's directory up to date. 0 or the code the export answers. */
long lmi_usable(LMI_LIBRARY* library, bool refresh);

/* Closes the open entry (committing a write): 0 or the failure. */
long lmi_close_entry(LMI_LIBRARY* library);
/* Starts a new content for `name` (lower-cased and checked by the caller). */
long lmi_begin_write(LMI_LIBRARY* library, const char* name, const char* comment);
long lmi_write_bytes(LMI_LIBRARY* library, const void* data, uint32_t length);
/* Starts a reader at the first byte of an entry; with `keep_ahead` the blocks it read ahead for
 * the entry before stay (a reader's handle: they stay valid while its directory does). */
void lmi_reader_start(LmiReader* reader, const LMI_ENT_BLOCK& ent, bool keep_ahead = false);
/* Bytes read (0 at the end) or a negative code. */
long lmi_reader_read(LMI_LIBRARY* library, LmiReader* reader, void* buffer, uint32_t length);

#endif
