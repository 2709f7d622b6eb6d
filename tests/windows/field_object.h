// An object whose fields a test sets by index, as the window layer reads a window's or control's
// properties: 16-bit, 32-bit, double, string, object and array fields (arrays of strings or integers made in the
// session, their items the test's own texts).
#ifndef QW_TESTS_WINDOWS_FIELD_OBJECT_H
#define QW_TESTS_WINDOWS_FIELD_OBJECT_H

#include <initializer_list>
#include <vector>

#include "objects/instances/instances.h"
#include "objects/instances/local/local.h"
#include "tests/support/test_instance.h"

namespace windowstest {

// The setters write the field cells directly, each as data, flags and type. Texts, doubles and
// objects are stored as bare addresses in an unsigned long, so the caller must keep them alive
// while the fields are read, and the addresses fit only in a 32-bit build.
class FieldObject : public qwt::TestInstance {
public:
    // Field indexes run from 0 to 63; the setters do not check them.
    static constexpr size_t kFields = 64;

    explicit FieldObject(obthis* session) : qwt::TestInstance(nullptr, kFields), s_(session) {}
    ~FieldObject()
    {
        // Freeing the arrays needs the session, so this object must be destroyed before it: a
        // fixture declares the session first.
        for (OB_NARRAY* array : arrays_)
            ob_narray_free(s_, array);
    }

    // Only the cells are reset, to null longs; arrays made earlier stay allocated until the
    // destructor.
    void clear() { fields.assign(kFields, OT_DATA_NODE{0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG}); }
    void set_int(unsigned long f, long v)
    {
        // Only the low 16 bits are kept: -10 is stored as 0xFFF6.
        fields[f] = {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    }
    void set_long(unsigned long f, long v) { fields[f] = {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    void set_str(unsigned long f, const char* t)
    {
        fields[f] = {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    void set_strings(unsigned long f, std::initializer_list<const char*> items)
    {
        OB_NARRAY* array = make(items.size(), OT_TYPE_STRING, OT_FLAGS_APART);
        unsigned long k = 0;
        // Items are numbered from 0 here, although the array's bounds start at 1.
        for (const char* t : items)
            *node(array, k++) = {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART, OT_TYPE_STRING};
        // The field takes the type of the items, and the array flag marks the data as an array's
        // address. Setting the field again leaves the earlier array in arrays_ for the destructor.
        fields[f] = {reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, OT_TYPE_STRING};
    }
    void set_ints(unsigned long f, std::initializer_list<long> items)
    {
        OB_NARRAY* array = make(items.size(), OT_TYPE_INT, OT_FLAGS_INLINE16);
        unsigned long k = 0;
        for (long v : items)
            *node(array, k++) = {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
        fields[f] = {reinterpret_cast<unsigned long>(array), OT_FLAGS_ARRAY, OT_TYPE_INT};
    }
    // An object field holding another object (a part object of a system class).
    void set_object(unsigned long f, OB_RTINST* object)
    {
        fields[f] = {reinterpret_cast<unsigned long>(object), OT_FLAGS_APART, OT_CLASS_SYSTEM | 1u};
    }
    void set_double(unsigned long f, double* value)
    {
        fields[f] = {reinterpret_cast<unsigned long>(value), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    }
    long get_int(unsigned long f) { return ob_get_int_field(s_, this, f); }

private:
    OB_NARRAY* make(size_t count, unsigned short type, unsigned short flags)
    {
        // One dimension, from 1 to count: three items give bounds 1 and 3.
        const OB_ARRAY_BOUND bounds = {1, static_cast<long>(count)};
        OB_NARRAY* array = ob_narray_create_static(s_, nullptr, static_cast<unsigned long>(count),
                                                   static_cast<unsigned long>(type) << 16 | 0xFFFF,
                                                   sizeof(OT_DATA_NODE), 1, &bounds, flags, 0, 0, nullptr);
        arrays_.push_back(array);
        return array;
    }
    OT_DATA_NODE* node(OB_NARRAY* array, unsigned long k)
    {
        return static_cast<OT_DATA_NODE*>(ob_narray_item(s_, array, k, false));
    }

    obthis* s_;
    std::vector<OB_NARRAY*> arrays_;
};

}  // namespace windowstest

#endif
