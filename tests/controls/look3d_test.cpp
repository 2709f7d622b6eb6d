// The three-dimensional look on real controls of the test display: style bits of the border
// types, subclassing by class, properties and their removal, shadow regions, hiding, modal
// dialogs with the enable-modeless callback, and the counted initialisation.
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "controls/controls.h"
#include "controls/look3d_state.h"
#include "foundation/foundation.h"
#include "tests/controls/window_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

namespace look3d = qw::controls::look3d;

// A missing property reads as 0, exactly like one stored with the value 0, so a zero result only
// says that no nonzero value is there.
UINT_PTR prop(HWND w, const char* name) { return reinterpret_cast<UINT_PTR>(GetPropA(w, name)); }
WNDPROC proc_of(HWND w) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)); }

// The look is initialised before the base fixture sets up and terminated after the base has torn
// down, so its lifetime encloses whatever windows the base fixture makes and removes. Keep this
// nesting when adding steps.
class Look3D : public qw_test::WindowTest {
protected:
    void SetUp() override {
        // The flag is a process-wide global that some tests clear for a while, so every test sets
        // it again, and does so before the initialisation.
        osNewShell = 1;
        QWC_Initialize(GetModuleHandleA(nullptr));
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QWC_Terminate();
    }
};

TEST(Look3DStyles, BorderTypesSetTheirBitsAndKeepTheCaption) {
    osNewShell = 1;
    constexpr DWORD base = WS_CHILD | WS_BORDER | WS_THICKFRAME;
    // WS_CAPTION contains WS_BORDER together with WS_DLGFRAME. Clearing WS_BORDER alone would
    // therefore break a caption, and this second input shows that both bits survive together.
    constexpr DWORD captioned = WS_CHILD | WS_CAPTION | WS_THICKFRAME;
    // Each row is tried with both inputs. For type 1, the plain input loses WS_THICKFRAME and
    // keeps WS_BORDER, while types 3 and 7 return their input whole.
    struct Case {
        int type;
        DWORD plain, with_caption;
        // WS_EX_TOPMOST has nothing to do with borders, so it must come back in each row. Only
        // types 5 to 7 keep the client edge.
        DWORD ex;  // from WS_EX_CLIENTEDGE | WS_EX_TOPMOST
    };
    const Case cases[] = {
        {0, WS_CHILD, WS_CHILD | WS_CAPTION, WS_EX_TOPMOST},
        {1, WS_CHILD | WS_BORDER, WS_CHILD | WS_CAPTION, WS_EX_TOPMOST},
        {2, WS_CHILD | WS_BORDER, WS_CHILD | WS_CAPTION, WS_EX_TOPMOST},
        {3, base, captioned, WS_EX_TOPMOST},
        {4, WS_CHILD, WS_CHILD | WS_CAPTION, WS_EX_TOPMOST},
        {5, WS_CHILD, WS_CHILD | WS_CAPTION, WS_EX_TOPMOST | WS_EX_CLIENTEDGE},
        {6, WS_CHILD, WS_CHILD | WS_CAPTION, WS_EX_TOPMOST | WS_EX_CLIENTEDGE},
        {7, base, captioned, WS_EX_TOPMOST | WS_EX_CLIENTEDGE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QWC_Style(base, c.type), c.plain) << c.type;
        EXPECT_EQ(QWC_Style(captioned, c.type), c.with_caption) << c.type;
        EXPECT_EQ(QWC_StyleEx(WS_EX_CLIENTEDGE | WS_EX_TOPMOST, c.type), c.ex) << c.type;
    }
    // An older system keeps the border for the lowered and raised types and the extended style.
    osNewShell = 0;
    EXPECT_EQ(QWC_Style(base, 5), WS_CHILD | WS_BORDER);
    // The input has no client edge here, so the unchanged result shows that type 6 adds none while
    // the flag is clear.
    EXPECT_EQ(QWC_StyleEx(WS_EX_TOPMOST, 6), static_cast<DWORD>(WS_EX_TOPMOST));
    osNewShell = 1;
}

TEST_F(Look3D, SubclassingChoosesTheProcedureAndKindByClassOnce) {
    struct Case {
        const char* cls;
        DWORD style;
        WNDPROC expected;
        // BORDER3D holds the kind in its high digit and the border type in its low one: an edit
        // with type 6 stores 0x10 | 6 = 0x16. Owner-drawn buttons and statics share 0x50 although
        // their procedures differ.
        int kind;
    };
    const Case cases[] = {
        {"Edit", 0, QWC_EditProc3D, 0x10},
        {"ListBox", 0, QWC_ListBoxProc3D, 0x20},
        {"ComboBox", CBS_SIMPLE, QWC_ComboBoxProc3D, 0x30},
        {"Button", BS_PUSHBUTTON, QWC_ButtonProc3D, 0x40},
        {"Button", BS_OWNERDRAW, QWC_ButtonProc3D, 0x50},
        {"Static", 0, QWC_NormalProc3D, 0x50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " style 0x" << std::hex << c.style);
        HWND w = child(c.cls, c.style, 10, 10, 120, 80);
        ASSERT_NE(w, nullptr);
        // The list and both procedures are read before the subclassing, because afterwards the
        // windows answer with the new procedures. Only a simple combo box has its list as a child
        // window, so the search finds nothing for the other rows.
        HWND list = FindWindowExA(w, nullptr, "ComboLBox", nullptr);
        WNDPROC old_list = list ? proc_of(list) : nullptr;
        WNDPROC old = proc_of(w);
        QWC_SubClass3D(w, 1, 6);
        EXPECT_EQ(proc_of(w), c.expected);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetPropA(w, "WNDPROC3D")), old);
        EXPECT_EQ(prop(w, "BORDER3D"), static_cast<UINT_PTR>(c.kind | 6));
        EXPECT_EQ(QWC_GetBorder(w), 6);
        // The simple combo box's list is subclassed too.
        if (c.style == CBS_SIMPLE && std::string(c.cls) == "ComboBox") {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(proc_of(list), QWC_ComboLBoxProc3D);
            EXPECT_EQ(reinterpret_cast<WNDPROC>(GetPropA(list, "WNDPROC3D")), old_list);
            EXPECT_EQ(prop(list, "BORDER3D"), static_cast<UINT_PTR>(0x60 | 6));
        }
        // A second call answers the saved procedure and changes nothing.
        EXPECT_EQ(QWC_SubClass3D(w, 1, 2), reinterpret_cast<LONG_PTR>(old));
        EXPECT_EQ(proc_of(w), c.expected);
        EXPECT_EQ(prop(w, "BORDER3D"), static_cast<UINT_PTR>(c.kind | 6));
        DestroyWindow(w);
    }
}

TEST_F(Look3D, DialogChildrenOnTheNewShellKeepTheirProcedureButGetTheirFrameRecomputed) {
    HWND edit = child("Edit", 0, 10, 10, 100, 20);
    // Read before the recorder is attached, so the later comparison holds only if neither the
    // recorder nor the look has replaced the procedure.
    WNDPROC old = proc_of(edit);
    qwt::MessageRecorder rec;
    rec.Watch(edit, "edit");
    // With 0 as the second argument and the new shell flag set, the call neither replaces the
    // procedure nor stores a property; the one message it causes is the frame calculation checked
    // below.
    QWC_SubClass3D(edit, 0, 0);
    EXPECT_EQ(proc_of(edit), old);
    EXPECT_EQ(GetPropA(edit, "WNDPROC3D"), nullptr);
    EXPECT_EQ(GetPropA(edit, "BORDER3D"), nullptr);
    EXPECT_TRUE(rec.Matches({{"edit", WM_NCCALCSIZE, TRUE}}));
}

// The procedure beneath a subclassed control looks at the properties while WM_NCDESTROY runs.
struct Beneath {
    // Notes whether the two properties still exist before passing the message on, which is the
    // moment the previous procedure of a subclassed control would see them.
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_NCDESTROY) {
            saw_proc = GetPropA(w, "WNDPROC3D") != nullptr;
            saw_border = GetPropA(w, "BORDER3D") != nullptr;
        }
        return CallWindowProcA(original, w, m, wp, lp);
    }
    // Must be set before the window receives its next message, since proc hands every message to
    // it.
    static inline WNDPROC original = nullptr;
    static inline bool saw_proc = false, saw_border = false;
};

// The recording procedure is installed first and the look on top of it, so the look saves
// Beneath::proc as the previous procedure and calls it during destruction. In the reverse order
// Beneath would run before the look.
TEST_F(Look3D, PropertiesGoAfterThePreviousProcedureRanAtNcDestroy) {
    HWND edit = child("Edit", 0, 10, 10, 100, 20);
    Beneath::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Beneath::proc)));
    QWC_SubClass3D(edit, 1, 6);
    DestroyWindow(edit);
    EXPECT_TRUE(Beneath::saw_proc);
    EXPECT_TRUE(Beneath::saw_border);
}

// What the look keeps of a subclassed window beside its properties follows them, and goes with
// the window; a window the look did not subclass keeps nothing and is read from its property.
TEST_F(Look3D, WhatIsKeptOfAWindowFollowsItsPropertiesAndGoesWithIt) {
    HWND edit = child("Edit", 0, 10, 10, 100, 20);
    QWC_SubClass3D(edit, 1, 6);
    EXPECT_TRUE(look3d::has_kept_state(edit));
    EXPECT_EQ(QWC_GetBorder(edit), 6);
    QWC_SetBorder(edit, 3);
    EXPECT_EQ(QWC_GetBorder(edit), 3);
    // Setting the border replaces only the low digit: 0x16 becomes 0x13, and the edit's kind 0x10
    // stays.
    EXPECT_EQ(prop(edit, "BORDER3D"), 0x13u);
    DestroyWindow(edit);
    // The handle is dead by now, yet both queries must still answer, with false and 0.
    EXPECT_FALSE(look3d::has_kept_state(edit));
    EXPECT_EQ(QWC_GetBorder(edit), 0);

    HWND plain = child("Static", 0, 10, 40, 100, 20);
    QWC_SetBorder(plain, 2);
    EXPECT_FALSE(look3d::has_kept_state(plain));
    EXPECT_EQ(QWC_GetBorder(plain), 2);
    // The property is removed behind the look's back; the answer drops to 0 at once because
    // nothing else remembers the 2.
    RemovePropA(plain, "BORDER3D");
    EXPECT_EQ(QWC_GetBorder(plain), 0);
    DestroyWindow(plain);

    HWND main = qw_test::make_top_level();
    QWC_SubClassMain3D(main);
    EXPECT_TRUE(look3d::has_kept_state(main));
    DestroyWindow(main);
    EXPECT_FALSE(look3d::has_kept_state(main));
}

TEST_F(Look3D, SetBorderOfAButtonChangesOnlyItsProperty) {
    HWND button = child("Button", BS_PUSHBUTTON, 10, 10, 80, 24);
    QWC_SubClass3D(button, 1, 6);
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    const LONG ex = GetWindowLongA(button, GWL_EXSTYLE);
    QWC_SetBorder(button, 3);
    EXPECT_EQ(GetWindowLongA(button, GWL_STYLE), style);
    EXPECT_EQ(GetWindowLongA(button, GWL_EXSTYLE), ex);
    EXPECT_EQ(prop(button, "BORDER3D"), 0x43u);
    // Any other control takes the style bits of the type.
    HWND edit = child("Edit", WS_BORDER, 10, 40, 80, 24);
    // The edit starts with WS_BORDER and type 2, so going to type 5 has to clear one style bit and
    // set the extended one.
    QWC_SubClass3D(edit, 1, 2);
    QWC_SetBorder(edit, 5);
    EXPECT_FALSE(GetWindowLongA(edit, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(prop(edit, "BORDER3D"), 0x15u);
}

TEST_F(Look3D, ShadowBoxBandsMakeTheParentsRegionAndMovesRecomputeIt) {
    parent = qw_test::make_top_level();  // destroyed below
    QWC_SubClassMain3D(parent);
    // The value 1 means that the region has yet to be computed. Asking for it replaces the 1 with
    // a result, and moving a child puts the 1 back.
    EXPECT_EQ(prop(parent, "SHADOW3D"), 1u);
    HWND edit = child("Edit", 0, 10, 10, 50, 20);
    QWC_SubClass3D(edit, 1, 1);
    HRGN region = look3d::shadow_region(parent);
    ASSERT_NE(region, nullptr);
    // The edit covers x 10 to 60 and y 10 to 30. Its shadow is offset by 4, giving a bottom band
    // of 14 to 64 by 30 to 34 and a right band of 60 to 64 by 14 to 34; they overlap in the
    // corner.
    HRGN expected = CreateRectRgn(14, 30, 64, 34);  // bottom band
    HRGN right = CreateRectRgn(60, 14, 64, 34);
    CombineRgn(expected, expected, right, RGN_OR);
    EXPECT_TRUE(EqualRgn(region, expected));
    DeleteObject(right);
    DeleteObject(expected);

    MoveWindow(edit, 20, 20, 50, 20, TRUE);
    EXPECT_EQ(prop(parent, "SHADOW3D"), 1u);
    // Checked before the next shadow_region call, which creates a new region and might be given
    // the same handle value.
    EXPECT_EQ(GetObjectType(region), 0u);  // the old region was deleted
    region = look3d::shadow_region(parent);
    ASSERT_NE(region, nullptr);
    // The edit now covers 20 to 70 by 20 to 40, so (70, 40) is the corner where the new bands
    // meet, while (64, 30) lies under the edit itself.
    EXPECT_TRUE(PtInRegion(region, 70, 40));
    EXPECT_FALSE(PtInRegion(region, 64, 30));

    // The main window deletes a region it still holds when it goes.
    DestroyWindow(parent);
    // Cleared so that the fixture is not left with the handle of a destroyed window.
    parent = nullptr;
    EXPECT_EQ(GetObjectType(region), 0u);
}

TEST_F(Look3D, ParentWithoutShadowChildrenEndsWithNoShadow) {
    QWC_SubClassMain3D(parent);
    HWND edit = child("Edit", 0, 10, 10, 50, 20);
    QWC_SubClass3D(edit, 1, 5);
    // Type 5 casts no shadow, so the computation finds no band. It must run before the property is
    // read, since it is what turns the initial 1 into 0.
    EXPECT_EQ(look3d::shadow_region(parent), nullptr);
    EXPECT_EQ(prop(parent, "SHADOW3D"), 0u);
    // A second subclassing of the main window answers the saved procedure.
    EXPECT_EQ(QWC_SubClassMain3D(parent), reinterpret_cast<WNDPROC>(DefWindowProcA));
}

TEST_F(Look3D, HidingAnEditInvalidatesItsGrownRectangleInTheParent) {
    HWND edit = child("Edit", 0, 10, 10, 50, 20);
    UpdateWindow(parent);
    UpdateWindow(edit);
    // Empties the update region, so that whatever is found in it later was put there by the
    // hiding.
    ValidateRect(parent, nullptr);
    QWC_ShowWindow(edit, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(edit));
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(parent, update, FALSE);
    // The rectangle grows by two border widths on each side. With a border of 1 it runs from 8 to
    // 62 by 8 to 32, so (8, 8) and (61, 31) are inside and (7, 7) is not.
    const int gx = 2 * GetSystemMetrics(SM_CXBORDER);
    const int gy = 2 * GetSystemMetrics(SM_CYBORDER);
    EXPECT_TRUE(PtInRegion(update, 10 - gx, 10 - gy));
    EXPECT_TRUE(PtInRegion(update, 60 + gx - 1, 30 + gy - 1));
    EXPECT_FALSE(PtInRegion(update, 10 - gx - 1, 10 - gy - 1));
    DeleteObject(update);
}

std::vector<std::pair<int, HWND>> g_modeless_calls;
HWND QWAPI record_modeless(int enable, HWND owner) {
    g_modeless_calls.emplace_back(enable, owner);
    return owner;
}
INT_PTR CALLBACK self_ending_dialog(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Posted rather than handled at once, so the dialog ends from within its running modal
        // loop instead of during its initialisation.
        PostMessageA(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    if (message == WM_APP) {
        EndDialog(dialog, 42);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Look3D, ModalDialogsCallTheEnableModelessCallbackAroundThemselves) {
    g_modeless_calls.clear();
    QWC_SetAppEnableModelessProc(record_modeless);
    EXPECT_EQ(QWC_DialogBoxParam(GetModuleHandleA(nullptr), 100, parent, self_ending_dialog, 7), 42);
    QWC_SetAppEnableModelessProc(nullptr);
    // The callback receives 0 before the dialog and 1 after it, both times with the owner window.
    const std::vector<std::pair<int, HWND>> expected = {{0, parent}, {1, parent}};
    EXPECT_EQ(g_modeless_calls, expected);
    EXPECT_EQ(QWC_DialogBox(GetModuleHandleA(nullptr), 100, parent, self_ending_dialog), 42);
    // With the callback removed the second dialog adds no entry, so the count stays at 2.
    EXPECT_EQ(g_modeless_calls.size(), 2u);
}

// Runs without the fixture, so no initialisation is outstanding at the start. If the count could
// fall below zero, two extra terminations would leave -2 and the next initialisation would answer
// -1 instead of 1.
TEST(Look3DLifetime, AnUnmatchedTerminateDoesNotStopTheNextInitialisation) {
    EXPECT_EQ(QWC_Terminate(), 0);
    EXPECT_EQ(QWC_Terminate(), 0);
    osNewShell = 1;
    EXPECT_EQ(QWC_Initialize(GetModuleHandleA(nullptr)), 1);
    HPEN shadow = QWC_Get3DPen(COLOR_BTNSHADOW);
    EXPECT_EQ(GetObjectType(shadow), static_cast<DWORD>(OBJ_PEN));
    EXPECT_NE(QWC_Get3DPen(COLOR_WINDOWFRAME), shadow);
    // An index the look has no pen for gets the same pen as COLOR_BTNFACE.
    EXPECT_EQ(QWC_Get3DPen(COLOR_BTNFACE), QWC_Get3DPen(12345));
    EXPECT_EQ(QWC_Terminate(), 0);
    // The last termination deletes the pens, so a handle kept across it is dead; the next
    // initialisation has to make new ones.
    EXPECT_EQ(GetObjectType(shadow), 0u);
    EXPECT_EQ(QWC_Terminate(), 0);
    EXPECT_EQ(QWC_Initialize(GetModuleHandleA(nullptr)), 1);
    EXPECT_EQ(GetObjectType(QWC_Get3DPen(COLOR_BTNSHADOW)), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(QWC_Terminate(), 0);
}

}  // namespace

namespace {

// The older system's branch, reached by clearing the new-shell flag around the case only (the
// initialisation, which would subclass the dialog class for the whole process, stays new-shell).
TEST_F(Look3D, OnAnOlderSystemDialogChildrenAreSubclassedAsLowered) {
    HWND edit = child("Edit", WS_BORDER, 10, 10, 100, 24);
    osNewShell = 0;
    QWC_SubClass3D(edit, 0, 0);
    osNewShell = 1;
    EXPECT_EQ(proc_of(edit), QWC_EditProc3D);
    // The caller passed type 0, but the bordered edit is stored as type 5 with the edit kind: 0x10
    // | 5 = 0x15.
    EXPECT_EQ(prop(edit, "BORDER3D"), 0x15u);
    // A static without a border is left alone there too.
    HWND label = child("Static", 0, 10, 40, 100, 24);
    osNewShell = 0;
    QWC_SubClass3D(label, 0, 0);
    osNewShell = 1;
    EXPECT_EQ(GetPropA(label, "WNDPROC3D"), nullptr);
}

}  // namespace
