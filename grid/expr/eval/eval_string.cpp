/* The string evaluator: string references (columns, constants shared by reference, roots,
 * computed fields, retrieval arguments, aggregate results), concatenation, the string functions
 * and the functions that ask the grid (GETTEXT, DESCRIBE, PROFILESTRING, LOOKUPDISPLAY). Every
 * result is a string record the caller owns. Relies on the number and date evaluators, Describe
 * and the presentation's rows of eval.h. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include "foundation/services.h"
#include "grid/expr/eval/eval_internal.h"
#include "values/formats.h"

namespace qw::grid::eval {
namespace {

// The text is copied into a new record, so the caller can release it without touching the item. A
// null item stays null, while an empty text gives an empty record.
RF_EXPR_STRING* column(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Item item(c, n);
    return item.value() ? rfStringNew(c->grid, static_cast<const char*>(item.value())) : nullptr;
}

// An expression that yields null falls through to the constant text, so the result is null only
// when neither gives a text.
RF_EXPR_STRING* root(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    auto* r = reinterpret_cast<const RF_EXPR_ROOT*>(n);
    if (r->expr)
        if (RF_EXPR_STRING* s = rfExprEvalValue(r->expr, c))
            return s;
    return r->constant_text ? rfStringNew(c->grid, r->constant_text) : nullptr;
}

// The right operand is evaluated only when the left one gave a text, and a null on either side
// makes the whole result null. Both operand records are released on every path, because the result
// is a record of its own.
RF_EXPR_STRING* concatenate(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    RF_EXPR_STRING* a = rfExprValueText(left(n), c);
    RF_EXPR_STRING* b = a ? rfExprValueText(right(n), c) : nullptr;
    RF_EXPR_STRING* r = nullptr;
    if (a && b) {
        size_t la = strlen(a->text), lb = strlen(b->text);
        // A joined text over the limit becomes null and is not cut. Copying lb + 1 bytes brings
        // b's terminator along: "ab" and "cde" put four bytes at offset 2.
        if (la + lb <= RF_EVAL_TEXT_MAX && (r = rfStringNew(c->grid, a->text, static_cast<long>(la + lb))))
            memcpy(r->text + la, b->text, lb + 1);
    }
    rfStringRelease(c->grid, a);
    rfStringRelease(c->grid, b);
    return r;
}

/* A count operand truncated, or false for null. */
bool count(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, long* out)
{
    double v = rfExprEvalNumber(n, c);
    // On null the output is left unwritten, so a caller must return before it reads its count.
    if (rfIsNullNumber(v))
        return false;
    *out = truncLong(v);
    return true;
}

// Repeats the unit byte by byte until n bytes are filled, cutting the last copy short: "ab" with n
// = 5 gives "ababa". An empty unit or a count of 0 or less gives an empty record. The caller has
// to bound n, as no limit is tested here.
RF_EXPR_STRING* repeated(RF_EVAL_CONTEXT* c, const char* unit, size_t unit_length, long n)
{
    RF_EXPR_STRING* r = rfStringNew(c->grid, "", 0);
    if (!r || n <= 0 || !unit_length)
        return r;
    rfStringRelease(c->grid, r);
    auto* s = static_cast<RF_EXPR_STRING*>(
        qwstg_alc(c->grid->stg, offsetof(RF_EXPR_STRING, text) + static_cast<size_t>(n) + 1, c->grid->stg_pool));
    if (!s)
        return nullptr;
    // The record is built by hand here, so its reference count has to be set: one reference, the
    // caller's.
    s->count = 1;
    for (long i = 0; i < n; i++)
        s->text[i] = unit[static_cast<size_t>(i) % unit_length];
    s->text[n] = 0;
    return s;
}

// Strips blanks only; tabs and line ends stay. A text of nothing but blanks becomes an empty
// record, not null. The leading pass runs first, so the trailing one counts back within what is
// left and stops at zero.
RF_EXPR_STRING* trimmed(RF_EVAL_CONTEXT* c, const char* text, bool leading, bool trailing)
{
    const char* from = text;
    if (leading)
        while (*from == ' ')
            from++;
    size_t n = strlen(from);
    if (trailing)
        while (n && from[n - 1] == ' ')
            n--;
    return rfStringNew(c->grid, from, static_cast<long>(n));
}

// Converts a single byte through the Windows character tables. It must not be given half of a
// double-byte character, which is why wordcap steps over those pairs first.
char caseOf(char ch, bool upper)
{
    char buf[2] = {ch, 0};
    if (upper)
        CharUpperBuffA(buf, 1);
    else
        CharLowerBuffA(buf, 1);
    return buf[0];
}

// Works on a fresh copy, in place: the first character after a blank is raised and the others are
// lowered, so "hELLO wORLD" becomes "Hello World". Only a blank starts a word; "o'neil" becomes
// "O'neil".
RF_EXPR_STRING* wordcap(RF_EVAL_CONTEXT* c, const char* text)
{
    RF_EXPR_STRING* r = rfStringNew(c->grid, text);
    if (!r)
        return nullptr;
    bool word_start = true;
    for (char* p = r->text; *p;) {
        // A lead byte takes its trail byte with it, since the trail byte may have the value of an
        // ordinary letter. The test of p[1] keeps a lead byte at the very end from carrying the
        // pointer past the terminator.
        if (rfIsMultibyteCP() && IsDBCSLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
            p += 2;
            word_start = false;
            continue;
        }
        if (*p == ' ') {
            word_start = true;
        } else {
            *p = caseOf(*p, word_start);
            word_start = false;
        }
        p++;
    }
    return r;
}

// CHAR and SPACE take a number and are handled first; the other functions share the evaluation of
// their first operand as text, and a null there ends them. Lengths and positions are counted in
// bytes.
RF_EXPR_STRING* function(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    unsigned code = n->code;
    if (code == 93 || code == 105) { /* CHAR, SPACE */
        long k;
        if (!count(operand(n), c, &k))
            return nullptr;
        if (code == 93) {
            // Only the low byte counts: 321 gives 65, the letter A, and 256 gives 0, which becomes
            // an empty text. The length is passed because ch has no terminator behind it.
            char ch = static_cast<char>(k & 0xFF);
            return rfStringNew(c->grid, &ch, ch ? 1 : 0);
        }
        /* a negative or huge count would make a text of about 4 GB: null outside 0 .. 64000 */
        if (k < 0 || k > RF_EVAL_TEXT_MAX)
            return nullptr;
        // A count of 0 is passed on as 1, so SPACE(0) gives one blank, as SPACE(1) does.
        return repeated(c, " ", 1, k ? k : 1);
    }
    Str s(op(n, 0), c);
    if (s.null())
        return nullptr;
    size_t len = s.length();
    switch (code) {
    case 95: { /* FILL */
        double v = rfExprEvalNumber(op(n, 1), c);
        // The range is tested on the double, before the truncation, so a value too large for a
        // long never reaches it. 2.9 passes and fills two bytes; 0.5 gives an empty text.
        if (rfIsNullNumber(v) || v < 0 || v > RF_EVAL_TEXT_MAX)
            return nullptr;
        return repeated(c, s.text(), len, truncLong(v));
    }
    case 96: { /* LEFT */
        long k;
        if (!count(op(n, 1), c, &k))
            return nullptr;
        size_t take = k < 1 ? 0 : static_cast<size_t>(k) < len ? static_cast<size_t>(k) : len;
        return rfStringNew(c->grid, s.text(), static_cast<long>(take));
    }
    case 103: { /* RIGHT: the count taken unsigned, so a negative one keeps everything */
        long k;
        if (!count(op(n, 1), c, &k))
            return nullptr;
        // For "abcdef" and 2 the copy starts at offset 4 and gives "ef". A count of -1 turns into
        // the largest unsigned value, so the operand's own record is returned.
        size_t take = static_cast<size_t>(static_cast<unsigned long>(k));
        if (take >= len)
            return s.take();
        return rfStringNew(c->grid, s.text() + len - take, static_cast<long>(take));
    }
    case 100: { /* MID */
        long start;
        if (!count(op(n, 1), c, &start))
            return nullptr;
        // Without a third operand the length starts as the whole text and is cut below to what
        // remains after the start.
        long length = static_cast<long>(len);
        if (op(n, 2) && !count(op(n, 2), c, &length))
            return nullptr;
        // Positions count from 1: start 3 and length 2 on "abcdef" skip two bytes and give "cd". A
        // start beyond the end is held to len, so len - skip can't wrap and the result is empty.
        size_t skip = start <= 1 ? 0 : static_cast<size_t>(start - 1);
        if (skip > len)
            skip = len;
        size_t take = length > 0 ? static_cast<size_t>(length) : 0;
        if (take > len - skip)
            take = len - skip;
        return rfStringNew(c->grid, s.text() + skip, static_cast<long>(take));
    }
    case 102: { /* REPLACE */
        long start, k;
        if (!count(op(n, 1), c, &start) || !count(op(n, 2), c, &k))
            return nullptr;
        Str t(op(n, 3), c);
        if (t.null())
            return nullptr;
        // REPLACE("abcdef", 3, 2, "XYZ") keeps 2 bytes, goes on from offset 4 and gives "abXYZef",
        // 7 bytes. A start past the end appends the new text, and a count past the end drops the
        // rest.
        size_t keep = start <= 1 ? 0 : static_cast<size_t>(start - 1);
        if (keep > len)
            keep = len;
        size_t skip = k < 0 ? 0 : static_cast<size_t>(k);
        size_t rest_from = keep + skip > len ? len : keep + skip;
        size_t total = keep + t.length() + (len - rest_from);
        if (total > RF_EVAL_TEXT_MAX)
            return nullptr;
        RF_EXPR_STRING* r = rfStringNew(c->grid, s.text(), static_cast<long>(total));
        if (r) {
            memcpy(r->text + keep, t.text(), t.length());
            memcpy(r->text + keep + t.length(), s.text() + rest_from, len - rest_from);
        }
        return r;
    }
    case 98:   /* LOWER */
    case 107: { /* UPPER */
        // The case functions write in place, and a string constant is handed out by reference, so
        // the conversion needs a copy of its own.
        RF_EXPR_STRING* r = rfStringNew(c->grid, s.text());
        if (r)
            code == 98 ? rfStrLower(r->text) : rfStrUpper(r->text);
        return r;
    }
    case 188: return wordcap(c, s.text());
    case 99: return trimmed(c, s.text(), true, false);
    case 104: return trimmed(c, s.text(), false, true);
    case 106: return trimmed(c, s.text(), true, true);
    default: return nullptr;
    }
}

// A text under validation takes precedence over the edit control's. The text from the hook belongs
// to this function, which gives it back to the grid's storage after copying it.
RF_EXPR_STRING* getText(RF_EVAL_CONTEXT* c)
{
    if (c->grid->validating_text)
        return rfStringNew(c->grid, c->grid->validating_text);
    auto edit_text = rfEvalHooks().edit_text;
    char* text = edit_text ? edit_text(c->grid) : nullptr;
    if (!text)
        return nullptr;
    RF_EXPR_STRING* r = rfStringNew(c->grid, text);
    qwstg_fee(c->grid->stg, text);
    return r;
}

RF_EXPR_STRING* describe(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str request(operand(n), c);
    if (request.null())
        return nullptr;
    char* answer = rfDescribeCore(c->grid, request.text());
    if (!answer)
        return nullptr;
    RF_EXPR_STRING* r = rfStringNew(c->grid, answer);
    rfPoolFree(c->grid, answer);
    return r;
}

RF_EXPR_STRING* profileString(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    // All four operands are evaluated before the null test; one null among them makes the result
    // null, even when the file doesn't exist.
    Str file(op(n, 0), c);
    Str section(op(n, 1), c);
    Str key(op(n, 2), c);
    Str def(op(n, 3), c);
    if (file.null() || section.null() || key.null() || def.null())
        return nullptr;
    OS_OPENFILE_RECORD record{};
    // A file that can't be found is no error: the answer is the default text.
    if (osOpenFile(file.text(), &record, OS_OF_EXIST) == -1)
        return rfStringNew(c->grid, def.text());
    char buffer[256];
    // The path found by the open call is used, because Windows looks for a bare file name in its
    // own directory. The buffer limits a value to 255 bytes.
    GetPrivateProfileStringA(section.text(), key.text(), def.text(), buffer, sizeof buffer, record.path);
    buffer[sizeof buffer - 1] = 0;
    return rfStringNew(c->grid, buffer);
}

// The row is the context row plus the reference's offset, and a row or column outside the data
// gives null. Column numbers run from 1 up to, but not including, column_limit.
RF_EXPR_STRING* lookupDisplay(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    auto* col = reinterpret_cast<const RF_EXPR_COLREF*>(operand(n));
    if (!col || !c->source)
        return nullptr;
    int32_t row = c->row + col->row_offset;
    if (!rowAt(c, row) || col->column < 1 || col->column >= c->source->column_limit)
        return nullptr;
    size_t size = static_cast<size_t>(c->source->text_limit > 512 ? c->source->text_limit : 512) + 5;
    char* out = static_cast<char*>(calloc(size, 1));
    if (!out)
        return nullptr;
    const RF_COLUMN& column = c->source->columns[col->column];
    auto& hooks = rfEvalHooks();
    // A column with a filled code table shows the item's display value; another shows the
    // formatted item. Without the chosen hook the result is null.
    auto write = column.code_table && column.code_table->count ? hooks.display_value_of_item : hooks.format_item_for_display;
    RF_EXPR_STRING* r = nullptr;
    if (write) {
        write(c->grid, out, size, row, col->column);
        out[size - 1] = 0;
        r = rfStringNew(c->grid, out);
    }
    free(out);
    return r;
}

/* A retrieval argument: a single text, or the elements of an array in one text. */
RF_EXPR_STRING* argument(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    const RF_RETRIEVE_ARG* a = retrieveArg(c, reinterpret_cast<const RF_EXPR_ARGREF*>(n)->index);
    if (!a || !a->value)
        return nullptr;
    // A single argument has a text only when it is a string; other types give null here.
    if (a->elements == RF_RETRIEVE_SINGLE)
        return a->type == RF_ARG_TYPE_STRING ? rfStringNew(c->grid, static_cast<const char*>(a->value)) : nullptr;
    auto* const* elements = static_cast<void* const*>(a->value);
    const char* mask = rfDefaultMaskNumber(c->grid);
    size_t cap = 64, used = 0;
    char* text = static_cast<char*>(malloc(cap));
    if (!text)
        return nullptr;
    text[0] = 0;
    for (unsigned i = 0; i < a->elements; i++) {
        char part[SHDT_TEXT_SIZE + 64];
        part[0] = 0;
        const void* e = elements[i];
        switch (a->type) {
        case RF_ARG_TYPE_STRING: break;
        case RF_ARG_TYPE_NUMBER:
            shformatDouble(part, 50, mask, e ? *static_cast<const double*>(e) : 0, e == nullptr);
            break;
        default: {
            char date[SHDT_TEXT_SIZE] = "";
            int mode = a->type == RF_ARG_TYPE_DATETIME ? SHDT_MODE_DATETIME
                       : a->type == RF_ARG_TYPE_DATE   ? SHDT_MODE_DATE
                                                       : SHDT_MODE_TIME;
            if (e)
                shdtParseToString(static_cast<const PSH_TIME*>(e), date, mode);
            snprintf(part, sizeof part, "'%s'", date);
        }
        }
        const char* piece = part;
        size_t extra = 0;
        // A string element can have any length, so it bypasses the fixed part buffer and is copied
        // straight from the argument between quotes. A null element becomes ''.
        if (a->type == RF_ARG_TYPE_STRING) {
            piece = e ? static_cast<const char*>(e) : "";
            extra = 2;
        }
        // Counts the separating blank, the quotes and the terminator. For the strings a and b,
        // used is 3 at the second element, need is 8 and the text ends as 'a' 'b', 7 bytes.
        size_t need = used + (i ? 1 : 0) + strlen(piece) + extra + 1;
        if (need > cap) {
            while (cap < need)
                cap *= 2;
            // A failed realloc leaves the old block allocated, so text is overwritten only after
            // the test and is freed on failure.
            char* grown = static_cast<char*>(realloc(text, cap));
            if (!grown) {
                free(text);
                return nullptr;
            }
            text = grown;
        }
        if (i)
            text[used++] = ' ';
        if (extra)
            text[used++] = '\'';
        memcpy(text + used, piece, strlen(piece));
        used += strlen(piece);
        if (extra)
            text[used++] = '\'';
        text[used] = 0;
    }
    RF_EXPR_STRING* r = used <= RF_EVAL_TEXT_MAX ? rfStringNew(c->grid, text, static_cast<long>(used)) : nullptr;
    free(text);
    return r;
}

} // namespace
} // namespace qw::grid::eval

using namespace qw::grid::eval;

// Null stands for a null value, a failure and an unknown code alike. Constants and aggregate
// results come back with a reference added, the others as new records, so the caller releases each
// result the same way.
RF_EXPR_STRING* rfExprEvalValue(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!n)
        return nullptr;
    switch (n->code) {
    case RF_COL_STRING: return column(n, c);
    case RF_CONST_STRING: return rfStringRef(reinterpret_cast<const RF_EXPR_STRCONST*>(n)->string);
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST:
    case RF_ROOT_FORMAT: return root(n, c);
    case RF_ROOT_BITMAP: return rfExprEvalValue(rootExpr(n), c);
    case 166: return rfExprEvalValue(operand(n), c); /* BITMAP */
    case RF_AGGR_RESULT: return rfStringRef(static_cast<RF_EXPR_STRING*>(aggregateEntry(c, n)));
    case RF_OP_CONCAT: return concatenate(n, c);
    case 93: case 95: case 96: case 98: case 99: case 100: case 102: case 103: case 104: case 105:
    case 106: case 107: case 188:
        return function(n, c);
    case 127: return dayName(n, c);
    case RF_FN_STRING:
    case RF_FN_STRING_DATE:
    case RF_FN_STRING_TIME:
    case RF_FN_STRING_STRING: return stringFunction(n, c);
    case RF_FN_IF_STRING:
    case RF_CASE_STRING: return choiceString(n, c);
    case 147: return getText(c);
    case 157: return profileString(n, c);
    case 181: return describe(n, c);
    case RF_SCRIPT_STRING: return scriptString(n, c);
    case RF_FN_LOOKUPDISPLAY: return lookupDisplay(n, c);
    case RF_COMPUTE_STRING: {
        // The guard lives until the nested evaluation has returned. When it refuses, the field is
        // null, which stops computed fields that refer to each other.
        ComputeDepth depth;
        return depth.ok() ? rfExprEvalValue(computeRoot(c, n), c) : nullptr;
    }
    case RF_ARG_STRING: return argument(n, c);
    default: return nullptr;
    }
}
