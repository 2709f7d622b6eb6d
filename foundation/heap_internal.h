// Internal view of the process heap for the storage layer and the statistics: the switches read
// at load and the running totals. Not part of the front door.
#ifndef QW_FOUNDATION_HEAP_INTERNAL_H
#define QW_FOUNDATION_HEAP_INTERNAL_H

#include <stddef.h>

namespace qw::heap {

struct Switches {
    bool fill = false;            // QW_HEAP_FILL=1
    bool check = false;           // QW_HEAP_CHECK=1
    size_t pool_threshold = 0;    // QW_POOL_THRESHOLD=n, 0 = off
};

// Read once, at the first use of the heap.
const Switches& switches();

constexpr unsigned char kFillNew = 0xCD;
constexpr unsigned char kFillFreed = 0xDD;
constexpr unsigned char kGuardByte = 0xFD;
constexpr size_t kGuardSize = 8;

struct Totals {
    long blocks;
    long bytes_in_use;
    long bytes_reserved;
};
Totals totals();

// Reads an environment switch as an unsigned number (0 when absent or not a number).
unsigned long env_number(const char* name);

}  // namespace qw::heap

#endif
