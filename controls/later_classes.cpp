// Stubs of the later control modules' class registrations (see later_classes.h): each registers
// nothing and answers success until its module replaces it here, in place.
#include "controls/later_classes.h"

extern "C" {

// Property sheets.
void QWAPI QWPropSheet_Initialize(void) {}
void QWAPI QWPropSheet_Terminate(void) {}
// Colour well, button palette, drop-down button.
int QWAPI QWColorWell_Register(void) { return 1; }
void QWAPI QWColorWell_Unregister(void) {}
int QWAPI QWButtonPalette_Register(void) { return 1; }
void QWAPI QWButtonPalette_Unregister(void) {}
int QWAPI QWButtonDD_Register(void) { return 1; }
void QWAPI QWButtonDD_Unregister(void) {}

}  // extern "C"
