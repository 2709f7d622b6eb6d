// The web post-back: reads the context text a page posted (its first row, the row changes of the
// server and of the browser, the current row and sort text), replays it on the grid, then performs
// the posted action (paging, insert, append, delete, sort, retrieve, update). The context text
// comes from the browser: it is parsed once here, the server's own changes are taken back only
// under the seal the server wrote with them, the browser's changes only where its page offered
// them (its rows, its editable objects, its insert and delete means), all checked before any is
// applied; key values reach the find condition only as quoted literals or as values that convert
// completely to the column's type, and rows are never guessed when a key finds nothing. Relies on
// the tokenizer, the grid's row operations, item setters, find, sort and update, the objects'
// attributes, the context seal, and the database interface for commit and rollback.
#include "grid/web/web.h"

#include "database/dbi/dbi.h"
#include "grid/data/data.h"
#include "grid/expr/expr.h"
#include "grid/view/view.h"
#include "values/values.h"

#include <windows.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <optional>
#include <vector>

namespace qw::grid::web {

namespace {

enum WebKeyword : uint16_t {
    kAppendRow = 0,
    kDeleteRow,
    kInsertRow,
    kModifyRow,
    kPageFirst,
    kPageLast,
    kPageNext,
    kPagePrior,
    kRetrieve,
    kRow,
    kSort,
    kSortString,
    kUpdate
};
// Sorted: the actions and the entries of the context text.
constexpr RF_KEYWORD kWebKeywords[] = {
    {"APPENDROW", kAppendRow}, {"DELETEROW", kDeleteRow},
    {"INSERTROW", kInsertRow}, {"MODIFYROW", kModifyRow},
    {"PAGEFIRST", kPageFirst}, {"PAGELAST", kPageLast},
    {"PAGENEXT", kPageNext},   {"PAGEPRIOR", kPagePrior},
    {"RETRIEVE", kRetrieve},   {"ROW", kRow},
    {"SORT", kSort},           {"SORTSTRING", kSortString},
    {"UPDATE", kUpdate},
};

constexpr short kBadInput = -5;
constexpr short kCancelled = -4;
constexpr short kNoItems = -2;
constexpr int kNotifyHtmlAction = 0xC00;

uint16_t keyword_of(const char* text)
{
    return rfKeywordLookup(text, kWebKeywords, sizeof kWebKeywords / sizeof kWebKeywords[0]);
}

struct ItemText {
    int column;
    std::optional<std::string> value;  // none: a null value
};

enum class ChangeKind { Inserted = 0, Changed = 1, Deleted = 2 };

struct RowChange {
    ChangeKind kind;
    std::vector<ItemText> keyValues;
    std::vector<ItemText> newValues;
    long row = -1;
    long resolvedRow = 0;
};

// The reader of one posted context text.
class ContextReader {
public:
    ContextReader(RF_INSTANCE* grid) : grid_(grid) {}
    ~ContextReader()
    {
        shtokenEnd(tokens_);
        if (pool_)
            qwstg_free_pool(grid_->stg, pool_);
    }
    ContextReader(const ContextReader&) = delete;
    ContextReader& operator=(const ContextReader&) = delete;

    bool Read(const char* text);

    std::vector<RowChange> earlierChanges;
    std::vector<RowChange> pageChanges;
    std::string objectName;
    long firstRowOnPage = -1;
    std::optional<long> generation;
    std::optional<std::string> seal;  // the server's seal of the header and the earlier block
    long currentRow = -1;
    std::optional<std::string> sortText;

private:
    bool Check(int kind) { return shtokenCheck(tokens_, kind) == 1; }
    bool Peek(int kind)
    {
        SH_TOKEN* t = shtoken(tokens_, kind);
        if (!t)
            return false;
        shtokenReject(tokens_, t, kind);
        return true;
    }
    std::optional<std::string> Text(int kind)
    {
        SH_TOKEN* t = shtoken(tokens_, kind);
        if (!t)
            return std::nullopt;
        std::string s = t->text;
        shtoken_release(grid_->stg, t);
        return s;
    }
    std::optional<long> Integer()
    {
        bool negative = false;
        if (SH_TOKEN* t = shtoken(tokens_, SHTOKEN_OPERATOR)) {
            negative = strcmp(t->text, "-") == 0;
            if (!negative) {
                shtokenReject(tokens_, t, SHTOKEN_OPERATOR);
                return std::nullopt;
            }
            shtoken_release(grid_->stg, t);
        }
        std::optional<std::string> digits = Text(SHTOKEN_INTEGER);
        if (!digits)
            return std::nullopt;
        long n = strtol(digits->c_str(), nullptr, 10);
        return negative ? -n : n;
    }
    bool Entries(std::vector<RowChange>* into);
    bool Entry(std::vector<RowChange>* into);
    bool Items(std::vector<ItemText>* into);

    RF_INSTANCE* grid_;
    qwstg_subpool* pool_ = nullptr;
    shtokenizer* tokens_ = nullptr;
};

bool ContextReader::Read(const char* text)
{
    pool_ = qwstg_new_pool(grid_->stg);
    if (!pool_)
        return false;
    qwstg_set_pool_name(grid_->stg, pool_, "CrfHTMLRFContext");
    tokens_ = shtokenInit(grid_->stg, pool_, text);
    if (!tokens_)
        return false;
    // Header: (name first-row-on-page)
    if (!Check(SHTOKEN_LPAREN))
        return false;
    std::optional<std::string> name = Text(SHTOKEN_NAME);
    if (!name)
        return false;
    objectName = *name;
    std::optional<long> first = Integer();
    if (!first || *first < -1 || !Check(SHTOKEN_RPAREN))
        return false;
    firstRowOnPage = *first;
    // The changes known when the page was written: (generation 'seal' entries...)
    if (Check(SHTOKEN_LPAREN)) {
        generation = Integer();
        if (!generation)
            return false;
        seal = Text(SHTOKEN_STRING);
        if (!Entries(&earlierChanges) || !Check(SHTOKEN_RPAREN))
            return false;
    }
    // The browser's own changes: (entries...)
    if (Check(SHTOKEN_LPAREN)) {
        if (!Entries(&pageChanges) || !Check(SHTOKEN_RPAREN))
            return false;
    }
    return true;
}

bool ContextReader::Entries(std::vector<RowChange>* into)
{
    while (Peek(SHTOKEN_LPAREN))
        if (!Entry(into))
            return false;
    return true;
}

bool ContextReader::Items(std::vector<ItemText>* into)
{
    if (!Check(SHTOKEN_LPAREN))
        return false;
    while (Check(SHTOKEN_LPAREN)) {
        std::optional<long> column = Integer();
        std::optional<long> null_flag = column ? Integer() : std::nullopt;
        if (!null_flag)
            return false;
        ItemText item{static_cast<int>(*column), std::nullopt};
        if (*null_flag == 0) {
            item.value = Text(SHTOKEN_STRING);
            if (!item.value)
                return false;
        }
        if (!Check(SHTOKEN_RPAREN))
            return false;
        into->push_back(std::move(item));
    }
    return Check(SHTOKEN_RPAREN);
}

bool ContextReader::Entry(std::vector<RowChange>* into)
{
    if (!Check(SHTOKEN_LPAREN))
        return false;
    std::optional<std::string> word = Text(SHTOKEN_NAME);
    if (word) {
        RowChange change{};
        bool keep = false, matched = true;
        switch (keyword_of(word->c_str())) {
        case kDeleteRow:
            change.kind = ChangeKind::Deleted;
            matched = Items(&change.keyValues);
            keep = true;
            break;
        case kInsertRow:
            change.kind = ChangeKind::Inserted;
            if (std::optional<long> row = Integer()) {
                change.row = *row;
                matched = Items(&change.newValues);
            } else
                matched = false;
            keep = true;
            break;
        case kModifyRow:
            change.kind = ChangeKind::Changed;
            if (std::optional<long> row = Integer()) {
                change.row = *row;
                matched = Items(&change.keyValues) && Items(&change.newValues);
            } else
                matched = false;
            keep = true;
            break;
        case kRow:
            if (std::optional<long> row = Integer())
                currentRow = *row;
            break;
        case kSortString:
            if (std::optional<std::string> sort = Text(SHTOKEN_STRING))
                sortText = *sort;
            break;
        default:
            break;
        }
        // An entry whose body does not match is dropped; its closing parenthesis must still follow.
        if (keep && matched)
            into->push_back(std::move(change));
    }
    return Check(SHTOKEN_RPAREN);
}

bool is_column(const RF_INSTANCE* grid, int column)
{
    return column >= 1 && column < grid->definition->column_limit;
}

// A value text as a literal of the find condition; none when it does not convert completely to
// the column's type (it never reaches the condition then).
std::optional<std::string> find_literal(uint8_t type, const std::string& value)
{
    const char* text = value.c_str();
    char* end = nullptr;
    errno = 0;
    switch (type) {
    case RF_COLTYPE_CHAR: {
        // A lead byte and its trail byte go together, exactly as the condition's tokenizer pairs
        // them: a trail byte that looks like a tilde or a quote is part of its character, never an
        // escape or the literal's end.
        const bool dbcs = IsDBCS() != 0;
        // Whether the tokenizer reads the byte at p with the one after it as one character.
        auto pairs = [dbcs](const char* p) {
            return dbcs && static_cast<unsigned char>(*p) >= 0x80 && fmbsnbcnt(p, 1) == 2;
        };
        std::string literal = "'";
        for (size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (pairs(value.c_str() + i)) {
                literal += c;
                literal += value[++i];
                continue;
            }
            // A lead byte at the end would take the closing quote for its trail byte.
            const char closing[] = {c, '\'', 0};
            if (i + 1 == value.size() && pairs(closing))
                return std::nullopt;
            if (c == '~' || c == '\'' || c == '"')
                literal += '~';
            literal += c;
        }
        return literal + "'";
    }
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_REAL:
        // Digits only: strtod also takes names ("inf", "nan") and hexadecimal forms, which the
        // condition would read as something else.
        if (strspn(text, "+-0123456789.eE") != value.size())
            return std::nullopt;
        strtod(text, &end);
        break;
    case RF_COLTYPE_LONG:
        strtol(text, &end, 10);
        break;
    case RF_COLTYPE_ULONG:
        if (*text == '-')
            return std::nullopt;
        strtoul(text, &end, 10);
        break;
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC d;
        if (ConvAsciiToDecimal(&d, text) != 0)
            return std::nullopt;
        end = const_cast<char*>(text) + strspn(text, "+-0123456789.");
        break;
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t;
        int mode = type == RF_COLTYPE_DATETIME ? 1 : type == RF_COLTYPE_DATE ? 2 : 3;
        // The text goes into the condition as it is: nothing but a date or time's own characters.
        if (strspn(text, "0123456789-:./ ") != value.size() || shdtParse(&t, text, mode) != 0)
            return std::nullopt;
        end = const_cast<char*>(text) + strlen(text);
        break;
    }
    default:
        return std::nullopt;
    }
    if (end == text || *end || errno)
        return std::nullopt;
    return value;
}

// The row whose key values equal the record's: 1-based, 0 when none, -5 for keys that cannot be
// used. An empty key list finds nothing.
long key_lookup(RF_INSTANCE* grid, const std::vector<ItemText>& keys)
{
    if (keys.empty())
        return 0;
    std::string condition;
    for (const ItemText& key : keys) {
        if (!is_column(grid, key.column))
            return kBadInput;
        const RF_COLUMN& column = grid->definition->columns[key.column];
        if (!condition.empty())
            condition += " AND ";
        if (!key.value) {
            condition += std::string("IsNull(") + column.name + ")";
            continue;
        }
        std::optional<std::string> literal = find_literal(column.coltype, *key.value);
        if (!literal)
            return kBadInput;
        condition += std::string(column.name) + " = " + *literal;
    }
    // The condition holds a visitor's values: it is parsed under the rules of typed text, so that
    // nothing in it could call the application's code or read its files, and a server shows no
    // message box for it.
    RF_EXPR_CONTEXT* ctx = grid->expr_context ? grid->expr_context : rfExprContext(grid);
    const uint8_t saved_user = ctx ? ctx->user_text : 0;
    const uint32_t saved_view = grid->view_flags2;
    if (ctx)
        ctx->user_text = 1;
    grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    long found = rfFindRow(grid, condition.c_str(), 0, rfBufferRowCount(grid->definition, 0));
    grid->view_flags2 = (grid->view_flags2 & ~RF_VIEW2_NO_DIALOGS) | (saved_view & RF_VIEW2_NO_DIALOGS);
    if (ctx)
        ctx->user_text = saved_user;
    return found > 0 ? found : 0;
}

long store_item(RF_INSTANCE* grid, long row, const ItemText& item)
{
    if (!is_column(grid, item.column))
        return kBadInput;
    const int column = item.column;
    const bool null = !item.value;
    const char* text = null ? nullptr : item.value->c_str();
    switch (grid->definition->columns[column].coltype) {
    case RF_COLTYPE_CHAR:
        return rfSetItemStringWorker(grid, row, column, text);
    case RF_COLTYPE_NUMBER: {
        double d = null ? 0 : atof(text);
        return rfSetItemDoubleWorker(grid, row, column, null ? nullptr : &d);
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        const uint8_t type = grid->definition->columns[column].coltype;
        PSH_TIME t{};
        if (!null && shdtParse(&t, text, type == RF_COLTYPE_DATETIME ? 1 : type == RF_COLTYPE_DATE ? 2 : 3) != 0)
            return kBadInput;
        return rfSetItemDateTimeWorker(grid, row, column, null ? nullptr : &t);
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC d{};
        if (!null && ConvAsciiToDecimal(&d, text) != 0)
            return kBadInput;
        return rfSetItemDecimalWorker(grid, row, column, null ? nullptr : &d);
    }
    case RF_COLTYPE_REAL: {
        float f = null ? 0.0f : static_cast<float>(atof(text));
        return rfSetItemRealWorker(grid, row, column, null ? nullptr : &f);
    }
    case RF_COLTYPE_LONG: {
        long l = null ? 0 : atol(text);
        return rfSetItemLongWorker(grid, row, column, null ? nullptr : &l);
    }
    case RF_COLTYPE_ULONG: {
        unsigned long u = null ? 0 : qwstg_atoul_imp(text);
        return rfSetItemULongWorker(grid, row, column, null ? nullptr : &u);
    }
    default:
        return 0;
    }
}

long store_values(RF_INSTANCE* grid, const RowChange& change)
{
    for (const ItemText& item : change.newValues) {
        long result = store_item(grid, change.resolvedRow, item);
        if (result != 0)
            return result < 0 ? result : 0;
    }
    return 0;
}

// The row of a changed-row record: by the page's row number when the first key is null, by the
// earlier block's records (the map) for a row they placed, by the page's row number when the
// record carries no keys (the browser's own changes), else by its key values. A row that no key
// finds is never taken for another one.
long resolve_changed(RF_INSTANCE* grid, RowChange& change, const std::vector<RowChange>* map)
{
    const int32_t count = rfOpRowCount(grid);
    if (!change.keyValues.empty() && !change.keyValues.front().value && change.row != -1)
        change.resolvedRow = change.row + 1;
    else if (map && change.row != -1) {
        for (const RowChange& earlier : *map)
            if (earlier.row == change.row) {
                change.resolvedRow = earlier.resolvedRow;
                break;
            }
    }
    if (change.resolvedRow == 0 && change.keyValues.empty() && change.row != -1)
        change.resolvedRow = change.row + 1;
    if (change.resolvedRow == 0) {
        long found = key_lookup(grid, change.keyValues);
        if (found < 0)
            return found;
        change.resolvedRow = found;
    }
    if (change.resolvedRow < 1 || change.resolvedRow > count)
        return kBadInput;
    return 0;
}

// Replays one record of the server's earlier changes; map: the earlier block's records, which
// place the page's row numbers.
long replay(RF_INSTANCE* grid, RowChange& change, const std::vector<RowChange>* map)
{
    switch (change.kind) {
    case ChangeKind::Inserted: {
        long row = rfOpInsertRow(grid, change.row + 1);
        if (row <= 0)
            return row < 0 ? row : kBadInput;
        change.resolvedRow = row;
        return store_values(grid, change);
    }
    case ChangeKind::Changed: {
        long result = resolve_changed(grid, change, map);
        return result != 0 ? result : store_values(grid, change);
    }
    case ChangeKind::Deleted: {
        long found = key_lookup(grid, change.keyValues);
        if (found <= 0)
            return found < 0 ? found : kBadInput;
        change.resolvedRow = found;
        return rfOpDeleteRow(grid, found) == 1 ? 0 : kBadInput;
    }
    }
    return kBadInput;
}

// ---- What the page offered its visitor

constexpr int16_t kDeleteButton = 10, kAppendButton = 11, kInsertButton = 12;
constexpr int16_t kNoTab = 0x7FFE;  // a column object out of the tab order (as is 0)
// Display only, of an edit (the same bit means another thing for a drop-down grid).
constexpr uint32_t kDisplayOnly = 0x00200000u;

struct PageOffer {
    bool rangeKnown = false;
    int32_t first = 0;  // the page's rows as written: [first, end), 0-based
    int32_t end = 0;
    bool inserts = false;
    bool deletes = false;
};

int32_t note_button(RF_INSTANCE*, RF_GOB* object, void* data)
{
    auto* offer = static_cast<PageOffer*>(data);
    if (object->kind == RF_KIND_BUTTON && object->part) {
        const int16_t action = static_cast<const RF_GOB_BUTTON*>(object->part)->action;
        offer->deletes |= action == kDeleteButton;
        offer->inserts |= action == kAppendButton || action == kInsertButton;
    }
    return 0;  // the walk goes on
}

// Inserts and deletes: the buttons of the grid, or the client's scriptable methods.
void note_row_actions(RF_INSTANCE* grid, const RF_HTMLGEN* state, PageOffer* offer)
{
    rfForEachObject(grid, offer, note_button, 0);
    if (state->client_scriptable && rfEvalNumericAttr(grid, state->client_scriptable) != 0)
        offer->inserts = offer->deletes = true;
}

// The page's rows: those this grid wrote when the post comes from its own latest page, else the
// sealed first row on page and the page size.
void note_range(RF_INSTANCE* grid, const RF_HTMLGEN* state, const ContextReader& reader, bool same, bool sealed,
                PageOffer* offer)
{
    if (same && state->page_shown_first >= 0) {
        offer->rangeKnown = true;
        offer->first = state->page_shown_first;
        offer->end = state->page_shown_end;
        return;
    }
    if (!sealed)
        return;
    const int32_t rows = rfOpRowCount(grid);
    const int32_t step = grid->rows_per_detail > 1 ? grid->rows_per_detail : 1;
    offer->rangeKnown = true;
    offer->first = reader.firstRowOnPage < 0 ? 0 : reader.firstRowOnPage;
    offer->end = state->page_size_value > 0 ? offer->first + step * state->page_size_value : rows;
    if (offer->end > rows)
        offer->end = rows;
}

bool on_page(const PageOffer& offer, long row0)
{
    return offer.rangeKnown && row0 >= offer.first && row0 < offer.end;
}

// The value of a number attribute of an object for the row (0-based).
long attribute_at(RF_INSTANCE* grid, RF_ATTR_VALUE* attr, int32_t row)
{
    RF_DEFINITION* d = grid->definition;
    const int32_t keep_row = d->current_row, keep_eval = grid->eval_row;
    d->current_row = row;
    grid->eval_row = row;
    const long value = rfEvalNumericAttr(grid, attr);
    d->current_row = keep_row;
    grid->eval_row = keep_eval;
    return value;
}

// A column object of the detail band through which a person types into the column: in the tab
// order, with an input edit style, not display only and not a picture name.
bool input_object(const RF_INSTANCE* grid, const RF_GOB* object, int column)
{
    if (object->kind != RF_KIND_COLUMN || !object->part || object->band != grid->detail_band)
        return false;
    const auto* part = static_cast<const RF_GOB_COLUMN*>(object->part);
    if (part->column != column || part->tab_sequence == 0 || part->tab_sequence == kNoTab)
        return false;
    const uint32_t kind = part->edit_flags & RF_EDIT_KIND_MASK;
    if (kind == 0 || (part->column_options & RF_COLOPT_BITMAPNAME))
        return false;
    return !((part->edit_flags & kDisplayOnly) && kind != RF_EDIT_DDRF);
}

// A new row the way an inserted record's row will be, for its objects' protect expressions: one
// appended to the buffer and taken away again before anything else sees it.
class ProbeRow {
public:
    explicit ProbeRow(RF_INSTANCE* grid) : grid_(grid), owner_(rfDataOwner(grid))
    {
        RF_BUFFER& rows = owner_->definition->buffers[RF_PRIMARY];
        index_ = rows.count;
        rfRowAppendNew(grid_);
        made_ = rows.count > index_;
    }
    ~ProbeRow()
    {
        RF_BUFFER& rows = owner_->definition->buffers[RF_PRIMARY];
        if (made_ && rows.count > index_) {
            rfRowFree(owner_, rows.rows, index_);
            rows.count = index_;
        }
    }
    ProbeRow(const ProbeRow&) = delete;
    ProbeRow& operator=(const ProbeRow&) = delete;
    bool made() const { return made_; }
    int32_t row() const { return index_; }

private:
    RF_INSTANCE* grid_;
    RF_INSTANCE* owner_;
    int32_t index_ = 0;
    bool made_ = false;
};

// Whether the page let its visitor type the column's value on the row (0-based; a new row when
// the probe is given): an input object shows it there and its protect expression allows it.
bool typed_on_page(RF_INSTANCE* grid, int column, int32_t row)
{
    const RF_COLUMN& c = grid->definition->columns[column];
    for (shlist_node* n = c.objects ? c.objects->first : nullptr; n; n = n->next) {
        auto* object = static_cast<RF_GOB*>(n->data);
        if (!object || !input_object(grid, object, column))
            continue;
        auto* part = static_cast<RF_GOB_COLUMN*>(object->part);
        if (!part->protect || attribute_at(grid, part->protect, row) == 0)
            return true;
    }
    return false;
}

// A value text the column's type takes, as storing it will convert it.
bool converts(uint8_t type, const std::optional<std::string>& value)
{
    if (!value)
        return true;
    switch (type) {
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t{};
        return shdtParse(&t, value->c_str(),
                         type == RF_COLTYPE_DATETIME ? 1
                         : type == RF_COLTYPE_DATE   ? 2
                                                     : 3) == 0;
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC d{};
        return ConvAsciiToDecimal(&d, value->c_str()) == 0;
    }
    default:
        return true;
    }
}

// The items of a browser's record, for the row (0-based): each into a column the page let its
// visitor type, a key column of a kept row only when the update writes it.
bool items_offered(RF_INSTANCE* grid, const std::vector<ItemText>& items, int32_t row, bool kept)
{
    for (const ItemText& item : items) {
        if (!is_column(grid, item.column))
            return false;
        const RF_COLUMN& c = grid->definition->columns[item.column];
        if (!converts(c.coltype, item.value) || !typed_on_page(grid, item.column, row))
            return false;
        if (kept && (c.flags & RF_COLF_KEY) && !(c.flags & RF_COLF_UPDATE))
            return false;
    }
    return true;
}

// Checks every record the browser posted against what its page offered, and finds the rows they
// name, before any of them is applied. The records come in the client's order: changed rows,
// then deleted rows, then inserted ones.
long check_page_changes(RF_INSTANCE* grid, std::vector<RowChange>& changes, const std::vector<RowChange>* map,
                        const PageOffer& offer)
{
    if (changes.empty())
        return 0;
    if (!offer.rangeKnown)
        return kBadInput;
    ChangeKind last = ChangeKind::Changed;
    std::vector<long> deleted;
    int32_t inserted = 0;
    for (RowChange& change : changes) {
        const int order = change.kind == ChangeKind::Changed ? 0 : change.kind == ChangeKind::Deleted ? 1 : 2;
        const int last_order = last == ChangeKind::Changed ? 0 : last == ChangeKind::Deleted ? 1 : 2;
        if (order < last_order)
            return kBadInput;
        last = change.kind;
        switch (change.kind) {
        case ChangeKind::Changed: {
            long result = resolve_changed(grid, change, map);
            if (result != 0)
                return result;
            const long row = change.resolvedRow - 1;
            if (!on_page(offer, row) || !items_offered(grid, change.newValues, row, true))
                return kBadInput;
            break;
        }
        case ChangeKind::Deleted: {
            if (!offer.deletes)
                return kBadInput;
            long found = key_lookup(grid, change.keyValues);
            if (found <= 0)
                return found < 0 ? found : kBadInput;
            for (long other : deleted)
                if (other == found)
                    return kBadInput;
            if (!on_page(offer, found - 1))
                return kBadInput;
            change.resolvedRow = found;
            deleted.push_back(found);
            break;
        }
        case ChangeKind::Inserted: {
            // The browser adds its rows after the page's own ones (or between them).
            if (!offer.inserts || change.row < offer.first || change.row > offer.end + inserted)
                return kBadInput;
            ++inserted;
            ProbeRow probe(grid);
            if (!probe.made() || !items_offered(grid, change.newValues, probe.row(), false))
                return kBadInput;
            break;
        }
        }
    }
    return 0;
}

// Applies the browser's records checked above: the changed rows' values, the deletes (each found
// row less the deleted rows before it), then the inserted rows with their values.
long apply_page_changes(RF_INSTANCE* grid, std::vector<RowChange>& changes)
{
    std::vector<long> deleted;
    for (RowChange& change : changes) {
        long result = 0;
        switch (change.kind) {
        case ChangeKind::Changed:
            result = store_values(grid, change);
            break;
        case ChangeKind::Deleted: {
            long row = change.resolvedRow;
            for (long gone : deleted)
                if (gone < change.resolvedRow)
                    --row;
            deleted.push_back(change.resolvedRow);
            result = rfOpDeleteRow(grid, row) == 1 ? 0 : kBadInput;
            break;
        }
        case ChangeKind::Inserted: {
            long row = rfOpInsertRow(grid, change.row + 1);
            if (row <= 0) {
                result = row < 0 ? row : kBadInput;
                break;
            }
            change.resolvedRow = row;
            result = store_values(grid, change);
            break;
        }
        }
        if (result != 0)
            return result;
    }
    return 0;
}

// The content a seal covers: the page's object name and first row, the generation, the grid the
// context belongs to (its columns' names and types) and every earlier-changes record, each text
// with its length so that no two contents read the same.
std::string sealed_content(const RF_INSTANCE* grid, const ContextReader& reader)
{
    std::string out = "context\n";
    auto text = [&](const std::string& t) { out += std::to_string(t.size()) + ":" + t; };
    text(reader.objectName);
    out += " " + std::to_string(reader.firstRowOnPage) + " " + std::to_string(reader.generation.value_or(0)) +
           "\n";
    const RF_DEFINITION* d = grid->definition;
    for (int c = 1; c < d->column_limit; ++c) {
        text(d->columns[c].name ? d->columns[c].name : "");
        out += " " + std::to_string(d->columns[c].coltype) + "\n";
    }
    auto items = [&](const std::vector<ItemText>& list) {
        out += "(";
        for (const ItemText& item : list) {
            out += std::to_string(item.column);
            if (item.value) {
                out += "=";
                text(*item.value);
            } else {
                out += "null";
            }
            out += ";";
        }
        out += ")";
    };
    for (const RowChange& change : reader.earlierChanges) {
        out += std::to_string(static_cast<int>(change.kind)) + " " + std::to_string(change.row);
        items(change.keyValues);
        items(change.newValues);
        out += "\n";
    }
    return out;
}

DBI_SESSION* action_session(const RF_INSTANCE* g)
{
    const RF_DEFINITION* def = g->definition;
    return def->session_in_use ? def->session_in_use : def->app_session;
}

bool in_query_mode(const RF_INSTANCE* g) { return (g->state_flags & RF_STATE_QUERY_MODE) != 0; }

void set_redraw(RF_INSTANCE* g, int on)
{
    if (g->hwnd)
        rfSendMessage(g->hwnd, WM_SETREDRAW, on, 0);
}

long retrieve_and_commit(RF_INSTANCE* g)
{
    long result = rfOpRetrieve(g, 0, nullptr);
    DBI_SESSION* session = action_session(g);
    if (session && rfOpRowCount(g) > 0)
        DBI_Commit(session);
    return result;
}

long perform(RF_INSTANCE* g, uint16_t action, RF_HTMLGEN* state, const PageOffer& offer)
{
    const int32_t rows = rfOpRowCount(g);
    const long P = state->page_size_value;
    int32_t& F = state->page_first_row;
    const bool items = rfHasDefinitionItems(g) != 0;
    switch (action) {
    case kAppendRow: {
        if (!items)
            return kNoItems;
        if (!offer.inserts)
            return kBadInput;
        long result = rfOpInsertRow(g, 0);
        if (result > 0) {
            rfOpGroupCalc(g);
            F = rows - P + 1 > 0 ? rows - P + 1 : 0;
        }
        return result;
    }
    case kDeleteRow: {
        if (!items)
            return kNoItems;
        // The row the visitor had selected on the page (without one the grid's current row).
        const long row = state->page_current_row != -1 ? state->page_current_row : g->definition->current_row;
        if (!offer.deletes || !on_page(offer, row))
            return kBadInput;
        return rfOpDeleteRow(g, state->page_current_row + 1);
    }
    case kInsertRow: {
        if (!items)
            return kNoItems;
        // Before the selected row, which the page shows, or (without one) after the last row.
        const long row = state->page_current_row;
        if (!offer.inserts || (row != -1 && !(offer.rangeKnown && row >= offer.first && row <= offer.end)))
            return kBadInput;
        long result = rfOpInsertRow(g, state->page_current_row + 1);
        if (result > 0)
            rfOpGroupCalc(g);
        return result;
    }
    case kPageFirst:
        F = 0;
        return 0;
    case kPageLast:
        F = rows - P > 0 ? rows - P : 0;
        return 0;
    case kPageNext:
        if (F + P < rows)
            F += P;
        return 0;
    case kPagePrior:
        F = F - P > 0 ? F - P : 0;
        return 0;
    case kRetrieve:
        if (F == -1 || in_query_mode(g))
            return 0;
        return retrieve_and_commit(g);
    case kSort: {
        // The sort text came with the page: a visitor's text, never the application's script.
        // Without one the grid would ask for criteria in its dialog, which a post-back never shows.
        if (!state->page_sort_text)
            return kBadInput;
        if (rfOpSetSortFromUser(g, state->page_sort_text) < 0)
            return 0;
        set_redraw(g, 0);
        long result = rfOpSort(g);
        rfOpGroupCalc(g);
        set_redraw(g, 1);
        return result;
    }
    case kUpdate: {
        if (!items)
            return kNoItems;
        if (in_query_mode(g))
            return 0;
        char* table = rfDescribeCore(g, "rowframe.table.updatetable");
        const bool none = !table || table[0] == '?';
        if (table)
            qwstg_fee(g->stg, table);
        if (none)
            return kNoItems;
        rfOpAcceptText(g, 0, 0);
        long result = rfOpUpdate(g, 0, 0);
        DBI_SESSION* session = action_session(g);
        if (result >= 0) {
            result = 1;
            if (session)
                DBI_Commit(session);
        } else if (session) {
            DBI_RollBack(session);
        }
        const long first = F;
        retrieve_and_commit(g);
        F = first;
        return result;
    }
    default:
        return kBadInput;
    }
}

}  // namespace

namespace {

// The page size of the paging state, read from the grid's setting the first time.
void read_page_size(RF_INSTANCE* grid, RF_HTMLGEN* state)
{
    if (state->page_size_value != -1)
        return;
    long size = 0;
    grid->state_flags |= RF_STATE_WEB_GENERATING;
    if (state->page_size)
        size = rfEvalNumericAttr(grid, state->page_size);
    grid->state_flags &= ~RF_STATE_WEB_GENERATING;
    state->page_size_value = size;
}

// The items of password columns that the server wrote hidden (rfContextHide) given their texts
// back: the earlier block's items and keys, and the keys of the browser's records, which its page
// took from the row records as the server wrote them (a value the visitor typed comes as typed).
// False for one that is no hidden form.
bool reveal_hidden(const RF_INSTANCE* grid, ContextReader& reader)
{
    auto reveal = [grid](std::vector<ItemText>& items) {
        for (ItemText& item : items)
            if (item.value && is_column(grid, item.column) && rfPasswordColumn(grid, item.column)) {
                std::string text;
                if (!rfContextReveal(*item.value, &text))
                    return false;
                item.value = std::move(text);
            }
        return true;
    };
    for (RowChange& change : reader.earlierChanges)
        if (!reveal(change.keyValues) || !reveal(change.newValues))
            return false;
    for (RowChange& change : reader.pageChanges)
        if (!reveal(change.keyValues))
            return false;
    return true;
}

// Reads and replays the context: the server's earlier changes under their seal, then the
// browser's own changes once every one of them is found to be what the page offered. The offer
// is handed out for the action that follows.
long apply_context(RF_INSTANCE* grid, RF_HTMLGEN* state, const char* context, long* currentRow, char** sortText,
                   PageOffer* offer)
{
    ContextReader reader(grid);
    if (!reader.Read(context))
        return kBadInput;
    // The earlier changes are the server's own only under the seal it wrote with them.
    const bool sealed = reader.seal && rfContextSealMatches(sealed_content(grid, reader), *reader.seal);
    if ((reader.seal && !sealed) || (!sealed && !reader.earlierChanges.empty()) || !reveal_hidden(grid, reader))
        return kBadInput;

    long result = 0;
    // A page of an older generation carries server changes this grid no longer holds.
    const bool same = reader.generation && *reader.generation == state->generation_sequence;
    if (!same)
        for (RowChange& change : reader.earlierChanges)
            if ((result = replay(grid, change, nullptr)) != 0)
                break;
    note_range(grid, state, reader, same, sealed, offer);
    if (result == 0) {
        const std::vector<RowChange>* map = same ? nullptr : &reader.earlierChanges;
        result = check_page_changes(grid, reader.pageChanges, map, *offer);
        if (result == 0)
            result = apply_page_changes(grid, reader.pageChanges);
    }
    if (reader.firstRowOnPage != -1)
        state->page_first_row = reader.firstRowOnPage;
    *currentRow = reader.currentRow;
    if (reader.sortText)
        *sortText = qwstg_strdup_malloc(reader.sortText->c_str());
    return result;
}

}  // namespace

std::string rfContextSealed(RF_INSTANCE* grid, const char* text)
{
    ContextReader reader(grid);
    if (!grid->definition || !reader.Read(text) || !reader.generation || reader.seal)
        return text;
    const std::string seal = rfContextSeal(sealed_content(grid, reader));
    // After the earlier block's generation number: the header holds no parenthesis of its own.
    const std::string t = text;
    size_t at = t.find(')');
    at = at == std::string::npos ? at : t.find('(', at);
    if (seal.empty() || at == std::string::npos)
        return text;
    at = t.find_first_not_of(" \t\r\n", at + 1);
    if (at != std::string::npos && t[at] == '-')
        ++at;
    at = at == std::string::npos ? at : t.find_first_not_of("0123456789", at);
    if (at == std::string::npos)
        return text;
    return t.substr(0, at) + " '" + seal + "'" + t.substr(at);
}

short rfHtmlContextApply(RF_INSTANCE* grid, const char* context, long* currentRow, char** sortText)
{
    *currentRow = -1;
    *sortText = nullptr;
    RF_HTMLGEN* state = rfWebState(grid);
    if (!state || !grid->definition)
        return kBadInput;
    read_page_size(grid, state);
    PageOffer offer;
    return static_cast<short>(apply_context(grid, state, context, currentRow, sortText, &offer));
}

short rfHtmlActionApply(RF_INSTANCE* grid, const char* action, const char* context)
{
    RF_HTMLGEN* state = rfWebState(grid);
    if (!state || !grid->definition)
        return kBadInput;
    read_page_size(grid, state);
    const uint16_t id = action && *action ? keyword_of(action) : RF_KEYWORD_NONE;

    long result = 0;
    PageOffer offer;
    note_row_actions(grid, state, &offer);
    if (id != kRetrieve && context && *context) {
        long row = -1;
        char* sort = nullptr;
        result = apply_context(grid, state, context, &row, &sort, &offer);
        if (result == 0) {
            state->page_current_row = row;
            QwHeap_free(state->page_sort_text);
            state->page_sort_text = sort;
        } else {
            QwHeap_free(sort);
        }
    }
    if (!action || !*action)
        return static_cast<short>(result);

    if (result == 0 && rfNotifyWanted(grid, kNotifyHtmlAction)) {
        HWND window = grid->hwnd;
        // The host reads the action as the notification's first word, for the length of the call.
        grid->event_args[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(action));
        long reply = rfNotifyAfterEvent(grid, kNotifyHtmlAction);
        if (!rfGridAlive(grid, window))
            return kBadInput;  // the host destroyed the grid (or the store): nothing more is done with it
        if (reply == 1)
            result = kCancelled;
    }
    if (result == 0)
        result = id == RF_KEYWORD_NONE ? kBadInput : perform(grid, id, state, offer);

    QwHeap_free(state->page_sort_text);
    state->page_sort_text = nullptr;
    return static_cast<short>(result);
}

}  // namespace qw::grid::web

short QWAPI rfSetHTMLAction(HWND window, const char* action, const char* context)
{
    try {
        RF_INSTANCE* grid = window ? rfInstanceOfWindow(window) : nullptr;
        if (!grid)
            return -5;
        return qw::grid::web::rfHtmlActionApply(grid, action, context);
    } catch (...) {
        return -5;
    }
}
