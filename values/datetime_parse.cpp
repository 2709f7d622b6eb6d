// The date and time parser (shdtParse) and the fixed text forms (shdtParseToString). The field
// order ([intl] iDate), the time separator and the AM/PM markers are read once and kept by every
// thread until the foundation reads the [intl] settings again (qwshr_intl, on a change of the
// system's settings): a grid parses a text per row, and a profile read per parse cost more than
// the parse. Relies on the calendar checks of foundation/records.h.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "foundation/intl_generation.h"
#include "foundation/thread_records.h"
#include "values/datetime.h"

namespace qwv {
namespace {

// Turns text into PSH_TIME records and back, following the user's field order and time separator.
// shdtParse hands the text to parse, which moves one Scanner through it: parse_date and parse_time
// read the fields, the calendar helpers check them, and store_date and store_time pack them into
// the record. A text is accepted only if the scanner ends at its NUL. Both exported functions take
// the field order from settings(), a per-thread copy that is refilled when the generation number
// of the [intl] settings changes.
enum class FieldOrder { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };

constexpr int kTwoDigitYearPivot = 50;  // 00 to 49 are 20xx, 50 to 99 are 19xx
// Six digits are whole microseconds; a seventh makes the parse fail instead of being cut off.
constexpr int kMaxFractionDigits = 6;

/* The settings a parse reads, as the thread last took them. */
struct Settings {
    unsigned long generation = 0; /* of the [intl] settings they were taken from; 0 none yet */
    FieldOrder order = FieldOrder::MonthDayYear;
    // These arrays take their sizes from QWSHR_INTL so that settings() can copy them whole with
    // memcpy.
    char sTime[sizeof QWSHR_INTL::sTime] = {};
    char s1159[sizeof QWSHR_INTL::s1159] = {};
    char s2359[sizeof QWSHR_INTL::s2359] = {};
};

FieldOrder read_order()
{
    // A missing entry reads as 0, and any value other than 1 or 2 also means month first.
    switch (GetProfileIntA("intl", "iDate", 0)) {
    case 1:
        return FieldOrder::DayMonthYear;
    case 2:
        return FieldOrder::YearMonthDay;
    default:
        return FieldOrder::MonthDayYear;
    }
}

const Settings& settings()
{
    Settings* copy = qw::foundation::thread_record<Settings>();
    if (!copy) {
        // With no thread record to be had, a thread_local copy serves, so callers get a valid
        // reference either way.
        thread_local Settings spare;
        copy = &spare;
    }
    unsigned long generation = qw::intl_generation();
    // Generation 0 means that no settings have been read yet, so it must not match the 0 of a
    // fresh copy, whose strings are still empty.
    if (generation != 0 && generation == copy->generation)
        return *copy;
    QWSHR_INTL intl;
    qwshr_get_intl(&intl); /* reads them at the first use */
    // A number taken before the read is kept: if the settings change meanwhile, the copy carries
    // the older number and the next call refills it. Only a first read, which had none, asks
    // afterwards.
    if (generation == 0)
        generation = qw::intl_generation();
    copy->order = read_order();
    memcpy(copy->sTime, intl.sTime, sizeof copy->sTime);
    memcpy(copy->s1159, intl.s1159, sizeof copy->s1159);
    memcpy(copy->s2359, intl.s2359, sizeof copy->s2359);
    copy->generation = generation;
    return *copy;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A cursor over NUL-terminated text. word and literal move p only on a match, while number may
// leave it inside the digits when it fails, so callers give up at that point.
struct Scanner {
    const char* p;

    bool at_end() const { return *p == '\0'; }

    int skip_blanks()
    {
        int n = 0;
        while (is_blank(*p)) {
            ++p;
            ++n;
        }
        return n;
    }

    // 1 to max_digits digits; the count read goes to *digits.
    bool number(int max_digits, int& value, int* digits = nullptr)
    {
        int n = 0;
        value = 0;
        while (is_digit(*p)) {
            // A digit too many fails the read instead of starting a new field: "123" with a limit
            // of 2 is refused.
            if (++n > max_digits)
                return false;
            value = value * 10 + (*p++ - '0');
        }
        if (digits != nullptr)
            *digits = n;
        return n > 0;
    }

    // Case-insensitive match of a non-empty word.
    bool word(const char* w)
    {
        size_t n = strlen(w);
        // An empty marker must not match, or a user without AM/PM texts would have every time
        // taken as AM. Only the first n characters are compared, so the text may go on after the
        // word.
        if (n == 0 || at_end() || CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, p, static_cast<int>(strnlen(p, n)), w,
                                     static_cast<int>(n)) != CSTR_EQUAL)
            return false;
        p += n;
        return true;
    }

    bool literal(const char* s)
    {
        size_t n = strlen(s);
        // An empty separator would match everywhere without moving, and parse_time would then
        // demand seconds after "12:30".
        if (n == 0 || strncmp(p, s, n) != 0)
            return false;
        p += n;
        return true;
    }
};

struct Date {
    int year, month, day;
};

struct Time {
    int hour, minute, second, usec;
};

// Blanks, at most one of "/", "-" or ".", blanks: at least one character.
bool date_separator(Scanner& s)
{
    const char* start = s.p;
    // Only one mark is stepped over: in "1//2" the second slash remains, and the number read that
    // follows fails.
    s.skip_blanks();
    if (*s.p == '/' || *s.p == '-' || *s.p == '.')
        ++s.p;
    s.skip_blanks();
    return s.p != start;
}

int full_year(int value, int digits)
{
    // The count of digits decides, not the value: "49" is 2049 and "50" is 1950, but "0049" stays
    // year 49.
    if (digits > 2)
        return value;
    return value < kTwoDigitYearPivot ? 2000 + value : 1900 + value;
}

bool parse_date(Scanner& s, FieldOrder order, Date& d)
{
    int v[3], n[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !date_separator(s))
            return false;
        if (!s.number(4, v[i], &n[i]))
            return false;
    }
    // Four leading digits can only be a year, so "2024-03-05" is 5 March under each setting, while
    // "03/04/2024" is 4 March or 3 April depending on the order.
    if (n[0] == 4)
        order = FieldOrder::YearMonthDay;
    int year_at, month_at, day_at;
    switch (order) {
    case FieldOrder::DayMonthYear:
        day_at = 0, month_at = 1, year_at = 2;
        break;
    case FieldOrder::YearMonthDay:
        year_at = 0, month_at = 1, day_at = 2;
        break;
    default:
        month_at = 0, day_at = 1, year_at = 2;
        break;
    }
    // number() let every field have four digits because the order was not yet settled. Under
    // year-month-day this refuses "24-03-2005", whose day has four.
    if (n[month_at] > 2 || n[day_at] > 2)
        return false;
    d.year = full_year(v[year_at], n[year_at]);
    d.month = v[month_at];
    d.day = v[day_at];
    return sh_cal_valid_date(d.year, d.month, d.day) != 0;
}

bool time_separator(Scanner& s, const Settings& intl)
{
    // The colon is tried first, so it works whatever separator the user has set.
    return s.literal(":") || s.literal(intl.sTime);
}

bool parse_time(Scanner& s, const Settings& intl, Time& t)
{
    // Seconds and microseconds that the text leaves out stay 0.
    t = Time{};
    if (!s.number(2, t.hour) || !time_separator(s, intl) || !s.number(2, t.minute))
        return false;
    if (time_separator(s, intl)) {
        if (!s.number(2, t.second))
            return false;
        if (*s.p == '.' || *s.p == ':') {
            ++s.p;
            int digits;
            if (!s.number(kMaxFractionDigits, t.usec, &digits))
                return false;
            // Pads the fraction to six places: ".5" reads as 5 with one digit, and five rounds
            // make it 500000.
            for (; digits < kMaxFractionDigits; ++digits)
                t.usec *= 10;
        }
    }
    const char* before_marker = s.p;
    s.skip_blanks();
    bool am = s.word(intl.s1159) || s.word("AM");
    // A matched AM stops the search, since word() moves the scanner and a second marker would be
    // swallowed too.
    bool pm = !am && (s.word(intl.s2359) || s.word("PM"));
    if (am || pm) {
        if (t.hour < 1 || t.hour > 12)
            return false;
        // The remainder maps 12 to 0 before the half day is added: 12 AM is 0, 12 PM is 12 and 1
        // PM is 13. Hours 0 and 13 with a marker were refused above.
        t.hour = t.hour % 12 + (pm ? 12 : 0);
    } else {
        s.p = before_marker;
    }
    return sh_cal_valid_time(t.hour, t.minute, t.second, t.usec) != 0;
}

void store_date(PSH_TIME& r, const Date& d)
{
    r.year = static_cast<int16_t>(d.year - PSH_TIME_YEAR_BASE);
    r.month = static_cast<uint8_t>(d.month - 1);
    r.day = static_cast<uint8_t>(d.day);
}

void store_time(PSH_TIME& r, const Time& t)
{
    r.hour = static_cast<uint8_t>(t.hour);
    r.minute = static_cast<uint8_t>(t.minute);
    r.second = static_cast<uint8_t>(t.second);
    r.usec = t.usec;
}

bool parse(const char* text, int mode, PSH_TIME& r)
{
    const Settings& intl = settings();
    Scanner s{text};
    s.skip_blanks();
    // Zeroed fields supply the 00:00:00 of a datetime without a time part.
    r = PSH_TIME{};
    Date d;
    Time t;
    switch (mode) {
    case SHDT_MODE_TIME:
        if (!parse_time(s, intl, t))
            return false;
        r.year = PSH_TIME_NO_DATE;
        store_time(r, t);
        break;
    case SHDT_MODE_DATE:
        if (!parse_date(s, intl.order, d))
            return false;
        store_date(r, d);
        r.hour = PSH_TIME_NO_TIME;
        break;
    case SHDT_MODE_DATETIME:
        if (!parse_date(s, intl.order, d))
            return false;
        store_date(r, d);
        // At least one blank must divide date and time. In "2024-03-05x" the x is left over and
        // fails the end test below, while trailing blanks alone are accepted.
        if (s.skip_blanks() > 0 && !s.at_end()) {
            if (!parse_time(s, intl, t))
                return false;
            store_time(r, t);
        }
        break;
    default:
        return false;
    }
    s.skip_blanks();
    return s.at_end();
}

}  // namespace
}  // namespace qwv

using namespace qwv;

extern "C" {

int QWAPI shdtParse(PSH_TIME* record, const char* text, int mode)
{
    constexpr int kParsed = 0;
    constexpr int kRefused = 1;
    PSH_TIME r;
    // The result goes through a local record because parse fills its target before it has checked
    // the whole text.
    if (record == nullptr || text == nullptr || !parse(text, mode, r))
        return kRefused;
    *record = r;
    return kParsed;
}

int QWAPI shdtParseToString(const PSH_TIME* record, char* dst, int mode)
{
    if (record == nullptr || dst == nullptr || mode < SHDT_MODE_DATETIME || mode > SHDT_MODE_TIME)
        return 0;
    int year = record->year + PSH_TIME_YEAR_BASE, month = record->month + 1, day = record->day;
    bool timed = record->hour != PSH_TIME_NO_TIME;
    // Without a time the hour holds a marker value, which must not be printed, so all three fields
    // become 0.
    int hour = timed ? record->hour : 0, minute = timed ? record->minute : 0, second = timed ? record->second : 0;
    int n = 0;
    if (mode != SHDT_MODE_TIME) {
        switch (settings().order) {
        case FieldOrder::DayMonthYear:
            n = snprintf(dst, SHDT_TEXT_SIZE, "%02d-%02d-%04d", day, month, year);
            break;
        case FieldOrder::YearMonthDay:
            n = snprintf(dst, SHDT_TEXT_SIZE, "%04d-%02d-%02d", year, month, day);
            break;
        default:
            n = snprintf(dst, SHDT_TEXT_SIZE, "%02d-%02d-%04d", month, day, year);
            break;
        }
    }
    // n is still 0 in time mode, so the blank appears only after a date. The result counts the
    // NUL: "05-03-2024 10:30:00" has 19 characters and answers 20.
    if (mode != SHDT_MODE_DATE)
        n += snprintf(dst + n, SHDT_TEXT_SIZE - n, "%s%02d:%02d:%02d", n > 0 ? " " : "", hour, minute, second);
    return n + 1;
}

}  // extern "C"
