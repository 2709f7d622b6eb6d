// The scripted dump of grid message 1362: what the settings file asks for, and nothing while the
// switch is off or when another thread sends the message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <atomic>
#include <thread>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/file_bytes.h"

namespace {

// The fixture turns the dump on through a view hook and sends its output to a file in the temp
// folder. Each test writes a command's settings, sends the message to a grid window, and judges by
// the answer and by whether the output file exists and what it holds. Hooks and settings outlive a
// test, so the destructor puts them back.
constexpr char kIni[] = "mtqarfi.ini";
constexpr UINT kDump = 1362;

std::string outputPath()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "qw_dump_output.txt";
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class ScriptedDump : public ::testing::Test {
protected:
    ScriptedDump()
    {
        // Starts from the current hooks so that only the switch changes; the exchange hands back
        // the previous set for restoring.
        RF_VIEW_HOOKS rows = rfViewHooks();
        rows.scripted_dump_enabled = [] { return 1; };
        saved_ = rfViewExchangeHooks(rows);
        // A file left by an aborted run would upset the checks that no output was written.
        DeleteFileA(outputPath().c_str());
        set("Output", "Filename", outputPath().c_str());
    }
    ~ScriptedDump() override
    {
        rfViewExchangeHooks(saved_);
        // A null key removes the whole section, so no row or command carries over into the next
        // test.
        for (const char* section : {"Describe", "Item", "Save", "Output"})
            WritePrivateProfileStringA(section, nullptr, nullptr, kIni);
        DeleteFileA(outputPath().c_str());
    }
    // With a bare file name the profile calls use the Windows directory, not the working folder.
    static void set(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileStringA(section, key, value, kIni);
    }
    RF_VIEW_HOOKS saved_;
    qwt::GridHost host;
};

TEST_F(ScriptedDump, EachCommandWritesItsOutput)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    HWND w = grid.window();
    set("Describe", "Command", "rowframe.units");
    EXPECT_EQ(SendMessageA(w, kDump, 1, 0), 0);
    EXPECT_EQ(qwt::file_bytes(outputPath()), "0");
    DeleteFileA(outputPath().c_str());
    set("Item", "Row", "0");
    set("Item", "Column", "1");
    EXPECT_EQ(SendMessageA(w, kDump, 2, 0), RF_E_NO_GRID);
    EXPECT_FALSE(exists(outputPath()));
    set("Item", "Row", "2");
    EXPECT_EQ(SendMessageA(w, kDump, 2, 0), 0);
    EXPECT_EQ(qwt::file_bytes(outputPath()), "r2");
    DeleteFileA(outputPath().c_str());
    // The answer is 0 as for a successful command, so only the absent file shows that nothing was
    // written.
    EXPECT_EQ(SendMessageA(w, kDump, 7, 0), 0) << "any other command";
    EXPECT_FALSE(exists(outputPath()));
}

// The replacement save_as captures nothing and passes its arguments out through these globals.
long g_save_type = 0;
std::string g_save_file;

TEST_F(ScriptedDump, SaveGoesToTheSaveAsOperation)
{
    RF_DATA_HOOKS data = rfDataHooks();
    data.save_as = [](RF_INSTANCE*, long type, const char* file) -> long {
        g_save_type = type;
        g_save_file = file;
        return 1;
    };
    // The fixture restores only the view hooks, so this test must put the data hooks back itself.
    RF_DATA_HOOKS saved = rfDataExchangeHooks(data);
    qwt::GridWindow grid(host, gw::kSyntax);
    set("Save", "Filename", "c:\\out.txt");
    set("Save", "Type", "2");
    set("Save", "Headings", "1");
    EXPECT_EQ(SendMessageA(grid.window(), kDump, 3, 0), 0);
    // Type 2 with Headings 1 arrives as the single number -3.
    EXPECT_EQ(g_save_type, -3);
    EXPECT_EQ(g_save_file, "c:\\out.txt");
    EXPECT_TRUE(exists(outputPath()));
    EXPECT_EQ(qwt::file_bytes(outputPath()), "");
    rfDataExchangeHooks(saved);
}

TEST_F(ScriptedDump, SwitchOffOrAnotherThreadDoesNothing)
{
    qwt::GridWindow grid(host, gw::kSyntax);
    set("Describe", "Command", "rowframe.units");
    // -9 means no answer yet; the loop below ends once the send has returned.
    std::atomic<LRESULT> answer{-9};
    std::thread other([&] { answer = SendMessageA(grid.window(), kDump, 1, 0); });
    // A message sent from another thread is delivered only while this one retrieves messages, so
    // joining first would deadlock.
    while (answer == -9) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(exists(outputPath()));
    // Now the sending thread is the window's own, leaving the switch as the only reason for no
    // output.
    rfViewExchangeHooks(saved_);
    EXPECT_EQ(SendMessageA(grid.window(), kDump, 1, 0), 0);
    EXPECT_FALSE(exists(outputPath()));
}

} // namespace
