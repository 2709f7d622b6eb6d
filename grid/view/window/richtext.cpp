/* The window of a rich-text grid: the rich-text library loaded by full path from the runtime's
 * folder (never by bare name, so a library planted in the current folder is not run), a window of
 * class QWRTC80RF with its creation record, the grid's rows loaded, and the columns announced to
 * the library's window. The messages 0x0C17, 0x0C20, 0x0C22 and 0x0BEB are the library's. Relies
 * on the rows (grid/data) and the foundation's companion loader. */
#include <stdio.h>
#include <string.h>
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "grid/data/data.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr char kRichTextLibrary[] = "qwrtc90.dll";
constexpr UINT kRtAddField = 0x0C17;
constexpr UINT kRtFieldsDone = 0x0C22;
constexpr UINT kRtStart = 0x0C20;
constexpr UINT kRtRowsLoaded = 0x0BEB;
constexpr size_t kCreationRecordSize = 142;
constexpr uint32_t kView2Store = 0x80;

/* What 0x0C17 carries: the column's name first. */
struct RichTextField {
    char name[256];
    int32_t column;
    int32_t type;
    int32_t length;
};

} // namespace

HWND rfCreateRichTextWindow(DWORD ex_style, const char* text, DWORD style, int x, int y, int width, int height,
                            HWND parent, HMENU menu, RF_INSTANCE* inst)
{
    if (!rfIsInstance(inst) || (inst->view_flags2 & kView2Store) || !inst->richtext_settings)
        return nullptr;
    RF_RICHTEXT_SETTINGS* settings = inst->richtext_settings;
    if (!settings->library) {
        settings->library = os_open_companion(kRichTextLibrary);
        if (!settings->library)
            return nullptr;
    }
    void* record = qwstg_alc(inst->stg, kCreationRecordSize, inst->stg_pool);
    if (!record)
        return nullptr;
    memset(record, 0, kCreationRecordSize);
    style &= ~(WS_HSCROLL | WS_VSCROLL);
    if ((style & RF_WSF_WINDOWLESS) && !parent)
        parent = GetDesktopWindow();
    HWND window = CreateWindowExA(ex_style, "QWRTC80RF", text, style, x, y, width, height, parent, menu,
                                  rfEngineModule(), record);
    inst->hwnd = window;
    if (window)
        SetWindowLongA(window, 0, reinterpret_cast<LONG>(inst));
    rfSetDefaultMasks(inst);
    RF_DEFINITION* def = inst->definition;
    bool loaded = false;
    if (def) {
        if (def->storage_mode == RF_STORAGE_DISK)
            rfDiskStorageOpen(inst);
        loaded = def->stored_row_count > 0;
        rfLoadInitialRows(inst);
        rfSortRows(inst, 0);
        if (def->filter)
            rfApplyFilter(inst, 0, 0);
        if (def->text_limit < 512)
            def->text_limit = 512;
    }
    if (rfModelHooks().rebuild_name_index)
        rfModelHooks().rebuild_name_index(inst);
    if (window && def) {
        for (int c = 1; c < def->column_limit; ++c) {
            RichTextField field{};
            snprintf(field.name, sizeof field.name, "%s", def->columns[c].name ? def->columns[c].name : "");
            field.column = c;
            field.type = def->columns[c].coltype;
            field.length = def->columns[c].length;
            SendMessageA(window, kRtAddField, 0, reinterpret_cast<LPARAM>(&field));
        }
        SendMessageA(window, kRtFieldsDone, 0, 0);
        SendMessageA(window, kRtStart, 0, 0);
        if (loaded)
            SendMessageA(window, kRtRowsLoaded, 0, 0);
    }
    if (!inst->export_templates && rfModelHooks().default_links)
        rfModelHooks().default_links(inst);
    if (!inst->screen_renderer)
        inst->screen_renderer = rfScreenRendererNew(inst);
    inst->renderer = inst->screen_renderer;
    return window;
}
