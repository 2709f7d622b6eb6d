/* The stand-in transaction server's entries for tests (mtxex.dll). */
#ifndef QW_STANDINS_TXNSERVER_TXN_SERVER_H
#define QW_STANDINS_TXNSERVER_TXN_SERVER_H

#include <windows.h>

extern "C" {
/* The object context of the calling thread (one IObjectContext per thread, a reference each
 * call): S_OK; CONTEXT_E_NOCONTEXT and null when the test asked for no context. */
HRESULT WINAPI GetObjectContext(void** context);
/* Registers (install 1) or revokes (0) the transaction context class for this process, empties
 * the log, forgets the threads' contexts (numbering starts again at 1) and restores the
 * contexts' defaults (given, calls succeed, vote commit); S_OK. With fail_create set the
 * context's CreateInstance fails. */
HRESULT WINAPI QWS_TxnInstall(int install, int fail_create);
/* What the object contexts do from now on: whether GetObjectContext gives one, whether their
 * votes fail (E_FAIL, still recorded), and whether their context state's vote is abort; S_OK. */
HRESULT WINAPI QWS_TxnSetContext(int give_context, int fail_calls, int vote_abort);
/* The calls recorded since the install, one per line ("ctx.CreateInstance {class}", "txn.Commit",
 * ...), copied into the buffer; the length of the whole log. */
long WINAPI QWS_TxnLog(char* buffer, long size);
}
typedef HRESULT(WINAPI* QWS_TXN_INSTALL_FN)(int install, int fail_create);
typedef long(WINAPI* QWS_TXN_LOG_FN)(char* buffer, long size);
typedef HRESULT(WINAPI* QWS_TXN_SET_CONTEXT_FN)(int give_context, int fail_calls, int vote_abort);

#endif
