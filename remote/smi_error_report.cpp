// The error reports of transports (kinds 0 to 5 and the drivers' own kinds), formatted into the
// error record of the connection or listener that owns the transport.
#include <cstdio>

#include "remote/smi.h"

namespace {
constexpr size_t kTextSize = 160;
constexpr size_t kLineSize = 512;
}  // namespace

void smi_report_error(SMI_ERROR_INFO& error, SMI_CONNECTION_TRANSPORT* connection_transport,
                      SMI_LISTENER_TRANSPORT* listener_transport, int kind, va_list arguments)
{
    switch (kind) {
    case SMI_ERR_NONE:
        error.Set(0);
        return;
    case SMI_ERR_SERVER_BUSY:
        error.SetV(SMI_E_SERVER_BUSY, arguments);
        return;
    case SMI_ERR_SERVER_NOT_FOUND:
        error.SetV(SMI_E_SERVER_NOT_FOUND, arguments);
        return;
    case SMI_ERR_SERVER_SHUTTING_DOWN:
        error.SetV(SMI_E_SERVER_SHUTTING_DOWN, arguments);
        return;
    case SMI_ERR_NOT_FULLY_SENT:
        error.Set(SMI_E_NOT_FULLY_SENT);
        return;
    default:
        break;
    }
    char line[kLineSize] = "";
    if (kind == SMI_ERR_CODES) {
        const unsigned long code = va_arg(arguments, unsigned long);
        const unsigned long detail = va_arg(arguments, unsigned long);
        snprintf(line, sizeof line, "(%08lX) (%08lX)", code, detail);
    } else {
        char format[kTextSize] = "";
        const int found = connection_transport ? connection_transport->GetMessageText(kind, format, sizeof format)
                          : listener_transport ? listener_transport->GetMessageText(kind, format, sizeof format)
                                               : 0;
        if (found)
            vsnprintf(line, sizeof line, format, arguments);
    }
    error.Set(SMI_E_COMMUNICATIONS, line);
}
