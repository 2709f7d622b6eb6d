// Increment, compound assignment and assignment into a variable's value node (lvalue mode 0):
// the listing pushes the node's address as the lvalue, and the test reads the node afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/interpreter/instruction_cases.h"
#include "tests/interpreter/test_hooks.h"

using namespace qwt;

namespace {

std::string lvalue(const void* node)
{
    return "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(node)) + "L\n";
}

// The variable's value as the instruction tests write values.
std::string text_of(const OT_DATA_NODE& node)
{
    RunResult r;
    r.slot.node = node;
    return value_text(r);
}

struct Case {
    OT_DATA_NODE initial;
    const char* listing;  // after the lvalue push; ";" between instructions
    const char* expected;
    long error;
};

void run_assignments(const Case* cases, size_t count, void* storage = nullptr, size_t bytes = 0,
                     const void* initial_storage = nullptr)
{
    for (size_t i = 0; i < count; ++i) {
        TestSession s;
        RaisedErrors raised;
        if (storage)
            memcpy(storage, initial_storage, bytes);
        OT_DATA_NODE variable = cases[i].initial;
        std::string listing = cases[i].listing;
        for (char& ch : listing)
            if (ch == ';')
                ch = '\n';
        RunResult r = run(s, lvalue(&variable) + listing + "\n SM_RETURN 0 0");
        EXPECT_EQ(r.code, RT_EXEC_OK) << cases[i].listing;
        EXPECT_EQ(text_of(variable), cases[i].expected) << cases[i].listing;
        EXPECT_EQ(raised.take_number(), cases[i].error ? rt_normalize_error_id(s, cases[i].error) : 0) << cases[i].listing;
    }
}

constexpr OT_DATA_NODE kInt(unsigned long v) { return {v, OT_FLAGS_INLINE16, OT_TYPE_INT}; }
constexpr OT_DATA_NODE kLong(unsigned long v) { return {v, OT_FLAGS_INLINE32, OT_TYPE_LONG}; }

TEST(Assignment, IntegersAndReals)
{
    const Case cases[] = {
        {kInt(32767), "SM_PUSH_CONST_INT 1; SM_ADDASSIGN_INT 0 0", "i-32768", 0},
        {kInt(5), "SM_PUSH_CONST_INT 7; SM_SUBASSIGN_INT 0 0", "i-2", 0},
        {{0, OT_FLAGS_INLINE16, OT_TYPE_UINT}, "SM_DECR_UINT 0 0", "u65535", 0},
        {kLong(41), "SM_INCR_LONG 0 0", "l42", 0},
        {{41, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}, "SM_INCR_LONG 0 0", "null l", 0},
        {kLong(7), "SM_PUSH_NULL 2; SM_ADDASSIGN_LONG 0 0", "null l", 0},
        {kLong(65536), "SM_PUSH_CONST_LONG 65536L; SM_MULTASSIGN_LONG 0 0", "l0", 0},
        {kLong(1), "SM_PUSH_CONST_LONG -9L; SM_ASSIGN_LONG 0", "l-9", 0},
        {kInt(3), "SM_PUSH_NULL 1; SM_ASSIGN_INT 0", "null i", 0},
        {{0x3FC00000, OT_FLAGS_REAL, OT_TYPE_REAL}, "SM_INCR_FLOAT 0 0", "r2.5", 0},
        {{0x7F61B1E6, OT_FLAGS_REAL, OT_TYPE_REAL}, "SM_PUSH_CONST_FLOAT 0x40000000L; SM_MULTASSIGN_FLOAT 0 0", "rinf",
         20525},
        // An any variable steps in the type it holds; a null stays null, a string is refused.
        {kInt(32767), "SM_INCR_ANY 0 0", "i-32768", 0},
        {kLong(0), "SM_DECR_ANY 0 0", "l-1", 0},
        {{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}, "SM_INCR_ANY 0 0", "null s", 0},
        {{0, OT_FLAGS_APART, OT_TYPE_STRING}, "SM_INCR_ANY 0 0", "s''", 20541},
    };
    run_assignments(cases, sizeof cases / sizeof cases[0]);
}

TEST(Assignment, DoublesLonglongsAndDecimalsInTheirOwnStorage)
{
    TestSession s;
    RaisedErrors raised;
    double d = 1e200;
    OT_DATA_NODE dv = {reinterpret_cast<unsigned long>(&d), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    run(s, lvalue(&dv) + "SM_PUSH_CONST_DOUBLE double(1e200)\n SM_MULTASSIGN_DOUBLE 0 0\n SM_RETURN 0 0");
    EXPECT_EQ(raised.take_number(), 25);
    EXPECT_TRUE(std::isinf(d));

    long long ll = 1ll << 62;
    OT_DATA_NODE lv = {reinterpret_cast<unsigned long>(&ll), OT_FLAGS_APART, OT_TYPE_LONGLONG};
    run(s, lvalue(&lv) + "SM_PUSH_CONST_LONGLONG longlong(4)\n SM_MULTASSIGN_LONGLONG 0 0\n SM_RETURN 0 0");
    EXPECT_EQ(ll, 0);
    EXPECT_EQ(raised.take_number(), 0);

    // Two declared places: the sum is rounded; with none (31) it is kept whole. The one that is
    // set to null gives its decimal back, so it is a block of the session's storage.
    PSH_DEC places2;
    auto* whole = static_cast<PSH_DEC*>(qwstg_alc(s.get()->storage, sizeof(PSH_DEC), s.get()->lvalue_pool));
    ASSERT_NE(whole, nullptr);
    ConvAsciiToDecimal(&places2, "1.005");
    ConvAsciiToDecimal(whole, "1.005");
    OT_DATA_NODE p2 = {reinterpret_cast<unsigned long>(&places2), OT_FLAGS_APART | (2 << 1), OT_TYPE_DEC};
    OT_DATA_NODE pw = {reinterpret_cast<unsigned long>(whole), OT_FLAGS_APART | (31 << 1), OT_TYPE_DEC};
    run(s, lvalue(&p2) + "SM_PUSH_CONST_DEC dec(0.001)\n SM_ADDASSIGN_DEC 0 0\n SM_RETURN 0 0");
    run(s, lvalue(&pw) + "SM_PUSH_CONST_DEC dec(0.001)\n SM_ADDASSIGN_DEC 0 0\n SM_RETURN 0 0");
    EXPECT_EQ(text_of(p2), "m1.01");
    EXPECT_EQ(text_of(pw), "m1.006");
    run(s, lvalue(&pw) + "SM_PUSH_NULL 5\n SM_SUBASSIGN_DEC 0 0\n SM_RETURN 0 0");
    EXPECT_EQ(text_of(pw), "null m");
    EXPECT_EQ(pw.data, 0u);  // its decimal released
}

// A variable that still refers to a constant gets its own value at its first increment.
TEST(Assignment, IncrementCopiesAConstantFirst)
{
    TestSession s;
    PSH_DEC one_half;
    ConvAsciiToDecimal(&one_half, "1.5");
    const unsigned long index = ob_set_const(s, s.group(), &one_half, OT_CONST_DEC, 1, sizeof one_half);
    OT_DATA_NODE v = {index, static_cast<unsigned short>(OT_STYLE_FLAGS(OT_STYLE_CONST) | OT_FLAG_BUILT | (31 << 1)),
                      OT_TYPE_DEC};
    run(s, lvalue(&v) + "SM_INCR_DEC 0 0\n SM_RETURN 0 0");
    EXPECT_EQ(text_of(v), "m2.5");
    const auto* pooled = static_cast<const PSH_DEC*>(ob_get_const(s, s.group(), index));
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(CompareDecimal(pooled, &one_half), 0);
}

// A string constant assigned is copied (the variable may not own pool data); the old text goes.
TEST(Assignment, StringsAreTakenOverOrCopied)
{
    TestSession s;
    OT_DATA_NODE v = {reinterpret_cast<unsigned long>(qwstg_strdup(s.get()->storage, "old", s.get()->lvalue_pool)),
                      OT_FLAGS_APART, OT_TYPE_STRING};
    run(s, lvalue(&v) + "SM_PUSH_CONST_STRING string(new)\n SM_ASSIGN_STRING 0\n SM_RETURN 0 0");
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&v)), "new");
    EXPECT_EQ(v.flags, OT_FLAGS_APART);
    RunResult pooled = run(s, "SM_PUSH_CONST_STRING string(new)\n SM_RETURN 1 0");
    EXPECT_NE(v.data, pooled.node().data);
    ot_free_val_ptr(s, &v);
}

// An any assigned what it already holds, by code that did not copy the value first: its own
// value (through a plain push of the variable, or the very node), or an item of the array it
// holds. The old value goes only after the new one is in, never when it is the same data, and
// an item the old array frees is copied first: the variable ends with a live block of its own.
TEST(Assignment, AnAnyKeepsAValueItAlreadyHolds)
{
    TestSession s;
    qwstg_context* const storage = s.get()->storage;
    auto text = [&](const char* t) {
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(qwstg_strdup(storage, t, s.get()->lvalue_pool)),
                            OT_FLAGS_APART, OT_TYPE_STRING};
    };
    auto live_text = [&](const OT_DATA_NODE& n) -> std::string {
        const void* block = ot_node_ptr(&n);
        return block && qwstg_sz(storage, block) ? static_cast<const char*>(block) : "<freed>";
    };

    {
        Locals locals(s, {text("kept")});
        run(s, lvalue(&locals[0]) + "SM_PUSH_LOCAL_VAR 0\n SM_ASSIGN_ANY 0 8\n SM_RETURN 0 0");
        EXPECT_EQ(locals[0].type, OT_TYPE_STRING);
        EXPECT_EQ(live_text(locals[0]), "kept") << "its own value, pushed plainly";
        ot_free_out_node(s, &locals[0]);
    }
    {
        OT_DATA_NODE n = text("same");
        ot_assign_lvalue_any(s, &n, &n, OT_TYPE_ANY);
        EXPECT_EQ(live_text(n), "same") << "the node itself";
        ot_free_out_node(s, &n);
    }
    {
        constexpr unsigned long kStrings = (static_cast<unsigned long>(OT_TYPE_STRING) << 16) | OB_NO_GROUP;
        OB_NARRAY* items = ot_array_create_unbounded(s, kStrings, OT_FLAGS_APART);
        ASSERT_NE(items, nullptr);
        *ob_array_index(s, items, 1, nullptr) = text("one");
        *ob_array_index(s, items, 2, nullptr) = text("two");
        OT_DATA_NODE n = {reinterpret_cast<unsigned long>(items), OT_FLAGS_APART | OT_FLAG_ARRAY, OT_TYPE_STRING};
        OT_DATA_NODE item = *ob_array_index(s, items, 2, nullptr);
        ot_assign_lvalue_any(s, &n, &item, OT_TYPE_ANY);
        EXPECT_FALSE(ot_node_is_array(&n));
        EXPECT_EQ(live_text(n), "two") << "an item of the array it held";
        ot_free_out_node(s, &n);
    }
}

}  // namespace
