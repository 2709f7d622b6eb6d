// Shared pieces of the interpreter tests: a scope that installs a hook table for one test and
// puts the previous one back, recorders for the hooks the tests watch, and the message-box hook
// that answers the assertion box.
#ifndef QW_TESTS_INTERPRETER_TEST_HOOKS_H
#define QW_TESTS_INTERPRETER_TEST_HOOKS_H

#include <string>
#include <vector>

#include "tests/support/pcode_asm.h"

namespace qwt {

class HookScope {
public:
    explicit HookScope(const RT_HOOKS& hooks) : saved_(rt_exchange_hooks(hooks)) {}
    ~HookScope() { rt_exchange_hooks(saved_); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    RT_HOOKS saved_;
};

struct TraceEvent {
    long kind, sub_kind;
    unsigned long a;
};

// What the recording hooks saw; cleared by each Recorder.
struct Recorded {
    std::vector<TraceEvent> events;
    std::vector<long> terminate_flags;
    std::vector<std::string> boxes;
};
extern Recorded g_recorded;

// Installs the recording trace-event and terminate hooks and the answering message box.
class Recorder {
public:
    Recorder();
    ~Recorder();

    // The session asks for trace events of these kinds.
    void want_events(obthis* s, unsigned long kinds);

private:
    HookScope hooks_;
    OS_MESSAGEBOX_HOOK previous_box_;
    unsigned long options_ = 0;
    obthis* session_ = nullptr;
};

// What the exception hook was handed for a raised error.
struct RaisedError {
    unsigned short number, line;
    std::string text, class_name;
};

// Records every runtime error raised while it lives, by its number as shown (the message id
// normalised); the error leaves no exception object, so the routine goes on with the raising
// instruction's fallback value.
class RaisedErrors {
public:
    RaisedErrors();
    const std::vector<RaisedError>& records() const;
    // The number of the one error raised since the last call (0 for none), forgotten afterwards.
    long take_number();

private:
    HookScope hooks_;
};

}  // namespace qwt

#endif
