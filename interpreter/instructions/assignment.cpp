// Increment, compound assignment and assignment instructions. The variable is the node the lvalue
// entry addresses (lvalue mode 0) or the node its reference pack designates (modes 1 and 2; 2 also
// releases the pack). Integers wrap in their width and take the null bit of target or value; reals
// and doubles test for overflow (20525); decimals round to the variable's declared places;
// strings, blobs and times are taken over (copied when borrowed); objects, arrays and any values
// go through the assignment operations, the ancestor form checking the class (20523).
// Relies on the typed entry views of operands.h and the assignment and pack operations of the
// operators.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace qw::instructions;

namespace {

// The variable an instruction writes: the node the popped lvalue entry addresses (lvalue mode 0),
// or the node its reference pack designates. After the write the window layer hears of a field
// written through a pack, and a pack of mode 2 is released, also when the write raised an error.
class Target {
public:
    Target(obthis* s, const unsigned short* ins, const OT_STACK_ENTRY* lvalue) : s_(s)
    {
        void* p = ot_node_ptr(&lvalue->node);
        if (rt_operand(ins, 1) == 0) {
            node_ = static_cast<OT_DATA_NODE*>(p);
            return;
        }
        pack_ = static_cast<OT_REFPAK*>(p);
        release_ = rt_operand(ins, 1) == 2;
        node_ = ot_refpak_target(s, pack_);
    }
    ~Target()
    {
        if (!pack_)
            return;
        if (node_ && notify_)
            ot_refpak_written(s_, pack_);
        if (release_)
            ot_free_refpak(s_, pack_);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    OT_DATA_NODE* node() const { return node_; }
    OT_DATA_NODE* operator->() const { return node_; }
    operator OT_DATA_NODE*() const { return node_; }
    // The answer without a node: a pack whose field could not be reached has raised its error
    // and the routine goes on; a missing variable node ends it.
    long missing() const { return pack_ && !s_->halt ? 1 : 0; }
    unsigned short pack_group() const { return pack_ ? pack_->group_id : OB_NO_GROUP; }
    // An array written through a pack replaces the field's array without telling the window layer.
    void quiet() { notify_ = false; }

private:
    obthis* s_;
    OT_DATA_NODE* node_ = nullptr;
    OT_REFPAK* pack_ = nullptr;
    bool release_ = false;
    bool notify_ = true;
};

// 8- and 16-byte values of a variable, read where its data word points (zero without one).
template <class V>
V apart_value(obthis* s, OT_DATA_NODE* n)
{
    V v{};
    if (const void* p = ot_node_is_null(n) ? nullptr : ot_get_valptr(s, n))
        memcpy(&v, p, sizeof v);
    return v;
}

enum class Op { Add, Sub, Mul };

template <class V>
V apply(Op op, V a, V b)
{
    switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    default: return a * b;
    }
}

// ---- increment and decrement

template <class T>
long step_inline(obthis* s, const unsigned short* ins, int delta)
{
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    step_node<T>(n, delta);
    return 1;
}

template <class T>
long step_apart(obthis* s, const unsigned short* ins, int delta)
{
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    if (ot_node_is_null(n))
        return 1;
    if constexpr (std::is_same_v<T, Decimal>) {
        PSH_DEC one, r;
        ConvIntToDecimal(&one, static_cast<short>(delta));
        const PSH_DEC v = apart_value<PSH_DEC>(s, n);
        AddDecimal(&r, &v, &one);
        ot_assign_lvalue_dec(s, n, &r, 0);
    } else if constexpr (std::is_same_v<T, Double>) {
        ot_assign_lvalue_double(s, n, apart_value<double>(s, n) + delta, 0);
    } else {
        const auto v = static_cast<uint64_t>(apart_value<long long>(s, n));
        ot_assign_lvalue_longlong(s, n, static_cast<long long>(v + static_cast<uint64_t>(static_cast<long long>(delta))), 0);
    }
    return 1;
}

template <long(QWAPI* Step)(obthis*, OT_DATA_NODE*)>
long step_any(obthis* s, const unsigned short* ins)
{
    Target n(s, ins, ot_stack_pop(s));
    return n ? Step(s, n) : n.missing();
}

// ---- compound assignment

template <class T>
long compound_integer(obthis* s, const unsigned short* ins, Op op)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    using U = typename Unsigned<T>::U;
    const U r = apply(op, static_cast<U>(node_value<T>(n)), static_cast<U>(T::get(value)));
    set_node_value<T>(n, static_cast<typename T::V>(r));
    set_null_bit(n, ot_node_is_null(n) || is_null(value));
    return 1;
}

long compound_real(obthis* s, const unsigned short* ins, Op op)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    const bool null = ot_node_is_null(n) || is_null(value);
    const double r = null ? 0.0 : apply(op, static_cast<double>(node_value<Real>(n)), static_cast<double>(Real::get(value)));
    long answer = 1;
    if (!null && !(std::fabs(r) <= FLT_MAX) && !(answer = rt_error(s, kErrOverflow)))
        return 0;
    set_node_value<Real>(n, static_cast<float>(r));
    set_null_bit(n, null);
    return answer;
}

long compound_double(obthis* s, const unsigned short* ins, Op op)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    const bool null = ot_node_is_null(n) || is_null(value);
    const double r = null ? 0.0 : apply(op, apart_value<double>(s, n), Double::get(value));
    long answer = 1;
    if (!null && !(std::fabs(r) <= DBL_MAX) && !(answer = rt_error(s, kErrOverflow)))
        return 0;
    ot_assign_lvalue_double(s, n, r, null);
    return answer;
}

long compound_longlong(obthis* s, const unsigned short* ins, Op op)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    const bool null = ot_node_is_null(n) || is_null(value);
    const uint64_t r = null ? 0 : apply(op, static_cast<uint64_t>(apart_value<long long>(s, n)),
                                        static_cast<uint64_t>(Int64::get(value)));
    ot_assign_lvalue_longlong(s, n, static_cast<long long>(r), null);
    return 1;
}

long compound_decimal(obthis* s, const unsigned short* ins, Op op)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    if (ot_node_is_null(n) || is_null(value)) {
        ot_assign_lvalue_dec(s, n, nullptr, 1);
        return 1;
    }
    const PSH_DEC a = apart_value<PSH_DEC>(s, n), b = Decimal::get(value);
    PSH_DEC r;
    ZeroDecimal(&r);
    switch (op) {
    case Op::Add: AddDecimal(&r, &a, &b); break;
    case Op::Sub: SubtractDecimal(&r, &a, &b); break;
    case Op::Mul: MultiplyDecimal(&r, &a, &b); break;
    }
    ot_assign_lvalue_dec(s, n, &r, 0);
    return 1;
}

// ---- assignment

template <class T>
long assign_inline(obthis* s, const unsigned short* ins)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    assign_node<T>(n, value);
    return 1;
}

long assign_decimal(obthis* s, const unsigned short* ins)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    const PSH_DEC v = Decimal::get(value);
    ot_assign_lvalue_dec(s, n, &v, is_null(value));
    return 1;
}

template <class T>
long assign_eight(obthis* s, const unsigned short* ins)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    const typename T::V v = is_null(value) ? 0 : T::get(value);
    if constexpr (std::is_same_v<T, Double>)
        ot_assign_lvalue_double(s, n, v, is_null(value));
    else
        ot_assign_lvalue_longlong(s, n, v, is_null(value));
    return 1;
}

long assign_apart(obthis* s, const unsigned short* ins)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    ot_assign_lvalue_apart(s, n, &value->node);
    return 1;
}

long assign_array(obthis* s, const unsigned short* ins)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    n.quiet();
    ot_assign_lvalue_array(s, n, static_cast<OB_NARRAY*>(ot_node_ptr(&value->node)), 0);
    return 1;
}

long assign_object(obthis* s, const unsigned short* ins, bool checked)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    const OT_STACK_ENTRY* lvalue = ot_stack_pop(s);
    Target n(s, ins, lvalue);
    if (!n)
        return n.missing();
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&value->node));
    const unsigned short group_id = rt_operand(ins, 1) ? n.pack_group() : lvalue->group_id;
    if (checked || rt_operand(ins, 1)) {
        // A failed class check leaves the variable as it was; the error is pending.
        ot_assign_lvalue_obinst_checked(s, n, instance, is_null(value), group_id);
        return s->halt ? 0 : 1;
    }
    ot_assign_lvalue_obinst(s, n, instance, is_null(value));
    return 1;
}

long assign_any(obthis* s, const unsigned short* ins)
{
    const OT_STACK_ENTRY* value = ot_stack_pop(s);
    Target n(s, ins, ot_stack_pop(s));
    if (!n)
        return n.missing();
    OT_DATA_NODE copy = value->node;
    ot_assign_lvalue_any(s, n, &copy, rt_operand(ins, 2));
    return 1;
}

}  // namespace

#define QW_ASSIGN(name, body)                                                                              \
    long QWAPI name(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long) \
    {                                                                                                      \
        return body;                                                                                       \
    }

#define QW_STEPS(type, body)                                \
    QW_ASSIGN(sm_incr_##type, (body(s, ins, 1)))            \
    QW_ASSIGN(sm_decr_##type, (body(s, ins, -1)))
QW_STEPS(int, step_inline<Int16>)
QW_STEPS(uint, step_inline<UInt16>)
QW_STEPS(long, step_inline<Int32>)
QW_STEPS(ulong, step_inline<UInt32>)
QW_STEPS(float, step_inline<Real>)
QW_STEPS(longlong, step_apart<Int64>)
QW_STEPS(double, step_apart<Double>)
QW_STEPS(dec, step_apart<Decimal>)
QW_ASSIGN(sm_incr_any, step_any<ot_incr_any>(s, ins))
QW_ASSIGN(sm_decr_any, step_any<ot_decr_any>(s, ins))

#define QW_COMPOUNDS(type, body)                                        \
    QW_ASSIGN(sm_addassign_##type, (body(s, ins, Op::Add)))             \
    QW_ASSIGN(sm_subassign_##type, (body(s, ins, Op::Sub)))             \
    QW_ASSIGN(sm_multassign_##type, (body(s, ins, Op::Mul)))
QW_COMPOUNDS(int, compound_integer<Int16>)
QW_COMPOUNDS(uint, compound_integer<UInt16>)
QW_COMPOUNDS(long, compound_integer<Int32>)
QW_COMPOUNDS(ulong, compound_integer<UInt32>)
QW_COMPOUNDS(float, compound_real)
QW_COMPOUNDS(double, compound_double)
QW_COMPOUNDS(longlong, compound_longlong)
QW_COMPOUNDS(dec, compound_decimal)

QW_ASSIGN(sm_assign_int, assign_inline<Int16>(s, ins))
QW_ASSIGN(sm_assign_uint, assign_inline<UInt16>(s, ins))
QW_ASSIGN(sm_assign_enum, assign_inline<UInt16>(s, ins))
QW_ASSIGN(sm_assign_long, assign_inline<Int32>(s, ins))
QW_ASSIGN(sm_assign_ulong, assign_inline<UInt32>(s, ins))
QW_ASSIGN(sm_assign_float, assign_inline<Real>(s, ins))
QW_ASSIGN(sm_assign_dec, assign_decimal(s, ins))
QW_ASSIGN(sm_assign_double, assign_eight<Double>(s, ins))
QW_ASSIGN(sm_assign_longlong, assign_eight<Int64>(s, ins))
QW_ASSIGN(sm_assign_string, assign_apart(s, ins))
QW_ASSIGN(sm_assign_time, assign_apart(s, ins))
QW_ASSIGN(sm_assign_blob, assign_apart(s, ins))
QW_ASSIGN(sm_assign_array, assign_array(s, ins))
QW_ASSIGN(sm_assign_obinst, assign_object(s, ins, false))
QW_ASSIGN(sm_assign_ancestor, assign_object(s, ins, true))
QW_ASSIGN(sm_assign_any, assign_any(s, ins))
