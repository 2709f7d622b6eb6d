// String with and without display masks, the "address" mask and its guard, and FN_FormatData's
// fixed texts.
#include "tests/builtins/builtin_call.h"

#include <cstring>

#include "values/formats.h"

namespace qwt {
namespace {

// Fixture of the String and FN_FormatData tests. Texts that depend on the machine's locale are not
// written out in the cases: formatted() works them out with the same library, so those checks hold
// under whatever regional settings the tests run.
class DisplayText : public BuiltinTest {
protected:
    // The library's own text of a date-time value under a mask (for the locale's default masks).
    static std::string formatted(const char* mask, int year, int month, int day, int hour, int minute, int second)
    {
        unsigned char compiled[512] = {};
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void
        // and this one returns the text.
        EXPECT_EQ(shformatCmplDateTimeMask(compiled, mask, sizeof compiled), SHFORMAT_OK);
        PSH_TIME t;
        shdtBuildTime(&t, year, month, day, hour, minute, second, 0);
        char out[512] = "";
        shformatDateTime(out, sizeof out, compiled, &t, 0);
        return out;
    }
};

TEST_F(DisplayText, StringOfEveryKindWithAndWithoutMask)
{
    // A time value of its own for each case: the call frees the values it is handed.
    const auto bad_time = [this] {
        // Year and month stay zero and only the day is set, so the yyyy-mm-dd case shows 1900 and
        // 01 for the missing fields but keeps the day: 1900-01-03. The hour of 25 spoils the whole
        // time: the valid minute 7 is not shown either.
        PSH_TIME late = {};
        late.day = 3;
        late.hour = 25;  // out of range: shown as 00:00:00
        late.minute = 7;
        // time_ makes a node whose data points to a time value. Only the bytes behind that pointer
        // are overwritten, so the node is released like one with a valid time.
        OT_DATA_NODE value = time_(OT_TYPE_TIME, 0, 0, 0);
        std::memcpy(reinterpret_cast<void*>(value.data), &late, sizeof late);
        return value;
    };
    // The nodes of a row serve one call only, since the call releases them. A row that is to run
    // twice needs its values built again.
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> args;
        const char* expected;
    } cases[] = {
        {"String(5)", {int_(5)}, "5"},
        {"String(-12L)", {long_(-12)}, "-12"},
        {"String(2.5)", {double_(2.5)}, "2.5"},
        {"String(12.50 as a decimal)", {dec_("12.50")}, "12.5"},
        {"String of a longlong", {longlong_(9007199254740993LL)}, "9007199254740993"},
        {"String(true)", {bool_(true)}, "true"},
        {"String(false, \"@@\")", {bool_(false), string_("@@")}, "fa"},
        {"String(\"abc\")", {string_("abc")}, "abc"},
        {"String(\"abcdef\", \"@@-@@\")", {string_("abcdef"), string_("@@-@@")}, "ab-cd"},
        {"String(1234.5, \"#,##0.00\")", {double_(1234.5), string_("#,##0.00")}, "1,234.50"},
        {"String(7, \"\") takes the default mask", {int_(7), string_("")}, "7"},
        {"String of a date with a mask", {time_(OT_TYPE_DATE, 2001, 2, 3), string_("yyyy-mm-dd")}, "2001-02-03"},
        {"String of a time with a mask", {time_(OT_TYPE_TIME, 0, 0, 0, 10, 20, 30), string_("hh:mm:ss")}, "10:20:30"},
        {"a time out of range shows 00:00:00", {bad_time(), string_("hh:mm:ss")}, "00:00:00"},
        {"no date fields show 1900-01-01", {bad_time(), string_("yyyy-mm-dd")}, "1900-01-03"},
        {"String of a blob stops at its zero byte", {blob_(std::string("ab\0cd", 5))}, "ab"},
        {"a mask that does not compile", {int_(5), string_("[NOSUCH]")}, ""},
        {"a null number under a mask shows its null section", {null_of(OT_TYPE_LONG), string_("0;-0;\"zero\";\"none\"")},
         "none"},
        {"a null date under the default mask", {null_of(OT_TYPE_DATE), string_("")}, ""},
        {"String(0, \"address\")", {long_(0), string_("address")}, ""},
        {"an address nothing is mapped at", {long_(16), string_("Address")}, ""},
        {"String of an object", {{0, OT_FLAGS_APART, 0x4063}}, ""},
    };
    for (const auto& c : cases) {
        // The size of the row's list goes along with the call: 1 for a value alone, 2 for a value
        // and its mask.
        const OT_RETURN_VAL r = call(fnString, c.args, nullptr, static_cast<long>(c.args.size()));
        // Cases with nothing to show (a mask that does not compile, address 0, an object) must
        // still answer an empty string that is not null.
        EXPECT_FALSE(is_null(r)) << c.what;
        EXPECT_EQ(r.node.flags, 0x0D00) << c.what;
        EXPECT_EQ(text(r), c.expected) << c.what;
    }
    // Without a mask a datetime shows its short date, a space and its time, while a date shows the
    // short date alone.
    EXPECT_EQ(text(call(fnString, {time_(OT_TYPE_DATETIME, 2001, 2, 3, 4, 5, 6)})),
              formatted("[SHORTDATE] [TIME]", 2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(text(call(fnString, {time_(OT_TYPE_DATE, 2001, 2, 3)})), formatted("[SHORTDATE]", 2001, 2, 3, 0, 0, 0));
}

// A null value without a mask, or a null mask, gives a null string. A null blob or object stays
// null even with a mask, unlike the null long of the test above, whose mask supplies the text
// "none".
TEST_F(DisplayText, StringNullRule)
{
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> args;
    } cases[] = {
        {"String(null)", {null_of(OT_TYPE_LONG)}},
        {"String(5, null)", {int_(5), null_of(OT_TYPE_STRING)}},
        {"a null blob with a mask", {null_of(OT_TYPE_BLOB), string_("@@")}},
        {"a null object with a mask", {null_of(0x4063), string_("")}},
    };
    for (const auto& c : cases) {
        const OT_RETURN_VAL r = call(fnString, c.args);
        EXPECT_TRUE(is_null(r)) << c.what;
        EXPECT_EQ(r.node.type, OT_TYPE_STRING) << c.what;
    }
}

TEST_F(DisplayText, AddressMaskCopiesTheTextAndIsRefusedInASecuredSession)
{
    static const char kText[] = "text an external function answered";
    // The address travels as a long, which needs a build where a pointer fits in one. The array is
    // static, so the address stays valid for both calls.
    const OT_DATA_NODE address = long_(static_cast<long>(reinterpret_cast<unsigned long>(kText)));
    EXPECT_EQ(text(call(fnString, {address, string_("ADDRESS")})), kText);
    EXPECT_TRUE(take_errors().empty());

    // The flag is raised for this one call and lowered before the checks, so nothing after it runs
    // in a secured session.
    s()->security = 1;
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    long answer = -1;
    call(fnString, {address, string_("address")}, &answer);
    s()->security = 0;
    EXPECT_EQ(answer, 0) << "the call fails";
    EXPECT_EQ(take_errors(), std::vector<long>{69}) << "20569 as scripts see it";
    EXPECT_NE(last_error_text().find("String"), std::string::npos) << last_error_text();
}

TEST_F(DisplayText, FormatDataFixedTexts)
{
    // A blob answers 0 and leaves an empty text, but a null blob answers 1 with "null": being null
    // counts before the kind of value.
    const struct {
        const char* what;
        OT_DATA_NODE value;
        const char* expected;
        long answer;
    } cases[] = {
        {"a null integer", null_of(OT_TYPE_INT), "null", 1},
        {"a null blob", null_of(OT_TYPE_BLOB), "null", 1},
        {"integer", int_(-5), "-5", 1},
        {"long", long_(70000), "70000", 1},
        {"unsigned integer", uint_(65535), "65535", 1},
        {"unsigned long", ulong_(4294967295ul), "4294967295", 1},
        {"longlong", longlong_(-9007199254740993LL), "-9007199254740993", 1},
        {"char", {'x', OT_FLAGS_INLINE16, OT_TYPE_CHAR}, "x", 1},
        {"double", double_(2.5), "2.5", 1},
        {"real", real_(0.5f), "0.5", 1},
        {"decimal", dec_("12.50"), "12.5", 1},
        {"string", string_("hello"), "hello", 1},
        {"boolean", bool_(false), "false", 1},
        {"blob", blob_("ab"), "", 0},
    };
    // Each case is copied because FN_FormatData takes a pointer to a node that is not const.
    for (auto c : cases) {
        // Filled beforehand, so the empty text expected for the blob shows that the function
        // itself ended the buffer.
        char buffer[64] = "junk";
        EXPECT_EQ(FN_FormatData(s(), &c.value, buffer, sizeof buffer), c.answer) << c.what;
        EXPECT_STREQ(buffer, c.expected) << c.what;
    }
    OT_DATA_NODE long_text = string_("hello");
    char small[4];
    // Four bytes hold "hel" and the terminator. The cut text still answers 1, so the answer does
    // not tell a caller that something was lost.
    EXPECT_EQ(FN_FormatData(s(), &long_text, small, sizeof small), 1);
    EXPECT_STREQ(small, "hel") << "cut to fit with its terminator";
    OT_DATA_NODE date = time_(OT_TYPE_DATE, 2001, 2, 3);
    char shown[64];
    EXPECT_EQ(FN_FormatData(s(), &date, shown, sizeof shown), 1);
    EXPECT_EQ(std::string(shown), formatted("[SHORTDATE]", 2001, 2, 3, 0, 0, 0));
}

}  // namespace
}  // namespace qwt
