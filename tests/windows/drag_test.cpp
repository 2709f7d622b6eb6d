// Drag and drop of controls: a window on screen (topmost, away from other tests' windows), the
// cursor placed with SetCursorPos and FN_DragTrack called with points over the controls; the
// notifications the window and its controls' parent receive are recorded as messages: enter,
// within, leave and drop by the control's kind, the no-drop cursor over a caption, the outline
// drawn only with the default arrow, cleanup when the capture is lost, DraggedObject.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"

namespace {

constexpr long kLeft = 700, kTop = 500;  // asked for; the window may be placed elsewhere

class Drag : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        GetCursorPos(&saved_cursor);
        rec->running = 1;
        window = window_with(0, {
                                    {0, 16520, 10, 10, 80, 24, 10, 21, 22, "A", {}},          // 0 button, kind 1
                                    {0, 16549, 120, 10, 80, 24, 20, 24, 25, "B", {}},         // 1 edit, kind 4
                                    {0, 16531, 10, 60, 80, 60, 30, 23, 0, nullptr, {}},       // 2 list box, kind 5
                                    {0, 16523, 120, 60, 80, 80, 40, 24, 0, nullptr, {}},      // 3 drop-down, kind 3
                                    {0, 16526, 220, 10, 80, 60, 0, 23, 24, "Group", {}},      // 4 group box, no kind
                                    {0, 16529, 220, 90, 100, 30, 50, 3, 0, nullptr, {}},      // 5 trackbar, kind 6
                                });
        set(window, 4, kLeft);
        set(window, 5, kTop);
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UpdateWindow(hwnd);
    }
    void TearDown() override
    {
        if (rec && FN_DragSource(s))
            FN_DragAbort(FN_DragSource(s));
        SetCursorPos(saved_cursor.x, saved_cursor.y);
        ErrorRecordingWindowTest::TearDown();
    }
    CTLDATA* control(int n)
    {
        CTLDATA* r = FN_CtlFromHwnd(hwnd)->first_child;
        while (r && n-- > 0)
            r = r->next_sibling;
        return r;
    }
    // The centre of a control, in the dragged control's client coordinates.
    static POINT centre_of(HWND over, HWND dragged)
    {
        RECT box = {};
        GetWindowRect(over, &box);
        POINT at = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        ScreenToClient(dragged, &at);
        return at;
    }
    static POINT screen_to(HWND dragged, POINT screen)
    {
        ScreenToClient(dragged, &screen);
        return screen;
    }
    static qwt::Step command(HWND control, UINT code)
    {
        return {"window", WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code)};
    }
    OT_DATA_NODE dragged_object()
    {
        ob_set_curr_rtinst_and_return(s, window);
        ot_set_arglist(s, nullptr, nullptr);
        EXPECT_EQ(fnDraggedObject(s, 0), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        return ot_take_return_val(s, &group)->node;
    }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
    POINT saved_cursor = {};
};

TEST_F(Drag, MovingFromOneControlToAnotherSendsLeaveThenEnterWithinAndTheDrop)
{
    CTLDATA* a = control(0);
    CTLDATA* b = control(1);
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "window");
    // The cursor above and left of A is brought onto A's nearest corner before the drag begins.
    RECT box = {};
    GetWindowRect(a->hwnd, &box);
    qwt::PlaceCursor(box.left - 30, box.top - 20);
    ASSERT_EQ(FN_DragControl(s, a->object, 0), 1);
    POINT at = {};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, box.left);
    EXPECT_EQ(at.y, box.top);
    EXPECT_EQ(GetCapture(), a->hwnd);
    EXPECT_EQ(FN_DragSource(s), a->hwnd);

    POINT over_b = centre_of(b->hwnd, a->hwnd);
    EXPECT_EQ(FN_DragTrack(a->hwnd, &over_b), 1);
    over_b.x += 3;
    EXPECT_EQ(FN_DragTrack(a->hwnd, &over_b), 1);
    EXPECT_EQ(FN_DragControl(s, b->object, 0), -1) << "a second begin while a drag runs";
    EXPECT_EQ(FN_DragSource(s), a->hwnd);
    EXPECT_EQ(FN_DragControl(s, a->object, 1), 1);
    EXPECT_EQ(FN_DragSource(s), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(recorder.Matches({
        command(a->hwnd, 0x13),  // enter: the dragged control itself
        command(a->hwnd, 0x14),  // leave A
        command(b->hwnd, 0x60E), // enter B (an edit)
        command(b->hwnd, 0x610), // within B
        command(b->hwnd, 0x60D), // drop on B
    }));
}

TEST_F(Drag, OverTheCaptionTheNoDropCursorShowsAndTheDropGoesToTheLastReceiver)
{
    CTLDATA* a = control(0);
    ASSERT_EQ(FN_DragControl(s, a->object, 0), 1);
    RECT frame = {};
    GetWindowRect(hwnd, &frame);
    POINT caption = screen_to(a->hwnd, {frame.left + 60, frame.top + GetSystemMetrics(SM_CYFRAME) + 4});
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "window");
    ASSERT_EQ(FN_DragTrack(a->hwnd, &caption), 1);
    EXPECT_EQ(GetCursor(), reinterpret_cast<HCURSOR>(rec->drag11)) << "the no-drop cursor";
    POINT inside = centre_of(control(4)->hwnd, a->hwnd);  // a group box: no notification
    ASSERT_EQ(FN_DragTrack(a->hwnd, &inside), 1);
    EXPECT_EQ(GetCursor(), reinterpret_cast<HCURSOR>(rec->drag10)) << "the drag cursor again";
    EXPECT_EQ(FN_DragDrop(a->hwnd), 1);
    EXPECT_TRUE(recorder.Matches({
        command(a->hwnd, 0x14),   // leave A
        {"window", 0x802, 0},     // the window itself: enter, over its caption
        {"window", 0x803, 0},     // the group box takes none: the window is left
        {"window", 0x801, 0},     // and stays the last that accepted: the drop is its
    }));
}

TEST_F(Drag, EveryKindGetsItsCodesAndAControlWithoutKindGetsNothing)
{
    struct Case {
        int control;
        UINT enter, within, leave, drop;
    };
    const Case cases[] = {
        {0, 0x13, 0x15, 0x14, 0x12},      // button
        {1, 0x60E, 0x610, 0x60F, 0x60D},  // edit
        {2, 0x11, 0x13, 0x12, 0x10},      // list box
        {3, 0x15, 0x17, 0x16, 0x14},      // drop-down
        {5, 0x16, 0x18, 0x17, 0x15},      // trackbar
    };
    for (const Case& c : cases) {
        CTLDATA* r = control(c.control);
        qwt::MessageRecorder recorder;
        recorder.Watch(hwnd, "window");
        for (long index = 0; index < 4; ++index)
            EXPECT_EQ(FN_DragNotify(r->hwnd, r, index), 1) << c.control;
        EXPECT_TRUE(recorder.Matches({command(r->hwnd, c.enter), command(r->hwnd, c.within),
                                      command(r->hwnd, c.leave), command(r->hwnd, c.drop)}))
            << c.control;
    }
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "window");
    EXPECT_EQ(FN_DragNotify(control(4)->hwnd, control(4), 0), 0) << "a group box";
    EXPECT_EQ(FN_DragNotify(hwnd, FN_CtlFromHwnd(hwnd), 3), 1);
    EXPECT_TRUE(recorder.Matches({{"window", 0x801, 0}}));
}

TEST_F(Drag, TheOutlineIsDrawnWithTheDefaultArrowOnlyAndACursorIconShowsNone)
{
    CTLDATA* a = control(0);
    RECT box = {};
    GetWindowRect(a->hwnd, &box);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&box), 2);
    const POINT edge = {box.left, (box.top + box.bottom) / 2};  // inside the outline's two pixels
    auto pixel = [&] {
        HDC dc = GetDC(hwnd);
        const COLORREF colour = GetPixel(dc, edge.x, edge.y);
        ReleaseDC(hwnd, dc);
        return colour;
    };
    qwt::PlaceCursor(kLeft + 40, kTop + 40);
    const COLORREF before = pixel();
    ASSERT_EQ(FN_DragControl(s, a->object, 0), 1);
    EXPECT_EQ(pixel(), before ^ RGB(128, 128, 128)) << "the outline, drawn with XOR";
    EXPECT_EQ(FN_DragControl(s, a->object, 2), 1);
    EXPECT_EQ(pixel(), before) << "taken away by the cancel";
    EXPECT_EQ(FN_DragSource(s), nullptr);

    set_text(a->object, 9, "Exclamation!");
    ASSERT_EQ(FN_DragControl(s, a->object, 0), 1);
    EXPECT_EQ(pixel(), before) << "a drag icon is the only feedback";
    EXPECT_EQ(rec->drag5 & 1, 0) << "not the default arrow";
    EXPECT_NE(rec->drag10, 0);
    EXPECT_EQ(FN_DragControl(s, a->object, 2), 1);
}

TEST_F(Drag, LosingTheCaptureCleansUpAndDraggedObjectFollowsTheDrag)
{
    CTLDATA* a = control(0);
    OT_DATA_NODE none = dragged_object();
    EXPECT_TRUE(ot_node_is_null(&none));
    EXPECT_EQ(none.type, 16488);
    ASSERT_EQ(FN_DragControl(s, a->object, 0), 1);
    OT_DATA_NODE during = dragged_object();
    EXPECT_EQ(ot_node_ptr(&during), a->object);
    EXPECT_EQ(during.type, 16520);
    ReleaseCapture();
    EXPECT_EQ(FN_DragSource(s), nullptr);
    EXPECT_EQ(rec->drag10, 0) << "the drag cursor released";
    EXPECT_EQ(rec->drag11, 0);
    EXPECT_EQ(FN_DragControl(s, a->object, 7), -1) << "another mode";
    EXPECT_EQ(FN_DragControl(s, nullptr, 0), -1);
    EXPECT_EQ(FN_DragDrop(a->hwnd), -1) << "no drag";
}

TEST_F(Drag, AnAutomaticDragBeginsOnAPress)
{
    CTLDATA* a = control(0);
    EXPECT_EQ(FN_DragAutoCheck(a->hwnd), 0);
    set(a->object, 10, 1);
    EXPECT_EQ(FN_DragAutoCheck(a->hwnd), 1);
    SendMessageA(a->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(FN_DragSource(s), a->hwnd);
    SendMessageA(a->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(FN_DragSource(s), nullptr);
    EXPECT_EQ(FN_DragAutoCheck(hwnd), 0) << "a window is not dragged";
}

// While a target handles its drag notification (its script may run a loop that pumps mouse moves)
// the drag is not tracked and the automatic-drag query does not report it; afterwards both are back.
struct DuringNotification {
    WNDPROC previous = nullptr;
    HWND dragged = nullptr;
    UINT code = 0;
    POINT at = {};
    std::vector<long> tracked, auto_checked;
} g_during;
LRESULT CALLBACK moving_during_notification(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && HIWORD(wparam) == g_during.code) {
        g_during.tracked.push_back(FN_DragTrack(g_during.dragged, &g_during.at));
        g_during.auto_checked.push_back(FN_DragAutoCheck(g_during.dragged));
    }
    return CallWindowProcA(g_during.previous, window, message, wparam, lparam);
}

TEST_F(Drag, TrackingIsSuspendedWhileATargetHandlesItsNotification)
{
    CTLDATA* a = control(0);
    CTLDATA* b = control(1);
    ASSERT_EQ(FN_DragControl(s, a->object, 0), 1);
    EXPECT_EQ(FN_DragAutoCheck(a->hwnd), 1) << "the running drag";
    g_during = {};
    g_during.dragged = a->hwnd;
    g_during.code = 0x610;  // within the edit
    g_during.at = centre_of(control(2)->hwnd, a->hwnd);  // a move over the list box
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "window");
    g_during.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(moving_during_notification)));
    POINT over_b = centre_of(b->hwnd, a->hwnd);
    EXPECT_EQ(FN_DragTrack(a->hwnd, &over_b), 1);  // enter B
    EXPECT_EQ(FN_DragTrack(a->hwnd, &over_b), 1);  // within B: the nested move is not tracked
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_during.previous));
    EXPECT_EQ(g_during.tracked, std::vector<long>{0});
    EXPECT_EQ(g_during.auto_checked, std::vector<long>{0}) << "field 10 of the button: no automatic drag";
    EXPECT_EQ(FN_DragSource(s), a->hwnd) << "the drag runs on";
    EXPECT_EQ(FN_DragAutoCheck(a->hwnd), 1);
    POINT over_list = centre_of(control(2)->hwnd, a->hwnd);
    EXPECT_EQ(FN_DragTrack(a->hwnd, &over_list), 1) << "tracked again";
    EXPECT_TRUE(recorder.Matches({
        command(a->hwnd, 0x14),           // leave A
        command(b->hwnd, 0x60E),          // enter B
        command(b->hwnd, 0x610),          // within B, and nothing for the nested move
        command(b->hwnd, 0x60F),          // leave B
        command(control(2)->hwnd, 0x11),  // enter the list box
    }));
}

// A list view with three of its four items selected drags the frame of their joined icon and
// label areas: the region holds each selected item's label and not the item left out.
class ListViewDrag : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        GetCursorPos(&saved_cursor);
        rec->running = 1;
        WNDCLASSA known;
        if (!GetClassInfoA(GetModuleHandleA(nullptr), QW_LISTVIEW_CLASS, &known)) {
            ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        }
        window = window_with(0, {{0, 16534, 10, 10, 400, 200, 10, 24, 1, nullptr, {{32, 1}}}});  // 32: many selected
        set(window, 4, 700);
        set(window, 5, 500);
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        list = FN_CtlFromHwnd(hwnd)->first_child;
    }
    void TearDown() override
    {
        if (rec && FN_DragSource(s))
            FN_DragAbort(FN_DragSource(s));
        SetCursorPos(saved_cursor.x, saved_cursor.y);
        ErrorRecordingWindowTest::TearDown();
    }
    RECT part_of(int item, int part)
    {
        RECT box = {};
        box.left = part;
        SendMessageA(list->hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&box));
        return box;
    }
    static POINT middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
    CTLDATA* list = nullptr;
    POINT saved_cursor = {};
};

TEST_F(ListViewDrag, ThreeSelectedItemsDragTheFrameOfTheirIconsAndLabels)
{
    ASSERT_TRUE(list && list->hwnd);
    char text[] = "item";
    for (int k = 0; k < 4; ++k) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = k;
        item.pszText = text;
        ASSERT_EQ(SendMessageA(list->hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), k);
    }
    for (int k : {0, 1, 3}) {
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | (k == 3 ? LVIS_FOCUSED : 0);
        SendMessageA(list->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&state));
    }
    ASSERT_EQ(SendMessageA(list->hwnd, LVM_GETSELECTEDCOUNT, 0, 0), 3);
    RECT area;
    GetWindowRect(list->hwnd, &area);
    qwt::PlaceCursor(area.left + 5, area.top + 5);
    ASSERT_EQ(FN_DragControl(s, list->object, 0), 1);
    auto region = reinterpret_cast<HRGN>(rec->drag13);
    ASSERT_NE(region, nullptr) << "a frame, not the focused item's drag image";
    // (Without pictures the items' icon areas are empty: their labels make the frame.)
    for (int k : {0, 1, 3}) {
        const POINT label = middle(part_of(k, LVIR_LABEL));
        EXPECT_TRUE(PtInRegion(region, label.x, label.y)) << k;
    }
    RECT box = {};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, part_of(0, LVIR_LABEL).left);
    EXPECT_EQ(box.right, part_of(3, LVIR_LABEL).right);
    const POINT left_out = middle(part_of(2, LVIR_LABEL));
    EXPECT_FALSE(PtInRegion(region, left_out.x, left_out.y));
    EXPECT_EQ(FN_DragControl(s, list->object, 2), 1);
}

// A drop on the list view the drag started in moves its selected items by the drag's distance,
// from the start point to the drop's message position; the unselected item stays.
TEST_F(ListViewDrag, ADropOnItsOwnListViewMovesTheSelectedItems)
{
    ASSERT_TRUE(list && list->hwnd);
    char text[] = "item";
    for (int k = 0; k < 3; ++k) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = k;
        item.pszText = text;
        ASSERT_EQ(SendMessageA(list->hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), k);
    }
    for (int k : {0, 2}) {
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | (k == 2 ? LVIS_FOCUSED : 0);
        SendMessageA(list->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&state));
    }
    POINT before[3] = {};
    for (int k = 0; k < 3; ++k)
        SendMessageA(list->hwnd, LVM_GETITEMPOSITION, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&before[k]));
    RECT area;
    GetWindowRect(list->hwnd, &area);
    qwt::PlaceCursor(area.left + 20, area.top + 60);
    ASSERT_EQ(FN_DragControl(s, list->object, 0), 1);
    POINT start = {};
    GetCursorPos(&start);
    POINT over = {start.x + 30, start.y + 40};
    qwt::PlaceCursor(over.x, over.y);
    POINT client = over;
    ScreenToClient(list->hwnd, &client);
    ASSERT_EQ(FN_DragTrack(list->hwnd, &client), 1);
    // The drop's position is that of the last message taken from the queue.
    PostMessageA(hwnd, WM_NULL, 0, 0);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    const DWORD at = GetMessagePos();
    const long dx = static_cast<short>(LOWORD(at)) - start.x, dy = static_cast<short>(HIWORD(at)) - start.y;
    ASSERT_EQ(dx, 30);
    ASSERT_EQ(dy, 40);
    EXPECT_EQ(FN_DragControl(s, list->object, 1), 1);
    POINT after[3] = {};
    for (int k = 0; k < 3; ++k)
        SendMessageA(list->hwnd, LVM_GETITEMPOSITION, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&after[k]));
    for (int k : {0, 2}) {
        EXPECT_EQ(after[k].x, before[k].x + 30) << k;
        EXPECT_EQ(after[k].y, before[k].y + 40) << k;
    }
    EXPECT_EQ(after[1].x, before[1].x) << "not selected";
    EXPECT_EQ(after[1].y, before[1].y);
}

}  // namespace
