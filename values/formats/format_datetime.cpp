// Formatter of dates and times (shformatDateTime) through the fixed date/time codes.
// Relies on: render.h; the calendar helpers of foundation/records.h for the weekday; the day
// names of the values core (shdtDayName); the English month names below.
#include "values/formats/render.h"
#include "values/values.h"

namespace qw::formats {

namespace {

// Turns a date/time record into text by walking one compiled mask section. shformatDateTime
// settles whether the value is null and gives format_value_or_null a callback; the callback copies
// the record into a Fields by fields_of, and write_section then emits text code by code. Missing
// halves of the record are filled in during that copy, so the code cases need no test for them. No
// state is kept between calls.
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr int kMonths = sizeof(kMonthNames) / sizeof(kMonthNames[0]);
constexpr int kAbbreviation = 3;
constexpr int kDayNameSize = 64;
constexpr long kMicrosecondsDigits = 6;

// The fields as they are written: a value without a date has the base date 1900-01-01, one
// without a time midnight.
struct Fields {
    long year = PSH_TIME_YEAR_BASE;
    int month = 1;  // 1 to 12 when the record is sound
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    long usec = 0;
};

// The date and the time are tested separately, by the sentinels in year and hour, so a record with
// one half missing still shows the other. Stored years count from the base year and stored months
// from 0: year 124, month 1, day 29 becomes 2024-02-29.
Fields fields_of(const PSH_TIME* t) {
    Fields f;
    if (!t)
        return f;
    if (t->year != PSH_TIME_NO_DATE) {
        f.year = PSH_TIME_YEAR_BASE + t->year;
        f.month = t->month + 1;
        f.day = t->day;
    }
    if (t->hour != PSH_TIME_NO_TIME) {
        f.hour = t->hour;
        f.minute = t->minute;
        f.second = t->second;
        // A fraction out of range becomes 0, because write_section turns exactly six decimal
        // digits of it into characters and a negative one would give bytes below '0'.
        f.usec = t->usec >= 0 && t->usec <= 999999 ? t->usec : 0;
    }
    return f;
}

// The cut counts bytes, and the NUL is tested first, so a name shorter than three bytes is written
// whole.
void name(OutText& out, const char* text, bool abbreviated) {
    for (int i = 0; text[i] && (!abbreviated || i < kAbbreviation); ++i)
        out.put(text[i]);
}

void month_name(OutText& out, int month, bool abbreviated) {
    // A month outside 1 to 12 writes nothing; the test also keeps the index inside the table.
    if (month >= 1 && month <= kMonths)
        name(out, kMonthNames[month - 1], abbreviated);
}

void day_name(OutText& out, const Fields& f, bool abbreviated) {
    if (!sh_cal_valid_date(f.year, f.month, f.day))
        return;  // an impossible date has no weekday
    char text[kDayNameSize] = {};
    int weekday = sh_cal_weekday(sh_cal_day_number(f.year, f.month, f.day));
    // A weekday that shdtDayName refuses writes nothing, like an impossible date.
    if (shdtDayName(weekday, text))
        name(out, text, abbreviated);
}

// The sign goes out first and is not counted in min_digits, which applies to the magnitude alone.
void number(OutText& out, long value, int min_digits) {
    if (value < 0) {
        out.put('-');
        value = -value;
    }
    put_unsigned(out, static_cast<unsigned long>(value), min_digits);
}

// Hours 0 and 12 both leave remainder 0 and are written as 12; 13 becomes 1.
int hour12(int hour) {
    int h = hour % 12;
    return h == 0 ? 12 : h;
}

void marker(OutText& out, int hour, const char* am, const char* pm, bool full) {
    const char* text = hour < 12 ? am : pm;
    if (full)
        out.text(text);
    else
        out.put(text[0]);
}

void write_section(OutText& out, const Section& s, const Fields& f) {
    SectionReader r(s, Operand::DateTime);
    unsigned char code, operand;
    while (r.next(&code, &operand)) {
        switch (code) {
        case SHFMT_DT_MONTH: number(out, f.month, 1); break;
        case SHFMT_DT_MONTH2: number(out, f.month, 2); break;
        case SHFMT_DT_MONTH_ABBR: month_name(out, f.month, true); break;
        case SHFMT_DT_MONTH_NAME: month_name(out, f.month, false); break;
        case SHFMT_DT_DAY: number(out, f.day, 1); break;
        case SHFMT_DT_DAY2: number(out, f.day, 2); break;
        case SHFMT_DT_DAY_ABBR: day_name(out, f, true); break;
        case SHFMT_DT_DAY_NAME: day_name(out, f, false); break;
        // Adding 100 before the second remainder keeps the result within 0 to 99 for a negative
        // year too: -1 gives 99.
        case SHFMT_DT_YEAR2: number(out, (f.year % 100 + 100) % 100, 2); break;
        case SHFMT_DT_YEAR4: number(out, f.year, 4); break;
        case SHFMT_DT_HOUR: number(out, f.hour, 1); break;
        case SHFMT_DT_HOUR2: number(out, f.hour, 2); break;
        case SHFMT_DT_HOUR12: number(out, hour12(f.hour), 1); break;
        case SHFMT_DT_HOUR12_2: number(out, hour12(f.hour), 2); break;
        case SHFMT_DT_MINUTE: number(out, f.minute, 1); break;
        case SHFMT_DT_MINUTE2: number(out, f.minute, 2); break;
        case SHFMT_DT_SECOND: number(out, f.second, 1); break;
        case SHFMT_DT_SECOND2: number(out, f.second, 2); break;
        case SHFMT_DT_AMPM_UPPER: marker(out, f.hour, "AM", "PM", true); break;
        case SHFMT_DT_AMPM_LOWER: marker(out, f.hour, "am", "pm", true); break;
        case SHFMT_DT_AP_UPPER: marker(out, f.hour, "A", "P", false); break;
        case SHFMT_DT_AP_LOWER: marker(out, f.hour, "a", "p", false); break;
        // All six digits are filled from the right so that leading zeros survive, then the first
        // operand of them are written, cut and not rounded: 45678 microseconds become 045678, and
        // an operand of 3 writes 045.
        case SHFMT_DT_FRACTION: {
            char digits[kMicrosecondsDigits];
            long usec = f.usec;
            for (int i = kMicrosecondsDigits - 1; i >= 0; --i, usec /= 10)
                digits[i] = static_cast<char>('0' + usec % 10);
            for (int i = 0; i < operand && i < kMicrosecondsDigits; ++i)
                out.put(digits[i]);
            break;
        }
        default:
            // Lower codes without a case above are skipped and leave no byte in the text.
            if (code >= SHFMT_LITERAL_FIRST)
                out.put(static_cast<char>(code));
            break;
        }
    }
}

}  // namespace

}  // namespace qw::formats

long QWAPI shformatDateTime(char* out, int size, const void* mask, const PSH_TIME* value, int is_null) {
    using namespace qw::formats;
    bool null = is_null != 0 || !value;
    return format_value_or_null(out, size, mask, null, Operand::DateTime, [&](OutText& text, const Section& s) {
        // A null value takes the default fields even when the caller passed a record, so the
        // record's contents do not show.
        write_section(text, s, fields_of(null ? nullptr : value));
    });
}
