/* OB_OBJECT_LOCAL: the runtime instance of a script class, one value node per field in its
 * instance image, built from the template of its runtime class. Private to the local objects;
 * other folders reach instances through their operations. */
#ifndef QW_OBJECTS_INSTANCES_LOCAL_LOCAL_OBJECT_H
#define QW_OBJECTS_INSTANCES_LOCAL_LOCAL_OBJECT_H

#include "objects/instances/local/local.h"

/* Final: an instance with this table of operations is one of these (ob_local_object_class). */
struct OB_OBJECT_LOCAL final : OB_RTINST {
    OB_OBJECT_LOCAL() = default;
    /* Copy construction (clone): the session, class and parent taken over, the image deep-copied. */
    explicit OB_OBJECT_LOCAL(const OB_OBJECT_LOCAL& source);
    ~OB_OBJECT_LOCAL() = default;

    /* Allocation, initialisation and the constructor event: 0 and the instance, or a result. */
    static long create(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent, OB_RTINST** out);
    long initialize(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent);
    long deinitialize();

    long __stdcall destruct(long delete_flag) override;
    long __stdcall destroy(long mode, long force) override;
    long __stdcall getClassRef(OB_RUNTIME_CLASS** out) override;
    long __stdcall getClassName(const char** out) override;
    long __stdcall getParent(OB_RTINST** out) override;
    long __stdcall getFieldCount(unsigned long* out) override;
    long __stdcall getFirstUserField(unsigned long* out) override;
    long __stdcall getField(unsigned long index, OT_DATA_NODE* out) override;
    long __stdcall reserved11(unsigned long word, OT_DATA_NODE* out) override;
    long __stdcall getFieldAddress(unsigned long index, OT_DATA_NODE** out) override;
    long __stdcall setField(unsigned long index, OT_DATA_NODE* value) override;
    long __stdcall invokeDynamic(OB_RUNTIME_CLASS* cls, long optional, const char* name, unsigned long argc,
                                 OT_DATA_NODE* args, OT_DATA_NODE* out) override;
    long __stdcall invokeStatic(OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                OT_DATA_NODE* args, OT_DATA_NODE* out) override;
    long __stdcall invokeDynamicAsync(OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b, unsigned long c,
                                      unsigned long d) override;
    long __stdcall invokeStaticAsync(OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                     unsigned long c) override;
    long __stdcall markUsed() override;
    long __stdcall clone(OB_RTINST** out) override;
    long __stdcall getFieldLValue(unsigned long index, OT_DATA_NODE** out) override;

    unsigned long field_count() const { return rclass ? rclass->field_count : 0; }
    unsigned short group_id() const { return rclass && rclass->group ? rclass->group->id : OB_NO_GROUP; }

    obthis* session = nullptr;
    OB_RUNTIME_CLASS* rclass = nullptr;
    OB_RTINST* parent = nullptr;
    OT_DATA_NODE* image = nullptr;
    long list_index = -1;
    bool dying = false;

private:
    void free_image();
    void unlink();
};

/* The local object behind an instance, or null for another kind. */
OB_OBJECT_LOCAL* ob_as_local(OB_RTINST* instance);

#endif
