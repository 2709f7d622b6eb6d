/* Inside ole/: structured storage. A storage is a compound file, a temporary compound file or a
 * sub-storage of another storage; a stream is a stream member of one. Both belong to the thread
 * whose OLE record allocated them. A storage is reference-counted: its creator holds one
 * reference, and every member that joins it (an open child storage, an open stream) adds one
 * until it leaves; the storage is cleared and deleted when the count drops below 1. Operations
 * answer 0 or a negative code of the layer. */
#ifndef QW_OLE_STORAGE_H
#define QW_OLE_STORAGE_H

#include <windows.h>
#include <ole2.h>

#include "ole/ole.h"
#include "ole/utility.h"

namespace qw::ole {

enum StorageCode : long {
    kStgNoRuntime = -4004,
    kStgNullStorage = -4010,
    kStgNoNameObject = -4013,
    kStgConstructorFailed = -4014,
    kStgHasChangedNull = -4015,
    kStmNull = -4035,
    kStmNotHeld = -4036,
    kStmReadError = -4037,
    kStmWriteError = -4038,
    kStmSeekError = -4039,
    kStmInfoError = -4040,
    kStgBadShareMode = -4041,
    kStgBadMode = -4042,
    kStmBadMode = -4043,
    kStmBadShareMode = -4044,
    kStmAllocFailed = -4045,
    kStmOpenFailed = -4046,
    kStmConstructorFailed = -4047,
    kStmNotOpen = -4048,
    kStmBadName = -4049,
    kStmAccessDenied = -4050,
    kStmNameTaken = -4051,
    kStmNoSuchStream = -4052,
    kStmAlreadyOpen = -4053,
    kStmDestroyed = -4054,
    kStmBadOrigin = -4055,
    kStgNotOpen = -4059,
    kStgMemberNotFound = -4060,
    kStgDuplicateName = -4061,
    kStgNoResources = -4062,
    kStgAccessDenied = -4063,
    kStgBadState = -4064,
    kStgBadParameter = -4065,
    kStgUnknownError = -4066,
    kStgNotStorageFile = -4070,
    kStgParentNotOpen = -4089,
    kStgSaveAsParentNotOpen = -4099,
    kStgSaveAsBadName = -4100,
    kStmStorageNotOpen = -4103,
    kStgSaveAsExists = -4112,
    kStgSaveAsNoMemory = -4113,
    kStgSaveAsTooManyFiles = -4114,
    kStgSaveAsAccessDenied = -4115,
    kStgOpenFailed = -4136,
    kStgSaveAsNameCopy = -4137,
    kStgDeleteNameCopy = -4138,
    kStgRenameOldNameCopy = -4139,
    kStgRenameNewNameCopy = -4140,
    kStmNameCopy = -4141,
    kStgAllocFailed = -6017,
    kStgCreateDocfileFailed = -6018,
    kStgCopyToFailed = -6050,
    kStgSaveAsCommitFailed = -6051,
    kStgCommitFailed = -6052,
    kStgNotImplemented = -6053,
    kStgListEnumFailed = -6090,
    kStgExistsEnumFailed = -6091,
    kStgExistsNullName = -6092,
    kStgExistsNullResult = -6093,
};

enum StorageState : int { kStgFailed = 0, kStgClosed = 2, kStgOpen = 3, kStgDestroying = 4 };
enum StreamState : int { kStmFailed = 0, kStmClosed = 1, kStmOpen = 2, kStmGone = 3 };

class Stream;
class Control;

/* QWROISTORAGE over IStorage. */
class Storage : public StorageObject {
public:
    Storage();
    ~Storage() override;
    virtual long ReleaseStorage();
    virtual long Open(const QWROISTORAGEOPEN* record);
    virtual long OpenTemporary();
    virtual long Save();
    virtual long SaveAs(const QWROISTORAGESAVEAS* record);
    /* The held IStorage without a reference (null while closed); 0. */
    virtual long GetIStorage(IStorage** out);
    virtual long MemberExists(const char* name, int32_t* found);
    virtual long MemberDelete(const char* name);
    virtual long MemberRename(const char* old_name, const char* new_name);
    virtual long MemberListBox(const QWROIMEMBERLIST* record);

    /* Close without saving. */
    long Clear();
    /* The creator's reference goes: 0 when the storage was deleted, else the references left. */
    long DropReference();
    void AddChild(Storage* child);
    void RemoveChild(Storage* child);
    void AddStream(Stream* stream);
    void RemoveStream(Stream* stream);
    /* An OLE control that keeps its object in a sub-storage of this storage: saved with it,
     * moved with its SaveAs and cleared with it; it holds a reference while registered. */
    void AddControl(Control* control);
    void RemoveControl(Control* control);

    long references = 1;
    Storage* children = nullptr;
    Stream* streams = nullptr;
    void* controls = nullptr; /* the OLE controls registered with the storage */
    Storage* parent = nullptr;
    Storage* sibling = nullptr;
    String* name = nullptr;
    int writable = 0;
    int changed = 0;
    int state = kStgFailed;
    IStorage* storage = nullptr;

private:
    /* A member left: below one reference the storage ends (not while it is being cleared or
     * destroyed, whose own step does that). */
    void Unreference();
    bool clearing_ = false;
};

/* QWROISTREAM over IStream. */
class Stream : public StorageObject {
public:
    Stream() { state = kStmClosed; }
    ~Stream() override;
    virtual long Open(const QWROISTREAMOPEN* record);
    virtual long Close();
    virtual long Read(QWROISTREAMIO* io);
    virtual long Write(QWROISTREAMIO* io);
    virtual long Seek(const QWROISTREAMSEEK* seek);
    virtual long Info(uint32_t* size);
    virtual long Length(uint32_t* size);

    Stream* next = nullptr;
    Storage* owner = nullptr;
    QWROISTREAMOPEN record = {};
    int state = kStmFailed;
    IStream* stream = nullptr;
};

/* A name field's text: false when the field holds no terminating zero. */
bool NameFits(const char* field);

}  // namespace qw::ole

#endif
