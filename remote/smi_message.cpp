// The SMI message: a DataBlob with the 18-byte framing header (length, "SMIMSG", flags, service id,
// sequence number, time stamp) before the payload, and the error reply's payload. A header that
// arrived from a peer is checked field by field before anything of it is used.
#include <windows.h>

#include <cstring>

#include "foundation/foundation.h"
#include "remote/smi.h"

namespace {
constexpr size_t kMagicSize = 6;
// sizeof counts the literal's closing NUL, hence the minus one.
static_assert(sizeof SMI_HEADER_MAGIC - 1 == kMagicSize, "six bytes of magic");
// Length 2, magic 6, flags 1, service id 1, sequence 4 and time stamp 4 make 18 bytes. WriteHeader
// and EnsureHeader go through the fields in this order, so a change to one needs the same change
// in the other and here.
static_assert(SMI_HEADER_OFFSET + 2 + kMagicSize + 1 + 1 + 4 + 4 == SMI_PAYLOAD_OFFSET, "header layout");
}  // namespace

SMI_MESSAGE::SMI_MESSAGE(unsigned long initial_capacity) : DataBlob(initial_capacity) {}

SMI_MESSAGE::~SMI_MESSAGE() = default;

// Drops the payload but keeps room for the header, so that the next Add call writes right behind
// it. For a message filled by block writes the header is read first, while size_ still covers it;
// if that fails, the standard length is used.
void SMI_MESSAGE::Reset()
{
    if (DoingBlockWrite() && !header_present_)
        EnsureHeader();
    cursor_ = SHMI_HEADER_SIZE;
    size_ = SHMI_HEADER_SIZE;
    const unsigned long length = header_length_ ? header_length_ : SMI_HEADER_LENGTH;
    if (MakeRoom(length)) {
        cursor_ += length;
        size_ = cursor_;
    }
}

// Writes the fields with the ordinary Add calls from SMI_HEADER_OFFSET on, stopping at the first
// failure. Reset then places cursor and size at the header's end, so a payload added earlier is
// lost: call InitRequest or InitReply before adding one.
long SMI_MESSAGE::WriteHeader()
{
    header_length_ = SMI_HEADER_LENGTH;
    header_present_ = true;
    block_write_ = 0;
    cursor_ = SMI_HEADER_OFFSET;
    const unsigned char flags = static_cast<unsigned char>((reply_ ? SMI_FLAG_REPLY : 0) | (bit1_ ? SMI_FLAG_BIT1 : 0) |
                                                           (more_ ? SMI_FLAG_MORE : 0));
    long rc = AddUShort(SMI_HEADER_LENGTH);
    if (rc == 0)
        rc = AddBytes(SMI_HEADER_MAGIC, kMagicSize);
    if (rc == 0)
        rc = AddByte(flags);
    if (rc == 0)
        rc = AddByte(service_id_);
    if (rc == 0)
        rc = AddULong(sequence_);
    if (rc == 0)
        rc = AddULong(timestamp_);
    if (rc != 0) {
        header_present_ = false;
        return rc;
    }
    Reset();
    return 0;
}

long SMI_MESSAGE::InitRequest(unsigned char service_id, unsigned long sequence_number)
{
    reply_ = bit1_ = more_ = false;
    service_id_ = service_id;
    // 0 asks for a fresh number, so 0 itself cannot be requested. InitReply does the same; a
    // nonzero number is kept, which lets a reply carry its request's number.
    sequence_ = sequence_number ? sequence_number : static_cast<unsigned long>(sh_get_next_sequence_number());
    timestamp_ = smi_get_timestamp();
    return WriteHeader();
}

long SMI_MESSAGE::InitReply(unsigned char service_id, int bit1, unsigned long sequence_number, int more)
{
    reply_ = true;
    bit1_ = bit1 != 0;
    more_ = more != 0;
    service_id_ = service_id;
    sequence_ = sequence_number ? sequence_number : static_cast<unsigned long>(sh_get_next_sequence_number());
    timestamp_ = smi_get_timestamp();
    return WriteHeader();
}

// Parses the header on first need and keeps the result for later calls. The fields are read into
// locals and copied only once all checks have passed, so a bad header leaves the members as they
// were and fails again on the next call.
long SMI_MESSAGE::EnsureHeader()
{
    if (header_present_)
        return 0;
    if (!DoingBlockWrite())
        return SMI_E_NO_HEADER;
    DataIter* it = GetRawIterator();
    if (!it)
        return SHMI_E_OUTOFMEMORY;
    unsigned short length = 0;
    unsigned char magic[kMagicSize];
    unsigned char flags = 0;
    unsigned char service = 0;
    unsigned long sequence = 0;
    unsigned long stamp = 0;
    long rc = it->MoveTo(SMI_HEADER_OFFSET);
    if (rc == 0)
        rc = it->GetUShort(&length);
    // Only the exact length is accepted, because GetBodyIterator later adds it to find the
    // payload: a header that claims 20 bytes fails here.
    if (rc == 0 && length != SMI_HEADER_LENGTH)
        rc = SMI_E_HEADER_LENGTH;
    for (size_t i = 0; rc == 0 && i < kMagicSize; ++i)
        rc = it->GetByte(&magic[i]);
    if (rc == 0 && memcmp(magic, SMI_HEADER_MAGIC, kMagicSize) != 0)
        rc = SMI_E_HEADER_MAGIC;
    if (rc == 0)
        rc = it->GetByte(&flags);
    if (rc == 0)
        rc = it->GetByte(&service);
    if (rc == 0)
        rc = it->GetULong(&sequence);
    if (rc == 0)
        rc = it->GetULong(&stamp);
    it->Release();
    if (rc != 0)
        return rc;
    header_length_ = length;
    // Other bits in the flags byte are ignored, not refused.
    reply_ = (flags & SMI_FLAG_REPLY) != 0;
    bit1_ = (flags & SMI_FLAG_BIT1) != 0;
    more_ = (flags & SMI_FLAG_MORE) != 0;
    service_id_ = service;
    sequence_ = sequence;
    timestamp_ = stamp;
    header_present_ = true;
    return 0;
}

// As in the getters below, a null pointer skips that output, and a header that cannot be read
// gives 0 in the others. Only the return value tells that 0 from a real one.
long SMI_MESSAGE::GetFlags(int* reply, int* bit1, int* more)
{
    const long rc = EnsureHeader();
    if (reply)
        *reply = rc == 0 && reply_;
    if (bit1)
        *bit1 = rc == 0 && bit1_;
    if (more)
        *more = rc == 0 && more_;
    return rc;
}

long SMI_MESSAGE::GetServiceId(unsigned char* id)
{
    const long rc = EnsureHeader();
    if (id)
        *id = rc == 0 ? service_id_ : 0;
    return rc;
}

long SMI_MESSAGE::GetSequenceNumber(unsigned long* number)
{
    const long rc = EnsureHeader();
    if (number)
        *number = rc == 0 ? sequence_ : 0;
    return rc;
}

long SMI_MESSAGE::GetTimestamp(unsigned long* stamp)
{
    const long rc = EnsureHeader();
    if (stamp)
        *stamp = rc == 0 ? timestamp_ : 0;
    return rc;
}

long SMI_MESSAGE::GetBodyIterator(DataIter** iterator)
{
    if (!iterator)
        return SHMI_E_POINTER;
    *iterator = nullptr;
    const long rc = EnsureHeader();
    if (rc != 0)
        return rc;
    // The payload offset can equal the size (an empty payload): a reader there reads nothing.
    auto* it = new DataIter(this, SHMI_HEADER_SIZE + header_length_);
    if (!it)
        return SHMI_E_OUTOFMEMORY;
    *iterator = it;
    return 0;
}

// Appends code and text at the cursor, so the header must have been written first. The code
// crosses as 32 unsigned bits and ReadError takes it back as signed: -5 travels as 0xFFFFFFFB and
// is -5 again.
long SMI_MESSAGE::WriteError(long code, const char* text)
{
    long rc = AddULong(static_cast<unsigned long>(code));
    return rc == 0 ? AddString(text) : rc;
}

long SMI_MESSAGE::ReadError(DataIter* body, long* code, char** text)
{
    if (!body || !code || !text)
        return SHMI_E_POINTER;
    *code = 0;
    *text = nullptr;
    // *code is already set when the text then fails to read, so check the return value before
    // using either.
    long rc = body->GetLong(code);
    return rc == 0 ? body->GetString(nullptr, nullptr, text) : rc;
}
