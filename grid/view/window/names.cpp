/* Naming, lookup and error-report utilities the presentation and the rest of the engine share:
 * unique object names, the search of sorted name tables, the number in brackets of an indexed
 * name, the n-th header band, the crosstab object, a window's top-level ancestor, the grid's
 * invalidation and the error text raised to the host. Relies on the object model's records, the
 * expressions' keyword search and the rows' notifications. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr size_t kNameMax = 261;
constexpr int16_t kCrosstabStyle = 4;

bool nameTaken(RF_INSTANCE* inst, const char* name)
{
    if (inst->name_index && shhash_search(inst->name_index, name))
        return true;
    return inst->expr_context && inst->expr_context->column_hash && shhash_search(inst->expr_context->column_hash, name);
}

} // namespace

const char* rfFindCharMb(const char* text, char ch)
{
    for (const char* p = text; *p;) {
        if (*p == ch)
            return p;
        p += IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] ? 2 : 1;
    }
    return nullptr;
}

char* rfUniqueObjectName(RF_INSTANCE* inst, RF_NAME_ENTRY* entry, unsigned long* counter)
{
    unsigned long number = counter ? *counter : GetTickCount();
    char name[32];
    for (;; ++number) {
        snprintf(name, sizeof name, "obj_%lu", number);
        if (!nameTaken(inst, name))
            break;
    }
    char* copy = qwstg_strdup(inst->stg, name, inst->stg_pool);
    if (copy && entry && inst->name_index) {
        entry->name = copy;
        shhash_insert(inst->name_index, entry);
    }
    if (counter)
        *counter = number + 1;
    return copy;
}

char* rfMakeUniqueName(qwstg_context* stg, shhash* names, qwstg_subpool* pool, const char* base, int tail)
{
    if (!base)
        return nullptr;
    char stem[kNameMax + 1];
    snprintf(stem, sizeof stem, "%s", base);
    char name[kNameMax + 32];
    for (size_t length = strlen(stem); length >= 2; stem[--length] = 0) {
        for (int n = 1;; ++n) {
            snprintf(name, sizeof name, tail ? "%s_%d_t" : "%s_%d", stem, n);
            if (strlen(name) > kNameMax)
                break; /* too long: a shorter base, from 1 again */
            rfStrLower(name);
            if (!names || !shhash_search(names, name))
                return qwstg_strdup(stg, name, pool);
        }
    }
    return nullptr;
}

int rfNameTableSearch(const char* name, const RF_KEYWORD* table, int count)
{
    if (!name || !table || count <= 0)
        return -1;
    unsigned short id = rfKeywordLookup(name, table, static_cast<unsigned>(count));
    return id == RF_KEYWORD_NONE ? -1 : id;
}

int rfParseBracketIndex(const char* name, int16_t* number)
{
    *number = 0;
    if (!name || !*name)
        return 0;
    const char* open = rfFindCharMb(name, '[');
    const char* close = rfFindCharMb(name, ']');
    if (!open || !close)
        return 0;
    *number = static_cast<int16_t>(atoi(open + 1));
    return 1;
}

RF_BAND* rfFindHeaderBand(RF_BAND* bands, int number)
{
    for (RF_BAND* b = bands; b; b = b->next)
        if (b->header_index + 1 == number)
            return b;
    return nullptr;
}

RF_GOB* rfCurrentCrosstab(RF_INSTANCE* inst)
{
    if (!inst || inst->presentation_style != kCrosstabStyle || !inst->foreground_band)
        return nullptr;
    for (RF_GOB* g = inst->foreground_band->first_object; g; g = g->next)
        if (g->kind == RF_KIND_CROSSTAB && g->part)
            return g;
    return nullptr;
}

HWND rfTopLevelParent(HWND window, int stop_at_popup)
{
    HWND result = window;
    for (HWND w = window; w; w = GetParent(w)) {
        result = w;
        if (stop_at_popup && (GetWindowLongA(w, GWL_STYLE) & WS_POPUP))
            break;
    }
    return result;
}

void rfInvalidate(RF_INSTANCE* inst, const RECT* rect, int erase)
{
    if (!inst || !inst->hwnd)
        return; /* a windowless store has nothing to repaint */
    HWND window = inst->hwnd;
    if (rfIsNestedChild(inst) && GetParent(window))
        window = GetParent(window); /* a nested child draws in its host's window */
    if (inst->renderer)
        static_cast<rf_rendering_engine*>(inst->renderer)->invalidateRect(window, rect, erase ? TRUE : FALSE);
    else
        InvalidateRect(window, rect, erase ? TRUE : FALSE);
}

void rfUpdateGridWindow(RF_INSTANCE* inst)
{
    if (inst && inst->hwnd && inst->renderer)
        static_cast<rf_rendering_engine*>(inst->renderer)->updateWindow(inst->hwnd);
}

void rfRaiseErrorString(RF_INSTANCE* inst, unsigned id)
{
    if (!inst || !rfNotifyWanted(inst, RFN_MESSAGETEXT))
        return;
    char text[256] = {};
    LoadStringA(rfEngineModule(), id, text, sizeof text);
    rfRaiseErrorText(inst, text);
}
