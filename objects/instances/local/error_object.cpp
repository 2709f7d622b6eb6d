// The application's global error object: the object held in the global variable "error", which the
// SystemError event reads. The unhandled-error path fills it from an error record; the current
// error of a session is read back from it.
// Relies on the types layer's global lookup and the field interface of the local objects.
#include "objects/instances/local/local.h"

namespace {

constexpr const char* kErrorVariable = "error";

// Field indexes of the system error class.
enum { kNumber = 1, kText = 2, kWindow = 3, kObject = 4, kRoutine = 5, kLine = 6 };

// The object of the variable, when it has the error class's fields.
OB_RTINST* error_object(obthis* s)
{
    OT_DATA_NODE* variable = ob_get_global_var_data(s, kErrorVariable);
    if (!variable || ot_node_is_null(variable) || !variable->data)
        return nullptr;
    auto* object = static_cast<OB_RTINST*>(ot_node_ptr(variable));
    return ob_checked_field_data(object, kLine) ? object : nullptr;
}

// The field takes over a copy of the text; a null text stores an empty string, as the SystemError
// event reads every field as text.
bool set_text(obthis* s, OB_RTINST* object, unsigned long field, const char* text)
{
    char* copy = ob_dup_string(s, text ? text : "");
    if (!copy)
        return false;
    ob_set_ptr_field(s, object, field, copy);
    return true;
}

}  // namespace

long ob_set_error_object(obthis* s, const OB_ERROR_OBJECT_FIELDS* fields)
{
    try {
        OB_RTINST* object = s && fields ? error_object(s) : nullptr;
        if (!object)
            return 0;
        ob_set_int_field(s, object, kNumber, fields->number);
        ob_set_int_field(s, object, kLine, fields->line);
        bool ok = set_text(s, object, kText, fields->text);
        ok = set_text(s, object, kWindow, fields->window) && ok;
        ok = set_text(s, object, kObject, fields->object) && ok;
        ok = set_text(s, object, kRoutine, fields->routine) && ok;
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

long ob_get_error_object(obthis* s, OB_ERROR_OBJECT_FIELDS* fields)
{
    try {
        OB_RTINST* object = s && fields ? error_object(s) : nullptr;
        if (!object)
            return 0;
        fields->number = ob_get_int_field(s, object, kNumber);
        fields->text = static_cast<const char*>(ob_get_ptr_field(s, object, kText));
        fields->window = static_cast<const char*>(ob_get_ptr_field(s, object, kWindow));
        fields->object = static_cast<const char*>(ob_get_ptr_field(s, object, kObject));
        fields->routine = static_cast<const char*>(ob_get_ptr_field(s, object, kRoutine));
        fields->line = ob_get_int_field(s, object, kLine);
        return 1;
    } catch (...) {
        return 0;
    }
}
