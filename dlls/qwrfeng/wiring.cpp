// qwrfeng's wiring: row by row, which grid folder fills which seam of the engine's hook tables.
// Every row whose owner exists is filled here; the rows left empty are listed, each with the reason,
// in dlls/qwrfeng/absent_rows.txt, which the CTest entry wiring_complete holds to the tables. Calls
// to the same floor or below are plain calls and appear nowhere here. Relies on the front doors of
// every folder that fills a row.
#include "dlls/qwrfeng/wiring.h"
#include "graph/graph.h"
#include "graph/hooks.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/export/export.h"
#include "grid/export/storage/storage.h"
#include "grid/export/xslfo/xslfo.h"
#include "grid/view/handlers.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "grid/web/web.h"
#include "foundation/foundation.h"
#include "foundation/companions.h"

namespace qw::qwrfeng {

namespace {

// An export of the runtime (the qwcore.dll beside the engine's imports) by name; null without it.
template <typename Fn>
Fn runtime_entry(const char* name)
{
    HMODULE runtime = os_loaded_companion("qwcore.dll");
    return runtime ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(runtime, name))) : nullptr;
}

int describeXml(RF_INSTANCE* instance, int kind, RF_SYNTAX_WRITER* writer)
{
    return kind == 0 ? rfDescribeDataXML(instance, writer)
           : kind == 1 ? rfDescribeDataDTD(instance, writer)
                       : rfDescribeDataXSD(instance, writer);
}

}  // namespace

void install_wiring()
{
    // grid/model calls up to the presentation (grid/view: the name index; the column regions'
    // build, rebuild, re-sort, layout and object check; the preview's geometry and device scale;
    // the OLE controls of an object) and to export (grid/export: the
    // setting blocks it reads and writes, the default links, their Describe properties and their
    // release; grid/export/saved: the release of a loaded grid's nested-storage record), and to
    // the rows (grid/data: the rows of a grid that goes away).
    // It also calls up to evaluation (grid/expr/eval: Describe's evaluate(), the cursor cache).
    RF_MODEL_HOOKS rows{};
    rfDataModelRows(&rows);
    // Modify refused while the rows are read by a pass, as the changes of the rows are (grid/data).
    rows.rows_change_refused = rfRowsChangeRefusedText;
    // The storage mode of the rows (grid/data), which moves their values to a disk file and back.
    rows.disk_storage_set_mode = rfDiskStorageSetMode;
    rfViewModelRows(&rows);
    // The label style's copies of the detail objects, taken away before a Modify statement frees or
    // replaces what they share with their designers (grid/view).
    rows.label_style_remove = rfLabelStyleRemove;
    // The own visibility of a label grid's designer object that the style hides, which the written
    // syntax and Describe answer (grid/view).
    rows.label_own_visibility = rfLabelOwnVisibility;
    // The repaint of an object whose attribute a Modify changed, on every row (grid/view).
    rows.object_invalidate = [](RF_INSTANCE* instance, RF_GOB* object) { rfObjectInvalidate(instance, object, -1, 0); };
    rows.device_scale = rfDeviceScale;
    rows.preview_changed = rfPreviewModeChanged;
    rfExportModelRows(&rows);
    rfSavedModelRows(&rows);
    rfEvalModelRows(&rows);
    // The mouse selection of the presentation (grid/view): Modify and Describe "selected".
    rows.set_selection = rfSetSelection;
    rows.describe_selection = rfDescribeSelection;
    rows.describe_selected_data = rfDescribeSelectedData;
    // Describe's data.xml, data.xmldtd and data.xmlschema (grid/export/xml).
    rows.describe_xml = describeXml;
    // The controls of an OLE object that goes away or is modified (grid/view/ole).
    rows.ole_controls_destroy = rfOleControlsDestroy;
    // The crosstab (grid/authoring): its objects' copies follow a Modify, a change of its settings
    // computes it again, and what it keeps goes with the grid.
    rows.crosstab_modify_object = rfModifyCrosstabGob;
    rows.crosstab_rebuild = rfCrosstabSettingsChanged;
    rows.release_crosstab = rfCrosstabRelease;
    // Query mode (grid/authoring): rowframe.querymode, querysort and queryclear, and the switch
    // around a batch.
    rfAuthoringModelRows(&rows);
    // The page text of Describe's data.html and data.htmltable and of SaveAs's HTML types
    // (grid/web).
    rows.html_page_text = [](RF_INSTANCE* instance, int no_input_form, int ignore_web_grid_mode,
                             RF_SYNTAX_WRITER* head, RF_SYNTAX_WRITER* body) {
        qw::grid::web::rfHtmlPageText(instance, no_input_form, ignore_web_grid_mode, body->stg, body->pool,
                                      &head->text, &head->capacity, &head->length, &body->text, &body->capacity,
                                      &body->length);
    };
    // The XSL-FO document of Describe's data.xslfo and SaveAs type 18 (grid/export/xslfo).
    rows.xslfo_text = [](RF_INSTANCE* instance, RF_SYNTAX_WRITER* out) {
        qw::grid::xslfo::rfRenderXSLFO(instance, out->stg, out->pool, &out->text, &out->capacity, &out->length);
    };
    rfModelInstallHooks(rows);

    // The XSL-FO document that the PDF export's FOP method formats (grid/export/xslfo).
    RF_SAVEAS_HOOKS saveas{};
    saveas.render_xslfo = [](RF_INSTANCE* instance, qwstg_context* stg, qwstg_subpool* pool, char** text,
                             long* length, long* capacity) {
        size_t used = 0, room = 0;
        qw::grid::xslfo::rfRenderXSLFO(instance, stg, pool, text, &room, &used);
        *length = static_cast<long>(used);
        *capacity = static_cast<long>(room);
    };
    rfSaveAsInstallHooks(saveas);

    // grid/data calls up to the presentation (grid/view: row positions, page layout, scroll bars and
    // the scroll requests, the focus cell, object and window repaint, row, cell, check-box,
    // radio-button and drop-down button rectangles, the screen renderer, label style, mask states,
    // OLE, the band under a point, dialog help, drop-down list refill, printing), to export
    // (grid/export: SaveAs, import, the full state, the loads of nested children), to the web
    // generation (grid/web) and to authoring (grid/authoring: the crosstab, query mode, dialogs).
    // Syntax from SQL is a plain export of grid/authoring, bound by the transaction class by name, and
    // takes no row here; a nested report's rows load through load_nested_rows below.
    // rfSendMessage reaches the grid window procedure (grid/view) for every window but a rich-text
    // grid's.
    RF_DATA_HOOKS data{};
    data.window_proc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
        return rfWinProc(window, message, wparam, lparam);
    };
    data.screen_invalidate = rfInvalidate;
    // The grid control's GenerateHTMLForm and SetHTMLAction (grid/web).
    data.html_form = [](RF_INSTANCE* instance, char** syntax, char** style, const char* action,
                        const long* range) -> long {
        return qw::grid::web::rfHtmlFormGenerate(instance, syntax, style, action, range[0], range[1], range[2],
                                                 range[3]);
    };
    data.html_action = [](RF_INSTANCE* instance, const char* action, const char* context) -> long {
        return qw::grid::web::rfHtmlActionApply(instance, action, context);
    };
    // SaveAs of the rows (grid/export/saveas).
    data.save_as = [](RF_INSTANCE* instance, long type, const char* file) -> long {
        return rfSaveAsDispatch(instance, file, type);
    };
    // SaveAsAscii, the presentation text (grid/web).
    data.save_as_text = rfSaveAsAsciiFile;
    // ImportFile, ImportString and ImportClipboard (grid/export/import).
    data.import = rfImportFile;
    data.data_block = [](RF_INSTANCE* instance, const void* block) -> long {
        return rfSetDataBlock(static_cast<const RF_DATA_BLOCK*>(block), instance);
    };
    // The retrieve of a crosstab grid: source rows, computation and rebuild (grid/authoring).
    data.crosstab_retrieve = rfCrosstabRetrieve;
    data.crosstab_source = rfCrosstabSource;
    data.crosstab_loaded = rfCrosstabLoaded;
    // The crosstab definition dialog (grid/authoring) of the script's CrosstabDialog.
    data.crosstab_dialog = [](RF_INSTANCE* instance) -> long { return rfCrosstabDLG(instance->hwnd); };
    // The page layout and the visible row range (grid/view).
    data.layout_pages = [](RF_INSTANCE* instance, int) { rfLayoutPages(instance, nullptr); };
    data.update_row_positions = rfUpdateRowPositions;
    data.rebuild_child_bars = rfCreateChildBars;
    data.object_origin = [](RF_INSTANCE* instance, RF_GOB* object, int right_pane, POINT* origin) -> int {
        RECT rect{};
        if (!rfObjectRect(instance, object, &rect, 0))
            return 0;
        origin->x = rfObjXToWindow(instance, right_pane, rect.left, 0);
        origin->y = rfObjYToWindow(instance, object->band, rect.top, 0);
        return 1;
    };
    data.screen_update = rfUpdateGridWindow;
    // The scroll ranges and the scroll requests of the operation layer (grid/view).
    data.update_scroll_bars = rfUpdateScrollBars;
    // The print job and its cancel (grid/view/print): the operation's second word is the caller's
    // device context. A windowless grid without a window prints through a hidden copy
    // (grid/export/saved).
    data.print = [](RF_INSTANCE* instance, long show_dialog, long dc) -> long {
        if (!instance->hwnd && (instance->style_flags & RF_WSF_WINDOWLESS))
            return rfPrintWindowless(instance, show_dialog, dc);
        return rfPrintJob(instance, static_cast<int>(show_dialog), reinterpret_cast<HDC>(static_cast<intptr_t>(dc)));
    };
    data.print_cancel = rfPrintCancelRequest;
    data.print_dialog = [](RF_INSTANCE* instance) -> int { return rfPrintDialog(instance, instance->hwnd); };
    data.scroll = [](RF_INSTANCE* instance, UINT message, long row) -> long {
        return rfScrollCommand(instance, message, static_cast<WPARAM>(row));
    };
    // A column's width fitted to its texts (grid/view/paint).
    data.fit_column_width = [](RF_INSTANCE* instance, RF_GOB* column, long rows, long printer,
                               const char* extra) -> long {
        return rfFitColumnWidth(instance, column, static_cast<int32_t>(rows), static_cast<int>(printer), extra);
    };
    // The row and cell rectangles that the hit tests read (grid/view/paint).
    data.row_rect = [](RF_INSTANCE* instance, int32_t row, RECT* rect) -> int {
        return rfRowWindowPosition(instance, rect, &row);
    };
    data.resolve_color = rfResolveColor;
    // An object repainted on a row: the objects that depend on the current row when it moves.
    data.invalidate_object = [](RF_INSTANCE* instance, RF_GOB* object, int32_t row) {
        rfObjectInvalidate(instance, object, row, 0);
    };
    // The objects that show a column, repainted on every row after an update.
    data.invalidate_object_list = [](RF_INSTANCE* instance, void* list) {
        rfInvalidateObjectList(instance, static_cast<shlist*>(list), -1);
    };
    // Query mode's criteria (grid/authoring): a criteria cell's text checked and kept, the
    // search condition and the sort list the criteria make for the retrieve, and FindRequired
    // over the criteria rows.
    rfAuthoringDataRows(&data);
    // The retrieval-argument dialog (grid/authoring) of a retrieve that lacks its arguments.
    data.arg_prompt_dialog = rfArgDialogRun;
    // The prompt for criteria (grid/authoring) of a retrieve whose columns ask for it.
    data.criteria_dialog = rfCriteriaPromptRun;
    // The expression dialog (grid/authoring) behind rfExprDialog and rfValidationExprDialog.
    data.expr_dialog = [](RF_INSTANCE* instance, HWND owner, const char* caption, char** text, int allow_empty,
                          int validation) -> int {
        return validation ? rfValidationExprDialogRun(instance, owner, caption, text, allow_empty)
                          : rfExprDialogRun(instance, owner, caption, text, allow_empty);
    };
    // The sort and filter dialogs (grid/authoring) of SetSort and SetFilter without a text.
    rfExchangeDialogStandIns({rfSortDialogShow, rfFilterDialogShow});
    // The graph objects made again from the rows after the rows changed (grid/view/styles).
    data.destroy_graph_objects = rfDestroyGraphObjects;
    // The band and row under a window point (GetBandAtPointer), from the presentation's hit test.
    data.band_at_point = [](RF_INSTANCE* instance, POINT point, RF_BAND** band, int32_t* row) -> int {
        RF_GOB* object = nullptr;
        int16_t top = 0;
        rfHitTest(instance, point.x, point.y, &object, row, band, &top);
        return *band ? 1 : 0;
    };
    data.object_rect = [](RF_INSTANCE* instance, RF_GOB* object, RECT* rect) -> int {
        return rfObjectRect(instance, object, rect, 0);
    };
    data.cell_rect = [](RF_INSTANCE* instance, RF_GOB* object, int32_t row, RECT* rect) -> int {
        return rfItemRect(instance, rect, row, object, (instance->view_flags & RF_VIEW_RIGHT_PANE) ? 1 : 0);
    };
    // The active parts of a check-box, radio-button and drop-down cell (grid/view/edit).
    data.check_box_rect = rfCheckBoxRect;
    data.radio_button_rect = rfRadioButtonRect;
    data.dropdown_button_rect = rfDropDownButtonRect;
    // A current cell's edit style and whether it can be edited, query mode's rules included (grid/view).
    data.column_edit_flags = rfColumnEditFlags;
    data.column_read_only = rfColumnReadOnly;
    // The dialogs' help (grid/view), through the view hooks' one WinHelpA row.
    data.dialog_help = [](RF_INSTANCE* instance, const char* topic) { rfDialogHelp(instance, topic); };
    // The current cell (grid/view/edit).
    data.set_focus_cell = [](RF_INSTANCE* instance, int32_t row, int column, int notify) {
        rfSetFocusCell(instance, row, column, notify, 1);
    };
    // The edit form of a compiled date/time mask (grid/view).
    data.normalize_states = [](RF_INSTANCE*, char* mask) { rfDateMaskEditForm(mask); };
    // The load entries of nested children (grid/export/saved): a child definition from the top
    // grid's report file, else from the parent's library list; a child's rows from the nested
    // data the top grid was loaded with.
    data.free_picture_cache = rfFreePictureCache;
    data.load_child_definition = [](RF_INSTANCE* top, RF_INSTANCE* parent, const char* name) -> RF_INSTANCE* {
        if (RF_INSTANCE* child = rfLoadRF(top, name))
            return child;
        return rfLoadLibrary(static_cast<const char* const*>(parent->library_list), parent->library_count, name,
                             parent->session);
    };
    data.load_nested_rows = [](RF_INSTANCE* top, RF_INSTANCE* child, const char* name, const char* long_name,
                               int object_number, long row) -> long {
        IStorage* nested = rfKeptNestedStorage(top);
        if (!nested)
            return 0;
        return rfLoadNestedData(nested, child, name, long_name, object_number, row) == 0 ? 1 : -1;
    };
    // The full state (grid/export/saved): the image of a grid with its rows, and the script's
    // SetFullState, which swaps a grid built from an image into the script object.
    data.get_full_state = rfGetFullStateBlobWorker;
    data.set_full_state = rfScriptSetFullState;
    // The screen renderer and the label style of a windowless grid's set-up (grid/view), whose
    // copies also go while a column setting replaces a record they share and come back after.
    data.renderer_setup = rfScreenRendererSetup;
    data.label_style_setup = rfLabelStyleSetup;
    data.label_style_remove = rfLabelStyleRemove;
    // The OLE objects marked for a resend after a data change (grid/view/ole).
    data.ole_reset = [](RF_INSTANCE* instance) { rfOleResetInstance(instance, 0); };
    // The OLE object of a blob item that is freed (grid/view/ole).
    data.ole_blob_release = rfOleBlobItemFreed;
    data.ole_blob_retrieve_row = [](RF_INSTANCE* instance, void* session, int32_t row) -> int {
        return rfOleBlobRetrieveRow(instance, static_cast<DBI_SESSION*>(session), row, 0);
    };
    data.ole_blob_row_written = rfOleBlobRowWritten;
    data.ole_blob_renumber_rows = rfOleBlobRenumberRows;
    // The drop-down columns (grid/view/edit): a list refilled from its value list, and the
    // drop-down of a current cell whose item another grid sharing the rows changed.
    data.fill_dropdown_list = rfFillDropDownList;
    data.dropdown_item_changed = rfDropDownItemChanged;
    // The current cell's editor loaded again after its item changed (grid/view/edit).
    data.load_edit_text = rfLoadEditText;
    data.ole_blob_update_row = [](RF_INSTANCE* instance, void* session, RF_ROW** rows, int32_t row,
                                  char** report) -> int {
        char* text = nullptr;
        long capacity = 0, length = 0;
        const int done = rfOleBlobUpdateRow(instance, static_cast<DBI_SESSION*>(session), rows, row, 0, &text,
                                            &capacity, &length);
        *report = done ? nullptr : text;
        if (done && text)
            qwstg_fee(instance->stg, text);
        return done;
    };
    // The opening of a table blob's OLE object (grid/view/ole).
    data.ole_activate = [](RF_INSTANCE* instance, RF_GOB* object, int32_t row, long verb) -> long {
        const auto* part = static_cast<const RF_GOB_TABLEBLOB*>(object->part);
        rfOleBlobActivate(instance, object, row, part ? part->column : 0, verb);
        return 0;
    };
    rfDataInstallHooks(data);

    // grid/expr/eval calls up to the rows (grid/data: item values), the presentation (grid/view:
    // edit text, item display texts, unit conversions, an object's repaint on a row), the
    // crosstab builder (grid/authoring: value groups and headers) and the
    // aggregates (grid/data: aggregates_recalc).
    RF_EVAL_HOOKS eval{};
    rfDataEvalRows(&eval);
    rfViewEvalRows(&eval);
    rfAuthoringEvalRows(&eval);
    rfEvalInstallHooks(eval);

    // Calls down to qwcore's object manager and window layer: the script object's system class,
    // underlying native object (a data store's grid instance) and grid window, the routine at a
    // slot of its class table, the swap of a new grid into it, and the running application's
    // display text. They are bound by
    // name from the loaded runtime on first use, because the window layer lies beyond the grid's
    // own libraries (a test program of those libraries alone has no runtime: every grid routine
    // then answers its no-grid value).
    RF_SCRIPT_HOOKS script{};
    script.system_class = [](obthis* s, OB_RTINST* object) -> unsigned short {
        typedef unsigned short(QWAPI * Fn)(obthis*, OB_RTINST*);
        static Fn entry = runtime_entry<Fn>("ob_get_obinst_system_class");
        return entry ? entry(s, object) : 0;
    };
    script.underlying_object = [](obthis* s, OB_RTINST* object) -> void* {
        typedef void*(QWAPI * Fn)(obthis*, OB_RTINST*);
        static Fn entry = runtime_entry<Fn>("ob_get_underlying_object");
        return entry ? entry(s, object) : nullptr;
    };
    script.grid_handle = [](obthis* s, OB_RTINST* object) -> HWND {
        typedef HWND(QWAPI * Fn)(obthis*, OB_RTINST*);
        static Fn entry = runtime_entry<Fn>("FN_RFGetHandle");
        return entry ? entry(s, object) : nullptr;
    };
    // The routine at a slot of the object's class table: the class handle, then its table.
    script.routine_at_slot = [](obthis* s, OB_RTINST* object, unsigned short slot) -> unsigned short {
        constexpr unsigned short kNoRoutine = 65535;
        typedef unsigned long(QWAPI * ClassFn)(obthis*, OB_RTINST*);
        typedef unsigned short(QWAPI * RoutineFn)(obthis*, unsigned long, unsigned short);
        static ClassFn class_of = runtime_entry<ClassFn>("ob_get_obinst_class_hndl");
        static RoutineFn routine = runtime_entry<RoutineFn>("ob_get_routid_from_vtable_id");
        return class_of && routine ? routine(s, class_of(s, object), slot) : kNoRoutine;
    };
    // The window layer's swap of a new window and grid into the script object (its answer 1
    // swapped, -1 not).
    script.rowframe_change = [](obthis* s, OB_RTINST* object, HWND window, RF_INSTANCE* grid) -> long {
        typedef long(QWAPI * Fn)(obthis*, OB_RTINST*, HWND, void*);
        static Fn entry = runtime_entry<Fn>("FN_RowframeChange");
        return entry && entry(s, object, window, grid) == 1 ? 1 : 0;
    };
    script.application_text = [](obthis* s) -> const char* {
        constexpr unsigned long kDisplayTextField = 8;  // of the application object
        typedef const char*(QWAPI * Fn)(obthis*, unsigned long);
        static Fn entry = runtime_entry<Fn>("FN_FieldGetAppString");
        return entry ? entry(s, kDisplayTextField) : nullptr;
    };
    rfScriptInstallHooks(script);

    // The grid window procedure's handlers (grid/view), a table of the presentation's own library.
    // Mouse and keyboard input, the current cell and the items' edit cancel (grid/view:
    // window/input.cpp, edit/).
    RF_VIEW_HANDLERS handlers{};
    handlers.device_scale = rfDeviceScale;
    rfViewInputHandlerRows(&handlers);
    // Scrolling and the cursor (grid/view/scroll).
    handlers.on_hscroll = rfOnHScroll;
    handlers.on_vscroll = rfOnVScroll;
    handlers.update_scroll_bars = rfUpdateScrollBars;
    handlers.scroll_command = [](RF_INSTANCE* instance, UINT message, WPARAM wparam) -> LRESULT {
        return rfScrollCommand(instance, message, wparam);
    };
    handlers.print_cancel_request = [](RF_INSTANCE* instance) -> LRESULT { return rfPrintCancelRequest(instance); };
    handlers.set_grid_cursor = [](RF_INSTANCE* instance, POINT point) { rfSetGridCursor(instance, point.x, point.y); };
    // The label style of a new grid window (grid/view/styles).
    handlers.label_style_setup = rfLabelStyleSetup;
    // OLE objects (grid/view/ole): deactivation, the frame's activation, the reset.
    handlers.ole_deactivate = [](RF_INSTANCE* instance, int retried, HWND) -> int {
        return rfOleDeactivateInstance(instance, retried, 0);
    };
    handlers.ole_ipactivate = [](RF_INSTANCE* instance, int activate) -> int {
        rfOleIPactivate(instance->hwnd, activate);
        return 0;
    };
    handlers.ole_reset = rfOleResetInstance;
    handlers.ole_blob_destroy_all = rfOleBlobDestroyAll;
    rfViewInstallHandlers(handlers);

    // grid/view calls up to grid/export: the load entry that gives a dialog template's grid and a
    // drop-down child grid its instance (grid/export/saved: rfLoadLibrary).
    // Windows help of the engine's dialogs: WinHelpA itself. The scripted dump's switch stays empty:
    // the dump reads and writes files an outside settings file names, so it is off (tests turn it
    // on through the exchange).
    RF_VIEW_HOOKS view{};
    // The compound files of nested data stores (grid/export/storage).
    view.create_docfile = [](const WCHAR* name, DWORD mode, DWORD reserved, IStorage** out) -> HRESULT {
        return QWStgCreateDocfile(name, mode, reserved, out);
    };
    view.load_library = [](const char* const* libraries, long count, const char* object, obthis* session) {
        return rfLoadLibrary(libraries, count, object, session);
    };
    // A drop-down child grid's definition from the report file its grid came from
    // (grid/export/saved).
    view.report_file_source = rfReportFileSource;
    view.load_report_child = [](RF_INSTANCE* grid, const char* name) { return rfLoadRF(grid, name); };
    view.win_help = [](HWND owner, const char* file, UINT command, ULONG_PTR data) -> BOOL {
        return WinHelpA(owner, file, command, data);
    };
    // The text helper of grid/authoring that measuring shares (column tabs as four blanks).
    view.str_replace_char = rfStrReplaceChar;
    // The crosstab's source names (grid/authoring), which the presentation copies into columns.
    view.crosstab_source_list = rfCrosstabSourceList;
    view.delete_crosstab_source_list = [](RF_INSTANCE* grid, shlist* list) { rfDeleteCrosstabSourceList(grid, list); };
    rfViewInstallHooks(view);

    // graph/ calls up to the export (grid/export): a grid's graph saved as PDF by a script.
    GRAPH_HOOKS graph_rows{};
    graph_rows.grid_graph_pdf = [](RF_INSTANCE* grid, const char* graph, const char* file) {
        return rfGraphSaveAsPdf(grid, graph, file);
    };
    graph_install_hooks(graph_rows);

    // grid/view calls up to the graph engine (graph/): the graphs of the grids' graph objects.
    RF_GRAPH_ENGINE graph{};
    graph.create_graph = [](void* session, qwstg_context* storage, HWND window, long height, long width) {
        return BGR_CreateGraph(session, storage, window, height, width);
    };
    graph.destroy_graph = [](void* handle) { BGR_DestroyGraph(handle); };
    graph.show_graph = [](void* handle, HDC dc, long x, long y, long width, long height) {
        return BGR_ShowGraph(handle, dc, x, y, width, height);
    };
    graph.show_graph_direct = [](void* handle, HDC measure, HDC dc, long x, long y, long width, long height) {
        return BGR_ShowGraphDirect(handle, measure, dc, x, y, width, height);
    };
#define QW_WIRE_VALUE(X, row, name) graph.row = [](void* h, long v) { BGR_##name(h, v); };
#define QW_WIRE_AXIS(X, row, name) graph.row = [](void* h, long axis, long v) { BGR_##name(h, axis, v); };
    RF_GRAPH_VALUE_SETTERS(_, QW_WIRE_VALUE)
    RF_GRAPH_AXIS_SETTERS(_, QW_WIRE_AXIS)
#undef QW_WIRE_VALUE
#undef QW_WIRE_AXIS
    graph.set_title = [](void* h, const char* text) { BGR_SetTitle(h, text); };
    graph.set_display_attributes = [](void* h, long element, BGR_DISPATTR* r) { BGR_SetDisplayAttributes(h, element, r); };
    graph.set_font_height = [](void* h, long element, long height) { BGR_SetFontHeight(h, element, height); };
    graph.create_series = [](void* h, const char* name, long flags) { return BGR_CreateSeries(h, name, flags); };
    graph.insert_item = [](void* h, long series, long flags, RF_GRAPH_VALUE_NODE* nodes, long count) {
        return BGR_InsertItemObData(h, series, flags, nodes, count);
    };
    graph.set_item_null = [](void* h, long series, long item) { BGR_SetItemNull(h, series, item); };
    graph.axis_label = [](void* h, long axis, const char* text) { BGR_SetAxisLabel(h, axis, text); };
    graph.axis_round_to = [](void* h, long axis, double v) { BGR_SetAxisRoundTo(h, axis, v); };
    graph.axis_min_max_val = [](void* h, long axis, double* mn, double* mx) { BGR_SetAxisMinMaxVal(h, axis, mn, mx); };
    graph.axis_max_val = [](void* h, long axis, double* v) { BGR_SetAxisMaxVal(h, axis, v); };
    graph.axis_min_val = [](void* h, long axis, double* v) { BGR_SetAxisMinVal(h, axis, v); };
    graph.axis_min_max_datetime = [](void* h, long axis, PSH_TIME* mn, PSH_TIME* mx) {
        BGR_SetAxisMinMaxValDateTime(h, axis, mn, mx);
    };
    graph.axis_max_datetime = [](void* h, long axis, PSH_TIME* v) { BGR_SetAxisMaxValDateTime(h, axis, v); };
    graph.axis_min_datetime = [](void* h, long axis, PSH_TIME* v) { BGR_SetAxisMinValDateTime(h, axis, v); };
    rfGraphInstallEngine(graph);
}

// The load steps of process attach, in order, and their undo at detach (in reverse).
namespace {
struct LoadStep {
    const char* name;
    bool required;
    int (*attach)(HINSTANCE module);
    void (*detach)();
};
// The grid engine's window classes, property atom and process settings (grid/view).
// Then the graph engine, with the module whose resources it loads (graph/).
const LoadStep kLoadSteps[] = {
    {"grid window classes", true, rfEngineInit, rfEngineTerm},
    {"graph engine", true, [](HINSTANCE module) { return static_cast<int>(BGR_Init(module)); }, [] {}},
};
int g_attached = 0; // the steps that succeeded
} // namespace

int attach(HINSTANCE module)
{
    install_wiring();
    for (const LoadStep& step : kLoadSteps) {
        if (!step.attach(module) && step.required) {
            detach();
            return 0;
        }
        ++g_attached;
    }
    return 1;
}

void detach()
{
    while (g_attached > 0)
        kLoadSteps[--g_attached].detach();
}

}  // namespace qw::qwrfeng
