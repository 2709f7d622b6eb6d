// qwcore as an in-process COM server: the class objects of the automation application, the
// painter property page and every generated automation server whose class name is registered
// (QWICLASSFACTORY, one per class id and thread, kept in the thread's application data), and the
// COM entry points DllGetClassObject and DllCanUnloadNow.
#include "ole/automation_objects.h"

#include "ole/messages.h"

namespace qw::ole {
namespace {

constexpr unsigned long kClassNameBuffer = 256;

class ClassFactory final : public IClassFactory, public StorageObject {
public:
    ClassFactory(ApplicationData* data, REFCLSID id) : class_id(id), data_(data) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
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
            RefTable* table = data_ ? data_->class_factories : nullptr;
            for (long i = table ? table->Count() : 0; i >= 1; --i)
                if (table->Get(i) == this) {
                    table->Remove(i);
                    break;
                }
            Destroy(1);
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Application* record = CurrentApplication();
        if (class_id == kPropertyPageClass)
            return CreatePropertyPage(iid, out);
        Session* session = nullptr;
        IUnknown* object = nullptr;
        if (CreateSession(record, class_id, &session, &object) < 0 || !object)
            return E_OUTOFMEMORY;
        if (obthis* rt = SessionRuntime(session))
            rt->flags |= OB_FLAG_AUTOMATION;
        ObjectCount(true);
        // The object's first reference is the client's: a refused interface ends it again.
        object->AddRef();
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        ServerLock(lock != FALSE);
        return S_OK;
    }

    CLSID class_id;

private:
    HRESULT CreatePropertyPage(REFIID iid, void** out);
    ApplicationData* data_;
    ULONG references_ = 0;
};

HRESULT ClassFactory::CreatePropertyPage(REFIID iid, void** out) { return CreatePropertyPageObject(iid, out); }

bool Served(REFCLSID id)
{
    if (id == kAutomationSessionClass || id == kPropertyPageClass)
        return true;
    char name[kClassNameBuffer];
    return RegisteredClassName(id, name, sizeof name) == 1;
}

} // namespace
} // namespace qw::ole

using namespace qw::ole;

extern "C" {

HRESULT QWAPI DllGetClassObject(REFCLSID class_id, REFIID iid, void** out)
{
    try {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!Served(class_id))
            return E_FAIL;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        if (!CurrentApplication()) {
            SetHostedByClient(true);
            const long r = QWROI_Init();
            SetHostedByClient(false);
            if (r < 0 || !CurrentApplication())
                return E_FAIL;
            if (ApplicationData* made = CurrentApplicationData())
                made->made_for_com_client = true;
        }
        ApplicationData* data = CurrentApplicationData();
        if (!data || !data->class_factories)
            return E_FAIL;
        RefTable* table = data->class_factories;
        ClassFactory* factory = nullptr;
        for (long i = table->Count(); i >= 1 && !factory; --i) {
            auto* f = static_cast<ClassFactory*>(table->Get(i));
            if (f && f->class_id == class_id)
                factory = f;
        }
        if (!factory) {
            Application* record = CurrentApplication();
            factory = Create<ClassFactory>(record->context, record->pool, data, class_id);
            if (!factory || table->Insert(factory, 0) <= 0) {
                if (factory)
                    factory->Destroy(1);
                return E_OUTOFMEMORY;
            }
        }
        // A new factory's count is 0 until this first reference.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT QWAPI DllCanUnloadNow(void)
{
    try {
        if (ApplicationData* data = CurrentApplicationData()) {
            if (data->server_locks || data->objects || data->active_objects)
                return S_FALSE;
            // Only the record this server made for a COM client ends here; a thread's own
            // record (a window runtime's) is its owner's to end.
            if (data->made_for_com_client) {
                data->made_for_com_client = false;
                QWROI_Term();
            }
        }
        return MasterRuntimesExist() ? S_FALSE : S_OK;
    } catch (...) {
        return S_FALSE;
    }
}

} // extern "C"
