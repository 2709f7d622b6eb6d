// Stand-ins of reflection by name until the reflection objects are built: no name is known, so
// every lookup answers no object. Replaced in place by reflection.
#include "sessions/sessions.h"

extern "C" {

OB_RTINST* QWAPI ob_class_definition_from_name(obthis*, const char*, char**, long) { return nullptr; }
OB_RTINST* QWAPI ob_script_definition_from_name(obthis*, const char*, char**, long) { return nullptr; }
OB_RTINST* QWAPI ob_type_definition_from_name(obthis*, const char*, char**, long) { return nullptr; }

}  // extern "C"
