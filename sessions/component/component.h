/* The component value API: the object interface through which code outside the virtual machine
 * (the web grid component, other hosts and tools) drives it. A host creates a session over its
 * class libraries, creates object instances in it, wraps arguments and results as typed values,
 * strings, dates, times, datetimes, decimals, blobs and arrays, invokes members by name or id and
 * releases everything by reference counting.
 *
 * This header is the one source of every signature, and it is valid C as well as C++. Each
 * interface is written once, as a table of rows (slot, name, arguments after the object); from it
 * C gets a table of __stdcall function pointers reached through the object's first word
 * (obj->lpVtbl->Name(obj, ...)) and C++ an abstract class (obj->Name(...)). Every operation is
 * __stdcall with the object as its first stack argument, the COM convention, so both views reach
 * the same slots; compile-time checks pin every row to its slot number. No interface has a C++
 * destructor: the deleting destructor is the plain operation Destroy, the last slot of an
 * object's primary table, which hosts never call (Release does).
 *
 * Three operations are named so that the platform's macros of the same names (GetMessage,
 * GetObject, CreateService) cannot rename their slots in a host that includes windows.h:
 * GetMessageText, GetObjectValue and CreateServiceInstance.
 *
 * Every operation and creator answers a QWRESULT: 0 or more is success, QWRESULT_FAIL the only
 * failure. Creators take their out argument last and hand out one reference for the caller. */
#ifndef QW_SESSIONS_COMPONENT_COMPONENT_H
#define QW_SESSIONS_COMPONENT_COMPONENT_H

#include <stddef.h>

#include "foundation/qwapi.h"
#include "foundation/records.h"
#include "sessions/ids/ids.h"

typedef long QWRESULT;
#define QWRESULT_OK ((QWRESULT)0)
#define QWRESULT_FAIL ((QWRESULT)0x80043c00L)
#define QWRESULT_FAIL_TEXT "QWRESULT_FAIL"

/* The virtual machine's own records that runtime faces hand out; opaque to hosts. */
struct OT_DATA_NODE;
struct obthis;
struct OB_RTINST;
struct OB_SERVICE_FACTORY;

/* ---- value kinds (QWIValue GetType, CreateQWIValue, CreateQWIArray) */
enum QWIValueType {
    QWI_TYPE_NONE = 0,
    QWI_TYPE_ANY = 1,
    QWI_TYPE_VM19 = 2,
    QWI_TYPE_CHAR = 3,
    QWI_TYPE_INT = 4,
    QWI_TYPE_UINT = 5,
    QWI_TYPE_SHORT = 6,
    QWI_TYPE_USHORT = 7,
    QWI_TYPE_LONG = 8,
    QWI_TYPE_ULONG = 9,
    QWI_TYPE_DECIMAL = 10,
    QWI_TYPE_REAL = 11,
    QWI_TYPE_DOUBLE = 12,
    QWI_TYPE_BOOLEAN = 13,
    QWI_TYPE_DATE = 14,
    QWI_TYPE_TIME = 15,
    QWI_TYPE_DATETIME = 16,
    QWI_TYPE_STRING = 17,
    QWI_TYPE_BLOB = 18,
    QWI_TYPE_OBJECT = 19,
    QWI_TYPE_ARRAY = 20
};

/* ---- pass modes of QWIArgument */
enum QWIPassMode {
    QWI_PASS_BY_REFERENCE = 0, /* the routine works on the argument's own value */
    QWI_PASS_BY_COPY = 1,      /* a private clone made at creation */
    QWI_PASS_BY_VALUE = 2      /* the caller's value itself; SetValue refused */
};

/* ---- interface ids, written once: X(interface, first 32-bit number) of the family
 *      {08851Bxx-9A48-11D0-98B6-00805F8A0DA5}, the one family of every component id: the web
 *      grid and the definition faces ask for the same ids. */
/* clang-format off */
#define QWI_FAMILY_ID_TABLE(X)         \
    X(QWISession, 0x08851B30)          \
    X(QWISessionOptions, 0x08851B73)   \
    X(QWISessionRuntime, 0x08851B38)   \
    X(QWIInstance, 0x08851B31)         \
    X(QWIInstanceRuntime, 0x08851B39)  \
    X(QWIArray, 0x08851B32)            \
    X(QWIArrayRuntime, 0x08851B3A)     \
    X(QWIArgument, 0x08851B33)         \
    X(QWIValue, 0x08851B34)            \
    X(QWIValueRuntime, 0x08851B53)     \
    X(QWIException, 0x08851B36)        \
    X(QWIArrayBoundsList, 0x08851B70)  \
    X(QWIContext, 0x08851B71)          \
    X(QWIContextRuntime, 0x08851B72)   \
    X(QWIString, 0x08851B54)           \
    X(QWIStringList, 0x08851B6C)       \
    X(QWIDateTime, 0x08851B55)         \
    X(QWIDateTimeBinary, 0x08851B5B)   \
    X(QWIDateTimeText, 0x08851B5F)     \
    X(QWIDateTimeRuntime, 0x08851B66)  \
    X(QWIDate, 0x08851B56)             \
    X(QWIDateBinary, 0x08851B5C)       \
    X(QWIDateText, 0x08851B60)         \
    X(QWIDateRuntime, 0x08851B67)      \
    X(QWITime, 0x08851B57)             \
    X(QWITimeBinary, 0x08851B5D)       \
    X(QWITimeText, 0x08851B61)         \
    X(QWITimeRuntime, 0x08851B68)      \
    X(QWIDecimal, 0x08851B58)          \
    X(QWIDecimalBinary, 0x08851B5E)    \
    X(QWIDecimalText, 0x08851B62)      \
    X(QWIDecimalRuntime, 0x08851B69)   \
    X(QWIBlob, 0x08851B59)             \
    X(QWIBlobRuntime, 0x08851B6A)      \
    X(QWIGeneratorRegistry, 0x08851B48) \
    X(QWIGeneratorList, 0x08851B49)    \
    X(QWIGenerator, 0x08851B46)
/* clang-format on */

#define QWI_FAMILY_ID_INIT(first) {first, 0x9A48, 0x11D0, {0x98, 0xB6, 0x00, 0x80, 0x5F, 0x8A, 0x0D, 0xA5}}
/* The base id every object answers with its primary interface. */
#define QWIID_QWIUnknown_INIT {0x70E5D401, 0x94BA, 0x11D0, {0x98, 0xA8, 0x00, 0x80, 0x5F, 0x8A, 0x0D, 0xA5}}
/* An object instance of an ADO result set answers the IDispatch of its recordset for this id. */
#define QWIID_RecordSetDispatch_INIT {0x48035E39, 0x74DF, 0x11D2, {0xBF, 0x98, 0x00, 0xC0, 0x4F, 0x79, 0x50, 0x22}}

#if defined(__GNUC__)
#define QWI_MAYBE_UNUSED __attribute__((unused))
#else
#define QWI_MAYBE_UNUSED
#endif
#define QWI_DECLARE_FAMILY_ID(name, first) static const QWIID QWIID_##name QWI_MAYBE_UNUSED = QWI_FAMILY_ID_INIT(first);
QWI_FAMILY_ID_TABLE(QWI_DECLARE_FAMILY_ID)
static const QWIID QWIID_QWIUnknown QWI_MAYBE_UNUSED = QWIID_QWIUnknown_INIT;
static const QWIID QWIID_RecordSetDispatch QWI_MAYBE_UNUSED = QWIID_RecordSetDispatch_INIT;
/* The bounds interface is the face of the ArrayBounds definition object, of the same family. */
static const QWIID QWIID_QWIArrayBounds QWI_MAYBE_UNUSED = QWI_FAMILY_ID_INIT(0x08851B37);

/* ---- how a row table becomes both views ------------------------------------------------------
 * A table is ROWS(X, X0, I): X(I, slot, Name, (arguments)) for an operation with arguments,
 * X0(I, slot, Name) for one without. Slots 0 to 2 are the common QueryInterface, AddRef and
 * Release of the whole object. */
#define QWI_UNPAREN(...) __VA_ARGS__
#define QWI_C_ROW(I, slot, name, params) QWRESULT(QWAPI* name)(I * This, QWI_UNPAREN params);
#define QWI_C_ROW0(I, slot, name) QWRESULT(QWAPI* name)(I * This);
#define QWI_C_COMMON(I)                                                             \
    QWRESULT(QWAPI* QueryInterface)(I * This, const QWIID* id, void** out);        \
    unsigned long(QWAPI* AddRef)(I * This);                                        \
    unsigned long(QWAPI* Release)(I * This);
#define QWI_VTBL(I, ROWS) \
    struct I##Vtbl {      \
        QWI_C_COMMON(I)   \
        ROWS(QWI_C_ROW, QWI_C_ROW0, I)};

#ifdef __cplusplus
#define QWI_STATIC_ASSERT(condition, text) static_assert(condition, text);
#else
#define QWI_STATIC_ASSERT(condition, text) _Static_assert(condition, text);
#endif
#define QWI_CHECK_ROW(I, slot, name, params) \
    QWI_STATIC_ASSERT(offsetof(struct I##Vtbl, name) == (slot) * sizeof(void*), #I "." #name " sits at its slot")
#define QWI_CHECK_ROW0(I, slot, name) QWI_CHECK_ROW(I, slot, name, ())
#define QWI_CHECK_SLOTS(I, ROWS)                                                                \
    QWI_STATIC_ASSERT(offsetof(struct I##Vtbl, Release) == 2 * sizeof(void*), #I " common slots") \
    ROWS(QWI_CHECK_ROW, QWI_CHECK_ROW0, I)

#ifdef __cplusplus
#define QWI_CPP_ROW(I, slot, name, params) virtual QWRESULT QWAPI name params = 0;
#define QWI_CPP_ROW0(I, slot, name) virtual QWRESULT QWAPI name() = 0;
/* The C++ view; the C table is declared too, so that the slot checks read one layout in both. */
#define QWI_INTERFACE(I, ROWS)                    \
    struct I : public QWIUnknown {                \
        ROWS(QWI_CPP_ROW, QWI_CPP_ROW0, I)        \
    };                                            \
    QWI_VTBL(I, ROWS)                             \
    QWI_CHECK_SLOTS(I, ROWS)
struct QWIUnknown {
    virtual QWRESULT QWAPI QueryInterface(const QWIID* id, void** out) = 0;
    virtual unsigned long QWAPI AddRef() = 0;
    virtual unsigned long QWAPI Release() = 0;
};
#define QWI_FORWARD(I) struct I;
#else
#define QWI_INTERFACE(I, ROWS) \
    QWI_VTBL(I, ROWS)          \
    struct I {                 \
        const struct I##Vtbl* lpVtbl; \
    };                         \
    QWI_CHECK_SLOTS(I, ROWS)
#define QWI_NO_ROWS(X, X0, I)
typedef struct QWIUnknown QWIUnknown;
QWI_INTERFACE(QWIUnknown, QWI_NO_ROWS)
#define QWI_FORWARD(I) typedef struct I I;
#endif

#define QWI_ALL_INTERFACES(X)                                                                       \
    X(QWIString) X(QWIStringList) X(QWIDate) X(QWIDateBinary) X(QWIDateText) X(QWIDateRuntime)      \
    X(QWITime) X(QWITimeBinary) X(QWITimeText) X(QWITimeRuntime) X(QWIDateTime)                     \
    X(QWIDateTimeBinary) X(QWIDateTimeText) X(QWIDateTimeRuntime) X(QWIDecimal) X(QWIDecimalBinary) \
    X(QWIDecimalText) X(QWIDecimalRuntime) X(QWIBlob) X(QWIBlobRuntime) X(QWIValue)                 \
    X(QWIValueRuntime) X(QWIArray) X(QWIArrayRuntime) X(QWIArrayBounds) X(QWIArrayBoundsList)       \
    X(QWIArgument) X(QWISession) X(QWISessionOptions) X(QWISessionRuntime) X(QWIContext)            \
    X(QWIContextRuntime) X(QWIInstance) X(QWIInstanceRuntime) X(QWIException)
QWI_ALL_INTERFACES(QWI_FORWARD)

/* ---- the ordered lists (bounds list, string list): Add, Remove, Count, First, Next, Last,
 *      Previous; the moves answer QWRESULT_FAIL with a null object at either end. */
#define QWI_LIST_ROWS_OF(E, X, X0, I) \
    X(I, 3, Add, (E * item))          \
    X(I, 4, Remove, (E * item))       \
    X(I, 5, Count, (unsigned long* count)) \
    X(I, 6, First, (E * *item))       \
    X(I, 7, Next, (E * *item))        \
    X(I, 8, Last, (E * *item))        \
    X(I, 9, Previous, (E * *item))    \
    X(I, 10, Destroy, (unsigned long flags))

/* ---- strings */
#define QWI_STRING_ROWS(X, X0, I)                                             \
    X(I, 3, GetText, (const char** text))                                     \
    X(I, 4, GetLength, (unsigned long* length))                               \
    X(I, 5, GetChar, (unsigned long position, char* c))                       \
    X(I, 6, Append, (QWIString * other))                                      \
    X(I, 7, Insert, (unsigned long position, QWIString* other))               \
    X(I, 8, Substring, (unsigned long start, unsigned long end, QWIString** out)) \
    X(I, 9, Clone, (QWIString * *out))                                        \
    X(I, 10, IsNull, (long* is_null))                                         \
    X(I, 11, Compare, (QWIString * other, long* result))                      \
    X(I, 12, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIString, QWI_STRING_ROWS)
#define QWI_STRINGLIST_ROWS(X, X0, I) QWI_LIST_ROWS_OF(QWIString, X, X0, I)
QWI_INTERFACE(QWIStringList, QWI_STRINGLIST_ROWS)

/* ---- blobs: a 32-bit length, the bytes and one zero byte */
#define QWI_BLOB_ROWS(X, X0, I)                                                    \
    X(I, 3, GetSize, (unsigned long* size))                                        \
    X(I, 4, GetData, (unsigned char** data))                                       \
    X(I, 5, CopyIn, (unsigned long offset, QWIBlob* source))                       \
    X(I, 6, SubBlob, (unsigned long offset, unsigned long length, QWIBlob** out))  \
    X(I, 7, Clone, (QWIBlob * *out))                                               \
    X(I, 8, IsNull, (long* is_null))                                               \
    X(I, 9, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIBlob, QWI_BLOB_ROWS)
#define QWI_BLOBRUNTIME_ROWS(X, X0, I) X(I, 3, GetRecord, (void** record))
QWI_INTERFACE(QWIBlobRuntime, QWI_BLOBRUNTIME_ROWS)

/* ---- binary and text faces of dates, times, datetimes and decimals */
#define QWI_BINARY_ROWS(X, X0, I) X(I, 3, ToBlob, (QWIBlob * *out)) X(I, 4, FromBlob, (QWIBlob * blob))
#define QWI_TEXT_ROWS(X, X0, I) X(I, 3, ToString, (QWIString * *out)) X(I, 4, FromString, (QWIString * text))
#define QWI_DATETEXT_ROWS(X, X0, I) QWI_TEXT_ROWS(X, X0, I) X(I, 5, DayName, (QWIString * *out))
#define QWI_TIMERECORD_ROWS(X, X0, I) X(I, 3, GetRecord, (PSH_TIME * *record))

/* ---- dates (field values as stored: the year field is the year minus 1900, the month field
 *      the month minus 1) */
#define QWI_DATE_ROWS(X, X0, I)                                \
    X(I, 3, GetYear, (short* year))                            \
    X(I, 4, GetMonth, (long* month))                           \
    X(I, 5, GetDay, (long* day))                               \
    X(I, 6, GetDayOfWeek, (long* weekday))                     \
    X(I, 7, DaysAfter, (QWIDate * other, long* days))          \
    X(I, 8, RelativeDate, (long days, QWIDate** out))          \
    X(I, 9, Clone, (QWIDate * *out))                           \
    X(I, 10, IsNull, (long* is_null))                          \
    X(I, 11, Compare, (QWIDate * other, long* result))         \
    X(I, 12, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIDate, QWI_DATE_ROWS)
QWI_INTERFACE(QWIDateBinary, QWI_BINARY_ROWS)
QWI_INTERFACE(QWIDateText, QWI_DATETEXT_ROWS)
QWI_INTERFACE(QWIDateRuntime, QWI_TIMERECORD_ROWS)

/* ---- times */
#define QWI_TIME_ROWS(X, X0, I)                                \
    X(I, 3, GetHour, (long* hour))                             \
    X(I, 4, GetMinute, (long* minute))                         \
    X(I, 5, GetSecond, (long* second))                         \
    X(I, 6, SecondsAfter, (QWITime * other, long* seconds))    \
    X(I, 7, RelativeTime, (long seconds, QWITime** out))       \
    X(I, 8, Clone, (QWITime * *out))                           \
    X(I, 9, IsNull, (long* is_null))                           \
    X(I, 10, Compare, (QWITime * other, long* result))         \
    X(I, 11, ToBlob, (QWIBlob * *out))                         \
    X(I, 12, FromBlob, (QWIBlob * blob))                       \
    X(I, 13, ToString, (QWIString * *out))                     \
    X(I, 14, FromString, (QWIString * text))                   \
    X(I, 15, Destroy, (unsigned long flags))
QWI_INTERFACE(QWITime, QWI_TIME_ROWS)
QWI_INTERFACE(QWITimeBinary, QWI_BINARY_ROWS)
QWI_INTERFACE(QWITimeText, QWI_TEXT_ROWS)
QWI_INTERFACE(QWITimeRuntime, QWI_TIMERECORD_ROWS)

/* ---- datetimes */
#define QWI_DATETIME_ROWS(X, X0, I)                            \
    X(I, 3, GetDate, (QWIDate * *out))                         \
    X(I, 4, GetTime, (QWITime * *out))                         \
    X(I, 5, Clone, (QWIDateTime * *out))                       \
    X(I, 6, IsNull, (long* is_null))                           \
    X(I, 7, Compare, (QWIDateTime * other, long* result))      \
    X(I, 8, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIDateTime, QWI_DATETIME_ROWS)
QWI_INTERFACE(QWIDateTimeBinary, QWI_BINARY_ROWS)
QWI_INTERFACE(QWIDateTimeText, QWI_TEXT_ROWS)
QWI_INTERFACE(QWIDateTimeRuntime, QWI_TIMERECORD_ROWS)

/* ---- decimals */
#define QWI_DECIMAL_ROWS(X, X0, I)                             \
    X(I, 3, Clone, (QWIDecimal * *out))                        \
    X(I, 4, IsNull, (long* is_null))                           \
    X(I, 5, Compare, (QWIDecimal * other, long* result))       \
    X(I, 6, ToDouble, (double* value))                         \
    X(I, 7, FromDouble, (double value))                        \
    X(I, 8, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIDecimal, QWI_DECIMAL_ROWS)
QWI_INTERFACE(QWIDecimalBinary, QWI_BINARY_ROWS)
QWI_INTERFACE(QWIDecimalText, QWI_TEXT_ROWS)
#define QWI_DECIMALRUNTIME_ROWS(X, X0, I) X(I, 3, GetRecord, (PSH_DEC * *record))
QWI_INTERFACE(QWIDecimalRuntime, QWI_DECIMALRUNTIME_ROWS)

/* ---- the definition objects (their faces are declared below) */
QWI_FORWARD(QWIClassDefinition)
QWI_FORWARD(QWITypeDefinition)
QWI_FORWARD(QWIScriptDefinition)

/* ---- values: a typed value over a private copy of a value node. The number getters answer a
 *      null value's sentinel and succeed; SetDouble answers 1. */
#define QWI_VALUE_ROWS(X, X0, I)                             \
    X(I, 3, IsNull, (long* is_null))                         \
    X(I, 4, SetNull, (long flag))                            \
    X(I, 5, GetType, (long* type))                           \
    X(I, 6, GetChar, (char* value))                          \
    X(I, 7, GetInt, (long* value))                           \
    X(I, 8, GetUInt, (unsigned long* value))                 \
    X(I, 9, GetShort, (short* value))                        \
    X(I, 10, GetUShort, (unsigned short* value))             \
    X(I, 11, GetLong, (long* value))                         \
    X(I, 12, GetULong, (unsigned long* value))               \
    X(I, 13, GetDecimal, (QWIDecimal * *out))                \
    X(I, 14, GetReal, (float* value))                        \
    X(I, 15, GetDouble, (double* value))                     \
    X(I, 16, GetBoolean, (long* value))                      \
    X(I, 17, GetDate, (QWIDate * *out))                      \
    X(I, 18, GetTime, (QWITime * *out))                      \
    X(I, 19, GetDateTime, (QWIDateTime * *out))              \
    X(I, 20, GetString, (QWIString * *out))                  \
    X(I, 21, GetBlob, (QWIBlob * *out))                      \
    X(I, 22, GetObjectValue, (QWIInstance * *out))           \
    X(I, 23, GetArray, (QWIArray * *out))                    \
    X(I, 24, SetChar, (char value))                          \
    X(I, 25, SetInt, (long value))                           \
    X(I, 26, SetUInt, (unsigned long value))                 \
    X(I, 27, SetShort, (short value))                        \
    X(I, 28, SetUShort, (unsigned short value))              \
    X(I, 29, SetLong, (long value))                          \
    X(I, 30, SetULong, (unsigned long value))                \
    X(I, 31, SetDecimal, (QWIDecimal * value))               \
    X(I, 32, SetReal, (float value))                         \
    X(I, 33, SetDouble, (double value))                      \
    X(I, 34, SetBoolean, (long value))                       \
    X(I, 35, SetDate, (QWIDate * value))                     \
    X(I, 36, SetTime, (QWITime * value))                     \
    X(I, 37, SetDateTime, (QWIDateTime * value))             \
    X(I, 38, SetString, (QWIString * value))                 \
    X(I, 39, SetBlob, (QWIBlob * value))                     \
    X(I, 40, SetObject, (QWIInstance * value))               \
    X(I, 41, SetArray, (QWIArray * value))                   \
    X(I, 42, Assign, (QWIValue * other))                     \
    X(I, 43, GetSession, (QWISession * *out))                \
    X(I, 44, Clone, (QWIValue * *out))                       \
    X(I, 45, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIValue, QWI_VALUE_ROWS)
#define QWI_NODE_ROWS(X, X0, I) X(I, 3, GetNode, (struct OT_DATA_NODE * *node))
QWI_INTERFACE(QWIValueRuntime, QWI_NODE_ROWS)

/* ---- one dimension's bounds (a face of the ArrayBounds definition object) and their list */
#define QWI_ARRAYBOUNDS_ROWS(X, X0, I)       \
    X(I, 3, GetLowerBound, (long* lower))    \
    X(I, 4, SetLowerBound, (long lower))     \
    X(I, 5, GetUpperBound, (long* upper))    \
    X(I, 6, SetUpperBound, (long upper))
QWI_INTERFACE(QWIArrayBounds, QWI_ARRAYBOUNDS_ROWS)
#define QWI_ARRAYBOUNDSLIST_ROWS(X, X0, I) QWI_LIST_ROWS_OF(QWIArrayBounds, X, X0, I)
QWI_INTERFACE(QWIArrayBoundsList, QWI_ARRAYBOUNDSLIST_ROWS)

/* ---- arrays; subscripts are checked against the bounds before the array is touched */
#define QWI_ARRAY_ROWS(X, X0, I)                                                           \
    X(I, 3, GetItem, (unsigned long count, const long* subscripts, QWIValue** out))        \
    X(I, 4, SetItem, (unsigned long count, const long* subscripts, QWIValue* value))       \
    X(I, 5, GetDimensionCount, (unsigned long* count))                                     \
    X(I, 6, GetBounds, (QWIArrayBoundsList * *out))                                        \
    X(I, 7, GetSession, (QWISession * *out))                                               \
    X(I, 8, Clone, (QWIArray * *out))                                                      \
    X(I, 9, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIArray, QWI_ARRAY_ROWS)
QWI_INTERFACE(QWIArrayRuntime, QWI_NODE_ROWS)

/* ---- call arguments: a value and its pass mode (QWIPassMode) */
#define QWI_ARGUMENT_ROWS(X, X0, I)                 \
    X(I, 3, GetValue, (QWIValue * *out))            \
    X(I, 4, SetValue, (QWIValue * value))           \
    X(I, 5, GetPassMode, (long* mode))              \
    X(I, 6, GetSession, (QWISession * *out))        \
    X(I, 7, Clone, (QWIArgument * *out))            \
    X(I, 8, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIArgument, QWI_ARGUMENT_ROWS)

/* ---- sessions: the runtime is started by the first operation that needs it */
#define QWI_SESSION_ROWS(X, X0, I)                                                    \
    X(I, 3, CreateInstanceByName, (QWIString * class_name, QWIInstance** out))        \
    X(I, 4, FindClassDefinition, (QWIString * name, QWIClassDefinition** out))        \
    X(I, 5, FindTypeDefinition, (QWIString * name, QWITypeDefinition** out))          \
    X(I, 6, FindScriptDefinition, (QWIString * name, QWIScriptDefinition** out))      \
    X(I, 7, GetContext, (QWIContext * *out))                                          \
    X(I, 8, GetLibraryList, (QWIString * *out))                                       \
    X(I, 9, GetVMSession, (struct obthis * *out))                                     \
    X(I, 10, Destroy, (unsigned long flags))
QWI_INTERFACE(QWISession, QWI_SESSION_ROWS)
/* bits 0 to 6 of the runtime's restriction mask; both fail while the runtime is not running */
#define QWI_SESSIONOPTIONS_ROWS(X, X0, I)            \
    X(I, 3, GetOption, (long index, long* value))    \
    X(I, 4, SetOption, (long index, long flag))
QWI_INTERFACE(QWISessionOptions, QWI_SESSIONOPTIONS_ROWS)
#define QWI_SESSIONRUNTIME_ROWS(X, X0, I)                                            \
    X(I, 3, CreateInstanceFor, (struct OB_RTINST * instance, QWIInstance** out))     \
    X(I, 4, GetVMSession, (struct obthis * *out))                                    \
    X0(I, 5, Start)                                                                  \
    X0(I, 6, Stop)
QWI_INTERFACE(QWISessionRuntime, QWI_SESSIONRUNTIME_ROWS)

/* ---- instance factories over a runtime's service factory */
#define QWI_CONTEXT_ROWS(X, X0, I)                                                                   \
    X(I, 3, CreateServiceInstance, (QWISession * session, QWIString* name, QWIInstance* current, QWIInstance** out)) \
    X(I, 4, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIContext, QWI_CONTEXT_ROWS)
#define QWI_CONTEXTRUNTIME_ROWS(X, X0, I) X(I, 3, GetFactory, (struct OB_SERVICE_FACTORY * *out))
QWI_INTERFACE(QWIContextRuntime, QWI_CONTEXTRUNTIME_ROWS)

/* ---- object instances: properties and routines by name or member id; a runtime error inside a
 *      call fails it with an exception and COM error information, never a message */
#define QWI_INSTANCE_ROWS(X, X0, I)                                                                 \
    X(I, 3, GetProperty, (QWIString * name, QWIValue** out))                                        \
    X(I, 4, SetProperty, (QWIString * name, QWIValue* value))                                       \
    X0(I, 5, EnterCallLevel)                                                                        \
    X(I, 6, InvokeByName, (QWIString * name, QWIArgument** arguments, unsigned long count,          \
                           QWIValue** result, QWIException** exception, unsigned long* failed))     \
    X0(I, 7, LeaveCallLevel)                                                                        \
    X(I, 8, GetPropertyById, (long id, QWIValue** out))                                             \
    X(I, 9, SetPropertyById, (long id, QWIValue* value))                                            \
    X(I, 10, InvokeById, (long id, QWIArgument** arguments, unsigned long count, QWIValue** result, \
                          QWIException** exception, unsigned long* failed))                         \
    X(I, 11, GetIdsOfNames, (QWIString * *names, unsigned long count, long* ids))                   \
    X(I, 12, GetSession, (QWISession * *out))                                                       \
    X(I, 13, Reserved13, (long* out))                                                               \
    X(I, 14, GetContext, (QWIContext * *out))                                                       \
    X(I, 15, Clone, (QWIInstance * *out))                                                           \
    X(I, 16, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIInstance, QWI_INSTANCE_ROWS)
#define QWI_INSTANCERUNTIME_ROWS(X, X0, I)                                \
    X(I, 3, IsInSession, (struct obthis * runtime, long* in_session))     \
    X(I, 4, GetInstance, (struct OB_RTINST * *out))
QWI_INTERFACE(QWIInstanceRuntime, QWI_INSTANCERUNTIME_ROWS)
#define QWI_EXCEPTION_ROWS(X, X0, I)                  \
    X(I, 3, GetMessageText, (QWIString * *message))   \
    X(I, 4, SetMessage, (QWIString * message))        \
    X(I, 5, Clone, (QWIException * *out))             \
    X(I, 6, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIException, QWI_EXCEPTION_ROWS)

/* ---- generators: plug-in libraries that produce something for one object type, registered
 *      under the product's key; a library exports CreateQWIGeneratorFactory (QWI_GENERATOR_ENTRY) */
QWI_FORWARD(QWIGenerator)
QWI_FORWARD(QWIGeneratorFactory)
QWI_FORWARD(QWIGeneratorList)
QWI_FORWARD(QWIGeneratorRegistry)
#define QWI_GENERATOR_ROWS(X, X0, I)                  \
    X(I, 3, Generate, (QWIUnknown * target))          \
    X(I, 4, GetDescription, (QWIString * *out))
QWI_INTERFACE(QWIGenerator, QWI_GENERATOR_ROWS)
#define QWI_GENERATORFACTORY_ROWS(X, X0, I) X(I, 3, CreateGenerator, (const QWCLSID* id, QWIGenerator** out))
QWI_INTERFACE(QWIGeneratorFactory, QWI_GENERATORFACTORY_ROWS)
#define QWI_GENERATORLIST_ROWS(X, X0, I)              \
    X(I, 3, First, (QWIGenerator * *out))             \
    X(I, 4, Next, (QWIGenerator * *out))              \
    X(I, 5, Count, (unsigned long* count))            \
    X(I, 6, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIGeneratorList, QWI_GENERATORLIST_ROWS)
#define QWI_GENERATORREGISTRY_ROWS(X, X0, I)                                          \
    X(I, 3, Register, (const QWCLSID* id, long object_type, QWIString* library))     \
    X(I, 4, Unregister, (const QWCLSID* id))                                          \
    X(I, 5, GetGenerators, (long object_type, QWIGeneratorList** out))               \
    X(I, 6, CreateGenerator, (const QWCLSID* id, QWIGenerator** out))                 \
    X(I, 7, Destroy, (unsigned long flags))
QWI_INTERFACE(QWIGeneratorRegistry, QWI_GENERATORREGISTRY_ROWS)
#define QWI_GENERATOR_ENTRY "CreateQWIGeneratorFactory"
typedef QWRESULT(QWAPI* QWI_GENERATOR_FACTORY_ENTRY)(QWIGeneratorFactory** out);

/* ---- the definition objects' faces (the reflection layer's definitions): texts come as new
 *      QWIStrings, definitions with one reference through their face; the internal results
 *      0x80040c80 (not supported), 0x80040c82 (does not apply), 0x80040c83 (none) and 0x80040c86
 *      (no enumeration items) pass through; a null out argument answers QWRESULT_FAIL. Indexes
 *      count from 0, item and dimension numbers from 1. */
QWI_FORWARD(QWIEnumerationDefinition)
QWI_FORWARD(QWIVariableDefinition)
QWI_FORWARD(QWIVariableCardinalityDefinition)
QWI_FORWARD(QWIEnumerationItemDefinition)
QWI_FORWARD(QWIClassDefinitionList)
QWI_FORWARD(QWIVariableDefinitionList)
QWI_FORWARD(QWIScriptDefinitionList)
#define QWI_TYPEDEF_ROWS(X, X0, I)                    \
    X(I, 3, GetName, (QWIString * *out))              \
    X(I, 4, GetLibraryName, (QWIString * *out))       \
    X(I, 5, GetDataTypeOf, (QWIString * *out))        \
    X(I, 6, GetCategory, (long* category))            \
    X(I, 7, GetIsVariableLength, (long* flag))        \
    X(I, 8, GetIsSystemType, (long* flag))            \
    X(I, 9, GetIsVisualType, (long* flag))            \
    X(I, 10, GetIsStructure, (long* flag))
QWI_INTERFACE(QWITypeDefinition, QWI_TYPEDEF_ROWS)
#define QWI_ENUMDEF_ROWS(X, X0, I)                            \
    QWI_TYPEDEF_ROWS(X, X0, I)                                \
    X(I, 11, GetItemValue, (long item, long* value))          \
    X(I, 12, GetItemName, (long item, QWIString** out))       \
    X(I, 13, GetNumItems, (long* count))
QWI_INTERFACE(QWIEnumerationDefinition, QWI_ENUMDEF_ROWS)
#define QWI_CLASSDEF_ROWS(X, X0, I)                                                                   \
    QWI_TYPEDEF_ROWS(X, X0, I)                                                                        \
    X(I, 11, GetAncestor, (QWIClassDefinition * *out))                                                \
    X(I, 12, GetWithInClass, (QWIClassDefinition * *out))                                             \
    X(I, 13, GetIsAutoinstantiate, (long* flag))                                                      \
    X(I, 14, GetNestedClass, (long index, QWIClassDefinition** out))                                  \
    X(I, 15, GetNestedClassList, (QWIClassDefinitionList * *out))                                     \
    X(I, 16, GetVariable, (long index, QWIVariableDefinition** out))                                  \
    X(I, 17, GetVariableList, (QWIVariableDefinitionList * *out))                                     \
    X(I, 18, GetRoutine, (long index, QWIScriptDefinition** out))                                     \
    X(I, 19, GetRoutineList, (QWIScriptDefinitionList * *out))                                        \
    X(I, 20, FindMatchingFunction,                                                                    \
      (QWIString * name, QWIString** argument_types, long count, QWIScriptDefinition** out))          \
    X(I, 21, GetBinaryEntryText, (QWIString * *out))                                                  \
    X(I, 22, GetNumNstClasses, (long* count))                                                         \
    X(I, 23, GetNumVariables, (long* count))                                                          \
    X(I, 24, GetNumScripts, (long* count))                                                            \
    X(I, 25, GetPropertyName, (long position, QWIString** out))                                       \
    X(I, 26, GetPropertyValue, (long position, QWIString** out))                                      \
    X(I, 27, FindProperty, (long* position, QWIString* name, QWIString** value))                      \
    X(I, 28, GetNumProperties, (long* count))
QWI_INTERFACE(QWIClassDefinition, QWI_CLASSDEF_ROWS)
#define QWI_SCRIPTDEF_ROWS(X, X0, I)                                                   \
    X(I, 3, GetName, (QWIString * *out))                                               \
    X(I, 4, GetSignature, (QWIString * *out))                                          \
    X(I, 5, GetKind, (long* kind))                                                     \
    X(I, 6, GetReturnType, (QWITypeDefinition * *out))                                 \
    X(I, 7, GetReturnCardinality, (QWIVariableCardinalityDefinition * *out))           \
    X(I, 8, GetVtableId, (long* id))                                                   \
    X(I, 9, GetSource, (QWIString * *out))                                             \
    X(I, 10, GetIsScripted, (long* flag))                                              \
    X(I, 11, GetIsLocallyDefined, (long* flag))                                        \
    X(I, 12, GetIsLocallyScripted, (long* flag))                                       \
    X(I, 13, GetExternalUserFunction, (QWIString * *out))                              \
    X(I, 14, GetSystemFunction, (QWIString * *out))                                    \
    X(I, 15, GetAliasName, (QWIString * *out))                                         \
    X(I, 16, GetEventIdName, (QWIString * *out))                                       \
    X(I, 17, GetEventId, (long* id))                                                   \
    X(I, 18, GetIsRPCFunction, (long* flag))                                           \
    X(I, 19, GetIsExternalEvent, (long* flag))                                         \
    X(I, 20, GetNumArguments, (long* count))                                           \
    X(I, 21, GetArgument, (long index, QWIVariableDefinition** out))                   \
    X(I, 22, GetArgumentList, (QWIVariableDefinitionList * *out))                      \
    X(I, 23, GetNumLocalVariables, (long* count))                                      \
    X(I, 24, GetLocalVariable, (long index, QWIVariableDefinition** out))              \
    X(I, 25, GetLocalVariableList, (QWIVariableDefinitionList * *out))                 \
    X(I, 26, GetAccess, (long* access))                                                \
    X(I, 27, GetPropertyName, (long position, QWIString** out))                        \
    X(I, 28, GetPropertyValue, (long position, QWIString** out))                       \
    X(I, 29, FindProperty, (long* position, QWIString* name, QWIString** value))       \
    X(I, 30, GetNumProperties, (long* count))                                          \
    X(I, 31, GetThrownClass, (long index, QWIClassDefinition** out))                   \
    X(I, 32, GetNumThrownClasses, (long* count))
QWI_INTERFACE(QWIScriptDefinition, QWI_SCRIPTDEF_ROWS)
#define QWI_VARIABLEDEF_ROWS(X, X0, I)                                                 \
    X(I, 3, GetName, (QWIString * *out))                                               \
    X(I, 4, GetTypeInfo, (QWITypeDefinition * *out))                                   \
    X(I, 5, GetCardinality, (long* cardinality))                                       \
    X(I, 6, GetCardinalityDefinition, (QWIVariableCardinalityDefinition * *out))       \
    X(I, 7, GetInitialValue, (QWIValue * *out))                                        \
    X(I, 8, GetOverridesAncestorValue, (long* flag))                                   \
    X(I, 9, GetReadAccess, (long* access))                                             \
    X(I, 10, GetWriteAccess, (long* access))                                           \
    X(I, 11, GetIsConstant, (long* flag))                                              \
    X(I, 12, GetArgumentKind, (long* kind))                                            \
    X(I, 13, GetKind, (long* kind))                                                    \
    X(I, 14, GetIsLocallyDefined, (long* flag))                                        \
    X(I, 15, GetIsUserDefined, (long* flag))                                           \
    X(I, 16, GetNumDimensions, (long* count))                                          \
    X(I, 17, GetDimensionBounds, (long dimension, long* bounds))                       \
    X(I, 18, GetPropertyName, (long position, QWIString** out))                        \
    X(I, 19, GetPropertyValue, (long position, QWIString** out))                       \
    X(I, 20, FindProperty, (long* position, QWIString* name, QWIString** value))       \
    X(I, 21, GetNumProperties, (long* count))
QWI_INTERFACE(QWIVariableDefinition, QWI_VARIABLEDEF_ROWS)
#define QWI_CARDINALITYDEF_ROWS(X, X0, I)                   \
    X(I, 3, GetCardinality, (long* cardinality))            \
    X(I, 4, GetLowerBound, (long dimension, long* lower))   \
    X(I, 5, GetUpperBound, (long dimension, long* upper))   \
    X(I, 6, GetNumDimensions, (long* count))
QWI_INTERFACE(QWIVariableCardinalityDefinition, QWI_CARDINALITYDEF_ROWS)
#define QWI_ENUMITEMDEF_ROWS(X, X0, I)      \
    X(I, 3, GetName, (QWIString * *out))    \
    X(I, 4, GetValue, (long* value))
QWI_INTERFACE(QWIEnumerationItemDefinition, QWI_ENUMITEMDEF_ROWS)
#define QWI_CLASSDEFLIST_ROWS(X, X0, I) QWI_LIST_ROWS_OF(QWIClassDefinition, X, X0, I)
QWI_INTERFACE(QWIClassDefinitionList, QWI_CLASSDEFLIST_ROWS)
#define QWI_VARIABLEDEFLIST_ROWS(X, X0, I) QWI_LIST_ROWS_OF(QWIVariableDefinition, X, X0, I)
QWI_INTERFACE(QWIVariableDefinitionList, QWI_VARIABLEDEFLIST_ROWS)
#define QWI_SCRIPTDEFLIST_ROWS(X, X0, I) QWI_LIST_ROWS_OF(QWIScriptDefinition, X, X0, I)
QWI_INTERFACE(QWIScriptDefinitionList, QWI_SCRIPTDEFLIST_ROWS)
/* The lists' ids, of the family. */
static const QWIID QWIID_QWIClassDefinitionList QWI_MAYBE_UNUSED = QWI_FAMILY_ID_INIT(0x08851B6D);
static const QWIID QWIID_QWIVariableDefinitionList QWI_MAYBE_UNUSED = QWI_FAMILY_ID_INIT(0x08851B6E);
static const QWIID QWIID_QWIScriptDefinitionList QWI_MAYBE_UNUSED = QWI_FAMILY_ID_INIT(0x08851B6F);

QW_EXTERN_C_BEGIN

/* ---- ids and result codes */
QWRESULT QWAPI QWUtil_StringForQWIID(const QWIID* id, QWIString** out);
QWRESULT QWAPI QWUtil_StringForQWCLSID(const QWCLSID* id, QWIString** out);
QWRESULT QWAPI QWUtil_QWIIDForString(QWIString* text, QWIID* id);
QWRESULT QWAPI QWUtil_QWCLSIDForString(QWIString* text, QWCLSID* id);
/* "QWRESULT_FAIL", whatever the code. */
QWRESULT QWAPI QWUtil_DescriptionFor(QWRESULT code, QWIString** out);

/* ---- data objects; a creator ending in Runtime copies the VM's record and hands out the
 *      runtime face */
QWRESULT QWAPI CreateQWIString(const char* text, QWIString** out);
QWRESULT QWAPI CreateQWIStringList(QWIStringList** out);
QWRESULT QWAPI CreateQWIDate(short year, long month, long day, QWIDate** out);
QWRESULT QWAPI CreateQWIDateToday(QWIDate** out);
QWRESULT QWAPI CreateQWIDateRuntime(const PSH_TIME* record, QWIDateRuntime** out);
QWRESULT QWAPI CreateQWITime(long hour, long minute, long second, QWITime** out);
QWRESULT QWAPI CreateQWITimeNow(QWITime** out);
QWRESULT QWAPI CreateQWITimeRuntime(const PSH_TIME* record, QWITimeRuntime** out);
QWRESULT QWAPI CreateQWIDateTime(QWIDate* date, QWITime* time, QWIDateTime** out);
QWRESULT QWAPI CreateQWIDateTimeRuntime(const PSH_TIME* record, QWIDateTimeRuntime** out);
QWRESULT QWAPI CreateQWIDecimal(QWIDecimal** out);
QWRESULT QWAPI CreateQWIDecimalRuntime(const PSH_DEC* record, QWIDecimalRuntime** out);
QWRESULT QWAPI CreateQWIBlob(unsigned long length, const void* bytes, QWIBlob** out);
/* record: a 32-bit length followed by the bytes */
QWRESULT QWAPI CreateQWIBlobRuntime(const void* record, QWIBlobRuntime** out);

/* ---- values, arrays, bounds and arguments; a session given is started when it is not */
QWRESULT QWAPI CreateQWIValue(long type, QWISession* session, QWIValue** out);
/* over a (deep) copy of the node; a node that designates another slot is resolved first */
QWRESULT QWAPI CreateQWIValueRuntime(const struct OT_DATA_NODE* node, QWISession* session, QWIValueRuntime** out);
QWRESULT QWAPI CreateQWIArray(QWIArrayBoundsList* bounds, long element_type, QWISession* session, QWIArray** out);
QWRESULT QWAPI CreateQWIUnboundedArray(QWIArrayBoundsList* bounds, long element_type, QWISession* session,
                                       QWIArray** out);
QWRESULT QWAPI CreateQWIArrayOfObject(QWIArrayBoundsList* bounds, QWIString* class_name, QWISession* session,
                                      QWIArray** out);
QWRESULT QWAPI CreateQWIUnboundedArrayOfObject(QWIArrayBoundsList* bounds, QWIString* class_name,
                                               QWISession* session, QWIArray** out);
QWRESULT QWAPI CreateQWIArrayRuntime(const struct OT_DATA_NODE* node, QWISession* session, QWIArrayRuntime** out);
QWRESULT QWAPI CreateQWIArrayBounds(long lower, long upper, QWISession* session, QWIArrayBounds** out);
QWRESULT QWAPI CreateQWIArrayBoundsList(QWIArrayBoundsList** out);
QWRESULT QWAPI CreateQWIArgument(QWIValue* value, long pass_mode, QWIArgument** out);

/* ---- sessions and instance factories */
/* A session that creates its runtime when first needed over the ";"-separated library list;
 * flag 1 runs p-code (the runtime's machine-code flag is its negation). */
QWRESULT QWAPI CreateQWISession(QWIString* application, QWIString* libraries, long flag, QWIContext* context,
                                QWISession** out);
/* over an existing runtime, which it never starts or destroys */
QWRESULT QWAPI CreateQWISessionRuntime(struct obthis* runtime, QWISessionRuntime** out);
QWRESULT QWAPI CreateQWIContextRuntime(struct OB_SERVICE_FACTORY* factory, QWIContextRuntime** out);

/* ---- definitions: lists, and a class, type or script definition found by name along a
 *      ";"-separated library list (the definition keeps the session made for it) */
QWRESULT QWAPI CreateQWIClassDefList(QWIClassDefinitionList** out);
QWRESULT QWAPI CreateQWIVariableDefList(QWIVariableDefinitionList** out);
QWRESULT QWAPI CreateQWIScriptDefList(QWIScriptDefinitionList** out);
QWRESULT QWAPI CreateQWIClassDef(QWIString* name, QWIString* libraries, QWIClassDefinition** out);
QWRESULT QWAPI CreateQWIScriptDef(QWIString* name, QWIString* libraries, QWIScriptDefinition** out);
QWRESULT QWAPI CreateQWITypeDef(QWIString* name, QWIString* libraries, QWITypeDefinition** out);

/* ---- instances and exceptions */
QWRESULT QWAPI CreateQWIInstanceByName(QWIString* class_name, QWISession* session, QWIInstance** out);
QWRESULT QWAPI CreateQWIInstanceByID(struct OB_RTINST* instance, QWISession* session, QWIInstance** out);
QWRESULT QWAPI CreateQWIInstanceRuntime(struct OB_RTINST* instance, QWISession* session, QWIInstanceRuntime** out);
/* message may be null: an empty one */
QWRESULT QWAPI CreateQWIException(QWIString* message, QWIException** out);

/* ---- generators and library paths */
QWRESULT QWAPI CreateQWIGeneratorRegistry(QWIGeneratorRegistry** out);
/* The ";"-separated list with every library's directory replaced by the directory given. */
QWRESULT QWAPI QWUtil_ReplaceLibraryPathsIn(QWIString* libraries, QWIString* directory, QWIString** out);

QW_EXTERN_C_END

#endif
