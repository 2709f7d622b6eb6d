// Registration of the component class under HKEY_CLASSES_ROOT from the server record, its
// removal, and the loading (with lazy registration) of the type library.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "webgrid/server/server.h"

namespace qw::webgrid {
namespace {

constexpr const char* kAutomationMarshaler = "{00020420-0000-0000-C000-000000000046}";
constexpr const char* kAppIdPrefix = "Quillenworks 90 Component Server: ";

struct QWCOMRegEntry {
    HKEY key;
    std::string subkey;
    const char* value_name;
    std::string data;
};

bool guid_text(const GUID* id, std::string& out)
{
    if (!id)
        return false;
    LPOLESTR wide = nullptr;
    if (FAILED(StringFromCLSID(*id, &wide)) || !wide)
        return false;
    char text[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    CoTaskMemFree(wide);
    out = text;
    return true;
}

long QWCOMWriteRegValue(QWCOMRegEntry& e)
{
    long r = RegCreateKeyExA(HKEY_CLASSES_ROOT, e.subkey.c_str(), 0, const_cast<char*>(""),
                             REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &e.key, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    r = RegSetValueExA(e.key, e.value_name && *e.value_name ? e.value_name : nullptr, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(e.data.c_str()), static_cast<DWORD>(e.data.size() + 1));
    RegCloseKey(e.key);
    return r;
}

const char* server_key(long kind) { return kind == 1 ? "LocalServer32" : kind == 2 ? "Remote" : "InProcServer32"; }
const char* threading(long model) { return model == 1 ? "Free" : model == 2 ? "Rental" : "Apartment"; }

bool automation(const QWCOMClassInfo& c)
{
    for (long i = 0; i < c.interface_count; ++i)
        if (c.interfaces[i].kind == 1 || c.interfaces[i].kind == 2)
            return true;
    return false;
}

// The module's drive and folder (with its trailing backslash) and its file name without extension.
void split_module(const char* path, std::string& folder, std::string& stem)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path ? path : "", drive, dir, fname, ext);
    folder = std::string(drive) + dir;
    stem = fname;
}

std::string version_text(const QWCOMServerInfo* s)
{
    char v[32];
    snprintf(v, sizeof v, "%ld.%ld", s->typelib_major, s->typelib_minor);
    return v;
}

std::string typelib_file(const QWCOMServerInfo* s)
{
    if (s->typelib_in_module)
        return s->typelib_path ? s->typelib_path : "";
    std::string folder, stem;
    split_module(s->module_file, folder, stem);
    return folder + stem + ".tlb";
}

// A key that is already gone counts as removed.
long remove(const std::string& key)
{
    const long r = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

}  // namespace

// Registration stops at the first write that fails and answers its code as an HRESULT; the rows
// written before it stay, for an unregistration to remove.
HRESULT QWCOMRegisterServer(QWCOMServerInfo* s)
{
    if (!s)
        return E_FAIL;
    long failed = ERROR_SUCCESS;
    auto write = [&](std::string key, const char* name, std::string data) {
        if (failed != ERROR_SUCCESS)
            return;
        QWCOMRegEntry e{nullptr, std::move(key), name, std::move(data)};
        failed = QWCOMWriteRegValue(e);
    };
    auto result = [&]() { return failed == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(failed); };
    std::string clsid, appid, libid;
    const std::string module = s->module_file ? s->module_file : "";
    for (long i = 0; i < s->class_count; ++i) {
        const QWCOMClassInfo& c = s->classes[i];
        if (!guid_text(c.clsid, clsid))
            return E_FAIL;
        const std::string base = "CLSID\\" + clsid;
        const std::string server = base + "\\" + server_key(s->server_kind);
        write(base, "", c.progid);
        write(server, "", module);
        write(server, "ThreadingModel", threading(s->threading_model));
        if (failed != ERROR_SUCCESS)
            return result();
        if (!guid_text(s->appid, appid))
            return E_FAIL;
        write(base, "AppID", appid);
        write(base, "Quillenworks nvo", c.script_class);
        write(base + "\\ProgID", "", c.progid);
        write(base + "\\VersionIndependentProgID", "", c.vi_progid);
        if (automation(c))
            write(base + "\\Programmable", "", " ");
        if (guid_text(s->libid, libid))
            write(base + "\\TypeLib", "", libid);
        write(c.progid, "", c.script_class);
        write(std::string(c.progid) + "\\CLSID", "", clsid);
        write(c.vi_progid, "", c.script_class);
        write(std::string(c.vi_progid) + "\\CLSID", "", clsid);
        write(std::string(c.vi_progid) + "\\CurVer", "", c.version);
    }
    if (failed != ERROR_SUCCESS)
        return result();
    if (!guid_text(s->libid, libid))
        return E_FAIL;
    const std::string version = version_text(s);
    const std::string lib = "TypeLib\\" + libid;
    std::string folder, stem;
    split_module(s->module_file, folder, stem);
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    write(lib, "", "");
    write(lib + "\\" + version, "", s->description);
    write(lib + "\\" + version + "\\FLAGS", "", "0");
    write(lib + "\\" + version + "\\HELPDIR", "", folder);
    write(lib + "\\" + version + "\\0\\WIN32", "", typelib_file(s));
    if (failed != ERROR_SUCCESS)
        return result();
    if (!guid_text(s->appid, appid))
        return E_FAIL;
    write("AppID\\" + appid, "", std::string(kAppIdPrefix) + s->base_name + ".dll");
    for (long i = 0; i < s->class_count; ++i) {
        const QWCOMClassInfo& c = s->classes[i];
        for (long k = 0; k < c.interface_count; ++k) {
            const QWCOMInterfaceInfo& f = c.interfaces[k];
            std::string iid;
            if ((f.kind != 1 && f.kind != 2) || !guid_text(f.iid, iid))
                continue;
            const std::string key = "Interface\\" + iid;
            write(key, "", f.name);
            write(key + "\\ProxyStubClsid", "", kAutomationMarshaler);
            write(key + "\\ProxyStubClsid32", "", kAutomationMarshaler);
            write(key + "\\TypeLib", "", libid);
            write(key + "\\TypeLib", "Version", version);
        }
    }
    return result();
}

// Unregistration stops at the first removal that fails (other than those whose failure is
// ignored) and answers its code as an HRESULT.
HRESULT QWCOMUnregisterServer(QWCOMServerInfo* s)
{
    if (!s)
        return E_FAIL;
    for (long i = 0; i < s->class_count; ++i) {
        const QWCOMClassInfo& c = s->classes[i];
        for (long k = 0; k < c.interface_count; ++k) {
            std::string iid;
            if ((c.interfaces[k].kind != 1 && c.interfaces[k].kind != 2) || !guid_text(c.interfaces[k].iid, iid))
                continue;
            const std::string key = "Interface\\" + iid;
            for (const char* child : {"\\ProxyStubClsid", "\\ProxyStubClsid32", "\\TypeLib", ""})
                remove(key + child);
        }
    }
    std::string appid, libid, clsid;
    if (!guid_text(s->appid, appid))
        return E_FAIL;
    remove("AppID\\" + appid + "\\QWLibrarySearchPath");
    remove("AppID\\" + appid + "\\QWLibraryDirectory");
    if (long r = remove("AppID\\" + appid))
        return HRESULT_FROM_WIN32(r);
    if (!guid_text(s->libid, libid))
        return E_FAIL;
    const std::string lib = "TypeLib\\" + libid + "\\" + version_text(s);
    for (const std::string& key :
         {lib + "\\0\\Win32", lib + "\\0", lib + "\\FLAGS", lib + "\\HELPDIR", lib, "TypeLib\\" + libid})
        if (long r = remove(key))
            return HRESULT_FROM_WIN32(r);
    for (long i = 0; i < s->class_count; ++i) {
        const QWCOMClassInfo& c = s->classes[i];
        if (!guid_text(c.clsid, clsid))
            return E_FAIL;
        const std::string base = "CLSID\\" + clsid;
        if (long r = remove(base + "\\" + server_key(s->server_kind)))
            return HRESULT_FROM_WIN32(r);
        remove(base + "\\QWLibrarySearchPath");
        std::vector<std::string> keys = {base + "\\ProgID", base + "\\VersionIndependentProgID"};
        if (automation(c))
            keys.push_back(base + "\\Programmable");
        for (std::string k : {base + "\\TypeLib", base, std::string(c.progid) + "\\CLSID", std::string(c.progid),
                              std::string(c.vi_progid) + "\\CLSID", std::string(c.vi_progid) + "\\CurVer",
                              std::string(c.vi_progid)})
            keys.push_back(k);
        for (const std::string& k : keys)
            if (long r = remove(k))
                return HRESULT_FROM_WIN32(r);
    }
    return S_OK;
}

HRESULT QWCOMLoadTypeLib(QWCOMServerInfo* s, ITypeLib** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!s)
        return E_FAIL;
    if (SUCCEEDED(LoadRegTypeLib(*s->libid, static_cast<WORD>(s->typelib_major),
                                 static_cast<WORD>(s->typelib_minor), 0, out)))
        return S_OK;
    wchar_t path[kNameSize] = {};
    MultiByteToWideChar(CP_ACP, 0, typelib_file(s).c_str(), -1, path, kNameSize - 1);
    HRESULT hr = LoadTypeLib(path, out);
    if (FAILED(hr)) {
        // The module carries no type library of its own: the one made once from the method table
        // serves every object; it has no file to register. (Callers hold the factory mutex.)
        static ITypeLib* built = nullptr;
        *out = nullptr;
        if (!built && FAILED(hr = BuildTypeLibrary(s, &built)))
            return hr;
        built->AddRef();
        *out = built;
        return S_OK;
    }
    hr = RegisterTypeLib(*out, path, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT QWCOMResolveLibraryList(const GUID* appid, const char* list, char** out)
{
    if (!appid || !list || !out)
        return E_INVALIDARG;
    *out = nullptr;
    std::string text;
    if (!guid_text(appid, text))
        return E_FAIL;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("AppID\\" + text + "\\QWLibraryDirectory").c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return E_FAIL;
    char folder[kNameSize + 1] = {};
    DWORD size = kNameSize;
    const long r = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return E_FAIL;
    std::string joined;
    std::string rest = list;
    for (size_t start = 0;;) {
        const size_t end = rest.find(';', start);
        if (!joined.empty() || start > 0)
            joined += ';';
        joined += std::string(folder) + "\\" + rest.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    *out = static_cast<char*>(LocalAlloc(LMEM_FIXED, joined.size() + 1));
    if (!*out)
        return E_FAIL;
    memcpy(*out, joined.c_str(), joined.size() + 1);
    return S_OK;
}

}  // namespace qw::webgrid
