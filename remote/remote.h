/* Front door of distributed objects and the application-server integration (remote/): what the
 * rest of qwcore and the grid engine call. Every entry is an undecorated __stdcall function of
 * qwcore. */
#ifndef QW_REMOTE_REMOTE_H
#define QW_REMOTE_REMOTE_H

#include "foundation/qwapi.h"
#include "remote/orb_client_library.h"
#include "remote/smi.h"

struct obthis;
struct OB_RTINST;
struct OB_SESSION_OBJECT;
struct OB_SESSION_LINK;

QW_EXTERN_C_BEGIN

/* Lets a served component routine stream its result sets before it returns: marks the session's
 * pending reply as announced (its reply then carries no return value) and, for a list of result
 * sets, announces them on the reply stream. 0 (also for every call after the first), or E_FAIL
 * without a pending reply. */
long QWAPI obZorResultsetNotify(obthis* session);

/* The built-ins of the script connection object (connectobject and connection): (session,
 * argument count) -> 1. Each acts on the native object in field 1 of the current object; numbers
 * answered are runtime error numbers (0 success, 50 a failure without a number). */
long QWAPI DQWCreateConnectObject(obthis* s, unsigned long argc);
long QWAPI DQWDestroyConnectObject(obthis* s, unsigned long argc);
long QWAPI DQWConnectStringSet(obthis* s, unsigned long argc);
long QWAPI DQWConnectStringGet(obthis* s, unsigned long argc);
long QWAPI DQWUserIDSet(obthis* s, unsigned long argc);
long QWAPI DQWUserIDGet(obthis* s, unsigned long argc);
long QWAPI DQWPasswordSet(obthis* s, unsigned long argc);
long QWAPI DQWPasswordGet(obthis* s, unsigned long argc);
long QWAPI DQWDriverNameSet(obthis* s, unsigned long argc);
long QWAPI DQWDriverNameGet(obthis* s, unsigned long argc);
long QWAPI DQWLocationNameSet(obthis* s, unsigned long argc);
long QWAPI DQWLocationNameGet(obthis* s, unsigned long argc);
long QWAPI DQWApplicationNameSet(obthis* s, unsigned long argc);
long QWAPI DQWApplicationNameGet(obthis* s, unsigned long argc);
long QWAPI DQWOptionsSet(obthis* s, unsigned long argc);
long QWAPI DQWOptionsGet(obthis* s, unsigned long argc);
long QWAPI DQWTraceSet(obthis* s, unsigned long argc);
long QWAPI DQWTraceGet(obthis* s, unsigned long argc);
long QWAPI DQWDriverErrorStrGet(obthis* s, unsigned long argc);
long QWAPI DQWDriverErrorCodeGet(obthis* s, unsigned long argc);
long QWAPI DQWConnectToRemote(obthis* s, unsigned long argc);
long QWAPI DQWDisconnectRemote(obthis* s, unsigned long argc);
long QWAPI DQWCreateInstance(obthis* s, unsigned long argc);
long QWAPI DQWCreateInstanceFromProxy(obthis* s, unsigned long argc);
long QWAPI DQWLookup(obthis* s, unsigned long argc);
long QWAPI DQWRemoteServerStopUserConnection(obthis* s, unsigned long argc);
long QWAPI DQWRemoteServerStopListen(obthis* s, unsigned long argc);
long QWAPI DQWGetConnectionInfo(obthis* s, unsigned long argc);
long QWAPI DQWGetSessionInfo(obthis* s, unsigned long argc);
long QWAPI QWOBJI_oldProxyError(obthis* s, unsigned long argc);
long QWAPI QWOBJI_oldProxyIgnore(obthis* s, unsigned long argc);

/* The built-ins of the script ORB class (orb): (session, argument count) -> 1 when handled, 0 when
 * the call is refused (no current object, no ORB wrapper, a wrong argument count). Create answers
 * the wrapper's address, which the class keeps in field 1; Init (init text) and StringToObject /
 * ResolveInitialReferences (text, reference variable) answer a long code (0 success); ObjectToString
 * (object) the stringified reference, or a null string. */
long QWAPI DQWORB_Create(obthis* s, unsigned long argc);
long QWAPI DQWORB_Destroy(obthis* s, unsigned long argc);
long QWAPI DQWORB_Init(obthis* s, unsigned long argc);
long QWAPI DQWORB_StringToObject(obthis* s, unsigned long argc);
long QWAPI DQWORB_ResolveInitialReferences(obthis* s, unsigned long argc);
long QWAPI DQWORB_ObjectToString(obthis* s, unsigned long argc);

/* The built-ins of TransactionServer, ErrorLogging and the CORBA object proxy: (session, argument
 * count) -> 1. They forward to the process-wide context services (1 transaction, 2 security, 3
 * logging) and answer the fixed defaults without them; only fnLocalCorbaObjectError raises an
 * error (20595). fn_txnservice_get_local_connection is bound to no routine and answers 0. */
long QWAPI fn_txnservice_srvobj_create(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_srvobj_destroy(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_which_server(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_set_complete(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_set_abort(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_enable_commit(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_disable_commit(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_is_in_txn(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_is_txn_aborted(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_is_caller_in_role(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_is_security_enabled(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_impersonate_client(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_revert_to_self(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_is_impersonating(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_create_instance(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_lookup(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_get_local_connection(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_log_create(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_log_close(obthis* s, unsigned long argc);
long QWAPI fn_txnservice_log_report(obthis* s, unsigned long argc);
long QWAPI fnLocalCorbaObjectError(obthis* s, unsigned long argc);

/* The built-ins of the SSL service provider: (session, argument count) -> 1. Create and Destroy
 * answer 0; the property built-ins answer 0, -1 unknown property, -2 refused property, -3 refused
 * value or no values, -10 no provider, -11 a null or missing argument. */
long QWAPI QWSSLSP_Create(obthis* s, unsigned long argc);
long QWAPI QWSSLSP_Destroy(obthis* s, unsigned long argc);
long QWAPI QWSSLSP_GetGlobalProperty(obthis* s, unsigned long argc);
long QWAPI QWSSLSP_SetGlobalProperty(obthis* s, unsigned long argc);
/* The SSL callback system class: Create and Destroy answer 0; the four callback routines set their
 * default ("" or the long 2) and refuse, answering 0. */
long QWAPI QWSSLCB_Create(obthis* s, unsigned long argc);
long QWAPI QWSSLCB_Destroy(obthis* s, unsigned long argc);
long QWAPI QWSSLCB_GetCertLabels(obthis* s, unsigned long argc);
long QWAPI QWSSLCB_GetPin(obthis* s, unsigned long argc);
long QWAPI QWSSLCB_TrustVerify(obthis* s, unsigned long argc);
long QWAPI QWSSLCB_GetCredentialAttribute(obthis* s, unsigned long argc);

/* The SSL callback pseudo-component's skeleton: the server's registrar (its third word is its
 * add-operation entry) is given the handlers of "getCertificateLabel", "trustVerify", "getPin",
 * "getCredentialAttribute", "_create" and "_destroy", in that order; the answer of the last. A
 * handler gets the request stream and the servant ("_create": the place for the new servant). */
typedef void(__cdecl* ZorSkeletonHandler)(ZorStream* request, void* servant);
typedef struct ZOR_SKELETON_REGISTRAR ZOR_SKELETON_REGISTRAR;
struct ZOR_SKELETON_REGISTRAR {
    void* reserved1;
    void* reserved2;
    long(__cdecl* add_operation)(ZOR_SKELETON_REGISTRAR* registrar, const char* operation, ZorSkeletonHandler handler);
};
long QWAPI _sk_qwsslcbpkg_qwsslcbpseudocomp(ZOR_SKELETON_REGISTRAR* registrar);

/* The built-ins of CORBACurrent over the transaction service's Current (field 2 holds the handle
 * of its reference): (session, argument count) -> 1, or 0 when Init refuses its arguments. No
 * failure raises a script error; the results are the codes of the routine table. */
long QWAPI fnCORBACurrentCreate(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentDestroy(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentInit(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentBeginTransaction(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentCommitTransaction(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentRollbackTransaction(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentRollbackOnly(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentGetStatus(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentGetTransactionName(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentSetTimeout(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentSuspendTransaction(obthis* s, unsigned long argc);
long QWAPI fnCORBACurrentResumeTransaction(obthis* s, unsigned long argc);

QW_EXTERN_C_END

/* A proxy in the session of the session object for the object that the instance id names in the
 * link's peer (the id of its instance handle there); it holds one reference of that handle, which
 * its end gives back. Null when the class is not found in the session. The shared objects' row. */
OB_RTINST* ob_remote_session_proxy(OB_SESSION_OBJECT* caller, OB_SESSION_LINK* link, long instance_id,
                                         const char* class_name);

#endif
