// The right-to-left tests (IsArabic, IsHebrew and their All, Any and AndNumbers forms) and
// Reverse, which walks the text character by character so that a double-byte character keeps its
// byte order. A byte is of the script when the locale calls it right-to-left and the ANSI code
// page maps it into that script's letters: under code page 1255 a Hebrew word is Hebrew and not
// Arabic, under 1256 an Arabic one the other way round.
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
enum class Script { Arabic, Hebrew };

// The Unicode blocks of each script's letters and marks (with their presentation forms).
struct Block {
    WCHAR first, last;
};
constexpr Block kHebrewBlocks[] = {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}};
constexpr Block kArabicBlocks[] = {{0x0600, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};

bool is_digit(unsigned char c) { return IsDBCS() ? _ismbcdigit(c) != 0 : isdigit(c) != 0; }

bool of_script(unsigned char c, Script script)
{
    if (!shIsCharRTL(c))
        return false;
    const char byte = static_cast<char>(c);
    WCHAR wide = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1) != 1)
        return false;
    if (script == Script::Hebrew) {
        for (const Block& b : kHebrewBlocks)
            if (wide >= b.first && wide <= b.last)
                return true;
    } else {
        for (const Block& b : kArabicBlocks)
            if (wide >= b.first && wide <= b.last)
                return true;
    }
    return false;
}

bool rtl_test(const unsigned char* text, Test test, Script script)
{
    const size_t length = strlen(reinterpret_cast<const char*>(text));
    switch (test) {
    case Test::First:
        return length > 0 && of_script(text[0], script);
    case Test::All:
        for (size_t i = 0; i < length; ++i)
            if (!of_script(text[i], script))
                return false;
        return true;
    case Test::Any:
        for (size_t i = 0; i < length; ++i)
            if (of_script(text[i], script))
                return true;
        return false;
    case Test::AllOrDigits:
        for (size_t i = 0; i < length; ++i)
            if (!of_script(text[i], script) && !is_digit(text[i]))
                return false;
        return true;
    }
    return false;
}

long answer(obthis* s, Test test, Script script)
{
    if (!s)
        return 0;
    ArgData text = next_arg_data(s);
    const bool result = !text.null && rtl_test(static_cast<const unsigned char*>(text.data), test, script);
    const bool null = text.null;
    release_arg(s, text);
    return return_bool(s, result, null);
}

}  // namespace

extern "C" {

long QWAPI fnIsArabic(obthis* s, unsigned long) { return answer(s, Test::First, Script::Arabic); }
long QWAPI fnIsAllArabic(obthis* s, unsigned long) { return answer(s, Test::All, Script::Arabic); }
long QWAPI fnAnyArabic(obthis* s, unsigned long) { return answer(s, Test::Any, Script::Arabic); }
long QWAPI fnIsArabicAndNumbers(obthis* s, unsigned long) { return answer(s, Test::AllOrDigits, Script::Arabic); }
long QWAPI fnIsHebrew(obthis* s, unsigned long) { return answer(s, Test::First, Script::Hebrew); }
long QWAPI fnIsAllHebrew(obthis* s, unsigned long) { return answer(s, Test::All, Script::Hebrew); }
long QWAPI fnAnyHebrew(obthis* s, unsigned long) { return answer(s, Test::Any, Script::Hebrew); }
long QWAPI fnIsHebrewAndNumbers(obthis* s, unsigned long) { return answer(s, Test::AllOrDigits, Script::Hebrew); }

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
