/* Library paths and entry names: resolving a library name to its file ("qwcore.dll" is the runtime
 * module's own file, other relative names are searched in the current folder, the executable's and
 * the runtime's), the cache key, and the rules for entry names. Relies on Win32 and the foundation's
 * multibyte lower-casing. */
#include "objects/libfiles/library.h"

#include <time.h>

namespace {

const char kRuntimeLibrary[] = "qwcore.dll";

bool has_folder(const char* name)
{
    return strpbrk(name, "\\/:") != nullptr;
}

bool is_relative(const char* name)
{
    if (name[0] == '\\' || name[0] == '/') return false;
    return !(name[0] != '\0' && name[1] == ':');
}

bool file_exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool full_path(const char* name, char* out)
{
    if (!name || !name[0] || strlen(name) >= MAX_PATH) return false;
    DWORD n = GetFullPathNameA(name, MAX_PATH, out, nullptr);
    return n > 0 && n < MAX_PATH;
}

/* `name` in the folder of the module's file. */
bool in_module_folder(HMODULE module, const char* name, char* out)
{
    char folder[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    char* slash = strrchr(folder, '\\');
    if (!slash) return false;
    slash[1] = '\0';
    if (strlen(folder) + strlen(name) >= MAX_PATH) return false;
    char joined[MAX_PATH];
    strcpy(joined, folder);
    strcat(joined, name);
    return full_path(joined, out);
}

} // namespace

const char* lmi_runtime_module_path()
{
    /* The module does not move while it is loaded: computed once for the process. */
    static const struct ModulePath {
        char text[MAX_PATH];
        ModulePath()
        {
            DWORD n = GetModuleFileNameA(os_get_instance(), text, MAX_PATH);
            if (n == 0 || n >= MAX_PATH) text[0] = '\0';
        }
    } path;
    return path.text;
}

bool lmi_resolve_path(const char* name, bool search, char* out)
{
    if (!name || !name[0] || strlen(name) >= MAX_PATH) return false;
    if (!has_folder(name) && lstrcmpiA(name, kRuntimeLibrary) == 0) {
        const char* own = lmi_runtime_module_path();
        if (!own[0]) return false;
        strcpy(out, own);
        return true;
    }
    if (!full_path(name, out)) return false;
    if (!search || !is_relative(name) || file_exists(out)) return true;
    char candidate[MAX_PATH];
    if (in_module_folder(nullptr, name, candidate) && file_exists(candidate)) {
        strcpy(out, candidate);
    } else if (in_module_folder(os_get_instance(), name, candidate) && file_exists(candidate)) {
        strcpy(out, candidate);
    }
    return true;
}

bool lmi_full_path(const char* name, char* out)
{
    return full_path(name, out);
}

void lmi_path_key(const char* path, char* key)
{
    lstrcpynA(key, path, MAX_PATH);
    CharLowerA(key);
}

bool lmi_lower_name(const char* name, char* out)
{
    if (!name) return false;
    size_t n = strlen(name);
    if (n == 0 || n > LMI_NAME_MAX) return false;
    memcpy(out, name, n + 1);
    fjstrlwr(out);
    return true;
}

bool lmi_name_is_valid(const char* name, bool resource)
{
    if (!name) return false;
    size_t n = strlen(name);
    if (n == 0 || n > LMI_NAME_MAX) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p < 0x20) return false;
        if (!resource && strchr("\\/:*?\"<>|", *p)) return false;
    }
    return true;
}

void lmi_copy_field(char* field, size_t size, const char* text)
{
    memset(field, 0, size);
    if (!text) return;
    size_t n = strlen(text);
    if (n > size - 1) n = size - 1;
    memcpy(field, text, n);
}

uint32_t lmi_now()
{
    return static_cast<uint32_t>(time(nullptr));
}
