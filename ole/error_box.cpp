// The OLE error message box: a packed or plain failure value split into the layer's code and the
// caller's number, the code's text in the facility format, owned by the caller's window. Servers
// show no box, and codes outside -6000 to 6000 (the OLE-object family) are not shown.
#include <stdio.h>
#include <stdlib.h>

#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"

using namespace qw::ole;

namespace {

constexpr long kShownLimit = 6000;
constexpr size_t kTextMax = 255;

} // namespace

extern "C" long QWAPI QWROI_ErrorMessage(HWND window, long value)
{
    if (value == 0)
        return 0;
    try {
        const unsigned long high = static_cast<unsigned long>(value) >> 16;
        long code, user;
        if (high == 0 || high == 0xFFFF) {
            code = static_cast<short>(value & 0xFFFF);
            user = 0;
        } else {
            code = static_cast<short>(high);
            user = static_cast<short>(value & 0xFFFF);
        }
        if (code >= -kShownLimit && code <= kShownLimit && !HostedByServer(HostingKind())) {
            char text[kTextMax + 1] = {};
            if (const char* t = ErrorText(code))
                snprintf(text, sizeof text, "%s", t);
            char message[512];
            snprintf(message, sizeof message, value <= 0 ? kFacilityError : kFacilityInformation, static_cast<int>(-code),
                     text, static_cast<int>(user));
            osMessageBoxOwner(window, message, kErrorBoxCaption, MB_OK);
        }
    } catch (...) {
    }
    return value < 0 ? 1 : 0;
}
