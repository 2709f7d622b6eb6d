// A printing application, end to end: a builder-made executable started as a process of its own
// beside qwcore.dll, whose open event prints an invoice of two pages on Wine's PostScript printer
// (the printer the fixture set up) into the file its command line names, and leaves PrintClose's
// answer in the Message object's long parameter, its exit code. The host-side check then reads
// the file's texts back with Ghostscript.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/message_application.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/file_bytes.h"

namespace {

// The application: its create routine makes its Message object (the global variable "message");
// its open event runs
//     SetPrinter("QwTest PostScript<TAB>wineps.drv<TAB>" + commandline)
//     job = PrintOpen("Invoice")
//     Print(job, "First line of the invoice"); Print(job, "Second line")
//     PrintPage(job); Print(job, "Third line on page two")
//     message.longparam = PrintClose(job)
// System functions by their rows: Print 214, PrintClose 220, SetPrinter 232, PrintOpen 237,
// PrintPage 240.
qwlib::Library printing_application()
{
    enum : uint16_t { kCommandLine, kJob };  // the open event's locals
    const auto text = [](const std::string& t) { return " SM_PUSH_CONST_STRING string(" + t + ")\n"; };
    const std::string job = " SM_PUSH_LOCAL_VAR " + std::to_string(kJob) + "\n";
    const auto print = [&](const std::string& line) {
        return job + text(line) + qwlib::system_call(214, 2) + " SM_POP\n";
    };

    qwlib::MessageApplication app{"printapp"};
    app.open = text("QwTest PostScript\twineps.drv\t") + " SM_PUSH_LOCAL_VAR " + std::to_string(kCommandLine) +
               "\n SM_CAT_STRING\n SM_POP_POP\n" + qwlib::system_call(232, 1) + " SM_POP\n";
    app.open += " SM_PUSH_LOCAL_VAR_LV " + std::to_string(kJob) + "\n" + text("Invoice") +
                qwlib::system_call(237, 1) + " SM_ASSIGN_LONG 0\n";
    app.open += print("First line of the invoice") + print("Second line");
    app.open += job + qwlib::system_call(240, 1) + " SM_POP\n";
    app.open += print("Third line on page two");
    app.open += qwlib::set_exit_code(job + qwlib::system_call(220, 1) + " SM_CNV_INT_TO_LONG 1\n") +
                " SM_RETURN 0 0";
    qwlib::LookupEntry local_job;
    local_job.name = "job";
    local_job.type = qwlib::T_LONG;
    local_job.flags = 0x1D00;  // a long of its own, 0
    app.open_locals.push_back(local_job);
    return app.library();
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PrintingApplication, PrintsTwoPagesIntoTheFileOfItsCommandLineAndEndsWithPrintClosesAnswer)
{
    const std::string exe = "printapp_" + std::to_string(GetCurrentProcessId()) + ".exe";
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), printing_application()));
    char path[MAX_PATH];
    GetFullPathNameA("qwps_app_invoice.ps", MAX_PATH, path, nullptr);
    DeleteFileA(path);
    const qwlib::ChildRun run = qwlib::run_executable(exe, path);
    DeleteFileA(exe.c_str());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << "PrintClose's answer";

    const std::string ps = qwt::file_bytes(path);
    ASSERT_FALSE(ps.empty()) << path;
    EXPECT_NE(ps.find("%%Title: Invoice"), std::string::npos);
    EXPECT_EQ(count(ps, "%%Page: "), 2u);
}

}  // namespace
