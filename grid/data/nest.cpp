/* Nested reports: the child grids that report objects show inside the rows of their parent. One
 * child grid serves a report object for every parent row; each row keeps the child's rows for it
 * in a child record of its line record's nest record, which an access (rfNestResolve ...
 * rfNestRelease) swaps into the child's definition and back. The top grid of a nesting keeps the
 * list of every child record and child grid, and frees them when it goes.
 * Relies on the row buffers (rows.cpp), retrieve (retrieve.cpp), evaluation for the arguments
 * taken from the parent row, and the load of a child definition by name, a row of the data hooks
 * that qwrfeng's wiring fills from the storage loaders. */
#include <stdio.h>
#include <algorithm>
#include <string.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/data/hooks.h"
#include "grid/expr/eval/eval.h"

namespace qw::grid::data {

/* The child's rows, results and state for one parent row and report object. */
struct NestChild {
    RF_INSTANCE* child;
    RF_INSTANCE* top; /* the top grid of the nesting, which lists the record */
    RF_BUFFER buffers[RF_BUFFER_COUNT];
    int32_t parent_row;
    RF_AGGR_RESULTS* aggregates;
    uint16_t filter_changed;
    RF_GOB* report;
    int32_t layout[RF_NEST_LAYOUT_WORDS];
    uint16_t band_kind;
    uint16_t flags; /* RF_NESTF_* */
};

/* A row's child records of one band kind, by the report object's number within the band. */
struct NestList {
    std::vector<NestChild*> entries;
};

/* The nest record of a row: one child list per band kind (slot 7 stays empty). */
constexpr int kNestSlots = 9;
struct NestRecord {
    NestList* slots[kNestSlots];
};

/* The nested context: a child's place in its nesting and, in the top grid, the records of all. */
struct NestContext {
    RF_INSTANCE* top = nullptr;
    RF_INSTANCE* parent = nullptr;
    RF_GOB* report = nullptr;
    std::string name;        /* the child definition's name */
    int32_t loaded_row = -1; /* the parent row whose record is loaded */
    NestChild* loaded = nullptr;
    uint16_t access = 0;
    uint16_t flags = 0; /* RF_NESTC_* */
    /* top grid only */
    std::vector<NestChild*> records;
    std::vector<RF_INSTANCE*> children;
    std::unordered_map<RF_GOB*, NestChild*> last_served;
};

constexpr uint16_t kRefusingFlags = RF_NESTF_CROSSTAB_ARGS | RF_NESTF_LOAD_FAILED | RF_NESTF_NO_CRITERIA;

/* The slot of a band kind (-1: none). */
int slotOfBand(const RF_BAND* band)
{
    if (!band)
        return -1;
    switch (band->kind) {
    case RF_BAND_DETAIL: return 0;
    case RF_BAND_HEADER: return 1;
    case RF_BAND_FOOTER: return 2;
    case RF_BAND_GROUP_HEADER: return 3;
    case RF_BAND_GROUP_TRAILER: return 4;
    case RF_BAND_FOREGROUND: return 5;
    case RF_BAND_BACKGROUND: return 6;
    case RF_BAND_SUMMARY: return 8;
    default: return -1;
    }
}

/* The band kind code of a child record (detail 1, header 2, footer 3, summary 4, group header 5,
 * group trailer 6, background 7, foreground 8). */
uint16_t bandKindCode(int slot)
{
    static constexpr uint16_t kCodes[kNestSlots] = {1, 2, 3, 5, 6, 8, 7, 0, 4};
    return slot >= 0 && slot < kNestSlots ? kCodes[slot] : 0;
}

NestContext* contextOf(const RF_INSTANCE* grid) { return grid ? static_cast<NestContext*>(grid->nested_context) : nullptr; }

RF_INSTANCE* topOf(RF_INSTANCE* grid)
{
    NestContext* c = rfIsNestedChild(grid) ? contextOf(grid) : nullptr;
    return c && c->top ? c->top : grid;
}

/* The top grid's context, made on first use. */
NestContext* topContext(RF_INSTANCE* top)
{
    if (!top->nested_context) {
        auto* c = new NestContext;
        c->top = top;
        top->nested_context = c;
    }
    return contextOf(top);
}

RF_LINE_RECORD* lineOfRow(RF_INSTANCE* grid, int32_t row)
{
    RF_BUFFER* buf = rfBuffer(rfDataOwner(grid), RF_PRIMARY);
    if (!buf || row < 0 || row >= buf->count || !buf->rows[row])
        return nullptr;
    RF_ROW_HEADER* h = rfRowHeader(buf->rows[row]);
    return h && h->lines ? h->lines[grid->definition->line_record_index] : nullptr;
}

/* The slot's child record of a row and report object; made when asked. */
NestChild* childRecord(RF_INSTANCE* grid, int32_t row, RF_GOB* object, bool make)
{
    int slot = slotOfBand(object ? object->band : nullptr);
    RF_LINE_RECORD* line = lineOfRow(grid, row);
    if (slot < 0 || !line || object->band_number == 0)
        return nullptr;
    auto* record = static_cast<NestRecord*>(line->nest);
    if (!record) {
        if (!make)
            return nullptr;
        record = new NestRecord{};
        line->nest = record;
    }
    NestList*& list = record->slots[slot];
    if (!list) {
        if (!make)
            return nullptr;
        list = new NestList;
    }
    size_t index = object->band_number - 1u;
    if (index >= list->entries.size()) {
        if (!make)
            return nullptr;
        list->entries.resize(index + 1, nullptr);
    }
    NestChild*& entry = list->entries[index];
    if (!entry && make) {
        entry = new NestChild{};
        entry->parent_row = row;
        entry->band_kind = bandKindCode(slot);
    }
    return entry;
}

/* Swaps a record's rows into its child (the child holds no record's rows). */
void loadRecord(RF_INSTANCE* child, NestChild* record)
{
    RF_DEFINITION* def = child->definition;
    for (int b = 0; b < RF_BUFFER_COUNT; ++b)
        def->buffers[b] = record->buffers[b];
    def->table_aggregate_results = record->aggregates;
    def->filter_changed = record->filter_changed;
    NestContext* c = contextOf(child);
    c->loaded = record;
    c->loaded_row = record->parent_row;
}

/* Writes the child's rows back into the record that is loaded. */
void storeRecord(RF_INSTANCE* child)
{
    NestContext* c = contextOf(child);
    if (!c || !c->loaded)
        return;
    RF_DEFINITION* def = child->definition;
    for (int b = 0; b < RF_BUFFER_COUNT; ++b)
        c->loaded->buffers[b] = def->buffers[b];
    c->loaded->aggregates = def->table_aggregate_results;
    c->loaded->filter_changed = def->filter_changed;
}

/* Takes the rows out of the child again; they stay the record's. */
void clearLoaded(RF_INSTANCE* child)
{
    RF_DEFINITION* def = child->definition;
    for (RF_BUFFER& b : def->buffers)
        b = RF_BUFFER{};
    def->table_aggregate_results = nullptr;
    def->filter_changed = 0;
    contextOf(child)->loaded = nullptr;
}

/* Frees the rows a record holds (with its nested children's records); the record stays. */
void freeRows(NestChild* record)
{
    RF_INSTANCE* child = record->child;
    if (child && rfIsInstance(child)) {
        NestContext* c = contextOf(child);
        bool other = c->loaded && c->loaded != record;
        NestChild* kept = c->loaded;
        if (other)
            storeRecord(child);
        loadRecord(child, record);
        rfDiscardAllRows(child, 0);
        rfAggrResultsFree(child, child->definition->table_aggregate_results);
        clearLoaded(child);
        if (other)
            loadRecord(child, kept);
    }
    for (RF_BUFFER& b : record->buffers)
        b = RF_BUFFER{};
    record->aggregates = nullptr;
    record->filter_changed = 0;
}

/* Takes a record out of its top grid's lists. */
void unlist(NestChild* record)
{
    /* a refused record has no child but may still be the one that last served its object */
    if (record->top && rfIsInstance(record->top))
        if (NestContext* t = contextOf(record->top)) {
            std::erase(t->records, record);
            for (auto& [object, served] : t->last_served)
                if (served == record)
                    served = nullptr;
        }
}

/* Frees a record's rows (with its nested children's records) and the record. */
void freeRecord(NestChild* record)
{
    freeRows(record);
    unlist(record);
    delete record;
}

/* Empties the row's slot of the report object; the list loses its empty tail, the nest record
 * goes with its last list. The other report objects keep their slots: they are found by number. */
void dropEntry(RF_INSTANCE* grid, int32_t row, RF_GOB* object)
{
    const int slot = slotOfBand(object->band);
    RF_LINE_RECORD* line = lineOfRow(grid, row);
    auto* record = line ? static_cast<NestRecord*>(line->nest) : nullptr;
    NestList* list = record && slot >= 0 ? record->slots[slot] : nullptr;
    const size_t index = object->band_number - 1u;
    if (!list || index >= list->entries.size())
        return;
    list->entries[index] = nullptr;
    while (!list->entries.empty() && !list->entries.back())
        list->entries.pop_back();
    if (!list->entries.empty())
        return;
    delete list;
    record->slots[slot] = nullptr;
    for (NestList* other : record->slots)
        if (other)
            return;
    delete record;
    line->nest = nullptr;
}

/* The chain of a child up to the top: the report numbers and the parent rows, innermost first. */
bool chainOf(RF_INSTANCE* child, std::vector<unsigned>& numbers, std::vector<unsigned long>& rows)
{
    for (RF_INSTANCE* g = child; rfIsNestedChild(g) && contextOf(g); g = contextOf(g)->parent) {
        NestContext* c = contextOf(g);
        auto* report = c->report ? static_cast<RF_GOB_REPORT*>(c->report->part) : nullptr;
        numbers.push_back(report ? static_cast<unsigned>(report->report_number) : 0u);
        rows.push_back(static_cast<unsigned long>(c->loaded_row + 1));
        if (numbers.size() > 1000)
            return false;
    }
    return !numbers.empty();
}

char* joinedName(RF_INSTANCE* child, bool long_form)
{
    std::vector<unsigned> numbers;
    std::vector<unsigned long> rows;
    if (!chainOf(child, numbers, rows))
        return nullptr;
    std::string text;
    char part[24];
    for (size_t i = numbers.size(); i-- > 0;) {
        if (long_form)
            snprintf(part, sizeof part, text.empty() ? "%lu" : "_%lu", rows[i]);
        else
            snprintf(part, sizeof part, text.empty() ? "%u" : "_%u", numbers[i]);
        text += part;
    }
    return qwstg_strdup(child->stg, text.c_str(), child->stg_pool);
}

/* Shows a nesting error naming the child definition (unless prompts are off). */
void nestMessage(RF_INSTANCE* parent, uint16_t number, const char* name)
{
    if (number == 0 || (parent->view_flags2 & RF_VIEW2_NO_DIALOGS))
        return;
    char* text = name ? rfLoadMessageText(parent->stg, parent->stg_pool, number, nullptr, name)
                      : rfLoadMessageText(parent->stg, parent->stg_pool, number, nullptr);
    rfShowGridMessage(parent, text, RF_MSG_CAPTION);
    if (text)
        qwstg_fee(parent->stg, text);
}

/* Whether name is the definition of the parent or of one of its ancestors (recursion). */
bool onChain(RF_INSTANCE* parent, const char* name)
{
    for (RF_INSTANCE* g = parent; g; g = rfIsNestedChild(g) && contextOf(g) ? contextOf(g)->parent : nullptr) {
        if (rfIsNestedChild(g)) {
            if (_stricmp(contextOf(g)->name.c_str(), name) == 0)
                return true;
        } else if (g->object_name && _stricmp(g->object_name, name) == 0)
            return true;
    }
    return false;
}

/* Whether a value of the node's type may stand for an argument of the declared kind; a node whose
 * type is not fixed passes. */
bool argumentKindMatches(const RF_EXPR_NODE* node, int declared)
{
    const RF_EXPR_TYPE type = rfExprNodeType(node);
    if (type == RF_TYPE_UNKNOWN)
        return true;
    switch (declared) {
    case RF_ARG_TYPE_STRING: return type == RF_TYPE_STRING;
    case RF_ARG_TYPE_NUMBER: return type == RF_TYPE_NUMBER;
    /* a date value declared as a datetime counts as a datetime */
    case RF_ARG_TYPE_DATE:
    case RF_ARG_TYPE_DATETIME: return type == RF_TYPE_DATE;
    case RF_ARG_TYPE_TIME: return type == RF_TYPE_TIME;
    default: return true;
    }
}

/* The retrieval arguments of the child from the report object's expressions on the parent row.
 * Answers false when they do not match the child's declarations (the message is shown; the
 * child is not retrieved); *args is null when the child declares none. */
bool argumentsFromRow(RF_INSTANCE* parent, RF_GOB_REPORT* report, int32_t row, RF_INSTANCE* child,
                      RF_RETRIEVE_ARGS** args)
{
    *args = nullptr;
    const RF_ARG_LIST* declared = child->definition->args;
    if (!declared || declared->count == 0)
        return true;
    *args = rfNestArgumentValues(parent, row, declared, report->nest_arguments, child);
    return *args != nullptr;
}

} // namespace

RF_RETRIEVE_ARGS* rfNestArgumentValues(RF_INSTANCE* grid, int32_t row, const RF_ARG_LIST* declared,
                                       const RF_EXPR_NODE* values, RF_INSTANCE* owner)
{
    const auto* list = values && values->code == RF_EXPR_LIST ? reinterpret_cast<const RF_EXPR_LISTNODE*>(values)
                                                             : nullptr;
    const int count = declared ? declared->count : 0;
    const int given = list ? list->count : 0;
    RF_RETRIEVE_ARGS* args = nullptr;
    bool ok = count == given && count > 0;
    if (ok) {
        const size_t size = 2 + sizeof(RF_RETRIEVE_ARG) * static_cast<size_t>(count);
        args = static_cast<RF_RETRIEVE_ARGS*>(qwstg_alc(owner->stg, size, owner->stg_pool));
        ok = args != nullptr;
        if (args)
            memset(args, 0, size);
    }
    RF_EVAL_CONTEXT context = rfEvalContext(grid, row);
    for (int i = 0; ok && i < count; ++i) {
        const RF_ARG_DECL& d = rfArgEntries(declared)[i];
        const RF_EXPR_NODE* item = list->items[i];
        RF_RETRIEVE_ARG& a = args->entries[i];
        a.type = static_cast<uint8_t>(d.type);
        a.elements = RF_RETRIEVE_SINGLE;
        args->count = static_cast<uint16_t>(i + 1);
        if (d.array || d.type == RF_ARG_TYPE_STRING) {
            RF_EXPR_STRING* text = rfExprEvalValue(item, &context);
            if (d.array) {
                /* an array comes as its text, split as a typed one would be */
                ok = text != nullptr;
                if (ok) {
                    std::vector<RF_ARG_PROMPT_ENTRY> entries(static_cast<size_t>(count));
                    entries[static_cast<size_t>(i)] = {d.name, text->text, 1, static_cast<int16_t>(d.type)};
                    RF_ARG_PROMPT prompt{owner, static_cast<int16_t>(count), entries.data()};
                    rfParseArgText(&prompt, args, i);
                    a.type = static_cast<uint8_t>(d.type);
                }
            } else {
                ok = qw::grid::data::argumentKindMatches(item, d.type);
                if (ok && text)
                    a.value = qwstg_strdup(owner->stg, text->text, owner->stg_pool);
            }
            rfStringRelease(grid, text);
            continue;
        }
        ok = qw::grid::data::argumentKindMatches(item, d.type);
        if (!ok)
            break;
        if (d.type == RF_ARG_TYPE_NUMBER) {
            const double v = rfExprEvalNumber(item, &context);
            if (!rfIsNullNumber(v) && (a.value = qwstg_alc(owner->stg, sizeof(double), owner->stg_pool)))
                memcpy(a.value, &v, sizeof v);
        } else if (d.type == RF_ARG_TYPE_DATE || d.type == RF_ARG_TYPE_DATETIME || d.type == RF_ARG_TYPE_TIME) {
            const PSH_TIME t = rfExprEvalDateTime(item, &context);
            if ((rfHasDate(t) || rfHasTime(t)) && (a.value = qwstg_alc(owner->stg, sizeof t, owner->stg_pool)))
                memcpy(a.value, &t, sizeof t);
        }
    }
    if (ok)
        return args;
    if (args)
        rfRetrieveArgsFree(owner, args);
    qw::grid::data::nestMessage(grid, RF_MSG_NEST_ARGUMENTS, nullptr);
    return nullptr;
}

namespace qw::grid::data {

/* Fills a record's child with its rows for the parent row: loaded from the top grid's kept
 * nested data, or retrieved with the arguments of the row. */
void fillChild(RF_INSTANCE* parent, RF_GOB* object, int32_t row, NestChild* record)
{
    RF_INSTANCE* child = record->child;
    auto* report = static_cast<RF_GOB_REPORT*>(object->part);
    RF_INSTANCE* top = topOf(parent);
    if (record->flags & RF_NESTF_NO_RETRIEVE)
        return;
    RF_RETRIEVE_ARGS* args = nullptr;
    if (!argumentsFromRow(parent, report, row, child, &args))
        return;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    long loaded = 0;
    if (hooks.load_nested_rows) {
        char* name = joinedName(child, false);
        char* long_name = rfNestDepth(child) > 1 ? joinedName(child, true) : nullptr;
        loaded = hooks.load_nested_rows(top, child, name, long_name, report->report_number, row);
        rfPoolFree(child, name);
        rfPoolFree(child, long_name);
    }
    if (loaded <= 0) {
        /* the child retrieves through the top grid's session: the one its retrieve is using
         * (its own connection too, kept open while the rows are laid out), else the
         * application's transaction */
        RF_DEFINITION* def = child->definition;
        const RF_DEFINITION* top_def = top->definition;
        /* without one the top grid asks its owner for a transaction */
        if (!top_def->session_in_use && !top_def->app_session) {
            rfNotifyAfterEvent(top, RFN_TRANSACTION_REQUEST);
            if (!rfIsInstance(top) || !rfIsInstance(child))
                return;
            top_def = top->definition;
        }
        def->app_session = top_def->session_in_use ? top_def->session_in_use : top_def->app_session;
        rfRetrieveCore(child, 0, args);
        def->app_session = nullptr;
    }
    rfRetrieveArgsFree(child, args);
}

/* Gives the record's child copies of the rows another parent row's child was given (a child
 * whose rows are copied, not retrieved, starts every parent row with the same rows). 0 when
 * memory ran out part-way (the rows made so far stay). */
int copyRows(RF_INSTANCE* child, const NestChild* from)
{
    RF_DEFINITION* def = child->definition;
    const RF_BUFFER& source = from->buffers[RF_PRIMARY];
    int ok = 1;
    for (int32_t r = 0; ok && r < source.count; ++r) {
        ok = rfRowStoreItem(child, r, 1, nullptr) &&
             rfRowCopyValues(child, def->buffers[RF_PRIMARY].rows, r, child, source.rows, r);
    }
    rfAggrRecalcTableNow(child);
    if (child->groups)
        rfRegroup(child);
    return ok;
}

/* Whether a select takes no criteria: a union, or a select nested in it. */
bool selectRefusesCriteria(const char* select)
{
    if (!select)
        return false;
    if (rfFindKeyword(select, "union") >= 0)
        return true;
    const long first = rfFindKeyword(select, "select");
    return first >= 0 && rfFindKeyword(select + first + 6, "select") >= 0;
}

/* The report's criteria on the parent row applied to the child through query mode: true when
 * there are none or they were applied; false (the record refuses from now on) when the child's
 * select takes none or query mode could not load them. */
bool applyCriteria(RF_INSTANCE* parent, RF_GOB_REPORT* report, int32_t row, RF_INSTANCE* child)
{
    if (!report->criteria || rfBufferRowCount(child->definition, RF_PRIMARY) > 0)
        return true;
    const int32_t kept = parent->eval_row;
    parent->eval_row = row;
    const char* text = rfEvalStringAttr(parent, report->criteria);
    parent->eval_row = kept;
    if (!text || !*text)
        return true;
    if (selectRefusesCriteria(child->definition->select))
        return false;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    return hooks.query_load_criteria && hooks.query_load_criteria(child, text) != 0;
}

} // namespace qw::grid::data

using namespace qw::grid::data;

RF_INSTANCE* rfNestResolve(RF_INSTANCE* grid, int32_t row, RF_GOB* report)
{
    if (!grid || !rfIsInstance(grid) || row < 0 || !report || report->kind != RF_KIND_REPORT)
        return nullptr;
    NestChild* record = childRecord(grid, row, report, false);
    RF_INSTANCE* child = record ? record->child : nullptr;
    NestContext* c = child && rfIsInstance(child) ? contextOf(child) : nullptr;
    if (!c)
        return nullptr;
    /* a child in the middle of its retrieval is answered with the rows it is fetching; the
     * access still counts, so that the caller's release leaves the retrieval's rows loaded */
    if (child->definition->retrieve_flags & RF_RETRIEVE_FETCHING) {
        ++c->access;
        return child;
    }
    if (c->access > 0 && c->loaded != record)
        return nullptr;
    record->parent_row = row;
    if (c->access == 0)
        loadRecord(child, record);
    ++c->access;
    return child;
}

int rfNestParentRow(RF_INSTANCE* child, RF_INSTANCE** parent, int32_t* row)
{
    NestContext* c = rfIsNestedChild(child) ? contextOf(child) : nullptr;
    if (!c || !c->parent || !rfIsInstance(c->parent) || c->loaded_row < 0)
        return 0;
    *parent = c->parent;
    *row = c->loaded_row;
    return 1;
}

RF_INSTANCE* rfNestBindSelf(RF_INSTANCE* child)
{
    NestContext* c = rfIsNestedChild(child) ? contextOf(child) : nullptr;
    if (!c)
        return nullptr;
    if (c->access == 0) {
        if (!c->parent || c->loaded_row < 0)
            return nullptr;
        NestChild* record = childRecord(c->parent, c->loaded_row, c->report, false);
        if (!record || record->child != child)
            return nullptr;
        loadRecord(child, record);
    }
    ++c->access;
    return child;
}

void rfNestRelease(RF_INSTANCE* child)
{
    NestContext* c = rfIsNestedChild(child) ? contextOf(child) : nullptr;
    if (!c || c->access == 0)
        return;
    if (--c->access == 0 && c->loaded) {
        storeRecord(child);
        clearLoaded(child);
    }
}

void rfNestSyncChild(RF_INSTANCE* child)
{
    if (rfIsNestedChild(child))
        storeRecord(child);
}

int rfRetrieveRunning(const RF_INSTANCE* grid)
{
    return grid && grid->definition && (grid->definition->retrieve_flags & RF_RETRIEVE_FETCHING) ? 1 : 0;
}

int rfNestDepth(const RF_INSTANCE* grid)
{
    int depth = 0;
    for (const RF_INSTANCE* g = grid; rfIsNestedChild(g) && contextOf(g) && depth < 1000; g = contextOf(g)->parent)
        ++depth;
    return depth;
}

char* rfNestName(RF_INSTANCE* child) { return rfIsNestedChild(child) ? joinedName(child, false) : nullptr; }
char* rfNestNameLong(RF_INSTANCE* child) { return rfIsNestedChild(child) ? joinedName(child, true) : nullptr; }

int rfNestCreateChild(RF_INSTANCE* parent, RF_GOB* object, int32_t row, int retrieve)
{
    if (!parent || !rfIsInstance(parent) || !object || object->kind != RF_KIND_REPORT || !object->part || row < 0 ||
        row >= rfBufferRowCount(rfDataOwner(parent)->definition, RF_PRIMARY) ||
        (parent->definition->retrieve_flags & RF_RETRIEVE_FETCHING))
        return 0;
    RF_INSTANCE* top = topOf(parent);
    NestContext* t = topContext(top);
    if (t->flags & RF_NESTC_STOPPED)
        return 0;
    auto* report = static_cast<RF_GOB_REPORT*>(object->part);
    NestChild* record = childRecord(parent, row, object, true);
    if (!record)
        return 0;
    if (record->flags & kRefusingFlags)
        return 0;
    if (record->child)
        return 1;
    record->report = object;
    record->top = top;
    const char* name = report->dataobject ? report->dataobject : "";
    NestChild* previous = nullptr;
    auto served = t->last_served.find(object);
    if (served != t->last_served.end() && served->second && served->second != record)
        previous = served->second;
    if (previous && (previous->flags & kRefusingFlags)) {
        record->flags |= previous->flags & kRefusingFlags;
        return 0;
    }
    RF_INSTANCE* child = previous ? previous->child : nullptr;
    uint16_t message = 0;
    if (!child) {
        if (!*name || onChain(parent, name)) {
            t->flags |= RF_NESTC_STOPPED;
            nestMessage(parent, RF_MSG_NEST_RECURSION, name);
            return 0;
        }
        const RF_DATA_HOOKS& hooks = rfDataHooks();
        child = hooks.load_child_definition ? hooks.load_child_definition(top, parent, name) : nullptr;
        if (!child) {
            record->flags |= RF_NESTF_LOAD_FAILED;
            message = RF_MSG_NEST_LOAD_FAILED;
        } else if (child->presentation_style == RF_STYLE_RICHTEXT) {
            rfFree(child);
            child = nullptr;
            record->flags |= RF_NESTF_CROSSTAB_ARGS;
            message = RF_MSG_NEST_RICHTEXT;
        } else if (child->presentation_style == RF_STYLE_CROSSTAB && child->definition->args &&
                   child->definition->args->count > 0 && parent->presentation_style != RF_STYLE_COMPOSITE) {
            rfFree(child);
            child = nullptr;
            record->flags |= RF_NESTF_CROSSTAB_ARGS;
            message = RF_MSG_NEST_CROSSTAB_ARGS;
        }
        if (!child) {
            t->last_served[object] = record;
            nestMessage(parent, message, name);
            return 0;
        }
        rfSetupInstance(child);
        rfQuietSetsOff(child);
        child->view_flags2 |= RF_VIEW2_NESTED_CHILD;
        /* a child shows its messages as its parent does */
        child->view_flags2 = (child->view_flags2 & ~RF_VIEW2_NO_DIALOGS) | (parent->view_flags2 & RF_VIEW2_NO_DIALOGS);
        auto* c = new NestContext;
        c->top = top;
        c->parent = parent;
        c->report = object;
        c->name = name;
        child->nested_context = c;
        t->children.push_back(child);
    } else {
        /* the child of another parent row: its rows stay with that row's record */
        NestContext* c = contextOf(child);
        if (c->access > 0)
            return 0;
    }
    record->child = child;
    NestContext* c = contextOf(child);
    c->access = 1;
    loadRecord(child, record);
    t->records.push_back(record);
    t->last_served[object] = record;
    if (!retrieve) {
        record->flags |= RF_NESTF_COPIED;
    } else if (previous && (previous->flags & RF_NESTF_COPIED)) {
        record->flags |= RF_NESTF_COPIED;
        copyRows(child, previous);
    } else if (!applyCriteria(parent, report, row, child)) {
        record->flags |= RF_NESTF_NO_CRITERIA;
        rfNestRelease(child);
        nestMessage(parent, RF_MSG_NEST_CRITERIA, name);
        return 0;
    } else {
        if (previous)
            record->flags |= static_cast<uint16_t>(previous->flags & RF_NESTF_NO_RETRIEVE);
        fillChild(parent, object, row, record);
    }
    /* a child with report objects of its own lays its rows out, creating their children */
    rfNestUpdateRows(child);
    rfNestRelease(child);
    return 1;
}

int32_t rfNestUpdateChild(RF_INSTANCE* parent, RF_GOB* object, int32_t row)
{
    if (!rfNestCreateChild(parent, object, row, 1))
        return 0;
    RF_INSTANCE* child = rfNestResolve(parent, row, object);
    if (!child)
        return 0;
    int32_t height = rfBufferRowCount(child->definition, RF_PRIMARY);
    rfNestRelease(child);
    return height;
}

void rfNestUpdateRows(RF_INSTANCE* grid)
{
    if (!grid || !rfIsInstance(grid) || grid->definition->nested_report_count <= 0)
        return;
    int32_t rows = rfBufferRowCount(rfDataOwner(grid)->definition, RF_PRIMARY);
    for (int32_t r = 0; r < rows; ++r)
        for (int i = 0; i < grid->object_count; ++i) {
            RF_GOB* object = grid->object_order[i];
            if (object->kind == RF_KIND_REPORT && object->band && object->band->kind == RF_BAND_DETAIL)
                rfNestUpdateChild(grid, object, r);
            NestContext* t = contextOf(topOf(grid));
            if (t && (t->flags & RF_NESTC_STOPPED))
                return;
        }
}

int rfNestMarkRebuild(RF_INSTANCE* grid, RF_GOB* report)
{
    if (!grid || !rfIsInstance(grid) || !report || report->kind != RF_KIND_REPORT)
        return 0;
    int marked = 0;
    const int32_t rows = rfBufferRowCount(rfDataOwner(grid)->definition, RF_PRIMARY);
    for (int32_t r = 0; r < rows; ++r)
        if (NestChild* record = childRecord(grid, r, report, false); record && record->child) {
            record->flags |= RF_NESTF_REBUILD;
            ++marked;
        }
    return marked;
}

int rfNestTakeRebuild(RF_INSTANCE* grid, int32_t row, RF_GOB* report)
{
    if (!grid || !rfIsInstance(grid) || !report || report->kind != RF_KIND_REPORT)
        return 0;
    NestChild* record = childRecord(grid, row, report, false);
    if (!record || !(record->flags & RF_NESTF_REBUILD))
        return 0;
    record->flags &= ~RF_NESTF_REBUILD;
    return 1;
}

int32_t* rfNestLayoutWords(RF_INSTANCE* grid, int32_t row, RF_GOB* report)
{
    if (!grid || !rfIsInstance(grid) || !report || report->kind != RF_KIND_REPORT)
        return nullptr;
    NestChild* record = childRecord(grid, row, report, false);
    return record ? record->layout : nullptr;
}

void rfNestResetChildren(RF_INSTANCE* grid, RF_GOB* report, int release)
{
    if (!grid || !rfIsInstance(grid) || !report || report->kind != RF_KIND_REPORT || !report->band)
        return;
    const int32_t rows = rfBufferRowCount(rfDataOwner(grid)->definition, RF_PRIMARY);
    /* a report outside the detail band has the child of the row it was last brought up for */
    const bool detail = report->band->kind == RF_BAND_DETAIL;
    const int32_t first = detail ? 0 : grid->eval_row;
    const int32_t end = detail ? rows : grid->eval_row + 1;
    std::vector<RF_INSTANCE*> children;
    for (int32_t r = first < 0 ? 0 : first; r < end && r < rows; ++r) {
        NestChild* record = childRecord(grid, r, report, false);
        if (!record)
            continue;
        if (record->child && std::find(children.begin(), children.end(), record->child) == children.end())
            children.push_back(record->child);
        /* a child that takes its rows from another grid has none of its own to free */
        if (!record->child || !rfIsInstance(record->child) || rfDataOwner(record->child) == record->child)
            freeRows(record);
        unlist(record);
        if (release) {
            dropEntry(grid, r, report);
            delete record;
            continue;
        }
        /* kept empty for its row and object: the next access makes the child again */
        record->child = nullptr;
        record->flags = 0;
        memset(record->layout, 0, sizeof record->layout);
    }
    NestContext* t = contextOf(topOf(grid));
    for (RF_INSTANCE* child : children) {
        if (!t || !rfIsInstance(child))
            continue;
        NestContext* c = contextOf(child);
        const bool held = std::any_of(t->records.begin(), t->records.end(),
                                      [child](const NestChild* r) { return r->child == child; });
        if (held || (c && c->access > 0))
            continue;
        std::erase(t->children, child);
        rfFree(child);
    }
}

void rfNestLineFree(RF_INSTANCE* grid, RF_LINE_RECORD* line)
{
    auto* record = line ? static_cast<NestRecord*>(line->nest) : nullptr;
    if (!record || !grid)
        return;
    line->nest = nullptr;
    for (NestList*& list : record->slots) {
        if (!list)
            continue;
        for (NestChild* entry : list->entries)
            if (entry)
                freeRecord(entry);
        delete list;
    }
    delete record;
}

void rfNestFree(RF_INSTANCE* grid)
{
    NestContext* c = grid ? contextOf(grid) : nullptr;
    if (!c)
        return;
    /* the rows are gone by now, and with them every child record; the top grid frees the child
     * grids, the innermost first */
    std::vector<RF_INSTANCE*> children;
    children.swap(c->children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (rfIsInstance(*it))
            rfFree(*it);
    grid->nested_context = nullptr;
    delete c;
}
