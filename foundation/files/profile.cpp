// The product INI file: where it is (registry, WIN.INI, the module's folder) and reading its keys.
// Relies on the module instance recorded at load (os_get_instance) and the Win32 profile calls.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

qw::CriticalSection g_tool_lock;
char g_tool[OS_PROFILE_TOOL_MAX] = OS_PROFILE_DEFAULT_TOOL;

void current_tool(char* out)
{
    qw::Lock lock(g_tool_lock);
    memcpy(out, g_tool, sizeof g_tool);
}

// The InitPath value of the tool's key under root; false when it is absent or empty.
bool registry_folder(HKEY root, const char* tool, char* out, DWORD size)
{
    char key[sizeof OS_PROFILE_KEY_PREFIX + OS_PROFILE_TOOL_MAX + sizeof OS_PROFILE_KEY_VERSION];
    snprintf(key, sizeof key, "%s%s%s", OS_PROFILE_KEY_PREFIX, tool, OS_PROFILE_KEY_VERSION);
    HKEY h;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    char raw[MAX_PATH];
    DWORD type = 0, n = sizeof raw - 1;
    LONG rc = RegQueryValueExA(h, OS_PROFILE_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(raw), &n);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    raw[n < sizeof raw ? n : sizeof raw - 1] = 0;  // the stored value need not carry its NUL
    if (type == REG_EXPAND_SZ) {
        DWORD m = ExpandEnvironmentStringsA(raw, out, size);
        if (m == 0 || m > size)
            return false;
    } else {
        if (strlen(raw) >= size)
            return false;
        strcpy(out, raw);
    }
    return out[0] != 0;
}

// The folder of the product INI file into out (MAX_PATH bytes); false when none can be named.
bool ini_folder(const char* tool, char* out)
{
    if (registry_folder(HKEY_CURRENT_USER, tool, out, MAX_PATH) ||
        registry_folder(HKEY_LOCAL_MACHINE, tool, out, MAX_PATH))
        return true;
    if (GetProfileStringA(tool, OS_PROFILE_WININI_KEY90, "", out, MAX_PATH) > 0 ||
        GetProfileStringA(tool, OS_PROFILE_VALUE, "", out, MAX_PATH) > 0)
        return true;
    DWORD n = GetModuleFileNameA(os_get_instance(), out, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    char* slash = strrchr(out, '\\');
    if (!slash)
        return false;
    *slash = 0;
    return true;
}

bool ini_path(char* out, size_t size)
{
    char tool[OS_PROFILE_TOOL_MAX];
    current_tool(tool);
    char folder[MAX_PATH];
    if (!ini_folder(tool, folder))
        return false;
    size_t n = strlen(folder);
    const char* sep = (n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/')) ? "" : "\\";
    int m = snprintf(out, size, "%s%s%s%s", folder, sep, tool, OS_PROFILE_EXTENSION);
    return m > 0 && (size_t)m < size && m < MAX_PATH;
}

}  // namespace

QW_EXTERN_C unsigned long QWAPI OS_UtilGetProfStr(const char* section, const char* key, const char* default_text,
                                                  char* buffer, unsigned long size)
{
    try {
        if (!buffer || size == 0)
            return 0;
        if (!default_text)
            default_text = "";
        char path[MAX_PATH];
        if (!ini_path(path, sizeof path)) {
            size_t n = strlen(default_text);
            if (n >= size)
                n = size - 1;
            memcpy(buffer, default_text, n);
            buffer[n] = 0;
            return (unsigned long)n;
        }
        return GetPrivateProfileStringA(section, key, default_text, buffer, size, path);
    } catch (...) {
        buffer[0] = 0;
        return 0;
    }
}

QW_EXTERN_C int QWAPI OS_UtilGetProfInt(const char* section, const char* key, int default_value)
{
    char text[64];
    if (OS_UtilGetProfStr(section, key, "", text, sizeof text) == 0)
        return default_value;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    return end == text ? default_value : (int)value;
}

QW_EXTERN_C unsigned long QWAPI OS_UtilGetProfFile(char* buffer, unsigned long size)
{
    try {
        if (!buffer || size == 0)
            return 0;
        char path[MAX_PATH];
        if (!ini_path(path, sizeof path) || strlen(path) >= size) {
            buffer[0] = 0;
            return 0;
        }
        strcpy(buffer, path);
        return (unsigned long)strlen(path);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C void QWAPI OS_UtilSetProfTool(const char* tool)
{
    qw::Lock lock(g_tool_lock);
    if (!tool || !*tool)
        tool = OS_PROFILE_DEFAULT_TOOL;
    size_t n = strlen(tool);
    if (n >= sizeof g_tool)
        n = sizeof g_tool - 1;
    memcpy(g_tool, tool, n);
    g_tool[n] = 0;
}
