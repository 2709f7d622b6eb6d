/* The script routines the Profiling and TraceTree classes share: naming the trace file (the model
 * made and bound on first use) and building the model with or without a progress object, event
 * and percent step. Model is ProfilingModel or TraceTree. */
#ifndef QW_DIAGNOSTICS_PROFILING_MODEL_ROUTINES_H
#define QW_DIAGNOSTICS_PROFILING_MODEL_ROUTINES_H

#include "diagnostics/profiling/model_source.h"
#include "diagnostics/profiling/script_results.h"

#include <string>

namespace qw::profiling {

/* Runs the body with the native of the object the routine runs on (null when it has none); a C++
 * failure fails the call as a built-in. */
template <typename T, typename Body>
long with(obthis* s, Body&& body)
{
    try {
        return body(this_native<T>(s));
    } catch (...) {
        return 0;
    }
}

inline std::string application_name(const OB_TRACE_HEADER& h)
{
    return std::string(h.application_name, strnlen(h.application_name, sizeof h.application_name));
}

/* The header's values of a model's trace file: null, 0 or the empty text without a model. */
inline long source_collection_time(obthis* s, const TraceModelSource* m)
{
    return return_seconds(s, m ? static_cast<int64_t>(m->header.time_skew) : 0, m ? m->ticks_per_second : 0, !m);
}
inline long source_activity_count(obthis* s, const TraceModelSource* m)
{
    return qw::builtins::return_long(s, m ? static_cast<long>(m->header.activity_count) : 0, false);
}
inline long source_file_name(obthis* s, const TraceModelSource* m)
{
    return return_text(s, m ? m->file_name : std::string());
}
inline long source_application_name(obthis* s, const TraceModelSource* m)
{
    return return_text(s, m ? application_name(m->header) : std::string());
}

template <typename Model>
long set_trace_file_name_routine(obthis* s, unsigned long count, Model* m)
{
    if (ob_session_is_secured(s))
        return return_trace_result(s, OB_TRACE_SECURED);
    std::string name;
    OB_RTINST* self = this_object(s);
    if (count < 1 || !text_argument(s, name) || !self)
        return return_trace_result(s, 0, true);
    if (!m) {
        m = new Model(s);
        m->attach_script_object(s, self);
    }
    return return_trace_result(s, m->set_trace_file_name(name.c_str()));
}

/* With progress arguments a null one answers 16, as a null result when `null_result` says so. */
template <typename Model>
long build_model_routine(obthis* s, unsigned long count, Model* m, bool null_result)
{
    if (ob_session_is_secured(s))
        return return_trace_result(s, OB_TRACE_SECURED);
    OB_RTINST* object = nullptr;
    std::string event;
    long percent = 0;
    if (count >= 3) {
        int null_object = 0, null_percent = 0;
        ot_get_obinstarg(s, &object, &null_object);
        const bool have_event = text_argument(s, event);
        percent = ot_get_simple_longarg(s, &null_percent);
        if (null_object || !have_event || null_percent)
            return return_trace_result(s, OB_TRACE_BAD_PROGRESS, null_result);
        if (!object)
            return return_trace_result(s, OB_TRACE_BAD_PROGRESS);
        percent = percent < 0 ? 0 : percent > 100 ? 101 : percent;
    }
    if (!m || m->file_name.empty())
        return return_trace_result(s, OB_TRACE_NO_FILE_NAMED);
    if (m->built)
        return return_trace_result(s, OB_TRACE_MODEL_BUILT);
    if (object) {
        const OB_TRACE_RESULT r = m->progress.set_up(s, m->header.activity_count, object, event.c_str(), percent);
        if (r != OB_TRACE_OK)
            return return_trace_result(s, r);
    } else {
        m->progress.reset();
    }
    const OB_TRACE_RESULT r = m->build();
    m->progress.reset();
    return return_trace_result(s, r);
}

/* Unbinds the model from the object the routine runs on and deletes it with what it owns: 1. */
template <typename Model>
long delete_model_routine(obthis* s, Model* m)
{
    if (m) {
        ob_set_native_ptr_field(s, this_object(s), nullptr);
        delete m;
    }
    return return_trace_result(s, OB_TRACE_OK);
}

/* 12 without a built model; else the model goes with its native, so that a later naming of a
 * trace file starts afresh. */
template <typename Model>
long destroy_model_routine(obthis* s, Model* m)
{
    if (!m || !m->built)
        return return_trace_result(s, OB_TRACE_NO_MODEL);
    return delete_model_routine(s, m);
}

}  // namespace qw::profiling

#endif
