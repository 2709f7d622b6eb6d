// The [intl] settings of the display formats and the keyword expansions built from them.
// Relies on: qwshr_get_intl (foundation). Expansions escape every byte of the settings that are
// literal text (sCurrency, sTime) so that no character of them can act as a mask character.
#include "values/formats/intl.h"

#include <windows.h>

#include <atomic>

#include "foundation/intl_generation.h"
#include "foundation/thread_records.h"

namespace qw::formats {

namespace {

// A test's fixed settings; written before the formatters run, so no lock is needed.
QWSHR_INTL g_override;
std::atomic<bool> g_has_override{false};

constexpr const char* kDefaultShortDate = "m/d/yy";
constexpr const char* kDefaultLongDate = "mmmm d, yyyy";
constexpr const char* kDefaultTimeSeparator = ":";
constexpr long kMaxCurrencyDigits = 28;

// Currency patterns: S stands for sCurrency, F for the fraction; every other byte is copied.
constexpr const char* kPositiveCurrency[] = {"S#,##0F", "#,##0FS", "S #,##0F", "#,##0F S"};
constexpr const char* kNegativeCurrency[] = {"(S#,##0F)", "-S#,##0F", "S-#,##0F", "S#,##0F-",
                                             "(#,##0FS)", "-#,##0FS", "#,##0F-S", "#,##0FS-"};
constexpr long kPositiveCount = sizeof(kPositiveCurrency) / sizeof(kPositiveCurrency[0]);
constexpr long kNegativeCount = sizeof(kNegativeCurrency) / sizeof(kNegativeCurrency[0]);

// Appends to a kExpansionSize buffer, dropping what does not fit (the settings are bounded,
// so nothing is dropped in practice).
class Builder {
public:
    explicit Builder(char* out) : out_(out) { out_[0] = '\0'; }
    void put(char c) {
        if (length_ + 1 < kExpansionSize) {
            out_[length_++] = c;
            out_[length_] = '\0';
        }
    }
    void text(const char* s) {
        for (; *s; ++s)
            put(*s);
    }
    // Text that must stay literal: each character behind a backslash (a double-byte character
    // as one pair behind one backslash, as the mask reader takes it).
    void literal(const char* s) {
        bool dbcs = IsDBCS() != 0;
        for (; *s; ++s) {
            put('\\');
            put(*s);
            if (dbcs && IsDBCSLeadByte(static_cast<unsigned char>(*s)) && s[1] != '\0')
                put(*++s);
        }
    }

private:
    char* out_;
    std::size_t length_ = 0;
};

// A text setting, or its default when the setting is empty.
const char* or_default(const char* setting, const char* fallback) {
    return setting[0] ? setting : fallback;
}

void currency_pattern(Builder& b, const char* pattern, const QWSHR_INTL& intl) {
    long digits = intl.iCurrDigits < 0 ? 0 : intl.iCurrDigits > kMaxCurrencyDigits ? kMaxCurrencyDigits
                                                                                   : intl.iCurrDigits;
    for (const char* p = pattern; *p; ++p) {
        if (*p == 'S') {
            b.literal(intl.sCurrency);
        } else if (*p == 'F') {
            if (digits > 0) {
                b.put('.');
                for (long i = 0; i < digits; ++i)
                    b.put('0');
            }
        } else {
            b.put(*p);
        }
    }
}

}  // namespace

const QWSHR_INTL& intl_in_force() {
    if (g_has_override.load(std::memory_order_acquire))
        return g_override;
    // Every number formatted reads the separators: each thread keeps its copy of the process
    // settings until they are read again, instead of taking their lock for every value. The copy
    // is a thread record, whose read is one load (a thread_local one is a call into the threads
    // library for every value); the thread_local one serves only where no record can be made.
    struct Copy {
        unsigned long generation = 0;
        QWSHR_INTL values{};
    };
    Copy* copy = qw::foundation::thread_record<Copy>();
    if (!copy) {
        thread_local Copy spare;
        copy = &spare;
    }
    const unsigned long generation = qw::intl_generation();
    if (generation == 0 || generation != copy->generation) {
        qwshr_get_intl(&copy->values);
        copy->generation = generation;
    }
    return copy->values;
}

void current_intl(QWSHR_INTL* out) { *out = intl_in_force(); }

void set_intl_override(const QWSHR_INTL* settings) {
    if (settings) {
        g_override = *settings;
        g_has_override.store(true, std::memory_order_release);
    } else {
        g_has_override.store(false, std::memory_order_release);
    }
}

void short_date_mask(const QWSHR_INTL& intl, char* out) {
    Builder b(out);
    b.text(or_default(intl.sShortDate, kDefaultShortDate));
}

void long_date_mask(const QWSHR_INTL& intl, char* out) {
    Builder b(out);
    b.text(or_default(intl.sLongDate, kDefaultLongDate));
}

void time_mask(const QWSHR_INTL& intl, char* out) {
    const char* separator = or_default(intl.sTime, kDefaultTimeSeparator);
    Builder b(out);
    b.text("hh");
    b.literal(separator);
    b.text("mm");
    b.literal(separator);
    b.text("ss");
}

void currency_mask(const QWSHR_INTL& intl, char* out) {
    long positive = intl.iCurrency >= 0 && intl.iCurrency < kPositiveCount ? intl.iCurrency : 0;
    long negative = intl.iNegCurr >= 0 && intl.iNegCurr < kNegativeCount ? intl.iNegCurr : 0;
    Builder b(out);
    currency_pattern(b, kPositiveCurrency[positive], intl);
    b.put(';');
    currency_pattern(b, kNegativeCurrency[negative], intl);
}

}  // namespace qw::formats
