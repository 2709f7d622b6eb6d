/* The progress notifier of the model builds: an event of a script object, fired with (current,
 * total) as the activities are read, every `percent` percent of the trace's activity count. */
#ifndef QW_DIAGNOSTICS_PROFILING_PROGRESS_H
#define QW_DIAGNOSTICS_PROFILING_PROGRESS_H

#include "diagnostics/diagnostics.h"

struct OB_RTINST;

class TraceProgress {
public:
    TraceProgress() = default;
    ~TraceProgress() { reset(); }
    TraceProgress(const TraceProgress&) = delete;
    TraceProgress& operator=(const TraceProgress&) = delete;

    /* 1; 16 when the object has no event of that name; 17 when it has one that takes no two longs
     * or answers no boolean. Percent 0 to 101 (above 100: never fired). */
    OB_TRACE_RESULT set_up(obthis* s, unsigned long total, OB_RTINST* object, const char* event, long percent);
    /* Counts n activities and fires the event when a step is reached: its boolean answer, true when
     * nothing is to fire, and for a failed call true only when nothing ran. */
    bool step(unsigned long n);
    /* Drops the object and clears the counts. */
    void reset();

private:
    obthis* session_ = nullptr;
    unsigned long current_ = 0, total_ = 0, interval_ = 0;
    long percent_ = 0;
    OB_RTINST* object_ = nullptr; /* counted */
    unsigned short event_ = 0;
    long is_event_ = 0;
};

#endif
