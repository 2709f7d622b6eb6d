// The shapes a real application runs, on hand-assembled routines: a loop that calls a small
// script routine of a class (acc = f(acc) through SM_CLASS_CALL, f without a branch and, again,
// with one; acc = obj.f(acc) through SM_DOTFUNCCALL on an object held in a variable), a host that
// runs a tiny routine through rt_execute_pcode again and again, and through the general entry
// (rtRoutineExec of the class's routine by vtable id, its value read and freed; and the same with
// the routine's description asked for and freed before each call, as a host that knows only the
// row does), a routine
// whose short loop sits beside a long stretch of code it never runs and which is called again and
// again, a loop over int-typed values (int constants, int arithmetic and an int comparison, the
// int added to a long), the same short loop body over int locals against it over long ones (a
// sum compared with a constant, an increment or a reset, a sum), and a mixed loop (a routine call, a string append, a comparison and an
// array item written per turn). Each checks
// its own answer. The routine loop's reference is the same loop turning as often in one long run
// (the cost of a call's first instructions is what it shows); the others' references are the same
// work in C++, and scripts/bench runs them in Lua 5.4 natively too (benchmarks/interpreter/
// calls.lua) and prints the ratios against it.
#include "benchmarks/support/pairs.h"

#include <cstring>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/interpreter/scripted_class.h"
#include "tests/support/pcode_asm.h"

namespace {

void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// The vtable ids of the class's routines: f(a) = a + 1 (four instructions), and the two loops that
// call it, which run as routines of the class themselves (a call made by a routine returns to its
// routine frame), their parameters their locals; g(a), a + 1 for a >= 0 and a - 1 below, a routine
// with a branch (which no call can run without opening its routine's frame), and its loop; the
// loop that calls f on an object of the class handed to it (its fourth parameter).
enum : unsigned short { kStep = 2, kCallLoop, kMixedLoop, kBranchStep, kBranchLoop, kDotLoop };

// A session with the class n_step declared in the test group and its routines given scripts; no
// timed collection runs between the calls. A loop is run as a host runs it: by vtable id with its
// arguments, the routine's value handed back.
class StepClass {
public:
    StepClass()
    {
        s_.get()->gc_time_limit = 0x7FFFFFFF;
        unsigned long status = 9;
        cls_ = ob_type_declare_class(s_, s_.group(), "n_step", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &status);
        enum : unsigned short { L = OT_TYPE_LONG };
        qwt::give_protos(s_, s_.group(), cls_,
                         {{"constructor", {}, 0, true},
                          {"destructor", {}, 0, true},
                          {"step", {{L}}, L},
                          {"call_loop", {{L}, {L}, {L}}, L},
                          {"mixed_loop", {{L}, {L}, {L}, {OT_TYPE_STRING}, {L, 0, true}}, L},
                          {"branch_step", {{L}}, L},
                          {"branch_loop", {{L}, {L}, {L}}, L},
                          {"dot_loop", {{L}, {L}, {L}, {cls_}}, L}});
        scripts_.give(s_, s_.group(), cls_, kStep,
                      "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_RETURN 1 0");
        scripts_.give(s_, s_.group(), cls_, kBranchStep, R"(
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_CONST_LONG 0L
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
            SM_RETURN 1 0)");
        runtime_ = ob_get_runtime_class(s_, s_.group(), cls_);
    }
    ~StepClass()
    {
        scripts_.restore();
        if (object_)
            ob_destroy_obinst(s_, object_);
    }
    obthis* s() { return s_.get(); }
    unsigned short cls() const { return cls_; }
    bool ok() const { return runtime_ != nullptr; }
    unsigned long class_handle() const { return runtime_->class_handle; }
    // An object of the class, made at the first ask and destroyed with the session's class.
    OB_RTINST* object()
    {
        if (!object_ && ob_create_local_object(s_, s_.group(), cls_, nullptr, &object_) != 0)
            object_ = nullptr;
        return object_;
    }
    // The constant index of a dot call's descriptor of the routine (its vtable id and name), the
    // object's class found at run time, as two operand words.
    std::string descriptor(unsigned short routine, const char* name)
    {
        const unsigned long name_index =
            ob_set_const(s_, s_.group(), name, OB_MAP_STRING, 1, static_cast<unsigned long>(strlen(name) + 1));
        const unsigned short any_class = OB_NO_CLASS;
        unsigned char record[8];
        memcpy(record, &routine, 2);
        memcpy(record + 2, &any_class, 2);
        memcpy(record + 4, &name_index, 4);
        const unsigned long d = ob_set_const(s_, s_.group(), record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);
        return std::to_string(d & 0xFFFF) + " " + std::to_string(d >> 16);
    }
    void give(unsigned short routine, const std::string& listing)
    {
        scripts_.give(s_, s_.group(), cls_, routine, listing);
    }
    // Runs the routine with the arguments; false when it failed. The value is the routine's.
    bool run(unsigned short routine, std::vector<OT_DATA_NODE> args, OT_DATA_NODE& value)
    {
        return ob_rtclass_invoke(s_, runtime_, nullptr, routine, static_cast<unsigned long>(args.size()),
                                 args.data(), &value) >= 0;
    }

private:
    qwt::TestSession s_;
    qwt::Scripts scripts_;
    unsigned short cls_ = OB_NO_CLASS;
    OB_RUNTIME_CLASS* runtime_ = nullptr;
    OB_RTINST* object_ = nullptr;
};

constexpr OT_DATA_NODE long_node(unsigned long v) { return {v, OT_FLAGS_INLINE32, OT_TYPE_LONG}; }

// acc = f(acc), acc in local 1: the class's own routine (f, or another) called by vtable id.
std::string call_turn(unsigned short cls, unsigned short routine = kStep)
{
    return "SM_PUSH_LOCAL_VAR_LV 1\n SM_PUSH_LOCAL_VAR 1\n SM_EVENTCALL " + std::to_string(routine) + " 1 " +
           std::to_string(cls) + " 0 0\n SM_POP_N_TIMES 1\n SM_ASSIGN_LONG 0\n";
}

// The counter in `local` from 1 while it is at most the value of local 0 (or n when local 0 is
// not the bound), the loop's head at the label "loop".
std::string counted(unsigned local, long n, const std::string& body, bool bound_in_local0 = false)
{
    const std::string l = std::to_string(local);
    const std::string bound = bound_in_local0 ? "SM_PUSH_LOCAL_VAR 0\n" : "SM_PUSH_CONST_LONG " + std::to_string(n) + "L\n";
    return "SM_PUSH_LOCAL_VAR_LV " + l + "\n SM_PUSH_CONST_LONG 1L\n SM_ASSIGN_LONG 0\nloop:\n" + body +
           "SM_PUSH_LOCAL_VAR_LV " + l + "\n SM_INCR_LONG 0 0\n SM_PUSH_LOCAL_VAR " + l + "\n" + bound +
           " SM_LE_LONG\n SM_JUMPTRUE loop\n";
}

// ---- acc = f(acc), and acc = g(acc) with g's branch

// acc = step(acc) n times, by the class's routine `loop`; n, acc and the counter are the loop's
// parameters.
void CallsOf(benchmark::State& state, unsigned short loop, unsigned short step)
{
    const long n = static_cast<long>(state.range(0));
    StepClass c;
    if (!c.ok())
        return fail(state, "no class");
    c.give(loop, "SM_PUSH_LOCAL_VAR_LV 1\n SM_PUSH_CONST_LONG 0L\n SM_ASSIGN_LONG 0\n" +
                     counted(2, 0, call_turn(c.cls(), step), true) + "SM_PUSH_LOCAL_VAR 1\n SM_RETURN 1 0");
    for (auto _ : state) {
        OT_DATA_NODE value = {};
        if (!c.run(loop, {long_node(n), long_node(0), long_node(0)}, value) || value.data != static_cast<unsigned long>(n))
            return fail(state, "wrong count of calls");
    }
}

void CallLoop(benchmark::State& state) { CallsOf(state, kCallLoop, kStep); }
void BranchCallLoop(benchmark::State& state) { CallsOf(state, kBranchLoop, kBranchStep); }

[[gnu::noinline]] long step_in_cpp(long a)
{
    benchmark::DoNotOptimize(a);
    return a + 1;
}

[[gnu::noinline]] long branch_step_in_cpp(long a)
{
    benchmark::DoNotOptimize(a);
    return a >= 0 ? a + 1 : a - 1;
}

template <long (*step)(long)>
void CallsInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        long acc = 0;
        for (long i = 1; i <= n; ++i)
            acc = step(acc);
        benchmark::DoNotOptimize(acc);
    }
}

void CallLoopInCpp(benchmark::State& state) { CallsInCpp<step_in_cpp>(state); }
void BranchCallLoopInCpp(benchmark::State& state) { CallsInCpp<branch_step_in_cpp>(state); }

// ---- acc = obj.f(acc), obj an object of the class in the loop's fourth parameter

void DotCallLoop(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    StepClass c;
    OB_RTINST* object = c.ok() ? c.object() : nullptr;
    if (!object)
        return fail(state, "no object");
    const std::string turn = "SM_PUSH_LOCAL_VAR_LV 1\n SM_PUSH_LOCAL_VAR 3\n SM_PUSH_LOCAL_VAR 1\n SM_DOTFUNCCALL " +
                             c.descriptor(kStep, "step") + " 1 0\n SM_POP_N_TIMES 2\n SM_ASSIGN_LONG 0\n";
    c.give(kDotLoop, "SM_PUSH_LOCAL_VAR_LV 1\n SM_PUSH_CONST_LONG 0L\n SM_ASSIGN_LONG 0\n" + counted(2, 0, turn, true) +
                         "SM_PUSH_LOCAL_VAR 1\n SM_RETURN 1 0");
    for (auto _ : state) {
        OT_DATA_NODE value = {};
        if (!c.run(kDotLoop,
                   {long_node(n), long_node(0), long_node(0),
                    {reinterpret_cast<unsigned long>(object), OT_FLAGS_APART | OT_FLAG_BORROWED, c.cls()}},
                   value) ||
            value.data != static_cast<unsigned long>(n))
            return fail(state, "wrong count of calls");
    }
}

struct Stepper {
    virtual long step(long a) = 0;
};
struct PlusOne : Stepper {
    [[gnu::noinline]] long step(long a) override
    {
        benchmark::DoNotOptimize(a);
        return a + 1;
    }
};

void DotCallLoopInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    PlusOne one;
    Stepper* volatile object = &one;
    for (auto _ : state) {
        long acc = 0;
        for (long i = 1; i <= n; ++i)
            acc = object->step(acc);
        benchmark::DoNotOptimize(acc);
    }
}

// ---- a host runs a tiny routine

void HostCall(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    qwt::TestSession s;
    qwt::Locals locals(s, {qwt::kNullLongLocal});
    auto routine = qwt::assemble(s, "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_RETURN 1 0");
    for (auto _ : state) {
        long long sum = 0;
        for (long i = 1; i <= n; ++i) {
            locals[0] = {static_cast<unsigned long>(i), OT_FLAGS_INLINE32, OT_TYPE_LONG};
            qwt::RunResult r = qwt::run(s, routine->block());
            if (r.code != RT_EXEC_OK)
                return fail(state, "the routine failed");
            sum += r.as_long();
        }
        if (sum != static_cast<long long>(n) * (n + 1) / 2 + n)
            return fail(state, "wrong sum");
    }
}

[[gnu::noinline]] long plus_one(long a) { return a + 1; }

void HostCallInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    long (*volatile f)(long) = plus_one;
    for (auto _ : state) {
        long long sum = 0;
        for (long i = 1; i <= n; ++i)
            sum += f(i);
        benchmark::DoNotOptimize(sum);
    }
}

// ---- a host runs the class's routine f(i) by vtable id through the general entry, its value read
// and freed; and the same asking for the routine's description first (freed before the call)

template <bool described>
void RoutineExecOf(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    StepClass c;
    if (!c.ok())
        return fail(state, "no class");
    obthis* const s = c.s();
    const unsigned long handle = c.class_handle();
    for (auto _ : state) {
        long long sum = 0;
        for (long i = 1; i <= n; ++i) {
            if (described) {
                RT_ROUTINE_INFO info;
                const bool known = rtRoutineInfo(s, handle, nullptr, RT_BY_CLASS, 0, kStep, &info) && info.arg_count == 1 &&
                                   info.args[0].type == OT_TYPE_LONG;
                rt_free_call_info_values(s, &info);
                if (!known)
                    return fail(state, "no description of the routine");
            }
            rtData arg = long_node(static_cast<unsigned long>(i));
            if (rtRoutineExec(s, handle, nullptr, RT_BY_CLASS, 1, &arg, 1, kStep, 0, 1) != RT_RAN)
                return fail(state, "the routine failed");
            const rtData* value = rtReturnValGet(s);
            if (!value)
                return fail(state, "no value returned");
            sum += static_cast<long>(value->data);
            rtReturnValFree(s);
        }
        if (sum != static_cast<long long>(n) * (n + 1) / 2 + n)
            return fail(state, "wrong sum");
    }
}

void RoutineExec(benchmark::State& state) { RoutineExecOf<false>(state); }
void RoutineInfoExec(benchmark::State& state) { RoutineExecOf<true>(state); }

// ---- a short loop inside a long routine, called again and again

constexpr long kShortTurns = 100;
constexpr int kOtherInstructions = 10000;

// s = s + i mod 7 for i = 1 to turns, beside a branch of kOtherInstructions instructions that
// runs only when s starts negative (it never does here).
std::string short_loop_listing(long turns, bool with_other_code)
{
    std::string other;
    if (with_other_code) {
        other = "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 0L\n SM_LT_LONG\n SM_JUMPFALSE body\n";
        for (int i = 0; i < kOtherInstructions / 5; ++i)
            other += "SM_PUSH_LOCAL_VAR_LV 0\n SM_PUSH_CONST_LONG 3L\n SM_ASSIGN_LONG 0\n SM_PUSH_LOCAL_VAR_LV 0\n"
                     " SM_INCR_LONG 0 0\n";
        other += "body:\n";
    }
    return other + "SM_PUSH_LOCAL_VAR_LV 0\n SM_PUSH_CONST_LONG 0L\n SM_ASSIGN_LONG 0\n" +
           counted(1, turns,
                   "SM_PUSH_LOCAL_VAR_LV 0\n SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_PUSH_CONST_LONG 7L\n"
                   " SM_MOD_LONG\n SM_ADD_LONG\n SM_ASSIGN_LONG 0\n") +
           "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0";
}

long sum_of_mod7(long n)
{
    long sum = 0;
    for (long i = 1; i <= n; ++i)
        sum += i % 7;
    return sum;
}

void ShortLoopCalled(benchmark::State& state)
{
    const long calls = static_cast<long>(state.range(0));
    qwt::TestSession s;
    qwt::Locals locals(s, {qwt::kNullLongLocal, qwt::kNullLongLocal});
    auto routine = qwt::assemble(s, short_loop_listing(kShortTurns, true));
    const long expected = sum_of_mod7(kShortTurns);
    for (auto _ : state)
        for (long i = 0; i < calls; ++i) {
            locals[0] = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
            qwt::RunResult r = qwt::run(s, routine->block());
            if (r.code != RT_EXEC_OK || r.as_long() != expected)
                return fail(state, "wrong sum");
        }
}

void ShortLoopInOneRun(benchmark::State& state)
{
    const long turns = static_cast<long>(state.range(0)) * kShortTurns;
    qwt::TestSession s;
    qwt::Locals locals(s, {qwt::kNullLongLocal, qwt::kNullLongLocal});
    auto routine = qwt::assemble(s, short_loop_listing(turns, false));
    const long expected = sum_of_mod7(turns);
    for (auto _ : state) {
        qwt::RunResult r = qwt::run(s, routine->block());
        if (r.code != RT_EXEC_OK || r.as_long() != expected)
            return fail(state, "wrong sum");
    }
}

// ---- int-typed values: k = k + 1, back to 0 past 6, added to the long s

void IntLoop(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    qwt::TestSession s;
    constexpr OT_DATA_NODE kNullInt = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT};
    qwt::Locals locals(s, {qwt::kNullLongLocal, qwt::kNullLongLocal, kNullInt});
    auto routine = qwt::assemble(s, qwt::int_loop_listing(n));
    const long expected = sum_of_mod7(n);
    for (auto _ : state) {
        qwt::RunResult r = qwt::run(s, routine->block());
        if (r.code != RT_EXEC_OK || r.as_long() != expected)
            return fail(state, "wrong sum");
    }
}

void IntLoopInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        long sum = 0;
        short k = 0;
        for (long i = 1; i <= n; ++i) {
            benchmark::DoNotOptimize(k);
            k = static_cast<short>(k + 1);
            if (k > 6)
                k = 0;
            sum += k;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// ---- the same body over int locals and over long ones: if k + 1 > 6 then k = 0 else k = k + 1;
// s = s + k, for i = 1 to n (so k is i mod 7); locals 0 (s) and 1 (i) long, 2 (k) of the body's
// type. The body's test is six instructions (k, the constant 1, the sum, the constant 6, the
// compare, the jump), its branches take the type's constants and assignments; the reference is
// the same listing with longs.

std::string body_loop_listing(long n, bool of_ints)
{
    const std::string t = of_ints ? "INT" : "LONG";
    const auto constant = [&](int v) {
        return of_ints ? "SM_PUSH_CONST_INT " + std::to_string(v) : "SM_PUSH_CONST_LONG " + std::to_string(v) + "L";
    };
    return "SM_PUSH_LOCAL_VAR_LV 0\n SM_PUSH_CONST_LONG 0L\n SM_ASSIGN_LONG 0\n"
           "SM_PUSH_LOCAL_VAR_LV 2\n " + constant(0) + "\n SM_ASSIGN_" + t + " 0\n" +
           counted(1, n,
                   "SM_PUSH_LOCAL_VAR 2\n " + constant(1) + "\n SM_ADD_" + t + "\n " + constant(6) + "\n SM_GT_" + t +
                       "\n SM_JUMPTRUE reset\n"
                       "SM_PUSH_LOCAL_VAR_LV 2\n SM_PUSH_LOCAL_VAR 2\n " + constant(1) + "\n SM_ADD_" + t +
                       "\n SM_ASSIGN_" + t + " 0\n SM_JUMP keep\n"
                       "reset:\n SM_PUSH_LOCAL_VAR_LV 2\n " + constant(0) + "\n SM_ASSIGN_" + t + " 0\n"
                       "keep:\n SM_PUSH_LOCAL_VAR_LV 0\n SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 2\n" +
                       (of_ints ? " SM_CNV_INT_TO_LONG 1\n" : "") + " SM_ADD_LONG\n SM_ASSIGN_LONG 0\n") +
           "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0";
}

template <bool of_ints>
void BodyLoop(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    qwt::TestSession s;
    constexpr OT_DATA_NODE kNullInt = {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT};
    const OT_DATA_NODE body = of_ints ? kNullInt : qwt::kNullLongLocal;
    qwt::Locals locals(s, {qwt::kNullLongLocal, qwt::kNullLongLocal, body});
    auto routine = qwt::assemble(s, body_loop_listing(n, of_ints));
    const long expected = sum_of_mod7(n);
    for (auto _ : state) {
        qwt::RunResult r = qwt::run(s, routine->block());
        if (r.code != RT_EXEC_OK || r.as_long() != expected)
            return fail(state, "wrong sum");
    }
}

void IntBodyLoop(benchmark::State& state) { BodyLoop<true>(state); }
void LongBodyLoop(benchmark::State& state) { BodyLoop<false>(state); }

// ---- per turn: acc = f(acc), s = s + "x" emptied at 100 characters, a[i mod 100 + 1] = acc

constexpr unsigned long kLongArray = static_cast<unsigned long>(OT_TYPE_LONG) << 16 | OB_NO_GROUP;

void MixedLoop(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    StepClass c;
    if (!c.ok())
        return fail(state, "no class");
    // n, acc, the counter, the string and the array are the loop's parameters; its value is the
    // last item written times 1000 plus the string's length.
    c.give(kMixedLoop, R"(
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 0L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 3
        SM_PUSH_CONST_STRING string()
        SM_COPY_CONST_STRING 1
        SM_ASSIGN_STRING 0
)" + counted(2, 0, call_turn(c.cls()) + R"(
        SM_PUSH_LOCAL_VAR_LV 3
        SM_PUSH_LOCAL_VAR 3
        SM_PUSH_CONST_STRING string(x)
        SM_CAT_STRING
        SM_POP_POP
        SM_ASSIGN_STRING 0
        SM_PUSH_LOCAL_VAR 3
        SM_LEN_STRING 0
        SM_PUSH_CONST_LONG 100L
        SM_EQ_LONG
        SM_JUMPFALSE next
        SM_PUSH_LOCAL_VAR_LV 3
        SM_PUSH_CONST_STRING string()
        SM_COPY_CONST_STRING 1
        SM_ASSIGN_STRING 0
    next:
        SM_PUSH_LOCAL_VAR 4
        SM_PUSH_LOCAL_VAR 2
        SM_PUSH_CONST_LONG 100L
        SM_MOD_LONG
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_CALC_UNBOUNDED_ARRAY_BOUND
        SM_INDEX_LV
        SM_PUSH_LOCAL_VAR 1
        SM_ASSIGN_LONG 0
)", true) + R"(
        SM_PUSH_LOCAL_VAR 4
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_LONG 100L
        SM_MOD_LONG
        SM_PUSH_CONST_LONG 1L
        SM_ADD_LONG
        SM_CALC_UNBOUNDED_ARRAY_BOUND
        SM_INDEX
        SM_PUSH_CONST_LONG 1000L
        SM_MULT_LONG
        SM_PUSH_LOCAL_VAR 3
        SM_LEN_STRING 0
        SM_ADD_LONG
        SM_RETURN 1 0)");
    for (auto _ : state) {
        // The routine's frame frees its parameters, the array among them.
        OB_NARRAY* a = ot_array_create_unbounded(c.s(), kLongArray, OT_FLAGS_INLINE32);
        for (unsigned long i = 1; i <= 100; ++i)
            *ob_array_index(c.s(), a, i, nullptr) = long_node(0);
        OT_DATA_NODE value = {};
        if (!c.run(kMixedLoop,
                   {long_node(n), long_node(0), long_node(0), {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING},
                    {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, OT_TYPE_LONG}},
                   value) ||
            value.data != static_cast<unsigned long>(n * 1000 + n % 100))
            return fail(state, "wrong results");
    }
}

void MixedLoopInCpp(benchmark::State& state)
{
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        long acc = 0;
        std::string x;
        long items[100] = {};
        for (long i = 1; i <= n; ++i) {
            acc = step_in_cpp(acc);
            x = x + "x";
            if (x.size() == 100)
                x.clear();
            items[i % 100] = acc;
        }
        benchmark::DoNotOptimize(items);
        benchmark::DoNotOptimize(x);
    }
}

}  // namespace

QW_BENCHMARK_PAIR(pcodeCallLoop, CallLoop, CallLoopInCpp, "the same calls of a C++ function not inlined")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeBranchCallLoop, BranchCallLoop, BranchCallLoopInCpp,
                  "the same calls of a C++ function not inlined")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeDotCallLoop, DotCallLoop, DotCallLoopInCpp,
                  "the same calls of a C++ virtual function through an object")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeHostCall, HostCall, HostCallInCpp, "the same calls through a C++ function pointer")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeRoutineExec, RoutineExec, HostCallInCpp, "the same calls through a C++ function pointer")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeRoutineInfoExec, RoutineInfoExec, HostCallInCpp, "the same calls through a C++ function pointer")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeShortLoopCalled, ShortLoopCalled, ShortLoopInOneRun,
                  "the same loop turning as often in one long run of the engine")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeIntLoop, IntLoop, IntLoopInCpp, "the same loop compiled from C++")
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeIntBodyLoop, IntBodyLoop, LongBodyLoop, "the same body over long locals and constants")
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeMixedLoop, MixedLoop, MixedLoopInCpp, "the same work in C++ with std::string")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
