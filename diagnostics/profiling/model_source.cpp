// The trace file of a model: named once (its header kept), opened with its group map for a build.
// Relies on the trace file reader and the group map.
#include "diagnostics/profiling/model_source.h"

OB_TRACE_RESULT TraceModelSource::name_file(const char* name)
{
    const OB_TRACE_RESULT r = reader.Open(name);
    if (r != OB_TRACE_OK)
        return r;
    file_name = name;
    header = reader.header();
    ticks_per_second = static_cast<int64_t>(header.ticks_per_second);
    reader.Close();
    return OB_TRACE_OK;
}

OB_TRACE_RESULT TraceModelSource::begin_build(obthis* caller)
{
    const OB_TRACE_RESULT r = reader.Open(file_name.c_str());
    if (r != OB_TRACE_OK)
        return r;
    if (!reader.BuildGroupMap(caller)) {
        reader.Close();
        return OB_TRACE_NO_LIBRARIES;
    }
    delete map;
    map = reader.take_group_map();
    reader.Reset();
    return OB_TRACE_OK;
}

void TraceModelSource::end_build()
{
    delete map;
    map = nullptr;
    reader.Close();
}
