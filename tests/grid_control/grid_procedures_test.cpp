// The procedure of grid controls on the engine's window (qwrf90 of qwrfeng.dll): a grid outside
// the tab order is not activated by a click, the grid's child object goes with its window, and
// the grid's own messages fire the events of the grid table.
#include <gtest/gtest.h>
#include <windows.h>

#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/window_fixture.h"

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

TEST_F(GridProcedure, TheGridsOwnMessagesFireTheGridTablesEvents)
{
    CTLDATA* grid = open_grid(20);
    ASSERT_NE(grid, nullptr);
    qwt::MessageRecorder recorder;
    recorder.Watch(grid->hwnd, "grid");
    SendMessageA(grid->hwnd, kScrollHomeMessage, 0, 0);
    EXPECT_TRUE(recorder.Matches({{"grid", kScrollHomeMessage}, qwt::Event("g_test", "scrollhome")}));
}

}  // namespace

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
