/* The evaluation tests' grid (see eval_fixture.h). */
#include "tests/grid_eval/eval_fixture.h"
#include <stdio.h>
#include "dlls/qwrfeng/wiring.h"

namespace {
// The comma expression calls install_wiring for its effect and then yields true, so the wiring is
// done once, while this file's globals are initialised and before a test body builds a grid.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// The order of the columns carries meaning: tests address them by number, so setNumber(0, 7,
// 12.25) reaches dec because it is seventh. The repaint test also expects twice to be reported
// before label, as they stand here.
const char kSyntax[] =
    "release 9;\n"
    "table(column=(type=char(20) name=s) column=(type=number name=n) column=(type=long name=l)"
    " column=(type=date name=d) column=(type=datetime name=dt) column=(type=time name=t)"
    " column=(type=decimal(2) name=dec) column=(type=char(10) name=k) column=(type=real name=r)"
    " column=(type=ulong name=u))\n"
    "compute(band=detail expression=\"n * 2\" name=twice x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n"
    "compute(band=detail expression=\"s + '!'\" name=label x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";
} // namespace

EvalGrid::EvalGrid(const std::string& extra, const char* syntax)
{
    (void)kWiring;
    // The joined text is a temporary that lives to the end of this statement, so the pointer is
    // good for the duration of the call. A failed compile leaves inst null and the reason in
    // error, which is why tests assert inst first.
    inst = rfCompile(((syntax ? syntax : kSyntax) + extra).c_str(), error, nullptr, 0);
}

EvalGrid::~EvalGrid()
{
    // After a failed compile the test body returns at its first assertion, and this destructor
    // still runs with a null inst.
    if (inst)
        rfFree(inst);
}

int32_t EvalGrid::addRow()
{
    // Read before the store: storing at the index just past the end is what creates the row. With
    // two rows present, the item goes to row 2 and 2 is returned.
    int32_t row = inst->definition->buffers[RF_PRIMARY].count;
    rfRowStoreItem(inst, row, 1, nullptr);
    return row;
}

void EvalGrid::setText(int32_t row, int column, const char* text)
{
    // The grid gets a duplicate from its own pool, so the caller's text may go away; a null text
    // stores a null item.
    rfRowStoreItem(inst, row, column, text ? qwstg_strdup(inst->stg, text, inst->stg_pool) : nullptr);
}

// The item's layout must match the column's type. Decimal and real are handled apart and
// everything else is written as a double, so the 32-bit columns l and u need setLong.
void EvalGrid::setNumber(int32_t row, int column, double value)
{
    void* p = qwstg_alc(inst->stg, sizeof(double), inst->stg_pool);
    // A decimal needs a PSH_DEC block, so p is pointed at a new one inside the argument list and
    // the store below receives that one.
    if (inst->definition->columns[column].coltype == RF_COLTYPE_DECIMAL)
        ConvDoubleToDecimal(static_cast<PSH_DEC*>(p = qwstg_alc(inst->stg, sizeof(PSH_DEC), inst->stg_pool)), &value);
    else if (inst->definition->columns[column].coltype == RF_COLTYPE_REAL)
        *static_cast<float*>(p) = static_cast<float>(value);
    else
        *static_cast<double*>(p) = value;
    rfRowStoreItem(inst, row, column, p);
}

void EvalGrid::setLong(int32_t row, int column, int32_t value)
{
    // The column's type is not looked at: the caller must name a column with 32-bit items, as l
    // (3) and u (10) are.
    auto* p = static_cast<int32_t*>(qwstg_alc(inst->stg, sizeof(int32_t), inst->stg_pool));
    *p = value;
    rfRowStoreItem(inst, row, column, p);
}

void EvalGrid::setTime(int32_t row, int column, int year, int month, int day, int hour, int minute, int second,
                       long usec)
{
    auto* p = static_cast<PSH_TIME*>(qwstg_alc(inst->stg, sizeof(PSH_TIME), inst->stg_pool));
    // Takes calendar numbers, while the struct keeps the year less 1900 and the month from 0,
    // which timeText adds back: 2024, 5 is held as 124, 4.
    shdtBuildTime(p, year, month, day, hour, minute, second, usec);
    // Year 0 asks for a time without a date. The mark is written after the build so that it has
    // the last word on the year.
    if (year == 0)
        p->year = PSH_TIME_NO_DATE;
    rfRowStoreItem(inst, row, column, p);
}

// The caller owns the returned tree and frees it with rfExprFree on the grid's stg, as Parsed
// does. The message is replaced by the next parse, so it has to be read before that.
RF_EXPR_NODE* EvalGrid::parse(const char* text)
{
    RF_EXPR_CONTEXT* ctx = inst->expr_context ? inst->expr_context : rfExprContext(inst);
    ctx->text = text;
    char buffer[RF_EXPR_MESSAGE_SIZE];
    RF_EXPR_NODE* root = rfExprParse(ctx, RF_ANY_ROOT, 0, buffer);
    message = buffer;
    return root;
}

namespace {
/* A parsed root freed at the end of the scope. */
struct Parsed {
    Parsed(EvalGrid& g, const char* text) : g(g), root(g.parse(text)) {}
    // The tree is freed through the grid's storage, so a Parsed must end before its grid does.
    ~Parsed() { rfExprFree(g.inst->stg, root); }
    // Evaluation starts at the expression below the root, which leaves out the constant a root may
    // hold for null. A text that did not parse gives null here.
    const RF_EXPR_NODE* expr() const { return root ? reinterpret_cast<RF_EXPR_ROOT*>(root)->expr : nullptr; }
    EvalGrid& g;
    RF_EXPR_NODE* root;
};
} // namespace

std::optional<double> EvalGrid::number(const char* text, int32_t row)
{
    Parsed p(*this, text);
    RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
    double v = rfExprEvalNumber(p.expr(), &c);
    // The evaluator reports null as a special number; sqrt(-1), for one, comes out as an empty
    // optional.
    if (rfIsNullNumber(v))
        return std::nullopt;
    return v;
}

std::optional<std::string> EvalGrid::string(const char* text, int32_t row)
{
    Parsed p(*this, text);
    RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
    RF_EXPR_STRING* s = rfExprEvalValue(p.expr(), &c);
    if (!s)
        return std::nullopt;
    // Copied before the release, because the characters belong to the counted string.
    std::string r = s->text;
    rfStringRelease(inst, s);
    return r;
}

int EvalGrid::boolean(const char* text, int32_t row)
{
    Parsed p(*this, text);
    // The answer -1 keeps a text that did not parse apart from one that evaluates to false.
    if (!p.root)
        return -1;
    RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
    return rfExprEvalBool(p.expr(), &c);
}

PSH_TIME EvalGrid::datetime(const char* text, int32_t row)
{
    Parsed p(*this, text);
    RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
    // There is no separate null result: a missing date or time is marked inside the value, and
    // timeText prints it as "-".
    return rfExprEvalDateTime(p.expr(), &c);
}

std::string EvalGrid::describe(const char* request)
{
    char* answer = rfDescribeCore(inst, request);
    // The answer is copied before it goes back to the pool, and "<null>" keeps a missing answer
    // distinct from an empty one.
    std::string r = answer ? answer : "<null>";
    rfPoolFree(inst, answer);
    return r;
}

std::string timeText(const PSH_TIME& t)
{
    // Both parts start as "-" and are overwritten when present, so a date alone prints as
    // "2024-05-01 -".
    char date[32] = "-", time[32] = "-";
    if (t.year != PSH_TIME_NO_DATE)
        snprintf(date, sizeof date, "%04d-%02d-%02d", t.year + 1900, t.month + 1, t.day);
    if (t.hour != PSH_TIME_NO_TIME)
        snprintf(time, sizeof time, "%02d:%02d:%02d.%06ld", t.hour, t.minute, t.second, static_cast<long>(t.usec));
    return std::string(date) + " " + time;
}
