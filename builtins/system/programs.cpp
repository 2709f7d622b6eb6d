// Run, Post and Send, Beep, Sleep, Timer, Yield and Restart: other programs, Windows messages, and
// the run of the application. A text that Post hands to a window is a copy the session keeps
// until the receiver can no longer read it.
// Relies on the built-in frame, the window layer's records and run control, and the sessions
// layer's request queue.
#include "builtins/system/system_builtins.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "sessions/sessions.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

constexpr long kBroadcast = 0xFFFF;
constexpr long kMostBeeps = 10;
constexpr DWORD kLongestSleep = 0xFFFFFFFEu;  // 0xFFFFFFFF would sleep for ever
constexpr UINT_PTR kWindowTimer = 1;
constexpr long kNothingProcessed = 0x40C73;
constexpr long kErrYieldClosed = 25005;

// The texts Post handed out, per session: each with the thread of the window it went to (0 for a
// broadcast or another thread's window, kept to the end of the run).
struct PostedText {
    char* text;
    DWORD thread;
};
std::mutex g_posted_lock;
std::map<obthis*, std::vector<PostedText>> g_posted;

// Frees the copies posted to this thread's windows once its queue holds no posted message.
void free_read_texts(obthis* s)
{
    if (HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE)
        return;
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(g_posted_lock);
    auto it = g_posted.find(s);
    if (it == g_posted.end())
        return;
    std::vector<PostedText>& texts = it->second;
    for (size_t i = 0; i < texts.size();) {
        if (texts[i].thread == self) {
            qwstg_fee(s->storage, texts[i].text);
            texts.erase(texts.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

char* keep_posted_text(obthis* s, const char* text, HWND window)
{
    char* copy = qwstg_strdup(s->storage, text, nullptr);
    if (!copy)
        return nullptr;
    DWORD thread = 0;
    if (window && reinterpret_cast<LONG_PTR>(window) != kBroadcast)
        thread = GetWindowThreadProcessId(window, nullptr);
    std::lock_guard<std::mutex> hold(g_posted_lock);
    g_posted[s].push_back({copy, thread});
    return copy;
}

// Post and Send over one body.
long post_or_send(obthis* s, bool post)
{
    if (!s || refused_in_secured_session(s, post ? "Post" : "Send"))
        return 0;
    int handle_null = 0, message_null = 0, word_null = 0;
    const long handle = ot_get_longarg(s, &handle_null);
    const long message = ot_get_intarg(s, &message_null);
    const long word = ot_get_longarg(s, &word_null);
    NodeArg last(s);
    bool null = handle_null || message_null || word_null || last.null();
    HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle));
    if (null || (handle != kBroadcast && !IsWindow(window))) {
        if (post)
            return return_bool(s, false, null);
        return null ? return_null_with(s, OT_TYPE_LONG, static_cast<unsigned long>(-1)) : return_long(s, -1, false);
    }
    LPARAM lparam = 0;
    const bool is_text = last.type() == OT_TYPE_STRING;
    if (!is_text)
        lparam = ot_convert_to_long(s, last.node());
    const UINT msg = static_cast<UINT>(static_cast<unsigned short>(message));
    if (!post) {
        if (is_text)
            lparam = reinterpret_cast<LPARAM>(last.text());
        return return_long(s, static_cast<long>(SendMessageA(window, msg, static_cast<WPARAM>(word), lparam)), false);
    }
    free_read_texts(s);
    if (is_text) {
        char* copy = keep_posted_text(s, last.text(), window);
        if (!copy)
            return return_bool(s, false, false);
        lparam = reinterpret_cast<LPARAM>(copy);
    }
    return return_bool(s, PostMessageA(window, msg, static_cast<WPARAM>(word), lparam) != 0, false);
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

void QWAPI FN_PostedTextsFree(obthis* s)
{
    std::lock_guard<std::mutex> hold(g_posted_lock);
    auto it = g_posted.find(s);
    if (it == g_posted.end())
        return;
    for (const PostedText& t : it->second)
        qwstg_fee(s->storage, t.text);
    g_posted.erase(it);
}

long QWAPI fnPost(obthis* s, unsigned long) { return post_or_send(s, true); }
long QWAPI fnSend(obthis* s, unsigned long) { return post_or_send(s, false); }

long QWAPI fnRun(obthis* s, unsigned long argc)
{
    if (!s || refused_in_secured_session(s, "Run"))
        return 0;
    NodeArg command(s);
    int state_null = 0;
    const long state = argc > 1 ? ot_get_simple_intarg(s, &state_null) : 0;
    if (command.null() || state_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    WORD show = SW_SHOWNORMAL;
    if (state == 1)
        show = SW_SHOWMINIMIZED;
    else if (state == 2)
        show = SW_SHOWMAXIMIZED;
    else if (state != 0)
        show = static_cast<WORD>(state);
    std::vector<char> line(command.text(), command.text() + std::strlen(command.text()) + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                        &startup, &process))
        return return_int(s, -1, false);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return return_int(s, 1, false);
}

long QWAPI fnBeep(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    const long count = ot_get_intarg(s, &null);
    if (null)
        return return_null_with(s, OT_TYPE_INT, 1);
    for (long i = 0; i < count && i < kMostBeeps; ++i)
        MessageBeep(MB_OK);
    return return_int(s, 1, false);
}

long QWAPI fnSleep(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    const long seconds = ot_get_longarg(s, &null);
    if (null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    if (seconds > 0) {
        const unsigned long long ms = static_cast<unsigned long long>(seconds) * 1000u;
        Sleep(ms > kLongestSleep ? kLongestSleep : static_cast<DWORD>(ms));
    }
    return return_int(s, 1, false);
}

long QWAPI fnTimer(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    float seconds = 0;
    int seconds_null = 0;
    ot_get_floatarg(s, &seconds, &seconds_null);
    OB_RTINST* object = nullptr;
    int object_null = 0;
    const bool with_window = argc > 1;
    if (with_window)
        ot_get_obinstarg(s, &object, &object_null);
    if (seconds_null || object_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    HWND window = nullptr;
    if (with_window) {
        CTLDATA* control = FN_CtlFromObInst(s, object);
        window = control ? control->hwnd : nullptr;
    } else {
        FN_RUNTIME_REC* rec = qw::windows::record_of(s);
        if (rec && rec->frame_window && FN_ActObjFindByHwnd(s, rec->frame_window))
            window = rec->frame_window;
    }
    if (!window)
        return return_int(s, -1, false);
    const float ms = seconds * 1000.0f;
    UINT interval = 0;
    if (ms >= 4294967296.0f)
        interval = 0xFFFFFFFFu;
    else if (ms > 0)
        interval = static_cast<UINT>(ms);
    const bool done = interval == 0 ? KillTimer(window, kWindowTimer) != 0
                                    : SetTimer(window, kWindowTimer, interval, nullptr) != 0;
    return return_int(s, done ? 1 : -1, false);
}

long QWAPI fnIdle(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    const long seconds = ot_get_simple_intarg(s, &null);
    if (null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    return return_int(s, FN_IdleArm(s, seconds), false);
}

long QWAPI fnYield(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    bool worked = false;
    // A failed step (no queue, a foreign thread) ends the run of requests as an empty queue does.
    for (long more = 1; more;) {
        more = 0;
        const long step = ob_execute_single_message(s, 0, 1, &more);
        if (step < 0 || step == kNothingProcessed)
            break;
        worked = true;
    }
    if (s->flags & OB_FLAG_PUMP_MESSAGES) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                rt_error(s, kErrYieldClosed);
                PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, reinterpret_cast<LPARAM>(s));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            worked = true;
        }
    }
    return return_bool(s, worked, false);
}

long QWAPI fnRestart(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    s->halt = 1;
    if (FN_RUNTIME_REC* rec = qw::windows::record_of(s))
        rec->restart = 1;
    FN_WndCloseAll(s, 1);
    return return_int(s, 1, false);
}

}  // extern "C"
