// The painter property page qwcore serves beside an ActiveX control's own pages: a page titled
// "Quillenworks" that shows dialog 1000 and applies nothing; its dialog procedure, and the
// initialisation-record helper QWROI_FillInInitInfo of outside callers.
#include "ole/automation_objects.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

#include <ocidl.h>

namespace qw::ole {
namespace {

constexpr WORD kPageDialog = 1000;
constexpr SIZE kDefaultSize = {300, 100};
constexpr LCID kDefaultLocale = 1024;
constexpr size_t kTitleBytes = 128;
constexpr char kPageTitle[] = "Quillenworks";

HINSTANCE CoreInstance()
{
    HMODULE module = ModuleInstance();
    if (!module)
        module = os_loaded_companion("qwcore.dll");
    return module;
}

class PropertyPage final : public IPropertyPage {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPropertyPage) {
            *out = static_cast<IPropertyPage*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = references_ ? --references_ : 0;
        if (left == 0) {
            if (window_)
                DestroyWindow(window_);
            if (site_)
                site_->Release();
            if (ApplicationData* data = CurrentApplicationData())
                if (data->objects > 0)
                    --data->objects;
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override
    {
        if (!site) {
            if (site_)
                site_->Release();
            site_ = nullptr;
            return S_OK;
        }
        site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        LCID lcid = 0;
        if (SUCCEEDED(site_->GetLocaleID(&lcid)))
            locale_ = lcid;
        HWND measure = CreateDialogParamA(CoreInstance(), MAKEINTRESOURCEA(kPageDialog), GetDesktopWindow(),
                                          QWOLE_PainterPropertyPageProc, 0);
        if (measure) {
            RECT r;
            GetWindowRect(measure, &r);
            size_ = {r.right - r.left, r.bottom - r.top};
            DestroyWindow(measure);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rectangle, BOOL) override
    {
        if (window_)
            return E_UNEXPECTED;
        window_ = CreateDialogParamA(CoreInstance(), MAKEINTRESOURCEA(kPageDialog), parent,
                                     QWOLE_PainterPropertyPageProc, 0);
        if (!window_)
            return E_OUTOFMEMORY;
        if (rectangle)
            Move(rectangle);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Deactivate() override
    {
        if (!window_)
            return E_UNEXPECTED;
        DestroyWindow(window_);
        window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override
    {
        IMalloc* allocator = nullptr;
        if (!info || FAILED(CoGetMalloc(1, &allocator)) || !allocator)
            return E_FAIL;
        info->cb = sizeof *info;
        info->pszTitle = static_cast<LPOLESTR>(allocator->Alloc(kTitleBytes));
        if (info->pszTitle)
            MultiByteToWideChar(CP_ACP, 0, kPageTitle, -1, info->pszTitle, kTitleBytes / sizeof(OLECHAR));
        allocator->Release();
        info->size = size_;
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG, IUnknown**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Show(UINT command) override
    {
        if (!window_)
            return E_UNEXPECTED;
        ShowWindow(window_, static_cast<int>(command));
        if (command == SW_SHOWNORMAL || command == SW_SHOW)
            SetFocus(window_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Move(LPCRECT r) override
    {
        if (window_ && r)
            MoveWindow(window_, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override
    {
        dirty_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

    LCID locale() const { return locale_; }

private:
    ULONG references_ = 0;
    SIZE size_ = kDefaultSize;
    LCID locale_ = kDefaultLocale;
    IPropertyPageSite* site_ = nullptr;
    bool dirty_ = false;
    HWND window_ = nullptr;
};

} // namespace

HRESULT CreatePropertyPageObject(REFIID iid, void** out)
{
    PropertyPage* page = new (std::nothrow) PropertyPage();
    if (!page)
        return E_OUTOFMEMORY;
    ObjectCount(true);
    page->AddRef();
    const HRESULT hr = page->QueryInterface(iid, out);
    page->Release();
    return hr;
}

} // namespace qw::ole

extern "C" {

INT_PTR CALLBACK QWOLE_PainterPropertyPageProc(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        if (HWND ok = GetDlgItem(window, IDOK))
            SetFocus(ok);
    return 0;
}

long QWAPI QWROI_FillInInitInfo(const void* object, void* information)
{
    if (!object || !information)
        return -1;
    const auto* fields = static_cast<const unsigned long*>(object);
    static_cast<unsigned long*>(information)[3] = fields[14] == 0 ? 1 : 0;
    return 0;
}

} // extern "C"
