// Grids placed in dialog templates: the window text names the library and object the load entry
// is asked for; without an instance the window stays inert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

struct LoadCall {
    std::string library;
    std::string object;
    long count;
};
std::vector<LoadCall> g_loads;
bool g_give = false;

// Copies the names into g_loads, so they can be compared after the load has returned. The g_give
// flag decides whether the window gets a freshly compiled instance or null.
RF_INSTANCE* recordingLoad(const char* const* libraries, long count, const char* object, obthis*)
{
    // A null list, null first entry or null object is recorded as empty text, so a test cannot
    // tell null from "".
    g_loads.push_back({libraries && libraries[0] ? libraries[0] : "", object ? object : "", count});
    return g_give ? qwt::CompileGrid(gw::kSyntax) : nullptr;
}

/* An in-memory dialog template with one qwrf90 control of style 0x80 and the text. */
std::vector<WORD> dialogTemplate(const std::string& text)
{
    std::vector<WORD> t;
    // The low word goes first, which gives the DWORD its little-endian layout in the WORD array.
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto string = [&](const std::string& s) {
        // The step through unsigned char keeps bytes above 0x7F from being sign-extended into the
        // wide character.
        for (char c : s)
            t.push_back(static_cast<WORD>(static_cast<unsigned char>(c)));
        t.push_back(0);
    };
    dword(WS_POPUP | WS_CAPTION); /* style */
    dword(0);                     /* extended style */
    // Must match the number of item blocks appended below.
    t.push_back(1);               /* one item */
    t.push_back(0); t.push_back(0); t.push_back(100); t.push_back(60);
    t.push_back(0); /* no menu */
    t.push_back(0); /* the dialog class */
    string("template");
    // With this title the header is 11 words plus 9 for "template" and its terminator, 20 in all,
    // so no padding is added; a title one letter longer would need it.
    if (t.size() % 2)
        t.push_back(0); /* items start on a DWORD boundary */
    dword(WS_CHILD | WS_VISIBLE | 0x80);
    dword(0);
    t.push_back(5); t.push_back(5); t.push_back(80); t.push_back(40);
    t.push_back(100); /* id */
    string("qwrf90");
    string(text);
    t.push_back(0); /* no creation data */
    return t;
}

INT_PTR CALLBACK dialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class DialogTemplate : public ::testing::Test {
protected:
    // Only the load entry is replaced, the other hooks stay as they were. The globals outlive a
    // test, so they are reset here.
    DialogTemplate()
    {
        RF_VIEW_HOOKS rows = rfViewHooks();
        rows.load_library = recordingLoad;
        saved_ = rfViewExchangeHooks(rows);
        g_loads.clear();
        g_give = false;
    }
    ~DialogTemplate() override { rfViewExchangeHooks(saved_); }
    HWND open(const std::string& text)
    {
        std::vector<WORD> t = dialogTemplate(text);
        // The dialog is modeless: its controls are created before the call returns, so the load is
        // already recorded and the local template may go.
        return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<DLGTEMPLATE*>(t.data()),
                                          nullptr, dialogProc, 0);
    }
    RF_VIEW_HOOKS saved_;
};

TEST_F(DialogTemplate, WindowTextNamesLibraryAndObject)
{
    // "typ" and "rfo" stand for library files, and other prefixes pass unchanged. "Typ" shows that
    // case matters; text without parentheses is all library, with an empty object.
    struct Case {
        const char* text;
        const char* library;
        const char* object;
    } cases[] = {{"typ(sort_expr)", "qwcore.dll", "sort_expr"},
                 {"rfo(x)", "qwrfo90.dll", "x"},
                 {"grids.dll(x)", "grids.dll", "x"},
                 {"nothing", "nothing", ""},
                 {"Typ(y)", "Typ", "y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that a size of 1 means one load per window.
        g_loads.clear();
        HWND dialog = open(c.text);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(g_loads.size(), 1u);
        EXPECT_EQ(g_loads[0].library, c.library);
        EXPECT_EQ(g_loads[0].object, c.object);
        EXPECT_EQ(g_loads[0].count, 1);
        HWND grid = GetDlgItem(dialog, 100);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(GetWindowLongA(grid, 0), 0) << "no instance: an inert window";
        EXPECT_EQ(SendMessageA(grid, WM_GETDLGCODE, 0, 0), 0);
        // Starts zeroed, so the 0x7FFF below must have been written while the message was handled.
        MINMAXINFO info{};
        SendMessageA(grid, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMaxTrackSize.x, 0x7FFF);
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTemplate, LoadedInstanceLivesInTheWindow)
{
    // Set before open(), because the load happens during window creation.
    g_give = true;
    long before = qwt::HeapBlocks();
    HWND dialog = open("typ(sort_expr)");
    ASSERT_NE(dialog, nullptr);
    HWND grid = GetDlgItem(dialog, 100);
    RF_INSTANCE* inst = rfInstanceFromWindow(grid);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->hwnd, grid);
    // 7 is DLGC_WANTARROWS, DLGC_WANTTAB and DLGC_WANTALLKEYS together; the inert window answers
    // 0.
    EXPECT_EQ(SendMessageA(grid, WM_GETDLGCODE, 0, 0), 7);
    EXPECT_EQ(SendMessageA(grid, 0x528, 0, 0), 4);
    DestroyWindow(dialog);
    // The pointer is stale by now and is only looked up, not dereferenced.
    EXPECT_FALSE(rfIsInstance(inst));
    EXPECT_EQ(qwt::HeapBlocks(), before);
}

TEST(DialogEditor, EmptyGridInTheEditorGetsTwoRows)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    char command[] = "dlgedit.exe";
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << GetLastError();
    // The exit code is final only once the process has ended; until then it reads as STILL_ACTIVE.
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 2u) << "two rows posted by the grid in the dialog editor";
}

TEST(DialogEditor, OtherHostsAreNotTheEditor)
{
    qwt::GridHost host;
    EXPECT_EQ(rfIsDialogEditorHost(host.window()), 0);
}

} // namespace
