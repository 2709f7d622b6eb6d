/* The crosstab computation: the source rows sorted and grouped by the column expressions into
 * column keys, inside each column key by the row expressions into crosstab rows, and the value
 * expressions evaluated over the rows of every cell. The result is one descriptor per result
 * column with one cell per crosstab row (crosstab_work.h). Relies on the expression parser and
 * evaluator and on the object-scope aggregates of the rows. */
#include <float.h>
#include <string.h>
#include <algorithm>
#include "grid/authoring/crosstab_work.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::authoring {

namespace {

/* The progress texts of the passes. */
constexpr unsigned kMsgColumns = 155, kMsgRows = 156;

RF_ROW** sourceRows(CrosstabWork& w) { return w.source->definition->buffers[RF_PRIMARY].rows; }

const RF_EXPR_NODE* operandOf(const RF_EXPR_NODE* root)
{
    return root ? reinterpret_cast<const RF_EXPR_ROOT*>(root)->expr : nullptr;
}

/* A datetime root over a plain reference to a date column. */
bool dateColumnAsDateTime(const RF_EXPR_NODE* root)
{
    const RF_EXPR_NODE* op = operandOf(root);
    return root && root->code == RF_ROOT_DATETIME && op && op->code == RF_COL_DATE &&
           reinterpret_cast<const RF_EXPR_COLREF*>(op)->row_offset == 0;
}

/* The text form of a root at a source row, as the keys use it. */
std::string keyText(CrosstabWork& w, RF_EXPR_NODE* root, int32_t row)
{
    char* text = rfValueToTextAt(w.source, root, row);
    std::string out = text ? text : "";
    if (text)
        qwstg_fee(w.source->stg, text);
    if (dateColumnAsDateTime(root)) {
        /* grouped by the date: the key shows the date alone */
        size_t blank = out.find(' ');
        if (blank != std::string::npos)
            out.resize(blank);
    }
    return out;
}

int compareAt(CrosstabWork& w, const RF_EXPR_NODE* key, RF_ROW* a, RF_ROW* b)
{
    RF_EVAL_CONTEXT c = rfEvalContext(w.source, 0);
    int both_null = 0;
    return static_cast<int16_t>(rfCompareRows(&c, key, a, b, &both_null));
}

/* Equal keys compare equal; a datetime over a date column compares by the date. */
bool sameKey(CrosstabWork& w, RF_EXPR_NODE* key, int32_t a, int32_t b)
{
    if (dateColumnAsDateTime(key))
        return keyText(w, key, a) == keyText(w, key, b);
    return compareAt(w, key, sourceRows(w)[a], sourceRows(w)[b]) == 0;
}

/* For one sort a key that is a plain reference to a source column compares the stored items
 * directly (the sort's direct-comparison codes); the key is itself again afterwards. */
class FastKey {
public:
    FastKey(RF_EXPR_NODE* root, const RF_DEFINITION* definition) : definition_(definition)
    {
        keys_.count = 1;
        keys_.keys[0].root = root;
        keys_.keys[0].descending = 0;
        rfSortKeysFast(&keys_, definition_, 1);
    }
    ~FastKey() { rfSortKeysFast(&keys_, definition_, 0); }
    FastKey(const FastKey&) = delete;
    FastKey& operator=(const FastKey&) = delete;

private:
    RF_SORT_KEYS keys_{};
    const RF_DEFINITION* definition_;
};

/* Sorts the slice by the column (or row) expression of the level. Equal keys keep the order they
 * had, so that the rows of a cell come in the source's order. */
void sortSlice(CrosstabWork& w, bool columns, int level, int32_t start, int32_t count)
{
    RF_EXPR_LISTNODE* list = columns ? w.columns : w.rows;
    FastKey fast(list->items[level], w.source->definition);
    RF_CROSSTAB_SORT_CONTEXT context{w.source, w.source->definition, w.columns, w.rows,
                                     static_cast<int16_t>(columns ? 1 : 0), static_cast<int16_t>(level),
                                     static_cast<int16_t>(columns ? 0 : 1), static_cast<int16_t>(level)};
    RF_ROW** rows = sourceRows(w);
    std::stable_sort(rows + start, rows + start + count,
                     [&](RF_ROW* a, RF_ROW* b) { return rfCrosstabSortCmp(&context, a, b) < 0; });
}

/* The value of a value expression at the row, the object aggregates computed for the cell. */
CrosstabCell evalValue(CrosstabWork& w, RF_EXPR_NODE* root, int32_t row)
{
    CrosstabCell cell;
    RF_EVAL_CONTEXT c = rfEvalContext(w.source, row);
    switch (root->code) {
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER:
        cell.number = rfExprEvalNumber(root, &c);
        cell.null = cell.number == DBL_MAX;
        break;
    case RF_ROOT_DATE:
    case RF_ROOT_DATETIME:
    case RF_ROOT_TIME:
        cell.time = rfExprEvalDateTime(root, &c);
        cell.null = (root->code != RF_ROOT_TIME && cell.time.year == PSH_TIME_NO_DATE) ||
                    (root->code == RF_ROOT_TIME && cell.time.hour == PSH_TIME_NO_TIME);
        break;
    case RF_ROOT_BOOLEAN:
        cell.text = rfExprEvalBool(root, &c) ? "true" : "false";
        cell.null = false;
        break;
    case RF_ROOT_STRING:
    case RF_ROOT_BITMAP: {
        RF_EXPR_STRING* s = rfExprEvalValue(root, &c);
        cell.null = !s;
        if (s)
            cell.text = s->text;
        rfStringRelease(w.source, s);
        break;
    }
    default:
        cell.null = false; /* any other result: an empty text */
        break;
    }
    return cell;
}

/* The descriptors of one column key, keyed at the row. */
void addValueColumns(CrosstabWork& w, int32_t row)
{
    const int levels = w.columns->count;
    RF_EXPR_NODE* deepest = w.columns->items[levels - 1];
    const std::string key = keyText(w, deepest, row);
    for (int i = 0; i < w.value_count; ++i) {
        CrosstabDesc d;
        d.key = key;
        d.root = w.values->items[i]->code;
        d.type = crosstabTypeOf(w.values->items[i]);
        d.template_column = w.row_keys + i + 1;
        for (int j = 0; j < levels; ++j)
            d.levels.push_back(keyText(w, w.columns->items[j], row));
        d.cells.resize(static_cast<size_t>(w.crosstab_rows));
        w.descs.push_back(std::move(d));
    }
}

bool overCapacity(const CrosstabWork& w)
{
    return w.columns->count * w.value_count + static_cast<int>(w.descs.size()) > kCrosstabCapacity;
}

/* Sorts and groups the slice by the column expression of the level. */
void columnPass(CrosstabWork& w, int32_t start, int32_t count, int level)
{
    RF_EXPR_NODE* key = w.columns->items[level];
    const bool deepest = level == w.columns->count - 1;
    sortSlice(w, true, level, start, count);
    int32_t run = start;
    const int32_t end = start + count;
    for (int32_t i = start + 1; i <= end; ++i) {
        if (overCapacity(w)) {
            w.overflow = true;
            return;
        }
        if (i < end && sameKey(w, key, i - 1, i))
            continue;
        const int32_t length = i - run;
        if (deepest) {
            w.group_sizes.push_back(length);
            addValueColumns(w, i - 1);
        } else {
            columnPass(w, run, length, level + 1);
            if (w.overflow)
                return;
            if (!w.descs.empty())
                w.descs.back().group_ends++;
            w.summary_columns += w.aggregate_values;
        }
        run = i;
    }
}

void appendNullCells(CrosstabWork& w)
{
    for (size_t d = static_cast<size_t>(w.row_keys); d < w.descs.size(); ++d)
        w.descs[d].cells.emplace_back();
}

/* The crosstab row of a cell: found by the joined row key, or made. */
int findRow(CrosstabWork& w, int32_t row, bool* made)
{
    std::string key;
    for (int i = 0; i < w.rows->count; ++i) {
        if (i)
            key += '_';
        key += keyText(w, w.rows->items[i], row);
    }
    auto found = w.row_index.find(key);
    *made = found == w.row_index.end();
    if (!*made)
        return found->second;
    const int index = w.crosstab_rows++;
    w.row_index.emplace(key, index);
    appendNullCells(w);
    /* the deepest row key now; the upper ones when their runs close */
    w.descs[static_cast<size_t>(w.row_keys - 1)].cells.push_back(evalValue(w, w.rows->items[w.row_keys - 1], row));
    return index;
}

/* Sorts and groups one column group's slice by the row expression of the level; the number of
 * crosstab rows made. */
int rowPass(CrosstabWork& w, int32_t start, int32_t count, int level)
{
    RF_EXPR_NODE* key = w.rows->items[level];
    const bool deepest = level == w.rows->count - 1;
    sortSlice(w, false, level, start, count);
    int created = 0;
    int32_t run = start;
    const int32_t end = start + count;
    for (int32_t i = start + 1; i <= end; ++i) {
        if (i < end && sameKey(w, key, i - 1, i))
            continue;
        const int32_t last = i - 1;
        if (!deepest) {
            const int made = rowPass(w, run, i - run, level + 1);
            CrosstabCell value = evalValue(w, key, last);
            for (int k = 0; k < made; ++k)
                w.descs[static_cast<size_t>(level)].cells.push_back(value);
            created += made;
        } else {
            rfAggrEvaluate(w.source, &w.cell_object, run, i);
            bool made = false;
            const int target = findRow(w, last, &made);
            const size_t first = static_cast<size_t>((w.current_group - 1) * w.value_count + w.row_keys);
            for (int v = 0; v < w.value_count && first + v < w.descs.size(); ++v)
                w.descs[first + v].cells[static_cast<size_t>(target)] = evalValue(w, w.values->items[v], last);
            created += made ? 1 : 0;
        }
        run = i;
    }
    return created;
}

RF_EXPR_LISTNODE* parseList(RF_INSTANCE* source, const char* text)
{
    if (!text || !*text)
        return nullptr;
    RF_EXPR_CONTEXT* context = source->expr_context ? source->expr_context : rfExprContext(source);
    if (!context)
        return nullptr;
    context->text = text;
    char message[RF_EXPR_MESSAGE_SIZE] = {};
    auto* list = reinterpret_cast<RF_EXPR_LISTNODE*>(rfExprParse(context, RF_EXPR_LIST, 0, message));
    if (list && (list->code != RF_EXPR_LIST || list->count <= 0)) {
        rfExprFree(source->stg, reinterpret_cast<RF_EXPR_NODE*>(list));
        return nullptr;
    }
    return list;
}

}  // namespace

bool crosstabIsAggregate(const char* text)
{
    static const char* const kWords[] = {"sum(", "max(", "min(", "count(", "avg("};
    if (!text || strlen(text) < 6)
        return false;
    for (const char* word : kWords)
        if (strncmp(text, word, strlen(word)) == 0)
            return true;
    return false;
}

std::vector<std::string> crosstabItems(const char* text)
{
    std::vector<std::string> out;
    std::string piece;
    int depth = 0;
    char quote = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const char c = *p;
        if (quote) {
            if (c == '~' && p[1]) {
                piece += c;
                piece += *++p;
                continue;
            }
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            depth++;
        } else if (c == ')') {
            depth--;
        } else if (c == ',' && depth == 0) {
            out.push_back(piece);
            piece.clear();
            continue;
        }
        if (!(piece.empty() && c == ' '))
            piece += c;
    }
    out.push_back(piece);
    /* each item without the blanks after it */
    for (std::string& item : out)
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.pop_back();
    return out;
}

uint16_t crosstabRootOf(RF_INSTANCE* source, const char* text)
{
    RF_EXPR_LISTNODE* list = parseList(source, text);
    if (!list)
        return 0;
    const uint16_t code = list->items[0] ? list->items[0]->code : 0;
    rfExprFree(source->stg, reinterpret_cast<RF_EXPR_NODE*>(list));
    return code;
}

uint8_t crosstabTypeOf(const RF_EXPR_NODE* root)
{
    if (!root)
        return RF_COLTYPE_CHAR;
    switch (root->code) {
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER:
        return RF_COLTYPE_NUMBER;
    case RF_ROOT_DATE:
        return RF_COLTYPE_DATE;
    case RF_ROOT_TIME:
        return RF_COLTYPE_TIME;
    case RF_ROOT_DATETIME:
        return dateColumnAsDateTime(root) ? RF_COLTYPE_DATE : RF_COLTYPE_DATETIME;
    default:
        return RF_COLTYPE_CHAR;
    }
}

int crosstabParse(CrosstabWork& w, RF_INSTANCE* source, const RF_GOB_CROSSTAB* crosstab)
{
    w.source = source;
    rfExprContext(source);
    w.columns = parseList(source, crosstab->columns);
    w.values = parseList(source, crosstab->values);
    w.rows = parseList(source, crosstab->rows);
    if (!w.columns || !w.values || !w.rows)
        return 1;
    w.row_keys = w.rows->count;
    w.value_count = w.values->count;
    for (const std::string& text : crosstabItems(crosstab->values))
        w.aggregate_values += crosstabIsAggregate(text.c_str()) ? 1 : 0;
    for (int i = 0; i < w.row_keys; ++i) {
        CrosstabDesc d;
        d.key = "row_column";
        d.root = w.rows->items[i]->code;
        d.type = crosstabTypeOf(w.rows->items[i]);
        d.template_column = i;
        w.descs.push_back(std::move(d));
    }
    return 0;
}

int crosstabCompute(CrosstabWork& w, RF_INSTANCE* source, const RF_GOB_CROSSTAB* crosstab)
{
    if (crosstabParse(w, source, crosstab) != 0)
        return 1;
    /* the values' aggregates over the rows of each cell: the object-scope slice of the cell */
    w.cell_object.kind = RF_KIND_CROSSTAB;
    w.cell_object.part = &w.cell_part;
    const uint16_t mark = rfObjectAggrMark(source);
    for (int i = 0; i < w.values->count; ++i)
        if (!rfExprRegisterAggregates(source, w.values->items[i]))
            return 1;
    rfObjectAggrSlice(source, &w.cell_object, mark);
    RF_BUFFER& rows = source->definition->buffers[RF_PRIMARY];
    if (rows.count <= 0)
        return 0;
    /* the passes sort the rows in place; the source keeps its own order */
    std::vector<RF_ROW*> order(rows.rows, rows.rows + rows.count);
    rfHotRowsCut(rows, 0);
    if (w.progress)
        rfRaiseErrorString(w.progress, kMsgColumns);
    columnPass(w, 0, rows.count, 0);
    for (size_t d = static_cast<size_t>(w.row_keys); d < w.descs.size(); d += static_cast<size_t>(w.value_count)) {
        std::string key;
        for (const std::string& level : w.descs[d].levels)
            key += level;
        w.column_index.emplace(key, static_cast<int>(d));
    }
    if (w.progress)
        rfRaiseErrorString(w.progress, kMsgRows);
    int32_t start = 0;
    for (size_t g = 0; g < w.group_sizes.size(); ++g) {
        w.current_group = static_cast<int>(g) + 1;
        w.slice_start = start;
        rowPass(w, start, w.group_sizes[g], 0);
        start += w.group_sizes[g];
    }
    std::copy(order.begin(), order.end(), rows.rows);
    return 0;
}

void crosstabComputeEnd(CrosstabWork& w)
{
    if (!w.source)
        return;
    for (RF_EXPR_LISTNODE* list : {w.columns, w.rows, w.values})
        if (list)
            rfExprFree(w.source->stg, reinterpret_cast<RF_EXPR_NODE*>(list));
    w.columns = w.rows = w.values = nullptr;
}

}  // namespace qw::grid::authoring

int QWAPI rfCrosstabSortCmp(void* context, void* row_a, void* row_b)
{
    auto* c = static_cast<const RF_CROSSTAB_SORT_CONTEXT*>(context);
    if (!c || !c->grid || !c->definition)
        return 0;
    const RF_EXPR_LISTNODE* list = c->use_columns ? c->columns : c->use_rows ? c->rows : nullptr;
    const int level = c->use_columns ? c->column_level : c->row_level;
    if (!list || level < 0 || level >= list->count)
        return 0;
    RF_EVAL_CONTEXT e = rfEvalContext(c->grid, 0);
    e.source = c->definition;
    int both_null = 0;
    return static_cast<int16_t>(rfCompareRows(&e, list->items[level], static_cast<RF_ROW*>(row_a),
                                              static_cast<RF_ROW*>(row_b), &both_null));
}
