// The argument type texts of FindMatchingFunction: "[readonly |ref ]type[[dimensions]]", read into
// the descriptors of the class manager's overload search.
// Relies on nothing but the text.
#include "sessions/reflection/definitions.h"

#include <cctype>

namespace qw::reflection {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void skip_blanks(const std::string& t, size_t& i)
{
    while (i < t.size() && blank(t[i]))
        ++i;
}

// A number: an optional "(", an optional "-", the digits, and ")" when "(" was given.
bool read_number(const std::string& t, size_t& i, long* value)
{
    // A digit must follow the sign or the parenthesis directly: "(-3)" gives -3, while "-(3)" and
    // "( 3)" fail. i may have moved by the time false comes back, so the caller gives up the whole
    // text.
    const bool parenthesis = i < t.size() && t[i] == '(';
    if (parenthesis)
        ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (negative)
        ++i;
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
        return false;
    long v = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        v = v * 10 + (t[i++] - '0');
    if (parenthesis) {
        if (i >= t.size() || t[i] != ')')
            return false;
        ++i;
    }
    *value = negative ? -v : v;
    return true;
}

// "word" followed by at least one blank, then the blanks skipped.
bool take_word(const std::string& t, size_t& i, const char* word)
{
    const size_t n = std::char_traits<char>::length(word);
    // The blank asked for after the word keeps a type name that merely begins with it whole:
    // "reftype" is not read as "ref" and "type". On false i has not moved, so another word can be
    // tried at the same place.
    if (t.compare(i, n, word) != 0 || i + n >= t.size() || !blank(t[i + n]))
        return false;
    i += n;
    skip_blanks(t, i);
    return true;
}

}  // namespace

bool parse_argument_text(const std::string& text, ArgumentText* out)
{
    *out = ArgumentText();
    size_t end = text.size();
    while (end > 0 && blank(text[end - 1]))
        --end;
    size_t i = 0;
    while (i < end && blank(text[i]))
        ++i;
    std::string t = text.substr(i, end - i);
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    i = 0;
    // Once "readonly" is taken, "ref" is not tried and by_reference stays false.
    if (!take_word(t, i, "readonly") && take_word(t, i, "ref"))
        out->by_reference = true;
    const size_t open = t.find('[', i);
    if (open == std::string::npos) {
        out->type_name = t.substr(i);
        return true;
    }
    out->type_name = t.substr(i, open - i);
    out->array = true;
    i = open + 1;
    skip_blanks(t, i);
    if (i < t.size() && t[i] == ']')
        return true;  // unbounded
    if (t.find(']', i) == std::string::npos)
        return false;
    // One pass reads one dimension. "[5]" gives (1, 5), because a single number is the upper
    // bound; "[0 to 9, 3]" gives (0, 9) and (1, 3). Pairs are stored as they are read, so after
    // false the bounds may be partly filled.
    for (;;) {
        skip_blanks(t, i);
        long first = 0;
        if (!read_number(t, i, &first))
            return false;
        long lower = 1, upper = first;
        skip_blanks(t, i);
        if (t.compare(i, 2, "to") == 0) {
            i += 2;
            skip_blanks(t, i);
            if (!read_number(t, i, &upper))
                return false;
            lower = first;
            skip_blanks(t, i);
        }
        out->bounds.emplace_back(lower, upper);
        if (i < t.size() && t[i] == ',') {
            ++i;
            continue;
        }
        // Text after the "]" is not looked at.
        return i < t.size() && t[i] == ']';
    }
}

}  // namespace qw::reflection
