// Timing objects: Start and Stop with their interval checks, the timer event run on the thread
// that pumps its messages, and an object destroyed while its timer runs.
#include "tests/ide/fixture.h"

#include <deque>
#include <string>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "tests/support/routine_call.h"

namespace {

using Routine = qwt::NativeRoutine;

// The class reference n_timer names as its ancestor, which lets the tests run Start and Stop on an
// n_timer object.
constexpr unsigned short kTiming = 16619;

// The timer event of n_timer counts its runs here.
OT_DATA_NODE g_ticks = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};

class Timers : public idetest::QueryTest {
protected:
    // Adds a library entry holding n_timer, so SetUp can find the class by name and create it like
    // one of a program.
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        qwlib::Typedef t;
        // The script holds the address of g_ticks as a numeric constant, and each timer event
        // increments the long behind it. The counter must therefore stay an object with a fixed
        // address for the whole run.
        t.cls("n_timer", 0x8000)
            .super(kTiming)
            .event("timer", qwlib::kNoEvent)
            .code("SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_ticks)) +
                  "L\n SM_INCR_LONG 0 0\n SM_RETURN 0 0");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("n_timer");
        g.glbsyms.push_back({"n_timer", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        entries.push_back({"n_timer.udo", g.serialize()});
    }
    // The base SetUp comes first because s() is used below. g_ticks is a global shared by the
    // tests, so it goes back to 0 here.
    void SetUp() override
    {
        QueryTest::SetUp();
        g_ticks.data = 0;
        unsigned short group_id = 0;
        timer = ob_create_obinst(s(), ob_global_reference(s(), "n_timer", &group_id));
        ASSERT_NE(timer, nullptr);
    }
    // A test that destroyed the object itself leaves timer null. Otherwise Stop comes before the
    // destruction, and its result is ignored because -1 only means that the timer was already
    // stopped.
    void TearDown() override
    {
        if (timer) {
            call(timer_Stop, timer);
            ob_destroy_obinst(s(), timer);
        }
        QueryTest::TearDown();
    }

    // The result is cut to 16 bits and read as signed, so a data value of 0xFFFF comes back as -1.
    long call(Routine routine, OB_RTINST* on, std::vector<OT_DATA_NODE> args = {})
    {
        const OT_RETURN_VAL r = qwt::call_routine(s(), routine, on, std::move(args));
        EXPECT_EQ(r.node.type, OT_TYPE_INT);
        return static_cast<short>(r.node.data);
    }
    // The argument node carries the address of the double, not its value, so the number is first
    // stored in doubles_. With null set, the flag is added while the address stays valid.
    long start(double seconds, bool null = false)
    {
        doubles_.push_back(seconds);
        return call(timer_Start, timer,
                    {{reinterpret_cast<unsigned long>(&doubles_.back()),
                      static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0)), OT_TYPE_DOUBLE}});
    }
    // Pumps this thread's messages for the time given, or until the ticks reach the count.
    static void pump(DWORD ms, long until = -1)
    {
        // The signed difference keeps the deadline right when the tick count wraps: with end at
        // 0x10 and the clock at 0xFFFFFFF0, it is 0x20, so 32 ms remain.
        const DWORD end = GetTickCount() + ms;
        while (static_cast<long>(end - GetTickCount()) > 0 && (until < 0 || static_cast<long>(g_ticks.data) < until)) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            // Waits at most 10 ms, so the deadline is looked at again even when no message comes.
            // The count is checked only between batches and may overshoot until, hence the tests'
            // EXPECT_GE.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    bool running() { return ob_get_int_field(s(), timer, 1) != 0; }
    double interval()
    {
        OT_DATA_NODE n = {};
        ob_get_field(s(), timer, 2, &n);
        return ot_node_is_null(&n) || !n.data ? -1 : *static_cast<double*>(ot_node_ptr(&n));
    }
    // The timer manager's entries.
    static int entries()
    {
        // Returns -1 when the manager can't be had, which no check for 0 or 1 mistakes for a
        // count. The list is walked under the manager's own lock.
        OB_TIMER_MGR* m = nullptr;
        if (ob_get_timer_object_mgr(&m) != 0)
            return -1;
        int n = 0;
        EnterCriticalSection(&m->lock);
        for (OB_TIMER_NODE* node = m->first; node; node = node->next)
            ++n;
        LeaveCriticalSection(&m->lock);
        return n;
    }

    OB_RTINST* timer = nullptr;

private:
    // A deque, because push_back leaves the addresses of earlier elements valid; a vector could
    // move them.
    std::deque<double> doubles_;
};

TEST_F(Timers, TicksRunTheTimerEventUntilStopped)
{
    EXPECT_EQ(start(0.01), 1);
    EXPECT_TRUE(running());
    EXPECT_DOUBLE_EQ(interval(), 0.01);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(start(0.01), -1);  // already running
    pump(3000, 3);
    EXPECT_GE(static_cast<long>(g_ticks.data), 3);
    EXPECT_EQ(call(timer_Stop, timer), 1);
    EXPECT_FALSE(running());
    EXPECT_EQ(entries(), 0);
    const unsigned long ticks = g_ticks.data;
    pump(100);
    EXPECT_EQ(g_ticks.data, ticks);
    EXPECT_EQ(call(timer_Stop, timer), -1);  // stopped
}

TEST_F(Timers, TheShortestIntervalTicksToo)
{
    // 0.0001 s asks for a 0 ms timer, which the system runs at its own shortest period.
    EXPECT_EQ(start(0.0001), 1);
    pump(3000, 2);
    EXPECT_GE(static_cast<long>(g_ticks.data), 2);
    EXPECT_EQ(call(timer_Stop, timer), 1);
}

TEST_F(Timers, Intervals)
{
    // The limit is an unsigned 32-bit count of milliseconds: 4294967.295 s gives 4294967295, the
    // largest that fits, and 4294967.296 s gives 2^32 and is refused. Each accepted row is stopped
    // again, or the next start would answer -1 for a running timer.
    const struct {
        double seconds;
        bool null;
        long result;
    } rows[] = {
        {0.01, true, -1}, {0, false, -1}, {-1, false, -1}, {4294967.296, false, -1},
        {4294967.295, false, 1}, {0.0001, false, 1},  // 0 ms: Windows' shortest
    };
    for (const auto& row : rows) {
        EXPECT_EQ(start(row.seconds, row.null), row.result) << row.seconds;
        EXPECT_EQ(running(), row.result == 1) << row.seconds;
        if (row.result == 1) {
            EXPECT_EQ(call(timer_Stop, timer), 1);
        }
    }
}

TEST_F(Timers, ObjectDestroyedWhileRunningLeavesAtTheNextTick)
{
    EXPECT_EQ(start(0.01), 1);
    EXPECT_EQ(entries(), 1);
    ob_destroy_obinst(s(), timer);
    // Keeps TearDown from stopping and destroying the object a second time.
    timer = nullptr;
    const unsigned long ticks = g_ticks.data;
    const DWORD end = GetTickCount() + 3000;
    // Destruction alone need not remove the manager's entry; a later tick does, so messages are
    // pumped until it is gone or 3 seconds pass. The unchanged count then shows that the event
    // never ran for the dead object.
    while (entries() != 0 && static_cast<long>(end - GetTickCount()) > 0)
        pump(20);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(g_ticks.data, ticks);
}

}  // namespace
