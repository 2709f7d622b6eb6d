// The open, save and folder dialogs, answered through the foundation's hooks, which record the
// record the dialog would have received; and the platform's own dialogs, driven by the dialog
// watchdog (a name typed and OK, or Cancel).
#include "tests/builtins_files/file_fixture.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/services.h"
#include "tests/foundation/child_run.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/message_recorder.h"

namespace qwt {
namespace {

// What the dialog received, and what it answers.
struct DialogCall {
    int save = -1;
    DWORD size = 0, flags = 0, max_file = 0, max_title = 0;
    std::string initial_file, folder, title, extension, filter;
    bool has_filter = false;
    HWND owner = nullptr;
    LPOFNHOOKPROC hook = nullptr;
};
struct DialogAnswer {
    int ok = 0;
    std::string names;  // written into the file buffer as it stands (zero bytes included)
    WORD offset = 0;
    std::string title;
};
DialogCall g_call;
// The bytes of a literal, its zero bytes included (not its terminator).
template <size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}
DialogAnswer g_answer;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

int QWAPI answer_dialog(OPENFILENAMEA* ofn, int save)
{
    g_call = {};
    g_call.save = save;
    g_call.size = ofn->lStructSize;
    g_call.flags = ofn->Flags;
    g_call.max_file = ofn->nMaxFile;
    g_call.max_title = ofn->nMaxFileTitle;
    g_call.initial_file = ofn->lpstrFile;
    g_call.folder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "<none>";
    g_call.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    g_call.extension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    g_call.has_filter = ofn->lpstrFilter != nullptr;
    if (ofn->lpstrFilter) {
        const char* p = ofn->lpstrFilter;
        while (*p)
            p += std::strlen(p) + 1;
        g_call.filter.assign(ofn->lpstrFilter, p + 1);
    }
    g_call.owner = ofn->hwndOwner;
    g_call.hook = ofn->lpfnHook;
    if (g_answer.ok) {
        std::memcpy(ofn->lpstrFile, g_answer.names.data(), g_answer.names.size());
        ofn->nFileOffset = g_answer.offset;
        std::strcpy(ofn->lpstrFileTitle, g_answer.title.c_str());
    }
    return g_answer.ok;
}

class Dialogs : public FileBuiltins {
protected:
    void SetUp() override
    {
        FileBuiltins::SetUp();
        // The explorer dialog, as every Windows from version 4 runs it (the test program does not
        // run the library's load step that records the version).
        new_shell_ = osNewShell;
        osNewShell = 1;
        saved_ = osSetFileDialogHook(answer_dialog);
        g_answer = {};
    }
    void TearDown() override
    {
        osSetFileDialogHook(saved_);
        osNewShell = new_shell_;
        FileBuiltins::TearDown();
    }
    OS_FILEDIALOG_HOOK saved_ = nullptr;
    int new_shell_ = 0;
};

constexpr DWORD kExplorer = OFN_EXPLORER;

TEST_F(Dialogs, TheOpenRecordFromTheArguments)
{
    auto path = string_var("ignored by the open dialog");
    auto file = string_var();
    g_answer = {1, bytes("C:\\d\\a.txt\0"), 5, "a.txt"};
    EXPECT_EQ(as_int(call(fnGetFileOpenName, {string_("Pick"), by_ref(*path), by_ref(*file), string_("txt"),
                                               string_("Text,*.txt,All,*.*"), string_("C:\\start")})),
              1);
    EXPECT_EQ(g_call.save, 0);
    EXPECT_EQ(g_call.size, 76u);
    EXPECT_EQ(g_call.flags, 0x1424u | kExplorer);
    EXPECT_EQ(g_call.max_file, 260u);
    EXPECT_EQ(g_call.max_title, 260u);
    EXPECT_EQ(g_call.initial_file, "") << "the open dialog starts empty";
    EXPECT_EQ(g_call.folder, "C:\\start");
    EXPECT_EQ(g_call.title, "Pick");
    EXPECT_EQ(g_call.extension, "txt");
    EXPECT_EQ(g_call.filter, bytes("Text\0*.txt\0All\0*.*\0\0"));
    EXPECT_EQ(g_call.owner, GetActiveWindow());
    EXPECT_EQ(g_call.hook, FN_FileDlgHook);
    EXPECT_EQ(text_of(*path), "C:\\d\\a.txt");
    EXPECT_EQ(text_of(*file), "a.txt");
}

TEST_F(Dialogs, FiltersFoldersAndTheSaveDialogsInitialName)
{
    auto path = string_var(std::string(300, 'p'));
    auto file = string_var("kept");
    EXPECT_EQ(as_int(call(fnGetFileSaveName, {string_("Save"), by_ref(*path), by_ref(*file)})), 0);
    EXPECT_EQ(g_call.save, 1);
    EXPECT_EQ(g_call.initial_file, std::string(255, 'p')) << "cut to 255 characters";
    EXPECT_EQ(g_call.folder, "<none>") << "a file name is given, so no folder";
    EXPECT_EQ(g_call.filter, bytes("All Files (*.*)\0*.*\0\0"));
    EXPECT_EQ(text_of(*path), std::string(300, 'p')) << "cancel assigns nothing";
    EXPECT_EQ(text_of(*file), "kept");

    auto empty = string_var();
    call(fnGetFileSaveName, {string_("Save"), by_ref(*empty), by_ref(*file), string_(""), string_("no comma")});
    EXPECT_FALSE(g_call.has_filter) << "a filter without a comma gives none";
    EXPECT_EQ(g_call.folder, folder_) << "an empty name starts in the current folder";
}

TEST_F(Dialogs, TheOptionArgumentChoosesTheFlags)
{
    auto path = string_var();
    auto file = string_var();
    const struct {
        unsigned long options;
        int save;
        DWORD flags;
    } cases[] = {
        {0, 0, OFN_ENABLEHOOK},
        {1u << 0 | 1u << 13, 1, OFN_ENABLEHOOK | OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT},
        {1u << 6 | 1u << 14, 0, OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST},
        {1u << 15, 1, OFN_ENABLEHOOK | OFN_READONLY},
        {1u << 15, 0, OFN_ENABLEHOOK},
    };
    for (const auto& c : cases) {
        call(c.save ? fnGetFileSaveName : fnGetFileOpenName,
             {string_("t"), by_ref(*path), by_ref(*file), string_(""), string_("a,*.a"), string_("C:\\"),
              ulong_(c.options)});
        EXPECT_EQ(g_call.flags, c.flags | kExplorer) << c.options << " save " << c.save;
    }
    const OT_RETURN_VAL null = call(fnGetFileOpenName, {string_("t"), by_ref(*path), by_ref(*file), string_(""),
                                                        string_("a,*.a"), string_("C:\\"), null_of(OT_TYPE_ULONG)});
    EXPECT_EQ(g_call.flags, 0x1424u | kExplorer) << "a null option leaves the default flags";
    EXPECT_TRUE(is_null(null)) << "and marks the answer null";
}

TEST_F(Dialogs, MultiSelectionFillsTheArray)
{
    auto path = string_var();
    auto names = array_var();
    g_answer = {1, bytes("C:\\d\\one.txt\0\0"), 5, "one.txt"};
    EXPECT_EQ(as_int(call(fnGetFileOpenName, {string_("t"), by_ref(*path), by_ref(*names)})), 1);
    EXPECT_EQ(g_call.flags, 0x1624u | kExplorer);
    EXPECT_EQ(g_call.max_file, 3052u);
    EXPECT_EQ(text_of(*path), "C:\\d\\one.txt");
    EXPECT_EQ(items_of(*names), std::vector<std::string>{"one.txt"});

    g_answer = {1, bytes("C:\\d\0a\0bb\0c\0\0"), 5, ""};
    EXPECT_EQ(as_int(call(fnGetFileOpenName, {string_("t"), by_ref(*path), by_ref(*names)})), 1);
    EXPECT_EQ(text_of(*path), "C:\\d");
    EXPECT_EQ(items_of(*names), (std::vector<std::string>{"a", "bb", "c"}));
}

// The folder browser's hook: what it was given, and its answer.
BROWSEINFOA g_browse;
std::string g_browse_initial;
std::string g_browse_title;  // copied while the dialog runs: the built-in's text is gone after it returns
int g_browse_answer;
std::string g_browse_path;
int QWAPI answer_browse(BROWSEINFOA* info, char* path)
{
    g_browse = *info;
    g_browse_initial = reinterpret_cast<const char*>(info->lParam);
    g_browse_title = info->lpszTitle ? info->lpszTitle : "";
    if (g_browse_answer != 0)
        std::strcpy(path, g_browse_path.c_str());
    return g_browse_answer;
}

TEST_F(Dialogs, GetFolderChosenCancelledAndWithoutAPath)
{
    const OS_FOLDERDIALOG_HOOK saved = osSetFolderDialogHook(answer_browse);
    auto folder = string_var("   C:\\start");
    const struct {
        int answer;
        const char* path;
        long expected;
        const char* variable;
    } cases[] = {
        {0, "", 0, "   C:\\start"},
        {1, "C:\\chosen", 1, "C:\\chosen"},
        {-1, "", -1, ""},
    };
    for (const auto& c : cases) {
        g_browse_answer = c.answer;
        g_browse_path = c.path;
        EXPECT_EQ(as_int(call(fnGetFolder, {string_("Where"), by_ref(*folder)})), c.expected) << c.answer;
        EXPECT_EQ(text_of(*folder), c.variable) << c.answer;
    }
    EXPECT_EQ(g_browse.ulFlags, 9u);
    EXPECT_EQ(g_browse_title, "Where");
    EXPECT_EQ(g_browse.lpfn, FN_BrowseFolderCallback);
    EXPECT_EQ(g_browse.pidlRoot, nullptr);
    EXPECT_EQ(g_browse_initial, "C:\\chosen") << "the last call started from the folder the one before chose";
    osSetFolderDialogHook(saved);
}

// The same calls with freed storage filled at once: what the dialog was given, read after the
// built-in returned, reads as the fill.
TEST(DialogsUnderTheHeapFill, GetFolderChosenCancelledAndWithoutAPath)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "Dialogs.GetFolderChosenCancelledAndWithoutAPath"), 0u);
}

TEST_F(Dialogs, TheCallbacksSelectTheFolderAndLeaveTheDialogAlone)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwFolderDialogTest";
    RegisterClassA(&wc);
    HWND dialog = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    MessageRecorder recorder;
    recorder.Watch(dialog, "dialog");
    recorder.Also({BFFM_SETSELECTIONA});
    static const char kInitial[] = "C:\\start";
    FN_BrowseFolderCallback(dialog, BFFM_SELCHANGED, 0, reinterpret_cast<LPARAM>(kInitial));
    FN_BrowseFolderCallback(dialog, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(kInitial));
    EXPECT_TRUE(recorder.Matches({{"dialog", BFFM_SETSELECTIONA, TRUE}}));
    EXPECT_EQ(FN_FileDlgHook(dialog, WM_INITDIALOG, 0, 0), 0u);
    EXPECT_EQ(FN_FileDlgHook(dialog, WM_COMMAND, 0, 0), 0u);
    DestroyWindow(dialog);
}

// ---- The platform's own dialogs, driven by the dialog watchdog

class RealDialogs : public FileBuiltins {
protected:
    void SetUp() override
    {
        FileBuiltins::SetUp();
        new_shell_ = osNewShell;
        osNewShell = 1;
    }
    void TearDown() override
    {
        osNewShell = new_shell_;
        FileBuiltins::TearDown();
    }
    // The shell's dialogs find their start folder by the item of each folder on its path, which
    // holds the folder's time of change: a folder under the temporary folder, where every test
    // program of the run makes and removes its files, was missed whenever another program changed
    // the temporary folder between the dialog's reading of the path and its walk of the folders
    // (the folder dialog then answered the desktop). A folder at the drive's root has no such
    // neighbours (the drive's own item holds no time).
    std::string parent_folder() const override { return "C:\\"; }
    // Types the name into the file dialog's name box (the explorer dialog's combo box, or the edit
    // of the older template).
    static std::function<void(HWND)> typing(const std::string& name)
    {
        return [name](HWND dialog) {
            for (int id : {1148, 1152})
                if (HWND box = GetDlgItem(dialog, id)) {
                    SetWindowTextA(box, name.c_str());
                    return;
                }
        };
    }
    int new_shell_ = 0;
};

TEST_F(RealDialogs, TheFileDialogsGiveTheTypedNameWithItsFolder)
{
    write_file("picked.txt", "x");
    struct Case {
        const char* what;
        Builtin builtin;
        const char* typed;
    } cases[] = {
        {"open", fnGetFileOpenName, "picked.txt"},
        {"save", fnGetFileSaveName, "saved.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = string_var();
        auto file = string_var();
        DialogWatchdog dog({}, IDOK, typing(c.typed));
        const long answer = as_int(call(c.builtin, {string_("Pick"), by_ref(*path), by_ref(*file)}));
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Pick");
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(lower(text_of(*path)), lower(folder_ + "\\" + c.typed));
        EXPECT_EQ(text_of(*file), c.typed);
    }
}

TEST_F(RealDialogs, CancelAnswersZeroAndLeavesTheVariables)
{
    auto path = string_var("before");
    auto file = string_var("kept");
    {
        DialogWatchdog dog({}, IDCANCEL, typing("ignored.txt"));
        EXPECT_EQ(as_int(call(fnGetFileOpenName, {string_("Pick"), by_ref(*path), by_ref(*file)})), 0);
        ASSERT_TRUE(dog.Wait());
    }
    EXPECT_EQ(text_of(*path), "before");
    EXPECT_EQ(text_of(*file), "kept");

    auto folder = string_var("C:\\windows");
    DialogWatchdog dog({}, IDCANCEL);
    EXPECT_EQ(as_int(call(fnGetFolder, {string_("Where"), by_ref(*folder)})), 0);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(text_of(*folder), "C:\\windows");
}

// The folder dialog starts at the variable's folder; OK gives that folder back.
TEST_F(RealDialogs, TheFolderDialogGivesTheSelectedFolder)
{
    auto folder = string_var(folder_);
    DialogWatchdog dog({}, IDOK);
    EXPECT_EQ(as_int(call(fnGetFolder, {string_("Where"), by_ref(*folder)})), 1);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(lower(text_of(*folder)), lower(folder_));
}

}  // namespace
}  // namespace qwt
