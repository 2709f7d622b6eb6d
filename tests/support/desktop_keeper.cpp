// Keeps the Wine prefix's desktop open for a whole test run: scripts/test starts it, detached from
// every test's output, before the tests, and stops it after them. Wine closes a desktop a second
// after the last program left it, and the desktop's own process (explorer.exe) ends; the next test
// program to use a window starts a new one, which inherits that program's standard output and
// error. CTest then waited for the desktop's process to end, a gap of a second with no window
// program anywhere in the run, before it took that test as ended: tens of seconds, and under load
// up to the test's time-out. The desktop must be up before the first test starts (else that test
// starts it, and this program's window keeps it, and that test's output, open for the whole run):
// once it is, the file named by the argument is made, for which scripts/test waits. Relies on
// user32 and kernel32 only.
#include <windows.h>

int main(int argc, char** argv)
{
    // A message-only window: the thread stays a user of the desktop, and nothing shows.
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // The desktop's window, made by the desktop's process, which this call starts and waits for.
    if (!window || !IsWindow(GetDesktopWindow()))
        return 1;
    if (argc > 1) {
        HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
