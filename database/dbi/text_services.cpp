/* Text services of the interface: search and replace with a skipped sequence, and the tilde
 * notation of control characters. The session only supplies the storage of the results. */
#include <string.h>
#include <string>
#include "database/dbi/internal.h"

using namespace qw::dbi;

namespace {

// A single pass from left to right in which the skipped sequence is tested before the search text,
// and inserted text is not searched again. Replacing "~n" by "X" while skipping "~~" turns
// "a~~n~n" into "a~~nX".
std::string replace_all(const char* text, const char* search, const char* replace, const char* skip)
{
    std::string out;
    // A null or empty search text gets length 0 and matches nothing. Without that test it would
    // match everywhere and p would never advance.
    const size_t search_length = search ? strlen(search) : 0;
    const size_t skip_length = skip ? strlen(skip) : 0;
    const char* with = replace ? replace : "";
    for (const char* p = text; *p != 0;) {
        if (skip_length > 0 && strncmp(p, skip, skip_length) == 0) {
            out.append(p, skip_length);
            p += skip_length;
        } else if (search_length > 0 && strncmp(p, search, search_length) == 0) {
            out += with;
            p += search_length;
        } else {
            out += *p++;
        }
    }
    return out;
}

long store(DBI_SESSION* s, const std::string& text, char** result)
{
    if (result != nullptr)
        *result = qwstg_strdup(s->storage, text.c_str(), nullptr);
    return 0;
}

} // namespace

long QWAPI DBI_SearchReplace(DBI_SESSION* s, const char* text, const char* search, const char* replace,
                             const char* skip, char** result)
{
    if (result != nullptr)
        *result = nullptr;
    if (s == nullptr || text == nullptr)
        return 0;
    // The string work can run out of memory, and no exception may cross this C interface. The
    // result then stays null.
    try {
        return store(s, replace_all(text, search, replace, skip), result);
    } catch (...) {
        return 0;
    }
}

long QWAPI DBI_CtrlChars2Text(DBI_SESSION* s, const char* text, char** result)
{
    if (result != nullptr)
        *result = nullptr;
    if (s == nullptr || text == nullptr)
        return 0;
    try {
        // Tildes are doubled first, so those added for control characters stay distinct: "a~" and
        // a line feed become "a~~~n".
        std::string out = replace_all(text, "~", "~~", nullptr);
        out = replace_all(out.c_str(), "\n", "~n", "~~");
        out = replace_all(out.c_str(), "\r", "~r", "~~");
        return store(s, out, result);
    } catch (...) {
        return 0;
    }
}

long QWAPI DBI_Text2CtrlChars(DBI_SESSION* s, const char* text, char** result)
{
    if (result != nullptr)
        *result = nullptr;
    if (s == nullptr || text == nullptr)
        return 0;
    try {
        // Doubled tildes are skipped until the last pass. "~~n" therefore becomes a tilde and an
        // n, not a line feed.
        std::string out = replace_all(text, "~r", "\r", "~~");
        out = replace_all(out.c_str(), "~n", "\n", "~~");
        out = replace_all(out.c_str(), "~~", "~", nullptr);
        return store(s, out, result);
    } catch (...) {
        return 0;
    }
}

long QWAPI DBI_FillBlanks(char* buffer, long count)
{
    // Fills exactly count characters and adds no closing zero.
    if (buffer != nullptr && count > 0)
        memset(buffer, ' ', static_cast<size_t>(count));
    return 0;
}
