// The argument converters: numbers among themselves by the conversion rules (low bits, sign or
// zero extension, truncation, new 8- and 16-byte data), strings and characters, types that only
// convert to themselves, and the pairs without a converter.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/pcode_asm.h"

using namespace qwt;

namespace {

// Looks up a converter for a pair of type numbers with ot_arg_converter, runs it on a node and
// checks the type, data and flags it leaves. The names here shorten the tables of type numbers
// below. The fixture's convert() does the lookup and the call, and apart() builds nodes whose data
// lies outside the node, in storage of the fixture's session. A pair without a converter yields a
// null function pointer, which the last test checks directly.
enum : unsigned short {
    I = 1,
    L = 2,
    R = 3,
    D = 4,
    DEC = 5,
    S = 6,
    B = 7,
    ANY = 8,
    UI = 9,
    UL = 10,
    BLOB = 11,
    DATE = 12,
    CH = 18,
    LL = 20
};

class ArgConverters : public ::testing::Test {
protected:
    obthis* s() { return session.get(); }
    // The converter rewrites the node in place, but n is a copy, so the caller's node stays usable
    // for another conversion. A missing converter is reported as a failure and the call skipped,
    // and the node comes back unconverted.
    OT_DATA_NODE convert(OT_DATA_NODE n, unsigned short to)
    {
        OT_ARG_CONVERTER f = ot_arg_converter(n.type, to);
        EXPECT_NE(f, nullptr) << n.type << " to " << to;
        if (f) {
            EXPECT_EQ(f(s(), &n), 1);
        }
        return n;
    }
    // The bytes are copied into session storage, so the node does not point at the caller's local
    // variable. The size must be that of the type's data, such as 8 for a double.
    OT_DATA_NODE apart(unsigned short type, const void* data, size_t size)
    {
        void* copy = qwstg_alc(s()->storage, size, s()->lvalue_pool);
        std::memcpy(copy, data, size);
        return {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, type};
    }
    TestSession session;
};

TEST_F(ArgConverters, NumbersConvertByTheirRules)
{
    // The flags are checked along with the data because they carry the storage width, which has to
    // follow the new type. For the narrowing row, 70000 is 65536 + 4464, so 4464 remains.
    const struct {
        OT_DATA_NODE from;
        unsigned short to;
        unsigned long data;
        unsigned short flags;
    } inline_cases[] = {
        {{0xFFFF, OT_FLAGS_INLINE16, I}, UL, 0xFFFFFFFFul, OT_FLAGS_INLINE32},  // -1 sign-extended
        {{0xFFFF, OT_FLAGS_INLINE16, UI}, L, 0xFFFFul, OT_FLAGS_INLINE32},      // zero-extended
        {{70000, OT_FLAGS_INLINE32, L}, I, 4464, OT_FLAGS_INLINE16},            // the low 16 bits
        {{0xFFFFFFFFul, OT_FLAGS_INLINE32, UL}, L, 0xFFFFFFFFul, OT_FLAGS_INLINE32},
        {{5, OT_FLAGS_INLINE32 | OT_FLAG_NULL, L}, UI, 5, OT_FLAGS_INLINE16 | OT_FLAG_NULL},  // the null bit stays
    };
    for (const auto& c : inline_cases) {
        const OT_DATA_NODE n = convert(c.from, c.to);
        EXPECT_EQ(n.type, c.to);
        EXPECT_EQ(n.data, c.data) << c.from.type << " to " << c.to;
        EXPECT_EQ(n.flags, c.flags) << c.from.type << " to " << c.to;
    }

    // Floating values are truncated; a double becomes a single by rounding.
    const double d = -3.9;
    EXPECT_EQ(static_cast<long>(convert(apart(D, &d, 8), L).data), -3);
    const float f = 2.75f;
    // A real is held inline as its 4-byte bit pattern; memcpy moves the pattern, where an
    // assignment would convert 2.75 to 2.
    unsigned long bits = 0;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(convert({bits, OT_FLAGS_REAL, R}, I).data, 2u);

    // 8- and 16-byte results are new data held apart.
    OT_DATA_NODE wide = convert({0xFFFFFFFFul, OT_FLAGS_INLINE32, UL}, D);
    EXPECT_EQ(wide.flags, OT_FLAGS_APART);
    double got = 0;
    std::memcpy(&got, ot_node_ptr(&wide), 8);
    EXPECT_EQ(got, 4294967295.0) << "an unsigned long converts as unsigned";
    OT_DATA_NODE big = convert({0xFFFF, OT_FLAGS_INLINE16, I}, LL);
    long long ll = 0;
    std::memcpy(&ll, ot_node_ptr(&big), 8);
    EXPECT_EQ(ll, -1);
    OT_DATA_NODE dec = convert({12, OT_FLAGS_INLINE32, L}, DEC);
    long back = 0;
    ConvDecToLong(&back, static_cast<const PSH_DEC*>(ot_node_ptr(&dec)));
    EXPECT_EQ(back, 12);
    EXPECT_EQ(static_cast<short>(convert(dec, I).data), 12) << "a decimal through its own conversion";
}

TEST_F(ArgConverters, TextsCharactersAndTypesWithoutConverters)
{
    char text[] = "xy";
    OT_DATA_NODE c = convert({reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, S}, CH);
    EXPECT_EQ(c.type, CH);
    EXPECT_EQ(c.data, static_cast<unsigned long>('x'));
    EXPECT_EQ(convert({0, OT_FLAGS_NULL_APART, S}, CH).data, 0u) << "a null string";
    OT_DATA_NODE str = convert({'a', OT_FLAGS_INLINE16, CH}, S);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&str)), "a");
    EXPECT_EQ(convert({0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, CH}, S).data, 0u) << "a null character";

    // Types that convert only to themselves, unchanged.
    OT_DATA_NODE date = {0x1234, OT_FLAGS_APART, DATE};
    EXPECT_EQ(convert(date, DATE).data, 0x1234u);

    // A null pointer does not always mean that the types are incompatible: long to long has no
    // converter, although date to date has one. The pairs with 0 and 21 lie just outside the type
    // numbers listed above.
    const struct {
        unsigned short from, to;
    } none[] = {{D, B}, {B, I}, {ANY, L}, {L, ANY}, {I, S}, {S, L}, {L, L}, {CH, I}, {BLOB, S}, {0, 0}, {21, 1}};
    for (const auto& n : none)
        EXPECT_EQ(ot_arg_converter(n.from, n.to), nullptr) << n.from << " to " << n.to;
}

}  // namespace
