// The OLE control object's contents as far as the hosts need them now: a new object of a class
// named by its programmatic identifier, an object loaded from a compound-file image (a blob or
// global memory, as a grid keeps it in a column), the object saved back into such an image, and
// the save of the object into its own storage. Each new object is taken in by the attach steps.
#include "ole/control.h"

#include <string.h>

#include "objects/objects.h"

namespace qw::ole {
namespace {

constexpr long kLoadFailed = -6122;  // the image holds no object that loads

IStorage* MemoryStorage()
{
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)) || !bytes)
        return nullptr;
    if (FAILED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)))
        storage = nullptr;
    bytes->Release();
    return storage;
}

} // namespace

long Control::InsertClass(const QWROIINSERTCLASS* record)
{
    if (!record)
        return kCtlInsertClassFailed;
    const size_t n = strnlen(record->prog_id, sizeof record->prog_id);
    if (n == 0 || n == sizeof record->prog_id)
        return kCtlInsertClassFailed;
    CLSID id{};
    if (FAILED(CLSIDFromProgID(WideText(record->prog_id).c_str(), &id)) &&
        FAILED(CLSIDFromString(WideText(record->prog_id).c_str(), &id)))
        return kCtlInsertClassFailed;
    Clear(false);
    // A presentation cached for drawing where the server offers one; else the object draws itself.
    IStorage* storage = nullptr;
    IUnknown* made = nullptr;
    for (OLERENDER render : {OLERENDER_DRAW, OLERENDER_NONE}) {
        if (!(storage = MemoryStorage()))
            return kCtlInsertClassFailed;
        if (SUCCEEDED(OleCreate(id, IID_IUnknown, render, nullptr, &client_site, storage,
                                reinterpret_cast<void**>(&made))) &&
            made)
            break;
        made = nullptr;
        storage->Release();
        storage = nullptr;
    }
    if (!made)
        return kCtlInsertClassFailed;
    const long taken = TakeObject(made, storage, kLinkEmbedded);
    made->Release();
    if (taken != 0)
        return taken;
    if (member_name)
        member_name->Assign(std::string(record->member_name, strnlen(record->member_name, sizeof record->member_name)).c_str());
    SetHostNames();
    const long r = AttachObject(true);
    Ask(&IROIControlSite::ContentsChanged);
    return r;
}

long Control::CreateFromHGlobal(HGLOBAL memory)
{
    if (!memory)
        return 0;
    Clear(false);
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(memory, FALSE, &bytes)) || !bytes)
        return kLoadFailed;
    const HRESULT opened =
        StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage);
    bytes->Release();
    if (FAILED(opened) || !storage)
        return kLoadFailed;
    // The object keeps a storage of its own: the caller's memory stays the caller's.
    IStorage* own = MemoryStorage();
    IUnknown* made = nullptr;
    const bool ok = own && SUCCEEDED(storage->CopyTo(0, nullptr, nullptr, own)) &&
                    SUCCEEDED(OleLoad(own, IID_IUnknown, &client_site, reinterpret_cast<void**>(&made))) && made;
    storage->Release();
    if (!ok) {
        if (own)
            own->Release();
        return kLoadFailed;
    }
    const long taken = TakeObject(made, own, kLinkEmbedded);
    made->Release();
    if (taken != 0)
        return taken;
    SetHostNames();
    const long r = AttachObject(false);
    Ask(&IROIControlSite::ContentsChanged);
    return r;
}

long Control::CreateFromBlob(const void* blob)
{
    if (!blob)
        return 0;
    int32_t length = 0;
    memcpy(&length, blob, sizeof length);
    if (length <= 0)
        return 0;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length));
    void* bytes = memory ? GlobalLock(memory) : nullptr;
    if (!bytes) {
        if (memory)
            GlobalFree(memory);
        return kCtlNoBlob;
    }
    memcpy(bytes, static_cast<const char*>(blob) + sizeof length, static_cast<size_t>(length));
    GlobalUnlock(memory);
    const long r = CreateFromHGlobal(memory);
    GlobalFree(memory);
    return r;
}

long Control::GetBinary(HGLOBAL* out)
{
    *out = nullptr;
    if (!object)
        return kCtlNoObject;
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, FALSE, &bytes)) || !bytes)
        return kCtlNoObject;
    HRESULT hr = StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
    IPersistStorage* persist = nullptr;
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(hr) && persist) {
        hr = OleSave(persist, storage, FALSE);
        persist->SaveCompleted(nullptr);
        persist->Release();
    }
    if (SUCCEEDED(hr) && storage)
        hr = storage->Commit(STGC_DEFAULT);
    if (storage)
        storage->Release();
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromILockBytes(bytes, &memory);
    bytes->Release();
    if (FAILED(hr) || !memory) {
        if (memory)
            GlobalFree(memory);
        return kCtlNoObject;
    }
    *out = memory;
    return 0;
}

long Control::GetObjectData(obthis* s, void** out)
{
    *out = nullptr;
    HGLOBAL memory = nullptr;
    if (long r = GetBinary(&memory); r != 0)
        return r;
    const SIZE_T size = GlobalSize(memory);
    const void* bytes = GlobalLock(memory);
    void* blob = bytes && s ? ob_alloc_blob(s, static_cast<unsigned long>(size)) : nullptr;
    if (blob)
        memcpy(static_cast<char*>(blob) + 4, bytes, size);
    if (bytes)
        GlobalUnlock(memory);
    GlobalFree(memory);
    if (!blob)
        return kCtlNoBlob;
    *out = blob;
    return 0;
}

// The object's data on the clipboard, flushed so that it stays when the object goes.
long Control::ClipboardCopy()
{
    if (!object)
        return kCtlNoObject;
    IDataObject* data = nullptr;
    if (FAILED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) || !data)
        return kCtlNotInPlace;
    HRESULT hr = OleSetClipboard(data);
    if (SUCCEEDED(hr))
        hr = OleFlushClipboard();
    data->Release();
    return SUCCEEDED(hr) ? 0 : kCtlNoObject - 1;
}

// Links are updated through the link container, which comes with the Links dialogs; an embedded
// object has none to update.
long Control::UpdateLinksDialog()
{
    if (!object)
        return kCtlNoObject;
    return 0;
}

long Control::Save(int same_storage)
{
    if (!object)
        return kCtlNoObject;
    (void)same_storage;
    if (!root_storage)
        return 0;
    IPersistStorage* persist = nullptr;
    if (FAILED(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) || !persist)
        return kCtlNoObject;
    HRESULT hr = OleSave(persist, root_storage, TRUE);
    persist->SaveCompleted(nullptr);
    persist->Release();
    if (SUCCEEDED(hr))
        hr = root_storage->Commit(STGC_DEFAULT);
    modified = 0;
    return SUCCEEDED(hr) ? 0 : kCtlNoObject;
}

} // namespace qw::ole
