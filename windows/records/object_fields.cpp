// The object fields the window layer reads and writes itself (a window's handle in field 0, the
// Message object's long parameter): through the instance's field operations, firing no window
// update.
#include "windows/windowlayer.h"

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {
constexpr unsigned short kLongInline = 0x1D00;  // a 32-bit value held in the data word
constexpr unsigned short kShortInline = 0x0500; // a 16-bit value in the data word's low half
constexpr unsigned short kApart = 0x0D00;       // a pointer to the value
}

long object_long_field(OB_RTINST* object, unsigned long field)
{
    OT_DATA_NODE* node = nullptr;
    if (!object || object->getFieldAddress(field, &node) != 0 || !node || ot_node_is_null(node))
        return 0;
    return static_cast<long>(node->data);
}

void set_object_long_field(OB_RTINST* object, unsigned long field, long value)
{
    OT_DATA_NODE* node = nullptr;
    if (!object || object->getFieldAddress(field, &node) != 0 || !node)
        return;
    // A 16-bit field (int, uint, boolean, char) keeps its inline 16-bit form.
    const unsigned short type = node->type;
    const bool narrow = type == OT_TYPE_INT || type == OT_TYPE_UINT || type == OT_TYPE_BOOL || type == OT_TYPE_CHAR;
    const unsigned short style = narrow ? kShortInline : kLongInline;
    node->data = narrow ? static_cast<unsigned long>(value) & 0xFFFF : static_cast<unsigned long>(value);
    node->flags = static_cast<unsigned short>(style | (node->flags & ~(OT_STYLE_MASK | OT_FLAG_BUILT | OT_FLAG_NULL)));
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
