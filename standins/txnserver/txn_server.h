/* The stand-in transaction server's entries for tests (mtxex.dll). */
#ifndef QW_STANDINS_TXNSERVER_TXN_SERVER_H
#define QW_STANDINS_TXNSERVER_TXN_SERVER_H

#include <windows.h>

extern "C" {
/* The object context of the current call (a new IObjectContext each time): S_OK. */
HRESULT WINAPI GetObjectContext(void** context);
/* Registers (install 1) or revokes (0) the transaction context class for this process, and
 * empties the log; S_OK. With fail_create set the context's CreateInstance fails. */
HRESULT WINAPI QWS_TxnInstall(int install, int fail_create);
/* The calls recorded since the install, one per line ("ctx.CreateInstance {class}", "txn.Commit",
 * ...), copied into the buffer; the length of the whole log. */
long WINAPI QWS_TxnLog(char* buffer, long size);
}
typedef HRESULT(WINAPI* QWS_TXN_INSTALL_FN)(int install, int fail_create);
typedef long(WINAPI* QWS_TXN_LOG_FN)(char* buffer, long size);

#endif
