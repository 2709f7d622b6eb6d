// The array object (an array value over a private copy of an array node, with its list of bounds),
// the bounds list and the call argument (a value with the way it is passed to a routine).
#include <string.h>

#include <vector>

#include "diagnostics/ide/ide.h"
#include "sessions/component/runtime_objects.h"
#include "sessions/reflection/reflection.h"

namespace qw::component {
namespace {

constexpr unsigned short kItemStyle = 256;

// The simple type of each element code 3 to 18; 0 where the code makes no array.
constexpr unsigned short kElementType[] = {
    0, 0, 0,
    OT_TYPE_CHAR,      // 3
    OT_TYPE_INT,       // 4 int
    OT_TYPE_UINT,      // 5 uint
    OT_TYPE_INT,       // 6 short
    OT_TYPE_UINT,      // 7 unsigned short
    OT_TYPE_LONG,      // 8
    OT_TYPE_ULONG,     // 9
    OT_TYPE_DEC,       // 10
    OT_TYPE_REAL,      // 11
    OT_TYPE_DOUBLE,    // 12
    OT_TYPE_BOOL,      // 13
    OT_TYPE_DATE,      // 14
    OT_TYPE_TIME,      // 15
    OT_TYPE_DATETIME,  // 16
    OT_TYPE_STRING,    // 17
    OT_TYPE_BLOB,      // 18
};

class BoundsList final
    : public ListObject<BoundsList, Count::Interlocked, QWIArrayBoundsList, QWIArrayBounds> {
public:
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIArrayBoundsList) ? primary() : nullptr; }
};

// The (lower, upper) pair of every entry of a bounds list, walked from First with Next; false
// when a read fails.
bool read_bounds(QWIArrayBoundsList* list, std::vector<OB_ARRAY_BOUND>& bounds)
{
    unsigned long count = 0;
    if (!list || list->Count(&count) < 0)
        return false;
    bounds.clear();
    QWIArrayBounds* entry = nullptr;
    for (QWRESULT r = list->First(&entry); r >= 0 && entry; r = list->Next(&entry)) {
        OB_ARRAY_BOUND pair;
        bool ok = entry->GetLowerBound(&pair.lower) >= 0 && entry->GetUpperBound(&pair.upper) >= 0;
        entry->Release();
        if (!ok)
            return false;
        bounds.push_back(pair);
    }
    return bounds.size() == count;
}

// The product of the extents; a dimension whose upper bound lies below its lower bound counts 1.
unsigned long element_count(const std::vector<OB_ARRAY_BOUND>& bounds)
{
    unsigned long count = 1;
    for (const OB_ARRAY_BOUND& b : bounds)
        if (b.upper - b.lower + 1 > 0)
            count *= static_cast<unsigned long>(b.upper - b.lower + 1);
    return count;
}

class Array final : public Object<Array, Count::Plain, QWIArray, QWIArrayRuntime> {
public:
    Array(QWISession* session, obthis* vm, QWIArrayBoundsList* bounds) : session_(session), vm_(vm), bounds_(bounds) {}
    ~Array()
    {
        if (vm_)
            rtDataFree(vm_, &node_);
    }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIArray))
            return primary();
        if (same_id(&id, QWIID_QWIArrayRuntime))
            return static_cast<QWIArrayRuntime*>(this);
        return nullptr;
    }
    void hold(OB_NARRAY* array, unsigned short type, unsigned long count)
    {
        ot_node_set_ptr(&node_, array);
        node_.flags = OT_FLAGS_APART | OT_FLAG_ARRAY;
        node_.type = type;
        elements_ = count;
    }
    bool copy_of(const OT_DATA_NODE* node)
    {
        rtDataCopy(vm_, &node_, node, 1);
        return true;
    }
    void take_bounds(QWIArrayBoundsList* list) { bounds_ = Ref<QWIArrayBoundsList>(list); }

    QWRESULT QWAPI GetItem(unsigned long count, const long* subscripts, QWIValue** out) override
    {
        OT_DATA_NODE* item = nullptr;
        if (!out || !(item = item_at(count, subscripts)))
            return QWRESULT_FAIL;
        return new_value_over(item, session_.get(), out);
    }
    QWRESULT QWAPI SetItem(unsigned long count, const long* subscripts, QWIValue* value) override
    {
        OT_DATA_NODE* source = node_of_value(value);
        OT_DATA_NODE* item = nullptr;
        if (!source || !(item = item_at(count, subscripts)))
            return QWRESULT_FAIL;
        rtDataFree(vm_, item);
        rtDataCopy(vm_, item, source, 1);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetDimensionCount(unsigned long* out) override
    {
        if (!out || !bounds_)
            return QWRESULT_FAIL;
        return bounds_->Count(out);
    }
    QWRESULT QWAPI GetBounds(QWIArrayBoundsList** out) override
    {
        if (!out || !bounds_)
            return QWRESULT_FAIL;
        *out = bounds_.get();
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetSession(QWISession** out) override
    {
        if (!out || !session_)
            return QWRESULT_FAIL;
        *out = session_.get();
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Clone(QWIArray** out) override { return new_array_over(&node_, session_.get(), out); }
    QWRESULT QWAPI GetNode(OT_DATA_NODE** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = &node_;
        return QWRESULT_OK;
    }

private:
    // The item the subscripts name, checked against the bounds before the array is touched: one
    // subscript per dimension, each within its bounds. Items lie with the first dimension
    // varying fastest.
    OT_DATA_NODE* item_at(unsigned long count, const long* subscripts)
    {
        std::vector<OB_ARRAY_BOUND> bounds;
        if (!subscripts || !bounds_ || !read_bounds(bounds_.get(), bounds) || count != bounds.size() || !count)
            return nullptr;
        unsigned long index = 0, stride = 1;
        for (unsigned long d = 0; d < count; ++d) {
            if (subscripts[d] < bounds[d].lower || subscripts[d] > bounds[d].upper)
                return nullptr;
            index += stride * static_cast<unsigned long>(subscripts[d] - bounds[d].lower);
            stride *= static_cast<unsigned long>(bounds[d].upper - bounds[d].lower + 1);
        }
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(&node_));
        if (!array || (node_.flags & OT_FLAG_NULL))
            return nullptr;
        return ot_array_index(vm_, array, index);
    }

    OT_DATA_NODE node_ = {0, OT_FLAGS_ARRAY | OT_FLAG_NULL, OT_TYPE_ANY};
    Ref<QWISession> session_;
    obthis* vm_;
    Ref<QWIArrayBoundsList> bounds_;
    unsigned long elements_ = 0;
};

// A new array of `descriptor` (class handle: group id low half, type high half) over the bounds.
QWRESULT create_array(QWIArrayBoundsList* list, unsigned long descriptor, unsigned short type, bool bounded,
                      unsigned short unbounded_style, QWISession* session, QWIArray** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    std::vector<OB_ARRAY_BOUND> bounds;
    obthis* vm = nullptr;
    if (!list || !session || !(vm = vm_session_of(session)) || !read_bounds(list, bounds))
        return QWRESULT_FAIL;
    const unsigned long count = element_count(bounds);
    OB_NARRAY* array = nullptr;
    if (bounded) {
        array = ot_array_create_bounded(vm, count, descriptor, kItemStyle,
                                        static_cast<unsigned short>(bounds.empty() ? 1 : bounds.size()),
                                        bounds.empty() ? nullptr : bounds.data());
    } else {
        array = ot_array_create_unbounded(vm, descriptor, unbounded_style);
        if (array && array->items)
            ob_dynarray_grow(vm, static_cast<OB_DYNARRAY*>(array->items), count, 1);
    }
    if (!array)
        return QWRESULT_FAIL;
    Array* object = new Array(session, vm, list);
    if (!object) {
        OT_DATA_NODE node = {reinterpret_cast<unsigned long>(array), OT_FLAGS_APART | OT_FLAG_ARRAY, type};
        rtDataFree(vm, &node);
        return QWRESULT_FAIL;
    }
    object->hold(array, type, count);
    *out = object->primary();
    object->AddRef();
    return QWRESULT_OK;
}

QWRESULT create_simple_array(QWIArrayBoundsList* list, long code, QWISession* session, bool bounded, QWIArray** out)
{
    if (out)
        *out = nullptr;
    if (code < QWI_TYPE_CHAR || code > QWI_TYPE_BLOB)
        return QWRESULT_FAIL;
    const unsigned short type = kElementType[code];
    const unsigned long descriptor = (static_cast<unsigned long>(type) << 16) | 0xFFFFu;
    return create_array(list, descriptor, type, bounded, type, session, out);
}

QWRESULT create_object_array(QWIArrayBoundsList* list, QWIString* class_name, QWISession* session, bool bounded,
                             QWIArray** out)
{
    if (out)
        *out = nullptr;
    const char* name = text_of(class_name);
    obthis* vm = vm_session_of(session);
    if (!out || !name || !vm)
        return QWRESULT_FAIL;
    ScopedBinding binding(vm);
    unsigned short group = 0;
    const unsigned long handle = ob_global_reference(vm, name, &group);
    const unsigned short type = static_cast<unsigned short>(handle >> 16);
    if ((type & OT_CLASS_SPACE_MASK) == OT_NO_CLASS || !(type & OT_CLASS_SPACE_MASK))
        return QWRESULT_FAIL;  // a name the library list does not know
    return create_array(list, handle, type, bounded, kItemStyle, session, out);
}

class Argument final : public Object<Argument, Count::Plain, QWIArgument> {
public:
    Argument(QWIValue* value, long mode) : value_(value), mode_(mode) {}
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIArgument) ? primary() : nullptr; }
    QWRESULT QWAPI GetValue(QWIValue** out) override
    {
        if (!out || !value_)
            return QWRESULT_FAIL;
        *out = value_.get();
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetValue(QWIValue* value) override
    {
        if (!value || !value_ || mode_ == QWI_PASS_BY_VALUE)
            return QWRESULT_FAIL;
        if (mode_ == QWI_PASS_BY_REFERENCE) {
            value_ = Ref<QWIValue>(value);
            return QWRESULT_OK;
        }
        return value_->Assign(value);
    }
    QWRESULT QWAPI GetPassMode(long* out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = mode_;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetSession(QWISession** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        if (!value_)
            return QWRESULT_OK;
        return value_->GetSession(out);
    }
    QWRESULT QWAPI Clone(QWIArgument** out) override
    {
        if (!out || !value_)
            return QWRESULT_FAIL;
        Ref<QWIValue> copy;
        QWRESULT r = value_->Clone(copy.put());
        if (r < 0)
            return r;
        return hand_out<Argument>(out, copy.get(), mode_);
    }

private:
    Ref<QWIValue> value_;
    long mode_;
};

}  // namespace

QWRESULT new_array_over(const OT_DATA_NODE* node, QWISession* session, QWIArray** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    obthis* vm = vm_session_of(session);
    if (!node || !vm || !(node->flags & OT_FLAG_ARRAY))
        return QWRESULT_FAIL;
    // The bounds of the array's own definition, one ArrayBounds object per dimension.
    Ref<QWIArrayBoundsList> list;
    if (CreateQWIArrayBoundsList(list.put()) < 0)
        return QWRESULT_FAIL;
    if (OB_ARRAY_INFO* info = ob_get_array_info(vm, node)) {
        bool listed = true;
        for (unsigned long d = 0; listed && d < info->dimensionCount; ++d) {
            Ref<QWIArrayBounds> entry;
            listed = CreateQWIArrayBounds(info->bounds[d].lower, info->bounds[d].upper, session, entry.put()) >= 0 &&
                     list->Add(entry.get()) >= 0;
        }
        ob_free_memory(vm, info);  // a block of the session's, read and given back
        if (!listed)
            return QWRESULT_FAIL;
    }
    Array* object = new Array(session, vm, list.get());
    if (!object)
        return QWRESULT_FAIL;
    object->copy_of(node);
    *out = object->primary();
    object->AddRef();
    return QWRESULT_OK;
}

OT_DATA_NODE* node_of_array(QWIUnknown* array)
{
    Ref<QWIArrayRuntime> face = query<QWIArrayRuntime>(array, QWIID_QWIArrayRuntime);
    OT_DATA_NODE* node = nullptr;
    if (face)
        face->GetNode(&node);
    return node;
}

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIArray(QWIArrayBoundsList* bounds, long element_type, QWISession* session, QWIArray** out)
{
    return create_simple_array(bounds, element_type, session, true, out);
}

QWRESULT QWAPI CreateQWIUnboundedArray(QWIArrayBoundsList* bounds, long element_type, QWISession* session,
                                       QWIArray** out)
{
    return create_simple_array(bounds, element_type, session, false, out);
}

QWRESULT QWAPI CreateQWIArrayOfObject(QWIArrayBoundsList* bounds, QWIString* class_name, QWISession* session,
                                      QWIArray** out)
{
    return create_object_array(bounds, class_name, session, true, out);
}

QWRESULT QWAPI CreateQWIUnboundedArrayOfObject(QWIArrayBoundsList* bounds, QWIString* class_name,
                                               QWISession* session, QWIArray** out)
{
    return create_object_array(bounds, class_name, session, false, out);
}

QWRESULT QWAPI CreateQWIArrayRuntime(const OT_DATA_NODE* node, QWISession* session, QWIArrayRuntime** out)
{
    if (!out)
        return QWRESULT_FAIL;
    QWIArray* array = nullptr;
    QWRESULT r = new_array_over(node, session, &array);
    *out = nullptr;
    if (r < 0)
        return r;
    r = array->QueryInterface(&QWIID_QWIArrayRuntime, reinterpret_cast<void**>(out));
    array->Release();
    return r;
}

// The ArrayBounds definition object of the session's runtime, through its QWIArrayBounds face.
// A missing out argument or session is a failure (a null out argument given stays untouched).
QWRESULT QWAPI CreateQWIArrayBounds(long lower, long upper, QWISession* session, QWIArrayBounds** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    obthis* vm = vm_session_of(session);
    if (!vm)
        return QWRESULT_FAIL;
    void* bounds = nullptr;
    if (ob_create_array_bounds_definition(vm, lower, upper, &bounds) < 0 || !bounds)
        return QWRESULT_FAIL;
    *out = static_cast<QWIArrayBounds*>(bounds);
    return QWRESULT_OK;
}

QWRESULT QWAPI CreateQWIArrayBoundsList(QWIArrayBoundsList** out) { return hand_out<BoundsList>(out); }

// Mode 1 holds a clone made now; any other mode holds the caller's value (an unknown mode then
// behaves as 2 here and as 1 when its value is set).
QWRESULT QWAPI CreateQWIArgument(QWIValue* value, long pass_mode, QWIArgument** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    if (!value)
        return QWRESULT_FAIL;
    if (pass_mode != QWI_PASS_BY_COPY)
        return hand_out<Argument>(out, value, pass_mode);
    Ref<QWIValue> copy;
    QWRESULT r = value->Clone(copy.put());
    if (r < 0)
        return r;
    return hand_out<Argument>(out, copy.get(), pass_mode);
}

}  // extern "C"
