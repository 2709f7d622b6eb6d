// The methods of the mail session object: each reads its arguments by their count, calls one
// Simple MAPI entry of the session's table (parent window 0, reserved 0) and maps the result onto
// the mail return codes, each method only the results its row lists (any other is a failure).
// Only mailLogon loads the library; the others fail (1) while the table is missing or the object
// is not logged on.
// Relies on the built-in frame, the local objects' fields, the interpreter's arguments, references
// and arrays, and the session's mail table.
#include <windows.h>
#include <mapi.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/mail/mail_builtins.h"
#include "builtins/mail/mail_records.h"
#include "builtins/values/builtins.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"

using namespace qw::builtins;
using namespace qw::mail;

namespace {

constexpr size_t kMessageIdBuffer = 200;  // MAPIFindNext's identifier buffer
constexpr size_t kMessageIdLimit = 64;    // the short identifier form MAPISaveMail copies

// Simple MAPI results and the return codes they map to.
struct CodeRow {
    ULONG mapi;
    long code;
};
constexpr CodeRow kCodes[] = {
    {MAPI_USER_ABORT, FN_MAIL_USER_ABORT},
    {MAPI_E_FAILURE, FN_MAIL_FAILURE},
    {MAPI_E_LOGIN_FAILURE, FN_MAIL_LOGON_FAILURE},
    {MAPI_E_DISK_FULL, FN_MAIL_DISK_FULL},
    {MAPI_E_INSUFFICIENT_MEMORY, FN_MAIL_NO_MEMORY},
    {MAPI_E_TOO_MANY_SESSIONS, FN_MAIL_TOO_MANY_SESSIONS},
    {MAPI_E_TOO_MANY_FILES, FN_MAIL_TOO_MANY_FILES},
    {MAPI_E_TOO_MANY_RECIPIENTS, FN_MAIL_TOO_MANY_RECIPIENTS},
    {MAPI_E_ATTACHMENT_NOT_FOUND, FN_MAIL_ATTACHMENT_NOT_FOUND},
    {MAPI_E_ATTACHMENT_WRITE_FAILURE, FN_MAIL_ATTACHMENT_WRITE_FAILURE},
    {MAPI_E_UNKNOWN_RECIPIENT, FN_MAIL_UNKNOWN_RECIPIENT},
    {MAPI_E_NO_MESSAGES, FN_MAIL_NO_MESSAGES},
};

using Mapped = std::initializer_list<ULONG>;
// The results each method maps besides success.
const Mapped kLogonRow = {MAPI_USER_ABORT, MAPI_E_LOGIN_FAILURE, MAPI_E_INSUFFICIENT_MEMORY, MAPI_E_TOO_MANY_SESSIONS};
const Mapped kLogoffRow = {MAPI_E_INSUFFICIENT_MEMORY};
const Mapped kSendRow = {MAPI_USER_ABORT,           MAPI_E_LOGIN_FAILURE,       MAPI_E_DISK_FULL,
                         MAPI_E_INSUFFICIENT_MEMORY, MAPI_E_TOO_MANY_SESSIONS,  MAPI_E_TOO_MANY_FILES,
                         MAPI_E_TOO_MANY_RECIPIENTS, MAPI_E_ATTACHMENT_NOT_FOUND, MAPI_E_UNKNOWN_RECIPIENT};
const Mapped kFindRow = {MAPI_USER_ABORT, MAPI_E_INSUFFICIENT_MEMORY};
const Mapped kReadRow = {MAPI_E_DISK_FULL, MAPI_E_INSUFFICIENT_MEMORY, MAPI_E_TOO_MANY_FILES,
                         MAPI_E_TOO_MANY_RECIPIENTS, MAPI_E_ATTACHMENT_WRITE_FAILURE};
const Mapped kPlainRow = {MAPI_USER_ABORT, MAPI_E_INSUFFICIENT_MEMORY};  // save, delete, address, resolve
const Mapped kDetailsRow = {MAPI_USER_ABORT, MAPI_E_INSUFFICIENT_MEMORY, MAPI_E_UNKNOWN_RECIPIENT};

long map_result(ULONG result, Mapped row)
{
    if (result == SUCCESS_SUCCESS)
        return FN_MAIL_SUCCESS;
    for (ULONG listed : row)
        if (listed == result)
            for (const CodeRow& c : kCodes)
                if (c.mapi == result)
                    return c.code;
    return FN_MAIL_FAILURE;
}

long answer(obthis* s, long code) { return return_int(s, code, false); }
long null_answer(obthis* s) { return return_null_with(s, OT_TYPE_INT, FN_MAIL_FAILURE); }

FN_MAIL_TABLE* table_of(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    return rec ? static_cast<FN_MAIL_TABLE*>(rec->mail_session) : nullptr;
}

OB_RTINST* object_arg(obthis* s, bool* null)
{
    OB_RTINST* object = nullptr;
    int is_null = 0;
    ot_get_obinstarg(s, &object, &is_null);
    if (is_null || !object)
        *null = true;
    return object;
}

long int_arg(obthis* s, bool* null)
{
    int is_null = 0;
    const long v = ot_get_intarg(s, &is_null);
    if (is_null)
        *null = true;
    return v;
}


// The frame every method shares: the refusal of a secured session, the current object, the
// table and the logged-on handle. `ready` is false when the method has answered already.
struct Call {
    Call(obthis* session, const char* name, bool needs_logon = true) : s(session)
    {
        if (!s || refused_in_secured_session(s, name)) {
            done = 0;
            return;
        }
        object = current_object(s);
        if (!object) {
            done = null_answer(s);
            return;
        }
        table = table_of(s);
        handle = static_cast<ULONG_PTR>(static_cast<unsigned long>(ob_get_long_field(s, object, kSessionHandle)));
        if (needs_logon && (!table || !handle)) {
            done = answer(s, FN_MAIL_FAILURE);
            return;
        }
        ready = true;
    }
    obthis* s;
    OB_RTINST* object = nullptr;
    FN_MAIL_TABLE* table = nullptr;
    ULONG_PTR handle = 0;
    bool ready = false;
    long done = 0;
};

void free_buffer(FN_MAIL_TABLE* table, void* buffer)
{
    if (buffer && table->free_buffer)
        table->free_buffer(buffer);
}

char kEmpty[] = "";

}  // namespace

QW_EXTERN_C long QWAPI fnmailLogon(obthis* s, unsigned long argc)
{
    Call c(s, "mailLogon", false);
    if (!c.ready)
        return c.done;
    bool null = false;
    long option = -1;
    std::string profile, password;
    if (argc == 1) {
        option = int_arg(s, &null);
    } else if (argc >= 2) {
        NodeArg p(s), w(s);
        null = p.null() || w.null();
        profile = p.text();
        password = w.text();
        if (argc >= 3)
            option = int_arg(s, &null);
    }
    if (null)
        return null_answer(s);
    if (!FN_MailLoad(s))
        return answer(s, FN_MAIL_FAILURE);
    FN_MAIL_TABLE* table = table_of(s);
    if (!table->logon)
        return answer(s, FN_MAIL_FAILURE);
    const ULONG flags = option == 0   ? (MAPI_LOGON_UI | MAPI_FORCE_DOWNLOAD)
                        : option == 1 ? (MAPI_LOGON_UI | MAPI_NEW_SESSION)
                        : option == 2 ? (MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_FORCE_DOWNLOAD)
                                      : MAPI_LOGON_UI;
    ULONG_PTR handle = 0;
    const ULONG r = table->logon(0, profile.data(), password.data(), flags, 0, &handle);
    if (r == SUCCESS_SUCCESS) {
        ob_set_long_field(s, c.object, kSessionHandle, static_cast<long>(handle));
        shlist_insert(table->sessions, reinterpret_cast<void*>(handle));
    }
    return answer(s, map_result(r, kLogonRow));
}

QW_EXTERN_C long QWAPI fnmailLogoff(obthis* s, unsigned long)
{
    Call c(s, "mailLogoff");
    if (!c.ready)
        return c.done;
    if (!c.table->logoff)
        return answer(s, FN_MAIL_FAILURE);
    const ULONG r = c.table->logoff(c.handle, 0, 0, 0);
    if (r == SUCCESS_SUCCESS) {
        ob_set_long_field(s, c.object, kSessionHandle, 0);
        for (void* h = shlist_get_first(c.table->sessions); h; h = shlist_get_next(c.table->sessions))
            if (reinterpret_cast<ULONG_PTR>(h) == c.handle) {
                shlist_remove(c.table->sessions);
                break;
            }
    }
    return answer(s, map_result(r, kLogoffRow));
}

QW_EXTERN_C long QWAPI fnmailHandle(obthis* s, unsigned long)
{
    if (!s || refused_in_secured_session(s, "mailHandle"))
        return 0;
    OB_RTINST* object = current_object(s);
    if (!object)
        return return_null_with(s, OT_TYPE_ULONG, 0);
    return return_ulong(s, static_cast<unsigned long>(ob_get_long_field(s, object, kSessionHandle)), false);
}

QW_EXTERN_C long QWAPI fnmailSend(obthis* s, unsigned long argc)
{
    Call c(s, "mailSend");
    if (!c.ready)
        return c.done;
    if (argc == 0) {
        if (!c.table->send_documents)
            return answer(s, FN_MAIL_FAILURE);
        return answer(s, map_result(c.table->send_documents(0, kEmpty, kEmpty, kEmpty, 0), kSendRow));
    }
    bool null = false;
    OB_RTINST* message = object_arg(s, &null);
    if (null)
        return null_answer(s);
    if (!c.table->send_mail)
        return answer(s, FN_MAIL_FAILURE);
    OutMessage out;
    message_from_script(s, message, out);
    const bool ask = out.recipients.empty() || !out.recipients[0].lpszName || !*out.recipients[0].lpszName;
    const ULONG r = c.table->send_mail(c.handle, 0, &out.message, ask ? MAPI_DIALOG : 0, 0);
    return answer(s, map_result(r, kSendRow));
}

QW_EXTERN_C long QWAPI fnmailGetMessages(obthis* s, unsigned long argc)
{
    Call c(s, "mailGetMessage");
    if (!c.ready)
        return c.done;
    bool null = false, unread_only = false;
    std::string type;
    bool has_type = false;
    if (argc == 1) {
        NodeArg a(s);
        null = a.null();
        if (a.type() == OT_TYPE_STRING) {
            type = a.text();
            has_type = true;
        } else if (!null) {
            unread_only = (a.node()->data & 0xFFFF) != 0;
        }
    } else if (argc >= 2) {
        NodeArg t(s);
        null = t.null();
        type = t.text();
        has_type = true;
        unread_only = int_arg(s, &null) != 0;
    }
    if (null)
        return null_answer(s);
    if (!c.table->find_next)
        return answer(s, FN_MAIL_FAILURE);
    std::vector<std::string> found;
    long code = FN_MAIL_SUCCESS;
    for (;;) {
        char id[kMessageIdBuffer] = "";
        std::string seed = found.empty() ? std::string() : found.back();
        const ULONG r = c.table->find_next(c.handle, 0, has_type ? type.data() : nullptr,
                                           found.empty() ? nullptr : seed.data(),
                                           unread_only ? MAPI_UNREAD_ONLY : 0, 0, id);
        if (r == SUCCESS_SUCCESS) {
            id[kMessageIdBuffer - 1] = 0;
            found.emplace_back(id);
            continue;
        }
        if (r == MAPI_E_NO_MESSAGES)
            code = found.empty() ? FN_MAIL_NO_MESSAGES : FN_MAIL_SUCCESS;
        else
            code = map_result(r, kFindRow);
        break;
    }
    // field 2 holds what was found, in every case
    std::vector<const char*> texts;
    for (const std::string& id : found)
        texts.push_back(id.c_str());
    if (OB_NARRAY* ids = new_string_array(s, texts.data(), static_cast<unsigned long>(texts.size())))
        ob_set_array_field(s, c.object, kSessionMessages, ids);
    return answer(s, code);
}

QW_EXTERN_C long QWAPI fnmailReadMessage(obthis* s, unsigned long)
{
    Call c(s, "mailReadMessage");
    if (!c.ready)
        return c.done;
    NodeArg id(s);
    RefArg message(s);
    bool null = id.null() || !message.object();
    const long option = int_arg(s, &null);
    const long mark_read = int_arg(s, &null);
    if (null)
        return null_answer(s);
    if (!c.table->read_mail)
        return answer(s, FN_MAIL_FAILURE);
    ULONG flags = option == 1 ? MAPI_ENVELOPE_ONLY : option == 2 ? MAPI_SUPPRESS_ATTACH : option == 3 ? MAPI_BODY_AS_FILE : 0;
    if (!mark_read)
        flags |= MAPI_PEEK;
    std::string text = id.text();
    void* record = nullptr;
    const ULONG r = c.table->read_mail(c.handle, 0, text.data(), flags, 0, &record);
    if (r == SUCCESS_SUCCESS && record)
        message_to_script(s, message.object(), *static_cast<MapiMessage*>(record));
    free_buffer(c.table, record);
    return answer(s, map_result(r, kReadRow));
}

QW_EXTERN_C long QWAPI fnmailSaveMessage(obthis* s, unsigned long)
{
    Call c(s, "mailSaveMessage");
    if (!c.ready)
        return c.done;
    NodeArg id(s);
    bool null = id.null();
    OB_RTINST* message = object_arg(s, &null);
    if (null)
        return null_answer(s);
    // an identifier longer than the short form could not be copied back: refused
    if (strlen(id.text()) > kMessageIdLimit || !c.table->save_mail)
        return answer(s, FN_MAIL_FAILURE);
    char buffer[kMessageIdLimit + 1];
    strcpy(buffer, id.text());
    OutMessage out;
    message_from_script(s, message, out);
    return answer(s, map_result(c.table->save_mail(c.handle, 0, &out.message, 0, 0, buffer), kPlainRow));
}

QW_EXTERN_C long QWAPI fnmailDeleteMessage(obthis* s, unsigned long)
{
    Call c(s, "mailDeleteMessage");
    if (!c.ready)
        return c.done;
    NodeArg id(s);
    if (id.null())
        return null_answer(s);
    if (!c.table->delete_mail)
        return answer(s, FN_MAIL_FAILURE);
    std::string text = id.text();
    return answer(s, map_result(c.table->delete_mail(c.handle, 0, text.data(), 0, 0), kPlainRow));
}

QW_EXTERN_C long QWAPI fnmailAddress(obthis* s, unsigned long argc)
{
    Call c(s, "mailAddress");
    if (!c.ready)
        return c.done;
    OB_RTINST* message = nullptr;
    if (argc >= 1) {
        RefArg ref(s);
        message = ref.object();
        if (!message)
            return null_answer(s);
    }
    if (!c.table->address)
        return answer(s, FN_MAIL_FAILURE);
    std::vector<MapiRecipDesc> given;
    if (message)
        given = recipients_from_script(s, message);
    ULONG count = 0;
    void* chosen = nullptr;
    const ULONG r = c.table->address(c.handle, 0, nullptr, message ? 2 : 0, nullptr, static_cast<ULONG>(given.size()),
                                     given.empty() ? nullptr : given.data(), 0, 0, &count, &chosen);
    if (r == SUCCESS_SUCCESS && message && chosen && count) {
        std::vector<const MapiRecipDesc*> people;
        for (ULONG i = 0; i < count; ++i)
            people.push_back(&static_cast<const MapiRecipDesc*>(chosen)[i]);
        recipients_to_script(s, message, people);
    }
    free_buffer(c.table, chosen);
    return answer(s, map_result(r, kPlainRow));
}

QW_EXTERN_C long QWAPI fnmailRecipientDetails(obthis* s, unsigned long argc)
{
    Call c(s, "mailRecipientDetails");
    if (!c.ready)
        return c.done;
    bool null = false;
    OB_RTINST* recipient = object_arg(s, &null);
    const long allow_updates = argc >= 2 ? int_arg(s, &null) : 0;
    if (null)
        return null_answer(s);
    if (!c.table->details)
        return answer(s, FN_MAIL_FAILURE);
    MapiRecipDesc record;
    recipient_from_script(s, recipient, record);
    const ULONG r = c.table->details(c.handle, 0, &record, allow_updates ? 0 : MAPI_AB_NOMODIFY, 0);
    return answer(s, map_result(r, kDetailsRow));
}

QW_EXTERN_C long QWAPI fnmailResolveRecipient(obthis* s, unsigned long argc)
{
    Call c(s, "mailResolveRecipient");
    if (!c.ready)
        return c.done;
    RefArg target(s);
    bool null = !target.target || ot_node_is_null(target.target);
    const long allow_updates = argc >= 2 ? int_arg(s, &null) : 0;
    const bool is_text = target.target && target.target->type == OT_TYPE_STRING;
    OB_RTINST* recipient = is_text ? nullptr : target.object();
    if (null || (!is_text && !recipient))
        return null_answer(s);
    if (!c.table->resolve_name)
        return answer(s, FN_MAIL_FAILURE);
    const char* given = is_text ? static_cast<const char*>(ot_node_ptr(target.target))
                                : static_cast<const char*>(ob_get_ptr_field(s, recipient, kRecipName));
    std::string name = given ? given : "";
    void* resolved = nullptr;
    const ULONG flags = MAPI_DIALOG | (allow_updates ? 0 : MAPI_AB_NOMODIFY);
    const ULONG r = c.table->resolve_name(c.handle, 0, name.data(), flags, 0, &resolved);
    if (r == SUCCESS_SUCCESS && resolved) {
        const auto* person = static_cast<const MapiRecipDesc*>(resolved);
        if (is_text)
            ot_assign_ref_string(s, target.pack,
                                 qwstg_strdup(s->storage, person->lpszName ? person->lpszName : "", s->lvalue_pool), 0);
        else
            recipient_to_script(s, recipient, *person);
    }
    free_buffer(c.table, resolved);
    return answer(s, map_result(r, kPlainRow));
}
