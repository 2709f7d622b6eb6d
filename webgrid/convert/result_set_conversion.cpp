// The result-set part of the converter: an ADO recordset handed in as an IDispatch becomes a
// result-set instance of the runtime (its bridge holds the recordset), and a result-set instance
// hands its recordset back. The instance is made by qwcore's ADO bridge; the way back is the
// instance's own query for the recordset.
#include "webgrid/convert/type_converter.h"

#include "foundation/foundation.h"
#include "ole/ole.h"
#include "objects/instances/local/local.h"

namespace qw::webgrid {
namespace {

// The calling thread bound to the session's runtime for one step, as a method call binds it.
class RuntimeBinding {
public:
    explicit RuntimeBinding(obthis* runtime) : previous_(rt_get_current_this()) { rt_move_thread(runtime); }
    ~RuntimeBinding() { rt_move_thread(previous_); }
    RuntimeBinding(const RuntimeBinding&) = delete;
    RuntimeBinding& operator=(const RuntimeBinding&) = delete;

private:
    void* previous_;
};

}  // namespace

long QWCOMTypeConverter::DispatchToResultSet(QWIInstance** out, IDispatch* source)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    // A result set without a recordset would read as an empty one: refused.
    if (!source)
        return QWCOM_E_NULLARG;
    obthis* runtime = nullptr;
    if (!session_ || session_->GetVMSession(&runtime) < 0 || !runtime)
        return QWRESULT_FAIL;
    OB_RTINST* made = nullptr;
    {
        RuntimeBinding bound(runtime);
        made = QWADO_CreateResultSetFromDISPATCH(runtime, source);
    }
    if (!made)
        return QWRESULT_FAIL;
    const QWRESULT r = CreateQWIInstanceByID(made, session_, out);
    if (r < 0) {
        // Nothing refers to the new instance: it goes with its bridge.
        RuntimeBinding bound(runtime);
        ob_destroy_obinst(runtime, made);
        *out = nullptr;
    }
    return r;
}

long QWCOMTypeConverter::DispatchRefToResultSet(QWIInstance** out, IDispatch* const* source)
{
    if (!source) {
        if (out)
            *out = nullptr;
        return QWCOM_E_NULLARG;
    }
    return DispatchToResultSet(out, *source);
}

long QWCOMTypeConverter::VariantToResultSet(QWIInstance** out, const VARIANT* source)
{
    if (out)
        *out = nullptr;
    if (!out || !source)
        return QWCOM_E_NULLARG;
    VARIANT dispatch;
    VariantInit(&dispatch);
    const HRESULT hr = VariantChangeType(&dispatch, const_cast<VARIANT*>(source), 0, VT_DISPATCH);
    if (FAILED(hr))
        return hr;
    const long r = DispatchToResultSet(out, V_DISPATCH(&dispatch));
    VariantClear(&dispatch);
    return r;
}

long QWCOMTypeConverter::ResultSetToDispatch(IDispatch** out, QWIUnknown* source)
{
    if (!out)
        return QWCOM_E_NULLARG;
    *out = nullptr;
    if (!source)
        return QWCOM_E_NULLARG;
    void* found = nullptr;
    const QWRESULT r = source->QueryInterface(&QWIID_RecordSetDispatch, &found);
    *out = r < 0 ? nullptr : static_cast<IDispatch*>(found);
    return r;
}

long QWCOMTypeConverter::ResultSetToVariant(VARIANT* target, QWIUnknown* source)
{
    if (!target)
        return QWCOM_E_NULLARG;
    const VARTYPE vt = V_VT(target);
    // Through a reference only an object's slot takes the pointer: a place of another type may
    // be narrower than a pointer.
    if ((vt & VT_BYREF) && vt != (VT_BYREF | VT_DISPATCH) && vt != (VT_BYREF | VT_UNKNOWN))
        return E_FAIL;
    if ((vt & VT_BYREF) && !V_DISPATCHREF(target))
        return QWCOM_E_NULLARG;
    IDispatch* dispatch = nullptr;
    const long r = ResultSetToDispatch(&dispatch, source);
    if (r < 0)
        return r;
    if (vt & VT_BYREF) {
        // The caller's slot: what it held is overwritten, as the caller's own storage.
        IDispatch** slot = V_DISPATCHREF(target);
        VariantClear(target);
        V_VT(target) = VT_BYREF | VT_DISPATCH;
        V_DISPATCHREF(target) = slot;
        *slot = dispatch;
    } else {
        VariantClear(target);
        V_VT(target) = VT_DISPATCH;
        V_DISPATCH(target) = dispatch;
    }
    return 0;
}

}  // namespace qw::webgrid
