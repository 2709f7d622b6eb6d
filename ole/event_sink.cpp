/* The event sink of ActiveX controls: the control's default source interface found through its
 * class information, the event map that binds each of its events to the script event of the same
 * name (or "OCX_" and the name) and argument types, and the incoming events run as those script
 * events with their arguments converted both ways; the stock Error event runs the control
 * class's error routine. Script failures go back to the control as exception information. */
#include <windows.h>
#include <olectl.h>

#include <cctype>
#include <string>
#include <vector>

#include "ole/control.h"
#include "ole/conversion.h"
#include "ole/messages.h"

namespace qw::ole {

namespace {

constexpr long kNoClassInfo = -6152, kNoClassTypeInfo = -6153, kNoClassAttributes = -6154,
               kNoSourceTypeInfo = -6155, kNoSourceAttributes = -6156, kNoEventMap = -6157,
               kNoEventEntry = -6158, kNoEntryName = -6159, kNoMapAttributes = -6160, kNoFunction = -6161;
/* The control class's routine that the stock Error event runs. */
constexpr unsigned long kErrorRoutine = 67;
constexpr unsigned short kMissingCode = 0xFDA0;
constexpr unsigned short kMethodFailed = 6, kNoMatchingMethod = 7;
constexpr char kExceptionSource[] = "Quillenworks";

/* A type description as the script type of an event parameter (0 when it has none). */
unsigned short ParameterType(ITypeInfo* info, const ELEMDESC& e, bool* by_reference)
{
    bool array = false;
    *by_reference = false;
    const unsigned short type = TypeDescToType(info, &e.tdesc, by_reference, &array);
    if ((e.paramdesc.wParamFlags & PARAMFLAG_FOUT) || e.tdesc.vt == VT_PTR || (e.tdesc.vt & VT_BYREF))
        *by_reference = true;
    const bool simple = type >= OT_TYPE_INT && type <= OT_TYPE_LONGLONG;
    const bool object = type == 16512 || type == 16513 || type == 16514;
    return simple || object ? type : 0;
}

void FillException(EXCEPINFO* info, unsigned short code)
{
    if (!info)
        return;
    *info = EXCEPINFO{};
    info->wCode = static_cast<WORD>(1000 + code);
    info->bstrDescription = SysAllocString(WideText(kAutomationExceptionTexts[code]).c_str());
    info->bstrSource = SysAllocString(WideText(kExceptionSource).c_str());
    info->bstrHelpFile = SysAllocString(L"");
    info->scode = DISP_E_EXCEPTION;
}

struct EventEntry {
    DISPID id;
    String* name;
    unsigned short routine;
};

} // namespace

long Control::SetUpEvents()
{
    if (!object)
        return kCtlNoObject;
    IProvideClassInfo* provide = nullptr;
    if (FAILED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide))) || !provide)
        return kNoClassInfo;
    ITypeInfo* cls = nullptr;
    long answer = 0;
    TYPEATTR* attributes = nullptr;
    if (FAILED(provide->GetClassInfo(&cls)) || !cls)
        answer = kNoClassTypeInfo;
    else if (FAILED(cls->GetTypeAttr(&attributes)) || !attributes)
        answer = kNoClassAttributes;
    for (UINT i = 0; !answer && i < attributes->cImplTypes; ++i) {
        INT flags = 0;
        if (FAILED(cls->GetImplTypeFlags(i, &flags)) || !(flags & IMPLTYPEFLAG_FDEFAULT) ||
            !(flags & IMPLTYPEFLAG_FSOURCE))
            continue;
        HREFTYPE reference = 0;
        ITypeInfo* source = nullptr;
        TYPEATTR* source_attributes = nullptr;
        if (FAILED(cls->GetRefTypeOfImplType(i, &reference)) || FAILED(cls->GetRefTypeInfo(reference, &source)) ||
            !source) {
            answer = kNoSourceTypeInfo;
        } else if (FAILED(source->GetTypeAttr(&source_attributes)) || !source_attributes) {
            answer = kNoSourceAttributes;
        } else {
            event_dispatch.events = source_attributes->guid;
            source->ReleaseTypeAttr(source_attributes);
            answer = BuildEventMap(source);
        }
        if (source)
            source->Release();
        break;
    }
    if (attributes)
        cls->ReleaseTypeAttr(attributes);
    if (cls)
        cls->Release();
    provide->Release();
    return answer;
}

long Control::BuildEventMap(ITypeInfo* events)
{
    DestroyEventMap();
    event_map = Create<RefTable>(context, pool);
    if (!event_map)
        return kNoEventMap;
    TYPEATTR* attributes = nullptr;
    if (FAILED(events->GetTypeAttr(&attributes)) || !attributes)
        return kNoMapAttributes;
    long answer = 0;
    for (UINT f = 0; f < attributes->cFuncs; ++f) {
        FUNCDESC* function = nullptr;
        if (FAILED(events->GetFuncDesc(f, &function)) || !function) {
            answer = kNoFunction;
            break;
        }
        BSTR name = nullptr;
        UINT got = 0;
        if (FAILED(events->GetNames(function->memid, &name, 1, &got)) || got < 1 || !name) {
            events->ReleaseFuncDesc(function);
            break;
        }
        std::vector<OT_DATA_NODE> descriptors(static_cast<size_t>(function->cParams), OT_DATA_NODE{});
        for (SHORT p = 0; p < function->cParams; ++p) {
            bool by_reference = false;
            descriptors[static_cast<size_t>(p)].type = ParameterType(events, function->lprgelemdescParam[p], &by_reference);
            if (by_reference)
                descriptors[static_cast<size_t>(p)].flags = OT_PASS_BYREF;
        }
        const std::string spelled = AnsiText(name);
        std::string lower = spelled;
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        unsigned short routine = kNoEvent;
        std::string found_as = lower;
        OT_DATA_NODE* args = descriptors.empty() ? nullptr : descriptors.data();
        const unsigned long count = static_cast<unsigned long>(descriptors.size());
        if (session && instance &&
            !rtRoutineSearch(session, 0, instance, RT_BY_INSTANCE, 0, lower.c_str(), args, count, 1, &routine)) {
            found_as = std::string(kRenamePrefix) + spelled;
            if (!rtRoutineSearch(session, 0, instance, RT_BY_INSTANCE, 0, found_as.c_str(), args, count, 1, &routine))
                routine = kNoEvent;
        }
        if (routine != kNoEvent) {
            auto* entry = static_cast<EventEntry*>(AllocAppMem(sizeof(EventEntry)));
            String* text = entry ? Create<String>(context, pool) : nullptr;
            if (!entry || !text) {
                void* block = entry;
                FreeAppMem(&block);
                answer = entry ? kNoEntryName : kNoEventEntry;
            } else {
                text->Assign(found_as.c_str());
                *entry = {function->memid, text, routine};
                event_map->Insert(entry, 0);
            }
        }
        SysFreeString(name);
        events->ReleaseFuncDesc(function);
        if (answer)
            break;
    }
    events->ReleaseTypeAttr(attributes);
    return answer;
}

void Control::DestroyEventMap()
{
    if (!event_map)
        return;
    for (long i = 1; i <= event_map->Count(); ++i)
        if (auto* entry = static_cast<EventEntry*>(event_map->Get(i))) {
            if (entry->name)
                entry->name->Destroy(1);
            void* block = entry;
            FreeAppMem(&block);
        }
    event_map->Destroy(1);
    event_map = nullptr;
}

unsigned short Control::EventRoutine(DISPID id) const
{
    for (long i = 1; event_map && i <= event_map->Count(); ++i)
        if (auto* entry = static_cast<EventEntry*>(event_map->Get(i)); entry && entry->id == id)
            return entry->routine;
    return kNoEvent;
}

HRESULT Control::InvokeEvent(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception)
{
    if (design_mode || releasing || deactivating_now)
        return S_OK;
    if (freeze_count > 0)
        return S_OK;
    const unsigned short routine = EventRoutine(id);
    if (routine == kNoEvent)
        return id == DISPID_ERROREVENT ? InvokeErrorEvent(params) : DISP_E_MEMBERNOTFOUND;
    obthis* s = session;
    RT_ROUTINE_INFO info = {};
    if (!s || !instance || !rtRoutineInfo(s, 0, instance, RT_BY_INSTANCE, 0, routine, &info)) {
        FillException(exception, kNoMatchingMethod);
        return DISP_E_EXCEPTION;
    }
    const UINT given = params ? params->cArgs : 0;
    const unsigned long count = info.arg_count;
    std::vector<OT_DATA_NODE> nodes(count, OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_NULL_APART), OT_TYPE_ANY});
    std::vector<VARIANT> temporaries(count);
    std::vector<VARIANT*> sources(count, nullptr);
    for (unsigned long j = 0; j < count && j < given; ++j) {
        VARIANT* v = &params->rgvarg[given - 1 - j];
        const bool by_reference = info.args && (info.args[j].flags & OT_PASS_MASK) == OT_PASS_BYREF;
        if (by_reference && v->vt == VT_DISPATCH) {
            // An object the script may replace: passed as a reference to the control's value.
            VariantInit(&temporaries[j]);
            temporaries[j].vt = VT_BYREF | VT_DISPATCH;
            temporaries[j].ppdispVal = &v->pdispVal;
            v = &temporaries[j];
        }
        sources[j] = v;
        if (VariantToObData(s, v, &nodes[j], 0) < 0)
            nodes[j] = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_NULL_APART), OT_TYPE_ANY};
    }
    rt_free_call_info_values(s, &info);
    const long ran = rtRoutineExec(s, 0, instance, RT_BY_INSTANCE, 0, count ? nodes.data() : nullptr, count, routine, 1, 0);
    HRESULT hr = S_OK;
    OT_DATA_NODE* value = rtReturnValGet(s);
    if (ran == RT_RAN) {
        if (value && result && !ot_node_is_null(value)) {
            VariantClear(result);
            if (ObDataToVariant(s, value, result, nullptr) < 0)
                VariantInit(result);
        }
    } else {
        FillException(exception, ran == RT_NOTHING_RAN || ran == RT_BAD_ARGUMENTS ? kNoMatchingMethod : kMethodFailed);
        hr = DISP_E_EXCEPTION;
    }
    if (value)
        rtReturnValFree(s);
    for (unsigned long j = 0; j < count; ++j)
        if (sources[j] && ot_node_is_byref(&nodes[j]))
            CleanUpOLEToQWCallArgument(s, sources[j], &nodes[j], nullptr);
        else
            rtDataFree(s, &nodes[j]);
    return hr;
}

HRESULT Control::InvokeErrorEvent(DISPPARAMS* params)
{
    obthis* s = session;
    if (!s || !instance)
        return DISP_E_EXCEPTION;
    // Number, Description, Scode, Source, HelpFile, HelpContext, CancelDisplay: last first.
    const UINT given = params ? params->cArgs : 0;
    auto argument = [&](UINT k) -> VARIANT* { return k < given ? &params->rgvarg[given - 1 - k] : nullptr; };
    auto integer = [&](UINT k, bool raw_fallback) -> OT_DATA_NODE {
        VARIANT* v = argument(k);
        if (!v)
            return OT_DATA_NODE{kMissingCode, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_UINT};
        VARIANT converted;
        VariantInit(&converted);
        OT_DATA_NODE node{0, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_LONG};
        if (SUCCEEDED(VariantChangeType(&converted, v, 0, VT_I4)))
            node.data = static_cast<unsigned long>(converted.lVal);
        else if (raw_fallback)
            node.data = static_cast<unsigned long>(v->lVal);
        VariantClear(&converted);
        return node;
    };
    auto text = [&](UINT k) -> OT_DATA_NODE {
        VARIANT* v = argument(k);
        VARIANT converted;
        VariantInit(&converted);
        std::string value;
        if (v && SUCCEEDED(VariantChangeType(&converted, v, 0, VT_BSTR)))
            value = AnsiText(converted.bstrVal);
        VariantClear(&converted);
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(ob_dup_string(s, value.c_str())),
                            static_cast<unsigned short>(OT_FLAGS_APART), OT_TYPE_STRING};
    };
    OT_DATA_NODE help_context = argument(5) ? integer(5, false)
                                            : OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_UINT};
    OT_DATA_NODE args[8] = {integer(2, true), integer(0, false), text(3), text(1), text(4), help_context, {}, {}};
    OT_DATA_NODE action = {0, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
    OT_DATA_NODE returned = {0, static_cast<unsigned short>(OT_FLAGS_NULL_APART), OT_TYPE_ANY};
    OT_REFPAK* action_pack = ot_build_simple_refpak(s, &action, 0xFFFF);
    OT_REFPAK* value_pack = ot_build_simple_refpak(s, &returned, 0xFFFF);
    HRESULT hr = DISP_E_EXCEPTION;
    if (action_pack && value_pack) {
        args[6] = {reinterpret_cast<unsigned long>(action_pack), static_cast<unsigned short>(action.flags | OT_PASS_BYREF),
                   action.type};
        args[7] = {reinterpret_cast<unsigned long>(value_pack), static_cast<unsigned short>(returned.flags | OT_PASS_BYREF),
                   returned.type};
        rtRoutineExec(s, 0, instance, RT_BY_INSTANCE, 0, args, 8, kErrorRoutine, 1, 0);
        VARIANT* cancel = argument(6);
        if (static_cast<short>(action.data & 0xFFFF) == 3 && given >= 1 && cancel && cancel->vt != VT_EMPTY) {
            const bool yes = !ot_node_is_null(&returned) && returned.data != 0;
            if (cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal)
                *cancel->pboolVal = yes ? VARIANT_TRUE : VARIANT_FALSE;
            else if (cancel->vt == VT_BOOL)
                cancel->boolVal = yes ? VARIANT_TRUE : VARIANT_FALSE;
            hr = S_OK;
        }
    }
    ot_free_refpak(s, action_pack);
    ot_free_refpak(s, value_pack);
    rtDataFree(s, &returned);
    for (int k = 0; k < 6; ++k)
        rtDataFree(s, &args[k]);
    return hr;
}

} // namespace qw::ole
