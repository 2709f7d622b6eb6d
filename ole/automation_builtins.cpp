// The built-in routines of the language's OLE automation object (system class 16512): each takes
// the object the call was made on and the dispatcher in its field 1, holds one extra reference to
// the dispatcher for the call (an event script may destroy the object meanwhile), and answers 1
// when it ran, 0 when the interpreter is to fail the call. Connects answer the small integers of
// the connect tables; property and method failures go to the object's error event, or are raised
// as runtime errors of the exception class OLERuntimeError.
#include <string.h>

#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/dispatcher.h"
#include "ole/error_events.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"

using namespace qw::ole;

namespace {

constexpr short kPointerFailed = -1;

// The object of the call and its dispatcher.
struct Current {
    OB_RTINST* object = nullptr;
    Dispatcher* dispatcher = nullptr;
};

Current TakeCurrent(obthis* s)
{
    Current c;
    int null = 0;
    ot_get_curr_obinst_expr(s, &c.object, &null);
    if (null)
        c.object = nullptr;
    c.dispatcher = c.object ? DispatcherOf(s, c.object) : nullptr;
    return c;
}

// QWROI_DestroyIfUnreferenced: the object of the call ends when nothing refers to it any more.
void DestroyIfUnreferenced(obthis* s, OB_RTINST* object)
{
    if (object && ob_object_reference_count(s, object) < 1)
        ob_destroy_obinst(s, object);
}

long ReturnInt(obthis* s, long value)
{
    OT_DATA_NODE n = {static_cast<unsigned short>(value), static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
    ot_set_return_val(s, &n);
    return 1;
}

const char* TextArg(obthis* s, bool* present)
{
    OT_DATA_NODE* n = ot_get_next_evaled_arg(s);
    *present = n != nullptr;
    if (!n || ot_node_is_null(n))
        return nullptr;
    return static_cast<const char*>(ot_get_valptr(s, n));
}

// The runtime error of a failed member, by the kind of call and the layer's code.
long ErrorNumber(char kind, long code)
{
    switch (kind) {
    case 'M':
        return code == kInvokeTypeMismatch    ? kErrBadParamTypeCall
               : code == kInvokeBadParamCount ? kErrParamCountCall
               : code == kInvokeBadName       ? kErrNameNotFoundCall
                                              : kErrCall;
    case 'R':
        return code == kGetBadParamCount ? kErrSubscriptsProperty
               : code == kGetBadName     ? kErrNameNotFoundProperty
                                         : kErrProperty;
    default:
        return code == kSetTypeMismatch    ? kErrTypeMismatchProperty
               : code == kSetBadParamCount ? kErrSubscriptsProperty
               : code == kSetBadName       ? kErrNameNotFoundProperty
                                           : kErrProperty;
    }
}

// Steps 2 to 6 of the property and method built-ins: the call, the error event while it asks
// for a repeat, the reference given back.
long RunMember(obthis* s, Dispatcher* d, char kind, Call* call)
{
    ++d->references;
    long answer = kReportHandled;
    for (;;) {
        const long code = kind == 'M' ? d->Invoke(call) : kind == 'R' ? d->GetProperty(call) : d->SetProperty(call);
        if (!code) {
            answer = kReportHandled;
            break;
        }
        answer = d->FireErrorEvent(ErrorNumber(kind, code), call->name, kind != 'W');
        if (answer != kReportRepeat)
            break;
    }
    ReleaseDispatcher(d);
    if (kind == 'W')
        ot_no_return_val(s);
    return answer == kReportHandled ? 1 : 0;
}

// The subscripts of an indexed property: the 32-bit value of each element of the script array.
bool Subscripts(obthis* s, OT_DATA_NODE* array, unsigned long count, std::vector<long>* out)
{
    auto* a = array && ot_node_is_array(array) ? static_cast<OB_NARRAY*>(ot_node_ptr(array)) : nullptr;
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* item = a ? ot_array_index(s, a, i) : nullptr;
        if (!item)
            return false;
        out->push_back(static_cast<long>(item->data));
    }
    return true;
}

// Connect results: the low half of the packed answer, by the code and the kind of connect.
enum ConnectKind { kNew, kOpen, kNewRemote, kOpenRemote };
struct ConnectRow {
    long code;
    short answers[4];  // 0: not listed for that kind
};
constexpr ConnectRow kConnectRows[] = {
    {kAttachedToControl, {-1, -1, -1, -1}}, {kNoClass, {-2, 0, -2, 0}},
    {kCreateFailed, {-3, 0, -3, 0}},        {kNoIDispatch, {-4, 0, -4, 0}},
    {kOpenBadClass, {0, -2, 0, -2}},        {kOpenCreateFailed, {0, -3, 0, -3}},
    {kOpenNoIDispatch, {0, -4, 0, -4}},     {kActiveObjectFailed, {0, -5, 0, -5}},
    {kParseNameFailed, {0, -6, 0, -6}},     {kBindFailed, {0, -7, 0, -7}},
    {kNoPersistFile, {0, -8, 0, -8}},       {kNoRemoteEntries, {0, 0, -10, -10}},
    {kNoHostName, {0, 0, -11, -11}},        {kNotAllInterfaces, {0, 0, -12, -12}},
    {kAccessDenied, {0, 0, -13, -13}},      {kServerUnavailable, {0, 0, -14, -14}},
    {kTxnContextFailed, {-15, -15, -15, -15}}, {kTxnContextClass, {-16, -16, -16, -16}},
};
constexpr short kConnectOther = -9;

} // namespace

namespace qw::ole {

short ConnectAnswer(int kind, long code)
{
    if (!code)
        return 0;
    for (const ConnectRow& r : kConnectRows)
        if (r.code == code && r.answers[kind])
            return r.answers[kind];
    return kConnectOther;
}

} // namespace qw::ole

extern "C" {

long QWAPI QWROI_Create_Object(obthis* s, unsigned long count)
{
    try {
        if (!s || QWROI_Init() != 0)
            return 0;
        if (Application* a = CurrentApplication())
            a->AdoptRuntime(s);
        Current c = TakeCurrent(s);
        if (count > 0 && !ot_get_next_evaled_arg(s))
            return 0;
        if (!c.object)
            return 0;
        Dispatcher* d = nullptr;
        if (CreateDispatcher(s, c.object, &d) || !d)
            return 0;
        OT_DATA_NODE* field = ob_get_field_data(s, c.object, kDispatcherField);
        if (!field) {
            d->Destroy(1);
            return 0;
        }
        *field = OT_DATA_NODE{reinterpret_cast<unsigned long>(d), static_cast<unsigned short>(OT_FLAGS_INLINE32),
                              OT_TYPE_ULONG};
        if (SystemClassOf(s, c.object) == kClassClientTransaction)
            for (unsigned long f : {kClientTxnStateField, kClientTxnContextField})
                if (OT_DATA_NODE* n = ob_get_field_data(s, c.object, f))
                    *n = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG};
        ot_no_return_val(s);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Destroy_Object(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        if (!c.object || !c.dispatcher)
            return 0;
        OT_DATA_NODE* field = ob_get_field_data(s, c.object, kDispatcherField);
        if (field)
            *field = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG};
        QWROI_DispatcherDestroy(c.dispatcher);
        if (SystemClassOf(s, c.object) == kClassClientTransaction)
            if (OT_DATA_NODE* n = ob_get_field_data(s, c.object, kClientTxnContextField)) {
                if (auto* context = reinterpret_cast<IUnknown*>(n->data))
                    context->Release();
                n->data = 0;
            }
        ot_no_return_val(s);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Get_Property(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* name = TextArg(s, &present);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        Call call = {s, nullptr, name, 0, nullptr, nullptr};
        return RunMember(s, c.dispatcher, 'R', &call);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Set_Property(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* name = TextArg(s, &present);
        OT_DATA_NODE* value = ot_get_next_evaled_arg_no_convert(s);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        if (!value)
            return 0;
        Call call = {s, value, name, 0, nullptr, nullptr};
        return RunMember(s, c.dispatcher, 'W', &call);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Get_Property_Item(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* name = TextArg(s, &present);
        int null = 0;
        const unsigned long count = ot_get_ulongarg(s, &null);
        OT_DATA_NODE* array = ot_get_next_evaled_arg_no_convert(s);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        std::vector<long> subscripts;
        if (!Subscripts(s, array, count, &subscripts))
            return 0;
        Call call = {s, nullptr, name, count, subscripts.data(), nullptr};
        return RunMember(s, c.dispatcher, 'R', &call);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Set_Property_Item(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* name = TextArg(s, &present);
        int null = 0;
        const unsigned long count = ot_get_ulongarg(s, &null);
        OT_DATA_NODE* array = ot_get_next_evaled_arg_no_convert(s);
        OT_DATA_NODE* value = ot_get_next_evaled_arg_no_convert(s);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        std::vector<long> subscripts;
        if (!value || !Subscripts(s, array, count, &subscripts))
            return 0;
        Call call = {s, value, name, count, subscripts.data(), nullptr};
        return RunMember(s, c.dispatcher, 'W', &call);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Invoke_Method(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* name = TextArg(s, &present);
        int null = 0;
        const unsigned long count = ot_get_ulongarg(s, &null);
        OT_DATA_NODE* array = ot_get_next_evaled_arg_no_convert(s);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        OB_NARRAY* arguments = array && ot_node_is_array(array) ? static_cast<OB_NARRAY*>(ot_node_ptr(array)) : nullptr;
        if (count > 0 && !arguments)
            return 0;
        Call call = {s, nullptr, name, count, nullptr, arguments};
        return RunMember(s, c.dispatcher, 'M', &call);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_New_Object(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* cls = TextArg(s, &present);
        if (!present)
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        return ReturnInt(s, ConnectAnswer(kNew, c.dispatcher->OpenNew(cls ? cls : "")));
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Open_Object(obthis* s, unsigned long count)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false;
        const char* file = TextArg(s, &present);
        if (!present)
            return 0;
        const char* cls = nullptr;
        if (count >= 2 && (cls = TextArg(s, &present), !present))
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        return ReturnInt(s, ConnectAnswer(kOpen, c.dispatcher->Open(file ? file : "", cls ? cls : "")));
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_New_RemoteObject(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false, second = false;
        const char* host = TextArg(s, &present);
        const char* cls = TextArg(s, &second);
        if (!present || !second)
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        return ReturnInt(s, ConnectAnswer(kNewRemote, c.dispatcher->OpenNewRemote(cls ? cls : "", host ? host : "")));
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Open_RemoteObject(obthis* s, unsigned long count)
{
    try {
        Current c = TakeCurrent(s);
        bool present = false, second = false, third = true;
        const char* host = TextArg(s, &present);
        const char* file = TextArg(s, &second);
        const char* cls = count >= 3 ? TextArg(s, &third) : nullptr;
        if (!present || !second || !third)
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        return ReturnInt(s, ConnectAnswer(kOpenRemote, c.dispatcher->OpenRemote(host ? host : "", file ? file : "", cls ? cls : "")));
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_Clear_Object(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        return ReturnInt(s, static_cast<short>(QWROI_DispatcherClear(c.dispatcher) & 0xFFFF));
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_DispatchersysSetAutomationPointer(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        OT_DATA_NODE* argument = ot_get_next_evaled_arg_no_convert(s);
        if (!argument)
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        return ReturnInt(s, c.dispatcher->SetAutomationPointer(argument) ? kPointerFailed : 0);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_DispatchersysSetAutomationTimeOut(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        int null = 0;
        const long milliseconds = ot_get_longarg(s, &null);
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        if (ApplicationData* data = CurrentApplicationData())
            data->SetCallTimeout(milliseconds);
        return ReturnInt(s, 0);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_DispatchersysGetNativePointer(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        OT_DATA_NODE* argument = ot_get_next_lvalue_arg(s, nullptr);
        if (!argument)
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        IUnknown* pointer = nullptr;
        if (c.dispatcher->HandOutNativePointer(&pointer))
            return ReturnInt(s, kPointerFailed);
        const auto word = reinterpret_cast<unsigned long>(pointer);
        if (ot_node_is_byref(argument))
            ot_assign_ref_ulong(s, static_cast<OT_REFPAK*>(ot_node_ptr(argument)), word, 0);
        else
            *argument = OT_DATA_NODE{word, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG};
        return ReturnInt(s, 0);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_DispatchersysReleaseNativePointer(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        OT_DATA_NODE* argument = ot_get_next_lvalue_arg(s, nullptr);
        if (!argument)
            return 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        OT_DATA_NODE* target = argument;
        if (ot_node_is_byref(argument))
            target = ot_refpak_target(s, static_cast<OT_REFPAK*>(ot_node_ptr(argument)));
        if (!target || target->data == 0)
            return ReturnInt(s, 0);
        // Only a pointer this object handed out is released, once; any other number is refused.
        if (!c.dispatcher->TakeBackNativePointer(target->data))
            return ReturnInt(s, kPointerFailed);
        if (ot_node_is_byref(argument))
            ot_assign_ref_ulong(s, static_cast<OT_REFPAK*>(ot_node_ptr(argument)), 0, 0);
        else
            target->data = 0;
        return ReturnInt(s, 0);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_DispatchersysSetLocale(obthis* s, unsigned long count)
{
    try {
        Current c = TakeCurrent(s);
        int null = 0;
        const long language = ot_get_longarg(s, &null);
        const long sort = count >= 2 ? ot_get_longarg(s, &null) : 0;
        if (!c.dispatcher) {
            DestroyIfUnreferenced(s, c.object);
            return 0;
        }
        c.dispatcher->SetLocale(static_cast<unsigned short>(language), static_cast<unsigned short>(sort));
        return ReturnInt(s, 0);
    } catch (...) {
        return 0;
    }
}

long QWAPI QWROI_IsAlive(obthis* s, unsigned long)
{
    try {
        Current c = TakeCurrent(s);
        bool alive = false;
        IUnknown* pointer = nullptr;
        if (c.dispatcher && !c.dispatcher->GetNativePointer(&pointer) && pointer) {
            static const IID kProbe = {0xAC290FA1, 0xE35D, 0x11D1, {0x97, 0xBB, 0x00, 0x80, 0x5F, 0x8A, 0x48, 0x32}};
            IUnknown* probe = nullptr;
            const HRESULT hr = pointer->QueryInterface(kProbe, reinterpret_cast<void**>(&probe));
            if (SUCCEEDED(hr) && probe)
                probe->Release();
            if (SUCCEEDED(hr) || hr == E_NOINTERFACE) {
                IUnknown* again = nullptr;
                if (SUCCEEDED(pointer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again))) && again) {
                    again->Release();
                    alive = true;
                }
            }
            pointer->Release();
        }
        OT_DATA_NODE n = {alive ? 1ul : 0ul, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_BOOL};
        ot_set_return_val(s, &n);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
