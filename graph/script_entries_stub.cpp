// The graph functions of scripts not built yet (the object under the pointer): each answers as an entry that cannot be called
// (runtime error 20515 with its own name, result 0), so scripts see what a missing entry gives.
// Replaced in place, entry by entry.
#include "graph/graph.h"

#include "interpreter/interpreter.h"

namespace {

constexpr long kErrNoEntry = 20515;  // "Error calling external function %s"

long unavailable(obthis* s, const char* entry)
{
    _rt_formatted_error(s, kErrNoEntry, entry);
    return 0;
}

}  // namespace

extern "C" {

#define QW_GRAPH_ENTRY(name)                                                                                     \
    long QWAPI name(obthis* s, unsigned long) { return unavailable(s, #name); }
QW_GRAPH_ENTRY(fngrObjectAtPointer)
#undef QW_GRAPH_ENTRY

}  // extern "C"
