// Compiler of number display masks (shformatCmplNumericMask).
// Relies on: mask_lexer.h. A comma or a point means grouping or the decimal point only next to a
// digit placeholder, so both wait for the next token before they are written.
#include "values/formats/mask_lexer.h"

namespace qw::formats {

namespace {

constexpr int kNumberSections = 4;

// Everything here applies to one section only. At most one kind of mark waits at a time: a point
// is held back only after settle has emptied the commas, and a comma that follows a waiting point
// is written as a literal.
struct SectionState {
    bool prev_digit = false;   // the last code written was a digit placeholder
    int pending_commas = 0;    // commas after a digit placeholder, waiting for the next token
    bool pending_point = false;
    // Set only when the point goes out as a code, so a point written as a literal leaves a later
    // one free to be the decimal point.
    bool seen_point = false;
    bool seen_exponent = false;
    // Set by a placeholder ahead of any exponent; it lets an exponent follow and bars GENERAL from
    // the section.
    bool mantissa_digits = false;
    bool general = false;
};

// Works in a single pass: run takes tokens and hands plain characters to character, while settle
// decides the held comma or point once the next token is known. Whatever writes output must settle
// first, or the held marks would land after it. For #,##0 the comma waits, the next # turns it
// into the grouping code, and then that # is written.
class NumberCompiler {
public:
    NumberCompiler(CodeWriter& w, MaskLexer& lexer) : w_(w), lexer_(lexer) {}

    int run() {
        for (;;) {
            Token t = lexer_.next();
            switch (t.kind) {
            case Token::Bad: return w_.finish(false);
            case Token::End:
                settle(false);
                return w_.finish(true);
            case Token::Section:
                // Has to come before the reset below, which would drop the waiting marks; the
                // comma of a section ending in "0," stays there as a literal.
                settle(false);
                // The count starts at 1, so the fourth section break makes it 5 and the mask is
                // refused.
                if (++sections_ > kNumberSections)
                    return w_.finish(false);
                w_.put(SHFMT_SECTION);
                s_ = SectionState{};
                break;
            case Token::Colour:
                settle(false);
                w_.colour(t.colour);
                // The colour is written without going through code or literal, so the flag is
                // cleared by hand; a comma right after a colour is then a literal.
                s_.prev_digit = false;
                break;
            case Token::General:
                // Refuses GENERAL after a placeholder or a second GENERAL; the opposite order, a
                // placeholder after GENERAL, is refused in character.
                if (s_.general || s_.mantissa_digits)
                    return w_.finish(false);
                settle(false);
                s_.general = true;
                code(SHFMT_GENERAL, false);
                break;
            case Token::Literal:
                settle(false);
                literal(t.ch);
                break;
            case Token::Char:
                if (!character(t.ch))
                    return w_.finish(false);
                break;
            }
        }
    }

private:
    void code(unsigned char c, bool digit) {
        w_.put(c);
        s_.prev_digit = digit;
    }
    void literal(unsigned char c) {
        w_.literal(c);
        s_.prev_digit = false;
    }
    // Writes the commas and the point that waited for this token.
    void settle(bool next_is_digit) {
        if (s_.pending_commas > 0) {
            // A run of commas before a placeholder collapses into one grouping code, so "0,,0"
            // groups once, while "0,," keeps both commas as literals.
            if (next_is_digit) {
                code(SHFMT_NUM_GROUP, false);
            } else {
                for (int i = 0; i < s_.pending_commas; ++i)
                    literal(',');
            }
            s_.pending_commas = 0;
        }
        if (s_.pending_point) {
            s_.pending_point = false;
            if (next_is_digit) {
                code(SHFMT_NUM_POINT, false);
                s_.seen_point = true;
            } else {
                literal('.');
            }
        }
    }

    bool character(unsigned char c) {
        switch (c) {
        case '0':
        case '#':
            if (s_.general)
                return false;
            settle(true);
            code(c == '0' ? SHFMT_NUM_ZERO : SHFMT_NUM_DIGIT, true);
            if (!s_.seen_exponent)
                s_.mantissa_digits = true;
            return true;
        case ',':
            if ((s_.prev_digit || s_.pending_commas > 0) && !s_.seen_point && !s_.seen_exponent) {
                ++s_.pending_commas;
                return true;
            }
            break;
        case '.':
            // Flushing the commas clears prev_digit, so in "0,.0" the comma becomes a literal and
            // the point waits for the 0 to make it a decimal point.
            settle(false);
            if (s_.seen_point || s_.seen_exponent)
                break;
            if (s_.prev_digit) {
                code(SHFMT_NUM_POINT, false);
                s_.seen_point = true;
            } else {
                s_.pending_point = true;
            }
            return true;
        case '%':
            settle(false);
            code(SHFMT_NUM_PERCENT, false);
            return true;
        case 'e':
        case 'E': {
            unsigned char sign = lexer_.peek(0);
            unsigned char digit = lexer_.peek(1);
            if (s_.mantissa_digits && !s_.seen_exponent && (sign == '+' || sign == '-') &&
                (digit == '0' || digit == '#')) {
                // Only the sign is skipped below; the placeholder seen by peek stays in the lexer
                // and is written on the next turn of run.
                settle(false);
                bool upper = c == 'E';
                code(sign == '+' ? (upper ? SHFMT_NUM_EXP_UPPER_PLUS : SHFMT_NUM_EXP_LOWER_PLUS)
                                 : (upper ? SHFMT_NUM_EXP_UPPER_MINUS : SHFMT_NUM_EXP_LOWER_MINUS),
                     false);
                lexer_.skip(1);
                s_.seen_exponent = true;
                return true;
            }
            break;
        }
        default: break;
        }
        settle(false);
        literal(c);
        return true;
    }

    CodeWriter& w_;
    MaskLexer& lexer_;
    SectionState s_;
    int sections_ = 1;
};

int compile_number(CodeWriter& w, MaskLexer& lexer) {
    return NumberCompiler(w, lexer).run();
}

}  // namespace

}  // namespace qw::formats

int QWAPI shformatCmplNumericMask(void* buffer, const char* mask, int size) {
    return qw::formats::compile_mask(buffer, mask, size, qw::formats::compile_number,
                                     qw::formats::MaskKind::Number);
}
