// The clipboard data object and the format enumerator. The data object answers the object
// descriptor, the embedded object (a copy of the held storage) and a text of the object's user
// type itself; metafiles, bitmaps and anything else are asked of the held copy.
#include "ole/clipboard_data.h"

#include <string.h>

#include <new>

#include "ole/messages.h"

namespace qw::ole {
namespace {

constexpr UINT kAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;
constexpr ULONG kFormatsWithoutLink = 5, kFormatsWithLink = 7;

FORMATETC Format(UINT format, DWORD medium)
{
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, medium};
}

} // namespace

// ---- format enumerator

FormatEnumerator::FormatEnumerator(const FORMATETC* formats, ULONG count, IUnknown* owner, ULONG index)
    : formats_(formats), owner_(owner), index_(index), count_(count)
{
    if (owner_)
        owner_->AddRef();
}

HRESULT STDMETHODCALLTYPE FormatEnumerator::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
        *out = static_cast<IEnumFORMATETC*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FormatEnumerator::AddRef()
{
    if (owner_)
        owner_->AddRef();
    return ++references_;
}

ULONG STDMETHODCALLTYPE FormatEnumerator::Release()
{
    IUnknown* owner = owner_;
    const ULONG left = --references_;
    if (!left) {
        owner_ = nullptr;
        delete this;
    }
    if (owner)
        owner->Release();
    return left;
}

HRESULT STDMETHODCALLTYPE FormatEnumerator::Next(ULONG count, FORMATETC* out, ULONG* fetched)
{
    if (!formats_ || !out || index_ >= count_)
        return E_FAIL;
    ULONG copied = 0;
    while (copied < count && index_ < count_)
        out[copied++] = formats_[index_++];
    if (fetched)
        *fetched = copied;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FormatEnumerator::Skip(ULONG n)
{
    if (!formats_ || index_ + n >= count_)
        return E_FAIL;
    index_ += n;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FormatEnumerator::Reset()
{
    index_ = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FormatEnumerator::Clone(IEnumFORMATETC** out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) FormatEnumerator(formats_, count_, owner_, index_);
    return *out ? S_OK : E_OUTOFMEMORY;
}

void EndClipboardOf(IDataObject* ours)
{
    constexpr UINT kOwnerAnswerMs = 500;
    HWND owner = GetClipboardOwner();
    DWORD_PTR answer = 0;
    const bool waits = owner && GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId() &&
                       !SendMessageTimeoutA(owner, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kOwnerAnswerMs,
                                            &answer);
    if (!waits)
        OleFlushClipboard();
    else if (OleIsCurrentClipboard(ours) == S_OK)
        OleSetClipboard(nullptr); /* nothing of this thread's may stay on the clipboard */
}

// ---- clipboard data object

ClipboardData::ClipboardData()
{
    object_descriptor_ = RegisterClipboardFormatA(kFormatObjectDescriptor);
    embedded_object_ = RegisterClipboardFormatA(kFormatEmbeddedObject);
    embed_source_ = RegisterClipboardFormatA(kFormatEmbedSource);
    link_source_ = RegisterClipboardFormatA(kFormatLinkSource);
    link_source_descriptor_ = RegisterClipboardFormatA(kFormatLinkSourceDescriptor);
    formats_[0] = Format(object_descriptor_, TYMED_HGLOBAL);
    formats_[1] = Format(embedded_object_, TYMED_ISTORAGE);
    formats_[2] = Format(CF_METAFILEPICT, TYMED_MFPICT);
    formats_[3] = Format(CF_BITMAP, TYMED_GDI);
    formats_[4] = Format(CF_TEXT, TYMED_HGLOBAL);
    formats_[5] = Format(link_source_, TYMED_ISTORAGE);
    formats_[6] = Format(link_source_descriptor_, TYMED_HGLOBAL);
}

ClipboardData::~ClipboardData()
{
    if (copy_) {
        EndClipboardOf(this);
        copy_->Release();
        copy_ = nullptr;
    }
    if (storage_)
        storage_->Release();
    if (descriptor_)
        GlobalFree(descriptor_);
    storage_ = nullptr;
    descriptor_ = link_descriptor_ = nullptr;
}

void ClipboardData::SetOwner(ApplicationData* owner) { owner_ = owner; }

void ClipboardData::Clear()
{
    references_ = 0;
    copy_ = nullptr;
    storage_ = nullptr;
    descriptor_ = link_descriptor_ = nullptr;
}

HRESULT ClipboardData::SetClipboard(IDataObject* copy, IStorage* storage, HGLOBAL descriptor, HGLOBAL link_descriptor)
{
    if (copy_)
        OleSetClipboard(nullptr);
    copy_ = copy;
    storage_ = storage;
    descriptor_ = descriptor;
    link_descriptor_ = link_descriptor;
    const HRESULT hr = OleSetClipboard(this);
    if (FAILED(hr)) {
        Clear();
        return hr;
    }
    if (copy)
        copy->Release();  // the clipboard's references to this object now keep the copy
    return hr;
}

HRESULT STDMETHODCALLTYPE ClipboardData::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!copy_)
        return E_FAIL;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
        *out = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    return copy_->QueryInterface(iid, out);
}

ULONG STDMETHODCALLTYPE ClipboardData::AddRef()
{
    if (!copy_)
        return 0;
    copy_->AddRef();
    return static_cast<ULONG>(++references_);
}

ULONG STDMETHODCALLTYPE ClipboardData::Release()
{
    if (!copy_)
        return 0;
    copy_->Release();
    if (--references_ <= 0) {
        if (storage_)
            storage_->Release();
        if (descriptor_)
            GlobalFree(descriptor_);
        Clear();
    }
    return 0;
}

HRESULT STDMETHODCALLTYPE ClipboardData::QueryGetData(FORMATETC* format)
{
    if (Is(format, object_descriptor_, TYMED_HGLOBAL) || Is(format, embedded_object_, TYMED_ISTORAGE) ||
        Is(format, CF_TEXT, TYMED_HGLOBAL))
        return S_OK;
    return copy_ ? copy_->QueryGetData(format) : E_FAIL;
}

HGLOBAL ClipboardData::UserTypeText(HRESULT* result) const
{
    IOleObject* object = nullptr;
    LPOLESTR name = nullptr;
    *result = E_FAIL;
    if (copy_ && SUCCEEDED(copy_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) && object) {
        *result = object->GetUserType(USERCLASSTYPE_FULL, &name);
        object->Release();
    }
    if (FAILED(*result) || !name)
        return nullptr;
    const size_t n = wcslen(name);
    HGLOBAL block = GlobalAlloc(kAllocFlags, n + 1);
    auto* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        if (block)
            GlobalFree(block);
        CoTaskMemFree(name);
        *result = E_FAIL;
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(name[i] & 0xFF);  // the low byte of each character
    text[n] = 0;
    GlobalUnlock(block);
    CoTaskMemFree(name);
    *result = S_OK;
    return block;
}

HRESULT STDMETHODCALLTYPE ClipboardData::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_POINTER;
    if (QueryGetData(format) != S_OK)
        return DV_E_FORMATETC;
    HRESULT hr = E_FAIL;
    if (Is(format, object_descriptor_, TYMED_HGLOBAL) && descriptor_) {
        const SIZE_T size = GlobalSize(descriptor_);
        HGLOBAL block = GlobalAlloc(kAllocFlags, size);
        void* to = block ? GlobalLock(block) : nullptr;
        void* from = GlobalLock(descriptor_);
        if (to && from) {
            memcpy(to, from, size);
            hr = S_OK;
        }
        if (from)
            GlobalUnlock(descriptor_);
        if (to)
            GlobalUnlock(block);
        if (hr == S_OK) {
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = block;
            medium->pUnkForRelease = nullptr;
            return S_OK;
        }
        if (block)
            GlobalFree(block);
    } else if (Is(format, embedded_object_, TYMED_ISTORAGE) && storage_) {
        IStorage* temporary = nullptr;
        hr = StgCreateDocfile(nullptr,
                              STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                              &temporary);
        if (SUCCEEDED(hr)) {
            hr = storage_->CopyTo(0, nullptr, nullptr, temporary);
            medium->tymed = TYMED_ISTORAGE;
            medium->pstg = temporary;
            medium->pUnkForRelease = nullptr;
        }
        return hr;
    } else if (Is(format, CF_TEXT, TYMED_HGLOBAL)) {
        if (HGLOBAL block = UserTypeText(&hr)) {
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = block;
            medium->pUnkForRelease = nullptr;
            return S_OK;
        }
        return hr;
    }
    if (copy_ && (format->cfFormat == CF_METAFILEPICT || format->cfFormat == CF_BITMAP))
        return copy_->GetData(format, medium);
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ClipboardData::GetDataHere(FORMATETC* format, STGMEDIUM* medium)
{
    if (!copy_)
        return E_FAIL;
    if (!format || !medium)
        return E_POINTER;
    if (Is(format, embedded_object_, TYMED_ISTORAGE))
        return storage_ && medium->pstg ? storage_->CopyTo(0, nullptr, nullptr, medium->pstg) : E_FAIL;
    if (Is(format, object_descriptor_, TYMED_HGLOBAL)) {
        if (!medium->hGlobal || !descriptor_)
            return E_FAIL;
        const SIZE_T size = GlobalSize(descriptor_) < GlobalSize(medium->hGlobal) ? GlobalSize(descriptor_)
                                                                                    : GlobalSize(medium->hGlobal);
        void* to = GlobalLock(medium->hGlobal);
        void* from = GlobalLock(descriptor_);
        if (to && from)
            memcpy(to, from, size);
        if (from)
            GlobalUnlock(descriptor_);
        if (to)
            GlobalUnlock(medium->hGlobal);
        return to && from ? S_OK : E_FAIL;
    }
    if (Is(format, CF_TEXT, TYMED_HGLOBAL)) {
        if (!medium->hGlobal)
            return E_FAIL;
        HRESULT hr = E_FAIL;
        HGLOBAL text = UserTypeText(&hr);
        if (!text)
            return hr;
        const SIZE_T size = GlobalSize(text);
        HGLOBAL resized = GlobalReAlloc(medium->hGlobal, size, kAllocFlags);
        void* to = resized ? GlobalLock(resized) : nullptr;
        void* from = GlobalLock(text);
        if (to && from)
            memcpy(to, from, size);
        if (from)
            GlobalUnlock(text);
        if (to)
            GlobalUnlock(resized);
        GlobalFree(text);
        if (!to)
            return E_FAIL;
        medium->hGlobal = resized;
        return S_OK;
    }
    return copy_->GetDataHere(format, medium);
}

HRESULT STDMETHODCALLTYPE ClipboardData::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out)
{
    return copy_ ? copy_->GetCanonicalFormatEtc(in, out) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ClipboardData::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!copy_ || direction != DATADIR_GET)
        return E_FAIL;
    auto* e = new (std::nothrow)
        FormatEnumerator(formats_, link_descriptor_ ? kFormatsWithLink : kFormatsWithoutLink, this);
    if (!e)
        return E_OUTOFMEMORY;
    *out = e;  // made with its one reference
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClipboardData::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection)
{
    return copy_ ? copy_->DAdvise(format, flags, sink, connection) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ClipboardData::DUnadvise(DWORD connection)
{
    return copy_ ? copy_->DUnadvise(connection) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ClipboardData::EnumDAdvise(IEnumSTATDATA** out)
{
    return copy_ ? copy_->EnumDAdvise(out) : E_FAIL;
}

} // namespace qw::ole
