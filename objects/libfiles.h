/* Front door of the class-library files: the LMI_* layer over libraries of 512-byte blocks
 * (objects/libfiles/blocks.h), libraries appended to executables and shared libraries, the
 * runtime's cache of open libraries, executables made from the launcher template, entry names
 * and library listings. Code outside objects/libfiles/ includes this header only.
 *
 * Library files are outside input: every block number, chain, count and length read from a file
 * is checked, and a damaged library answers LMI_ERR_DAMAGED without reading outside the file. A
 * write replaces an entry only when it is committed (LMI_CloseEntry), so a failed write leaves
 * the old content. Handles are not shared between threads: a library is used on the thread of
 * the session that opened it. Every entry is an undecorated __stdcall export of qwcore. */
#ifndef QW_OBJECTS_LIBFILES_H
#define QW_OBJECTS_LIBFILES_H

#include "foundation/foundation.h"
#include "objects/libfiles/blocks.h"

#include <windows.h>

#ifdef __cplusplus
struct obthis;
struct OB_GROUP;
#endif

/* Result codes of the LMI_* operations (0 is success). */
#define LMI_OK 0
#define LMI_ERR_IO (-1)            /* input/output failure, or a bad argument */
#define LMI_ERR_EXISTS (-2)        /* LMI_CreateLibrary: the file exists already */
#define LMI_ERR_NOT_LIBRARY (-3)   /* not a library; entry absent (LMI_FindEntry); cache state */
#define LMI_ERR_ENTRY_STATE (-4)   /* no entry open (or not in that mode), or the entry is open */
#define LMI_ERR_READ_ONLY (-5)     /* the library is open for reading only */
#define LMI_ERR_NO_LIBRARY (-6)    /* the library does not open (LMI_FindEntry) */
#define LMI_ERR_DAMAGED (-8)       /* damaged block structure */
#define LMI_ERR_NO_MEMORY (-9)
#define LMI_ERR_BAD_NAME (-10)     /* wrong library extension, or an unusable entry name */
#define LMI_ERR_NO_ENTRY (-12)     /* no such entry */

/* Modes of LMI_OpenLibrary (2 and 3 are the same) and LMI_OpenEntry (1 and 3). */
#define LMI_MODE_READ 1
#define LMI_MODE_READ_WRITE 2
#define LMI_MODE_WRITE 3

/* The resource of qwcore that holds launcher template n is RCDATA LMI_TEMPLATE_RESOURCE + n. */
#define LMI_TEMPLATE_RESOURCE 1000
/* The compiler library and its entry that adds an application's resources to an executable. */
#define LMI_COMPILER_LIBRARY "qwcmp90.dll"
#define LMI_ADD_RESOURCES_ENTRY "cm_addResourcesToExe"

/* Buckets of each library's hash of global declarations. */
#define OB_GLOBDECL_BUCKETS 229

QW_EXTERN_C_BEGIN

/* An open library (or the temporary library of an executable being built). */
typedef struct LMI_LIBRARY LMI_LIBRARY;

/* Directory information of one entry (filled with zeros first). */
typedef struct LMI_ENTRY_INFO {
    char name[LMI_NAME_FIELD];          /* with its extension, lower-cased */
    char comment[LMI_COMMENT_FIELD];
    unsigned long created;              /* seconds since 1970 */
    unsigned long modified;
    unsigned long length;               /* data length in bytes (the "size field") */
    unsigned long ent_block;            /* the entry's ENT* block (diagnostics) */
} LMI_ENTRY_INFO;

/* Called for every entry a listing selects: the answer is ignored. */
typedef int(QWAPI* LMI_LIST_CALLBACK)(LMI_ENTRY_INFO* info, void* data);

/* The leading fields of the build request (OB_BUILD_REQUEST) that the executable writer reads;
 * the request record of the build driver begins with them, in this order. */
typedef struct LMI_BUILD_REQUEST_HEAD {
    long machine_code;                  /* non-zero: the compiler library generates machine code */
    long template_selector;             /* chooses the launcher template */
    const char* target;                 /* file to create */
    const char* source_library;         /* handed to cm_addResourcesToExe */
} LMI_BUILD_REQUEST_HEAD;

/* The compiler library's scanner of class sources: scn_init (trace channel, storage) makes one
 * per session; scn_source reads a source byte by byte from the character source (0 ends it) and
 * answers 1 when scanned, the handle then beginning with the block count and table. */
enum {
    CM_BLOCK_OTHER = 0,
    CM_BLOCK_TYPE = 1,
    CM_BLOCK_FORWARD = 2,
    CM_BLOCK_PROTOTYPES = 3,
    CM_BLOCK_VARIABLES = 4,
    CM_BLOCK_FUNCTION = 5,
    CM_BLOCK_SUBROUTINE = 6,
    CM_BLOCK_EVENT = 7,
    CM_BLOCK_ON = 8
};
typedef struct CM_SRC_BLOCK {
    long kind;
    long first_line; /* 1-based, inclusive */
    long last_line;
} CM_SRC_BLOCK;
typedef struct CM_SCANNER {
    long block_count;
    CM_SRC_BLOCK* blocks;
} CM_SCANNER;
typedef int(QWAPI* CM_GETCH_FN)(void);
typedef CM_SCANNER*(QWAPI* CM_SCN_INIT_FN)(sh_dbg_channel* trace, qwstg_context* storage);
typedef long(QWAPI* CM_SCN_SOURCE_FN)(CM_SCANNER* scanner, CM_GETCH_FN getch);

/* cm_addResourcesToExe of the compiler library: (storage, target file, the request's source
 * library, its template selector, the request) -> non-zero on success. */
typedef int(QWAPI* LMI_ADD_RESOURCES_FN)(qwstg_context* storage, const char* target,
                                         const char* source_library, long template_selector,
                                         const LMI_BUILD_REQUEST_HEAD* request);

/* ---- libraries ---- */

/* Creates a library holding only its header: 0, LMI_ERR_EXISTS, LMI_ERR_BAD_NAME (the extension
 * is not ".qwl", ".qwd" or ".tmp", in any case), LMI_ERR_IO. A relative path is taken from the
 * current folder. The comment (null: none) is cut at 255 characters. */
long QWAPI LMI_CreateLibrary(qwstg_context* storage, const char* path, const char* comment);
/* Deletes the file only when it opens as a library (appended ones included): 0, LMI_ERR_NOT_LIBRARY
 * (also for a damaged library), LMI_ERR_IO when the file cannot be deleted. A relative path is
 * taken from the current folder only. */
long QWAPI LMI_DeleteLibrary(qwstg_context* storage, const char* path);
/* Opens a library: mode 1 read only (other readers and one writer may share the file), 2 or 3
 * read-write (the file must exist and be a library; readers may share it). The path is resolved:
 * "qwcore.dll" is the runtime module's own file; another relative name is taken from the current
 * folder, else the folder of the process executable, else the folder of qwcore. A read-write open
 * checks the ownership of every block. Null when the file is missing, not a library or damaged.
 * `reserved` is 0. Handles are allocated in `storage`. */
LMI_LIBRARY* QWAPI LMI_OpenLibrary(qwstg_context* storage, const char* path, long mode,
                                   long reserved);
/* Closes the open entry (committing a write), flushes a changed library (an appended one gets its
 * trailer again) and closes the file; an executable handle is finished as by LMI_CloseExecutable.
 * On a handle held by a session's cache it only closes the open entry. 0 or the first failure. */
long QWAPI LMI_CloseLibrary(LMI_LIBRARY* library);

/* ---- entries (one open entry per handle) ---- */

/* Mode 1: opens the entry for reading at its first byte; LMI_ERR_NO_ENTRY when it is absent.
 * Mode 3: starts writing a new content for the entry (created when absent, LMI_ERR_BAD_NAME for
 * an empty name, one longer than 127 bytes, or one holding a character below 0x20 or one of
 * \ / : * ? " < > |); the old content stays readable until LMI_CloseEntry commits. The comment
 * (null: keep the old one) is cut at 255 characters. A second open first closes the open entry.
 * Names are compared lower-cased. */
long QWAPI LMI_OpenEntry(LMI_LIBRARY* library, const char* name, long mode, const char* comment);
/* Closes the open entry; a write is committed (modification time now) and the library flushed,
 * unless a write failed, which keeps the old content. 0, LMI_ERR_ENTRY_STATE when none is open,
 * or the failure that kept the old content. */
long QWAPI LMI_CloseEntry(LMI_LIBRARY* library);
/* Bytes copied from the read cursor (fewer at the end, 0 there), or a negative code. */
long QWAPI LMI_ReadEntry(LMI_LIBRARY* library, void* buffer, long length);
/* Bytes appended to the entry open for writing, or a negative code (the write then fails). */
long QWAPI LMI_WriteEntry(LMI_LIBRARY* library, const void* data, long length);
/* 0, LMI_ERR_NO_ENTRY, LMI_ERR_ENTRY_STATE for the open entry, LMI_ERR_READ_ONLY. */
long QWAPI LMI_DeleteEntry(LMI_LIBRARY* library, const char* name);
/* Lower-cases `name` in place and fills *info: 0 or LMI_ERR_NO_ENTRY. The cursor stays. */
long QWAPI LMI_EntryInformation(LMI_LIBRARY* library, char* name, LMI_ENTRY_INFO* info);
/* Opens the library for reading, looks the entry up and closes it: 0 present,
 * LMI_ERR_NOT_LIBRARY absent, LMI_ERR_NO_LIBRARY when the library does not open. */
long QWAPI LMI_FindEntry(qwstg_context* storage, const char* name, const char* library);
/* Calls callback(info, data) for every entry whose name matches the regular expression (lower-
 * cased first; an unanchored search, so ".+\.apl$" selects the ".apl" entries) in directory
 * order. 0, LMI_ERR_BAD_NAME for a pattern that does not compile, or another negative code. The
 * callback may use the library. */
long QWAPI LMI_ListEntriesExtended(LMI_LIBRARY* library, const char* pattern,
                                   LMI_LIST_CALLBACK callback, void* data);
/* The entry's bytes as text, two upper-case hexadecimal digits a byte, in `storage`; null when
 * the entry is absent or unreadable. The open entry is not disturbed. */
char* QWAPI LMI_GetHexAsciiForEntry(qwstg_context* storage, LMI_LIBRARY* library,
                                    const char* name);
/* Copies an entry with its comment and times into `target` under `new_name` (null: the same
 * name), replacing an entry of that name: 0, LMI_ERR_NO_ENTRY, LMI_ERR_BAD_NAME, or another
 * negative code. Source and target may be the same handle. */
long QWAPI LMI_CopyEntry(qwstg_context* storage, const char* name, const char* new_name,
                         LMI_LIBRARY* source, LMI_LIBRARY* target);
/* LMI_CopyEntry, then deletes the entry from the source (which must be writable). */
long QWAPI LMI_MoveEntry(qwstg_context* storage, const char* name, const char* new_name,
                         LMI_LIBRARY* source, LMI_LIBRARY* target);
/* Copies resources into a library. `text` holds `length` bytes of names, each followed by
 * "\r\n". A name ending in ")" is a grid object: "library(object)" copies the entries
 * "object.rfo" and, when present, "object.bin" of that library. Any other name is a file, whose
 * bytes become an entry named by the lower-cased name as given (such names keep their folder
 * parts). A null target opens target_path for writing and closes it again. The progress window
 * receives no messages. 0 or the first failure. */
long QWAPI LMI_CopyResourceFileBuffer(qwstg_context* storage, HWND progress, LMI_LIBRARY* target,
                                      const char* target_path, const char* text, long length);

/* ---- executables ---- */

/* Writes launcher template (RCDATA 1000 + the request's selector of qwcore) to the request's
 * target, lets the compiler library add the resources, and answers the handle of the temporary
 * library "<target>.tmp" that receives the application's entries. Null on failure (nothing is
 * left behind). `reserved` is 0. */
LMI_LIBRARY* QWAPI LMI_CreateExecutable(qwstg_context* storage,
                                        const LMI_BUILD_REQUEST_HEAD* request, long reserved);
/* Closes the temporary library, appends it to the target with its TRL* trailer and deletes the
 * temporary file: 0, or a negative code after deleting the target. */
long QWAPI LMI_CloseExecutable(LMI_LIBRARY* library);

/* ---- the runtime cache of a session's open libraries ---- */

/* 0, or LMI_ERR_NOT_LIBRARY when the session's cache is already started. */
long QWAPI LMI_StartRuntimeSession(obthis* session, qwstg_context* storage);
/* Closes every cached library for good and ends the cache: 0, or LMI_ERR_NOT_LIBRARY when it was
 * not started. */
long QWAPI LMI_StopRuntimeSession(obthis* session, qwstg_context* storage);
/* Closes the files of the cached libraries, which stay cached: the next use reopens a file and
 * reads its directory again when the library changed meanwhile. 0, or LMI_ERR_NOT_LIBRARY. */
long QWAPI LMI_StopRuntimeWorkUnit(obthis* session, qwstg_context* storage);
/* A library open for reading. With the session's cache started, the cached handle (opened and
 * cached on first use; LMI_CloseLibrary leaves it open); without it a handle of its own that the
 * caller closes. Null when the library does not open. */
LMI_LIBRARY* QWAPI LMI_OpenRuntimeLibrary(obthis* session, qwstg_context* storage,
                                          const char* path);
/* Takes a fresh copy of the session's library list; cached libraries no longer in it (other than
 * the runtime library) are closed and dropped. 0, or LMI_ERR_NOT_LIBRARY without a cache. */
long QWAPI LMI_RefreshRuntimeLibList(obthis* session);
/* Closes and drops one cached library, so that the next open reads the file anew: 0, or
 * LMI_ERR_NOT_LIBRARY when it is not cached. */
long QWAPI LMI_RemoveLibraryHashEntry(obthis* session, const char* path);

/* ---- entry names and library listings ---- */

/* The name with the entry extension of the system class code (16492 ".apl", 16498 ".rfo", 16481
 * ".fun", 16536 ".men", 16482 ".str", 16491 and 16483 ".udo", 16500 ".win", any other ".grp"),
 * in the session's storage; freed with ob_free_memory. */
char* QWAPI ob_get_qualified_name(obthis* session, const char* name, unsigned short class_code);
/* The source entry of a compiled entry: the extension becomes "sr" and its first letter
 * ("w_main.win" -> "w_main.srw"); in the session's storage. Null for a name without extension. */
char* QWAPI ob_get_source_entry_name(obthis* session, const char* entry);
/* A name made a C identifier for generated code: letters and digits lower-cased, '_' kept, the
 * marks 0x01 # $ % - . @ as H N L R D _ A, any other byte "X%02X" (a lone X when fewer than three
 * places are left). At most count - 1 characters and the terminator. */
void QWAPI ob_sanitize_qw_name(obthis* session, char* out, unsigned long count, const char* name);
/* Lists the library (through the session's cache when it is started) with the pattern, calling
 * callback(info, list) for each matching entry: 1 when the library opened, else 0. */
long QWAPI ob_list_lib_entries(obthis* session, const char* library, shlist* list,
                               LMI_LIST_CALLBACK callback, const char* pattern);
/* The listing callback: appends a heap copy (QwHeap_malloc) of the entry name to the shlist. */
int QWAPI ob_get_group_in_list(LMI_ENTRY_INFO* info, void* list);
/* A shlist (session storage) of heap copies of the entry names of the library whose extension
 * begins with "f", "m", "u", "w", "x" or "st", plus "a" with the application flag and "d" with
 * the grid flag (grid objects are ".rfo", so "d" selects nothing). Null when the library cannot
 * be listed. Freed with ob_free_lib_object_list. */
shlist* QWAPI ob_list_lib_objects(obthis* session, const char* library, long application,
                                  long grid);
/* Frees the names and the list of ob_list_lib_entries or ob_list_lib_objects. */
void QWAPI ob_free_lib_object_list(obthis* session, shlist* list);
/* The entry names of the library whose extension is the one of the class code (as
 * ob_get_qualified_name), in directory order: one block in the session's storage (the pointer
 * array, then the texts), freed with ob_free_memory on the array alone; null with *count 0 when
 * there is none or the library does not open. */
char** QWAPI ob_get_objnames_of_class_in_lib(obthis* session, unsigned short class_code,
                                             const char* library, long* count);

/* The global declarations of every library of the session's library list: per library a hash
 * of the declarations (reference mark 1) of its compiled entries, whose global symbols are read
 * alone through the group layer's reader (OB_GLBSYM_READER). */
typedef struct OB_GLOBDECL_LIST OB_GLOBDECL_LIST;
/* What a search answers: the entry that declares the name, the position of its ".", and its
 * library. Owned by the list. */
typedef struct OB_GLOBDECL_HIT {
    const char* entry_name;
    long dot_position;
    const char* library_name;
} OB_GLOBDECL_HIT;

/* The list in the session's storage, or null when memory runs out. */
OB_GLOBDECL_LIST* QWAPI ob_build_globdecl_hash_list(obthis* session);
/* The first library in list order that declares the name (compared without regard to case). */
OB_GLOBDECL_HIT* QWAPI ob_search_globdecl_hash_list(obthis* session, OB_GLOBDECL_LIST* list,
                                                    const char* name);
void QWAPI ob_free_globdecl_hash_list(obthis* session, OB_GLOBDECL_LIST* list);

QW_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(CM_SRC_BLOCK) == 12, "source blocks are 12 bytes");
static_assert(sizeof(LMI_ENTRY_INFO) == 400, "LMI_ENTRY_INFO is 400 bytes");
static_assert(offsetof(LMI_ENTRY_INFO, comment) == 128 && offsetof(LMI_ENTRY_INFO, created) == 384 &&
                  offsetof(LMI_ENTRY_INFO, modified) == 388 &&
                  offsetof(LMI_ENTRY_INFO, length) == 392 &&
                  offsetof(LMI_ENTRY_INFO, ent_block) == 396,
              "LMI_ENTRY_INFO layout");
static_assert(offsetof(LMI_BUILD_REQUEST_HEAD, template_selector) == 4 &&
                  offsetof(LMI_BUILD_REQUEST_HEAD, target) == 8 &&
                  offsetof(LMI_BUILD_REQUEST_HEAD, source_library) == 12,
              "build request head layout");

/* The declaration hashes call up to the group layer, which reads one entry's global symbols (its
 * ob_group_glbsym_read behind opening the library and the entry). Two rows on the hook-table
 * template, filled in the wiring file: read answers a group whose glbsym table and conpool are
 * filled, or null; release gives it back. Without a reader the declaration hashes stay empty. */
#define OB_GLBSYM_READER_TABLE(X)                                                                  \
    /* objects/groups: the entry's group with its global symbols, or null */                        \
    X(optional, OB_GROUP*, read, (obthis * session, const char* library, const char* entry))        \
    /* objects/groups: the group given back */                                                      \
    X(optional, void, release, (obthis * session, OB_GROUP * group))

QW_HOOK_ROWS(OB_GLBSYM_READER, OB_GLBSYM_READER_TABLE)

/* Copies the non-null rows (the wiring file). */
void ob_install_glbsym_reader(const OB_GLBSYM_READER& reader);
/* Tests replace both rows and put the previous ones back. */
OB_GLBSYM_READER ob_exchange_glbsym_reader(const OB_GLBSYM_READER& reader);
#endif

#endif
