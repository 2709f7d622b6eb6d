/* Front door of tracing, profiling, debugging and build support (diagnostics/): what the rest of
 * qwcore calls. Every entry is an undecorated __stdcall export of qwcore. */
#ifndef QW_DIAGNOSTICS_DIAGNOSTICS_H
#define QW_DIAGNOSTICS_DIAGNOSTICS_H

#include "objects/libfiles.h"
#include "objects/objects.h"

/* The entry of an executable's library that says how the application starts. */
#define OB_EXE_ENTRY "ob.exe"

/* Build-error numbers of the project link and of executable builds. */
enum {
    OB_BUILD_REFERENCED_FROM = 25800,
    OB_BUILD_UNRESOLVED_GRID = 25901,
    OB_BUILD_UNRESOLVED_RESOURCE = 25902,
    OB_BUILD_UNRESOLVED_CLASS = 25903,
    OB_BUILD_UNRESOLVED_FUNCTION = 25904,
    OB_BUILD_UNRESOLVED_VARIABLE = 25905,
    OB_BUILD_CREATE_FAILED = 25951,
    OB_BUILD_NO_APPLICATION = 25952,
    OB_BUILD_RESOURCES_FAILED = 25953,
    OB_BUILD_WRITE_FAILED = 25955
};


/* Results of the trace writer, the trace control, the reader and the models; scripts see them as
 * values of the system enumerated type 16562. */
typedef enum {
    OB_TRACE_OK = 1,
    OB_TRACE_BEGUN = 2,          /* a run is begun: begin, enable and disable refused */
    OB_TRACE_NOT_BEGUN = 3,
    OB_TRACE_CLOSE_ERROR = 4,    /* the stream was in error at close: no tables, no final header */
    OB_TRACE_OPEN_ERROR = 5,
    OB_TRACE_READ_ERROR = 6,
    OB_TRACE_WRITE_ERROR = 7,
    OB_TRACE_NOT_OPEN = 8,
    OB_TRACE_ALREADY_OPEN = 9,
    OB_TRACE_NO_MORE = 10,
    OB_TRACE_INVALID_FILE = 11,
    OB_TRACE_NO_MODEL = 12,
    OB_TRACE_MODEL_BUILT = 13,
    OB_TRACE_BAD_ARGUMENTS = 14, /* or the event kind is not enabled */
    OB_TRACE_NO_FILE_NAMED = 15,
    OB_TRACE_BAD_PROGRESS = 16,
    OB_TRACE_BAD_PROGRESS_EVENT = 17,
    OB_TRACE_SECURED = 24,
    OB_TRACE_NO_LIBRARIES = 25
} OB_TRACE_RESULT;

/* The system enumerated type of trace results. */
#define OB_TRACE_RESULT_TYPE 16562

/* Timers of a trace file. */
enum { OB_TIMER_NONE = 1, OB_TIMER_CLOCK = 2, OB_TIMER_PROCESS = 3, OB_TIMER_THREAD = 4 };

/* Build errors of library generation. */
#define OB_BUILD_DUPLICATES_WARNING 25961

/* One library of a build request's list; flag 1 marks a library deployed by itself (its own
 * ".qwd" or ".dll"), which is not gathered into the target and is bound at run time. */
typedef struct OB_BUILD_LIBRARY {
    long flag;
    const char* path;
    unsigned long reserved[2];
} OB_BUILD_LIBRARY;

struct OB_BUILD_REQUEST;
/* The progress callback of a build: called with the request (its phase, entry and library set);
 * 0 cancels the copy or write in progress. */
typedef long(QWAPI* OB_BUILD_PROGRESS_FN)(struct OB_BUILD_REQUEST* request);
enum { OB_BUILD_PHASE_START = 0, OB_BUILD_PHASE_ENTRY = 1 };

/* A build request, filled by the development tools (124 bytes). Its head is the executable
 * writer's LMI_BUILD_REQUEST_HEAD; the bytes behind the fields read here belong to the caller and
 * to the compiler library, which receives the whole request. */
typedef struct OB_BUILD_REQUEST {
    long machine_code;           /* non-zero: machine code through the compiler library */
    long template_selector;      /* launcher template */
    const char* target;          /* compiled library, dynamic library or executable to create */
    const char* source_library;  /* library whose entries are copied */
    shlist* libraries;           /* OB_BUILD_LIBRARY items */
    HWND progress_window;        /* given to LMI_CopyResourceFileBuffer */
    long message_number;         /* reported when a code-generation step fails */
    const char* message_argument;
    long phase;                  /* OB_BUILD_PHASE_*, set before each callback */
    const char* entry;           /* the entry being handled (null in phase 0) */
    const char* library;         /* its library */
    OB_BUILD_PROGRESS_FN progress;
    unsigned char caller_bytes[76];
} OB_BUILD_REQUEST;

QW_EXTERN_C_BEGIN

/* Reads the entry "ob.exe" of the library appended to an executable (or any library file) and
 * sets the session up from it: the secured bit, the library list, the group table in the
 * build's order, the system type group and the default application. The application's class
 * handle; 0xC000 in the high half when it fails (runtime errors 25001, 25000, 20511 tell why). */
unsigned long QWAPI ob_init_executable(obthis* s, const char* library);
/* Binds the global references of a group (1 linked, 0 failed). At run time the group's own
 * symbols are resolved in order; unresolved ones keep group 0xFFFF. */
long QWAPI ob_link_project(obthis* s, unsigned short group_id);
/* Binds one global symbol of a group: 1 found (group id and index written), else the error
 * reporter's answer with the unresolved values written. */
long QWAPI ob_resolve_indirect_reference(obthis* s, OB_GROUP* group, OB_GLBSYM* symbol);
/* Reports a build problem by its message number: 1 when the build may go on, 0 when it must
 * stop (a runtime session outside a link raises 20511 or 20507 instead). */
long __cdecl ob_build_error(obthis* s, long number, OB_GROUP* group, ...);

/* Deployment. A compiled library from the request's source library: every entry but the source
 * entries (the pipeline source ".srp" goes along) and the property entries; an entry the target
 * already holds is a duplicate and is skipped. With machine code the compiler library generates
 * a dynamic library instead. 1 success, 0 failure. */
long QWAPI ob_create_library(obthis* s, OB_BUILD_REQUEST* request);
/* Libraries of a project into one target: kind 0 a ".qwd" of its own (its name handed back in
 * *compiled, *compiled_count), 1 the entries the application uses, 2 those and every grid object,
 * 3 every entry. `objects` names user objects the application creates by name. *warning gets the
 * duplicates text (session storage, null when there were none). 1 success, 0 failure. */
long QWAPI ob_create_consolidated_library(obthis* s, const char* target, long library_count,
                                          const char* const* libraries, const long* kinds, long object_count,
                                          const char* const* objects, const char* resource_file,
                                          char*** compiled, long* compiled_count, char** warning);
/* An application executable: the launcher template with a library appended that holds "ob.exe",
 * every linked group, the resources and the binary companions. 1 success, 0 failure (the build
 * error list says why; the target is deleted). */
long QWAPI ob_create_executable(obthis* s, OB_BUILD_REQUEST* request, long reserved);
/* The same from an explicit list of objects (report items: name, library, kind). */
struct OB_REPORT_ITEM;
long QWAPI ob_create_launcher(obthis* s, OB_BUILD_REQUEST* request, shlist* objects);

/* The tree of what an application or one object uses, for the development tools. */
typedef struct OB_REPORT_ITEM {
    const char* library;     /* not copied; null for an unresolved name */
    char* name;              /* without extension */
    shlist* children;        /* OB_REPORT_ITEM */
    unsigned long kind;      /* 16492, 16498, 16481, 16536, 16482, 16500, 16491; 0xC000 unresolved */
    unsigned long flags;     /* bit 11 of the symbol that produced the item */
} OB_REPORT_ITEM;
OB_REPORT_ITEM* QWAPI ob_create_appl_report(obthis* s);
OB_REPORT_ITEM* QWAPI ob_create_object_report(obthis* s, const char* library, const char* object,
                                              unsigned short kind);
void QWAPI ob_free_appl_report(obthis* s, OB_REPORT_ITEM* item);

/* Source storage. The source blocks of a group and its classes, kept beside the compiled form for
 * the development tools. Every store takes the caller's block (length with its NUL): the bytes
 * are copied into the group's sub-pool and the block is freed with qwstg_fee; the global and
 * shared stores leave it with the caller when the reserved entry cannot be declared. Fetches
 * answer texts the group owns. */
long QWAPI ob_init_source(obthis* s, unsigned short group_id, char* text, unsigned long length);
long QWAPI ob_store_global_src(obthis* s, unsigned short group_id, char* text, unsigned long length);
long QWAPI ob_store_shared_src(obthis* s, unsigned short group_id, char* text, unsigned long length);
char* QWAPI ob_get_global_src(obthis* s, unsigned short group_id, unsigned long* length);
char* QWAPI ob_get_shared_src(obthis* s, unsigned short group_id, unsigned long* length);
/* The class's whole source: the group's new time stamp, 0 when the class is not found. */
unsigned long QWAPI ob_store_source(obthis* s, unsigned long handle, char* text, unsigned long length);
/* Prototype and instance-variable blocks; a length of 0 clears the class's bit of that block. */
long QWAPI ob_store_prototype_source(obthis* s, unsigned long handle, char* text, unsigned long length);
long QWAPI ob_store_instvar_source(obthis* s, unsigned long handle, char* text, unsigned long length);
char* QWAPI ob_get_prototype_source(obthis* s, unsigned long handle, unsigned long* length);
char* QWAPI ob_get_instvar_source(obthis* s, unsigned long handle, unsigned long* length);
/* Routines by vtable index. */
long QWAPI ob_is_valid_event_index(obthis* s, unsigned long handle, unsigned short index);
char* QWAPI ob_get_routine_src(obthis* s, unsigned long handle, unsigned short index);
/* The index on success, 0xFFFF when a routine cannot be made (or the slot is inherited). */
unsigned long QWAPI ob_store_routine_src(obthis* s, unsigned long handle, unsigned short index, char* text,
                                         unsigned long length);
unsigned short QWAPI ob_get_curr_routine(obthis* s, unsigned long handle);
unsigned short QWAPI ob_get_curr_function(obthis* s, unsigned long handle);
/* Declares the event in the class and stores its script (null text: deletes the event). */
long QWAPI ob_decl_and_store_routine_src(obthis* s, unsigned long handle, const char* event_name,
                                         const char* return_type, unsigned long count, const unsigned short* pass_modes,
                                         const char* const* type_names, const char* const* arg_names,
                                         const unsigned short* array_flags, char* text, unsigned long length);
/* The create or destroy script, declared with the signature the class inherits: 1 or 0. */
long QWAPI ob_store_create_src(obthis* s, unsigned long handle, char* text, unsigned long length);
long QWAPI ob_store_destroy_src(obthis* s, unsigned long handle, char* text, unsigned long length);
/* Removes the class's own routine from a slot, which falls back to the ancestor's. */
void QWAPI ob_delete_routine(obthis* s, unsigned long handle, unsigned short index);
const char* QWAPI ob_get_function_name(obthis* s, unsigned long handle, unsigned short index);
char* QWAPI ob_get_function_src(obthis* s, unsigned long handle, unsigned short index);
/* Stores a function's source when the slot is the class's own (else the caller keeps `text`),
 * then rebuilds the forward prototypes: that result. */
long QWAPI ob_store_function_src(obthis* s, unsigned long handle, unsigned short index, char* text, unsigned long length);
/* 1 deleted; -1 for a slot without a prototype, 0 when the prototype would not go. */
long QWAPI ob_delete_function(obthis* s, unsigned long handle, unsigned short index);
/* 16-bit ids (caller's, qwstg_fee), *count of them. */
unsigned short* QWAPI ob_get_function_vtable_ids(obthis* s, unsigned long handle, long with_external, long whole,
                                                 long* count);
unsigned short* QWAPI ob_get_function_vtable_ids_for_ide(obthis* s, unsigned long handle, long with_external,
                                                         long whole, long* count);
unsigned short* QWAPI ob_get_event_vtable_ids(obthis* s, unsigned long handle, long with_external, long* count);
/* Rebuilds the class's "forward prototypes" block from its script functions' declaration lines:
 * the class entry's flags word (bit 0x40 tells that a block exists), null on failure. */
unsigned short* QWAPI ob_build_forward_prototypes(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry);

/* What the compiler library declares a compiled group through: the object manager's entries,
 * handed to the library with the session when its session compiler context is made
 * (cm_new_session_context), so that it declares into the runtime that called it. */
typedef struct CM_OBJECT_MANAGER {
    OB_GROUP*(QWAPI* group_of)(obthis* s, unsigned short group_id);
    unsigned long(QWAPI* class_reference)(obthis* s, unsigned short group_id, const char* name);
    unsigned short(QWAPI* type_declare)(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                        unsigned long kind, unsigned short super, unsigned short nested,
                                        long autoinstantiate, unsigned long* status);
    unsigned short(QWAPI* add_glbsym_class)(obthis* s, OB_GROUP* group, const char* name, unsigned long mark,
                                            unsigned long level, unsigned short group_id, unsigned short word_a,
                                            unsigned long class_handle);
    long(QWAPI* build_instance_image)(obthis* s, OB_GROUP* group, unsigned short class_id);
    unsigned long(QWAPI* store_source)(obthis* s, unsigned long handle, char* text, unsigned long length);
    void*(QWAPI* allocate)(qwstg_context* storage, size_t size, qwstg_subpool* pool);
    /* Declares a string instance variable of the class with its initial text: the field's index,
     * 0xFFFF when it cannot be declared. */
    unsigned short(QWAPI* declare_text_field)(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                              const char* value);
} CM_OBJECT_MANAGER;
typedef void*(QWAPI* CM_NEW_SESSION_CONTEXT_FN)(obthis* session, const CM_OBJECT_MANAGER* manager);

/* Compile driver. An entry compiled through the compiler library from its source entry: pass 2
 * (the whole entry; the source saved with the group when asked), pass 0 (type declarations) or
 * pass 1 (scripts, source saved); 1 success, 0 failure (reported to the compiler library). */
long QWAPI ob_compile_lib_entry(obthis* s, const char* library, const char* entry, long save_source);
long QWAPI ob_compile_lib_typedefs(obthis* s, const char* library, const char* entry);
long QWAPI ob_compile_lib_scripts(obthis* s, const char* library, const char* entry);
long QWAPI ob_compile_lib_entry_3_pass(obthis* s, const char* library, const char* entry);
/* The application's group through the group loader: 1 when it loads. */
long QWAPI ob_load_appl_group(obthis* s);
/* A class entry with its companions (source, ".pra" of applications, ".bin" of windows and user
 * objects, ".prp"): 1 when the entry and its source went (and the ".bin" when there is one). */
long QWAPI ob_copy_class_entries(obthis* s, const char* entry, const char* from, const char* to);
long QWAPI ob_move_class_entries(obthis* s, const char* entry, const char* from, const char* to);
/* 1 when the entry and its source were deleted, else the library layer's answer. */
long QWAPI ob_delete_class_entries(obthis* s, const char* library, const char* entry);
/* Writes the interface (proxy form) of a class as "<interface>.srx" into the library and
 * compiles it into "<interface>.xxy": 0, or E_FAIL. */
long QWAPI ob_create_interface_class(obthis* s, unsigned long handle, const char* interface_name, const char* library,
                                     const char* comment, const char* proxy_name);
/* Writes and compiles the plain-form interface of each class object into the library (made
 * anew when `recreate` is set, else the classes' old interface entries deleted first), with the
 * library in front of the session's library list meanwhile. A class object is a reflection
 * ClassDefinition's component face: its first own operation gives the name as a string object;
 * the session is the one the first object belongs to. An object that gives no name is skipped.
 * The last class's answer (0 or E_FAIL). A count of 0 prepares the library alone (an empty one
 * when it is made): 0, or E_FAIL when it cannot be made or an existing file is no library. */
long QWAPI ob_create_interface_in_library(void** class_objects, long count, const char* library,
                                          const char* comment, long recreate);

/* Build order. Compile states of the entries examined for a compile list (traced by name). */
enum {
    OB_CMP_INHERITED = 0,       /* an ancestor or inherited reference needs compiling */
    OB_CMP_REFERENCE = 1,       /* a referenced class, function or global is newer or compiles */
    OB_CMP_VERSION = 2,         /* stored in an older format, or a full build */
    OB_CMP_PARTIALLY_BUILT = 3, /* stored partially built, or an ancestor is unknown */
    OB_CMP_DONTCOMPILE = 4,     /* up to date: not listed */
    OB_CMP_DEFERRED = 5         /* seen only as a dependency so far */
};
#define OB_CMP_FULL_BUILD 1
#define OB_CMP_FLAG_VERSION 0x1u          /* some listed entry is stored in an older format */
#define OB_CMP_FLAG_PARTIALLY_BUILT 0x2u  /* some listed entry is inconsistent */
/* One entry to compile: both texts in the session's storage. */
typedef struct OB_CMP_ENTRY {
    char* library;
    char* entry;
} OB_CMP_ENTRY;
/* One class of a hierarchy list: ancestors come before the classes that inherit from them. */
typedef struct OB_HIER_ENTRY {
    char* class_name;            /* the entry name up to its first '.' */
    unsigned long class_handle;  /* group id low, class id high */
    unsigned short ancestor;     /* index of the ancestor's record, 0xFFFF when not listed */
    unsigned short reserved;
} OB_HIER_ENTRY;
#define OB_HIER_NO_ANCESTOR 0xFFFFu

/* The entries of the library list that must be compiled, in compile order (every entry after
 * those it inherits from or refers to); grid sources first when the build kind is not 0. Build
 * kind 1 is a full build. *flags gets OB_CMP_FLAG_*. The count of entries; 0 with a null array
 * when there is nothing to compile. */
long QWAPI ob_build_ordered_compile_list(obthis* s, long build_kind, OB_CMP_ENTRY** entries, unsigned long* flags);
void QWAPI ob_free_ordered_compile_list(obthis* s, OB_CMP_ENTRY* entries, long count);
/* The classes of one kind (16491 user objects, 16492 applications, 16500 windows, 16536 menus,
 * or the kind's low byte as the extension's letter) of every library of the list. */
long QWAPI ob_build_hierarchy_list(obthis* s, OB_HIER_ENTRY** entries, unsigned short class_kind);
void QWAPI ob_free_hierarchy_list(obthis* s, OB_HIER_ENTRY* entries, long count);

/* The build order's tables as a foundation hash holds them: a compile node (its three texts
 * in the session's storage) and a hierarchy item {key, record index}. The key callbacks answer
 * the key; the clear callbacks (argument: the session) free the texts and the record, answer 1. */
typedef struct OB_CMPLIST_NODE {
    char* entry;
    char* library;
    char* key;                  /* library name, one blank, entry name */
    long state;                 /* OB_CMP_* */
    unsigned long stamp;
} OB_CMPLIST_NODE;
typedef struct OB_HIERLIST_NODE {
    char* key;
    unsigned long index;
} OB_HIERLIST_NODE;
const char* QWAPI ob_get_cmplist_hash_key(void* entry, void* user);
int QWAPI ob_clear_cmplist_hash_node(void* entry, void* session);
const char* QWAPI ob_get_hierlist_hash_key(void* entry, void* user);
int QWAPI ob_clear_hierlist_hash_node(void* entry, void* session);

/* Stored formats. 1 when the compiled entry is in the current format; *found 1 when it was found
 * in a format this system knows; the session's status tells why not (5 another format, 7 stored
 * partially built). */
long QWAPI ob_is_vers2_obj(obthis* s, const char* library, const char* entry, long* found);
/* Gives a function's source stored in the old form its prototype block, in place: 1 converted or
 * nothing to convert (not a function, or a newer format), 0 failure (the source is left). */
long QWAPI ob_convert_to_ver2_source(obthis* s, const char* library, const char* entry);

/* Class sources cut into their blocks. The character source of the scanner: the next byte of
 * the text being scanned, 0 at its end. */
int QWAPI ob_source_getch(void);
/* The blocks of a source text: an array of *count zero-terminated block texts (the array in the
 * session's storage, the texts in `pool`) and a copy of the scanner's block table in *blocks (the
 * session's storage); null when the text cannot be scanned. */
char** QWAPI ob_scan_source_blocks(obthis* s, const char* text, unsigned long length, CM_SRC_BLOCK** blocks,
                                   long* count, qwstg_subpool* pool);

/* The session's trace file. Open creates (truncates) the file and writes its opening header; only
 * User events are enabled then. Close ends a begun run, writes the group and library tables and
 * the complete header. Begin and end bracket a traced run; kinds are enabled and disabled only
 * between runs. */
OB_TRACE_RESULT QWAPI ob_open_trace(obthis* s, const char* file_name, long timer_kind);
OB_TRACE_RESULT QWAPI ob_close_trace(obthis* s);
OB_TRACE_RESULT QWAPI ob_begin_trace(obthis* s, const char* label);
OB_TRACE_RESULT QWAPI ob_end_trace(obthis* s);
OB_TRACE_RESULT QWAPI ob_enable_event_trace(obthis* s, long kind);
OB_TRACE_RESULT QWAPI ob_disable_event_trace(obthis* s, long kind);
/* Appends one activity record: after the sub-kind, for kinds 7 and 8 a number and a text, for
 * kind 9 entry the label, else the kind's payload words. The caller has checked that the run is
 * begun and the kind enabled. 7 after a write failure, which closes the trace. */
OB_TRACE_RESULT __cdecl _ob_trace_event(obthis* s, long kind, long sub_kind, ...);
/* A text rendering of a closed trace file; refused (9) while the session has a trace file open. */
OB_TRACE_RESULT QWAPI ob_dump_trace(obthis* s, const char* trace_file, const char* output_file);

/* The script's global trace functions (the system functions' routine table binds them by name):
 * each sets a trace result (or null for a null argument) as its script result and answers 1. */
long QWAPI FN_OpenTrace(obthis* s, unsigned long count);
long QWAPI FN_CloseTrace(obthis* s, unsigned long count);
long QWAPI FN_BeginTrace(obthis* s, unsigned long count);
long QWAPI FN_EndTrace(obthis* s, unsigned long count);
long QWAPI FN_EnableEventTrace(obthis* s, unsigned long count);
long QWAPI FN_DisableEventTrace(obthis* s, unsigned long count);
long QWAPI FN_TraceUserEvent(obthis* s, unsigned long count);
long QWAPI FN_TraceErrorEvent(obthis* s, unsigned long count);
long QWAPI FN_DumpTrace(obthis* s, unsigned long count);

/* The routines of the system classes over trace files and their models, bound by name from the
 * system type group's routine tables; each works on the native of the object it runs on (field
 * 0), sets its script result and answers 1 (0 fails the call as a built-in). */
#define OB_TRACE_CLASS_ROUTINES(X)                                                                   \
    X(traceFile_GetLastError) X(traceFile_GetNumberOfActivities) X(traceFile_GetFileName)            \
    X(traceFile_GetApplicationName) X(traceFile_GetCollectionTime) X(traceFile_Open)                 \
    X(traceFile_Close) X(traceFile_NextActivity) X(traceFile_Reset)                                   \
    X(prof_GetCollectionTime) X(prof_GetNumberOfActivities) X(prof_GetTraceFileName)               \
    X(prof_GetTraceApplicationName) X(prof_DeleteModel) X(prof_SetTraceFileName)                   \
    X(prof_BuildModel) X(prof_DestroyModel) X(prof_RoutineList) X(prof_ClassList)                  \
    X(prof_SystemRoutine) X(profClass_GetLibraryName) X(profClass_GetName)                         \
    X(profClass_RoutineList) X(profRoutine_GetName) X(profRoutine_GetKind)                         \
    X(profRoutine_GetClass) X(profRoutine_GetHitCount) X(profRoutine_GetAbsoluteSelfTime)          \
    X(profRoutine_GetMinSelfTime) X(profRoutine_GetMaxSelfTime)                                    \
    X(profRoutine_GetAbsoluteTotalTime) X(profRoutine_GetMinTotalTime)                             \
    X(profRoutine_GetMaxTotalTime) X(profRoutine_GetPercentSelfTime)                               \
    X(profRoutine_GetPercentTotalTime) X(profRoutine_IncomingCallList)                             \
    X(profRoutine_OutgoingCallList) X(profRoutine_LineList) X(profLine_GetLineNumber)              \
    X(profLine_GetRoutine) X(profLine_GetHitCount) X(profLine_GetAbsoluteSelfTime)                 \
    X(profLine_GetMinSelfTime) X(profLine_GetMaxSelfTime) X(profLine_GetAbsoluteTotalTime)         \
    X(profLine_GetMinTotalTime) X(profLine_GetMaxTotalTime) X(profLine_GetPercentSelfTime)         \
    X(profLine_GetPercentTotalTime) X(profLine_OutgoingCallList) X(profCall_GetCallingRoutine)     \
    X(profCall_GetCallingLine) X(profCall_GetCalledRoutine) X(profCall_GetHitCount)                \
    X(profCall_GetAbsoluteSelfTime) X(profCall_GetAbsoluteTotalTime)                               \
    X(profCall_GetPercentCallerTotalTime) X(profCall_GetPercentCalleeSelfTime)                     \
    X(profCall_GetPercentCalleeTotalTime)                                                          \
    X(trTree_GetCollectionTime) X(trTree_GetNumberOfActivities) X(trTree_GetTraceFileName)         \
    X(trTree_GetTraceApplicationName) X(trTree_SetTraceFileName) X(trTree_BuildModel)              \
    X(trTree_DestroyModel) X(trTree_DeleteModel) X(treeNode_GetActivityType)                       \
    X(treeNode_GetParentNode) X(treeComposite_EntryList) X(treeRoutine_GetName)                    \
    X(treeRoutine_GetClassName) X(treeRoutine_GetLibraryName) X(treeRoutine_GetIsEvent)            \
    X(treeRoutine_GetEnterTimerValue) X(treeRoutine_GetExitTimerValue)                             \
    X(treeRoutine_GetObjectId) X(treeGC_GetEnterTimerValue) X(treeGC_GetExitTimerValue)            \
    X(treeObject_GetClassName) X(treeObject_GetObjectId) X(treeObject_GetIsCreate)                 \
    X(treeObject_GetEnterTimerValue) X(treeObject_GetExitTimerValue) X(treeLine_GetLineNumber)     \
    X(treeLine_GetTimerValue) X(treeESQL_GetName) X(treeESQL_GetEnterTimerValue)                   \
    X(treeESQL_GetExitTimerValue) X(treeUser_GetMessage) X(treeUser_GetArgument)                   \
    X(treeUser_GetTimerValue) X(treeError_GetMessage) X(treeError_GetSeverity)                     \
    X(treeError_GetTimerValue)
#define OB_DECLARE_TRACE_CLASS_ROUTINE(name) long QWAPI name(obthis* s, unsigned long count);
OB_TRACE_CLASS_ROUTINES(OB_DECLARE_TRACE_CLASS_ROUTINE)
#undef OB_DECLARE_TRACE_CLASS_ROUTINE

QW_EXTERN_C_END

static_assert(sizeof(OB_BUILD_REQUEST) == 124 && offsetof(OB_BUILD_REQUEST, libraries) == 16 &&
                  offsetof(OB_BUILD_REQUEST, progress) == 44 && sizeof(OB_BUILD_LIBRARY) == 16,
              "build request");
static_assert(sizeof(OB_REPORT_ITEM) == 20, "report item");
static_assert(sizeof(OB_CMP_ENTRY) == 8 && sizeof(OB_HIER_ENTRY) == 12 && offsetof(OB_HIER_ENTRY, ancestor) == 8,
              "build-order records");

struct OT_DATA_NODE;
/* The compiler library evaluates an expression in the session's current context: 1 with the
 * value, else 0 (and the compiler's first message, or null, tells why). */
long ob_cm_evaluate_expression(obthis* s, const char* text, OT_DATA_NODE* value);
const char* ob_cm_first_error(obthis* s);
/* The session's scanner of class sources (made on first use), or null without the compiler
 * library; a scan through it answers 1 when the source was scanned. */
CM_SCANNER* ob_cm_scanner(obthis* s);
long ob_cm_scan_source(CM_SCANNER* scanner, CM_GETCH_FN getch);

#endif
