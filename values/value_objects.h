/* Reference-counted value objects: strings, blobs, lists, string-keyed dictionaries, enumerators,
 * and holders of one PSH_TIME or PSH_DEC record. Part of the values front door (values/values.h);
 * include that.
 *
 * They are COM-style objects: QueryInterface, AddRef and Release in slots 0 to 2 (interlocked
 * counts), then the operations below in slot order. Creators hand out the object with one
 * reference and answer S_OK, or E_OUTOFMEMORY (E_POINTER for a null output) with the output set to
 * null. Objects live on the process heap (QwHeap), so any of the three libraries may release them.
 * Strings, blobs, dates and decimals never change after creation; a list or a dictionary is used
 * by one thread at a time. Text is 8-bit ANSI; positions and lengths count bytes, and operations
 * marked multibyte-aware never split a double-byte character when IsDBCS is set. */
#ifndef QW_VALUES_VALUE_OBJECTS_H
#define QW_VALUES_VALUE_OBJECTS_H

#include <windows.h>
#include <unknwn.h>

#include "foundation/foundation.h"

/* Answer of a lookup, a removal or a search that found nothing. */
#define QWV_E_NOTFOUND ((HRESULT)0x80070490L) /* HRESULT of ERROR_NOT_FOUND */
/* CreateStringDictionaryWithFlags: keys compare without regard to case. Other bits are ignored. */
#define QWV_DICT_IGNORE_CASE 0x0001L
#define QWV_DICT_DEFAULT_BUCKETS 101
/* Kinds of a date/time holder (the numbers of the shdtParse modes). */
#define QWV_KIND_DATETIME 1
#define QWV_KIND_DATE 2
#define QWV_KIND_TIME 3
/* Sides of StringValue::Trim. */
#define QWV_TRIM_LEFT (-1)
#define QWV_TRIM_BOTH 0
#define QWV_TRIM_RIGHT 1

#ifdef __cplusplus

inline constexpr GUID IID_QwStringValue = {0x5CEEEEB0, 0x6118, 0x11D1, {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
inline constexpr GUID IID_QwListValue = {0x5CEEEEB1, 0x6118, 0x11D1, {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
inline constexpr GUID IID_QwStringDictionary = {0x5CEEEEB2, 0x6118, 0x11D1,
                                                {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
inline constexpr GUID IID_QwValueEnumerator = {0x5CEEEEB3, 0x6118, 0x11D1,
                                               {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
inline constexpr GUID IID_QwBlobValue = {0x5CEEEEB4, 0x6118, 0x11D1, {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
inline constexpr GUID IID_QwDateTimeValue = {0x5CEEEEB5, 0x6118, 0x11D1,
                                             {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};
inline constexpr GUID IID_QwDecimalValue = {0x5CEEEEB6, 0x6118, 0x11D1,
                                            {0x9E, 0x97, 0x00, 0x00, 0xF8, 0x77, 0x8D, 0xC6}};

/* Walks a snapshot of items taken when the enumerator was made. */
struct ValueEnumerator : public IUnknown {
    /* Up to count items, each with a reference for the caller; S_OK when all count were given,
     * S_FALSE (1) when the items ran out. fetched may be null. */
    virtual HRESULT __stdcall Next(ULONG count, IUnknown** items, ULONG* fetched) = 0;  // 3
    virtual HRESULT __stdcall Skip(ULONG count) = 0;                                    // 4: S_FALSE past the end
    virtual HRESULT __stdcall Reset() = 0;                                              // 5
    virtual HRESULT __stdcall Clone(ValueEnumerator** copy) = 0;                        // 6: same position
};

struct StringValue : public IUnknown {
    /* -1, 0 or 1, byte by byte (case-sensitive). */
    virtual HRESULT __stdcall Compare(StringValue* other, long* result) = 0;  // 3
    /* -1, 0 or 1 without regard to case (multibyte-aware). */
    virtual HRESULT __stdcall CompareNoCase(StringValue* other, long* result) = 0;  // 4
    /* The object's own text, valid while the object lives (never null for these objects). */
    virtual HRESULT __stdcall GetText(const char** text) = 0;  // 5
    virtual HRESULT __stdcall GetLength(long* length) = 0;     // 6
    /* The byte at a position 0 to length - 1; E_INVALIDARG outside. */
    virtual HRESULT __stdcall CharAt(long position, char* ch) = 0;  // 7
    /* A new string of `length` bytes from `start` (0-based); a negative or too long length takes
     * the rest; a start outside 0 to length is E_INVALIDARG. */
    virtual HRESULT __stdcall Substring(long start, long length, StringValue** result) = 0;  // 8
    /* A new string: this text followed by the other's. */
    virtual HRESULT __stdcall Concatenate(StringValue* other, StringValue** result) = 0;  // 9
    /* New strings in upper or lower case (multibyte-aware). */
    virtual HRESULT __stdcall ToUpper(StringValue** result) = 0;  // 10
    virtual HRESULT __stdcall ToLower(StringValue** result) = 0;  // 11
    /* A new string without the character repeated at the start (side -1), the end (1) or both (0);
     * multibyte-aware. */
    virtual HRESULT __stdcall Trim(char ch, long side, StringValue** result) = 0;  // 12
    /* The byte position of the first occurrence of text at or after `from`; QWV_E_NOTFOUND and -1
     * when absent (multibyte-aware: matches start on character boundaries only). */
    virtual HRESULT __stdcall Find(const char* text, long from, long* position) = 0;  // 13
};

struct BlobValue : public IUnknown {
    virtual HRESULT __stdcall GetLength(unsigned long* length) = 0;        // 3
    virtual HRESULT __stdcall GetBytes(const unsigned char** bytes) = 0;   // 4: valid while the object lives
};

/* An ordered list of objects; it holds a reference to each item. Items compare by pointer. */
struct ListValue : public IUnknown {
    virtual HRESULT __stdcall GetCount(long* count) = 0;                     // 3
    virtual HRESULT __stdcall Add(IUnknown* item) = 0;                       // 4: appends
    virtual HRESULT __stdcall GetItem(long index, IUnknown** item) = 0;      // 5: with a reference
    virtual HRESULT __stdcall SetItem(long index, IUnknown* item) = 0;       // 6
    virtual HRESULT __stdcall InsertAt(long index, IUnknown* item) = 0;      // 7: index 0 to count
    virtual HRESULT __stdcall RemoveAt(long index) = 0;                      // 8
    virtual HRESULT __stdcall IndexOf(IUnknown* item, long* index) = 0;      // 9: QWV_E_NOTFOUND, -1
    virtual HRESULT __stdcall Clear() = 0;                                   // 10
    virtual HRESULT __stdcall Remove(IUnknown* item) = 0;                    // 11: first occurrence
    virtual HRESULT __stdcall Clone(ListValue** copy) = 0;                   // 12: same items
    virtual HRESULT __stdcall GetEnumerator(ValueEnumerator** items) = 0;    // 13
};

/* A dictionary from string keys to objects (null values allowed), enumerated in insertion order.
 * It holds a reference to each key and value. Inserting an existing key replaces its value. */
struct StringDictionary : public IUnknown {
    virtual HRESULT __stdcall Insert(StringValue* key, IUnknown* value) = 0;        // 3
    virtual HRESULT __stdcall GetCount(long* count) = 0;                            // 4
    virtual HRESULT __stdcall Remove(StringValue* key) = 0;                         // 5: QWV_E_NOTFOUND
    virtual HRESULT __stdcall InsertText(const char* key, IUnknown* value) = 0;     // 6
    virtual HRESULT __stdcall RemoveText(const char* key) = 0;                      // 7
    /* The value with a reference for the caller; QWV_E_NOTFOUND and null when the key is absent. */
    virtual HRESULT __stdcall Lookup(StringValue* key, IUnknown** value) = 0;       // 8
    virtual HRESULT __stdcall LookupText(const char* key, IUnknown** value) = 0;    // 9
    virtual HRESULT __stdcall Clear() = 0;                                          // 10
    virtual HRESULT __stdcall GetKeyEnumerator(ValueEnumerator** keys) = 0;         // 11: StringValue items
    virtual HRESULT __stdcall GetValueEnumerator(ValueEnumerator** values) = 0;     // 12
};

struct DateTimeValue : public IUnknown {
    virtual HRESULT __stdcall GetRecord(PSH_TIME* record) = 0;      // 3
    virtual HRESULT __stdcall GetKind(long* kind) = 0;              // 4: QWV_KIND_*
    virtual HRESULT __stdcall ToString(StringValue** text) = 0;     // 5: shdtParseToString of the kind
};

struct DecimalValue : public IUnknown {
    virtual HRESULT __stdcall GetRecord(PSH_DEC* record) = 0;       // 3
    virtual HRESULT __stdcall ToString(StringValue** text) = 0;     // 4: ConvDecimalToAscii
};

#else
typedef struct ValueEnumerator ValueEnumerator;
typedef struct StringValue StringValue;
typedef struct BlobValue BlobValue;
typedef struct ListValue ListValue;
typedef struct StringDictionary StringDictionary;
typedef struct DateTimeValue DateTimeValue;
typedef struct DecimalValue DecimalValue;
#endif

QW_EXTERN_C_BEGIN

/* A copy of the text; a null text makes an empty string. */
HRESULT QWAPI CreateString(const char* text, StringValue** out);
/* A copy of length bytes (null bytes with a non-zero length: E_POINTER). */
HRESULT QWAPI CreateBlobFromBytes(const void* bytes, unsigned long length, BlobValue** out);
HRESULT QWAPI CreateList(ListValue** out);
/* 101 buckets, keys compared exactly. */
HRESULT QWAPI CreateStringDictionary(StringDictionary** out);
/* buckets 0 or less: 101. flags: QWV_DICT_IGNORE_CASE. */
HRESULT QWAPI CreateStringDictionaryWithFlags(long buckets, long flags, StringDictionary** out);
/* Holders of a whole copy of the record (null record: E_POINTER). */
HRESULT QWAPI CreateDateTimeFromPSH_TIME(const PSH_TIME* record, DateTimeValue** out);
HRESULT QWAPI CreateDateFromPSH_TIME(const PSH_TIME* record, DateTimeValue** out);
HRESULT QWAPI CreateTimeFromPSH_TIME(const PSH_TIME* record, DateTimeValue** out);
HRESULT QWAPI CreateDecimalFromPSH_DEC(const PSH_DEC* record, DecimalValue** out);
/* The whole record of a date, time or datetime holder (any of the three kinds), or of a decimal
 * holder; E_POINTER for null arguments, E_NOINTERFACE for an object of another kind. */
HRESULT QWAPI CopyDateTimeToPSH_TIME(IUnknown* object, PSH_TIME* record);
HRESULT QWAPI CopyDateToPSH_TIME(IUnknown* object, PSH_TIME* record);
HRESULT QWAPI CopyTimeToPSH_TIME(IUnknown* object, PSH_TIME* record);
HRESULT QWAPI CopyDecimalToPSH_DEC(IUnknown* object, PSH_DEC* record);

QW_EXTERN_C_END

#endif
