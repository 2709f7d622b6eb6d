// The generator registry: generator libraries registered under the product's key by class id
// and object type, listed by object type and created through their library's factory; and the
// replacement of every library's directory in a library list. Reading goes through the
// development environment's registry view when its library is loaded in the process.
#include <windows.h>

#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "sessions/component/data_objects.h"
#include "sessions/services/service_objects.h"
#include "values/values.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

namespace qw::component {
namespace {

constexpr char kProductKey[] = "Software\\Corvane\\Quillenworks\\9.0";
constexpr char kClassIds[] = "\\CLSID";
constexpr char kLibraryValue[] = "InProcServer32";
constexpr char kUrlValue[] = "URL";
constexpr char kUrlPrefix[] = "project://?action=new&guid=";
constexpr char kObjectTypeValue[] = "QWObjectType";
constexpr char kIconValue[] = "DefaultIcon";
constexpr char kIconSuffix[] = ",0";
constexpr char kToolValue[] = "ProjectTool";
constexpr char kToolMark[] = " ";
constexpr REGSAM kRead = 131097;       // KEY_READ
constexpr REGSAM kAllAccess = 983103;  // KEY_ALL_ACCESS
constexpr unsigned long kListGrowth = 10;

std::string id_text(const QWCLSID* id)
{
    char text[QWI_ID_TEXT_LENGTH + 1];
    qw::sessions::format_id(*id, text);
    return text;
}

std::string classes_key() { return std::string(kProductKey) + kClassIds; }

// A string value of a key; empty when it is missing.
std::string read_value(HKEY key, const char* name)
{
    char buffer[1024];
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = 0;
    return buffer;
}

bool write_value(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// The development environment's library, its context entry and the id of its registry view.
constexpr char kDevelopmentLibrary[] = "qwsys90.dll";
constexpr char kDevelopmentContextEntry[] = "QW_GetContext";
constexpr GUID kDevelopmentRegistry = {0x00E541AA, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
typedef QwServiceContext*(QWAPI* DEVELOPMENT_CONTEXT_ENTRY)();

// The registry view of the development environment when its library is already loaded (it is
// never loaded for this), with one reference; null otherwise.
QwRegistry* development_view()
{
    HMODULE development = os_loaded_companion(kDevelopmentLibrary);
    auto entry = development ? reinterpret_cast<DEVELOPMENT_CONTEXT_ENTRY>(reinterpret_cast<void*>(
                                   GetProcAddress(development, kDevelopmentContextEntry)))
                             : nullptr;
    QwServiceContext* context = entry ? entry() : nullptr;  // the environment's own: no reference is ours
    IUnknown* service = nullptr;
    if (!context || FAILED(context->GetService(kDevelopmentRegistry, &service)) || !service)
        return nullptr;
    QwRegistry* view = nullptr;
    if (FAILED(service->QueryInterface(IID_QwRegistry, reinterpret_cast<void**>(&view))))
        view = nullptr;
    service->Release();
    return view;
}

// A string of the value objects; empty when it cannot be made.
struct Text {
    explicit Text(const char* text)
    {
        if (FAILED(CreateString(text, &value)))
            value = nullptr;
    }
    ~Text()
    {
        if (value)
            value->Release();
    }
    StringValue* value = nullptr;
};

std::string text_of_value(StringValue* value)
{
    const char* text = nullptr;
    return value && SUCCEEDED(value->GetText(&text)) && text ? text : std::string();
}

// A key of the generators' registry opened for reading: a Windows key, or a key of the development
// environment's registry view.
class ReadKey {
public:
    ReadKey() = default;
    ReadKey(ReadKey&& other) noexcept : windows_(other.windows_), view_(other.view_)
    {
        other.windows_ = nullptr;
        other.view_ = nullptr;
    }
    ReadKey(const ReadKey&) = delete;
    ReadKey& operator=(const ReadKey&) = delete;
    ~ReadKey()
    {
        if (windows_)
            RegCloseKey(windows_);
        if (view_)
            view_->Release();
    }
    // "CLSID" or "CLSID\" and a class id's text: through the development environment's view
    // when it answers one, else below the product's key of HKEY_LOCAL_MACHINE.
    static ReadKey open(const std::string& below)
    {
        ReadKey key;
        if (QwRegistry* view = development_view()) {
            Text name(below.c_str());
            if (!name.value || FAILED(view->OpenKey(name.value, kRead, &key.view_)))
                key.view_ = nullptr;
            view->Release();
            return key;
        }
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProductKey) + "\\" + below).c_str(), 0, kRead,
                          &key.windows_) != ERROR_SUCCESS)
            key.windows_ = nullptr;
        return key;
    }
    bool valid() const { return windows_ || view_; }
    // A string value; empty when it is missing.
    std::string value(const char* name) const
    {
        if (windows_)
            return read_value(windows_, name);
        Text text(name);
        StringValue* got = nullptr;
        if (!view_ || !text.value || FAILED(view_->GetString(text.value, &got)))
            return {};
        std::string out = text_of_value(got);
        got->Release();
        return out;
    }
    // The name of subkey `index`; false past the last.
    bool subkey_name(DWORD index, std::string* name) const
    {
        if (windows_) {
            char buffer[256];
            DWORD length = sizeof buffer;
            if (RegEnumKeyExA(windows_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return false;
            *name = buffer;
            return true;
        }
        StringValue* got = nullptr;
        if (!view_ || FAILED(view_->EnumKey(index, &got)) || !got)
            return false;
        *name = text_of_value(got);
        got->Release();
        return true;
    }
    ReadKey subkey(const std::string& name) const
    {
        ReadKey key;
        if (windows_ && RegOpenKeyExA(windows_, name.c_str(), 0, kRead, &key.windows_) != ERROR_SUCCESS)
            key.windows_ = nullptr;
        if (view_) {
            Text text(name.c_str());
            if (!text.value || FAILED(view_->OpenKey(text.value, kRead, &key.view_)))
                key.view_ = nullptr;
        }
        return key;
    }

private:
    HKEY windows_ = nullptr;
    QwRegistry* view_ = nullptr;
};

// A generator of a library's factory for the class id (the library stays loaded).
QWRESULT generator_from(HMODULE library, const QWCLSID* id, QWIGenerator** out)
{
    auto entry = reinterpret_cast<QWI_GENERATOR_FACTORY_ENTRY>(
        reinterpret_cast<void*>(GetProcAddress(library, QWI_GENERATOR_ENTRY)));
    QWIGeneratorFactory* factory = nullptr;
    if (!entry || entry(&factory) < 0 || !factory)
        return QWRESULT_FAIL;
    QWIGenerator* made = nullptr;
    QWRESULT r = factory->CreateGenerator(id, &made);
    factory->Release();
    if (r < 0 || !made)
        return QWRESULT_FAIL;
    // The reference the caller gets is the generator's answer for its own id.
    r = made->QueryInterface(&QWIID_QWIGenerator, reinterpret_cast<void**>(out));
    made->Release();
    return r;
}

class GeneratorList final : public Object<GeneratorList, Count::Plain, QWIGeneratorList> {
public:
    explicit GeneratorList(long object_type) : type_(object_type) {}
    ~GeneratorList()
    {
        for (unsigned long i = 0; i < used_; ++i)
            items_[i]->Release();
        QwHeap_free(items_);
    }
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIGeneratorList) ? primary() : nullptr; }
    // The generators of every key of the object type, in enumeration order; a key whose library
    // is empty, does not load or makes no factory ends the scan.
    void fill()
    {
        const ReadKey classes = ReadKey::open("CLSID");
        if (!classes.valid())
            return;
        std::string name;
        for (DWORD index = 0; classes.subkey_name(index, &name); ++index) {
            const ReadKey key = classes.subkey(name);
            if (!key.valid())
                continue;
            const bool ours = atoi(key.value(kObjectTypeValue).c_str()) == type_;
            const std::string path = ours ? key.value(kLibraryValue) : std::string();
            if (!ours)
                continue;
            if (path.empty())
                break;
            HMODULE library = LoadLibraryA(path.c_str());
            if (!library)
                break;
            if (!GetProcAddress(library, QWI_GENERATOR_ENTRY)) {
                FreeLibrary(library);
                break;
            }
            QWCLSID id;
            QWIGenerator* generator = nullptr;
            if (!qw::sessions::parse_id(name.c_str(), &id) || generator_from(library, &id, &generator) < 0 ||
                !append(generator)) {
                if (generator)
                    generator->Release();
                FreeLibrary(library);
            }
        }
    }
    QWRESULT QWAPI First(QWIGenerator** out) override
    {
        cursor_ = 0;
        return at(out);
    }
    QWRESULT QWAPI Next(QWIGenerator** out) override
    {
        ++cursor_;
        return at(out);
    }
    QWRESULT QWAPI Count(unsigned long* count) override
    {
        if (!count)
            return QWRESULT_FAIL;
        *count = used_;
        return QWRESULT_OK;
    }

private:
    QWRESULT at(QWIGenerator** out)
    {
        if (!out || cursor_ >= used_)
            return QWRESULT_FAIL;
        *out = items_[cursor_];
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    // Grown by 10 entries at a time, every pointer of the old array copied.
    bool append(QWIGenerator* generator)
    {
        if (used_ == capacity_) {
            auto** grown = static_cast<QWIGenerator**>(QwHeap_malloc(sizeof(QWIGenerator*) * (capacity_ + kListGrowth)));
            if (!grown)
                return false;
            memset(grown, 0, sizeof(QWIGenerator*) * (capacity_ + kListGrowth));
            if (items_)
                memcpy(grown, items_, sizeof(QWIGenerator*) * used_);
            QwHeap_free(items_);
            items_ = grown;
            capacity_ += kListGrowth;
        }
        items_[used_++] = generator;
        return true;
    }
    long type_;
    QWIGenerator** items_ = nullptr;
    unsigned long used_ = 0, capacity_ = 0, cursor_ = 0;
};

class GeneratorRegistry final : public Object<GeneratorRegistry, Count::Plain, QWIGeneratorRegistry> {
public:
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIGeneratorRegistry) ? primary() : nullptr; }

    // Writes the generator's key; a key that cannot be opened or created is a failure.
    QWRESULT QWAPI Register(const QWCLSID* id, long object_type, QWIString* library) override
    {
        const char* path = text_of(library);
        if (!id || !path)
            return QWRESULT_FAIL;
        const std::string text = id_text(id);
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (classes_key() + "\\" + text).c_str(), 0, nullptr, 0, kAllAccess,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return QWRESULT_FAIL;
        QWRESULT r = write_value(key, kLibraryValue, path) ? QWRESULT_OK : QWRESULT_FAIL;
        if (r >= 0) {
            // The description as the generator itself answers it (none when it cannot be made).
            std::string description;
            Ref<QWIGenerator> generator;
            Ref<QWIString> said;
            if (CreateGenerator(id, generator.put()) >= 0 && generator->GetDescription(said.put()) >= 0 &&
                text_of(said.get()))
                description = text_of(said.get());
            char number[16];
            snprintf(number, sizeof number, "%ld", object_type);
            if (!write_value(key, "", description) || !write_value(key, kUrlValue, kUrlPrefix + text) ||
                !write_value(key, kObjectTypeValue, number) ||
                !write_value(key, kIconValue, std::string(path) + kIconSuffix) ||
                !write_value(key, kToolValue, kToolMark))
                r = QWRESULT_FAIL;
        }
        RegCloseKey(key);
        return r;
    }
    QWRESULT QWAPI Unregister(const QWCLSID* id) override
    {
        if (!id)
            return QWRESULT_OK;
        HKEY classes;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, classes_key().c_str(), 0, kAllAccess, &classes) == ERROR_SUCCESS) {
            delete_tree(classes, id_text(id).c_str());
            RegCloseKey(classes);
        }
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetGenerators(long object_type, QWIGeneratorList** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = nullptr;
        GeneratorList* list = new GeneratorList(object_type);
        if (!list)
            return QWRESULT_FAIL;
        list->fill();
        *out = list->primary();
        list->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI CreateGenerator(const QWCLSID* id, QWIGenerator** out) override
    {
        if (!out || !id)
            return QWRESULT_FAIL;
        *out = nullptr;
        const ReadKey key = ReadKey::open("CLSID\\" + id_text(id));
        const std::string path = key.valid() ? key.value(kLibraryValue) : std::string();
        if (path.empty())
            return QWRESULT_FAIL;
        HMODULE library = LoadLibraryA(path.c_str());
        return library ? generator_from(library, id, out) : QWRESULT_FAIL;
    }

private:
    // The key with everything under it.
    static void delete_tree(HKEY parent, const char* name)
    {
        HKEY key;
        if (RegOpenKeyExA(parent, name, 0, kAllAccess, &key) == ERROR_SUCCESS) {
            char sub[256];
            DWORD length = sizeof sub;
            while (RegEnumKeyExA(key, 0, sub, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
                delete_tree(key, sub);
                length = sizeof sub;
            }
            RegCloseKey(key);
        }
        RegDeleteKeyA(parent, name);
    }
};

// The file name with its extension: what follows the entry's last "\\", "/" or drive colon.
const char* file_part(const char* path)
{
    const char* name = path;
    for (const char* at = path; *at; ++at) {
        if (IsDBCS() && _ismbblead(static_cast<unsigned char>(*at)) && at[1]) {
            ++at;
            continue;
        }
        if (*at == '\\' || *at == '/' || *at == ':')
            name = at + 1;
    }
    return name;
}

char* next_separator(char* text)
{
    if (IsDBCS())
        return reinterpret_cast<char*>(_mbschr(reinterpret_cast<unsigned char*>(text), ';'));
    return strchr(text, ';');
}

}  // namespace

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIGeneratorRegistry(QWIGeneratorRegistry** out) { return hand_out<GeneratorRegistry>(out); }

// Every entry rebuilt as directory, "\", file name and extension, however long; ";" between
// entries.
QWRESULT QWAPI QWUtil_ReplaceLibraryPathsIn(QWIString* libraries, QWIString* directory, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    const char* list = text_of(libraries);
    const char* folder = text_of(directory);
    if (!list || !folder)
        return QWRESULT_FAIL;
    std::vector<char> copy(list, list + strlen(list) + 1);
    std::string result;
    char* entry = copy.data();
    for (bool first = true;; first = false) {
        char* end = next_separator(entry);
        if (end)
            *end = 0;
        if (!first)
            result += ";";
        result += folder;
        result += "\\";
        result += file_part(entry);
        if (!end)
            break;
        entry = end + 1;
    }
    return new_string(result.c_str(), out);
}

}  // extern "C"
