// Drag and drop of an OLE control: the drop target and drop source the control hands OLE, the
// drag data object that carries a snapshot of the control's object (saved into a temporary
// compound file and loaded again, so that the drag is independent of the control), the drag of
// the control's own object, the paste of the clipboard and of a Paste Special choice, and the
// property-set stream in which ActiveX controls keep their state.
#include <string.h>

#include <new>

#include "ole/clipboard_data.h"
#include "ole/contents_support.h"
#include "ole/control.h"
#include "ole/object_descriptor.h"

namespace qw::ole {
namespace {

constexpr long kDragDataFailed = -6085;
constexpr long kDragCancelled = 4001;
constexpr long kDragMoved = 4002;
constexpr long kNoDataObject = -6193;
constexpr long kStateNotWritten = -6213;
constexpr long kStateLoadFailed = -6214;
constexpr wchar_t kDragSourceName[] = L"Quillenworks";
constexpr DWORD kTemporaryFile = STGM_DELETEONRELEASE | STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE |
                                 STGM_READWRITE;

DWORD EffectOfKeys(DWORD keys)
{
    if ((keys & MK_CONTROL) && (keys & MK_SHIFT))
        return DROPEFFECT_LINK;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// A host notification with its answer word: false when the call failed (or there is no site).
bool AskHost(IROIControlSite* site, HRESULT (STDMETHODCALLTYPE IROIControlSite::*op)(int, int*), int code,
             int* answer)
{
    *answer = 0;
    return site && SUCCEEDED((site->*op)(code, answer));
}

CLIPFORMAT PropertySetFormat()
{
    wchar_t wide[40] = {};
    StringFromGUID2(CLSID_PersistPropset, wide, 40);
    char text[40] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return NamedFormat(text);
}

// The first format of an enumeration whose media include a stream, set to the stream medium.
bool FirstStreamFormat(IEnumFORMATETC* formats, FORMATETC* out)
{
    if (!formats)
        return false;
    FORMATETC f{};
    while (formats->Next(1, &f, nullptr) == S_OK) {
        if (f.ptd)
            CoTaskMemFree(f.ptd);
        f.ptd = nullptr;
        if (f.tymed & TYMED_ISTREAM) {
            f.tymed = TYMED_ISTREAM;
            *out = f;
            return true;
        }
    }
    return false;
}

// The object's formats for a direction, or its user class's registered ones when it says so.
IEnumFORMATETC* FormatsOf(IDataObject* data, IOleObject* object, DWORD direction)
{
    IEnumFORMATETC* formats = nullptr;
    const HRESULT hr = data->EnumFormatEtc(direction, &formats);
    if (hr == OLE_S_USEREG) {
        CLSID id = CLSID_NULL;
        if (formats)
            formats->Release();
        formats = nullptr;
        if (object && SUCCEEDED(object->GetUserClassID(&id)) &&
            FAILED(OleRegEnumFormatEtc(id, direction == DATADIR_SET ? static_cast<DWORD>(DATADIR_GET) : direction,
                                       &formats)))
            formats = nullptr;
    } else if (FAILED(hr)) {
        formats = nullptr;
    }
    return formats;
}

/* The snapshot of a control's object that a drag carries. */
class DragDataObject final : public IDataObject {
public:
    static DragDataObject* Make(IOleObject* object, IStorage* control_storage, SIZEL extent,
                                const POINTL* position);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium || !IsEmbedded(format))
            return DV_E_FORMATETC;
        return SaveInto(format, medium);
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format && (IsEmbedded(format) || IsDescriptor(format) || IsPicture(format)) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        auto* walk = new (std::nothrow) FormatEnumerator(formats_, kFormatCount, static_cast<IDataObject*>(this));
        if (!walk)
            return E_OUTOFMEMORY;
        *out = walk;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    static constexpr ULONG kFormatCount = 4;

    DragDataObject()
    {
        embedded_ = NamedFormat(kEmbeddedObjectFormat);
        descriptor_ = NamedFormat(kObjectDescriptorFormat);
        formats_[0] = FORMATETC{embedded_, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
        formats_[1] = FORMATETC{descriptor_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        formats_[2] = FORMATETC{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
        formats_[3] = FORMATETC{CF_METAFILEPICT, nullptr, DVASPECT_DOCPRINT, -1, TYMED_MFPICT};
    }
    ~DragDataObject()
    {
        if (copy_)
            copy_->Release();
        if (storage_)
            storage_->Release();
    }
    bool IsEmbedded(const FORMATETC* f) const
    {
        return f->cfFormat == embedded_ && f->dwAspect == DVASPECT_CONTENT && (f->tymed & TYMED_ISTORAGE);
    }
    bool IsDescriptor(const FORMATETC* f) const
    {
        return f->cfFormat == descriptor_ && f->dwAspect == DVASPECT_CONTENT && (f->tymed & TYMED_HGLOBAL);
    }
    static bool IsPicture(const FORMATETC* f)
    {
        return f->cfFormat == CF_METAFILEPICT &&
               (f->dwAspect == DVASPECT_CONTENT || f->dwAspect == DVASPECT_DOCPRINT) && (f->tymed & TYMED_MFPICT);
    }
    HRESULT SaveInto(FORMATETC* format, STGMEDIUM* medium);
    HGLOBAL Picture(DWORD aspect, DVTARGETDEVICE* device) const;

    LONG count_ = 0;
    SIZEL extent_{0, 0};
    POINTL position_{0, 0};
    IStorage* storage_ = nullptr;
    IOleObject* copy_ = nullptr;
    CLIPFORMAT embedded_ = 0, descriptor_ = 0;
    FORMATETC formats_[kFormatCount] = {};
};

DragDataObject* DragDataObject::Make(IOleObject* object, IStorage* control_storage, SIZEL extent,
                                     const POINTL* position)
{
    auto* d = new (std::nothrow) DragDataObject();
    if (!d)
        return nullptr;
    if (FAILED(StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                &d->storage_)) ||
        !d->storage_) {
        d->storage_ = nullptr;
        delete d;
        return nullptr;
    }
    if (object) {
        IPersistStorage* persist = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) &&
            persist) {
            ServerCall([&] { return OleSave(persist, d->storage_, FALSE); });
            persist->SaveCompleted(nullptr);
            persist->Release();
        }
    } else if (control_storage) {
        control_storage->CopyTo(0, nullptr, nullptr, d->storage_);
    }
    if (FAILED(OleLoad(d->storage_, IID_IOleObject, nullptr, reinterpret_cast<void**>(&d->copy_))))
        d->copy_ = nullptr;
    d->extent_ = extent;
    d->position_ = position ? *position : POINTL{0, 0};
    return d;
}

HRESULT DragDataObject::SaveInto(FORMATETC* format, STGMEDIUM* medium)
{
    if (medium->tymed == TYMED_NULL || !medium->pstg) {
        if (!(format->tymed & TYMED_ISTORAGE))
            return DV_E_FORMATETC;
        IStorage* temporary = nullptr;
        if (FAILED(StgCreateDocfile(nullptr, kTemporaryFile, 0, &temporary)) || !temporary)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_ISTORAGE;
        medium->pstg = temporary;
        medium->pUnkForRelease = nullptr;
    } else if (medium->tymed != TYMED_ISTORAGE) {
        return DV_E_FORMATETC;
    }
    if (!copy_)
        return E_FAIL;
    IPersistStorage* persist = nullptr;
    if (FAILED(copy_->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) || !persist)
        return E_FAIL;
    const HRESULT saved = ServerCall([&] { return OleSave(persist, medium->pstg, FALSE); });
    const HRESULT completed = persist->SaveCompleted(nullptr);
    persist->Release();
    if (FAILED(saved))
        return saved;
    return FAILED(completed) ? completed : S_OK;
}

HGLOBAL DragDataObject::Picture(DWORD aspect, DVTARGETDEVICE* device) const
{
    IViewObject2* view = nullptr;
    if (!copy_ || FAILED(copy_->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view))) || !view)
        return nullptr;
    SIZEL size = extent_;
    if ((size.cx == 0 && size.cy == 0) && FAILED(view->GetExtent(aspect, -1, device, &size)))
        size = SIZEL{0, 0};
    HDC dc = CreateMetaFileA(nullptr);
    HGLOBAL block = nullptr;
    if (dc) {
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, size.cx, size.cy, nullptr);
        RECTL bounds{0, 0, size.cx, size.cy};
        const HRESULT drawn = view->Draw(aspect, -1, nullptr, device, nullptr, dc, &bounds, &bounds, nullptr, 0);
        HMETAFILE metafile = CloseMetaFile(dc);
        if (FAILED(drawn)) {
            if (metafile)
                DeleteMetaFile(metafile);
        } else if (metafile) {
            block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
            auto* picture = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
            if (picture) {
                picture->mm = MM_ANISOTROPIC;
                picture->xExt = size.cx;
                picture->yExt = size.cy;
                picture->hMF = metafile;
                GlobalUnlock(block);
            } else {
                if (block)
                    GlobalFree(block);
                block = nullptr;
                DeleteMetaFile(metafile);
            }
        }
    }
    view->Release();
    return block;
}

HRESULT STDMETHODCALLTYPE DragDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_INVALIDARG;
    memset(medium, 0, sizeof *medium);
    if (IsEmbedded(format))
        return SaveInto(format, medium);
    if (IsDescriptor(format)) {
        HGLOBAL block = ObjectDescriptorOf(copy_, kDragSourceName, DVASPECT_CONTENT, position_, &extent_);
        if (!block)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        return S_OK;
    }
    if (IsPicture(format)) {
        HGLOBAL block = Picture(format->dwAspect, format->ptd);
        if (!block)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_MFPICT;
        medium->hMetaFilePict = block;
        return S_OK;
    }
    return DV_E_FORMATETC;
}

}  // namespace

/* ---- the drop target */

HRESULT STDMETHODCALLTYPE DropTargetSite::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        AddRef();
        *out = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE DropTargetSite::DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect)
{
    if (!owner)
        return E_FAIL;
    Control* c = owner;
    if (c->drag_data) {
        IDataObject* held = c->drag_data;
        c->drag_data = nullptr;
        held->Release();
    }
    if (c->dragging_now) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    int answer = 0;
    if (!AskHost(c->site, &IROIControlSite::NotifyDragEnter, kNotifyDragEnter, &answer))
        return S_OK;
    if (answer < 0) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    if (effect)
        *effect = EffectOfKeys(keys);
    HWND window = nullptr;
    int flag = QWROI_SITE_NOT_HANDLED;
    if (FAILED(c->site->Window(&window, &flag)))
        return E_FAIL;
    if (data)
        data->AddRef();
    c->drag_data = data;
    if (window) {
        BringWindowToTop(window);
        UpdateWindow(window);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTargetSite::DragOver(DWORD keys, POINTL, DWORD* effect)
{
    if (!owner)
        return E_FAIL;
    if (!owner->drag_data) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    int answer = 0;
    if (!AskHost(owner->site, &IROIControlSite::NotifyDragWithin, kNotifyDragWithin, &answer))
        return S_OK;
    if (effect)
        *effect = answer < 0 ? DROPEFFECT_NONE : EffectOfKeys(keys);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTargetSite::DragLeave()
{
    if (!owner)
        return E_FAIL;
    int answer = 0;
    if (owner->drag_data && AskHost(owner->site, &IROIControlSite::NotifyDragLeave, kNotifyDragLeave, &answer)) {
        IDataObject* held = owner->drag_data;
        owner->drag_data = nullptr;
        held->Release();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTargetSite::Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect)
{
    if (!owner)
        return E_FAIL;
    Control* c = owner;
    if (effect)
        *effect = DROPEFFECT_NONE;
    if (!c->drag_data)
        return E_FAIL;
    IDataObject* held = c->drag_data;
    c->drag_data = nullptr;
    held->Release();
    int answer = 0;
    if (!c->site || FAILED(c->site->RestoreCursor(&answer)) || answer < 0)
        return S_OK;
    const bool link = (keys & MK_SHIFT) && (keys & MK_CONTROL);
    c->Clear(true);
    if (!data || c->CreateFromData(data, link) != 0)
        return E_FAIL;
    c->SetHostNames();
    c->Repaint();
    c->Ask(&IROIControlSite::ContentsChanged);
    if (effect)
        *effect = EffectOfKeys(keys);
    return S_OK;
}

/* ---- the drop source */

HRESULT STDMETHODCALLTYPE DropSourceSite::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
        AddRef();
        *out = static_cast<IDropSource*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE DropSourceSite::QueryContinueDrag(BOOL escape, DWORD keys)
{
    if (escape)
        return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
}

HRESULT STDMETHODCALLTYPE DropSourceSite::GiveFeedback(DWORD effect)
{
    if (!owner || !owner->site)
        return DRAGDROP_S_USEDEFAULTCURSORS;
    IROIControlSite* site = owner->site;
    int answer = 0;
    HRESULT hr;
    if (effect & DROPEFFECT_MOVE)
        hr = site->SetMoveCursor(&answer);
    else if (effect & DROPEFFECT_COPY)
        hr = site->SetCopyCursor(&answer);
    else if (effect & DROPEFFECT_LINK)
        hr = site->SetLinkCursor(&answer);
    else
        return DRAGDROP_S_USEDEFAULTCURSORS;
    return SUCCEEDED(hr) && answer != 0 ? S_OK : DRAGDROP_S_USEDEFAULTCURSORS;
}

/* ---- the control's side */

IDataObject* Control::MakeDragData(SIZEL extent, const POINTL* position)
{
    DragDataObject* made = DragDataObject::Make(object, root_storage, extent, position);
    if (!made)
        return nullptr;
    IDataObject* data = nullptr;
    if (FAILED(made->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))))
        data = nullptr;
    return data;  // the only reference: the last release frees the snapshot
}

long Control::RunDrag(bool* moved)
{
    *moved = false;
    IDataObject* data = MakeDragData(SIZEL{0, 0}, nullptr);
    if (!data)
        return kDragDataFailed;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = ::DoDragDrop(data, &drop_source, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
    data->Release();
    *moved = hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE;
    if (hr == S_OK)
        return 0;
    if (hr == DRAGDROP_S_DROP)
        return *moved ? kDragMoved : 0;
    if (hr == DRAGDROP_S_CANCEL)
        return kDragCancelled;
    return static_cast<long>(hr);
}

long Control::DoDragDrop()
{
    if (!object)
        return kCtlNoObject;
    dragging_now = 1;
    bool moved = false;
    const long r = RunDrag(&moved);
    if (r >= 0 && moved)
        Clear(true);
    dragging_now = 0;
    return r;
}

long Control::PasteFromClipboard(bool as_link)
{
    IDataObject* clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return kCtlClipboardUnreadable;
    long r;
    if (as_link)
        r = OleQueryLinkFromData(clip) == S_OK ? CreateFromData(clip, true) : kCtlCannotPaste;
    else {
        const HRESULT can = OleQueryCreateFromData(clip);
        r = FAILED(can) || can == S_FALSE ? kCtlCannotPaste : CreateFromData(clip, false);
    }
    clip->Release();
    return r;
}

long Control::ApplyPasteSpecial(OLEUIPASTESPECIALA* result)
{
    if (!result || !result->lpSrcDataObj)
        return kCtlCannotPaste;
    const long r = CreateFromData(result->lpSrcDataObj, result->fLink != FALSE);
    if (r == 0 && result->hMetaPict && object) {
        DWORD aspect = draw_format.dwAspect;
        if (SUCCEEDED(SwitchDisplayAspect(object, &aspect, DVASPECT_ICON, result->hMetaPict, FALSE, FALSE, nullptr,
                                          nullptr)))
            draw_format.dwAspect = aspect;
    }
    if (result->hMetaPict) {
        if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(result->hMetaPict))) {
            if (picture->hMF)
                DeleteMetaFile(picture->hMF);
            GlobalUnlock(result->hMetaPict);
        }
        GlobalFree(result->hMetaPict);
        result->hMetaPict = nullptr;
    }
    result->lpSrcDataObj->Release();
    result->lpSrcDataObj = nullptr;
    return r;
}

long Control::SaveControlState(IOleObject* target_object, IStorage* storage)
{
    IOleObject* o = target_object ? target_object : object;
    IStorage* s = storage ? storage : root_storage;
    if (!o || !s)
        return kStateNotWritten;
    IDataObject* data = nullptr;
    if (FAILED(o->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) || !data)
        return kNoDataObject;
    // Saved again and again into the same storage: the stream is replaced each time.
    IStream* stream = nullptr;
    if (FAILED(s->CreateStream(kOcxStreamName, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)) ||
        !stream) {
        data->Release();
        return kStateNotWritten;
    }
    FORMATETC f{PropertySetFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    STGMEDIUM medium{};
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    HRESULT hr = data->GetDataHere(&f, &medium);
    if (FAILED(hr)) {
        IEnumFORMATETC* formats = FormatsOf(data, o, DATADIR_GET);
        FORMATETC other{};
        hr = FirstStreamFormat(formats, &other) ? data->GetDataHere(&other, &medium) : E_FAIL;
        if (formats)
            formats->Release();
    }
    stream->Release();
    data->Release();
    return FAILED(hr) ? kStateNotWritten : 0;
}

long Control::LoadControlState(IOleObject* target_object, IStorage* storage)
{
    IOleObject* o = target_object ? target_object : object;
    IStorage* s = storage ? storage : root_storage;
    if (!o)
        return kStateLoadFailed;
    IStream* stream = nullptr;
    if (!s || FAILED(s->OpenStream(kOcxStreamName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
        stream = nullptr;
    IDataObject* data = nullptr;
    HRESULT hr = E_FAIL;
    if (SUCCEEDED(o->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data && stream) {
        FORMATETC f{PropertySetFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        STGMEDIUM medium{};
        medium.tymed = TYMED_ISTREAM;
        medium.pstm = stream;
        hr = data->SetData(&f, &medium, FALSE);
        if (FAILED(hr)) {
            IEnumFORMATETC* formats = FormatsOf(data, o, DATADIR_SET);
            FORMATETC other{};
            const LARGE_INTEGER start{};
            stream->Seek(start, STREAM_SEEK_SET, nullptr);
            hr = FirstStreamFormat(formats, &other) ? data->SetData(&other, &medium, FALSE) : E_UNEXPECTED;
            if (formats)
                formats->Release();
        }
    }
    long r = 0;
    if (FAILED(hr) && ocx_storage) {
        IPersistStorage* persist = nullptr;
        if (SUCCEEDED(o->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) && persist) {
            try {
                persist->Load(ocx_storage);
            } catch (...) {
                r = kStateLoadFailed;
            }
            persist->Release();
        }
    }
    if (data)
        data->Release();
    if (stream)
        stream->Release();
    return r;
}

}  // namespace qw::ole
