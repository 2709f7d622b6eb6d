/* OB_PROCESS_MGR, the process-wide registry of an application's sessions: it remembers how the
 * application's session was set up (executable instance, application name, library list,
 * machine-code flag), creates further sessions of that application on demand, keeps the session
 * objects it made and closes them all at shutdown. Operations in a fixed slot order. */
#ifndef QW_SESSIONS_PROCESS_PROCESS_MGR_H
#define QW_SESSIONS_PROCESS_PROCESS_MGR_H

#include "sessions/process/session_object.h"

struct OB_PROCESS_MGR {
    /* 0 */ virtual void __stdcall destroy();
    /* 1 */ virtual void __stdcall set_exe_instance(HINSTANCE instance);
    /* 2: a new session of the registered application, sharing its system type group */
    virtual long __stdcall create_session(OB_SESSION_OBJECT** out);
    /* 3: the same for an application that is not registered */
    virtual long __stdcall create_session_for(const char* application, char** libraries, long count,
                                              long machine_code, OB_SESSION_OBJECT** out);
    /* 4 */ virtual void __stdcall remove_session(OB_SESSION_OBJECT* object);
    /* 5: E_FAIL when an application session is registered already */
    virtual long __stdcall register_session(OB_SESSION_OBJECT* object);
    /* 6: closes the links and then the session objects it made; forgets the application */
    virtual long __stdcall shut_down();
    /* 7: a process-wide critical section */
    virtual CRITICAL_SECTION* __stdcall lock();

    virtual ~OB_PROCESS_MGR();
    OB_PROCESS_MGR();
    long session_count();
    /* Takes the object off the list: true when it was listed (the list's reference is then the
     * caller's to drop). */
    bool take_session(OB_SESSION_OBJECT* object);
    OB_SESSION_OBJECT* registered() const { return registered_; }

private:
    void forget_application();
    long add_created(OB_SESSION_OBJECT* object);

    struct Node {
        Node* prev;
        Node* next;
        OB_SESSION_OBJECT* object;
    };
    HINSTANCE instance_ = nullptr;
    OB_SESSION_OBJECT* registered_ = nullptr;
    char* application_ = nullptr;
    char** libraries_ = nullptr;
    long library_count_ = 0;
    long machine_code_ = 0;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    CRITICAL_SECTION lock_;
};

namespace qw::sessions {
/* The session's library names of kind 0, in list order, in one heap block (pointers, then the
 * texts); null with *count 0 for none. */
char** copy_library_names(obthis* s, long* count);
/* The default application's library file name without its extension (heap copy), or null. */
char* default_application_name(obthis* s);
/* Takes the session object off the manager's list, when a manager was made; safe on any thread,
 * also while the manager is being freed. */
void remove_from_process_mgr(OB_SESSION_OBJECT* object);
/* The same when the object's session ended: true when it was listed, the list's reference then
 * the caller's to drop. */
bool take_from_process_mgr(OB_SESSION_OBJECT* object);
/* The executable instance of the session (the window layer's, else the process's). */
HINSTANCE exe_instance(obthis* s);
}  // namespace qw::sessions

QW_EXTERN_C_BEGIN

/* The manager, made on first use; 0. */
long QWAPI ob_get_process_mgr(OB_PROCESS_MGR** out);
/* Shuts the manager down (it stays allocated); 0. */
long QWAPI ob_destroy_process_mgr(void);
/* Destroys the manager and forgets it. */
void QWAPI ob_free_process_mgr(void);
/* Makes the calling thread the session's owner and registers its object as the application's
 * session; 1, or 0 when the manager refused it. */
long QWAPI ob_register_session_thread(obthis* s);

QW_EXTERN_C_END

#endif
