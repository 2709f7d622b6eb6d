// The exception objects of runtime errors: an instance of the error class, found by name among
// the system types (and the current group's, where a test or an application declares its own),
// with the error record's text, names, line and number in its fields.
// Relies on the local objects' creation, the types layer's name lookup and the session's strings.
#include "objects/instances/local/local.h"

#include <string.h>

namespace {

// Field indexes of RuntimeError and its subclasses, and of the extension error.
enum { kFieldText = 1, kFieldWindow = 2, kFieldObject = 3, kFieldRoutine = 4, kFieldLine = 5, kFieldNumber = 6 };
enum { kFieldExtension = 7 };

void set_text(obthis* s, OB_RTINST* instance, unsigned long field, const char* text)
{
    if (!text)
        return;
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(ob_dup_string(s, text)), OT_FLAGS_APART, OT_TYPE_STRING};
    if (!value.data)
        return;
    if (instance->setField(field, &value) < 0)
        qwstg_fee(s->storage, ot_node_ptr(&value));
}

void set_long(OB_RTINST* instance, unsigned long field, long number)
{
    OT_DATA_NODE value = {static_cast<unsigned long>(number), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    instance->setField(field, &value);
}

}  // namespace

OB_RTINST* ob_new_error_exception(obthis* s, RT_ERROR_STRUCT* record, const char* class_name)
{
    try {
        if (!s || !record)
            return nullptr;
        if (!class_name)
            class_name = rt_exception_class_for(record->number);
        OB_GROUP* group = s->system_group;
        unsigned short id = group ? ob_type_reference(s, group, class_name) : OB_NO_CLASS;
        if (id == OB_NO_CLASS && (group = s->current_group))
            id = ob_type_reference(s, group, class_name);
        OB_RTINST* exception = nullptr;
        if (id == OB_NO_CLASS || ob_create_local_object(s, group, id, nullptr, &exception) != 0 || !exception)
            return nullptr;
        set_text(s, exception, kFieldText, record->text);
        set_text(s, exception, kFieldObject, record->object);
        set_text(s, exception, kFieldRoutine, record->routine);
        if (strcmp(class_name, RT_CLASS_EXTENSION_ERROR) == 0) {
            set_text(s, exception, kFieldExtension, record->window);
        } else {
            set_text(s, exception, kFieldWindow, record->window);
            set_long(exception, kFieldLine, record->line);
            set_long(exception, kFieldNumber, record->number);
        }
        return exception;
    } catch (...) {
        return nullptr;
    }
}
