// The "Local" driver: every message goes straight to the sending connection's own services, on
// the caller's thread, so that client and server code can share one thread without a listener.
#include <windows.h>

#include <new>

#include "remote/smi.h"

namespace {

constexpr long kDetailNoSink = 78;

class LocalTransport final : public SMI_CONNECTION_TRANSPORT {
public:
    explicit LocalTransport(SMI_CONNECTION* connection) : connection_(connection) {}
    long QueryInterface(const void*, void** out) override
    {
        if (out)
            *out = nullptr;
        return SMI_E_NOINTERFACE;
    }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long count = InterlockedDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<unsigned long>(count);
    }
    int GetMessageText(int, char*, size_t) override { return 0; }
    long Connect(const SMI_ADDRESS*) override { return 0; }
    long SetConnection(SMI_CONNECTION* connection) override
    {
        connection_ = connection;
        return 0;
    }
    long Send(SMI_MESSAGE* message) override
    {
        if (!sink_) {
            connection_->Error(SMI_ERR_CODES, SMI_E_NOT_CONNECTED, kDetailNoSink);
            return SMI_E_NOT_CONNECTED;
        }
        return sink_->Deliver(message);
    }
    long SetMessageSink(SMI_MESSAGE_SINK* sink) override
    {
        sink_ = sink;
        return 0;
    }
    long Disconnect() override { return 0; }
    long WaitForDisconnect() override { return 0; }

private:
    volatile long refs_ = 1;
    SMI_CONNECTION* connection_;
    SMI_MESSAGE_SINK* sink_ = nullptr;
};

}  // namespace

SMI_CONNECTION_TRANSPORT* QWAPI smi_local_connection_factory(SMI_CONNECTION* connection)
{
    return new (std::nothrow) LocalTransport(connection);
}
