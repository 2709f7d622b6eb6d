// Class-library files beside one plain file holding the same bytes: writing N entries of 4 KB into
// a new library (created, opened, written entry by entry, closed) against writing the same N
// pieces of 4 KB to a new file; reading them all back against reading that file piece by piece.
// Run at 1,000 and 10,000 entries: the two rows of the write show whether it stays linear.
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <string>
#include <vector>

#include "objects/libfiles.h"

namespace {

constexpr size_t kEntryBytes = 4096;

std::string TempPath(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "qwbench_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

const std::vector<char>& Content()
{
    static std::vector<char> bytes = [] {
        std::vector<char> b(kEntryBytes);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31 + i / 7);
        return b;
    }();
    return bytes;
}

std::string EntryName(long i) { return "e" + std::to_string(i) + ".udo"; }

qwstg_context* Storage()
{
    static qwstg_context* storage = qwstg_begin(0);
    return storage;
}

void WriteLibrary(const std::string& path, long entries)
{
    DeleteFileA(path.c_str());
    LMI_CreateLibrary(Storage(), path.c_str(), nullptr);
    LMI_LIBRARY* lib = LMI_OpenLibrary(Storage(), path.c_str(), LMI_MODE_WRITE, 0);
    for (long i = 0; i < entries; ++i) {
        LMI_OpenEntry(lib, EntryName(i).c_str(), LMI_MODE_WRITE, nullptr);
        LMI_WriteEntry(lib, Content().data(), static_cast<long>(kEntryBytes));
        LMI_CloseEntry(lib);
    }
    LMI_CloseLibrary(lib);
}

void WritePlain(const std::string& path, long entries)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    for (long i = 0; i < entries; ++i) WriteFile(file, Content().data(), kEntryBytes, &done, nullptr);
    CloseHandle(file);
}

void LibraryWrite(benchmark::State& state)
{
    std::string path = TempPath("write.qwl");
    for (auto _ : state) WriteLibrary(path, static_cast<long>(state.range(0)));
    DeleteFileA(path.c_str());
}

void PlainWrite(benchmark::State& state)
{
    std::string path = TempPath("write.bin");
    for (auto _ : state) WritePlain(path, static_cast<long>(state.range(0)));
    DeleteFileA(path.c_str());
}

void LibraryRead(benchmark::State& state)
{
    long entries = static_cast<long>(state.range(0));
    std::string path = TempPath("read.qwl");
    WriteLibrary(path, entries);
    std::vector<char> buffer(kEntryBytes);
    for (auto _ : state) {
        LMI_LIBRARY* lib = LMI_OpenLibrary(Storage(), path.c_str(), LMI_MODE_READ, 0);
        long total = 0;
        for (long i = 0; i < entries; ++i) {
            LMI_OpenEntry(lib, EntryName(i).c_str(), LMI_MODE_READ, nullptr);
            total += LMI_ReadEntry(lib, buffer.data(), static_cast<long>(kEntryBytes));
            LMI_CloseEntry(lib);
        }
        LMI_CloseLibrary(lib);
        benchmark::DoNotOptimize(total);
    }
    DeleteFileA(path.c_str());
}

void PlainRead(benchmark::State& state)
{
    long entries = static_cast<long>(state.range(0));
    std::string path = TempPath("read.bin");
    WritePlain(path, entries);
    std::vector<char> buffer(kEntryBytes);
    for (auto _ : state) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        long total = 0;
        DWORD done = 0;
        for (long i = 0; i < entries; ++i) {
            ReadFile(file, buffer.data(), kEntryBytes, &done, nullptr);
            total += static_cast<long>(done);
        }
        CloseHandle(file);
        benchmark::DoNotOptimize(total);
    }
    DeleteFileA(path.c_str());
}

}  // namespace

QW_BENCHMARK_PAIR(LMI_WriteEntry, LibraryWrite, PlainWrite, "one plain file written with the same 4 KB pieces")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
QW_BENCHMARK_PAIR(LMI_ReadEntry, LibraryRead, PlainRead, "one plain file read in the same 4 KB pieces")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
