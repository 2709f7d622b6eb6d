/* Inside ole/: the per-thread OLE runtime record and its OLE state. The first OLE entry point a
 * thread calls makes its record (QWROI_Init): its own storage context, OLE initialised, the
 * clipboard formats registered, the message filter installed, the thread's class factories,
 * object counts and automation call time-out kept. A process-wide table keyed by thread id, under
 * the OLE mutex, finds each thread's record. */
#ifndef QW_OLE_RUNTIME_H
#define QW_OLE_RUNTIME_H

#include <windows.h>
#include <ole2.h>

#include "ole/clipboard_data.h"
#include "ole/utility.h"
#include "objects/objects.h"

namespace qw::ole {

class Application;

/* QWOLEMessageFilter: the thread's IMessageFilter. It enforces the owner's call time-out, keeps
 * windows painted during long calls and discards input that piles up while a call hangs. Revoke
 * (also run by the destructor) gives the thread back the filter it had before; it must run on the
 * filter's own thread. It counts references: one is its owner's, which the owner gives up with
 * Release after Revoke (made in QwHeap storage, the last Release frees it). A filter another one
 * was registered over (another copy of this layer, or a host's) may be put back by that one after
 * it was revoked: it stays until COM lets it go, and answers as the filter it had replaced. */
class MessageFilter : public IMessageFilter {
public:
    explicit MessageFilter(class ApplicationData* owner);
    virtual ~MessageFilter();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD call_type, HTASK caller, DWORD tick, LPINTERFACEINFO info) override;
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD elapsed, DWORD reject_type) override;
    DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD elapsed, DWORD pending_type) override;
    void Revoke();

    IMessageFilter* previous = nullptr;
    class ApplicationData* owner;
    int busy = 0;
    IMessageFilter* replaced = nullptr; /* the thread's filter from before, held until put back */
    bool registered = false;
    bool revoked = false;
    MessageFilter* next_registered = nullptr; /* the thread's other registered filters of this layer */
    volatile LONG references = 1;             /* the owner's and COM's */
};

/* QWOLEAPPLICATIONDATA, states of its construction. */
enum AppDataState : int {
    kAppDataConstructing = 0,
    kAppDataReady = 1,
    kAppDataNoOwner = 2,
    kAppDataOleTooOld = 3,
    kAppDataLibrariesTooOld = 4,
    kAppDataOleInitFailed = 5,
    kAppDataNoFactoryTable = 6,
};

constexpr long kDefaultCallTimeout = 300000;

class ApplicationData : public StorageObject {
public:
    explicit ApplicationData(Application* owner);
    ~ApplicationData() override;
    void SetCallTimeout(long milliseconds) { call_timeout = milliseconds > 0 ? milliseconds : kDefaultCallTimeout; }
    bool Idle() const { return objects == 0 && server_locks == 0 && active_objects == 0; }
    void ActiveUp() { ++active_objects; }
    void ActiveDown()
    {
        if (active_objects > 0)
            --active_objects;
    }

    Application* owner;
    int state = kAppDataConstructing;
    /* Registered numbers of "Embed Source", "Embedded Object", "Object Descriptor", "Link
     * Source" and "Link Source Descriptor", and the formats objects are offered in. */
    UINT embed_source = 0, embedded_object = 0, object_descriptor = 0, link_source = 0, link_source_descriptor = 0;
    FORMATETC object_formats[5] = {};
    long object_format_count = 0;
    long server_locks = 0;
    long objects = 0;
    bool client_initialised = false;  /* the COM client initialised OLE: neither initialise nor end it */
    bool made_for_com_client = false; /* DllGetClassObject made the record: DllCanUnloadNow ends it */
    bool ole_initialised = false;
    RefTable* class_factories = nullptr;
    MessageFilter* filter = nullptr;
    long call_timeout = kDefaultCallTimeout;
    long active_objects = 0;
    ClipboardData clipboard;  /* the copies OLE controls put on the clipboard */
    /* A script error of an automation call: set by the automation server's error hook, turned
     * into the call's result (0x80040000 | (number + 512)) and cleared by the call. */
    bool pending_error = false;
    unsigned short pending_error_number = 0;
};

/* QWROIDOCWINDOW: one per window that holds OLE controls. */
class DocWindow : public StorageObject {
public:
    explicit DocWindow(HWND w) : window(w) {}
    ~DocWindow() override;
    /* The window's controls (the table made on first use; a control is there once): add 0 or
     * -4159, find its position or -4155, remove 0. */
    long AddControl(void* control);
    long FindControl(void* control) const;
    long RemoveControl(void* control);
    long ControlCount() const { return controls ? controls->Count() : 0; }
    void* ControlAt(long position) const { return controls ? controls->Get(position) : nullptr; }
    RefTable* controls = nullptr;
    HWND window;
};

/* A master runtime: a session made for the record, with the context it owns. */
struct MasterRuntime {
    qwstg_context* storage = nullptr;
    obthis* session = nullptr;
    bool borrowed = false;
};

/* QWROIAPPLICATION: the calling thread's OLE runtime record. */
class Application : public StorageObject {
public:
    ~Application() override;
    long AddDocWindow(HWND window);
    long FindDocWindow(HWND window) const;
    DocWindow* DocWindowAt(long position) const;
    long RemoveDocWindow(HWND window);
    long GetMasterRuntime(long kind, obthis** out);
    void AdoptRuntime(obthis* session);

    long references = 0;
    ApplicationData* data = nullptr;
    RefTable* doc_windows = nullptr;
    bool destroying = false;
    MasterRuntime masters[2];
};

/* The class factory's lock and object counts of the calling thread (its record made when it is
 * missing; a failure a answers (a << 16) + 0xFF9D); the lock count changes under the OLE mutex;
 * neither goes below 0. */
long ServerLock(bool up);
long ObjectCount(bool up);

/* The calling thread's record, or null. */
Application* CurrentApplication();
/* The calling thread's application data, or null. */
ApplicationData* CurrentApplicationData();
/* Which server hosts the process, as the transaction context service answers now (0 none). */
long HostingKind();
/* The hosting kind recorded at load (and by QWROI_TxnServerFigureOutWhich), and its record. */
long RecordedHostingKind();
/* qwcore's module instance (given at load), and whether a master runtime of the process exists. */
HINSTANCE ModuleInstance();
bool MasterRuntimesExist();
void RecordHostingKind(long kind);
/* Whether a hosting kind is one of the servers (1, 2, 3, 5), under which no box is shown. */
bool HostedByServer(long kind);
/* Set while DllGetClassObject makes a record: the client has initialised COM. */
void SetHostedByClient(bool flag);

} // namespace qw::ole

#endif
