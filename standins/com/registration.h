/* Registration of the stand-in in-process COM servers: a class under HKEY_CLASSES_ROOT with its
 * InprocServer32 (apartment threaded), its ProgID and the ProgID's CLSID, and the removal of both
 * keys with everything below them. Machine-wide, since Wine reads no per-user classes. Header
 * only: each stand-in server links nothing of the others. */
#ifndef QW_STANDINS_COM_REGISTRATION_H
#define QW_STANDINS_COM_REGISTRATION_H

#include <windows.h>

#include <string>

namespace qws::com {

inline bool setClassKey(const std::string& path, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

/* A key with everything below it (there is no RegDeleteTree here). */
inline void deleteKeyTree(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    char child[256];
    DWORD size = sizeof child;
    while (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        deleteKeyTree(key, child);
        size = sizeof child;
    }
    RegCloseKey(key);
    RegDeleteKeyA(parent, path.c_str());
}

/* The class of clsid ("{...}") served by the library at path, under its ProgID and name. */
inline bool registerInprocClass(const std::string& clsid, const char* prog_id, const char* user_type,
                                const char* path)
{
    const std::string key = "CLSID\\" + clsid;
    return setClassKey(key, nullptr, user_type) && setClassKey(key + "\\InprocServer32", nullptr, path) &&
           setClassKey(key + "\\InprocServer32", "ThreadingModel", "Apartment") &&
           setClassKey(key + "\\ProgID", nullptr, prog_id) && setClassKey(prog_id, nullptr, user_type) &&
           setClassKey(std::string(prog_id) + "\\CLSID", nullptr, clsid);
}

inline void unregisterClass(const std::string& clsid, const char* prog_id)
{
    deleteKeyTree(HKEY_CLASSES_ROOT, "CLSID\\" + clsid);
    deleteKeyTree(HKEY_CLASSES_ROOT, prog_id);
}

}  // namespace qws::com

#endif
