/* Inside ole/: the bridge to a transaction server that hosts the process. The process-wide context
 * services a component host installs (sessions/services) are the runtime's one road to it; the
 * server's object context comes from a module the server has already loaded. Beside them, the
 * host context an automation-served session is given: it makes the ContextKeyword and
 * ContextInformation service objects, the latter answering the component kind's names. */
#ifndef QW_OLE_TXN_SERVER_H
#define QW_OLE_TXN_SERVER_H

#include <windows.h>
#include <comsvcs.h>
#undef GetObjectContext  /* the SDK's macro over CoGetObjectContext; the entry is a module's own */

#include "sessions/sessions.h"

namespace qw::ole {

/* Hosting kinds: what the transaction service answers first. */
enum HostingKind : long {
    kHostNone = 0,
    kHostAppServer = 1,
    kHostMts = 2,
    kHostEjb = 3,
    kHostApplication = 4,
    kHostServer = 5,
};

/* Interfaces of the platform's transaction contexts (their published identifiers). */
extern const IID kObjectContextId;
extern const IID kObjectControlId;
extern const IID kTransactionContextExId;
extern const CLSID kTransactionContextExClass;

/* The context provider of an automation-served session (reference count 1; ob_set_session_icontext
 * takes its own). Null when it cannot be made. */
OB_SERVICE_FACTORY* CreateContextProvider();

/* The object context of the hosting server (MTS or COM+ only), made instance of the class:
 * S_OK and the object, or a failure with null. */
HRESULT CreateInServerContext(REFCLSID class_id, IUnknown** made);

} // namespace qw::ole

#endif
