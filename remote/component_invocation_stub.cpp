// Method calls and property accesses of components until the call layer over the ORB marshaller
// is built here: no call can be set up, which the request status says (18).
#include "remote/component_adapter.h"

void CQW_Object::invoke_body(ZorStream* request, ZorMethodInfo*)
{
    if (!instance && Initialize() < 0) {
        request->status = qw::remote::kStatusInitFailed;
        return;
    }
    request->status = qw::remote::kStatusCallImpossible;
}
