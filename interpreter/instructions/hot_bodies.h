/* Inside the instruction families: the bodies of the instructions that every expression and loop
 * runs, written once and inlined both into their handlers and into the engine's fast loop, which
 * runs them without the call through the opcode table: integer arithmetic and comparisons, the
 * modulo of integers, an int made a long, conditional jumps, the long and the 16-bit constants,
 * pushes of a local variable as value or lvalue, and assignment and increment of a variable's own
 * node (lvalue mode 0). They work on a stack top held by reference, the session's or a copy the
 * fast loop keeps in a register.
 * Relies on the typed entry views of operands.h and the locals' lookup table of the running
 * routine instance. */
#ifndef QW_INTERPRETER_INSTRUCTIONS_HOT_BODIES_H
#define QW_INTERPRETER_INSTRUCTIONS_HOT_BODIES_H

#include "interpreter/instructions/operands.h"

#include <cstring>
#include <type_traits>

namespace qw::instructions {

// The relations, read either from two values or from the sign of a three-way answer.
struct Eq {
    template <class V> static bool of(V a, V b) { return a == b; }
    static bool sign(long c) { return c == 0; }
};
struct Ne {
    template <class V> static bool of(V a, V b) { return a != b; }
    static bool sign(long c) { return c != 0; }
};
struct Gt {
    template <class V> static bool of(V a, V b) { return a > b; }
    static bool sign(long c) { return c > 0; }
};
struct Lt {
    template <class V> static bool of(V a, V b) { return a < b; }
    static bool sign(long c) { return c < 0; }
};
struct Ge {
    template <class V> static bool of(V a, V b) { return a >= b; }
    static bool sign(long c) { return c >= 0; }
};
struct Le {
    template <class V> static bool of(V a, V b) { return a <= b; }
    static bool sign(long c) { return c <= 0; }
};

template <class T, class R>
inline long numeric(OT_STACK_ENTRY*& top)
{
    const OT_STACK_ENTRY* b = --top;
    OT_STACK_ENTRY* a = top - 1;
    set_boolean(a, R::of(T::get(a), T::get(b)), either_null(a, b));
    return 1;
}


// The integer operations on the operands' bits, computed unsigned so that they wrap.
struct Add {
    template <class U> static U apply(U a, U b) { return static_cast<U>(a + b); }
    static double apply(double a, double b) { return a + b; }
    static int dec(PSH_DEC* r, const PSH_DEC* a, const PSH_DEC* b) { return AddDecimal(r, a, b); }
};
struct Sub {
    template <class U> static U apply(U a, U b) { return static_cast<U>(a - b); }
    static double apply(double a, double b) { return a - b; }
    static int dec(PSH_DEC* r, const PSH_DEC* a, const PSH_DEC* b) { return SubtractDecimal(r, a, b); }
};
struct Mul {
    template <class U> static U apply(U a, U b) { return static_cast<U>(a * b); }
    static double apply(double a, double b) { return a * b; }
    static int dec(PSH_DEC* r, const PSH_DEC* a, const PSH_DEC* b) { return MultiplyDecimal(r, a, b); }
};
struct Div {
    static double apply(double a, double b) { return a / b; }
    static int dec(PSH_DEC* r, const PSH_DEC* a, const PSH_DEC* b) { return DivideDecimal(r, a, b); }
};

template <class T, class Op>
inline long integer_binary(OT_STACK_ENTRY*& top)
{
    using U = typename Unsigned<T>::U;
    const OT_STACK_ENTRY* b = --top;
    OT_STACK_ENTRY* a = top - 1;
    const U r = Op::apply(static_cast<U>(T::get(a)), static_cast<U>(T::get(b)));
    put<T>(a, static_cast<typename T::V>(r), either_null(a, b));
    return 1;
}


// Modulo, minimum and maximum: with a null operand the first keeps its value and gets the flag.
inline bool null_pair(OT_STACK_ENTRY* a, const OT_STACK_ENTRY* b)
{
    if (!either_null(a, b))
        return false;
    a->node.flags |= OT_FLAG_NULL;
    return true;
}

template <class T>
inline long modulo_integer(obthis* s, OT_STACK_ENTRY*& top)
{
    const OT_STACK_ENTRY* b = --top;
    OT_STACK_ENTRY* a = top - 1;
    if (null_pair(a, b))
        return 1;
    const typename T::V x = T::get(a), y = T::get(b);
    if (y == 0)
        return rt_error(s, kErrDivideByZero);
    // The most negative value mod -1 would trap the processor; the remainder is 0.
    const typename T::V r = (std::is_signed_v<typename T::V> && y == static_cast<typename T::V>(-1)) ? 0 : x % y;
    if constexpr (std::is_same_v<T, Int64>) {
        T::raw(a, r);  // type and flags of the first operand stay
        a->lvalue = 0;
    } else {
        put<T>(a, r, false);
    }
    return 1;
}


/* The same bodies on the session's stack, for the handlers. */
template <class T, class R>
inline long numeric(obthis* s) { return numeric<T, R>(s->stack_top); }
template <class T, class Op>
inline long integer_binary(obthis* s) { return integer_binary<T, Op>(s->stack_top); }
template <class T>
inline long modulo_integer(obthis* s) { return modulo_integer<T>(s, s->stack_top); }

// ---- a variable's own value node

// Written only when it changes: the next push of the variable reads the flags and the type as one
// word, which a 16-bit store of the flags just before would hold up until it was done.
// The flags read once and compared as a word (the null bit is the low one), which keeps the
// compiler from taking the two bits apart as bytes.
static_assert(OT_FLAG_NULL == 1, "the null bit is the flags' lowest");
inline void set_null_bit(OT_DATA_NODE* n, bool null)
{
    const unsigned flags = n->flags;
    if ((flags ^ static_cast<unsigned>(null)) & OT_FLAG_NULL)
        n->flags = static_cast<unsigned short>(flags ^ OT_FLAG_NULL);
}

// The null bit of the value's node given to the variable's (set_null_bit of its is_null).
inline void copy_null_bit(OT_DATA_NODE* n, const OT_DATA_NODE* value)
{
    const unsigned flags = n->flags;
    if ((flags ^ value->flags) & OT_FLAG_NULL)
        n->flags = static_cast<unsigned short>(flags ^ OT_FLAG_NULL);
}

// Views of a variable's node for the types held in the data word.
template <class T> typename T::V node_value(const OT_DATA_NODE* n);
template <> inline short node_value<Int16>(const OT_DATA_NODE* n) { return static_cast<short>(n->data & 0xFFFF); }
template <> inline unsigned short node_value<UInt16>(const OT_DATA_NODE* n) { return static_cast<unsigned short>(n->data & 0xFFFF); }
template <> inline long node_value<Int32>(const OT_DATA_NODE* n) { return static_cast<long>(n->data); }
template <> inline unsigned long node_value<UInt32>(const OT_DATA_NODE* n) { return n->data; }
template <> inline float node_value<Real>(const OT_DATA_NODE* n)
{
    float f;
    memcpy(&f, &n->data, sizeof f);
    return f;
}

template <class T>
inline void set_node_value(OT_DATA_NODE* n, typename T::V v)
{
    if constexpr (std::is_same_v<T, Real>)
        memcpy(&n->data, &v, sizeof v);
    else if constexpr (sizeof(typename T::V) == 2) {
        // Stored as the whole data word: the compiler would store the low half alone, and the
        // variable's next push, which reads the word whole, would wait for that store to finish.
        unsigned long word = (n->data & 0xFFFF0000ul) | static_cast<unsigned short>(v);
        asm("" : "+r"(word));
        n->data = word;
    } else
        n->data = static_cast<unsigned long>(v);
}


/* Increment of a 16- or 32-bit integer or a real in place (the null bit is not looked at). */
template <class T>
inline void step_node(OT_DATA_NODE* n, int delta)
{
    if constexpr (std::is_same_v<T, Real>) {
        set_node_value<T>(n, node_value<T>(n) + static_cast<float>(delta));
    } else {
        using U = typename Unsigned<T>::U;
        set_node_value<T>(n, static_cast<typename T::V>(static_cast<U>(static_cast<U>(node_value<T>(n)) + static_cast<U>(delta))));
    }
}

/* Assignment of a 16- or 32-bit value: the node takes the value and its null bit. */
template <class T>
inline void assign_node(OT_DATA_NODE* n, const OT_STACK_ENTRY* value)
{
    set_node_value<T>(n, T::get(value));
    copy_null_bit(n, &value->node);
}

// ---- jumps, constants, locals

/* Whether the conditional jumps jump on the popped boolean: SM_JUMPFALSE on false or null,
 * SM_JUMPTRUE only on a non-null low word of exactly 1. */
inline bool jumps_on_false(const OT_STACK_ENTRY* e) { return is_null(e) || low16(e) == 0; }
inline bool jumps_on_true(const OT_STACK_ENTRY* e) { return !is_null(e) && low16(e) == 1; }

inline long push_inline32(OT_STACK_ENTRY*& top, unsigned long value, unsigned short flags, unsigned short type)
{
    OT_STACK_ENTRY* e = top++;
    e->node.data = value;
    e->node.flags = flags;
    e->node.type = type;
    e->lvalue = 0;
    return 1;
}

/* A 16-bit constant (int, uint, boolean): only the low half of the data word is written. */
inline long push_inline16(OT_STACK_ENTRY*& top, unsigned short value, unsigned short type)
{
    OT_STACK_ENTRY* e = top++;
    e->node.data = (e->node.data & 0xFFFF0000ul) | value;
    e->node.flags = OT_FLAGS_INLINE16;
    e->node.type = type;
    e->lvalue = 0;
    return 1;
}

/* An int `down` entries below the top made a long (the null bit kept). */
inline void int_to_long(OT_STACK_ENTRY* top, unsigned long down)
{
    OT_STACK_ENTRY* e = top - down;
    const bool null = is_null(e);
    put<Int32>(e, static_cast<long>(Int16::get(e)), null);
}

/* The index-th entry's value node of a symbol block, or null. */
inline OT_DATA_NODE* entry_node(OB_SYMBLOCK* block, unsigned short index)
{
    if (!block || !block->lookup || index >= block->lookup->used)
        return nullptr;
    return reinterpret_cast<OT_DATA_NODE*>(&block->lookup->entries[index].data);
}

/* The group of the running routine, as the engine keeps it in the class handle. */
inline unsigned short routine_group_id(const obthis* s) { return static_cast<unsigned short>(s->class_handle & 0xFFFF); }

/* The locals of the running routine: their lookup entries and count, and the routine's group. */
struct LocalsView {
    OB_LOOKUP_ENTRY* entries = nullptr;
    unsigned long count = 0;
    unsigned short group_id = OB_NO_GROUP;
};
inline LocalsView locals_of(const obthis* s)
{
    LocalsView v;
    const OB_LOOKUP* l = s->routine_inst ? s->routine_inst->locals.lookup : nullptr;
    if (l && l->entries) {
        v.entries = l->entries;
        v.count = l->used;
    }
    v.group_id = routine_group_id(s);
    return v;
}

/* Outside mode 3: a local of the running routine as its value (the node copied) or as an lvalue
 * (the node's address, lvalue mark 1). 0 when there is no such local. */
inline long push_local(const LocalsView& locals, OT_STACK_ENTRY*& top, unsigned short index, bool lvalue)
{
    if (index >= locals.count)
        return 0;
    auto* n = reinterpret_cast<OT_DATA_NODE*>(&locals.entries[index].data);
    OT_STACK_ENTRY* e = top++;
    // The local's flags and type read as the half words an assignment writes (read as one word
    // just after such a write, they wait for it to reach the cache: at every turn of a loop that
    // assigns a local and pushes it again), and written into the entry as one word, which is how
    // a return or a copy reads the entry's again. Relaxed atomic reads, so that the two are not
    // made one read.
    e->node.data = n->data;
    const unsigned long flags_type = __atomic_load_n(&n->flags, __ATOMIC_RELAXED) |
                                     static_cast<unsigned long>(__atomic_load_n(&n->type, __ATOMIC_RELAXED)) << 16;
    memcpy(&e->node.flags, &flags_type, sizeof flags_type);
    e->group_id = locals.group_id;
    e->lvalue = 0;
    if (lvalue) {
        ot_node_set_ptr(&e->node, n);
        e->lvalue = 1;
    } else {
        ot_mark_borrowed_copy(&e->node);
    }
    return 1;
}

// ---- strings

/* The length of a text, read sixteen aligned bytes at a time where the processor has SSE2, else
 * four (the C library here reads one byte at a time); an aligned block never reaches past the page
 * its first byte lies in (string_copy.cpp). */
size_t text_length(const char* text);

/* The length of the text an entry holds, -1 when it is null or holds none. */
inline long string_length(obthis* s, OT_STACK_ENTRY* e)
{
    if (is_null(e) || !e->node.data)
        return -1;
    const char* text = static_cast<const char*>(ot_get_valptr(s, &e->node));
    return text ? static_cast<long>(text_length(text)) : -1;
}

/* "s = s + constant" on a string variable's own node in one step: what the lvalue and value
 * pushes, the push of the pool's string, SM_CAT_STRING, SM_POP_POP and SM_ASSIGN_STRING 0 leave,
 * the join in the result slot included. False, with nothing changed, for what the instructions
 * themselves must meet: a null variable, a constant not in the pool, a join too long or not
 * made. */
bool append_constant_string(obthis* s, OT_DATA_NODE* n, unsigned long index, OT_STACK_ENTRY* result);

}  // namespace qw::instructions

#endif
