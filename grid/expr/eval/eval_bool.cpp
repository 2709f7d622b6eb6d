/* The boolean evaluator: comparisons of numbers, trimmed strings, times and dates, AND/OR/NOT
 * with short circuit, LIKE (a pattern compiled into a small byte program and matched without
 * backtracking), IN and BETWEEN, MATCH, the IS... tests, the row-state tests and the string
 * column's equality with a constant. Relies on the other evaluators for the operands. */
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include <windows.h>
#include "foundation/services.h"
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

int sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

/* A copy without trailing blanks, on the stack when short. */
class Trimmed {
public:
    explicit Trimmed(const char* text)
    {
        size_t n = strlen(text);
        while (n && text[n - 1] == ' ')
            n--;
        p_ = n < sizeof small_ ? small_ : static_cast<char*>(malloc(n + 1));
        if (p_) {
            memcpy(p_, text, n);
            p_[n] = 0;
        }
    }
    ~Trimmed()
    {
        if (p_ != small_)
            free(p_);
    }
    Trimmed(const Trimmed&) = delete;
    Trimmed& operator=(const Trimmed&) = delete;
    const char* text() const { return p_ ? p_ : ""; }

private:
    char small_[256];
    char* p_;
};

int compareStrings(unsigned code, const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str a(left(n), c);
    Str b(right(n), c);
    if (a.null() || b.null())
        return 0;
    Trimmed ta(a.text()), tb(b.text());
    /* texts equal byte for byte are equal to the locale too (a filter or a find of one value) */
    int r = strcmp(ta.text(), tb.text()) == 0 ? 0 : compareLocale(ta.text(), tb.text());
    return rfByOperator(code - RF_CMP_STRING_OFFSET, r < 0 ? -1 : r > 0 ? 1 : 0);
}

int compareTimes(unsigned code, const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    PSH_TIME a = rfExprEvalDateTime(left(n), c);
    PSH_TIME b = rfExprEvalDateTime(right(n), c);
    if (!rfHasTime(a) || !rfHasTime(b))
        return 0;
    return rfByOperator(code - RF_CMP_TIME_OFFSET, rfCmpTime(&a, &b));
}

int compareDates(unsigned code, const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    PSH_TIME a = rfExprEvalDateTime(left(n), c);
    PSH_TIME b = rfExprEvalDateTime(right(n), c);
    if (!rfHasDate(a) || !rfHasDate(b))
        return 0;
    return rfByOperator(code - RF_CMP_DATE_OFFSET, rfCmpDateTime(&a, &b));
}

/* ---- LIKE. Program bytes: 1 any one character, 2 start of a search, 3 end of a literal run,
 *      4 the rest of the value; every byte from 5 up (and every double-byte character) is a
 *      literal. A literal byte below 5 cannot be written in a pattern text that reaches here. */
enum : unsigned char { L_ANY = 1, L_SEARCH = 2, L_END_RUN = 3, L_REST = 4 };

bool leadByte(const unsigned char* s) { return rfIsMultibyteCP() && IsDBCSLeadByte(*s) && s[1]; }

/* Compiles the pattern; false for an invalid one. */
bool compileLike(const unsigned char* p, int escape, unsigned char* out, size_t* out_len)
{
    size_t n = 0;
    bool after_percent = false;
    auto emit = [&](unsigned char b) { out[n++] = b; };
    while (*p) {
        if (escape && *p == escape) {
            p++;
            if (!*p)
                return false;
            if (leadByte(p)) {
                emit(*p++);
                emit(*p++);
            } else {
                emit(*p++);
            }
            continue;
        }
        if (leadByte(p)) {
            emit(*p++);
            emit(*p++);
            continue;
        }
        if (*p == '%') {
            if (!after_percent) {
                emit(L_SEARCH);
                after_percent = true;
            } else {
                if (n && out[n - 1] == L_SEARCH)
                    return false;
                emit(L_END_RUN);
                emit(L_SEARCH);
            }
        } else if (*p == '_') {
            if (after_percent) {
                emit(L_END_RUN);
                after_percent = false;
            }
            emit(L_ANY);
        } else {
            emit(*p);
        }
        p++;
    }
    if (after_percent) {
        if (n && out[n - 1] == L_SEARCH)
            out[n - 1] = L_REST;
        else
            emit(L_END_RUN);
    }
    *out_len = n;
    return true;
}

size_t charLength(const unsigned char* s) { return leadByte(s) ? 2 : 1; }

bool matchLike(const unsigned char* prog, size_t len, const unsigned char* v)
{
    size_t i = 0;
    while (i < len) {
        unsigned char b = prog[i];
        if (b == L_REST)
            return true;
        if (b == L_ANY) {
            if (!*v)
                return false;
            v += charLength(v);
            i++;
            continue;
        }
        if (b == L_SEARCH) {
            /* the literal run up to the next 3 */
            size_t run = i + 1;
            size_t end = run;
            while (end < len && prog[end] != L_END_RUN)
                end++;
            size_t run_len = end - run;
            bool last = end + 1 >= len;
            for (;;) {
                if (!*v)
                    return false;
                if (strncmp(reinterpret_cast<const char*>(v), reinterpret_cast<const char*>(prog + run), run_len) == 0 &&
                    !(last && v[run_len])) {
                    v += run_len;
                    break;
                }
                v += charLength(v);
            }
            i = end + 1;
            continue;
        }
        if (*v != b)
            return false;
        v++;
        i++;
    }
    return !*v;
}

int like(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str value(op(n, 0), c);
    Str pattern(op(n, 1), c);
    const RF_EXPR_NODE* escape_node = reinterpret_cast<const RF_EXPR_TERNARY*>(n)->op[2];
    Str escape(escape_node, c);
    if (value.null() || pattern.null() || (escape_node && escape.null()))
        return 0;
    int escape_char = escape_node ? static_cast<unsigned char>(escape.text()[0]) : 0;
    size_t plen = pattern.length();
    unsigned char small[256];
    unsigned char* prog = plen * 2 + 2 <= sizeof small ? small : static_cast<unsigned char*>(malloc(plen * 2 + 2));
    if (!prog)
        return 0;
    size_t len = 0;
    int result = 0;
    if (compileLike(reinterpret_cast<const unsigned char*>(pattern.text()), escape_char, prog, &len))
        result = matchLike(prog, len, reinterpret_cast<const unsigned char*>(value.text()));
    if (prog != small)
        free(prog);
    return result;
}

/* ---- IN and BETWEEN. */
RF_EXPR_TYPE listType(unsigned code)
{
    switch (code) {
    case RF_OP_IN_STRING:
    case RF_OP_BETWEEN_STRING: return RF_TYPE_STRING;
    case RF_OP_IN_DATE:
    case RF_OP_BETWEEN_DATE: return RF_TYPE_DATE;
    case RF_OP_IN_TIME:
    case RF_OP_BETWEEN_TIME: return RF_TYPE_TIME;
    default: return RF_TYPE_NUMBER;
    }
}

int in(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    RF_EXPR_TYPE type = listType(n->code);
    TypedValue x = evalTyped(left(n), type, c);
    if (isNull(x))
        return 0;
    auto* list = reinterpret_cast<const RF_EXPR_VALUELIST*>(right(n));
    int found = 0;
    for (unsigned i = 0; list && i < list->count && !found; i++) {
        TypedValue e = evalTyped(list->items[i], type, c);
        if (!isNull(e) && compareTyped(e, x) == 0)
            found = 1;
        release(c->grid, e);
    }
    release(c->grid, x);
    return found;
}

int between(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    RF_EXPR_TYPE type = listType(n->code);
    TypedValue x = evalTyped(op(n, 0), type, c);
    TypedValue lo = evalTyped(op(n, 1), type, c);
    TypedValue hi = evalTyped(op(n, 2), type, c);
    int r = 0;
    if (!isNull(x) && !isNull(lo) && !isNull(hi))
        r = compareTyped(lo, x) <= 0 && compareTyped(x, hi) <= 0;
    release(c->grid, x);
    release(c->grid, lo);
    release(c->grid, hi);
    return r;
}

/* ---- Tests on a row: the operand's 1-based row, or the context row. */
RF_ROW* testedRow(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    int32_t row = c->row;
    if (const RF_EXPR_NODE* arg = operand(n)) {
        double r = rfExprEvalNumber(arg, c);
        if (!rfIsNullNumber(r))
            row = truncLong(r) - 1;
    }
    return rowAt(c, row);
}

int matchRegex(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str text(left(n), c);
    Str pattern(right(n), c);
    const auto compile = rfEvalHooks().compile_regexp;
    /* an empty pattern asks for nothing to match: false, as for a pattern that does not compile */
    if (text.null() || pattern.null() || !*pattern.text() || !c->grid || !compile)
        return 0;
    void* compiled = compile(c->grid->stg, pattern.text());
    if (!compiled)
        return 0;
    const int result = shregExprMatch(text.text(), compiled) >= 1;
    qwstg_fee(c->grid->stg, compiled);
    return result;
}

int stringColumnEquals(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    const RF_EXPR_NODE* col = left(n);
    Item item(c, col);
    if (!item.value())
        return 0;
    auto* k = reinterpret_cast<const RF_EXPR_STRCONST*>(right(n));
    const char* a = static_cast<const char*>(item.value());
    const char* b = k->string ? k->string->text : "";
    size_t la = strlen(a), lb = strlen(b);
    while (la && a[la - 1] == ' ')
        la--;
    while (lb && b[lb - 1] == ' ')
        lb--;
    return la == lb && memcmp(a, b, la) == 0;
}

/* Out of line: inlined into rfExprEvalBool, it let GCC inline the text comparisons there too,
 * which doubled the frame every comparison of a filter's rows pays. */
[[gnu::noinline]] bool parsesAs(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, int mode)
{
    PSH_TIME t;
    return parseOperand(n, c, mode, &t) == 0;
}

} // namespace
} // namespace qw::grid::eval

using namespace qw::grid::eval;

int rfExprEvalBool(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!n)
        return 0;
    unsigned code = n->code;
    if (code <= RF_OP_GE) {
        return compareNumberOperands(code, left(n), right(n), c);
    }
    if (code < RF_CMP_TIME_OFFSET)
        return compareStrings(code, n, c);
    if (code < RF_CMP_DATE_OFFSET)
        return compareTimes(code, n, c);
    if (code < RF_COL_NUMBER)
        return compareDates(code, n, c);
    switch (code) {
    case RF_ROOT_BOOLEAN: return rfExprEvalBool(rootExpr(n), c);
    case RF_OP_AND: return rfExprEvalBool(left(n), c) ? rfExprEvalBool(right(n), c) : 0;
    case RF_OP_OR: return rfExprEvalBool(left(n), c) ? 1 : rfExprEvalBool(right(n), c);
    case RF_OP_NOT: return rfExprEvalBool(operand(n), c) ? 0 : 1;
    case 146: return matchRegex(n, c); /* MATCH */
    case 149: { /* ISNUMBER */
        Str s(operand(n), c);
        return !s.null() && shIsValidReal(s.text());
    }
    case 150: return parsesAs(n, c, SHDT_MODE_TIME);  /* ISTIME */
    case 154: return parsesAs(n, c, SHDT_MODE_DATE);  /* ISDATE */
    case RF_FN_ISNULL: return rfIsNullNumber(rfExprEvalNumber(operand(n), c));
    case RF_FN_ISNULL_STRING: {
        Str s(operand(n), c);
        return s.null();
    }
    case RF_FN_ISNULL_DATE: {
        PSH_TIME t = rfExprEvalDateTime(operand(n), c);
        return !rfHasDate(t) && !rfHasTime(t);
    }
    case 156: { /* ISSELECTED */
        RF_LINE_RECORD* line = lineOf(c, testedRow(n, c));
        return line && (line->flags & RF_LINEF_SELECTED) != 0;
    }
    case 245: { /* ISROWMODIFIED */
        RF_ROW_HEADER* h = headerOf(testedRow(n, c));
        return h && (h->status() & RF_ROWF_MODIFIED) != 0;
    }
    case 246: { /* ISROWNEW */
        RF_ROW_HEADER* h = headerOf(testedRow(n, c));
        return h && (h->status() & RF_ROWF_NEW) != 0;
    }
    case RF_SCRIPT_BOOLEAN: return scriptBool(n, c);
    case RF_OP_LIKE: return like(n, c);
    case RF_OP_IN:
    case RF_OP_IN_STRING:
    case RF_OP_IN_DATE:
    case RF_OP_IN_TIME: return in(n, c);
    case RF_OP_BETWEEN:
    case RF_OP_BETWEEN_STRING:
    case RF_OP_BETWEEN_DATE:
    case RF_OP_BETWEEN_TIME: return between(n, c);
    case RF_STRCOL_EQ_CONST: return stringColumnEquals(n, c);
    default: return 0;
    }
}

int rfCmpDouble(double a, double b)
{
    bool na = rfIsNullNumber(a), nb = rfIsNullNumber(b);
    if (na || nb)
        return na && nb ? 0 : na ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

int rfCmpString(const char* a, const char* b)
{
    if (!a || !b)
        return !a && !b ? 0 : !a ? -1 : 1;
    /* texts equal byte for byte are equal to every comparison (a group break or a sparse column
     * compares neighbours, most of them equal, without asking the locale) */
    if (strcmp(a, b) == 0)
        return 0;
    int r = compareLocale(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

namespace {

/* A date's fields as one number that orders as the calendar does, or -1 for a month or day the
 * calendar lacks (such a date compares by its day number, which carries it into the next month). */
int32_t dateOrder(const PSH_TIME& t)
{
    if (t.month > 11 || t.day < 1 || t.day > sh_cal_days_in_month(t.year + PSH_TIME_YEAR_BASE, t.month + 1))
        return -1;
    return (static_cast<int32_t>(t.year) + 32768) << 9 | t.month << 5 | t.day;
}

}  // namespace

int rfCmpDate(const PSH_TIME* a, const PSH_TIME* b)
{
    bool na = !a || !rfHasDate(*a), nb = !b || !rfHasDate(*b);
    if (na || nb)
        return na && nb ? 0 : na ? -1 : 1;
    int32_t x = dateOrder(*a), y = dateOrder(*b);
    if (x >= 0 && y >= 0)
        return x < y ? -1 : x > y ? 1 : 0;
    return sign(shdtDiffDate(a, b));
}

int rfCmpTime(const PSH_TIME* a, const PSH_TIME* b)
{
    bool na = !a || !rfHasTime(*a), nb = !b || !rfHasTime(*b);
    if (na || nb)
        return na && nb ? 0 : na ? -1 : 1;
    if (long s = shdtDiffTime(a, b))
        return sign(s);
    return sign(shdtDiffMSec(a, b));
}

int rfCmpDateTime(const PSH_TIME* a, const PSH_TIME* b)
{
    if (int d = rfCmpDate(a, b))
        return d;
    if (!a || !rfHasDate(*a))
        return 0; /* both without a date */
    /* equal days: a value without a time counts as midnight */
    PSH_TIME ta = *a, tb = *b;
    for (PSH_TIME* t : {&ta, &tb})
        if (!rfHasTime(*t)) {
            t->hour = t->minute = t->second = 0;
            t->usec = 0;
        }
    return rfCmpTime(&ta, &tb);
}
