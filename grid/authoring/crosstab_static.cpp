/* A static crosstab keeps its own columns: each value column carries the keys it stands for in the
 * table's crosstab data (the first line the innermost keys, TAB-separated, one per value column;
 * line N the keys of the N-th level further out, each with the number of value columns it spans),
 * and a computation only fills its rows: a value column takes the cells of the column key its keys
 * name, a key the source did not have leaves its columns null. Relies on the rows. */
#include <stdlib.h>
#include <string.h>
#include "grid/authoring/crosstab_state.h"
#include "grid/data/data.h"

namespace qw::grid::authoring {

namespace {

std::vector<std::string> splitTabs(const char* text)
{
    std::vector<std::string> out;
    std::string piece;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\t') {
            out.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    out.push_back(piece);
    return out;
}

/* The keys of every value column, outermost first; false when the crosstab data does not fit the
 * value columns (a span not a number, negative, too long, or spans not adding up). */
bool staticKeys(const RF_DEFINITION* def, int row_keys, int levels, std::vector<std::vector<std::string>>& keys)
{
    const int columns = def->column_limit - 1 - row_keys;
    if (!def->crosstab_data || columns <= 0)
        return false;
    keys.assign(static_cast<size_t>(columns), std::vector<std::string>(static_cast<size_t>(levels)));
    std::vector<std::string> inner = splitTabs(def->crosstab_data);
    if (static_cast<int>(inner.size()) != columns)
        return false;
    for (int c = 0; c < columns; ++c)
        keys[static_cast<size_t>(c)][static_cast<size_t>(levels - 1)] = inner[static_cast<size_t>(c)];
    for (int n = 1; n < levels; ++n) {
        const char* line = n <= def->crosstab_data_count ? def->crosstab_data_lines[n - 1] : nullptr;
        if (!line)
            return false;
        int at = 0;
        for (const std::string& pair : splitTabs(line)) {
            const size_t blank = pair.rfind(' ');
            if (blank == std::string::npos)
                return false;
            char* end = nullptr;
            const long span = strtol(pair.c_str() + blank + 1, &end, 10);
            if (!end || *end || end == pair.c_str() + blank + 1 || span < 0 || at + span > columns)
                return false;
            for (long k = 0; k < span; ++k)
                keys[static_cast<size_t>(at + k)][static_cast<size_t>(levels - 1 - n)] = pair.substr(0, blank);
            at += static_cast<int>(span);
        }
        if (at != columns)
            return false;
    }
    return true;
}

int valueNumber(int column, int row_keys, int values)
{
    const int v = (column - row_keys) % values;
    return v == 0 ? values : v;
}

}  // namespace

int crosstabFillStatic(RF_INSTANCE* grid, const CrosstabWork& w)
{
    RF_DEFINITION* def = grid->definition;
    const int levels = w.columns ? w.columns->count : 0;
    const int values = w.value_count;
    if (levels <= 0 || values <= 0 || def->column_limit < w.row_keys + 2 ||
        (def->column_limit - 1 - w.row_keys) % values != 0)
        return 1;
    /* without a single column key there is nothing to check the column types against */
    if (static_cast<int>(w.descs.size()) < w.row_keys + values)
        return 1;
    for (int c = w.row_keys + 1; c < def->column_limit; ++c) {
        const int v = valueNumber(c, w.row_keys, values);
        if (def->columns[c].coltype != w.descs[static_cast<size_t>(w.row_keys + v - 1)].type)
            return 1;
    }
    std::vector<std::vector<std::string>> keys;
    if (!staticKeys(def, w.row_keys, levels, keys))
        return 1;
    for (int r = 0; r < w.crosstab_rows; ++r) {
        for (int c = 1; c <= w.row_keys; ++c)
            rfRowStoreItem(
                grid, r, c,
                crosstabItem(grid, c, w.descs[static_cast<size_t>(c - 1)].cells[static_cast<size_t>(r)]));
        for (int c = w.row_keys + 1; c < def->column_limit; c += values) {
            std::string joined;
            for (const std::string& part : keys[static_cast<size_t>(c - w.row_keys - 1)])
                joined += part;
            auto found = w.column_index.find(joined);
            for (int v = 0; v < values; ++v) {
                const CrosstabCell* cell =
                    found == w.column_index.end()
                        ? nullptr
                        : &w.descs[static_cast<size_t>(found->second + v)].cells[static_cast<size_t>(r)];
                rfRowStoreItem(grid, r, c + v, cell ? crosstabItem(grid, c + v, *cell) : nullptr);
            }
        }
    }
    for (int c = 1; c < def->column_limit; ++c) {
        RF_COLUMN& col = def->columns[c];
        col.model_index = c <= w.row_keys ? 0 : static_cast<uint16_t>(valueNumber(c, w.row_keys, values));
        if (c <= w.row_keys)
            continue;
        const std::vector<std::string>& parts = keys[static_cast<size_t>(c - w.row_keys - 1)];
        auto* headers = static_cast<RF_CROSSTAB_HEADERS*>(qwstg_alc(
            grid->stg, offsetof(RF_CROSSTAB_HEADERS, texts) + sizeof(char*) * parts.size(), grid->stg_pool));
        if (!headers)
            continue;
        headers->count = static_cast<uint16_t>(parts.size());
        for (size_t i = 0; i < parts.size(); ++i)
            headers->texts[i] = qwstg_strdup(grid->stg, parts[i].c_str(), grid->stg_pool);
        col.crosstab = headers;
    }
    return 0;
}

}  // namespace qw::grid::authoring
