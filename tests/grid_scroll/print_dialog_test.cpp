// The grid's print dialog, run under the dialog watchdog (the save dialog through its test hook,
// the printer setup through the fake print device): the defaults it writes without marking the
// syntax modified, the current page outside preview, a typed range, Print to File, the printer
// setup, and the print message that runs it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/files/dialogs.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"

namespace {

constexpr char kSyntax[] = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                           "column(band=detail id=1 name=a x=0 y=0 width=60 height=18)\ndata(1 2 3)\n";

/* The save dialog's test hook: what it was given, and the answer the test chose. */
struct SaveDialog {
    std::string answer; // empty: cancelled
    int calls = 0;
    DWORD flags = 0;
    std::string title, filter;
};
// The hook is a plain function without a context argument, so it can reach the test's answer and
// its records only through a global.
SaveDialog g_save;

// Stands in for the save dialog: it records what it was given and returns 0 for a cancel or 1 with
// the file name filled in. An open dialog is answered as cancelled too.
int QWAPI saveHook(OPENFILENAMEA* ofn, int save)
{
    ++g_save.calls;
    g_save.flags = ofn->Flags;
    g_save.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    g_save.filter.clear();
    // The filter is a run of zero-terminated strings ended by an empty one. Each part is appended
    // with a bar after it, so that the whole list can be compared as one string.
    for (const char* p = ofn->lpstrFilter; p && *p; p += strlen(p) + 1)
        g_save.filter += std::string(p) + "|";
    if (!save || g_save.answer.empty())
        return 0;
    // The copy is limited to the caller's buffer, with the terminating zero counted in nMaxFile.
    lstrcpynA(ofn->lpstrFile, g_save.answer.c_str(), static_cast<int>(ofn->nMaxFile));
    return 1;
}

class PrintDialog : public ::testing::Test {
protected:
    PrintDialog() : grid_(host_, kSyntax, WS_CHILD | WS_VISIBLE, 300, 200)
    {
        // The earlier hook is kept for the destructor to put back, and the global record is reset
        // so that nothing carries over from the test before.
        previous_ = osSetFileDialogHook(saveHook);
        g_save = SaveDialog{};
    }
    ~PrintDialog() override { osSetFileDialogHook(previous_); }
    RF_INSTANCE* g() const { return grid_.instance(); }
    HWND window() const { return grid_.window(); }
    void Modify(const std::string& statement)
    {
        char* error = rfModify(window(), statement.c_str());
        EXPECT_EQ(error, nullptr) << statement << ": " << error;
        rfStgFree(window(), error);
    }
    std::string Describe(const char* request)
    {
        char* text = rfDescribe(window(), request);
        std::string out = text ? text : "(null)";
        rfStgFree(window(), text);
        return out;
    }
    // True once the fake printer has seen a call whose name begins with startDoc, which is how a
    // started job is told from a dialog that was merely confirmed.
    bool Printed() const
    {
        for (const std::string& c : printer_.Calls())
            if (c.rfind("startDoc", 0) == 0)
                return true;
        return false;
    }
    qwt::PrintFake printer_;
    qwt::GridHost host_;
    qwt::GridWindow grid_;
    OS_FILEDIALOG_HOOK previous_ = nullptr;
};

TEST_F(PrintDialog, OkWithTheDefaultsLeavesTheSyntaxAsModifiedAsItWas)
{
    for (const char* modified : {"no", "yes"}) {
        // Sets values that differ from the dialog's defaults, so the checks below can tell that OK
        // wrote the defaults over them.
        Modify("rowframe.print.copies=4 rowframe.print.collate=no rowframe.print.page.range='3' "
               "rowframe.print.page.rangeinclude=2");
        // Set after the print properties, so that it is the last word on the flag before the
        // dialog opens.
        Modify(std::string("rowframe.syntax.modified=") + modified);
        // The watchdog has to be there before the call, since rfPrintDialog returns only when the
        // dialog has been answered.
        qwt::DialogWatchdog dog({3110, 3111, 3112, 3113, 3120}, IDOK);
        EXPECT_EQ(rfPrintDialog(g(), window()), 1);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Print");
        EXPECT_EQ(dog.Control(3111).text, "1");
        EXPECT_TRUE(dog.Control(3112).checked);
        EXPECT_TRUE(dog.Control(3120).checked);
        EXPECT_FALSE(dog.Control(3113).enabled) << "Current Page outside print preview";
        EXPECT_EQ(dog.Owner(), GetAncestor(window(), GA_ROOT)) << "owned by the grid's top-level window";
        EXPECT_EQ(g()->print_copies, 1);
        EXPECT_NE(g()->view_flags2 & RF_VIEW2_PRINT_COLLATE, 0u);
        EXPECT_EQ(Describe("rowframe.print.page.range"), "");
        EXPECT_EQ(g()->page_range_include, 0);
        EXPECT_EQ(Describe("rowframe.syntax.modified"), modified);
    }
}

TEST_F(PrintDialog, ATypedRangeChecksPagesAndReadsBackAsTyped)
{
    bool pages_checked = false;
    qwt::DialogWatchdog dog({}, IDOK, [&](HWND dialog) {
        // The range holds an apostrophe, a tilde and a double quote, which would break the
        // property's value if it were written without escaping.
        SendMessageA(GetDlgItem(dialog, 3115), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2'5~\"x"));
        pages_checked = SendDlgItemMessageA(dialog, 3114, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // The selection counts from 0, so entry 1 is the second one, and it is stored as the value
        // 1.
        SendDlgItemMessageA(dialog, 3116, CB_SETCURSEL, 1, 0);
    });
    EXPECT_EQ(rfPrintDialog(g(), window()), 1);
    ASSERT_TRUE(dog.Wait());
    EXPECT_TRUE(pages_checked) << "typing into the range selects Pages:";
    EXPECT_EQ(Describe("rowframe.print.page.range"), "2'5~\"x") << "escaped, not cut at the apostrophe";
    EXPECT_EQ(g()->page_range_include, 1) << "the second entry is even pages";
}

TEST_F(PrintDialog, PrintToFileAsksForTheFile)
{
    auto tickToFile = [](HWND dialog) { SendDlgItemMessageA(dialog, 3119, BM_SETCHECK, BST_CHECKED, 0); };
    {
        qwt::DialogWatchdog dog({}, IDOK, tickToFile);
        // The message answers 0 although nothing is printed, so the check for a started job is
        // what proves the cancel.
        EXPECT_EQ(SendMessageA(window(), 0x556, 0, 0), 0) << "the file dialog cancelled: no job";
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_EQ(g_save.calls, 1);
    EXPECT_FALSE(Printed());
    EXPECT_EQ(g_save.title, "Print to File");
    EXPECT_EQ(g_save.filter, "Print (*.prn)|*.prn|");
    const DWORD flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_SHOWHELP | OFN_ENABLEHOOK |
                        OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
    // Only the listed flags are required; further ones may be set.
    EXPECT_EQ(g_save.flags & flags, flags);

    // The apostrophes in this path test the escaping of the file name in the same way as that of
    // the range.
    g_save.answer = "c:\\bob's files\\out.prn";
    qwt::DialogWatchdog dog({}, IDOK, tickToFile);
    EXPECT_EQ(rfPrintDialog(g(), window()), 1);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(Describe("rowframe.print.filename"), "c:\\bob's files\\out.prn");
}

TEST_F(PrintDialog, ThePrinterButtonRunsTheApplicationsSetupAndCancelAnswers0)
{
    qwt::DialogWatchdog dog({}, IDCANCEL,
                            [](HWND dialog) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(3117, BN_CLICKED), 0); });
    EXPECT_EQ(rfPrintDialog(g(), window()), 0);
    ASSERT_TRUE(dog.Wait());
    // Cancelling the print dialog does not undo the click: the printer setup ran exactly once.
    EXPECT_EQ(printer_.setups, 1);
}

TEST_F(PrintDialog, ThePrintMessagePrintsWhenConfirmedAndANestedChildRefusesIt)
{
    {
        qwt::DialogWatchdog dog({}, IDOK);
        EXPECT_EQ(SendMessageA(window(), 0x556, 0, 0), 0);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_TRUE(Printed());

    // Set by hand to make the grid refuse the message with -1. The watchdog then waits its 1000
    // milliseconds in vain, and the flag is cleared again before the fixture is torn down.
    g()->view_flags2 |= RF_VIEW2_NESTED_CHILD;
    qwt::DialogWatchdog guard({}, IDCANCEL, 1000);
    EXPECT_EQ(SendMessageA(window(), 0x556, 0, 0), -1);
    EXPECT_FALSE(guard.Wait()) << "no dialog for a nested child";
    g()->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
}

} // namespace
