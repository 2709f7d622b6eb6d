// A client socket of this machine's loopback, connected to a port of 127.0.0.1, for tests that
// play a peer by hand.
#ifndef QW_TESTS_SUPPORT_LOOPBACK_SOCKET_H
#define QW_TESTS_SUPPORT_LOOPBACK_SOCKET_H

#include <winsock2.h>

namespace qwt {

// The connected socket, or INVALID_SOCKET (nothing left open) when the connect failed.
inline SOCKET loopback_connect(unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace qwt

#endif
