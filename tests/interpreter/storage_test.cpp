// Value storage: what the free routines release and what they leave, default values, data sizes,
// constant-pool data copied, borrowed and stored back, copies on the stack, strings, character
// arrays and blobs.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

// Follows values through hand-made nodes, each a data word, flags and a type, as the runtime
// frees, initialises, measures, copies, compares and joins them. The flags tell how the word is
// read: as a pointer to separate data, an inline value, an index in the constant pool or an array.
// Many checks therefore look at the flags and the word together after a call. Every test opens its
// own session, and that session supplies the storage, the group's pool and the value stack its
// nodes refer to.
OT_DATA_NODE node(const void* data, unsigned short flags, unsigned short type)
{
    return {reinterpret_cast<unsigned long>(data), flags, type};
}

// A blob of the given bytes in the lvalue sub-pool.
void* blob(obthis* s, const char* bytes, unsigned long n)
{
    void* b = ob_alloc_counted_block(s, n, nullptr);
    memcpy(ob_blob_bytes(b), bytes, n);
    return b;
}

TEST(ValueStorage, FreeLeavesInlineAndStackData)
{
    TestSession s;
    // The trace has to be on before the free, because the line it writes is the proof that the
    // data was skipped.
    s.trace({3});
    run(s, "SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");  // the stack array exists now

    // A stack entry's double lives in its own inline area: not freed, the data word cleared.
    OT_STACK_ENTRY* e = s.get()->stack_base;
    e->node = node(e->inline_area, OT_FLAGS_APART, OT_TYPE_DOUBLE);
    // Kept now, since the free clears the word and the expected trace line needs the old address.
    const unsigned long inline_address = e->node.data;
    ot_free_val_ptr(s, &e->node);
    EXPECT_EQ(e->node.data, 0u);
    char expected[64];
    snprintf(expected, sizeof expected, "ot_free_val_ptr not freeing: %#08lX\n", inline_address);
    EXPECT_NE(s.trace_text().find(expected), std::string::npos) << s.trace_text();

    // Data anywhere inside the value stack is left too.
    OT_DATA_NODE n = node(s.get()->stack_base + 3, OT_FLAGS_APART, OT_TYPE_STRING);
    ot_free_val_ptr(s, &n);
    EXPECT_EQ(n.data, 0u);

    // Owned data is freed; null, inline and class-typed nodes keep what they point at.
    OT_DATA_NODE owned = node(ob_dup_string(s, "x"), OT_FLAGS_APART, OT_TYPE_STRING);
    ot_free_val_ptr(s, &owned);
    EXPECT_EQ(owned.data, 0u);
    OT_DATA_NODE null_node = node(nullptr, OT_FLAGS_NULL_APART, OT_TYPE_STRING);
    ot_free_out_node(s, &null_node);
    EXPECT_EQ(null_node.flags, OT_FLAGS_NULL_APART);
}

TEST(ValueStorage, BorrowedPoolDataIsNeverFreed)
{
    TestSession s;
    const char text[] = "shared by every session";
    // The size given counts the closing NUL, so the text can be read back from the pool as a C
    // string.
    const unsigned long index = ob_set_const(s, s.group(), text, OT_CONST_TEXT, 1, sizeof text);
    OT_DATA_NODE n = {index, OT_STYLE_FLAGS(OT_STYLE_CONST) | OT_FLAG_BUILT, OT_TYPE_STRING};
    const void* in_pool = ob_get_const(s, s.group(), index);
    // Turns the node's pool index into the address of the pool's own text. Nothing is copied,
    // which is why the node must be marked as borrowed.
    EXPECT_EQ(ot_resolve_const_ref(s, s.group(), &n), reinterpret_cast<unsigned long>(in_pool));
    EXPECT_EQ(n.flags & OT_STYLE_MASK, OT_STYLE_FLAGS(OT_STYLE_APART));
    EXPECT_NE(n.flags & OT_FLAG_BORROWED, 0);  // what the free routines skip
    // A second node with the same borrowed pointer lets both free routines be tried on it. If
    // either one freed the data, the pool reads below would go through released memory.
    OT_DATA_NODE copy = n;
    ot_free_out_node(s, &copy);
    ot_free_val_ptr(s, &n);
    EXPECT_EQ(n.data, 0u);
    // The pool still holds its text, and more constants can be added behind it.
    EXPECT_STREQ(static_cast<const char*>(ob_get_const(s, s.group(), index)), text);
    const char more[] = "later";
    EXPECT_NE(ob_set_const(s, s.group(), more, OT_CONST_TEXT, 1, sizeof more), OB_CONPOOL_REFUSED);
    EXPECT_STREQ(static_cast<const char*>(ob_get_const(s, s.group(), index)), text);
    // A private copy of the constant is the node's own again.
    OT_DATA_NODE again = {index, OT_STYLE_FLAGS(OT_STYLE_CONST), OT_TYPE_STRING};
    ot_resolve_const_ref(s, s.group(), &again);
    // The duplicate replaces the borrowed pointer with storage of the node's own and drops the
    // mark, so from here the free routines treat it as owned.
    ot_dup_node_data(s, &again);
    EXPECT_EQ(again.flags & OT_FLAG_BORROWED, 0);
    EXPECT_NE(ot_node_ptr(&again), in_pool);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&again)), text);
}

TEST(ValueStorage, DefaultValues)
{
    TestSession s;
    OT_DATA_NODE date = node(nullptr, OT_FLAGS_APART, OT_TYPE_DATE);
    // The node arrives with flags for separate data but a null pointer. The initialiser allocates
    // the default value and stores its address in the node.
    ot_init_var_value(s, s.group(), &date);
    const auto* t = static_cast<const PSH_TIME*>(ot_node_ptr(&date));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->year, 0);  // 1900
    EXPECT_EQ(t->month, 0);
    EXPECT_EQ(t->day, 1);
    EXPECT_EQ(t->hour, 0);

    // Before initialisation the data word of a fixed blob is its length, here 10, and not a
    // pointer. Afterwards the word points at a blob of 10 zero bytes and the style has changed
    // from inline to separate.
    OT_DATA_NODE fixed = {10, static_cast<unsigned short>(OT_STYLE_FLAGS(OT_STYLE_INLINE32) | OT_FLAG_FIXED_BLOB),
                          OT_TYPE_BLOB};
    ot_init_var_value(s, s.group(), &fixed);
    EXPECT_EQ(fixed.flags & OT_STYLE_MASK, OT_STYLE_FLAGS(OT_STYLE_APART));
    ASSERT_NE(ot_node_ptr(&fixed), nullptr);
    EXPECT_EQ(ob_blob_length(ot_node_ptr(&fixed)), 10u);
    const unsigned char zeros[10] = {};
    EXPECT_EQ(memcmp(ob_blob_bytes(ot_node_ptr(&fixed)), zeros, 10), 0);

    OT_DATA_NODE plain = node(nullptr, OT_FLAGS_APART, OT_TYPE_BLOB);
    // Without the fixed flag the default is a blob of length 0, which is still a real block whose
    // length can be read.
    ot_init_var_value(s, s.group(), &plain);
    EXPECT_EQ(ob_blob_length(ot_node_ptr(&plain)), 0u);

    OT_DATA_NODE text = node(nullptr, OT_FLAGS_APART, OT_TYPE_STRING);
    ot_init_var_value(s, s.group(), &text);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&text)), "");

    OT_DATA_NODE dec = node(nullptr, OT_FLAGS_APART, OT_TYPE_DEC);
    ot_init_var_value(s, s.group(), &dec);
    PSH_DEC zero;
    ZeroDecimal(&zero);
    // Compared as decimals and not byte by byte, so the test depends on the value alone.
    EXPECT_EQ(CompareDecimal(static_cast<const PSH_DEC*>(ot_node_ptr(&dec)), &zero), 0);

    // A pool constant gives the variable a private copy.
    const double pi = 3.5;
    // The variable starts with a pool index as its data. Initialising it keeps the value 3.5 but
    // moves it into separate storage, so changing the variable cannot change the constant.
    OT_DATA_NODE var = {ob_set_const(s, s.group(), &pi, OT_CONST_DOUBLE, 1, sizeof pi),
                        OT_STYLE_FLAGS(OT_STYLE_CONST), OT_TYPE_DOUBLE};
    ot_init_var_value(s, s.group(), &var);
    EXPECT_EQ(var.flags & OT_STYLE_MASK, OT_STYLE_FLAGS(OT_STYLE_APART));
    EXPECT_EQ(*static_cast<const double*>(ot_node_ptr(&var)), 3.5);
}

TEST(ValueStorage, DataSizes)
{
    TestSession s;
    double d = 0;
    PSH_DEC dec = {};
    PSH_TIME t = {};
    unsigned char cursor[OT_DB_RECORD_SIZE] = {};
    void* b = blob(s, "abcdefg", 7);
    // Sizes are those of the data behind the pointer, not of the node. A string counts its NUL, so
    // "hello" takes 5 + 1 = 6. A blob takes more than its bytes: 7 bytes give 12. The class-typed
    // node with a null pointer gives 0.
    struct Case { OT_DATA_NODE n; unsigned long size; } cases[] = {
        {node(&d, OT_FLAGS_APART, OT_TYPE_DOUBLE), 8},     {node(&d, OT_FLAGS_APART, OT_TYPE_LONGLONG), 8},
        {node(&dec, OT_FLAGS_APART, OT_TYPE_DEC), 16},     {node("hello", OT_FLAGS_APART, OT_TYPE_STRING), 6},
        {node(b, OT_FLAGS_APART, OT_TYPE_BLOB), 12},       {node(&t, OT_FLAGS_APART, OT_TYPE_DATETIME), 12},
        {node(cursor, OT_FLAGS_APART, OT_TYPE_CURSOR), 56}, {node(nullptr, OT_FLAGS_APART, 0x8001), 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(ot_get_data_size(s, &c.n, s.group()), c.size) << c.n.type;
}

TEST(ValueStorage, ConstantsBackAndForth)
{
    TestSession s;
    OT_DATA_NODE text = node(ob_dup_string(s, "imaged"), OT_FLAGS_APART, OT_TYPE_STRING);
    long ok = 0;
    // On success the text moves into the pool and the node's word becomes an index. It must then
    // be read through ot_get_valptr, which takes the session, and not as a plain pointer.
    ot_convert_value_to_const(s, &text, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(text.flags & OT_STYLE_MASK, OT_STYLE_FLAGS(OT_STYLE_CONST));
    EXPECT_STREQ(static_cast<const char*>(ot_get_valptr(s, &text)), "imaged");
    // The way back: the node gets separate storage again, and its word is once more a pointer that
    // ot_node_ptr can return.
    ot_copy_const_data(s, s.group(), &text);
    EXPECT_EQ(text.flags & OT_STYLE_MASK, OT_STYLE_FLAGS(OT_STYLE_APART));
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&text)), "imaged");

    // Types without a constant kind are refused and keep their value.
    OT_DATA_NODE obj = node(reinterpret_cast<void*>(0x1234), OT_FLAGS_APART, 0x8001);
    // The flag still holds 1 from the conversion above, so the 0 expected next has to be written
    // by this call. The word 0x1234 is no real address and must come through unchanged.
    ot_store_node_as_const(s, &obj, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(obj.data, 0x1234u);
}

TEST(ValueStorage, StackValuesMadePrivate)
{
    TestSession s;
    auto r = assemble(s, "SM_PUSH_CONST_STRING string(pooled)\n SM_PUSH_CONST_DOUBLE double(1.5)\n SM_POP\n SM_POP\n");
    run(s, r->block());
    // The pops lowered the top but left the entries' contents in place. Raising it again makes
    // both live, the string at index 0 and the double at index 1.
    s.get()->stack_top = s.get()->stack_base + 2;  // the two entries the routine left behind
    const void* pooled = ot_node_ptr(&s.get()->stack_base[0].node);
    // The position counts down from the top, starting at 1: with two entries, 2 is the string at
    // the base and 1 is the double above it.
    ot_copy_stack_value(s, 2);
    ot_copy_stack_value(s, 1);
    const OT_DATA_NODE& text = s.get()->stack_base[0].node;
    EXPECT_NE(ot_node_ptr(&text), pooled);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&text)), "pooled");
    EXPECT_EQ(text.flags, OT_FLAGS_APART);
    const OT_STACK_ENTRY& d = s.get()->stack_base[1];
    EXPECT_EQ(d.node.data, reinterpret_cast<unsigned long>(d.inline_area));  // left where it lives
}

TEST(ValueStorage, Equality)
{
    TestSession s;
    double one = 1.0, zero = 0.0;
    PSH_TIME t1, t2;
    shdtBuildTime(&t1, 2001, 2, 3, 4, 5, 6, 0);
    // Differs from the first time by one second only, so the same pair is equal as dates and
    // unequal as datetimes.
    shdtBuildTime(&t2, 2001, 2, 3, 4, 5, 7, 0);
    // A null has no data to read and compares as the type's zero: equal to 0.0, unequal to 1.0.
    OT_DATA_NODE null_double = node(nullptr, OT_FLAGS_NULL_APART, OT_TYPE_DOUBLE);
    OT_DATA_NODE zero_double = node(&zero, OT_FLAGS_APART, OT_TYPE_DOUBLE);
    OT_DATA_NODE one_double = node(&one, OT_FLAGS_APART, OT_TYPE_DOUBLE);
    OT_DATA_NODE ab1 = node(blob(s, "ab", 2), OT_FLAGS_APART, OT_TYPE_BLOB);
    OT_DATA_NODE ab2 = node(blob(s, "ab", 2), OT_FLAGS_APART, OT_TYPE_BLOB);
    OT_DATA_NODE abc = node(blob(s, "abc", 3), OT_FLAGS_APART, OT_TYPE_BLOB);
    OT_DATA_NODE date1 = node(&t1, OT_FLAGS_APART, OT_TYPE_DATE), date2 = node(&t2, OT_FLAGS_APART, OT_TYPE_DATE);
    OT_DATA_NODE dt1 = node(&t1, OT_FLAGS_APART, OT_TYPE_DATETIME), dt2 = node(&t2, OT_FLAGS_APART, OT_TYPE_DATETIME);
    OT_DATA_NODE s1 = node("Abc", OT_FLAGS_APART, OT_TYPE_STRING), s2 = node("abc", OT_FLAGS_APART, OT_TYPE_STRING);
    // The two nodes point at different data, so an equal answer here says nothing about the
    // contents of cursors.
    OT_DATA_NODE c1 = node(&t1, OT_FLAGS_APART, OT_TYPE_CURSOR), c2 = node(&t2, OT_FLAGS_APART, OT_TYPE_CURSOR);
    EXPECT_TRUE(ot_is_value_equal(s, &null_double, &zero_double));
    EXPECT_FALSE(ot_is_value_equal(s, &null_double, &one_double));
    EXPECT_TRUE(ot_is_value_equal(s, &ab1, &ab2));
    EXPECT_FALSE(ot_is_value_equal(s, &ab1, &abc));
    EXPECT_TRUE(ot_is_value_equal(s, &date1, &date2));   // the dates agree
    EXPECT_FALSE(ot_is_value_equal(s, &dt1, &dt2));      // the seconds do not
    EXPECT_FALSE(ot_is_value_equal(s, &s1, &s2));        // case counts
    EXPECT_TRUE(ot_is_value_equal(s, &c1, &c2));         // not compared
}

TEST(Strings, CharacterArraysAndText)
{
    TestSession s;
    OT_DATA_NODE arr = {};
    ot_create_chararray_from_string(s, "abc", &arr);
    EXPECT_EQ(arr.flags, OT_FLAGS_ARRAY);
    EXPECT_EQ(arr.type, OT_TYPE_CHAR);
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(&arr));
    // One item for each character. The closing NUL gets none, so "abc" makes 3 items and not 4.
    ASSERT_EQ(ot_array_num_items(s, a), 3u);
    EXPECT_EQ(ot_array_index(s, a, 1)->data, static_cast<unsigned long>('b'));
    EXPECT_EQ(ot_array_index(s, a, 1)->flags, OT_FLAGS_INLINE16);
    ot_array_index(s, a, 1)->data = 0;  // "a", NUL, "c" reads as "a"
    EXPECT_STREQ(ot_get_string_from_chararray(s, a), "a");

    // Both bounds are included, which gives 3 - 1 + 1 = 3 items whatever the text's length: "abcd"
    // loses its last letter, and "a" is filled up with zero items that still have the character
    // type.
    const long bounds[2] = {1, 3};
    OT_DATA_NODE fixed = {};
    ot_create_bounded_chararray_from_string(s, "abcd", bounds, &fixed);
    EXPECT_STREQ(ot_get_string_from_chararray(s, static_cast<OB_NARRAY*>(ot_node_ptr(&fixed))), "abc");
    ot_create_bounded_chararray_from_string(s, "a", bounds, &fixed);
    auto* short_text = static_cast<OB_NARRAY*>(ot_node_ptr(&fixed));
    EXPECT_EQ(ot_array_num_items(s, short_text), 3u);
    EXPECT_EQ(ot_array_index(s, short_text, 2)->data, 0u);
    EXPECT_EQ(ot_array_index(s, short_text, 2)->type, OT_TYPE_CHAR);

    EXPECT_STREQ(ot_get_string_from_char(s, 'z'), "z");
    EXPECT_STREQ(ot_get_string_from_char(s, 0), "");
}

TEST(Strings, Concatenation)
{
    TestSession s;
    EXPECT_STREQ(ot_string_cat(s, "ab", nullptr), "ab");
    EXPECT_STREQ(ot_string_cat(s, nullptr, "cd"), "cd");
    EXPECT_STREQ(ot_string_cat(s, "ab", "cd"), "abcd");
    // A null operand counts as nothing to add, so one null gives the other text. Two nulls give
    // null and not an empty string.
    EXPECT_EQ(ot_string_cat(s, nullptr, nullptr), nullptr);
    void* joined = ot_binary_cat(s, blob(s, "\x01\x02", 2), blob(s, "\x03", 1));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(ob_blob_length(joined), 3u);
    EXPECT_EQ(memcmp(ob_blob_bytes(joined), "\x01\x02\x03", 3), 0);

    // Machine code writes its results straight into the return slot.
    ob_set_curr_rtinst_and_return(s, nullptr);
    // The number after each text says whether that operand is null. Unlike ot_string_cat, one null
    // operand makes the whole result null. The returned 1 reports that the call worked, not that
    // there is a value.
    EXPECT_EQ(otcg_string_cat(s, "x", 0, nullptr, 1), 1);
    EXPECT_EQ(s.get()->return_slot->node.flags, OT_FLAGS_NULL_APART);
    EXPECT_EQ(s.get()->return_slot->node.type, OT_TYPE_STRING);
    EXPECT_EQ(otcg_string_cat(s, "x", 0, "y", 0), 1);
    EXPECT_EQ(s.get()->return_slot->node.flags, 0x0C00);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&s.get()->return_slot->node)), "xy");
    ob_unset_curr_rtinst_and_return(s);

    char text[] = "MiXeD";
    EXPECT_STREQ(ot_ansi_upper(s, text), "MIXED");
    EXPECT_STREQ(ot_ansi_lower(s, text), "mixed");
    EXPECT_LT(ot_ansi_strcmp(s, "a", "b"), 0);
    EXPECT_NE(ot_ansi_strcmp(s, "abc", "abc "), 0);  // trailing blanks count
}

TEST(ValueStorage, ArrayCopiesOwnTheirItems)
{
    TestSession s;
    // The item's type goes in the upper half of the word and its group in the lower 16 bits. The
    // type must be widened before the shift so that no bits are lost.
    OB_NARRAY* source = ot_array_create_unbounded(s, static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP, 0);
    // Asking for index 0 of a new unbounded array creates the item, already initialised with the
    // default for its type.
    OT_DATA_NODE* item = ot_array_index(s, source, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(item)), "");  // the initialiser's default
    // The default string belongs to the item, so it is freed before the pointer is replaced.
    // Otherwise nothing would refer to it any more.
    ot_free_out_node(s, item);
    ot_node_set_ptr(item, ob_dup_string(s, "one"));
    OB_NARRAY* copy = ot_copy_array(s, source);
    ASSERT_NE(copy, nullptr);
    OT_DATA_NODE* copied = ot_array_index(s, copy, 0);
    EXPECT_NE(copied->data, item->data);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(copied)), "one");
    // The items' data goes first, while the array can still be walked to find it. Only then is the
    // array itself freed, through a node that holds it.
    EXPECT_EQ(ot_array_free_data(s, copy), 1);
    OT_DATA_NODE holder = node(copy, OT_FLAGS_ARRAY, OT_TYPE_STRING);
    EXPECT_EQ(ot_free_array(s, &holder), 1);
    EXPECT_EQ(holder.data, 0u);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(item)), "one");  // the source is untouched
}

}  // namespace
