// The system's companions load from the runtime's folder only, whatever the current folder holds.
// The program copies the runtime's DLLs into a folder of their own and qwplanted.dll under every
// companion's name into another; the build copied the program itself into a host folder that holds
// no companion. Then the program runs its copy from the host folder with the planted folder
// current, once for each way the runtime loads a companion. A load by bare name would take the planted copy there (the host's own
// folder has none). Each run reports the handle the runtime answered and every module of the
// process; no module may come from the planted folder, and the planted DLL's own record of its
// loading must stay empty.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char kTriggerVariable[] = "QW_COMPANION_TRIGGER";
constexpr char kRuntimeVariable[] = "QW_COMPANION_RUNTIME";
constexpr char kReportVariable[] = "QW_COMPANION_REPORT";
constexpr char kPlantedVariable[] = "QW_PLANTED_LOADS";
constexpr unsigned long kPrivateLibrary = 0x1000;  // the database interface's private-reference flag

// Copied from bin into the runtime folder: the runtime and the companions the runs load (the Java
// library's stand-in lies in a folder of its own).
const char* const kRuntimeFiles[] = {"qwcore.dll",
                                     "qwrfeng.dll",
                                     "qwrfweb.dll",
                                     "qwODB90.dll",
                                     "qwTra90.dll",
                                     "qwxerces90.dll",
                                     "jvmstandin\\qwjvm90.dll"};
// Planted under each of these names. qwNOP90.dll names a database kind the runtime has no driver
// for; the XML companion is linked with its parser, whose library of its own is not shipped.
const char* const kPlantedNames[] = {"qwcore.dll",     "qwrfeng.dll",        "qwODB90.dll", "qwTra90.dll",
                                     "qwNOP90.dll",    "qwxerces90.dll",     "xerces-c_2_1_0.dll",
                                     "qwjvm90.dll",    "qwrtc90.dll",        "qwcmp90.dll", "qwsys90.dll",
                                     "libzorc.dll",    "qwzor90.dll"};

std::string folder_of(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string module_path(HMODULE module)
{
    char path[MAX_PATH] = "";
    const DWORD n = module ? GetModuleFileNameA(module, path, sizeof path) : 0;
    return std::string(path, n);
}

// ---- the host: one run in the copied program

template <class F>
F entry(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Makes the runtime load what the trigger names and answers the handle it gave (null for none).
HMODULE trigger(const std::string& what, const std::string& runtime)
{
    if (what == "webgrid")  // as COM loads an in-process server: its imports from its own folder first
        return LoadLibraryExA((runtime + "qwrfweb.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    HMODULE core = LoadLibraryA((runtime + "qwcore.dll").c_str());
    if (!core)
        return nullptr;
    const size_t colon = what.find(':');
    const std::string verb = what.substr(0, colon);
    const std::string name = colon == std::string::npos ? std::string() : what.substr(colon + 1);
    if (verb == "engine") {
        entry<void(__stdcall*)()>(core, "FN_RFEngineLoad")();
        return GetModuleHandleA((runtime + "qwrfeng.dll").c_str());
    }
    auto load_driver = entry<HMODULE(__stdcall*)(const char*, unsigned long*)>(core, "DBI_LoadDBInterface");
    if (verb == "driver" || verb == "private") {
        unsigned long flags = verb == "private" ? kPrivateLibrary : 0;
        return load_driver(name.c_str(), &flags);
    }
    if (verb == "preloaded") {  // a same-named module the process already holds is not the driver
        LoadLibraryA(name.c_str());
        unsigned long flags = 0;
        return load_driver(name.c_str(), &flags);
    }
    if (verb == "xml") {  // the provider is kept, and with it the companion, for the report
        IUnknown* provider = nullptr;
        entry<long(__stdcall*)(IUnknown**)>(core, "QW_CreateXMLServiceProvider")(&provider);
        return GetModuleHandleA((runtime + "qwxerces90.dll").c_str());
    }
    if (verb == "java") {
        void* vm = nullptr;
        entry<long(__stdcall*)(void*, void*)>(core, "QW_CreateJavaVM")(&vm, nullptr);
        return GetModuleHandleA((runtime + "qwjvm90.dll").c_str());
    }
    return nullptr;
}

// The host's run: the trigger, then the report. Runs before GoogleTest starts, in the copy only.
int host_run(const char* what)
{
    const char* runtime = getenv(kRuntimeVariable);
    const char* report = getenv(kReportVariable);
    if (!runtime || !report)
        return 2;
    HMODULE answered = trigger(what, runtime);
    std::ofstream out(report);
    out << "answered " << module_path(answered) << "\n";
    // Newer than the system version the tree is built for: bound by name.
    using EnumModules = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
    auto enum_modules = entry<EnumModules>(GetModuleHandleA("kernel32.dll"), "K32EnumProcessModules");
    HMODULE modules[512];
    DWORD bytes = 0;
    if (enum_modules && enum_modules(GetCurrentProcess(), modules, sizeof modules, &bytes))
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i)
            out << "module " << module_path(modules[i]) << "\n";
    char planted[4096] = "";
    GetEnvironmentVariableA(kPlantedVariable, planted, sizeof planted);
    out << "planted " << planted << "\n";
    return out.good() ? 0 : 3;
}

const int kHostRun = [] {
    if (const char* what = getenv(kTriggerVariable))
        ExitProcess(static_cast<UINT>(host_run(what)));
    return 0;
}();

// ---- the test, in bin

struct Report {
    std::string answered;
    std::vector<std::string> modules;
    std::string planted;
};

std::string lower(std::string s)
{
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

bool starts_with_folder(const std::string& path, const std::string& folder)
{
    return path.size() >= folder.size() && lstrcmpiA(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}

class Companions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bin_ = folder_of(nullptr);
        root_ = bin_ + "companion_run\\";
        runtime_ = root_ + "runtime\\";
        host_ = root_ + "host\\";
        plant_ = root_ + "plant\\";
        for (const std::string& folder : {root_, runtime_, host_, plant_})
            CreateDirectoryA(folder.c_str(), nullptr);
        for (const std::string file : kRuntimeFiles)
            ASSERT_TRUE(CopyFileA((bin_ + file).c_str(), (runtime_ + file.substr(file.find_last_of('\\') + 1)).c_str(),
                                  FALSE))
                << file;
        for (const char* name : kPlantedNames)
            ASSERT_TRUE(CopyFileA((bin_ + "companion_plant\\qwplanted.dll").c_str(), (plant_ + name).c_str(), FALSE))
                << name;
        // The build put the program's copy there (Wine does not open a running program's file).
        ASSERT_NE(GetFileAttributesA((host_ + "host.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    }

    // Runs the host copy with the planted folder current and reads its report.
    Report RunHost(const std::string& what)
    {
        const std::string report = root_ + "report.txt";
        DeleteFileA(report.c_str());
        SetEnvironmentVariableA(kTriggerVariable, what.c_str());
        SetEnvironmentVariableA(kRuntimeVariable, runtime_.c_str());
        SetEnvironmentVariableA(kReportVariable, report.c_str());
        SetEnvironmentVariableA(kPlantedVariable, nullptr);
        std::string command = "\"" + host_ + "host.exe\"";
        STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                            plant_.c_str(), &startup, &process);
        SetEnvironmentVariableA(kTriggerVariable, nullptr);
        Report r;
        EXPECT_TRUE(started) << GetLastError();
        if (!started)
            return r;
        DWORD code = 1;
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(code, 0u) << what;
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("answered ", 0) == 0)
                r.answered = line.substr(9);
            else if (line.rfind("module ", 0) == 0)
                r.modules.push_back(line.substr(7));
            else if (line.rfind("planted ", 0) == 0)
                r.planted = line.substr(8);
        }
        EXPECT_FALSE(r.modules.empty()) << what;
        return r;
    }

    void ExpectNothingPlanted(const Report& r, const std::string& what)
    {
        EXPECT_EQ(r.planted, "") << what;
        for (const std::string& m : r.modules)
            EXPECT_FALSE(starts_with_folder(m, plant_)) << what << ": " << m;
    }

    static std::string bin_, root_, runtime_, host_, plant_;
};

std::string Companions::bin_, Companions::root_, Companions::runtime_, Companions::host_, Companions::plant_;

// Each way in, and the companion that must then come from the runtime folder ("" when none is
// shipped there, so that nothing may load at all).
TEST_F(Companions, EachLoadTakesTheRuntimeFoldersCopyAndNeverTheCurrentFolders)
{
    struct Case {
        const char* what;
        const char* from_runtime;
    };
    const Case cases[] = {
        {"engine", "qwrfeng.dll"},               // the first grid's load of the engine
        {"driver:qwODB90.dll", "qwODB90.dll"},   // a connect's driver, shared reference
        {"private:qwODB90.dll", "qwODB90.dll"},  // a private reference
        {"driver:qwTra90.dll", "qwTra90.dll"},   // the trace driver
        {"driver:qwNOP90.dll", ""},              // a kind whose driver is only in the current folder
        {"xml", "qwxerces90.dll"},               // the XML companion (its parser linked in)
        {"java", "qwjvm90.dll"},                 // the Java library of the PDF export
        {"webgrid", "qwcore.dll"},               // the web grid server's runtime
    };
    for (const Case& c : cases) {
        const Report r = RunHost(c.what);
        ExpectNothingPlanted(r, c.what);
        if (*c.from_runtime) {
            bool found = false;
            for (const std::string& m : r.modules)
                found = found || lstrcmpiA(m.c_str(), (runtime_ + c.from_runtime).c_str()) == 0;
            EXPECT_TRUE(found) << c.what << ": " << c.from_runtime << " not loaded from " << runtime_;
        }
        if (std::string(c.what).rfind("driver:", 0) == 0 || std::string(c.what).rfind("private:", 0) == 0) {
            EXPECT_EQ(lower(r.answered), lower(*c.from_runtime ? runtime_ + c.from_runtime : std::string())) << c.what;
        }
    }
}

// A module of the driver's name that the process loaded from elsewhere is not taken for the
// driver: the interface loads the runtime folder's own.
TEST_F(Companions, ASameNamedModuleAlreadyLoadedIsNotTheDriver)
{
    const Report r = RunHost("preloaded:qwODB90.dll");
    EXPECT_NE(r.planted, "");  // the host did load the planted copy itself
    EXPECT_EQ(lstrcmpiA(r.answered.c_str(), (runtime_ + "qwODB90.dll").c_str()), 0) << r.answered;
}

}  // namespace
