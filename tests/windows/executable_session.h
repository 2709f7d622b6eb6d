// A runtime session loaded from a builder-made executable as the launcher loads one: the
// library written beside the test as an executable, the session with its window-layer record,
// the start entry run, the application object made and the Message object beside it. The
// window-layer tests that run scripts start one per test.
#ifndef QW_TESTS_WINDOWS_EXECUTABLE_SESSION_H
#define QW_TESTS_WINDOWS_EXECUTABLE_SESSION_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/qwlib/library.h"
#include "windows/windowlayer.h"

namespace windowstest {

class ExecutableSession {
public:
    // The executable's name (in the temporary folder) tells the tests apart.
    ::testing::AssertionResult start(const qwlib::Library& library, const std::string& name);
    void stop();
    // A window object of a class of the application's group, visible and enabled, 200 by 100,
    // opened: its window, or null.
    HWND open_window(unsigned short class_id);
    // Destroys every window the session still has (a test's teardown, before stop).
    void destroy_windows();

    qwstg_context* storage = nullptr;
    sh_dbg_channel* channel = nullptr;
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;
    unsigned long app_class = 0;  // its group is the application's

private:
    std::string exe_;
};

}  // namespace windowstest

#endif
