// The context text a web grid page gives its client object, as the browser reads the page.
#ifndef QW_TESTS_SUPPORT_PAGE_CONTEXT_H
#define QW_TESTS_SUPPORT_PAGE_CONTEXT_H

#include <stdlib.h>

#include <string>

namespace qwt {

// The script string the page assigns to the context of its client object (htmlrf), as the browser
// reads it.
inline std::string PageContext(const std::string& page)
{
    const std::string head = "htmlrf.context = \"";
    const size_t at = page.find(head);
    if (at == std::string::npos)
        return "";
    std::string out;
    for (size_t i = at + head.size(); i < page.size() && page[i] != '"'; ++i) {
        if (page[i] != '\\') {
            out += page[i];
            continue;
        }
        const char c = page[++i];
        if (c == 'x') {
            out += static_cast<char>(strtol(page.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
    }
    return out;
}

}  // namespace qwt

#endif
