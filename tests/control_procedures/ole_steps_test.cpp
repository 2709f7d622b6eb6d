// OLE controls in windows of qwcore.dll, their objects the stand-in servers' (whose logs tell
// what they were asked): a closing window's word to ActiveX documents, a press ending another
// control's in-place activation, dragging and activating, the repaint on losing the focus, the
// background and the pointer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ole/ole.h"
#include "standins/oleservers/oleservers.h"
#include "tests/control_procedures/fixture.h"
#include "tests/support/message_recorder.h"
#include "tests/support/ole_control_object.h"

namespace {

using cptest::DllWindows;

constexpr unsigned long kEnabled = 14, kBackColour = 17, kPointer = 18, kActivation = 19, kDisplayType = 22;
constexpr long kAsContent = 1, kAsDocument = 2;
constexpr long kActivateOnClick = 2, kActivateOnDoubleClick = 1, kActivateInPlace = 3;

// A row of the OLE layer's control table replaced while it lives (the layer's own put back after).
class ReplacedRow {
public:
    template <class Row>
    ReplacedRow(Row QWROI_CONTROL_TABLE::*row, Row with)
    {
        QWROI_ControlExchangeTable(nullptr, &own_);
        QWROI_CONTROL_TABLE replaced = own_;
        replaced.*row = with;
        QWROI_ControlExchangeTable(&replaced, nullptr);
    }
    ~ReplacedRow() { QWROI_ControlExchangeTable(&own_, nullptr); }
    ReplacedRow(const ReplacedRow&) = delete;
    ReplacedRow& operator=(const ReplacedRow&) = delete;

private:
    QWROI_CONTROL_TABLE own_{};
};

int g_drags = 0;
int QWAPI counted_drag(void*)
{
    ++g_drags;
    return 0;
}

class OleSteps : public DllWindows {
protected:
    void SetUp() override
    {
        DllWindows::SetUp();
        ASSERT_EQ(QWROI_Init(), 0);
    }
    void TearDown() override
    {
        DllWindows::TearDown();
        QWROI_Term();
    }
    static Control ole(int x) { return control(cptest::kOleControl, x, 10, 120, 80).set(kEnabled, 1); }
    static void* control_of(HWND control)
    {
        CTLDATA* r = FN_CtlFromHwnd(control);
        return r && r->runtime_data
                   ? reinterpret_cast<void*>(static_cast<long*>(r->runtime_data)[FN_OLE_CONTROL_OBJECT])
                   : nullptr;
    }
    // The control takes a chart of the stand-in server, in place active when asked: "" when it
    // holds it, else the step that failed with its code.
    static std::string chart_in(HWND control, bool in_place)
    {
        void* object = control_of(control);
        if (!object)
            return "the control has no object";
        if (const int r = qwt::insert_class(object, QWS_CHART_PROGID); r != 0)
            return "the insert failed with " + std::to_string(r);
        QWROIACTIVATION a{};
        a.kind = kActivateInPlace;
        if (const int r = in_place ? QWROI_ControlActivate(object, &a) : 0; r != 0)
            return "the activation failed with " + std::to_string(r);
        return "";
    }
    // The lines the control's object logged, and those after the first `from`.
    static std::vector<std::string> log_of(HWND control, size_t from = 0)
    {
        IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control_of(control), IID_IQwServerProbe);
        char text[4096] = {};
        if (probe) {
            probe->Log(text, sizeof text);
            probe->Release();
        }
        std::vector<std::string> lines;
        for (const char* at = text; *at;) {
            const char* end = strchr(at, '\n');
            lines.emplace_back(at, end ? end : at + strlen(at));
            at = end ? end + 1 : at + strlen(at);
        }
        return std::vector<std::string>(
            lines.begin() + static_cast<long>(from < lines.size() ? from : lines.size()), lines.end());
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

// The word a closing window sends its descendants (sent to the control, and sent by its closing
// window) deactivates in place the object of a control that shows it as an ActiveX document; an
// object shown as content is left to the window's own deactivation.
std::vector<void*> g_deactivated;
int QWAPI counted_deactivate(void* control)
{
    g_deactivated.push_back(control);
    return 0;
}

TEST_F(OleSteps, AClosingWindowsWordDeactivatesADocumentInPlace)
{
    const ReplacedRow counting(&QWROI_CONTROL_TABLE::InPlaceDeactivate, counted_deactivate);
    const UINT doc_close = RegisterWindowMessageA("OCM_ActiveXDocClose");
    for (const long type : {kAsDocument, kAsContent}) {
        SCOPED_TRACE(type == kAsDocument ? "document" : "content");
        HWND window = open({ole(10).set(kDisplayType, type)});
        ASSERT_NE(window, nullptr);
        HWND control = GetDlgItem(window, 1000);
        void* object = control_of(control);
        ASSERT_NE(object, nullptr);
        const std::vector<void*> expected = type == kAsDocument ? std::vector<void*>{object}
                                                                : std::vector<void*>{};
        g_deactivated.clear();
        SendMessageA(control, doc_close, 0, 0);
        EXPECT_EQ(g_deactivated, expected);
        g_deactivated.clear();
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(g_deactivated, expected) << "as the window closes";
    }
}

// A press on an OLE control ends the in-place activation of the window's active object, drags the
// control's object when the control drags automatically (the OLE layer's drag, not the window
// layer's), and activates a control that activates on a click.
TEST_F(OleSteps, APressEndsTheInPlaceObjectDragsAndActivatesAsTheControlAsks)
{
    const ReplacedRow counting(&QWROI_CONTROL_TABLE::DoDragDrop, counted_drag);
    struct Case {
        long activation, drag_auto;
        bool activated, dragged;
    } const cases[] = {
        {kActivateOnClick, 0, true, false}, {0, 1, false, true}, {kActivateOnDoubleClick, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("activation " + std::to_string(c.activation) + ", drag " + std::to_string(c.drag_auto));
        HWND window = open({ole(10)
                                .set(kDisplayType, kAsContent)
                                .set(kActivation, c.activation)
                                .set(cptest::kDragAutoField, c.drag_auto),
                            ole(150).set(kDisplayType, kAsContent)});
        ASSERT_NE(window, nullptr);
        HWND pressed = GetDlgItem(window, 1000), other = GetDlgItem(window, 1001);
        ASSERT_EQ(chart_in(pressed, false), "");
        ASSERT_EQ(chart_in(other, true), "");
        const size_t pressed_before = log_of(pressed).size(), other_before = log_of(other).size();
        g_drags = 0;
        SendMessageA(pressed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(pressed, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(has(log_of(other, other_before), "InPlaceDeactivate"))
            << ::testing::PrintToString(log_of(other));
        EXPECT_EQ(has(log_of(pressed, pressed_before), "DoVerb 0"), c.activated)
            << ::testing::PrintToString(log_of(pressed));
        EXPECT_EQ(g_drags, c.dragged ? 1 : 0);
        EXPECT_EQ(GetCapture(), nullptr) << "no drag of the window layer";
        DestroyWindow(window);
    }
}

// A control that activates its object is painted again when it loses the focus; one that does not
// is left as it is.
TEST_F(OleSteps, AnActivatingControlIsPaintedAgainWhenItLosesTheFocus)
{
    constexpr WORD kSetFocus = 16, kKillFocus = 17;
    for (const long activation : {kActivateOnDoubleClick, 0L}) {
        SCOPED_TRACE("activation " + std::to_string(activation));
        HWND window = open({ole(10).set(kActivation, activation), ole(150)});
        ASSERT_NE(window, nullptr);
        HWND control = GetDlgItem(window, 1000), other = GetDlgItem(window, 1001);
        SetFocus(control);
        UpdateWindow(window);
        qwt::MessageRecorder recorder;
        recorder.Watch(window, "w");
        recorder.Watch(control, "ole");
        SetFocus(other);
        UpdateWindow(control);
        std::vector<qwt::Step> expected = {{"ole", WM_KILLFOCUS},
                                           {"w", WM_COMMAND, MAKEWPARAM(1000, kKillFocus)},
                                           {"w", WM_COMMAND, MAKEWPARAM(1001, kSetFocus)}};
        if (activation)
            expected.push_back({"ole", WM_PAINT});
        EXPECT_TRUE(recorder.Matches(expected));
        DestroyWindow(window);
    }
}

// The control's background is its own colour, and over its client area the pointer is the one
// its record names.
TEST_F(OleSteps, TheBackgroundAndThePointerAreTheControlsOwn)
{
    constexpr COLORREF kGreen = RGB(0, 128, 0);
    HWND window = open({ole(10).set(kBackColour, static_cast<long>(kGreen)).text(kPointer, "Cross!")});
    ASSERT_NE(window, nullptr);
    HWND control = GetDlgItem(window, 1000);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(SendMessageA(control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 2, 2), kGreen);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(
        SendMessageA(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        1);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
}

}  // namespace
