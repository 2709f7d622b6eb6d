// The OLE runtime of qwcore: the process globals (the OLE mutex, the table of per-thread records,
// the module handle, the two master runtimes) made at load and ended at unload, the per-thread
// records made by QWROI_Init and ended by the QWROI_Term that drops the last reference, and each
// record's application data, which initialises OLE for its thread. Every change of the thread
// table holds the OLE mutex, waiting at most 20000 ms; a record is used only by its own thread.
#include "ole/runtime.h"

#include <string.h>

#include "ole/messages.h"
#include "ole/ole.h"
#include "sessions/sessions.h"
#include "windows/windowlayer.h"

namespace qw::ole {
namespace {

constexpr DWORD kMutexWaitMs = 20000;
// Register doubles the row count whenever the table is full, so this is a starting size and not a
// limit on the number of threads.
constexpr long kInitialRows = 50;

// A row is free when its record is null, so searches test the record before they trust the thread
// id. Zeroed memory is therefore a table of free rows, which the calloc at attach and the memset
// in Register rely on.
struct Row {
    DWORD thread;
    Application* record;
};

// The process globals. The table is made at attach, or on first use in a process whose load
// step did not run (a program that links the OLE layer itself).
struct Globals {
    HANDLE mutex = nullptr;
    HINSTANCE module = nullptr;
    long hosting = 0;
    // Copied into a record's data while that data is constructed. A later change reaches records
    // made after it and leaves existing ones as they are.
    bool hosted_by_client = false;
    Row* rows = nullptr;
    long row_count = kInitialRows;
    MasterRuntime masters[2];
};

// The globals are a function-local static, built on the first call, so code that runs during
// static initialisation elsewhere still finds them constructed.
Globals& G()
{
    static Globals g;
    return g;
}

// Holds the OLE mutex for a scope; owned() is false when the wait ran out, and the table is then
// left alone.
class MutexHold {
public:
    // A null mutex counts as not owned, so a caller without one gets the same answer as a caller
    // whose wait ran out, and the destructor then releases nothing.
    MutexHold() : owned_(G().mutex && WaitForSingleObject(G().mutex, kMutexWaitMs) == WAIT_OBJECT_0) {}
    ~MutexHold()
    {
        if (owned_)
            ReleaseMutex(G().mutex);
    }
    bool owned() const { return owned_; }

private:
    bool owned_;
};

// The static initialiser runs once per process, even when several threads arrive together. When no
// mutex exists yet it runs the attach step with the executable's module handle. Once it has run, a
// later detach is not undone by calling this again.
void EnsureGlobals()
{
    static const bool made = [] {
        if (!G().mutex)
            QWROI_ProcessAttach(GetModuleHandleA(nullptr));
        return true;
    }();
    (void)made;
}

// Finds the row of the calling thread. The pointer is used after the mutex is released; that works
// because a row is cleared by the thread it belongs to, so no other thread ends the record
// meanwhile. Null means no record, no table, or a wait that ran out.
Application* Lookup()
{
    EnsureGlobals();
    MutexHold hold;
    if (!hold.owned() || !G().rows)
        return nullptr;
    const DWORD me = GetCurrentThreadId();
    for (long i = 0; i < G().row_count; ++i)
        if (G().rows[i].record && G().rows[i].thread == me)
            return G().rows[i].record;
    return nullptr;
}

// Puts the record in the first free row under the calling thread's id, so rows left by ended
// threads are used again before the table grows. It does not look for an existing row of this
// thread: QWROI_Init calls Lookup first.
long Register(Application* record)
{
    MutexHold hold;
    if (!hold.owned() || !G().rows)
        return kMaxTasks;
    Globals& g = G();
    for (long i = 0; i < g.row_count; ++i)
        if (!g.rows[i].record) {
            g.rows[i] = {GetCurrentThreadId(), record};
            return 0;
        }
    // With 50 full rows the table grows to 100: rows 0 to 49 keep their content, 50 to 99 are
    // zeroed and so free, and the new record takes row 50. The globals change only after the
    // reallocation succeeded, so on failure pointer and count still agree.
    const long grown = g.row_count * 2;
    auto* rows = static_cast<Row*>(QwHeap_realloc(g.rows, sizeof(Row) * grown));
    if (!rows)
        return kMaxTasks;
    memset(rows + g.row_count, 0, sizeof(Row) * (grown - g.row_count));
    rows[g.row_count] = {GetCurrentThreadId(), record};
    g.rows = rows;
    g.row_count = grown;
    return 0;
}

// Clears the caller's own row, found by its thread id, so it must run on the thread whose record
// is ending. A second call finds no row and answers kTaskNotInitialised.
long Unregister()
{
    MutexHold hold;
    if (!hold.owned() || !G().rows)
        return kTaskNotInitialised;
    const DWORD me = GetCurrentThreadId();
    for (long i = 0; i < G().row_count; ++i)
        if (G().rows[i].record && G().rows[i].thread == me) {
            G().rows[i] = {0, nullptr};
            return 0;
        }
    return kTaskNotInitialised;
}

// Ends a record made by QWROI_Init: the record, its sub-pool and its context (unless the context
// is one of the process's master runtimes').
void EndRecord(Application* record)
{
    // Context and pool are copied out first because the record was created in them and is not read
    // again after Destroy. The order is record, then pool, then context, from the contained to the
    // container.
    qwstg_context* context = record->context;
    qwstg_subpool* pool = record->pool;
    record->Destroy(1);
    qwstg_free_pool(context, pool);
    if (context != G().masters[0].storage && context != G().masters[1].storage)
        qwstg_end(context);
}

// Turns the state at which the ApplicationData constructor stopped into the error code QWROI_Init
// reports. Null means the object could not be created at all; the default case serves
// kAppDataNoFactoryTable.
long AppDataError(const ApplicationData* data)
{
    if (!data)
        return kSubsystemFailed;
    switch (data->state) {
    case kAppDataConstructing: return kAppDataIncomplete;
    case kAppDataNoOwner: return kTaskNotInitialised;
    case kAppDataOleTooOld: return kOleTooOld;
    case kAppDataLibrariesTooOld: return kOleLibrariesTooOld;
    case kAppDataOleInitFailed: return kOleInitializeFailed;
    default: return kClassFactoryTableFailed;
    }
}

// Describes the full content view on one medium: an index of -1 asks for all of the data, and the
// null device means no particular target device.
FORMATETC Format(UINT format, DWORD medium)
{
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, medium};
}

} // namespace

Application* CurrentApplication() { return Lookup(); }

// Also null while the record exists but its data is still being constructed, since QWROI_Init
// stores the pointer after construction succeeded.
ApplicationData* CurrentApplicationData()
{
    Application* a = Lookup();
    return a ? a->data : nullptr;
}

long HostingKind()
{
    ContextService* service = QW_GetContextService(1);
    return service ? service->server_code() : 0;
}

namespace {

// The thread's application data for a count, the record made when it is missing.
ApplicationData* CountingData(long* failure)
{
    *failure = 0;
    // A thread's first lock or object count can arrive before anything else made its record, so
    // the record is made here. This adds the one reference QWROI_Init starts with; later counts
    // find the record and add none.
    if (!Lookup())
        if (const long r = QWROI_Init()) {
            *failure = r;
            return nullptr;
        }
    return CurrentApplicationData();
}

void Step(long* count, bool up)
{
    if (up)
        ++*count;
    else if (*count > 0)
        --*count;
}

} // namespace

long ServerLock(bool up)
{
    long failure = 0;
    ApplicationData* data = CountingData(&failure);
    if (!data)
        return failure;
    MutexHold hold;
    Step(&data->server_locks, up);
    return 0;
}

long ObjectCount(bool up)
{
    long failure = 0;
    ApplicationData* data = CountingData(&failure);
    if (!data)
        return failure;
    Step(&data->objects, up);
    return 0;
}

long RecordedHostingKind() { return G().hosting; }
HINSTANCE ModuleInstance() { return G().module; }
bool MasterRuntimesExist() { return G().masters[0].session || G().masters[1].session; }
void RecordHostingKind(long kind) { G().hosting = kind; }

// Kinds 0 and 4 answer false: HostedByServer(3) is true, HostedByServer(4) is not.
bool HostedByServer(long kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

void SetHostedByClient(bool flag)
{
    EnsureGlobals();
    G().hosted_by_client = flag;
}

// ---- application data

ApplicationData::ApplicationData(Application* record) : owner(record)
{
    if (!owner) {
        state = kAppDataNoOwner;
        return;
    }
    client_initialised = G().hosted_by_client;
    // The build version of OLE: 2.0 or newer is required.
    if (HMODULE ole32 = GetModuleHandleA("ole32.dll")) {
        using BuildVersion = DWORD(WINAPI*)();
        // When ole32.dll is not loaded or does not export this function, the version test is
        // passed over and construction goes on.
        if (auto version = reinterpret_cast<BuildVersion>(GetProcAddress(ole32, "CoBuildVersion")))
            if (HIWORD(version()) < 2) {
                state = kAppDataOleTooOld;
                return;
            }
    }
    if (!client_initialised) {
        // S_FALSE, the answer on a thread where OLE was already initialised, is a success too and
        // needs its own OleUninitialize. ole_initialised records that debt for the destructor, and
        // stays false after a failure or when the client did the initialising.
        if (FAILED(OleInitialize(nullptr))) {
            state = kAppDataOleInitFailed;
            return;
        }
        ole_initialised = true;
    }
    filter = new (QwHeap_calloc(1, sizeof(MessageFilter))) MessageFilter(this);
    embed_source = RegisterClipboardFormatA(kFormatEmbedSource);
    embedded_object = RegisterClipboardFormatA(kFormatEmbeddedObject);
    object_descriptor = RegisterClipboardFormatA(kFormatObjectDescriptor);
    link_source = RegisterClipboardFormatA(kFormatLinkSource);
    link_source_descriptor = RegisterClipboardFormatA(kFormatLinkSourceDescriptor);
    object_formats[0] = Format(embed_source, TYMED_ISTORAGE);
    object_formats[1] = Format(embedded_object, TYMED_ISTORAGE);
    object_formats[2] = Format(object_descriptor, TYMED_HGLOBAL);
    object_formats[3] = Format(CF_METAFILEPICT, TYMED_MFPICT);
    object_formats[4] = Format(CF_TEXT, TYMED_HGLOBAL);
    object_format_count = 5;
    class_factories = Create<RefTable>(owner->context, owner->pool);
    // kAppDataReady is set last, after formats, filter and factory table are in place. QWROI_Init
    // keeps the data in this state alone and destroys it in the others.
    state = class_factories ? kAppDataReady : kAppDataNoFactoryTable;
    clipboard.SetOwner(this);
}

ApplicationData::~ApplicationData()
{
    // Construction may have stopped early, so each part is tested before it is undone. The
    // clipboard and the message filter need a working OLE, which is why OleUninitialize comes
    // last.
    if (ole_initialised)
        EndClipboardOf(&clipboard);
    if (filter) {
        filter->Revoke();
        filter->Release();
        filter = nullptr;
    }
    if (class_factories)
        class_factories->Destroy(1);
    class_factories = nullptr;
    if (ole_initialised)
        OleUninitialize();
    ole_initialised = false;
}

// ---- document windows

DocWindow::~DocWindow()
{
    if (controls)
        controls->Destroy(1);
}

// Adding a control twice leaves one entry and answers 0, as a null control does. Table positions
// start at 1, so an Insert result below 1 is a failure.
long DocWindow::AddControl(void* control)
{
    if (!control || FindControl(control) > 0)
        return 0;
    if (!controls && !(controls = Create<RefTable>(context, pool)))
        return kControlTableFailed;
    return controls->Insert(control, 0) > 0 ? 0L : static_cast<long>(kControlTableFailed);
}

long DocWindow::FindControl(void* control) const
{
    for (long i = 1; control && i <= ControlCount(); ++i)
        if (controls->Get(i) == control)
            return i;
    return kNoControl;
}

// Answers 0 for a control that was not there too, so callers can remove without asking first.
long DocWindow::RemoveControl(void* control)
{
    const long position = FindControl(control);
    if (position > 0)
        controls->Remove(position);
    return 0;
}

// Answers the window's position, counted from 1, and reuses the entry of a window already known.
// Failures are negative codes, so a caller tests for a result above 0.
long Application::AddDocWindow(HWND window)
{
    const long found = FindDocWindow(window);
    if (found > 0)
        return found;
    if (!doc_windows && !(doc_windows = Create<RefTable>(context, pool)))
        return kDocTableFailed;
    DocWindow* entry = Create<DocWindow>(context, pool, window);
    if (!entry)
        return kDocEntryFailed;
    const long position = doc_windows->Insert(entry, 0);
    // The table did not take the entry, so nothing else would end it.
    if (position < 1) {
        entry->Destroy(1);
        return kDocEntryFailed;
    }
    return position;
}

long Application::FindDocWindow(HWND window) const
{
    if (doc_windows)
        for (long i = 1; i <= doc_windows->Count(); ++i)
            if (auto* d = static_cast<DocWindow*>(doc_windows->Get(i)); d && d->window == window)
                return i;
    return kNoDocWindow;
}

DocWindow* Application::DocWindowAt(long position) const
{
    return doc_windows ? static_cast<DocWindow*>(doc_windows->Get(position)) : nullptr;
}

long Application::RemoveDocWindow(HWND window)
{
    const long position = FindDocWindow(window);
    if (position < 1)
        return kNoDocWindow;
    // The entry is destroyed while its position still leads to it; after Remove it could no longer
    // be reached from here.
    DocWindowAt(position)->Destroy(1);
    doc_windows->Remove(position);
    return 0;
}

// ---- master runtimes

long Application::GetMasterRuntime(long kind, obthis** out)
{
    if (kind != 0 && kind != 1)
        return kMasterBadKind;
    // The record's own runtime, which may be an adopted one, goes before the process-wide one. A
    // new runtime is created only when neither exists.
    if (masters[kind].session || G().masters[kind].session) {
        *out = masters[kind].session ? masters[kind].session : G().masters[kind].session;
        return 0;
    }
    qwstg_context* storage = qwstg_begin(0);
    if (!storage)
        return kMasterStorageFailed;
    long status = 0;
    obthis* session = FN_RuntimeCreate(G().module, nullptr, nullptr, 0, storage, kind, nullptr, &status);
    if (!session) {
        qwstg_end(storage);
        return kMasterCreateFailed;
    }
    // The new runtime is entered in the record and in the process globals. The record's destructor
    // sees the same session in both and leaves it alone; it then lives until QWROI_ProcessDetach.
    masters[kind] = {storage, session, false};
    G().masters[kind] = {storage, session, false};
    *out = session;
    return 0;
}

// Machine code 1 goes to slot 1 and other values to slot 0. A filled slot is kept. The entry is
// marked borrowed, so the record's end does not destroy a session it did not make.
void Application::AdoptRuntime(obthis* session)
{
    if (!session)
        return;
    const long kind = session->machine_code == 1 ? 1 : 0;
    if (!masters[kind].session)
        masters[kind] = {nullptr, session, true};
}

Application::~Application()
{
    // Ending the data can call back into QWROI_Term on this thread. The flag makes such a call
    // return at once instead of ending the record a second time.
    destroying = true;
    if (data)
        data->Destroy(1);
    data = nullptr;
    // The row is cleared after the data is gone, so code called while the data ends can still find
    // this record.
    Unregister();
    if (doc_windows) {
        // Going from the last position down, a Remove cannot move an entry that is still to be
        // visited.
        for (long i = doc_windows->Count(); i >= 1; --i) {
            if (auto* d = static_cast<DocWindow*>(doc_windows->Get(i)))
                d->Destroy(1);
            doc_windows->Remove(i);
        }
        doc_windows->Destroy(1);
    }
    for (long kind = 0; kind < 2; ++kind) {
        MasterRuntime& m = masters[kind];
        if (m.session && !m.borrowed && m.session != G().masters[kind].session) {
            FN_RuntimeDestroy(m.session);
            if (m.storage != G().masters[kind].storage)
                qwstg_end(m.storage);
        }
        m = {};
    }
}

} // namespace qw::ole

using namespace qw::ole;

extern "C" {

int QWAPI QWROI_ProcessAttach(HINSTANCE module)
{
    Globals& g = G();
    // The mutex is created already owned by this thread, so nobody else gets in before the table
    // is allocated. The ReleaseMutex below ends that first ownership.
    if (!g.module)
        g.mutex = CreateMutexA(nullptr, TRUE, nullptr);
    else
        WaitForSingleObject(g.mutex, kMutexWaitMs);
    g.module = module;
    g.row_count = kInitialRows;
    g.rows = static_cast<Row*>(QwHeap_calloc(kInitialRows, sizeof(Row)));
    if (g.mutex)
        ReleaseMutex(g.mutex);
    // Asked after the release, so the context service is not called with the OLE mutex held.
    g.hosting = HostingKind();
    return 1;
}

void QWAPI QWROI_ProcessDetach(void)
{
    Globals& g = G();
    const bool owned = g.mutex && WaitForSingleObject(g.mutex, kMutexWaitMs) == WAIT_OBJECT_0;
    // The detaching thread's filter goes back to the one it replaced: COM would call it after the
    // code is unloaded. Only the filter: OLE cannot be uninitialised under the loader lock, and
    // another thread's filter can be revoked only on that thread (its record's end does it).
    const DWORD me = GetCurrentThreadId();
    for (long i = 0; owned && g.rows && i < g.row_count; ++i)
        if (g.rows[i].record && g.rows[i].thread == me && g.rows[i].record->data &&
            g.rows[i].record->data->filter)
            g.rows[i].record->data->filter->Revoke();
    // Both sessions are destroyed before either context is ended, because each was created on its
    // context's storage.
    for (MasterRuntime& m : g.masters)
        if (m.session)
            FN_RuntimeDestroy(m.session);
    for (MasterRuntime& m : g.masters) {
        if (m.storage)
            qwstg_end(m.storage);
        m = {};
    }
    QwHeap_free(g.rows);
    g.rows = nullptr;
    if (g.mutex) {
        if (owned)
            ReleaseMutex(g.mutex);
        CloseHandle(g.mutex);
    }
    g.mutex = nullptr;
}

// Calls nest: the first on a thread makes the record with one reference, and later ones add one.
// After two calls the first QWROI_Term leaves 1 and the second ends the record.
long QWAPI QWROI_Init(void)
{
    try {
        if (Application* a = Lookup()) {
            ++a->references;
            return 0;
        }
        qwstg_context* context = qwstg_begin(0);
        qwstg_subpool* pool = context ? qwstg_new_pool(context) : nullptr;
        if (!pool) {
            if (context)
                qwstg_end(context);
            return 0;
        }
        Application* record = Create<Application>(context, pool);
        if (!record) {
            qwstg_free_pool(context, pool);
            qwstg_end(context);
            return 0;
        }
        record->references = 1;
        if (const long failed = Register(record)) {
            record->references = 0;
            record->Destroy(1);
            qwstg_free_pool(context, pool);
            qwstg_end(context);
            return Pack(failed, kMarkNegative);
        }
        // The record is registered before its data is made, so code called during construction
        // already finds it through CurrentApplication.
        ApplicationData* data = Create<ApplicationData>(context, pool, record);
        if (data && data->state == kAppDataReady) {
            record->data = data;
            return 0;
        }
        // The code is read from the data's state before the data is destroyed. The data must be
        // destroyed here because record->data was never set, so the record's destructor would not
        // reach it.
        const long code = AppDataError(data);
        if (data)
            data->Destroy(1);
        record->references = 0;
        EndRecord(record);
        Unregister();
        return Pack(code, kMarkNegative);
    } catch (...) {
        return Pack(kSubsystemFailed, kMarkNegative);
    }
}

long QWAPI QWROI_Term(void)
{
    try {
        Application* a = Lookup();
        // A thread without a record may call this freely, and so may code that runs while the
        // record is being ended.
        if (!a || a->destroying)
            return 0;
        if (--a->references >= 1)
            return Pack(a->references, kMarkPositive);
        EndRecord(a);
        Unregister();
        return 0;
    } catch (...) {
        return 0;
    }
}

// Only looks: a thread without a record gets 0 and no record is made for it.
long QWAPI QWROI_GetActiveObjectCount(void)
{
    ApplicationData* data = CurrentApplicationData();
    return data ? data->active_objects : 0;
}

} // extern "C"
