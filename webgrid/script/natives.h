/* The natives of the component library appended to qwrfweb.dll: every routine and event of its
 * classes is implemented by one export of this DLL (the library's routines name "qwrfweb.dll" and
 * the export), called by the runtime with the session and the number of arguments, which it reads
 * through the interpreter's argument interface. Each answers 1, or 0 to fail the call.
 *
 *   wgs_<routine>   the public routines of nv_remote_rowframe (webgrid/methods/methods.def)
 *   wgs_ev_<event>  its events; wgd_<name> the routines and events of nv_datastore
 *                   (webgrid/script/script_classes.def) */
#ifndef QW_WEBGRID_SCRIPT_NATIVES_H
#define QW_WEBGRID_SCRIPT_NATIVES_H

#include "foundation/qwapi.h"

struct obthis;

QW_EXTERN_C_BEGIN

#define WG_METHOD(id, name, result, params, names) long QWAPI wgs_##name(obthis* s, unsigned long count);
#include "webgrid/methods/methods.def"
#undef WG_METHOD

#define WG_NATIVE_rowframe(name) long QWAPI wgs_ev_##name(obthis* s, unsigned long count);
#define WG_NATIVE_datastore(name) long QWAPI wgd_##name(obthis* s, unsigned long count);
#define WG_EVENT(cls, name, sysevent, args) WG_NATIVE_##cls(name)
#define WG_ROUTINE(cls, name, result, signature, args) WG_NATIVE_##cls(name)
#include "webgrid/script/script_classes.def"
#undef WG_EVENT
#undef WG_ROUTINE
#undef WG_NATIVE_rowframe
#undef WG_NATIVE_datastore

QW_EXTERN_C_END

#endif
