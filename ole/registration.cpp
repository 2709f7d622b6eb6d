// qwcore's own registry entries: the automation application ("Quillenworks.Application", its
// class id served by qwcore.dll, its type library) or the report-file association, written from
// two templates whose "%1" and "%2" stand for the two folders; DllRegisterServer and
// DllUnregisterServer over the automation template.
#include "ole/automation_objects.h"

#include <mbstring.h>

#include <string>

namespace qw::ole {
namespace {

struct RegistryRow {
    HKEY root;
    const char* subkey;
    const char* name;  // null: the default value
    const char* value;
};

#define QW_SESSION_CLSID "{99990001-9999-1000-8000-080009AC61A9}"
#define QW_SESSION_TYPELIB "{99990002-9999-1000-8000-080009AC61A9}"

const RegistryRow kAutomationRows[] = {
    {HKEY_CLASSES_ROOT, "Quillenworks.Application", nullptr, "Quillenworks Automation"},
    {HKEY_CLASSES_ROOT, "Quillenworks.Application\\CLSID", nullptr, QW_SESSION_CLSID},
    {HKEY_CLASSES_ROOT, "Quillenworks.Application\\CurVer", nullptr, "Quillenworks.Application.9"},
    {HKEY_CLASSES_ROOT, "Quillenworks.Application\\NotInsertable", nullptr, ""},
    {HKEY_CLASSES_ROOT, "Quillenworks.Application.9", nullptr, "Quillenworks 9.0 Automation"},
    {HKEY_CLASSES_ROOT, "Quillenworks.Application.9\\CLSID", nullptr, QW_SESSION_CLSID},
    {HKEY_CLASSES_ROOT, "Quillenworks.Application.9\\NotInsertable", nullptr, ""},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID, nullptr, "Quillenworks Automation"},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\ProgID", nullptr, "Quillenworks.Application.9"},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\VersionIndependentProgID", nullptr, "Quillenworks.Application"},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\InProcServer32", nullptr, "%2\\qwcore.dll"},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\InProcServer32", "ThreadingModel", "Apartment"},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\NotInsertable", nullptr, ""},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\Programmable", nullptr, ""},
    {HKEY_CLASSES_ROOT, "CLSID\\" QW_SESSION_CLSID "\\TypeLib", nullptr, QW_SESSION_TYPELIB},
    {HKEY_CLASSES_ROOT, "TYPELIB\\" QW_SESSION_TYPELIB "\\1.0", nullptr, "Quillenworks Automation Type Library"},
    {HKEY_CLASSES_ROOT, "TYPELIB\\" QW_SESSION_TYPELIB "\\1.0\\0\\Win32", nullptr, "%2\\QWAEN90.TLB"},
    {HKEY_CLASSES_ROOT, "TYPELIB\\" QW_SESSION_TYPELIB "\\1.0\\9\\Win32", nullptr, "%2\\QWAEN90.TLB"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QW90.EXE", nullptr, "%1\\QW90.EXE"},
};

const RegistryRow kReportRows[] = {
    {HKEY_CLASSES_ROOT, ".mtr", nullptr, "Merrowtide.Report.9"},
    {HKEY_CLASSES_ROOT, "Merrowtide.Report", nullptr, "Merrowtide Report"},
    {HKEY_CLASSES_ROOT, "Merrowtide.Report\\CurVer", nullptr, "Merrowtide.Report.9"},
    {HKEY_CLASSES_ROOT, "Merrowtide.Report.9", nullptr, "Merrowtide Report"},
    {HKEY_CLASSES_ROOT, "Merrowtide.Report.9\\Shell\\Open\\command", nullptr, "\"%1\\TS90.EXE\" %%1"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TS90.EXE", nullptr, "%1\\TS90.EXE"},
};

// The folder of a module's file (without the last backslash), or empty.
std::string ModuleFolder(HMODULE module)
{
    char path[MAX_PATH + 1] = {};
    if (!module || !GetModuleFileNameA(module, path, MAX_PATH))
        return {};
    unsigned char* last = _mbsrchr(reinterpret_cast<unsigned char*>(path), '\\');
    if (!last)
        return {};
    *last = '\0';
    return path;
}

// "%1" and "%2" are the folders; "%" and any other character is that character.
std::string Expand(const char* value, const std::string& first, const std::string& second)
{
    std::string out;
    for (const char* p = value; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '1')
            out += first;
        else if (*p == '2')
            out += second;
        else
            out += *p;
    }
    return out;
}

template <size_t N>
void WriteRows(const RegistryRow (&rows)[N], const std::string& first, const std::string& second)
{
    for (const RegistryRow& row : rows) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(row.root, row.subkey, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        const std::string value = Expand(row.value, first, second);
        RegSetValueExA(key, row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
}

void DeleteTree(HKEY parent, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    char child[256];
    DWORD size = sizeof child;
    while (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        DeleteTree(key, child);
        size = sizeof child;
    }
    RegCloseKey(key);
    RegDeleteKeyA(parent, path);
}

HMODULE CoreModule()
{
    HMODULE module = ModuleInstance();
    if (!module)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&CoreModule), &module);
    return module;
}

} // namespace
} // namespace qw::ole

using namespace qw::ole;

extern "C" {

long QWAPI QWROI_OLEUpdateRegistry(const char* first_folder, const char* second_folder, HMODULE first_module,
                                   HMODULE second_module, long report)
{
    try {
        const std::string first = first_folder ? std::string(first_folder) : ModuleFolder(first_module);
        const std::string second = second_folder ? std::string(second_folder) : ModuleFolder(second_module);
        if (first.empty() || second.empty())
            return -1;
        if (report)
            WriteRows(kReportRows, first, second);
        else
            WriteRows(kAutomationRows, first, second);
        return 0;
    } catch (...) {
        return -1;
    }
}

HRESULT QWAPI DllRegisterServer(void)
{
    HMODULE core = CoreModule();
    return QWROI_OLEUpdateRegistry(nullptr, nullptr, core, core, 0) == 0 ? S_OK : E_FAIL;
}

HRESULT QWAPI DllUnregisterServer(void)
{
    for (const char* key : {"Quillenworks.Application", "Quillenworks.Application.9", "CLSID\\" QW_SESSION_CLSID,
                            "TYPELIB\\" QW_SESSION_TYPELIB})
        DeleteTree(HKEY_CLASSES_ROOT, key);
    DeleteTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QW90.EXE");
    return S_OK;
}

} // extern "C"
