// The registry over the Windows registry: one open key, owned (closed with the object) unless it
// is a root handle wrapped as it is. Windows errors map to the registries' own results.
#include "sessions/services/service_base.h"

#include <cstdio>

namespace qw::services {
namespace {

constexpr DWORD kNameBuffer = 2048;

HRESULT mapped(LONG error)
{
    switch (error) {
    case ERROR_SUCCESS: return S_OK;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return QWREG_E_NOTFOUND;
    case ERROR_NO_MORE_ITEMS: return QWREG_E_NOMORE;
    case ERROR_INSUFFICIENT_BUFFER: return QWREG_E_BUFFER;
    case ERROR_ACCESS_DENIED: return E_ACCESSDENIED;
    default: return static_cast<HRESULT>(static_cast<unsigned long>(error) | 0x80000000ul);
    }
}

// Deletes a key and everything under it.
LONG delete_tree(HKEY parent, const char* name)
{
    LONG error = RegDeleteKeyA(parent, name);
    if (error != ERROR_ACCESS_DENIED)
        return error;
    HKEY key = nullptr;
    error = RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key);
    if (error != ERROR_SUCCESS)
        return error;
    char child[kNameBuffer];
    for (;;) {
        DWORD length = sizeof child;
        if (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (delete_tree(key, child) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    return RegDeleteKeyA(parent, name);
}

class NtRegistry final : public ServiceBase<NtRegistry, QwRegistry, IID_QwRegistry> {
public:
    NtRegistry(HKEY key, bool owned) : key_(key), owned_(owned) {}
    ~NtRegistry()
    {
        if (owned_ && key_)
            RegCloseKey(key_);
    }

    HRESULT __stdcall CreateKey(StringValue* name, REGSAM access, QwRegistry** out) override
    {
        return open(name, access, true, out);
    }
    HRESULT __stdcall OpenKey(StringValue* name, REGSAM access, QwRegistry** out) override
    {
        return open(name, access, false, out);
    }
    HRESULT __stdcall DeleteKey(StringValue* name) override { return mapped(delete_tree(key_, text_of(name))); }
    HRESULT __stdcall EnumKey(DWORD index, StringValue** name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        char buffer[kNameBuffer];
        DWORD length = sizeof buffer;
        const LONG error = RegEnumKeyExA(key_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
        if (error != ERROR_SUCCESS)
            return mapped(error);
        return (*name = string_of(buffer)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall EnumStringValue(DWORD index, StringValue** name, StringValue** text) override
    {
        if (!name || !text)
            return E_POINTER;
        *name = *text = nullptr;
        char value_name[kNameBuffer];
        char data[kNameBuffer];
        DWORD name_length = sizeof value_name, type = 0, data_length = sizeof data - 1;
        const LONG error = RegEnumValueA(key_, index, value_name, &name_length, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &data_length);
        if (error != ERROR_SUCCESS)
            return mapped(error);
        if (type != REG_SZ)
            return QWREG_E_NOTSTRING;
        data[data_length] = 0;
        *name = string_of(value_name);
        *text = string_of(data);
        if (*name && *text)
            return S_OK;
        release(name);
        release(text);
        return E_OUTOFMEMORY;
    }
    HRESULT __stdcall EnumValue(DWORD index, StringValue** name, DWORD* type, BYTE* data, DWORD* length) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        char value_name[kNameBuffer];
        DWORD name_length = sizeof value_name;
        const LONG error = RegEnumValueA(key_, index, value_name, &name_length, nullptr, type, data, length);
        if (error != ERROR_SUCCESS)
            return mapped(error);
        return (*name = string_of(value_name)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall SetString(StringValue* name, StringValue* text) override
    {
        const char* t = text_of(text);
        return mapped(RegSetValueExA(key_, text_of(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(t),
                                     static_cast<DWORD>(strlen(t) + 1)));
    }
    HRESULT __stdcall SetInteger(StringValue* name, long value) override
    {
        char text[16];
        snprintf(text, sizeof text, "%ld", value);
        return mapped(RegSetValueExA(key_, text_of(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>(strlen(text) + 1)));
    }
    HRESULT __stdcall SetValue(StringValue* name, DWORD type, const BYTE* data, DWORD length) override
    {
        return mapped(RegSetValueExA(key_, text_of(name), 0, type, data, length));
    }
    HRESULT __stdcall GetString(StringValue* name, StringValue** text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        char data[kNameBuffer];
        DWORD type = 0, length = sizeof data - 1;
        const LONG error = RegQueryValueExA(key_, text_of(name), nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
        if (error != ERROR_SUCCESS)
            return mapped(error);
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return QWREG_E_NOTSTRING;
        data[length] = 0;
        return (*text = string_of(data)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall GetInteger(StringValue* name, long* value) override
    {
        if (!value)
            return E_POINTER;
        char data[41];
        DWORD type = 0, length = 40;
        const LONG error = RegQueryValueExA(key_, text_of(name), nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
        if (error != ERROR_SUCCESS)
            return mapped(error);
        data[length] = 0;
        return whole_number(data, value) ? S_OK : QWREG_E_NOTINTEGER;
    }
    HRESULT __stdcall GetValue(StringValue* name, DWORD* type, BYTE* data, DWORD* length) override
    {
        return mapped(RegQueryValueExA(key_, text_of(name), nullptr, type, data, length));
    }
    HRESULT __stdcall DeleteValue(StringValue* name) override { return mapped(RegDeleteValueA(key_, text_of(name))); }

private:
    HRESULT open(StringValue* name, REGSAM access, bool create, QwRegistry** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HKEY key = nullptr;
        const LONG error = create ? RegCreateKeyExA(key_, text_of(name), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                                    nullptr, &key, nullptr)
                                  : RegOpenKeyExA(key_, text_of(name), 0, access, &key);
        if (error != ERROR_SUCCESS)
            return mapped(error);
        auto* object = new (std::nothrow) NtRegistry(key, true);
        if (!object) {
            RegCloseKey(key);
            return E_OUTOFMEMORY;
        }
        *out = object;
        return S_OK;
    }
    static void release(StringValue** value)
    {
        if (*value)
            (*value)->Release();
        *value = nullptr;
    }

    HKEY key_;
    bool owned_;
};

}  // namespace
}  // namespace qw::services

long QWAPI QW_CreateNTRegistry(HKEY root, StringValue* name, REGSAM access, QwRegistry** registry)
{
    using namespace qw::services;
    if (!registry)
        return E_POINTER;
    *registry = nullptr;
    const char* path = text_of(name);
    if (*path == 0)
        return hand_out<NtRegistry, QwRegistry>(new (std::nothrow) NtRegistry(root, false), registry);
    HKEY key = nullptr;
    const LONG error = (access & KEY_CREATE_SUB_KEY)
                           ? RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr)
                           : RegOpenKeyExA(root, path, 0, access, &key);
    if (error != ERROR_SUCCESS)
        return E_FAIL;
    auto* object = new (std::nothrow) NtRegistry(key, true);
    if (!object) {
        RegCloseKey(key);
        return E_OUTOFMEMORY;
    }
    *registry = object;
    return S_OK;
}
