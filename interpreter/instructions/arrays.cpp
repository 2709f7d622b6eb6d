// Array instructions: subscripts turned into flat item indices with their bound checks, items
// fetched as values (plain, typed into the entry's inline area, of any type), as lvalues and as
// reference packs, the bounds of a dimension, array literals, and the conversions of an array
// entry in place between bounded and unbounded forms and from an any.
//
// A flat index is pushed as a ulong; -1 (or the null flag) means there is no item. The checked
// fetches compare the index with the item count, the bound instructions with the declared
// bounds; the unchecked ones trust the index (an unbounded array grows to it).
// Relies on the array records and their item access, the array conversions and reference packs of
// the operators, and value storage for the copies an entry owns.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/array_bodies.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using namespace qw::instructions;

constexpr long kErrBounds = 20503;
constexpr long kErrNullSubscript = 20508;
constexpr long kErrBadSubscript = 20566;
constexpr long kErrNotAnArray = 20579;
constexpr unsigned short kElementSize = sizeof(OT_DATA_NODE);

// ---- flat indices

// The one-dimensional forms; `upper` is checked when given.
long one_dimension(obthis* s, const long* upper)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    if (subscript_in_bounds(e, upper))
        return 1;
    if (is_null(e)) {
        put_index(e, kNoItem, true);
        return rt_error(s, kErrNullSubscript);
    }
    put_index(e, kNoItem, false);
    return rt_error(s, kErrBounds);
}

// ---- item fetches

// The popped index and the array entry below it, which takes the result.
struct Fetch {
    OT_STACK_ENTRY* entry;
    OB_NARRAY* array = nullptr;
    unsigned long index = kNoItem;

    explicit Fetch(obthis* s)
    {
        const OT_STACK_ENTRY* i = ot_stack_pop(s);
        entry = ot_stack_top(s, 1);
        if (!is_null(i))
            index = i->node.data;
        array = static_cast<OB_NARRAY*>(ot_node_ptr(&entry->node));
    }
    bool has_item() const { return index != kNoItem && array; }
    bool in_count() const { return array && index < ob_narray_item_count(array); }
};

// The no-item value: the array entry itself, not an array, null.
void no_item(OT_STACK_ENTRY* e)
{
    e->node.flags = static_cast<unsigned short>((e->node.flags & ~OT_FLAG_ARRAY) | OT_FLAG_NULL);
    e->lvalue = 0;
}

template <class T>
void typed_zero(OT_STACK_ENTRY* e)
{
    const typename T::V zero{};
    put<T>(e, zero, true);
}

template <>
void typed_zero<Decimal>(OT_STACK_ENTRY* e)
{
    put<Decimal>(e, zero_decimal(), true);
}

// The item's value (zero when null) into the entry's inline area.
template <class T>
void typed_item(obthis* s, OT_STACK_ENTRY* e, OT_DATA_NODE* item)
{
    const bool null = ot_node_is_null(item);
    typename T::V value{};
    if constexpr (std::is_same_v<T, Decimal>)
        value = zero_decimal();
    if (!null)
        if (const void* p = ot_get_valptr(s, item))
            memcpy(&value, p, sizeof value);
    put<T>(e, value, null);
}

// The item of the fetch, or null: past the end of a bounded array is the bound error.
OT_DATA_NODE* item_of(obthis* s, const Fetch& f)
{
    return f.has_item() ? ot_array_index(s, f.array, f.index) : nullptr;
}

// A missing item of a bounded array raises 20503; the answer is the error's.
long missing(obthis* s, const Fetch& f)
{
    return f.has_item() ? rt_error(s, kErrBounds) : 1;
}

long index_plain(obthis* s, bool checked)
{
    Fetch f(s);
    if (checked && f.has_item() && !f.in_count()) {
        no_item(f.entry);
        return rt_error(s, kErrBounds);
    }
    OT_DATA_NODE* item = item_of(s, f);
    if (!item) {
        no_item(f.entry);
        return missing(s, f);
    }
    put_item_value(f.entry, item);
    return 1;
}

template <class T>
long index_typed(obthis* s, bool checked)
{
    Fetch f(s);
    if (checked && f.has_item() && !f.in_count()) {
        typed_zero<T>(f.entry);
        return rt_error(s, kErrBounds);
    }
    OT_DATA_NODE* item = item_of(s, f);
    if (!item) {
        typed_zero<T>(f.entry);
        return missing(s, f);
    }
    typed_item<T>(s, f.entry, item);
    return 1;
}

bool inline_typed(unsigned short type)
{
    return type == OT_TYPE_DOUBLE || type == OT_TYPE_LONGLONG || type == OT_TYPE_DEC;
}

// The no-item value of an any fetch: a typed null for an array of double, longlong or decimal.
void any_no_item(obthis* s, OT_STACK_ENTRY* e)
{
    switch (e->node.type) {
    case OT_TYPE_DOUBLE: typed_zero<Double>(e); break;
    case OT_TYPE_LONGLONG: typed_zero<Int64>(e); break;
    case OT_TYPE_DEC: typed_zero<Decimal>(e); break;
    default:
        no_item(e);
        ot_copy_stack_value(s, 1);
        break;
    }
}

long index_any(obthis* s, bool checked)
{
    Fetch f(s);
    if (checked && f.has_item() && !f.in_count()) {
        any_no_item(s, f.entry);
        return rt_error(s, kErrBounds);
    }
    OT_DATA_NODE* item = item_of(s, f);
    if (!item) {
        any_no_item(s, f.entry);
        return missing(s, f);
    }
    if (!ot_node_is_array(item) && inline_typed(item->type)) {
        switch (item->type) {
        case OT_TYPE_DOUBLE: typed_item<Double>(s, f.entry, item); break;
        case OT_TYPE_LONGLONG: typed_item<Int64>(s, f.entry, item); break;
        default: typed_item<Decimal>(s, f.entry, item); break;
        }
        return 1;
    }
    // Any other item gets a copy the entry owns, independent of the array.
    f.entry->node = *item;
    f.entry->lvalue = 0;
    ot_copy_stack_value(s, 1);
    return 1;
}

// ---- bounds of a dimension

// The popped dimension (1 when not given) and the array value below it, which takes the result.
struct BoundQuery {
    OT_STACK_ENTRY* entry;
    long dimension = 1;
    bool null_dimension = false;

    BoundQuery(obthis* s, const unsigned short* ins)
    {
        if (rt_operand(ins, 1) == 2) {
            const OT_STACK_ENTRY* d = ot_stack_pop(s);
            null_dimension = is_null(d);
            dimension = static_cast<short>(d->node.data & 0xFFFF);
        }
        entry = ot_stack_top(s, 1);
    }
    void answer(long value, bool null)
    {
        put<Int32>(entry, value, null);
        entry->group_id = OB_NO_GROUP;
    }
};

// ---- array lists

unsigned long element_handle(obthis* s, unsigned short type)
{
    return (static_cast<unsigned long>(type) << 16) | (s->current_group ? s->current_group_id : OB_NO_GROUP);
}

// Item i takes the popped value, converted to the element type.
void fill_item(obthis* s, OT_DATA_NODE* item, unsigned short type, unsigned short flags, const OT_STACK_ENTRY* value)
{
    ot_init_data_node(s, item, type, flags);
    OT_DATA_NODE copy = value->node;
    ot_copy_node_value(s, value->group_id, &copy, 1, 0, 0);
    // A value held in the entry's own inline area needs a block of its own.
    if (ot_node_ptr(&copy) == value->inline_area)
        ot_dup_node_data(s, &copy);
    ot_assign_converted(s, item, &copy);
    if (ot_type_is_class(item->type) && ot_node_style(item) == OT_STYLE_APART && item->data && !ot_node_is_array(item))
        static_cast<OB_RTINST*>(ot_node_ptr(item))->addReference(&item->data, 1, "otarray", 1);
}

void push_array(obthis* s, OB_NARRAY* array, unsigned short type, unsigned short item_flags)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    ot_node_set_ptr(&e->node, array);
    e->node.flags = static_cast<unsigned short>((item_flags & ~0x1000u) | 0x0C00u | OT_FLAG_ARRAY);
    e->node.type = type;
    e->group_id = s->current_group ? s->current_group_id : OB_NO_GROUP;
    e->lvalue = 0;
}

// ---- transforms

// The bounds popped for a bounded form: 2 x dimensions values, the first dimension's lower bound on
// top; none for dimension count 0, which means one dimension 1 to the item count.
std::vector<OB_ARRAY_BOUND> pop_bounds(obthis* s, unsigned short dimensions, unsigned long count)
{
    std::vector<OB_ARRAY_BOUND> bounds;
    if (dimensions == 0) {
        bounds.push_back({1, static_cast<long>(count)});
        return bounds;
    }
    for (unsigned short d = 0; d < dimensions; ++d) {
        const long lower = static_cast<long>(ot_stack_pop(s)->node.data);
        const long upper = static_cast<long>(ot_stack_pop(s)->node.data);
        bounds.push_back({lower, upper});
    }
    return bounds;
}

OB_NARRAY* array_of(const OT_STACK_ENTRY* e) { return static_cast<OB_NARRAY*>(ot_node_ptr(&e->node)); }

}  // namespace

long QWAPI sm_calc_unbounded_array_bound(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return one_dimension(s, nullptr);
}

long QWAPI sm_calc_simple_array_bound(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const long upper = static_cast<long>(rt_operand32(ins, 1));
    return one_dimension(s, &upper);
}

long QWAPI sm_calc_complex_array_bound(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const long stride = static_cast<long>(rt_operand32(ins, 1));
    const bool accumulate = rt_operand(ins, 3) != 0;
    const long upper = signed_value(ot_stack_pop(s));
    const long lower = signed_value(ot_stack_pop(s));
    const OT_STACK_ENTRY* sub = ot_stack_pop(s);
    const bool sub_null = is_null(sub);
    const long subscript = signed_value(sub);
    unsigned long sum = 0;
    if (accumulate) {
        const OT_STACK_ENTRY* acc = ot_stack_pop(s);
        // An earlier dimension found no item: that stays the answer.
        if (is_null(acc) || acc->node.data == kNoItem) {
            ot_stack_push(s);
            return 1;
        }
        sum = acc->node.data;
    }
    OT_STACK_ENTRY* e = ot_stack_push(s);
    if (sub_null) {
        put_index(e, kNoItem, true);
        return rt_error(s, kErrNullSubscript);
    }
    if (subscript < lower || subscript > upper) {
        put_index(e, kNoItem, false);
        return rt_error(s, kErrBounds);
    }
    put_index(e, sum + static_cast<unsigned long>(stride) * static_cast<unsigned long>(subscript - lower), false);
    return 1;
}

long QWAPI sm_array_bound_info(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    put<Int32>(ot_stack_push(s), static_cast<long>(rt_operand32(ins, 3)), false);
    put<Int32>(ot_stack_push(s), static_cast<long>(rt_operand32(ins, 1)), false);
    return 1;
}

long QWAPI sm_index(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_plain(s, false);
}

long QWAPI sm_index_err_chk(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_plain(s, true);
}

long QWAPI sm_index_double(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_typed<Double>(s, false);
}

long QWAPI sm_index_err_chk_dbl(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_typed<Double>(s, true);
}

long QWAPI sm_index_longlong(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_typed<Int64>(s, false);
}

long QWAPI sm_index_err_chk_longlong(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_typed<Int64>(s, true);
}

long QWAPI sm_index_dec(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_typed<Decimal>(s, false);
}

long QWAPI sm_index_err_chk_dec(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_typed<Decimal>(s, true);
}

long QWAPI sm_index_any(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_any(s, false);
}

long QWAPI sm_index_err_chk_any(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return index_any(s, true);
}

long QWAPI sm_index_lv(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    Fetch f(s);
    OT_DATA_NODE* item = item_of(s, f);
    if (!item) {
        no_item(f.entry);
        ot_node_set_ptr(&f.entry->node, f.entry);
        f.entry->lvalue = 1;
        return missing(s, f);
    }
    put_item_lvalue(f.entry, item);
    return 1;
}

long QWAPI sm_index_rp(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    Fetch f(s);
    OT_DATA_NODE* item = item_of(s, f);
    if (!item) {
        rt_error(s, kErrBadSubscript);
        return 0;
    }
    OT_REFPAK* pack = ot_build_simple_refpak(s, item, ob_narray_group_id(f.array));
    if (!pack)
        return 0;
    ot_node_set_ptr(&f.entry->node, pack);
    f.entry->node.flags = static_cast<unsigned short>((pack->flags & 0xFF3F) | OT_PASS_BYREF);
    f.entry->node.type = pack->type;
    f.entry->group_id = pack->group_id;
    f.entry->lvalue = 1;
    return 1;
}

long QWAPI sm_lowerbound(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    BoundQuery q(s, ins);
    if (!ot_node_is_array(&q.entry->node)) {
        q.answer(0, true);
        return _rt_formatted_error(s, kErrNotAnArray, "lowerbound");
    }
    OB_NARRAY* a = array_of(q.entry);
    if (is_null(q.entry) || q.null_dimension) {
        q.answer(0, true);
    } else if (!a) {
        q.answer(1, false);  // no storage yet: an array counts from 1
    } else if (q.dimension < 1 || q.dimension > a->dimensions) {
        q.answer(-1, false);
    } else {
        q.answer(a->kind == OB_NARRAY_DYNAMIC ? 1 : a->bounds[q.dimension - 1].lower, false);
    }
    return 1;
}

long QWAPI sm_upperbound(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    BoundQuery q(s, ins);
    if (!ot_node_is_array(&q.entry->node)) {
        q.answer(-1, is_null(q.entry) || q.null_dimension);
        return 1;
    }
    OB_NARRAY* a = array_of(q.entry);
    if (is_null(q.entry) || q.null_dimension)
        q.answer(0, true);
    else if (!a)
        q.answer(0, false);
    else if (a->kind == OB_NARRAY_DYNAMIC)
        q.answer(q.dimension == 1 ? static_cast<long>(ob_narray_item_count(a)) : -1, false);
    else if (q.dimension < 1 || q.dimension > a->dimensions)
        q.answer(-1, false);
    else
        q.answer(a->bounds[q.dimension - 1].upper, false);
    return 1;
}

long QWAPI sm_build_unbounded_arraylist(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const unsigned short type = rt_operand(ins, 1), flags = rt_operand(ins, 2);
    const unsigned long count = rt_operand(ins, 3);
    OB_NARRAY* array = ob_narray_create_dynamic(s, s->lvalue_pool, element_handle(s, type), kElementSize, flags, 0, 1,
                                                ob_array_item_init_callback);
    if (!array)
        return 0;
    if (count)
        ob_dynarray_grow(s, static_cast<OB_DYNARRAY*>(array->items), count, 0);
    for (unsigned long i = count; i > 0; --i) {
        const OT_STACK_ENTRY* value = ot_stack_pop(s);
        if (auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i - 1, false)))
            fill_item(s, item, type, flags, value);
    }
    push_array(s, array, type, flags);
    return 1;
}

long QWAPI sm_build_bounded_arraylist(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const unsigned short type = rt_operand(ins, 1), flags = rt_operand(ins, 2);
    unsigned long pushed = rt_operand(ins, 3);
    const unsigned long size = rt_operand32(ins, 4);
    const OB_ARRAY_BOUND bounds = {1, static_cast<long>(size)};
    OB_NARRAY* array = ob_narray_create_static(s, s->lvalue_pool, size, element_handle(s, type), kElementSize, 1,
                                               &bounds, flags, 0, 1, nullptr);
    if (!array)
        return 0;
    // Values beyond the size are dropped unread, the topmost first.
    for (; pushed > size; --pushed)
        ot_stack_pop(s);
    for (unsigned long i = size; i > pushed; --i)
        if (auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i - 1, false))) {
            ot_init_data_node(s, item, type, flags);
            ot_init_var_value(s, s->current_group, item);
        }
    for (unsigned long i = pushed; i > 0; --i) {
        const OT_STACK_ENTRY* value = ot_stack_pop(s);
        if (auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, i - 1, false)))
            fill_item(s, item, type, flags, value);
    }
    push_array(s, array, type, flags);
    return 1;
}

long QWAPI sm_transform_bounded_to_bounded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*,
                                           unsigned long)
{
    const unsigned short type = rt_operand(ins, 1), dimensions = rt_operand(ins, 2);
    const unsigned long count = rt_operand32(ins, 3);
    const std::vector<OB_ARRAY_BOUND> bounds = pop_bounds(s, dimensions, count);
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    ot_node_set_ptr(&e->node, ot_convert_bounded_to_bounded(s, array_of(e), type, count,
                                                            dimensions ? dimensions : 1, bounds.data(),
                                                            rt_operand(ins, 5)));
    e->lvalue = 0;
    return 1;
}

long QWAPI sm_transform_bounded_to_unbounded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*,
                                             unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    ot_node_set_ptr(&e->node, ot_convert_bounded_to_unbounded(s, array_of(e), rt_operand(ins, 1)));
    return 1;
}

long QWAPI sm_transform_unbounded_to_bounded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*,
                                             unsigned long)
{
    const unsigned short type = rt_operand(ins, 1), dimensions = rt_operand(ins, 2);
    const unsigned long count = rt_operand32(ins, 3);
    const std::vector<OB_ARRAY_BOUND> bounds = pop_bounds(s, dimensions, count);
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    ot_node_set_ptr(&e->node, ot_convert_unbounded_to_bounded(s, array_of(e), type, count, dimensions ? dimensions : 1,
                                                              bounds.data()));
    e->lvalue = 0;
    return 1;
}

long QWAPI sm_transform_unbounded_to_unbounded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*,
                                               unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    ot_node_set_ptr(&e->node, ot_convert_unbounded_to_unbounded(s, array_of(e), rt_operand(ins, 1)));
    return 1;
}

long QWAPI sm_transform_any_to_bounded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const unsigned short type = rt_operand(ins, 1), dimensions = rt_operand(ins, 2);
    const unsigned long count = rt_operand32(ins, 3);
    const std::vector<OB_ARRAY_BOUND> bounds = pop_bounds(s, dimensions, count);
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    OB_NARRAY* result =
        ot_convert_any_to_bounded(s, &e->node, type, count, dimensions ? dimensions : 1, bounds.data());
    if (!result)
        return 0;
    ot_node_set_ptr(&e->node, result);
    e->lvalue = 0;
    return 1;
}

long QWAPI sm_transform_any_to_unbounded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*,
                                         unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, 1);
    OB_NARRAY* result = ot_convert_any_to_unbounded(s, &e->node, rt_operand(ins, 1));
    if (!result)
        return 0;
    ot_node_set_ptr(&e->node, result);
    return 1;
}
