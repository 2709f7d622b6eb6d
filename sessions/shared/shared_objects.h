/* Shared objects of a root session. Part of the sessions layer's front door. */
#ifndef QW_SESSIONS_SHARED_SHARED_OBJECTS_H
#define QW_SESSIONS_SHARED_SHARED_OBJECTS_H

#include <windows.h>

#include "foundation/hook_table.h"
#include "objects/objects.h"

struct OB_SESSION_OBJECT;
struct OB_SESSION_LINK;

/* The process's timer manager: a list of the running timing objects with their thread timers. */
struct OB_TIMER_ENTRY {
    OB_RTINST* object; /* counted ("obtimer", 43); cleared by the instance manager when it goes */
    UINT_PTR timer;
};
struct OB_TIMER_NODE {
    OB_TIMER_NODE* next;
    OB_TIMER_NODE* prev;
    OB_TIMER_ENTRY* item;
};
struct OB_TIMER_MGR {
    OB_TIMER_NODE* first;
    OB_TIMER_NODE* last;
    CRITICAL_SECTION lock;
};

QW_EXTERN_C_BEGIN
/* ---- timing objects. Start (interval in seconds, above 0 and at most 4294967.295) and Stop of
 * the timing class: 1, or -1 for a bad interval, a running object (Start), a stopped one (Stop) or
 * a timer that cannot be had. A tick runs the object's timer event (routine 24). */
long QWAPI timer_Start(obthis* s, unsigned long argc);
long QWAPI timer_Stop(obthis* s, unsigned long argc);
/* The process's timer manager, made on first use: 0, or -1 without a process manager. */
long QWAPI ob_get_timer_object_mgr(OB_TIMER_MGR** manager);
/* The timer procedure of every timing object's thread timer. */
void CALLBACK obTimerProc(HWND window, UINT message, UINT_PTR timer, DWORD time);

/* ---- shared objects: a non-visual object registered by name runs in a session of its own on
 * its own thread; every session of the application reaches it through a proxy. The built-ins
 * answer values of the enumeration 16562: 1 success, 19 no live object of the name (or no name),
 * 20 the name is registered already, 22 a bad argument or an instance or proxy that cannot be
 * made, 23 a session that cannot be made. In build mode they answer nothing. */
long QWAPI ob_SharedObjectRegister(obthis* s, unsigned long argc);   /* class name, name */
long QWAPI ob_SharedObjectGet(obthis* s, unsigned long argc);        /* name, object reference */
long QWAPI ob_SharedObjectUnregister(obthis* s, unsigned long argc); /* name */
/* (reference to the names [, reference to the class names]): string arrays in table order; 1 */
long QWAPI ob_SharedObjectDirectory(obthis* s, unsigned long argc);
/* The key of a table entry: its registration name. */
const char* QWAPI obSharedObjectKeyFunc(void* entry, void* user);
/* Destroys the root session's table of shared objects, unregistering every entry; nothing for a
 * child session or without a table. */
void QWAPI ob_SharedObjectTableDestroy(obthis* s);
QW_EXTERN_C_END

/* The shared objects' call up into the remote layer, filled in qwcore's wiring file. */
#define OB_SHARED_HOOKS_TABLE(X)                                                                        \
    /* OB_OBJECT_REMOTE::create over the caller's link to a peer session, for the instance id there   \
     * and its class name (Get, and the objects that calls between sessions hand over by reference);  \
     * the proxy keeps one reference of that instance handle. Empty: no proxy, and Get answers 22 */  \
    X(optional, OB_RTINST*, create_remote_object,                                                       \
      (OB_SESSION_OBJECT * caller, OB_SESSION_LINK * link, long instance_id, const char* class_name))

QW_HOOK_ROWS(OB_SHARED_HOOKS, OB_SHARED_HOOKS_TABLE)

void ob_install_shared_object_hooks(const OB_SHARED_HOOKS& hooks);
const OB_SHARED_HOOKS& ob_shared_object_hooks();
/* Tests replace the whole table and put the previous one back. */
OB_SHARED_HOOKS ob_exchange_shared_object_hooks(const OB_SHARED_HOOKS& hooks);

#endif
