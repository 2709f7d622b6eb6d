// The registry kept in a text file: keys and values in memory, loaded from the file when opened
// for reading and written back by Save or by the last release of a changed root. Its own text
// format: a "Save Format v" header, "@begin"/"@end;" sections for keys, "name value;" lines for
// strings and integers, "@begin-binary"/"@end-binary;" blocks of hexadecimal digits for binary
// values. The build settings' "CopyDir" is kept relative to the file's folder in the file.
#include "sessions/services/service_base.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/services.h"

namespace qw::services {
namespace {

// Holds a tree of keys in which one class serves as root and as subkey, and turns that tree into
// text and back. load() splits the file into lines and moves a cursor through the tree as sections
// open and close; write() walks the tree recursively, and word(), quoted() and read_word() agree
// on how names and texts are spelled. Changes at a key raise the dirty flag on its topmost parent,
// which also holds the file name and version. A parent owns a counted reference on each subkey,
// while the link back up is uncounted and must be cut before a subkey is let go.
constexpr const char* kHeader = "Save Format v";
// Used for a registry that was not loaded; load() replaces it with the version found in the file,
// so a save writes that one back.
constexpr const char* kNewVersion = "3.0(19990112)";
constexpr REGSAM kReadAccess = 0x20019;  // KEY_READ: the file is loaded

// Decides both which characters force a word into quotes and where a bare word ends, so writer and
// reader must share it. A zero byte counts as special, because strchr also finds the terminator of
// its list.
bool special(unsigned char c)
{
    if (c >= 128 || std::isalnum(c) || c == '$' || c == '@' || c == '_')
        return false;
    return c == ' ' || (c >= 7 && c <= 13) || c == '"' || c == '`' || std::strchr("!#%&'()*+,-./:;<=>?[\\]^{|}~", c);
}

// Line breaks must be escaped because load() cuts the file into lines before it looks at quotes.
// Byte 10, for example, takes entry 10 - 7 = 3, the \n escape.
std::string quoted(const std::string& text)
{
    static const char* const kEscapes[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 7 && c <= 13)
            out += kEscapes[c - 7];
        else if (c == '"')
            out += "\\\"";
        else if (c == '\'')
            out += "\\'";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 32 || c >= 128) {
            // Room for the backslash, the x, two digits and the terminator. read_word() takes at
            // most two digits, so a digit that follows in the text is not drawn into the number;
            // byte 233 gives \xe9.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string word(const std::string& text)
{
    for (unsigned char c : text)
        if (special(c))
            return quoted(text);
    // An empty text is quoted, since the reader could not see a bare word of no characters.
    return text.empty() ? quoted(text) : text;
}

// Lookup, replacement and deletion compare names through here, so names that differ only in case
// are one name for keys and values alike.
bool same_name(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// Reads a word at p (bare up to the first special character, or quoted); p moves past it.
std::string read_word(const char*& p)
{
    std::string out;
    if (*p != '"') {
        while (*p && !special(static_cast<unsigned char>(*p)))
            out += *p++;
        return out;
    }
    ++p;
    while (*p && *p != '"' && *p != '\n') {
        if (*p != '\\') {
            out += *p++;
            continue;
        }
        ++p;
        const char c = *p;
        // A backslash at the very end stops here, before p could step past the terminator.
        if (!c)
            break;
        ++p;
        switch (c) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'v': out += '\v'; break;
        case 'f': out += '\f'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            int value = 0;
            // Setting bit 0x20 folds capitals to small letters, so F and f both give 15; \x4a
            // becomes 4 * 16 + 10 = 74.
            for (int i = 0; i < 2 && std::isxdigit(static_cast<unsigned char>(*p)); ++i, ++p)
                value = value * 16 + (std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10);
            out += static_cast<char>(value);
            break;
        }
        default:
            if (std::isdigit(static_cast<unsigned char>(c))) {
                // Octal: the digit and at most two more; an 8 or 9 ends the number and is used up.
                int value = 0, digits = 0;
                // Steps back one because the first digit was already passed. For \101 the value
                // runs 1, 8, 65; for \18 it stays 1 and the 8 is dropped.
                const char* q = p - 1;
                while (digits < 3 && std::isdigit(static_cast<unsigned char>(*q))) {
                    const int d = *q++ - '0';
                    ++digits;
                    if (d > 7)
                        break;
                    value = value * 8 + d;
                }
                p = q;
                out += static_cast<char>(value);
            } else {
                // Another escaped character stands for itself, which brings back the quotes and
                // backslashes that quoted() escaped.
                out += c;
            }
        }
    }
    // A missing closing quote is accepted: the word then ends with the line.
    if (*p == '"')
        ++p;
    return out;
}

void skip_blanks(const char*& p)
{
    while (*p == ' ' || (*p >= 7 && *p <= 13))
        ++p;
}


// Filled by brace lists in member order, so reordering the fields would break the calls to
// store(). Strings and binary data use bytes, integers use number.
struct Value {
    std::string name;
    DWORD type;                 // 1 string, 4 integer, 3 binary
    std::string bytes;          // the text, or the binary bytes
    long number = 0;
};


// Declared ahead because Persist points to it, while it in turn contains a Persist by value.
class FileRegistry;

// The save interface of a key. It has no count of its own: references taken on it go to the owner,
// so holding it keeps the owner alive.
class Persist final : public QwRegistryPersist {
public:
    explicit Persist(FileRegistry* owner) : owner_(owner) {}
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    HRESULT __stdcall Save() override;
    HRESULT __stdcall GetFileName(StringValue** name) override;

private:
    FileRegistry* owner_;
};

// One key with its subkeys and values. Holding a subkey does not keep the root alive; when the
// root goes, the subkey is detached and carries on without the file name.
class FileRegistry final : public QwRegistry {
public:
    explicit FileRegistry(FileRegistry* parent) : parent_(parent), persist_(this) {}
    ~FileRegistry()
    {
        // Saving comes before the loop because write() still needs the subkeys. Those released
        // below do not save in turn, since changes were marked on the root and not on them.
        if (!parent_ && dirty_)
            save();
        for (auto& [name, key] : keys_) {
            key->parent_ = nullptr;  // a subkey still held elsewhere outlives its root detached
            key->Release();
        }
    }

    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Persist forwards its queries here, so IUnknown gives the same pointer from either
        // interface, as COM requires for telling objects apart.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_QwRegistry))
            *out = static_cast<QwRegistry*>(this);
        else if (IsEqualIID(iid, IID_QwRegistryPersist))
            *out = static_cast<QwRegistryPersist*>(&persist_);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG __stdcall Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    // When this returns null, the new expression yields null without running the constructor,
    // which is what the callers test for.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return QwHeap_malloc(size); }
    static void operator delete(void* block) noexcept { QwHeap_free(block); }

    HRESULT __stdcall CreateKey(StringValue* name, REGSAM, QwRegistry** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // A key that exists is returned as it is; missing ones along the path are added.
        FileRegistry* key = walk(text_of(name), true);
        if (!key)
            return E_OUTOFMEMORY;
        // walk() gives an uncounted pointer and keys_ keeps its own reference, so the caller needs
        // another.
        key->AddRef();
        *out = key;
        return S_OK;
    }
    HRESULT __stdcall OpenKey(StringValue* name, REGSAM, QwRegistry** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        FileRegistry* key = walk(text_of(name), false);
        if (!key)
            return E_FAIL;
        key->AddRef();
        *out = key;
        return S_OK;
    }
    HRESULT __stdcall DeleteKey(StringValue* name) override
    {
        std::string path = text_of(name);
        // For "a\b", a is looked up here and b is then deleted from among its subkeys.
        const size_t cut = path.find('\\');
        if (cut != std::string::npos) {
            FileRegistry* first = subkey(path.substr(0, cut));
            return first ? first->delete_path(path.substr(cut + 1)) : QWREG_E_NOTFOUND;
        }
        return delete_path(path);
    }
    HRESULT __stdcall EnumKey(DWORD index, StringValue** name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (index >= keys_.size())
            return QWREG_E_NOMORE;
        return (*name = string_of(keys_[index].first.c_str())) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall EnumStringValue(DWORD index, StringValue** name, StringValue** text) override
    {
        if (!name || !text)
            return E_POINTER;
        *name = *text = nullptr;
        if (index >= values_.size())
            return QWREG_E_NOMORE;
        const Value& v = values_[index];
        // Values of other types take up an index too, so a caller who gets this error can go on to
        // the next index.
        if (v.type != REG_SZ)
            return QWREG_E_NOTSTRING;
        *name = string_of(v.name.c_str());
        *text = string_of(v.bytes.c_str());
        return *name && *text ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall EnumValue(DWORD index, StringValue** name, DWORD* type, BYTE* data, DWORD* length) override
    {
        if (!name || !length)
            return E_POINTER;
        *name = nullptr;
        if (index >= values_.size())
            return QWREG_E_NOMORE;
        // The data comes first, so a null or short buffer returns the needed size before a name is
        // allocated.
        const HRESULT r = copy_out(values_[index], type, data, length);
        if (FAILED(r))
            return r;
        return (*name = string_of(values_[index].name.c_str())) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall SetString(StringValue* name, StringValue* text) override
    {
        return store({text_of(name), REG_SZ, text_of(text)});
    }
    HRESULT __stdcall SetInteger(StringValue* name, long value) override
    {
        return store({text_of(name), REG_DWORD, std::string(), value});
    }
    HRESULT __stdcall SetValue(StringValue* name, DWORD type, const BYTE* data, DWORD length) override
    {
        const char* bytes = reinterpret_cast<const char*>(data);
        switch (type) {
        case REG_SZ:
            // The text ends at the first zero byte or after length bytes, so data may come with or
            // without a terminator.
            return store({text_of(name), REG_SZ, bytes ? std::string(bytes, strnlen(bytes, length)) : std::string()});
        case REG_DWORD: {
            long v = 0;
            if (data && length >= sizeof v)
                std::memcpy(&v, data, sizeof v);
            return store({text_of(name), REG_DWORD, std::string(), v});
        }
        case REG_BINARY:
            return store({text_of(name), REG_BINARY, bytes ? std::string(bytes, length) : std::string()});
        default:
            return E_FAIL;
        }
    }
    HRESULT __stdcall GetString(StringValue* name, StringValue** text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        const Value* v = find(text_of(name));
        if (!v)
            return QWREG_E_NOTFOUND;
        if (v->type != REG_SZ)
            return QWREG_E_NOTSTRING;
        return (*text = string_of(v->bytes.c_str())) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT __stdcall GetInteger(StringValue* name, long* value) override
    {
        if (!value)
            return E_POINTER;
        // On failure the caller's number is left untouched, unlike the text pointer in GetString,
        // which is cleared first.
        const Value* v = find(text_of(name));
        if (!v)
            return QWREG_E_NOTFOUND;
        if (v->type != REG_DWORD)
            return QWREG_E_NOTINTEGER;
        *value = v->number;
        return S_OK;
    }
    HRESULT __stdcall GetValue(StringValue* name, DWORD* type, BYTE* data, DWORD* length) override
    {
        if (!length)
            return E_POINTER;
        const Value* v = find(text_of(name));
        return v ? copy_out(*v, type, data, length) : QWREG_E_NOTFOUND;
    }
    HRESULT __stdcall DeleteValue(StringValue* name) override
    {
        root()->dirty_ = true;
        for (auto it = values_.begin(); it != values_.end(); ++it)
            if (same_name(it->name, text_of(name))) {
                values_.erase(it);
                return S_OK;
            }
        return QWREG_E_NOTFOUND;
    }

    // Saves the whole tree from its root, whichever key was asked, and succeeds without touching
    // the file when no change is marked.
    HRESULT save()
    {
        FileRegistry* r = root();
        if (!r->dirty_)
            return S_OK;
        FILE* f = std::fopen(r->file_.c_str(), "w");
        if (!f)
            return E_FAIL;
        // CopyDir is relative only while the text is built; the second call below makes it
        // absolute again for users of the tree in memory.
        r->build_settings(true);
        std::string text = kHeader + r->version_ + "\n";
        r->write(text, 0);
        const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        std::fclose(f);
        if (written)
            r->dirty_ = false;
        r->build_settings(false);
        return written ? S_OK : E_FAIL;
    }
    HRESULT load()
    {
        FILE* f = std::fopen(file_.c_str(), "r");
        if (!f)
            return E_FAIL;
        std::string content;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            content.append(buffer, n);
        std::fclose(f);
        unsigned major = 0, minor = 0, build = 0;
        int used = 0;
        // Three numbers are counted even if the closing bracket is missing, but %n is reached only
        // after it, so used staying 0 reveals a broken header.
        if (std::sscanf(content.c_str(), "Save Format v%u.%u(%u)%n", &major, &minor, &build, &used) != 3 || used == 0)
            return E_FAIL;
        version_ = std::to_string(major) + "." + std::to_string(minor) + "(" + std::to_string(build) + ")";
        std::vector<std::string> lines;
        size_t start = content.find('\n');
        // Starting at the first line break leaves the header out. In "H\nA\nB", start is 1 and end
        // 3, giving "A"; then start is 3 and no end is found, giving "B" and ending the loop.
        while (start != std::string::npos && start + 1 <= content.size()) {
            const size_t end = content.find('\n', start + 1);
            lines.push_back(content.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
            start = end;
        }
        // The key whose section is open; values read below go into it.
        FileRegistry* current = this;
        for (size_t i = 0; i < lines.size(); ++i) {
            const char* p = lines[i].c_str();
            skip_blanks(p);
            if (!*p)
                continue;
            // Tested before the word is read, because a dash ends a bare word and this marker
            // would otherwise pass for "@begin".
            if (std::strncmp(p, "@begin-binary", 13) == 0) {
                p += 13;
                skip_blanks(p);
                const std::string name = read_word(p);
                std::string bytes;
                // Advances the outer loop's index, so parsing resumes after the end marker;
                // without a marker the block runs to the end of the file.
                for (++i; i < lines.size(); ++i) {
                    const char* q = lines[i].c_str();
                    skip_blanks(q);
                    if (std::strncmp(q, "@end-binary;", 12) == 0)
                        break;
                    // The limit of 32 pairs matches the line length that write() uses. The first
                    // character is tested first, so q[1] is at worst the terminator.
                    for (int n = 0; n < 32 && std::isxdigit(static_cast<unsigned char>(q[0])) &&
                                    std::isxdigit(static_cast<unsigned char>(q[1]));
                         ++n, q += 2)
                        bytes += static_cast<char>(std::stoi(std::string(q, 2), nullptr, 16));
                }
                current->store({name, REG_BINARY, bytes});
                continue;
            }
            if (std::strncmp(p, "@begin-code", 11) == 0)
                continue;
            const char* q = p;
            // A quoted word is not compared with the markers, so a value whose quoted name is
            // "@end" is still read as a value. The lone quote also keeps an empty quoted name out
            // of the empty-line case.
            const std::string first = *q == '"' ? std::string("\"") : read_word(q);
            if (first == "@begin") {
                skip_blanks(q);
                const std::string name = read_word(q);
                if (FileRegistry* key = current->walk(name, true))
                    current = key;
            } else if (first == "@end") {
                // An "@end" at the root has nothing to close.
                if (current->parent_)
                    current = current->parent_;
            } else if (!first.empty()) {
                // Reads again from p, since q was used only to look ahead. A line whose name is
                // followed by neither a quote, a digit nor a minus sign is dropped.
                const std::string name = read_word(p);
                skip_blanks(p);
                if (*p == '"')
                    current->store({name, REG_SZ, read_word(p)});
                else if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-') {
                    const bool negative = *p == '-';
                    if (negative)
                        ++p;
                    long v = 0;
                    while (std::isdigit(static_cast<unsigned char>(*p)))
                        v = v * 10 + (*p++ - '0');
                    current->store({name, REG_DWORD, std::string(), negative ? -v : v});
                }
            }
        }
        dirty_ = false;
        build_settings(false);
        return S_OK;
    }

    std::string file_;
    std::string version_ = kNewVersion;
    // Raised through root(), so in an attached subkey it stays false.
    bool dirty_ = false;

private:
    // Persist::GetFileName needs the private root().
    friend class Persist;

    FileRegistry* root()
    {
        FileRegistry* r = this;
        while (r->parent_)
            r = r->parent_;
        return r;
    }
    // The pointer returned is uncounted; it stays good only while keys_ or someone else holds the
    // key.
    FileRegistry* subkey(const std::string& name) const
    {
        for (const auto& [n, key] : keys_)
            if (same_name(n, name))
                return key;
        return nullptr;
    }
    // The key of the path below this one (made when `create`), or null.
    FileRegistry* walk(const std::string& path, bool create)
    {
        FileRegistry* key = this;
        size_t at = 0;
        do {
            const size_t cut = path.find('\\', at);
            // For "a\b" the first cut is 1, giving "a" and at = 2; the next search finds nothing,
            // giving "b" and ending the loop. An empty path still runs once and means a subkey
            // with an empty name.
            const std::string part = path.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
            FileRegistry* next = key->subkey(part);
            if (!next) {
                if (!create)
                    return nullptr;
                next = new (std::nothrow) FileRegistry(key);
                if (!next)
                    return nullptr;
                // The count of 1 that a new key starts with becomes the reference owned by this
                // list.
                key->keys_.emplace_back(part, next);
                root()->dirty_ = true;
            }
            key = next;
            at = cut == std::string::npos ? std::string::npos : cut + 1;
        } while (at != std::string::npos);
        return key;
    }
    HRESULT delete_path(const std::string& name)
    {
        root()->dirty_ = true;
        for (auto it = keys_.begin(); it != keys_.end(); ++it)
            if (same_name(it->first, name)) {
                // The link is cut before the release because the key may be held elsewhere, and
                // its uncounted pointer would outlive the parent.
                it->second->parent_ = nullptr;
                it->second->dirty_ = false;  // a detached tree writes no file
                it->second->Release();
                keys_.erase(it);
                return S_OK;
            }
        return QWREG_E_NOTFOUND;
    }
    // Points into values_, so the result must not be used after a value is stored or deleted.
    const Value* find(const std::string& name) const
    {
        for (const Value& v : values_)
            if (same_name(v.name, name))
                return &v;
        return nullptr;
    }
    // Replacing erases the old entry and appends the new one, which keeps names unique but moves
    // the value to the end: setting A in A, B, C gives B, C, A. Storing during an enumeration
    // therefore shifts the indexes.
    HRESULT store(Value v)
    {
        root()->dirty_ = true;
        for (auto it = values_.begin(); it != values_.end(); ++it)
            if (same_name(it->name, v.name)) {
                values_.erase(it);
                break;
            }
        values_.push_back(std::move(v));
        return S_OK;
    }
    // Text is handed out with its terminator, so "abc" needs 4 bytes. With a null or short buffer
    // the caller gets the type and the needed length along with an error, and can call again with
    // enough room.
    static HRESULT copy_out(const Value& v, DWORD* type, BYTE* data, DWORD* length)
    {
        std::string bytes = v.bytes;
        if (v.type == REG_SZ)
            bytes.push_back('\0');
        else if (v.type == REG_DWORD)
            bytes.assign(reinterpret_cast<const char*>(&v.number), sizeof v.number);
        if (type)
            *type = v.type;
        if (!data || *length < bytes.size()) {
            *length = static_cast<DWORD>(bytes.size());
            return QWREG_E_BUFFER;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        *length = static_cast<DWORD>(bytes.size());
        return S_OK;
    }
    // Indents by one space per level for human readers; load() skips leading blanks and goes by
    // the markers alone.
    void write(std::string& out, size_t depth) const
    {
        const std::string indent(depth, ' ');
        for (const auto& [name, key] : keys_) {
            out += indent + "@begin " + word(name) + "\n";
            key->write(out, depth + 1);
            out += indent + "@end;\n";
        }
        for (const Value& v : values_) {
            if (v.type == REG_SZ) {
                out += indent + word(v.name) + " " + quoted(v.bytes) + ";\n";
            } else if (v.type == REG_DWORD) {
                // Names are written as words, so that a name with a blank or a "." reads back.
                out += indent + word(v.name) + " " + std::to_string(v.number) + ";\n";
            } else {
                out += "@begin-binary " + word(v.name) + ";\n";
                char hex[3];
                for (size_t i = 0; i < v.bytes.size(); ++i) {
                    // Without the cast a byte from 128 up could be extended as a negative number
                    // and print more than two digits.
                    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(v.bytes[i]));
                    out += hex;
                    // Breaks after 32 bytes and after the last one: 40 bytes give lines of 32 and
                    // 8, and exactly 32 give a single line.
                    if (i % 32 == 31 || i + 1 == v.bytes.size())
                        out += "\n";
                }
                out += "@end-binary;\n";
            }
        }
    }
    // "CopyDir" of the build settings made relative to the file's folder (before a save) or
    // absolute against it (after a save or a load).
    void build_settings(bool relative)
    {
        const Value* type = find("Type");
        if (!type || type->type != REG_SZ || (type->bytes != "web" && type->bytes != "jspweb"))
            return;
        FileRegistry* build = subkey("Build");
        // Order names the subkey of Build that holds the settings; with Order "x" the value
        // changed is Build\x\CopyDir.
        const Value* order = build ? build->find("Order") : nullptr;
        FileRegistry* settings = order && order->type == REG_SZ ? build->subkey(order->bytes) : nullptr;
        const Value* copy = settings ? settings->find("CopyDir") : nullptr;
        if (!copy || copy->type != REG_SZ)
            return;
        char* folder = QW_GetPath(file_.c_str());
        char* changed = folder ? (relative ? QW_GetRelativeName(copy->bytes.c_str(), folder)
                                           : QW_GetAbsoluteName(copy->bytes.c_str(), folder))
                               : nullptr;
        // The new name was worked out beforehand, because storing it erases the entry that copy
        // points to.
        if (changed)
            settings->store({"CopyDir", REG_SZ, changed});
        QwHeap_free(changed);
        QwHeap_free(folder);
    }

    // Uncounted, as a counted link would keep parent and subkey alive in a circle; null at a root
    // or a detached key.
    FileRegistry* parent_;
    Persist persist_;
    LONG refs_ = 1;
    std::vector<std::pair<std::string, FileRegistry*>> keys_;
    std::vector<Value> values_;
};

// Defined down here because these bodies need the complete FileRegistry.
HRESULT __stdcall Persist::QueryInterface(REFIID iid, void** out) { return owner_->QueryInterface(iid, out); }
ULONG __stdcall Persist::AddRef() { return owner_->AddRef(); }
ULONG __stdcall Persist::Release() { return owner_->Release(); }
HRESULT __stdcall Persist::Save() { return owner_->save(); }
HRESULT __stdcall Persist::GetFileName(StringValue** name)
{
    if (!name)
        return E_POINTER;
    // A subkey has no file name of its own, so the root's is given.
    FileRegistry* r = owner_->root();
    return (*name = string_of(r->file_.c_str())) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace
}  // namespace qw::services

// Only an access value equal to kReadAccess reads the file. With another value the tree starts
// empty, and what the file held before is replaced on saving.
long QWAPI QW_CreateFileRegistry(StringValue* file, REGSAM access, QwRegistry** registry)
{
    using namespace qw::services;
    if (!registry)
        return E_POINTER;
    *registry = nullptr;
    auto* root = new (std::nothrow) FileRegistry(nullptr);
    if (!root)
        return E_OUTOFMEMORY;
    root->file_ = text_of(file);
    if (access == kReadAccess) {
        const HRESULT r = root->load();
        if (FAILED(r)) {
            // load() fails only before storing anything, so the root is not marked as changed and
            // this release leaves the file alone.
            root->Release();
            return r;
        }
    } else {
        root->dirty_ = true;  // it writes the file when released
    }
    *registry = root;
    return S_OK;
}
