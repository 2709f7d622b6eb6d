// The Message object's parameter fields (7 string, 8 number, 9 object): cleared before a window
// opens or closes, or set from the parameter a script hands to the window.
// Relies on the window layer's record (the Message object) and the instances' field operations.
#include "builtins/windows/window_builtins.h"

#include <string.h>

#include "builtins/values/builtins.h"
#include "objects/instances/local/local.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

OB_RTINST* message_object(obthis* s)
{
    FN_RUNTIME_REC* rec = s ? s->window_record : nullptr;
    return rec ? rec->message_object : nullptr;
}

// Each field gets its own value; the field takes over data held apart.
void set_text(obthis* s, OB_RTINST* message, const char* text, bool null)
{
    const size_t length = text ? strlen(text) : 0;
    char* copy = null ? nullptr : static_cast<char*>(qwstg_alc(s->storage, length + 1, s->lvalue_pool));
    if (copy)
        memcpy(copy, text ? text : "", length + 1);
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(copy), static_cast<unsigned short>(OT_FLAGS_APART | (copy ? 0 : OT_FLAG_NULL)),
                         OT_TYPE_STRING};
    if (ob_set_field(s, message, FN_MSG_FIELD_STRING_PARM, &node) != 0 && copy)
        qwstg_fee(s->storage, copy);
}

void set_number(obthis* s, OB_RTINST* message, double value, bool null)
{
    auto* held = null ? nullptr : static_cast<double*>(qwstg_alc(s->storage, sizeof(double), s->lvalue_pool));
    if (held)
        *held = value;
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(held), static_cast<unsigned short>(OT_FLAGS_APART | (held ? 0 : OT_FLAG_NULL)),
                         OT_TYPE_DOUBLE};
    if (ob_set_field(s, message, FN_MSG_FIELD_NUMBER_PARM, &node) != 0 && held)
        qwstg_fee(s->storage, held);
}

void set_object(obthis* s, OB_RTINST* message, OB_RTINST* object, bool null)
{
    ob_set_obinst_field(s, message, FN_MSG_FIELD_OBJECT_PARM, object);
    if (null) {
        if (OT_DATA_NODE* field = ob_get_field_data(s, message, FN_MSG_FIELD_OBJECT_PARM))
            field->flags |= OT_FLAG_NULL;
    }
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

void QWAPI FN_MessageClearParms(obthis* s)
{
    OB_RTINST* message = message_object(s);
    if (!message)
        return;
    set_text(s, message, "", false);
    set_number(s, message, 0.0, false);
    set_object(s, message, nullptr, false);
}

long QWAPI FN_MessageSetParm(obthis* s, OT_DATA_NODE* value)
{
    OB_RTINST* message = message_object(s);
    if (!message || !value)
        return 0;
    if (ot_node_is_null(value)) {
        set_text(s, message, nullptr, true);
        set_number(s, message, 0.0, true);
        set_object(s, message, nullptr, true);
        return 1;
    }
    if (value->type == OT_TYPE_STRING) {
        set_text(s, message, static_cast<const char*>(ot_get_valptr(s, value)), false);
        set_number(s, message, 0.0, false);
        set_object(s, message, nullptr, false);
        return 1;
    }
    if (is_number_type(value->type)) {
        set_text(s, message, "", false);
        set_number(s, message, ot_get_double_value(s, value), false);
        set_object(s, message, nullptr, false);
        return 1;
    }
    if (ot_type_is_class(value->type) && !ot_node_is_array(value)) {
        set_text(s, message, "", false);
        set_number(s, message, 0.0, false);
        set_object(s, message, static_cast<OB_RTINST*>(ot_node_ptr(value)), false);
        return 1;
    }
    return 0;
}

}  // extern "C"
