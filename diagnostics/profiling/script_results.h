/* What the script routines of the trace, profiling and call-tree classes share: the native of the
 * object a routine runs on, their results (trace results, times in seconds, texts, objects) and
 * the lists they assign to a by-reference array argument. None of them raises a runtime error. */
#ifndef QW_DIAGNOSTICS_PROFILING_SCRIPT_RESULTS_H
#define QW_DIAGNOSTICS_PROFILING_SCRIPT_RESULTS_H

#include "builtins/values/builtins.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/profiling/native_system_object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qw::profiling {

/* The instance the routine runs on, or null. */
inline OB_RTINST* this_object(obthis* s) { return qw::builtins::current_object(s); }

/* The native of that instance, of the type asked, or null. */
template <typename T>
T* this_native(obthis* s)
{
    return native_of_current<T>(s, this_object(s));
}

long return_trace_result(obthis* s, long result, bool null = false);
/* The ticks as seconds (null when asked, or when no decimal can be made). */
long return_seconds(obthis* s, int64_t ticks, int64_t ticks_per_second, bool null = false);
long return_text(obthis* s, const std::string& text, bool null = false);
/* The native's script object (made on first use), of the system class code; null for none. */
long return_native(obthis* s, unsigned short class_code, NativeSystemObject* native);

/* The text of the next argument; false for a null one. */
bool text_argument(obthis* s, std::string& text);

/* A new dynamic array of the natives' script objects (each made on first use), items of the system
 * class named, assigned to the by-reference argument; false when it designates nothing. */
bool assign_object_list(obthis* s, qw::builtins::RefArg& target, const char* class_name,
                        const std::vector<NativeSystemObject*>& items);

/* Field setters of the activity objects, values copied into the instance. */
void set_text_field(obthis* s, OB_RTINST* instance, unsigned long index, const std::string& text);
void set_seconds_field(obthis* s, OB_RTINST* instance, unsigned long index, int64_t ticks,
                       int64_t ticks_per_second);

}  // namespace qw::profiling

#endif
