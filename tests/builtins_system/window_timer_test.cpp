// Timer and Idle on a builder-made executable's session: timer 1 of the given window object's
// window, or of the current top window, fires the window's Timer event, whose routine (native
// here) sees the window's own object, and an interval of 0 kills the timer; Idle's thread timer
// fires the application's Idle event through a real WM_TIMER.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "builtins/system/system_builtins.h"
#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/executable_session.h"
#include "windows/records/layer_state.h"
#include "tests/support/box_answer.h"

namespace {

constexpr unsigned short kWindowClassId = 0x8001;

// The windows whose Timer event ran, in order.
std::vector<HWND>& fired()
{
    static std::vector<HWND> windows;
    return windows;
}

long& idle_events()
{
    static long count = 0;
    return count;
}

class WindowTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fired().clear();
        idle_events() = 0;
        qw::qwcore::install_wiring();
        char module[MAX_PATH];
        GetModuleFileNameA(nullptr, module, MAX_PATH);
        qwlib::Typedef t;
        t.cls("tapp", 0x8000)
            .super(qwlib::kSysApplication)
            .event("idle", qwlib::kNoEvent)
            .sysdll(module, "idle_event@8")
            .vtable(20);
        t.cls("w_timed", kWindowClassId)
            .super(qwlib::kSysWindow)
            .event("timer", qwlib::sysevent_id("qwm_timer"))
            .sysdll(module, "timer_event@8");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("tapp");
        g.glbsyms.push_back({"tapp", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.glbsyms.push_back({"w_timed", 0xFFFF, 0, kWindowClassId, qwlib::kDeclClass});
        g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.glbsyms.push_back({"window", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        qwlib::Library lib;
        lib.add("tapp.apl", g.serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe("tapp.apl").serialize());
        ASSERT_TRUE(session_.start(lib, "wtimer"));
        s = session_.s;
        rec = session_.rec;
    }
    void TearDown() override
    {
        if (rec && rec->idle_armed)
            FN_IdleArm(s, 0);
        session_.destroy_windows();
        session_.stop();
        for (MSG msg; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) {
        }
    }

    HWND open_window() { return session_.open_window(kWindowClassId); }
    static OT_DATA_NODE object_of(HWND window)
    {
        return {reinterpret_cast<unsigned long>(FN_CtlFromHwnd(window)->object), OT_FLAGS_APART, kWindowClassId};
    }
    static OT_DATA_NODE seconds(float v)
    {
        OT_DATA_NODE n = {0, OT_FLAGS_REAL, OT_TYPE_REAL};
        static_assert(sizeof(float) == sizeof(unsigned long));
        memcpy(&n.data, &v, sizeof v);
        return n;
    }
    int timer(std::vector<OT_DATA_NODE> args)
    {
        const OT_RETURN_VAL r = qwt::call_builtin(s, fnTimer, std::move(args));
        return static_cast<short>(r.node.data & 0xFFFF);
    }
    // Dispatches the thread's messages until the condition holds (at most 5 seconds).
    template <class Condition>
    static bool pump_until(Condition done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
                DispatchMessageA(&m);
            if (!done())
                Sleep(10);
        }
        return done();
    }
    static bool events_ran(size_t n)
    {
        return pump_until([n] { return fired().size() >= n; });
    }

    windowstest::ExecutableSession session_;
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;

private:
    qwt::BoxAnswer boxes_;  // message boxes answered while the fixture lives
};

TEST_F(WindowTimer, TheTimerEventReachesTheScriptOfTheWindowItWasSetOn)
{
    HWND first = open_window(), second = open_window();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(timer({seconds(0.02f), object_of(second)}), 1);
    ASSERT_TRUE(events_ran(1));
    EXPECT_EQ(fired()[0], second) << "the given window, not the top one";
    EXPECT_EQ(timer({seconds(0.0f), object_of(second)}), 1);
    EXPECT_FALSE(KillTimer(second, 1)) << "already killed";

    // Without a window object: the current top window, when it is a live object of the session.
    rec->frame_window = first;
    fired().clear();
    EXPECT_EQ(timer({seconds(0.02f)}), 1);
    ASSERT_TRUE(events_ran(1));
    EXPECT_EQ(fired()[0], first);
    // The pump may have run a late activation of the other window, which makes that one the top.
    rec->frame_window = first;
    EXPECT_EQ(timer({seconds(0.0005f)}), 1) << "half a millisecond is no interval: it kills";
    EXPECT_FALSE(KillTimer(first, 1));
    EXPECT_EQ(timer({seconds(0.0f)}), -1) << "nothing left to kill";

    rec->frame_window = nullptr;
    EXPECT_EQ(timer({seconds(1.0f)}), -1) << "no window";
}

// Idle(1): the one-second thread timer's WM_TIMER, dispatched by the thread's pump, finds the
// second without input passed and fires the application's Idle event; Idle(0) stops it.
TEST_F(WindowTimer, IdleFiresTheApplicationsEventThroughItsThreadTimer)
{
    const OT_RETURN_VAL armed = qwt::call_builtin(s, fnIdle, {{1, OT_FLAGS_INLINE16, OT_TYPE_INT}});
    ASSERT_EQ(static_cast<short>(armed.node.data & 0xFFFF), 1);
    ASSERT_TRUE(rec->idle_armed);
    EXPECT_TRUE(pump_until([] { return idle_events() >= 1; }));
    const OT_RETURN_VAL stopped = qwt::call_builtin(s, fnIdle, {{0, OT_FLAGS_INLINE16, OT_TYPE_INT}});
    EXPECT_EQ(static_cast<short>(stopped.node.data & 0xFFFF), 1);
    EXPECT_FALSE(rec->idle_armed);
}

}  // namespace

// The native routine of the application's Idle event.
extern "C" __declspec(dllexport) long __stdcall idle_event(obthis* s, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    ++idle_events();
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

// The native routine of the window class's Timer event: the window of the object it runs on.
extern "C" __declspec(dllexport) long __stdcall timer_event(obthis* s, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    CTLDATA* control = FN_CtlFromObInst(s, s->instance);
    fired().push_back(control ? control->hwnd : nullptr);
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}
