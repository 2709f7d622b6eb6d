// The argument and return-value interface of built-ins, and the current-instance stack whose
// records hold the return slots.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

static qwt::TestInstance g_instance_1000;  // stands where an object of its own is needed
static qwt::TestInstance g_instance_2000;  // stands where an object of its own is needed

using namespace qwt;

namespace {

OT_DATA_NODE node(unsigned long data, unsigned short flags, unsigned short type) { return {data, flags, type}; }

// A built-in's view: the session's argument list installed inside a call record.
class Call {
public:
    Call(obthis* s, OT_DATA_NODE* args) : s_(s)
    {
        ob_set_curr_rtinst_and_return(s, nullptr);
        ot_set_arglist(s, args, nullptr);
    }
    ~Call() { ob_unset_curr_rtinst_and_return(s_); }

private:
    obthis* s_;
};

TEST(Arguments, CharactersBecomeStringsForTextParameters)
{
    TestSession s;
    OT_DATA_NODE chars = {};
    ot_create_chararray_from_string(s, "hi", &chars);
    OT_DATA_NODE readonly_chars = {};
    ot_create_chararray_from_string(s, "ro", &readonly_chars);
    readonly_chars.flags |= OT_PASS_READONLY;
    OB_NARRAY* kept = static_cast<OB_NARRAY*>(ot_node_ptr(&readonly_chars));
    OT_DATA_NODE args[] = {node('c', OT_FLAGS_INLINE16, OT_TYPE_CHAR), chars, readonly_chars,
                           node(7, OT_FLAGS_INLINE16, OT_TYPE_INT)};
    Call call(s, args);
    OT_DATA_NODE* a = ot_get_next_evaled_arg(s);
    EXPECT_EQ(a->type, OT_TYPE_STRING);
    EXPECT_EQ(a->flags, OT_FLAGS_APART);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(a)), "c");
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ot_get_next_evaled_arg(s))), "hi");
    OT_DATA_NODE* ro = ot_get_next_evaled_arg(s);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ro)), "ro");
    EXPECT_EQ(ot_array_num_items(s, kept), 2u);  // the caller's read-only array is left alone
    EXPECT_EQ(ot_get_next_evaled_arg(s)->type, OT_TYPE_INT);
}

TEST(Arguments, TypedFetchesReportNulls)
{
    TestSession s;
    PSH_DEC* twelve = static_cast<PSH_DEC*>(qwstg_alc(s.get()->storage, sizeof(PSH_DEC), nullptr));
    ConvLongToDecimal(twelve, 12);
    OT_DATA_NODE args[] = {
        node(0x5555, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT),
        node(12, OT_FLAGS_INLINE32, OT_TYPE_LONG),
        node(0, OT_FLAGS_NULL_APART, OT_TYPE_DEC),
        node(reinterpret_cast<unsigned long>(twelve), OT_FLAGS_APART, OT_TYPE_DEC),
        node(0xFFFE, OT_FLAGS_INLINE16, OT_TYPE_INT),
        node(0x12345678, OT_FLAGS_INLINE32, OT_TYPE_ULONG),
    };
    Call call(s, args);
    int is_null = 0;
    EXPECT_EQ(ot_get_intarg(s, &is_null), 0);
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(args[0].data, 0u);
    PSH_DEC* dec = ot_get_decarg(s, &is_null);  // a long 12 as a new decimal
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(is_null, 0);
    long back = 0;
    ConvDecToLong(&back, dec);
    EXPECT_EQ(back, 12);
    qwstg_fee(s.get()->storage, dec);
    EXPECT_EQ(ot_get_decarg(s, &is_null), nullptr);
    EXPECT_EQ(is_null, 1);
    double d = -1;
    EXPECT_EQ(*ot_get_doublearg(s, &d, &is_null), 12.0);
    EXPECT_EQ(args[3].data, 0u);  // the decimal's data was released
    EXPECT_EQ(ot_get_simple_intarg(s, &is_null), -2);
    EXPECT_EQ(ot_get_simple_longarg(s, &is_null), 0x12345678);

    // Without an argument list every fetch reads as null.
    ot_set_arglist(s, nullptr, nullptr);
    is_null = 0;
    EXPECT_EQ(ot_get_longarg(s, &is_null), 0);
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(ot_get_valptr_arg(s, &is_null), nullptr);
}

// The 32-bit fetches of longs and unsigned longs read the data word as the getters do, whatever
// width the built-in asks for, and release the node as ot_free_val_ptr does: the data word cleared,
// and with the storage trace on its line that nothing was freed.
TEST(Arguments, IntegerFetchesOfLongsReleaseTheNodeAsTheFreeDoes)
{
    TestSession s;
    OT_DATA_NODE args[] = {
        node(0xFFFFFFF9ul, OT_FLAGS_INLINE32, OT_TYPE_LONG), node(0x12345678, OT_FLAGS_INLINE32, OT_TYPE_ULONG),
        node(12345, OT_FLAGS_INLINE32, OT_TYPE_LONG), node(40000, OT_FLAGS_INLINE32, OT_TYPE_ULONG)};
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "storage traced" : "untraced");
        OT_DATA_NODE given[4];
        memcpy(given, args, sizeof given);
        if (traced)
            s.trace({3});
        Call call(s, given);
        int is_null = 1;
        EXPECT_EQ(ot_get_longarg(s, &is_null), -7);
        EXPECT_EQ(is_null, 0);
        EXPECT_EQ(ot_get_ulongarg(s, &is_null), 0x12345678ul);
        EXPECT_EQ(ot_get_intarg(s, &is_null), 12345);
        EXPECT_EQ(ot_get_uintarg(s, &is_null), 40000ul);
        for (const OT_DATA_NODE& n : given)
            EXPECT_EQ(n.data, 0u);
        const bool line = s.trace_text().find("ot_free_val_ptr not freeing: 0X12345678") != std::string::npos ||
                          s.trace_text().find("ot_free_val_ptr not freeing: 0x12345678") != std::string::npos;
        EXPECT_EQ(line, traced) << s.trace_text();
    }
}

TEST(Arguments, FetchesPastTheCallsArgumentsReadNothing)
{
    TestSession s;
    // The node behind the one argument stands for whatever lies there: a fetch releasing it would
    // clear its data word.
    OT_DATA_NODE args[] = {node(7, OT_FLAGS_INLINE16, OT_TYPE_INT), node(0xBEEF, OT_FLAGS_APART, OT_TYPE_STRING)};
    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_install_call_args(s, args, nullptr, 1);
    int is_null = 0;
    EXPECT_EQ(ot_get_intarg(s, &is_null), 7);
    EXPECT_EQ(ot_get_valptr_arg(s, &is_null), nullptr);
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(ot_get_next_evaled_arg(s), nullptr);
    EXPECT_EQ(ot_get_next_lvalue_arg(s, nullptr), nullptr);
    EXPECT_EQ(args[1].data, 0xBEEFu) << "the node past the arguments was not touched";

    // A nested call's list ends with it; the caller's bound and cursor come back.
    ot_install_call_args(s, args, nullptr, 1);
    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_install_call_args(s, args, nullptr, 0);
    EXPECT_EQ(ot_get_next_evaled_arg(s), nullptr) << "a call without arguments reads no earlier list";
    ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(ot_get_next_evaled_arg(s), &args[0]);
    EXPECT_EQ(ot_get_next_evaled_arg(s), nullptr);
    ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(args[1].data, 0xBEEFu);
}

TEST(ReturnValue, SettersFillTheCurrentSlot)
{
    TestSession s;
    OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, nullptr);
    EXPECT_EQ(slot->node.flags, 0x1D01);  // a fresh slot holds a null any
    EXPECT_EQ(slot->node.type, OT_TYPE_ANY);

    double* handed = static_cast<double*>(qwstg_alc(s.get()->storage, sizeof(double), nullptr));
    *handed = 6.5;
    OT_DATA_NODE d = node(reinterpret_cast<unsigned long>(handed), OT_FLAGS_APART, OT_TYPE_DOUBLE);
    ot_set_return_val(s, &d);
    EXPECT_EQ(slot->node.type, OT_TYPE_DOUBLE);
    EXPECT_EQ(slot->node.data, reinterpret_cast<unsigned long>(slot->buffer));
    EXPECT_EQ(d.data, 0u);  // the handed double was released
    ob_unset_curr_rtinst_and_return(s);
    double out = 0;
    unsigned short group = 0;
    EXPECT_EQ(ot_take_return_double(s, &out, &group), slot);
    EXPECT_EQ(out, 6.5);
    EXPECT_EQ(group, OB_NO_GROUP);

    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_set_return_dec(s, nullptr, 0);
    ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(ot_get_return_type(s), OT_TYPE_DEC);
    EXPECT_TRUE(ot_take_return_val(s, &group)->node.flags & OT_FLAG_NULL);

    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_set_return_val(s, &d);
    ot_no_return_val(s);
    ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(ot_take_return_val(s, &group)->node.type, OT_TYPE_VOID);

    // A class-typed value carries the current group's id; an enumeration the system group's.
    s.get()->system_group_id = 0;
    ob_set_curr_rtinst_and_return(s, nullptr);
    OT_DATA_NODE object = node(0x2000, OT_FLAGS_APART, 0x8001);
    ot_set_return_val(s, &object);
    ob_unset_curr_rtinst_and_return(s);
    ot_take_return_val(s, &group);
    EXPECT_EQ(group, kTestGroupId);
    ob_set_curr_rtinst_and_return(s, nullptr);
    OT_DATA_NODE enumerated = node(3, OT_FLAGS_ENUM_CONST, 0x4010);
    ot_set_return_val(s, &enumerated);
    ob_unset_curr_rtinst_and_return(s);
    ot_take_return_val(s, &group);
    EXPECT_EQ(group, 0);

    // 8- and 16-byte results travel in the slot's buffer; the handed decimal is released.
    ob_set_curr_rtinst_and_return(s, nullptr);
    const long long big = -5000000000LL;
    ot_set_return_longlong(s, &big, 0);
    ob_unset_curr_rtinst_and_return(s);
    long long big_out = 0;
    EXPECT_NE(ot_take_return_longlong(s, &big_out, &group), nullptr);
    EXPECT_EQ(big_out, big);
    big_out = 7;
    ot_take_return_longlong(s, &big_out, &group);  // taken already: nothing returned now
    EXPECT_EQ(big_out, 0);
    ob_set_curr_rtinst_and_return(s, nullptr);
    auto* handed_dec = static_cast<PSH_DEC*>(qwstg_alc(s.get()->storage, sizeof(PSH_DEC), nullptr));
    ConvLongToDecimal(handed_dec, -42);
    ot_set_return_dec(s, handed_dec, 0);
    ob_unset_curr_rtinst_and_return(s);
    PSH_DEC dec_out, expected;
    ConvLongToDecimal(&expected, -42);
    ot_take_return_dec(s, &dec_out, &group);
    EXPECT_EQ(CompareDecimal(&dec_out, &expected), 0);

    // With no call record there is no slot to take.
    s.get()->returned_slot = nullptr;
    EXPECT_EQ(ot_take_return_val(s, &group), nullptr);
    EXPECT_EQ(group, OB_NO_GROUP);
    memset(&dec_out, 0x55, sizeof dec_out);
    EXPECT_EQ(ot_take_return_dec(s, &dec_out, &group), nullptr);
    PSH_DEC zero;
    ZeroDecimal(&zero);
    EXPECT_EQ(memcmp(&dec_out, &zero, sizeof zero), 0);
}

TEST(ReturnValue, MachineCodeObjectArgumentsGainALocalReference)
{
    TestSession s;
    TestInstance object;
    const unsigned long w = word_of(&object);
    OT_DATA_NODE nodes[] = {
        node(w, OT_FLAGS_APART, 0x8001),                    // an object by value: referenced
        node(0, OT_FLAGS_APART, 0x8001),                    // no instance
        node(w, OT_FLAGS_APART | OT_PASS_BYREF, 0x8001),    // by reference: the pack's
        node(w, OT_FLAGS_ARRAY, 0x8001),                    // an array of objects
        node(w, OT_FLAGS_INLINE16 | OT_FLAG_ENUM, 0x4001),  // an enumeration value
        node(w, OT_FLAGS_APART, OT_TYPE_STRING),            // not an object
    };
    for (OT_DATA_NODE& n : nodes)
        otcg_add_object_argument_reference(s, &n);
    ASSERT_EQ(object.ref_count, 1u);
    EXPECT_EQ(object.refs[0].slot, &nodes[0].data);
    EXPECT_EQ(object.counted_count, 0u);  // local, uncounted
}

TEST(CurrentInstanceStack, NestedCallsRestoreTheCaller)
{
    TestSession s;
    auto* outer_object = static_cast<OB_RTINST*>(&g_instance_1000);
    auto* inner_object = static_cast<OB_RTINST*>(&g_instance_2000);
    OT_DATA_NODE args[] = {node(1, OT_FLAGS_INLINE16, OT_TYPE_INT), node(2, OT_FLAGS_INLINE16, OT_TYPE_INT)};
    OT_RETURN_VAL* outer = ob_set_curr_rtinst_and_return(s, outer_object);
    ot_set_arglist(s, args, nullptr);
    s.get()->arg_count = 2;
    ot_get_next_evaled_arg(s);

    OT_RETURN_VAL* inner = ob_set_curr_rtinst_and_return(s, inner_object);
    EXPECT_EQ(s.get()->instance, inner_object);
    EXPECT_EQ(s.get()->args.args, nullptr);
    EXPECT_EQ(s.get()->arg_count, 0u);
    // Many more nested calls do not move the records already handed out.
    for (int i = 0; i < 50; ++i)
        ob_set_curr_rtinst_and_return(s, nullptr);
    for (int i = 0; i < 50; ++i)
        ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(s.get()->return_slot, inner);
    ot_set_return_node(s, &args[1], OB_NO_GROUP);
    ob_unset_curr_rtinst_and_return(s);

    EXPECT_EQ(s.get()->instance, outer_object);
    EXPECT_EQ(s.get()->return_slot, outer);
    EXPECT_EQ(s.get()->returned_slot, inner);
    EXPECT_EQ(s.get()->args.args, args);
    EXPECT_EQ(s.get()->arg_count, 2u);
    EXPECT_EQ(ot_get_next_evaled_arg(s), &args[1]);  // the built-in goes on where it was
    unsigned short group;
    EXPECT_EQ(ot_take_return_val(s, &group)->node.data, 2u);
    ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(s.get()->instance, nullptr);
    EXPECT_EQ(s.get()->return_slot, nullptr);

    // On an empty stack the pop clears the instance and the argument list.
    s.get()->instance = outer_object;
    ot_set_arglist(s, args, nullptr);
    s.get()->arg_count = 2;
    ob_unset_curr_rtinst_and_return(s);
    EXPECT_EQ(s.get()->instance, nullptr);
    EXPECT_EQ(s.get()->args.args, nullptr);
    EXPECT_EQ(s.get()->arg_count, 0u);
}

}  // namespace
