// The component object CoClass_nv_remote_rowframe: a counted COM object whose interface table
// holds the IUnknown and IDispatch operations and then the 110 method functions in interface
// order, each generated from its row of the method table. It owns a share of its thread's session
// and one script instance of nv_remote_rowframe, through which every method runs.
#include <new>
#include <utility>

#include "webgrid/convert/type_converter.h"
#include "webgrid/methods/call_shape.h"
#include "webgrid/server/server.h"

namespace qw::webgrid {
namespace {

constexpr size_t kDispatchSlots = 7;
constexpr const char* kScriptClass = "nv_remote_rowframe";

struct ComponentObject {
    const void* const* vtbl;
    volatile LONG refs;
    ITypeInfo* type_info;
    QWISession* session;
    QWIInstance* instance;
    IUnknown* object_control;
    DWORD thread;  // the thread whose session row counts this object; 0 when none does
};

template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

void destroy(ComponentObject* o)
{
    release(o->instance);
    // The use of the row that counted this object goes first, wherever the last Release happens:
    // once the row no longer counts it, no creation can hand the session on while this object
    // gives up its reference.
    // When the factory mutex could not be had, the row still counts this object and names its
    // session: the reference is kept, so that the session outlives the row's use of it.
    if (!o->thread || DropSessionUse(o->thread, o->session) != kMutexWaitRanOut)
        release(o->session);
    release(o->type_info);
    if (o->object_control)
        DestroyObjectControl(o->object_control);
    delete o;
}

// ---- IUnknown and IDispatch

HRESULT STDMETHODCALLTYPE QueryInterface(ComponentObject* self, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IUnknown* answer = nullptr;
    if (IsEqualIID(iid, kInterfaceId) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IUnknown))
        answer = reinterpret_cast<IUnknown*>(self);
    else if (IsEqualIID(iid, kInstanceId))
        answer = reinterpret_cast<IUnknown*>(self->instance);
    else if (IsEqualIID(iid, kObjectControlId)) {
        if (!self->object_control)
            self->object_control = CreateObjectControl(reinterpret_cast<IUnknown*>(self), self->session);
        answer = self->object_control;
    }
    if (!answer)
        return E_NOINTERFACE;
    answer->AddRef();
    *out = answer;
    return S_OK;
}

ULONG STDMETHODCALLTYPE AddRef(ComponentObject* self)
{
    if (self->refs == 0)
        QWCOMLockModule();
    return InterlockedIncrement(&self->refs);
}

ULONG STDMETHODCALLTYPE Release(ComponentObject* self)
{
    const LONG n = InterlockedDecrement(&self->refs);
    if (n == 0) {
        destroy(self);
        QWCOMUnlockModule();
    }
    return n;
}

HRESULT STDMETHODCALLTYPE GetTypeInfoCount(ComponentObject*, UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetTypeInfo(ComponentObject* self, UINT index, LCID, ITypeInfo** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    if (!self->type_info)
        return TYPE_E_CANTLOADLIBRARY;
    self->type_info->AddRef();
    *out = self->type_info;
    return S_OK;
}

// Names are the methods' own, without regard to case; the dispatch id is the table position + 1.
HRESULT STDMETHODCALLTYPE GetIDsOfNames(ComponentObject*, REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    const MethodRow* m = method_by_name(names[0]);
    ids[0] = m ? m->dispid : DISPID_UNKNOWN;
    HRESULT hr = m ? S_OK : DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;  // the methods take no named arguments
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

VARTYPE vartype(char letter)
{
    switch (letter) {
    case 'S':
        return VT_BSTR;
    case 'B':
        return VT_BOOL;
    case 'L':
        return VT_I4;
    case 'I':
        return VT_I2;
    default:
        return VT_R8;
    }
}

// Positional arguments (the last first in rgvarg), coerced to the parameters' types; the result
// in the method's own type.
HRESULT STDMETHODCALLTYPE Invoke(ComponentObject* self, DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO*, UINT* arg_error)
{
    const MethodRow* m = method_by_dispid(id);
    if (!m)
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    const UINT given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    const size_t n = m->params.size();
    if (given != n)
        return DISP_E_BADPARAMCOUNT;
    VARIANT coerced[8];
    ComArg args[8] = {};
    HRESULT hr = S_OK;
    size_t made = 0;
    for (; made < n; ++made) {
        VariantInit(&coerced[made]);
        const UINT position = static_cast<UINT>(n - 1 - made);
        VARIANT* source = &params->rgvarg[position];
        const VARTYPE vt = vartype(m->params[made]);
        // A null text stays a null BSTR, which the call shape refuses.
        if (vt == VT_BSTR && V_VT(source) == VT_BSTR) {
            args[made].s = V_BSTR(source);
            continue;
        }
        hr = VariantChangeType(&coerced[made], source, 0, vt);
        if (FAILED(hr)) {
            if (arg_error)
                *arg_error = position;
            hr = DISP_E_TYPEMISMATCH;
            break;
        }
        switch (vt) {
        case VT_BSTR:
            args[made].s = V_BSTR(&coerced[made]);
            break;
        case VT_BOOL:
            args[made].b = V_BOOL(&coerced[made]);
            break;
        case VT_I4:
            args[made].l = V_I4(&coerced[made]);
            break;
        case VT_I2:
            args[made].i = V_I2(&coerced[made]);
            break;
        default:
            args[made].d = V_R8(&coerced[made]);
            break;
        }
    }
    if (SUCCEEDED(hr)) {
        union {
            short i;
            long l;
            double d;
            BSTR s;
        } answer = {};
        hr = run_method(self->instance, *m, args, &answer);
        if (hr >= 0 && result) {
            VariantInit(result);
            V_VT(result) = vartype(m->result);
            switch (m->result) {
            case 'S':
                V_BSTR(result) = answer.s;
                break;
            case 'I':
                V_I2(result) = answer.i;
                break;
            case 'L':
                V_I4(result) = answer.l;
                break;
            default:
                V_R8(result) = answer.d;
                break;
            }
        } else if (hr >= 0 && m->result == 'S') {
            SysFreeString(answer.s);
        }
    }
    for (size_t i = 0; i < made; ++i)
        VariantClear(&coerced[i]);
    return hr;
}

// ---- the generated method functions: one per row, with the row's own COM signature

template <char Letter>
struct Param;
template <>
struct Param<'S'> {
    using type = BSTR;
    static void put(ComArg& a, BSTR v) { a.s = v; }
};
template <>
struct Param<'I'> {
    using type = short;
    static void put(ComArg& a, short v) { a.i = v; }
};
template <>
struct Param<'L'> {
    using type = long;
    static void put(ComArg& a, long v) { a.l = v; }
};
template <>
struct Param<'D'> {
    using type = double;
    static void put(ComArg& a, double v) { a.d = v; }
};
template <>
struct Param<'B'> {
    using type = VARIANT_BOOL;
    static void put(ComArg& a, VARIANT_BOOL v) { a.b = v; }
};

template <size_t Index, class Positions>
struct Method;
template <size_t Index, size_t... P>
struct Method<Index, std::index_sequence<P...>> {
    static constexpr const MethodRow& row = kMethods[Index];
    using Result = typename Param<row.result>::type;
    static HRESULT STDMETHODCALLTYPE call(ComponentObject* self, typename Param<row.params[P]>::type... values,
                                          Result* out)
    {
        ComArg args[sizeof...(P) + 1] = {};
        (Param<row.params[P]>::put(args[P], values), ...);
        return run_method(self->instance, row, args, out);
    }
};

template <size_t Index>
void* method_slot()
{
    using M = Method<Index, std::make_index_sequence<kMethods[Index].params.size()>>;
    return reinterpret_cast<void*>(&M::call);
}

template <size_t... I>
const void* const* make_table(std::index_sequence<I...>)
{
    static const void* const table[kDispatchSlots + sizeof...(I)] = {
        reinterpret_cast<void*>(&QueryInterface), reinterpret_cast<void*>(&AddRef),
        reinterpret_cast<void*>(&Release),        reinterpret_cast<void*>(&GetTypeInfoCount),
        reinterpret_cast<void*>(&GetTypeInfo),    reinterpret_cast<void*>(&GetIDsOfNames),
        reinterpret_cast<void*>(&Invoke),         method_slot<I>()...};
    return table;
}

const void* const* interface_table() { return make_table(std::make_index_sequence<kMethodCount>()); }

}  // namespace

long CreateComponentObject(QWISession* session, QWIInstance* instance, IUnknown** out, QWCOMClassInfo* entry)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    auto* o = new (std::nothrow) ComponentObject{interface_table(), 0, nullptr, nullptr, nullptr, nullptr, 0};
    if (!o)
        return E_OUTOFMEMORY;
    long status = 0;
    const DWORD thread = GetCurrentThreadId();
    if (!session) {
        QWIString* list = nullptr;
        status = CreateQWIString(module_file_name(), &list);
        if (status >= 0 && CreateQWISession(nullptr, list, 1, nullptr, &o->session) < 0) {
            o->session = nullptr;
            status = QWCOM_E_NEWSESSION;
        }
        if (list)
            list->Release();
        // A full table is no failure: this object keeps a session no other object shares.
        if (status >= 0) {
            const HRESULT registered = RegisterSession(thread, o->session);
            if (registered < 0) {
                release(o->session);
                status = QWCOM_E_REGISTERSESSION;
            } else if (registered == S_OK) {
                o->thread = thread;
            }
        }
    } else if (AddSessionUse(thread) < 0) {
        status = QWCOM_E_SESSIONUSE;
    } else {
        o->session = session;
        o->thread = thread;
        session->AddRef();
    }
    if (status >= 0 && !instance) {
        QWIString* name = nullptr;
        status = CreateQWIString(entry && entry->script_class[0] ? entry->script_class : kScriptClass, &name);
        if (status >= 0 && CreateQWIInstanceByName(name, o->session, &o->instance) < 0) {
            o->instance = nullptr;
            status = QWCOM_E_NEWINSTANCE;
        }
        if (name)
            name->Release();
    } else if (status >= 0) {
        o->instance = instance;  // the caller's reference is taken over
    }
    if (status >= 0) {
        // The type information serves GetTypeInfo; without a type library the object still
        // dispatches by its own method table.
        ITypeLib* library = nullptr;
        if (SUCCEEDED(QWCOMLoadTypeLib(server_info(), &library)) && library) {
            library->GetTypeInfoOfGuid(kInterfaceId, &o->type_info);
            library->Release();
        }
    }
    if (status < 0) {
        destroy(o);
        return status;
    }
    *out = reinterpret_cast<IUnknown*>(o);
    return status;
}

}  // namespace qw::webgrid
