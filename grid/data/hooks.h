/* The data side's calls up to the presentation: the row positions, scroll bars, page layout,
 * focus cell, repaint of objects and of the grid window, and the presentation's own set-up steps
 * of a windowless grid. The data side cannot include the presentation, so these come as one table
 * of rows that qwrfeng's wiring installs. Every row is optional: a grid without a presentation
 * (a data store, or a grid while the presentation is not there) has nothing to lay out or paint,
 * and the caller goes on with its rows. */
#ifndef QW_GRID_DATA_HOOKS_H
#define QW_GRID_DATA_HOOKS_H

#include "foundation/hook_table.h"
#include "grid/model/model.h"

struct RF_IMPORT_REQUEST;
/* What the retrieval-argument dialog works on: per declared argument its name, the text typed
 * (in the grid's storage; null until the user typed one, even an empty one), its list flag
 * (non-zero for an array) and its type (RF_ARG_TYPE_*). */
struct RF_ARG_PROMPT_ENTRY {
    const char* name;
    char* text;
    int32_t array;
    int16_t type;
};
struct RF_ARG_PROMPT {
    RF_INSTANCE* grid;
    int16_t count;
    RF_ARG_PROMPT_ENTRY* entries;
};
#define RF_DATA_HOOKS_TABLE(X)                                                                                    \
    /* Recomputes the range of rows the window shows (first and last visible row). */                            \
    X(optional, void, update_row_positions, (RF_INSTANCE * instance))                                             \
    /* Recomputes the scroll ranges of the grid window. */                                                        \
    X(optional, void, update_scroll_bars, (RF_INSTANCE * instance))                                               \
    /* Lays the pages out again (flag 0: the screen). */                                                          \
    X(optional, void, layout_pages, (RF_INSTANCE * instance, int flag))                                           \
    /* Makes or removes the child scroll bars and the split bar after the style changed. */                       \
    X(optional, void, rebuild_child_bars, (RF_INSTANCE * instance))                                               \
    /* The window position of an object's left top on the grid's evaluation row, in the right                     \
     * pane of a split grid when right_pane; 0 when the object has no rectangle. */                               \
    X(optional, int, object_origin, (RF_INSTANCE * instance, RF_GOB * object, int right_pane, POINT* origin))     \
    /* Moves the focus cell to row (0-based) and column object index with the flags. */                           \
    X(optional, void, set_focus_cell, (RF_INSTANCE * instance, int32_t row, int column, int flags))               \
    /* Repaints the list of objects that depend on the current row or the row count. */                           \
    X(optional, void, invalidate_object_list, (RF_INSTANCE * instance, void* list))                               \
    /* Repaints one object as it shows on a row (0-based; any row for an object outside the detail band). */      \
    X(optional, void, invalidate_object, (RF_INSTANCE * instance, RF_GOB * object, int32_t row))                  \
    /* The screen renderer: invalidates the rectangle (null: the whole window), then updates. */                  \
    X(optional, void, screen_invalidate, (RF_INSTANCE * instance, const RECT* rect, int erase))                   \
    X(optional, void, screen_update, (RF_INSTANCE * instance))                                                    \
    /* The rectangle of a row (0-based) in the window; 0 when the row is not shown. */                            \
    X(optional, int, row_rect, (RF_INSTANCE * instance, int32_t row, RECT * rect))                                \
    /* A stored colour (its high bits may name a system colour) as an RGB value. Without it the                  \
     * engine's row pointer keeps its white ground. */                                                            \
    X(optional, COLORREF, resolve_color, (uint32_t colour))                                                       \
    /* Set-up of a windowless grid: its screen renderer, the label style, a display mask's second                 \
     * form, the OLE objects. */                                                                                  \
    X(optional, void, renderer_setup, (RF_INSTANCE * instance))                                                   \
    X(optional, void, label_style_setup, (RF_INSTANCE * instance))                                                \
    /* The label style's copies of the detail objects taken away (before a record they share with \
     * their designers is replaced; the setup makes them again after). */                        \
    X(optional, void, label_style_remove, (RF_INSTANCE * instance))                                               \
    X(optional, void, normalize_states, (RF_INSTANCE * instance, char* mask))                                     \
    X(optional, void, ole_reset, (RF_INSTANCE * instance))                                                        \
    /* Rectangles in the window of an object's parts on a row (0-based): its cell, a check box                    \
     * with its text, the radio button of the current value, the drop-down button; 0 when the                     \
     * object does not show there. */                                                                             \
    X(optional, int, cell_rect, (RF_INSTANCE * instance, RF_GOB * object, int32_t row, RECT * rect))              \
    /* The grid's graph objects destroyed, to be built again from the rows at the next paint. */                \
    X(optional, void, destroy_graph_objects, (RF_INSTANCE * instance))                                            \
    /* The window rectangle of a placed object of any kind for the evaluation row. */                          \
    X(optional, int, object_rect, (RF_INSTANCE * instance, RF_GOB * object, RECT * rect))                         \
    X(optional, int, check_box_rect, (RF_INSTANCE * instance, RF_GOB * object, int32_t row, RECT * rect))         \
    X(optional, int, radio_button_rect, (RF_INSTANCE * instance, RF_GOB * object, int32_t row, RECT * rect))      \
    X(optional, int, dropdown_button_rect, (RF_INSTANCE * instance, RF_GOB * object, int32_t row, RECT * rect))   \
    /* The edit-style flags of a column object's current cell as the presentation edits it (in                   \
     * query mode the query's rules); without the row the column's own edit style. */                             \
    X(optional, uint32_t, column_edit_flags, (RF_INSTANCE * instance, RF_GOB * object))                           \
    /* Non-zero when the column object's cells cannot be edited in the grid's mode (in query mode:               \
     * they take no criterion); without the row every column can be edited. */                                    \
    X(optional, int, column_read_only, (RF_INSTANCE * instance, RF_GOB * object))                                 \
    /* The band and row (0-based) under a point of the window; 0 for none. */                                     \
    X(optional, int, band_at_point, (RF_INSTANCE * instance, POINT point, RF_BAND * *band, int32_t * row))        \
    /* Activates a row's item of an OLE column with the verb: 0, or the presentation's code. */                   \
    X(optional, long, ole_activate, (RF_INSTANCE * instance, RF_GOB * object, int32_t row, long verb))            \
    /* A blob column's item about to be freed: the presentation lets go of its OLE object (control and            \
     * temporary file) when the column holds OLE blob items. */                                                   \
    X(optional, void, ole_blob_release, (RF_INSTANCE * instance, int column, void* item))                         \
    /* The OLE blob items of a fetched primary row read through the session (the retrieve's DBI session);         \
     * the changed OLE blob items of rows[row] written through the session (the update's session, a DBI           \
     * session): 1, or 0 with *report the failure text ("UPDATEBLOB " ...) in the grid's pool. */                 \
    X(optional, int, ole_blob_retrieve_row, (RF_INSTANCE * instance, void* session, int32_t row))               \
    X(optional, int, ole_blob_update_row, (RF_INSTANCE * instance, void* session, RF_ROW** rows, int32_t row,     \
                                           char** report))                                                        \
    /* The reset of the update flags: a row's OLE blob items count as written (their changed marks go). */        \
    X(optional, void, ole_blob_row_written, (RF_INSTANCE * instance, RF_ROW * row))                               \
    /* Rows moved within or between the buffers (insert, delete, sort, filter, a move): the OLE blob              \
     * items take their row and buffer from where they now lie (the filter buffer too when include_filter). */    \
    X(optional, void, ole_blob_renumber_rows, (RF_INSTANCE * instance, int include_filter))                       \
    /* Opens the grid's dialog help on the topic. */                                                              \
    X(optional, void, dialog_help, (RF_INSTANCE * instance, const char* topic))                                   \
    /* Query mode (grid/authoring): non-zero when a criteria text is valid for the column of row                  \
     * (0-based); without the row every text passes. */                                                           \
    X(optional, int, query_criteria_check, (RF_INSTANCE * instance, const char* text, int column, int32_t row))   \
    /* Query mode (grid/authoring): the criteria text of the criteria rows and, with query sort                   \
     * on, the sort text, each in the grid's pool; null when there are none. */                                   \
    X(optional, char*, query_criteria_text, (RF_INSTANCE * instance))                                             \
    X(optional, char*, query_sort_text, (RF_INSTANCE * instance))                                                 \
    /* Query mode (grid/authoring): FindRequired over the criteria rows from the criteria row                     \
     * (0-based) and column on: the first cell breaking a required column's equality rule, its                    \
     * outputs left as they are when none does. Without the row nothing is found. */                               \
    X(optional, void, query_find_required,                                                                        \
      (RF_INSTANCE * instance, long* row, short* column, char* name, long first_row, int first_column))           \
    /* Query mode (grid/authoring): loads a criteria text into the criteria rows of a grid                        \
     * without rows (query mode switched on around the load): 1, or 0 when the text cannot                        \
     * be applied. Without the row no criteria can be applied: a nested child refuses them. */                    \
    X(optional, int, query_load_criteria, (RF_INSTANCE * instance, const char* text))                             \
    /* The retrieval-argument dialog (grid/authoring): fills the typed texts of the prompt (in                    \
     * the grid's storage) and answers non-zero for OK; without the row the prompt counts as                      \
     * cancelled. */                                                                                              \
    X(optional, int, arg_prompt_dialog, (RF_INSTANCE * instance, struct RF_ARG_PROMPT * prompt))                  \
    /* The prompt for criteria (grid/authoring) of a retrieve whose columns ask for it: the select                \
     * with the criteria typed merged in, in the grid's storage, or null when cancelled; the                      \
     * select given (in the grid's storage) is freed in every case. Without the row the retrieve                  \
     * goes on with its select. */                                                                                \
    X(optional, char*, criteria_dialog, (RF_INSTANCE * instance, char* select))                                   \
    /* Refills a drop-down list column's list window from the value list, from index on. */                       \
    X(optional, void, fill_dropdown_list, (RF_INSTANCE * instance, RF_GOB * object, int index))                   \
    /* Another grid sharing the rows changed the item of row (0-based) that a drop-down column object                \
     * shows: on the current cell the drop-down follows the new value (its list's selection and the                 \
     * display value shown). */                                                                                      \
    X(optional, void, dropdown_item_changed, (RF_INSTANCE * instance, RF_GOB * object, int32_t row))              \
    /* The current cell's in-place editor shows the item's edit text again, as when the cell is                      \
     * entered (null: a null item). Without it the text goes into the edit window as it stands. */                  \
    X(optional, void, load_edit_text, (RF_INSTANCE * instance, const char* text))                                  \
    /* The scroll requests of the operation layer (the grid messages 0x523 to 0x527 with their                    \
     * argument): the first row shown afterwards (1-based), 0 when none. */                                       \
    X(optional, long, scroll, (RF_INSTANCE * instance, UINT message, long row))                                   \
    /* Work of the subsystems above the data side, each answering its own result; without the                     \
     * row the operation answers -1 (not available). Print job and its cancel (presentation),                     \
     * save-as dispatch and import (export), HTML form and action (web generation), crosstab                      \
     * dialog and syntax from SQL (authoring). */                                                                 \
    X(optional, long, print, (RF_INSTANCE * instance, long first, long second))                                   \
    X(optional, long, print_cancel, (RF_INSTANCE * instance))                                                     \
    /* The print dialog over the grid window: 1 when confirmed (the print message then prints).                   \
     */                                                                                                           \
    X(optional, int, print_dialog, (RF_INSTANCE * instance))                                                      \
    X(optional, long, save_as, (RF_INSTANCE * instance, long type, const char* file))                             \
    X(optional, long, save_as_text,                                                                               \
      (RF_INSTANCE * instance, const char* file, const char* separator, const char* quote, const char* line_end)) \
    X(optional, long, import, (RF_INSTANCE * instance, RF_IMPORT_REQUEST * request))                              \
    /* The data block of the grid message 0x54F, loaded into the grid that holds the rows. */                     \
    X(optional, long, data_block, (RF_INSTANCE * instance, const void* block))                                    \
    X(optional, long, html_form,                                                                                  \
      (RF_INSTANCE * instance, char** syntax, char** style, const char* action, const long* range))               \
    X(optional, long, html_action, (RF_INSTANCE * instance, const char* action, const char* context))             \
    X(optional, long, crosstab_dialog, (RF_INSTANCE * instance))                                                  \
    /* The retrieve of a crosstab grid (authoring): 1, 0 on failure, -1 for a grid without a                      \
     * crosstab object (retrieved as any other). Without the row a crosstab grid's retrieve fails.                \
     */                                                                                                           \
    X(optional, long, crosstab_retrieve, (RF_INSTANCE * instance, struct RF_RETRIEVE_ARGS * arguments))           \
    /* The source rows a dynamic crosstab keeps (authoring): its windowless source grid, or null.                 \
     * Saved data of a crosstab are its source rows. */                                                           \
    X(optional, RF_INSTANCE*, crosstab_source, (RF_INSTANCE * instance))                                          \
    /* Saved source rows were loaded into source (a windowless grid over the saved columns): the                  \
     * crosstab keeps it and is computed again from it. 1, or 0 (source freed) when it cannot. */                 \
    X(optional, int, crosstab_loaded, (RF_INSTANCE * instance, RF_INSTANCE * source))                             \
    /* The expression dialog (grid/authoring) over the owner window on *text, for a validation rule              \
     * when validation: 1 after OK with *text a new text in the grid's storage (null for an empty                 \
     * text when allow_empty), 0 after Cancel; the caller owns the old and the new text. Without                  \
     * the row the entries answer cancelled. */                                                                   \
    X(optional, int, expr_dialog,                                                                                 \
      (RF_INSTANCE * instance, HWND owner, const char* caption, char** text, int allow_empty, int validation))    \
    /* presentation: the width in grid units that fits a column's texts (rfFitColumnWidth); without */            \
    /* it rfFitColumn answers -5 */                                                                               \
    X(optional, long, fit_column_width,                                                                           \
      (RF_INSTANCE * instance, RF_GOB * column, long rows, long printer, const char* extra))                      \
    /* The full state (export): the image of the grid with its rows in the grid's storage (its                    \
     * size, -1 when it could not be made; the save's answer in *result), and the script's                        \
     * SetFullState, which builds a new grid from an image and swaps it into the script object                    \
     * (the reader's result, 0 for a windowless new grid, -1 when nothing was swapped).                           \
     * Without them the routines answer -1 and the grid stays as it is. */                                        \
    X(optional, long, get_full_state, (RF_INSTANCE * instance, char** bytes, long* result))                       \
    X(optional, long, set_full_state,                                                                             \
      (RF_INSTANCE * old, obthis * s, OB_RTINST * object, const void* bytes, long count))                         \
    /* The load entries of the storage (export): a nested child's definition by name (the top                     \
     * grid's report file, else the parent's library list), a windowless grid or null; and a                      \
     * child's rows from the nested data the top grid was loaded with: 1 loaded, 0 the top grid                   \
     * keeps none (the child is retrieved), below 0 failed. */                                                    \
    X(optional, RF_INSTANCE*, load_child_definition, (RF_INSTANCE * top, RF_INSTANCE * parent, const char* name)) \
    X(optional, long, load_nested_rows,                                                                           \
      (RF_INSTANCE * top, RF_INSTANCE * child, const char* name, const char* long_name, int object_number,        \
       long row))                                                                                                 \
    /* The presentation's cached pictures of a grid, freed when a nested child takes over another                  \
     * device's resolution; without it a child keeps them. */                                                     \
    X(optional, void, free_picture_cache, (RF_INSTANCE * instance))                                               \
    /* The grid window procedure (presentation), which rfSendMessage calls directly for every                     \
     * window but a rich-text grid's; without it a grid runs the grid message itself. */                          \
    X(optional, LRESULT, window_proc, (HWND window, UINT message, WPARAM wparam, LPARAM lparam))
QW_HOOK_ROWS(RF_DATA_HOOKS, RF_DATA_HOOKS_TABLE)

/* The script objects a grid routine is called on: their system class, underlying native object
 * and grid window, and the test of a routine in the class's table. These are the runtime's
 * object-manager and window-layer queries, reached as rows until qwcore exports them; without
 * them no object has a grid and every routine answers its no-grid value. */
struct OB_RTINST;
#define RF_SCRIPT_HOOKS_TABLE(X)                                                                                  \
    X(optional, unsigned short, system_class, (obthis * s, OB_RTINST * object))                                   \
    X(optional, void*, underlying_object, (obthis * s, OB_RTINST * object))                                       \
    X(optional, HWND, grid_handle, (obthis * s, OB_RTINST * object))                                              \
    /* the routine id at a slot of the object's class table; 65535 for none */                                    \
    X(optional, unsigned short, routine_at_slot, (obthis * s, OB_RTINST * object, unsigned short slot))           \
    /* the window layer's swap of a window and grid the engine made into the script object (its                   \
     * control record, old window and storage child follow): 1 swapped, 0 not. Without it a                       \
     * SetFullState keeps the old grid and answers -1. */                                                         \
    X(optional, long, rowframe_change, (obthis * s, OB_RTINST * object, HWND window, RF_INSTANCE * grid))    \
    /* the display text of the session's running application (its field 8), null or "" for none:                 \
     * the title of the grid's message boxes. Without it the grid keeps its own title. */                         \
    X(optional, const char*, application_text, (obthis * s))
QW_HOOK_ROWS(RF_SCRIPT_HOOKS, RF_SCRIPT_HOOKS_TABLE)
void rfScriptInstallHooks(const RF_SCRIPT_HOOKS& rows);
RF_SCRIPT_HOOKS rfScriptExchangeHooks(const RF_SCRIPT_HOOKS& rows);
const RF_SCRIPT_HOOKS& rfScriptHooks();

/* Installs the non-null rows (the DLL's wiring). */
void rfDataInstallHooks(const RF_DATA_HOOKS& rows);
/* Replaces the whole table and answers the old one (tests put recording rows in and back). */
RF_DATA_HOOKS rfDataExchangeHooks(const RF_DATA_HOOKS& rows);
const RF_DATA_HOOKS& rfDataHooks();

namespace qw::grid::data {

/* A label grid's copies of the detail objects share their designers' records and follow them in
 * the detail band: they go while a setting replaces such a record or moves an object, and are made
 * again after. */
class LabelCopiesAside {
public:
    explicit LabelCopiesAside(RF_INSTANCE* g)
        : g_(g), aside_(g->presentation_style == RF_STYLE_LABEL && rfDataHooks().label_style_remove &&
                        rfDataHooks().label_style_setup)
    {
        if (aside_)
            rfDataHooks().label_style_remove(g_);
    }
    ~LabelCopiesAside()
    {
        if (aside_)
            rfDataHooks().label_style_setup(g_);
    }
    LabelCopiesAside(const LabelCopiesAside&) = delete;
    LabelCopiesAside& operator=(const LabelCopiesAside&) = delete;

private:
    RF_INSTANCE* g_;
    bool aside_;
};

} // namespace qw::grid::data

#endif
