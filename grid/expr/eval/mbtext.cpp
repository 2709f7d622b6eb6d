/* The multibyte text helpers of the evaluators and the presentation, over the foundation's
 * code-page functions: the multibyte test is made once, character counts and lengths count a lead
 * byte and its trail byte as one character, case conversion leaves double-byte characters alone. */
#include <ctype.h>
#include <string.h>
#include <windows.h>
#include "grid/expr/eval/eval.h"

int rfIsMultibyteCP()
{
    /* the foundation decides it once, when qwcore loads */
    return IsDBCS() ? 1 : 0;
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

int32_t rfStrCaseN(char* text, int32_t n, int mode)
{
    if (!text)
        return 0;
    int32_t visited = 0;
    bool after_lead = false;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); visited < n && *p; ++p, ++visited) {
        if (after_lead) {
            after_lead = false; /* a trail byte, whatever its value */
            continue;
        }
        if (rfIsMultibyteCP() && IsDBCSLeadByte(*p)) {
            after_lead = true;
            continue;
        }
        if ((mode & RF_CASE_UPPER) && islower(*p))
            *p = static_cast<unsigned char>(toupper(*p));
        else if ((mode & RF_CASE_LOWER) && isupper(*p))
            *p = static_cast<unsigned char>(tolower(*p));
    }
    return visited;
}

int32_t rfStrLowerN(char* text, int32_t n) { return rfStrCaseN(text, n, RF_CASE_LOWER); }
int32_t rfStrUpperN(char* text, int32_t n) { return rfStrCaseN(text, n, RF_CASE_UPPER); }

size_t rfBytesToChars(const char* text, size_t n)
{
    if (!text)
        return 0;
    size_t chars = 0;
    bool after_lead = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); n && *p; ++p, --n) {
        if (after_lead) {
            after_lead = false;
            ++chars; /* a pair counts at its trail byte */
        } else if (rfIsMultibyteCP() && IsDBCSLeadByte(*p)) {
            after_lead = true;
        } else {
            ++chars;
        }
    }
    return chars;
}
