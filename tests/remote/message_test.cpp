// The SMI message: headers built for requests and replies, headers received by block writes
// (checked before use: wrong length, wrong magic, truncated), the body reader and the error reply.
#include <windows.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "remote/remote.h"

namespace {

// Owns one reference to a message for the length of a test, so an early return from a failed
// ASSERT still releases it. It must not be copied: both copies would release the same pointer.
struct Message {
    SMI_MESSAGE* m = new SMI_MESSAGE;
    ~Message() { m->Release(); }
};

// Copies the whole buffer, including the ten-byte blob header in front of the message header, so
// offsets into the result are offsets from Buffer().
std::vector<unsigned char> bytes_of(SMI_MESSAGE* m) { return {m->Buffer(), m->Buffer() + m->GetSize()}; }

// A message as a transport fills it: the received bytes written as one block.
void receive(SMI_MESSAGE* m, const std::vector<unsigned char>& bytes)
{
    // The order matters: open the block write, ask for room, fill it, then let Advance count the
    // bytes as written. A failed ASSERT here leaves only this helper, not the test that called it.
    m->BeginBlockWrite();
    unsigned char* at = m->GetBlockPointer(static_cast<unsigned long>(bytes.size()));
    ASSERT_NE(nullptr, at);
    memcpy(at, bytes.data(), bytes.size());
    ASSERT_EQ(0, m->Advance(static_cast<unsigned long>(bytes.size())));
}

// Numbers are big-endian. The length 18 counts itself: 2 for the length, 6 magic, 1 flags, 1
// service, 4 sequence and 4 stamp. With the blob header that puts the payload at offset 28, and
// the whole reply is 32 bytes.
const std::vector<unsigned char> kReply = {
    0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0x00, 0x00,   // blob header
    0x00, 0x12, 'S', 'M', 'I', 'M', 'S', 'G',                // length 18, magic
    0x05, 0x07, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x30, 0x39,  // reply+more, service 7, seq, stamp
    0x00, 0x00, 0x00, 0x2A,                                  // payload: 42
};

}  // namespace

TEST(SmiMessage, RequestHeaderBytes)
{
    Message msg;
    ASSERT_EQ(0, msg.m->InitRequest(3, 0));
    unsigned long sequence = 0;
    ASSERT_EQ(0, msg.m->GetSequenceNumber(&sequence));
    // InitRequest picks the sequence number itself, and 0 is not an acceptable one; InitReply is
    // handed its number instead.
    EXPECT_NE(0u, sequence);
    int reply = -1, bit1 = -1, more = -1;
    unsigned char service = 0;
    EXPECT_EQ(0, msg.m->GetFlags(&reply, &bit1, &more));
    EXPECT_EQ(0, reply + bit1 + more);
    EXPECT_EQ(0, msg.m->GetServiceId(&service));
    EXPECT_EQ(3, service);
    EXPECT_EQ(static_cast<unsigned long>(SMI_PAYLOAD_OFFSET), msg.m->GetSize());

    ASSERT_EQ(0, msg.m->AddULong(0xDEADBEEF));
    const std::vector<unsigned char> b = bytes_of(msg.m);
    ASSERT_EQ(32u, b.size());
    const std::vector<unsigned char> head = {0x00, 0x12, 'S', 'M', 'I', 'M', 'S', 'G', 0x00, 0x03};
    EXPECT_EQ(head, std::vector<unsigned char>(b.begin() + 10, b.begin() + 20));
    // The first byte is widened before the shift, because an int shifted by 24 could run into the
    // sign bit.
    EXPECT_EQ(sequence, (unsigned long)b[20] << 24 | b[21] << 16 | b[22] << 8 | b[23]);
    // The payload fills bytes 28 to 31 as DE AD BE EF, so the lowest byte comes last.
    EXPECT_EQ(0xEFu, b[31]);

    // Reset keeps the header and drops the payload.
    msg.m->Reset();
    EXPECT_EQ(static_cast<unsigned long>(SMI_PAYLOAD_OFFSET), msg.m->GetSize());
    EXPECT_EQ(head, std::vector<unsigned char>(msg.m->Buffer() + 10, msg.m->Buffer() + 20));
}

TEST(SmiMessage, ReplyFlagsAndTheGivenSequenceNumber)
{
    Message msg;
    ASSERT_EQ(0, msg.m->InitReply(9, 5, 77, 1));
    EXPECT_EQ(SMI_FLAG_REPLY | SMI_FLAG_BIT1 | SMI_FLAG_MORE, msg.m->Buffer()[18]);
    int reply = 0, bit1 = 0;
    // A caller may pass null for a flag it does not want.
    EXPECT_EQ(0, msg.m->GetFlags(&reply, &bit1, nullptr));
    EXPECT_EQ(1, reply);
    EXPECT_EQ(1, bit1);
    unsigned long sequence = 0;
    msg.m->GetSequenceNumber(&sequence);
    EXPECT_EQ(77u, sequence);
}

TEST(SmiMessage, ReceivedHeaderAndBody)
{
    Message msg;
    receive(msg.m, kReply);
    // Each variable starts at the opposite of its expected value, so a flag that GetFlags left
    // unwritten would show.
    int reply = 0, bit1 = 1, more = 0;
    ASSERT_EQ(0, msg.m->GetFlags(&reply, &bit1, &more));
    EXPECT_EQ(1, reply);
    EXPECT_EQ(0, bit1);
    EXPECT_EQ(1, more);
    unsigned char service = 0;
    unsigned long sequence = 0, stamp = 0;
    msg.m->GetServiceId(&service);
    msg.m->GetSequenceNumber(&sequence);
    msg.m->GetTimestamp(&stamp);
    EXPECT_EQ(7, service);
    EXPECT_EQ(0x0102u, sequence);
    EXPECT_EQ(12345u, stamp);
    DataIter* body = nullptr;
    ASSERT_EQ(0, msg.m->GetBodyIterator(&body));
    long value = 0;
    EXPECT_EQ(0, body->GetLong(&value));
    EXPECT_EQ(42, value);
    EXPECT_EQ(SHMI_E_END_OF_DATA, body->GetLong(&value));
    // Reset goes back to the start of the payload, not of the message: the next read gives 42
    // again.
    body->Reset();
    EXPECT_EQ(0, body->GetLong(&value));
    body->Release();
}

TEST(SmiMessage, MalformedHeadersAreRefused)
{
    struct Case {
        const char* what;
        size_t keep;             // bytes of kReply received
        size_t at;               // a byte to change
        unsigned char value;
        long rc;
    };
    // Byte 0 is already 0x00, so the cases that name it only shorten the reply. Byte 17 is the
    // final G of the magic, and a cut at 26 leaves two of the stamp's four bytes.
    const Case cases[] = {
        {"length 17", kReply.size(), 11, 0x11, SMI_E_HEADER_LENGTH},
        {"length 0xFF12", kReply.size(), 10, 0xFF, SMI_E_HEADER_LENGTH},
        {"bad magic", kReply.size(), 17, 'X', SMI_E_HEADER_MAGIC},
        {"20 bytes", 20, 0, 0x00, SHMI_E_END_OF_DATA},
        {"header cut in the time stamp", 26, 0, 0x00, SHMI_E_END_OF_DATA},
        {"blob header only", 10, 0, 0x00, SHMI_E_END_OF_DATA},
        {"nothing", 0, 0, 0x00, SHMI_E_END_OF_DATA},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes(kReply.begin(), kReply.begin() + c.keep);
        if (c.at < bytes.size())
            bytes[c.at] = c.value;
        Message msg;
        // With no bytes the block write is still opened, which makes this an empty received
        // message: it answers end of data, not SMI_E_NO_HEADER.
        if (c.keep)
            receive(msg.m, bytes);
        else
            msg.m->BeginBlockWrite();
        // The odd starting values here and in body prove that a refused header also clears the
        // output.
        unsigned char service = 0xAA;
        EXPECT_EQ(c.rc, msg.m->GetServiceId(&service)) << c.what;
        EXPECT_EQ(0, service) << c.what;
        DataIter* body = reinterpret_cast<DataIter*>(1);
        EXPECT_EQ(c.rc, msg.m->GetBodyIterator(&body)) << c.what;
        EXPECT_EQ(nullptr, body) << c.what;
    }
    // A message neither built nor received has no header at all.
    Message plain;
    unsigned long sequence = 1;
    EXPECT_EQ(SMI_E_NO_HEADER, plain.m->GetSequenceNumber(&sequence));
    EXPECT_EQ(0u, sequence);
}

TEST(SmiMessage, HeaderOnlyMessageHasAnEmptyBody)
{
    Message msg;
    receive(msg.m, std::vector<unsigned char>(kReply.begin(), kReply.begin() + SMI_PAYLOAD_OFFSET));
    DataIter* body = nullptr;
    ASSERT_EQ(0, msg.m->GetBodyIterator(&body));
    unsigned char b = 0;
    EXPECT_EQ(SHMI_E_END_OF_DATA, body->GetByte(&b));
    body->Release();
}

TEST(SmiMessage, ErrorReplyRoundTripAndLyingTextLength)
{
    Message msg;
    ASSERT_EQ(0, msg.m->InitReply(SMI_ERROR_SERVICE_ID, 0, 12, 0));
    ASSERT_EQ(0, msg.m->WriteError(SMI_E_MESSAGE_FORMAT, "bad"));
    DataIter* body = nullptr;
    ASSERT_EQ(0, msg.m->GetBodyIterator(&body));
    long code = 0;
    char* text = nullptr;
    ASSERT_EQ(0, SMI_MESSAGE::ReadError(body, &code, &text));
    EXPECT_EQ(SMI_E_MESSAGE_FORMAT, code);
    EXPECT_STREQ("bad", text);
    QwHeap_free(text);
    body->Release();

    // The same reply received with a text length far past the end of the message.
    std::vector<unsigned char> bytes = bytes_of(msg.m);
    // The payload starts at 28 with the four-byte code, so byte 32 is the highest byte of the text
    // length.
    bytes[32] = 0x7F;
    Message received;
    receive(received.m, bytes);
    ASSERT_EQ(0, received.m->GetBodyIterator(&body));
    EXPECT_EQ(SHMI_E_END_OF_DATA, SMI_MESSAGE::ReadError(body, &code, &text));
    // text still held the pointer freed above, so ReadError must have set it to null on failure.
    EXPECT_EQ(nullptr, text);
    body->Release();
}
