/* The object drawing dispatch: a band's objects drawn for one row through the routine of their
 * kind, with the skips every walk applies; the shared object rectangle and its update-region
 * tests; the table of animated pictures; the message pump that lets a print job be cancelled
 * between objects; the current-row indicator; and the invalidation of objects for a row.
 * Relies on the layout half of this folder (geometry, sliding, borders, row positions), the data
 * side's liveness test and error frame, and the foundation's picture drawing. */
#include <string.h>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr int32_t kAnimationGrowth = 256;
constexpr int kGridGoneValue = 0x600;
constexpr uint32_t kPrintCancelled = 0x80000000u;

using DrawRoutine = void (*)(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*);

/* The routine of each kind, by kind number; the crosstab (10) draws nothing. */
constexpr DrawRoutine kDrawRoutines[] = {
    rfDrawBitmapObject,    rfDrawColumnObject,     rfDrawComputeObject,   rfDrawEllipseObject,
    rfDrawLineObject,      rfDrawRectangleObject,  rfDrawRoundRectObject, rfDrawTextObject,
    rfDrawTableBlobObject, rfDrawGraphObject,      nullptr,               rfDrawReportObject,
    rfDrawOleObject,       rfDrawButtonObject,     rfDrawGroupFrameObject,
};
static_assert(sizeof kDrawRoutines / sizeof kDrawRoutines[0] == RF_KIND_GROUPBOX + 1, "one routine per kind");

bool metafileOutput(const RF_INSTANCE* grid) { return (grid->view_flags2 & RF_VIEW2_METAFILE) != 0; }

bool meetsUpdate(const RF_INSTANCE* grid, const RF_PAINT_CONTEXT* context, const RECT* rect)
{
    if (metafileOutput(grid) || !context->update_region)
        return true;
    return RectInRegion(context->update_region, rect) != FALSE;
}

RF_ANIMATION_ENTRY* entries(RF_INSTANCE* grid) { return static_cast<RF_ANIMATION_ENTRY*>(grid->anim_entries); }

/* Arms the band's slide state for a row and releases it at the end of the walk, also early. */
class SlideScope {
public:
    SlideScope(RF_INSTANCE* grid, RF_BAND* band) : grid_(grid), band_(band) { armed_ = band && rfSlideArm(grid, band, 1); }
    ~SlideScope()
    {
        if (armed_)
            rfSlideArm(grid_, band_, 0);
    }
    SlideScope(const SlideScope&) = delete;
    SlideScope& operator=(const SlideScope&) = delete;

private:
    RF_INSTANCE* grid_;
    RF_BAND* band_;
    bool armed_ = false;
};

} // namespace

int rfObjectSkipped(RF_INSTANCE* grid, RF_GOB* object)
{
    if ((object->flags & RF_GOBF_SPARSE_SUPPRESS) && !(grid->view_flags & RF_VIEW_QUERY_MODE))
        return 1;
    if (object->visible && static_cast<int16_t>(rfAttrForRow(grid, object->visible)) == 0)
        return 1;
    return 0;
}

int rfDrawOneObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object)
{
    if (rfObjectSkipped(grid, object))
        return 0;
    if ((grid->view_flags & RF_VIEW_PRINTING) && rfPrintYield(grid))
        return -1;
    if (grid->snake_column > 1 && (object->flags & RF_GOBF_HIDESNAKED))
        return 0;
    rfDrawObjectOfKind(grid, context, object);
    return 1;
}

void rfDrawObjectOfKind(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object)
{
    if (object->kind <= RF_KIND_GROUPBOX && kDrawRoutines[object->kind])
        kDrawRoutines[object->kind](grid, context, object);
}

void rfDrawBandObjects(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int32_t row, RF_GOB* first)
{
    grid->eval_row = row;
    if (!first)
        return;
    SlideScope slides(grid, first->band);
    for (RF_GOB* object = first; object; object = object->next)
        if (rfDrawOneObject(grid, context, object) < 0)
            break;
}

int rfObjectBox(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, int bordered, RF_OBJECT_BOX* box)
{
    const int32_t row = grid->eval_row;
    const int32_t x = rfObjectX(grid, object, context, row);
    const int32_t y = rfObjectY(grid, object, context, row);
    box->inner.left = rfObjXToWindow(grid, context->pane, x, 1);
    box->inner.right = box->inner.left + static_cast<int16_t>(rfAttrForRow(grid, object->width));
    box->inner.top = rfObjYToWindow(grid, context->band, context->row_offset + y, 1);
    box->inner.bottom = box->inner.top + static_cast<int16_t>(rfObjectHeight(grid, object, context, row, 1));
    box->border = bordered ? static_cast<int16_t>(rfAttrForRow(grid, object->border)) : 0;
    if (bordered)
        rfRectWithBorder(grid, box->border, &box->inner, &box->outer);
    else
        box->outer = box->inner;
    return meetsUpdate(grid, context, &box->outer) ? 1 : 0;
}

int rfObjectBorderThenContent(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RF_OBJECT_BOX* box)
{
    if (box->border)
        rfDrawBorder(grid, context, object, &box->inner, box->border, nullptr);
    return meetsUpdate(grid, context, &box->inner) ? 1 : 0;
}

int rfRectMeetsUpdate(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, const RECT* rect)
{
    return meetsUpdate(grid, context, rect) ? 1 : 0;
}

int32_t rfAnimationSlot(RF_INSTANCE* grid, RF_GOB* object, int32_t row_key, void* picture, int create)
{
    RF_ANIMATION_ENTRY* table = entries(grid);
    for (int32_t i = 0; i < grid->anim_count; ++i)
        if (table[i].object == object && table[i].row_key == row_key)
            return i;
    if (!create)
        return -1;
    if (grid->anim_count >= grid->anim_capacity) {
        const size_t bytes = static_cast<size_t>(grid->anim_capacity + kAnimationGrowth) * sizeof(RF_ANIMATION_ENTRY);
        auto* grown = static_cast<RF_ANIMATION_ENTRY*>(qwstg_realc(grid->stg, table, bytes, grid->stg_pool));
        if (!grown)
            return -1; /* the table stays as it was; the picture is drawn still */
        grid->anim_entries = table = grown;
        grid->anim_capacity += kAnimationGrowth;
    }
    const int32_t i = grid->anim_count++;
    table[i] = RF_ANIMATION_ENTRY{object, row_key, 0, picture, 0, 1};
    return i;
}

void rfAnimationTimerElapsed(RF_INSTANCE* grid, UINT_PTR id)
{
    const int32_t i = static_cast<int32_t>(id) - RF_ANIMATION_TIMER_BASE;
    if (i < 0 || i >= grid->anim_count)
        return;
    KillTimer(grid->hwnd, id);
    RF_ANIMATION_ENTRY& entry = entries(grid)[i];
    entry.frame_due = 1;
    entry.timer_restart = 1;
    rfObjectInvalidate(grid, entry.object, entry.row_key, 1);
}

void rfAnimationRestartTimers(RF_INSTANCE* grid)
{
    RF_ANIMATION_ENTRY* table = entries(grid);
    for (int32_t i = 0; i < grid->anim_count; ++i) {
        if (!table[i].timer_restart)
            continue;
        table[i].timer_restart = 0;
        SetTimer(grid->hwnd, RF_ANIMATION_TIMER_BASE + i, static_cast<UINT>(table[i].delay), nullptr);
    }
}

int rfPrintYield(RF_INSTANCE* grid)
{
    if (grid->print_state & kPrintCancelled)
        return 1;
    void* saved_frame = grid->error_frame;
    const int32_t saved_row = grid->eval_row;
    HWND window = grid->hwnd;
    int quit = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            /* the loop that owns the thread must still see it; the grid's session goes with it (the
             * root session's own lookup is not reachable from this floor) */
            PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, reinterpret_cast<LPARAM>(grid->session));
            quit = 1;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    /* a grid destroyed by the messages leaves the print job through its error frame */
    rfGridAliveOrJump(grid, window, saved_frame, kGridGoneValue);
    grid->eval_row = saved_row;
    return quit ? 1 : ((grid->print_state & kPrintCancelled) ? 1 : 0);
}

void rfDrawRowIndicator(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context)
{
    if (grid->view_flags & (RF_VIEW_PRINTING | RF_VIEW_PRINT_PREVIEW))
        return;
    RECT row{};
    int32_t current = grid->definition ? grid->definition->current_row : -1;
    if (!rfRowWindowPosition(grid, &row, &current))
        return;
    if (grid->row_indicator_bitmap) {
        RECT r;
        r.left = row.left + static_cast<int16_t>(LOWORD(grid->row_indicator_offset)) - grid->hscroll_x;
        r.top = row.top + HIWORD(grid->row_indicator_offset);
        r.right = r.left + grid->row_indicator_width;
        r.bottom = r.top + grid->row_indicator_height;
        if (meetsUpdate(grid, context, &r))
            osPictureDraw(context->hdc, grid->row_indicator_bitmap, r.left, r.top, r.right - r.left, r.bottom - r.top);
        return;
    }
    if (!(grid->view_flags & RF_VIEW_HAS_FOCUS) || !meetsUpdate(grid, context, &row))
        return;
    RECT focus = row;
    focus.top -= 1;
    rfDrawFocusRect(grid, context->hdc, &focus);
}

void rfObjectInvalidate(RF_INSTANCE* grid, RF_GOB* object, int32_t row, int erase)
{
    if (!grid || !object)
        return;
    if (object->kind == RF_KIND_OLE)
        rfOleControlsDestroy(grid, object, 0);
    else if (object->kind == RF_KIND_TABLEBLOB)
        rfOleBlobSetDisplayName(grid, object);
    if (object->kind == RF_KIND_GRAPH)
        rfGraphObjectRefresh(grid, object, row); /* a graph repaints its own way */
    else
        rfObjectInvalidateRect(grid, object, row, erase);
}

void rfObjectInvalidateRect(RF_INSTANCE* grid, RF_GOB* object, int32_t row, int erase)
{
    /* A grid without a window has nothing on the screen to repaint: a null window would make
     * InvalidateRect repaint every window of the desktop, once for each row asked for. */
    if (!grid->hwnd)
        return;
    if (row < 0) {
        /* Every row: an object of the detail band on each row of the page, any other once. */
        RF_DEFINITION* def = grid->definition;
        if (object->band != grid->detail_band || !def) {
            rfObjectInvalidateRect(grid, object, def && def->current_row >= 0 ? def->current_row : 0, erase);
            return;
        }
        const int32_t count = rfDataOwner(grid)->definition->buffers[RF_PRIMARY].count;
        const int32_t first = def->first_visible_row < 0 ? 0 : def->first_visible_row;
        const int32_t last = def->last_visible_row < count ? def->last_visible_row : count - 1;
        for (int32_t r = first; r <= last; r++)
            rfObjectInvalidateRect(grid, object, r, erase);
        return;
    }
    const int32_t saved_row = grid->eval_row;
    grid->eval_row = row;
    RECT rect{};
    const int found = rfObjectRect(grid, object, &rect, 0);
    grid->eval_row = saved_row;
    if (!found)
        return;
    rfInflateRectForBorder(grid, object, &rect);
    RF_BAND* band = object->band;
    RECT window = rect;
    window.left = rfObjXToWindow(grid, 0, rect.left, 1);
    window.right = window.left + (rect.right - rect.left);
    window.top = rfObjYToWindow(grid, band, rect.top, 1);
    window.bottom = window.top + (rect.bottom - rect.top);
    if (auto* renderer = static_cast<rf_rendering_engine*>(grid->renderer))
        renderer->invalidateRect(grid->hwnd, &window, erase ? TRUE : FALSE);
    else
        InvalidateRect(grid->hwnd, &window, erase ? TRUE : FALSE);
}

void rfInvalidateObjectList(RF_INSTANCE* grid, shlist* list, int32_t row)
{
    if (!grid || !list)
        return;
    for (RF_GOB* object = static_cast<RF_GOB*>(shlist_get_first(list)); object;
         object = static_cast<RF_GOB*>(shlist_get_next(list)))
        rfObjectInvalidate(grid, object, row, 0);
}
