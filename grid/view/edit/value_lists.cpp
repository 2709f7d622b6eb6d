/* The value lists of a grid's columns as the presentation shows them: built from the column's
 * values text when the syntax left none, a datetime column's dates given the date and date-time
 * text forms of their day as further data texts (an item at midnight of that day shows the
 * entry), and both hash tables sized for the entries in use; a column whose edit style shows a
 * list gets an empty one when it has no values text. Relies on the model's value-list
 * record and its one entry writer, and on the evaluator's default masks. */
#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "values/values.h"
#include "values/formats.h"

namespace {

constexpr size_t kTextSize = 64;
constexpr uint32_t kEditCodeTable = 0x00800000u;
constexpr uint32_t kMaskCodeTable = 0x08000000u;

bool atMidnight(const PSH_TIME& t) { return t.hour == 0 && t.minute == 0 && t.second == 0 && t.usec == 0; }

/* A further entry of the display text and a data text, unless some entry has that data text. */
void addTwin(RF_INSTANCE* g, RF_CODE_TABLE** table, const std::string& display, const char* data)
{
    if (!data[0] || rfCodeTableFind(*table, data, 0))
        return;
    const std::string entry = display + "\t" + data;
    rfCodeTableSetEntry(g->stg, g->stg_pool, table, (*table)->count, entry.c_str());
}

/* The date entries of a datetime column's list: each written data text that is a date at midnight
 * also stands for its short-date and its date-time text. */
void addDateTwins(RF_INSTANCE* g, RF_CODE_TABLE** table)
{
    const char* date_mask = rfDefaultMaskDate(g);
    const char* datetime_mask = rfDefaultMaskDateTime(g);
    if (!date_mask || !datetime_mask)
        return; /* the masks come with the grid's window or set-up; the list is built again then */
    const int written = (*table)->count;
    for (int i = 0; i < written; ++i) {
        const RF_CODE_ENTRY& e = (*table)->entries[i];
        /* only entries that were written with a data text */
        if (!e.data || e.data == e.display || !e.display)
            continue;
        PSH_TIME t{};
        if (shdtParse(&t, e.data, SHDT_MODE_DATETIME) != 0 || !atMidnight(t))
            continue;
        const std::string display = e.display;
        char short_form[kTextSize] = "", long_form[kTextSize] = "";
        shformatDateTime(short_form, sizeof short_form - 1, date_mask, &t, 0);
        shformatDateTime(long_form, sizeof long_form - 1, datetime_mask, &t, 0);
        addTwin(g, table, display, short_form); /* the entry pointer is stale from here on */
        addTwin(g, table, display, long_form);
    }
}

/* Whether a column without a values text still gets an (empty) list: its display object's edit
 * style is neither a plain edit nor an edit mask without the code-table option. */
bool wantsEmptyList(const RF_COLUMN& c)
{
    const RF_GOB* object = c.object;
    if (!object || object->kind != RF_KIND_COLUMN || !object->part)
        return false;
    const uint32_t flags = static_cast<const RF_GOB_COLUMN*>(object->part)->edit_flags;
    switch (flags & RF_EDIT_KIND_MASK) {
    case RF_EDIT_EDIT: return (flags & kEditCodeTable) != 0;
    case RF_EDIT_EDITMASK: return (flags & kMaskCodeTable) != 0;
    default: return true;
    }
}

/* A list without entries, with both hash tables. */
RF_CODE_TABLE* emptyList(RF_INSTANCE* g)
{
    auto* t = static_cast<RF_CODE_TABLE*>(qwstg_alc(g->stg, sizeof(RF_CODE_TABLE), g->stg_pool));
    if (!t)
        return nullptr;
    *t = RF_CODE_TABLE{};
    t->capacity = 1;
    if (!rfCodeTableRehash(g->stg, g->stg_pool, t)) {
        rfCodeTableFree(g->stg, t);
        return nullptr;
    }
    return t;
}

} // namespace

void rfBuildCodeTable(RF_INSTANCE* g, int column)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->columns || column < 1 || column >= d->column_limit)
        return;
    RF_COLUMN& c = d->columns[column];
    /* a list the syntax, Modify or the script wrote is kept as it is */
    if (!c.code_table && c.values && c.values[0])
        rfCodeTableFromValues(g->stg, g->stg_pool, c.values, &c.code_table);
    else if (!c.code_table && wantsEmptyList(c))
        c.code_table = emptyList(g);
    if (!c.code_table)
        return;
    if (c.coltype == RF_COLTYPE_DATETIME)
        addDateTwins(g, &c.code_table);
    rfCodeTableRehash(g->stg, g->stg_pool, c.code_table);
}
