// Compiler of text display masks (shformatCmplStringMask): @ placeholders, [GENERAL], literals.
// Relies on: mask_lexer.h.
#include "values/formats/mask_lexer.h"

namespace qw::formats {

namespace {

constexpr int kStringSections = 2;

// No token has to wait here, so each is written as it is read. The two flags keep @ and GENERAL
// from sharing a section, whichever comes first.
int compile_string(CodeWriter& w, MaskLexer& lexer) {
    int sections = 1;
    bool placeholders = false;
    bool general = false;
    for (;;) {
        Token t = lexer.next();
        switch (t.kind) {
        case Token::Bad: return w.finish(false);
        case Token::End: return w.finish(true);
        case Token::Section:
            // Counting from 1, the second section break gives 3 and the mask is refused.
            if (++sections > kStringSections)
                return w.finish(false);
            w.put(SHFMT_SECTION);
            // Each section chooses anew, so one may use @ and the other GENERAL.
            placeholders = general = false;
            break;
        case Token::Colour: w.colour(t.colour); break;
        case Token::General:
            // A repeated GENERAL in the same section fails too.
            if (general || placeholders)
                return w.finish(false);
            general = true;
            w.put(SHFMT_GENERAL);
            break;
        case Token::Char:
            if (t.ch == '@') {
                if (general)
                    return w.finish(false);
                placeholders = true;
                w.put(SHFMT_STR_CHAR);
                break;
            }
            // Any other character stands for itself, including 0 and #, which are placeholders
            // only in number masks.
            w.literal(t.ch);
            break;
        case Token::Literal: w.literal(t.ch); break;
        }
    }
}

}  // namespace

}  // namespace qw::formats

int QWAPI shformatCmplStringMask(void* buffer, const char* mask, int size) {
    return qw::formats::compile_mask(buffer, mask, size, qw::formats::compile_string,
                                     qw::formats::MaskKind::String);
}
