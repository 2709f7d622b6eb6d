// The automation client object. Connecting resolves a class text (a programmatic identifier, a
// braced class id, or "clsid:" and 36 characters) and makes or binds the server object; calls
// look the member up in one of three caches (methods, property reads, property writes) with the
// locale fallback 2048, 0, 9, convert the arguments (last first, by their declared types when the
// type information describes exactly as many parameters), and retry a failed method call as a
// property read and then as a property write. A server exception fires the script object's
// externalexception event; a failure its error event (error_events.cpp).
#include "ole/dispatcher.h"
#include "ole/txn_server.h"

#include <string.h>

#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/error_events.h"
#include "ole/messages.h"
#include "ole/runtime.h"

namespace qw::ole {
namespace {

constexpr LCID kFallbackLocales[] = {kSystemDefaultLocale, 0, 9};
constexpr char kClsidPrefix[] = "clsid:";
constexpr size_t kClsidTextLength = 36;
constexpr unsigned short kArgumentNotPassed = 16445;  // a missing optional argument of a script call

bool ResolveClass(const char* text, CLSID* out)
{
    if (!text || !*text)
        return false;
    const std::wstring w = WideText(text);
    if (SUCCEEDED(CLSIDFromProgID(w.c_str(), out)) || SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(w.c_str()), out)))
        return true;
    if (_strnicmp(text, kClsidPrefix, sizeof kClsidPrefix - 1) != 0)
        return false;
    std::wstring braced = L"{" + WideText(text + sizeof kClsidPrefix - 1).substr(0, kClsidTextLength) + L"}";
    return SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(braced.c_str()), out));
}

// The server call, with a crash inside the server taken as an exception of its own.
HRESULT GuardedInvoke(IDispatch* dispatch, DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* info)
{
    UINT argument_error = 0;
    try {
        return dispatch->Invoke(id, IID_NULL, locale, flags, params, result, info, &argument_error);
    } catch (...) {
        if (info) {
            memset(info, 0, sizeof *info);
            info->wCode = 0xFFFF;
            info->scode = E_UNEXPECTED;
        }
        return DISP_E_EXCEPTION;
    }
}

void ClearExcepInfo(EXCEPINFO* info)
{
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    memset(info, 0, sizeof *info);
}

bool SameText(BSTR text, const char* expected)
{
    return text && _wcsicmp(text, WideText(expected).c_str()) == 0;
}

// A failure of the call itself rather than of the member: the message filter cancelled it or
// gave up on a busy server, or the server is gone. The method may have run (a cancelled call
// runs on in its server), so it is not sent again as a property read or write.
constexpr HRESULT kServerUnavailable = static_cast<HRESULT>(0x800706BAul);  // RPC_S_SERVER_UNAVAILABLE
constexpr HRESULT kRemoteCallFailed = static_cast<HRESULT>(0x800706BEul);   // RPC_S_CALL_FAILED
bool CallFailed(HRESULT hr)
{
    switch (hr) {
    case RPC_E_CALL_CANCELED:
    case RPC_E_CALL_REJECTED:
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE:
    case CO_E_OBJNOTCONNECTED:
    case kServerUnavailable:
    case kRemoteCallFailed: return true;
    default: return false;
    }
}

} // namespace

unsigned short SystemClassOf(obthis* s, OB_RTINST* instance)
{
    const unsigned short code = instance && s ? ob_get_obinst_system_class(s, instance) : 0;
    return code == OB_NO_CLASS ? 0 : code;
}

Dispatcher::Dispatcher(obthis* s, OB_RTINST* o) : session(s), object(o)
{
    if (s && o)
        SetUpErrorNotificationEvents(s, o, &error_event, &external_exception_event);
    state = kInUse;
}

Dispatcher::~Dispatcher()
{
    state = kDestroying;
    Clear();
}

void Dispatcher::Clear()
{
    const bool connected = dispatch != nullptr;
    if (dispatch) {
        dispatch->Release();
        dispatch = nullptr;
    }
    if (session)
        rt_move_thread(session);
    if (connected)
        if (ApplicationData* data = CurrentApplicationData())
            data->ActiveDown();
    if (unknown) {
        unknown->Release();
        unknown = nullptr;
    }
    if (session)
        rt_move_thread(session);
    if (state != kDestroying)
        state = kCleared;
}

long Dispatcher::ClearChecked()
{
    if (control)
        return kAttachedToControl;
    Clear();
    return 0;
}

long Dispatcher::Connected(IUnknown* made, long no_dispatch)
{
    unknown = made;
    if (FAILED(made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
        dispatch = nullptr;
        Clear();
        return no_dispatch;
    }
    state = kInUse;
    if (ApplicationData* data = CurrentApplicationData())
        data->ActiveUp();
    if (session)
        rt_move_thread(session);
    return 0;
}

long Dispatcher::Assign(IDispatch* pointer)
{
    Clear();
    if (!pointer)
        return 0;
    pointer->AddRef();
    IUnknown* u = nullptr;
    if (FAILED(pointer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u))) || !u) {
        pointer->Release();
        Clear();
        return kNoIUnknown;
    }
    dispatch = pointer;
    unknown = u;
    state = kInUse;
    if (ApplicationData* data = CurrentApplicationData())
        data->ActiveUp();
    if (session)
        rt_move_thread(session);
    return 0;
}

long Dispatcher::OpenNew(const char* class_name)
{
    if (control)
        return kAttachedToControl;
    if (!class_name)
        return kClassTextFailed;
    CLSID cls;
    if (!ResolveClass(class_name, &cls))
        return kNoClass;
    Clear();
    // Under MTS or COM+ the object joins the caller's context; a transaction-context object
    // makes it in its own transaction context, kept in its field 3 for later calls.
    IUnknown* made = nullptr;
    if (RecordedHostingKind() == kHostMts)
        CreateInServerContext(cls, &made);
    if (!made && SystemClassOf(session, object) == kClassClientTransaction) {
        OT_DATA_NODE* field = ob_get_field_data(session, object, kClientTxnContextField);
        auto* context = field ? reinterpret_cast<ITransactionContextEx*>(field->data) : nullptr;
        if (!context) {
            if (FAILED(CoCreateInstance(kTransactionContextExClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                        kTransactionContextExId, reinterpret_cast<void**>(&context))) ||
                !context || !field)
                return kTxnContextFailed;
            *field = OT_DATA_NODE{reinterpret_cast<unsigned long>(context), static_cast<unsigned short>(OT_FLAGS_INLINE32),
                                  OT_TYPE_ULONG};
        }
        if (FAILED(context->CreateInstance(cls, IID_IUnknown, reinterpret_cast<void**>(&made))) || !made)
            return kCreateFailed;
    } else if (!made &&
               (FAILED(CoCreateInstance(cls, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&made))) ||
                !made))
        return kCreateFailed;
    return Connected(made, kNoIDispatch);
}

long Dispatcher::Open(const char* file_name, const char* class_name)
{
    if (control)
        return kAttachedToControl;
    if (!class_name && !file_name)
        return kClassTextFailed;
    Clear();
    if (SystemClassOf(session, object) == kClassClientTransaction)
        return kTxnContextClass;
    const bool has_class = class_name && *class_name;
    const bool has_file = file_name && *file_name;
    CLSID cls = CLSID_NULL;
    if (has_class && !ResolveClass(class_name, &cls))
        return kOpenBadClass;
    IUnknown* made = nullptr;
    if (has_class && !has_file) {
        if (FAILED(GetActiveObject(cls, nullptr, &made)) || !made)
            return kActiveObjectFailed;
    } else if (has_class || !has_file) {
        // With a class (or with neither text: the empty class fails here) the object is made and
        // loads the file.
        if (FAILED(CoCreateInstance(cls, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(&made))) ||
            !made)
            return kOpenCreateFailed;
        IPersistFile* persist = nullptr;
        if (FAILED(made->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) || !persist) {
            made->Release();
            return kNoPersistFile;
        }
        const HRESULT loaded = persist->Load(WideText(file_name).c_str(), 0);
        persist->Release();
        if (FAILED(loaded)) {
            made->Release();
            Clear();
            return kPersistLoadFailed;
        }
    } else {
        IBindCtx* context = nullptr;
        if (FAILED(CreateBindCtx(0, &context)) || !context)
            return kBindContextFailed;
        IMoniker* moniker = nullptr;
        ULONG eaten = 0;
        const std::wstring name = WideText(file_name);
        if (FAILED(MkParseDisplayName(context, name.c_str(), &eaten, &moniker)) || !moniker) {
            context->Release();
            return kParseNameFailed;
        }
        const HRESULT bound = moniker->BindToObject(context, nullptr, IID_IUnknown, reinterpret_cast<void**>(&made));
        moniker->Release();
        context->Release();
        if (FAILED(bound) || !made)
            return kBindFailed;
    }
    return Connected(made, kOpenNoIDispatch);
}

namespace {

using CreateInstanceEx = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, COSERVERINFO*, DWORD, MULTI_QI*);
using InstanceFromFile = HRESULT(WINAPI*)(COSERVERINFO*, CLSID*, IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, MULTI_QI*);

template <typename F>
F Ole32Entry(const char* name)
{
    HMODULE ole32 = GetModuleHandleA("ole32.dll");
    return ole32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ole32, name))) : nullptr;
}

long RemoteResult(HRESULT hr, MULTI_QI* interfaces, long other)
{
    if (hr == CO_S_NOTALLINTERFACES) {
        for (int i = 0; i < 2; ++i)
            if (interfaces[i].pItf) {
                interfaces[i].pItf->Release();
                interfaces[i].pItf = nullptr;
            }
        return kNotAllInterfaces;
    }
    if (hr == E_ACCESSDENIED)
        return kAccessDenied;
    if (hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE))
        return kServerUnavailable;
    return other;
}

} // namespace

long Dispatcher::OpenNewRemote(const char* class_name, const char* host_name)
{
    if (SystemClassOf(session, object) == kClassClientTransaction)
        return kTxnContextClass;
    auto create = Ole32Entry<CreateInstanceEx>("CoCreateInstanceEx");
    if (!create)
        return kNoRemoteEntries;
    if (control)
        return kAttachedToControl;
    if (!host_name || !*host_name)
        return kNoHostName;
    CLSID cls;
    if (!class_name || !*class_name || !ResolveClass(class_name, &cls))
        return kNoClass;
    Clear();
    std::wstring host = WideText(host_name);
    COSERVERINFO server = {0, host.data(), nullptr, 0};
    MULTI_QI interfaces[2] = {{&IID_IUnknown, nullptr, S_OK}, {&IID_IDispatch, nullptr, S_OK}};
    const HRESULT hr = create(cls, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, &server, 2, interfaces);
    if (hr != S_OK)
        return RemoteResult(hr, interfaces, kCreateFailed);
    unknown = interfaces[0].pItf;
    dispatch = static_cast<IDispatch*>(interfaces[1].pItf);
    state = kInUse;
    if (ApplicationData* data = CurrentApplicationData())
        data->ActiveUp();
    if (session)
        rt_move_thread(session);
    return 0;
}

long Dispatcher::OpenRemote(const char* host_name, const char* file_name, const char* class_name)
{
    if (SystemClassOf(session, object) == kClassClientTransaction)
        return kTxnContextClass;
    auto from_file = Ole32Entry<InstanceFromFile>("CoGetInstanceFromFile");
    if (!Ole32Entry<CreateInstanceEx>("CoCreateInstanceEx") || !from_file)
        return kNoRemoteEntries;
    if (control)
        return kAttachedToControl;
    if (!file_name || !*file_name)
        return kParseNameFailed;
    if (!host_name || !*host_name)
        return kNoHostName;
    Clear();
    CLSID cls = CLSID_NULL;
    const bool has_class = class_name && *class_name;
    if (has_class && !ResolveClass(class_name, &cls))
        return kOpenBadClass;
    std::wstring host = WideText(host_name), file = WideText(file_name);
    COSERVERINFO server = {0, host.data(), nullptr, 0};
    MULTI_QI interfaces[2] = {{&IID_IUnknown, nullptr, S_OK}, {&IID_IDispatch, nullptr, S_OK}};
    const HRESULT hr = from_file(&server, has_class ? &cls : nullptr, nullptr, CLSCTX_REMOTE_SERVER, 0, file.data(), 2,
                                 interfaces);
    if (hr != S_OK) {
        if (hr == MK_E_CANTOPENFILE)
            return kBindFailed;
        return RemoteResult(hr, interfaces, kActiveObjectFailed);
    }
    unknown = interfaces[0].pItf;
    dispatch = static_cast<IDispatch*>(interfaces[1].pItf);
    state = kInUse;
    if (ApplicationData* data = CurrentApplicationData())
        data->ActiveUp();
    if (session)
        rt_move_thread(session);
    return 0;
}

HRESULT Dispatcher::Resolve(const wchar_t* name, DISPID* id)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, locale, id);
    if (SUCCEEDED(hr))
        return hr;
    for (LCID fallback : kFallbackLocales) {
        if (fallback == locale)
            continue;
        if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, fallback, id))) {
            locale = fallback;
            return S_OK;
        }
    }
    return hr;
}

HRESULT Dispatcher::FindMember(std::unordered_map<std::string, Member>& cache, const char* name, bool describe,
                               Member** out)
{
    if (auto found = cache.find(name); found != cache.end()) {
        *out = &found->second;
        return S_OK;
    }
    Member m;
    const HRESULT hr = Resolve(WideText(name).c_str(), &m.id);
    if (FAILED(hr))
        return hr;
    if (describe) {
        ITypeInfo* info = nullptr;
        if (SUCCEEDED(dispatch->GetTypeInfo(0, locale, &info)) && info) {
            m.described = EnumTypeInfo(info, m.id, &m.parameters) == 0;
            info->Release();
        }
    }
    *out = &cache.emplace(name, std::move(m)).first->second;
    return S_OK;
}

HRESULT Dispatcher::CallServer(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info)
{
    const HRESULT hr = GuardedInvoke(dispatch, id, locale, flags, params, result, info);
    if (session)
        rt_move_thread(session);
    return hr;
}

long Dispatcher::FireExternalException(EXCEPINFO* info, VARIANT* value)
{
    if (info->pfnDeferredFillIn)
        info->pfnDeferredFillIn(info);
    return FireQWExternalExceptionEvent(session, object, external_exception_event, info, value);
}

long Dispatcher::Invoke(Call* call)
{
    if (!dispatch)
        return kNotConnected;
    if (!call)
        return kNoInfo;
    if (!call->name)
        return kInvokeNoName;
    Member* member = nullptr;
    if (FAILED(FindMember(methods_, call->name, call->count > 0, &member)))
        return kInvokeBadName;
    obthis* s = call->session;
    // The arguments that are passed: a missing optional one is left out, and the call then asks
    // for no result.
    std::vector<OT_DATA_NODE*> passed;
    bool want_result = true;
    for (unsigned long i = 0; i < call->count; ++i) {
        OT_DATA_NODE* item = call->arguments ? ot_array_index(s, call->arguments, i) : nullptr;
        if (!item)
            return kInvokeBadType;
        if (item->type == kArgumentNotPassed) {
            want_result = false;
            continue;
        }
        passed.push_back(item);
    }
    const size_t n = passed.size();
    std::vector<VARIANT> converted(n), sent(n);
    const bool typed = member->described && member->parameters.size() == n;
    for (size_t i = 0; i < n; ++i) {
        VARIANT& v = converted[n - 1 - i];
        long failed;
        int as_variant_reference = 0;
        if (typed) {
            const Parameter& p = member->parameters[i];
            TYPEDESC pointed = {};
            pointed.vt = p.pointed;
            ELEMDESC declared = {};
            declared.tdesc.vt = p.vt;
            if (p.vt == VT_PTR || p.vt == VT_SAFEARRAY)
                declared.tdesc.lptdesc = &pointed;
            declared.paramdesc.wParamFlags = p.flags;
            OT_DATA_NODE* target = ot_node_is_byref(passed[i]) ? passed[i] : passed[i];
            const VARTYPE base = p.vt == VT_PTR ? p.pointed : p.vt & ~VT_BYREF;
            OT_DATA_NODE* value = target;
            if ((base == VT_I1 || base == VT_UI1) && !ot_node_is_byref(value) && value->type == OT_TYPE_STRING) {
                // a string for a one-byte parameter passes its first character's byte
                const auto* text = static_cast<const char*>(ot_get_valptr(s, value));
                VariantInit(&v);
                v.vt = base;
                v.bVal = text ? static_cast<BYTE>(text[0]) : 0;
                failed = 0;
            } else {
                failed = ObDataToTypedVariant(s, value, &v, &declared, &as_variant_reference);
            }
        } else {
            failed = ObDataToVariant(s, passed[i], &v, nullptr);
        }
        if (failed) {
            for (VARIANT& c : converted)
                VariantClear(&c);
            return kInvokeBadType;
        }
        // The data of a by-reference argument moves into the second array, which the VARIANT
        // sent to the server points into.
        VARIANT& out = sent[n - 1 - i];
        out = v;
        if (as_variant_reference || (ot_node_is_byref(passed[i]) && !(v.vt & VT_BYREF))) {
            VariantInit(&v);
            v.vt = VT_BYREF | VT_VARIANT;
            v.pvarVal = &out;
        } else if (v.vt & VT_BYREF) {
            out.vt = v.vt & ~VT_BYREF;
            v.byref = &out.lVal;
        }
    }
    DISPPARAMS params = {n ? converted.data() : nullptr, nullptr, static_cast<UINT>(n), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info = {};
    WORD flags = DISPATCH_METHOD;
    DISPID put = DISPID_PROPERTYPUT;
    HRESULT hr;
    long action = 0;
    for (;;) {
        hr = CallServer(member->id, flags, &params, want_result ? &result : nullptr, &info);
        if (hr == DISP_E_EXCEPTION && want_result && info.wCode == kWordNoResultCode && SameText(info.bstrSource, kWordSource)) {
            ClearExcepInfo(&info);
            want_result = false;
            continue;
        }
        if (FAILED(hr) && hr != DISP_E_EXCEPTION && !CallFailed(hr) && flags == DISPATCH_METHOD) {
            // Retried as a property read when a result is asked, then as a property write.
            if (want_result) {
                flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
                hr = CallServer(member->id, flags, &params, &result, &info);
            }
            if (FAILED(hr) && hr != DISP_E_EXCEPTION && n > 0) {
                flags = DISPATCH_PROPERTYPUT;
                params.rgdispidNamedArgs = &put;
                params.cNamedArgs = 1;
                hr = CallServer(member->id, flags, &params, nullptr, &info);
            }
        }
        if (hr == DISP_E_EXCEPTION) {
            action = FireExternalException(&info, &result);
            ClearExcepInfo(&info);
            if (action == kActionRetry) {
                action = 0;
                continue;
            }
        }
        break;
    }
    long code = 0;
    if (hr == DISP_E_EXCEPTION && (action == kActionIgnore || action == kActionSubstitute))
        code = 0;
    else if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADVARTYPE || hr == DISP_E_OVERFLOW)
        code = kInvokeTypeMismatch;
    else if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL)
        code = kInvokeBadParamCount;
    else if (FAILED(hr))
        code = kInvokeFailed;
    for (size_t i = 0; i < n; ++i) {
        VARIANT& out = sent[n - 1 - i];
        if (!code && ot_node_is_byref(passed[i]))
            CopyBackToReferenceArgument(s, &out, passed[i]);
        else
            VariantClear(&out);
    }
    if (!code) {
        if (!want_result) {
            OT_DATA_NODE zero = {0, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
            ot_set_return_val(s, &zero);
        } else {
            SetReturnFromVariant(s, &result, this);
        }
    }
    VariantClear(&result);
    return code;
}

long Dispatcher::GetProperty(Call* call)
{
    if (!dispatch)
        return kNotConnected;
    if (!call)
        return kNoInfo;
    if (!call->name)
        return kGetNoName;
    Member* member = nullptr;
    DISPID id = DISPID_UNKNOWN;
    const HRESULT found = FindMember(reads_, call->name, false, &member);
    if (SUCCEEDED(found)) {
        id = member->id;
    } else if (found != TYPE_E_LIBNOTREGISTERED) {
        return kGetBadName;
    } else {
        const std::wstring w = WideText(call->name);
        LPOLESTR names[] = {const_cast<LPOLESTR>(w.c_str())};
        dispatch->GetIDsOfNames(IID_NULL, names, 1, locale, &id);
    }
    std::vector<VARIANT> subscripts(call->count);
    for (unsigned long i = 0; i < call->count; ++i) {
        VARIANT& v = subscripts[call->count - 1 - i];
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = call->subscripts ? call->subscripts[i] : 0;
    }
    DISPPARAMS params = {call->count ? subscripts.data() : nullptr, nullptr, static_cast<UINT>(call->count), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info = {};
    HRESULT hr;
    long action = 0;
    for (;;) {
        hr = CallServer(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, &info);
        if (hr != DISP_E_EXCEPTION)
            break;
        action = FireExternalException(&info, &result);
        ClearExcepInfo(&info);
        if (action != kActionRetry && action != kActionSubstitute)
            break;
    }
    long code = 0;
    if (hr == DISP_E_EXCEPTION && action == kActionIgnore) {
        OT_DATA_NODE none = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_ANY};
        ot_set_return_val(call->session, &none);
    } else if (SUCCEEDED(hr)) {
        SetReturnFromVariant(call->session, &result, this);
    } else if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL) {
        code = kGetBadParamCount;
    } else {
        code = kGetFailed;
    }
    VariantClear(&result);
    return code;
}

long Dispatcher::SetProperty(Call* call)
{
    if (!dispatch)
        return kNotConnected;
    if (!call)
        return kNoInfo;
    if (!call->name)
        return kSetNoName;
    Member* member = nullptr;
    if (FAILED(FindMember(writes_, call->name, false, &member)))
        return kSetBadName;
    std::vector<VARIANT> args(call->count + 1);
    for (VARIANT& v : args)
        VariantInit(&v);
    if (const long failed = ObDataToVariant(call->session, call->value, &args[0], nullptr))
        return failed;
    for (unsigned long i = 0; i < call->count; ++i) {
        VARIANT& v = args[call->count - i];
        v.vt = VT_I4;
        v.lVal = call->subscripts ? call->subscripts[i] : 0;
    }
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params = {args.data(), &put, static_cast<UINT>(args.size()), 1};
    EXCEPINFO info = {};
    WORD flags = args[0].vt == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    HRESULT hr;
    long action = 0;
    for (;;) {
        hr = CallServer(member->id, flags, &params, nullptr, &info);
        if (FAILED(hr) && hr != DISP_E_EXCEPTION && flags == DISPATCH_PROPERTYPUTREF) {
            flags = DISPATCH_PROPERTYPUT;
            hr = CallServer(member->id, flags, &params, nullptr, &info);
        }
        if (hr != DISP_E_EXCEPTION)
            break;
        action = FireExternalException(&info, nullptr);
        ClearExcepInfo(&info);
        if (action != kActionRetry && action != kActionSubstitute)
            break;
    }
    for (VARIANT& v : args)
        VariantClear(&v);
    if (hr == DISP_E_EXCEPTION && action == kActionIgnore)
        return 0;
    if (SUCCEEDED(hr))
        return 0;
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADVARTYPE || hr == DISP_E_OVERFLOW)
        return kSetTypeMismatch;
    if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL)
        return kSetBadParamCount;
    return kSetFailed;
}

namespace {

constexpr size_t kEntryLimit = 1000;
constexpr char kEntryCut[] = "...";

struct ListMessages {
    UINT reset, add, find;
};
ListMessages Messages(bool combo)
{
    return combo ? ListMessages{CB_RESETCONTENT, CB_ADDSTRING, CB_FINDSTRINGEXACT}
                 : ListMessages{LB_RESETCONTENT, LB_ADDSTRING, LB_FINDSTRINGEXACT};
}

// "Name(type name, ...)" of a function; the list stops with "..." past 1000 characters.
std::string Entry(ITypeInfo* info, const FUNCDESC* f)
{
    BSTR names[64] = {};
    UINT count = 0;
    info->GetNames(f->memid, names, 64, &count);
    std::string text = AnsiText(names[0]);
    if (f->cParams > 0) {
        text += "(";
        for (SHORT i = 0; i < f->cParams; ++i) {
            if (text.size() > kEntryLimit) {
                text += kEntryCut;
                break;
            }
            if (i)
                text += ", ";
            const ELEMDESC& e = f->lprgelemdescParam[i];
            text += TypeText(info, e.tdesc, e.paramdesc.wParamFlags);
            if (static_cast<UINT>(i + 1) < count && names[i + 1])
                text += " " + AnsiText(names[i + 1]);
        }
        text += ")";
    }
    for (UINT i = 0; i < count; ++i)
        SysFreeString(names[i]);
    return text;
}

} // namespace

long Dispatcher::EnumMethods(const QWROI_LISTBOX_INFO* info)
{
    if (!dispatch)
        return kNoDispatchable;
    if (!info)
        return kNoInfo;
    if (!info->window)
        return kNoListWindow;
    const ListMessages m = Messages(info->combo != 0);
    ITypeInfo* type = nullptr;
    TYPEATTR* attributes = nullptr;
    if (FAILED(dispatch->GetTypeInfo(0, kSystemDefaultLocale, &type)) || !type)
        return 0;
    if (FAILED(type->GetTypeAttr(&attributes)) || !attributes) {
        type->Release();
        return 0;
    }
    SendMessageA(info->window, m.reset, 0, 0);
    for (UINT i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(type->GetFuncDesc(i, &f)) || !f)
            continue;
        const bool method = (f->invkind & INVOKE_FUNC) != 0;
        const bool read = (f->invkind & INVOKE_PROPERTYGET) != 0;
        if ((method || info->mode != 0) && (read || info->mode != 2)) {
            const std::string text = Entry(type, f);
            SendMessageA(info->window, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        type->ReleaseFuncDesc(f);
    }
    if (info->mode == 2 || info->mode == 7)
        for (UINT i = 0; i < attributes->cVars; ++i) {
            VARDESC* v = nullptr;
            if (FAILED(type->GetVarDesc(i, &v)) || !v)
                continue;
            BSTR name = nullptr;
            if (SUCCEEDED(type->GetDocumentation(v->memid, &name, nullptr, nullptr, nullptr)) && name) {
                const std::string text = AnsiText(name);
                SendMessageA(info->window, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
                SysFreeString(name);
            }
            type->ReleaseVarDesc(v);
        }
    type->ReleaseTypeAttr(attributes);
    type->Release();
    return 0;
}

long ClassNameList(HWND window, bool combo)
{
    const ListMessages m = Messages(combo);
    IMalloc* allocator = nullptr;
    if (FAILED(CoGetMalloc(1, &allocator)) || !allocator)
        return kListNoMemory;
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS) {
        allocator->Release();
        return kListKeyFailed;
    }
    SendMessageA(window, m.reset, 0, 0);
    char name[257];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CLSID cls = CLSID_NULL;
        const std::wstring w = WideText(name);
        if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(w.c_str()), &cls)) || IsEqualCLSID(cls, CLSID_NULL))
            continue;
        LPOLESTR prog_id = nullptr;
        if (SUCCEEDED(ProgIDFromCLSID(cls, &prog_id)) && prog_id) {
            const std::string text = AnsiText(prog_id);
            if (!text.empty() &&
                SendMessageA(window, m.find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) < 0)
                SendMessageA(window, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
            allocator->Free(prog_id);
        }
    }
    SendMessageA(window, combo ? CB_SETCURSEL : LB_SETCURSEL, 0, 0);
    RegCloseKey(root);
    allocator->Release();
    return 0;
}

long Dispatcher::GetNativePointer(IUnknown** out)
{
    if (!unknown)
        return kNativeNotConnected;
    unknown->AddRef();
    *out = unknown;
    return 0;
}

long Dispatcher::HandOutNativePointer(IUnknown** out)
{
    const long r = GetNativePointer(out);
    return r == 0 && !handed_out.Add(context, pool, out) ? kNativeNotConnected : r;
}

long Dispatcher::SetAutomationPointer(OT_DATA_NODE* argument)
{
    if (!argument || ot_node_is_array(argument) || !ot_type_is_class(argument->type) ||
        ot_node_style(argument) != OT_STYLE_APART || ot_node_is_null(argument))
        return kPointerNotObject;
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(argument));
    if (!instance || !IsAutomationClass(SystemClassOf(session, instance)))
        return kPointerNotAutomation;
    Dispatcher* other = DispatcherOf(session, instance);
    if (!other)
        return kPointerNotAutomation;
    if (!other->dispatch)
        return kPointerNotConnected;
    return Assign(other->dispatch);
}

long Dispatcher::FireErrorEvent(long number, const char* member, bool value_expected)
{
    return ReportError(session, object, error_event, number, member, value_expected);
}

long CreateDispatcher(obthis* s, OB_RTINST* object, Dispatcher** out)
{
    *out = nullptr;
    Application* a = CurrentApplication();
    if (!a)
        return kTaskNotInitialised;
    Dispatcher* d = Create<Dispatcher>(a->context, a->pool, s, object);
    if (!d)
        return kDispatcherNoMemory;
    if (d->state == kDestroying) {
        d->Destroy(1);
        return kDispatcherDestroying;
    }
    if (d->state != kInUse) {
        d->Destroy(1);
        return kDispatcherIncomplete;
    }
    *out = d;
    return 0;
}

Dispatcher* DispatcherOf(obthis* s, OB_RTINST* object)
{
    if (!object)
        return nullptr;
    OT_DATA_NODE* field = ob_get_field_data(s, object, kDispatcherField);
    return field && !ot_node_is_null(field) ? reinterpret_cast<Dispatcher*>(field->data) : nullptr;
}

void ReleaseDispatcher(Dispatcher* d)
{
    if (d && --d->references <= 0) {
        d->Clear();
        d->Destroy(1);
    }
}

} // namespace qw::ole
