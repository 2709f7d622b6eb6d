// The host of grid window tests: a parent window standing in for the window layer, and the grid
// fixture that makes a grid window from a syntax text under it.
//
//     qwt::GridHost host;                              // a hidden top-level window of its own class
//     host.Answer(0x916, 1);                           // the host's answer to a code (rfSetRC)
//     host.OnNotify(0x916, [](HWND grid) { DestroyWindow(grid); });   // runs inside the notification
//     qwt::GridWindow grid(host, kSyntax);            // rfCompile + rfCreateWindowEx under the host
//     SendMessageA(grid.window(), WM_KEYDOWN, 'A', 0);
//     EXPECT_EQ(host.Codes(), (std::vector<int>{0x916}));
//
// Every WM_COMMAND a grid sends the host is recorded with its code (high word), control id (low
// word), grid window and a copy of the six notification words (rfGetNotifyArgs); with a message
// recorder given, it is also recorded there as the event "0x916" of the object "host". The grid
// fixture checks at its end that the heap holds as many blocks as before the grid was compiled.
#ifndef QW_TESTS_SUPPORT_GRID_HOST_H
#define QW_TESTS_SUPPORT_GRID_HOST_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct RF_INSTANCE;

namespace qwt {

class MessageRecorder;

struct Notification {
    int code;
    int id;
    HWND grid;
    uint32_t args[6];
};

class GridHost {
public:
    explicit GridHost(MessageRecorder* recorder = nullptr);
    ~GridHost();
    GridHost(const GridHost&) = delete;
    GridHost& operator=(const GridHost&) = delete;

    HWND window() const { return window_; }
    void Answer(int code, long answer) { answers_[code] = answer; }
    void OnNotify(int code, std::function<void(HWND grid)> action) { actions_[code] = std::move(action); }
    const std::vector<Notification>& Notifications() const { return notifications_; }
    std::vector<int> Codes() const;
    void Clear() { notifications_.clear(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void Command(WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    MessageRecorder* recorder_;
    std::map<int, long> answers_;
    std::map<int, std::function<void(HWND)>> actions_;
    std::vector<Notification> notifications_;
};

// The heap's blocks in use (qwstg_stat of the process heap).
long HeapBlocks();

// A grid compiled from a syntax text in a window of class qwrf90 under the host; the window is
// destroyed at the end unless the test destroyed it, and the heap count must be back.
class GridWindow {
public:
    GridWindow(GridHost& host, const char* syntax, DWORD style = WS_CHILD | WS_VISIBLE, int width = 200,
               int height = 100, int id = 7);
    ~GridWindow();
    GridWindow(const GridWindow&) = delete;
    GridWindow& operator=(const GridWindow&) = delete;

    HWND window() const { return window_; }
    RF_INSTANCE* instance() const { return instance_; }
    bool alive() const;

private:
    long blocks_before_;
    RF_INSTANCE* instance_ = nullptr;
    HWND window_ = nullptr;
};

// The instance a syntax text compiles to (null with the message as a test failure).
RF_INSTANCE* CompileGrid(const char* syntax);

// Paints a windowless grid of the syntax once into a scratch canvas: what the system keeps for the
// process at the first text it draws (the font caches on the process heap) is made before a grid
// window's heap count starts.
void PaintOnceWindowless(const char* syntax, int width, int height);

} // namespace qwt

#endif
