// A value as a grid syntax text writes it: in double quotes, with a tilde before each double quote
// and each tilde, for tests that build syntax around texts of their own.
#ifndef QW_TESTS_SUPPORT_SYNTAX_QUOTED_H
#define QW_TESTS_SUPPORT_SYNTAX_QUOTED_H

#include <string>

namespace qwt {

inline std::string syntax_quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '~')
            out += '~';
        out += c;
    }
    return out + "\"";
}

}  // namespace qwt

#endif
