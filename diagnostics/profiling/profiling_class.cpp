// The script classes of the profiling model: Profiling (naming the trace file, building,
// destroying and deleting the model, its lists) and ProfileClass, ProfileRoutine, ProfileLine and
// ProfileCall, whose getters answer in seconds and percentages and null without a native.
// Relies on the model and the shared results of the trace script classes.
#include "diagnostics/profiling/profiling_model.h"
#include "diagnostics/profiling/model_routines.h"

namespace {

using namespace qw::profiling;
using qw::builtins::RefArg;

// Gives scripts the statistics of a profiling model as lists of routines, classes, lines and
// calls, and as single values. A call enters through with<T>, which passes the current object's
// native or null; getters turn null into a null result, while list routines mostly answer with a
// result code and fill the array argument. The model must be named and built before its lists can
// be read, and the objects they hold lead on to further lists, such as a routine's lines and
// calls. Times are stored in ticks and converted on the way out with the model's tick rate.
constexpr unsigned short kRoutineKindEnum = 16578;
// Passed to return_native along with the native, to say which script class the result has, also
// when the native is null.
constexpr unsigned short kProfileClassCode = 16575, kProfileRoutineCode = 16577, kProfileLineCode = 16579;
// Routines of the built-in global functions' class have no ProfileClass for scripts.
constexpr unsigned short kGlobalFunctionsClass = 16569;

// Routines reach the tick rate through their model. A null routine gives 0, so lines and calls can
// pass their routine on without a test of their own.
int64_t ticks_of(const ProfileRoutine* r) { return r ? r->model->ticks_per_second : 0; }

long seconds(obthis* s, bool have, int64_t ticks, int64_t ticks_per_second)
{
    // The have flag decides between a value and null, so a measured time of 0 ticks stays a real
    // 0.
    return return_seconds(s, have ? ticks : 0, ticks_per_second, !have);
}

long percent(obthis* s, bool have, double value)
{
    // The value is passed on as it stands; the percentages were worked out beforehand in the
    // model.
    return qw::builtins::return_double(s, have ? value : 0.0, !have);
}

template <typename T>
std::vector<NativeSystemObject*> natives(const std::vector<T*>& items)
{
    // A vector of derived pointers does not convert to a vector of base pointers, so a new one is
    // built element by element. It owns nothing; the order of the items is kept.
    return std::vector<NativeSystemObject*>(items.begin(), items.end());
}

// A list routine: the array argument read first (null: a null result), then 12 without the list.
template <typename T>
long list_result(obthis* s, RefArg& target, bool have, const char* class_name, const std::vector<T*>& items)
{
    // A null array comes first, so it gives a null result even when the model is missing too.
    if (!target.pack)
        return return_trace_result(s, 0, true);
    // The items are not looked at in this case; callers pass an empty vector along with a false
    // flag.
    if (!have)
        return return_trace_result(s, OB_TRACE_NO_MODEL);
    assign_object_list(s, target, class_name, natives(items));
    return return_trace_result(s, OB_TRACE_OK);
}

// The call list routines: (array, aggregate flag); a null flag gives 12 with a null result.
long call_list(obthis* s, ProfileRoutine* r, bool incoming)
{
    // The arguments are fetched one after the other without an index, so the array has to be read
    // before the flag.
    RefArg target(s);
    int null_flag = 0;
    const long flag = ot_get_simple_intarg(s, &null_flag);
    // Differs from list_result, where a null array gives a null result with code 0; here either
    // null gives 12.
    if (!target.pack || null_flag)
        return return_trace_result(s, OB_TRACE_NO_MODEL, true);
    if (!r)
        return return_trace_result(s, OB_TRACE_NO_MODEL);
    // Any non-zero flag asks for the aggregated calls. Binding to a const reference works whether
    // the model returns a stored list or a temporary, which would then live to the end of the
    // function.
    const auto& calls = incoming ? r->incoming_calls(flag != 0) : r->outgoing_calls(flag != 0);
    assign_object_list(s, target, "ProfileCall", natives(calls));
    return return_trace_result(s, OB_TRACE_OK);
}

}  // namespace

// A getter of the statistics of a native: its ticks in seconds, or a percentage; null without it.
#define QW_TIME_GETTER(name, Native, ticks, per_second)                                                           \
    long QWAPI name(obthis* s, unsigned long)                                                                     \
    {                                                                                                             \
        return with<Native>(                                                                                      \
            s, [&](Native* n) { return seconds(s, n != nullptr, n ? (ticks) : 0, n ? (per_second) : 0); });       \
    }
// The value argument is an expression written in terms of n, the native, which the body declares.
// It is evaluated only when n is not null, so the uses below need no test of their own.
#define QW_PERCENT_GETTER(name, Native, value)                                                                    \
    long QWAPI name(obthis* s, unsigned long)                                                                     \
    {                                                                                                             \
        return with<Native>(s, [&](Native* n) { return percent(s, n != nullptr, n ? (value) : 0.0); });           \
    }

extern "C" {

// ---- Profiling

long QWAPI prof_GetCollectionTime(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return source_collection_time(s, m); });
}

long QWAPI prof_GetNumberOfActivities(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return source_activity_count(s, m); });
}

long QWAPI prof_GetTraceFileName(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return source_file_name(s, m); });
}

long QWAPI prof_GetTraceApplicationName(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return source_application_name(s, m); });
}

long QWAPI prof_DeleteModel(obthis* s, unsigned long)
{
    // Works at any stage, also with no model, and answers 1; prof_DestroyModel insists on a built
    // one.
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return delete_model_routine(s, m); });
}

long QWAPI prof_SetTraceFileName(obthis* s, unsigned long count)
{
    // On first use this makes the model and binds it to the object, so it has to come before
    // prof_BuildModel. In a secured session it is refused before the argument is read.
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return set_trace_file_name_routine(s, count, m); });
}

long QWAPI prof_BuildModel(obthis* s, unsigned long count)
{
    // The true makes a null progress argument answer 16 as a null result. The percent step is
    // clamped first: -5 becomes 0, 100 stays, and 250 becomes 101.
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return build_model_routine(s, count, m, true); });
}

long QWAPI prof_DestroyModel(obthis* s, unsigned long)
{
    // Deletes the native as well, so afterwards the file name is empty and the activity count 0
    // until a file is named again.
    return with<ProfilingModel>(s, [&](ProfilingModel* m) { return destroy_model_routine(s, m); });
}

long QWAPI prof_RoutineList(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        RefArg target(s);
        // A model that is named but not built counts as having no list and gives 12, not an empty
        // array.
        const bool have = m && m->built;
        // The conditional yields a copy of the routine list, which lives until list_result
        // returns; the routines themselves are not copied.
        return list_result(s, target, have, "ProfileRoutine", have ? m->routines : std::vector<ProfileRoutine*>());
    });
}

long QWAPI prof_ClassList(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        RefArg target(s);
        const bool have = m && m->built;
        // The class list is asked for only from a built model.
        return list_result(s, target, have, "ProfileClass", have ? m->class_list() : std::vector<ProfileClass*>());
    });
}

long QWAPI prof_SystemRoutine(obthis* s, unsigned long)
{
    return with<ProfilingModel>(s, [&](ProfilingModel* m) {
        RefArg target(s);
        if (!target.pack)
            return return_trace_result(s, 0, true);
        // The root is a single routine and not a list, so list_result does not fit and its checks
        // are repeated here, with the root itself added.
        if (!m || !m->built || !m->root)
            return return_trace_result(s, OB_TRACE_NO_MODEL);
        // The script object is made on first request and stays bound to the root, so later calls
        // give the same instance while that binding lasts.
        OB_RTINST* root = m->root->script_object(s);
        // The reference is assigned with the class of the instance itself, not with one of the
        // codes above.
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
        // A class has no built flag to test: having the native is enough, since it comes from a
        // model.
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
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) {
        // The kind goes out as a value of the enumerated type with this code; the 0 passed without
        // a native is covered by the null flag.
        return qw::builtins::return_enum(s, kRoutineKindEnum, r ? r->script_kind() : 0, !r);
    });
}

long QWAPI profRoutine_GetClass(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) {
        // Two cases give null: no class, and the class of the global functions, which scripts
        // cannot open. The latter still appear in the routine list of the model.
        ProfileClass* c = r ? r->cls : nullptr;
        if (c && c->id == kGlobalFunctionsClass)
            c = nullptr;
        return return_native(s, kProfileClassCode, c);
    });
}

long QWAPI profRoutine_GetHitCount(obthis* s, unsigned long)
{
    return with<ProfileRoutine>(s, [&](ProfileRoutine* r) {
        // A routine with no hits answers 0, and null means that there is no native.
        return qw::builtins::return_long(s, r ? static_cast<long>(r->stats.hits) : 0, !r);
    });
}

// These getters differ just in the field they read. At 1000 ticks per second, a self time of 250
// ticks comes out as 0.25 seconds.
QW_TIME_GETTER(profRoutine_GetAbsoluteSelfTime, ProfileRoutine, n->stats.self, ticks_of(n))
QW_TIME_GETTER(profRoutine_GetMinSelfTime, ProfileRoutine, n->stats.min_self, ticks_of(n))
QW_TIME_GETTER(profRoutine_GetMaxSelfTime, ProfileRoutine, n->stats.max_self, ticks_of(n))
QW_TIME_GETTER(profRoutine_GetAbsoluteTotalTime, ProfileRoutine, n->stats.total, ticks_of(n))
QW_TIME_GETTER(profRoutine_GetMinTotalTime, ProfileRoutine, n->stats.min_total, ticks_of(n))
QW_TIME_GETTER(profRoutine_GetMaxTotalTime, ProfileRoutine, n->stats.max_total, ticks_of(n))
QW_PERCENT_GETTER(profRoutine_GetPercentSelfTime, ProfileRoutine, n->percent_self)
QW_PERCENT_GETTER(profRoutine_GetPercentTotalTime, ProfileRoutine, n->percent_total)

long QWAPI profRoutine_IncomingCallList(obthis* s, unsigned long)
{
    // The same routine serves both directions: true selects the calls made to this routine, false
    // in the next one those it makes.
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
        // Needs no built check: a routine without recorded lines gives an empty array and the OK
        // result.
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
    return with<ProfileLine>(
        s, [&](ProfileLine* l) { return return_native(s, kProfileRoutineCode, l ? l->routine : nullptr); });
}

long QWAPI profLine_GetHitCount(obthis* s, unsigned long)
{
    return with<ProfileLine>(s, [&](ProfileLine* l) {
        return qw::builtins::return_long(s, l ? static_cast<long>(l->stats.hits) : 0, !l);
    });
}

// A line takes the tick rate from its routine, and so from the same model as the routine's own
// times.
QW_TIME_GETTER(profLine_GetAbsoluteSelfTime, ProfileLine, n->stats.self, ticks_of(n->routine))
QW_TIME_GETTER(profLine_GetMinSelfTime, ProfileLine, n->stats.min_self, ticks_of(n->routine))
QW_TIME_GETTER(profLine_GetMaxSelfTime, ProfileLine, n->stats.max_self, ticks_of(n->routine))
QW_TIME_GETTER(profLine_GetAbsoluteTotalTime, ProfileLine, n->stats.total, ticks_of(n->routine))
QW_TIME_GETTER(profLine_GetMinTotalTime, ProfileLine, n->stats.min_total, ticks_of(n->routine))
QW_TIME_GETTER(profLine_GetMaxTotalTime, ProfileLine, n->stats.max_total, ticks_of(n->routine))
QW_PERCENT_GETTER(profLine_GetPercentSelfTime, ProfileLine, n->percent_self)
QW_PERCENT_GETTER(profLine_GetPercentTotalTime, ProfileLine, n->percent_total)

long QWAPI profLine_OutgoingCallList(obthis* s, unsigned long)
{
    return with<ProfileLine>(s, [&](ProfileLine* l) {
        RefArg target(s);
        // Takes no aggregate flag, unlike the call lists of a routine, and goes through
        // list_result, so a null array gives code 0 as a null result and not 12.
        return list_result(s, target, l != nullptr, "ProfileCall", l ? l->outgoing : std::vector<ProfileCall*>());
    });
}

// ---- ProfileCall

long QWAPI profCall_GetCallingRoutine(obthis* s, unsigned long)
{
    return with<ProfileCall>(s, [&](ProfileCall* c) {
        // A call without a calling routine answers null, the same as an object without a native;
        // the two cannot be told apart here.
        return return_native(s, kProfileRoutineCode, c ? c->calling_routine : nullptr);
    });
}

long QWAPI profCall_GetCallingLine(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return return_native(s, kProfileLineCode, c ? c->calling_line : nullptr); });
}

long QWAPI profCall_GetCalledRoutine(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return return_native(s, kProfileRoutineCode, c ? c->called : nullptr); });
}

long QWAPI profCall_GetHitCount(obthis* s, unsigned long)
{
    return with<ProfileCall>(
        s, [&](ProfileCall* c) { return qw::builtins::return_long(s, c ? static_cast<long>(c->hits) : 0, !c); });
}

// The tick rate comes from the called routine, not the caller, which may be null. The times are
// those of this call entry, not the called routine's totals over its callers.
QW_TIME_GETTER(profCall_GetAbsoluteSelfTime, ProfileCall, n->self, ticks_of(n->called))
QW_TIME_GETTER(profCall_GetAbsoluteTotalTime, ProfileCall, n->total, ticks_of(n->called))
QW_PERCENT_GETTER(profCall_GetPercentCallerTotalTime, ProfileCall, n->percent_caller_total)
QW_PERCENT_GETTER(profCall_GetPercentCalleeSelfTime, ProfileCall, n->percent_callee_self)
QW_PERCENT_GETTER(profCall_GetPercentCalleeTotalTime, ProfileCall, n->percent_callee_total)

#undef QW_TIME_GETTER
#undef QW_PERCENT_GETTER

}  // extern "C"
