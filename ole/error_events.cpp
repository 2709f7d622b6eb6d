// The error events of automation objects: found by name (an event of eight arguments) when the
// object's dispatcher is made, run with their arguments and the action and value by reference.
#include "ole/error_events.h"

#include <string.h>

#include <string>

#include "ole/conversion.h"
#include "ole/messages.h"
#include "ole/utility.h"

namespace qw::ole {
namespace {

constexpr unsigned long kEventArguments = 8;
constexpr long kNoEventAnswer = 6003;

unsigned short FindEvent(obthis* s, OB_RTINST* object, const char* name, unsigned short* action_type)
{
    unsigned short id = kNoEventId;
    unsigned long matches = 0, count = 0;
    long is_event = 0, varargs = 0;
    unsigned short* types = nullptr;
    const long found = ob_lookup_routine_by_name(s, object, name, &id, &matches, &is_event, &count, &types, &varargs);
    unsigned short result = kNoEventId;
    if (found == 0 && is_event && count == kEventArguments) {
        result = id;
        if (types && action_type)
            *action_type = types[6];
    }
    if (types)
        QwHeap_free(types);
    return result;
}

OT_DATA_NODE Text(obthis* s, const char* text)
{
    char* copy = ob_dup_string(s, text ? text : "");
    return OT_DATA_NODE{reinterpret_cast<unsigned long>(copy), static_cast<unsigned short>(OT_FLAGS_APART),
                        OT_TYPE_STRING};
}

// Runs an event of eight arguments whose last two are the action and the value by reference;
// the action afterwards (0 when the event did not run) and the value in *value.
long RunEvent(obthis* s, OB_RTINST* object, unsigned short event, OT_DATA_NODE* six, unsigned short action_type,
              OT_DATA_NODE* value)
{
    OT_DATA_NODE action = {0, static_cast<unsigned short>(OT_FLAGS_INLINE16), static_cast<unsigned short>(action_type ? action_type : static_cast<unsigned short>(OT_TYPE_INT))};
    *value = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_ANY};
    OT_REFPAK* action_pack = ot_build_simple_refpak(s, &action, 0xFFFF);
    OT_REFPAK* value_pack = ot_build_simple_refpak(s, value, 0xFFFF);
    if (!action_pack || !value_pack) {
        ot_free_refpak(s, action_pack);
        ot_free_refpak(s, value_pack);
        return kActionFail;
    }
    OT_DATA_NODE args[kEventArguments];
    memcpy(args, six, sizeof(OT_DATA_NODE) * 6);
    args[6] = {reinterpret_cast<unsigned long>(action_pack), static_cast<unsigned short>(action.flags | OT_PASS_BYREF),
               action.type};
    args[7] = {reinterpret_cast<unsigned long>(value_pack), static_cast<unsigned short>(value->flags | OT_PASS_BYREF),
               value->type};
    const long ran = rtRoutineExec(s, 0, object, RT_BY_INSTANCE, 0, args, kEventArguments, event, 1, 0);
    ot_free_refpak(s, action_pack);
    ot_free_refpak(s, value_pack);
    return ran == RT_RAN ? static_cast<long>(static_cast<short>(action.data & 0xFFFF)) : static_cast<long>(kActionFail);
}

} // namespace

void SetUpErrorNotificationEvents(obthis* s, OB_RTINST* object, unsigned short* error_event,
                                  unsigned short* external_exception_event)
{
    *error_event = FindEvent(s, object, kEventError, nullptr);
    *external_exception_event = FindEvent(s, object, kEventExternalException, nullptr);
}

long FireQWExternalExceptionEvent(obthis* s, OB_RTINST* object, unsigned short event, EXCEPINFO* info, VARIANT* value)
{
    if (!s || !object || event == kNoEventId)
        return kNoEventAnswer;
    unsigned short action_type = 0;
    FindEvent(s, object, kEventExternalException, &action_type);
    const std::string source = info->bstrSource ? AnsiText(info->bstrSource) : kNoErrorInformation;
    const std::string description = info->bstrDescription ? AnsiText(info->bstrDescription) : kComponentDied;
    OT_DATA_NODE six[6] = {
        {static_cast<unsigned long>(info->scode) & 0xFFFF, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG},
        {info->wCode, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG},
        Text(s, source.c_str()),
        Text(s, description.c_str()),
        Text(s, AnsiText(info->bstrHelpFile).c_str()),
        {info->dwHelpContext, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG},
    };
    OT_DATA_NODE returned;
    const long action = RunEvent(s, object, event, six, action_type, &returned);
    if (action == kActionSubstitute && value) {
        VariantClear(value);
        ObDataToVariant(s, &returned, value, nullptr);
    }
    rtDataFree(s, &returned);
    return action;
}

long ReportError(obthis* s, OB_RTINST* object, unsigned short event, long number, const char* member,
                 bool value_expected)
{
    RT_ERROR_STRUCT* record = _rt_build_error_struct(s, number, member ? member : "");
    if (!record)
        return kReportRaised;
    long answer = kReportRaised;
    if (event == kNoEventId || !object) {
        rt_error_using_struct(s, record, kOleRuntimeError);
        rt_free_error_struct(s, record);
        return kReportRaised;
    }
    unsigned short action_type = 0;
    FindEvent(s, object, kEventError, &action_type);
    OT_DATA_NODE six[6] = {
        {record->number, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_UINT},
        Text(s, record->text),
        Text(s, record->window),
        Text(s, record->object),
        Text(s, record->routine),
        {record->line, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_UINT},
    };
    OT_DATA_NODE returned;
    const long action = RunEvent(s, object, event, six, action_type, &returned);
    if (action == kActionIgnore) {
        if (value_expected) {
            OT_DATA_NODE none = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_ANY};
            ot_set_return_val(s, &none);
        }
        answer = kReportHandled;
    } else if (action == kActionRetry) {
        answer = kReportRepeat;
    } else if (action == kActionSubstitute && value_expected) {
        ot_set_return_val(s, &returned);
        returned = OT_DATA_NODE{};
        answer = kReportHandled;
    } else {
        rt_error_using_struct(s, record, kOleRuntimeError);
    }
    rtDataFree(s, &returned);
    rt_free_error_struct(s, record);
    return answer;
}

} // namespace qw::ole
