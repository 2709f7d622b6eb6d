// Entry points for programs that embed a runtime and call into it without IDispatch: a script
// function of an object with VARIANT arguments (each passed by reference and written back), the
// Timer function for a window, an application object looked up in libraries, the context
// information and keyword objects, the host error hook, the secure mode, and an outside
// IDispatch wrapped in a new oleObject.
#include <string.h>

#include <vector>

#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/dispatcher.h"
#include "ole/ole.h"
#include "ole/runtime.h"

using namespace qw::ole;

namespace {

constexpr char kTimerRoutine[] = "timer";
constexpr unsigned short kSystemFunctionsClass = 16569;
constexpr unsigned short kWindowClass = 16500;
constexpr unsigned short kApplicationClass = 16492;
constexpr unsigned long kContextValueField = 2, kContextWordField = 1;
constexpr unsigned long kSecureMode = static_cast<unsigned long>(-97);
constexpr char kOleObjectClassName[] = "oleObject";

// The session bound to the calling thread for the call, the previous binding given back.
class Bound {
public:
    explicit Bound(obthis* s) : previous_(rt_get_current_this()) { rt_move_thread(s); }
    ~Bound() { rt_move_thread(previous_); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

private:
    void* previous_;
};

class CallDepth {
public:
    explicit CallDepth(obthis* s) : s_(s) { ++s_->call_depth; }
    ~CallDepth()
    {
        if (--s_->call_depth == 0)
            rt_hit_level_0(s_);
    }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

private:
    obthis* s_;
};

// A by-reference VARIANT over an element's own value (its data lives at one address of the
// union whatever its type), so that the routine sees the element's type passed by reference.
VARIANT ReferenceTo(VARIANT* element)
{
    VARIANT reference;
    VariantInit(&reference);
    if (element->vt == VT_EMPTY || element->vt == VT_NULL) {
        reference.vt = VT_BYREF | VT_VARIANT;
        reference.pvarVal = element;
    } else {
        reference.vt = static_cast<VARTYPE>(VT_BYREF | element->vt);
        reference.byref = &element->lVal;
    }
    return reference;
}

} // namespace

extern "C" {

long QWAPI QWOLE_InvokeQWFunction(obthis* s, OB_RTINST* object, long, long event_flag, BSTR name, long count,
                                  VARIANT* arguments, VARIANT* result)
{
    try {
        if (!s || !object || !name)
            return DISP_E_EXCEPTION;
        Bound bound(s);
        const std::string routine = AnsiText(name);
        SAFEARRAY* array = nullptr;
        std::vector<OT_DATA_NODE> nodes;
        std::vector<VARIANT> elements;
        long lower = 0;
        if (count > 0) {
            if (!arguments || arguments->vt != (VT_ARRAY | VT_VARIANT) || !(array = arguments->parray))
                return DISP_E_EXCEPTION;
            SafeArrayGetLBound(array, 1, &lower);
            nodes.assign(static_cast<size_t>(count), OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_ANY});
            elements.resize(static_cast<size_t>(count));
            for (long i = 0; i < count; ++i) {
                VARIANT& e = elements[static_cast<size_t>(i)];
                VariantInit(&e);
                long index = lower + i;
                SafeArrayGetElement(array, &index, &e);
                // Every argument is passed by reference: a by-value element through a reference
                // to the local copy, which the write-back below fills.
                VARIANT reference = ReferenceTo(&e);
                QWOLE_VariantToObData(s, (e.vt & VT_BYREF) ? &e : &reference, &nodes[static_cast<size_t>(i)], 0);
            }
        }
        {
            CallDepth depth(s);
            const long ran = rtRoutineExecByName(s, routine.c_str(), 0, object, RT_BY_INSTANCE, 1, nodes.data(),
                                                 static_cast<unsigned long>(count > 0 ? count : 0), event_flag, 1);
            if (ran == RT_RAN && result)
                if (OT_DATA_NODE* value = rtReturnValGet(s)) {
                    VariantClear(result);
                    QWOLE_ObDataToVariant(s, value, result, nullptr);
                    rtReturnValFree(s);
                }
        }
        for (long i = 0; array && i < count; ++i) {
            VARIANT& e = elements[static_cast<size_t>(i)];
            VARIANT reference = ReferenceTo(&e);
            QWOLE_CleanUpOLEToQWCallArgument(s, (e.vt & VT_BYREF) ? &e : &reference, &nodes[static_cast<size_t>(i)],
                                             nullptr);
            long index = lower + i;
            SafeArrayPutElement(array, &index, &e);
            VariantClear(&e);
        }
        return 0;
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

long QWAPI QWOLE_InvokeQWTimer(obthis* s, OB_RTINST* window, long, long interval)
{
    try {
        if (!s)
            return -1;
        Bound bound(s);
        OT_DATA_NODE args[2] = {
            {static_cast<unsigned long>(interval), static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_LONG},
            {reinterpret_cast<unsigned long>(window), static_cast<unsigned short>(window ? OT_FLAGS_APART : OT_FLAGS_NULL_APART),
             kWindowClass},
        };
        const unsigned long handle = (static_cast<unsigned long>(kSystemFunctionsClass) << 16) | s->system_group_id;
        CallDepth depth(s);
        const long ran = rtRoutineExecByName(s, kTimerRoutine, handle, nullptr, RT_BY_CLASS, 1, args, 2, 0, 1);
        rtReturnValFree(s);
        return ran == RT_RAN ? 1 : -1;
    } catch (...) {
        return -1;
    }
}

long QWAPI QWOLE_ObGlobalRefInLib(obthis* s, const char* name, const char* const* libraries, long count)
{
    try {
        if (!s || !name || !libraries)
            return 0;
        for (long i = 0; i < count; ++i) {
            unsigned short group = 0;
            const OB_CLASS_HNDL handle = ob_global_reference_in_lib(s, name, libraries[i], &group, kApplicationClass);
            if ((handle >> 16) != 0xC000)
                return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI QWOLE_InitContextInfo(obthis* s, long, OB_RTINST* instance, short value, unsigned long word)
{
    try {
        if (!s || !instance)
            return 0;
        if (OT_DATA_NODE* f = ob_get_field_data(s, instance, kContextValueField))
            *f = OT_DATA_NODE{static_cast<unsigned short>(value), static_cast<unsigned short>(OT_FLAGS_INLINE16),
                              OT_TYPE_INT};
        if (OT_DATA_NODE* f = ob_get_field_data(s, instance, kContextWordField))
            *f = OT_DATA_NODE{word, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG};
        return 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI QWOLE_InitContextKeyword(obthis*, long, OB_RTINST*, long) { return E_FAIL; }
long QWAPI QWOLE_InitContextInet(obthis*, long, OB_RTINST*, long) { return E_FAIL; }

void* QWAPI QWOLE_AccessErrCallBack(obthis* s, void* value, long set)
{
    if (!s)
        return nullptr;
    if (set) {
        s->host_error_hook = value;
        return nullptr;
    }
    return s->host_error_hook;
}

long QWAPI QWOLE_SetSecureMode(obthis* s, long on)
{
    if (!s)
        return 0;
    s->security = on ? kSecureMode : 0;
    return on ? -97 : 0;
}

long QWAPI QWOLE_CreateHostObject(obthis* s, OB_RTINST** out, IDispatch* pointer)
{
    try {
        if (!out)
            return E_FAIL;
        *out = nullptr;
        if (!s)
            return E_FAIL;
        Bound bound(s);
        OB_RTINST* made = nullptr;
        if (!rt_create_obinst(s, kOleObjectClassName, &made) || !made)
            return E_FAIL;
        Dispatcher* d = DispatcherOf(s, made);
        if (!d) {
            ob_destroy_obinst(s, made);
            return E_FAIL;
        }
        d->Assign(pointer);
        if (ApplicationData* data = CurrentApplicationData())
            data->ActiveUp();
        *out = made;
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

} // extern "C"
