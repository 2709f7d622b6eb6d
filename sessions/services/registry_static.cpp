// The read-only registry over a table compiled into a program: rows of keys and values linked
// once into first-child and next-sibling chains, keys found by name without regard to case, value
// texts expanded with the executable's folder (%1) and the runtime library's folder (%2).
#include "sessions/services/service_base.h"

#include <cstring>
#include <string>

namespace qw::services {
namespace {

constexpr int kMaxDepth = 64;

struct Folders {
    std::string executable;
    std::string runtime;
};

std::string folder_of(HMODULE module)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    std::string text = path;
    const size_t cut = text.rfind('\\');
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

// The two folders, recorded at the first creation in the process.
const Folders& folders()
{
    static const Folders f = [] {
        HMODULE runtime = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&folder_of), &runtime);
        return Folders{folder_of(nullptr), folder_of(runtime)};
    }();
    return f;
}

std::string expanded(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '1') {
            out += folders().executable;
            ++p;
        } else if (p[0] == '%' && p[1] == '2') {
            out += folders().runtime;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Links the rows up to the end row; false when the keys nest too deep or the table ends inside
// the root key's first row.
bool link(QWREG_STATIC_ROW* first)
{
    QWREG_STATIC_ROW* open[kMaxDepth];  // the open keys
    QWREG_STATIC_ROW* last[kMaxDepth];  // the last row of each level
    int depth = 0;
    open[0] = first;
    last[0] = nullptr;
    first->child = first->next = nullptr;
    for (QWREG_STATIC_ROW* row = first + 1; row->kind != QWREG_ROW_END_TABLE; ++row) {
        if (row->kind == QWREG_ROW_END_KEY) {
            if (depth > 0)
                --depth;
            continue;
        }
        row->child = row->next = nullptr;
        if (last[depth])
            last[depth]->next = row;
        else
            open[depth]->child = row;
        last[depth] = row;
        if (row->kind == QWREG_ROW_KEY) {
            if (depth + 1 >= kMaxDepth)
                return false;
            ++depth;
            open[depth] = row;
            last[depth] = nullptr;
        }
    }
    return true;
}

// The index-th child of the kind, or null.
QWREG_STATIC_ROW* nth_child(QWREG_STATIC_ROW* key, long kind, DWORD index)
{
    for (QWREG_STATIC_ROW* row = key->child; row; row = row->next)
        if (row->kind == kind && index-- == 0)
            return row;
    return nullptr;
}

QWREG_STATIC_ROW* named_child(QWREG_STATIC_ROW* key, long kind, const char* name, size_t length)
{
    for (QWREG_STATIC_ROW* row = key->child; row; row = row->next)
        if (row->kind == kind && row->name && strlen(row->name) == length && _strnicmp(row->name, name, length) == 0)
            return row;
    return nullptr;
}

class StaticRegistry final : public ServiceBase<StaticRegistry, QwRegistry, IID_QwRegistry> {
public:
    explicit StaticRegistry(QWREG_STATIC_ROW* row) : row_(row) {}

    HRESULT __stdcall CreateKey(StringValue*, REGSAM, QwRegistry** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT __stdcall OpenKey(StringValue* name, REGSAM, QwRegistry** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        QWREG_STATIC_ROW* key = row_;
        const char* p = text_of(name);
        while (*p) {
            const char* end = strchr(p, '\\');
            const size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
            key = named_child(key, QWREG_ROW_KEY, p, length);
            if (!key)
                return QWREG_E_NOTFOUND;
            p += length;
            if (*p == '\\')
                ++p;
        }
        auto* object = new (std::nothrow) StaticRegistry(key);
        *out = object;
        return object ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall DeleteKey(StringValue*) override { return E_NOTIMPL; }
    HRESULT __stdcall EnumKey(DWORD index, StringValue** name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        QWREG_STATIC_ROW* row = nth_child(row_, QWREG_ROW_KEY, index);
        if (!row)
            return QWREG_E_NOMORE;
        return (*name = string_of(row->name)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall EnumStringValue(DWORD index, StringValue** name, StringValue** text) override
    {
        if (!name || !text)
            return E_POINTER;
        *name = *text = nullptr;
        QWREG_STATIC_ROW* row = nth_child(row_, QWREG_ROW_VALUE, index);
        if (!row)
            return QWREG_E_NOMORE;
        *name = string_of(row->name);
        *text = string_of(row->value);
        if (*name && *text)
            return S_OK;
        if (*name) (*name)->Release();
        if (*text) (*text)->Release();
        *name = *text = nullptr;
        return E_OUTOFMEMORY;
    }
    HRESULT __stdcall EnumValue(DWORD index, StringValue** name, DWORD* type, BYTE* data, DWORD* length) override
    {
        if (!name || !length)
            return E_POINTER;
        *name = nullptr;
        QWREG_STATIC_ROW* row = nth_child(row_, QWREG_ROW_VALUE, index);
        if (!row)
            return QWREG_E_NOMORE;
        const char* text = row->value ? row->value : "";
        const HRESULT r = put_text(text, type, data, length);
        if (FAILED(r))
            return r;
        return (*name = string_of(row->name)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall SetString(StringValue*, StringValue*) override { return E_NOTIMPL; }
    HRESULT __stdcall SetInteger(StringValue*, long) override { return E_NOTIMPL; }
    HRESULT __stdcall SetValue(StringValue*, DWORD, const BYTE*, DWORD) override { return E_NOTIMPL; }
    HRESULT __stdcall GetString(StringValue* name, StringValue** text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        QWREG_STATIC_ROW* row = value_row(name);
        if (!row)
            return QWREG_E_NOTFOUND;
        return (*text = string_of(expanded(row->value).c_str())) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall GetInteger(StringValue* name, long* value) override
    {
        if (!value)
            return E_POINTER;
        QWREG_STATIC_ROW* row = value_row(name);
        if (!row)
            return QWREG_E_NOTFOUND;
        return whole_number(row->value, value) ? S_OK : QWREG_E_NOTINTEGER;
    }
    HRESULT __stdcall GetValue(StringValue* name, DWORD* type, BYTE* data, DWORD* length) override
    {
        if (!length)
            return E_POINTER;
        QWREG_STATIC_ROW* row = value_row(name);
        if (!row)
            return QWREG_E_NOTFOUND;
        return put_text(expanded(row->value).c_str(), type, data, length);
    }
    HRESULT __stdcall DeleteValue(StringValue*) override { return E_NOTIMPL; }

private:
    QWREG_STATIC_ROW* value_row(StringValue* name) const
    {
        const char* n = text_of(name);
        return named_child(row_, QWREG_ROW_VALUE, n, strlen(n));
    }
    // A text as a string value into the caller's buffer; too small: the needed length.
    static HRESULT put_text(const char* text, DWORD* type, BYTE* data, DWORD* length)
    {
        const DWORD needed = static_cast<DWORD>(strlen(text) + 1);
        if (type)
            *type = REG_SZ;
        if (!data || *length < needed) {
            *length = needed;
            return QWREG_E_BUFFER;
        }
        memcpy(data, text, needed);
        *length = needed;
        return S_OK;
    }

    QWREG_STATIC_ROW* row_;
};

}  // namespace
}  // namespace qw::services

long QWAPI QW_CreateStaticRegistry(QWREG_STATIC_ROW* first, QwRegistry** registry)
{
    using namespace qw::services;
    if (!registry)
        return E_POINTER;
    *registry = nullptr;
    if (!first || first->kind != QWREG_ROW_KEY)
        return E_FAIL;
    folders();
    if (!link(first))
        return E_FAIL;
    return hand_out<StaticRegistry, QwRegistry>(new (std::nothrow) StaticRegistry(first), registry);
}
