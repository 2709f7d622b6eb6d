// The built-in routines of the script OLE control (OLE 2 objects and ActiveX controls): activate,
// run a verb, insert (by class, from a file, through the Insert Object dialog, as a link), open and
// save in files or storage objects, the clipboard, selection and drag. Each routine reads the
// object expression and all its arguments, finds the control object behind the script object,
// fills the record its QWROI_Control* entry expects and returns the signed low half of the
// entry's packed result; -99 when there is no control object, a null result when the object or
// an argument was null. A storage named in a successful insert, open or save becomes the
// control's storage field.
#include <string.h>

#include <deque>

#include "builtins/values/builtins.h"
#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "ole/ole.h"
#include "windows/windowlayer.h"

using namespace qw::builtins;

namespace {

constexpr long kNoControl = -99;
constexpr long kActiveXNotDragged = -9;
constexpr unsigned short kActiveXClass = 16544;
constexpr unsigned long kStorageHandleField = 1;  /* the storage object's native storage */
constexpr unsigned long kControlStorageField = 25;
constexpr long kActivateVerb = 6;
constexpr long kSecuredRuntime = 20569;

/* A text argument copied into a record's 129-byte field; a longer text is cut at 128. */
void CopyText(char* field, const char* text)
{
    const size_t n = text ? strnlen(text, QWROI_NAME_SIZE - 1) : 0;
    if (n)
        memcpy(field, text, n);
    field[n] = 0;
}

/* The frame of one call: the object expression, the arguments read so far and whether any was
 * null; the control object once every argument is there. */
class Call {
public:
    explicit Call(obthis* s) : s_(s)
    {
        int null = 0;
        ot_get_curr_obinst_expr(s, &object_, &null);
        if (null || !object_)
            null_ = true;
    }
    long Integer()
    {
        int null = 0;
        const long value = ot_get_simple_intarg(s_, &null);
        null_ = null_ || null;
        return value;
    }
    const char* Text()
    {
        texts_.emplace_back(s_, true);
        NodeArg& arg = texts_.back();
        null_ = null_ || arg.null();
        return arg.null() ? "" : arg.text();
    }
    /* A storage object: its native storage (a storage object without one counts as no control). */
    void* Storage()
    {
        int null = 0;
        OB_RTINST* o = nullptr;
        ot_get_obinstarg(s_, &o, &null);
        if (null || !o) {
            null_ = true;
            return nullptr;
        }
        storage_object_ = o;
        OT_DATA_NODE* field = ob_get_field_data(s_, o, kStorageHandleField);
        void* native = field ? reinterpret_cast<void*>(field->data) : nullptr;
        if (!native)
            no_storage_ = true;
        return native;
    }
    /* A name, or with a storage overload a storage object and then the member name: the
     * storage's native storage (or null). */
    void* NameOrStorageMember(bool with_storage, char* name)
    {
        void* storage = with_storage ? Storage() : nullptr;
        CopyText(name, Text());
        return storage;
    }
    /* The control object, or null (also while anything was null). */
    void* Control() const
    {
        if (null_ || no_storage_)
            return nullptr;
        return fnOleControlOfInstance(s_, object_);
    }
    bool Null() const { return null_; }
    OB_RTINST* Object() const { return object_; }
    OB_RTINST* StorageObject() const { return storage_object_; }
    long Answer(long result) const
    {
        OT_DATA_NODE node = {static_cast<unsigned long>(static_cast<unsigned short>(result)),
                             static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null_ ? OT_FLAG_NULL : 0)), OT_TYPE_INT};
        ot_set_return_val(s_, &node);
        return 1;
    }
    /* After a successful insert, open or save: the storage the control now belongs to. */
    void KeepStorage(long result, OB_RTINST* storage) const
    {
        if (result == 0 && object_)
            ob_set_obinst_field(s_, object_, kControlStorageField, storage);
    }

private:
    obthis* s_;
    OB_RTINST* object_ = nullptr;
    OB_RTINST* storage_object_ = nullptr;
    bool null_ = false;
    bool no_storage_ = false;
    std::deque<NodeArg> texts_;  /* kept in place: each frees its text at the end of the call */
};

long Low(long packed) { return static_cast<short>(packed & 0xFFFF); }

/* Runs a filled record's entry when there is a control; a storage overload's storage becomes the
 * control's storage field after a success. */
template <typename Entry>
long WithControl(Call& c, bool with_storage, Entry entry)
{
    void* control = c.Control();
    const long result = control ? Low(entry(control)) : kNoControl;
    if (control && with_storage)
        c.KeepStorage(result, c.StorageObject());
    return c.Answer(result);
}

template <typename Entry>
long Simple(obthis* s, Entry entry)
{
    Call c(s);
    return WithControl(c, false, entry);
}

HWND FrameWindow(obthis* s)
{
    FN_RUNTIME_REC* record = qw::windows::record_of(s);
    return record ? record->frame_window : nullptr;
}

long Insert(obthis* s, unsigned long count, bool link)
{
    Call c(s);
    QWROIINSERT r = {};
    r.link = link ? 1 : 0;
    CopyText(r.file_name, c.Text());
    if (link && count >= 2)
        CopyText(r.item_name, c.Text());
    const bool with_storage = count >= (link ? 4u : 3u);
    if (with_storage)
        r.storage = c.NameOrStorageMember(true, r.member_name);
    void* control = c.Control();
    const long result = control ? Low(QWROI_ControlInsert(control, &r)) : kNoControl;
    // A file inserted without a storage leaves the control in none; a link without one keeps it.
    if (control && (with_storage || !link))
        c.KeepStorage(result, with_storage ? c.StorageObject() : nullptr);
    return c.Answer(result);
}

} // namespace

extern "C" {

long QWAPI fnActivate(obthis* s, unsigned long)
{
    Call c(s);
    const long kind = c.Integer();
    void* control = c.Control();
    return c.Answer(control ? fnOleActivateVerb(control, kind) : kNoControl);
}

long QWAPI fnOLEClear(obthis* s, unsigned long) { return Simple(s, QWROI_ControlClear); }
long QWAPI fnOLESave(obthis* s, unsigned long) { return Simple(s, QWROI_ControlSave); }
long QWAPI fnOLECopy(obthis* s, unsigned long) { return Simple(s, QWROI_ControlClipboardCopy); }
long QWAPI fnOLECut(obthis* s, unsigned long) { return Simple(s, QWROI_ControlClipboardCut); }
long QWAPI fnOLEPaste(obthis* s, unsigned long) { return Simple(s, QWROI_ControlClipboardPaste); }
long QWAPI fnPasteLink(obthis* s, unsigned long) { return Simple(s, QWROI_ControlClipboardPasteLink); }
long QWAPI fnPasteSpecial(obthis* s, unsigned long)
{
    return Simple(s, [](void* control) {
        HWND owner = nullptr;
        return QWROI_ControlClipboardPasteSpecial(control, &owner);
    });
}

long QWAPI fnOpenOle(obthis* s, unsigned long count)
{
    Call c(s);
    QWROIOPEN r = {};
    r.storage = c.NameOrStorageMember(count >= 2, r.name);
    return WithControl(c, count >= 2, [&](void* control) { return QWROI_ControlOpen(control, &r); });
}

long QWAPI fnOLESaveAs(obthis* s, unsigned long count)
{
    if (s && s->security) {
        _rt_formatted_error(s, kSecuredRuntime, "SaveAs");
        return 0;
    }
    Call c(s);
    QWROISAVEAS r = {};
    r.storage = c.NameOrStorageMember(count >= 2, r.name);
    return WithControl(c, count >= 2, [&](void* control) { return QWROI_ControlSaveAs(control, &r); });
}

long QWAPI fnDoVerb(obthis* s, unsigned long)
{
    Call c(s);
    QWROIACTIVATION a = {};
    a.kind = kActivateVerb;
    a.verb = static_cast<int16_t>(c.Integer());
    return WithControl(c, false, [&](void* control) { return QWROI_ControlActivate(control, &a); });
}

long QWAPI fnInsertClass(obthis* s, unsigned long count)
{
    Call c(s);
    QWROIINSERTCLASS r = {};
    CopyText(r.prog_id, c.Text());
    if (count >= 3)
        r.storage = c.NameOrStorageMember(true, r.member_name);
    return WithControl(c, count >= 3, [&](void* control) { return QWROI_ControlInsertClass(control, &r); });
}

long QWAPI fnInsertFile(obthis* s, unsigned long count) { return Insert(s, count, false); }
long QWAPI fnLinkTo(obthis* s, unsigned long count) { return Insert(s, count, true); }

long QWAPI fnInsertObject(obthis* s, unsigned long count)
{
    Call c(s);
    QWROIINSERT r = {};
    if (count >= 2)
        r.storage = c.NameOrStorageMember(true, r.member_name);
    return WithControl(c, count >= 2, [&](void* control) {
        r.owner = FrameWindow(s);
        return QWROI_ControlInsert(control, &r);
    });
}

long QWAPI fnSelectObject(obthis* s, unsigned long)
{
    Call c(s);
    // QWROIVERBMENU with the select flag first and all else 0.
    struct {
        int32_t select;
        int32_t rest[4];
    } r = {static_cast<int32_t>(c.Integer()), {}};
    return WithControl(c, false, [&](void* control) { return QWROI_ControlSelect(control, &r); });
}

long QWAPI fnOleDrag(obthis* s, OB_RTINST* instance)
{
    void* control = instance ? fnOleControlOfInstance(s, instance) : nullptr;
    if (!control)
        return kNoControl;
    if (ob_get_obinst_system_class(s, instance) == kActiveXClass)
        return kActiveXNotDragged;  // a control is never dragged as an OLE object
    return Low(QWROI_ControlDoDragDrop(control));
}

} // extern "C"
