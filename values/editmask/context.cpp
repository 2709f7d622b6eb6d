// The edit-mask engine: mask compile, character acceptance, typing, text to value and back, spin.
// Relies on: values/formats.h for the display masks the number and date kinds share, the values
// core for decimals and dates, qwshr_get_intl for the separators, the product INI for
// AutoCompleteDates.
#include "values/editmask/context.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "foundation/services.h"
#include "values/formats.h"
#include "values/values.h"

namespace qw::editmask {
namespace {

// The mask compilers get this same number as their limit, so the buffer size and the limit they
// are told have to change together.
constexpr int kDisplaySize = 1024;
// The longest text allowed plus its terminator; the buffers handed to the display formatters have
// this size.
constexpr int kFormatSize = QWE_MAX_TEXT + 1;

// Guards g_live and nothing more: context_of holds it just for the look-up, so it does not keep a
// context alive while a caller works with it.
std::mutex g_live_lock;
// Addresses that context_of accepts as contexts outright. Membership is tested by address alone,
// so a pointer to a context that was forgotten is looked up without being read.
std::set<EMC*> g_live;

// AutoCompleteDates, read once at the first mask compile.
bool auto_complete_dates() {
    // The static initializer runs once per process, so a later change to the INI is not seen. A
    // missing key counts as "no"; "yes" in either case and "1" switch the completion on.
    static const bool value = [] {
        char text[16];
        OS_UtilGetProfStr("Edit Mask Behaviors", "AutoCompleteDates", "no", text, sizeof text);
        return _stricmp(text, "yes") == 0 || _stricmp(text, "1") == 0;
    }();
    return value;
}

// The mask of these kinds compiles to at least one position or is refused, so once a mask is set
// they are positional.
bool is_date_kind(int kind) { return kind == QWE_KIND_DATE || kind == QWE_KIND_TIME || kind == QWE_KIND_DATETIME; }
// Both kinds share the free-form typing and the same compiled mask; they differ in the value
// behind the text, a double for one and a PSH_DEC for the other.
bool is_number_kind(int kind) { return kind == QWE_KIND_NUMBER || kind == QWE_KIND_DECIMAL; }

// ---- compile

bool compile_string(const char* mask, std::vector<Position>& out) {
    // Remembers whether the mask has a typeable position at all; a mask made of literals alone
    // would otherwise give a control that refuses input.
    bool any = false;
    for (const char* p = mask; *p; ++p) {
        Position pos;
        switch (*p) {
        case '#': pos.slot = Slot::Digit; break;
        case 'a': pos.slot = Slot::AlphaNum; break;
        case 'x': pos.slot = Slot::Any; break;
        case '!': pos.slot = Slot::Upper; break;
        case '^': pos.slot = Slot::Lower; break;
        case '\\':
            // A backslash at the very end has nothing to make literal, so the whole mask is
            // refused.
            if (p[1] == '\0')
                return false;
            // Steps onto the escaped character before reading it, so the loop does not see it
            // again as a mask character: \# gives one literal position holding #.
            pos.literal = *++p;
            break;
        default: pos.literal = *p; break;
        }
        any = any || pos.slot != Slot::Literal;
        out.push_back(pos);
    }
    // An empty position list is what is_positional tests, so clearing it here is what turns the
    // control into a free-text one.
    if (!any)
        out.clear();  // free text
    return true;
}

// Rewrites the compiled date mask into its fixed-width form (first section only) and derives the
// positions from it, so that the formatter writes exactly the text the positions describe.
bool compile_datetime(const char* mask, std::vector<uint8_t>& display, std::vector<Position>& out) {
    // Two results are built side by side: the rewritten mask for the formatter and the positions
    // for typing. They must describe the same length. With literal dashes, d-m-yyyy becomes
    // dd-mm-yyyy and gives 2 + 1 + 2 + 1 + 4 = 10 positions.
    std::vector<uint8_t> compiled(kDisplaySize);
    if (shformatCmplDateTimeMask(compiled.data(), mask, kDisplaySize) != SHFORMAT_OK)
        return false;
    std::vector<uint8_t> fixed;
    // Adds the positions of one field. They carry the field's tag, by which read_fields later
    // gathers the digits and field_at_caret finds what to step.
    auto digits = [&](Field field, int count) {
        for (int i = 0; i < count; ++i)
            out.push_back({Slot::Digit, field, kBlank});
    };
    for (size_t i = 0; compiled[i] != SHFMT_END && compiled[i] != SHFMT_SECTION; ++i) {
        uint8_t c = compiled[i];
        // A colour writes no text, so it adds neither a position nor a byte to the fixed mask.
        if (c == SHFMT_COLOUR_BEGIN) {
            while (compiled[i] != SHFMT_COLOUR_END && compiled[i] != SHFMT_END)
                ++i;
            continue;
        }
        // Bytes from this value up stand for themselves in the compiled mask, so the same byte
        // goes into both results.
        if (c >= SHFMT_LITERAL_FIRST) {
            fixed.push_back(c);
            out.push_back({Slot::Literal, Field::None, static_cast<char>(c)});
            continue;
        }
        switch (c) {
        // The short code is replaced by the two-digit one before the push below, because a
        // one-digit month would make the text shorter than its positions.
        case SHFMT_DT_MONTH: case SHFMT_DT_MONTH2: c = SHFMT_DT_MONTH2; digits(Field::Month, 2); break;
        case SHFMT_DT_DAY: case SHFMT_DT_DAY2: c = SHFMT_DT_DAY2; digits(Field::Day, 2); break;
        case SHFMT_DT_YEAR2: digits(Field::Year2, 2); break;
        case SHFMT_DT_YEAR4: digits(Field::Year4, 4); break;
        case SHFMT_DT_HOUR: case SHFMT_DT_HOUR2: c = SHFMT_DT_HOUR2; digits(Field::Hour, 2); break;
        case SHFMT_DT_HOUR12: case SHFMT_DT_HOUR12_2: c = SHFMT_DT_HOUR12_2; digits(Field::Hour12, 2); break;
        case SHFMT_DT_MINUTE: case SHFMT_DT_MINUTE2: c = SHFMT_DT_MINUTE2; digits(Field::Minute, 2); break;
        case SHFMT_DT_SECOND: case SHFMT_DT_SECOND2: c = SHFMT_DT_SECOND2; digits(Field::Second, 2); break;
        case SHFMT_DT_FRACTION:
            // The fraction takes two bytes, its code and then the number of places. The code is
            // pushed here and the count by the common push below; stepping over the count keeps it
            // from being read as a code of its own.
            fixed.push_back(c);
            c = compiled[++i];
            digits(Field::Fraction, c);
            break;
        case SHFMT_DT_AMPM_UPPER: case SHFMT_DT_AMPM_LOWER:
            // Just the A or P is typed; the M after it is a literal in the case of the mask, so
            // typing steps over it.
            out.push_back({Slot::AmPm, Field::Marker, kBlank});
            out.push_back({Slot::Literal, Field::None, c == SHFMT_DT_AMPM_UPPER ? 'M' : 'm'});
            break;
        case SHFMT_DT_AP_UPPER: case SHFMT_DT_AP_LOWER: out.push_back({Slot::AmPm, Field::Marker, kBlank}); break;
        default: return false;  // names of months and days cannot be typed
        }
        fixed.push_back(c);
    }
    fixed.push_back(SHFMT_END);
    display = std::move(fixed);
    // A mask that leaves no position, such as an empty one, is refused, since dates have no
    // free-text form.
    return !out.empty();
}

// Compiles a number mask and counts the digit places after the decimal point of its first section:
// #,##0.00 gives 2. The display keeps the later sections as well, since the formatter works from
// the whole mask. accepts_number_char needs the count to know whether a decimal separator may be
// typed.
bool compile_number(const char* mask, std::vector<uint8_t>& display, int& fraction_places) {
    std::vector<uint8_t> compiled(kDisplaySize);
    if (shformatCmplNumericMask(compiled.data(), mask, kDisplaySize) != SHFORMAT_OK)
        return false;
    fraction_places = 0;
    bool after_point = false;
    for (size_t i = 0; compiled[i] != SHFMT_END && compiled[i] != SHFMT_SECTION; ++i) {
        if (compiled[i] == SHFMT_ESCAPE || compiled[i] == SHFMT_COLOUR_BEGIN) {
            ++i;
            continue;
        }
        if (compiled[i] == SHFMT_NUM_POINT)
            after_point = true;
        else if (after_point && (compiled[i] == SHFMT_NUM_ZERO || compiled[i] == SHFMT_NUM_DIGIT))
            ++fraction_places;
        else if (compiled[i] == SHFMT_GENERAL)
            fraction_places = 28;
    }
    // Cuts the buffer after its terminator; the formatters receive a bare pointer, so that
    // terminator has to stay.
    compiled.resize(std::strlen(reinterpret_cast<char*>(compiled.data())) + 1);
    display = std::move(compiled);
    return true;
}

// The text of the positions with nothing typed.
std::string blank_text(const std::vector<Position>& positions) {
    // The result has one byte per position and is empty for free text and numbers. Code that
    // indexes text and positions together relies on this equal length.
    std::string text;
    for (const Position& p : positions)
        text.push_back(p.slot == Slot::Literal ? p.literal : kBlank);
    return text;
}

// ---- acceptance

bool accepts(const Position& p, char& ch) {
    // Goes through unsigned char because bytes from 0x80 up are negative as a plain char and would
    // fail the comparisons with 32.
    unsigned char u = static_cast<unsigned char>(ch);
    switch (p.slot) {
    case Slot::Digit: return u >= '0' && u <= '9';
    case Slot::AlphaNum: return IsCharAlphaNumericA(ch) != 0;
    // Control characters are refused here and by the two case positions below, while a typed blank
    // is accepted although it is also what an untyped position holds.
    case Slot::Any: return u >= 32;
    case Slot::Upper:
        if (u < 32)
            return false;
        // CharUpperA treats its argument as a single character when the high part of the pointer
        // is zero. Starting from the unsigned value ensures that; a sign-extended byte such as
        // 0xE9 would be taken for the address of a string. The changed character goes back to the
        // caller through ch.
        ch = static_cast<char>(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(u)))));
        return true;
    case Slot::Lower:
        if (u < 32)
            return false;
        ch = static_cast<char>(reinterpret_cast<uintptr_t>(CharLowerA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(u)))));
        return true;
    case Slot::AmPm:
        if (u == 'a' || u == 'A' || u == 'p' || u == 'P') {
            // The marker is stored as a capital whatever was typed, so fields_to_time accepts both
            // cases when it reads the text.
            ch = static_cast<char>(std::toupper(u));
            return true;
        }
        return false;
    case Slot::Literal: return false;
    }
    return false;
}

// Steps over literals from the given position. The result equals the number of positions when no
// typeable one is left, so callers must test it before they index. A position that already holds a
// character counts as free, because typing overwrites.
int next_free(const EMC& emc, int from) {
    int n = static_cast<int>(emc.positions.size());
    while (from < n && emc.positions[from].slot == Slot::Literal)
        ++from;
    return from;
}

// Limits a caret or selection end to 0 up to the text length; the end itself is allowed, since the
// caret may stand behind the last byte.
int clamp_index(const EMC& emc, int i) {
    int n = static_cast<int>(emc.text.size());
    return i < 0 ? 0 : (i > n ? n : i);
}

// ---- double-byte characters: a lead and a trail byte of the ANSI code page, two positions of a
// positional mask that are never parted

bool is_lead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

// The first byte of the character that holds byte i (the text read from its start).
int char_start(const std::string& text, int i) {
    // The walk has to start at the beginning of the text, because a trail byte can have a value
    // that is also a lead byte; looking at byte i alone cannot tell which it is. With a pair in
    // bytes 2 and 3, asking for 3 answers 2.
    int at = 0;
    while (at < i) {
        int width = is_lead(text[at]) && at + 1 < static_cast<int>(text.size()) ? 2 : 1;
        if (at + width > i)
            return at;
        at += width;
    }
    return at;
}

// A lead byte at the very end of the text has no partner and counts as one byte, so the width does
// not reach past the text. The index must lie inside the text.
int char_width(const std::string& text, int i) {
    return is_lead(text[i]) && i + 1 < static_cast<int>(text.size()) ? 2 : 1;
}

// A range widened to the whole characters it touches.
void whole_characters(const std::string& text, int& start, int& end) {
    int n = static_cast<int>(text.size());
    // The two ends of the text are character borders already and need no search.
    if (start > 0 && start < n)
        start = char_start(text, start);
    if (end > 0 && end < n) {
        // The end is exclusive, so the character holding the byte before it decides. With a pair
        // in bytes 2 and 3, the range 3 to 4 becomes 2 to 4. An empty range between characters
        // stays empty, while one inside a pair grows to that pair.
        int last = char_start(text, end - 1);
        end = last + char_width(text, last);
    }
}

// A character of the code page: the two bytes stand for one wide character.
bool valid_pair(char lead, char trail, WCHAR& wide) {
    const char pair[2] = {lead, trail};
    // The output has room for one wide character, so two bytes that convert to two separate
    // characters fail as well as bytes the code page does not know.
    return is_lead(lead) && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, &wide, 1) == 1;
}

// Whether a position takes a double-byte character (the case positions change its case).
bool accepts_pair(const Position& p, char (&pair)[2], WCHAR wide) {
    switch (p.slot) {
    case Slot::Any: return true;
    case Slot::AlphaNum: return IsCharAlphaNumericW(wide) != 0;
    case Slot::Upper:
    case Slot::Lower: {
        // The case change is tried on a copy and taken over just when the result is still one
        // character of the code page. Otherwise the pair stays as typed, and the position accepts
        // it either way.
        char changed[2] = {pair[0], pair[1]};
        if (p.slot == Slot::Upper)
            CharUpperBuffA(changed, 2);
        else
            CharLowerBuffA(changed, 2);
        WCHAR check;
        if (valid_pair(changed[0], changed[1], check)) {
            pair[0] = changed[0];
            pair[1] = changed[1];
        }
        return true;
    }
    default: return false;
    }
}

// Blanks the typed positions of a range and leaves the literals. The range is widened first,
// because blanking one half of a pair would leave a lone lead or trail byte. Text and positions
// must have equal length here, so a shown entry has to be left before.
void clear_range(EMC& emc, int start, int end) {
    whole_characters(emc.text, start, end);
    for (int i = start; i < end; ++i)
        if (emc.positions[i].slot != Slot::Literal)
            emc.text[i] = kBlank;
}

// Where a double-byte character goes from position start: the next free position and the one
// after it, both taking it; -1 when a literal or the end comes first.
int pair_position(const EMC& emc, int start, char (&pair)[2], WCHAR wide) {
    int n = static_cast<int>(emc.positions.size());
    int at = next_free(emc, start);
    // The bounds test comes first, as next_free may already have answered the end. In a mask such
    // as x-x a pair finds a literal behind its first position and is refused.
    if (at + 1 >= n || emc.positions[at + 1].slot == Slot::Literal)
        return -1;
    // The two positions may have different slots, so both are asked with a copy of their own. When
    // both accept, the bytes as changed by the first position are the ones stored.
    char first[2] = {pair[0], pair[1]}, second[2] = {pair[0], pair[1]};
    if (!accepts_pair(emc.positions[at], first, wide) || !accepts_pair(emc.positions[at + 1], second, wide))
        return -1;
    pair[0] = first[0];
    pair[1] = first[1];
    return at;
}

// Free-form number typing: digits, one leading minus, one decimal separator, the group separator.
bool accepts_number_char(const EMC& emc, int start, int end, char ch) {
    // The text as it will be without the selection. A minus or decimal separator inside the
    // selection therefore does not block typing a new one over it. The range must be in order and
    // inside the text, which type_into sees to.
    std::string rest = emc.text.substr(0, start) + emc.text.substr(end);
    if (ch >= '0' && ch <= '9')
        return true;
    if (ch == '-')
        return start == 0 && rest.find('-') == std::string::npos;
    // A mask without fraction places refuses the separator, since the digits after it would have
    // no place to be shown.
    if (!emc.decimal.empty() && ch == emc.decimal[0])
        return emc.fraction_places > 0 && rest.find(ch) == std::string::npos;
    // Group separators may stand anywhere, because number_text drops them when the text is read.
    return !emc.thousand.empty() && ch == emc.thousand[0];
}

// ---- numbers

// The number of a shown or typed text: digits, the locale's decimal separator, "-" or "(" for a
// negative value; a text with "%" is divided by 100. Empty when the text has no digit.
std::string number_text(const EMC& emc, const std::string& text) {
    // The result is in the plain form strtod and ConvAsciiToDecimal read, with a point whatever
    // the locale. With a comma as decimal separator, 1.234,50 gives 1234.50, and with a point
    // (1,234.50) gives -1234.50. Group separators, currency signs and other characters are
    // dropped.
    std::string out;
    bool negative = false, digit = false, point = false;
    size_t dec_len = emc.decimal.size();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            out.push_back(c);
            digit = true;
        } else if (dec_len > 0 && text.compare(i, dec_len, emc.decimal) == 0 && !point) {
            out.push_back('.');
            point = true;
            // The separator may be longer than one character; the loop's own increment covers the
            // last one.
            i += dec_len - 1;
        } else if (c == '-' || c == '(') {
            negative = true;
        }
    }
    // Without a digit there is no number, which the callers take as null or as a refusal. A lone
    // minus thus counts as nothing typed.
    if (!digit)
        return {};
    out = (negative ? "-" : "") + out;
    // The mask shows a percentage as a hundred times the value, so the shown 12.5% has to become
    // 0.125 before it is formatted again.
    if (text.find('%') != std::string::npos) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", std::strtod(out.c_str(), nullptr) / 100);
        out = buffer;
    }
    return out;
}

// Turns the plain text of number_text back into shown text. The colour pointer may be null. On
// failure neither out nor colour is written, so the caller's text stays.
bool format_number(EMC& emc, const std::string& number, std::string& out, long* colour) {
    char buffer[kFormatSize];
    long c = 0;
    if (emc.kind == QWE_KIND_DECIMAL) {
        // Decimals are converted straight from the text and do not pass through a double here,
        // which would round long values.
        PSH_DEC d;
        if (!ConvAsciiToDecimal(&d, number.c_str()))
            return false;
        c = shformatDecimal(buffer, sizeof buffer, emc.display.data(), &d, 0);
    } else {
        char* end = nullptr;
        double v = std::strtod(number.c_str(), &end);
        // The whole text has to be one number; an empty text or leftover characters are a failure.
        if (end == number.c_str() || *end != '\0')
            return false;
        c = shformatDouble(buffer, sizeof buffer, emc.display.data(), v, 0);
    }
    out = buffer;
    if (colour)
        *colour = c;
    return true;
}

// ---- dates

struct Fields {
    std::string day, month, year, hour, minute, second, fraction;
    // Zero means that the mask has no marker; a blank means that it has one which was not typed.
    // fields_to_time treats the two differently.
    char marker = 0;
    int year_digits = 0;
};

// Gathers the typed characters of the fields in mask order, so dd/mm and mm/dd masks fill the same
// members. A field missing from the mask stays an empty string, while an untyped one holds blanks.
Fields read_fields(const EMC& emc) {
    Fields f;
    if (emc.text.size() != emc.positions.size())  // a code-table entry's display text
        return f;
    for (size_t i = 0; i < emc.positions.size(); ++i) {
        char c = emc.text[i];
        switch (emc.positions[i].field) {
        case Field::Day: f.day += c; break;
        case Field::Month: f.month += c; break;
        case Field::Year2: f.year += c; f.year_digits = 2; break;
        case Field::Year4: f.year += c; f.year_digits = 4; break;
        case Field::Hour: case Field::Hour12: f.hour += c; break;
        case Field::Minute: f.minute += c; break;
        case Field::Second: f.second += c; break;
        case Field::Fraction: f.fraction += c; break;
        case Field::Marker: f.marker = c; break;
        case Field::None: break;
        }
    }
    return f;
}

// A field's number: -1 when blank, -2 when partly typed (digits are only ever digits here).
int field_number(const std::string& s, int* typed = nullptr) {
    // Passing typed makes partly filled fields acceptable and reports the digit count. For "5 "
    // the answer is 5 with a count of 1 when typed is given, and -2 when it is not. A gap between
    // digits, as in "1 2", answers -2 in both cases and leaves typed unset.
    int value = 0, count = 0;
    bool blank_inside = false;
    for (char c : s) {
        if (c == kBlank) {
            blank_inside = true;
            continue;
        }
        if (blank_inside && count > 0)
            return -2;
        value = value * 10 + (c - '0');
        ++count;
    }
    if (typed)
        *typed = count;
    if (count == 0)
        return -1;
    return count == static_cast<int>(s.size()) ? value : (typed ? value : -2);
}

// Builds the record from the typed positions and refuses incomplete or impossible input. It first
// settles the date half, then the time half, and marks the half that the kind or mask does not
// have. get_value, spin_step and set_text_value all judge a date through it.
bool fields_to_time(const EMC& emc, PSH_TIME& r) {
    Fields f = read_fields(emc);
    r = PSH_TIME{};
    bool has_date = !f.day.empty() || !f.month.empty() || !f.year.empty();
    bool has_time = !f.hour.empty();
    // A datetime mask that has time fields alone gets no date, just like the time kind.
    if (emc.kind == QWE_KIND_DATE || (has_date && emc.kind != QWE_KIND_TIME)) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // A day or month that the mask does not have counts as 1, so 03/2024 under mm/yyyy is 1
        // March 2024. One that the mask has but that is blank gives -1 and fails the range test
        // below.
        int day = f.day.empty() ? 1 : field_number(f.day);
        int month = f.month.empty() ? 1 : field_number(f.month);
        int typed = 0;
        int year = f.year.empty() ? -1 : field_number(f.year, &typed);
        // The order of these cases matters: a blank year is completed before the digit count is
        // judged, because it also has fewer than four digits. In a two-digit field 24 becomes 2024
        // and 75 becomes 1975. In a four-digit field with completion on, 45 typed during a year
        // 20xx becomes 2045; without completion it is refused.
        if (year == -1 && !f.year.empty() && auto_complete_dates())
            year = now.wYear;
        else if (f.year_digits == 2 && typed == 2)
            year = year < 50 ? 2000 + year : 1900 + year;
        else if (f.year_digits == 4 && typed == 2 && auto_complete_dates())
            year = now.wYear / 100 * 100 + year;
        else if (f.year_digits == 4 && typed != 4)
            return false;
        // The mask has no year at all, which takes the current one whatever the completion setting
        // says.
        if (f.year.empty())
            year = now.wYear;
        // The month is checked before its length is asked for below, so the calendar function gets
        // a month from 1 to 12.
        if (day < 1 || month < 1 || month > 12 || year < SH_CAL_MIN_YEAR || year > SH_CAL_MAX_YEAR)
            return false;
        if (day > sh_cal_days_in_month(year, month))
            return false;
        // The record stores the year as an offset from its base and the month from 0, whereas the
        // day counts from 1.
        r.year = static_cast<int16_t>(year - PSH_TIME_YEAR_BASE);
        r.month = static_cast<uint8_t>(month - 1);
        r.day = static_cast<uint8_t>(day);
    } else {
        r.year = PSH_TIME_NO_DATE;
    }
    // A datetime mask without an hour field is complete with its date and leaves the time at
    // midnight. A time without an hour has no value.
    if (emc.kind == QWE_KIND_DATE || !has_time) {
        if (emc.kind == QWE_KIND_DATE)
            r.hour = PSH_TIME_NO_TIME;
        else if (emc.kind == QWE_KIND_TIME)
            return false;
        return true;
    }
    int hour = field_number(f.hour);
    int minute = f.minute.empty() ? 0 : field_number(f.minute);
    int second = f.second.empty() ? 0 : field_number(f.second);
    // Blank minutes and seconds count as zero, so an hour alone is enough: 14 typed under hh:nn is
    // 14:00. A blank hour or a half-typed field still fails.
    if (minute == -1)
        minute = 0;
    if (second == -1)
        second = 0;
    if (hour < 0 || minute < 0 || second < 0 || minute > 59 || second > 59)
        return false;
    if (f.marker != 0) {
        if (f.marker == kBlank || hour < 1 || hour > 12)
            return false;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12 and 3 PM gives 15.
        hour = (hour % 12) + (f.marker == 'P' || f.marker == 'p' ? 12 : 0);
    }
    if (hour > 23)
        return false;
    long usec = 0;
    if (!f.fraction.empty()) {
        int places = static_cast<int>(f.fraction.size());
        int typed = 0;
        int value = field_number(f.fraction, &typed);
        if (value == -2)
            return false;
        usec = value < 0 ? 0 : value;
        // The typed digits are the leading ones of the fraction, so they are scaled up to six
        // places: a 5 in the first place gives 500000 microseconds.
        for (int i = typed; i < 6; ++i)
            usec *= 10;
        (void)places;
    }
    r.hour = static_cast<uint8_t>(hour);
    r.minute = static_cast<uint8_t>(minute);
    r.second = static_cast<uint8_t>(second);
    r.usec = usec;
    return true;
}

// Writes the value through the fixed-width mask, so that the text lines up with the positions
// again. The value pointer may be the record the caller has just built; the colour pointer may be
// null.
bool format_time(EMC& emc, const PSH_TIME* value, std::string& out, long* colour) {
    char buffer[kFormatSize];
    long c = shformatDateTime(buffer, sizeof buffer, emc.display.data(), value, 0);
    out = buffer;
    if (colour)
        *colour = c;
    return true;
}

// ---- string masks

// Places text into the positions through the typing rules; false when a character does not fit.
bool fill_positions(EMC& emc, const char* text, std::string& out) {
    // Works on out and leaves the context's text alone, so a refusal costs the caller nothing; out
    // itself then holds a partly filled text.
    out = blank_text(emc.positions);
    int at = 0, n = static_cast<int>(emc.positions.size());
    for (const char* p = text; *p; ++p) {
        // A literal in the text is consumed when it meets the same literal in the mask, and
        // literals the text leaves out are stepped over below. Under (###) ### both "(123) 456"
        // and "123456" therefore give "(123) 456".
        if (at < n && emc.positions[at].slot == Slot::Literal && emc.positions[at].literal == *p) {
            ++at;
            continue;
        }
        WCHAR wide;
        if (is_lead(*p)) {
            char pair[2] = {p[0], p[1]};
            if (!p[1] || !valid_pair(p[0], p[1], wide))
                return false;
            int place = pair_position(emc, at, pair, wide);
            if (place < 0)
                return false;
            out[place] = pair[0];
            out[place + 1] = pair[1];
            at = place + 2;
            ++p;
            continue;
        }
        at = next_free(emc, at);
        // The text has characters left but the mask has no position for them. The reverse, a text
        // shorter than the mask, is accepted and leaves blanks.
        if (at >= n)
            return false;
        char ch = *p;
        if (!accepts(emc.positions[at], ch))
            return false;
        out[at++] = ch;
    }
    return true;
}

// Allocates in the storage of the creation record, or in the context's own when none was given.
// The caller gets a separate block and null when the allocation fails.
void* storage_copy(EMC& emc, const void* bytes, size_t size) {
    void* block = qwstg_alc(emc.storage, size, emc.pool);
    if (block)
        std::memcpy(block, bytes, size);
    return block;
}

// Reads a leading number with a decimal point, independent of the locale. The fallback lets
// spin_step pass the current value, so a limit that is not a number changes nothing.
double spin_number(const std::string& s, double fallback) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return end == s.c_str() ? fallback : v;
}

// Splits the spin range at its separator: a tab, "~t" or "~".
void split_range(const std::string& range, std::string& low, std::string& high) {
    // The longer separator has to be tried before the bare "~": otherwise "1~t10" would give the
    // upper end "t10". Without a separator the text is the lower end and there is no upper one.
    size_t at = range.find('\t');
    size_t skip = 1;
    if (at == std::string::npos) {
        at = range.find("~t");
        skip = 2;
    }
    if (at == std::string::npos) {
        at = range.find('~');
        skip = 1;
    }
    if (at == std::string::npos) {
        low = range;
        high.clear();
        return;
    }
    low = range.substr(0, at);
    high = range.substr(at + skip);
}

// Orders two records of one kind field by field.
int compare_times(const PSH_TIME& a, const PSH_TIME& b) {
    // The members are listed from the largest unit to the smallest, so the first difference
    // decides.
    const long ka[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.usec};
    const long kb[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.usec};
    for (int i = 0; i < 7; ++i)
        if (ka[i] != kb[i])
            return ka[i] < kb[i] ? -1 : 1;
    return 0;
}

Field field_at_caret(const EMC& emc) {
    int n = static_cast<int>(emc.positions.size());
    // Walks left from the caret to the nearest field. In dd/mm/yyyy a caret on the first slash
    // stands for the day, and one behind the last digit for the year; the bounds test covers that
    // last case.
    for (int i = emc.caret; i >= 0; --i)
        if (i < n && emc.positions[i].field != Field::None)
            return emc.positions[i].field;
    return Field::None;
}

// ---- code table

int date_mode(int kind) {
    return kind == QWE_KIND_DATE ? SHDT_MODE_DATE : kind == QWE_KIND_TIME ? SHDT_MODE_TIME : SHDT_MODE_DATETIME;
}

// The data text that stands for null, in either case. It has to be tested before the text is
// parsed or copied as a value.
bool is_null_data(const std::string& data) { return _stricmp(data.c_str(), "null!") == 0; }

// Splits "display<tab>data/display<tab>data/...": "//" is a slash, "~t" a tab as well; an entry
// without a tab stands for itself.
std::vector<CodeEntry> parse_code_table(const std::string& table) {
    std::vector<CodeEntry> out;
    std::string token, display;
    bool tabbed = false;
    auto finish = [&] {
        // Drops an empty piece without a tab, such as the one after a closing slash. An entry with
        // a tab is kept even when both its texts are empty.
        if (tabbed || !token.empty())
            out.push_back(tabbed ? CodeEntry{display, token} : CodeEntry{token, token});
        token.clear();
        display.clear();
        tabbed = false;
    };
    for (size_t i = 0; i < table.size(); ++i) {
        char c = table[i];
        // The double slash is tested before the single one, or an escaped slash would end the
        // entry: "and//or<tab>1" is one entry with display "and/or" and data "1".
        if (c == '/' && i + 1 < table.size() && table[i + 1] == '/') {
            token.push_back('/');
            ++i;
        } else if (c == '/') {
            finish();
        } else if ((c == '\t' || (c == '~' && i + 1 < table.size() && table[i + 1] == 't')) && !tabbed) {
            display = token;
            token.clear();
            tabbed = true;
            i += c == '~' ? 1 : 0;
        } else {
            token.push_back(c);
        }
    }
    finish();
    return out;
}

// The text as typed, for a look-up in the code table: a positional string without its trailing
// blanks.
std::string typed_text(const EMC& emc) {
    std::string text = emc.text;
    // An untyped position holds a blank, so Yes typed under a five-character mask reads "Yes  "
    // and would not match its entry without the cut.
    if (emc.kind == QWE_KIND_STRING && is_positional(emc)) {
        size_t last = text.find_last_not_of(kBlank);
        text.resize(last == std::string::npos ? 0 : last + 1);
    }
    return text;
}

// The entry whose display text (first or second, as asked) or data text is the text; -1.
int find_entry(const EMC& emc, const std::string& text, bool data_first) {
    // Goes through the whole table with the preferred text before it tries the other one, so a
    // match in the preferred column wins over an earlier entry's match in the other. Among equals
    // the first entry wins. The comparison respects case.
    for (int pass = 0; pass < 2; ++pass) {
        bool data = (pass == 0) == data_first;
        for (size_t i = 0; i < emc.codes.size(); ++i)
            if ((data ? emc.codes[i].data : emc.codes[i].display) == text)
                return static_cast<int>(i);
    }
    return -1;
}

// The entry the control stands for: the one shown, else the one whose text the user typed.
int current_entry(const EMC& emc) {
    if (!uses_code_table(emc))
        return -1;
    if (emc.entry >= 0)
        return emc.entry;
    // Typed text is matched by display text first, then by data text. An empty control stands for
    // no entry, even if the table has one with an empty text.
    return is_empty(emc) ? -1 : find_entry(emc, typed_text(emc), false);
}

// An entry's display text is shown as it is written: the mask is for what the user types.
void show_entry(EMC& emc, int index) {
    // kept_entry outlives the typing that resets entry; settle_entry uses it to bring this entry
    // back when the typed text is refused. The index must be valid for codes.
    emc.entry = emc.kept_entry = index;
    emc.text = emc.codes[index].display;
    emc.caret = 0;
    emc.typed = false;
}

// Typing over a shown entry leaves it; a positional mask starts again from its blank text.
struct LeftEntry {
    std::string text;
    int entry = -1;
};
LeftEntry leave_entry(EMC& emc, int& start, int& end) {
    // Must run before the typing code looks at the positions, because an entry's display text need
    // not have their length. A positional mask starts again at position 0; free text and numbers
    // keep the display text, and the typing edits it at the caret.
    LeftEntry left{emc.text, emc.entry};
    if (emc.entry < 0)
        return left;
    emc.entry = -1;
    if (is_positional(emc)) {
        emc.text = blank_text(emc.positions);
        start = end = 0;
    }
    return left;
}
void restore_entry(EMC& emc, const LeftEntry& left) {
    emc.text = left.text;
    emc.entry = left.entry;
}

// The value of a data text: null for "null!", a date record for the date kinds, else the text.
void* data_value(EMC& emc, const std::string& data) {
    if (is_null_data(data))
        return nullptr;
    if (is_date_kind(emc.kind)) {
        PSH_TIME r;
        // A data text that is no date of this kind reads as null. The half of the record that the
        // kind lacks is then marked below, as fields_to_time does it.
        if (shdtParse(&r, data.c_str(), date_mode(emc.kind)) != 0)
            return nullptr;
        if (emc.kind == QWE_KIND_DATE)
            r.hour = PSH_TIME_NO_TIME;
        else if (emc.kind == QWE_KIND_TIME)
            r.year = PSH_TIME_NO_DATE;
        return storage_copy(emc, &r, sizeof r);
    }
    return storage_copy(emc, data.c_str(), data.size() + 1);
}

// Whether a value (as set_value takes it) is the entry's data.
bool data_equals(const EMC& emc, const std::string& data, const void* value) {
    // A null value is handled by set_value before it gets here, so the null entry cannot match.
    if (is_null_data(data))
        return false;
    switch (emc.kind) {
    case QWE_KIND_STRING: return data == static_cast<const char*>(value);
    case QWE_KIND_NUMBER: {
        char* end = nullptr;
        double d = std::strtod(data.c_str(), &end);
        // The data text has to be a number as a whole, so an entry like "10 pcs" does not match
        // the value 10.
        return end != data.c_str() && *end == '\0' && d == *static_cast<const double*>(value);
    }
    case QWE_KIND_DECIMAL: {
        PSH_DEC d;
        return ConvAsciiToDecimal(&d, data.c_str()) && CompareDecimal(&d, static_cast<const PSH_DEC*>(value)) == 0;
    }
    default: {
        PSH_TIME r;
        const auto* v = static_cast<const PSH_TIME*>(value);
        if (shdtParse(&r, data.c_str(), date_mode(emc.kind)) != 0)
            return false;
        // Just the half that the kind has is compared; the other half holds a marker in one record
        // and may hold something else in the parsed one.
        bool date = emc.kind == QWE_KIND_TIME || (r.year == v->year && r.month == v->month && r.day == v->day);
        bool time = emc.kind == QWE_KIND_DATE ||
                    (r.hour == v->hour && r.minute == v->minute && r.second == v->second && r.usec == v->usec);
        return date && time;
    }
    }
}

}  // namespace

// Reads at most one byte past the limit, so an overlong text is refused without being measured to
// its end. Null passes, as it counts as empty.
bool bounded(const char* text, size_t limit) {
    return text == nullptr || strnlen(text, limit + 1) <= limit;
}

// Tries the known contexts first and takes the pointer for a window handle afterwards. The lock is
// released before window_context is called.
EMC* context_of(void* target) {
    if (target == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_live_lock);
        if (g_live.count(static_cast<EMC*>(target)))
            return static_cast<EMC*>(target);
    }
    return window_context(static_cast<HWND>(target));
}

// Makes the address a target for context_of. create_context does not do this itself, so whoever
// hands the context out has to.
void remember(EMC* emc) {
    std::lock_guard<std::mutex> lock(g_live_lock);
    g_live.insert(emc);
}

// Has to happen before the context is destroyed, or context_of would go on answering its address;
// destroy_context does not do it.
void forget(EMC* emc) {
    std::lock_guard<std::mutex> lock(g_live_lock);
    g_live.erase(emc);
}

// Builds a context from the record and gives it up again if a part does not fit. A null record
// gives a context without a mask. The steps depend on each other: the mask fixes the kind, the
// code table has to exist before the initial text, and that text may then name an entry.
EMC* create_context(const QWE_CREATE_RECORD* record) {
    if (record && (!bounded(record->mask, QWE_MAX_MASK) || !bounded(record->initial, QWE_MAX_TEXT) ||
                   !bounded(record->spin_range, QWE_MAX_TEXT) || !bounded(record->code_table, QWE_MAX_CODE_TABLE)))
        return nullptr;
    EMC* emc = new EMC;
    // The pool belongs to the storage of the record, so it is taken over just together with it.
    if (record && record->storage) {
        emc->storage = record->storage;
        emc->pool = record->pool;
    } else {
        emc->storage = qwstg_begin(0);
        emc->own_storage = true;
    }
    if (record) {
        emc->align = record->align;
        emc->options = record->options;
        // A missing mask or kind 0 is not an error; the context then stays without a mask until
        // set_mask is called.
        bool ok = record->mask == nullptr || record->kind == 0 || set_mask(*emc, record->mask, record->kind);
        ok = ok && set_spin(*emc, record->spin_increment, record->spin_range, record->code_table,
                            (record->options & QWE_OPT_CODE_TABLE) ? QWE_SPIN_CODE_TABLE : 0);
        ok = ok && (record->initial == nullptr || *record->initial == '\0' || set_text_value(*emc, record->initial));
        if (!ok) {
            destroy_context(emc);
            return nullptr;
        }
    }
    return emc;
}

void destroy_context(EMC* emc) {
    if (!emc)
        return;
    drop_spin_theme(*emc);
    // A storage that came with the record is left to its owner; just the one begun in
    // create_context is ended.
    if (emc->own_storage)
        qwstg_end(emc->storage);
    emc->magic = 0;
    delete emc;
}

bool set_mask(EMC& emc, const char* mask, int kind) {
    if (mask == nullptr || !bounded(mask, QWE_MAX_MASK) || kind < QWE_KIND_STRING || kind > QWE_KIND_DECIMAL)
        return false;
    // A value of another kind stays in its own mask.
    if (emc.kind != 0 && emc.kind != kind && !is_empty(emc))
        return false;
    // Called for its side effect: the setting is read at the first mask compile, whatever the
    // kind.
    auto_complete_dates();
    // The compile works on locals, so a bad mask leaves the context with its old one.
    std::vector<uint8_t> display;
    std::vector<Position> positions;
    int fraction_places = 0;
    bool ok = false;
    if (kind == QWE_KIND_STRING)
        ok = compile_string(mask, positions);
    else if (is_number_kind(kind))
        ok = compile_number(mask, display, fraction_places);
    else
        ok = compile_datetime(mask, display, positions);
    if (!ok)
        return false;
    QWSHR_INTL intl;
    qwshr_get_intl(&intl);
    // The separators are copied into the context because its text is written with them; relocalize
    // depends on still having the old ones after the locale has changed.
    emc.decimal = intl.sDecimal;
    emc.thousand = intl.sThousand;
    bool same_kind = emc.kind == kind;
    std::string old_text = emc.text;
    emc.kind = kind;
    emc.mask = mask;
    emc.display = std::move(display);
    emc.positions = std::move(positions);
    emc.fraction_places = fraction_places;
    emc.text = blank_text(emc.positions);
    emc.caret = next_free(emc, 0);
    int shown_entry = emc.entry;
    emc.entry = -1;
    // A shown entry survives a new mask of the same kind, since its display text does not pass
    // through the mask.
    if (same_kind && shown_entry >= 0 && shown_entry < static_cast<int>(emc.codes.size())) {
        show_entry(emc, shown_entry);
        return true;
    }
    // A string value typed under another mask of the same kind is placed again.
    if (same_kind && !old_text.empty()) {
        std::string placed;
        // Text that does not fit the new positions is dropped and the control starts blank.
        // 123-456 fits (###-###) and becomes (123-456), but it does not fit ######. Free text and
        // numbers are kept as they stand.
        if (is_positional(emc) ? fill_positions(emc, old_text.c_str(), placed) : true)
            emc.text = is_positional(emc) ? placed : old_text;
    }
    return true;
}

bool is_positional(const EMC& emc) { return !emc.positions.empty(); }

// The option alone is not enough: with an empty table the control behaves as if it had none.
bool uses_code_table(const EMC& emc) { return (emc.options & QWE_OPT_CODE_TABLE) && !emc.codes.empty(); }

// Free text and numbers have no last position, and an entry is not typed into positions, so none
// of them counts as full.
bool is_full(const EMC& emc) {
    if (!is_positional(emc) || emc.entry >= 0)
        return false;
    for (size_t i = 0; i < emc.positions.size(); ++i)
        if (emc.positions[i].slot != Slot::Literal && emc.text[i] == kBlank)
            return false;
    return true;
}

bool is_empty(const EMC& emc) {
    // An entry counts by its data: the null entry is empty although its display text is on the
    // screen.
    if (emc.entry >= 0)
        return is_null_data(emc.codes[emc.entry].data);
    if (!is_positional(emc))
        return emc.text.empty();
    for (size_t i = 0; i < emc.positions.size(); ++i)
        if (emc.positions[i].slot != Slot::Literal && emc.text[i] != kBlank)
            return false;
    return true;
}

namespace {

bool type_into(EMC& emc, int start, int end, char ch) {
    start = clamp_index(emc, start);
    end = clamp_index(emc, end);
    if (end < start)
        std::swap(start, end);
    if (!is_positional(emc)) {
        if (is_number_kind(emc.kind) && !accepts_number_char(emc, start, end, ch))
            return false;
        // The selection goes away first, so its length does not count against the limit.
        if (emc.text.size() - (end - start) >= QWE_MAX_TEXT)
            return false;
        emc.text.replace(start, end - start, 1, ch);
        emc.caret = start + 1;
        return true;
    }
    int n = static_cast<int>(emc.positions.size());
    // A typed literal steps over its own position.
    if (start < n && emc.positions[start].slot == Slot::Literal && emc.positions[start].literal == ch) {
        emc.caret = next_free(emc, start + 1);
        return true;
    }
    int at = next_free(emc, start);
    // Acceptance is settled before something is cleared, so a refused character leaves both text
    // and selection untouched.
    if (at >= n || !accepts(emc.positions[at], ch))
        return false;
    clear_range(emc, start, end);
    clear_range(emc, at, at + 1);  // typed over half of a double-byte character: it goes whole
    emc.text[at] = ch;
    // The caret lands on the next typeable position. Behind the last one it equals the number of
    // positions.
    emc.caret = next_free(emc, at + 1);
    return true;
}

bool type_pair_into(EMC& emc, int start, int end, char lead, char trail) {
    start = clamp_index(emc, start);
    end = clamp_index(emc, end);
    if (end < start)
        std::swap(start, end);
    WCHAR wide;
    char pair[2] = {lead, trail};
    if (!valid_pair(lead, trail, wide))
        return false;
    if (!is_positional(emc)) {
        // Numbers have no use for double-byte characters, and free text must have room for both
        // bytes.
        if (is_number_kind(emc.kind) || emc.text.size() - (end - start) + 2 > QWE_MAX_TEXT)
            return false;
        whole_characters(emc.text, start, end);
        emc.text.replace(start, end - start, pair, 2);
        emc.caret = start + 2;
        return true;
    }
    int at = pair_position(emc, start, pair, wide);
    if (at < 0)
        return false;
    clear_range(emc, start, end);
    clear_range(emc, at, at + 2);
    emc.text[at] = pair[0];
    emc.text[at + 1] = pair[1];
    emc.caret = next_free(emc, at + 2);
    return true;
}

}  // namespace

bool type_char(EMC& emc, int start, int end, char ch) {
    // The entry is left on trial; a refused character puts text and entry back. The caret needs no
    // undo, because the typing code moves it just on success.
    LeftEntry left = leave_entry(emc, start, end);
    if (!type_into(emc, start, end, ch)) {
        restore_entry(emc, left);
        return false;
    }
    emc.typed = true;
    return true;
}

bool type_pair(EMC& emc, int start, int end, char lead, char trail) {
    LeftEntry left = leave_entry(emc, start, end);
    if (!type_pair_into(emc, start, end, lead, trail)) {
        restore_entry(emc, left);
        return false;
    }
    emc.typed = true;
    return true;
}

// Clears the selection, or the character before the caret when nothing is selected. Free text and
// numbers close the gap, while a positional mask blanks the position and keeps its length. It
// answers false at the front, where nothing is left to clear.
bool backspace(EMC& emc, int start, int end) {
    if (emc.entry >= 0) {  // the shown entry goes whole
        clear_value(emc);
        emc.typed = true;
        return true;
    }
    emc.typed = true;
    start = clamp_index(emc, start);
    end = clamp_index(emc, end);
    if (!is_positional(emc)) {
        if (start == end) {
            if (start == 0)
                return false;
            // Goes back by a whole character: behind a pair in bytes 2 and 3 the caret moves from
            // 4 to 2.
            start = char_start(emc.text, start - 1);
        }
        whole_characters(emc.text, start, end);
        emc.text.erase(start, end - start);
        emc.caret = start;
        return true;
    }
    if (start != end) {
        clear_range(emc, start, end);
        emc.caret = start;
        return true;
    }
    // Literals before the caret are passed over, so Backspace behind the slash of 12/ clears the
    // 2.
    int at = start - 1;
    while (at >= 0 && emc.positions[at].slot == Slot::Literal)
        --at;
    if (at < 0)
        return false;
    at = char_start(emc.text, at);
    clear_range(emc, at, at + 1);
    emc.caret = at;
    return true;
}

bool delete_chars(EMC& emc, int start, int end) {
    if (emc.entry >= 0) {
        clear_value(emc);
        emc.typed = true;
        return true;
    }
    emc.typed = true;
    start = clamp_index(emc, start);
    end = clamp_index(emc, end);
    if (!is_positional(emc)) {
        if (start == end) {
            if (start >= static_cast<int>(emc.text.size()))
                return false;
            // One byte is enough here, because the widening below extends it to a whole pair.
            ++end;
        }
        whole_characters(emc.text, start, end);
        emc.text.erase(start, end - start);
        emc.caret = start;
        return true;
    }
    if (start == end) {
        // With the caret on a literal, Delete clears the next typeable position behind it.
        start = next_free(emc, start);
        if (start >= static_cast<int>(emc.positions.size()))
            return false;
        end = start + 1;
    }
    clear_range(emc, start, end);
    emc.caret = start;
    return true;
}

int paste(EMC& emc, int start, int end, const char* text) {
    int taken = 0;
    for (const char* p = text; *p; ++p) {
        // The control has one line, so the paste ends quietly at the first line break.
        if (*p == '\r' || *p == '\n')
            break;
        bool pair = is_lead(*p) && p[1];
        if (pair ? !type_pair(emc, start, end, p[0], p[1]) : !type_char(emc, start, end, *p))
            break;
        if (pair) {
            ++p;
            ++taken;
        }
        // The first character replaces the selection; the following ones go in at the caret that
        // the last one left. Literals in the pasted text are stepped over by the typing rules.
        start = end = emc.caret;
        ++taken;
    }
    // The count is in bytes, so a pair counts as two; 0 tells the caller that nothing was taken.
    return taken;
}

void clear_value(EMC& emc) {
    // kept_entry is left alone on purpose of the flow in settle_entry, which can still return to
    // that entry after the user has cleared the control and typed something unknown.
    emc.text = blank_text(emc.positions);
    emc.caret = next_free(emc, 0);
    emc.entry = -1;
    emc.typed = false;
}

bool set_text_value(EMC& emc, const char* text) {
    if (!bounded(text, QWE_MAX_TEXT))
        return false;
    if (text == nullptr || *text == '\0') {
        clear_value(emc);
        return true;
    }
    // A data or display text of the code table shows its entry; any other goes through the mask.
    if (uses_code_table(emc)) {
        // Data texts are searched first because a text set from outside is normally the stored
        // value; a display text is the second choice.
        int index = find_entry(emc, text, true);
        if (index >= 0) {
            show_entry(emc, index);
            return true;
        }
    }
    emc.entry = -1;
    emc.typed = false;
    if (emc.kind == 0 || (emc.kind == QWE_KIND_STRING && !is_positional(emc))) {
        emc.text = text;
        emc.caret = static_cast<int>(emc.text.size());
        return true;
    }
    if (is_number_kind(emc.kind)) {
        std::string number = number_text(emc, text);
        // The text is read with the locale's separators and written again through the mask, so
        // 1234.5 under #,##0.00 shows as 1,234.50 where the point is the decimal separator.
        std::string out;
        if (number.empty() || !format_number(emc, number, out, nullptr))
            return false;
        emc.text = out;
        emc.caret = static_cast<int>(out.size());
        return true;
    }
    std::string placed;
    bool fits = fill_positions(emc, text, placed);
    if (emc.kind == QWE_KIND_STRING) {
        if (!fits)
            return false;
        emc.text = placed;
        emc.caret = next_free(emc, 0);
        return true;
    }
    // Dates: the text typed into the positions, else any date text the values core reads.
    if (fits) {
        // fields_to_time reads a context, so the placed text is tried in a copy; the control keeps
        // its old text if the date turns out impossible.
        EMC probe = emc;
        probe.text = placed;
        PSH_TIME r;
        if (fields_to_time(probe, r)) {
            emc.text = placed;
            return true;
        }
    }
    PSH_TIME r;
    int mode = emc.kind == QWE_KIND_DATE ? SHDT_MODE_DATE : emc.kind == QWE_KIND_TIME ? SHDT_MODE_TIME : SHDT_MODE_DATETIME;
    if (shdtParse(&r, text, mode) != 0)
        return false;
    // A date text in another layout is parsed first and then written in the layout of the mask.
    return format_time(emc, &r, emc.text, nullptr);
}

// Formats without changing the text of the context. The type behind value must fit the kind, as it
// is cast without a check: a text, a double, a PSH_DEC or a PSH_TIME. Null gives an empty text and
// success; a context without a mask gives failure.
bool format_value(EMC& emc, const void* value, std::string& out, long* colour) {
    if (colour)
        *colour = 0;
    if (emc.kind == 0)
        return false;
    if (value == nullptr) {
        out.clear();
        return true;
    }
    switch (emc.kind) {
    case QWE_KIND_STRING: {
        const char* text = static_cast<const char*>(value);
        if (!bounded(text, QWE_MAX_TEXT))
            return false;
        if (!is_positional(emc)) {
            out = text;
            return true;
        }
        return fill_positions(emc, text, out);
    }
    case QWE_KIND_NUMBER: {
        char buffer[kFormatSize];
        long c = shformatDouble(buffer, sizeof buffer, emc.display.data(), *static_cast<const double*>(value), 0);
        out = buffer;
        if (colour)
            *colour = c;
        return true;
    }
    case QWE_KIND_DECIMAL: {
        char buffer[kFormatSize];
        long c = shformatDecimal(buffer, sizeof buffer, emc.display.data(), static_cast<const PSH_DEC*>(value), 0);
        out = buffer;
        if (colour)
            *colour = c;
        return true;
    }
    default: return format_time(emc, static_cast<const PSH_TIME*>(value), out, colour);
    }
}

bool set_value(EMC& emc, const void* value) {
    if (value == nullptr) {
        clear_value(emc);
        return true;
    }
    // The table is searched by value, not by text, so the number 1 finds an entry whose data text
    // is "1.0".
    if (uses_code_table(emc) && emc.kind != 0) {
        for (size_t i = 0; i < emc.codes.size(); ++i)
            if (data_equals(emc, emc.codes[i].data, value)) {
                show_entry(emc, static_cast<int>(i));
                return true;
            }
    }
    std::string out;
    if (!format_value(emc, value, out, nullptr))
        return false;
    emc.entry = -1;
    emc.typed = false;
    emc.text = out;
    emc.caret = is_positional(emc) ? next_free(emc, 0) : static_cast<int>(out.size());
    return true;
}

void* get_value(EMC& emc) {
    if (emc.kind == 0 || is_empty(emc))
        return nullptr;
    int index = current_entry(emc);
    // With an entry shown or typed, the value comes from its data text and the text on the screen
    // is not read.
    if (index >= 0)
        return data_value(emc, emc.codes[index].data);
    if (is_date_kind(emc.kind)) {
        PSH_TIME r;
        if (!fields_to_time(emc, r))
            return nullptr;
        return storage_copy(emc, &r, sizeof r);
    }
    if (is_number_kind(emc.kind) && number_text(emc, emc.text).empty())
        return nullptr;
    std::string text = emc.text;
    if (emc.kind == QWE_KIND_STRING && is_positional(emc)) {
        size_t last = text.find_last_not_of(kBlank);
        // Trailing blanks are untyped positions and not part of the value: "AB  " reads as "AB".
        // Blanks further inside stay.
        text.resize(last == std::string::npos ? 0 : last + 1);
    }
    return storage_copy(emc, text.c_str(), text.size() + 1);
}

// Brings freely typed numbers into the form of the mask. A text without a digit becomes empty and
// thus null; one that cannot be formatted stays as typed.
void reformat(EMC& emc) {
    if (!is_number_kind(emc.kind) || emc.entry >= 0)
        return;
    std::string number = number_text(emc, emc.text), out;
    if (number.empty()) {
        emc.text.clear();
        return;
    }
    if (format_number(emc, number, out, nullptr))
        emc.text = out;
}

int first_free(const EMC& emc) { return next_free(emc, 0); }

void relocalize(EMC& emc) {
    if (emc.entry >= 0) {  // a display text does not follow the locale
        int shown = emc.entry;
        qwshr_intl();
        std::string mask = emc.mask;
        int kind = emc.kind;
        // With kind 0, set_mask neither refuses the change because of a held value nor tries to
        // place the old text; the entry is shown again afterwards.
        emc.kind = 0;
        emc.entry = -1;
        if (set_mask(emc, mask.c_str(), kind))
            show_entry(emc, shown);
        return;
    }
    // Number and date are read before the settings change, because the text on the screen still
    // uses the old separators and the old positions. 1.234,50 is kept as 1234.50 and can then be
    // written as 1,234.50.
    std::string number = is_number_kind(emc.kind) ? number_text(emc, emc.text) : std::string();
    PSH_TIME when;
    bool dated = is_date_kind(emc.kind) && !is_empty(emc) && fields_to_time(emc, when);
    qwshr_intl();
    if (emc.kind == 0)
        return;
    std::string mask = emc.mask, text = emc.text;
    int kind = emc.kind;
    emc.kind = 0;
    emc.text.clear();
    if (!set_mask(emc, mask.c_str(), kind))
        return;
    std::string out;
    if (is_number_kind(kind))
        emc.text = !number.empty() && format_number(emc, number, out, nullptr) ? out : std::string();
    else if (dated)
        format_time(emc, &when, emc.text, nullptr);  // the date keywords may expand otherwise now
    else if (is_positional(emc) && text.size() == emc.positions.size())
        emc.text = text;
}

bool set_spin(EMC& emc, int increment, const char* range, const char* code_table, unsigned long options) {
    if (!bounded(range, QWE_MAX_TEXT) || !bounded(code_table, QWE_MAX_CODE_TABLE))
        return false;
    // The increment is a 16-bit number, and 0 would make the buttons do nothing, so it becomes 1.
    // Negative increments stay and turn the direction round.
    emc.spin_increment = static_cast<int16_t>(increment) == 0 ? 1 : static_cast<int16_t>(increment);
    emc.spin_range = range ? range : "";
    // A new table keeps the value: the entry shown goes back to being its data text.
    std::string shown = emc.entry >= 0 ? emc.codes[emc.entry].data : std::string();
    bool had_entry = emc.entry >= 0;
    emc.codes.clear();
    emc.entry = emc.kept_entry = -1;
    if (options & QWE_SPIN_CODE_TABLE) {
        emc.options |= QWE_OPT_CODE_TABLE;
        emc.codes = parse_code_table(code_table ? code_table : "");
    } else {
        emc.options &= ~static_cast<unsigned long>(QWE_OPT_CODE_TABLE);
    }
    // The data text may name an entry of the new table or go through the mask; if neither works,
    // the control becomes null.
    if (had_entry && !set_text_value(emc, is_null_data(shown) ? "" : shown.c_str()))
        clear_value(emc);
    return true;
}

bool settle_entry(EMC& emc) {
    // A control that was not typed in is left alone, so a value set from outside may stay although
    // the table does not have it.
    if (!uses_code_table(emc) || !emc.typed)
        return true;
    emc.typed = false;
    if (is_empty(emc)) {
        clear_value(emc);
        return true;
    }
    int index = find_entry(emc, typed_text(emc), false);
    if (index >= 0) {
        show_entry(emc, index);
        return true;
    }
    // The typed text names no entry: the last shown entry returns, or nothing if there was none.
    // The false answer tells the caller that the text was refused.
    if (emc.kept_entry >= 0 && emc.kept_entry < static_cast<int>(emc.codes.size()))
        show_entry(emc, emc.kept_entry);
    else
        clear_value(emc);
    return false;
}

// The text counterpart of get_value: the null entry gives an empty text, and without an entry the
// shown text is returned with its mask characters and blanks.
std::string data_text(const EMC& emc) {
    int index = current_entry(emc);
    if (index < 0)
        return emc.text;
    return is_null_data(emc.codes[index].data) ? std::string() : emc.codes[index].data;
}

bool spin_step(EMC& emc, int direction) {
    if (emc.kind == 0)
        return false;
    if (uses_code_table(emc)) {
        // Up walks to the next entry, Down to the one before; a value outside the table starts at
        // the first entry; the ends hold.
        int at = current_entry(emc);
        // At either end the step answers false and the entry stays; the walk does not wrap round.
        int next = at < 0 ? 0 : at + direction;
        if (next < 0 || next >= static_cast<int>(emc.codes.size()))
            return false;
        show_entry(emc, next);
        return true;
    }
    std::string low, high;
    split_range(emc.spin_range, low, high);
    if (is_number_kind(emc.kind)) {
        // A null value starts at the low end of the range.
        std::string current = number_text(emc, emc.text);
        double value = current.empty() ? (low.empty() ? 0 : spin_number(low, 0))
                                       : spin_number(current, 0) + direction * emc.spin_increment;
        // The lower limit is applied first and the upper one last. With the range 0 to 10 and an
        // increment of 2, a step up from 9 gives 11 and is held at 10.
        if (!low.empty() && value < spin_number(low, value))
            value = spin_number(low, value);
        if (!high.empty() && value > spin_number(high, value))
            value = spin_number(high, value);
        char buffer[64];
        // Fifteen significant digits hide the binary remainder of repeated steps, so 0.1 + 0.2 is
        // written as 0.3.
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
        std::string out;
        if (!format_number(emc, buffer, out, nullptr))
            return false;
        bool changed = out != emc.text;
        emc.text = out;
        emc.caret = static_cast<int>(out.size());
        return changed;
    }
    if (!is_date_kind(emc.kind))
        return false;
    PSH_TIME r;
    // Without a complete value the first step shows today, with midnight for the kinds that have a
    // time, whichever way the step goes.
    if (!fields_to_time(emc, r)) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        r = PSH_TIME{};
        r.year = static_cast<int16_t>(now.wYear - PSH_TIME_YEAR_BASE);
        r.month = static_cast<uint8_t>(now.wMonth - 1);
        r.day = static_cast<uint8_t>(now.wDay);
        r.hour = emc.kind == QWE_KIND_DATE ? PSH_TIME_NO_TIME : 0;
        if (emc.kind == QWE_KIND_TIME)
            r.year = PSH_TIME_NO_DATE;
    } else {
        Field field = field_at_caret(emc);
        bool on_date = emc.kind == QWE_KIND_DATE ||
                       (emc.kind == QWE_KIND_DATETIME && (field == Field::Day || field == Field::Month ||
                                                          field == Field::Year2 || field == Field::Year4 || field == Field::None));
        if (on_date) {
            int year = r.year + PSH_TIME_YEAR_BASE, month = r.month + 1;
            if (field == Field::Month || field == Field::Year2 || field == Field::Year4) {
                if (field == Field::Month)
                    month += direction;
                else
                    year += direction;
                // A month step past the end of the year carries into the year: December up gives
                // January of the next one, January down gives December of the one before.
                if (month < 1) { month = 12; --year; }
                if (month > 12) { month = 1; ++year; }
                if (year < SH_CAL_MIN_YEAR || year > SH_CAL_MAX_YEAR)
                    return false;
                int last = sh_cal_days_in_month(year, month);
                r.year = static_cast<int16_t>(year - PSH_TIME_YEAR_BASE);
                r.month = static_cast<uint8_t>(month - 1);
                // The day is held at the length of the new month, so 31 January stepped by a month
                // gives the last day of February.
                if (r.day > last)
                    r.day = static_cast<uint8_t>(last);
            } else if (!shdtRelativeDate(&r, &r, direction)) {
                return false;
            }
        } else {
            long seconds = r.hour * 3600L + r.minute * 60L + r.second;
            long unit = field == Field::Hour || field == Field::Hour12 ? 3600 : field == Field::Second ? 1 : 60;
            // The double remainder keeps the result from 0 to 86399, as the remainder of a
            // negative number is negative in C++. From 00:30 an hour down gives -1800 and then
            // 84600, which is 23:30. The date does not change when the time wraps.
            seconds = ((seconds + direction * unit) % 86400 + 86400) % 86400;
            r.hour = static_cast<uint8_t>(seconds / 3600);
            r.minute = static_cast<uint8_t>(seconds / 60 % 60);
            r.second = static_cast<uint8_t>(seconds % 60);
        }
        // The spin range of a date control holds the value inside it.
        PSH_TIME bound;
        int mode = emc.kind == QWE_KIND_DATE ? SHDT_MODE_DATE : emc.kind == QWE_KIND_TIME ? SHDT_MODE_TIME : SHDT_MODE_DATETIME;
        if (!low.empty() && shdtParse(&bound, low.c_str(), mode) == 0 && compare_times(r, bound) < 0)
            r = bound;
        if (!high.empty() && shdtParse(&bound, high.c_str(), mode) == 0 && compare_times(r, bound) > 0)
            r = bound;
    }
    // The caret keeps its place, so the next step changes the same field.
    int caret = emc.caret;
    std::string old = emc.text;
    format_time(emc, &r, emc.text, nullptr);
    emc.caret = caret;
    return old != emc.text;
}

}  // namespace qw::editmask
