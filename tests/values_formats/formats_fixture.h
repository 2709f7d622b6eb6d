// Fixed [intl] settings for the display-format tests, and small helpers that compile a mask and
// format one value. The settings replace the process settings inside this test process only, so
// no test touches WIN.INI.
#ifndef QW_TESTS_VALUES_FORMATS_FIXTURE_H
#define QW_TESTS_VALUES_FORMATS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "values/formats.h"
#include "values/formats/intl.h"
#include "values/values.h"

namespace formats_test {

// A machine without an [intl] section: the defaults of the settings.
inline QWSHR_INTL us_settings() {
    QWSHR_INTL s{};
    std::strcpy(s.sDecimal, ".");
    std::strcpy(s.sThousand, ",");
    std::strcpy(s.sCurrency, "$");
    s.iCurrency = 0;
    s.iNegCurr = 0;
    s.iCurrDigits = 2;
    std::strcpy(s.sTime, ":");
    std::strcpy(s.sShortDate, "m/d/yy");
    std::strcpy(s.sLongDate, "mmmm d, yyyy");
    std::strcpy(s.s1159, "AM");
    std::strcpy(s.s2359, "PM");
    return s;
}

// Separators the other way round, the currency after the amount, and Windows-style date texts.
inline QWSHR_INTL european_settings() {
    QWSHR_INTL s = us_settings();
    std::strcpy(s.sDecimal, ",");
    std::strcpy(s.sThousand, ".");
    std::strcpy(s.sCurrency, "kr");
    s.iCurrency = 3;
    s.iNegCurr = 5;
    std::strcpy(s.sTime, ".");
    std::strcpy(s.sShortDate, "dd.MM.yyyy");
    std::strcpy(s.sLongDate, "dddd, d. MMMM yyyy");
    return s;
}

class Formats : public ::testing::Test {
protected:
    void SetUp() override { use(us_settings()); }
    void TearDown() override { qw::formats::set_intl_override(nullptr); }
    static void use(const QWSHR_INTL& s) { qw::formats::set_intl_override(&s); }
};

constexpr int kMaskSize = 512;
constexpr int kOutSize = 256;

using Compiler = int(QWAPI*)(void*, const char*, int);

// The mask compiled into a 512-byte buffer; fails the test when it does not compile.
struct Mask {
    unsigned char bytes[kMaskSize];
    Mask(Compiler compile, const char* text) {
        std::memset(bytes, 0xCC, sizeof bytes);
        EXPECT_EQ(compile(bytes, text, kMaskSize), SHFORMAT_OK) << "mask " << text;
    }
};

// Text and colour of one formatted value.
struct Shown {
    std::string text;
    long colour;
};

// The mask compiled with compile, then one value formatted by format(out, size, compiled mask).
template <typename Format>
Shown shown(Compiler compile, const char* mask, Format format) {
    Mask m(compile, mask);
    char out[kOutSize];
    long colour = format(out, kOutSize, m.bytes);
    return {out, colour};
}

}  // namespace formats_test

#endif
