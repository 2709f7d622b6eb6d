// Section lookup in compiled masks and the bounded output text of the formatters.
// Relies on: the compiled form of values/formats.h, IsDBCS and IsDBCSLeadByte.
#include "values/formats/render.h"

#include <windows.h>

namespace qw::formats {

namespace {

// Ten digits hold the largest 32-bit value, 4294967295. The limit bounds how much of a longer run
// of digits is read.
constexpr int kMaxColourDigits = 10;

// Steps over one code starting at p (a colour as a whole); answers the byte after it.
const unsigned char* step(const unsigned char* p, Operand operand) {
    // The operand code is tested first, and its operand is skipped unread, because that byte may
    // have the same value as a separator or a colour mark.
    unsigned char c = *p;
    // An operand code that is the last byte of the mask advances by one only, so the terminator is
    // never stepped over.
    if (c == static_cast<unsigned char>(operand))
        return p[1] == SHFMT_END ? p + 1 : p + 2;
    if (c == SHFMT_COLOUR_BEGIN) {
        ++p;
        while (*p != SHFMT_END && *p != SHFMT_COLOUR_END)
            ++p;
        return *p == SHFMT_COLOUR_END ? p + 1 : p;
    }
    return p + 1;
}

// Reads decimal digits up to the first other byte: "255" goes through 2 and 25 to 255. No digits
// give 0.
long read_colour(const unsigned char* p) {
    unsigned long value = 0;
    for (int i = 0; i < kMaxColourDigits && *p >= '0' && *p <= '9'; ++i, ++p)
        value = value * 10 + unsigned(*p - '0');
    return static_cast<long>(value);
}

}  // namespace

// Counts separators plus one, so a separator at the end adds an empty section. Separator values
// inside operands or colours don't count.
int section_count(const unsigned char* mask, Operand operand) {
    int count = 1;
    for (const unsigned char* p = mask; *p != SHFMT_END; p = step(p, operand))
        if (*p == SHFMT_SECTION)
            ++count;
    return count;
}

// An empty section is still found, with begin equal to end. *out is written only on success.
bool find_section(const unsigned char* mask, int index, Operand operand, Section* out) {
    const unsigned char* p = mask;
    for (int i = 0; i < index; ++i) {
        while (*p != SHFMT_END && *p != SHFMT_SECTION)
            p = step(p, operand);
        if (*p == SHFMT_END)
            return false;
        ++p;
    }
    out->begin = p;
    out->colour = 0;
    while (*p != SHFMT_END && *p != SHFMT_SECTION) {
        if (*p == SHFMT_COLOUR_BEGIN)
            out->colour = read_colour(p + 1);  // the last colour of a section wins
        p = step(p, operand);
    }
    out->end = p;
    return true;
}

// Must use the same operand kind as find_section did, so that the steps land exactly on end_. An
// operand code without its byte reports operand 0.
bool SectionReader::next(unsigned char* code, unsigned char* operand) {
    while (p_ < end_) {
        const unsigned char* at = p_;
        p_ = step(p_, operand_);
        if (*at == SHFMT_COLOUR_BEGIN)
            continue;
        *code = *at;
        *operand = p_ - at > 1 ? at[1] : 0;
        return true;
    }
    return false;
}

// One byte is kept back for the terminator: size 10 gives room for 9 characters, size 1 for none.
OutText::OutText(char* out, int size)
    : out_(out), cap_(out && size > 0 ? std::size_t(size) - 1 : 0), writable_(out && size > 0) {
    if (writable_)
        out_[0] = '\0';
}

void OutText::put(char c) {
    if (length_ < cap_)
        out_[length_++] = c;
    else
        cut_ = true;
}

void OutText::text(const char* s) {
    for (; *s; ++s)
        put(*s);
}

void OutText::repeat(char c, int count) {
    for (int i = 0; i < count; ++i)
        put(c);
}

void OutText::finish() {
    if (!writable_)
        return;
    // The scan starts at the front because a trail byte can have the value of a lead byte, so the
    // last byte alone doesn't tell. With four bytes kept, "a", a whole pair and a lone lead byte,
    // i goes 0, 1, 3 and the length becomes 3.
    if (cut_ && IsDBCS()) {
        // Drop a lead byte whose trail byte did not fit.
        std::size_t i = 0;
        while (i < length_) {
            if (IsDBCSLeadByte(static_cast<unsigned char>(out_[i]))) {
                if (i + 1 >= length_) {
                    length_ = i;
                    break;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    out_[length_] = '\0';
}

// Digits come out lowest first and are written backwards: 7 with min_digits 3 gives "007". The do
// loop makes 0 yield one digit, and a 64-bit value needs at most 20 of the 24 places.
void put_unsigned(OutText& out, unsigned long long value, int min_digits) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < min_digits; ++i)
        out.put('0');
    while (n > 0)
        out.put(digits[--n]);
}

}  // namespace qw::formats
