/* The native-extension interface: what an extension library (an ordinary DLL that adds classes and
 * global functions to the script language) receives from the runtime and what it must export.
 *
 * This header is the one source of every signature and slot order, and it is valid C as well as
 * C++ (extensions are written in either, built by any compiler). Each interface is written once
 * as a table of rows X(I, slot, result, Name, (arguments after the object)); from it C gets a
 * table of __stdcall function pointers reached through the object's first word
 * (obj->lpVtbl->Name(obj, ...)) and C++ an abstract class (obj->Name(...)). Every operation is
 * __stdcall with the object as its first stack argument (the COM convention), so both views reach
 * the same slots, and compile-time checks pin every row to its slot. No interface has a C++
 * destructor: destroying operations are plain slots.
 *
 * The typed families are rows generated from one list per family, in slot order. Scalars travel
 * by value: Int, Boolean and Uint as 16-bit values, Char as an 8-bit character (read back in the
 * low byte of a 16-bit result), Long and Ulong 32-bit, Real a float, Double a double, LongLong a
 * 64-bit integer; decimals, dates, times and datetimes as pointers to their records; strings and
 * blobs as handles (pointers to the 8-byte value node that holds them).
 *
 * Status results: 0 success, QWX_E_* below. Failures inside the native calls of a script become
 * runtime errors 20599 to 20603. */
#ifndef QW_SESSIONS_EXTENSIONS_EXTENSIONS_H
#define QW_SESSIONS_EXTENSIONS_EXTENSIONS_H

#include <stddef.h>

#include "foundation/qwapi.h"
#include "foundation/records.h"

/* ---- the runtime's records as extensions see them: opaque, compared and passed back only */
struct OT_DATA_NODE;
struct OB_RTINST;
struct OB_RUNTIME_CLASS;
struct OB_GROUP;
struct OB_NARRAY;
struct obthis;
#ifdef __cplusplus
typedef OT_DATA_NODE* QWX_HANDLE;      /* a string or blob handle */
typedef OB_RTINST QWX_OBJECT;
typedef OB_RUNTIME_CLASS QWX_CLASS;
typedef OB_GROUP QWX_GROUP;
typedef OB_NARRAY QWX_ARRAY;
#else
typedef struct OT_DATA_NODE* QWX_HANDLE;
typedef struct OB_RTINST QWX_OBJECT;
typedef struct OB_RUNTIME_CLASS QWX_CLASS;
typedef struct OB_GROUP QWX_GROUP;
typedef struct OB_NARRAY QWX_ARRAY;
#endif

/* ---- status codes */
#define QWX_OK 0
#define QWX_E_NULL_POINTER (-4)
#define QWX_E_NOT_ACCESSIBLE (-5)
#define QWX_E_ARG_COUNT (-6)
#define QWX_E_REF_ARG (-7)
#define QWX_E_AMBIGUOUS (-8)
#define QWX_E_FAILED (-9)
#define QWX_E_WRONG_KIND (-10)
#define QWX_E_NO_MEMORY (-11)
#define QWX_E_NO_SESSION (-12)
#define QWX_E_NO_OPEN (-14)
#define QWX_E_NO_METHOD (-15)
#define QWX_E_READ_ONLY (-16)

/* ---- simple type codes */
enum QWX_SimpleType {
    QWX_TYPE_INT = 1,
    QWX_TYPE_LONG = 2,
    QWX_TYPE_REAL = 3,
    QWX_TYPE_DOUBLE = 4,
    QWX_TYPE_DECIMAL = 5,
    QWX_TYPE_STRING = 6,
    QWX_TYPE_BOOLEAN = 7,
    QWX_TYPE_ANY = 8,
    QWX_TYPE_UINT = 9,
    QWX_TYPE_ULONG = 10,
    QWX_TYPE_BLOB = 11,
    QWX_TYPE_DATE = 12,
    QWX_TYPE_TIME = 13,
    QWX_TYPE_DATETIME = 14,
    QWX_TYPE_CHAR = 18,
    QWX_TYPE_LONGLONG = 20
};

/* ---- the C types of the type words of the families: value in, value out */
#define QWX_IN_Int short
#define QWX_IN_Uint unsigned short
#define QWX_IN_Boolean short
#define QWX_IN_Long long
#define QWX_IN_Ulong unsigned long
#define QWX_IN_Real float
#define QWX_IN_Double double
#define QWX_IN_Decimal PSH_DEC*
#define QWX_IN_Char char
#define QWX_IN_String QWX_HANDLE
#define QWX_IN_StringText const char*
#define QWX_IN_Object QWX_OBJECT*
#define QWX_IN_Array QWX_ARRAY*
#define QWX_IN_Time PSH_TIME*
#define QWX_IN_Date PSH_TIME*
#define QWX_IN_DateTime PSH_TIME*
#define QWX_IN_LongLong long long
#define QWX_IN_Blob QWX_HANDLE
#define QWX_OUT_Int short
#define QWX_OUT_Uint unsigned short
#define QWX_OUT_Boolean short
#define QWX_OUT_Long long
#define QWX_OUT_Ulong unsigned long
#define QWX_OUT_Real float
#define QWX_OUT_Double double
#define QWX_OUT_Decimal PSH_DEC*
#define QWX_OUT_Char unsigned short
#define QWX_OUT_String QWX_HANDLE
#define QWX_OUT_Object QWX_OBJECT*
#define QWX_OUT_Array QWX_ARRAY*
#define QWX_OUT_Time PSH_TIME*
#define QWX_OUT_Date PSH_TIME*
#define QWX_OUT_DateTime PSH_TIME*
#define QWX_OUT_LongLong long long
#define QWX_OUT_Blob QWX_HANDLE

/* ---- the type lists of the families, in slot order: F(X, I, slot, T) per member */
/* Session getters (fields, shared variables, globals): 17 members. */
#define QWX_SESSION_GET_TYPES(F, X, I, b)                                                             \
    F(X, I, (b) + 0, Int) F(X, I, (b) + 1, Long) F(X, I, (b) + 2, Real) F(X, I, (b) + 3, Double)      \
    F(X, I, (b) + 4, Decimal) F(X, I, (b) + 5, String) F(X, I, (b) + 6, Boolean) F(X, I, (b) + 7, Uint) \
    F(X, I, (b) + 8, Ulong) F(X, I, (b) + 9, Blob) F(X, I, (b) + 10, Date) F(X, I, (b) + 11, Time)    \
    F(X, I, (b) + 12, DateTime) F(X, I, (b) + 13, Char) F(X, I, (b) + 14, LongLong)                   \
    F(X, I, (b) + 15, Object) F(X, I, (b) + 16, Array)
/* Session setters and argument adders: 18 members. */
#define QWX_SESSION_SET_TYPES(F, X, I, b)                                                             \
    F(X, I, (b) + 0, Int) F(X, I, (b) + 1, Long) F(X, I, (b) + 2, Real) F(X, I, (b) + 3, Double)      \
    F(X, I, (b) + 4, Decimal) F(X, I, (b) + 5, String) F(X, I, (b) + 6, StringText)                   \
    F(X, I, (b) + 7, Boolean) F(X, I, (b) + 8, Uint) F(X, I, (b) + 9, Ulong) F(X, I, (b) + 10, Blob)  \
    F(X, I, (b) + 11, Date) F(X, I, (b) + 12, Time) F(X, I, (b) + 13, DateTime) F(X, I, (b) + 14, Char) \
    F(X, I, (b) + 15, LongLong) F(X, I, (b) + 16, Object) F(X, I, (b) + 17, Array)
/* Array-item getters: 16 members (no Array). */
#define QWX_ITEM_GET_TYPES(F, X, I, b)                                                                \
    F(X, I, (b) + 0, Int) F(X, I, (b) + 1, Long) F(X, I, (b) + 2, Real) F(X, I, (b) + 3, Double)      \
    F(X, I, (b) + 4, Decimal) F(X, I, (b) + 5, String) F(X, I, (b) + 6, Boolean) F(X, I, (b) + 7, Uint) \
    F(X, I, (b) + 8, Ulong) F(X, I, (b) + 9, Blob) F(X, I, (b) + 10, Date) F(X, I, (b) + 11, Time)    \
    F(X, I, (b) + 12, DateTime) F(X, I, (b) + 13, Char) F(X, I, (b) + 14, LongLong) F(X, I, (b) + 15, Object)
/* Array-item setters: 17 members (no Array). */
#define QWX_ITEM_SET_TYPES(F, X, I, b)                                                                \
    F(X, I, (b) + 0, Int) F(X, I, (b) + 1, Long) F(X, I, (b) + 2, Real) F(X, I, (b) + 3, Double)      \
    F(X, I, (b) + 4, Decimal) F(X, I, (b) + 5, String) F(X, I, (b) + 6, StringText)                   \
    F(X, I, (b) + 7, Boolean) F(X, I, (b) + 8, Uint) F(X, I, (b) + 9, Ulong) F(X, I, (b) + 10, Blob)  \
    F(X, I, (b) + 11, Date) F(X, I, (b) + 12, Time) F(X, I, (b) + 13, DateTime) F(X, I, (b) + 14, Char) \
    F(X, I, (b) + 15, LongLong) F(X, I, (b) + 16, Object)
/* Value getters (slots 8-24) and setters (25-42). */
#define QWX_VALUE_GET_TYPES(F, X, I, b)                                                               \
    F(X, I, (b) + 0, Int) F(X, I, (b) + 1, Uint) F(X, I, (b) + 2, Boolean) F(X, I, (b) + 3, Long)     \
    F(X, I, (b) + 4, Ulong) F(X, I, (b) + 5, Real) F(X, I, (b) + 6, Double) F(X, I, (b) + 7, Decimal) \
    F(X, I, (b) + 8, Char) F(X, I, (b) + 9, String) F(X, I, (b) + 10, Object) F(X, I, (b) + 11, Array) \
    F(X, I, (b) + 12, Time) F(X, I, (b) + 13, Date) F(X, I, (b) + 14, DateTime)                       \
    F(X, I, (b) + 15, LongLong) F(X, I, (b) + 16, Blob)
#define QWX_VALUE_SET_TYPES(F, X, I, b)                                                               \
    F(X, I, (b) + 0, Int) F(X, I, (b) + 1, Uint) F(X, I, (b) + 2, Boolean) F(X, I, (b) + 3, Long)     \
    F(X, I, (b) + 4, Ulong) F(X, I, (b) + 5, Real) F(X, I, (b) + 6, Double) F(X, I, (b) + 7, Decimal) \
    F(X, I, (b) + 8, Char) F(X, I, (b) + 9, String) F(X, I, (b) + 10, StringText)                     \
    F(X, I, (b) + 11, Array) F(X, I, (b) + 12, Time) F(X, I, (b) + 13, Date)                          \
    F(X, I, (b) + 14, DateTime) F(X, I, (b) + 15, LongLong) F(X, I, (b) + 16, Blob) F(X, I, (b) + 17, Object)

/* ---- how a row table becomes both views */
#define QWX_UNPAREN(...) __VA_ARGS__
#ifdef __cplusplus
#define QWX_STATIC_ASSERT(condition, text) static_assert(condition, text);
#else
#define QWX_STATIC_ASSERT(condition, text) _Static_assert(condition, text);
#endif
#define QWX_C_ROW(I, slot, result, name, params) result(QWAPI* name)(I * This, QWX_UNPAREN params);
#define QWX_C_ROW0(I, slot, result, name) result(QWAPI* name)(I * This);
#define QWX_CHECK_ROW(I, slot, result, name, params) \
    QWX_STATIC_ASSERT(offsetof(struct I##Vtbl, name) == (slot) * sizeof(void*), #I "." #name " sits at its slot")
#define QWX_CHECK_ROW0(I, slot, result, name) QWX_CHECK_ROW(I, slot, result, name, ())
#define QWX_VTBL(I, ROWS) \
    struct I##Vtbl {      \
        ROWS(QWX_C_ROW, QWX_C_ROW0, I)};
#ifdef __cplusplus
#define QWX_CPP_ROW(I, slot, result, name, params) virtual result QWAPI name params = 0;
#define QWX_CPP_ROW0(I, slot, result, name) virtual result QWAPI name() = 0;
#define QWX_INTERFACE(I, ROWS)                \
    struct I {                                \
        ROWS(QWX_CPP_ROW, QWX_CPP_ROW0, I)    \
    };                                        \
    QWX_VTBL(I, ROWS)                         \
    ROWS(QWX_CHECK_ROW, QWX_CHECK_ROW0, I)    \
    QWX_STATIC_ASSERT(sizeof(I) == sizeof(void*), #I " is one table pointer")
#define QWX_FORWARD(I) struct I;
#else
#define QWX_INTERFACE(I, ROWS)            \
    QWX_VTBL(I, ROWS)                     \
    struct I {                            \
        const struct I##Vtbl* lpVtbl;     \
    };                                    \
    ROWS(QWX_CHECK_ROW, QWX_CHECK_ROW0, I)
#define QWX_FORWARD(I) typedef struct I I;
#endif

QWX_FORWARD(IQW_ExtValue)
QWX_FORWARD(IQW_ExtSession)
QWX_FORWARD(OB_EXT_ARGLIST)
QWX_FORWARD(IQW_ExtVM)
QWX_FORWARD(IQW_ExtNativeObject)
QWX_FORWARD(IQW_ExtVisualObject)
QWX_FORWARD(IQW_ExtProxyObject)
QWX_FORWARD(IQW_ExtValueReceiver)
QWX_FORWARD(IQW_ExtResultSetAccessor)

/* ---- the value interface (45 operations). Slot 44 destroys the value object: bit 0 of the
 *      flags frees it. Destroying never frees the node's data. */
#define QWX_VALUE_GET_ROW(X0, I, slot, T) X0(I, slot, QWX_OUT_##T, Get##T)
#define QWX_VALUE_SET_ROW(X, I, slot, T) X(I, slot, long, Set##T, (QWX_IN_##T value))
#define QWX_EXTVALUE_ROWS(X, X0, I)                         \
    X0(I, 0, QWX_CLASS*, GetClass)                          \
    X0(I, 1, long, GetType)                                 \
    X0(I, 2, long, IsArray)                                 \
    X0(I, 3, long, IsObject)                                \
    X0(I, 4, long, IsEnum)                                  \
    X0(I, 5, long, IsByRef)                                 \
    X0(I, 6, long, IsNull)                                  \
    X0(I, 7, long, SetToNull)                               \
    QWX_VALUE_GET_TYPES(QWX_VALUE_GET_ROW, X0, I, 8)         \
    QWX_VALUE_SET_TYPES(QWX_VALUE_SET_ROW, X, I, 25)        \
    X0(I, 43, long, IsReadOnly)                             \
    X(I, 44, void, Destroy, (unsigned long flags))
QWX_INTERFACE(IQW_ExtValue, QWX_EXTVALUE_ROWS)

/* ---- argument list: count, argument by 0-based index (null outside 0 <= index < count), the
 *      node array, destroy. */
#define QWX_ARGLIST_ROWS(X, X0, I)                       \
    X0(I, 0, long, Count)                                \
    X(I, 1, IQW_ExtValue*, Argument, (long index))       \
    X0(I, 2, struct OT_DATA_NODE*, Nodes)                \
    X(I, 3, void, Destroy, (unsigned long flags))
QWX_INTERFACE(OB_EXT_ARGLIST, QWX_ARGLIST_ROWS)

/* ---- call information: filled by InitCallInfo, emptied by FreeCallInfo; handed to native code
 *      by the runtime for every call into it. */
typedef struct OB_EXT_CALLINFO {
    OB_EXT_ARGLIST* arguments;
    IQW_ExtValue* return_value;
    QWX_CLASS* return_class;    /* the class of an object result, else null */
} OB_EXT_CALLINFO;
QWX_STATIC_ASSERT(sizeof(OB_EXT_CALLINFO) == 12, "OB_EXT_CALLINFO is three words")

/* ---- the array information record of GetArrayInfo */
typedef struct QWX_ARRAY_BOUNDS {
    long upper;
    long lower;
} QWX_ARRAY_BOUNDS;
typedef struct QWX_ARRAY_INFO {
    long unbounded;             /* 1 for a dynamic array */
    QWX_GROUP* group;           /* of the item class */
    unsigned short type;
    unsigned short dimensions;
    QWX_ARRAY_BOUNDS bounds[1]; /* one pair per dimension */
} QWX_ARRAY_INFO;
QWX_STATIC_ASSERT(offsetof(QWX_ARRAY_INFO, bounds) == 12, "QWX_ARRAY_INFO header is 12 bytes")

/* ---- the session interface (277 operations) */
#define QWX_ADD_ARG_ROW(X, I, slot, T) X(I, slot, long, Add##T##Argument, (OB_EXT_CALLINFO * info, QWX_IN_##T value, long is_null))
#define QWX_GET_FIELD_ROW(X, I, slot, T) X(I, slot, QWX_OUT_##T, Get##T##Field, (QWX_OBJECT * object, long field, short* is_null))
#define QWX_SET_FIELD_ROW(X, I, slot, T) X(I, slot, long, Set##T##Field, (QWX_OBJECT * object, long field, QWX_IN_##T value))
#define QWX_GET_SHARED_ROW(X, I, slot, T) X(I, slot, QWX_OUT_##T, Get##T##SharedVar, (QWX_GROUP * group, long id, short* is_null))
#define QWX_SET_SHARED_ROW(X, I, slot, T) X(I, slot, long, Set##T##SharedVar, (QWX_GROUP * group, long id, QWX_IN_##T value))
#define QWX_GET_GLOBAL_ROW(X, I, slot, T) X(I, slot, QWX_OUT_##T, Get##T##GlobalVar, (long id, short* is_null))
#define QWX_SET_GLOBAL_ROW(X, I, slot, T) X(I, slot, long, Set##T##GlobalVar, (long id, QWX_IN_##T value))
#define QWX_GET_ITEM_ROW(X, I, slot, T) X(I, slot, QWX_OUT_##T, Get##T##ArrayItem, (QWX_ARRAY * array, const long* index, short* is_null))
#define QWX_SET_ITEM_ROW(X, I, slot, T) X(I, slot, long, Set##T##ArrayItem, (QWX_ARRAY * array, const long* index, QWX_IN_##T value))

#define QWX_EXTSESSION_ROWS(X, X0, I)                                                                         \
    X0(I, 0, long, Release)                                                                                   \
    X(I, 1, QWX_CLASS*, GetClassOfObject, (QWX_OBJECT * object))                                              \
    X0(I, 2, QWX_GROUP*, GetSystemGroup)                                                                      \
    X(I, 3, long, GetMethodIdBySignature, (QWX_CLASS * cls, const char* name, long is_event, const char* signature, long skip_restricted)) \
    X(I, 4, long, FindMatchingMethodId, (QWX_CLASS * cls, const char* name, long is_event, const char* arguments)) \
    X(I, 5, long, GetEventIdByName, (QWX_CLASS * cls, const char* name))                                     \
    X(I, 6, long, InitCallInfo, (QWX_CLASS * cls, long method, OB_EXT_CALLINFO* info))                       \
    X(I, 7, void, FreeCallInfo, (OB_EXT_CALLINFO * info))                                                    \
    X(I, 8, void, AddLocalRef, (QWX_OBJECT * object))                                                        \
    X(I, 9, void, RemoveLocalRef, (QWX_OBJECT * object))                                                     \
    X(I, 10, void, AddGlobalRef, (QWX_OBJECT * object))                                                      \
    X(I, 11, void, RemoveGlobalRef, (QWX_OBJECT * object))                                                   \
    X0(I, 12, long, PushLocalFrame)                                                                           \
    X0(I, 13, long, PopLocalFrame)                                                                            \
    QWX_SESSION_SET_TYPES(QWX_ADD_ARG_ROW, X, I, 14)                                                          \
    X(I, 32, long, InvokeClassFunction, (QWX_CLASS * cls, long method, OB_EXT_CALLINFO* info))               \
    X(I, 33, long, InvokeObjectFunction, (QWX_OBJECT * object, long method, OB_EXT_CALLINFO* info))          \
    X(I, 34, long, TriggerEvent, (QWX_OBJECT * object, long event, OB_EXT_CALLINFO* info))                   \
    X0(I, 35, long, HasExceptionThrown)                                                                       \
    X0(I, 36, QWX_OBJECT*, GetException)                                                                      \
    X0(I, 37, void, ClearException)                                                                           \
    X(I, 38, void, ThrowException, (QWX_OBJECT * exception))                                                 \
    X0(I, 39, QWX_GROUP*, GetCurrentGroup)                                                                    \
    X(I, 40, QWX_GROUP*, FindGroup, (const char* name, long kind))                                           \
    X(I, 41, QWX_CLASS*, FindClass, (QWX_GROUP * group, const char* name))                                   \
    X(I, 42, QWX_CLASS*, FindClassById, (QWX_GROUP * group, long class_id))                                  \
    X(I, 43, const char*, GetClassName, (QWX_CLASS * cls))                                                   \
    X(I, 44, QWX_CLASS*, GetSuperClass, (QWX_CLASS * cls))                                                   \
    X(I, 45, QWX_CLASS*, GetSystemClass, (QWX_CLASS * cls))                                                  \
    X(I, 46, long, IsAutoInstantiate, (QWX_CLASS * cls))                                                     \
    X(I, 47, QWX_OBJECT*, NewObject, (QWX_CLASS * cls))                                                      \
    X(I, 48, long, GetFieldId, (QWX_CLASS * cls, const char* name))                                          \
    X(I, 49, long, GetFieldType, (QWX_CLASS * cls, long field))                                              \
    X(I, 50, long, GetNumOfFields, (QWX_CLASS * cls))                                                        \
    X(I, 51, const char*, GetFieldName, (QWX_CLASS * cls, long field))                                       \
    X(I, 52, long, IsFieldNull, (QWX_OBJECT * object, long field))                                           \
    X(I, 53, void, SetFieldToNull, (QWX_OBJECT * object, long field))                                        \
    X(I, 54, long, IsFieldArray, (QWX_CLASS * cls, long field))                                              \
    X(I, 55, long, IsFieldObject, (QWX_CLASS * cls, long field))                                             \
    X(I, 56, long, UpdateField, (QWX_OBJECT * object, long field))                                           \
    QWX_SESSION_GET_TYPES(QWX_GET_FIELD_ROW, X, I, 57)                                                        \
    QWX_SESSION_SET_TYPES(QWX_SET_FIELD_ROW, X, I, 74)                                                        \
    X(I, 92, long, GetSharedVarId, (QWX_GROUP * group, const char* name))                                    \
    X(I, 93, long, GetSharedVarType, (QWX_GROUP * group, long id))                                           \
    X(I, 94, long, IsSharedVarNull, (QWX_GROUP * group, long id))                                            \
    X(I, 95, void, SetSharedVarToNull, (QWX_GROUP * group, long id))                                         \
    X(I, 96, long, IsSharedVarArray, (QWX_GROUP * group, long id))                                           \
    X(I, 97, long, IsSharedVarObject, (QWX_GROUP * group, long id))                                          \
    QWX_SESSION_GET_TYPES(QWX_GET_SHARED_ROW, X, I, 98)                                                       \
    QWX_SESSION_SET_TYPES(QWX_SET_SHARED_ROW, X, I, 115)                                                      \
    X(I, 133, long, GetGlobalVarId, (const char* name))                                                      \
    X(I, 134, long, GetGlobalVarType, (long id))                                                             \
    X(I, 135, long, IsGlobalVarNull, (long id))                                                              \
    X(I, 136, void, SetGlobalVarToNull, (long id))                                                           \
    X(I, 137, long, IsGlobalVarArray, (long id))                                                             \
    X(I, 138, long, IsGlobalVarObject, (long id))                                                            \
    QWX_SESSION_GET_TYPES(QWX_GET_GLOBAL_ROW, X, I, 139)                                                      \
    QWX_SESSION_SET_TYPES(QWX_SET_GLOBAL_ROW, X, I, 156)                                                      \
    X(I, 174, long, IsNativeObject, (QWX_OBJECT * object))                                                   \
    X(I, 175, void*, GetNativeClass, (QWX_CLASS * cls))                                                      \
    X(I, 176, QWX_ARRAY*, NewBoundedSimpleArray, (long type, short dimensions, const long* bounds))          \
    X(I, 177, QWX_ARRAY*, NewUnboundedSimpleArray, (long type))                                              \
    X(I, 178, QWX_ARRAY*, NewBoundedObjectArray, (QWX_CLASS * cls, short dimensions, const long* bounds))    \
    X(I, 179, QWX_ARRAY*, NewUnboundedObjectArray, (QWX_CLASS * cls))                                        \
    X(I, 180, long, GetArrayLength, (QWX_ARRAY * array))                                                     \
    X(I, 181, QWX_ARRAY_INFO*, GetArrayInfo, (QWX_ARRAY * array))                                            \
    X(I, 182, long, ReleaseArrayInfo, (QWX_ARRAY_INFO * info))                                               \
    X(I, 183, long, IsArrayItemNull, (QWX_ARRAY * array, const long* index))                                 \
    X(I, 184, void, SetArrayItemToNull, (QWX_ARRAY * array, const long* index))                              \
    X(I, 185, long, GetArrayItemType, (QWX_ARRAY * array, const long* index))                                \
    QWX_ITEM_GET_TYPES(QWX_GET_ITEM_ROW, X, I, 186)                                                           \
    QWX_ITEM_SET_TYPES(QWX_SET_ITEM_ROW, X, I, 202)                                                           \
    X(I, 219, QWX_HANDLE, NewString, (const char* text))                                                     \
    X(I, 220, long, SetString, (QWX_HANDLE string, const char* text))                                        \
    X(I, 221, long, GetStringLength, (QWX_HANDLE string))                                                    \
    X(I, 222, const char*, GetString, (QWX_HANDLE string))                                                   \
    X(I, 223, QWX_HANDLE, NewBlob, (const void* data, long length))                                          \
    X(I, 224, long, SetBlob, (QWX_HANDLE blob, const void* data, long length))                               \
    X(I, 225, long, GetBlobLength, (QWX_HANDLE blob))                                                        \
    X(I, 226, void*, GetBlobData, (QWX_HANDLE blob))                                                         \
    X0(I, 227, PSH_TIME*, NewDate)                                                                            \
    X0(I, 228, PSH_TIME*, NewTime)                                                                            \
    X0(I, 229, PSH_TIME*, NewDateTime)                                                                        \
    X(I, 230, long, SetDate, (PSH_TIME * date, short year, short month, short day))                          \
    X(I, 231, long, SetTime, (PSH_TIME * time, short hour, short minute, double second))                     \
    X(I, 232, long, SetDateTime, (PSH_TIME * datetime, short year, short month, short day, short hour, short minute, double second)) \
    X(I, 233, long, CopyDateTime, (PSH_TIME * destination, const PSH_TIME* source))                          \
    X(I, 234, long, SplitDate, (const PSH_TIME* date, short* year, short* month, short* day))                \
    X(I, 235, long, SplitTime, (const PSH_TIME* time, short* hour, short* minute, double* second))           \
    X(I, 236, long, SplitDateTime, (const PSH_TIME* datetime, short* year, short* month, short* day, short* hour, short* minute, double* second)) \
    X(I, 237, char*, DateToString, (const PSH_TIME* date))                                                   \
    X(I, 238, long, ReleaseDateString, (char* text))                                                         \
    X(I, 239, char*, TimeToString, (const PSH_TIME* time))                                                   \
    X(I, 240, long, ReleaseTimeString, (char* text))                                                         \
    X(I, 241, char*, DateTimeToString, (const PSH_TIME* datetime))                                           \
    X(I, 242, long, ReleaseDateTimeString, (char* text))                                                     \
    X0(I, 243, PSH_DEC*, NewDecimal)                                                                          \
    X(I, 244, long, SetDecimal, (PSH_DEC * decimal, const char* text))                                       \
    X(I, 245, char*, DecimalToString, (const PSH_DEC* decimal))                                              \
    X(I, 246, long, ReleaseDecimalString, (char* text))                                                      \
    X(I, 247, QWX_OBJECT*, NewProxyObject, (QWX_CLASS * cls))                                                \
    X(I, 248, long, SetNativeObject, (QWX_OBJECT * proxy, IQW_ExtProxyObject* native_object))                \
    X(I, 249, IQW_ExtProxyObject*, GetNativeObject, (QWX_OBJECT * object))                                   \
    X(I, 250, IQW_ExtValue*, AcquireValue, (IQW_ExtValue * value))                                           \
    X(I, 251, IQW_ExtValue*, AcquireArrayItemValue, (QWX_ARRAY * array, const long* index))                  \
    X(I, 252, long, SetValue, (IQW_ExtValue * destination, IQW_ExtValue* source))                            \
    X(I, 253, long, SetArrayItemValue, (QWX_ARRAY * array, const long* index, IQW_ExtValue* source))         \
    X(I, 254, void, ReleaseValue, (IQW_ExtValue * value))                                                    \
    X(I, 255, void, SetProp, (const char* name, long value))                                                 \
    X(I, 256, long, GetProp, (const char* name))                                                             \
    X(I, 257, void, RemoveProp, (const char* name))                                                          \
    X0(I, 258, long, ProcessMessage)                                                                          \
    X(I, 259, long, GetEnumItemValue, (const char* enumeration, const char* item))                           \
    X(I, 260, const char*, GetEnumItemName, (const char* enumeration, long value))                           \
    X(I, 261, IQW_ExtValue*, GetAnyField, (QWX_OBJECT * object, long field, short* is_null))                 \
    X(I, 262, IQW_ExtValue*, GetAnySharedVar, (QWX_GROUP * group, long id, short* is_null))                  \
    X(I, 263, IQW_ExtValue*, GetAnyGlobalVar, (long id, short* is_null))                                     \
    X(I, 264, IQW_ExtValue*, GetAnyArrayItem, (QWX_ARRAY * array, const long* index, short* is_null))        \
    X(I, 265, QWX_OBJECT*, CreateResultSet, (IQW_ExtResultSetAccessor * accessor))                           \
    X(I, 266, IQW_ExtResultSetAccessor*, GetNativeResultSet, (QWX_OBJECT * result_set))                      \
    X(I, 267, void, ReleaseNativeResultSet, (IQW_ExtResultSetAccessor * accessor))                           \
    X0(I, 268, void, Reserved268)                                                                             \
    X0(I, 269, void, Reserved269)                                                                             \
    X0(I, 270, void, Reserved270)                                                                             \
    X(I, 271, unsigned long, GetHandleData, (QWX_HANDLE handle))                                             \
    X(I, 272, long, ReleaseString, (QWX_HANDLE string))                                                      \
    X(I, 273, long, ReleaseBlob, (QWX_HANDLE blob))                                                          \
    X(I, 274, long, ReleaseStorage1, (void* block))                                                          \
    X(I, 275, long, ReleaseStorage2, (void* block))                                                          \
    X(I, 276, long, ReleaseStorage3, (void* block))
QWX_INTERFACE(IQW_ExtSession, QWX_EXTSESSION_ROWS)
#define QWX_EXTSESSION_SLOTS 277
#define QWX_EXTVALUE_SLOTS 45
QWX_STATIC_ASSERT(sizeof(struct IQW_ExtSessionVtbl) == QWX_EXTSESSION_SLOTS * sizeof(void*), "277 session slots")
QWX_STATIC_ASSERT(sizeof(struct IQW_ExtValueVtbl) == QWX_EXTVALUE_SLOTS * sizeof(void*), "45 value slots")

/* ---- the native object a create entry hands back; visual objects add slots 3 to 5 */
#define QWX_NATIVE_OBJECT_ROWS(X, X0, I)                                                         \
    X(I, 0, long, Invoke, (IQW_ExtSession * session, QWX_OBJECT* object, long method, OB_EXT_CALLINFO* info)) \
    X0(I, 1, void, Destroy)                                                                      \
    X0(I, 2, long, Reserved2)
QWX_INTERFACE(IQW_ExtNativeObject, QWX_NATIVE_OBJECT_ROWS)
#define QWX_VISUAL_OBJECT_ROWS(X, X0, I)                                                         \
    QWX_NATIVE_OBJECT_ROWS(X, X0, I)                                                             \
    X0(I, 3, const char*, GetWindowClassName)                                                    \
    X(I, 4, void*, CreateControl, (unsigned long ex_style, const char* text, unsigned long style, long x, long y, long width, long height, void* parent, void* instance)) \
    X(I, 5, long, GetEventId, (void* window, unsigned long message, unsigned long wparam, long lparam))
QWX_INTERFACE(IQW_ExtVisualObject, QWX_VISUAL_OBJECT_ROWS)

/* ---- the native object bound to a proxy (NewProxyObject, SetNativeObject): the routines of the
 *      proxy's class that are not a system class's are served by Invoke, by routine name (the
 *      routine's alias when it has one), 0 for success with the result in the return value;
 *      GetModule answers the module of the extension library that made the object (a library the
 *      runtime has loaded); Release: the runtime uses the object no more (once, when the last
 *      proxy bound to it goes). */
#define QWX_PROXY_OBJECT_ROWS(X, X0, I)                                                          \
    X(I, 0, long, Invoke, (IQW_ExtSession * session, QWX_OBJECT* proxy, const char* routine, OB_EXT_CALLINFO* info)) \
    X0(I, 1, void*, GetModule)                                                                   \
    X0(I, 2, void, Release)
QWX_INTERFACE(IQW_ExtProxyObject, QWX_PROXY_OBJECT_ROWS)

/* ---- tabular data passed between scripts (objects of the system class "ResultSet") and native
 *      code. Columns are numbered from 1; their types are the simple type codes. A receiver is
 *      handed one item: SetNull, or SetData with its bytes:
 *        string, decimal   the text with its terminating zero (a decimal as "-", digits, "." scale)
 *        int, uint         2 bytes (signed, unsigned)
 *        long, boolean     4 bytes signed; ulong 4 bytes unsigned; real 4 bytes float
 *        double            8 bytes
 *        date              8 bytes: 16-bit year, month 1-12, day, filler
 *        time              12 bytes: 16-bit hour, minute, second, filler, 32-bit microseconds
 *        datetime          20 bytes: the date's 8, then the time's 12
 *      Blob and any columns pass no data. */
#define QWX_RESULTSET_NAME_SIZE 256 /* a column name with its terminator */
#define QWX_VALUE_RECEIVER_ROWS(X, X0, I) \
    X0(I, 0, void, SetNull)               \
    X(I, 1, void, SetData, (long length, const void* data))
QWX_INTERFACE(IQW_ExtValueReceiver, QWX_VALUE_RECEIVER_ROWS)
/* GetColumnMetaData: the name (cut to QWX_RESULTSET_NAME_SIZE with its terminator) into a buffer of
 * that size when one is given, the type when asked; 0 or a failure. GetItemData: 1 when the
 * receiver was given the item (or nothing was to be given), 0 on failure. */
#define QWX_RESULTSET_ACCESSOR_ROWS(X, X0, I)                                                       \
    X0(I, 0, unsigned long, AddRef)                                                                 \
    X0(I, 1, unsigned long, Release)                                                                \
    X0(I, 2, long, GetRowCount)                                                                     \
    X0(I, 3, long, GetColumnCount)                                                                  \
    X(I, 4, long, GetColumnMetaData, (long column, char* name, short* type, long reserved))         \
    X(I, 5, long, GetItemData, (long row, long column, IQW_ExtValueReceiver* receiver))
QWX_INTERFACE(IQW_ExtResultSetAccessor, QWX_RESULTSET_ACCESSOR_ROWS)

/* ---- the virtual-machine object of QW_GetVM */
#define QWX_VM_ROWS(X, X0, I)                                                                    \
    X(I, 0, long, CreateSession, (const char* application, const char** libraries, short count, IQW_ExtSession** session)) \
    X(I, 1, long, RunApplication, (const char* application, const char** libraries, short count, const char* command_line, IQW_ExtSession** session)) \
    X0(I, 2, void, Release)
QWX_INTERFACE(IQW_ExtVM, QWX_VM_ROWS)

/* ---- what DrawMtppObject hands to the draw entry: ten words */
typedef struct OB_EXT_DRAWINFO {
    unsigned long words[10];
} OB_EXT_DRAWINFO;
QWX_STATIC_ASSERT(sizeof(OB_EXT_DRAWINFO) == 40, "OB_EXT_DRAWINFO is ten words")

/* ---- the entries of an extension library, found under exactly these decorated names */
#define QWX_ENTRY_GET_DESCRIPTION "_QWX_GetDescription@0"
#define QWX_ENTRY_CREATE_NONVISUAL "_QWX_CreateNonVisualObject@16"
#define QWX_ENTRY_CREATE_VISUAL "_QWX_CreateVisualObject@16"
#define QWX_ENTRY_INVOKE_GLOBAL "_QWX_InvokeGlobalFunction@12"
#define QWX_ENTRY_DRAW_VISUAL "_QWX_DrawVisualObject@12"
#define QWX_ENTRY_NOTIFY "_QWX_Notify@8"
#define QWX_NOTIFY_ATTACH 1
#define QWX_NOTIFY_DETACH 2
typedef const char*(QWAPI* QWX_GetDescription_fn)(void);
typedef long(QWAPI* QWX_CreateObject_fn)(IQW_ExtSession* session, QWX_OBJECT* object, const char* class_name,
                                         IQW_ExtNativeObject** out);
typedef long(QWAPI* QWX_InvokeGlobalFunction_fn)(IQW_ExtSession* session, const char* name, OB_EXT_CALLINFO* info);
typedef void(QWAPI* QWX_DrawVisualObject_fn)(void* dc, const char* class_name, OB_EXT_DRAWINFO* info);
typedef void(QWAPI* QWX_Notify_fn)(IQW_ExtSession* session, long code);

#endif
