// The "Local" driver: every message goes straight to the sending connection's own services, on
// the caller's thread, so that client and server code can share one thread without a listener.
#include <windows.h>

#include <new>

#include "remote/smi_transport.h"

namespace {

constexpr long kDetailNoSink = 78;

class LocalTransport final : public SmiConnectionTransportBase {
public:
    explicit LocalTransport(SMI_CONNECTION* connection) { connection_ = connection; }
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
        // A service's positive answer (a line taken over) is no failure of the send.
        const long rc = sink_->Deliver(message);
        return rc < 0 ? rc : 0;
    }
    long Disconnect() override { return 0; }
    long WaitForDisconnect() override { return 0; }

private:
};

}  // namespace

SMI_CONNECTION_TRANSPORT* QWAPI smi_local_connection_factory(SMI_CONNECTION* connection)
{
    return new (std::nothrow) LocalTransport(connection);
}
