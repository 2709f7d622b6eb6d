// Structured storage over OLE32's compound files: the storage with its member lists and
// reference count, and the stream. Every open IStorage and IStream counts as one of the thread's
// active objects while it is held.
#include "ole/storage.h"

#include <string.h>

#include <string>

#include "ole/control.h"
#include "ole/runtime.h"

namespace qw::ole {

namespace {

// Does nothing when CurrentApplicationData answers null, so opening still works without it. Each
// successful open calls this once, and the matching release calls ActiveDown once.
void ActiveUp()
{
    if (ApplicationData* d = CurrentApplicationData())
        d->ActiveUp();
}

void ActiveDown()
{
    if (ApplicationData* d = CurrentApplicationData())
        d->ActiveDown();
}

// Access flags of a mode (0 and 77 read-write, 1 read, 2 write); false for any other.
bool AccessFlags(int32_t mode, DWORD* flags)
{
    switch (mode) {
    case 0:
    case 77:
        *flags = STGM_READWRITE;
        return true;
    case 1:
        *flags = STGM_READ;
        return true;
    case 2:
        *flags = STGM_WRITE;
        return true;
    default:
        return false;
    }
}

bool Writable(int32_t mode) { return mode == 0 || mode == 2 || mode == 77; }

// Share value 0 or 77 asks for exclusive use, 1 denies nothing, 2 denies others reading and 3
// denies them writing. Any other value leaves flags untouched and answers false, which
// Storage::Open reports as kStgBadShareMode.
bool ShareFlags(int32_t share, DWORD* flags)
{
    switch (share) {
    case 0:
    case 77:
        *flags = STGM_SHARE_EXCLUSIVE;
        return true;
    case 1:
        *flags = STGM_SHARE_DENY_NONE;
        return true;
    case 2:
        *flags = STGM_SHARE_DENY_READ;
        return true;
    case 3:
        *flags = STGM_SHARE_DENY_WRITE;
        return true;
    default:
        return false;
    }
}

// Failures of deleting and renaming a member.
long MemberFailure(HRESULT hr, bool rename)
{
    switch (hr) {
    case STG_E_FILENOTFOUND:
        return kStgMemberNotFound;
    case STG_E_TOOMANYOPENFILES:
    case STG_E_INSUFFICIENTMEMORY:
        return kStgNoResources;
    case STG_E_ACCESSDENIED:
        return kStgAccessDenied;
    case STG_E_INVALIDPOINTER:
    case STG_E_INVALIDPARAMETER:
    case STG_E_INVALIDNAME:
        return kStgBadParameter;
    case STG_E_REVERTED:
        return kStgBadState;
    case STG_E_FILEALREADYEXISTS:
        // A name collision has its own code only for a rename; for a delete it falls in with the
        // unknown errors.
        return rename ? kStgDuplicateName : kStgUnknownError;
    default:
        return kStgUnknownError;
    }
}

// Also reached when creation succeeded but gave no object; such an hr matches no case and becomes
// kStgCreateDocfileFailed.
long SaveAsFailure(HRESULT hr)
{
    switch (hr) {
    case STG_E_TOOMANYOPENFILES:
        return kStgSaveAsTooManyFiles;
    case STG_E_ACCESSDENIED:
        return kStgSaveAsAccessDenied;
    case STG_E_INSUFFICIENTMEMORY:
        return kStgSaveAsNoMemory;
    case STG_E_FILEALREADYEXISTS:
        return kStgSaveAsExists;
    case STG_E_INVALIDNAME:
        return kStgSaveAsBadName;
    default:
        return kStgCreateDocfileFailed;
    }
}

// Calls visit for each element of the storage with its ANSI name; each element's name goes back
// to the task allocator. visit answers false to stop.
template <typename Visit>
HRESULT EachElement(IStorage* storage, Visit visit)
{
    IEnumSTATSTG* e = nullptr;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, &e);
    // A success code with no enumerator is turned into E_FAIL, so a caller testing FAILED never
    // takes it for an empty storage.
    if (FAILED(hr) || !e)
        return FAILED(hr) ? hr : E_FAIL;
    e->Reset();
    bool go = true;
    STATSTG stat;
    ULONG fetched = 0;
    while (go && e->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
        // The name is converted and visited before its memory is freed on the next line, and it is
        // freed even when visit stops the walk.
        go = visit(AnsiText(stat.pwcsName), stat.type);
        CoTaskMemFree(stat.pwcsName);
    }
    e->Release();
    return S_OK;
}

// Walks the addresses of the links, not the nodes, so the head needs no case of its own. With A,
// B, C and item B, p ends at A's link, which then takes C, and B's link becomes null. An item not
// in the list changes nothing.
template <typename T>
void Unlink(T** head, T* item, T* T::*link)
{
    for (T** p = head; *p; p = &((*p)->*link))
        if (*p == item) {
            *p = item->*link;
            item->*link = nullptr;
            return;
        }
}

}  // namespace

// The search stays within the field, so an unterminated name is never read past its end. A null
// field fails and an empty name passes; SaveAs therefore tests for the empty name itself.
bool NameFits(const char* field) { return field && memchr(field, 0, QWROI_STORAGE_NAME_SIZE) != nullptr; }

Storage::Storage()
{
    Application* a = CurrentApplication();
    name = a ? Create<String>(a->context, a->pool) : nullptr;
    // Without a name object the storage starts as kStgFailed, and both a named Open and SaveAs
    // refuse to work.
    state = name ? kStgClosed : kStgFailed;
}

Storage::~Storage()
{
    // Must come before the state changes, because Clear skips the release once the state is
    // kStgDestroying. That state also keeps Unreference from destroying the object a second time
    // while its members leave.
    ReleaseStorage();
    state = kStgDestroying;
    Clear();
    if (name)
        name->Destroy(1);
}

long Storage::ReleaseStorage()
{
    // The null test makes a repeated call harmless and keeps ActiveDown at one call for each
    // ActiveUp.
    if (storage) {
        storage->Release();
        storage = nullptr;
        ActiveDown();
    }
    return 0;
}

long Storage::GetIStorage(IStorage** out)
{
    if (out)
        *out = storage;
    return 0;
}

// Empties the object for reuse and never deletes it; callers that want it gone call Destroy
// afterwards. Nothing is committed here, so changes pending in a transacted storage are lost with
// the release.
long Storage::Clear()
{
    const bool was_clearing = clearing_;
    // Members that leave below call Unreference, which would otherwise destroy this object in
    // mid-loop. Example: a child whose creator has gone holds one open stream and has a count of
    // 1. Closing that stream brings the count to 0, the flag keeps the child alive, and the
    // parent's loop destroys it after its Clear returns.
    clearing_ = true;
    if (state != kStgDestroying)
        ReleaseStorage();
    // Each control leaves this storage as the first step of its clear.
    while (controls) {
        auto* c = static_cast<Control*>(controls);
        c->Clear(true);
        // Guarantees that the loop advances: if the control is still at the head after its clear,
        // it is unlinked here.
        if (controls == c)
            RemoveControl(c);
    }
    while (streams) {
        Stream* s = streams;
        // Close unlinks the stream through RemoveStream; a stream that holds nothing is unlinked
        // directly. The Stream objects themselves are not destroyed, only detached.
        if (s->state != kStmClosed && s->stream)
            s->Close();
        else
            RemoveStream(s);
    }
    // Each child leaves this storage as the last step of its own clear.
    while (children) {
        Storage* c = children;
        c->Clear();
        if (children == c)
            RemoveChild(c);
        // A child whose creator let it go lived on its members alone, which are gone now.
        if (c->references < 1)
            c->Destroy(1);
    }
    // The parent may be destroyed inside RemoveChild if this was its last reference, so it must
    // not be touched after that call.
    if (Storage* p = parent) {
        parent = nullptr;
        p->RemoveChild(this);
    }
    if (name)
        name->Assign("");
    writable = changed = 0;
    if (state != kStgDestroying)
        state = kStgClosed;
    // Restores the earlier value instead of false, so a nested Clear does not lift the protection
    // of an outer one.
    clearing_ = was_clearing;
    return 0;
}

void Storage::Unreference()
{
    // The count drops in every case, but only a storage that is neither clearing nor being
    // destroyed ends here. After Destroy the object is gone, so callers must return without using
    // a member.
    if (--references < 1 && !clearing_ && state != kStgDestroying) {
        Clear();
        Destroy(1);
    }
}

// Example: a new storage has 1 reference and an open stream makes it 2. This call then answers 1
// and the storage lives on; when the stream closes, RemoveStream brings the count to 0 and the
// storage ends.
long Storage::DropReference()
{
    if (--references < 1) {
        Clear();
        Destroy(1);
        return 0;
    }
    return references;
}

// Puts the child at the head of the list, so the newest comes first. The added reference keeps
// this storage alive until RemoveChild gives it back.
void Storage::AddChild(Storage* child)
{
    child->sibling = children;
    children = child;
    child->parent = this;
    ++references;
}

void Storage::RemoveChild(Storage* child)
{
    // The list is searched first so that the reference is given back only for a child that is
    // really in it; a second call for the same child does nothing.
    for (Storage* c = children; c; c = c->sibling)
        if (c == child) {
            Unlink(&children, child, &Storage::sibling);
            child->parent = nullptr;
            Unreference();
            return;
        }
}

void Storage::AddStream(Stream* stream)
{
    stream->next = streams;
    streams = stream;
    stream->owner = this;
    ++references;
}

void Storage::AddControl(Control* control)
{
    control->next_in_storage = static_cast<Control*>(controls);
    controls = control;
    ++references;
}

void Storage::RemoveControl(Control* control)
{
    for (auto* c = static_cast<Control*>(controls); c; c = c->next_in_storage)
        if (c == control) {
            // The head is held as an untyped pointer, so Unlink works on a typed copy that is then
            // written back.
            Control* head = static_cast<Control*>(controls);
            Unlink(&head, control, &Control::next_in_storage);
            controls = head;
            control->next_in_storage = nullptr;
            Unreference();
            return;
        }
}

void Storage::RemoveStream(Stream* stream)
{
    // The stream is unlinked and its owner cleared before Unreference, which may destroy this
    // storage.
    for (Stream* s = streams; s; s = s->next)
        if (s == stream) {
            Unlink(&streams, stream, &Stream::next);
            stream->owner = nullptr;
            Unreference();
            return;
        }
}

// Opens by name under a parent storage or, without a parent, as a file. The object's state, name
// and list membership change only after OLE has succeeded, so a failed open leaves it closed and
// takes no reference on the parent.
long Storage::Open(const QWROISTORAGEOPEN* record)
{
    // Reopening drops the current storage with its members and its place under a parent, without
    // saving.
    if (state == kStgOpen)
        if (const long r = Clear())
            return r;
    if (record->kind == 2)
        return OpenTemporary();
    if (record->kind != 0)
        return kStgNotImplemented;
    DWORD access = 0, sharing = 0;
    if (!AccessFlags(record->mode, &access))
        return kStgBadMode;
    if (!ShareFlags(record->share_mode, &sharing))
        return kStgBadShareMode;
    if (!NameFits(record->name) || !name)
        return kStgOpenFailed;
    const std::wstring wide = WideText(record->name);
    auto* in = static_cast<Storage*>(record->parent);
    IStorage* holder = nullptr;
    bool create = record->create != 0;
    if (in) {
        in->GetIStorage(&holder);
        if (!holder)
            return kStgParentNotOpen;
    } else {
        // For an existing file that is no compound file the answer is S_FALSE, a success code,
        // hence the comparison with S_OK. A missing file turns into a creation in modes 0, 2 and
        // 77; in mode 1 it answers kStgNotStorageFile.
        const HRESULT is = StgIsStorageFile(wide.c_str());
        if (is == STG_E_FILENOTFOUND && Writable(record->mode))
            create = true;
        else if (is != S_OK)
            return kStgNotStorageFile;
    }
    DWORD flags = access | sharing;
    // For a file, this flag makes StgCreateDocfile replace an existing one of that name.
    if (create)
        flags |= STGM_CREATE;
    if (record->transacted)
        flags |= STGM_TRANSACTED;
    if (record->convert)
        flags |= STGM_CONVERT;
    IStorage* opened = nullptr;
    HRESULT hr;
    if (holder) {
        hr = holder->OpenStorage(wide.c_str(), nullptr, flags, nullptr, 0, &opened);
        // A missing sub-storage is made only where it can be written and held alone.
        if (hr == STG_E_FILENOTFOUND && (flags & STGM_READWRITE) && (flags & 0x10))
            hr = holder->CreateStorage(wide.c_str(), flags, 0, 0, &opened);
    } else {
        hr = create ? StgCreateDocfile(wide.c_str(), flags, 0, &opened)
                    : StgOpenStorage(wide.c_str(), nullptr, flags, nullptr, 0, &opened);
    }
    if (FAILED(hr) || !opened)
        return kStgOpenFailed;
    storage = opened;
    if (in)
        in->AddChild(this);
    name->Assign(record->name);
    writable = Writable(record->mode) ? 1 : 0;
    state = kStgOpen;
    // Balanced by the ActiveDown in ReleaseStorage.
    ActiveUp();
    return 0;
}

long Storage::OpenTemporary()
{
    // Open has already cleared the storage when it comes this way; the test serves direct calls.
    if (state == kStgOpen)
        if (const long r = Clear())
            return r;
    IStorage* opened = nullptr;
    // With a null name OLE picks a unique temporary file, and STGM_DELETEONRELEASE removes it when
    // the storage is released.
    const HRESULT hr = StgCreateDocfile(
        nullptr, STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &opened);
    if (FAILED(hr) || !opened)
        return kStgCreateDocfileFailed;
    storage = opened;
    state = kStgOpen;
    ActiveUp();
    return 0;
}

// Controls and children save before this storage commits, because a sub-storage's commit reaches
// only its parent; the parent's own commit carries it further. Streams do not survive a save: they
// are closed and must be opened again.
long Storage::Save()
{
    if (!storage)
        return kStgNotOpen;
    for (auto* c = static_cast<Control*>(controls); c; c = c->next_in_storage)
        c->Save(1);
    for (Storage* c = children; c; c = c->sibling)
        c->Save();
    // Closing a stream may end this storage only when nobody else holds it; the caller does.
    ++references;
    // Each Close takes the head off the list through RemoveStream, which is what ends the loop.
    while (streams)
        streams->Close();
    --references;
    // A storage opened by name in mode 1 has writable 0 and is not committed.
    if (writable && FAILED(storage->Commit(STGC_DEFAULT)))
        return kStgCommitFailed;
    changed = 0;
    return 0;
}

// Writes a full copy under the new name, then goes on working in that copy. Up to and including
// the CopyTo, a failure leaves this object on its old storage.
long Storage::SaveAs(const QWROISTORAGESAVEAS* record)
{
    if (!storage)
        return kStgNotOpen;
    if (!NameFits(record->name) || !record->name[0])
        return kStgSaveAsBadName;
    if (!name)
        return kStgNoNameObject;
    const std::wstring wide = WideText(record->name);
    auto* in = static_cast<Storage*>(record->parent);
    const DWORD flags = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
    IStorage* made = nullptr;
    HRESULT hr;
    if (in) {
        IStorage* holder = nullptr;
        in->GetIStorage(&holder);
        if (!holder)
            return kStgSaveAsParentNotOpen;
        hr = holder->CreateStorage(wide.c_str(), flags, 0, 0, &made);
    } else {
        hr = StgCreateDocfile(wide.c_str(), flags, 0, &made);
    }
    if (FAILED(hr) || !made)
        return SaveAsFailure(hr);
    // No exclusions are passed, so all streams and sub-storages are copied.
    if (FAILED(storage->CopyTo(0, nullptr, nullptr, made))) {
        made->Release();
        return kStgCopyToFailed;
    }
    // The controls move into the copy of their sub-storages and save there.
    for (auto* c = static_cast<Control*>(controls); c; c = c->next_in_storage) {
        c->ReopenSubStorage(made);
        c->Save(0);
    }
    if (FAILED(made->Commit(STGC_DEFAULT))) {
        made->Release();
        return kStgSaveAsCommitFailed;
    }
    name->Assign(record->name);
    storage->Release();
    // One held storage replaces another, so the count of active objects stays as it is.
    storage = made;
    if (parent != in) {
        // Join the new parent before leaving the old, which may be the only thing holding it.
        Storage* old = parent;
        if (in)
            in->AddChild(this);
        else
            parent = nullptr;
        if (old) {
            Unlink(&old->children, this, &Storage::sibling);
            old->Unreference();
        }
    }
    changed = 0;
    return 0;
}

long Storage::MemberExists(const char* member, int32_t* found)
{
    if (!storage)
        return kStgNotOpen;
    if (!member)
        return kStgExistsNullName;
    if (!found)
        return kStgExistsNullResult;
    bool match = false;
    const HRESULT hr = EachElement(storage, [&](const std::string& n, DWORD) {
        // Case is ignored, so "DATA" finds a member called "Data", and the first match ends the
        // walk. The result is written only if the enumeration succeeded.
        match = lstrcmpiA(n.c_str(), member) == 0;
        return !match;
    });
    if (FAILED(hr))
        return kStgExistsEnumFailed;
    *found = match ? 1 : 0;
    return 0;
}

long Storage::MemberDelete(const char* member)
{
    if (!storage)
        return kStgNotOpen;
    if (!member)
        return kStgDeleteNameCopy;
    const HRESULT hr = storage->DestroyElement(WideText(member).c_str());
    return FAILED(hr) ? MemberFailure(hr, false) : 0L;
}

long Storage::MemberRename(const char* old_name, const char* new_name)
{
    if (!storage)
        return kStgNotOpen;
    if (!old_name)
        return kStgRenameOldNameCopy;
    if (!new_name)
        return kStgRenameNewNameCopy;
    const HRESULT hr = storage->RenameElement(WideText(old_name).c_str(), WideText(new_name).c_str());
    return FAILED(hr) ? MemberFailure(hr, true) : 0L;
}

long Storage::MemberListBox(const QWROIMEMBERLIST* record)
{
    if (!storage)
        return kStgNotOpen;
    const bool combo = record->combo != 0;
    // Kind 0 lists streams, 1 sub-storages and 2 everything; a value outside that range, such as
    // 5, counts as 0.
    const int kind = record->kind >= 0 && record->kind <= 2 ? record->kind : 0;
    // The window is emptied before the enumeration, so it stays empty if that fails.
    SendMessageA(record->window, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    const HRESULT hr = EachElement(storage, [&](const std::string& n, DWORD type) {
        if (kind == 2 || (kind == 0 && type == STGTY_STREAM) || (kind == 1 && type == STGTY_STORAGE))
            SendMessageA(record->window, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(n.c_str()));
        return true;
    });
    return FAILED(hr) ? long{kStgListEnumFailed} : 0L;
}

Stream::~Stream()
{
    // Closing also takes the stream off its owner's list, which would otherwise keep a pointer to
    // a destroyed object.
    if (stream)
        Close();
    state = kStmGone;
}

long Stream::Open(const QWROISTREAMOPEN* in)
{
    // Unlike Storage::Open, this does not close what is open; the caller must call Close first.
    if (stream)
        return kStmAlreadyOpen;
    auto* holder = static_cast<Storage*>(in->storage);
    if (!holder)
        return kStgNullStorage;
    IStorage* where = nullptr;
    if (const long r = holder->GetIStorage(&where))
        return r;
    // GetIStorage answers 0 for a closed storage too, so only the null pointer shows that it is
    // not open.
    if (!where)
        return kStmStorageNotOpen;
    DWORD access = 0;
    if (!AccessFlags(in->mode, &access))
        return kStmBadMode;
    // OLE opens streams only with exclusive sharing, so no other share mode is accepted.
    if (in->share_mode != 0 && in->share_mode != 77)
        return kStmBadShareMode;
    if (!NameFits(in->name))
        return kStmBadName;
    const std::wstring wide = WideText(in->name);
    const DWORD flags = access | STGM_SHARE_EXCLUSIVE;
    IStream* opened = nullptr;
    HRESULT hr = in->create ? where->CreateStream(wide.c_str(), flags, 0, 0, &opened)
                            : where->OpenStream(wide.c_str(), nullptr, flags, 0, &opened);
    if (FAILED(hr)) {
        switch (hr) {
        case STG_E_FILENOTFOUND:
            // In modes 0 and 2 a missing stream is created with the same flags, and the break
            // leads on to the normal success path. If that creation fails too, whatever the
            // reason, the answer is kStmNoSuchStream.
            if ((in->mode == 0 || in->mode == 2) &&
                SUCCEEDED(hr = where->CreateStream(wide.c_str(), flags, 0, 0, &opened)))
                break;
            return kStmNoSuchStream;
        case STG_E_ACCESSDENIED:
            return kStmAccessDenied;
        case STG_E_FILEALREADYEXISTS:
            return kStmNameTaken;
        case STG_E_INVALIDNAME:
            return kStmBadName;
        default:
            return kStmOpenFailed;
        }
    }
    record = *in;
    stream = opened;
    // Joins the storage only once the stream is open, so a failed open leaves no reference behind.
    holder->AddStream(this);
    state = kStmOpen;
    ActiveUp();
    return 0;
}

long Stream::Close()
{
    if (!stream)
        return kStmNotHeld;
    stream->Release();
    stream = nullptr;
    state = kStmClosed;
    ActiveDown();
    // Comes last because leaving may destroy the storage, when this stream held its last
    // reference. RemoveStream also sets owner to null.
    if (Storage* s = owner)
        s->RemoveStream(this);
    return 0;
}

long Stream::Read(QWROISTREAMIO* io)
{
    if (!stream)
        return kStmNotHeld;
    ULONG done = 0;
    if (FAILED(stream->Read(io->buffer, io->count, &done))) {
        io->done = 0;
        return kStmReadError;
    }
    // Reaching the end of the stream is no error: with 10 bytes left and a count of 64, done
    // becomes 10 and the answer is 0.
    io->done = done;
    return 0;
}

long Stream::Write(QWROISTREAMIO* io)
{
    if (!stream)
        return kStmNotHeld;
    ULONG done = 0;
    if (FAILED(stream->Write(io->buffer, io->count, &done))) {
        io->done = 0;
        return kStmWriteError;
    }
    io->done = done;
    return 0;
}

// Origin 0 or 77 counts from the start, 1 from the current position and 2 from the end, so origin
// 2 with offset 0 goes to the end. The new position is not reported.
long Stream::Seek(const QWROISTREAMSEEK* seek)
{
    if (!stream)
        return kStmNotHeld;
    DWORD origin;
    switch (seek->origin) {
    case 0:
    case 77:
        origin = STREAM_SEEK_SET;
        break;
    case 1:
        origin = STREAM_SEEK_CUR;
        break;
    case 2:
        origin = STREAM_SEEK_END;
        break;
    default:
        return kStmBadOrigin;
    }
    LARGE_INTEGER move;
    move.QuadPart = seek->offset;
    return FAILED(stream->Seek(move, origin, nullptr)) ? long{kStmSeekError} : 0L;
}

long Stream::Info(uint32_t* size)
{
    if (!stream)
        return kStmNotHeld;
    STATSTG stat = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_DEFAULT)))
        return kStmInfoError;
    // STATFLAG_DEFAULT makes Stat allocate the name, which must be freed although it is not used.
    CoTaskMemFree(stat.pwcsName);
    if (size)
        *size = stat.cbSize.LowPart;
    return 0;
}

long Stream::Length(uint32_t* size) { return Info(size); }

}  // namespace qw::ole
