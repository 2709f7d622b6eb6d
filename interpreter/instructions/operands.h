/* Inside the instruction families: reading and writing the value-stack entries that several
 * families share (the typed views of an entry's value, the null bit, a boolean result, the
 * result flags of each simple type) and the runtime errors the families raise.
 * Relies on the stack entry layout of the engine: int, uint, boolean, char and enumerations in the
 * low 16 bits of the data word, long, ulong and real in the data word, double, longlong and
 * decimal in the entry's inline area. */
#ifndef QW_INTERPRETER_INSTRUCTIONS_OPERANDS_H
#define QW_INTERPRETER_INSTRUCTIONS_OPERANDS_H

#include "interpreter/interpreter.h"

#include <cstdint>
#include <cstring>

namespace qw::instructions {

/* Message ids of the errors the instruction families raise themselves. */
constexpr long kErrDivideByZero = 20501;   // "Divide by zero"
constexpr long kErrNegativeInFunction = 20505;  // "Negative value encountered in function"
constexpr long kErrOverflow = 20525;       // "Double or Real expression has overflowed"
constexpr long kErrNegativePower = 20527;  // "Cannot take a negative to a non-integer power"

/* The constant at the pool index of the instruction's operands 1 and 2. The code was checked
 * against its pools when it was read, so a constant that is not there means the running routine's
 * group (or its pool) has gone: the engine's error 25010 is raised, as for code it cannot run, and
 * null answered; the instruction then ends the routine whatever the error's handling answered,
 * since nothing can stand in the constant's place. */
const void* pool_constant(obthis* s, const unsigned short* ins);

inline unsigned short low16(const OT_STACK_ENTRY* e) { return static_cast<unsigned short>(e->node.data & 0xFFFF); }
inline bool is_null(const OT_STACK_ENTRY* e) { return ot_node_is_null(&e->node); }
inline bool either_null(const OT_STACK_ENTRY* a, const OT_STACK_ENTRY* b) { return is_null(a) || is_null(b); }

/* The entry becomes a 16-bit boolean rvalue. */
inline void set_boolean(OT_STACK_ENTRY* e, bool value, bool null)
{
    e->node.data = value ? 1 : 0;
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0));
    e->node.type = OT_TYPE_BOOL;
    e->lvalue = 0;
}

/* Typed views of an entry's value, one per simple numeric type: the C type, the type code, the
 * result flags, and how the value is read from and written to an entry. Writing makes the entry
 * an rvalue of the type (null bit as given); the group id is left alone. */
struct Int16 {
    using V = short;
    static constexpr unsigned short type = OT_TYPE_INT, flags = OT_FLAGS_INLINE16;
    static V get(const OT_STACK_ENTRY* e) { return static_cast<short>(low16(e)); }
    static void raw(OT_STACK_ENTRY* e, V v) { e->node.data = static_cast<unsigned short>(v); }
};
struct UInt16 {
    using V = unsigned short;
    static constexpr unsigned short type = OT_TYPE_UINT, flags = OT_FLAGS_INLINE16;
    static V get(const OT_STACK_ENTRY* e) { return low16(e); }
    static void raw(OT_STACK_ENTRY* e, V v) { e->node.data = v; }
};
struct Int32 {
    using V = long;
    static constexpr unsigned short type = OT_TYPE_LONG, flags = OT_FLAGS_INLINE32;
    static V get(const OT_STACK_ENTRY* e) { return static_cast<long>(e->node.data); }
    static void raw(OT_STACK_ENTRY* e, V v) { e->node.data = static_cast<unsigned long>(v); }
};
struct UInt32 {
    using V = unsigned long;
    static constexpr unsigned short type = OT_TYPE_ULONG, flags = OT_FLAGS_INLINE32;
    static V get(const OT_STACK_ENTRY* e) { return e->node.data; }
    static void raw(OT_STACK_ENTRY* e, V v) { e->node.data = v; }
};
struct Int64 {
    using V = long long;
    static constexpr unsigned short type = OT_TYPE_LONGLONG, flags = OT_FLAGS_APART;
    static V get(const OT_STACK_ENTRY* e)
    {
        V v;
        memcpy(&v, e->inline_area, sizeof v);
        return v;
    }
    static void raw(OT_STACK_ENTRY* e, V v)
    {
        memcpy(e->inline_area, &v, sizeof v);
        ot_node_set_ptr(&e->node, e->inline_area);
    }
};
struct Real {
    using V = float;
    static constexpr unsigned short type = OT_TYPE_REAL, flags = OT_FLAGS_REAL;
    static V get(const OT_STACK_ENTRY* e)
    {
        V v;
        memcpy(&v, &e->node.data, sizeof v);
        return v;
    }
    static void raw(OT_STACK_ENTRY* e, V v) { memcpy(&e->node.data, &v, sizeof v); }
};
struct Double {
    using V = double;
    static constexpr unsigned short type = OT_TYPE_DOUBLE, flags = OT_FLAGS_APART;
    static V get(const OT_STACK_ENTRY* e)
    {
        V v;
        memcpy(&v, e->inline_area, sizeof v);
        return v;
    }
    static void raw(OT_STACK_ENTRY* e, V v)
    {
        memcpy(e->inline_area, &v, sizeof v);
        ot_node_set_ptr(&e->node, e->inline_area);
    }
};
struct Decimal {
    using V = PSH_DEC;
    static constexpr unsigned short type = OT_TYPE_DEC, flags = OT_FLAGS_APART;
    static V get(const OT_STACK_ENTRY* e)
    {
        V v;
        memcpy(&v, e->inline_area, sizeof v);
        return v;
    }
    static void raw(OT_STACK_ENTRY* e, const V& v)
    {
        memcpy(e->inline_area, &v, sizeof v);
        ot_node_set_ptr(&e->node, e->inline_area);
    }
};

/* Writes a result of type T into the entry. */
template <class T>
inline void put(OT_STACK_ENTRY* e, const typename T::V& v, bool null)
{
    T::raw(e, v);
    e->node.flags = static_cast<unsigned short>(T::flags | (null ? OT_FLAG_NULL : 0));
    e->node.type = T::type;
    e->lvalue = 0;
}

/* The unsigned type of each integer width, in which the families compute so that results wrap. */
template <class T> struct Unsigned;
template <> struct Unsigned<Int16> { using U = uint16_t; };
template <> struct Unsigned<UInt16> { using U = uint16_t; };
template <> struct Unsigned<Int32> { using U = uint32_t; };
template <> struct Unsigned<UInt32> { using U = uint32_t; };
template <> struct Unsigned<Int64> { using U = uint64_t; };

/* A double truncated toward zero to a 64-bit integer, explicitly where C++ leaves it undefined:
 * out of range and NaN give the most negative value, as the processor's conversion does. */
inline long long to_int64(double x)
{
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<long long>(x);
}

/* An integer value kept to the low bits of type T's width. */
template <class T>
inline typename T::V low_bits(long long v)
{
    return static_cast<typename T::V>(static_cast<typename Unsigned<T>::U>(static_cast<uint64_t>(v)));
}

/* A zero decimal. */
inline PSH_DEC zero_decimal()
{
    PSH_DEC d;
    ZeroDecimal(&d);
    return d;
}

/* The _ANY instructions hand their operands to an operator on the any type, with the left entry's
 * node as the result. A failing operator ends the routine, the stack top left below the result
 * entry. A double, longlong or decimal result is also copied into the entry's inline area, where
 * the typed instructions read it; the data word keeps addressing the operator's value. */
typedef long(QWAPI* AnyBinary)(obthis*, OT_DATA_NODE*, OT_DATA_NODE*, OT_DATA_NODE*);
typedef long(QWAPI* AnyUnary)(obthis*, OT_DATA_NODE*, OT_DATA_NODE*);

inline void mirror_inline(OT_STACK_ENTRY* e)
{
    const OT_DATA_NODE& n = e->node;
    if (ot_node_is_array(&n) || !n.data || reinterpret_cast<void*>(n.data) == e->inline_area)
        return;
    const size_t bytes = n.type == OT_TYPE_DEC ? sizeof(PSH_DEC)
                         : n.type == OT_TYPE_DOUBLE || n.type == OT_TYPE_LONGLONG ? 8
                                                                                   : 0;
    if (bytes)
        memcpy(e->inline_area, reinterpret_cast<const void*>(n.data), bytes);
}

template <AnyBinary F>
long any_binary(obthis* s)
{
    OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_pop(s);
    if (F(s, &a->node, &a->node, &b->node) != 1)
        return 0;
    mirror_inline(ot_stack_push(s));
    return 1;
}

template <AnyUnary F>
long any_unary(obthis* s)
{
    OT_STACK_ENTRY* a = ot_stack_pop(s);
    if (F(s, &a->node, &a->node) != 1)
        return 0;
    mirror_inline(ot_stack_push(s));
    return 1;
}

}  // namespace qw::instructions

#endif
