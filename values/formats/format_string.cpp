// Formatter of texts (shformatString): @ placeholders, [GENERAL] and literals.
// Relies on: render.h; IsDBCS (foundation) and IsDBCSLeadByte (Windows) so that @ takes a
// double-byte character whole.
#include <windows.h>

#include "values/formats/render.h"

namespace qw::formats {

namespace {

constexpr int kNullSection = 1;

void write_section(OutText& out, const Section& s, const char* text) {
    bool dbcs = IsDBCS() != 0;
    const char* next = text;
    SectionReader r(s, Operand::Escaped);
    unsigned char code, operand;
    while (r.next(&code, &operand)) {
        switch (code) {
        case SHFMT_STR_CHAR:
            if (*next) {
                bool pair = dbcs && IsDBCSLeadByte(static_cast<unsigned char>(*next)) && next[1];
                out.put(*next++);
                if (pair)
                    out.put(*next++);
            }
            break;
        case SHFMT_GENERAL: out.text(text); break;
        case SHFMT_ESCAPE: out.put(static_cast<char>(operand)); break;
        default:
            if (code >= SHFMT_LITERAL_FIRST)
                out.put(static_cast<char>(code));
            break;
        }
    }
}

}  // namespace

}  // namespace qw::formats

long QWAPI shformatString(char* out, int size, const void* mask, const char* text, int is_null) {
    using namespace qw::formats;
    try {
        OutText result(out, size);
        const unsigned char* m = static_cast<const unsigned char*>(mask);
        if (!m)
            return 0;
        bool null = is_null != 0 || !text;
        Section s;
        if (!find_section(m, null ? kNullSection : 0, Operand::Escaped, &s))
            return 0;
        write_section(result, s, null ? "" : text);
        return s.colour;
    } catch (...) {
        if (out && size > 0)
            out[0] = '\0';
        return 0;
    }
}
