/* The script routines of the grid control, data store and child grid, written once as data: one
 * row per routine, from which the routine table of the frame and the exported entries are made.
 *
 *   X(name, arguments, result, mapping, no-grid value, security bits, work, message, wparam, lparam, rule)
 *
 * arguments: one letter per argument in script order; those after '|' are optional and read only
 *   when the argument count reaches them. L long, I int, C column (a number or a name), B buffer,
 *   F flag, E enumerated value, S string, O object, R reference, A any value, V any value whose null
 *   the null rule leaves to the work; "*": the work reads
 *   its own arguments.
 * result: INT, LONG, BOOL, DOUBLE, DECIMAL, DATE, DATETIME, TIME, STR (a text the work made in the grid's pool, copied and freed), NAME (a
 *   text the grid keeps, copied), BORDER and ITEMSTATUS (enumerations), NONE (no value, entry 0).
 * mapping: STATUS (1 when the work gives 0 or more, else -1), ZERO (1 for 0, else -1), NEG (-1 for
 *   a negative result, else the result), RAW, POSITIVE (1 above 0, else -1), DONE (1), PRINT (-1 for
 *   -1, else 1), NULLNEG (null for a negative result).
 * security: the session's security bits that refuse the routine (ANY: every bit).
 * work: the operation or worker (rw_*, routines.cpp) called with the grid and the arguments.
 * message, wparam, lparam: the grid message sent instead of the work to a rich-text grid, with its
 *   parameters (0 or 1 as they are, ARG1 ... the arguments); 0 for no rich-text path.
 * rule: NULLS (the null rule: a null argument gives null and no work) or KEEP (null arguments are
 *   passed on as 0). */
#ifndef QW_GRID_DATA_ROUTINE_TABLE_H
#define QW_GRID_DATA_ROUTINE_TABLE_H

#define RF_ROUTINE_TABLE(X)                                                                             \
    /* rows, buffers and presentation */                                                               \
    X(AcceptText, "", INT, STATUS, 1, 0, rw_accept_text, 0x53A, 0, 0, NULLS)                          \
    X(DeleteRow, "L", INT, NEG, -1, 0, rw_delete_row, 0x51B, 0, ARG1, NULLS)                          \
    X(InsertRow, "L", LONG, RAW, -1, 0, rw_insert_row, 0x520, 0, ARG1, NULLS)                         \
    X(Reset, "", INT, POSITIVE, 1, 0, rw_reset, 0x531, 0, 0, NULLS)                                   \
    X(ReselectRow, "L", INT, NEG, -1, 0, rw_reselect_row, 0x53E, 0, ARG1, NULLS)                      \
    X(RowCount, "", LONG, RAW, 0, 0, rw_row_count, 0x528, 0, 0, NULLS)                                \
    X(DeletedCount, "", LONG, RAW, 0, 0, rw_deleted_count, 0x529, 0, 0, NULLS)                        \
    X(FilteredCount, "", LONG, RAW, 0, 0, rw_filtered_count, 0x52A, 0, 0, NULLS)                      \
    X(ModifiedCount, "", LONG, RAW, 0, 0, rw_modified_count, 0x52B, 0, 0, NULLS)                      \
    X(Sort, "", INT, STATUS, 1, 0, rw_sort, 0x51C, 0, 0, NULLS)                                       \
    X(SetSort, "S", INT, STATUS, 1, 0, rw_set_sort, 0x51D, 0, ARG1, KEEP)                             \
    X(Filter, "", INT, STATUS, -1, 0, rw_filter, 0x51E, 0, 0, NULLS)                                  \
    X(SetFilter, "S", INT, STATUS, -1, 0, rw_set_filter, 0x51F, 0, ARG1, KEEP)                        \
    X(GetRow, "", LONG, RAW, 0, 0, rw_get_row, 0x521, 0, 0, NULLS)                                    \
    X(GetColumn, "", INT, RAW, 0, 0, rw_get_column, 0x522, 0, 0, NULLS)                               \
    X(GetColumnName, "", NAME, RAW, 0, 0, rw_get_column_name, 0x522, 1, 0, NULLS)                     \
    X(SetRow, "L", INT, STATUS, -1, 0, rw_set_row, 0, 0, 0, NULLS)                                    \
    X(SetColumn, "C", INT, STATUS, 1, 0, rw_set_column, 0, 0, 0, NULLS)                               \
    X(ScrollNextRow, "", LONG, NEG, -1, 0, rw_scroll_next_row, 0x524, 0, 0, NULLS)                    \
    X(ScrollPriorRow, "", LONG, NEG, -1, 0, rw_scroll_prior_row, 0x525, 0, 0, NULLS)                  \
    X(ScrollNextPage, "", LONG, NEG, -1, 0, rw_scroll_next_page, 0x526, 0, 0, NULLS)                  \
    X(ScrollPriorPage, "", LONG, NEG, -1, 0, rw_scroll_prior_page, 0x527, 0, 0, NULLS)                \
    X(ScrollToRow, "L", INT, PRINT, -1, 0, rw_scroll_to_row, 0x523, 0, ARG1, NULLS)                   \
    X(SelectRow, "LF", INT, STATUS, 1, 0, rw_select_row, 0x535, ARG2, ARG1, NULLS)                    \
    X(GetSelectedRow, "L", LONG, NEG, -1, 0, rw_get_selected_row, 0x536, 0, ARG1, NULLS)              \
    X(IsSelected, "L", BOOL, POSITIVE, 0, 0, rw_is_selected, 0x539, 0, ARG1, NULLS)                   \
    X(GetClickedColumn, "", INT, NEG, -1, 0, rw_get_clicked_column, 0x537, 0, 0, NULLS)               \
    X(GetClickedRow, "", LONG, NEG, -1, 0, rw_get_clicked_row, 0x538, 0, 0, NULLS)                    \
    X(SetTabOrder, "CI", INT, NEG, -1, 0, rw_set_tab_order, 0x532, ARG1, ARG2, NULLS)                 \
    X(GetBorderStyle, "C", BORDER, NULLNEG, -1, 0, rw_get_border_style, 0x53F, ARG1, 0, NULLS)        \
    X(SetBorderStyle, "CE", INT, STATUS, 1, 0, rw_set_border_style, 0x540, ARG1, ARG2, NULLS)         \
    X(GetSQLSelect, "", STR, RAW, 0, 0, rw_get_sql_select, 0, 0, 0, NULLS)                            \
    X(SetSQLSelect, "S", INT, STATUS, 1, 0, rw_set_sql_select, 0x53D, 0, ARG1, NULLS)                 \
    X(Update, "|FF", INT, STATUS, 1, 4, rw_update, 0, 0, 0, NULLS)                                    \
    X(SaveAs, "|SEF", INT, STATUS, 1, ANY, rw_save_as, 0, 0, 0, NULLS)                                \
    X(Print, "|F", INT, PRINT, -1, 4, rw_print, 0, 0, 0, NULLS)                                       \
    X(PrintCancel, "", INT, DONE, -1, 64, rw_print_cancel, 0x547, 0, 0, NULLS)                        \
    X(ImportClipboard, "*", LONG, RAW, -1, 0, rw_import_clipboard, 0, 0, 0, KEEP)               \
    X(ImportString, "*", LONG, RAW, -1, 0, rw_import_string, 0, 0, 0, KEEP)                    \
    X(ImportFile, "*", LONG, RAW, -1, ANY, rw_import_file, 0, 0, 0, KEEP)                      \
    X(Retrieve, "*", LONG, NEG, -1, 4, rw_retrieve, 0, 0, 0, KEEP)                            \
    /* definition, database and utility routines */                                                    \
    X(ClearValues, "C", INT, STATUS, -1, 0, rw_clear_values, 0, 0, 0, NULLS)                          \
    X(GetValue, "CI", STR, RAW, 0, 0, rw_get_value, 0, 0, 0, NULLS)                                   \
    X(SetValue, "CIS", INT, STATUS, -1, 0, rw_set_value, 0, 0, 0, NULLS)                              \
    X(GetFormat, "C", STR, RAW, 0, 0, rw_get_format, 0, 0, 0, NULLS)                                  \
    X(SetFormat, "CS", INT, STATUS, -1, 0, rw_set_format, 0, 0, 0, NULLS)                             \
    X(GetValidate, "C", STR, RAW, 0, 0, rw_get_validate, 0, 0, 0, NULLS)                              \
    X(SetValidate, "CS", INT, STATUS, -1, 0, rw_set_validate, 0, 0, 0, NULLS)                         \
    X(GetText, "", STR, RAW, 0, 0, rw_get_text, 0, 0, 0, NULLS)                                       \
    X(SetText, "S", INT, STATUS, -1, 0, rw_set_text, 0, 0, 0, NULLS)                                  \
    X(Find, "SLL", LONG, RAW, -1, 0, rw_find, 0, 0, 0, NULLS)                                         \
    X(FindGroupChange, "LI", LONG, RAW, -1, 0, rw_find_group_change, 0, 0, 0, NULLS)                  \
    X(FindRequired, "BRRRF", INT, ZERO, -1, 0, rw_find_required, 0, 0, 0, NULLS)                      \
    X(GetNextModified, "LB", LONG, NEG, -1, 0, rw_get_next_modified, 0, 0, 0, NULLS)                  \
    X(GetSQLPreview, "", NAME, RAW, 0, 0, rw_get_sql_preview, 0, 0, 0, NULLS)                         \
    X(SetSQLPreview, "S", INT, STATUS, -1, 0, rw_set_sql_preview, 0, 0, 0, NULLS)                     \
    X(GetUpdateStatus, "RR", INT, STATUS, -1, 0, rw_get_update_status, 0, 0, 0, NULLS)                \
    X(DBCancel, "", INT, NEG, -1, 0, rw_db_cancel, 0, 0, 0, NULLS)                                    \
    X(DBErrorCode, "", LONG, RAW, 0, 0, rw_db_error_code, 0, 0, 0, NULLS)                             \
    X(DBErrorMessage, "", STR, RAW, 0, 0, rw_db_error_message, 0, 0, 0, NULLS)                        \
    X(GroupCalc, "", INT, STATUS, -1, 0, rw_group_calc, 0, 0, 0, NULLS)                               \
    X(OleActivate, "LCI", INT, STATUS, -1, 0, rw_ole_activate, 0, 0, 0, NULLS)                        \
    X(SetPosition, "SSF", INT, STATUS, -1, 0, rw_set_position, 0, 0, 0, NULLS)                        \
    X(SetDetailHeight, "LLL", INT, STATUS, -1, 0, rw_set_detail_height, 0, 0, 0, NULLS)               \
    X(RowsDiscard, "LLB", INT, STATUS, -1, 0, rw_rows_discard, 0, 0, 0, NULLS)                        \
    X(RowsCopy, "LLBOLB", INT, STATUS, -1, 0, rw_rows_copy, 0, 0, 0, NULLS)                           \
    X(RowsMove, "LLBOLB", INT, STATUS, -1, 0, rw_rows_move, 0, 0, 0, NULLS)                           \
    X(ResetUpdate, "", INT, STATUS, -1, 0, rw_reset_update, 0, 0, 0, NULLS)                           \
    X(ResetTransObject, "", INT, STATUS, -1, 4, rw_reset_trans_object, 0, 0, 0, NULLS)               \
    X(ShareData, "O", INT, ZERO, -1, 0, rw_share_data, 0, 0, 0, NULLS)                                \
    X(ShareDataOff, "", INT, ZERO, -1, 0, rw_share_data_off, 0, 0, 0, NULLS)                          \
    X(GetRowId, "L|B", LONG, RAW, 0, 0, rw_get_row_id, 0, 0, 0, KEEP)                                 \
    X(GetRowFromId, "L|B", LONG, RAW, 0, 0, rw_get_row_from_id, 0, 0, 0, KEEP)                        \
    X(GetStateStatus, "", NONE, RAW, 0, 0, rw_none, 0, 0, 0, NULLS)                                   \
    X(GetMessageText, "", NAME, RAW, 0, 0, rw_get_message_text, 0, 0, 0, NULLS)                       \
    X(Describe, "S", STR, RAW, 0, 0, rw_describe, 0, 0, 0, NULLS)                                     \
    X(Modify, "S", STR, RAW, 0, 0, rw_modify, 0, 0, 0, NULLS)                                         \
    X(CrosstabDialog, "", INT, STATUS, -1, 0, rw_crosstab_dialog, 0, 0, 0, NULLS)                     \
    X(GetBandAtPointer, "", STR, RAW, 0, 0, rw_get_band_at_pointer, 0, 0, 0, NULLS)                   \
    X(GetObjectAtPointer, "", STR, RAW, 0, 0, rw_get_object_at_pointer, 0, 0, 0, NULLS)               \
    X(GenerateHTMLForm, "RRS|LLIIB", INT, STATUS, -1, 0, rw_generate_html_form, 0, 0, 0, NULLS)       \
    X(SetHTMLAction, "SS", INT, RAW, -1, 0, rw_set_html_action, 0, 0, 0, NULLS)                       \
    X(SaveAsAscii, "|SSSS", INT, STATUS, -1, ANY, rw_save_as_ascii, 0, 0, 0, KEEP)                    \
    X(GenerateResultSet, "|B", INT, NEG, -1, 0, rw_generate_result_set, 0, 0, 0, NULLS)               \
    /* routines that link script objects to grid instances */                                          \
    X(GetChild, "SR", INT, STATUS, -1, 0, rw_get_child, 0, 0, 0, NULLS)                               \
    X(GenerateResultSet_RS, "R|B", INT, NEG, -1, 0, rw_generate_result_set_rs, 0, 0, 0, NULLS)        \
    X(CreateFrom_RS, "O", INT, NEG, -1, 0, rw_create_from_rs, 0, 0, 0, NULLS)                         \
    /* the current item's edit control */                                                              \
    X(Clear, "", INT, RAW, -1, 0, rw_edit_clear, 0, 0, 0, NULLS)                                      \
    X(Copy, "", INT, RAW, -1, 0, rw_edit_copy, 0, 0, 0, NULLS)                                        \
    X(Cut, "", INT, RAW, -1, 0, rw_edit_cut, 0, 0, 0, NULLS)                                          \
    X(Paste, "", INT, RAW, -1, 0, rw_edit_paste, 0, 0, 0, NULLS)                                      \
    X(ReplaceText, "S", INT, RAW, -1, 0, rw_edit_replace_text, 0, 0, 0, NULLS)                        \
    X(Scroll, "I", INT, RAW, -1, 0, rw_edit_scroll, 0, 0, 0, NULLS)                                   \
    X(SelectText, "II", INT, RAW, -1, 0, rw_edit_select_text, 0, 0, 0, NULLS)                         \
    X(Undo, "", INT, RAW, -1, 0, rw_edit_undo, 0, 0, 0, NULLS)                                        \
    X(CanUndo, "", BOOL, RAW, 0, 0, rw_edit_can_undo, 0, 0, 0, NULLS)                                 \
    X(LineCount, "", INT, RAW, -1, 0, rw_edit_line_count, 0, 0, 0, NULLS)                             \
    X(Position, "", INT, RAW, -1, 0, rw_edit_position, 0, 0, 0, NULLS)                                \
    X(SelectedStart, "", INT, RAW, -1, 0, rw_edit_selected_start, 0, 0, 0, NULLS)                     \
    X(SelectedLength, "", INT, RAW, -1, 0, rw_edit_selected_length, 0, 0, 0, NULLS)                   \
    X(SelectedLine, "", INT, RAW, -1, 0, rw_edit_selected_line, 0, 0, 0, NULLS)                       \
    X(SelectedText, "", STR, RAW, 0, 0, rw_edit_selected_text, 0, 0, 0, NULLS)                        \
    X(TextLine, "", STR, RAW, 0, 0, rw_edit_text_line, 0, 0, 0, NULLS)                                \
    /* item values and status */                                                                       \
    X(GetItemString, "LC|BF", STR, RAW, 0, 0, rw_get_item_string, 0, 0, 0, NULLS)                     \
    X(GetItemFormattedString, "LC|BF", STR, RAW, 0, 0, rw_get_item_formatted, 0, 0, 0, NULLS)         \
    X(GetItemUnformattedString, "LC|BF", STR, RAW, 0, 0, rw_get_item_unformatted, 0, 0, 0, NULLS)     \
    X(GetItemNumber, "LC|BF", DOUBLE, RAW, -1, 0, rw_get_item_number, 0, 0, 0, NULLS)                 \
    X(GetItemDecimal, "LC|BF", DECIMAL, RAW, -1, 0, rw_get_item_decimal, 0, 0, 0, NULLS)              \
    X(GetItemDate, "LC|BF", DATE, RAW, -1, 0, rw_get_item_date, 0, 0, 0, NULLS)                       \
    X(GetItemDateTime, "LC|BF", DATETIME, RAW, -1, 0, rw_get_item_datetime, 0, 0, 0, NULLS)           \
    X(GetItemTime, "LC|BF", TIME, RAW, -1, 0, rw_get_item_time, 0, 0, 0, NULLS)                       \
    X(GetItemStatus, "LCB", ITEMSTATUS, RAW, -1, 0, rw_get_item_status, 0, 0, 0, NULLS)               \
    X(SetItemStatus, "LCBE", INT, STATUS, -1, 0, rw_set_item_status, 0, 0, 0, NULLS)                  \
    X(SetItem, "LCV", INT, STATUS, -1, 0, rw_set_item, 0, 0, 0, NULLS)                                \
    /* change blobs, full state and transactions */                                                    \
    X(GetChanges, "R|S", LONG, RAW, -1, 0, rw_get_changes, 0, 0, 0, NULLS)                            \
    X(SetChanges, "A|E", INT, RAW, -1, 0, rw_set_changes, 0, 0, 0, NULLS)                             \
    X(GetFullState, "R", LONG, RAW, -1, 0, rw_get_full_state, 0, 0, 0, NULLS)                         \
    X(SetFullState, "A", INT, RAW, -1, 0, rw_set_full_state, 0, 0, 0, NULLS)                          \
    X(GetTrans, "O", INT, RAW, -1, 0, rw_get_trans, 0, 0, 0, NULLS)                                   \
    X(SetTrans, "O", INT, RAW, -1, 4, rw_set_trans, 0, 0, 0, NULLS)                                   \
    X(SetTransObject, "O", INT, STATUS, -1, 4, rw_set_trans_object, 0, 0, 0, NULLS)

#endif
