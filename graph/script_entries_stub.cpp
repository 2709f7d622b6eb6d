// The graph engine's script entries, which the routine tables of the grid control, the data store
// and the graph bind by name, until the graph engine lands: each answers as an entry that cannot
// be called (runtime error 20515 with its own name, result 0), so scripts see what a missing
// entry gives. Replaced in place, entry by entry, by the graph engine.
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
QW_GRAPH_SCRIPT_ENTRIES(QW_GRAPH_ENTRY)
#undef QW_GRAPH_ENTRY

}  // extern "C"
