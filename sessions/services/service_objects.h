/* The small shared service objects of the runtime and its hosts: service contexts (service ids to
 * service objects, nestable), registries (over the Windows registry, a read-only overlay of two
 * registries, a read-only registry compiled into a static table), property sets of named texts and
 * the object factory of the runtime's value objects. Part of the sessions layer's front door.
 *
 * COM-style objects: QueryInterface (IUnknown and the object's own id; any other id answers
 * E_NOINTERFACE), AddRef and Release (interlocked) in slots 0 to 2, then the operations below in
 * slot order. Names and texts cross as string value objects. Creators hand out the object with one
 * reference and answer 0, or E_OUTOFMEMORY (E_FAIL where a key cannot be opened) with a null
 * object. */
#ifndef QW_SESSIONS_SERVICES_SERVICE_OBJECTS_H
#define QW_SESSIONS_SERVICES_SERVICE_OBJECTS_H

#include "values/values.h"

/* Results of the registries. */
#define QWREG_E_NOTFOUND ((HRESULT)0x80040400L)   /* no such key or value */
#define QWREG_E_NOMORE ((HRESULT)0x80040401L)     /* an enumeration past the end */
#define QWREG_E_NOTSTRING ((HRESULT)0x80040402L)  /* the value is not a string */
#define QWREG_E_NOTINTEGER ((HRESULT)0x80040403L) /* the value is not an integer */
#define QWREG_E_BUFFER ((HRESULT)0x80040404L)     /* the caller's buffer is too small */

/* Kinds of a static registry table row. */
#define QWREG_ROW_KEY 0
#define QWREG_ROW_VALUE 1
#define QWREG_ROW_END_KEY 2
#define QWREG_ROW_END_TABLE 3

#ifdef __cplusplus

inline constexpr GUID IID_QwServiceContext = {0x8C501851, 0xA8CB, 0x11D1, {0xBB, 0x2D, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
inline constexpr GUID IID_QwRegistry = {0x16E31C80, 0xAAD3, 0x11D1, {0xBB, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr GUID IID_QwPropertySet = {0xC025C04B, 0x9402, 0x11D1, {0x98, 0x47, 0x00, 0x60, 0xB0, 0x1A, 0xC6, 0x97}};
inline constexpr GUID IID_QwObjectFactory = {0xFB1D9755, 0x24EF, 0x11D6, {0x95, 0xAF, 0x00, 0xB0, 0xD0, 0x24, 0x63, 0x1C}};

/* An object attached to a context: the context's Clear calls its first own operation. */
struct QwContextAttachment : public IUnknown {
    virtual HRESULT __stdcall ContextCleared() = 0;  // 3
};

struct QwServiceContext : public IUnknown {
    /* The service with a reference for the caller; the parent's when this context has none under
     * the id; E_FAIL when neither has. */
    virtual HRESULT __stdcall GetService(REFGUID id, IUnknown** service) = 0;  // 3
    virtual HRESULT __stdcall SetService(REFGUID id, IUnknown* service) = 0;   // 4: replaces
    virtual HRESULT __stdcall RemoveService(REFGUID id) = 0;                   // 5: E_FAIL when absent
    virtual HRESULT __stdcall Clear() = 0;                                     // 6
    virtual HRESULT __stdcall Attach(IUnknown* object) = 0;                    // 7
    virtual HRESULT __stdcall Detach(IUnknown* object) = 0;                    // 8
    virtual HRESULT __stdcall Lock() = 0;                                      // 9
    virtual HRESULT __stdcall Unlock() = 0;                                    // 10
    virtual HRESULT __stdcall GetParent(QwServiceContext** parent) = 0;        // 11: E_FAIL without
};

/* Value types are the Windows registry's: 1 string, 3 binary, 4 32-bit integer (2 reads as a
 * string). */
struct QwRegistry : public IUnknown {
    virtual HRESULT __stdcall CreateKey(StringValue* name, REGSAM access, QwRegistry** key) = 0;         // 3
    virtual HRESULT __stdcall OpenKey(StringValue* name, REGSAM access, QwRegistry** key) = 0;           // 4
    virtual HRESULT __stdcall DeleteKey(StringValue* name) = 0;                                          // 5
    virtual HRESULT __stdcall EnumKey(DWORD index, StringValue** name) = 0;                              // 6
    virtual HRESULT __stdcall EnumStringValue(DWORD index, StringValue** name, StringValue** text) = 0;  // 7
    virtual HRESULT __stdcall EnumValue(DWORD index, StringValue** name, DWORD* type, BYTE* data,
                                        DWORD* length) = 0;                                              // 8
    virtual HRESULT __stdcall SetString(StringValue* name, StringValue* text) = 0;                       // 9
    virtual HRESULT __stdcall SetInteger(StringValue* name, long value) = 0;                             // 10
    virtual HRESULT __stdcall SetValue(StringValue* name, DWORD type, const BYTE* data, DWORD length) = 0;  // 11
    virtual HRESULT __stdcall GetString(StringValue* name, StringValue** text) = 0;                      // 12
    virtual HRESULT __stdcall GetInteger(StringValue* name, long* value) = 0;                            // 13
    virtual HRESULT __stdcall GetValue(StringValue* name, DWORD* type, BYTE* data, DWORD* length) = 0;   // 14
    virtual HRESULT __stdcall DeleteValue(StringValue* name) = 0;                                        // 15
};

/* The persist face of a file registry: Save writes a changed registry (on a subkey: its root);
 * GetFileName answers the root's file name. */
inline constexpr GUID IID_QwRegistryPersist = {0x00E541C4, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
struct QwRegistryPersist : public IUnknown {
    virtual HRESULT __stdcall Save() = 0;                           // 3
    virtual HRESULT __stdcall GetFileName(StringValue** name) = 0;  // 4
};

/* Named texts, each with an optional note. */
struct QwPropertySet : public IUnknown {
    virtual HRESULT __stdcall Get(StringValue* name, StringValue** value) = 0;  // 3
    virtual HRESULT __stdcall Set(StringValue* name, StringValue* value) = 0;   // 4
    virtual HRESULT __stdcall Remove(StringValue* name) = 0;                    // 5: the note too
    virtual HRESULT __stdcall Enumerate(ValueEnumerator** values) = 0;          // 6
    virtual HRESULT __stdcall GetInteger(StringValue* name, long* value) = 0;   // 7
    virtual HRESULT __stdcall SetInteger(StringValue* name, long value) = 0;    // 8
    virtual HRESULT __stdcall GetNote(StringValue* name, StringValue** note) = 0;  // 9: empty without one
    virtual HRESULT __stdcall SetNote(StringValue* name, StringValue* note) = 0;   // 10: the property must exist
};

struct QwObjectFactory : public IUnknown {
    virtual HRESULT __stdcall CreateString(const char* text, StringValue** string) = 0;  // 3
    virtual HRESULT __stdcall CreateList(ListValue** list) = 0;                          // 4
};

#else
typedef struct QwServiceContext QwServiceContext;
typedef struct QwRegistry QwRegistry;
typedef struct QwPropertySet QwPropertySet;
typedef struct QwObjectFactory QwObjectFactory;
#endif

/* A row of a static registry table (20 bytes); first child and next sibling are filled in when the
 * table is linked. The first row is the root key; keys nest at most 64 deep. */
typedef struct QWREG_STATIC_ROW {
    long kind;                       /* QWREG_ROW_* */
    const char* name;
    const char* value;               /* values */
    struct QWREG_STATIC_ROW* child;
    struct QWREG_STATIC_ROW* next;
} QWREG_STATIC_ROW;

QW_EXTERN_C_BEGIN
long QWAPI QW_CreateNestedContext(QwServiceContext* parent, QwServiceContext** context);
/* An empty name wraps the root key itself without owning it; with KEY_CREATE_SUB_KEY in the access
 * the key is created when missing. */
long QWAPI QW_CreateNTRegistry(HKEY root, StringValue* name, REGSAM access, QwRegistry** registry);
/* Read-only: lookups answer from the first registry, else from the second; enumerations list the
 * first's items, then the second's. */
long QWAPI QW_CreateDualRegistry(QwRegistry* first, QwRegistry* second, QwRegistry** registry);
/* Read-only, over a table that lives as long as the registry; links the table. Value texts expand
 * "%1" to the executable's folder, "%2" to the runtime library's and "%%" to "%". */
long QWAPI QW_CreateStaticRegistry(QWREG_STATIC_ROW* first, QwRegistry** registry);
/* A registry kept in a text file: with KEY_READ (0x20019) loaded from the file (E_FAIL when it is
 * missing or has no header); with any other access empty, written to the file when released. */
long QWAPI QW_CreateFileRegistry(StringValue* file, REGSAM access, QwRegistry** registry);
/* A class id from its braced text after leading blanks (E_FAIL when malformed, E_POINTER for a
 * null object), and its upper-case text. */
long QWAPI QW_GUIDFromString(StringValue* text, GUID* id);
long QWAPI QW_StringFromGUID(const GUID* id, StringValue** text);
long QWAPI QW_CreatePropertySet(QwPropertySet** set);
long QWAPI QW_CreateQWObjectFactory(QwObjectFactory** factory);
QW_EXTERN_C_END

#endif
