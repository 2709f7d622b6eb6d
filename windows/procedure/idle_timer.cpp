// The Idle timers: a session that asked for the Idle event has one thread timer of a second,
// entered with the session in a process-wide table of 32 entries; at each tick the timer
// procedure fires the application's Idle event once the session has had no keyboard or mouse
// input for its Idle seconds (the window procedures stamp the input, FN_IdleStampInput).
#include <mutex>

#include "windows/windowlayer.h"

namespace {

struct IdleEntry {
    UINT_PTR timer;
    obthis* session;
};

constexpr int kIdleEntries = 32;
constexpr UINT kIdleTick = 1000;

std::mutex g_lock;
IdleEntry g_entries[kIdleEntries];

obthis* session_of_timer(UINT_PTR timer)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (const IdleEntry& e : g_entries)
        if (e.timer && e.timer == timer)
            return e.session;
    return nullptr;
}

void enter(UINT_PTR timer, obthis* s)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (IdleEntry& e : g_entries)
        if (!e.timer) {
            e = {timer, s};
            return;
        }
    // a full table keeps no entry: the timer ticks without firing
}

void forget(UINT_PTR timer)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (IdleEntry& e : g_entries)
        if (e.timer == timer)
            e = {};
}

}  // namespace

long QWAPI FN_IdleArm(obthis* s, long seconds)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec)
        return -1;
    if (seconds > 0) {
        rec->last_input_tick = GetTickCount();
        rec->idle_seconds = seconds;
        if (rec->idle_armed)
            return 1;
        const UINT_PTR timer = SetTimer(nullptr, 0, kIdleTick, FN_EvtTimerWnd);
        if (!timer)
            return -1;
        enter(timer, s);
        rec->idle_timer = timer;
        rec->idle_armed = 1;
        return 1;
    }
    if (!rec->idle_armed)
        return -1;
    const UINT_PTR timer = rec->idle_timer;
    forget(timer);
    rec->idle_timer = 0;
    rec->idle_armed = 0;
    return KillTimer(nullptr, timer) ? 1 : -1;
}

void CALLBACK FN_EvtTimerWnd(HWND, UINT, UINT_PTR timer, DWORD tick)
{
    obthis* s = session_of_timer(timer);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec || !rec->idle_armed || rec->idle_seconds <= 0 || !rec->application)
        return;
    if ((tick - rec->last_input_tick) / 1000 < static_cast<DWORD>(rec->idle_seconds))
        return;
    rec->last_input_tick = tick;
    FN_EvtFireSlot(s, rec->application, FN_SLOT_APP_IDLE);
}
