// The Insert Object dialog driven as a user would: a script of steps answers each dialog of the
// test's thread in turn (the sheet, then a message box, then the sheet shown again), typing into
// or selecting in the pages and pressing buttons; the request record is then checked. One
// insertable class and one control are registered here (and removed again).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/companions.h"
#include "ole/class_lists.h"
#include "ole/ole.h"
#include "standins/com/registration.h"

using namespace qw::ole;

namespace {

constexpr char kInsertable[] = "{6A1D0001-3333-4C4C-8000-000000000001}";
constexpr char kControl[] = "{6A1D0002-3333-4C4C-8000-000000000001}";
constexpr char kSheetCaption[] = "Insert Object";
constexpr int kHelpButton = 9;

struct Step {
    Step(bool on_sheet, std::function<void(HWND)> action, int press)
        : sheet(on_sheet), act(std::move(action)), button(press)
    {
    }
    bool sheet;                         // the sheet, or a box over it
    std::function<void(HWND)> act;      // run on the driver's thread before the button
    int button;
    std::string caption, text;          // what was seen
};

BOOL CALLBACK FindById(HWND child, LPARAM param)
{
    auto* p = reinterpret_cast<std::pair<int, HWND>*>(param);
    if (GetDlgCtrlID(child) == p->first && IsWindowVisible(GetParent(child))) {
        p->second = child;
        return FALSE;
    }
    return TRUE;
}
/* A control of the sheet's visible page (or of the sheet itself). */
HWND Item(HWND sheet, int id)
{
    std::pair<int, HWND> p{id, nullptr};
    EnumChildWindows(sheet, FindById, reinterpret_cast<LPARAM>(&p));
    return p.second;
}

/* Answers dialogs of the calling thread one step at a time; a step is taken by the first
 * visible "#32770" window that is the sheet (caption "Insert Object") or, for a box, any other. */
class DialogScript {
public:
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)), ui_(GetCurrentThreadId())
    {
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~DialogScript()
    {
        WaitForSingleObject(thread_, INFINITE);  // its steps and its last wait are bounded
        CloseHandle(thread_);
    }
    bool Finish()
    {
        WaitForSingleObject(thread_, 20000);
        return taken_ == steps_.size() && !lost_;
    }
    const Step& operator[](size_t i) const { return steps_[i]; }

private:
    struct Search {
        bool sheet;
        HWND skip;
        HWND found = nullptr;
    };
    static BOOL CALLBACK Find(HWND window, LPARAM param)
    {
        auto* s = reinterpret_cast<Search*>(param);
        char name[16] = {}, caption[256] = {};
        GetClassNameA(window, name, sizeof name);
        GetWindowTextA(window, caption, sizeof caption);
        if (strcmp(name, "#32770") == 0 && IsWindowVisible(window) && window != s->skip &&
            (strcmp(caption, kSheetCaption) == 0) == s->sheet) {
            s->found = window;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK AnyDialog(HWND window, LPARAM param)
    {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK CancelDialogs(HWND window, LPARAM)
    {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (strcmp(name, "#32770") == 0)
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    static DWORD WINAPI Run(void* self)
    {
        auto* me = static_cast<DialogScript*>(self);
        HWND last = nullptr;
        bool last_was_box = false;
        for (Step& step : me->steps_) {
            const DWORD start = GetTickCount();
            Search search{step.sheet, last};
            while (!search.found && GetTickCount() - start < 20000) {
                /* a box answered first closes: the sheet behind it takes no step meanwhile (a
                   press it got while the box's own loop runs would be lost) */
                if (last_was_box && IsWindow(last) && IsWindowVisible(last)) {
                    Sleep(30);
                    continue;
                }
                EnumThreadWindows(me->ui_, Find, reinterpret_cast<LPARAM>(&search));
                if (!search.found)
                    Sleep(30);
                else if (search.found == last)
                    search.found = nullptr;
            }
            if (!search.found) {
                /* the script lost its way: cancel whatever dialog the test thread shows, so that
                   the test fails instead of waiting for ever */
                EnumThreadWindows(me->ui_, CancelDialogs, 0);
                return 0;
            }
            Sleep(50);
            char caption[256] = {}, text[1024] = {};
            GetWindowTextA(search.found, caption, sizeof caption);
            GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);
            step.caption = caption;
            step.text = text;
            if (step.act)
                step.act(search.found);
            last = search.found;
            last_was_box = !step.sheet;
            PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED), 0);
            ++me->taken_;
        }
        /* every step is taken, so the dialogs must close; one still shown means a press was
           lost: it is cancelled, and the test fails instead of waiting for ever */
        const DWORD start = GetTickCount();
        HWND shown = nullptr;
        do {
            shown = nullptr;
            EnumThreadWindows(me->ui_, AnyDialog, reinterpret_cast<LPARAM>(&shown));
            if (shown)
                Sleep(30);
        } while (shown && GetTickCount() - start < 20000);
        if (shown) {
            me->lost_ = true;
            EnumThreadWindows(me->ui_, CancelDialogs, 0);
        }
        return 0;
    }

    std::vector<Step> steps_;
    DWORD ui_;
    HANDLE thread_ = nullptr;
    size_t taken_ = 0;
    bool lost_ = false;
};

class InsertObjectDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        core = LoadLibraryA("qwcore.dll");
        char exe[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        using qws::com::setClassKey;
        const std::string a = std::string("CLSID\\") + kInsertable, b = std::string("CLSID\\") + kControl;
        setClassKey(a, nullptr, "QW Dialog Insertable");
        setClassKey(a + "\\Insertable", nullptr, "");
        setClassKey(a + "\\LocalServer32", nullptr, exe);
        setClassKey(b, nullptr, "QW Dialog Control");
        setClassKey(b + "\\Control", nullptr, "");
        setClassKey(b + "\\InprocServer32", nullptr, exe);
    }
    static void TearDownTestSuite()
    {
        qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kInsertable);
        qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kControl);
        FreeLibrary(core);
    }
    void SetUp() override
    {
        record = {};
        record.size = sizeof record;
        record.file_name = record.file_name_buffer;
        record.file_name_capacity = QWROI_INSERT_NAME_SIZE;
        record.reserved = 1;
        record.pages = -1;
    }

    static HMODULE core;
    QWROI_OLEUIINSERTOBJECT record;
};
HMODULE InsertObjectDialog::core = nullptr;

std::string Exe()
{
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    return exe;
}

void SelectEntry(HWND sheet, int list_id, const char* name)
{
    HWND list = Item(sheet, list_id);
    const LRESULT at = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Bad records are refused before anything is shown; the last failing check decides.
TEST_F(InsertObjectDialog, BadRecordsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(QWROI_OLEUIINSERTOBJECT&)> spoil;
        long code;
    };
    const Case cases[] = {
        {"no name buffer", [](QWROI_OLEUIINSERTOBJECT& r) { r.file_name = nullptr; }, 116},
        {"capacity 0", [](QWROI_OLEUIINSERTOBJECT& r) { r.file_name_capacity = 0; }, 125},
        {"capacity 257", [](QWROI_OLEUIINSERTOBJECT& r) { r.file_name_capacity = 257; }, 125},
        {"unreadable exclusions",
         [](QWROI_OLEUIINSERTOBJECT& r) {
             r.exclusion_count = 2;
             r.exclusions = reinterpret_cast<const CLSID*>(16);
         },
         124},
        {"both", [](QWROI_OLEUIINSERTOBJECT& r) {
             r.file_name_capacity = 0;
             r.exclusion_count = 1;
             r.exclusions = reinterpret_cast<const CLSID*>(16);
         }, 124},
    };
    for (const Case& c : cases) {
        SetUp();
        c.spoil(record);
        EXPECT_EQ(QWROI_UIInsertObject(&record), c.code) << c.what;
    }
    EXPECT_EQ(QWROI_UIInsertObject(nullptr), 116);
}

// Only Create From File: one page, opened at index 0; OK with an existing file gives the full path.
TEST_F(InsertObjectDialog, ACreateFromFilePageAloneTakesAFile)
{
    record.pages = QWROI_INSERT_PAGE_FILE;
    record.from_file = 1;
    const std::string exe = Exe();
    bool seen_name_field = false, seen_list = true;
    DialogScript script({{true,
                          [&](HWND sheet) {
                              seen_name_field = Item(sheet, 1152) != nullptr;
                              seen_list = Item(sheet, kCreateNewList) != nullptr;
                              SetWindowTextA(Item(sheet, 1152), exe.c_str());
                          },
                          IDOK}});
    EXPECT_EQ(QWROI_UIInsertObject(&record), 1);
    ASSERT_TRUE(script.Finish());
    EXPECT_TRUE(seen_name_field);
    EXPECT_FALSE(seen_list) << "no Create New page";
    EXPECT_EQ(record.from_file, 1);
    EXPECT_EQ(record.create_new, 0);
    EXPECT_EQ(_stricmp(AnsiText(record.file_name).c_str(), exe.c_str()), 0) << AnsiText(record.file_name);
}

// OK with a missing file: "File <name> does not exist.", and the sheet comes back on the same page;
// Cancel then answers 2.
TEST_F(InsertObjectDialog, AMissingFileKeepsTheSheetOpen)
{
    record.from_file = 1;
    const std::string missing = "C:\\no\\such\\folder\\file.doc";
    bool back_on_file_page = false;
    DialogScript script({{true, [&](HWND sheet) { SetWindowTextA(Item(sheet, 1152), missing.c_str()); }, IDOK},
                         {false, nullptr, IDOK},
                         {true, [&](HWND sheet) { back_on_file_page = Item(sheet, 1152) != nullptr; }, IDCANCEL}});
    EXPECT_EQ(QWROI_UIInsertObject(&record), 2);
    ASSERT_TRUE(script.Finish());
    EXPECT_EQ(script[1].text, "File " + missing + " does not exist.");
    EXPECT_TRUE(back_on_file_page);
}

// Create New: the class selected is answered with the page's flag; the result text names it.
// Insert Control the same for a control. Without a help word there is no Help button.
TEST_F(InsertObjectDialog, TheSelectedClassIsAnswered)
{
    std::string result_text;
    bool help_shown = true;
    DialogScript script({{true,
                          [&](HWND sheet) {
                              SelectEntry(sheet, kCreateNewList, "QW Dialog Insertable");
                              SendMessageA(GetParent(Item(sheet, kCreateNewList)), WM_COMMAND,
                                           MAKEWPARAM(kCreateNewList, LBN_SELCHANGE),
                                           reinterpret_cast<LPARAM>(Item(sheet, kCreateNewList)));
                              char text[512] = {};
                              GetWindowTextA(Item(sheet, 2123), text, sizeof text);
                              result_text = text;
                              HWND help = GetDlgItem(sheet, kHelpButton);
                              help_shown = help && IsWindowVisible(help);
                          },
                          IDOK}});
    EXPECT_EQ(QWROI_UIInsertObject(&record), 1);
    ASSERT_TRUE(script.Finish());
    EXPECT_EQ(result_text, "Inserts a new QW Dialog Insertable object into your document.");
    EXPECT_FALSE(help_shown);
    EXPECT_EQ(record.create_new, 1);
    wchar_t id[40] = {};
    StringFromGUID2(record.class_id, id, 40);
    EXPECT_EQ(AnsiText(id), kInsertable);

    SetUp();
    record.control = 1;
    DialogScript controls({{true, [&](HWND sheet) { SelectEntry(sheet, kInsertControlList, "QW Dialog Control"); }, IDOK}});
    EXPECT_EQ(QWROI_UIInsertObject(&record), 1);
    ASSERT_TRUE(controls.Finish());
    EXPECT_EQ(record.control, 1);
    EXPECT_EQ(record.create_new, 0);
    StringFromGUID2(record.class_id, id, 40);
    EXPECT_EQ(AnsiText(id), kControl);
}

} // namespace

namespace {

// A file another handle holds without sharing is still a valid choice (the lookup only tests that
// it is there).
TEST_F(InsertObjectDialog, ALockedFileIsValid)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "qw_insert_locked.txt";
    HANDLE locked = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    record.pages = QWROI_INSERT_PAGE_FILE;
    record.from_file = 1;
    DialogScript file({{true, [&](HWND sheet) { SetWindowTextA(Item(sheet, 1152), path.c_str()); }, IDOK}});
    EXPECT_EQ(QWROI_UIInsertObject(&record), 1);
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ(_stricmp(AnsiText(record.file_name).c_str(), path.c_str()), 0) << AnsiText(record.file_name);
    CloseHandle(locked);
    DeleteFileA(path.c_str());

}

} // namespace

namespace {

std::string BinFolder()
{
    std::string exe = Exe();
    return exe.substr(0, exe.rfind('\\'));
}

// Without QWPropertySheet in the runtime's library (bin/nosheet/qwcore.dll, taken as the runtime's
// folder) the dialog cannot be shown: it answers 126 and leaves the record as it was, so that no
// caller takes the unchanged record for a choice.
TEST_F(InsertObjectDialog, ASheetThatCannotBeShownIsAFailure)
{
    const std::string folder = BinFolder() + "\\nosheet";
    HMODULE standin = LoadLibraryA((folder + "\\qwcore.dll").c_str());
    ASSERT_NE(standin, nullptr);
    EXPECT_EQ(GetProcAddress(standin, "QWPropertySheet"), nullptr);
    FreeLibrary(standin);

    record.create_new = 1;
    record.display_as_icon = 1;
    CLSIDFromString(L"{6A1D0001-3333-4C4C-8000-000000000001}", &record.class_id);
    lstrcpyW(record.file_name_buffer, L"C:\\given.doc");
    const QWROI_OLEUIINSERTOBJECT before = record;
    qw::foundation::set_companion_folder(folder.c_str());
    const long answer = QWROI_UIInsertObject(&record);
    qw::foundation::set_companion_folder(nullptr);
    EXPECT_EQ(answer, 126);
    EXPECT_EQ(memcmp(&before, &record, sizeof record), 0);
}

struct OtherDialog {
    QWROI_OLEUIINSERTOBJECT record;
    HANDLE shown, answered;
    long answer;
};

/* The second thread's dialog, cancelled once the test thread's sheet is up too. */
DWORD WINAPI RunOtherDialog(void* param)
{
    auto* o = static_cast<OtherDialog*>(param);
    OleInitialize(nullptr);
    {
        DialogScript script({{true, [o](HWND) { WaitForSingleObject(o->shown, 20000); }, IDCANCEL}});
        o->answer = QWROI_UIInsertObject(&o->record);
        script.Finish();
    }
    SetEvent(o->answered);
    OleUninitialize();
    return 0;
}

// Two threads each show the dialog at once: the one cancelled first does not make the other's OK a
// cancel (the running sheet's flags are the call's own).
TEST_F(InsertObjectDialog, EachThreadsDialogAnswersForItself)
{
    OtherDialog other{record, CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    other.record.file_name = other.record.file_name_buffer;
    HANDLE thread = CreateThread(nullptr, 0, RunOtherDialog, &other, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    record.pages = QWROI_INSERT_PAGE_FILE;
    record.from_file = 1;
    const std::string exe = Exe();
    DialogScript script({{true,
                          [&](HWND sheet) {
                              SetEvent(other.shown);
                              WaitForSingleObject(other.answered, 20000);  // the other sheet is gone
                              SetWindowTextA(Item(sheet, 1152), exe.c_str());
                          },
                          IDOK}});
    EXPECT_EQ(QWROI_UIInsertObject(&record), 1);
    ASSERT_TRUE(script.Finish());
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    CloseHandle(other.shown);
    CloseHandle(other.answered);
    EXPECT_EQ(other.answer, 2);
    EXPECT_EQ(record.from_file, 1);
    EXPECT_EQ(_stricmp(AnsiText(record.file_name).c_str(), exe.c_str()), 0) << AnsiText(record.file_name);
}

} // namespace
