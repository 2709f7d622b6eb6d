// Compiler of date/time display masks (shformatCmplDateTimeMask) into the fixed date/time codes.
// Relies on: mask_lexer.h. Two codes are settled after the fact, in the stream itself: an m or
// mm turns into minutes when the next field is a second, and the hours of a section turn into
// 12-hour hours when the section has an AM/PM marker anywhere.
#include "values/formats/mask_lexer.h"

namespace qw::formats {

namespace {

constexpr int kDateTimeSections = 2;
constexpr int kMaxFractionDigits = 6;
constexpr std::size_t kNoCandidate = static_cast<std::size_t>(-1);

// The field letters: the longest run allowed and the code of each run length.
struct FieldLetter {
    unsigned char letter;
    int longest;
    unsigned char code[kMaxFractionDigits];
};
constexpr FieldLetter kFieldLetters[] = {
    {'d', 4, {SHFMT_DT_DAY, SHFMT_DT_DAY2, SHFMT_DT_DAY_ABBR, SHFMT_DT_DAY_NAME}},
    {'m', 4, {SHFMT_DT_MONTH, SHFMT_DT_MONTH2, SHFMT_DT_MONTH_ABBR, SHFMT_DT_MONTH_NAME}},
    {'y', 4, {SHFMT_DT_YEAR2, SHFMT_DT_YEAR2, SHFMT_DT_YEAR4, SHFMT_DT_YEAR4}},
    {'h', 2, {SHFMT_DT_HOUR, SHFMT_DT_HOUR2}},
    {'n', 2, {SHFMT_DT_MINUTE, SHFMT_DT_MINUTE2}},
    {'s', 2, {SHFMT_DT_SECOND, SHFMT_DT_SECOND2}},
    {'f', kMaxFractionDigits, {SHFMT_DT_FRACTION, SHFMT_DT_FRACTION, SHFMT_DT_FRACTION, SHFMT_DT_FRACTION,
                               SHFMT_DT_FRACTION, SHFMT_DT_FRACTION}},
};

const FieldLetter* field_letter(unsigned char l) {
    for (const FieldLetter& f : kFieldLetters)
        if (f.letter == l)
            return &f;
    return nullptr;
}

unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

class DateTimeCompiler {
public:
    DateTimeCompiler(CodeWriter& w, MaskLexer& lexer) : w_(w), lexer_(lexer) {}

    int run() {
        for (;;) {
            Token t = lexer_.next();
            switch (t.kind) {
            case Token::Bad:
            case Token::General: return w_.finish(false);
            case Token::End:
                end_section();
                return w_.finish(true);
            case Token::Section:
                end_section();
                if (++sections_ > kDateTimeSections)
                    return w_.finish(false);
                w_.put(SHFMT_SECTION);
                start_section();
                break;
            case Token::Colour: w_.colour(t.colour); break;
            case Token::Literal: literal(t.ch); break;
            case Token::Char:
                if (!character(t.ch))
                    return w_.finish(false);
                break;
            }
        }
    }

private:
    // The compiled form has no escape: a control character is shown as a blank.
    void literal(unsigned char c) { w_.put(c < SHFMT_LITERAL_FIRST ? ' ' : c); }

    void field(unsigned char code, std::size_t candidate = kNoCandidate) {
        w_.put(code);
        after_hour_ = code == SHFMT_DT_HOUR || code == SHFMT_DT_HOUR2;
        minute_candidate_ = candidate;
    }

    // Length of the run of the same letter that starts with the Char token just read.
    int run_of(unsigned char letter) {
        int n = 1;
        while (lower(lexer_.peek(n - 1)) == letter)
            ++n;
        lexer_.skip(n - 1);
        return n;
    }

    bool character(unsigned char c) {
        unsigned char l = lower(c);
        const FieldLetter* letter = field_letter(l);
        if (!letter) {
            if (l != 'a' || !marker(c))
                literal(c);
            return true;
        }
        int n = run_of(l);
        if (n > letter->longest)
            return false;
        unsigned char code = letter->code[n - 1];
        switch (l) {
        case 'm':
            if (n <= 2 && after_hour_)
                field(n == 1 ? SHFMT_DT_MINUTE : SHFMT_DT_MINUTE2);
            else
                field(code, n <= 2 ? w_.position() : kNoCandidate);  // may turn out to be minutes
            return true;
        case 's':
            if (minute_candidate_ != kNoCandidate)
                w_.patch(minute_candidate_,
                         w_.at(minute_candidate_) == SHFMT_DT_MONTH ? SHFMT_DT_MINUTE : SHFMT_DT_MINUTE2);
            field(code);
            return true;
        case 'f':
            field(code);
            w_.put(static_cast<unsigned char>(n));
            return true;
        default:
            field(code);
            return true;
        }
    }

    // AM/PM or A/P, in any case; the code follows the case of the first letter.
    bool marker(unsigned char first) {
        bool upper = first == 'A';
        if (lower(lexer_.peek(0)) == 'm' && lexer_.peek(1) == '/' && lower(lexer_.peek(2)) == 'p' &&
            lower(lexer_.peek(3)) == 'm') {
            lexer_.skip(4);
            field(upper ? SHFMT_DT_AMPM_UPPER : SHFMT_DT_AMPM_LOWER);
        } else if (lexer_.peek(0) == '/' && lower(lexer_.peek(1)) == 'p') {
            lexer_.skip(2);
            field(upper ? SHFMT_DT_AP_UPPER : SHFMT_DT_AP_LOWER);
        } else {
            return false;
        }
        has_marker_ = true;
        return true;
    }

    void start_section() {
        section_start_ = w_.position();
        after_hour_ = false;
        minute_candidate_ = kNoCandidate;
        has_marker_ = false;
    }

    // A marker anywhere in the section puts its hours on the 12-hour clock.
    void end_section() {
        if (!has_marker_)
            return;
        for (std::size_t i = section_start_; i < w_.position(); ++i) {
            unsigned char b = w_.at(i);
            if (b == SHFMT_DT_FRACTION)
                ++i;  // its digit count
            else if (b == SHFMT_DT_HOUR)
                w_.patch(i, SHFMT_DT_HOUR12);
            else if (b == SHFMT_DT_HOUR2)
                w_.patch(i, SHFMT_DT_HOUR12_2);
        }
    }

    CodeWriter& w_;
    MaskLexer& lexer_;
    int sections_ = 1;
    std::size_t section_start_ = 0;
    bool after_hour_ = false;
    std::size_t minute_candidate_ = kNoCandidate;
    bool has_marker_ = false;
};

int compile_datetime(CodeWriter& w, MaskLexer& lexer) {
    return DateTimeCompiler(w, lexer).run();
}

}  // namespace

}  // namespace qw::formats

int QWAPI shformatCmplDateTimeMask(void* buffer, const char* mask, int size) {
    return qw::formats::compile_mask(buffer, mask, size, qw::formats::compile_datetime,
                                     qw::formats::MaskKind::DateTime);
}
