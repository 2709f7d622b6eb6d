// The crash report of every test program: a structured exception that nobody handles prints, before
// the program ends, the fault, its thread, the registers and the code addresses found on the
// faulting thread's stack, each as module+offset and the function that holds it, so that a crash
// seen once in a CI log can be placed afterwards (addr2line on the module, at its image base plus
// the offset, for the line). The function is the nearest function symbol at or below the address
// in the module's symbol table, read from its debug file beside it ("<module>.debug") or from the
// module itself; the runtime's modules ship stripped of their debug information, which lies in
// that file. The report goes straight to the standard error handle; the exception then goes on as
// before (the automatic debugger, the program's end with its failure).
// Linked into every test program by qw_test; relies on Win32 only.
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

// One line straight to the standard error handle: no stream lock, which the faulting thread may
// hold.
void say(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n <= 0)
        return;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line,
              n < static_cast<int>(sizeof line) ? static_cast<DWORD>(n) : sizeof line - 1, &written, nullptr);
}

char g_program[MAX_PATH] = "program";  // this program's file name and image, read at start-up
const unsigned char* g_program_base = nullptr;
char g_folder[MAX_PATH] = "";  // this program's folder, where the modules of a test lie
char g_program_path[MAX_PATH] = "";

// The name a module gives itself in its export directory (the program's own file name for the
// program): read from its headers in memory, since the loader's lock may be held by the thread
// that faulted.
const char* module_name(const unsigned char* base)
{
    if (base == g_program_base)
        return g_program;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return "?";
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT)
        return "?";
    const IMAGE_DATA_DIRECTORY& exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!exports.VirtualAddress || exports.VirtualAddress >= nt->OptionalHeader.SizeOfImage)
        return "?";
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exports.VirtualAddress);
    if (!directory->Name || directory->Name >= nt->OptionalHeader.SizeOfImage)
        return "?";
    return reinterpret_cast<const char*>(base + directory->Name);
}

// ---- function names from a module's symbol table

#pragma pack(push, 2)
struct CoffSymbol {
    union {
        char short_name[8];
        struct {
            DWORD zeroes;
            DWORD offset;
        } long_name;
    } name;
    DWORD value;
    SHORT section;
    WORD type;
    BYTE storage_class;
    BYTE aux_count;
};
#pragma pack(pop)
static_assert(sizeof(CoffSymbol) == 18, "a symbol table record is 18 bytes");

constexpr WORD kFunctionType = 0x20;  // derived type "function" of a symbol record

// The whole of a file in pages of its own (no heap: the faulting thread may hold its lock); null
// when it cannot be read.
unsigned char* read_file(const char* path, DWORD* size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    *size = GetFileSize(file, nullptr);
    auto* bytes = *size && *size != INVALID_FILE_SIZE
                      ? static_cast<unsigned char*>(VirtualAlloc(nullptr, *size, MEM_COMMIT, PAGE_READWRITE))
                      : nullptr;
    DWORD read = 0;
    if (bytes && (!ReadFile(file, bytes, *size, &read, nullptr) || read != *size)) {
        VirtualFree(bytes, 0, MEM_RELEASE);
        bytes = nullptr;
    }
    CloseHandle(file);
    return bytes;
}

// The function symbol of the image file nearest at or below the address (relative to the image
// base), copied into name; false when the file has no symbol table or no symbol fits.
bool nearest_function(const unsigned char* file, DWORD size, DWORD rva, char* name, size_t capacity)
{
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file);
    if (size < sizeof *dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 ||
        static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > size)
        return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(file + dos->e_lfanew);
    const IMAGE_FILE_HEADER& header = nt->FileHeader;
    const DWORD symbols = header.PointerToSymbolTable, count = header.NumberOfSymbols;
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    if (nt->Signature != IMAGE_NT_SIGNATURE || !symbols || symbols > size || count > (size - symbols) / 18 ||
        reinterpret_cast<const unsigned char*>(sections + header.NumberOfSections) > file + size)
        return false;
    const auto* table = reinterpret_cast<const CoffSymbol*>(file + symbols);
    const unsigned char* strings = file + symbols + count * 18;
    const DWORD strings_size = static_cast<DWORD>(file + size - strings);
    const CoffSymbol* best = nullptr;
    DWORD best_rva = 0;
    for (DWORD i = 0; i < count; i += 1u + table[i].aux_count) {
        const CoffSymbol& s = table[i];
        if ((s.type & 0x30) != kFunctionType || s.section <= 0 || s.section > header.NumberOfSections)
            continue;
        const DWORD at = sections[s.section - 1].VirtualAddress + s.value;
        if (at <= rva && (!best || at > best_rva)) {
            best = &s;
            best_rva = at;
        }
    }
    if (!best)
        return false;
    const char* text = best->name.short_name;
    size_t length = 0;
    if (best->name.long_name.zeroes == 0) {
        if (best->name.long_name.offset >= strings_size)
            return false;
        text = reinterpret_cast<const char*>(strings + best->name.long_name.offset);
        while (best->name.long_name.offset + length < strings_size && text[length])
            ++length;
    } else {
        while (length < 8 && text[length])
            ++length;
    }
    if (length >= capacity)
        length = capacity - 1;
    memcpy(name, text, length);
    snprintf(name + length, capacity - length, "+0x%lX", rva - best_rva);
    return true;
}

// The function holding an address of a module: from "<folder><module>.debug", else the module's
// own file (the program's own path for the program). Answers false when neither names one.
bool function_name(const unsigned char* base, const char* module, DWORD rva, char* name, size_t capacity)
{
    char path[MAX_PATH + 8];
    const char* own = base == g_program_base ? g_program_path : nullptr;
    if (!own) {
        if (snprintf(path, MAX_PATH, "%s%s", g_folder, module) >= MAX_PATH)
            return false;
        own = path;
    }
    char debug[MAX_PATH + 8];
    snprintf(debug, sizeof debug, "%s.debug", own);
    const char* file = GetFileAttributesA(debug) != INVALID_FILE_ATTRIBUTES ? debug : own;
    // The last file read stays: the frames of one stack mostly lie in a few modules.
    static char cached_path[MAX_PATH + 8] = "";
    static unsigned char* cached = nullptr;
    static DWORD cached_size = 0;
    if (!cached || lstrcmpiA(cached_path, file) != 0) {
        if (cached)
            VirtualFree(cached, 0, MEM_RELEASE);
        cached = read_file(file, &cached_size);
        lstrcpynA(cached_path, cached ? file : "", sizeof cached_path);
    }
    return cached && nearest_function(cached, cached_size, rva, name, capacity);
}

// The module holding an executable address, with the offset of the address in it.
bool code_address(DWORD address, const char** module, DWORD* offset, const unsigned char** base = nullptr)
{
    MEMORY_BASIC_INFORMATION info = {};
    if (address < 0x10000 || !VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info))
        return false;
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (info.State != MEM_COMMIT || info.Type != MEM_IMAGE || !(info.Protect & executable) || !info.AllocationBase)
        return false;
    *module = module_name(static_cast<const unsigned char*>(info.AllocationBase));
    *offset = address - reinterpret_cast<DWORD>(info.AllocationBase);
    if (base)
        *base = static_cast<const unsigned char*>(info.AllocationBase);
    return true;
}

void print_address(const char* what, DWORD address)
{
    const char* module = nullptr;
    const unsigned char* base = nullptr;
    DWORD offset = 0;
    char function[256];
    if (code_address(address, &module, &offset, &base) && function_name(base, module, offset, function, sizeof function))
        say("crash report: %s %08lX = %s+0x%lX in %s\n", what, address, module, offset, function);
    else if (module)
        say("crash report: %s %08lX = %s+0x%lX\n", what, address, module, offset);
    else
        say("crash report: %s %08lX\n", what, address);
}

// The stack words named with their functions: each takes a read of the module's symbol table.
constexpr int kNamedFrames = 12;

LONG WINAPI report(EXCEPTION_POINTERS* info)
{
    static volatile LONG reported = 0;
    if (!info || !info->ExceptionRecord || InterlockedExchange(&reported, 1))
        return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    const CONTEXT* c = info->ContextRecord;
    say("crash report: exception %08lX in thread %04lX [%08lX] [%08lX]\n", e->ExceptionCode, GetCurrentThreadId(),
        e->NumberParameters > 0 ? static_cast<DWORD>(e->ExceptionInformation[0]) : 0ul,
        e->NumberParameters > 1 ? static_cast<DWORD>(e->ExceptionInformation[1]) : 0ul);
    print_address("at", reinterpret_cast<DWORD>(e->ExceptionAddress));
    if (c) {
        say("crash report: eax %08lX ebx %08lX ecx %08lX edx %08lX esi %08lX edi %08lX ebp %08lX esp %08lX\n",
            c->Eax, c->Ebx, c->Ecx, c->Edx, c->Esi, c->Edi, c->Ebp, c->Esp);
        // Every word of the stack above the fault that points into a module's code: the return
        // addresses among them give the calls that led here (with some stale ones between).
        const DWORD* top = nullptr;  // the thread's stack base, fs:[4]
        __asm__ volatile("movl %%fs:4, %0" : "=r"(top));
        const auto* p = reinterpret_cast<const DWORD*>(c->Esp & ~3ul);
        int shown = 0;
        for (; p < top && p < reinterpret_cast<const DWORD*>(c->Esp) + 4096 && shown < 40; ++p) {
            const char* module = nullptr;
            const unsigned char* base = nullptr;
            DWORD offset = 0;
            if (code_address(*p, &module, &offset, &base)) {
                char function[256] = "";
                if (shown < kNamedFrames)
                    function_name(base, module, offset, function, sizeof function);
                say("crash report:   [esp+%04X] %s+0x%lX%s%s\n",
                    static_cast<unsigned>(reinterpret_cast<DWORD>(p) - c->Esp), module, offset,
                    *function ? " in " : "", function);
                ++shown;
            }
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LPTOP_LEVEL_EXCEPTION_FILTER install()
{
    g_program_base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    char path[MAX_PATH];
    if (const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path); n && n < sizeof path) {
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
        lstrcpynA(g_program, name, sizeof g_program);
        lstrcpynA(g_program_path, path, sizeof g_program_path);
        lstrcpynA(g_folder, path, static_cast<int>(name - path) + 1);
    }
    return SetUnhandledExceptionFilter(report);
}

const LPTOP_LEVEL_EXCEPTION_FILTER installed = install();

}  // namespace
