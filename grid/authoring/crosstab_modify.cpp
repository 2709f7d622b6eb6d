/* Modify of the objects of a dynamic crosstab: the visible grid shows one copy of a template
 * object per column key ("<name>", "<name>_1", ...). A statement that changes an attribute of one
 * of them is applied to its template object too, so the next rebuild keeps it, and to every other
 * copy, with references to the template's value columns pointed at the copy's own columns. A
 * change of the crosstab's settings recomputes the crosstab from the rows it keeps. Relies on
 * Modify. */
#include <ctype.h>
#include <string.h>
#include <string>
#include <vector>
#include "grid/authoring/crosstab_state.h"
#include "grid/authoring/crosstab_work.h"
#include "grid/view/view.h"

namespace {

using namespace qw::grid::authoring;

thread_local bool g_busy = false;


RF_GOB* objectNamed(RF_INSTANCE* grid, const std::string& name)
{
    for (int i = 0; i < grid->object_count; ++i) {
        RF_GOB* g = grid->object_order[i];
        if (g->name && _stricmp(g->name, name.c_str()) == 0)
            return g;
    }
    return nullptr;
}

bool hasColumnNamed(const RF_DEFINITION* def, const std::string& name)
{
    for (int c = 1; c < def->column_limit; ++c)
        if (def->columns[c].name && _stricmp(def->columns[c].name, name.c_str()) == 0)
            return true;
    return false;
}

/* The copy number of a name made from the template name ("<base>_<k>"), or -1. */
int copyNumber(const std::string& name, const std::string& base)
{
    if (_stricmp(name.c_str(), base.c_str()) == 0)
        return 0;
    if (name.size() <= base.size() + 1 || _strnicmp(name.c_str(), base.c_str(), base.size()) != 0 ||
        name[base.size()] != '_')
        return -1;
    int k = 0;
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        k = k * 10 + (name[i] - '0');
    }
    return k > 0 ? k : -1;
}

/* The template object a visible object was copied from: its own name, or the name without the
 * "_<k>" of a later column group. */
RF_GOB* templateOf(RF_INSTANCE* templ, const RF_GOB* object, int* k)
{
    std::string name = object->name;
    if (RF_GOB* same = objectNamed(templ, name)) {
        *k = 0;
        return same;
    }
    size_t cut = name.rfind('_');
    if (cut == std::string::npos)
        return nullptr;
    RF_GOB* base = objectNamed(templ, name.substr(0, cut));
    if (!base || base->kind != object->kind)
        return nullptr;
    *k = copyNumber(name, base->name);
    return *k > 0 ? base : nullptr;
}

/* The statement's value part for copy k: every template column that has a copy of that group is
 * named by the copy. */
std::string adaptedFor(RF_INSTANCE* grid, RF_INSTANCE* templ, const std::string& rest, int k)
{
    if (k == 0)
        return rest;
    std::string out = rest;
    const RF_DEFINITION* t = templ->definition;
    for (int c = 1; c < t->column_limit; ++c) {
        const char* name = t->columns[c].name;
        if (!name)
            continue;
        const std::string copy = std::string(name) + "_" + std::to_string(k);
        if (hasColumnNamed(grid->definition, copy))
            out = replaceWord(out, name, copy);
    }
    return out;
}

}  // namespace

void rfModifyCrosstabGob(RF_INSTANCE* grid, RF_GOB* object, const char* statement)
{
    if (g_busy || !grid || !object || !object->name || !statement ||
        grid->presentation_style != RF_STYLE_CROSSTAB || object->kind == RF_KIND_CROSSTAB ||
        !grid->previous_grid || !rfIsInstance(grid->previous_grid))
        return;
    RF_INSTANCE* templ = grid->previous_grid;
    int own = 0;
    RF_GOB* base = templateOf(templ, object, &own);
    if (!base)
        return;
    const char* dot = strchr(statement, '.');
    if (!dot)
        return;
    /* the statement as written for the object's own group, taken back to the template's names */
    std::string rest = dot + 1;
    if (own > 0) {
        const RF_DEFINITION* t = templ->definition;
        for (int c = 1; c < t->column_limit; ++c)
            if (const char* name = t->columns[c].name)
                rest = replaceWord(rest, std::string(name) + "_" + std::to_string(own), name);
    }
    std::string attribute = rest.substr(0, rest.find_first_of("=( \t"));
    g_busy = true;
    const std::string base_name = base->name;
    char* answer = rfModifyCore(templ, (base_name + "." + rest).c_str());
    rfPoolFree(templ, answer);
    /* an x of one group would put every copy on one place, and a text with a key placeholder
       shows each copy's own key only after the next rebuild: the copies keep theirs */
    const bool keyed_text = _stricmp(attribute.c_str(), "text") == 0 && rest.find('@') != std::string::npos;
    if (_stricmp(attribute.c_str(), "x") != 0 && !keyed_text) {
        std::vector<std::pair<std::string, int>> copies;
        for (int i = 0; i < grid->object_count; ++i) {
            RF_GOB* g = grid->object_order[i];
            if (g == object || !g->name || g->kind != object->kind)
                continue;
            const int k = copyNumber(g->name, base_name);
            if (k >= 0)
                copies.emplace_back(g->name, k);
        }
        for (const auto& [name, k] : copies) {
            char* result = rfModifyCore(grid, (name + "." + adaptedFor(grid, templ, rest, k)).c_str());
            rfPoolFree(grid, result);
        }
    }
    g_busy = false;
}

void rfCrosstabSettingsChanged(RF_INSTANCE* grid, RF_GOB* object)
{
    if (g_busy || !grid || !object || object->kind != RF_KIND_CROSSTAB || !object->part)
        return;
    /* new lists, or a switch to dynamic: a template of its own, then the crosstab computed */
    g_busy = true;
    const int redefined = crosstabRedefine(grid, object);
    g_busy = false;
    if (redefined != 0)
        return;
    /* the template takes the new settings, then the crosstab is computed again */
    RF_INSTANCE* templ = grid->previous_grid && rfIsInstance(grid->previous_grid) ? grid->previous_grid : nullptr;
    RF_GOB* target = templ ? rfCurrentCrosstab(templ) : nullptr;
    if (target && target->part) {
        auto* from = static_cast<const RF_GOB_CROSSTAB*>(object->part);
        auto* to = static_cast<RF_GOB_CROSSTAB*>(target->part);
        char** fields[] = {&to->columns, &to->rows, &to->values, &to->source_names};
        const char* values[] = {from->columns, from->rows, from->values, from->source_names};
        for (size_t i = 0; i < 4; ++i)
            *fields[i] = values[i] ? qwstg_strdup(templ->stg, values[i], templ->stg_pool) : nullptr;
        to->dynamic = from->dynamic;
    }
    g_busy = true;
    rfCrosstabCalcData(grid);
    g_busy = false;
}
