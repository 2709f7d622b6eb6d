// The bytes of this process's address space whose regions `counts` keeps (a region's
// MEMORY_BASIC_INFORMATION in, true to count it), walked region by region with VirtualQuery:
// the process memory counters answer no private usage under Wine.
#ifndef QW_TESTS_SUPPORT_ADDRESS_SPACE_H
#define QW_TESTS_SUPPORT_ADDRESS_SPACE_H

#include <windows.h>

template <class Counts>
unsigned long long address_space_bytes(Counts counts)
{
    unsigned long long bytes = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (counts(region))
            bytes += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return bytes;
}

#endif
