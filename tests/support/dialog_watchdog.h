// The dialog watchdog of the window tests: a thread that waits for a dialog ("#32770") of the
// test's UI thread, records its caption and the text and visibility of the controls it is told
// to look at, and presses a button; when no dialog comes within the time it gives up, and Seen()
// answers false. No test may block on a modal dialog: run the dialog with a watchdog armed.
//
//     qwt::DialogWatchdog dog({110, 111}, IDOK);    // look at controls 110 and 111, then press OK
//     rfShowErrorDialog(grid, "text");               // runs modally until the watchdog presses OK
//     ASSERT_TRUE(dog.Wait());
//     EXPECT_EQ(dog.Caption(), "Rowframe Error");
//     EXPECT_TRUE(dog.Control(111).visible);
#ifndef QW_TESTS_SUPPORT_DIALOG_WATCHDOG_H
#define QW_TESTS_SUPPORT_DIALOG_WATCHDOG_H

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qwt {

class DialogWatchdog {
public:
    static constexpr DWORD kPatience = 30000;
    struct ControlState {
        std::string text;
        bool visible = false;
        bool exists = false;
        bool enabled = false;
        bool checked = false; // BM_GETCHECK of a button
    };

    // Starts watching the calling thread's dialogs; button is the id pressed (WM_COMMAND).
    // The time is generous: a dialog it gives up on blocks the test until CTest's time-out, and
    // under a loaded whole run the shell's dialogs take seconds to come up.
    DialogWatchdog(std::vector<int> controls, int button, DWORD timeout_ms = kPatience);
    // The same, with a step run on the watchdog's thread once the dialog is there, before the
    // controls are read and the button pressed (it can type into the dialog with SendMessage).
    DialogWatchdog(std::vector<int> controls, int button, std::function<void(HWND dialog)> act,
                   DWORD timeout_ms = kPatience);
    ~DialogWatchdog();
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

    // Waits for the watch to end; true when a dialog was seen (and its button pressed).
    bool Wait();
    const std::string& Caption() const { return caption_; }
    ControlState Control(int id) const;
    // The window that owned the dialog when it was seen, and whether it was enabled then.
    HWND Owner() const { return owner_; }
    bool OwnerEnabled() const { return owner_enabled_; }

private:
    static DWORD WINAPI Run(void* self);
    void Watch();

    DWORD ui_thread_;
    std::vector<int> controls_;
    int button_;
    std::function<void(HWND)> act_;
    DWORD timeout_;
    HANDLE thread_ = nullptr;
    bool seen_ = false;
    std::string caption_;
    std::map<int, ControlState> states_;
    HWND owner_ = nullptr;
    bool owner_enabled_ = false;
};

} // namespace qwt

#endif
