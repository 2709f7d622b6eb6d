/* The retrieval argument dialog of the pipeline: its resource id and controls, shared by the
 * dialog resource and the dialog procedure. */
#ifndef QW_DATABASE_PIPELINE_ARGUMENT_DIALOG_H
#define QW_DATABASE_PIPELINE_ARGUMENT_DIALOG_H

#define DP_ARGS_DIALOG 1201
#define DP_ARGS_GRID 101
/* The grid control's window text names its definition in the grid companion library. */
#define DP_ARGS_GRID_TEXT "qwrfo90.dll(retrieval_args)"
/* The grid class, and the style bit by which the grid takes its definition from the window text. */
#define DP_ARGS_GRID_CLASS "qwrf90"
#define DP_ARGS_GRID_FROM_TEXT 0x80

#endif
