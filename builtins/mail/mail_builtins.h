/* Mail: the methods of the mail session object over Simple MAPI, the mail table of a session, and
 * the entries other code tests for mail and sends a file with. Front door of builtins/mail; every
 * entry is an undecorated __stdcall export of qwcore.
 *
 * The mail library is the system folder's "MAPI32.DLL", loaded by its full path (never found
 * through the file search); tests point the one binding at a stand-in. Only mailLogon loads it;
 * the table lives in the session's window-layer record (mail_session) until FN_MailTerminate.
 *
 * The mail session object: field 1 the Simple MAPI session handle (0 when not logged on), field 2
 * the message identifiers mailGetMessages found. The structures by field: mailmessage 0 receipt
 * requested, 1 sent, 2 unread, 3 subject, 4 note text, 5 message type, 6 date received, 7
 * conversation identifier, 8 recipients (read: the originator first), 9 attachments;
 * mailrecipient 0 entry identifier (blob), 1 type, 2 name, 3 address; mailfiledescription 0 type,
 * 1 path name, 2 file name, 3 position.
 *
 * In a secured runtime session every method raises 20569 with its name and sets no result. */
#ifndef QW_BUILTINS_MAIL_MAIL_BUILTINS_H
#define QW_BUILTINS_MAIL_MAIL_BUILTINS_H

#include <windows.h>

#include <string>

#include "foundation/foundation.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

/* The mail return codes, the result of every method but mailHandle. */
enum FN_MAIL_RESULT {
    FN_MAIL_SUCCESS = 0,
    FN_MAIL_FAILURE = 1,
    FN_MAIL_USER_ABORT = 2,
    FN_MAIL_LOGON_FAILURE = 3,
    FN_MAIL_DISK_FULL = 4,
    FN_MAIL_NO_MEMORY = 5,
    FN_MAIL_TOO_MANY_SESSIONS = 7,
    FN_MAIL_TOO_MANY_FILES = 8,
    FN_MAIL_TOO_MANY_RECIPIENTS = 9,
    FN_MAIL_ATTACHMENT_NOT_FOUND = 10,
    FN_MAIL_ATTACHMENT_WRITE_FAILURE = 12,
    FN_MAIL_UNKNOWN_RECIPIENT = 13,
    FN_MAIL_NO_MESSAGES = 17,
};

/* The twelve Simple MAPI entries a session's table binds, in this order (member, entry name,
 * pointer type); a missing one is null. */
#define FN_MAIL_ENTRIES(X)                                                                                   \
    X(logon, "MAPILogon", ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, ULONG, ULONG, ULONG_PTR*))                 \
    X(logoff, "MAPILogoff", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, ULONG, ULONG))                             \
    X(send_mail, "MAPISendMail", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, void*, ULONG, ULONG))                 \
    X(send_documents, "MAPISendDocuments", ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG))          \
    X(find_next, "MAPIFindNext", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, LPSTR, LPSTR, ULONG, ULONG, LPSTR))   \
    X(read_mail, "MAPIReadMail", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, LPSTR, ULONG, ULONG, void**))         \
    X(save_mail, "MAPISaveMail", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, void*, ULONG, ULONG, LPSTR))          \
    X(delete_mail, "MAPIDeleteMail", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, LPSTR, ULONG, ULONG))            \
    X(free_buffer, "MAPIFreeBuffer", ULONG(WINAPI*)(void*))                                                 \
    X(address, "MAPIAddress",                                                                               \
      ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, void*, ULONG, ULONG, ULONG*, void**)) \
    X(details, "MAPIDetails", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, void*, ULONG, ULONG))                    \
    X(resolve_name, "MAPIResolveName", ULONG(WINAPI*)(ULONG_PTR, ULONG_PTR, LPSTR, ULONG, ULONG, void**))

/* The mail table of a session, in its window-layer record's storage. */
struct FN_MAIL_TABLE {
    HMODULE library;
    shlist* sessions; /* the Simple MAPI session handles logged on */
#define FN_MAIL_ENTRY_FIELD(member, name, ...) \
    using member##_entry = __VA_ARGS__;         \
    member##_entry member;
    FN_MAIL_ENTRIES(FN_MAIL_ENTRY_FIELD)
#undef FN_MAIL_ENTRY_FIELD
};

QW_EXTERN_C_BEGIN

/* Binds the session's mail table when it has none: 1 bound (or already), 0 when the library does
 * not load or memory fails (the table stays null). */
long QWAPI FN_MailLoad(obthis* s);
/* 1 when the mail library exists, loads and exports "MAPISendDocuments" (freed again at once). */
long QWAPI FN_MailIsAvailable(void);
/* The mail client's new-message dialog with the file attached: non-zero, or 0 without a
 * window-layer record of the caller's session or a mail library. */
long QWAPI FN_MailWithAttachment(obthis* s, HWND parent, const char* path);
/* The run's end: every listed session logged off, the library freed, the table freed. */
void QWAPI FN_MailTerminate(FN_RUNTIME_REC* rec);

long QWAPI fnmailLogon(obthis* s, unsigned long argc);
long QWAPI fnmailLogoff(obthis* s, unsigned long argc);
long QWAPI fnmailHandle(obthis* s, unsigned long argc);
long QWAPI fnmailSend(obthis* s, unsigned long argc);
long QWAPI fnmailGetMessages(obthis* s, unsigned long argc);
long QWAPI fnmailReadMessage(obthis* s, unsigned long argc);
long QWAPI fnmailSaveMessage(obthis* s, unsigned long argc);
long QWAPI fnmailDeleteMessage(obthis* s, unsigned long argc);
long QWAPI fnmailAddress(obthis* s, unsigned long argc);
long QWAPI fnmailRecipientDetails(obthis* s, unsigned long argc);
long QWAPI fnmailResolveRecipient(obthis* s, unsigned long argc);

QW_EXTERN_C_END

namespace qw::mail {

/* The full path the mail library is loaded from: the system folder's "MAPI32.DLL" unless a test
 * put another in place. */
std::string mail_library_path();
/* Tests point the binding at a stand-in; an empty path restores the system's. Answers the
 * previous path. */
std::string set_mail_library_path(const std::string& path);

}  // namespace qw::mail

#endif
