/* Generated statement text for tools: the session's list of statement lines, the key-syntax
 * requests, and the builder that lays generated text out in lines of 120 characters and measures
 * the widest line for the window that shows it. */
#include <string.h>
#include "database/dbi/internal.h"

namespace {

// Text lines are cells of equal width with no line break between them, so line n starts at offset
// n * 120. Three lines take 360 characters, plus one for the closing zero.
constexpr long kLineWidth = 120;
// Each line opened by DBI_FinishLine starts with this many blanks, which leaves 113 characters for
// the caller. The first line has no indent.
constexpr long kIndent = 7;

/* Measures one line of the builder and keeps the widest extent. */
void measure(DBI_SYNTAX_BUILDER* b, const char* line, long length)
{
    SIZE size = {0, 0};
    if (b->dc != nullptr && GetTextExtentPoint32A(b->dc, line, static_cast<int>(length), &size)) {
        // Width and height are kept separately, so the final extent may join the width of one line
        // with the height of another.
        if (size.cx > b->extent.cx)
            b->extent.cx = size.cx;
        if (size.cy > b->extent.cy)
            b->extent.cy = size.cy;
    }
}

// The arguments travel in session fields, and the driver's answer is taken as a pointer to the
// text. The result is 0 even on failure; a caller has to look at *text and the session's error
// state.
long key_syntax(DBI_SESSION* s, long request, uintptr_t a, uintptr_t b, long c, char** text)
{
    if (text) *text = nullptr;
    if (s == nullptr)
        return 0;
    // Cleared first so that a request which sets no answer gives null instead of a pointer left by
    // an earlier request.
    s->answer = 0;
    s->arg_ptr = a;
    s->arg_6 = b;
    s->arg_int = c;
    qw::dbi::call(s, request);
    if (text && !qw::dbi::is_error(s)) *text = reinterpret_cast<char*>(s->answer);
    return 0;
}

}  // namespace

using namespace qw::dbi;

long QWAPI DBI_AddSyntaxLine(DBI_SESSION* s, const char* text)
{
    if (s == nullptr || text == nullptr)
        return 0;
    if (s->syntax_lines == nullptr)
        s->syntax_lines = shlist_new(s->storage, s->subpool);
    auto* line = static_cast<DBI_SYNTAX_LINE*>(qwstg_alc(s->storage, sizeof(DBI_SYNTAX_LINE), s->subpool));
    // Either allocation may have failed. Only the line is given back; a list that was created
    // stays, empty, for the next call.
    if (s->syntax_lines == nullptr || line == nullptr) {
        if (line) qwstg_fee(s->storage, line);
        return 0;
    }
    line->text = dup(s, text);
    shlist_insert(s->syntax_lines, line);
    return 0;
}

long QWAPI DBI_DeleteSyntaxList(DBI_SESSION* s)
{
    if (s == nullptr || s->syntax_lines == nullptr)
        return 0;
    // Only the lines and their texts are freed in the loop. The nodes are left to shlist_delete,
    // because n->next is still read after the data is gone.
    for (shlist_node* n = s->syntax_lines->first; n != nullptr; n = n->next) {
        auto* line = static_cast<DBI_SYNTAX_LINE*>(n->data);
        if (line == nullptr)
            continue;
        if (line->text) qwstg_fee(s->storage, line->text);
        qwstg_fee(s->storage, line);
    }
    shlist_delete(s->syntax_lines);
    // With null here the next DBI_AddSyntaxLine starts a new list, and a second delete returns at
    // once.
    s->syntax_lines = nullptr;
    return 0;
}

long QWAPI DBI_CreatePrimaryKeySyntax(DBI_SESSION* s, DBI_TABLE* table, long option, char** text)
{
    return key_syntax(s, DBIREQ_CREATE_PK_SYNTAX, reinterpret_cast<uintptr_t>(table), 0, option, text);
}

long QWAPI DBI_CreateNoLogPKeySyntax(DBI_SESSION* s, DBI_TABLE* table, const char* name, long option, uintptr_t value)
{
    if (s == nullptr)
        return 0;
    if (name != nullptr)
        s->arg_owner = const_cast<char*>(name);
    // The request runs with no_log set to 1 and the session's own setting comes back afterwards.
    // The flag also reaches DBI_FinishLine, which neither pads nor measures while it is on.
    const uint8_t no_log = s->no_log;
    s->no_log = 1;
    key_syntax(s, DBIREQ_CREATE_PK_SYNTAX, reinterpret_cast<uintptr_t>(table), value, option, nullptr);
    s->no_log = no_log;
    return 0;
}

long QWAPI DBI_AlterPrimaryKeySyntax(DBI_SESSION* s, void* a, uintptr_t b, long c, char** text)
{
    return key_syntax(s, DBIREQ_ALTER_PK_SYNTAX, reinterpret_cast<uintptr_t>(a), b, c, text);
}

// Unlike key_syntax, this leaves arg_6 and arg_int as they were.
long QWAPI DBI_CreateForeignKeySyntax(DBI_SESSION* s, void* record, char** text)
{
    if (text) *text = nullptr;
    if (s == nullptr)
        return 0;
    s->answer = 0;
    s->arg_ptr = reinterpret_cast<uintptr_t>(record);
    call(s, DBIREQ_CREATE_FK_SYNTAX);
    if (text && !is_error(s)) *text = reinterpret_cast<char*>(s->answer);
    return 0;
}

long QWAPI DBI_AlterForeignKeySyntax(DBI_SESSION* s, void* a, uintptr_t b, long c, char** text)
{
    return key_syntax(s, DBIREQ_ALTER_FK_SYNTAX, reinterpret_cast<uintptr_t>(a), b, c, text);
}

long QWAPI DBI_StartSyntax(DBI_SESSION* s, long lines, HWND window, long value, DBI_SYNTAX_BUILDER** builder)
{
    if (builder == nullptr)
        return 0;
    *builder = nullptr;
    // At the limit of 65536 lines the text takes 7,864,321 bytes, so the size still fits in 32
    // bits.
    if (s == nullptr || lines <= 0 || lines > 0x10000)
        return 0;
    const size_t text_size = static_cast<size_t>(lines) * kLineWidth + 1;
    // Builder and text share one block, with the text directly behind the structure, so a single
    // free in DBI_EndSyntax releases both.
    auto* b = static_cast<DBI_SYNTAX_BUILDER*>(qwstg_alc(s->storage, sizeof(DBI_SYNTAX_BUILDER) + text_size, s->subpool));
    if (b == nullptr)
        return 0;
    memset(b, 0, sizeof *b + text_size);
    b->text = reinterpret_cast<char*>(b + 1);
    b->write = b->line_start = b->text;
    b->line_end = b->text + kLineWidth;
    b->end = b->text + static_cast<size_t>(lines) * kLineWidth;
    b->window = window;
    b->value = static_cast<int16_t>(value);
    // The device context is held until DBI_EndSyntax, so each builder that was started must be
    // ended. Without a context, measure does nothing and the extent stays zero.
    b->dc = GetDC(window);
    if (b->dc != nullptr && GetTextExtentPoint32A(b->dc, ";", 1, &b->extent))
        b->semicolon = static_cast<int16_t>(b->extent.cx);
    *builder = b;
    return 0;
}

long QWAPI DBI_FinishLine(DBI_SESSION* s, long final_line, DBI_SYNTAX_BUILDER* b)
{
    if (s == nullptr || b == nullptr)
        return 0;
    // b->end is the one byte behind the last line, reserved for the closing zero. The clamp keeps
    // the stores below inside the block.
    if (b->write > b->end)
        b->write = b->end;
    if (s->no_log) {
        if (final_line)
            *b->write = 0;
        return 0;
    }
    // Whole stretches written past the current line are lines of their own.
    while (b->write > b->line_end && b->line_end < b->end) {
        // With the first line current and write at offset 250, the loop measures 0 to 119 and 120
        // to 239. The line at 240 becomes current and is then padded from 250 to 359.
        measure(b, b->line_start, kLineWidth);
        b->line_start = b->line_end;
        b->line_end = b->line_start + kLineWidth;
    }
    for (char* p = b->write; p < b->line_end; ++p)
        *p = ' ';
    measure(b, b->line_start, static_cast<long>(b->line_end - b->line_start));
    if (final_line || b->line_end >= b->end) {
        *b->line_end = 0;
        b->write = b->line_end;
        return 0;
    }
    b->line_start = b->line_end;
    b->line_end = b->line_start + kLineWidth;
    // This point is reached only when line_end was below b->end, so a whole line is left and the
    // indent fits.
    memset(b->line_start, ' ', kIndent);
    b->write = b->line_start + kIndent;
    return 0;
}

long QWAPI DBI_EndSyntax(DBI_SESSION* s, DBI_SYNTAX_BUILDER* b)
{
    if (b == nullptr)
        return 0;
    // The context goes first, since its handle and window are stored in the block that is freed
    // next.
    if (b->dc != nullptr)
        ReleaseDC(b->window, b->dc);
    if (s != nullptr)
        qwstg_fee(s->storage, b);
    return 0;
}
