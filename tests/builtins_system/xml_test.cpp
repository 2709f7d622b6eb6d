// XMLParseFile and XMLParseString with the provider made when the XML companion is absent, their
// argument errors and the error text built from a parser's error information. Documents checked by
// the shipped companion: tests/xml_parse.
#include "tests/builtins_system/system_fixture.h"

#include "foundation/companions.h"

namespace qwt {
namespace {

// An error-information object of the test: each part given (0) when set, else E_FAIL.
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
    long STDMETHODCALLTYPE GetKind(long* kind) override
    {
        *kind = 1;
        return S_OK;
    }
    long STDMETHODCALLTYPE GetErrorMessage(const char** text) override
    {
        *text = message;
        return message ? S_OK : E_FAIL;
    }
    long STDMETHODCALLTYPE GetSystemId(const char** text) override
    {
        *text = system_id;
        return system_id ? S_OK : E_FAIL;
    }
    long STDMETHODCALLTYPE GetLine(long* out) override
    {
        *out = line;
        return line > 0 ? S_OK : E_FAIL;
    }
    long STDMETHODCALLTYPE GetColumn(long* out) override
    {
        *out = column;
        return column > 0 ? S_OK : E_FAIL;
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
        qw::foundation::set_companion_folder(nullptr);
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
    // The program's folder holds the companion: a folder without it stands for a runtime that lacks it.
    qw::foundation::set_companion_folder("C:\\without_the_xml_companion");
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

}  // namespace
}  // namespace qwt
