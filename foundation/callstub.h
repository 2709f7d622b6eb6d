// Calls of foreign code with a checked stack: the one machine-code stub under os_callc and under
// every callback of the lists, hashes and sorts. The stub remembers the stack pointer, copies the
// argument bytes below it, calls, compares and restores the stack pointer itself, so that an entry
// that pops the wrong amount (a cdecl function called as stdcall, or a wrong argument count)
// returns into an intact frame.
#ifndef QW_FOUNDATION_CALLSTUB_H
#define QW_FOUNDATION_CALLSTUB_H

#include <cstdint>
#include <type_traits>

namespace qw {

struct RawCallResult {
    uint32_t eax;
    uint32_t edx;
    double st0;       // the x87 result, 0.0 when the entry left none
    uint32_t has_st0;
    uint32_t pad;
};

extern "C" {
// args: size bytes (a multiple of 4) copied to the stack, first byte lowest. Answers 1 when the
// stack pointer came back where a stdcall entry leaves it, 0 otherwise (restored either way).
int __cdecl qw_call_raw(const void* entry, const void* args, uint32_t size, RawCallResult* out);
}

// Pointers and integers travel as 32-bit words.
template <class T>
inline uint32_t word(T v) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
    else
        return static_cast<uint32_t>(v);
}

// Calls a callback of any declaration with 32-bit arguments and answers EAX.
template <class F, class... A>
inline uint32_t safe_call(F fn, A... a) {
    uint32_t args[sizeof...(A) + 1] = {word(a)..., 0};
    RawCallResult r;
    qw_call_raw(reinterpret_cast<const void*>(fn), args, sizeof...(A) * 4, &r);
    return r.eax;
}

}  // namespace qw

#endif
