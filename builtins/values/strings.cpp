// The string built-ins: parts (Left, Right, Mid), searches (Pos, LastPos, Match), changes
// (Replace, Upper, Lower, WordCap, the trims, Fill, Space), Len, Asc and Char. The plain forms
// count bytes, the W forms characters (a double-byte character counts once), the C forms bytes
// without ever cutting a double-byte character. Every result is a new value; the arguments are
// never changed. None of them raises a runtime error: positions and counts are clamped.
// Relies on the frame's argument readers and result builders, the foundation's character counters
// and case mappers, and its regular expressions.
#include <windows.h>

#include <mbstring.h>

#include <cstring>

#include "builtins/values/builtins.h"
#include "foundation/services.h"

using namespace qw::builtins;

namespace {

constexpr unsigned char kSpace = 0x20;
// The double-byte space of the Japanese code page, trimmed by the W trims whatever the code page.
constexpr unsigned char kWideSpaceLead = 0x81, kWideSpaceTrail = 0x40;
// Growth of the compile buffers of Match and MatchW while the compiler asks for more, and the
// most they grow to.
constexpr long kMatchGrowth = 10;
constexpr long kMatchBufferLimit = 1L << 20;

// ---- double-byte text: every test is false under a single-byte code page, whose characters are
//      its bytes. The code page is the one the foundation decided on.

// Bytes of the character at p: 0 at the end, 2 for a lead byte with a byte behind it, else 1.
size_t char_bytes(const char* p) { return fmbsnbcnt(p, 1); }

enum class ByteKind { single, lead, trail };

// What the byte at offset pos of text is, counted from the start of the text.
ByteKind byte_kind(const char* text, size_t pos)
{
    if (!IsDBCS())
        return ByteKind::single;
    size_t i = 0;
    while (i < pos && text[i])
        i += char_bytes(text + i);
    if (i > pos)
        return ByteKind::trail;
    return char_bytes(text + pos) == 2 ? ByteKind::lead : ByteKind::single;
}

// Characters in n bytes that may hold zero bytes (a lead byte at the end counts as one).
size_t chars_in_bytes(const unsigned char* bytes, size_t n)
{
    if (!IsDBCS())
        return n;
    size_t chars = 0;
    for (size_t i = 0; i < n; ++chars) {
        const char pair[3] = {static_cast<char>(bytes[i]), 'A', '\0'};
        i += i + 1 < n && bytes[i + 1] && char_bytes(pair) == 2 ? 2 : 1;
    }
    return chars;
}

// A count argument: negative counts are 0.
size_t count_of(long n) { return n > 0 ? static_cast<size_t>(n) : 0; }

// A working copy (the frame's), freed when it goes out of scope.
class WorkBuffer {
public:
    WorkBuffer(obthis* s, size_t bytes) : s_(s), p_(static_cast<char*>(new_work(s, bytes))) {}
    ~WorkBuffer()
    {
        if (p_)
            free_work(s_, p_);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    char* get() const { return p_; }
    bool grow(size_t bytes)
    {
        void* p = qwstg_realc(s_->storage, p_, bytes, nullptr);
        if (p)
            p_ = static_cast<char*>(p);
        return p != nullptr;
    }

private:
    obthis* s_;
    char* p_;
};

// The offset of the first occurrence of needle in text at or after from (a character start), or
// -1. Under a double-byte code page the multibyte search tries character starts only; the byte
// search tries every byte.
long find(const char* text, size_t from, const char* needle, bool multibyte)
{
    const size_t n = strlen(needle);
    if (!multibyte || !IsDBCS()) {
        const char* hit = strstr(text + from, needle);
        return hit ? static_cast<long>(hit - text) : -1;
    }
    for (const char* p = text + from; *p; p += char_bytes(p))
        if (strncmp(p, needle, n) == 0)
            return static_cast<long>(p - text);
    return -1;
}

// The bytes of text from offset `from`, `n` of them.
long return_part(obthis* s, const char* text, size_t from, size_t n)
{
    return return_string_n(s, text + from, n, false);
}

// The null answer of the string functions: a null string (which holds no data).
long null_text(obthis* s) { return return_string(s, nullptr, true); }
long empty_text(obthis* s) { return return_string_n(s, "", 0, false); }

// The first argument as text and a count; `null` when either is null.
struct TextAndCount {
    const char* text;
    size_t length;
    long count;
    bool null;
};

TextAndCount text_and_count(obthis* s, NodeArg& a)
{
    int count_null = 0;
    const long n = ot_get_longarg(s, &count_null);
    const char* t = a.text();
    return {t, strlen(t), n, a.null() || count_null != 0};
}

// The arguments of the Mid forms: the text, a start and, when the script passed one, a count
// (negative counts are 0).
struct MidArgs {
    NodeArg text;
    long start = 0;
    size_t n = 0;
    bool counted, null;
    MidArgs(obthis* s, unsigned long count) : text(s), counted(count > 2)
    {
        int start_null = 0, n_null = 0;
        start = ot_get_longarg(s, &start_null);
        if (counted)
            n = count_of(ot_get_longarg(s, &n_null));
        null = text.null() || start_null || n_null;
    }
};

// ---- the W trims: spaces, the double-byte space 0x81 0x40 and double-byte characters the
//      multibyte classifier calls spaces.

// Bytes of the unit at p and whether it is a space that the W trims remove.
size_t trim_unit(const unsigned char* p, bool& space)
{
    if (p[0] == kWideSpaceLead && p[1] == kWideSpaceTrail) {
        space = true;
        return 2;
    }
    const size_t n = char_bytes(reinterpret_cast<const char*>(p));
    space = n == 1 ? p[0] == kSpace : _ismbcspace(static_cast<unsigned>(p[0]) << 8 | p[1]) != 0;
    return n;
}

// The span [first, last) of text without the trimmed units at the front and the back.
void trim_span_w(const char* text, bool front, bool back, size_t& first, size_t& last)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);
    first = 0;
    last = length;
    size_t i = 0;
    bool leading = true;
    size_t kept_end = 0;
    while (p[i]) {
        bool space = false;
        const size_t n = trim_unit(p + i, space);
        if (!space) {
            if (leading)
                first = i;
            leading = false;
            kept_end = i + n;
        }
        i += n;
    }
    if (leading)
        first = length;  // all spaces
    if (!front)
        first = 0;
    if (back)
        last = leading ? first : kept_end;
    if (last < first)
        last = first;
}

long trim_w(obthis* s, bool front, bool back)
{
    NodeArg a(s);
    if (a.null())
        return null_text(s);
    size_t first, last;
    trim_span_w(a.text(), front, back, first, last);
    return return_part(s, a.text(), first, last - first);
}

long trim(obthis* s, bool front, bool back)
{
    NodeArg a(s);
    if (a.null())
        return null_text(s);
    const char* t = a.text();
    size_t first = 0, last = strlen(t);
    if (front)
        while (first < last && static_cast<unsigned char>(t[first]) == kSpace)
            ++first;
    if (back)
        while (last > first && static_cast<unsigned char>(t[last - 1]) == kSpace)
            --last;
    return return_part(s, t, first, last - first);
}

// ---- case

long change_case(obthis* s, bool upper)
{
    NodeArg a(s);
    if (a.null())
        return null_text(s);
    const char* t = a.text();
    const size_t n = strlen(t);
    char* copy = new_result_text(s, n);
    if (copy) {
        memcpy(copy, t, n);
        if (IsDBCS())
            upper ? fjstrupr(copy) : fjstrlwr(copy);
        else
            upper ? CharUpperA(copy) : CharLowerA(copy);
    }
    return return_owned_string(s, copy, false);
}

// ---- regular expressions

// Compiles with the compiler given into a buffer that grows while the compiler asks for more:
// true when the pattern compiled.
template <typename Compile>
bool compile(WorkBuffer& buffer, long size, long length, long size_growth, long length_growth,
             Compile compile_into)
{
    for (;;) {
        const int answer = compile_into(buffer.get(), length);
        if (answer == SHREGEXPR_OK)
            return true;
        if (answer != SHREGEXPR_TOO_SMALL || size + size_growth > kMatchBufferLimit)
            return false;
        size += size_growth;
        length += length_growth;
        if (!buffer.grow(static_cast<size_t>(size)))
            return false;
    }
}

// The text as zero-terminated 16-bit units: a double-byte character is one unit (lead x 256 +
// trail), any other byte one unit of its value.
unsigned short* to_units(WorkBuffer& buffer, const char* text)
{
    auto* units = reinterpret_cast<unsigned short*>(buffer.get());
    if (!units)
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0, u = 0;
    while (p[i]) {
        const size_t n = char_bytes(reinterpret_cast<const char*>(p + i));
        units[u++] = n == 2 ? static_cast<unsigned short>(p[i] << 8 | p[i + 1]) : p[i];
        i += n;
    }
    units[u] = 0;
    return units;
}

}  // namespace

extern "C" {

long QWAPI fnAsc(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    return return_int(s, static_cast<unsigned char>(a.text()[0]), false);
}

long QWAPI fnChar(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_char(s, 0, true);
    int c = 0;
    switch (a.type()) {
    case OT_TYPE_STRING:
        c = static_cast<unsigned char>(a.text()[0]);
        break;
    case OT_TYPE_BLOB: {
        const auto* blob = static_cast<const unsigned char*>(a.data());
        unsigned long size = 0;
        if (blob)
            memcpy(&size, blob, sizeof size);
        c = size ? blob[sizeof size] : 0;
        break;
    }
    default:
        if (is_number_type(a.type()))
            c = static_cast<int>(ot_get_int_value(s, a.node()) & 0xFF);
        break;
    }
    return return_char(s, c, false);
}

long QWAPI fnFill(obthis* s, unsigned long)
{
    NodeArg a(s);
    const TextAndCount f = text_and_count(s, a);
    if (f.null)
        return null_text(s);
    const size_t n = f.length ? count_of(f.count) : 0;
    char* out = new_result_text(s, n);
    if (out && f.length == 1) {
        memset(out, f.text[0], n);
    } else if (out) {
        for (size_t done = 0; done < n; done += f.length)
            memcpy(out + done, f.text, n - done < f.length ? n - done : f.length);
    }
    return return_owned_string(s, out, false);
}

long QWAPI fnFillW(obthis* s, unsigned long)
{
    NodeArg a(s);
    const TextAndCount f = text_and_count(s, a);
    if (f.null)
        return null_text(s);
    const size_t chars = fmbslen(f.text);
    const size_t n = chars ? count_of(f.count) : 0;
    const size_t whole = chars ? n / chars : 0;
    const size_t tail = chars ? fmbsnbcnt(f.text, n % chars) : 0;
    // At most two bytes a character: the result fits in twice the count.
    char* out = new_result_text(s, static_cast<size_t>(static_cast<unsigned long long>(whole) * f.length + tail));
    if (out) {
        for (size_t i = 0; i < whole; ++i)
            memcpy(out + i * f.length, f.text, f.length);
        memcpy(out + whole * f.length, f.text, tail);
    }
    return return_owned_string(s, out, false);
}

// Reads nothing and answers null, whatever it is given.
long QWAPI fnFillC(obthis* s, unsigned long) { return null_text(s); }

long QWAPI fnLastPos(obthis* s, unsigned long count)
{
    NodeArg a(s);
    NodeArg search(s);
    int start_null = 0;
    const long start = count > 2 ? ot_get_longarg(s, &start_null) : 0;
    if (a.null() || search.null() || start_null)
        return return_long(s, 0, true);
    const char* t = a.text();
    const char* needle = search.text();
    if (!*t || !*needle || (count > 2 && start <= 0))
        return return_long(s, 0, false);
    const size_t chars = fmbslen(t);
    const size_t within = count > 2 && static_cast<size_t>(start) < chars ? static_cast<size_t>(start) : chars;
    const size_t bytes = fmbsnbcnt(t, within);
    WorkBuffer head(s, bytes + 1);
    if (!head.get())
        return return_long(s, 0, false);
    memcpy(head.get(), t, bytes);
    head.get()[bytes] = '\0';
    long last = -1;
    for (long hit = find(head.get(), 0, needle, true); hit >= 0;) {
        last = hit;
        const size_t next = static_cast<size_t>(hit) + char_bytes(head.get() + hit);
        hit = find(head.get(), next, needle, true);
    }
    return return_long(s, last < 0 ? 0 : static_cast<long>(fmbsnccnt(head.get(), static_cast<size_t>(last))) + 1,
                       false);
}

long QWAPI fnLeft(obthis* s, unsigned long)
{
    NodeArg a(s);
    const TextAndCount f = text_and_count(s, a);
    if (f.null)
        return null_text(s);
    const size_t n = count_of(f.count);
    return return_part(s, f.text, 0, n < f.length ? n : f.length);
}

long QWAPI fnLeftW(obthis* s, unsigned long)
{
    NodeArg a(s);
    const TextAndCount f = text_and_count(s, a);
    if (f.null)
        return null_text(s);
    return return_part(s, f.text, 0, fmbsnbcnt(f.text, count_of(f.count)));
}

long QWAPI fnLeftC(obthis* s, unsigned long)
{
    NodeArg a(s);
    const TextAndCount f = text_and_count(s, a);
    if (f.null)
        return null_text(s);
    size_t n = count_of(f.count);
    if (n >= f.length)
        n = f.length;
    else if (n && byte_kind(f.text, n - 1) == ByteKind::lead)
        --n;
    return return_part(s, f.text, 0, n);
}

long QWAPI fnLeftTrim(obthis* s, unsigned long) { return trim(s, true, false); }
long QWAPI fnRightTrim(obthis* s, unsigned long) { return trim(s, false, true); }
long QWAPI fnTrim(obthis* s, unsigned long) { return trim(s, true, true); }
long QWAPI fnLeftTrimW(obthis* s, unsigned long) { return trim_w(s, true, false); }
long QWAPI fnRightTrimW(obthis* s, unsigned long) { return trim_w(s, false, true); }
long QWAPI fnTrimW(obthis* s, unsigned long) { return trim_w(s, true, true); }

long QWAPI fnLen(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_long(s, 0, true);
    if (a.type() == OT_TYPE_BLOB) {
        unsigned long size = 0;
        if (const void* blob = a.data())
            memcpy(&size, blob, sizeof size);
        return return_long(s, static_cast<long>(size), false);
    }
    return return_long(s, static_cast<long>(strlen(a.text())), false);
}

long QWAPI fnLenW(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return return_long(s, 0, true);
    if (a.type() == OT_TYPE_BLOB) {
        const auto* blob = static_cast<const unsigned char*>(a.data());
        unsigned long size = 0;
        if (blob)
            memcpy(&size, blob, sizeof size);
        return return_long(s, size ? static_cast<long>(chars_in_bytes(blob + sizeof size, size)) : 0, false);
    }
    return return_long(s, static_cast<long>(fmbslen(a.text())), false);
}

long QWAPI fnLower(obthis* s, unsigned long) { return change_case(s, false); }
long QWAPI fnUpper(obthis* s, unsigned long) { return change_case(s, true); }

long QWAPI fnMatch(obthis* s, unsigned long)
{
    NodeArg a(s);
    NodeArg pattern(s);
    if (a.null() || pattern.null())
        return return_bool(s, false, true);
    const char* p = pattern.text();
    if (!*a.text() || !*p)
        return return_bool(s, false, false);
    const long size = static_cast<long>(2 * strlen(p));
    WorkBuffer compiled(s, static_cast<size_t>(size));
    const bool ok = compiled.get() &&
                    compile(compiled, size, size, kMatchGrowth, kMatchGrowth,
                            [p](void* buffer, long length) { return shregExprCmpl(buffer, p, length); });
    return return_bool(s, ok && shregExprMatch(a.text(), compiled.get()) > 0, false);
}

long QWAPI fnMatchW(obthis* s, unsigned long)
{
    NodeArg a(s);
    NodeArg pattern(s);
    if (a.null() || pattern.null())
        return return_bool(s, false, true);
    if (!*a.text() || !*pattern.text())
        return return_bool(s, false, false);
    WorkBuffer pattern_units(s, (strlen(pattern.text()) + 1) * sizeof(unsigned short));
    WorkBuffer text_units(s, (strlen(a.text()) + 1) * sizeof(unsigned short));
    const unsigned short* p = to_units(pattern_units, pattern.text());
    const unsigned short* t = to_units(text_units, a.text());
    if (!p || !t)
        return return_bool(s, false, false);
    const long length = static_cast<long>(2 * strlen(pattern.text()));
    WorkBuffer compiled(s, static_cast<size_t>(2 * length));
    const bool ok = compiled.get() && compile(compiled, 2 * length, length, 2 * kMatchGrowth, kMatchGrowth,
                                              [p](void* buffer, long n) { return shregExprCmplW(buffer, p, n); });
    return return_bool(s, ok && shregExprMatchW(t, compiled.get()) > 0, false);
}

long QWAPI fnMid(obthis* s, unsigned long count)
{
    MidArgs m(s, count);
    if (m.null)
        return null_text(s);
    const char* t = m.text.text();
    const size_t length = strlen(t);
    const size_t from = m.start < 2 ? 0 : static_cast<size_t>(m.start - 1);
    if (from >= length)
        return empty_text(s);
    const size_t rest = length - from;
    return return_part(s, t, from, m.counted && m.n < rest ? m.n : rest);
}

long QWAPI fnMidW(obthis* s, unsigned long count)
{
    MidArgs m(s, count);
    if (m.null)
        return null_text(s);
    const char* t = m.text.text();
    if (m.start <= 0 || static_cast<size_t>(m.start) > fmbslen(t))
        return empty_text(s);
    const size_t from = fmbsnbcnt(t, static_cast<size_t>(m.start - 1));
    return return_part(s, t, from, m.counted ? fmbsnbcnt(t + from, m.n) : strlen(t + from));
}

long QWAPI fnMidC(obthis* s, unsigned long count)
{
    MidArgs m(s, count);
    if (m.null)
        return null_text(s);
    const char* t = m.text.text();
    const size_t length = strlen(t);
    if (m.start <= 0 || static_cast<size_t>(m.start) > length)
        return empty_text(s);
    size_t from = static_cast<size_t>(m.start - 1);
    if (byte_kind(t, from) == ByteKind::trail)
        --from;  // the part begins at the character's lead byte
    const size_t rest = length - from;
    size_t take = m.counted && m.n < rest ? m.n : rest;
    if (take && byte_kind(t, from + take - 1) == ByteKind::lead)
        --take;
    return return_part(s, t, from, take);
}

long QWAPI fnPos(obthis* s, unsigned long count)
{
    NodeArg a(s);
    NodeArg search(s);
    int start_null = 0;
    const long start = count > 2 ? ot_get_longarg(s, &start_null) : 1;
    if (a.null() || search.null() || start_null)
        return return_long(s, 0, true);
    const char* t = a.text();
    const size_t length = strlen(t);
    if (!length || !*search.text() || start < 1 || static_cast<size_t>(start) > length)
        return return_long(s, 0, false);
    const long hit = find(t, static_cast<size_t>(start - 1), search.text(), false);
    return return_long(s, hit + 1, false);
}

long QWAPI fnPosW(obthis* s, unsigned long count)
{
    NodeArg a(s);
    NodeArg search(s);
    int start_null = 0;
    const long start = count > 2 ? ot_get_longarg(s, &start_null) : 1;
    if (a.null() || search.null() || start_null)
        return return_long(s, 0, true);
    const char* t = a.text();
    if (!*t || !*search.text() || start < 1 || static_cast<size_t>(start) > fmbslen(t))
        return return_long(s, 0, false);
    const long hit = find(t, fmbsnbcnt(t, static_cast<size_t>(start - 1)), search.text(), true);
    return return_long(s, hit < 0 ? 0 : static_cast<long>(fmbsnccnt(t, static_cast<size_t>(hit))) + 1, false);
}

}  // extern "C"

namespace {

// Replace and ReplaceW: the byte offset and length of the part replaced, from the clamped start
// and count (in bytes or characters).
long replace(obthis* s, bool by_chars)
{
    NodeArg a(s);
    int start_null = 0, n_null = 0;
    const long start = ot_get_longarg(s, &start_null);
    const long n = ot_get_longarg(s, &n_null);
    NodeArg with(s);
    if (a.null() || start_null || n_null || with.null())
        return null_text(s);
    const char* t = a.text();
    const size_t length = strlen(t);
    const size_t units = by_chars ? fmbslen(t) : length;
    size_t first = start < 1 ? 0 : static_cast<size_t>(start - 1);
    if (first > units)
        first = units;
    size_t cut = count_of(n);
    if (cut > units - first)
        cut = units - first;
    const size_t from = by_chars ? fmbsnbcnt(t, first) : first;
    const size_t gone = by_chars ? fmbsnbcnt(t + from, cut) : cut;
    const char* w = with.text();
    const size_t wn = strlen(w);
    char* out = new_result_text(s, length - gone + wn);
    if (out) {
        memcpy(out, t, from);
        memcpy(out + from, w, wn);
        memcpy(out + from + wn, t + from + gone, length - from - gone);
    }
    return return_owned_string(s, out, false);
}

// Right and its forms: the offset where the last n units begin.
long right(obthis* s, int form)
{
    NodeArg a(s);
    const TextAndCount f = text_and_count(s, a);
    if (f.null)
        return null_text(s);
    const size_t n = count_of(f.count);
    size_t from = 0;
    if (form == 'W') {
        const size_t chars = fmbslen(f.text);
        from = n < chars ? fmbsnbcnt(f.text, chars - n) : 0;
    } else {
        from = n < f.length ? f.length - n : 0;
        if (form == 'C' && from < f.length && byte_kind(f.text, from) == ByteKind::trail)
            ++from;
    }
    return return_part(s, f.text, from, f.length - from);
}

}  // namespace

extern "C" {

long QWAPI fnReplace(obthis* s, unsigned long) { return replace(s, false); }
long QWAPI fnReplaceW(obthis* s, unsigned long) { return replace(s, true); }
long QWAPI fnRight(obthis* s, unsigned long) { return right(s, 0); }
long QWAPI fnRightW(obthis* s, unsigned long) { return right(s, 'W'); }
long QWAPI fnRightC(obthis* s, unsigned long) { return right(s, 'C'); }

long QWAPI fnSpace(obthis* s, unsigned long)
{
    int null = 0;
    const long n = ot_get_longarg(s, &null);
    if (null)
        return null_text(s);
    char* out = new_result_text(s, count_of(n));
    if (out)
        memset(out, kSpace, count_of(n));
    return return_owned_string(s, out, false);
}

long QWAPI fnWordCap(obthis* s, unsigned long)
{
    NodeArg a(s);
    if (a.null())
        return null_text(s);
    const char* t = a.text();
    const size_t n = strlen(t);
    char* out = new_result_text(s, n);
    if (!out)
        return null_text(s);
    memcpy(out, t, n);
    bool in_word = false;
    for (char* p = out; *p;) {
        const size_t bytes = char_bytes(p);
        if (bytes == 2) {
            p += 2;  // passed over: it neither starts nor ends a word
            continue;
        }
        if (static_cast<unsigned char>(*p) == kSpace)
            in_word = false;
        else if (!in_word) {
            CharUpperBuffA(p, 1);
            in_word = true;
        } else {
            CharLowerBuffA(p, 1);
        }
        ++p;
    }
    return return_owned_string(s, out, false);
}

}  // extern "C"
