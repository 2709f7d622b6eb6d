/* The retrieval-argument dialog "Specify Retrieval Arguments": four rows of position, name, type
 * and value at a time with a scroll bar for more, the value edits' keys moving between the rows
 * and scrolling, the typed texts kept in the prompt, OK refused while an argument has none; and
 * the retrieve's prompt through the modal run, its texts turned into values. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "tests/support/dialog_watchdog.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

std::vector<std::string> g_boxes;
int QWAPI recordBox(const char* text, const char* caption, unsigned)
{
    g_boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

/* Ctrl and Shift held or not while the keys are sent. */
void holdKeys(bool ctrl, bool shift)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
}

/* A grid, the prompt of its arguments a0, a1, ... (the types given) and the dialog, modeless. */
struct ArgumentDialog {
    explicit ArgumentDialog(std::vector<std::pair<int16_t, int32_t>> types)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile("release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=x))\n",
                         error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        for (size_t i = 0; i < types.size(); i++)
            names.push_back("a" + std::to_string(i));
        for (size_t i = 0; i < types.size(); i++)
            entries.push_back({names[i].c_str(), nullptr, types[i].second, types[i].first});
        prompt = {grid, static_cast<int16_t>(entries.size()), entries.data()};
        record.prompt = &prompt;
        record.marked = -1;
        record.background = GetSysColorBrush(COLOR_BTNFACE);
        record.marker = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32739));
        g_boxes.clear();
        previous_box = osSetMessageBoxHook(recordBox);
        holdKeys(false, false);
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9), nullptr, rfSelectArgDlgProc,
                                    reinterpret_cast<LPARAM>(&record));
        EXPECT_TRUE(dialog);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        SetFocus(Edit(0));
    }
    ~ArgumentDialog()
    {
        holdKeys(false, false);
        DestroyWindow(dialog);
        osSetMessageBoxHook(previous_box);
        for (auto& e : entries)
            qwstg_fee(grid->stg, e.text);
        rfFree(grid);
        DeleteObject(record.marker);
    }
    HWND Edit(int row) const { return GetDlgItem(dialog, 114 + 5 * row); }
    std::string Text(int id) const
    {
        char text[128] = "";
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    bool Shown(int id) const { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
    /* The rows as "position name type value", "-" for a hidden row. */
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < 4; r++)
            rows.push_back(Shown(114 + 5 * r) ? Text(111 + 5 * r) + " " + Text(112 + 5 * r) + " " + Text(113 + 5 * r) +
                                                    " " + Text(114 + 5 * r)
                                              : "-");
        return rows;
    }
    /* The row whose edit has the focus, -1 for none. */
    int FocusRow() const
    {
        HWND focus = GetFocus();
        for (int r = 0; r < 4; r++)
            if (focus == Edit(r))
                return r;
        return -1;
    }
    void Key(int row, WPARAM key) { SendMessageA(Edit(row), WM_KEYDOWN, key, 0); }
    void Command(int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    RF_INSTANCE* grid = nullptr;
    std::vector<std::string> names;
    std::vector<RF_ARG_PROMPT_ENTRY> entries;
    RF_ARG_PROMPT prompt{};
    RF_ARG_DIALOG record{};
    HWND dialog = nullptr;
    OS_MESSAGEBOX_HOOK previous_box = nullptr;
};

TEST(ArgumentDialog, ThreeArgumentsShowWithoutAScrollBar)
{
    ArgumentDialog d({{RF_ARG_TYPE_STRING, 0}, {RF_ARG_TYPE_NUMBER, 0}, {RF_ARG_TYPE_DATE, 1}});
    EXPECT_EQ(d.Rows(), (std::vector<std::string>{"1 a0 String ", "2 a1 Number ", "3 a2 Date Array ", "-"}));
    EXPECT_FALSE(d.Shown(130));
    EXPECT_FALSE(d.Shown(131)) << "no help file, no Help";
    EXPECT_EQ(d.FocusRow(), 0);
    EXPECT_EQ(d.record.marked, 110);
    EXPECT_TRUE(SendDlgItemMessageA(d.dialog, 110, STM_GETIMAGE, IMAGE_BITMAP, 0)) << "the marker is drawn";

    d.Key(0, VK_TAB);
    EXPECT_EQ(d.FocusRow(), 1);
    EXPECT_EQ(d.record.marked, 115) << "the mark follows the focus";
    EXPECT_FALSE(SendDlgItemMessageA(d.dialog, 110, STM_GETIMAGE, IMAGE_BITMAP, 0));
    d.Key(1, VK_DOWN);
    EXPECT_EQ(d.FocusRow(), 2);
    d.Key(2, VK_DOWN);
    EXPECT_EQ(d.FocusRow(), 2) << "no fourth row to go to";
    d.Key(2, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(d.dialog, IDOK));
    EXPECT_EQ(d.record.marked, 120) << "the mark stays while the focus is outside the rows";
    SetFocus(d.Edit(0));
    EXPECT_EQ(d.record.marked, 110) << "coming back moves it";
    EXPECT_FALSE(SendDlgItemMessageA(d.dialog, 120, STM_GETIMAGE, IMAGE_BITMAP, 0));
    holdKeys(false, true);
    d.Key(0, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(d.dialog, IDCANCEL)) << "Shift+Tab from the first argument";
}

TEST(ArgumentDialog, NineArgumentsScrollFourAtATime)
{
    std::vector<std::pair<int16_t, int32_t>> types(9, {RF_ARG_TYPE_TIME, 0});
    ArgumentDialog d(types);
    int low = -1, high = -1;
    GetScrollRange(GetDlgItem(d.dialog, 130), SB_CTL, &low, &high);
    EXPECT_TRUE(d.Shown(130));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 5);

    d.Key(0, VK_UP);
    EXPECT_EQ(d.record.first, 0) << "nothing above the first";
    holdKeys(true, false);
    d.Key(0, VK_END);
    EXPECT_EQ(d.record.first, 5);
    EXPECT_EQ(d.Rows()[0], "6 a5 Time ");
    EXPECT_EQ(d.Rows()[3], "9 a8 Time ");
    EXPECT_EQ(d.FocusRow(), 3);
    EXPECT_EQ(GetScrollPos(GetDlgItem(d.dialog, 130), SB_CTL), 5);
    holdKeys(false, false);
    d.Key(3, VK_DOWN);
    EXPECT_EQ(d.record.first, 5) << "Down at the end stays";
    EXPECT_EQ(d.FocusRow(), 3);

    d.Key(3, VK_PRIOR);
    EXPECT_EQ(d.record.first, 1);
    EXPECT_EQ(d.FocusRow(), 0) << "a page up focuses the first row";
    d.Key(0, VK_UP);
    EXPECT_EQ(d.record.first, 0);
    SetFocus(d.Edit(3));
    d.Key(3, VK_TAB);
    EXPECT_EQ(d.record.first, 1) << "Tab from the last row scrolls when more follow";
    EXPECT_EQ(d.FocusRow(), 3);
    d.Key(3, VK_NEXT);
    EXPECT_EQ(d.record.first, 5) << "clamped to the last page";
    SendMessageA(d.dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
    EXPECT_EQ(d.record.first, 2);
    EXPECT_EQ(d.Rows()[0], "3 a2 Time ");
}

TEST(ArgumentDialog, OkWantsAValueForEveryArgument)
{
    ArgumentDialog d({{RF_ARG_TYPE_STRING, 0}, {RF_ARG_TYPE_NUMBER, 0}, {RF_ARG_TYPE_STRING, 0},
                      {RF_ARG_TYPE_STRING, 0}, {RF_ARG_TYPE_DATETIME, 1}});
    SetWindowTextA(d.Edit(0), "Smith!");
    SetWindowTextA(d.Edit(1), "12");
    d.Command(IDOK);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Rowframe Error: Please supply argument 'a2' with a value.");
    EXPECT_TRUE(IsWindowVisible(d.dialog)) << "the dialog stays";
    EXPECT_EQ(d.record.answer, 0);

    SetWindowTextA(d.Edit(2), "x");
    SetWindowTextA(d.Edit(2), "");
    SetWindowTextA(d.Edit(3), "y");
    d.Key(3, VK_DOWN);
    EXPECT_EQ(d.Rows()[3], "5 a4 Datetime Array ");
    SetWindowTextA(d.Edit(3), "2024-01-02 2024-03-04");
    holdKeys(true, false);
    d.Key(3, VK_HOME);
    holdKeys(false, false);
    EXPECT_EQ(d.FocusRow(), 0);
    EXPECT_EQ(d.Rows()[0], "1 a0 String Smith!") << "the rows show what was typed";
    d.grid->message_title = const_cast<char*>("Orders");
    d.record.caption = d.grid->message_title;
    SendMessageA(d.Edit(0), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(g_boxes.size(), 1u) << "an emptied edit counts as a value";
    EXPECT_EQ(d.record.answer, 1);
    EXPECT_FALSE(IsWindowVisible(d.dialog));
    d.grid->message_title = nullptr;
    EXPECT_STREQ(d.entries[0].text, "Smith!");
    EXPECT_STREQ(d.entries[2].text, "");
    EXPECT_STREQ(d.entries[4].text, "2024-01-02 2024-03-04");
    EXPECT_EQ(GetWindowLongPtrA(d.Edit(0), GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(RF_SubClassArgEditProc), false)
        << "the edits have their own procedure back";
}

TEST(ArgumentDialog, EscapeCancelsAndCharactersReachTheEdit)
{
    ArgumentDialog d({{RF_ARG_TYPE_STRING, 0}});
    for (char c : std::string("a!\"$-."))
        SendMessageA(d.Edit(0), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
    SendMessageA(d.Edit(0), WM_CHAR, '\t', 0);
    EXPECT_EQ(d.Text(114), "a!\"$-.");
    EXPECT_EQ(SendMessageA(d.Edit(0), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    d.Key(0, VK_ESCAPE);
    EXPECT_EQ(d.record.answer, 0);
    EXPECT_FALSE(IsWindowVisible(d.dialog));
    EXPECT_TRUE(g_boxes.empty());
}

/* The retrieve's prompt: the dialog runs over the grid's declared arguments and the texts become
 * the argument list's values. */
TEST(ArgumentDialog, TheRetrievePromptTurnsTheTextsIntoValues)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile("release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                  "table(column=(type=long name=x) retrieve=\"SELECT x FROM t WHERE x > :low AND n = :who\""
                                  " arguments=((\"low\", number), (\"who\", string)))\n",
                                  error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    RF_RETRIEVE_ARGS* args = nullptr;
    {
        qwt::DialogWatchdog dog({112, 113, 117, 118}, IDOK, [](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, 114), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12.5"));
            SendMessageA(GetDlgItem(dialog, 119), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Jones"));
        });
        args = rfPromptRetrieveArgs(grid);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Specify Retrieval Arguments");
        EXPECT_EQ(dog.Control(112).text, "low");
        EXPECT_EQ(dog.Control(113).text, "Number");
        EXPECT_EQ(dog.Control(117).text, "who");
        EXPECT_EQ(dog.Control(118).text, "String");
    }
    ASSERT_TRUE(args);
    ASSERT_EQ(args->count, 2);
    EXPECT_EQ(*static_cast<double*>(args->entries[0].value), 12.5);
    EXPECT_STREQ(static_cast<char*>(args->entries[1].value), "Jones");
    {
        qwt::DialogWatchdog dog({}, IDCANCEL);
        EXPECT_EQ(rfPromptRetrieveArgs(grid), nullptr) << "cancelled";
        ASSERT_TRUE(dog.Wait());
    }
    rfFree(grid);
}

} // namespace
