// The script classes of the profiling model: Profiling (naming the trace file, building,
// destroying and deleting the model, its lists) and ProfileClass, ProfileRoutine, ProfileLine and
// ProfileCall, whose getters answer in seconds and percentages and null without a native.
// Relies on the model and the shared results of the trace script classes.
#include "diagnostics/profiling/profiling_model.h"
#include "diagnostics/profiling/model_routines.h"

namespace {

using namespace qw::profiling;
using qw::builtins::RefArg;

constexpr unsigned short kRoutineKindEnum = 16578;
constexpr unsigned short kProfileClassCode = 16575, kProfileRoutineCode = 16577, kProfileLineCode = 16579;
// Routines of the built-in global functions' class have no ProfileClass for scripts.
constexpr unsigned short kGlobalFunctionsClass = 16569;

// Runs the body with the native of the object (null when it has none); a C++ failure fails the
// call as a built-in.
template <typename T, typename Body>
long with(obthis* s, Body&& body)
{
    try {
        return body(this_native<T>(s));
    } catch (...) {
        return 0;
    }
}

int64_t ticks_of(const ProfileRoutine* r) { return r ? r->model->ticks_per_second : 0; }

long seconds(obthis* s, bool have, int64_t ticks, int64_t ticks_per_second)
{
    return return_seconds(s, have ? ticks : 0, ticks_per_second, !have);
}

long percent(obthis* s, bool have, double value) { return qw::builtins::return_double(s, have ? value : 0.0, !have); }

template <typename T>
std::vector<NativeSystemObject*> natives(const std::vector<T*>& items)
{
    return std::vector<NativeSystemObject*>(items.begin(), items.end());
}

// A list routine: the array argument read first (null: a null result), then 12 without the list.
template <typename T>
long list_result(obthis* s, RefArg& target, bool have, const char* class_name, const std::vector<T*>& items)
{
    if (!target.pack)
        return return_trace_result(s, 0, true);
    if (!have)
        return return_trace_result(s, OB_TRACE_NO_MODEL);
    assign_object_list(s, target, class_name, natives(items));
    return return_trace_result(s, OB_TRACE_OK);
}

// The call list routines: (array, aggregate flag); a null flag gives 12 with a null result.
long call_list(obthis* s, ProfileRoutine* r, bool incoming)
{
    RefArg target(s);
    int null_flag = 0;
    const long flag = ot_get_simple_intarg(s, &null_flag);
    if (!target.pack || null_flag)
        return return_trace_result(s, OB_TRACE_NO_MODEL, true);
    if (!r)
        return return_trace_result(s, OB_TRACE_NO_MODEL);
    const auto& calls = incoming ? r->incoming_calls(flag != 0) : r->outgoing_calls(flag != 0);
    assign_object_list(s, target, "ProfileCall", natives(calls));
    return return_trace_result(s, OB_TRACE_OK);
}

}  // namespace

extern "C" {

// ---- Profiling

long QWAPI prof_GetCollectionTime(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        return seconds(s, m != nullptr, m ? static_cast<int64_t>(m->header.time_skew) : 0, m ? m->ticks_per_second : 0);
    });
}

long QWAPI prof_GetNumberOfActivities(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        return qw::builtins::return_long(s, m ? static_cast<long>(m->header.activity_count) : 0, false);
    });
}

long QWAPI prof_GetTraceFileName(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return return_text(s, m ? m->file_name : std::string()); });
}

long QWAPI prof_GetTraceApplicationName(obthis* s, unsigned long)
{
    return with<ProfilingModel>(
        s, [&](ProfilingModel* m) { return return_text(s, m ? application_name(m->header) : std::string()); });
}

long QWAPI prof_DeleteModel(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        if (m)
            delete_model(s, m);
        return return_trace_result(s, OB_TRACE_OK);
    });
}

long QWAPI prof_SetTraceFileName(obthis* s, unsigned long count)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return set_trace_file_name_routine(s, count, m); });
}

long QWAPI prof_BuildModel(obthis* s, unsigned long count)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return build_model_routine(s, count, m, true); });
}

long QWAPI prof_DestroyModel(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        if (!m || !m->built)
            return return_trace_result(s, OB_TRACE_NO_MODEL);
        // The native goes with its model: a later SetTraceFileName starts afresh.
        delete_model(s, m);
        return return_trace_result(s, OB_TRACE_OK);
    });
}

long QWAPI prof_RoutineList(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        RefArg target(s);
        const bool have = m && m->built;
        return list_result(s, target, have, "ProfileRoutine", have ? m->routines : std::vector<ProfileRoutine*>());
    });
}

long QWAPI prof_ClassList(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        RefArg target(s);
        const bool have = m && m->built;
        return list_result(s, target, have, "ProfileClass", have ? m->class_list() : std::vector<ProfileClass*>());
    });
}

long QWAPI prof_SystemRoutine(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        RefArg target(s);
        if (!target.pack)
            return return_trace_result(s, 0, true);
        if (!m || !m->built || !m->root)
            return return_trace_result(s, OB_TRACE_NO_MODEL);
        OB_RTINST* root = m->root->script_object(s);
        if (root)
            ot_assign_ref_obinst(s, target.pack, root, 0, ob_get_obinst_class_hndl(s, root));
        return return_trace_result(s, OB_TRACE_OK);
    });
}

// ---- ProfileClass

long QWAPI profClass_GetLibraryName(obthis* s, unsigned long)
{
    return with<ProfileClass>(s, [&](ProfileClass* c) { return return_text(s, c ? c->library_name() : "", !c); });
}

long QWAPI profClass_GetName(obthis* s, unsigned long)
{
    return with<ProfileClass>(s, [&](ProfileClass* c) { return return_text(s, c ? c->name() : "", !c); });
}

long QWAPI profClass_RoutineList(obthis* s, unsigned long)
{
    return with<ProfileClass>(s, [&](ProfileClass* c) {
        RefArg target(s);
        return list_result(s, target, c != nullptr, "ProfileRoutine",
                           c ? c->routine_list() : std::vector<ProfileRoutine*>());
    });
}

// ---- ProfileRoutine

long QWAPI profRoutine_GetName(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) { return return_text(s, r ? r->name(true) : "", !r); });
}

long QWAPI profRoutine_GetKind(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(
        s, [&](ProfileRoutine* r) { return qw::builtins::return_enum(s, kRoutineKindEnum, r ? r->script_kind() : 0, !r); });
}

long QWAPI profRoutine_GetClass(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) {
        ProfileClass* c = r ? r->cls : nullptr;
        if (c && c->id == kGlobalFunctionsClass)
            c = nullptr;
        return return_native(s, kProfileClassCode, c);
    });
}

long QWAPI profRoutine_GetHitCount(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(
        s, [&](ProfileRoutine* r) { return qw::builtins::return_long(s, r ? static_cast<long>(r->stats.hits) : 0, !r); });
}

#define QW_ROUTINE_TIME(name, member)                                                                      \
    long QWAPI name(obthis* s, unsigned long)                                                              \
    {                                                                                                      \
        return with<ProfileRoutine>(                                                                       \
            s, [&](ProfileRoutine* r) { return seconds(s, r != nullptr, r ? r->stats.member : 0, ticks_of(r)); }); \
    }
QW_ROUTINE_TIME(profRoutine_GetAbsoluteSelfTime, self)
QW_ROUTINE_TIME(profRoutine_GetMinSelfTime, min_self)
QW_ROUTINE_TIME(profRoutine_GetMaxSelfTime, max_self)
QW_ROUTINE_TIME(profRoutine_GetAbsoluteTotalTime, total)
QW_ROUTINE_TIME(profRoutine_GetMinTotalTime, min_total)
QW_ROUTINE_TIME(profRoutine_GetMaxTotalTime, max_total)
#undef QW_ROUTINE_TIME

long QWAPI profRoutine_GetPercentSelfTime(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) { return percent(s, r != nullptr, r ? r->percent_self : 0); });
}

long QWAPI profRoutine_GetPercentTotalTime(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) { return percent(s, r != nullptr, r ? r->percent_total : 0); });
}

long QWAPI profRoutine_IncomingCallList(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) { return call_list(s, r, true); });
}

long QWAPI profRoutine_OutgoingCallList(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) { return call_list(s, r, false); });
}

long QWAPI profRoutine_LineList(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) {
        RefArg target(s);
        return list_result(s, target, r != nullptr, "ProfileLine", r ? r->lines : std::vector<ProfileLine*>());
    });
}

// ---- ProfileLine

long QWAPI profLine_GetLineNumber(obthis* s, unsigned long)
{
    return with<ProfileLine>(
        s, [&](ProfileLine* l) { return qw::builtins::return_long(s, l ? static_cast<long>(l->number) : 0, !l); });
}

long QWAPI profLine_GetRoutine(obthis* s, unsigned long)
{
    return with<ProfileLine>(s, [&](ProfileLine* l) { return return_native(s, kProfileRoutineCode, l ? l->routine : nullptr); });
}

long QWAPI profLine_GetHitCount(obthis* s, unsigned long)
{
    return with<ProfileLine>(
        s, [&](ProfileLine* l) { return qw::builtins::return_long(s, l ? static_cast<long>(l->stats.hits) : 0, !l); });
}

#define QW_LINE_TIME(name, member)                                                                          \
    long QWAPI name(obthis* s, unsigned long)                                                               \
    {                                                                                                       \
        return with<ProfileLine>(s, [&](ProfileLine* l) {                                                   \
            return seconds(s, l != nullptr, l ? l->stats.member : 0, l ? ticks_of(l->routine) : 0);         \
        });                                                                                                 \
    }
QW_LINE_TIME(profLine_GetAbsoluteSelfTime, self)
QW_LINE_TIME(profLine_GetMinSelfTime, min_self)
QW_LINE_TIME(profLine_GetMaxSelfTime, max_self)
QW_LINE_TIME(profLine_GetAbsoluteTotalTime, total)
QW_LINE_TIME(profLine_GetMinTotalTime, min_total)
QW_LINE_TIME(profLine_GetMaxTotalTime, max_total)
#undef QW_LINE_TIME

long QWAPI profLine_GetPercentSelfTime(obthis* s, unsigned long)
{
    return with<ProfileLine>(s, [&](ProfileLine* l) { return percent(s, l != nullptr, l ? l->percent_self : 0); });
}

long QWAPI profLine_GetPercentTotalTime(obthis* s, unsigned long)
{
    return with<ProfileLine>(s, [&](ProfileLine* l) { return percent(s, l != nullptr, l ? l->percent_total : 0); });
}

long QWAPI profLine_OutgoingCallList(obthis* s, unsigned long)
{
    return with<ProfileLine>(s, [&](ProfileLine* l) {
        RefArg target(s);
        return list_result(s, target, l != nullptr, "ProfileCall", l ? l->outgoing : std::vector<ProfileCall*>());
    });
}

// ---- ProfileCall

long QWAPI profCall_GetCallingRoutine(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return return_native(s, kProfileRoutineCode, c ? c->calling_routine : nullptr); });
}

long QWAPI profCall_GetCallingLine(obthis* s, unsigned long)
{
    return with<ProfileCall>(s, [&](ProfileCall* c) { return return_native(s, kProfileLineCode, c ? c->calling_line : nullptr); });
}

long QWAPI profCall_GetCalledRoutine(obthis* s, unsigned long)
{
    return with<ProfileCall>(s, [&](ProfileCall* c) { return return_native(s, kProfileRoutineCode, c ? c->called : nullptr); });
}

long QWAPI profCall_GetHitCount(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return qw::builtins::return_long(s, c ? static_cast<long>(c->hits) : 0, !c); });
}

long QWAPI profCall_GetAbsoluteSelfTime(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return seconds(s, c != nullptr, c ? c->self : 0, c ? ticks_of(c->called) : 0); });
}

long QWAPI profCall_GetAbsoluteTotalTime(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return seconds(s, c != nullptr, c ? c->total : 0, c ? ticks_of(c->called) : 0); });
}

long QWAPI profCall_GetPercentCallerTotalTime(obthis* s, unsigned long)
{
    return with<ProfileCall>(s, [&](ProfileCall* c) { return percent(s, c != nullptr, c ? c->percent_caller_total : 0); });
}

long QWAPI profCall_GetPercentCalleeSelfTime(obthis* s, unsigned long)
{
    return with<ProfileCall>(s, [&](ProfileCall* c) { return percent(s, c != nullptr, c ? c->percent_callee_self : 0); });
}

long QWAPI profCall_GetPercentCalleeTotalTime(obthis* s, unsigned long)
{
    return with<ProfileCall>(s, [&](ProfileCall* c) { return percent(s, c != nullptr, c ? c->percent_callee_total : 0); });
}

}  // extern "C"
