// The window-layer records: the layer's window classes registered once per process and
// unregistered by the last FN_Uninit (also when sessions come and go on many threads), the control
// kinds of the system class codes, the active-object list and the lookups from windows and objects.
#include "tests/windows/fixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace windowstest {
namespace {

HINSTANCE runtime_module()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&FN_Init), &module);
    return module;
}

bool registered(const char* name)
{
    WNDCLASSA wc;
    return GetClassInfoA(runtime_module(), name, &wc) != 0;
}

TEST(WindowClasses, RegisteredByTheFirstInitAndUnregisteredByTheLast)
{
    ASSERT_EQ(qw::windows::init_use_count(), 0);
    ASSERT_FALSE(registered("FNWND390"));
    {
        RuntimeSession first;
        EXPECT_EQ(qw::windows::init_use_count(), 1);
        struct Row {
            const char* name;
            UINT style;
            int extra;
            INT_PTR background;
        } rows[] = {
            {"FNWND390", CS_GLOBALCLASS | CS_DBLCLKS, 8, COLOR_WINDOW + 1},
            {"FNWNS390", CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS, 8, COLOR_WINDOW + 1},
            {"FNUDO390", CS_GLOBALCLASS | CS_DBLCLKS, 8, COLOR_WINDOW + 1},
            {"FNHELP90", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0, COLOR_BTNFACE + 1},
        };
        for (const Row& row : rows) {
            WNDCLASSA wc = {};
            ASSERT_TRUE(GetClassInfoA(runtime_module(), row.name, &wc)) << row.name;
            EXPECT_EQ(wc.style, row.style) << row.name;
            EXPECT_EQ(wc.cbWndExtra, row.extra) << row.name;
            EXPECT_EQ(reinterpret_cast<INT_PTR>(wc.hbrBackground), row.background) << row.name;
            EXPECT_EQ(wc.hIcon, nullptr) << row.name;
            EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW)) << row.name;
        }
        {
            RuntimeSession second(1);
            EXPECT_EQ(qw::windows::init_use_count(), 2);
            EXPECT_EQ(second.rec->pattern_brush, nullptr) << "none when embedded";
            EXPECT_EQ(second.rec->show_command, -1);
            EXPECT_NE(first.rec->pattern_brush, nullptr);
        }
        EXPECT_TRUE(registered("FNWND390")) << "the first session still runs";
        EXPECT_EQ(qw::windows::init_use_count(), 1);
    }
    EXPECT_EQ(qw::windows::init_use_count(), 0);
    EXPECT_FALSE(registered("FNWND390"));
    EXPECT_FALSE(registered("FNHELP90"));
}

TEST(WindowClasses, SessionsOnManyThreadsKeepOneRegistration)
{
    RuntimeSession holder;
    std::atomic<bool> lost{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                RuntimeSession session(1);
                if (!registered("FNWND390"))
                    lost = true;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(lost) << "a class was missing while a session was alive";
    EXPECT_EQ(qw::windows::init_use_count(), 1);
    EXPECT_TRUE(registered("FNUDO390"));
}

TEST(ControlKinds, OfTheSystemClassCodes)
{
    struct Row {
        unsigned short code;
        long kind;
    } rows[] = {{16491, FN_KIND_USER_OBJECT}, {16498, FN_KIND_GRID},    {16499, FN_KIND_GRID},
                {16500, FN_KIND_NONE},        {16520, FN_KIND_BUTTON},  {16523, FN_KIND_DROPDOWN},
                {16526, FN_KIND_NONE},        {16530, FN_KIND_DRAWING}, {16547, FN_KIND_RICH_TEXT},
                {16551, FN_KIND_TAB},         {16553, FN_KIND_TREE_VIEW}, {16554, FN_KIND_PROGRESS},
                {16557, FN_KIND_EDIT},        {16559, FN_KIND_BUTTON},  {16492, FN_KIND_WINDOWLESS},
                {16536, FN_KIND_WINDOWLESS},  {16533, FN_KIND_WINDOWLESS}, {0, FN_KIND_WINDOWLESS}};
    for (const Row& row : rows)
        EXPECT_EQ(qw::windows::control_kind(row.code), row.kind) << row.code;
}

class ActiveObjects : public ::testing::Test {
protected:
    CTLDATA* record(unsigned short code, HWND hwnd)
    {
        records_.push_back(std::make_unique<CTLDATA>());
        CTLDATA* r = records_.back().get();
        *r = CTLDATA{};
        r->class_code = code;
        r->hwnd = hwnd;
        return r;
    }
    CTLDATA* add(unsigned short code, HWND hwnd, HWND owner = nullptr)
    {
        return FN_ActObjAdd(session.s, record(code, hwnd), owner);
    }

    RuntimeSession session;
    std::vector<std::unique_ptr<CTLDATA>> records_;
};

TEST_F(ActiveObjects, LookupsFromAWindowFindItsRecordAndSession)
{
    TestWindow window;
    CTLDATA* control = add(FN_CLASS_COMMAND_BUTTON, window.hwnd, reinterpret_cast<HWND>(0x1234));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, FN_KIND_BUTTON);
    EXPECT_EQ(control->session, session.s);
    EXPECT_EQ(control->owner_window, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), control);
    EXPECT_EQ(FN_RtFromHwnd(window.hwnd), session.s);
    EXPECT_EQ(FN_RtFromHwnd2(window.hwnd), session.s);
    EXPECT_EQ(FN_RtRecFromHwnd(window.hwnd), session.rec);
    struct Kind {
        long kind;
        void* answer;
    } kinds[] = {{0, session.s}, {1, session.s}, {2, session.rec}, {3, control}, {4, control}, {5, nullptr},
                 {-1, nullptr}};
    for (const Kind& k : kinds)
        EXPECT_EQ(FN_RtWndProp(window.hwnd, k.kind), k.answer) << k.kind;
    EXPECT_EQ(FN_ActObjFind(session.s, control), control);
    CTLDATA stranger = {};
    EXPECT_EQ(FN_ActObjFind(session.s, &stranger), nullptr);
    EXPECT_EQ(FN_RtHandle(session.s, window.hwnd), 1);
}

TEST_F(ActiveObjects, DestroyedAndForeignWindowsGiveNoRecord)
{
    HWND gone = nullptr;
    {
        TestWindow window;
        add(FN_CLASS_SINGLE_LINE_EDIT, window.hwnd);
        gone = window.hwnd;
    }
    EXPECT_EQ(FN_CtlFromHwnd(gone), nullptr);
    EXPECT_EQ(FN_RtFromHwnd(gone), nullptr);
    EXPECT_EQ(FN_RtRecFromHwnd(gone), nullptr);
    EXPECT_EQ(FN_CtlFromHwnd(nullptr), nullptr);

    // A window of another process: even with a "CTLDATA" property its value is another address
    // space's pointer.
    HWND desktop = GetDesktopWindow();
    DWORD process = 0;
    GetWindowThreadProcessId(desktop, &process);
    if (process == GetCurrentProcessId())
        GTEST_SKIP() << "the desktop window belongs to this process here";
    ASSERT_TRUE(SetPropA(desktop, "CTLDATA", reinterpret_cast<HANDLE>(0x12345678)));
    EXPECT_EQ(FN_CtlFromHwnd(desktop), nullptr);
    EXPECT_EQ(FN_RtFromHwnd(desktop), nullptr);
    RemovePropA(desktop, "CTLDATA");
}

// The layer keeps its own index of the records it attached beside the windows' property: a
// record released from the active objects, or freed, is no live window's record any more, and a
// property set by other code is still found.
TEST_F(ActiveObjects, ARecordReleasedOrFreedIsNoWindowsRecord)
{
    TestWindow window;
    CTLDATA* control = add(FN_CLASS_COMMAND_BUTTON, window.hwnd);
    ASSERT_EQ(FN_CtlFromHwnd(window.hwnd), control);
    qw::windows::remove_active_object(session.s, control);
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), nullptr);
    EXPECT_EQ(FN_RtFromHwnd(window.hwnd), nullptr);

    CTLDATA* again = add(FN_CLASS_COMMAND_BUTTON, window.hwnd);
    ASSERT_EQ(FN_CtlFromHwnd(window.hwnd), again);
    // Freed without its release (its window's property left behind): the index forgets it, and
    // the lookup asks the window, whose property this test then takes away.
    FN_CtlFree(session.s, again);
    RemovePropA(window.hwnd, "CTLDATA");
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), nullptr);
    qw::windows::remove_active_object(session.s, again);

    TestWindow other;
    CTLDATA* planted = record(FN_CLASS_COMMAND_BUTTON, other.hwnd);
    ASSERT_TRUE(SetPropA(other.hwnd, "CTLDATA", planted));
    EXPECT_EQ(FN_CtlFromHwnd(other.hwnd), planted);
    RemovePropA(other.hwnd, "CTLDATA");
}

// Each thread keeps the index's last answers for its windows: a record attached, released or
// replaced on another thread is what the next lookup here answers, after an answer of no record
// and after one of another record.
TEST_F(ActiveObjects, ARecordChangedOnAnotherThreadIsTheNextAnswerHere)
{
    TestWindow window;
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), nullptr);
    CTLDATA* first = nullptr;
    std::thread([&] { first = add(FN_CLASS_COMMAND_BUTTON, window.hwnd); }).join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), first);
    CTLDATA* second = nullptr;
    std::thread([&] {
        qw::windows::remove_active_object(session.s, first);
        second = add(FN_CLASS_SINGLE_LINE_EDIT, window.hwnd);
    }).join();
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), second);
    std::thread([&] { qw::windows::remove_active_object(session.s, second); }).join();
    EXPECT_EQ(FN_CtlFromHwnd(window.hwnd), nullptr);
}

TEST_F(ActiveObjects, DrawingObjectsShareTheirParentsWindowAndTheFirstRecordAnswers)
{
    TestWindow parent;
    CTLDATA* line = add(FN_CLASS_LINE, parent.hwnd);
    CTLDATA* oval = add(FN_CLASS_OVAL, parent.hwnd);
    EXPECT_EQ(line->kind, FN_KIND_DRAWING);
    EXPECT_EQ(FN_ActObjFindByHwnd(session.s, parent.hwnd), line);
    EXPECT_EQ(FN_CtlFromHwnd(parent.hwnd), nullptr) << "drawing objects attach no property";
    CTLDATA* window = add(FN_CLASS_WINDOW, parent.hwnd);
    EXPECT_EQ(FN_ActObjFindByHwnd(session.s, parent.hwnd), line);
    EXPECT_EQ(FN_CtlFromHwnd(parent.hwnd), window);
    (void)oval;
}

TEST_F(ActiveObjects, DataStoresAreNotCountedAndGiveNoActiveWindow)
{
    TestWindow frame;
    session.rec->frame_window = frame.hwnd;
    add(FN_CLASS_DATA_STORE, nullptr);
    add(FN_CLASS_DATA_STORE, nullptr);
    EXPECT_EQ(FN_ActObjCount(session.s), 0);
    EXPECT_EQ(FN_RtActiveWnd(session.s), nullptr);
    add(FN_CLASS_WINDOW, frame.hwnd);
    EXPECT_EQ(FN_ActObjCount(session.s), 1);
    EXPECT_EQ(FN_RtActiveWnd(session.s), frame.hwnd);
}

TEST_F(ActiveObjects, RemovingWhileWalkingLosesNoRecordWhenLookupsRunInside)
{
    TestWindow windows[5];
    for (TestWindow& w : windows)
        add(FN_CLASS_COMMAND_BUTTON, w.hwnd);
    shlist* list = session.rec->active_objects;
    int visited = 0;
    for (auto* r = static_cast<CTLDATA*>(shlist_get_first(list)); r; r = static_cast<CTLDATA*>(shlist_get_curr(list))) {
        ++visited;
        // An event run for the record looks other records up: the walk keeps its place.
        EXPECT_NE(FN_ActObjFindByHwnd(session.s, windows[4].hwnd), nullptr);
        FN_ActObjCount(session.s);
        qw::windows::remove_active_object(session.s, r);
        EXPECT_EQ(GetPropA(r->hwnd, "CTLDATA"), nullptr);
        if (shlist_get_count(list) == 0)
            break;
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(shlist_get_count(list), 0);
}

TEST_F(ActiveObjects, RemovingAnotherRecordKeepsTheWalkersPosition)
{
    TestWindow a, b, c;
    CTLDATA* first = add(FN_CLASS_COMMAND_BUTTON, a.hwnd);
    CTLDATA* second = add(FN_CLASS_COMMAND_BUTTON, b.hwnd);
    CTLDATA* third = add(FN_CLASS_COMMAND_BUTTON, c.hwnd);
    shlist* list = session.rec->active_objects;
    ASSERT_EQ(shlist_get_first(list), first);
    qw::windows::remove_active_object(session.s, third);
    EXPECT_EQ(shlist_get_curr(list), first);
    EXPECT_EQ(shlist_get_next(list), second);
    EXPECT_EQ(shlist_get_next(list), nullptr);
}

LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER + 7)
        SetWindowLongPtrA(window, GWLP_USERDATA, GetWindowLongPtrA(window, GWLP_USERDATA) + wparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(ActiveObjects, BroadcastReachesTheWindowsOfOneClass)
{
    TestWindow buttons[2], edit;
    for (TestWindow& w : buttons) {
        SetWindowLongPtrA(w.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc));
        add(FN_CLASS_COMMAND_BUTTON, w.hwnd);
    }
    SetWindowLongPtrA(edit.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc));
    add(FN_CLASS_SINGLE_LINE_EDIT, edit.hwnd);
    add(FN_CLASS_COMMAND_BUTTON, nullptr);  // without a window: skipped
    FN_RtBroadcast(session.s, FN_CLASS_COMMAND_BUTTON, WM_USER + 7, 3, 0);
    EXPECT_EQ(GetWindowLongPtrA(buttons[0].hwnd, GWLP_USERDATA), 3);
    EXPECT_EQ(GetWindowLongPtrA(buttons[1].hwnd, GWLP_USERDATA), 3);
    EXPECT_EQ(GetWindowLongPtrA(edit.hwnd, GWLP_USERDATA), 0);
}

TEST(Accessors, AnswerFromTheRecordAndNothingWithoutOne)
{
    RuntimeSession session;
    FN_RtSuspend(session.s, 1);
    EXPECT_EQ(FN_RtSuspended(session.s), 1);
    session.rec->response_count = 2;
    EXPECT_EQ(FN_RtRespCnt(session.s), 2);
    EXPECT_EQ(FN_GetExeInstance(session.s), GetModuleHandleA(nullptr));
    session.rec->running = 1;
    FN_RtTerminate(session.s, 1);
    EXPECT_EQ(FN_RtActive(session.s), 0);
    EXPECT_EQ(session.s->halt, 1);
    EXPECT_EQ(FN_RtActive(nullptr), 0);
    EXPECT_EQ(FN_RtActiveWnd(nullptr), nullptr);
    EXPECT_EQ(FN_GetApplicationObInst(nullptr), nullptr);
    long count = 9;
    EXPECT_EQ(FN_RtWndInfo(session.s, &count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace windowstest
