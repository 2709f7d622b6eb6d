/* Inside ole/: the automation client object (QWROIDISPATCHER) behind the language's OLE object.
 * It connects to a server by class name, file or remote machine, resolves member names to
 * dispatch ids through three caches, converts arguments to VARIANTs and back, calls
 * IDispatch::Invoke with the retries of the call forms, and turns server exceptions and failures
 * into the script object's externalexception and error events. Used on the thread whose OLE
 * record holds it. */
#ifndef QW_OLE_DISPATCHER_H
#define QW_OLE_DISPATCHER_H

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "interpreter/interpreter.h"
#include "ole/ole.h"
#include "ole/type_info.h"
#include "ole/utility.h"

namespace qw::ole {

/* System classes of the automation objects: the automation class that carries the built-in
 * routines, the language's OLE object below it, and its transaction-context variant. */
constexpr unsigned short kClassAutomation = 16508;
constexpr unsigned short kClassOleObject = 16512;
constexpr unsigned short kClassClientTransaction = 16515;
inline bool IsAutomationClass(unsigned short code)
{
    return code == kClassAutomation || code == kClassOleObject || code == kClassClientTransaction;
}
constexpr unsigned short kClassRootObject = 16480;
constexpr unsigned long kDispatcherField = 1;
/* Fields of the transaction-context object: its state and its ITransactionContextEx. */
constexpr unsigned long kClientTxnStateField = 2, kClientTxnContextField = 3;
constexpr LCID kSystemDefaultLocale = 2048;
constexpr unsigned short kNoEvent = 0xFFFF;

/* A member's cache entry: its dispatch id and, for methods called with arguments, the declared
 * types of its parameters (type_info.h). */
struct Member {
    DISPID id = DISPID_UNKNOWN;
    bool described = false;
    std::vector<Parameter> parameters;
};

/* What a property or method call hands the dispatcher (ole.h). */
using Call = QWROI_DISPATCH_CALL;

enum DispatcherState : int { kConstructing = 0, kCleared = 1, kInUse = 2, kDestroying = 3 };

class Dispatcher : public StorageObject {
public:
    Dispatcher(obthis* s, OB_RTINST* object);
    ~Dispatcher() override;

    long ClearChecked();
    void Clear();
    long Assign(IDispatch* dispatch);
    long OpenNew(const char* class_name);
    long Open(const char* file_name, const char* class_name);
    long OpenNewRemote(const char* class_name, const char* host_name);
    long OpenRemote(const char* host_name, const char* file_name, const char* class_name);
    long Invoke(Call* call);
    long GetProperty(Call* call);
    long SetProperty(Call* call);
    long EnumMethods(const QWROI_LISTBOX_INFO* info);
    long GetNativePointer(IUnknown** out);
    /* GetNativePointer for a script: the pointer is kept until the script gives it back. */
    long HandOutNativePointer(IUnknown** out);
    /* A number the script gives back: released when this object handed it out (true). */
    bool TakeBackNativePointer(unsigned long number) { return handed_out.Release(number); }
    long SetAutomationPointer(OT_DATA_NODE* argument);
    void SetLocale(unsigned short language, unsigned short sort) { locale = (static_cast<LCID>(sort) << 16) | language; }
    /* The error event (0 handled, 1 raised, 2 repeat) for a runtime error of a member. */
    long FireErrorEvent(long number, const char* member, bool value_expected);

    long references = 1;
    HandedOutPointers handed_out;
    void* control = nullptr;  /* the OLE control that owns this dispatcher, or null */
    obthis* session;
    OB_RTINST* object;
    unsigned short external_exception_event = kNoEvent;
    unsigned short error_event = kNoEvent;
    int state = kConstructing;
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;
    LCID locale = kSystemDefaultLocale;

private:
    long Connected(IUnknown* made, long no_dispatch);
    HRESULT FindMember(std::unordered_map<std::string, Member>& cache, const char* name, bool describe, Member** out);
    HRESULT Resolve(const wchar_t* name, DISPID* id);
    HRESULT CallServer(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info);
    /* The externalexception event for a server exception; its action (0 none). */
    long FireExternalException(EXCEPINFO* info, VARIANT* value);

    std::unordered_map<std::string, Member> methods_, reads_, writes_;
};

/* Creation (0, -4004, -6096, -6094), the dispatcher of an OLE automation object (its field 1;
 * null when none), and the release of one reference (the last clears and destroys it). */
long CreateDispatcher(obthis* s, OB_RTINST* object, Dispatcher** out);
Dispatcher* DispatcherOf(obthis* s, OB_RTINST* object);
void ReleaseDispatcher(Dispatcher* d);
/* The programmatic identifiers of HKEY_CLASSES_ROOT into a list (0, -4127, -4128). */
long ClassNameList(HWND window, bool combo);
/* The system class of an instance (0 for none). */
unsigned short SystemClassOf(obthis* s, OB_RTINST* instance);

} // namespace qw::ole

#endif
