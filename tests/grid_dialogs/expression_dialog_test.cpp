/* The expression dialog "Modify Expression": its lists (the grid's columns without computed,
 * destroyed and blob ones; the 108 function templates), insertion at the caret with the
 * placeholder selected, Verify and OK compiling the text for the grid, and the modal run that
 * hands the new text back. Made modeless and driven by messages; the one modal run is ended by
 * the dialog watchdog. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "tests/support/dialog_watchdog.h"

namespace {

// The comma expression runs install_wiring while the file's statics are initialised, so it is done
// before a test body compiles a grid; the true only gives the constant a value.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// Only name is placed in the detail band, yet the tests expect price and day in the column list
// too: the list follows the table, not the placed controls. photo (column 3) and twice (column 4)
// are there to be left out of it.
const char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=name) column=(type=number name=price) column=(type=blob name=photo)"
    " column=(type=number compute=\"price * 2\" name=twice) column=(type=date name=day))\n"
    "column(band=detail id=1 name=name x=1 y=1 width=50 height=18)\n";

struct Box {
    std::string text, caption;
    unsigned type;
};
std::vector<Box> g_boxes;
// Answering IDOK at once keeps a message box from stopping the test, which has nobody to close it.
int QWAPI recordBox(const char* text, const char* caption, unsigned type)
{
    g_boxes.push_back({text, caption, type});
    return IDOK;
}
// Compile errors arrive through a hook of their own, so a test can tell them from the dialog's own
// refusals in g_boxes.
std::vector<std::string> g_compiler;
void recordCompilerBox(const char* text, const char*) { g_compiler.push_back(text); }

/* The compiled grid and the dialog over it, modeless. */
struct ExpressionDialog {
    // Each construction empties both recorders, so the box counts in a test start at zero for
    // every dialog. The dialog works on the record member through its address, so this object must
    // stay in place while the window lives.
    explicit ExpressionDialog(const char* text, int allow_empty = 0, int mode = 0)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(kSyntax, error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        g_boxes.clear();
        g_compiler.clear();
        previous_box = osSetMessageBoxHook(recordBox);
        rfExprSetMessageBox(recordCompilerBox);
        record = {grid, grid->definition, "Compute", const_cast<char*>(text), allow_empty, mode, 0};
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(18), nullptr, rfModifyExprDlgProc,
                                    reinterpret_cast<LPARAM>(&record));
        EXPECT_TRUE(dialog);
        // The tests read the window's visibility to see whether the dialog has ended, so it must
        // be shown first; this way of showing it does not take the activation.
        ShowWindow(dialog, SW_SHOWNOACTIVATE);
    }
    ~ExpressionDialog()
    {
        // The window goes first, while the record and the grid it works on still exist; the grid
        // goes last, because an accepted text is released into its storage.
        DestroyWindow(dialog);
        osSetMessageBoxHook(previous_box);
        rfExprSetMessageBox(nullptr);
        // Only an accepted text comes from the grid's storage. Otherwise the pointer is still the
        // literal given by the test, which must not be freed, and an accepted empty text is null.
        if (record.accepted && record.text)
            qwstg_fee(grid->stg, record.text);
        rfFree(grid);
    }
    std::string Edit() const
    {
        char text[512] = "";
        GetDlgItemTextA(dialog, 110, text, sizeof text);
        return text;
    }
    std::string Selected() const
    {
        // With a bare caret both ends are equal and the result is an empty string.
        DWORD from = 0, to = 0;
        SendDlgItemMessageA(dialog, 110, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return Edit().substr(from, to - from);
    }
    std::vector<std::string> Items(int list) const
    {
        std::vector<std::string> items;
        LRESULT n = SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; i++) {
            // LB_GETTEXT is given no buffer size, so an item must fit in 255 characters and the
            // terminator.
            char text[256];
            SendDlgItemMessageA(dialog, list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    /* Picks the list's item as a click does: the selection, then its notification. */
    void Pick(int list, const char* item)
    {
        // Start index -1 searches the whole list from its first item.
        LRESULT at = SendDlgItemMessageA(dialog, list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(item));
        ASSERT_GE(at, 0) << item;
        SendDlgItemMessageA(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        // LB_SETCURSEL sends no notification to the parent, so the selection change has to be
        // reported by hand.
        Command(list, LBN_SELCHANGE);
        EXPECT_EQ(SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0), LB_ERR) << "the selection is cleared";
    }
    void Command(int id, int code = BN_CLICKED)
    {
        // The message is sent, not posted, so the dialog has handled it by the time this returns
        // and its effects can be checked at once.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    void Type(const char* text) { SetDlgItemTextA(dialog, 110, text); }

    RF_INSTANCE* grid = nullptr;
    RF_EXPR_DIALOG record{};
    HWND dialog = nullptr;
    OS_MESSAGEBOX_HOOK previous_box = nullptr;
};

TEST(ExpressionDialog, ItShowsTheTextTheColumnsAndTheFunctions)
{
    ExpressionDialog d("price + 1");
    EXPECT_EQ(d.Edit(), "price + 1");
    char caption[64];
    GetWindowTextA(d.dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Compute");
    EXPECT_EQ(d.Items(112), (std::vector<std::string>{"name", "price", "day"}))
        << "no blob, no computed column, in the definition's order";
    std::vector<std::string> functions = d.Items(113);
    ASSERT_EQ(functions.size(), 108u);
    EXPECT_EQ(functions[0], "abs( x )");
    EXPECT_EQ(functions[5], "avg( #x for all )");
}

TEST(ExpressionDialog, PickedTextGoesInAtTheCaretWithItsPlaceholderSelected)
{
    ExpressionDialog d("");
    d.Pick(113, "abs( x )");
    EXPECT_EQ(d.Edit(), "abs( x )");
    EXPECT_EQ(d.Selected(), " x ");
    // The selection covers the spaces around x, and the column brings its own: " x " at 4 to 7
    // becomes " price ", which makes the text 12 characters long. The caret is set to 12 next, the
    // end of the text.
    d.Pick(112, "price");
    EXPECT_EQ(d.Edit(), "abs( price )") << "the column replaces the placeholder";
    SendDlgItemMessageA(d.dialog, 110, EM_SETSEL, 12, 12);
    d.Command(114);
    d.Pick(113, "avg( #x for all )");
    EXPECT_EQ(d.Edit(), "abs( price ) + avg( #x for all )");
    EXPECT_EQ(d.Selected(), "#x");
    SendDlgItemMessageA(d.dialog, 110, EM_SETSEL, 0, 0);
    d.Pick(113, "now()");
    EXPECT_EQ(d.Edit(), "now()abs( price ) + avg( #x for all )");
    EXPECT_EQ(d.Selected(), "") << "nothing between empty parentheses";

    d.Type("");
    // Each button puts in its sign with a space on both sides, hence the double spaces between
    // neighbours. In this order the ids give ( - * / and ).
    for (int id : {116, 115, 117, 118, 119})
        d.Command(id);
    EXPECT_EQ(d.Edit(), " (  -  *  /  ) ");
}

TEST(ExpressionDialog, AColumnWhoseNameIsNoIdentifierGoesInByNumber)
{
    ExpressionDialog d("");
    /* a name that begins with neither a letter nor a multibyte lead: the list item as the number */
    HWND list = GetDlgItem(d.dialog, 112);
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("_7"));
    // The definition has no column called _7, so the number can only come from the item data. It
    // is set at the index LB_ADDSTRING returned, wherever the list placed the item.
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 3);
    d.Pick(112, "_7");
    EXPECT_EQ(d.Edit(), " #3 ");
    EXPECT_EQ(d.Selected(), "#3");
}

TEST(ExpressionDialog, VerifyAndOkCompileTheTextForTheGrid)
{
    {
        ExpressionDialog d("price * 2");
        d.Command(111);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, "Expression is OK.");
        EXPECT_EQ(g_boxes[0].caption, "Rowframe");
        // The icon value spans more than one bit, so the masked type is compared with the whole
        // value and not just with zero.
        EXPECT_EQ(g_boxes[0].type & MB_ICONEXCLAMATION, static_cast<unsigned>(MB_ICONEXCLAMATION));
        EXPECT_FALSE(d.record.accepted) << "Verify does not end the dialog";

        d.Type("price *");
        d.Command(IDOK);
        EXPECT_FALSE(d.record.accepted);
        EXPECT_TRUE(IsWindowVisible(d.dialog));
        ASSERT_EQ(g_compiler.size(), 1u) << "the compiler reports its own error";

        // Text of nothing but blanks, line ends and tabs counts as empty. The box count goes from
        // 1 to 2 here, which also shows that the failed compile before it added no box of the
        // dialog's own.
        d.Type("  \r\n\t");
        d.Command(IDOK);
        EXPECT_FALSE(d.record.accepted);
        ASSERT_EQ(g_boxes.size(), 2u);
        EXPECT_EQ(g_boxes[1].text, "NULL expression is not valid.");

        // A grid without a title gave the caption "Rowframe" above; its own title takes
        // precedence. The literal is not the grid's storage, so the field is set back to null
        // before the grid is freed.
        d.grid->message_title = const_cast<char*>("Orders");
        d.Command(111);
        ASSERT_EQ(g_boxes.size(), 3u);
        EXPECT_EQ(g_boxes[2].caption, "Orders");
        d.grid->message_title = nullptr;

        d.Type("len(name) + price");
        d.Command(IDOK);
        ASSERT_TRUE(d.record.accepted);
        EXPECT_STREQ(d.record.text, "len(name) + price");
        EXPECT_FALSE(IsWindowVisible(d.dialog));
    }
    {
        ExpressionDialog d("", 1);
        d.Command(IDOK);
        EXPECT_TRUE(d.record.accepted) << "an allowed empty text";
        EXPECT_EQ(d.record.text, nullptr);
        EXPECT_TRUE(g_boxes.empty());
    }
    {
        // Mode 1 asks for a true or false result: price + 1 is refused although it is a sound
        // number expression, while price > 0 passes.
        ExpressionDialog d("price + 1", 0, 1);
        d.Command(IDOK);
        EXPECT_FALSE(d.record.accepted) << "a validation rule is true or false";
        d.Type("price > 0");
        d.Command(IDOK);
        EXPECT_TRUE(d.record.accepted);
    }
    {
        ExpressionDialog d("price");
        d.Type("day");
        d.Command(IDCANCEL);
        EXPECT_FALSE(d.record.accepted);
        // After Cancel the record still holds the text it was given, and the typed "day" is
        // dropped.
        EXPECT_STREQ(d.record.text, "price");
    }
}

TEST(ExpressionDialog, TheModalRunHandsTheNewTextBack)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(kSyntax, error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    // The address of this array serves as a marker: comparing pointers later shows whether the run
    // handed back a new string or left the caller's alone.
    char original[] = "price";
    char* text = original;
    {
        // The watchdog must exist before the run starts, because the modal call does not return
        // until the dialog has been ended.
        qwt::DialogWatchdog dog({110}, IDOK, [](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, 110), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("price * 3"));
        });
        EXPECT_EQ(rfExprDialogRun(grid, nullptr, "Sort key", &text, 0), 1);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Sort key");
    }
    // This has to stop the test on failure, since the array on the stack must not reach the free
    // below.
    ASSERT_NE(text, original);
    EXPECT_STREQ(text, "price * 3");
    // The caller owns the text handed back and returns it to the grid's storage while the grid
    // still exists.
    qwstg_fee(grid->stg, text);
    text = original;
    {
        qwt::DialogWatchdog dog({110}, IDCANCEL);
        // With no title given the caption falls back to "Modify Expression". Cancel returns 0 and
        // leaves the caller's pointer as it was.
        EXPECT_EQ(rfValidationExprDialogRun(grid, nullptr, nullptr, &text, 0), 0);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Modify Expression");
        EXPECT_EQ(dog.Control(110).text, "price");
    }
    EXPECT_EQ(text, original);
    // No watchdog is set up for this call, so a dialog that opened in spite of the flag would
    // leave the test waiting.
    grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    EXPECT_EQ(rfExprDialogRun(grid, nullptr, nullptr, &text, 0), 0) << "no dialog, no wait";
    rfFree(grid);
}

} // namespace
