// The OLE control class's built-ins that work on the control object itself: the native control
// is taken from field 12 of the object they are called on; texts and blobs are made in the
// session; the format argument of the data routines is a clipboard format (null or an empty
// text CF_TEXT, a text registered by name, else a number).
#include "ole/control_sys_builtins.h"

#include "objects/instances/local/local.h"
#include "ole/control.h"
#include "ole/ole.h"

using namespace qw::ole;

namespace {

// Each exported routine finds the native control, takes its script arguments, runs one operation
// of Control and hands the outcome back. Arguments come from a cursor that each read moves on, so
// the reads stand in script order, and routines with arguments make all their reads before they
// test for a missing control. There are two levels of answer: the C++ result 1 or 0 goes to the
// interpreter, while the data, pointer and dialog routines also set a script integer of 0 or a
// negative code. Results that are texts or blobs travel as return nodes or through a by-reference
// argument's pack.
constexpr unsigned long kNativeControlField = 12;
constexpr long kFailed = -1, kOtherFailure = -9;

// Two lookups in turn: the pointer kept in the object's field, then the window layer's record.
// Null means that there is no current object or that neither lookup found a control.
Control* NativeControl(obthis* s)
{
    OB_RTINST* object = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &object, &null);
    if (null || !object)
        return nullptr;
    OT_DATA_NODE* field = ob_get_field_data(s, object, kNativeControlField);
    if (Control* c = field ? ControlOf(reinterpret_cast<void*>(field->data)) : nullptr)
        return c;
    // A control whose object was attached after its window was made: the window layer's record.
    return ControlOf(fnOleControlOfInstance(s, object));
}

long ReturnInteger(obthis* s, long value)
{
    // The node is a 16-bit inline integer, so the value is cut to its low word: -1 is stored as
    // 0xFFFF and -9 as 0xFFF7.
    OT_DATA_NODE node = {static_cast<unsigned long>(value) & 0xFFFF, static_cast<unsigned short>(OT_FLAGS_INLINE16),
                         OT_TYPE_INT};
    ot_set_return_val(s, &node);
    return 1;
}

/* The operation's text, read after the operation ran (its result is the first argument). */
long ReturnText(obthis* s, long result, char* const* made)
{
    // The caller passes the address of its pointer because C++ leaves the order of argument
    // evaluation open: a pointer passed by value could be read before the operation had filled it.
    char* text = *made;
    if (result != 0 || !text)
        return 0;
    // The node carries the pointer itself; no copy of the text is made here.
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(text), static_cast<unsigned short>(OT_FLAGS_APART),
                         OT_TYPE_STRING};
    ot_set_return_val(s, &node);
    return 1;
}

// Takes one argument off the cursor, so it must be called exactly where the format stands in the
// argument list.
UINT Format(obthis* s)
{
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node))
        return CF_TEXT;
    if (node->type == OT_TYPE_STRING) {
        const char* name = static_cast<const char*>(ot_node_ptr(node));
        return name && name[0] ? RegisterClipboardFormatA(name) : CF_TEXT;
    }
    // Clipboard formats fit in 16 bits; registered ones lie from 0xC000 to 0xFFFF, so the mask
    // also drops a sign extension.
    return static_cast<UINT>(node->data & 0xFFFF);
}

/* The by-reference argument's pack, or null when it is not a reference. */
OT_REFPAK* Reference(obthis* s, OT_DATA_NODE** node)
{
    *node = ot_get_next_lvalue_arg(s, nullptr);
    return *node && ot_node_is_byref(*node) ? static_cast<OT_REFPAK*>(ot_node_ptr(*node)) : nullptr;
}

} // namespace

extern "C" {

long QWAPI QWROI_ControlsysGetClassShortName(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    char* text = nullptr;
    // Without a control the operation does not run and no return value is set.
    return c ? ReturnText(s, c->ClassName(s, USERCLASSTYPE_SHORT, &text), &text) : 0;
}

long QWAPI QWROI_ControlsysGetClassLongName(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    char* text = nullptr;
    return c ? ReturnText(s, c->ClassName(s, USERCLASSTYPE_FULL, &text), &text) : 0;
}

long QWAPI QWROI_ControlsysGetDocFileName(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    char* text = nullptr;
    return c ? ReturnText(s, c->GetDocFileName(s, &text), &text) : 0;
}

long QWAPI QWROI_ControlsysGetLinkItem(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    char* text = nullptr;
    return c ? ReturnText(s, c->LinkItem(s, &text), &text) : 0;
}

long QWAPI QWROI_ControlsysGetObjectData(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    void* blob = nullptr;
    if (!c || c->GetObjectData(s, &blob) != 0 || !blob)
        return 0;
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(blob), static_cast<unsigned short>(OT_FLAGS_APART),
                         OT_TYPE_BLOB};
    ot_set_return_val(s, &node);
    return 1;
}

long QWAPI QWROI_ControlsysSetObjectData(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    OT_DATA_NODE* blob = ot_get_next_evaled_arg(s);
    if (!c || !blob || ot_node_is_null(blob))
        return 0;
    // The outcome is told by the 1 or 0 alone; no script integer is set here.
    return c->CreateFromBlob(ot_node_ptr(blob)) == 0 ? 1 : 0;
}

long QWAPI QWROI_ControlsysSetDataString(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    const UINT format = Format(s);
    OT_DATA_NODE* text = ot_get_next_evaled_arg(s);
    if (!c)
        return 0;
    // A null or missing text is passed on as an empty one, whereas the binary routine answers -1
    // for a null blob.
    const char* value = text && !ot_node_is_null(text) ? static_cast<const char*>(ot_node_ptr(text)) : "";
    return ReturnInteger(s, c->SetDataString(format, value ? value : "") == 0 ? 0 : kFailed);
}

long QWAPI QWROI_ControlsysSetDataBinary(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    const UINT format = Format(s);
    OT_DATA_NODE* blob = ot_get_next_evaled_arg(s);
    if (!c)
        return 0;
    if (!blob || ot_node_is_null(blob))
        return ReturnInteger(s, kFailed);
    return ReturnInteger(s, c->SetDataBinary(format, ot_node_ptr(blob)) == 0 ? 0 : kFailed);
}

long QWAPI QWROI_ControlsysGetDataString(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    const UINT format = Format(s);
    OT_DATA_NODE* node = nullptr;
    OT_REFPAK* pack = Reference(s, &node);
    if (!c)
        return 0;
    char* text = nullptr;
    // An argument not passed by reference fails before the control is asked. On any failure the
    // script's variable keeps its value.
    if (!pack || c->GetDataString(s, format, &text) != 0 || !text)
        return ReturnInteger(s, kFailed);
    ot_assign_ref_string(s, pack, text, 0);
    return ReturnInteger(s, 0);
}

long QWAPI QWROI_ControlsysGetDataBinary(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    const UINT format = Format(s);
    OT_DATA_NODE* node = nullptr;
    OT_REFPAK* pack = Reference(s, &node);
    if (!c)
        return 0;
    void* blob = nullptr;
    if (!pack || c->GetDataBinary(s, format, &blob) != 0 || !blob)
        return ReturnInteger(s, kFailed);
    ot_assign_ref_blob(s, pack, blob, 0);
    return ReturnInteger(s, 0);
}

long QWAPI QWROI_ControlsysGetNativePointer(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    OT_DATA_NODE* node = nullptr;
    OT_REFPAK* pack = Reference(s, &node);
    if (!c)
        return 0;
    IUnknown* pointer = nullptr;
    if (!pack || c->HandOutNativePointer(&pointer) != 0 || !pointer)
        return ReturnInteger(s, kFailed);
    // The script holds the interface pointer as a plain unsigned long, the form
    // ReleaseNativePointer takes back.
    ot_assign_ref_ulong(s, pack, reinterpret_cast<unsigned long>(pointer), 0);
    return ReturnInteger(s, 0);
}

long QWAPI QWROI_ControlsysReleaseNativePointer(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    OT_DATA_NODE* node = nullptr;
    OT_REFPAK* pack = Reference(s, &node);
    if (!c)
        return 0;
    // Both are needed: the target gives the number to release, the pack is the way to clear the
    // variable afterwards.
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target)
        return ReturnInteger(s, kFailed);
    // Zero counts as already released, so a second call after a successful one answers 0 again.
    if (target->data == 0)
        return ReturnInteger(s, 0);
    if (c->ReleaseNativePointer(target->data) != 0)
        return ReturnInteger(s, kFailed);
    // The variable is zeroed after the release has succeeded; after a failure it still holds the
    // pointer.
    ot_assign_ref_ulong(s, pack, 0, 0);
    return ReturnInteger(s, 0);
}

long QWAPI QWROI_ControlsysUpdateLinksDialog(obthis* s, unsigned long)
{
    Control* c = NativeControl(s);
    if (!c)
        return 0;
    const long r = c->UpdateLinksDialog();
    // Success gives 0, kCtlNoObject gives -1, and any other result gives -9.
    return ReturnInteger(s, r == 0 ? 0 : r == kCtlNoObject ? kFailed : kOtherFailure);
}

} // extern "C"
