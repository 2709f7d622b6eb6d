/* Inside builtins/mail: the Simple MAPI records built from the script's mail structures and the
 * structures filled from the records. A record built for a call points into the structures' own
 * texts, so it lives only as long as the call. */
#ifndef QW_BUILTINS_MAIL_MAIL_RECORDS_H
#define QW_BUILTINS_MAIL_MAIL_RECORDS_H

#include <windows.h>
#include <mapi.h>

#include <vector>

#include "objects/objects.h"

namespace qw::mail {

// Fields of the structures and of the mail session object.
enum MessageField : unsigned long {
    kMsgReceipt = 0, kMsgSent = 1, kMsgUnread = 2, kMsgSubject = 3, kMsgNote = 4, kMsgType = 5,
    kMsgDate = 6, kMsgConversation = 7, kMsgRecipients = 8, kMsgFiles = 9,
};
enum RecipientField : unsigned long { kRecipEntryId = 0, kRecipType = 1, kRecipName = 2, kRecipAddress = 3 };
enum FileField : unsigned long { kFileType = 0, kFilePath = 1, kFileName = 2, kFilePosition = 3 };
enum SessionField : unsigned long { kSessionHandle = 1, kSessionMessages = 2 };

// A message built from a mailmessage structure, with the arrays it points to.
struct OutMessage {
    MapiMessage message = {};
    std::vector<MapiRecipDesc> recipients;
    std::vector<MapiFileDesc> files;
};

// FN_MailMessageFromScript: subject, note, conversation, message type (null when empty), the
// receipt flag, the recipients and the attachments; the date received is not sent.
void message_from_script(obthis* s, OB_RTINST* message, OutMessage& out);
// FN_MailRecipFromScript, FN_MailRecipsFromScript (the recipients of an array field).
void recipient_from_script(obthis* s, OB_RTINST* recipient, MapiRecipDesc& out);
std::vector<MapiRecipDesc> recipients_from_script(obthis* s, OB_RTINST* message);

// FN_MailMessageToScript: fields 0 to 9 from the record (the originator first among the
// recipients); FN_MailRecipToScript; the recipients' array field made the given records.
void message_to_script(obthis* s, OB_RTINST* message, const MapiMessage& in);
void recipient_to_script(obthis* s, OB_RTINST* recipient, const MapiRecipDesc& in);
void recipients_to_script(obthis* s, OB_RTINST* message, const std::vector<const MapiRecipDesc*>& in);

}  // namespace qw::mail

#endif
