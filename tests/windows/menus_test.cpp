// Menus of windows opened from window objects: the bar and pop-ups built from a tree of menu
// objects (command ids from 10001 in build order, separators only in pop-ups, types and states
// by the flags), the accelerator table, the item events fired by WM_COMMAND and WM_MENUSELECT,
// showing and hiding with renumbering, the menu built-ins Check, UnCheck, Enable, Disable and
// PopMenu, and ChangeMenu. Checked through the platform's menu queries.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "builtins/windows/window_builtins.h"
#include "controls/hooks.h"
#include "foundation/process.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/foundation/child_run.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

using windowstest::seen;

using Builtin = long(QWAPI*)(obthis*, unsigned long);


constexpr long kCtrl = 0x100, kShift = 0x400;

class Menus : public windowstest::ErrorRecordingWindowTest {
protected:
    void SetUp() override
    {
        ErrorRecordingWindowTest::SetUp();
        rec->running = 1;
    }

    struct Item {
        const char* text;
        std::vector<std::pair<unsigned long, long>> fields;
        std::vector<Item> items;
    };
    // A menu object of the test class, visible and enabled unless the fields say otherwise, with
    // its sub-items in field 9; each object is named by its text in made.
    OB_RTINST* menu(const Item& item)
    {
        OB_RTINST* m = ob_create_obinst(s, class_handle(windowstest::kMenuClassId));
        EXPECT_NE(m, nullptr);
        if (!m)
            return nullptr;
        set(m, 2, 1);
        set(m, 5, 1);
        if (item.text)
            set_text(m, 4, item.text);
        for (const auto& [field, value] : item.fields)
            set(m, field, value);
        if (!item.items.empty()) {
            OB_NARRAY* array = ob_narray_create_dynamic(s, nullptr, (16536ul << 16) | s->system_group_id,
                                                        sizeof(OT_DATA_NODE), OT_FLAGS_APART, 0, 0, nullptr);
            unsigned long k = 0;
            for (const Item& sub : item.items) {
                auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, k++, true));
                *node = {0, OT_FLAGS_APART | OT_FLAG_NULL, 16536};
                ot_assign_lvalue_obinst(s, node, menu(sub), 0);
            }
            OT_DATA_NODE* field = ob_get_field_data(s, m, 9);
            EXPECT_NE(field, nullptr);
            if (field)
                *field = {reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, field->type};
        }
        if (item.text)
            made.emplace(item.text, m);  // the first of two items of one text
        return m;
    }
    // The test bar: "&File" (Open Ctrl+O, a separator, "&Recent" with One and Two, a checked
    // item, Exit Ctrl+Shift+F5), "&Edit" (Undo disabled, Default the default item, Cut), and a
    // bar item "-".
    Item test_bar()
    {
        return {nullptr,
                {},
                {{"&File",
                  {},
                  {{"&Open", {{8, kCtrl | 'O'}}, {}},
                   {"-", {}, {}},
                   {"&Recent", {}, {{"One", {}, {}}, {"Two", {}, {}}}},
                   {"&Check", {{6, 1}}, {}},
                   {"E&xit", {{8, kCtrl | kShift | VK_F5}}, {}}}},
                 {"&Edit", {}, {{"Undo", {{5, 0}}, {}}, {"Default", {{7, 1}}, {}}, {"Cut", {}, {}}}},
                 {"-", {}, {}}}};
    }
    // A window of the test class whose menu (fields 11 and 12) is the tree, opened.
    HWND open_with_menu(const Item& bar, long ex_right = 0)
    {
        OB_RTINST* w = window_object(0, false);
        set_text(w, 11, "m_test");
        root = menu(bar);
        ob_set_obinst_field(s, w, 12, root);
        if (ex_right)
            set(w, 37, 1);
        window = w;
        EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
        return window_of(w);
    }

    OT_DATA_NODE call(Builtin builtin, OB_RTINST* current, std::vector<OT_DATA_NODE> args = {})
    {
        ob_set_curr_rtinst_and_return(s, current);
        ot_set_arglist(s, args.data(), nullptr);
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        return ot_take_return_val(s, &group)->node;
    }
    static long int_of(const OT_DATA_NODE& n) { return static_cast<short>(n.data & 0xFFFF); }
    static OT_DATA_NODE integer(long v)
    {
        return {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    }
    long field(const char* item, unsigned long f) { return ob_get_int_field(s, made[item], f); }

    static std::string text_at(HMENU m, UINT position)
    {
        char text[80] = "";
        GetMenuStringA(m, position, text, sizeof text, MF_BYPOSITION);
        return text;
    }
    static MENUITEMINFOA info_at(HMENU m, UINT position)
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        EXPECT_TRUE(GetMenuItemInfoA(m, position, TRUE, &info)) << position;
        return info;
    }

    std::map<std::string, OB_RTINST*> made;
    OB_RTINST* root = nullptr;
    OB_RTINST* window = nullptr;

private:
};

TEST_F(Menus, TheBarHoldsThePopUpsWithCommandIdsInBuildOrderAndTheFlagsAsTypeAndState)
{
    HWND w = open_with_menu(test_bar());
    HMENU bar = GetMenu(w);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, FN_RtWndMenu(w));
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(text_at(bar, 0), "&File");
    // On the bar "-" stays a text item with a command id of its own (the last in build order).
    const MENUITEMINFOA bar_dash = info_at(bar, 2);
    EXPECT_EQ(bar_dash.fType & MFT_SEPARATOR, 0u);
    EXPECT_EQ(text_at(bar, 2), "-");
    EXPECT_EQ(bar_dash.wID, 10009u);

    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 5);
    struct Row {
        UINT position;
        const char* text;
        UINT id;
        bool separator, popup, checked;
    };
    const Row rows[] = {
        {0, "&Open", 10001, false, false, false}, {1, "", 0, true, false, false},
        {2, "&Recent", 0, false, true, false},    {3, "&Check", 10004, false, false, true},
        {4, "E&xit", 10005, false, false, false},
    };
    for (const Row& row : rows) {
        const MENUITEMINFOA info = info_at(file, row.position);
        EXPECT_EQ(text_at(file, row.position), row.text) << row.position;
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, row.separator) << row.position;
        EXPECT_EQ(info.hSubMenu != nullptr, row.popup) << row.position;
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, row.checked) << row.position;
        if (!row.popup) {
            EXPECT_EQ(info.wID, row.id) << row.position;
        }
    }
    HMENU recent = GetSubMenu(file, 2);
    EXPECT_EQ(info_at(recent, 0).wID, 10002u);
    EXPECT_EQ(info_at(recent, 1).wID, 10003u);

    HMENU edit = GetSubMenu(bar, 1);
    EXPECT_EQ(info_at(edit, 0).wID, 10006u);
    EXPECT_NE(GetMenuState(edit, 10006, MF_BYCOMMAND) & MF_GRAYED, 0u) << "Undo is disabled";
    EXPECT_NE(info_at(edit, 1).fState & MFS_DEFAULT, 0u) << "Default is the default item";
    EXPECT_EQ(info_at(edit, 2).wID, 10008u) << "Cut";

    // The records of the separator and of the pop-up item.
    FN_MENU_ITEM* separator = FN_ActMenuFindByInst(s, made["-"]);
    ASSERT_NE(separator, nullptr);
    FN_MENU_ITEM* recent_record = FN_ActMenuFindByInst(s, made["&Recent"]);
    ASSERT_NE(recent_record, nullptr);
    EXPECT_EQ(recent_record->sub_menu, recent);
    EXPECT_EQ(recent_record->position, 2);
    EXPECT_EQ(recent_record->owner, w);
}

// The pixels of a pop-up menu of `owner` while it is open: each item's row of the screen, read
// from a timer inside the menu's loop, which then ends the menu.
struct PopupPixels {
    static inline HWND owner = nullptr;
    static inline HMENU menu = nullptr;
    static inline std::vector<std::vector<COLORREF>> rows;
    static void CALLBACK capture(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        HDC screen = GetDC(nullptr);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            RECT r = {};
            std::vector<COLORREF> row;
            if (GetMenuItemRect(owner, menu, static_cast<UINT>(i), &r))
                for (int x = r.left; x < r.right; ++x)
                    for (int y = r.top; y < r.bottom; ++y)
                        row.push_back(GetPixel(screen, x, y));
            rows.push_back(row);
        }
        ReleaseDC(nullptr, screen);
        EndMenu();
    }
    static std::vector<std::vector<COLORREF>> of(HWND window, HMENU popup)
    {
        owner = window;
        menu = popup;
        rows.clear();
        SetTimer(nullptr, 0, 300, capture);
        RECT r = {};
        GetWindowRect(window, &r);
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN, r.left + 20, r.top + 40, 0, window, nullptr);
        return rows;
    }
    // Colours in a row: a drawn item has its text on its background.
    static size_t colours(const std::vector<COLORREF>& row)
    {
        std::vector<COLORREF> seen;
        for (COLORREF c : row)
            if (std::find(seen.begin(), seen.end(), c) == seen.end())
                seen.push_back(c);
        return seen.size();
    }
};

// The File menu of a window the runtime made draws its items as the same menu of a plain window
// does: every item's row (the separator's aside) shows its text on a background that is not black.
TEST_F(Menus, APopUpOfTheRuntimesMenuDrawsItsItemsAsAPlainWindowsDoes)
{
    HWND w = open_with_menu(test_bar());
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    HMENU file = GetSubMenu(GetMenu(w), 0);
    ASSERT_NE(file, nullptr);
    const auto runtime = PopupPixels::of(w, file);

    HWND plain = CreateWindowA("STATIC", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 100, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    HMENU plain_file = CreatePopupMenu();
    for (const char* text : {"&Open\tCtrl+O", "-", "&Recent", "&Check", "E&xit"})
        AppendMenuA(plain_file, text[0] == '-' ? MF_SEPARATOR : MF_STRING, 100, text[0] == '-' ? nullptr : text);
    const auto reference = PopupPixels::of(plain, plain_file);
    DestroyMenu(plain_file);
    DestroyWindow(plain);

    ASSERT_EQ(runtime.size(), 5u);
    ASSERT_EQ(reference.size(), 5u);
    for (size_t i = 0; i < runtime.size(); ++i) {
        if (i == 1)
            continue;  // the separator
        SCOPED_TRACE(i);
        ASSERT_FALSE(reference[i].empty());
        EXPECT_GE(PopupPixels::colours(reference[i]), 2u) << "the plain window's item is drawn";
        ASSERT_FALSE(runtime[i].empty());
        EXPECT_GE(PopupPixels::colours(runtime[i]), 2u) << "the runtime's item shows its text";
        const size_t black = static_cast<size_t>(std::count(runtime[i].begin(), runtime[i].end(), RGB(0, 0, 0)));
        EXPECT_LT(black * 2, runtime[i].size()) << "mostly black";
    }
}

TEST_F(Menus, TheAcceleratorTableHasOneEntryPerShortcutInArrayOrder)
{
    HWND w = open_with_menu(test_bar());
    HACCEL table = FN_RtWndAccel(w);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(rec->accelerators, table) << "the window's accelerators are the session's";
    ACCEL entries[8] = {};
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 2);
    EXPECT_EQ(entries[0].fVirt & 0x7F, FVIRTKEY | FNOINVERT | FCONTROL);
    EXPECT_EQ(entries[0].key, 'O');
    EXPECT_EQ(entries[0].cmd, 10001);
    EXPECT_EQ(entries[1].fVirt & 0x7F, FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL);
    EXPECT_EQ(entries[1].key, VK_F5);
    EXPECT_EQ(entries[1].cmd, 10005);
}

TEST_F(Menus, AMenuWithoutShortcutsGivesNoAcceleratorTable)
{
    HWND w = open_with_menu({nullptr, {}, {{"&File", {}, {{"&Open", {}, {}}}}}});
    EXPECT_NE(GetMenu(w), nullptr);
    EXPECT_EQ(FN_RtWndAccel(w), nullptr);
}

TEST_F(Menus, CommandsAndSelectionsFireTheItemsEventsAndADisabledItemFiresNone)
{
    HWND w = open_with_menu(test_bar());
    seen().clear();
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(10005, 0), 0);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(10006, 0), 0);  // Undo, disabled
    HMENU file = GetSubMenu(GetMenu(w), 0);
    SendMessageA(w, WM_MENUSELECT, MAKEWPARAM(10001, MF_STRING), reinterpret_cast<LPARAM>(file));
    SendMessageA(w, WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP), reinterpret_cast<LPARAM>(file));
    SendMessageA(w, WM_MENUSELECT, MAKEWPARAM(1, MF_SEPARATOR), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(seen(), (std::vector<std::string>{"E&xit.clicked", "&Open.selected", "&Recent.selected"}));
}

TEST_F(Menus, HidingTheSecondOfThreeItemsMovesTheThirdToPositionOneAndShowingPutsItBack)
{
    HWND w = open_with_menu(test_bar());
    HMENU edit = GetSubMenu(GetMenu(w), 1);
    FN_MENU_ITEM* middle = FN_ActMenuFindByInst(s, made["Default"]);
    FN_MENU_ITEM* last = FN_ActMenuFindByInst(s, made["Cut"]);
    ASSERT_TRUE(middle && last);
    FN_MenuItemSetVisible(s, middle, 0);
    EXPECT_EQ(GetMenuItemCount(edit), 2);
    EXPECT_EQ(last->position, 1);
    EXPECT_EQ(text_at(edit, 1), "Cut");
    FN_MenuItemSetVisible(s, middle, 1);
    EXPECT_EQ(GetMenuItemCount(edit), 3);
    EXPECT_EQ(middle->position, 1);
    EXPECT_EQ(last->position, 2);
    EXPECT_EQ(text_at(edit, 1), "Default");
    EXPECT_EQ(text_at(edit, 2), "Cut");
}

TEST_F(Menus, CheckAndUncheckAnswerOneForAVisibleOrdinaryItemAndMinusOneOtherwise)
{
    HWND w = open_with_menu(test_bar());
    HMENU bar = GetMenu(w);
    EXPECT_EQ(int_of(call(fnCheck, made["E&xit"])), 1);
    EXPECT_NE(GetMenuState(bar, 10005, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(field("E&xit", 6), 1);
    EXPECT_EQ(int_of(call(fnUnCheck, made["E&xit"])), 1);
    EXPECT_EQ(GetMenuState(bar, 10005, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(field("E&xit", 6), 0);

    EXPECT_EQ(int_of(call(fnCheck, made["&Recent"])), -1) << "an item with sub-items";
    EXPECT_EQ(field("&Recent", 6), 0);
    FN_MenuItemSetVisible(s, FN_ActMenuFindByInst(s, made["&Open"]), 0);
    EXPECT_EQ(int_of(call(fnCheck, made["&Open"])), -1) << "a hidden item";
    EXPECT_EQ(field("&Open", 6), 0);
    EXPECT_EQ(int_of(call(fnUnCheck, made["&Check"])), 1);
    OB_RTINST* loose = menu({"loose", {}, {}});
    EXPECT_EQ(int_of(call(fnCheck, loose)), -1) << "an object without record";
}

TEST_F(Menus, EnableAndDisableSetTheFieldAndTheItemAndASeparatorAnswersOneUnchanged)
{
    HWND w = open_with_menu(test_bar());
    HMENU bar = GetMenu(w);
    EXPECT_EQ(int_of(call(fnDisable, made["&Open"])), 1);
    EXPECT_NE(GetMenuState(bar, 10001, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(field("&Open", 5), 0);
    seen().clear();
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(10001, 0), 0);
    EXPECT_TRUE(seen().empty()) << "a disabled item fires nothing";
    EXPECT_EQ(int_of(call(fnEnable, made["&Open"])), 1);
    EXPECT_EQ(GetMenuState(bar, 10001, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(field("&Open", 5), 1);

    // A pop-up item of the bar is addressed by its position.
    EXPECT_EQ(int_of(call(fnDisable, made["&Edit"])), 1);
    EXPECT_NE(GetMenuState(bar, 1, MF_BYPOSITION) & MF_GRAYED, 0u);

    FN_MENU_ITEM* separator = FN_ActMenuFindByInst(s, made["-"]);
    ASSERT_NE(separator, nullptr);
    const unsigned short flags = separator->flags;
    EXPECT_EQ(FN_MenuItemEnable(s, separator, 1), 1);
    EXPECT_EQ(separator->flags, flags);
    OB_RTINST* loose = menu({"loose", {}, {}});
    EXPECT_EQ(int_of(call(fnEnable, loose)), -1) << "an object without record";
    EXPECT_EQ(ob_get_int_field(s, loose, 5), 1);
}

// PopMenu's tracking is ended from a timer: the item "B" chosen by posting its command, then the
// menu ended.
obthis* g_popup_session = nullptr;
OB_RTINST* g_popup_choice = nullptr;
HWND g_popup_owner = nullptr;
int g_popup_kind = -1;  // the toolbars' kind of the chosen entry's record, read while tracked
void CALLBACK choose_and_end(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (FN_MENU_ITEM* r = FN_ActMenuFindByInst(g_popup_session, g_popup_choice)) {
        QW_TOOLBAR_MENU_ITEM item{};
        if (controls_hooks().rows().menu_item && controls_hooks().rows().menu_item(r, &item))
            g_popup_kind = item.kind;
        PostMessageA(g_popup_owner, WM_COMMAND, MAKEWPARAM(r->id, 0), 0);
    }
    EndMenu();
}

TEST_F(Menus, PopMenuRunsTheChosenItemsEventBeforeItReturnsAndLeavesNoRecords)
{
    HWND w = open_with_menu(test_bar());
    SetForegroundWindow(w);
    SetActiveWindow(w);
    // The pointer well away from the pop-up, so that no item is selected under it.
    qwt::PlaceCursor(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    OB_RTINST* popup = menu({"popup", {}, {{"A", {}, {}}, {"B", {}, {}}}});
    g_popup_session = s;
    g_popup_choice = made["B"];
    g_popup_owner = w;
    seen().clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, choose_and_end);
    EXPECT_EQ(int_of(call(fnPopMenu, popup, {integer(10), integer(10)})), 1);
    KillTimer(nullptr, timer);
    EXPECT_EQ(seen(), (std::vector<std::string>{"B.clicked"}));
    EXPECT_EQ(g_popup_kind, QW_MENU_ENTRY_POPUP) << "the toolbars see an entry of a pop-up menu";
    EXPECT_EQ(FN_ActMenuFindByInst(s, made["B"]), nullptr) << "the pop-up's records are gone";
    EXPECT_NE(FN_ActMenuFindById(s, 10005), nullptr) << "the window's records are back";
    EXPECT_EQ(FN_ActMenuFindById(s, 10005)->owner, w);
}

TEST_F(Menus, PopMenuOfAMenuWithoutItemsRaisesNullObjectAndANullArgumentGivesNull)
{
    open_with_menu(test_bar());
    OB_RTINST* empty = menu({"empty", {}, {}});
    EXPECT_EQ(int_of(call(fnPopMenu, empty, {integer(1), integer(1)})), -1);
    EXPECT_EQ(errors(), std::vector<long>{rt_normalize_error_id(s, 20502)});
    OT_DATA_NODE null_x = integer(0);
    null_x.flags |= OT_FLAG_NULL;
    const OT_DATA_NODE r = call(fnPopMenu, made["&File"], {null_x, integer(1)});
    EXPECT_TRUE(ot_node_is_null(&r));
}

TEST_F(Menus, ARightToLeftWindowMarksTheFirstBarItemRightOrder)
{
    HWND w = open_with_menu(test_bar(), 1);
    if (!(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_RIGHT))
        GTEST_SKIP() << "the window has no right-to-left style";
    EXPECT_NE(info_at(GetMenu(w), 0).fType & MFT_RIGHTORDER, 0u);
}

// The toolbars read the window's bar table, the menu item records and the items' fields through
// the controls' rows, as the wiring fills them.
TEST_F(Menus, TheToolbarsRowsReadTheWindowsGroupTableAndTheMenuItemRecords)
{
    HWND w = open_with_menu(test_bar());
    const CONTROLS_HOOKS& rows = controls_hooks().rows();
    ASSERT_TRUE(rows.window_groups && rows.menu_item && rows.menu_item_of_object && rows.int_field);
    short* groups = rows.window_groups(w);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups, FN_WndRecord(FN_CtlFromHwnd(w))->toolbar_groups);
    for (int bar = 0; bar < 16; ++bar)
        EXPECT_EQ(groups[bar], 0) << bar;
    EXPECT_EQ(rows.window_groups(nullptr), nullptr);

    void* open = rows.menu_item_of_object(s, made["&Open"]);
    EXPECT_EQ(open, FN_ActMenuFindByInst(s, made["&Open"]));
    QW_TOOLBAR_MENU_ITEM item{};
    ASSERT_EQ(rows.menu_item(open, &item), 1);
    EXPECT_EQ(item.object, made["&Open"]);
    EXPECT_EQ(item.id, 10001);
    EXPECT_EQ(item.popup, nullptr);
    EXPECT_EQ(item.owner, w);
    EXPECT_EQ(item.kind, 0) << "an entry of a window's menu";
    EXPECT_EQ(item.menu, GetSubMenu(GetMenu(w), 0)) << "File holds Open";
    ASSERT_EQ(rows.menu_item(rows.menu_item_of_object(s, made["&Recent"]), &item), 1);
    EXPECT_EQ(item.popup, GetSubMenu(GetSubMenu(GetMenu(w), 0), 2));
    EXPECT_EQ(rows.menu_item(nullptr, &item), 0);
    // Field 5 is the enabled flag: Undo is disabled.
    EXPECT_EQ(rows.int_field(s, made["Undo"], 5), 0);
    EXPECT_NE(rows.int_field(s, made["&Open"], 5), 0);
}

TEST_F(Menus, TheWindowsRecordsGoWithTheWindow)
{
    HWND w = open_with_menu(test_bar());
    ASSERT_NE(FN_ActMenuFindById(s, 10001), nullptr);
    DestroyWindow(w);
    EXPECT_EQ(FN_ActMenuFindById(s, 10001), nullptr);
    EXPECT_EQ(rec->menubar_list, nullptr) << "the emptied list is deleted";
}

TEST_F(Menus, WithoutARunningApplicationAWindowGetsNoMenu)
{
    rec->running = 0;
    HWND w = open_with_menu(test_bar());
    EXPECT_EQ(GetMenu(w), nullptr);
    EXPECT_EQ(rec->menubar_list, nullptr);
}

TEST_F(Menus, AssignedMenuFieldsReachTheItem)
{
    HWND w = open_with_menu(test_bar());
    HMENU file = GetSubMenu(GetMenu(w), 0);
    set_text(made["E&xit"], 4, "&Quit");
    FN_FieldUpdate(s, made["E&xit"], 4, 0);
    EXPECT_EQ(text_at(file, 4), "&Quit");
    EXPECT_EQ(info_at(file, 4).wID, 10005u);
    set(made["&Open"], 5, 0);
    FN_FieldUpdate(s, made["&Open"], 5, 0);
    EXPECT_NE(GetMenuState(file, 10001, MF_BYCOMMAND) & MF_GRAYED, 0u);
    set(made["&Open"], 6, 1);
    FN_FieldUpdate(s, made["&Open"], 6, 0);
    EXPECT_NE(GetMenuState(file, 10001, MF_BYCOMMAND) & MF_CHECKED, 0u);
    set_text(made["&Recent"], 4, "Re&cent");
    FN_FieldUpdate(s, made["&Recent"], 4, 0);
    EXPECT_EQ(text_at(file, 2), "Re&cent");
    EXPECT_EQ(GetSubMenu(file, 2), FN_ActMenuFindByInst(s, made["&Recent"])->sub_menu) << "still the pop-up";
    set(made["&Check"], 2, 0);
    FN_FieldUpdate(s, made["&Check"], 2, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
}

TEST_F(Menus, ClearingTheMenuNameRemovesTheMenuAndAnotherNameIsNotSupported)
{
    HWND w = open_with_menu(test_bar());
    set_text(window, 11, "m_other");
    FN_FieldUpdate(s, window, 11, 0);
    EXPECT_EQ(errors(), std::vector<long>{rt_normalize_error_id(s, 20526)});
    EXPECT_NE(GetMenu(w), nullptr);
    HMENU bar = GetMenu(w);
    set_text(window, 11, "  ");
    FN_FieldUpdate(s, window, 11, 0);
    EXPECT_EQ(GetMenu(w), nullptr);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_EQ(FN_RtWndMenu(w), nullptr);
    EXPECT_EQ(FN_ActMenuFindById(s, 10001), nullptr);
    EXPECT_EQ(ob_get_inst_field(s, window, 12), nullptr);
}

// ---- ChangeMenu

class MenuChange : public Menus {
protected:
    OT_DATA_NODE by_reference()
    {
        OT_REFPAK* pack = ot_build_simple_refpak(s, &variable,
                                                 static_cast<unsigned short>(session.app_class & 0xFFFF));
        return {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, variable.type};
    }
    OT_DATA_NODE variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, windowstest::kMenuClassId};
};

TEST_F(MenuChange, OutsideMdiTheNewBarIsTheWindowsMenuAndTheOldOneIsDestroyed)
{
    HWND w = open_with_menu(test_bar());
    HMENU old_bar = GetMenu(w);
    HACCEL old_table = FN_RtWndAccel(w);
    EXPECT_EQ(int_of(call(fnChangeMenu, window, {by_reference()})), 1);
    ASSERT_FALSE(ot_node_is_null(&variable));
    auto* fresh = static_cast<OB_RTINST*>(ot_node_ptr(&variable));
    HMENU bar = GetMenu(w);
    EXPECT_NE(bar, old_bar);
    EXPECT_EQ(FN_RtWndMenu(w), bar);
    EXPECT_FALSE(IsMenu(old_bar));
    EXPECT_NE(FN_RtWndAccel(w), old_table);
    EXPECT_EQ(ob_get_inst_field(s, window, 12), fresh);
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s, window, 11)), "m_test");
    EXPECT_EQ(FN_ActMenuFindById(s, 10005), nullptr) << "the old items' records left the list";
}

// Under the heap's fill switch an object destroyed twice reads as filled bytes the second time:
// the old menu goes once, with its bar.
TEST(MenuChangeUnderTheFillSwitch, TheOldMenuIsDestroyedOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "MenuChange.OutsideMdiTheNewBarIsTheWindowsMenuAndTheOldOneIsDestroyed"),
              0u);
}

TEST_F(MenuChange, TheWindowLayersChangeBuildsTheGivenMenusBar)
{
    HWND w = open_with_menu(test_bar());
    OB_RTINST* other = menu({nullptr, {}, {{"&View", {}, {{"&Zoom", {{8, kCtrl | 'Z'}}, {}}}}}});
    hold(other);
    ASSERT_EQ(FN_WindowChangeMenu(s, FN_CtlFromHwnd(w), other, 1, -1), 1);
    HMENU bar = GetMenu(w);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(text_at(bar, 0), "&View");
    FN_MENU_ITEM* zoom = FN_ActMenuFindByInst(s, made["&Zoom"]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->owner, w);
    ACCEL entry = {};
    ASSERT_EQ(CopyAcceleratorTableA(FN_RtWndAccel(w), &entry, 1), 1);
    EXPECT_EQ(entry.cmd, zoom->id);
    seen().clear();
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(zoom->id, 0), 0);
    EXPECT_EQ(seen(), std::vector<std::string>{"&Zoom.clicked"});
}

TEST_F(MenuChange, IsRefusedWithoutCaptionForASystemMenuVariableAndWithTheMenuLock)
{
    HWND w = open_with_menu(test_bar());
    HMENU bar = GetMenu(w);
    rec->menu_lock = 1;
    EXPECT_EQ(int_of(call(fnChangeMenu, window, {by_reference()})), -1) << "menu lock";
    rec->menu_lock = 0;
    variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, 16536};
    EXPECT_EQ(int_of(call(fnChangeMenu, window, {by_reference()})), -1) << "the system menu class";
    CTLDATA* r = FN_CtlFromHwnd(w);
    const DWORD style = r->style;
    r->style &= ~WS_CAPTION;
    variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, windowstest::kMenuClassId};
    EXPECT_EQ(int_of(call(fnChangeMenu, window, {by_reference()})), -1) << "no caption";
    r->style = style;
    EXPECT_EQ(GetMenu(w), bar);
    EXPECT_TRUE(errors().empty());
}

TEST_F(MenuChange, ShowAndHideOfAnItemRebuildTheBar)
{
    HWND w = open_with_menu(test_bar());
    FN_MENU_ITEM* edit = FN_ActMenuFindByInst(s, made["&Edit"]);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(FN_MenuShowHide(s, edit, 0), 1);
    HMENU bar = GetMenu(w);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(text_at(bar, 1), "-");
    EXPECT_EQ(field("&Edit", 2), 0);
    // The rebuilt bar's records are new; showing the item puts it back.
    edit = FN_ActMenuFindByInst(s, made["&Edit"]);
    ASSERT_NE(edit, nullptr);
    rec->menu_lock = 1;
    EXPECT_EQ(FN_MenuShowHide(s, edit, 1), 1);
    EXPECT_EQ(GetMenuItemCount(GetMenu(w)), 2) << "nothing changes under the menu lock";
    rec->menu_lock = 0;
    EXPECT_EQ(FN_MenuShowHide(s, edit, 1), 1);
    EXPECT_EQ(GetMenuItemCount(GetMenu(w)), 3);
    EXPECT_EQ(text_at(GetMenu(w), 1), "&Edit");
}

// The default item: set, the item's state gains it in place; cleared, the window's whole menu is
// built again through the builtins' row (the item no longer shows as the default).
TEST_F(MenuChange, ADefaultItemIsMarkedInPlaceAndClearingItRebuildsTheMenu)
{
    HWND w = open_with_menu(test_bar());
    HMENU bar = GetMenu(w);
    HMENU edit = GetSubMenu(bar, 1);
    set(made["Cut"], 7, 1);
    FN_FieldUpdate(s, made["Cut"], 7, 0);
    EXPECT_EQ(GetMenu(w), bar) << "marked in place";
    EXPECT_NE(info_at(edit, 2).fState & MFS_DEFAULT, 0u);
    set(made["Default"], 7, 0);
    FN_FieldUpdate(s, made["Default"], 7, 0);
    HMENU rebuilt = GetMenu(w);
    EXPECT_NE(rebuilt, bar);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_EQ(info_at(GetSubMenu(rebuilt, 1), 1).fState & MFS_DEFAULT, 0u);
    EXPECT_NE(info_at(GetSubMenu(rebuilt, 1), 2).fState & MFS_DEFAULT, 0u) << "Cut's field still says so";
}

// ---- Toolbars built from the menus of frames and sheets

class MenuBars : public Menus {
protected:
    // The bars in the look of the new shell (the older one overlaps its rows by a pixel).
    void SetUp() override
    {
        Menus::SetUp();
        saved_shell_ = osNewShell;
        osNewShell = 1;
    }
    void TearDown() override
    {
        osNewShell = saved_shell_;
        Menus::TearDown();
    }
    int saved_shell_ = 0;
    static constexpr unsigned short kMdiClientClass = 16535;
    static constexpr unsigned long kPictureField = 13, kBarField = 16, kItemVisibleField = 12;
    static constexpr unsigned long kBarVisibleField = 31, kBarAlignmentField = 32;
    // A menu item shown as button of bar 1, with a picture name that loads nothing.
    Item button(const char* text) { return {text, {{kBarField, 1}, {kItemVisibleField, 1}}, {}}; }
    Item bar_with(const char* popup, std::vector<Item> items) { return {nullptr, {}, {{popup, {}, std::move(items)}}}; }
    OB_RTINST* with_menu(OB_RTINST* w, const Item& bar)
    {
        set_text(w, 11, "m_test");
        ob_set_obinst_field(s, w, 12, menu(bar));
        set(w, kBarVisibleField, 1);
        set(w, kBarAlignmentField, 1);  // top
        for (const auto& [text, object] : made)
            if (ob_get_int_field(s, object, kBarField))
                set_text(object, kPictureField, "NoSuchPicture");
        return w;
    }
    HWND open_frame(const Item& bar)
    {
        frame_object = with_menu(window_with(4, {{0, kMdiClientClass, 0, 0, 0, 0, 0, 10, 0, nullptr, {}}}), bar);
        frame_object_fields();
        EXPECT_EQ(FN_WndOpen(s, frame_object, nullptr), 1);
        return window_of(frame_object);
    }
    void frame_object_fields()
    {
        set(frame_object, 6, 600);
        set(frame_object, 7, 400);
    }
    HWND open_sheet(HWND frame, const Item& bar)
    {
        OB_RTINST* sheet = with_menu(window_object(0, false), bar);
        EXPECT_EQ(FN_WndOpenSheet(s, sheet, frame, -1, 0), 1);
        return window_of(sheet);
    }
    static std::vector<HWND> bar_windows(HWND frame)
    {
        std::vector<HWND> bars;
        char name[32];
        for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetClassNameA(child, name, sizeof name) && strcmp(name, "FNFIXEDBAR90") == 0)
                bars.push_back(child);
        return bars;
    }
    // A click on the first button of a top bar (inset 1 and gripper 9 across, inset and gap 1
    // below the row's top, itself 1 down), then the posted command delivered.
    void click_first_button(HWND bar)
    {
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 8));
        SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(15, 8));
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    static RECT rect_in(HWND window, HWND parent)
    {
        RECT r;
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    OB_RTINST* frame_object = nullptr;
};

TEST_F(MenuBars, AFramesMenuMakesItsBarWhenItOpensAndItsButtonsClickTheItems)
{
    HWND frame = open_frame(bar_with("&File", {button("&Open"), {"E&xit", {}, {}}}));
    const std::vector<HWND> bars = bar_windows(frame);
    ASSERT_EQ(bars.size(), 1u) << "one bar for the one item with a picture";
    RECT area, top = rect_in(bars[0], frame), client = rect_in(GetDlgItem(frame, 2000), frame);
    GetClientRect(frame, &area);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.bottom, 26) << "one row";
    EXPECT_EQ(top.right - top.left, area.right);
    EXPECT_EQ(client.top, 26) << "the client takes the rest";
    EXPECT_EQ(client.bottom, area.bottom);
    long visible = 0, alignment = 0;
    char* title = nullptr;
    ASSERT_EQ(FN_ToolBarGetInfo(s, frame, 0, &visible, &alignment, &title), 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(alignment, 1);
    EXPECT_STREQ(title, "FrameBar") << "the default title of the controls' string table";
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s, made["&Open"], kPictureField)), "NotFound!");

    // The press updates the menus (the pop-up's item fires), the hot button gives the item's menu
    // help, the release posts the item's command.
    seen().clear();
    click_first_button(bars[0]);
    EXPECT_EQ(seen(), (std::vector<std::string>{"&File.clicked", "&Open.selected", "&Open.clicked"}));

    // The bar leaves with the frame.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(bars[0]));
}

TEST_F(MenuBars, TheFramesBarsFollowItsSizeAndABarHiddenWritesTheWindowsFields)
{
    HWND frame = open_frame(bar_with("&File", {button("&Open")}));
    SetWindowPos(frame, nullptr, 0, 0, 450, 300, SWP_NOMOVE | SWP_NOZORDER);
    const std::vector<HWND> bars = bar_windows(frame);
    ASSERT_EQ(bars.size(), 1u);
    RECT area, top = rect_in(bars[0], frame), client = rect_in(GetDlgItem(frame, 2000), frame);
    GetClientRect(frame, &area);
    EXPECT_EQ(top.right - top.left, area.right);
    EXPECT_EQ(client.right, area.right);
    EXPECT_EQ(client.bottom, area.bottom);

    // Hidden with notification: code 101 reaches the toolbars through the frame, which store
    // bar 1's place in the window's fields.
    ToolBar* set = FN_ToolBarOfWindow(frame);
    ASSERT_NE(set, nullptr);
    const short group = FN_WndRecord(FN_CtlFromHwnd(frame))->toolbar_groups[0];
    ASSERT_NE(group, 0);
    ASSERT_EQ(ob_get_int_field(s, frame_object, kBarVisibleField), 1);
    FN_ToolGroupShow(set, group, 0, 1);
    EXPECT_EQ(ob_get_int_field(s, frame_object, kBarVisibleField), 0);
    EXPECT_EQ(rect_in(GetDlgItem(frame, 2000), frame).top, 0) << "the client takes the bar's row";
}

TEST_F(MenuBars, TheActiveSheetsBarsShowAndTheClosedSheetsGo)
{
    HWND frame = open_frame(bar_with("&File", {{"E&xit", {}, {}}}));
    EXPECT_TRUE(bar_windows(frame).empty()) << "no item with a picture";
    HWND first = open_sheet(frame, bar_with("&Sheet", {button("First")}));
    HWND second = open_sheet(frame, bar_with("&Sheet", {button("Second")}));
    HWND client = GetDlgItem(frame, 2000);
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), second);
    std::vector<HWND> bars = bar_windows(frame);
    ASSERT_EQ(bars.size(), 1u) << "the sheets' bar 1 share one slot and its window";
    seen().clear();
    click_first_button(bars[0]);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
    click_first_button(bars[0]);
    // The menu help of a sheet's item fires once, on the sheet (the frame forwards it).
    EXPECT_EQ(seen(), (std::vector<std::string>{"&Sheet.clicked", "Second.selected", "Second.clicked",
                                                "&Sheet.clicked", "First.selected", "First.clicked"}));

    // The last sheet closed takes the sheet bar with it; the client gets the whole area back.
    SendMessageA(first, WM_CLOSE, 0, 0);
    SendMessageA(second, WM_CLOSE, 0, 0);
    EXPECT_TRUE(bar_windows(frame).empty() || !IsWindowVisible(bar_windows(frame)[0]));
    EXPECT_EQ(rect_in(client, frame).top, 0);
}

TEST_F(MenuBars, AssignedToolbarFieldsReachTheBars)
{
    HWND frame = open_frame(bar_with("&File", {button("&Open")}));
    ToolBar* bars = FN_ToolBarOfWindow(frame);
    ASSERT_NE(bars, nullptr);
    HWND client = GetDlgItem(frame, 2000);
    RECT area;
    GetClientRect(frame, &area);
    const unsigned short open_id = FN_ActMenuFindByInst(s, made["&Open"])->id;

    // The window's bar 1: to the bottom side (two pixels more than its row), hidden, shown again.
    set(frame_object, kBarAlignmentField, 3);
    FN_FieldUpdate(s, frame_object, kBarAlignmentField, 0);
    ASSERT_EQ(bar_windows(frame).size(), 1u);
    EXPECT_EQ(rect_in(bar_windows(frame)[0], frame).top, area.bottom - 28);
    EXPECT_EQ(rect_in(client, frame).bottom, area.bottom - 28);
    set(frame_object, kBarVisibleField, 0);
    FN_FieldUpdate(s, frame_object, kBarVisibleField, 0);
    EXPECT_EQ(rect_in(client, frame).bottom, area.bottom);
    set(frame_object, kBarVisibleField, 1);
    FN_FieldUpdate(s, frame_object, kBarVisibleField, 0);
    EXPECT_EQ(rect_in(client, frame).bottom, area.bottom - 28);

    // The menu item's checked state reaches its button.
    set(made["&Open"], 6, 1);
    FN_FieldUpdate(s, made["&Open"], 6, 0);
    EXPECT_EQ(FN_ToolItemGetState(bars, frame, open_id) & QWTIS_CHECKED, QWTIS_CHECKED);

    // The application's text mode reaches the set; the set's own switch (the bar's context
    // command 305) comes back to the application through the frame's notification.
    set(rec->application, 1, 1);
    FN_FieldUpdate(s, rec->application, 1, 0);
    EXPECT_NE(FN_ToolBarTextMode(bars), 0);
    ASSERT_FALSE(bar_windows(frame).empty());
    SendMessageA(bar_windows(frame)[0], WM_COMMAND, 305, 0);
    EXPECT_EQ(FN_ToolBarTextMode(bars), 0);
    EXPECT_EQ(ob_get_int_field(s, rec->application, 1), 0);

    // Another bar index moves the button there and the emptied bar goes.
    set(made["&Open"], kBarField, 3);
    FN_FieldUpdate(s, made["&Open"], kBarField, 0);
    EXPECT_EQ(FN_ToolBarGetInfo(s, frame, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(FN_ToolBarGetInfo(s, frame, 2, nullptr, nullptr, nullptr), 1);

    // The MDI client's bottom offset cannot change on a live client.
    errors().clear();
    FN_FieldUpdate(s, FN_CtlFromHwnd(client)->object, 9, 0);
    EXPECT_EQ(errors(), std::vector<long>{rt_normalize_error_id(s, 20526)});
}

// The toolbar built-ins on a frame's bar 1: SetToolbar hides it and GetToolbar reads it hidden;
// GetToolbarPos reads a fresh bar at row 1, offset 1 (both counted from 1), and SetToolbarPos docks
// it at a row and offset that GetToolbarPos reads back; a floating bar's rectangle goes and comes
// back in units.
TEST_F(MenuBars, TheToolbarBuiltInsReadAndPlaceAFramesBar)
{
    HWND frame = open_frame(bar_with("&File", {button("&Open")}));
    ASSERT_EQ(bar_windows(frame).size(), 1u);
    HWND bar = bar_windows(frame)[0];
    const unsigned short group_id = static_cast<unsigned short>(session.app_class & 0xFFFF);
    // By-reference variables of the test: each a node the built-in writes through its pack.
    std::vector<std::unique_ptr<OT_DATA_NODE>> variables;
    auto by_ref = [&](unsigned short type) {
        variables.push_back(std::make_unique<OT_DATA_NODE>(OT_DATA_NODE{0, OT_FLAGS_INLINE16, type}));
        OT_REFPAK* pack = ot_build_simple_refpak(s, variables.back().get(), group_id);
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, type};
    };
    auto value = [&](size_t k) { return static_cast<short>(variables[k]->data & 0xFFFF); };
    const OT_DATA_NODE no = {0, OT_FLAGS_INLINE16, OT_TYPE_BOOL}, yes = {1, OT_FLAGS_INLINE16, OT_TYPE_BOOL};

    EXPECT_EQ(int_of(call(fnSetToolbar, frame_object, {integer(1), no})), 1);
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(int_of(call(fnGetToolbar, frame_object, {integer(1), by_ref(OT_TYPE_BOOL)})), 1);
    EXPECT_EQ(value(0), 0) << "hidden";
    EXPECT_EQ(int_of(call(fnSetToolbar, frame_object, {integer(1), yes})), 1);
    EXPECT_EQ(int_of(call(fnGetToolbar, frame_object, {integer(1), by_ref(OT_TYPE_BOOL)})), 1);
    EXPECT_EQ(value(1), 1) << "shown again";

    // A fresh bar lies at the first row, at its start: both counted from 1.
    EXPECT_EQ(int_of(call(fnGetToolbarFixedPos, frame_object, {integer(1), by_ref(OT_TYPE_INT), by_ref(OT_TYPE_INT)})),
              1);
    EXPECT_EQ(value(2), 1) << "row of a fresh bar";
    EXPECT_EQ(value(3), 1) << "offset of a fresh bar";
    EXPECT_EQ(int_of(call(fnSetToolbarFixedPos, frame_object, {integer(1), integer(2), integer(3), no})), 1);
    EXPECT_EQ(int_of(call(fnGetToolbarFixedPos, frame_object, {integer(1), by_ref(OT_TYPE_INT), by_ref(OT_TYPE_INT)})),
              1);
    EXPECT_EQ(value(4), 2) << "row";
    EXPECT_EQ(value(5), 3) << "offset";

    // Units that stand for whole pixels, so that the round trip keeps them.
    auto units_x = [](long pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_X); };
    auto units_y = [](long pixels) { return FN_ConvertUnits(pixels, FN_UNITS_FROM_PIXELS_Y); };
    const long place[4] = {units_x(40), units_y(30), units_x(200), units_y(60)};
    EXPECT_EQ(int_of(call(fnSetToolbarFloatPos, frame_object,
                          {integer(1), integer(place[0]), integer(place[1]), integer(place[2]), integer(place[3])})),
              1);
    EXPECT_EQ(int_of(call(fnGetToolbarFloatPos, frame_object,
                          {integer(1), by_ref(OT_TYPE_INT), by_ref(OT_TYPE_INT), by_ref(OT_TYPE_INT), by_ref(OT_TYPE_INT)})),
              1);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(value(6 + k), place[k]) << "side " << k;
}

// A form's creation routine that adds a second top bar to its frame: the frame's layout is pending
// when the routine returns.
ToolBar* g_form_bars = nullptr;
long QWAPI form_adding_a_bar(FN_WINDOW_CREATION*, HWND, long, void* replaced, long)
{
    ToolGroupInfo info{};
    info.group_class = QWTB_CLASS_FRAME;
    info.bar = 5;
    info.owner = GetParent(GetParent(static_cast<HWND>(replaced)));
    info.visible = 1;
    info.alignment = QWTB_ALIGN_TOP;
    info.row = -1;
    info.caption = "Form";
    const int group = LOWORD(FN_ToolGroupCreate(g_form_bars, &info));
    FN_ToolItemAddBitmap(g_form_bars, group, 4001, "Form,Form", nullptr);
    return 0;
}

TEST_F(MenuBars, AFormsWindowOpensWithTheBarsItsRoutineAddedLaidOut)
{
    HWND frame = open_frame(bar_with("&File", {button("&Open")}));
    HWND client = GetDlgItem(frame, 2000);
    HWND sheet = open_sheet(frame, bar_with("&Sheet", {{"Plain", {}, {}}}));
    ASSERT_EQ(rect_in(client, frame).top, 26);
    g_form_bars = FN_ToolBarOfWindow(frame);
    ASSERT_NE(g_form_bars, nullptr);

    FN_FORM_REC form = {};
    form.replaced = sheet;
    form.frame = frame;
    form.mdi_client = client;
    form.hook = form_adding_a_bar;
    form.window_class = class_handle(windowstest::kSheetClassId);
    ASSERT_EQ(FN_RunForm(s, &form), 1);
    // No message was pumped: the layout ran on the form's creation path.
    EXPECT_EQ(rect_in(client, frame).top, 52) << "two rows of bars above the client";
}

}  // namespace
