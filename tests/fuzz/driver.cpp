// qw_fuzz: seeded mutations of the readers' valid inputs through the shipped DLLs' exports.
//
//   qw_fuzz [READER...] [--inputs N] [--seed S] [--timeout MS] [--out FOLDER]
//   qw_fuzz READER --replay FILE          one saved input, its fault as the exit code
//   qw_fuzz READER --minimize FILE        the smallest input left that still shows the fault
//   qw_fuzz --list
//
// Every input lies at the end of a committed page with a no-access page behind it and runs on a
// worker thread under a time limit; the shared heap's fill and guard checks are on when the
// environment sets QW_HEAP_FILL=1 and QW_HEAP_CHECK=1 (scripts/fuzz and CTest do). A batch of
// inputs runs twice and the heap's blocks are counted around the second run: a reader that keeps
// anything per input is a leak. A crash, an over-read (a fault in the no-access page), a hang,
// a heap check's report or a leak saves the input in the out folder, names it, and ends the run
// with exit code 1; a clean run prints a table of the readers and exits 0. The generator is a
// fixed linear congruential one: the same seed gives the same inputs on every machine.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/process.h"
#include "foundation/storage.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/file_bytes.h"

using qwfuzz::Reader;

namespace {

enum Fault { kClean = 0, kCrash = 10, kOverRead = 11, kHang = 12, kHeapCheck = 13, kLeak = 14 };

const char* fault_name(int fault)
{
    switch (fault) {
    case kCrash:
        return "crash";
    case kOverRead:
        return "over-read";
    case kHang:
        return "hang";
    case kHeapCheck:
        return "heap check";
    case kLeak:
        return "leak";
    default:
        return "clean";
    }
}

struct Random {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    size_t below(size_t n) { return n ? next() % n : 0; }
};

std::string mutate(Random& r, const std::vector<std::string>& seeds, const char* const* words)
{
    std::string text = seeds[r.below(seeds.size())];
    static const unsigned char kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE};
    size_t word_count = 0;
    while (words && words[word_count])
        ++word_count;
    const int edits = 1 + static_cast<int>(r.below(r.below(2) ? 3 : 8));
    for (int e = 0; e < edits; ++e) {
        const size_t at = r.below(text.size() + 1);
        switch (r.below(9)) {
        case 0:
            if (word_count) {
                text.insert(at, words[r.below(word_count)]);
                break;
            }
            [[fallthrough]];
        case 1:
            if (at < text.size())
                text.erase(at, 1 + r.below(8));
            break;
        case 2:
            if (at < text.size())
                text[at] = static_cast<char>(text[at] ^ (1u << r.below(8)));
            break;
        case 3:
            if (at < text.size())
                text[at] = static_cast<char>(kEdges[r.below(sizeof kEdges)]);
            break;
        case 4:
            text.resize(at);
            break;
        case 5: {
            // A 32-bit count or length of an edge value, in either byte order.
            static const uint32_t kWords[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
            const uint32_t v = kWords[r.below(sizeof kWords / sizeof *kWords)];
            char b[4];
            for (int i = 0; i < 4; ++i)
                b[i] = static_cast<char>(r.below(2) ? v >> (8 * i) : v >> (24 - 8 * i));
            if (at + 4 <= text.size())
                memcpy(&text[at], b, 4);
            else
                text.insert(at, b, 4);
            break;
        }
        case 6:
            if (at < text.size()) {
                const size_t n = 1 + r.below(16);
                text.insert(at, text.substr(at, n));
            }
            break;
        case 7: {
            const std::string& other = seeds[r.below(seeds.size())];
            const size_t from = r.below(other.size() + 1);
            text.insert(at, other.substr(from, r.below(32)));
            break;
        }
        default:
            text.insert(at, 1, static_cast<char>(r.below(256)));
            break;
        }
    }
    return text;
}

// ---- the input's pages: its last byte the last before a no-access page

struct Guarded {
    unsigned char* region = nullptr;
    size_t region_size = 0;
    unsigned char* guard = nullptr;
    size_t page = 4096;
};
Guarded g_pages;

const unsigned char* place(const std::string& input, bool text, size_t* size)
{
    if (g_pages.region)
        VirtualFree(g_pages.region, 0, MEM_RELEASE);
    const size_t n = input.size() + (text ? 1 : 0);
    const size_t body = (n + g_pages.page - 1) / g_pages.page * g_pages.page + (n ? 0 : g_pages.page);
    g_pages.region_size = body + g_pages.page;
    g_pages.region = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, g_pages.region_size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!g_pages.region) {
        fprintf(stderr, "qw_fuzz: no pages for an input of %lu bytes\n", static_cast<unsigned long>(n));
        ExitProcess(2);
    }
    g_pages.guard = g_pages.region + body;
    DWORD old = 0;
    VirtualProtect(g_pages.guard, g_pages.page, PAGE_NOACCESS, &old);
    unsigned char* at = g_pages.guard - n;
    memcpy(at, input.data(), input.size());
    if (text)
        at[input.size()] = 0;
    *size = input.size();
    return at;
}

// ---- the run's state, for the fault handler

std::string g_out = "fuzz-findings";

// The out folder with every folder above it that is missing (a fresh build has no artifacts yet).
// No allocation: a fault's report calls it too.
void make_out_folder()
{
    char path[MAX_PATH];
    lstrcpynA(path, g_out.c_str(), sizeof path);
    for (char* p = path + 1; *p; ++p)
        if (*p == '\\' || *p == '/') {
            const char kept = *p;
            *p = '\0';
            CreateDirectoryA(path, nullptr);
            *p = kept;
        }
    CreateDirectoryA(path, nullptr);
}
const Reader* g_reader = nullptr;
std::string g_input;
std::string g_heap_text;
bool g_replay = false;  // a child of --minimize: report by exit code only
volatile LONG g_reporting = 0;

std::string hex_of(const std::string& bytes, size_t most)
{
    std::string out;
    char b[8];
    for (size_t i = 0; i < bytes.size() && i < most; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    if (bytes.size() > most)
        out += "...";
    return out;
}

[[noreturn]] void report(int fault, const char* detail)
{
    if (InterlockedExchange(&g_reporting, 1))
        for (;;)
            Sleep(1000);
    if (!g_replay) {
        make_out_folder();
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s\\%s-%s-%08lx.bin", g_out.c_str(), g_reader ? g_reader->name : "none",
                 fault == kOverRead    ? "overread"
                 : fault == kHeapCheck ? "heapcheck"
                                       : fault_name(fault),
                 static_cast<unsigned long>(GetTickCount()));
        if (FILE* f = fopen(name, "wb")) {
            fwrite(g_input.data(), 1, g_input.size(), f);
            fclose(f);
        }
        printf("qw_fuzz: %s in %s (%s) on an input of %lu bytes, saved as %s\n  \"%s\"\n", fault_name(fault),
               g_reader ? g_reader->name : "?", detail, static_cast<unsigned long>(g_input.size()), name,
               hex_of(g_input, 400).c_str());
        fflush(stdout);
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(fault));
    for (;;)
        Sleep(1000);
}

// "module+offset" of a code address, for addr2line.
std::string place_of(const void* address)
{
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    char text[MAX_PATH + 32];
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(address), &module) &&
        GetModuleFileNameA(module, path, sizeof path)) {
        const char* name = strrchr(path, '\\');
        snprintf(
            text, sizeof text, "%s+0x%lx", name ? name + 1 : path,
            static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
        return text;
    }
    snprintf(text, sizeof text, "%p", address);
    return text;
}

// The return addresses into the system's own modules found on the faulting stack, innermost first.
std::string callers_of(const CONTEXT* context)
{
    std::string out;
    const auto* at = reinterpret_cast<const DWORD*>(context->Esp);
    MEMORY_BASIC_INFORMATION m{};
    if (!VirtualQuery(at, &m, sizeof m))
        return out;
    const auto* end = reinterpret_cast<const DWORD*>(static_cast<const char*>(m.BaseAddress) + m.RegionSize);
    int found = 0;
    for (; at < end && found < 8; ++at) {
        const std::string p = place_of(reinterpret_cast<const void*>(*at));
        if (p.rfind("qw", 0) == 0) {
            out += (found++ ? " " : "") + p;
        }
    }
    return out;
}

LONG WINAPI on_fault(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    char detail[600];
    const std::string where = place_of(e->ExceptionAddress) + ", called from " + callers_of(info->ContextRecord);
    if (e->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e->NumberParameters >= 2) {
        const auto* address = reinterpret_cast<const unsigned char*>(e->ExceptionInformation[1]);
        const bool in_guard = g_pages.guard && address >= g_pages.guard && address < g_pages.guard + g_pages.page;
        snprintf(detail, sizeof detail, "%s of %p at %s", e->ExceptionInformation[0] ? "write" : "read",
                 static_cast<const void*>(address), where.c_str());
        report(in_guard ? kOverRead : kCrash, detail);
    }
    snprintf(detail, sizeof detail, "exception %08lx at %s", static_cast<unsigned long>(e->ExceptionCode),
             where.c_str());
    report(kCrash, detail);
}

// The heap's checks report through the assertion box: answered here, and the input is at fault.
int QWAPI on_box(const char* text, const char*, unsigned int)
{
    g_heap_text = text ? text : "";
    report(kHeapCheck, g_heap_text.c_str());
}

long heap_blocks()
{
    qwstg_statistics s{};
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

// ---- the worker: the reader's calls on a thread of their own, under the time limit

struct Work {
    enum Kind { kSetup, kRead, kTeardown, kQuit } kind;
    std::string input;
};

HANDLE g_go = nullptr, g_done = nullptr;
Work g_work;
std::vector<std::string> g_seeds;
DWORD g_timeout = 10000;

void pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

DWORD WINAPI worker(void*)
{
    for (;;) {
        WaitForSingleObject(g_go, INFINITE);
        switch (g_work.kind) {
        case Work::kSetup:
            g_seeds = g_reader->setup();
            break;
        case Work::kRead: {
            size_t size = 0;
            const unsigned char* bytes = place(g_work.input, g_reader->text, &size);
            g_reader->read(bytes, size);
            break;
        }
        case Work::kTeardown:
            if (g_reader->teardown)
                g_reader->teardown();
            break;
        case Work::kQuit:
            SetEvent(g_done);
            return 0;
        }
        pump();
        SetEvent(g_done);
    }
}

void run(Work::Kind kind, const std::string& input = std::string())
{
    g_work.kind = kind;
    g_work.input = input;
    g_input = input;
    SetEvent(g_go);
    if (WaitForSingleObject(g_done, kind == Work::kRead ? g_timeout : 60000) != WAIT_OBJECT_0) {
        char detail[64];
        snprintf(detail, sizeof detail, "no answer within %lu ms", static_cast<unsigned long>(g_timeout));
        report(kHang, detail);
    }
}

// One input read twice after a first read: the blocks the later reads keep (0 when none).
long leak_of(const std::string& input)
{
    run(Work::kRead, input);
    const long before = heap_blocks();
    run(Work::kRead, input);
    run(Work::kRead, input);
    return heap_blocks() - before;
}

const Reader* find_reader(const char* name)
{
    for (const Reader& r : qwfuzz::readers())
        if (_stricmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

std::string read_file(const char* path, bool* ok)
{
    *ok = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    return *ok ? qwt::file_bytes(path) : std::string();
}

// The input's fault in a child process of this program (a crash ends only the child).
int child_fault(const char* self, const Reader& reader, const std::string& input, const std::string& path)
{
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
    }
    std::string command = std::string("\"") + self + "\" " + reader.name + " --replay \"" + path +
                          "\" --timeout " + std::to_string(g_timeout);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// Removes pieces, halving their size down to one byte, while the child still shows the fault.
std::string minimize(const char* self, const Reader& reader, std::string input, int fault, const std::string& path)
{
    for (size_t piece = input.size() / 2; piece >= 1; piece /= 2) {
        for (size_t at = 0; at < input.size();) {
            std::string smaller = input.substr(0, at) +
                                  input.substr(at + piece < input.size() ? at + piece : input.size());
            if (smaller.size() < input.size() && child_fault(self, reader, smaller, path) == fault)
                input = smaller;
            else
                at += piece;
        }
    }
    return input;
}

void usage()
{
    fputs("usage: qw_fuzz [READER...] [--inputs N] [--seed S] [--timeout MS] [--out FOLDER]\n"
          "       qw_fuzz READER --replay FILE | --minimize FILE\n"
          "       qw_fuzz --list\n",
          stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    unsigned long inputs = 2000, seed = 20261230;
    const char* replay = nullptr;
    const char* minimize_file = nullptr;
    std::vector<const Reader*> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                exit(2);
            }
            return argv[++i];
        };
        if (a == "--inputs") {
            inputs = strtoul(value(), nullptr, 10);
        } else if (a == "--seed") {
            seed = strtoul(value(), nullptr, 10);
        } else if (a == "--timeout") {
            g_timeout = strtoul(value(), nullptr, 10);
        } else if (a == "--out") {
            g_out = value();
        } else if (a == "--replay") {
            replay = value();
        } else if (a == "--minimize") {
            minimize_file = value();
        } else if (a == "--list") {
            for (const Reader& r : qwfuzz::readers())
                printf("%s%s\n", r.name, r.planted ? " (planted fault, for the driver's own test)" : "");
            return 0;
        } else if (const Reader* r = find_reader(a.c_str())) {
            chosen.push_back(r);
        } else {
            fprintf(stderr, "qw_fuzz: no reader named %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    if (chosen.empty())
        for (const Reader& r : qwfuzz::readers())
            if (!r.planted)
                chosen.push_back(&r);
    if ((replay || minimize_file) && chosen.size() != 1) {
        usage();
        return 2;
    }

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    g_pages.page = info.dwPageSize;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(on_fault);
    osSetMessageBoxHook(on_box);
    g_go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 1 << 20, worker, nullptr, 0, nullptr);

    if (replay || minimize_file) {
        g_reader = chosen[0];
        g_replay = replay != nullptr;
        bool ok = false;
        const std::string input = read_file(replay ? replay : minimize_file, &ok);
        if (!ok) {
            fprintf(stderr, "qw_fuzz: cannot read %s\n", replay ? replay : minimize_file);
            return 2;
        }
        if (replay) {
            run(Work::kSetup);
            return leak_of(input) > 0 ? kLeak : kClean;
        }
        // The tries and the result go to the out folder, under the input's own name.
        make_out_folder();
        std::string base = minimize_file;
        const size_t slash = base.find_last_of("\\/");
        if (slash != std::string::npos)
            base = base.substr(slash + 1);
        const std::string path = g_out + "\\" + base + ".try";
        const int fault = child_fault(argv[0], *g_reader, input, path);
        if (fault < kCrash || fault > kLeak) {
            printf("qw_fuzz: %s shows no fault in %s\n", minimize_file, g_reader->name);
            DeleteFileA(path.c_str());
            return 0;
        }
        const std::string small = minimize(argv[0], *g_reader, input, fault, path);
        DeleteFileA(path.c_str());
        const std::string out = g_out + "\\" + base + ".min";
        if (FILE* f = fopen(out.c_str(), "wb")) {
            fwrite(small.data(), 1, small.size(), f);
            fclose(f);
        }
        printf("qw_fuzz: %s in %s, minimized from %lu to %lu bytes, saved as %s\n  \"%s\"\n", fault_name(fault),
               g_reader->name, static_cast<unsigned long>(input.size()), static_cast<unsigned long>(small.size()),
               out.c_str(), hex_of(small, 400).c_str());
        return 1;
    }

    // Batches of inputs, each run twice: the second run must keep no block of the heap.
    constexpr unsigned long kBatch = 100;
    printf("qw_fuzz: seed %lu, %lu inputs per reader, %lu ms per call\n", seed, inputs,
           static_cast<unsigned long>(g_timeout));
    printf("%-16s %8s %8s %8s\n", "reader", "seeds", "inputs", "seconds");
    for (const Reader* r : chosen) {
        g_reader = r;
        const DWORD start = GetTickCount();
        run(Work::kSetup);
        if (g_seeds.empty()) {
            printf("qw_fuzz: %s has no seeds (its setup failed)\n", r->name);
            return 1;
        }
        Random random{static_cast<uint32_t>(seed)};
        for (const char* p = r->name; *p; ++p)
            random.state = random.state * 31u + static_cast<unsigned char>(*p);
        std::vector<std::string> batch;
        for (unsigned long done = 0; done < inputs;) {
            batch.clear();
            for (unsigned long i = 0; i < kBatch && done < inputs; ++i, ++done)
                batch.push_back(done < g_seeds.size() ? g_seeds[done] : mutate(random, g_seeds, r->words));
            for (const std::string& input : batch)
                run(Work::kRead, input);
            const long before = heap_blocks();
            for (const std::string& input : batch)
                run(Work::kRead, input);
            if (heap_blocks() != before)
                for (const std::string& input : batch)
                    if (leak_of(input) > 0) {
                        g_input = input;
                        report(kLeak, "heap blocks kept per read");
                    }
        }
        run(Work::kTeardown);
        printf("%-16s %8lu %8lu %8.1f\n", r->name, static_cast<unsigned long>(g_seeds.size()), inputs,
               (GetTickCount() - start) / 1000.0);
    }
    run(Work::kQuit);
    WaitForSingleObject(thread, 5000);
    printf("qw_fuzz: clean\n");
    return 0;
}
