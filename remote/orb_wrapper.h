/* The native object of the script ORB class: starts an ORB of the ORB client library with the
 * "-ORB" options of an init text, turns stringified references (or initial-reference names) into
 * proxies of a named class, and proxies back into stringified references. The built-ins (the
 * DQWORB_ exports of remote/remote.h) keep its address in the instance's field 1. */
#ifndef QW_REMOTE_ORB_WRAPPER_H
#define QW_REMOTE_ORB_WRAPPER_H

#include "interpreter/interpreter.h"
#include "remote/orb_entries.h"

struct OB_SESSION_OBJECT;

namespace qw::remote {

/* Wraps an ORB reference (whose ownership it takes) in a proxy of the class over an unconnected
 * application-server link of the session object: 0 and the proxy, -3 when the link cannot be
 * made, otherwise the proxy creation's failure. Installed by the application-server connection
 * driver; without one StringToObject answers -3. */
using OrbProxyMaker = long (*)(OB_SESSION_OBJECT* session, ZorObjectRef* reference, const char* class_name,
                               OB_RTINST** proxy);
void orb_set_proxy_maker(OrbProxyMaker maker);

class OrbWrapper {
public:
    OrbWrapper(obthis* s, OB_RTINST* instance);
    OrbWrapper(const OrbWrapper&) = delete;
    OrbWrapper& operator=(const OrbWrapper&) = delete;
    virtual ~OrbWrapper();
    /* 0, or -1 when no ORB was started (a library exception included). */
    virtual long Init(const char* text);
    /* 0 with the proxy; -1 no ORB, -2 no session object, -3 no link, -6 no reference, else the
     * proxy creation's code. */
    virtual long StringToObject(const char* text, const char* class_name, OB_RTINST** out);
    virtual long Unused();
    /* 0 with the text in the session's storage; -1 on every failure. */
    virtual long ObjectToString(OB_RTINST* object, char** out);

    ZorORB* orb = nullptr;

private:
    obthis* s_;
    OB_RTINST* instance_;
    ZOR_ORB_TABLE* table_ = nullptr;
};

}  // namespace qw::remote

#endif
