/* The sessions layer's calls up into the window layer: one hook row each, on the hook-table
 * template, filled in qwcore's wiring file by the window layer. Every row is optional: its
 * comment says what happens while it is empty. */
#ifndef QW_SESSIONS_WINDOW_HOOKS_H
#define QW_SESSIONS_WINDOW_HOOKS_H

#include <windows.h>

#include "foundation/hook_table.h"
#include "objects/objects.h"

#define OB_WINDOW_HOOKS_TABLE(X)                                                                          \
    /* FN_RunMessageLoop, the session thread's loop body; empty: ob_run_dispatch_loop(s, 0, 0) */         \
    X(optional, long, run_message_loop, (obthis * s))                                                     \
    /* FN_RuntimeDestroy, which ends with ob_mgr_terminate; empty: ob_mgr_terminate */                    \
    X(optional, long, runtime_destroy, (obthis * s))                                                      \
    /* FN_RuntimeCreate (instance, application name or null, library names and count, storage,           \
     * machine-code flag, session to share the system type group with or null, status out);             \
     * empty: no session, and creating a session object answers E_FAIL */                                 \
    X(optional, obthis*, runtime_create,                                                                  \
      (HINSTANCE instance, const char* name, char** libraries, long count, qwstg_context* storage,       \
       long machine_code, obthis* share, long* status))                                                   \
    /* FN_RuntimeCreateChild (parent, storage, child out) -> 0 or E_FAIL; empty: E_FAIL */               \
    X(optional, long, runtime_create_child, (obthis * parent, qwstg_context * storage, obthis * *child)) \
    /* FN_GetExeInstance; empty: the process's executable */                                              \
    X(optional, HINSTANCE, exe_instance, (obthis * s))                                                    \
    /* FN_Init (session, storage, no executable instance, embedded flag 1) of a type-information         \
     * session -> nonzero done; empty: no type-information session is made for a library list */         \
    X(optional, long, init_window_layer, (obthis * s, qwstg_context * storage))                           \
    /* diagnostics: ob_link_project (session, group id) -> 1 linked; empty: nothing is linked, and a     \
     * type-information session has no default application */                                            \
    X(optional, long, link_project, (obthis * s, unsigned short group_id))                                \
    /* FN_SysEvtName, the name of a system event id; empty: event names read empty */                     \
    X(optional, const char*, sys_event_name, (long event_id))

QW_HOOK_ROWS(OB_WINDOW_HOOKS, OB_WINDOW_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file). */
void ob_install_window_hooks(const OB_WINDOW_HOOKS& hooks);
const OB_WINDOW_HOOKS& ob_window_hooks();
/* Tests replace the whole table and put the previous one back. */
OB_WINDOW_HOOKS ob_exchange_window_hooks(const OB_WINDOW_HOOKS& hooks);

#endif
