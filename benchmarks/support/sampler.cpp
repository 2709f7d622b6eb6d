// A sampling profiler for the benchmark executables under the emulation layer, where no system
// profiler reaches the code: it starts the command line it is given, and about once a millisecond
// until the process ends stops the process's main thread, notes its instruction pointer and lets
// it go on. It then writes the samples file: a line "M <module> <base>" for each module loaded in
// the process (hex base), then "S <address> <count>" for each address met (hex). scripts/profile
// runs it and turns the addresses into functions and source lines.
// Usage: sampler <samples file> <executable> [arguments...]
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The modules of the process and their load addresses, as they stand now.
void note_modules(DWORD process_id, std::map<std::string, DWORD>& modules)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_id);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        modules[entry.szModule] = static_cast<DWORD>(reinterpret_cast<uintptr_t>(entry.modBaseAddr));
    CloseHandle(snapshot);
}

// A command line of the arguments, each quoted.
std::string command_line(int argc, char** argv, int first)
{
    std::string line;
    for (int i = first; i < argc; ++i) {
        line += '"';
        line += argv[i];
        line += "\" ";
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sampler <samples file> <executable> [arguments...]\n");
        return 2;
    }
    std::string line = command_line(argc, argv, 2);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "sampler: %s does not start (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    std::map<DWORD, unsigned long> counts;
    std::map<std::string, DWORD> modules;
    unsigned long total = 0;
    // The modules are noted again now and then: a library loaded late still gets its base.
    constexpr unsigned long kModulesEvery = 2000;
    while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
        if (SuspendThread(process.hThread) == static_cast<DWORD>(-1))
            break;
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_CONTROL;
        if (GetThreadContext(process.hThread, &context)) {
            ++counts[context.Eip];
            ++total;
        }
        ResumeThread(process.hThread);
        if (total % kModulesEvery == 1)
            note_modules(process.dwProcessId, modules);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "sampler: %s cannot be written\n", argv[1]);
        return 1;
    }
    for (const auto& [name, base] : modules)
        std::fprintf(out, "M %s %08lx\n", name.c_str(), static_cast<unsigned long>(base));
    for (const auto& [address, count] : counts)
        std::fprintf(out, "S %08lx %lu\n", static_cast<unsigned long>(address), count);
    std::fclose(out);
    std::fprintf(stderr, "sampler: %lu samples, the executable answered %lu\n", total,
                 static_cast<unsigned long>(code));
    return static_cast<int>(code);
}
