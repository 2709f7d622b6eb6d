// Companion libraries load from the runtime's own folder: with the current folder set to one that
// holds a same-named other copy and a probe found only there, the copy beside the module is taken,
// the current folder's never, through the static library and through qwcore.dll alike.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/foundation.h"
#include "foundation/companions.h"
#include "tests/support/file_bytes.h"

namespace {

using OpenCompanion = HMODULE(__stdcall*)(const char*);

std::string folder_of(HMODULE module)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

int identity(HMODULE module)
{
    auto probe = reinterpret_cast<int(__cdecl*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "probe_identity")));
    return probe ? probe() : -1;
}

class Companion : public ::testing::Test {
protected:
    void SetUp() override
    {
        char saved[MAX_PATH];
        ASSERT_NE(GetCurrentDirectoryA(sizeof saved, saved), 0u);
        saved_ = saved;
        bin_ = folder_of(nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA((bin_ + "cwd_probe").c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(saved_.c_str()); }

    // The probe loaded through open, checked and released: its identity and whether it came from bin.
    void ExpectBesideCopy(OpenCompanion open)
    {
        HMODULE m = open("qwprobe_companion.dll");
        ASSERT_NE(m, nullptr) << GetLastError();
        EXPECT_EQ(identity(m), 1);
        EXPECT_EQ(lstrcmpiA(folder_of(m).c_str(), bin_.c_str()), 0) << folder_of(m);
        FreeLibrary(m);
        SetLastError(0);
        EXPECT_EQ(open("qwprobe_current_only.dll"), nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }

    std::string saved_;
    std::string bin_;
};

TEST_F(Companion, TakesTheCopyBesideTheModuleNeverTheCurrentFolders)
{
    // The platform's own search does look in the current folder: the probe found only there loads.
    HMODULE plain = LoadLibraryA("qwprobe_current_only.dll");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(identity(plain), 3);
    FreeLibrary(plain);

    ExpectBesideCopy(os_open_companion);
}

TEST_F(Companion, ThroughTheRuntimeModule)
{
    HMODULE core = LoadLibraryA((bin_ + "qwcore.dll").c_str());
    ASSERT_NE(core, nullptr);
    auto open = reinterpret_cast<OpenCompanion>(
        reinterpret_cast<void*>(GetProcAddress(core, "os_open_companion")));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(open), reinterpret_cast<void*>(GetProcAddress(core, MAKEINTRESOURCEA(368))));
    ExpectBesideCopy(open);
    FreeLibrary(core);
}

// A companion that is not in the runtime's folder: null, the system's "module not found", and a
// trace line naming the full path tried.
TEST_F(Companion, AMissingCompanionIsTracedWithTheFullPathTried)
{
    qwstg_context* c = qwstg_begin(0);
    sh_dbg_channel* ch = sh_dbg_init(c);
    char log[MAX_PATH];
    GetTempPathA(MAX_PATH, log);
    strcat(log, "qw_companion_test.dbg");
    DeleteFileA(log);
    sh_dbg_outfile(ch, log);
    sh_dbg_header(ch, 0);
    sh_dbg_set(ch, 0);
    sh_dbg_on(ch);
    SetLastError(0);
    EXPECT_EQ(os_open_companion("qwprobe_missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    sh_dbg_close(ch);
    qwstg_end(c);
    EXPECT_EQ(qwt::file_bytes(log), "Cannot load companion library " + bin_ + "qwprobe_missing.dll (error 126)\n");
    DeleteFileA(log);
}

// Only the runtime folder's copy counts as loaded: the current folder's same-named module, loaded
// by the program itself, is not that companion.
TEST_F(Companion, ALoadedModuleCountsOnlyFromTheRuntimesFolder)
{
    HMODULE planted = LoadLibraryA((bin_ + "cwd_probe\\qwprobe_companion.dll").c_str());
    ASSERT_NE(planted, nullptr);
    ASSERT_EQ(identity(planted), 2);
    EXPECT_EQ(os_loaded_companion("qwprobe_companion.dll"), nullptr);
    HMODULE beside = os_open_companion("qwprobe_companion.dll");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(identity(beside), 1);
    EXPECT_EQ(os_loaded_companion("qwprobe_companion.dll"), beside);
    FreeLibrary(beside);
    FreeLibrary(planted);
    EXPECT_EQ(os_loaded_companion("cwd_probe\\qwprobe_companion.dll"), nullptr);
}

TEST_F(Companion, RefusesNamesWithAFolderOrDrive)
{
    const char* names[] = {nullptr,
                           "",
                           "..\\qwprobe_companion.dll",
                           "cwd_probe\\qwprobe_companion.dll",
                           "cwd_probe/qwprobe_companion.dll",
                           "c:qwprobe_companion.dll",
                           "\\\\server\\share\\qwprobe_companion.dll"};
    for (const char* name : names) {
        SetLastError(0);
        EXPECT_EQ(os_open_companion(name), nullptr) << (name ? name : "(null)");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << (name ? name : "(null)");
    }
}

}  // namespace
