// XMLParseFile and XMLParseString as an application reaches them: this program lies in a folder
// of its own and finds qwcore.dll on the program search path, in the build's runtime folder (as
// scripts/run runs an application), whose XML service provider loads the shipped XML companion
// from there. Documents of several encodings, the validation schemes with a DTD and a schema, the
// three option flags, the errors of broken documents and of files that do not exist, and what a
// document cannot make the parser do: read an external entity it was not asked to, or expand
// entities without end. The memory a large document takes is measured in a process of its own
// (XmlParseMemory, its own CTest entry).
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <fstream>
#include <string>
#include <vector>

#include "builtins/system/system_builtins.h"
#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/sysclasses/dll_session.h"

namespace {

constexpr unsigned short kSchemeType = 0x4100;  // the validation-scheme enumeration
const char kTitle[] = "Error parsing XML document:\r\n";

std::vector<std::string> g_boxes;
int QWAPI record_box(HWND, const char* text, const char* caption, UINT)
{
    g_boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

std::string module_path(const char* name)
{
    char path[MAX_PATH] = "";
    const HMODULE module = GetModuleHandleA(name);
    const DWORD n = module ? GetModuleFileNameA(module, path, sizeof path) : 0;
    return std::string(path, n);
}

std::string lower(std::string s)
{
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// The characters in the process's code page, as the runtime's texts are.
std::string ansi(const wchar_t* text)
{
    char out[256];
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out, static_cast<size_t>(n - 1)) : std::string();
}

std::string utf16le_with_bom(const wchar_t* text)
{
    std::string bytes = "\xFF\xFE";
    for (const wchar_t* c = text; *c; ++c) {
        bytes += static_cast<char>(*c & 0xFF);
        bytes += static_cast<char>((*c >> 8) & 0xFF);
    }
    return bytes;
}

OT_DATA_NODE flag(bool on) { return {on ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
OT_DATA_NODE scheme(long value) { return {static_cast<unsigned long>(value), OT_FLAGS_ENUM_CONST, kSchemeType}; }

struct Answer {
    long answer = 0;
    std::string text;  // the error variable's text
};

class XmlParse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s, nullptr);
        saved_ = osSetMessageBoxOwnerHook(record_box);
        g_boxes.clear();
        folder_ = qwt::make_temp_folder("qw_xml_parse_");
    }
    void TearDown() override
    {
        osSetMessageBoxOwnerHook(saved_);
        qwt::remove_temp_folder(folder_);
    }
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_ + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        return path;
    }
    // The built-in called as the interpreter calls it, with an error variable (or none) behind
    // the document and the options.
    Answer call(bool from_file, const std::string& document, const std::vector<OT_DATA_NODE>& options = {},
                bool with_variable = true)
    {
        OT_DATA_NODE errors = {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, "old", nullptr)),
                               OT_FLAGS_APART, OT_TYPE_STRING};
        std::vector<OT_DATA_NODE> args = {{reinterpret_cast<unsigned long>(document.c_str()),
                                           OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING}};
        args.insert(args.end(), options.begin(), options.end());
        if (with_variable) {
            OT_REFPAK* pack = ot_build_simple_refpak(s, &errors, OB_NO_GROUP);
            args.push_back(
                {reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_STRING});
        }
        args.push_back({0, OT_FLAG_NULL, OT_TYPE_VOID});
        ob_set_curr_rtinst_and_return(s, nullptr);
        ot_set_arglist(s, args.data(), nullptr);
        const unsigned long argc = static_cast<unsigned long>(args.size() - 1);
        EXPECT_EQ(from_file ? fnXMLParseFile(s, argc) : fnXMLParseString(s, argc), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group = 0;
        Answer a;
        a.answer = static_cast<long>(ot_take_return_val(s, &group)->node.data);
        a.text = reinterpret_cast<const char*>(errors.data);
        return a;
    }
    Answer parse_file(const std::string& path, const std::vector<OT_DATA_NODE>& options = {})
    {
        return call(true, path, options);
    }
    Answer parse_string(const std::string& text, const std::vector<OT_DATA_NODE>& options = {})
    {
        return call(false, text, options);
    }

    sctest::DllSession session{1};
    obthis* s = session;
    OS_MESSAGEBOX_OWNER_HOOK saved_ = nullptr;
    std::string folder_;
};

// A failure's text: the title, the parser's message, the document's name and where it lies.
void ExpectFailure(const Answer& a, const std::string& ends)
{
    EXPECT_EQ(a.answer, -1) << a.text;
    EXPECT_EQ(a.text.rfind(kTitle, 0), 0u) << a.text;
    ASSERT_GT(a.text.size(), sizeof kTitle + ends.size() + 2) << "the parser's message is missing: " << a.text;
    EXPECT_EQ(a.text.substr(a.text.size() - ends.size()), ends) << a.text;
}

TEST_F(XmlParse, TheRuntimeFolderServesTheParse)
{
    const std::string core = lower(module_path("qwcore.dll"));
    EXPECT_EQ(core.substr(core.size() - 19), "\\runtime\\qwcore.dll") << core;
    EXPECT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr);
    QwXMLServiceProvider* provider = nullptr;
    ASSERT_EQ(QW_CreateXMLServiceProvider(&provider), 0);
    const std::string companion = lower(module_path("qwxerces90.dll"));
    EXPECT_EQ(companion, core.substr(0, core.size() - 10) + "qwxerces90.dll");
    provider->Release();
    EXPECT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr) << "the provider lets the idle companion go";
}

// An element opened on line 3 and never closed: the document ends inside it, just behind "two".
const char kUnclosed[] = "<root>\n<item>one</item>\n<open>two";
const char kUnclosedAt[] = "Line: 3, Position: 10.";

TEST_F(XmlParse, WellFormedAndBrokenDocuments)
{
    const std::string well_formed = "<?xml version=\"1.0\"?>\n<root>\n<item a=\"1\">one</item>\n</root>\n";
    std::string large = "<list>";
    while (large.size() < (1u << 20))
        large += "<item n=\"1\">a value &amp; another</item>\n";
    large += "</list>";

    for (const std::string& text : {well_formed, large}) {
        const Answer a = parse_string(text);
        EXPECT_EQ(a.answer, 0) << a.text;
        EXPECT_EQ(a.text, "");
    }
    const Answer good = parse_file(file("good.xml", well_formed));
    EXPECT_EQ(good.answer, 0) << good.text;
    EXPECT_EQ(good.text, "");

    ExpectFailure(parse_string(kUnclosed), std::string("\r\n") + kUnclosedAt);
    const std::string bad = file("bad.xml", kUnclosed);
    ExpectFailure(parse_file(bad), "\r\n" + bad + ", " + kUnclosedAt);
    // "</b>" closes "<a>" on line 2: the error lies at the end tag's name, in column 6.
    ExpectFailure(parse_string("<r>\n<a></b></a>\n</r>"), "\r\nLine: 2, Position: 6.");
    ExpectFailure(parse_string(""), "\r\nLine: 1, Position: 1.");
    const std::string missing = folder_ + "missing.xml";
    ExpectFailure(parse_file(missing), "\r\n" + missing + ", ");
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(XmlParse, WithoutTheVariableTheErrorShowsInOneBox)
{
    EXPECT_EQ(call(false, kUnclosed, {}, false).answer, -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].rfind(std::string("XML Parsing Error: ") + kTitle, 0), 0u) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find(kUnclosedAt), std::string::npos) << g_boxes[0];
    EXPECT_EQ(call(false, "<a/>", {}, false).answer, 0);
    EXPECT_EQ(g_boxes.size(), 1u);
}

// A file's bytes are read in the encoding its byte order mark or declaration names; the name of an
// element whose end tag does not match comes back in the error text, in the process's code page,
// which shows the characters were read as written. A text from the script is characters already.
TEST_F(XmlParse, EncodingsOfFiles)
{
    const std::string cafe = ansi(L"caf\u00e9");
    const struct {
        const char* what;
        std::string bytes;
        long answer;
        std::string message_holds;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><caf\xC3\xA9>\xE2\x82\xAC</caf\xC3\xA9>", 0, ""},
        {"UTF-8 without a declaration", "<caf\xC3\xA9>\xC3\xBC</caf\xC3\xA9>", 0, ""},
        {"UTF-16 with its mark",
         utf16le_with_bom(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><caf\u00e9>\u20ac</caf\u00e9>"), 0, ""},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><caf\xE9>\x80</caf\xE9>", 0, ""},
        {"UTF-8, a mismatched end tag", "<caf\xC3\xA9></cafe>", -1, "'" + cafe + "'"},
        {"UTF-16, a mismatched end tag", utf16le_with_bom(L"<caf\u00e9></cafe>"), -1, "'" + cafe + "'"},
        {"windows-1252, a mismatched end tag", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><caf\xE9></cafe>",
         -1, "'" + cafe + "'"},
        {"a byte UTF-8 does not have", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>caf\xE9</r>", -1, ""},
        {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><r/>", -1,
         "x-no-such-encoding"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = parse_file(file("enc" + std::to_string(++n) + ".xml", c.bytes));
        EXPECT_EQ(a.answer, c.answer) << a.text;
        EXPECT_NE(lower(a.text).find(c.message_holds), std::string::npos) << a.text;
        if (c.answer == 0) {
            EXPECT_EQ(a.text, "");
        }
    }
    const Answer text = parse_string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><" + cafe + ">x</" + cafe + ">");
    EXPECT_EQ(text.answer, 0) << text.text;
}

// The validation schemes (0 never, 1 always, 2 when the document names a grammar, the default)
// over an internal DTD, an external one and a schema, and the three flags: namespaces, schema and
// the schema's full checking.
TEST_F(XmlParse, ValidationSchemesAndOptions)
{
    const std::string internal_invalid = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><b/></r>";
    file("r.dtd", "<!ELEMENT r (a)><!ELEMENT a EMPTY>");
    const std::string external_valid = file("ext_valid.xml", "<!DOCTYPE r SYSTEM \"r.dtd\"><r><a/></r>");
    const std::string external_invalid = file("ext_invalid.xml", "<!DOCTYPE r SYSTEM \"r.dtd\"><r><b/></r>");
    const std::string no_grammar = "<r><b/></r>";
    file("r.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"r\"><xs:complexType>"
         "<xs:sequence><xs:element name=\"a\"/></xs:sequence></xs:complexType></xs:element></xs:schema>");
    const std::string instance = "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xsi:noNamespaceSchemaLocation=\"";
    const std::string schema_valid = file("s_valid.xml", instance + "r.xsd\"><a/></r>");
    const std::string schema_invalid = file("s_invalid.xml", instance + "r.xsd\"><b/></r>");
    // "a" may begin either branch of the choice: a schema that breaks the unique particle
    // attribution, which only the full checking looks for.
    file("ambiguous.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"r\"><xs:complexType>"
         "<xs:choice><xs:element name=\"a\"/><xs:sequence><xs:element name=\"a\"/><xs:element name=\"b\"/>"
         "</xs:sequence></xs:choice></xs:complexType></xs:element></xs:schema>");
    const std::string ambiguous = file("ambiguous.xml", instance + "ambiguous.xsd\"><a/></r>");
    const std::string unbound_prefix = "<p:r/>";

    const bool yes = true, no = false;
    const struct {
        const char* what;
        bool from_file;
        std::string document;
        std::vector<OT_DATA_NODE> options;
        long answer;
        const char* holds;  // the parser's message, for a document refused
    } cases[] = {
        {"internal DTD, invalid, scheme 0", false, internal_invalid, {scheme(0)}, 0, ""},
        {"internal DTD, invalid, scheme 1", false, internal_invalid, {scheme(1)}, -1, "'b'"},
        {"internal DTD, invalid, scheme 2", false, internal_invalid, {scheme(2)}, -1, "'b'"},
        {"internal DTD, invalid, by default", false, internal_invalid, {}, -1, "'b'"},
        {"no grammar, scheme 0", false, no_grammar, {scheme(0)}, 0, ""},
        {"no grammar, scheme 1", false, no_grammar, {scheme(1)}, -1, "'r'"},
        {"no grammar, scheme 2", false, no_grammar, {scheme(2)}, 0, ""},
        {"external DTD, valid, scheme 2", true, external_valid, {scheme(2)}, 0, ""},
        {"external DTD, valid, scheme 1", true, external_valid, {scheme(1)}, 0, ""},
        {"external DTD, invalid, scheme 2", true, external_invalid, {}, -1, "'b'"},
        {"external DTD, invalid, scheme 0", true, external_invalid, {scheme(0)}, 0, ""},
        {"schema, valid", true, schema_valid, {flag(yes), flag(yes)}, 0, ""},
        {"schema, invalid", true, schema_invalid, {flag(yes), flag(yes)}, -1, "'b'"},
        {"schema, invalid, the schema flag off", true, schema_invalid, {flag(yes), flag(no)}, 0, ""},
        {"schema, invalid, scheme 0", true, schema_invalid, {scheme(0), flag(yes), flag(yes)}, 0, ""},
        {"ambiguous schema", true, ambiguous, {flag(yes), flag(yes), flag(no)}, 0, ""},
        {"ambiguous schema, full checking", true, ambiguous, {flag(yes), flag(yes), flag(yes)}, -1, "'a'"},
        {"unbound prefix, namespaces on", false, unbound_prefix, {flag(yes)}, -1, "'p'"},
        {"unbound prefix, namespaces off", false, unbound_prefix, {flag(no)}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = call(c.from_file, c.document, c.options);
        EXPECT_EQ(a.answer, c.answer) << a.text;
        if (c.answer == 0) {
            EXPECT_EQ(a.text, "");
        } else {
            EXPECT_EQ(a.text.rfind(kTitle, 0), 0u) << a.text;
            EXPECT_NE(a.text.find(c.holds), std::string::npos) << a.text;
        }
    }
    // An error inside the schema names the schema's file.
    const std::string broken_schema = file("broken.xsd",
                                           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">");
    const Answer in_schema = parse_file(file("broken_schema.xml", instance + "broken.xsd\"/>"),
                                        {flag(yes), flag(yes)});
    EXPECT_EQ(in_schema.answer, -1);
    EXPECT_NE(lower(in_schema.text).find("broken.xsd"), std::string::npos) << in_schema.text;
}

// An external entity naming a local file whose text would break the document if it were read: the
// parser reads it only when the application asks for validation always (scheme 1).
TEST_F(XmlParse, ExternalEntitiesAreReadOnlyWhenAsked)
{
    const std::string secret = file("secret.txt", "<unclosed>&");
    const std::string general = "<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY x SYSTEM \"" + secret + "\">]><r>&x;</r>";
    const std::string parameter = "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret +
                                  "\"> %p; <!ELEMENT r ANY>]><r/>";
    const std::string general_file = file("general.xml", general);
    for (const std::string& document : {general, parameter}) {
        for (const long sch : {0L, 2L}) {
            SCOPED_TRACE(document + ", scheme " + std::to_string(sch));
            const Answer a = parse_string(document, {scheme(sch)});
            EXPECT_EQ(a.answer, 0) << a.text;
        }
        const Answer a = parse_string(document, {scheme(1)});
        EXPECT_EQ(a.answer, -1) << document;
        EXPECT_NE(lower(a.text).find("secret.txt"), std::string::npos) << a.text;
    }
    EXPECT_EQ(parse_file(general_file).answer, 0);
    EXPECT_EQ(parse_file(general_file, {scheme(1)}).answer, -1);
    // Asked for, a resource is still read only from a local file: the parser has no network access.
    const Answer remote = parse_string("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>", {scheme(1)});
    EXPECT_EQ(remote.answer, -1);
    EXPECT_NE(remote.text.find("unsupported protocol"), std::string::npos) << remote.text;
}

// The classic expansion bomb: ten levels of ten references, 10^9 expansions of "lol". The parser
// refuses it at its limit of expansions instead of expanding it.
std::string expansion_bomb()
{
    std::string doc =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ELEMENT lolz (#PCDATA)>\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        doc += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&lol" + std::to_string(i - 1) + ";";
        doc += "\">\n";
    }
    return doc + "]>\n<lolz>&lol9;</lolz>\n";
}

// A large entity referred to again and again inside an attribute value, whose whole value a parser
// holds: 2,000 references to 32 KB make 64 MB of characters from a document of 40 KB. The parse's
// memory cap refuses it long before the end (a parser without one answers 0 after taking hundreds
// of megabytes).
std::string attribute_bomb()
{
    std::string doc = "<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST r a CDATA #IMPLIED><!ENTITY x \"" +
                      std::string(32768, 'a') + "\">]><r a=\"";
    for (int i = 0; i < 2000; ++i)
        doc += "&x;";
    return doc + "\"/>";
}

TEST_F(XmlParse, ExpansionBombsAreRefused)
{
    for (const long sch : {0L, 2L}) {
        const Answer a = parse_string(expansion_bomb(), {scheme(sch)});
        EXPECT_EQ(a.answer, -1) << a.text;
        EXPECT_NE(a.text.find("entity expansions"), std::string::npos) << a.text;
    }
    const Answer a = parse_string(attribute_bomb());
    EXPECT_EQ(a.answer, -1) << a.text.substr(0, 300);
    EXPECT_NE(a.text.find("more memory than a parse may take"), std::string::npos) << a.text.substr(0, 300);
}

// In a process of its own, so that its peak working set is this test's: a document of 50 MB, well
// formed and then broken on its last line, parses in a few megabytes, and so does the expansion
// bomb; the attribute bomb takes no more than the parse's cap. The measure itself is shown to see
// memory that is used.
class XmlParseMemory : public XmlParse {
protected:
    static SIZE_T peak()
    {
        // Newer than the system version the tree is built for: bound by name.
        using Info = BOOL(WINAPI*)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
        static const auto info = reinterpret_cast<Info>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        return info && info(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
    }
};

constexpr SIZE_T kMegabyte = 1 << 20;

// A document of about 50 MB written a megabyte at a time, so that the test itself never holds it:
// "<list>", lines of items, then the tail. Answers the number of lines before the tail.
size_t write_large(const std::string& path, const std::string& tail)
{
    const std::string line = "<item n=\"1\">a value &amp; another</item>\n";
    std::string chunk;
    while (chunk.size() + line.size() <= kMegabyte)
        chunk += line;
    const size_t lines_per_chunk = chunk.size() / line.size();
    std::ofstream out(path, std::ios::binary);
    out << "<list>\n";
    size_t lines = 1;
    for (int i = 0; i < 50; ++i, lines += lines_per_chunk)
        out << chunk;
    out << tail;
    return out.good() ? lines : 0;
}

TEST_F(XmlParseMemory, ALargeDocumentParsesInBoundedMemory)
{
    const std::string good = folder_ + "large.xml", broken = folder_ + "large_broken.xml";
    ASSERT_GT(write_large(good, "</list>\n"), 0u);
    const size_t lines = write_large(broken, "<open>\n</list>\n");
    ASSERT_GT(lines, 0u);

    const SIZE_T before = peak();
    ASSERT_GT(before, 0u);
    const Answer a = parse_file(good);
    EXPECT_EQ(a.answer, 0) << a.text;
    // "</list>" on the line after "<open>" closes the wrong element: line lines + 2, at the end
    // tag's name in column 3.
    ExpectFailure(parse_file(broken), "\r\n" + broken + ", Line: " + std::to_string(lines + 2) + ", Position: 3.");
    EXPECT_EQ(parse_string(expansion_bomb()).answer, -1);
    const SIZE_T after = peak();
    EXPECT_LT(after - before, 16 * kMegabyte) << "peak working set " << before << " -> " << after;
    // The attribute bomb takes what the cap of 64 MB lets a parse hold, and no more.
    EXPECT_EQ(parse_string(attribute_bomb()).answer, -1);
    const SIZE_T capped = peak();
    EXPECT_LT(capped - before, 80 * kMegabyte) << "peak working set " << before << " -> " << capped;

    std::vector<char> used(128 * kMegabyte);
    for (size_t i = 0; i < used.size(); i += 4096)
        used[i] = 1;
    EXPECT_GE(peak() - capped, 64 * kMegabyte) << "the measure sees memory in use";
}

}  // namespace
