// The message recorder: thread hooks that note the messages of watched windows, the events the
// tests report, and the comparison with an expected table.
// Relies on user32's hooks only; nothing of the runtime.
#include "tests/support/message_recorder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace qwt {

namespace {

// Records the messages that watched windows of one thread receive, in one sequence with the events
// that tests report, and compares that sequence with an expected table. Hook procedures get no
// user pointer, so they reach the recorder through this variable, which is why only one can be
// active at a time. Both hooks feed Seen, which looks up the window's watched name and appends a
// step. FirstDifference then filters the recording and walks it beside the table, and Matches
// turns its text into a test result.
MessageRecorder* g_active = nullptr;

struct MessageNameRow {
    UINT message;
    const char* name;
};

// The messages a window test is likely to name; others print as numbers.
constexpr MessageNameRow kMessageNames[] = {
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"},
    {WM_ACTIVATE, "WM_ACTIVATE"},
    {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"},
    {WM_ENABLE, "WM_ENABLE"},
    {WM_SETREDRAW, "WM_SETREDRAW"},
    {WM_SETTEXT, "WM_SETTEXT"},
    {WM_GETTEXT, "WM_GETTEXT"},
    {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
    {WM_SETCURSOR, "WM_SETCURSOR"},
    {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
    {WM_SETFONT, "WM_SETFONT"},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_NOTIFY, "WM_NOTIFY"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_NCHITTEST, "WM_NCHITTEST"},
    {WM_NCPAINT, "WM_NCPAINT"},
    {WM_NCACTIVATE, "WM_NCACTIVATE"},
    {WM_GETDLGCODE, "WM_GETDLGCODE"},
    {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_SYSCHAR, "WM_SYSCHAR"},
    {WM_INITDIALOG, "WM_INITDIALOG"},
    {WM_COMMAND, "WM_COMMAND"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"},
    {WM_HSCROLL, "WM_HSCROLL"},
    {WM_VSCROLL, "WM_VSCROLL"},
    {WM_INITMENU, "WM_INITMENU"},
    {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
    {WM_MENUSELECT, "WM_MENUSELECT"},
    {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"},
    {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
    {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"},
    {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
    {WM_RBUTTONUP, "WM_RBUTTONUP"},
    {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
    {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
    {WM_MDICREATE, "WM_MDICREATE"},
    {WM_MDIDESTROY, "WM_MDIDESTROY"},
    {WM_MDIACTIVATE, "WM_MDIACTIVATE"},
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
    {WM_USER, "WM_USER"},
};

// The unsigned char parameter matters: tolower has undefined behaviour for the negative values a
// plain char can hold.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string describe(const Step& step, bool with_wparam)
{
    std::string s = "\"";
    s += step.window;
    s += "\" ";
    if (!step.event.empty())
        return s + "event " + step.event;
    s += MessageName(step.message);
    if (with_wparam && step.wparam) {
        char buf[32];
        snprintf(buf, sizeof buf, " wParam=0x%lX", static_cast<unsigned long>(*step.wparam));
        s += buf;
    }
    return s;
}

// The arguments are not interchangeable. An expected step without a wParam accepts any recorded
// one, while an expected step with a wParam needs the same value.
bool same(const Step& expected, const Step& got)
{
    return expected.window == got.window && expected.message == got.message && expected.event == got.event &&
           (!expected.wparam || expected.wparam == got.wparam);
}

}  // namespace

Step Event(const char* object, const char* event)
{
    // An event carries message 0. Its non-empty event text is what sets it apart from a message
    // step everywhere else.
    Step step(object, 0);
    step.event = event;
    return step;
}

Step Optional(Step step)
{
    step.optional = true;
    return step;
}

std::string MessageName(UINT message)
{
    for (const MessageNameRow& row : kMessageNames) {
        if (row.message == message)
            return row.name;
    }
    char buf[32];
    // WM_USER itself is found in the table, so the range starts above it: 0x0405 prints
    // "WM_USER+5", and 0x8001, past WM_APP, prints "0x8001".
    if (message > WM_USER && message < WM_APP)
        snprintf(buf, sizeof buf, "WM_USER+%u", message - WM_USER);
    else
        snprintf(buf, sizeof buf, "0x%04X", message);
    return buf;
}

MessageRecorder::MessageRecorder()
{
    // Checked before any hook is set, so this throw leaves nothing to undo.
    if (g_active)
        throw std::logic_error("a message recorder is already active");
    DWORD thread = GetCurrentThreadId();
    sent_hook_ = SetWindowsHookExA(WH_CALLWNDPROC, &OnCallWndProc, nullptr, thread);
    posted_hook_ = SetWindowsHookExA(WH_GETMESSAGE, &OnGetMessage, nullptr, thread);
    // The destructor does not run when a constructor throws, so a hook that did go in has to be
    // removed here.
    if (!sent_hook_ || !posted_hook_) {
        if (sent_hook_)
            UnhookWindowsHookEx(sent_hook_);
        if (posted_hook_)
            UnhookWindowsHookEx(posted_hook_);
        throw std::runtime_error("the message recorder's hooks cannot be installed");
    }
    g_active = this;
}

MessageRecorder::~MessageRecorder()
{
    UnhookWindowsHookEx(sent_hook_);
    UnhookWindowsHookEx(posted_hook_);
    g_active = nullptr;
}

void MessageRecorder::Watch(HWND window, const char* name) { windows_[window] = name; }

void MessageRecorder::WatchClass(const char* window_class, const char* name)
{
    // Windows compares class names without regard to case, so the key is stored in lower case and
    // Seen lowers the name it looks up.
    classes_[lower(window_class)] = name;
}

void MessageRecorder::Also(std::initializer_list<UINT> messages)
{
    // These messages take part in every comparison even if the expected table does not name them,
    // so an unexpected one counts as a difference.
    also_.insert(messages.begin(), messages.end());
}

void MessageRecorder::RecordEvent(const char* object, const char* event)
{
    steps_.push_back(qwt::Event(object, event));
}

void MessageRecorder::Clear() { steps_.clear(); }

// Searches the whole recording, including messages that a comparison would leave out.
bool MessageRecorder::ActivationChanged(const char* name) const
{
    for (const Step& step : steps_) {
        if (step.event.empty() && step.window == name &&
            (step.message == WM_ACTIVATE || step.message == WM_ACTIVATEAPP))
            return true;
    }
    return false;
}

void MessageRecorder::Seen(HWND window, UINT message, WPARAM wparam)
{
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        // With no class watched, the class name is not even asked for. This runs for every message
        // of the thread, most of which may belong to unwatched windows.
        if (classes_.empty())
            return;
        char name[256];
        if (!GetClassNameA(window, name, sizeof name))
            return;
        auto cls = classes_.find(lower(name));
        if (cls == classes_.end())
            return;
        // The first match by class enters the handle among the watched windows, so later messages
        // are found directly. Watching by class also catches messages sent during creation, before
        // the test has a handle.
        it = windows_.emplace(window, cls->second).first;
    }
    steps_.emplace_back(it->second.c_str(), message, wparam);
    // The handle may come back for another window.
    if (message == WM_NCDESTROY)
        windows_.erase(it);
}

LRESULT CALLBACK MessageRecorder::OnCallWndProc(int code, WPARAM wparam, LPARAM lparam)
{
    // This hook runs before the window procedure, so a message stands in the recording ahead of
    // whatever its handling sends.
    if (code == HC_ACTION && g_active) {
        const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lparam);
        g_active->Seen(cwp->hwnd, cwp->message, cwp->wParam);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK MessageRecorder::OnGetMessage(int code, WPARAM wparam, LPARAM lparam)
{
    // A look with PM_NOREMOVE would record the same message twice.
    if (code == HC_ACTION && wparam == PM_REMOVE && g_active) {
        const auto* msg = reinterpret_cast<const MSG*>(lparam);
        // Messages posted to the thread itself have no window and so no name to record.
        if (msg->hwnd)
            g_active->Seen(msg->hwnd, msg->message, msg->wParam);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Returns an empty text when the recording matches, otherwise a description of the first mismatch
// with its surroundings.
std::string MessageRecorder::FirstDifference(const std::vector<Step>& expected) const
{
    // Only messages that the table names or Also added are compared; the rest are dropped as
    // noise. Events are always kept.
    std::set<UINT> compared = also_;
    for (const Step& step : expected) {
        if (step.event.empty())
            compared.insert(step.message);
    }
    std::vector<const Step*> got;
    for (const Step& step : steps_) {
        if (!step.event.empty() || compared.count(step.message))
            got.push_back(&step);
    }

    // An optional step that does not match is skipped without using up a recorded one: A, optional
    // B, C matches a recording of A, C. There is no going back, so optional A followed by A fails
    // against a single A.
    size_t i = 0, j = 0;
    while (i < expected.size()) {
        if (j < got.size() && same(expected[i], *got[j])) {
            ++i;
            ++j;
        } else if (expected[i].optional) {
            ++i;
        } else {
            break;
        }
    }
    // Recorded steps left over after the table's end are a difference too.
    if (i == expected.size() && j == got.size())
        return "";

    std::string s = "step " + std::to_string(j + 1) + ": expected ";
    // The recorded wParam is shown in the headline only if the expected step asks for one.
    bool wparam = i < expected.size() && expected[i].wparam;
    s += i < expected.size() ? describe(expected[i], true) : "the end";
    s += ", got ";
    s += j < got.size() ? describe(*got[j], wparam) : "the end of the recording";
    s += "\nrecorded (compared messages and every event):";
    // Shows up to three steps on either side of the mismatch: with j at 5 among 20 steps, numbers
    // 3 to 9 are listed and 6 is marked. The test on j keeps the unsigned subtraction from
    // wrapping.
    size_t from = j > 3 ? j - 3 : 0;
    size_t to = std::min(got.size(), j + 4);
    for (size_t k = from; k < to; ++k)
        s += "\n  " + std::string(k == j ? "> " : "  ") + std::to_string(k + 1) + " " + describe(*got[k], true);
    if (to < got.size())
        s += "\n    ...";
    return s;
}

::testing::AssertionResult MessageRecorder::Matches(const std::vector<Step>& expected) const
{
    std::string difference = FirstDifference(expected);
    if (difference.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

void MessageRecorder::Pump()
{
    MSG msg;
    // Removing each message is what lets OnGetMessage record it. Characters that TranslateMessage
    // posts are picked up by a later turn, and the loop ends once the queue is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void RecordEvent(const char* object, const char* event)
{
    // Does nothing without an active recorder, so shared test code can report events
    // unconditionally.
    if (g_active)
        g_active->RecordEvent(object, event);
}

void PlaceCursor(int x, int y)
{
    SetCursorPos(x, y);
    // Makes at least three rounds even if the position is right at once, so that messages arriving
    // slightly later are dispatched too. After 100 rounds of 5 ms, about half a second, it returns
    // without reporting whether the cursor got there.
    for (int i = 0; i < 100; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        POINT at = {};
        GetCursorPos(&at);
        if (at.x == x && at.y == y && i >= 2)
            return;
        Sleep(5);
    }
}

}  // namespace qwt
