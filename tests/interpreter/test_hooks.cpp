// Recording hooks of the interpreter tests.
#include "tests/interpreter/test_hooks.h"

#include <gtest/gtest.h>


namespace qwt {

Recorded g_recorded;

namespace {

void record_event(obthis*, long kind, long sub_kind, unsigned long a, unsigned long, unsigned long)
{
    g_recorded.events.push_back({kind, sub_kind, a});
}

void record_terminate(obthis*, long flag) { g_recorded.terminate_flags.push_back(flag); }

int QWAPI answer_box(const char* text, const char*, unsigned int)
{
    g_recorded.boxes.push_back(text ? text : "");
    return IDIGNORE;
}

std::vector<long> g_raised;
std::vector<RaisedError> g_raised_records;

OB_RTINST* record_error(obthis*, RT_ERROR_STRUCT* record, const char* class_name)
{
    g_raised.push_back(record->number);
    g_raised_records.push_back({record->number, record->line, record->text, class_name ? class_name : ""});
    return nullptr;
}

RT_HOOKS error_recording_hooks()
{
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = record_error;
    return h;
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

RaisedErrors::RaisedErrors() : hooks_(error_recording_hooks())
{
    g_raised.clear();
    g_raised_records.clear();
}

const std::vector<RaisedError>& RaisedErrors::records() const { return g_raised_records; }


long RaisedErrors::take_number()
{
    const long id = g_raised.empty() ? 0 : g_raised.back();
    EXPECT_LE(g_raised.size(), 1u) << "more than one error raised";
    g_raised.clear();
    g_raised_records.clear();
    return id;
}

void Recorder::want_events(obthis* s, unsigned long kinds)
{
    options_ = kinds;
    session_ = s;
    s->trace_event_switch = 1;
    s->trace_event_options = &options_;
}

}  // namespace qwt
