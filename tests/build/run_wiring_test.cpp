// The run life cycle through qwcore.dll as a host loads it (LoadLibrary, GetProcAddress): the
// DLL's own wiring, not a test's, fills the rows a run needs, so a run start brings up the
// library cache, a run stop ends it, and a session ended in mid-run still closes its libraries.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "objects/libfiles.h"
#include "objects/objects.h"
#include "interpreter/interpreter.h"

namespace {

// The runtime's entries, typed by the headers that declare them.
struct Runtime {
    HMODULE module = LoadLibraryA("qwcore.dll");
    template <class F>
    F entry(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    decltype(&qwstg_begin) begin = entry<decltype(&qwstg_begin)>("qwstg_begin");
    decltype(&qwstg_end) end = entry<decltype(&qwstg_end)>("qwstg_end");
    decltype(&ob_mgr_init) init = entry<decltype(&ob_mgr_init)>("ob_mgr_init");
    decltype(&ob_mgr_terminate) terminate = entry<decltype(&ob_mgr_terminate)>("ob_mgr_terminate");
    decltype(&rt_start_run) start_run = entry<decltype(&rt_start_run)>("rt_start_run");
    decltype(&rt_stop_run) stop_run = entry<decltype(&rt_stop_run)>("rt_stop_run");
    decltype(&LMI_CreateLibrary) create_library = entry<decltype(&LMI_CreateLibrary)>("LMI_CreateLibrary");
    decltype(&LMI_OpenRuntimeLibrary) open_library = entry<decltype(&LMI_OpenRuntimeLibrary)>(
        "LMI_OpenRuntimeLibrary");

    ~Runtime()
    {
        if (module)
            FreeLibrary(module);
    }
    bool complete() const
    {
        return module && begin && end && init && terminate && start_run && stop_run && create_library &&
               open_library;
    }
};

bool file_is_free(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

std::string temp_library(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + name;
    DeleteFileA(path.c_str());
    return path;
}

TEST(RunWiring, RunStartAndStopBringTheLibraryCacheUpAndDown)
{
    Runtime rt;
    ASSERT_TRUE(rt.complete());
    qwstg_context* storage = rt.begin(0);
    ASSERT_NE(storage, nullptr);
    obthis* s = rt.init(nullptr, storage);
    ASSERT_NE(s, nullptr);

    EXPECT_EQ(s->library_cache, nullptr);
    ASSERT_EQ(rt.start_run(s), 1);
    EXPECT_NE(s->library_cache, nullptr) << "the run start starts the library cache";
    const std::string path = temp_library("qw_run_wiring.qwl");
    ASSERT_EQ(rt.create_library(storage, path.c_str(), nullptr), LMI_OK);
    ASSERT_NE(rt.open_library(s, storage, path.c_str()), nullptr);
    EXPECT_FALSE(file_is_free(path)) << "held by the run's cache";
    EXPECT_EQ(rt.stop_run(s), 1);
    EXPECT_EQ(s->library_cache, nullptr) << "the run stop stops it";
    EXPECT_TRUE(file_is_free(path));

    // A session ended while its run still holds libraries closes them through its wired row.
    ASSERT_EQ(rt.start_run(s), 1);
    ASSERT_NE(rt.open_library(s, storage, path.c_str()), nullptr);
    EXPECT_FALSE(file_is_free(path));
    rt.terminate(s);
    EXPECT_TRUE(file_is_free(path));

    rt.end(storage);
    DeleteFileA(path.c_str());
}

}  // namespace
