// The web post-back: reads the context text a page posted (its first row, the row changes of the
// server and of the browser, the current row and sort text), replays it on the grid, then performs
// the posted action (paging, insert, append, delete, sort, retrieve, update). The context text
// comes from the browser: it is parsed once here, key values reach the find condition only as
// quoted literals or as values that convert completely to the column's type, and rows are never
// guessed when a key finds nothing. Relies on the tokenizer, the grid's row operations, item
// setters, find, sort and update, and the database interface for commit and rollback.
#include "grid/web/web.h"

#include "database/dbi/dbi.h"
#include "grid/data/data.h"
#include "grid/expr/expr.h"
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
    long firstRowOnPage = -1;
    std::optional<long> generation;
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
    if (!Check(SHTOKEN_LPAREN) || !Text(SHTOKEN_NAME))
        return false;
    std::optional<long> first = Integer();
    if (!first || !Check(SHTOKEN_RPAREN))
        return false;
    firstRowOnPage = *first;
    // The changes known when the page was written: (generation entries...)
    if (Check(SHTOKEN_LPAREN)) {
        generation = Integer();
        if (!generation || !Entries(&earlierChanges) || !Check(SHTOKEN_RPAREN))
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
        std::string literal = "'";
        for (char c : value) {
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
    long found = rfFindRow(grid, condition.c_str(), 0, rfBufferRowCount(grid->definition, 0));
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

// Replays one record; map: the earlier block's records, which place the page's row numbers.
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
        // The browser's own changes carry no keys: the page's row number places them.
        if (change.resolvedRow == 0 && change.keyValues.empty() && change.row != -1)
            change.resolvedRow = change.row + 1;
        if (change.resolvedRow == 0) {
            long found = key_lookup(grid, change.keyValues);
            if (found < 0)
                return found;
            change.resolvedRow = found;
        }
        // A row that no key finds is never taken for another one.
        if (change.resolvedRow < 1 || change.resolvedRow > count)
            return kBadInput;
        return store_values(grid, change);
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

long perform(RF_INSTANCE* g, uint16_t action, RF_HTMLGEN* state)
{
    const int32_t rows = rfOpRowCount(g);
    const long P = state->page_size_value;
    int32_t& F = state->page_first_row;
    const bool items = rfHasDefinitionItems(g) != 0;
    switch (action) {
    case kAppendRow: {
        if (!items)
            return kNoItems;
        long result = rfOpInsertRow(g, 0);
        if (result > 0) {
            rfOpGroupCalc(g);
            F = rows - P + 1 > 0 ? rows - P + 1 : 0;
        }
        return result;
    }
    case kDeleteRow:
        return items ? rfOpDeleteRow(g, state->page_current_row + 1) : kNoItems;
    case kInsertRow: {
        if (!items)
            return kNoItems;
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

short rfHtmlContextApply(RF_INSTANCE* grid, const char* context, long* currentRow, char** sortText)
{
    *currentRow = -1;
    *sortText = nullptr;
    RF_HTMLGEN* state = rfWebState(grid);
    if (!state || !grid->definition)
        return kBadInput;
    ContextReader reader(grid);
    if (!reader.Read(context))
        return kBadInput;

    long result = 0;
    // A page of an older generation carries server changes this grid no longer holds.
    const bool replay_earlier = !(reader.generation && *reader.generation == state->generation_sequence);
    if (replay_earlier)
        for (RowChange& change : reader.earlierChanges)
            if ((result = replay(grid, change, nullptr)) != 0)
                break;
    if (result == 0)
        for (RowChange& change : reader.pageChanges)
            if ((result = replay(grid, change, replay_earlier ? &reader.earlierChanges : nullptr)) != 0)
                break;
    if (reader.firstRowOnPage != -1)
        state->page_first_row = reader.firstRowOnPage;
    *currentRow = reader.currentRow;
    if (reader.sortText)
        *sortText = qwstg_strdup_malloc(reader.sortText->c_str());
    return static_cast<short>(result);
}

short rfHtmlActionApply(RF_INSTANCE* grid, const char* action, const char* context)
{
    RF_HTMLGEN* state = rfWebState(grid);
    if (!state || !grid->definition)
        return kBadInput;
    if (state->page_size_value == -1) {
        long size = 0;
        grid->state_flags |= RF_STATE_WEB_GENERATING;
        if (state->page_size)
            size = rfEvalNumericAttr(grid, state->page_size);
        grid->state_flags &= ~RF_STATE_WEB_GENERATING;
        state->page_size_value = size;
    }
    const uint16_t id = action && *action ? keyword_of(action) : RF_KEYWORD_NONE;

    long result = 0;
    if (id != kRetrieve && context && *context) {
        long row = -1;
        char* sort = nullptr;
        result = rfHtmlContextApply(grid, context, &row, &sort);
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
        result = id == RF_KEYWORD_NONE ? kBadInput : perform(grid, id, state);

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
