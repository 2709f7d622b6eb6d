/* The 15 digits of the [GENERAL] mask round the numbers nearest the largest double past it, which
 * a reader of a saved file takes for an infinity. shKeepDoubleReadable writes such a number's
 * text again with the 17 digits that read back as the number itself, keeping the decimal point
 * the mask wrote; every other text stays as it is. Header-only: the writers of the runtime and
 * of the grid engine both call it on the text the mask made. */
#ifndef QW_VALUES_READABLE_DOUBLE_H
#define QW_VALUES_READABLE_DOUBLE_H

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

inline void shKeepDoubleReadable(double number, char* text, size_t size)
{
    constexpr double kRoundsPastTheLargest = 1.797693134862315e308;
    if (!std::isfinite(number) || std::fabs(number) < kRoundsPastTheLargest)
        return;
    const char* point = text;
    while (*point == '-' || (*point >= '0' && *point <= '9'))
        ++point;
    const char separator = *point != '\0' && *point != 'e' ? *point : '.';
    std::snprintf(text, size, "%.17g", number);
    if (char* dot = std::strchr(text, '.'))
        *dot = separator;
}

#endif
