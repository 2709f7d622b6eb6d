// Deep equality of arrays and structures with its null flag, and variables by index: the stores
// into locals, array items and fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

class ValueCompare : public ::testing::Test {
protected:
    obthis* s() { return session.get(); }

    // An unbounded array of the type holding the nodes.
    OB_NARRAY* array(unsigned short type, const std::vector<OT_DATA_NODE>& items)
    {
        OB_NARRAY* a = ot_array_create_unbounded(s(), static_cast<unsigned long>(type) << 16 | OB_NO_GROUP,
                                                 OT_FLAGS_APART);
        for (size_t i = 0; i < items.size(); ++i)
            *ob_array_index(s(), a, i + 1, nullptr) = items[i];
        arrays.push_back(a);
        return a;
    }
    static OT_DATA_NODE text(const char* t)
    {
        return {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    static OT_DATA_NODE number(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    long equal(OB_NARRAY* a, OB_NARRAY* b, long& null)
    {
        null = 0;
        return ot_is_array_eq(s(), a, b, &null);
    }
    void TearDown() override
    {
        // The items are the test's own: only the arrays go.
        for (OB_NARRAY* a : arrays) {
            a->owns_values = 0;
            ob_narray_free_values(s(), a);
        }
    }

    Recorder recorder;
    TestSession session;
    std::vector<OB_NARRAY*> arrays;
};

TEST_F(ValueCompare, ArraysCompareItemByItem)
{
    long null = 0;
    EXPECT_EQ(equal(array(OT_TYPE_STRING, {text("a"), text("b")}), array(OT_TYPE_STRING, {text("a"), text("b")}), null), 1);
    EXPECT_EQ(null, 0);
    EXPECT_EQ(equal(array(OT_TYPE_STRING, {text("a"), text("b")}), array(OT_TYPE_STRING, {text("a"), text("c")}), null), 0);
    EXPECT_EQ(equal(array(OT_TYPE_STRING, {text("a")}), array(OT_TYPE_STRING, {text("a"), text("b")}), null), 0)
        << "one extra item";
    OT_DATA_NODE none = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    equal(array(OT_TYPE_STRING, {text("a"), none}), array(OT_TYPE_STRING, {text("a"), text("b")}), null);
    EXPECT_EQ(null, 1) << "a null item makes the comparison null";

    // Arrays of any: longs as 32-bit values; a long and a string are different, never read as one
    // another.
    EXPECT_EQ(equal(array(OT_TYPE_ANY, {number(7), number(-1)}), array(OT_TYPE_ANY, {number(7), number(-1)}), null), 1);
    EXPECT_EQ(equal(array(OT_TYPE_ANY, {number(7), text("x")}), array(OT_TYPE_ANY, {number(7), number(7)}), null), 0);
    EXPECT_EQ(null, 0);
    EXPECT_EQ(ot_is_array_eq(s(), nullptr, nullptr, &null), 1) << "two absent arrays";

    // Object items: the same instances are equal, two different ones are not.
    TestInstance x, y;
    const OT_DATA_NODE ox = {reinterpret_cast<unsigned long>(&x), OT_FLAGS_APART, OT_CLASS_GROUP | 1};
    const OT_DATA_NODE oy = {reinterpret_cast<unsigned long>(&y), OT_FLAGS_APART, OT_CLASS_GROUP | 1};
    EXPECT_EQ(equal(array(OT_CLASS_GROUP | 1, {ox, oy}), array(OT_CLASS_GROUP | 1, {ox, oy}), null), 1);
    EXPECT_EQ(equal(array(OT_CLASS_GROUP | 1, {ox}), array(OT_CLASS_GROUP | 1, {oy}), null), 0);
}

TEST_F(ValueCompare, StructuresCompareFieldByField)
{
    TestInstance a(nullptr, 2), b(nullptr, 2), c(nullptr, 3);
    a.fields = {number(1), text("k")};
    b.fields = {number(1), text("k")};
    c.fields = {number(1), text("k"), number(0)};
    const auto structure = [](TestInstance& i) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(&i), OT_FLAGS_APART | OT_FLAG_AUTOINST, OT_CLASS_GROUP | 2};
    };
    OT_DATA_NODE na = structure(a), nb = structure(b), nc = structure(c);
    long null = 0;
    EXPECT_EQ(ot_is_struct_eq(s(), &na, &nb, &null), 1);
    EXPECT_EQ(ot_is_struct_eq(s(), &na, &nc, &null), 0) << "different field counts";
    b.fields[0] = number(2);
    EXPECT_EQ(ot_is_struct_eq(s(), &na, &nb, &null), 0);
    // In arrays, structures compare by content.
    b.fields[0] = number(1);
    long array_null = 0;
    EXPECT_EQ(ot_is_array_eq(s(), array(OT_CLASS_GROUP | 2, {na}), array(OT_CLASS_GROUP | 2, {nb}), &array_null), 1);
    // The any equality operator now compares arrays.
    OT_DATA_NODE left = {reinterpret_cast<unsigned long>(array(OT_TYPE_LONG, {number(3)})), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    OT_DATA_NODE right = {reinterpret_cast<unsigned long>(array(OT_TYPE_LONG, {number(3)})), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    OT_DATA_NODE result = {};
    ASSERT_EQ(ot_eq_any(s(), &result, &left, &right), 1);
    EXPECT_EQ(result.data & 0xFFFF, 1u);
    EXPECT_FALSE(result.flags & OT_FLAG_NULL);
}

TEST_F(ValueCompare, VariablesByIndex)
{
    // Local 0 is a long, local 1 an array of longs.
    OB_NARRAY* items = array(OT_TYPE_LONG, {number(0), number(0)});
    Locals locals(s(), {{0, OT_FLAGS_INLINE32, OT_TYPE_LONG},
                        {reinterpret_cast<unsigned long>(items), OT_FLAGS_ARRAY, OT_TYPE_LONG}});
    OT_DATA_NODE value = {5, OT_FLAGS_INLINE16, OT_TYPE_INT};
    EXPECT_EQ(ot_set_local_var(s(), 0, &value), 1);
    EXPECT_EQ(locals[0].type, OT_TYPE_LONG) << "converted to the local's type";
    EXPECT_EQ(locals[0].data, 5u);
    OT_DATA_NODE* read = ot_get_local_var(s(), OB_NO_GROUP, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data, 5u);
    OT_DATA_NODE seven = number(7);
    EXPECT_EQ(ot_set_local_array_item(s(), 1, 1, &seven), 1);
    EXPECT_EQ(ot_array_index(s(), items, 0)->data, 7u) << "item 1 is the first";
    EXPECT_EQ(ot_set_obinst_var(s(), nullptr, 0, &seven), 0) << "a null instance";
    TestInstance object(nullptr, 1);
    EXPECT_EQ(ot_set_obinst_var(s(), &object, 0, &seven), 1);
    EXPECT_EQ(object.fields[0].data, 7u);
}

}  // namespace
