/* DDE: conversations with other applications and with windows of this one over the WM_DDE_*
 * messages, text only (CF_TEXT). Front door of builtins/dde; every entry is an undecorated
 * __stdcall export of qwcore.
 *
 * There is no DDE window of its own: an exchange uses the session's current window (the window
 * whose event runs) or the window given; the window forms (fnw*) make the object's window the
 * current one for the call. Conversations and the one server entry of a window hang off its
 * control record (dde_conversations, dde_servers); the exchange fields of the session's
 * window-layer record hold the one DDE message being handled. The window procedure hands the
 * DDE messages to the FN_DDEOn* handlers through the window layer's rows.
 *
 * Results: 1 success; -1 no server, a failed post or nothing to do; -2 a negative answer or none
 * in time; -3 a terminate not answered in time; -10 (with 20502) a window without a control
 * record; a null argument gives a null result holding -9. Only an acknowledgement with its fAck
 * bit counts as positive (a busy answer does not). Blocks from partners are read within their
 * size. A WM_QUIT during a wait ends the wait and goes back to the queue with its exit code. */
#ifndef QW_BUILTINS_DDE_DDE_BUILTINS_H
#define QW_BUILTINS_DDE_DDE_BUILTINS_H

#include <windows.h>

#include "foundation/foundation.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

/* A conversation of a window: its partner, the pair, and the hot-link items (strings) or none. */
struct FN_DDE_CONVERSATION {
    HWND partner;
    char* application;
    char* topic;
    shlist* items;
};

/* The pair a window serves and the items it accepts (none: any item). */
struct FN_DDE_SERVER {
    char* application;
    char* topic;
    shlist* items;
};

constexpr long FN_DDE_NULL_VALUE = -9;
constexpr UINT FN_DDE_WAIT_TIMER = 0x1111;

QW_EXTERN_C_BEGIN

/* Client built-ins, global and window forms. */
long QWAPI fnOpenChannel(obthis* s, unsigned long argc);
long QWAPI fnwOpenChannel(obthis* s, unsigned long argc);
long QWAPI fnCloseChannel(obthis* s, unsigned long argc);
long QWAPI fnwCloseChannel(obthis* s, unsigned long argc);
long QWAPI fnExecRemote(obthis* s, unsigned long argc);
long QWAPI fnwExecRemote(obthis* s, unsigned long argc);
long QWAPI fnGetRemote(obthis* s, unsigned long argc);
long QWAPI fnwGetRemote(obthis* s, unsigned long argc);
long QWAPI fnSetRemote(obthis* s, unsigned long argc);
long QWAPI fnwSetRemote(obthis* s, unsigned long argc);
long QWAPI fnStartHotLink(obthis* s, unsigned long argc);
long QWAPI fnwStartHotLink(obthis* s, unsigned long argc);
long QWAPI fnStopHotLink(obthis* s, unsigned long argc);
long QWAPI fnwStopHotLink(obthis* s, unsigned long argc);

/* Server and event-context built-ins. */
long QWAPI fnStartServerDDE(obthis* s, unsigned long argc);
long QWAPI fnwStartServerDDE(obthis* s, unsigned long argc);
long QWAPI fnStopServerDDE(obthis* s, unsigned long argc);
long QWAPI fnwStopServerDDE(obthis* s, unsigned long argc);
long QWAPI fnRespondRemote(obthis* s, unsigned long argc);
long QWAPI fnwRespondRemote(obthis* s, unsigned long argc);
long QWAPI fnGetDataDDE(obthis* s, unsigned long argc);
long QWAPI fnwGetDataDDE(obthis* s, unsigned long argc);
long QWAPI fnGetDataDDEOrigin(obthis* s, unsigned long argc);
long QWAPI fnwGetDataDDEOrigin(obthis* s, unsigned long argc);
long QWAPI fnGetCommandDDE(obthis* s, unsigned long argc);
long QWAPI fnwGetCommandDDE(obthis* s, unsigned long argc);
long QWAPI fnGetCommandDDEOrigin(obthis* s, unsigned long argc);
long QWAPI fnwGetCommandDDEOrigin(obthis* s, unsigned long argc);
long QWAPI fnSetDataDDE(obthis* s, unsigned long argc);
long QWAPI fnwSetDataDDE(obthis* s, unsigned long argc);

/* The waits: 1 a positive acknowledgement or the partner's terminate (the acknowledgement flag
 * set), else 0; ExecAck 1 positive, 2 terminated, 0 otherwise; Data 1 with the data message
 * copied out, 0 otherwise. Each ends at the record's time-out. */
long QWAPI FN_DDEWaitAck(FN_RUNTIME_REC* rec, HWND partner);
long QWAPI FN_DDEWaitExecAck(FN_RUNTIME_REC* rec, HWND partner);
long QWAPI FN_DDEWaitData(FN_RUNTIME_REC* rec, HWND partner, MSG* message);
ATOM QWAPI FN_DDEAtomDup(ATOM atom);
FN_DDE_CONVERSATION* QWAPI FN_DDEConvFind(FN_RUNTIME_REC* rec, HWND partner);
/* 1 when an active object of the session serves the pair. */
long QWAPI FN_DDEServerExists(obthis* s, const char* application, const char* topic);

/* The window procedure's handlers (window, sender = wParam). */
long QWAPI FN_DDEOnInitiate(HWND window, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnTerminate(HWND window, HWND sender);
void QWAPI FN_DDEOnAck(HWND window, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnAdvise(HWND window, UINT message, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnUnadvise(HWND window, UINT message, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnData(HWND window, UINT message, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnRequest(HWND window, UINT message, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnPoke(HWND window, UINT message, HWND sender, LPARAM lparam);
void QWAPI FN_DDEOnExecute(HWND window, UINT message, HWND sender, LPARAM lparam);
/* A closing window's partners told that the conversations end. */
void QWAPI FN_DDETerminateAll(HWND window);

QW_EXTERN_C_END

#endif
