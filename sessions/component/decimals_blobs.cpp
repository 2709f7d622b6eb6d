// The decimal object (one 16-byte decimal record or none) with its binary, text and runtime
// faces, and the blob object (one buffer: a 32-bit length, the bytes and a zero byte, or none).
#include <stdint.h>
#include <string.h>

#include "foundation/foundation.h"
#include "sessions/component/data_objects.h"
#include "values/values.h"

namespace qw::component {
namespace {

// Wraps decimal records and byte buffers as objects that can be cloned, compared, cut and
// converted. The two kinds meet in the blob conversions: a decimal writes its record into a new
// blob and reads one back through blob_record. A blob's buffer has the same layout as a blob
// record, so it can be handed out or cloned from directly. Both kinds keep null apart from zero or
// empty, and a null object still answers GetRecord with success and a null pointer. Lookups by
// other objects go through the runtime faces.
constexpr unsigned long kDecimalRecordBytes = sizeof(PSH_DEC);
// Texts of this many bytes or more are not parsed; the normalised copy fits in 104 bytes.
constexpr size_t kDecimalTextLimit = 100;
constexpr size_t kNormalizedBytes = 104;

// Holds its record by value next to a null flag. FromDouble, FromBlob and FromString set the flag,
// and no method clears it again.
class Decimal final
    : public Object<Decimal, Count::Plain, QWIDecimal, QWIDecimalBinary, QWIDecimalText, QWIDecimalRuntime> {
public:
    explicit Decimal(const PSH_DEC* record) : has_(record != nullptr)
    {
        if (record)
            record_ = *record;
    }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIDecimal))
            return primary();
        if (same_id(&id, QWIID_QWIDecimalBinary))
            return static_cast<QWIDecimalBinary*>(this);
        if (same_id(&id, QWIID_QWIDecimalText))
            return static_cast<QWIDecimalText*>(this);
        if (same_id(&id, QWIID_QWIDecimalRuntime))
            return static_cast<QWIDecimalRuntime*>(this);
        return nullptr;
    }
    QWRESULT QWAPI Clone(QWIDecimal** out) override { return new_decimal(has_ ? &record_ : nullptr, out); }
    QWRESULT QWAPI IsNull(long* out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = has_ ? 0 : 1;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Compare(QWIDecimal* other, long* result) override
    {
        const PSH_DEC* theirs = nullptr;
        // Unlike the date and time objects, null decimals are allowed on both sides and reach
        // CompareDecimal as null pointers. Only a missing result pointer or a missing runtime face
        // fails.
        if (!result || !decimal_record(other, &theirs))
            return QWRESULT_FAIL;
        *result = static_cast<short>(CompareDecimal(has_ ? &record_ : nullptr, theirs));
        return QWRESULT_OK;
    }
    QWRESULT QWAPI ToDouble(double* value) override
    {
        if (!value || !has_ || !ConvDecToDouble(value, &record_))
            return QWRESULT_FAIL;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI FromDouble(double value) override
    {
        // Converting into a local keeps the old value and null state when the conversion fails.
        PSH_DEC converted;
        ZeroDecimal(&converted);
        if (!ConvDoubleToDecimal(&converted, &value))
            return QWRESULT_FAIL;
        record_ = converted;
        has_ = true;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI ToBlob(QWIBlob** out) override
    {
        // A null decimal gives an empty blob, not a null one, and FromBlob refuses that as too
        // short.
        return new_blob(has_ ? kDecimalRecordBytes : 0, has_ ? &record_ : nullptr, out);
    }
    QWRESULT QWAPI FromBlob(QWIBlob* blob) override
    {
        const unsigned char* bytes = nullptr;
        if (!blob_record(blob, &bytes) || !bytes)
            return QWRESULT_FAIL;
        unsigned long length;
        memcpy(&length, bytes, sizeof length);
        // Extra bytes after the record are allowed and ignored. Checking before the copy leaves
        // the decimal unchanged on failure.
        if (length < kDecimalRecordBytes)
            return QWRESULT_FAIL;
        memcpy(&record_, bytes + sizeof length, kDecimalRecordBytes);
        has_ = true;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI ToString(QWIString** out) override
    {
        if (out)
            *out = nullptr;
        return QWRESULT_FAIL;
    }
    // Zero, then the number of a text valid under the locale's separators; succeeds whenever
    // the text can be read.
    QWRESULT QWAPI FromString(QWIString* text) override
    {
        const char* chars = text_of(text);
        if (!chars)
            return QWRESULT_FAIL;
        // From here the old value is gone: a text such as "abc" ends as 0 with a success code.
        // Only an unreadable text, refused above, keeps the old value.
        ZeroDecimal(&record_);
        has_ = true;
        // The length is tested first, so a text of 99 bytes can still be parsed while one of 100
        // gives zero and never reaches the fixed buffer.
        if (strlen(chars) < kDecimalTextLimit && shIsValidReal(chars)) {
            char normalized[kNormalizedBytes];
            shNormalizeReal(normalized, chars);
            if (!ConvAsciiToDecimal(&record_, normalized))
                ZeroDecimal(&record_);
        }
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetRecord(PSH_DEC** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = has_ ? &record_ : nullptr;
        return QWRESULT_OK;
    }

private:
    bool has_;
    PSH_DEC record_ = {};
};

// The buffer is made once in the constructor and never resized, so the pointers given out by
// GetData and GetRecord stay good for the life of the blob.
class Blob final : public Object<Blob, Count::Plain, QWIBlob, QWIBlobRuntime> {
public:
    // A buffer of `length` bytes taken from `bytes` (zeros when null); `null_blob` makes none.
    Blob(unsigned long length, const void* bytes, bool null_blob)
    {
        // Guards the size sum below. With a 32-bit size_t and a 4-byte length, 4294967291 + 4 + 1
        // would wrap to 0 and allocate far too little.
        if (null_blob || length > SIZE_MAX - sizeof length - 1) {
            // Sets the two cases apart: a null blob is meant to have no buffer, while a length
            // that is too large counts as a failed build.
            wanted_ = !null_blob;
            return;
        }
        buffer_ = static_cast<unsigned char*>(QwHeap_malloc(size_t(length) + sizeof length + 1));
        if (!buffer_)
            return;
        memcpy(buffer_, &length, sizeof length);
        if (bytes)
            memcpy(buffer_ + sizeof length, bytes, length);
        else
            memset(buffer_ + sizeof length, 0, length);
        // The closing zero lies outside the stored length, so GetSize does not count it.
        buffer_[sizeof length + length] = 0;
    }
    ~Blob() { QwHeap_free(buffer_); }
    // False when a buffer was wanted but could not be made, through length or lack of memory. A
    // null blob counts as built.
    bool built() const { return buffer_ || !wanted_; }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIBlob))
            return primary();
        if (same_id(&id, QWIID_QWIBlobRuntime))
            return static_cast<QWIBlobRuntime*>(this);
        return nullptr;
    }
    QWRESULT QWAPI GetSize(unsigned long* size) override
    {
        // An empty blob succeeds with 0, and only a null blob fails.
        if (!size || !buffer_)
            return QWRESULT_FAIL;
        *size = length();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetData(unsigned char** data) override
    {
        if (!data || !buffer_)
            return QWRESULT_FAIL;
        *data = bytes();
        return QWRESULT_OK;
    }
    // The source's bytes over this blob's from `offset`; both bounds checked as unsigned numbers,
    // so that no offset can wrap past the end.
    QWRESULT QWAPI CopyIn(unsigned long offset, QWIBlob* source) override
    {
        const unsigned char* theirs = nullptr;
        if (!blob_record(source, &theirs) || !theirs)
            return QWRESULT_FAIL;
        unsigned long count;
        memcpy(&count, theirs, sizeof count);
        unsigned long mine = buffer_ ? length() : 0;
        // Testing the offset first keeps the subtraction from going below zero. In a blob of 10
        // bytes, offset 8 leaves 2, so a count of 3 is refused.
        if (offset > mine || count > mine - offset)
            return QWRESULT_FAIL;
        // The source may be this same blob, so the ranges can overlap, which memmove allows and
        // memcpy does not.
        memmove(bytes() + offset, theirs + sizeof count, count);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SubBlob(unsigned long offset, unsigned long count, QWIBlob** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        unsigned long mine = buffer_ ? length() : 0;
        if (offset > mine || count > mine - offset)
            return QWRESULT_FAIL;
        // The part is a copy, not a view. An offset equal to the size with count 0 is valid and
        // gives an empty blob, and so does 0, 0 on a null blob.
        return new_blob(count, buffer_ ? bytes() + offset : nullptr, out);
    }
    // Passing the buffer as a record keeps null as null, where new_blob would make an empty blob.
    QWRESULT QWAPI Clone(QWIBlob** out) override { return new_blob_from_record(buffer_, out); }
    QWRESULT QWAPI IsNull(long* out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = buffer_ ? 0 : 1;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetRecord(void** record) override
    {
        if (!record)
            return QWRESULT_FAIL;
        *record = buffer_;
        return QWRESULT_OK;
    }

private:
    // Needs a buffer, so callers test buffer_ first.
    unsigned long length() const
    {
        unsigned long n;
        memcpy(&n, buffer_, sizeof n);
        return n;
    }
    unsigned char* bytes() { return buffer_ + sizeof(unsigned long); }
    unsigned char* buffer_ = nullptr;
    // Turned off only for a null blob, so that built can tell it from a failed allocation.
    bool wanted_ = true;
};

}  // namespace

QWRESULT new_decimal(const PSH_DEC* record, QWIDecimal** out) { return hand_out<Decimal>(out, record); }

QWRESULT new_blob(unsigned long length, const void* bytes, QWIBlob** out)
{
    // The false flag makes length 0 an empty blob with a buffer, never a null one.
    return hand_out<Blob>(out, length, bytes, false);
}

QWRESULT new_blob_from_record(const void* record, QWIBlob** out)
{
    if (!record)
        return hand_out<Blob>(out, 0ul, nullptr, true);
    unsigned long length;
    // Copied with memcpy because the record may not be aligned for an unsigned long. The record
    // must hold as many bytes after the length as the length states.
    memcpy(&length, record, sizeof length);
    return new_blob(length, static_cast<const unsigned char*>(record) + sizeof length, out);
}

bool decimal_record(QWIUnknown* object, const PSH_DEC** record)
{
    Ref<QWIDecimalRuntime> face = query<QWIDecimalRuntime>(object, QWIID_QWIDecimalRuntime);
    PSH_DEC* found = nullptr;
    if (!face || face->GetRecord(&found) < 0)
        return false;
    *record = found;
    return true;
}

// The result covers the length and the bytes, and it belongs to the blob, so the caller must keep
// the object while using it.
bool blob_record(QWIUnknown* object, const unsigned char** record)
{
    Ref<QWIBlobRuntime> face = query<QWIBlobRuntime>(object, QWIID_QWIBlobRuntime);
    void* found = nullptr;
    if (!face || face->GetRecord(&found) < 0)
        return false;
    *record = static_cast<const unsigned char*>(found);
    return true;
}

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIDecimal(QWIDecimal** out) { return new_decimal(nullptr, out); }

QWRESULT QWAPI CreateQWIDecimalRuntime(const PSH_DEC* record, QWIDecimalRuntime** out)
{
    return hand_out<Decimal>(out, record);
}

QWRESULT QWAPI CreateQWIBlob(unsigned long length, const void* bytes, QWIBlob** out)
{
    return new_blob(length, bytes, out);
}

QWRESULT QWAPI CreateQWIBlobRuntime(const void* record, QWIBlobRuntime** out)
{
    // Follows the same steps as new_blob_from_record, which can only hand out the primary
    // interface, while this caller wants the runtime one.
    if (!record)
        return hand_out<Blob>(out, 0ul, nullptr, true);
    unsigned long length;
    memcpy(&length, record, sizeof length);
    return hand_out<Blob>(out, length, static_cast<const unsigned char*>(record) + sizeof length, false);
}

}  // extern "C"
