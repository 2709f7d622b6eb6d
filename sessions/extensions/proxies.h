// Proxy objects: instances of a script class whose routines a native object serves instead of
// p-code. Native code makes one through the session interface, binds one of its own objects to it
// and hands it to scripts, to which it is an ordinary instance (fields, references, collection).
#ifndef QW_SESSIONS_EXTENSIONS_PROXIES_H
#define QW_SESSIONS_EXTENSIONS_PROXIES_H

#include "sessions/extensions/ext_records.h"

namespace qw::ext {

// A new proxy of the class, listed in its group: 0 and the proxy, or E_FAIL (no class, no memory).
long proxy_create(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST** out);
bool proxy_is(OB_RTINST* object);
// Binds the native object when the library whose module it reports is loaded (one reference on
// the library per binding; a binding it replaces is given up); always 1.
long proxy_bind(obthis* s, OB_RTINST* proxy, IQW_ExtProxyObject* native);
// The bound native object, null for another kind of instance or an unbound proxy.
IQW_ExtProxyObject* proxy_native(OB_RTINST* object);

}  // namespace qw::ext

#endif
