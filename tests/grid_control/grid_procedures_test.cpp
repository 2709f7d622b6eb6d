// The procedure of grid controls on the engine's window (qwrf90 of qwrfeng.dll): a grid outside
// the tab order is not activated by a click, the grid's child object goes with its window and
// leaves the engine's record to the engine, the grid's own messages fire the events of the grid
// table, and the script object a mouse-move event is given for the column under the pointer lives
// from one move to the next, held by the grid until the column or the grid goes.
#include <gtest/gtest.h>
#include <windows.h>

#include "objects/instances/local/local.h"
#include "tests/foundation/child_run.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/window_fixture.h"

// The script object the last mouse-move event was given for the object under the pointer, and
// the session it ran in.
OB_RTINST* g_moved_over = nullptr;
obthis* g_moved_in = nullptr;

namespace {

constexpr unsigned short kGridControl = 16498;
// A grid control class whose script handles the event of the grid's message 0x52C (scroll to
// the first column).
constexpr unsigned short kGridClassId = 0x8020;
constexpr unsigned long kEnabledField = 12, kDefinitionField = 15, kChildField = 27;
constexpr UINT kScrollHomeMessage = 0x52C;

const char kRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=long name=id) column=(type=char(20) name=name))\n"
    "column(band=detail id=2 name=name x=2 y=2 width=300 height=24 color=\"0\" background.mode=\"1\")\n"
    "data(1 \"one\" 2 \"two\")\n";

class GridProcedure : public windowstest::WindowTest {
protected:
    std::vector<std::pair<std::string, unsigned short>> more_classes(qwlib::Typedef& t) override
    {
        const long id = FN_GridMsgEvent(kScrollHomeMessage);
        auto cls = t.cls("g_test", kGridClassId).super(kGridControl);
        windowstest::declare_event(cls, qwlib::system_event_name(kGridControl, static_cast<uint16_t>(id), "ue_scrollhome"), id,
                                   "gev_scrollhome@8");
        const long move = FN_SysEvtSrch("qwm_rfnmousemove");
        windowstest::declare_event(cls, qwlib::system_event_name(kGridControl, static_cast<uint16_t>(move), "ue_mousemove"),
                                   move, "gev_mousemove@8");
        return {{"g_test", kGridClassId}};
    }
    void SetUp() override
    {
        WindowTest::SetUp();
        rec->running = 1;
    }
    // A window with an edit (tab order 10) and the test's grid with that tab order; the grid's
    // record.
    CTLDATA* open_grid(long tab_order)
    {
        window = window_with(0, {{0, 16549, 10, 10, 80, 24, 10, 24, 25, nullptr, {}},
                                 {kGridClassId, 0, 10, 50, 300, 150, tab_order, kEnabledField, kDefinitionField, kRows, {}}});
        EXPECT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        CTLDATA* grid = FN_CtlFromHwnd(GetDlgItem(hwnd, 1001));
        EXPECT_TRUE(grid && IsWindow(grid->hwnd));
        return grid;
    }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(GridProcedure, AGridOutsideTheTabOrderIsNotActivatedByAClick)
{
    struct Case {
        long tab_order;
        bool activates;
    } const cases[] = {{0, false}, {20, true}};
    for (const Case& c : cases) {
        CTLDATA* grid = open_grid(c.tab_order);
        ASSERT_NE(grid, nullptr);
        char name[32] = "";
        GetClassNameA(grid->hwnd, name, sizeof name);
        ASSERT_STREQ(name, "qwrf90");
        FN_WINDOW_REC* wr = FN_WndRecord(FN_CtlFromHwnd(hwnd));
        HWND edit = GetDlgItem(hwnd, 1000);
        ASSERT_EQ(wr->active_control, edit);
        const LRESULT answer = SendMessageA(grid->hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd),
                                            MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
        EXPECT_EQ(answer == MA_NOACTIVATE, !c.activates) << c.tab_order;
        // The engine takes the focus when the grid is activated.
        EXPECT_EQ(wr->active_control == edit, !c.activates) << c.tab_order;
    }
}

TEST_F(GridProcedure, TheGridsChildObjectGoesWithItsWindow)
{
    CTLDATA* grid = open_grid(20);
    ASSERT_NE(grid, nullptr);
    OB_RTINST* object = grid->object;
    ASSERT_NE(ob_get_inst_field(s, object, kChildField), nullptr) << "a running application's grid has its child object";
    DestroyWindow(grid->hwnd);
    EXPECT_EQ(ob_get_inst_field(s, object, kChildField), nullptr);
}

// The boxes of both runtimes in the process, counted: the test program's own and that of
// qwcore.dll, which the engine's DLL imports and whose heap check asserts through its own hook.
int g_boxes = 0;
int QWAPI count_box(const char*, const char*, unsigned int)
{
    ++g_boxes;
    return IDOK;
}
using SetBoxHookFn = OS_MESSAGEBOX_HOOK(QWAPI*)(OS_MESSAGEBOX_HOOK);

// The child object's field holds the engine's object storage record, which the engine made in
// its heap and frees when the child is destroyed: the field lets go of it without handing it to
// the session's storage (under the heap check such a free shows a box).
TEST_F(GridProcedure, TheGridsChildObjectHoldsTheEnginesRecordWithoutFreeingIt)
{
    HMODULE core = LoadLibraryA("qwcore.dll");
    ASSERT_NE(core, nullptr);
    auto set_core_hook = reinterpret_cast<SetBoxHookFn>(reinterpret_cast<void*>(GetProcAddress(core, "osSetMessageBoxHook")));
    ASSERT_NE(set_core_hook, nullptr);
    g_boxes = 0;
    const OS_MESSAGEBOX_HOOK saved = osSetMessageBoxHook(count_box);
    const OS_MESSAGEBOX_HOOK core_saved = set_core_hook(count_box);
    CTLDATA* grid = open_grid(20);
    if (grid) {
        OB_RTINST* child = ob_get_inst_field(s, grid->object, kChildField);
        EXPECT_NE(child, nullptr);
        if (child) {
            EXPECT_NE(ob_get_ulong_field(s, child, 1), 0u) << "the engine's record";
        }
        DestroyWindow(grid->hwnd);
        EXPECT_EQ(ob_get_inst_field(s, grid->object, kChildField), nullptr);
    }
    set_core_hook(core_saved);
    osSetMessageBoxHook(saved);
    FreeLibrary(core);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(g_boxes, 0);
}

TEST_F(GridProcedure, TheGridsOwnMessagesFireTheGridTablesEvents)
{
    CTLDATA* grid = open_grid(20);
    ASSERT_NE(grid, nullptr);
    qwt::MessageRecorder recorder;
    recorder.Watch(grid->hwnd, "grid");
    SendMessageA(grid->hwnd, kScrollHomeMessage, 0, 0);
    EXPECT_TRUE(recorder.Matches({{"grid", kScrollHomeMessage}, qwt::Event("g_test", "scrollhome")}));
}

// The column's script object stays the same from one move over it to the next, with the grid's
// counted reference on it between the events; the grid lets go of it when the column is
// destroyed, and the next move makes another; the grid's window destroyed lets go of that one.
TEST_F(GridProcedure, TheScriptObjectOfTheColumnUnderThePointerLivesWithTheColumnAndTheGrid)
{
    CTLDATA* grid = open_grid(20);
    ASSERT_NE(grid, nullptr);
    using ModifyFn = char*(QWAPI*)(HWND, const char*);
    auto modify = reinterpret_cast<ModifyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("qwrfeng.dll"), "rfModify")));
    ASSERT_NE(modify, nullptr);
    const auto move_over_the_name = [&] {
        g_moved_over = nullptr;
        SendMessageA(grid->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 10));
        return g_moved_over;
    };
    OB_RTINST* column = move_over_the_name();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(g_moved_in, s);
    EXPECT_EQ(ob_object_reference_count(s, column), 1u) << "the grid's";
    OB_RTINST* mine = nullptr;
    ob_insert_inst_ref_dbg(s, column, &mine, "test", __LINE__);
    mine = column;
    EXPECT_EQ(move_over_the_name(), column);
    EXPECT_EQ(ob_object_reference_count(s, column), 2u);

    EXPECT_EQ(modify(grid->hwnd, "destroy name"), nullptr);
    EXPECT_EQ(ob_object_reference_count(s, column), 1u) << "let go with its column";
    ob_clear_instance_ref(s, &mine);
    EXPECT_EQ(modify(grid->hwnd, "create column(band=detail id=2 name=again x=2 y=2 width=300 height=24)"), nullptr);
    OB_RTINST* again = move_over_the_name();
    ASSERT_NE(again, nullptr);
    ob_insert_inst_ref_dbg(s, again, &mine, "test", __LINE__);
    mine = again;
    DestroyWindow(grid->hwnd);
    EXPECT_EQ(ob_object_reference_count(s, again), 1u) << "let go with its grid";
    ob_clear_instance_ref(s, &mine);
}

// The grid's teardown under the heap's fill switch, where a freed object reads as filled bytes:
// the child object and the columns' script objects go with the window as in a plain run.
TEST(GridProcedureUnderTheFillSwitch, TheGridsObjectsGoWithItsWindow)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1",
                                 "GridProcedure.TheGridsChildObjectGoesWithItsWindow:"
                                 "GridProcedure.TheScriptObjectOfTheColumnUnderThePointerLivesWithTheColumnAndTheGrid"),
              0u);
}

TEST(GridProcedureUnderTheHeapCheck, TheGridsChildObjectHoldsTheEnginesRecordWithoutFreeingIt)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "GridProcedure.TheGridsChildObjectHoldsTheEnginesRecordWithoutFreeingIt"),
              0u);
}

}  // namespace

// The test grid's rfnmousemove event: its object argument (the fourth) is kept.
extern "C" __declspec(dllexport) long __stdcall gev_mousemove(obthis* s, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* arg = ot_get_next_evaled_arg_no_convert(s);
        if (i == 3 && arg && !ot_node_is_null(arg))
            g_moved_over = static_cast<OB_RTINST*>(ot_node_ptr(arg));
    }
    g_moved_in = s;
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

// The test grid's event of message 0x52C.
extern "C" __declspec(dllexport) long __stdcall gev_scrollhome(obthis* s, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    qwt::RecordEvent("g_test", "scrollhome");
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}
