/* What the profiling and call-tree models share of their trace file: the embedded reader, the
 * file name a script gave, the header and ticks per second read when it was named, the group map
 * of a build, and the progress notifier of a build. */
#ifndef QW_DIAGNOSTICS_PROFILING_MODEL_SOURCE_H
#define QW_DIAGNOSTICS_PROFILING_MODEL_SOURCE_H

#include "diagnostics/profiling/progress.h"
#include "diagnostics/trace/trace_reader.h"

#include <cstdint>
#include <string>

struct TraceModelSource {
    TraceModelSource() = default;
    ~TraceModelSource() { end_build(); }
    TraceModelSource(const TraceModelSource&) = delete;
    TraceModelSource& operator=(const TraceModelSource&) = delete;

    /* Opens the file to read its header and closes it again: the reader's open result. */
    OB_TRACE_RESULT name_file(const char* name);
    /* Opens the named file for a build with its group map made in a private session of the
     * caller's, at the first activity: the open result, or 25 when the libraries cannot be set up. */
    OB_TRACE_RESULT begin_build(obthis* caller);
    /* The map and the file let go. */
    void end_build();

    std::string file_name;
    OB_TRACE_HEADER header = {};
    int64_t ticks_per_second = 0;
    TraceFile reader;
    TraceGroupMap* map = nullptr;
    TraceProgress progress;
};

#endif
