// The SMI connection: one end of a message line. It connects through the driver named by its
// properties, sends requests and waits for their replies, dispatches received requests by service
// id to its per-connection services, answers failed requests with an error reply, and tells its
// services when the line is lost. Its lock is never held while it waits for a reply.
#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <new>

#include "remote/smi.h"

namespace {

const unsigned char kConnectionIid[16] = {0xD0, 0xC2, 0x43, 0x06, 0x4A, 0xBF, 0xD1, 0x11,
                                          0x97, 0xB1, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32};
constexpr long kDetailBadHeader = 525;

// Message ids handed to trace_. Send, Connect, Disconnect and WaitForDisconnect each trace their
// id twice, first with "..." and 0L, then with the outcome and the result; the 0L keeps both
// argument lists the same in type and order, which a variadic call cannot check.
constexpr long kMsgCreateMessage = 26307;
constexpr long kMsgError = 26308;
constexpr long kMsgSend = 26309;
constexpr long kMsgWaiting = 26312;
constexpr long kMsgReceived = 26313;
constexpr long kMsgProcess = 26314;
constexpr long kMsgConnect = 26315;
constexpr long kMsgDisconnect = 26316;
constexpr long kMsgWaitForDisconnect = 26317;

// Only negative codes count as failure, so 0 and positive results both read "SUCCEEDED".
const char* outcome(long rc) { return rc < 0 ? "FAILED" : "SUCCEEDED"; }
const char* text_or_empty(const char* text) { return text ? text : ""; }
unsigned long address_of(const void* p) { return reinterpret_cast<unsigned long>(p); }

}  // namespace

// ---- the sink a transport delivers to

SMI_MESSAGE* SMI_MESSAGE_SINK::CreateMessage(unsigned long initial_size)
{
    auto* message = new SMI_MESSAGE;
    if (!message)
        return nullptr;
    // The caller's size counts only what follows the header, so CreateMessage(0) still makes room
    // for a complete header.
    if (!message->Valid() || message->SetSize(SMI_HEADER_LENGTH + initial_size) != 0) {
        message->Release();
        return nullptr;
    }
    message->Reset();
    connection_->GetTrace()->Message(SMI_TRACE_SMI_CALLS, kMsgCreateMessage, address_of(connection_),
                                     address_of(message), static_cast<long>(initial_size));
    return message;
}

long SMI_MESSAGE_SINK::Deliver(SMI_MESSAGE* message) { return connection_->ProcessMessage(message); }
long SMI_MESSAGE_SINK::LineLost() { return connection_->ConnectionLost(); }

// ---- the connection

SMI_CONNECTION::SMI_CONNECTION(SMI_SERVICE_MANAGER* manager)
    : refs_(0), id_(sh_get_next_sequence_number()), manager_(manager), sink_(new (std::nothrow) SMI_MESSAGE_SINK(this)),
      replies_(new (std::nothrow) SMI_REPLY_QUEUE), trace_(new (std::nothrow) SMI_TRACE),
      properties_(new (std::nothrow) SMI_PROPERTIES), error_(new (std::nothrow) SMI_ERROR_INFO)
{
    // The lock must exist before other code can call in, since setting or reporting an error
    // enters it. The reply queue and the trace are reference counted, so the connection takes its
    // own reference here; the sink, error record and properties are plainly owned.
    InitializeCriticalSection(&lock_);
    if (replies_)
        replies_->AddRef();
    if (trace_)
        trace_->AddRef();
}

SMI_CONNECTION::~SMI_CONNECTION()
{
    // Shutdown comes first because closing the line still traces, sets errors and takes the lock;
    // the trace, error record, sink and lock therefore have to outlive it.
    if (!shut_down_)
        Shutdown();
    if (listener_) {
        listener_->RemoveConnection(this);
        listener_->Release();
    }
    if (manager_)
        manager_->RemoveConnection(this);
    // Records borrowed through Attach belong to whoever attached them and are left alone.
    if (owns_records_) {
        delete error_;
        delete properties_;
    }
    if (trace_)
        trace_->Release();
    delete sink_;
    if (replies_)
        replies_->Release();
    QwHeap_free(services_);
    QwHeap_free(held_);
    DeleteCriticalSection(&lock_);
}

// The id is compared by its 16 bytes, not by address. On a match the caller receives a counted
// reference and must Release it; on a mismatch *out is set to null.
long SMI_CONNECTION::QueryInterface(const void* iid, void** out)
{
    if (!out)
        return SMI_E_FAIL;
    if (iid && memcmp(iid, kConnectionIid, sizeof kConnectionIid) == 0) {
        AddRef();
        *out = this;
        return 0;
    }
    *out = nullptr;
    return SMI_E_NOINTERFACE;
}

unsigned long SMI_CONNECTION::AddRef()
{
    const long count = InterlockedIncrement(&refs_);
    trace_->RefCountLine(true, "SMI_CONNECTION", this, count);
    return static_cast<unsigned long>(count);
}

unsigned long SMI_CONNECTION::Release()
{
    const long count = InterlockedDecrement(&refs_);
    // The trace line is written before the delete because the destructor lets trace_ go. After the
    // delete only the local count may be used, as the object no longer exists.
    trace_->RefCountLine(false, "SMI_CONNECTION", this, count);
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

// Takes a reference only if the object is not already on its way out. Callers remember the answer
// and call Release only when it was true; an unpaired Release during destruction would bring the
// count to zero again and delete twice.
bool SMI_CONNECTION::TryAddRef() { return qw::add_ref_unless_gone(refs_); }

SMI_TRACE* SMI_CONNECTION::GetTrace() { return trace_; }
SMI_STATISTICS* SMI_CONNECTION::GetStatistics() { return &statistics_; }
const char* SMI_CONNECTION::GetProperty(const char* name, const char* fallback) { return properties_->Get(name, fallback); }
long SMI_CONNECTION::GetPropertyLong(const char* name, long fallback) { return properties_->GetLong(name, fallback); }
long SMI_CONNECTION::SetProperty(const char* name, const char* value) { return properties_->Set(name, value); }
long SMI_CONNECTION::SetPropertiesFromString(const char* name, const char* text)
{
    return properties_->SetFromString(name, text);
}
long SMI_CONNECTION::SetTraceOptions(const char* text) { return trace_->SetOptions(text); }
const char* SMI_CONNECTION::GetTraceOptions() { return trace_->Options(); }
// These three getters read the calling thread's own error scope when it has one for this
// connection, and the shared record otherwise, so two threads can get different answers.
const char* SMI_CONNECTION::GetErrorText() { return ErrorOfThread().text; }
long SMI_CONNECTION::GetErrorCode() { return ErrorOfThread().code; }
long SMI_CONNECTION::GetErrorNumber() { return ErrorOfThread().number; }
long SMI_CONNECTION::GetId() { return id_; }
void SMI_CONNECTION::Lock() { EnterCriticalSection(&lock_); }
void SMI_CONNECTION::Unlock() { LeaveCriticalSection(&lock_); }
// Records activity for CheckIdle. Send and ProcessMessage call it whether or not they succeeded,
// so a failed exchange also restarts the idle period.
void SMI_CONNECTION::Touch() { last_activity_ = GetTickCount(); }
void SMI_CONNECTION::ClearError() { SetError(0); }

void SMI_CONNECTION::TraceLine(long id, ...)
{
    va_list arguments;
    va_start(arguments, id);
    trace_->MessageV(SMI_TRACE_SMI_CALLS, id, arguments);
    va_end(arguments);
}

// Stores the error in the thread's scope, if there is one, and in the shared record too, so
// threads without a scope still see it. The lock keeps both writes and the trace of the text
// together.
void SMI_CONNECTION::Error(int kind, ...)
{
    va_list arguments;
    va_start(arguments, kind);
    Lock();
    if (SMI_ERROR_SCOPE* scope = SMI_ERROR_SCOPE::Find(this)) {
        // Reading a va_list uses it up, so the scope's record is filled from a copy and the
        // original stays intact for the shared record.
        va_list copy;
        va_copy(copy, arguments);
        smi_report_error(scope->error_, transport_ ? transport_ : closing_, nullptr, kind, copy);
        va_end(copy);
    }
    // While Disconnect is closing the line transport_ is already null; closing_ then still names
    // the transport the error came from.
    smi_report_error(*error_, transport_ ? transport_ : closing_, nullptr, kind, arguments);
    if (kind <= SMI_ERR_CODES)
        trace_->Message(SMI_TRACE_ERRORS, kMsgError, address_of(this), text_or_empty(error_->text), kind);
    Unlock();
    va_end(arguments);
}

void SMI_CONNECTION::SetError(long code, ...)
{
    va_list arguments;
    va_start(arguments, code);
    SetErrorV(code, arguments);
    va_end(arguments);
}

// Same double store as Error, but for a ready code. Only negative codes are traced, so ClearError,
// which passes 0, resets both records without a trace line.
void SMI_CONNECTION::SetErrorV(long code, va_list arguments)
{
    Lock();
    if (SMI_ERROR_SCOPE* scope = SMI_ERROR_SCOPE::Find(this)) {
        va_list copy;
        va_copy(copy, arguments);
        scope->error_.SetV(code, copy);
        va_end(copy);
    }
    error_->SetV(code, arguments);
    if (code < 0)
        trace_->Message(SMI_TRACE_ERRORS, kMsgError, address_of(this), text_or_empty(error_->text), code);
    Unlock();
}

long SMI_CONNECTION::CreateMessage(SMI_MESSAGE** message)
{
    if (!message)
        return SMI_E_FAIL;
    *message = sink_->CreateMessage(0);
    return *message ? 0 : SMI_E_OUT_OF_MEMORY;
}

// A nonzero wait does not block here: it only registers the sequence number, and the caller then
// collects the reply through WaitForReply.
long SMI_CONNECTION::Send(SMI_MESSAGE* message, int wait)
{
    if (!message)
        return SMI_E_FAIL;
    Lock();
    int reply = 0;
    unsigned long sequence = 0;
    message->GetFlags(&reply, nullptr, nullptr);
    message->GetSequenceNumber(&sequence);
    const char* kind = reply ? "Reply " : "";
    const char* mode = wait ? "Synchronous" : "Asynchronous";
    TraceLine(kMsgSend, address_of(this), kind, address_of(message), sequence, mode, "...", 0L);
    long rc;
    if (!transport_) {
        SetError(SMI_E_NOT_CONNECTED);
        rc = SMI_E_NOT_CONNECTED;
    } else {
        // The reply slot is registered before the message goes out, because the reader thread
        // could otherwise receive the reply before anyone expects it. If Expect refuses, nothing
        // is sent.
        rc = wait ? replies_->Expect(sequence) : 0;
        if (rc == 0) {
            // The transport's Send result is not used; it reports trouble by setting this
            // connection's error. So the error is cleared, the call made and the code read back.
            // The lock, which SetErrorV also takes, keeps other threads from changing the record
            // in between.
            ClearError();
            transport_->Send(message);
            rc = GetErrorCode();
        }
    }
    Touch();
    TraceLine(kMsgSend, address_of(this), kind, address_of(message), sequence, mode, outcome(rc), rc);
    Unlock();
    return rc;
}

// Expects a sequence number that an earlier Send registered with wait set.
long SMI_CONNECTION::WaitForReply(unsigned long sequence, SMI_MESSAGE** message)
{
    TraceLine(kMsgWaiting, address_of(this), sequence);
    const long rc = replies_->Wait(sequence, message);
    TraceLine(kMsgReceived, address_of(this), address_of(message ? *message : nullptr), sequence, outcome(rc), rc);
    return rc;
}

long SMI_CONNECTION::SetReplyQueue(SMI_REPLY_QUEUE* queue)
{
    // The new queue is referenced before the old one is released, so setting the queue already in
    // use cannot destroy it.
    if (queue)
        queue->AddRef();
    if (replies_)
        replies_->Release();
    replies_ = queue;
    return 0;
}

long SMI_CONNECTION::GetReplyQueue(SMI_REPLY_QUEUE** queue)
{
    // The pointer is lent without a reference, unlike the one from GetListener; the caller must
    // not Release it.
    if (queue)
        *queue = replies_;
    return 0;
}

// The transport pointer is taken out under the lock, so of several callers only one gets it and
// closes the line; the others see null and return 0. That caller also inherits the connection's
// reference and releases it once the close is done.
long SMI_CONNECTION::Disconnect()
{
    Lock();
    SMI_CONNECTION_TRANSPORT* transport = transport_;
    transport_ = nullptr;
    // Keeps the transport known to Error during the close; cleared again before the reference is
    // released, so it never names a transport this connection has let go.
    if (transport)
        closing_ = transport;
    Unlock();
    if (!transport)
        return 0;
    // The transport's close waits for its reader, which may need this connection's lock for what
    // it still delivers or reports: the lock is not held meanwhile.
    TraceLine(kMsgDisconnect, address_of(this), "...", 0L);
    ClearError();
    transport->Disconnect();
    const long rc = GetErrorCode();
    Lock();
    closing_ = nullptr;
    Unlock();
    transport->Release();
    TraceLine(kMsgDisconnect, address_of(this), outcome(rc), rc);
    // A client's line closed by its owner: its services are told, as a listener tells those of
    // the lines it closes, so that one holding the connection for its line lets it go (the
    // session service did so only for a line lost, and a client that disconnected and let its
    // connection go left it behind with its records). The connection outlives the telling.
    if (!listener_) {
        // When Disconnect runs from the destructor no reference can be taken, and none may be
        // released afterwards.
        const bool held = TryAddRef();
        NotifyServices(0);
        if (held)
            Release();
    }
    return rc;
}

long SMI_CONNECTION::WaitForDisconnect()
{
    Lock();
    long rc = 0;
    if (transport_ && active_) {
        TraceLine(kMsgWaitForDisconnect, address_of(this), "...", 0L);
        ClearError();
        transport_->WaitForDisconnect();
        rc = GetErrorCode();
        TraceLine(kMsgWaitForDisconnect, address_of(this), outcome(rc), rc);
    }
    Unlock();
    return rc;
}

long SMI_CONNECTION::Shutdown()
{
    // The order matters: held objects go first, then the line is closed while the services are
    // still in the table, since Disconnect may notify them, and only then are the services
    // released.
    UnholdAll();
    if (transport_)
        Disconnect();
    for (size_t id = 0; id < service_count_; ++id)
        if (SMI_SERVICE* service = services_[id]) {
            // The slot is emptied before the Release, so code running from the service's
            // destruction finds no dying service in the table.
            services_[id] = nullptr;
            service->Release();
        }
    shut_down_ = true;
    return 0;
}

long SMI_CONNECTION::NotifyServices(long reason)
{
    for (size_t id = 0; id < service_count_; ++id)
        if (services_[id])
            services_[id]->Notify(reason);
    return 0;
}

long SMI_CONNECTION::Connect()
{
    if (transport_) {
        SetError(SMI_E_ALREADY_CONNECTED, 0);
        return SMI_E_ALREADY_CONNECTED;
    }
    const char* driver = GetProperty("__DriverName", nullptr);
    const char* location = GetProperty("__Location", nullptr);
    const char* application = GetProperty("__ApplicationName", nullptr);
    const SMI_ADDRESS address = {sizeof(SMI_ADDRESS), location, application};
    TraceLine(kMsgConnect, address_of(this), text_or_empty(location), text_or_empty(application),
              text_or_empty(driver), "...", 0L);
    if (trace_->IsEnabled(SMI_TRACE_PROPERTIES))
        properties_->TraceAll(trace_);
    SMI_CONNECTION_TRANSPORT* transport = nullptr;
    // On success the reference that comes with the new transport becomes the one transport_ holds.
    // It is stored before the transport's Connect runs, because losing the line inside that call
    // goes through Disconnect, which looks for it there.
    long rc = manager_->CreateConnectionTransport(driver, this, &transport);
    if (rc == 0) {
        Lock();
        transport_ = transport;
        Unlock();
        transport->SetMessageSink(sink_);
        ClearError();
        // The line may end before the transport's Connect returns (its reader starts inside and
        // may read the end at once): the loss lets the connection's reference go, so Connect
        // runs on a reference of its own.
        transport->AddRef();
        transport->Connect(&address);
        // As in Send, the outcome is read from the connection's error, which was cleared just
        // before.
        rc = GetErrorCode();
        transport->Release();
    }
    if (rc < 0) {
        Lock();
        // If the line was lost while connecting, Disconnect has already taken and released the
        // transport; the test prevents a second release.
        if (transport_) {
            transport_->Release();
            transport_ = nullptr;
        }
        Unlock();
    }
    TraceLine(kMsgConnect, address_of(this), text_or_empty(location), text_or_empty(application),
              text_or_empty(driver), outcome(rc), rc);
    return rc;
}

// Only the low byte of id counts: 259 (0x103) addresses slot 3. The table holds a reference to
// each service; passing null empties a slot, and for a slot beyond the table there is nothing to
// do.
long SMI_CONNECTION::SetService(int id, SMI_SERVICE* service)
{
    const size_t at = static_cast<size_t>(id & 0xFF);
    if (at >= service_count_) {
        if (!service)
            return 0;
        // Grows in steps of 15: slot 14 gives (0 + 1) * 15 = 15 entries, slot 15 gives 30, and the
        // highest slot, 255, gives 270.
        const size_t grown = (at / 15 + 1) * 15;
        void* bigger = services_ ? QwHeap_realloc(services_, grown * sizeof(SMI_SERVICE*))
                                 : QwHeap_malloc(grown * sizeof(SMI_SERVICE*));
        if (!bigger)
            return SMI_E_OUT_OF_MEMORY;
        // The member is replaced only after the allocation succeeded, so on failure the old table
        // remains valid. The added entries must be nulled, because loops over the table treat
        // non-null as a live service.
        services_ = static_cast<SMI_SERVICE**>(bigger);
        for (size_t i = service_count_; i < grown; ++i)
            services_[i] = nullptr;
        service_count_ = grown;
    }
    // Referenced before the old entry is released, so storing the same service again does not
    // destroy it.
    if (service)
        service->AddRef();
    if (services_[at])
        services_[at]->Release();
    services_[at] = service;
    return 0;
}

long SMI_CONNECTION::GetService(int id, SMI_SERVICE** service)
{
    if (!service)
        return SMI_E_FAIL;
    // Masks the id as SetService does. An unused slot gives null with result 0, so callers test
    // the pointer; it is lent without a reference.
    const size_t at = static_cast<size_t>(id & 0xFF);
    *service = at < service_count_ ? services_[at] : nullptr;
    return 0;
}

long SMI_CONNECTION::GetListener(SMI_LISTENER** listener)
{
    if (!listener)
        return SMI_E_FAIL;
    *listener = listener_;
    // The caller gets a counted reference and must release it; a connection without a listener
    // gives null and still returns 0.
    if (listener_)
        listener_->AddRef();
    return 0;
}

long SMI_CONNECTION::GetSessionValue(long* value)
{
    if (value)
        *value = session_value_;
    return 0;
}

// Makes the connection use someone else's error record and properties. It deletes its own pair but
// does not take ownership of the new one, which must stay alive until Detach or the end of the
// connection. The trace differs: it is counted, so a reference is taken.
long SMI_CONNECTION::Attach(long value, SMI_ERROR_INFO* error, SMI_PROPERTIES* properties, SMI_TRACE* trace)
{
    if (!error || !properties || !trace)
        return SMI_E_FAIL;
    if (owns_records_) {
        delete error_;
        delete properties_;
    }
    error_ = error;
    properties_ = properties;
    owns_records_ = false;
    trace->AddRef();
    trace_->Release();
    trace_ = trace;
    session_value_ = value;
    return 0;
}

// Ends the borrowing begun by Attach: fresh, empty records replace the borrowed ones, which are
// not deleted here. The trace stays, as the connection holds its own reference to it. Does nothing
// if the records are already its own.
void SMI_CONNECTION::Detach()
{
    if (owns_records_)
        return;
    auto* error = new (std::nothrow) SMI_ERROR_INFO;
    auto* properties = new (std::nothrow) SMI_PROPERTIES;
    // Both allocations are made before anything is swapped, so the connection never ends up with
    // one owned and one borrowed record.
    if (!error || !properties) {
        delete error;
        delete properties;
        return;
    }
    Lock();
    error_ = error;
    properties_ = properties;
    owns_records_ = true;
    Unlock();
}

long SMI_CONNECTION::InitTransport(SMI_CONNECTION_TRANSPORT* transport) { return Init(transport, nullptr); }

long SMI_CONNECTION::SetTrace(SMI_TRACE* trace)
{
    if (!trace)
        return SMI_E_FAIL;
    // Referenced before the old trace is released, in case both are the same object. The services
    // already in the table are then switched too; one added later is not told here.
    trace->AddRef();
    trace_->Release();
    trace_ = trace;
    for (size_t id = 0; id < service_count_; ++id)
        if (services_[id])
            services_[id]->SetTrace(trace);
    return 0;
}

long SMI_CONNECTION::CopyErrorFrom(const RT_ERROR_STRUCT* error)
{
    Lock();
    if (SMI_ERROR_SCOPE* scope = SMI_ERROR_SCOPE::Find(this))
        scope->error_.CopyFrom(error);
    error_->CopyFrom(error);
    Unlock();
    return 0;
}

long SMI_CONNECTION::GetErrorInto(RT_ERROR_STRUCT* error)
{
    ErrorOfThread().CopyTo(error);
    return 0;
}

// The caller must not keep the reference past the end of the scope, because the record lives
// inside the scope object.
SMI_ERROR_INFO& SMI_CONNECTION::ErrorOfThread()
{
    SMI_ERROR_SCOPE* scope = SMI_ERROR_SCOPE::Find(this);
    return scope ? scope->error_ : *error_;
}

namespace {

// The slot of each thread's innermost error scope (a plain TLS index: the threads of the lines
// are made by CreateThread).
DWORD scope_slot()
{
    // The static is initialised once, even when several threads arrive together, so all threads
    // share one slot index while each has its own value in it.
    static const DWORD slot = TlsAlloc();
    return slot;
}

}  // namespace

// Pushes this scope onto the thread's chain, with outer_ remembering the previous one. Scopes must
// end on the same thread in reverse order, as local variables do.
SMI_ERROR_SCOPE::SMI_ERROR_SCOPE(SMI_CONNECTION* connection) : connection_(connection), outer_(nullptr)
{
    const DWORD slot = scope_slot();
    if (slot == TLS_OUT_OF_INDEXES || !connection)
        return;
    outer_ = static_cast<SMI_ERROR_SCOPE*>(TlsGetValue(slot));
    // Only a scope that really entered the slot is active; the destructor must not restore a value
    // for one that did not.
    active_ = TlsSetValue(slot, this) != 0;
}

SMI_ERROR_SCOPE::~SMI_ERROR_SCOPE()
{
    if (active_)
        TlsSetValue(scope_slot(), outer_);
}

SMI_ERROR_SCOPE* SMI_ERROR_SCOPE::Find(const SMI_CONNECTION* connection)
{
    const DWORD slot = scope_slot();
    if (slot == TLS_OUT_OF_INDEXES)
        return nullptr;
    // (TlsGetValue clears the thread's last error, which a caller may still be about to read.)
    const DWORD last_error = GetLastError();
    auto* scope = static_cast<SMI_ERROR_SCOPE*>(TlsGetValue(slot));
    SetLastError(last_error);
    // Walks outwards because scopes for different connections can nest. With one for A and then
    // one for B on a thread, a search for A passes over B's and still finds A's.
    for (; scope; scope = scope->outer_)
        if (scope->connection_ == connection)
            return scope;
    return nullptr;
}

long SMI_CONNECTION::Hold(SMI_SERVICE* object)
{
    if (!object)
        return 0;
    Lock();
    // The reference belongs to the list entry, so it is taken only if the object was really
    // appended.
    if (smi_append(held_, held_count_, held_capacity_, object))
        object->AddRef();
    Unlock();
    return 0;
}

long SMI_CONNECTION::Unhold(SMI_SERVICE* object)
{
    Lock();
    const bool held = smi_remove(held_, held_count_, object);
    Unlock();
    // Released outside the lock, since the last Release may run the object's own cleanup. The
    // reference is given up only if an entry was removed, so an Unhold without a Hold has no
    // effect on the count.
    if (held)
        object->Release();
    return 0;
}

long SMI_CONNECTION::UnholdAll()
{
    Lock();
    while (held_count_) {
        // The count drops before the Release, so if the object calls back into Unhold or UnholdAll
        // on this thread its entry is already gone and is not released twice.
        SMI_SERVICE* object = held_[--held_count_];
        object->Release();
    }
    Unlock();
    return 0;
}

// Adopts an existing transport, for which the caller keeps its own reference. The new one is
// referenced before the old one is released, so passing the current transport again is harmless.
long SMI_CONNECTION::Init(SMI_CONNECTION_TRANSPORT* transport, SMI_LISTENER* listener)
{
    if (!transport)
        return SMI_E_FAIL;
    Lock();
    transport->AddRef();
    if (transport_)
        transport_->Release();
    transport_ = transport;
    Unlock();
    if (listener) {
        SetTrace(listener->GetTrace());
        listener->AddRef();
        listener_ = listener;
    }
    // Connection and sink are set last, so messages reach a connection that already has its
    // transport and, for a listener's line, the listener's trace.
    transport->SetConnection(this);
    transport->SetMessageSink(sink_);
    return 0;
}

// From here on ProcessMessage refuses requests with SMI_E_SERVER_SHUTTING_DOWN, while replies are
// still posted to the queue.
void SMI_CONNECTION::Deactivate()
{
    Lock();
    active_ = false;
    Unlock();
}

int SMI_CONNECTION::IsActive()
{
    Lock();
    const int active = active_;
    Unlock();
    return active;
}

// Called through the sink for a received message. The return value is only what a service
// answered; a bad header, a refused request or a failed reply is dealt with here and returns 0.
long SMI_CONNECTION::ProcessMessage(SMI_MESSAGE* message)
{
    if (!message)
        return SMI_E_FAIL;
    // The reading thread's errors for this message are its own: an error reply below carries
    // them, not what a session running earlier requests of the line set meanwhile.
    SMI_ERROR_SCOPE errors(this);
    int reply = 0, bit1 = 0, more = 0;
    unsigned char service_id = 0;
    unsigned long sequence = 0;
    long rc = message->GetFlags(&reply, &bit1, &more);
    if (rc == 0)
        rc = message->GetServiceId(&service_id);
    if (rc == 0)
        rc = message->GetSequenceNumber(&sequence);
    long answer = 0;
    if (rc != 0) {
        SetError(SMI_E_BAD_HEADER, rc, kDetailBadHeader);
        rc = SMI_E_BAD_HEADER;
    } else if (reply) {
        rc = PostReply(message, bit1, more);
    } else if (message->IsUnicodeSender()) {
        SetError(SMI_E_UNICODE_PEER);
        rc = SMI_E_UNICODE_PEER;
    } else if (IsActive()) {
        SMI_SERVICE* service = nullptr;
        GetService(service_id, &service);
        // A request for an id without a service counts as success: it is dropped and no error
        // reply goes back.
        rc = service ? service->ProcessRequest(message) : 0;
        answer = rc;
    } else {
        SetError(SMI_E_SERVER_SHUTTING_DOWN, "");
        rc = SMI_E_SERVER_SHUTTING_DOWN;
    }
    TraceLine(kMsgProcess, address_of(this), reply ? "reply" : "request", address_of(message),
              static_cast<int>(service_id), sequence, outcome(rc), rc);
    // A failed request (a bad header counts as one) gets the error reply.
    if (rc < 0 && !reply) {
        if (SMI_MESSAGE* error_reply = sink_->CreateMessage(0)) {
            // The reply reuses the request's sequence number so the peer can match it; it stays 0
            // if the header could not be read. The error must be written before Send, because Send
            // clears this thread's error. It is sent without waiting, as no answer is due.
            if (error_reply->InitReply(SMI_ERROR_SERVICE_ID, 0, sequence, 0) == 0 &&
                error_reply->WriteError(GetErrorCode(), GetErrorText()) == 0)
                Send(error_reply, 0);
            error_reply->Release();
        }
        // The line is closed only after the error reply was sent, so the peer has been given the
        // reason.
        if (rc == SMI_E_UNICODE_PEER)
            Disconnect();
    }
    Touch();
    return answer;
}

// New requests are refused and pending replies cancelled before the services are told, so none of
// them starts new work on the dead line. The services get 0 on a listener's connection and 1 on a
// client's; on a client's, Disconnect then notifies them as well if the transport was still there.
long SMI_CONNECTION::ConnectionLost()
{
    // A service may let its hold of the connection go here (a listener's connection has no other
    // holder): the connection stays until this call is done with it.
    const bool held = TryAddRef();
    Deactivate();
    if (replies_)
        replies_->CancelAll();
    for (size_t id = 0; id < service_count_; ++id)
        if (services_[id])
            services_[id]->ConnectionLost(listener_ ? 0 : 1);
    const long rc = Disconnect();
    if (held)
        Release();
    return rc;
}

long SMI_CONNECTION::PostReply(SMI_MESSAGE* message, int, int more)
{
    unsigned long sequence = 0;
    message->GetSequenceNumber(&sequence);
    return replies_->Post(sequence, more, message);
}

int SMI_CONNECTION::CheckIdle(long timeout, long* remaining)
{
    // The unsigned subtraction survives the tick counter wrapping: last activity at 0xFFFFFF00 and
    // now at 0x00000100 gives 0x200, or 512 ms.
    const long elapsed = static_cast<long>(GetTickCount() - last_activity_);
    if (elapsed <= timeout) {
        // With a timeout of 1000 and 400 ms elapsed, remaining becomes 600. At exactly 1000 the
        // connection is not yet idle and remaining is 0.
        if (remaining)
            *remaining = timeout - elapsed;
        return 0;
    }
    if (remaining)
        *remaining = 0;
    // Past the timeout, each service may still object: the first to answer 0 ends the loop and
    // keeps the connection from counting as idle. Without services the answer is 1.
    int answer = 1;
    for (size_t id = 0; id < service_count_ && answer; ++id)
        if (services_[id])
            answer = services_[id]->IdleExpired(timeout);
    return answer;
}
