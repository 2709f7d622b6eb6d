// The OLE control object's entries for the grid engine's OLE objects: a method called through
// the grid's dot notation (Activate, Copy, DoVerb, UpdateLinksDialog) with the script's
// arguments, and the four properties the control answers for a grid (ClassLongName,
// ClassShortName, LinkItem, ObjectData). Both read their arguments from the session's frame.
#include <string.h>

#include "objects/objects.h"
#include "ole/control.h"

namespace qw::ole {
namespace {

constexpr unsigned short kEnumeratedType = 0x403E;
constexpr int kActivatePrimary = 7, kActivateVerb = 6;

long ReturnInteger(obthis* s, long value)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value) & 0xFFFF, static_cast<unsigned short>(OT_FLAGS_INLINE16),
                         OT_TYPE_INT};
    ot_set_return_val(s, &node);
    return 1;
}

long ReturnText(obthis* s, char* text)
{
    if (!text)
        return 0;
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(text), static_cast<unsigned short>(OT_FLAGS_APART),
                         OT_TYPE_STRING};
    ot_set_return_val(s, &node);
    return 1;
}

// An activation record as a grid's OLE object is activated: its own window and rectangle.
QWROIACTIVATION ActivationOf(Control* c, int kind)
{
    QWROIACTIVATION a{};
    a.kind = kind;
    c->Ask(&IROIControlSite::Window, &a.parent);
    c->Ask(&IROIControlSite::Rectangle, &a.rect);
    return a;
}

long InvokeMethod(Control* c, obthis* s)
{
    OT_DATA_NODE* name_node = ot_get_next_evaled_arg(s);
    if (!name_node || ot_node_is_null(name_node) || name_node->type != OT_TYPE_STRING)
        return 0;
    const char* name = ot_get_string_value(s, name_node);
    int null = 0;
    const unsigned long count = ot_get_ulongarg(s, &null);
    OB_NARRAY* arguments = nullptr;
    if (count > 0) {
        OT_DATA_NODE* array = ot_get_next_evaled_arg_no_convert(s);
        arguments = array && ot_node_is_array(array) ? static_cast<OB_NARRAY*>(ot_node_ptr(array)) : nullptr;
        if (!arguments)
            return 0;
    }
    auto first = [&](unsigned short* type) -> OT_DATA_NODE* {
        return arguments ? ob_array_index(s, arguments, 1, type) : nullptr;
    };
    long r = 0;
    if (!name) {
        r = 0;
    } else if (lstrcmpiA(name, "Activate") == 0) {
        QWROIACTIVATION a = ActivationOf(c, kActivatePrimary);
        if (count > 0) {
            OT_DATA_NODE* kind = first(nullptr);
            if (!kind || kind->type != kEnumeratedType)
                return 0;
            a.kind = static_cast<int>(static_cast<short>(kind->data & 0xFFFF));
        }
        r = c->Activate(&a);
    } else if (lstrcmpiA(name, "Copy") == 0) {
        if (count != 0)
            return 0;
        r = c->ClipboardCopy();
    } else if (lstrcmpiA(name, "DoVerb") == 0) {
        OT_DATA_NODE* verb = count > 0 ? first(nullptr) : nullptr;
        if (!verb || ot_node_is_null(verb) ||
            (verb->type != OT_TYPE_INT && verb->type != OT_TYPE_LONG && verb->type != OT_TYPE_UINT &&
             verb->type != OT_TYPE_ULONG))
            return 0;
        QWROIACTIVATION a = ActivationOf(c, kActivateVerb);
        a.verb = static_cast<int16_t>(verb->data & 0xFFFF);
        r = c->Activate(&a);
    } else if (lstrcmpiA(name, "UpdateLinksDialog") == 0) {
        if (count != 0)
            return 0;
        r = c->UpdateLinksDialog();
    }
    return ReturnInteger(s, r);
}

long GetProperty(Control* c, obthis* s, const char* name)
{
    char* text = nullptr;
    if (lstrcmpiA(name, "ClassLongName") == 0)
        return c->ClassName(s, USERCLASSTYPE_FULL, &text) == 0 ? ReturnText(s, text) : 0;
    if (lstrcmpiA(name, "ClassShortName") == 0)
        return c->ClassName(s, USERCLASSTYPE_SHORT, &text) == 0 ? ReturnText(s, text) : 0;
    if (lstrcmpiA(name, "LinkItem") == 0)
        return c->LinkItem(s, &text) == 0 ? ReturnText(s, text) : 0;
    if (lstrcmpiA(name, "ObjectData") == 0) {
        void* blob = nullptr;
        if (c->GetObjectData(s, &blob) != 0)
            return 0;
        OT_DATA_NODE node = {reinterpret_cast<unsigned long>(blob), static_cast<unsigned short>(OT_FLAGS_APART),
                             OT_TYPE_BLOB};
        ot_set_return_val(s, &node);
        return 1;
    }
    return 0;
}

} // namespace

long InvokeQWMethodRow(void* control, obthis* s)
{
    Control* c = ControlOf(control);
    return c && s ? InvokeMethod(c, s) : 0;
}

long GetPropertyForRFRow(void* control, obthis* s, const char* name)
{
    Control* c = ControlOf(control);
    return c && s && name ? GetProperty(c, s, name) : 0;
}

} // namespace qw::ole
