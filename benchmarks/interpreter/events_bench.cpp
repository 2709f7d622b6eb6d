// An event fired at a window object with a script, as the window layer fires one for a message:
// FN_EvtFire finds the object's event for the system event, builds its typed arguments from the
// message's parameters and runs its script, which counts the run and hands back the x position
// (in the window's units).
// The window lives in a session loaded from a builder-made executable, as the launcher loads one.
// The reference is the same work in C++ (a handler found in the object's table by the event id
// and called with the parameters taken apart); scripts/bench also runs the same firing in Lua
// 5.4 (benchmarks/interpreter/events.lua) and prints the ratio against it.
// A second pair triggers the same event by its name from a script's call of the built-in
// TriggerEvent with the two parameters, as a script triggers an event of another object: the
// reference finds the handler by the lower-case name in the object's table of names.
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "diagnostics/ide/ide.h"
#include "dlls/qwcore/wiring.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/executable_session.h"
#include "windows/events/events.h"
#include "windows/windowlayer.h"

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

// Starts the executable's session and makes the benchmark's window object in it, held by window
// (the caller's reference, which the session knows of); false, the state told why, if either fails.
bool open_window(benchmark::State& state, windowstest::ExecutableSession& session, long mousemove,
                 OB_RTINST*& window)
{
    qw::qwcore::install_wiring();
    if (!session.start(window_library(mousemove), "evbench")) {
        fail(state, "the executable does not start");
        return false;
    }
    session.s->gc_time_limit = 0x7FFFFFFF;
    unsigned short group_id = 0;
    window = ob_create_obinst(session.s, ob_global_reference(session.s, "w_bench", &group_id));
    if (!window) {
        fail(state, "no window object");
        return false;
    }
    ob_insert_instance_ref(session.s, window, &window);
    return true;
}

void EventFired(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    const long mousemove = FN_SysEvtSrch("qwm_mousemove");
    windowstest::ExecutableSession session;
    OB_RTINST* window = nullptr;
    if (!open_window(state, session, mousemove, window))
        return;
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

// TriggerEvent(window, "MouseMove", flags, MAKELPARAM(x, 7)) as the interpreter calls the
// built-in: the window the call's object, the arguments its evaluated list.
void EventTriggered(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    const long mousemove = FN_SysEvtSrch("qwm_mousemove");
    windowstest::ExecutableSession session;
    OB_RTINST* window = nullptr;
    if (!open_window(state, session, mousemove, window))
        return;
    obthis* s = session.s;
    std::string name = qwlib::system_event_name(qwlib::kSysWindow, static_cast<uint16_t>(mousemove), "mousemove");
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    for (auto _ : state) {
        g_runs.data = 0;
        for (long i = 1; i <= n; ++i) {
            OT_DATA_NODE args[] = {{reinterpret_cast<unsigned long>(name.c_str()), OT_FLAGS_APART, OT_TYPE_STRING},
                                   {MK_LBUTTON, OT_FLAGS_INLINE32, OT_TYPE_LONG},
                                   {static_cast<unsigned long>(MAKELPARAM(i & 0x3FF, 7)), OT_FLAGS_INLINE32, OT_TYPE_LONG}};
            ob_set_curr_rtinst_and_return(s, window);
            ot_set_arglist(s, args, nullptr);
            const long called = fnTriggerEvent(s, 3);
            ob_unset_curr_rtinst_and_return(s);
            unsigned short group = 0;
            OT_RETURN_VAL* answer = ot_take_return_val(s, &group);
            if (called != 1 || !answer || static_cast<short>(answer->node.data & 0xFFFF) != 1)
                return fail(state, "the event was not triggered");
        }
        if (g_runs.data != static_cast<unsigned long>(n))
            return fail(state, "wrong count of runs");
    }
    ob_destroy_obinst(s, window);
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

struct NamedHandler {
    const char* name;
    long (*on)(void* object, unsigned long flags, int x, int y);
};

void EventTriggeredInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    static const NamedHandler table[] = {{"activate", nullptr}, {"clicked", nullptr}, {"close", nullptr},
                                         {"key", nullptr},      {"mousedown", nullptr}, {"mousemove", mousemove_in_cpp},
                                         {"mouseup", nullptr},  {"open", nullptr}};
    const NamedHandler* volatile object = table;
    const char* volatile given = "MouseMove";
    for (auto _ : state) {
        runs_in_cpp = 0;
        long sum = 0;
        for (long i = 1; i <= n; ++i) {
            char lower[40];
            size_t k = 0;
            for (const char* p = given; *p && k + 1 < sizeof lower; ++p)
                lower[k++] = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
            lower[k] = 0;
            const LPARAM l = MAKELPARAM(i & 0x3FF, 7);
            for (size_t h = 0; h < std::size(table); ++h)
                if (strcmp(object[h].name, lower) == 0 && object[h].on) {
                    sum += object[h].on(const_cast<NamedHandler*>(object), MK_LBUTTON, static_cast<short>(LOWORD(l)),
                                        static_cast<short>(HIWORD(l)));
                    break;
                }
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

QW_BENCHMARK_PAIR(pcodeTriggerEvent, EventTriggered, EventTriggeredInCpp,
                  "a handler found in the object's table by the lower-case event name and called in C++")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
