// The crash report of every test program: a structured exception that nobody handles prints, before
// the program ends, the fault, its thread, the registers and the code addresses found on the
// faulting thread's stack, each as module+offset, so that a crash seen once in a CI log can be
// placed afterwards (addr2line on the module, at its image base plus the offset). The report goes
// straight to the standard error handle; the exception then goes on as before (the automatic
// debugger, the program's end with its failure).
// Linked into every test program by qw_test; relies on Win32 only.
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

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

// The module holding an executable address, with the offset of the address in it.
bool code_address(DWORD address, const char** module, DWORD* offset)
{
    MEMORY_BASIC_INFORMATION info = {};
    if (address < 0x10000 || !VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info))
        return false;
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (info.State != MEM_COMMIT || info.Type != MEM_IMAGE || !(info.Protect & executable) || !info.AllocationBase)
        return false;
    *module = module_name(static_cast<const unsigned char*>(info.AllocationBase));
    *offset = address - reinterpret_cast<DWORD>(info.AllocationBase);
    return true;
}

void print_address(const char* what, DWORD address)
{
    const char* module = nullptr;
    DWORD offset = 0;
    if (code_address(address, &module, &offset))
        say("crash report: %s %08lX = %s+0x%lX\n", what, address, module, offset);
    else
        say("crash report: %s %08lX\n", what, address);
}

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
            DWORD offset = 0;
            if (code_address(*p, &module, &offset)) {
                say("crash report:   [esp+%04X] %s+0x%lX\n",
                    static_cast<unsigned>(reinterpret_cast<DWORD>(p) - c->Esp), module, offset);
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
    }
    return SetUnhandledExceptionFilter(report);
}

const LPTOP_LEVEL_EXCEPTION_FILTER installed = install();

}  // namespace
