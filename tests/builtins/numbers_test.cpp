// Integer, Long, LongLong, Real, Double and Dec of any value, and the longs made of two words:
// texts read under the locale's separators, blobs read as their bytes, what cannot convert giving
// 0 (not null), and null giving null with the result type's flag word.
#include "tests/builtins/builtin_call.h"

#include <functional>

namespace qwt {
namespace {

// Converts texts, blobs and other values to each numeric type and checks the number together with
// the node's type and flags. The whole-number cases share one table whose rows build their
// argument only when they run, and the loop picks the way to read the result from the built-in
// under test. Failed conversions must give a plain 0, which separates them from null input, tested
// by itself. The last test joins two halves into one wider integer.
class Numbers : public BuiltinTest {};

// The argument is a function of the fixture, so a row can describe a node before one exists. The
// expected value is a long long to hold the widest result; narrower results widen to it with their
// sign.
struct WholeCase {
    const char* what;
    Builtin builtin;
    std::function<OT_DATA_NODE(BuiltinTest&)> arg;
    long long expected;
};

TEST_F(Numbers, WholeNumbersFromTextsBlobsAndOtherTypes)
{
    // The inner lambda keeps just the pointer, which is enough for string literals, as they live
    // as long as the program.
    auto str = [](const char* t) { return [t](BuiltinTest& f) { return f.string_(t); }; };
    // A table row refers to this string by reference, so it must outlive the loop.
    const std::string digits101(101, '1');
    // Narrow types keep the low bits: 70000 - 65536 = 4464, and 4294967297 is 2^32 + 1, leaving 1.
    // Long understands the exponent in 1e3, but LongLong stops at the letter and gives 1.
    // 9007199254740993 is 2^53 + 1, which a double would round to an even neighbour. Blobs are
    // little-endian: FE FF is -2 and the third byte is ignored, while a blob shorter than the type
    // gives 0. Blobs with zero bytes need their length spelled out.
    const WholeCase cases[] = {
        {"Integer(\"70000\") keeps the low 16 bits", fnInteger, str("70000"), 4464},
        {"Integer(\"-12.9\") truncates toward zero", fnInteger, str("-12.9"), -12},
        {"Integer(\"1,234.5\") drops the thousands separator", fnInteger, str("1,234.5"), 1234},
        {"Integer(\"abc\") is 0", fnInteger, str("abc"), 0},
        {"Integer of 101 digits is 0", fnInteger, [&](BuiltinTest& f) { return f.string_(digits101); }, 0},
        {"Integer of a 1-byte blob is 0", fnInteger, [](BuiltinTest& f) { return f.blob_("\x05"); }, 0},
        {"Integer of a blob reads 2 bytes", fnInteger, [](BuiltinTest& f) { return f.blob_(std::string("\xFE\xFF\x07", 3)); }, -2},
        {"Integer(true) is 0", fnInteger, [](BuiltinTest& f) { return f.bool_(true); }, 0},
        {"Integer of a long", fnInteger, [](BuiltinTest& f) { return f.long_(-300); }, -300},
        {"Long(\"1e3\")", fnLong, str("1e3"), 1000},
        {"Long(\"4294967297\") keeps the low 32 bits", fnLong, str("4294967297"), 1},
        {"Long of the blob 01 00 00 00", fnLong, [](BuiltinTest& f) { return f.blob_(std::string("\x01\0\0\0", 4)); }, 1},
        {"Long of a 3-byte blob is 0", fnLong, [](BuiltinTest& f) { return f.blob_(std::string("\x01\0\0", 3)); }, 0},
        {"Long of a date is 0", fnLong, [](BuiltinTest& f) { return f.time_(OT_TYPE_DATE, 2001, 2, 3); }, 0},
        {"LongLong(\"12.9\") reads the leading integer", fnLonglong, str("12.9"), 12},
        {"LongLong(\"1e3\") is 1", fnLonglong, str("1e3"), 1},
        {"LongLong keeps digits a double cannot", fnLonglong, str("9007199254740993"), 9007199254740993LL},
        {"LongLong of an 8-byte blob", fnLonglong,
         [](BuiltinTest& f) { return f.blob_(std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8)); }, 1LL << 32},
        {"LongLong of a long", fnLonglong, [](BuiltinTest& f) { return f.long_(-7); }, -7},
    };
    for (const WholeCase& c : cases) {
        const OT_RETURN_VAL r = call(c.builtin, {c.arg(*this)});
        EXPECT_FALSE(is_null(r)) << c.what;
        // The result's width decides how it is read: int and long sit in node.data itself, while a
        // longlong goes through as_longlong.
        if (c.builtin == fnInteger) {
            EXPECT_EQ(r.node.type, OT_TYPE_INT) << c.what;
            EXPECT_EQ(r.node.flags, 0x0500) << c.what;
            // The cast restores the sign of the 16-bit value, turning FFFE into -2.
            EXPECT_EQ(static_cast<short>(r.node.data), c.expected) << c.what;
        } else if (c.builtin == fnLong) {
            EXPECT_EQ(r.node.type, OT_TYPE_LONG) << c.what;
            EXPECT_EQ(r.node.flags, 0x1D00) << c.what;
            EXPECT_EQ(static_cast<long>(r.node.data), c.expected) << c.what;
        } else {
            EXPECT_EQ(r.node.type, OT_TYPE_LONGLONG) << c.what;
            EXPECT_EQ(as_longlong(r), c.expected) << c.what;
        }
    }
}

TEST_F(Numbers, RealDoubleAndDec)
{
    EXPECT_EQ(as_real(call(fnReal, {string_("2.5")})), 2.5f);
    const OT_RETURN_VAL real = call(fnReal, {string_("0.1")});
    EXPECT_EQ(real.node.flags, 0x0900);
    EXPECT_EQ(as_real(real), 0.1f) << "rounded to single precision";
    const float three = 3.0f;
    // 3.0f contains zero bytes, so the length 4 must be given or the string would end early.
    EXPECT_EQ(as_real(call(fnReal, {blob_(std::string(reinterpret_cast<const char*>(&three), 4))})), 3.0f);
    EXPECT_EQ(as_double(call(fnDouble, {string_("1,234.5")})), 1234.5);
    // A text that does not start with a number gives 0, with no search for the digit further on.
    EXPECT_EQ(as_double(call(fnDouble, {string_("x1")})), 0.0);
    EXPECT_EQ(as_double(call(fnDouble, {long_(-4)})), -4.0);
    const double d = -0.25;
    EXPECT_EQ(as_double(call(fnDouble, {blob_(std::string(reinterpret_cast<const char*>(&d), 8))})), -0.25);

    EXPECT_EQ(dec_text(call(fnDec, {string_("12.345")})), "12.345");
    EXPECT_EQ(dec_text(call(fnDec, {string_("-1,000")})), "-1000");
    EXPECT_EQ(dec_text(call(fnDec, {string_("")})), "0") << "the empty text is refused";
    EXPECT_EQ(dec_text(call(fnDec, {bool_(true)})), "0");
    const OT_RETURN_VAL dec = call(fnDec, {long_(42)});
    EXPECT_EQ(dec.node.type, OT_TYPE_DEC);
    EXPECT_FALSE(is_null(dec));
    EXPECT_EQ(dec_text(dec), "42");
}

TEST_F(Numbers, NullGivesNullOfTheResultType)
{
    // Six built-ins by three argument types make 18 calls; the null must take its type from the
    // built-in, not from the argument.
    const struct {
        Builtin builtin;
        unsigned short type;
    } cases[] = {{fnInteger, OT_TYPE_INT}, {fnLong, OT_TYPE_LONG},     {fnLonglong, OT_TYPE_LONGLONG},
                 {fnReal, OT_TYPE_REAL},   {fnDouble, OT_TYPE_DOUBLE}, {fnDec, OT_TYPE_DEC}};
    for (const auto& c : cases)
        for (unsigned short arg_type : {OT_TYPE_STRING, OT_TYPE_LONG, OT_TYPE_BLOB}) {
            const OT_RETURN_VAL r = call(c.builtin, {null_of(arg_type)});
            EXPECT_TRUE(is_null(r)) << c.type << " of a null " << arg_type;
            EXPECT_EQ(r.node.type, c.type);
        }
    // These are the flag words of ordinary results, 0x0500 and 0x1D00, with the lowest bit set for
    // null.
    EXPECT_EQ(call(fnInteger, {null_of(OT_TYPE_STRING)}).node.flags, 0x0501);
    EXPECT_EQ(call(fnLong, {null_of(OT_TYPE_STRING)}).node.flags, 0x1D01);
}

TEST_F(Numbers, LongsOfTwoWords)
{
    // The first argument is the low word: 2 * 65536 + 1 = 131073.
    EXPECT_EQ(call(fnLong2, {int_(1), int_(2)}).node.data, 0x00020001u);
    // If -1 were widened with its sign, it would fill the high word as well and drown the second
    // argument.
    EXPECT_EQ(call(fnLong2, {int_(-1), int_(0)}).node.data, 0x0000FFFFu) << "the low word's 16 bits";
    // A high word of -1 gives FFFF0000, which is -65536 as a signed long.
    EXPECT_EQ(static_cast<long>(call(fnLong2, {int_(0), int_(-1)}).node.data), -65536);
    EXPECT_TRUE(is_null(call(fnLong2, {int_(1), null_of(OT_TYPE_INT)})));
    // The same layout with 32-bit halves: 2 * 2^32 + 1 = 8589934593.
    EXPECT_EQ(as_longlong(call(fnLonglong2, {ulong_(1), ulong_(2)})), 0x0000000200000001LL);
    EXPECT_EQ(as_longlong(call(fnLonglong2, {ulong_(0xFFFFFFFFul), ulong_(0)})), 0xFFFFFFFFLL) << "unsigned low";
    EXPECT_TRUE(is_null(call(fnLonglong2, {null_of(OT_TYPE_ULONG), ulong_(2)})));
}

}  // namespace
}  // namespace qwt
