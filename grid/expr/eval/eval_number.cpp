/* The number evaluator: numeric references (columns, computed fields, retrieval arguments,
 * aggregate and cumulative results), arithmetic with the null number, the mathematical functions,
 * the conversions from text, the text measures, RGB, PROFILEINT and the row functions GETROW,
 * ROWCOUNT and CURRENTROW. Relies on the string and date evaluators for operands and on the
 * foundation's number texts and profile files. */
#include <math.h>
#include <stdlib.h>
#include <windows.h>
#include "foundation/services.h"
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

/* An arithmetic result that lands on the null value is null anyway. */
[[gnu::always_inline]] inline double arithmetic(unsigned code, double a, double b)
{
    // Null spreads through arithmetic: one null operand makes the result null, even in a
    // multiplication by 0.
    if (rfIsNullNumber(a) || rfIsNullNumber(b))
        return RF_NULL_NUMBER;
    switch (code) {
    case RF_OP_MUL: return a * b;
    case RF_OP_ADD: return a + b;
    case RF_OP_SUB: return a - b;
    // Division by zero gives null, not the infinity of floating-point division.
    case RF_OP_DIV: return b == 0 ? RF_NULL_NUMBER : a / b;
    default: return RF_NULL_NUMBER;
    }
}

// pow has no real answer for a negative base with a fractional exponent, so exponents between 0
// and 1 are treated as roots. -8 to the power 1/3 gives whole = 3, which is odd, so the result is
// -(8 to the 1/3) = -2. -4 to the power 0.5 gives whole = 2, which is even, hence null. Other
// cases go straight to pow.
double power(double a, double b)
{
    if (rfIsNullNumber(a) || rfIsNullNumber(b))
        return RF_NULL_NUMBER;
    if (a < 0 && b > 0 && b < 1) {
        /* a real root: only odd whole roots of a negative base exist */
        double c = 1 / b;
        double whole = floor(c + 0.5);
        // Fractions such as 1/3 are inexact in binary, so the reciprocal need only be close to a
        // whole number. 0.4 gives 2.5 against a whole of 3 and is refused.
        if (fabs(c - whole) > 1e-9 * whole)
            return RF_NULL_NUMBER;
        if (fmod(whole, 2) == 0)
            return RF_NULL_NUMBER;
        return -pow(-a, 1 / whole);
    }
    return pow(a, b);
}

// Rounds halves away from zero at n decimals. A negative n rounds left of the point: 1234 with n =
// -2 becomes 12.34, then 12, then 1200.
double roundTo(double x, double n)
{
    if (rfIsNullNumber(x) || rfIsNullNumber(n))
        return RF_NULL_NUMBER;
    double p = pow(10, n);
    double v = x * p;
    int e = 0;
    if (v < 0) {
        // The negative side mirrors the positive one: -2.5 at 0 decimals becomes -3 after the
        // subtraction, and ceil keeps it at -3.
        double m = frexp(v - 0.5, &e);
        return ceil(ldexp(m - 1e-16, e)) / p;
    }
    // frexp splits off the exponent so that the nudge of 1e-16 scales with the value. 1.005 at 2
    // decimals is held as 100.49999999999999 after scaling; adding 0.5 and the nudge reaches 101,
    // so the result is 1.01 and not 1.00.
    double m = frexp(v + 0.5, &e);
    return floor(ldexp(m + 1e-16, e)) / p;
}

double truncateTo(double x, double n)
{
    if (rfIsNullNumber(x) || rfIsNullNumber(n))
        return RF_NULL_NUMBER;
    double p = pow(10, n);
    double v = x * p;
    // The nudge is a fixed 5e-15 here, unlike the scaled one in roundTo. 0.29 at 2 decimals scales
    // to 28.999999999999996, and without the nudge floor would give 0.28.
    return v < 0 ? ceil(v - 5e-15) / p : floor(v + 5e-15) / p;
}

double factorial(double x)
{
    // Only whole numbers from 1 to 170 are accepted; 0 gives null, not 1. 171! would exceed the
    // range of a double.
    if (rfIsNullNumber(x) || x != floor(x) || x <= 0 || x >= 171)
        return RF_NULL_NUMBER;
    double r = 1;
    for (int i = 2; i <= static_cast<int>(x); i++)
        r *= i;
    return r;
}

// The one-operand functions. The caller, rfExprEvalNumber, lists the codes it sends here, so a new
// case needs its code added there too.
double math(unsigned code, double x)
{
    if (rfIsNullNumber(x))
        return RF_NULL_NUMBER;
    switch (code) {
    case 138: return x >= 0 ? x : -x;            /* ABS */
    case 108: return ceil(x);                    /* CEILING */
    case 112: return floor(x);                   /* INT */
    case 119: return x < 0 ? -1 : x > 0 ? 1 : 0; /* SIGN */
    case 109: return cos(x);
    case 120: return sin(x);
    case 122: return tan(x);
    case 273: return atan(x);
    case 274: return asin(x);
    case 275: return acos(x);
    case 110: return pow(kE, x);                 /* EXP */
    case 113: return log(x);                     /* LOG */
    case 114: return log10(x);                   /* LOGTEN */
    // A negative operand is turned into null before sqrt could produce a NaN.
    case 121: return x < 0 ? RF_NULL_NUMBER : x == 0 ? 0 : sqrt(x);
    // A multiple of pi, not the constant alone: an operand of 2 gives 6.283...
    case 116: return x * kPi;                    /* PI */
    case 111: return factorial(x);
    case 117:                                    /* RAND */
        if (x <= 0)
            return RF_NULL_NUMBER;
        // rand() on Windows answers 0 to 32767, so the quotient stays below 1. With x = 10, a draw
        // of 16384 gives 5 and one of 32767 gives 10.
        return ceil(static_cast<double>(rand()) / 32768.0 * x);
    default: return RF_NULL_NUMBER;
    }
}

/* ---- Conversions from text. The normalised copy is as long as the text (never a fixed buffer:
 *      an item text may be far longer than any number). */
class Normalised {
public:
    // Needs a non-null text. c_locale selects the normaliser: the C form for LONG, INTEGER and
    // text roots, the user's locale for NUMBER and REAL.
    Normalised(const char* text, bool c_locale)
    {
        size_t n = strlen(text);
        // The strict comparison leaves room for the terminator, so up to 255 bytes use the member
        // buffer. If malloc fails, text() is null, and callers test it before converting.
        p_ = n < sizeof small_ ? small_ : static_cast<char*>(malloc(n + 1));
        if (p_) {
            if (c_locale)
                shNormalizeReal(p_, text);
            else
                shNormalizeRealbyLocale(p_, text);
        }
    }
    ~Normalised()
    {
        if (p_ != small_)
            free(p_);
    }
    // A copied object could point into another object's small_ or free the same block twice.
    Normalised(const Normalised&) = delete;
    Normalised& operator=(const Normalised&) = delete;
    const char* text() const { return p_; }

private:
    char small_[256];
    char* p_;
};

/* NUMBER: the longest valid prefix in the user's locale, 0 when there is none. */
double numberOf(const char* text)
{
    Normalised n(text, false);
    if (!n.text())
        return RF_NULL_NUMBER;
    return strtod(n.text(), nullptr);
}

/* A text root's constant and expression: the C library's conversion of the normalised text. */
double textRoot(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    RF_EXPR_STRING* s = rfExprEvalValue(n, c); /* the root's expression, else its constant */
    if (!s)
        return RF_NULL_NUMBER;
    Normalised norm(s->text, true);
    // The conversion has to be finished before the string is released; a failed allocation still
    // passes through the release.
    double v = norm.text() ? strtod(norm.text(), nullptr) : RF_NULL_NUMBER;
    rfStringRelease(c->grid, s);
    return v;
}

// Gives 0 for a text that is no valid real, but null for a valid one that holds a point or an
// exponent. A value outside the 32-bit range also gives 0, as 3000000000 does.
double longOf(const char* text)
{
    if (!shIsValidReal(text))
        return 0;
    Normalised n(text, true);
    if (!n.text())
        return RF_NULL_NUMBER;
    if (strpbrk(n.text(), ".eE"))
        return RF_NULL_NUMBER;
    double v = strtod(n.text(), nullptr);
    return v > 2147483647.0 || v < -2147483648.0 ? 0 : v;
}

double conversion(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str s(operand(n), c);
    if (s.null())
        return RF_NULL_NUMBER;
    switch (n->code) {
    case 142: return numberOf(s.text());                            /* NUMBER */
    // REAL demands a valid text first and answers 0 otherwise, where NUMBER takes the longest
    // valid prefix.
    case 164: return shIsValidReal(s.text()) ? numberOf(s.text()) : 0; /* REAL */
    case 163: return longOf(s.text());                              /* LONG */
    case 165: {                                                     /* INTEGER */
        double v = longOf(s.text());
        // Null is tested before the 16-bit range, so the null from longOf is passed on and not
        // turned into 0. 40000 fits LONG but gives 0 here.
        return !rfIsNullNumber(v) && (v > 32767 || v < -32768) ? 0 : v;
    }
    default: return RF_NULL_NUMBER;
    }
}

/* ---- Text measures. */
/* A start or limit argument: 32767 for null or above, 0 for <= 0, else truncated. */
long limitOf(double v)
{
    if (rfIsNullNumber(v) || v > 32767)
        return 32767;
    if (v <= 0)
        return 0;
    return truncLong(v);
}

// Finds a text from a 1-based start and answers a 1-based byte position, 0 when there is no match.
// For "banana", "an" and start 3, the search begins at offset 2 and hits at offset 3, so the
// answer is 4.
double pos(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str s(op(n, 0), c);
    Str t(op(n, 1), c);
    long start = 0;
    if (const RF_EXPR_NODE* k = op(n, 2)) {
        double v = rfExprEvalNumber(k, c);
        if (rfIsNullNumber(v))
            return RF_NULL_NUMBER;
        start = limitOf(v);
    }
    if (s.null() || t.null())
        return RF_NULL_NUMBER;
    // Starts of 0 and 1 both mean the beginning, which also keeps the subtraction from going below
    // zero.
    size_t from = start <= 1 ? 0 : static_cast<size_t>(start - 1);
    // An empty search text must be caught here, because strstr would report it as found at once.
    // The test on from keeps the search inside the text.
    if (!s.length() || !t.length() || from >= s.length())
        return 0;
    const char* hit;
    if (rfIsMultibyteCP())
        hit = reinterpret_cast<const char*>(_mbsstr(reinterpret_cast<const unsigned char*>(s.text() + from),
                                                    reinterpret_cast<const unsigned char*>(t.text())));
    else
        hit = strstr(s.text() + from, t.text());
    return hit ? static_cast<double>(hit - s.text() + 1) : 0;
}

// Finds the last match lying wholly within the first limit characters. Limit and answer count
// characters, not bytes as in pos. "banana" with "an" gives 4; with a limit of 4 only "bana" is
// searched, which gives 2.
double lastPos(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str s(op(n, 0), c);
    Str t(op(n, 1), c);
    bool limited = op(n, 2) != nullptr;
    double limit_value = limited ? rfExprEvalNumber(op(n, 2), c) : 0;
    if (s.null() || t.null() || (limited && rfIsNullNumber(limit_value)))
        return RF_NULL_NUMBER;
    size_t chars = rfMbsCharCount(s.text());
    size_t limit = limited ? static_cast<size_t>(limitOf(limit_value)) : chars;
    if (limit > chars)
        limit = chars;
    if (!s.length() || !t.length() || limit == 0)
        return 0;
    size_t bytes = rfCharsToBytes(s.text(), limit);
    // calloc zeroes the whole buffer, so the shortened copy ends in a terminator without one being
    // written.
    char* copy = static_cast<char*>(calloc(s.length() + 1, 1));
    if (!copy)
        return RF_NULL_NUMBER;
    memcpy(copy, s.text(), bytes);
    size_t copy_chars = rfMbsCharCount(copy);
    double last = 0;
    for (const char* at = copy; *at;) {
        const char* hit = strstr(at, t.text());
        if (!hit)
            break;
        // The position comes from the characters left from the hit onwards: in "banana" the second
        // "an" leaves 3, so 6 - 3 + 1 = 4.
        last = static_cast<double>(copy_chars - rfMbsCharCount(hit) + 1);
        // Advancing by one character and not by the match length lets overlapping matches count:
        // "aaa" with "aa" gives 2. A double-byte character is stepped over whole, and the test of
        // hit[1] prevents a step past the terminator.
        at = hit + (rfIsMultibyteCP() && IsDBCSLeadByte(static_cast<unsigned char>(*hit)) && hit[1] ? 2 : 1);
    }
    free(copy);
    return last;
}

double profileInt(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Str file(op(n, 0), c);
    Str section(op(n, 1), c);
    Str key(op(n, 2), c);
    double def = rfExprEvalNumber(op(n, 3), c);
    if (file.null() || section.null() || key.null() || rfIsNullNumber(def))
        return RF_NULL_NUMBER;
    long fallback = truncLong(def);
    OS_OPENFILE_RECORD record{};
    // When the file cannot be opened, the default is the answer. Otherwise the lookup uses the
    // path from the open record, not the text that was passed in.
    if (osOpenFile(file.text(), &record, OS_OF_EXIST) == -1)
        return fallback;
    // The Windows call returns an unsigned value; the cast to INT restores negative entries, so -5
    // does not become 4294967291.
    return static_cast<double>(static_cast<INT>(GetPrivateProfileIntA(section.text(), key.text(), fallback, record.path)));
}

double rgb(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    double r = rfExprEvalNumber(op(n, 0), c);
    double g = rfExprEvalNumber(op(n, 1), c);
    double b = rfExprEvalNumber(op(n, 2), c);
    if (rfIsNullNumber(r) || rfIsNullNumber(g) || rfIsNullNumber(b))
        return RF_NULL_NUMBER;
    // Red takes the lowest byte: 255, 128, 0 gives 255 + 32768 = 33023. Only the low byte of each
    // part counts, so 300 acts as 44.
    return (truncLong(r) & 0xFF) + 256.0 * (truncLong(g) & 0xFF) + 65536.0 * (truncLong(b) & 0xFF);
}

[[gnu::always_inline]] inline double column(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    Item item(c, n);
    // The conversion reads the value while the item still holds it; the item is released on
    // return.
    return rfItemValueToNumber(item.value(), item.coltype());
}

/* A number comes back from each call of the evaluator through the x87 stack and memory, even where
 * SSE2 computes it (the calling convention of 32-bit code): a store and a load on both sides of the
 * return, which for a filter or a computed field cost more per row than the arithmetic. The shapes
 * most operands have (a constant, a column, and arithmetic on those) are read in place instead,
 * inlined wherever they are used (made functions of their own, they would return the same way). */
[[gnu::always_inline]] inline double leafNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    // A null node fails both tests and reaches rfExprEvalNumber, which answers null for it.
    if (n && n->code == RF_CONST_NUMBER)
        return reinterpret_cast<const RF_EXPR_NUMBER*>(n)->value;
    if (n && n->code == RF_COL_NUMBER)
        return column(n, c);
    return rfExprEvalNumber(n, c);
}

bool isArithmetic(unsigned code)
{
    // These must be the codes that arithmetic computes, because operandNumber hands it any node
    // accepted here.
    return code == RF_OP_MUL || code == RF_OP_ADD || code == RF_OP_SUB || code == RF_OP_DIV;
}

// Reads one level of arithmetic in place. For price * 2 + 1, the evaluator's addition gets price *
// 2 through this function without a nested call; anything deeper goes back through
// rfExprEvalNumber.
[[gnu::always_inline]] inline double operandNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!n || !isArithmetic(n->code))
        return leafNumber(n, c);
    double a = leafNumber(left(n), c);
    double b = leafNumber(right(n), c);
    return arithmetic(n->code, a, b);
}

double argument(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    const RF_RETRIEVE_ARG* a = retrieveArg(c, reinterpret_cast<const RF_EXPR_ARGREF*>(n)->index);
    // The type must be checked before the cast, since value is an untyped pointer. Only a single
    // number qualifies; arrays give null.
    if (!a || a->type != RF_ARG_TYPE_NUMBER || !a->value || a->elements != RF_RETRIEVE_SINGLE)
        return RF_NULL_NUMBER;
    return *static_cast<const double*>(a->value);
}

double cumulativeSum(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    auto* record = static_cast<const RF_CUMSUM_RECORD*>(aggregateEntry(c, n));
    // The record covers rows from first_row up to but not including end_row. With first_row = 10,
    // row 12 reads values[2]; a row outside the range gives null.
    if (!record || c->row < record->first_row || c->row >= record->end_row)
        return RF_NULL_NUMBER;
    return record->values[c->row - record->first_row];
}

} // namespace
} // namespace qw::grid::eval

using namespace qw::grid::eval;

// Evaluates a number node by its code, for the row in the context. A null node, an unknown code
// and a failed lookup all come back as RF_NULL_NUMBER, which callers must test with rfIsNullNumber
// before calculating.
double rfExprEvalNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!n)
        return RF_NULL_NUMBER;
    unsigned code = n->code;
    switch (code) {
    case RF_COL_NUMBER: return column(n, c);
    case RF_CONST_NUMBER: return reinterpret_cast<const RF_EXPR_NUMBER*>(n)->value;
    case RF_ROOT_NUMBER: {
        auto* r = reinterpret_cast<const RF_EXPR_ROOT_NUMBER*>(n);
        double v = r->expr ? operandNumber(r->expr, c) : RF_NULL_NUMBER;
        // A null result falls back to the root's constant right here, so nested evaluation sees
        // the constant too, unlike with date roots.
        return rfIsNullNumber(v) ? r->constant : v;
    }
    case RF_ROOT_INTEGER: {
        auto* r = reinterpret_cast<const RF_EXPR_ROOT*>(n);
        double v = r->expr ? operandNumber(r->expr, c) : RF_NULL_NUMBER;
        return rfIsNullNumber(v) ? r->raw_value : v;
    }
    case RF_ROOT_STRING: return textRoot(n, c);
    case RF_OP_NEG: {
        double v = rfExprEvalNumber(operand(n), c);
        // The null value is handed on unchanged, so its sign is never flipped.
        return rfIsNullNumber(v) ? v : -v;
    }
    case RF_OP_MUL:
    case RF_OP_ADD:
    case RF_OP_SUB:
    case RF_OP_DIV: {
        double a = operandNumber(left(n), c);
        double b = operandNumber(right(n), c);
        double r = arithmetic(code, a, b);
        return r;
    }
    case RF_AGGR_RESULT: {
        void* entry = aggregateEntry(c, n);
        return entry ? *static_cast<const double*>(entry) : RF_NULL_NUMBER;
    }
    case RF_CUMSUM_RESULT: return cumulativeSum(n, c);
    case 92: { /* ASC */
        Str s(operand(n), c);
        // The unsigned cast keeps bytes above 127 positive: 0xE9 gives 233, not -23. An empty text
        // gives 0.
        return s.null() ? RF_NULL_NUMBER : static_cast<unsigned char>(s.text()[0]);
    }
    case 97: { /* LEN */
        Str s(operand(n), c);
        // The length is in bytes, so a double-byte character counts as 2.
        return s.null() ? RF_NULL_NUMBER : static_cast<double>(s.length());
    }
    case 101: return pos(n, c);
    case 272: return lastPos(n, c);
    case 115: { /* MOD */
        double x = rfExprEvalNumber(left(n), c);
        double y = rfExprEvalNumber(right(n), c);
        // fmod takes the sign of the first operand: -7 and 3 give -1.
        return rfIsNullNumber(x) || rfIsNullNumber(y) ? RF_NULL_NUMBER : fmod(x, y);
    }
    case 118: return roundTo(rfExprEvalNumber(left(n), c), rfExprEvalNumber(right(n), c));
    case 123: return truncateTo(rfExprEvalNumber(left(n), c), rfExprEvalNumber(right(n), c));
    case 108: case 109: case 110: case 111: case 112: case 113: case 114: case 116: case 117:
    case 119: case 120: case 121: case 122: case 138: case 273: case 274: case 275:
        return math(code, rfExprEvalNumber(operand(n), c));
    case 124: case 125: case 126: case 128: case 131: case 132: case 133: case 136: case 137:
        return datePart(n, c);
    case 142: case 163: case 164: case 165: return conversion(n, c);
    case RF_FN_IF:
    case RF_CASE_NUMBER: return choiceNumber(n, c);
    // Rows are counted from 0 inside and from 1 in expressions; the node's offset reaches
    // neighbouring rows.
    case RF_FN_GETROW: return c->row + reinterpret_cast<const RF_EXPR_ROWARG*>(n)->row_offset + 1.0;
    case 190: return c->source ? c->source->buffers[RF_PRIMARY].count : 0; /* ROWCOUNT */
    case RF_FN_CURRENTROW: {
        // This is the grid's current row, which may differ from the row being evaluated. It is
        // null when there is no definition or the row lies outside the primary buffer.
        int32_t current = c->grid->definition ? c->grid->definition->current_row : -1;
        int32_t count = c->source ? c->source->buffers[RF_PRIMARY].count : 0;
        return current >= 0 && current < count ? current + 1.0 : RF_NULL_NUMBER;
    }
    case 168: case 169: case 208: case 243: case 244: case 276: return pageFunction(n, c);
    case 158: return profileInt(n, c);
    case RF_OP_POWER: return power(rfExprEvalNumber(left(n), c), rfExprEvalNumber(right(n), c));
    case RF_SCRIPT_NUMBER: return scriptNumber(n, c);
    case RF_FN_CROSSTABSUM: case RF_FN_CROSSTABAVG: case RF_FN_CROSSTABCOUNT: case RF_FN_CROSSTABMIN:
    case RF_FN_CROSSTABMAX: case RF_FN_CROSSTABSUM3: case RF_FN_CROSSTABAVG3: case RF_FN_CROSSTABCOUNT3:
    case RF_FN_CROSSTABMIN3: case RF_FN_CROSSTABMAX3:
        return crosstabValue(n, c);
    case RF_COMPUTE_NUMBER: {
        // The guard stays alive during the nested evaluation, so a chain of fields leading back to
        // itself ends in null.
        ComputeDepth depth;
        return depth.ok() ? operandNumber(computeRoot(c, n), c) : RF_NULL_NUMBER;
    }
    case RF_ARG_NUMBER: return argument(n, c);
    case 269: return rgb(n, c);
    default: return RF_NULL_NUMBER;
    }
}

int qw::grid::eval::compareNumberOperands(unsigned op, const RF_EXPR_NODE* a, const RF_EXPR_NODE* b,
                                          RF_EVAL_CONTEXT* c)
{
    // Evaluated into a local first, so the left operand always runs before the right one; as two
    // call arguments their order would be unspecified.
    const double x = operandNumber(a, c);
    return rfCompareNumbers(op, x, operandNumber(b, c));
}

// Evaluates a root for the current row, or row 0 without a definition, and keeps the answer in
// cached. A null result is replaced by the constant.
double rfEvalNumberRoot(RF_INSTANCE* grid, RF_EXPR_NODE* root)
{
    if (!root)
        return RF_NULL_NUMBER;
    auto* r = reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(root);
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->definition ? grid->definition->current_row : 0);
    double v = rfExprEvalNumber(root, &c);
    r->cached = rfIsNullNumber(v) ? r->constant : v;
    // With no expression nothing can change between rows, so the dynamic mark is cleared.
    if (!r->expr)
        r->dynamic = 0;
    return r->cached;
}
