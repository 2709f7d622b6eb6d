/* What the transports of the service manager (Local, Inproc, Winsock, NamedPipes) share: no
 * interface beyond their own, a reference count whose last release deletes the transport, and a
 * connection transport's message sink and connection, which a transport that reads on a thread
 * of its own holds with a reference until it is let go. Private to remote/. */
#ifndef QW_REMOTE_SMI_TRANSPORT_H
#define QW_REMOTE_SMI_TRANSPORT_H

#include <windows.h>

#include "remote/smi.h"

/* The COM-style part: QueryInterface answers no interface; the count starts at one. */
template <typename Interface>
class SmiCountedTransport : public Interface {
public:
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

private:
    volatile long refs_ = 1;
};

/* A connection transport: the sink it delivers to and the connection it reports to. */
class SmiConnectionTransportBase : public SmiCountedTransport<SMI_CONNECTION_TRANSPORT> {
public:
    long SetMessageSink(SMI_MESSAGE_SINK* sink) override
    {
        sink_ = sink;
        return 0;
    }

protected:
    /* Replaces the connection, holding the new one with a reference and letting the old go. */
    void HoldConnection(SMI_CONNECTION* connection)
    {
        if (connection)
            connection->AddRef();
        SMI_CONNECTION* old = connection_;
        connection_ = connection;
        if (old)
            old->Release();
    }

    SMI_CONNECTION* connection_ = nullptr;
    SMI_MESSAGE_SINK* sink_ = nullptr;
};

#endif
