/* Front door of grid authoring support. So far: the crosstab columns' tests that the crosstab value
 * functions ask (is a column in a value group, does it stand under a header text), and the rows
 * this folder fills in the evaluator's table of upward calls, and the text helper the presentation
 * shares (rfStrReplaceChar). Relies on the object model. */
#ifndef QW_GRID_AUTHORING_AUTHORING_H
#define QW_GRID_AUTHORING_AUTHORING_H

#include "grid/expr/eval/eval.h"

/* 1 when the column and the group are not 0 and the column's value-group number is the group. */
int rfCrosstabColumnInGroup(RF_INSTANCE* grid, int column, int group);
/* 1 when the column is in the group and its header texts match the text at the level: with n
 * texts and i = n - level, texts 0 to i concatenated (n of 3 or more), else text i alone. */
int rfCrosstabHeaderMatches(RF_INSTANCE* grid, int column, int group, int level, const char* text);

/* A copy of the text in the storage context in which every occurrence of the character is replaced
 * by the replacement text; a plain copy when it does not occur; null for a null text or when
 * memory runs out. */
char* rfStrReplaceChar(qwstg_context* context, qwstg_subpool* pool, const char* text, char character,
                       const char* replacement);

/* Fills this folder's rows of the evaluator's upward calls. */
void rfAuthoringEvalRows(RF_EVAL_HOOKS* rows);

#endif
