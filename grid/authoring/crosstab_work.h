/* The work of one crosstab computation, shared by the computation (crosstab_calc.cpp) and the
 * rebuild of the crosstab grid (crosstab_build.cpp): the parsed column, row and value lists, one
 * descriptor per result column with its cells, and the keys met. Internal to grid/authoring. */
#ifndef QW_GRID_AUTHORING_CROSSTAB_WORK_H
#define QW_GRID_AUTHORING_CROSSTAB_WORK_H

#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "grid/authoring/authoring.h"

namespace qw::grid::authoring {

/* A character that may stand in a name of the grid's expressions. */
bool identifierChar(unsigned char c);
/* The text with every whole-word occurrence of the name (any case) replaced. */
std::string replaceWord(const std::string& text, const std::string& name, const std::string& by);

/* At most this many result columns after column 0. */
constexpr int kCrosstabCapacity = 300;

/* One cell: null, or a value of the descriptor's kind. */
struct CrosstabCell {
    bool null = true;
    double number = 0;
    std::string text;
    PSH_TIME time{};
};

/* A result column: the row-key columns first ("row_column"), then, per column key, one per value
 * expression. */
struct CrosstabDesc {
    std::string key;                 /* the column key's text at the deepest level */
    uint8_t type = RF_COLTYPE_CHAR;  /* RF_COLTYPE of the expression */
    uint16_t root = 0;               /* the expression's root code */
    int template_column = 0;         /* row key: its expression; value: its template column */
    int group_ends = 0;              /* column groups of upper levels ending here */
    std::vector<std::string> levels; /* the key text per column expression */
    std::vector<CrosstabCell> cells; /* one per crosstab row, in the order rows were made */
};

struct CrosstabWork {
    RF_INSTANCE* source = nullptr; /* the grid holding the source rows */
    RF_INSTANCE* progress = nullptr; /* the grid told the progress texts, or null */
    RF_EXPR_LISTNODE* columns = nullptr;
    RF_EXPR_LISTNODE* rows = nullptr;
    RF_EXPR_LISTNODE* values = nullptr;
    int row_keys = 0;
    int value_count = 0;
    int aggregate_values = 0; /* values beginning with sum(, max(, min(, count( or avg( */
    int summary_columns = 0;
    std::vector<CrosstabDesc> descs;
    std::unordered_map<std::string, int> row_index;    /* joined row key -> crosstab row */
    std::unordered_map<std::string, int> column_index; /* joined column key -> first descriptor */
    std::vector<int32_t> group_sizes;
    int current_group = 0;
    int32_t slice_start = 0;
    int crosstab_rows = 0;
    bool overflow = false;
    /* the object whose slice of the source's object-scope aggregates the values registered */
    RF_GOB cell_object{};
    RF_GOB_CROSSTAB cell_part{};
};

/* The type a result column of an expression root gets; a datetime over a plain date column
 * counts as a date. */
uint8_t crosstabTypeOf(const RF_EXPR_NODE* root);
/* The items of a list text in the order written, cut at commas outside parentheses and quotes,
 * without the blanks around each. */
std::vector<std::string> crosstabItems(const char* text);
/* The root code of the first item of the text parsed over the source grid, 0 when it does not
 * parse. */
uint16_t crosstabRootOf(RF_INSTANCE* source, const char* text);
/* A value text that begins with sum(, max(, min(, count( or avg( and is 6 bytes or longer. */
bool crosstabIsAggregate(const char* text);
/* Parses the three lists against the source grid and makes the row keys' descriptors, nothing
 * computed: 0, or 1 when a list does not parse or is empty. */
int crosstabParse(CrosstabWork& work, RF_INSTANCE* source, const RF_GOB_CROSSTAB* crosstab);
/* Parses the three lists against the source grid, registers the values' aggregates and runs both
 * passes. 0, or 1 when a list does not parse or is empty. */
int crosstabCompute(CrosstabWork& work, RF_INSTANCE* source, const RF_GOB_CROSSTAB* crosstab);
/* Frees what crosstabCompute parsed and registered in the source grid. */
void crosstabComputeEnd(CrosstabWork& work);

/* What a crosstab grid is generated from: the crosstab grid (its units, retrieve, arguments and
 * source names), the lists, static or dynamic, and in a regeneration the model of the change. */
struct CrosstabGeneration {
    RF_INSTANCE* grid = nullptr;
    const RF_GOB_CROSSTAB* texts = nullptr;
    bool dynamic = false;
    const RF_CROSSTAB_MODEL* model = nullptr;
};
/* The compiled crosstab grid (windowless, the caller's) of a work record whose descriptors are
 * the row keys and the value columns (a dynamic crosstab's: one per value, keyed by the "@"
 * placeholders of the column expressions), or null with the generator's or compiler's reason in
 * the error text (256 bytes). */
RF_INSTANCE* crosstabGenerate(const CrosstabGeneration& in, const CrosstabWork& work, char* error);

}  // namespace qw::grid::authoring

#endif
