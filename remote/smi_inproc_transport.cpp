// The "Inproc" and "Loopback" drivers: a client connection and a server connection of the same
// process joined through a pair of transports that copy each message from the sender's mailbox
// post into a new message on the receiver's thread. When one end disconnects, the other end's
// connection learns that its line is lost, as with the other drivers. The server side is the
// process's one in-process listener transport. Peer links, joining and the listening flag are
// guarded by the service manager's lock.
#include <windows.h>

#include <cstring>
#include <new>

#include "remote/smi_transport.h"

namespace {

constexpr long kDetailAlreadyJoined = 162;
constexpr long kDetailJoinFailed = 150;
constexpr long kDetailNoListener = 154;
constexpr long kDetailNoMessage = 298;
constexpr long kDetailPostFailed = 362;
constexpr long kDetailNoPeer = 365;

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    smi_get_service_manager(&m);
    return m;
}

class InprocTransport final : public SmiConnectionTransportBase {
public:
    explicit InprocTransport(SMI_CONNECTION* connection)
        : posted_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          taken_(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    {
        connection_ = connection;
    }
    ~InprocTransport() override
    {
        SMI_SERVICE_MANAGER* m = manager();
        m->Lock();
        if (peer_ && peer_->peer_ == this)
            peer_->peer_ = nullptr;
        m->Unlock();
        if (peer_held_)
            peer_held_->Release();
        CloseHandle(posted_);
        CloseHandle(taken_);
    }
    int GetMessageText(int, char*, size_t) override { return 0; }
    long Connect(const SMI_ADDRESS* address) override;
    long SetConnection(SMI_CONNECTION* connection) override
    {
        SMI_SERVICE_MANAGER* m = manager();
        m->Lock();
        connection_ = connection;
        m->Unlock();
        return 0;
    }
    long Send(SMI_MESSAGE* message) override;
    long Disconnect() override;
    long WaitForDisconnect() override { return 0; }

    bool Valid() const { return posted_ && taken_; }
    /* The server end of a join: it holds a reference to the client end. */
    void JoinAsServer(InprocTransport* client)
    {
        client->AddRef();
        peer_held_ = client;
        peer_ = client;
        client->peer_ = this;
    }
    bool StartReceiving();
    /* Closes this end only; the peer's Disconnect closes it as a lost line, which this end's
     * connection is told of when its receiving thread ends (its waiting callers wake). */
    void Close(bool lost = false);

private:
    static DWORD WINAPI ReceiveThread(void* self);
    void Receive();
    void ReportLost();
    void Report(long code, long detail)
    {
        if (connection_)
            connection_->Error(SMI_ERR_CODES, code, detail);
    }

    InprocTransport* peer_ = nullptr;
    InprocTransport* peer_held_ = nullptr;
    SMI_MESSAGE* volatile mailbox_ = nullptr;
    SmiReaderThread reader_;
    volatile long closed_ = 0;
    volatile long lost_ = 0;
    HANDLE posted_;
    HANDLE taken_;
};

class InprocListener final : public SMI_LISTENER_TRANSPORT {
public:
    explicit InprocListener(SMI_LISTENER* listener) : listener_(listener) {}
    ~InprocListener() override;
    long QueryInterface(const void*, void** out) override
    {
        if (out)
            *out = nullptr;
        return SMI_E_NOINTERFACE;
    }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    // The process's one listener transport lives on when its users let go.
    unsigned long Release() override { return static_cast<unsigned long>(InterlockedDecrement(&refs_)); }
    int GetMessageText(int, char*, size_t) override { return 0; }
    long SetAcceptSink(SMI_ACCEPT_SINK* sink) override
    {
        sink_ = sink;
        return 0;
    }
    long Listen(const SMI_ADDRESS*) override
    {
        manager()->Lock();
        listening_ = true;
        manager()->Unlock();
        return 0;
    }
    long StopListening() override
    {
        manager()->Lock();
        listening_ = false;
        manager()->Unlock();
        return 0;
    }
    bool Listening() const { return listening_ && sink_; }
    void SetListener(SMI_LISTENER* listener) { listener_ = listener; }
    /* Offers a server end joined to the client end to the accept sink: 0 or E_FAIL. */
    long Join(InprocTransport* client);

private:
    volatile long refs_ = 0;
    SMI_LISTENER* listener_;
    SMI_ACCEPT_SINK* sink_ = nullptr;
    bool listening_ = false;
};

InprocListener* g_listener = nullptr;

InprocListener::~InprocListener()
{
    manager()->Lock();
    if (g_listener == this)
        g_listener = nullptr;
    manager()->Unlock();
}

long InprocListener::Join(InprocTransport* client)
{
    auto* server = new (std::nothrow) InprocTransport(nullptr);
    if (!server || !server->Valid()) {
        if (server)
            server->Release();
        return SMI_E_FAIL;
    }
    server->JoinAsServer(client);
    if (sink_->Accept(server) && server->StartReceiving()) {
        server->Release();  // the receiving thread and the server connection hold it now
        return 0;
    }
    server->Close();
    client->Close();
    server->Release();
    return SMI_E_FAIL;
}

long InprocTransport::Connect(const SMI_ADDRESS*)
{
    SMI_SERVICE_MANAGER* m = manager();
    m->Lock();
    long rc = 0;
    if (peer_) {
        m->Unlock();
        Report(SMI_E_ALREADY_CONNECTED, kDetailAlreadyJoined);
        return SMI_E_ALREADY_CONNECTED;
    }
    if (g_listener && g_listener->Listening()) {
        closed_ = 0;
        rc = g_listener->Join(this);
        if (rc != 0)
            Report(rc, kDetailJoinFailed);
        else if (!StartReceiving())
            rc = SMI_E_FAIL;
    } else {
        rc = SMI_E_SERVER_NOT_FOUND;
        if (connection_)
            connection_->Error(SMI_ERR_SERVER_NOT_FOUND, "Inproc", kDetailNoListener);
    }
    m->Unlock();
    return rc;
}

bool InprocTransport::StartReceiving()
{
    AddRef();
    if (!reader_.Start(ReceiveThread, this)) {
        Release();
        return false;
    }
    return true;
}

long InprocTransport::Send(SMI_MESSAGE* message)
{
    SMI_SERVICE_MANAGER* m = manager();
    m->Lock();
    InprocTransport* peer = peer_;
    if (peer)
        peer->AddRef();
    m->Unlock();
    if (!peer || !message) {
        if (peer)
            peer->Release();
        Report(SMI_E_NOT_CONNECTED, kDetailNoPeer);
        return SMI_E_NOT_CONNECTED;
    }
    const unsigned long size = message->GetSize();
    SMI_TRACE* trace = connection_ ? connection_->GetTrace() : nullptr;
    if (trace)
        trace->Message(SMI_TRACE_SEND_COUNT, SMI_MSG_SEND_BLOCK, static_cast<long>(size), GetCurrentThreadId());
    if (connection_) {
        SMI_STATISTICS* s = connection_->GetStatistics();
        s->Add(6);
        s->Add(9);
        s->Add(11, size);
    }
    long rc = 0;
    // One message at a time in a mailbox: the sender waits until the peer has copied it. A peer
    // that closes meanwhile sets the taken event too, and the closed flag tells.
    peer->mailbox_ = message;
    SetEvent(peer->posted_);
    if (WaitForSingleObject(peer->taken_, INFINITE) != WAIT_OBJECT_0) {
        rc = SMI_E_FAIL;
        Report(SMI_E_FAIL, kDetailPostFailed);
    } else if (peer->mailbox_ == message) {
        peer->mailbox_ = nullptr;
        rc = SMI_E_NOT_CONNECTED;
        Report(SMI_E_NOT_CONNECTED, kDetailNoPeer);
    }
    peer->Release();
    return rc;
}

DWORD WINAPI InprocTransport::ReceiveThread(void* self)
{
    auto* transport = static_cast<InprocTransport*>(self);
    transport->Receive();
    transport->ReportLost();
    transport->Release();
    return 0;
}

void InprocTransport::ReportLost()
{
    if (!lost_)
        return;
    SMI_SERVICE_MANAGER* m = manager();
    m->Lock();
    SMI_CONNECTION* connection = connection_ && connection_->TryAddRef() ? connection_ : nullptr;
    SMI_MESSAGE_SINK* sink = connection ? sink_ : nullptr;
    m->Unlock();
    if (sink)
        sink->LineLost();
    if (connection)
        connection->Release();
}

void InprocTransport::Receive()
{
    for (;;) {
        while (!mailbox_) {
            if (closed_)
                return;
            WaitForSingleObject(posted_, INFINITE);
            if (closed_ && !mailbox_)
                return;
        }
        if (closed_) {
            SetEvent(taken_);  // the sender sees its message still posted and fails
            return;
        }
        // The connection may go on another thread meanwhile: a delivery holds it, and once it is
        // on its way out (or let this line go) nothing more is delivered.
        SMI_SERVICE_MANAGER* m = manager();
        m->Lock();
        SMI_CONNECTION* connection = connection_ && connection_->TryAddRef() ? connection_ : nullptr;
        SMI_MESSAGE_SINK* sink = connection ? sink_ : nullptr;
        m->Unlock();
        if (!connection) {
            mailbox_ = nullptr;
            SetEvent(taken_);
            return;
        }
        SMI_MESSAGE* posted = mailbox_;
        SMI_STATISTICS* s = connection->GetStatistics();
        if (s)
            s->Add(7);
        const unsigned long size = posted->GetSize();
        SMI_MESSAGE* copy = sink ? sink->CreateMessage(size) : nullptr;
        if (!copy) {
            connection->Error(SMI_ERR_CODES, SMI_E_OUT_OF_MEMORY, kDetailNoMessage);
        } else {
            copy->BeginBlockWrite();
            unsigned char* at = copy->GetBlockPointer(size);
            if (at) {
                memcpy(at, posted->Buffer(), size);
                copy->Advance(size);
            }
            connection->GetTrace()->Message(SMI_TRACE_RECV_COUNT, SMI_MSG_READ_BLOCK, static_cast<long>(size),
                                            GetCurrentThreadId());
            if (s) {
                s->Add(8);
                s->Add(10, size);
            }
            if (!at) {
                copy->Release();
                copy = nullptr;
            }
        }
        mailbox_ = nullptr;
        SetEvent(taken_);
        if (copy) {
            sink->Deliver(copy);
            copy->Release();
        }
        connection->Release();
    }
}

void InprocTransport::Close(bool lost)
{
    if (lost)
        lost_ = 1;
    closed_ = 1;
    SetEvent(posted_);
    SetEvent(taken_);
}

long InprocTransport::Disconnect()
{
    SMI_SERVICE_MANAGER* m = manager();
    m->Lock();
    InprocTransport* peer = peer_;
    const bool hold_peer = peer && peer->TryAddRef();
    if (peer) {
        if (peer->peer_ == this)
            peer->peer_ = nullptr;
        peer->Close(true);
        peer_ = nullptr;
    }
    // The connection lets this line go (it may be on its way out): the receiving thread delivers
    // nothing more to it.
    connection_ = nullptr;
    m->Unlock();
    Close();
    // Both ends of the line are in this process: neither reader outlives the close (each was
    // woken above; one running this close is not waited for).
    reader_.Join();
    if (hold_peer) {
        peer->reader_.Join();
        peer->Release();
    }
    return 0;
}

}  // namespace

SMI_CONNECTION_TRANSPORT* QWAPI smi_inproc_connection_factory(SMI_CONNECTION* connection)
{
    auto* transport = new (std::nothrow) InprocTransport(connection);
    if (transport && !transport->Valid()) {
        transport->Release();
        return nullptr;
    }
    return transport;
}

SMI_LISTENER_TRANSPORT* QWAPI smi_inproc_listener_factory(SMI_LISTENER* listener)
{
    SMI_SERVICE_MANAGER* m = manager();
    m->Lock();
    if (!g_listener)
        g_listener = new (std::nothrow) InprocListener(listener);
    else
        g_listener->SetListener(listener);
    if (g_listener)
        g_listener->AddRef();
    InprocListener* answer = g_listener;
    m->Unlock();
    return answer;
}
