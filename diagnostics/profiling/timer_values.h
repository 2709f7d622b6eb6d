/* Raw timer values of a trace file as seconds, for every time-valued routine of the trace
 * readers and models. */
#ifndef QW_DIAGNOSTICS_PROFILING_TIMER_VALUES_H
#define QW_DIAGNOSTICS_PROFILING_TIMER_VALUES_H

#include "objects/objects.h"

#include <cstdint>

/* A new decimal in the session's value pool (freed with qwstg_fee): value / ticksPerSecond,
 * cut off after the microseconds; 0 when ticksPerSecond is 0. Null when no block is left. */
PSH_DEC* timerValueToSeconds(obthis* s, int64_t value, int64_t ticks_per_second);

#endif
