// Object descriptors and display-aspect switching. The descriptor block is the standard one:
// its 52-byte head, then the full user type name and the source-of-copy text as wide strings.
#include "ole/object_descriptor.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>

namespace qw::ole {
namespace {

constexpr wchar_t kUnknownType[] = L"Unknown Type";
constexpr wchar_t kLinkedFormat[] = L"Linked %ls";
constexpr int kTypeChars = 256;
constexpr char kObjectDescriptor[] = "Object Descriptor";
constexpr char kOwnerLink[] = "OwnerLink";
constexpr char kFileName[] = "FileName";
constexpr char kPackage[] = "Package";

#pragma pack(push, 1)
struct DescriptorHead {
    ULONG size;
    CLSID clsid;
    DWORD aspect;
    SIZEL extent;
    POINTL point;
    DWORD status;
    DWORD type_offset;
    DWORD source_offset;
};
#pragma pack(pop)
static_assert(sizeof(DescriptorHead) == kDescriptorHead, "the descriptor's head is 52 bytes");

// A registry key's default value as wide text, or empty.
std::wstring DefaultValue(HKEY root, const char* path)
{
    char value[kTypeChars * 2] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(root, path, value, &size) != ERROR_SUCCESS || !value[0])
        return std::wstring();
    wchar_t wide[kTypeChars * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, value, -1, wide, kTypeChars * 2);
    return wide;
}

std::string Narrow(LPCOLESTR text)
{
    char out[kTypeChars * 2] = {};
    if (text)
        WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* text)
{
    wchar_t out[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, out, MAX_PATH * 2);
    return out;
}

// A zero-terminated ANSI text of at most size bytes.
std::string BoundedText(const char* bytes, SIZE_T size) { return std::string(bytes, strnlen(bytes, size)); }

}  // namespace

void UserTypeOfClass(REFCLSID id, wchar_t* buffer, int size, HKEY classes_root)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    HKEY root = classes_root;
    if (!root && RegOpenKeyA(HKEY_CLASSES_ROOT, nullptr, &root) != ERROR_SUCCESS)
        return;
    LPOLESTR id_text = nullptr;
    LPOLESTR prog_id = nullptr;
    std::wstring name;
    if (SUCCEEDED(StringFromCLSID(id, &id_text)) && id_text)
        name = DefaultValue(root, ("CLSID\\" + Narrow(id_text)).c_str());
    if (name.empty()) {
        name = kUnknownType;
        if (CoIsOle1Class(id) && SUCCEEDED(ProgIDFromCLSID(id, &prog_id)) && prog_id) {
            const std::wstring own = DefaultValue(root, Narrow(prog_id).c_str());
            if (!own.empty())
                name = own;
        }
    }
    wcsncpy(buffer, name.c_str(), static_cast<size_t>(size) - 1);
    buffer[size - 1] = 0;
    CoTaskMemFree(id_text);
    CoTaskMemFree(prog_id);
    if (!classes_root)
        RegCloseKey(root);
}

HGLOBAL ReadFormat(IDataObject* data, CLIPFORMAT format, DVTARGETDEVICE* device, DWORD aspect, STGMEDIUM* medium)
{
    if (!data || !medium)
        return nullptr;
    memset(medium, 0, sizeof *medium);
    FORMATETC f{format, device, aspect, -1, TYMED_HGLOBAL};
    if (format == CF_BITMAP)
        f.tymed = TYMED_GDI;
    else if (format == CF_METAFILEPICT)
        f.tymed = TYMED_MFPICT;
    if (data->GetData(&f, medium) != S_OK)
        return nullptr;
    HGLOBAL handle = medium->hGlobal;
    if (!handle || (f.tymed == TYMED_HGLOBAL && !GlobalLock(handle))) {
        ReleaseStgMedium(medium);
        memset(medium, 0, sizeof *medium);
        return nullptr;
    }
    if (f.tymed == TYMED_HGLOBAL)
        GlobalUnlock(handle);
    if (medium->pUnkForRelease) {
        // The data is the giver's: keep a copy of our own.
        HANDLE copy = OleDuplicateData(handle, format, GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE);
        ReleaseStgMedium(medium);
        medium->tymed = f.tymed;
        medium->hGlobal = static_cast<HGLOBAL>(copy);
        medium->pUnkForRelease = nullptr;
        handle = static_cast<HGLOBAL>(copy);
    }
    return handle;
}

HGLOBAL BuildObjectDescriptor(REFCLSID id, DWORD aspect, SIZEL extent, POINTL point, DWORD status,
                              LPCOLESTR user_type, LPCOLESTR source)
{
    const wchar_t* type = user_type ? user_type : L"";
    const wchar_t* from = source ? source : type;
    const SIZE_T type_bytes = (wcslen(type) + 1) * sizeof(wchar_t);
    const SIZE_T source_bytes = (wcslen(from) + 1) * sizeof(wchar_t);
    const SIZE_T total = kDescriptorHead + type_bytes + source_bytes;
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, total);
    auto* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    DescriptorHead head{};
    head.size = static_cast<ULONG>(total);
    head.clsid = id;
    head.aspect = aspect;
    head.extent = extent;
    head.point = point;
    head.status = status;
    head.type_offset = static_cast<DWORD>(kDescriptorHead);
    head.source_offset = static_cast<DWORD>(kDescriptorHead + type_bytes);
    memcpy(bytes, &head, sizeof head);
    memcpy(bytes + kDescriptorHead, type, type_bytes);
    memcpy(bytes + kDescriptorHead + type_bytes, from, source_bytes);
    GlobalUnlock(block);
    return block;
}

HGLOBAL ObjectDescriptorOf(IOleObject* object, LPCOLESTR source, DWORD aspect, POINTL point, const SIZEL* extent)
{
    if (!object)
        return nullptr;
    IOleLink* link = nullptr;
    IViewObject2* view = nullptr;
    object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link));
    object->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view));
    CLSID id = CLSID_NULL;
    if (FAILED(object->GetUserClassID(&id)))
        id = CLSID_NULL;
    LPOLESTR type = nullptr;
    if (FAILED(object->GetUserType(USERCLASSTYPE_FULL, &type)))
        type = nullptr;
    wchar_t linked[kTypeChars + 1] = {};
    const wchar_t* shown_type = type;
    if (link && type) {
        _snwprintf(linked, kTypeChars, kLinkedFormat, type);
        linked[kTypeChars] = 0;
        shown_type = linked;
    }
    LPOLESTR obtained = nullptr;
    const wchar_t* from = source;
    if (link) {
        if (SUCCEEDED(link->GetSourceDisplayName(&obtained)) && obtained)
            from = obtained;
        else
            obtained = nullptr;
    } else if (!source) {
        IMoniker* moniker = nullptr;
        IBindCtx* bind = nullptr;
        if (SUCCEEDED(object->GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_OBJFULL, &moniker)) && moniker &&
            SUCCEEDED(CreateBindCtx(0, &bind)) && bind &&
            SUCCEEDED(moniker->GetDisplayName(bind, nullptr, &obtained)) && obtained)
            from = obtained;
        else
            obtained = nullptr;
        if (bind)
            bind->Release();
        if (moniker)
            moniker->Release();
    }
    SIZEL size{0, 0};
    if (extent)
        size = *extent;
    else if (!view || FAILED(view->GetExtent(aspect, -1, nullptr, &size)))
        size = SIZEL{0, 0};
    DWORD status = 0;
    if (FAILED(object->GetMiscStatus(aspect, &status)))
        status = 0;
    HGLOBAL block = BuildObjectDescriptor(id, aspect, size, point, status, shown_type, from);
    CoTaskMemFree(type);
    CoTaskMemFree(obtained);
    if (view)
        view->Release();
    if (link)
        link->Release();
    return block;
}

HGLOBAL DataObjectDescriptor(IDataObject* data, STGMEDIUM* medium, CLIPFORMAT* used)
{
    if (used)
        *used = 0;
    if (!data || !medium)
        return nullptr;
    const auto descriptor_format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(kObjectDescriptor));
    const auto owner_link = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(kOwnerLink));
    const auto file_name = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(kFileName));
    if (HGLOBAL own = ReadFormat(data, descriptor_format, nullptr, DVASPECT_CONTENT, medium)) {
        if (used)
            *used = descriptor_format;
        return own;
    }
    const SIZEL none_size{0, 0};
    const POINTL none_point{0, 0};
    STGMEDIUM read{};
    if (HGLOBAL owner = ReadFormat(data, owner_link, nullptr, DVASPECT_CONTENT, &read)) {
        // Three zero-terminated texts: class name, document, item.
        if (used)
            *used = owner_link;
        HGLOBAL block = nullptr;
        const SIZE_T size = GlobalSize(owner);
        const char* bytes = static_cast<const char*>(GlobalLock(owner));
        IMalloc* allocator = nullptr;
        if (bytes && SUCCEEDED(CoGetMalloc(1, &allocator)) && allocator) {
            const std::string class_name = BoundedText(bytes, size);
            SIZE_T at = class_name.size() + 1;
            const std::string document = at < size ? BoundedText(bytes + at, size - at) : std::string();
            at += document.size() + 1;
            const std::string item = at < size ? BoundedText(bytes + at, size - at) : std::string();
            const std::wstring type = class_name.empty() ? std::wstring()
                                                         : DefaultValue(HKEY_CLASSES_ROOT, class_name.c_str());
            CLSID id = CLSID_NULL;
            if (!type.empty() && FAILED(CLSIDFromProgID(Wide(class_name.c_str()).c_str(), &id)))
                id = CLSID_NULL;
            if (!type.empty()) {
                const std::wstring from = type + L" " + Wide(document.c_str()) + L" " + Wide(item.c_str());
                block = BuildObjectDescriptor(id, DVASPECT_CONTENT, none_size, none_point, 0, type.c_str(),
                                              from.c_str());
            }
            allocator->Release();
        }
        if (bytes)
            GlobalUnlock(owner);
        ReleaseStgMedium(&read);
        return block;
    }
    if (HGLOBAL named = ReadFormat(data, file_name, nullptr, DVASPECT_CONTENT, &read)) {
        if (used)
            *used = file_name;
        HGLOBAL block = nullptr;
        const SIZE_T size = GlobalSize(named);
        const char* bytes = static_cast<const char*>(GlobalLock(named));
        if (bytes) {
            const std::wstring path = Wide(BoundedText(bytes, size).c_str());
            CLSID id = CLSID_NULL;
            if (FAILED(GetClassFile(path.c_str(), &id)) && FAILED(CLSIDFromProgID(Wide(kPackage).c_str(), &id)))
                id = CLSID_NULL;
            wchar_t type[kTypeChars] = {};
            UserTypeOfClass(id, type, kTypeChars, nullptr);
            block = BuildObjectDescriptor(id, DVASPECT_CONTENT, none_size, none_point, 0, type, path.c_str());
            GlobalUnlock(named);
        }
        ReleaseStgMedium(&read);
        return block;
    }
    return nullptr;
}

HRESULT SwitchDisplayAspect(IUnknown* object, DWORD* aspect, DWORD new_aspect, HGLOBAL icon, BOOL remove_old,
                            BOOL set_advise, IAdviseSink* sink, BOOL* must_update)
{
    if (!object || !aspect)
        return E_INVALIDARG;
    IOleCache* cache = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache))) || !cache)
        return E_INVALIDARG;
    FORMATETC f{0, nullptr, new_aspect, -1, TYMED_NULL};
    const DWORD advf = new_aspect == DVASPECT_ICON && icon ? ADVF_NODATA : ADVF_PRIMEFIRST;
    DWORD connection = 0;
    HRESULT hr = cache->Cache(&f, advf, &connection);
    if (FAILED(hr)) {
        cache->Release();
        return hr;
    }
    const DWORD old_aspect = *aspect;
    *aspect = new_aspect;
    if (new_aspect == DVASPECT_ICON && icon) {
        FORMATETC picture{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
        STGMEDIUM medium{};
        medium.tymed = TYMED_MFPICT;
        medium.hMetaFilePict = icon;
        cache->SetData(&picture, &medium, FALSE);
    } else if (must_update) {
        *must_update = TRUE;
    }
    if (set_advise && sink) {
        IViewObject* view = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))) && view) {
            view->SetAdvise(new_aspect, 0, sink);
            view->Release();
        }
    }
    if (remove_old) {
        IEnumSTATDATA* entries = nullptr;
        if (SUCCEEDED(cache->EnumCache(&entries)) && entries) {
            STATDATA entry{};
            while (entries->Next(1, &entry, nullptr) == S_OK) {
                if (entry.formatetc.dwAspect == old_aspect)
                    cache->Uncache(entry.dwConnection);
                if (entry.pAdvSink)
                    entry.pAdvSink->Release();
            }
            entries->Release();
        }
    }
    cache->Release();
    return S_OK;
}

}  // namespace qw::ole
