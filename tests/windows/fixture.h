// A runtime session with its window-layer record, as the launcher makes one (mode 2, the
// runtime's hook rows installed), for the window-layer tests.
#ifndef QW_TESTS_WINDOWS_FIXTURE_H
#define QW_TESTS_WINDOWS_FIXTURE_H

#include <gtest/gtest.h>

#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "windows/windowlayer.h"

namespace windowstest {

class RuntimeSession {
public:
    explicit RuntimeSession(long embedded = 0)
    {
        qw::qwcore::install_wiring();
        storage = qwstg_begin(0);
        channel = sh_dbg_init(storage);
        s = ob_mgr_init(channel, storage);
        ob_set_mode(s, OB_MODE_RUNTIME);
        rec = FN_Init(s, storage, GetModuleHandleA(nullptr), embedded);
    }
    ~RuntimeSession()
    {
        FN_Uninit(s);
        ob_mgr_terminate(s);
        sh_dbg_close(channel);
        qwstg_end(storage);
    }
    RuntimeSession(const RuntimeSession&) = delete;
    RuntimeSession& operator=(const RuntimeSession&) = delete;

    qwstg_context* storage = nullptr;
    sh_dbg_channel* channel = nullptr;
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;
};

// A plain top-level window of a class of the test's own, destroyed with the object.
class TestWindow {
public:
    TestWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwWindowsTest";
        RegisterClassA(&wc);
        hwnd = CreateWindowA("QwWindowsTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~TestWindow()
    {
        if (hwnd && IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND hwnd = nullptr;
};

}  // namespace windowstest

#endif
