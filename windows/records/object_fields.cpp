// The object fields the window layer reads and writes itself (a window's handle in field 0, the
// Message object's parameters): a local object's nodes straight from its fields, any other
// instance's through its field operations; firing no window update.
#include "windows/windowlayer.h"

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/records/object_fields.h"

namespace qw::windows {

namespace {
constexpr unsigned short kApart = 0x0D00;       // a pointer to the value

// The field's node: straight from a local object's fields, else through the instance's operation.
OT_DATA_NODE* field_node(OB_RTINST* object, unsigned long field)
{
    if (OT_DATA_NODE* image = ob_local_object_image(object))
        return image + field;
    OT_DATA_NODE* node = nullptr;
    return object && object->getFieldAddress(field, &node) == 0 ? node : nullptr;
}

}  // namespace

long object_long_field(OB_RTINST* object, unsigned long field)
{
    const OT_DATA_NODE* node = field_node(object, field);
    return !node || ot_node_is_null(node) ? 0 : static_cast<long>(node->data);
}

void set_object_long_field(OB_RTINST* object, unsigned long field, long value)
{
    set_long_node(field_node(object, field), value);
}

void set_object_long_fields(OB_RTINST* object, unsigned long first, long value, long next)
{
    if (OT_DATA_NODE* image = ob_local_object_image(object)) {
        set_long_node(image + first, value);
        set_long_node(image + first + 1, next);
        return;
    }
    set_object_long_field(object, first, value);
    set_object_long_field(object, first + 1, next);
}

void set_object_text_field(obthis* s, OB_RTINST* object, unsigned long field, char* text)
{
    if (!object) {
        qwstg_fee(s->storage, text);
        return;
    }
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(text), kApart, OT_TYPE_STRING};
    if (object->setField(field, &value) != 0)
        qwstg_fee(s->storage, text);
}

}  // namespace qw::windows

extern "C" {

const char* QWAPI FN_FieldGetAppString(obthis* s, unsigned long field)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec || !rec->running || !rec->application)
        return nullptr;
    return static_cast<const char*>(ob_get_ptr_field(s, rec->application, field));
}

}  // extern "C"
