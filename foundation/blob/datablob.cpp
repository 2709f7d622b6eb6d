// The data blob and its reader, and the shmi_ C entries over them. Built into qwcore and qwrfeng:
// it relies only on the process heap (QwHeap) and, for strings and blobs read back, on the
// storage contexts, which qwrfeng imports from qwcore.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace {

// Every new blob starts with these bytes. The first two are the big-endian header length, 0x000A =
// 10, and the last two are the version and flags that GetRawIterator reads from a received image.
constexpr unsigned char kHeader[SHMI_HEADER_SIZE] = {0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0, 0};
static_assert(sizeof kHeader == SHMI_HEADER_SIZE && kHeader[1] == SHMI_HEADER_SIZE, "the header counts itself");
// AddFloat, AddDouble and their readers copy exactly 4 and 8 bytes of bit pattern, so another size
// would break the stored format.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double");

// Fills from the last byte backwards, taking the low 8 bits each time: 0x1234 in 2 bytes gives 12
// 34. Bits above the requested width are dropped, which lets callers pass sign-extended values.
void put_be(unsigned char* p, unsigned long value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = (unsigned char)(value & 0xFF);
        value >>= 8;
    }
}

// Shifts earlier bytes up as each new one arrives: 12 34 gives 0x12, then 0x1234. An unsigned long
// holds 32 bits on Windows, so bytes must not exceed 4; GetDouble joins two calls for that reason.
unsigned long get_be(const unsigned char* p, int bytes)
{
    unsigned long value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Without a context the pool is ignored and the block comes from the process heap, so the caller
// must then release it there rather than through a storage context.
void* allocate(qwstg_context* context, qwstg_subpool* pool, unsigned long n)
{
    return context ? qwstg_alc(context, n, pool) : QwHeap_malloc(n);
}

}  // namespace

// ---- DataBlob

void* DataBlob::operator new(size_t size) noexcept { return QwHeap_malloc(size); }
void DataBlob::operator delete(void* block) noexcept { QwHeap_free(block); }

// A constructor can return no error, so a refused or failed allocation leaves buffer_ null and
// capacity_ 0. Valid reports this, and MakeRoom and Advance test the buffer before they calculate
// with the capacity.
DataBlob::DataBlob(unsigned long initial_capacity)
    : buffer_(nullptr), capacity_(0), size_(SHMI_HEADER_SIZE), cursor_(SHMI_HEADER_SIZE), block_write_(0),
      version_(0), flags_(0), refs_(1)
{
    // The header must fit, and cursor_ starts at 10: a smaller capacity would make capacity_ -
    // cursor_ wrap in Advance.
    if (initial_capacity < SHMI_HEADER_SIZE)
        initial_capacity = SHMI_HEADER_SIZE;
    if (initial_capacity > SHMI_MAX_SIZE)
        return;
    buffer_ = static_cast<unsigned char*>(QwHeap_calloc(initial_capacity, 1));
    if (buffer_) {
        capacity_ = initial_capacity;
        memcpy(buffer_, kHeader, SHMI_HEADER_SIZE);
    }
}

namespace {

// The blob and its reader answer no other interface and free themselves at their last release.
long no_interface(void** out)
{
    if (out)
        *out = nullptr;
    return SHMI_E_NOINTERFACE;
}

// Works from the value InterlockedDecrement returned and never rereads refs, since the object may
// be gone by then. The destructor is virtual, so a derived object is destroyed completely through
// this base pointer.
template <class T>
unsigned long release_counted(T* self, volatile long& refs)
{
    long left = InterlockedDecrement(&refs);
    if (left == 0)
        delete self;
    return left > 0 ? (unsigned long)left : 0;
}

}  // namespace

DataBlob::~DataBlob() { QwHeap_free(buffer_); }

long DataBlob::QueryInterface(const void*, void** out) { return no_interface(out); }
unsigned long DataBlob::AddRef() { return (unsigned long)InterlockedIncrement(&refs_); }
unsigned long DataBlob::Release() { return release_counted(this, refs_); }

unsigned long DataBlob::GetSize() { return size_; }

DataIter* DataBlob::GetBlobIterator()
{
    // The class's operator new is noexcept, so when memory runs out the constructor is skipped and
    // the caller gets null.
    auto* it = new DataIter(this, SHMI_HEADER_SIZE);
    return it;
}

// The header is added to n: SetSize(100) gives a size of 110 with the cursor still at 10, so later
// appends fill the reserved area from its start. If room cannot be made, the blob stays reset,
// with its old contents no longer counted.
long DataBlob::SetSize(unsigned long n)
{
    Reset();
    return Reserve(n);
}

// Only the two offsets move. The buffer keeps its bytes and capacity, so refilling up to that
// capacity needs no new allocation.
void DataBlob::Reset()
{
    cursor_ = SHMI_HEADER_SIZE;
    size_ = SHMI_HEADER_SIZE;
}

// Offset 0 lets an incoming image bring its own header over the one the constructor wrote.
// GetRawIterator picks up the version and flags from it afterwards.
void DataBlob::BeginBlockWrite()
{
    block_write_ = 1;
    cursor_ = 0;
    size_ = 0;
}

int DataBlob::DoingBlockWrite() { return block_write_; }

// Changes neither cursor nor size, and leaves the blob as it was on failure. Growth may move the
// buffer, so pointers obtained earlier from GetBlockPointer or Buffer must be fetched again.
bool DataBlob::MakeRoom(unsigned long n)
{
    // cursor_ never passes SHMI_MAX_SIZE, so this subtraction cannot wrap, whereas adding an
    // arbitrary n to the cursor first could.
    if (!buffer_ || n > SHMI_MAX_SIZE - cursor_)
        return false;
    unsigned long need = cursor_ + n;
    if (need <= capacity_)
        return true;
    // With capacity 4096, cursor 10 and n 5000, need is 5010 and the shortfall 914, which rounds
    // up to one step of 8192. The new capacity is 12288.
    unsigned long shortfall = need - capacity_;
    unsigned long grow = (shortfall + SHMI_GROWTH_STEP - 1) / SHMI_GROWTH_STEP * SHMI_GROWTH_STEP;
    if (grow > SHMI_MAX_SIZE - capacity_)
        return false;
    // The result goes to a separate variable so that a failed reallocation does not lose the old
    // buffer, which is still owned and intact.
    auto* bigger = static_cast<unsigned char*>(QwHeap_realloc(buffer_, capacity_ + grow));
    if (!bigger)
        return false;
    memset(bigger + capacity_, 0, grow);
    buffer_ = bigger;
    capacity_ += grow;
    return true;
}

// First half of a direct write: the caller fills up to n bytes here and then calls Advance with
// the number written. Until then neither the cursor nor the size counts them.
unsigned char* DataBlob::GetBlockPointer(unsigned long n)
{
    return MakeRoom(n) ? buffer_ + cursor_ : nullptr;
}

// Moves only within the existing capacity and never grows the buffer, so room must have been made
// before. An n that is too large changes nothing.
long DataBlob::Advance(unsigned long n)
{
    if (!buffer_ || n > capacity_ - cursor_)
        return SHMI_E_INVALIDARG;
    cursor_ += n;
    // The size only rises here: after SetSize(100), appending 4 bytes moves the cursor to 14 while
    // the size stays 110.
    if (cursor_ > size_)
        size_ = cursor_;
    return 0;
}

DataIter* DataBlob::GetRawIterator()
{
    // An image shorter than a header leaves version_ and flags_ as they were. The reader made
    // below then starts past its size and finds nothing left to read.
    if (buffer_ && size_ >= SHMI_HEADER_SIZE) {
        version_ = buffer_[SHMI_HEADER_VERSION_OFFSET];
        flags_ = buffer_[SHMI_HEADER_FLAGS_OFFSET];
    }
    return new DataIter(this, SHMI_HEADER_SIZE);
}

int DataBlob::IsUnicodeSender() { return (flags_ & SHMI_FLAG_UNICODE_SENDER) != 0; }

// The cursor stays put, so the reserved bytes are part of the image at once and can be filled
// afterwards.
long DataBlob::Reserve(unsigned long n)
{
    if (!MakeRoom(n))
        return SHMI_E_OUTOFMEMORY;
    size_ = cursor_ + n;
    return 0;
}

// The source must lie outside this blob's own buffer, because MakeRoom may move that buffer before
// the copy. With n 0 the source is not touched and may be null.
long DataBlob::AddBytes(const void* bytes, unsigned long n)
{
    if (!MakeRoom(n))
        return SHMI_E_OUTOFMEMORY;
    if (n)
        memcpy(buffer_ + cursor_, bytes, n);
    return Advance(n);
}

long DataBlob::AddByte(unsigned char value) { return AddBytes(&value, 1); }

long DataBlob::AddUShort(unsigned short value)
{
    unsigned char b[2];
    put_be(b, value, 2);
    return AddBytes(b, 2);
}

long DataBlob::AddULong(unsigned long value)
{
    unsigned char b[4];
    put_be(b, value, 4);
    return AddBytes(b, 4);
}

long DataBlob::AddFloat(float value)
{
    unsigned long bits;
    memcpy(&bits, &value, 4);
    return AddULong(bits);
}

// put_be takes 32 bits at a time, so the high half goes first and then the low half: 1.0 is stored
// as 3F F0 followed by six zero bytes.
long DataBlob::AddDouble(double value)
{
    unsigned long long bits;
    memcpy(&bits, &value, 8);
    unsigned char b[8];
    put_be(b, (unsigned long)(bits >> 32), 4);
    put_be(b + 4, (unsigned long)bits, 4);
    return AddBytes(b, 8);
}

// The text "AB" becomes 00 00 00 03 41 42 00. An empty text still has length 1 for its NUL, which
// keeps it distinct from a null text.
long DataBlob::AddString(const char* text)
{
    if (!text)
        return AddULong(SHMI_NULL_LENGTH);
    size_t n = strlen(text) + 1;
    // Checked while n is still a size_t, because the casts below would cut a longer length to 32
    // bits. It also keeps 4 + n from wrapping.
    if (n > SHMI_MAX_SIZE)
        return SHMI_E_OUTOFMEMORY;
    if (!MakeRoom(4 + (unsigned long)n))  // all or nothing
        return SHMI_E_OUTOFMEMORY;
    AddULong((unsigned long)n);
    return AddBytes(text, (unsigned long)n);
}

long DataBlob::AddDecimal(const PSH_DEC* value)
{
    if (!value)
        return SHMI_E_POINTER;
    unsigned char b[SHMI_DECIMAL_SIZE];
    put_be(b, value->sign, 2);
    put_be(b + 2, value->scale, 2);
    // Each word is written separately to give it big-endian order. Together with sign and scale
    // this makes 2 + 2 + 5 * 2 = 14 bytes; the pad field is not stored.
    for (int i = 0; i < PSH_DEC_MAG_WORDS; ++i)
        put_be(b + 4 + 2 * i, value->mag[i], 2);
    return AddBytes(b, sizeof b);
}

long DataBlob::AddDateTime(const PSH_TIME* value)
{
    if (!value)
        return SHMI_E_POINTER;
    unsigned char b[SHMI_DATETIME_SIZE];
    put_be(b, (unsigned long)value->usec, 4);
    // The cast keeps the 16-bit two's complement pattern, so a year field of -1 is stored as FF FF
    // and GetDateTime restores it as -1.
    put_be(b + 4, (unsigned short)value->year, 2);
    b[6] = value->month;
    b[7] = value->day;
    b[8] = value->hour;
    b[9] = value->minute;
    b[10] = value->second;
    return AddBytes(b, sizeof b);
}

long DataBlob::AddShBlob(const void* block)
{
    if (!block)
        return SHMI_E_POINTER;
    unsigned long n;
    // The length is in machine order and is copied out, so the block need not be aligned. AddULong
    // then stores it big-endian.
    memcpy(&n, block, 4);
    // Room for length and bytes is secured together, so a failure cannot leave a length in the
    // blob without its data.
    if (n > SHMI_MAX_SIZE || !MakeRoom(4 + n))
        return SHMI_E_OUTOFMEMORY;
    AddULong(n);
    return AddBytes(static_cast<const unsigned char*>(block) + 4, n);
}

// ---- DataIter

void* DataIter::operator new(size_t size) noexcept { return QwHeap_malloc(size); }
void DataIter::operator delete(void* block) noexcept { QwHeap_free(block); }

// A null blob gives size 0, so reads, Advance and MoveTo all answer the end of data.
DataIter::DataIter(DataBlob* blob, unsigned long start)
    : blob_(blob), size_(blob ? blob->GetSize() : 0), position_(start), start_(start), refs_(1)
{
}

DataIter::~DataIter() = default;

long DataIter::QueryInterface(const void*, void** out) { return no_interface(out); }
unsigned long DataIter::AddRef() { return (unsigned long)InterlockedIncrement(&refs_); }
unsigned long DataIter::Release() { return release_counted(this, refs_); }

unsigned long DataIter::GetSize() { return size_; }

void DataIter::Reset() { position_ = start_; }

// The buffer address is fetched from the blob on each call, so the reader still works after the
// blob has grown and moved. The returned pointer itself lasts only until the next growth.
const unsigned char* DataIter::GetBlockPointer()
{
    return blob_ && blob_->Buffer() ? blob_->Buffer() + position_ : nullptr;
}

// Stricter than a read: with position 10 and size 14, Advance(4) fails, while GetULong succeeds
// and leaves the position at 14, the end.
long DataIter::Advance(unsigned long n)
{
    if (n >= Left())
        return SHMI_E_END_OF_DATA;
    position_ += n;
    return 0;
}

// Positions below the reader's start are accepted too, so the header bytes can be reached this
// way.
long DataIter::MoveTo(unsigned long position)
{
    if (position >= size_)
        return SHMI_E_END_OF_DATA;
    position_ = position;
    return 0;
}

unsigned long DataIter::GetCurrentPosition() { return position_; }

long DataIter::Take(void* out, unsigned long n)
{
    // Compare with what is left rather than adding to the position, so that no length from
    // outside can wrap the sum.
    if (n > Left() || !blob_ || !blob_->Buffer())
        return SHMI_E_END_OF_DATA;
    if (out)
        memcpy(out, blob_->Buffer() + position_, n);
    position_ += n;
    return 0;
}

long DataIter::GetType(unsigned char* value) { return GetByte(value); }

// Each typed read takes its bytes and converts them only when they were all there.
long DataIter::GetByte(unsigned char* value)
{
    return TakeValue(value, 1, [](const unsigned char* b) { return b[0]; });
}

// Any byte other than 1 reads as false, including other nonzero values.
long DataIter::GetBoolean(int* value)
{
    return TakeValue(value, 1, [](const unsigned char* b) { return b[0] == 1 ? 1 : 0; });
}

long DataIter::GetUShort(unsigned short* value)
{
    return TakeValue(value, 2, [](const unsigned char* b) { return (unsigned short)get_be(b, 2); });
}

// The 16-bit pattern is reinterpreted as signed: FF FE gives 0xFFFE and so -2.
long DataIter::GetShort(short* value)
{
    return TakeValue(value, 2, [](const unsigned char* b) { return (short)get_be(b, 2); });
}

long DataIter::GetULong(unsigned long* value)
{
    return TakeValue(value, 4, [](const unsigned char* b) { return get_be(b, 4); });
}

long DataIter::GetLong(long* value)
{
    return TakeValue(value, 4, [](const unsigned char* b) { return (long)get_be(b, 4); });
}

long DataIter::GetFloat(float* value)
{
    return TakeValue(value, 4, [](const unsigned char* b) {
        unsigned long bits = get_be(b, 4);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    });
}

long DataIter::GetDouble(double* value)
{
    return TakeValue(value, 8, [](const unsigned char* b) {
        unsigned long long bits = ((unsigned long long)get_be(b, 4) << 32) | get_be(b + 4, 4);
        double d;
        memcpy(&d, &bits, 8);
        return d;
    });
}

long DataIter::GetDecimal(PSH_DEC* value)
{
    return TakeValue(value, SHMI_DECIMAL_SIZE, [](const unsigned char* b) {
        PSH_DEC d;
        d.sign = (uint16_t)get_be(b, 2);
        d.scale = (uint16_t)get_be(b + 2, 2);
        for (int i = 0; i < PSH_DEC_MAG_WORDS; ++i)
            d.mag[i] = (uint16_t)get_be(b + 4 + 2 * i, 2);
        // pad is not in the image, so it is set here to keep the result free of stack leftovers;
        // GetDateTime does the same with spare.
        d.pad = 0;
        return d;
    });
}

long DataIter::GetDateTime(PSH_TIME* value)
{
    return TakeValue(value, SHMI_DATETIME_SIZE, [](const unsigned char* b) {
        PSH_TIME t;
        t.usec = (int32_t)get_be(b, 4);
        t.year = (int16_t)get_be(b + 4, 2);
        t.month = b[6];
        t.day = b[7];
        t.hour = b[8];
        t.minute = b[9];
        t.second = b[10];
        t.spare = 0;
        return t;
    });
}

// On failure *text is left untouched and the position returns to the length field, so the same
// read can be repeated.
long DataIter::GetString(qwstg_context* context, qwstg_subpool* pool, char** text)
{
    if (!text)
        return SHMI_E_POINTER;
    unsigned long back = position_;
    unsigned long n;
    long rc = GetULong(&n);
    if (rc)
        return rc;
    // Must come before the check against Left, which would reject 0xFFFFFFFF as a length that is
    // too long.
    if (n == SHMI_NULL_LENGTH) {
        *text = nullptr;
        return 0;
    }
    if (n > Left()) {
        position_ = back;
        return SHMI_E_END_OF_DATA;
    }
    const unsigned char* bytes = blob_->Buffer() + position_;
    // A text from outside may lack its terminator (or be empty): the copy always has one.
    bool terminated = n > 0 && bytes[n - 1] == 0;
    // Two bytes 'A' 'B' without a NUL get a block of 3, and length 0 gets a block of 1 holding
    // just the NUL. n is at most Left here, so n + 1 cannot wrap.
    char* copy = static_cast<char*>(allocate(context, pool, terminated ? n : n + 1));
    if (!copy) {
        position_ = back;
        return SHMI_E_OUTOFMEMORY;
    }
    memcpy(copy, bytes, n);
    if (!terminated)
        copy[n] = 0;
    position_ += n;
    *text = copy;
    return 0;
}

// Builds the same block layout that AddShBlob takes, so a blob read here can be appended to
// another one. A length of 0 still yields a 4-byte block.
long DataIter::GetBlob(qwstg_context* context, qwstg_subpool* pool, void** block)
{
    if (!block)
        return SHMI_E_POINTER;
    unsigned long back = position_;
    unsigned long n;
    long rc = GetULong(&n);
    if (rc)
        return rc;
    if (n > Left()) {
        position_ = back;
        return SHMI_E_END_OF_DATA;
    }
    auto* copy = static_cast<unsigned char*>(allocate(context, pool, 4 + n));
    if (!copy) {
        position_ = back;
        return SHMI_E_OUTOFMEMORY;
    }
    memcpy(copy, &n, 4);
    memcpy(copy + 4, blob_->Buffer() + position_, n);
    position_ += n;
    *block = copy;
    return 0;
}

// ---- C entries. Every one stops C++ exceptions at the boundary; a null object answers the
// failure of its kind.

#define SHMI_GUARD(fail, ...) \
    try {                     \
        __VA_ARGS__           \
    } catch (...) {           \
        return fail;          \
    }

QW_EXTERN_C DataBlob* QWAPI shmi_CreateDataBlob(void)
{
    // The object can exist without its buffer. Such a half-made blob is released here, so callers
    // get either a usable blob or null.
    SHMI_GUARD(nullptr, {
        auto* blob = new DataBlob();
        if (blob && !blob->Valid()) {
            blob->Release();
            blob = nullptr;
        }
        return blob;
    })
}

QW_EXTERN_C unsigned long QWAPI shmi_DataBlob_AddRef(DataBlob* blob) { SHMI_GUARD(0, return blob ? blob->AddRef() : 0;) }
QW_EXTERN_C unsigned long QWAPI shmi_DataBlob_Release(DataBlob* blob) { SHMI_GUARD(0, return blob ? blob->Release() : 0;) }
QW_EXTERN_C unsigned long QWAPI shmi_DataBlob_GetSize(DataBlob* blob) { SHMI_GUARD(0, return blob ? blob->GetSize() : 0;) }
QW_EXTERN_C long QWAPI shmi_DataBlob_SetSize(DataBlob* blob, unsigned long size)
{
    SHMI_GUARD(SHMI_E_POINTER, return blob ? blob->SetSize(size) : SHMI_E_POINTER;)
}
QW_EXTERN_C void QWAPI shmi_DataBlob_Reset(DataBlob* blob)
{
    try {
        if (blob)
            blob->Reset();
    } catch (...) {
    }
}
QW_EXTERN_C unsigned char* QWAPI shmi_DataBlob_GetBlockPointer(DataBlob* blob, unsigned long length)
{
    SHMI_GUARD(nullptr, return blob ? blob->GetBlockPointer(length) : nullptr;)
}
QW_EXTERN_C long QWAPI shmi_DataBlob_Advance(DataBlob* blob, unsigned long length)
{
    SHMI_GUARD(SHMI_E_POINTER, return blob ? blob->Advance(length) : SHMI_E_POINTER;)
}

// The member to call is named separately because addLong shares AddULong: -1 goes out as FF FF FF
// FF, and GetLong turns it back into -1.
#define SHMI_ADD(name, type, call)                                                   \
    QW_EXTERN_C long QWAPI shmi_DataBlob_##name(DataBlob* blob, type value)          \
    {                                                                                \
        SHMI_GUARD(SHMI_E_POINTER, return blob ? blob->call(value) : SHMI_E_POINTER;) \
    }
SHMI_ADD(addByte, unsigned char, AddByte)
SHMI_ADD(addUShort, unsigned short, AddUShort)
SHMI_ADD(addLong, long, AddULong)
SHMI_ADD(addULong, unsigned long, AddULong)
SHMI_ADD(addFloat, float, AddFloat)
SHMI_ADD(addDouble, double, AddDouble)
SHMI_ADD(addString, const char*, AddString)
SHMI_ADD(addDecimal, const PSH_DEC*, AddDecimal)
SHMI_ADD(addDateTime, const PSH_TIME*, AddDateTime)
SHMI_ADD(addShBlob, const void*, AddShBlob)

QW_EXTERN_C DataIter* QWAPI shmi_DataBlob_GetBlobIterator(DataBlob* blob)
{
    SHMI_GUARD(nullptr, return blob ? blob->GetBlobIterator() : nullptr;)
}
QW_EXTERN_C DataIter* QWAPI shmi_DataBlob_GetDataIterator(DataBlob* blob)
{
    // Builds the reader directly, whereas the entry above goes through the virtual
    // GetBlobIterator, which a derived blob may replace.
    SHMI_GUARD(nullptr, return blob ? new DataIter(blob, SHMI_HEADER_SIZE) : nullptr;)
}

QW_EXTERN_C void QWAPI shmi_DataIter_Reset(DataIter* it)
{
    try {
        if (it)
            it->Reset();
    } catch (...) {
    }
}
QW_EXTERN_C long QWAPI shmi_DataIter_MoveTo(DataIter* it, unsigned long position)
{
    SHMI_GUARD(SHMI_E_POINTER, return it ? it->MoveTo(position) : SHMI_E_POINTER;)
}
QW_EXTERN_C long QWAPI shmi_DataIter_Advance(DataIter* it, unsigned long count)
{
    SHMI_GUARD(SHMI_E_POINTER, return it ? it->Advance(count) : SHMI_E_POINTER;)
}
QW_EXTERN_C const unsigned char* QWAPI shmi_DataIter_GetBlockPointer(DataIter* it)
{
    SHMI_GUARD(nullptr, return it ? it->GetBlockPointer() : nullptr;)
}
QW_EXTERN_C unsigned long QWAPI shmi_DataIter_GetCurrentPosition(DataIter* it)
{
    SHMI_GUARD(0, return it ? it->GetCurrentPosition() : 0;)
}
QW_EXTERN_C unsigned long QWAPI shmi_DataIter_GetSize(DataIter* it) { SHMI_GUARD(0, return it ? it->GetSize() : 0;) }
QW_EXTERN_C unsigned long QWAPI shmi_DataIter_AddRef(DataIter* it) { SHMI_GUARD(0, return it ? it->AddRef() : 0;) }
QW_EXTERN_C unsigned long QWAPI shmi_DataIter_Release(DataIter* it) { SHMI_GUARD(0, return it ? it->Release() : 0;) }

// name is both the export's suffix and the DataIter member called. A null value pointer is no
// error: the bytes are consumed and the result is dropped.
#define SHMI_GET(name, type)                                                        \
    QW_EXTERN_C long QWAPI shmi_DataIter_##name(DataIter* it, type* value)          \
    {                                                                               \
        SHMI_GUARD(SHMI_E_POINTER, return it ? it->name(value) : SHMI_E_POINTER;)   \
    }
SHMI_GET(GetByte, unsigned char)
SHMI_GET(GetUShort, unsigned short)
SHMI_GET(GetLong, long)
SHMI_GET(GetULong, unsigned long)
SHMI_GET(GetFloat, float)
SHMI_GET(GetDouble, double)
SHMI_GET(GetDecimal, PSH_DEC)
SHMI_GET(GetDateTime, PSH_TIME)

QW_EXTERN_C long QWAPI shmi_DataIter_GetString(DataIter* it, qwstg_context* context, qwstg_subpool* pool, char** text)
{
    // Unlike the typed reads above, a null text pointer is refused here and nothing is consumed.
    SHMI_GUARD(SHMI_E_POINTER, return it ? it->GetString(context, pool, text) : SHMI_E_POINTER;)
}
