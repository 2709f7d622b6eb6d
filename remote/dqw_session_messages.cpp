// Session messages of the remote-object protocol: the 12-byte header (length 12, "SESNSRVC",
// stream version 0, kind) in front of every request and answer body, the reply address text, and
// the error answer's body (text, number, line and the three names of the error record).
// Relies on the message buffer and its reader and the request queue's reply address.
#include <stdio.h>
#include <string.h>

#include "remote/dqw.h"

namespace {

constexpr unsigned char kVersion = 0;

}  // namespace

const GUID IID_DQW_SERVER_ADMIN = {0x091C9C82, 0xC970, 0x11D1, {0x84, 0x72, 0x00, 0x80, 0x5F, 0x8A, 0xF0, 0x32}};

static long add_header(SMI_MESSAGE* message, unsigned char kind)
{
    long rc = message->AddUShort(DQW_HEADER_LENGTH);
    if (rc == 0)
        rc = message->AddBytes(DQW_HEADER_NAME, 8);
    if (rc == 0)
        rc = message->AddByte(kVersion);
    if (rc == 0)
        rc = message->AddByte(kind);
    return rc == 0 ? 0 : SMI_E_OUT_OF_MEMORY;
}

long dqw_begin_request(SMI_MESSAGE* message, unsigned char kind)
{
    if (!message)
        return SMI_E_FAIL;
    const long rc = message->InitRequest(DQW_SESSION_SERVICE_ID, 0);
    return rc == 0 ? add_header(message, kind) : rc;
}

long dqw_begin_answer(SMI_MESSAGE* answer, SMI_MESSAGE* request, unsigned char kind, bool success)
{
    unsigned long sequence = 0;
    const long rc = request ? request->GetSequenceNumber(&sequence) : SMI_E_FAIL;
    if (rc != 0)
        return SMI_E_BAD_HEADER;
    const long init = answer->InitReply(DQW_SESSION_SERVICE_ID, success ? 1 : 0, sequence, 0);
    return init == 0 ? add_header(answer, kind) : init;
}

long dqw_read_header(DataIter* in, unsigned char* kind, unsigned char* version)
{
    *kind = *version = 255;
    unsigned short length = 0;
    long rc = in->GetUShort(&length);
    if (rc)
        return rc;
    if (length != DQW_HEADER_LENGTH)
        return DQW_E_HEADER_LENGTH;
    const unsigned char* name = in->GetBlockPointer();
    if (!name || in->Advance(8) != 0 || memcmp(name, DQW_HEADER_NAME, 8) != 0)
        return DQW_E_HEADER_NAME;
    unsigned char v = 0, k = 0;
    if ((rc = in->GetByte(&v)) != 0 || (rc = in->GetByte(&k)) != 0)
        return rc;
    *version = v;
    *kind = k;
    return 0;
}

void dqw_reply_address(obthis* s, char (&text)[QWI_ID_TEXT_LENGTH + 1])
{
    QWIID address = {};
    if (s)
        ob_queue_get_reply_address(s, &address);
    qw::sessions::format_id(address, text);
}

long dqw_write_error_body(SMI_MESSAGE* answer, const SMI_ERROR_INFO& error)
{
    long rc = answer->AddString(error.text);
    if (rc == 0)
        rc = answer->AddUShort(static_cast<unsigned short>(error.number));
    if (rc == 0)
        rc = answer->AddUShort(error.line);
    if (rc == 0)
        rc = answer->AddString(error.window);
    if (rc == 0)
        rc = answer->AddString(error.object);
    if (rc == 0)
        rc = answer->AddString(error.routine);
    return rc == 0 ? 0 : SMI_E_OUT_OF_MEMORY;
}

long dqw_read_error_answer(DataIter* in, SMI_CONNECTION* connection)
{
    char* text = nullptr;
    char* names[3] = {};
    short number = 0;
    unsigned short line = 0;
    long rc = in->GetString(nullptr, nullptr, &text);
    if (rc == 0)
        rc = in->GetShort(&number);
    if (rc == 0)
        rc = in->GetUShort(&line);
    for (char*& name : names)
        if (rc == 0)
            rc = in->GetString(nullptr, nullptr, &name);
    if (rc == 0) {
        RT_ERROR_STRUCT record = {};
        record.text = text ? text : const_cast<char*>("");
        record.number = static_cast<unsigned short>(number);
        record.line = line;
        record.window = names[0];
        record.object = names[1];
        record.routine = names[2];
        connection->CopyErrorFrom(&record);
        rc = DQW_E_ERROR_ANSWER;
    } else {
        connection->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(rc), static_cast<long>(__LINE__));
        rc = SMI_E_MESSAGE_FORMAT;
    }
    QwHeap_free(text);
    for (char* name : names)
        QwHeap_free(name);
    return rc;
}

void dqw_free_connection_info(std::vector<DQW_CONNECTION_INFO>& list)
{
    for (DQW_CONNECTION_INFO& info : list)
        for (char* text : {info.name, info.computer, info.user, info.user_id, info.connect_string})
            QwHeap_free(text);
    list.clear();
}
