/* Small text helpers of authoring that the presentation shares: a copy of a text with one
 * character replaced by a text (the tabs of column texts measured as four blanks). Relies on the
 * storage contexts only. */
#include <string.h>

#include "grid/authoring/authoring.h"

char* rfStrReplaceChar(qwstg_context* context, qwstg_subpool* pool, const char* text, char character,
                       const char* replacement)
{
    if (!text)
        return nullptr;
    const size_t extra = replacement ? strlen(replacement) : 0;
    size_t count = 0;
    for (const char* p = text; *p; ++p)
        count += *p == character;
    if (count == 0 || character == 0)
        return qwstg_strdup(context, text, pool);
    const size_t length = strlen(text) - count + count * extra;
    auto* copy = static_cast<char*>(qwstg_alc(context, length + 1, pool));
    if (!copy)
        return nullptr;
    char* out = copy;
    for (const char* p = text; *p; ++p) {
        if (*p == character) {
            memcpy(out, replacement, extra);
            out += extra;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    return copy;
}
