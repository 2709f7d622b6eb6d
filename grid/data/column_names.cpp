/* The column a script or C caller names: "#" and a number, a column name of the definition, or
 * the name of a column object or computed field (1001 and up) in the grid's name index; the name is cut to 49 characters and at
 * its first TAB and compared in lower case. */
#include <mbstring.h>
#include <stdlib.h>
#include <string.h>
#include "grid/data/data.h"

namespace {
/* Names are compared in their first 49 characters. */
constexpr size_t kNameMax = 49;
} // namespace

int rfColumnNumberByName(RF_INSTANCE* inst, const char* name)
{
    if (!name || !inst || !inst->definition)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = inst->definition;
    /* a name of lower-case ASCII as the columns keep theirs is looked for as it is: the copy and
     * the lowering below would leave it unchanged */
    size_t n = 0;
    while (n <= kNameMax && name[n] && name[n] != '\t' && static_cast<unsigned char>(name[n]) < 0x80 &&
           !(name[n] >= 'A' && name[n] <= 'Z'))
        ++n;
    if (n <= kNameMax && !name[n] && name[0] != '#')
        for (int c = 1; c < def->column_limit; ++c)
            if (def->columns[c].name && strcmp(def->columns[c].name, name) == 0)
                return c;
    char wanted[kNameMax + 1];
    strncpy(wanted, name, kNameMax);
    wanted[kNameMax] = 0;
    if (char* tab = strchr(wanted, '\t'))
        *tab = 0;
    _mbslwr(reinterpret_cast<unsigned char*>(wanted));
    if (wanted[0] == '#') {
        char* end = nullptr;
        long number = strtol(wanted + 1, &end, 10);
        return end != wanted + 1 && !*end && number >= 1 && number < def->column_limit ? static_cast<int>(number) : 0;
    }
    for (int c = 1; c < def->column_limit; ++c)
        if (def->columns[c].name && strcmp(def->columns[c].name, wanted) == 0)
            return c;
    if (inst->name_index) {
        auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, wanted));
        if (entry && entry->object && entry->object->kind == RF_KIND_COLUMN && entry->object->part)
            return static_cast<RF_GOB_COLUMN*>(entry->object->part)->column;
        /* a computed field is numbered 1001 and up by its place in the computed-field table */
        for (int i = 0; entry && entry->object && entry->object->kind == RF_KIND_COMPUTE && i < inst->compute_count; ++i)
            if (inst->computes[i] == entry->object)
                return 1001 + i;
    }
    return 0;
}

int rfColumnTypeWorker(RF_INSTANCE* inst, int column)
{
    RF_GRID_SCOPE scope(inst, false);
    if (!scope.instance || !scope.instance->definition)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = scope.instance->definition;
    if (column > 1000) {
        long type = rfGetItemTypeWorker(scope.instance, column);
        return type == RF_COLTYPE_TIMESTAMP ? RF_COLTYPE_CHAR : static_cast<int>(type);
    }
    if (column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    int type = def->columns[column].coltype;
    if (type == RF_COLTYPE_TIMESTAMP)
        return RF_COLTYPE_CHAR;
    if ((type >= RF_COLTYPE_CHAR && type <= RF_COLTYPE_TIMESTAMP) || (type >= RF_COLTYPE_DECIMAL && type <= RF_COLTYPE_ULONG))
        return type;
    return RF_E_NO_GRID;
}
