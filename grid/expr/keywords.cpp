/* The one search of the grid engine's sorted keyword tables (syntax keywords, functions,
 * operators, clause words): a binary search without regard to case, multibyte-aware under a
 * multibyte code page. Relies on the foundation's code-page flag. */
#include <mbstring.h>
#include <string.h>
#include "grid/expr/expr.h"

namespace {
/* _stricmp of two texts while both are plain ASCII (what the C locale folds); *other is set at the
 * first byte of 128 or more, where the caller's own comparison takes over. */
int asciiCompare(const char* a, const char* b, bool* other)
{
    for (;; a++, b++) {
        auto x = static_cast<unsigned char>(*a);
        auto y = static_cast<unsigned char>(*b);
        if (x >= 128 || y >= 128) {
            *other = true;
            return 0;
        }
        x = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + 32 : x);
        y = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y + 32 : y);
        if (x != y || !x)
            return x - y;
    }
}
} // namespace

QW_EXTERN_C unsigned short QWAPI rfKeywordLookup(const char* text, const RF_KEYWORD* table, unsigned count)
{
    try {
        if (!text || !table)
            return RF_KEYWORD_NONE;
        bool multibyte = IsDBCS() != 0;
        int lo = 0, hi = static_cast<int>(count) - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            bool other = false;
            int c = asciiCompare(text, table[mid].name, &other);
            if (other)
                c = multibyte ? _mbsicmp(reinterpret_cast<const unsigned char*>(text),
                                         reinterpret_cast<const unsigned char*>(table[mid].name))
                              : _stricmp(text, table[mid].name);
            if (c == 0)
                return table[mid].id;
            if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return RF_KEYWORD_NONE;
    } catch (...) {
        return RF_KEYWORD_NONE;
    }
}
