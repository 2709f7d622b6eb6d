// The DDE peer as a program of its own, for the exchange across two processes: it serves the
// application and topic of its command line, answers requests with "Hello", and after an execute
// and the client's terminate ends with the command's length as its exit code (99 when nothing
// came within 20 seconds).
#include <windows.h>
#include <dde.h>

#include "tests/support/dde_peer.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 98;
    qwt::DdePeer::Script script;
    script.application = argv[1];
    script.topic = argv[2];
    script.data = "Hello";
    qwt::DdePeer peer(script);
    const DWORD start = GetTickCount();
    long command = -1;
    DWORD executed_at = 0;
    while (GetTickCount() - start < 20000) {
        const auto records = peer.records();
        for (size_t k = 0; k < records.size(); ++k) {
            if (records[k].message == WM_DDE_EXECUTE && command < 0) {
                command = static_cast<long>(records[k].text.size());
                executed_at = GetTickCount();
            }
            // The client's terminate after the execute: answered on the peer's thread already.
            if (records[k].message == WM_DDE_TERMINATE && command >= 0 && k + 1 == records.size()) {
                Sleep(200);
                return static_cast<int>(command);
            }
        }
        if (command >= 0 && GetTickCount() - executed_at > 3000)
            return static_cast<int>(command);
        Sleep(10);
    }
    return 99;
}
