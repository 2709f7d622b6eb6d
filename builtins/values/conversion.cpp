// The number conversions: Integer, Long, LongLong, Real, Double and Dec of any value, and the
// longs made of two words. Numbers convert through the interpreter's conversions; texts of at
// most 100 bytes that the locale's number validator accepts are normalised and read; a blob
// long enough is read as the target's own little-endian bytes; anything else gives 0, not null.
// Relies on the frame, the foundation's number texts and the decimal conversions.
#include "builtins/values/builtins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "values/values.h"

namespace {

using namespace qw::builtins;

// The longest number text read (longer texts give 0).
constexpr size_t kNumberTextMax = 100;

enum class Target { Int, Long, LongLong, Real, Double, Dec };

// The value of a conversion, in every width the targets need.
struct Number {
    // The target decides which of the three value fields is filled. Their defaults are the answer
    // for input that cannot be converted, so the readers below simply return when they find
    // nothing usable.
    long long whole = 0;  // Integer, Long, LongLong
    double real = 0;      // Real, Double
    // Null here means no decimal was made, not a null answer; that is what the flag below is for.
    PSH_DEC* dec = nullptr;
    bool null = false;
};

// strtod's value truncated toward zero to 64 bits; out of range (and not a number) reads as the
// processor's "integer indefinite", whose low words are 0.
long long truncated(double value)
{
    // Written as a negated range test so that NaN, for which each comparison is false, is caught
    // too. The lower bound itself also lands here and still comes out right, as the constant is
    // that very number, -2^63.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return static_cast<long long>(0x8000000000000000ull);
    return static_cast<long long>(value);
}

PSH_DEC* new_dec(obthis* s) { return static_cast<PSH_DEC*>(new_work(s, sizeof(PSH_DEC))); }

void from_text(obthis* s, const char* text, Target target, Number& n)
{
    // The length test has to come before normalising, since normal holds 100 characters and a
    // zero.
    if (!text || strlen(text) > kNumberTextMax || !shIsValidReal(text))
        return;
    char normal[kNumberTextMax + 1];
    if (target == Target::Real || target == Target::Double)
        shNormalizeRealbyLocale(normal, text);
    else
        shNormalizeReal(normal, text);
    switch (target) {
    case Target::Int:
    case Target::Long:
        // The fraction is cut, not rounded: "12.7" gives 12 and "-12.7" gives -12.
        n.whole = truncated(strtod(normal, nullptr));
        break;
    case Target::LongLong:
        // Read as an integer because a double is exact only up to 2^53 and would lose the last
        // digits of a large value. Reading stops at the decimal sign, so "12.7" gives 12 here too.
        n.whole = _atoi64(normal);
        break;
    case Target::Real:
    case Target::Double:
        n.real = strtod(normal, nullptr);
        break;
    case Target::Dec:
        if (PSH_DEC* d = new_dec(s)) {
            // On failure the buffer is given back and n.dec stays null, which answer() turns into
            // a zero.
            if (ConvAsciiToDecimal(d, normal))
                n.dec = d;
            else
                free_work(s, d);
        }
        break;
    }
}

void from_blob(obthis* s, const void* blob, Target target, Number& n)
{
    const BlobView view = blob_view(blob);
    // Bytes beyond the target's size are ignored; a blob that is too short leaves the default in
    // place.
    auto fits = [&](size_t bytes) { return view.bytes && view.size >= bytes; };
    switch (target) {
    case Target::Int:
        if (fits(2)) {
            // Copied into a variable of the target's own width first, so that the sign extends:
            // the bytes FF FF give -1, not 65535. memcpy also avoids relying on the alignment of
            // the blob's data.
            short v;
            std::memcpy(&v, view.bytes, 2);
            n.whole = v;
        }
        break;
    case Target::Long:
        if (fits(4)) {
            long v;
            std::memcpy(&v, view.bytes, 4);
            n.whole = v;
        }
        break;
    case Target::LongLong:
        if (fits(8))
            std::memcpy(&n.whole, view.bytes, 8);
        break;
    case Target::Real:
        if (fits(4)) {
            float v;
            std::memcpy(&v, view.bytes, 4);
            // Widening a float to double is exact, so the cast back in answer() returns the same
            // value.
            n.real = v;
        }
        break;
    case Target::Double:
        if (fits(8))
            std::memcpy(&n.real, view.bytes, 8);
        break;
    case Target::Dec:
        if (fits(sizeof(PSH_DEC)))
            if ((n.dec = new_dec(s)))
                std::memcpy(n.dec, view.bytes, sizeof(PSH_DEC));
        break;
    }
}

void from_number(obthis* s, OT_DATA_NODE* node, Target target, Number& n)
{
    switch (target) {
    case Target::Int:
        n.whole = ot_convert_to_int(s, node);
        break;
    case Target::Long:
        n.whole = ot_convert_to_long(s, node);
        break;
    case Target::LongLong:
        n.whole = ot_convert_to_longlong(s, node);
        break;
    case Target::Real:
        n.real = ot_convert_to_float(s, node);
        break;
    case Target::Double:
        n.real = ot_convert_to_double(s, node);
        break;
    case Target::Dec:
        n.dec = ot_convert_to_dec(s, node);
        break;
    }
}

// Fetches the one argument and sorts it by type. Null is passed on as null; arrays, class values
// and types with no branch of their own keep the defaults and so give 0.
Number convert(obthis* s, Target target)
{
    Number n;
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    if (!node || ot_node_is_null(node)) {
        n.null = true;
        release(s, node);
        return n;
    }
    if (ot_node_is_array(node) || ot_type_is_class(node->type)) {
        release(s, node);
    } else if (is_number_type(node->type)) {
        // Unlike the other branches this one has no release: the node goes to an ot_convert_ call
        // and is not touched afterwards.
        from_number(s, node, target, n);
    } else if (node->type == OT_TYPE_STRING) {
        // The text belongs to the node, so it must be read before the release.
        from_text(s, static_cast<const char*>(ot_get_valptr(s, node)), target, n);
        release(s, node);
    } else if (node->type == OT_TYPE_BLOB) {
        from_blob(s, ot_get_valptr(s, node), target, n);
        release(s, node);
    } else {
        release(s, node);
    }
    return n;
}

long answer(obthis* s, Target target)
{
    Number n = convert(s, target);
    switch (target) {
    case Target::Int:
        // The cast keeps the low 16 bits, so a text out of range wraps instead of failing: "70000"
        // gives 4464. In the same way Long of "5000000000" gives 705032704.
        return return_int(s, static_cast<short>(n.whole), n.null);
    case Target::Long:
        return return_long(s, static_cast<long>(n.whole), n.null);
    case Target::LongLong:
        return return_longlong(s, n.whole, n.null);
    case Target::Real:
        return return_real(s, static_cast<float>(n.real), n.null);
    case Target::Double:
        return return_double(s, n.real, n.null);
    case Target::Dec:
        // Reached for a text that is not a number, a blob that is too short, or an array. A null
        // argument makes no decimal.
        if (!n.dec && !n.null)
            n.dec = new_dec(s);  // zero
        return return_dec(s, n.dec, n.null);
    }
    return 1;
}

}  // namespace

extern "C" {

// This and the five entries below differ only in the target. Without a session there is nothing to
// fetch or answer with, so they fail the call with 0.
long QWAPI fnInteger(obthis* s, unsigned long) { return s ? answer(s, Target::Int) : 0; }
long QWAPI fnLong(obthis* s, unsigned long) { return s ? answer(s, Target::Long) : 0; }
long QWAPI fnLonglong(obthis* s, unsigned long) { return s ? answer(s, Target::LongLong) : 0; }
long QWAPI fnReal(obthis* s, unsigned long) { return s ? answer(s, Target::Real) : 0; }
long QWAPI fnDouble(obthis* s, unsigned long) { return s ? answer(s, Target::Double) : 0; }
long QWAPI fnDec(obthis* s, unsigned long) { return s ? answer(s, Target::Dec) : 0; }

// Takes the low word first, then the high word. Both are fetched before either null flag is looked
// at, and one null makes the answer null.
long QWAPI fnLong2(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int low_null = 0, high_null = 0;
    const long low = ot_get_intarg(s, &low_null);
    const long high = ot_get_intarg(s, &high_null);
    // The mask keeps the sign bits of a negative low word out of the high half: low -1 and high 0
    // give 65535. Low 1 and high 2 give 131073, and a negative high word makes the result
    // negative.
    const unsigned long value = (static_cast<unsigned long>(high) << 16) | (static_cast<unsigned long>(low) & 0xFFFF);
    return return_long(s, static_cast<long>(value), low_null || high_null);
}

long QWAPI fnLonglong2(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int low_null = 0, high_null = 0;
    const unsigned long low = ot_get_ulongarg(s, &low_null);
    const unsigned long high = ot_get_ulongarg(s, &high_null);
    // The high part is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. The low part is unsigned and needs no mask: low 5 and high 1 give 4294967301.
    const unsigned long long value = (static_cast<unsigned long long>(high) << 32) | low;
    return return_longlong(s, static_cast<long long>(value), low_null || high_null);
}

}  // extern "C"
