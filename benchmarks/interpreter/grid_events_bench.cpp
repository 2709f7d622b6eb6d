// The grid's notification road: the pointer moving over a grid control of an open window, the
// grid engine of qwrfeng.dll telling its parent window of the move (its WM_COMMAND notification
// with the position, row and object under the pointer in its argument words), the window layer
// turning the notification into the grid object's rfnmousemove event and running its script,
// which counts the run. The window and its grid are opened by the window layer from a
// builder-made executable's objects, as the window tests open theirs.
// The reference is the C++ floor of the same road: the same engine window from the same
// qwrfeng.dll under a plain window whose procedure finds its handler by the notification code
// and calls it with the argument words read from the grid (the engine's hover work and the
// message sends are the same on both sides).
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <string>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/window_fixture.h"
#include "windows/events/events.h"

namespace {

void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

constexpr unsigned short kGridControl = 16498;
constexpr unsigned short kGridClassId = 0x8020;
constexpr unsigned long kEnabledField = 12, kDefinitionField = 15;
constexpr UINT kMouseMoveCode = 0x907;
constexpr int kX = 40, kY = 10;  // inside the first row's name column

const char kSyntax[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=long name=id) column=(type=char(20) name=name))\n"
    "column(band=detail id=2 name=name x=2 y=2 width=300 height=24 color=\"0\" background.mode=\"1\")\n"
    "data(1 \"one\" 2 \"two\")\n";

// The script's count of its runs, and the last row it was told (the pointer is over row 1).
OT_DATA_NODE g_runs = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
OT_DATA_NODE g_row = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};

std::string ref(const OT_DATA_NODE& node)
{
    return "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(&node)) + "L\n";
}

// The window tests' session with a grid control class whose rfnmousemove event (xpos, ypos, row,
// rfo) has a script: runs += 1, last row = row, return 0.
class GridWindowSession : public windowstest::WindowTest {
public:
    void TestBody() override {}
    bool start()
    {
        SetUp();
        return s != nullptr && !::testing::Test::HasFatalFailure();
    }
    void stop() { TearDown(); }
    obthis* session() const { return s; }
    // The grid control of a newly opened window, or null.
    CTLDATA* open_grid()
    {
        OB_RTINST* window = window_with(0, {{kGridClassId, 0, 10, 10, 320, 150, 20, kEnabledField, kDefinitionField,
                                             kSyntax, {}}});
        rec->running = 1;
        if (!window || FN_WndOpen(s, window, nullptr) != 1)
            return nullptr;
        CTLDATA* grid = FN_CtlFromHwnd(GetDlgItem(window_of(window), 1000));
        return grid && IsWindow(grid->hwnd) ? grid : nullptr;
    }

protected:
    std::vector<std::pair<std::string, unsigned short>> more_classes(qwlib::Typedef& t) override
    {
        const long id = FN_SysEvtSrch("qwm_rfnmousemove");
        auto cls = t.cls("g_bench", kGridClassId).super(kGridControl);
        cls.event(qwlib::system_event_name(kGridControl, static_cast<uint16_t>(id), "ue_mousemove"),
                  static_cast<uint16_t>(id));
        long count = 0;
        FN_LookupEventDecl(id, &count, nullptr, nullptr, nullptr, -1);
        for (long a = 0; a < count; ++a) {
            unsigned short type = 0;
            const char* name = nullptr;
            FN_LookupEventDecl(id, nullptr, &type, nullptr, &name, a);
            cls.arg(name, type);
        }
        cls.code(ref(g_runs) + " SM_INCR_LONG 0 0\n" + ref(g_row) + " SM_PUSH_LOCAL_VAR 2\n SM_ASSIGN_LONG 0\n" +
                 " SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0");
        return {{"g_bench", kGridClassId}};
    }
};

void GridNotified(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    GridWindowSession session;
    if (!session.start())
        return fail(state, "the executable does not start");
    session.session()->gc_time_limit = 0x7FFFFFFF;
    CTLDATA* grid = session.open_grid();
    if (!grid)
        return fail(state, "no grid window");
    for (auto _ : state) {
        g_runs.data = g_row.data = 0;
        for (long i = 0; i < n; ++i)
            SendMessageA(grid->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(kX + (i & 7), kY));
        if (g_runs.data != static_cast<unsigned long>(n) || g_row.data != 1)
            return fail(state, "wrong count of runs or rows");
    }
    session.stop();
}

// ---- the floor: the same engine window under a plain window

using CompileFn = void*(QWAPI*)(const char*, char*, void*, unsigned long);
using CreateWindowFn = HWND(QWAPI*)(DWORD, const char*, const char*, DWORD, int, int, int, int, HWND, HMENU,
                                    HINSTANCE, void*);
using NotifyArgsFn = const unsigned long*(QWAPI*)(HWND, void*);

NotifyArgsFn g_notify_args = nullptr;
long g_floor_runs = 0, g_floor_row = 0;

using Handler = long (*)(HWND grid, const unsigned long* words);

[[gnu::noinline]] long on_mouse_move(HWND, const unsigned long* words)
{
    ++g_floor_runs;
    g_floor_row = static_cast<long>(words[2]);
    return 0;
}

struct Handlers {
    Handler on[0x1000];
};

Handlers& handlers()
{
    static Handlers table = {};
    table.on[kMouseMoveCode] = on_mouse_move;
    return table;
}

LRESULT CALLBACK floor_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && lparam) {
        const unsigned code = HIWORD(wparam);
        if (Handler h = code < 0x1000 ? handlers().on[code] : nullptr) {
            auto grid = reinterpret_cast<HWND>(lparam);
            if (const unsigned long* words = g_notify_args(grid, nullptr))
                return h(grid, words);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void GridNotifiedInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    FN_RFEngineLoad();
    HMODULE engine = GetModuleHandleA("qwrfeng.dll");
    auto compile = engine ? reinterpret_cast<CompileFn>(reinterpret_cast<void*>(GetProcAddress(engine, "rfCompile")))
                          : nullptr;
    auto create = engine ? reinterpret_cast<CreateWindowFn>(
                               reinterpret_cast<void*>(GetProcAddress(engine, "rfCreateWindowEx")))
                         : nullptr;
    g_notify_args = engine ? reinterpret_cast<NotifyArgsFn>(
                                 reinterpret_cast<void*>(GetProcAddress(engine, "rfGetNotifyArgs")))
                           : nullptr;
    if (!compile || !create || !g_notify_args)
        return fail(state, "no grid engine");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = floor_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "qwbench_grid_floor";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 240,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    char error[256] = {};
    void* instance = compile(kSyntax, error, nullptr, 0);
    HWND grid = instance ? create(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 10, 10, 320, 150, parent,
                                  reinterpret_cast<HMENU>(7), nullptr, instance)
                         : nullptr;
    if (!grid) {
        DestroyWindow(parent);
        return fail(state, "no grid window");
    }
    for (auto _ : state) {
        g_floor_runs = g_floor_row = 0;
        for (long i = 0; i < n; ++i)
            SendMessageA(grid, WM_MOUSEMOVE, 0, MAKELPARAM(kX + (i & 7), kY));
        if (g_floor_runs != n || g_floor_row != 1)
            return fail(state, "wrong count of runs or rows");
    }
    DestroyWindow(parent);
}

}  // namespace

QW_BENCHMARK_PAIR(gridNotifyEvent, GridNotified, GridNotifiedInCpp,
                  "the same engine window under a plain window whose procedure calls a C++ handler found by the code")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
