/* Runtime instances: every object a script can hold derives from OB_RTINST and answers its fixed
 * table of 30 operations (the local objects of script classes, the proxies of remote components
 * and of native extensions). Callers never look inside an instance; they ask it. The table is the
 * C++ virtual table in slot order (no virtual destructor: slot 3 is the destructor operation), so
 * a library that holds an instance reaches its implementation without a link to it.
 *
 * The base keeps the list of reference records: one per word (a variable's data word, a field,
 * a parent link) that points at the instance, counted (reference packs, temporary holds: they keep
 * the instance alive through a collection) or local (variables, fields, array items). The list is
 * a dense array on the shared heap, grown 15 records at a time.
 *
 * Results are COM-style: 0, E_FAIL, OB_E_NOT_SUPPORTED for an operation a kind of instance does not
 * have, the invocation results OB_E_INVOKE_* (raised as runtime errors by the instances that
 * invoke, never by the runtime class).
 *
 * Relies on the shared heap, the session record and the runtime class record of the types layer
 * (its first two fields: the group and the class id). */
#ifndef QW_OBJECTS_INSTANCES_RTINST_H
#define QW_OBJECTS_INSTANCES_RTINST_H

#include "objects/session/session.h"

struct OT_DATA_NODE;
struct OB_RUNTIME_CLASS;
struct OB_RTINST;

/* Results of the instance operations and of invocation. */
#define OB_E_FAIL ((long)0x80004005L)
#define OB_E_NOINTERFACE_RESULT ((long)0x80004002L)
#define OB_E_NOT_SUPPORTED ((long)0x80040C40L)
#define OB_E_INVOKE_NO_ROUTINE ((long)0x80040C41L)
#define OB_E_INVOKE_ARG_COUNT ((long)0x80040C43L)
#define OB_E_INVOKE_NOT_ACCESSIBLE ((long)0x80040C46L)
#define OB_E_INVOKE_BAD_REF_ARG ((long)0x80040C47L)
#define OB_E_INVOKE_AMBIGUOUS ((long)0x80040C48L)
#define OB_E_CREATE_NO_CLASS ((long)0x80040C4AL)
#define OB_E_CREATE_ENUM ((long)0x80040C4BL)
#define OB_E_CREATE_AUTOINST ((long)0x80040C4CL)
#define OB_E_CREATE_FAILED ((long)0x80040C4DL)
#define OB_S_NOT_RUN ((long)0x00040C51L)
#define OB_E_INVOKE_HALTED ((long)0x80040C61L)
#define OB_E_INVOKE_HALTED_ON_ENTRY ((long)0x80040C62L)

#define OB_RTINST_REF_STEP 15

/* One reference record: the word that points at the instance and whether it is counted. */
struct OB_RTINST_REF {
    void* slot;
    long counted;
};
static_assert(sizeof(OB_RTINST_REF) == 8, "OB_RTINST_REF is 8 bytes");

/* Slots 0 to 20 and the reference list. */
struct OB_RTINST_BASE {
    OB_RTINST_BASE();
    OB_RTINST_BASE(const OB_RTINST_BASE&) = delete;
    OB_RTINST_BASE& operator=(const OB_RTINST_BASE&) = delete;

    virtual long __stdcall QueryInterface(const void* iid, void** out);     /* 0 */
    virtual long __stdcall AddRef();                                         /* 1 */
    virtual long __stdcall Release();                                        /* 2 */
    virtual long __stdcall destruct(long delete_flag);                       /* 3: bit 0 frees the object */
    virtual long __stdcall destroy(long mode, long force);                   /* 4 */
    virtual long __stdcall getClassRef(OB_RUNTIME_CLASS** out);              /* 5 */
    virtual long __stdcall getClassName(const char** out);                   /* 6 */
    virtual long __stdcall getParent(OB_RTINST** out);                       /* 7 */
    virtual long __stdcall getFieldCount(unsigned long* out);                /* 8 */
    virtual long __stdcall getFirstUserField(unsigned long* out);            /* 9 */
    virtual long __stdcall getField(unsigned long index, OT_DATA_NODE* out); /* 10 */
    virtual long __stdcall reserved11(unsigned long word, OT_DATA_NODE* out);
    virtual long __stdcall getFieldAddress(unsigned long index, OT_DATA_NODE** out); /* 12 */
    virtual long __stdcall reserved13(unsigned long a, unsigned long b);
    virtual long __stdcall setField(unsigned long index, OT_DATA_NODE* value); /* 14: consumes the value */
    virtual long __stdcall reserved15(unsigned long a, unsigned long b);
    virtual long __stdcall invokeDynamic(OB_RUNTIME_CLASS* cls, long optional, const char* name,
                                         unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out); /* 16 */
    virtual long __stdcall invokeStatic(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                        OT_DATA_NODE* args, OT_DATA_NODE* out); /* 17 */
    virtual long __stdcall invokeDynamicAsync(OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                              unsigned long c, unsigned long d); /* 18 */
    virtual long __stdcall invokeStaticAsync(OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                             unsigned long c); /* 19 */
    virtual long __stdcall reserved20();

    /* The reference list. removeReference and updateReference answer E_FAIL for a slot that no
     * record holds; removing a record never destroys the instance. */
    long addReference(void* slot, long local, const char* source, long line);
    long removeReference(void* slot);
    long dropAllReferences();
    long updateReference(void* old_slot, void* new_slot);
    /* Record index i, the array extended to it (null when memory ran out). */
    OB_RTINST_REF* reference_at(unsigned long i);
    void reset_references();

    OB_RTINST_REF* refs;
    unsigned long reached;
    unsigned long capacity;
    unsigned long step;
    void* ref_storage;   /* stays null: the array lives on the shared heap */
    unsigned long ref_count;
    unsigned long counted_count;
    void* underlying;

protected:
    ~OB_RTINST_BASE() = default;
};

/* Slots 21 to 29 and the used mark of a collection. */
struct OB_RTINST : OB_RTINST_BASE {
    OB_RTINST() = default;
    /* Copy construction: an empty reference list, the source's underlying object and used mark. */
    explicit OB_RTINST(const OB_RTINST& source);

    virtual long __stdcall isUsed();           /* 21 */
    virtual long __stdcall markUsed();         /* 22 */
    virtual long __stdcall clearUsed();        /* 23 */
    virtual long __stdcall markIfReferenced(); /* 24 */
    virtual long __stdcall reserved25();
    virtual long __stdcall clone(OB_RTINST** out);              /* 26 */
    virtual long __stdcall moveReferencesTo(OB_RTINST* target); /* 27 */
    virtual long __stdcall getFieldLValue(unsigned long index, OT_DATA_NODE** out); /* 28: answers 1 */
    virtual long __stdcall reserved29(unsigned long a, unsigned long b, unsigned long c, unsigned long d,
                                      unsigned long e, unsigned long f);

    long used = 0;

protected:
    ~OB_RTINST() = default;
};
static_assert(sizeof(OB_RTINST_BASE) == 36 && sizeof(OB_RTINST) == 40, "vtable, reference list, used mark");

/* Allocation of instances on the shared heap (what every kind of instance uses). */
void* ob_rtinst_alloc(size_t size);
void ob_rtinst_free(void* block);
/* A count that moves at every ob_rtinst_free, before the block can be used again: whoever keeps
 * what it asked of an instance it does not hold (the interpreter's dot-call sites keep an
 * object's class) keeps the count beside it, and asks again once it moved. */
extern unsigned long ob_rtinst_free_count; /* moved only by ob_rtinst_free */
inline unsigned long ob_rtinst_frees() { return __atomic_load_n(&ob_rtinst_free_count, __ATOMIC_ACQUIRE); }

/* The class record of an instance (slot 5), or null. */
OB_RUNTIME_CLASS* ob_get_rtinst_class_ref(OB_RTINST* instance);
/* The class name of an instance (slot 6), "" when it has none. */
const char* ob_rtinst_class_name(OB_RTINST* instance);
/* The parent of an instance (slot 7), or null. */
OB_RTINST* ob_rtinst_parent(OB_RTINST* instance);

/* The session's holds on its pending and caught exceptions. A field that names an exception carries
 * a counted reference record of its own (the field is the record's slot), so that no collection
 * frees an exception while the session still signals it. Setting a field lets go of what it named;
 * an instance left without records waits for the next collection (it is not destroyed here, where
 * the error path or a collection may be running). Destroying a held instance clears the field. */
void ob_set_pending_exception(obthis* s, OB_RTINST* exception);
void ob_set_caught_exception(obthis* s, OB_RTINST* exception);
/* Both fields let go of (a restart, the end of the session). */
void ob_release_session_exceptions(obthis* s);

QW_EXTERN_C_BEGIN

/* ---- queries and operations of instances */
OB_RTINST* QWAPI ob_copy_rtinst(obthis* s, OB_RTINST* instance);
long QWAPI ob_destroy_rtinst(obthis* s, OB_RTINST* instance);
long QWAPI ob_invoke_static(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                            OT_DATA_NODE* args, OT_DATA_NODE* out);
long QWAPI ob_invoke_dynamic(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, long optional, const char* name,
                             unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out);
long QWAPI ob_invoke_staticAsync(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                 unsigned long c);
long QWAPI ob_invoke_dynamicAsync(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                  unsigned long c, unsigned long d);

/* ---- references */
void QWAPI ob_insert_instance_ref(obthis* s, OB_RTINST* instance, void* slot);
void QWAPI ob_insert_inst_ref_dbg(obthis* s, OB_RTINST* instance, void* slot, const char* source, long line);
void QWAPI ob_insert_local_inst_ref_dbg(obthis* s, OB_RTINST* instance, void* slot, const char* source, long line);
/* Takes the instance from the slot and removes the slot's record; nothing more. */
void QWAPI ob_clear_instance_ref_no_del(obthis* s, void* slot);
void QWAPI ob_update_back_reference(obthis* s, OB_RTINST* instance, void* old_slot, void* new_slot);
unsigned long QWAPI ob_object_reference_count(obthis* s, OB_RTINST* instance);

/* ---- the parent and the underlying object */
void* QWAPI ob_get_underlying_object(obthis* s, OB_RTINST* instance);
void QWAPI ob_set_underlying_object(obthis* s, OB_RTINST* instance, void* object);
OB_RTINST* QWAPI ob_get_parent_obinst(obthis* s, OB_RTINST* instance);

QW_EXTERN_C_END

#endif
