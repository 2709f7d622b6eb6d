/* Inside the object model: the services of later subsystems that the compiler calls where they
 * belong (the region list, device scaling and OLE controls of the presentation). They do nothing
 * until the presentation is built; it then takes each function into its own folder and the one
 * here goes. */
#ifndef QW_GRID_MODEL_PENDING_H
#define QW_GRID_MODEL_PENDING_H

#include "grid/model/model.h"

/* Presentation: builds the column region list of the grid and crosstab styles. */
void rfRegionListBuild(RF_INSTANCE* instance);
/* Presentation: recomputes the device scaling (print preview geometry). */
void rfDeviceScale(RF_INSTANCE* instance);
/* Presentation: destroys the OLE controls of an OLE object (final: the object goes away). */
void rfOleControlsDestroy(RF_INSTANCE* instance, RF_GOB* object, int final);
#endif
