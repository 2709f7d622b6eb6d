// Re-creation of controls through the fields that need a new window: the record keeps its address,
// the control its id, z-order place, items with their data words, selection, shown text and the
// focus; field 0 names the new window; a new window that cannot be made leaves the old one as it
// was. Around it: item updates of array fields, a radio button checked with its group, tip texts
// reaching the window's tooltip window, the trackbar rows that restyle, a menu item's default
// state.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
constexpr char kExternalClass[] = "QwRecreateExternal";

class Recreation : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = plain_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kExternalClass;
        RegisterClassA(&wc);
        // Without the external class loader an external user object's class name is taken as
        // it stands.
        FN_LAYER_HOOKS hooks = fn_layer_hooks();
        hooks.load_external_class = nullptr;
        saved_hooks = fn_exchange_layer_hooks(hooks);
        rec->running = 1;
        window = window_with(0, {
                                    {0, 16531, 10, 10, 120, 80, 10, 23, 0, nullptr, {}},              // 0 list box
                                    {0, 16523, 140, 10, 120, 100, 20, 24, 0, nullptr, {}},            // 1 drop-down
                                    {0, 16545, 10, 100, 100, 20, 30, 23, 24, "One", {{26, 1}}},       // 2 radio
                                    {0, 16545, 10, 130, 100, 20, 40, 23, 24, "Two", {{26, 1}}},       // 3 radio
                                    {0, 16549, 140, 120, 100, 24, 50, 24, 25, "typed", {}},           // 4 edit
                                    {0, 16491, 270, 10, 60, 40, 0, 12, 0, nullptr,                    // 5 external
                                     {{16, 1}, {23, static_cast<long>(WS_CHILD)}}},
                                    {0, 16538, 270, 60, 100, 60, 60, 24, 25, "lines", {}},            // 6 multi-line
                                    {0, 16529, 10, 160, 120, 30, 0, 3, 0, nullptr, {{14, 10}, {21, 1}}},  // 7 trackbar
                                });
        set_text(control_object(5), 20, kExternalClass);
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
    }
    void TearDown() override
    {
        fn_exchange_layer_hooks(saved_hooks);
        ErrorRecordingWindowTest::TearDown();
        UnregisterClassA(kExternalClass, GetModuleHandleA(nullptr));
    }
    CTLDATA* control(int n)
    {
        CTLDATA* r = FN_CtlFromHwnd(hwnd)->first_child;
        while (r && n-- > 0)
            r = r->next_sibling;
        return r;
    }
    OB_RTINST* control_object(int n)
    {
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, static_cast<unsigned long>(n), false));
        return static_cast<OB_RTINST*>(ot_node_ptr(node));
    }
    void assign(OB_RTINST* o, unsigned long field, long value)
    {
        set(o, field, value);
        EXPECT_EQ(FN_FieldUpdate(s, o, field, 0), 1);
    }
    static std::string list_text(HWND w, UINT length_message, UINT text_message, WPARAM k)
    {
        const LRESULT length = SendMessageA(w, length_message, k, 0);
        std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
        SendMessageA(w, text_message, k, reinterpret_cast<LPARAM>(text.data()));
        return text;
    }
    static DWORD live_style(HWND w) { return static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)); }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
    FN_LAYER_HOOKS saved_hooks = {};
};

// What a re-created control must keep of its old window.
struct Place {
    HWND window, before, after;
    LONG id;
};
Place place_of(HWND w) { return {w, GetWindow(w, GW_HWNDPREV), GetWindow(w, GW_HWNDNEXT), GetWindowLongA(w, GWL_ID)}; }

void expect_same_place(CTLDATA* r, const Place& old)
{
    EXPECT_NE(r->hwnd, old.window);
    EXPECT_FALSE(IsWindow(old.window));
    EXPECT_EQ(FN_CtlFromHwnd(r->hwnd), r) << "the record keeps its address";
    EXPECT_EQ(GetWindowLongA(r->hwnd, GWL_ID), old.id);
    EXPECT_EQ(GetWindow(r->hwnd, GW_HWNDPREV), old.before);
    EXPECT_EQ(GetWindow(r->hwnd, GW_HWNDNEXT), old.after);
    EXPECT_EQ(qw::windows::object_long_field(r->object, 0), reinterpret_cast<long>(r->hwnd)) << "field 0 names the new window";
    EXPECT_TRUE(IsWindowVisible(r->hwnd));
}

TEST_F(Recreation, AListBoxKeepsItsItemsDataWordsSelectionAndFocus)
{
    CTLDATA* r = control(0);
    // Items added at run time, one of 70000 characters (longer than 16 bits can count).
    const std::string long_item(70000, 'x');
    const char* items[] = {"alpha", "beta", long_item.c_str(), "delta"};
    for (long k = 0; k < 4; ++k) {
        SendMessageA(r->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[k]));
        SendMessageA(r->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(k), 100 + k);
    }
    SendMessageA(r->hwnd, LB_SETCURSEL, 1, 0);
    SetFocus(r->hwnd);
    const Place old = place_of(r->hwnd);
    assign(r->object, 34, 1);  // the disable-no-scroll style needs a new window
    expect_same_place(r, old);
    EXPECT_NE(live_style(r->hwnd) & 0x1000, 0u);
    ASSERT_EQ(SendMessageA(r->hwnd, LB_GETCOUNT, 0, 0), 4);
    for (long k = 0; k < 4; ++k) {
        EXPECT_EQ(list_text(r->hwnd, LB_GETTEXTLEN, LB_GETTEXT, static_cast<WPARAM>(k)), items[k]) << k;
        EXPECT_EQ(SendMessageA(r->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(k), 0), 100 + k) << k;
    }
    EXPECT_EQ(SendMessageA(r->hwnd, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), r->hwnd);
    EXPECT_EQ(FN_WndRecord(FN_CtlFromHwnd(hwnd))->active_control, r->hwnd);
}

TEST_F(Recreation, ADropDownKeepsItsItemsAndShowsItsSelectedTextAgain)
{
    CTLDATA* r = control(1);
    for (const char* item : {"red", "green", "blue"})
        SendMessageA(r->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(r->hwnd, CB_SETITEMDATA, 2, 7);
    SendMessageA(r->hwnd, CB_SETCURSEL, 2, 0);
    const Place old = place_of(r->hwnd);
    assign(r->object, 32, 1);  // a vertical scroll bar
    expect_same_place(r, old);
    EXPECT_EQ(SendMessageA(r->hwnd, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(r->hwnd, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(r->hwnd, CB_GETITEMDATA, 2, 0), 7);
    EXPECT_EQ(list_text(r->hwnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, 0), "red");
}

TEST_F(Recreation, ARadioButtonKeepsItsGroupWordsAndAnEditItsTypedText)
{
    CTLDATA* radio = control(2);
    long words[4];
    memcpy(words, radio->runtime_data, sizeof words);
    ASSERT_GE(words[1], 1) << "the buttons were numbered into a group";
    const Place old = place_of(radio->hwnd);
    assign(radio->object, 27, 1);  // text on the left
    expect_same_place(radio, old);
    EXPECT_EQ(memcmp(radio->runtime_data, words, sizeof words), 0);
    EXPECT_NE(live_style(radio->hwnd) & BS_LEFTTEXT, 0u);

    CTLDATA* edit = control(4);
    SetWindowTextA(edit->hwnd, "typed by the user");
    assign(edit->object, 28, 1);  // password characters
    char text[64] = "";
    GetWindowTextA(edit->hwnd, text, sizeof text);
    EXPECT_STREQ(text, "typed by the user");
    EXPECT_NE(live_style(edit->hwnd) & ES_PASSWORD, 0u);
}

TEST_F(Recreation, AMultiLineEditIsMadeAgainInItsPlace)
{
    CTLDATA* r = control(6);
    const Place old = place_of(r->hwnd);
    assign(r->object, 31, 1);  // centred
    expect_same_place(r, old);
    EXPECT_NE(live_style(r->hwnd) & ES_CENTER, 0u);
}

TEST_F(Recreation, ANewWindowThatCannotBeMadeLeavesTheOldOneAsItWas)
{
    CTLDATA* r = control(5);
    ASSERT_NE(r->hwnd, nullptr);
    const HWND old_window = r->hwnd;
    set_text(r->object, 20, "QwNoSuchWindowClass");
    EXPECT_EQ(FN_FieldUpdate(s, r->object, 20, 0), 1);
    EXPECT_EQ(r->hwnd, old_window);
    EXPECT_TRUE(IsWindow(old_window));
    EXPECT_EQ(FN_CtlFromHwnd(old_window), r);
    char name[64] = "";
    GetClassNameA(old_window, name, sizeof name);
    EXPECT_STREQ(name, kExternalClass);
    EXPECT_EQ(FN_CtlRecreate(s, GetDesktopWindow()), nullptr) << "a window without record";
}

TEST_F(Recreation, AListBoxsTabStopItemReCreatesItItsItemArrayDoesNot)
{
    CTLDATA* r = control(0);
    const HWND before = r->hwnd;
    EXPECT_EQ(FN_FieldItemUpdate(s, r->object, 30, 0), 1);  // the item array
    EXPECT_EQ(r->hwnd, before);
    EXPECT_EQ(FN_FieldItemUpdate(s, r->object, 29, 0), 1);  // the tab stops
    EXPECT_NE(r->hwnd, before);
    EXPECT_FALSE(IsWindow(before));
}

TEST_F(Recreation, CheckingARadioButtonClearsItsGroupWithoutASecondCheck)
{
    CTLDATA* one = control(2);
    CTLDATA* two = control(3);
    SendMessageA(one->hwnd, BM_SETCHECK, BST_CHECKED, 0);
    qwt::MessageRecorder recorder;
    recorder.Watch(one->hwnd, "one");
    recorder.Watch(two->hwnd, "two");
    assign(two->object, 25, 1);
    EXPECT_TRUE(recorder.Matches({{"one", BM_SETCHECK, BST_UNCHECKED}, {"two", BM_SETCHECK, BST_CHECKED}}));
    EXPECT_EQ(SendMessageA(one->hwnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(two->hwnd, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Recreation, TrackbarTickMarksThumbAndSliderRestyleOnlyWhenTheBitsChange)
{
    CTLDATA* r = control(7);
    ASSERT_NE(live_style(r->hwnd) & TBS_TOP, 0u);
    const HWND w = r->hwnd;
    assign(r->object, 21, 1);  // top again: the window has the bit, nothing changes
    EXPECT_NE(live_style(w) & TBS_TOP, 0u);
    assign(r->object, 21, 0);  // none of the tick-mark bits
    EXPECT_EQ(live_style(w) & (TBS_TOP | TBS_BOTH | TBS_NOTICKS), 0u);
    assign(r->object, 21, 9);  // out of range: written back as 0
    EXPECT_EQ(ob_get_int_field(s, r->object, 21), 0);
    assign(r->object, 20, 0);  // the thumb hidden
    EXPECT_NE(live_style(w) & TBS_NOTHUMB, 0u);
    assign(r->object, 19, 12);  // a thumb length needs the fixed-length style
    EXPECT_NE(live_style(w) & TBS_FIXEDLENGTH, 0u);
    EXPECT_EQ(SendMessageA(w, TBM_GETTHUMBLENGTH, 0, 0), 12);
}

class TipTexts : public windowstest::ErrorRecordingWindowTest {};

TEST_F(TipTexts, APicturesTipIsAddedChangedAndTakenAway)
{
    rec->running = 1;
    OB_RTINST* window = window_with(0, {{0, 16517, 10, 10, 40, 40, 0, 13, 0, nullptr, {}}});
    ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
    CTLDATA* picture = FN_CtlFromHwnd(window_of(window))->first_child;
    ASSERT_NE(picture, nullptr);
    HWND tooltip = FN_WndTooltipWindow(window_of(window));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(FN_WndTooltipWindow(window_of(window)), tooltip) << "one per window";
    qwt::MessageRecorder recorder;
    recorder.Watch(tooltip, "tips");
    for (const char* text : {"First", "Second", ""}) {
        set_text(picture->object, 21, text);
        EXPECT_EQ(FN_FieldUpdate(s, picture->object, 21, 0), 1);
    }
    EXPECT_TRUE(recorder.Matches({
        {"tips", 0x0408}, {"tips", 0x0404},  // not found: added
        {"tips", 0x0408}, {"tips", 0x040C},  // found: its text changed
        {"tips", 0x0408}, {"tips", 0x0405},  // found with an empty text: deleted
    }));
    EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
