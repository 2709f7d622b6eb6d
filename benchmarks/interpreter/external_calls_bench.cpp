// An external function called from a script loop: 100,000 dot calls on a local object of its
// class's function next(long), declared as xc_next of qwxcall.dll (its argument plus one), each
// result the next call's argument; beside the same 100,000 calls through os_callc on the entry
// bound once, with the same 4-byte argument block. Both check that the last result is 100,000.
// Every external call looks up the entry its prototype row caches for the calling root session,
// so the pair shows what that lookup and the call machinery cost over the bare call.
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "dlls/qwcore/wiring.h"
#include "objects/instances/local/local.h"
#include "tests/support/class_protos.h"
#include "tests/support/pcode_asm.h"

namespace {

constexpr long kCalls = 100000;

// A runtime error's box, answered at once: its text is the loop's failure.
std::string g_box;
int QWAPI answer_box(const char* text, const char*, unsigned int)
{
    g_box += std::string(text ? text : "") + " | ";
    return IDIGNORE;
}

// x = 0; for i = 1 to n: x = object.next(x); return x. Local 0 is x, 1 is i, 2 the object.
std::string call_loop_listing(unsigned long descriptor)
{
    return R"(
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_CONST_LONG 0L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_LOCAL_VAR 2
        SM_PUSH_LOCAL_VAR 0
        SM_DOTFUNCCALL )" +
           std::to_string(descriptor & 0xFFFF) + " " + std::to_string(descriptor >> 16) + R"( 1 0
        SM_POP_N_TIMES 2
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 1
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_CONST_LONG )" +
           std::to_string(kCalls) + R"(L
        SM_LE_LONG
        SM_JUMPTRUE loop
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0)";
}

void ExternalCallLoop(benchmark::State& state)
{
    // The rows qwcore.dll has: the local objects and the call machinery above the interpreter.
    qw::qwcore::install_wiring();
    const OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(answer_box);
    qwt::TestSession session;
    obthis* s = session;
    OB_GROUP* g = session.group();
    unsigned long st = 9;
    const unsigned short cls =
        ob_type_declare_class(s, g, "n_next", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    // Vtable ids 0 and 1 are the constructor and destructor events that creation and destruction run.
    qwt::give_protos(s, g, cls,
                     {{"constructor", {}, 0, true},
                      {"destructor", {}, 0, true},
                      {"next", {{OT_TYPE_LONG}}, OT_TYPE_LONG, false, OB_IMPL_DLL, 0, 0xFFFF, 0xFFFF, "qwxcall.dll",
                       "xc_next"}});
    OB_RTINST* object = nullptr;
    const long made = st == 0 ? ob_create_local_object(s, g, cls, nullptr, &object) : -1;
    if (made != 0 || !object) {
        osSetMessageBoxHook(previous);
        const std::string what = "no object of the class (" + std::to_string(made) + "): " + g_box;
        return state.SkipWithError(what.c_str());
    }
    // The dot call's descriptor: next's vtable id and name, in the group's constants.
    const unsigned long name = ob_set_const(s, g, "next", OB_MAP_STRING, 1, 5);
    unsigned char record[8] = {};
    const unsigned short vtable_id = 2, any_class = OB_NO_CLASS;
    memcpy(record, &vtable_id, 2);
    memcpy(record + 2, &any_class, 2);
    memcpy(record + 4, &name, 4);
    const unsigned long descriptor = ob_set_const(s, g, record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);
    {
        qwt::Locals locals(s, {qwt::kNullLongLocal, qwt::kNullLongLocal,
                               {reinterpret_cast<unsigned long>(object), OT_FLAGS_APART, cls}});
        auto routine = qwt::assemble(s, call_loop_listing(descriptor));
        // Called from a routine, as a script's loop is: the outermost depth starts with an empty stack.
        ++s->call_depth;
        for (auto _ : state) {
            const qwt::RunResult r = qwt::run(s, routine->block());
            if (r.code != RT_EXEC_OK || r.as_long() != kCalls) {
                const std::string what = "wrong result " + std::to_string(r.as_long()) + ": " + g_box;
                state.SkipWithError(what.c_str());
                break;
            }
        }
        --s->call_depth;
    }
    ob_destroy_obinst(s, object);
    osSetMessageBoxHook(previous);
}

void ExternalCallsInCpp(benchmark::State& state)
{
    HMODULE dll = LoadLibraryA("qwxcall.dll");
    void* entry = dll ? reinterpret_cast<void*>(GetProcAddress(dll, "xc_next")) : nullptr;
    if (!entry)
        return state.SkipWithError("no xc_next");
    for (auto _ : state) {
        long x = 0;
        for (long i = 1; i <= kCalls; ++i) {
            long result = 0;
            os_callc(entry, &x, sizeof x, &result, sizeof result);
            x = result;
        }
        if (x != kCalls) {
            state.SkipWithError("wrong result");
            break;
        }
    }
    FreeLibrary(dll);
}

}  // namespace

QW_BENCHMARK_PAIR(externalCallLoop, ExternalCallLoop, ExternalCallsInCpp,
                  "the same calls through os_callc on the entry bound once")
    ->Unit(benchmark::kMillisecond);
