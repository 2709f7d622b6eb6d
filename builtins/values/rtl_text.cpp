// The right-to-left tests (IsArabic, IsHebrew and their All, Any and AndNumbers forms: one set of
// functions, the locale's code page deciding which letters are right-to-left) and Reverse, which
// walks the text character by character so that a double-byte character keeps its byte order.
// Relies on the frame and the foundation's character classes (shIsCharRTL, IsDBCS, fmbsnbcnt).
#include "builtins/values/builtins.h"

#include <windows.h>

#include <mbstring.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

using namespace qw::builtins;

enum class Test { First, All, Any, AllOrDigits };

bool is_digit(unsigned char c) { return IsDBCS() ? _ismbcdigit(c) != 0 : isdigit(c) != 0; }

bool rtl_test(const unsigned char* text, Test test)
{
    const size_t length = strlen(reinterpret_cast<const char*>(text));
    switch (test) {
    case Test::First:
        return length > 0 && shIsCharRTL(text[0]);
    case Test::All:
        for (size_t i = 0; i < length; ++i)
            if (!shIsCharRTL(text[i]))
                return false;
        return true;
    case Test::Any:
        for (size_t i = 0; i < length; ++i)
            if (shIsCharRTL(text[i]))
                return true;
        return false;
    case Test::AllOrDigits:
        for (size_t i = 0; i < length; ++i)
            if (!shIsCharRTL(text[i]) && !is_digit(text[i]))
                return false;
        return true;
    }
    return false;
}

long answer(obthis* s, Test test)
{
    if (!s)
        return 0;
    ArgData text = next_arg_data(s);
    const bool result = !text.null && rtl_test(static_cast<const unsigned char*>(text.data), test);
    const bool null = text.null;
    release_arg(s, text);
    return return_bool(s, result, null);
}

}  // namespace

extern "C" {

long QWAPI fnIsArabic(obthis* s, unsigned long) { return answer(s, Test::First); }
long QWAPI fnIsAllArabic(obthis* s, unsigned long) { return answer(s, Test::All); }
long QWAPI fnAnyArabic(obthis* s, unsigned long) { return answer(s, Test::Any); }
long QWAPI fnIsArabicAndNumbers(obthis* s, unsigned long) { return answer(s, Test::AllOrDigits); }
long QWAPI fnIsHebrew(obthis* s, unsigned long) { return answer(s, Test::First); }
long QWAPI fnIsAllHebrew(obthis* s, unsigned long) { return answer(s, Test::All); }
long QWAPI fnAnyHebrew(obthis* s, unsigned long) { return answer(s, Test::Any); }
long QWAPI fnIsHebrewAndNumbers(obthis* s, unsigned long) { return answer(s, Test::AllOrDigits); }

long QWAPI fnReverse(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    ArgData arg = next_arg_data(s);
    if (arg.null) {
        release_arg(s, arg);
        return return_string(s, "", true);
    }
    const char* text = static_cast<const char*>(arg.data);
    const size_t length = strlen(text);
    char* reversed = new_result_text(s, length);
    if (reversed) {
        // Each character's bytes go, in their order, to the mirrored place; the character view is
        // the foundation's (a lead byte with a valid trail byte is one character).
        char* out = reversed + length;
        for (const char* p = text; *p;) {
            size_t bytes = fmbsnbcnt(p, 1);
            if (bytes == 0 || bytes > static_cast<size_t>(out - reversed))
                bytes = 1;
            out -= bytes;
            std::memcpy(out, p, bytes);
            p += bytes;
        }
    }
    release_arg(s, arg);
    return return_owned_string(s, reversed, false);
}

}  // extern "C"
