/* The date and time evaluator (columns, constants, roots, TODAY and NOW, DATE, DATETIME and TIME
 * in their forms, RELATIVEDATE, RELATIVETIME, IF and CASE, computed fields, retrieval arguments,
 * aggregate results) and the part functions that take dates and times apart (DAY ... SECONDSAFTER,
 * DAYNAME). Relies on the date helpers of the values core. */
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

// Keeps the time of day, fraction included, and puts the no-date marker in the year. Month, day
// and spare are cleared so that nothing of the old date stays behind. 2024-03-05 14:30 becomes a
// bare 14:30; a value with no time becomes null.
PSH_TIME withoutDate(PSH_TIME t)
{
    if (rfHasTime(t)) {
        t.year = PSH_TIME_NO_DATE;
        t.month = 0;
        t.day = 0;
        t.spare = 0;
        return t;
    }
    return rfNullDateTime();
}

// The counterpart of withoutDate: the marker goes into the hour, because a zero there would mean
// midnight and not "no time".
PSH_TIME withoutTime(PSH_TIME t)
{
    if (!rfHasDate(t))
        return rfNullDateTime();
    t.hour = PSH_TIME_NO_TIME;
    t.minute = t.second = 0;
    t.usec = 0;
    return t;
}

// Follows shdtParse's convention that 0 is success. A null text answers 1 without reaching the
// parser, so *t is not written.
int parseText(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, int mode, PSH_TIME* t)
{
    Str s(operand(n), c);
    return s.null() ? 1 : shdtParse(t, s.text(), mode);
}

PSH_TIME parsed(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, int mode)
{
    PSH_TIME t;
    // t is uninitialised until the answer is 0, so it must not be read before this test.
    if (parseOperand(n, c, mode, &t) != 0)
        return rfNullDateTime();
    return t;
}

/* The clock, or the start of the running print job. */
PSH_TIME now(RF_EVAL_CONTEXT* c)
{
    // While print_time is set, every call answers the same instant, so TODAY and NOW do not move
    // between the rows or pages of one job.
    if (c->grid->print_time)
        return *c->grid->print_time;
    PSH_TIME t;
    shdtNow(&t);
    return t;
}

PSH_TIME relativeTime(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    PSH_TIME t = rfExprEvalDateTime(left(n), c);
    double delta = rfExprEvalNumber(right(n), c);
    if (!rfHasTime(t) || rfIsNullNumber(delta))
        return rfNullDateTime();
    // The sum is made in double, so a delta near the 32-bit limit cannot overflow before the range
    // test.
    double s = t.hour * 3600.0 + t.minute * 60.0 + t.second + static_cast<double>(truncLong(delta));
    if (s < 0 || s >= 86400)
        return rfNullDateTime();
    long secs = static_cast<long>(s);
    PSH_TIME r = rfNullDateTime();
    // The base year, month 1 and day 1 only fill the date arguments; withoutDate removes them
    // again below.
    shdtBuildTime(&r, PSH_TIME_YEAR_BASE, 1, 1, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60), t.usec);
    return withoutDate(r);
}

PSH_TIME dateOfParts(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    double y = rfExprEvalNumber(op(n, 0), c);
    double m = rfExprEvalNumber(op(n, 1), c);
    double d = rfExprEvalNumber(op(n, 2), c);
    // Nulls are sorted out before truncLong, which expects a non-null number.
    if (rfIsNullNumber(y) || rfIsNullNumber(m) || rfIsNullNumber(d))
        return rfNullDateTime();
    long year = truncLong(y), month = truncLong(m), day = truncLong(d);
    // The range test runs on the truncated parts, so a month of 12.9 counts as 12 and 0.5 as 0,
    // which is refused.
    if (year < 1 || year > 32000 || month < 1 || month > 12 || day < 1 || day > 31)
        return rfNullDateTime();
    PSH_TIME t;
    shdtBuildTime(&t, static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), PSH_TIME_NO_TIME, 0, 0, 0);
    return t;
}

// Joins the date of the left operand with the time of the right one. Any time the left operand
// carries is dropped: 2024-03-05 14:30 with no right operand gives 2024-03-05 00:00.
PSH_TIME dateWithTime(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    PSH_TIME d = rfExprEvalDateTime(left(n), c);
    if (!rfHasDate(d))
        return rfNullDateTime();
    PSH_TIME r = d;
    r.hour = r.minute = r.second = 0;
    r.usec = 0;
    if (const RF_EXPR_NODE* time = right(n)) {
        PSH_TIME t = rfExprEvalDateTime(time, c);
        // A time operand that is present but null makes the whole result null; midnight stands in
        // only when the operand is absent.
        if (!rfHasTime(t))
            return rfNullDateTime();
        r.hour = t.hour;
        r.minute = t.minute;
        r.second = t.second;
        r.usec = t.usec;
    }
    r.spare = 0;
    return r;
}

PSH_TIME argument(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    // Only a single-valued argument of a date or time type can be read as one PSH_TIME record; an
    // array or another type gives null. The record is returned as stored, with neither half
    // stripped.
    const RF_RETRIEVE_ARG* a = retrieveArg(c, reinterpret_cast<const RF_EXPR_ARGREF*>(n)->index);
    if (!a || !a->value || a->elements != RF_RETRIEVE_SINGLE ||
        (a->type != RF_ARG_TYPE_DATETIME && a->type != RF_ARG_TYPE_DATE && a->type != RF_ARG_TYPE_TIME))
        return rfNullDateTime();
    return *static_cast<const PSH_TIME*>(a->value);
}

} // namespace

int parseOperand(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c, int mode, PSH_TIME* t)
{
    RF_COMPUTE_FOUND* kept = c->found;
    const RF_EXPR_NODE* text = operand(n);
    // Only a constant text can be remembered by its node, since other operands may change from row
    // to row.
    if (!kept || !text || text->code != RF_CONST_STRING)
        return parseText(n, c, mode, t);
    const uint32_t calls = scriptCallCount();
    // A script function called since the answers were recorded makes them all void, so the list
    // starts again under the new count.
    if (kept->parse_calls != calls) {
        kept->parse_count = 0;
        kept->parse_calls = calls;
    }
    for (int i = 0; i < kept->parse_count; ++i) {
        const RF_COMPUTE_FOUND::Parse& p = kept->parses[i];
        // The mode is not part of the match, so a node must be parsed in the same mode each time.
        // rfExprEvalDateTime keeps to this by choosing the mode from the node's code.
        if (p.node == n) {
            if (p.answer == 0)
                *t = p.value;
            return p.answer;
        }
    }
    RF_COMPUTE_FOUND::Parse p{n, 1, rfNullDateTime()};
    p.answer = parseText(n, c, mode, &p.value);
    // Refusals are recorded too, so a bad constant is not parsed again for each row. Once the list
    // is full, further nodes are simply parsed on every call.
    if (kept->parse_count < RF_COMPUTE_FOUND::kParses)
        kept->parses[kept->parse_count++] = p;
    if (p.answer == 0)
        *t = p.value;
    return p.answer;
}

double datePart(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    // The two-operand functions come first because their nodes have the binary layout, while the
    // rest are read through operand().
    if (n->code == 126 || n->code == 137) { /* DAYSAFTER, SECONDSAFTER */
        PSH_TIME a = rfExprEvalDateTime(left(n), c);
        PSH_TIME b = rfExprEvalDateTime(right(n), c);
        if (n->code == 126)
            return rfHasDate(a) && rfHasDate(b) ? static_cast<double>(shdtDiffDate(&b, &a)) : RF_NULL_NUMBER;
        return rfHasTime(a) && rfHasTime(b) ? static_cast<double>(shdtDiffTime(&b, &a)) : RF_NULL_NUMBER;
    }
    PSH_TIME t = rfExprEvalDateTime(operand(n), c);
    switch (n->code) {
    case 124: return rfHasDate(t) ? t.day : RF_NULL_NUMBER;                        /* DAY */
    // Months are stored from 0 and years as an offset from PSH_TIME_YEAR_BASE, so a stored month
    // of 2 answers 3.
    case 128: return rfHasDate(t) ? t.month + 1 : RF_NULL_NUMBER;                  /* MONTH */
    case 131: return rfHasDate(t) ? t.year + PSH_TIME_YEAR_BASE : RF_NULL_NUMBER;  /* YEAR */
    case 125: return rfHasDate(t) ? shdtDayOfWeek(&t) + 1 : RF_NULL_NUMBER;        /* DAYNUMBER */
    case 132: return rfHasTime(t) ? t.hour : RF_NULL_NUMBER;                       /* HOUR */
    case 133: return rfHasTime(t) ? t.minute : RF_NULL_NUMBER;                     /* MINUTE */
    case 136: return rfHasTime(t) ? t.second : RF_NULL_NUMBER;                     /* SECOND */
    default: return RF_NULL_NUMBER;
    }
}

// A null pointer stands for the null string. Otherwise the caller owns the new string and gives it
// back with rfStringRelease, as Str does.
RF_EXPR_STRING* dayName(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    PSH_TIME t = rfExprEvalDateTime(operand(n), c);
    char name[32];
    if (!rfHasDate(t) || !shdtDayName(shdtDayOfWeek(&t), name))
        return nullptr;
    return rfStringNew(c->grid, name);
}

} // namespace qw::grid::eval

using namespace qw::grid::eval;

PSH_TIME rfExprEvalDateTime(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (!n)
        return rfNullDateTime();
    switch (n->code) {
    case RF_COL_DATE:
    case RF_COL_TIME:
    case RF_COL_DATETIME: {
        Item item(c, n);
        // The record is copied out before the item releases itself at the end of the block.
        return item.value() ? *static_cast<const PSH_TIME*>(item.value()) : rfNullDateTime();
    }
    case RF_CONST_DATE: {
        PSH_TIME t = reinterpret_cast<const RF_EXPR_DATETIME*>(n)->value;
        t.hour = PSH_TIME_NO_TIME;
        return t;
    }
    case RF_CONST_TIME: {
        PSH_TIME t = reinterpret_cast<const RF_EXPR_DATETIME*>(n)->value;
        t.year = PSH_TIME_NO_DATE;
        return t;
    }
    case RF_CONST_DATETIME: return reinterpret_cast<const RF_EXPR_DATETIME*>(n)->value;
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    // No fallback to the root's constant happens here; rfEvalDateRoot applies it.
    case RF_ROOT_DATETIME: return rfExprEvalDateTime(rootExpr(n), c);
    case RF_AGGR_RESULT: {
        void* entry = aggregateEntry(c, n);
        return entry ? *static_cast<const PSH_TIME*>(entry) : rfNullDateTime();
    }
    case 129: { /* RELATIVEDATE */
        PSH_TIME d = rfExprEvalDateTime(left(n), c);
        double days = rfExprEvalNumber(right(n), c);
        PSH_TIME r;
        // The tests run left to right, so truncLong and shdtRelativeDate see only non-null
        // operands, and r is read only after success.
        if (!rfHasDate(d) || rfIsNullNumber(days) || !shdtRelativeDate(&r, &d, truncLong(days)))
            return rfNullDateTime();
        return r;
    }
    case 130: return now(c);              /* TODAY: the date and the time of day */
    case 134: return withoutDate(now(c)); /* NOW */
    case 135: return relativeTime(n, c);  /* RELATIVETIME */
    case RF_FN_DATE: return parsed(n, c, SHDT_MODE_DATE);
    case RF_FN_DATETIME: return parsed(n, c, SHDT_MODE_DATETIME);
    case RF_FN_TIME: return withoutDate(parsed(n, c, SHDT_MODE_TIME));
    case RF_FN_DATE_OF_DATETIME: return withoutTime(rfExprEvalDateTime(operand(n), c));
    case RF_FN_TIME_OF_DATETIME: return withoutDate(rfExprEvalDateTime(operand(n), c));
    case RF_FN_DATE_YMD: return dateOfParts(n, c);
    case RF_FN_DATETIME_DATE_TIME: return dateWithTime(n, c);
    case RF_SCRIPT_DATE: return scriptDateTime(n, c);
    case RF_SCRIPT_TIME: return withoutDate(scriptDateTime(n, c));
    case RF_FN_IF_DATE:
    // Only the chosen branch is evaluated, so script calls in the other one do not run.
    case RF_FN_IF_TIME: return rfExprEvalDateTime(rfExprEvalBool(op(n, 0), c) ? op(n, 1) : op(n, 2), c);
    case RF_COMPUTE_DATE:
    case RF_COMPUTE_TIME: {
        // The guard must live until the nested evaluation returns, so that a field that refers to
        // itself ends in null instead of endless recursion.
        ComputeDepth depth;
        return depth.ok() ? rfExprEvalDateTime(computeRoot(c, n), c) : rfNullDateTime();
    }
    case RF_ARG_DATE:
    case RF_ARG_TIME: return argument(n, c);
    case RF_CASE_DATE: return rfExprEvalDateTime(caseBranch(n, c), c);
    case RF_CASE_TIME: return withoutDate(rfExprEvalDateTime(caseBranch(n, c), c));
    default: return rfNullDateTime();
    }
}

// Evaluates a root for the grid's current row (row 0 without a definition) and stores the answer
// in the root. A result with neither date nor time is replaced by the root's constant.
PSH_TIME rfEvalDateRoot(RF_INSTANCE* grid, RF_EXPR_NODE* root)
{
    if (!root)
        return rfNullDateTime();
    auto* r = reinterpret_cast<RF_EXPR_ROOT_DATE*>(root);
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->definition ? grid->definition->current_row : 0);
    PSH_TIME v = rfExprEvalDateTime(root, &c);
    r->cached = rfHasDate(v) || rfHasTime(v) ? v : r->constant;
    // Without an expression the answer can only be the constant, so the root is no longer marked
    // dynamic.
    if (!r->expr)
        r->dynamic = 0;
    return r->cached;
}
