// The built-in routines of the script classes OLEStorage and OLEStream: each reads the native
// storage or stream from field 1 of the object it is called on, calls the entry of that object
// and hands the low half of the packed result to the script (0 for success, the entry's script
// code otherwise). A null object or argument gives a null result without a native call; an
// instance that reaches no native object answers -99.
#include <string.h>

#include "builtins/values/builtins.h"
#include "objects/instances/local/local.h"
#include "ole/ole.h"
#include "ole/storage.h"

using namespace qw::builtins;
using namespace qw::ole;

namespace {

constexpr unsigned long kHandleField = 1, kStreamStorageField = 2;
constexpr long kNoNative = -99;
constexpr long kReadFailed = -1, kReadAtEnd = -100;
constexpr unsigned long kReadDefault = 32768;

// The object of the call: null flag and its native handle (0 when there is none).
struct Target {
    bool null = true;
    OB_RTINST* object = nullptr;
    void* native = nullptr;
};

Target TakeTarget(obthis* s)
{
    Target t;
    int null = 0;
    OB_RTINST* o = nullptr;
    ot_get_curr_obinst_expr(s, &o, &null);
    t.null = null != 0;
    t.object = null ? nullptr : o;
    if (t.object)
        if (OT_DATA_NODE* f = ob_get_field_data(s, t.object, kHandleField))
            t.native = reinterpret_cast<void*>(f->data);
    return t;
}

void SetHandle(obthis* s, OB_RTINST* o, void* native)
{
    if (OT_DATA_NODE* f = o ? ob_get_field_data(s, o, kHandleField) : nullptr)
        f->data = reinterpret_cast<unsigned long>(native);
}

// The native handle in field 1 of an instance argument.
void* HandleOf(obthis* s, OB_RTINST* o)
{
    OT_DATA_NODE* f = o ? ob_get_field_data(s, o, kHandleField) : nullptr;
    return f ? reinterpret_cast<void*>(f->data) : nullptr;
}

long Script(obthis* s, long packed) { return return_int(s, static_cast<short>(packed & 0xFFFF), false); }
long NullInt(obthis* s) { return return_int(s, 0, true); }

// A name into a record's 129-byte field; false when it does not fit (it is not cut).
bool CopyName(char* field, const char* name)
{
    const size_t n = strlen(name);
    if (n >= QWROI_STORAGE_NAME_SIZE)
        return false;
    memcpy(field, name, n + 1);
    return true;
}

template <typename Call>
long Simple(obthis* s, Call call)
{
    Target t = TakeTarget(s);
    if (t.null)
        return NullInt(s);
    return t.native ? Script(s, call(t.native)) : return_int(s, kNoNative, false);
}

}  // namespace

extern "C" {

long QWAPI fnstgCreate(obthis* s, unsigned long)
{
    void* storage = nullptr;
    return return_long(s, QWROI_StorageCreate(nullptr, &storage) ? 0 : reinterpret_cast<long>(storage), false);
}

long QWAPI fnstgDestroy(obthis* s, unsigned long) { return Simple(s, QWROI_StorageDestroy); }
long QWAPI fnSTGClear(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    if (t.null)
        return NullInt(s);
    if (!t.native)
        return return_int(s, kNoNative, false);
    const long r = QWROI_StorageClear(t.native);
    if (!r)
        SetHandle(s, t.object, nullptr);
    return Script(s, r);
}
long QWAPI fnCloseStg(obthis* s, unsigned long) { return Simple(s, QWROI_StorageClose); }
long QWAPI fnSTGSave(obthis* s, unsigned long) { return Simple(s, QWROI_StorageSave); }

long QWAPI fnOpenStg(obthis* s, unsigned long count)
{
    Target t = TakeTarget(s);
    NodeArg name(s, count > 0);
    int mode_null = 0, share_null = 0, parent_null = 0;
    const long mode = count > 1 ? ot_get_simple_intarg(s, &mode_null) : 0;
    const long share = count > 2 ? ot_get_simple_intarg(s, &share_null) : 0;
    OB_RTINST* parent = nullptr;
    if (count > 3)
        ot_get_obinstarg(s, &parent, &parent_null);
    if (t.null || name.null() || mode_null || share_null || parent_null)
        return NullInt(s);
    if (!t.native || (count > 3 && !HandleOf(s, parent)))
        return return_int(s, kNoNative, false);
    QWROISTORAGEOPEN r = {};
    if (!CopyName(r.name, name.text()))
        return Script(s, QWROI_PACK(kStgOpenFailed, -3));
    r.mode = mode;
    r.share_mode = share;
    r.parent = count > 3 ? HandleOf(s, parent) : nullptr;
    return Script(s, QWROI_StorageOpen(t.native, &r));
}

long QWAPI fnSTGSaveAs(obthis* s, unsigned long count)
{
    if (refused_in_secured_session(s, "SaveAs"))
        return 0;
    Target t = TakeTarget(s);
    NodeArg name(s, count > 0);
    int parent_null = 0;
    OB_RTINST* parent = nullptr;
    if (count > 1)
        ot_get_obinstarg(s, &parent, &parent_null);
    if (t.null || name.null() || parent_null)
        return NullInt(s);
    if (!t.native || (count > 1 && !HandleOf(s, parent)))
        return return_int(s, kNoNative, false);
    QWROISTORAGESAVEAS r = {};
    if (!CopyName(r.name, name.text()))
        return Script(s, QWROI_PACK(kStgSaveAsBadName, -2));
    r.parent = count > 1 ? HandleOf(s, parent) : nullptr;
    return Script(s, QWROI_StorageSaveAs(t.native, &r));
}

long QWAPI fnMemberExists(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    NodeArg name(s);
    RefArg result(s);
    if (t.null || name.null() || !result.pack)
        return NullInt(s);
    if (!t.native)
        return return_int(s, kNoNative, false);
    int32_t found = 0;
    const long r = QWROI_StorageMemberExists(t.native, name.text(), &found);
    if (!r)
        ot_assign_ref_bool(s, result.pack, found ? 1 : 0, 0);
    return Script(s, r);
}

long QWAPI fnMemberDelete(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    NodeArg name(s);
    if (t.null || name.null())
        return NullInt(s);
    return t.native ? Script(s, QWROI_StorageMemberDelete(t.native, name.text()))
                    : return_int(s, kNoNative, false);
}

long QWAPI fnMemberRename(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    NodeArg from(s);
    NodeArg to(s);
    if (t.null || from.null() || to.null())
        return NullInt(s);
    return t.native ? Script(s, QWROI_StorageMemberRename(t.native, from.text(), to.text()))
                    : return_int(s, kNoNative, false);
}

long QWAPI QWROI_StoragesysGetDocName(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    if (t.null || !t.native)
        return 0;
    auto* storage = static_cast<Storage*>(t.native);
    return return_string(s, storage->state == kStgOpen && storage->name ? storage->name->Text() : "", false);
}

long QWAPI fnstmCreate(obthis* s, unsigned long)
{
    void* stream = nullptr;
    return return_long(s, QWROI_StreamCreate(&stream) ? 0 : reinterpret_cast<long>(stream), false);
}

long QWAPI fnstmDestroy(obthis* s, unsigned long) { return Simple(s, QWROI_StreamDestroy); }

long QWAPI fnOpenStm(obthis* s, unsigned long count)
{
    Target t = TakeTarget(s);
    int storage_null = 0, mode_null = 0, share_null = 0;
    OB_RTINST* storage = nullptr;
    ot_get_obinstarg(s, &storage, &storage_null);
    NodeArg name(s, count > 1);
    const long mode = count > 2 ? ot_get_simple_intarg(s, &mode_null) : 0;
    const long share = count > 3 ? ot_get_simple_intarg(s, &share_null) : 0;
    if (t.null || storage_null || name.null() || mode_null || share_null)
        return NullInt(s);
    if (!t.native || !storage)
        return return_int(s, kNoNative, false);
    QWROISTREAMOPEN r = {};
    r.storage = HandleOf(s, storage);
    if (!CopyName(r.name, name.text()))
        return Script(s, QWROI_PACK(kStmBadName, -6));
    r.mode = mode;
    r.share_mode = share;
    const long result = QWROI_StreamOpen(t.native, &r);
    if (!result)
        ob_set_obinst_field(s, t.object, kStreamStorageField, storage);
    return Script(s, result);
}

long QWAPI fnCloseStm(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    if (t.null)
        return NullInt(s);
    if (!t.native)
        return return_int(s, kNoNative, false);
    const long r = QWROI_StreamClose(t.native);
    if (!r)
        ob_set_obinst_field(s, t.object, kStreamStorageField, nullptr);
    return Script(s, r);
}

long QWAPI fnLength(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    RefArg length(s);
    if (t.null || !length.pack)
        return NullInt(s);
    if (!t.native)
        return return_int(s, kNoNative, false);
    uint32_t size = 0;
    const long r = QWROI_StreamLength(t.native, &size);
    if (!r)
        ot_assign_ref_long(s, length.pack, static_cast<long>(size), 0);
    return Script(s, r);
}

long QWAPI fnRead(obthis* s, unsigned long count)
{
    Target t = TakeTarget(s);
    RefArg variable(s);
    NodeArg amount(s, count > 1);
    if (t.null || !variable.pack || (count > 1 && amount.null()))
        return NullInt(s);
    if (!t.native)
        return return_int(s, kNoNative, false);
    unsigned long bytes = kReadDefault;
    if (count > 1 && is_number_type(amount.type())) {
        const long n = ot_convert_to_long(s, amount.node());
        bytes = n < 0 || static_cast<unsigned long>(n) >= kReadDefault ? kReadDefault
                                                                       : static_cast<unsigned long>(n);
    }
    auto* buffer = static_cast<char*>(new_work(s, bytes + 1));
    if (!buffer)
        return return_int(s, kReadFailed, false);
    QWROISTREAMIO io = {static_cast<uint32_t>(bytes), buffer, 0};
    const long r = QWROI_StreamRead(t.native, &io);
    long answer;
    if (r & 0xFFFF)
        answer = kReadFailed;
    else if (!io.done)
        answer = kReadAtEnd;
    else {
        if (variable.type() == OT_TYPE_STRING) {
            buffer[io.done] = 0;
            variable.assign_string(buffer);
        } else {
            variable.assign_blob(buffer, io.done);
        }
        // A full read of 32768 bytes does not fit the integer result: it is reported as 32767 and
        // the caller reads on.
        answer = io.done > 32767 ? 32767 : static_cast<long>(io.done);
    }
    free_work(s, buffer);
    return return_int(s, answer, false);
}

long QWAPI fnWrite(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    NodeArg data(s);
    if (t.null || data.null())
        return return_long(s, 0, true);
    if (!t.native)
        return return_long(s, kNoNative, false);
    QWROISTREAMIO io = {};
    if (data.type() == OT_TYPE_STRING) {
        io.buffer = const_cast<char*>(data.text());
        io.count = static_cast<uint32_t>(strlen(data.text()));
    } else {
        BlobView b = blob_view(data.data());
        io.buffer = const_cast<unsigned char*>(b.bytes);
        io.count = b.size;
    }
    const long r = QWROI_StreamWrite(t.native, &io);
    return return_long(s, (r & 0xFFFF) ? r : static_cast<long>(io.done), false);
}

long QWAPI fnSeek(obthis* s, unsigned long count)
{
    Target t = TakeTarget(s);
    int position_null = 0, origin_null = 0;
    const long position = ot_get_longarg(s, &position_null);
    const long origin = count > 1 ? ot_get_simple_intarg(s, &origin_null) : 0;
    if (t.null || position_null || origin_null)
        return NullInt(s);
    if (!t.native)
        return return_int(s, kNoNative, false);
    QWROISTREAMSEEK r = {position, origin};
    return Script(s, QWROI_StreamSeek(t.native, &r));
}

long QWAPI QWROI_StreamsysGetName(obthis* s, unsigned long)
{
    Target t = TakeTarget(s);
    if (t.null || !t.native)
        return 0;
    return return_string(s, static_cast<Stream*>(t.native)->record.name, false);
}

}  // extern "C"
