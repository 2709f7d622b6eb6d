// The message recorder of the window tests: it records, in order, the messages the watched
// windows of this thread receive and the script events the test's event hook reports, and
// compares them with an expected sequence written as a table, naming the first difference.
//
// Usage:
//     qwt::MessageRecorder rec;                      // hooks this thread while it lives
//     rec.WatchClass("QwButton", "ok");              // windows of a class, named when first seen
//     HWND w = CreateWindowExA(...);                 // creation messages are seen too
//     rec.Watch(other, "edit");                      // or a window that exists already
//     SendMessageA(w, WM_LBUTTONDOWN, 0, 0);
//     qwt::RecordEvent("ok", "clicked");             // from the event hook of the test
//     qwt::MessageRecorder::Pump();                  // dispatches what was posted
//     EXPECT_TRUE(rec.Matches({
//         {"ok", WM_CREATE},
//         {"ok", WM_LBUTTONDOWN},
//         qwt::Event("ok", "clicked"),
//         qwt::Optional({"ok", WM_NCPAINT}),         // may or may not come
//     }));
//
// Only the messages that the table names (plus those given to Also) are compared: the platform
// sends many others (hit tests, cursor, icon queries) whose order is not the system's concern.
// Every event is compared. A step may also check wParam: {"ok", WM_KEYDOWN, VK_RETURN}. An
// optional step is taken when the recording has it at that point, else skipped.
// Sent messages are seen through a WH_CALLWNDPROC hook, posted ones through WH_GETMESSAGE as
// they are taken from the queue; one recorder at a time per process.
#ifndef QW_TESTS_SUPPORT_MESSAGE_RECORDER_H
#define QW_TESTS_SUPPORT_MESSAGE_RECORDER_H

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qwt {

// One recorded or expected step: a message to a named window, or an event of a named object.
struct Step {
    Step(const char* window, UINT message) : window(window), message(message) {}
    Step(const char* window, UINT message, WPARAM wparam) : window(window), message(message), wparam(wparam) {}

    std::string window;            // the watched window's name, or the event's object
    UINT message = 0;              // 0 for an event
    std::optional<WPARAM> wparam;  // compared when the expected step gives it
    std::string event;             // the event's name; empty for a message
    bool optional = false;         // an expected step that may be absent
};

Step Event(const char* object, const char* event);
Step Optional(Step step);

// The message's name (WM_CREATE, ...), or its number in hex when the table does not know it.
std::string MessageName(UINT message);

class MessageRecorder {
public:
    MessageRecorder();   // installs the thread's hooks; throws when another recorder is active
    ~MessageRecorder();  // removes them
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Watch(HWND window, const char* name);
    void WatchClass(const char* window_class, const char* name);
    void Also(std::initializer_list<UINT> messages);  // compared even when no step names them

    void RecordEvent(const char* object, const char* event);
    void Clear();
    const std::vector<Step>& Steps() const { return steps_; }
    // Whether the named window's activation changed while recording (WM_ACTIVATE or
    // WM_ACTIVATEAPP, compared or not): another program's window that took the foreground moves
    // the focus out of this thread's windows and back, with focus messages no step asked for.
    bool ActivationChanged(const char* name) const;

    // Empty when the recording matches; else the first difference, with the steps around it.
    std::string FirstDifference(const std::vector<Step>& expected) const;
    ::testing::AssertionResult Matches(const std::vector<Step>& expected) const;

    // Dispatches every message waiting in this thread's queue.
    static void Pump();

private:
    static LRESULT CALLBACK OnCallWndProc(int code, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK OnGetMessage(int code, WPARAM wparam, LPARAM lparam);
    void Seen(HWND window, UINT message, WPARAM wparam);

    HHOOK sent_hook_ = nullptr;
    HHOOK posted_hook_ = nullptr;
    std::map<HWND, std::string> windows_;
    std::map<std::string, std::string> classes_;  // lower-cased class name -> window name
    std::set<UINT> also_;
    std::vector<Step> steps_;
};

// Records an event into the active recorder, if there is one (for event hooks of tests).
void RecordEvent(const char* object, const char* event);

// Places the cursor and takes in the pointer motion it caused, which would otherwise arrive
// later: a drag would see the cursor put back, a menu would see the pointer over an item.
void PlaceCursor(int x, int y);

}  // namespace qwt

#endif
