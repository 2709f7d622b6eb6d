// The automation server of the OLE tests: a class factory, one dispatch object without type
// information (names resolved ignoring case), and its registration under HKEY_CLASSES_ROOT of the
// test prefix (this Wine reads no per-user classes).
#include "standins/automation/automation_server.h"

#include <ole2.h>
#include <olectl.h>

#include <string>

#include "standins/com/dispatch_members.h"
#include "standins/com/registration.h"

namespace {

// Serves one COM class from a DLL: DllGetClassObject makes a Factory, whose CreateInstance makes a
// Server, and callers then go through GetIDsOfNames to Invoke. The ids in kMembers are the ones
// Invoke switches on, so the two must change together. Each object starts with one reference,
// which its creator gives up after QueryInterface. The name and the Flaky counter belong to a
// single Server, while g_module is shared and must be set by DllMain before DllRegisterServer asks
// for the DLL's path.
HMODULE g_module = nullptr;

enum : DISPID { kTwice = 1, kShout, kEcho, kFail, kName, kFlaky };
const qws::com::Member kMembers[] = {{L"Twice", kTwice}, {L"Shout", kShout}, {L"Echo", kEcho}, {L"Fail", kFail}, {L"Name", kName}, {L"Flaky", kFlaky}};

class Server final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return qws::com::queryDispatch(this, riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (!left) {
            SysFreeString(name_);
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return qws::com::idsOfNames(kMembers, names, count, ids);
    }
    // Handles the Name property first, then the methods, which need DISPATCH_METHOD in the flags.
    // Twice and Shout answer through their argument and leave result alone; the others write
    // result only when the caller passed one.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT*) override
    {
        const UINT n = params ? params->cArgs : 0;
        // Automation passes arguments in reverse, so the first one sits at the last index; with
        // none, first stays null.
        VARIANT* first = n ? &params->rgvarg[n - 1] : nullptr;
        if (id == kName) {
            // Reading is tested first, so a call flagged both as method and as property get reads
            // the name.
            if (flags & DISPATCH_PROPERTYGET) {
                if (result) {
                    VariantInit(result);
                    result->vt = VT_BSTR;
                    // A name that was never set reads as an empty text, not as a null BSTR.
                    result->bstrVal = SysAllocString(name_ ? name_ : L"");
                }
                return S_OK;
            }
            // Only a plain VT_BSTR is taken; a by-reference text or a number ends in
            // DISP_E_MEMBERNOTFOUND.
            if ((flags & DISPATCH_PROPERTYPUT) && first && first->vt == VT_BSTR) {
                // The object owns its own copy of the name, so the old one is freed here and the
                // last one in Release.
                SysFreeString(name_);
                name_ = SysAllocString(first->bstrVal);
                return S_OK;
            }
            return DISP_E_MEMBERNOTFOUND;
        }
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        switch (id) {
        case kTwice: {
            if (n != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT* v = first;
            // Unwraps one level, for callers that pass a reference to a whole VARIANT; the type
            // tests below then see the inner value.
            if (v->vt == (VT_BYREF | VT_VARIANT))
                v = v->pvarVal;
            // By-reference types change the caller's variable, so 21 becomes 42 there. The plain
            // types are doubled inside the VARIANT itself, which reaches the caller when that
            // VARIANT was passed by reference.
            if (v->vt == (VT_BYREF | VT_I4))
                *v->plVal *= 2;
            else if (v->vt == (VT_BYREF | VT_I2))
                *v->piVal *= 2;
            else if (v->vt == VT_I4)
                v->lVal *= 2;
            else if (v->vt == VT_I2)
                v->iVal *= 2;
            else
                return DISP_E_TYPEMISMATCH;
            return S_OK;
        }
        case kShout: {
            if (n != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT* v = first;
            if (v->vt == (VT_BYREF | VT_VARIANT))
                v = v->pvarVal;
            // Points at the BSTR to replace, either the caller's variable or the one inside the
            // VARIANT; null means that the argument is no text.
            BSTR* slot = v->vt == (VT_BYREF | VT_BSTR) ? v->pbstrVal : v->vt == VT_BSTR ? &v->bstrVal : nullptr;
            if (!slot)
                return DISP_E_TYPEMISMATCH;
            // The text is copied before the old BSTR is freed, and a null BSTR counts as empty, so
            // it becomes "!".
            std::wstring text = *slot ? *slot : L"";
            text += L"!";
            SysFreeString(*slot);
            *slot = SysAllocString(text.c_str());
            return S_OK;
        }
        case kEcho:
            if (n != 1)
                return DISP_E_BADPARAMCOUNT;
            // VariantCopyInd follows a by-reference argument and stores its value. It clears the
            // destination first, so result must already be an initialized VARIANT.
            return result ? VariantCopyInd(result, first) : S_OK;
        case kFlaky:
            // The count goes up before the test: calls 1 and 2 fail, call 3 answers 3. Failed
            // calls count too, and each new object starts again at 0.
            if (++flaky_calls_ <= 2)
                return DISP_E_TYPEMISMATCH;
            if (result) {
                VariantInit(result);
                result->vt = VT_I4;
                result->lVal = flaky_calls_;
            }
            return S_OK;
        case kFail:
            // The strings pass to the caller, who frees them; DISP_E_EXCEPTION is what tells the
            // caller to look into the record.
            if (info) {
                ZeroMemory(info, sizeof *info);
                info->bstrSource = SysAllocString(QWS_FAIL_SOURCE);
                info->bstrDescription = SysAllocString(QWS_FAIL_DESCRIPTION);
                info->scode = QWS_FAIL_SCODE;
            }
            return DISP_E_EXCEPTION;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ULONG count_ = 1;
    BSTR name_ = nullptr;
    LONG flaky_calls_ = 0;
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (!left)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The new object holds one reference and QueryInterface adds the caller's. The Release
        // then leaves the caller as sole owner, or deletes the object when the interface was
        // refused.
        auto* s = new Server;
        const HRESULT hr = s->QueryInterface(riid, out);
        s->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ULONG count_ = 1;
};


std::string clsidText()
{
    // A GUID in braces takes 38 characters and a terminator, so 40 is enough.
    wchar_t wide[40];
    StringFromGUID2(CLSID_QwsAutomation, wide, 40);
    char out[40];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_QwsAutomation))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory;
    const HRESULT hr = factory->QueryInterface(riid, out);
    factory->Release();
    return hr;
}

// Refusing to unload keeps the code in memory while objects live, which is why no object or lock
// count is kept and LockServer has nothing to do.
HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }

HRESULT WINAPI DllRegisterServer(void)
{
    char path[MAX_PATH];
    if (!GetModuleFileNameA(g_module, path, sizeof path))
        return SELFREG_E_CLASS;
    if (!qws::com::registerInprocClass(clsidText(), QWS_AUTOMATION_PROGID, "Automation Stand-in", path))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT WINAPI DllUnregisterServer(void)
{
    qws::com::unregisterClass(clsidText(), QWS_AUTOMATION_PROGID);
    return S_OK;
}

} // extern "C"
