// The shapes a real application runs, on hand-assembled routines: a loop that calls a small
// script routine of a class (acc = f(acc) through SM_CLASS_CALL, f without a branch and, again,
// with one), a host that runs a tiny routine through rt_execute_pcode again and again, a routine
// whose short loop sits beside a long stretch of code it never runs and which is called again and
// again, a loop over int-typed values (int constants, int arithmetic and an int comparison, the
// int added to a long), and a mixed loop (a routine call, a string append, a comparison and an
// array item written per turn). Each checks
// its own answer. The routine loop's reference is the same loop turning as often in one long run
// (the cost of a call's first instructions is what it shows); the others' references are the same
// work in C++, and scripts/bench runs them in Lua 5.4 natively too (benchmarks/interpreter/
// calls.lua) and prints the ratios against it.
#include "benchmarks/support/pairs.h"

#include <string>
#include <vector>

#include "tests/interpreter/scripted_class.h"
#include "tests/support/pcode_asm.h"

namespace {

void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// The vtable ids of the class's routines: f(a) = a + 1 (four instructions), and the two loops that
// call it, which run as routines of the class themselves (a call made by a routine returns to its
// routine frame), their parameters their locals; g(a), a + 1 for a >= 0 and a - 1 below, a routine
// with a branch (which no call can run without opening its routine's frame), and its loop.
enum : unsigned short { kStep = 2, kCallLoop, kMixedLoop, kBranchStep, kBranchLoop };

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
                          {"branch_loop", {{L}, {L}, {L}}, L}});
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
    ~StepClass() { scripts_.restore(); }
    obthis* s() { return s_.get(); }
    unsigned short cls() const { return cls_; }
    bool ok() const { return runtime_ != nullptr; }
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
QW_BENCHMARK_PAIR(pcodeHostCall, HostCall, HostCallInCpp, "the same calls through a C++ function pointer")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeShortLoopCalled, ShortLoopCalled, ShortLoopInOneRun,
                  "the same loop turning as often in one long run of the engine")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeIntLoop, IntLoop, IntLoopInCpp, "the same loop compiled from C++")
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(pcodeMixedLoop, MixedLoop, MixedLoopInCpp, "the same work in C++ with std::string")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
