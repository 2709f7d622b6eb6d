// The SMI trace object: option texts, the lines it writes to its log file, hex dumps and the
// could-not-find line of a missing message.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "remote/remote.h"

namespace {

// A log left by an earlier run is deleted, since the tests compare whole files. GetTempPathA
// returns the folder with a closing backslash, so the leaf can be appended directly.
std::string temp_log(const char* leaf)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + leaf;
    DeleteFileA(path.c_str());
    return path;
}

// Binary mode keeps the carriage returns that the expected texts contain. A file that does not
// exist reads as an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Holds one reference for a scope. A new SMI_TRACE counts from zero, so AddRef makes it 1 and the
// Release at the scope's end destroys it. The tests read the log after that point, when the file
// has been closed.
struct Trace {
    SMI_TRACE* t = new SMI_TRACE;
    Trace() { t->AddRef(); }
    ~Trace() { t->Release(); }
};

}  // namespace

TEST(SmiTrace, OptionTexts)
{
    struct Case {
        const char* text;
        long rc;
        // Checked for refused texts as well: parsing goes from left to right, and options before
        // the fault keep their effect.
        unsigned long flags;
    };
    // The flags add up: SmiCalls is 0x40 and RefCount 0x20, together 0x60, and with Console's
    // 0x10000 SmiCalls gives 0x10040. Blanks and commas separate options, a semicolon is refused,
    // and an unknown name is passed over.
    const Case cases[] = {
        {"", SMI_S_OK, 0},
        {"all=1", SMI_S_OK, 0xFFF8FFFF},
        {"All=0", SMI_S_OK, 0},
        {"RefCount=1 SmiCalls=1", SMI_S_OK, 0x60},
        {"SmiCalls=1,Console=1", SMI_S_OK, 0x10040},
        {"Level=1", SMI_S_OK, 0x1001E},
        {"Unknown=5, Memory=1", SMI_S_OK, 0x2},
        {"Memory=65536", SMI_S_OK, 0},          // only the low 16 bits of a value count
        {"Memory=1, Log=1", SMI_E_FAIL, 0x2},   // a file name must be quoted; what came before stays
        {"Memory 1", SMI_E_FAIL, 0},
        {"Memory=1; Connection=1", SMI_E_FAIL, 0x2},
    };
    for (const Case& c : cases) {
        // A new object for each text, so that no flags carry over from the case before.
        Trace trace;
        EXPECT_EQ(c.rc, trace.t->SetOptions(c.text)) << c.text;
        EXPECT_EQ(c.flags, trace.t->Flags()) << c.text;
        // The text is kept as given, even when it was refused.
        EXPECT_STREQ(c.text, trace.t->Options());
    }
}

TEST(SmiTrace, LinesGoToTheLogWithIndentationAndByCategory)
{
    const std::string path = temp_log("qw_smi_trace_lines.log");
    {
        Trace trace;
        const std::string options = "Memory=1, Log=\"" + path + "\"";
        ASSERT_EQ(SMI_S_OK, trace.t->SetOptions(options.c_str()));
        // Connection is not among the options, so this line must be missing from the file.
        trace.t->Printf(SMI_TRACE_CONNECTION, "not wanted\r\n");
        trace.t->Printf(SMI_TRACE_MEMORY, "a %d\r\n", 1);
        // Indent tells whether it had an effect: 1 for the selected category, 0 for the other. So
        // one Outdent is enough to return to the margin.
        EXPECT_EQ(1, trace.t->Indent(SMI_TRACE_MEMORY));
        EXPECT_EQ(0, trace.t->Indent(SMI_TRACE_SMI_CALLS));
        // Errors are written although the options name Memory alone, and they take the current
        // indentation.
        trace.t->Message(SMI_TRACE_ERRORS, SMI_MSG_PROPERTY, "__DriverName", "Winsock");
        // No message has this number, so the could-not-find line appears in its place. It ends in
        // a bare newline, unlike the others.
        trace.t->Message(SMI_TRACE_MEMORY, 26311);
        trace.t->Outdent(SMI_TRACE_MEMORY);
        trace.t->Printf(SMI_TRACE_ERRORS, "b\r\n");
    }
    EXPECT_EQ("a 1\r\n"
              "  SMI      Property: __DriverName='Winsock'\r\n"
              "  ************* Could not find trace message (26311) *****************\n"
              "b\r\n",
              read_file(path));
    DeleteFileA(path.c_str());
}

TEST(SmiTrace, NoOptionsCreateNoFileAndRefCountLinesNameTheObject)
{
    const std::string path = temp_log("qw_smi_trace_refs.log");
    Trace none;
    EXPECT_EQ(SMI_S_OK, none.t->SetOptions(""));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    {
        // A plain pointer instead of the holder, because the counts returned are themselves
        // checked: 1, then 0, which ends the object and closes the log.
        auto* t = new SMI_TRACE;
        const std::string options = "RefCount=1,Log='" + path + "'";
        ASSERT_EQ(SMI_S_OK, t->SetOptions(options.c_str()));
        EXPECT_EQ(1u, t->AddRef());
        EXPECT_EQ(0u, t->Release());
    }
    // The trace's address varies; compare the fixed parts of both lines.
    const std::string log = read_file(path);
    EXPECT_EQ(0u, log.find("SMI   AddRef  SMI_TRACE("));
    EXPECT_NE(std::string::npos, log.find(") refCount(1)\r\nSMI   Release SMI_TRACE("));
    // The last match has to end exactly at the end of the file, so nothing follows the Release
    // line.
    EXPECT_EQ(log.size() - strlen(") refCount(0)\r\n"), log.rfind(") refCount(0)\r\n"));
    DeleteFileA(path.c_str());
}

TEST(SmiTrace, HexDumpOfTwentyBytes)
{
    const std::string path = temp_log("qw_smi_trace_dump.log");
    // Twenty bytes make one full row of 16 and a short one of 4. The text column shows the blank
    // and the '-' as dots too, just like 0x00, 0xFF and 0x0A.
    const unsigned char bytes[20] = {'S', 'M', 'I', 'm', 's', 'g', '0', '9', ' ', 0x00, 0xFF, '-', 'a', 'b', 'c', 'd',
                                     'X', 0x0A, 'y', 'Z'};
    char header[64];
    // The header contains the array's address, which differs between runs, so it is built here.
    snprintf(header, sizeof header, "\r\nHexdump 0x%lx for 20 bytes\r\n", reinterpret_cast<unsigned long>(bytes));
    {
        Trace trace;
        const std::string options = "SendData=1,Log=\"" + path + "\"";
        ASSERT_EQ(SMI_S_OK, trace.t->SetOptions(options.c_str()));
        // Just SendData is selected, so this call writes nothing and the file holds a single dump.
        trace.t->HexDump(SMI_TRACE_RECV_DATA, bytes, sizeof bytes);
        trace.t->HexDump(SMI_TRACE_SEND_DATA, bytes, sizeof bytes);
    }
    // The short row is padded to the width of a full one, so that the hex columns line up.
    EXPECT_EQ(std::string(header) +
                  "SMImsg09....abcd 53 4d 49 6d 73 67 30 39 20 00 ff 2d 61 62 63 64\r\n"
                  "X.yZ             58 0a 79 5a\r\n",
              read_file(path));
    DeleteFileA(path.c_str());
}
