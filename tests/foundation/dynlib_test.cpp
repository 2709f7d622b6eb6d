// Libraries and os_callc against real entries: kernel32's stdcall exports, the C runtime's cdecl
// ones (wrongly declared to os_callc), and stdcall entries of this program for results.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "foundation/callc_results.h"
#include "foundation/foundation.h"

namespace {

// Reads ESP, so this builds for 32-bit x86 alone. Two readings compare only within one function,
// where the helper's own frame shifts both alike; volatile keeps the compiler from reusing the
// first for the second.
uintptr_t stack_pointer() {
    uintptr_t esp;
    __asm__ volatile("mov %%esp, %0" : "=r"(esp));
    return esp;
}

// A stdcall function returns a double in ST0. noinline keeps the direct call further down a real
// one, so it uses the x87 stack as well.
extern "C" __attribute__((noinline)) double __stdcall quarter_product(int a, int b) { return a * b / 4.0; }
// Ignores its arguments, but the two parameters make it pop 8 bytes, which is what the stack check
// looks at.
extern "C" __attribute__((noinline)) int __stdcall constant_word(int, int) { return 0x12345678; }
// Puts a into the high word and b into the low one, so swapped or lost halves of the result show.
extern "C" __attribute__((noinline)) long long __stdcall wide_sum(int a, int b) { return 0x100000000LL * a + b; }

// Four pages of arguments: the call has to lower the stack over several pages.
struct Pages {
    uint32_t w[4096];
};
// Sums words from both ends and the middle, so a block copied only in part would be noticed.
// Windows commits stack pages one after another through a guard page, so lowering the stack past
// one untouched can fault.
extern "C" __attribute__((noinline)) uint32_t __stdcall first_last_middle(Pages p) {
    return p.w[0] + p.w[4095] + p.w[2048];
}

struct Block {
    uint32_t w[4];
};

// The libraries are opened anew for each test. A failed ASSERT in SetUp skips the test body but
// not TearDown, which then gets the null handles the members start with.
class Dyn : public ::testing::Test {
protected:
    void SetUp() override {
        kernel32 = os_openlib("kernel32.dll", &status, &loaded);
        ASSERT_NE(kernel32, nullptr);
        msvcrt = os_openlib("msvcrt.dll", nullptr, nullptr);
        ASSERT_NE(msvcrt, nullptr);
    }
    void TearDown() override {
        os_closelib(msvcrt);
        os_closelib(kernel32);
    }
    HMODULE kernel32 = nullptr, msvcrt = nullptr;
    // Starting at -1 tells a value written by os_openlib, 0 or 1, from one it left alone.
    int status = -1, loaded = -1;
};

TEST_F(Dyn, OpenLibReportsStatus) {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(loaded, 1);
    int st = -1, ld = -1;
    // A failed load must still write both results, as 0, and not leave them at -1.
    EXPECT_EQ(os_openlib("no_such_library_qw.dll", &st, &ld), nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ld, 0);
    EXPECT_EQ(os_get_funcptr("NoSuchEntryQw", kernel32), nullptr);
    // The name exists in kernel32, so the null comes from the missing library handle.
    EXPECT_EQ(os_get_funcptr("GetTickCount", nullptr), nullptr);
    EXPECT_EQ(os_get_funcptr("GetTickCount", kernel32), reinterpret_cast<void*>(GetProcAddress(kernel32, "GetTickCount")));
}

TEST_F(Dyn, StdcallEntryWithEightBytes) {
    void* entry = os_get_funcptr("GetProcAddress", kernel32);
    const char* name = "GetTickCount";
    // The words stand in the order of the parameters, module first and then name. A pointer fits a
    // word in this 32-bit program.
    Block args{{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kernel32)),
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name))}};
    uint32_t result = 0;
    uintptr_t before = stack_pointer();
    EXPECT_EQ(os_callc(entry, &args, 8, &result, 4), 1);
    EXPECT_EQ(stack_pointer(), before);
    EXPECT_EQ(result, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetProcAddress(kernel32, "GetTickCount"))));
}

// strcmp is cdecl and leaves its 8 bytes on the stack, where a stdcall entry would pop them.
// os_callc answers 0 for that, puts ESP back and still delivers the result.
TEST_F(Dyn, CdeclEntryGivenTheSameBlockIsCaughtAndTheStackSurvives) {
    void* entry = os_get_funcptr("strcmp", msvcrt);
    Block args{{static_cast<uint32_t>(reinterpret_cast<uintptr_t>("abc")),
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>("abd"))}};
    // volatile forces a read from memory at the end, so a frame overwritten by the call would
    // show.
    volatile int sentinel = 0x5A5A5A5A;
    // 99 is not negative, so the check below passes only if the result of strcmp was stored.
    int32_t result = 99;
    uintptr_t before = stack_pointer();
    EXPECT_EQ(os_callc(entry, &args, 8, &result, 4), 0);
    EXPECT_EQ(stack_pointer(), before);
    EXPECT_LT(result, 0);
    EXPECT_EQ(sentinel, 0x5A5A5A5A);
}

TEST_F(Dyn, StdcallEntryPoppingMoreThanGivenIsCaught) {
    // MulDiv takes 12 bytes; given 8 it pops 4 bytes too many.
    void* entry = os_get_funcptr("MulDiv", kernel32);
    // The third word is the divisor. MulDiv answers -1 for a divisor of 0, and the last call asks
    // for no result, so only the stack is tested.
    Block args{{6, 7, 0, 0}};
    int32_t result = 0;
    uintptr_t before = stack_pointer();
    EXPECT_EQ(os_callc(entry, &args, 8, &result, 4), 0);
    EXPECT_EQ(stack_pointer(), before);
    EXPECT_EQ(os_callc(entry, &args, 12, &result, 0), 1);  // correctly declared: the stack holds
}

TEST_F(Dyn, ArgumentBlockOfSeveralPages) {
    // Static, so that these 16 KB are not part of the test's own frame.
    static Pages args;
    for (uint32_t i = 0; i < 4096; ++i)
        args.w[i] = i;
    uint32_t result = 0;
    uintptr_t before = stack_pointer();
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(first_last_middle), &args, sizeof args, &result, 4), 1);
    EXPECT_EQ(stack_pointer(), before);
    EXPECT_EQ(result, 0u + 4095u + 2048u);
    // Declared one word short, the entry still pops all four pages: caught, the stack restored.
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(first_last_middle), &args, sizeof args - 4, &result, 4), 0);
    EXPECT_EQ(stack_pointer(), before);
}

TEST_F(Dyn, FloatingPointAndNarrowResults) {
    // 10 and 3 serve all the calls that take this block: 10 * 3 / 4 gives 7.5, and the wide sum
    // has 10 in its high word and 3 in its low one.
    Block args{{10, 3}};
    double d = 0;
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(quarter_product), &args, 8, &d, 8), 1);
    EXPECT_DOUBLE_EQ(d, 7.5);
    // atof is cdecl: the stack check fails, the ST0 result still arrives.
    const char* text = "2.25";
    Block targ{{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text))}};
    EXPECT_EQ(os_callc(os_get_funcptr("atof", msvcrt), &targ, 4, &d, 8), 0);
    EXPECT_DOUBLE_EQ(d, 2.25);
    // An integer entry read as a double leaves no x87 value: 0.0, and the x87 stack stays sound.
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(constant_word), &args, 8, &d, 8), 1);
    EXPECT_EQ(d, 0.0);
    // 2 * 2 / 4 + 0.5 is 1.5. A register left over or popped too often by the call before would
    // spoil this plain x87 arithmetic.
    EXPECT_DOUBLE_EQ(quarter_product(2, 2) + 0.5, 1.5);

    uint16_t w = 0;
    // The size picks how much of EAX is stored; 2 bytes of 0x12345678 are the low word 0x5678.
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(constant_word), &args, 8, &w, 2), 1);
    EXPECT_EQ(w, 0x5678);
    // A 64-bit integer: EDX the high word, EAX the low.
    long long wide = 0;
    // A size of 8 means a double taken from ST0, so a 64-bit integer needs a constant of its own.
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(wide_sum), &args, 8, &wide, OS_CALLC_RESULT_INT64), 1);
    EXPECT_EQ(wide, 0xA00000003LL);

    // The second byte is a guard: a 1-byte result must write 0x78 and leave 0xEE alone.
    unsigned char b[2] = {0, 0xEE};
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(constant_word), &args, 8, b, 1), 1);
    EXPECT_EQ(b[0], 0x78);
    EXPECT_EQ(b[1], 0xEE);
}

// Refused are a null entry, a negative size, a null block with a size, and a size above the limit.
// The result keeps its 5 each time, so nothing was stored.
TEST_F(Dyn, BadCallsAnswerZeroWithoutCalling) {
    Block args{};
    int32_t result = 5;
    EXPECT_EQ(os_callc(nullptr, &args, 8, &result, 4), 0);
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(constant_word), &args, -4, &result, 4), 0);
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(constant_word), nullptr, 8, &result, 4), 0);
    // args holds only 16 bytes, so the size has to be refused before the block is copied.
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(constant_word), &args, OS_CALLC_MAX_ARGS + 4, &result, 4), 0);
    EXPECT_EQ(result, 5);
    // A null block is fine when the size is 0, and so is a null result of size 0; GetTickCount
    // takes no arguments.
    EXPECT_EQ(os_callc(os_get_funcptr("GetTickCount", kernel32), nullptr, 0, nullptr, 0), 1);
}

TEST_F(Dyn, ArgumentBlockPadsOddSizes) {
    qwstg_context* c = qwstg_begin(0);
    os_vablock* block = nullptr;
    ASSERT_EQ(os_vabuild_start(c, &block, nullptr), 1);
    // Three bytes take up four, so the pointer starts at offset 4 and the last item at 8. That
    // item is not padded at the end, so the size is 4 + 4 + 2 = 10.
    EXPECT_EQ(os_vabuild_add(c, block, 3, "abc"), 1);
    int marker = 0;
    EXPECT_EQ(os_vabuild_ptrarg(c, block, &marker), 1);
    uint16_t small = 0x0102;
    EXPECT_EQ(os_vabuild_add(c, block, 2, &small), 1);
    long size = 0;
    unsigned char* bytes = static_cast<unsigned char*>(os_vabuild_end(c, block, &size));
    ASSERT_EQ(size, 10);
    EXPECT_EQ(memcmp(bytes, "abc\0", 4), 0);
    void* addr;
    memcpy(&addr, bytes + 4, 4);
    EXPECT_EQ(addr, &marker);
    // x86 stores the low byte first, so 0x0102 begins with 0x02.
    EXPECT_EQ(bytes[8], 0x02);
    qwstg_fee(c, bytes);
    qwstg_statistics s;
    qwstg_stat(c, &s);
    // Only the bytes were freed here, so a count of 0 shows that os_vabuild_end released the
    // builder itself.
    EXPECT_EQ(s.used_blocks, 0);
    qwstg_end(c);
}

TEST_F(Dyn, ArgumentBlockFeedsTheCall) {
    qwstg_context* c = qwstg_begin(0);
    os_vablock* block;
    os_vabuild_start(c, &block, nullptr);
    int a = 9, b = 4;
    os_vabuild_add(c, block, 4, &a);
    os_vabuild_add(c, block, 4, &b);
    long size;
    void* bytes = os_vabuild_end(c, block, &size);
    double d = 0;
    // The bytes and size go to os_callc as os_vabuild_end gave them: two words, 8 bytes, and 9 * 4
    // / 4 is 9.0. The bytes are left to qwstg_end.
    EXPECT_EQ(os_callc(reinterpret_cast<void*>(quarter_product), bytes, size, &d, 8), 1);
    EXPECT_DOUBLE_EQ(d, 9.0);
    qwstg_end(c);
}

}  // namespace
