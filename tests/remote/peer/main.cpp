// A second process for the remote tests: listens with the driver and the name given on its command
// line, answers every request of service 7 with the request's body followed by its own process
// id, and ends when its standard input closes. It writes "listening" once it listens.
#include <windows.h>

#include <cstdio>

#include "remote/smi.h"

namespace {

// The client has to put the same number into InitRequest, since requests are matched to a service
// by it.
constexpr int kEchoId = 7;

// Serves one connection. It holds a reference to that connection from its construction until Let
// gives it up, and deletes itself when its own count reaches zero.
class EchoService : public SMI_SERVICE {
public:
    explicit EchoService(SMI_CONNECTION* connection) : connection_(connection) { connection_->AddRef(); }
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        // The decision uses the value the decrement returned; reading refs_ again could see
        // another thread's change, or a deleted object.
        const long n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    // Builds the reply from the unread rest of the request's body and appends four bytes of
    // process id, so 3000 bytes come back as 3004. A request without a body gets the id alone.
    long ProcessRequest(SMI_MESSAGE* request) override
    {
        DataIter* body = nullptr;
        request->GetBodyIterator(&body);
        const unsigned long size = body ? body->GetSize() - body->GetCurrentPosition() : 0;
        const unsigned char* bytes = body ? body->GetBlockPointer() : nullptr;
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        SMI_MESSAGE* reply = nullptr;
        connection_->CreateMessage(&reply);
        // The reply carries the request's sequence number, by which the waiting client finds it.
        reply->InitReply(kEchoId, 0, sequence, 0);
        if (size && bytes)
            reply->AddBytes(bytes, size);
        reply->AddULong(GetCurrentProcessId());
        // bytes came from this iterator, so it is kept until AddBytes has used them.
        if (body)
            body->Release();
        connection_->Send(reply, 0);
        reply->Release();
        return 0;
    }
    long ConnectionLost(int) override { return Let(); }
    long Notify(long) override { return Let(); }
    int IdleExpired(long) override { return 1; }
    long SetTrace(SMI_TRACE*) override { return 0; }

private:
    // Either a lost connection or a notification can come first. The exchange leaves null behind,
    // so the first call releases the connection and a later one does nothing.
    long Let()
    {
        if (SMI_CONNECTION* c = static_cast<SMI_CONNECTION*>(InterlockedExchangePointer(
                reinterpret_cast<void* volatile*>(&connection_), nullptr)))
            c->Release();
        return 0;
    }
    // Starts at one: CreateInstance hands that reference to its caller.
    volatile long refs_ = 1;
    SMI_CONNECTION* volatile connection_;
};

// The one instance is static and is not counted, so its Release must not delete it; the constant 1
// keeps callers content.
class EchoFactory : public SMI_SERVICE_FACTORY {
public:
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* connection) override { return new EchoService(connection); }
};

}  // namespace

int main(int argc, char** argv)
{
    // The exit code is 2 for missing arguments, 1 when listening fails and 0 after a regular end.
    if (argc < 3) {
        fprintf(stderr, "usage: qwremotepeer driver name\n");
        return 2;
    }
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    static EchoFactory factory;
    manager->SetService(kEchoId, &factory);
    SMI_LISTENER* listener = nullptr;
    if (manager->CreateListener(&listener) != 0 || !listener)
        return 1;
    listener->SetProperty("__DriverName", argv[1]);
    listener->SetProperty("__ApplicationName", argv[2]);
    // Either value below zero counts as failure.
    if (listener->StartListening(0) < 0 || listener->GetErrorCode() < 0) {
        // Goes to standard output, because the parent reads its first line from there to learn
        // whether the peer listens.
        printf("failed: %s\n", listener->GetErrorText() ? listener->GetErrorText() : "");
        fflush(stdout);
        return 1;
    }
    printf("listening\n");
    // Output to a pipe is buffered, so without the flush the parent would go on waiting for this
    // line.
    fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    // Input is read and thrown away. The loop ends when the parent closes its end of the pipe:
    // ReadFile then fails or gives zero bytes.
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got) {
    }
    listener->CloseAll();
    listener->StopListening();
    listener->Release();
    return 0;
}
