// The Idle built-in and its timer: Idle(n) arms one thread timer per session, the timer procedure
// fires the application's Idle event once n seconds passed without input (ticks handed to it
// directly, so nothing waits), a new Idle counts from now, and Idle(0) stops the timer.
#include "tests/windows/event_fire_fixture.h"

#include "builtins/system/system_builtins.h"
#include "interpreter/interpreter.h"

namespace windowstest {
namespace {

// Drives Idle through the interpreter's calling convention, then calls the timer procedure by hand
// with chosen tick values. The session record links the two: Idle sets its timer id, armed flag
// and last input tick, and the procedure is given that id and a tick measured from that base. The
// recorder's call count shows whether an event fired, so the tests compare it before and after
// each tick.
class Idle : public EventFiring {
protected:
    // Idle(seconds): its integer answer.
    long idle(long seconds)
    {
        OT_DATA_NODE arg{static_cast<unsigned long>(seconds), OT_FLAGS_INLINE16, OT_TYPE_INT};
        ob_set_curr_rtinst_and_return(s, nullptr);
        ot_set_arglist(s, &arg, nullptr);
        EXPECT_EQ(fnIdle(s, 1), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group = 0;
        OT_RETURN_VAL* r = ot_take_return_val(s, &group);
        // The answer is the low 16 bits read as signed, so 0xFFFF becomes -1; -99 marks a missing
        // return value.
        return r ? static_cast<short>(r->node.data & 0xFFFF) : -99;
    }
    void TearDown() override
    {
        // Disarming needs the session, so it comes before the base class's teardown; rec is null
        // if setup did not get that far.
        if (rec && rec->idle_armed)
            FN_IdleArm(s, 0);
        EventFiring::TearDown();
    }
};

TEST_F(Idle, TheEventFiresOnceTheSecondsPassWithoutInput)
{
    EXPECT_EQ(idle(0), -1) << "no timer to stop";
    ASSERT_EQ(idle(60), 1);
    ASSERT_EQ(rec->idle_armed, 1);
    const UINT_PTR timer = rec->idle_timer;
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(idle(60), 1);
    EXPECT_EQ(rec->idle_timer, timer) << "a second Idle keeps the one timer";

    // Read after the second Idle call, since each successful call restarts the count.
    const DWORD start = rec->last_input_tick;
    const long calls = recorder().calls;
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer, start + 59999);
    EXPECT_EQ(recorder().calls, calls) << "59.999 seconds are not 60";
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer + 1, start + 60000);
    EXPECT_EQ(recorder().calls, calls) << "a timer of no session";
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer, start + 60000);
    EXPECT_EQ(recorder().calls, calls + 1);
    EXPECT_EQ(rec->last_input_tick, start + 60000) << "the count starts again";
    // Only 1000 ms after the restarted count, though 61 seconds after start.
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer, start + 61000);
    EXPECT_EQ(recorder().calls, calls + 1);

    EXPECT_EQ(idle(0), 1);
    EXPECT_EQ(rec->idle_armed, 0);
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer, start + 600000);
    EXPECT_EQ(recorder().calls, calls + 1) << "a stopped timer fires nothing";
    EXPECT_EQ(idle(-5), -1);
}

TEST_F(Idle, ANewIntervalTakesOverAndCountsFromNow)
{
    ASSERT_EQ(idle(5), 1);
    const UINT_PTR timer = rec->idle_timer;
    const long calls = recorder().calls;
    // A recognisable old tick, so that the restart by the next call shows.
    rec->last_input_tick = 1000;
    ASSERT_EQ(idle(2), 1);
    EXPECT_EQ(rec->idle_timer, timer);
    const DWORD start = rec->last_input_tick;
    EXPECT_NE(start, 1000u) << "Idle counts from now";
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer, start + 1999);
    EXPECT_EQ(recorder().calls, calls);
    // 2000 ms meets the new interval but not the earlier 5000.
    FN_EvtTimerWnd(nullptr, WM_TIMER, timer, start + 2000);
    EXPECT_EQ(recorder().calls, calls + 1) << "the new interval counts";
}

}  // namespace
}  // namespace windowstest
