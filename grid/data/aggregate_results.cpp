/* The results of a grid's aggregates: every aggregate of a scope list is computed over a row range
 * of the primary buffer into a results array that the evaluator reads through the result
 * references (numbers as doubles, texts as string records and dates as PSH_TIME cells, cumulative
 * sums as records of running totals), with DISTINCT sets, the sorted-value kinds (LARGE, SMALL,
 * MEDIAN, MODE), and the recomputation of the all-rows and page results, deferred while redraw is
 * off or the window is hidden.
 * Relies on the evaluators, the typed comparators, the foundation's heap sort, hash tables and
 * sub-pools. */
#include <math.h>
#include <memory>
#include <mbstring.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "grid/data/data.h"
#include "grid/data/hooks.h"

namespace qw::grid::data {
namespace {

/* What a results entry holds; kept in a byte per entry behind the entries. */
enum EntryKind : uint8_t { KIND_NONE = 0, KIND_NUMBER, KIND_STRING, KIND_TIME, KIND_CUMSUM };
/* The value an aggregate reads. */
enum ValueKind { VALUE_NUMBER, VALUE_STRING, VALUE_DATE, VALUE_TIME };

// Decides how a slot is stored and freed, from the aggregate's code alone. Codes 56 to 58 read
// texts, dates or times but store a count, so they are numbers here while valueKind names what
// they read. A code outside the lists gives KIND_NONE, and computeSlots then passes over the slot
// without touching it.
EntryKind entryKind(uint16_t code)
{
    switch (code) {
    case 59:
        return KIND_CUMSUM;
    case 72:
    case 76:
    case 84:
    case 88:
    case 210:
    case 214:
        return KIND_STRING;
    case 73:
    case 74:
    case 77:
    case 78:
    case 85:
    case 86:
    case 89:
    case 90:
    case 211:
    case 212:
    case 215:
    case 216:
        return KIND_TIME;
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 71:
    case 75:
    case 83:
    case 87:
    case 171:
    case 172:
    case 173:
    case 174:
    case 209:
    case 213:
    case 217:
    case 218:
        return KIND_NUMBER;
    default:
        return KIND_NONE;
    }
}

// The input side of entryKind: which evaluator call foldRows and evalAt make, and which null test
// applies. Codes 59, 171 to 174, 217 and 218 have no case and fall to the numeric default.
ValueKind valueKind(uint16_t code)
{
    switch (code) {
    case 56:
    case 72:
    case 76:
    case 84:
    case 88:
    case 210:
    case 214:
        return VALUE_STRING;
    case 57:
    case 73:
    case 77:
    case 85:
    case 89:
    case 211:
    case 215:
        return VALUE_DATE;
    case 58:
    case 74:
    case 78:
    case 86:
    case 90:
    case 212:
    case 216:
        return VALUE_TIME;
    default:
        return VALUE_NUMBER;
    }
}

// Decides which struct sortedValues may read through: codes 209 to 216 are taken as
// RF_EXPR_RANKED, others as RF_EXPR_AGGREGATE. The answer must match how the node was built.
bool isRanked(uint16_t code) { return code >= 209 && code <= 216; }
bool isSorted(uint16_t code) { return isRanked(code) || code == 217 || code == 218; }

// One block holds the header, then count pointers, then count kind bytes. With 8-byte pointers a
// count of 3 needs 27 bytes after the header: 24 for the pointers and 3 for the kinds.
size_t resultsBytes(int count)
{
    return offsetof(RF_AGGR_RESULTS, entries) + (sizeof(void*) + 1) * static_cast<size_t>(count);
}
// The kind bytes start right behind the last pointer, so their place depends on results->count.
// The count must be set before the first call and must not change while the block lives.
uint8_t* kindsOf(RF_AGGR_RESULTS* results)
{
    return reinterpret_cast<uint8_t*>(results->entries + results->count);
}
const uint8_t* kindsOf(const RF_AGGR_RESULTS* results)
{
    return reinterpret_cast<const uint8_t*>(results->entries + results->count);
}

// Empties a slot according to its kind byte: a string loses one reference, a cumulative record one
// use, and a number or time cell is freed outright. Resetting both pointer and kind lets the slot
// be filled again or released twice without harm.
void releaseEntry(RF_INSTANCE* inst, RF_AGGR_RESULTS* results, int i)
{
    void*& entry = results->entries[i];
    uint8_t& kind = kindsOf(results)[i];
    if (entry) {
        if (kind == KIND_STRING) {
            rfStringRelease(inst, static_cast<RF_EXPR_STRING*>(entry));
        } else if (kind == KIND_CUMSUM) {
            // rfAggrResultsCopy lets several results arrays point to one record, so the memory
            // goes only with the last user.
            auto* record = static_cast<RF_CUMSUM_RECORD*>(entry);
            if (--record->use_count <= 0)
                qwstg_fee(inst->stg, record);
        } else {
            qwstg_fee(inst->stg, entry);
        }
    }
    entry = nullptr;
    kind = KIND_NONE;
}

// Returns null when the allocation fails. Zeroing the block gives null entries and, as KIND_NONE
// is 0, valid empty kinds, so releaseEntry can run on a slot that was never filled.
RF_AGGR_RESULTS* newResults(RF_INSTANCE* inst, int count)
{
    auto* results = static_cast<RF_AGGR_RESULTS*>(qwstg_alc(inst->stg, resultsBytes(count), inst->stg_pool));
    if (results) {
        memset(results, 0, resultsBytes(count));
        results->count = static_cast<uint16_t>(count);
    }
    return results;
}

// The test that keeps a row out of an aggregate's count. Dates and times share PSH_TIME, so the
// kind decides which half must be present: a cell with a date but no time is null for VALUE_TIME
// and not for VALUE_DATE.
bool isNull(ValueKind kind, double number, const RF_EXPR_STRING* string, const PSH_TIME& time)
{
    switch (kind) {
    case VALUE_NUMBER:
        return rfIsNullNumber(number);
    case VALUE_STRING:
        return !string;
    case VALUE_DATE:
        return !rfHasDate(time);
    case VALUE_TIME:
        return !rfHasTime(time);
    }
    return true;
}

// Orders texts for string MAX and MIN in foldRows. The sorted kinds go through rfCmpString
// instead, so the two families need not agree on which text is greatest.
int byteCompare(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return strcmp(a, b);
}

/* ---- DISTINCT: the key text of a row, and the set of keys seen in the range. */

/* The text of a value of a node (its type decides), false for a null value. */
bool valueText(const RF_EXPR_NODE* node, RF_EXPR_TYPE type, RF_EVAL_CONTEXT* c, std::string& out)
{
    char buffer[64];
    switch (type) {
    case RF_TYPE_STRING: {
        RF_EXPR_STRING* s = rfExprEvalValue(node, c);
        if (!s)
            return false;
        // The text is appended to what out already holds, because isNew builds one key from
        // several expressions. The reference from the evaluator is given back once the text is
        // copied.
        out += s->text;
        rfStringRelease(c->grid, s);
        return true;
    }
    case RF_TYPE_TIME:
    case RF_TYPE_DATE: {
        PSH_TIME t = rfExprEvalDateTime(node, c);
        // The part that has to be present follows the type, but the key is written from all fields
        // of the cell, date and time alike.
        if (type == RF_TYPE_TIME ? !rfHasTime(t) : !rfHasDate(t))
            return false;
        snprintf(buffer, sizeof buffer, "%d-%u-%u %u:%u:%u.%ld", t.year, t.month, t.day, t.hour, t.minute,
                 t.second, static_cast<long>(t.usec));
        break;
    }
    case RF_TYPE_BOOLEAN:
        snprintf(buffer, sizeof buffer, "%d", rfExprEvalBool(node, c));
        break;
    default: {
        double v = rfExprEvalNumber(node, c);
        if (rfIsNullNumber(v))
            return false;
        // Seventeen significant digits are enough to give two different doubles different texts,
        // so unequal numbers do not fall together as one key.
        snprintf(buffer, sizeof buffer, "%.17g", v);
        break;
    }
    }
    out += buffer;
    return true;
}

// Translates the type number kept in a DISTINCT list entry into the expression type valueText
// switches on. Whatever is not 0, 5 or 6 is evaluated as a number.
RF_EXPR_TYPE distinctEntryType(uint16_t type)
{
    switch (type) {
    case 0:
        return RF_TYPE_STRING;
    case 5:
        return RF_TYPE_TIME;
    case 6:
        return RF_TYPE_DATE;
    default:
        return RF_TYPE_NUMBER;
    }
}

// Lives for one aggregate over one range: foldRows and sortedValues each build their own and ask
// isNew once for each row that is not excluded. The answer depends on the order of the calls,
// since the first row with a key wins and later ones are turned away. Keys and table share a
// private sub-pool that goes with the object.
class DistinctSet {
public:
    // The row count sizes the table, as there can be no more keys than rows. Without a pool no
    // table is made, and isNew copes with a null table.
    DistinctSet(RF_INSTANCE* inst, const RF_DISTINCT_LIST* list, const RF_EXPR_NODE* own, int32_t rows)
        : inst_(inst), list_(list), own_(own)
    {
        pool_ = qwstg_new_pool(inst->stg);
        if (pool_)
            table_ = shhash_new(rfRoundUpStep(rows), nullptr, 1, SHHASH_MODE_TEXT, inst->stg, pool_);
    }
    ~DistinctSet()
    {
        // The table was allocated from the pool, so it has to be deleted before the pool is freed.
        if (table_)
            shhash_delete(table_);
        if (pool_)
            qwstg_free_pool(inst_->stg, pool_);
    }
    // A copy would own the same table and pool, and both destructors would free them.
    DistinctSet(const DistinctSet&) = delete;
    DistinctSet& operator=(const DistinctSet&) = delete;

    /* 1 when the row's key was not seen yet (a null part makes it new without entering it). */
    bool isNew(RF_EVAL_CONTEXT* c)
    {
        std::string key;
        // An empty list means plain DISTINCT: the aggregate's own argument is the key. A null
        // argument is reported as new here, and the caller's own null test then drops the row.
        if (list_->count == 0) {
            if (!valueText(own_, rfExprNodeType(own_), c, key))
                return true;
        } else {
            for (unsigned i = 0; i < list_->count; ++i)
                if (!valueText(list_->entries[i].expr, distinctEntryType(list_->entries[i].type), c, key))
                    return true;
        }
        // Without a table each row passes as new, so the aggregate is computed as if DISTINCT were
        // not given.
        if (!table_)
            return true;
        // The key string ends with this call, so a copy in the pool goes into the table. Copies of
        // repeated keys also stay there until the set is destroyed.
        char* copy = qwstg_strdup(inst_->stg, key.c_str(), pool_);
        return copy && shhash_insert(table_, copy) == SHHASH_INSERTED;
    }

private:
    RF_INSTANCE* inst_;
    const RF_DISTINCT_LIST* list_;
    const RF_EXPR_NODE* own_;
    qwstg_subpool* pool_ = nullptr;
    shhash* table_ = nullptr;
};

// True for an empty row slot and for a row flagged as deleted. The header is read only after the
// null test. Callers skip such a row but keep its position, so row numbers and cumulative slots
// stay aligned.
bool excluded(const RF_EVAL_CONTEXT* c, int32_t row)
{
    RF_ROW* r = c->source->buffers[RF_PRIMARY].rows[row];
    return !r || (rfRowHeader(r)->status() & RF_ROWF_DELETED);
}

/* One computed value before it is stored. */
struct Value {
    // The defaults are nulls, so an aggregate that meets no usable row returns null unless its
    // final step sets a number, as sums and counts do.
    double number = RF_NULL_NUMBER;
    RF_EXPR_STRING* string = nullptr; /* one reference, passed to the results */
    PSH_TIME time = rfNullDateTime();
};

/* ---- the common row loop */

Value foldRows(RF_EVAL_CONTEXT* c, const RF_EXPR_AGGREGATE* node, int32_t first, int32_t end,
               RF_CUMSUM_RECORD* cumulative)
{
    uint16_t code = node->code;
    ValueKind kind = valueKind(code);
    // LAST walks the range backwards and then takes the first value that counts, exactly as FIRST
    // does forwards. For rows 10 to 13 (first 10, end 14) it visits 13, 12, 11, 10 and skips nulls
    // on the way.
    bool descending = code >= 75 && code <= 78; /* LAST */
    std::unique_ptr<DistinctSet> distinct;
    if (node->distinct)
        distinct = std::make_unique<DistinctSet>(c->grid, node->distinct, node->arg, end - first);
    Value result;
    int n = 0;
    double sum = 0, squares = 0, running = 0;
    for (int32_t i = 0; i < end - first; ++i) {
        int32_t r = descending ? end - 1 - i : first + i;
        bool counted = false;
        double number = RF_NULL_NUMBER;
        if (!excluded(c, r)) {
            // The evaluators read the row from the context, so it must be set before the DISTINCT
            // key or the argument is evaluated.
            c->row = r;
            if (!distinct || distinct->isNew(c)) {
                RF_EXPR_STRING* string = nullptr;
                PSH_TIME time = rfNullDateTime();
                if (kind == VALUE_NUMBER)
                    number = rfExprEvalNumber(node->arg, c);
                else if (kind == VALUE_STRING)
                    string = rfExprEvalValue(node->arg, c);
                else
                    time = rfExprEvalDateTime(node->arg, c);
                // n counts only rows that are present, new under DISTINCT and not null; each kind
                // below relies on n == 1 meaning the first such row.
                counted = !isNull(kind, number, string, time);
                if (counted) {
                    ++n;
                    switch (code) {
                    case 71:
                    case 75: /* FIRST, LAST */
                        if (n == 1)
                            result.number = number;
                        break;
                    case 72:
                    case 76:
                        if (n == 1) {
                            // The reference moves to the result. Clearing the local pointer keeps
                            // the release after the switch from dropping it.
                            result.string = string;
                            string = nullptr;
                        }
                        break;
                    case 73:
                    case 74:
                    case 77:
                    case 78:
                        if (n == 1)
                            result.time = time;
                        break;
                    case 83: /* MAX, MIN */
                        if (n == 1 || number > result.number)
                            result.number = number;
                        break;
                    case 87:
                        if (n == 1 || number < result.number)
                            result.number = number;
                        break;
                    case 84:
                    case 88: {
                        // On the first value there is no result string to compare with, so the
                        // comparison is skipped. Later a text replaces the holder only when
                        // strictly greater or smaller, and the old holder's reference is released
                        // before the new one is kept.
                        int order = n == 1 ? 0 : byteCompare(string->text, result.string->text);
                        if (n == 1 || (code == 84 ? order > 0 : order < 0)) {
                            rfStringRelease(c->grid, result.string);
                            result.string = string;
                            string = nullptr;
                        }
                        break;
                    }
                    case 85:
                    case 89:
                    case 86:
                    case 90: {
                        // Codes 85 and 89 compare with rfCmpDateTime, 86 and 90 with rfCmpTime. On
                        // equal values the earlier row's cell stays.
                        int order = n == 1                     ? 0
                                    : code == 85 || code == 89 ? rfCmpDateTime(&time, &result.time)
                                                               : rfCmpTime(&time, &result.time);
                        if (n == 1 || (code == 85 || code == 86 ? order > 0 : order < 0))
                            result.time = time;
                        break;
                    }
                    // The counting kinds pass here too. For codes 56 to 58 number is still the
                    // null number, so the sums mean nothing, which does no harm because their
                    // result is taken from n alone.
                    default:
                        sum += number;
                        squares += number * number;
                        break;
                    }
                }
                rfStringRelease(c->grid, string);
            }
        }
        // Runs for skipped rows as well, so each row of the range gets a total: the values 5,
        // null, 7 give 5, 5, 12. The record must have at least end - first slots, which
        // cumulativeRecord provides.
        if (cumulative) {
            if (counted)
                running += number;
            cumulative->values[r - first] = running;
        }
    }
    switch (code) {
    // A sum over no counted rows is 0, while the average below is null, which also avoids a
    // division by zero.
    case 53:
        result.number = sum;
        break;
    case 54:
        result.number = n ? sum / n : RF_NULL_NUMBER;
        break;
    case 55:
    case 56:
    case 57:
    case 58:
        result.number = n;
        break;
    case 171:
    case 172: {
        if (n == 0)
            break;
        // A single value has no spread. Answering 0 here keeps the divisor n - 1 of code 171 from
        // being zero.
        if (n == 1) {
            result.number = 0;
            break;
        }
        // The deviation comes from the two running sums, without a second pass. For 2, 4, 6: n is
        // 3, sum 12, squares 56, so (168 - 144) / 3 is 8; code 171 divides by 2 and gives 2, code
        // 172 divides by 3 and gives about 1.63.
        double v = (n * squares - sum * sum) / n / (code == 171 ? n - 1.0 : static_cast<double>(n));
        // Rounding can leave a tiny negative value when all numbers are nearly equal, and sqrt
        // would turn that into a NaN.
        result.number = v > 0 ? sqrt(v) : 0;
        break;
    }
    case 173:
    case 174:
        if (n == 0)
            break;
        // The same formula without the root: 2, 4, 6 give 24 / 6 = 4 for code 173 and 24 / 9,
        // about 2.67, for code 174. The cast makes the product of the counts a double, so it
        // cannot overflow an int.
        result.number = n == 1 ? 0
                               : (n * squares - sum * sum) / (code == 173 ? static_cast<double>(n) * (n - 1.0)
                                                                          : static_cast<double>(n) * n);
        break;
    default:
        break;
    }
    return result;
}

/* ---- the sorted-value kinds */

struct Element {
    // Kept with the key because the ranked kinds return another expression, evaluated on this row
    // after sorting.
    int32_t row;
    bool null;
    double number;
    RF_EXPR_STRING* string;
    PSH_TIME time;
};

// Sort callback, also used by MODE to test equality. The user pointer carries the key's type,
// which must be the type the elements were filled with. Nulls come before all values and equal
// each other, so after sorting they form one block at the front.
int QWAPI elementCompare(void* user, void* a, void* b)
{
    auto type = *static_cast<RF_EXPR_TYPE*>(user);
    auto* x = static_cast<Element*>(a);
    auto* y = static_cast<Element*>(b);
    if (x->null || y->null)
        return x->null && y->null ? 0 : x->null ? -1 : 1;
    switch (type) {
    case RF_TYPE_STRING:
        return rfCmpString(x->string->text, y->string->text);
    case RF_TYPE_DATE:
        return rfCmpDateTime(&x->time, &y->time);
    case RF_TYPE_TIME:
        return rfCmpTime(&x->time, &y->time);
    default:
        return rfCmpDouble(x->number, y->number);
    }
}

// Moves the context to the row and leaves it there. A string result carries one reference that the
// caller must store or release.
Value evalAt(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* node, ValueKind kind, int32_t row)
{
    Value v;
    c->row = row;
    if (kind == VALUE_NUMBER)
        v.number = rfExprEvalNumber(node, c);
    else if (kind == VALUE_STRING)
        v.string = rfExprEvalValue(node, c);
    else
        v.time = rfExprEvalDateTime(node, c);
    return v;
}

// Evaluates the key of each row into an element, sorts pointers to the elements, and picks from
// the order. After the sort, nulls fill the places before f and the values follow in ascending
// order up to count. An empty range or an unusable rank returns null values.
Value sortedValues(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* aggregate, int32_t first, int32_t end)
{
    uint16_t code = aggregate->code;
    ValueKind kind = valueKind(code);
    Value none;
    int32_t count = end - first;
    if (c->source->buffers[RF_PRIMARY].count == 0 || count <= 0)
        return none;
    auto* ranked = reinterpret_cast<const RF_EXPR_RANKED*>(aggregate);
    auto* plain = reinterpret_cast<const RF_EXPR_AGGREGATE*>(aggregate);
    const RF_EXPR_NODE* key = isRanked(code) ? ranked->sort : plain->arg;
    const RF_DISTINCT_LIST* distinct_list = isRanked(code) ? ranked->distinct : plain->distinct;
    long n = 0;
    if (isRanked(code)) {
        // The rank may be an expression, and it is evaluated once, on the first row of the range.
        // It is cut towards zero, so 2.9 asks for the 2nd value; a rank below 1 or above the
        // number of rows gives null.
        c->row = first;
        double rank = rfExprEvalNumber(ranked->rank, c);
        if (rfIsNullNumber(rank))
            return none;
        n = static_cast<long>(trunc(rank));
        if (n < 1 || n > count)
            return none;
    }
    // For a key of another type no element is filled, all stay null, and the ranked kinds evaluate
    // the returned expression on the first row.
    RF_EXPR_TYPE type = rfExprNodeType(key);
    bool evaluable = type == RF_TYPE_STRING || type == RF_TYPE_NUMBER || type == RF_TYPE_DATE ||
                     type == RF_TYPE_TIME;
    std::unique_ptr<DistinctSet> distinct;
    if (distinct_list)
        distinct = std::make_unique<DistinctSet>(c->grid, distinct_list, key, count);
    // Sized once and never grown, since order holds pointers into it that a reallocation would
    // leave dangling.
    std::vector<Element> elements(static_cast<size_t>(count));
    std::vector<void*> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Element& e = elements[static_cast<size_t>(i)];
        // Each element starts as null, so rows left out by the continue statements below stay in
        // the array and sort to the front with the real nulls.
        e = Element{first + i, true, RF_NULL_NUMBER, nullptr, rfNullDateTime()};
        order[static_cast<size_t>(i)] = &e;
        if (!evaluable || excluded(c, e.row))
            continue;
        c->row = e.row;
        if (distinct && !distinct->isNew(c))
            continue;
        if (type == RF_TYPE_STRING) {
            e.string = rfExprEvalValue(key, c);
            e.null = !e.string;
        } else if (type == RF_TYPE_NUMBER) {
            e.number = rfExprEvalNumber(key, c);
            e.null = rfIsNullNumber(e.number);
        } else {
            e.time = rfExprEvalDateTime(key, c);
            e.null = type == RF_TYPE_TIME ? !rfHasTime(e.time) : !rfHasDate(e.time);
        }
    }
    sh_hugeheapsort_param_direct(&type, order.data(), count, elementCompare);
    auto at = [&](int32_t i) { return static_cast<const Element*>(order[static_cast<size_t>(i)]); };
    int32_t f = 0;
    while (f < count && at(f)->null)
        ++f;
    // With nothing but nulls f would point past the end. Setting it to 0 keeps at(f) valid, and
    // at(f)->null then tells MEDIAN and MODE that there is no value.
    if (f == count)
        f = 0;
    Value result;
    if (isRanked(code)) {
        // Codes 209 to 212 count back from the end, the others forward from the first value. With
        // 10 rows, 3 of them null, rank 2 takes index 8 in the first case and 2 + 3 - 1 = 4 in the
        // second. The bounds test catches a forward rank pushed past the end by the nulls.
        int32_t index = code <= 212 ? count - n : n + f - 1;
        if (index >= 0 && index < count)
            result = evalAt(c, ranked->returned, kind, evaluable ? at(index)->row : first);
    } else if (code == 217) { /* MEDIAN */
        // m is the number of values behind the nulls. With count 6 and f 2, m is 4 and the median
        // is the mean of places 3 and 4; with count 5 and f 2, m is 3 and place 3 is the middle.
        // If m is 0 the result stays null.
        int32_t m = at(f)->null ? 0 : count - f;
        if (m == 1)
            result.number = at(f)->number;
        else if (m > 1 && m % 2)
            result.number = at(f + m / 2)->number;
        else if (m > 1)
            result.number = (at(f + m / 2 - 1)->number + at(f + m / 2)->number) / 2;
    } else if (!at(f)->null) { /* MODE: the longest run of equal values, the first of equal runs */
        // Sorting has put equal values side by side, so run lengths are enough. For 3, 5, 5, 7, 7
        // the run of 5 is found first, and the strict comparison keeps it against the equally long
        // run of 7.
        int32_t best = 0, best_at = f;
        for (int32_t i = f; i < count;) {
            int32_t j = i + 1;
            while (j < count &&
                   elementCompare(&type, order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]) == 0)
                ++j;
            if (j - i > best) {
                best = j - i;
                best_at = i;
            }
            i = j;
        }
        // If no value occurs twice there is no mode, and the result stays null.
        if (best >= 2)
            result.number = at(best_at)->number;
    }
    // These are the references taken for the keys. A string in result came from its own evaluation
    // in evalAt and is not affected.
    for (Element& e : elements)
        rfStringRelease(c->grid, e.string);
    return result;
}

/* ---- storing one aggregate's result */

void storeResult(RF_INSTANCE* inst, RF_AGGR_RESULTS* results, int i, EntryKind kind, Value& v)
{
    // A slot that keeps its kind keeps its cell, so repeated computations overwrite a number or
    // time in place instead of allocating again.
    if (kindsOf(results)[i] != kind)
        releaseEntry(inst, results, i);
    kindsOf(results)[i] = kind;
    void*& entry = results->entries[i];
    switch (kind) {
    case KIND_NUMBER:
        if (!entry)
            entry = qwstg_alc(inst->stg, sizeof(double), inst->stg_pool);
        // When the allocation fails the slot keeps its kind with a null entry, so whoever reads it
        // must test the pointer.
        if (entry)
            *static_cast<double*>(entry) = v.number;
        break;
    case KIND_STRING:
        // The old text's reference is dropped and the new one taken over. Clearing v.string makes
        // the release that follows in computeSlots harmless.
        rfStringRelease(inst, static_cast<RF_EXPR_STRING*>(entry));
        entry = v.string;
        v.string = nullptr;
        break;
    case KIND_TIME:
        if (!entry)
            entry = qwstg_alc(inst->stg, sizeof(PSH_TIME), inst->stg_pool);
        if (entry)
            *static_cast<PSH_TIME*>(entry) = v.time;
        break;
    default:
        break;
    }
}

/* The cumulative-sum record of the range: the one there when it covers the range, else a new one. */
RF_CUMSUM_RECORD* cumulativeRecord(RF_INSTANCE* inst, RF_AGGR_RESULTS* results, int i, int32_t first, int32_t end)
{
    auto* record = kindsOf(results)[i] == KIND_CUMSUM ? static_cast<RF_CUMSUM_RECORD*>(results->entries[i])
                                                      : nullptr;
    // The same range can be written over in place, since foldRows sets each of its values. For
    // another range the size may differ, so the slot is released and a record allocated.
    if (record && record->first_row == first && record->end_row == end)
        return record;
    releaseEntry(inst, results, i);
    // An empty range still gets a record with room for one value.
    size_t values = static_cast<size_t>(end > first ? end - first : 1);
    record = static_cast<RF_CUMSUM_RECORD*>(
        qwstg_alc(inst->stg, offsetof(RF_CUMSUM_RECORD, values) + sizeof(double) * values, inst->stg_pool));
    if (!record)
        return nullptr;
    record->first_row = first;
    record->end_row = end;
    record->use_count = 1;
    results->entries[i] = record;
    kindsOf(results)[i] = KIND_CUMSUM;
    return record;
}

/* Computes the slots [from, to) of the list into results (made or remade to the list's count). */
RF_AGGR_RESULTS* computeSlots(RF_INSTANCE* inst, const RF_AGGR_LIST* list, RF_AGGR_RESULTS* results, int from,
                              int to, int32_t first, int32_t end)
{
    /* over a row record standing in for the rows (a sort's comparison) nothing is computed */
    if (!list || inst->row_stand_in)
        return results;
    // The kind bytes are located through the count, so an array made for a list of another length
    // is freed and made anew. Callers must therefore store the returned pointer in place of the
    // one they passed.
    if (results && results->count != list->count) {
        rfAggrResultsFree(inst, results);
        results = nullptr;
    }
    if (!results && !(results = newResults(inst, list->count)))
        return nullptr;
    RF_EVAL_CONTEXT c = rfEvalContext(inst, first);
    if (!c.source)
        return results;
    // Limits the range to existing rows, with end exclusive. With 20 rows, -1 to 50 becomes 0 to
    // 20, and 30 to 50 becomes the empty range 30 to 30, so no loop reads outside the buffer.
    int32_t count = c.source->buffers[RF_PRIMARY].count;
    if (first < 0)
        first = 0;
    if (end > count)
        end = count;
    if (end < first)
        end = first;
    int32_t saved_row = c.row;
    // Slots outside the given part keep their earlier results, which lets several objects share
    // one array.
    for (int i = from; i < to && i < list->count; ++i) {
        const RF_EXPR_NODE* node = list->entries[i];
        EntryKind kind = node ? entryKind(node->code) : KIND_NONE;
        if (kind == KIND_NONE)
            continue;
        if (kind == KIND_CUMSUM) {
            // The totals are written straight into the record, so the returned Value is not
            // needed. If no record could be made the slot stays empty.
            if (RF_CUMSUM_RECORD* record = cumulativeRecord(inst, results, i, first, end))
                foldRows(&c, reinterpret_cast<const RF_EXPR_AGGREGATE*>(node), first, end, record);
            continue;
        }
        Value v = isSorted(node->code)
                      ? sortedValues(&c, node, first, end)
                      : foldRows(&c, reinterpret_cast<const RF_EXPR_AGGREGATE*>(node), first, end, nullptr);
        storeResult(inst, results, i, kind, v);
        // After a string was stored this pointer is already null; it only releases a text that
        // storeResult did not take.
        rfStringRelease(inst, v.string);
    }
    c.row = saved_row;
    return results;
}

bool deferred(RF_INSTANCE* inst)
{
    if (inst->row_stand_in) {
        inst->state_flags |= RF_STATE_AGGR_DIRTY;
        return true;
    }
    if (inst->state_flags & RF_STATE_AGGR_IMMEDIATE)
        return false;
    if ((inst->state_flags & RF_STATE_REDRAW_OFF) || (inst->hwnd && !IsWindowVisible(inst->hwnd))) {
        inst->state_flags |= RF_STATE_AGGR_DIRTY;
        return true;
    }
    return false;
}

// Table aggregates and their results belong to this definition, the one the evaluation context
// reads its rows from, so they are looked up here and not through inst->definition.
RF_DEFINITION* rowSource(RF_INSTANCE* inst) { return rfEvalContext(inst, 0).source; }

bool hasTableOrPage(RF_INSTANCE* inst)
{
    RF_DEFINITION* source = rowSource(inst);
    return (source && source->table_aggregates) || inst->page_aggregates;
}

void computePage(RF_INSTANCE* inst)
{
    if (!inst->page_aggregates || !inst->definition)
        return;
    const RF_DEFINITION* def = inst->definition;
    int32_t first = def->first_visible_row, last = def->last_visible_row;
    if (last < 0)
        first = last = -1; /* no last row on the page: an empty range */
    // last_visible_row is inclusive and the range end is not, hence the + 1: visible rows 20 to 39
    // become 20 to 40. With no last row, -1 and -1 become 0 and 0, so the aggregates are computed
    // over nothing and old values do not linger.
    inst->page_aggregate_results = computeSlots(inst, inst->page_aggregates,
                                                static_cast<RF_AGGR_RESULTS*>(inst->page_aggregate_results), 0,
                                                inst->page_aggregates->count, first < 0 ? 0 : first, last + 1);
}

// Does not ask deferred() itself. Apart from rfAggrRecalcTableNow, the callers have done so before
// they come here.
void computeTableAndPage(RF_INSTANCE* inst)
{
    if (inst->row_stand_in)
        return; /* still dirty: computed at the next read over the rows themselves */
    rfAggrDirtyClear(inst);
    rfAggrComputeTable(inst);
    computePage(inst);
}

}  // namespace
}  // namespace qw::grid::data

using namespace qw::grid::data;

void rfAggrResultsFree(RF_INSTANCE* inst, RF_AGGR_RESULTS* results)
{
    if (!results)
        return;
    // The kinds that say how to release each entry are in the same block, so the entries go first.
    // The pointer is invalid afterwards and callers must clear or replace theirs.
    for (int i = 0; i < results->count; ++i)
        releaseEntry(inst, results, i);
    qwstg_fee(inst->stg, results);
}

// Gives target its own number and time cells but shares strings and cumulative records by
// reference. The target may start as null. Returns 0 only when the array itself cannot be made; a
// cell that cannot be allocated is left null and the copy still returns 1.
int rfAggrResultsCopy(RF_INSTANCE* inst, const RF_AGGR_RESULTS* from, RF_AGGR_RESULTS** target)
{
    RF_AGGR_RESULTS* to = *target;
    if (to && to->count != from->count) {
        rfAggrResultsFree(inst, to);
        to = *target = nullptr;
    }
    if (!to && !(to = *target = newResults(inst, from->count)))
        return 0;
    for (int i = 0; i < from->count; ++i) {
        uint8_t kind = kindsOf(from)[i];
        void* entry = from->entries[i];
        // Number and time cells of the same kind are reused. Strings and records are let go first
        // because their pointer is replaced; if both arrays hold the same one, the source's
        // reference keeps it alive.
        if (kindsOf(to)[i] != kind || kind == KIND_STRING || kind == KIND_CUMSUM)
            releaseEntry(inst, to, i);
        kindsOf(to)[i] = kind;
        if (!entry)
            continue;
        switch (kind) {
        case KIND_NUMBER:
        case KIND_TIME: {
            size_t size = kind == KIND_NUMBER ? sizeof(double) : sizeof(PSH_TIME);
            if (!to->entries[i])
                to->entries[i] = qwstg_alc(inst->stg, size, inst->stg_pool);
            if (to->entries[i])
                memcpy(to->entries[i], entry, size);
            break;
        }
        case KIND_STRING:
            to->entries[i] = rfStringRef(static_cast<RF_EXPR_STRING*>(entry));
            break;
        case KIND_CUMSUM:
            static_cast<RF_CUMSUM_RECORD*>(entry)->use_count++;
            to->entries[i] = entry;
            break;
        default:
            break;
        }
    }
    return 1;
}

// Computes a whole list over a range given with an exclusive end. The result can be another block
// than the one passed in, or null, so the caller must keep the return value.
RF_AGGR_RESULTS* rfAggrComputeList(RF_INSTANCE* inst, const RF_AGGR_LIST* list, RF_AGGR_RESULTS* results,
                                   int32_t first, int32_t end)
{
    if (!inst || !list)
        return results;
    return computeSlots(inst, list, results, 0, list->count, first, end);
}

// Recomputes only the part of the object-scope list that belongs to this object. All objects share
// object_aggregate_results, so the parts of the others stay as they are. Kinds other than graph,
// OLE and crosstab return without computing.
void rfAggrEvaluate(RF_INSTANCE* inst, RF_GOB* object, int32_t first_row, int32_t end_row)
{
    if (!inst || !object || !object->part || !inst->graph_aggregates)
        return;
    int from = 0, to = 0;
    if (object->kind == RF_KIND_GRAPH) {
        auto* graph = static_cast<const RF_GOB_GRAPH*>(object->part);
        from = graph->aggr_first;
        to = graph->aggr_last;
    } else if (object->kind == RF_KIND_OLE) {
        /* an OLE object without a recorded slice evaluates every object-scope aggregate */
        auto* ole = static_cast<const RF_GOB_OLE*>(object->part);
        from = ole->aggr_first;
        to = ole->aggr_last > ole->aggr_first ? ole->aggr_last : inst->graph_aggregates->count;
    } else if (object->kind == RF_KIND_CROSSTAB) {
        auto* crosstab = static_cast<const RF_GOB_CROSSTAB*>(object->part);
        from = crosstab->aggr_first;
        to = crosstab->aggr_last;
    } else {
        return;
    }
    inst->object_aggregate_results = computeSlots(inst, inst->graph_aggregates,
                                                  static_cast<RF_AGGR_RESULTS*>(inst->object_aggregate_results),
                                                  from, to, first_row, end_row);
}

void rfAggrComputeTable(RF_INSTANCE* inst)
{
    RF_DEFINITION* source = inst ? rowSource(inst) : nullptr;
    if (!source || !source->table_aggregates)
        return;
    // The results are kept on the row source, next to the list they belong to, and cover its whole
    // primary buffer.
    source->table_aggregate_results = computeSlots(inst, source->table_aggregates, source->table_aggregate_results,
                                                   0, source->table_aggregates->count, 0,
                                                   source->buffers[RF_PRIMARY].count);
}

void rfAggrRecalcTable(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition || !hasTableOrPage(inst) || deferred(inst))
        return;
    rfAggrDirtyClear(inst);
    rfAggrComputeTable(inst);
}

void rfAggrRecalcTableNow(RF_INSTANCE* inst)
{
    if (inst && inst->definition)
        computeTableAndPage(inst);
}

// Refreshes the page results alone, for a change of the visible rows that leaves the table's
// values as they were.
void rfAggrRecalcRange(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition || !inst->page_aggregates || deferred(inst))
        return;
    rfAggrDirtyClear(inst);
    computePage(inst);
}

void rfAggrRecalcTableAndPage(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition || !hasTableOrPage(inst) || deferred(inst))
        return;
    computeTableAndPage(inst);
}

static bool groupsHaveAggregates(const RF_INSTANCE* inst)
{
    for (const RF_GROUP* g = inst->groups; g; g = g->next)
        if (g->aggregates)
            return true;
    return false;
}

// Unlike rfAfterItemChange it regroups whenever there are groups, with or without group
// aggregates. When deferred() says yes the regrouping is left out as well, not just the
// aggregates.
void rfAggrRecalcAfterModify(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition || deferred(inst))
        return;
    computeTableAndPage(inst);
    if (inst->groups) {
        const auto& hooks = rfDataHooks();
        // Pages are laid out from the new groups, row positions follow the pages, and the scroll
        // bars come last. Each hook may be absent and is tested first.
        rfRegroup(inst);
        if (hooks.layout_pages)
            hooks.layout_pages(inst, 0);
        if (hooks.update_row_positions)
            hooks.update_row_positions(inst);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(inst);
    }
}

// Neither the row nor the item is used: each change recomputes the table and page results in full.
void rfAfterItemChange(RF_INSTANCE* inst, int32_t, int)
{
    if (!inst || !inst->definition || (!hasTableOrPage(inst) && !inst->groups) || deferred(inst))
        return;
    computeTableAndPage(inst);
    // Without group aggregates the regrouping, layout and repaint below are skipped, which keeps a
    // simple edit cheap.
    if (!groupsHaveAggregates(inst))
        return;
    const auto& hooks = rfDataHooks();
    rfRegroup(inst);
    if (hooks.layout_pages)
        hooks.layout_pages(inst, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(inst);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(inst);
    // When the page starts at the first row, or has none, the scroll offset returns to the top;
    // otherwise the user's position is kept across the new layout.
    inst->vscroll_y = inst->definition->first_visible_row > 0 ? inst->vscroll_y : 0;
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(inst, nullptr, 1);
}
