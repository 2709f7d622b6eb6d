/* The operation layer: the liveness test of a grid, the scoped grid of the C entries, the set-up
 * of a windowless grid, the counts, DeleteRow and Reset, and the small helpers other parts of the
 * engine share. Every operation follows the shared-data owner to the grid that holds the rows and
 * binds a nested child to its parent's row for its duration (nest_stub.cpp until nested reports
 * exist); the presentation is reached through the data side's hook table. */
#include <string.h>
#include <initializer_list>
#include "grid/data/database.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "values/formats.h"

using namespace qw::grid::data;

namespace {

constinit qw::foundation::HookTable<RF_DATA_HOOKS> g_hooks;

/* Default text metrics and resolution of a grid that has no screen of its own. */
constexpr int16_t kDefaultCharWidth = 16;
constexpr int16_t kDefaultCharHeight = 10;
constexpr int16_t kDefaultDpi = 96;
/* The compiled form of a display mask is at most this long. */
constexpr int kMaskBytes = 256;
/* State bits cleared at the end of the set-up. */
constexpr uint32_t kSetupClearedState = 0x00000100u | 0x00002000u | 0x00008000u | 0x02000000u;
char* compiledMask(RF_INSTANCE* inst, const char* mask, bool numeric)
{
    unsigned char buffer[kMaskBytes] = {};
    int n = numeric ? shformatCmplNumericMask(buffer, mask, kMaskBytes - 1)
                    : shformatCmplDateTimeMask(buffer, mask, kMaskBytes);
    (void)n;
    auto* copy = static_cast<char*>(qwstg_alc(inst->stg, kMaskBytes, inst->stg_pool));
    if (copy)
        memcpy(copy, buffer, kMaskBytes);
    return copy;
}


bool isModified(const RF_ROW* row) { return row && (rfRowHeader(row)->status() & RF_ROWF_MODIFIED); }

/* The row offset within the line of the current column's object (several rows across a line). */
int32_t currentObjectRowOffset(const RF_INSTANCE* inst)
{
    const RF_DEFINITION* def = inst->definition;
    if (inst->rows_per_detail <= 1 || def->current_column < 0 || !def->tab_columns ||
        def->current_column >= def->tab_column_count)
        return 0;
    auto* part = static_cast<const RF_GOB_COLUMN*>(def->tab_columns[def->current_column]->part);
    return part ? part->row_in_detail : 0;
}

} // namespace

void rfSetDefaultMasks(RF_INSTANCE* inst)
{
    const auto& hooks = rfDataHooks();
    inst->mask_general = compiledMask(inst, "[GENERAL]", true);
    struct {
        const char* text;
        char** mask;
        char** second;
    } forms[] = {{"[SHORTDATE] [TIME]", &inst->mask_datetime, &inst->edit_mask_datetime},
                 {"[SHORTDATE]", &inst->mask_date, &inst->edit_mask_date},
                 {"[TIME]", &inst->mask_time, &inst->edit_mask_time}};
    for (auto& f : forms) {
        *f.mask = compiledMask(inst, f.text, false);
        *f.second = compiledMask(inst, f.text, false);
        if (*f.second && hooks.normalize_states)
            hooks.normalize_states(inst, *f.second);
    }
}

void rfDataInstallHooks(const RF_DATA_HOOKS& rows) { g_hooks.install(rows); }
RF_DATA_HOOKS rfDataExchangeHooks(const RF_DATA_HOOKS& rows) { return g_hooks.exchange(rows); }
const RF_DATA_HOOKS& rfDataHooks() { return g_hooks.rows(); }

/* ---- liveness and the scoped grid */

RF_INSTANCE* rfInstanceFromWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    auto* inst = reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(window, 0));
    return rfIsInstance(inst) ? inst : nullptr;
}

int rfIsNestedChild(const RF_INSTANCE* inst) { return inst && (inst->view_flags2 & RF_VIEW2_NESTED_CHILD) ? 1 : 0; }

int rfGridAlive(RF_INSTANCE* inst, HWND window)
{
    if (!inst)
        return 0;
    /* a windowed grid is gone with its window; a windowless one is asked of the live set, never by
     * reading memory that may be freed */
    if (window)
        return IsWindow(window) ? 1 : 0;
    return rfIsInstance(inst);
}

void rfGridAliveOrJump(RF_INSTANCE* inst, HWND window, void* saved, int value)
{
    if (!rfGridAlive(inst, window)) {
        if (saved)
            throw GridGone{inst, value};
        return;
    }
    inst->error_frame = saved;
}

RF_GRID_SCOPE::RF_GRID_SCOPE(RF_INSTANCE* inst, bool follow_owner) : instance(rfIsInstance(inst) ? inst : nullptr)
{
    resolve(follow_owner);
}

RF_GRID_SCOPE::RF_GRID_SCOPE(RF_INSTANCE* inst, bool follow_owner, RF_CHECKED_GRID) : instance(inst)
{
    resolve(follow_owner);
}

RF_GRID_SCOPE::RF_GRID_SCOPE(HWND window, bool follow_owner) : instance(rfInstanceFromWindow(window))
{
    resolve(follow_owner);
}

void RF_GRID_SCOPE::resolve(bool follow_owner)
{
    if (!instance)
        return;
    if (follow_owner)
        instance = rfDataOwner(instance);
    if (rfIsNestedChild(instance)) {
        instance = rfNestBindSelf(instance);
        bound_ = instance != nullptr;
    }
}

RF_GRID_SCOPE::~RF_GRID_SCOPE()
{
    if (bound_ && rfIsInstance(instance))
        rfNestRelease(instance);
}

/* ---- small operations */

void rfShareListAdd(RF_DEFINITION* def, RF_INSTANCE* grid)
{
    if (!def || !grid)
        return;
    rfDirectRoadsClose(def);
    if (!def->share_list)
        def->share_list = shlist_new(grid->stg, grid->stg_pool);
    if (def->share_list)
        shlist_insert(def->share_list, grid);
}

void rfShareListDelete(RF_DEFINITION* def)
{
    if (def && def->share_list) {
        rfDirectRoadsClose(def);
        shlist_delete(def->share_list);
        def->share_list = nullptr;
    }
}

int rfColumnsCompatible(const RF_DEFINITION* a, const RF_DEFINITION* b)
{
    if (a->column_limit != b->column_limit)
        return 0;
    auto same = [](int x, int y) {
        auto fold = [](int t) { return t == RF_COLTYPE_DATE ? RF_COLTYPE_DATETIME : t; };
        return fold(x) == fold(y);
    };
    for (int c = 1; c < a->column_limit; ++c)
        if (!same(a->columns[c].coltype, b->columns[c].coltype))
            return 0;
    return 1;
}

int32_t rfBufferRowCount(const RF_DEFINITION* def, int buffer)
{
    return def && buffer >= RF_PRIMARY && buffer < RF_BUFFER_COUNT ? def->buffers[buffer].count : 0;
}

void rfBufferSetRowCount(RF_DEFINITION* def, int buffer, int32_t count)
{
    if (def && buffer >= RF_PRIMARY && buffer < RF_BUFFER_COUNT) {
        def->buffers[buffer].count = count;
        rfHotRowsCut(def->buffers[buffer], count); /* the hot records never pass the count */
    }
}

int rfHasDefinitionItems(const RF_INSTANCE* inst)
{
    return inst && inst->definition && inst->definition->tab_column_count > 0 ? 1 : 0;
}

/* ---- set-up of a windowless grid */

int rfSetupInstance(RF_INSTANCE* inst)
{
    if (!rfIsInstance(inst) || inst->tag[3] != 0)
        return 0;
    const auto& hooks = rfDataHooks();
    RF_DEFINITION* def = inst->definition;
    rfQuietSetsOff(inst);
    inst->style_flags |= RF_WSF_WINDOWLESS;
    inst->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    if (LOBYTE(LOWORD(GetVersion())) >= 4)
        inst->view_flags2 |= RF_VIEW2_NEW_SHELL;
    else
        inst->view_flags2 &= ~RF_VIEW2_NEW_SHELL;
    inst->char_width = kDefaultCharWidth;
    inst->char_height = kDefaultCharHeight;
    inst->device_dpi_x = inst->screen_dpi_x = inst->device_dpi_y = inst->screen_dpi_y = kDefaultDpi;
    if (hooks.renderer_setup)
        hooks.renderer_setup(inst);
    inst->event_mask[0] = inst->event_mask[1] = 0xFFFFFFFFu;
    char decimal[4] = ".";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    inst->decimal_char = decimal[0] ? decimal[0] : '.';
    if (inst->presentation_style == RF_STYLE_LABEL && hooks.label_style_setup)
        hooks.label_style_setup(inst);
    /* the nested context itself is made when the first child is (nest.cpp) */
    if (inst->view_flags2 & RF_VIEW2_COMPOSITE)
        inst->state_flags |= RF_STATE_NESTED_OWNER;
    if ((inst->state_flags & RF_STATE_NESTED_OWNER) && rfModelHooks().device_scale)
        rfModelHooks().device_scale(inst);
    rfSetDefaultMasks(inst);
    if (inst->style_flags & RF_WSF_DROPDOWN_CHILD)
        inst->style_flags |= RF_WSF_SHOWS_CURRENT_SELECTED;
    if (rfModelHooks().rebuild_name_index)
        rfModelHooks().rebuild_name_index(inst);
    if (def) {
        if (def->storage_mode == RF_STORAGE_DISK)
            rfDiskStorageOpen(inst);
        rfLoadInitialRows(inst);
        rfSortRows(inst);
        if (def->filter)
            rfApplyFilter(inst, 0, 0);
        rfAggrRecalcTable(inst);
        rfRegroup(inst);
    }
    if (!rfIsNestedChild(inst) && hooks.layout_pages)
        hooks.layout_pages(inst, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(inst);
    if (inst->refresh_objects)
        rfRefreshTimerStart(inst);
    inst->state_flags &= ~kSetupClearedState;
    if (!inst->export_templates && rfModelHooks().default_links)
        rfModelHooks().default_links(inst);
    return 1;
}

/* ---- counts */

namespace {
/* Runs a count on the grid, with a nested child bound to its parent row (0 when it cannot be). */
template <class Count>
int32_t withBinding(RF_INSTANCE* inst, Count&& count)
{
    RF_GRID_SCOPE scope(inst, false);
    if (!scope.instance || !scope.instance->definition)
        return 0;
    return count(rfDataOwner(scope.instance)->definition);
}
} // namespace

int32_t rfOpRowCount(RF_INSTANCE* inst)
{
    return withBinding(inst, [](RF_DEFINITION* def) { return def->buffers[RF_PRIMARY].count; });
}

int32_t rfOpDeletedCount(RF_INSTANCE* inst)
{
    return withBinding(inst, [](RF_DEFINITION* def) { return def->buffers[RF_DELETE].count; });
}

int32_t rfOpFilteredCount(RF_INSTANCE* inst)
{
    return withBinding(inst, [](RF_DEFINITION* def) { return def->buffers[RF_FILTER].count; });
}

int32_t rfOpModifiedCount(RF_INSTANCE* inst)
{
    return withBinding(inst, [](RF_DEFINITION* def) {
        int32_t n = 0;
        for (int b : {RF_PRIMARY, RF_FILTER})
            for (int32_t r = 0; r < def->buffers[b].count; ++r)
                n += isModified(def->buffers[b].rows[r]);
        return n;
    });
}

/* ---- DeleteRow and Reset */

namespace {

/* The rows from index on moved up after a deletion: in a plain layout (no groups, one row a line
 * of the detail band's fixed height, no own heights, nested reports, filter or preview) their
 * lines move up by the detail height; otherwise the groups are made again and the pages laid out
 * again, which places the headers, trailers and rows where the remaining rows put them. */
void layOutAfterDelete(RF_INSTANCE* inst, RF_INSTANCE* owner, int32_t index)
{
    RF_BUFFER& rows = owner->definition->buffers[RF_PRIMARY];
    const uint16_t line = inst->definition->line_record_index;
    auto lineOf = [&](int32_t r) -> RF_LINE_RECORD* {
        RF_ROW_HEADER* h = rfRowHeader(rows.rows[r]);
        return h && h->lines ? h->lines[line] : nullptr;
    };
    bool plain = !inst->groups && !(inst->detail_band && inst->detail_band->height_autosize) &&
                 inst->rows_per_detail <= 1 && !inst->definition->filter &&
                 !(inst->state_flags & RF_STATE_NESTED_OWNER) && !(inst->view_flags & RF_VIEW_PRINT_PREVIEW);
    for (int32_t r = index; plain && r < rows.count; ++r)
        plain = lineOf(r) && !(lineOf(r)->flags & RF_LINEF_OWN_HEIGHT);
    const auto& hooks = rfDataHooks();
    if (!plain) {
        if (inst->groups)
            rfRegroup(inst);
        if (hooks.layout_pages)
            hooks.layout_pages(inst, 0);
        return;
    }
    const int32_t height = inst->detail_band ? inst->detail_band->height : 0;
    const int32_t shift = rfEvalHooks().units_to_device_y ? rfEvalHooks().units_to_device_y(inst, height) : height;
    for (int32_t r = index; r < rows.count; ++r)
        lineOf(r)->y -= shift;
    /* the report is one row shorter: a grid scrolled to its end moves up to fill its window */
    inst->report_height = inst->report_height > shift ? inst->report_height - shift : 0;
}

} // namespace

int rfDeleteRowCore(RF_INSTANCE* inst, int32_t row)
{
    RF_INSTANCE* owner = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    int32_t count = owner->definition->buffers[RF_PRIMARY].count;
    if (row == 0) {
        if (def->current_row < 0)
            return -1;
        row = def->current_row + currentObjectRowOffset(inst) + 1;
    }
    if (count == 0 || row < 1 || row > count)
        return -1;
    int32_t index = row - 1;
    rfRowHeader(owner->definition->buffers[RF_PRIMARY].rows[index])->status() |= RF_ROWF_DELETED;
    /* the focus: none when the buffer held only this row, the row above when the last row was the
     * current one, the same position (the next row) elsewhere, one up for rows above it */
    int32_t current = def->current_row;
    if (count == 1)
        current = -1;
    else if (index == current && index == count - 1)
        current = index - 1;
    else if (index < current)
        --current;
    if (rfRowDelete(owner, index, 0) < 0)
        return -1;
    rfShareRowsChanged(owner, 1);
    inst->state_flags |= RF_STATE_AGGR_DIRTY;
    if (!rfIsNestedChild(inst))
        layOutAfterDelete(inst, owner, index);
    const auto& hooks = rfDataHooks();
    if (hooks.update_row_positions)
        hooks.update_row_positions(inst);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(inst);
    if (current >= owner->definition->buffers[RF_PRIMARY].count)
        current = -1;
    def->current_row = current;
    if (current < 0)
        def->current_column = -1;
    else if (hooks.set_focus_cell)
        hooks.set_focus_cell(inst, current, def->current_column, 1);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(inst, nullptr, 1);
    return 1;
}

int rfOpDeleteRow(RF_INSTANCE* inst, int32_t row)
{
    if (!inst || !inst->definition || inst->presentation_style == RF_STYLE_CROSSTAB)
        return 0;
    /* the current row is the one of the grid that was called, not of the owner */
    if (row == 0 && inst->definition->current_row >= 0)
        row = inst->definition->current_row + currentObjectRowOffset(inst) + 1;
    RF_GRID_SCOPE scope(inst, false);
    if (!scope.instance)
        return 0;
    int result = rfDeleteRowCore(scope.instance, row);
    if (rfIsNestedChild(scope.instance))
        rfNestSyncChild(scope.instance);
    return result;
}

int rfResetData(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    if (def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN)
        rfRetrieveCancel(inst);
    {
        /* in query mode the data rows behind the criteria rows go; the criteria stay */
        const bool query = (inst->state_flags & RF_STATE_QUERY_MODE) != 0;
        RF_QUERY_ASIDE aside(inst);
        rfDiscardAllRows(inst, !query);
        def->current_row = -1;
        def->current_column = -1;
    }
    const auto& hooks = rfDataHooks();
    if (inst->presentation_style != RF_STYLE_RICHTEXT) {
        if (hooks.update_row_positions)
            hooks.update_row_positions(inst);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(inst);
        if (inst->hwnd)
            SendMessageA(inst->hwnd, WM_VSCROLL, SB_TOP, 0);
    }
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(inst, nullptr, 1);
    return 1;
}

int rfOpReset(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition)
        return 0;
    RF_GRID_SCOPE scope(inst, true);
    if (!scope.instance)
        return 0;
    int result = rfResetData(scope.instance);
    if (rfIsNestedChild(scope.instance))
        rfNestSyncChild(scope.instance);
    return result;
}

/* ---- operations carried out above the data side */

namespace {
/* The scroll requests, as the grid messages number them. */
constexpr UINT kScrollToRow = 0x523, kScrollNextRow = 0x524, kScrollPriorRow = 0x525, kScrollNextPage = 0x526,
               kScrollPriorPage = 0x527;

long scroll(RF_INSTANCE* inst, UINT message, long row)
{
    const auto& hooks = rfDataHooks();
    return inst && hooks.scroll ? hooks.scroll(inst, message, row) : 0;
}
} // namespace

long rfOpPrint(RF_INSTANCE* inst, long first, long second)
{
    if (rfIsNestedChild(inst))
        return -1;
    const auto& hooks = rfDataHooks();
    return hooks.print ? hooks.print(inst, first, second) : -1;
}

long rfOpPrintCancel(RF_INSTANCE* inst)
{
    const auto& hooks = rfDataHooks();
    return hooks.print_cancel ? hooks.print_cancel(inst) : -1;
}

long rfOpSaveAs(RF_INSTANCE* inst, long type, const char* file)
{
    RF_GRID_SCOPE scope(inst, false);
    const auto& hooks = rfDataHooks();
    if (!scope.instance)
        return -1;
    RF_QUERY_ASIDE aside(scope.instance); /* the data rows are saved, not the criteria rows */
    return hooks.save_as ? hooks.save_as(scope.instance, type, file) : -1;
}

long rfOpImport(RF_INSTANCE* inst, long, RF_IMPORT_REQUEST* request)
{
    if (inst->presentation_style == RF_STYLE_CROSSTAB)
        return -13;
    RF_GRID_SCOPE scope(inst, true);
    if (!scope.instance)
        return -14;
    const auto& hooks = rfDataHooks();
    long result = hooks.import ? hooks.import(scope.instance, request) : -1;
    rfShareRowsChanged(scope.instance, 1);
    if (rfIsNestedChild(scope.instance))
        rfNestSyncChild(scope.instance);
    return result;
}

long rfOpScrollNextRow(RF_INSTANCE* inst) { return scroll(inst, kScrollNextRow, 0); }
long rfOpScrollPriorRow(RF_INSTANCE* inst) { return scroll(inst, kScrollPriorRow, 0); }
long rfOpScrollNextPage(RF_INSTANCE* inst) { return scroll(inst, kScrollNextPage, 0); }
long rfOpScrollPriorPage(RF_INSTANCE* inst) { return scroll(inst, kScrollPriorPage, 0); }
long rfOpScrollToRow(RF_INSTANCE* inst, long row) { return scroll(inst, kScrollToRow, row); }
long rfOpNotSupported(RF_INSTANCE*) { return -1; }
