/* Finding, loading, binding and releasing a driver library: "qw" + the first three characters of
 * the database kind + "90.dll"; kinds that begin with "sql" name no library. */
#include <string.h>
#include "database/dbi/internal.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

namespace qw::dbi {

bool names_no_library(const char* library)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, library, 5, "qwsql", 5) == CSTR_EQUAL;
}

} // namespace qw::dbi

using namespace qw::dbi;

long QWAPI DBI_LibraryName(qwstg_context*, unsigned long, char* buffer, const char* dbms, const char*)
{
    if (buffer == nullptr)
        return 0;
    char kind[4] = {};
    if (dbms != nullptr)
        strncpy(kind, dbms, 3);
    strcpy(buffer, "qw");
    strcat(buffer, kind);
    strcat(buffer, "90.dll");
    return 0;
}

HMODULE QWAPI DBI_LoadDBInterface(const char* name, unsigned long* flags)
{
    if (name == nullptr)
        return nullptr;
    if (flags != nullptr && txn_server_hosts())
        *flags &= ~DBI_FLAG_PRIVATE_LIBRARY;
    const bool private_reference = flags != nullptr && (*flags & DBI_FLAG_PRIVATE_LIBRARY) != 0;
    if (!private_reference) {
        // Only the runtime folder's copy counts as loaded: one of the same name from elsewhere is
        // not this driver.
        if (HMODULE module = os_loaded_companion(name))
            return module;
    }
    // Drivers lie beside the runtime: that copy is loaded by its full path, so that a library of
    // the same name in the current folder is never taken instead.
    return os_open_companion(name);
}

long QWAPI DBI_FreeDBInterface(HMODULE module, unsigned long flags)
{
    if (module != nullptr && !txn_server_hosts() && (flags & DBI_FLAG_PRIVATE_LIBRARY) != 0)
        FreeLibrary(module);
    return 0;
}

void* QWAPI QWGetDBIProc(char* name, HMODULE module)
{
    if (name == nullptr || module == nullptr)
        return nullptr;
    if (IsDBCS())
        fjstrlwr(name);
    else
        CharLowerA(name);
    const char* entry = strcmp(name, "qwtra90.dll") == 0 ? "TraceMainDispatcher" : "QW_DB_Rout";
    return reinterpret_cast<void*>(GetProcAddress(module, entry));
}
