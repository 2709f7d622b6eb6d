// An application that checks XML documents, end to end: a builder-made executable, made from the
// runtime folder's own launcher template, lies in a folder of its own and runs as a process of its
// own that finds the runtime on the program search path (the runtime folder, as scripts/run runs
// an application). Its open event runs
//     file_text = "unset"; string_text = "unset"
//     file_answer = XMLParseFile(commandline, ref file_text)
//     string_answer = XMLParseString("<root><item a='1'/></root>", ref string_text)
//     file = FileOpen(commandline + ".txt", line mode, write, lock, append)
//     FileWrite(file, file_text); FileWrite(file, string_text); FileClose(file)
//     message.longparam = (file_answer + 2) * 10 + string_answer + 2
// so the exit code carries both answers and the file both error texts. System functions by their
// rows: FileClose 47, FileOpen 54, FileWrite 64, XMLParseFile 385, XMLParseString 401.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/message_application.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/temp_folder.h"

namespace {

qwlib::Library checking_application()
{
    // The shared variables after the Message object's, and the open event's locals.
    enum : uint16_t { kFileText = qwlib::kFirstSharedVariable, kStringText, kFileAnswer, kStringAnswer };
    enum : uint16_t { kCommandLine, kFile };
    const auto op = [](const char* name, int index) {
        return std::string(" ") + name + " " + std::to_string(index) + "\n";
    };
    const std::string file = op("SM_PUSH_LOCAL_VAR", kFile);
    qwlib::MessageApplication app{"xmlapp"};
    for (const uint16_t text : {kFileText, kStringText})
        app.open += op("SM_PUSH_SHARED_VAR_LV", text) +
                    " SM_PUSH_CONST_STRING string(unset)\n SM_ASSIGN_STRING 0\n";
    app.open += op("SM_PUSH_SHARED_VAR_LV", kFileAnswer) + op("SM_PUSH_LOCAL_VAR", kCommandLine) +
                op("SM_PUSH_SHARED_VAR_RP", kFileText) + qwlib::system_call(385, 2) + " SM_ASSIGN_LONG 0\n";
    app.open += op("SM_PUSH_SHARED_VAR_LV", kStringAnswer) +
                " SM_PUSH_CONST_STRING string(<root><item a='1'/></root>)\n" +
                op("SM_PUSH_SHARED_VAR_RP", kStringText) + qwlib::system_call(401, 2) + " SM_ASSIGN_LONG 0\n";
    app.open += op("SM_PUSH_LOCAL_VAR_LV", kFile) + op("SM_PUSH_LOCAL_VAR", kCommandLine) +
                " SM_PUSH_CONST_STRING string(.txt)\n SM_CAT_STRING\n SM_POP_POP\n" +
                " SM_PUSH_CONST_INT 0\n SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 0\n SM_PUSH_CONST_INT 0\n" +
                qwlib::system_call(54, 5) + " SM_ASSIGN_INT 0\n";
    for (const uint16_t text : {kFileText, kStringText})
        app.open += file + op("SM_PUSH_SHARED_VAR", text) + qwlib::system_call(64, 2) + " SM_POP\n";
    app.open += file + qwlib::system_call(47, 1) + " SM_POP\n";
    app.open += qwlib::set_exit_code(
                    op("SM_PUSH_SHARED_VAR", kFileAnswer) + " SM_PUSH_CONST_LONG 2L\n SM_ADD_LONG\n" +
                    " SM_PUSH_CONST_LONG 10L\n SM_MULT_LONG\n" + op("SM_PUSH_SHARED_VAR", kStringAnswer) +
                    " SM_ADD_LONG\n SM_PUSH_CONST_LONG 2L\n SM_ADD_LONG\n") +
                " SM_RETURN 0 0";
    qwlib::LookupEntry local_file;
    local_file.name = "file";
    local_file.type = qwlib::T_INT;
    local_file.flags = 0x0500;
    app.open_locals.push_back(local_file);
    const struct {
        const char* name;
        uint16_t type, flags;
    } variables[] = {{"file_text", qwlib::T_STRING, 0x0D01},
                     {"string_text", qwlib::T_STRING, 0x0D01},
                     {"file_answer", qwlib::T_LONG, 0x1D00},
                     {"string_answer", qwlib::T_LONG, 0x1D00}};
    for (const auto& v : variables) {
        qwlib::LookupEntry e;
        e.name = v.name;
        e.type = v.type;
        e.flags = v.flags;
        app.variables.push_back(e);
    }
    return app.library();
}

std::string runtime_folder()
{
    char path[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(GetModuleHandleA("qwcore.dll"), path, sizeof path);
    const std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

TEST(XmlApplication, ChecksAFileAndATextWithTheShippedCompanion)
{
    const std::string folder = qwt::make_temp_folder("qw_xml_app_");
    const std::string exe = folder + "xmlapp.exe";
    ASSERT_TRUE(
        qwlib::write_executable(exe, qwlib::read_file(runtime_folder() + "qwlaunch.exe"), checking_application()));
    // An element opened on line 2 and never closed: the document ends inside it, just behind "two".
    const std::string document = folder + "order.xml";
    {
        HANDLE h = CreateFileA(document.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        const char text[] = "<order>\n<open>two";
        DWORD written = 0;
        WriteFile(h, text, sizeof text - 1, &written, nullptr);
        CloseHandle(h);
    }
    const qwlib::ChildRun run = qwlib::run_executable(exe, document);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 12u) << "XMLParseFile -1, XMLParseString 0";

    const std::string texts = qwt::file_bytes(document + ".txt");
    const std::string title = "Error parsing XML document:\r\n";
    const std::string ends = "\r\n" + document + ", Line: 2, Position: 10.\r\n\r\n";  // and the empty text
    EXPECT_EQ(texts.rfind(title, 0), 0u) << texts;
    ASSERT_GT(texts.size(), title.size() + ends.size() + 2) << "the parser's message is missing: " << texts;
    EXPECT_EQ(texts.substr(texts.size() - ends.size()), ends) << texts;
    qwt::remove_temp_folder(folder);
}

}  // namespace
