// The script class TraceFile over the native reader: opening a closed trace file with its group
// map, the header's values, and the activities handed out one by one as objects of the activity
// classes, filled by field index with names resolved through the map.
// Relies on the reader, the group map, the local objects' field interface and the shared results
// of the trace script classes.
#include "diagnostics/profiling/script_results.h"
#include "diagnostics/trace/trace_reader.h"
#include "objects/instances/local/local.h"

#include <cstring>
#include <memory>

namespace {

using namespace qw::profiling;

// The system class that holds the built-in global functions: its routines have no class name.
constexpr unsigned short kGlobalFunctionsClass = 16569;
// Both ends belong to the range. The class of the global functions, 16569 or 0x40B9, lies inside
// it and so counts as a system class too.
constexpr unsigned short kSystemClassFirst = 0x4000, kSystemClassLast = 0x7FFF;

// Field indexes of the activity classes.
enum : unsigned long {
    // Fields 0 to 2 are common to the activity classes; from 3 on the numbers are reused. Index 3
    // is the library of a routine or object but the detail of a line or message, and 5 is a
    // routine's name or an object's id. An index is therefore right only for the matching class,
    // and must follow the order of that class's fields.
    kFieldKind = 0,
    kFieldSubKind = 1,
    kFieldTime = 2,
    kFieldLibrary = 3,
    kFieldClass = 4,
    kFieldRoutineName = 5,
    kFieldIsEvent = 6,
    kFieldRoutineObject = 7,
    kFieldObjectObject = 5,
    kFieldDetail = 3,  // line, statement name, message, label
    kFieldNumber = 4   // argument or severity
};

bool is_system_class(unsigned short class_id)
{
    return class_id >= kSystemClassFirst && class_id <= kSystemClassLast;
}

std::string application_name(const OB_TRACE_HEADER& h)
{
    // Bounded by the field's size, because a name that fills the field has no terminating zero.
    return std::string(h.application_name, strnlen(h.application_name, sizeof h.application_name));
}

// The fields the record's kind carries, names asked of the map (empty and "<unknown>" without).
void fill_activity(obthis* s, OB_RTINST* o, const TraceActivityNode& a, TraceFile& file)
{
    // May be null, so each use below tests it first.
    TraceGroupMap* map = file.group_map();
    const auto tps = static_cast<int64_t>(file.header().ticks_per_second);
    ob_set_int_field(s, o, kFieldKind, static_cast<long>(a.kind));
    ob_set_int_field(s, o, kFieldSubKind, static_cast<long>(a.sub_kind));
    set_seconds_field(s, o, kFieldTime, static_cast<int64_t>(a.time), tps);
    // The record's C++ type, not its kind number, decides which further fields are set. A record
    // that matches none of the types keeps just the three common ones.
    if (auto* r = dynamic_cast<const TraceRoutine*>(&a)) {
        const bool system = is_system_class(r->class_id);
        // Activities of system classes get an empty library name even when a map is present.
        set_text_field(s, o, kFieldLibrary, map && !system ? map->library_name(r->group_id) : "");
        set_text_field(s, o, kFieldClass,
                       map && r->class_id != kGlobalFunctionsClass
                           ? map->qualified_class_name(r->group_id, r->class_id)
                           : "");
        set_text_field(s, o, kFieldRoutineName,
                       map ? map->routine_signature(r->group_id, r->class_id, r->routine_id, true) : "<unknown>");
        ob_set_int_field(s, o, kFieldIsEvent,
                         map && map->is_event(r->group_id, r->class_id, r->routine_id) ? 1 : 0);
        ob_set_ulong_field(s, o, kFieldRoutineObject, r->object_id);
    } else if (auto* ob = dynamic_cast<const TraceObject*>(&a)) {
        const bool system = is_system_class(ob->class_id);
        set_text_field(s, o, kFieldLibrary, map && !system ? map->library_name(ob->group_id) : "");
        set_text_field(s, o, kFieldClass, map ? map->qualified_class_name(ob->group_id, ob->class_id) : "");
        ob_set_ulong_field(s, o, kFieldObjectObject, ob->object_id);
    } else if (auto* l = dynamic_cast<const TraceLine*>(&a)) {
        ob_set_ulong_field(s, o, kFieldDetail, l->line);
    } else if (auto* e = dynamic_cast<const TraceESQL*>(&a)) {
        // The statement's name comes from a fixed lookup, so it needs no group map.
        set_text_field(s, o, kFieldDetail, ob_trace_statement_name(e->statement));
    } else if (auto* m = dynamic_cast<const TraceMessage*>(&a)) {
        set_text_field(s, o, kFieldDetail, m->message);
        ob_set_long_field(s, o, kFieldNumber, static_cast<long>(m->number));
    } else if (auto* b = dynamic_cast<const TraceBeginEnd*>(&a)) {
        set_text_field(s, o, kFieldDetail, b->label);
    }
}

}  // namespace

extern "C" {

long QWAPI traceFile_GetLastError(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        // Without a native there is no stored error to report, so the answer is that no file is
        // open.
        return return_trace_result(s, f ? f->last_error : OB_TRACE_NOT_OPEN);
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_GetNumberOfActivities(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        // Without an open file this is 0 and not null, the same as for a trace with no activities.
        return qw::builtins::return_long(s, f ? static_cast<long>(f->header().activity_count) : 0, false);
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_GetFileName(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        return return_text(s, f ? f->file_name() : std::string());
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_GetApplicationName(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        return return_text(s, f ? application_name(f->header()) : std::string());
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_GetCollectionTime(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        // Here a missing file gives null, so it can be told from a collection time of zero. The
        // two zeros are not used, as return_seconds skips the conversion for null.
        return f ? return_seconds(s, static_cast<int64_t>(f->header().time_skew),
                                  static_cast<int64_t>(f->header().ticks_per_second))
                 : return_seconds(s, 0, 0, true);
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_Open(obthis* s, unsigned long count)
{
    try {
        if (ob_session_is_secured(s))
            return return_trace_result(s, OB_TRACE_SECURED);
        std::string name;
        // A missing or null name gives a null answer and leaves the object as it was.
        if (count < 1 || !text_argument(s, name))
            return return_trace_result(s, 0, true);
        OB_RTINST* self = this_object(s);
        if (!self)
            return return_trace_result(s, 0, true);
        // An object holds one native at a time. The test must come before the new one is attached,
        // which would otherwise replace a native that is still in use.
        if (ob_get_native_ptr_field(s, self))
            return return_trace_result(s, OB_TRACE_ALREADY_OPEN);
        auto* f = new TraceFile;
        // Attached before the file is opened, so the native belongs to the script object whatever
        // the open returns, and traceFile_Close can find and delete it.
        f->attach_script_object(s, self);
        // A native whose open failed stays bound: the next open answers 9 until Close.
        OB_TRACE_RESULT r = f->Open(name.c_str());
        if (r == OB_TRACE_OK) {
            // A map that cannot be built changes the result but does not close the file: the
            // reader is still reset and the native stays attached.
            if (!f->BuildGroupMap(s))
                r = OB_TRACE_NO_LIBRARIES;
            f->Reset();
        }
        return return_trace_result(s, r);
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_Close(obthis* s, unsigned long)
{
    try {
        OB_RTINST* self = this_object(s);
        TraceFile* f = native_of_current<TraceFile>(s, self);
        if (!f)
            return return_trace_result(s, OB_TRACE_NOT_OPEN);
        // Cleared before the native is deleted, so the object is not left pointing at freed
        // memory. The empty field is also what lets a later traceFile_Open pass its test.
        ob_set_native_ptr_field(s, self, nullptr);
        f->Close();
        delete f;
        return return_trace_result(s, OB_TRACE_OK);
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_NextActivity(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        // The caller owns the record the reader returns; the smart pointer frees it on each way
        // out, exceptions included.
        std::unique_ptr<TraceActivityNode> a(f ? f->NextActivity() : nullptr);
        if (!a) {
            // Any null from the reader is recorded as the end of the activities, which a script
            // can tell from the null object by asking for the last error.
            if (f)
                f->last_error = OB_TRACE_NO_MORE;
            return qw::builtins::return_object(s, OB_NO_CLASS, nullptr, true);
        }
        OT_DATA_NODE made = {};
        // The record names its own script class, which keeps the created object in step with the
        // fields fill_activity sets by index.
        if (ob_create_object_using(s, &made, nullptr, a->class_name()) != 0 || ot_node_is_null(&made))
            return 0;
        auto* o = static_cast<OB_RTINST*>(ot_node_ptr(&made));
        fill_activity(s, o, *a, *f);
        // The class code is taken from the node the creation filled in, so the result has the type
        // of the object actually made.
        return qw::builtins::return_object(s, made.type, o, false);
    } catch (...) {
        return 0;
    }
}

long QWAPI traceFile_Reset(obthis* s, unsigned long)
{
    try {
        TraceFile* f = this_native<TraceFile>(s);
        // Does not touch the binding: the same native is kept, and its group map need not be built
        // again by this function.
        return return_trace_result(s, f ? f->Reset() : OB_TRACE_NOT_OPEN);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
