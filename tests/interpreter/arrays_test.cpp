// Dynamic block arrays and n-dimensional array values, and the dynamic array's self check.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/pcode_asm.h"

using namespace qwt;

namespace {

// Index and element count are separate here: with extend 0 an index at or past the used count
// gives null, with extend 1 the array first grows to reach it. The cast fits only arrays created
// with elements of sizeof(long), as longs() makes them.
long* at(obthis* s, OB_DYNARRAY* a, unsigned long i, long extend)
{
    return static_cast<long*>(ob_dynarray_index(s, a, i, extend));
}

// With a null init, new elements keep the zero fill of their block. A non-null init runs on
// elements as the array grows.
OB_DYNARRAY* longs(obthis* s, OB_DYNARRAY_INIT_FN init = nullptr)
{
    return ob_dynarray_create(s, s->temp_pool, sizeof(long), OB_DYNARRAY_BLOCK_SIZE, init, nullptr);
}

TEST(DynamicArray, ExtendsInBlocksThatNeverMove)
{
    TestSession s;
    OB_DYNARRAY* a = longs(s);
    EXPECT_EQ(a->used, 0u);
    EXPECT_EQ(at(s, a, 0, 0), nullptr);
    // Reaching index 20 makes 21 elements, which take three blocks of ten. The 20 elements before
    // it come into being with it.
    long* p20 = at(s, a, 20, 1);
    ASSERT_NE(p20, nullptr);
    EXPECT_EQ(a->used, 21u);
    EXPECT_EQ(a->block_count, 3u);
    *p20 = 20;
    EXPECT_EQ(*at(s, a, 20, 0), 20);
    EXPECT_EQ(*at(s, a, 5, 0), 0);  // blocks come zero-filled

    // Indices 0 to 20 exist already and are only overwritten. From 21 on each step grows the array
    // by one, so blocks are added many times while p20 is held, and the address comparison below
    // shows whether growth moved an element.
    for (unsigned long i = 0; i < 6756; ++i)
        *at(s, a, i, 1) = static_cast<long>(i);
    EXPECT_EQ(at(s, a, 20, 0), p20);  // earlier element addresses stay valid
    bool all = true;
    for (unsigned long i = 0; i < 6756; ++i)
        all = all && *at(s, a, i, 0) == static_cast<long>(i);
    EXPECT_TRUE(all);
    EXPECT_EQ(at(s, a, 8756, 0), nullptr);
    // The largest 32-bit index: index + 1 would wrap to 0, so a bound check made on the
    // incremented value would accept it.
    EXPECT_EQ(at(s, a, 0xFFFFFFFFul, 0), nullptr);

    OB_DYNARRAY* copy = longs(s);
    EXPECT_EQ(ob_dynarray_copy(s, copy, a), 1);
    EXPECT_EQ(copy->used, 6756u);
    EXPECT_EQ(*at(s, copy, 6755, 0), 6755);
    EXPECT_EQ(at(s, copy, 8756, 0), nullptr);

    // Clearing gives up the blocks and the count but keeps the element size, so the array header
    // is still valid and still has to be freed.
    ob_dynarray_clear(s, a);
    EXPECT_EQ(a->used, 0u);
    EXPECT_EQ(a->block_count, 0u);
    EXPECT_EQ(a->element_size, sizeof(long));
    ob_dynarray_free(s, a);
    ob_dynarray_free(s, copy);
}

TEST(DynamicArray, CopyOverALongerArrayCopiesWholeBlocks)
{
    TestSession s;
    OB_DYNARRAY* from = longs(s);
    OB_DYNARRAY* to = longs(s);
    for (unsigned long i = 0; i < 15; ++i)
        *at(s, from, i, 1) = 100 + static_cast<long>(i);
    for (unsigned long i = 0; i < 25; ++i)
        *at(s, to, i, 1) = -1;
    // The target is longer than the source and keeps its count of 25. The 15 source elements
    // occupy two blocks of ten that are copied whole, so indices 15 to 19 receive the zero fill
    // behind the source's last element, while the target's third block, 20 to 24, keeps its -1.
    ASSERT_EQ(ob_dynarray_copy(s, to, from), 1);
    EXPECT_EQ(to->used, 25u);
    EXPECT_EQ(*at(s, to, 0, 0), 100);
    EXPECT_EQ(*at(s, to, 14, 0), 114);
    for (unsigned long i = 15; i < 20; ++i)
        EXPECT_EQ(*at(s, to, i, 0), 0) << i;
    for (unsigned long i = 20; i < 25; ++i)
        EXPECT_EQ(*at(s, to, i, 0), -1) << i;

    // Elements of 2 bytes do not match those of the source, so the copy returns 0 and leaves the
    // target empty.
    OB_DYNARRAY* shorts = ob_dynarray_create(s, s.get()->temp_pool, 2, OB_DYNARRAY_BLOCK_SIZE, nullptr, nullptr);
    EXPECT_EQ(ob_dynarray_copy(s, shorts, from), 0);
    EXPECT_EQ(shorts->used, 0u);
}

// Initialises with 7 and stops the run at its second call.
int g_init_calls;
// A zero result ends the run. The first call returns 1 (1 < 2), the second 0 (2 < 2 fails), but
// the value is written before the return, so the element of the stopping call is initialised too.
int QWAPI init_twice(obthis*, OB_DYNARRAY*, void* element)
{
    *static_cast<long*>(element) = 7;
    return ++g_init_calls < 2;
}

TEST(DynamicArray, InitialiserStopsItsRunButTheCountGrows)
{
    TestSession s;
    g_init_calls = 0;
    OB_DYNARRAY* a = longs(s, init_twice);
    // Growing to index 4 asks for five elements. Only 0 and 1 get the 7, yet the used count
    // becomes 5, so a caller can't take the count as proof of initialised elements.
    at(s, a, 4, 1);
    EXPECT_EQ(g_init_calls, 2);
    EXPECT_EQ(a->used, 5u);
    EXPECT_EQ(*at(s, a, 1, 0), 7);
    EXPECT_EQ(*at(s, a, 2, 0), 0);  // never initialised
    ob_dynarray_grow(s, a, 3, 1);   // already long enough: nothing runs
    EXPECT_EQ(g_init_calls, 2);
}

TEST(DynamicArray, SelfCheckReportsOnTraceLevelZero)
{
    TestSession s;
    s.trace({0});
    EXPECT_EQ(ob_dynarray_test(s), 1);
    EXPECT_EQ(s.trace_text(),
              "ob_dynarray_test: Testing new dynamic array code\n"
              "ob_dynarray_test: Exiting new dynamic array code test\n");

    // A session whose storage gives nothing: the first array cannot be made.
    TestSession broken;
    broken.trace({0});
    // The storage is removed in a shallow copy, so the session object itself keeps its pointer,
    // while the trace lines of the copy still arrive in broken.
    obthis copy = *broken.get();
    copy.storage = nullptr;
    EXPECT_EQ(ob_dynarray_test(&copy), 0);
    EXPECT_EQ(broken.trace_text(),
              "ob_dynarray_test: Testing new dynamic array code\n"
              "dynamicArray1: Error creating\n");
}

TEST(NArray, BoundsAndStaticItems)
{
    TestSession s;
    const OB_ARRAY_BOUND bounds[2] = {{1, 3}, {0, 4}};
    // The item count must agree with the bounds: 1 to 3 is 3 items, 0 to 4 is 5, and 3 * 5 = 15,
    // which is what ob_narray_bounds_count works out again from the bounds alone.
    OB_NARRAY* a = ob_narray_create_static(s, s.get()->lvalue_pool, 15, static_cast<unsigned long>(OT_TYPE_LONG) << 16 | 0xFFFF,
                                           sizeof(OT_DATA_NODE), 2, bounds, OT_FLAGS_INLINE32, 1, 1,
                                           ob_array_item_init_callback);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ob_narray_bounds_count(s, a), 15u);
    EXPECT_EQ(a->kind, OB_NARRAY_STATIC);
    ASSERT_NE(a->companion, nullptr);
    // The companion area starts right behind the items: 15 nodes of 8 bytes, 120 bytes on.
    EXPECT_EQ(static_cast<unsigned char*>(a->companion) - static_cast<unsigned char*>(a->items), 15 * 8);
    // ob_array_item counts from 1 whatever the declared lower bounds are, so 1 and 15 are the
    // ends, and 0 and 16 give null.
    OT_DATA_NODE* first = ob_array_item(s, a, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, OT_TYPE_LONG);
    EXPECT_EQ(first->flags, OT_FLAGS_INLINE32 & ~OT_FLAG_BUILT);  // bit 8 cleared for items
    EXPECT_EQ(ob_array_item(s, a, 0), nullptr);
    EXPECT_EQ(ob_array_item(s, a, 16), nullptr);
    first->data = 42;
    ob_narray_clear(s, a);  // a static array is left as it is
    EXPECT_EQ(ob_array_item(s, a, 1)->data, 42u);

    OB_NARRAY* dup = ob_narray_duplicate(s, s.get()->lvalue_pool, a);
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, a);
    EXPECT_EQ(ob_array_item(s, dup, 1)->data, 42u);
    EXPECT_EQ(dup->bounds[1].upper, 4);
    EXPECT_EQ(dup->init, a->init);

    // An upper bound one below the lower makes 4 - 5 + 1 = 0 items. With no dimensions at all
    // there is nothing to multiply and the count is 1.
    const OB_ARRAY_BOUND empty = {5, 4};
    OB_NARRAY* none = ob_narray_create_static(s, s.get()->lvalue_pool, 0, 0, 8, 1, &empty, 0, 0, 0, nullptr);
    EXPECT_EQ(ob_narray_bounds_count(s, none), 0u);
    OB_NARRAY* scalar = ob_narray_create_static(s, s.get()->lvalue_pool, 1, 0, 8, 0, nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(ob_narray_bounds_count(s, scalar), 1u);
}

TEST(NArray, DynamicArraysGrowThroughTheirStore)
{
    TestSession s;
    // Item flags of 0 leave the choice to the type: the item fetched below carries the inline
    // 16-bit style of an int.
    OB_NARRAY* a = ot_array_create_unbounded(s, static_cast<unsigned long>(OT_TYPE_INT) << 16 | 0xFFFF, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ot_is_array_unbounded(s, a), 1);
    EXPECT_EQ(ot_array_num_dimensions(s, a), 1);
    // ot_array_index counts from 0 and grows an unbounded array on a plain fetch, so index 11
    // leaves 12 items. Its index 0 is the item that ob_array_item calls 1.
    OT_DATA_NODE* item = ot_array_index(s, a, 11);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ot_array_num_items(s, a), 12u);
    EXPECT_EQ(item->type, OT_TYPE_INT);
    EXPECT_EQ(item->flags, OT_STYLE_FLAGS(OT_STYLE_INLINE16));
    EXPECT_EQ(ot_array_index(s, a, 0), ob_array_item(s, a, 1));
    // Unlike the static array above, a dynamic one is emptied by the clear.
    ob_narray_clear(s, a);
    EXPECT_EQ(ot_array_num_items(s, a), 0u);
    EXPECT_EQ(ob_narray_free_values(s, a), 1);
}

}  // namespace
