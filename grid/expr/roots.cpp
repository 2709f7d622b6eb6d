/* Roots of parsed expressions: rfExprParse (the constant form, the type check against the wanted
 * kind, the constant's conversion), expression lists, sort keys, the plain column root and the
 * empty root. Element texts of lists and keys are cut from the source at the positions the
 * tokenizer reports for the next element (its rest-of-text request). */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include "grid/expr/parser.h"

namespace rfexpr {
namespace {

// Zeroing leaves tok null, the error and oom flags clear and val_top at 0. open(), node() and
// end() all work on that state, so start() has to come before them. The storage context and the
// pool are borrowed from ctx.
void start(Parser& p, RF_EXPR_CONTEXT* ctx)
{
    memset(&p, 0, sizeof p);
    p.stg = ctx->stg;
    p.pool = ctx->pool;
    p.ctx = ctx;
}

// Swaps the current tokenizer for a new one over text. The list and sort key loops call it again
// for each element, so positions taken from the tokenizer count from the start of that element and
// not of the whole source. A failure sets oom as well as an error, and oom makes even a lenient
// sort key parse drop its keys.
bool open(Parser& p, const char* text)
{
    shtokenEnd(p.tok);
    p.tok = shtokenInit(p.stg, p.pool, text);
    if (!p.tok) {
        p.oom = true;
        fail(p, RF_MSG_INVALID);
        return false;
    }
    return true;
}

/* Ends the parse: keeps or frees what it made, and copies the first message. */
RF_EXPR_NODE* end(Parser& p, RF_EXPR_NODE* result, char* message)
{
    shtokenEnd(p.tok);
    p.tok = nullptr;
    // The outcome is read once, before finish(), and that one value decides whether the blocks are
    // kept, whether a message is written and what is returned.
    bool ok = !failed(p);
    finish(p, ok);
    if (!ok && message) {
        const char* m = rfExprMessageText(p.error);
        // The caller's buffer must hold RF_EXPR_MESSAGE_SIZE bytes; a longer text is cut there. An
        // error code without a text falls back to the general one. On success the buffer is left
        // as it was.
        snprintf(message, RF_EXPR_MESSAGE_SIZE, "%s", m ? m : rfExprMessageText(RF_MSG_INVALID));
    }
    // A root that was already built is withheld when anything failed after it, so callers may pass
    // a half-finished result here.
    return ok ? result : nullptr;
}

// True for the empty string as well. Only these four characters count as blank.
bool blank(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        s++;
    return *s == 0;
}

/* The offset in source of the tokenizer's next token, or the text's length at its end. */
size_t nextOffset(Parser& p, const char* source, bool* at_end)
{
    size_t length = strlen(source);
    if (shtokenCheck(p.tok, SHTOKEN_END)) {
        *at_end = true;
        return length;
    }
    *at_end = false;
    // The rest token holds all that is still unread, so the length of the whole minus its length
    // is the position: with 10 characters and 4 unread the offset is 6. This works only if source
    // is the very text open() was given.
    SH_TOKEN* rest = shtoken(p.tok, SHTOKEN_REST);
    size_t offset = length - (rest ? strlen(rest->text) : 0);
    drop(p, rest);
    return offset;
}

/* A copy of source[from, to) without trailing blanks and commas. */
char* elementText(Parser& p, const char* source, size_t from, size_t to)
{
    // The separating comma lies before the next element's start and so inside the range; it is cut
    // here together with the blanks around it. A range of nothing but such characters shrinks to
    // an empty text.
    while (to > from && (source[to - 1] == ' ' || source[to - 1] == '\t' || source[to - 1] == ',' ||
                         source[to - 1] == '\r' || source[to - 1] == '\n'))
        to--;
    char* t = static_cast<char*>(block(p, to - from + 1));
    if (t)
        memcpy(t, source + from, to - from);
    return t;
}

// The size to allocate for a root. The stack node carries nothing but the code, which is enough
// for family() and rfExprNodeSize(). Plain roots get the full RF_EXPR_ROOT, as in copyNode, so
// that fields reached through that type lie inside the block.
size_t rootSize(unsigned code)
{
    RF_EXPR_NODE shape{static_cast<uint16_t>(code), 0};
    size_t size = rfExprNodeSize(&shape);
    return family(&shape) == FAM_ROOT ? sizeof(RF_EXPR_ROOT) : size;
}

// Makes the root, copies the source text into it and hangs the expression below it. If copying the
// text fails, the root is still returned; the failure stands in the parser and end() then returns
// null.
RF_EXPR_NODE* newRoot(Parser& p, unsigned code, const char* source, RF_EXPR_NODE* expr)
{
    RF_EXPR_NODE* r = node(p, rootSize(code), code);
    if (!r)
        return nullptr;
    auto* root = reinterpret_cast<RF_EXPR_ROOT*>(r); /* text and expression sit alike in every root */
    root->text = text(p, source);
    root->expr = expr;
    // The range test depends on the numeric order of the root codes, so a code added between these
    // two becomes dynamic too. The boolean root has its flag in a layout of its own and sets it
    // only when there is an expression.
    if ((code >= RF_ROOT_NUMBER && code <= RF_ROOT_DATETIME) || code == RF_ROOT_FORMAT)
        root->dynamic = 1;
    else if (code == RF_ROOT_BOOLEAN)
        reinterpret_cast<RF_EXPR_ROOT_BOOL*>(r)->dynamic = expr ? 1 : 0;
    return r;
}

/* The root code of an expression of the type when no particular root is wanted. */
unsigned rootForType(RF_EXPR_TYPE type)
{
    // Dates get the datetime root. A result of 0 tells the caller that no root fits the type.
    switch (type) {
    case RF_TYPE_STRING: return RF_ROOT_STRING;
    case RF_TYPE_NUMBER: return RF_ROOT_NUMBER;
    case RF_TYPE_BOOLEAN: return RF_ROOT_BOOLEAN;
    case RF_TYPE_TIME: return RF_ROOT_TIME;
    case RF_TYPE_DATE: return RF_ROOT_DATETIME;
    case RF_TYPE_BITMAP: return RF_ROOT_BITMAP;
    default: return 0;
    }
}

// Supplies a type when a constant stands alone without an expression, so that the type check in
// rfExprParse passes. The default covers the string roots and also RF_ANY_ROOT, which is how a
// lone constant of no particular kind becomes a string root.
RF_EXPR_TYPE typeOfWanted(unsigned wanted)
{
    switch (wanted) {
    case RF_ROOT_BOOLEAN: return RF_TYPE_BOOLEAN;
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER: return RF_TYPE_NUMBER;
    case RF_ROOT_DATE:
    case RF_ROOT_DATETIME: return RF_TYPE_DATE;
    case RF_ROOT_TIME: return RF_TYPE_TIME;
    case RF_ROOT_BITMAP: return RF_TYPE_BITMAP;
    default: return RF_TYPE_STRING;
    }
}

// The value stored in ctx->result_kind. Strings, booleans and bitmaps share 1.
uint8_t resultKind(RF_EXPR_TYPE type)
{
    switch (type) {
    case RF_TYPE_NUMBER: return 2;
    case RF_TYPE_TIME: return 5;
    case RF_TYPE_DATE: return 3;
    default: return 1;
    }
}

/* A constant number in the user's locale: validated, then read with '.' as the separator. */
bool constantNumber(const char* text, double* value)
{
    // Validation comes first because numberValue() hands back just a number and gives this code no
    // sign of a bad text.
    if (!shIsValidReal(text))
        return false;
    size_t n = strlen(text);
    char stack[128];
    // Up to 127 characters and the terminator fit on the stack; longer texts go to the heap. The
    // buffer is sized by the original text, so shNormalizeReal must not lengthen it.
    char* buf = n < sizeof stack ? stack : static_cast<char*>(QwHeap_malloc(n + 1));
    if (!buf)
        return false;
    shNormalizeReal(buf, text);
    char* s = buf;
    while (*s == ' ')
        s++;
    *value = numberValue(s);
    if (buf != stack)
        QwHeap_free(buf);
    return true;
}

/* A constant date, time or datetime: the text must be one token of that kind. */
bool constantDateTime(Parser& p, const char* text, unsigned code, PSH_TIME* value)
{
    // A tokenizer of its own, so the one in the parser, which belongs to the expression part, is
    // not disturbed.
    shtokenizer* tok = shtokenInit(p.stg, p.pool, text);
    if (!tok)
        return false;
    // The order matters, since the first kind that matches ends the loop. If the plain date came
    // first and matched the front of a datetime, the time would be left over and the end test
    // would refuse the text.
    static const int kKinds[] = {SHTOKEN_DATETIME, SHTOKEN_DATE, SHTOKEN_TIME};
    bool ok = false;
    for (int kind : kKinds) {
        // A time root accepts just a time token. The date and datetime roots both accept either of
        // the other two kinds.
        if (code == RF_ROOT_TIME ? kind != SHTOKEN_TIME : kind == SHTOKEN_TIME)
            continue;
        if (SH_TOKEN* t = shtoken(tok, kind)) {
            tokenDateTime(t->text, kind, value);
            shtoken_release(p.stg, t);
            // The value has been written by now, so a false result can leave it changed;
            // setConstant fails the parse in that case.
            ok = shtokenCheck(tok, SHTOKEN_END) != 0;
            break;
        }
    }
    shtokenEnd(tok);
    return ok;
}

// Converts the constant part by the root's code. False goes with an error in the parser, and
// rfExprParse looks at that error, not at the return value.
bool setConstant(Parser& p, RF_EXPR_NODE* r, const char* constant)
{
    switch (r->code) {
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST:
    case RF_ROOT_FORMAT:
        // The root needs its own copy, because the constant is a scratch block that is freed when
        // rfExprParse returns.
        reinterpret_cast<RF_EXPR_ROOT*>(r)->constant_text = text(p, constant);
        return !failed(p);
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER: {
        double v;
        if (!constantNumber(constant, &v)) {
            fail(p, RF_MSG_EXPECT_NUMBER);
            return false;
        }
        if (r->code == RF_ROOT_NUMBER) {
            reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(r)->constant = v;
        } else {
            /* colours such as 4294967295 wrap into the 32-bit word */
            if (v > 9.2e18)
                v = 9.2e18;
            // Both limits lie just inside the 64-bit range of about 9.223e18; converting a larger
            // double to int64_t would be undefined.
            if (v < -9.2e18)
                v = -9.2e18;
            // The fraction is cut first, then the low 32 bits are kept: 4294967295 becomes
            // 0xFFFFFFFF and is stored as -1, and 2.7 is stored as 2.
            reinterpret_cast<RF_EXPR_ROOT*>(r)->raw_value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
        }
        return true;
    }
    case RF_ROOT_BOOLEAN: {
        // The words are compared without regard to case. Any other text, the empty one included,
        // gives 0 and raises no error.
        bool yes = _stricmp(constant, "yes") == 0 || _stricmp(constant, "true") == 0 || strcmp(constant, "1") == 0;
        reinterpret_cast<RF_EXPR_ROOT_BOOL*>(r)->constant = yes ? 1 : 0;
        return true;
    }
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    case RF_ROOT_DATETIME:
        if (!constantDateTime(p, constant, r->code, &reinterpret_cast<RF_EXPR_ROOT_DATE*>(r)->constant)) {
            fail(p, r->code == RF_ROOT_TIME ? RF_MSG_EXPECT_TIME : RF_MSG_EXPECT_DATETIME);
            return false;
        }
        return true;
    // Other roots, such as the bitmap root, have no constant to convert, so the text is passed
    // over without an error.
    default:
        return true;
    }
}

/* Wraps a list element or sort key in a root by its type. */
RF_EXPR_NODE* elementRoot(Parser& p, RF_EXPR_NODE* e, const char* element_text)
{
    unsigned code = rootForType(rfExprNodeType(e));
    // Bitmaps have a root code but are refused here all the same, with the same message as a type
    // that has none.
    if (code == 0 || code == RF_ROOT_BITMAP)
        return fail(p, RF_MSG_EXPECT_BITMAP);
    RF_EXPR_NODE* r = newRoot(p, code, element_text, e);
    // newRoot does not set the constant, so it is marked as null here; a zero would pass for a
    // real number.
    if (r && code == RF_ROOT_NUMBER)
        reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(r)->constant = RF_NULL_NUMBER;
    return r;
}

// Parses elements separated by commas, each with a fresh tokenizer, and gathers their roots on the
// parser's value stack until the count is known and the list node can be sized. A blank source
// gives null without a message.
RF_EXPR_NODE* parseList(RF_EXPR_CONTEXT* ctx, const char* source, char* message)
{
    if (blank(source))
        return nullptr;
    Parser p;
    start(p, ctx);
    size_t offset = 0;
    int count = 0;
    for (;;) {
        if (!open(p, source + offset))
            break;
        RF_EXPR_NODE* e = parseExpression(p);
        if (!e) {
            fail(p, RF_MSG_INVALID);
            break;
        }
        bool at_end = shtokenCheck(p.tok, SHTOKEN_END) != 0;
        // The last element runs to the end of the source unless a comma is found below.
        size_t next_start = strlen(source);
        if (!at_end) {
            if (!takeOperatorText(p, ",")) {
                fail(p, RF_MSG_INVALID);
                break;
            }
            // nextOffset counts from the current element, so the element's own offset is added.
            // For "a,b" one character is unread after the comma, which gives 3 - 1 = 2, and the
            // first element is cut from [0, 2) as "a". A comma at the very end sets at_end here
            // and so ends the list without an error.
            next_start = offset + nextOffset(p, source + offset, &at_end);
        }
        char* element_text = elementText(p, source, offset, next_start);
        RF_EXPR_NODE* root = element_text ? elementRoot(p, e, element_text) : nullptr;
        // The roots are later read from p.vals[0] upwards, which relies on parseExpression leaving
        // the stack as it found it.
        if (!root || !pushValue(p, root))
            break;
        count++;
        if (at_end)
            break;
        offset = next_start;
    }
    RF_EXPR_LISTNODE* list = nullptr;
    if (!failed(p)) {
        list = reinterpret_cast<RF_EXPR_LISTNODE*>(
            node(p, offsetof(RF_EXPR_LISTNODE, items) + sizeof(RF_EXPR_NODE*) * count, RF_EXPR_LIST));
        if (list && (list->text = text(p, source))) {
            list->count = static_cast<int16_t>(count);
            for (int i = 0; i < count; i++)
                list->items[i] = p.vals[i];
            // The kind and width of the list are those of its first element; the other elements
            // may be of different types.
            ctx->result_kind = resultKind(rfExprNodeType(list->items[0]));
            ctx->width = rfExprWidth(ctx, reinterpret_cast<RF_EXPR_ROOT*>(list->items[0])->expr);
        }
    }
    // The roots now hang in the list, or go with the failed parse, so the stack is emptied before
    // end().
    p.val_top = 0;
    return end(p, reinterpret_cast<RF_EXPR_NODE*>(list), message);
}

} // namespace
} // namespace rfexpr

using namespace rfexpr;

// Parses ctx->text into a root of the wanted kind. In the constant form the text up to the first
// tab is the constant and what follows is the expression, and either may stand without the other.
// A failure returns null with a message; ctx gets its result kind and width only after every check
// has passed.
RF_EXPR_NODE* rfExprParse(RF_EXPR_CONTEXT* ctx, unsigned wanted, int constant_form, char* message)
{
    // Cleared before anything else, so null with an empty message tells the caller that there was
    // nothing to parse.
    if (message)
        message[0] = 0;
    if (!ctx)
        return nullptr;
    const char* source = ctx->text ? ctx->text : "";
    if (wanted == RF_EXPR_LIST)
        return parseList(ctx, source, message);
    /* an empty text: no root and no message; a string constant given empty is a root all the
     * same (an axis label written '' shows nothing, not the default of an absent label) */
    if (!*source && !(constant_form && wanted == RF_ROOT_STRING_CONST))
        return nullptr;
    Parser p;
    start(p, ctx);
    const char* expr_text = source;
    /* the constant part, a scratch copy of the parse that setConstant converts or copies: freed
     * whatever the parse's outcome (a logged block would stay with a kept root) */
    struct Scratch {
        qwstg_context* stg;
        char* text;
        ~Scratch() { qwstg_fee(stg, text); }
    } scratch{p.stg, nullptr};
    char* constant = nullptr;
    if (constant_form) {
        // With "12", a tab and "price * 2", n is 2, the constant is "12" and the expression starts
        // behind the tab. Without a tab expr_text stays null, so no tokenizer is opened and the
        // root holds the constant alone.
        const char* tab = strchr(source, '\t');
        size_t n = tab ? static_cast<size_t>(tab - source) : strlen(source);
        constant = scratch.text = static_cast<char*>(qwstg_alc(p.stg, n + 1, p.pool));
        if (!constant) {
            p.oom = true;
            fail(p, RF_MSG_INVALID);
            return end(p, nullptr, message);
        }
        memcpy(constant, source, n);
        constant[n] = 0;
        expr_text = tab ? tab + 1 : nullptr;
    }
    RF_EXPR_NODE* e = nullptr;
    if (expr_text && open(p, expr_text)) {
        e = parseExpression(p);
        // Tokens left after a complete expression make the text invalid.
        if (!failed(p) && !shtokenCheck(p.tok, SHTOKEN_END))
            fail(p, RF_MSG_INVALID);
        if (!failed(p) && !e && !constant_form)
            return end(p, nullptr, message); /* an empty expression: no root and no message */
    }
    if (failed(p))
        return end(p, nullptr, message);
    // Without an expression the type follows from the wanted root, so the checks below let a lone
    // constant through.
    RF_EXPR_TYPE type = e ? rfExprNodeType(e) : typeOfWanted(wanted);
    unsigned code = wanted;
    switch (wanted) {
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST:
    case RF_ROOT_FORMAT:
        if (type != RF_TYPE_STRING)
            fail(p, RF_MSG_EXPECT_STRING);
        break;
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER:
        if (type != RF_TYPE_NUMBER)
            fail(p, RF_MSG_EXPECT_NUMBER);
        break;
    case RF_ROOT_BOOLEAN:
        if (type != RF_TYPE_BOOLEAN)
            fail(p, RF_MSG_EXPECT_BOOLEAN);
        break;
    case RF_ROOT_TIME:
        if (type != RF_TYPE_TIME)
            fail(p, RF_MSG_EXPECT_TIME);
        break;
    case RF_ROOT_DATE:
    case RF_ROOT_DATETIME:
        if (type != RF_TYPE_DATE)
            fail(p, RF_MSG_EXPECT_DATETIME);
        break;
    case RF_ROOT_BITMAP:
        if (type != RF_TYPE_BITMAP)
            fail(p, RF_MSG_EXPECT_BITMAP);
        break;
    case RF_ANY_ROOT:
        code = rootForType(type);
        if (!code)
            fail(p, RF_MSG_EXPECT_BITMAP);
        break;
    default:
        fail(p, RF_MSG_INVALID);
        break;
    }
    // The root keeps the whole source as its text, in the constant form with the constant and the
    // tab.
    RF_EXPR_NODE* root = failed(p) ? nullptr : newRoot(p, code, source, e);
    if (root && constant_form)
        setConstant(p, root, constant);
    if (root && !failed(p)) {
        // For a lone constant the kind is taken from the final code, because RF_ANY_ROOT has been
        // replaced by a real root code by now.
        ctx->result_kind = resultKind(e ? type : typeOfWanted(code));
        ctx->width = rfExprWidth(ctx, e);
    }
    return end(p, root, message);
}

// Reads keys of the form expression, optional direction, optional comma. The list is ended by an
// attempt that fails, at the latest the one at the end of the text, so keys come back only when
// lenient is set; otherwise the result is null whatever the text.
RF_SORT_KEYS* rfExprParseSortKeys(RF_EXPR_CONTEXT* ctx, int lenient)
{
    if (!ctx)
        return nullptr;
    const char* source = ctx->text ? ctx->text : "";
    Parser p;
    start(p, ctx);
    size_t offset = 0;
    int count = 0;
    // Runs parallel to p.vals, one entry for each key pushed; the test for 256 in the loop keeps
    // both the index and the array in step.
    uint8_t directions[256];
    for (;;) {
        /* each attempt reads one more key; the first that fails ends the list */
        if (count == 256 || blank(source + offset) || !open(p, source + offset))
            break;
        RF_EXPR_NODE* e = parseExpression(p);
        if (!e)
            break;
        bool descending = false;
        if (SH_TOKEN* t = take(p, SHTOKEN_NAME)) {
            if (_stricmp(t->text, "a") == 0 || _stricmp(t->text, "ascending") == 0) {
                drop(p, t);
            } else if (_stricmp(t->text, "d") == 0 || _stricmp(t->text, "descending") == 0) {
                descending = true;
                drop(p, t);
            } else {
                // Some other name is not a direction, so it is put back and becomes the start of
                // the next key.
                give(p, t, SHTOKEN_NAME);
            }
        }
        // The result is ignored because the comma is optional.
        takeOperatorText(p, ",");
        bool at_end;
        size_t next_start = offset + nextOffset(p, source + offset, &at_end);
        char* key_text = elementText(p, source, offset, next_start);
        if (key_text) {
            size_t n = strlen(key_text);
            // Removes a one-letter direction from the key's text. For "name D", n is 6: the D at
            // index 5 is cut, then the blank at index 4, leaving "name". A direction written out
            // in full stays in the text.
            if (n >= 2 && key_text[n - 2] == ' ' && strchr("aAdD", key_text[n - 1])) {
                key_text[n - 1] = 0;
                size_t m = n - 1;
                while (m > 0 && key_text[m - 1] == ' ')
                    key_text[--m] = 0;
            }
        }
        RF_EXPR_NODE* root = key_text ? elementRoot(p, e, key_text) : nullptr;
        if (!root || !pushValue(p, root))
            break;
        // Counted only after the push has succeeded, so direction i belongs to p.vals[i].
        directions[count++] = descending ? 1 : 0;
        if (at_end) {
            /* the next attempt fails at the end of the text */
            break;
        }
        offset = next_start;
    }
    if (p.oom || !lenient || count == 0) {
        /* without the lenient flag the failing attempt discards every key read */
        p.val_top = 0;
        // Without an error end() would take the parse for a success and keep its blocks.
        if (!p.error)
            p.error = RF_MSG_INVALID;
        end(p, nullptr, nullptr);
        return nullptr;
    }
    auto* keys = static_cast<RF_SORT_KEYS*>(block(p, offsetof(RF_SORT_KEYS, keys) + sizeof(RF_SORT_KEY) * count));
    if (keys) {
        keys->count = static_cast<uint16_t>(count);
        for (int i = 0; i < count; i++) {
            keys->keys[i].root = p.vals[i];
            keys->keys[i].descending = directions[i];
        }
    }
    p.val_top = 0;
    p.error = 0; /* the failed attempt that ended the list is no error here */
    // The cast merely carries the pointer through end(), which returns it unchanged or null and
    // does not read it as a node.
    return reinterpret_cast<RF_SORT_KEYS*>(end(p, reinterpret_cast<RF_EXPR_NODE*>(keys), nullptr));
}

// Builds the root of a bare column reference without any tokenizer. Columns count from 1 and
// column_count is exclusive: with a count of 4 the columns 1 to 3 are valid. Unlike the parse, it
// leaves ctx->result_kind and ctx->width alone.
RF_EXPR_NODE* rfExprParseColumnNumber(RF_EXPR_CONTEXT* ctx, int column)
{
    if (!ctx || !ctx->columns || column < 1 || column >= ctx->column_count)
        return nullptr;
    const RF_EXPR_COLUMN_ENTRY& entry = ctx->columns[column];
    unsigned ref_code, root_code;
    switch (entry.coltype) {
    case RF_COLTYPE_CHAR: ref_code = RF_COL_STRING, root_code = RF_ROOT_STRING; break;
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: ref_code = RF_COL_NUMBER, root_code = RF_ROOT_NUMBER; break;
    case RF_COLTYPE_DATETIME: ref_code = RF_COL_DATETIME, root_code = RF_ROOT_DATETIME; break;
    // Date and time columns keep their own reference code but share the datetime root.
    case RF_COLTYPE_DATE: ref_code = RF_COL_DATE, root_code = RF_ROOT_DATETIME; break;
    case RF_COLTYPE_TIME: ref_code = RF_COL_TIME, root_code = RF_ROOT_DATETIME; break;
    default: return nullptr;
    }
    char name[32];
    const char* root_text = entry.name;
    // A name that does not start with a letter or a byte from 128 up is replaced by the column's
    // number, so column 3 named "2nd" gets "#3". The cast is needed because isalpha is undefined
    // for negative values.
    if (!root_text || !(isalpha(static_cast<unsigned char>(root_text[0])) || static_cast<unsigned char>(root_text[0]) >= 128)) {
        snprintf(name, sizeof name, "#%d", column);
        root_text = name;
    }
    Parser p;
    start(p, ctx);
    auto* ref = reinterpret_cast<RF_EXPR_COLREF*>(node(p, sizeof(RF_EXPR_COLREF), ref_code));
    RF_EXPR_NODE* root = nullptr;
    if (ref) {
        ref->column = static_cast<uint16_t>(column);
        root = newRoot(p, root_code, root_text, reinterpret_cast<RF_EXPR_NODE*>(ref));
    }
    return end(p, root, nullptr);
}

// Makes a root, or a list without items, that has no expression. The code is tested on a stack
// node first, so an unsuitable one returns null before anything is allocated.
RF_EXPR_NODE* rfExprParseSpecial(RF_EXPR_CONTEXT* ctx, unsigned code)
{
    if (!ctx)
        return nullptr;
    if (code == RF_ANY_ROOT)
        code = RF_ROOT_EMPTY;
    Parser p;
    start(p, ctx);
    RF_EXPR_NODE shape{static_cast<uint16_t>(code), 0};
    if (!rfExprIsRoot(&shape) && code != RF_EXPR_LIST)
        return nullptr;
    RF_EXPR_NODE* r = node(p, code == RF_EXPR_LIST ? offsetof(RF_EXPR_LISTNODE, items) : rootSize(code), code);
    if (r) {
        auto* root = reinterpret_cast<RF_EXPR_ROOT*>(r);
        // A list's text is written through RF_EXPR_ROOT as well, so the text field must stay at
        // the same offset in both layouts.
        root->text = text(p, ctx->text ? ctx->text : "");
        if (code == RF_ROOT_BOOLEAN) {
            auto* b = reinterpret_cast<RF_EXPR_ROOT_BOOL*>(r);
            b->constant = 1;
            b->cached = 1;
        } else if (isStringRoot(code)) {
            root->dynamic = 1;
        }
    }
    bool textual = code == RF_ROOT_BOOLEAN || isStringRoot(code) || code == RF_EXPR_LIST;
    // This has just two outcomes, kind 1 with width 10 or kind 2 with width 8, so a date root gets
    // 2 here where resultKind() gives 3 for a date.
    ctx->result_kind = textual ? 1 : 2;
    ctx->width = textual ? 10 : 8;
    return end(p, r, nullptr);
}
