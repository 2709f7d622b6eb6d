// External functions declared by scripts, called through routine execution on the entries of the
// test library qwxcall.dll: values and results by declared type, a by-reference long, a packed
// structure and arrays read back, the library opened once whatever the case of its name, the
// binding errors, unsupported types before and after the call, a caller-cleans entry, and the
// data-source configuration call's attribute list.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

enum : unsigned short { I = 1, L = 2, D = 4, S = 6, BLOB = 11, CH = 18, LL = 20 };
constexpr char kLibrary[] = "qwxcall.dll";
constexpr unsigned short kStructure = OT_CLASS_GROUP | 2;

typedef long(__stdcall* CallCount)();

class ExternalCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsigned long st = 0;
        cls = ob_type_declare_class(s(), g(), "n_extern", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        dll = LoadLibraryA(kLibrary);
        ASSERT_NE(dll, nullptr);
        calls = reinterpret_cast<CallCount>(GetProcAddress(dll, "xc_calls"));
        give_protos(
            s(), g(), cls,
            {external("add", {{L}, {L}}, L, "xc_add"), external("set", {{L, 1}}, L, "xc_set_long", "QWXCALL.DLL"),
             external("structure", {{kStructure, 1}}, D, "xc_structure"),
             external("repoint", {{S, 1, true}, {L}}, L, "xc_repoint"),
             external("longs", {{L, 0, true}, {L}}, L, "xc_longs"), external("upper", {{S}}, S, "xc_upper"),
             external("twice", {{D}, {I}}, D, "xc_twice"), external("wide", {{LL}}, L, "xc_add"),
             external("blob", {}, BLOB, "xc_blob"), external("cleans", {{L}}, L, "xc_caller_cleans"),
             external("nolib", {}, L, "xc_add", "qw_no_such_library.dll"),
             external("noentry", {}, L, "xc_not_there"),
             external("SQLConfigDataSource", {{L}, {L}, {S}, {S, 3}}, L, "xc_attributes"),
             external("xc_calls", {}, L, ""), external("wideresult", {}, LL, "xc_wide_result"),
             external("twoandahalf", {}, D, "xc_two_and_a_half"), external("widelow", {{L}, {L}}, LL, "xc_add")});
    }
    void TearDown() override
    {
        if (dll)
            FreeLibrary(dll);
    }
    static ProtoSpec external(const char* name, std::vector<ArgSpec> args, unsigned short ret, const char* alias,
                              const char* library = kLibrary)
    {
        return {name, std::move(args), ret, false, OB_IMPL_DLL, 0, 0xFFFF, 0xFFFF, library, alias};
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }
    unsigned long handle() const { return (static_cast<unsigned long>(cls) << 16) | kTestGroupId; }
    // Runs the function of vtable id `vid` at call depth 1, so that a raised error stays the test's.
    long run(unsigned short vid, std::vector<OT_DATA_NODE> args = {})
    {
        s()->call_depth = 1;
        const long r = rtRoutineExec(s(), handle(), nullptr, RT_BY_CLASS, 0, args.empty() ? nullptr : args.data(),
                                     static_cast<unsigned long>(args.size()), vid, 0, 1);
        s()->call_depth = 0;
        return r;
    }
    long raised_number()
    {
        const long number = raised.take_number();
        if (s()->pending_error)
            rt_free_error_struct(s(), s()->pending_error);
        s()->pending_error = nullptr;
        s()->pending_exception = nullptr;
        return number;
    }
    static OT_DATA_NODE number(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, L}; }
    OT_DATA_NODE text(const char* t)
    {
        return {reinterpret_cast<unsigned long>(ob_dup_string(s(), t)), OT_FLAGS_APART, S};
    }
    OT_DATA_NODE reference(OT_DATA_NODE* target)
    {
        return {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s(), target, OB_NO_GROUP)), OT_PASS_BYREF,
                target->type};
    }
    OB_NARRAY* array(unsigned short type, unsigned short item_flags, const std::vector<OT_DATA_NODE>& items)
    {
        OB_NARRAY* a = ot_array_create_unbounded(s(), static_cast<unsigned long>(type) << 16 | OB_NO_GROUP,
                                                 item_flags);
        for (size_t i = 0; i < items.size(); ++i)
            *ob_array_index(s(), a, i + 1, nullptr) = items[i];
        return a;
    }
    const OT_DATA_NODE* returned() { return rtReturnValGet(s()); }

    Recorder recorder;  // answers every box, through the session's teardown too
    TestSession session;
    RaisedErrors raised;
    unsigned short cls = OB_NO_CLASS;
    HMODULE dll = nullptr;
    CallCount calls = nullptr;
};

enum : unsigned short {
    kAdd,
    kSet,
    kStructureCall,
    kRepoint,
    kLongs,
    kUpper,
    kTwice,
    kWide,
    kBlob,
    kCleans,
    kNoLib,
    kNoEntry,
    kConfig,
    kCallCount,
    kWideResult,
    kTwoAndAHalf,
    kWideLow,
};

TEST_F(ExternalCalls, ValuesAndResultsGoByTheDeclaredTypes)
{
    session.trace({30});
    ASSERT_EQ(run(kAdd, {number(40), {2, OT_FLAGS_INLINE16, I}}), RT_RAN) << "the int converts to long";
    EXPECT_EQ(returned()->type, L);
    EXPECT_EQ(returned()->data, 42u);
    EXPECT_THAT(session.trace_text(), ::testing::HasSubstr("Executing external function ADD for class N_EXTERN"));

    ASSERT_EQ(run(kUpper, {text("abc")}), RT_RAN);
    EXPECT_EQ(returned()->type, S);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(returned())), "ABC") << "a copy of the returned text";

    double value = 1.25;
    OT_DATA_NODE d = {reinterpret_cast<unsigned long>(ob_dup_double(s(), &value)), OT_FLAGS_APART, D};
    ASSERT_EQ(run(kTwice, {d, {static_cast<unsigned short>(-3), OT_FLAGS_INLINE16, I}}), RT_RAN);
    double got = 0;
    std::memcpy(&got, ot_node_ptr(returned()), sizeof got);
    EXPECT_EQ(got, -0.5) << "an 8-byte double and a sign-extended int on the stack, the result from ST0";

    // The entry stays bound: a call by alias is made once per call, and the call without an alias
    // binds by the function's own name.
    const long before = calls();
    ASSERT_EQ(run(kCallCount), RT_RAN);
    EXPECT_EQ(returned()->data, static_cast<unsigned long>(before));
}

TEST_F(ExternalCalls, EightByteResultsComeFromTheirRegisters)
{
    // A 64-bit integer from EDX:EAX, a double from ST0: 0x123456789 is 4886718345.
    ASSERT_EQ(run(kWideResult), RT_RAN);
    ASSERT_EQ(returned()->type, LL);
    long long wide = 0;
    std::memcpy(&wide, ot_node_ptr(returned()), sizeof wide);
    EXPECT_EQ(wide, 4886718345LL);

    ASSERT_EQ(run(kTwoAndAHalf), RT_RAN);
    double d = 0;
    std::memcpy(&d, ot_node_ptr(returned()), sizeof d);
    EXPECT_EQ(d, 2.5);

    // A long entry declared longlong: EAX is its sum, EDX whatever the entry left there, as a C
    // caller would see it.
    ASSERT_EQ(run(kWideLow, {number(40), number(2)}), RT_RAN);
    std::memcpy(&wide, ot_node_ptr(returned()), sizeof wide);
    EXPECT_EQ(static_cast<unsigned long>(wide & 0xFFFFFFFF), 42u);

    ASSERT_EQ(run(kAdd, {number(-5), number(2)}), RT_RAN);
    EXPECT_EQ(returned()->type, L);
    EXPECT_EQ(static_cast<long>(returned()->data), -3);
}

TEST_F(ExternalCalls, ReferencesStructuresAndArraysAreReadBack)
{
    OT_DATA_NODE target = number(1);
    ASSERT_EQ(run(kSet, {reference(&target)}), RT_RAN);
    EXPECT_EQ(target.data, 4242u) << "the callee wrote into the variable";

    // {long, char, double} goes as 13 packed bytes and comes back field by field.
    TestInstance st(nullptr, 3);
    double real = 2.5;
    st.fields = {number(7),
                 {'A', OT_FLAGS_INLINE16, CH},
                 {reinterpret_cast<unsigned long>(ob_dup_double(s(), &real)), OT_FLAGS_APART, D}};
    OT_DATA_NODE structure = {word_of(&st), OT_FLAGS_APART | OT_FLAG_AUTOINST, kStructure};
    ASSERT_EQ(run(kStructureCall, {reference(&structure)}), RT_RAN);
    double sum = 0;
    std::memcpy(&sum, ot_node_ptr(returned()), sizeof sum);
    EXPECT_EQ(sum, 7 + 65 + 2.5);
    EXPECT_EQ(st.fields[0].data, 14u);
    EXPECT_EQ(st.fields[1].data, static_cast<unsigned long>('Z'));
    double quarter = 0;
    std::memcpy(&quarter, ot_node_ptr(&st.fields[2]), sizeof quarter);
    EXPECT_EQ(quarter, 0.625);

    // A string array by reference: re-pointed items get copies of the new texts, a null address
    // makes the item null, an unchanged one keeps its text.
    OB_NARRAY* texts = array(S, OT_FLAGS_APART, {text("first"), text("second"), text("third"), text("kept")});
    OT_DATA_NODE texts_node = {reinterpret_cast<unsigned long>(texts), OT_FLAGS_ARRAY, S};
    ASSERT_EQ(run(kRepoint, {reference(&texts_node), number(3)}), RT_RAN);
    EXPECT_EQ(returned()->data, 5u);
    const char* one = static_cast<const char*>(ot_node_ptr(ob_array_index(s(), texts, 1, nullptr)));
    EXPECT_STREQ(one, "one");
    EXPECT_TRUE(ot_node_is_null(ob_array_index(s(), texts, 2, nullptr)));
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ob_array_index(s(), texts, 3, nullptr))), "two");
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(ob_array_index(s(), texts, 4, nullptr))), "kept");

    // An array by value is packed (4 bytes a long) but not read back.
    OB_NARRAY* longs = array(L, OT_FLAGS_INLINE32, {number(1), number(2), number(3)});
    OT_DATA_NODE longs_node = {reinterpret_cast<unsigned long>(longs), OT_FLAGS_ARRAY | OT_PASS_READONLY, L};
    ASSERT_EQ(run(kLongs, {longs_node, number(3)}), RT_RAN);
    EXPECT_EQ(returned()->data, 6u);
    EXPECT_EQ(ob_array_index(s(), longs, 2, nullptr)->data, 2u);

    // A structure without an instance cannot be passed.
    OT_DATA_NODE empty = {0, OT_FLAGS_APART | OT_FLAG_AUTOINST, kStructure};
    EXPECT_EQ(run(kStructureCall, {reference(&empty)}), RT_FAILED);
    EXPECT_EQ(raised_number(), 68);
}

TEST_F(ExternalCalls, LibraryIsOpenedOnceWhateverTheCaseOfItsName)
{
    OT_DATA_NODE target = number(0);
    ASSERT_EQ(run(kAdd, {number(1), number(2)}), RT_RAN);
    ASSERT_EQ(run(kSet, {reference(&target)}), RT_RAN) << "declared as QWXCALL.DLL";
    int records = 0;
    for (shlist_node* n = s()->external_libraries ? s()->external_libraries->first : nullptr; n; n = n->next)
        if (lstrcmpiA(static_cast<OT_DLL_LIBRARY*>(n->data)->name, kLibrary) == 0)
            ++records;
    EXPECT_EQ(records, 1);
}

TEST_F(ExternalCalls, FailuresRaiseTheirErrors)
{
    const struct {
        unsigned short vid;
        std::vector<OT_DATA_NODE> args;
        long error;
        long entry_calls;  // calls of the library's entries the case makes
    } cases[] = {
        {kNoLib, {}, 14, 0},
        {kNoEntry, {}, 15, 0},
        {kWide, {{0, OT_FLAGS_NULL_APART, LL}}, 10, 0},  // a longlong parameter: refused before the call
        {kBlob, {}, 10, 1},                              // a blob result: refused after it
        {kCleans, {number(77)}, 42, 1},                  // the caller-cleans entry unbalances the stack
    };
    for (const auto& c : cases) {
        const long before = calls();
        EXPECT_EQ(run(c.vid, c.args), RT_FAILED) << c.vid;
        EXPECT_EQ(raised_number(), c.error) << c.vid;
        EXPECT_EQ(calls() - before, c.entry_calls) << c.vid;
    }
    // After the stack error the call still sets its result.
    EXPECT_EQ(returned()->data, 77u);
}

TEST_F(ExternalCalls, ConfigurationAttributesBecomeNulSeparatedInACopy)
{
    OT_DATA_NODE list = text("DSN=one;DESCRIPTION=two;");
    list.flags |= OT_PASS_READONLY;
    ASSERT_EQ(run(kConfig, {number(0), number(1), text("driver"), list}), RT_RAN);
    EXPECT_EQ(returned()->data, 2u);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&list)), "DSN=one;DESCRIPTION=two;") << "the caller's text";
}

}  // namespace
