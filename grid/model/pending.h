/* Inside the object model: the services of later subsystems that the compiler calls where they
 * belong (the name index, region list and device scaling of the presentation; the export and
 * import setting blocks of the export subsystem). They do nothing until those subsystems are
 * built; each then takes its function into its own folder and the one here goes. */
#ifndef QW_GRID_MODEL_PENDING_H
#define QW_GRID_MODEL_PENDING_H

#include "grid/model/model.h"

/* Presentation: rebuilds the hash of bands and objects by lower-cased name. */
void rfRebuildNameIndex(RF_INSTANCE* instance);
/* Presentation: builds the column region list of the grid and crosstab styles. */
void rfRegionListBuild(RF_INSTANCE* instance);
/* Presentation: recomputes the device scaling (print preview geometry). */
void rfDeviceScale(RF_INSTANCE* instance);
/* Presentation: destroys the OLE controls of an OLE object (final: the object goes away). */
void rfOleControlsDestroy(RF_INSTANCE* instance, RF_GOB* object, int final);
/* Export: reads the block of "export.xml", "import.xml" or "export.pdf"; 1 when a reader took it,
 * 0 when none is there (the compiler then keeps the block's text). */
int rfExportSyntaxBlock(RF_SYNTAX_CONTEXT* ctx, const char* section);
/* Export: makes the default export and import links of a definition that has none. */
void rfExportDefaultLinks(RF_INSTANCE* instance);

#endif
