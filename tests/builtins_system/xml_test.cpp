// XMLParseFile and XMLParseString with the provider made when the parser library is absent, their
// argument errors, the error text built from a parser's error information, and documents checked
// over the XML wrapper library's stand-in, which parses with the platform's SAX reader.
#include "tests/builtins_system/system_fixture.h"

#include "foundation/companions.h"

namespace qwt {
namespace {

// An error-information object of the test: each part given when set.
class ErrorInfo final : public QwXMLErrorInfo {
public:
    const char* message = nullptr;
    const char* system_id = nullptr;
    long line = 0, column = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    long STDMETHODCALLTYPE GetErrorMessage(const char** text) override
    {
        *text = message;
        return message != nullptr;
    }
    long STDMETHODCALLTYPE GetSystemId(const char** text) override
    {
        *text = system_id;
        return system_id != nullptr;
    }
    long STDMETHODCALLTYPE GetLine(long* out) override
    {
        *out = line;
        return line > 0;
    }
    long STDMETHODCALLTYPE GetColumn(long* out) override
    {
        *out = column;
        return column > 0;
    }
};

struct Box {
    std::string text, caption;
    UINT style;
};
std::vector<Box> g_boxes;
int QWAPI record_box(HWND, const char* text, const char* caption, UINT style)
{
    g_boxes.push_back({text, caption, style});
    return IDOK;
}

class Xml : public SystemBuiltins {
protected:
    void SetUp() override
    {
        SystemBuiltins::SetUp();
        saved_ = osSetMessageBoxOwnerHook(record_box);
        g_boxes.clear();
    }
    void TearDown() override
    {
        osSetMessageBoxOwnerHook(saved_);
        SystemBuiltins::TearDown();
    }
    OT_DATA_NODE scheme(long value) const { return {static_cast<unsigned long>(value), OT_FLAGS_ENUM_CONST, 0x4100}; }
    OS_MESSAGEBOX_OWNER_HOOK saved_ = nullptr;
};

TEST_F(Xml, ArgumentErrors)
{
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> args;
    } cases[] = {
        {"a fourth boolean", {string_("<a/>"), bool_(true), bool_(false), bool_(true), bool_(false)}},
        {"scheme 3", {string_("<a/>"), scheme(3)}},
        {"an integer", {string_("<a/>"), int_(1)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(as_long(call(fnXMLParseString, c.args)), -2) << c.what;
        EXPECT_EQ(as_long(call(fnXMLParseFile, c.args)), -2) << c.what;
    }
    const OT_RETURN_VAL null = call(fnXMLParseString, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_long(null), -2);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Xml, WithoutTheParserLibraryTheServiceTextGoesToTheVariableOrABox)
{
    auto errors = variable(string_("old"));
    EXPECT_EQ(as_long(call(fnXMLParseString, {string_("<a/>"), by_ref(*errors), scheme(1), bool_(true)})), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(errors->node.data)),
              "Error initializing XML Service.\nPlease check whether XML parser libraries can be located in the "
              "path.\r\n");
    EXPECT_TRUE(g_boxes.empty());

    EXPECT_EQ(as_long(call(fnXMLParseFile, {string_("doc.xml")})), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "XML Parsing Error");
    EXPECT_EQ(g_boxes[0].style, static_cast<UINT>(MB_TASKMODAL | MB_ICONERROR));
    EXPECT_EQ(g_boxes[0].text.find("Error initializing XML Service."), 0u);
}

TEST_F(Xml, TheErrorTextFromTheErrorInformation)
{
    ErrorInfo info;
    info.message = "unexpected end";
    info.system_id = "doc.xml";
    info.line = 3;
    info.column = 7;
    const char* title = "Error parsing XML document:";
    const struct {
        const char* message;
        const char* system_id;
        long line;
        const char* expected;
    } cases[] = {
        {"unexpected end", "doc.xml", 3, "Error parsing XML document:\r\nunexpected end\r\ndoc.xml, Line: 3, Position: 7."},
        {nullptr, "doc.xml", 3, "Error parsing XML document:\r\ndoc.xml, Line: 3, Position: 7."},
        {"unexpected end", nullptr, 3, "Error parsing XML document:\r\nunexpected end\r\nLine: 3, Position: 7."},
        {"unexpected end", "doc.xml", 0, "Error parsing XML document:\r\nunexpected end\r\ndoc.xml, "},
    };
    for (const auto& c : cases) {
        info.message = c.message;
        info.system_id = c.system_id;
        info.line = c.line;
        char* text = FN_XMLErrorText(s(), title, &info, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected);
        qwstg_fee(s()->storage, text);
    }
    char* unknown = FN_XMLErrorText(s(), "", nullptr, 0);
    EXPECT_STREQ(unknown, "Unknown error in XML parser.");
    qwstg_fee(s()->storage, unknown);
}

// The XML wrapper library's stand-in (bin/xmlstandin) stands for the runtime's companion while a
// test runs: the parse built-ins check documents with the platform's SAX reader behind it.
class XmlParser : public Xml {
protected:
    void SetUp() override
    {
        Xml::SetUp();
        char folder[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, folder, MAX_PATH);
        ASSERT_GT(n, 0u);
        *strrchr(folder, '\\') = 0;
        qw::foundation::set_companion_folder((std::string(folder) + "\\xmlstandin").c_str());
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "qwxml" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const std::string& f : files_)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(folder_.c_str());
        qw::foundation::set_companion_folder(nullptr);
        Xml::TearDown();
    }
    std::string file(const char* name, const std::string& text)
    {
        const std::string path = folder_ + "\\" + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(h);
        files_.push_back(path);
        return path;
    }
    std::string folder_;
    std::vector<std::string> files_;
};

// An element opened on line 3 and never closed: the document ends in it. The parser places the
// error just behind the start tag that was left open ("<open>", 6 characters), at column 7.
const char kUnclosed[] = "<root>\n<item>one</item>\n<open>two";
const char kUnclosedEnd[] = ", Line: 3, Position: 7.";

TEST_F(XmlParser, DocumentsAreCheckedByARealParser)
{
    std::string large = "<list>";
    while (large.size() < (1u << 20))
        large += "<item n=\"1\">a value &amp; another</item>\n";
    large += "</list>";
    const std::string well_formed = "<?xml version=\"1.0\"?>\n<root>\n<item>one</item>\n</root>\n";
    const std::string missing = folder_ + "\\missing.xml";
    struct Case {
        const char* what;
        bool from_file;
        std::string document;  // the text, or the file's name
        long answer;
        std::string begins, ends;  // of the error variable's text
    } cases[] = {
        {"a well-formed text", false, well_formed, 0, "", ""},
        {"a text of a megabyte", false, large, 0, "", ""},
        {"a well-formed file", true, file("good.xml", well_formed), 0, "", ""},
        {"an unclosed element", false, kUnclosed, -1, "Error parsing XML document:\r\n", kUnclosedEnd + 2},
        {"a file with an unclosed element", true, file("bad.xml", kUnclosed), -1, "Error parsing XML document:\r\n",
         folder_ + "\\bad.xml" + kUnclosedEnd},
        {"an empty text", false, "", -1, "Error parsing XML document:\r\n", ""},
        {"a file that does not exist", true, missing, -1, "Error parsing XML document:\r\n", missing + ", "},
    };
    const HMODULE before = GetModuleHandleA("qwxerces90.dll");
    ASSERT_EQ(before, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto errors = variable(string_("old"));
        const OT_RETURN_VAL r = call(c.from_file ? fnXMLParseFile : fnXMLParseString,
                                     {string_(c.document.c_str()), by_ref(*errors)});
        EXPECT_EQ(as_long(r), c.answer);
        const std::string text = reinterpret_cast<const char*>(errors->node.data);
        EXPECT_EQ(text.substr(0, c.begins.size()), c.begins) << text;
        EXPECT_GE(text.size(), c.begins.size() + c.ends.size()) << text;
        if (text.size() >= c.ends.size()) {
            EXPECT_EQ(text.substr(text.size() - c.ends.size()), c.ends) << text;
        }
        if (c.answer != 0) {
            EXPECT_GT(text.size(), c.begins.size() + c.ends.size() + 2) << "the parser's message: " << text;
        } else {
            EXPECT_EQ(text, "");
        }
        EXPECT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr) << "the library is let go after the built-in";
    }
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(XmlParser, WithoutTheVariableTheErrorShowsInOneBox)
{
    EXPECT_EQ(as_long(call(fnXMLParseString, {string_(kUnclosed)})), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "XML Parsing Error");
    EXPECT_EQ(g_boxes[0].text.find("Error parsing XML document:\r\n"), 0u);
    EXPECT_NE(g_boxes[0].text.find("Line: 3, Position: 7."), std::string::npos) << g_boxes[0].text;
    // A fourth boolean is refused before anything is parsed.
    EXPECT_EQ(as_long(call(fnXMLParseString, {string_(kUnclosed), bool_(true), bool_(false), bool_(true), bool_(false)})),
              -2);
    EXPECT_EQ(g_boxes.size(), 1u);
}

}  // namespace
}  // namespace qwt
