// The demo application end to end, as a person meets it: demo.exe started as a process of its own
// from a run folder laid out as scripts/run lays it out (a copy of bin/demo.exe in a folder of its
// own, its current folder, with the build's runtime folder on the program search path), on a
// database folder of the test's; over PostgreSQL through scripts/run itself, with the README's
// command. Its window and controls are found from outside, its menu items chosen by their
// commands, its message boxes answered by their buttons; afterwards the database is read natively
// (Python's sqlite3 module, psql against the suite's PostgreSQL server) and the files the demo saved
// by outside readers, and the exit code is checked.
#include <gtest/gtest.h>
#include <windows.h>

#include "standins/host/host_program.h"
#include "tests/support/png_file.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr DWORD kTimeoutMs = 60000;
constexpr DWORD kPollMs = 100;
constexpr const char* kWindowClass = "FNWND390";
constexpr const char* kTitle = "Quillenworks orders";
// The menu's items by their commands: the session's ordinary items take 10001 on, in the order of
// the menu (File: Save, Print Preview, Save As CSV, HTML, XML, PDF, Exit; Edit: Insert Row, Delete
// Row; View: Sort by Customer, Date, Total, Filter Open Orders, Show All).
enum : UINT {
    kSave = 10001,
    kPreview,
    kSaveCsv,
    kSaveHtml,
    kSaveXml,
    kSavePdf,
    kExit,
    kInsertRow,
    kDeleteRow,
    kSortByCustomer,
    kSortByDate,
    kSortByTotal,
    kFilterOpen,
    kShowAll
};

// A folder of its own beside the test program (not the shared temporary folder other test
// programs clean up), removed with what is in it.
class Folder {
public:
    Folder() : Folder(next_name()) {}
    // A folder of that name in the current folder.
    explicit Folder(const std::string& name)
    {
        char full[MAX_PATH];
        GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
        path_ = full;
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~Folder()
    {
        for (const std::string& file : immutable_)
            qwt::RunHostProgram({"/usr/bin/chattr", "-i", qwt::HostPath(file)});
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    const std::string file = path_ + "\\" + found.cFileName;
                    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(file.c_str());
                }
                else if (found.cFileName[0] != '.')
                    RemoveDirectoryA((path_ + "\\" + found.cFileName).c_str());  // an empty folder of a test
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "\\" + name; }
    // Makes the file read-only in a way even the root user the tests may run as cannot write
    // (the host's immutable flag), until the folder goes.
    bool make_read_only(const std::string& file)
    {
        immutable_.push_back(file);
        return qwt::RunHostProgram({"/usr/bin/chattr", "+i", qwt::HostPath(file)}) == 0;
    }

private:
    static std::string next_name()
    {
        static int made = 0;
        return "demo_test_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++made);
    }

    std::string path_;
    std::vector<std::string> immutable_;
};

struct WindowSearch {
    DWORD pid;  // 0: any process's
    const char* cls;
    const char* title;
    HWND found;
};

BOOL CALLBACK match_window(HWND w, LPARAM data)
{
    auto* s = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char name[64] = {}, text[256] = {};
    GetClassNameA(w, name, sizeof name);
    GetWindowTextA(w, text, sizeof text);
    if ((s->pid && pid != s->pid) || !IsWindowVisible(w) || lstrcmpiA(name, s->cls) != 0 ||
        (s->title && lstrcmpA(text, s->title) != 0))
        return TRUE;
    s->found = w;
    return FALSE;
}

// A full path of the file system.
std::string full_path(const std::string& path)
{
    char full[MAX_PATH];
    GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

// The build's runtime folder, beside the test programs' bin.
std::string runtime_folder() { return full_path(qwt::program_folder() + "..\\runtime"); }

// The run folder of the test program, as scripts/run lays one out for an application of bin/: a
// copy of demo.exe in a folder of its own (beside the test program, removed with it).
const std::string& run_folder_demo()
{
    static Folder folder("demo_run_" + std::to_string(GetCurrentProcessId()));
    static const std::string exe = [] {
        const std::string copy = folder.file("demo.exe");
        CopyFileA((qwt::program_folder() + "demo.exe").c_str(), copy.c_str(), FALSE);
        return copy;
    }();
    return exe;
}

// The test's environment with the runtime folder first on the program search path, as a block for
// CreateProcess.
std::string environment_with_runtime()
{
    std::string block;
    bool path_seen = false;
    if (char* all = GetEnvironmentStringsA()) {
        for (const char* entry = all; *entry; entry += strlen(entry) + 1) {
            std::string e = entry;
            if (_strnicmp(entry, "PATH=", 5) == 0) {
                e = "PATH=" + runtime_folder() + ";" + e.substr(5);
                path_seen = true;
            }
            block += e + '\0';
        }
        FreeEnvironmentStringsA(all);
    }
    if (!path_seen)
        block += "PATH=" + runtime_folder() + '\0';
    return block + '\0';
}

bool handled(HWND window);

// The demo's process, ended with the test whichever way the test leaves: started by the test from
// a run folder, or found by its window when another program (scripts/run) started it.
class Demo {
public:
    // demo.exe (the run folder's, unless another copy is given) started in its own folder with
    // the arguments.
    explicit Demo(const std::string& arguments, const std::string& exe = run_folder_demo())
    {
        std::string line = "\"" + exe + "\" " + arguments;
        const std::string folder = exe.substr(0, exe.find_last_of('\\'));
        std::string environment = environment_with_runtime();
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, environment.data(), folder.c_str(),
                           &startup, &process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            pid_ = process.dwProcessId;
        }
    }
    // The process of the first orders window that shows within the time, whichever program started it.
    struct Shown {};
    explicit Demo(Shown)
    {
        for (DWORD waited = 0; waited < 2 * kTimeoutMs && !process_; waited += kPollMs) {
            WindowSearch search{0, kWindowClass, kTitle, nullptr};
            EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
            DWORD pid = 0;
            if (search.found && GetWindowThreadProcessId(search.found, &pid) && pid) {
                process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
                pid_ = pid;
            } else {
                Sleep(kPollMs);
            }
        }
    }
    ~Demo()
    {
        if (!process_)
            return;
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
            TerminateProcess(process_, 99);
        CloseHandle(process_);
    }
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;
    bool started() const { return process_ != nullptr; }
    bool running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

    // The first visible top-level window of the process of the class (and title, when given).
    HWND find(const char* cls, const char* title = nullptr) const
    {
        WindowSearch search{pid_, cls, title, nullptr};
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Waits for such a window while the process runs.
    HWND wait_for(const char* cls, const char* title = nullptr) const
    {
        for (DWORD waited = 0; waited < kTimeoutMs && running(); waited += kPollMs) {
            if (HWND w = find(cls, title))
                return w;
            Sleep(kPollMs);
        }
        return nullptr;
    }
    HWND main_window() const { return wait_for(kWindowClass, kTitle); }
    // Waits until the demo has handled the messages and the input it was given.
    void settle() const
    {
        if (HWND window = find(kWindowClass, kTitle))
            handled(window);
    }
    // Answers the save dialog with the file's name, as a person types it and presses Save; true
    // once the dialog has gone.
    bool answer_save_dialog(const std::string& file) const
    {
        HWND dialog = wait_for("#32770");
        if (!dialog)
            return false;
        constexpr int kFileNameEdit = 0x480, kFileNameCombo = 0x47C;
        HWND name = GetDlgItem(dialog, kFileNameEdit);
        if (!name)
            name = GetDlgItem(dialog, kFileNameCombo);
        if (!name)
            return false;
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        for (DWORD waited = 0; waited < kTimeoutMs && IsWindow(dialog) && IsWindowVisible(dialog); waited += kPollMs)
            Sleep(kPollMs);
        settle();
        return !IsWindow(dialog) || !IsWindowVisible(dialog);
    }
    // The exit code once the process ended (99 when it did not end in time).
    DWORD exit_code() const
    {
        DWORD code = 99;
        if (process_ && WaitForSingleObject(process_, kTimeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

std::string class_of(HWND w)
{
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

// The texts of a message box's static controls, joined by lines.
std::string box_text(HWND box)
{
    std::string all;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (lstrcmpiA(class_of(c).c_str(), "static") != 0)
            continue;
        char text[1024] = {};
        SendMessageA(c, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        if (*text)
            all += std::string(text) + "\n";
    }
    return all;
}

// The child window of the class (the first, in Z order).
HWND child_of_class(HWND parent, const char* cls)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (lstrcmpiA(class_of(c).c_str(), cls) == 0)
            return c;
    return nullptr;
}
std::string text_of(HWND w)
{
    char text[512] = {};
    SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// What the screen shows of the window, as a PNG file beside the test (for a person looking into
// a failure).
void save_picture(HWND window, const std::string& path)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = qwt::ScreenPixels(window, &width, &height);
    if (!pixels.empty())
        qwt::WritePng(path, pixels.data(), width, height);
}

// The status line: the window's child whose text tells the orders.
HWND status_line(HWND window)
{
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (text_of(c).find("orders") != std::string::npos)
            return c;
    return nullptr;
}
// Whether its text comes to tell the state expected: the demo's half-second timer shows the latest
// state, later on a busy machine.
::testing::AssertionResult status_shows(HWND window, const std::string& expected)
{
    std::string shown;
    if (qwt::WaitUntil([&] { return (shown = text_of(status_line(window))) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the status line shows \"" << shown << "\"";
}

// Waits until the thread of the demo's window (the window, or any window it owns or holds) has
// handled every message posted to it and every input given to it so far, with what it posted itself
// on the way. A window's paint comes out of a thread's queue only once no posted message and no
// input is left in it, so the status line is made to need painting and the paint awaited. (Neither
// a sent message's answer nor WaitForInputIdle tells it: a sent message is answered at the thread's
// next look into its queue, ahead of what waits there, and the process's idle signal stays set once
// it was idle.) A failure is added when that did not come within the bound.
bool handled(HWND window)
{
    HWND root = GetAncestor(window, GA_ROOTOWNER);
    const auto paintable = [](HWND w) {
        RECT client{};
        return w && IsWindowVisible(w) && GetClientRect(w, &client) && !IsRectEmpty(&client);
    };
    HWND painted = status_line(root);
    if (!paintable(painted))
        painted = root;  // (its controls hidden as it closes)
    if (!paintable(painted)) {
        if (!IsWindowVisible(root))
            return true;  // the window went (the demo ends): nothing is left to wait for
        ADD_FAILURE() << "the demo's window " << painted << " shows nothing to paint: its input cannot be awaited";
        return false;
    }
    // (An idle thread may have painted it before the update region could be read; a window hidden
    // meanwhile goes with the demo's end.)
    InvalidateRect(painted, nullptr, FALSE);
    if (qwt::WaitUntil([&] { return !IsWindowVisible(painted) || !GetUpdateRect(painted, nullptr, FALSE); }))
        return true;
    ADD_FAILURE() << "the demo did not get through its messages and input within " << qwt::kWaitBound << " ms";
    return false;
}

// What the screen shows of the demo once it has drawn what it was asked to (the read's result):
// its thread puts what it drew on the screen when it next finds its queue empty, a moment after its
// last paint, so the screen is read again after each wait until two readings agree.
template <class Read>
auto settled(HWND window, Read read)
{
    handled(window);
    auto last = read();
    for (const DWORD start = GetTickCount(); GetTickCount() - start < qwt::kWaitBound;) {
        handled(window);
        auto now = read();
        if (now == last)
            break;
        last = std::move(now);
    }
    return last;
}

// Input as a person gives it: a click at a point of the grid's client area, keys and typed text
// to the window that has the focus (the demo's: `demo` is one of its windows), each returning once
// the demo has handled it. The keys wait in the input queue of the thread with the focus in their
// order, each going to the window that has the focus when its turn comes; a posted message (a menu
// command, the click's messages) is taken ahead of keys still waiting there.
void click(HWND w, int x, int y)
{
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    handled(w);
}
// Keys go to the thread of the foreground window when they are given, and every test program shows
// its windows on the same desktop (one that shows a window takes the foreground): the demo is
// brought to the front again, with the focus where it had it, before keys are given to it.
void to_front(HWND demo)
{
    const DWORD thread = GetWindowThreadProcessId(GetAncestor(demo, GA_ROOTOWNER), nullptr);
    if (GetWindowThreadProcessId(GetForegroundWindow(), nullptr) == thread)
        return;
    GUITHREADINFO had{};
    had.cbSize = sizeof had;
    GetGUIThreadInfo(thread, &had);
    SetForegroundWindow(had.hwndActive ? had.hwndActive : GetAncestor(demo, GA_ROOTOWNER));
    GUITHREADINFO now{};
    now.cbSize = sizeof now;
    EXPECT_TRUE(qwt::WaitUntil([&] {
        return GetWindowThreadProcessId(GetForegroundWindow(), nullptr) == thread &&
               GetGUIThreadInfo(thread, &now) && now.hwndFocus == had.hwndFocus;
    })) << "the demo in front again, its focus in " << had.hwndFocus;
}
void press_keys(HWND demo, const std::vector<WORD>& keys)
{
    std::vector<INPUT> in(2 * keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        in[2 * k].type = in[2 * k + 1].type = INPUT_KEYBOARD;
        in[2 * k].ki.wVk = in[2 * k + 1].ki.wVk = keys[k];
        in[2 * k + 1].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    to_front(demo);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    handled(demo);
}
void key(HWND demo, WORD vk) { press_keys(demo, {vk}); }
void type(HWND demo, const std::string& text)
{
    std::vector<INPUT> in(2 * text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        in[2 * k].type = in[2 * k + 1].type = INPUT_KEYBOARD;
        in[2 * k].ki.wScan = in[2 * k + 1].ki.wScan = static_cast<unsigned char>(text[k]);
        in[2 * k].ki.dwFlags = KEYEVENTF_UNICODE;
        in[2 * k + 1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    }
    to_front(demo);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    handled(demo);
}
// Empties the edit control that has the focus, as a person does with End and Backspace.
void clear_cell(HWND demo)
{
    std::vector<WORD> keys{VK_END};
    keys.insert(keys.end(), 48, VK_BACK);
    press_keys(demo, keys);
}
// Waits until the grid's cell editor (a child window of the grid) has the focus of the grid's
// thread, so that no typed key goes before it (a busy machine is slow to open it).
void wait_for_cell_editor(HWND grid)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        if (GetGUIThreadInfo(GetWindowThreadProcessId(grid, nullptr), &info) && info.hwndFocus &&
            IsChild(grid, info.hwndFocus))
            return;
        Sleep(kPollMs);
    }
}
// Replaces the text of the cell at the point and leaves the cell with Tab.
void edit_cell(HWND grid, int x, int y, const std::string& text)
{
    click(grid, x, y);
    wait_for_cell_editor(grid);
    clear_cell(grid);
    type(grid, text);
    key(grid, VK_TAB);
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A CSV file's rows, read by a plain parser: fields split at commas outside quotes, quotes
// doubled inside them, rows at line ends outside quotes.
Rows csv_rows(const std::string& text)
{
    Rows rows(1);
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
            any = true;
        }
    }
    if (!field.empty() || !rows.back().empty())
        rows.back().push_back(field);
    if (rows.back().empty())
        rows.pop_back();
    return any ? rows : Rows();
}

// The lines of a host program's output, each split at its tabs.
Rows tab_separated(const std::string& output)
{
    Rows rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            row.push_back(line.substr(from, tab - from));
        row.push_back(line.substr(from));
        rows.push_back(row);
    }
    return rows;
}

// Python's own sqlite3 module on an SQLite file of the test: a statement's rows, each column as
// its text ("<null>" for null), one row a line and its columns apart by tabs; statements without
// rows (several, apart by semicolons) written. The exit code 2: the file does not open as a
// database.
const char kPythonSqlite[] =
    "import sqlite3, sys\n"
    "try:\n"
    "    db = sqlite3.connect('file:' + sys.argv[1] + ('?mode=rw' if sys.argv[3] == 'read' else ''), uri=True)\n"
    "    db.execute('SELECT count(*) FROM sqlite_master').fetchall()\n"
    "except sqlite3.Error:\n"
    "    sys.exit(2)\n"
    "if sys.argv[3] == 'read':\n"
    "    for row in db.execute(sys.argv[2]):\n"
    "        print('\\t'.join('<null>' if v is None else str(v) for v in row))\n"
    "else:\n"
    "    db.executescript(sys.argv[2])\n"
    "    db.commit()\n";

int python_sqlite(const std::string& file, const std::string& sql, const char* mode, std::string* output)
{
    return qwt::RunHostProgram({"/usr/bin/python3", "-c", kPythonSqlite, qwt::HostPath(file), sql, mode}, output);
}

// Waits until the SQLite file is there and opens (a busy machine may be slow to show what the
// demo's process wrote before it ended).
bool database_ready(const std::string& file)
{
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        std::string out;
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES &&
            python_sqlite(file, "SELECT 1", "read", &out) == 0)
            return true;
        Sleep(kPollMs);
    }
    return false;
}

// The test's reading of an SQLite file.
Rows query(const std::string& file, const std::string& sql)
{
    std::string out;
    if (python_sqlite(file, sql, "read", &out) != 0) {
        ADD_FAILURE() << sql << " on " << file << ":\n" << out;
        return {};
    }
    return tab_separated(out);
}
std::string single(const std::string& file, const std::string& sql)
{
    const Rows r = query(file, sql);
    return r.size() == 1 && r[0].size() == 1 ? r[0][0] : "<no single value>";
}

// The test's own statements on an SQLite file, which it makes when it is not there.
void execute(const std::string& file, const std::string& sql)
{
    std::string out;
    if (python_sqlite(file, sql, "write", &out) != 0)
        ADD_FAILURE() << sql << " on " << file << ":\n" << out;
}

// A small database the test writes itself, in the demo's tables: two customers, and (unless left
// out) three orders, the first two of Alder Joinery. The grid shows them as
//     Alder Joinery: 1, 2; Birch Roofing: 3
constexpr const char* kCustomersTable =
    "CREATE TABLE customers (customer_id integer NOT NULL PRIMARY KEY, name varchar(40) NOT NULL);"
    "INSERT INTO customers VALUES (1, 'Alder Joinery'), (2, 'Birch Roofing');";
constexpr const char* kOrdersTable =
    "CREATE TABLE orders (order_id integer NOT NULL PRIMARY KEY, customer_id integer NOT NULL, order_date date "
    "NOT NULL, status varchar(10) NOT NULL, paid char(1) NOT NULL, quantity integer NOT NULL, price numeric(10, 2) "
    "NOT NULL, note varchar(60));"
    "INSERT INTO orders VALUES (1, 1, '2026-02-03', 'open', 'N', 2, 10.5, ''), (2, 1, '2026-04-05', 'shipped', 'Y', "
    "3, 4.25, ''), (3, 2, '2026-06-07', 'closed', 'Y', 1, 99, '');";
void make_small_database(const std::string& file, bool with_orders = true)
{
    execute(file, std::string(kCustomersTable) + (with_orders ? kOrdersTable : ""));
}

// On first run the demo makes its tables and seeds them: twelve customers, 300 orders of them
// with statuses of the list and paid flags Y or N. Its window shows the grid over the whole
// client area, and Exit ends it with 0. A second run finds the tables there and seeds nothing:
// an order the test deleted stays deleted.
TEST(Demo, FirstRunMakesAndSeedsItsDatabaseAndALaterRunKeepsIt)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    {
        Demo demo(folder.path());
        ASSERT_TRUE(demo.started());
        HWND window = demo.main_window();
        ASSERT_NE(window, nullptr) << "the orders window showed";
        EXPECT_NE(GetMenu(window), nullptr) << "its menu bar";
        HWND grid = nullptr;
        for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (class_of(c) == "qwrf90")
                grid = c;
        ASSERT_NE(grid, nullptr) << "the grid control's window";
        EXPECT_TRUE(IsWindowVisible(grid));
        RECT client{}, cell{};
        GetClientRect(window, &client);
        GetWindowRect(grid, &cell);
        EXPECT_EQ(cell.right - cell.left, client.right) << "the grid is as wide as the client area";
        PostMessageA(window, WM_COMMAND, kExit, 0);
        EXPECT_EQ(demo.exit_code(), 0u);
    }
    ASSERT_TRUE(database_ready(db)) << db << " is there once the demo ended";
    EXPECT_EQ(single(db, "SELECT count(*) FROM customers"), "12");
    EXPECT_EQ(query(db, "SELECT count(*), min(order_id), max(order_id), count(DISTINCT order_id) FROM orders"),
              (Rows{{"300", "1", "300", "300"}}));
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders JOIN customers USING (customer_id)"), "300")
        << "every order's customer is there";
    EXPECT_EQ(query(db, "SELECT DISTINCT status FROM orders ORDER BY status"), (Rows{{"closed"}, {"open"}, {"shipped"}}));
    EXPECT_EQ(query(db, "SELECT DISTINCT paid FROM orders ORDER BY paid"), (Rows{{"N"}, {"Y"}}));
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders WHERE quantity < 1 OR price <= 0"), "0");

    execute(db, "DELETE FROM orders WHERE order_id = 300");
    {
        Demo demo(folder.path());
        HWND window = demo.main_window();
        ASSERT_NE(window, nullptr);
        PostMessageA(window, WM_COMMAND, kExit, 0);
        EXPECT_EQ(demo.exit_code(), 0u);
    }
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders"), "299") << "nothing seeded again";
}

// The File menu opened as a person opens it (Alt, F) shows its items: the pop-up, read from the
// screen, is light with a band of dark text for each of its items but the first, which is the
// highlighted one (its text light on the highlight). Seven items: Save, Print Preview, Save As CSV,
// HTML, XML, PDF, Exit.
TEST(Demo, ItsFileMenuShowsItsItems)
{
    Folder folder;
    Demo demo(folder.path());
    ASSERT_TRUE(demo.started());
    HWND window = demo.main_window();
    ASSERT_NE(window, nullptr);
    demo.settle();
    SetForegroundWindow(window);
    PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    HWND popup = demo.wait_for("#32768");
    ASSERT_NE(popup, nullptr) << "the File menu's pop-up";
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = settled(window, [&] { return qwt::ScreenPixels(popup, &width, &height); });
    const auto brightness = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    std::map<uint32_t, int> colours;
    int bands = 0, blank_rows = 3;
    // Inside the pop-up's frame: rows holding dark (text) pixels, counted as bands; a gap of one or
    // two rows (between a text and its mnemonic's underline) stays in the band.
    for (int y = 3; y < height - 3; ++y) {
        int dark = 0;
        for (int x = 3; x < width - 3; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
            ++colours[c];
            dark += brightness(c) < 200;
        }
        if (dark && blank_rows >= 3)
            ++bands;
        blank_rows = dark ? 0 : blank_rows + 1;
    }
    PostMessageA(window, WM_CANCELMODE, 0, 0);
    const auto most = std::max_element(colours.begin(), colours.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_GE(width, 80);
    EXPECT_GE(height, 7 * 14);
    ASSERT_NE(most, colours.end());
    const uint32_t ground = most->first;
    EXPECT_GT(brightness(ground), 3 * 160) << "a light ground: " << std::hex << ground;
    EXPECT_EQ(bands, 6) << "a band of text for each item that is not highlighted";
    PostMessageA(window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(demo.exit_code(), 0u);
}

// The grid's layout (demo/orders.grd): the header band over the first group's header, rows of
// 24 pixels, the cells' middles.
constexpr int kFirstRowMiddle = 214 + 26 + 12, kRowHeight = 24;
constexpr int kDateX = 126, kQuantityX = 400, kNoteX = 770;
int row_y(int row) { return kFirstRowMiddle + (row - 1) * kRowHeight; }

// A text with quotes, semicolons and an SQL comment, stored as it is.
const char kHostileNote[] = "It's \"rush\"; '; DROP TABLE orders; --";

// Without a folder on its command line the demo keeps its database beside its executable, wherever
// it was started from: copies of demo.exe in folders of their own, started from this folder, with
// full paths of 40 to 50 characters (the open event cuts the path to its folder in the variable
// that held it, and the old and the new text of every length fall in one storage size or two).
TEST(Demo, WithoutAFolderTheDatabaseIsBesideTheExecutable)
{
    char here[MAX_PATH];
    const size_t base = GetFullPathNameA(".", MAX_PATH, here, nullptr) + std::strlen("\\") + std::strlen("\\demo.exe");
    const size_t shortest = std::max<size_t>(40, base + 3);
    for (size_t length = shortest; length <= shortest + 10; ++length) {
        SCOPED_TRACE("path of " + std::to_string(length) + " characters");
        const size_t name_length = length - base;
        const std::string tag = "d" + std::to_string(GetCurrentProcessId() % 100);
        Folder folder(tag + std::string(name_length - tag.size(), 'x'));
        const std::string exe = folder.file("demo.exe");
        ASSERT_EQ(exe.size(), length);
        ASSERT_TRUE(CopyFileA("demo.exe", exe.c_str(), FALSE));
        {
            Demo demo("", exe);
            ASSERT_TRUE(demo.started());
            HWND window = demo.main_window();
            ASSERT_NE(window, nullptr);
            PostMessageA(window, WM_COMMAND, kExit, 0);
            EXPECT_EQ(demo.exit_code(), 0u);
        }
        const std::string db = folder.file("orders.db");
        ASSERT_TRUE(database_ready(db)) << db;
        EXPECT_EQ(single(db, "SELECT count(*) FROM orders"), "300");
    }
}

// A person's session: changes three cells of the first customer's orders (a quantity the
// column's validation refuses first, then a good one; a note with quotes and SQL in it; a date
// through the edit mask), deletes the third order, inserts an order, saves; sorts by total,
// filters the open orders and saves them as CSV; shows all and saves as HTML; and leaves by Exit.
// The database, the CSV and the HTML are checked against what the test computes from the seeded
// rows it read itself.
TEST(Demo, APersonEditsInsertsDeletesSavesSortsFiltersAndExports)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    Demo demo(folder.path());
    ASSERT_TRUE(demo.started());
    HWND window = demo.main_window();
    ASSERT_NE(window, nullptr);
    HWND grid = child_of_class(window, "qwrf90");
    ASSERT_NE(grid, nullptr);
    demo.settle();
    // The first customer's first three orders, as the grid sorts them (customer, order number).
    const Rows first = query(db, "SELECT order_id, customer_id FROM orders JOIN customers USING (customer_id) "
                                 "ORDER BY name, order_id LIMIT 4");
    ASSERT_EQ(first.size(), 4u);
    const std::string customer = first[0][1];

    SetForegroundWindow(window);
    demo.settle();
    // A quantity of 0: the validation's message, the focus kept in the cell; then 5.
    edit_cell(grid, kQuantityX, row_y(1), "0");
    HWND refusal = demo.wait_for("#32770");
    ASSERT_NE(refusal, nullptr) << "the validation message";
    EXPECT_NE(box_text(refusal).find("The quantity must be 1 or more."), std::string::npos) << box_text(refusal);
    PostMessageA(refusal, WM_COMMAND, IDOK, 0);
    demo.settle();
    clear_cell(window);
    type(window, "5");
    key(window, VK_TAB);
    demo.settle();
    edit_cell(grid, kNoteX, row_y(1), kHostileNote);
    edit_cell(grid, kDateX, row_y(2), "20260715");
    demo.settle();
    ASSERT_NE(status_line(window), nullptr) << "the status line";
    EXPECT_TRUE(status_shows(window, "300 orders, unsaved changes"));

    click(grid, kQuantityX, row_y(3));
    PostMessageA(window, WM_COMMAND, kDeleteRow, 0);
    demo.settle();
    PostMessageA(window, WM_COMMAND, kInsertRow, 0);
    demo.settle();
    PostMessageA(window, WM_COMMAND, kSave, 0);
    demo.settle();
    EXPECT_TRUE(status_shows(window, "300 orders"));
    EXPECT_EQ(demo.find("#32770"), nullptr) << "no message: the save went through\n" << box_text(demo.find("#32770"));

    PostMessageA(window, WM_COMMAND, kSortByTotal, 0);
    PostMessageA(window, WM_COMMAND, kFilterOpen, 0);
    demo.settle();
    PostMessageA(window, WM_COMMAND, kSaveCsv, 0);
    const std::string csv = folder.file("open.csv");
    ASSERT_TRUE(demo.answer_save_dialog(csv)) << "the CSV's save dialog";
    PostMessageA(window, WM_COMMAND, kShowAll, 0);
    demo.settle();
    PostMessageA(window, WM_COMMAND, kSaveHtml, 0);
    const std::string html = folder.file("orders.html");
    ASSERT_TRUE(demo.answer_save_dialog(html)) << "the HTML's save dialog";
    PostMessageA(window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(demo.exit_code(), 0u) << "nothing left unsaved: Exit ends it";
    ASSERT_TRUE(database_ready(db)) << db;

    // The database: the three cells, the deleted and the inserted order.
    EXPECT_EQ(query(db, "SELECT quantity, note FROM orders WHERE order_id = " + first[0][0]),
              (Rows{{"5", kHostileNote}}));
    EXPECT_EQ(single(db, "SELECT order_date FROM orders WHERE order_id = " + first[1][0]), "2026-07-15");
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders WHERE order_id = " + first[2][0]), "0") << "deleted";
    SYSTEMTIME today;
    GetLocalTime(&today);
    char date[16];
    snprintf(date, sizeof date, "%04d-%02d-%02d", today.wYear, today.wMonth, today.wDay);
    EXPECT_EQ(query(db, "SELECT customer_id, substr(order_date, 1, 10), status, paid, quantity, price FROM orders "
                        "WHERE order_id = 301"),
              (Rows{{customer, date, "open", "N", "1", "0"}}))
        << "the inserted order: the next number, the current row's customer, the initial values";
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders"), "300");
    EXPECT_EQ(single(db, "SELECT count(*) FROM customers"), "12") << "the hostile text stayed text";

    // The CSV: a heading line, then the open orders in the grid's order (customer, line total
    // down, order number).
    const Rows rows = csv_rows(file_text(csv));
    ASSERT_FALSE(rows.empty()) << csv;
    size_t id_column = rows[0].size();
    for (size_t c = 0; c < rows[0].size(); ++c)
        if (rows[0][c] == "order_id")
            id_column = c;
    ASSERT_LT(id_column, rows[0].size()) << "the heading names order_id";
    Rows ids;
    for (size_t r = 1; r < rows.size(); ++r)
        ids.push_back({rows[r].at(id_column)});
    EXPECT_EQ(ids, query(db, "SELECT order_id FROM orders JOIN customers USING (customer_id) WHERE status = 'open' "
                             "ORDER BY name, quantity * price DESC, order_id"));
    // The HTML: a table row per order and the customers' names.
    std::string page = file_text(html);
    for (char& c : page)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t table_rows = 0;
    for (size_t at = page.find("<tr"); at != std::string::npos; at = page.find("<tr", at + 1))
        ++table_rows;
    EXPECT_GE(table_rows, 300u) << html;
    EXPECT_NE(page.find("lantern theatre"), std::string::npos);
}

// A database that cannot be opened (its folder, a path of the host, does not exist) is reported
// in a message box with the database's own text, and the demo ends with exit code 1 once the box
// is answered.
TEST(Demo, ADatabaseThatCannotBeOpenedIsReported)
{
    Demo demo("/nonexistent/qwdemo");
    ASSERT_TRUE(demo.started());
    HWND box = demo.wait_for("#32770", kTitle);
    ASSERT_NE(box, nullptr) << "the message box; the orders window showed: " << (demo.find(kWindowClass) != nullptr);
    const std::string text = box_text(box);
    EXPECT_NE(text.find("The orders database could not be opened:"), std::string::npos) << text;
    EXPECT_NE(text.find("SQLite"), std::string::npos) << "the driver's own text\n" << text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(demo.exit_code(), 1u);
    EXPECT_EQ(demo.find(kWindowClass, kTitle), nullptr) << "no orders window";
}

// The small database on screen: Alder Joinery's two orders below its group's header, then its
// trailer and Birch Roofing's header above the third.
constexpr int kGroupGap = 26 + 26, kOrderX = 38;
int small_row_y(int row) { return row_y(row) + (row > 2 ? kGroupGap : 0); }

// The demo started on a folder (or with other arguments), its window found and in front.
struct Session {
    Demo demo;
    HWND window = nullptr, grid = nullptr;
    explicit Session(const Folder& folder) : Session(folder.path()) {}
    // A message box that showed in place of the window: its text.
    std::string instead;
    explicit Session(const std::string& arguments) : demo(arguments) { open(); }
    // The demo another program started, once its window shows.
    explicit Session(Demo::Shown shown) : demo(shown) { open(); }
    // Waits for the window (or a message box in its place), and brings it to the front.
    void open()
    {
        for (DWORD waited = 0; !window && waited < kTimeoutMs && demo.running(); waited += kPollMs) {
            window = demo.find(kWindowClass, kTitle);
            if (HWND box = window ? nullptr : demo.find("#32770")) {
                instead = box_text(box);
                return;
            }
            Sleep(kPollMs);
        }
        if (!window)
            return;
        grid = child_of_class(window, "qwrf90");
        demo.settle();
        SetForegroundWindow(window);
        demo.settle();
    }
    // The person types the text into the cell that has the focus and saves; the save went through
    // when no message box shows afterwards (its text otherwise).
    std::string retype_and_save(const std::string& text) const
    {
        SetForegroundWindow(window);
        demo.settle();
        clear_cell(window);
        type(window, text);
        PostMessageA(window, WM_COMMAND, kSave, 0);
        demo.settle();
        HWND box = demo.find("#32770");
        return box ? box_text(box) : "";
    }
    // The message box that the last action brought up: its text, once answered with `button`.
    std::string answer_box(WPARAM button) const
    {
        HWND box = demo.wait_for("#32770");
        if (!box) {
            save_picture(window, "demo_no_message_box.png");
            return "<no message box>";
        }
        const std::string text = box_text(box);
        PostMessageA(box, WM_COMMAND, button, 0);
        demo.settle();
        return text;
    }
};

// Waits until the condition holds (the demo paints and answers in its own time); whether it did.
template <class Condition>
bool eventually(Condition holds)
{
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        if (holds())
            return true;
        Sleep(kPollMs);
    }
    return holds();
}

// What the screen shows of the grid window: its pixels (0xRRGGBB), row after row.
struct GridPicture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    explicit GridPicture(HWND grid)
    {
        pixels = qwt::ScreenPixels(grid, &width, &height);
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
    }
    // The picture once the demo has drawn what it was asked to.
    static GridPicture settled(HWND grid) { return ::settled(grid, [&] { return GridPicture(grid); }); }
    bool operator==(const GridPicture& other) const { return pixels == other.pixels && width == other.width; }
    // The columns that hold at least `least` pixels of the colour between the rows top and bottom.
    std::vector<int> columns_of(uint32_t colour, int top, int bottom, int least) const
    {
        std::vector<int> columns;
        for (int x = 0; x < width; ++x) {
            int n = 0;
            for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
                n += pixels[static_cast<size_t>(y) * width + x] == colour;
            if (n >= least)
                columns.push_back(x);
        }
        return columns;
    }
    void save(const std::string& path) const
    {
        if (!pixels.empty())
            qwt::WritePng(path, pixels.data(), width, height);
    }
};

// The graph's bars as the screen shows them (demo/orders.grd: the graph's red bars in the grid's
// top 260 rows): the runs of columns holding their red, with the highest red pixel of each.
struct Bar {
    int left, right, top;
};
std::vector<Bar> graph_bars(const GridPicture& p)
{
    constexpr uint32_t kBarRed = 0xFF0000;
    constexpr int kGraphBottom = 260;
    std::vector<Bar> bars;
    for (int x : p.columns_of(kBarRed, 0, kGraphBottom, 1)) {
        int top = 0;
        while (top < kGraphBottom && p.pixels[static_cast<size_t>(top) * p.width + x] != kBarRed)
            ++top;
        if (!bars.empty() && bars.back().right == x - 1) {
            bars.back().right = x;
            bars.back().top = std::min(bars.back().top, top);
        } else {
            bars.push_back({x, x, top});
        }
    }
    return bars;
}

// The print preview's margin rectangle: the columns of the grid its blue sides run down (the
// preview's page has it; the grid's own view shows no such blue).
std::vector<int> margin_lines(const GridPicture& p)
{
    constexpr uint32_t kMarginBlue = 0x0000FF;
    return p.columns_of(kMarginBlue, 0, p.height, 100);
}
bool shows_page(HWND grid) { return !margin_lines(GridPicture(grid)).empty(); }

// The DBParm after --db is read as Windows programs read their arguments: the README's double
// quotes around it (as a shell or a launcher writes an argument with blanks) are not part of it;
// without them it is taken as it is. Here it names an SQLite file (in a folder with a blank in its
// name), where the demo makes its tables.
TEST(Demo, ItsDbParmIsReadAsWindowsProgramsReadArguments)
{
    const Folder with_blank("demo test " + std::to_string(GetCurrentProcessId())), plain;
    const struct {
        const char* what;
        const Folder& folder;
        const char* open;
        const char* close;
    } cases[] = {
        {"in double quotes", with_blank, "\"", "\""},
        {"bare", plain, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string db = c.folder.file("orders.db");
        {
            Session s("--db " + std::string(c.open) + "ConnectString='DRIVER=SQLite3;Database=" + db + "'" +
                      c.close);
            ASSERT_NE(s.window, nullptr) << s.instead;
            PostMessageA(s.window, WM_COMMAND, kExit, 0);
            EXPECT_EQ(s.demo.exit_code(), 0u);
        }
        ASSERT_TRUE(database_ready(db));
        EXPECT_EQ(single(db, "SELECT count(*) FROM orders"), "300");
    }
}

// A save the database refuses: the person types an order number already taken into a new row,
// beside a changed quantity. The database's message shows, nothing reaches the database, and the
// grid keeps both edits: once the number is corrected a second save writes them.
TEST(Demo, ASaveTheKeyRefusesKeepsTheEditsAndTheCorrectedSaveWritesThem)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    const Rows seeded = query(db, "SELECT order_id, customer_id, quantity FROM orders ORDER BY order_id");
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    edit_cell(s.grid, kQuantityX, small_row_y(1), "7");
    // A new order for Birch Roofing, below its order 3: its number (4) has the focus, and the
    // person types one that is taken and saves.
    click(s.grid, kQuantityX, small_row_y(3));
    PostMessageA(s.window, WM_COMMAND, kInsertRow, 0);
    s.demo.settle();
    clear_cell(s.window);
    type(s.window, "1");
    PostMessageA(s.window, WM_COMMAND, kSave, 0);
    const std::string refusal = s.answer_box(IDOK);
    EXPECT_NE(refusal.find("UNIQUE constraint failed: orders.order_id"), std::string::npos) << refusal;
    EXPECT_TRUE(status_shows(s.window, "4 orders, unsaved changes"));
    EXPECT_EQ(query(db, "SELECT order_id, customer_id, quantity FROM orders ORDER BY order_id"), seeded)
        << "rolled back: nothing written";

    // The focus is back in the grid's cell: the person types the number again.
    EXPECT_EQ(s.retype_and_save("9"), "") << "no message: the save went through";
    EXPECT_TRUE(status_shows(s.window, "4 orders"));
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
    EXPECT_EQ(query(db, "SELECT order_id, customer_id, quantity FROM orders ORDER BY order_id"),
              (Rows{{"1", "1", "7"}, {"2", "1", "3"}, {"3", "2", "1"}, {"9", "2", "1"}}));
}

// A date the edit mask cannot take (the 45th of a 13th month) is refused with a message and the
// cell keeps the focus; the person types a good one, which is saved.
TEST(Demo, ADateTheMaskCannotTakeIsRefused)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    edit_cell(s.grid, kDateX, small_row_y(1), "20261345");
    const std::string refusal = s.answer_box(IDOK);
    EXPECT_NE(refusal.find("Item '2026-13-45' does not pass validation test."), std::string::npos) << refusal;
    // The focus stayed in the cell: the person types over it at once.
    clear_cell(s.window);
    type(s.window, "20260301");
    key(s.window, VK_TAB);
    s.demo.settle();
    PostMessageA(s.window, WM_COMMAND, kSave, 0);
    s.demo.settle();
    EXPECT_EQ(s.demo.find("#32770"), nullptr) << box_text(s.demo.find("#32770"));
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
    EXPECT_EQ(single(db, "SELECT order_date FROM orders WHERE order_id = 1"), "2026-03-01");
}

// A database file that cannot be written: the demo shows its rows; a save reports the database's
// message and keeps the edit; closing asks about it (Cancel keeps the window, Discard ends it).
TEST(Demo, AReadOnlyDatabaseIsShownAndItsSaveReported)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    ASSERT_TRUE(folder.make_read_only(db));
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    EXPECT_TRUE(status_shows(s.window, "3 orders"));
    edit_cell(s.grid, kQuantityX, small_row_y(1), "8");
    s.demo.settle();
    PostMessageA(s.window, WM_COMMAND, kSave, 0);
    const std::string refusal = s.answer_box(IDOK);
    EXPECT_NE(refusal.find("attempt to write a readonly database"), std::string::npos) << refusal;
    EXPECT_TRUE(status_shows(s.window, "3 orders, unsaved changes"));

    PostMessageA(s.window, WM_CLOSE, 0, 0);
    EXPECT_NE(s.answer_box(IDCANCEL).find("Save the changes to the orders?"), std::string::npos);
    EXPECT_TRUE(s.demo.running() && IsWindow(s.window)) << "Cancel keeps the window";
    PostMessageA(s.window, WM_CLOSE, 0, 0);
    EXPECT_NE(s.answer_box(IDNO).find("Save the changes to the orders?"), std::string::npos);
    EXPECT_EQ(s.demo.exit_code(), 0u);
    EXPECT_EQ(single(db, "SELECT quantity FROM orders WHERE order_id = 1"), "2");
}

// Files the demo cannot work on are reported at its start, with the database's own text, and it
// ends with its exit code once the message is answered; a database that lacks only its orders gets
// them, its own customers kept.
TEST(Demo, DatabasesItCannotSetUpAreReportedAndMissingTablesAreMade)
{
    const struct {
        const char* what;
        std::string bytes;
        bool read_only;
        DWORD exit_code;
        const char* heading;
        const char* database_text;
    } cases[] = {
        {"an empty read-only file", "", true, 2, "The orders database could not be set up:",
         "attempt to write a readonly database"},
        {"a text file", std::string(512, 'x'), false, 2, "The orders database could not be set up:",
         "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const std::string db = folder.file("orders.db");
        {
            std::ofstream out(db, std::ios::binary);
            out << c.bytes;
        }
        if (c.read_only) {
            ASSERT_TRUE(folder.make_read_only(db));
        }
        Demo demo(folder.path());
        HWND box = demo.wait_for("#32770", kTitle);
        ASSERT_NE(box, nullptr) << "the message box";
        const std::string text = box_text(box);
        EXPECT_NE(text.find(c.heading), std::string::npos) << text;
        EXPECT_NE(text.find(c.database_text), std::string::npos) << text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(demo.exit_code(), c.exit_code);
        EXPECT_EQ(file_text(db), c.bytes) << "the file left as it was";
    }

    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db, false);
    {
        Session s(folder);
        ASSERT_NE(s.window, nullptr);
        PostMessageA(s.window, WM_COMMAND, kExit, 0);
        EXPECT_EQ(s.demo.exit_code(), 0u);
    }
    EXPECT_EQ(query(db, "SELECT customer_id, name FROM customers ORDER BY customer_id"),
              (Rows{{"1", "Alder Joinery"}, {"2", "Birch Roofing"}}));
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders"), "300");
}

// The print preview, on and off from the menu: the page with its margin rectangle where the grid's
// own view stood, and the grid again. Save As XML: a document the host's xmllint takes and
// Python's own XML module reads back, the orders' values in the grid's order (the default layout
// of a grouped grid: an element per customer with its name, an element per order inside it).
TEST(Demo, ShowsThePrintPreviewAndSavesAsXml)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    EXPECT_FALSE(shows_page(s.grid)) << "the grid's own view";
    PostMessageA(s.window, WM_COMMAND, kPreview, 0);
    if (!eventually([&] { return shows_page(s.grid); })) {
        ADD_FAILURE() << "the preview's page with its margins";
        save_picture(s.window, "demo_preview.png");
    }
    PostMessageA(s.window, WM_COMMAND, kPreview, 0);
    EXPECT_TRUE(eventually([&] { return !shows_page(s.grid); })) << "the preview off again";

    PostMessageA(s.window, WM_COMMAND, kSaveXml, 0);
    const std::string xml = folder.file("orders.xml");
    ASSERT_TRUE(s.demo.answer_save_dialog(xml));
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
    std::string out;
    EXPECT_EQ(qwt::RunHostProgram({"/usr/bin/xmllint", "--noout", qwt::HostPath(xml)}, &out), 0) << out;
    const char* const kRead =
        "import sys, xml.etree.ElementTree as et\n"
        "root = et.parse(sys.argv[1]).getroot()\n"
        "print(root.tag, [e.tag for e in root])\n"
        "for row in root:\n"
        "    print(row.findtext('customer_name'))\n"
        "    for order in row.findall('orders_group1'):\n"
        "        print(*(order.findtext(c) for c in ('order_id', 'order_date', 'status', 'paid', 'quantity', 'price')))\n";
    EXPECT_EQ(qwt::RunHostProgram({"/usr/bin/python3", "-c", kRead, qwt::HostPath(xml)}, &out), 0) << out;
    EXPECT_EQ(out, "orders ['orders_row', 'orders_row']\n"
                   "Alder Joinery\n"
                   "1 2026-02-03 open N 2 10.5\n"
                   "2 2026-04-05 shipped Y 3 4.25\n"
                   "Birch Roofing\n"
                   "3 2026-06-07 closed Y 1 99\n");
}

// Save As PDF writes a PDF the host's reader takes (pdftotext reads the orders back, grouped by
// customer, with the totals worked out by hand); a save as a file the system refuses (into a
// folder even root cannot write in) is reported and the window stays.
TEST(Demo, SavesAsPdfAndReportsASaveAsThatFails)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    const std::string locked = folder.file("locked");
    ASSERT_TRUE(CreateDirectoryA(locked.c_str(), nullptr));
    ASSERT_TRUE(folder.make_read_only(locked));
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    PostMessageA(s.window, WM_COMMAND, kSavePdf, 0);
    const std::string pdf = folder.file("orders.pdf");
    ASSERT_TRUE(s.demo.answer_save_dialog(pdf));
    // The host's FOP takes seconds, in which the window answers no message: the save has ended
    // once it answers one again.
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(s.window, WM_NULL, 0, 0, SMTO_NORMAL, 2 * kTimeoutMs, &answer), 0);
    s.demo.settle();
    EXPECT_EQ(s.demo.find("#32770"), nullptr) << box_text(s.demo.find("#32770"));
    std::string text;
    ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/pdftotext", "-layout", qwt::HostPath(pdf), "-"}, &text), 0) << text;
    // Alder Joinery: 2 x 10.50 + 3 x 4.25 = 33.75; Birch Roofing: 1 x 99 = 99; all: 132.75.
    size_t at = 0;
    for (const char* expected : {"Alder Joinery", "33.75", "Birch Roofing", "99.00", "132.75"}) {
        const size_t found = text.find(expected, at);
        EXPECT_NE(found, std::string::npos) << expected << " in order, in:\n" << text;
        if (found != std::string::npos)
            at = found;
    }

    PostMessageA(s.window, WM_COMMAND, kSaveCsv, 0);
    const std::string refused = locked + "\\orders.csv";
    ASSERT_TRUE(s.demo.answer_save_dialog(refused));
    const std::string report = s.answer_box(IDOK);
    EXPECT_NE(report.find("The orders could not be saved in that file."), std::string::npos) << report;
    EXPECT_EQ(GetFileAttributesA(refused.c_str()), INVALID_FILE_ATTRIBUTES) << "no file written";
    EXPECT_TRUE(s.demo.running() && IsWindow(s.window));
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
}

// The rows area of the grid on the screen (below its header band), but for the quantity column,
// where the cell editor of the current row stands: what a person sees of the rows.
struct RowsArea {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    explicit RowsArea(HWND grid)
    {
        constexpr int kHeaderBand = 214, kEditorLeft = 360, kEditorRight = 440;
        int w = 0, h = 0;
        const std::vector<uint32_t> all = qwt::ScreenPixels(grid, &w, &h);
        width = w;
        height = h > kHeaderBand ? h - kHeaderBand : 0;
        for (int y = kHeaderBand; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(x >= kEditorLeft && x < kEditorRight ? 0 : all[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
    }
    size_t differing(const RowsArea& other) const
    {
        if (pixels.size() != other.pixels.size())
            return std::max(pixels.size(), other.pixels.size());
        size_t n = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
            n += pixels[k] != other.pixels[k];
        return n;
    }
    bool operator==(const RowsArea& other) const { return pixels == other.pixels && width == other.width; }
    // The rows area once the demo has drawn what it was asked to.
    static std::unique_ptr<RowsArea> settled(HWND grid)
    {
        return std::make_unique<RowsArea>(::settled(grid, [&] { return RowsArea(grid); }));
    }
    void save(const std::string& path) const
    {
        if (!pixels.empty())
            qwt::WritePng(path, pixels.data(), width, height);
    }
};

// Delete Row on the small database: the rows below the deleted one move up on the screen, the group
// headers with them and a group whose only order went away with it, as the grid shows the same
// orders when it starts on a database without that order. So for the first order of a group, the
// last of a group and the only order of a group.
TEST(Demo, DeleteRowShowsTheRowsMovedUp)
{
    for (int order : {1, 2, 3}) {
        SCOPED_TRACE("order " + std::to_string(order) + " deleted");
        Folder deleting, without;
        make_small_database(deleting.file("orders.db"));
        make_small_database(without.file("orders.db"));
        execute(without.file("orders.db"), "DELETE FROM orders WHERE order_id = " + std::to_string(order));
        std::unique_ptr<RowsArea> shown, expected;
        {
            Session s(deleting);
            ASSERT_NE(s.grid, nullptr);
            click(s.grid, kQuantityX, small_row_y(order));
            PostMessageA(s.window, WM_COMMAND, kDeleteRow, 0);
            s.demo.settle();
            ASSERT_TRUE(status_shows(s.window, "2 orders, unsaved changes"));
            shown = RowsArea::settled(s.grid);
            PostMessageA(s.window, WM_CLOSE, 0, 0);
            s.answer_box(IDNO);
            EXPECT_EQ(s.demo.exit_code(), 0u);
        }
        {
            Session s(without);
            ASSERT_NE(s.grid, nullptr);
            expected = RowsArea::settled(s.grid);
            PostMessageA(s.window, WM_COMMAND, kExit, 0);
            EXPECT_EQ(s.demo.exit_code(), 0u);
        }
        EXPECT_EQ(shown->differing(*expected), 0u);
        if (shown->differing(*expected)) {
            shown->save("demo_deleted_" + std::to_string(order) + ".png");
            expected->save("demo_without_" + std::to_string(order) + ".png");
        }
    }
}

// An amount as the grid's format #,##0.00 shows it, from its text with two decimals ("22531.68").
std::string grouped(const std::string& amount)
{
    const size_t point = amount.find('.');
    std::string whole = amount.substr(0, point), out;
    for (size_t k = 0; k < whole.size(); ++k) {
        if (k && (whole.size() - k) % 3 == 0 && whole[k - 1] != '-')
            out += ',';
        out += whole[k];
    }
    return out + (point == std::string::npos ? ".00" : amount.substr(point));
}

// A host reader's output for a file (given after the reader's arguments, and before the
// arguments after it), with its exit code.
std::string read_with(const std::vector<std::string>& reader, const std::string& file,
                      const std::vector<std::string>& after = {}, int* code = nullptr)
{
    std::vector<std::string> argv = reader;
    argv.push_back(qwt::HostPath(file));
    argv.insert(argv.end(), after.begin(), after.end());
    std::string out;
    const int rc = qwt::RunHostProgram(argv, &out);
    if (code)
        *code = rc;
    return out;
}

// Every number that follows the label on a line of the text, in order.
std::vector<std::string> amounts_after(const std::string& text, const std::string& label)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(label);
        if (at == std::string::npos)
            continue;
        std::istringstream rest(line.substr(at + label.size()));
        std::string amount;
        if (rest >> amount)
            found.push_back(amount);
    }
    return found;
}

// Insert Row for the first customer, quantity 90 and price 99.99, then Save, on the seeded orders:
// the database has the 301st order; the graph's bar of the first customer is the highest now; the
// PDF the demo saves (read by pdfinfo and pdftotext) lies on letter pages on their side, one after
// the other, with each customer's total and the grand total the database sums. Delete Row takes
// the new order out again: the bar goes back below the highest, and Save leaves 300 orders.
TEST(Demo, InsertRowAndSaveCarryTheOrderIntoItsGroupItsTotalsAndTheGraph)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    const auto highest_is_first = [&] {
        const std::vector<Bar> bars = graph_bars(GridPicture::settled(s.grid));
        return bars.size() == 12 &&
               std::all_of(bars.begin() + 1, bars.end(), [&](const Bar& b) { return bars.front().top < b.top; });
    };
    ASSERT_EQ(graph_bars(GridPicture::settled(s.grid)).size(), 12u) << "a bar a customer";
    EXPECT_FALSE(highest_is_first()) << "the first customer's total is not the highest before";
    const std::string first_customer = single(
        db, "SELECT customer_id FROM orders JOIN customers USING (customer_id) ORDER BY name, order_id LIMIT 1");

    click(s.grid, kQuantityX, row_y(1));
    PostMessageA(s.window, WM_COMMAND, kInsertRow, 0);
    wait_for_cell_editor(s.grid);
    s.demo.settle();
    // from the new order's number on to its quantity (date, status, paid between), then its price
    for (int k = 0; k < 4; ++k)
        key(s.window, VK_TAB);
    clear_cell(s.window);
    type(s.window, "90");
    key(s.window, VK_TAB);
    clear_cell(s.window);
    type(s.window, "99.99");
    key(s.window, VK_TAB);
    PostMessageA(s.window, WM_COMMAND, kSave, 0);
    s.demo.settle();
    EXPECT_TRUE(status_shows(s.window, "301 orders"));
    EXPECT_EQ(s.demo.find("#32770"), nullptr) << box_text(s.demo.find("#32770"));
    EXPECT_EQ(query(db, "SELECT customer_id, quantity, price FROM orders WHERE order_id = 301"),
              (Rows{{first_customer, "90", "99.99"}}));
    EXPECT_TRUE(eventually(highest_is_first)) << "the first customer's bar the highest after the save";

    PostMessageA(s.window, WM_COMMAND, kSavePdf, 0);
    const std::string pdf = folder.file("orders.pdf");
    ASSERT_TRUE(s.demo.answer_save_dialog(pdf));
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(s.window, WM_NULL, 0, 0, SMTO_NORMAL, 2 * kTimeoutMs, &answer), 0);
    int rc = -1;
    const std::string info = read_with({"/usr/bin/pdfinfo"}, pdf, {}, &rc);
    ASSERT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("Page size:       792 x 612 pts"), std::string::npos) << info;
    const size_t pages_at = info.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos) << info;
    EXPECT_GE(atoi(info.c_str() + pages_at + 6), 10) << "301 rows of a quarter inch, 20 odd a page\n" << info;
    const std::string text = read_with({"/usr/bin/pdftotext", "-layout"}, pdf, {"-"});
    Rows totals;
    for (const std::string& amount : amounts_after(text, "Customer total"))
        totals.push_back({amount});
    Rows expected;
    for (const auto& row : query(db, "SELECT printf('%.2f', sum(quantity * price)) FROM orders JOIN customers "
                                     "USING (customer_id) GROUP BY name ORDER BY name"))
        expected.push_back({grouped(row[0])});
    EXPECT_EQ(totals, expected) << "each customer's total, in the grid's order\n" << text;
    EXPECT_EQ(
        amounts_after(text, "All orders"),
        std::vector<std::string>{grouped(single(db, "SELECT printf('%.2f', sum(quantity * price)) FROM orders"))});

    // the new order is the current row again after the save
    PostMessageA(s.window, WM_COMMAND, kDeleteRow, 0);
    EXPECT_TRUE(status_shows(s.window, "300 orders, unsaved changes"));
    EXPECT_TRUE(eventually([&] { return !highest_is_first(); })) << "the bar back below the highest";
    PostMessageA(s.window, WM_COMMAND, kSave, 0);
    EXPECT_TRUE(status_shows(s.window, "300 orders"));
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
    EXPECT_EQ(query(db, "SELECT count(*), max(order_id) FROM orders"), (Rows{{"300", "300"}}));
}

// Insert Row and Save on the small database: the new order shows below the current customer's
// last order, inside its group, above the trailer, as the grid shows the same orders when it
// starts on the database it saved; a forced repaint changes nothing. So for Alder Joinery's first
// order, its last and Birch Roofing's only order.
TEST(Demo, InsertRowShowsTheNewOrderInItsGroup)
{
    for (int order : {1, 2, 3}) {
        SCOPED_TRACE("an order for the customer of order " + std::to_string(order));
        Folder folder;
        make_small_database(folder.file("orders.db"));
        std::unique_ptr<RowsArea> shown, repainted, expected;
        {
            Session s(folder);
            ASSERT_NE(s.grid, nullptr);
            click(s.grid, kQuantityX, small_row_y(order));
            PostMessageA(s.window, WM_COMMAND, kInsertRow, 0);
            s.demo.settle();
            PostMessageA(s.window, WM_COMMAND, kSave, 0);
            ASSERT_TRUE(status_shows(s.window, "4 orders"));
            // the cell editor where the picture leaves it out
            click(s.grid, kQuantityX, small_row_y(1));
            shown = RowsArea::settled(s.grid);
            InvalidateRect(s.grid, nullptr, TRUE);
            UpdateWindow(s.grid);
            repainted = RowsArea::settled(s.grid);
            PostMessageA(s.window, WM_COMMAND, kExit, 0);
            EXPECT_EQ(s.demo.exit_code(), 0u);
        }
        EXPECT_EQ(single(folder.file("orders.db"), "SELECT customer_id FROM orders WHERE order_id = 4"),
                  order == 3 ? "2" : "1");
        {
            Session s(folder);
            ASSERT_NE(s.grid, nullptr);
            expected = RowsArea::settled(s.grid);
            PostMessageA(s.window, WM_COMMAND, kExit, 0);
            EXPECT_EQ(s.demo.exit_code(), 0u);
        }
        EXPECT_EQ(shown->differing(*expected), 0u);
        EXPECT_EQ(repainted->differing(*shown), 0u) << "a forced repaint";
        if (shown->differing(*expected) || repainted->differing(*shown)) {
            shown->save("demo_inserted_" + std::to_string(order) + ".png");
            repainted->save("demo_repainted_" + std::to_string(order) + ".png");
            expected->save("demo_with_" + std::to_string(order) + ".png");
        }
    }
}

// The print preview of the seeded orders shows the whole graph on its page: its twelve bars, as
// wide as in the grid's own view, and no margin of the page across them.
TEST(Demo, ThePreviewPageHoldsTheWholeGraph)
{
    Folder folder;
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    const std::vector<Bar> own = graph_bars(GridPicture::settled(s.grid));
    ASSERT_EQ(own.size(), 12u);
    PostMessageA(s.window, WM_COMMAND, kPreview, 0);
    ASSERT_TRUE(eventually([&] { return shows_page(s.grid); }));
    const GridPicture preview = GridPicture::settled(s.grid);
    const std::vector<Bar> bars = graph_bars(preview);
    ASSERT_EQ(bars.size(), 12u);
    EXPECT_EQ(bars.back().right - bars.back().left, own.back().right - own.back().left) << "the twelfth bar whole";
    for (int line : margin_lines(preview))
        EXPECT_TRUE(line < bars.front().left || line > bars.back().right)
            << "a margin at " << line << " across the bars from " << bars.front().left << " to "
            << bars.back().right;
    if (HasFailure())
        preview.save("demo_preview_graph.png");
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
}

// A save the database refuses because an order's number was changed to one taken: once its
// message is answered the focus is back in the number's cell, though the person had moved on to
// the date; the number typed there is saved.
TEST(Demo, ARefusedSaveGivesTheFocusBackToTheRefusedCell)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    edit_cell(s.grid, kOrderX, small_row_y(1), "2");
    PostMessageA(s.window, WM_COMMAND, kSave, 0);
    const std::string refusal = s.answer_box(IDOK);
    EXPECT_NE(refusal.find("UNIQUE constraint failed: orders.order_id"), std::string::npos) << refusal;
    EXPECT_EQ(query(db, "SELECT order_id FROM orders ORDER BY order_id"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(s.retype_and_save("7"), "") << "no message: the number went into its cell and was saved";
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
    EXPECT_EQ(query(db, "SELECT order_id, customer_id, order_date, quantity, price FROM orders ORDER BY order_id"),
              (Rows{{"2", "1", "2026-04-05", "3", "4.25"},
                    {"3", "2", "2026-06-07", "1", "99"},
                    {"7", "1", "2026-02-03", "2", "10.5"}}));
}

// The width of the dark ink of a text in pixels: from its first column with a pixel darker than
// middle grey to its last.
int ink_width(const std::vector<uint32_t>& pixels, int width, int height)
{
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}
// The ink width of the text as the test draws it in the font of the window's menu bar.
int menu_font_ink_width(const std::string& text)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    constexpr int kWidth = 400, kHeight = 40;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap), old_font = SelectObject(dc, font);
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();
    const std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                       static_cast<const uint32_t*>(bits) + kWidth * kHeight);
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink_width(pixels, kWidth, kHeight);
}

// The toolbar's buttons, found on the screen as a person sees them: the columns of the bar's
// upper half (where the pictures are) that differ from its face, gathered into one run per button
// (a picture's own blank columns bridged); the middle of each run, in the bar's client area.
std::vector<POINT> toolbar_buttons(HWND bar)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = settled(bar, [&] { return qwt::ScreenPixels(bar, &width, &height); });
    std::vector<POINT> buttons;
    if (pixels.empty())
        return buttons;
    std::map<uint32_t, int> colours;
    for (uint32_t p : pixels)
        ++colours[p & 0xFFFFFF];
    const uint32_t face = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
    constexpr int kBridged = 8, kNarrowest = 10;  // a gripper's or separator's lines are narrower
    int start = -1, last = -1;
    const auto close_run = [&] {
        if (start >= 0 && last - start + 1 >= kNarrowest)
            buttons.push_back({(start + last) / 2, height / 2});
        start = -1;
    };
    for (int x = 0; x < width; ++x) {
        bool marked = false;
        for (int y = 3; y < height / 2 && !marked; ++y)
            marked = (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != face;
        if (!marked)
            continue;
        if (start >= 0 && x - last > kBridged)
            close_run();
        if (start < 0)
            start = x;
        last = x;
    }
    close_run();
    return buttons;
}

// A press of the mouse's left button at a point of the window, as a person gives it, once handled.
// A press where the last one was, within the system's double-click time, would be taken as a
// double click; a person's second press comes later.
void press(HWND w, POINT at)
{
    static HWND last_window = nullptr;
    static POINT last_at{};
    static DWORD last_time = 0;
    if (w == last_window && at.x == last_at.x && at.y == last_at.y)
        qwt::WaitUntil([] { return GetTickCount() - last_time > GetDoubleClickTime(); });
    last_window = w;
    last_at = at;
    ClientToScreen(w, &at);
    SetCursorPos(at.x, at.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    handled(w);
    last_time = GetTickCount();
}

// The order numbers of a CSV file the demo saved, in its order.
Rows csv_order_ids(const std::string& path)
{
    const Rows rows = csv_rows(file_text(path));
    Rows ids;
    if (rows.empty())
        return ids;
    const auto column = std::find(rows[0].begin(), rows[0].end(), "order_id") - rows[0].begin();
    for (size_t r = 1; r < rows.size(); ++r)
        if (static_cast<size_t>(column) < rows[r].size())
            ids.push_back({rows[r][column]});
    return ids;
}

// The frame's toolbar above the grid holds a button for each common item: Save, Print Preview,
// Insert Row, Delete Row, Sort (by total) and Filter (open orders), each pressed as a person
// presses it and doing what its menu item does; the status line below the grid speaks in the
// menu's font. On the small database, with Alder Joinery's order 2 made the dearer (3 x 40 = 120
// against order 1's 2 x 10.50 = 21): Delete takes Birch Roofing's order 3, Insert adds order 3 for
// Alder Joinery (the current row's customer; price 0), Save writes both; Sort puts Alder's orders
// by total (2, 1, 3); Filter keeps the open ones (1 and the new 3, both open); Preview shows the
// page and hides it again.
TEST(Demo, ItsToolbarButtonsDoWhatTheirMenuItemsDo)
{
    Folder folder;
    const std::string db = folder.file("orders.db");
    make_small_database(db);
    execute(db, "UPDATE orders SET price = 40 WHERE order_id = 2");
    Session s(folder);
    ASSERT_NE(s.grid, nullptr);
    HWND bar = child_of_class(s.window, "FNFIXEDBAR90");
    ASSERT_NE(bar, nullptr) << "the frame's toolbar";
    RECT client{}, bar_rect{}, grid_rect{}, status_rect{};
    GetClientRect(s.window, &client);
    const auto rect_in_window = [&](HWND w, RECT* r) {
        GetWindowRect(w, r);
        MapWindowPoints(nullptr, s.window, reinterpret_cast<POINT*>(r), 2);
    };
    rect_in_window(bar, &bar_rect);
    rect_in_window(s.grid, &grid_rect);
    rect_in_window(status_line(s.window), &status_rect);
    EXPECT_EQ(bar_rect.top, 0) << "the bar along the top";
    EXPECT_GE(grid_rect.top, bar_rect.bottom) << "the grid below the bar";
    EXPECT_LE(grid_rect.top, bar_rect.bottom + 2) << "right below it (past the bar's border, the units rounded)";
    EXPECT_EQ(grid_rect.bottom, status_rect.top) << "the status line right below the grid";
    EXPECT_EQ(status_rect.bottom, client.bottom);
    // the status line's text in the font of the window's menu bar (and toolbar)
    ASSERT_TRUE(status_shows(s.window, "3 orders"));
    int width = 0, height = 0;
    const std::vector<uint32_t> status =
        settled(s.window, [&] { return qwt::ScreenPixels(status_line(s.window), &width, &height); });
    EXPECT_EQ(ink_width(status, width, height), menu_font_ink_width("3 orders"));
    const std::vector<POINT> buttons = toolbar_buttons(bar);
    ASSERT_EQ(buttons.size(), 6u) << "Save, Preview, Insert, Delete, Sort, Filter";
    enum { kSaveButton, kPreviewButton, kInsertButton, kDeleteButton, kSortButton, kFilterButton };

    click(s.grid, kQuantityX, small_row_y(3));
    press(bar, buttons[kDeleteButton]);
    EXPECT_TRUE(status_shows(s.window, "2 orders, unsaved changes"));
    click(s.grid, kQuantityX, small_row_y(1));
    press(bar, buttons[kInsertButton]);
    EXPECT_TRUE(status_shows(s.window, "3 orders, unsaved changes"));
    press(bar, buttons[kSaveButton]);
    EXPECT_TRUE(status_shows(s.window, "3 orders"));
    EXPECT_EQ(s.demo.find("#32770"), nullptr) << box_text(s.demo.find("#32770"));
    EXPECT_EQ(query(db, "SELECT order_id, customer_id, status, quantity, price FROM orders ORDER BY order_id"),
              (Rows{{"1", "1", "open", "2", "10.5"}, {"2", "1", "shipped", "3", "40"}, {"3", "1", "open", "1", "0"}}));

    press(bar, buttons[kSortButton]);
    PostMessageA(s.window, WM_COMMAND, kSaveCsv, 0);
    const std::string sorted = folder.file("sorted.csv");
    ASSERT_TRUE(s.demo.answer_save_dialog(sorted));
    EXPECT_EQ(csv_order_ids(sorted), (Rows{{"2"}, {"1"}, {"3"}})) << "by total, the dearest first";
    press(bar, buttons[kFilterButton]);
    EXPECT_TRUE(status_shows(s.window, "2 orders"));
    PostMessageA(s.window, WM_COMMAND, kSaveCsv, 0);
    const std::string open = folder.file("open.csv");
    ASSERT_TRUE(s.demo.answer_save_dialog(open));
    EXPECT_EQ(csv_order_ids(open), (Rows{{"1"}, {"3"}})) << "the open orders, still by total";

    EXPECT_FALSE(shows_page(s.grid)) << "the grid's own view";
    press(bar, buttons[kPreviewButton]);
    EXPECT_TRUE(eventually([&] { return shows_page(s.grid); })) << "the preview's page with its margins";
    press(bar, buttons[kPreviewButton]);
    EXPECT_TRUE(eventually([&] { return !shows_page(s.grid); })) << "the preview off again";
    PostMessageA(s.window, WM_COMMAND, kExit, 0);
    EXPECT_EQ(s.demo.exit_code(), 0u);
}

// psql, the server's own client, on a PostgreSQL server named by an ODBC connection string (its
// Server, Port, Database and UID): a statement's rows as query() gives an SQLite file's.
class Psql {
public:
    explicit Psql(const std::string& odbc)
    {
        const std::map<std::string, const char*> keys = {
            {"server", "host"}, {"port", "port"}, {"database", "dbname"}, {"uid", "user"}};
        std::istringstream parts(odbc);
        for (std::string part; std::getline(parts, part, ';');) {
            const size_t is = part.find('=');
            std::string key = part.substr(0, is);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            if (is != std::string::npos && keys.count(key))
                connection_ += std::string(connection_.empty() ? "" : " ") + keys.at(key) + "=" +
                               part.substr(is + 1);
        }
    }
    Rows query(const std::string& sql) const
    {
        std::string out;
        if (run(sql, &out) != 0) {
            ADD_FAILURE() << sql << ":\n" << out;
            return {};
        }
        return tab_separated(out);
    }
    bool execute(const std::string& sql) const
    {
        std::string out;
        return run(sql, &out) == 0;
    }

private:
    int run(const std::string& sql, std::string* out) const
    {
        return qwt::RunHostProgram({"/usr/bin/psql", "-X", "-q", "-A", "-t", "-F", "\t", "-P", "null=<null>", "-v",
                                    "ON_ERROR_STOP=1", "-d", connection_, "-c", sql},
                                   out);
    }
    std::string connection_;
};

// scripts/run with the arguments as a person types them after it in the host's shell, in the
// source tree, for the build this test program belongs to; it runs while the test drives the
// application it started, and answers its exit code (and what it printed) once it ended.
class ScriptsRun {
public:
    explicit ScriptsRun(const std::string& arguments)
        : command_("cd '" QW_SOURCE_DIR "' && PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin QW_BUILD_DIR='" +
                   qwt::HostPath(full_path(qwt::program_folder() + "..")) + "' scripts/run " + arguments),
          thread_([this] {
              code_ = qwt::RunHostProgram({"/bin/bash", "-c", command_}, &output_, 5 * kTimeoutMs);
              done_ = true;
          })
    {
    }
    // A test that failed before the application ended ends it (its window or a message box in its
    // place found by the title), so that scripts/run ends too.
    ~ScriptsRun()
    {
        for (DWORD waited = 0; !done_ && waited < kTimeoutMs; waited += kPollMs) {
            for (const char* cls : {kWindowClass, "#32770"}) {
                DWORD pid = 0;
                HWND w = FindWindowA(cls, kTitle);
                if (w && GetWindowThreadProcessId(w, &pid) && pid)
                    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
                        TerminateProcess(process, 99);
                        CloseHandle(process);
                    }
            }
            Sleep(kPollMs);
        }
        if (thread_.joinable())
            thread_.join();
    }
    int exit_code()
    {
        if (thread_.joinable())
            thread_.join();
        return code_;
    }
    const std::string& output() const { return output_; }

private:
    std::string command_, output_;
    int code_ = -1;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The same application over PostgreSQL, its DBParm given by --db exactly as the README writes it,
// through scripts/run: on its first run there it makes and seeds the tables; a save the key
// refuses (an order number taken, typed into a new row whose date cell the person moved on to)
// shows the server's message, leaves the server as it was, keeps the edits in the grid and gives
// the focus back to the refused number; the corrected save writes them. The test reads the server
// with psql.
TEST(Demo, OverPostgreSqlThroughItsDbParm)
{
    const char* pg = getenv("QW_TEST_PG");
    if (!pg)
        GTEST_SKIP() << "no PostgreSQL server (QW_TEST_PG is not set)";
    const Psql server(pg);
    ASSERT_TRUE(server.execute("DROP TABLE IF EXISTS orders; DROP TABLE IF EXISTS customers")) << pg;
    std::string first_order;
    {
        ScriptsRun run("demo.exe --db \"ConnectString='" + std::string(pg) + "'\"");
        Session s{Demo::Shown{}};
        ASSERT_NE(s.grid, nullptr) << s.instead << "\n" << (s.demo.started() ? "" : run.output());
        EXPECT_EQ(server.query("SELECT count(*), count(DISTINCT customer_id), min(order_id), max(order_id) FROM orders"),
                  (Rows{{"300", "12", "1", "300"}}));
        const Rows first = server.query("SELECT order_id, quantity FROM orders JOIN customers USING (customer_id) "
                                        "ORDER BY name, order_id LIMIT 1");
        ASSERT_EQ(first.size(), 1u);
        first_order = first[0][0];
        edit_cell(s.grid, kQuantityX, row_y(1), "17");
        // A new order for the first row's customer, given the first order's number; Tab takes
        // the person on to its date.
        click(s.grid, kQuantityX, row_y(1));
        PostMessageA(s.window, WM_COMMAND, kInsertRow, 0);
        s.demo.settle();
        clear_cell(s.window);
        type(s.window, first[0][0]);
        key(s.window, VK_TAB);
        PostMessageA(s.window, WM_COMMAND, kSave, 0);
        const std::string refusal = s.answer_box(IDOK);
        EXPECT_NE(refusal.find("duplicate key value violates unique constraint"), std::string::npos) << refusal;
        EXPECT_TRUE(status_shows(s.window, "301 orders, unsaved changes"));
        EXPECT_EQ(server.query("SELECT quantity FROM orders WHERE order_id = " + first[0][0]), (Rows{{first[0][1]}}))
            << "rolled back";
        EXPECT_EQ(server.query("SELECT count(*) FROM orders"), (Rows{{"300"}}));

        EXPECT_EQ(s.retype_and_save("301"), "") << "no message: the save went through";
        EXPECT_TRUE(status_shows(s.window, "301 orders"));
        PostMessageA(s.window, WM_COMMAND, kExit, 0);
        EXPECT_EQ(s.demo.exit_code(), 0u);
        EXPECT_EQ(run.exit_code(), 0) << run.output();
    }
    EXPECT_EQ(server.query("SELECT quantity FROM orders WHERE order_id = " + first_order), (Rows{{"17"}}));
    EXPECT_EQ(
        server.query("SELECT o.customer_id = f.customer_id, o.status, o.paid, o.quantity FROM orders o, orders f "
                     "WHERE o.order_id = 301 AND f.order_id = " +
                     first_order),
        (Rows{{"t", "open", "N", "1"}}))
        << "the new order, of the first order's customer, with the initial values";
    EXPECT_TRUE(server.execute("DROP TABLE orders; DROP TABLE customers"));
}

}  // namespace
