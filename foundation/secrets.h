/* Secrets kept out of traces and logs: a connection text (an ODBC connect string, a DBParm, an
 * options list of name=value pairs) with the value of every password entry masked, and a
 * property whose own name says that it holds a password masked whole. Entries taken for
 * passwords: any name that holds Password, Passwd, PWD or LogPass (__Password, NewPassword,
 * DBPasswd). Header only, so that every trace writer of the three modules and the stand-ins
 * share it without an export. */
#ifndef QW_FOUNDATION_SECRETS_H
#define QW_FOUNDATION_SECRETS_H

#ifdef __cplusplus

#include <ctype.h>
#include <string.h>

#include <string>

namespace qw::secrets {

constexpr const char* kMask = "***";

inline bool word_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/* Whether the name (n bytes) names a password entry: it holds, in any case, "password",
 * "passwd", "pwd" or "logpass". */
inline bool is_secret_name(const char* name, size_t n)
{
    for (const char* word : {"password", "passwd", "pwd", "logpass"}) {
        const size_t w = strlen(word);
        for (size_t at = 0; at + w <= n; ++at)
            if (_strnicmp(name + at, word, w) == 0)
                return true;
    }
    return false;
}

inline bool is_secret_name(const char* name)
{
    return name && is_secret_name(name, strlen(name));
}

/* The text with the value of every password entry (name, optional blanks, '=', the value) replaced
 * by the mask. A value that starts with a quote or a brace runs to its real closing one (a doubled
 * closing character inside stands for itself, as connect strings write a '}' in a braced value);
 * any other value runs to the end of its entry, the next ';' (or the end of the line), whatever
 * characters it holds: a password may well contain a ',' or a parenthesis. */
inline std::string masked(const char* text, const char* mask = kMask)
{
    std::string out;
    if (!text)
        return out;
    const size_t size = strlen(text);
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        if (!word_char(text[i]) || (i > 0 && word_char(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < size && word_char(text[end]))
            ++end;
        size_t eq = end;
        while (eq < size && (text[eq] == ' ' || text[eq] == '\t'))
            ++eq;
        out.append(text + i, end - i);
        if (eq >= size || text[eq] != '=' || !is_secret_name(text + i, end - i)) {
            i = end;
            continue;
        }
        size_t value = eq + 1;
        while (value < size && (text[value] == ' ' || text[value] == '\t'))
            ++value;
        out.append(text + end, value - end);
        size_t stop = value;
        const char open = value < size ? text[value] : 0;
        if (open == '\'' || open == '"' || open == '{') {
            const char close = open == '{' ? '}' : open;
            stop = value + 1;
            while (stop < size && (text[stop] != close || (stop + 1 < size && text[stop + 1] == close)))
                stop += text[stop] == close ? 2 : 1;
            out += open;
            out += mask;
            if (stop < size)
                out += close, ++stop;
        } else {
            while (stop < size && !strchr(";\r\n", text[stop]))
                ++stop;
            out += mask;
        }
        i = stop;
    }
    return out;
}

/* A property's value as a trace may write it: whole masked under a password name, else with its
 * password entries masked. */
inline std::string masked_property(const char* name, const char* value, const char* mask = kMask)
{
    if (!value)
        return std::string();
    return is_secret_name(name) ? std::string(mask) : masked(value, mask);
}

}  // namespace qw::secrets

#endif

#endif
