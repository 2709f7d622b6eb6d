// Registry utilities, class records and the registry image service: the COM classes registered
// below "CLSID" of a service context's registry, listed with their names and icons, the icons
// turned into image-list indexes once per module and icon index.
// Relies on the registries and class-id texts of the service objects and on the shell's icon
// extraction.
#include "sessions/services/registry_utilities.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sessions/services/service_base.h"

namespace qw::services {
namespace {

constexpr size_t kEntryNameLimit = 80;  // characters of an entry name looked up in a module
constexpr unsigned kCacheBuckets = 17;

// A service of the context, asked for its own interface.
template <typename Interface>
Interface* service_of(QwServiceContext* context, const GUID& service, const GUID& iid)
{
    IUnknown* found = nullptr;
    if (!context || FAILED(context->GetService(service, &found)) || !found)
        return nullptr;
    Interface* face = nullptr;
    if (FAILED(found->QueryInterface(iid, reinterpret_cast<void**>(&face))))
        face = nullptr;
    found->Release();
    return face;
}

// Holds one reference and lets it go.
template <typename T>
class Held {
public:
    explicit Held(T* p = nullptr) : p_(p) {}
    ~Held()
    {
        if (p_)
            p_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T** out() { return &p_; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_;
};

HRESULT string_value(QwRegistry* key, const char* name, StringValue** text)
{
    Held<StringValue> n(string_of(name));
    return n ? key->GetString(n.get(), text) : E_OUTOFMEMORY;
}

class ClassRecord final : public ServiceBase<ClassRecord, QwClassRecord, IID_QwClassRecord> {
public:
    ClassRecord(const GUID& id, StringValue* name, long image) : id_(id), name_(name), image_(image)
    {
        if (name_)
            name_->AddRef();
    }
    ~ClassRecord()
    {
        if (name_)
            name_->Release();
    }
    HRESULT __stdcall Get(GUID* id, StringValue** name, long* image) override
    {
        if (id)
            *id = id_;
        if (name) {
            *name = name_;
            if (name_)
                name_->AddRef();
        }
        if (image)
            *image = image_;
        return S_OK;
    }

private:
    GUID id_;
    StringValue* name_;
    long image_;
};

class ImageService final : public ServiceBase<ImageService, QwRegistryImageService, IID_QwRegistryImageService> {
public:
    explicit ImageService(QwServiceContext* context)
        : images_(service_of<QwImageList>(context, SID_QwImageList, SID_QwImageList)),
          system_(service_of<QwSystemImages>(context, SID_QwSystemImages, SID_QwSystemImages))
    {
    }
    ~ImageService()
    {
        if (buckets_)
            for (unsigned i = 0; i < kCacheBuckets; ++i)
                for (Cached* c = buckets_[i]; c;) {
                    Cached* next = c->next;
                    c->module->Release();
                    QwHeap_free(c);
                    c = next;
                }
        QwHeap_free(buckets_);
        if (images_)
            images_->Release();
        if (system_)
            system_->Release();
    }
    HRESULT __stdcall GetImageIndex(StringValue* module, long icon, long* image) override
    {
        if (!module || !image)
            return E_POINTER;
        if (const Cached* hit = find(module, icon)) {
            *image = hit->image;
            return S_OK;
        }
        long index = 0;
        bool found = false;
        if (std::strcmp(text_of(module), "system") == 0 && system_)
            found = SUCCEEDED(system_->GetImageIndex(icon, &index));
        if (!found) {
            HICON large = nullptr, small = nullptr;
            ExtractIconExA(text_of(module), icon, &large, &small, 1);
            if (!large) {
                if (small)
                    DestroyIcon(small);
                return E_FAIL;
            }
            const HRESULT added = images_ ? images_->AddIcons(large, small, &index) : E_FAIL;
            DestroyIcon(large);
            if (small)
                DestroyIcon(small);
            if (FAILED(added))
                return E_FAIL;
        }
        remember(module, icon, index);
        *image = index;
        return S_OK;
    }

private:
    struct Cached {
        Cached* next;
        StringValue* module;
        long icon;
        long image;
    };
    static unsigned hash(StringValue* module, long icon)
    {
        unsigned h = static_cast<unsigned>(icon);
        for (const char* c = text_of(module); *c; ++c)
            h = static_cast<unsigned char>(*c) ^ ((h << 13) | (h >> 19));
        return h % kCacheBuckets;
    }
    const Cached* find(StringValue* module, long icon) const
    {
        if (!buckets_)
            return nullptr;
        for (const Cached* c = buckets_[hash(module, icon)]; c; c = c->next) {
            long order = 1;
            if (c->icon == icon && SUCCEEDED(c->module->Compare(module, &order)) && order == 0)
                return c;
        }
        return nullptr;
    }
    void remember(StringValue* module, long icon, long image)
    {
        if (!buckets_)
            buckets_ = static_cast<Cached**>(QwHeap_calloc(kCacheBuckets, sizeof(Cached*)));
        auto* c = buckets_ ? static_cast<Cached*>(QwHeap_malloc(sizeof(Cached))) : nullptr;
        if (!c)
            return;
        module->AddRef();
        const unsigned at = hash(module, icon);
        *c = {buckets_[at], module, icon, image};
        buckets_[at] = c;
    }

    QwImageList* images_;
    QwSystemImages* system_;
    Cached** buckets_ = nullptr;
};

class Utilities final : public ServiceBase<Utilities, QwRegistryUtilities, IID_QwRegistryUtilities> {
public:
    explicit Utilities(QwServiceContext* context)
        : context_(context),
          images_(service_of<QwRegistryImageService>(context, SID_QwRegistryImageService, IID_QwRegistryImageService))
    {
        context_->AddRef();
    }
    ~Utilities()
    {
        if (images_)
            images_->Release();
        context_->Release();
    }
    HRESULT __stdcall OpenSubKey(StringValue* key, StringValue* subkey, QwRegistry** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Held<QwRegistry> root(registry());
        if (!root)
            return E_FAIL;
        Held<QwRegistry> opened;
        HRESULT r = root->OpenKey(key, KEY_READ, opened.out());
        if (SUCCEEDED(r))
            r = opened->OpenKey(subkey, KEY_READ, out);
        return r;
    }
    HRESULT __stdcall GetString(StringValue* key, StringValue* subkey, StringValue* name, StringValue** text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        Held<QwRegistry> opened;
        const HRESULT r = OpenSubKey(key, subkey, opened.out());
        return FAILED(r) ? r : opened->GetString(name, text);
    }
    HRESULT __stdcall GetClassId(StringValue* key, StringValue* subkey, GUID* id) override
    {
        Held<StringValue> name(string_of("CLSID"));
        Held<StringValue> text;
        const HRESULT r = GetString(key, subkey, name.get(), text.out());
        return FAILED(r) ? r : QW_GUIDFromString(text.get(), id);
    }
    HRESULT __stdcall OpenClassKey(const GUID* id, QwRegistry** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Held<StringValue> text;
        const HRESULT r = QW_StringFromGUID(id, text.out());
        if (FAILED(r))
            return r;
        Held<StringValue> classes(string_of("CLSID"));
        return OpenSubKey(classes.get(), text.get(), out);
    }
    HRESULT __stdcall ListClasses(long, ValueEnumerator** records) override
    {
        if (!records)
            return E_POINTER;
        *records = nullptr;
        Held<ListValue> list;
        if (FAILED(CreateList(list.out())))
            return E_OUTOFMEMORY;
        Held<QwRegistry> root(registry());
        if (!root)
            return E_FAIL;
        Held<StringValue> classes_name(string_of("CLSID"));
        Held<QwRegistry> classes;
        const HRESULT opened = root->OpenKey(classes_name.get(), KEY_READ, classes.out());
        if (FAILED(opened))
            return opened;
        for (DWORD i = 0;; ++i) {
            Held<StringValue> name;
            if (FAILED(classes->EnumKey(i, name.out())) || !name)
                break;
            Held<QwRegistry> entry;
            if (FAILED(classes->OpenKey(name.get(), KEY_READ, entry.out())))
                continue;
            GUID id = {};
            QW_GUIDFromString(name.get(), &id);
            Held<StringValue> description;
            if (FAILED(string_value(entry.get(), "", description.out())) || !description)
                *description.out() = string_of("");
            Held<ClassRecord> record(new (std::nothrow)
                                         ClassRecord(id, description.get(), image_of(entry.get())));
            if (record)
                list->Add(record.get());
        }
        return list->GetEnumerator(records);
    }
    HRESULT __stdcall GetClassEntryAddress(const GUID* id, StringValue* name, void** address) override
    {
        if (!address)
            return E_POINTER;
        *address = nullptr;
        Held<QwRegistry> key;
        HRESULT r = OpenClassKey(id, key.out());
        Held<StringValue> module, entry;
        if (SUCCEEDED(r))
            r = string_value(key.get(), "InProcServer32", module.out());
        if (SUCCEEDED(r))
            r = key->GetString(name, entry.out());
        if (FAILED(r))
            return r;
        char entry_name[kEntryNameLimit + 1];
        strncpy(entry_name, text_of(entry.get()), kEntryNameLimit);
        entry_name[kEntryNameLimit] = 0;
        HMODULE loaded = GetModuleHandleA(text_of(module.get()));
        FARPROC found = loaded ? GetProcAddress(loaded, entry_name) : nullptr;
        if (!found)
            return E_FAIL;
        *address = reinterpret_cast<void*>(found);
        return S_OK;
    }
    HRESULT __stdcall Reserved9(long, long, long, long, long) override { return S_OK; }

private:
    QwRegistry* registry() const { return service_of<QwRegistry>(context_, SID_QwRegistry, IID_QwRegistry); }
    // The image index of a class's "DefaultIcon" ("module,index"); 0 without one or a comma.
    long image_of(QwRegistry* entry) const
    {
        Held<StringValue> icon;
        if (!images_ || FAILED(string_value(entry, "DefaultIcon", icon.out())) || !icon)
            return 0;
        const char* text = text_of(icon.get());
        const char* comma = strchr(text, ',');
        if (!comma)
            return 0;
        Held<StringValue> module;
        if (FAILED(CreateString(std::string(text, comma).c_str(), module.out())))
            return 0;
        long image = 0;
        if (FAILED(images_->GetImageIndex(module.get(), atol(comma + 1), &image)))
            image = 0;
        return image;
    }

    QwServiceContext* context_;
    QwRegistryImageService* images_;
};

}  // namespace
}  // namespace qw::services

using namespace qw::services;

long QWAPI QW_CreateRegistryUtilities(QwServiceContext* context, QwRegistryUtilities** utilities)
{
    if (!context) {
        if (utilities)
            *utilities = nullptr;
        return E_POINTER;
    }
    return hand_out<Utilities, QwRegistryUtilities>(new (std::nothrow) Utilities(context), utilities);
}

long QWAPI QW_CreateRegistryImageService(QwServiceContext* context, QwRegistryImageService** service)
{
    return hand_out<ImageService, QwRegistryImageService>(new (std::nothrow) ImageService(context), service);
}
