// A runtime session loaded from a builder-made executable whose control class declares events
// for system events, each served by the native recorder of this test executable: every firing
// leaves the typed argument nodes it passed, so a test compares them with hand-computed values.
// The recorder can answer a return value, set the Message object's processed field and write new
// values into its by-reference arguments. The application class has its close and Idle events on
// the same recorder.
#ifndef QW_TESTS_WINDOWS_EVENT_FIRE_FIXTURE_H
#define QW_TESTS_WINDOWS_EVENT_FIRE_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "tests/windows/executable_session.h"
#include "windows/windowlayer.h"
#include "tests/support/box_answer.h"

namespace windowstest {

// One argument as the event saw it; a by-reference argument is read through its pack.
struct SeenArg {
    unsigned short type = 0, flags = 0;
    unsigned long data = 0;
    bool by_reference = false;
    std::string text;  // a string's value
};

struct Recorder {
    long calls = 0;
    std::vector<SeenArg> args;
    unsigned long message_number = 0;  // the Message object's field 2 at the call
    // What the next calls do.
    long answer = 0;
    bool set_processed = false;
    std::string new_text;         // written into a by-reference string when not empty
    long add_to_references = 0;   // added to by-reference longs
    std::vector<std::string> order;  // the object of each call, by its tag
    std::vector<unsigned long> first_words;  // each call's first argument's data word
    std::function<void(obthis*)> then;       // run inside each call, after its arguments are read
};
Recorder& recorder();

class EventFiring : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control record for a new object of the test class, on the window, as the window layer
    // keeps one for every control.
    CTLDATA* control(HWND window, unsigned short class_code, const char* tag);
    HWND window() const { return window_; }

    qwstg_context* storage = nullptr;
    sh_dbg_channel* channel = nullptr;
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;
    unsigned long control_class = 0;

private:
    ExecutableSession session_;
    HWND window_ = nullptr;
    std::vector<CTLDATA*> records_;
    qwt::BoxAnswer boxes_;  // message boxes answered while the fixture lives
    FN_LAYER_HOOKS layer_hooks_ = {};
};

// The system events the test class declares (its events are named "ev_" and the event's name);
// it also has the events "ue_plain" (long a, string b) and "ue_x" (long a, ref string b), which
// are no system events.
extern const char* const kDeclaredEvents[];

}  // namespace windowstest

#endif
