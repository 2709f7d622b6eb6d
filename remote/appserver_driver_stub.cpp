// The application server's in-server create and look-up until the connection driver over the ORB
// client library is built here: nothing can be reached, so both answer failure and no proxy.
#include "remote/appserver.h"

namespace {
constexpr long kFailed = static_cast<long>(0x80004005);
}

extern "C" {

long QWAPI ZorInServerCreateInstance(OB_SESSION_OBJECT*, const char*, const char*, OB_RTINST** proxy)
{
    if (proxy)
        *proxy = nullptr;
    return kFailed;
}

long QWAPI ZorInServerLookup(OB_SESSION_OBJECT*, const char*, const char*, OB_RTINST** proxy, const char*)
{
    if (proxy)
        *proxy = nullptr;
    return kFailed;
}

}  // extern "C"
