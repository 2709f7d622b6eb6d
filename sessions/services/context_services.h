/* Context services: the service objects a script asks for by name (ob_get_service with the
 * session's two service factories), the built-ins of the ContextKeyword, ContextInformation and
 * Inet classes, and the five process-wide context services through which a hosting server's
 * transaction, security, logging and connection services reach the runtime. Part of the sessions
 * layer's front door.
 *
 * The factories, the host interfaces and the context services are binary contracts with hosts:
 * every operation is __stdcall with the object first, in the slot order written here, and none
 * has a C++ virtual destructor (this compiler gives a virtual destructor two slots): where the
 * contract has a destructor slot, it is a plain operation. */
#ifndef QW_SESSIONS_SERVICES_CONTEXT_SERVICES_H
#define QW_SESSIONS_SERVICES_CONTEXT_SERVICES_H

#include "objects/objects.h"

struct OT_DATA_NODE;

/* ---- the process-wide context services */

/* Kinds of the five slots (CONTEXT_SERVICE_TYPE). */
enum CONTEXT_SERVICE_TYPE {
    QW_CONTEXT_TRANSACTION = 1,
    QW_CONTEXT_SECURITY = 2,
    QW_CONTEXT_LOGGING = 3,
    QW_CONTEXT_CONNECTION_CHECK = 4,
    QW_CONTEXT_CONNECTION_CACHE = 5,
};

/* The base of every context service. For the transaction service the server code is 0 no
 * component host, 1 the application server, 2 a transaction server, 3 a server hosting the Java
 * VM, 5 another component host; the logging service counts as present when it answers above 0. */
struct ContextService {
    virtual long __stdcall server_code() = 0;          // 0: which server
    virtual long __stdcall second() = 0;               // 1: not used by the runtime
    virtual void __stdcall destroy(long flags) = 0;    // 2: the destructor slot; the runtime never calls it
};

struct TransactionContextService : ContextService {
    virtual long __stdcall SetComplete() = 0;          // 3
    virtual long __stdcall SetAbort() = 0;             // 4
    virtual long __stdcall EnableCommit() = 0;         // 5
    virtual long __stdcall DisableCommit() = 0;        // 6
    virtual long __stdcall IsInTransaction() = 0;      // 7
    virtual long __stdcall IsTransactionAborted() = 0; // 8
};

/* The security service of a hosting server: its first operation answers the hosting kind (1 the
 * application server, 2 a transaction server). The answers are the host's; create and look-up
 * get the session's extension session object and 0 before the name. */
struct SecurityContextService : ContextService {
    virtual long __stdcall IsCallerInRole(const char* role) = 0;                                  // 3
    virtual long __stdcall ImpersonateClient() = 0;                                               // 4
    virtual long __stdcall RevertToSelf() = 0;                                                    // 5
    virtual long __stdcall IsImpersonating() = 0;                                                 // 6
    virtual long __stdcall IsSecurityEnabled() = 0;                                               // 7
    virtual long __stdcall CreateInstance(void* ext_session, long zero, const char* component) = 0;  // 8
    virtual long __stdcall Lookup(void* ext_session, long zero, const char* class_name) = 0;         // 9
};

struct LoggingContextService : ContextService {
    virtual long __stdcall WriteLog(const char* text) = 0;  // 3
};

struct ConnectionCheckContextService : ContextService {
    virtual long __stdcall Check1() = 0;                                          // 3: not called
    virtual long __stdcall Check2() = 0;                                          // 4: not called
    virtual long __stdcall Check3() = 0;                                          // 5: not called
    virtual long __stdcall IsServerConnection(void* connection, long flag) = 0;   // 6
};

struct ConnectionCacheContextService : ContextService {
    virtual long __stdcall GetCacheByName(void*, void*) = 0;                                         // 3
    virtual long __stdcall GetCacheByUser(void*, void*, void*, void*, void*) = 0;                    // 4
    virtual long __stdcall GetConnection(void*, void*, void*, void*, void*, void*, void*, void*) = 0;       // 5
    virtual long __stdcall GetProxyConnection(void*, void*, void*, void*, void*, void*, void*, void*) = 0;  // 6
    virtual long __stdcall ReleaseConnection(void*, void*, void*, void*, void*, void*, void*) = 0;   // 7
    virtual long __stdcall IsServerConnection(void* connection, long flag) = 0;                      // 8
};

/* ---- service factories and the host interfaces */

/* A session's service factory: the host context a host gives with ob_set_session_icontext, or the
 * session's default factory over the table of service names. */
struct OB_SERVICE_FACTORY {
    virtual long __stdcall QueryInterface(const GUID& id, void** out) = 0;  // 0
    virtual unsigned long __stdcall AddRef() = 0;                           // 1
    virtual unsigned long __stdcall Release() = 0;                          // 2
    /* A new service object of the name into *service: not negative, or a failure. */
    virtual long __stdcall CreateService(obthis* s, const char* name, OB_RTINST* current,
                                         OB_RTINST** service) = 0;          // 3
    virtual void __stdcall destroy(long flags) = 0;                         // 4: the default object's only
};

/* The interfaces a host keeps in a service object's field (2 of ContextInformation and
 * ContextKeyword, 3 of Inet). An answer of 0x80004001 (not implemented) lets the built-in answer
 * its own default; strings are the host's, copied by the built-in. */
struct ContextHostBase {
    virtual long __stdcall QueryInterface(const GUID& id, void** out) = 0;
    virtual unsigned long __stdcall AddRef() = 0;
    virtual unsigned long __stdcall Release() = 0;
};

struct ContextInformationHost : ContextHostBase {
    virtual long __stdcall GetName(obthis* s, const char** out) = 0;            // 3
    virtual long __stdcall GetShortName(obthis* s, const char** out) = 0;       // 4
    virtual long __stdcall GetCompanyName(obthis* s, const char** out) = 0;     // 5
    virtual long __stdcall GetVersionName(obthis* s, const char** out) = 0;     // 6
    virtual long __stdcall GetMajorVersion(obthis* s, short* out) = 0;          // 7
    virtual long __stdcall GetMinorVersion(obthis* s, short* out) = 0;          // 8
    virtual long __stdcall GetFixesVersion(obthis* s, short* out) = 0;          // 9
    virtual long __stdcall GetHostObject(obthis* s, OB_RTINST** out) = 0;       // 10
};

struct ContextKeywordHost : ContextHostBase {
    /* A string array of the keyword's values, made in the session. */
    virtual long __stdcall GetContextKeywords(obthis* s, const char* keyword, OB_NARRAY** out) = 0;  // 3
};

/* Each answers 0 for success. */
struct InternetHost : ContextHostBase {
    virtual long __stdcall GetURL(obthis* s, const char* url, OB_RTINST* result) = 0;  // 3
    virtual long __stdcall PostURL(obthis* s, const char* url, const void* data, unsigned long length,
                                   const char* header, OB_RTINST* result) = 0;        // 4
    virtual long __stdcall HyperlinkToURL(obthis* s, const char* url) = 0;            // 5
};

/* The field of a service object that holds its initialisation status (0: ready), and those of the
 * host interfaces. */
#define OB_SERVICE_FIELD_STATUS 1
#define OB_SERVICE_FIELD_HOST 2
#define OB_SERVICE_FIELD_INET_HOST 3

QW_EXTERN_C_BEGIN
/* Stores the service in the slot of that kind (1 to 5) and answers the previous one; another
 * kind stores nothing and answers null. The runtime never frees what a host installs. */
ContextService* QWAPI QW_SetContextService(long kind, ContextService* service);
/* The service of that kind's slot (a default object until a host sets one), or null for another
 * kind. */
ContextService* QWAPI QW_GetContextService(long kind);
/* A new service context (QwServiceContext, service_objects.h) without parent: 0 with it, or
 * E_OUTOFMEMORY and null. */
long QWAPI QW_CreateContext(void** context);
/* Makes the factory (may be null) the session's host context, releasing the previous one and
 * adding a reference to the new: 1, or 0 without a session. */
long QWAPI ob_set_session_icontext(obthis* s, OB_SERVICE_FACTORY* factory);
/* The session's default factory, over the table of service names. */
OB_SERVICE_FACTORY* QWAPI ob_default_service_factory(obthis* s);
/* The Internet data blob for a host that runs a result object's InternetData itself: the byte
 * count and the bytes in session storage, flags 0xD00, type blob; 1. */
long QWAPI ob_inet_binary_arg(obthis* s, OT_DATA_NODE* out, const void* bytes, unsigned long unused,
                              unsigned long length);

/* The script built-ins (session, argument count); each answers 1 and sets the script result. */
long QWAPI ob_get_service(obthis* s, unsigned long argc);
long QWAPI ob_get_context_keywords(obthis* s, unsigned long argc);
long QWAPI ob_destroy_ck(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_name(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_short_name(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_co_name(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_ver_name(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_majver(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_minver(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_fixver(obthis* s, unsigned long argc);
long QWAPI ob_get_ci_host_object(obthis* s, unsigned long argc);
long QWAPI ob_destroy_ci(obthis* s, unsigned long argc);
long QWAPI ob_get_url(obthis* s, unsigned long argc);
long QWAPI ob_put_url(obthis* s, unsigned long argc);
long QWAPI ob_hlink_to_url(obthis* s, unsigned long argc);
long QWAPI ob_destroy_inet(obthis* s, unsigned long argc);
QW_EXTERN_C_END

/* The service a host installed in the slot of that kind, or null while the slot holds its default
 * object (or for another kind): the bridges to a hosting server answer 0 without one. */
ContextService* qw_installed_context_service(long kind);

#endif
