// The control table's built-in rows: each export's work on the OLE control object and its
// packed result. A pointer that names no live control of the calling thread counts as null
// (-4008); an operation's failure r becomes (r << 16) | the script code of the export's table,
// 0xFFF7 unless the export names another; the raw exports answer r itself.
#include <string.h>

#include <initializer_list>
#include <utility>

#include "ole/control.h"
#include "ole/control_rows.h"
#include "ole/type_enumeration.h"

namespace qw::ole {
namespace {

using Low = std::pair<long, uint16_t>;

int Packed(long r, std::initializer_list<Low> lows = {})
{
    if (r == 0)
        return 0;
    uint16_t low = QWROI_FAILED;
    for (const Low& l : lows)
        if (l.first == r)
            low = l.second;
    return QWROI_PACK(r, low);
}

constexpr Low kNoObjectLow{kCtlNoObject, 0xFFFF};

// The shown cursor for the length of an export that says it waits.
class Wait {
public:
    Wait() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~Wait() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

// A flag reader: out set to 0 first, the control's answer packed.
template <long (Control::*op)(int*)>
int QWAPI FlagRow(void* control, int* out)
{
    if (out)
        *out = 0;
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    return Packed((c->*op)(out));
}

int QWAPI Create(QWROIINITINFO* info, void** out)
{
    if (out)
        *out = nullptr;
    if (!info || !out)
        return Packed(kCtlNull);
    if (!CurrentApplication()) {
        const long a = QWROI_Init();
        if (a != 0)
            return QWROI_PACK(a, 0xFF9D);
    }
    Control* c = nullptr;
    const long r = Control::Make(info, &c);
    if (r != 0)
        return Packed(r);
    *out = c;
    return 0;
}

int QWAPI Destroy(void* control)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    c->DropReference();
    return 0;
}

int QWAPI SetSite(void* control, IROIControlSite* site)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->SetIROIClientSite(site)) : Packed(kCtlNull);
}

int QWAPI GetSite(void* control, IROIControlSite** out)
{
    if (out)
        *out = nullptr;
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    if (c->site) {
        c->site->AddRef();
        *out = c->site;
    }
    return 0;
}

int QWAPI SetIsDropTarget(void* control, int flag)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    const int next = flag ? 1 : 0;
    if (next == c->drop_target)
        return 0;
    c->drop_target = next;
    return Packed(c->OnSetIsDropTarget());
}

int QWAPI SetDisplayType(void* control, int type)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->SetDisplayType(type) : kCtlNull);
}

int QWAPI SetContentsAllowed(void* control, int kinds)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    c->contents_allowed = kinds;
    return 0;
}

int QWAPI SetLinkUpdateOptions(void* control, int option)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    c->link_update = option;
    return 0;
}

int QWAPI SetSizeMode(void* control, int mode)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    c->size_mode = mode;
    c->Repaint();
    return 0;
}

int QWAPI GetDisplayType(void* control, int* out)
{
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    *out = c->display_type;
    return 0;
}

int QWAPI GetContentsAllowed(void* control, int* out)
{
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    *out = c->contents_allowed;
    return 0;
}

int QWAPI GetLinkUpdateOptions(void* control, int* out)
{
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    *out = c->link_update;
    return 0;
}

int QWAPI Insert(void* control, QWROIINSERT* record)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    if (!record)
        return Packed(-4095, {{-4095, 0xFFFE}});
    const long r = c->Insert(record);
    if (r == 1)
        return 1;  // the user cancelled the dialog
    return Packed(r, {{-4095, 0xFFFE}, {-4094, 0xFFFF}});
}

int QWAPI InsertClass(void* control, QWROIINSERTCLASS* record)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    Wait wait;
    return Packed(c->InsertClass(record), {{kCtlInsertClassFailed, 0xFFFF}});
}

int QWAPI Activate(void* control, QWROIACTIVATION* record)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    Wait wait;
    return Packed(c->Activate(record), {{kCtlVerbNotImplemented, 0xFFFD},
                                        {kCtlVerbNotAvailable, 0xFFFC},
                                        {kCtlVerbLinkClass, 0xFFFE},
                                        {kCtlVerbFailed, 0xFFFB},
                                        kNoObjectLow});
}

int QWAPI Clear(void* control)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    Wait wait;
    return Packed(c->Clear(true));
}

int QWAPI SetDisplayName(void* control, const char* text)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->SetDisplayName(text)) : kCtlNull;
}

int QWAPI SetBinary(void* control, const void* blob)
{
    Control* c = ControlOf(control);
    if (!c)
        return kCtlNull;
    if (!blob)
        return kCtlNoBlob;
    return static_cast<int>(c->CreateFromBlob(blob));
}

int QWAPI GetBinary(void* control, QWROIBINARY* record)
{
    if (record)
        memset(record, 0, sizeof *record);
    Control* c = ControlOf(control);
    if (!c)
        return kCtlNull;
    if (!record)
        return kCtlNoBlob;
    HGLOBAL memory = nullptr;
    const long r = c->GetBinary(&memory);
    if (r != 0)
        return static_cast<int>(r);
    record->memory = memory;
    record->data = GlobalLock(memory);
    record->size = static_cast<uint32_t>(GlobalSize(memory));
    return 0;
}

// The flag stands where the other entries take the control.
int QWAPI FreeBinary(void* flag, QWROIBINARY* record)
{
    if (!flag)
        return kCtlNull;
    if (!record)
        return kCtlNoBlob;
    if (!record->memory)
        return 0;
    if (record->data)
        GlobalUnlock(record->memory);
    GlobalFree(record->memory);
    record->memory = nullptr;
    record->data = nullptr;
    record->size = 0;
    return 0;
}

int QWAPI HasBinary(void* control, int* out)
{
    if (!out)
        return kCtlNoBlob;
    *out = 0;
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->HasBinary(out)) : kCtlNull;
}

int QWAPI Show(void* control, const QWROI_DRAW_RECORD* record)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->Show(record) : kCtlNull);
}

int QWAPI GetDataObject(void* control, IDataObject** out)
{
    if (out)
        *out = nullptr;
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    return Packed(c->GetDataObject(out), {{-4096, 0xFFFF}});
}

int QWAPI SaveSameStorage(void* control, int flag)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull, {{kCtlNull, 0xFFFF}});
    Wait wait;
    return Packed(c->Save(flag), {kNoObjectLow, {kCtlNull, 0xFFFF}});
}

int QWAPI Save(void* control) { return SaveSameStorage(control, 1); }

int QWAPI InPlaceDeactivate(void* control)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->InPlaceDeactivate(0) : kCtlNull);
}

int QWAPI InPlaceWindowActivated(void* control, int frame, int activate)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->InPlaceWindowActivated(frame, activate) : kCtlNull);
}

int QWAPI InPlaceResizeBorder(void* control, int frame, RECT* rect)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->InPlaceResizeBorder(frame, rect) : kCtlNull);
}

int QWAPI InPlaceSetObjectRects(void* control, RECT* position, RECT* clip)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->InPlaceSetObjectRects(position, clip) : kCtlNull);
}

int QWAPI InPlaceTranslateAccel(void* control, MSG* message)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->InPlaceTranslateAccel(message)) : 0;
}

int QWAPI PointInIPWindow(void* control, int x, int y)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->PointInIPWindow(x, y)) : 0;
}

int QWAPI AddVerbsToMenu(void* control, void* record)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    if (!record)
        return Packed(kCtlNoObject, {kNoObjectLow});
    Wait wait;
    return Packed(c->AddVerbsToMenu(static_cast<const VerbMenu*>(record)), {kNoObjectLow});
}

int QWAPI Select(void* control, void* record)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull, {{kCtlNull, 0xFFFF}});
    if (!record)
        return Packed(kCtlNoObject, {kNoObjectLow});
    return Packed(c->Select(static_cast<const VerbMenu*>(record)), {kNoObjectLow, {kCtlNull, 0xFFFF}});
}

int QWAPI AttributeChanged(void* control, int attribute)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->AttributeChanged(attribute)) : 0;
}

int QWAPI WindowAttributeChanged(void* control, int attribute)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->WindowAttributeChanged(attribute)) : 0;
}

int QWAPI DisplayAsDefault(void* control, int flag)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->DisplayAsDefault(flag)) : 0;
}

int QWAPI FreezeEvents(void* control, int flag)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->FreezeEvents(flag)) : kCtlNull;
}

int QWAPI EatsEscape(void* control, int* out)
{
    Control* c = ControlOf(control);
    if (!c || !out)
        return kCtlNull;
    return static_cast<int>(c->EatsEscape(out));
}

int QWAPI EatsReturn(void* control, int* out)
{
    Control* c = ControlOf(control);
    if (!c || !out)
        return kCtlNull;
    return static_cast<int>(c->EatsReturn(out));
}

int QWAPI GetInvisibleAtRuntime(void* control, int* out)
{
    if (out)
        *out = 0;
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    return Packed(c->GetInvisibleAtRuntime(out), {kNoObjectLow});
}

int QWAPI GetDispatcher(void* control, void** out)
{
    if (out)
        *out = nullptr;
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    *out = c->dispatcher;
    return 0;
}

int QWAPI GetDispatchObInst(void* control, obthis* s, OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    Control* c = ControlOf(control);
    if (!c || !out)
        return Packed(kCtlNull);
    if (long r = c->UpdateDispatcher(); r != 0)
        return Packed(r);
    const long made = QWROI_DispatcherCreateObInst(c->dispatcher, s, out);
    return made == 0 ? 0 : static_cast<int>(made);
}

int QWAPI SetNotify(void* control, QWROI_NOTIFY_CALLBACK callback, void* word)
{
    Control* c = ControlOf(control);
    if (!c)
        return kCtlNull;
    c->callback = callback;
    c->callback_word = word;
    return 0;
}

int QWAPI TranslateAccelerator(void* control, MSG* message)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->TranslateAccelerator(message)) : 0;
}

int QWAPI UserClassName(void* control, char* buffer, int size)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->UserClassName(buffer, size)) : kCtlNull;
}

int QWAPI GetIUnknown(void* control, IUnknown** out)
{
    if (out)
        *out = nullptr;
    Control* c = ControlOf(control);
    if (!c || !out)
        return kCtlNull;
    return static_cast<int>(c->GetIUnknown(out));
}

int QWAPI BrowseClass(void* control, HWND owner)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    return Packed(c->BrowseClass(owner), {kNoObjectLow});
}

// The request is the type enumeration's own (type_enumeration.h).
int QWAPI EnumSyntax(void* control, void* request)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    if (!request)
        return Packed(kCtlNoObject, {kNoObjectLow});
    return Packed(c->EnumSyntax(static_cast<EnumRequest*>(request)), {kNoObjectLow});
}

int QWAPI ListBox(void* control, QWROI_LISTBOX_INFO* record)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    if (!record)
        return Packed(kCtlNoObject, {kNoObjectLow});
    return Packed(c->ListBox(record), {kNoObjectLow});
}

int QWAPI DoVerb(void* control, int verb)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->DoVerb(verb) : kCtlNull);
}

int QWAPI UIActivate(void* control)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->DoVerb(OLEIVERB_UIACTIVATE) : kCtlNull);
}

int QWAPI UIDeactivate(void* control)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->UIDeactivate() : kCtlNull);
}

int QWAPI ExtentChanged(void* control, int flag)
{
    Control* c = ControlOf(control);
    return Packed(c ? c->SetExtentChanged(flag) : kCtlNull);
}

// 1 when the message was reflected to the in-place window and consumed.
int QWAPI ReflectMessage(void* control, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    LRESULT ignored = 0;
    if (!result)
        result = &ignored;
    *result = 0;
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->ReflectMessage(window, message, wparam, lparam, result)) : 0;
}

int QWAPI Open(void* control, QWROIOPEN* record)
{
    Control* c = ControlOf(control);
    if (!c || !record)
        return Packed(kCtlNull);
    Wait wait;
    return Packed(c->Open(record), {{-4126, 0xFFFF}, {-4057, 0xFFFF}, {-4071, 0xFFFE}});
}

int QWAPI SaveAs(void* control, QWROISAVEAS* record)
{
    Control* c = ControlOf(control);
    if (!c || !record)
        return Packed(kCtlNull);
    Wait wait;
    return Packed(c->SaveAs(record), {kNoObjectLow, {-4100, 0xFFFD}, {-4099, 0xFFFC}, {-4059, 0xFFFE}});
}

// Cut and copy: nothing there is -1, a null control -9, any other failure -2.
template <long (Control::*op)()>
int QWAPI CopyRow(void* control)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    Wait wait;
    const long r = (c->*op)();
    if (r == 0 || r == kCtlNoObject)
        return Packed(r, {kNoObjectLow});
    return QWROI_PACK(r, 0xFFFE);
}

template <long (Control::*op)()>
int QWAPI PasteRow(void* control)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    Wait wait;
    return Packed((c->*op)(), {{kCtlCannotPaste, 0xFFFF}});
}

int QWAPI ClipboardPasteSpecial(void* control, HWND* owner)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    Wait wait;
    const long r = c->ClipboardPasteSpecial(owner);
    if (r == 1)
        return 1;  // cancelled
    return Packed(r, {{-4111, 0xFFFF}, {kCtlCannotPaste, 0xFFFF}});
}

// The high half keeps the low 16 bits of 4001 (cancelled) and 4002 (moved) too.
int QWAPI DoDragDrop(void* control)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    const long r = c->DoDragDrop();
    if (r == 4001)
        return QWROI_PACK(r, 1);
    if (r == 4002)
        return QWROI_PACK(r, 2);
    return Packed(r, {kNoObjectLow});
}

int QWAPI RunHelp(void* control, HWND owner)
{
    Control* c = ControlOf(control);
    return c ? static_cast<int>(c->RunHelp(owner)) : kCtlNull;
}

int QWAPI InsertFromDialogResult(void* control, void* result, void* request)
{
    Control* c = ControlOf(control);
    if (!c)
        return Packed(kCtlNull);
    return Packed(c->InsertFromDialogResult(static_cast<const QWROI_OLEUIINSERTOBJECT*>(result),
                                            static_cast<EnumRequest*>(request)));
}

int QWAPI InvokeQWMethod(void* control, obthis* s) { return static_cast<int>(InvokeQWMethodRow(control, s)); }

int QWAPI GetPropertyForRF(void* control, obthis* s, const char* name)
{
    return static_cast<int>(GetPropertyForRFRow(control, s, name));
}

} // namespace

const QWROI_CONTROL_TABLE& BuiltinControlRows()
{
    static const QWROI_CONTROL_TABLE rows = [] {
        QWROI_CONTROL_TABLE t{};
        t.Create = Create;
        t.Destroy = Destroy;
        t.SetIROIClientSite = SetSite;
        t.SetIsDropTarget = SetIsDropTarget;
        t.SetDisplayType = SetDisplayType;
        t.SetContentsAllowed = SetContentsAllowed;
        t.SetLinkUpdateOptions = SetLinkUpdateOptions;
        t.Insert = Insert;
        t.InsertClass = InsertClass;
        t.Activate = Activate;
        t.Clear = Clear;
        t.SetDisplayName = SetDisplayName;
        t.SetBinary = SetBinary;
        t.GetBinary = GetBinary;
        t.FreeBinary = FreeBinary;
        t.HasBinary = HasBinary;
        t.Show = Show;
        t.sysGetOleIDataObject = GetDataObject;
        t.SaveSameStorage = SaveSameStorage;
        t.InPlaceDeactivate = InPlaceDeactivate;
        t.InPlaceWindowActivated = InPlaceWindowActivated;
        t.InPlaceResizeBorder = InPlaceResizeBorder;
        t.PointInIPWindow = PointInIPWindow;
        t.GetIsOCX = FlagRow<&Control::GetIsOCX>;
        t.AddVerbsToMenu = AddVerbsToMenu;
        t.AttributeChanged = AttributeChanged;
        t.CanPaste = FlagRow<&Control::CanPaste>;
        t.CanPasteLink = FlagRow<&Control::CanPasteLink>;
        t.CanPasteSpecial = FlagRow<&Control::CanPasteSpecial>;
        t.GetIROIControlSite = GetSite;
        t.DisplayAsDefault = DisplayAsDefault;
        t.GetInvisibleAtRuntime = GetInvisibleAtRuntime;
        t.EatsEscape = EatsEscape;
        t.EatsReturn = EatsReturn;
        t.FreezeEvents = FreezeEvents;
        t.GetDispatcher = GetDispatcher;
        t.GetDispatchObInst = GetDispatchObInst;
        t.GetDisplayType = GetDisplayType;
        t.GetContentsAllowed = GetContentsAllowed;
        t.GetLinkUpdateOptions = GetLinkUpdateOptions;
        t.GetIsButton = FlagRow<&Control::GetIsButton>;
        t.GetOKToSetFocus = FlagRow<&Control::GetOKToSetFocus>;
        t.GetIsExclusive = FlagRow<&Control::GetIsExclusive>;
        t.GetIsTriState = FlagRow<&Control::GetIsTriState>;
        t.InPlaceSetObjectRects = InPlaceSetObjectRects;
        t.InPlaceTranslateAccel = InPlaceTranslateAccel;
        t.Select = Select;
        t.Save = Save;
        t.SetSizeMode = SetSizeMode;
        t.SetNotify = SetNotify;
        t.TranslateAccelerator = TranslateAccelerator;
        t.WindowAttributeChanged = WindowAttributeChanged;
        t.UserClassName = UserClassName;
        t.GetIUnknown = GetIUnknown;
        t.BrowseClass = BrowseClass;
        t.EnumSyntax = EnumSyntax;
        t.ListBox = ListBox;
        t.DoVerb = DoVerb;
        t.UIActivate = UIActivate;
        t.UIDeactivate = UIDeactivate;
        t.ExtentChanged = ExtentChanged;
        t.ReflectMessage = ReflectMessage;
        t.InvokeQWMethod = InvokeQWMethod;
        t.GetPropertyForRF = GetPropertyForRF;
        t.Open = Open;
        t.SaveAs = SaveAs;
        t.ClipboardCut = CopyRow<&Control::ClipboardCut>;
        t.ClipboardCopy = CopyRow<&Control::ClipboardCopy>;
        t.ClipboardPaste = PasteRow<&Control::ClipboardPaste>;
        t.ClipboardPasteLink = PasteRow<&Control::ClipboardPasteLink>;
        t.ClipboardPasteSpecial = ClipboardPasteSpecial;
        t.DoDragDrop = DoDragDrop;
        t.RunHelp = RunHelp;
        t.InsertFromDialogResult = InsertFromDialogResult;
        return t;
    }();
    return rows;
}

} // namespace qw::ole
