// The demo application end to end, as a person meets it: bin/demo.exe started as a process of
// its own beside the runtime, on a database folder of the test's. Its window and controls are
// found from outside, its menu items chosen by their commands, its message boxes answered by
// their buttons; afterwards the test opens the SQLite file itself (its own SQLite library, not
// the runtime's driver) and checks what the demo left there, and the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kTimeoutMs = 60000;
constexpr DWORD kPollMs = 100;
constexpr const char* kWindowClass = "FNWND390";
constexpr const char* kTitle = "Quillenworks orders";
// The menu's items by their commands: the session's ordinary items take 10001 on, in the order of
// the menu (File: Exit).
constexpr UINT kExit = 10001;

// A folder of its own beside the test program (not the shared temporary folder other test
// programs clean up), removed with what is in it.
class Folder {
public:
    Folder()
    {
        static int made = 0;
        char full[MAX_PATH];
        const std::string name = "demo_test_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++made);
        GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
        path_ = full;
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~Folder()
    {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

struct WindowSearch {
    DWORD pid;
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
    if (pid != s->pid || !IsWindowVisible(w) || lstrcmpiA(name, s->cls) != 0 || (s->title && lstrcmpA(text, s->title) != 0))
        return TRUE;
    s->found = w;
    return FALSE;
}

// The demo's process, ended with the test whichever way the test leaves.
class Demo {
public:
    explicit Demo(const std::string& arguments)
    {
        std::string line = "\"demo.exe\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
    }
    ~Demo()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool started() const { return started_ != 0; }
    bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // The first visible top-level window of the process of the class (and title, when given).
    HWND find(const char* cls, const char* title = nullptr) const
    {
        WindowSearch search{process_.dwProcessId, cls, title, nullptr};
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
    // The exit code once the process ended (99 when it did not end in time).
    DWORD exit_code() const
    {
        DWORD code = 99;
        if (WaitForSingleObject(process_.hProcess, kTimeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION process_ = {};
    BOOL started_ = FALSE;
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

// Waits until the SQLite file is there and opens (a busy machine may be slow to show what the
// demo's process wrote before it ended).
bool database_ready(const std::string& file)
{
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
        sqlite3* db = nullptr;
        const bool opened = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES &&
                            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (opened)
            return true;
        Sleep(kPollMs);
    }
    return false;
}

// The test's own reading of an SQLite file: each row's columns as texts ("<null>" for null).
using Rows = std::vector<std::vector<std::string>>;
Rows query(const std::string& file, const std::string& sql)
{
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* t = sqlite3_column_text(st, c);
            row.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
std::string single(const std::string& file, const std::string& sql)
{
    const Rows r = query(file, sql);
    return r.size() == 1 && r[0].size() == 1 ? r[0][0] : "<no single value>";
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

    query(db, "DELETE FROM orders WHERE order_id = 300");
    {
        Demo demo(folder.path());
        HWND window = demo.main_window();
        ASSERT_NE(window, nullptr);
        PostMessageA(window, WM_COMMAND, kExit, 0);
        EXPECT_EQ(demo.exit_code(), 0u);
    }
    EXPECT_EQ(single(db, "SELECT count(*) FROM orders"), "299") << "nothing seeded again";
}

// A database that cannot be opened (its folder, a path of the host, does not exist) is reported
// in a message box with the database's own text, and the demo ends with exit code 1 once the box
// is answered.
TEST(Demo, ADatabaseThatCannotBeOpenedIsReported)
{
    Demo demo("/nonexistent/qwdemo");
    ASSERT_TRUE(demo.started());
    HWND box = demo.wait_for("#32770", kTitle);
    ASSERT_NE(box, nullptr) << "the message box";
    const std::string text = box_text(box);
    EXPECT_NE(text.find("The orders database could not be opened:"), std::string::npos) << text;
    EXPECT_NE(text.find("SQLite"), std::string::npos) << "the driver's own text\n" << text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(demo.exit_code(), 1u);
    EXPECT_EQ(demo.find(kWindowClass, kTitle), nullptr) << "no orders window";
}

}  // namespace
