/* A crosstab grid's life between computations: the retrieve of its source rows into a grid of
 * their own (kept for recomputing after a Modify), the computation and the rebuild, the picture
 * the window shows while it is rebuilt, the messages, and the release of what the crosstab keeps.
 * Relies on the data source analysis, the rows, the presentation's painting and the compiler. */
#include <string.h>
#include <string>
#include <windows.h>
#include "grid/authoring/crosstab_state.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::authoring {

namespace {

constexpr uint16_t kMsgRefresh = 100;
constexpr unsigned kMsgPopulating = 157;
constexpr uint16_t kMsgTooManyColumns = 102;
constexpr uint16_t kMsgCaption = 146;
constexpr uint32_t kStyleNoMessages = 0x10;

}  // namespace

void crosstabShowMessage(RF_INSTANCE* grid, uint16_t number)
{
    if (grid->style_flags & kStyleNoMessages)
        return;
    char* text = rfLoadMessageText(grid->stg, grid->stg_pool, number, nullptr);
    char* caption = grid->message_title ? nullptr
                                        : rfLoadMessageText(grid->stg, grid->stg_pool, kMsgCaption, nullptr);
    osMessageBox(text ? text : "",
                 grid->message_title ? grid->message_title
                 : caption           ? caption
                                     : "",
                 MB_ICONEXCLAMATION | MB_TASKMODAL | MB_OK);
    qwstg_fee(grid->stg, text);
    qwstg_fee(grid->stg, caption);
}

namespace {

/* The crosstab's settings as texts of their own: the rebuild replaces the object. */
struct Settings {
    std::string columns, rows, values;
    bool complete = false;
    explicit Settings(RF_INSTANCE* grid)
    {
        RF_GOB* object = rfCurrentCrosstab(grid);
        auto* xt = object ? static_cast<const RF_GOB_CROSSTAB*>(object->part) : nullptr;
        if (!xt || !xt->columns || !xt->rows || !xt->values)
            return;
        columns = xt->columns;
        rows = xt->rows;
        values = xt->values;
        complete = true;
    }
};

}  // namespace

CrosstabState* crosstabState(RF_INSTANCE* grid, bool make)
{
    auto* state = static_cast<CrosstabState*>(grid->crosstab_storage);
    if (!state && make) {
        state = static_cast<CrosstabState*>(qwstg_alc(grid->stg, sizeof(CrosstabState), nullptr));
        if (state) {
            state->source = nullptr;
            grid->crosstab_storage = state;
        }
    }
    return state;
}

int crosstabTakeContents(RF_INSTANCE* grid, RF_INSTANCE* compiled)
{
    /* what the host and the crosstab gave the grid, outside its contents */
    RF_DEFINITION* def = grid->definition;
    std::string settings[8];
    bool has_setting[8] = {};
    for (int i = 0; i < 8; ++i)
        if (def->db_settings[i]) {
            settings[i] = def->db_settings[i];
            has_setting[i] = true;
        }
    /* the callback, the library list, the title and the transaction object stay with
       rfTakeContents; the set-up below resets the event settings */
    const RF_HOST_EVENTS events = rfHostEvents(grid);
    const uint32_t style = grid->style_flags;
    RF_INSTANCE* templ = grid->previous_grid;
    void* state = grid->crosstab_storage;
    HBITMAP image = grid->crosstab_image;
    const int32_t retrieves = grid->retrieve_count;
    HWND window = grid->hwnd && IsWindow(grid->hwnd) ? grid->hwnd : nullptr;
    /* the argument values of the last retrieve stay the grid's: statements built later (reselect,
       update) and expressions naming an argument read them, and nothing asks for them again */
    RF_DEFINITION* next = compiled->definition;
    if (def->retrieve_args && next && next->args && next->args->count > 0 &&
        def->retrieve_args->count >= next->args->count && !rfSetRetrieveArgs(compiled, def->retrieve_args)) {
        rfFree(compiled);
        return 0;
    }
    if (!rfTakeContents(grid, compiled)) {
        rfFree(compiled);
        return 0;
    }
    grid->previous_grid = templ;
    grid->crosstab_storage = state;
    grid->crosstab_image = image;
    grid->retrieve_count = retrieves;
    def = grid->definition;
    for (int i = 0; i < 8; ++i)
        def->db_settings[i] = has_setting[i] ? qwstg_strdup(grid->stg, settings[i].c_str(), grid->stg_pool)
                                             : nullptr;
    if (!window) {
        rfQuietSetsOff(grid);
        grid->style_flags = style;
        rfSetupInstance(grid);
    } else {
        /* the window takes the grid of new contents as at its creation */
        rfWindowTakeGrid(window, grid, style);
    }
    rfRestoreHostEvents(grid, events);
    return 1;
}

}  // namespace qw::grid::authoring

using namespace qw::grid::authoring;

int rfCrosstabCalcData(RF_INSTANCE* grid)
{
    if (!rfIsInstance(grid) || grid->presentation_style != RF_STYLE_CROSSTAB)
        return 0;
    CrosstabState* state = crosstabState(grid, false);
    RF_INSTANCE* source = state ? state->source : nullptr;
    Settings settings(grid);
    if (!source || !settings.complete || source->definition->buffers[RF_PRIMARY].count <= 0)
        return 0;
    RF_GOB_CROSSTAB texts{};
    texts.columns = const_cast<char*>(settings.columns.c_str());
    texts.rows = const_cast<char*>(settings.rows.c_str());
    texts.values = const_cast<char*>(settings.values.c_str());
    CrosstabWork work;
    work.progress = grid;
    int result = crosstabCompute(work, source, &texts);
    if (result == 0) {
        if (grid->model_flags & RF_MODEL_CROSSTAB_DYNAMIC)
            result = crosstabBuildDynamic(grid, work);
        else {
            rfDiscardAllRows(grid, 0);
            rfRaiseErrorString(grid, kMsgPopulating);
            result = crosstabFillStatic(grid, work);
        }
    }
    crosstabComputeEnd(work);
    if (result == 0) {
        /* the rows in the order of the row keys, filtered, summed and grouped */
        RF_DEFINITION* def = grid->definition;
        const int relayout = grid->hwnd && IsWindow(grid->hwnd) ? 1 : 0;
        if (def->sort)
            rfSortRows(grid, relayout);
        if (def->filter)
            rfApplyFilter(grid, 0, relayout);
        rfAggrRecalcTable(grid);
        rfRegroup(grid);
    }
    if (result != 0)
        crosstabShowMessage(grid, kMsgRefresh);
    else if (work.overflow && (grid->model_flags & RF_MODEL_CROSSTAB_DYNAMIC))
        crosstabShowMessage(grid, kMsgTooManyColumns);
    return result;
}

void rfCrosstabKeepImage(RF_INSTANCE* grid)
{
    if (!grid || !grid->hwnd || !IsWindow(grid->hwnd) || grid->crosstab_image ||
        (grid->view_flags2 & RF_VIEW2_NESTED_CHILD))
        return;
    RECT r = {};
    GetClientRect(grid->hwnd, &r);
    if (r.right <= 0 || r.bottom <= 0)
        return;
    HDC window_dc = GetDC(grid->hwnd);
    HDC memory = window_dc ? CreateCompatibleDC(window_dc) : nullptr;
    HBITMAP image = window_dc ? CreateCompatibleBitmap(window_dc, r.right, r.bottom) : nullptr;
    if (memory && image) {
        HGDIOBJ old = SelectObject(memory, image);
        /* the grid's own picture of its whole client area, whether or not the window is on the
           screen */
        rfPaintDC(grid->hwnd, memory, &r);
        SelectObject(memory, old);
        grid->crosstab_image = image;
        image = nullptr;
    }
    if (image)
        DeleteObject(image);
    if (memory)
        DeleteDC(memory);
    if (window_dc)
        ReleaseDC(grid->hwnd, window_dc);
}

void rfCrosstabDropImage(RF_INSTANCE* grid)
{
    if (!grid || !grid->crosstab_image)
        return;
    DeleteObject(grid->crosstab_image);
    grid->crosstab_image = nullptr;
    if (grid->hwnd && IsWindow(grid->hwnd))
        InvalidateRect(grid->hwnd, nullptr, TRUE);
}

long rfCrosstabRetrieve(RF_INSTANCE* grid, RF_RETRIEVE_ARGS* arguments)
{
    if (!rfIsInstance(grid) || !rfCurrentCrosstab(grid))
        return -1;
    CrosstabState* state = crosstabState(grid, true);
    if (!state)
        return 0;
    rfCrosstabKeepImage(grid);
    RF_INSTANCE* source = rfAnalyzeDataSource(grid);
    long result = 0;
    DBI_SESSION* session = grid->definition->app_session;
    if (!source && session && session->status != 0 && session->message[0]) {
        /* the statement could not be described: the driver's reason is the grid's */
        RF_DEFINITION* def = grid->definition;
        def->db_error_code = session->status;
        qwstg_fee(grid->stg, def->db_error_text);
        def->db_error_text = qwstg_strdup(grid->stg, session->message, grid->stg_pool);
    }
    if (source) {
        rfSetupInstance(source);
        rfSetTransWorker(source, grid->definition->app_session);
        const long rows = rfOpRetrieve(source, 0, arguments);
        if (rows < 0) {
            /* the grid tells the source's database error */
            RF_DEFINITION* def = grid->definition;
            def->db_error_code = source->definition->db_error_code;
            if (source->definition->db_error_text) {
                qwstg_fee(grid->stg, def->db_error_text);
                def->db_error_text = qwstg_strdup(grid->stg, source->definition->db_error_text, grid->stg_pool);
            }
            rfFree(source);
            source = nullptr;
        }
    }
    if (source) {
        if (state->source)
            rfFree(state->source);
        state->source = source;
        rfCrosstabCalcData(grid);
        result = 1;
    }
    rfCrosstabDropImage(grid);
    return result;
}

RF_INSTANCE* rfCrosstabSource(RF_INSTANCE* grid)
{
    if (!rfIsInstance(grid) || grid->presentation_style != RF_STYLE_CROSSTAB || !rfCurrentCrosstab(grid))
        return nullptr;
    CrosstabState* state = crosstabState(grid, false);
    return state && rfIsInstance(state->source) ? state->source : nullptr;
}

int rfCrosstabLoaded(RF_INSTANCE* grid, RF_INSTANCE* source)
{
    CrosstabState* state = rfIsInstance(grid) && grid->presentation_style == RF_STYLE_CROSSTAB && rfCurrentCrosstab(grid)
                               ? crosstabState(grid, true)
                               : nullptr;
    if (!state) {
        rfFree(source);
        return 0;
    }
    if (state->source && state->source != source)
        rfFree(state->source);
    state->source = source;
    rfCrosstabCalcData(grid);
    return 1;
}

void rfCrosstabRelease(RF_INSTANCE* grid)
{
    if (auto* state = static_cast<CrosstabState*>(grid->crosstab_storage)) {
        if (state->source && rfIsInstance(state->source))
            rfFree(state->source);
        qwstg_fee(grid->stg, state);
        grid->crosstab_storage = nullptr;
    }
    if (grid->previous_grid && rfIsInstance(grid->previous_grid))
        rfFree(grid->previous_grid);
    grid->previous_grid = nullptr;
}
