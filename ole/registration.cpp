// qwcore's own registry entries: the automation application ("Quillenworks.Application", its
// class id served by qwcore.dll, its type library) or the report-file association, written from
// two templates whose "%1" and "%2" stand for the two folders; DllRegisterServer and
// DllUnregisterServer over the automation template, with the type libraries of the session and of
// the window layer's automation objects.
#include "ole/automation_objects.h"
#include "ole/window_automation.h"
#include "ole/dual_type_library.h"

#include <mbstring.h>

#include <string>
#include <vector>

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
// The type library of the window layer's automation objects (window_automation.h).
#define QW_WINDOW_TYPELIB "{99991201-9999-1000-8000-080009AC61A9}"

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
    {HKEY_CLASSES_ROOT, "TYPELIB\\" QW_WINDOW_TYPELIB "\\1.0", nullptr, "Quillenworks Window Objects Type Library"},
    {HKEY_CLASSES_ROOT, "TYPELIB\\" QW_WINDOW_TYPELIB "\\1.0\\0\\Win32", nullptr, "%2\\QWWOB90.TLB"},
    {HKEY_CLASSES_ROOT, "TYPELIB\\" QW_WINDOW_TYPELIB "\\1.0\\9\\Win32", nullptr, "%2\\QWWOB90.TLB"},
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

// The type library of the session's dual interface, written beside qwcore.dll: the interface
// after IDispatch in operation order, each member returning HRESULT with its last out argument
// as the call's value.
constexpr USHORT kIn = kDualIn, kOut = kDualOut, kRet = kDualRet;

DualLibrary SessionLibrary()
{
    return {L"QuillenworksAutomation",
            &kAutomationTypeLibrary,
            1,
            0,
            std::nullopt,
            {
                {L"IQuillenworksSession",
                 &kAutomationSessionInterface,
                 {
                     {L"SetLibraries", {{L"list", VT_BSTR, kIn}}},
                     {L"GetLibraries", {{L"list", VT_BSTR, kRet}}},
                     {L"SetBinaryKind", {{L"kind", VT_I4, kIn}}},
                     {L"GetBinaryKind", {{L"kind", VT_I4, kRet}}},
                     {L"CreateScriptObject", {{L"className", VT_BSTR, kIn}, {L"object", VT_DISPATCH, kRet}}},
                     {L"NewGuidText", {{L"text", VT_BSTR, kOut}, {L"result", VT_I4, kRet}}},
                     {L"WriteRegistryScript",
                      {{L"classId", VT_BSTR, kIn},
                       {L"className", VT_BSTR, kIn},
                       {L"progId", VT_BSTR, kIn},
                       {L"major", VT_I2, kIn},
                       {L"minor", VT_I2, kIn},
                       {L"description", VT_BSTR, kIn},
                       {L"fileName", VT_BSTR, kIn},
                       {L"result", VT_I4, kRet}}},
                     {L"WriteTypeLibrary",
                      {{L"classId", VT_BSTR, kIn},
                       {L"className", VT_BSTR, kIn},
                       {L"reserved", VT_I4, kIn},
                       {L"lcid", VT_I4, kIn},
                       {L"major", VT_I2, kIn},
                       {L"minor", VT_I2, kIn},
                       {L"description", VT_BSTR, kIn},
                       {L"helpContext", VT_I4, kIn},
                       {L"helpFile", VT_BSTR, kIn},
                       {L"libraryId", VT_BSTR, kIn},
                       {L"libraryFile", VT_BSTR, kIn},
                       {L"registryFile", VT_BSTR, kIn},
                       {L"result", VT_I4, kRet}}},
                     {L"RuntimeVersion", {{L"version", VT_R4, kRet}}},
                     {L"RuntimeVersionParts",
                      {{L"a", VT_I4, kOut},
                       {L"b", VT_I4, kOut},
                       {L"c", VT_I4, kOut},
                       {L"d", VT_I4, kOut},
                       {L"e", VT_I4, kOut}}},
                 }},
            }};
}

constexpr char kSessionLibraryFile[] = "\\QWAEN90.TLB";
constexpr char kWindowLibraryFile[] = "\\QWWOB90.TLB";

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
    try {
        HMODULE core = CoreModule();
        if (QWROI_OLEUpdateRegistry(nullptr, nullptr, core, core, 0) != 0)
            return E_FAIL;
        // The registered type libraries the session's and the window objects' IDispatch answer from.
        const HRESULT hr = WriteDualTypeLibrary(ModuleFolder(core) + kSessionLibraryFile, SessionLibrary());
        return FAILED(hr) ? hr : WriteWindowTypeLibrary(ModuleFolder(core) + kWindowLibraryFile);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT QWAPI DllUnregisterServer(void)
{
    for (const char* key : {"Quillenworks.Application", "Quillenworks.Application.9", "CLSID\\" QW_SESSION_CLSID,
                            "TYPELIB\\" QW_SESSION_TYPELIB, "TYPELIB\\" QW_WINDOW_TYPELIB})
        DeleteTree(HKEY_CLASSES_ROOT, key);
    DeleteTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QW90.EXE");
    DeleteFileA((ModuleFolder(CoreModule()) + kSessionLibraryFile).c_str());
    DeleteFileA((ModuleFolder(CoreModule()) + kWindowLibraryFile).c_str());
    return S_OK;
}

} // extern "C"
