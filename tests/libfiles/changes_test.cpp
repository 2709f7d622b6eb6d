// Readers that keep a library open skip the header check while the file's change word stands:
// they must still see every writer, one of another thread or of another process (this program
// run again as the writer), and a file changed while their handle was closed.
#include "tests/libfiles/fixture.h"

#include <thread>

namespace {

using Changes = libtest::LibraryTest;

const char kWriteVariable[] = "QW_LIBTEST_CHILD_WRITES";

// The writer of another process: run by WriterOfAnotherProcessIsSeen with the library's path in
// the environment; it replaces "a.udo" and adds "b.udo".
TEST_F(Changes, ChildWriter)
{
    char target[MAX_PATH];
    if (!GetEnvironmentVariableA(kWriteVariable, target, MAX_PATH)) GTEST_SKIP() << "run by another test";
    LMI_LIBRARY* writer = LMI_OpenLibrary(storage, target, LMI_MODE_WRITE, 0);
    ASSERT_NE(writer, nullptr);
    write_entry(writer, "a.udo", libtest::pattern(1500, 3));
    write_entry(writer, "b.udo", "from the child");
    ASSERT_EQ(LMI_CloseLibrary(writer), LMI_OK);
}

TEST_F(Changes, WriterOfAnotherProcessIsSeen)
{
    std::string p = make_library("shared.qwl", {{"a.udo", "old"}});
    LMI_LIBRARY* reader = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(reader, nullptr);
    // Checked once and read several times: the reader trusts its directory from here on.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(read_entry(reader, "a.udo"), "old");

    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    std::string command = std::string("\"") + self + "\" --gtest_filter=Changes.ChildWriter";
    ASSERT_TRUE(SetEnvironmentVariableA(kWriteVariable, p.c_str()));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableA(kWriteVariable, nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_EQ(code, 0u) << "the child's writes";

    EXPECT_EQ(read_entry(reader, "a.udo"), libtest::pattern(1500, 3));
    EXPECT_EQ(read_entry(reader, "b.udo"), "from the child");
    EXPECT_EQ(names(reader), (std::vector<std::string>{"a.udo", "b.udo"}));
    LMI_CloseLibrary(reader);
}

TEST_F(Changes, WriterOfAnotherThreadIsSeen)
{
    std::string p = make_library("threads.qwl", {{"a.udo", "old"}});
    LMI_LIBRARY* reader = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(read_entry(reader, "a.udo"), "old");
    for (int round = 1; round <= 3; ++round) {
        std::string content = libtest::pattern(600 * round, round);
        std::thread([&] {
            qwstg_context* own = qwstg_begin(0);
            LMI_LIBRARY* writer = LMI_OpenLibrary(own, p.c_str(), LMI_MODE_WRITE, 0);
            ASSERT_NE(writer, nullptr);
            write_entry(writer, "a.udo", content);
            write_entry(writer, ("n" + std::to_string(round) + ".udo").c_str(), "x");
            LMI_CloseLibrary(writer);
            qwstg_end(own);
        }).join();
        SCOPED_TRACE(round);
        EXPECT_EQ(read_entry(reader, "a.udo"), content);
        EXPECT_EQ(names(reader).size(), static_cast<size_t>(1 + round));
    }
    LMI_CloseLibrary(reader);
}

}  // namespace
