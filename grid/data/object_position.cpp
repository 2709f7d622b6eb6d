/* Where a grid's objects are and how the user moves among them: the band and stacking order of
 * an object (rfPosition), a column's place in the tab sequence with the focus that follows, the
 * mouse wheel (Ctrl+wheel zooms through Describe and Modify, otherwise lines or pages), and the
 * window of a named graph. */
#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"

using namespace qw::grid::data;

namespace {

constexpr int16_t kNotInSequence = 32766;
constexpr size_t kPositionNameMax = 127;
constexpr size_t kGraphNameMax = 49;
constexpr int kWheelNotch = 120;
constexpr int kZoomStep = 10;
/* The third flags word's bit of the window procedure's timer-driven wheel state. */
constexpr uint32_t kWheelTimerState = 0x20000000u;
/* The grid shows its print preview. */
constexpr uint32_t kStatePrintPreview = 0x00001000u;

/* The wheel state kept with the grid. */
struct WheelState {
    int16_t pending; /* the delta below one notch, signed */
    UINT_PTR timer;
};

WheelState* wheelState(RF_INSTANCE* g)
{
    if (!g->wheel_state) {
        g->wheel_state = qwstg_alc(g->stg, sizeof(WheelState), g->stg_pool);
        if (g->wheel_state)
            *static_cast<WheelState*>(g->wheel_state) = WheelState{};
    }
    return static_cast<WheelState*>(g->wheel_state);
}

RF_GOB* namedObject(RF_INSTANCE* g, const char* name, size_t max)
{
    if (!name || !g->name_index)
        return nullptr;
    char key[kPositionNameMax + 1];
    snprintf(key, max + 1 < sizeof key ? max + 1 : sizeof key, "%s", name);
    _mbslwr(reinterpret_cast<unsigned char*>(key));
    auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, key));
    return entry ? entry->object : nullptr;
}

void unlink(RF_GOB* o)
{
    RF_BAND* band = o->band;
    if (o->prev)
        o->prev->next = o->next;
    else if (band)
        band->first_object = o->next;
    if (o->next)
        o->next->prev = o->prev;
    else if (band)
        band->last_object = o->prev;
    o->next = o->prev = nullptr;
}

void link(RF_GOB* o, RF_BAND* band, bool to_front)
{
    o->band = band;
    if (to_front) {
        o->prev = band->last_object;
        if (band->last_object)
            band->last_object->next = o;
        else
            band->first_object = o;
        band->last_object = o;
    } else {
        o->next = band->first_object;
        if (band->first_object)
            band->first_object->prev = o;
        else
            band->last_object = o;
        band->first_object = o;
    }
}

RF_BAND* newBand(RF_INSTANCE* g, uint16_t kind, const char* name)
{
    auto* band = static_cast<RF_BAND*>(qwstg_alc(g->stg, sizeof(RF_BAND), g->stg_pool));
    if (!band)
        return nullptr;
    *band = RF_BAND{};
    band->scrolls = rfBandScrollsWithRows(kind) ? 1 : 0;
    band->kind = kind;
    band->name = qwstg_strdup(g->stg, name, g->stg_pool);
    return band;
}

bool startsWith(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

/* The band a band text names; the object's own band for texts that name none. */
RF_BAND* targetBand(RF_INSTANCE* g, RF_GOB* o, const char* text)
{
    if (!text)
        return o->band;
    struct Named {
        const char* name;
        RF_BAND** band;
    } const kNamed[] = {{"detail", &g->detail_band}, {"footer", &g->footer_band}, {"summary", &g->summary_band},
                        {"header", &g->header_bands}};
    for (const Named& n : kNamed)
        if (_stricmp(text, n.name) == 0)
            return *n.band ? *n.band : o->band;
    if (_stricmp(text, "background") == 0 || _stricmp(text, "foreground") == 0) {
        bool back = _stricmp(text, "background") == 0;
        RF_BAND*& band = back ? g->background_band : g->foreground_band;
        if (!band)
            band = newBand(g, back ? RF_BAND_BACKGROUND : RF_BAND_FOREGROUND, back ? "background" : "foreground");
        return band ? band : o->band;
    }
    if (const char* bracket = strchr(text, '[')) {
        if (!startsWith(text, "header") || bracket != text + 6)
            return o->band;
        int n = atoi(bracket + 1);
        for (RF_BAND* b = g->header_bands; b; b = b->next)
            if (b->header_index + 1 == n)
                return b;
        return o->band;
    }
    bool header = startsWith(text, "header."), trailer = startsWith(text, "trailer.");
    if (header || trailer) {
        int number = atoi(text + (header ? 7 : 8));
        for (RF_GROUP* group = g->groups; group; group = group->next)
            if (group->level == number - 1) {
                RF_BAND* b = header ? group->header_band : group->trailer_band;
                return b ? b : o->band;
            }
    }
    return o->band;
}

void invalidateAll(RF_INSTANCE* g, RF_GOB* o)
{
    if (rfEvalHooks().invalidate_object)
        rfEvalHooks().invalidate_object(g, o, -1);
}

/* The column object the current focusable object shows; -1 for none. */
int currentColumn(RF_INSTANCE* g)
{
    RF_GOB_COLUMN* part = rfColumnPart(rfCurrentColumnObject(g));
    return part ? part->column : -1;
}

/* Orders the focusable list by tab position, objects outside the sequence last. */
void sortTabOrder(RF_DEFINITION* def)
{
    for (int i = 1; i < def->tab_column_count; ++i)
        for (int k = i; k > 0; --k) {
            auto tab = [](RF_GOB* o) {
                RF_GOB_COLUMN* p = rfColumnPart(o);
                int16_t t = p ? p->tab_sequence : kNotInSequence;
                return t == 0 ? kNotInSequence : t;
            };
            if (tab(def->tab_columns[k - 1]) <= tab(def->tab_columns[k]))
                break;
            RF_GOB* swap = def->tab_columns[k - 1];
            def->tab_columns[k - 1] = def->tab_columns[k];
            def->tab_columns[k] = swap;
        }
}

} // namespace

RF_GOB* rfObjectByName(RF_INSTANCE* g, const char* name, size_t max) { return namedObject(g, name, max); }

long rfPositionWorker(RF_INSTANCE* g, const char* name, const char* band_text, long to_front)
{
    if (rfIsNestedChild(g))
        return RF_E_NO_GRID;
    RF_GOB* summary_first = g->summary_band ? g->summary_band->first_object : nullptr;
    RF_GOB* o = namedObject(g, name, kPositionNameMax);
    if (!o)
        return RF_E_NO_GRID;
    invalidateAll(g, o);
    {
        LabelCopiesAside aside(g);
        RF_BAND* band = targetBand(g, o, band_text);
        unlink(o);
        if (band)
            link(o, band, to_front != 0);
    }
    invalidateAll(g, o);
    RF_GOB* summary_now = g->summary_band ? g->summary_band->first_object : nullptr;
    if ((summary_first == nullptr) != (summary_now == nullptr)) {
        const auto& hooks = rfDataHooks();
        if (hooks.layout_pages)
            hooks.layout_pages(g, 0);
        if (hooks.update_row_positions)
            hooks.update_row_positions(g);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(g);
    }
    return RF_OK;
}

long rfSetTabOrderWorker(RF_INSTANCE* g, int column, int tab, RF_GOB* object)
{
    if (tab < 0 || rfIsNestedChild(g))
        return RF_E_NO_GRID;
    RF_DEFINITION* def = g->definition;
    if (g->presentation_style == RF_STYLE_CROSSTAB || !def || column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    int16_t t = tab == 0 ? kNotInSequence : static_cast<int16_t>(tab);
    RF_GOB* o = object ? object : def->columns[column].object;
    RF_GOB_COLUMN* part = rfColumnPart(o);
    if (!part)
        return RF_E_ROW;
    if (!object && g->presentation_style == RF_STYLE_RICHTEXT) {
        int16_t previous = part->tab_sequence;
        part->tab_sequence = t;
        return previous;
    }
    if (!object && o->band != g->detail_band)
        return RF_E_COLUMN;
    int current = currentColumn(g);
    int32_t current_row = current == -1 ? -1 : def->current_row;
    int16_t p = part->tab_sequence == 0 ? kNotInSequence : part->tab_sequence;
    if (p == t)
        return p == kNotInSequence ? 0 : p;
    part->tab_sequence = t;
    sortTabOrder(def);
    if (current != -1) {
        def->current_column = -1;
        for (int i = 0; i < def->tab_column_count; ++i) {
            RF_GOB_COLUMN* q = rfColumnPart(def->tab_columns[i]);
            if (q && q->column == current && q->tab_sequence != kNotInSequence && q->tab_sequence != 0)
                def->current_column = static_cast<int16_t>(i);
        }
    }
    RF_GOB* first = nullptr;
    for (int i = 0; i < def->tab_column_count && !first; ++i) {
        RF_GOB_COLUMN* q = rfColumnPart(def->tab_columns[i]);
        if (q && q->tab_sequence != 0 && q->tab_sequence != kNotInSequence)
            first = def->tab_columns[i];
    }
    return withErrorFrame(g, [&]() -> long {
        const auto& hooks = rfDataHooks();
        if (current_row != -1) {
            if (column == current && t == kNotInSequence && first) {
                if (hooks.set_focus_cell)
                    hooks.set_focus_cell(g, current_row, -1, 0);
                rfSetCurrentRowColWorker(g, current_row + 1, rfColumnPart(first)->column);
            }
        } else if (first && def->buffers[RF_PRIMARY].count) {
            rfSetCurrentRowColWorker(g, def->current_row >= 0 ? def->current_row + 1 : 1, rfColumnPart(first)->column);
        }
        if (!first && hooks.set_focus_cell)
            hooks.set_focus_cell(g, def->current_row, -1, 0);
        rfRepaintColumn(g, column, 1);
        return p == kNotInSequence ? 0 : p;
    });
}

long rfOpSetTabOrder(RF_INSTANCE* g, int column, int tab)
{
    return rfSetTabOrderWorker(g, column, tab, nullptr);
}

long rfWheelZoom(RF_INSTANCE* g, HWND window, LPARAM, WPARAM wparam, int rows_per_page, int list)
{
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int L = lines == WHEEL_PAGESCROLL ? -1 : static_cast<int>(lines);
    int delta = static_cast<int16_t>(HIWORD(wparam));
    bool forward = delta > 0;
    WheelState* state = g ? wheelState(g) : nullptr;
    int total = list ? kWheelNotch : delta + (state ? state->pending : 0);
    int magnitude = total < 0 ? -total : total;
    if (!list && g && (GetKeyState(VK_CONTROL) & 0x8000)) {
        const char* property = (g->state_flags & kStatePrintPreview) ? "rowframe.print.preview.zoom" : "rowframe.zoom";
        char* value = rfDescribeGrid(g, property);
        int zoom = value && *value ? atoi(value) : 100;
        rfPoolFree(g, value);
        zoom += forward ? kZoomStep : -kZoomStep;
        char statement[64];
        snprintf(statement, sizeof statement, "%s=%d", property, zoom);
        rfPoolFree(g, rfModifyCore(g, statement));
        if (g->hwnd)
            SendMessageA(g->hwnd, 0x523, 0, g->definition->first_visible_row + 1);
        return 0;
    }
    bool pages = L < 0 || L > rows_per_page;
    for (int notch = magnitude / kWheelNotch; notch > 0; --notch) {
        if (pages) {
            SendMessageA(window, WM_VSCROLL, forward ? SB_PAGEUP : SB_PAGEDOWN, 0);
            continue;
        }
        SendMessageA(window, WM_SETREDRAW, 0, 0);
        for (int i = 0; i < L; ++i)
            SendMessageA(window, WM_VSCROLL, forward ? SB_LINEUP : SB_LINEDOWN, 0);
        SendMessageA(window, WM_SETREDRAW, 1, 0);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    if (state && !list) {
        int rest = magnitude % kWheelNotch;
        state->pending = static_cast<int16_t>(forward ? rest : -rest);
    }
    return 0;
}

void rfWheelStateReset(RF_INSTANCE* g)
{
    WheelState* state = wheelState(g);
    if (g->view_flags3 & kWheelTimerState) {
        g->view_flags3 &= ~kWheelTimerState;
        const auto& hooks = rfDataHooks();
        if (hooks.screen_invalidate)
            hooks.screen_invalidate(g, nullptr, 0);
        if (hooks.screen_update)
            hooks.screen_update(g);
        if (state && g->hwnd)
            KillTimer(g->hwnd, state->timer);
    }
    if (state)
        state->pending = 0;
}

HWND rfGraphWindowByName(RF_INSTANCE* g, const char* name)
{
    if (rfIsNestedChild(g) || !name)
        return nullptr;
    RF_GOB* o = namedObject(g, name, kGraphNameMax);
    if (!o || o->kind != RF_KIND_GRAPH || !o->part)
        return nullptr;
    /* the handle of the object's first graph (the graph functions of scripts work on it); 0
     * before one is built */
    auto* part = static_cast<RF_GOB_GRAPH*>(o->part);
    auto** graphs = static_cast<RF_GRAPH_ENTRY**>(part->graphs);
    return part->graph_count > 0 && graphs && graphs[0] ? static_cast<HWND>(graphs[0]->graph) : nullptr;
}
