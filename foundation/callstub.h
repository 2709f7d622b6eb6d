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
// The same for a callback of two or three words whose answer is EAX (the sorts', searches',
// lists' and hashes' callbacks): the stack and the saved registers restored, an x87 value the
// entry left popped; no copy of an argument block, no report of the stack's state.
uint32_t __cdecl qw_call_checked2(const void* entry, uint32_t a, uint32_t b);
uint32_t __cdecl qw_call_checked3(const void* entry, uint32_t a, uint32_t b, uint32_t c);
// The same as a callback's first call: *kept is 1 when the entry kept the calling rules (the stack
// as a stdcall entry of those words leaves it, EBX, ESI and EDI kept, nothing left on the x87
// stack), else 0.
uint32_t __cdecl qw_call_probe2(const void* entry, uint32_t* kept, uint32_t a, uint32_t b);
uint32_t __cdecl qw_call_probe3(const void* entry, uint32_t* kept, uint32_t a, uint32_t b, uint32_t c);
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
    if constexpr (sizeof...(A) == 2 || sizeof...(A) == 3) {
        if constexpr (sizeof...(A) == 2)
            return qw_call_checked2(reinterpret_cast<const void*>(fn), word(a)...);
        else
            return qw_call_checked3(reinterpret_cast<const void*>(fn), word(a)...);
    } else {
        uint32_t args[sizeof...(A) + 1] = {word(a)..., 0};
        RawCallResult r;
        qw_call_raw(reinterpret_cast<const void*>(fn), args, sizeof...(A) * 4, &r);
        return r.eax;
    }
}

// A stdcall callback of two or three words called many times over by one operation (a sort's or a
// search's comparator): its first call goes through the probing stub, and once that call showed
// that the entry keeps the calling rules its calls go to it as declared; an entry that broke them
// is called through the checked stub every time. Whether an entry pops its words, keeps the saved
// registers and leaves the x87 stack empty is fixed by how it was declared and compiled, so the
// first call answers for the others.
template <class R, class... A>
class ProbedCallback {
public:
    using Entry = R(__stdcall*)(A...);
    explicit ProbedCallback(Entry entry) : entry_(entry) {}
    R operator()(A... a) const {
        if (__builtin_expect(road_ == kDirect, 1))
            return entry_(a...);
        return through_stub(a...);
    }

private:
    static_assert(sizeof...(A) == 2 || sizeof...(A) == 3, "two or three words");
    enum : uint32_t { kUnknown, kDirect, kChecked };
    [[gnu::noinline]] R through_stub(A... a) const {
        const void* entry = reinterpret_cast<const void*>(entry_);
        if (road_ == kChecked) {
            if constexpr (sizeof...(A) == 2)
                return static_cast<R>(qw_call_checked2(entry, word(a)...));
            else
                return static_cast<R>(qw_call_checked3(entry, word(a)...));
        }
        uint32_t kept = 0;
        uint32_t answer;
        if constexpr (sizeof...(A) == 2)
            answer = qw_call_probe2(entry, &kept, word(a)...);
        else
            answer = qw_call_probe3(entry, &kept, word(a)...);
        road_ = kept ? kDirect : kChecked;
        return static_cast<R>(answer);
    }
    Entry entry_;
    mutable uint32_t road_ = kUnknown;
};

}  // namespace qw

#endif
