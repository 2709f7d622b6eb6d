// A runtime instance for tests that need real instances without classes: a parent link, a field
// array of value nodes and a count of the destroy operations it received. Its reference list is
// the real one of OB_RTINST.
#ifndef QW_TESTS_SUPPORT_TEST_INSTANCE_H
#define QW_TESTS_SUPPORT_TEST_INSTANCE_H

#include <vector>

#include "interpreter/interpreter.h"

namespace qwt {

struct TestInstance : OB_RTINST {
    explicit TestInstance(OB_RTINST* parent_instance = nullptr, size_t field_count = 0)
        : parent(parent_instance), fields(field_count, OT_DATA_NODE{0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG})
    {
    }
    ~TestInstance() { reset_references(); }

    long __stdcall destroy(long, long force) override
    {
        ++destroyed;
        last_force = force;
        return 0;
    }
    long __stdcall getParent(OB_RTINST** out) override
    {
        *out = parent;
        return 0;
    }
    long __stdcall getFieldCount(unsigned long* out) override
    {
        *out = static_cast<unsigned long>(fields.size());
        return 0;
    }
    long __stdcall getField(unsigned long index, OT_DATA_NODE* out) override
    {
        if (index >= fields.size())
            return OB_E_FAIL;
        *out = fields[index];
        return 0;
    }
    long __stdcall getFieldAddress(unsigned long index, OT_DATA_NODE** out) override
    {
        *out = &fields[index];
        return 0;
    }
    long __stdcall setField(unsigned long index, OT_DATA_NODE* value) override
    {
        if (index >= fields.size())
            return OB_E_FAIL;
        fields[index] = *value;
        return 0;
    }
    long __stdcall getFieldLValue(unsigned long index, OT_DATA_NODE** out) override
    {
        *out = &fields[index];
        return 1;
    }

    OB_RTINST* parent;
    std::vector<OT_DATA_NODE> fields;
    int destroyed = 0;
    long last_force = -1;
};

// The address of an instance as a node's data word.
inline unsigned long word_of(const OB_RTINST* instance) { return reinterpret_cast<unsigned long>(instance); }

}  // namespace qwt

#endif
