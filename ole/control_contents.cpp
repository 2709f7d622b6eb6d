// The OLE control's contents operations: an object put in (by class, from a file, from a storage
// object or a compound file, from a blob or global memory, from the clipboard), saved (into its
// storage, into a member of another storage object, into a compound file), copied to the
// clipboard, its data read and written in a clipboard format, its help file shown. Each runs the
// working steps of content_workers.cpp between the common beginning (the control cleared with
// notification, the design-mode flag refreshed, the storage object attached) and the common
// ending (host names, repaint, the site told that the contents changed).
#include <string.h>

#include <string>

#include "objects/objects.h"
#include "ole/contents_support.h"
#include "ole/control.h"
#include "ole/object_descriptor.h"
#include "ole/storage.h"
#include "ole/type_enumeration.h"

namespace qw::ole {
namespace {

// The callers fill these records as raw memory, so both sides must agree on every offset; a
// changed field or packing stops the build here instead of shifting the fields at run time.
static_assert(sizeof(QWROIINSERT) == 412, "the insert record is 412 bytes");
static_assert(sizeof(QWROIINSERTCLASS) == 262, "the insert-class record is 262 bytes");
static_assert(sizeof(QWROIOPEN) == 138, "the open record is 138 bytes");
static_assert(sizeof(QWROISAVEAS) == 133, "the save-as record is 133 bytes");

// Operations answer 0 for success, 1 for a dialog the user cancelled and a negative code for a
// failure. The script built-ins keep the signed low 16 bits of an answer, so a new code has to fit
// in a short.
constexpr long kCopyFailed = -1;
constexpr long kInsertDialogFailed = -6004;
constexpr long kClipboardRefused = -6059;
constexpr long kNoStorageForSave = -6063;
constexpr long kStorageNotOpen = -6064;
constexpr long kSubStorageFailed = -6065;
constexpr long kCopyToFailed = -6066;
constexpr long kFileCreateFailed = -6069;
constexpr long kFileCopyFailed = -6070;
constexpr long kFileCommitFailed = -6071;
constexpr long kSaveAsNameText = -4144;
constexpr long kSaveToFileNameText = -4145;
constexpr long kPasteSpecialFailed = -4111;
constexpr long kHelpFailed = -6119;
constexpr long kNoHelpFile = -6141;
constexpr long kDataNoDataObject = -6193;
constexpr long kDataGetFailed = -6194;
constexpr long kDataBinaryLock = -6189;
constexpr long kDataBinaryBlob = -6190;
constexpr long kDataStringLock = -6191;
constexpr long kDataStringAlloc = -6192;
constexpr long kSetNoDataObject = -6185;
constexpr long kSetAlloc = -6186;
constexpr long kSetLock = -6187;
constexpr long kSetFailed = -6188;
// STGM_CREATE replaces an element or file that already has the name. Structured storage demands
// STGM_SHARE_EXCLUSIVE for nested storages, which also means that a member made this way cannot be
// opened a second time while it is held.
constexpr DWORD kNewMember = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// Reads at most size bytes, so a record field filled to its last byte without a terminating zero
// is not overrun.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Runs the object for the length of a call when it is not running (an OLE 1 object excepted).
class RunningForCall {
public:
    // Keeps the bare pointer without a reference of its own: the caller must hold the object until
    // the destructor has run.
    explicit RunningForCall(IOleObject* object) : object_(object)
    {
        if (object_ && !OleIsRunning(object_)) {
            WaitCursorScope wait;
            // Stays false when the object was already running or could not be started, so the
            // destructor leaves an object that someone else started running.
            started_ = SUCCEEDED(OleRun(object_));
        }
    }
    ~RunningForCall()
    {
        // Saving if dirty keeps changes made during the call, such as data written by
        // SetDataBytes, which would be lost if the object simply closed.
        if (started_)
            ServerCall([&] { return object_->Close(OLECLOSE_SAVEIFDIRTY); });
    }

private:
    IOleObject* object_;
    bool started_ = false;
};

// Compares the last bytes without regard to case. For "guide.HLP" and ".hlp", n is 4 and the
// comparison starts at offset 9 - 4 = 5. The size test must come first, because for a shorter text
// the unsigned subtraction would wrap around.
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = strlen(tail);
    return text.size() >= n &&
           CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text.c_str() + text.size() - n,
                          static_cast<int>(n), tail, static_cast<int>(n)) == CSTR_EQUAL;
}

// The request record of the Insert Object dialog, set up as the control operations ask for it.
void PrepareDialog(QWROI_OLEUIINSERTOBJECT* d, HWND owner, int32_t pages, int32_t help, bool as_icon)
{
    memset(d, 0, sizeof *d);
    d->size = sizeof *d;
    d->owner = owner;
    // Points into the record itself, so a record copied elsewhere must have this pointer set
    // again, as ControlDialog does.
    d->file_name = d->file_name_buffer;
    d->file_name_capacity = QWROI_INSERT_NAME_SIZE;
    d->create_new = 1;
    d->display_as_icon = as_icon ? 1 : 0;
    d->reserved = 1;
    // A bit mask of the pages to offer. Insert passes the complement of hidden_pages, so 0 hidden
    // pages gives -1, all bits set, which is the value ControlDialog passes directly.
    d->pages = pages;
    d->help = help;
}

// What the user chose, with the file name as ANSI text kept in *file.
InsertChoice ChoiceOf(const QWROI_OLEUIINSERTOBJECT& d, std::string* file)
{
    InsertChoice c;
    c.create_new = d.create_new != 0;
    c.from_file = d.from_file != 0;
    c.link = d.link != 0;
    c.control = d.control != 0;
    c.id = d.class_id;
    *file = d.file_name ? AnsiText(d.file_name) : std::string();
    // The choice borrows the characters of *file, so that string must outlive the use of the
    // choice and must not be changed meanwhile. The callers declare it in the same block as the
    // CreateFromDialog call.
    c.file = file->c_str();
    c.icon = d.display_as_icon ? d.icon_picture : nullptr;
    return c;
}

}  // namespace

/* ---- the common beginning and ending */

static void CommonBeginning(Control* c, const char* member, size_t member_size, void* storage)
{
    // From here on the former object is gone and a later failure cannot bring it back. Checks that
    // should leave the control as it was, and dialogs the user may cancel, therefore belong before
    // this call.
    c->Clear(true);
    c->RefreshDesignMode();
    // A null member leaves the control's present member name alone, while an empty field replaces
    // it with an empty name.
    if (member && c->member_name)
        c->member_name->Assign(FieldText(member, member_size).c_str());
    if (storage)
        c->AttachToStorage(static_cast<Storage*>(storage));
}

// Reached after a successful creation and always answers 0, so callers can return its result as
// their own. Pasted links, Paste Special and CreateFromHGlobal pass false for host_names.
static long CommonEnding(Control* c, bool host_names)
{
    if (host_names)
        c->SetHostNames();
    c->Repaint();
    c->Ask(&IROIControlSite::ContentsChanged);
    return 0;
}

/* ---- putting an object in */

long Control::Insert(QWROIINSERT* record)
{
    if (!CurrentApplication())
        return kCtlNoRuntime;
    // A count equal to the field size means that no terminating zero was found; such a record is
    // refused before the control is touched. A count of 0 selects the dialog.
    const size_t n = strnlen(record->file_name, sizeof record->file_name);
    if (n == sizeof record->file_name)
        return -4094;
    // Left unset unless the dialog runs; the later use of it depends on the same n == 0 test, and
    // the two must stay in step.
    QWROI_OLEUIINSERTOBJECT dialog;
    if (n == 0) {
        // No file: the user chooses in the Insert Object dialog.
        PrepareDialog(&dialog, record->owner, ~record->hidden_pages, record->help, display_type == kDisplayIcon);
        const long answer = QWROI_UIInsertObject(&dialog);
        // Paints the area the dialog covered at once, since creating the object may keep the
        // thread busy for a while.
        if (record->owner)
            UpdateWindow(record->owner);
        // Cancel and failure both return before CommonBeginning, so the control keeps its present
        // object.
        if (answer == 2)
            return 1;
        if (answer != 1)
            return kInsertDialogFailed;
        // The user's choice of icon or content goes both into the control and back into the
        // record, where the caller can read it.
        display_type = dialog.display_as_icon ? kDisplayIcon : kDisplayContent;
        record->as_content = display_type == kDisplayIcon ? 0 : 1;
    }
    CommonBeginning(this, record->member_name, sizeof record->member_name, record->storage);
    long r;
    {
        WaitCursorScope wait;
        std::string file;
        // The dialog path takes everything from the user's choice; the file path takes the file,
        // the item within it and the link flag from the record.
        r = n == 0 ? CreateFromDialog(ChoiceOf(dialog, &file))
                   : CreateFromFile(FieldText(record->file_name, sizeof record->file_name).c_str(),
                                    FieldText(record->item_name, sizeof record->item_name).c_str(), record->link != 0);
    }
    // The control was emptied before the attempt, so this second clearing removes whatever a
    // half-finished creation left behind.
    if (r != 0) {
        Clear(true);
        return r;
    }
    return CommonEnding(this, true);
}

// Inserts from a dialog answer obtained earlier, such as the one ControlDialog hands out. No
// member name or storage is given, so the control's member name stays unchanged.
long Control::InsertFromDialogResult(const QWROI_OLEUIINSERTOBJECT* result, EnumRequest* request)
{
    if (!result)
        return kInsertDialogFailed;
    CommonBeginning(this, nullptr, 0, nullptr);
    long r;
    {
        WaitCursorScope wait;
        std::string file;
        r = CreateFromDialog(ChoiceOf(*result, &file));
    }
    if (r != 0) {
        Clear(true);
        return r;
    }
    wchar_t id[40] = {};
    // The request is optional. A class id in text form takes 38 characters and a zero, which fits
    // the 40 places; StringFromGUID2 answers 0 if it does not fit.
    if (request && StringFromGUID2(result->class_id, id, 40)) {
        // The caller's request is borrowed: its kind is switched to event declarations for this
        // one enumeration and then put back. The outcome of the enumeration does not affect the
        // insert, which has already succeeded.
        const int kind = request->kind;
        request->kind = kDeclareEvents;
        EnumClassTypeInfo(AnsiText(id).c_str(), request);
        request->kind = kind;
    }
    return CommonEnding(this, true);
}

/* The dialog for a control not made yet: its answer record is copied to the OLE layer's heap. */
long ControlDialog(QWROI_CONTROL_DIALOG* record)
{
    // There is no control yet whose setup would have started the OLE layer, so it is started here
    // when needed. Control::Insert answers kCtlNoRuntime in the same situation.
    if (!CurrentApplication())
        if (const long a = QWROI_Init(); a != 0)
            return QWROI_PACK(a, 0xFF9D);
    QWROI_OLEUIINSERTOBJECT dialog;
    PrepareDialog(&dialog, record->owner, -1, record->help, false);
    if (record->owner)
        UpdateWindow(record->owner);
    const long answer = QWROI_UIInsertObject(&dialog);
    if (record->owner)
        UpdateWindow(record->owner);
    if (answer == 2)
        return 1;
    if (answer != 1)
        return QWROI_PACK(kInsertDialogFailed, QWROI_FAILED);
    record->control = dialog.control;
    record->as_content = dialog.display_as_icon ? 0 : 1;
    if (auto* copy = static_cast<QWROI_OLEUIINSERTOBJECT*>(AllocAppMem(sizeof dialog))) {
        *copy = dialog;
        // The plain copy still points at the name buffer of the local dialog record, which ends
        // with this function; the pointer is moved to the copy's own buffer.
        copy->file_name = copy->file_name_buffer;
        record->result = copy;
    }
    return 0;
}

long Control::InsertClass(const QWROIINSERTCLASS* record)
{
    if (!CurrentApplication())
        return kCtlNoRuntime;
    if (!record)
        return kCtlInsertClassFailed;
    // An empty program id and one without a terminating zero are both refused before anything is
    // cleared.
    const size_t n = strnlen(record->prog_id, sizeof record->prog_id);
    if (n == 0 || n == sizeof record->prog_id)
        return kCtlInsertClassFailed;
    // The member name counts only together with a storage; without one the control keeps the name
    // it has.
    CommonBeginning(this, record->storage ? record->member_name : nullptr, sizeof record->member_name,
                    record->storage);
    const long r = InsertClassName(FieldText(record->prog_id, sizeof record->prog_id).c_str());
    if (r != 0) {
        Clear(true);
        return r;
    }
    return CommonEnding(this, true);
}

long Control::Open(const QWROIOPEN* record)
{
    if (!CurrentApplication())
        return kCtlNoRuntime;
    const std::string name = FieldText(record->name, sizeof record->name);
    CommonBeginning(this, record->name, sizeof record->name, nullptr);
    long r;
    // With a storage the record's name is that of a member in it, already placed in member_name by
    // CommonBeginning; without one it is the path of a file. The storage is attached here, not in
    // CommonBeginning, and must be attached before OpenFromStorage runs.
    if (record->storage) {
        AttachToStorage(static_cast<Storage*>(record->storage));
        r = OpenFromStorage();
        if (r != 0) {
            Clear(true);
            return r;
        }
    } else {
        r = OpenFile(name.c_str(), record->convert != 0);
        if (r != 0)
            return r;
        // Recorded only after the file has opened, so a failed open does not leave its name here.
        if (opened_file)
            opened_file->Assign(name.c_str());
    }
    return CommonEnding(this, true);
}

long Control::CreateFromBlob(const void* blob)
{
    // Clearing comes first, so a null or empty blob is a valid way to empty the control and
    // answers 0.
    Clear(true);
    if (!blob)
        return 0;
    // A blob starts with a 32-bit length followed by that many bytes. memcpy reads the length
    // without requiring the blob to be aligned.
    int32_t length = 0;
    memcpy(&length, blob, sizeof length);
    if (length <= 0)
        return 0;
    const long r = CreateFromBlobBytes(blob);
    if (r != 0)
        return r;
    return CommonEnding(this, true);
}

long Control::CreateFromHGlobal(HGLOBAL memory)
{
    // As with a blob, null memory empties the control and counts as success.
    Clear(true);
    if (!memory)
        return 0;
    const long r = CreateFromBlobMemory(memory);
    if (r != 0)
        return r;
    return CommonEnding(this, false);
}

/* ---- saving */

long Control::Save(int same_storage)
{
    if (!object)
        return kCtlNoObject;
    // Passes neither a storage nor an object, whereas ClipboardCopy names both to save its copy
    // elsewhere. The modified flag falls only after a success, so a failed save still leaves the
    // control marked as changed.
    const long r = SaveObject(same_storage != 0, nullptr, nullptr);
    if (r == 0)
        modified = 0;
    return r;
}

long Control::SaveAs(const QWROISAVEAS* record)
{
    if (member_name)
        member_name->Assign(FieldText(record->name, sizeof record->name).c_str());
    return record->storage ? SaveToStorage(record) : SaveToFile(record);
}

long Control::SaveToStorage(const QWROISAVEAS* record)
{
    auto* target = static_cast<Storage*>(record->storage);
    if (!target)
        return kNoStorageForSave;
    IStorage* holder = nullptr;
    if (const long r = target->GetIStorage(&holder); r != 0)
        return r;
    if (!holder)
        return kStorageNotOpen;
    // Checked before CreateStorage, because kNewMember would replace an existing member of that
    // name.
    if (!NameFits(record->name))
        return kSaveAsNameText;
    const std::wstring name = WideText(record->name);
    IStorage* made = nullptr;
    if (FAILED(holder->CreateStorage(name.c_str(), kNewMember, 0, 0, &made)) || !made)
        return kSubStorageFailed;
    // Copies every element of the present storage, since the object may own streams that a later
    // save does not rewrite. Without a root storage the new member starts empty.
    if (root_storage && FAILED(root_storage->CopyTo(0, nullptr, nullptr, made))) {
        made->Release();
        return kCopyToFailed;
    }
    // The member is held exclusively, so it has to be released before ReopenSubStorage works on
    // the holder.
    made->Release();
    if (const long r = ReopenSubStorage(holder); r != 0)
        return r;
    Save(0);
    AttachToStorage(target);
    modified = 0;
    return 0;
}

long Control::SaveToFile(const QWROISAVEAS* record)
{
    // The name is tested before the file is made, because creation overwrites an existing file of
    // that name.
    if (!NameFits(record->name))
        return kSaveToFileNameText;
    const std::wstring name = WideText(record->name);
    IStorage* file = nullptr;
    if (FAILED(StgCreateDocfile(name.c_str(), kNewMember, 0, &file)) || !file)
        return kFileCreateFailed;
    // A failed copy returns while root_storage is still the old one, so the control goes on with
    // its former storage.
    if (root_storage && FAILED(root_storage->CopyTo(0, nullptr, nullptr, file))) {
        file->Release();
        return kFileCopyFailed;
    }
    // The control changes over to the new file before saving, so the save below is written there.
    // The old storage can go because its contents have already been copied.
    if (root_storage)
        root_storage->Release();
    root_storage = file;
    root_storage->AddRef();  // the control's own reference; the creating one goes below
    Save(0);
    // The file is opened in direct mode, where Commit on the root storage flushes the buffers to
    // disk; a write error that was held back until then shows up here.
    const HRESULT committed = root_storage->Commit(STGC_DEFAULT);
    file->Release();
    // The old storage is already released, so there is nothing to fall back to and the control is
    // emptied.
    if (FAILED(committed)) {
        Clear(true);
        return kFileCommitFailed;
    }
    LeaveStorage();
    modified = 0;
    return 0;
}

long Control::GetBinary(HGLOBAL* out)
{
    *out = nullptr;
    if (!object)
        return kCtlNoObject;
    // A save that fails may already have allocated its block, which is then freed here. After a
    // success the block passes to the caller, who must free it.
    HGLOBAL block = nullptr;
    const long r = SaveToHGlobal(&block);
    if (r != 0) {
        if (block)
            GlobalFree(block);
        return r;
    }
    *out = block;
    return 0;
}

long Control::GetObjectData(obthis* s, void** out)
{
    *out = nullptr;
    if (!object)
        return kCtlNoObject;
    return SaveToBlob(s, out);
}

/* ---- the clipboard */

long Control::ClipboardCopy()
{
    if (!object)
        return kCtlNoObject;
    IStorage* file = nullptr;
    // A null name with STGM_DELETEONRELEASE makes a temporary file that disappears with its last
    // reference.
    if (FAILED(StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | kNewMember, 0, &file)) || !file)
        return kCopyFailed;
    IDataObject* source = nullptr;
    IDataObject* copy = nullptr;
    // The clipboard gets a separate object created from the control's data, so that clearing the
    // control afterwards, as ClipboardCut does, does not take the clipboard's contents away.
    if (SUCCEEDED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&source))) && source) {
        if (FAILED(OleCreateFromData(source, IID_IDataObject, OLERENDER_DRAW, nullptr, nullptr, file,
                                     reinterpret_cast<void**>(&copy))))
            copy = nullptr;
        source->Release();
    }
    if (!copy) {
        file->Release();
        return kCopyFailed;
    }
    IOleObject* copy_object = nullptr;
    if (FAILED(copy->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&copy_object))) || !copy_object) {
        copy->Release();
        file->Release();
        return kCopyFailed;
    }
    CLSID id = CLSID_NULL;
    // The copy is started before it is saved, except when it is an OLE 1 object or already
    // running.
    if (SUCCEEDED(copy_object->GetUserClassID(&id)) && !CoIsOle1Class(id) && !OleIsRunning(copy_object)) {
        WaitCursorScope wait;
        OleRun(copy_object);
    }
    const long saved = SaveObject(true, file, copy_object);
    // This interface was needed for running and saving; the copy itself stays held through its
    // data object interface.
    copy_object->Release();
    if (saved != 0) {
        copy->Release();
        file->Release();
        return saved;
    }
    const std::wstring container = WideText(container_name ? container_name->Text() : "");
    // Describes the control's own object, not the temporary copy, with the container's name as the
    // source.
    HGLOBAL descriptor = ObjectDescriptorOf(object, container.c_str(), Aspect(), POINTL{0, 0}, nullptr);
    ApplicationData* data = app_data ? app_data : CurrentApplicationData();
    // For a link the same descriptor handle serves both purposes. After a success the copy, the
    // file and the descriptor are no longer released here; after a failure all three are still
    // this method's to free.
    const HRESULT hr = data ? data->clipboard.SetClipboard(copy, file, descriptor, link ? descriptor : nullptr)
                            : E_FAIL;
    if (FAILED(hr)) {
        copy->Release();
        file->Release();
        if (descriptor)
            GlobalFree(descriptor);  // once, though it may stand for the link too
        return kClipboardRefused;
    }
    return 0;
}

long Control::ClipboardCut()
{
    // The control is cleared only once the copy is on the clipboard, so a failed cut loses
    // nothing.
    const long r = ClipboardCopy();
    if (r == 0)
        Clear(true);
    return r;
}

// An embedded object or a link from the clipboard; a link gets no host names. A clipboard that
// cannot make one is answered before the control is cleared, so a failed paste keeps the object.
static long Paste(Control* c, bool as_link)
{
    IDataObject* clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return kCtlClipboardUnreadable;
    // The two queries report success differently. A link needs exactly S_OK. For embedding,
    // S_FALSE means no, while OLE_S_STATIC is a success code other than S_FALSE and so lets a
    // static picture through.
    const HRESULT query = as_link ? OleQueryLinkFromData(clip) : OleQueryCreateFromData(clip);
    const bool can = as_link ? query == S_OK : SUCCEEDED(query) && query != S_FALSE;  // a static object pastes
    clip->Release();
    if (!can)
        return kCtlCannotPaste;
    c->Clear(true);
    const long r = c->PasteFromClipboard(as_link);
    if (r != 0)
        return r;
    return CommonEnding(c, !as_link);
}

long Control::ClipboardPaste() { return Paste(this, false); }

long Control::ClipboardPasteLink() { return Paste(this, true); }

long Control::ClipboardPasteSpecial(HWND* owner)
{
    IDataObject* clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return kCtlCannotPaste;
    const CLIPFORMAT descriptor = NamedFormat(kObjectDescriptorFormat);
    const CLIPFORMAT embedded = NamedFormat(kEmbeddedObjectFormat);
    const CLIPFORMAT link_source = NamedFormat(kLinkSourceFormat);
    const CLIPFORMAT link_descriptor = NamedFormat(kLinkSourceDescriptorFormat);
    // The dialog puts the source's type name in place of %s in both the format name and the result
    // text.
    char shown[] = "%s";
    OLEUIPASTEENTRYA entries[4] = {
        {{descriptor, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, shown, shown, OLEUIPASTE_PASTE, 0},
        {{embedded, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE}, shown, shown, OLEUIPASTE_PASTE, 0},
        {{link_source, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
         shown,
         shown,
         OLEUIPASTE_PASTE | OLEUIPASTE_LINKANYTYPE,
         0},
        {{link_descriptor, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
         shown,
         shown,
         OLEUIPASTE_PASTE | OLEUIPASTE_LINKANYTYPE,
         0},
    };
    // Nothing the dialog could paste: no dialog.
    bool offered = false;
    // QueryGetData asks whether a format is available without rendering it; one available entry is
    // enough to show the dialog.
    for (OLEUIPASTEENTRYA& e : entries)
        offered = offered || clip->QueryGetData(&e.fmtetc) == S_OK;
    if (!offered) {
        clip->Release();
        return kCtlCannotPaste;
    }
    // The link entries carry OLEUIPASTE_LINKANYTYPE, which lets them be linked through either of
    // these types.
    UINT link_types[2] = {link_source, link_descriptor};
    HWND parent = owner ? *owner : nullptr;
    OLEUIPASTESPECIALA ps{};
    ps.cbStruct = sizeof ps;
    ps.dwFlags = PSF_SELECTPASTE;
    ps.hWndOwner = parent;
    ps.lpSrcDataObj = clip;
    ps.arrPasteEntries = entries;
    ps.cPasteEntries = 4;
    ps.arrLinkTypes = link_types;
    ps.cLinkTypes = 2;
    const UINT answer = OleUIPasteSpecialA(&ps);
    if (parent)
        UpdateWindow(parent);
    // Cancel and dialog errors leave before the clearing below, so the control keeps its object;
    // the clipboard's data object has to be released on each of these paths.
    if (answer == OLEUI_CANCEL) {
        clip->Release();
        return 1;
    }
    if (answer != OLEUI_OK) {
        clip->Release();
        return kPasteSpecialFailed;
    }
    Clear(true);
    // The dialog's source data object is the clipboard's; applying the choice releases it.
    ps.lpSrcDataObj = clip;
    const long r = ApplyPasteSpecial(&ps);
    if (r != 0)
        return r;
    return CommonEnding(this, false);
}

/* ---- data in a clipboard format */

// The object's data in a clipboard format as global memory, handed to take (bytes, size) while
// locked; the object runs for the call when it was not running. lock_failed answers a block
// that does not lock.
template <class Take>
static long WithData(IOleObject* object, UINT format, long lock_failed, Take take)
{
    IDataObject* data = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) || !data)
        return kDataNoDataObject;
    STGMEDIUM medium{};
    HRESULT hr;
    {
        // The inner block ends the run right after GetData. The medium holds the data on its own,
        // so the object may close before the bytes are read.
        RunningForCall running(object);
        FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        hr = data->GetData(&f, &medium);
    }
    data->Release();
    // A success with another kind of medium, or with no block, is refused too, but its medium
    // still has to be released.
    if (FAILED(hr) || medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        if (SUCCEEDED(hr))
            ReleaseStgMedium(&medium);
        return kDataGetFailed;
    }
    // GlobalSize may exceed the size the source asked for, because the system rounds allocations
    // up; a binary result can therefore carry extra bytes at its end.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
    long r = lock_failed;
    if (bytes) {
        r = take(bytes, size);
        GlobalUnlock(medium.hGlobal);
    }
    // The block goes away here, so take must copy what it wants to keep and not hold on to the
    // pointer.
    ReleaseStgMedium(&medium);
    return r;
}

long Control::GetDataBinary(obthis* s, UINT format, void** out)
{
    *out = nullptr;
    return WithData(object, format, kDataBinaryLock, [&](const char* bytes, SIZE_T size) {
        void* blob = s ? ob_alloc_blob(s, static_cast<unsigned long>(size)) : nullptr;
        if (!blob)
            return kDataBinaryBlob;
        // The bytes go behind the blob's 32-bit length, which this copy leaves untouched: 10 bytes
        // land at offsets 4 to 13.
        memcpy(static_cast<char*>(blob) + sizeof(int32_t), bytes, size);
        *out = blob;
        // The suffix matters: the other return is a long, and a lambda's deduced return type must
        // be the same for all its returns.
        return 0L;
    });
}

long Control::GetDataString(obthis* s, UINT format, char** out)
{
    *out = nullptr;
    return WithData(object, format, kDataStringLock, [&](const char* bytes, SIZE_T size) {
        // The text ends at the block's end or at its first zero, whichever comes first.
        const std::string text(bytes, strnlen(bytes, size));
        *out = s ? ob_dup_string(s, text.c_str()) : nullptr;
        return *out ? 0L : kDataStringAlloc;
    });
}

static long SetDataBytes(Control* c, UINT format, const void* bytes, size_t size)
{
    if (!c->object)
        return kSetNoDataObject;
    // Declared before the data interface is fetched and destroyed at the return, so an object
    // started here is closed after that interface has been released.
    RunningForCall running(c->object);
    IDataObject* data = nullptr;
    if (FAILED(c->object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) || !data)
        return kSetNoDataObject;
    // A movable block of size 0 is created discarded and does not lock, so empty data still gets
    // one byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size ? size : 1);
    if (!block) {
        data->Release();
        return kSetAlloc;
    }
    void* at = GlobalLock(block);
    if (!at) {
        GlobalFree(block);
        data->Release();
        return kSetLock;
    }
    if (size)
        memcpy(at, bytes, size);
    GlobalUnlock(block);
    FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    long r = 0;
    // FALSE leaves the block with the caller, which is why it is freed below whether SetData
    // succeeds or fails.
    if (FAILED(data->SetData(&f, &medium, FALSE)))
        r = kSetFailed;
    else
        c->object->Update();
    data->Release();
    GlobalFree(block);
    return r;
}

long Control::SetDataBinary(UINT format, const void* blob)
{
    // A null blob and a negative length are both treated as no data, which SetDataBytes then sends
    // as a one-byte block.
    int32_t length = 0;
    if (blob)
        memcpy(&length, blob, sizeof length);
    if (length < 0)
        length = 0;
    return SetDataBytes(this, format, blob ? static_cast<const char*>(blob) + sizeof length : nullptr,
                        static_cast<size_t>(length));
}

long Control::SetDataString(UINT format, const char* text)
{
    // The terminating zero is sent along: "abc" becomes 4 bytes, and a null text becomes the
    // single zero of an empty string.
    const char* t = text ? text : "";
    return SetDataBytes(this, format, t, strlen(t) + 1);
}

/* ---- help */

long Control::RunHelp(HWND owner)
{
    if (!object)
        return E_FAIL;
    // The help file is found in steps: the object's class id leads to its registered type library,
    // whose documentation names the file. The extension then decides which viewer opens it.
    CLSID id = CLSID_NULL;
    if (FAILED(object->GetUserClassID(&id)))
        return -6142;
    wchar_t id_text[40] = {};
    if (!StringFromGUID2(id, id_text, 40))
        return -6143;
    ITypeLib* library = nullptr;
    const long loaded = LoadRegTypeLibFromCLSID(id, &library);
    if (loaded != 0 || !library)
        return loaded != 0 ? loaded : -6145;
    BSTR file = nullptr;
    DWORD context = 0;
    // The index -1 asks for the documentation of the library as a whole, not of one type in it.
    const HRESULT hr = library->GetDocumentation(-1, nullptr, nullptr, &context, &file);
    library->Release();
    // An empty name counts as no help file; SysFreeString accepts null, so one call covers all
    // three cases.
    if (FAILED(hr) || !file || !*file) {
        SysFreeString(file);
        return kNoHelpFile;
    }
    const std::string help = AnsiText(file);
    SysFreeString(file);
    bool shown = false;
    // Five characters are the least that can hold a name and an extension, as in "a.hlp"; a bare
    // ".hlp" is not tried.
    if (help.size() < 5) {
        shown = false;
    } else if (EndsWith(help, ".hlp")) {
        shown = WinHelpA(owner, help.c_str(), HELP_CONTENTS, context) != FALSE;
    } else if (EndsWith(help, ".chm")) {
        // Loaded on demand, so a system without it merely gets kHelpFailed. It stays loaded
        // because the help window outlives this call and runs code from it.
        if (HMODULE html = LoadLibraryA("hhctrl.ocx")) {
            using HtmlHelpEntry = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
            if (auto entry = reinterpret_cast<HtmlHelpEntry>(
                    reinterpret_cast<void*>(GetProcAddress(html, "HtmlHelpA"))))
                shown = entry(owner, help.c_str(), 0, 0) != nullptr;
        }
    }
    // A file with any other extension was never tried and ends here as kHelpFailed.
    return shown ? 0 : kHelpFailed;
}

}  // namespace qw::ole
