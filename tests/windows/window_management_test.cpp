// The window management built-ins called as the interpreter calls them, on real windows: the
// sheets of an MDI frame (arranging them, walking and querying them), showing, hiding, moving,
// sizing, stacking, redrawing and focusing windows, controls and drawing objects, the focus,
// handle, parent and pointer queries, pictures from blobs, the micro help, the toolbar bars'
// refusals and the workspace. Expected geometry comes from FN_ConvertUnits and the window's own
// client area, never from the built-in's answer.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "builtins/windows/window_builtins.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/fixture.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"
#include "tests/support/bitmap_file.h"

namespace {

using Builtin = long(QWAPI*)(obthis*, unsigned long);
using windowstest::kSheetClassId;

constexpr unsigned short kMdiClientClass = 16535, kEditClass = 16549, kPictureClass = 16517;
constexpr unsigned short kRectangleClass = 16546;
constexpr long kFrame = 4, kFrameWithMicroHelp = 5;

long px(long units) { return FN_ConvertUnits(units, FN_PIXELS_FROM_UNITS_X); }
long py(long units) { return FN_ConvertUnits(units, FN_PIXELS_FROM_UNITS_Y); }
long ux(long pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_X); }
long uy(long pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_Y); }
// Units that convert to exactly these pixels across (down).
long units_for_x(long pixels)
{
    long u = ux(pixels);
    while (px(u) < pixels)
        ++u;
    while (px(u) > pixels)
        --u;
    return u;
}
long units_for_y(long pixels)
{
    long u = uy(pixels);
    while (py(u) < pixels)
        ++u;
    while (py(u) > pixels)
        --u;
    return u;
}

RECT rect_in(HWND window, HWND parent)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class WindowManagement : public windowstest::ErrorRecordingWindowTest {
protected:
    // The call on an object (null for a global function) with its answer checked, and the result.
    OT_DATA_NODE call(Builtin builtin, OB_RTINST* current, std::vector<OT_DATA_NODE> args = {})
    {
        ob_set_curr_rtinst_and_return(s, current);
        ot_set_arglist(s, args.data(), nullptr);
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        return ot_take_return_val(s, &group)->node;
    }
    long answer(Builtin builtin, OB_RTINST* current, std::vector<OT_DATA_NODE> args = {})
    {
        const OT_DATA_NODE r = call(builtin, current, std::move(args));
        EXPECT_FALSE(ot_node_is_null(&r));
        return static_cast<short>(r.data & 0xFFFF);
    }
    static OB_RTINST* object_in(const OT_DATA_NODE& r)
    {
        return ot_node_is_null(&r) ? nullptr : static_cast<OB_RTINST*>(ot_node_ptr(&r));
    }
    static OT_DATA_NODE integer(long v) { return {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT}; }
    static OT_DATA_NODE boolean(bool v) { return {v ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
    static OT_DATA_NODE object(OB_RTINST* o) { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, 16480}; }
    OT_DATA_NODE text(const char* t)
    {
        char* copy = static_cast<char*>(qwstg_alc(s->storage, std::strlen(t) + 1, nullptr));
        std::strcpy(copy, t);
        return {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    OT_DATA_NODE blob(const std::vector<unsigned char>& bytes)
    {
        auto* b = static_cast<unsigned char*>(qwstg_alc(s->storage, bytes.size() + 4, nullptr));
        const unsigned long n = static_cast<unsigned long>(bytes.size());
        std::memcpy(b, &n, 4);
        if (n)
            std::memcpy(b + 4, bytes.data(), n);
        return {reinterpret_cast<unsigned long>(b), OT_FLAGS_APART, OT_TYPE_BLOB};
    }
    // The first control of the window of that system class.
    static CTLDATA* control(HWND window, unsigned short code)
    {
        for (CTLDATA* r = FN_CtlFromHwnd(window)->first_child; r; r = r->next_sibling)
            if ((r->class_code & 0xFFFF) == code)
                return r;
        return nullptr;
    }
    static HWND focus_window() { return GetFocus(); }

    // An MDI frame of that kind with its client, opened.
    OB_RTINST* open_frame(long kind = kFrame)
    {
        OB_RTINST* frame = window_with(kind, {{0, kMdiClientClass, 0, 0, 0, 0, 0, 10, 0, nullptr, {}}});
        set(frame, 6, 600);
        set(frame, 7, 400);
        EXPECT_EQ(FN_WndOpen(s, frame, nullptr), 1);
        return frame;
    }
    // A sheet at its own size and in the window state given (1 minimised).
    OB_RTINST* open_sheet(OB_RTINST* frame, long state = 0)
    {
        OB_RTINST* sheet = window_with(0, {{0, kEditClass, 10, 10, 80, 24, 10, 24, 25, nullptr, {}}}, kSheetClassId);
        set(sheet, 6, 200);
        set(sheet, 7, 120);
        set(sheet, 21, state);
        EXPECT_EQ(FN_WndOpenSheet(s, sheet, window_of(frame), -1, 2), 1);
        return sheet;
    }
    // The usual test window (button, edit, static text) opened.
    OB_RTINST* open_window(long type = 0)
    {
        OB_RTINST* w = window_object(type);
        EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
        return w;
    }
};

// ---- sheets

class Sheets : public WindowManagement {
protected:
    void SetUp() override
    {
        WindowManagement::SetUp();
        frame = open_frame();
        client = GetDlgItem(window_of(frame), 2000);
        ASSERT_TRUE(client);
        for (long state : {0L, 0L, 1L})
            sheets.push_back(open_sheet(frame, state));
        ASSERT_TRUE(IsIconic(window_of(sheets[2])));
    }
    OB_RTINST* frame = nullptr;
    HWND client = nullptr;
    std::vector<OB_RTINST*> sheets;
};

TEST_F(Sheets, ArrangeSheetsSendsTheClientItsArrangement)
{
    HWND first = window_of(sheets[0]);
    struct Case {
        long code;
        std::vector<qwt::Step> expected;
    };
    const std::vector<Case> cases = {
        {0, {{"client", WM_MDITILE, MDITILE_VERTICAL | MDITILE_SKIPDISABLED}}},
        {2, {{"client", WM_MDICASCADE, MDITILE_SKIPDISABLED}}},
        {3, {{"client", WM_MDIICONARRANGE}}},
        {4, {{"client", WM_MDITILE, MDITILE_HORIZONTAL | MDITILE_SKIPDISABLED}}},
        {5, {{"client", WM_MDITILE, MDITILE_VERTICAL | MDITILE_SKIPDISABLED}}},
        // Layer: the maximised sheet restored, the others filling the client; then the icons.
        {1, {{"client", WM_MDIRESTORE, reinterpret_cast<WPARAM>(first)}, {"client", WM_MDIICONARRANGE}}},
    };
    for (const Case& c : cases) {
        if (c.code == 1)
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(first), 0);
        qwt::MessageRecorder recorder;
        recorder.Watch(client, "client");
        recorder.Also({WM_MDITILE, WM_MDICASCADE, WM_MDIICONARRANGE, WM_MDIRESTORE});
        EXPECT_EQ(answer(fnArrangeSheets, sheets[1], {integer(c.code)}), 1) << "a sheet stands for its frame";
        EXPECT_TRUE(recorder.Matches(c.expected)) << "code " << c.code;
    }
    RECT area;
    GetClientRect(client, &area);
    for (int k : {0, 1}) {
        const RECT r = rect_in(window_of(sheets[k]), client);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, area.right) << "layered sheet " << k;
        EXPECT_EQ(r.bottom, area.bottom);
    }
    EXPECT_FALSE(IsZoomed(first));
    EXPECT_TRUE(IsIconic(window_of(sheets[2])));

    OB_RTINST* plain = open_window();
    EXPECT_EQ(answer(fnArrangeSheets, plain, {integer(2)}), -1) << "no MDI frame";
}

TEST_F(Sheets, SheetQueriesWalkTheSheetsAndFollowTheActivation)
{
    // The walk meets every sheet once and nothing else (icon titles have an owner).
    std::vector<OB_RTINST*> walked;
    OT_DATA_NODE r = call(fnGetFirstSheet, frame);
    EXPECT_EQ(r.type, 16500);
    for (OB_RTINST* at = object_in(r); at && walked.size() < 5; at = object_in(call(fnGetNextSheet, frame, {object(at)})))
        walked.push_back(at);
    ASSERT_EQ(walked.size(), 3u);
    for (OB_RTINST* sheet : sheets)
        EXPECT_EQ(std::count(walked.begin(), walked.end(), sheet), 1);
    EXPECT_EQ(object_in(call(fnGetNextSheet, frame, {object(walked.back())})), nullptr) << "after the last: none";

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window_of(sheets[0])), 0);
    EXPECT_EQ(object_in(call(fnGetActiveSheet, sheets[1])), sheets[0]);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window_of(sheets[1])), 0);
    EXPECT_EQ(object_in(call(fnGetActiveSheet, frame)), sheets[1]);

    // ParentWindow of a sheet is the frame, not the client.
    r = call(fnParentWindow, sheets[0]);
    EXPECT_EQ(object_in(r), frame);
    EXPECT_EQ(r.type, 16500);

    // Outside an MDI frame there are no sheets; a window that is not open is none.
    OB_RTINST* plain = open_window();
    EXPECT_EQ(object_in(call(fnGetFirstSheet, plain)), nullptr);
    EXPECT_EQ(object_in(call(fnGetActiveSheet, plain)), nullptr);
    EXPECT_EQ(object_in(call(fnGetNextSheet, frame, {object(window_object(0, false))})), nullptr);
}

TEST_F(Sheets, HideOfASheetIsRefusedAndMicroHelpGoesToTheFrame)
{
    EXPECT_EQ(answer(fnHide, sheets[0]), -1);
    EXPECT_TRUE(IsWindowVisible(window_of(sheets[0])));
    // This frame has no status line; one of kind 5 has, and its sheets write it.
    EXPECT_EQ(answer(fnSetMicroHelp, sheets[0], {text("Two sheets")}), -1);
    OB_RTINST* helped = open_frame(kFrameWithMicroHelp);
    OB_RTINST* sheet = open_sheet(helped);
    EXPECT_EQ(answer(fnSetMicroHelp, sheet, {text("Two sheets")}), 1);
    HWND bar = FN_WndRecord(FN_CtlFromHwnd(window_of(helped)))->status_line;
    ASSERT_TRUE(bar);
    char shown[64] = "";
    GetWindowTextA(bar, shown, sizeof shown);
    EXPECT_STREQ(shown, "Two sheets");
}

// ---- showing, geometry and focus

TEST_F(WindowManagement, ShowAndHideWriteTheVisibleFieldAndMoveTheFocus)
{
    OB_RTINST* w = open_window();
    HWND window = window_of(w);
    CTLDATA* edit = control(window, kEditClass);
    ASSERT_TRUE(edit);
    SetFocus(edit->hwnd);
    ASSERT_EQ(focus_window(), edit->hwnd);
    EXPECT_EQ(answer(fnHide, edit->object), 1);
    EXPECT_FALSE(IsWindowVisible(edit->hwnd));
    EXPECT_EQ(ob_get_int_field(s, edit->object, 2), 0);
    EXPECT_EQ(edit->style & WS_VISIBLE, 0u);
    CTLDATA* button = control(window, 16520);
    EXPECT_EQ(focus_window(), button->hwnd) << "the first control of the rebuilt tab order";
    EXPECT_EQ(FN_WndRecord(FN_CtlFromHwnd(window))->first_tab, button->hwnd);

    EXPECT_EQ(answer(fnShow, edit->object), 1);
    EXPECT_TRUE(IsWindowVisible(edit->hwnd));
    EXPECT_EQ(ob_get_int_field(s, edit->object, 2), 1);
    EXPECT_EQ(FN_WndRecord(FN_CtlFromHwnd(window))->first_tab, edit->hwnd);

    // A window shows in its window state.
    EXPECT_EQ(answer(fnHide, w), 1);
    EXPECT_FALSE(IsWindowVisible(window));
    set(w, 21, 2);
    EXPECT_EQ(answer(fnShow, w), 1);
    EXPECT_TRUE(IsZoomed(window));

    // An object that is neither open nor a menu item.
    EXPECT_EQ(answer(fnShow, window_object(0, false)), -1);
}

TEST_F(WindowManagement, DrawingObjectsShowHideMoveAndSizeThroughTheirWindow)
{
    OB_RTINST* w = window_with(0, {{0, kRectangleClass, 0, 0, 0, 0, 0, 2, 0, nullptr,
                                    {{9, 10}, {10, 20}, {11, 30}, {12, 40}}}});
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    CTLDATA* shape = control(window_of(w), kRectangleClass);
    ASSERT_TRUE(shape);
    EXPECT_EQ(answer(fnHide, shape->object), 1);
    EXPECT_EQ(ob_get_int_field(s, shape->object, 2), 0) << "the object's field follows";
    EXPECT_EQ(answer(fnShow, shape->object), 1);
    EXPECT_EQ(ob_get_int_field(s, shape->object, 2), 1);
    EXPECT_EQ(answer(fnMove, shape->object, {integer(100), integer(50)}), 1);
    EXPECT_EQ(shape->x, px(100));
    EXPECT_EQ(shape->y, py(50));
    EXPECT_EQ(answer(fnResize, shape->object, {integer(200), integer(80)}), 1);
    EXPECT_EQ(shape->width, px(200));
    EXPECT_EQ(shape->height, py(80));
}

TEST_F(WindowManagement, MoveAndResizeInUnits)
{
    OB_RTINST* w = open_window();
    HWND window = window_of(w);
    CTLDATA* button = control(window, 16520);
    EXPECT_EQ(answer(fnMove, button->object, {integer(100), integer(60)}), 1);
    RECT r = rect_in(button->hwnd, window);
    EXPECT_EQ(r.left, px(100));
    EXPECT_EQ(r.top, py(60));
    EXPECT_EQ(button->x, px(100));

    // The same size answers 1 without a repaint; another size repaints the control.
    const long same_w = units_for_x(r.right - r.left), same_h = units_for_y(r.bottom - r.top);
    {
        qwt::MessageRecorder recorder;
        recorder.Watch(button->hwnd, "button");
        recorder.Also({WM_PAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGING});
        EXPECT_EQ(answer(fnResize, button->object, {integer(same_w), integer(same_h)}), 1);
        qwt::MessageRecorder::Pump();
        EXPECT_TRUE(recorder.Matches({})) << "nothing sent for the same size";
    }
    {
        qwt::MessageRecorder recorder;
        recorder.Watch(button->hwnd, "button");
        EXPECT_EQ(answer(fnResize, button->object, {integer(300), integer(90)}), 1);
        EXPECT_TRUE(recorder.Matches({{"button", WM_WINDOWPOSCHANGING}, {"button", WM_PAINT}}));
    }
    r = rect_in(button->hwnd, window);
    EXPECT_EQ(r.right - r.left, px(300));
    EXPECT_EQ(r.bottom - r.top, py(90));

    // A maximised window neither moves nor sizes; nulls give null.
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_EQ(answer(fnMove, w, {integer(0), integer(0)}), -1);
    EXPECT_EQ(answer(fnResize, w, {integer(100), integer(100)}), -1);
    const OT_DATA_NODE null_int = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT};
    const OT_DATA_NODE null_result = call(fnMove, button->object, {null_int, integer(1)});
    EXPECT_TRUE(ot_node_is_null(&null_result));
}

TEST_F(WindowManagement, SetPositionSetRedrawAndFocus)
{
    OB_RTINST* w = open_window();
    HWND window = window_of(w);
    CTLDATA* button = control(window, 16520);
    CTLDATA* edit = control(window, kEditClass);
    // Topmost is for top-level windows only; 2 needs a preceding object that is open.
    EXPECT_EQ(answer(fnSetPosition, button->object, {integer(-1)}), -1);
    EXPECT_EQ(answer(fnSetPosition, button->object, {integer(2), object(window_object(0, false))}), -1);
    EXPECT_EQ(answer(fnSetPosition, button->object, {integer(2), object(edit->object)}), 1);
    EXPECT_EQ(GetWindow(edit->hwnd, GW_HWNDNEXT), button->hwnd) << "behind the edit";
    EXPECT_EQ(answer(fnSetPosition, button->object, {integer(0)}), 1);
    EXPECT_EQ(GetWindow(window, GW_CHILD), button->hwnd) << "at the top";
    EXPECT_EQ(answer(fnSetPosition, w, {integer(-1)}), 1);
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(answer(fnSetPosition, w, {integer(-2)}), 1);
    EXPECT_FALSE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // SetRedraw: a hidden control refuses; redrawing on repaints the children at once.
    ShowWindow(edit->hwnd, SW_HIDE);
    edit->style &= ~static_cast<DWORD>(WS_VISIBLE);
    EXPECT_EQ(answer(fnSetRedraw, edit->object, {boolean(true)}), -1);
    {
        qwt::MessageRecorder recorder;
        recorder.Watch(window, "window");
        recorder.Watch(button->hwnd, "button");
        EXPECT_EQ(answer(fnSetRedraw, w, {boolean(true)}), 1);
        EXPECT_TRUE(recorder.Matches({{"window", WM_SETREDRAW, TRUE}, {"window", WM_PAINT}, {"button", WM_PAINT}}));
    }

    // SetFocus and GetFocus; the owner window keeps the control as its active one.
    EXPECT_EQ(answer(fnSetFocus, button->object), 1);
    EXPECT_EQ(FN_WndRecord(FN_CtlFromHwnd(window))->active_control, button->hwnd);
    OT_DATA_NODE r = call(fnGetFocus, nullptr);
    EXPECT_EQ(object_in(r), button->object);
    EXPECT_EQ(r.type, 16520) << "typed by its system class";
    windowstest::TestWindow outside;
    ShowWindow(outside.hwnd, SW_SHOW);
    SetFocus(outside.hwnd);
    r = call(fnGetFocus, nullptr);
    EXPECT_TRUE(ot_node_is_null(&r));
    EXPECT_EQ(r.type, 16486);
}

TEST_F(WindowManagement, HandlesAndThePointer)
{
    OB_RTINST* w = open_window();
    HWND window = window_of(w);
    CTLDATA* edit = control(window, kEditClass);
    auto handle = [&](std::vector<OT_DATA_NODE> args) {
        const OT_DATA_NODE r = call(fnHandle, nullptr, std::move(args));
        EXPECT_EQ(r.type, OT_TYPE_LONG);
        return static_cast<long>(r.data);
    };
    EXPECT_EQ(handle({object(edit->object)}), reinterpret_cast<long>(edit->hwnd));
    EXPECT_EQ(handle({object(w)}), reinterpret_cast<long>(window));
    EXPECT_EQ(handle({object(window_object(0, false))}), 0) << "not open";
    rec->module_instance = GetModuleHandleA(nullptr);
    EXPECT_EQ(handle({object(rec->application)}), reinterpret_cast<long>(rec->module_instance));
    EXPECT_EQ(handle({object(rec->application), boolean(true)}), 0) << "no previous instance";

    // The pointer in the control's client area, in units (put back after: other tests pop menus
    // up under it). It is held there while it is read: the pointer is one for every program of
    // the run, and a window another program shows under the pointer's old place reports that
    // place to the desktop.
    POINT was;
    GetCursorPos(&was);
    POINT at = {30, 12};
    ClientToScreen(edit->hwnd, &at);
    const RECT pin = {at.x, at.y, at.x + 1, at.y + 1};
    struct Unpin {
        POINT was;
        ~Unpin()
        {
            ClipCursor(nullptr);
            SetCursorPos(was.x, was.y);
        }
    } unpin{was};
    ASSERT_TRUE(ClipCursor(&pin));
    ASSERT_TRUE(SetCursorPos(at.x, at.y));
    EXPECT_EQ(answer(fnPointerX, edit->object), ux(30));
    EXPECT_EQ(answer(fnPointerY, edit->object), uy(12));
    EXPECT_EQ(answer(fnPointerX, window_object(0, false)), -1);
}

// ---- pictures

TEST_F(WindowManagement, SetPictureFromBlobAndDraw)
{
    // A picture at its natural size (field 14) without a border.
    OB_RTINST* w = window_with(0, {{0, kPictureClass, 20, 20, 50, 50, 0, 13, 0, nullptr, {{14, 1}}}});
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    CTLDATA* picture = control(window, kPictureClass);
    ASSERT_TRUE(picture);
    const std::vector<unsigned char> red = qw_test::one_colour_bitmap(12, 9, RGB(255, 0, 0));
    EXPECT_EQ(answer(fnSetPicture, picture->object, {blob(red)}), 1);
    RECT client;
    GetClientRect(picture->hwnd, &client);
    EXPECT_EQ(client.right, 12) << "the natural size is the picture's";
    EXPECT_EQ(client.bottom, 9);
    osImageRecord* image = FN_CtlPictureImage(picture);
    ASSERT_NE(image, nullptr);

    // Too short, cut, or no picture: -1 and the picture stays.
    std::vector<unsigned char> cut(red.begin(), red.begin() + 100);
    std::vector<unsigned char> noise(200, 0x33);
    for (const auto* bytes : {&cut, &noise}) {
        EXPECT_EQ(answer(fnSetPicture, picture->object, {blob(*bytes)}), -1);
        EXPECT_EQ(FN_CtlPictureImage(picture), image);
    }
    EXPECT_EQ(answer(fnSetPicture, picture->object, {blob(std::vector<unsigned char>(red.begin(), red.begin() + 14))}), -1);
    EXPECT_EQ(FN_CtlPictureImage(picture), image);

    // Draw paints the picture into the parent window at the point given.
    UpdateWindow(window);
    EXPECT_EQ(answer(fnDraw, picture->object, {integer(units_for_x(150)), integer(units_for_y(100))}), 1);
    HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 150 + 5, 100 + 4), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(dc, 150 + 13, 100 + 4), RGB(255, 0, 0)) << "the picture's width only";
    ReleaseDC(window, dc);
}

// ---- toolbars and workspace

TEST_F(WindowManagement, ToolbarsRefuseWithoutABarAndTheWorkspaceIsTheClientArea)
{
    OB_RTINST* frame = open_frame();
    HWND window = window_of(frame);
    EXPECT_EQ(answer(fnGetToolbar, frame, {integer(17)}), -1);
    for (long bar : {0L, 1L, 17L}) {
        EXPECT_EQ(answer(fnSetToolbar, frame, {integer(bar), boolean(true)}), -1) << bar;
        EXPECT_EQ(answer(fnSetToolbarFixedPos, frame, {integer(bar), integer(1), integer(1), boolean(false)}), -1);
        EXPECT_EQ(answer(fnSetToolbarFloatPos, frame, {integer(bar), integer(1), integer(1), integer(9), integer(9)}), -1);
    }
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(answer(fnWorkSpaceWidth, frame), ux(client.right));
    EXPECT_EQ(answer(fnWorkSpaceHeight, frame), uy(client.bottom));
    EXPECT_EQ(answer(fnWorkSpaceX, frame), ux(origin.x));
    EXPECT_EQ(answer(fnWorkSpaceY, frame), uy(origin.y));
    EXPECT_EQ(answer(fnWorkSpaceWidth, window_object(0, false)), -1);
}

}  // namespace
