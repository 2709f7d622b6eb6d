// An event fired at a window object with a script, as the window layer fires one for a message:
// FN_EvtFire finds the object's event for the system event, builds its typed arguments from the
// message's parameters and runs its script, which counts the run and hands back the x position
// (in the window's units).
// The window lives in a session loaded from a builder-made executable, as the launcher loads one.
// The reference is the same work in C++ (a handler found in the object's table by the event id
// and called with the parameters taken apart); scripts/bench also runs the same firing in Lua
// 5.4 (benchmarks/interpreter/events.lua) and prints the ratio against it.
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <string>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "diagnostics/ide/ide.h"
#include "dlls/qwcore/wiring.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/executable_session.h"
#include "windows/events/events.h"

namespace {

void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// The script's count of its runs.
OT_DATA_NODE g_runs = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};

// The window class of the benchmark's application: its mousemove event (flags, xpos, ypos)
// counts the run and returns the x position, as a long.
qwlib::Library window_library(long mousemove)
{
    qwlib::Group app = qwlib::application_group("evbench");
    qwlib::Typedef t;
    auto cls = t.cls("w_bench", 0x8001).super(qwlib::kSysWindow);
    cls.event(qwlib::system_event_name(qwlib::kSysWindow, static_cast<uint16_t>(mousemove), "mousemove"),
              static_cast<uint16_t>(mousemove));
    long count = 0;
    FN_LookupEventDecl(mousemove, &count, nullptr, nullptr, nullptr, -1);
    for (long a = 0; a < count; ++a) {
        unsigned short type = 0;
        long by_reference = 0;
        const char* name = nullptr;
        FN_LookupEventDecl(mousemove, nullptr, &type, &by_reference, &name, a);
        cls.arg(name, type, static_cast<uint16_t>(by_reference ? 1 << 1 : 0));
    }
    cls.code("SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&g_runs)) +
             "L\n SM_INCR_LONG 0 0\n SM_PUSH_LOCAL_VAR 1\n SM_CNV_INT_TO_LONG 1\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g("w_bench");
    g.glbsyms.push_back({"w_bench", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("evbench.apl", app.serialize());
    lib.add("w_bench.udo", g.serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("evbench.apl").serialize());
    return lib;
}

void EventFired(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    const long mousemove = FN_SysEvtSrch("qwm_mousemove");
    qw::qwcore::install_wiring();
    windowstest::ExecutableSession session;
    if (!session.start(window_library(mousemove), "evbench"))
        return fail(state, "the executable does not start");
    session.s->gc_time_limit = 0x7FFFFFFF;
    unsigned short group_id = 0;
    OB_RTINST* window = ob_create_obinst(session.s, ob_global_reference(session.s, "w_bench", &group_id));
    if (!window)
        return fail(state, "no window object");
    ob_insert_instance_ref(session.s, window, &window);
    for (auto _ : state) {
        g_runs.data = 0;
        for (long i = 1; i <= n; ++i)
            if (FN_EvtFire(session.s, window, MK_LBUTTON, MAKELPARAM(i & 0x3FF, 7), mousemove) != FN_EVT_RAN)
                return fail(state, "the event did not run");
        const rtData* last = rtReturnValGet(session.s);
        if (g_runs.data != static_cast<unsigned long>(n) || !last || last->type != OT_TYPE_LONG || ot_node_is_null(last))
            return fail(state, "wrong count of runs or no value");
    }
    ob_destroy_obinst(session.s, window);
    session.destroy_windows();
    session.stop();
}

struct Handlers {
    long (*on[1024])(void* object, unsigned long flags, int x, int y);
};

long runs_in_cpp = 0;

[[gnu::noinline]] long mousemove_in_cpp(void*, unsigned long, int x, int)
{
    ++runs_in_cpp;
    return x;
}

void EventFiredInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    static Handlers handlers = {};
    handlers.on[WM_MOUSEMOVE] = mousemove_in_cpp;
    Handlers* volatile object = &handlers;
    for (auto _ : state) {
        runs_in_cpp = 0;
        long sum = 0;
        for (long i = 1; i <= n; ++i) {
            const LPARAM l = MAKELPARAM(i & 0x3FF, 7);
            if (auto* h = object->on[WM_MOUSEMOVE])
                sum += h(object, MK_LBUTTON, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        }
        benchmark::DoNotOptimize(sum);
        if (runs_in_cpp != n)
            return fail(state, "wrong count of runs");
    }
}

}  // namespace

QW_BENCHMARK_PAIR(pcodeEventCall, EventFired, EventFiredInCpp,
                  "a handler found in the object's table by the event id and called in C++")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
