/* The crosstab builder's knowledge of its generated columns: each value column carries the number
 * of its value group (RF_COLUMN.model_index) and its header texts, one per column dimension
 * (RF_COLUMN.crosstab). Relies on the grid records. */
#include <mbstring.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include "grid/authoring/authoring.h"

namespace {

const RF_COLUMN* columnOf(RF_INSTANCE* grid, int column)
{
    RF_DEFINITION* def = grid ? grid->definition : nullptr;
    if (!def || !def->columns || column < 1 || column >= def->column_limit)
        return nullptr;
    return &def->columns[column];
}

int systemCompare(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return lstrcmpA(a, b);
}

}  // namespace

int rfCrosstabColumnInGroup(RF_INSTANCE* grid, int column, int group)
{
    const RF_COLUMN* col = columnOf(grid, column);
    return col && group != 0 && col->model_index == group ? 1 : 0;
}

int rfCrosstabHeaderMatches(RF_INSTANCE* grid, int column, int group, int level, const char* text)
{
    if (!rfCrosstabColumnInGroup(grid, column, group) || !text)
        return 0;
    auto* headers = static_cast<const RF_CROSSTAB_HEADERS*>(columnOf(grid, column)->crosstab);
    if (!headers || !headers->count)
        return 0;
    int n = headers->count;
    int i = n - level;
    if (n < 3) {
        if (i < 0 || i >= n || !headers->texts[i])
            return 0;
        return systemCompare(headers->texts[i], text) == 0 ? 1 : 0;
    }
    /* the texts of the outer dimensions down to i, joined without a separator */
    size_t length = 0;
    for (int k = 0; k <= i && k < n; k++)
        length += headers->texts[k] ? strlen(headers->texts[k]) : 0;
    char* joined = static_cast<char*>(malloc(length + 1));
    if (!joined)
        return 0;
    joined[0] = 0;
    for (int k = 0; k <= i && k < n; k++)
        if (headers->texts[k])
            strcat(joined, headers->texts[k]);
    int equal = systemCompare(joined, text) == 0 ? 1 : 0;
    free(joined);
    return equal;
}

void rfAuthoringEvalRows(RF_EVAL_HOOKS* rows)
{
    rows->crosstab_in_group = rfCrosstabColumnInGroup;
    rows->crosstab_header_matches = rfCrosstabHeaderMatches;
}
