// The storage and stream objects for C callers and the script classes: each entry answers 0 or
// (internal code << 16) | the script code of that entry's table (-9 for a code the table does not
// list). No exception leaves an entry.
#include <string.h>

#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"
#include "ole/storage.h"

using namespace qw::ole;

namespace {

struct ScriptCode {
    long code;
    short script;
};

template <size_t N>
long Answer(long code, const ScriptCode (&rows)[N])
{
    if (!code)
        return 0;
    for (const ScriptCode& r : rows)
        if (r.code == code)
            return Pack(code, static_cast<unsigned short>(r.script));
    return Pack(code, kMarkFailed);
}

long Answer(long code) { return code ? Pack(code, kMarkFailed) : 0; }

constexpr ScriptCode kNotOpen[] = {{kStgNotOpen, -1}};
constexpr ScriptCode kOpenCodes[] = {{kStgNotStorageFile, -1}, {kStgParentNotOpen, -2}, {kStgOpenFailed, -3}};
constexpr ScriptCode kSaveAsCodes[] = {
    {kStgNotOpen, -1},        {kStgSaveAsBadName, -2},      {kStgSaveAsParentNotOpen, -3}, {kStgSaveAsExists, -4},
    {kStgSaveAsNoMemory, -5}, {kStgSaveAsTooManyFiles, -6}, {kStgSaveAsAccessDenied, -7}};
constexpr ScriptCode kMemberCodes[] = {{kStgNotOpen, -1},      {kStgMemberNotFound, -2}, {kStgNoResources, -3},
                                       {kStgAccessDenied, -4}, {kStgBadState, -5},       {kStgDuplicateName, -6}};
constexpr ScriptCode kStreamOpenCodes[] = {{kStmNoSuchStream, -1},   {kStmNameTaken, -2},    {kStmAlreadyOpen, -3},
                                           {kStmStorageNotOpen, -4}, {kStmAccessDenied, -5}, {kStmBadName, -6}};
constexpr ScriptCode kStreamNotOpen[] = {{kStmNotOpen, -1}};
constexpr ScriptCode kReadCodes[] = {{kStmNotOpen, -1}, {kStmReadError, -2}};
constexpr ScriptCode kWriteCodes[] = {{kStmNotOpen, -1}, {kStmWriteError, -2}};

Storage* AsStorage(void* p) { return static_cast<Storage*>(p); }

// The state gate of the stream entries after create and open: null when the operation may run,
// else the code to answer.
long StreamGate(Stream* s)
{
    if (!s)
        return kStmNull;
    if (s->state == kStmGone)
        return kStmDestroyed;
    if (s->state == kStmFailed)
        return kStmConstructorFailed;
    if (s->state == kStmClosed)
        return kStmNotOpen;
    return 0;
}

template <typename Op>
long OnStream(void* p, const ScriptCode* rows, size_t n, Op op)
{
    try {
        auto* s = static_cast<Stream*>(p);
        long code = StreamGate(s);
        if (!code)
            code = op(s);
        if (!code)
            return 0;
        for (size_t i = 0; i < n; ++i)
            if (rows[i].code == code)
                return Pack(code, static_cast<unsigned short>(rows[i].script));
        return Pack(code, kMarkFailed);
    } catch (...) {
        return Pack(kStmNull, kMarkFailed);
    }
}

template <typename Op>
long OnStorage(void* p, Op op)
{
    try {
        Storage* s = AsStorage(p);
        return s ? op(s) : Answer(kStgNullStorage);
    } catch (...) {
        return Pack(kStgNullStorage, kMarkFailed);
    }
}

}  // namespace

extern "C" {

long QWAPI QWROI_StorageCreate(void*, void** out)
{
    try {
        Application* a = CurrentApplication();
        if (!a) {
            if (const long r = QWROI_Init(); r != 0)
                return r;  // already packed with 0xFF9D
            a = CurrentApplication();
        }
        if (!a)
            return Pack(kStgNoRuntime, kMarkNegative);
        Storage* s = Create<Storage>(a->context, a->pool);
        if (!s)
            return Answer(kStgAllocFailed);
        if (s->state == kStgFailed) {
            s->Destroy(1);
            return Answer(kStgConstructorFailed);
        }
        if (out)
            *out = s;
        return 0;
    } catch (...) {
        return Answer(kStgAllocFailed);
    }
}

long QWAPI QWROI_StorageDestroy(void* p)
{
    return OnStorage(p, [](Storage* s) {
        const long left = s->DropReference();
        return left ? Pack(left, kMarkFailed) : 0;
    });
}

long QWAPI QWROI_StorageOpen(void* p, QWROISTORAGEOPEN* record)
{
    return OnStorage(p, [&](Storage* s) { return Answer(record ? s->Open(record) : kStgOpenFailed, kOpenCodes); });
}

long QWAPI QWROI_StorageClose(void* p)
{
    return OnStorage(p, [](Storage* s) {
        long code = s->Save();
        if (!code)
            code = s->Clear();
        return Answer(code, kNotOpen);
    });
}

long QWAPI QWROI_StorageClear(void* p)
{
    return OnStorage(p, [](Storage* s) { return Answer(s->Clear()); });
}

long QWAPI QWROI_StorageSave(void* p)
{
    return OnStorage(p, [](Storage* s) { return Answer(s->Save(), kNotOpen); });
}

long QWAPI QWROI_StorageSaveAs(void* p, QWROISTORAGESAVEAS* record)
{
    return OnStorage(
        p, [&](Storage* s) { return Answer(record ? s->SaveAs(record) : kStgSaveAsBadName, kSaveAsCodes); });
}

long QWAPI QWROI_StorageHasChanged(void* p, int32_t* out)
{
    return OnStorage(p, [&](Storage* s) {
        if (!out)
            return Answer(kStgHasChangedNull);
        *out = s->changed;
        return 0L;
    });
}

long QWAPI QWROI_StorageMemberExists(void* p, const char* name, int32_t* out)
{
    return OnStorage(p, [&](Storage* s) { return Answer(s->MemberExists(name, out), kNotOpen); });
}

long QWAPI QWROI_StorageMemberDelete(void* p, const char* name)
{
    return OnStorage(p, [&](Storage* s) { return Answer(s->MemberDelete(name), kMemberCodes); });
}

long QWAPI QWROI_StorageMemberRename(void* p, const char* old_name, const char* new_name)
{
    return OnStorage(p, [&](Storage* s) { return Answer(s->MemberRename(old_name, new_name), kMemberCodes); });
}

long QWAPI QWROI_StorageMemberListBox(void* p, QWROIMEMBERLIST* record)
{
    return OnStorage(p, [&](Storage* s) { return Answer(record ? s->MemberListBox(record) : kStgBadParameter); });
}

long QWAPI QWROI_StreamCreate(void** out)
{
    try {
        Application* a = CurrentApplication();
        if (!a) {
            if (const long r = QWROI_Init(); r != 0)
                return r;  // already packed with 0xFF9D
            a = CurrentApplication();
        }
        if (!a)
            return Pack(kStgNoRuntime, kMarkNegative);
        Stream* s = Create<Stream>(a->context, a->pool);
        if (!s)
            return Answer(kStmAllocFailed);
        if (out)
            *out = s;
        return 0;
    } catch (...) {
        return Answer(kStmAllocFailed);
    }
}

long QWAPI QWROI_StreamDestroy(void* p)
{
    try {
        auto* s = static_cast<Stream*>(p);
        if (!s)
            return Answer(kStmNull);
        if (s->state == kStmGone)
            return Answer(kStmDestroyed);
        if (s->state == kStmFailed)
            return Answer(kStmConstructorFailed);
        s->Destroy(1);  // an open stream closes on the way
        return 0;
    } catch (...) {
        return Answer(kStmNull);
    }
}

long QWAPI QWROI_StreamOpen(void* p, QWROISTREAMOPEN* record)
{
    try {
        auto* s = static_cast<Stream*>(p);
        if (!s)
            return Answer(kStmNull);
        if (s->state == kStmGone)
            return Answer(kStmDestroyed);
        if (s->state == kStmFailed)
            return Answer(kStmConstructorFailed);
        return Answer(record ? s->Open(record) : kStgNullStorage, kStreamOpenCodes);
    } catch (...) {
        return Answer(kStmOpenFailed);
    }
}

#define QW_ROWS_OF(rows) rows, sizeof(rows) / sizeof(rows[0])

long QWAPI QWROI_StreamClose(void* p)
{
    return OnStream(p, QW_ROWS_OF(kStreamNotOpen), [](Stream* s) { return s->Close(); });
}

long QWAPI QWROI_StreamRead(void* p, QWROISTREAMIO* io)
{
    return OnStream(p, QW_ROWS_OF(kReadCodes), [&](Stream* s) { return io ? s->Read(io) : kStmReadError; });
}

long QWAPI QWROI_StreamWrite(void* p, QWROISTREAMIO* io)
{
    return OnStream(p, QW_ROWS_OF(kWriteCodes), [&](Stream* s) { return io ? s->Write(io) : kStmWriteError; });
}

long QWAPI QWROI_StreamSeek(void* p, QWROISTREAMSEEK* seek)
{
    return OnStream(p, QW_ROWS_OF(kStreamNotOpen),
                    [&](Stream* s) { return seek ? s->Seek(seek) : kStmSeekError; });
}

long QWAPI QWROI_StreamInfo(void* p, uint32_t* size)
{
    return OnStream(p, QW_ROWS_OF(kStreamNotOpen), [&](Stream* s) { return s->Info(size); });
}

long QWAPI QWROI_StreamLength(void* p, uint32_t* size)
{
    return OnStream(p, QW_ROWS_OF(kStreamNotOpen), [&](Stream* s) { return s->Length(size); });
}

#undef QW_ROWS_OF

}  // extern "C"
