/* Registration pairs of the window classes that belong to the control modules (tab control and
 * property sheets; colour well, button palette, drop-down button; tree view, list view, header,
 * check list), each defined in its module's file. Not a front door. */
#ifndef QW_CONTROLS_LATER_CLASSES_H
#define QW_CONTROLS_LATER_CLASSES_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN
int QWAPI QWTabControl_Register(void);
void QWAPI QWTabControl_Unregister(void);
void QWAPI QWPropSheet_Initialize(void);
void QWAPI QWPropSheet_Terminate(void);
int QWAPI QWColorWell_Register(void);
void QWAPI QWColorWell_Unregister(void);
int QWAPI QWButtonPalette_Register(void);
void QWAPI QWButtonPalette_Unregister(void);
int QWAPI QWButtonDD_Register(void);
void QWAPI QWButtonDD_Unregister(void);
int QWAPI QWTreeView_Register(void);
void QWAPI QWTreeView_Unregister(void);
int QWAPI QWListView_Register(void);
void QWAPI QWListView_Unregister(void);
int QWAPI QWHeader_Register(void);
void QWAPI QWHeader_Unregister(void);
int QWAPI QWCheckList_Register(void);
void QWAPI QWCheckList_Unregister(void);
/* The toolbar's two bar classes, registered by the first toolbar set (controls/toolbar_windows.cpp). */
void QWAPI QWToolBar_Unregister(void);
/* The tooltip class's unregistration (controls/tooltip.cpp). */
void QWAPI QWTooltips_Unregister(void);
QW_EXTERN_C_END

#endif
