/* The query record of query mode, shared by the criteria cells (query_criteria.cpp), the mode
 * switch and its rows (query_mode.cpp) and the sort list (query_mode_order.cpp): per column the
 * token lists of the criteria cells, and the row set that is not shown. Internal to grid
 * authoring. */
#ifndef QW_GRID_AUTHORING_QUERY_RECORD_H
#define QW_GRID_AUTHORING_QUERY_RECORD_H

#include <string>
#include <vector>

#include "grid/authoring/authoring.h"

namespace qw::grid::authoring {

enum : int16_t { kTokenOperator = 1, kTokenConnector = 2, kTokenValue = 3 };

/* A cell's token list as the query record keeps it, in the grid's storage: count, capacity (25,
 * grown by 25) and the tokens with texts of their own. */
struct StoredToken {
    int16_t kind;
    int16_t implicit; /* an "=" the parser supplied */
    char* text;
};
struct StoredCell {
    int16_t count;
    int16_t capacity;
    StoredToken* tokens;
};

/* A token as the parser and the writers see it. */
struct Token {
    int16_t kind;
    int16_t implicit;
    std::string text;
};
using Cell = std::vector<Token>;

/* Entries of a column's cell array; the first 24 are criteria rows, 25 with the sort row. */
constexpr int kCellSlots = 75;
constexpr int kCellsUsedMax = RF_CRITERIA_ROWS + 1;
/* The texts of the sort row and its list (the engine's string table). */
constexpr uint16_t kMsgAscending = 268;
constexpr uint16_t kMsgDescending = 269;
constexpr uint16_t kMsgNotSorted = 270;
/* view_flags2: the sort row of query mode is shown (the first criteria row's own windows). */
constexpr uint32_t kView2QuerySort = 0x40000000u;

}  // namespace qw::grid::authoring

/* The query record: per column (1 to the column count) the cell array, each entry null until the
 * cell first holds criteria; the primary row set of the mode that is not shown with its current
 * and first visible row. It lives in the grid's storage. */
struct RF_QUERY_RECORD {
    int32_t column_count;
    qw::grid::authoring::StoredCell*** cells;
    RF_BUFFER saved;
    int32_t saved_current_row;
    int32_t saved_first_visible_row;
    int32_t saved_valid; /* the saved row set was stored by a switch */
};

namespace qw::grid::authoring {

/* 1 when the sort row of query mode is on. */
inline bool querySortOn(const RF_INSTANCE* g) { return (g->view_flags2 & kView2QuerySort) != 0; }
/* The cell index of the first criteria row: 1 under the sort row, else 0. */
inline int firstCriteriaCell(const RF_INSTANCE* g) { return querySortOn(g) ? 1 : 0; }

/* The definition's query record, made when asked and missing; null when memory runs out. */
RF_QUERY_RECORD* queryRecord(RF_INSTANCE* grid, bool make);
/* A cell of the record (column 1 to the count, index 0 to 24), made when asked. */
StoredCell* queryCell(RF_INSTANCE* grid, RF_QUERY_RECORD* record, int column, int index, bool make);
Cell loadCell(const StoredCell* cell);
bool storeCell(RF_INSTANCE* grid, StoredCell* cell, const Cell& tokens);
void clearCell(RF_INSTANCE* grid, StoredCell* cell);
/* Every token list and cell array of the record freed; the cells are null afterwards. */
void freeCells(RF_INSTANCE* grid, RF_QUERY_RECORD* record);
/* Whether the column's object is shown (its visible attribute not 0). */
bool criteriaColumnShown(RF_INSTANCE* grid, const RF_COLUMN& column);
/* The column's object is a column whose criteria must be equalities. */
bool criteriaRequired(const RF_COLUMN& column);

}  // namespace qw::grid::authoring

#endif
