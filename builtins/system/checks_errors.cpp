// The tests for null and validity (IsNull, IsDate, IsTime, IsNumber, IsValid), SetNull, SizeOf,
// LowerBound and UpperBound, DoScript, and the signalling of errors (SignalError, the numbered
// form and PopulateError).
// Relies on the built-in frame, the interpreter's references and errors, the information queries'
// array descriptions, the date parser and the window layer's event firing.
#include "builtins/system/system_builtins.h"

#include "builtins/values/builtins.h"
#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "values/values.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

// A text test: false under the null flag for a null argument.
template <typename Test>
long text_test(obthis* s, Test test)
{
    if (!s)
        return 0;
    NodeArg text(s);
    if (text.null())
        return return_bool(s, false, true);
    return return_bool(s, test(text.text()), false);
}

bool parses(const char* text, int mode)
{
    PSH_TIME record = {};
    return shdtParse(&record, text, mode) == 0;
}

// LowerBound and UpperBound: the bound of the dimension (1 when absent), -1 outside.
long bound(obthis* s, unsigned long argc, bool upper)
{
    if (!s)
        return 0;
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : ref;
    int dimension_null = 0;
    const long dimension = argc > 1 ? ot_get_intarg(s, &dimension_null) : 1;
    if (!target || dimension_null || (ot_node_is_null(target) && !ot_node_is_array(target)))
        return return_null_with(s, OT_TYPE_LONG, static_cast<unsigned long>(-1));
    if (!ot_node_is_array(target))
        return return_long(s, -1, false);
    OB_ARRAY_INFO* info = ob_get_array_info(s, target);
    long answer = -1;
    if (info && dimension >= 1 && static_cast<unsigned long>(dimension) <= info->dimensionCount) {
        const OB_ARRAY_BOUNDS_PAIR& pair = info->bounds[dimension - 1];
        answer = upper ? pair.upper : pair.lower;
    }
    if (info)
        ob_free_memory(s, info);
    return return_long(s, answer, false);
}

// The numbered error forms: rt_user_error with the number and text, SignalError's firing the
// SystemError event and PopulateError's not. Both keep the raw-error flag set around the call, so
// that the error object holds the number and text the script gave: without it the number would
// be taken for one of the runtime's own messages and moved out of its range.
long user_error(obthis* s, bool fire)
{
    if (!s)
        return 0;
    int number_null = 0;
    const long number = ot_get_intarg(s, &number_null);
    NodeArg text(s);
    if (number_null || text.null())
        return return_null_with(s, OT_TYPE_INT, 1);
    const unsigned long had = s->flags & OB_FLAG_RAW_ERRORS;
    s->flags |= OB_FLAG_RAW_ERRORS;
    rt_user_error(s, number, text.text(), fire ? 1 : 0);
    if (!had)
        s->flags &= ~OB_FLAG_RAW_ERRORS;
    return return_int(s, 1, false);
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnIsNull(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* value = ot_get_next_evaled_arg_no_convert(s);
    const bool null = !value || ot_node_is_null(value);
    release(s, value);
    return return_bool(s, null, false);
}

long QWAPI fnIsDate(obthis* s, unsigned long)
{
    return text_test(s, [](const char* t) { return parses(t, SHDT_MODE_DATE); });
}

long QWAPI fnIsTime(obthis* s, unsigned long)
{
    return text_test(s, [](const char* t) { return parses(t, SHDT_MODE_TIME); });
}

long QWAPI fnIsNumber(obthis* s, unsigned long)
{
    return text_test(s, [](const char* t) { return *t && shIsValidReal(t) != 0; });
}

long QWAPI fnIsValid(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* value = ot_get_next_evaled_arg_no_convert(s);
    if (!value || ot_node_is_null(value)) {
        release(s, value);
        return return_bool(s, false, true);
    }
    const bool valid = ot_type_is_class(value->type) && !ot_node_is_array(value) && value->data != 0;
    release(s, value);
    return return_bool(s, valid, false);
}

long QWAPI fnSetNull(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target)
        return return_int(s, -1, false);
    rtDataFree(s, target);
    target->flags = static_cast<unsigned short>(target->flags | OT_FLAG_NULL);
    ot_refpak_written(s, pack);
    return return_int(s, 1, false);
}

long QWAPI fnSizeOf(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* value = ot_get_next_evaled_arg_no_convert(s);
    const bool null = !value || ot_node_is_null(value);
    release(s, value);
    return return_long(s, 0, null);
}

long QWAPI fnLowerBound(obthis* s, unsigned long argc) { return bound(s, argc, false); }
long QWAPI fnUpperBound(obthis* s, unsigned long argc) { return bound(s, argc, true); }

long QWAPI fnDoScript(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "DoScript"))
        return 0;
    NodeArg script(s);
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    if (pack && ot_refpak_target(s, pack))
        ot_assign_ref_string(s, pack, qwstg_strdup(s->storage, "", s->lvalue_pool), 0);
    return return_int(s, -1, false);
}

long QWAPI fnSignalError(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    if (auto hook = reinterpret_cast<RT_HOST_ERROR_HOOK>(s->host_error_hook)) {
        RT_ERROR_STRUCT* current = _rt_get_current_error_struct(s, s);
        RT_ERROR_STRUCT only_session = {};
        only_session.session = s;
        long answer = 0, action = 0;
        hook(current ? current : &only_session, &answer, &action);
        if (current)
            rt_free_error_struct(s, current);
    }
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (rec && rec->application)
        FN_EvtFireSlot(s, rec->application, RT_SYSTEM_ERROR_EVENT);
    return return_int(s, 1, false);
}

long QWAPI fnSignalErrorMsg(obthis* s, unsigned long) { return user_error(s, true); }
long QWAPI fnPopulateError(obthis* s, unsigned long) { return user_error(s, false); }

}  // extern "C"
