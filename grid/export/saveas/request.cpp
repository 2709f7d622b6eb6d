// The save-as request and its column operations: which columns are saved, under which headings
// and as which kinds, and the item values handed to the writers.
// Relies on the grid's definition (its column table) and the item getters of grid/data.
#include "grid/export/saveas/saveas.h"

#include <stdio.h>
#include <string.h>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/expr/expr.h"
#include "grid/model/model.h"

using namespace qw::grid::saveas;

namespace {

// Slot 0 of the column table is not counted, since columns are numbered from 1: a column_limit of
// 6 means columns 1 to 5. A missing grid, definition or table gives 0, so the loops over columns
// simply do not run.
int32_t columnCount(const RF_INSTANCE* grid)
{
    const RF_DEFINITION* d = grid ? grid->definition : nullptr;
    return d && d->columns && d->column_limit > 0 ? d->column_limit - 1 : 0;
}

// Timestamps, blobs and untyped columns are never saved; neither is a column Modify destroyed.
bool savable(const RF_COLUMN& c)
{
    return !(c.flags & RF_COLF_DESTROYED) && c.coltype != RF_COLTYPE_TIMESTAMP && c.coltype != RF_COLTYPE_BLOB &&
           c.coltype != RF_COLTYPE_BLOB_UNTYPED;
}

void dropText(RF_SAVEAS_REQUEST* r)
{
    if (r->text && r->grid && r->grid->stg)
        qwstg_fee(r->grid->stg, r->text);
    // Cleared so that a second call, such as a fetch followed by rfSaveAsRequestFree, does not
    // free the same text twice.
    r->text = nullptr;
}

}  // namespace

void rfSaveAsRequestInit(RF_SAVEAS_REQUEST* r, RF_INSTANCE* grid, const char* file, long type)
{
    // Overwrites the pointers without freeing them, so a request already in use must go through
    // rfSaveAsRequestFree first.
    memset(r, 0, sizeof *r);
    r->grid = grid;
    if (file)
        snprintf(r->file, sizeof r->file, "%s", file);
    // The sign of the type carries the headings option: -2 becomes type 2 with RF_SAVEAS_HEADINGS
    // set, while 2 leaves the flag clear.
    if (type < 0) {
        r->flags |= RF_SAVEAS_HEADINGS;
        type = -type;
    }
    r->type = static_cast<int32_t>(type);
}

void rfSaveAsRequestFree(RF_SAVEAS_REQUEST* r)
{
    dropText(r);
    if (r->column_map)
        QwHeap_free(r->column_map);
    r->column_map = nullptr;
}

void rfSaveAsPrepare(RF_SAVEAS_REQUEST* r)
{
    if (!rfAcceptText(r->grid, nullptr))
        throw EditFailure{};
}

// Applies the same test as rfSaveAsColumnMap, so the two counts agree, but answers 0 where the map
// throws.
int32_t rfSaveAsColumnCount(RF_INSTANCE* grid)
{
    int32_t n = 0;
    for (int32_t c = 1; c <= columnCount(grid); ++c)
        n += savable(grid->definition->columns[c]) ? 1 : 0;
    return n;
}

int32_t rfSaveAsColumnMap(RF_SAVEAS_REQUEST* r)
{
    const int32_t total = columnCount(r->grid);
    if (r->column_map)
        QwHeap_free(r->column_map);
    // Sized for every column, savable or not, and for at least one entry, so a null result means
    // only that memory ran out.
    r->column_map = static_cast<int32_t*>(QwHeap_malloc(sizeof(int32_t) * (total > 0 ? total : 1)));
    if (!r->column_map)
        throw ContentFailure{};
    int32_t n = 0;
    for (int32_t c = 1; c <= total; ++c)
        if (savable(r->grid->definition->columns[c]))
            r->column_map[n++] = c;
    // With five columns of which column 2 is a blob, the map reads 1, 3, 4, 5, -1 and the count is
    // 4. The -1 entries make rfSaveAsDescribeColumn throw instead of reading a wrong column.
    for (int32_t i = n; i < total; ++i)
        r->column_map[i] = -1;
    if (n < 1)
        throw ContentFailure{};
    return n;
}

void rfSaveAsDescribeColumn(RF_SAVEAS_REQUEST* r, int32_t index)
{
    const int32_t total = columnCount(r->grid);
    if (!r->column_map || index < 0 || index >= total)
        throw ColumnFailure{};
    const int32_t c = r->column_map[index];
    if (c < 1 || c > total)
        throw ColumnFailure{};
    // The meaning of width depends on the kind: the declared length less one for text, a fixed 8
    // for numbers, the scale for decimals and the column's length for dates and times.
    const RF_COLUMN& col = r->grid->definition->columns[c];
    r->column = c;
    switch (col.coltype) {
    case RF_COLTYPE_CHAR:
        r->kind = RF_SAVEAS_TEXT;
        r->width = col.length - 1;
        break;
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        r->kind = RF_SAVEAS_NUMBER;
        r->width = 8;
        break;
    case RF_COLTYPE_DATETIME:
        r->kind = RF_SAVEAS_DATETIME;
        r->width = col.length;
        break;
    case RF_COLTYPE_DATE:
        r->kind = RF_SAVEAS_DATE;
        r->width = col.length;
        break;
    case RF_COLTYPE_TIME:
        r->kind = RF_SAVEAS_TIME;
        r->width = col.length;
        break;
    case RF_COLTYPE_DECIMAL:
        r->kind = RF_SAVEAS_DECIMAL;
        r->width = col.scale;
        break;
    default:
        throw ColumnFailure{};
    }
    // The database name, else the column name, else a made-up one; only what follows a point.
    const char* name = col.db_name && *col.db_name ? col.db_name : col.name && *col.name ? col.name : nullptr;
    if (!name) {
        snprintf(r->heading_buffer, sizeof r->heading_buffer, "col_%d", static_cast<int>(c));
        name = r->heading_buffer;
    }
    // Drops any qualifier: "orders.customer.id" is headed "id".
    if (const char* point = strrchr(name, '.'))
        name = point + 1;
    // Borrowed, not copied: it points into the definition's names or into this request's own
    // heading_buffer, so it must not outlive either, and a copied request would still point at the
    // first one's buffer.
    r->heading = name;
}

void rfSaveAsFetchItem(RF_SAVEAS_REQUEST* r, int32_t row, int32_t index)
{
    // Runs before the old text is dropped because it sets the kind and column used below; if it
    // throws, the previous item is still intact.
    rfSaveAsDescribeColumn(r, index);
    dropText(r);
    // Stays null unless a getter answers RF_OK, which is how writers recognise a null item.
    r->value = nullptr;
    RF_INSTANCE* g = r->grid;
    // Callers count rows from 0, the item getters from 1.
    const long at = row + 1;
    long code = RF_E_NULL;
    switch (r->kind) {
    case RF_SAVEAS_TEXT: {
        long length = 0;
        code = rfGetItemTextAllocWorker(g, at, r->column, &r->text, 0, RF_PRIMARY, 0, &length, g->stg, g->stg_pool);
        if (code == RF_OK && r->text)
            r->value = r->text;
        return;
    }
    case RF_SAVEAS_NUMBER:
        code = rfGetItemDoubleWorker(g, at, r->column, &r->number, RF_PRIMARY, 0);
        if (code == RF_OK)
            r->value = &r->number;
        return;
    case RF_SAVEAS_DECIMAL:
        code = rfGetItemDecimalWorker(g, at, r->column, &r->decimal, RF_PRIMARY, 0);
        if (code == RF_OK)
            r->value = &r->decimal;
        return;
    // Date-time, date and time items all arrive in the one time field; a writer tells them apart
    // by kind.
    default:
        code = rfGetItemDateTimeWorker(g, at, r->column, &r->time, RF_PRIMARY, 0);
        if (code == RF_OK)
            r->value = &r->time;
        return;
    }
}
