/* Front door of the grid presentation. So far: the name index that finds a grid's objects by
 * their lower-cased names (what Describe, Modify and the expression parser search), the list of
 * objects whose repeating values are suppressed, and the rows this folder fills in the object
 * model's table of upward calls. Relies on the object model (grid/model/model.h). */
#ifndef QW_GRID_VIEW_VIEW_H
#define QW_GRID_VIEW_VIEW_H

#include "grid/expr/eval/eval.h"
#include "grid/model/hooks.h"

/* Rebuilds RF_INSTANCE.name_index (one RF_NAME_ENTRY per named object, a computed field with its
 * expression), lower-casing the names in place, rebuilds the sparse list and clears the current
 * cell. 1, or 0 when memory ran out. */
int rfRebuildNameIndex(RF_INSTANCE* instance);
/* Rebuilds sparse_objects and sparse_count from sparse_text: tab-separated column numbers
 * (their display objects) and object names; entries that find nothing are skipped. */
void rfParseSparseList(RF_INSTANCE* instance);
/* ---- Stand-ins until the presentation is built (presentation_stub.cpp). */
/* The in-place edit control's text, new in the grid's pool; null without an edit control. */
char* rfGetEditText(RF_INSTANCE* grid);
/* A primary row's item as display text: through the column's code table, or in the default
 * display masks ("" for null). */
void rfDisplayValueOfItem(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column);
void rfFormatItemForDisplay(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column);
/* A distance in the grid's units in device units (rounded up, zoom 100, screen resolution) along
 * the horizontal (rfUnitsToGridX) and the vertical axis (rfUnitsToDeviceX). */
int32_t rfUnitsToGridX(RF_INSTANCE* grid, int32_t distance);
int32_t rfUnitsToDeviceX(RF_INSTANCE* grid, int32_t distance);
/* Fills this folder's rows of the evaluator's upward calls. */
void rfViewEvalRows(RF_EVAL_HOOKS* rows);

/* Fills this folder's rows of the object model's upward calls. */
void rfViewModelRows(RF_MODEL_HOOKS* rows);

#endif
