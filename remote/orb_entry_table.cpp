// The process's entry table of the ORB client library: made once, on the first call, statically or
// by name as that caller asks, and the delay-load notification that makes the static road take the
// library by full path from the runtime's folder too. Relies on the foundation's companion loader
// and the process heap.
#include <windows.h>
#include <delayimp.h>
#include <string.h>
#include <mutex>
#include "foundation/foundation.h"
#include "remote/orb_entries.h"

namespace qw::remote {
namespace {

/* The library's entries by table field (1-based field numbers of ZOR_ORB_TABLE) and the names under
 * which they are looked up; qwcore's own entries (26, 27, 40) and the unfilled ones are not here. */
struct EntryRow {
    int field;
    const char* name;
    void* import;
};

#define QW_ORB_IMPORT(name) reinterpret_cast<void*>(&::name)

const EntryRow kEntries[] = {
    {4, "ZorMemory_log", QW_ORB_IMPORT(ZorMemory_log)},
    {5, "ZorMemory__alloc", QW_ORB_IMPORT(ZorMemory__alloc)},
    {6, "ZorMemory__free", QW_ORB_IMPORT(ZorMemory__free)},
    {7, "ZorMemory_setParent", QW_ORB_IMPORT(ZorMemory_setParent)},
    {8, "ZorMemory_size", QW_ORB_IMPORT(ZorMemory_size)},
    {9, "ZorMemory_checkOn", QW_ORB_IMPORT(ZorMemory_checkOn)},
    {10, "ZorMemory_checkOff", QW_ORB_IMPORT(ZorMemory_checkOff)},
    {11, "ZorMemory_traceOn", QW_ORB_IMPORT(ZorMemory_traceOn)},
    {12, "fp_ZorMemory_traceOff", QW_ORB_IMPORT(ZorMemory_traceOff)},
    {13, "ZorMemory_dump", QW_ORB_IMPORT(ZorMemory_dump)},
    {14, "ZorString_alloc", QW_ORB_IMPORT(ZorString_alloc)},
    {15, "ZorString_dup", QW_ORB_IMPORT(ZorString_dup)},
    {16, "ZorORB_init", QW_ORB_IMPORT(ZorORB_init)},
    {17, "ZorORB_log", QW_ORB_IMPORT(ZorORB_log)},
    {18, "new_ZorObjectRef", QW_ORB_IMPORT(new_ZorObjectRef)},
    {19, "ZorObjectRef_dup", QW_ORB_IMPORT(ZorObjectRef_dup)},
    {20, "ZorObjectRef_str", QW_ORB_IMPORT(ZorObjectRef_str)},
    {21, "ZorObjectRef_isa", QW_ORB_IMPORT(ZorObjectRef_isa)},
    {22, "new_ZorStream", QW_ORB_IMPORT(new_ZorStream)},
    {24, "ZorBCD_BinaryToString", QW_ORB_IMPORT(ZorBCD_BinaryToString)},
    {25, "ZorBCD_StringToBinary", QW_ORB_IMPORT(ZorBCD_StringToBinary)},
    {28, "new_ZorORB", QW_ORB_IMPORT(new_ZorORB)},
    {29, "ZorORB_string_to_object", QW_ORB_IMPORT(ZorORB_string_to_object)},
    {30, "ZorORB_object_to_string", QW_ORB_IMPORT(ZorORB_object_to_string)},
    {31, "delete_ZorObjectRef", QW_ORB_IMPORT(delete_ZorObjectRef)},
    {32, "ZorObjectRef_narrow", QW_ORB_IMPORT(ZorObjectRef_narrow)},
    {34, "default_ZorORB", QW_ORB_IMPORT(default_ZorORB)},
    {38, "ZorORB_async", QW_ORB_IMPORT(ZorORB_async)},
    {39, "ZorStream_getReplyAsync", QW_ORB_IMPORT(ZorStream_getReplyAsync)},
};

#undef QW_ORB_IMPORT

void** field(ZOR_ORB_TABLE* table, int number) { return reinterpret_cast<void**>(table) + (number - 1); }

constexpr char kOrbLibrary[] = "libzorc.dll";

ZOR_ORB_TABLE* volatile g_table = nullptr;
std::mutex g_table_lock;

}  // namespace

void orb_table_fill(ZOR_ORB_TABLE* table, long by_name, const char* library)
{
    table->by_name = by_name;
    if (by_name) {
        table->library = os_open_companion(library);
        if (!table->library)
            throw -1;
        for (const EntryRow& row : kEntries)
            *field(table, row.field) = os_get_funcptr(row.name, table->library);
    } else {
        for (const EntryRow& row : kEntries)
            *field(table, row.field) = row.import;
    }
    table->ResultSetRead = ZorResultSet_fromStream;
    table->ResultSetWrite = ZorResultSet_toStream;
    table->CallWithValues = ::CallWithValues;
}

// The delay-load helper asks before it loads a library of the delay-import table: the ORB client
// library comes from the runtime's folder, by full path, never along the search order. When it is
// not there, the helper's own load (which follows a null answer) is given that same full path, so
// that it fails as a missing library does instead of searching.
FARPROC WINAPI delay_load_notification(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll || _stricmp(info->szDll, kOrbLibrary) != 0)
        return nullptr;
    if (HMODULE library = os_open_companion(kOrbLibrary))
        return reinterpret_cast<FARPROC>(library);
    static char path[MAX_PATH];
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&delay_load_notification), &self);
    const DWORD n = self ? GetModuleFileNameA(self, path, sizeof path) : 0;
    char* slash = n > 0 && n < sizeof path ? strrchr(path, '\\') : nullptr;
    if (slash && static_cast<size_t>(slash + 1 - path) + sizeof kOrbLibrary <= sizeof path) {
        memcpy(slash + 1, kOrbLibrary, sizeof kOrbLibrary);
        info->szDll = path;
    }
    return nullptr;
}

}  // namespace qw::remote

// Defined here, beside the delay imports it serves, so that every module taking them links it
// (and not the helper library's empty default).
PfnDliHook __pfnDliNotifyHook2 = qw::remote::delay_load_notification;  // declared by delayimp.h

long CallWithValues(long (*function)(void*, void*), void* first, void* second, void*)
{
    return function(first, second);
}

long GetOrbTable(ZOR_ORB_TABLE** table, long by_name)
{
    using qw::remote::g_table;
    *table = g_table;
    if (*table)
        return 0;
    // The table is published only once it is filled, so that a second thread making its first
    // marshaller meanwhile waits rather than calls through empty entries; a filling that fails
    // (no library) leaves no table behind, and the next call tries again.
    std::lock_guard<std::mutex> hold(qw::remote::g_table_lock);
    if (!g_table) {
        // The static entries are delay imports: a call through one whose library cannot be loaded
        // raises the loader's exception, which nothing here could catch. The library is loaded
        // first (by full path, as the delay-load notification takes it), and without it there is
        // no table.
        if (!by_name && !os_open_companion(qw::remote::kOrbLibrary))
            return E_FAIL;
        auto* made = static_cast<ZOR_ORB_TABLE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ZOR_ORB_TABLE)));
        if (!made)
            return E_FAIL;
        try {
            qw::remote::orb_table_fill(made, by_name, qw::remote::kOrbLibrary);
        } catch (...) {
            HeapFree(GetProcessHeap(), 0, made);
            throw;
        }
        g_table = made;
    }
    *table = g_table;
    return 0;
}
