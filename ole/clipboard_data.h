/* Inside ole/: the thread's clipboard data object, through which OLE controls put copies of
 * their objects on the clipboard (an embedded object with its descriptor, and the link source
 * when the object is a link), and the format enumerator that walks a list of FORMATETCs. The
 * data object lives inside the thread's application data and is empty until a copy is set. */
#ifndef QW_OLE_CLIPBOARD_DATA_H
#define QW_OLE_CLIPBOARD_DATA_H

#include <windows.h>
#include <ole2.h>

namespace qw::ole {

class ApplicationData;

/* IEnumFORMATETC over a format array it does not own; it keeps its data object alive. */
class FormatEnumerator final : public IEnumFORMATETC {
public:
    FormatEnumerator(const FORMATETC* formats, ULONG count, IUnknown* owner, ULONG index = 0);
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override;

private:
    const FORMATETC* formats_;
    IUnknown* owner_;
    ULONG references_ = 1;
    ULONG index_;
    ULONG count_;
};

/* Ends what a thread's runtime has on the clipboard as its OLE goes: the clipboard is flushed
 * (its data rendered, so that it outlives the program). The flush sends to the clipboard owner's
 * window: when that window belongs to another thread that does not answer within half a second
 * (one that waits, maybe for this thread), the flush would wait without end, so it is left out,
 * and the thread's own data object, when it is the clipboard's, is taken off it unrendered. */
void EndClipboardOf(IDataObject* ours);

class ClipboardData final : public IDataObject {
public:
    ClipboardData();
    ~ClipboardData();
    void SetOwner(ApplicationData* owner);
    /* Puts the copy on the clipboard (OleSetClipboard); on success the copy lives while the
     * clipboard holds this object and the caller's reference to it is released. */
    HRESULT SetClipboard(IDataObject* copy, IStorage* storage, HGLOBAL descriptor, HGLOBAL link_descriptor);
    bool Empty() const { return copy_ == nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;

private:
    void Clear();
    bool Is(const FORMATETC* f, UINT format, DWORD medium) const
    {
        return f && f->cfFormat == format && (f->tymed & medium);
    }
    HGLOBAL UserTypeText(HRESULT* result) const;

    LONG references_ = 0;
    IDataObject* copy_ = nullptr;
    IStorage* storage_ = nullptr;
    HGLOBAL descriptor_ = nullptr;
    HGLOBAL link_descriptor_ = nullptr;
    FORMATETC formats_[7] = {};
    UINT object_descriptor_ = 0, embedded_object_ = 0, embed_source_ = 0, link_source_ = 0, link_source_descriptor_ = 0;
    ApplicationData* owner_ = nullptr;
};

} // namespace qw::ole

#endif
