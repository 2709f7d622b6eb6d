// What the three formatters share: finding a section of a compiled mask with its colour, and the
// bounded output text.
// Relies on: the compiled form of values/formats.h; IsDBCS (foundation) and IsDBCSLeadByte
// (Windows) to cut the output at a character boundary.
#ifndef QW_VALUES_FORMATS_RENDER_H
#define QW_VALUES_FORMATS_RENDER_H

#include <cstddef>

#include "values/formats.h"

namespace qw::formats {

// One section of a compiled mask: the codes in [begin, end) and the colour it names.
struct Section {
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
    long colour = 0;
};

// The code that carries one operand byte in this kind of stream (SHFMT_DT_FRACTION in
// date/time masks, SHFMT_ESCAPE in number and text masks).
enum class Operand : unsigned char { DateTime = SHFMT_DT_FRACTION, Escaped = SHFMT_ESCAPE };

// Number of sections of a compiled mask (1 for the empty mask).
int section_count(const unsigned char* mask, Operand operand);
// Section `index` (0-based); false when the mask has fewer.
bool find_section(const unsigned char* mask, int index, Operand operand, Section* out);

// Walks the codes of a section: code() is the code or literal byte, operand() the byte that
// follows an operand code. Colours are stepped over.
class SectionReader {
public:
    SectionReader(const Section& s, Operand operand) : p_(s.begin), end_(s.end), operand_(operand) {}
    // Next code; false at the end of the section. For an operand code, *operand gets its byte.
    bool next(unsigned char* code, unsigned char* operand);

private:
    const unsigned char* p_;
    const unsigned char* end_;
    Operand operand_;
};

// The caller's output buffer: keeps size - 1 bytes at most, always terminated; a cut never
// leaves the first byte of a double-byte character behind.
class OutText {
public:
    OutText(char* out, int size);
    ~OutText() { finish(); }
    void put(char c);
    void text(const char* s);
    void repeat(char c, int count);
    void finish();

private:
    char* out_;
    std::size_t cap_;
    bool writable_;
    std::size_t length_ = 0;
    bool cut_ = false;
};

// Writes value in decimal with at least min_digits digits (zeros before it).
void put_unsigned(OutText& out, unsigned long long value, int min_digits);

// Runs a formatter so that no exception leaves it: a failure leaves the empty text and no colour.
template <typename Body>
long guarded(char* out, int size, Body body) {
    try {
        return body();
    } catch (...) {
        if (out && size > 0)
            out[0] = '\0';
        return 0;
    }
}

// The frame of the formatters whose section is the first or, for null, the second: writes that
// section with write(OutText&, const Section&) and answers its colour; the empty text when the
// mask has no such section.
template <typename Write>
long format_value_or_null(char* out, int size, const void* mask, bool is_null, Operand operand, Write write) {
    return guarded(out, size, [&]() -> long {
        OutText text(out, size);
        const unsigned char* m = static_cast<const unsigned char*>(mask);
        Section s;
        if (!m || !find_section(m, is_null ? 1 : 0, operand, &s))
            return 0;
        write(text, s);
        return s.colour;
    });
}

}  // namespace qw::formats

#endif
