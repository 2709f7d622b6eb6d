/* Values as text: the grid's default display masks, the text of a concatenation's operands, the
 * STRING function with and without a format, the value text of roots (Describe, export, crosstab),
 * the formatted display text of objects with their format roots, and Describe's evaluate().
 * Relies on the display-format compilers and formatters of the values core. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include "values/formats.h"
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

/* The compiled mask of a default mask field, made at first use in the grid's storage. */
const char* defaultMask(RF_INSTANCE* grid, char** field, const char* text, int kind)
{
    // The field keeps the mask for the life of the cached pointer, so later calls cost nothing.
    // When compiling gives null the field stays null, the next use tries again, and callers must
    // test the result.
    if (!*field)
        *field = rfCompileDisplayMask(grid, text, kind);
    return *field;
}

// Picks out the nodes whose value gives way to kFoPageNumber in an XSL-FO export. A null node is
// accepted, so a root without an expression can be passed.
bool isPageNode(const RF_EXPR_NODE* n) { return n && (n->code == 168 || n->code == 276); }

RF_EXPR_STRING* formatDate(RF_EVAL_CONTEXT* c, const PSH_TIME& t, const char* mask)
{
    char out[256];
    // Without a mask the result is then an empty string rather than null. The caller has already
    // ruled out a null value, which is why the formatter's null flag is 0.
    out[0] = 0;
    if (mask)
        shformatDateTime(out, sizeof out, mask, &t, 0);
    return rfStringNew(c->grid, out);
}

/* STRING's mask: the format text compiled as the kind, or the default text when there is no
 * format node. Null when the format's text is null (*null_format) or memory ran out. */
char* stringMask(const RF_EXPR_NODE* format, const char* default_text, int kind, RF_EVAL_CONTEXT* c,
                 bool* null_format)
{
    *null_format = false;
    // A missing format and a format that evaluates to null part here: the first takes the default
    // text, the second gives no mask and so a null result. A returned mask belongs to the caller,
    // who frees it into the grid's storage.
    if (!format)
        return rfCompileDisplayMask(c->grid, default_text, kind);
    Str text(format, c);
    if (text.null()) {
        *null_format = true;
        return nullptr;
    }
    return rfCompileDisplayMask(c->grid, text.text(), kind);
}

RF_EXPR_STRING* stringOfNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    double x = rfExprEvalNumber(op(n, 0), c);
    const RF_EXPR_NODE* format = op(n, 1);
    // Only without a format does a null number end here. With one, the null goes on to the
    // formatter as 0 with the null flag set, so the mask still gets its say.
    if (!format && rfIsNullNumber(x))
        return nullptr;
    bool null_format;
    char* mask = stringMask(format, kMaskGeneral, MASK_NUMBER, c, &null_format);
    if (!mask)
        return nullptr;
    char out[512];
    out[0] = 0;
    shformatDouble(out, sizeof out, mask, rfIsNullNumber(x) ? 0 : x, rfIsNullNumber(x));
    qwstg_fee(c->grid->stg, mask);
    // In an XSL-FO export the placeholder replaces the text just formatted. The test comes last,
    // so a null number without a format, or a format that is null, still gives null.
    if ((c->grid->export_flags & RF_EXPORTF_XSLFO) && isPageNode(op(n, 0)))
        return rfStringNew(c->grid, kFoPageNumber);
    return rfStringNew(c->grid, out);
}

RF_EXPR_STRING* stringOfDateTime(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, bool time)
{
    PSH_TIME t = rfExprEvalDateTime(op(n, 0), c);
    const char* default_text;
    // With no format the default depends on the value: a date with 14:30:00 takes "[shortdate]
    // [time]", while the same date at 00:00:00 has no nonzero time part and takes kMaskGeneral.
    if (time)
        default_text = "[time]";
    else if (rfHasTime(t) && (t.hour || t.minute || t.second || t.usec))
        default_text = "[shortdate] [time]";
    else
        default_text = kMaskGeneral;
    bool null_format;
    char* mask = stringMask(op(n, 1), default_text, time ? MASK_TIME : MASK_DATE, c, &null_format);
    RF_EXPR_STRING* r = nullptr;
    // Unlike a number, a null date or time gives null even when a format is present. A time is
    // judged by its time part, a date by its date part.
    if (mask && (time ? rfHasTime(t) : rfHasDate(t))) {
        char out[512];
        out[0] = 0;
        shformatDateTime(out, sizeof out, mask, &t, 0);
        r = rfStringNew(c->grid, out);
    }
    // Reached on the null paths as well, so the mask may itself be null here.
    qwstg_fee(c->grid->stg, mask);
    return r;
}

RF_EXPR_STRING* stringOfString(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str s(op(n, 0), c);
    const RF_EXPR_NODE* format = op(n, 1);
    // No mask is compiled without a format; the evaluated string itself becomes the result.
    if (!format)
        return s.take();
    Str text(format, c);
    if (text.null())
        return nullptr;
    char* mask = rfCompileDisplayMask(c->grid, text.text(), MASK_STRING);
    if (!mask)
        return nullptr;
    // The room is twice the text's length or the format's length, whichever is larger, plus the
    // terminator. Text of 5 characters under a format of 12 gets 12 + 1 = 13 bytes; a null text
    // starts from 100. An empty text counts as 0, so the format's length decides.
    size_t size = s.null() ? 100 : s.length() * 2;
    if (size < text.length())
        size = text.length();
    size += 1;
    char* out = static_cast<char*>(malloc(size));
    RF_EXPR_STRING* r = nullptr;
    // If the buffer can't be had, the result stays null and control still reaches the release of
    // the mask below.
    if (out) {
        out[0] = 0;
        shformatString(out, static_cast<int>(size), mask, s.null() ? "" : s.text(), s.null());
        r = rfStringNew(c->grid, out);
        free(out);
    }
    qwstg_fee(c->grid->stg, mask);
    return r;
}

/* The locale's time separator (WIN.INI [intl] sTime), at most 9 characters. */
void timeSeparator(char* out, size_t size)
{
    char buffer[10];
    GetProfileStringA("intl", "sTime", ":", buffer, sizeof buffer);
    buffer[9] = 0;
    snprintf(out, size, "%s", buffer);
}

/* Appends the fraction of a second: the separator and the microseconds without trailing zeros. */
void appendFraction(char* out, size_t size, long usec)
{
    if (!usec)
        return;
    char sep[16];
    timeSeparator(sep, sizeof sep);
    char digits[32];
    // The digits are padded to six before trimming so that leading zeros keep their place. With
    // ":" as separator, 250000 becomes ":250000" and then ":25", and 1500 becomes ":001500" and
    // then ":0015".
    snprintf(digits, sizeof digits, "%s%6.6ld", sep, usec);
    size_t n = strlen(digits);
    // Zero was turned away at the top, so a nonzero digit stops this loop before it can reach the
    // separator.
    while (n && digits[n - 1] == '0')
        digits[--n] = 0;
    size_t used = strlen(out);
    snprintf(out + used, size - used, "%s", digits);
}

// A null text is copied as an empty one. The copy lives in the grid's storage pool, not in the C
// heap, so it must be released with qwstg_fee and not with free.
char* poolCopy(RF_INSTANCE* grid, const char* text)
{
    return qwstg_strdup(grid->stg, text ? text : "", grid->stg_pool);
}

} // namespace

// The node's code already tells the operand's type, so nothing is examined at run time. Dates and
// times share one routine, told apart by its flag; a code outside these four gives null.
RF_EXPR_STRING* stringFunction(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    switch (n->code) {
    case RF_FN_STRING: return stringOfNumber(n, c);
    case RF_FN_STRING_DATE: return stringOfDateTime(n, c, false);
    case RF_FN_STRING_TIME: return stringOfDateTime(n, c, true);
    case RF_FN_STRING_STRING: return stringOfString(n, c);
    default: return nullptr;
    }
}

} // namespace qw::grid::eval

using namespace qw::grid::eval;

// The caller owns the returned buffer. Null means that storage ran out or that the largest attempt
// was still too small.
char* rfCompileDisplayMask(RF_INSTANCE* grid, const char* text, int kind)
{
    int size = 64;
    // The compiled size isn't known beforehand, so the buffer doubles from 64 bytes until the
    // compiler stops reporting it too small. The twelfth and last attempt has 64 * 2048 = 131072
    // bytes.
    for (int attempt = 0; attempt < 12; attempt++, size *= 2) {
        char* buffer = static_cast<char*>(qwstg_alc(grid->stg, static_cast<size_t>(size), grid->stg_pool));
        if (!buffer)
            return nullptr;
        int rc;
        switch (kind) {
        case MASK_NUMBER: rc = shformatCmplNumericMask(buffer, text ? text : "", size); break;
        case MASK_STRING: rc = shformatCmplStringMask(buffer, text ? text : "", size); break;
        // Takes MASK_DATE and MASK_TIME alike, and any kind that is neither number nor string.
        default: rc = shformatCmplDateTimeMask(buffer, text ? text : "", size); break;
        }
        if (rc != SHFORMAT_TOO_SMALL)
            return buffer; /* an invalid text leaves the empty mask */
        qwstg_fee(grid->stg, buffer);
    }
    return nullptr;
}

// This and the three functions below return pointers the grid's fields keep. Callers must not free
// them, unlike the masks that come straight from rfCompileDisplayMask.
const char* rfDefaultMaskNumber(RF_INSTANCE* grid)
{
    return defaultMask(grid, &grid->mask_general, kMaskGeneral, MASK_NUMBER);
}
const char* rfDefaultMaskDateTime(RF_INSTANCE* grid)
{
    return defaultMask(grid, &grid->mask_datetime, kMaskDateTime, MASK_DATE);
}
const char* rfDefaultMaskDate(RF_INSTANCE* grid)
{
    return defaultMask(grid, &grid->mask_date, kMaskDate, MASK_DATE);
}
const char* rfDefaultMaskTime(RF_INSTANCE* grid)
{
    return defaultMask(grid, &grid->mask_time, kMaskTime, MASK_TIME);
}

// A null number, date or time gives a null string here, whereas rfValueToTextAt always hands back
// a text for its roots. A boolean has no null case and becomes kTrue or kFalse.
RF_EXPR_STRING* rfExprValueText(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!n)
        return nullptr;
    bool xslfo = (c->grid->export_flags & RF_EXPORTF_XSLFO) != 0;
    switch (valueType(c, n)) {
    case RF_TYPE_STRING: return rfExprEvalValue(n, c);
    case RF_TYPE_NUMBER: {
        // Both placeholder tests come before the evaluation, so in such an export the page nodes
        // are never computed here.
        if (xslfo && isPageNode(n))
            return rfStringNew(c->grid, kFoPageNumber);
        if (xslfo && n->code == 169)
            return rfStringNew(c->grid, kFoPageCount);
        double v = rfExprEvalNumber(n, c);
        if (rfIsNullNumber(v))
            return nullptr;
        char out[256];
        out[0] = 0;
        if (const char* mask = rfDefaultMaskNumber(c->grid))
            shformatDouble(out, sizeof out, mask, v, 0);
        return rfStringNew(c->grid, out);
    }
    case RF_TYPE_BOOLEAN: return rfStringNew(c->grid, rfExprEvalBool(n, c) ? kTrue : kFalse);
    case RF_TYPE_TIME: {
        PSH_TIME t = rfExprEvalDateTime(n, c);
        return rfHasTime(t) ? formatDate(c, t, rfDefaultMaskTime(c->grid)) : nullptr;
    }
    case RF_TYPE_DATE: {
        PSH_TIME t = rfExprEvalDateTime(n, c);
        if (!rfHasDate(t))
            return nullptr;
        // A date whose time part is present is shown with both parts; otherwise the mask for the
        // date alone is used.
        return formatDate(c, t, rfHasTime(t) ? rfDefaultMaskDateTime(c->grid) : rfDefaultMaskDate(c->grid));
    }
    default: return nullptr;
    }
}

char* rfValueToTextAt(RF_INSTANCE* grid, RF_EXPR_NODE* root, int32_t row)
{
    if (!grid || !root)
        return poolCopy(grid, "");
    RF_EVAL_CONTEXT c = rfEvalContext(grid, row);
    char out[256];
    out[0] = 0;
    switch (root->code) {
    case RF_ROOT_BOOLEAN: return poolCopy(grid, rfExprEvalBool(root, &c) ? kTrue : kFalse);
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER: {
        double v = rfExprEvalNumber(root, &c);
        // A null number isn't skipped: it is formatted as 0 with the null flag. The size passed is
        // 51, not the full buffer. Without a mask the text stays empty.
        if (const char* mask = rfDefaultMaskNumber(grid))
            shformatDouble(out, 51, mask, rfIsNullNumber(v) ? 0 : v, rfIsNullNumber(v));
        return poolCopy(grid, out);
    }
    case RF_ROOT_STRING:
    case RF_ROOT_BITMAP: {
        RF_EXPR_STRING* s = rfExprEvalValue(root, &c);
        // The text must be copied before the release, since it points into the evaluated string. A
        // null string becomes an empty text.
        char* text = poolCopy(grid, s ? s->text : "");
        rfStringRelease(grid, s);
        return text;
    }
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    case RF_ROOT_DATETIME: {
        PSH_TIME t = rfExprEvalDateTime(root, &c);
        bool is_time = root->code == RF_ROOT_TIME;
        // A time root is null when its time part is missing, the other two when their date part
        // is. A datetime with only a date isn't null; it falls to the date mask below.
        bool null = is_time ? !rfHasTime(t) : !rfHasDate(t);
        const char* mask = root->code == RF_ROOT_DATE ? rfDefaultMaskDate(grid)
                           : is_time                  ? rfDefaultMaskTime(grid)
                           : rfHasTime(t)             ? rfDefaultMaskDateTime(grid)
                                                      : rfDefaultMaskDate(grid);
        if (mask)
            shformatDateTime(out, sizeof out, mask, &t, null);
        // The masks' output is extended by the microseconds, so 500000 adds the separator and "5".
        // A pure date root never gets a fraction.
        if (!null && root->code != RF_ROOT_DATE && rfHasTime(t))
            appendFraction(out, sizeof out, t.usec);
        return poolCopy(grid, out);
    }
    default: return poolCopy(grid, "");
    }
}

char* rfValueToText(RF_INSTANCE* grid, RF_EXPR_NODE* root)
{
    if (!grid)
        return nullptr;
    // This context serves only to reach the primary buffer's row count; rfValueToTextAt builds its
    // own for the chosen row.
    RF_EVAL_CONTEXT c = rfEvalContext(grid, 0);
    int32_t row = grid->definition ? grid->definition->current_row : 0;
    int32_t count = c.source ? c.source->buffers[RF_PRIMARY].count : 0;
    // The current row can lie past the end of the buffer: row 5 of 3 rows becomes row 2. With no
    // rows at all the row passed on is -1.
    if (row >= count)
        row = count - 1;
    return rfValueToTextAt(grid, root, row);
}

const char* rfFormatKeywordValue(RF_INSTANCE* grid, RF_EXPR_NODE* format_root)
{
    if (!grid || !format_root)
        return nullptr;
    auto* r = reinterpret_cast<RF_EXPR_ROOT*>(format_root);
    // Every call replaces the root's compiled mask, so a pointer returned earlier for the same
    // root is dead from here on.
    qwstg_fee(grid->stg, r->cached_text);
    r->cached_text = nullptr;
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->definition ? grid->definition->current_row : 0);
    RF_EXPR_STRING* value = r->expr ? rfExprEvalValue(r->expr, &c) : nullptr;
    // The expression's value comes first, then the root's constant text, also when the expression
    // gives null, and last the empty text.
    const char* text = value ? value->text : r->constant_text ? r->constant_text : "";
    // A constant format starts as not dynamic, and the keyword loop below may set it again. With
    // an expression the flag is left as it stands.
    if (!r->expr)
        r->dynamic = 0;
    // The root's axis field carries the mask kind here; 0 stands for a string mask.
    r->cached_text = rfCompileDisplayMask(grid, text, r->axis ? static_cast<int>(r->axis) : static_cast<int>(MASK_STRING));
    /* these follow the system settings, so they are compiled again at every use */
    static const char* const kFollowing[] = {"[currency]", "[shortdate]", "[longdate]"};
    // The whole text must match, ignoring case: "[ShortDate]" marks the root dynamic, "[shortdate]
    // [time]" doesn't.
    for (const char* k : kFollowing)
        if (_stricmp(text, k) == 0)
            r->dynamic = 1;
    // Released only now because text may point into this value.
    rfStringRelease(grid, value);
    return r->cached_text;
}

const char* rfObjectFormatMask(RF_INSTANCE* grid, RF_GOB* object, int kind)
{
    auto* format = object ? reinterpret_cast<RF_EXPR_NODE*>(object->format) : nullptr;
    if (!grid || !format)
        return nullptr;
    /* compiled again when the root follows the system settings, has an expression or was
     * compiled for another kind */
    auto* r = reinterpret_cast<RF_EXPR_ROOT*>(format);
    if (r->dynamic || !r->cached_text || r->axis != kind) {
        // The kind has to be stored before the call, which reads it back from the root to choose
        // the compiler. The mask returned stays the root's property.
        r->axis = static_cast<uint16_t>(kind);
        return rfFormatKeywordValue(grid, format);
    }
    return r->cached_text;
}

char* rfFormatValue(RF_INSTANCE* grid, RF_GOB* object, long* result)
{
    // Cleared before any early return, so the caller never reads an unset result.
    if (result)
        *result = 0;
    if (!grid || !object)
        return nullptr;
    // Only computed fields and texts have a value root; for other objects it stays null, the
    // switch below sees code 0 and the answer is an empty text.
    const RF_EXPR_NODE* value_root = nullptr;
    if (object->kind == RF_KIND_COMPUTE && object->part)
        value_root = static_cast<RF_GOB_COMPUTE*>(object->part)->expression;
    else if (object->kind == RF_KIND_TEXT && object->part)
        value_root = reinterpret_cast<const RF_EXPR_NODE*>(static_cast<RF_GOB_TEXT*>(object->part)->text);
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->eval_row);
    RF_EXPR_TYPE type = value_root ? rfExprNodeType(value_root) : RF_TYPE_UNKNOWN;
    int kind = type == RF_TYPE_NUMBER ? MASK_NUMBER
               : type == RF_TYPE_DATE ? MASK_DATE
               : type == RF_TYPE_TIME ? MASK_TIME
                                      : MASK_STRING;
    const char* mask = rfObjectFormatMask(grid, object, kind);
    // Defaults apply only when the object has no format at all. A format that gave no mask leaves
    // the mask null. Strings have no default mask and are copied as they are.
    if (!object->format) {
        mask = kind == MASK_NUMBER ? rfDefaultMaskNumber(grid)
               : kind == MASK_DATE ? rfDefaultMaskDate(grid)
               : kind == MASK_TIME ? rfDefaultMaskTime(grid)
                                   : nullptr;
    }
    size_t size = 1024;
    char* out = nullptr;
    long answer = 0;
    switch (value_root ? value_root->code : 0) {
    case RF_ROOT_BOOLEAN:
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST:
    case RF_ROOT_BITMAP: {
        RF_EXPR_STRING* s = value_root->code == RF_ROOT_BOOLEAN
                                ? rfStringNew(grid, rfExprEvalBool(value_root, &c) ? kTrue : kFalse)
                                : rfExprEvalValue(value_root, &c);
        // At least 100 bytes stay free beyond the text: 923 characters fit the usual 1024, 924 ask
        // for 1024 again, and 1000 ask for 1100.
        if (s && strlen(s->text) >= 924)
            size = strlen(s->text) + 100;
        out = static_cast<char*>(qwstg_alc(grid->stg, size, grid->stg_pool));
        if (out) {
            out[0] = 0;
            // A boolean's text bypasses the mask even when the object has a format, and its result
            // stays 0.
            if (mask && value_root->code != RF_ROOT_BOOLEAN)
                answer = shformatString(out, static_cast<int>(size), mask, s ? s->text : "", !s);
            else
                snprintf(out, size, "%s", s ? s->text : "");
        }
        rfStringRelease(grid, s);
        break;
    }
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER: {
        out = static_cast<char*>(qwstg_alc(grid->stg, size, grid->stg_pool));
        if (!out)
            break;
        out[0] = 0;
        // The placeholder is written without evaluating the number or applying the mask, so the
        // result stays 0.
        if ((grid->export_flags & RF_EXPORTF_XSLFO) && isPageNode(rootExpr(value_root))) {
            snprintf(out, size, "%s", kFoPageNumber);
            break;
        }
        /* a computed field's null shows as null, not as its root's constant */
        const RF_EXPR_NODE* e = value_root->code == RF_ROOT_NUMBER && rootExpr(value_root) ? rootExpr(value_root) : value_root;
        double v = rfExprEvalNumber(e, &c);
        if (mask)
            answer = shformatDouble(out, static_cast<int>(size), mask, rfIsNullNumber(v) ? 0 : v, rfIsNullNumber(v));
        break;
    }
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    case RF_ROOT_DATETIME: {
        out = static_cast<char*>(qwstg_alc(grid->stg, size, grid->stg_pool));
        if (!out)
            break;
        out[0] = 0;
        PSH_TIME t = rfExprEvalDateTime(value_root, &c);
        bool null = value_root->code == RF_ROOT_TIME ? !rfHasTime(t) : !rfHasDate(t);
        if (mask)
            answer = shformatDateTime(out, static_cast<int>(size), mask, &t, null);
        break;
    }
    default: out = poolCopy(grid, ""); break;
    }
    if (result)
        *result = answer;
    // The text is allocated in the grid's storage and passes to the caller; it is null when that
    // allocation failed.
    return out;
}

char* rfDescribeEvaluate(RF_INSTANCE* grid, const char* expression, long row)
{
    if (!grid || !expression)
        return nullptr;
    // The grid's existing parse context is reused, and one is asked for only when there is none
    // yet.
    RF_EXPR_CONTEXT* ctx = grid->expr_context ? grid->expr_context : rfExprContext(grid);
    if (!ctx)
        return nullptr;
    ctx->text = expression;
    char message[RF_EXPR_MESSAGE_SIZE];
    RF_EXPR_NODE* root = rfExprParse(ctx, RF_ANY_ROOT, 0, message);
    // An expression that doesn't parse gives null, which callers can tell from the empty text of a
    // null string value.
    if (!root)
        return nullptr;
    /* the text has no constant part: a null value stays null */
    if (root->code == RF_ROOT_NUMBER)
        reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(root)->constant = RF_NULL_NUMBER;
    // Callers count rows from 1 and the evaluator from 0, so row 1 is evaluated as 0.
    char* text = rfValueToTextAt(grid, root, row - 1);
    // The parsed tree lives only for this call; the text is a separate pool copy and outlives it.
    rfExprFree(grid->stg, root);
    return text;
}

// Fills in just these two hooks and leaves the rest of the caller's table as it was.
void rfEvalModelRows(RF_MODEL_HOOKS* rows)
{
    rows->evaluate = rfDescribeEvaluate;
    rows->release_cursors = rfCursorCacheFree;
}
