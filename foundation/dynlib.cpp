// Dynamic libraries and external calls: loading and binding by name, companions from the runtime's
// own folder, the argument block that the interpreter fills for an external function, and
// os_callc over the checked call stub.
// Relies on: kernel32 module calls, storage contexts, the call stub.
#include "foundation/dynlib.h"

#include <cstdint>
#include <cstring>

#include "foundation/callc_results.h"
#include "foundation/callstub.h"
#include "foundation/companions.h"
#include "foundation/trace.h"

struct os_vablock {
    qwstg_subpool* pool;
    unsigned char* bytes;
    long size;
    long capacity;
};

namespace {

constexpr long kVaGrowth = 64;
// The trace line of a companion that cannot be loaded: the full path tried and the system's error.
constexpr char kTraceCompanionNotLoaded[] = "Cannot load companion library %s (error %lu)\n";

bool va_append(qwstg_context* context, os_vablock* b, const void* bytes, long n) {
    if (n > OS_CALLC_MAX_ARGS || b->size > OS_CALLC_MAX_ARGS - n)
        return false;
    if (b->size + n > b->capacity) {
        long capacity = b->size + n + kVaGrowth;
        void* p = qwstg_realc(context, b->bytes, static_cast<size_t>(capacity), b->pool);
        if (!p)
            return false;
        b->bytes = static_cast<unsigned char*>(p);
        b->capacity = capacity;
    }
    if (bytes)
        memcpy(b->bytes + b->size, bytes, static_cast<size_t>(n));
    else
        memset(b->bytes + b->size, 0, static_cast<size_t>(n));
    b->size += n;
    return true;
}

// A test program's folder of companions, ending in a backslash (set_companion_folder); empty for
// the folder of the module that holds this code.
char g_companion_folder[MAX_PATH] = "";

// The full path of a companion in the folder of the module that holds this code; false (and the
// last error set) for a name that is empty or holds a folder or drive, or a path too long.
bool companion_path(const char* name, char (&path)[MAX_PATH]) {
    if (!name || !*name || strpbrk(name, "\\/:")) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    size_t folder = 0;
    if (g_companion_folder[0]) {
        folder = strlen(g_companion_folder);
        memcpy(path, g_companion_folder, folder);
    } else {
        HMODULE self = nullptr;
        DWORD length = 0;
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCSTR>(&os_open_companion), &self))
            length = GetModuleFileNameA(self, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return false;
        }
        path[length] = 0;
        char* slash = strrchr(path, '\\');
        folder = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    }
    if (folder + strlen(name) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    strcpy(path + folder, name);
    return true;
}

}  // namespace

namespace qw::foundation {

void set_companion_folder(const char* folder) {
    g_companion_folder[0] = 0;
    const size_t n = folder ? strlen(folder) : 0;
    if (n == 0 || n + 2 > sizeof g_companion_folder)
        return;
    memcpy(g_companion_folder, folder, n + 1);
    if (folder[n - 1] != '\\')
        strcat(g_companion_folder, "\\");
}

}  // namespace qw::foundation

extern "C" {

HMODULE QWAPI os_openlib(const char* name, int* status, int* loaded) {
    HMODULE module = name && *name ? LoadLibraryA(name) : nullptr;
    if (status)
        *status = module ? 1 : 0;
    if (loaded)
        *loaded = module ? 1 : 0;
    return module;
}

HMODULE QWAPI os_open_companion(const char* name) {
    char path[MAX_PATH];
    if (!companion_path(name, path))
        return nullptr;
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Systems without the search flags refuse them as a parameter: the altered search order then
    // does the same for a full path.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        const DWORD error = GetLastError();
        _sh_dbg_out(0, kTraceCompanionNotLoaded, path, static_cast<unsigned long>(error));
        SetLastError(error);
    }
    return module;
}

HMODULE QWAPI os_loaded_companion(const char* name) {
    char path[MAX_PATH];
    HMODULE module = nullptr;
    // By its full path: a module of the same name loaded from another folder is not the companion.
    if (!companion_path(name, path) ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path, &module))
        return nullptr;
    return module;
}

void* QWAPI os_get_funcptr(const char* entry, HMODULE module) {
    if (!entry || !module)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, entry));
}

void QWAPI os_closelib(HMODULE module) {
    if (module)
        FreeLibrary(module);
}

int QWAPI os_vabuild_start(qwstg_context* context, os_vablock** block, qwstg_subpool* pool) {
    if (!block)
        return 0;
    os_vablock* b = static_cast<os_vablock*>(qwstg_alc(context, sizeof(os_vablock), pool));
    *block = b;
    if (!b)
        return 0;
    b->pool = pool;
    b->bytes = nullptr;
    b->size = 0;
    b->capacity = 0;
    return 1;
}

int QWAPI os_vabuild_add(qwstg_context* context, os_vablock* block, long size, const void* bytes) {
    if (!block || size < 0 || (size > 0 && !bytes))
        return 0;
    if (!va_append(context, block, bytes, size))
        return 0;
    // An odd size is followed by one zero byte.
    return (size & 1) ? (va_append(context, block, nullptr, 1) ? 1 : 0) : 1;
}

int QWAPI os_vabuild_ptrarg(qwstg_context* context, os_vablock* block, const void* address) {
    if (!block)
        return 0;
    uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
    return va_append(context, block, &word, sizeof word) ? 1 : 0;
}

void* QWAPI os_vabuild_end(qwstg_context* context, os_vablock* block, long* size) {
    if (!block) {
        if (size)
            *size = 0;
        return nullptr;
    }
    void* bytes = block->bytes;
    if (size)
        *size = block->size;
    qwstg_fee(context, block);
    return bytes;
}

int QWAPI os_callc(void* entry, const void* bytes, long size, void* result, long result_size) {
    if (!entry || size < 0 || size > OS_CALLC_MAX_ARGS || (size > 0 && !bytes))
        return 0;
    // The arguments go to the stack in whole 4-byte slots; a short tail is padded with zeros.
    uint32_t slots = (static_cast<uint32_t>(size) + 3) & ~3u;
    unsigned char small[256];
    unsigned char* args = small;
    if (slots > sizeof small) {
        args = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, slots));
        if (!args)
            return 0;
    }
    if (size > 0)
        memcpy(args, bytes, static_cast<size_t>(size));
    memset(args + size, 0, slots - static_cast<uint32_t>(size));
    qw::RawCallResult r;
    int balanced = qw::qw_call_raw(entry, args, slots, &r);
    if (args != small)
        HeapFree(GetProcessHeap(), 0, args);
    if (result) {
        if (result_size > 4)
            memcpy(result, &r.st0, sizeof r.st0);
        else if (result_size == OS_CALLC_RESULT_INT64) {
            const uint32_t pair[2] = {r.eax, r.edx};
            memcpy(result, pair, sizeof pair);
        } else if (result_size == 4)
            memcpy(result, &r.eax, 4);
        else if (result_size == 2) {
            uint16_t low = static_cast<uint16_t>(r.eax);
            memcpy(result, &low, 2);
        } else if (result_size > 0)
            *static_cast<unsigned char*>(result) = static_cast<unsigned char>(r.eax);
    }
    return balanced;
}

}  // extern "C"
