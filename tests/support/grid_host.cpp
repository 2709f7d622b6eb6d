// The host window and grid fixture of the grid window tests (grid_host.h).
#include "tests/support/grid_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/support/message_recorder.h"
#include "tests/support/render_harness.h"

namespace qwt {

namespace {
// Gives a test a real parent window with a compiled grid under it, and records what the grid
// reports to that parent. The window procedure finds its GridHost through the window's user data
// and passes a control's WM_COMMAND to Command, which records it before it sets the prepared
// answer and runs the prepared action. GridWindow compares heap block counts from before the
// compile and after the window is gone.
const char kHostClass[] = "qwtGridHost";

void registerHostClass(WNDPROC procedure)
{
    // A class name can be registered only once per module, so later hosts reuse the first
    // registration.
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kHostClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    done = true;
}
} // namespace

GridHost::GridHost(MessageRecorder* recorder) : recorder_(recorder)
{
    registerHostClass(Procedure);
    window_ = CreateWindowExA(0, kHostClass, "grid host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400, 300,
                              nullptr, nullptr, GetModuleHandleA(nullptr), this);
    EXPECT_NE(window_, nullptr);
}

GridHost::~GridHost()
{
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
}

std::vector<int> GridHost::Codes() const
{
    std::vector<int> codes;
    for (const Notification& n : notifications_)
        codes.push_back(n.code);
    return codes;
}

LRESULT CALLBACK GridHost::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // This message carries the pointer given to CreateWindowExA. Messages that come before it,
    // such as WM_GETMINMAXINFO, find no host yet, hence the null check below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* host = reinterpret_cast<GridHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // A menu or accelerator command has a zero lparam and goes to the default procedure.
    if (message == WM_COMMAND && host && lparam) {
        host->Command(wparam, lparam);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void GridHost::Command(WPARAM wparam, LPARAM lparam)
{
    Notification n{};
    // A wparam of 0x09160007 splits into code 0x916 and control id 7.
    n.code = HIWORD(wparam);
    n.id = LOWORD(wparam);
    n.grid = reinterpret_cast<HWND>(lparam);
    if (const uint32_t* args = rfGetNotifyArgs(n.grid, nullptr))
        memcpy(n.args, args, sizeof n.args);
    notifications_.push_back(n);
    if (recorder_) {
        char name[16];
        snprintf(name, sizeof name, "0x%X", n.code);
        recorder_->RecordEvent("host", name);
    }
    auto answer = answers_.find(n.code);
    // The answer is set before the action runs, because the action may destroy the grid window.
    if (answer != answers_.end())
        rfSetRC(n.grid, answer->second, nullptr);
    auto action = actions_.find(n.code);
    if (action != actions_.end())
        action->second(n.grid);
}

long HeapBlocks()
{
    qwstg_statistics s{};
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

RF_INSTANCE* CompileGrid(const char* syntax)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* instance = rfCompile(syntax, error, nullptr, 0);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// The heap is counted before the compile, so the instance's own blocks must be gone at the end as
// well.
GridWindow::GridWindow(GridHost& host, const char* syntax, DWORD style, int width, int height, int id)
    : blocks_before_(HeapBlocks())
{
    instance_ = CompileGrid(syntax);
    window_ = rfCreateWindowEx(0, "qwrf90", "", style, 0, 0, width, height, host.window(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, instance_);
    EXPECT_NE(window_, nullptr);
}

bool GridWindow::alive() const { return window_ && IsWindow(window_); }

GridWindow::~GridWindow()
{
    // A window the test already destroyed needs nothing more. Only when no window was ever made is
    // the instance freed directly.
    if (alive())
        DestroyWindow(window_);
    else if (!window_ && rfIsInstance(instance_))
        rfFree(instance_);
    EXPECT_EQ(HeapBlocks(), blocks_before_) << "the grid left blocks on the heap";
}

void PaintOnceWindowless(const char* syntax, int width, int height)
{
    RF_INSTANCE* grid = CompileGrid(syntax);
    if (!grid)
        return;
    // No window drives this grid, so setup, layout and row positions are called by hand before the
    // paint.
    rfSetupInstance(grid);
    rfSetScrollSteps(grid, width, height);
    rfLayoutPages(grid, nullptr);
    rfUpdateRowPositions(grid);
    RenderCanvas scratch(width, height, RGB(255, 255, 255));
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, scratch.dc());
    rfPaint(grid, &c);
    rfPaintContextEnd(&c);
    rfFree(grid);
}

} // namespace qwt
