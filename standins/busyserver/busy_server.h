/* The busy out-of-process server of the tests (qwbusyserver.exe): one automation class served by a
 * local server of its own, registered in the test prefix as LocalServer32 ("qwbusyserver.exe
 * /regserver", "/unregserver" removes it). Its message filter rejects incoming calls with
 * SERVERCALL_RETRYLATER while a rejection time the caller set runs, and a method blocks the
 * server's thread for a time the caller sets or until the caller releases it: what a client's
 * message filter is for. Installed
 * nowhere else. */
#ifndef QW_STANDINS_BUSYSERVER_BUSY_SERVER_H
#define QW_STANDINS_BUSYSERVER_BUSY_SERVER_H

#include <windows.h>

/* {6D1B3A10-2C4E-4F51-9A0B-5157414E4410} */
inline const CLSID CLSID_QwsBusy = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x41, 0x4E, 0x44, 0x10}};
#define QWS_BUSY_PROGID "QwStandin.Busy.1"

/* Members of its dispatch object (names ignore case):
 * - RejectFor(ms): from the end of this call, calls are rejected (SERVERCALL_RETRYLATER) for ms
 *   milliseconds; the count of rejections starts again at 0.
 * - Rejections: the rejections counted since (a method or property get).
 * - Echo(n): answers n.
 * - Block(ms): the server's thread waits ms milliseconds, or until the caller sets the event
 *   named QWS_BUSY_RELEASE (auto-reset; a test that holds the call while it does something
 *   creates it first), then the call answers ms.
 * - Blocks: the Block calls this server ran (a method or property get). */
#define QWS_BUSY_REJECT_FOR 1
#define QWS_BUSY_REJECTIONS 2
#define QWS_BUSY_ECHO 3
#define QWS_BUSY_BLOCK 4
#define QWS_BUSY_BLOCKS 5
#define QWS_BUSY_RELEASE "QwStandinBusyRelease"

#endif
