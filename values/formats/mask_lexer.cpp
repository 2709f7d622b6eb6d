// Mask text reader and compiled-stream writer shared by the three compilers.
// Relies on: intl.h (keyword expansions), IsDBCS (foundation), IsDBCSLeadByte (Windows).
#include "values/formats/mask_lexer.h"

#include <windows.h>

namespace qw::formats {

namespace {

// Splits a mask text into tokens and writes compiled codes into the caller's buffer; compile_mask
// creates both the lexer and the writer and hands them to the compiler it is given. A keyword with
// an expansion is read by pointing p_ at the expansion text and keeping the way back in resume_,
// so its characters go through the same next() as the mask's own. An open quote, a pending trail
// byte and the resume point are the state that lasts from one token to the next.
enum class Action { Bad, General, ShortDate, LongDate, Time, Currency };

// What each keyword means in each kind of mask (columns: number, date/time, text).
struct KeywordRow {
    const char* name;
    // Indexed by the numeric value of MaskKind, so the columns must stay in the order of that
    // enum.
    Action in_kind[3];
};
constexpr KeywordRow kKeywords[] = {
    {"GENERAL", {Action::General, Action::ShortDate, Action::General}},
    {"SHORTDATE", {Action::Bad, Action::ShortDate, Action::Bad}},
    {"LONGDATE", {Action::Bad, Action::LongDate, Action::Bad}},
    {"TIME", {Action::Bad, Action::Time, Action::Bad}},
    {"CURRENCY", {Action::Currency, Action::Bad, Action::Bad}},
};

// Windows RGB values (0x00BBGGRR) of the colour names.
struct ColourRow {
    const char* name;
    unsigned long value;
};
constexpr ColourRow kColours[] = {
    {"BLACK", 0x000000}, {"BLUE", 0xFF0000},    {"CYAN", 0xFFFF00},  {"GREEN", 0x00FF00},
    {"MAGENTA", 0xFF00FF}, {"RED", 0x0000FF}, {"WHITE", 0xFFFFFF}, {"YELLOW", 0x00FFFF},
};

constexpr std::size_t kMaxBracketName = 31;
// Enough for 4294967295, the largest colour accepted; it bounds both the digits bracket() reads
// and the buffer in CodeWriter::colour.
constexpr int kMaxColourDigits = 10;
constexpr unsigned long long kMaxColour = 0xFFFFFFFFull;

// Only the mask's letters are folded to upper case, so table names must be upper case. The last
// test refuses a mere prefix: GEN does not match GENERAL.
bool same_name(const char* name, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (name[i] == '\0' || name[i] != c)
            return false;
    }
    return name[length] == '\0';
}

}  // namespace

MaskLexer::MaskLexer(const char* text, MaskKind kind) : p_(text), kind_(kind), dbcs_(IsDBCS() != 0) {
    expansion_[0] = '\0';
}

// Expects p_ to stand just past c. The second byte of a double-byte character waits in trail_ and
// next() returns it before reading on, so a trail byte equal to a backslash or bracket is not
// taken as syntax.
Token MaskLexer::literal_byte(unsigned char c) {
    if (dbcs_ && IsDBCSLeadByte(c) && *p_ != '\0')
        trail_ = static_cast<unsigned char>(*p_++);
    Token t;
    t.kind = Token::Literal;
    t.ch = c;
    return t;
}

// resume_ is also the mark that an expansion is being read, so it is cleared on the way out; false
// means that the mask itself has ended.
bool MaskLexer::leave_expansion() {
    if (!resume_)
        return false;
    p_ = resume_;
    resume_ = nullptr;
    return true;
}

bool MaskLexer::expand(int keyword) {
    QWSHR_INTL intl;
    current_intl(&intl);
    switch (kKeywords[keyword].in_kind[static_cast<int>(kind_)]) {
    case Action::ShortDate: short_date_mask(intl, expansion_); break;
    case Action::LongDate: long_date_mask(intl, expansion_); break;
    case Action::Time: time_mask(intl, expansion_); break;
    case Action::Currency: currency_mask(intl, expansion_); break;
    default: return false;
    }
    // p_ already stands past the closing bracket, so reading goes on from there when the expansion
    // ends.
    resume_ = p_;
    p_ = expansion_;
    return true;
}

Token MaskLexer::bracket() {
    Token bad;
    bad.kind = Token::Bad;
    const char* name = p_;
    std::size_t length = 0;
    // Names of up to 31 bytes are accepted. p_ moves only once the ']' is found, so the search
    // cannot carry it past the NUL.
    while (name[length] != ']') {
        if (name[length] == '\0' || length == kMaxBracketName)
            return bad;
        ++length;
    }
    p_ = name + length + 1;
    if (length == 0)
        return bad;

    Token colour;
    colour.kind = Token::Colour;
    // A leading digit makes the name a colour number: [255] is the same value as [RED]. Ten digits
    // cannot overflow the 64-bit sum, so the range test after the loop is exact.
    if (name[0] >= '0' && name[0] <= '9') {
        if (length > std::size_t(kMaxColourDigits))
            return bad;
        unsigned long long value = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (name[i] < '0' || name[i] > '9')
                return bad;
            value = value * 10 + unsigned(name[i] - '0');
        }
        if (value > kMaxColour)
            return bad;
        colour.colour = static_cast<unsigned long>(value);
        return colour;
    }
    for (const ColourRow& row : kColours) {
        if (same_name(row.name, name, length)) {
            colour.colour = row.value;
            return colour;
        }
    }
    for (int k = 0; k < int(sizeof(kKeywords) / sizeof(kKeywords[0])); ++k) {
        if (!same_name(kKeywords[k].name, name, length))
            continue;
        // There is one expansion buffer and one resume point; a second expansion would overwrite
        // the text being read and lose the way back.
        if (resume_)  // no keyword inside the expansion of another
            return bad;
        Action action = kKeywords[k].in_kind[static_cast<int>(kind_)];
        if (action == Action::General) {
            Token general;
            general.kind = Token::General;
            return general;
        }
        if (!expand(k))
            return bad;
        // The keyword has no token of its own; the caller gets the first token of its expansion.
        return next();
    }
    return bad;
}

Token MaskLexer::next() {
    Token t;
    for (;;) {
        if (trail_ >= 0) {
            t.kind = Token::Literal;
            t.ch = static_cast<unsigned char>(trail_);
            trail_ = -1;
            return t;
        }
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '\0') {
            if (quote_) {  // unterminated quote; stays at the end, so every later call is Bad too
                t.kind = Token::Bad;
                return t;
            }
            if (leave_expansion())
                continue;
            t.kind = Token::End;
            return t;
        }
        ++p_;
        if (quote_) {
            if (c == static_cast<unsigned char>(quote_)) {
                quote_ = 0;
                continue;
            }
            return literal_byte(c);
        }
        switch (c) {
        case '"':
            quote_ = '"';
            continue;
        // Opens quoted text in date/time masks only; in the other kinds it is an ordinary
        // character.
        case '\'':
            if (kind_ == MaskKind::DateTime) {
                quote_ = '\'';
                continue;
            }
            break;
        case '\\':
            if (*p_ == '\0') {
                t.kind = Token::Bad;
                return t;
            }
            return literal_byte(static_cast<unsigned char>(*p_++));
        case '[':
            return bracket();
        case ';':
            t.kind = Token::Section;
            return t;
        default:
            if (dbcs_ && IsDBCSLeadByte(c))
                return literal_byte(c);
            break;
        }
        t.kind = Token::Char;
        t.ch = c;
        return t;
    }
}

// Tests each byte before looking further, so it does not read past the NUL. Inside an expansion it
// sees 0 at the end of that text, not the mask characters that follow the keyword.
unsigned char MaskLexer::peek(int k) const {
    for (int i = 0; i < k; ++i)
        if (p_[i] == '\0')
            return 0;
    return static_cast<unsigned char>(p_[k]);
}

void MaskLexer::skip(int count) {
    for (int i = 0; i < count && *p_ != '\0'; ++i)
        ++p_;
}

// The digits are found lowest first and written in reverse: 255 is stored as 5, 5, 2. The do loop
// gives the value 0 its one digit.
void CodeWriter::colour(unsigned long value) {
    char digits[kMaxColourDigits];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    put(SHFMT_COLOUR_BEGIN);
    while (n > 0)
        put(static_cast<unsigned char>(digits[--n]));
    put(SHFMT_COLOUR_END);
}

// The end code needs a byte of its own. On failure the first byte becomes SHFMT_END, so a
// half-written stream reads as empty; an invalid mask is reported as invalid even if it also does
// not fit.
int CodeWriter::finish(bool valid) {
    if (valid && pos_ + 1 <= cap_) {
        buf_[pos_] = SHFMT_END;
        return SHFORMAT_OK;
    }
    if (cap_ > 0)
        buf_[0] = SHFMT_END;
    return valid ? SHFORMAT_TOO_SMALL : SHFORMAT_INVALID;
}

int compile_mask(void* buffer, const char* mask, int size, int (*compiler)(CodeWriter&, MaskLexer&),
                 MaskKind kind) {
    try {
        CodeWriter writer(buffer, size);
        if (!buffer || !mask)
            return writer.finish(false);
        MaskLexer lexer(mask, kind);
        return compiler(writer, lexer);
    } catch (...) {
        // An exception ends here as SHFORMAT_INVALID, with the buffer left as an empty stream, so
        // callers see a result code and not a throw.
        if (buffer && size > 0)
            *static_cast<unsigned char*>(buffer) = SHFMT_END;
        return SHFORMAT_INVALID;
    }
}

}  // namespace qw::formats
