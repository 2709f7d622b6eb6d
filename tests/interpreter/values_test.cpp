// Value nodes and simple types: initialisation by storage style, the typed getters, the type
// tables and the type operations.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

OT_DATA_NODE node(unsigned long data, unsigned short flags, unsigned short type) { return {data, flags, type}; }

TEST(ValueNodes, InitialisedByStorageStyle)
{
    TestSession s;
    struct Case { unsigned short flags; unsigned long data; } cases[] = {
        {0x0000, 0xFFFF}, {0x0400, 0}, {0x0800, 0}, {0x0C00, 0}, {0x1000, 0}, {0x1400, 0xFFFF}, {0x1C00, 0},
    };
    for (const Case& c : cases) {
        OT_DATA_NODE n = node(0x12345678, 0, 0);
        ot_init_data_node(s, &n, OT_TYPE_LONG, c.flags);
        EXPECT_EQ(n.data, c.data) << std::hex << c.flags;
        EXPECT_EQ(n.flags, c.flags);
        EXPECT_EQ(n.type, OT_TYPE_LONG);
    }
}

TEST(ValueNodes, ObsoleteInstanceStyleIsAnInternalError)
{
    TestSession s;
    s.trace({0});
    Recorder rec;
    OT_DATA_NODE n = node(7, 0, 0);
    ot_init_data_node(s, &n, 0x8001, 0x1800);
    EXPECT_EQ(n.data, 0u);
    ASSERT_EQ(g_recorded.boxes.size(), 1u);
    EXPECT_NE(g_recorded.boxes[0].find("OBINST_STYLE obsolete now, In ot_init_data_node"), std::string::npos);
    EXPECT_NE(g_recorded.boxes[0].find("ottools"), std::string::npos);
    EXPECT_NE(s.trace_text().find("Internal Error: OBINST_STYLE obsolete now, In ot_init_data_node"),
              std::string::npos);
}

TEST(ValueNodes, TypedGetters)
{
    TestSession s;
    double d = -2.9;
    OT_DATA_NODE long70000 = node(70000, OT_FLAGS_INLINE32, OT_TYPE_LONG);
    OT_DATA_NODE dbl = node(reinterpret_cast<unsigned long>(&d), OT_FLAGS_APART, OT_TYPE_DOUBLE);
    OT_DATA_NODE null_dbl = node(0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_DOUBLE);
    OT_DATA_NODE truth = node(1, OT_FLAGS_INLINE16, OT_TYPE_BOOL);
    OT_DATA_NODE minus_one = node(0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT);
    OT_DATA_NODE uint_max = node(0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_UINT);
    long long big = 0x123456789LL;
    OT_DATA_NODE ll = node(reinterpret_cast<unsigned long>(&big), OT_FLAGS_APART, OT_TYPE_LONGLONG);
    float f = 7.75f;
    OT_DATA_NODE real = node(0, OT_FLAGS_REAL, OT_TYPE_REAL);
    memcpy(&real.data, &f, sizeof f);

    EXPECT_EQ(ot_get_int_value(s, &long70000), 70000);  // callers that keep 16 bits see 4464
    EXPECT_EQ(static_cast<short>(ot_get_int_value(s, &long70000)), 4464);
    EXPECT_EQ(ot_get_long_value(s, &dbl), -2);
    EXPECT_EQ(ot_get_long_value(s, &null_dbl), 0);
    EXPECT_EQ(ot_get_double_value(s, &null_dbl), 0.0);
    EXPECT_EQ(ot_get_int_value(s, &truth), 1);
    EXPECT_EQ(ot_get_long_value(s, &minus_one), -1);
    EXPECT_EQ(ot_get_longlong_value(s, &minus_one), -1);
    EXPECT_EQ(ot_get_ulong_value(s, &uint_max), 65535u);
    EXPECT_EQ(ot_get_long_value(s, &ll), 0x23456789);
    EXPECT_EQ(ot_get_longlong_value(s, &ll), big);
    EXPECT_EQ(ot_get_double_value(s, &real), 7.75);
    EXPECT_EQ(ot_get_long_value(s, &real), 7);
    EXPECT_FLOAT_EQ(ot_get_float_value(s, &dbl), -2.9f);
}

TEST(ValueNodes, DecimalGetterAndConverters)
{
    TestSession s;
    OT_DATA_NODE null_int = node(0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT);
    EXPECT_EQ(ot_get_dec_value(s, &null_int), nullptr);

    float f = 1.5f;
    OT_DATA_NODE real = node(0, OT_FLAGS_REAL, OT_TYPE_REAL);
    memcpy(&real.data, &f, sizeof f);
    PSH_DEC* d = ot_get_dec_value(s, &real);
    ASSERT_NE(d, nullptr);
    PSH_DEC expected;
    ConvAsciiToDecimal(&expected, "1.5");
    EXPECT_EQ(CompareDecimal(d, &expected), 0);

    // A decimal beyond 16 bits converts to 0 for the integer getter, fully for the long one.
    OT_DATA_NODE dec = node(reinterpret_cast<unsigned long>(d), OT_FLAGS_APART, OT_TYPE_DEC);
    ConvAsciiToDecimal(d, "40000.9");
    EXPECT_EQ(ot_get_int_value(s, &dec), 0);
    EXPECT_EQ(ot_get_long_value(s, &dec), 40000);
    // The converter releases the node's data and clears the data word.
    EXPECT_EQ(ot_convert_to_long(s, &dec), 40000);
    EXPECT_EQ(dec.data, 0u);
}

TEST(ValueNodes, TextAndCharacterOfNodes)
{
    TestSession s;
    s.trace({0});
    Recorder rec;
    char text[] = "xyz";
    OT_DATA_NODE str = node(reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING);
    OT_DATA_NODE empty = node(0, OT_FLAGS_APART, OT_TYPE_STRING);
    OT_DATA_NODE ch = node('q', OT_FLAGS_INLINE16, OT_TYPE_CHAR);
    OT_DATA_NODE number = node(5, OT_FLAGS_INLINE16, OT_TYPE_INT);
    EXPECT_EQ(ot_get_char_value(s, &str), 'x');
    EXPECT_EQ(ot_get_char_value(s, &empty), 0);
    EXPECT_EQ(ot_get_char_value(s, &ch), 'q');
    EXPECT_EQ(ot_get_string_value(s, &str), text);
    EXPECT_STREQ(ot_get_string_value(s, &ch), "q");

    EXPECT_EQ(ot_get_char_value(s, &number), 0);
    EXPECT_EQ(ot_get_string_value(s, &number), nullptr);
    ASSERT_EQ(g_recorded.boxes.size(), 2u);
    EXPECT_NE(g_recorded.boxes[0].find("Non string type in ot_get_char_value"), std::string::npos);
    EXPECT_NE(g_recorded.boxes[1].find("Non string type in ot_get_string_value"), std::string::npos);
    EXPECT_NE(s.trace_text().find("Internal Error: Non string type in ot_get_char_value"), std::string::npos);
}

TEST(SimpleTypes, NamesAttributesAndLocations)
{
    struct Name { const char* name; long code; } names[] = {
        {"Integer", OT_TYPE_INT}, {"int", OT_TYPE_INT}, {"void", -1}, {"\x01void", OT_TYPE_VOID},
        {"vartype", OT_TYPE_ANY}, {"ANY", OT_TYPE_ANY}, {"UnsignedInteger", OT_TYPE_UINT},
        {"uint", OT_TYPE_UINT}, {"dec", OT_TYPE_DEC}, {"char", OT_TYPE_CHAR}, {"longlong", OT_TYPE_LONGLONG},
        {"cursor", -1}, {"window", -1}, {"", -1},
    };
    for (const Name& n : names)
        EXPECT_EQ(ot_type_srch(n.name), n.code) << n.name;

    EXPECT_EQ(ot_type_attr(OT_TYPE_ANY), OT_ATTR_TYPELESS);
    EXPECT_EQ(ot_type_attr(OT_NO_CLASS), OT_ATTR_TYPELESS);
    EXPECT_EQ(ot_type_attr(OT_TYPE_LONGLONG), OT_ATTR_NUMERIC);
    EXPECT_EQ(ot_type_attr(OT_TYPE_BLOB), OT_ATTR_IDENTITY);
    EXPECT_EQ(ot_type_attr(0x8003), OT_ATTR_IDENTITY);
    EXPECT_EQ(ot_type_attr(OT_TYPE_DATETIME), OT_ATTR_TEXT);

    TestSession s;
    OT_DATA_NODE str = node(0, OT_FLAGS_APART, OT_TYPE_STRING);
    OT_DATA_NODE chr = node(0, OT_FLAGS_INLINE16, OT_TYPE_CHAR);
    OT_DATA_NODE arr = node(0, OT_FLAGS_ARRAY, OT_TYPE_INT);
    OT_DATA_NODE obj = node(0, OT_FLAGS_APART, 0x8002);
    OT_DATA_NODE enm = node(3, OT_FLAGS_ENUM_CONST, 0x4010);
    EXPECT_EQ(ot_type_loc(s, &str), 1);
    EXPECT_EQ(ot_type_loc(s, &chr), 0);
    EXPECT_EQ(ot_type_loc(s, &arr), 1);
    EXPECT_EQ(ot_type_loc(s, &obj), 1);
    EXPECT_EQ(ot_type_loc(s, &enm), 0);
    EXPECT_STREQ(ot_get_class_name(s, nullptr, OT_TYPE_UINT), "unsignedinteger");
    EXPECT_STREQ(ot_get_class_name(s, nullptr, OT_TYPE_CURSOR), "\x01" "cursor");
}

TEST(SimpleTypes, CommonTypeOfNumericOperations)
{
    struct Case { unsigned short a, b, result; } cases[] = {
        {OT_TYPE_INT, OT_TYPE_INT, OT_TYPE_LONG},        {OT_TYPE_REAL, OT_TYPE_DEC, OT_TYPE_REAL},
        {OT_TYPE_DEC, OT_TYPE_REAL, OT_TYPE_REAL},       {OT_TYPE_LONGLONG, OT_TYPE_DOUBLE, OT_TYPE_DOUBLE},
        {OT_TYPE_ANY, OT_TYPE_STRING, OT_TYPE_STRING},   {OT_TYPE_INT, OT_TYPE_UINT, OT_TYPE_ULONG},
        {OT_TYPE_UINT, OT_TYPE_LONG, OT_TYPE_ULONG},     {OT_TYPE_LONG, OT_TYPE_ULONG, OT_TYPE_ULONG},
        {OT_TYPE_DEC, OT_TYPE_LONGLONG, OT_TYPE_DEC},    {OT_TYPE_LONGLONG, OT_TYPE_ULONG, OT_TYPE_LONGLONG},
        {OT_TYPE_DOUBLE, OT_TYPE_INT, OT_TYPE_DOUBLE},   {OT_TYPE_INT, OT_TYPE_DOUBLE, OT_TYPE_DOUBLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ot_math_type_convert(c.a, c.b), c.result) << c.a << " with " << c.b;
}

TEST(SimpleTypes, DeclaredAgainstActualTypes)
{
    TestSession s;
    struct Case { unsigned short d; long da; unsigned short a; long aa; long result; } cases[] = {
        {OT_TYPE_STRING, 0, OT_TYPE_CHAR, 1, OT_TYPES_MATCH},   // a character array for a string
        {OT_TYPE_LONG, 1, OT_TYPE_INT, 1, OT_TYPES_MATCH},
        {OT_TYPE_INT, 0, OT_TYPE_INT, 1, OT_TYPES_ARRAY_SCALAR},
        {OT_TYPE_ANY, 0, OT_NO_CLASS, 0, OT_TYPES_NO_CLASS},
        {OT_TYPE_ANY, 0, OT_TYPE_BLOB, 1, OT_TYPES_MATCH},
        {OT_TYPE_STRING, 1, OT_TYPE_CHAR, 1, OT_TYPES_MATCH},
        {OT_TYPE_STRING, 1, OT_TYPE_INT, 1, OT_TYPES_ARRAYS_DIFFER},
        {OT_TYPE_DOUBLE, 0, OT_TYPE_STRING, 0, OT_TYPES_SCALARS_DIFFER},
        {OT_TYPE_DOUBLE, 0, OT_TYPE_ANY, 0, OT_TYPES_MATCH},
        {OT_TYPE_BOOL, 0, OT_TYPE_BOOL, 0, OT_TYPES_MATCH},
        {OT_TYPE_BOOL, 0, OT_TYPE_BLOB, 0, OT_TYPES_SCALARS_DIFFER},
        {OT_TYPE_BLOB, 0, 0x8002, 0, OT_TYPES_SCALARS_DIFFER},
        {OT_TYPE_CHAR, 0, OT_TYPE_STRING, 0, OT_TYPES_MATCH},
        {OT_TYPE_DATE, 0, OT_TYPE_TIME, 0, OT_TYPES_SCALARS_DIFFER},
    };
    for (const Case& c : cases) {
        long relation = 9;
        EXPECT_EQ(ot_check_types(s, nullptr, c.d, c.da, nullptr, c.a, c.aa, &relation), c.result)
            << c.d << (c.da ? "[]" : "") << " <- " << c.a << (c.aa ? "[]" : "");
        EXPECT_EQ(relation, 0);
    }

    // Class handles are decided by the class hierarchy: 1 and 2 are accepted and reported.
    unsigned long st;
    const unsigned short base =
        ob_type_declare_class(s, s.group(), "n_base", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    const unsigned short child = ob_type_declare_class(s, s.group(), "n_child", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
    const unsigned short other =
        ob_type_declare_class(s, s.group(), "n_other", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    long relation = 0;
    EXPECT_EQ(ot_check_types(s, s.group(), base, 0, s.group(), child, 0, &relation), OT_TYPES_MATCH);
    EXPECT_EQ(relation, 1);
    EXPECT_EQ(ot_check_types(s, s.group(), child, 0, s.group(), base, 0, &relation), OT_TYPES_MATCH);
    EXPECT_EQ(relation, 2);
    relation = 0;
    EXPECT_EQ(ot_check_types(s, s.group(), child, 0, s.group(), other, 0, &relation), OT_TYPES_SCALARS_DIFFER);
    EXPECT_EQ(relation, 0);
}

TEST(SimpleTypes, SameType)
{
    TestSession s;
    EXPECT_TRUE(ot_is_same_type(s, nullptr, OT_TYPE_INT, nullptr, OT_TYPE_INT));
    EXPECT_FALSE(ot_is_same_type(s, nullptr, OT_TYPE_INT, nullptr, OT_TYPE_LONG));
    EXPECT_FALSE(ot_is_same_type(s, nullptr, OT_TYPE_INT, s.group(), 0x8001));
    // Two handles that resolve to one class of one group are the same type: an indirect slot
    // whose global symbol names the group's own class.
    unsigned long st;
    const unsigned short own =
        ob_type_declare_class(s, s.group(), "n_own", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    const unsigned short second =
        ob_type_declare_class(s, s.group(), "n_second", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    const unsigned short symbol = ob_add_glbsym_class(s, s.group(), "n_alias", 0, 0, qwt::kTestGroupId, 0,
                                                      static_cast<unsigned long>(own) << 16);
    const unsigned short alias = ob_indirect_type_declare(s, s.group(), "n_alias", symbol, &st);
    ASSERT_NE(alias, OB_NO_CLASS);
    EXPECT_TRUE(ot_is_same_type(s, s.group(), alias, s.group(), own));
    EXPECT_FALSE(ot_is_same_type(s, s.group(), alias, s.group(), second));
}

}  // namespace
