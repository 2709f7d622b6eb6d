// The web grid server's framework inside the DLL: the static server record that describes the
// component class to COM, the module state (lock count, mutexes, module file name), the class
// factory, the table through which the component objects of one thread share one session, the
// event scope lock, and registration with the type library.
#ifndef QW_WEBGRID_SERVER_SERVER_H
#define QW_WEBGRID_SERVER_SERVER_H

#include <windows.h>
#include <oaidl.h>

#include "sessions/component/component.h"

namespace qw::webgrid {

constexpr size_t kNameSize = 256;

struct QWCOMClassInfo;
// Creation of a component object: (session or null, script instance or null, out object, class
// entry) -> status, negative on failure; the object comes back with no reference counted yet.
typedef long (*QWCOMCreateFunction)(QWISession* session, QWIInstance* instance, IUnknown** out,
                                    QWCOMClassInfo* entry);

struct QWCOMInterfaceInfo {
    const IID* iid;
    char name[kNameSize];
    long kind;  // 1 and 2: reached through automation
};

struct QWCOMCF;

struct QWCOMClassInfo {
    const CLSID* clsid;
    long interface_count;
    QWCOMInterfaceInfo interfaces[1];
    char class_name[kNameSize];
    char script_class[kNameSize];
    char vi_progid[kNameSize];
    char progid[kNameSize];
    long reserved[2];
    char version[kNameSize];
    QWCOMCF* factory;
    QWCOMCreateFunction create;
};

struct QWCOMServerInfo {
    long class_count;
    const char* module_file;
    const char* search_path;
    long server_kind;      // 0 in-process, 1 local, 2 remote
    long threading_model;  // 0 Apartment, 1 Free, 2 Rental
    char base_name[kNameSize];
    const char* typelib_path;
    long typelib_in_module;
    char file_name[kNameSize];
    char description[kNameSize];
    long typelib_major;
    long typelib_minor;
    const GUID* libid;
    QWCOMClassInfo* classes;
    const GUID* appid;
};

// The component class's identities.
inline const GUID kLibId = {0x9EDE9370, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
inline const GUID kAppId = {0x9EDE936F, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
inline const CLSID kClsid = {0x9EDE9371, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
inline const IID kInterfaceId = {0x9EDE9372, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
// the component's script instance, asked of the object
inline const IID kInstanceId = {0x3D326056, 0x5AB3, 0x11D1, {0x92, 0x81, 0x00, 0xA0, 0x24, 0x77, 0x12, 0xF1}};
// the transaction server's object control
inline const IID kObjectControlId = {0x51372AEC, 0xCAE7, 0x11CF, {0xBE, 0x81, 0x00, 0xAA, 0x00, 0xA2, 0xFA, 0x25}};

// The server record of this library (its file fields point at the module file name).
QWCOMServerInfo* server_info();

// ---- module state
const char* module_file_name();
void QWCOMReadModuleFileName(HINSTANCE module);
void QWCOMLockModule();
void QWCOMUnlockModule();
long module_lock_count();
// How long a guard waits for its mutex.
constexpr DWORD kMutexWait = 30000;
// The factory mutex (factory lookup, object creation, session registration), waited for at most
// `wait` ms. held() is false when the wait ran out: the caller then does nothing that needs the
// mutex. A module whose mutex could not be made at attach goes on without it (held() true).
class FactoryMutex {
public:
    explicit FactoryMutex(DWORD wait = kMutexWait);
    ~FactoryMutex();
    FactoryMutex(const FactoryMutex&) = delete;
    FactoryMutex& operator=(const FactoryMutex&) = delete;
    bool held() const { return held_ || missing_; }

private:
    bool held_;
    bool missing_;
};
// While it exists, the event mutex is held (skipped when the mutex does not exist); held() as
// the factory mutex's.
class QWCOMLock {
public:
    explicit QWCOMLock(DWORD wait = kMutexWait);
    ~QWCOMLock();
    QWCOMLock(const QWCOMLock&) = delete;
    QWCOMLock& operator=(const QWCOMLock&) = delete;
    bool held() const { return held_ || missing_; }

private:
    bool held_;
    bool missing_;
};
// What a guarded table operation answers when the wait for the factory mutex ran out.
constexpr HRESULT kMutexWaitRanOut = HRESULT_FROM_WIN32(WAIT_TIMEOUT);
void QWCOMStartup();
void QWCOMShutdown();

// ---- thread sessions: 256 rows {thread id, session, use count}; a use is added and dropped
//      under the factory mutex, and a row whose count falls to 0 is emptied
constexpr size_t kThreadRows = 256;
HRESULT FindSession(DWORD thread, QWISession** out);
HRESULT RegisterSession(DWORD thread, QWISession* session);
HRESULT AddSessionUse(DWORD thread);
// With a session given, only a row that names it loses a use: the thread of an object may have
// ended (its row emptied at detach) and its id gone to a new thread with a row of its own.
HRESULT DropSessionUse(DWORD thread, QWISession* session = nullptr);
void ClearThread(DWORD thread);
void ClearThreadSessions();

// ---- class factory
HRESULT QWCOMGetClassObject(QWCOMServerInfo* server, REFCLSID clsid, REFIID iid, void** out);
// The factory's CreateInstance for a class entry, waiting at most `wait` ms for the factory mutex.
HRESULT QWCOMCreateInstance(QWCOMClassInfo* entry, IUnknown* outer, REFIID iid, void** out,
                            DWORD wait = kMutexWait);
HRESULT QWCOMFindClassByName(QWCOMServerInfo* server, const char* name, QWCOMClassInfo** out);

// ---- registration and the type library
HRESULT QWCOMRegisterServer(QWCOMServerInfo* server);
HRESULT QWCOMUnregisterServer(QWCOMServerInfo* server);
HRESULT QWCOMLoadTypeLib(QWCOMServerInfo* server, ITypeLib** out);
// The type library made in memory from the method table (the module carries no TYPELIB resource).
HRESULT BuildTypeLibrary(const QWCOMServerInfo* server, ITypeLib** out);
// The library list with every entry placed in the folder registered under the AppID's
// QWLibraryDirectory key; the caller frees the text with LocalFree.
HRESULT QWCOMResolveLibraryList(const GUID* appid, const char* list, char** out);

// ---- the transaction server's context services: installed at process attach when the process is
//      hosted by the transaction server, handed back at process detach
bool QWCOMIsTransactionServer();
void QWCOMInstallServices();
void QWCOMUninstallServices();

// ---- the transaction server's object control of a component object (no reference taken on
//      the owner or the session; destroyed with the owner, never through Release, which is the
//      owner's)
IUnknown* CreateObjectControl(IUnknown* owner, QWISession* session, DWORD wait = kMutexWait);
void DestroyObjectControl(IUnknown* control);

// ---- the component object
long CreateComponentObject(QWISession* session, QWIInstance* instance, IUnknown** out, QWCOMClassInfo* entry);

}  // namespace qw::webgrid

#endif
