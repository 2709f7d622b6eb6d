/* The exported C entries that address a grid by its window, written once as data: each row gives
 * the entry's name, its result type, its answer for a window that is no grid, its parameters
 * (the window first), its worker and the worker's arguments (the grid g first). The transaction,
 * SQL preview and database-error entries are written in transaction.cpp; rfRowsMove, which
 * addresses two windows, in row_moves.cpp. A ROWS row is an entry that changes the grid's rows,
 * refused while they are lent (rfRowsChangeRefusedAtEntry).
 *
 *   WORK(name, result, no grid, (parameters), worker, (arguments))
 *   ROWS(the same) */
#ifndef QW_GRID_DATA_C_ENTRY_TABLE_H
#define QW_GRID_DATA_C_ENTRY_TABLE_H


/* Generates one exported function per row when c_entry_shells.cpp expands the table. The shell
   looks the grid up through w and names it g, so the window parameter must be called w and the
   arguments may use only g, the row's parameter names and constants. The no-grid value is also
   handed to atEntryEdge. A refused ROWS entry answers -1 whatever its no-grid value is. Arguments
   follow the worker's order, not the entry's: rfGetColumnValue takes length before index, its
   worker index first. Two entries may share a worker, as the expression dialogs do with a last
   argument of 0 or 1. */
#define RF_C_ENTRY_TABLE(WORK, ROWS)                                                                           \
    WORK(rfClientToObject, long, -5, (HWND w, const char* n, POINT* p, long* r), rfClientToObjectWorker, (g, n, p, r)) \
    WORK(rfDragObjectCreate, long, -5, (HWND w, long x, long y, void** o, long* r), rfDragObjectCreateWorker, (g, x, y, o, r))                         \
    WORK(rfDragObjectDestroy, long, -5, (HWND w, void* o), rfDragObjectDestroyWorker, (g, o))                                            \
    WORK(rfExprDialog, long, -5, (HWND w, HWND o, long, char** t, long f), rfExprDialogWorker, (g, o, t, f, 0)) \
    WORK(rfValidationExprDialog, long, -5, (HWND w, HWND o, long, char** t, long f), rfExprDialogWorker, (g, o, t, f, 1)) \
    WORK(rfExprValidate, long, -5, (HWND w, const char* t), rfExprValidateWorker, (g, t))                    \
    WORK(rfFitColumn, long, -5, (HWND w, short c, long n, long p, const char* e), rfFitColumnWorker, (g, c, n, p, e))                           \
    WORK(rfFindRequired, long, -5, (HWND w, long b, long* r, short* c, char* n, long u), rfFindRequiredWorker, \
         (g, b, r, c, n, u))                                                                                 \
    ROWS(rfRowsDiscard, long, -5, (HWND w, long f, long l, long b), rfRowsDiscardWorker, (g, f, l, b))       \
    WORK(rfSetDetailHeight, long, -5, (HWND w, long f, long l, long h), rfSetDetailHeightWorker, (g, f, l, h)) \
    WORK(rfStorageDump, long, -5, (HWND w, const char* f), rfStorageDumpWorker, (g, f))                      \
    WORK(rfStyleChange, long, -5, (HWND w, unsigned long s), rfStyleChangeWorker, (g, s))                    \
    WORK(rfFind, long, -5, (HWND w, const char* t, long s, long e), rfFindRow, (g, t, s, e))                 \
    WORK(rfFindGroupChange, long, -5, (HWND w, long s, long l), rfFindGroupChangeWorker, (g, s, l))          \
    WORK(rfGetBandUnderMouse, long, -5, (HWND w, char* text), rfGetBandUnderMouseWorker, (g, text))                                            \
    WORK(rfGetRowColUnderPoint, long, 0, (HWND w, long x, long y, long* row, short* column), rfGetRowColUnderPointWorker, (g, x, y, row, column))                       \
    WORK(rfIsPointOutsideEditCol, long, 0, (HWND w, long x, long y), rfIsPointOutsideEditColWorker, (g, x, y))                                    \
    WORK(rfGetColumnFormat, long, 0, (HWND w, short column, char* out, short length), rfColumnFormatWorker, (g, column, out, length, nullptr))                                \
    WORK(rfGetColumnFormatLength, long, 0, (HWND w, short column), rfColumnFormatLength, (g, column))                                        \
    WORK(rfGetColumnNumber, long, -5, (HWND w, const char* name), rfColumnNumberByName, (g, name))           \
    WORK(rfGetColumnType, long, 0, (HWND w, short column), rfColumnTypeWorker, (g, column))                  \
    WORK(rfGetColumnValidation, long, 0, (HWND w, short column, char* out, short length), rfColumnValidationWorker, (g, column, out, length, nullptr))                            \
    WORK(rfGetColumnValidationLength, long, 0, (HWND w, short column), rfColumnValidationLength, (g, column))                                    \
    WORK(rfGetColumnValue, long, 0, (HWND w, short column, char* out, short length, short index), rfColumnValueWorker, (g, column, index, out, length, nullptr))                          \
    WORK(rfGetColumnValueLength, long, 0, (HWND w, short column, short index), rfColumnValueLength, (g, column, index))                                  \
    WORK(rfGetCurrentText, long, 0, (HWND w, char* out, short length), rfGetCurrentTextWorker, (g, out, length, nullptr))                                        \
    WORK(rfGetCurrentTextLength, long, 0, (HWND w), rfCurrentTextLength, (g))                                                \
    WORK(rfGetItemDateTime, long, 0, (HWND w, long row, short column, PSH_TIME* out, long buffer, long original), rfGetItemDateTimeWorker, (g, row, column, out, buffer, original))                 \
    WORK(rfGetItemDecimal, long, 0, (HWND w, long row, short column, PSH_DEC* out, long buffer, long original), rfGetItemDecimalWorker, (g, row, column, out, buffer, original))                   \
    WORK(rfGetItemDouble, long, 0, (HWND w, long row, short column, double* out, long buffer, long original), rfGetItemDoubleWorker, (g, row, column, out, buffer, original))                     \
    WORK(rfGetItemString, long, 0, (HWND w, long row, short column, char* out, short length, long buffer, long original), rfGetItemTextWorker, (g, row, column, out, length, buffer, original))                 \
    WORK(rfGetItemStringLong, long, 0, (HWND w, long row, short column, char* out, long length, long buffer, long original), rfGetItemTextWorker, (g, row, column, out, length, buffer, original))             \
    WORK(rfGetItemLength, long, 0, (HWND w, long row, short column, long buffer, long original), rfGetItemLengthWorker, (g, row, column, buffer, original))                              \
    WORK(rfGetItemLengthLong, long, 0, (HWND w, long row, short column, long buffer, long original), rfGetItemLengthWorker, (g, row, column, buffer, original))                          \
    WORK(rfGetItemStatus, long, 0, (HWND w, long row, short column, long buffer), rfGetItemStatusWorker, (g, row, column, buffer))                                    \
    WORK(rfGetItemType, long, 0, (HWND w, short column), rfGetItemTypeWorker, (g, column))                                                  \
    WORK(rfGetNextModifiedRow, long, 0, (HWND w, long row, long buffer), rfGetNextModifiedRowWorker, (g, row, buffer))                                     \
    WORK(rfGetObjectUnderMouse, long, -5, (HWND w, char* text), rfGetObjectUnderMouseWorker, (g, text))                                          \
    ROWS(rfGroupCalc, long, 0, (HWND w), rfOpGroupCalc, (g))                                                 \
    WORK(rfOleActivateItem, long, 0, (HWND w, long row, short column, long verb), rfOleActivateItemWorker, (g, row, column, verb))                                  \
    WORK(rfPosition, long, 0, (HWND w, const char* name, const char* band, long to_front), rfPositionWorker, (g, name, band, to_front))                                  \
    WORK(rfResetColumnValues, long, -5, (HWND w, short column), rfResetColumnValuesWorker, (g, column))                                           \
    ROWS(rfRetrieve, long, -5, (HWND w, void* arguments, long yield), rfOpRetrieve, (g, yield, arguments))   \
    WORK(rfSetColumnFormat, long, 0, (HWND w, short column, const char* text), rfSetColumnFormatWorker, (g, column, text))                                 \
    WORK(rfSetColumnValidation, long, 0, (HWND w, short column, const char* text), rfSetColumnValidationWorker, (g, column, text))                             \
    WORK(rfSetColumnValue, long, 0, (HWND w, short column, const char* text, short index), rfSetColumnValueWorker, (g, column, text, index))                                  \
    WORK(rfSetCurrentText, long, 0, (HWND w, const char* text), rfSetCurrentTextWorker, (g, text))                                         \
    WORK(rfSetItemDateTime, long, 0, (HWND w, long row, short column, const PSH_TIME* v), rfSetItemDateTimeWorker, (g, row, column, v))                       \
    WORK(rfSetItemDecimal, long, 0, (HWND w, long row, short column, const PSH_DEC* v), rfSetItemDecimalWorker, (g, row, column, v))                         \
    WORK(rfSetItemDouble, long, 0, (HWND w, long row, short column, const double* v), rfSetItemDoubleWorker, (g, row, column, v))                           \
    WORK(rfSetItemLong, long, 0, (HWND w, long row, short column, const long* v), rfSetItemLongWorker, (g, row, column, v))                                      \
    WORK(rfSetItemReal, long, 0, (HWND w, long row, short column, const float* v), rfSetItemRealWorker, (g, row, column, v))                                     \
    WORK(rfSetItemString, long, 0, (HWND w, long row, short column, const char* v), rfSetItemStringWorker, (g, row, column, v))                             \
    WORK(rfSetItemULong, long, 0, (HWND w, long row, short column, const unsigned long* v), rfSetItemULongWorker, (g, row, column, v))                            \
    WORK(rfSetItemStatus, long, 0, (HWND w, long row, short column, long buffer, long status), rfSetItemStatusWorker, (g, row, column, buffer, status))                              \
    WORK(rfSetWebLoadCallback, long, -5, (HWND w, void* c), rfSetWebLoadCallbackWorker, (g, c))              \
    WORK(rfUpdateSQLGetQ, long, 0, (HWND w), rfUpdateSQLGetQWorker, (g))                                    \
    WORK(rfUpdateSQLGetRow, long, 0, (HWND w), rfUpdateSQLGetRowWorker, (g))

#endif
