/* The graph engine: its script entries, each a native routine (session, argument count) that reads
 * its arguments through the session's current argument list. Exported from qwrfeng by name. */
#ifndef QW_GRAPH_GRAPH_H
#define QW_GRAPH_GRAPH_H

#include "foundation/qwapi.h"

struct obthis;

#define QW_GRAPH_SCRIPT_ENTRIES(X) \
    X(fngrAddCategory) \
    X(fngrAddData) \
    X(fngrAddSeries) \
    X(fngrCategoryCount) \
    X(fngrCategoryName) \
    X(fngrClipboard) \
    X(fngrDataCount) \
    X(fngrDataStyleColor) \
    X(fngrDataStyleFillPat) \
    X(fngrDataStyleLine) \
    X(fngrDataStyleSymType) \
    X(fngrDeleteCategory) \
    X(fngrDeleteData) \
    X(fngrDeleteSeries) \
    X(fngrFindCategory) \
    X(fngrFindSeries) \
    X(fngrGetData) \
    X(fngrGetDataPieExplode) \
    X(fngrGetDataValue) \
    X(fngrImportClipboard) \
    X(fngrImportFile) \
    X(fngrImportString) \
    X(fngrInsertCategory) \
    X(fngrInsertData) \
    X(fngrInsertSeries) \
    X(fngrModifyData) \
    X(fngrObjectAtPointer) \
    X(fngrReset) \
    X(fngrResetDataColors) \
    X(fngrSaveAs) \
    X(fngrSeriesCount) \
    X(fngrSeriesName) \
    X(fngrSeriesStyleBool) \
    X(fngrSeriesStyleColor) \
    X(fngrSeriesStyleFillPat) \
    X(fngrSeriesStyleLine) \
    X(fngrSeriesStyleSymType) \
    X(fngrSetDataPieExplode) \
    X(fngrSetDataStyle) \
    X(fngrSetSeriesStyle) \

QW_EXTERN_C_BEGIN
#define QW_GRAPH_DECLARE(name) long QWAPI name(obthis* s, unsigned long argument_count);
QW_GRAPH_SCRIPT_ENTRIES(QW_GRAPH_DECLARE)
#undef QW_GRAPH_DECLARE
QW_EXTERN_C_END

#endif
