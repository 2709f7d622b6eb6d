/* Query mode: the switch between a grid's data rows and its criteria rows (the two row sets are
 * exchanged through the query record), the query edit windows, the sort row above the criteria
 * rows, forgetting all criteria, the criteria rows in use and the equality-required search, and
 * the rows this folder fills in the model's and the data side's tables of upward calls. Relies on
 * the criteria cells of query_criteria.cpp, the rows and the accept of the data side, and the
 * presentation's layout, scroll bars, focus cell and edit windows. */
#include <string.h>

#include "grid/authoring/query_record.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"

namespace qw::grid::authoring {

namespace {

constexpr int kQueryEditId = 9;
constexpr int kSortControlId = 7;
constexpr UINT kAttachList = WM_USER + 1;
constexpr UINT kAddString = WM_USER + 1;

bool inQueryMode(const RF_INSTANCE* g) { return (g->state_flags & RF_STATE_QUERY_MODE) != 0; }

void setQueryFlags(RF_INSTANCE* g, bool on)
{
    if (on) {
        rfQuietSetsOff(g);
        g->state_flags |= RF_STATE_QUERY_MODE;
        g->view_flags |= RF_VIEW_QUERY_MODE;
    } else {
        g->state_flags &= ~RF_STATE_QUERY_MODE;
        g->view_flags &= ~RF_VIEW_QUERY_MODE;
    }
}

/* The busy flag: no edit is accepted and no row notified while the row sets change. */
struct Busy {
    RF_INSTANCE* g;
    uint32_t kept;
    explicit Busy(RF_INSTANCE* grid) : g(grid), kept(grid->state_flags & RF_STATE_QUERY_ROWS)
    {
        g->state_flags |= RF_STATE_QUERY_ROWS;
    }
    ~Busy()
    {
        if (!kept)
            g->state_flags &= ~RF_STATE_QUERY_ROWS;
    }
};

RF_BUFFER& primaryRows(RF_INSTANCE* g) { return g->definition->buffers[RF_PRIMARY]; }

void freeRows(RF_INSTANCE* g, RF_BUFFER& rows)
{
    for (int32_t i = 0; i < rows.count; ++i)
        if (rows.rows[i])
            rfRowFree(g, rows.rows, i);
    if (rows.rows)
        qwstg_fee(g->stg, rows.rows);
    rfHotRowsFree(g, rows);
    rows = RF_BUFFER{};
}

char* message(RF_INSTANCE* g, uint16_t number) { return rfLoadMessageText(g->stg, g->stg_pool, number, nullptr); }

/* The text of every non-implicit token of a cell, each followed by one blank: what the user would
 * type to make the cell again. */
std::string cellText(const Cell& cell)
{
    std::string out;
    for (const Token& t : cell)
        if (!t.implicit)
            out += t.text + " ";
    return out;
}

/* Appends the criteria rows (24, and the sort row first when it is on) to an empty primary
 * buffer, each cell showing what its token list holds (a sort cell without one: "(not sorted)"). */
void appendCriteriaRows(RF_INSTANCE* g, RF_QUERY_RECORD* r)
{
    RF_DEFINITION* def = g->definition;
    const int first = firstCriteriaCell(g);
    char* unsorted = first ? message(g, kMsgNotSorted) : nullptr;
    for (int index = 0; index < first + RF_CRITERIA_ROWS; ++index) {
        rfRowAppendNew(g);
        if (primaryRows(g).count != index + 1)
            break; /* a grid of computed columns only has no rows */
        for (int column = 1; column < def->column_limit; ++column) {
            if (def->columns[column].compute)
                continue;
            const Cell cell = loadCell(queryCell(g, r, column, index, false));
            std::string text = cellText(cell);
            if (index < first)
                text = cell.empty() ? (unsorted ? unsorted : "") : cell.front().text;
            if (!text.empty())
                rfRowStoreItem(g, index, column, qwstg_strdup(g->stg, text.c_str(), g->stg_pool));
        }
    }
    rfPoolFree(g, unsorted);
}

/* The sort row before the first criteria row: its items and the first entry of every cell array
 * hold the "(not sorted)" text. */
void addSortRow(RF_INSTANCE* g, RF_QUERY_RECORD* r)
{
    RF_DEFINITION* def = g->definition;
    char* unsorted = message(g, kMsgNotSorted);
    const char* text = unsorted ? unsorted : "";
    RF_BUFFER& rows = primaryRows(g);
    const int32_t n = rows.count;
    rfRowAppendNew(g);
    if (rows.count == n + 1) {
        RF_ROW* added = rows.rows[n];
        memmove(rows.rows + 1, rows.rows, sizeof(RF_ROW*) * static_cast<size_t>(n));
        rows.rows[0] = added;
        rfHotRowsCut(rows, 0);
        for (int column = 1; column < def->column_limit; ++column)
            if (!def->columns[column].compute)
                rfRowStoreItem(g, 0, column, qwstg_strdup(g->stg, text, g->stg_pool));
    }
    for (int column = 1; column < r->column_count; ++column) {
        StoredCell** cells = r->cells[column];
        if (!cells)
            continue;
        memmove(cells + 1, cells, sizeof(StoredCell*) * RF_CRITERIA_ROWS);
        cells[0] = nullptr;
        if (StoredCell* sort = queryCell(g, r, column, 0, true))
            storeCell(g, sort, {{kTokenValue, 0, text}});
    }
    if (def->current_row >= 0)
        ++def->current_row;
    rfPoolFree(g, unsorted);
}

void removeSortRow(RF_INSTANCE* g, RF_QUERY_RECORD* r)
{
    RF_BUFFER& rows = primaryRows(g);
    if (rows.count > 0) {
        rfRowFree(g, rows.rows, 0);
        memmove(rows.rows, rows.rows + 1, sizeof(RF_ROW*) * static_cast<size_t>(rows.count - 1));
        rows.rows[--rows.count] = nullptr;
        rfHotRowsCut(rows, 0);
    }
    for (int column = 1; column < r->column_count; ++column) {
        StoredCell** cells = r->cells[column];
        if (!cells)
            continue;
        if (StoredCell* sort = cells[0]) {
            clearCell(g, sort);
            if (sort->tokens)
                qwstg_fee(g->stg, sort->tokens);
            qwstg_fee(g->stg, sort);
        }
        memmove(cells, cells + 1, sizeof(StoredCell*) * RF_CRITERIA_ROWS);
        cells[RF_CRITERIA_ROWS] = nullptr;
    }
    RF_DEFINITION* def = g->definition;
    if (def->current_row > 0)
        --def->current_row;
}

/* The edit window of the criteria cells, the sort-order control and its list, made once per grid
 * window as hidden children of it. */
void createQueryWindows(RF_INSTANCE* g)
{
    if (!g->hwnd || (g->query_edit_hwnd && IsWindow(g->query_edit_hwnd)))
        return;
    HINSTANCE module = rfEngineModule() ? rfEngineModule() : GetModuleHandleA(nullptr);
    const DWORD style = WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL;
    g->query_edit_hwnd = CreateWindowExA(0, "edit", "", style, 0, 0, 0, 0, g->hwnd,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kQueryEditId)), module,
                                         nullptr);
    g->query_first_edit_hwnd = CreateWindowExA(0, "qwrfst90", "", style, 0, 0, 0, 0, g->hwnd,
                                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSortControlId)),
                                               module, g);
    for (HWND window : {g->query_edit_hwnd, g->query_first_edit_hwnd})
        if (window)
            SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(rfWinProcEdit));
    if (g->query_list_hwnd && IsWindow(g->query_list_hwnd))
        DestroyWindow(g->query_list_hwnd);
    g->query_list_hwnd = CreateWindowExA(0, "qwrflb90", "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, g->hwnd, nullptr,
                                         module, g);
    if (!g->query_first_edit_hwnd || !g->query_list_hwnd)
        return;
    SendMessageA(g->query_first_edit_hwnd, kAttachList, 0, reinterpret_cast<LPARAM>(g->query_list_hwnd));
    for (uint16_t number : {kMsgAscending, kMsgDescending, kMsgNotSorted}) {
        char* text = message(g, number);
        SendMessageA(g->query_list_hwnd, kAddString, 0, reinterpret_cast<LPARAM>(text ? text : ""));
        if (number == kMsgNotSorted)
            SetWindowTextA(g->query_first_edit_hwnd, text ? text : "");
        rfPoolFree(g, text);
    }
}

/* The grid shown again from its first row after the rows changed under it. */
void refreshRows(RF_INSTANCE* g, bool left_with_sort)
{
    if (rfIsNestedChild(g))
        return;
    RF_DEFINITION* def = g->definition;
    g->vscroll_y = g->vscroll_y2 = 0;
    g->hscroll_x = g->hscroll_x_right = 0;
    def->first_visible_row = 0;
    rfLayoutPages(g, nullptr);
    rfUpdateRowPositions(g);
    rfUpdateScrollBars(g);
    if (g->hwnd) {
        SendMessageA(g->hwnd, WM_VSCROLL, SB_TOP, 0);
        SendMessageA(g->hwnd, WM_HSCROLL, SB_TOP, 0);
    }
    if (left_with_sort) {
        for (HWND window : {g->query_first_edit_hwnd, g->query_list_hwnd})
            if (window && IsWindow(window))
                ShowWindow(window, SW_HIDE);
    }
    rfInvalidate(g, nullptr, 1);
    if (primaryRows(g).count > 0 && def->tab_column_count > 0)
        rfSetFocusCell(g, 0, 0, 0, 1);
}

}  // namespace

}  // namespace qw::grid::authoring

using namespace qw::grid::authoring;

int rfQueryEditWindows(RF_INSTANCE* g, int refresh)
{
    if (!rfIsInstance(g) || !g->definition)
        return 0;
    /* leaving is never refused: the data rows would be held behind the criteria rows */
    const bool on = !inQueryMode(g);
    if (on && (rfCanChangeQryMode(g) != 1 || g->presentation_style == RF_STYLE_LABEL ||
               g->presentation_style == RF_STYLE_GRAPH))
        return 0;
    RF_DEFINITION* def = g->definition;
    if (def->flags & RF_DEFF_RETRIEVING)
        rfDBCancel(g->hwnd);
    /* the pending edit goes to the rows it was typed into */
    rfAcceptTextCore(g, 0, 0);
    if (!rfIsInstance(g))
        return 0;
    const bool nested = rfIsNestedChild(g) != 0;
    {
        Busy busy(g);
        if (on && rfModelHooks().share_parent_transaction)
            rfModelHooks().share_parent_transaction(g, nullptr);
        RF_QUERY_RECORD* r = queryRecord(g, on);
        if (!r || (!on && !r->saved_valid))
            return 0; /* no switch put the criteria rows in: there is nothing to swap back */
        setQueryFlags(g, on);
        const RF_BUFFER shown = primaryRows(g);
        const int32_t current = def->current_row, first_visible = def->first_visible_row;
        if (r->saved_valid) {
            primaryRows(g) = r->saved;
            def->current_row = r->saved_current_row;
            def->first_visible_row = r->saved_first_visible_row;
        } else {
            /* the first switch: the criteria rows show what the cells already hold */
            primaryRows(g) = RF_BUFFER{};
            appendCriteriaRows(g, r);
            def->current_row = primaryRows(g).count > 0 ? 0 : -1;
            def->first_visible_row = 0;
        }
        if (on && !nested)
            createQueryWindows(g); /* once per grid window */
        r->saved = shown;
        r->saved_current_row = current;
        r->saved_first_visible_row = first_visible;
        r->saved_valid = 1;
    }
    if (refresh && !nested) {
        if (!on && g->hwnd)
            rfHideEditControl(g); /* the column's own edit window takes over at the focus below */
        refreshRows(g, !on && querySortOn(g));
    }
    return 1;
}

void rfQuerySortToggle(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    if (def->flags & RF_DEFF_NO_QUERY)
        return;
    rfAcceptTextCore(g, 0, 0);
    if (!rfIsInstance(g))
        return;
    g->view_flags2 ^= kView2QuerySort;
    RF_QUERY_RECORD* r = queryRecord(g, false);
    if (!r || !r->saved_valid) {
        /* the first switch makes the rows, with the sort row when it is on */
        if (!inQueryMode(g))
            rfQueryEditWindows(g, 1);
        return;
    }
    if (!inQueryMode(g) && !rfQueryEditWindows(g, 0)) {
        g->view_flags2 ^= kView2QuerySort;
        return;
    }
    {
        Busy busy(g);
        if (querySortOn(g))
            addSortRow(g, r);
        else
            removeSortRow(g, r);
    }
    refreshRows(g, false);
    def->current_column = -1;
}

void rfQueryClear(RF_INSTANCE* g)
{
    const bool was_on = inQueryMode(g);
    RF_QUERY_RECORD* r = queryRecord(g, false);
    g->view_flags2 &= ~kView2QuerySort;
    if (r)
        freeCells(g, r);
    if (!was_on && !rfQueryEditWindows(g, 0))
        return;
    r = queryRecord(g, false);
    if (!r)
        return;
    {
        /* only the criteria rows go: the data's deleted and filtered rows stay where they are */
        Busy busy(g);
        freeRows(g, primaryRows(g));
        appendCriteriaRows(g, r);
        g->definition->current_row = primaryRows(g).count > 0 ? 0 : -1;
    }
    if (!was_on)
        rfQueryEditWindows(g, 0);
    else
        refreshRows(g, false);
}

long rfCriteriaRowsUsed(RF_INSTANCE* g)
{
    RF_QUERY_RECORD* r = g && g->definition ? queryRecord(g, false) : nullptr;
    if (!r)
        return 0;
    RF_DEFINITION* def = g->definition;
    const int first = firstCriteriaCell(g);
    int last = first;
    for (int index = first; index < first + RF_CRITERIA_ROWS; ++index)
        for (int column = 1; column < def->column_limit && column < r->column_count; ++column) {
            const RF_COLUMN& c = def->columns[column];
            if (c.object && criteriaColumnShown(g, c) && queryCell(g, r, column, index, false)) {
                last = index;
                break;
            }
        }
    return last + 1;
}

void rfCriteriaFindRequired(RF_INSTANCE* g, long* row, short* column, char* name, long first_row, int first_column)
{
    RF_QUERY_RECORD* r = queryRecord(g, false);
    RF_DEFINITION* def = g->definition;
    /* rows are grid rows (0-based); the sort row is never visited */
    const int first = firstCriteriaCell(g);
    const int start = first_row > first ? static_cast<int>(first_row) : first;
    bool other = false, broken = false, value_before = false;
    auto fail = [&](int index, int c) {
        *row = index + 1;
        *column = static_cast<short>(c);
        strcpy(name, def->columns[c].name ? def->columns[c].name : "");
    };
    for (int c = first_column < 1 ? 1 : first_column; c < def->column_limit; ++c) {
        if (!criteriaRequired(def->columns[c]))
            continue;
        if (!r || c >= r->column_count || !r->cells[c]) {
            fail(start, c);
            return;
        }
        for (int index = start; index < first + RF_CRITERIA_ROWS; ++index) {
            const Cell cell = loadCell(queryCell(g, r, c, index, false));
            if (cell.empty())
                continue;
            bool joined = false;
            for (const Token& t : cell) {
                if (t.kind == kTokenOperator) {
                    other = other || t.text != "=";
                } else if (t.kind == kTokenConnector) {
                    joined = true;
                    broken = broken || _stricmp(t.text.c_str(), "or") == 0;
                } else {
                    /* a value after an earlier one with no connector between them */
                    broken = broken || (value_before && !joined);
                    value_before = true;
                    joined = false;
                }
            }
            if (other && (broken || index == start)) {
                fail(index, c);
                return;
            }
        }
    }
}

namespace {

/* The criteria of a grid between its old contents and the new: per column name the cells of the
 * criteria rows (and the sort row), in the heap, not in the contents that go. */
struct CarriedCriteria {
    bool sort;
    std::vector<std::pair<std::string, std::vector<Cell>>> columns;
};

}  // namespace

void* rfCriteriaCarryOut(RF_INSTANCE* g)
{
    RF_QUERY_RECORD* r = g && g->definition ? queryRecord(g, false) : nullptr;
    if (!r)
        return nullptr;
    auto* carried = new CarriedCriteria{querySortOn(g), {}};
    RF_DEFINITION* def = g->definition;
    for (int column = 1; column < r->column_count && column < def->column_limit; ++column) {
        const RF_COLUMN& c = def->columns[column];
        if (!r->cells[column] || !c.name || (c.flags & RF_COLF_DESTROYED))
            continue;
        std::vector<Cell> cells;
        for (int index = 0; index < kCellsUsedMax; ++index)
            cells.push_back(loadCell(queryCell(g, r, column, index, false)));
        carried->columns.emplace_back(c.name, std::move(cells));
    }
    /* the criteria rows go with the old contents; their items are freed as rows */
    freeRows(g, r->saved);
    r->saved_valid = 0;
    return carried;
}

void rfCriteriaCarryIn(RF_INSTANCE* g, void* handle)
{
    auto* carried = static_cast<CarriedCriteria*>(handle);
    RF_QUERY_RECORD* r = g->definition ? queryRecord(g, true) : nullptr;
    if (r) {
        if (carried->sort)
            g->view_flags2 |= kView2QuerySort;
        else
            g->view_flags2 &= ~kView2QuerySort;
        RF_DEFINITION* def = g->definition;
        for (const auto& [name, cells] : carried->columns)
            for (int column = 1; column < def->column_limit; ++column) {
                const RF_COLUMN& c = def->columns[column];
                if (!c.name || _stricmp(c.name, name.c_str()) != 0 || (c.flags & RF_COLF_DESTROYED))
                    continue;
                for (int index = 0; index < static_cast<int>(cells.size()); ++index)
                    if (StoredCell* cell = !cells[index].empty() ? queryCell(g, r, column, index, true) : nullptr)
                        storeCell(g, cell, cells[index]);
                break;
            }
        /* the criteria rows rebuilt from the cells, kept as the row set not shown */
        Busy busy(g);
        setQueryFlags(g, true);
        RF_BUFFER data = primaryRows(g);
        primaryRows(g) = RF_BUFFER{};
        appendCriteriaRows(g, r);
        r->saved = primaryRows(g);
        r->saved_current_row = r->saved.count > 0 ? 0 : -1;
        r->saved_first_visible_row = 0;
        r->saved_valid = 1;
        primaryRows(g) = data;
        setQueryFlags(g, false);
    }
    delete carried;
}

void rfAuthoringModelRows(RF_MODEL_HOOKS* rows)
{
    rows->query_carry_out = rfCriteriaCarryOut;
    rows->query_carry_in = rfCriteriaCarryIn;
    rows->query_mode = [](RF_INSTANCE* g, int on, int refresh) {
        if (inQueryMode(g) != (on != 0))
            rfQueryEditWindows(g, refresh);
        else if (refresh)
            refreshRows(g, false);
    };
    rows->query_sort = [](RF_INSTANCE* g, int on) {
        if (querySortOn(g) != (on != 0))
            rfQuerySortToggle(g);
    };
    rows->query_clear = rfQueryClear;
}

int rfQueryLoadCriteria(RF_INSTANCE* g, const char* text)
{
    RF_QUERY_RECORD* r = g && g->definition && text ? queryRecord(g, true) : nullptr;
    if (!r)
        return 0;
    freeCells(g, r);
    const int first = firstCriteriaCell(g);
    int row = first;
    for (const char* line = text; *line;) {
        const char* end = line + strcspn(line, "\r\n");
        if (end > line) {
            if (row >= first + RF_CRITERIA_ROWS)
                return 0;
            int column = 1;
            for (const char* cell = line; cell <= end; ++column) {
                const char* stop = cell;
                while (stop < end && *stop != '\t')
                    ++stop;
                const std::string criterion(cell, stop);
                if (criterion.find_first_not_of(" ") != std::string::npos &&
                    (column >= g->definition->column_limit ||
                     rfCriteriaCellSet(g, criterion.c_str(), column, row) != 0))
                    return 0;
                cell = stop + 1;
            }
            ++row;
        }
        line = end;
        while (*line == '\r' || *line == '\n')
            ++line;
    }
    return 1;
}

void rfAuthoringDataRows(RF_DATA_HOOKS* rows)
{
    rows->query_load_criteria = rfQueryLoadCriteria;
    rows->query_criteria_check = [](RF_INSTANCE* g, const char* text, int column, int32_t row) -> int {
        return row < 0 || rfCriteriaCellSet(g, text, column, row) == 0;
    };
    rows->query_criteria_text = rfCriteriaToWhere;
    rows->query_sort_text = rfCriteriaToOrder;
    rows->query_find_required = rfCriteriaFindRequired;
}
