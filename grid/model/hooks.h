/* The object model's calls up to the subsystems that build on it: the name index, region list,
 * device scaling and OLE controls of the presentation and the export and import setting blocks of
 * the export subsystem. The model cannot
 * include them, so they come as one table of rows that the DLL's wiring installs (each upper
 * folder fills its own rows). A row that a run needs and that is not installed makes that run fail
 * with a message the caller sees; nothing is skipped silently. */
#ifndef QW_GRID_MODEL_HOOKS_H
#define QW_GRID_MODEL_HOOKS_H

#include "foundation/hook_table.h"
#include "grid/model/model.h"

struct OT_DATA_NODE;

/* A required row is one a compile, a written syntax or a Describe of the settings cannot go on
 * without: the caller answers its failure (a compile message, a Describe "!") when it is missing.
 * The optional rows are the presentation's own geometry: without the presentation there is no
 * region list, device scaling or OLE control to keep, and the model goes on. */
#define RF_MODEL_HOOKS_TABLE(X)                                                                    \
    /* Presentation: rebuilds the hash of named objects (RF_INSTANCE.name_index); 1, or 0 when \
     * memory ran out. */                                                                          \
    X(required, int, rebuild_name_index, (RF_INSTANCE * instance))                                 \
    /* Export: reads the block "export.xml", "import.xml" or "export.pdf" (the tokenizer is just \
     * after its "("); 1, or 0 with the compile's error set. */                                    \
    X(required, int, read_block, (RF_SYNTAX_CONTEXT * ctx, const char* section))                   \
    /* Export: gives a definition without chains its default export and import links; 1, or 0 \
     * when memory ran out. */                                                                     \
    X(required, int, default_links, (RF_INSTANCE * instance))                                      \
    /* Export: writes the setting blocks that end the syntax; 1, or 0 when memory ran out. */     \
    X(required, int, write_blocks, (RF_INSTANCE * instance, RF_SYNTAX_WRITER * writer))            \
    /* Export: answers a Describe property of the settings (property: the item's path; tok: the \
     * request's tokenizer just after it): 1 answered (appended to out), 0 not one of its        \
     * properties, -1 a malformed or failed request. */                                            \
    X(required, int, describe,                                                                     \
      (RF_INSTANCE * instance, const char* property, shtokenizer* tok, RF_SYNTAX_WRITER* out))     \
    /* Export: releases the chains of a definition that goes away. */                             \
    X(required, void, release_chains, (RF_DEFINITION * definition))                                \
    /* Export: writes the records of the chains into the compiled image (SaveToImage of their     \
     * links) and answers the references of the export and import settings' records; 1, or 0     \
     * when the writer failed. */                                                                 \
    X(required, int, save_image_chains,                                                            \
      (RF_INSTANCE * instance, RF_IMAGE_WRITER * writer, uint32_t * exports, uint32_t * imports)) \
    /* Export: gives the grid read from an image the chains of those records (0: keeps what it    \
     * has); 1, or 0 for a damaged record (the grid then keeps its chains). */                    \
    X(required, int, read_image_chains,                                                            \
      (RF_INSTANCE * instance, RF_IMAGE_READER * reader, uint32_t exports, uint32_t imports))     \
    /* Evaluation (grid/expr/eval): Describe's evaluate('expression', row): the text of the    \
     * expression's value at the 1-based row, new in the grid's pool; null when the expression \
     * does not parse (Describe answers "!"). */                                                  \
    X(required, char*, evaluate, (RF_INSTANCE * instance, const char* expression, long row))       \
    /* Rows (grid/data): frees the rows of a grid that goes away and closes its disk storage \
     * file; without it a grid has no rows to free. */                                            \
    X(optional, void, release_rows, (RF_INSTANCE * instance))                                      \
    /* Rows (grid/data): whether a Modify of the grid must be refused now, while a pass reads its \
     * rows (a graph loading them, the OLE send, a comparison) through its definition: the text \
     * of the refusal (told to the host once), or null. Without it Modify never refuses. */      \
    X(optional, const char*, rows_change_refused, (RF_INSTANCE * instance))                        \
    /* Rows (grid/data): the dot notation's indexed items: sets the session's return value to the \
     * item of the row (1-based) of the buffer (RF_BUFFER_CODE), its original value when original \
     * is non-zero, as a script value of the column's type (null for a null item); 1, or 0 for a  \
     * row or column that is not there or a column no script value holds. Without it indexed     \
     * item access is an error. */                                                                \
    X(optional, int, get_item,                                                                     \
      (RF_INSTANCE * instance, obthis * session, long row, int column, long buffer,                \
       long original))                                                                             \
    /* Rows (grid/data): writes the script value into that item: 1, 0 for a row or column that is \
     * not there, -1 for a value of a type the column cannot take. */                             \
    X(optional, int, set_item,                                                                     \
      (RF_INSTANCE * instance, obthis * session, long row, int column, OT_DATA_NODE * value))      \
    /* OLE objects (grid/view): a method called on an OLE object of the grid through the dot    \
     * notation, its name and arguments in the session's frame, and a property its OLE control   \
     * answers; 1 when the control ran it (the return value set), 0 when it failed or does not     \
     * know the name. Without them methods are errors and properties are Describe's. */           \
    X(optional, long, ole_invoke_method, (RF_INSTANCE * instance, RF_GOB * object, obthis * session)) \
    X(optional, long, ole_get_property,                                                            \
      (RF_INSTANCE * instance, RF_GOB * object, obthis * session, const char* name))               \
    /* Rows (grid/data): appends Describe's "rowframe.data" (the primary rows as text); 1, or 0 \
     * when memory ran out. Without it Describe answers "!". */                                   \
    X(optional, int, describe_data, (RF_INSTANCE * instance, RF_SYNTAX_WRITER * writer))           \
    /* Web generation (grid/web): the page text of Describe's data.html and data.htmltable and \
     * of SaveAs's HTML types: the title line appended to head (none in web grid mode) and the   \
     * rendered page to body. Without it those properties answer "!" and those types fail. */   \
    X(optional, void, html_page_text,                                                              \
      (RF_INSTANCE * instance, int no_input_form, int ignore_web_grid_mode, RF_SYNTAX_WRITER* head, \
       RF_SYNTAX_WRITER* body))                                                                    \
    /* XSL-FO export (grid/export/xslfo): the document of Describe's data.xslfo and of SaveAs     \
     * type 18, appended to out (nothing for a grid it does not render). Without it the property  \
     * answers "!" and the type fails. */                                                          \
    X(optional, void, xslfo_text, (RF_INSTANCE * instance, RF_SYNTAX_WRITER* out))                 \
    /* Export (grid/export/xml): appends Describe's "data.xml" (kind 0), "data.xmldtd" (1) or    \
     * "data.xmlschema" (2); 1, or 0 when nothing was made. Without it Describe answers "!". */  \
    X(optional, int, describe_xml, (RF_INSTANCE * instance, int kind, RF_SYNTAX_WRITER * writer))  \
    /* Rows (grid/data): binds a nested child to the parent row whose rows it holds, for the   \
     * work of a Describe or a Modify (its rows loaded into its buffers): the child, or null when \
     * it cannot be bound; the release stores them back when the last binding ends. Without them \
     * a child answers from its buffers as they are. */                                          \
    X(optional, RF_INSTANCE*, nest_bind, (RF_INSTANCE * child))                                    \
    X(optional, void, nest_release, (RF_INSTANCE * child))                                         \
    /* Export (grid/export): releases the nested-storage record of a grid loaded from a saved \
     * grid (its child lookup and the storages it holds open); without it no grid has one. */    \
    X(optional, void, release_report_file, (RF_INSTANCE * instance))                              \
    /* Evaluation: destroys the cursors the grid's pointer attributes loaded from files; without \
     * it there is no cursor cache. */                                                            \
    X(optional, void, release_cursors, (RF_INSTANCE * instance))                                   \
    /* Presentation: destroys the edit-style table of a grid freed without a window, and with it \
     * its drop-down child grids; without it a windowless grid has no table. */                  \
    X(optional, void, release_edit_styles, (RF_INSTANCE * instance))                               \
    /* Presentation: deletes the screen renderer of a grid freed without a window (the set-up of \
     * a windowless grid made it); without it a windowless grid has none. */                     \
    X(optional, void, release_renderer, (RF_INSTANCE * instance))                                  \
    /* Presentation: builds the column region list of the grid and crosstab styles. */             \
    X(optional, void, region_list_build, (RF_INSTANCE * instance))                                 \
    /* Presentation: recomputes the device scaling (print preview geometry). */                    \
    X(optional, void, device_scale, (RF_INSTANCE * instance))                                      \
    /* Presentation: print.preview changed (the flag is already set or cleared): the grid laid    \
     * out again for the pages or for the screen. Without it only the flag changes. */            \
    X(optional, void, preview_changed, (RF_INSTANCE * instance))                                   \
    /* Presentation: destroys the OLE controls of an OLE object (final: the object goes away). */  \
    X(optional, void, ole_controls_destroy, (RF_INSTANCE * instance, RF_GOB * object, int final))   \
    /* The services Modify calls after a statement or a batch (presentation unless named).        \
     * Without them Modify changes only the model. */                                             \
    /* Presentation: checks an object whose attribute changed; 1 when the grid must be laid out   \
     * again. */                                                                                  \
    X(optional, int, region_check_object, (RF_INSTANCE * instance, RF_GOB * object))               \
    /* Presentation: repaints an object. */                                                       \
    X(optional, void, object_invalidate, (RF_INSTANCE * instance, RF_GOB * object))                \
    /* Presentation: rebuilds, re-sorts (by x) or lays out again the region list. */              \
    X(optional, void, region_list_rebuild, (RF_INSTANCE * instance))                               \
    X(optional, void, region_list_resort, (RF_INSTANCE * instance))                                \
    X(optional, void, region_list_layout, (RF_INSTANCE * instance))                                \
    /* Presentation: the label style after a label setting changed. */                            \
    X(optional, void, label_style_setup, (RF_INSTANCE * instance))                                 \
    /* Presentation: takes the label style's copies of the detail objects away, which share their  \
     * designers' records (the designers shown again as they are), before a statement frees or    \
     * replaces any of those records; the batch sets the style up again after. */                  \
    X(optional, void, label_style_remove, (RF_INSTANCE * instance))                                \
    /* Presentation: 1, with the object's own visibility in *own, when the label style hides the  \
     * designer's object behind its copies; else 0. The written syntax and Describe answer that.  \
     */                                                                                            \
    X(optional, int, label_own_visibility, (RF_INSTANCE * instance, const RF_GOB* object, RF_ATTR_VALUE** own)) \
    /* Presentation: the edit control of a column whose edit style changed, and the transaction   \
     * a drop-down grid shares with its parent. */                                                \
    X(optional, void, create_edit_control, (RF_INSTANCE * instance, RF_GOB * object))              \
    X(optional, void, share_parent_transaction, (RF_INSTANCE * instance, RF_GOB * object))         \
    /* Presentation: the selection (selected=...); null text removes it. 1, or 0 for a malformed \
     * text (the selection stays). */                                                             \
    X(optional, int, set_selection, (RF_INSTANCE * instance, const char* text))                    \
    /* Presentation: Describe's "selected" and "selected.data", new in the grid's storage; null   \
     * when memory ran out. Without the rows Describe answers "!". */                             \
    X(optional, char*, describe_selection, (RF_INSTANCE * instance))                               \
    X(optional, char*, describe_selected_data, (RF_INSTANCE * instance))                           \
    /* Rows (grid/data): moves every value of the rows to a disk file (disk 1, the file opened)  \
     * or back into memory (0) and sets the storage mode: RF_STORAGE_MOVED, or what stopped it    \
     * (RF_STORAGE_NO_FILE, _NOT_WRITTEN, _NOT_READ: the mode and the rows stay as they were).   \
     * Without the row Modify sets the mode.                                                      \
     */                                                                                           \
    X(optional, int, disk_storage_set_mode, (RF_INSTANCE * instance, int disk))                    \
    /* Authoring: query mode off (0) or on (1), shown again from the first row with refresh (the   \
     * property), or not (around a batch that works on the data rows).                           \
     */                                                                                           \
    X(optional, void, query_mode, (RF_INSTANCE * instance, int on, int refresh))                   \
    /* Authoring: querysort asks for the sort row of query mode on (1) or off (0), the owner     \
     * turning its flag over when it differs; queryclear forgets all criteria. Without them the    \
     * Modify of those properties is an error. */                                                 \
    X(optional, void, query_sort, (RF_INSTANCE * instance, int on))                                \
    X(optional, void, query_clear, (RF_INSTANCE * instance))                                       \
    /* Authoring: the criteria of a grid whose contents a fresh compile replaces, taken out      \
     * before the old contents go (null when there are none) and given to the new contents       \
     * after (the columns matched by name). Without them the criteria go with the old contents.   \
     */                                                                                           \
    X(optional, void*, query_carry_out, (RF_INSTANCE * instance))                                  \
    X(optional, void, query_carry_in, (RF_INSTANCE * instance, void* carried))                     \
    /* Authoring: rebuilds the crosstab after a batch changed its settings (called once, after    \
     * the batch).                                                                                 \
     */                                                                                            \
    X(optional, void, crosstab_rebuild, (RF_INSTANCE * instance, RF_GOB * object))                 \
    /* Authoring: a statement changed an attribute of an object of a crosstab grid; its template  \
     * object and the other copies take it too.                                                   \
     */                                                                                            \
    X(optional, void, crosstab_modify_object, (RF_INSTANCE * instance, RF_GOB * object, const char* statement)) \
    /* Authoring: frees what a crosstab keeps beside its contents (its source rows, its template  \
     * grid); the instance goes.                                                                  \
     */                                                                                            \
    X(optional, void, release_crosstab, (RF_INSTANCE * instance))
QW_HOOK_ROWS(RF_MODEL_HOOKS, RF_MODEL_HOOKS_TABLE)

/* Installs the non-null rows of the table (the DLL's wiring). */
void rfModelInstallHooks(const RF_MODEL_HOOKS& rows);
/* Replaces the whole table and answers the old one (tests put recording rows in and back). */
RF_MODEL_HOOKS rfModelExchangeHooks(const RF_MODEL_HOOKS& rows);
/* The installed rows. */
const RF_MODEL_HOOKS& rfModelHooks();

#endif
