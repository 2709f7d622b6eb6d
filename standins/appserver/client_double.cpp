// libzorcs.dll, the test double of the application server's client library: one context for
// version 1100, and a decimal conversion that writes what it was given as readable text.
#include <stdio.h>
#include <string.h>
#include "standins/appserver/appserver_doubles.h"

namespace {

int g_context;

/* The source must be a null-terminated character text of up to 44 bytes, the destination a
 * decimal of 18 bytes; one value each. */
bool expected(const ZOR_CS_FORMAT* source, const ZOR_CS_FORMAT* destination)
{
    return source && destination && source->type == 0 && source->format == 1 && source->max_length == 44 &&
           source->count == 1 && destination->type == 17 && destination->max_length == 18 &&
           destination->count == 1;
}

}  // namespace

extern "C" {

long QWAPI cs_ctx_global(long version, void** context)
{
    if (!context || version != 1100)
        return 0;
    *context = &g_context;
    return 1;
}

long QWAPI cs_convert(void* context, ZOR_CS_FORMAT* source_format, void* source, ZOR_CS_FORMAT* destination_format,
                      void* destination, void*)
{
    if (context != &g_context || !destination)
        return 0;
    auto* out = static_cast<char*>(destination);
    memset(out, 0, 35);
    if (!expected(source_format, destination_format)) {
        snprintf(out, 35, "bad format");
        return 0;
    }
    snprintf(out, 35, "%ld,%ld:%s", static_cast<long>(destination_format->precision),
             static_cast<long>(destination_format->scale), static_cast<const char*>(source));
    return 1;
}

}  // extern "C"
