/* DataBlob and DataIter: the machine-independent marshalling buffer and its reader, under the
 * grid's change blob and saved data and under the remote-object messages. This code is built into
 * qwcore (which exports the shmi_ C entries) and into qwrfeng alike.
 *
 * Image: a 10-byte header {0x00 0x0A (the header length, big-endian), "MIBLOB", version 0, flags 0}
 * and then the values back to back, with no alignment and no type tags; every multi-byte number is
 * big-endian. A blob's size counts the header. The buffer starts at 4096 bytes; when a value does
 * not fit, it grows by the shortfall rounded up to a multiple of 8192 bytes, the new bytes zeroed.
 *
 * Values:
 *   byte 1, ushort 2, long and ulong 4 bytes;
 *   float 4 and double 8 bytes: the IEEE bit patterns, sign and exponent first;
 *   string: u32 n = strlen + 1, then the n bytes with the NUL; a null text is 0xFFFFFFFF alone;
 *   decimal: 14 bytes, the seven 16-bit words of PSH_DEC (sign, scale, magnitude 0 to 4);
 *   date/time: 11 bytes: u32 microseconds, u16 year - 1900, then month - 1, day, hour, minute,
 *              second (one byte each);
 *   blob: u32 n, then n bytes (in memory a block {u32 n in machine order, n bytes}).
 *
 * A reader holds no reference on its blob (the blob must outlive it) and reads only within the
 * size the blob had when the reader was made. Every read checks its length against what is left,
 * so a truncated or lying image answers SHMI_E_END_OF_DATA with the position unchanged. */
#ifndef QW_FOUNDATION_BLOB_DATABLOB_H
#define QW_FOUNDATION_BLOB_DATABLOB_H

#include <stddef.h>
#include "foundation/qwapi.h"
#include "foundation/records.h"
#include "foundation/storage.h"

#ifdef __cplusplus

#define SHMI_E_END_OF_DATA ((long)0x80042801)  /* too few bytes left, or a position past the end */
#define SHMI_E_NOINTERFACE ((long)0x80004002)
#define SHMI_E_POINTER ((long)0x80004003)
#define SHMI_E_OUTOFMEMORY ((long)0x8007000E)
#define SHMI_E_INVALIDARG ((long)0x80070057)

#define SHMI_HEADER_SIZE 10
#define SHMI_HEADER_VERSION_OFFSET 8
#define SHMI_HEADER_FLAGS_OFFSET 9
#define SHMI_FLAG_UNICODE_SENDER 0x01
#define SHMI_INITIAL_CAPACITY 4096
#define SHMI_GROWTH_STEP 8192
#define SHMI_MAX_SIZE 0x7FFFFFFFUL
#define SHMI_NULL_LENGTH 0xFFFFFFFFUL     /* length of a null string */
#define SHMI_DECIMAL_SIZE 14
#define SHMI_DATETIME_SIZE 11

class DataIter;

/* The blob. Its virtual operations are in the slot order that the derived remote message relies
 * on; it replaces the destructor and Reset. Objects live on the process heap. */
class DataBlob {
public:
    explicit DataBlob(unsigned long initial_capacity = SHMI_INITIAL_CAPACITY);
    DataBlob(const DataBlob&) = delete;
    DataBlob& operator=(const DataBlob&) = delete;

    virtual long QueryInterface(const void* iid, void** out);        /* SHMI_E_NOINTERFACE */
    virtual unsigned long AddRef();
    virtual unsigned long Release();                                  /* at 0 the blob is destroyed */
    virtual ~DataBlob();
    virtual unsigned long GetSize();                                  /* header included */
    virtual DataIter* GetBlobIterator();                              /* a reader at 10 */
    virtual long SetSize(unsigned long n);                            /* Reset, then Reserve(n) */
    virtual void Reset();                                             /* cursor and size back to 10 */
    virtual void BeginBlockWrite();                                   /* raw bytes from offset 0 */
    virtual int DoingBlockWrite();
    virtual unsigned char* GetBlockPointer(unsigned long n);          /* room for n at the cursor */
    virtual long Advance(unsigned long n);                            /* cursor += n, size raised */
    virtual DataIter* GetRawIterator();                               /* takes the received header */
    virtual int IsUnicodeSender();                                    /* flag bit 0 */
    virtual long Reserve(unsigned long n);                            /* room, size = cursor + n */

    /* Appenders (0, or SHMI_E_OUTOFMEMORY with nothing written). */
    long AddBytes(const void* bytes, unsigned long n);
    long AddByte(unsigned char value);
    long AddUShort(unsigned short value);
    long AddULong(unsigned long value);
    long AddFloat(float value);
    long AddDouble(double value);
    long AddString(const char* text);
    long AddDecimal(const PSH_DEC* value);
    long AddDateTime(const PSH_TIME* value);
    long AddShBlob(const void* block);

    /* False when the buffer could not be allocated; such a blob must be released at once. */
    bool Valid() const { return buffer_ != nullptr; }
    const unsigned char* Buffer() const { return buffer_; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

protected:
    /* Makes room for n bytes at the cursor (zeroing what is new); false when it cannot. */
    bool MakeRoom(unsigned long n);

    unsigned char* buffer_;
    unsigned long capacity_;
    unsigned long size_;      /* high-water mark */
    unsigned long cursor_;    /* write position */
    int block_write_;
    unsigned char version_;   /* of a received header (GetRawIterator) */
    unsigned char flags_;

private:
    volatile long refs_;
};

/* The reader. Positions count from the blob's start. */
class DataIter {
public:
    /* A reader of blob within its current size, at start (also where Reset goes back to). */
    DataIter(DataBlob* blob, unsigned long start);
    DataIter(const DataIter&) = delete;
    DataIter& operator=(const DataIter&) = delete;

    virtual long QueryInterface(const void* iid, void** out);        /* SHMI_E_NOINTERFACE */
    virtual unsigned long AddRef();
    virtual unsigned long Release();                                  /* at 0 the reader is freed */
    virtual ~DataIter();
    virtual unsigned long GetSize();                                  /* the blob's size when made */
    virtual void Reset();
    virtual const unsigned char* GetBlockPointer();                   /* bytes at the position */
    /* A result at or beyond the size answers SHMI_E_END_OF_DATA and changes nothing. */
    virtual long Advance(unsigned long n);
    virtual long MoveTo(unsigned long position);
    virtual unsigned long GetCurrentPosition();
    /* Typed reads: 0, or SHMI_E_END_OF_DATA (position unchanged) when too few bytes are left. */
    virtual long GetType(unsigned char* value);                       /* a value's type tag byte */
    /* A string into a block of the context (of the process heap without one): null for the null
     * length; a text whose last byte is no NUL gets one added. */
    virtual long GetString(qwstg_context* context, qwstg_subpool* pool, char** text);
    virtual long GetByte(unsigned char* value);
    virtual long GetBoolean(int* value);                              /* byte == 1 */
    virtual long GetShort(short* value);
    virtual long GetUShort(unsigned short* value);
    virtual long GetLong(long* value);
    virtual long GetULong(unsigned long* value);
    virtual long GetFloat(float* value);
    virtual long GetDouble(double* value);
    virtual long GetDecimal(PSH_DEC* value);
    /* A blob into a block {u32 n in machine order, n bytes} of the context (or process heap). */
    virtual long GetBlob(qwstg_context* context, qwstg_subpool* pool, void** block);
    virtual long GetDateTime(PSH_TIME* value);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

protected:
    /* The bytes left from the position. */
    unsigned long Left() const { return position_ < size_ ? size_ - position_ : 0; }
    /* Copies n bytes from the position and moves past them, or answers SHMI_E_END_OF_DATA. */
    long Take(void* out, unsigned long n);
    /* Takes n (at most 16) bytes and stores convert(bytes) in *value (when not null). */
    template <typename T, typename Convert>
    long TakeValue(T* value, unsigned long n, Convert convert)
    {
        unsigned char bytes[16];
        long rc = n <= sizeof bytes ? Take(bytes, n) : SHMI_E_INVALIDARG;
        if (rc == 0 && value)
            *value = convert(bytes);
        return rc;
    }

    DataBlob* blob_;
    unsigned long size_;
    unsigned long position_;
    unsigned long start_;

private:
    volatile long refs_;
};

QW_EXTERN_C_BEGIN

/* A new blob with one reference, holding the header alone; null when memory runs out. */
DataBlob* QWAPI shmi_CreateDataBlob(void);
unsigned long QWAPI shmi_DataBlob_AddRef(DataBlob* blob);
/* Drops one reference; at 0 the blob and its buffer are freed. Answers the count left. */
unsigned long QWAPI shmi_DataBlob_Release(DataBlob* blob);
unsigned long QWAPI shmi_DataBlob_GetSize(DataBlob* blob);
long QWAPI shmi_DataBlob_SetSize(DataBlob* blob, unsigned long size);
void QWAPI shmi_DataBlob_Reset(DataBlob* blob);
unsigned char* QWAPI shmi_DataBlob_GetBlockPointer(DataBlob* blob, unsigned long length);
long QWAPI shmi_DataBlob_Advance(DataBlob* blob, unsigned long length);
long QWAPI shmi_DataBlob_addByte(DataBlob* blob, unsigned char value);
long QWAPI shmi_DataBlob_addUShort(DataBlob* blob, unsigned short value);
long QWAPI shmi_DataBlob_addLong(DataBlob* blob, long value);
long QWAPI shmi_DataBlob_addULong(DataBlob* blob, unsigned long value);
long QWAPI shmi_DataBlob_addFloat(DataBlob* blob, float value);
long QWAPI shmi_DataBlob_addDouble(DataBlob* blob, double value);
long QWAPI shmi_DataBlob_addString(DataBlob* blob, const char* text);
long QWAPI shmi_DataBlob_addDecimal(DataBlob* blob, const PSH_DEC* value);
long QWAPI shmi_DataBlob_addDateTime(DataBlob* blob, const PSH_TIME* value);
long QWAPI shmi_DataBlob_addShBlob(DataBlob* blob, const void* block);
/* New readers with one reference, at offset 10 (positions still count from the blob's start). */
DataIter* QWAPI shmi_DataBlob_GetBlobIterator(DataBlob* blob);
DataIter* QWAPI shmi_DataBlob_GetDataIterator(DataBlob* blob);

void QWAPI shmi_DataIter_Reset(DataIter* it);
long QWAPI shmi_DataIter_MoveTo(DataIter* it, unsigned long position);
long QWAPI shmi_DataIter_Advance(DataIter* it, unsigned long count);
const unsigned char* QWAPI shmi_DataIter_GetBlockPointer(DataIter* it);
unsigned long QWAPI shmi_DataIter_GetCurrentPosition(DataIter* it);
unsigned long QWAPI shmi_DataIter_GetSize(DataIter* it);
unsigned long QWAPI shmi_DataIter_AddRef(DataIter* it);
unsigned long QWAPI shmi_DataIter_Release(DataIter* it);
long QWAPI shmi_DataIter_GetByte(DataIter* it, unsigned char* value);
long QWAPI shmi_DataIter_GetUShort(DataIter* it, unsigned short* value);
long QWAPI shmi_DataIter_GetLong(DataIter* it, long* value);
long QWAPI shmi_DataIter_GetULong(DataIter* it, unsigned long* value);
long QWAPI shmi_DataIter_GetFloat(DataIter* it, float* value);
long QWAPI shmi_DataIter_GetDouble(DataIter* it, double* value);
long QWAPI shmi_DataIter_GetDecimal(DataIter* it, PSH_DEC* value);
long QWAPI shmi_DataIter_GetDateTime(DataIter* it, PSH_TIME* value);
long QWAPI shmi_DataIter_GetString(DataIter* it, qwstg_context* context, qwstg_subpool* pool, char** text);

QW_EXTERN_C_END

#endif

#endif
