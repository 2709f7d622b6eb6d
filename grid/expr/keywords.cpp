/* The one search of the grid engine's sorted keyword tables (syntax keywords, functions,
 * operators, clause words): a binary search without regard to case, multibyte-aware under a
 * multibyte code page. Relies on the foundation's code-page flag. */
#include <mbstring.h>
#include <string.h>
#include "grid/expr/expr.h"

QW_EXTERN_C unsigned short QWAPI rfKeywordLookup(const char* text, const RF_KEYWORD* table, unsigned count)
{
    try {
        if (!text || !table)
            return RF_KEYWORD_NONE;
        bool multibyte = IsDBCS() != 0;
        int lo = 0, hi = static_cast<int>(count) - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = multibyte ? _mbsicmp(reinterpret_cast<const unsigned char*>(text),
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
