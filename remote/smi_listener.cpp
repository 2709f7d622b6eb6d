// The SMI listener: asks the driver named by its properties for a listener transport, turns every
// accepted line into a server-side connection carrying the registered services, keeps the list of
// its connections, closes them all on request, and, given an idle timeout, runs a sweep thread
// that lets the services close connections idle for longer than the timeout.
#include <windows.h>

#include "remote/smi.h"
#include "remote/smi_line_limits.h"

namespace {

// Ids of numbered trace lines in SMI_MESSAGE_TABLE. The arguments after an id must match that
// text's placeholders in order and type: 26319 takes the listener's address, three strings, an
// outcome text and a long code. A call that can fail or take time is traced with "..." and 0
// before it and with its outcome after it.
constexpr long kMsgCloseOne = 26310;
constexpr long kMsgError = 26318;
constexpr long kMsgStart = 26319;
constexpr long kMsgStop = 26320;
constexpr long kMsgOpenConnection = 26321;
constexpr long kMsgCloseAll = 26323;
constexpr DWORD kMinimumSweepWait = 10000;  // ms: the sweep never wakes more often

// Only a negative code counts as a failure, so a positive one is traced as a success.
const char* outcome(long rc) { return rc < 0 ? "FAILED" : "SUCCEEDED"; }
const char* text_or_empty(const char* text) { return text ? text : ""; }
// On Windows an unsigned long has 32 bits, so the value is the whole address only where pointers
// are 32 bits wide, as the %08lX fields of the trace texts expect.
unsigned long address_of(const void* p) { return reinterpret_cast<unsigned long>(p); }

}  // namespace

int SMI_ACCEPT_SINK::Accept(SMI_CONNECTION_TRANSPORT* transport) { return listener_->Accept(transport); }

// The count starts at zero, so whoever creates the listener must call AddRef before anything can
// pair an AddRef with a Release, or that pair would delete it. The reference taken on the trace
// here is the one the destructor gives back.
SMI_LISTENER::SMI_LISTENER(SMI_SERVICE_MANAGER* manager)
    : refs_(0), id_(sh_get_next_sequence_number()), manager_(manager), sink_(this), trace_(new SMI_TRACE)
{
    InitializeCriticalSection(&lock_);
    trace_->AddRef();
}

// Listening ends before CloseAll, so that no new line arrives while the list is emptied. StopSweep
// does nothing if StopListening already ended the thread. Only the pointer array is freed, since
// the list owns no connection, and the lock goes last because the steps before it use it.
SMI_LISTENER::~SMI_LISTENER()
{
    if (transport_) {
        StopListening();
        CloseAll();
    }
    StopSweep();
    trace_->Release();
    QwHeap_free(connections_);
    DeleteCriticalSection(&lock_);
}

long SMI_LISTENER::QueryInterface(const void*, void** out)
{
    if (out)
        *out = nullptr;
    return SMI_E_NOINTERFACE;
}

unsigned long SMI_LISTENER::AddRef()
{
    const long count = InterlockedIncrement(&refs_);
    trace_->RefCountLine(true, "SMI_LISTENER", this, count);
    return static_cast<unsigned long>(count);
}

unsigned long SMI_LISTENER::Release()
{
    const long count = InterlockedDecrement(&refs_);
    trace_->RefCountLine(false, "SMI_LISTENER", this, count);
    // The trace line above must come first, because the destructor gives up trace_. After the
    // delete only the local count is read.
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

SMI_TRACE* SMI_LISTENER::GetTrace() { return trace_; }
SMI_STATISTICS* SMI_LISTENER::GetStatistics() { return &statistics_; }
const char* SMI_LISTENER::GetProperty(const char* name, const char* fallback) { return properties_.Get(name, fallback); }
long SMI_LISTENER::GetPropertyLong(const char* name, long fallback) { return properties_.GetLong(name, fallback); }
long SMI_LISTENER::SetProperty(const char* name, const char* value) { return properties_.Set(name, value); }
long SMI_LISTENER::SetPropertiesFromString(const char* name, const char* text)
{
    return properties_.SetFromString(name, text);
}
long SMI_LISTENER::SetTraceOptions(const char* text) { return trace_->SetOptions(text); }
const char* SMI_LISTENER::GetTraceOptions() { return trace_->Options(); }
const char* SMI_LISTENER::GetErrorText() { return error_.text; }
long SMI_LISTENER::GetErrorCode() { return error_.code; }
long SMI_LISTENER::GetErrorNumber() { return error_.number; }
long SMI_LISTENER::GetId() { return id_; }
void SMI_LISTENER::Lock() { EnterCriticalSection(&lock_); }
void SMI_LISTENER::Unlock() { LeaveCriticalSection(&lock_); }
long SMI_LISTENER::GetValue(long* value)
{
    if (value)
        *value = value_;
    return 0;
}
long SMI_LISTENER::SetValue(long value)
{
    value_ = value;
    return 0;
}

// The lock is held from storing the error to tracing it, so that another thread's error cannot
// replace the text in between. Kinds above SMI_ERR_CODES are stored without a trace line from
// here.
void SMI_LISTENER::Error(int kind, ...)
{
    va_list arguments;
    va_start(arguments, kind);
    Lock();
    smi_report_error(error_, nullptr, transport_, kind, arguments);
    if (kind <= SMI_ERR_CODES)
        trace_->Message(SMI_TRACE_ERRORS, kMsgError, address_of(this), text_or_empty(error_.text), kind);
    Unlock();
    va_end(arguments);
}

void SMI_LISTENER::SetError(long code, ...)
{
    va_list arguments;
    va_start(arguments, code);
    SetErrorV(code, arguments);
    va_end(arguments);
}

// Code 0 clears the last error. StartListening and StopListening do this before they call the
// transport and then take GetErrorCode as the result, so an older failure must not linger. Only
// negative codes are traced.
void SMI_LISTENER::SetErrorV(long code, va_list arguments)
{
    Lock();
    error_.SetV(code, arguments);
    if (code < 0)
        trace_->Message(SMI_TRACE_ERRORS, kMsgError, address_of(this), text_or_empty(error_.text), code);
    Unlock();
}

size_t SMI_LISTENER::ConnectionCount()
{
    Lock();
    const size_t n = connection_count_;
    Unlock();
    return n;
}

// On success the caller receives a reference of its own and must release it. TryAddRef refuses a
// connection whose count has already reached 0, which then counts as not found; *connection is
// left untouched on failure.
long SMI_LISTENER::FindConnection(long id, SMI_CONNECTION** connection)
{
    if (!connection)
        return SMI_E_FAIL;
    Lock();
    long rc = SMI_E_FAIL;
    for (size_t i = 0; i < connection_count_; ++i)
        if (connections_[i]->GetId() == id && connections_[i]->TryAddRef()) {
            *connection = connections_[i];
            rc = 0;
            break;
        }
    Unlock();
    return rc;
}

// A snapshot for work without the lock: each entry carries a reference that the caller must
// release. The catch keeps an allocation failure from leaving the lock held, so an empty result
// can mean no connections or no memory.
std::vector<SMI_CONNECTION*> SMI_LISTENER::TakeConnections()
{
    std::vector<SMI_CONNECTION*> taken;
    Lock();
    try {
        taken.reserve(connection_count_);
        for (size_t i = 0; i < connection_count_; ++i)
            if (connections_[i]->TryAddRef())
                taken.push_back(connections_[i]);
    } catch (...) {
        for (SMI_CONNECTION* c : taken)
            c->Release();
        taken.clear();
    }
    Unlock();
    return taken;
}

long SMI_LISTENER::StartListening(long timeout)
{
    if (transport_) {
        SetError(SMI_E_ALREADY_LISTENING, 0);
        return SMI_E_ALREADY_LISTENING;
    }
    const char* driver = GetProperty("__DriverName", nullptr);
    const char* location = GetProperty("__Location", nullptr);
    const char* application = GetProperty("__ApplicationName", nullptr);
    const SMI_ADDRESS address = {sizeof(SMI_ADDRESS), location, application};
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgStart, address_of(this), text_or_empty(location),
                    text_or_empty(application), text_or_empty(driver), "...", 0L);
    if (trace_->IsEnabled(SMI_TRACE_PROPERTIES))
        properties_.TraceAll(trace_);
    SetError(0);
    // Read once per start, so a later change of the property has no effect on the limit until the
    // next start. Without the property the limit is 1024, "70000" gives 65535, and "0" or a text
    // without a number gives 1.
    max_connections_ = smi_max_connections(GetProperty("MaxConnections", nullptr));
    SMI_LISTENER_TRANSPORT* transport = nullptr;
    long rc = manager_->CreateListenerTransport(driver, this, &transport);
    // The driver can report a failure through the listener's error even when the call returns 0,
    // so the stored code decides.
    if (rc == 0)
        rc = GetErrorCode();
    if (rc >= 0 && transport) {
        // Set before Listen, because Error hands transport_ to the error report while the
        // transport is starting.
        transport_ = transport;
        SetError(0);
        // The sink must be in place before Listen, since a line may arrive as soon as listening
        // begins. Listen's own return value is not used: the outcome is the error code cleared
        // just above.
        transport->SetAcceptSink(&sink_);
        transport->Listen(&address);
        rc = GetErrorCode();
    }
    // Clearing transport_ lets StartListening be called again after a failure; otherwise it would
    // answer that the listener is already listening.
    if (rc < 0 && transport) {
        transport_ = nullptr;
        transport->Release();
    }
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgStart, address_of(this), text_or_empty(location),
                    text_or_empty(application), text_or_empty(driver), outcome(rc), rc);
    if (rc >= 0) {
        // The sweep thread reads timeout_, running_ and stop_, so all three are set before it is
        // created. A timeout of 0 means no sweep at all.
        timeout_ = timeout;
        if (timeout) {
            running_ = 1;
            stop_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            sweep_ = stop_ ? CreateThread(nullptr, 0, SweepThread, this, 0, nullptr) : nullptr;
            if (!sweep_)
                running_ = 0;
        }
    }
    return rc;
}

DWORD WINAPI SMI_LISTENER::SweepThread(void* self)
{
    static_cast<SMI_LISTENER*>(self)->Sweep();
    return 0;
}

// Each round waits for the shortest time any line has left, but at least kMinimumSweepWait. With a
// timeout of 60000, a line with 25000 ms left makes the next wait 25000; one with 3000 ms left
// makes it 10000, so that line may be closed about 7 seconds late.
void SMI_LISTENER::Sweep()
{
    long next = timeout_;
    for (;;) {
        const DWORD wait = next > static_cast<long>(kMinimumSweepWait) ? static_cast<DWORD>(next) : kMinimumSweepWait;
        WaitForSingleObject(stop_, wait);
        // The wait's result is not examined: whether the event or the time ended it, running_
        // alone tells the thread to leave.
        if (!running_)
            return;
        Lock();
        next = timeout_;
        for (size_t i = 0; i < connection_count_; ++i) {
            SMI_CONNECTION* connection = connections_[i];
            long remaining = 0;
            if (connection->CheckIdle(timeout_, &remaining) && connection->TryAddRef()) {
                // The services close the connection, which unlinks itself: keep it alive meanwhile.
                Unlock();
                connection->NotifyServices(0);
                connection->Release();
                Lock();
                // The list may have changed while the lock was free, so another connection can
                // stand at this index and must be checked too. At index 0 the decrement wraps
                // around and the loop's increment brings it back to 0, which is well defined for
                // size_t.
                if (!(i < connection_count_ && connections_[i] == connection))
                    --i;
            } else if (remaining < next) {
                next = remaining;
            }
        }
        Unlock();
    }
}

// Call this without holding the lock and not from the sweep thread: the wait has no time limit,
// and the sweep may need the lock to finish its round. running_ is cleared before the event is
// set, so that the woken thread sees it, and the handles are closed only once the thread has
// ended.
void SMI_LISTENER::StopSweep()
{
    if (!sweep_)
        return;
    running_ = 0;
    SetEvent(stop_);
    WaitForSingleObject(sweep_, INFINITE);
    CloseHandle(sweep_);
    CloseHandle(stop_);
    sweep_ = stop_ = nullptr;
}

// Lines already accepted stay open; CloseAll is what ends them. Returns 0 when nothing is
// listening.
long SMI_LISTENER::StopListening()
{
    if (!transport_)
        return 0;
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgStop, address_of(this), "...", 0L);
    if (timeout_)
        StopSweep();
    SetError(0);
    transport_->StopListening();
    const long rc = GetErrorCode();
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgStop, address_of(this), outcome(rc), rc);
    SMI_LISTENER_TRANSPORT* transport = transport_;
    // Cleared before the release, so that code reached from it finds no transport. The transport
    // is released even when stopping reported an error, which is still returned.
    transport_ = nullptr;
    transport->Release();
    return rc;
}

// Deactivates every listed connection first, then has the services close the one at the front
// until the list is empty. The lock is dropped around each notification, so a line added meanwhile
// is closed as well.
long SMI_LISTENER::CloseAll()
{
    Lock();
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgCloseAll, address_of(this), "...", 0L);
    for (size_t i = 0; i < connection_count_; ++i)
        connections_[i]->Deactivate();
    SMI_CONNECTION* previous = nullptr;
    while (connection_count_) {
        SMI_CONNECTION* first = connections_[0];
        // The connection was notified in the last pass and is still at the front, so it is dropped
        // from the list without a second notice. This keeps the loop from repeating forever on a
        // connection that does not unlink itself.
        if (first == previous) {
            smi_remove(connections_, connection_count_, first);
            previous = nullptr;
            continue;
        }
        // A connection on its way out (its count reached 0) waits for this lock to unlink itself.
        if (!first->TryAddRef()) {
            smi_remove(connections_, connection_count_, first);
            previous = nullptr;
            continue;
        }
        previous = first;
        trace_->Message(SMI_TRACE_SMI_CALLS, kMsgCloseOne, address_of(this), address_of(first));
        Unlock();
        first->NotifyServices(0);
        Lock();
        // Still listed: released under the lock, so that its unlinking cannot race this pass.
        const bool listed = connection_count_ && connections_[0] == first;
        Unlock();
        first->Release();
        Lock();
        // A connection that unlinked itself may be freed and its address used again by a new one.
        // Forgetting the pointer keeps that new connection from being taken for one already
        // notified.
        if (!listed)
            previous = nullptr;
    }
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgCloseAll, address_of(this), "SUCCEEDED", 0L);
    Unlock();
    return 0;
}

// Returns 1 when the line is taken and 0 when it is refused. The reference from CreateConnection
// is held until the end, so the connection cannot vanish while Init and the listing are under way.
int SMI_LISTENER::Accept(SMI_CONNECTION_TRANSPORT* transport)
{
    // A line over the limit is refused before anything is made for it: its transport closes it.
    Lock();
    const bool full = max_connections_ > 0 && connection_count_ >= static_cast<size_t>(max_connections_);
    Unlock();
    if (full) {
        statistics_.Add(SMI_STAT_REFUSED);
        trace_->Message(SMI_TRACE_SMI_CALLS, kMsgOpenConnection, address_of(this), 0UL, accepted_, outcome(SMI_E_SERVER_BUSY),
                        SMI_E_SERVER_BUSY);
        return 0;
    }
    SMI_CONNECTION* connection = nullptr;
    long rc = manager_->CreateConnection(&connection);
    if (rc == 0 && connection) {
        statistics_.Add(SMI_STAT_ACCEPTED);
        rc = connection->Init(transport, this);
        if (rc == 0) {
            Lock();
            smi_append(connections_, connection_count_, connection_capacity_, connection);
            // A running total that RemoveConnection does not lower, so the trace line shows how
            // many lines were listed so far, not how many are open.
            ++accepted_;
            Unlock();
        }
    }
    trace_->Message(SMI_TRACE_SMI_CALLS, kMsgOpenConnection, address_of(this), address_of(connection), accepted_,
                    outcome(rc), rc);
    // The list holds no reference: the connection's services keep it alive (or it goes now).
    if (connection)
        connection->Release();
    return rc >= 0 ? 1 : 0;
}

// Takes the pointer out without a Release, because the list holds no reference. CloseAll may have
// dropped the entry before.
long SMI_LISTENER::RemoveConnection(SMI_CONNECTION* connection)
{
    Lock();
    smi_remove(connections_, connection_count_, connection);
    Unlock();
    return 0;
}
