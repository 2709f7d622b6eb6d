/* Attributes of objects for the grid's current row: integer attributes in device units, string
 * attributes kept in their roots, mouse pointers through the grid's cursor cache; the repaint of
 * computed fields, a graph's display height for the metafile export and the integer argument
 * reader of the presentation. Relies on the presentation's unit conversions (rows of eval.h) and
 * the system's cursors. */
#include <windows.h>
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

/* The cursor cache: a singly linked list in the grid's storage. */
struct CursorEntry {
    CursorEntry* next;
    // Starts at 1 when the entry is made and goes up each time a full evaluation finds the entry
    // by name. The shortcut for constant roots returns the cursor without touching it.
    int32_t use_count;
    char* name;
    HCURSOR cursor;
    uint16_t kind;
    uint16_t from_file; /* made by LoadCursorFromFile, destroyed with the cache */
};
constexpr uint16_t kEntryKind = 18;

/* The stock pointer names, sorted, and their system cursors (0: the engine's own resource). */
struct StockPointer {
    const char* name;
    LPCSTR cursor;
};
// Searched from the top without regard to case, so the order of the rows does not affect the
// result. Two names may share a cursor: BEAM! and IBEAM! both give the I-beam.
const StockPointer kStockPointers[] = {
    {"APPSTARTING!", IDC_APPSTARTING}, {"ARROW!", IDC_ARROW},  {"BEAM!", IDC_IBEAM},
    {"CROSS!", IDC_CROSS},             {"HELP!", IDC_HELP},    {"HOURGLASS!", IDC_WAIT},
    {"HYPERLINK!", nullptr},           {"IBEAM!", IDC_IBEAM},  {"ICON!", IDC_ARROW},
    {"NO!", IDC_NO},                   {"SIZE!", IDC_SIZEALL}, {"SIZENESW!", IDC_SIZENESW},
    {"SIZENS!", IDC_SIZENS},           {"SIZENWSE!", IDC_SIZENWSE}, {"SIZEWE!", IDC_SIZEWE},
    {"UPARROW!", IDC_UPARROW},
};
constexpr int kHyperlinkCursor = 320;

// Finds the module that holds this very function, by its address, so the resource lookup works
// whether the code sits in a DLL or in the program itself. The reference count is left unchanged,
// so no caller has to free the handle.
HMODULE engineModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&engineModule), &module);
    return module;
}

// The fallback for a missing or unloadable pointer: the cursor of the window's class, or the
// system arrow when there is no live window or its class has no cursor. The result is shared, so
// callers must not destroy it.
HCURSOR classCursor(RF_INSTANCE* grid)
{
    if (grid->hwnd && IsWindow(grid->hwnd))
        if (auto c = reinterpret_cast<HCURSOR>(GetClassLongPtrA(grid->hwnd, GCLP_HCURSOR)))
            return c;
    return LoadCursorA(nullptr, IDC_ARROW);
}

/* Loads the cursor of a name: a stock name's system cursor, else the cursor file of that name. */
HCURSOR loadCursor(const char* name, bool* from_file)
{
    *from_file = false;
    // Stock names win over files: a file that bears a stock name is never opened.
    for (const StockPointer& s : kStockPointers)
        if (_stricmp(s.name, name) == 0)
            return s.cursor ? LoadCursorA(nullptr, s.cursor)
                            : LoadCursorA(engineModule(), MAKEINTRESOURCEA(kHyperlinkCursor));
    *from_file = true;
    // The flag is already true here even if the load fails and gives null, so the flag alone does
    // not prove there is a cursor to destroy.
    return LoadCursorFromFileA(name);
}

// Matches case exactly, unlike the stock table: "arrow!" and "ARROW!" get separate entries that
// hold the same system cursor.
CursorEntry* findEntry(RF_INSTANCE* grid, const char* name)
{
    for (auto* e = static_cast<CursorEntry*>(grid->cursor_cache); e; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

/* The entry's cursor, loaded when it has none yet; the class cursor when that fails. */
HCURSOR entryCursor(RF_INSTANCE* grid, CursorEntry* e)
{
    if (!e->cursor) {
        bool from_file;
        e->cursor = loadCursor(e->name, &from_file);
        e->from_file = from_file;
    }
    return e->cursor ? e->cursor : classCursor(grid);
}

// Axis 1 converts horizontally and axis 2 vertically. Any other axis, or a conversion that is not
// hooked up, leaves the value as it is.
int32_t toDevice(RF_INSTANCE* grid, int axis, int32_t value)
{
    const RF_EVAL_HOOKS& hooks = rfEvalHooks();
    if (axis == 1 && hooks.units_to_device_x)
        return hooks.units_to_device_x(grid, value);
    if (axis == 2 && hooks.units_to_device_y)
        return hooks.units_to_device_y(grid, value);
    return value;
}

} // namespace
} // namespace qw::grid::eval

using namespace qw::grid::eval;

int32_t rfEvalNumericAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* root)
{
    if (!grid || !root)
        return 0;
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->eval_row);
    double v = root->expr ? rfExprEvalNumber(root->expr, &c) : RF_NULL_NUMBER;
    // A root without an expression, or one whose expression gives null, falls back to its raw
    // value, still in the presentation's units.
    int32_t value = rfIsNullNumber(v) ? root->raw_value : static_cast<int32_t>(truncLong(v));
    // Without an expression the result cannot change from row to row. Clearing the flag lets
    // readers such as rfGraphSizeToDisplayHeight take the stored value without evaluating again.
    if (!root->expr)
        root->dynamic = 0;
    root->value = toDevice(grid, root->axis, value);
    return root->value;
}

// Converts the raw value alone: no expression is evaluated and the root's stored value stays as it
// was.
int32_t rfConvertAttrUnits(RF_INSTANCE* grid, RF_ATTR_VALUE* root)
{
    if (!grid || !root)
        return 0;
    return toDevice(grid, root->axis, root->raw_value);
}

const char* rfEvalStringAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* root)
{
    if (!grid || !root)
        return nullptr;
    // The text handed out by the previous call dies here, so a caller may keep the returned
    // pointer only until the root is evaluated again. The root owns it.
    qwstg_fee(grid->stg, root->cached_text);
    root->cached_text = nullptr;
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->eval_row);
    RF_EXPR_STRING* s = rfExprEvalValue(reinterpret_cast<RF_EXPR_NODE*>(root), &c);
    // Copied into the grid's storage because the evaluated string is released just below. A null
    // result leaves the cached text null.
    if (s)
        root->cached_text = qwstg_strdup(grid->stg, s->text, grid->stg_pool);
    rfStringRelease(grid, s);
    if (!root->expr)
        root->dynamic = 0;
    return root->cached_text;
}

HCURSOR rfEvalPointerAttr(RF_INSTANCE* grid, RF_ATTR_VALUE* root)
{
    if (!grid)
        return nullptr;
    if (!root)
        return classCursor(grid);
    /* the root keeps the name of its cache entry in its cached text */
    if (!root->dynamic && root->cached_text)
        if (CursorEntry* e = findEntry(grid, root->cached_text))
            return entryCursor(grid, e);
    RF_EVAL_CONTEXT c = rfEvalContext(grid, grid->eval_row);
    RF_EXPR_STRING* name = rfExprEvalValue(reinterpret_cast<RF_EXPR_NODE*>(root), &c);
    // Opens the shortcut above for the next call, provided a name also gets cached below.
    if (!root->expr)
        root->dynamic = 0;
    // Cleared before the lookup, so an empty name or a failed load leaves no stale name behind and
    // the next call evaluates in full.
    qwstg_fee(grid->stg, root->cached_text);
    root->cached_text = nullptr;
    HCURSOR cursor = nullptr;
    if (name && name->text[0]) {
        if (CursorEntry* e = findEntry(grid, name->text)) {
            e->use_count++;
            cursor = entryCursor(grid, e);
            root->cached_text = qwstg_strdup(grid->stg, name->text, grid->stg_pool);
        } else {
            bool from_file;
            // Loaded before an entry is allocated, so a name that cannot be loaded never enters
            // the cache and is tried again at the next evaluation.
            cursor = loadCursor(name->text, &from_file);
            auto* entry = cursor ? static_cast<CursorEntry*>(qwstg_alc(grid->stg, sizeof(CursorEntry), grid->stg_pool))
                                 : nullptr;
            if (entry && (entry->name = qwstg_strdup(grid->stg, name->text, grid->stg_pool))) {
                entry->next = nullptr;
                entry->use_count = 1;
                entry->cursor = cursor;
                entry->kind = kEntryKind;
                entry->from_file = from_file;
                // Walks the links themselves rather than the entries, so an empty list needs no
                // special case: the new entry is stored in the head or in the last entry's next.
                auto** tail = reinterpret_cast<CursorEntry**>(&grid->cursor_cache);
                while (*tail)
                    tail = &(*tail)->next;
                *tail = entry;
                // A copy separate from the entry's name, since the root and the cache free theirs
                // independently.
                root->cached_text = qwstg_strdup(grid->stg, name->text, grid->stg_pool);
            } else {
                qwstg_fee(grid->stg, entry);
            }
        }
    }
    rfStringRelease(grid, name);
    return cursor ? cursor : classCursor(grid);
}

// Destroys only cursors made from files, as the system's and the module's are shared. Roots keep
// their cached names; their next lookup misses, so they evaluate again and refill the cache.
void rfCursorCacheFree(RF_INSTANCE* grid)
{
    if (!grid)
        return;
    auto* e = static_cast<CursorEntry*>(grid->cursor_cache);
    while (e) {
        CursorEntry* next = e->next;
        if (e->from_file && e->cursor)
            DestroyCursor(e->cursor);
        qwstg_fee(grid->stg, e->name);
        qwstg_fee(grid->stg, e);
        e = next;
    }
    grid->cursor_cache = nullptr;
}

void rfInvalidateComputes(RF_INSTANCE* grid)
{
    auto invalidate = rfEvalHooks().invalidate_object;
    if (!grid || !invalidate)
        return;
    // Slots in the order array may be null and are skipped.
    for (int32_t i = 0; i < grid->object_count; i++)
        if (RF_GOB* g = grid->object_order[i]; g && g->kind == RF_KIND_COMPUTE)
            invalidate(grid, g, -1);
}

// Returns 1 only for an object flagged to size to its display, and otherwise leaves the height
// untouched. A missing height root counts as 0, and a dynamic one is evaluated for the current
// row.
int rfGraphSizeToDisplayHeight(RF_INSTANCE* grid, RF_GOB* object, int32_t* height)
{
    if (!grid || !object || !(object->flags & RF_GOBF_SIZETODISPLAY))
        return 0;
    RF_ATTR_VALUE* h = object->height;
    if (height)
        *height = !h ? 0 : h->dynamic ? rfEvalNumericAttr(grid, h) : h->value;
    return 1;
}

int rfReadIntArg(RF_INT_ARG_OUT* out, const RF_INT_ARG* argument)
{
    out->type = argument->type;
    out->word = argument->word;
    out->is_null = argument->is_null;
    bool integer = argument->type == 163 || argument->type == 112 || argument->type == 165;
    // The type, word and null flag are already copied at this point, but the output value is left
    // unset, so callers must test for -1 before reading it.
    if (!integer || argument->is_null || !argument->value)
        return -1;
    out->value = *static_cast<const int32_t*>(argument->value);
    return 0;
}
