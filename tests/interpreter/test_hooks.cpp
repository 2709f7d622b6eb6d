// Recording hooks of the interpreter tests.
#include "tests/interpreter/test_hooks.h"

namespace qwt {

Recorded g_recorded;

namespace {

void record_event(obthis*, long kind, long sub_kind, unsigned long a, unsigned long)
{
    g_recorded.events.push_back({kind, sub_kind, a});
}

void record_terminate(obthis*, long flag) { g_recorded.terminate_flags.push_back(flag); }

int QWAPI answer_box(const char* text, const char*, unsigned int)
{
    g_recorded.boxes.push_back(text ? text : "");
    return IDIGNORE;
}

RT_HOOKS recording_hooks()
{
    RT_HOOKS h = rt_hooks();
    h.trace_event = record_event;
    h.terminate = record_terminate;
    return h;
}

}  // namespace

Recorder::Recorder() : hooks_(recording_hooks()), previous_box_(osSetMessageBoxHook(answer_box))
{
    g_recorded = Recorded();
}

Recorder::~Recorder()
{
    osSetMessageBoxHook(previous_box_);
    if (session_) {
        session_->trace_event_switch = 0;
        session_->trace_event_options = nullptr;
    }
}

void Recorder::want_events(obthis* s, unsigned long kinds)
{
    options_ = kinds;
    session_ = s;
    s->trace_event_switch = 1;
    s->trace_event_options = &options_;
}

}  // namespace qwt
