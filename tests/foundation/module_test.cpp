// qwcore.dll as hosts load it: its load routine runs, the foundation's entries resolve by name and
// by their fixed ordinals, and they work through the library's own state.
#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>

#include "foundation/foundation.h"

namespace {

// Loads qwcore.dll once for the suite and calls its entries through pointers looked up by name,
// while the Process tests call their functions directly. The handle is shared by the suite's
// tests, and each of them asserts it first, because a failed load leaves it null and no usable
// entry could be looked up.
class Module : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module = LoadLibraryA("qwcore.dll"); }
    static void TearDownTestSuite() {
        if (module)
            FreeLibrary(module);
    }
    template <class F>
    static F entry(const char* name) {
        // F must spell out the entry's exact signature and calling convention, since the cast
        // through void* checks neither; a name that is not exported gives null.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    static HMODULE module;
};
HMODULE Module::module = nullptr;

TEST_F(Module, LoadsAndExportsByOrdinal) {
    ASSERT_NE(module, nullptr);
    struct {
        const char* name;
        WORD ordinal;
    } fixed[] = {{"QwHeap_malloc", 1}, {"qwstg_begin", 20}, {"rt_get_current_this", 100},
                 {"shlist_new", 120}, {"shhash_new", 160}, {"os_callc", 367}, {"_sh_dbg_out", 331}};
    for (auto& f : fixed) {
        FARPROC by_name = GetProcAddress(module, f.name);
        // Checked before the comparison because two failed lookups would both be null and compare
        // equal. MAKEINTRESOURCEA puts the number in the pointer's low word, which GetProcAddress
        // takes as an ordinal.
        EXPECT_NE(by_name, nullptr) << f.name;
        EXPECT_EQ(by_name, GetProcAddress(module, MAKEINTRESOURCEA(f.ordinal))) << f.name;
    }
}

TEST_F(Module, TaskSlotsMadeAtLoadWork) {
    ASSERT_NE(module, nullptr);
    auto move = entry<void(QWAPI*)(void*)>("rt_move_thread");
    auto current = entry<void*(QWAPI*)()>("rt_get_current_this");
    auto set_info = entry<void(QWAPI*)(int, void*)>("rt_set_current_task_info");
    auto get_info = entry<void*(QWAPI*)(int)>("rt_get_current_task_info");
    auto clear = entry<void(QWAPI*)()>("rt_clear_thread");
    // Only the address counts: it is a recognisable pointer for the current task and for slot 0.
    int session = 0;
    move(&session);
    set_info(0, &session);
    EXPECT_EQ(current(), &session);
    EXPECT_EQ(get_info(0), &session);
    clear();
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(get_info(0), nullptr);
}

TEST_F(Module, StorageThroughTheLibrary) {
    ASSERT_NE(module, nullptr);
    auto begin = entry<qwstg_context*(QWAPI*)(unsigned long)>("qwstg_begin");
    auto strdup_ = entry<char*(QWAPI*)(qwstg_context*, const char*, qwstg_subpool*)>("qwstg_strdup");
    auto end = entry<void(QWAPI*)(qwstg_context*)>("qwstg_end");
    auto get_intl = entry<void(QWAPI*)(QWSHR_INTL*)>("qwshr_get_intl");
    qwstg_context* c = begin(0);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(strdup_(c, "through the DLL", nullptr), "through the DLL");
    end(c);
    QWSHR_INTL intl{};
    get_intl(&intl);
    EXPECT_NE(intl.sDecimal[0], '\0');  // read at load
}

TEST(Process, FloatingPointSignalLetsTheProcessGoOn) {
    os_process_fpe_install();
    // The C runtime resets SIGFPE to its default action before calling a handler, so one raise
    // alone would not show the reinstall.
    raise(SIGFPE);
    raise(SIGFPE);  // the handler installed itself again
    SUCCEED();
}

TEST(Process, InstanceAndNewShellFlag) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    os_process_init(self);
    EXPECT_EQ(os_get_instance(), self);
    EXPECT_EQ(osNewShell, 1);  // every supported Windows is version 4 or later
}

}  // namespace
