/* An edit mask's class data (the words the record fill writes for class "QWEDIT90"): the
 * multi-line edit's first words, then its mask settings, the spin increment a double over words 9
 * and 10. Read by the creation record and by the property updates of the spin settings. Inside
 * windows/ only. */
#ifndef QW_WINDOWS_CREATION_EDIT_MASK_WORDS_H
#define QW_WINDOWS_CREATION_EDIT_MASK_WORDS_H

#include <string.h>

namespace qw::windows {

enum EditMaskWord : unsigned {
    kMaskDisplayOnly = 2,
    kMaskKind = 4,
    kMaskText = 5,
    kMaskAutoskip = 6,
    kMaskSpin = 7,
    kMaskCodeTable = 8,
    kMaskIncrement = 9,
    kMaskSpinRange = 11,
    kMaskUseCodeTable = 12,
};

/* A text of the class data handed to the edit mask only within the length the class takes: a
 * longer one (or an empty text) is passed as none, and nothing past the bound is read. */
inline const char* bounded_text(long word, size_t bound)
{
    const char* text = reinterpret_cast<const char*>(word);
    return text && *text && strnlen(text, bound + 1) <= bound ? text : nullptr;
}

/* The spin increment: the double of the class data, truncated to a whole number. */
inline long truncated_increment(const long* words)
{
    double increment = 0;
    memcpy(&increment, &words[kMaskIncrement], sizeof increment);
    if (!(increment > -2147483649.0 && increment < 2147483648.0))
        return 0;  // not a number, or beyond a long
    return static_cast<long>(increment);
}

}  // namespace qw::windows

#endif
