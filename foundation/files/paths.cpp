// Path texts: folder and file-name parts, path records, and relative and absolute forms of path
// lists. Relies on the storage contexts (path records) and the process heap (the QW_ texts).
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "foundation/files/path_chars.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qw::files::char_size;
using qw::files::last_char;

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_drive(const char* s) { return ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')) && s[1] == ':'; }

// Where the file part of path begins: behind the last backslash, or behind a leading "X:".
const char* file_part(const char* path)
{
    const char* slash = last_char(path, '\\');
    if (slash)
        return slash + 1;
    return is_drive(path) ? path + 2 : path;
}

// The folder part as osFileGetDirectory defines it.
std::string folder_part(const char* path)
{
    const char* slash = last_char(path, '\\');
    if (!slash)
        return is_drive(path) ? std::string(path, 2) : std::string();
    size_t n = (size_t)(slash - path);
    bool root = n == 0 || (n == 2 && is_drive(path));
    return std::string(path, root ? n + 1 : n);
}

char* heap_copy(const std::string& s)
{
    auto* copy = static_cast<char*>(QwHeap_malloc(s.size() + 1));
    if (copy)
        memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

// An absolute path split into its root ("C:" or "\\server\share") and its components, with "."
// dropped and ".." applied (never above the root).
struct Split {
    std::string root;
    std::vector<std::string> parts;
};

bool same_text(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The first separator at or after from (a character boundary), or npos.
size_t find_sep(const std::string& s, size_t from)
{
    for (size_t i = from; i < s.size(); i += char_size(s.c_str() + i)) {
        if (is_sep(s[i]))
            return i;
    }
    return std::string::npos;
}

void add_parts(Split& out, const std::string& rest)
{
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = find_sep(rest, i);
        if (j == std::string::npos)
            j = rest.size();
        std::string part = rest.substr(i, j - i);
        if (part == "..") {
            if (!out.parts.empty())
                out.parts.pop_back();
        } else if (!part.empty() && part != ".") {
            out.parts.push_back(part);
        }
        i = j + 1;
    }
}

// Splits an absolute path ("X:\..." or a UNC "\\server\share\..."); false for any other form.
bool split_absolute(const std::string& path, Split* out)
{
    out->root.clear();
    out->parts.clear();
    if (path.size() >= 2 && is_drive(path.c_str()) && (path.size() == 2 || is_sep(path[2]))) {
        out->root = path.substr(0, 2);
        add_parts(*out, path.substr(2));
        return true;
    }
    if (path.size() > 2 && is_sep(path[0]) && is_sep(path[1])) {
        size_t server_end = find_sep(path, 2);
        if (server_end == std::string::npos || server_end == 2)
            return false;
        size_t share_end = find_sep(path, server_end + 1);
        std::string share = path.substr(server_end + 1, share_end == std::string::npos ? std::string::npos
                                                                                        : share_end - server_end - 1);
        if (share.empty())
            return false;
        out->root = "\\\\" + path.substr(2, server_end - 2) + "\\" + share;
        if (share_end != std::string::npos)
            add_parts(*out, path.substr(share_end));
        return true;
    }
    return false;
}

std::string join(const Split& s)
{
    std::string out = s.root + "\\";
    for (size_t i = 0; i < s.parts.size(); ++i) {
        if (i)
            out += "\\";
        out += s.parts[i];
    }
    return out;
}

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

template <typename Convert>
char* map_list(const char* paths, const char* base, Convert convert)
{
    if (!paths || !base)
        return nullptr;
    try {
        Split b;
        bool base_ok = split_absolute(trim(base), &b);
        std::string out, list(paths);
        size_t i = 0;
        for (;;) {
            size_t j = list.find(';', i);
            std::string item = trim(list.substr(i, j == std::string::npos ? std::string::npos : j - i));
            out += base_ok && !item.empty() ? convert(item, b) : item;
            if (j == std::string::npos)
                break;
            out += ";";
            i = j + 1;
        }
        return heap_copy(out);
    } catch (...) {
        return nullptr;
    }
}

std::string relative_item(const std::string& item, const Split& base)
{
    Split s;
    if (!split_absolute(item, &s) || !same_text(s.root, base.root))
        return item;
    size_t common = 0;
    while (common < s.parts.size() && common < base.parts.size() && same_text(s.parts[common], base.parts[common]))
        ++common;
    std::string out;
    for (size_t k = common; k < base.parts.size(); ++k)
        out += out.empty() ? ".." : "\\..";
    for (size_t k = common; k < s.parts.size(); ++k) {
        if (!out.empty())
            out += "\\";
        out += s.parts[k];
    }
    return out.empty() ? "." : out;
}

std::string absolute_item(const std::string& item, const Split& base)
{
    Split s;
    if (split_absolute(item, &s))
        return item;
    if (is_drive(item.c_str()))
        return item;  // a drive-relative path depends on that drive's current folder: left alone
    Split out;
    out.root = base.root;
    if (!is_sep(item[0]))
        out.parts = base.parts;
    add_parts(out, item);
    return join(out);
}

}  // namespace

QW_EXTERN_C OS_PATH* QWAPI osPathCreate(qwstg_context* context, qwstg_subpool* pool, const char* text)
{
    try {
        if (!context || !text || !*text)
            return nullptr;
        DWORD n = GetFullPathNameA(text, 0, nullptr, nullptr);
        if (n == 0)
            return nullptr;
        auto* path = static_cast<OS_PATH*>(qwstg_alc(context, sizeof(OS_PATH), pool));
        char* full = static_cast<char*>(qwstg_alc(context, n + 1, pool));
        if (!path || !full || GetFullPathNameA(text, n + 1, full, nullptr) == 0) {
            qwstg_fee(context, full);
            qwstg_fee(context, path);
            return nullptr;
        }
        path->text = full;
        path->context = context;
        path->pool = pool;
        return path;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C int QWAPI osPathAddExtension(OS_PATH* path, const char* extension)
{
    if (!path || !path->text || !extension)
        return 0;
    if (*extension == '.')
        ++extension;
    const char* file = file_part(path->text);
    const char* dot = last_char(file, '.');
    size_t keep = dot ? (size_t)(dot - path->text) : strlen(path->text);
    size_t n = strlen(extension);
    char* text = static_cast<char*>(qwstg_alc(path->context, keep + 1 + n + 1, path->pool));
    if (!text)
        return 0;
    memcpy(text, path->text, keep);
    size_t at = keep;
    if (n) {
        text[at++] = '.';
        memcpy(text + at, extension, n);
        at += n;
    }
    text[at] = 0;
    qwstg_fee(path->context, path->text);
    path->text = text;
    return 1;
}

QW_EXTERN_C void QWAPI osPathDestroy(OS_PATH* path)
{
    if (!path)
        return;
    qwstg_fee(path->context, path->text);
    qwstg_fee(path->context, path);
}

QW_EXTERN_C int QWAPI osFileGetFileName(const char* path, char* destination, int length)
{
    if (!path || !destination)
        return -1;
    const char* file = file_part(path);
    size_t n = strlen(file);
    if (length <= 0 || n >= (size_t)length)
        return -1;
    memcpy(destination, file, n + 1);
    return (int)n;
}

QW_EXTERN_C int QWAPI osFileGetDirectory(const char* path, char* destination, int size)
{
    try {
        if (!path || !destination || size <= 0)
            return -1;
        std::string folder = folder_part(path);
        if (folder.size() >= (size_t)size) {
            destination[0] = 0;
            return -1;
        }
        memcpy(destination, folder.c_str(), folder.size() + 1);
        return (int)folder.size();
    } catch (...) {
        return -1;
    }
}

QW_EXTERN_C char* QWAPI QW_GetPath(const char* path)
{
    try {
        return path ? heap_copy(folder_part(path)) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C char* QWAPI QW_GetRelativeName(const char* paths, const char* base)
{
    return map_list(paths, base, relative_item);
}

QW_EXTERN_C char* QWAPI QW_GetAbsoluteName(const char* paths, const char* base)
{
    return map_list(paths, base, absolute_item);
}

QW_EXTERN_C HINSTANCE QWAPI shGetInstance(void) { return os_get_instance(); }
