/* The read pass of the syntax compiler: the release line, then every section as a raw list of
 * attributes that keep their text form (sections may come in any order, so nothing is built
 * here). Sections of other subsystems go to their block readers. Also the compiler helpers that block readers call. Relies on the tokenizer. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace rfmodel {
namespace {

// Step by which the item lists and the section array grow: the 17th entry raises the capacity from
// 16 to 32.
constexpr int kGrowth = 16;
/* Lists nest a few levels in real syntax (arguments, method arguments); the bound keeps the
 * recursive read of a malformed text off the end of the stack. */
constexpr int kMaxListDepth = 32;

// Gives null when the next token is not of the wanted kind. A token that is taken belongs to the
// caller, who ends it with either give or drop.
SH_TOKEN* take(Compile& c, int kind) { return shtoken(c.ctx.tok, kind); }
void give(Compile& c, SH_TOKEN* t, int kind) { shtokenReject(c.ctx.tok, t, kind); }
void drop(Compile& c, SH_TOKEN* t) { shtoken_release(c.ctx.stg, t); }

// The tokenizer is asked for the operator kind as a whole, so an operator other than the wanted
// one has to be put back for the next caller.
bool takeOperator(Compile& c, const char* op)
{
    SH_TOKEN* t = take(c, SHTOKEN_OPERATOR);
    if (!t)
        return false;
    if (strcmp(t->text, op) == 0) {
        drop(c, t);
        return true;
    }
    give(c, t, SHTOKEN_OPERATOR);
    return false;
}

// Looks ahead without consuming: on success the token is still the next one to be read.
bool nextIs(Compile& c, int kind)
{
    SH_TOKEN* t = take(c, kind);
    if (!t)
        return false;
    give(c, t, kind);
    return true;
}

/* Copies of the read pass's texts, carved from blocks of the compile's own pool: they all go
 * with the pool when the compile ends, and one allocation per token was the heap's busiest
 * path. */
constexpr size_t kArenaBlock = 32 * 1024;

// The copy is not freed singly by the callers. Null means that the memory error has already been
// reported.
char* workCopy(Compile& c, const char* text)
{
    size_t n = strlen(text) + 1;
    if (n > c.arena_left) {
        // The size includes the closing zero. With 3000 bytes left, a text of 5000 starts a new
        // arena block and gives up the old remainder, while one of 9000 exceeds the 8192 limit and
        // leaves the arena as it was.
        size_t size = n > kArenaBlock / 4 ? n : kArenaBlock;
        char* block = static_cast<char*>(qwstg_alc(c.ctx.stg, size, c.ctx.work_pool));
        if (!block) {
            rfSyntaxError(&c.ctx, msg::kNoMemory);
            return nullptr;
        }
        if (size != kArenaBlock) { /* a long text gets a block of its own */
            memcpy(block, text, n);
            return block;
        }
        c.arena = block;
        c.arena_left = size;
    }
    char* s = c.arena;
    memcpy(s, text, n);
    c.arena += n;
    c.arena_left -= n;
    return s;
}

/* The text near the reader's position, for messages (the compile ends after them). */
const char* nearText(Compile& c, char* buf, size_t size)
{
    SH_TOKEN* rest = take(c, SHTOKEN_REST);
    snprintf(buf, size, "%.40s", rest ? rest->text : "");
    for (char* s = buf; *s; s++)
        if (*s == '\r' || *s == '\n' || *s == '\t')
            *s = ' ';
    drop(c, rest);
    return buf;
}

// Returns false so that a caller can report and leave in one statement. If an error already
// stands, rfSyntaxError keeps that one.
bool failNear(Compile& c, const char* what)
{
    char buf[48];
    const char* at = nearText(c, buf, sizeof buf);
    return rfSyntaxError(&c.ctx, msg::kNearFormat, what, c.ctx.section ? c.ctx.section : msg::kWholeSyntax, at);
}

bool checkName(Compile& c, const char* name)
{
    if (strlen(name) <= RF_NAME_MAX)
        return true;
    return rfSyntaxError(&c.ctx, msg::kNameTooLong, name, RF_NAME_MAX);
}

bool readItems(Compile& c, RawItem** items, int32_t* count);

// Tries the token kinds in turn and stores the value as text with a kind. The text is copied
// before its token is dropped, because it belongs to the token.
bool readValue(Compile& c, RawValue* v)
{
    memset(v, 0, sizeof *v);
    SH_TOKEN* t;
    if ((t = take(c, SHTOKEN_STRING))) {
        v->kind = RV_STRING;
        v->text = workCopy(c, t->text);
        drop(c, t);
        return v->text != nullptr;
    }
    if ((t = take(c, SHTOKEN_INVALID))) {
        drop(c, t);
        return failNear(c, msg::kUnterminatedString);
    }
    if ((t = take(c, SHTOKEN_OPERATOR))) {
        // Only a minus can begin a value. For other operators n stays null and the error below is
        // reported; for "-" followed by 5 the two tokens become the one text "-5".
        bool minus = strcmp(t->text, "-") == 0;
        drop(c, t);
        SH_TOKEN* n = minus ? take(c, SHTOKEN_INTEGER) : nullptr;
        int kind = SHTOKEN_INTEGER;
        if (minus && !n) {
            n = take(c, SHTOKEN_REAL);
            kind = SHTOKEN_REAL;
        }
        if (!n)
            return failNear(c, minus ? msg::kNumberAfterMinus : msg::kValueExpected);
        char buf[80];
        snprintf(buf, sizeof buf, "-%s", n->text);
        drop(c, n);
        v->kind = RV_NUMBER;
        v->token_kind = static_cast<uint8_t>(kind);
        v->text = workCopy(c, buf);
        return v->text != nullptr;
    }
    static const int kNumbers[] = {SHTOKEN_INTEGER, SHTOKEN_REAL};
    for (int kind : kNumbers)
        if ((t = take(c, kind))) {
            v->kind = RV_NUMBER;
            // The token kind is kept beside the text so that an integer can later be told from a
            // real without reading the text again.
            v->token_kind = static_cast<uint8_t>(kind);
            v->text = workCopy(c, t->text);
            drop(c, t);
            return v->text != nullptr;
        }
    static const int kDates[] = {SHTOKEN_DATETIME, SHTOKEN_DATE, SHTOKEN_TIME};
    for (int kind : kDates)
        if ((t = take(c, kind))) {
            v->kind = RV_DATETIME;
            v->token_kind = static_cast<uint8_t>(kind);
            v->text = workCopy(c, t->text);
            drop(c, t);
            return v->text != nullptr;
        }
    if ((t = take(c, SHTOKEN_COLUMN))) {
        char buf[40];
        // The "#" is put back in front, so a token with the text 3 is kept as the word "#3".
        snprintf(buf, sizeof buf, "#%.30s", t->text);
        drop(c, t);
        v->kind = RV_WORD;
        v->text = workCopy(c, buf);
        return v->text != nullptr;
    }
    // The check consumes the parenthesis, and readItems expects to start just after it. This is
    // where lists nest.
    if (shtokenCheck(c.ctx.tok, SHTOKEN_LPAREN)) {
        v->kind = RV_LIST;
        return readItems(c, &v->items, &v->count);
    }
    if ((t = take(c, SHTOKEN_NAME))) {
        if (!checkName(c, t->text)) {
            drop(c, t);
            return false;
        }
        if (shtokenCheck(c.ctx.tok, SHTOKEN_LPAREN)) {
            // A name directly followed by "(" is a call, and its arguments are read as an ordinary
            // item list.
            v->kind = RV_CALL;
            v->text = workCopy(c, t->text);
            drop(c, t);
            return v->text && readItems(c, &v->items, &v->count);
        }
        if (takeOperator(c, "[")) {
            SH_TOKEN* n = take(c, SHTOKEN_INTEGER);
            bool closed = n && takeOperator(c, "]");
            char buf[300];
            // Name and number are joined into one word such as "header[2]". This is done before
            // both tokens are dropped, since the text comes from them.
            snprintf(buf, sizeof buf, "%s[%s]", t->text, n ? n->text : "");
            drop(c, n);
            drop(c, t);
            if (!closed)
                return failNear(c, msg::kBandNumberExpected);
            v->kind = RV_WORD;
            v->text = workCopy(c, buf);
            return v->text != nullptr;
        }
        /* "type= name=x": a name followed by "=" starts the next attribute */
        SH_TOKEN* eq = take(c, SHTOKEN_OPERATOR);
        if (eq && strcmp(eq->text, "=") == 0) {
            // The operator goes back first and the name second, so that the name is read next and
            // the "=" after it. The value counts as missing, which is no error at this stage.
            give(c, eq, SHTOKEN_OPERATOR);
            give(c, t, SHTOKEN_NAME);
            v->kind = RV_MISSING;
            return true;
        }
        if (eq)
            give(c, eq, SHTOKEN_OPERATOR);
        v->kind = RV_WORD;
        v->text = workCopy(c, t->text);
        drop(c, t);
        return v->text != nullptr;
    }
    return failNear(c, msg::kValueExpected);
}

// Growing may move the array, so pointers to earlier items do not survive a call. The new item
// must not be a reference into the same array.
bool append(Compile& c, RawItem** items, int32_t* count, int32_t* capacity, const RawItem& item)
{
    if (*count == *capacity) {
        auto* grown = static_cast<RawItem*>(
            qwstg_realc(c.ctx.stg, *items, sizeof(RawItem) * (*capacity + kGrowth), c.ctx.work_pool));
        if (!grown)
            return rfSyntaxError(&c.ctx, msg::kNoMemory);
        *items = grown;
        *capacity += kGrowth;
    }
    (*items)[(*count)++] = item;
    return true;
}

bool readItemsIn(Compile& c, RawItem** items, int32_t* count);

bool readItems(Compile& c, RawItem** items, int32_t* count)
{
    *items = nullptr;
    *count = 0;
    // The test comes before the increment: 32 lists can be open at once and the 33rd is refused.
    // The section's own parentheses count as the first.
    if (c.list_depth >= kMaxListDepth)
        return rfSyntaxError(&c.ctx, msg::kListsTooDeep, kMaxListDepth,
                             c.ctx.section ? c.ctx.section : msg::kWholeSyntax);
    c.list_depth++;
    bool ok = readItemsIn(c, items, count);
    // Lowered on failure as well as success, so the depth matches the open lists again.
    c.list_depth--;
    return ok;
}

// Starts after the opening parenthesis and consumes the closing one. An item is a name with "="
// and a value, a bare word, or another value without a name.
bool readItemsIn(Compile& c, RawItem** items, int32_t* count)
{
    int32_t capacity = 0;
    for (;;) {
        if (shtokenCheck(c.ctx.tok, SHTOKEN_RPAREN))
            return true;
        // Without this test the end of the text would be reported as a missing value and not as a
        // missing parenthesis.
        if (nextIs(c, SHTOKEN_END))
            return rfSyntaxError(&c.ctx, msg::kMissingCloseParen, c.ctx.section ? c.ctx.section : msg::kWholeSyntax);
        // Separators are optional and may repeat: "a=1,,b=2" gives two items, as does "a=1 b=2".
        if (takeOperator(c, ",") || takeOperator(c, ";"))
            continue;
        RawItem item;
        memset(&item, 0, sizeof item);
        // Marks an item without an index, since 0 can be written as one.
        item.index = -1;
        SH_TOKEN* n = take(c, SHTOKEN_NAME);
        if (n) {
            if (!checkName(c, n->text)) {
                drop(c, n);
                return false;
            }
            bool indexed = false;
            // The look ahead leaves the parenthesis in place; the check after it is what consumes
            // it.
            if (nextIs(c, SHTOKEN_LPAREN)) {
                /* name(index) = value; "char(10)" only ever follows an "=" */
                shtokenCheck(c.ctx.tok, SHTOKEN_LPAREN);
                SH_TOKEN* i = take(c, SHTOKEN_INTEGER);
                bool closed = i && shtokenCheck(c.ctx.tok, SHTOKEN_RPAREN);
                item.index = i ? atoi(i->text) : -1;
                drop(c, i);
                if (!closed) {
                    drop(c, n);
                    return failNear(c, msg::kIndexExpected);
                }
                indexed = true;
            }
            if (takeOperator(c, "=")) {
                item.name = workCopy(c, n->text);
                drop(c, n);
                if (!item.name)
                    return false;
                // Attribute names are lowered once here, so that later exact comparisons, such as
                // the one for "expression", work however the name was written. Values keep their
                // case.
                lowerName(item.name);
                if (!readValue(c, &item.value))
                    return false;
            } else if (indexed) {
                // An index makes sense only on an attribute being assigned, so "name(1)" without
                // "=" is refused.
                drop(c, n);
                return failNear(c, msg::kEqualsExpected);
            } else {
                // A bare name becomes an item with no name and a word as its value, so "(price,
                // qty)" gives two such items.
                item.value.kind = RV_WORD;
                item.value.text = workCopy(c, n->text);
                drop(c, n);
                if (!item.value.text)
                    return false;
            }
        } else if (!readValue(c, &item.value)) {
            return false;
        }
        if (!append(c, items, count, &capacity, item))
            return false;
    }
}

/* Restarts the tokenizer at an offset of the whole text. */
bool restart(Compile& c, size_t offset)
{
    shtokenEnd(c.ctx.tok);
    c.ctx.base = offset;
    c.ctx.tok = shtokenInit(c.ctx.stg, c.ctx.work_pool, c.ctx.text + offset);
    return c.ctx.tok || rfSyntaxError(&c.ctx, msg::kNoMemory);
}

/* Skips a block up to its matching ")"; *offset receives where its contents start in the whole
 * text. The reader is just after the block's "("; the ends are found where the tokenizer reports
 * them, so quoted parentheses do not count. */
bool skipBlock(Compile& c, size_t* offset)
{
    SH_TOKEN* rest = take(c, SHTOKEN_REST); /* starts at the "(" just read */
    if (!rest)
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    size_t total = strlen(c.ctx.text);
    // The rest runs to the end of the text, so the lengths give the position: with 100 characters
    // in all and 60 left, the parenthesis is at 40.
    size_t open = total - strlen(rest->text);
    drop(c, rest);
    shtokenizer* scan = shtokenInit(c.ctx.stg, c.ctx.work_pool, c.ctx.text + open);
    // The scan begins on the block's own "(", which raises the depth to 1, so the matching ")" is
    // the one that brings it back to 0.
    int depth = 0;
    while (scan) {
        SH_TOKEN* t = nullptr;
        if (shtokenCheck(scan, SHTOKEN_LPAREN)) {
            depth++;
        } else if (shtokenCheck(scan, SHTOKEN_RPAREN)) {
            if (--depth == 0) {
                SH_TOKEN* r = shtoken(scan, SHTOKEN_REST); /* starts at this ")" */
                // One past the closing parenthesis: with 100 characters in all and 30 left from
                // the ")", it is at 70 and reading goes on at 71.
                size_t close = total - (r ? strlen(r->text) : 0) + 1;
                shtoken_release(c.ctx.stg, r);
                shtokenEnd(scan);
                *offset = open + 1;
                // Taking the rest used up the main tokenizer, so it is set up again behind the
                // block.
                return restart(c, close);
            }
        } else if (shtokenCheck(scan, SHTOKEN_END) || !(t = shtoken(scan, SHTOKEN_ANY))) {
            break;
        }
        shtoken_release(c.ctx.stg, t);
    }
    shtokenEnd(scan);
    return rfSyntaxError(&c.ctx, msg::kMissingCloseParen, c.ctx.section ? c.ctx.section : msg::kWholeSyntax);
}

// Compares exactly, so the name must be in lower case already; readSection sees to that.
bool isForeign(const char* name)
{
    return strcmp(name, "export.xml") == 0 || strcmp(name, "import.xml") == 0 || strcmp(name, "export.pdf") == 0;
}

// Stores a shallow copy; the item list and texts stay where the reader put them. Growth may move
// the array, so keep indexes and not pointers while sections are still being added.
bool addSection(Compile& c, const RawSection& s)
{
    if (c.section_count == c.section_capacity) {
        auto* grown = static_cast<RawSection*>(
            qwstg_realc(c.ctx.stg, c.sections, sizeof(RawSection) * (c.section_capacity + kGrowth), c.ctx.work_pool));
        if (!grown)
            return rfSyntaxError(&c.ctx, msg::kNoMemory);
        c.sections = grown;
        c.section_capacity += kGrowth;
    }
    c.sections[c.section_count++] = s;
    return true;
}

} // namespace

// Reads the whole text into c.sections and stops at the first error. A text that ends right after
// the release number succeeds with no sections added.
bool readSyntax(Compile& c)
{
    if (!restart(c, 0))
        return false;
    c.ctx.section = "the release line";
    SH_TOKEN* r = take(c, SHTOKEN_NAME);
    bool release = r && _stricmp(r->text, "release") == 0;
    drop(c, r);
    if (!release)
        return rfSyntaxError(&c.ctx, msg::kNoReleaseLine);
    SH_TOKEN* n = take(c, SHTOKEN_INTEGER);
    if (!n)
        return rfSyntaxError(&c.ctx, msg::kNoReleaseNumber);
    c.ctx.instance->release = atoi(n->text); /* any release is accepted */
    drop(c, n);
    // The semicolon after the release number is optional, so the result is ignored.
    takeOperator(c, ";");
    for (;;) {
        if (shtokenCheck(c.ctx.tok, SHTOKEN_END))
            return true;
        RawSection s;
        if (!readSection(c, &s) || !addSection(c, s))
            return false;
    }
}

// Fills out from scratch, so the caller need not clear it. Leaves the reader behind the section's
// closing parenthesis, ready for the next one.
bool readSection(Compile& c, RawSection* out)
{
    c.ctx.section = nullptr;
    SH_TOKEN* t = take(c, SHTOKEN_NAME);
    if (!t)
        return failNear(c, msg::kSectionNameExpected);
    if (!checkName(c, t->text)) {
        drop(c, t);
        return false;
    }
    RawSection& s = *out;
    memset(&s, 0, sizeof s);
    s.index = -1;
    s.name = workCopy(c, t->text);
    drop(c, t);
    if (!s.name)
        return false;
    lowerName(s.name);
    s.id = static_cast<uint16_t>(sectionId(s.name));
    // The label is kept in the compile state and not in a local, because ctx.section still points
    // to it after the return.
    snprintf(c.section_name, sizeof c.section_name, "%s(...)", s.name);
    c.ctx.section = c.section_name;
    if (takeOperator(c, "[")) {
        SH_TOKEN* i = take(c, SHTOKEN_INTEGER);
        bool closed = i && takeOperator(c, "]");
        s.index = i ? atoi(i->text) : -1;
        drop(c, i);
        if (!closed)
            return failNear(c, msg::kBandNumberExpected);
    }
    if (!shtokenCheck(c.ctx.tok, SHTOKEN_LPAREN))
        return failNear(c, msg::kOpenParenExpected);
    if (isForeign(s.name)) {
        /* read by the export subsystem once the table is built: kept as its place in the text */
        s.foreign = 1;
        // The offset is just inside the "(", which is where readForeignBlocks starts its own
        // tokenizer.
        return skipBlock(c, &s.offset);
    }
    return readItems(c, &s.items, &s.count);
}

bool readRawValue(Compile& c, RawValue* v)
{
    return readValue(c, v);
}

// Gives each foreign block a tokenizer of its own, starting at the offset kept by readSection, and
// puts the main one back afterwards. The first failure ends the loop.
bool readForeignBlocks(Compile& c)
{
    shtokenizer* reader = c.ctx.tok;
    bool ok = true;
    for (int i = 0; ok && i < c.section_count; i++) {
        const RawSection& s = c.sections[i];
        if (!s.foreign)
            continue;
        // checkName has bounded the name, so the 16 extra bytes hold "(...)" and the closing zero.
        char section_name[RF_NAME_MAX + 16];
        snprintf(section_name, sizeof section_name, "%s(...)", s.name);
        c.ctx.section = section_name;
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        if (!hooks.read_block) {
            ok = rfSyntaxError(&c.ctx, msg::kNoExportBlocks, s.name);
            break;
        }
        c.ctx.tok = shtokenInit(c.ctx.stg, c.ctx.work_pool, c.ctx.text + s.offset);
        c.ctx.base = s.offset;
        // A block reader has to succeed, leave no error and stop right before its ")". Its own
        // message stands if it gave one; a silent failure gets the general one.
        if (!c.ctx.tok)
            ok = rfSyntaxError(&c.ctx, msg::kNoMemory);
        else if (!hooks.read_block(&c.ctx, s.name) || c.ctx.error)
            ok = c.ctx.error ? false : failNear(c, msg::kBlockNotRead);
        else if (!shtokenCheck(c.ctx.tok, SHTOKEN_RPAREN))
            ok = failNear(c, msg::kCloseParenExpected);
        // Ended only after the checks, since failNear reads the text at the fault from this
        // tokenizer.
        shtokenEnd(c.ctx.tok);
    }
    c.ctx.tok = reader;
    // The label was local to the loop body and no longer exists, so the pointer must not be left
    // behind.
    c.ctx.section = nullptr;
    return ok;
}

} // namespace rfmodel

namespace msg = qw::grid::model::msg;

/* ---- Helpers for the block readers. */

int rfSyntaxError(RF_SYNTAX_CONTEXT* ctx, const char* format, ...)
{
    // The first error wins: later reports, often mere consequences of it, do not overwrite the
    // message. The result is 0 in either case, so callers can return it directly as their failure.
    if (!ctx || ctx->error)
        return 0;
    va_list args;
    va_start(args, format);
    vsnprintf(ctx->message, sizeof ctx->message, format, args);
    va_end(args);
    ctx->message[sizeof ctx->message - 1] = 0;
    ctx->error = 1;
    return 0;
}

int rfSyntaxNoMemory(RF_SYNTAX_CONTEXT* ctx)
{
    // The text is passed as an argument and not as the format, so a percent sign in it would do no
    // harm.
    return rfSyntaxError(ctx, "%s", msg::kNoMemory);
}

// Consumes the "=" before a value and returns 1. Another operator is put back before the error is
// reported.
int rfSyntaxExpect(RF_SYNTAX_CONTEXT* ctx)
{
    if (!ctx || ctx->error)
        return 0;
    SH_TOKEN* t = shtoken(ctx->tok, SHTOKEN_OPERATOR);
    bool eq = t && strcmp(t->text, "=") == 0;
    if (t && !eq)
        shtokenReject(ctx->tok, t, SHTOKEN_OPERATOR);
    else
        shtoken_release(ctx->stg, t);
    if (!eq)
        return rfSyntaxError(ctx, msg::kEqualsExpectedIn, ctx->section ? ctx->section : msg::kWholeSyntax);
    return 1;
}

// Null with no error set means that the next token is not a string, and nothing was consumed. The
// caller can then try another form.
char* rfSyntaxParseString(RF_SYNTAX_CONTEXT* ctx)
{
    if (!ctx || ctx->error)
        return nullptr;
    SH_TOKEN* t = shtoken(ctx->tok, SHTOKEN_STRING);
    if (!t)
        return nullptr;
    // The copy is made in the context's pool and not in the work pool, so it does not go with the
    // texts of the read pass.
    char* s = qwstg_strdup(ctx->stg, t->text, ctx->pool);
    shtoken_release(ctx->stg, t);
    if (!s)
        rfSyntaxError(ctx, msg::kNoMemory);
    return s;
}

RF_ATTR_VALUE* rfSyntaxParseExpr(RF_SYNTAX_CONTEXT* ctx, int* failed, unsigned kind)
{
    // Failure is assumed from the start, so the early returns need not set it; only the end of the
    // function clears it.
    if (failed)
        *failed = 1;
    if (!ctx || ctx->error)
        return nullptr;
    SH_TOKEN* t = shtoken(ctx->tok, SHTOKEN_STRING);
    if (!t) {
        rfSyntaxError(ctx, msg::kQuotedValueExpected, ctx->section ? ctx->section : msg::kWholeSyntax);
        return nullptr;
    }
    RF_INSTANCE* inst = ctx->instance;
    RF_EXPR_CONTEXT* ec = inst->expr_context ? inst->expr_context : rfExprContext(inst);
    RF_EXPR_NODE* root = nullptr;
    if (ec) {
        // The parse context only borrows the token's text. The pointer is cleared again after the
        // parse, before the token is released.
        ec->text = t->text;
        char message[RF_EXPR_MESSAGE_SIZE];
        root = rfExprParse(ec, kind, 1, message);
        ec->text = nullptr;
        if (message[0])
            rfSyntaxError(ctx, "%s (%s)", message, ctx->section ? ctx->section : msg::kWholeSyntax);
    }
    shtoken_release(ctx->stg, t);
    if (!ctx->error && failed)
        *failed = 0;
    return ctx->error ? nullptr : reinterpret_cast<RF_ATTR_VALUE*>(root);
}

// The result 0 can mean either "no" or an error, so a caller that must tell them apart needs the
// failed flag or ctx->error.
int rfSyntaxParseBoolean(RF_SYNTAX_CONTEXT* ctx, int* failed)
{
    if (failed)
        *failed = 1;
    if (!ctx || ctx->error)
        return 0;
    static const int kKinds[] = {SHTOKEN_NAME, SHTOKEN_STRING, SHTOKEN_INTEGER};
    // The value may be a word, a quoted text or a number, so yes, "TRUE" and 1 all give 1.
    for (int kind : kKinds) {
        SH_TOKEN* t = shtoken(ctx->tok, kind);
        if (!t)
            continue;
        int value = -1;
        if (_stricmp(t->text, "yes") == 0 || _stricmp(t->text, "true") == 0 || strcmp(t->text, "1") == 0)
            value = 1;
        else if (_stricmp(t->text, "no") == 0 || _stricmp(t->text, "false") == 0 || strcmp(t->text, "0") == 0)
            value = 0;
        shtoken_release(ctx->stg, t);
        // A token of a fitting kind with another text, such as 2, is already consumed, so trying
        // the remaining kinds would look at the wrong token.
        if (value < 0)
            break;
        if (failed)
            *failed = 0;
        return value;
    }
    rfSyntaxError(ctx, msg::kYesNoExpectedIn, ctx->section ? ctx->section : msg::kWholeSyntax);
    return 0;
}

// Turns a number, a word or a quoted text into an attribute root. Unquoted values are first
// written to a local text and parsed at the end; quoted ones go through rfSyntaxParseExpr.
int rfSyntaxParseAttrValue(RF_SYNTAX_CONTEXT* ctx, RF_ATTR_VALUE** out)
{
    *out = nullptr;
    if (!ctx || ctx->error)
        return 0;
    char text[96];
    SH_TOKEN* t;
    unsigned kind = RF_ROOT_INTEGER;
    if ((t = shtoken(ctx->tok, SHTOKEN_OPERATOR))) {
        bool minus = strcmp(t->text, "-") == 0;
        shtoken_release(ctx->stg, t);
        SH_TOKEN* n = minus ? shtoken(ctx->tok, SHTOKEN_INTEGER) : nullptr;
        if (!n)
            return rfSyntaxError(ctx, msg::kNumberExpected, ctx->section ? ctx->section : msg::kWholeSyntax);
        snprintf(text, sizeof text, "-%.80s", n->text);
        shtoken_release(ctx->stg, n);
    } else if ((t = shtoken(ctx->tok, SHTOKEN_INTEGER))) {
        snprintf(text, sizeof text, "%.80s", t->text);
        shtoken_release(ctx->stg, t);
    } else if ((t = shtoken(ctx->tok, SHTOKEN_NAME))) {
        snprintf(text, sizeof text, "%.80s", t->text);
        shtoken_release(ctx->stg, t);
        kind = RF_ROOT_STRING_CONST;
    } else if ((t = shtoken(ctx->tok, SHTOKEN_STRING))) {
        /* a quoted text: a number constant (optionally with an expression), else a text */
        const char* tab = strchr(t->text, '\t');
        // Only the part before a tab decides the kind: "0", a tab and an expression keeps the
        // number kind, while "Arial" becomes a text constant.
        size_t n = tab ? static_cast<size_t>(tab - t->text) : strlen(t->text);
        char constant[96];
        snprintf(constant, sizeof constant, "%.*s", static_cast<int>(n < 90 ? n : 90), t->text);
        if (!shIsValidReal(constant))
            kind = RF_ROOT_STRING_CONST;
        // The string was taken only to look at it. rfSyntaxParseExpr reads it again from the
        // tokenizer, so it has to go back first.
        shtokenReject(ctx->tok, t, SHTOKEN_STRING);
        int failed = 0;
        *out = rfSyntaxParseExpr(ctx, &failed, kind);
        return failed ? 0 : 1;
    } else {
        return rfSyntaxError(ctx, msg::kValueExpectedIn, ctx->section ? ctx->section : msg::kWholeSyntax);
    }
    RF_INSTANCE* inst = ctx->instance;
    RF_EXPR_CONTEXT* ec = inst->expr_context ? inst->expr_context : rfExprContext(inst);
    if (!ec)
        return rfSyntaxError(ctx, msg::kNoMemory);
    // The text is a local array, so the context must not keep the pointer once this function has
    // returned.
    ec->text = text;
    char message[RF_EXPR_MESSAGE_SIZE];
    *out = reinterpret_cast<RF_ATTR_VALUE*>(rfExprParse(ec, kind, 1, message));
    ec->text = nullptr;
    if (message[0])
        return rfSyntaxError(ctx, "%s (%s)", message, ctx->section ? ctx->section : msg::kWholeSyntax);
    return 1;
}
