// The guard around every call into extension code: a structured exception raised inside (an
// access violation, a division by zero, RaiseException) returns to the guard instead of ending
// the process. This compiler has no __try, so a vectored handler takes the exception of a
// guarded thread and jumps back to the guard's resume point, after which the guard puts back the
// thread's exception-registration chain as it was when the guard began. C++ exceptions of this
// runtime are not taken (the runtime never lets one into extension code).
// Relies on Win32 only.
#include <windows.h>

#include "sessions/extensions/foreign_guard.h"

namespace qw::ext {
namespace {

constexpr DWORD kCxxException = 0xE06D7363;  // the C++ runtime's exception code
constexpr DWORD kGccException = 0x20474343;  // "GCC": the code this compiler's unwinder raises

struct GuardFrame {
    void* resume[5];        // __builtin_setjmp buffer
    void* chain;            // fs:[0] at the guard's start
    DWORD code;
    GuardFrame* outer;
};

thread_local GuardFrame* t_guard = nullptr;

void* seh_chain()
{
    void* head = nullptr;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}
void set_seh_chain(void* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info)
{
    GuardFrame* g = t_guard;
    if (!g || !info || !info->ExceptionRecord)
        return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code == kCxxException || code == kGccException || code == DBG_PRINTEXCEPTION_C ||
        code == 0x406D1388 /* thread naming */ || code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP)
        return EXCEPTION_CONTINUE_SEARCH;
    g->code = code ? code : 1;
    __builtin_longjmp(g->resume, 1);
}


}  // namespace

unsigned long guarded_call(void (*body)(void*), void* context)
{
    static const PVOID handler = AddVectoredExceptionHandler(1, on_exception);
    if (!handler)
        return 0xFFFFFFFFul;
    GuardFrame frame = {};
    frame.chain = seh_chain();
    frame.outer = t_guard;
    // Everything the body changes lives behind `context`; locals here are not relied on after a
    // jump back, except through the volatile frame pointer.
    GuardFrame* volatile self = &frame;
    if (__builtin_setjmp(frame.resume) == 0) {
        t_guard = self;
        body(context);
        t_guard = self->outer;
        return 0;
    }
    set_seh_chain(self->chain);
    t_guard = self->outer;
    return self->code;
}

}  // namespace qw::ext
