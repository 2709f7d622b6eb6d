// The call instructions on a local object of a class declared in the test group with script
// routines: dot calls by compiled index and by name, their result rules and overflow marks, the
// null object, a wrong argument count, late binding with an optional call, routine tracing
// switched on and off between calls, class calls, calls of the executing object's own routines
// (a hot routine among them that calls itself from its loop, every call running the one decoded
// form), what the session shows while a switched call runs (an error in the callee, an event
// fired inside it that calls the same routine, a halt unwinding through several calls), the
// release of an unused value and embedded groups.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/interpreter/scripted_class.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/test_instance.h"

using namespace qwt;

namespace {

enum : unsigned short { L = OT_TYPE_LONG, R = OT_TYPE_REAL, D = OT_TYPE_DOUBLE, DEC = OT_TYPE_DEC };

// The listings run as routines called from a routine: a call at the outermost depth would start
// with an empty value stack.
class Nested {
public:
    explicit Nested(obthis* s) : s_(s) { ++s_->call_depth; }
    ~Nested() { --s_->call_depth; }

private:
    obthis* s_;
};

RunResult run_nested(obthis* s, const std::string& listing)
{
    Nested nested(s);
    return run(s, listing);
}

// Vtable ids of the class's prototypes, in declaration order.
enum : unsigned short {
    kTwice = 2, kBig, kReal, kNothing, kDouble, kCaller, kEcho, kNested, kFails, kDepth, kWide, kHot, kAsAny, kReadOnly,
    kAlternate, kTenDoubles
};
constexpr unsigned kWideArgs = 30;  // more locals than a call's few arguments

// Blocks given to a routine's record in place of its own: a * 3, a leaf; a > 50 ? a : 0, with a
// jump.
constexpr const char* kThrice = "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 3L\n SM_MULT_LONG\n SM_RETURN 1 0";
constexpr const char* kAbove50 = R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 50L
        SM_GT_LONG
        SM_JUMPTRUE keep
        SM_PUSH_CONST_LONG 0L
        SM_RETURN 1 0
    keep:
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0)";

class CallInstructions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No timed collection between the calls: the tests' objects live in their fixtures.
        s()->gc_time_limit = 0x7FFFFFFF;
        unsigned long st = 9;
        cls = ob_type_declare_class(s(), g(), "n_calc", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
        ASSERT_EQ(st, 0u);
        give_protos(s(), g(), cls,
                    {{"constructor", {}, 0, true},
                     {"destructor", {}, 0, true},
                     {"twice", {{L}}, L},
                     {"big", {}, D},
                     {"single", {{L}}, R},
                     {"nothing", {}, DEC},
                     {"half", {{L}}, D},
                     {"caller", {}, L},
                     {"echo", {{D}}, D},
                     {"nested", {{L}, {L}, {L}}, L},
                     {"fails", {{L}}, L},
                     {"depth", {{L}}, L},
                     {"wide", std::vector<ArgSpec>(kWideArgs, ArgSpec{L}), L},
                     {"hot", {{L}, {L}, {L}}, L},
                     {"as_any", {{OT_TYPE_ANY}}, L},
                     {"read_only", {{L, 3}}, L},
                     {"alternate", {{L}, {L}}, L},
                     {"ten_doubles", std::vector<ArgSpec>(10, ArgSpec{D}), D}});
        scripts.give(s(), g(), cls, kTwice, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 0\n SM_ADD_LONG\n SM_RETURN 1 0");
        scripts.give(s(), g(), cls, kBig, "SM_PUSH_CONST_DOUBLE double(1.7976931348623157e308)\n SM_RETURN 1 0");
        // single(1) returns the largest single, single(0) returns 3.5.
        scripts.give(s(), g(), cls, kReal,
                     "SM_PUSH_LOCAL_VAR 0\n SM_JUMPTRUE big\n SM_PUSH_CONST_FLOAT 0 16480\n SM_RETURN 1 0\n"
                     "big:\n SM_PUSH_CONST_FLOAT 65535 32639\n SM_RETURN 1 0");
        scripts.give(s(), g(), cls, kNothing, "SM_RETURN 0 0");
        scripts.give(s(), g(), cls, kDouble, "SM_PUSH_CONST_DOUBLE double(2.25)\n SM_RETURN 1 0");
        ASSERT_EQ(ob_create_local_object(s(), g(), cls, nullptr, &object), 0);
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override
    {
        scripts.restore();
        if (object)
            ob_destroy_obinst(s(), object);
    }
    obthis* s() { return session.get(); }
    // The test class's entry, and the record of the routine its vtable row names.
    OB_CLASS_ENTRY* class_entry()
    {
        OB_GROUP* where = g();
        unsigned short id = cls;
        return ob_get_class_entry(s(), &where, &id);
    }
    OB_ROUTINE_REC* routine_record(unsigned short vtable_id)
    {
        OB_CLASS_ENTRY* e = class_entry();
        return e ? ob_fetch_routine(e, e->vtable[vtable_id].routine, nullptr) : nullptr;
    }
    // An error number as raised errors record it.
    long shown(long id) { return rt_normalize_error_id(s(), id); }
    OB_GROUP* g() { return session.group(); }

    // The constant index of a call descriptor of the test group.
    unsigned long descriptor(unsigned short routine, const char* name, unsigned short class_id = OB_NO_CLASS)
    {
        const unsigned long name_index =
            ob_set_const(s(), g(), name, OB_MAP_STRING, 1, static_cast<unsigned long>(strlen(name) + 1));
        unsigned char record[8];
        memcpy(record, &routine, 2);
        memcpy(record + 2, &class_id, 2);
        memcpy(record + 4, &name_index, 4);
        return ob_set_const(s(), g(), record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);
    }
    // A dot call of the object held in local 0 with the arguments of `args` (pushes), the call
    // instruction `call` and its descriptor; the result is the routine's value.
    RunResult dot(const std::string& call, unsigned long d, const std::string& args, unsigned argc,
                  unsigned flags = 0)
    {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(object), OT_FLAGS_APART, cls}});
        return run_nested(s(), "SM_PUSH_LOCAL_VAR 0\n" + args + call + " " + std::to_string(d & 0xFFFF) + " " +
                            std::to_string(d >> 16) + " " + std::to_string(argc) + " " + std::to_string(flags) +
                            "\n SM_POP_N_TIMES " + std::to_string(argc + 1) + "\n SM_RETURN 1 0");
    }

    // Errors raised outside any routine reach the unhandled-error box: answered.
    Recorder recorder;
    TestSession session;
    Scripts scripts;
    unsigned short cls = OB_NO_CLASS;
    OB_RTINST* object = nullptr;
};

TEST_F(CallInstructions, DotCallsTakeTheResultByTheirRule)
{
    RaisedErrors raised;
    const RunResult twice = dot("SM_DOTFUNCCALL", descriptor(kTwice, "twice"), "SM_PUSH_CONST_LONG 21 0\n", 1);
    ASSERT_EQ(twice.code, RT_EXEC_OK);
    EXPECT_EQ(twice.node().type, L);
    EXPECT_EQ(twice.as_long(), 42);

    const RunResult half = dot("SM_DOTFUNCCALL_DOUBLE", descriptor(kDouble, "half"), "SM_PUSH_CONST_LONG 1 0\n", 1);
    ASSERT_EQ(half.code, RT_EXEC_OK);
    EXPECT_EQ(half.node().type, D);
    EXPECT_DOUBLE_EQ(half.as_double(), 2.25);

    const RunResult single = dot("SM_DOTFUNCCALL", descriptor(kReal, "single"), "SM_PUSH_CONST_LONG 0 0\n", 1);
    ASSERT_EQ(single.code, RT_EXEC_OK);
    float f = 0;
    memcpy(&f, &single.node().data, sizeof f);
    EXPECT_EQ(f, 3.5f) << "an ordinary real passes";
    EXPECT_EQ(raised.take_number(), 0);

    // A call that returned nothing gives the decimal rule a zero decimal marked null.
    const RunResult none = dot("SM_DOTFUNCCALL_DEC", descriptor(kNothing, "nothing"), "", 0);
    ASSERT_EQ(none.code, RT_EXEC_OK);
    EXPECT_EQ(none.node().type, DEC);
    EXPECT_TRUE(none.is_null());
    PSH_DEC zero;
    ZeroDecimal(&zero);
    const PSH_DEC got = none.as_dec();
    EXPECT_EQ(memcmp(&got, &zero, sizeof zero), 0);

    // The any rule follows the type the routine returned.
    const RunResult any = dot("SM_DOTFUNCCALL_ANY", descriptor(kDouble, "half"), "SM_PUSH_CONST_LONG 1 0\n", 1);
    ASSERT_EQ(any.code, RT_EXEC_OK);
    EXPECT_EQ(any.node().type, D);
    EXPECT_DOUBLE_EQ(any.as_double(), 2.25);
}

TEST_F(CallInstructions, OverflowMarksRaise20525)
{
    RaisedErrors raised;
    // The errors leave no exception object here, so the routines go on.
    dot("SM_DOTFUNCCALL", descriptor(kReal, "single"), "SM_PUSH_CONST_LONG 1 0\n", 1);
    EXPECT_EQ(raised.take_number(), shown(20525)) << "the largest single";
    dot("SM_DOTFUNCCALL_DOUBLE", descriptor(kBig, "big"), "", 0);
    EXPECT_EQ(raised.take_number(), shown(20525)) << "the largest double";
    dot("SM_DOTFUNCCALL_ANY", descriptor(kBig, "big"), "", 0);
    EXPECT_EQ(raised.take_number(), shown(20525));
}

TEST_F(CallInstructions, FailedCallsRaiseTheirErrors)
{
    RaisedErrors raised;
    // A null object: 20502, and the call pushes nothing.
    {
        Locals locals(s(), {{0, OT_FLAGS_APART | OT_FLAG_NULL, cls}});
        const unsigned long d = descriptor(kTwice, "twice");
        EXPECT_EQ(run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1 0\n SM_DOTFUNCCALL " + std::to_string(d) +
                               "L 1 0\n SM_POP_N_TIMES 2\n SM_RETURN 1 0")
                      .code,
                  RT_EXEC_FAILED);
        EXPECT_EQ(raised.take_number(), shown(20502));
    }
    // A wrong argument count: exactly one error, 20584.
    EXPECT_EQ(dot("SM_DOTFUNCCALL", descriptor(kTwice, "twice"), "", 0).code, RT_EXEC_FAILED);
    EXPECT_EQ(raised.take_number(), shown(20584));
    // By name: a name the class does not have is 20565; the right one runs.
    EXPECT_EQ(dot("SM_DOTFUNCCALL", descriptor(0, "absent"), "SM_PUSH_CONST_LONG 1 0\n", 1, 2).code, RT_EXEC_FAILED);
    EXPECT_EQ(raised.take_number(), shown(20565));
    const RunResult by_name = dot("SM_DOTFUNCCALL", descriptor(0, "twice"), "SM_PUSH_CONST_LONG 4 0\n", 1, 2);
    ASSERT_EQ(by_name.code, RT_EXEC_OK);
    EXPECT_EQ(by_name.as_long(), 8);
    EXPECT_EQ(raised.take_number(), 0);
}

TEST_F(CallInstructions, LateBindingLooksTheRoutineUpAgain)
{
    RaisedErrors raised;
    // The class's group changed after the calling code was built: the compiled index (wrong here)
    // gives way to the name.
    g()->modified = g()->built + 10;
    s()->late_binding = 1;
    const RunResult found = dot("SM_DOTFUNCCALL", descriptor(kBig, "twice"), "SM_PUSH_CONST_LONG 5 0\n", 1);
    ASSERT_EQ(found.code, RT_EXEC_OK);
    EXPECT_EQ(found.as_long(), 10);
    // An optional call of a routine the class does not have is skipped: no error, no value.
    const RunResult skipped = dot("SM_DOTFUNCCALL", descriptor(kTwice, "gone"), "SM_PUSH_CONST_LONG 5 0\n", 1, 4);
    ASSERT_EQ(skipped.code, RT_EXEC_OK);
    EXPECT_EQ(skipped.node().type, OT_TYPE_VOID);
    EXPECT_EQ(raised.take_number(), 0);
    // Not optional: the lookup's failure is the call's error.
    EXPECT_EQ(dot("SM_DOTFUNCCALL", descriptor(kTwice, "gone"), "SM_PUSH_CONST_LONG 5 0\n", 1).code, RT_EXEC_FAILED);
    EXPECT_EQ(raised.take_number(), shown(20521));
    EXPECT_EQ(dot("SM_DOTFUNCCALL", descriptor(kTwice, "twice"), "", 0).code, RT_EXEC_FAILED);
    EXPECT_EQ(raised.take_number(), shown(20584));
    // Without the switch the compiled index is used as it stands.
    s()->late_binding = 0;
    EXPECT_EQ(dot("SM_DOTFUNCCALL", descriptor(kTwice, "gone"), "SM_PUSH_CONST_LONG 5 0\n", 1).as_long(), 10);
}

TEST_F(CallInstructions, ClassAndEventCalls)
{
    RaisedErrors raised;
    OB_CLASS_ENTRY* entry = class_entry();
    ASSERT_NE(entry, nullptr);
    // The class entry on top, its group id with it; the argument below it. (A routine frame
    // ends the locals' view: one each.)
    const auto class_call = [&](const std::string& call, unsigned short routine, unsigned argc) {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(entry), OT_FLAGS_APART, cls}});
        return run_nested(s(), std::string(argc ? "SM_PUSH_CONST_LONG 7 0\n" : "") + "SM_PUSH_LOCAL_VAR 0\n " + call +
                                   " " + std::to_string(routine) + " " + std::to_string(argc) + " 0\n SM_POP_N_TIMES " +
                                   std::to_string(argc) + "\n SM_RETURN 1 0");
    };
    const RunResult r = class_call("SM_CLASS_CALL", kTwice, 1);
    ASSERT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(r.as_long(), 14);
    const RunResult d = class_call("SM_CLASS_CALL_DOUBLE", kDouble, 1);
    ASSERT_EQ(d.code, RT_EXEC_OK);
    EXPECT_DOUBLE_EQ(d.as_double(), 2.25);
    EXPECT_EQ(class_call("SM_CLASS_CALL", kTwice, 0).code, RT_EXEC_FAILED);
    EXPECT_EQ(raised.take_number(), shown(20584));
    // The executing object's own routine: caller() calls twice(3) on the object it runs on.
    scripts.give(s(), g(), cls, kCaller,
                 "SM_PUSH_CONST_LONG 3 0\n SM_EVENTCALL " + std::to_string(kTwice) + " 1 " + std::to_string(cls) +
                     " 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0");
    session.trace({32});
    OT_DATA_NODE out = {};
    ASSERT_EQ(object->invokeStatic(nullptr, kCaller, 0, nullptr, &out), 0);
    EXPECT_EQ(out.data, 6u);
    EXPECT_NE(session.trace_text().find("Entering sf_eventcall"), std::string::npos) << session.trace_text();
    EXPECT_EQ(raised.take_number(), 0);
}

TEST_F(CallInstructions, TracingSwitchedBetweenCallsCountsFromTheNextCall)
{
    session.trace({0});
    const auto traced_calls = [&] {
        const std::string text = session.trace_text();
        size_t count = 0;
        for (size_t at = text.find("Executing function TWICE"); at != std::string::npos;
             at = text.find("Executing function TWICE", at + 1))
            ++count;
        return count;
    };
    const auto call = [&] {
        return dot("SM_DOTFUNCCALL", descriptor(kTwice, "twice"), "SM_PUSH_CONST_LONG 2 0\n", 1).as_long();
    };
    EXPECT_EQ(call(), 4);
    EXPECT_EQ(traced_calls(), 0u);
    sh_dbg_set(s()->trace, 30);
    EXPECT_EQ(call(), 4);
    EXPECT_EQ(traced_calls(), 1u);
    sh_dbg_del(s()->trace, 30);
    EXPECT_EQ(call(), 4);
    EXPECT_EQ(traced_calls(), 1u);
}

// The end of a routine's loop at "loop" over i (local 2) while i is at most the bound `bound`
// pushes, then s (local 1) returned.
std::string loop_end(const std::string& bound)
{
    return "SM_PUSH_LOCAL_VAR_LV 2\n SM_INCR_LONG 0 0\n SM_PUSH_LOCAL_VAR 2\n" + bound +
           " SM_LE_LONG\n SM_JUMPTRUE loop\n SM_PUSH_LOCAL_VAR 1\n SM_RETURN 1 0";
}

TEST_F(CallInstructions, ARoutineRunsHotWhileItsOwnCallsRunTheSameDecodedForm)
{
    // nested(n, s, i): s = the sum of i for i = 1 to 100, and for n > 0 each turn adds
    // nested(n - 1) too, called on the object itself from inside the hot loop. nested(0) = 5050,
    // nested(n) = 5050 + 100 nested(n - 1): 510050, then 51010050.
    scripts.give(s(), g(), cls, kNested, R"(
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 0L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 2
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_LOCAL_VAR 2
        SM_ADD_LONG
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_GT_LONG
        SM_JUMPFALSE next
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_PUSH_CONST_LONG 0L
        SM_PUSH_CONST_LONG 0L
        SM_EVENTCALL )" + std::to_string(kNested) + " 3 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 3
        SM_ADD_LONG
        SM_ASSIGN_LONG 0
    next:
)" + loop_end("SM_PUSH_CONST_LONG 100L\n"));
    RaisedErrors raised;
    for (const auto& [n, expected] : {std::pair{0ul, 5050ul}, {2ul, 51010050ul}, {1ul, 510050ul}}) {
        OT_DATA_NODE args[] = {{n, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kNested, 3, args, &out), 0) << n;
        EXPECT_EQ(out.data, expected) << n;
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// hot(n, s, i): s = the sum of what the call gives for i = 1 to n, the call made from the loop,
// which runs hot: `call` pushes the call's arguments (i is local 2), calls and pops them.
std::string hot_calls(unsigned short cls, unsigned short routine, const std::string& pushes, unsigned argc)
{
    return R"(
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 0L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 2
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 1
)" + pushes + " SM_EVENTCALL " + std::to_string(routine) + " " + std::to_string(argc) + " " + std::to_string(cls) +
           " 0 0\n SM_POP_N_TIMES " + std::to_string(argc) + R"(
        SM_ADD_LONG
        SM_ASSIGN_LONG 0
)" + loop_end("SM_PUSH_LOCAL_VAR 0\n");
}

// The object's own routines called from a hot loop, as an application calls them: arguments
// already of the parameters' types, an int converted for a long parameter, a null value, a routine
// that recurses deeper than the loop turns, one with more parameters than a call's few. Each
// sum is the hand-computed one, and the routine stack, the call depth, the current-instance stack
// and the session's storage are as they were once the calls are done.
TEST_F(CallInstructions, CallsFromAHotLoopRunAsTheyDoAlone)
{
    // depth(n) = n > 0 ? depth(n - 1) + 1 : 0, on the object itself.
    scripts.give(s(), g(), cls, kDepth, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_GT_LONG
        SM_JUMPTRUE deeper
        SM_PUSH_CONST_LONG 0L
        SM_RETURN 1 0
    deeper:
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_EVENTCALL )" + std::to_string(kDepth) + " 1 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_RETURN 1 0)");
    // wide(a0 ... a29) = a0 + a29.
    scripts.give(s(), g(), cls, kWide,
                 "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR " + std::to_string(kWideArgs - 1) + "\n SM_ADD_LONG\n SM_RETURN 1 0");
    std::string wide_pushes = "SM_PUSH_LOCAL_VAR 2\n";
    for (unsigned i = 1; i < kWideArgs; ++i)
        wide_pushes += "SM_PUSH_CONST_LONG 1L\n";
    struct Case {
        const char* what;
        unsigned short routine;
        std::string pushes;
        unsigned argc;
        unsigned long n, sum;
    };
    const Case cases[] = {
        {"twice(i)", kTwice, "SM_PUSH_LOCAL_VAR 2\n", 1, 100, 10100},
        {"twice(int 3), converted", kTwice, "SM_PUSH_CONST_INT 3\n", 1, 100, 600},
        {"depth(i), 150 deep at the end", kDepth, "SM_PUSH_LOCAL_VAR 2\n", 1, 150, 11325},
        {"wide(i, 1, ...)", kWide, wide_pushes, kWideArgs, 100, 5150},
    };
    RaisedErrors raised;
    qwstg_statistics before{}, after{};
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    for (const Case& c : cases)
        for (int twice = 0; twice < 2; ++twice) {
            scripts.give(s(), g(), cls, kHot, hot_calls(cls, c.routine, c.pushes, c.argc));
            OT_DATA_NODE args[] = {{c.n, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
            OT_DATA_NODE out = {};
            if (twice)
                qwstg_stat(s()->storage, &before);
            ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << c.what;
            EXPECT_EQ(out.data, c.sum) << c.what;
            EXPECT_EQ(s()->call_depth, depth) << c.what;
            EXPECT_EQ(s()->top_frame, frame) << c.what;
            EXPECT_EQ(ob_rtinst_stack_depth(s()), instances) << c.what;
            if (twice) {
                qwstg_stat(s()->storage, &after);
                EXPECT_EQ(after.used_blocks, before.used_blocks) << c.what;
                EXPECT_EQ(after.bytes_in_use, before.bytes_in_use) << c.what;
            }
        }
    EXPECT_EQ(raised.take_number(), 0);
}

// The parameters' forms on a hot loop's calls: a parameter of type any takes the long as it is, a
// read-only one (passed as no plain value is) takes it through the handler's road, and a long
// parameter given an int -3 takes it made a long (as given, its node would hold 65533); each sum
// is the hand-computed one, the first and the second time the call's site is met.
TEST_F(CallInstructions, ParametersOfEveryFormTakeTheArgumentsOfAHotLoop)
{
    scripts.give(s(), g(), cls, kAsAny, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    scripts.give(s(), g(), cls, kReadOnly, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 0\n SM_ADD_LONG\n SM_RETURN 1 0");
    struct Case {
        unsigned short routine;
        const char* pushes;
        unsigned long sum;
    };
    RaisedErrors raised;
    for (const Case& c : {Case{kAsAny, "SM_PUSH_LOCAL_VAR 2\n", 5050}, Case{kReadOnly, "SM_PUSH_LOCAL_VAR 2\n", 10100},
                          Case{kTwice, "SM_PUSH_CONST_INT 65533\n", static_cast<unsigned long>(-600L)}})
        for (int twice = 0; twice < 2; ++twice) {
            const unsigned short routine = c.routine;
            const unsigned long sum = c.sum;
            scripts.give(s(), g(), cls, kHot, hot_calls(cls, routine, c.pushes, 1));
            OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
            OT_DATA_NODE out = {};
            ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << routine;
            EXPECT_EQ(out.data, sum) << routine;
        }
    EXPECT_EQ(raised.take_number(), 0);
}

// A long that a call returns stays the value it is when it happens to be the address of the
// return slot's own buffer, where a double or a decimal the slot holds lies, on either road. The
// slot is the current-instance record two above the host's (the run's, then the call's), which
// the first call makes and the second uses again.
TEST_F(CallInstructions, ALongReturnedIsNotTakenForTheSlotsBuffer)
{
    scripts.give(s(), g(), cls, kAsAny, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    const auto call = [&](unsigned long value, bool handlers) {
        const std::string listing = "SM_PUSH_CONST_LONG " + std::to_string(value) + "L\n SM_EVENTCALL " +
                                    std::to_string(kAsAny) + " 1 " + std::to_string(cls) +
                                    " 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0";
        Nested nested(s());
        return handlers ? run_by_handlers(s(), listing) : run(s(), listing);
    };
    RaisedErrors raised;
    for (const bool handlers : {false, true}) {
        ASSERT_EQ(call(7, handlers).as_long(), 7) << handlers;
        const shlist* list = s()->instance_stack;
        ASSERT_NE(list, nullptr);
        const shlist_node* above = list->current ? list->current->next : list->first;
        ASSERT_TRUE(above && above->next) << handlers;
        const auto* slot = static_cast<const OT_RETURN_VAL*>(above->next->data);
        const auto address = reinterpret_cast<unsigned long>(slot->buffer);
        const RunResult r = call(address, handlers);
        ASSERT_EQ(r.code, RT_EXEC_OK) << handlers;
        EXPECT_EQ(r.node().type, L) << handlers;
        EXPECT_EQ(r.node().data, address) << handlers;
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// A class call's value comes back alike whether the called routine runs inside the caller's run
// or on its own road (routine tracing on): a long and a single its return leaves in the slot as
// they are, a double the return copies into the slot's buffer. Each call's code is made anew and
// may take the place of the code before it, a call of another routine at the same address.
TEST_F(CallInstructions, AClassCallsValueIsTheSameOnEitherRoad)
{
    OB_CLASS_ENTRY* entry = class_entry();
    ASSERT_NE(entry, nullptr);
    const auto class_call = [&](unsigned short routine, long argument) {
        Locals locals(s(), {{reinterpret_cast<unsigned long>(entry), OT_FLAGS_APART, cls}});
        return run_nested(s(), "SM_PUSH_CONST_LONG " + std::to_string(argument) +
                                   "L\n SM_PUSH_LOCAL_VAR 0\n SM_CLASS_CALL " + std::to_string(routine) +
                                   " 1 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0");
    };
    RaisedErrors raised;
    session.trace({0});
    for (const bool traced : {false, true}) {
        if (traced)
            sh_dbg_set(s()->trace, 30);
        const RunResult twice = class_call(kTwice, 21);
        ASSERT_EQ(twice.code, RT_EXEC_OK) << traced;
        EXPECT_EQ(twice.node().type, L) << traced;
        EXPECT_FALSE(twice.is_null()) << traced;
        EXPECT_EQ(twice.as_long(), 42) << traced;
        const RunResult single = class_call(kReal, 0);
        ASSERT_EQ(single.code, RT_EXEC_OK) << traced;
        EXPECT_EQ(single.node().type, R) << traced;
        float f = 0;
        memcpy(&f, &single.node().data, sizeof f);
        EXPECT_EQ(f, 3.5f) << traced;
        const RunResult half = class_call(kDouble, 1);
        ASSERT_EQ(half.code, RT_EXEC_OK) << traced;
        EXPECT_EQ(half.node().type, D) << traced;
        EXPECT_DOUBLE_EQ(half.as_double(), 2.25) << traced;
    }
    EXPECT_NE(session.trace_text().find("Executing function TWICE"), std::string::npos);
    EXPECT_EQ(raised.take_number(), 0);
}

// An error inside a routine called from a hot loop is reported at the callee's line, in the
// callee, and the callee goes on; a callee that fails ends the call with the error of a failed call
// raised in the caller, at the caller's line, which ends the caller too: the frames and the call
// depth are the host's again.
TEST_F(CallInstructions, AnErrorInACalleeIsTheCalleesAndAFailedCallEndsTheCaller)
{
    // fails(a): a mod 0 at line 40 (raised; the routine goes on and returns 5), and for a = 3 an
    // instruction the engine refuses at line 41, which ends the routine.
    scripts.give(s(), g(), cls, kFails, R"(
        .line 40
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_MOD_LONG
        SM_LVALUE_EXPR
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 3L
        SM_EQ_LONG
        SM_JUMPFALSE fine
        .line 41
        SM_SYSFUNCCALL 0 0
    fine:
        .line 42
        SM_PUSH_CONST_LONG 5L
        SM_RETURN 1 0)");
    scripts.give(s(), g(), cls, kHot, ".line 7\n" + hot_calls(cls, kFails, "SM_PUSH_LOCAL_VAR 2\n", 1));
    RaisedErrors raised;
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
    OT_DATA_NODE out = {};
    EXPECT_LT(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
    EXPECT_EQ(s()->call_depth, depth);
    EXPECT_EQ(s()->top_frame, frame);
    EXPECT_EQ(ob_rtinst_stack_depth(s()), instances);
    const std::vector<RaisedError>& e = raised.records();
    std::string all;
    for (const RaisedError& r : e)
        all += std::to_string(r.number) + " at " + std::to_string(r.line) + ": " + r.text + "\n";
    // fails(1), fails(2), fails(3) each raise at line 40, fails(3) at 41, then the caller.
    ASSERT_EQ(e.size(), 5u) << all;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i].number, shown(20501)) << all;
        EXPECT_EQ(e[i].line, 40) << all;
        EXPECT_NE(e[i].text.find("function fails"), std::string::npos) << all;
    }
    EXPECT_EQ(e[3].number, shown(RT_ERR_NOOP)) << all;
    EXPECT_EQ(e[3].line, 41) << all;
    EXPECT_EQ(e[4].number, shown(20521)) << all;
    EXPECT_EQ(e[4].line, 7) << all;
    EXPECT_NE(e[4].text.find("function hot"), std::string::npos) << all;
}

// A routine called from a hot loop runs in its own decoded form and returns into the caller's: an
// error it raises there (at its 90th call, after the loop went hot) is reported at its line, in
// it, the routine going on in its instructions from there, and the caller goes on in its form;
// the sum is the hand-computed one and the frames are the host's again.
TEST_F(CallInstructions, ACalleeThatLeavesItsDecodedFormGoesOnAndReturnsToItsCaller)
{
    // fails(a) = 2a, and at a = 90 a mod 0 at line 50 first (raised, and gone past).
    scripts.give(s(), g(), cls, kFails, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 90L
        SM_NE_LONG
        SM_JUMPTRUE fine
        .line 50
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_MOD_LONG
        SM_LVALUE_EXPR
    fine:
        .line 51
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 0
        SM_ADD_LONG
        SM_RETURN 1 0)");
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kFails, "SM_PUSH_LOCAL_VAR 2\n", 1));
    RaisedErrors raised;
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    for (int run = 0; run < 2; ++run) {
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << run;
        EXPECT_EQ(out.data, 10100u) << run;
        EXPECT_EQ(s()->call_depth, depth) << run;
        EXPECT_EQ(s()->top_frame, frame) << run;
        EXPECT_EQ(ob_rtinst_stack_depth(s()), instances) << run;
        const std::vector<RaisedError>& e = raised.records();
        ASSERT_EQ(e.size(), 1u) << run;
        EXPECT_EQ(e[0].number, shown(20501)) << run;
        EXPECT_EQ(e[0].line, 50) << run;
        EXPECT_NE(e[0].text.find("function fails"), std::string::npos) << e[0].text;
        raised.take_number();
    }
}

// A call's value assigned at once to a variable in a hot loop (acc = twice(i); s = s + acc): every
// turn's variable holds that call's value, the routine run by both roads (the loop's first turns
// before it is hot, the rest after).
TEST_F(CallInstructions, ACallsValueAssignedInAHotLoopIsThatCallsValue)
{
    // On the 30 locals of wide: n, s, i, acc; the answer s + acc.
    scripts.give(s(), g(), cls, kWide, R"(
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 0L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 2
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 3
        SM_PUSH_LOCAL_VAR 2
        SM_EVENTCALL )" + std::to_string(kTwice) + " 1 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_LOCAL_VAR 3
        SM_ADD_LONG
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 2
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 2
        SM_PUSH_LOCAL_VAR 0
        SM_LE_LONG
        SM_JUMPTRUE loop
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_LOCAL_VAR 3
        SM_ADD_LONG
        SM_RETURN 1 0)");
    RaisedErrors raised;
    // The sum of 2i for i = 1 to n, plus 2n.
    for (const auto& [n, expected] : {std::pair{100ul, 10300ul}, {3ul, 18ul}}) {
        std::vector<OT_DATA_NODE> args(kWideArgs, OT_DATA_NODE{0, OT_FLAGS_INLINE32, L});
        args[0].data = n;
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kWide, kWideArgs, args.data(), &out), 0) << n;
        EXPECT_EQ(out.data, expected) << n;
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// A hot loop's calls of a routine that returns no value (its return is the handler's, from the
// callee's decoded form, which must not take the caller's entry just below the callee's stack for a
// value returned) come back to the loop each time, and the last one's value is no value; the
// depth, the routine frames and the current-instance stack are as they were.
TEST_F(CallInstructions, CallsOfARoutineThatReturnsNothingComeBackToAHotLoop)
{
    // hot(n, count, i): n calls of nothing(), each made with i pushed just below it and its value
    // taken in place of i; the value of one more such call is hot's.
    scripts.give(s(), g(), cls, kHot, R"(
        SM_PUSH_LOCAL_VAR_LV 2
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR 2
        SM_EVENTCALL )" + std::to_string(kNothing) + " 0 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_POP
        SM_PUSH_LOCAL_VAR_LV 2
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 2
        SM_PUSH_LOCAL_VAR 0
        SM_LE_LONG
        SM_JUMPTRUE loop
        SM_PUSH_LOCAL_VAR 2
        SM_EVENTCALL )" + std::to_string(kNothing) + " 0 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_RETURN 1 0)");
    RaisedErrors raised;
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    for (unsigned long n : {200ul, 3ul}) {
        OT_DATA_NODE args[] = {{n, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {7, OT_FLAGS_INLINE32, L};
        ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << n;
        EXPECT_EQ(out.type, OT_TYPE_VOID) << n;
        EXPECT_EQ(s()->call_depth, depth) << n;
        EXPECT_EQ(s()->top_frame, frame) << n;
        EXPECT_EQ(ob_rtinst_stack_depth(s()), instances) << n;
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// What a loop's calls leave in the session once the loop's own call is over: the depth, the
// routine stack and the current-instance stack, and the returned value's place in the
// current-instance record that the loop's calls used (the second above the current one; a
// record's slot is at its address) and what it holds.
struct LeftByCalls {
    long depth;
    const OB_ROUTINE_FRAME* top_frame;
    unsigned long instances;
    const void* instances_current;
    const OT_RETURN_VAL* slot;
    unsigned long slot_data, slot_shape;
    unsigned short slot_group;
    bool operator==(const LeftByCalls&) const = default;
};

LeftByCalls left_by_calls(obthis* s)
{
    LeftByCalls left = {s->call_depth, s->top_frame, ob_rtinst_stack_depth(s),
                        s->instance_stack ? s->instance_stack->current : nullptr, nullptr, 0, 0, 0};
    const shlist* stack = s->instance_stack;
    const shlist_node* n = stack ? (stack->current ? stack->current->next : stack->first) : nullptr;
    n = n ? n->next : nullptr;
    if (const auto* slot = n ? static_cast<const OT_RETURN_VAL*>(n->data) : nullptr) {
        left.slot = slot;
        left.slot_data = slot->node.data;
        memcpy(&left.slot_shape, &slot->node.flags, sizeof left.slot_shape);
        left.slot_group = slot->group_id;
    }
    return left;
}

// Routines that only work out a value from their arguments and constants, called from a hot loop,
// give the hand-computed sums and leave the session as the same calls leave it on the switched
// road with its layers (taken while the trace channel can write, here at a level no call writes
// at), those with forward jumps too; routines that begin so but go on to call, on their first
// path or a later one, or return a value held apart give theirs too.
TEST_F(CallInstructions, LeafRoutinesFromAHotLoopLeaveTheSessionAsTheirWholeCalls)
{
    // nested(a, b, c) = (a + b) * c; caller() = 7 - 2; fails(a) = (a + 1) + twice(a), a call
    // after a leaf's start; depth(a) = a > 2 ? a : 2 - a, a jump; half(a) = a * 3 returned as a
    // double; as_any(a) = a - 5, its parameter of type any.
    scripts.give(s(), g(), cls, kNested,
                 "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_ADD_LONG\n SM_PUSH_LOCAL_VAR 2\n SM_MULT_LONG\n"
                 " SM_RETURN 1 0");
    scripts.give(s(), g(), cls, kCaller, "SM_PUSH_CONST_LONG 7L\n SM_PUSH_CONST_LONG 2L\n SM_SUB_LONG\n SM_RETURN 1 0");
    scripts.give(s(), g(), cls, kFails,
                 "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_PUSH_LOCAL_VAR 0\n SM_EVENTCALL " +
                     std::to_string(kTwice) + " 1 " + std::to_string(cls) +
                     " 0 0\n SM_POP_N_TIMES 1\n SM_ADD_LONG\n SM_RETURN 1 0");
    scripts.give(s(), g(), cls, kDepth, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 2L
        SM_GT_LONG
        SM_JUMPTRUE big
        SM_PUSH_CONST_LONG 2L
        SM_PUSH_LOCAL_VAR 0
        SM_SUB_LONG
        SM_RETURN 1 0
    big:
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0)");
    scripts.give(s(), g(), cls, kAsAny, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 5L\n SM_SUB_LONG\n SM_RETURN 1 0");
    // Routines with forward jumps, given for their case: branch(a) = a >= 50 ? a + 1 : a - 1;
    // pick(a, b) = a <= b ? b : a, two locals compared; late(a) = a < 90 ? a + 1 : twice(a), a leaf
    // for its first 89 calls and a call on its later path.
    const std::string branch = R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 50L
        SM_GE_LONG
        SM_JUMPFALSE below
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_RETURN 1 0
    below:
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_RETURN 1 0)";
    const std::string pick = R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 1
        SM_LE_LONG
        SM_JUMPFALSE first
        SM_PUSH_LOCAL_VAR 1
        SM_RETURN 1 0
    first:
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0)";
    const std::string late = R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 90L
        SM_LT_LONG
        SM_JUMPFALSE call
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_RETURN 1 0
    call:
        SM_PUSH_LOCAL_VAR 0
        SM_EVENTCALL )" + std::to_string(kTwice) + " 1 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_RETURN 1 0)";
    struct Case {
        const char* what;
        unsigned short routine;
        std::string pushes;
        unsigned argc;
        unsigned long sum;  // over i = 1 to 100
        std::string listing = {};  // the routine's, given for the case
    };
    const Case cases[] = {
        {"twice(i)", kTwice, "SM_PUSH_LOCAL_VAR 2\n", 1, 10100},
        {"nested(i, 2, 3)", kNested, "SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_LONG 2L\n SM_PUSH_CONST_LONG 3L\n", 3, 15750},
        {"caller()", kCaller, "", 0, 500},
        {"fails(i), a call after the start", kFails, "SM_PUSH_LOCAL_VAR 2\n", 1, 15250},
        {"depth(i), a jump", kDepth, "SM_PUSH_LOCAL_VAR 2\n", 1, 5050 - 3 + 1 + 0},
        {"as_any(i)", kAsAny, "SM_PUSH_LOCAL_VAR 2\n", 1, 5050 - 500},
        {"branch(i), a jump on false", kDepth, "SM_PUSH_LOCAL_VAR 2\n", 1, (1225 - 49) + (3825 + 51), branch},
        {"pick(i, 50), two locals compared", kAlternate, "SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_LONG 50L\n", 2,
         50 * 50 + 3775, pick},
        {"late(i), a call on a later path", kFails, "SM_PUSH_LOCAL_VAR 2\n", 1, (4005 + 89) + 2 * 1045, late},
    };
    session.trace({0});
    RaisedErrors raised;
    for (const Case& c : cases) {
        if (!c.listing.empty())
            scripts.give(s(), g(), cls, c.routine, c.listing);
        scripts.give(s(), g(), cls, kHot, hot_calls(cls, c.routine, c.pushes, c.argc));
        LeftByCalls left[2];
        for (int road = 0; road < 2; ++road) {
            // The switched road with its layers first (the channel can write), then with the
            // channel quiet; each loop run twice.
            if (road)
                sh_dbg_del(s()->trace, 0);
            else
                sh_dbg_set(s()->trace, 0);
            for (int again = 0; again < 2; ++again) {
                OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
                OT_DATA_NODE out = {};
                ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << c.what;
                EXPECT_EQ(out.data, c.sum) << c.what << " " << road;
            }
            left[road] = left_by_calls(s());
        }
        EXPECT_TRUE(left[0] == left[1]) << c.what;
        EXPECT_NE(left[1].slot, nullptr) << c.what;
        EXPECT_EQ(left[1].slot_data, 0u) << c.what;
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// A leaf's local worked out with a long constant (a + 1, a - 1, a * 3) keeps the null of its
// local: s = f(n) from a hot loop with n null leaves s null, whether the call opens its layers (the
// trace channel can write) or runs as a leaf (quiet), and with n = 7 the value worked out.
TEST_F(CallInstructions, ALeafsLocalAndConstantKeepTheLocalsNull)
{
    const std::string loop = R"(
        SM_PUSH_LOCAL_VAR_LV 2
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 0
        SM_EVENTCALL )" + std::to_string(kFails) + " 1 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_ASSIGN_LONG 0
)" + loop_end("SM_PUSH_CONST_LONG 100L\n");
    scripts.give(s(), g(), cls, kHot, loop);
    const struct {
        const char* op;
        unsigned long of_7;
    } cases[] = {{"SM_ADD_LONG", 8}, {"SM_SUB_LONG", 6}, {"SM_MULT_LONG", 21}};
    session.trace({0});
    RaisedErrors raised;
    for (const auto& c : cases) {
        const unsigned long k = std::string(c.op) == "SM_MULT_LONG" ? 3 : 1;
        scripts.give(s(), g(), cls, kFails,
                     "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG " + std::to_string(k) + "L\n " + c.op + "\n SM_RETURN 1 0");
        for (int road = 0; road < 2; ++road) {
            if (road)
                sh_dbg_del(s()->trace, 0);
            else
                sh_dbg_set(s()->trace, 0);
            for (const unsigned short null : {OT_FLAG_NULL, 0u}) {
                OT_DATA_NODE args[] = {{7, static_cast<unsigned short>(OT_FLAGS_INLINE32 | null), L},
                                       {0, OT_FLAGS_INLINE32, L},
                                       {0, OT_FLAGS_INLINE32, L}};
                OT_DATA_NODE out = {};
                ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << c.op;
                EXPECT_EQ(out.flags & OT_FLAG_NULL, null) << c.op << " road " << road;
                EXPECT_EQ(out.type, L) << c.op;
                if (!null) {
                    EXPECT_EQ(out.data, c.of_7) << c.op << " road " << road;
                }
            }
        }
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// A routine's record changed between two runs of a loop that calls it reaches the new routine:
// its block replaced in the record (as a script stored again does), a leaf's by one that is not
// and back, and the class's routine list grown so that its records move.
TEST_F(CallInstructions, ARoutineChangedBetweenHotLoopsIsTheOneCalled)
{
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kTwice, "SM_PUSH_LOCAL_VAR 2\n", 1));
    OB_CLASS_ENTRY* e = class_entry();
    ASSERT_NE(e, nullptr);
    const auto record = [&](unsigned short vtable_id = kTwice) { return routine_record(vtable_id); };
    ASSERT_NE(record(), nullptr);
    OB_PCODE_BLK* const twice = record()->pcode;
    OB_PCODE_BLK* const hot = record(kHot)->pcode;
    auto thrice = assemble(s(), kThrice);
    auto above_50 = assemble(s(), kAbove50);
    const auto loop = [&] {
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        EXPECT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
        return out.data;
    };
    RaisedErrors raised;
    EXPECT_EQ(loop(), 10100u);
    set_code(record(), thrice->block());
    EXPECT_EQ(loop(), 15150u);
    set_code(record(), above_50->block());
    EXPECT_EQ(loop(), 3775u);
    set_code(record(), thrice->block());
    EXPECT_EQ(loop(), 15150u);
    // Room for 40 more routines: the list's records move, and the one that calls thrice and the
    // loop are given the blocks in their new places (the fixture's scripts keep the old places,
    // so they are given back first and the records set here).
    scripts.restore();
    OB_PCODE_BLK* const own_twice = record()->pcode;
    OB_PCODE_BLK* const own_hot = record(kHot)->pcode;
    set_code(record(), thrice->block());
    set_code(record(kHot), hot);
    const OB_ROUTINE_REC* before = record();
    ASSERT_NE(ob_reserve_routines(s(), e->routines, 40, g()->pool), OB_NO_INDEX);
    EXPECT_NE(record(), before);
    EXPECT_EQ(loop(), 15150u);
    set_code(record(), twice);
    EXPECT_EQ(loop(), 10100u);
    set_code(record(), own_twice);
    set_code(record(kHot), own_hot);
    EXPECT_EQ(raised.take_number(), 0);
}

// Routine tracing switched on between two runs of a loop that calls from its hot form is honoured
// from the next call, and off again, no later call is traced.
TEST_F(CallInstructions, TracingSwitchedBetweenHotLoopsCountsFromTheNextCall)
{
    session.trace({0});
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kTwice, "SM_PUSH_LOCAL_VAR 2\n", 1));
    const auto traced_calls = [&] {
        const std::string text = session.trace_text();
        size_t count = 0;
        for (size_t at = text.find("Executing function TWICE"); at != std::string::npos;
             at = text.find("Executing function TWICE", at + 1))
            ++count;
        return count;
    };
    const auto loop = [&] {
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        EXPECT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
        return out.data;
    };
    EXPECT_EQ(loop(), 10100u);
    EXPECT_EQ(traced_calls(), 0u);
    sh_dbg_set(s()->trace, 30);
    EXPECT_EQ(loop(), 10100u);
    EXPECT_EQ(traced_calls(), 100u);
    sh_dbg_del(s()->trace, 30);
    EXPECT_EQ(loop(), 10100u);
    EXPECT_EQ(traced_calls(), 100u);
}

// What the session showed when an error was raised inside a called routine: the routine and
// line of the error, the call depth, the current-instance stack and the innermost routine frame
// (the routine's ids, and the caller's position it keeps for the debugger's walk).
struct SeenAtError {
    std::string text;
    unsigned short line;
    long depth;
    unsigned long instances;
    unsigned short routine_id, class_id;
    unsigned long caller_pc, caller_class;
    const void* caller_block;
    bool operator==(const SeenAtError&) const = default;
};
constexpr unsigned short kNone = 0xFFFF;
std::vector<SeenAtError> g_seen;
bool g_trace_at_error = false;

OB_RTINST* see_error(obthis* s, RT_ERROR_STRUCT* record, const char*)
{
    const OB_ROUTINE_FRAME* f = s->top_frame;
    g_seen.push_back({record->text, record->line, s->call_depth, ob_rtinst_stack_depth(s), f ? f->routine_id : kNone,
                      f ? f->class_id : kNone, f ? f->pc : 0, f ? f->class_handle : 0, f ? f->pcode : nullptr});
    if (g_trace_at_error)
        sh_dbg_set(s->trace, 30);
    return nullptr;
}

RT_HOOKS seeing_hooks()
{
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = see_error;
    return h;
}

// A recursion 40 deep, deeper than a run keeps calls of its own, shows the debugger the same call
// depth, current-instance stack and routine frames at an error in its innermost call whether the
// calls run on their own road (routine tracing on) or inside the caller's run; the values and the
// session are the host's again after each.
TEST_F(CallInstructions, ADeepRecursionShowsTheSameStackOnEitherRoad)
{
    // deep(n) = n > 0 ? deep(n - 1) + 1 : (n mod n, an error at line 60, then 0).
    scripts.give(s(), g(), cls, kDepth, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_GT_LONG
        SM_JUMPTRUE deeper
        .line 60
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 0
        SM_MOD_LONG
        SM_LVALUE_EXPR
        SM_PUSH_CONST_LONG 0L
        SM_RETURN 1 0
    deeper:
        .line 61
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_EVENTCALL )" + std::to_string(kDepth) + " 1 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 1
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_RETURN 1 0)");
    session.trace({0});
    HookScope hooks(seeing_hooks());
    g_seen.clear();
    g_trace_at_error = false;
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    for (const bool traced : {true, false}) {
        if (traced)
            sh_dbg_set(s()->trace, 30);
        else
            sh_dbg_del(s()->trace, 30);
        OT_DATA_NODE args[] = {{40, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kDepth, 1, args, &out), 0) << traced;
        EXPECT_EQ(out.data, 40u) << traced;
        EXPECT_EQ(s()->call_depth, depth) << traced;
        EXPECT_EQ(s()->top_frame, frame) << traced;
        EXPECT_EQ(ob_rtinst_stack_depth(s()), instances) << traced;
    }
    ASSERT_EQ(g_seen.size(), 2u);
    const SeenAtError& seen = g_seen[1];
    EXPECT_EQ(seen.line, 60);
    EXPECT_NE(seen.text.find("function depth"), std::string::npos) << seen.text;
    // The host's call and the 40 below it, each two levels deep: the routine execution's and its
    // routine frame's.
    EXPECT_EQ(seen.depth, depth + 2 * 41);
    EXPECT_EQ(seen.class_id, cls);
    EXPECT_TRUE(g_seen[0] == g_seen[1]) << g_seen[0].depth << " " << g_seen[1].depth << " " << g_seen[0].caller_pc
                                        << " " << g_seen[1].caller_pc;
}

// A routine called again while its frame is open: alternate(a, k) keeps 10a in its local k across
// its call of alternate(a - 1, 0), made on the object itself for an odd a (inside the caller's run)
// and by a dot call for an even a (a run of its own, which opens the routine's frame again while
// the caller's lies open below it), and returns what that call gave plus k: 10 (1 + ... + a). From
// the host, 100 deep, and from a hot loop for a = 1 to 30 (the sum of 5a(a + 1)); each call keeps
// its own locals, and the frames and depths are the host's again after each.
TEST_F(CallInstructions, ARoutineCalledAgainWhileItsFrameIsOpenKeepsEachCallsLocals)
{
    const std::string d = [&] {
        const unsigned long index = descriptor(kAlternate, "alternate");
        return std::to_string(index & 0xFFFF) + " " + std::to_string(index >> 16);
    }();
    scripts.give(s(), g(), cls, kAlternate, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_GT_LONG
        SM_JUMPTRUE deeper
        SM_PUSH_CONST_LONG 0L
        SM_RETURN 1 0
    deeper:
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 10L
        SM_MULT_LONG
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 2L
        SM_MOD_LONG
        SM_PUSH_CONST_LONG 0L
        SM_EQ_LONG
        SM_JUMPTRUE by_dot
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_PUSH_CONST_LONG 0L
        SM_EVENTCALL )" + std::to_string(kAlternate) + " 2 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 2
        SM_PUSH_LOCAL_VAR 1
        SM_ADD_LONG
        SM_RETURN 1 0
    by_dot:
        SM_PUSH_THIS
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_PUSH_CONST_LONG 0L
        SM_DOTFUNCCALL )" + d + R"( 2 0
        SM_POP_N_TIMES 3
        SM_PUSH_LOCAL_VAR 1
        SM_ADD_LONG
        SM_RETURN 1 0)");
    RaisedErrors raised;
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    const auto same_session = [&](const char* what) {
        EXPECT_EQ(s()->call_depth, depth) << what;
        EXPECT_EQ(s()->top_frame, frame) << what;
        EXPECT_EQ(ob_rtinst_stack_depth(s()), instances) << what;
    };
    for (const auto& [a, expected] : {std::pair{1ul, 10ul}, {2ul, 30ul}, {7ul, 280ul}, {100ul, 50500ul}}) {
        OT_DATA_NODE args[] = {{a, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kAlternate, 2, args, &out), 0) << a;
        EXPECT_EQ(out.data, expected) << a;
        same_session("from the host");
    }
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kAlternate, "SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_LONG 0L\n", 2));
    for (int twice = 0; twice < 2; ++twice) {
        OT_DATA_NODE args[] = {{30, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
        EXPECT_EQ(out.data, 49600u);
        same_session("from a hot loop");
    }
    EXPECT_EQ(raised.take_number(), 0);
}

// Routine tracing switched on in the middle of a hot loop's run (by the error hook, at the error
// of the 50th call) is honoured from the 51st call on.
TEST_F(CallInstructions, TracingSwitchedOnMidRunCountsFromTheNextCall)
{
    // maybe(a) = 2a, with an error at a = 50.
    scripts.give(s(), g(), cls, kFails, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 50L
        SM_NE_LONG
        SM_JUMPTRUE fine
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_MOD_LONG
        SM_LVALUE_EXPR
    fine:
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 0
        SM_ADD_LONG
        SM_RETURN 1 0)");
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kFails, "SM_PUSH_LOCAL_VAR 2\n", 1));
    session.trace({0});
    HookScope hooks(seeing_hooks());
    g_seen.clear();
    g_trace_at_error = true;
    OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
    OT_DATA_NODE out = {};
    EXPECT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
    g_trace_at_error = false;
    sh_dbg_del(s()->trace, 30);
    EXPECT_EQ(out.data, 10100u);
    EXPECT_EQ(g_seen.size(), 1u);
    const std::string text = session.trace_text();
    size_t count = 0;
    for (size_t at = text.find("Executing function FAILS"); at != std::string::npos;
         at = text.find("Executing function FAILS", at + 1))
        ++count;
    EXPECT_EQ(count, 50u);
}

// What the error hook does at an error raised inside a called routine (the error leaves no exception
// object: the routine goes on).
std::function<void()> g_change_at_error;

OB_RTINST* change_at_error(obthis*, RT_ERROR_STRUCT*, const char*)
{
    if (g_change_at_error)
        g_change_at_error();
    return nullptr;
}

// A routine's record changed in the middle of a hot loop's run, by the error hook at the error of
// its 80th call (maybe(a) = 2a, with the error at a = 80, once the loop calls from its decoded
// form), is the one the 81st call runs: its block replaced by a leaf's (3a) or by one with a jump
// (a > 50 ? a : 0), and the class's routine list grown while the loop and the routine run, so that
// both records move and the moved one is given the leaf's block. Each sum is 2 (1 + ... + 80) =
// 6480 and then what the new block gives for 81 to 100 (5430, 1810).
TEST_F(CallInstructions, ARoutineChangedInTheMiddleOfAHotLoopsRunIsTheOneCalledNext)
{
    scripts.give(s(), g(), cls, kFails, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 80L
        SM_NE_LONG
        SM_JUMPTRUE fine
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_MOD_LONG
        SM_LVALUE_EXPR
    fine:
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 0
        SM_ADD_LONG
        SM_RETURN 1 0)");
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kFails, "SM_PUSH_LOCAL_VAR 2\n", 1));
    OB_CLASS_ENTRY* e = class_entry();
    ASSERT_NE(e, nullptr);
    const auto record = [&](unsigned short vtable_id = kFails) { return routine_record(vtable_id); };
    ASSERT_NE(record(), nullptr);
    OB_PCODE_BLK* const maybe = record()->pcode;
    OB_PCODE_BLK* const hot = record(kHot)->pcode;
    auto thrice = assemble(s(), kThrice);
    auto above_50 = assemble(s(), kAbove50);
    RT_HOOKS changing = rt_hooks();
    changing.create_error_exception = change_at_error;
    HookScope hooks(changing);
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    const auto loop = [&](const char* what) {
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        EXPECT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0) << what;
        EXPECT_EQ(s()->call_depth, depth) << what;
        EXPECT_EQ(s()->top_frame, frame) << what;
        return out.data;
    };
    g_change_at_error = [&] { set_code(record(), thrice->block()); };
    EXPECT_EQ(loop("a leaf's block"), 11910u);
    set_code(record(), maybe);
    g_change_at_error = [&] { set_code(record(), above_50->block()); };
    EXPECT_EQ(loop("a block with a jump"), 8290u);
    // The fixture's scripts keep the records' old places: they are given back first, and the
    // records set here (and put back as they were at the end).
    scripts.restore();
    OB_PCODE_BLK* const own_fails = record()->pcode;
    OB_PCODE_BLK* const own_hot = record(kHot)->pcode;
    set_code(record(), maybe);
    set_code(record(kHot), hot);
    const OB_ROUTINE_REC* before = record();
    bool grown = false;
    g_change_at_error = [&] {
        grown = ob_reserve_routines(s(), e->routines, 40, g()->pool) != OB_NO_INDEX;
        set_code(record(), thrice->block());
    };
    EXPECT_EQ(loop("the routine list grown"), 11910u);
    EXPECT_TRUE(grown);
    EXPECT_NE(record(), before);
    g_change_at_error = nullptr;
    set_code(record(), own_fails);
    set_code(record(kHot), own_hot);
}

// A call asks whether its session's channel can write at all before it asks for any level. From a
// channel that can write nothing (on without a level, or off with the level set), routine tracing
// switched on between two runs of a calling loop is honoured from the next call, the frames' own
// lines with it, and nothing is written once it is switched off again.
TEST_F(CallInstructions, TracingFromAQuietChannelCountsFromTheNextCall)
{
    scripts.give(s(), g(), cls, kHot, hot_calls(cls, kTwice, "SM_PUSH_LOCAL_VAR 2\n", 1));
    const auto count = [&](const char* line) {
        const std::string text = session.trace_text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    const auto loop = [&] {
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        EXPECT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
        return out.data;
    };
    sh_dbg_channel* channel = s()->trace;
    struct Case {
        const char* what;
        void (*quiet)(sh_dbg_channel*);  // the channel made quiet
        void (*on)(sh_dbg_channel*);     // routine and frame tracing switched on
        void (*off)(sh_dbg_channel*);
    };
    const Case cases[] = {
        {"on without a level", [](sh_dbg_channel* c) { sh_dbg_on(c); },
         [](sh_dbg_channel* c) {
             sh_dbg_set(c, 30);
             sh_dbg_set(c, OB_TRACE_DECLARATIONS);
         },
         [](sh_dbg_channel* c) {
             sh_dbg_del(c, 30);
             sh_dbg_del(c, OB_TRACE_DECLARATIONS);
         }},
        {"off with the levels set",
         [](sh_dbg_channel* c) {
             sh_dbg_set(c, 30);
             sh_dbg_set(c, OB_TRACE_DECLARATIONS);
             sh_dbg_off(c);
         },
         [](sh_dbg_channel* c) { sh_dbg_on(c); }, [](sh_dbg_channel* c) { sh_dbg_off(c); }},
    };
    size_t calls = 0, pushes = 0;
    for (const Case& c : cases) {
        c.quiet(channel);
        EXPECT_EQ(sh_dbg_wanted(channel), 0) << c.what;
        EXPECT_EQ(loop(), 10100u) << c.what;
        EXPECT_EQ(count("Executing function TWICE"), calls) << c.what;
        c.on(channel);
        EXPECT_EQ(loop(), 10100u) << c.what;
        calls += 100;
        EXPECT_EQ(count("Executing function TWICE"), calls) << c.what;
        EXPECT_GE(count("Pushing Group_id"), pushes + 100) << c.what << ": the frames' own lines";
        pushes = count("Pushing Group_id");
        c.off(channel);
        EXPECT_EQ(loop(), 10100u) << c.what;
        EXPECT_EQ(count("Executing function TWICE"), calls) << c.what;
        EXPECT_EQ(count("Pushing Group_id"), pushes) << c.what;
    }
}

// The callee's error switches the trace of routine events on; the hook of its exit record halts the
// session, which unwinds from inside the call's close. The close still ends every layer it opened:
// the call depth, the current-instance stack and the object's references are the host's again, and
// the caller fails with the halt.
unsigned long g_routine_events = RT_TRACE_ROUTINES;
constexpr long kNoAnswer = 12345;
long g_exit_halt = kNoAnswer;
int g_exits = 0;

OB_RTINST* events_on_at_error(obthis* s, RT_ERROR_STRUCT*, const char*)
{
    s->trace_event_switch = 1;
    s->trace_event_options = &g_routine_events;
    return nullptr;
}

void halt_at_exit(obthis*, long kind, long sub_kind, unsigned long, unsigned long, unsigned long)
{
    if (kind == RT_ACTIVITY_ROUTINE && sub_kind == 2 && g_exits++ == 0)
        g_exit_halt = rt_external_halt();  // left as it is when the halt unwinds
}

TEST_F(CallInstructions, AHaltFromACallsExitRecordLeavesTheCallClosed)
{
    // fails(a): a mod 0, then a; caller(): fails(3) on the object it runs on.
    scripts.give(s(), g(), cls, kFails,
                 "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 0L\n SM_MOD_LONG\n SM_LVALUE_EXPR\n SM_PUSH_LOCAL_VAR 0\n"
                 " SM_RETURN 1 0");
    scripts.give(s(), g(), cls, kCaller,
                 "SM_PUSH_CONST_LONG 3L\n SM_EVENTCALL " + std::to_string(kFails) + " 1 " + std::to_string(cls) +
                     " 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0");
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = events_on_at_error;
    h.trace_event = halt_at_exit;
    HookScope hooks(h);
    g_exit_halt = kNoAnswer;
    g_exits = 0;
    const long depth = s()->call_depth;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    const unsigned long references = object->ref_count;
    OT_DATA_NODE out = {};
    EXPECT_NE(object->invokeStatic(nullptr, kCaller, 0, nullptr, &out), 0) << "the caller ran through the halt";
    EXPECT_EQ(g_exit_halt, kNoAnswer) << "the halt did not unwind";
    EXPECT_TRUE(s()->halt);
    EXPECT_EQ(s()->call_depth, depth);
    EXPECT_EQ(ob_rtinst_stack_depth(s()), instances);
    EXPECT_EQ(object->ref_count, references) << "the call's hold on the object outlived the call";
    s()->trace_event_switch = 0;
    s()->trace_event_options = nullptr;
    s()->halt = s()->halt_in_progress = 0;
    s()->pending_exception = nullptr;
}

// With routine events traced a call takes the handler's road (the runtime class's invoke): as
// given when its arguments are what the parameters take, through the checked call otherwise. A
// halt from the callee's entry or exit record unwinds out of that road's dispatch: the depth and
// the flags the road saved come back all the same, so the caller, run for a host, still runs for
// it (its own exit record sees the host-call flag set), and the halt stays set.
struct HaltPlan {
    long sub_kind;  // the record that halts: 1 a routine's entry, 2 its exit
    int index;      // the how-many-th of those records (from 0)
    int seen[3];
    long host_call_at_last_exit;
} g_halt_plan;

void halt_at_planned_record(obthis* s, long kind, long sub_kind, unsigned long, unsigned long, unsigned long)
{
    if (kind != RT_ACTIVITY_ROUTINE || sub_kind < 1 || sub_kind > 2)
        return;
    const bool halts = sub_kind == g_halt_plan.sub_kind && g_halt_plan.seen[sub_kind] == g_halt_plan.index;
    ++g_halt_plan.seen[sub_kind];
    if (halts)
        g_exit_halt = rt_external_halt();  // left as it is when the halt unwinds
    else if (sub_kind == 2)
        g_halt_plan.host_call_at_last_exit = s->host_call;
}

TEST_F(CallInstructions, AHaltFromAHandledCallsRecordGivesTheDepthAndTheFlagsBack)
{
    RT_HOOKS h = rt_hooks();
    h.trace_event = halt_at_planned_record;
    HookScope hooks(h);
    struct Case {
        const char* what;
        const char* argument;  // twice takes a long: an int is converted on the checked road
        long sub_kind;
        int index;
    };
    const Case cases[] = {
        {"as given, the callee's entry", "SM_PUSH_CONST_LONG 3L", 1, 1},
        {"as given, the callee's exit", "SM_PUSH_CONST_LONG 3L", 2, 0},
        {"checked, the callee's entry", "SM_PUSH_CONST_INT 3", 1, 1},
        {"checked, the callee's exit", "SM_PUSH_CONST_INT 3", 2, 0},
    };
    const unsigned long handle = (static_cast<unsigned long>(cls) << 16) | kTestGroupId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scripts.give(s(), g(), cls, kCaller,
                     std::string(c.argument) + "\n SM_EVENTCALL " + std::to_string(kTwice) + " 1 " +
                         std::to_string(cls) + " 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0");
        g_halt_plan = {c.sub_kind, c.index, {}, -1};
        g_exit_halt = kNoAnswer;
        s()->trace_event_switch = 1;
        s()->trace_event_options = &g_routine_events;
        const long depth = s()->call_depth;
        EXPECT_NE(rtRoutineExec(s(), handle, object, RT_BY_INSTANCE, 1, nullptr, 0, kCaller, 0, 1), RT_RAN)
            << "the caller ran through the halt";
        EXPECT_EQ(g_exit_halt, kNoAnswer) << "the halt did not unwind";
        EXPECT_EQ(g_halt_plan.host_call_at_last_exit, 1) << "the host-call flag the handled call saved was lost";
        EXPECT_TRUE(s()->halt);
        EXPECT_EQ(s()->call_depth, depth);
        s()->trace_event_switch = 0;
        s()->trace_event_options = nullptr;
        s()->halt = s()->halt_in_progress = 0;
        s()->host_call = 0;
        s()->pending_exception = nullptr;
    }
}

// A routine that calls itself without end: the innermost call that finds too little of the
// thread's stack left does not run, and the recursion fails with that call's error (a call that
// could not run its routine) instead of overflowing the stack; the session is the host's again.
TEST_F(CallInstructions, ARunawayRecursionFailsWithItsCallsError)
{
    RaisedErrors raised;
    scripts.give(s(), g(), cls, kFails,
                 "SM_PUSH_LOCAL_VAR 0\n SM_EVENTCALL " + std::to_string(kFails) + " 1 " + std::to_string(cls) +
                     " 0 0\n SM_POP_N_TIMES 1\n SM_RETURN 1 0");
    const long depth = s()->call_depth;
    const unsigned long instances = ob_rtinst_stack_depth(s());
    OT_DATA_NODE args[] = {{1, OT_FLAGS_INLINE32, L}};
    OT_DATA_NODE out = {};
    EXPECT_NE(object->invokeStatic(nullptr, kFails, 1, args, &out), 0);
    ASSERT_FALSE(raised.records().empty());
    EXPECT_EQ(raised.records().front().number, shown(20521));
    EXPECT_EQ(s()->call_depth, depth);
    EXPECT_EQ(ob_rtinst_stack_depth(s()), instances);
    s()->pending_exception = nullptr;
}

// What the session shows while a call switched inside the engine runs: the routine stack as the
// blocks of its routines (outermost first), the current-instance stack's depth and the current
// instance.
struct SessionView {
    std::vector<const OB_PCODE_BLK*> blocks;
    unsigned long instances;
    OB_RTINST* instance;
};

SessionView view_of(obthis* s)
{
    SessionView v{{}, ob_rtinst_stack_depth(s), s->instance};
    if (s->routine_stack)
        for (const shlist_node* n = s->routine_stack->first; n; n = n->next)
            if (const auto* f = static_cast<const OB_ROUTINE_FRAME*>(n->data))
                v.blocks.push_back(f->routine ? f->routine->pcode : nullptr);
    return v;
}

// Every stack the host's again after the runs, and the call depth.
void expect_as_the_host_left_it(obthis* s, const SessionView& host, long depth)
{
    const SessionView after = view_of(s);
    EXPECT_EQ(after.blocks, host.blocks);
    EXPECT_EQ(after.instances, host.instances);
    EXPECT_EQ(after.instance, host.instance);
    EXPECT_EQ(s->call_depth, depth);
}

// An error as the exception hook sees it, with the session's view at that moment.
struct SeenError {
    long number;
    unsigned short line;
    std::string routine, object;
    SessionView session;
};
std::vector<SeenError> g_seen_errors;
std::function<void(obthis*)> g_after_seen;

OB_RTINST* see_switched_error(obthis* s, RT_ERROR_STRUCT* e, const char*)
{
    g_seen_errors.push_back({e->number, e->line, e->routine ? e->routine : "", e->object ? e->object : "", view_of(s)});
    if (g_after_seen)
        g_after_seen(s);
    return nullptr;
}

// fails(a): 2a, with a mod 0 at line 40 for a = 90 (the error leaves no exception object, so the
// routine goes on to its line 41).
constexpr const char* kFailsAt90 = R"(
        .line 40
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 90L
        SM_NE_LONG
        SM_JUMPTRUE fine
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_MOD_LONG
        SM_LVALUE_EXPR
    fine:
        .line 41
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 0
        SM_ADD_LONG
        SM_RETURN 1 0)";

class SwitchedCalls : public CallInstructions {
protected:
    void SetUp() override
    {
        CallInstructions::SetUp();
        g_seen_errors.clear();
        g_after_seen = nullptr;
    }
    void TearDown() override
    {
        g_after_seen = nullptr;
        CallInstructions::TearDown();
    }
    // The caller of fails: hot(n) sums fails(1) .. fails(n) from its loop, which turns hot (so
    // that its calls are switched from its decoded form), then raises a mod 0 of its own at line
    // 8 before it returns the sum.
    std::string hot_with_its_own_error()
    {
        std::string listing = ".line 7\n" + hot_calls(cls, kFails, "SM_PUSH_LOCAL_VAR 2\n", 1);
        const size_t tail = listing.rfind("SM_PUSH_LOCAL_VAR 1");
        listing.insert(tail, ".line 8\n SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 0L\n SM_MOD_LONG\n SM_LVALUE_EXPR\n        ");
        return listing;
    }
    OB_PCODE_BLK* block_of(unsigned short vtable_id) { return routine_record(vtable_id)->pcode; }
};

// An error raised in a routine a hot loop's call switched in is the callee's (its routine, its
// line, the object it runs on), raised while the routine stack and the current-instance stack
// show the call as its own activation would (the caller's frame, then the callee's; one
// current-instance record for each); once the call has returned, an error is the caller's and the
// stacks are the caller's again. The loop's sum is 2 (1 + ... + 100).
TEST_F(SwitchedCalls, AnErrorInACalleeShowsTheCallAndAfterItTheCaller)
{
    scripts.give(s(), g(), cls, kFails, kFailsAt90);
    scripts.give(s(), g(), cls, kHot, hot_with_its_own_error());
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = see_switched_error;
    HookScope hooks(h);
    const SessionView host = view_of(s());
    const long depth = s()->call_depth;
    OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
    OT_DATA_NODE out = {};
    ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
    EXPECT_EQ(out.data, 10100u);
    ASSERT_EQ(g_seen_errors.size(), 2u);

    std::vector<const OB_PCODE_BLK*> in_call = host.blocks;
    in_call.push_back(block_of(kHot));
    in_call.push_back(block_of(kFails));
    const SeenError& callee = g_seen_errors[0];
    EXPECT_EQ(callee.number, shown(20501));
    EXPECT_EQ(callee.line, 40);
    EXPECT_EQ(callee.routine, "fails");
    EXPECT_EQ(callee.object, "n_calc");
    EXPECT_EQ(callee.session.blocks, in_call);
    EXPECT_EQ(callee.session.instances, host.instances + 2);
    EXPECT_EQ(callee.session.instance, object);

    in_call.pop_back();
    const SeenError& caller = g_seen_errors[1];
    EXPECT_EQ(caller.number, shown(20501));
    EXPECT_EQ(caller.line, 8);
    EXPECT_EQ(caller.routine, "hot");
    EXPECT_EQ(caller.session.blocks, in_call);
    EXPECT_EQ(caller.session.instances, host.instances + 1);

    expect_as_the_host_left_it(s(), host, depth);
}

// An event fired while a switched call of fails is open (from the exception hook at fails(90),
// as the window layer fires one from inside a routine) runs its script, which calls fails again:
// depth(a) = fails(a) + 1000. Fired with 7 it gives 1014; fired with 90 the inner fails raises
// too, with both calls of fails on the stacks, the event's own run between them. The loop goes on
// to its sum as if nothing had been fired, and every stack is the host's again at the end.
TEST_F(SwitchedCalls, AnEventFiredInsideACallCallsTheRoutineWhoseFrameIsOpen)
{
    scripts.give(s(), g(), cls, kFails, kFailsAt90);
    scripts.give(s(), g(), cls, kHot, ".line 7\n" + hot_calls(cls, kFails, "SM_PUSH_LOCAL_VAR 2\n", 1));
    scripts.give(s(), g(), cls, kDepth,
                 "SM_PUSH_LOCAL_VAR 0\n SM_EVENTCALL " + std::to_string(kFails) + " 1 " + std::to_string(cls) +
                     " 0 0\n SM_POP_N_TIMES 1\n SM_PUSH_CONST_LONG 1000L\n SM_ADD_LONG\n SM_RETURN 1 0");
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = see_switched_error;
    HookScope hooks(h);
    const SessionView host = view_of(s());
    const long depth = s()->call_depth;
    for (const auto& [fired, answer, errors] : {std::tuple{7ul, 1014ul, 1u}, {90ul, 1180ul, 2u}}) {
        SCOPED_TRACE(fired);
        g_seen_errors.clear();
        std::vector<unsigned long> answers;
        std::vector<SessionView> after_event;
        g_after_seen = [&, fired = fired](obthis* s) {
            if (g_seen_errors.size() != 1)
                return;  // only the outer call's error fires the event
            OT_DATA_NODE event_args[] = {{fired, OT_FLAGS_INLINE32, L}};
            OT_DATA_NODE value = {};
            EXPECT_EQ(object->invokeStatic(nullptr, kDepth, 1, event_args, &value), 0);
            answers.push_back(value.data);
            after_event.push_back(view_of(s));
        };
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        ASSERT_EQ(object->invokeStatic(nullptr, kHot, 3, args, &out), 0);
        EXPECT_EQ(out.data, 10100u);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], answer);
        ASSERT_EQ(g_seen_errors.size(), errors);

        std::vector<const OB_PCODE_BLK*> outer = host.blocks;
        outer.push_back(block_of(kHot));
        outer.push_back(block_of(kFails));
        EXPECT_EQ(g_seen_errors[0].session.blocks, outer);
        EXPECT_EQ(after_event[0].blocks, outer) << "the event's run left a frame behind";
        EXPECT_EQ(after_event[0].instances, host.instances + 2);
        EXPECT_EQ(after_event[0].instance, object);
        if (errors == 2) {
            const SeenError& inner = g_seen_errors[1];
            std::vector<const OB_PCODE_BLK*> nested = outer;
            nested.push_back(block_of(kDepth));
            nested.push_back(block_of(kFails));
            EXPECT_EQ(inner.line, 40);
            EXPECT_EQ(inner.routine, "fails");
            EXPECT_EQ(inner.session.blocks, nested);
            EXPECT_EQ(inner.session.instances, host.instances + 4);
        }
        expect_as_the_host_left_it(s(), host, depth);
    }
}

// A halt raised at the bottom of a recursion of switched calls (nested(a) = nested(a - 1) + 1, a
// mod 0 at a = 0, whose exception hook halts the session) unwinds through all of them: the run
// fails, the halt flag stays set, and the routine stack, the current-instance stack, the call
// depth, the running routine, the current group and instance and the hold on the object are what
// the host had before the call. The stacks at the halt held the six calls.
TEST_F(SwitchedCalls, AHaltUnwindingThroughSeveralCallsLeavesTheStacksAsTheHostHadThem)
{
    scripts.give(s(), g(), cls, kNested, R"(
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_GT_LONG
        SM_JUMPTRUE deeper
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 0L
        SM_MOD_LONG
        SM_LVALUE_EXPR
        SM_PUSH_CONST_LONG 0L
        SM_RETURN 1 0
    deeper:
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 1L
        SM_SUB_LONG
        SM_PUSH_CONST_LONG 0L
        SM_PUSH_CONST_LONG 0L
        SM_EVENTCALL )" + std::to_string(kNested) + " 3 " + std::to_string(cls) + R"( 0 0
        SM_POP_N_TIMES 3
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_RETURN 1 0)");
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = see_switched_error;
    HookScope hooks(h);
    g_exit_halt = kNoAnswer;
    g_after_seen = [](obthis*) { g_exit_halt = rt_external_halt(); };  // left as it is when the halt unwinds
    const SessionView host = view_of(s());
    const long depth = s()->call_depth;
    const OB_ROUTINE_FRAME* frame = s()->top_frame;
    OB_ROUTINE_INST* const running = s()->routine_inst;
    OB_GROUP* const group = s()->current_group;
    const unsigned long references = object->ref_count;
    OT_DATA_NODE args[] = {{5, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}};
    OT_DATA_NODE out = {};
    EXPECT_NE(object->invokeStatic(nullptr, kNested, 3, args, &out), 0) << "the recursion ran through the halt";
    EXPECT_EQ(g_exit_halt, kNoAnswer) << "the halt did not unwind";
    EXPECT_TRUE(s()->halt);
    ASSERT_EQ(g_seen_errors.size(), 1u);
    EXPECT_EQ(g_seen_errors[0].session.blocks.size(), host.blocks.size() + 6);
    EXPECT_EQ(g_seen_errors[0].session.instances, host.instances + 6);

    expect_as_the_host_left_it(s(), host, depth);
    EXPECT_EQ(s()->top_frame, frame);
    EXPECT_EQ(s()->routine_inst, running);
    EXPECT_EQ(s()->current_group, group);
    EXPECT_EQ(object->ref_count, references) << "a call's hold on the object outlived the halt";
    s()->halt = s()->halt_in_progress = 0;
    s()->pending_exception = nullptr;
}

// A call's routine is looked up once for the class and the vtable row and kept by the session;
// when the class's routine table changes (here a derived class given its own f at run time over
// its ancestor's) the next call reaches the new routine, and the ancestor's objects keep theirs.
// A host's calls of the row through the general entry alike.
TEST(CallCache, CallsReachTheRoutineOfAChangedTable)
{
    TestSession session;
    obthis* s = session.get();
    s->gc_time_limit = 0x7FFFFFFF;
    OB_GROUP* g = session.group();
    unsigned long st = 9;
    const unsigned short base = ob_type_declare_class(s, g, "n_base", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    const unsigned short derived = ob_type_declare_class(s, g, "n_derived", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    const std::vector<ProtoSpec> with_f = {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}, {"f", {{L}}, L}};
    give_protos(s, g, base, with_f);
    give_protos(s, g, derived, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
    Scripts scripts;
    constexpr unsigned short kF = 2;
    scripts.give(s, g, base, kF, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_RETURN 1 0");
    OB_RTINST* base_object = nullptr;
    OB_RTINST* derived_object = nullptr;
    ASSERT_EQ(ob_create_local_object(s, g, base, nullptr, &base_object), 0);
    ASSERT_EQ(ob_create_local_object(s, g, derived, nullptr, &derived_object), 0);
    const auto f = [&](OB_RTINST* object) {
        OT_DATA_NODE args[] = {{5, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        EXPECT_EQ(object->invokeStatic(nullptr, kF, 1, args, &out), 0);
        return out.data;
    };
    // A host's call of the row, by the object and by the derived class's handle.
    const auto host = [&](OB_RTINST* object, unsigned long handle) {
        OT_DATA_NODE arg = {5, OT_FLAGS_INLINE32, L};
        EXPECT_EQ(rtRoutineExec(s, handle, object, object ? RT_BY_INSTANCE : RT_BY_CLASS, 0, &arg, 1, kF, 0, 1), RT_RAN);
        const rtData* value = rtReturnValGet(s);
        const unsigned long answer = value ? value->data : 0;
        rtReturnValFree(s);
        return answer;
    };
    const unsigned long derived_handle = (static_cast<unsigned long>(derived) << 16) | g->id;
    RaisedErrors raised;
    EXPECT_EQ(f(derived_object), 6u) << "the ancestor's f";
    EXPECT_EQ(f(derived_object), 6u) << "from the cache";
    EXPECT_EQ(host(derived_object, 0), 6u);
    EXPECT_EQ(host(nullptr, derived_handle), 6u);
    give_protos(s, g, derived, with_f);
    scripts.give(s, g, derived, kF, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 10L\n SM_MULT_LONG\n SM_RETURN 1 0");
    EXPECT_EQ(f(derived_object), 50u) << "the derived class's own f";
    EXPECT_EQ(f(base_object), 6u);
    EXPECT_EQ(host(derived_object, 0), 50u);
    EXPECT_EQ(host(nullptr, derived_handle), 50u);
    EXPECT_EQ(host(base_object, 0), 6u);
    EXPECT_EQ(raised.take_number(), 0);
    scripts.restore();
    ob_destroy_obinst(s, derived_object);
    ob_destroy_obinst(s, base_object);
}

// A dot call's routine is the one of the class of the object the variable holds at that call. A
// hot loop, loop(n, sum, i, obj, other, at) = the sum of obj.f(i) for i = 1 to n, obj replaced by
// other before turn `at`, is run with the variable holding objects of a base class (f(a) = a + 1),
// of a descendant that overrides f (a * 10), of one that inherits it, and an instance that is no
// local object (its own invoke answers 1000 + a), in turn and changing in the middle of a run. Each
// sum is the hand-computed one, and the same with routine events traced, where every call takes
// the instruction's whole road. f raising an error at a = 60 (a mod 0, no exception object) shows
// it as the routine of its class, run on the object, with the session's stacks as a call's, on
// both roads alike; with an exception object made for it, the call raises no error of its own
// over the pending exception, and the loop ends alike on both roads.
OB_RTINST* g_exception = nullptr;

class Answering : public qwt::TestInstance {
public:
    explicit Answering(obthis* s) : s_(s) {}
    long __stdcall invokeStatic(OB_RUNTIME_CLASS*, unsigned long, unsigned long argc, OT_DATA_NODE* args,
                                OT_DATA_NODE*) override
    {
        ++calls;
        const OT_DATA_NODE a = args ? args[0] : ot_stack_top(s_, argc)->node;
        OT_DATA_NODE answer = {1000 + a.data, OT_FLAGS_INLINE32, L};
        ob_set_curr_rtinst_and_return(s_, nullptr);
        ot_set_return_val(s_, &answer);
        ob_unset_curr_rtinst_and_return(s_);
        return 0;
    }
    int calls = 0;

private:
    obthis* s_;
};

TEST(DotCalls, EachCallReachesTheRoutineOfTheClassOfTheObjectItCalls)
{
    Recorder recorder;
    TestSession session;
    obthis* s = session.get();
    s->gc_time_limit = 0x7FFFFFFF;
    OB_GROUP* g = session.group();
    unsigned long st = 9;
    const unsigned short base = ob_type_declare_class(s, g, "n_base", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    const unsigned short over = ob_type_declare_class(s, g, "n_over", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
    const unsigned short same = ob_type_declare_class(s, g, "n_same", 2, OB_SLOT_CLASS, base, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    constexpr unsigned short kF = 2, kLoop = 3;
    const std::vector<ProtoSpec> protos = {{"constructor", {}, 0, true},
                                           {"destructor", {}, 0, true},
                                           {"f", {{L}}, L},
                                           {"loop", {{L}, {L}, {L}, {base}, {base}, {L}}, L}};
    give_protos(s, g, base, protos);
    give_protos(s, g, over, protos);
    give_protos(s, g, same, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
    // The call's descriptor: f by its compiled index, the object's class found at run time.
    const unsigned long name_const = ob_set_const(s, g, "f", OB_MAP_STRING, 1, 2);
    unsigned char record[8];
    const unsigned short routine = kF, any_class = OB_NO_CLASS;
    memcpy(record, &routine, 2);
    memcpy(record + 2, &any_class, 2);
    memcpy(record + 4, &name_const, 4);
    const unsigned long d = ob_set_const(s, g, record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);
    Scripts scripts;
    // f(a): a mod 0 at a = 60 (its error leaves no exception object: the routine goes on), then a + 1.
    scripts.give(s, g, base, kF, R"(
            .line 5
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 60L
            SM_NE_LONG
            SM_JUMPTRUE fine
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 0L
            SM_MOD_LONG
            SM_LVALUE_EXPR
        fine:
            .line 6
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 1L
            SM_ADD_LONG
            SM_RETURN 1 0)");
    scripts.give(s, g, over, kF, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 10L\n SM_MULT_LONG\n SM_RETURN 1 0");
    scripts.give(s, g, base, kLoop, R"(
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_LOCAL_VAR 5
            SM_NE_LONG
            SM_JUMPTRUE call
            SM_PUSH_LOCAL_VAR_LV 3
            SM_PUSH_LOCAL_VAR 4
            SM_ASSIGN_OBINST 0
        call:
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_LOCAL_VAR 3
            SM_PUSH_LOCAL_VAR 2
            SM_DOTFUNCCALL )" + std::to_string(d & 0xFFFF) + " " + std::to_string(d >> 16) + R"( 1 0
            SM_POP_N_TIMES 2
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 2
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_LOCAL_VAR 0
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 1
            SM_RETURN 1 0)");
    OB_RTINST* of_base = nullptr;
    OB_RTINST* of_over = nullptr;
    OB_RTINST* of_same = nullptr;
    ASSERT_EQ(ob_create_local_object(s, g, base, nullptr, &of_base), 0);
    ASSERT_EQ(ob_create_local_object(s, g, over, nullptr, &of_over), 0);
    ASSERT_EQ(ob_create_local_object(s, g, same, nullptr, &of_same), 0);
    Answering answering(s);
    // Each object held by a variable of the test's, as a caller's variable holds what it passes: the
    // loop's assignment over its parameter drops only the parameter's hold.
    OB_RTINST* held[] = {of_base, of_over, of_same, &answering};
    for (OB_RTINST*& h : held)
        h->addReference(&h, 1, "test", __LINE__);
    OB_RUNTIME_CLASS* runtime = ob_get_runtime_class(s, g, base);
    ASSERT_NE(runtime, nullptr);
    RT_HOOKS h = rt_hooks();
    h.create_error_exception = see_switched_error;
    HookScope hooks(h);
    const SessionView host = view_of(s);
    const long depth = s->call_depth;
    const auto loop = [&](OB_RTINST* first, OB_RTINST* then, unsigned long at) {
        const auto object = [&](OB_RTINST* o) {
            return OT_DATA_NODE{reinterpret_cast<unsigned long>(o), OT_FLAGS_APART | OT_FLAG_BORROWED, base};
        };
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L},
                               object(first),          object(then),           {at, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        EXPECT_EQ(ob_rtclass_invoke(s, runtime, nullptr, kLoop, 6, args, &out), 0);
        return out.data;
    };
    // Sums: 1..50 of a + 1 is 1325, of a * 10 is 12750, of 1000 + a is 51275; 51..100 of the same
    // are 3825, 37750 and 53775.
    const struct {
        const char* what;
        OB_RTINST* first;
        OB_RTINST* then;
        unsigned long sum;
        int answered;
    } cases[] = {
        {"the base class's f throughout", of_base, of_base, 1325 + 3825, 0},
        {"the base's, then the override", of_base, of_over, 1325 + 37750, 0},
        {"the override, then the base's", of_over, of_base, 12750 + 3825, 0},
        {"the inherited f, then the override", of_same, of_over, 1325 + 37750, 0},
        {"the base's, then an instance that answers itself", of_base, &answering, 1325 + 53775, 50},
        {"an instance that answers itself, then the inherited f", &answering, of_same, 51275 + 3825, 50},
    };
    for (bool traced : {false, true}) {
        s->trace_event_switch = traced ? 1 : 0;
        s->trace_event_options = traced ? &g_routine_events : nullptr;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (traced ? ", traced" : ""));
            g_seen_errors.clear();
            answering.calls = 0;
            EXPECT_EQ(loop(c.first, c.then, 51), c.sum);
            EXPECT_EQ(answering.calls, c.answered);
            // f raises at a = 60 where the object running it is the base class's or inherits its f.
            const bool raises = c.then == of_base || c.then == of_same;
            ASSERT_EQ(g_seen_errors.size(), raises ? 1u : 0u);
            if (raises) {
                const SeenError& e = g_seen_errors[0];
                EXPECT_EQ(e.number, rt_normalize_error_id(s, 20501));
                EXPECT_EQ(e.line, 5);
                EXPECT_EQ(e.routine, "f");
                EXPECT_EQ(e.object, "n_base") << "the class of the routine";
                EXPECT_EQ(e.session.instance, c.then);
                EXPECT_EQ(e.session.instances, host.instances + 2);
                EXPECT_EQ(e.session.blocks.size(), host.blocks.size() + 2);
            }
            expect_as_the_host_left_it(s, host, depth);
        }
    }
    qwt::TestInstance exception;
    h.create_error_exception = [](obthis* s, RT_ERROR_STRUCT* e, const char* name) {
        see_switched_error(s, e, name);
        return static_cast<OB_RTINST*>(g_exception);
    };
    g_exception = &exception;
    HookScope with_exceptions(h);
    std::vector<std::pair<long, unsigned long>> answers;
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "an exception, traced" : "an exception");
        s->trace_event_switch = traced ? 1 : 0;
        s->trace_event_options = traced ? &g_routine_events : nullptr;
        g_seen_errors.clear();
        OT_DATA_NODE args[] = {{100, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L}, {0, OT_FLAGS_INLINE32, L},
                               {reinterpret_cast<unsigned long>(of_base), OT_FLAGS_APART | OT_FLAG_BORROWED, base},
                               {reinterpret_cast<unsigned long>(of_base), OT_FLAGS_APART | OT_FLAG_BORROWED, base},
                               {0, OT_FLAGS_INLINE32, L}};
        OT_DATA_NODE out = {};
        const long invoked = ob_rtclass_invoke(s, runtime, nullptr, kLoop, 6, args, &out);
        answers.emplace_back(invoked, out.data);
        ASSERT_EQ(g_seen_errors.size(), 1u) << "an error raised over the pending exception";
        EXPECT_EQ(g_seen_errors[0].routine, "f");
        s->pending_exception = nullptr;
        expect_as_the_host_left_it(s, host, depth);
    }
    EXPECT_EQ(answers[0], answers[1]) << "the two roads end the loop differently";
    g_exception = nullptr;
    s->trace_event_switch = 0;
    s->trace_event_options = nullptr;
    for (OB_RTINST*& h : held)
        h->removeReference(&h);
    // The call last went through the base object. Once it is destroyed, an object of the override
    // made in its place (the heap gives the freed block back; a few are made until one lands there)
    // is called with the override's f, not the class the call saw at that address before.
    OB_RTINST* const freed = of_base;
    ob_destroy_obinst(s, of_base);
    std::vector<OB_RTINST*> made;
    OB_RTINST* in_place = nullptr;
    for (int i = 0; i < 16 && !in_place; ++i) {
        OB_RTINST* o = nullptr;
        ASSERT_EQ(ob_create_local_object(s, g, over, nullptr, &o), 0);
        made.push_back(o);
        if (o == freed)
            in_place = o;
    }
    OB_RTINST* again = in_place ? in_place : made.back();
    again->addReference(&again, 1, "test", __LINE__);
    EXPECT_EQ(loop(again, again, 51), 12750u + 37750u);
    again->removeReference(&again);
    scripts.restore();
    for (OB_RTINST* o : made)
        ob_destroy_obinst(s, o);
    ob_destroy_obinst(s, of_same);
    ob_destroy_obinst(s, of_over);
}

TEST_F(CallInstructions, UnusedValuesAndEmbeddedGroups)
{
    // SM_LVALUE_EXPR frees a string it pops; the stack keeps its shape.
    const RunResult r = run(s(), "SM_PUSH_CONST_STRING string(kept)\n SM_COPY_CONST_STRING 1\n SM_LVALUE_EXPR\n"
                                 " SM_PUSH_CONST_LONG 3 0\n SM_RETURN 1 0");
    ASSERT_EQ(r.code, RT_EXEC_OK);
    EXPECT_EQ(r.as_long(), 3);

    // The embedded pair leaves the current group and its stack as they were.
    OB_GROUP* before = s()->current_group;
    const unsigned long depth = s()->group_stack ? s()->group_stack->count : 0;
    const RunResult e = run(s(), "SM_ENTER_EMBEDDED " + std::to_string(cls) +
                                     "\n SM_PUSH_CONST_LONG 9 0\n SM_EXIT_EMBEDDED\n SM_RETURN 1 0");
    ASSERT_EQ(e.code, RT_EXEC_OK);
    EXPECT_EQ(e.as_long(), 9);
    EXPECT_EQ(s()->current_group, before);
    EXPECT_EQ(s()->group_stack ? s()->group_stack->count : 0, depth);
}

}  // namespace

namespace {

TEST_F(CallInstructions, NativeCodeCallsAFunctionAndEvaluatesAnExpression)
{
    scripts.give(s(), g(), cls, kEcho, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0");
    OB_CLASS_ENTRY* entry = class_entry();
    ASSERT_NE(entry, nullptr);
    unsigned short types[] = {D};
    char name[] = "echo";
    OB_FUNCCALL_INFO call = {name,    types,        1,  D, entry->protos[kEcho].module_id, OB_FUNC_APPLICATION,
                             nullptr, kTestGroupId, cls};
    double value = 2.5;
    void* values[] = {&value};
    session.trace({30});
    OT_DATA_NODE* r = ot_func_call(s(), &call, values);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, D);
    double got = 0;
    memcpy(&got, ot_node_ptr(r), sizeof got);
    EXPECT_EQ(got, 2.5);
    ot_free_out_node(s(), r);
    const std::string trace = session.trace_text();
    EXPECT_NE(trace.find("Executing RF function ECHO for class N_CALC, lib entry "), std::string::npos) << trace;
    EXPECT_NE(trace.find("End RF function ECHO for class N_CALC"), std::string::npos) << trace;
    // A null argument comes back null, without data.
    void* none[] = {nullptr};
    r = ot_func_call(s(), &call, none);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(ot_node_is_null(r));
    EXPECT_EQ(r->data, 0u);

    // An expression's value; the call depth and the current group are as before.
    auto expression = assemble(s(), "SM_PUSH_CONST_LONG 5 0\n SM_PUSH_CONST_LONG 6 0\n SM_ADD_LONG");
    const long depth = s()->call_depth;
    OT_DATA_NODE out = {};
    ASSERT_NE(ot_eval_expr(s(), g(), entry, expression->block(), &out), nullptr);
    EXPECT_EQ(out.type, L);
    EXPECT_EQ(out.data, 11u);
    EXPECT_EQ(s()->call_depth, depth);
    EXPECT_EQ(s()->current_group, g());
}

TEST_F(CallInstructions, NativeCodeCallsAFunctionWithManyArguments)
{
    // Ten double arguments 1.5, 3, ... 15: each reaches the local of its position.
    OB_CLASS_ENTRY* entry = class_entry();
    ASSERT_NE(entry, nullptr);
    std::vector<unsigned short> types(10, D);
    char name[] = "ten_doubles";
    OB_FUNCCALL_INFO call = {name, types.data(), 10, D, 0, OB_FUNC_APPLICATION, nullptr, kTestGroupId, cls};
    double numbers[10];
    void* values[10];
    for (int i = 0; i < 10; ++i) {
        numbers[i] = 1.5 * (i + 1);
        values[i] = &numbers[i];
    }
    const struct {
        const char* body;
        double expected;
    } cases[] = {
        {"SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0", 1.5},
        {"SM_PUSH_LOCAL_VAR 7\n SM_RETURN 1 0", 12},
        {"SM_PUSH_LOCAL_VAR 8\n SM_RETURN 1 0", 13.5},
        {"SM_PUSH_LOCAL_VAR_DOUBLE 9\n SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_SUB_DOUBLE\n SM_RETURN 1 0", 13.5},
    };
    for (const auto& c : cases) {
        scripts.give(s(), g(), cls, kTenDoubles, c.body);
        call.module_id = entry->protos[kTenDoubles].module_id;
        OT_DATA_NODE* r = ot_func_call(s(), &call, values);
        ASSERT_NE(r, nullptr) << c.body;
        ASSERT_FALSE(ot_node_is_null(r)) << c.body;
        EXPECT_EQ(ot_get_double_value(s(), r), c.expected) << c.body;
        ot_free_out_node(s(), r);
    }
    // The ninth and tenth arguments null: the tenth comes back null.
    values[8] = values[9] = nullptr;
    scripts.give(s(), g(), cls, kTenDoubles, "SM_PUSH_LOCAL_VAR 9\n SM_RETURN 1 0");
    call.module_id = entry->protos[kTenDoubles].module_id;
    OT_DATA_NODE* r = ot_func_call(s(), &call, values);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(ot_node_is_null(r));
    ot_free_out_node(s(), r);
}

}  // namespace
