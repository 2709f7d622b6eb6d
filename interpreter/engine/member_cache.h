/* The member cache of a class served as an application-server component: operations arrive by
 * name (a method name, possibly with its parameter signature encoded in identifier characters, or
 * a field name), and the cache resolves each name once against the class's routines and fields and
 * keeps the answer in one of two hash tables. One reference-counted cache object per served class,
 * used on its session's thread. A front door of the interpreter of its own (cmake/layers.txt).
 *
 * Relies on the routine searches of the class layer and the session's storage context. */
#ifndef QW_INTERPRETER_ENGINE_MEMBER_CACHE_H
#define QW_INTERPRETER_ENGINE_MEMBER_CACHE_H

#include "foundation/foundation.h"
#include "interpreter/values/nodes.h"
#include "objects/objects.h"

/* A routine of the class: the operation name as given (with its encoded signature), the vtable
 * id, and one descriptor per parameter (type, flags with the array bit, the passing style and the
 * class's storage style; for a bounded array parameter the data word holds a copy of its declared
 * definition, owned by the cache, else 0). */
struct OB_MEMBER_ROUTINE {
    char* name;
    unsigned short vtable_id;
    unsigned short reserved;
    unsigned long arg_count;
    OT_DATA_NODE* args;
    unsigned short ret_type;
    unsigned short reserved2;
};
static_assert(sizeof(OB_MEMBER_ROUTINE) == 20, "OB_MEMBER_ROUTINE is 20 bytes");

/* A field of the class: its name, a count fixed at 1, its value descriptor {initial value or array
 * definition, flags | type << 16, access codes} and its slot index. The access word holds the
 * declaration's access code in bits 0-7, its read access in 8-15, its write access in 16-23 and
 * bit 24 for a constant. */
struct OB_MEMBER_FIELD {
    char* name;
    unsigned long count;
    unsigned long* descriptor;
    unsigned long index;
};
static_assert(sizeof(OB_MEMBER_FIELD) == 16, "OB_MEMBER_FIELD is 16 bytes");

/* Whether a caller outside the application (a remote client, an application server) may read or
 * write a field: only one the class declares public, less what its read or write access keeps
 * in, and never a constant written. */
inline bool ob_field_served(unsigned access, unsigned read_access, unsigned write_access, bool constant, bool write)
{
    return access == 0 && (write ? write_access == 0 && !constant : read_access == 0);
}
inline bool ob_member_field_served(const OB_MEMBER_FIELD& field, bool write)
{
    const unsigned long word = field.descriptor ? field.descriptor[2] : 0xFFu;
    return ob_field_served(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, (word >> 24) & 1, write);
}

struct OB_MEMBER_CACHE final {
    OB_MEMBER_CACHE() = default;
    OB_MEMBER_CACHE(unsigned long class_handle, unsigned long value) : class_handle(class_handle), value(value) {}
    /* A cache on the heap with one reference, or null on exhaustion. */
    static OB_MEMBER_CACHE* create(unsigned long class_handle, unsigned long value);
    OB_MEMBER_CACHE(const OB_MEMBER_CACHE&) = delete;
    OB_MEMBER_CACHE& operator=(const OB_MEMBER_CACHE&) = delete;

    /* Slots 0 to 3: only IUnknown is answered; the last release destroys the object. */
    virtual long __stdcall QueryInterface(const void* iid, void** out);
    virtual long __stdcall AddRef();
    virtual long __stdcall Release();
    virtual long __stdcall destruct();

    /* The routine of an operation name on the instance's class: the search's status (negative
     * without an entry), the entry cached for the next lookup. */
    long lookupRoutine(void* context, const char* name, OB_RTINST* instance, OB_MEMBER_ROUTINE** out);
    /* A field by name: 0 (the entry null for an unknown name), E_FAIL for a class without fields,
     * E_OUTOFMEMORY when the table could not be built. */
    long lookupField(const char* name, void* context, OB_RTINST* instance, OB_MEMBER_FIELD** out);

    volatile long refs = 1;
    unsigned long class_handle = 0;
    unsigned long value = 0;
    shhash* routines = nullptr;
    unsigned long buckets = 0;
    shhash* fields = nullptr;
    qwstg_context* storage = nullptr; /* of the tables and their entries */

private:
    ~OB_MEMBER_CACHE() = default; /* through Release */
};

/* Decodes an encoded signature ("ICemployee__C" -> "ICemployee.", "L_X1TO10__" -> "L[1TO10]",
 * a trailing "__N" ignored) into a new string of the context; null for a malformed text. */
char* ob_decode_member_signature(qwstg_context* storage, const char* encoded);

#endif
