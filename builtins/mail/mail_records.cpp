// The Simple MAPI records of the script's mail structures, both ways: recipient types (to, copy,
// originator, blind copy) and attachment types (data file, OLE object, static OLE object) mapped
// between the script's values and the record's, flags as the bit's value.
// Relies on the built-in frame, the local objects' field interface and the interpreter's arrays.
#include "builtins/mail/mail_records.h"

#include <cstring>

#include "builtins/values/builtins.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"

namespace qw::mail {

namespace {

// Script recipient type -> record class; another value is sent as MAPI_TO.
ULONG recipient_class(long type)
{
    switch (type) {
    case 1: return MAPI_CC;
    case 2: return MAPI_ORIG;
    case 3: return MAPI_BCC;
    default: return MAPI_TO;
    }
}

// Record class -> script recipient type; a class other than to, copy and blind copy reads as the
// originator.
long recipient_type(ULONG recip_class)
{
    switch (recip_class) {
    case MAPI_TO: return 0;
    case MAPI_CC: return 1;
    case MAPI_BCC: return 3;
    default: return 2;
    }
}

ULONG file_flags(long type) { return type == 1 ? MAPI_OLE : type == 2 ? MAPI_OLE_STATIC : 0; }
long file_type(ULONG flags) { return flags == MAPI_OLE ? 1 : flags == MAPI_OLE_STATIC ? 2 : 0; }

LPSTR text_field(obthis* s, OB_RTINST* object, unsigned long field)
{
    return static_cast<LPSTR>(ob_get_ptr_field(s, object, field));
}

void set_text(obthis* s, OB_RTINST* object, unsigned long field, const char* text)
{
    ob_set_ptr_field(s, object, field, qwstg_strdup(s->storage, text ? text : "", nullptr));
}

// The instances an array field of structures holds, in order.
std::vector<OB_RTINST*> structures_of(obthis* s, OB_RTINST* owner, unsigned long field)
{
    std::vector<OB_RTINST*> out;
    unsigned long count = 0;
    OB_NARRAY* array = ob_get_array_field(s, owner, field, &count);
    for (unsigned long i = 0; array && i < count; ++i)
        if (OT_DATA_NODE* item = ot_array_index(s, array, i); item && !ot_node_is_null(item) && item->data)
            out.push_back(static_cast<OB_RTINST*>(ot_node_ptr(item)));
    return out;
}

// The array field emptied and grown to `count` items, each made as its item type makes it; the
// instances the items hold (null where an item has none).
std::vector<OB_RTINST*> resize_structures(obthis* s, OB_RTINST* owner, unsigned long field, size_t count)
{
    std::vector<OB_RTINST*> out;
    OB_NARRAY* array = ob_get_array_field(s, owner, field, nullptr);
    if (!array)
        return out;
    ob_narray_reset_items(s, array, 1);
    for (size_t i = 0; i < count; ++i) {
        OT_DATA_NODE* item = ot_array_index(s, array, static_cast<unsigned long>(i));
        out.push_back(item && item->data ? static_cast<OB_RTINST*>(ot_node_ptr(item)) : nullptr);
    }
    return out;
}

void file_to_script(obthis* s, OB_RTINST* file, const MapiFileDesc& in)
{
    ob_set_int_field(s, file, kFileType, file_type(in.flFlags));
    set_text(s, file, kFilePath, in.lpszPathName);
    set_text(s, file, kFileName, in.lpszFileName);
    ob_set_ulong_field(s, file, kFilePosition, in.nPosition);
}

}  // namespace

void recipient_from_script(obthis* s, OB_RTINST* recipient, MapiRecipDesc& out)
{
    out = {};
    if (const void* blob = ob_get_ptr_field(s, recipient, kRecipEntryId)) {
        const qw::builtins::BlobView view = qw::builtins::blob_view(blob);
        out.ulEIDSize = view.size;
        out.lpEntryID = const_cast<unsigned char*>(view.bytes);
    }
    out.ulRecipClass = recipient_class(ob_get_int_field(s, recipient, kRecipType));
    out.lpszName = text_field(s, recipient, kRecipName);
    out.lpszAddress = text_field(s, recipient, kRecipAddress);
}

std::vector<MapiRecipDesc> recipients_from_script(obthis* s, OB_RTINST* message)
{
    std::vector<MapiRecipDesc> out;
    for (OB_RTINST* r : structures_of(s, message, kMsgRecipients)) {
        out.emplace_back();
        recipient_from_script(s, r, out.back());
    }
    return out;
}

void message_from_script(obthis* s, OB_RTINST* message, OutMessage& out)
{
    out = OutMessage();
    MapiMessage& m = out.message;
    m.lpszSubject = text_field(s, message, kMsgSubject);
    m.lpszNoteText = text_field(s, message, kMsgNote);
    m.lpszConversationID = text_field(s, message, kMsgConversation);
    LPSTR type = text_field(s, message, kMsgType);
    m.lpszMessageType = type && *type ? type : nullptr;
    if (ob_get_int_field(s, message, kMsgReceipt))
        m.flFlags |= MAPI_RECEIPT_REQUESTED;
    out.recipients = recipients_from_script(s, message);
    for (OB_RTINST* f : structures_of(s, message, kMsgFiles)) {
        MapiFileDesc file = {};
        file.flFlags = file_flags(ob_get_int_field(s, f, kFileType));
        file.lpszPathName = text_field(s, f, kFilePath);
        file.lpszFileName = text_field(s, f, kFileName);
        file.nPosition = ob_get_ulong_field(s, f, kFilePosition);
        out.files.push_back(file);
    }
    m.nRecipCount = static_cast<ULONG>(out.recipients.size());
    m.lpRecips = out.recipients.empty() ? nullptr : out.recipients.data();
    m.nFileCount = static_cast<ULONG>(out.files.size());
    m.lpFiles = out.files.empty() ? nullptr : out.files.data();
}

void recipient_to_script(obthis* s, OB_RTINST* recipient, const MapiRecipDesc& in)
{
    // the entry identifier as a blob: its byte count, then the bytes
    const ULONG size = in.lpEntryID ? in.ulEIDSize : 0;
    auto* blob = static_cast<unsigned char*>(qwstg_alc(s->storage, sizeof(unsigned long) + size, nullptr));
    if (blob) {
        const unsigned long count = size;
        memcpy(blob, &count, sizeof count);
        if (size)
            memcpy(blob + sizeof count, in.lpEntryID, size);
        ob_set_ptr_field(s, recipient, kRecipEntryId, blob);
    }
    ob_set_int_field(s, recipient, kRecipType, recipient_type(in.ulRecipClass));
    set_text(s, recipient, kRecipName, in.lpszName);
    set_text(s, recipient, kRecipAddress, in.lpszAddress);
}

void recipients_to_script(obthis* s, OB_RTINST* message, const std::vector<const MapiRecipDesc*>& in)
{
    const std::vector<OB_RTINST*> items = resize_structures(s, message, kMsgRecipients, in.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && in[i])
            recipient_to_script(s, items[i], *in[i]);
}

void message_to_script(obthis* s, OB_RTINST* message, const MapiMessage& in)
{
    set_text(s, message, kMsgSubject, in.lpszSubject);
    set_text(s, message, kMsgNote, in.lpszNoteText);
    set_text(s, message, kMsgType, in.lpszMessageType);
    set_text(s, message, kMsgDate, in.lpszDateReceived);
    set_text(s, message, kMsgConversation, in.lpszConversationID);
    ob_set_int_field(s, message, kMsgReceipt, (in.flFlags & MAPI_RECEIPT_REQUESTED) ? MAPI_RECEIPT_REQUESTED : 0);
    ob_set_int_field(s, message, kMsgSent, (in.flFlags & MAPI_SENT) ? MAPI_SENT : 0);
    ob_set_int_field(s, message, kMsgUnread, (in.flFlags & MAPI_UNREAD) ? MAPI_UNREAD : 0);

    // the originator first, then the recipients
    static const MapiRecipDesc kNobody = {0, MAPI_ORIG, nullptr, nullptr, 0, nullptr};
    std::vector<const MapiRecipDesc*> people = {in.lpOriginator ? in.lpOriginator : &kNobody};
    for (ULONG i = 0; in.lpRecips && i < in.nRecipCount; ++i)
        people.push_back(&in.lpRecips[i]);
    recipients_to_script(s, message, people);

    const std::vector<OB_RTINST*> files = resize_structures(s, message, kMsgFiles, in.lpFiles ? in.nFileCount : 0);
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i])
            file_to_script(s, files[i], in.lpFiles[i]);
}

}  // namespace qw::mail
