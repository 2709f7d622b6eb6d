// The array instructions and conversions: flat indices with their bound checks, item fetches on an
// unbounded array that grows, the bounds of a dimension, array literals, bounded and unbounded
// conversions with their item rule, the any conversions and the array to object conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

constexpr unsigned long kLongArray = static_cast<unsigned long>(OT_TYPE_LONG) << 16 | OB_NO_GROUP;

class ArrayInstructions : public ::testing::Test {
protected:
    obthis* s() { return session.get(); }
    long shown(long id) { return rt_normalize_error_id(s(), id); }

    // An unbounded array of longs 10, 20, ... with `count` items.
    OB_NARRAY* longs(unsigned long count)
    {
        OB_NARRAY* a = ot_array_create_unbounded(s(), kLongArray, OT_FLAGS_INLINE32);
        for (unsigned long i = 0; i < count; ++i)
            *ob_array_index(s(), a, i + 1, nullptr) = {10 * (i + 1), OT_FLAGS_INLINE32, OT_TYPE_LONG};
        return a;
    }
    OB_NARRAY* bounded_ints(std::vector<short> values, OB_ARRAY_BOUND bound)
    {
        OB_NARRAY* a = ot_array_create_bounded(s(), values.size(), static_cast<unsigned long>(OT_TYPE_INT) << 16 | OB_NO_GROUP,
                                               OT_FLAGS_INLINE16, 1, &bound);
        for (size_t i = 0; i < values.size(); ++i)
            *ot_array_index(s(), a, i) = {static_cast<unsigned short>(values[i]), OT_FLAGS_INLINE16, OT_TYPE_INT};
        return a;
    }
    // Runs the listing with local 0 holding the array.
    RunResult with_array(OB_NARRAY* a, const std::string& listing, unsigned short type = OT_TYPE_LONG)
    {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, type}});
        return run(s(), listing);
    }

    Recorder recorder;
    TestSession session;
};

TEST_F(ArrayInstructions, SubscriptsBecomeFlatIndices)
{
    RaisedErrors raised;
    const struct {
        const char* listing;
        long index;
        long error;
    } cases[] = {
        {"SM_PUSH_CONST_LONG 1 0\n SM_CALC_UNBOUNDED_ARRAY_BOUND", 0, 0},
        {"SM_PUSH_CONST_LONG 0 0\n SM_CALC_UNBOUNDED_ARRAY_BOUND", -1, 20503},
        {"SM_PUSH_NULL 2\n SM_CALC_UNBOUNDED_ARRAY_BOUND", -1, 20508},
        {"SM_PUSH_CONST_LONG 10 0\n SM_CALC_SIMPLE_ARRAY_BOUND 10 0", 9, 0},
        {"SM_PUSH_CONST_LONG 11 0\n SM_CALC_SIMPLE_ARRAY_BOUND 10 0", -1, 20503},
        // (2, 3) over 1..3 x 1..4 with strides 1 and 3.
        {"SM_PUSH_CONST_LONG 2 0\n SM_ARRAY_BOUND_INFO 3 0 1 0\n SM_CALC_COMPLEX_ARRAY_BOUND 1 0 0\n"
         " SM_PUSH_CONST_LONG 3 0\n SM_ARRAY_BOUND_INFO 4 0 1 0\n SM_CALC_COMPLEX_ARRAY_BOUND 3 0 1",
         7, 0},
        // A first subscript out of its bounds: the second dimension passes the -1 on.
        {"SM_PUSH_CONST_LONG 4 0\n SM_ARRAY_BOUND_INFO 3 0 1 0\n SM_CALC_COMPLEX_ARRAY_BOUND 1 0 0\n"
         " SM_PUSH_CONST_LONG 3 0\n SM_ARRAY_BOUND_INFO 4 0 1 0\n SM_CALC_COMPLEX_ARRAY_BOUND 3 0 1",
         -1, 20503},
    };
    for (const auto& c : cases) {
        const RunResult r = run(s(), std::string(c.listing) + "\n SM_RETURN 1 0");
        ASSERT_EQ(r.code, RT_EXEC_OK) << c.listing;
        EXPECT_EQ(r.node().type, OT_TYPE_ULONG) << c.listing;
        EXPECT_EQ(r.as_long(), c.index) << c.listing;
        EXPECT_EQ(raised.take_number(), c.error ? shown(c.error) : 0) << c.listing;
    }
}

// The value a plain fetch leaves designates the item's own text: a release through it, as a
// built-in releases its argument or SM_FREE its entry, leaves the text to the array (which frees
// it with its items), in the decoded loop and by handlers alike.
TEST_F(ArrayInstructions, AReleaseThroughAFetchedStringLeavesItToTheArray)
{
    const std::string text(45, 'd');
    auto* own = static_cast<char*>(qwstg_alc(s()->storage, text.size() + 1, nullptr));
    ASSERT_NE(own, nullptr);
    memcpy(own, text.c_str(), text.size() + 1);
    OB_NARRAY* a = ot_array_create_unbounded(s(), static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP,
                                             OT_FLAGS_APART);
    *ob_array_index(s(), a, 1, nullptr) = {reinterpret_cast<unsigned long>(own), OT_FLAGS_APART, OT_TYPE_STRING};
    for (bool handlers : {false, true}) {
        const std::string listing =
            "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 0 0\n SM_INDEX\n SM_FREE\n SM_PUSH_CONST_LONG 1 0\n SM_RETURN 1 0";
        Locals locals(s(), {{reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_STRING}});
        const RunResult r = handlers ? run_by_handlers(s(), listing) : run(s(), listing);
        EXPECT_EQ(r.code, RT_EXEC_OK);
        // A block of the text's size is another one while the array still holds the text.
        void* probe = qwstg_alc(s()->storage, text.size() + 1, nullptr);
        EXPECT_NE(probe, own) << (handlers ? "by handlers" : "decoded");
        qwstg_fee(s()->storage, probe);
        EXPECT_EQ(ot_array_index(s(), a, 0)->data, reinterpret_cast<unsigned long>(own));
        if (probe == own) {
            ot_array_index(s(), a, 0)->data = 0;  // freed already
            break;
        }
        EXPECT_EQ(std::string(own), text);
    }
    OT_DATA_NODE whole = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_STRING};
    ot_free_array(s(), &whole);
}

TEST_F(ArrayInstructions, FetchesOnAnUnboundedArray)
{
    RaisedErrors raised;
    OB_NARRAY* a = longs(5);
    EXPECT_EQ(with_array(a, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 2 0\n SM_INDEX\n SM_RETURN 1 0").as_long(), 30);

    // The checked fetch refuses index 5 and leaves a null; the unchecked one grows the array.
    const RunResult refused = with_array(a, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 5 0\n SM_INDEX_ERR_CHK\n SM_RETURN 1 0");
    EXPECT_EQ(raised.take_number(), shown(20503));
    EXPECT_TRUE(refused.is_null());
    EXPECT_EQ(ob_narray_item_count(a), 5u);
    EXPECT_EQ(with_array(a, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 5 0\n SM_INDEX\n SM_RETURN 1 0").code, RT_EXEC_OK);
    EXPECT_EQ(ob_narray_item_count(a), 6u);

    // An lvalue at index 7 grows the array to 8 items and takes the assignment.
    ASSERT_EQ(with_array(a, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_ULONG 7 0\n SM_INDEX_LV\n SM_PUSH_CONST_LONG 42 0\n"
                            " SM_ASSIGN_LONG 0\n SM_PUSH_CONST_LONG 1 0\n SM_RETURN 1 0")
                  .code,
              RT_EXEC_OK);
    EXPECT_EQ(ob_narray_item_count(a), 8u);
    EXPECT_EQ(ot_array_index(s(), a, 7)->data, 42u);

    // A null index is no item; a typed fetch gives a zero marked null.
    const RunResult none = with_array(a, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_NULL 10\n SM_INDEX_DOUBLE\n SM_RETURN 1 0");
    EXPECT_EQ(none.node().type, OT_TYPE_DOUBLE);
    EXPECT_TRUE(none.is_null());
    EXPECT_EQ(raised.take_number(), 0);
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    ot_free_array(s(), &node);
}

TEST_F(ArrayInstructions, BoundsOfADimension)
{
    RaisedErrors raised;
    OB_NARRAY* empty = longs(0);
    OB_NARRAY* three = bounded_ints({1, 2, 3, 4, 5}, {3, 7});
    const struct {
        OB_NARRAY* array;
        const char* listing;
        long value;
        bool null;
    } cases[] = {
        {empty, "SM_PUSH_LOCAL_VAR 0\n SM_LOWERBOUND 1", 1, false},
        {empty, "SM_PUSH_LOCAL_VAR 0\n SM_UPPERBOUND 1", 0, false},
        {empty, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_INT 2\n SM_UPPERBOUND 2", -1, false},
        {three, "SM_PUSH_LOCAL_VAR 0\n SM_LOWERBOUND 1", 3, false},
        {three, "SM_PUSH_LOCAL_VAR 0\n SM_UPPERBOUND 1", 7, false},
        {three, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_NULL 1\n SM_UPPERBOUND 2", 0, true},
        {three, "SM_PUSH_CONST_STRING string(abc)\n SM_UPPERBOUND 1", -1, false},
    };
    for (const auto& c : cases) {
        const RunResult r = with_array(c.array, std::string(c.listing) + "\n SM_RETURN 1 0");
        ASSERT_EQ(r.code, RT_EXEC_OK) << c.listing;
        EXPECT_EQ(r.node().type, OT_TYPE_LONG) << c.listing;
        EXPECT_EQ(r.is_null(), c.null) << c.listing;
        if (!c.null) {
            EXPECT_EQ(r.as_long(), c.value) << c.listing;
        }
    }
    EXPECT_EQ(raised.take_number(), 0);
    // The lower bound of a value that is not an array is an error.
    const RunResult r = run(s(), "SM_PUSH_NULL 2\n SM_LOWERBOUND 1\n SM_RETURN 1 0");
    EXPECT_EQ(raised.take_number(), shown(20579));
    EXPECT_TRUE(r.is_null());
    for (OB_NARRAY* a : {empty, three}) {
        OT_DATA_NODE node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG};
        ot_free_array(s(), &node);
    }
}

TEST_F(ArrayInstructions, ArrayListsConvertTheirValues)
{
    // {1, 2L, 3.5} as an unbounded array of longs.
    const RunResult list = run(s(), "SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_LONG 2 0\n SM_PUSH_CONST_DOUBLE double(3.5)\n"
                                    " SM_BUILD_UNBOUNDED_ARRAYLIST 2 7424 3\n SM_RETURN 1 0");
    ASSERT_EQ(list.code, RT_EXEC_OK);
    ASSERT_TRUE(list.node().flags & OT_FLAG_ARRAY);
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(&list.node()));
    ASSERT_EQ(ob_narray_item_count(a), 3u);
    const long expected[] = {1, 2, 3};
    for (unsigned long i = 0; i < 3; ++i) {
        EXPECT_EQ(ot_array_index(s(), a, i)->type, OT_TYPE_LONG) << i;
        EXPECT_EQ(static_cast<long>(ot_array_index(s(), a, i)->data), expected[i]) << i;
    }
    // Two values for a bounded list of 4: the rest keep the initial value.
    const RunResult bounded =
        run(s(), "SM_PUSH_CONST_LONG 7 0\n SM_PUSH_CONST_LONG 8 0\n SM_BUILD_BOUNDED_ARRAYLIST 2 7424 2 4 0\n SM_RETURN 1 0");
    ASSERT_EQ(bounded.code, RT_EXEC_OK);
    auto* b = static_cast<OB_NARRAY*>(ot_node_ptr(&bounded.node()));
    ASSERT_EQ(ob_narray_item_count(b), 4u);
    EXPECT_EQ(ot_array_index(s(), b, 0)->data, 7u);
    EXPECT_EQ(ot_array_index(s(), b, 1)->data, 8u);
    EXPECT_EQ(ot_array_index(s(), b, 3)->data, 0u);
    EXPECT_EQ(b->bounds[0].lower, 1);
    EXPECT_EQ(b->bounds[0].upper, 4);
}

TEST_F(ArrayInstructions, BoundedConversionsKeepOrInitialiseItems)
{
    OB_NARRAY* ints = bounded_ints({1, -2, 3}, {1, 3});
    // Five doubles: the three values converted into blocks of their own, two initial items.
    const OB_ARRAY_BOUND five = {1, 5};
    OB_NARRAY* d = ot_convert_bounded_to_bounded(s(), ints, OT_TYPE_DOUBLE, 5, 1, &five, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(ob_narray_item_count(d), 5u);
    const double values[] = {1, -2, 3, 0, 0};
    for (unsigned long i = 0; i < 5; ++i) {
        OT_DATA_NODE* item = ot_array_index(s(), d, i);
        EXPECT_EQ(item->type, OT_TYPE_DOUBLE) << i;
        EXPECT_DOUBLE_EQ(ot_get_double_value(s(), item), values[i]) << i;
    }
    EXPECT_EQ(ob_narray_item_type(d), OT_TYPE_DOUBLE);
    // Two items keep the first two; the same shape keeps the source's bounds.
    const OB_ARRAY_BOUND two = {1, 2};
    OB_NARRAY* first = ot_convert_bounded_to_bounded(s(), ints, OT_TYPE_LONG, 2, 1, &two, 0);
    ASSERT_EQ(ob_narray_item_count(first), 2u);
    EXPECT_EQ(static_cast<long>(ot_array_index(s(), first, 1)->data), -2);
    const OB_ARRAY_BOUND other = {5, 7};
    OB_NARRAY* same = ot_convert_bounded_to_bounded(s(), ints, OT_TYPE_LONG, 3, 1, &other, 0);
    EXPECT_EQ(same->bounds[0].lower, 1);
    EXPECT_EQ(same->bounds[0].upper, 3);
    OB_NARRAY* unbounded = ot_convert_bounded_to_unbounded(s(), ints, OT_TYPE_LONG);
    EXPECT_TRUE(ot_is_array_unbounded(s(), unbounded));
    EXPECT_EQ(static_cast<long>(ot_array_index(s(), unbounded, 2)->data), 3);
    for (OB_NARRAY* a : {ints, d, first, same, unbounded}) {
        OT_DATA_NODE node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG};
        ot_free_array(s(), &node);
    }
}

TEST_F(ArrayInstructions, AnyConversions)
{
    RaisedErrors raised;
    // A string for a character array; any other value that is not an array is an error.
    char text[] = "ab";
    OT_DATA_NODE str = {reinterpret_cast<unsigned long>(text), OT_FLAGS_APART, OT_TYPE_STRING};
    OB_NARRAY* chars = ot_convert_any_to_bounded(s(), &str, OT_TYPE_CHAR, 2, 1, nullptr);
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(ob_narray_item_type(chars), OT_TYPE_CHAR);
    EXPECT_EQ(ot_array_index(s(), chars, 1)->data & 0xFF, static_cast<unsigned long>('b'));
    OT_DATA_NODE number = {5, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    EXPECT_EQ(ot_convert_any_to_unbounded(s(), &number, OT_TYPE_LONG), nullptr);
    EXPECT_EQ(raised.take_number(), shown(20547));

    // An any's array of longs converts, and is consumed.
    OT_DATA_NODE any = {reinterpret_cast<unsigned long>(longs(2)), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    OB_NARRAY* doubles = ot_convert_any_to_unbounded(s(), &any, OT_TYPE_DOUBLE);
    ASSERT_NE(doubles, nullptr);
    EXPECT_EQ(any.data, 0u) << "the source is freed";
    EXPECT_DOUBLE_EQ(ot_get_double_value(s(), ot_array_index(s(), doubles, 1)), 20.0);
    EXPECT_EQ(raised.take_number(), 0);
    for (OB_NARRAY* a : {chars, doubles}) {
        OT_DATA_NODE node = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG};
        ot_free_array(s(), &node);
    }
}

}  // namespace
