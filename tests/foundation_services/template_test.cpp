// The template expander as the web generation drives it: sections, flags, placeholders and line
// ends of small templates, checked against the exact text expected.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Expands small templates and compares the result with the exact text expected. This class
// supplies the arguments: a set answers the flag tests, a map the one-letter placeholders, and
// null stands for a letter without a value. The fixture makes one expander for each test, and its
// two helpers begin with an empty buffer, so each result is that of a single expansion. The growth
// test calls the expander directly, because there the text has to be appended to what the buffer
// already holds.
class Args : public SH_TEMPLATE_ARGS {
public:
    std::set<std::string> flags;
    std::map<char, std::string> values;
    int TestFlag(const char* name) override { return flags.count(name) ? 1 : 0; }
    const char* Value(char c) override
    {
        auto it = values.find(c);
        return it == values.end() ? nullptr : it->second.c_str();
    }
};

class Template : public ::testing::Test {
protected:
    void SetUp() override { expander = shCreateTemplateExpander(); }
    void TearDown() override
    {
        shDestroyTemplateExpander(expander);
        QwHeap_free(buffer.text);
    }
    std::string section(const char* text, const char* name, SH_TEMPLATE_ARGS* args)
    {
        buffer = {};
        expander->ExpandSection(text, name, &buffer, args);
        // A null text means nothing was written at all, which the marker keeps apart from an empty
        // result.
        return buffer.text ? buffer.text : "<nothing>";
    }
    std::string text(const char* text, SH_TEMPLATE_ARGS* args)
    {
        buffer = {};
        expander->ExpandText(text, &buffer, args);
        return buffer.text ? buffer.text : "<nothing>";
    }

    SH_TEMPLATE_EXPANDER_HANDLE* expander = nullptr;
    SH_TEMPLATE_BUFFER buffer = {};
    Args args;
};

// RF_InByFunc stands before RF_In on purpose of the lookup: a search satisfied by a mere prefix
// would stop at the wrong section.
const char kTemplate[] =
    "#s ButtonEvents\n"
    "onclick=\"$N.buttonPress('$A', $R, '$G');#if INPUTFORM $N.restoreFocus();#eif return false;\"\n"
    "#es ButtonEvents\n"
    "#s RF_InByFunc\nfunction RF_InByFunc() {}\n#es\n"
    "#s RF_In\nfunction RF_In() {}\n#es\n"
    "#s RF_Fact_Main\nfunction RF_Fact() { return $0; }\n#es\n";

TEST_F(Template, ButtonEventsWithAndWithoutInputForm)
{
    args.values = {{'N', "dw_1"}, {'A', "Update"}, {'R', "3"}, {'G', "b_ok"}};
    // The line end after the section name belongs to the body, hence the leading \r\n. With the
    // flag clear, everything from #if through #eif drops out, while the blank behind #eif stays.
    EXPECT_EQ(section(kTemplate, "ButtonEvents", &args),
              "\r\nonclick=\"dw_1.buttonPress('Update', 3, 'b_ok'); return false;\"\r\n");
    args.flags = {"INPUTFORM"};
    EXPECT_EQ(section(kTemplate, "buttonevents", &args),
              "\r\nonclick=\"dw_1.buttonPress('Update', 3, 'b_ok'); dw_1.restoreFocus(); return false;\"\r\n");
}

TEST_F(Template, SectionNamesMatchOverTheRequestedLength)
{
    EXPECT_EQ(section(kTemplate, "RF_In", &args), "\r\nfunction RF_In() {}\r\n");
    EXPECT_EQ(section(kTemplate, "rf_inbyfunc", &args), "\r\nfunction RF_InByFunc() {}\r\n");
    // An underscore behind the requested length does not prevent the match.
    EXPECT_EQ(section(kTemplate, "RF_Fact", nullptr), "\r\nfunction RF_Fact() { return ; }\r\n");
    // An unknown section, a null template and a null name all leave the buffer without text.
    EXPECT_EQ(section(kTemplate, "RF_Missing", &args), "<nothing>");
    EXPECT_EQ(section(nullptr, "RF_In", &args), "<nothing>");
    EXPECT_EQ(section(kTemplate, nullptr, &args), "<nothing>");
}

TEST_F(Template, FlagsPlaceholdersAndLineEnds)
{
    struct Case {
        const char* text;
        const char* flags;  // one letter per set flag: A, B, F
        const char* expected;
    };
    // Every kind of line end becomes \r\n, and a directive alone on its line takes that line's end
    // with it. $$ and $# give the plain character; an unknown placeholder and a lone $ at the end
    // give nothing. A # that starts no directive is ordinary text.
    const Case cases[] = {
        // "#if" tests do not nest: a clear outer flag skips to the first "#eif".
        {"<#if A a#if B b#eif c#eif d>", "", "< c d>"},
        {"<#if A a#if B b#eif c#eif d>", "AB", "< a b c d>"},
        {"x\n#ifdef F\nline\n#endif\ny\n", "", "x\r\ny\r\n"},
        {"x\n#ifdef F\nline\n#endif\ny\n", "F", "x\r\nline\r\ny\r\n"},
        {"cost $$5 $#1 $Zend$", "", "cost $5 #1 end"},
        {"a\nb\rc\r\nd", "", "a\r\nb\r\nc\r\nd"},
        {"one#es two", "", "one"},
        {"one\n#s Next rest\ntwo", "", "one\r\n\r\ntwo"},
        {"a # b", "", "a # b"},
    };
    for (const Case& c : cases) {
        args.flags.clear();
        for (const char* f = c.flags; *f; ++f)
            args.flags.insert(std::string(1, *f));
        EXPECT_EQ(text(c.text, &args), c.expected) << c.text << " with " << c.flags;
    }
}

TEST_F(Template, BufferGrowsByAQuarterOrAtLeast512)
{
    expander->ExpandText("abc", &buffer, nullptr);
    EXPECT_EQ(buffer.length, 3u);
    // The capacity follows from the old capacity, the larger of its quarter and 512, and the
    // length added.
    EXPECT_EQ(buffer.capacity, 515u);  // 0 + max(0, 512) + 3

    // Only the sizes matter here: the bytes before 2390 are never filled, so the check below reads
    // from there on. Adding 20 to 2390 passes 2400 and forces growth, now by a quarter, as 600
    // exceeds 512.
    buffer.text = static_cast<char*>(QwHeap_realloc(buffer.text, 2400));
    buffer.capacity = 2400;
    buffer.length = 2390;
    expander->ExpandText("0123456789abcdefghij", &buffer, nullptr);
    EXPECT_EQ(buffer.length, 2410u);
    EXPECT_EQ(buffer.capacity, 2400u + 600u + 20u);
    EXPECT_STREQ(buffer.text + 2390, "0123456789abcdefghij");

    expander->ExpandText(nullptr, &buffer, nullptr);  // nothing happens
    expander->ExpandText("x", nullptr, nullptr);
    EXPECT_EQ(buffer.length, 2410u);
}

}  // namespace
