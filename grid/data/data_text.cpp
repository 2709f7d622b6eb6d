/* Describe's "rowframe.data": the primary rows as text, the items of a row separated by a TAB and
 * the rows by CR LF; a null item is empty. Numbers are written in the C library's form ("." as
 * separator whatever the [intl] settings), dates and times in the data section's forms. */
#include <stdio.h>
#include "grid/data/item_kinds.h"
#include "values/values.h"

using namespace qw::grid::data;

namespace {

void itemText(RF_INSTANCE* inst, int column, const void* v, RF_SYNTAX_WRITER* w)
{
    switch (columnType(inst, column)) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        rfWriterAppend(w, static_cast<const char*>(v));
        break;
    case RF_COLTYPE_NUMBER:
        rfWriterPrintf(w, "%.15g", *static_cast<const double*>(v));
        break;
    case RF_COLTYPE_REAL:
        rfWriterPrintf(w, "%.7g", static_cast<double>(*static_cast<const float*>(v)));
        break;
    case RF_COLTYPE_LONG:
        rfWriterPrintf(w, "%ld", static_cast<long>(*static_cast<const int32_t*>(v)));
        break;
    case RF_COLTYPE_ULONG:
        rfWriterPrintf(w, "%lu", static_cast<unsigned long>(*static_cast<const uint32_t*>(v)));
        break;
    case RF_COLTYPE_DECIMAL: {
        char number[QW_DEC_TEXT_SIZE];
        ConvDecimalToAscii(number, static_cast<const PSH_DEC*>(v));
        rfWriterAppend(w, number);
        break;
    }
    case RF_COLTYPE_DATETIME: {
        auto* t = static_cast<const PSH_TIME*>(v);
        rfWriterPrintf(w, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d:%6.6ld", t->year + PSH_TIME_YEAR_BASE, t->month + 1,
                       t->day, t->hour, t->minute, t->second, static_cast<long>(t->usec));
        break;
    }
    case RF_COLTYPE_DATE: {
        auto* t = static_cast<const PSH_TIME*>(v);
        rfWriterPrintf(w, "%4.4d-%2.2d-%2.2d", t->year + PSH_TIME_YEAR_BASE, t->month + 1, t->day);
        break;
    }
    case RF_COLTYPE_TIME: {
        auto* t = static_cast<const PSH_TIME*>(v);
        rfWriterPrintf(w, "%2.2d:%2.2d:%2.2d:%6.6ld", t->hour, t->minute, t->second, static_cast<long>(t->usec));
        break;
    }
    default: /* blobs have no text */
        break;
    }
}

} // namespace

int rfDescribeDataText(RF_INSTANCE* inst, RF_SYNTAX_WRITER* w)
{
    RF_INSTANCE* owner = rfDataOwner(inst);
    RF_DEFINITION* def = owner->definition;
    const RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    for (int32_t r = 0; r < primary.count; ++r) {
        if (r)
            rfWriterAppend(w, "\r\n");
        RF_ROW* row = primary.rows[r];
        for (int c = 1; c < def->column_limit; ++c) {
            if (c > 1)
                rfWriterAppend(w, "\t");
            void* v = rfItemValueFetch(owner, c, def->storage_mode, row->items[c]);
            if (v)
                itemText(owner, c, v, w);
            rfItemValueRelease(owner, c, def->storage_mode, v);
        }
    }
    return w->failed ? 0 : 1;
}
