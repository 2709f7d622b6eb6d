// The transaction server's object control of a component object: Activate, Deactivate and
// CanBePooled become the script events qwm_component_activate, qwm_component_deactivate and
// qwm_component_canbepooled of the component's script instance, each under the event mutex so
// that no two object-control events of the process run at once. The control shares its owner's
// identity and reference count.
#include <new>

#include "diagnostics/ide/ide.h"
#include "objects/objects.h"
#include "webgrid/server/server.h"
#include "windows/windowlayer.h"

namespace qw::webgrid {
namespace {

// IObjectControl, as the transaction server calls it.
struct ObjectControlFace : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate() = 0;
    virtual void STDMETHODCALLTYPE Deactivate() = 0;
    virtual BOOL STDMETHODCALLTYPE CanBePooled() = 0;
};

constexpr const char* kEventNames[3] = {"qwm_component_activate", "qwm_component_deactivate",
                                        "qwm_component_canbepooled"};
constexpr unsigned short kNoEventId = 0xFFFF;
constexpr unsigned long kNoClassMask = 0xC000;

struct QWCOM_MTSOBJECTCONTROL : public ObjectControlFace {
    IUnknown* owner;
    QWISession* session;
    DWORD wait;  // for the event mutex

    QWCOM_MTSOBJECTCONTROL(IUnknown* o, QWISession* s, DWORD w) : owner(o), session(s), wait(w) {}
    virtual ~QWCOM_MTSOBJECTCONTROL() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return owner ? owner->QueryInterface(iid, out) : E_FAIL;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner ? owner->AddRef() : 0; }
    ULONG STDMETHODCALLTYPE Release() override { return owner ? owner->Release() : 0; }

    // An event whose wait for the event mutex ran out does not run: Activate fails, and the
    // object is not pooled.
    HRESULT STDMETHODCALLTYPE Activate() override
    {
        QWCOMLock lock(wait);
        if (!lock.held())
            return E_FAIL;
        QWCOMFireComponentEvent(this, 0);
        return S_OK;
    }
    void STDMETHODCALLTYPE Deactivate() override
    {
        QWCOMLock lock(wait);
        if (lock.held())
            QWCOMFireComponentEvent(this, 1);
    }
    BOOL STDMETHODCALLTYPE CanBePooled() override
    {
        QWCOMLock lock(wait);
        return lock.held() ? QWCOMFireComponentEvent(this, 2) : FALSE;
    }

    static long QWCOMFireComponentEvent(QWCOM_MTSOBJECTCONTROL* control, long kind);
};

long QWCOM_MTSOBJECTCONTROL::QWCOMFireComponentEvent(QWCOM_MTSOBJECTCONTROL* control, long kind)
{
    if (!control || !control->session || !control->owner || kind < 0 || kind > 2)
        return 0;
    obthis* s = nullptr;
    QWISessionRuntime* runtime = nullptr;
    if (control->session->QueryInterface(&QWIID_QWISessionRuntime, reinterpret_cast<void**>(&runtime)) < 0 ||
        !runtime)
        return 0;
    const bool got_session = runtime->GetVMSession(&s) >= 0 && s;
    runtime->Release();
    if (!got_session)
        return 0;
    QWIInstance* instance = nullptr;
    if (FAILED(control->owner->QueryInterface(kInstanceId, reinterpret_cast<void**>(&instance))) || !instance)
        return 0;
    QWIInstanceRuntime* face = nullptr;
    OB_RTINST* object = nullptr;
    if (instance->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(&face)) >= 0 && face) {
        face->GetInstance(&object);
        face->Release();
    }
    instance->Release();
    if (!object)
        return 0;
    const unsigned long handle = ob_get_obinst_class_hndl(s, object);
    if (((handle >> 16) & 0xFFFF) == kNoClassMask)
        return 0;
    const long sysevent = FN_SysEvtSrch(kEventNames[kind]);
    const unsigned short id = sysevent < 0
                                  ? kNoEventId
                                  : ob_get_event_id_from_token(s, handle, static_cast<unsigned short>(sysevent));
    if (id == kNoEventId)
        return 0;
    OT_DATA_NODE result = {};
    OT_DATA_NODE none = {};
    if (ob_invoke_static(object, nullptr, id, 0, &none, &result) < 0)
        return 0;
    return static_cast<short>(result.data & 0xFFFF);
}

}  // namespace

IUnknown* CreateObjectControl(IUnknown* owner, QWISession* session, DWORD wait)
{
    return new (std::nothrow) QWCOM_MTSOBJECTCONTROL(owner, session, wait);
}

void DestroyObjectControl(IUnknown* control) { delete static_cast<QWCOM_MTSOBJECTCONTROL*>(control); }

}  // namespace qw::webgrid
