// Executables made by the runtime module itself: qwcore.dll, loaded as a host loads it, takes the
// launcher template from its own RCDATA 1000, and the executable it makes carries the
// application's library behind the launcher, found again through the trailer. The signatures
// come from the front door, the code from the module.
#include "tests/libfiles/fixture.h"

namespace {

using libtest::Bytes;
using libtest::u32_at;

template <class F>
F entry_of(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The entries of qwcore.dll that a build and a reader call.
struct Runtime {
    HMODULE module = nullptr;
    decltype(&qwstg_begin) begin = nullptr;
    decltype(&qwstg_end) end = nullptr;
    decltype(&LMI_CreateExecutable) create_executable = nullptr;
    decltype(&LMI_CloseExecutable) close_executable = nullptr;
    decltype(&LMI_OpenLibrary) open_library = nullptr;
    decltype(&LMI_CloseLibrary) close_library = nullptr;
    decltype(&LMI_OpenEntry) open_entry = nullptr;
    decltype(&LMI_WriteEntry) write_entry = nullptr;
    decltype(&LMI_ReadEntry) read_entry = nullptr;
    decltype(&LMI_CloseEntry) close_entry = nullptr;

    bool load()
    {
        module = LoadLibraryA("qwcore.dll");
        if (!module) return false;
        begin = entry_of<decltype(begin)>(module, "qwstg_begin");
        end = entry_of<decltype(end)>(module, "qwstg_end");
        create_executable = entry_of<decltype(create_executable)>(module, "LMI_CreateExecutable");
        close_executable = entry_of<decltype(close_executable)>(module, "LMI_CloseExecutable");
        open_library = entry_of<decltype(open_library)>(module, "LMI_OpenLibrary");
        close_library = entry_of<decltype(close_library)>(module, "LMI_CloseLibrary");
        open_entry = entry_of<decltype(open_entry)>(module, "LMI_OpenEntry");
        write_entry = entry_of<decltype(write_entry)>(module, "LMI_WriteEntry");
        read_entry = entry_of<decltype(read_entry)>(module, "LMI_ReadEntry");
        close_entry = entry_of<decltype(close_entry)>(module, "LMI_CloseEntry");
        return begin && end && create_executable && close_executable && open_library && close_library &&
               open_entry && write_entry && read_entry && close_entry;
    }
};

class RuntimeModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rt.load()) << "qwcore.dll and its entries, error " << GetLastError();
        storage = rt.begin(0);
        ASSERT_NE(storage, nullptr);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        target = std::string(temp) + "qwlib_runtime_" + std::to_string(GetCurrentProcessId()) + ".exe";
        DeleteFileA(target.c_str());
    }
    void TearDown() override
    {
        DeleteFileA(target.c_str());
        DeleteFileA((target + ".tmp").c_str());
        if (storage) rt.end(storage);
        if (rt.module) FreeLibrary(rt.module);
    }

    void write(LMI_LIBRARY* lib, const char* name, const std::string& content)
    {
        ASSERT_EQ(rt.open_entry(lib, name, LMI_MODE_WRITE, nullptr), LMI_OK) << name;
        ASSERT_EQ(rt.write_entry(lib, content.data(), static_cast<long>(content.size())),
                  static_cast<long>(content.size()));
        ASSERT_EQ(rt.close_entry(lib), LMI_OK);
    }
    std::string read(LMI_LIBRARY* lib, const char* name)
    {
        if (rt.open_entry(lib, name, LMI_MODE_READ, nullptr) != LMI_OK) return "<absent>";
        std::string out;
        char buffer[700];
        long n;
        while ((n = rt.read_entry(lib, buffer, sizeof buffer)) > 0) out.append(buffer, n);
        rt.close_entry(lib);
        return n == 0 ? out : "<error " + std::to_string(n) + ">";
    }

    Runtime rt;
    qwstg_context* storage = nullptr;
    std::string target;
};

TEST_F(RuntimeModule, ExecutableIsTheLauncherWithTheLibraryBehindIt)
{
    // The launcher built beside the runtime is what qwcore keeps as template 0.
    const Bytes launcher = libtest::file_bytes("qwlaunch.exe");
    ASSERT_GT(launcher.size(), 0x40u) << "qwlaunch.exe beside the test";

    LMI_BUILD_REQUEST_HEAD request = {0, 0, target.c_str(), "source.qwl"};
    LMI_LIBRARY* exe = rt.create_executable(storage, &request, 0);
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(libtest::file_bytes(target), launcher) << "the template as it stands, before the library";
    const std::string application = libtest::pattern(1300, 5);
    write(exe, "ob.exe", "\x01" "app.apl");
    write(exe, "App.APL", application);
    ASSERT_EQ(rt.close_executable(exe), LMI_OK);
    EXPECT_EQ(GetFileAttributesA((target + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // Launcher, library, trailer. The library: header; one directory block, written once for
    // both entries when the executable is closed; two entry blocks; 1 + 3 data blocks.
    const Bytes b = libtest::file_bytes(target);
    const size_t base = launcher.size();
    ASSERT_GE(b.size(), base + 512 * 2);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + base), launcher);
    EXPECT_EQ(std::string(b.begin() + base, b.begin() + base + 4), "HDR*");
    EXPECT_EQ(u32_at(b, base + 36), 2u) << "entry count";
    const uint32_t count = u32_at(b, base + 24);
    EXPECT_EQ(count, 1u + 1u + 2u + 4u);
    EXPECT_EQ(b.size(), base + 512u * count + 512u);
    EXPECT_EQ(std::string(b.end() - 512, b.end() - 508), "TRL*");
    EXPECT_EQ(u32_at(b, b.size() - 508), base) << "the trailer's offset of HDR*";
    EXPECT_EQ(u32_at(b, b.size() - 504), count);

    // The image still maps (the loader ignores what follows its last section), and the runtime
    // finds the library through the trailer while the image is mapped, as a running launcher is.
    HMODULE image = LoadLibraryExA(target.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr) << "error " << GetLastError();
    LMI_LIBRARY* lib = rt.open_library(storage, target.c_str(), LMI_MODE_READ, 0);
    EXPECT_NE(lib, nullptr);
    if (lib) {
        EXPECT_EQ(read(lib, "ob.exe"), "\x01" "app.apl");
        EXPECT_EQ(read(lib, "app.apl"), application);
        EXPECT_EQ(rt.close_library(lib), LMI_OK);
    }
    FreeLibrary(image);
}

TEST_F(RuntimeModule, MissingTemplateLeavesNothingBehind)
{
    LMI_BUILD_REQUEST_HEAD request = {0, 1, target.c_str(), nullptr};  // qwcore has no RCDATA 1001
    EXPECT_EQ(rt.create_executable(storage, &request, 0), nullptr);
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((target + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
