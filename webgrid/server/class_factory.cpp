// The class factory of the component class: one per class entry, made on the first request and
// kept until the process ends (its reference count never destroys it). CreateInstance builds the
// component object under the factory mutex with the calling thread's shared session.
#include <new>

#include "webgrid/server/server.h"

namespace qw::webgrid {

struct QWCOMCF : public IClassFactory {
    volatile LONG refs = 0;
    QWCOMServerInfo* server;
    CLSID clsid;
    QWCOMClassInfo* entry;

    QWCOMCF(QWCOMServerInfo* s, const CLSID& id, QWCOMClassInfo* e) : server(s), clsid(id), entry(e) {}
    virtual ~QWCOMCF() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&refs); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        return QWCOMCreateInstance(entry, outer, iid, out);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            QWCOMLockModule();
        else
            QWCOMUnlockModule();
        return S_OK;
    }

    int IsClass(CLSID id) const { return IsEqualCLSID(id, clsid) ? 1 : 0; }
};

HRESULT QWCOMCreateInstance(QWCOMClassInfo* entry, IUnknown* outer, REFIID iid, void** out, DWORD wait)
{
    if (out)
        *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!out)
        return E_POINTER;
    FactoryMutex guard(wait);
    if (!guard.held())
        return E_FAIL;
    QWISession* session = nullptr;
    FindSession(GetCurrentThreadId(), &session);
    if (!entry || !entry->create)
        return E_FAIL;
    IUnknown* object = nullptr;
    const long status = entry->create(session, nullptr, &object, entry);
    if (status < 0)
        return status;
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

HRESULT QWCOMGetClassObject(QWCOMServerInfo* server, REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    QWCOMCF* factory = nullptr;
    HRESULT hr = S_OK;
    {
        FactoryMutex guard;
        QWCOMClassInfo* entry = nullptr;
        for (long i = 0; guard.held() && server && i < server->class_count; ++i)
            if (IsEqualCLSID(*server->classes[i].clsid, clsid)) {
                entry = &server->classes[i];
                break;
            }
        if (!guard.held()) {
            hr = E_FAIL;
        } else if (!entry) {
            hr = CLASS_E_CLASSNOTAVAILABLE;
        } else if (entry->factory) {
            factory = entry->factory;
            factory->AddRef();
        } else {
            factory = new (std::nothrow) QWCOMCF(server, clsid, entry);
            if (!factory)
                hr = E_OUTOFMEMORY;
            else
                entry->factory = factory;
        }
    }
    if (FAILED(hr))
        return hr;
    return factory->QueryInterface(iid, out);
}

HRESULT QWCOMFindClassByName(QWCOMServerInfo* server, const char* name, QWCOMClassInfo** out)
{
    if (!server || !name || !out)
        return CLASS_E_CLASSNOTAVAILABLE;
    for (long i = 0; i < server->class_count; ++i) {
        QWCOMClassInfo& c = server->classes[i];
        if (lstrcmpiA(c.script_class, name) == 0 || lstrcmpiA(c.vi_progid, name) == 0 ||
            lstrcmpiA(c.progid, name) == 0) {
            *out = &c;
            return S_OK;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace qw::webgrid
