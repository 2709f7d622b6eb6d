// The profile (INI file) and registry built-ins: thin wrappers over the system's profile and
// registry functions. A profile file must be found by the system's file search, and the full path
// found is the file used (a missing file is never created); a registry key text is a root name, or
// the leading characters of one, then a backslash and the sub key. Output variables stay as they
// were when a call fails.
// Relies on the built-in frame, the interpreter's references and arrays and the foundation's open
// call.
#include "builtins/system/system_builtins.h"

#include <cstring>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "foundation/services.h"

namespace qw::builtins {

namespace {

constexpr DWORD kProfileBuffer = 4096;
constexpr DWORD kRegistryBuffer = 2048;
constexpr DWORD kNameBuffer = 260;

struct Root {
    const char* name;
    HKEY key;
};
const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},         {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},                       {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// The full path of a profile file the system's file search finds; empty when none.
std::string profile_path(const char* name)
{
    OS_OPENFILE_RECORD record;
    return osOpenFile(name, &record, OS_OF_EXIST) == 1 ? std::string(record.path) : std::string();
}

// The next argument of a by-reference parameter and the variable it designates.
struct Ref {
    explicit Ref(obthis* s)
    {
        OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
        pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
        target = pack ? ot_refpak_target(s, pack) : nullptr;
        if (!target)
            pack = nullptr;
    }
    OT_REFPAK* pack = nullptr;
    OT_DATA_NODE* target = nullptr;
};

OB_NARRAY* string_array(obthis* s, const std::vector<std::string>& texts)
{
    std::vector<const char*> items;
    for (const std::string& t : texts)
        items.push_back(t.c_str());
    return new_string_array(s, items.data(), static_cast<unsigned long>(items.size()));
}

void assign_text(obthis* s, OT_REFPAK* pack, const char* text)
{
    ot_assign_ref_string(s, pack, qwstg_strdup(s->storage, text, s->lvalue_pool), 0);
}

// An open key, closed with the object.
struct Key {
    HKEY key = nullptr;
    ~Key()
    {
        if (key)
            RegCloseKey(key);
    }
    bool open(const char* text, REGSAM access)
    {
        HKEY root = nullptr;
        const char* sub = nullptr;
        return FN_RegistryParseKey(text, &root, &sub) && RegOpenKeyExA(root, sub, 0, access, &key) == ERROR_SUCCESS;
    }
    bool create(const char* text)
    {
        HKEY root = nullptr;
        const char* sub = nullptr;
        char no_class[] = "";
        return FN_RegistryParseKey(text, &root, &sub) &&
               RegCreateKeyExA(root, sub, 0, no_class, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                               nullptr) == ERROR_SUCCESS;
    }
};

long null_failure(obthis* s) { return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1)); }

// RegistryKeys and RegistryValues.
long enumerate(obthis* s, const char* name, bool keys)
{
    if (!s || refused_in_secured_session(s, name))
        return 0;
    NodeArg text(s);
    Ref names(s);
    if (text.null() || !names.pack)
        return null_failure(s);
    Key key;
    if (!key.open(text.text(), keys ? KEY_ENUMERATE_SUB_KEYS : KEY_QUERY_VALUE))
        return return_int(s, -1, false);
    std::vector<std::string> found;
    for (DWORD i = 0;; ++i) {
        char buffer[kNameBuffer];
        DWORD size = kNameBuffer;
        const LONG r = keys ? RegEnumKeyExA(key.key, i, buffer, &size, nullptr, nullptr, nullptr, nullptr)
                            : RegEnumValueA(key.key, i, buffer, &size, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS)
            break;
        found.emplace_back(buffer, size);
    }
    OB_NARRAY* array = string_array(s, found);
    if (!array)
        return return_int(s, -1, false);
    ot_assign_ref_array(s, names.pack, array, 0, OT_TYPE_STRING);
    return return_int(s, 1, false);
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_RegistryParseKey(const char* text, HKEY* root, const char** sub_key)
{
    if (!text || !root || !sub_key)
        return 0;
    const char* slash = std::strchr(text, '\\');
    const size_t length = slash ? static_cast<size_t>(slash - text) : std::strlen(text);
    for (const Root& r : kRoots) {
        if (length <= std::strlen(r.name) && _strnicmp(text, r.name, length) == 0) {
            *root = r.key;
            *sub_key = slash ? slash + 1 : "";
            return 1;
        }
    }
    return 0;
}

long QWAPI fnProfileInt(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "ProfileInt"))
        return 0;
    NodeArg file(s), section(s), key(s);
    int default_null = 0;
    const long fallback = ot_get_intarg(s, &default_null);
    if (file.null() || section.null() || key.null() || default_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(fallback));
    const std::string path = profile_path(file.text());
    if (path.empty())
        return return_int(s, fallback, false);
    const UINT value = GetPrivateProfileIntA(section.text(), key.text(), fallback, path.c_str());
    return return_int(s, static_cast<short>(value & 0xFFFF), false);
}

long QWAPI fnProfileString(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "ProfileString"))
        return 0;
    NodeArg file(s), section(s), key(s), fallback(s);
    if (file.null() || section.null() || key.null() || fallback.null())
        return return_string(s, fallback.null() ? "" : fallback.text(), true);
    const std::string path = profile_path(file.text());
    if (path.empty())
        return return_string(s, fallback.text(), false);
    std::vector<char> buffer(kProfileBuffer, 0);
    GetPrivateProfileStringA(section.text(), key.text(), fallback.text(), buffer.data(), kProfileBuffer, path.c_str());
    return return_string(s, buffer.data(), false);
}

long QWAPI fnSetProfileString(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "SetProfileString"))
        return 0;
    NodeArg file(s), section(s), key(s), value(s);
    if (file.null() || section.null() || key.null() || value.null())
        return null_failure(s);
    const std::string path = profile_path(file.text());
    const bool written =
        !path.empty() && WritePrivateProfileStringA(section.text(), key.text(), value.text(), path.c_str());
    return return_int(s, written ? 1 : -1, false);
}

long QWAPI fnRegistryGet(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "RegistryGet"))
        return 0;
    NodeArg text(s), name(s);
    Ref value(s);
    if (text.null() || name.null() || !value.pack)
        return null_failure(s);
    Key key;
    DWORD type = 0, size = 0;
    if (!key.open(text.text(), KEY_QUERY_VALUE) ||
        RegQueryValueExA(key.key, name.text(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return return_int(s, -1, false);
    std::vector<char> data(size + 1, 0);
    if (RegQueryValueExA(key.key, name.text(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return return_int(s, -1, false);
    data[size] = 0;
    assign_text(s, value.pack, data.data());
    return return_int(s, 1, false);
}

long QWAPI fnRegistryGet2(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "RegistryGet2"))
        return 0;
    NodeArg text(s), name(s);
    int code_null = 0;
    const long code = ot_get_simple_intarg(s, &code_null);
    Ref value(s);
    if (text.null() || name.null() || code_null || !value.pack)
        return null_failure(s);
    if (code < REG_SZ || code > REG_MULTI_SZ)
        return return_int(s, -1, false);
    Key key;
    if (!key.open(text.text(), KEY_QUERY_VALUE))
        return return_int(s, -1, false);
    // The terminators are kept apart from the buffer's 2048 bytes.
    std::vector<unsigned char> data(kRegistryBuffer + 2, 0);
    DWORD type = 0, size = kRegistryBuffer;
    if (RegQueryValueExA(key.key, name.text(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS ||
        type != static_cast<DWORD>(code))
        return return_int(s, -1, false);
    switch (code) {
    case REG_BINARY: {
        auto* blob = static_cast<unsigned char*>(new_result_data(s, sizeof(unsigned long) + size));
        if (!blob)
            return return_int(s, -1, false);
        const unsigned long count = size;
        std::memcpy(blob, &count, sizeof count);
        std::memcpy(blob + sizeof count, data.data(), size);
        ot_assign_ref_blob(s, value.pack, blob, 0);
        break;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // The bytes present in machine order, the missing ones zero.
        unsigned long number = 0;
        std::memcpy(&number, data.data(), size < sizeof number ? size : sizeof number);
        ot_assign_ref_ulong(s, value.pack, number, 0);
        break;
    }
    case REG_MULTI_SZ: {
        std::vector<std::string> texts;
        for (DWORD at = 0; at < size && data[at]; at += static_cast<DWORD>(std::strlen(reinterpret_cast<char*>(&data[at]))) + 1)
            texts.emplace_back(reinterpret_cast<char*>(&data[at]));
        OB_NARRAY* array = string_array(s, texts);
        if (!array)
            return return_int(s, -1, false);
        ot_assign_ref_array(s, value.pack, array, 0, OT_TYPE_STRING);
        break;
    }
    default:
        assign_text(s, value.pack, reinterpret_cast<char*>(data.data()));
        break;
    }
    return return_int(s, 1, false);
}

long QWAPI fnRegistrySet(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "RegistrySet"))
        return 0;
    NodeArg text(s), name(s), value(s);
    if (text.null() || name.null() || value.null())
        return null_failure(s);
    Key key;
    const bool written = key.create(text.text()) &&
                         RegSetValueExA(key.key, name.text(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text()),
                                        static_cast<DWORD>(std::strlen(value.text()) + 1)) == ERROR_SUCCESS;
    return return_int(s, written ? 1 : -1, false);
}

long QWAPI fnRegistrySet2(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "RegistrySet"))
        return 0;
    NodeArg text(s), name(s);
    int code_null = 0;
    const long code = ot_get_simple_intarg(s, &code_null);
    std::vector<unsigned char> data;
    bool null = text.null() || name.null() || code_null;
    bool bad_value = false;
    if (code == REG_MULTI_SZ) {
        Ref array(s);
        OT_DATA_NODE* t = array.target;
        OB_NARRAY* a = t && ot_node_is_array(t) ? static_cast<OB_NARRAY*>(ot_node_ptr(t)) : nullptr;
        if (!array.pack) {
            null = true;
        } else if (!a) {
            bad_value = true;
        } else if (ot_array_num_dimensions(s, a) > 1) {
            return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
        } else {
            const unsigned long n = ot_array_num_items(s, a);
            for (unsigned long i = 0; i < n; ++i) {
                const OT_DATA_NODE* item = ot_array_index(s, a, i);
                const char* item_text = item && !ot_node_is_null(item) && item->data
                                            ? static_cast<const char*>(ot_node_ptr(item))
                                            : "";
                data.insert(data.end(), item_text, item_text + std::strlen(item_text) + 1);
            }
            data.push_back(0);
        }
    } else if (code >= REG_SZ && code <= REG_LINK) {
        NodeArg value(s);
        null = null || value.null();
        if (!value.null()) {
            if (code == REG_BINARY) {
                if (value.type() == OT_TYPE_BLOB && value.data()) {
                    const BlobView view = blob_view(value.data());
                    data.assign(view.bytes, view.bytes + view.size);
                }
                bad_value = data.empty();
            } else if (code == REG_DWORD || code == REG_DWORD_BIG_ENDIAN) {
                const unsigned long number = static_cast<unsigned long>(ot_convert_to_ulong(s, value.node()));
                const auto* bytes = reinterpret_cast<const unsigned char*>(&number);
                data.assign(bytes, bytes + sizeof number);
            } else {
                data.assign(value.text(), value.text() + std::strlen(value.text()) + 1);
            }
        }
    }
    if (null)
        return null_failure(s);
    Key key;
    if (!key.create(text.text()) || bad_value || code < REG_SZ || code > REG_MULTI_SZ)
        return return_int(s, -1, false);
    const bool written = RegSetValueExA(key.key, name.text(), 0, static_cast<DWORD>(code), data.data(),
                                        static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    return return_int(s, written ? 1 : -1, false);
}

long QWAPI fnRegistryDelete(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "RegistryDelete"))
        return 0;
    NodeArg text(s), name(s);
    if (text.null() || name.null())
        return null_failure(s);
    bool deleted = false;
    if (*name.text()) {
        Key key;
        deleted = key.open(text.text(), KEY_WRITE) && RegDeleteValueA(key.key, name.text()) == ERROR_SUCCESS;
    } else {
        HKEY root = nullptr;
        const char* sub = nullptr;
        deleted = FN_RegistryParseKey(text.text(), &root, &sub) && RegDeleteKeyA(root, sub) == ERROR_SUCCESS;
    }
    return return_int(s, deleted ? 1 : -1, false);
}

long QWAPI fnRegistryKeys(obthis* s, unsigned long) { return enumerate(s, "RegistryKeys", true); }
long QWAPI fnRegistryValues(obthis* s, unsigned long) { return enumerate(s, "RegistryValues", false); }

}  // extern "C"
