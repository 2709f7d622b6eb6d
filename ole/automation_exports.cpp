// The automation client for C callers (the OLE control's entries, the transaction-service
// built-ins, tools): the same operations as the script's built-ins, each failure packed as
// (code << 16) | a low half chosen per entry. No exception leaves an entry.
#include <string.h>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/dispatcher.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"

using namespace qw::ole;

namespace qw::ole {
// Wraps the Dispatcher class behind opaque handles. A caller gets a handle from
// QWROI_DispatcherCreate, connects it by opening an object or assigning a pointer, then reads,
// writes and calls through it until QWROI_DispatcherDestroy. The operation entries refuse a null
// handle, forward to the Dispatcher method and pack its code, with the low half picked by a mark,
// by the code's sign or by ConnectAnswer. QWROI_DispatcherGetValueString stands apart: it works on
// a script instance and answers a plain E_FAIL.
short ConnectAnswer(int kind, long code);
}

namespace {

constexpr LCID kValueStringLocale = 0x0800;
// Same base as FillException uses for the server's own codes, so clients see both kinds of number
// from 1000 up.
constexpr long kExceptionCodeBase = 1000;

Dispatcher* AsDispatcher(void* d) { return static_cast<Dispatcher*>(d); }

// Zero has to stay zero: packing it with a nonzero low half would turn success into a failure for
// callers that test the whole value.
long Packed(long code, unsigned short low) { return code ? Pack(code, low) : 0; }

// A null text becomes an empty BSTR. The string belongs to whoever receives the exception record,
// who frees it with SysFreeString.
BSTR WideCopy(const char* text) { return SysAllocString(WideText(text ? text : "").c_str()); }

} // namespace

extern "C" {

long QWAPI QWROI_DispatcherCreate(void** out)
{
    try {
        if (!out)
            return Pack(kNoInfo, kMarkFailed);
        *out = nullptr;
        // The runtime is set up before any dispatcher exists. Its code goes out untouched, because
        // packing it again would shift the real code out of the high half.
        if (const long r = QWROI_Init(); r != 0)
            return r;  // already packed with 0xFF9D
        Dispatcher* d = nullptr;
        const long code = CreateDispatcher(nullptr, nullptr, &d);
        *out = d;
        // The sign of the code selects the low half, so a caller can tell negative from positive
        // codes without unpacking the high half.
        return code ? Pack(code, code < 0 ? kMarkNegative : kMarkPositive) : 0;
    } catch (...) {
        return Pack(kDispatcherNoMemory, kMarkNegative);
    }
}

// Makes a script-side OLE object in the runtime s and gives its dispatcher the same IDispatch as
// the handle. The handle itself stays with the caller and still needs its own destroy.
long QWAPI QWROI_DispatcherCreateObInst(void* dispatcher, obthis* s, OB_RTINST** out)
{
    try {
        if (!dispatcher)
            return Pack(kNoDispatcher, kMarkFailed);
        if (!s || !out)
            return Pack(kNoInfo, kMarkFailed);
        *out = nullptr;
        OB_RTINST* instance = nullptr;
        // A non-negative result is not enough; a null instance counts as a failed creation too.
        if (ob_instantiate_system_object(s, kClassOleObject, &instance) < 0 || !instance)
            return Pack(kCreateFailed, kMarkFailed);
        if (Dispatcher* own = DispatcherOf(s, instance))
            own->Assign(AsDispatcher(dispatcher)->dispatch);
        *out = instance;
        return 0;
    } catch (...) {
        return Pack(kCreateFailed, kMarkFailed);
    }
}

// Answers 0 whatever happens, so callers can use it in cleanup without a check.
long QWAPI QWROI_DispatcherDestroy(void* dispatcher)
{
    try {
        ReleaseDispatcher(AsDispatcher(dispatcher));
    } catch (...) {
    }
    return 0;
}

long QWAPI QWROI_DispatcherClear(void* dispatcher)
{
    try {
        if (!dispatcher)
            return Pack(kNoDispatcher, kMarkFailed);
        const long code = AsDispatcher(dispatcher)->ClearChecked();
        // A dispatcher attached to a control is told apart by the low half 0xFFFF; other failures
        // carry kMarkFailed and success stays 0.
        return code == kAttachedToControl ? Pack(code, 0xFFFF) : Packed(code, kMarkFailed);
    } catch (...) {
        return Pack(kNoDispatcher, kMarkFailed);
    }
}

long QWAPI QWROI_DispatcherOpenNew(void* dispatcher, QWROI_CONNECT_CALL* call)
{
    try {
        if (!dispatcher)
            return Pack(kNoDispatcher, static_cast<unsigned short>(ConnectAnswer(0, kNoDispatcher)));
        // A null call record is allowed and passes a null class name on. ConnectAnswer takes 0 as
        // its first argument here and 1 in QWROI_DispatcherOpen, so the same code can get a
        // different low half in the two entries.
        const long code = AsDispatcher(dispatcher)->OpenNew(call ? call->class_name : nullptr);
        return Packed(code, static_cast<unsigned short>(ConnectAnswer(0, code)));
    } catch (...) {
        return Pack(kCreateFailed, kMarkFailed);
    }
}

long QWAPI QWROI_DispatcherOpen(void* dispatcher, QWROI_CONNECT_CALL* call)
{
    try {
        if (!dispatcher)
            return Pack(kNoDispatcher, static_cast<unsigned short>(ConnectAnswer(1, kNoDispatcher)));
        const long code = AsDispatcher(dispatcher)->Open(call ? call->file_name : nullptr, call ? call->class_name : nullptr);
        return Packed(code, static_cast<unsigned short>(ConnectAnswer(1, code)));
    } catch (...) {
        return Pack(kOpenCreateFailed, kMarkFailed);
    }
}

long QWAPI QWROI_DispatcherGetProperty(void* dispatcher, QWROI_DISPATCH_CALL* call)
{
    try {
        return dispatcher ? Packed(AsDispatcher(dispatcher)->GetProperty(call), kMarkFailed)
                          : Pack(kNoDispatcher, kMarkFailed);
    } catch (...) {
        return Pack(kGetFailed, kMarkFailed);
    }
}

long QWAPI QWROI_DispatcherSetProperty(void* dispatcher, QWROI_DISPATCH_CALL* call)
{
    try {
        return dispatcher ? Packed(AsDispatcher(dispatcher)->SetProperty(call), kMarkFailed)
                          : Pack(kNoDispatcher, kMarkFailed);
    } catch (...) {
        return Pack(kSetFailed, kMarkFailed);
    }
}

long QWAPI QWROI_DispatcherCallMethod(void* dispatcher, QWROI_DISPATCH_CALL* call)
{
    try {
        return dispatcher ? Packed(AsDispatcher(dispatcher)->Invoke(call), kMarkFailed)
                          : Pack(kNoDispatcher, kMarkFailed);
    } catch (...) {
        return Pack(kInvokeFailed, kMarkFailed);
    }
}

// Reports nothing: a null handle is ignored and an exception is swallowed, both with the answer 0.
long QWAPI QWROI_DispatcherAssign(void* dispatcher, IDispatch* pointer)
{
    try {
        if (dispatcher)
            AsDispatcher(dispatcher)->Assign(pointer);
    } catch (...) {
    }
    return 0;
}

long QWAPI QWROI_DispatcherListBox(void* dispatcher, QWROI_LISTBOX_INFO* info)
{
    try {
        return dispatcher ? Packed(AsDispatcher(dispatcher)->EnumMethods(info), kMarkFailed)
                          : Pack(kNoDispatcher, kMarkFailed);
    } catch (...) {
        return Pack(kWorkStringFailed, kMarkFailed);
    }
}

long QWAPI QWROI_DispatcherClassNameListBox(void*, HWND window, int combo)
{
    try {
        // There is no handle here to show that the thread was set up, since the first parameter is
        // ignored, so the runtime is initialised first.
        if (const long r = QWROI_Init(); r != 0)
            return r;  // already packed with 0xFF9D
        return Packed(ClassNameList(window, combo != 0), kMarkFailed);
    } catch (...) {
        return Pack(kListNoMemory, kMarkFailed);
    }
}

// Reads the default property of the object behind a script instance as text. On every failure past
// a non-null out, the caller finds a null string there.
long QWAPI QWROI_DispatcherGetValueString(obthis* s, OB_RTINST* instance, char** out)
{
    try {
        if (out)
            *out = nullptr;
        if (!s || !out || !IsAutomationClass(SystemClassOf(s, instance)))
            return E_FAIL;
        Dispatcher* d = DispatcherOf(s, instance);
        if (!d || !d->dispatch)
            return E_FAIL;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        HRESULT hr;
        // The inner try turns an exception from the called object into a failed HRESULT, so
        // control still reaches VariantClear below.
        try {
            hr = d->dispatch->Invoke(DISPID_VALUE, IID_NULL, kValueStringLocale, DISPATCH_PROPERTYGET, &none, &result,
                                     nullptr, nullptr);
        } catch (...) {
            hr = DISP_E_EXCEPTION;
        }
        long answer = E_FAIL;
        // No conversion is tried: a default property that holds a number, for example, ends in
        // E_FAIL.
        if (SUCCEEDED(hr) && result.vt == VT_BSTR) {
            // The node starts out null, so a conversion that stores nothing is recognised by the
            // null test below.
            OT_DATA_NODE text = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_STRING};
            VariantToObData(s, &result, &text, 0);
            if (!ot_node_is_null(&text)) {
                *out = static_cast<char*>(ot_node_ptr(&text));
                answer = 0;
            }
        }
        VariantClear(&result);
        return answer;
    } catch (...) {
        return E_FAIL;
    }
}

// Fills the caller's exception record for script error n and answers 0 in all cases. A null source
// is replaced by the default one.
long QWAPI QWROI_PopulateOLEException(void*, EXCEPINFO* info, const char* source, long n)
{
    if (!info)
        return 0;
    try {
        // Clearing first leaves null pointers in the fields not set below, and in the strings not
        // yet made if an exception cuts the filling short.
        memset(info, 0, sizeof *info);
        info->scode = DISP_E_EXCEPTION;
        // Error 5 becomes wCode 1005. The field has 16 bits, so n must stay at or below 64535 to
        // keep its value.
        info->wCode = static_cast<WORD>(n + kExceptionCodeBase);
        // The description texts of the script error numbers are the runtime's message texts.
        char description[RT_ERROR_TEXT_MAX + 1];
        rt_message_text(n, description, sizeof description);
        info->bstrDescription = WideCopy(description);
        info->bstrSource = WideCopy(source ? source : kDefaultSource);
        info->bstrHelpFile = WideCopy("");
        info->dwHelpContext = 0;
    } catch (...) {
    }
    return 0;
}

} // extern "C"
