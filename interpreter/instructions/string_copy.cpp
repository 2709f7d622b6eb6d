// String and copy instructions: joining two strings or blobs into the engine's result slot, the
// duplicate of an lvalue's current value for compound operations, and the copies that give a
// stack entry its own value before it is stored (constant forms always, lvalue and expression
// forms unless the entry is null or has no value). Copies come from the session's lvalue sub-pool.
// Relies on the typed entry views of operands.h, value storage and strings (ot_string_cat,
// ot_binary_cat, ot_get_valptr) and the object manager's value allocations.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <cstring>
#include <type_traits>

using namespace qw::instructions;

namespace qw::instructions {

namespace {

// The zero bytes of the aligned 16-byte block, one bit each. The SSE2 instructions are written out:
// with SSE2 arithmetic on, a vector value in the C++ code makes the compiler give the function a
// frame pointer for a stack realignment it then never does, and the length of a short text took
// half as long again as in a build without it.
[[gnu::target("sse2"), gnu::always_inline]] inline unsigned zero_bytes(const char* block)
{
    unsigned found;
    asm("pxor %%xmm0, %%xmm0\n\tpcmpeqb %1, %%xmm0\n\tpmovmskb %%xmm0, %0"
        : "=r"(found)
        : "m"(*reinterpret_cast<const char(*)[16]>(block))
        : "xmm0");
    return found;
}

// The first block is the aligned one the text starts in, its bytes before the text left out of
// the answer.
[[gnu::target("sse2")]] inline size_t text_length_sse2(const char* text)
{
    const unsigned skip = static_cast<unsigned>(reinterpret_cast<uintptr_t>(text) & 15);
    const char* block = text - skip;
    unsigned found = zero_bytes(block) >> skip;
    if (found)
        return static_cast<size_t>(__builtin_ctz(found));
    for (;;) {
        block += 16;
        if ((found = zero_bytes(block)))
            return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
    }
}

#ifndef __SSE2__
// A build whose arithmetic does not need SSE2 asks the processor.
bool has_sse2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
const bool g_texts_by_sse2 = has_sse2();

size_t text_length_by_words(const char* text)
{
    const char* p = text;
    for (; reinterpret_cast<uintptr_t>(p) & 3; ++p)
        if (!*p)
            return static_cast<size_t>(p - text);
    for (;; p += 4) {
        uint32_t w;
        memcpy(&w, p, sizeof w);
        if ((w - 0x01010101u) & ~w & 0x80808080u)
            break;
    }
    while (*p)
        ++p;
    return static_cast<size_t>(p - text);
}
#endif

}  // namespace

#ifdef __SSE2__
size_t text_length(const char* text) { return text_length_sse2(text); }
#else
size_t text_length(const char* text)
{
    return g_texts_by_sse2 ? text_length_sse2(text) : text_length_by_words(text);
}
#endif

}  // namespace qw::instructions

namespace {

constexpr long kErrStringTooLong = 20516;  // "Maximum string size exceeded"
constexpr unsigned long long kLongestJoin = 4294967294ull;
constexpr size_t kMostRoom = 64 * 1024;  // the most room an appended text's block is given beyond its join
constexpr size_t kTimeBytes = sizeof(PSH_TIME);

OT_STACK_ENTRY* at_depth(obthis* s, const unsigned short* ins) { return ot_stack_top(s, rt_operand(ins, 1)); }

void set_result(obthis* s, OT_STACK_ENTRY* result, void* data, unsigned short type, bool null)
{
    ot_node_set_ptr(&result->node, data);
    result->node.flags = static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0));
    result->node.type = type;
    result->group_id = rt_current_group_id(s);
    result->lvalue = OT_ENTRY_TEMPORARY;
}

// The entry's own copy of its inline 8- or 16-byte value.
template <class T>
void copy_inline(obthis* s, OT_STACK_ENTRY* e, size_t bytes)
{
    void* copy = nullptr;
    if constexpr (std::is_same_v<T, Double>)
        copy = ob_alloc_double(s);
    else if constexpr (std::is_same_v<T, Int64>)
        copy = ob_alloc_longlong(s);
    else
        copy = ob_alloc_dec(s);
    if (!copy)
        return;
    memcpy(copy, e->inline_area, bytes);
    ot_node_set_ptr(&e->node, copy);
    e->node.flags = OT_FLAGS_APART;
    e->node.type = T::type;
}

template <class T>
long copy_constant_inline(obthis* s, const unsigned short* ins)
{
    copy_inline<T>(s, at_depth(s, ins), sizeof(typename T::V));
    return 1;
}

template <class T>
long copy_value_inline(obthis* s, const unsigned short* ins)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (!is_null(e))
        copy_inline<T>(s, e, sizeof(typename T::V));
    return 1;
}

// A date, time, datetime or string copied from where the node designates (the pool included).
void copy_apart(obthis* s, OT_STACK_ENTRY* e, unsigned short type)
{
    const void* value = ot_get_valptr(s, &e->node);
    void* copy = nullptr;
    if (type == OT_TYPE_STRING) {
        copy = ob_pool_strdup(s, value ? static_cast<const char*>(value) : "", s->lvalue_pool);
    } else if (value) {
        auto* t = ob_alloc_time(s);
        if (t)
            memcpy(t, value, kTimeBytes);
        copy = t;
    }
    if (!copy)
        return;
    ot_node_set_ptr(&e->node, copy);
    e->node.flags = OT_FLAGS_APART;
    e->node.type = type;
    e->lvalue = OT_ENTRY_TEMPORARY;
}

long copy_constant_apart(obthis* s, const unsigned short* ins, unsigned short type)
{
    copy_apart(s, at_depth(s, ins), type);
    return 1;
}

long copy_value_apart(obthis* s, const unsigned short* ins, unsigned short type)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    if (!is_null(e) && e->node.data)
        copy_apart(s, e, type);
    return 1;
}

}  // namespace

#define QW_COPY(name, body)                                                                                \
    long QWAPI name(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long) \
    {                                                                                                      \
        return body;                                                                                       \
    }

QW_COPY(sm_copy_const_double, copy_constant_inline<Double>(s, ins))
QW_COPY(sm_copy_const_longlong, copy_constant_inline<Int64>(s, ins))
QW_COPY(sm_copy_const_dec, copy_constant_inline<Decimal>(s, ins))
QW_COPY(sm_copy_const_date, copy_constant_apart(s, ins, OT_TYPE_DATE))
QW_COPY(sm_copy_const_time, copy_constant_apart(s, ins, OT_TYPE_TIME))
QW_COPY(sm_copy_const_datetime, copy_constant_apart(s, ins, OT_TYPE_DATETIME))
QW_COPY(sm_copy_const_string, copy_constant_apart(s, ins, OT_TYPE_STRING))
QW_COPY(sm_copy_lvalue_double, copy_value_inline<Double>(s, ins))
QW_COPY(sm_copy_lvalue_longlong, copy_value_inline<Int64>(s, ins))
QW_COPY(sm_copy_lvalue_dec, copy_value_inline<Decimal>(s, ins))
QW_COPY(sm_copy_lvalue_date, copy_value_apart(s, ins, OT_TYPE_DATE))
QW_COPY(sm_copy_lvalue_time, copy_value_apart(s, ins, OT_TYPE_TIME))
QW_COPY(sm_copy_lvalue_datetime, copy_value_apart(s, ins, OT_TYPE_DATETIME))
QW_COPY(sm_copy_lvalue_string, copy_value_apart(s, ins, OT_TYPE_STRING))

// A blob gets a new counted block of its length; only the data word changes.
long QWAPI sm_copy_lvalue_binary(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    const void* blob = is_null(e) || !e->node.data ? nullptr : ot_get_valptr(s, &e->node);
    if (!blob)
        return 1;
    unsigned long length;
    memcpy(&length, blob, sizeof length);
    auto* copy = static_cast<unsigned char*>(ob_alloc_counted_block(s, length, s->lvalue_pool));
    if (copy) {
        memcpy(copy + sizeof length, static_cast<const unsigned char*>(blob) + sizeof length, length);
        ot_node_set_ptr(&e->node, copy);
        e->node.flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
    }
    return 1;
}

long QWAPI sm_copy_lvalue_any(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = at_depth(s, ins);
    return is_null(e) ? 1 : ot_duplicate_any(s, &e->node);
}

// The expression forms copy as the lvalue forms do.
long QWAPI sm_copy_expr_double(obthis* s, const unsigned short* ins, obthis* t, OT_STACK_ENTRY* r, unsigned long x)
{
    return sm_copy_lvalue_double(s, ins, t, r, x);
}
long QWAPI sm_copy_expr_longlong(obthis* s, const unsigned short* ins, obthis* t, OT_STACK_ENTRY* r, unsigned long x)
{
    return sm_copy_lvalue_longlong(s, ins, t, r, x);
}
long QWAPI sm_copy_expr_dec(obthis* s, const unsigned short* ins, obthis* t, OT_STACK_ENTRY* r, unsigned long x)
{
    return sm_copy_lvalue_dec(s, ins, t, r, x);
}

// Joins the two top entries (not popped) into the result slot; a null operand gives a null
// string. A join longer than 4294967294 bytes, or one the lvalue storage cannot hold, raises 20516
// and leaves a string without text.
long QWAPI sm_cat_string(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    OT_STACK_ENTRY* a = ot_stack_top(s, 2);
    OT_STACK_ENTRY* b = ot_stack_top(s, 1);
    if (either_null(a, b)) {
        set_result(s, result, nullptr, OT_TYPE_STRING, true);
        return 1;
    }
    const char* x = static_cast<const char*>(ot_get_valptr(s, &a->node));
    const char* y = static_cast<const char*>(ot_get_valptr(s, &b->node));
    x = x ? x : "";
    y = y ? y : "";
    char* joined = nullptr;
    if (static_cast<unsigned long long>(strlen(x)) + strlen(y) <= kLongestJoin)
        joined = ot_string_cat(s, x, y);
    set_result(s, result, joined, OT_TYPE_STRING, false);
    return joined ? 1 : rt_error(s, kErrStringTooLong);
}

namespace {

// Copies bytes; up to 16 of them by fixed-size moves that overlap where the count is not a power
// of two, which the compiler makes a few moves inline, where the library's memcpy is a call into
// another module costing more than an append's few bytes.
void copy_bytes(char* to, const char* from, size_t bytes)
{
    const auto pair = [&](auto word) {
        memcpy(to, from, sizeof word);
        memcpy(to + bytes - sizeof word, from + bytes - sizeof word, sizeof word);
    };
    if (bytes > 16)
        memcpy(to, from, bytes);
    else if (bytes >= 8)
        pair(uint64_t{});
    else if (bytes >= 4)
        pair(uint32_t{});
    else if (bytes >= 2)
        pair(uint16_t{});
    else if (bytes == 1)
        *to = *from;
}

}  // namespace

namespace qw::instructions {

bool append_constant_string(obthis* s, OT_DATA_NODE* n, unsigned long index, OT_STACK_ENTRY* result)
{
    if (ot_node_is_null(n))
        return false;
    const char* y = static_cast<const char*>(ob_get_const(s, s->current_group, index));
    if (!y)
        return false;
    const char* x = static_cast<const char*>(ot_get_valptr(s, n));
    x = x ? x : "";
    const size_t lx = text_length(x), ly = text_length(y);
    if (static_cast<unsigned long long>(lx) + ly >= kLongestJoin)
        return false;
    const size_t needed = lx + ly + 1;
    char* joined;
    if (qw::values::owns_data(s, n) && qw::storage::pool_of(x) == s->lvalue_pool) {
        // The variable's own text, which the assignment would free, grows into the join: in its
        // own block while that has room, else into one with room for as many appends again (up to
        // kMostRoom bytes more), so that a text built an append at a time moves a few times only.
        joined = const_cast<char*>(x);
        if (qwstg_sz(s->storage, x) < needed) {
            const size_t room = needed < kMostRoom * 2 ? needed / 2 : needed < 0x7FFF0000u ? kMostRoom : 0;
            joined = static_cast<char*>(qwstg_realc(s->storage, joined, needed + room, s->lvalue_pool));
            if (!joined)
                return false;
        }
        copy_bytes(joined + lx, y, ly + 1);
    } else {
        joined = static_cast<char*>(qwstg_alc(s->storage, needed, s->lvalue_pool));
        if (!joined)
            return false;
        memcpy(joined, x, lx);
        memcpy(joined + lx, y, ly + 1);
        ot_free_val_ptr(s, n);
    }
    set_result(s, result, joined, OT_TYPE_STRING, false);
    ot_node_set_ptr(n, joined);
    n->flags = static_cast<unsigned short>((n->flags & ~(OT_STYLE_MASK | OT_FLAG_BORROWED | OT_FLAG_NULL)) |
                                           OT_STYLE_FLAGS(OT_STYLE_APART));
    return true;
}

}  // namespace qw::instructions

long QWAPI sm_cat_binary(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    OT_STACK_ENTRY* a = ot_stack_top(s, 2);
    OT_STACK_ENTRY* b = ot_stack_top(s, 1);
    const bool null = either_null(a, b);
    void* joined = null ? nullptr : ot_binary_cat(s, ot_get_valptr(s, &a->node), ot_get_valptr(s, &b->node));
    set_result(s, result, joined, OT_TYPE_BLOB, null);
    return 1;
}

// Inserts the current value of the lvalue below the top: the top moves up a slot, and the slot it
// left holds a copy of the lvalue entry whose node is the variable's own node.
long QWAPI sm_dup_stacked_lvalue(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* b = ot_stack_top(s, 2);
    OT_STACK_ENTRY* t = ot_stack_top(s, 1);
    ot_stack_copy(ot_stack_push(s), t);
    const auto* variable = static_cast<const OT_DATA_NODE*>(ot_node_ptr(&b->node));
    const unsigned short group = b->group_id, mark = b->lvalue;
    if (variable)
        t->node = *variable;
    t->group_id = group;
    t->lvalue = mark;
    return 1;
}
