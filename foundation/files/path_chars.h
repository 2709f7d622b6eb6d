// Character-wise scanning of path texts for the file services: under a double-byte code page a
// trail byte may have the value of a backslash (0x5C), so separators are looked for only at the
// start of whole characters. Internal to foundation/files; relies on the multibyte counts of the
// foundation (fmbsnbcnt, IsDBCS).
#ifndef QW_FOUNDATION_FILES_PATH_CHARS_H
#define QW_FOUNDATION_FILES_PATH_CHARS_H

#include <stddef.h>

#include "foundation/foundation.h"

namespace qw::files {

// Bytes of the character at p (not the NUL): 2 for a double-byte character, else 1.
inline size_t char_size(const char* p)
{
    return IsDBCS() && fmbsnbcnt(p, 1) == 2 ? 2 : 1;
}

// The last character of text for which match(c) holds, or null.
template <typename Match>
const char* last_char(const char* text, Match match)
{
    const char* found = nullptr;
    for (const char* p = text; *p; p += char_size(p)) {
        if (match(*p))
            found = p;
    }
    return found;
}

inline const char* last_char(const char* text, char c)
{
    return last_char(text, [c](char x) { return x == c; });
}

}  // namespace qw::files

#endif
