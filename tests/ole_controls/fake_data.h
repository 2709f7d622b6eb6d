// A data object of the tests that offers a few formats as global memory (bytes given per
// format) and refuses everything else; it counts its references so that a test can see it let go.
#ifndef QW_TESTS_OLE_CONTROLS_FAKE_DATA_H
#define QW_TESTS_OLE_CONTROLS_FAKE_DATA_H

#include <windows.h>
#include <ole2.h>

#include <string.h>

#include <map>
#include <string>

namespace qwt {

class FakeData final : public IDataObject {
public:
    std::map<CLIPFORMAT, std::string> formats;
    LONG count = 1;

    void Offer(const char* name, const std::string& bytes)
    {
        formats[static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name))] = bytes;
    }
    void Offer(CLIPFORMAT format, const std::string& bytes) { formats[format] = bytes; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* medium) override
    {
        if (QueryGetData(f) != S_OK)
            return DV_E_FORMATETC;
        const std::string& bytes = formats[f->cfFormat];
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        char* at = static_cast<char*>(GlobalLock(block));
        memcpy(at, bytes.data(), bytes.size());
        at[bytes.size()] = 0;
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override
    {
        return f && (f->tymed & TYMED_HGLOBAL) && formats.count(f->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// The two texts of an object descriptor block and its head's fields.
struct Descriptor {
    ULONG size = 0;
    CLSID clsid{};
    DWORD aspect = 0;
    SIZEL extent{};
    POINTL point{};
    DWORD status = 0;
    DWORD type_offset = 0, source_offset = 0;
    std::wstring type, source;
};

inline Descriptor ReadDescriptor(HGLOBAL block)
{
    Descriptor d;
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return d;
    memcpy(&d.size, bytes, 4);
    memcpy(&d.clsid, bytes + 4, 16);
    memcpy(&d.aspect, bytes + 20, 4);
    memcpy(&d.extent, bytes + 24, 8);
    memcpy(&d.point, bytes + 32, 8);
    memcpy(&d.status, bytes + 40, 4);
    memcpy(&d.type_offset, bytes + 44, 4);
    memcpy(&d.source_offset, bytes + 48, 4);
    if (d.type_offset)
        d.type = reinterpret_cast<const wchar_t*>(bytes + d.type_offset);
    if (d.source_offset)
        d.source = reinterpret_cast<const wchar_t*>(bytes + d.source_offset);
    GlobalUnlock(block);
    return d;
}

}  // namespace qwt

#endif
