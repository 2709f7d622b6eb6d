// Windows opened from window objects of a builder-made executable: the test window class (derived
// from the system window class) and command button class declare the events below, each served
// by a native routine of this program that records "<class>.<event>" in seen() and in the
// message recorder; a test makes window objects with a command button and a single-line edit
// and opens them through the window layer or the window built-ins.
#ifndef QW_TESTS_WINDOWS_WINDOW_FIXTURE_H
#define QW_TESTS_WINDOWS_WINDOW_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/windows/executable_session.h"
#include "tests/windows/session_windows.h"
#include "windows/windowlayer.h"
#include "tests/support/box_answer.h"

namespace qwlib {
struct Typedef;
class ClassBuilder;
}

namespace windowstest {

// What the event routines saw, in order.
std::vector<std::string>& seen();
// What the next close query answers (non-zero refuses the close).
extern long g_closequery_answer;
// When set, the next open event closes its window (sending WM_CLOSE) and clears the flag.
extern bool g_close_in_open;

constexpr unsigned short kWindowClassId = 0x8001, kButtonClassId = 0x8002;
// A window class that also declares the activation events (w_sheet).
constexpr unsigned short kSheetClassId = 0x8003;
// The test menu class "m_test": its clicked and selected events record "<text>.clicked" and
// "<text>.selected" with the item's text (field 4).
constexpr unsigned short kMenuClassId = 0x8004;
// The test tree view class "tv_sorted": its sort event records the two script handles it is
// given (tree_sort_calls) and answers handle2 - handle1, so a script sort orders by handle, last
// first.
constexpr unsigned short kSortedTreeClassId = 0x8005;
struct TreeSortCall {
    long first, second;
    bool sorting;  // the tree view counted as being sorted by its script meanwhile
};
std::vector<TreeSortCall>& tree_sort_calls();

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Further classes of the test's group, declared before the vtables are built: the name and
    // class id of each, for the group's symbols.
    virtual std::vector<std::pair<std::string, unsigned short>> more_classes(qwlib::Typedef&) { return {}; }

    unsigned long class_handle(unsigned short id) const;
    static void set(OB_RTINST* o, unsigned long field, long value);
    void set_text(OB_RTINST* o, unsigned long field, const char* text);
    // A control of a test window: the test's class (its id) or a system class, its geometry (in
    // pixels: the tests' units are pixels), tab order, the index of its enabled field, a text in
    // the given field, and further fields.
    struct ControlShape {
        unsigned short test_class;
        unsigned short system_class;
        long x, y, width, height, tab_order;
        unsigned long enabled_field, text_field;
        const char* text;
        std::vector<std::pair<unsigned long, long>> fields;
    };
    // A window object of the test class (or the one given) of that type, visible, enabled, with a
    // title bar and the title "Window under test", with the controls given.
    OB_RTINST* window_with(long type, const std::vector<ControlShape>& controls,
                           unsigned short window_class = kWindowClassId);
    // A window object of the test class (type 0 unless given), visible, enabled, with a title
    // bar and the title "Window under test"; with controls: the test's command button ("OK",
    // tab order 20, the default button when asked), a single-line edit (tab order 10) and a static
    // text ("Hello world", not in the tab order).
    OB_RTINST* window_object(long type = 0, bool with_controls = true, bool default_button = false);
    static HWND window_of(OB_RTINST* o);
    // Holds an object to the session's end, as a script's variable would.
    void hold(OB_RTINST* o);

    ExecutableSession session;
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;

private:
    FN_LAYER_HOOKS hooks_ = {};
    qwt::BoxAnswer boxes_;       // message boxes answered while the fixture lives
    std::vector<void**> holds_;  // the slots of hold()
};


// The edit-mask classes of this program's own copy of the runtime, for windows the window layer
// makes here: the classes a qwcore.dll that an earlier test loaded has registered (global classes
// of the same names) are removed first. True when they are registered; the second call removes
// them again.
bool register_own_edit_mask_classes();
void unregister_own_edit_mask_classes();

// A window test whose runtime errors are recorded, their numbers in errors(), instead of raised.
class ErrorRecordingWindowTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static std::vector<long>& errors();

private:
    struct Hooks;
    Hooks* saved_ = nullptr;
};

}  // namespace windowstest

#endif
