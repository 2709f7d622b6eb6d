/* The reference table of a grid built from another: for each carried-over object the column and
 * computed-field reference nodes of its expressions, rewritten in place to the new grid's column
 * numbers and names as the objects they name arrive; each node is rewritten once (it leaves its
 * list when it is). Relies on the tree collectors and the model's walk of an object's roots. */
#include <mbstring.h>
#include <windows.h>
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

constexpr int32_t kGrowth = 8;

// The entry starts out unused, and relink passes over it until rfRefTableAdd has filled it.
void resetEntry(RF_REF_ENTRY* e)
{
    memset(e, 0, sizeof *e);
    e->unused = 1;
}

bool sharedRoot(const RF_EXPR_NODE* root)
{
    // Only these codes are read as RF_EXPR_ROOT; a root of another kind counts as not shared.
    if (root->code != RF_ROOT_INTEGER && root->code != RF_ROOT_STRING && root->code != RF_ROOT_STRING_CONST &&
        root->code != RF_ROOT_FORMAT)
        return false;
    return reinterpret_cast<const RF_EXPR_ROOT*>(root)->shared != 0;
}

// Called for each root of an object, with the entry as arg. References are rewritten in place, so
// those under a shared root are left out and keep their numbers and names.
void collect(void* arg, RF_EXPR_NODE* root)
{
    auto* e = static_cast<RF_REF_ENTRY*>(arg);
    if (sharedRoot(root))
        return;
    rfExprCollectColumnRefs(&e->columns, root);
    rfExprCollectComputeRefs(&e->computes, root);
}

const char* columnName(const RF_INSTANCE* grid, int column)
{
    const RF_DEFINITION* def = grid ? grid->definition : nullptr;
    if (!def || !def->columns || column < 1 || column >= def->column_limit)
        return nullptr;
    return def->columns[column].name;
}

// Nonzero means equal, the reverse of strcmp's result.
int sameName(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return lstrcmpA(a, b) == 0;
}

/* a holds the references, b names a target. */
void relink(RF_REF_TABLE* t, RF_REF_ENTRY* a, RF_REF_ENTRY* b)
{
    if (a->unused || b->unused)
        return;
    bool column = b->object && b->object->kind == RF_KIND_COLUMN;
    shlist* list = column ? a->columns.list : a->computes.list;
    if (!list)
        return;
    const char* target = column ? columnName(t->grid, b->name_column) : nullptr;
    if (column && !target)
        return;
    for (void* d = shlist_get_first(list); d;) {
        bool rewrite = false;
        if (column) {
            auto* ref = static_cast<RF_EXPR_COLREF*>(d);
            const char* source = columnName(t->source, ref->column);
            rewrite = ref->column != b->new_column && source && sameName(source, target);
            if (rewrite)
                ref->column = static_cast<uint16_t>(b->new_column);
        } else {
            auto* ref = static_cast<RF_EXPR_COMPREF*>(d);
            rewrite = ref->name && b->source_name && b->new_name && strcmp(ref->name, b->source_name) == 0 &&
                      strcmp(ref->name, b->new_name) != 0;
            if (rewrite) {
                // The copy is made before the old name is freed, so a failed allocation leaves the
                // reference intact. The old name must come from the same storage.
                char* name = qwstg_strdup(t->stg, b->new_name, t->pool);
                if (!name)
                    return;
                qwstg_fee(t->stg, ref->name);
                ref->name = name;
            }
        }
        if (rewrite) {
            // A rewritten node has to leave the list: its number now belongs to the new grid, and
            // looked up in the source again it could match another column and be changed twice.
            // Removal acts on the list's current item, so the walk resumes from there instead of
            // stepping on.
            shlist_remove(list);
            d = shlist_get_curr(list);
        } else {
            d = shlist_get_next(list);
        }
    }
}

// Either list may be missing after a failed allocation. Clearing the pointers makes a second call
// harmless.
void freeLists(RF_REF_ENTRY* e)
{
    if (e->columns.list)
        shlist_delete(e->columns.list);
    if (e->computes.list)
        shlist_delete(e->computes.list);
    e->columns.list = e->computes.list = nullptr;
}

} // namespace
} // namespace qw::grid::eval

using namespace qw::grid::eval;

void rfRefTableInit(RF_REF_TABLE* table, RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool)
{
    memset(table, 0, sizeof *table);
    table->grid = grid;
    // Without a previous grid no source column name is found, and column references stay as they
    // are.
    table->source = grid ? grid->previous_grid : nullptr;
    table->stg = stg;
    table->pool = pool;
}

// Returns 0 for a missing argument or failed storage, and 1 otherwise, also when the object needs
// no entry.
int rfRefTableAdd(RF_REF_TABLE* t, RF_GOB* object, RF_EXPR_NODE* extra1, RF_EXPR_NODE* extra2, const char* source_name)
{
    if (!t || !object)
        return 0;
    if (t->count == t->capacity) {
        int32_t capacity = t->capacity + kGrowth;
        // Growth may move the array, so an entry pointer holds only until the next call. On
        // failure the table keeps its old entries and capacity.
        auto* entries = static_cast<RF_REF_ENTRY*>(
            qwstg_realc(t->stg, t->entries, sizeof(RF_REF_ENTRY) * static_cast<size_t>(capacity), t->pool));
        if (!entries)
            return 0;
        for (int32_t i = t->capacity; i < capacity; i++)
            resetEntry(&entries[i]);
        t->entries = entries;
        t->capacity = capacity;
    }
    RF_REF_ENTRY* e = &t->entries[t->count];
    resetEntry(e);
    e->index = t->count;
    e->object = object;
    // The names are borrowed, not copied; they must outlive the table's use, since later calls
    // compare against them.
    e->new_name = object->name;
    e->source_name = source_name ? source_name : object->name;
    bool is_column = object->kind == RF_KIND_COLUMN;
    bool is_compute = object->kind == RF_KIND_COMPUTE;
    if (is_column && object->part) {
        e->name_column = static_cast<RF_GOB_COLUMN*>(object->part)->column;
        e->new_column = e->name_column;
    }
    if (is_compute) {
        e->extra[0] = extra1;
        e->extra[1] = extra2;
    }
    e->columns = {t->stg, t->pool, shlist_new(t->stg, t->pool)};
    e->computes = {t->stg, t->pool, shlist_new(t->stg, t->pool)};
    if (!e->columns.list || !e->computes.list) {
        freeLists(e);
        resetEntry(e);
        return 0;
    }
    rfObjectEachRoot(object, collect, e);
    for (RF_EXPR_NODE* root : e->extra)
        if (root)
            collect(e, root);
    e->unused = 0;
    t->count++;
    // Such an object holds no references and can't be the target of one, so its slot is given
    // back. Columns and computed fields stay even with empty lists, because later objects may
    // refer to them.
    if (!is_column && !is_compute && !shlist_get_count(e->columns.list) && !shlist_get_count(e->computes.list)) {
        freeLists(e);
        resetEntry(e);
        t->count--;
        return 1;
    }
    // The new entry is matched with itself, then in both directions with each earlier one. A
    // reference is thus resolved whether its target arrives before or after it.
    relink(t, e, e);
    for (int32_t i = 0; i < t->count - 1; i++) {
        relink(t, e, &t->entries[i]);
        relink(t, &t->entries[i], e);
    }
    return 1;
}

void rfRefTableFree(RF_REF_TABLE* t)
{
    if (!t)
        return;
    // Slots from count on hold no lists, as a failed or dropped entry frees its own.
    for (int32_t i = 0; i < t->count; i++)
        freeLists(&t->entries[i]);
    qwstg_fee(t->stg, t->entries);
    t->entries = nullptr;
    t->count = t->capacity = 0;
}
