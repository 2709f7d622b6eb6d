// The container interfaces an OLE control object hands its embedded object: thin adapters that
// check they are still attached to their control and forward to it, to the host's control site
// or to the object. Their counts free nothing: each lives inside its control, which detaches
// them before it goes, so a late call finds no owner and fails harmlessly.
#include "ole/control.h"

#include <string.h>

#include "objects/instances/local/local.h"
#include "ole/runtime.h"
#include "windows/windowlayer.h"

namespace qw::ole {
namespace {

constexpr HRESULT kNoToolSpace = static_cast<HRESULT>(0x800401A1L);  // INPLACE_E_NOTOOLSPACE

bool WideEnough(HRESULT (STDMETHODCALLTYPE IROIControlSite::*check)(RECT*, int*), Control* c, LPCBORDERWIDTHS w)
{
    RECT widths = *w;
    return c->Ask(check, &widths).handled;
}

} // namespace

/* ---- the common part */

template <class I>
HRESULT STDMETHODCALLTYPE Embedded<I>::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return owner ? owner->SiteQueryInterface(iid, out) : E_FAIL;
}

template <class I>
ULONG STDMETHODCALLTYPE Embedded<I>::AddRef()
{
    ++count;
    return owner ? owner->ClientSiteAddRef() : 0;
}

template <class I>
ULONG STDMETHODCALLTYPE Embedded<I>::Release()
{
    --count;
    return owner ? owner->ClientSiteRelease() : 0;
}

// The extended dispatch and the simple-frame site have no count of their own.
ULONG STDMETHODCALLTYPE ExtendedDispatch::AddRef() { return owner ? owner->ClientSiteAddRef() : 0; }
ULONG STDMETHODCALLTYPE ExtendedDispatch::Release() { return owner ? owner->ClientSiteRelease() : 0; }
ULONG STDMETHODCALLTYPE SimpleFrameSite::AddRef() { return owner ? owner->ClientSiteAddRef() : 0; }
ULONG STDMETHODCALLTYPE SimpleFrameSite::Release() { return owner ? owner->ClientSiteRelease() : 0; }

HRESULT Control::SiteQueryInterface(REFIID iid, void** out)
{
    IUnknown* answer = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
        answer = &client_site;
    else if (IsEqualIID(iid, IID_IAdviseSink))
        answer = &advise_sink;
    else if (IsEqualIID(iid, IID_IOleDocumentSite) && DocumentMode() && !design_mode)
        answer = &document_site;
    else if (IsEqualIID(iid, IID_IOleInPlaceFrame))
        answer = &frame_site;
    else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow))
        answer = &ui_window_site;
    else if (IsEqualIID(iid, IID_IOleInPlaceSite))
        answer = &inplace_site;
    else if (IsEqualIID(iid, IID_IOleControlSite))
        answer = &control_site;
    else if (IsEqualIID(iid, IID_IPropertyNotifySink))
        answer = &property_sink;
    else if (IsEqualIID(iid, IID_IDispatch))
        answer = &ambient;
    else if (IsEqualIID(iid, IID_ISimpleFrameSite))
        answer = &simple_frame;
    if (!answer) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    answer->AddRef();
    *out = answer;
    return S_OK;
}

/* ---- IAdviseSink */

void STDMETHODCALLTYPE AdviseSinkSite::OnDataChange(FORMATETC*, STGMEDIUM*)
{
    Control* c = owner;
    if (!c || c->link_kind != kLinkEmbedded || c->DesignModeNow() || !c->instance || !c->session)
        return;
    // The script object's window takes the change when its loop comes round to it.
    const long word = ob_get_long_field(c->session, c->instance, 0);
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(word));
    if (word && IsWindow(window))
        PostMessageA(window, kMsgDeferredNotify, 0, kNotifyDataChange);
}

void STDMETHODCALLTYPE AdviseSinkSite::OnViewChange(DWORD, LONG)
{
    Control* c = owner;
    if (!c || c->link_kind != kLinkEmbedded || c->view_change_running || c->setting_extent)
        return;
    c->view_change_running = 1;
    const HRESULT host = c->NotifyHost(&IROIControlSite::NotifyViewChange, kNotifyViewChange);
    if (SUCCEEDED(host)) {
        c->PositionFromExtent();
        c->RepaintAfterViewChange();
    }
    c->view_change_running = 0;
}

void STDMETHODCALLTYPE AdviseSinkSite::OnRename(IMoniker*)
{
    if (owner)
        owner->NotifyHost(&IROIControlSite::NotifyRename, kNotifyRename);
}

void STDMETHODCALLTYPE AdviseSinkSite::OnSave()
{
    if (owner)
        owner->NotifyHost(&IROIControlSite::NotifySave, kNotifySave);
}

void STDMETHODCALLTYPE AdviseSinkSite::OnClose()
{
    if (owner)
        owner->NotifyHost(&IROIControlSite::NotifyClose, kNotifyClose);
}

/* ---- IOleClientSite */

HRESULT STDMETHODCALLTYPE ClientSite::SaveObject()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->object && c->link_kind == kLinkEmbedded)
        c->NotifyHost(&IROIControlSite::NotifySave, kNotifySaveObject);
    c->Save(1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClientSite::GetMoniker(DWORD, DWORD, IMoniker** out)
{
    if (out)
        *out = nullptr;
    if (!owner)
        return E_FAIL;
    return owner->DocumentMode() ? E_NOTIMPL : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ClientSite::GetContainer(IOleContainer** out)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->DocumentMode())
        return E_NOTIMPL;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The container object of the control's doc-window entry comes with the document-window
    // containers; until it is there the object is told that there is none.
    return E_FAIL;
}

HRESULT STDMETHODCALLTYPE ClientSite::ShowObject()
{
    if (!owner)
        return E_FAIL;
    if (!owner->DocumentMode())
        owner->RepaintAfterViewChange();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClientSite::OnShowWindow(BOOL)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (!c->DocumentMode() && !c->ui_active)
        c->RepaintAfterViewChange();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClientSite::RequestNewObjectLayout()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->DocumentMode())
        return S_OK;
    IViewObject2* v = c->view2;
    if (!v)
        return E_FAIL;
    SIZEL extent{};
    const HRESULT hr = v->GetExtent(c->Aspect(), -1,
                                    nullptr, &extent);
    if (FAILED(hr))
        return hr;
    RECT position{}, clip{};
    if (!c->Ask(&IROIControlSite::ScrolledRectangle, &position).handled ||
        !c->Ask(&IROIControlSite::ClippingRectangle, &clip).handled)
        return E_FAIL;
    RECT next{position.left, position.top, position.left + extent.cx, position.top + extent.cy};
    if (!c->inplace_active || !c->inplace_object)
        return E_FAIL;
    return SUCCEEDED(c->inplace_object->SetObjectRects(&next, &clip)) ? S_OK : E_FAIL;
}

/* ---- IOleDocumentSite */

HRESULT STDMETHODCALLTYPE DocumentSite::ActivateMe(IOleDocumentView* given)
{
    Control* c = owner;
    if (!c || !c->object)
        return E_FAIL;
    c->OpenViewState();
    IOleDocumentView* v = given ? given : c->document_view;
    if (v) {
        if (given)
            given->AddRef();
        v->SetInPlaceSite(&c->inplace_site);
        if (c->view_state) {
            LARGE_INTEGER start{};
            c->view_state->Seek(start, STREAM_SEEK_SET, nullptr);
            v->ApplyViewState(c->view_state);
        }
    } else {
        IOleDocument* document = nullptr;
        if (FAILED(c->object->QueryInterface(IID_IOleDocument, reinterpret_cast<void**>(&document))) || !document)
            return E_FAIL;
        const HRESULT hr = document->CreateView(&c->inplace_site, c->view_state, 0, &v);
        document->Release();
        if (FAILED(hr) || !v)
            return E_OUTOFMEMORY;
    }
    if (v != c->document_view) {
        if (c->document_view)
            c->document_view->Release();
        c->document_view = v;
    }
    v->UIActivate(TRUE);
    RECT r{};
    c->Ask(&IROIControlSite::ScrolledRectangle, &r);
    v->SetRect(&r);
    v->Show(TRUE);
    return S_OK;
}

/* ---- IOleInPlaceFrame */

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceUIWindow))
        return Embedded::QueryInterface(IID_IOleInPlaceFrame, out);
    return Embedded::QueryInterface(iid, out);
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::GetWindow(HWND* out)
{
    if (!owner || !out)
        return E_FAIL;
    return owner->Ask(&IROIControlSite::FrameWindow, out).handled ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::ContextSensitiveHelp(BOOL enter)
{
    if (!owner)
        return E_FAIL;
    if (!owner->site)
        return S_OK;
    const SiteAnswer a = owner->Ask(&IROIControlSite::ContextSensitiveHelp, static_cast<int>(enter));
    return a.handled ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::GetBorder(RECT* out)
{
    if (!owner || !out)
        return E_FAIL;
    return owner->Ask(&IROIControlSite::FrameRectangle, out).handled ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::RequestBorderSpace(LPCBORDERWIDTHS widths)
{
    if (!owner)
        return E_FAIL;
    if (!widths)
        return S_OK;
    return WideEnough(&IROIControlSite::CheckFrameBorder, owner, widths) ? S_OK : kNoToolSpace;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::SetBorderSpace(LPCBORDERWIDTHS widths)
{
    if (!owner)
        return E_FAIL;
    if (!widths)
        return S_OK;
    if (HRESULT hr = RequestBorderSpace(widths); FAILED(hr))
        return hr;
    RECT w = *widths;
    return owner->Ask(&IROIControlSite::SetFrameBorder, &w).handled ? S_OK : kNoToolSpace;
}

namespace {

HRESULT StoreActiveObject(Control* c, IOleInPlaceActiveObject* next, LPCOLESTR name)
{
    if (!c)
        return E_FAIL;
    if (c->active_object)
        c->active_object->Release();
    c->active_object = next;
    c->active_name = name;
    if (next) {
        next->AddRef();
        HWND window = nullptr;
        if (SUCCEEDED(next->GetWindow(&window)) && window && !c->is_ocx)
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    return S_OK;
}

} // namespace

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::SetActiveObject(IOleInPlaceActiveObject* next, LPCOLESTR name)
{
    return StoreActiveObject(owner, next, name);
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths)
{
    return owner ? owner->InsertMenus(shared, widths) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::SetMenu(HMENU shared, HOLEMENU descriptor, HWND object_window)
{
    return owner ? owner->SetMenu(shared, descriptor, object_window) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::RemoveMenus(HMENU shared)
{
    return owner ? owner->RemoveMenus(shared) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::SetStatusText(LPCOLESTR text)
{
    if (!owner)
        return E_FAIL;
    return owner->Ask(&IROIControlSite::SetStatusText, text).handled ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::EnableModeless(BOOL enable)
{
    if (!owner)
        return E_FAIL;
    return owner->Ask(&IROIControlSite::EnableModeless, static_cast<int>(enable)).handled ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceFrameSite::TranslateAccelerator(MSG* message, WORD command)
{
    if (!owner)
        return E_FAIL;
    const SiteAnswer a = owner->Ask(&IROIControlSite::TranslateAccelerator, message, static_cast<int>(command));
    return a.handled && SUCCEEDED(a.result) ? S_OK : E_FAIL;
}

/* ---- IOleInPlaceUIWindow */

HRESULT STDMETHODCALLTYPE InPlaceUIWindowSite::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow))
        return Embedded::QueryInterface(IID_IOleInPlaceUIWindow, out);
    return Embedded::QueryInterface(iid, out);
}

namespace {

HRESULT UIWindowOf(Control* c, HWND* out)
{
    if (!c || !out)
        return E_FAIL;
    *out = nullptr;
    if (c->is_ocx)
        return c->Ask(&IROIControlSite::Window, out).handled ? S_OK : E_FAIL;
    HWND doc = nullptr;
    if (c->Ask(&IROIControlSite::GetDoc, &doc).handled && doc) {
        *out = doc;
        return S_OK;
    }
    HWND own = nullptr;
    if (!c->Ask(&IROIControlSite::Window, &own).handled)
        return E_FAIL;
    *out = own ? GetParent(own) : nullptr;
    return S_OK;
}

} // namespace

HRESULT STDMETHODCALLTYPE InPlaceUIWindowSite::GetWindow(HWND* out) { return UIWindowOf(owner, out); }

HRESULT STDMETHODCALLTYPE InPlaceUIWindowSite::GetBorder(RECT* out)
{
    if (!owner || !out)
        return E_FAIL;
    return owner->Ask(&IROIControlSite::WindowRectangle, out).handled ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceUIWindowSite::RequestBorderSpace(LPCBORDERWIDTHS widths)
{
    if (!owner)
        return E_FAIL;
    if (!widths)
        return S_OK;
    return WideEnough(&IROIControlSite::CheckWindowBorder, owner, widths) ? S_OK : kNoToolSpace;
}

HRESULT STDMETHODCALLTYPE InPlaceUIWindowSite::SetBorderSpace(LPCBORDERWIDTHS widths)
{
    if (!owner)
        return E_FAIL;
    if (!widths)
        return S_OK;
    if (HRESULT hr = RequestBorderSpace(widths); FAILED(hr))
        return hr;
    RECT w = *widths;
    return owner->Ask(&IROIControlSite::SetWindowBorder, &w).handled ? S_OK : kNoToolSpace;
}

HRESULT STDMETHODCALLTYPE InPlaceUIWindowSite::SetActiveObject(IOleInPlaceActiveObject* next, LPCOLESTR name)
{
    return StoreActiveObject(owner, next, name);
}

/* ---- IOleInPlaceSite */

HRESULT STDMETHODCALLTYPE InPlaceSite::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, IID_IOleWindow))
        return Embedded::QueryInterface(IID_IOleInPlaceSite, out);
    return Embedded::QueryInterface(iid, out);
}

HRESULT STDMETHODCALLTYPE InPlaceSite::GetWindow(HWND* out) { return UIWindowOf(owner, out); }

HRESULT STDMETHODCALLTYPE InPlaceSite::ContextSensitiveHelp(BOOL)
{
    if (!owner)
        return E_FAIL;
    return owner->DocumentMode() ? S_OK : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::CanInPlaceActivate()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->DocumentMode())
        return S_OK;
    return c->link_kind != kLinkEmbedded || c->draw_format.dwAspect != DVASPECT_CONTENT ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::OnInPlaceActivate()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->DocumentMode())
        return S_OK;
    if (!c->object)
        return E_FAIL;
    c->Ask(&IROIControlSite::OnInPlaceActivate);
    if (!c->inplace_object &&
        FAILED(c->object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&c->inplace_object))))
        c->inplace_object = nullptr;
    c->inplace_active = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::OnUIActivate()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->is_ocx)
        return S_OK;
    const SiteAnswer a = c->Ask(&IROIControlSite::OnUIActivate);
    if (!a.handled || FAILED(a.result))
        return E_FAIL;
    c->ui_active = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** window,
                                                        RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info)
{
    if (!owner) {
        if (frame)
            *frame = nullptr;
        if (window)
            *window = nullptr;
        return E_FAIL;
    }
    return owner->WindowContext(frame, window, position, clip, info);
}

HRESULT STDMETHODCALLTYPE InPlaceSite::Scroll(SIZE extent)
{
    if (!owner)
        return E_FAIL;
    if (owner->DocumentMode())
        return E_NOTIMPL;
    return owner->Ask(&IROIControlSite::Scroll, extent).handled ? S_OK : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::OnUIDeactivate(BOOL)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->is_ocx)
        return S_OK;
    c->Ask(&IROIControlSite::OnUIDeactivate);
    c->ui_active = 0;
    c->picture_stale = 1;
    c->Repaint();
    return c->SetMenu(nullptr, nullptr, nullptr);
}

HRESULT STDMETHODCALLTYPE InPlaceSite::OnInPlaceDeactivate()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    c->Ask(&IROIControlSite::OnInPlaceDeactivate);
    if (c->inplace_object) {
        IOleInPlaceObject* held = c->inplace_object;
        c->inplace_object = nullptr;
        held->Release();
    }
    c->inplace_active = 0;
    if (c->DocumentMode() && c->document_view) {
        c->document_view->Show(FALSE);
        c->document_view->UIActivate(FALSE);
    }
    c->Ask(&IROIControlSite::InPlaceDeactivated);
    c->Repaint();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::DiscardUndoState()
{
    if (!owner)
        return E_FAIL;
    if (owner->DocumentMode())
        return E_NOTIMPL;
    const SiteAnswer a = owner->Ask(&IROIControlSite::DiscardUndoState);
    return a.handled && a.result < 0 ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::DeactivateAndUndo()
{
    if (!owner)
        return E_FAIL;
    if (owner->DocumentMode())
        return S_OK;
    const SiteAnswer a = owner->Ask(&IROIControlSite::DeactivateAndUndo);
    return a.handled && a.result < 0 ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE InPlaceSite::OnPosRectChange(LPCRECT position)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->DocumentMode())
        return E_NOTIMPL;
    if (!position)
        return E_POINTER;
    RECT next = *position;
    if (c->size_mode == 0)
        c->Ask(&IROIControlSite::PosRectChanged, &next);
    RECT clip{};
    if (!c->Ask(&IROIControlSite::ClippingRectangle, &clip).handled)
        return E_FAIL;
    return c->inplace_object ? c->inplace_object->SetObjectRects(position, &clip) : S_OK;
}

/* ---- IOleControlSite */

HRESULT STDMETHODCALLTYPE ControlSite::OnControlInfoChanged()
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (c->ole_control) {
        c->control_info.cb = sizeof(CONTROLINFO);
        if (SUCCEEDED(c->ole_control->GetControlInfo(&c->control_info)))
            c->control_info_valid = 1;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::LockInPlaceActive(BOOL lock)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (lock) {
        ++c->lock_count;
    } else {
        const long was = c->lock_count;
        if (c->lock_count > 0)
            --c->lock_count;
        if (was == 1 && c->deactivation_pending && c->InPlaceDeactivate(1) == 0)
            c->deactivation_pending = 0;
    }
    if (c->callback && c->callback_word && c->life != kLifeDestroying) {
        int32_t record[QWROI_NOTIFY_WORDS] = {lock ? kCallbackLock : kCallbackUnlock};
        c->callback(record, c->callback_word);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetExtendedControl(IDispatch** out)
{
    Control* c = owner;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!c || c->design_mode)
        return E_FAIL;
    c->extended.AddRef();
    *out = &c->extended;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (!himetric || !container)
        return E_POINTER;
    HWND window = nullptr;
    c->Ask(&IROIControlSite::Window, &window);
    HDC dc = GetDC(window);
    const int dpi_x = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96, dpi_y = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(window, dc);
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        container->x = static_cast<float>(himetric->x) * static_cast<float>(dpi_x) / 2540.0f;
        container->y = static_cast<float>(himetric->y) * static_cast<float>(dpi_y) / 2540.0f;
    } else {
        himetric->x = static_cast<LONG>(container->x * 2540.0f / static_cast<float>(dpi_x) + 0.5f);
        himetric->y = static_cast<LONG>(container->y * 2540.0f / static_cast<float>(dpi_y) + 0.5f);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::ShowPropertyFrame()
{
    if (!owner)
        return E_NOTIMPL;
    return SUCCEEDED(owner->ShowPropertyFrame()) ? S_OK : E_FAIL;
}

/* ---- IPropertyNotifySink */

HRESULT STDMETHODCALLTYPE PropertyNotifySite::OnChanged(DISPID id)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    c->RunPropertyEvent(c->property_changed_event, id, false, nullptr);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PropertyNotifySite::OnRequestEdit(DISPID id)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    bool refused = false;
    c->RunPropertyEvent(c->request_edit_event, id, true, &refused);
    return refused ? S_FALSE : S_OK;
}

/* ---- the ambient properties */

HRESULT STDMETHODCALLTYPE AmbientDispatch::GetTypeInfoCount(UINT* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE AmbientDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE AmbientDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids)
{
    if (ids)
        ids[0] = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE AmbientDispatch::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS*,
                                                  VARIANT* result, EXCEPINFO*, UINT*)
{
    Control* c = owner;
    if (!c)
        return E_FAIL;
    if (!IsEqualIID(iid, IID_NULL))
        return E_INVALIDARG;
    if (flags & DISPATCH_METHOD)
        return DISP_E_MEMBERNOTFOUND;
    if (c->releasing || c->deactivating_now)
        return S_OK;
    if (!result)
        return E_INVALIDARG;
    return c->Ambient(id, result);
}

/* ---- the extended control */

HRESULT STDMETHODCALLTYPE ExtendedDispatch::GetTypeInfoCount(UINT* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ExtendedDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ExtendedDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!owner)
        return E_FAIL;
    if (!ids)
        return E_POINTER;
    return owner->ExtendedNames(names, count, ids);
}

HRESULT STDMETHODCALLTYPE ExtendedDispatch::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                                   VARIANT* result, EXCEPINFO*, UINT*)
{
    if (!owner)
        return E_FAIL;
    if (!IsEqualIID(iid, IID_NULL))
        return E_INVALIDARG;
    return owner->ExtendedInvoke(id, flags, params, result);
}

/* ---- the event interface (its events run as script events: event_sink.cpp) */

HRESULT STDMETHODCALLTYPE EventDispatch::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        (owner && !IsEqualIID(events, IID_NULL) && IsEqualIID(iid, events))) {
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE EventDispatch::GetTypeInfoCount(UINT* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE EventDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE EventDispatch::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                                VARIANT* result, EXCEPINFO* exception, UINT*)
{
    if (!IsEqualIID(iid, IID_NULL))
        return E_INVALIDARG;
    if (!owner)
        return E_FAIL;
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    return owner->InvokeEvent(id, params, result, exception);
}

/* ---- ISimpleFrameSite */

HRESULT STDMETHODCALLTYPE SimpleFrameSite::PreMessageFilter(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                            LRESULT* result, DWORD*)
{
    if (!owner)
        return E_FAIL;
    LRESULT answer = 0;
    owner->ReflectMessage(window, message, wparam, lparam, result ? result : &answer);
    return S_OK;
}

/* ---- menu merging */

HRESULT Control::InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths)
{
    int mdi = 0;
    Ask(&IROIControlSite::IsMDI, &mdi);
    auto* record = static_cast<SharedMenu*>(AllocAppMem(sizeof(SharedMenu)));
    if (!record)
        return E_FAIL;
    if (shared_menu) {
        void* old_entries = shared_menu->entries;
        FreeAppMem(&old_entries);
        void* old = shared_menu;
        FreeAppMem(&old);
    }
    shared_menu = record;
    int count = 0;
    if (Ask(&IROIControlSite::MenuGroupCount, &count).handled && count > 0) {
        record->entries = static_cast<MenuEntry*>(AllocAppMem(sizeof(MenuEntry) * static_cast<size_t>(count)));
        if (record->entries && Ask(&IROIControlSite::GetMenuGroups, static_cast<void*>(record->entries)).handled) {
            record->count = static_cast<int16_t>(count);
        } else {
            void* entries = record->entries;
            FreeAppMem(&entries);
            record->entries = nullptr;
            record->count = 0;
        }
    }
    if (!widths)
        return S_OK;
    widths->width[0] = widths->width[2] = widths->width[4] = 0;
    UINT at = 0;
    auto insert = [&](const MenuEntry& e) {
        InsertMenuA(shared, at++, MF_BYPOSITION | MF_POPUP | (e.flags & 0xFF & ~MF_POPUP),
                    reinterpret_cast<UINT_PTR>(e.popup), e.text);
    };
    for (int i = 0; i < record->count; ++i)
        if (record->entries[i].popup && record->entries[i].kind == kGroupFile) {
            insert(record->entries[i]);
            widths->width[0] = 1;
            break;
        }
    for (int i = 0; i < record->count; ++i)
        if (record->entries[i].popup && record->entries[i].kind == kGroupContainer) {
            insert(record->entries[i]);
            widths->width[2] += 1;
        }
    for (int i = 0; i < record->count; ++i)
        if (record->entries[i].popup && record->entries[i].kind == kGroupWindow) {
            insert(record->entries[i]);
            record->window_group = record->entries[i].popup;
            if (mdi)
                widths->width[4] = 1;
            else
                widths->width[2] += 1;
            break;
        }
    return S_OK;
}

HRESULT Control::SetMenu(HMENU shared, HOLEMENU descriptor, HWND object_window)
{
    if (!shared && !descriptor && !frame_menu_installed)
        return S_OK;
    int mdi = 0;
    HWND frame = nullptr;
    if (!Ask(&IROIControlSite::IsMDI, &mdi).handled || !Ask(&IROIControlSite::FrameWindow, &frame).handled)
        return E_FAIL;
    HWND client = nullptr;
    if (mdi) {
        for (HWND child = GetWindow(frame, GW_CHILD); child && !client; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[32];
            if (GetClassNameA(child, name, sizeof name) && lstrcmpiA(name, "MDICLIENT") == 0)
                client = child;
        }
        if (!client)
            return E_FAIL;
    }
    HMENU menu = shared;
    const bool installing = shared || descriptor;
    if (installing) {
        if (!frame_menu_installed)
            saved_frame_menu = GetMenu(frame);
        menu_object_window = object_window;
    } else {
        menu = saved_frame_menu;
        saved_frame_menu = nullptr;
        menu_object_window = nullptr;
    }
    if (mdi) {
        if (shared_menu)
            SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                         reinterpret_cast<LPARAM>(shared_menu->window_group));
    } else if (menu) {
        ::SetMenu(frame, menu);
    }
    frame_menu_installed = installing ? 1 : 0;
    DrawMenuBar(frame);
    // Without a descriptor the call only takes a previous one away, which may not be there.
    const HRESULT hr = OleSetMenuDescriptor(descriptor, frame, object_window, nullptr, nullptr);
    return descriptor ? hr : S_OK;
}

HRESULT Control::RemoveMenus(HMENU shared)
{
    if (!shared)
        return S_OK;
    if (!shared_menu)
        return E_FAIL;
    for (int i = GetMenuItemCount(shared) - 1; i >= 0; --i) {
        HMENU popup = GetSubMenu(shared, i);
        for (int k = 0; popup && k < shared_menu->count; ++k)
            if (shared_menu->entries[k].popup == popup) {
                RemoveMenu(shared, static_cast<UINT>(i), MF_BYPOSITION);
                break;
            }
    }
    void* entries = shared_menu->entries;
    FreeAppMem(&entries);
    void* record = shared_menu;
    shared_menu = nullptr;
    FreeAppMem(&record);
    return S_OK;
}

/* ---- message reflection */

long Control::ReflectMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    if (result)
        *result = 0;
    const bool plain = (message >= WM_DRAWITEM && message <= WM_CHARTOITEM) || message == WM_COMPAREITEM ||
                       message == WM_NOTIFY || message == WM_COMMAND || message == WM_HSCROLL ||
                       message == WM_VSCROLL || message == WM_PARENTNOTIFY;
    const bool colour = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    if (!plain && !colour)
        return 0;
    HWND window = nullptr;
    if (GetInPlaceWindow(&window) != 0 || !window)
        return 0;
    const LRESULT answer = SendMessageA(window, OCM__BASE + message, wparam, lparam);
    if (result)
        *result = answer;
    return plain || answer != 0 ? 1 : 0;
}

template class Embedded<IDropTarget>;
template class Embedded<IAdviseSink>;
template class Embedded<IOleClientSite>;
template class Embedded<IOleDocumentSite>;
template class Embedded<IOleInPlaceFrame>;
template class Embedded<IOleInPlaceUIWindow>;
template class Embedded<IOleInPlaceSite>;
template class Embedded<IDropSource>;
template class Embedded<IOleControlSite>;
template class Embedded<IPropertyNotifySink>;
template class Embedded<IOleUILinkContainerA>;
template class Embedded<IDispatch>;
template class Embedded<ISimpleFrameSite>;

} // namespace qw::ole
