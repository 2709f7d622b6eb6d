// The working steps of the OLE control's contents: the storages an object lives in (a sub-storage
// of the owning storage object, else a temporary compound file), objects created from a class, a
// file, transferred data or an ActiveX control class, objects loaded from a compound file, a
// storage member or a compound-file image in memory (an OLE 1 image is converted on the way),
// and the object saved back. Each step answers 0 or a negative code of the layer; the
// operations of control_contents.cpp put the common beginning and ending around them.
#include <stdio.h>
#include <string.h>

#include "foundation/foundation.h"
#include "objects/objects.h"
#include "ole/contents_support.h"
#include "ole/control.h"
#include "ole/object_descriptor.h"
#include "ole/storage.h"

namespace qw::ole {
namespace {

constexpr long kNameCopyFailed = -4146;
constexpr long kInvalidClassName = -4101;
constexpr long kFileNotFound = -4094;
constexpr long kItemNotFound = -4095;
constexpr long kNotCompoundFile = -4057;
constexpr long kConversionFailed = -4058;
constexpr long kConversionNoFile = -4126;
constexpr long kCreateFailed = -6077;
constexpr long kConvertTemporary = -6087;
constexpr long kConvertFileStorage = -6088;
constexpr long kConvertCopy = -6089;
constexpr long kOpenDocFileFailed = -6073;
constexpr long kStorageNotOpen = -4071;
constexpr long kOpenSubStorageFailed = -6031;
constexpr long kReopenFailed = -6030;
constexpr long kFromDataLinkMissing = -6115;
constexpr long kFromDataFailed = -6116;
constexpr long kBlobAllocFailed = -6125;
constexpr long kBlobLockFailed = -6126;
constexpr long kBlobLockBytes = -6129;
constexpr long kBlobNotStorage = -6130;
constexpr long kBlobOpenFailed = -6131;
constexpr long kHGlobalLockBytes = -6132;
constexpr long kHGlobalDocfile = -6133;
constexpr long kSaveBlobLock = -6134;
constexpr long kLoadFailed = -6165;
constexpr long kNewSubStorageFailed = -6166;
constexpr long kNewTemporaryFailed = -6167;
constexpr long kControlClassUnknown = -6170;
constexpr long kControlNotCreated = -6172;
constexpr long kDefaultHandlerFailed = -6196;
constexpr long kInsertControlFailed = -6197;
constexpr long kControlNoPersist = -6198;
constexpr long kControlNotRunning = -6200;
constexpr long kControlNoOleObject = -6205;
constexpr long kOcxNoStorage = -6207;
constexpr long kOcxStorageCall = -6208;
constexpr long kSaveUnsupported = -6027;
constexpr long kSaveFailed = -6028;
constexpr int kStatusReopenFailed = 7, kStatusControlNotLoaded = 8;
constexpr DWORD kExclusiveReadWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kNewMember = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr char kInsertControlCaption[] = "Insert OLE Control";
constexpr char kMissingPersistText[] = "OLE Control Is Missing Critical Interface 'IPersistStorage'";
constexpr char kOleRunFailedText[] = "OLE Control Initial 'OleRun' Failed";
constexpr char kTemporaryPrefix[] = "QWO";
constexpr wchar_t kViewStateStream[] = L"QWActiveXDocStream";

// The OLESTREAM an OLE 1 file is read through.
struct FileStream {
    OLESTREAM stream;
    HANDLE file;
};

DWORD CALLBACK ReadFileStream(LPOLESTREAM stream, void* buffer, DWORD count)
{
    auto* self = reinterpret_cast<FileStream*>(stream);
    DWORD read = 0;
    if (!ReadFile(self->file, buffer, count, &read, nullptr))
        return 0;
    return read;
}

DWORD CALLBACK WriteNothing(LPOLESTREAM, const void*, DWORD) { return 0; }

OLESTREAMVTBL g_file_stream_table = {ReadFileStream, WriteNothing};

// The class an OLE 1 file's header names for an embedded object (format id 2 after the version,
// then the class name, a ProgID, as a length-prefixed string with its zero), or CLSID_NULL for any
// other header. The file is left at its start.
CLSID EmbeddedOle1ClassOf(HANDLE file)
{
    CLSID id = CLSID_NULL;
    char header[8 + 4 + 256] = {};
    DWORD read = 0;
    const bool whole = ReadFile(file, header, sizeof header, &read, nullptr) && read >= 12;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    uint32_t format_id = 0, length = 0;
    memcpy(&format_id, header + 4, sizeof format_id);
    memcpy(&length, header + 8, sizeof length);
    if (!whole || format_id != 2 || length < 2 || length > read - 12 || header[12 + length - 1] != 0)
        return id;
    if (FAILED(CLSIDFromProgID(WideText(header + 12).c_str(), &id)))
        id = CLSID_NULL;
    return id;
}

// Converts an OLE 1 file into a compound file under the same name.
long ConvertOle1FileToOle2(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kConversionNoFile;
    // OLE32 here converts whatever format id the header has: the runtime opens embedded objects
    // of a registered class only.
    const CLSID id = EmbeddedOle1ClassOf(file);
    if (IsEqualCLSID(id, CLSID_NULL)) {
        CloseHandle(file);
        return kConversionFailed;
    }
    IStorage* temporary = nullptr;
    if (FAILED(StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | kNewMember, 0, &temporary)) || !temporary) {
        CloseHandle(file);
        return kConvertTemporary;
    }
    FileStream source{{&g_file_stream_table}, file};
    const HRESULT converted = OleConvertOLESTREAMToIStorage(&source.stream, temporary, nullptr);
    CloseHandle(file);
    if (FAILED(converted)) {
        temporary->Release();
        return kConversionFailed;
    }
    // The storage names its object's class (OLE32 here writes it only into the CompObj stream).
    STATSTG stat{};
    if (SUCCEEDED(temporary->Stat(&stat, STATFLAG_NONAME)) && IsEqualCLSID(stat.clsid, CLSID_NULL))
        WriteClassStg(temporary, id);
    IStorage* target = nullptr;
    if (FAILED(StgCreateDocfile(WideText(name).c_str(), kNewMember, 0, &target)) || !target) {
        temporary->Release();
        return kConvertFileStorage;
    }
    const HRESULT copied = temporary->CopyTo(0, nullptr, nullptr, target);
    if (SUCCEEDED(copied))
        target->Commit(STGC_DEFAULT);
    target->Release();
    temporary->Release();
    return FAILED(copied) ? kConvertCopy : 0;
}

// The whole of a file in a new moveable global block, or null.
HGLOBAL ReadWholeFile(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const DWORD size = GetFileSize(file, nullptr);
    HGLOBAL block = size != INVALID_FILE_SIZE && size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size)
                                                          : nullptr;
    void* bytes = block ? GlobalLock(block) : nullptr;
    DWORD read = 0;
    const bool ok = bytes && ReadFile(file, bytes, size, &read, nullptr) && read == size;
    if (bytes)
        GlobalUnlock(block);
    CloseHandle(file);
    if (!ok && block) {
        GlobalFree(block);
        block = nullptr;
    }
    return block;
}

// Why a link to an item of a file could not be made when OLE32 did not say that its source does
// not bind (an OLE32 that makes no links at all says nothing of the source): no file, an item the
// file's object does not bind, or neither. The item is bound with the file to its left, as the
// composite of the two binds.
long LinkFailure(const char* file, IMoniker* file_moniker, IMoniker* item_moniker)
{
    if (GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES)
        return kFileNotFound;
    IBindCtx* context = nullptr;
    IUnknown* bound = nullptr;
    const bool binds = SUCCEEDED(CreateBindCtx(0, &context)) &&
                       SUCCEEDED(item_moniker->BindToObject(context, file_moniker, IID_IUnknown,
                                                            reinterpret_cast<void**>(&bound))) &&
                       bound;
    if (bound)
        bound->Release();
    if (context)
        context->Release();
    return binds ? kCreateFailed : kItemNotFound;
}

}  // namespace

void Control::RefreshDesignMode()
{
    int design = 1;
    if (Ask(&IROIControlSite::IsDesignMode, &design).handled)
        design_mode = design != 0;
}

void Control::AttachToStorage(Storage* storage)
{
    if (storage_object == storage)
        return;
    LeaveStorage();
    if (storage) {
        storage_object = storage;
        storage->AddControl(this);
    }
}

void Control::LeaveStorage()
{
    if (auto* s = static_cast<Storage*>(storage_object)) {
        storage_object = nullptr;
        s->RemoveControl(this);
    }
}

long Control::GetOleStorage(IStorage** out)
{
    *out = nullptr;
    auto* s = static_cast<Storage*>(storage_object);
    if (!s)
        return kCtlNoStorageObject;
    return s->GetIStorage(out);
}

long Control::CreateNewStorage()
{
    if (root_storage) {
        IStorage* old = root_storage;
        root_storage = nullptr;
        old->Release();
    }
    IStorage* owner = nullptr;
    GetOleStorage(&owner);
    if (owner) {
        const std::wstring name = WideText(member_name ? member_name->Text() : "");
        if (FAILED(owner->CreateStorage(name.c_str(), kNewMember, 0, 0, &root_storage)) || !root_storage) {
            root_storage = nullptr;
            return kNewSubStorageFailed;
        }
        return 0;
    }
    if (FAILED(StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | kNewMember, 0, &root_storage)) || !root_storage) {
        root_storage = nullptr;
        return kNewTemporaryFailed;
    }
    return 0;
}

long Control::CreateOcxStorage(IStorage* in, IStorage** out)
{
    IStorage* where = in ? in : root_storage;
    if (!where)
        return kOcxNoStorage;
    IStorage* made = nullptr;
    if (FAILED(where->CreateStorage(kOcxStorageName, kNewMember, 0, 0, &made)) || !made)
        return kOcxStorageCall;
    if (out) {
        *out = made;
    } else {
        if (ocx_storage)
            ocx_storage->Release();
        ocx_storage = made;
    }
    return 0;
}

long Control::OpenOcxStorage(IStorage* in, IStorage** out)
{
    IStorage* where = in ? in : root_storage;
    if (!where)
        return kOcxNoStorage;
    IStorage* opened = nullptr;
    if (FAILED(where->OpenStorage(kOcxStorageName, nullptr, kExclusiveReadWrite, nullptr, 0, &opened)) || !opened)
        return kOcxStorageCall;
    if (out) {
        *out = opened;
    } else {
        if (ocx_storage)
            ocx_storage->Release();
        ocx_storage = opened;
    }
    return 0;
}

long Control::OpenViewState()
{
    if (view_state)
        return 0;
    if (!root_storage)
        return kOcxNoStorage;
    if (SUCCEEDED(root_storage->OpenStream(kViewStateStream, nullptr, STGM_SHARE_EXCLUSIVE, 0, &view_state)) &&
        view_state)
        return 0;
    view_state = nullptr;
    if (SUCCEEDED(root_storage->CreateStream(kViewStateStream, kNewMember, 0, 0, &view_state)) && view_state)
        return 0;
    view_state = nullptr;
    return kOcxStorageCall;
}

void Control::LinkSetup()
{
    if (!object)
        return;
    IOleLink* found = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&found))) || !found)
        return;
    link_kind = kLinkLinked;
    if (link)
        link->Release();
    link = found;
    const DWORD wanted = link_update > 0 ? OLEUPDATE_ONCALL : OLEUPDATE_ALWAYS;
    DWORD now = 0;
    if (FAILED(link->GetUpdateOptions(&now)) || now != wanted)
        link->SetUpdateOptions(wanted);
    if (wanted == OLEUPDATE_ALWAYS)
        UpdateLinksDialog();
}

// The new or loaded object taken in with the root storage it lives in.
static long Adopt(Control* c, IUnknown* made, int kind, bool created, bool links)
{
    IStorage* storage = c->root_storage;
    c->root_storage = nullptr;
    const long taken = c->TakeObject(made, storage, kind);
    made->Release();
    if (taken != 0)
        return taken;
    if (links)
        c->LinkSetup();
    return c->AttachObject(created);
}

long Control::InsertClassName(const char* prog_id)
{
    RefreshDesignMode();
    link_kind = kLinkEmbedded;
    if (source_file)
        source_file->Assign("");
    IStorage* owner = nullptr;
    if (const long r = GetOleStorage(&owner); r != 0 && r != kCtlNoStorageObject)
        return r;
    if (const long r = CreateNewStorage(); r != 0)
        return r;
    if (!prog_id)
        return kNameCopyFailed;
    CLSID id{};
    const std::wstring text = WideText(prog_id);
    if (FAILED(CLSIDFromProgID(text.c_str(), &id)) && FAILED(CLSIDFromString(text.c_str(), &id)))
        return kInvalidClassName;
    IUnknown* made = nullptr;
    // A presentation cached for drawing where the server offers one; else the object draws itself.
    for (OLERENDER render : {OLERENDER_DRAW, OLERENDER_NONE}) {
        if (SUCCEEDED(OleCreate(id, IID_IOleObject, render, nullptr, &client_site, root_storage,
                                reinterpret_cast<void**>(&made))) &&
            made)
            break;
        made = nullptr;
        if (render == OLERENDER_DRAW && CreateNewStorage() != 0)
            break;
    }
    if (!made)
        return kCreateFailed;
    return Adopt(this, made, kLinkEmbedded, true, false);
}

long Control::CreateFromFile(const char* file, const char* item, bool as_link)
{
    RefreshDesignMode();
    link_kind = as_link ? kLinkLinked : kLinkEmbedded;
    if (!file || !*file)
        return kFileNotFound;
    if (source_file)
        source_file->Assign(file);
    IStorage* owner = nullptr;
    if (const long r = GetOleStorage(&owner); r != 0 && r != kCtlNoStorageObject)
        return r;
    if (const long r = CreateNewStorage(); r != 0)
        return r;
    const std::wstring wide = WideText(file);
    IUnknown* made = nullptr;
    long failure = 0;
    if (as_link && item && *item) {
        IMoniker* file_moniker = nullptr;
        IMoniker* item_moniker = nullptr;
        IMoniker* composite = nullptr;
        if (SUCCEEDED(CreateFileMoniker(wide.c_str(), &file_moniker)) &&
            SUCCEEDED(CreateItemMoniker(L"!", WideText(item).c_str(), &item_moniker)) &&
            SUCCEEDED(CreateGenericComposite(file_moniker, item_moniker, &composite)) && composite) {
            const HRESULT hr = OleCreateLink(composite, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr,
                                             root_storage, reinterpret_cast<void**>(&made));
            if (FAILED(hr)) {
                made = nullptr;
                failure = hr == OLE_E_CANT_BINDTOSOURCE ? kItemNotFound
                                                        : LinkFailure(file, file_moniker, item_moniker);
            }
        }
        for (IMoniker* m : {composite, item_moniker, file_moniker})
            if (m)
                m->Release();
    } else if (as_link) {
        if (FAILED(OleCreateLinkToFile(wide.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr,
                                       root_storage, reinterpret_cast<void**>(&made)))) {
            made = nullptr;
            failure = kFileNotFound;
        }
    } else {
        const HRESULT hr = OleCreateFromFile(CLSID_NULL, wide.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr,
                                             &client_site, root_storage, reinterpret_cast<void**>(&made));
        if (FAILED(hr)) {
            made = nullptr;
            // OLE32s differ in the code they give a missing file.
            const bool missing = hr == STG_E_FILENOTFOUND || GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES;
            failure = missing ? kFileNotFound : kCreateFailed;
        }
    }
    if (made && as_link) {
        IOleLink* probe = nullptr;
        if (FAILED(made->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&probe))) || !probe) {
            made->Release();
            made = nullptr;
            failure = kCreateFailed;
        } else {
            probe->Release();
        }
    }
    if (!made) {
        if (root_storage) {
            IStorage* s = root_storage;
            root_storage = nullptr;
            s->Release();
        }
        return failure ? failure : kCreateFailed;
    }
    return Adopt(this, made, link_kind, true, as_link);
}

long Control::CreateFromDialog(const InsertChoice& choice)
{
    RefreshDesignMode();
    link_kind = choice.link ? kLinkLinked : kLinkEmbedded;
    if (source_file)
        source_file->Assign(choice.create_new || !choice.file ? "" : choice.file);
    IStorage* owner = nullptr;
    long r = GetOleStorage(&owner);
    if (r == 0 || r == kCtlNoStorageObject)
        r = CreateNewStorage();
    if (r == 0) {
        const std::wstring file = WideText(choice.file ? choice.file : "");
        IUnknown* made = nullptr;
        HRESULT hr;
        if (choice.link)
            hr = OleCreateLinkToFile(file.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, root_storage,
                                     reinterpret_cast<void**>(&made));
        else if (choice.from_file)
            hr = OleCreateFromFile(CLSID_NULL, file.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, &client_site,
                                   root_storage, reinterpret_cast<void**>(&made));
        else if (choice.control)
            hr = S_FALSE;
        else
            hr = OleCreate(choice.id, IID_IOleObject, OLERENDER_DRAW, nullptr, &client_site, root_storage,
                           reinterpret_cast<void**>(&made));
        if (hr == S_FALSE) {
            is_ocx = 1;
            r = InsertOleControl(choice.id);
        } else if (FAILED(hr) || !made) {
            r = kCreateFailed;
        } else {
            IOleLink* probe = nullptr;
            if (choice.link &&
                (FAILED(made->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&probe))) || !probe)) {
                made->Release();
                r = kCreateFailed;
            } else {
                if (probe)
                    probe->Release();
                r = Adopt(this, made, link_kind, true, choice.link);
            }
        }
    }
    if (choice.icon) {
        if (r == 0 && object) {
            DWORD aspect = draw_format.dwAspect;
            if (SUCCEEDED(SwitchDisplayAspect(object, &aspect, DVASPECT_ICON, choice.icon, FALSE, FALSE, nullptr,
                                              nullptr)))
                draw_format.dwAspect = aspect;
        }
        if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(choice.icon))) {
            if (picture->hMF)
                DeleteMetaFile(picture->hMF);
            GlobalUnlock(choice.icon);
        }
        GlobalFree(choice.icon);
    }
    if (r != 0 && !object && root_storage) {
        IStorage* s = root_storage;
        root_storage = nullptr;
        s->Release();
    }
    return r;
}

long Control::InsertOleControl(REFCLSID given)
{
    RefreshDesignMode();
    CLSID id = given;
    CLSID converted{};
    if (SUCCEEDED(OleGetAutoConvert(given, &converted)) && !IsEqualCLSID(converted, CLSID_NULL))
        id = converted;
    IUnknown* made = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&made))) ||
        !made)
        return kInsertControlFailed;
    IOleObject* ole = nullptr;
    if (FAILED(made->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole))) || !ole) {
        made->Release();
        return kControlNoOleObject;
    }
    DWORD status = 0;
    ole->GetMiscStatus(DVASPECT_CONTENT, &status);
    misc_status = status;
    if (status & OLEMISC_SETCLIENTSITEFIRST)
        ole->SetClientSite(&client_site);
    IPersistStorage* persist = nullptr;
    if (FAILED(ole->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) || !persist) {
        osMessageBoxOwner(GetActiveWindow(), kMissingPersistText, kInsertControlCaption, MB_OK);
        ole->Release();
        made->Release();
        return kControlNoPersist;
    }
    if (const long r = CreateOcxStorage(nullptr, nullptr); r != 0) {
        persist->Release();
        ole->Release();
        made->Release();
        return r;
    }
    persist->InitNew(ocx_storage);
    ocx_storage->SetClass(id);
    WriteClassStg(ocx_storage, id);
    OleSave(persist, ocx_storage, FALSE);
    persist->SaveCompleted(nullptr);
    persist->Release();
    if (!(status & OLEMISC_SETCLIENTSITEFIRST))
        ole->SetClientSite(&client_site);
    if (FAILED(OleRun(ole))) {
        osMessageBoxOwner(GetActiveWindow(), kOleRunFailedText, kInsertControlCaption, MB_OK);
        ole->Release();
        made->Release();
        return kControlNotRunning;
    }
    IOleCache* cache = nullptr;
    if (SUCCEEDED(ole->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache))) && cache) {
        FORMATETC f{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
        DWORD connection = 0;
        cache->Cache(&f, ADVF_PRIMEFIRST, &connection);
        IDataObject* data = nullptr;
        if (SUCCEEDED(ole->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
            cache->InitCache(data);
            data->Release();
        }
        cache->Release();
    }
    ole->Release();
    is_ocx = 1;
    return Adopt(this, made, kLinkEmbedded, true, false);
}

long Control::CreateFromData(IDataObject* data, bool as_link)
{
    RefreshDesignMode();
    link_kind = as_link ? kLinkLinked : kLinkEmbedded;
    IStorage* owner = nullptr;
    if (const long r = GetOleStorage(&owner); r != 0 && r != kCtlNoStorageObject)
        return r;
    if (const long r = CreateNewStorage(); r != 0)
        return r;
    IUnknown* made = nullptr;
    const HRESULT hr = as_link ? OleCreateLinkFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, &client_site,
                                                       root_storage, reinterpret_cast<void**>(&made))
                               : OleCreateFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, &client_site,
                                                   root_storage, reinterpret_cast<void**>(&made));
    if (FAILED(hr) || !made) {
        if (root_storage) {
            IStorage* s = root_storage;
            root_storage = nullptr;
            s->Release();
        }
        return kFromDataFailed;
    }
    IOleLink* probe = nullptr;
    if (SUCCEEDED(made->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&probe))) && probe) {
        probe->Release();
        link_kind = kLinkLinked;
    } else if (as_link) {
        made->Release();
        return kFromDataLinkMissing;
    }
    return Adopt(this, made, link_kind, true, link_kind == kLinkLinked);
}

long Control::OpenFile(const char* name, bool convert)
{
    RefreshDesignMode();
    link_kind = kLinkEmbedded;
    if (!name)
        return kNameCopyFailed;
    const std::wstring wide = WideText(name);
    if (StgIsStorageFile(wide.c_str()) != S_OK) {
        if (!convert)
            return kNotCompoundFile;
        if (const long r = ConvertOle1FileToOle2(name); r != 0)
            return r;
    }
    if (root_storage) {
        IStorage* s = root_storage;
        root_storage = nullptr;
        s->Release();
    }
    if (FAILED(StgOpenStorage(wide.c_str(), nullptr, kExclusiveReadWrite, nullptr, 0, &root_storage)) ||
        !root_storage) {
        root_storage = nullptr;
        return kOpenDocFileFailed;
    }
    return LoadOleObject();
}

long Control::OpenFromStorage()
{
    RefreshDesignMode();
    link_kind = kLinkEmbedded;
    IStorage* owner = nullptr;
    if (const long r = GetOleStorage(&owner); r != 0)
        return r;
    if (!owner)
        return kStorageNotOpen;
    const std::wstring name = WideText(member_name ? member_name->Text() : "");
    if (FAILED(owner->OpenStorage(name.c_str(), nullptr, kExclusiveReadWrite, nullptr, 0, &root_storage)) ||
        !root_storage) {
        root_storage = nullptr;
        return kOpenSubStorageFailed;
    }
    return LoadOleObject();
}

long Control::ReopenSubStorage(IStorage* in)
{
    if (root_storage) {
        IStorage* s = root_storage;
        root_storage = nullptr;
        s->Release();
    }
    if (!in)
        return kReopenFailed;
    const std::wstring name = WideText(member_name ? member_name->Text() : "");
    if (FAILED(in->OpenStorage(name.c_str(), nullptr, kExclusiveReadWrite, nullptr, 0, &root_storage)) ||
        !root_storage) {
        root_storage = nullptr;
        creation_status = kStatusReopenFailed;
        return kReopenFailed;
    }
    return 0;
}

long Control::CreateFromBlobMemory(HGLOBAL block)
{
    ILockBytes* bytes = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(block, TRUE, &bytes)) || !bytes) {
        GlobalFree(block);
        return kBlobLockBytes;
    }
    if (StgIsStorageILockBytes(bytes) != S_OK) {
        bytes->Release();
        return kBlobNotStorage;
    }
    IStorage* opened = nullptr;
    const HRESULT hr = StgOpenStorageOnILockBytes(bytes, nullptr, kExclusiveReadWrite, nullptr, 0, &opened);
    bytes->Release();
    if (FAILED(hr) || !opened)
        return kBlobOpenFailed;
    RefreshDesignMode();
    link_kind = kLinkEmbedded;
    if (root_storage)
        root_storage->Release();
    root_storage = opened;
    return LoadOleObject();
}

long Control::CreateFromBlobBytes(const void* blob)
{
    int32_t length = 0;
    memcpy(&length, blob, sizeof length);
    const char* bytes = static_cast<const char*>(blob) + sizeof length;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(length));
    if (!block)
        return kBlobAllocFailed;
    void* at = GlobalLock(block);
    if (!at) {
        GlobalFree(block);
        return kBlobLockFailed;
    }
    memcpy(at, bytes, static_cast<size_t>(length));
    GlobalUnlock(block);
    const long first = CreateFromBlobMemory(block);
    if (first != kBlobNotStorage)
        return first;
    // Bytes that are no compound file may be an OLE 1 object: converted through a temporary file
    // that goes again.
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, kTemporaryPrefix, 0, name))
        return first;
    long r = first;
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        const bool ok = WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) &&
                        written == static_cast<DWORD>(length);
        CloseHandle(file);
        if (ok) {
            const long converted = ConvertOle1FileToOle2(name);
            if (converted != 0) {
                r = converted;
            } else if (HGLOBAL again = ReadWholeFile(name)) {
                const long loaded = CreateFromBlobMemory(again);
                if (loaded == 0)
                    r = 0;
            }
        }
    }
    DeleteFileA(name);
    return r;
}

long Control::LoadOleObject()
{
    RefreshDesignMode();
    if (!root_storage)
        return kLoadFailed;
    IStream* marker = nullptr;
    if (SUCCEEDED(
            root_storage->OpenStream(kOcxStreamName, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &marker)) &&
        marker) {
        is_ocx = 1;
        marker->Release();
        return LoadOleControl();
    }
    IUnknown* made = nullptr;
    const HRESULT hr = ServerCall(
        [&] { return OleLoad(root_storage, IID_IOleObject, &client_site, reinterpret_cast<void**>(&made)); });
    if (FAILED(hr) || !made)
        return kLoadFailed;
    return Adopt(this, made, link_kind, false, true);
}

long Control::LoadOleControl()
{
    RefreshDesignMode();
    if (const long r = OpenOcxStorage(nullptr, nullptr); r != 0) {
        creation_status = kStatusControlNotLoaded;
        return r;
    }
    CLSID id = CLSID_NULL;
    if (FAILED(OleDoAutoConvert(ocx_storage, &id)) || IsEqualCLSID(id, CLSID_NULL)) {
        STATSTG stat{};
        if (FAILED(ocx_storage->Stat(&stat, STATFLAG_NONAME)))
            stat.clsid = CLSID_NULL;
        id = stat.clsid;
    }
    if (IsEqualCLSID(id, CLSID_NULL)) {
        creation_status = kStatusControlNotLoaded;
        return kControlClassUnknown;
    }
    IUnknown* made = nullptr;
    HRESULT hr = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&made));
    if (hr == REGDB_E_CLASSNOTREG) {
        // The class is gone: the default handler still shows the cached picture.
        if (FAILED(OleCreateDefaultHandler(id, nullptr, IID_IOleObject, reinterpret_cast<void**>(&made))) ||
            !made) {
            creation_status = kStatusControlNotLoaded;
            return kDefaultHandlerFailed;
        }
    } else if (FAILED(hr) || !made) {
        creation_status = kStatusControlNotLoaded;
        return kControlNotCreated;
    }
    IOleObject* ole = nullptr;
    if (SUCCEEDED(made->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole))) && ole) {
        DWORD status = 0;
        ole->GetMiscStatus(DVASPECT_CONTENT, &status);
        misc_status = status;
        ole->SetClientSite(&client_site);
    }
    const long state = ole ? LoadControlState(ole, root_storage) : kControlNotCreated;
    if (ole)
        ole->Release();
    if (state != 0) {
        made->Release();
        creation_status = kStatusControlNotLoaded;
        return state;
    }
    const long r = Adopt(this, made, kLinkEmbedded, false, true);
    is_ocx = 1;
    return r;
}

long Control::SaveObject(bool same_storage, IStorage* target, IOleObject* which)
{
    IStorage* into = target ? target : root_storage;
    IOleObject* o = which ? which : object;
    if (!o || !into)
        return 0;
    const int was_saving = saving_now;
    saving_now = 1;
    const long r = SaveObjectInto(same_storage, into, o);
    saving_now = was_saving;
    // A save in design mode gives the session back to this thread.
    if (design_mode && session)
        rt_move_thread(session);
    return r;
}

long Control::SaveObjectInto(bool same_storage, IStorage* into, IOleObject* o)
{
    long r = 0;
    bool written = false;
    if (is_ocx) {
        const long state = SaveControlState(o, into);
        IStorage* commit = nullptr;
        bool release_commit = false;
        if (into == root_storage && ocx_storage) {
            commit = ocx_storage;
        } else if (OpenOcxStorage(into, &commit) == 0) {
            release_commit = true;
        } else if (CreateOcxStorage(into, &commit) == 0) {
            release_commit = true;
            IPersistStorage* persist = nullptr;
            if (SUCCEEDED(o->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) && persist) {
                persist->Save(commit, FALSE);
                persist->SaveCompleted(nullptr);
                persist->Release();
                CLSID id = CLSID_NULL;
                if (SUCCEEDED(o->GetUserClassID(&id)))
                    WriteClassStg(commit, id);
            }
        }
        if (state == 0) {
            if (commit)
                commit->Commit(STGC_DEFAULT);
            into->Commit(STGC_DEFAULT);
            written = true;
            r = 0;
        }
        if (release_commit && commit)
            commit->Release();
    }
    if (!written) {
        IPersistStorage* persist = nullptr;
        if (FAILED(o->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) || !persist)
            return kSaveUnsupported;
        if (DocumentMode() && !design_mode && document_view) {
            // The stream the state was read from is let go first: the new state replaces it, and
            // in the root storage it stays the control's for the next activation.
            if (into == root_storage && view_state) {
                view_state->Release();
                view_state = nullptr;
            }
            IStream* state = nullptr;
            if (SUCCEEDED(into->CreateStream(kViewStateStream, kNewMember, 0, 0, &state)) && state) {
                const HRESULT hr = document_view->SaveViewState(state);
                r = SUCCEEDED(hr) ? 0 : static_cast<long>(hr);
                if (into == root_storage) {
                    const LARGE_INTEGER start{};
                    state->Seek(start, STREAM_SEEK_SET, nullptr);
                    view_state = state;
                } else {
                    state->Release();
                }
            } else {
                r = kOcxStorageCall;
            }
        }
        const HRESULT hr = ServerCall([&] { return OleSave(persist, into, same_storage ? TRUE : FALSE); });
        if (SUCCEEDED(hr) || hr == E_NOTIMPL || hr == E_UNEXPECTED) {
            persist->SaveCompleted(nullptr);
            into->Commit(STGC_DEFAULT);
        } else {
            r = kSaveFailed;
        }
        persist->Release();
    }
    return r;
}

long Control::SaveToHGlobal(HGLOBAL* handle)
{
    ILockBytes* bytes = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(*handle, FALSE, &bytes)) || !bytes)
        return kHGlobalLockBytes;
    IStorage* storage = nullptr;
    long r;
    if (FAILED(StgCreateDocfileOnILockBytes(bytes, kNewMember, 0, &storage)) || !storage) {
        storage = nullptr;
        r = kHGlobalDocfile;
    } else {
        r = SaveObject(false, storage, object);
    }
    // The block goes back to the caller whatever the save answered.
    HGLOBAL block = nullptr;
    if (SUCCEEDED(GetHGlobalFromILockBytes(bytes, &block)))
        *handle = block;
    if (storage)
        storage->Release();
    bytes->Release();
    return r;
}

long Control::SaveToBlob(obthis* s, void** out)
{
    *out = nullptr;
    HGLOBAL block = nullptr;
    if (const long r = SaveToHGlobal(&block); r != 0) {
        if (block)
            GlobalFree(block);
        return r;
    }
    const void* bytes = block ? GlobalLock(block) : nullptr;
    if (!bytes) {
        if (block)
            GlobalFree(block);
        return kSaveBlobLock;
    }
    const SIZE_T size = GlobalSize(block);
    void* blob = s ? ob_alloc_blob(s, static_cast<unsigned long>(size)) : nullptr;
    if (blob)
        memcpy(static_cast<char*>(blob) + sizeof(int32_t), bytes, size);
    GlobalUnlock(block);
    GlobalFree(block);
    if (!blob)
        return kCtlNoBlob;
    *out = blob;
    return 0;
}

}  // namespace qw::ole
