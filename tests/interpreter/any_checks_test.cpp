// The checks native callers make on an any value, the flags of new array items by type, and the
// empty value a node gets for a type.
#include <gtest/gtest.h>

#include <functional>

#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

// Hands OT_DATA_NODE values built by hand straight to the native check, style and init functions,
// with no script instruction run. A check answers 1 when it accepts the value; on refusal it
// answers 0 and raises an error, which RaisedErrors records and the test takes with take_number
// before going on. Class targets, item types and init types travel as one long with the type in
// the high word. This helper takes type, flags, data, the reverse of the node's own field order.
OT_DATA_NODE node(unsigned short type, unsigned short flags, unsigned long data = 0) { return {data, flags, type}; }

TEST(AnyChecks, AcceptOrRaise)
{
    TestSession s;
    RaisedErrors raised;
    // arr has the same type as lng and differs only in its flags. It is checked against long, its
    // own item type, so error 29 comes from its being an array and not from a type mismatch, which
    // gives 19.
    OT_DATA_NODE dec = node(OT_TYPE_DEC, 0x0D00), str = node(OT_TYPE_STRING, 0x0D00), chr = node(OT_TYPE_CHAR, 0x0500),
                 lng = node(OT_TYPE_LONG, 0x1D00), arr = node(OT_TYPE_LONG, 0x2D00);
    struct Case {
        const char* what;
        std::function<long()> check;
        long error;  // normalised number, 0 for none
    } cases[] = {
        {"math decimal", [&] { return ot_check_any_math_type(s, &dec, OT_TYPE_INT); }, 0},
        {"math string", [&] { return ot_check_any_math_type(s, &str, OT_TYPE_INT); }, 19},
        {"math array", [&] { return ot_check_any_math_type(s, &arr, OT_TYPE_LONG); }, 29},
        {"string char", [&] { return ot_check_any_string_type(s, &chr, OT_TYPE_STRING); }, 0},
        {"string long", [&] { return ot_check_any_string_type(s, &lng, OT_TYPE_STRING); }, 19},
        {"exact long", [&] { return ot_check_any_exact_type(s, &lng, OT_TYPE_LONG); }, 0},
        {"exact long as int", [&] { return ot_check_any_exact_type(s, &lng, OT_TYPE_INT); }, 19},
    };
    for (const Case& c : cases) {
        // The check runs here and fills the records that the next lines read. The size test is an
        // ASSERT because records()[0] needs an entry to exist.
        EXPECT_EQ(c.check(), c.error ? 0 : 1) << c.what;
        ASSERT_EQ(raised.records().size(), c.error ? 1u : 0u) << c.what;
        if (c.error) {
            EXPECT_EQ(raised.records()[0].number, c.error) << c.what;
        }
        // Taken after accepted cases too, so the next case starts with no records and its count of
        // 0 or 1 is its own.
        raised.take_number();
    }
}

TEST(AnyChecks, MessageNamesBothTypes)
{
    TestSession s;
    RaisedErrors raised;
    s.get()->flags |= OB_FLAG_RAW_ERRORS;
    OT_DATA_NODE str = node(OT_TYPE_STRING, 0x0D00);
    ot_check_any_math_type(s, &str, OT_TYPE_INT);
    ASSERT_EQ(raised.records().size(), 1u);
    // The value's type comes first and the requested type second: string from the node, integer
    // from OT_TYPE_INT.
    EXPECT_EQ(raised.records()[0].text, "Cannot convert string in Any variable to integer");
    raised.take_number();
    s.get()->flags &= ~OB_FLAG_RAW_ERRORS;
}

TEST(AnyChecks, ObjectReferences)
{
    TestSession s;
    RaisedErrors raised;
    // The class id 0x8001 fills the high word and the group id the low word; the nodes below carry
    // the same 0x8001 as their type.
    const unsigned long target = 0x80010000ul | kTestGroupId;
    // A null reference of a class is always taken; a number is not an object.
    OT_DATA_NODE null_object = node(0x8001, 0x0D01);
    EXPECT_EQ(ot_check_any_object_type(s, &null_object, kTestGroupId, target), 1);
    OT_DATA_NODE number = node(OT_TYPE_LONG, 0x1D00, 5);
    EXPECT_EQ(ot_check_any_object_type(s, &number, kTestGroupId, target), 0);
    EXPECT_EQ(raised.take_number(), 19);
    // An enumeration value is held inline: a stored-apart class value is no enumeration.
    OT_DATA_NODE apart = node(0x8001, 0x0D00, 0x1234);
    EXPECT_EQ(ot_check_any_enum_type(s, &apart, kTestGroupId, target), 0);
    EXPECT_EQ(raised.take_number(), 19);
}

TEST(ArrayItemStyle, FlagsByType)
{
    TestSession s;
    struct Case {
        unsigned short type, flags;
    } cases[] = {
        {OT_TYPE_DEC, 0x0C3E},    {OT_TYPE_LONG, 0x1C00}, {OT_TYPE_INT, 0x0400},    {OT_TYPE_ANY, 0x0400},
        {OT_TYPE_REAL, 0x0800},   {OT_TYPE_STRING, 0x0C00}, {OT_TYPE_OBJHANDLE, 0x1C00}, {OT_TYPE_CURSOR, 0x1000},
        {OT_TYPE_BASICTYPE, 0x0C00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ot_get_array_item_style(s, static_cast<unsigned long>(c.type) << 16 | 0xFFFF), c.flags) << c.type;
}

TEST(InitNodeForType, EmptyValues)
{
    TestSession s;
    struct Case {
        unsigned short type, before, after;
        unsigned long data;  // after
    } cases[] = {
        {OT_TYPE_INT, 0x0D3F, 0x0400, 0},         // null, modifier and bit 8 go
        {OT_TYPE_LONG, 0x0001, 0x1C00, 0},
        {OT_TYPE_REAL, 0x0000, 0x0800, 0},
        {OT_TYPE_DEC, 0x0001, 0x0C3E, 0},         // no declared places
        {OT_TYPE_STRING, 0x1D00, 0x0C00, 0},
        {OT_TYPE_ANY, 0x0D01, 0x0C01, 0x1234},    // only the type: data and null stay, bit 8 goes
        {OT_TYPE_CURSOR, 0x0402, 0x0400, 0x1234},
    };
    for (const Case& c : cases) {
        // Starting as a boolean with data 0x1234 makes both effects visible: the type must change
        // in each case, and the data shows whether it was reset to 0 or, as for any and cursor,
        // left alone.
        OT_DATA_NODE n = node(OT_TYPE_BOOL, c.before, 0x1234);
        ot_init_node_for_type(s, &n, static_cast<unsigned long>(c.type) << 16);
        EXPECT_EQ(n.type, c.type);
        EXPECT_EQ(n.flags, c.after) << c.type;
        EXPECT_EQ(n.data, c.data) << c.type;
    }
}

}  // namespace
