/* The values every evaluator shares: the context, string records, the items of column
 * references (kept originals, disk storage through the row operations' fetch), computed-field
 * roots, aggregate result lists, retrieval arguments, and the typed comparison of IN, BETWEEN and
 * CASE. Relies on the grid records and the hook rows of eval.h. */
#include <math.h>
#include <windows.h>
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {

namespace {
/* Computed fields evaluated inside one another at most this deep (a field that names itself
 * through another would otherwise recurse without end), counted per thread: in a word of the
 * thread's block, or (without one left) in a thread-local variable. */
constexpr int kMaxComputeDepth = 64;
thread_local int t_compute_depth = 0;
uint32_t depthWord()
{
    // Runs once per process, so the threads share one word number while each keeps its own value
    // under it. A 0 answer (no word left) is remembered too and sends ComputeDepth to the
    // thread-local counter.
    static const uint32_t word = rfTakeThreadWord();
    return word;
}
} // namespace

// Rows count from 0. Callers add row offsets without checking them, so a negative row or one past
// the end must give null here.
RF_ROW* rowAt(const RF_EVAL_CONTEXT* c, int32_t row)
{
    if (!c || !c->source)
        return nullptr;
    const RF_BUFFER& b = c->source->buffers[RF_PRIMARY];
    if (row < 0 || row >= b.count || !b.rows)
        return nullptr;
    return b.rows[row];
}

// Slot 0 of a row's items holds its header, not a value, which is why column numbers start at 1.
RF_ROW_HEADER* headerOf(const RF_ROW* row)
{
    return row ? reinterpret_cast<RF_ROW_HEADER*>(row->items[0]) : nullptr;
}

RF_LINE_RECORD* lineOf(const RF_EVAL_CONTEXT* c, const RF_ROW* row)
{
    RF_ROW_HEADER* h = headerOf(row);
    if (!h || !h->lines || !c->grid->definition)
        return nullptr;
    uint16_t index = c->grid->definition->line_record_index;
    // A line_record_count of 0 stands for one record: with it, index 0 passes and index 1 gives
    // null.
    if (c->source && index >= (c->source->line_record_count ? c->source->line_record_count : 1))
        return nullptr;
    return h->lines[index];
}

// Leaves one of three states: no such row or column (in_range_ not set), a null value (in_range_
// set, value_ empty), or a fetched value that the destructor gives back.
Item::Item(RF_EVAL_CONTEXT* c, int column, int32_t row, bool original) : grid_(c->grid), column_(column)
{
    RF_ROW* r = rowAt(c, row);
    // A row was found, so c->source is known to be set and can be read here without another test.
    if (!r || column < 1 || column >= c->source->column_limit)
        return;
    in_range_ = true;
    coltype_ = c->source->columns[column].coltype;
    mode_ = c->source->storage_mode;
    RF_ITEM_SLOT slot = r->items[column];
    RF_ROW_HEADER* h = headerOf(r);
    // The current slot stays in use when the row keeps no originals or this column's entry is
    // RF_NO_ORIGINAL.
    if (original && h && h->originals && h->originals[column] != RF_NO_ORIGINAL)
        slot = h->originals[column];
    if (!slot)
        return;
    if (auto fetch = rfEvalHooks().item_fetch)
        value_ = fetch(grid_, column, mode_, slot);
}

// The reference's offset is relative to the context's row: offset -1 on row 0 asks for row -1,
// which rowAt refuses, so the item ends up out of range.
Item::Item(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* colref)
    : Item(c, reinterpret_cast<const RF_EXPR_COLREF*>(colref)->column,
           c->row + reinterpret_cast<const RF_EXPR_COLREF*>(colref)->row_offset,
           reinterpret_cast<const RF_EXPR_COLREF*>(colref)->original != 0)
{
}

// Release gets the same grid, column and storage mode that fetch was given; mode_ is kept for
// this.
Item::~Item()
{
    if (value_)
        if (auto release = rfEvalHooks().item_release)
            release(grid_, column_, mode_, value_);
}

// Finds the expression behind a computed-field reference, remembering the last answer in c->found
// when the context has one.
const RF_EXPR_NODE* computeRoot(const RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* ref)
{
    const char* name = reinterpret_cast<const RF_EXPR_COMPREF*>(ref)->name;
    if (!name || !c->grid->name_index)
        return nullptr;
    RF_COMPUTE_FOUND* found = c->found;
    const uint32_t calls = found ? scriptCallCount() : 0;
    // The name is matched by address, not by text, so another reference to the same field may be
    // looked up again. A changed script call count also drops the answer, since a script may have
    // altered the fields. A null answer is remembered like any other.
    if (found && found->name == name && found->calls == calls)
        return found->expression;
    /* the field's expression: its root's constant (0 for a number) would hide a null value */
    const RF_EXPR_NODE* root = rfComputeExpression(c->grid->name_index, name);
    const RF_EXPR_NODE* expression = root && rfExprIsRoot(root) && rootExpr(root) ? rootExpr(root) : root;
    if (found) {
        found->name = name;
        found->expression = expression;
        found->calls = calls;
    }
    return expression;
}

// Entering always counts, even when ok_ comes out false, so that the destructor can always take
// one off. At depth 63 ok_ is true; at 64 it is false, yet the count still goes to 65.
ComputeDepth::ComputeDepth() : word_(depthWord())
{
    if (word_) {
        const uint32_t depth = rfThreadWord(word_);
        ok_ = depth < kMaxComputeDepth;
        rfSetThreadWord(word_, depth + 1);
    } else {
        ok_ = t_compute_depth < kMaxComputeDepth;
        t_compute_depth++;
    }
}

ComputeDepth::~ComputeDepth()
{
    if (word_)
        rfSetThreadWord(word_, rfThreadWord(word_) - 1);
    else
        t_compute_depth--;
}

namespace {

/* The aggregate list and the results of a scope, for a row (group levels). */
const RF_AGGR_LIST* scopeList(const RF_EVAL_CONTEXT* c, int scope)
{
    RF_INSTANCE* g = c->grid;
    switch (scope) {
    case RF_SCOPE_ALL: return c->source ? c->source->table_aggregates : nullptr;
    case RF_SCOPE_PAGE: return g->page_aggregates;
    case RF_SCOPE_OBJECT: return g->graph_aggregates;
    default: break;
    }
    if (scope < 0)
        return nullptr;
    // Scope n is the group n steps down the list: 0 is the first group, 2 the third. A list that
    // ends sooner gives null.
    RF_GROUP* group = g->groups;
    for (int i = 0; group && i < scope; i++)
        group = group->next;
    return group ? group->aggregates : nullptr;
}

const RF_AGGR_RESULTS* scopeResults(const RF_EVAL_CONTEXT* c, int scope)
{
    switch (scope) {
    case RF_SCOPE_ALL: return c->source ? c->source->table_aggregate_results : nullptr;
    case RF_SCOPE_PAGE: return static_cast<const RF_AGGR_RESULTS*>(c->grid->page_aggregate_results);
    case RF_SCOPE_OBJECT: return static_cast<const RF_AGGR_RESULTS*>(c->grid->object_aggregate_results);
    default: break;
    }
    // Group results hang on the current row's line record, one per level, so the scope must be
    // below group_levels before it indexes them.
    if (scope < 0 || scope >= c->grid->group_levels)
        return nullptr;
    RF_LINE_RECORD* line = lineOf(c, rowAt(c, c->row));
    return line ? static_cast<const RF_AGGR_RESULTS*>(line->aggregates[scope]) : nullptr;
}

} // namespace

// Pending aggregates are recalculated before the results are looked up, so that the entry returned
// is current. While row_stand_in is set, the recalculation is skipped and the existing results are
// used.
void* aggregateEntry(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* ref)
{
    if ((c->grid->state_flags & RF_STATE_AGGR_DIRTY) && !c->grid->row_stand_in)
        if (auto recalc = rfEvalHooks().aggregates_recalc)
            recalc(c->grid);
    auto* r = reinterpret_cast<const RF_EXPR_AGGREF*>(ref);
    // The scope is stored unsigned; the cast brings back the negative ones, such as 0xFFFF to -1,
    // RF_SCOPE_ALL.
    const RF_AGGR_RESULTS* results = scopeResults(c, static_cast<int16_t>(r->scope));
    if (!results || r->slot >= results->count)
        return nullptr;
    return results->entries[r->slot];
}

// Gives the aggregate's expression, where aggregateEntry gives its result; both use the same scope
// and slot.
const RF_EXPR_NODE* aggregateNode(const RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* ref)
{
    auto* r = reinterpret_cast<const RF_EXPR_AGGREF*>(ref);
    const RF_AGGR_LIST* list = scopeList(c, static_cast<int16_t>(r->scope));
    if (!list || r->slot >= list->count)
        return nullptr;
    return list->entries[r->slot];
}

// A result reference takes its type from the aggregate it stands for, so that node has to be found
// first.
RF_EXPR_TYPE valueType(const RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* node)
{
    if (node && (node->code == RF_AGGR_RESULT || node->code == RF_CUMSUM_RESULT)) {
        const RF_EXPR_NODE* aggregate = aggregateNode(c, node);
        return aggregate ? rfExprNodeType(aggregate) : RF_TYPE_UNKNOWN;
    }
    return rfExprNodeType(node);
}

const RF_RETRIEVE_ARG* retrieveArg(const RF_EVAL_CONTEXT* c, int index)
{
    const RF_RETRIEVE_ARGS* args = c->source ? c->source->retrieve_args : nullptr;
    if (!args || index < 0 || index >= args->count)
        return nullptr;
    return &args->entries[index];
}

// Cuts toward zero and clamps, because casting a double outside the range of long is undefined.
// -2.7 gives -2, RF_NULL_NUMBER gives 2147483647 and NaN, the one value unequal to itself, gives
// 0.
long truncLong(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647L;
    if (value <= -2147483648.0)
        return -2147483647L - 1;
    return static_cast<long>(value);
}

int compareBytes(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return strcmp(a, b);
}

// Differs from compareBytes only under a single-byte code page, where the locale's sort order
// decides instead of byte values.
int compareLocale(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return lstrcmpA(a, b);
}

// Every field starts out null and the given type picks the one to fill, so an unsupported type
// yields a value that isNull reports as null. A string result holds a reference that the caller
// gives back through release.
TypedValue evalTyped(const RF_EXPR_NODE* node, RF_EXPR_TYPE type, RF_EVAL_CONTEXT* c)
{
    TypedValue v{type, RF_NULL_NUMBER, nullptr, rfNullDateTime()};
    switch (type) {
    case RF_TYPE_NUMBER: v.number = rfExprEvalNumber(node, c); break;
    case RF_TYPE_STRING: v.string = rfExprEvalValue(node, c); break;
    case RF_TYPE_TIME:
    case RF_TYPE_DATE: v.time = rfExprEvalDateTime(node, c); break;
    default: break;
    }
    return v;
}

bool isNull(const TypedValue& v)
{
    switch (v.type) {
    case RF_TYPE_NUMBER: return rfIsNullNumber(v.number);
    case RF_TYPE_STRING: return !v.string;
    // A time looks only at the time half and a date only at the date half, so a date without a
    // time is not null.
    case RF_TYPE_TIME: return !rfHasTime(v.time);
    case RF_TYPE_DATE: return !rfHasDate(v.time);
    default: return true;
    }
}

// Fits values of every type, as the string is null for the others; clearing it makes a second call
// harmless.
void release(RF_INSTANCE* grid, TypedValue& v)
{
    rfStringRelease(grid, v.string);
    v.string = nullptr;
}

// The type of a decides, so b must have the same one. Test both with isNull first: the string
// branch reads both texts unless the two pointers are equal.
int compareTyped(const TypedValue& a, const TypedValue& b)
{
    switch (a.type) {
    case RF_TYPE_NUMBER: return rfCmpDouble(a.number, b.number);
    case RF_TYPE_STRING: {
        if (a.string == b.string)
            return 0;
        int r = compareBytes(a.string->text, b.string->text);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case RF_TYPE_TIME: return rfCmpTime(&a.time, &b.time);
    case RF_TYPE_DATE: return rfCmpDateTime(&a.time, &b.time);
    default: return 0;
    }
}

} // namespace qw::grid::eval

using namespace qw::grid::eval;

RF_EVAL_CONTEXT rfEvalContext(RF_INSTANCE* grid, int32_t row)
{
    RF_DEFINITION* def = grid ? grid->definition : nullptr;
    /* the rows of a grid that shares another's data are the owner's */
    if (def && def->share_owner && def->share_owner != grid && def->share_owner->definition)
        def = def->share_owner->definition;
    return RF_EVAL_CONTEXT{grid, def, row};
}

// Both markers are set because the date and time halves are tested separately.
PSH_TIME rfNullDateTime()
{
    PSH_TIME t{};
    t.year = PSH_TIME_NO_DATE;
    t.hour = PSH_TIME_NO_TIME;
    return t;
}

// A negative length means text is terminated and gets measured; otherwise exactly length bytes are
// copied and a terminator added. "abc" with -1 takes the record's header plus 4 bytes. Length 0
// makes an empty string, which is not a null value. The caller owns the first reference; null
// means memory ran out.
RF_EXPR_STRING* rfStringNew(RF_INSTANCE* grid, const char* text, long length)
{
    size_t n = length < 0 ? strlen(text) : static_cast<size_t>(length);
    auto* s = static_cast<RF_EXPR_STRING*>(
        qwstg_alc(grid->stg, offsetof(RF_EXPR_STRING, text) + n + 1, grid->stg_pool));
    if (!s)
        return nullptr;
    s->count = 1;
    memcpy(s->text, text, n);
    s->text[n] = 0;
    return s;
}

RF_EXPR_STRING* rfStringRef(RF_EXPR_STRING* string)
{
    if (string)
        string->count++;
    return string;
}

// The last release frees the record into grid's storage context, so pass a grid that uses the
// context it was allocated from.
void rfStringRelease(RF_INSTANCE* grid, RF_EXPR_STRING* string)
{
    if (string && --string->count == 0)
        qwstg_fee(grid->stg, string);
}

double rfDecimalItemToNumber(const void* value)
{
    double d = RF_NULL_NUMBER;
    // A failed conversion answers the null number whatever it left in d.
    return ConvDecToDouble(&d, static_cast<const PSH_DEC*>(value)) ? d : RF_NULL_NUMBER;
}
