/* The multibyte text helpers of the evaluators and the presentation, over the foundation's
 * code-page functions: the multibyte test is made once, character counts and lengths count a lead
 * byte and its trail byte as one character, case conversion leaves double-byte characters alone. */
#include <string.h>
#include "grid/expr/eval/eval.h"

int rfIsMultibyteCP()
{
    static const int multibyte = IsDBCS() ? 1 : 0;
    return multibyte;
}

size_t rfMbsCharCount(const char* text)
{
    if (!text)
        return 0;
    return rfIsMultibyteCP() ? fmbslen(text) : strlen(text);
}

size_t rfCharsToBytes(const char* text, size_t chars)
{
    if (!text)
        return 0;
    if (rfIsMultibyteCP())
        return fmbsnbcnt(text, chars);
    size_t n = strlen(text);
    return chars < n ? chars : n;
}

char* rfStrLower(char* text)
{
    return fjstrlwr(text);
}

char* rfStrUpper(char* text)
{
    return fjstrupr(text);
}
