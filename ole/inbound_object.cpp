// The inbound automation object: one script instance served to COM through IDispatch. Its member
// table lists the public instance variables (one entry for reading, one for writing) and public
// functions; Invoke reads and writes fields (array items by subscripts, accessor properties
// through their routines) and calls functions by name, converting values with the VARIANT
// conversion. IObjectControl turns a transaction server's activation calls into the instance's
// component events.
#include "ole/automation_objects.h"

#include <mbstring.h>
#include <string.h>

#include "database/esql/esql.h"
#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/conversion.h"
#include "ole/messages.h"
#include "ole/txn_server.h"
#include "ole/type_enumeration.h"
#include "windows/windowlayer.h"

namespace qw::ole {

ISupportErrorInfo* SupportErrorInfoObject();

namespace {

constexpr DISPID kFirstNamedArgument = 3;
constexpr unsigned long kIndirectFlag = 0x02, kConstantFlag = 0x01;
constexpr const char* kComponentEvents[] = {"qwm_component_activate", "qwm_component_deactivate",
                                            "qwm_component_canbepooled"};
enum { kActivate = 0, kDeactivate = 1, kCanBePooled = 2 };

bool NamesEqual(const char* a, const char* b)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}

// A value the interpreter handed back is freed unless it lives in the slot itself.
void FreeResult(obthis* s, OT_DATA_NODE* value)
{
    if (value && value->type != OT_TYPE_DOUBLE && value->type != OT_TYPE_DEC)
        rtReturnValFree(s);
}

// The call depth raised around a routine call, with the level-0 work when it returns to 0.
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

// Runs a routine of the instance by name with the arguments; the interpreter's result.
long RunRoutine(obthis* s, OB_RTINST* instance, const char* name, OT_DATA_NODE* args, unsigned long count)
{
    CallDepth depth(s);
    const long result = rtRoutineExecByName(s, name, 0, instance, RT_BY_INSTANCE, 1, args, count, 0, 1);
    // An error the routine left pending reaches the automation error hook now.
    if (RT_ERROR_STRUCT* pending = rt_take_pending_error(s)) {
        long answer = 0, action = 0;
        AutomationErrorHook(pending, &answer, &action);
        rt_free_error_struct(s, pending);
    }
    return result;
}

} // namespace

// ---- IObjectControl

class InboundObject::ObjectControl final : public IObjectControl {
public:
    explicit ObjectControl(InboundObject* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
    HRESULT STDMETHODCALLTYPE Activate() override
    {
        owner_->FireComponentEvent(kActivate);
        return S_OK;
    }
    void STDMETHODCALLTYPE Deactivate() override
    {
        owner_->FireComponentEvent(kDeactivate);
        if (obthis* s = SessionRuntime(owner_->session))
            rtdb_disconnect_all(s);
    }
    WINBOOL STDMETHODCALLTYPE CanBePooled() override { return owner_->FireComponentEvent(kCanBePooled) ? TRUE : FALSE; }

private:
    InboundObject* owner_;
};

// ---- the object

InboundObject::InboundObject(Session* s, OB_RTINST* i, bool o, REFCLSID id, const char* name)
    : session(s), instance(nullptr), owned(o), class_id(id)
{
    if (obthis* rt = SessionRuntime(s))
        ob_insert_inst_ref_dbg(rt, i, &instance, __FILE__, __LINE__);
    instance = i;
    name_ = Create<String>(s->context, s->pool);
    if (name_)
        name_->Assign(name ? name : "");
}

InboundObject::~InboundObject()
{
    delete control_;
    if (name_)
        name_->Destroy(1);
    if (type_info_)
        type_info_->Release();
    obthis* rt = SessionRuntime(session);
    if (rt && instance) {
        OB_RTINST* held = instance;
        ob_clear_instance_ref_no_del(rt, &instance);
        if (owned)
            ob_destroy_obinst(rt, held);
    }
    instance = nullptr;
}

HRESULT STDMETHODCALLTYPE InboundObject::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kInboundObjectInterface) {
        *out = static_cast<IQWInboundObject*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
        // The support object counts no references: a reference taken here would never be given
        // back, and the object would outlive its last client.
        *out = SupportErrorInfoObject();
        return S_OK;
    } else if (iid == kObjectControlId) {
        if (!control_)
            control_ = new (std::nothrow) ObjectControl(this);
        if (!control_)
            return E_NOINTERFACE;
        *out = control_;
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE InboundObject::AddRef()
{
    ++references_;
    return session->AddRef();
}

ULONG STDMETHODCALLTYPE InboundObject::Release()
{
    Session* owner = session;
    const ULONG left = references_ ? --references_ : 0;
    if (left == 0) {
        rt_move_thread(SessionRuntime(owner));
        owner->RemoveObject(this);
    }
    owner->Release();
    rt_clear_thread();
    return left;
}

HRESULT STDMETHODCALLTYPE InboundObject::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE InboundObject::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (!type_info_) {
        ITypeLib* library = nullptr;
        if (class_id == CLSID_NULL || LoadRegTypeLibFromCLSID(class_id, &library) != 0 || !library)
            return E_NOTIMPL;
        for (UINT i = 0, n = library->GetTypeInfoCount(); i < n && !type_info_; ++i) {
            TYPEKIND kind;
            if (SUCCEEDED(library->GetTypeInfoType(i, &kind)) && kind == TKIND_DISPATCH)
                library->GetTypeInfo(i, &type_info_);
        }
        library->Release();
        if (!type_info_)
            return E_NOTIMPL;
    }
    type_info_->AddRef();
    *info = type_info_;
    return S_OK;
}

long InboundObject::SymbolSearch(const char* name) const
{
    if (members_.empty())
        return kInboundNoTable;
    for (size_t i = 0; i < members_.size(); ++i)
        if (!members_[i].name.empty() && NamesEqual(members_[i].name.c_str(), name))
            return static_cast<long>(i);
    return kSymbolNotFound;
}

long InboundObject::BuildSymbolTable()
{
    members_.clear();
    largest_dimensions_ = 0;
    subscripts_.clear();
    obthis* s = SessionRuntime(session);
    if (!s || !instance)
        return kInboundSymbolTable;
    unsigned long field_count = 0;
    OB_VARIABLE_INFO* fields = ob_get_obinst_field_info(s, instance, &field_count, 0);
    unsigned short rows = 0, functions = 0, events = 0;
    if (!rtRoutineCount(s, 0, instance, RT_BY_INSTANCE, 0, &rows, &functions, &events)) {
        if (fields)
            ob_free_memory(s, fields);
        return kInboundRoutineCount;
    }
    long result = 0;
    try {
        long accessor_number = static_cast<long>(field_count);
        const unsigned long first = ob_get_first_user_field(s, instance);
        for (unsigned long i = 0; fields && i < field_count; ++i) {
            const OB_VARIABLE_INFO& f = fields[i];
            if (f.index != 0xFFFF && f.index < first)
                continue;
            if (f.access != 0)
                continue;
            InboundMember m;
            m.variable = true;
            m.accessor = (f.flags & kIndirectFlag) != 0;
            m.constant = (f.flags & kConstantFlag) != 0;
            m.number = m.accessor ? --accessor_number : static_cast<long>(f.index);
            m.name = f.name ? f.name : "";
            if (m.accessor) {
                m.get_routine = f.getFunctionName ? f.getFunctionName : "";
                m.set_routine = f.setFunctionName ? f.setFunctionName : "";
            } else if (OT_DATA_NODE* value = ob_get_field_data(s, instance, f.index);
                       value && ot_node_is_array(value) && ot_node_ptr(value)) {
                const unsigned dims = ot_array_num_dimensions(s, static_cast<OB_NARRAY*>(ot_node_ptr(value)));
                if (dims > largest_dimensions_)
                    largest_dimensions_ = dims;
            }
            if (f.readAccess == 0)
                members_.push_back(m);
            if (f.writeAccess == 0)
                members_.push_back(m);
        }
        subscripts_.assign(largest_dimensions_, 0);
        for (unsigned short vid = 0; vid < rows; ++vid) {
            RT_ROUTINE_INFO info = {};
            if (!rtRoutineInfo(s, 0, instance, RT_BY_INSTANCE, 0, vid, &info))
                continue;
            if (!info.is_event && info.access == 0 && info.name) {
                InboundMember m;
                m.function = true;
                m.name = info.name;
                m.number = static_cast<long>(members_.size());
                members_.push_back(m);
            }
            rt_free_call_info_values(s, &info);
        }
    } catch (const std::bad_alloc&) {
        result = kInboundSymbolTable;
    }
    if (fields)
        ob_free_memory(s, fields);
    if (result) {
        members_.clear();
        return result;
    }
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(GetTypeInfo(0, 0, &info)) && info) {
        for (InboundMember& m : members_) {
            if (m.name.empty())
                continue;
            std::wstring wide = WideText(m.name.c_str());
            LPOLESTR names[] = {wide.data()};
            MEMBERID id = MEMBERID_NIL;
            if (SUCCEEDED(info->GetIDsOfNames(names, 1, &id)))
                m.number = id;
        }
        info->Release();
    }
    built_ = true;
    return 0;
}

HRESULT STDMETHODCALLTYPE InboundObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    if (!built_) {
        rt_move_thread(SessionRuntime(session));
        const long r = BuildSymbolTable();
        rt_clear_thread();
        if (r)
            return DISP_E_MEMBERNOTFOUND;
    }
    const std::string first = AnsiText(names[0]);
    const long position = SymbolSearch(first.c_str());
    if (position < 0)
        return DISP_E_MEMBERNOTFOUND;
    ids[0] = position;
    for (UINT i = 1; i < count; ++i)
        ids[i] = kFirstNamedArgument + static_cast<DISPID>(i) - 1;
    return S_OK;
}

long STDMETHODCALLTYPE InboundObject::IsOfSession(obthis* s) { return s && s == SessionRuntime(session) ? 1 : 0; }

bool InboundObject::Subscripts(DISPPARAMS* params, UINT first, UINT* bad)
{
    const UINT count = params->cArgs - first;
    if (count > subscripts_.size())
        return false;
    for (UINT i = 0; i < count; ++i) {
        VARIANT& v = params->rgvarg[first + i];
        if (FAILED(VariantChangeType(&v, &v, 0, VT_I4))) {
            *bad = first + i;
            return false;
        }
        subscripts_[i] = v.lVal;
    }
    subscript_count_ = count;
    return true;
}

// The item of an array field that the subscripts name (in DISPPARAMS order, so the last
// subscript first): items are counted from the lower bound 1 of each dimension.
OT_DATA_NODE* InboundObject::ArrayItem(OT_DATA_NODE* field)
{
    obthis* s = SessionRuntime(session);
    if (!field || !ot_node_is_array(field) || !ot_node_ptr(field) || subscript_count_ == 0)
        return nullptr;
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(field));
    if (ot_array_num_dimensions(s, array) != subscript_count_ || subscript_count_ != 1)
        return nullptr;
    const long index = subscripts_[0] - 1;
    return index >= 0 ? ot_array_index(s, array, static_cast<unsigned long>(index)) : nullptr;
}

bool InboundObject::PropertyGet(const InboundMember& m, DISPPARAMS* params, VARIANT* result, UINT* argument_error,
                                bool* done, HRESULT* hr)
{
    obthis* s = SessionRuntime(session);
    OT_DATA_NODE* value = nullptr;
    bool from_routine = false;
    if (m.accessor) {
        if (m.get_routine.empty())
            return true;
        if (RunRoutine(s, instance, m.get_routine.c_str(), nullptr, 0) == RT_RAN) {
            value = rtReturnValGet(s);
            from_routine = true;
        }
    } else {
        OT_DATA_NODE* field = ob_get_field_data(s, instance, static_cast<unsigned long>(m.number));
        if (params->cArgs == 0) {
            value = field;
        } else if (field && ot_node_is_array(field)) {
            UINT bad = 0;
            if (!Subscripts(params, 0, &bad)) {
                if (m.function)
                    return false;  // the method path is tried instead
                if (argument_error)
                    *argument_error = bad + 1;
                *hr = DISP_E_TYPEMISMATCH;
                *done = true;
                return true;
            }
            value = ArrayItem(field);
        }
    }
    if (value && result) {
        VariantClear(result);
        if (QWOLE_ObDataToVariant(s, value, result, session) < 0)
            VariantInit(result);
    }
    if (from_routine)
        FreeResult(s, value);
    *done = true;
    return true;
}

bool InboundObject::PropertyPut(const InboundMember& m, DISPPARAMS* params, EXCEPINFO* exception, bool* done,
                                HRESULT* hr)
{
    obthis* s = SessionRuntime(session);
    if (params->cArgs == 0)
        return false;
    OT_DATA_NODE value = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    if (QWOLE_VariantToObData(s, &params->rgvarg[0], &value, 0) < 0) {
        FillException(exception, kExceptionConversion, name_ ? name_->Text() : "");
        *hr = DISP_E_EXCEPTION;
        *done = true;
        return true;
    }
    if (m.accessor) {
        if (!m.set_routine.empty() && RunRoutine(s, instance, m.set_routine.c_str(), &value, 1) == RT_RAN)
            FreeResult(s, rtReturnValGet(s));
        *done = true;
        return true;
    }
    OT_DATA_NODE* field = ob_get_field_data(s, instance, static_cast<unsigned long>(m.number));
    if (params->cArgs == 1) {
        if (field && !ot_node_is_array(field))
            ot_set_obinst_var(s, instance, static_cast<unsigned long>(m.number), &value);
        *done = true;
        return true;
    }
    UINT bad = 0;
    if (!Subscripts(params, 1, &bad))
        return false;
    if (field && ot_node_is_array(field) && subscript_count_ == 1)
        ot_set_obinst_array_item(s, instance, static_cast<unsigned long>(m.number),
                                 static_cast<unsigned long>(subscripts_[0]), &value);
    *done = true;
    return true;
}

HRESULT InboundObject::Method(const InboundMember& m, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception)
{
    obthis* s = SessionRuntime(session);
    const UINT count = params ? params->cArgs : 0;
    const char* source = name_ ? name_->Text() : "";
    std::vector<OT_DATA_NODE> nodes;
    std::vector<int> blobs;
    try {
        nodes.assign(count, OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_ANY});
        blobs.assign(count, 0);
    } catch (const std::bad_alloc&) {
        FillException(exception, kExceptionMemory, source);
        return DISP_E_EXCEPTION;
    }
    if (count)
        QWOLE_CheckFuncConvertToBlob(s, instance, m.name.c_str(), params->rgvarg, count, blobs.data());
    for (UINT i = 0; i < count; ++i)
        if (QWOLE_VariantToObData(s, &params->rgvarg[count - 1 - i], &nodes[i], blobs[count - 1 - i]) < 0) {
            for (UINT j = 0; j < i; ++j)
                QWOLE_CleanUpOLEToQWCallArgument(s, &params->rgvarg[count - 1 - j], &nodes[j], session);
            FillException(exception, kExceptionConversion, source);
            return DISP_E_EXCEPTION;
        }
    HRESULT hr = S_OK;
    const long ran = RunRoutine(s, instance, m.name.c_str(), nodes.data(), count);
    OT_DATA_NODE* value = rtReturnValGet(s);
    if (ran != RT_RAN) {
        FillException(exception, ran == RT_BAD_ARGUMENTS || ran == RT_NOTHING_RAN ? kExceptionNoMethod
                                                                                 : kExceptionMethodFailed,
                      source);
        hr = DISP_E_EXCEPTION;
    } else if (result && value) {
        VariantClear(result);
        if (QWOLE_ObDataToVariant(s, value, result, session) < 0)
            VariantInit(result);
    }
    for (UINT i = 0; i < count; ++i)
        QWOLE_CleanUpOLEToQWCallArgument(s, &params->rgvarg[count - 1 - i], &nodes[i], session);
    FreeResult(s, value);
    return hr;
}

HRESULT STDMETHODCALLTYPE InboundObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                                VARIANT* result, EXCEPINFO* exception, UINT* argument_error)
{
    if (iid != IID_NULL)
        return E_INVALIDARG;
    obthis* s = SessionRuntime(session);
    rt_move_thread(s);
    HRESULT hr = S_OK;
    try {
        if (!built_ && BuildSymbolTable()) {
            rt_clear_thread();
            return DISP_E_MEMBERNOTFOUND;
        }
        if (id < 0 || static_cast<size_t>(id) >= members_.size()) {
            rt_clear_thread();
            return DISP_E_MEMBERNOTFOUND;
        }
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        DISPPARAMS* p = params ? params : &none;
        const InboundMember m = members_[static_cast<size_t>(id)];
        bool done = false;
        if ((flags & DISPATCH_PROPERTYGET) && m.variable)
            PropertyGet(m, p, result, argument_error, &done, &hr);
        else if ((flags & DISPATCH_PROPERTYPUT) && m.variable)
            PropertyPut(m, p, exception, &done, &hr);
        // A member that is both a variable and a function entry cannot be: the table keeps them
        // apart, so the method path only ever serves function entries.
        if (!done && (flags & DISPATCH_METHOD) && m.function)
            hr = Method(m, p, result, exception);
    } catch (...) {
        hr = DISP_E_EXCEPTION;
    }
    hr = TakePendingScriptError(hr);
    rt_clear_thread();
    return hr;
}

long InboundObject::FireComponentEvent(int which)
{
    obthis* s = SessionRuntime(session);
    if (!s || !instance)
        return 0;
    rt_move_thread(s);
    if (!looked_up_[which]) {
        looked_up_[which] = true;
        const long token = FN_SysEvtSrch(kComponentEvents[which]);
        const unsigned short slot =
            token < 0 ? 0xFFFF
                      : ob_get_event_id_from_token(s, ob_get_obinst_class_hndl(s, instance), static_cast<unsigned short>(token));
        event_ids_[which] = slot == 0xFFFF ? -1 : slot;
    }
    long answer = 0;
    if (event_ids_[which] >= 0) {
        CallDepth depth(s);
        if (rtRoutineExec(s, 0, instance, RT_BY_INSTANCE, 1, nullptr, 0, static_cast<unsigned long>(event_ids_[which]), 1,
                          0) == RT_RAN)
            if (OT_DATA_NODE* value = rtReturnValGet(s)) {
                answer = static_cast<short>(value->data & 0xFFFF);
                rtReturnValFree(s);
            }
    }
    rt_clear_thread();
    return answer;
}

} // namespace qw::ole
