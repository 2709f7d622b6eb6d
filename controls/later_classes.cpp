// Stubs of the later control modules' class registrations (see later_classes.h): each registers
// nothing and answers success until its module replaces it here, in place.
#include "controls/later_classes.h"

extern "C" {

// Property sheets.
void QWAPI QWPropSheet_Initialize(void) {}
void QWAPI QWPropSheet_Terminate(void) {}

}  // extern "C"
