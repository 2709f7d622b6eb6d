// The significant digits of doubles against the C runtime's %.*e over a spread of magnitudes:
// the exact integer path must give the digits and the exponent the runtime writes.
#include "values/formats/digits.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// "d.ddde+XX" as digits without trailing zeros and the point, the form Digits keeps.
std::string runtimeDigits(double x, int significant)
{
    char text[64];
    snprintf(text, sizeof text, "%.*e", significant - 1, x);
    std::string digits;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits + "@" + std::to_string(atoi(p + 1) + 1);
}

TEST(Digits, DoublesAsTheRuntimeWritesThem)
{
    std::mt19937_64 random(20261230);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        for (int significant : {7, 15}) {
            qw::formats::Digits d;
            ASSERT_TRUE(qw::formats::digits_of_double(x, significant, &d));
            const std::string ours = std::string(d.d, static_cast<size_t>(d.n)) + "@" + std::to_string(d.point);
            ASSERT_EQ(ours, runtimeDigits(x, significant)) << x << " to " << significant;
        }
    }
    // Values of the page benchmark's kind: cents, and whole numbers.
    // Whole numbers up to the digits asked for and just past them (rounded there).
    for (const double x : {67318.91, 149.76, 0.01, 56374.8, 1.0, 99999.99, 123456789012345.0, 7.0, 10.0, 4500.0,
                           2147483647.0, 4294967295.0, 9999999.0, 10000000.0, 12345678.0, 999999999999999.0,
                           1000000000000000.0, 1234567890123456.0, 9007199254740993.0, -42.0, -1e7})
        for (int significant : {7, 15}) {
            qw::formats::Digits d;
            ASSERT_TRUE(qw::formats::digits_of_double(x, significant, &d));
            EXPECT_EQ(std::string(d.d, static_cast<size_t>(d.n)) + "@" + std::to_string(d.point),
                      runtimeDigits(std::fabs(x), significant))
                << x << " to " << significant;
            EXPECT_EQ(d.negative, x < 0) << x;
        }
}

}  // namespace
