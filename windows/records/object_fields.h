/* The object-field reader and writers of layer_state.h inline, for the roads of an event (the
 * Message object's parameters written and an object's window handle read at every event): a local
 * object's nodes read in place, any other instance through the out-of-line forms. Inside the layer
 * only. */
#ifndef QW_WINDOWS_RECORDS_OBJECT_FIELDS_H
#define QW_WINDOWS_RECORDS_OBJECT_FIELDS_H

#include "objects/instances/local/local.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

/* A field written in place as a long value; a 16-bit field (int, uint, boolean, char) keeps its
 * inline 16-bit form. */
inline void set_long_node(OT_DATA_NODE* node, long value)
{
    constexpr unsigned short kLongInline = 0x1D00;  // a 32-bit value held in the data word
    constexpr unsigned short kShortInline = 0x0500; // a 16-bit value in the data word's low half
    if (!node)
        return;
    const unsigned short type = node->type;
    const bool narrow = type == OT_TYPE_INT || type == OT_TYPE_UINT || type == OT_TYPE_BOOL || type == OT_TYPE_CHAR;
    const unsigned short style = narrow ? kShortInline : kLongInline;
    node->data = narrow ? static_cast<unsigned long>(value) & 0xFFFF : static_cast<unsigned long>(value);
    node->flags = static_cast<unsigned short>(style | (node->flags & ~(OT_STYLE_MASK | OT_FLAG_BUILT | OT_FLAG_NULL)));
}

inline long object_long_field_inline(OB_RTINST* object, unsigned long field)
{
    if (const OT_DATA_NODE* image = ob_learnt_local_object_image(object))
        return ot_node_is_null(image + field) ? 0 : static_cast<long>(image[field].data);
    return object_long_field(object, field);
}

inline void set_object_long_fields_inline(OB_RTINST* object, unsigned long first, long value, long next)
{
    if (OT_DATA_NODE* image = ob_learnt_local_object_image(object)) {
        set_long_node(image + first, value);
        set_long_node(image + first + 1, next);
        return;
    }
    set_object_long_fields(object, first, value, next);
}

}  // namespace qw::windows

#endif
