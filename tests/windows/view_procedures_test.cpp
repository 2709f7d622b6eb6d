// The procedures of list views, tree views and edit masks in a window opened from a window
// object: Tab along the tab order out of each, a press on a list view firing its script's
// qwm_lbuttondown before the list view handles it, and a tree view's move written into its
// object in the platform's units.
#include <gtest/gtest.h>
#include <windows.h>

#include <imm.h>

#include "controls/controls.h"
#include "dlls/qwcore/wiring.h"
#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/window_fixture.h"
#include "values/editmask.h"

namespace {

// A list view class whose script handles qwm_lbuttondown (lvev_lbuttondown below).
constexpr unsigned short kListViewClassId = 0x8010;
constexpr unsigned short kListViewSystemClass = 16534, kTreeViewSystemClass = 16553, kEditMaskSystemClass = 16557;
constexpr unsigned long kViewEnabledField = 24, kMaskEnabledField = 24;

class ViewProcedures : public windowstest::WindowTest {
protected:
    std::vector<std::pair<std::string, unsigned short>> more_classes(qwlib::Typedef& t) override
    {
        const long id = FN_SysEvtSrch("qwm_lbuttondown");
        auto cls = t.cls("lv_test", kListViewClassId).super(kListViewSystemClass);
        windowstest::declare_event(cls, qwlib::system_event_name(kListViewSystemClass, static_cast<uint16_t>(id), "lbuttondown"),
                                   id, "lvev_lbuttondown@8");
        return {{"lv_test", kListViewClassId}};
    }
    void SetUp() override
    {
        WindowTest::SetUp();
        WNDCLASSA known;
        if (!GetClassInfoA(GetModuleHandleA(nullptr), QW_LISTVIEW_CLASS, &known)) {
            ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        }
        ASSERT_TRUE(windowstest::register_own_edit_mask_classes());
        // An edit mask, the test's list view, a tree view and the test's command button, in
        // that tab order (ids 1000 to 1003).
        window = window_with(0, {
                                    {0, kEditMaskSystemClass, 10, 10, 100, 24, 10, kMaskEnabledField, 25, nullptr, {}},
                                    {kListViewClassId, 0, 10, 40, 150, 80, 20, kViewEnabledField, 1, nullptr, {}},
                                    {0, kTreeViewSystemClass, 170, 40, 150, 80, 30, kViewEnabledField, 1, nullptr, {}},
                                    {windowstest::kButtonClassId, 0, 10, 130, 80, 24, 40, 21, 22, "OK", {}},
                                });
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        windowstest::unregister_own_edit_mask_classes();
    }
    HWND control(int n) const { return GetDlgItem(hwnd, 1000 + n); }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(ViewProcedures, TabLeavesAnEditMaskAListViewAndATreeViewForTheNextControl)
{
    SetFocus(control(0));
    ASSERT_EQ(GetFocus(), control(0));
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "w_test");
    recorder.Watch(control(0), "mask");
    recorder.Watch(control(1), "lv");
    recorder.Watch(control(2), "tv");
    recorder.Watch(control(3), "ok");
    for (int n = 0; n < 3; ++n) {
        SendMessageA(control(n), WM_KEYDOWN, VK_TAB, 0);
        EXPECT_EQ(GetFocus(), control(n + 1)) << n;
    }
    EXPECT_TRUE(recorder.Matches({{"mask", WM_KILLFOCUS},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1000, EN_KILLFOCUS)},
                                  {"lv", WM_SETFOCUS},
                                  {"lv", WM_KILLFOCUS},
                                  {"tv", WM_SETFOCUS},
                                  {"tv", WM_KILLFOCUS},
                                  {"ok", WM_SETFOCUS},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1003, 16)}}));
    SendMessageA(control(3), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), control(0)) << "round to the first";
}

TEST_F(ViewProcedures, APressOnAListViewFiresItsEventBeforeTheListViewTakesIt)
{
    SetFocus(control(0));
    qwt::MessageRecorder recorder;
    recorder.Watch(control(1), "lv");
    SendMessageA(control(1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageA(control(1), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(recorder.Matches({{"lv", WM_LBUTTONDOWN}, qwt::Event("lv", "lbuttondown"), {"lv", WM_SETFOCUS}}));
    EXPECT_EQ(GetFocus(), control(1));
}

TEST_F(ViewProcedures, MovingATreeViewWritesItsPositionInUnits)
{
    // The shipped conversion: at 96 pixels per inch a unit is 7/32 of a pixel across and a
    // quarter of one down, so (35, 50) pixels are (35 * 32 / 7, 50 * 4) = (160, 200) units.
    HDC screen = GetDC(nullptr);
    const int across = GetDeviceCaps(screen, LOGPIXELSX), down = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(across, 96);
    ASSERT_EQ(down, 96);
    qw::qwcore::install_wiring();
    CTLDATA* tree = FN_CtlFromHwnd(control(2));
    ASSERT_NE(tree, nullptr);
    MoveWindow(control(2), 35, 50, 150, 80, FALSE);
    EXPECT_EQ(ob_get_int_field(s, tree->object, 4), 160);
    EXPECT_EQ(ob_get_int_field(s, tree->object, 5), 200);
}

TEST_F(ViewProcedures, TheObjectsIMEModeIsAppliedWithTheFocus)
{
    HWND view = control(1);
    HIMC own = ImmGetContext(view);
    if (!own)
        GTEST_SKIP() << "no input context on this system";
    ImmReleaseContext(view, own);
    CTLDATA* r = FN_CtlFromHwnd(view);
    ASSERT_NE(r, nullptr);
    constexpr unsigned long kImeField = 12;
    // The mode of the field, the mode before the focus comes, the mode after.
    struct Case {
        long field, before, after;
    } const cases[] = {{9, 2, 9}, {5, 8, 5}, {0, 7, 7}, {42, 2, 2}, {-1, 6, 6}};
    for (const Case& c : cases) {
        SetFocus(control(0));
        SetIMEModeToIMM(view, c.before);
        set(r->object, kImeField, c.field);
        SetFocus(view);
        EXPECT_EQ(GetIMEModeFromIMM(view), c.after) << c.field;
    }
    // Closed (3): an IME the user opens is closed again.
    set(r->object, kImeField, 3);
    SetFocus(control(0));
    SetFocus(view);
    EXPECT_EQ(GetIMEModeFromIMM(view), 2);
    SetIMEModeToIMM(view, 4);
    SendMessageA(view, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    EXPECT_EQ(GetIMEModeFromIMM(view), 2);
}

}  // namespace

// The test list view's qwm_lbuttondown.
extern "C" __declspec(dllexport) long __stdcall lvev_lbuttondown(obthis* s, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    qwt::RecordEvent("lv", "lbuttondown");
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}
