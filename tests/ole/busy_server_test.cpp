// Automation calls to the busy out-of-process server (standins/busyserver, registered as a local
// server by a fixture), through the automation built-ins and the thread's message filter under
// the platform's OLE32 and rpcss: while a call waits on the server's blocked method, paint
// messages are dispatched and input of the first 3 s is left for the script, and a call that
// outlasts the automation time-out is cancelled and the built-in raises the call's runtime error.
//
// Two answers of the filter cannot be reached through this Wine, and runtime_test.cpp asks the
// filter for them directly: its OLE32 runs a call the server's filter rejects
// (SERVERCALL_RETRYLATER) at once ("retry call later not implemented"), so RetryRejectedCall is
// never asked (the retry test stops there); and once input waits unprocessed in the queue, nothing
// later in the call (a paint, a click 3.5 s in) reaches MessagePending, so late input is never
// offered to be thrown away.
#include "tests/builtins/builtin_call.h"
#include "tests/ide/fixture.h"

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "interpreter/values/errors.h"
#include "ole/ole.h"
#include "standins/busyserver/busy_server.h"
#include "tests/support/wait_until.h"

namespace {

constexpr char kBusy[] = "n_busy";
constexpr long kCallError = 35;  // "Error calling external object function %s", 20535 as scripts see it

// The test thread's window: it counts the paints dispatched to it and when the last came.
std::atomic<int> g_paints{0};
LRESULT CALLBACK Counting(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        ++g_paints;
        ValidateRect(window, nullptr);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Each test runs on a thread of its own, through the built-ins of the shipped qwcore.dll (the
// copy whose OLE record the object's constructor makes): the thread's first OLE record registers
// the one message filter of its apartment, so that no filter of an earlier test's record answers
// in its place.
class BusyServer : public idetest::QueryTest, public qwt::ErrorRecorder {
protected:
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        qwlib::Typedef t;
        t.cls(kBusy, 0x8000).super(16512);
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g(kBusy);
        g.glbsyms.push_back({kBusy, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        entries.push_back({std::string(kBusy) + ".udo", g.serialize()});
    }
    static qwt::Builtin Core(const char* name)
    {
        HMODULE core = GetModuleHandleA("qwcore.dll");
        return core ? reinterpret_cast<qwt::Builtin>(reinterpret_cast<void*>(GetProcAddress(core, name))) : nullptr;
    }
    // The body on a thread of its own, with the object connected to the server and a window that
    // counts its paints; both gone afterwards.
    template <class Body>
    void OnItsOwnThread(Body body)
    {
        std::thread([&] {
            unsigned short group_id = 0;
            object_ = ob_create_obinst(s(), ob_global_reference(s(), kBusy, &group_id));
            ASSERT_NE(object_, nullptr);
            invoke_ = Core("QWROI_Invoke_Method");
            set_timeout_ = Core("QWROI_DispatchersysSetAutomationTimeOut");
            ASSERT_TRUE(invoke_ && set_timeout_ && Core("QWROI_New_Object"));
            if (!ob_get_field_data(s(), object_, 1)->data)
                qwt::call_builtin(s(), Core("QWROI_Create_Object"), {}, object_);
            const OT_DATA_NODE name = {reinterpret_cast<unsigned long>(ob_dup_string(s(), QWS_BUSY_PROGID)),
                                       OT_FLAGS_APART, OT_TYPE_STRING};
            ASSERT_EQ(static_cast<short>(qwt::call_builtin(s(), Core("QWROI_New_Object"), {name}, object_).node.data), 0);
            WNDCLASSA c{};
            c.lpfnWndProc = Counting;
            c.hInstance = GetModuleHandleA(nullptr);
            c.lpszClassName = "QwBusyCallWindow";
            RegisterClassA(&c);
            window_ = CreateWindowA("QwBusyCallWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                    c.hInstance, nullptr);
            UpdateWindow(window_);
            Drain();
            body();
            if (helper_.joinable())
                helper_.join();
            SetTimeOut(0);
            DestroyWindow(window_);
            ob_destroy_obinst(s(), object_);
            object_ = nullptr;
        }).join();
    }
    void SetTimeOut(long milliseconds)
    {
        const OT_DATA_NODE value = {static_cast<unsigned long>(milliseconds), OT_FLAGS_INLINE32, OT_TYPE_LONG};
        qwt::call_builtin(s(), set_timeout_, {value}, object_);
    }
    // The method with long arguments through the built-in: its answer and the result's value.
    long Call(const char* method, std::vector<long> arguments, long* answer)
    {
        OB_NARRAY* args = ot_array_create_unbounded(s(), (static_cast<unsigned long>(OT_TYPE_ANY) << 16) | 0xFFFF, 0);
        for (size_t i = 0; i < arguments.size(); ++i)
            *ot_array_index(s(), args, static_cast<unsigned long>(i)) = {static_cast<unsigned long>(arguments[i]),
                                                                         OT_FLAGS_INLINE32, OT_TYPE_LONG};
        const OT_DATA_NODE name = {reinterpret_cast<unsigned long>(ob_dup_string(s(), method)), OT_FLAGS_APART,
                                   OT_TYPE_STRING};
        const OT_DATA_NODE list = {reinterpret_cast<unsigned long>(args), OT_FLAGS_ARRAY, OT_TYPE_ANY};
        const OT_DATA_NODE count = {static_cast<unsigned long>(arguments.size()), OT_FLAGS_INLINE32, OT_TYPE_ULONG};
        const OT_RETURN_VAL r = qwt::call_builtin(s(), invoke_, {name, count, list}, object_, answer);
        return static_cast<long>(r.node.data);
    }
    // Another thread's doings while the call waits: at each time (ms from now) the window is
    // repainted, or a click is posted to it.
    struct Step {
        DWORD at;
        bool click;
    };
    void Meanwhile(std::vector<Step> steps)
    {
        HWND w = window_;
        helper_ = std::thread([w, steps] {
            const DWORD start = GetTickCount();
            for (const Step& step : steps) {
                const DWORD now = GetTickCount() - start;
                if (step.at > now)
                    Sleep(step.at - now);
                if (step.click)
                    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                else
                    InvalidateRect(w, nullptr, TRUE);
            }
        });
    }
    bool ClickWaits()
    {
        MSG m;
        return PeekMessageA(&m, window_, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != 0;
    }
    void Drain()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }

    OB_RTINST* object_ = nullptr;
    HWND window_ = nullptr;
    std::thread helper_;
    qwt::Builtin invoke_ = nullptr, set_timeout_ = nullptr;
};

// While the server's method blocks, a repaint of the window is dispatched, and a click queued in
// the first 3 s of the call is neither dispatched nor thrown away: it waits for the script. The
// server holds the call until another thread has seen the paint dispatched (only the call's wait
// dispatches this thread's messages) and queued the click.
TEST_F(BusyServer, PaintsGoOnWhileACallWaitsAndEarlyInputWaits)
{
    OnItsOwnThread([&] {
        g_paints = 0;
        HANDLE release = CreateEventA(nullptr, FALSE, FALSE, QWS_BUSY_RELEASE);
        ASSERT_NE(release, nullptr);
        bool painted = false;
        HWND w = window_;
        helper_ = std::thread([&painted, w, release] {
            InvalidateRect(w, nullptr, TRUE);
            // At least the one asked for: on a shared display other programs' windows may uncover
            // this one and ask for more.
            painted = qwt::WaitUntil([] { return g_paints >= 1; });
            PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            SetEvent(release);
        });
        long answer = 0;
        EXPECT_EQ(Call("Block", {static_cast<long>(qwt::kWaitBound)}, &answer), static_cast<long>(qwt::kWaitBound));
        EXPECT_EQ(answer, 1);
        helper_.join();
        CloseHandle(release);
        EXPECT_TRUE(painted) << "the repaint, during the call";
        EXPECT_TRUE(ClickWaits());
        Drain();
    });
}

// A call the server rejects for 300 ms is retried, at once and then every 300 ms, and answers once
// the server takes it. Where the platform runs a rejected call at once instead (this Wine), the
// call takes no time: the test says so and stops.
TEST_F(BusyServer, ARejectedCallIsRetriedUntilTheServerTakesIt)
{
    OnItsOwnThread([&] {
        long answer = 0;
        Call("RejectFor", {300}, &answer);
        const DWORD start = GetTickCount();
        EXPECT_EQ(Call("Echo", {5}, &answer), 5);
        const DWORD took = GetTickCount() - start;
        EXPECT_EQ(answer, 1);
        if (took < 300)
            GTEST_SKIP() << "the platform ran the rejected call at once, asking no filter";
        EXPECT_GT(Call("Rejections", {}, &answer), 1) << "retried";
    });
}

// A call still waiting after the automation time-out (1000 ms) is cancelled at the first message
// that arrives then; the built-in raises the call's error, and the method is not sent again in
// another form (as a property read, which would run it a second time); the server goes on
// serving. This Wine ends a cancelled call only once its server has answered (and then fails it
// with RPC_E_CALL_CANCELED), so the call takes the server's time, once.
TEST_F(BusyServer, ACallThatOutlastsTheTimeOutIsCancelled)
{
    OnItsOwnThread([&] {
        long answer = 1;
        const long blocks = Call("Blocks", {}, &answer);
        SetTimeOut(1000);
        Meanwhile({{400, false}, {800, false}, {1200, false}, {1600, false}, {2000, false}});
        const DWORD start = GetTickCount();
        Call("Block", {2500}, &answer);
        const DWORD took = GetTickCount() - start;
        EXPECT_EQ(answer, 0);
        RT_ERROR_STRUCT* raised = rt_take_pending_error(s());
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(raised->number, kCallError);
        rt_free_error_struct(s(), raised);
        EXPECT_GE(took, 1000u);
        helper_.join();
        SetTimeOut(0);
        EXPECT_EQ(Call("Blocks", {}, &answer), blocks + 1) << "the blocked method ran once";
        EXPECT_EQ(Call("Echo", {7}, &answer), 7);
        EXPECT_EQ(answer, 1);
    });
}

}  // namespace
