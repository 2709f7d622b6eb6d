// Formatter of texts (shformatString): @ placeholders, [GENERAL] and literals.
// Relies on: render.h; IsDBCS (foundation) and IsDBCSLeadByte (Windows) so that @ takes a
// double-byte character whole.
#include <windows.h>

#include "values/formats/render.h"

namespace qw::formats {

namespace {

// Copies a text through one mask section, with next marking how far the @ codes have consumed it.
// shformatString merges the null flag and a null pointer, and its callback passes an empty text
// for null. Text left after the last @ is dropped, an @ past the end writes nothing, and [GENERAL]
// writes the whole text whatever @ has taken.
void write_section(OutText& out, const Section& s, const char* text) {
    bool dbcs = IsDBCS() != 0;
    const char* next = text;
    SectionReader r(s, Operand::Escaped);
    unsigned char code, operand;
    while (r.next(&code, &operand)) {
        switch (code) {
        case SHFMT_STR_CHAR:
            if (*next) {
                // A lead byte that ends the text goes out alone, so next cannot step past the NUL.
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
    bool null = is_null != 0 || !text;
    return format_value_or_null(out, size, mask, null, Operand::Escaped, [&](OutText& result, const Section& s) {
        write_section(result, s, null ? "" : text);
    });
}
