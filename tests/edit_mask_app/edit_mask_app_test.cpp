// An application as its developer writes one: its open event opens the window w_mask, whose
// create routine makes the edit mask em_code (string mask "##-##", data type 1) with the text
// "1234" and lists it in the window's control array. Run from a copy of the runtime folder, its
// mask shows the text through the mask, takes a digit typed over the first position, refuses a
// letter, and the application ends with exit code 0 when its window is closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "demo/listing.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qw::demo;

// The window's create routine sets this title and find_window_of compares against it, so both
// sides of the test have to use this one constant.
constexpr const char* kTitle = "Edit mask trial";
// The limit holds twice, once for the window to show and once for the process to end after
// WM_CLOSE.
constexpr DWORD kWaitMs = 60000;
// The ids count up from 0x8000: application 0x8000, window 0x8001, mask 0x8002.
enum : uint16_t { kAppClass = 0x8000, kWindowClass, kMaskClass };
// Global symbols, in this order, and the shared lookup: the window's variable and its reference.
enum : uint16_t { kSymApp, kSymAppRef, kSymWindowClass, kSymMaskClass, kSymWindowVariable, kSymWindowRef };
enum : uint16_t { kWindowVar, kWindowRef };
constexpr int kRowOpen = 166;
constexpr uint16_t kEditMaskClass = 16557;
// Positions in an instance's field image, the same numbering that set_defaults takes: kMaskKind
// serves there as a Field index.
constexpr unsigned kWindowTitle = 10, kWindowControls = 22, kMaskText = 25, kMaskKind = 41, kMaskMask = 42;

// One default to write into a class's field image. Only the low 16 bits of value are kept, and the
// type is an int unless the entry names another.
struct Field {
    uint16_t index;
    long value;
    uint16_t type = qwlib::T_INT;
};

// Overwrites the listed entries in the image of the first slot called name and leaves its other
// fields alone. It returns void because FAIL() needs that; a missing class is recorded as a
// failure, but the caller goes on.
void set_defaults(qwlib::Typedef& t, const std::string& name, const std::vector<Field>& fields)
{
    for (qwlib::TypeSlot& slot : t.slots) {
        if (slot.name != name)
            continue;
        for (const Field& f : fields)
            slot.body.image.at(f.index) = {static_cast<uint16_t>(f.value & 0xFFFF), 0, 0x0500, f.type};
        return;
    }
    FAIL() << "no class " << name;
}

// Builds the library from the inside out. The tail is made from the shared block and the types, so
// classes, vtables, defaults and the global object have to be complete before it, and the group
// before it is serialized.
qwlib::Library trial_library()
{
    qwlib::Typedef t;
    qwlib::Group g("emtrial");
    // The open script pushes the reference to the window variable, makes the system call on it and
    // pops the result, which it has no use for.
    t.cls("emtrial", kAppClass)
        .super(qwlib::kSysApplication)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .code(global_rp(kWindowRef) + call_system(kRowOpen, 1) + op("SM_POP") + " SM_RETURN 0 0")
        .event("close", qwlib::kNoEvent)
        .code("SM_RETURN 0 0");
    t.cls("w_mask", kWindowClass)
        .super(qwlib::kSysWindow)
        .event("create", qwlib::kNoEvent)
        .code(assign_this_text("title", kWindowTitle, kTitle) + add_created("control", kWindowControls, 0, "em_code") +
              " SM_RETURN 0 0")
        .vtable(0);
    // The mask is assigned before the text, so "##-##" is already in place when "1234" arrives.
    t.cls("em_code", kMaskClass)
        .super(kEditMaskClass)
        .event("create", qwlib::kNoEvent)
        .code(assign_this_text("mask", kMaskMask, "##-##") + assign_this_text("text", kMaskText, "1234") + " SM_RETURN 0 0")
        .vtable(0);
    // The order must match the kSym constants, since symbols are referred to by position: the last
    // row is number 5, the kSymWindowRef given to add_global_object below.
    const struct {
        const char* name;
        uint16_t data, kind;
    } symbols[] = {
        {"emtrial", kAppClass, qwlib::kDeclClass},     {"application", 0, qwlib::kRefClass},
        {"w_mask", kWindowClass, qwlib::kDeclClass},   {"em_code", kMaskClass, qwlib::kDeclClass},
        {"w_mask", kWindowVar, qwlib::kDeclVariable}, {"w_mask", 0, qwlib::kRefVariable},
    };
    for (const auto& sym : symbols)
        g.glbsyms.push_back({sym.name, 0xFFFF, 0, sym.data, sym.kind});
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    // A visible, enabled window with a title bar; the mask visible and enabled, of the string type,
    // at (100, 100) units, 600 by 100.
    set_defaults(t, "w_mask", {{2, 1, qwlib::T_BOOL}, {4, 100}, {5, 100}, {6, 2000}, {7, 1200}, {8, 1, qwlib::T_BOOL},
                               {9, 1, qwlib::T_BOOL}});
    set_defaults(t, "em_code", {{2, 1, qwlib::T_BOOL}, {4, 100}, {5, 100}, {6, 600}, {7, 100}, {8, 10},
                                {24, 1, qwlib::T_BOOL}, {kMaskKind, 1}});
    qwlib::SymBlock shared;
    qwlib::add_global_object(shared, "w_mask", kWindowClass, kSymWindowRef);
    g.tail = qwlib::tables(shared, t);
    qwlib::Library lib;
    lib.add("emtrial.apl", g.serialize());
    // The start entry names the application's group, so its text has to equal the entry name used
    // in the line above.
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("emtrial.apl").serialize());
    return lib;
}

// The process is what the search is given; the window stays null until a match is found.
struct Found {
    DWORD process;
    HWND window;
};
// Matches on owner, visibility and exact title together. Returning FALSE ends the enumeration at
// the first match, and EnumWindows then answers FALSE as well, so the caller looks at
// found->window instead.
BOOL CALLBACK find_window_of(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<Found*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    if (owner == found->process && IsWindowVisible(window) && std::string(title) == kTitle) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// GetWindowText does not read a control of another process, while the system carries WM_GETTEXT
// and its buffer across.
std::string text_of(HWND window)
{
    char text[64] = "";
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

class EditMaskApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qwt::make_temp_folder("qw_edit_mask_app_");
        ASSERT_EQ(qwt::copy_runtime_folder(folder_), "");
    }
    // A process still running here means that an assertion ended the test early. The wait of zero
    // only asks for its state. The folder comes last because Windows does not delete an executable
    // that is running.
    void TearDown() override
    {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        qwt::remove_temp_folder(folder_);
    }

    // File names are appended to it directly, so it has to end with a separator.
    std::string folder_;
    PROCESS_INFORMATION process_ = {};
};

TEST_F(EditMaskApp, TheMaskShowsItsTextAndTakesWhatItsMaskTakes)
{
    const std::string exe = folder_ + "emtrial.exe";
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file(folder_ + "qwlaunch.exe"), trial_library()));
    // The quotes keep a path with blanks in one piece, as CreateProcessA gets the program from the
    // command line alone.
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                               &process_));
    Found found = {process_.dwProcessId, nullptr};
    // The unsigned difference of tick counts stays right when the counter wraps to zero during the
    // wait.
    for (DWORD start = GetTickCount(); !found.window && GetTickCount() - start < kWaitMs; Sleep(100))
        EnumWindows(find_window_of, reinterpret_cast<LPARAM>(&found));
    ASSERT_NE(found.window, nullptr) << "the application's window did not show";
    HWND mask = FindWindowExA(found.window, nullptr, "QWEDIT90", nullptr);
    ASSERT_NE(mask, nullptr) << "no edit mask on the window";
    EXPECT_EQ(text_of(mask), "12-34");
    // Puts the caret before the first position. The '9' then replaces the '1' instead of pushing
    // it along.
    SendMessageA(mask, EM_SETSEL, 0, 0);
    SendMessageA(mask, WM_CHAR, '9', 1);
    EXPECT_EQ(text_of(mask), "92-34");
    SendMessageA(mask, WM_CHAR, 'x', 1);
    EXPECT_EQ(text_of(mask), "92-34") << "a letter in a digit's place";
    // Posted, not sent, so the test does not block inside the application's closing; the wait
    // below has a limit.
    PostMessageA(found.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0);
    // Starts at 99 so that a failed query cannot pass for exit code 0.
    DWORD code = 99;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace
