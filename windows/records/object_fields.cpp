// The object fields the window layer reads and writes itself (a window's handle in field 0, the
// Message object's long parameter): through the instance's field operations, firing no window
// update.
#include "windows/windowlayer.h"

#include "interpreter/interpreter.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {
constexpr unsigned short kLongInline = 0x1D00; // a 32-bit value held in the data word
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
    node->data = static_cast<unsigned long>(value);
    node->flags = static_cast<unsigned short>(kLongInline | (node->flags & ~(kLongInline | OT_FLAG_NULL)));
}

}  // namespace qw::windows
