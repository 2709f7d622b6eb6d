// The machine-code stub of qw_call_raw (i686, Intel syntax). Frame: ebp, then the saved ebx, esi
// and edi; the arguments are copied below them. After the call ESP must equal the value kept in
// ebx (a stdcall entry pops its arguments); whatever it is, ESP is restored from ebp.
// Windows commits a thread's stack one guard page at a time, so the stub lowers ESP page by page,
// touching each page, before it copies an argument block of more than a page: a single jump over
// the guard page would fault.
#include "foundation/callstub.h"

#include <cstddef>

static_assert(sizeof(void*) == 4, "the call stub is written for 32-bit x86");
static_assert(offsetof(qw::RawCallResult, st0) == 8 && offsetof(qw::RawCallResult, has_st0) == 16,
              "offsets used by the stub");

__asm__(
    ".intel_syntax noprefix\n"
    ".text\n"
    ".globl _qw_call_raw\n"
    ".def _qw_call_raw; .scl 2; .type 32; .endef\n"
    "_qw_call_raw:\n"
    "    push ebp\n"
    "    mov ebp, esp\n"
    "    push ebx\n"
    "    push esi\n"
    "    push edi\n"
    "    mov ebx, esp\n"                 // the stack pointer a stdcall entry must come back with
    "    mov ecx, [ebp+16]\n"            // size in bytes
    "3:\n"
    "    cmp ecx, 4096\n"
    "    jb 4f\n"
    "    sub esp, 4096\n"                // one page lower, touched so the stack commits it
    "    or dword ptr [esp], 0\n"
    "    sub ecx, 4096\n"
    "    jmp 3b\n"
    "4:\n"
    "    sub esp, ecx\n"
    "    mov ecx, [ebp+16]\n"
    "    mov edi, esp\n"
    "    mov esi, [ebp+12]\n"
    "    cld\n"
    "    rep movsb\n"
    "    mov eax, [ebp+8]\n"
    "    call eax\n"
    "    xor ecx, ecx\n"
    "    cmp esp, ebx\n"
    "    sete cl\n"
    "    lea esp, [ebp-12]\n"            // restore whatever the entry did to the stack
    "    mov ebx, [ebp+20]\n"
    "    mov [ebx], eax\n"
    "    mov [ebx+4], edx\n"
    "    mov dword ptr [ebx+16], 0\n"
    "    fxam\n"                         // C3,C2,C0 = 1,0,1: ST0 is empty
    "    fnstsw ax\n"
    "    and ax, 0x4500\n"
    "    cmp ax, 0x4100\n"
    "    je 1f\n"
    "    fstp qword ptr [ebx+8]\n"
    "    mov dword ptr [ebx+16], 1\n"
    "    jmp 2f\n"
    "1:\n"
    "    fldz\n"
    "    fstp qword ptr [ebx+8]\n"
    "2:\n"
    "    mov eax, ecx\n"
    "    pop edi\n"
    "    pop esi\n"
    "    pop ebx\n"
    "    pop ebp\n"
    "    ret\n"
    ".att_syntax prefix\n");
