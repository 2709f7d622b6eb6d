// The branches for Windows before 4, in the copy of this program that the CTest entry
// controls_older_windows runs with Wine's per-program Windows version set to an older one
// (tests/controls/older_windows.sh): the look subclasses every dialog of the process, the list
// controls are the platform's own implementations, and the icon view's label edit has a vertical
// margin of 4. Elsewhere (the version Wine reports by default) these tests are skipped; the
// entry's QW_EXPECT_OLDER_WINDOWS makes a newer version a failure there.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>

#include "controls/controls.h"
#include "foundation/process.h"

namespace {

class OlderWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int major = LOBYTE(LOWORD(GetVersion()));
        if (major >= 4) {
            if (std::getenv("QW_EXPECT_OLDER_WINDOWS"))
                FAIL() << "the program runs as Windows " << major << ", not an older one";
            GTEST_SKIP() << "Windows " << major << ": the older branches are not taken";
        }
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        EXPECT_EQ(osNewShell, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "QwOlderWindowsParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
        QWC_UnregisterAllClasses();
    }
    HWND parent = nullptr;
};

// The look's initialisation makes the main procedure the dialog class's: a dialog the test makes
// afterwards starts with it.
TEST_F(OlderWindows, TheLookSubclassesEveryDialog)
{
    WNDCLASSA before{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &before));
    ASSERT_GE(QWC_Initialize(GetModuleHandleA(nullptr)), 1);
    HWND dialog = CreateWindowExA(0, "#32770", "dialog", WS_POPUP, 0, 0, 100, 80, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog, GWLP_WNDPROC)), QWC_MainProc3D);
    DestroyWindow(dialog);
    QWC_Terminate();
}

// No copies of the common controls' classes: the own procedures, without forcing them.
TEST_F(OlderWindows, TheListControlsAreTheOwnImplementations)
{
    const struct {
        const char* name;
        WNDPROC proc;
    } own[] = {
        {QW_LISTVIEW_CLASS, QWListViewProc}, {QW_HEADER_CLASS, QWHeaderProc}, {QW_TREEVIEW_CLASS, QWTreeProc}};
    for (const auto& c : own) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), c.name, &wc)) << c.name;
        EXPECT_EQ(wc.lpfnWndProc, c.proc) << c.name;
    }
}

// The icon view's label edit: 4 pixels on each side, and 4 above and below (2 on Windows 4).
TEST_F(OlderWindows, TheIconViewsLabelEditHasAMarginOfFour)
{
    HWND lv = CreateWindowExA(0, QW_LISTVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_EDITLABELS, 0, 0,
                              300, 200, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(lv, nullptr);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<char*>("Label");
    ASSERT_EQ(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
    SetFocus(lv);
    UpdateWindow(lv);
    RECT label{LVIR_LABEL, 0, 0, 0};
    SendMessageA(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    HDC dc = GetDC(lv);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(lv, WM_GETFONT, 0, 0)));
    const int spacing = LOWORD(SendMessageA(lv, LVM_GETITEMSPACING, FALSE, 0));
    RECT text{0, 0, spacing - 4, 0};
    const int height = DrawTextA(dc, "Label", -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(lv, dc);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 0, 0));
    ASSERT_NE(edit, nullptr);
    RECT er;
    GetWindowRect(edit, &er);
    MapWindowPoints(nullptr, lv, reinterpret_cast<POINT*>(&er), 2);
    EXPECT_EQ(er.left, label.left - 4);
    EXPECT_EQ(er.top, label.top - 4);
    EXPECT_EQ(er.bottom, label.top + height + 4);
    SendMessageA(lv, WM_CANCELMODE, 0, 0);
    DestroyWindow(lv);
}

}  // namespace
