// Reading mask text for the three compilers: quoted text, escapes, double-byte characters,
// [colour] and [keyword] brackets (keywords expand from the [intl] settings as they are read),
// section separators; and the bounded writer of the compiled byte stream.
// Relies on: intl.h for the expansions, IsDBCS of the foundation, IsDBCSLeadByte of Windows.
#ifndef QW_VALUES_FORMATS_MASK_LEXER_H
#define QW_VALUES_FORMATS_MASK_LEXER_H

#include <cstddef>

#include "values/formats.h"
#include "values/formats/intl.h"

namespace qw::formats {

enum class MaskKind { Number, DateTime, String };

struct Token {
    enum Kind {
        End,      // end of the mask
        Char,     // an unquoted byte that may mean something to the compiler
        Literal,  // a byte that is literal whatever it is (quoted, escaped, double-byte)
        Colour,   // a [colour] bracket
        General,  // [GENERAL] in a number or text mask
        Section,  // ;
        Bad       // the mask is invalid; no further tokens follow
    };
    Kind kind = End;
    unsigned char ch = 0;
    unsigned long colour = 0;
};

class MaskLexer {
public:
    MaskLexer(const char* text, MaskKind kind);
    Token next();
    // The byte k places after the last Char token, within the text it came from (0 past its
    // end); for mask words of several characters ("am/pm", "e+0", runs of letters).
    unsigned char peek(int k = 0) const;
    // Consumes count bytes that peek has shown.
    void skip(int count);

private:
    Token literal_byte(unsigned char c);
    Token bracket();
    bool expand(int keyword);
    bool leave_expansion();

    const char* p_;
    const char* resume_ = nullptr;  // mask text after the keyword being expanded
    MaskKind kind_;
    char quote_ = 0;                // the open quote character, 0 outside quotes
    int trail_ = -1;                // second byte of a double-byte character still to come
    bool dbcs_;
    char expansion_[kExpansionSize];
};

// The compiled stream under construction. It counts on past the end of the buffer, so that a
// compiler can read the whole mask and tell "too small" from "invalid" at the end.
class CodeWriter {
public:
    CodeWriter(void* buffer, int size)
        : buf_(static_cast<unsigned char*>(buffer)), cap_(buffer && size > 0 ? std::size_t(size) : 0) {}
    void put(unsigned char b) {
        if (pos_ < cap_)
            buf_[pos_] = b;
        ++pos_;
    }
    std::size_t position() const { return pos_; }
    unsigned char at(std::size_t i) const { return i < cap_ ? buf_[i] : 0; }
    void patch(std::size_t i, unsigned char b) {
        if (i < cap_)
            buf_[i] = b;
    }
    // A literal byte; those below 32 go behind SHFMT_ESCAPE (number and text masks).
    void literal(unsigned char c) {
        if (c < SHFMT_LITERAL_FIRST)
            put(SHFMT_ESCAPE);
        put(c);
    }
    void colour(unsigned long value);
    // Terminates the stream; answers SHFORMAT_OK, _TOO_SMALL or _INVALID (and then leaves the
    // empty mask in the buffer when it has room).
    int finish(bool valid);

private:
    unsigned char* buf_;
    std::size_t cap_;
    std::size_t pos_ = 0;
};

// Shared entry frame of the three compilers: argument checks and the catch at the boundary.
int compile_mask(void* buffer, const char* mask, int size, int (*compiler)(CodeWriter&, MaskLexer&),
                 MaskKind kind);

}  // namespace qw::formats

#endif
