// Conversions of script arrays: between bounded (static) and unbounded (dynamic) arrays with a new
// element type, from the array an any value holds (nested arrays of any becoming objects or
// structures), and of an array into an instance whose user fields take its items. Every result is
// a new array in the session's lvalue sub-pool that owns its item values; items are copied and
// converted one by one (numbers converted in place, everything else deep-copied). Also the new
// array of given objects that native routines hand to scripts.
// Relies on the array records of the object manager, the typed getters and type checks of the
// values layer, and object creation through the interpreter's rows.
#include "interpreter/interpreter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long kErrMismatchedAny = 20540;
constexpr long kErrArrayExpected = 20547;
constexpr long kErrSizeMismatch = 20548;
constexpr long kErrTypeMismatch = 20549;
constexpr long kErrObjectArrayExpected = 20564;
// Slot size given to each array created here. Items are reached as OT_DATA_NODE pointers in
// item_at, so the two have to agree.
constexpr unsigned short kElementSize = sizeof(OT_DATA_NODE);
constexpr unsigned short kObjectItemFlags = 0x0D04;
constexpr const char* kSource = "otarray";
constexpr long kItemRefLine = 1188;

// Swaps the storage style and drops the array bit, leaving the other flag bits, the null bit among
// them, as they were. The style has to change together with node data, because it tells how data
// is to be read: as a value or as a pointer.
unsigned short style_flags(unsigned short flags, unsigned style)
{
    return static_cast<unsigned short>((flags & ~(OT_STYLE_MASK | OT_FLAG_ARRAY)) | OT_STYLE_FLAGS(style));
}

// The range test comes first, so ot_type_attr is asked only about simple type ids and a class id
// is answered with false.
bool numeric_target(unsigned short type) { return type < OT_CLASS_SYSTEM && ot_type_attr(type) == OT_ATTR_NUMERIC; }

// The per-item rule: a non-null item converted (numbers) or deep-copied (everything else); a null
// item of a numeric target only takes the type.
void convert_item(obthis* s, OT_DATA_NODE* item, unsigned short type, unsigned short group_id)
{
    if (ot_node_is_null(item)) {
        if (numeric_target(type))
            item->type = type;
        return;
    }
    if (numeric_target(type))
        ot_convert_item_to_simple(s, item, type);
    else
        ot_copy_node_value(s, group_id, item, 1, 0, 1);
}

OT_DATA_NODE* item_at(obthis* s, OB_NARRAY* array, unsigned long i)
{
    return static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false));
}

// After the items: the first item's flags without the null bit seed new items; a simple target's
// element class handle names no group.
void finish(obthis* s, OB_NARRAY* result, unsigned short type, unsigned long converted)
{
    if (converted)
        if (const OT_DATA_NODE* first = item_at(s, result, 0))
            result->item_flags = static_cast<unsigned short>(first->flags & ~OT_FLAG_NULL);
    if (type < OT_CLASS_SYSTEM)
        result->class_handle = (static_cast<unsigned long>(type) << 16) | OB_NO_GROUP;
}

// Copies the first `count` items of the source into the result with the per-item rule.
void copy_items(obthis* s, OB_NARRAY* result, OB_NARRAY* source, unsigned short type, unsigned long count)
{
    // The group comes from the source, since that is where the class ids of the copied items have
    // their meaning.
    const unsigned short group_id = ob_narray_group_id(source);
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE* from = item_at(s, source, i);
        OT_DATA_NODE* to = item_at(s, result, i);
        if (!from || !to)
            continue;
        *to = *from;
        convert_item(s, to, type, group_id);
    }
}

// Items from `from` on get the target's initial value.
void init_rest(obthis* s, OB_NARRAY* result, unsigned short type, unsigned short flags, unsigned long from)
{
    OB_GROUP* group = ob_narray_group_id(result) == OB_NO_GROUP ? nullptr : ob_get_group(s, ob_narray_group_id(result));
    for (unsigned long i = from; i < ob_narray_item_count(result); ++i)
        if (OT_DATA_NODE* item = item_at(s, result, i)) {
            ot_init_data_node(s, item, type, flags);
            ot_init_var_value(s, group, item);
        }
}

// Class handle and item flags are provisional copies of the source's; finish corrects them once
// the items are converted.
OB_NARRAY* new_static(obthis* s, OB_NARRAY* source, unsigned long count, unsigned short dimensions,
                      const OB_ARRAY_BOUND* bounds)
{
    return ob_narray_create_static(s, s->lvalue_pool, count, source->class_handle, kElementSize, dimensions, bounds,
                                   source->item_flags, 0, 1, nullptr);
}

// A static result of `count` items: the first items converted, the rest initialised.
OB_NARRAY* to_bounded(obthis* s, OB_NARRAY* source, unsigned short type, unsigned long count, unsigned short dimensions,
                      const OB_ARRAY_BOUND* bounds)
{
    OB_NARRAY* result = new_static(s, source, count, dimensions, bounds);
    if (!result)
        return nullptr;
    const unsigned long n = ob_narray_item_count(source);
    // The shorter side decides. A source of 3 items into count 5 copies items 0 to 2 and
    // initialises 3 and 4; a source of 5 into count 3 copies 0 to 2 and drops the rest without an
    // error.
    const unsigned long copied = std::min(n, count);
    copy_items(s, result, source, type, copied);
    // Comes before init_rest, which takes its flags from result->item_flags: the added items then
    // get the storage style of the converted ones, not that of the source type.
    finish(s, result, type, copied);
    if (n < count)
        init_rest(s, result, type, copied ? result->item_flags : source->item_flags, copied);
    return result;
}

void free_source(obthis* s, OT_DATA_NODE* node)
{
    if (node && node->data)
        ot_free_array(s, node);
}

// Every item of the array fits the target type (20540 names the first that does not).
long check_item_types(obthis* s, OB_NARRAY* array, OB_GROUP* group, unsigned short type)
{
    OB_GROUP* item_group = ob_narray_group_id(array) == OB_NO_GROUP ? nullptr : ob_get_group(s, ob_narray_group_id(array));
    for (unsigned long i = 0; i < ob_narray_item_count(array); ++i) {
        const OT_DATA_NODE* item = item_at(s, array, i);
        if (!item)
            continue;
        long relation = 0;
        // Zero means the types fit. Two groups are passed because a class id is only meaningful
        // within its group: the target's id belongs to group, the item's to the group of its
        // array. The relation is required by the call but not used.
        if (ot_check_types(s, group, type, 0, item_group, item->type, ot_node_is_array(item) ? 1 : 0, &relation) != 0) {
            _rt_formatted_error(s, kErrMismatchedAny, ot_get_class_name(s, group, type),
                                ot_get_class_name(s, item_group, item->type));
            return 0;
        }
    }
    return 1;
}

// A new instance of the class (of the group) through the local objects' row.
OB_RTINST* new_instance(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    return rt_hooks().create_local_object && group ? rt_hooks().create_local_object(s, group, class_id) : nullptr;
}

// The object path of the any conversions: every source item, an array, becomes an instance.
long items_to_objects(obthis* s, OB_NARRAY* source, OB_NARRAY* target, OB_GROUP* group, unsigned short type)
{
    const unsigned long n = ob_narray_item_count(target);
    // All slots are initialised before the first instance is made, so that a failure midway leaves
    // only well-formed items for the caller to free.
    for (unsigned long i = 0; i < n; ++i)
        if (OT_DATA_NODE* item = item_at(s, target, i))
            ot_init_data_node(s, item, type, kObjectItemFlags);
    for (unsigned long i = 0; i < ob_narray_item_count(source) && i < n; ++i) {
        OT_DATA_NODE* from = item_at(s, source, i);
        OT_DATA_NODE* to = item_at(s, target, i);
        if (!from || !to)
            continue;
        if (!ot_node_is_array(from)) {
            rt_error(s, kErrTypeMismatch);
            return 0;
        }
        // Fresh copies for each item, because ob_class_indirect takes both by address and may
        // replace them with the class it resolves to.
        OB_GROUP* g = group;
        unsigned short id = type;
        OB_RTINST* instance = ob_class_indirect(s, &g, &id) == 1 ? new_instance(s, g, id) : nullptr;
        if (!instance)
            return 0;
        ot_node_set_ptr(to, instance);
        to->flags = static_cast<unsigned short>(to->flags & ~OT_FLAG_NULL);
        // The slot takes its reference before the fields are filled. If filling fails, the
        // instance already belongs to the target array and goes away with that array's values.
        instance->addReference(&to->data, 1, kSource, kItemRefLine);
        if (!ot_fill_object_from_array(s, instance, static_cast<OB_NARRAY*>(ot_node_ptr(from))))
            return 0;
    }
    return 1;
}

// Tells whether items have to be built as instances. That needs a class target and a
// one-dimensional source declared as any. Enumerations are class types too, but their values are
// not built from nested arrays, so they are sent to the item by item conversion.
bool object_path(obthis* s, OB_NARRAY* source, unsigned short type)
{
    if (!ot_type_is_class(type) || type == OT_NO_CLASS || ob_narray_item_type(source) != OT_TYPE_ANY ||
        source->dimensions != 1)
        return false;
    // System classes have to be looked up in the system group, all others in the current one; the
    // wrong group would give the enumeration test the wrong class.
    OB_GROUP* g = (type & OT_CLASS_SPACE_MASK) == OT_CLASS_SYSTEM ? s->system_group : s->current_group;
    return !(g && ob_is_type_enum(s, g, type));
}

unsigned long object_handle(obthis* s, unsigned short type)
{
    // The class id goes into the upper 16 bits and the group id into the lower: id 0x8002 in group
    // 3 gives 0x80020003. Readers get the id back with a shift by 16.
    return (static_cast<unsigned long>(type) << 16) | (s->current_group ? s->current_group_id : OB_NO_GROUP);
}

}  // namespace

extern "C" {

// Converts a node in place. The getters read the node by its old type and flags, so each case
// fetches the value first, then writes data and flags, and the type is set last. A null node, or a
// type outside the range from int to longlong, leaves the node untouched.
void QWAPI ot_convert_item_to_simple(obthis* s, OT_DATA_NODE* node, unsigned short type)
{
    if (!s || !node || ot_node_is_null(node) || type < OT_TYPE_INT || type > OT_TYPE_LONGLONG)
        return;
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
        // The cast to unsigned short keeps just the low 16 bits, so an int of -1 is stored as
        // 0xFFFF with no sign bits above it.
        node->data = static_cast<unsigned short>(type == OT_TYPE_INT ? ot_get_int_value(s, node) : ot_get_uint_value(s, node));
        node->flags = style_flags(node->flags, OT_STYLE_INLINE16);
        break;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        node->data = type == OT_TYPE_LONG ? static_cast<unsigned long>(ot_get_long_value(s, node)) : ot_get_ulong_value(s, node);
        node->flags = style_flags(node->flags, OT_STYLE_INLINE32);
        break;
    case OT_TYPE_REAL: {
        const float f = ot_get_float_value(s, node);
        // Copies the bit pattern; an assignment would convert the number. 1.5 has to be stored as
        // 0x3FC00000, not as 1.
        memcpy(&node->data, &f, sizeof f);
        node->flags = style_flags(node->flags, OT_STYLE_REAL);
        break;
    }
    case OT_TYPE_DOUBLE: {
        const double d = ot_get_double_value(s, node);
        // Data cannot hold an 8-byte double itself, so the node points to a copy made for it and
        // the style is set to apart. The longlong case works the same way.
        ot_node_set_ptr(node, ob_dup_double(s, &d));
        node->flags = style_flags(node->flags, OT_STYLE_APART);
        break;
    }
    case OT_TYPE_DEC: {
        ot_node_set_ptr(node, ot_get_dec_value(s, node));
        node->flags = style_flags(node->flags, OT_STYLE_APART);
        break;
    }
    case OT_TYPE_LONGLONG: {
        const long long v = ot_get_longlong_value(s, node);
        ot_node_set_ptr(node, ob_dup_longlong(s, &v));
        node->flags = style_flags(node->flags, OT_STYLE_APART);
        break;
    }
    default:
        return;  // strings, booleans, characters, blobs, dates and objects stay as they are
    }
    node->type = type;
}

// With release set, the source is freed on the way out, even if no result could be made, and the
// caller must not use it again. This can be done because the result holds copies of the items, not
// the source's own values.
OB_NARRAY* QWAPI ot_convert_bounded_to_bounded(obthis* s, OB_NARRAY* source, unsigned short type,
                                               unsigned long count, unsigned short dimensions,
                                               const OB_ARRAY_BOUND* bounds, long release)
{
    if (!s || !source)
        return nullptr;
    const unsigned long n = ob_narray_item_count(source);
    OB_NARRAY* result = nullptr;
    // Both tests are needed: 6 items in one dimension and 6 items as 2 by 3 have the same count
    // but need different bounds. The bounds argument is read only in the other branch.
    if (count == n && dimensions == source->dimensions) {
        // The same shape: the source's own bounds stay.
        result = ob_narray_duplicate(s, s->lvalue_pool, source);
        if (result) {
            // The duplicate has to own its values, as copy_items is about to fill it with copies
            // that belong to no other array.
            result->owns_values = 1;
            copy_items(s, result, source, type, n);
            finish(s, result, type, n);
        }
    } else {
        result = to_bounded(s, source, type, count, dimensions, bounds);
    }
    if (release) {
        // ot_free_array works on a node, so the bare array is wrapped in a temporary one that
        // carries the array flags and the item type.
        OT_DATA_NODE node = {0, OT_FLAGS_ARRAY, ob_narray_item_type(source)};
        ot_node_set_ptr(&node, source);
        free_source(s, &node);
    }
    return result;
}

OB_NARRAY* QWAPI ot_convert_unbounded_to_bounded(obthis* s, OB_NARRAY* source, unsigned short type,
                                                 unsigned long count, unsigned short dimensions,
                                                 const OB_ARRAY_BOUND* bounds)
{
    return s && source ? to_bounded(s, source, type, count, dimensions, bounds) : nullptr;
}

// Item count and order stay the same, while bounds and dimensions are not carried over: a 2 by 3
// array becomes a flat list of 6 items.
OB_NARRAY* QWAPI ot_convert_bounded_to_unbounded(obthis* s, OB_NARRAY* source, unsigned short type)
{
    if (!s || !source)
        return nullptr;
    OB_NARRAY* result = ob_narray_create_dynamic(s, s->lvalue_pool, source->class_handle, kElementSize,
                                                 source->item_flags, 0, 1, ob_array_item_init_callback);
    if (!result)
        return nullptr;
    const unsigned long n = ob_narray_item_count(source);
    // The new array starts without items, and copy_items skips slots that come back null, so the
    // slots have to exist before copying. An empty source skips the growth and gives an empty
    // result.
    if (n)
        ob_dynarray_grow(s, static_cast<OB_DYNARRAY*>(result->items), n, 0);
    copy_items(s, result, source, type, n);
    finish(s, result, type, n);
    return result;
}

OB_NARRAY* QWAPI ot_convert_unbounded_to_unbounded(obthis* s, OB_NARRAY* source, unsigned short type)
{
    if (!s || !source)
        return nullptr;
    OB_NARRAY* result = ob_narray_duplicate(s, s->lvalue_pool, source);
    if (!result)
        return nullptr;
    result->owns_values = 1;
    const unsigned long n = ob_narray_item_count(source);
    copy_items(s, result, source, type, n);
    finish(s, result, type, n);
    return result;
}

// Once the node is known to hold an array, this call uses that array up: it is freed on success
// and on failure alike. Null means failure.
OB_NARRAY* QWAPI ot_convert_any_to_bounded(obthis* s, OT_DATA_NODE* node, unsigned short type, unsigned long count,
                                           unsigned short dimensions, const OB_ARRAY_BOUND* bounds)
{
    if (!s || !node)
        return nullptr;
    if (!ot_node_is_array(node)) {
        // A string held by the any is accepted for a char target; any other value that is not an
        // array raises 20547. Both ways return before free_source.
        if (type == OT_TYPE_CHAR && node->type == OT_TYPE_STRING) {
            OT_DATA_NODE out = {};
            ot_create_chararray_from_string(s, static_cast<const char*>(ot_get_valptr(s, node)), &out);
            return static_cast<OB_NARRAY*>(ot_node_ptr(&out));
        }
        rt_error(s, kErrArrayExpected);
        return nullptr;
    }
    auto* source = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    OB_NARRAY* result = nullptr;
    // Instances are built only for a one-dimensional target; with more dimensions the items go
    // through the type check and the ordinary conversion.
    if (source && object_path(s, source, type) && dimensions == 1) {
        result = ob_narray_create_static(s, s->lvalue_pool, count, object_handle(s, type), kElementSize, 1, bounds,
                                         kObjectItemFlags, 0, 1, nullptr);
        if (result && !items_to_objects(s, source, result, s->current_group, type)) {
            // Releases the instances built before the failing item; the null result then tells the
            // caller that the conversion failed.
            ob_narray_free_values(s, result);
            result = nullptr;
        }
    } else if (source && check_item_types(s, source, s->current_group, type)) {
        result = source->kind == OB_NARRAY_DYNAMIC
                     ? ot_convert_unbounded_to_bounded(s, source, type, count, dimensions, bounds)
                     : ot_convert_bounded_to_bounded(s, source, type, count, dimensions, bounds, 0);
    }
    free_source(s, node);
    return result;
}

OB_NARRAY* QWAPI ot_convert_any_to_unbounded(obthis* s, OT_DATA_NODE* node, unsigned short type)
{
    if (!s || !node)
        return nullptr;
    if (!ot_node_is_array(node)) {
        rt_error(s, kErrArrayExpected);
        return nullptr;
    }
    auto* source = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    OB_NARRAY* result = nullptr;
    if (source && object_path(s, source, type)) {
        result = ob_narray_create_dynamic(s, s->lvalue_pool, object_handle(s, type), kElementSize, kObjectItemFlags, 0,
                                          1, ob_array_item_init_callback);
        if (result) {
            // The growth gives one slot per source item, so items_to_objects finds equal counts
            // and leaves no item out.
            if (const unsigned long n = ob_narray_item_count(source))
                ob_dynarray_grow(s, static_cast<OB_DYNARRAY*>(result->items), n, 0);
            if (!items_to_objects(s, source, result, s->current_group, type)) {
                ob_narray_free_values(s, result);
                result = nullptr;
            }
        }
    } else if (source && check_item_types(s, source, s->current_group, type)) {
        result = source->kind == OB_NARRAY_DYNAMIC ? ot_convert_unbounded_to_unbounded(s, source, type)
                                                   : ot_convert_bounded_to_unbounded(s, source, type);
    }
    free_source(s, node);
    return result;
}

// Item i goes to field first + i, past the fields that come before the user's own. Fewer items
// than fields are accepted and the remaining fields keep their values. On failure the fields
// already set stay set, so both callers in this file discard the instance.
long QWAPI ot_fill_object_from_array(obthis* s, OB_RTINST* instance, OB_NARRAY* array)
{
    if (!s || !instance || !array)
        return 0;
    unsigned long first = 0;
    instance->getFirstUserField(&first);
    OB_GROUP* item_group = ob_narray_group_id(array) == OB_NO_GROUP ? nullptr : ob_get_group(s, ob_narray_group_id(array));
    for (unsigned long i = 0; i < ob_narray_item_count(array); ++i) {
        OB_RUNTIME_CLASS* cls = nullptr;
        // Guards the image access below. With first at 2 and a field_count of 5, items 0 to 2 go
        // to fields 2 to 4, and a fourth item, index 5, raises 20549.
        if (instance->getClassRef(&cls) < 0 || !cls || !cls->image || first + i >= cls->field_count) {
            rt_error(s, kErrTypeMismatch);
            return 0;
        }
        const OB_IMAGE_NODE& declared = cls->image[first + i];
        // A scratch node with the declared type and flags, which ot_assign_converted needs to know
        // what to convert to. The class image itself is not changed.
        OT_DATA_NODE field = {0, declared.flags, declared.type};
        OT_DATA_NODE* item = item_at(s, array, i);
        if (!item)
            continue;
        long relation = 0;
        // Date and datetime are let through in both directions without asking ot_check_types.
        // ot_assign_converted then stores such a value as it is, since neither is a numeric
        // target.
        const bool date_pair = (field.type == OT_TYPE_DATE && item->type == OT_TYPE_DATETIME) ||
                               (field.type == OT_TYPE_DATETIME && item->type == OT_TYPE_DATE);
        if (!date_pair && ot_check_types(s, cls->group, field.type, ot_node_is_array(&field) ? 1 : 0, item_group,
                                         item->type, ot_node_is_array(item) ? 1 : 0, &relation) != 0) {
            rt_error(s, kErrTypeMismatch);
            return 0;
        }
        OT_DATA_NODE copy = *item;
        // The field needs a value of its own, as the array and its items live on independently of
        // the instance. Working on the copy also keeps the array's item from being changed by the
        // conversion.
        ot_copy_node_value(s, cls->group ? cls->group->id : OB_NO_GROUP, &copy, 1, 0, 0);
        ot_assign_converted(s, &field, &copy);
        if (instance->setField(first + i, &field) < 0) {
            rt_error(s, kErrTypeMismatch);
            return 0;
        }
    }
    return 1;
}

// Returns a filled instance or null, and destroys the instance itself on every failure after its
// creation. Only the class id, the upper half of the handle, is read; the lookup starts from the
// current group.
OB_RTINST* QWAPI ot_convert_array_to_object(obthis* s, OB_NARRAY* array, unsigned long class_handle)
{
    if (!s || !array)
        return nullptr;
    OB_GROUP* g = s->current_group;
    auto id = static_cast<unsigned short>(class_handle >> 16);
    if (!g || ob_class_indirect(s, &g, &id) != 1 || !g)
        return nullptr;
    // An array whose items are arrays themselves cannot supply single field values; it is refused
    // before an instance is made.
    if (array->item_flags & OT_FLAG_ARRAY) {
        rt_error(s, kErrObjectArrayExpected);
        return nullptr;
    }
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &g, &id);
    OB_RTINST* instance = entry ? new_instance(s, g, id) : nullptr;
    if (!instance)
        return nullptr;
    unsigned long first = 0, fields = 0;
    instance->getFirstUserField(&first);
    instance->getFieldCount(&fields);
    // The count has to match exactly here, which ot_fill_object_from_array does not demand when
    // there are too few items. With 5 fields and first at 2, the array must have 3 items.
    if (ob_narray_item_count(array) != fields - first) {
        ob_destroy_rtinst(s, instance);
        rt_error(s, kErrSizeMismatch);
        return nullptr;
    }
    if (!ot_fill_object_from_array(s, instance, array)) {
        ob_destroy_rtinst(s, instance);
        return nullptr;
    }
    return instance;
}

// The target's declared type and flags are saved first, because the assignment overwrites the
// whole node. Conversion happens only for a numeric target given a non-array value of another
// type. The assignment is shallow, so a caller that needs a separate value copies it beforehand,
// as ot_fill_object_from_array does.
void QWAPI ot_assign_converted(obthis* s, OT_DATA_NODE* target, OT_DATA_NODE* value)
{
    if (!s || !target || !value)
        return;
    const unsigned short type = target->type;
    const unsigned short flags = target->flags;
    // An any, an array or a value of the target's own type is stored as it is.
    *target = *value;
    if (numeric_target(type) && value->type != type && !ot_node_is_array(value)) {
        // ot_convert_item_to_simple returns at once for a null node, so the null case is built
        // here: declared type and flags, null bit set, data zero.
        if (ot_node_is_null(value)) {
            target->type = type;
            target->flags = static_cast<unsigned short>((flags & ~OT_FLAG_NULL) | OT_FLAG_NULL);
            target->data = 0;
        } else {
            ot_convert_item_to_simple(s, target, type);
        }
    }
}

}  // extern "C"

// The instances array must have at least count entries. A null entry is allowed and leaves its
// item null, so positions in the result match those in the input; a count of 0 gives an empty
// array.
OB_NARRAY* ot_object_array(obthis* s, unsigned long class_handle, OB_RTINST* const* instances, unsigned long count)
{
    constexpr unsigned short kNullObjectItem = 0x0C01;  // items of an array of objects start null
    if (!s)
        return nullptr;
    const auto item_class = static_cast<unsigned short>(class_handle >> 16);
    OB_NARRAY* array = ob_narray_create_dynamic(s, s->lvalue_pool, class_handle, kElementSize, kNullObjectItem, 0, 1,
                                                ob_array_item_init_callback);
    if (!array)
        return nullptr;
    if (count)
        ob_dynarray_grow(s, static_cast<OB_DYNARRAY*>(array->items), count, 0);
    for (unsigned long i = 0; i < count; ++i)
        if (auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i, false))) {
            // The node gets its class and null state before an instance is assigned, so the
            // assignment meets an initialised node.
            ot_init_data_node(s, node, item_class, kNullObjectItem);
            if (instances[i])
                ot_assign_lvalue_obinst(s, node, instances[i], 0);
        }
    return array;
}
