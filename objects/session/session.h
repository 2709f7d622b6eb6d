/* The session context obthis: the record every object-manager, interpreter and built-in call
 * takes first, its life cycle (ob_mgr_init ... ob_mgr_terminate), the modes and switches,
 * the root lock and the call-frame bracket of nested message loops.
 *
 * The record only holds most of its fields: the subsystem that gives a field its meaning owns
 * it (execution fields belong to the interpreter, the request queue to the sessions layer, the
 * group table to the group layer). The types those fields point to are declared here by tag
 * and defined by their owners as `struct TAG`.
 *
 * Relies on the foundation (storage contexts, lists, growable blocks, trace channel, task
 * slots) and on the group records of objects/groups/group_records.h. */
#ifndef QW_OBJECTS_SESSION_SESSION_H
#define QW_OBJECTS_SESSION_SESSION_H

#include "foundation/foundation.h"
#include "objects/obthis_head.h"

#include <stddef.h>

struct GroupLoader;
struct OB_GROUP;
struct OB_CLASS_ENTRY;
struct OB_GROUP_ENTRY;
struct OB_CONPOOL;
struct OT_DATA_NODE;
struct OT_STACK_ENTRY;
struct OT_RETURN_VAL;
struct OB_PCODE_BLK;
struct OB_ROUTINE_INST;
struct OB_ROUTINE_FRAME;
struct OB_ROUTINE_REC;
struct OB_RTINST;
struct OB_TRACE_RECORD;
struct OB_REQUEST_QUEUE;
struct OB_SESSION_OBJECT;
struct OB_SERVICE_FACTORY;
struct FN_RUNTIME_REC;
struct LMI_LIBRARY;
struct OB_FUNC_ANSWERS;

/* Object-manager modes (ob_get_mode / ob_set_mode). */
constexpr long OB_MODE_DEVELOPMENT = 0;
constexpr long OB_MODE_BUILD = 1;          /* building a library or executable */
constexpr long OB_MODE_RUNTIME = 2;
constexpr long OB_MODE_SAVE_NATIVE = 3;    /* saving a native library; pools may grow */
constexpr long OB_MODE_RUN = 4;
constexpr long OB_MODE_DEBUG = 5;          /* running and debugging; type-information sessions; no events */
constexpr long OB_MODE_APPL_REPORT = 6;
constexpr long OB_MODE_COMPILE_LIST = 7;
constexpr long OB_MODE_OBJECT_REPORT = 8;
constexpr long OB_MODE_NO_EVENTS = 9;

/* Bits of the flags word. */
#define OB_FLAG_HOST_SESSION 0x00000003u  /* bits 0 and 1: runtime session set up by a host */
#define OB_FLAG_PUMP_MESSAGES 0x00000001u /* bit 0 also makes Yield pump Windows messages */
#define OB_FLAG_AUTOMATION 0x00000004u    /* the session serves an automation server */
#define OB_FLAG_COMPONENT 0x00000008u     /* component runtime and template sessions */
#define OB_FLAG_RESULT_SETS 0x00000010u   /* result sets of the running component call sent */
#define OB_FLAG_RAW_ERRORS 0x00000020u    /* an error record is being filled: no events */

#define OB_COMPONENT_PLUGIN 0x00000001u   /* bit 0 of the component flags word */
#define OB_MODE_FLAG_DEACTIVATE_OTHER 0x01u /* bit 0 of the mode flag byte (OLE layer) */

#define OB_GROUP_TABLE_STEP 10
#define OB_MODULE_GROUPS_STEP 10
#define OB_GC_TIME_LIMIT_MS 500
#define OB_NO_OWNER_THREAD (-1L)
#define OT_STACK_ENTRY_SIZE 28 /* bytes of a value-stack entry (the interpreter checks its record) */
#define OB_NO_GROUP 0xFFFFu
#define OB_NO_INDEX 0xFFFFu
#define OB_NO_CLASS 0xC000u
#define OB_RUNTIME_LIBRARY "qwcore.dll"
#define OB_LVALUE_POOL_NAME "lvalue_subpool"

/* Trace levels of the object manager's named routines. */
enum {
    OB_TRACE_SUBPOOLS = 3,
    OB_TRACE_DECLARATIONS = 20, /* declarations and entry I/O */
    OB_TRACE_STORED_FORMS = 21,
    OB_TRACE_GROUPS = 24,
    OB_TRACE_CLASSES = 25,
    OB_TRACE_VALIDATION = 26,
    OB_TRACE_LOADER = 27
};

/* One level of the execution-level stack: the call depth and the value-stack index (in
 * entries from the base, so that growth of the stack does not invalidate it) at its start.
 * `bracket` marks a level pushed by ob_push_call_frame. */
struct OB_EXEC_LEVEL {
    long call_depth;
    unsigned long stack_index;
    long bracket;
};
static_assert(sizeof(OB_EXEC_LEVEL) == 12, "OB_EXEC_LEVEL");

/* The current argument list of a built-in call (the interpreter fills and reads it). */
struct OT_ARGLIST {
    OT_DATA_NODE* args;         /* consecutive value nodes */
    unsigned short* arg_types;  /* parallel words, one per argument, or null */
    unsigned long cursor;       /* next argument to fetch */
};
static_assert(sizeof(OT_ARGLIST) == 12, "OT_ARGLIST");

struct obthis {
    /* ---- fixed head, read by other libraries (objects/obthis_head.h) ---- */
    obthis* self;
    obthis* link;                   /* runtime-context link; the session itself unless re-pointed */
    qwstg_context* storage;
    unsigned long security;         /* security word; see OB_SECURE_* */

    /* ---- links and locks ---- */
    obthis* parent;
    obthis* root;                   /* null for a root session */
    CRITICAL_SECTION* root_lock;    /* root sessions only */
    long in_critical_section;

    /* ---- memory ---- */
    qwstg_subpool* session_pool;    /* group table, library-list records, entry names */
    qwstg_subpool* temp_pool;       /* search results, read buffers, class lists */
    qwstg_subpool* lvalue_pool;     /* value copies, error records, the value stack */
    qwstg_subpool* statement_pool;  /* embedded SQL */
    qwstg_subpool* result_pool;     /* query results: the temporary sub-pool */
    qwstg_subpool* string_pool;     /* "memory pool for strings": the lvalue sub-pool */
    unsigned long lvalue_blocks;    /* counted blocks taken from the lvalue sub-pool */

    /* ---- tracing ---- */
    sh_dbg_channel* trace;
    void* trace_event_options;
    long trace_event_switch;
    unsigned long object_activity;
    OB_TRACE_RECORD* trace_record;
    long trace_begun;

    /* ---- modes and switches ---- */
    long mode;
    long runtime;
    long run_mode;
    long machine_code;
    long pcode_switch;
    long validate;
    long strict_declaration;
    long creation_guard;
    shlist* initialising_instances;
    long locked_menu;
    long ancestor_check;
    long late_binding;
    long component;
    unsigned long component_flags;
    long host_call;
    long posted_call;
    long remote_debugging;
    unsigned long flags;
    unsigned char mode_flags;
    long transaction_server;
    long keep_connections;
    long running;                   /* between ob_begin_run and ob_end_run */
    sh_grwblk* run_locked_groups;   /* ids (u16) of the groups locked when the run began */

    /* ---- groups and libraries ---- */
    shlist* liblist;                /* LibraryListEntry records in search order */
    char* runtime_library;          /* null means OB_RUNTIME_LIBRARY */
    char* default_appl_library;
    char* default_appl_entry;
    char* appl_entry;
    char* exe_file;
    OB_GROUP_ENTRY* group_table;
    unsigned long group_count;
    unsigned long group_step;
    unsigned long status;           /* code of the last group operation */
    OB_GROUP* current_group;
    unsigned short current_group_id;
    shlist* group_stack;            /* saved current groups (32-bit cells) */
    unsigned short last_group_id;   /* one-entry cache of the last group looked up */
    OB_GROUP* last_group;
    OB_GROUP* system_group;
    unsigned short system_group_id;
    obthis* system_group_from;      /* the session the system type group is shared from */
    GroupLoader* loader;            /* taken on first group access */
    OB_GROUP* working_group;
    sh_grwblk* module_groups;       /* generated-module index -> group id (u16) */
    LMI_LIBRARY* open_library;      /* library of the open entry */
    long(QWAPI* entry_write)(LMI_LIBRARY* library, const void* data, long length); /* ob_write's sink */
    long build_library_held;
    LMI_LIBRARY* build_library;
    unsigned char* read_buffer;     /* the open entry, read whole */
    void* read_buffer2;
    unsigned long read_pos;
    unsigned long read_len;
    LMI_LIBRARY* exe_library;
    long linked_groups;
    void* resource_set;
    long build_error;
    shlist* build_errors;
    long linking;
    long building;
    shlist* external_libraries;     /* root only */
    shlist* typeinfo_sessions;
    void* library_cache;            /* LMI runtime session */
    OB_CONPOOL* decl_routine_pool;  /* pool of the routine open for declaration, or null */
    OB_ROUTINE_REC* decl_routine;        /* the routine open for declaration, or null */
    OB_CONPOOL* routine_pool;       /* pool of the running routine, or null */
    OB_FUNC_ANSWERS* func_answers;  /* the global function search's remembered answers (types layer) */

    /* ---- execution (the interpreter's) ---- */
    OT_STACK_ENTRY* stack_base;
    unsigned long stack_capacity;   /* in entries */
    OT_STACK_ENTRY* stack_top;
    unsigned long pc;
    long return_flag;
    long jump_target;
    OB_PCODE_BLK* pcode;
    unsigned long class_handle;
    unsigned long instruction_count;
    long halt;
    long halt_in_progress;
    long close_event_nesting;
    long call_depth;
    OB_EXEC_LEVEL* levels;          /* execution-level stack */
    unsigned long level_count;
    unsigned long level_capacity;
    OB_ROUTINE_INST* routine_inst;
    shlist* routine_stack;
    OB_ROUTINE_FRAME* top_frame;
    OB_RTINST* instance;
    shlist* instance_stack;
    OT_ARGLIST args;
    unsigned long arg_count;
    long args_counted;              /* 1: the list holds arg_count arguments and no fetch reads past them */
    unsigned long invoke_words[2];
    OT_RETURN_VAL* return_slot;
    OT_RETURN_VAL* returned_slot;
    long value_returned;
    void* native_locals;
    unsigned long native_local_count;
    unsigned long appl_class;       /* class handle; 0xC000 in the high half for none */
    OB_RTINST* appl_object;
    long system_error_guard;
    OB_RTINST* pending_exception;
    OB_RTINST* caught_exception;
    struct RT_ERROR_STRUCT* pending_error; /* an error raised without an exception object, kept for */
                                    /* the unhandled-error path (owned copy; the first one stays) */
    unsigned long error_capture;
    shlist* try_stack;              /* data are blocks of the storage context: ob_mgr_restart */
    shlist* gosub_stack;            /* frees them (qwstg_fee) with the list */
    void* native_levels;
    unsigned long native_level_count;
    void* extension_session;
    void* native_routine;
    void* current_array;
    OB_RTINST* builtin_instance;
    OB_RTINST* last_dot_object;     /* counted: kept alive from one plain field read to the next */
    shlist* connections;
    void* transaction_pool;         /* null, a pool, or (void*)-1 after the run end */
    void* running_routine_record;

    /* ---- debugging ---- */
    shlist* breakpoints;
    shlist* watchpoints;
    long step_mode;
    void* debug_event_callback;
    void* debug_scope_callback;
    void* debug_context;
    long debugger_started;
    unsigned long line_index;
    unsigned long debug_line;
    unsigned long trace_line;
    unsigned long run_to_line;
    long last_stop_depth;
    void* last_checked_activation;
    const char* debug_message;      /* why the last reported breakpoint's condition gave no boolean */
    shlist* saved_frames;           /* frames the debugger popped off the call stack, last popped last */
    long live_edit;

    /* ---- services and hosts ---- */
    void* host_error_hook;
    void* runtime_error_hook;
    void* component_marshaller;
    void* pending_reply;
    void* compiler_context;
    OB_SERVICE_FACTORY* host_context;
    void* service_context;
    OB_REQUEST_QUEUE* request_queue;
    void* windows_dispatch;
    long owner_thread;
    OB_SESSION_OBJECT* session_object; /* the session's reference-counted object, or null */
    long on_session_thread;         /* 1 while the session's own thread serves it */
    long deferred_delete;           /* the session thread destroys the session when it ends */
    qwstg_context* owned_storage;   /* the storage the session was made in, ended by the session thread
                                       once it destroyed the session (a helper's), or null */
    unsigned long gc_time_limit;    /* ms */
    unsigned long gc_last_time;
    long gc_collecting;
    FN_RUNTIME_REC* window_record;
    void* looksym_keyfunc;          /* key function of lookup symbols (ob_group_init) */
    void* call_cache;               /* the interpreter's resolved calls, in the session sub-pool */
    void* spare_frames;             /* spare routine-frame blocks of the heap (objects/types/frames.cpp):
                                       a chain, each block's first word the next; freed with the record */
    long trace_dev;                 /* QWDevDbgTraceActive() when the session was made (read once a process) */
};
static_assert(offsetof(obthis, self) == OBTHIS_OFFSET_SELF, "obthis: self");
static_assert(offsetof(obthis, link) == OBTHIS_OFFSET_LINK, "obthis: link");
static_assert(offsetof(obthis, storage) == OBTHIS_OFFSET_STORAGE, "obthis: storage");
static_assert(offsetof(obthis, security) == OBTHIS_OFFSET_SECURITY, "obthis: security");
static_assert(offsetof(obthis, parent) == OBTHIS_HEAD_SIZE, "obthis: private part");

/* A secured runtime session (file and program built-ins refused) has a non-zero security word. */
inline bool ob_session_is_secured(const obthis* s) { return s->security != 0; }

/* The session's mode (OB_MODE_...); no session reads as development. ob_get_mode is this reader
 * exported; callers in the DLL that ask it on every event read it here, without the call. */
inline long ob_session_mode(const obthis* s) { return s ? s->mode : OB_MODE_DEVELOPMENT; }

/* The root session: the one whose lock guards the session and its children. */
inline obthis* ob_root_session(obthis* s) { return s->root ? s->root : s; }

/* ---- seams to the layers built on the session ----
 * Parts of the life cycle belong to layers above this one (request queue, group table,
 * library list, library cache, value stack ...). Their functions are filled once, in the DLL's
 * wiring file, on the hook-table template of foundation/hook_table.h: X(need, result, name,
 * parameters). An optional step without its row is skipped; a required row that is missing
 * keeps a run from starting (rt_start_run checks it). Group-level rows take a group id. */
#define OB_SESSION_HOOKS_TABLE(X)                                                                              \
    /* ---- ob_mgr_init */                                                                                     \
    /* ob_group_init; 0 fails the init */                                                                      \
    X(optional, long, group_init, (obthis * s))                                                                \
    /* ob_request_queue_create; 0 fails the init */                                                            \
    X(optional, long, request_queue_create, (obthis * s))                                                      \
    /* a child session shares its parent's loader */                                                           \
    X(optional, void, adopt_parent_loader, (obthis * child, obthis * parent))                                  \
    /* ---- runs */                                                                                            \
    /* cancels every queued request */                                                                         \
    X(optional, void, request_queue_flush, (obthis * s))                                                       \
    /* the shared-object and routine-frame lists */                                                            \
    X(optional, void, free_run_lists, (obthis * s))                                                            \
    /* ob_free_typeinfo_sessions */                                                                            \
    X(optional, void, free_typeinfo_sessions, (obthis * s))                                                    \
    /* the loaded group of an entry, never loads */                                                            \
    X(optional, OB_GROUP*, entry_group, (obthis * s, unsigned short id))                                       \
    /* ob_remove_group */                                                                                      \
    X(optional, void, remove_group, (obthis * s, unsigned short id))                                           \
    /* ob_free_group_instances */                                                                              \
    X(optional, void, free_group_instances, (obthis * s, unsigned short id))                                   \
    /* a fresh shared copy of a locked group, with its caches */                                               \
    X(optional, void, reset_group_shared, (obthis * s, unsigned short id))                                     \
    /* sessions/reflection: the type information cached for a class entry by the session's type- */            \
    /* information records (and those it resolves in) is dropped; without it the caches live as */             \
    /* long as their record */                                                                                 \
    X(optional, void, free_class_caches, (obthis * s, const OB_CLASS_ENTRY* entry))                            \
    /* the group accessor ob_get_group */                                                                      \
    X(optional, OB_GROUP*, get_group, (obthis * s, unsigned short id))                                         \
    /* ob_dump_group (diagnostics): the dump of a group just loaded, trace level 46; none without it */       \
    X(optional, void, dump_group, (obthis * s, OB_GROUP * group))                                              \
    /* ---- group maintenance: the build support's class-entry operations (diagnostics); */                    \
    /* without them deleting, copying and moving class entries answer 0 */                                     \
    X(optional, long, copy_class_entries, (obthis * s, const char* entry, const char* from, const char* to))   \
    X(optional, long, move_class_entries, (obthis * s, const char* entry, const char* from, const char* to))   \
    X(optional, long, delete_class_entries, (obthis * s, const char* library, const char* entry))              \
    /* ---- native extensions (sessions): a deleted group's class object leaves its library entry, and a */   \
    /* loader's registry of extension libraries is freed with the loader; nothing without them */              \
    X(optional, void, ext_remove_group, (obthis * s, OB_GROUP * group))                                        \
    X(optional, void, ext_registry_free, (void* registry))                                                     \
    /* the session's extension session object ended (its references dropped, its libraries told) */          \
    /* before the group instances go; nothing without it */                                                    \
    X(optional, void, ext_session_destroy, (obthis * s))                                                       \
    /* ---- ob_mgr_restart and ob_mgr_terminate */                                                             \
    /* ob_release_session_exceptions: the pending and caught exceptions let go of (their records); */         \
    /* without it the fields are only cleared */                                                               \
    X(optional, void, release_exceptions, (obthis * s))                                                        \
    /* ---- ob_mgr_terminate, in this order after ob_end_run */                                                \
    /* ot_free_value_stack: the interpreter's stack goes with the session */                                   \
    X(required, void, free_value_stack, (obthis * s))                                                          \
    /* shuts the request queue down and frees it */                                                            \
    X(optional, void, request_queue_shutdown, (obthis * s))                                                    \
    /* ob_free_liblist with the group entries */                                                               \
    X(optional, void, free_liblist, (obthis * s))                                                              \
    /* the loader given back, the group table freed */                                                         \
    X(optional, void, release_group_table, (obthis * s))                                                       \
    /* LMI_StopRuntimeSession: the run's library cache closes its libraries */                                 \
    X(required, void, stop_library_cache, (obthis * s))                                                        \
    /* the external-function libraries of a root session are freed */                                          \
    X(required, void, close_external_libraries, (obthis * s))                                                  \
    /* before the queue goes: the session's object refuses requests and waits for the adds */                  \
    /* under way on other threads */                                                                           \
    X(optional, void, close_session_object_requests, (OB_SESSION_OBJECT * object))                             \
    /* last, after the record is freed: the session's object lets go of it (and may end the storage */        \
    /* context the session lived in) */                                                                        \
    X(optional, void, detach_session_object, (OB_SESSION_OBJECT * object))

QW_HOOK_ROWS(OB_SESSION_HOOKS, OB_SESSION_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file; tests standing in for a layer). */
void ob_install_session_hooks(const OB_SESSION_HOOKS& hooks);
const OB_SESSION_HOOKS& ob_session_hooks();
/* Tests replace the whole table and put the previous one back. */
OB_SESSION_HOOKS ob_exchange_session_hooks(const OB_SESSION_HOOKS& hooks);
/* The first required row that nobody filled, or null. */
const char* ob_missing_session_hook();

/* Whether any trace line of the session may be written now: its channel can write at some level
 * (the channel's state word, which sh_dbg_set and the other switches keep in step, read without a
 * lock), or the process traces for developers. The call road asks this once in place of querying
 * the channel for each of its levels; a level switched on mid-run is seen at the next ask. */
inline bool ob_trace_wanted(const obthis* s) { return sh_dbg_wanted(s->trace) || s->trace_dev; }

/* Entering/Leaving trace of a named routine at its level, on the session's channel. A channel
 * that can write nothing (sh_dbg_wanted) when the scope opens costs no call at either end. */
class ObTraceScope {
public:
    ObTraceScope(obthis* s, long level, const char* name)
        : channel_(s && sh_dbg_wanted(s->trace) ? s->trace : nullptr), level_(level), name_(name)
    {
        if (channel_)
            enter();
    }
    ~ObTraceScope()
    {
        if (channel_)
            leave();
    }
    ObTraceScope(const ObTraceScope&) = delete;
    ObTraceScope& operator=(const ObTraceScope&) = delete;
private:
    void enter();
    void leave();
    sh_dbg_channel* channel_;
    long level_;
    const char* name_;
};

/* Case-insensitive comparison of entry, type, routine and variable names (multibyte-aware
 * in double-byte code pages). */
bool ob_names_equal(const char* a, const char* b);

QW_EXTERN_C_BEGIN

obthis* QWAPI ob_mgr_init(sh_dbg_channel* trace, qwstg_context* storage);
obthis* QWAPI ob_mgr_init_child(obthis* parent, qwstg_context* storage);
void QWAPI ob_mgr_terminate(obthis* s);
void QWAPI ob_mgr_restart(obthis* s);

long QWAPI ob_get_mode(obthis* s);
long QWAPI ob_set_mode(obthis* s, long mode);
long QWAPI ob_set_runtime(obthis* s, long flag);

void QWAPI ob_begin_run(obthis* s);
void QWAPI ob_end_run(obthis* s);
void QWAPI ob_clear_unlocked_groups(obthis* s);
void QWAPI ob_reset_locked_groups(obthis* s);

void QWAPI ob_enter_critical_section(obthis* s);
void QWAPI ob_leave_critical_section(obthis* s);
void QWAPI ob_check_for_locked_menu(obthis* s);

void QWAPI ob_push_call_frame(obthis* s);
void QWAPI ob_release_call_frames(obthis* s);

void QWAPI ob_free_memory(obthis* s, void* block);

QW_EXTERN_C_END

/* The declarations generation of the process: raised whenever what a search of declarations by
 * name can answer may have changed (a library list set or changed, a group record made, loaded,
 * registered, renamed or freed, a session's group entry attached or freed, a class, routine or
 * global declaration added, changed or removed, a library's directory written). Remembered
 * answers (the global function search's) hold only while it stays where it was. Process-wide,
 * because the sessions of a loader share its groups. */
void ob_declarations_changed();
extern unsigned long ob_declarations_count;
inline unsigned long ob_declarations_generation() { return __atomic_load_n(&ob_declarations_count, __ATOMIC_ACQUIRE); }

/* The routine words generation of the process: raised by every write of a word that a frame made
 * for a routine record copies or trusts as it was (the record's code, constants, locals, source
 * and header, its routine list's records and their states, the locals' lookup, its entries'
 * declarations and its names' table, the class's routine list itself), and whenever the class
 * tables' epoch or the declarations generation moves. A frame block kept for a record
 * (objects/types/call_frames.h) is reset for a call instead of made again only while it stays
 * where it stood when the block was made. */
void ob_routine_words_changed();
extern unsigned long ob_routine_words_count;
inline unsigned long ob_routine_words_generation() { return __atomic_load_n(&ob_routine_words_count, __ATOMIC_ACQUIRE); }

#endif
